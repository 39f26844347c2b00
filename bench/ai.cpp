// The computer player's pass on the generated world of 2,000 regions and 20 factions (250
// stacks of four units each per faction: 5,000 stacks; every region in a Mid Area and a theater,
// as a real map's regions are), the whole per-faction sequence (data initialisation, every step,
// orders files). Beside it, in the same rounds, the plainest pass over the same stacks: every
// faction's land and naval power totals summed once. Aim: the pass within twice the plain sum.
// Second comparison: 5,000 stacks' records with agenda lists of three agendas each written and
// read back, beside the same records with the agenda text kept verbatim. Aim: within 1.5 times.
// "--regions N" makes the world of N regions (the same stacks), to see that the pass grows no
// worse than linearly with the map.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobVar.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

constexpr int32_t StacksPerFaction = 250;
constexpr int32_t UnitsPerStack = 4;

void Report(const char* What, const std::vector<double>& Ratios, const std::vector<double>& A,
            const std::vector<double>& B, int Rounds) {
  std::printf("  %s: %.2f ms against %.2f ms; ratio median %.3f min %.3f max %.3f  rounds %d  load %s\n", What,
              bench::Median(A), bench::Median(B), bench::Median(Ratios),
              *std::min_element(Ratios.begin(), Ratios.end()), *std::max_element(Ratios.begin(), Ratios.end()), Rounds,
              bench::LoadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bench::TScratch Scratch("ai");
  std::string Error;
  const char* RegionsArg = bench::ArgValue(argc, argv, "--regions");
  const int32_t Regions = RegionsArg ? std::max(500, std::atoi(RegionsArg)) : 2000;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error, Regions, true);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  for (const auto& F : *G.Factions) F->AILevel = 2;
  TBigWorldStacks Made;
  // Three agendas a stack: attack, defend, keep position.
  auto Agendas = [](TFaction&, TGroup& Grp, int32_t Region, int32_t S) {
    for (int32_t A = 0; A < 3; ++A) {
      TAIADesc D;
      D.OwnerUID = Grp.UID, D.Kind = A == 2 ? 17 : A + 1, D.BaseValue = 500 + S, D.TargetRegion = Region;
      D.Fitness = 80, D.Priority = 50, D.BeginTurn = 1, D.EndTurn = 3;
      Grp.Agendas.AddFromDesc(D);
    }
  };
  if (!AddBigWorldStacks(G, StacksPerFaction, UnitsPerStack, Made, Error, Agendas)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  const int32_t Stacks = Made.Stacks;
  const std::string Folder = SavesFolder + "\\Big";
  Plat::ForceFolders(Folder);
  G.GameFileName = Folder + "\\Big.hst";
  THostedGameSim Hosted(G);
  THost Host(Hosted);
  TAIEngine Engine(Host);
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);

  // The pass against the plain sum of the powers.
  std::vector<double> PassMs, PlainMs, PassRatios;
  int64_t Sum = 0;
  for (int I = 0; I < Rounds; ++I) {
    bench::TTiming TP, TS;
    auto Pass = [&] { bench::Check(Engine.Execute(), "the pass failed"); };
    auto Plain = [&] {
      for (const auto& F : *G.Factions) {
        int64_t LandPower = 0, NavalPower = 0;
        for (const auto& Grp : F->Groups) {
          if (Grp->IsFixedOrStatic(true, 0)) continue;
          if (Grp->GetKind() == 2) NavalPower += Grp->GetPower() + Grp->GetTransportCapacity();
          else LandPower += Grp->GetPower() + Grp->GetTotalWeight();
        }
        Sum += LandPower + NavalPower;
      }
    };
    if (I % 2) {
      TS = bench::Time(Plain);
      TP = bench::Time(Pass);
    } else {
      TP = bench::Time(Pass);
      TS = bench::Time(Plain);
    }
    PassMs.push_back(TP.Wall);
    PlainMs.push_back(TS.Wall);
    PassRatios.push_back(TS.Wall > 0 ? TP.Wall / TS.Wall : 0);
  }

  // Stack records with their agenda lists written and read back, against the same records
  // with the agenda text kept verbatim (one text line carried out and in, as before the lists).
  std::vector<std::string> Texts;
  for (const auto& F : *G.Factions)
    for (const auto& Grp : F->Groups) Texts.push_back(Grp->Agendas.Serialize());
  std::vector<double> ListMs, KeptMs, ListRatios;
  size_t Bytes = 0;
  auto Records = [&](bool KeepText) {
    size_t K = 0;
    for (const auto& F : *G.Factions)
      for (const auto& Grp : F->Groups) {
        TStringList L;
        bench::Check(Grp->Serialize(L) && Grp->UnSerialize(L), "a stack record did not read back");
        Bytes += static_cast<size_t>(L.Count());
        if (KeepText) {
          const std::string T = Texts[K];
          Texts[K] = T;
          Bytes += T.size();
        }
        ++K;
      }
  };
  auto SetLists = [&](bool Filled) {
    size_t K = 0;
    for (const auto& F : *G.Factions)
      for (const auto& Grp : F->Groups) Grp->Agendas.UnSerialize(Grp->UID, Filled ? Texts[K++] : std::string());
  };
  for (int I = 0; I < Rounds; ++I) {
    bench::TTiming TL, TK;
    auto Lists = [&] {
      SetLists(true);
      TL = bench::Time([&] { Records(false); });
    };
    auto Kept = [&] {
      SetLists(false);
      TK = bench::Time([&] { Records(true); });
    };
    if (I % 2) {
      Kept();
      Lists();
    } else {
      Lists();
      Kept();
    }
    ListMs.push_back(TL.Wall);
    KeptMs.push_back(TK.Wall);
    ListRatios.push_back(TK.Wall > 0 ? TL.Wall / TK.Wall : 0);
  }
  std::printf("computer player's pass, %d regions, 20 factions, %d stacks (checksum %lld, %zu bytes)\n", Regions, Stacks,
              static_cast<long long>(Sum), Bytes);
  Report("pass / plain power sum", PassRatios, PassMs, PlainMs, Rounds);
  Report("stack records with agenda lists / with the text kept", ListRatios, ListMs, KeptMs, Rounds);
  Application.RunProgramEndSteps();
  return 0;
}
