// The computer player's theater and fleet steps, grouped as they were built (HQ chain; land
// missions; damaged units, supports and gathering; fleets and landings; fleet operations and
// rail repair), each group run for every land theater of one faction, beside two references:
// one uncached engine path search from each land stack of the faction to its theater's HQ region
// (for the land groups), and one from each fleet to its theater's naval gathering region (for the
// fleet groups). The world holds 400 fleets beside the land stacks, off two harbours of each
// faction. Every round sets up another faction (its theaters evaluated first) and runs the sides
// interleaved; the whole pass of another faction is timed at the end of the round, beside the
// load of the saved world that starts each round. The path searches each
// side ran are counted by the engine. Aims per faction-turn, against their reference: HQ chain 2,
// land missions 4, damaged units and gathering 3 (GatherUnits never more than 10 searches a
// theater), fleets and landings 3, fleet operations and rail repair 2; a faction's pass within
// one load.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobVar.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"

namespace {

constexpr int32_t StacksPerFaction = 250;
constexpr int32_t UnitsPerStack = 4;
constexpr int32_t Fleets = 400;

using TStep = std::function<void(TAIEngine& E, TFaction& F, TArea& T, bool First)>;

struct TStepGroup {
  const char* Name;
  double Aim;
  bool Naval;  // measured against the fleet reference
  std::vector<TStep> Steps;
  std::vector<double> Ms{}, Ratios{};
  std::vector<double> Cpu{}, CpuRatios{};  // process CPU time: the machine may be loaded
  std::vector<double> Searches{};
  std::vector<int64_t> StepSearches{};  // over every round, by step
  std::vector<double> StepCpu{};        // over every round, by step ("--by-step" only)
};

}  // namespace

int main(int argc, char** argv) {
  bench::TScratch Scratch("aisteps");
  std::string Error;
  TAIBenchWorld Bench;
  if (!PrepareAIBenchWorld(Bench, Scratch.Folder(), Error, 2000, true, StacksPerFaction, UnitsPerStack, Fleets)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *Bench.Game;
  TAIEngine& Engine = *Bench.Engine;

  int64_t GatherMax = 0;
  std::vector<TStepGroup> Groups = {
      {"HQ chain",
       2,
       false,
       {[](TAIEngine& E, TFaction& F, TArea& T, bool) { E.PoolToGHQStack(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool First) { E.ManageGHQ(F, T, First); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.CombineUnitsHQ(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.PrivilegedCombine(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.ManageHQStacks(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.SynchHQStacks(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.DeclareNewHQStacks(F, T); }}},
      {"land missions",
       4,
       false,
       {[](TAIEngine& E, TFaction& F, TArea& T, bool) { E.ReconAndRaids(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.CheckBesiegedGroups(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.GarrisonObjectives(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.CheckBesieging(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.MakeSuperiorGroup(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.KeepPosition(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.CheckLocalOpportunities(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.DistantGarrison(F, T); }}},
      {"damaged units, supports, gathering",
       3,
       false,
       {[](TAIEngine& E, TFaction& F, TArea& T, bool) { E.DetachDamagedUnits(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.CheckLeaders(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.SplitGroups(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.SplitSupports(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.ReceiveSupports(F, T, false); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.ReceiveSupports(F, T, true); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.MergeThreathenedGroups(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.CheckForLandResupply(F, T); },
        [&GatherMax](TAIEngine& E, TFaction& F, TArea& T, bool) {
          const int64_t Before = E.PathSearches;
          E.GatherUnits(F, T);
          GatherMax = std::max(GatherMax, E.PathSearches - Before);
        },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.GatherGarrisons(F, T); }}},
      {"fleets and landings",
       3,
       true,
       {[](TAIEngine& E, TFaction& F, TArea&, bool First) {
          if (First) E.ManageFleetsComposition(F);
        },
        [](TAIEngine& E, TFaction& F, TArea&, bool First) {
          if (First) E.CallFleet(F);
        },
        [](TAIEngine& E, TFaction& F, TArea&, bool First) {
          if (First) E.CalcPlannedLandingRegions(F);
        },
        [](TAIEngine& E, TFaction& F, TArea&, bool First) {
          if (First) E.EnableStagingRegions(F);
        },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.EvacuateForce(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.CheckSimpleLanding(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.AmpibiousStaging(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.AmphibiousLaunching(F, T); }}},
      {"fleet operations, blockades, rail repair",
       2,
       true,
       {[](TAIEngine& E, TFaction& F, TArea& T, bool) { E.AssignFleetsOperations(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.BlockadeHarbors(F, T); },
        [](TAIEngine& E, TFaction& F, TArea& T, bool) { E.RepairRailNetwork(F, T); }}},
  };

  // A round is one faction's turn: by default every faction of the world plays one, as the
  // steps' aims are per faction-turn of the whole world (the first few alone are not a mean).
  const int Rounds = std::min(bench::RoundsFromArgs(argc, argv, G.Factions->Count()), G.Factions->Count());
  // "--by-step": the CPU time of every step too, which adds two clock readings to each step run.
  bool ByStep = false;
  for (int K = 1; K < argc; ++K) ByStep = ByStep || std::string(argv[K]) == "--by-step";
  std::vector<double> FleetsWithTarget;
  std::vector<double> RefMs, RefSearches, NavRefMs, NavRefSearches, PassMs, PassCpu, LoadMs, PassLoadRatios;
  std::vector<double> RefCpu, NavRefCpu, LoadCpu, PassLoadCpuRatios;
  int64_t Sum = 0;
  bench::Check(G.SaveToFile(G.GameFileName, nullptr), "the game could not be saved");
  for (int I = 0; I < Rounds; ++I) {
    // Every round starts from the saved world; its load is the yardstick of the whole pass.
    const bench::TTiming TL =
        bench::Time([&] { bench::Check(G.LoadFromFile(G.GameFileName), "the game could not be loaded"); });
    LoadMs.push_back(TL.Wall);
    LoadCpu.push_back(TL.Cpu);
    TFaction* F = G.Factions->Get(I);
    Engine.AIRunning = true;
    bench::Check(Engine.InitAndDumpData(*F), "the faction's set-up failed");
    // The land theaters the faction's pass plays, in its order.
    std::vector<TArea*> Land;
    for (int32_t K = 0; K < Engine.TheaterOrder.Count(); ++K) {
      TArea* T = TAIEngine::GetTheater(*F, Engine.TheaterOrder.Keys.GetInt(K));
      if (T && T->IsLand() && (Engine.TheaterOrder.IntValues.GetInt(K) != 0 || T->OwnPowLand != 0)) Land.push_back(T);
    }
    // The reference: every land stack standing in a theater, to that theater's HQ region,
    // with nothing cached.
    auto Reference = [&] {
      Engine.PathCache.Clear();
      for (TArea* T : Land) {
        if (!T->HQRegion) continue;
        for (const auto& Grp : F->Groups)
          if (Grp->GetKind() == 0 && T->HasRegion(Grp->StartSubSpace))
            Sum += Engine.GetPathCost(*Grp, T->HQRegion->UID, true, false, false);
      }
    };
    // The fleet reference: every fleet of the faction, to the naval gathering region of the
    // theater the pass plays first among those holding the fleet's sea in their core, with
    // nothing cached; a fleet whose theater has no gathering harbour searches nothing.
    std::vector<std::pair<TGroup*, int32_t>> FleetTargets;
    for (const auto& Grp : F->Groups) {
      if (Grp->GetKind() != 2) continue;
      for (int32_t K = 0; K < Engine.TheaterOrder.Count(); ++K) {
        TArea* T = TAIEngine::GetTheater(*F, Engine.TheaterOrder.Keys.GetInt(K));
        if (!T || !T->IsCoreRegion(Grp->StartSubSpace)) continue;
        if (T->NavalGatheringRegion) FleetTargets.push_back({Grp.get(), T->NavalGatheringRegion->UID});
        break;
      }
    }
    FleetsWithTarget.push_back(static_cast<double>(FleetTargets.size()));
    auto NavalReference = [&] {
      Engine.PathCache.Clear();
      for (const auto& [Fleet, Target] : FleetTargets) Sum += Engine.GetPathCost(*Fleet, Target, true, false, false);
    };
    auto RunGroup = [&](TStepGroup& S) {
      S.StepSearches.resize(S.Steps.size());
      S.StepCpu.resize(S.Steps.size());
      for (size_t K = 0; K < Land.size(); ++K)
        for (size_t N = 0; N < S.Steps.size(); ++N) {
          const int64_t Before = Engine.PathSearches;
          const double CpuBefore = ByStep ? bench::CpuMs() : 0;
          S.Steps[N](Engine, *F, *Land[K], K == 0);
          if (ByStep) S.StepCpu[N] += bench::CpuMs() - CpuBefore;
          S.StepSearches[N] += Engine.PathSearches - Before;
        }
    };
    auto TimeRef = [&] {
      int64_t Before = Engine.PathSearches;
      const bench::TTiming T = bench::Time(Reference);
      RefMs.push_back(T.Wall);
      RefCpu.push_back(T.Cpu);
      RefSearches.push_back(static_cast<double>(Engine.PathSearches - Before));
      Before = Engine.PathSearches;
      const bench::TTiming N = bench::Time(NavalReference);
      NavRefMs.push_back(N.Wall);
      NavRefCpu.push_back(N.Cpu);
      NavRefSearches.push_back(static_cast<double>(Engine.PathSearches - Before));
    };
    if (I % 2 == 0) TimeRef();
    for (TStepGroup& S : Groups) {
      const int64_t Before = Engine.PathSearches;
      const bench::TTiming T = bench::Time([&] { RunGroup(S); });
      S.Ms.push_back(T.Wall);
      S.Cpu.push_back(T.Cpu);
      S.Searches.push_back(static_cast<double>(Engine.PathSearches - Before));
    }
    if (I % 2) TimeRef();
    for (TStepGroup& S : Groups) {
      const double Ref = S.Naval ? NavRefMs.back() : RefMs.back();
      S.Ratios.push_back(Ref > 0 ? S.Ms.back() / Ref : 0);
      const double RefC = S.Naval ? NavRefCpu.back() : RefCpu.back();
      S.CpuRatios.push_back(RefC > 0 ? S.Cpu.back() / RefC : 0);
    }
    Engine.AIRunning = false;
    // The whole pass of the next faction, which nobody has moved yet.
    TFaction* Next = G.Factions->Get((I + Rounds) % G.Factions->Count());
    const bench::TTiming TP = bench::Time([&] {
      Engine.AIRunning = true;
      bench::Check(Engine.Process(Next->UID), "the faction's pass failed");
      Engine.AIRunning = false;
    });
    PassMs.push_back(TP.Wall);
    PassCpu.push_back(TP.Cpu);
    PassLoadRatios.push_back(LoadMs.back() > 0 ? TP.Wall / LoadMs.back() : 0);
    PassLoadCpuRatios.push_back(LoadCpu.back() > 0 ? TP.Cpu / LoadCpu.back() : 0);
    Sum += F->Groups.Count() + static_cast<int64_t>(Land.size());
  }
  std::printf("AI theater and fleet steps, 2000 regions, 20 factions, %d stacks a faction, %d fleets (checksum %lld)\n",
              StacksPerFaction, Fleets, static_cast<long long>(Sum));
  // "median M min A max B" of a list of ratios.
  auto Spread = [](const std::vector<double>& V) {
    char B[96];
    std::snprintf(B, sizeof B, "median %.3f min %.3f max %.3f", bench::Median(V), *std::min_element(V.begin(), V.end()),
                  *std::max_element(V.begin(), V.end()));
    return std::string(B);
  };
  std::printf("  land reference (one uncached search per land stack to its theater's HQ region): %.2f ms (cpu %.2f), "
              "searches %.0f\n",
              bench::Median(RefMs), bench::Median(RefCpu), bench::Median(RefSearches));
  std::printf("  fleet reference (one uncached search per fleet to its theater's naval gathering region): %.2f ms (cpu "
              "%.2f), searches %.0f, fleets with a gathering harbour median %.0f\n",
              bench::Median(NavRefMs), bench::Median(NavRefCpu), bench::Median(NavRefSearches),
              bench::Median(FleetsWithTarget));
  for (const TStepGroup& S : Groups) {
    std::printf("  %-42s %.2f ms (cpu %.2f), aim %.0f against the %s reference; wall ratio %s; cpu ratio %s\n", S.Name,
                bench::Median(S.Ms), bench::Median(S.Cpu), S.Aim, S.Naval ? "fleet" : "land", Spread(S.Ratios).c_str(),
                Spread(S.CpuRatios).c_str());
    std::printf("    searches median %.0f max %.0f; a round by step, in the order listed above:", bench::Median(S.Searches),
                *std::max_element(S.Searches.begin(), S.Searches.end()));
    for (const int64_t N : S.StepSearches) std::printf(" %.1f", static_cast<double>(N) / Rounds);
    std::printf("\n");
    if (ByStep) {
      std::printf("    cpu ms a round by step (mean):");
      for (const double Ms : S.StepCpu) std::printf(" %.3f", Ms / Rounds);
      std::printf("\n");
    }
  }
  std::printf("  GatherUnits: at most %lld searches in one theater (aim 10)\n", static_cast<long long>(GatherMax));
  std::printf("  whole faction pass: %.2f ms (cpu %.2f) median, max %.2f\n", bench::Median(PassMs), bench::Median(PassCpu),
              *std::max_element(PassMs.begin(), PassMs.end()));
  std::printf("  load of the host file: %.2f ms (cpu %.2f) median; pass / load (aim 1): wall ratio %s; cpu ratio %s\n",
              bench::Median(LoadMs), bench::Median(LoadCpu), Spread(PassLoadRatios).c_str(),
              Spread(PassLoadCpuRatios).c_str());
  std::printf("  rounds %d  load %s\n", Rounds, bench::LoadAverage().c_str());
  Application.RunProgramEndSteps();
  return 0;
}
