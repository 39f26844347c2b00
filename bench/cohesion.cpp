// The host's daily cohesion phase beside its movement phase over the 30 days of a turn, on the
// generated world of 2,000 regions with 1,000 and 5,000 stacks moving along their orders, in
// the same run: each day MoveGroups runs, then UpdateDailyCohesion (the order of the host's
// daily table). Half of the stacks rest with their elements' cohesion below the maximum, so
// the phase has elements to restore.
//
// Printed per stack count (medians over the rounds, process CPU time, the machine being
// shared): the cohesion phase against the movement phase (aim: at most 1), and the cohesion
// phase's cost per stack-day of 5,000 stacks against 1,000 (at most 1: no worse than linear).
//
// "bench_cohesion --rounds N" sets the number of rounds (3 by default).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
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
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/UWorld.h"
#include "tests/support/WorldGame.h"

namespace {

using namespace movebench;

struct TRun {
  double MoveMs = 0, CohesionMs = 0;
};

TRun RunOnce(int32_t Stacks, uint32_t Seed) {
  TRun R;
  std::vector<std::pair<TGroup*, int32_t>> Orders;
  std::unique_ptr<TWorld> W = MakeWorld(Stacks, Seed, Orders);
  int32_t K = 0;
  for (auto& [G, Dest] : Orders) {
    if (K++ % 2 == 0) {
      // Resting, supplied and worn: the cohesion phase restores it.
      for (const auto& U : *G) {
        U->Supplied = 1;
        for (const auto& E : *U) E->SetCohesion(E->MaxCohesion() / 2);
      }
      continue;
    }
    if (Dest == G->StartSubSpace || !G->PathExists(Dest, true, 0, false)) continue;
    G->Editing = 1;
    G->SetEndSubSpace(Dest);
    G->Editing = 0;
  }
  qortest::TWorldGame Game(*W);
  THost Host(Game);
  W->Host.Resolving = true;
  for (int32_t Day = 1; Day <= Days; ++Day) {
    Host.Day = Day;
    W->Host.Day = Day;
    bool Ok = true;
    R.MoveMs += bench::Time([&] { Ok = Host.MoveGroups(); }).Cpu;
    bench::Check(Ok, "MoveGroups failed");
    R.CohesionMs += bench::Time([&] { Ok = Host.UpdateDailyCohesion(); }).Cpu;
    bench::Check(Ok, "UpdateDailyCohesion failed");
  }
  W->Host.Resolving = false;
  W.reset();
  GameWorld = nullptr;
  return R;
}

void Line(const std::string& Label, const std::vector<double>& A, const std::vector<double>& B, const char* NameA,
          const char* NameB, const char* Unit, double Aim) {
  std::vector<double> Ratios;
  for (size_t I = 0; I < A.size(); ++I) Ratios.push_back(B[I] > 0 ? A[I] / B[I] : 0);
  const double Ratio = bench::Median(Ratios);
  std::printf("%-46s %s %9.2f %s  %s %9.2f %s  ratio median %.3f min %.3f max %.3f (aim %.1f: %s)  rounds %zu  "
              "load %s\n",
              Label.c_str(), NameA, bench::Median(A), Unit, NameB, bench::Median(B), Unit, Ratio,
              *std::min_element(Ratios.begin(), Ratios.end()), *std::max_element(Ratios.begin(), Ratios.end()), Aim,
              Ratio <= Aim ? "met" : "NOT met", Ratios.size(), bench::LoadAverage().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 3);
  bench::TScratch Scratch("cohesion");
  InitLogFiles();
  LogBatch = 1000;
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  SetLogFileName(1, Scratch.Folder() + "\\hostlog.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  DaysPerTurn = Days;
  rulCohesion = true;
  std::printf("daily cohesion phase against the movement phase (process CPU time): %d days, %d rounds\n", Days, Rounds);
  const std::string Folder = Scratch.Folder() + "\\w2000";
  GenerateModule(Folder, 2000);
  LoadModule(Folder);
  const int32_t Small = 1000, Large = 5000;
  std::map<int32_t, std::vector<double>> Move, Cohesion, PerStackDay;
  for (int Round = 0; Round < Rounds; ++Round)
    for (int32_t Stacks : Round % 2 == 0 ? std::vector<int32_t>{Small, Large} : std::vector<int32_t>{Large, Small}) {
      const TRun R = RunOnce(Stacks, 2007u);
      Move[Stacks].push_back(R.MoveMs);
      Cohesion[Stacks].push_back(R.CohesionMs);
      PerStackDay[Stacks].push_back(R.CohesionMs * 1000 / (static_cast<double>(Stacks) * Days));
    }
  for (int32_t Stacks : {Small, Large})
    Line(std::to_string(Stacks) + " stacks, UpdateDailyCohesion / MoveGroups", Cohesion[Stacks], Move[Stacks],
         "cohesion", "move", "ms", 1.0);
  Line("cohesion per stack-day 5000 / 1000", PerStackDay[Large], PerStackDay[Small], "5000", "1000", "us", 1.0);
  return 0;
}
