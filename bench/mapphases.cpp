// The daily map phases of the turn host (links, construction, timed orders, movement, control,
// capture, pillage, fleets, per-step orders) over
// the 30 days of a hosted turn, on the generated worlds of 2,000 and 8,000 regions with 1,000
// and 5,000 moving stacks, beside the direct day loop of bench_movement over the same stacks
// and orders, in the same run. Each round builds the world twice from the same seed: once
// moved by the direct loop (the links and the stacks' steps), once hosted by the phases through
// the host (its tables' members called in their order, the host log written to a file).
//
// Printed per world and stack count (medians over the rounds, process CPU time: the machine
// may be shared):
// - MoveGroups against the direct loop's steps (aim: at most 1.3), over the 30 days and over
//   days 2 to 30 (on day 1 the phase plans every moving stack's path again, as the turn's first day must,
//   where the direct loop follows the planned paths);
// - all the daily phases of this bench against the direct loop with its links (aim: at most 2);
// - the phases' cost per stack-day of 5,000 stacks against 1,000, and beside it the direct
//   loop's own: linear by construction, so its growth is the machine's (the memory of more
//   stacks); then the phases' growth over the direct loop's, round by round (at most 1: no
//   worse than linear);
// and whether both loops left the stacks in the same regions.
//
// The host log is written as the phases write it, through the log channel's buffer of 1,000
// lines ("LogBatch"; see main).
//
// "bench_mapphases --rounds N" sets the number of rounds (3 by default); "--only N" runs the
// world of N regions alone; "--stacks N" runs N stacks alone (1000 or 5000: a profile of one
// count, without the growth lines).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "tests/support/WorldGame.h"

namespace {

using namespace movebench;

struct TRun {
  double DirectStepMs = 0, DirectLinkMs = 0;  // the direct loop
  double MoveMs = 0, PhasesMs = 0;             // the host: MoveGroups, all the phases
  double DirectLaterMs = 0, MoveLaterMs = 0;   // the steps and MoveGroups of days 2 .. 30
  std::map<std::string, double> PhaseMs;       // by phase, over the 30 days
  std::vector<int32_t> DirectPlaces, HostPlaces;
};

// The world of the movement bench with its stacks and their orders, from the seed.
std::unique_ptr<TWorld> MakeBenchWorld(int32_t Stacks, uint32_t Seed) {
  std::vector<std::pair<TGroup*, int32_t>> Orders;
  auto W = MakeWorld(Stacks, Seed, Orders);
  // The players' orders: a path for every stack.
  for (auto& [G, Dest] : Orders) {
    if (Dest == G->StartSubSpace) continue;
    if (!G->PathExists(Dest, true, 0, false)) continue;
    G->Editing = 1;
    G->SetEndSubSpace(Dest);
    G->Editing = 0;
  }

  return W;
}

std::vector<int32_t> Places(TWorld& W) {
  std::vector<int32_t> P;
  for (const auto& F : *W.Factions)
    for (const auto& G : F->Groups) P.push_back(G->StartSubSpace);
  return P;
}

TRun RunOnce(int32_t Stacks, uint32_t Seed) {
  TRun R;
  {
    std::unique_ptr<TWorld> W = MakeBenchWorld(Stacks, Seed);
    int64_t Arrived = 0;
    double EntryMs = 0;
    W->Host.Resolving = true;
    TPathLinkWatch Links;
    for (int32_t Day = 1; Day <= Days; ++Day) {
      W->Host.Day = Day;
      R.DirectLinkMs += bench::Time([&] {
                          Links.Refresh(*W);
                          for (const auto& F : *W->Factions) Links.SetPFLinks(*F);
                        }).Cpu;
      const double Ms = bench::Time([&] {
                          for (const auto& F : *W->Factions) MoveFaction(F.get(), Day, Arrived, EntryMs);
                        }).Cpu;
      R.DirectStepMs += Ms;
      if (Day > 1) R.DirectLaterMs += Ms;
    }
    W->Host.Resolving = false;
    R.DirectPlaces = Places(*W);
    W.reset();
    GameWorld = nullptr;
  }
  {
    std::unique_ptr<TWorld> W = MakeBenchWorld(Stacks, Seed);
    qortest::TWorldGame Game(*W);
    THost Host(Game);
    // This bench's phases, in the order of the host's daily table.
    const std::vector<std::pair<std::string, bool (THost::*)()>> Phases = {
        {"RebuildPathfindersNodes", &THost::RebuildPathfindersNodes},
        {"BuildStructures", &THost::BuildStructures},
        {"CheckTimeUsingSpecOrders", &THost::CheckTimeUsingSpecOrders},
        {"MoveGroups", &THost::MoveGroups},
        {"ChangeControl", &THost::ChangeControl},
        {"ChangeStrucOwner", &THost::ChangeStrucOwner},
        {"CheckPillagers", &THost::CheckPillagers},
        {"CheckFleets", &THost::CheckFleets},
        {"CheckSpecOrdersByStep", &THost::CheckSpecOrdersByStep},
    };
    W->Host.Resolving = true;
    for (int32_t Day = 1; Day <= Days; ++Day) {
      Host.Day = Day;
      W->Host.Day = Day;
      for (const auto& [Name, Run] : Phases) {
        bool Ok = true;
        const double Ms = bench::Time([&] { Ok = (Host.*Run)(); }).Cpu;
        bench::Check(Ok, Name + " failed on day " + std::to_string(Day));
        R.PhasesMs += Ms;
        R.PhaseMs[Name] += Ms;
        if (Name == "MoveGroups") R.MoveMs += Ms;
        if (Name == "MoveGroups" && Day > 1) R.MoveLaterMs += Ms;
      }
    }
    W->Host.Resolving = false;
    R.HostPlaces = Places(*W);
    W.reset();
    GameWorld = nullptr;
  }
  return R;
}

// Aim 0: a reference without aim; below 0: a figure without aim of its own.
void Line(const std::string& Label, const std::vector<double>& A, const std::vector<double>& B,
          const char* NameA, const char* NameB, const char* Unit, double Aim) {
  std::vector<double> Ratios;
  for (size_t I = 0; I < A.size(); ++I) Ratios.push_back(B[I] > 0 ? A[I] / B[I] : 0);
  const double Ratio = bench::Median(Ratios);
  char AimText[64] = "reference";
  if (Aim > 0) std::snprintf(AimText, sizeof AimText, "aim %.1f: %s", Aim, Ratio <= Aim ? "met" : "NOT met");
  if (Aim < 0) std::snprintf(AimText, sizeof AimText, "with the machine's growth");
  std::printf("%-46s %s %9.2f %s  %s %9.2f %s  ratio median %.3f min %.3f max %.3f (%s)  rounds %zu  "
              "load %s\n",
              Label.c_str(), NameA, bench::Median(A), Unit, NameB, bench::Median(B), Unit, Ratio,
              *std::min_element(Ratios.begin(), Ratios.end()), *std::max_element(Ratios.begin(), Ratios.end()),
              AimText, Ratios.size(), bench::LoadAverage().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 3);
  const int Only = bench::OnlyFromArgs(argc, argv);
  const char* StacksArg = bench::ArgValue(argc, argv, "--stacks");
  const int32_t OnlyStacks = StacksArg ? std::atoi(StacksArg) : 0;
  bench::TScratch Scratch("mapphases");
  // The log channels buffered as the program keeps them, written out every 1,000 lines (the
  // option "LogBatch"; the sample module's 1 opens and closes the file for every line, which
  // is the option's cost, not the phases').
  InitLogFiles();
  LogBatch = 1000;
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  SetLogFileName(1, Scratch.Folder() + "\\hostlog.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  DaysPerTurn = Days;
  std::printf("daily map phases of the host against the direct day loop: %d days, %d rounds\n", Days, Rounds);
  const int32_t Small = 1000, Large = 5000;
  for (int32_t Regions : {2000, 8000}) {
    if (Only != 0 && Only != Regions) continue;
    const std::string Folder = Scratch.Folder() + "\\w" + std::to_string(Regions);
    GenerateModule(Folder, Regions);
    LoadModule(Folder);
    const std::string Name = std::to_string(GetRegionDefs()->Count()) + " regions";
    std::map<int32_t, std::vector<double>> DirectStep, DirectAll, Move, All, PerStackDay, DirectPerStackDay,
        DirectLater, MoveLater;
    std::map<int32_t, bool> Same;
    std::map<int32_t, std::map<std::string, std::vector<double>>> ByPhase;
    for (int Round = 0; Round < Rounds; ++Round)
      for (int32_t Stacks : Round % 2 == 0 ? std::vector<int32_t>{Small, Large} : std::vector<int32_t>{Large, Small}) {
        if (OnlyStacks != 0 && OnlyStacks != Stacks) continue;
        const TRun R = RunOnce(Stacks, 7u + static_cast<uint32_t>(Regions));
        DirectStep[Stacks].push_back(R.DirectStepMs);
        DirectAll[Stacks].push_back(R.DirectStepMs + R.DirectLinkMs);
        Move[Stacks].push_back(R.MoveMs);
        DirectLater[Stacks].push_back(R.DirectLaterMs);
        MoveLater[Stacks].push_back(R.MoveLaterMs);
        All[Stacks].push_back(R.PhasesMs);
        PerStackDay[Stacks].push_back(R.PhasesMs * 1000 / (static_cast<double>(Stacks) * Days));
        DirectPerStackDay[Stacks].push_back((R.DirectStepMs + R.DirectLinkMs) * 1000 /
                                            (static_cast<double>(Stacks) * Days));
        for (const auto& [Phase, Ms] : R.PhaseMs) ByPhase[Stacks][Phase].push_back(Ms);
        if (!Same.count(Stacks)) Same[Stacks] = true;
        Same[Stacks] = Same[Stacks] && R.DirectPlaces == R.HostPlaces;
      }
    for (int32_t Stacks : {Small, Large}) {
      if (OnlyStacks != 0 && OnlyStacks != Stacks) continue;
      const std::string L = Name + ", " + std::to_string(Stacks) + " stacks";
      Line(L + ", MoveGroups / direct steps", Move[Stacks], DirectStep[Stacks], "host", "direct", "ms", 1.3);
      // Day 1 plans every moving stack's path again, which the direct loop does not.
      Line(L + ", MoveGroups / direct, days 2-30", MoveLater[Stacks], DirectLater[Stacks], "host", "direct", "ms",
           1.3);
      Line(L + ", all phases / direct loop", All[Stacks], DirectAll[Stacks], "host", "direct", "ms", 2.0);
      // Where the phases' time goes (medians, ms over the turn).
      std::printf("%-46s", (L + ", by phase (ms)").c_str());
      for (const auto& [Phase, V] : ByPhase[Stacks]) std::printf(" %s %.2f", Phase.c_str(), bench::Median(V));
      std::printf("\n");
      std::printf("%-46s %s\n", (L + ", stacks' regions").c_str(),
                  Same[Stacks] ? "the same after both loops" : "DIFFER between the loops");
    }
    if (OnlyStacks != 0) continue;
    Line(Name + ", phases per stack-day 5000 / 1000", PerStackDay[Large], PerStackDay[Small], "5000", "1000",
         "us", -1);
    // The same for the direct loop of the same rounds: linear by construction, so its growth
    // is the machine's (the memory of more stacks), not the phases'.
    Line(Name + ", direct loop per stack-day 5000 / 1000", DirectPerStackDay[Large], DirectPerStackDay[Small],
         "5000", "1000", "us", 0);
    // What the phases add to that growth, round by round: at most 1 when they grow no worse
    // than linearly in the stacks.
    std::vector<double> PhaseGrowth, DirectGrowth;
    for (size_t I = 0; I < PerStackDay[Large].size(); ++I) {
      PhaseGrowth.push_back(PerStackDay[Large][I] / PerStackDay[Small][I]);
      DirectGrowth.push_back(DirectPerStackDay[Large][I] / DirectPerStackDay[Small][I]);
    }
    Line(Name + ", growth per stack-day / the direct loop's", PhaseGrowth, DirectGrowth, "phases", "direct", "  ",
         1.0);
  }
  return 0;
}
