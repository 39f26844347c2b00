// The data initialisation of one computer faction's pass (resets, theater set-up, prevalence,
// threat spreading, land and naval evaluation, theater maxima and the data dump; FullDebug off)
// for each of the 20 factions of the generated world (2,000 regions; "--regions 8000" for the
// larger one, to see that the cost per faction-turn grows no worse than linearly), beside the
// theater set-up alone for the same faction, interleaved in the same rounds. Aim: within 3
// times the set-up.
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

}  // namespace

int main(int argc, char** argv) {
  bench::TScratch Scratch("aitheaters");
  std::string Error;
  TAIBenchWorld Bench;
  if (!PrepareAIBenchWorld(Bench, Scratch.Folder(), Error, BigWorldRegionsArg(argc, argv), true, StacksPerFaction,
                           UnitsPerStack)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  const int32_t Regions = Bench.Regions;
  TGameSim& G = *Bench.Game;
  TAIEngine& Engine = *Bench.Engine;
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  std::vector<double> InitMs, InitCpu, SetupMs, Ratios;
  int64_t Sum = 0;
  for (int I = 0; I < Rounds; ++I) {
    double Init = 0, Cpu = 0, Setup = 0;
    for (const auto& F : *G.Factions) {
      // The reference: the theater set-up alone for the same faction.
      auto SetupOnly = [&] {
        for (const auto& A : *Areas) A->ResetAIValues();
        bench::Check(F->AIInitTheaters(), "the set-up failed");
      };
      auto Pass = [&] {
        Engine.AtPeace = F->IsAtPeace();
        Engine.Dormant = Engine.AtPeace && F->GetFactionKind() != 0;
        bench::Check(Engine.InitAndDumpData(*F), "the data initialisation failed");
        Sum += Engine.TheaterOrder.Count() + Engine.AllOwnPowLand;
      };
      bench::TTiming TS, TP;
      if (I % 2) {
        TS = bench::Time(SetupOnly);
        TP = bench::Time(Pass);
      } else {
        TP = bench::Time(Pass);
        TS = bench::Time(SetupOnly);
      }
      Init += TP.Wall;
      Cpu += TP.Cpu;
      Setup += TS.Wall;
    }
    InitMs.push_back(Init);
    InitCpu.push_back(Cpu);
    SetupMs.push_back(Setup);
    Ratios.push_back(Setup > 0 ? Init / Setup : 0);
  }
  const double PerFaction = bench::Median(InitMs) / std::max(1, G.Factions->Count());
  std::printf("AI data initialisation, %d regions, %d factions (checksum %lld)\n", Regions, G.Factions->Count(),
              static_cast<long long>(Sum));
  std::printf("  initialisation / theater set-up: %.2f ms (cpu %.2f) against %.2f ms; ratio median %.3f min %.3f max %.3f"
              "  rounds %d  load %s\n",
              bench::Median(InitMs), bench::Median(InitCpu), bench::Median(SetupMs), bench::Median(Ratios),
              *std::min_element(Ratios.begin(), Ratios.end()), *std::max_element(Ratios.begin(), Ratios.end()), Rounds,
              bench::LoadAverage().c_str());
  std::printf("  per faction-turn: %.3f ms, %.4f ms per 1,000 regions\n", PerFaction, PerFaction * 1000.0 / Regions);
  Application.RunProgramEndSteps();
  return 0;
}
