// The battle day on the generated world of 2,000 regions and 20 factions (the sample module's
// definitions, every faction at war with every other):
// - the front: 100 land regions, each with two hostile stacks (an attacking one and a
//   defending one of another faction), the day fought in every region by the battle engine
//   with its own action; printed: battles per second, CPU per action, and the day beside a
//   plain loop of as many actions;
// - single regions of 50 to 5,000 engaged elements (two hostile stacks, the terrains'
//   frontage lifted so that every element is committed), the day fought with a stand-in
//   action (the shot spent, a fixed damage booked aside),
//   beside a plain loop of as many actions, each a uniform pick among the committed elements
//   and a fixed damage (aim: within 3 times the plain loop, and CPU per element-action flat
//   as the elements grow); then the same regions fought with the engine's own exchanges
//   (aim: within 25 times the plain loop, and flat as well).
// Each round places fresh stacks (not timed) and seeds the generator alike, so that every
// round fights the same day; the day and the plain loop alternate which runs first.
// "bench_battleday --rounds N" sets the rounds (7 by default), "--only N" one region size
// (0: all, -1: the front alone), "--action stand-in" or "--action exchanges" one of the two
// sweeps of the single regions (both by default).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "battle/UBattleEngine.h"
#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UBattleSummary.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

namespace {

constexpr int32_t FrontRegions = 100;
constexpr int32_t UnitsPerFrontStack = 4;
constexpr int32_t Damage = 3;
constexpr uint32_t DaySeed = 20261214u;

// The engine with its own action, counting the actions.
class TCountingEngine : public TBattleEngine {
public:
  using TBattleEngine::TBattleEngine;
  int64_t Actions = 0;
  size_t Committed = 0;  // the longest round sub-list of the day

protected:
  void MakeAction(int32_t Index, int32_t Range) override {
    Committed = std::max(Committed, RoundSubList().size());
    ++Actions;
    TBattleEngine::MakeAction(Index, Range);
  }
};

// The engine with the stand-in action: the shot (or the assault) spent and a fixed damage
// booked aside, so that the field stays as it was; the engine weighs the actor again itself.
class TStandInEngine : public TBattleEngine {
public:
  using TBattleEngine::TBattleEngine;
  int64_t Actions = 0, Damage = 0;
  size_t Committed = 0;  // the longest round sub-list of the day

protected:
  void MakeAction(int32_t Index, int32_t Range) override {
    TSubUnit* E = RoundSubList()[static_cast<size_t>(Index)];
    Committed = std::max(Committed, RoundSubList().size());
    ++Actions;
    Damage += ::Damage;
    if (Range > 0) ++E->ActionCount;
    else E->RoundMark = 1;
  }
};

// A plain loop of Actions actions over N committed elements: a uniform pick and a fixed damage.
int64_t PlainLoop(int32_t N, int64_t Actions, std::vector<int32_t>& Hits) {
  RandSeed = DaySeed;
  Hits.assign(static_cast<size_t>(std::max(1, N)), 1000);
  for (int64_t A = 0; A < Actions; ++A) Hits[static_cast<size_t>(Random(N))] -= Damage;
  int64_t Sum = 0;
  for (int32_t H : Hits) Sum += H;
  return Sum;
}

// A stack of the faction in the region with units of the line definitions taken in turn
// until it holds at least Elements elements (Units units when Elements is 0).
TGroup* PlaceStack(TFaction& F, int32_t Region, int32_t Posture, int32_t Units, int32_t Elements,
                   const std::vector<int32_t>& Defs, int32_t& Made) {
  TGroup* G = F.CreateGroup(F.Regions.Fetch(Region, true), uidNew, "Stack", -1, 0, false, 0, Posture);
  Made = 0;
  for (int32_t U = 0; Elements > 0 ? Made < Elements : U < Units; ++U) {
    TUnit* Unit = G->CreateUnit(Defs[static_cast<size_t>(U) % Defs.size()], uidNew, "Unit", updNone);
    if (!Unit || !Unit->FillFromUnitDef(-1, 100, 100, 0)) {
      std::fprintf(stderr, "a unit could not be filled\n");
      std::exit(1);
    }
    Made += Unit->Count();
  }
  G->Posture = Posture;
  G->Update(updMove);
  return G;
}

struct TPlaced {
  TFaction* F;
  int32_t UID;
};

void RemoveStacks(std::vector<TPlaced>& Placed) {
  for (const TPlaced& P : Placed)
    if (TGroup* G = P.F->GetGroupByUID(P.UID, true)) P.F->KillGroup(G, false);
  Placed.clear();
}

struct TSide {
  bench::TTiming Day, Plain;
  int64_t DayActions = 0, PlainActions = 0;
};

// One round: the field placed (not timed), then the day and the plain loop in the order asked.
// Fight answers the day's actions; Loop runs the plain loop of as many as it is given (the
// day's of this round, or of the round before when the plain loop runs first).
template <class Place, class Fight, class Loop>
TSide Round(bool DayFirst, int64_t Known, Place&& PlaceField, Fight&& FightDay, Loop&& PlainSide) {
  TSide S;
  if (DayFirst) {
    PlaceField();
    S.Day = bench::Time([&] { S.DayActions = FightDay(); });
    S.PlainActions = S.DayActions;
    S.Plain = bench::Time([&] { PlainSide(S.PlainActions); });
  } else {
    S.PlainActions = Known;
    S.Plain = bench::Time([&] { PlainSide(S.PlainActions); });
    PlaceField();
    S.Day = bench::Time([&] { S.DayActions = FightDay(); });
  }
  return S;
}

// The ratio of a round per action (a day of the front may fight a few actions more or fewer
// than the plain loop ran when that ran first).
void Add(bench::TComparison& C, const TSide& S, std::vector<double>& CpuRatios) {
  C.A.push_back(S.Day);
  C.B.push_back(S.Plain);
  const double PerDay = static_cast<double>(std::max<int64_t>(1, S.DayActions));
  const double PerPlain = static_cast<double>(std::max<int64_t>(1, S.PlainActions));
  C.Ratios.push_back(S.Plain.Wall > 0 ? (S.Day.Wall / PerDay) / (S.Plain.Wall / PerPlain) : 0);
  CpuRatios.push_back(S.Plain.Cpu > 0 ? (S.Day.Cpu / PerDay) / (S.Plain.Cpu / PerPlain) : 0);
}

// A digest of the day's books: every faction's detailed battle log, entry by entry, with the
// flags, counters and hits the exchanges wrote (printed to compare one build with another).
uint64_t BooksDigest(TGameSim& G) {
  uint64_t H = 1469598103934665603ull;
  auto Mix = [&H](int64_t V) { H = (H ^ static_cast<uint64_t>(V)) * 1099511628211ull; };
  for (int32_t F = 0; F < G.Factions->Count(); ++F)
    for (const auto& Side : G.Factions->Get(F)->BattleSummary.DetailedLog.UnitInfos)
      for (const TBattleLogUnitInfo& E : Side) {
        Mix(E.UnitUID);
        Mix(E.Round);
        Mix(E.Hits);
        Mix(E.Cohesion);
        for (int32_t V : E.Sums) Mix(V);
        for (int32_t V : E.Counts) Mix(V);
        for (int32_t V : E.Totals) Mix(V);
      }
  return H;
}

void PrintCpuRatios(const std::vector<double>& R) {
  std::printf("  cpu ratio per action: median %.2f min %.2f max %.2f\n", bench::Median(R),
              *std::min_element(R.begin(), R.end()), *std::max_element(R.begin(), R.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  const int Only = bench::OnlyFromArgs(argc, argv);
  const char* ActionArg = bench::ArgValue(argc, argv, "--action");
  const std::string Action = ActionArg ? ActionArg : "";
  bench::TScratch Scratch("battleday");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  SetLogFileName(BattleLogChannel, Scratch.Folder() + "\\battle.txt");
  // Every faction at war with every other.
  const int32_t NF = G.Factions->Count();
  for (int32_t A = 0; A < NF; ++A)
    for (int32_t B = A + 1; B < NF; ++B)
      G.Relations.SetValueByKeys(-50, G.Factions->Get(A)->UID, G.Factions->Get(B)->UID);
  for (int32_t A = 0; A < NF; ++A) G.Factions->Get(A)->UpdateRelationLists();
  if (!G.Factions->Get(0)->IsEnemy(G.Factions->Get(1))) {
    std::fprintf(stderr, "the factions are not at war\n");
    return 1;
  }
  const std::vector<int32_t> Land = BigWorldLand();
  const std::vector<int32_t> Defs = BigWorldLineDefs();
  if (Land.size() < static_cast<size_t>(FrontRegions) || Defs.empty()) {
    std::fprintf(stderr, "too little land or no line unit\n");
    return 1;
  }
  std::vector<int32_t> Hits;
  int64_t Sink = 0;
  std::vector<TPlaced> Placed;

  std::vector<int32_t> Front;
  for (int32_t I = 0; I < FrontRegions; ++I) Front.push_back(Land[static_cast<size_t>(I) * Land.size() / FrontRegions]);

  // ---- the front ----
  if (Only <= 0) {
    int32_t Elements = 0;
    auto PlaceFront = [&] {
      RemoveStacks(Placed);
      Elements = 0;
      for (int32_t I = 0; I < FrontRegions; ++I) {
        TFaction& A = *G.Factions->Get(I % NF);
        TFaction& B = *G.Factions->Get((I + 1) % NF);
        int32_t Made = 0;
        TGroup* GA = PlaceStack(A, Front[static_cast<size_t>(I)], 0, UnitsPerFrontStack, 0, Defs, Made);
        Elements += Made;
        TGroup* GB = PlaceStack(B, Front[static_cast<size_t>(I)], 1, UnitsPerFrontStack, 0, Defs, Made);
        Elements += Made;
        Placed.push_back({&A, GA->UID});
        Placed.push_back({&B, GB->UID});
      }
      G.CalcRegionCommons(16);
      RandSeed = DaySeed;
    };
    TCountingEngine Engine(G);
    int32_t Battles = 0;
    int64_t Known = 0, Actions = 0;
    bench::TComparison C;
    std::vector<double> CpuRatios;
    auto Fight = [&] {
      Engine.Actions = 0;
      Battles = 0;
      std::vector<TFaction*> In;
      for (int32_t Region : Front) {
        if (!G.RegionCmns->HasHostileGroups(Region, false)) continue;
        if (Engine.CheckBattles(Region, 1, In) && !In.empty()) ++Battles;
      }
      return Engine.Actions;
    };
    PlaceFront();
    Known = Fight();
    std::printf("front: digest of the day's books %016llx\n", static_cast<unsigned long long>(BooksDigest(G)));
    for (int R = 0; R < Rounds; ++R) {
      const TSide S = Round(R % 2 == 0, Known, PlaceFront, Fight,
                            [&](int64_t N) { Sink += PlainLoop(Elements, N, Hits); });
      Known = S.DayActions;
      Actions += S.DayActions;
      Add(C, S, CpuRatios);
    }
    Actions /= Rounds;
    RemoveStacks(Placed);
    const double Cpu = C.MedianCpu(true);
    std::printf("front: %d regions with two hostile stacks, %d elements, %d battles, %lld actions a day (mean)\n",
                FrontRegions, Elements, Battles, static_cast<long long>(Actions));
    std::printf("  %.0f battles per second of CPU, %.0f ns of CPU per action (the plain loop %.1f ns)\n",
                Battles / (Cpu / 1e3), Cpu * 1e6 / static_cast<double>(std::max<int64_t>(1, Actions)),
                C.MedianCpu(false) * 1e6 / static_cast<double>(std::max<int64_t>(1, Actions)));
    bench::Print("front day / plain loop", "day", "plain", C, true);
    PrintCpuRatios(CpuRatios);
  }

  // ---- single regions, every element committed ----
  if (Only >= 0) {
    // Every stack engages on the day (no commitment roll), as in the battle tests; the region
    // and the two factions of the first front region whose stacks come to blows.
    DelayedCommit = 0;
    int32_t Region = -1;
    TFaction* PA = nullptr;
    TFaction* PB = nullptr;
    for (int32_t I = 0; I < FrontRegions && Region < 0; ++I) {
      RemoveStacks(Placed);
      TFaction& A = *G.Factions->Get(I % NF);
      TFaction& B = *G.Factions->Get((I + 1) % NF);
      int32_t Made = 0;
      Placed.push_back({&A, PlaceStack(A, Front[static_cast<size_t>(I)], 0, UnitsPerFrontStack, 0, Defs, Made)->UID});
      Placed.push_back({&B, PlaceStack(B, Front[static_cast<size_t>(I)], 1, UnitsPerFrontStack, 0, Defs, Made)->UID});
      G.CalcRegionCommons(16);
      RandSeed = DaySeed;
      TStandInEngine Trial(G);
      std::vector<TFaction*> In;
      Trial.CheckBattles(Front[static_cast<size_t>(I)], 1, In);
      if (Trial.Actions > 0) {
        Region = Front[static_cast<size_t>(I)];
        PA = &A;
        PB = &B;
      }
    }
    RemoveStacks(Placed);
    if (Region < 0) {
      std::fprintf(stderr, "no front region comes to blows\n");
      return 1;
    }
    TFaction& A = *PA;
    TFaction& B = *PB;
    for (int32_t T = 0; T < TerrainDefs->TerrainCount; ++T)
      if (TTerrainDef* D = TerrainDefs->Get(T))
        for (int32_t W = 0; W < WeatherCount; ++W) {
          D->Combat_Units_Quota[W] = 1000000;
          D->Support_Units_Quota[W] = 1000000;
        }
    // Each size with the stand-in action, then with the engine's own exchanges.
    auto Sweep = [&](auto Tag, const char* Kind, const char* Aim) {
      using TEngine = typename decltype(Tag)::type;
      if (!Action.empty() && Action != Kind) return;
      std::vector<double> PerAction;
      for (int32_t N : {50, 500, 5000}) {
        if (Only > 0 && Only != N) continue;
        int32_t Engaged = 0, Committed = 0;
        auto PlaceRegion = [&] {
          RemoveStacks(Placed);
          int32_t Made = 0;
          Placed.push_back({&A, PlaceStack(A, Region, 0, 0, N / 2, Defs, Made)->UID});
          Engaged = Made;
          Placed.push_back({&B, PlaceStack(B, Region, 1, 0, N - N / 2, Defs, Made)->UID});
          Engaged += Made;
          G.CalcRegionCommons(16);
          RandSeed = DaySeed;
        };
        TEngine Engine(G);
        bench::TComparison C;
        std::vector<double> CpuRatios;
        auto Fight = [&] {
          Engine.Actions = 0;
          std::vector<TFaction*> In;
          Engine.CheckBattles(Region, 1, In);
          return Engine.Actions;
        };
        PlaceRegion();
        const int64_t Actions = Fight();
        Committed = static_cast<int32_t>(Engine.Committed);
        std::printf("%s %d: digest of the day's books %016llx\n", Kind, N,
                    static_cast<unsigned long long>(BooksDigest(G)));
        for (int R = 0; R < Rounds; ++R) {
          const TSide S = Round(R % 2 == 0, Actions, PlaceRegion, Fight,
                                [&](int64_t K) { Sink += PlainLoop(Committed, K, Hits); });
          Add(C, S, CpuRatios);
        }
        const double Ns = C.MedianCpu(true) * 1e6 / static_cast<double>(std::max<int64_t>(1, Actions));
        PerAction.push_back(Ns);
        std::printf("%s: region of %d engaged elements, %d committed: %lld actions a day, %.1f ns of CPU per "
                    "element-action (the plain loop %.1f ns), %.3f ms of CPU a day\n",
                    Kind, Engaged, Committed, static_cast<long long>(Actions), Ns,
                    C.MedianCpu(false) * 1e6 / static_cast<double>(std::max<int64_t>(1, Actions)),
                    C.MedianCpu(true));
        bench::Print(std::string(Kind) + " day of " + std::to_string(N) + " / plain (aim " + Aim + ")", "day",
                     "plain", C, true);
        PrintCpuRatios(CpuRatios);
        RemoveStacks(Placed);
      }
      if (PerAction.size() == 3)
        std::printf("%s: CPU per element-action at 5,000 over 50: %.2f, over 500: %.2f (flat: 1)\n", Kind,
                    PerAction[2] / PerAction[0], PerAction[2] / PerAction[1]);
    };
    Sweep(std::type_identity<TStandInEngine>(), "stand-in", "3");
    Sweep(std::type_identity<TCountingEngine>(), "exchanges", "25");
  }
  if (Sink == 42) std::printf("\n");
  Application.RunProgramEndSteps();
  return 0;
}
