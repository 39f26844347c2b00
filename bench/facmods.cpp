// The faction-modifier matrix, read by every element and phase: 10 million look-ups through
// TFaction.FM_GetFacModValue beside reads of a plain array of the same shape and values; and a
// rebuild from 50 scripted modifiers, twelve attributes and 200 research items beside a plain
// clear and fill of the same cells. Interleaved rounds; both sides must agree.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "database/UFacAttrib.h"
#include "database/UResearchDef.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t Kinds = TFacModMatrix::KindCount, Scopes = TFacModMatrix::ScopeCount;
constexpr int32_t ModCount = 400, ScriptedCount = 50, ResearchCount = 200;
constexpr int64_t LookUps = 10000000;

using TPlain = std::array<std::array<int32_t, Scopes>, Kinds>;

// Definitions: 400 modifiers of one to three pairs, one in four scoped (up to three scopes of
// 0 .. 52); every attribute kind with four levels of two modifiers; 200 research items, each
// granting two modifiers, one in five also taking one back.
struct TDefs {
  TFactionMods Mods;
  TFacAttribDefs Atts;
  TResearchDefs Research;
};

void Generate(TDefs& D, std::mt19937& Rng) {
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  for (int32_t U = 0; U < ModCount; ++U) {
    auto M = std::make_unique<TFactionMod>();
    M->UID = U;
    M->Name = "Mod " + std::to_string(U);
    // A kind is either always scoped or never: kinds 15 .. 77 (the elements' family values)
    // are the scoped ones here.
    const bool Scoped = U % 4 == 0;
    for (int32_t P = 0, N = 1 + Pick(3); P < N; ++P)
      M->Modifiers.Add(Scoped ? 15 + Pick(63) : (P == 0 ? 80 + Pick(123) : 1 + Pick(14)), Pick(41) - 20);
    if (Scoped)
      for (int32_t S = 0, N = 1 + Pick(3); S < N; ++S) M->Scope.AddInt(Pick(53));
    D.Mods.Add(std::move(M));
  }
  for (int32_t K = 10; K <= 120; K += 10)
    for (int32_t Sub = 0; Sub < 4; ++Sub) {
      auto A = std::make_unique<TFacAttribDef>();
      A->UID = D.Atts.Count();
      A->Kind = K;
      A->SubType = Sub;
      A->Modifiers.AddInt(Pick(ModCount));
      A->Modifiers.AddInt(Pick(ModCount));
      D.Atts.Add(std::move(A));
    }
  for (int32_t U = 0; U < ResearchCount; ++U) {
    auto R = std::make_unique<TResearchDef>();
    R->UID = U;
    R->FacModAdd.AddInt(Pick(ModCount));
    R->FacModAdd.AddInt(Pick(ModCount));
    if (U % 5 == 0) R->FacModRem.AddInt(Pick(ModCount));
    D.Research.Add(R.release());
  }
}

// One cell operation of a rebuild: Scope -1 for an unscoped modifier.
struct TOp {
  int32_t Kind, Scope, Value;
};

// The operations a rebuild applies, in order: a plain transcription of the three sources.
std::vector<TOp> Operations(const TDefs& D, const std::vector<int32_t>& Scripted,
                            const std::array<int32_t, 12>& Levels, const std::vector<int32_t>& Items) {
  std::vector<int32_t> Applied(Scripted);
  for (int32_t I = 0; I < 12; ++I)
    if (const TFacAttribDef* A = D.Atts.GetByKindAndSubType(10 * (I + 1), Levels[static_cast<size_t>(I)]))
      for (int32_t J = 0; J < A->Modifiers.Count(); ++J) Applied.push_back(A->Modifiers.GetInt(J));
  std::vector<int32_t> Granted, Removed;
  for (int32_t U : Items) {
    const TResearchDef* R = D.Research.GetByUID(U);
    for (int32_t J = 0; J < R->FacModAdd.Count(); ++J) Granted.push_back(R->FacModAdd.GetInt(J));
    for (int32_t J = 0; J < R->FacModRem.Count(); ++J) Removed.push_back(R->FacModRem.GetInt(J));
  }
  for (int32_t R : Removed)
    if (auto It = std::find(Granted.begin(), Granted.end(), R); It != Granted.end()) Granted.erase(It);
  for (size_t I = 0; I < Granted.size(); ++I)
    if (std::find(Granted.begin(), Granted.begin() + static_cast<std::ptrdiff_t>(I), Granted[I]) ==
        Granted.begin() + static_cast<std::ptrdiff_t>(I))
      Applied.push_back(Granted[I]);
  std::vector<TOp> Ops;
  for (int32_t U : Applied) {
    const TFactionMod* M = D.Mods.FindByUID(U);
    for (int32_t P = 0; P < M->Modifiers.Count(); ++P) {
      const int32_t K = M->Modifiers.Keys.GetInt(P), V = M->Modifiers.IntValues.GetInt(P);
      if (M->Scope.Count() == 0) Ops.push_back({K, -1, V});
      for (int32_t S = 0; S < M->Scope.Count(); ++S) Ops.push_back({K, M->Scope.GetInt(S), V});
    }
  }
  return Ops;
}

// The plain rebuild: clear, then the same cells written (values stay small: no bounds).
void PlainFill(TPlain& M, const std::vector<TOp>& Ops) {
  std::memset(M.data(), 0, sizeof(TPlain));
  for (const TOp& O : Ops) {
    auto& Row = M[static_cast<size_t>(O.Kind)];
    if (O.Scope < 0) {
      Row[0] += O.Value;
      std::fill(Row.begin() + 1, Row.end(), Row[0]);
    } else {
      Row[static_cast<size_t>(O.Scope)] += O.Value;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  bench::TScratch Scratch("facmods");
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});

  std::mt19937 Rng(43);
  TDefs D;
  Generate(D, Rng);
  TWorld World;
  World.Factions->World = &World;
  World.WorldFactionMods = &D.Mods;
  World.WorldFacAttribDefs = &D.Atts;
  World.WorldResearchDefs = &D.Research;
  World.Factions->Add(std::make_unique<TFaction>());
  TFaction& F = *World.Factions->Get(0);
  F.Owner = World.Factions.get();

  // The faction's sources: 50 scripted modifiers, twelve attributes, 200 research items.
  std::vector<int32_t> Scripted, Items;
  for (int32_t I = 0; I < ScriptedCount; ++I) {
    Scripted.push_back(I * 7 % ModCount);
    F.ModifierList.AddInt(Scripted.back());
  }
  std::array<int32_t, 12> Levels{};
  for (int32_t I = 0; I < 12; ++I) Levels[static_cast<size_t>(I)] = I % 4;
  std::string AttText;
  for (int32_t L : Levels) AttText += std::to_string(L) + "|";
  F.Loading = true;  // the twelve set without rebuilding, in their text order (kinds 10 .. 120)
  bench::Check(F.Attributes.UnSerialize(AttText + "PH1"), "the attributes' text");
  F.Loading = false;
  std::string ResearchText;
  for (int32_t U = 0; U < ResearchCount; ++U) {
    Items.push_back(U);
    ResearchText += std::to_string(U) + "|0|Research " + std::to_string(U) + "|100|1|3|0|PH1|PH2|PH3|PH4&";
  }
  bench::Check(F.Research.UnSerialize(ResearchText), "the research list's text");
  const std::vector<TOp> Ops = Operations(D, Scripted, Levels, Items);
  auto Plain = std::make_unique<TPlain>();

  // Rebuilds: both must give the same cells.
  F.CalcFactionModifiers();
  PlainFill(*Plain, Ops);
  for (int32_t K = 0; K < Kinds; ++K)
    for (int32_t S = 0; S < Scopes; ++S)
      bench::Check(F.FacMods.Get(K, S) == (*Plain)[static_cast<size_t>(K)][static_cast<size_t>(S)],
                   "cell " + std::to_string(K) + "/" + std::to_string(S));
  std::printf("facmods: %zu cell operations from %d scripted, 12 attributes, %d research items; %d rounds\n",
              Ops.size(), ScriptedCount, ResearchCount, Rounds);
  constexpr int32_t Rebuilds = 200;
  bench::TComparison R = bench::Compare(
      Rounds,
      [&] {
        for (int32_t I = 0; I < Rebuilds; ++I) F.CalcFactionModifiers();
        bench::DoNotOptimize(F.FacMods);
      },
      [&] {
        for (int32_t I = 0; I < Rebuilds; ++I) {
          PlainFill(*Plain, Ops);
          bench::DoNotOptimize(Plain->data());
          bench::ClobberMemory();
        }
      });
  bench::Print("200 rebuilds / plain clear and fill", "rebuild", "plain", R);

  // Look-ups: the same (kind, scope) sequence, a third of them without scope; only scopes
  // of unscoped kinds are asked without scope, as the readers do.
  constexpr size_t Mask = 4095;
  std::vector<int32_t> K(Mask + 1), S(Mask + 1), SPlain(Mask + 1);
  for (size_t I = 0; I <= Mask; ++I) {
    K[I] = static_cast<int32_t>(Rng() % Kinds);
    const bool NoScope = Rng() % 3 == 0 && !F.FacMods.IsScoped(K[I]);
    S[I] = NoScope ? -1 : static_cast<int32_t>(Rng() % Scopes);
    SPlain[I] = NoScope ? TFacModMatrix::NoScope : S[I];
  }
  int64_t SumF = 0, SumP = 0;
  bench::TComparison L = bench::Compare(
      Rounds,
      [&] {
        int64_t Sum = 0;
        const TFaction& Reader = F;
        const int32_t *KP = K.data(), *SP = S.data();
        for (int64_t I = 0; I < LookUps; ++I) {
          const size_t J = static_cast<size_t>(I) & Mask;
          Sum += Reader.FM_GetFacModValue(KP[J], SP[J]);
        }
        bench::DoNotOptimize(SumF = Sum);
      },
      [&] {
        int64_t Sum = 0;
        const TPlain& M = *Plain;
        const int32_t *KP = K.data(), *SP = SPlain.data();
        for (int64_t I = 0; I < LookUps; ++I) {
          const size_t J = static_cast<size_t>(I) & Mask;
          Sum += M[static_cast<size_t>(KP[J])][static_cast<size_t>(SP[J])];
        }
        bench::DoNotOptimize(SumP = Sum);
      });
  bench::Check(SumF == SumP, "sums of the look-ups");
  bench::Print("10 million look-ups / plain array reads", "FM", "plain", L);
  return 0;
}
