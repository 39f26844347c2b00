// One computer faction's pass with the main attack-defense pass, the depot building and the
// agenda application played (the other steps still single log lines), on the generated world
// (2,000 regions, 20 factions of 250 stacks; "--regions 8000" for the larger one, to see that
// the cost grows no worse than linearly), beside one path search per stack of that faction to
// a region 10 links away with the path finder, interleaved in the same rounds. Each round plays
// another faction, so that every pass starts from a faction nobody has moved yet. Aim: within
// 4 times the searches.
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
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "platform/UFileSystem.h"

namespace {

constexpr int32_t StacksPerFaction = 250;
constexpr int32_t UnitsPerStack = 4;
constexpr int32_t SearchSteps = 10;

// A land region exactly Steps links from the region (the first one found); -1 when none.
int32_t RegionAtSteps(int32_t From, int32_t Steps) {
  TIntList Near, Far;
  GetRegionDefs()->GetRegionsInRange(From, Near, Steps - 1, true, nullptr);
  GetRegionDefs()->GetRegionsInRange(From, Far, Steps, true, nullptr);
  for (int32_t I = 0; I < Far.Count(); ++I) {
    const int32_t R = Far.GetInt(I);
    if (GetRegionDefs()->IsLand(R) && !Near.Contains(R, false)) return R;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  bench::TScratch Scratch("aimissions");
  std::string Error;
  TAIBenchWorld Bench;
  if (!PrepareAIBenchWorld(Bench, Scratch.Folder(), Error, BigWorldRegionsArg(argc, argv), false, StacksPerFaction,
                           UnitsPerStack)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  const int32_t Regions = Bench.Regions;
  TGameSim& G = *Bench.Game;
  TAIEngine& Engine = *Bench.Engine;
  const int Rounds = std::min(bench::RoundsFromArgs(argc, argv, 7), G.Factions->Count());
  std::vector<double> PassMs, PassCpu, SearchMs, Ratios;
  int64_t Sum = 0;
  for (int I = 0; I < Rounds; ++I) {
    TFaction* F = G.Factions->Get(I);
    // The reference: one search per stack of the faction, its plans left as they were.
    std::vector<std::pair<TGroup*, int32_t>> Trips;
    // Listed anew after a pass, which may have merged stacks.
    auto ListTrips = [&] {
      Trips.clear();
      for (const auto& Grp : F->Groups)
        if (const int32_t To = RegionAtSteps(Grp->StartSubSpace, SearchSteps); To >= 0) Trips.push_back({Grp.get(), To});
    };
    auto Searches = [&] {
      for (auto& [Grp, To] : Trips) {
        TIntList Kept;
        Kept.CopyFrom(Grp->Path);
        Sum += Grp->PathExists(To, true, 0, false) ? Grp->GetPathCost(true, 0, nullptr) : 0;
        Grp->Path.CopyFrom(Kept);
      }
    };
    auto Pass = [&] {
      Engine.AIRunning = true;
      bench::Check(Engine.Process(F->UID), "the faction's pass failed");
      Engine.AIRunning = false;
      Sum += F->Groups.Count();
    };
    bench::TTiming TS, TP;
    if (I % 2) {
      TP = bench::Time(Pass);
      ListTrips();
      TS = bench::Time(Searches);
    } else {
      ListTrips();
      TS = bench::Time(Searches);
      TP = bench::Time(Pass);
    }
    PassMs.push_back(TP.Wall);
    PassCpu.push_back(TP.Cpu);
    SearchMs.push_back(TS.Wall);
    Ratios.push_back(TS.Wall > 0 ? TP.Wall / TS.Wall : 0);
  }
  std::printf("AI faction pass (main attack-defense, depots, agendas), %d regions, %d stacks a faction (checksum %lld)\n",
              Regions, StacksPerFaction, static_cast<long long>(Sum));
  std::printf("  pass / one search per stack: %.2f ms (cpu %.2f) against %.2f ms; ratio median %.3f min %.3f max %.3f"
              "  rounds %d  load %s\n",
              bench::Median(PassMs), bench::Median(PassCpu), bench::Median(SearchMs), bench::Median(Ratios),
              *std::min_element(Ratios.begin(), Ratios.end()), *std::max_element(Ratios.begin(), Ratios.end()), Rounds,
              bench::LoadAverage().c_str());
  std::printf("  per faction-turn: %.3f ms, %.4f ms per 1,000 regions\n", bench::Median(PassMs),
              bench::Median(PassMs) * 1000.0 / Regions);
  Application.RunProgramEndSteps();
  return 0;
}
