// Daily movement on generated worlds of 2,000 and 8,000 regions, one faction per 250
// regions: 1,000 and 5,000 stacks of two units (foot at full speed, guns at half speed) are
// given paths to a land region six steps away, then moved through the 30 days of a hosted
// turn as the host's movement phase moves them. Path planning, the factions' daily
// path-finder links (rebuilt from what changed, as the host does, and beside them the full
// walk of the map that finds the same cut) and the daily steps are timed apart, and within the steps the stacks'
// entries into their next regions (region views and region commons updated). The two stack
// counts run interleaved, round by round; the ratio compares the cost per stack (planning),
// per stack-day (steps) and per entry of the larger run with the smaller: at most 1 means
// the cost grows no worse than linearly with the number of stacks. Each count must give the
// same positions in every round.
//
// On one map five times the stacks also means five times the stacks in each region, and a
// stack's step looks at the stacks of the regions it leaves and enters (interception,
// control, sieges, the region commons): part of that growth is the game's density, not the
// code's. A last comparison keeps the density: 1,000 stacks on 2,000 regions against 4,000
// stacks on 8,000 regions (the world loaded anew for each run, outside the timings).
//
// "bench_movement --rounds N" sets the number of rounds (5 by default); "--only N" runs the
// world of N regions alone (and leaves out the constant-density comparison).
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/MovementWorld.h"
#include "bench/gen/worldgen.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/UPathLinkWatch.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

using namespace movebench;

struct TRun {
  double PlanMs = 0, LinkMs = 0, StepMs = 0;
  double FullLinkMs = 0;         // the links' full walk of the map, as before the watch
  double EntryMs = 0;            // of StepMs: the stacks' entries into their next regions
  int64_t Arrived = 0;           // steps completed
  std::vector<int32_t> Places;   // every stack's region at the end, faction by faction
  // Every region's commons at the end: owner, stacks, structures, per-faction records; and
  // the events the factions were sent (kind, region, values).
  std::vector<int32_t> Commons, Events;
};

TRun RunOnce(int32_t Stacks, uint32_t Seed) {
  TRun R;
  std::vector<std::pair<TGroup*, int32_t>> Orders;
  auto W = MakeWorld(Stacks, Seed, Orders);
  // The players' orders: a path for every stack.
  R.PlanMs = bench::Time([&] {
               for (auto& [G, Dest] : Orders) {
                 if (Dest == G->StartSubSpace) continue;
                 if (!G->PathExists(Dest, true, 0, false)) continue;
                 G->Editing = 1;
                 G->SetEndSubSpace(Dest);
                 G->Editing = 0;
               }
             }).Cpu;

  W->Host.Resolving = true;
  TPathLinkWatch Links;
  for (int32_t Day = 1; Day <= Days; ++Day) {
    W->Host.Day = Day;
    R.LinkMs += bench::Time([&] {
                  Links.Refresh(*W);
                  for (const auto& F : *W->Factions) Links.SetPFLinks(*F);
                }).Cpu;
    // The full walk finds the cut the watch left, and so leaves the links as they are.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> Cuts;
    for (const auto& F : *W->Factions) Cuts.push_back(F->PFCutLinks);
    R.FullLinkMs += bench::Time([&] {
                      for (const auto& F : *W->Factions) F->SetPFLinks();
                    }).Cpu;
    for (size_t I = 0; I < Cuts.size(); ++I)
      bench::Check(W->Factions->Get(static_cast<int32_t>(I))->PFCutLinks == Cuts[I],
                   "the links from what changed differ from the full walk's");
    R.StepMs += bench::Time([&] {
                  for (const auto& F : *W->Factions)
                    MoveFaction(F.get(), Day, R.Arrived, R.EntryMs);
                }).Cpu;
  }
  W->Host.Resolving = false;
  // Stacks are named by their place in the factions' lists: their UIDs run on from round
  // to round.
  std::map<const TGroup*, int32_t> Ordinal;
  for (const auto& F : *W->Factions)
    for (const auto& G : F->Groups) {
      Ordinal.emplace(G.get(), static_cast<int32_t>(Ordinal.size()));
      R.Places.push_back(G->StartSubSpace);
    }
  for (const auto& F : *W->Factions)
    for (const auto& E : F->Events)
      R.Events.insert(R.Events.end(), {F->UID, E->SubType, E->RegionUID, E->Value1, E->Value2});
  for (const auto& C : *W->RegionCmns) {
    R.Commons.insert(R.Commons.end(), {C->UID, C->Owner ? C->Owner->UID : -1,
                                       static_cast<int32_t>(C->Groups.size()),
                                       C->Structures->Count(), C->Infos.Count()});
    for (const TGroup* G : C->Groups) R.Commons.push_back(Ordinal.at(G));
    for (const auto& I : C->Infos)
      R.Commons.insert(R.Commons.end(),
                       {I->Faction ? I->Faction->UID : -1, I->InfoControl, I->InfoLoyalty});
  }
  W.reset();
  GameWorld = nullptr;
  return R;
}

void Report(const std::string& Label, const char* Unit, const std::vector<double>& Small,
            const std::vector<double>& Large, int32_t NSmall, int32_t NLarge) {
  bench::TComparison C;
  for (size_t I = 0; I < Small.size(); ++I) {
    C.A.push_back({Large[I], 0});
    C.B.push_back({Small[I], 0});
    C.Ratios.push_back(Small[I] > 0 ? Large[I] / Small[I] : 0);
  }
  std::printf("%-40s %5d stacks %8.3f %s  %5d stacks %8.3f %s  ratio median %.3f min %.3f max "
              "%.3f  rounds %zu  load %s\n",
              Label.c_str(), NSmall, C.MedianWall(false), Unit, NLarge, C.MedianWall(true), Unit,
              C.MedianRatio(), C.MinRatio(), C.MaxRatio(), C.Ratios.size(),
              bench::LoadAverage().c_str());
  std::fflush(stdout);
}

std::string WorldFolder(const bench::TScratch& Scratch, int32_t Regions) {
  return Scratch.Folder() + "\\w" + std::to_string(Regions);
}

// Planning, daily steps and entries of the larger run against the smaller, with the positions
// each count gave checked round against round.
struct TSeries {
  std::vector<double> Plan, Step, Entry, Link, FullLink;
  std::vector<int32_t> Places, Commons, Events;
  int64_t Arrived = 0;

  // Digests of the final positions and commons, to compare builds with each other.
  static uint64_t Digest(const std::vector<int32_t>& Values) {
    uint64_t H = 1469598103934665603ull;
    for (int32_t V : Values) H = (H ^ static_cast<uint32_t>(V)) * 1099511628211ull;
    return H;
  }

  void Take(const TRun& R, int32_t Stacks, const std::string& Name, int Round) {
    if (Round == 0) {
      Places = R.Places;
      Commons = R.Commons;
      Events = R.Events;
      Arrived = R.Arrived;
    }
    bench::Check(R.Places == Places && R.Commons == Commons && R.Events == Events,
                 Name + ": the same orders gave other positions, commons or events in round " +
                     std::to_string(Round + 1));
    Plan.push_back(R.PlanMs * 1000 / Stacks);
    Step.push_back(R.StepMs * 1000 / (static_cast<double>(Stacks) * Days));
    Entry.push_back(R.EntryMs * 1000 / static_cast<double>(std::max<int64_t>(1, R.Arrived)));
    Link.push_back(R.LinkMs / Days);
    FullLink.push_back(R.FullLinkMs / Days);
  }
};

void Arrivals(const std::string& Name, const TSeries& S, const TSeries& L, int32_t NSmall,
              int32_t NLarge) {
  for (const auto& [Series, N] : {std::pair<const TSeries*, int32_t>{&S, NSmall}, {&L, NLarge}})
    std::printf("%-40s %5d stacks %lld steps completed, %zu events; digests: positions "
                "%016llx, commons %016llx, events %016llx\n",
                (Name + ", arrivals").c_str(), N, static_cast<long long>(Series->Arrived),
                Series->Events.size() / 5,
                static_cast<unsigned long long>(TSeries::Digest(Series->Places)),
                static_cast<unsigned long long>(TSeries::Digest(Series->Commons)),
                static_cast<unsigned long long>(TSeries::Digest(Series->Events)));
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  const int Only = bench::OnlyFromArgs(argc, argv);
  bench::TScratch Scratch("movement");
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  DaysPerTurn = Days;
  std::printf("daily movement: %d days, paths of about %d steps, %d rounds (cost per stack, per "
              "stack-day; ratio = larger / smaller run)\n",
              Days, PathSteps, Rounds);
  const int32_t Small = 1000, Large = 5000;
  for (int32_t Regions : {2000, 8000}) {
    if (Only != 0 && Only != Regions) continue;
    GenerateModule(WorldFolder(Scratch, Regions), Regions);
    LoadModule(WorldFolder(Scratch, Regions));
    const std::string Name = std::to_string(GetRegionDefs()->Count()) + " regions";
    TSeries S, L;
    for (int Round = 0; Round < Rounds; ++Round) {
      TRun RS, RL;
      if (Round % 2 == 0) {
        RS = RunOnce(Small, 7u + static_cast<uint32_t>(Regions));
        RL = RunOnce(Large, 7u + static_cast<uint32_t>(Regions));
      } else {
        RL = RunOnce(Large, 7u + static_cast<uint32_t>(Regions));
        RS = RunOnce(Small, 7u + static_cast<uint32_t>(Regions));
      }
      S.Take(RS, Small, Name, Round);
      L.Take(RL, Large, Name, Round);
    }
    Report(Name + ", path planning", "us/stack", S.Plan, L.Plan, Small, Large);
    Report(Name + ", daily steps", "us/stack-day", S.Step, L.Step, Small, Large);
    Report(Name + ", of which entries", "us/entry", S.Entry, L.Entry, Small, Large);
    Report(Name + ", path-finder links", "ms/day", S.Link, L.Link, Small, Large);
    Report(Name + ", links' full walk", "ms/day", S.FullLink, L.FullLink, Small, Large);
    Arrivals(Name, S, L, Small, Large);
  }
  if (Only != 0) return 0;

  // One stack per two regions on both worlds: 1,000 stacks on 2,000 regions, 4,000 on 8,000.
  const int32_t SmallMap = 2000, LargeMap = 8000;
  const int32_t DenseSmall = SmallMap / 2, DenseLarge = LargeMap / 2;
  const std::string Name = "constant density";
  TSeries S, L;
  for (int Round = 0; Round < Rounds; ++Round) {
    auto RunSmall = [&] {
      LoadModule(WorldFolder(Scratch, SmallMap));
      S.Take(RunOnce(DenseSmall, 7u + static_cast<uint32_t>(SmallMap)), DenseSmall,
             Name + " (" + std::to_string(SmallMap) + " regions)", Round);
    };
    auto RunLarge = [&] {
      LoadModule(WorldFolder(Scratch, LargeMap));
      L.Take(RunOnce(DenseLarge, 7u + static_cast<uint32_t>(LargeMap)), DenseLarge,
             Name + " (" + std::to_string(LargeMap) + " regions)", Round);
    };
    if (Round % 2 == 0) {
      RunSmall();
      RunLarge();
    } else {
      RunLarge();
      RunSmall();
    }
  }
  const std::string Label = "2000 vs 8000 regions";
  Report(Label + ", path planning", "us/stack", S.Plan, L.Plan, DenseSmall, DenseLarge);
  Report(Label + ", daily steps", "us/stack-day", S.Step, L.Step, DenseSmall, DenseLarge);
  Report(Label + ", of which entries", "us/entry", S.Entry, L.Entry, DenseSmall, DenseLarge);
  // The links are made per faction and day, whatever the stacks: here per stack-day.
  auto PerStack = [](std::vector<double> V, int32_t Stacks) {
    for (double& X : V) X = X * 1000 / Stacks;
    return V;
  };
  Report(Label + ", path-finder links", "us/stack-day", PerStack(S.Link, DenseSmall),
         PerStack(L.Link, DenseLarge), DenseSmall, DenseLarge);
  Report(Label + ", links' full walk", "us/stack-day", PerStack(S.FullLink, DenseSmall),
         PerStack(L.FullLink, DenseLarge), DenseSmall, DenseLarge);
  Arrivals(Label, S, L, DenseSmall, DenseLarge);
  return 0;
}
