// The computer player's purchases, locks, capital defence and pickers for one faction of the
// generated world (2,000 regions unless "--regions N" asks otherwise; 20 factions, 250 stacks of
// four units a faction, areas everywhere): replacements, new units by region and by the pool
// ratios, the fixed and static locks, the capital's defence in every land theater of the pass,
// then 1,000 region picks and 1,000 group picks around the faction's land stacks. Beside it, in
// the same rounds, the plain pass over the same groups and views: one walk over the faction's
// groups and region views, and for every pick the same regions in range (found by one
// breadth-first walk over the map's links) or the same list scanned for the best view, or for
// the best group of the kind standing there. Every round starts
// from the saved world (not timed) and takes the next faction, its theaters evaluated first.
// The engine counts the path searches: a region pick that weighs travel may run at most 8.
// Aims: within 5 times the plain pass; linear in regions (run 2,000 and 8,000).
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIPickers.h"
#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"

namespace {

using namespace aipick;

constexpr int32_t StacksPerFaction = 250;
constexpr int32_t UnitsPerStack = 4;
constexpr int32_t Picks = 1000;

// The region picks, as the steps that call them ask: a list of regions in range of the stack
// (or its theater's core), the stack that would go, the criteria.
struct TRegionPickKind {
  int32_t Range;  // 0: the core regions of the stack's theater
  int32_t Criteria;
};
const TRegionPickKind RegionPickKinds[] = {
    {2, rpcSupply | rpcTravel},
    {3, rpcAddAllLand | rpcSelfVal | rpcTravel},
    {4, rpcAddAllLand | rpcThreat | rpcNeed | rpcOwnerVal},
    {0, rpcAddAllLand | rpcSafety | rpcTravel},
};

struct TGroupPickKind {
  int32_t Range, MaxPriority;
  bool WithRef, Kind15;
  int32_t Criteria;
};
const TGroupPickKind GroupPickKinds[] = {
    {4, 100, true, false, gpcPower | gpcTravelToCenter},
    {6, 100, false, true, gpcCombat | gpcThreatCover},
    {3, 1000, true, false, gpcSqrtPower | gpcRefTravel},
    {5, 100, true, false, gpcFlat | gpcLeaderFit},
};

// One pick: the stack it is made for, the centre and the theater's core list when asked.
struct TPick {
  TGroup* Group;
  int32_t Center;
  const TIntList* Core;
};

struct TPart {
  const char* Name;
  std::vector<double> Ms;
};

constexpr int32_t ReplacementActor = 5100;
constexpr int32_t CityDef = 2;  // the module's city
constexpr int32_t CitiesPerFaction = 8;

// The generated world's factions come from the definitions alone, without what a scenario gives
// them; the world maker has no option for it. Each faction gets cities (level 3) where its first
// stacks stand, the first its capital, so that it owns regions, Mid Areas and a theater core; it
// is offered replacements and the module's line definitions (twenty more of each than it holds),
// has a pool ratio of 100 for each of their families, and a war chest that pays for what it asks.
int32_t DressFactions(TGameSim& G) {
  int32_t Cities = 0;
  const std::vector<int32_t> Land = BigWorldLand();
  const std::vector<int32_t> Defs = BigWorldLineDefs();
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    TFaction& F = *G.Factions->Get(K);
    for (int32_t S = 0; S < CitiesPerFaction; ++S) {
      // Where the world maker put stack S of the faction.
      const int32_t Region = Land[static_cast<size_t>(K * 97 + S * 13) % Land.size()];
      if (!AddBigWorldStructure(F, Region, CityDef, 3)) continue;
      ++Cities;
      if (S == 0) F.SetCapital(Region, 1);
    }
    TActorPoolRec Offer;
    Offer.MaxUse = 1;
    Offer.Title = "Replacements";
    F.SetActorPool(ReplacementActor, Offer);
    for (const int32_t UID : Defs) {
      const TUnitDef* D = ListUnitDefs->Get(UID);
      F.AddUnitPool(UID, F.GetUnitTypeCount(UID, true) + 20);
      Offer.Title = D->Name;
      F.SetActorPool(UID, Offer);
      const int32_t Family = D->GetFirstModel()->Family;
      if (!F.AIBuildList.ContainsKey(Family)) F.AIBuildList.Add(Family, 100);
    }
    for (const int32_t S : {astMoney, astWSU, astConscript, astSteel}) F.ChangeAssetStock(S, 5000000);
  }
  G.CalcRegionCommons(16);
  return Cities;
}

}  // namespace

int main(int argc, char** argv) {
  bench::TScratch Scratch("aipicks");
  std::string Error;
  TAIBenchWorld Bench;
  if (!PrepareAIBenchWorld(Bench, Scratch.Folder(), Error, BigWorldRegionsArg(argc, argv), true, StacksPerFaction,
                           UnitsPerStack)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  // The AI log's lines go out in blocks, as a host set to batch them writes them.
  LogBatch = 1000;
  const int32_t Regions = Bench.Regions;
  TGameSim& G = *Bench.Game;
  TAIEngine& Engine = *Bench.Engine;
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t Cities = DressFactions(G);
  bench::Check(G.SaveToFile(G.GameFileName, nullptr), "the game could not be saved");

  const int Rounds = std::min(bench::RoundsFromArgs(argc, argv, 7), G.Factions->Count());
  const int32_t MapCount = Map->Count();
  std::vector<uint32_t> Seen(static_cast<size_t>(MapCount), 0);
  uint32_t Stamp = 0;
  std::vector<int32_t> Around;
  std::vector<double> StepsMs, StepsCpu, PlainMs, PlainCpu, WalkMs, RangeMs, Ratios, CpuRatios, Searches;
  std::vector<TPart> Parts = {{"purchases", {}}, {"locks", {}}, {"capital", {}}, {"region picks", {}}, {"group picks", {}}};
  int64_t TravelPickMax = 0, TravelPicks = 0, TravelSearches = 0, Chosen = 0, PlainChosen = 0, Sum = 0;
  int64_t Requests = 0, SplitGroups = 0;
  for (int I = 0; I < Rounds; ++I) {
    bench::Check(G.LoadFromFile(G.GameFileName), "the game could not be loaded");
    TFaction& F = *G.Factions->Get(I);
    Engine.AIRunning = true;
    bench::Check(Engine.InitAndDumpData(F), "the faction's set-up failed");
    std::vector<TArea*> Land;
    for (int32_t K = 0; K < Engine.TheaterOrder.Count(); ++K) {
      TArea* T = TAIEngine::GetTheater(F, Engine.TheaterOrder.Keys.GetInt(K));
      if (T && T->IsLand() && (Engine.TheaterOrder.IntValues.GetInt(K) != 0 || T->OwnPowLand != 0)) Land.push_back(T);
    }
    // The picks go round the faction's land stacks as they stand before the steps.
    std::vector<TPick> PickList;
    {
      std::vector<TGroup*> Stacks;
      for (const auto& Grp : F.Groups)
        if (Grp && Grp->GetKind() == 0 && Grp->Count() > 0) Stacks.push_back(Grp.get());
      bench::Check(!Stacks.empty(), "the faction has no land stack");
      for (int32_t P = 0; P < Picks; ++P) {
        TGroup* S = Stacks[static_cast<size_t>(P * 7) % Stacks.size()];
        const TArea* T = F.GetTheaterOfRegion(S->StartSubSpace);
        PickList.push_back({S, S->StartSubSpace, T && T->CoreRegions.Count() > 0 ? &T->CoreRegions : nullptr});
      }
    }
    const size_t RegionKinds = std::size(RegionPickKinds), GroupKinds = std::size(GroupPickKinds);

    auto Steps = [&] {
      Engine.PathCache.Clear();
      TPart* Part = Parts.data();
      auto Timed = [&](auto Work) { (Part++)->Ms.push_back(bench::Time(Work).Cpu); };
      Timed([&] {
        Engine.BuildReplacements(F);
        Engine.BuildNewUnitsRegional(F);
        Engine.BuildNewUnitsByRatios(F);
      });
      Requests += F.ActorRequests.Count();
      const int32_t GroupsBefore = F.Groups.Count();
      Timed([&] {
        Engine.LockFixedGroups(F);
        Engine.SplitStaticUnits(F);
      });
      SplitGroups += F.Groups.Count() - GroupsBefore;
      Timed([&] {
        for (TArea* T : Land) Engine.DefendCapitalRegion(F, *T);
      });
      Timed([&] {
        for (int32_t P = 0; P < Picks; ++P) {
          const TPick& X = PickList[static_cast<size_t>(P)];
          const TRegionPickKind& K = RegionPickKinds[static_cast<size_t>(P) % RegionKinds];
          const int64_t Before = Engine.PathSearches;
          TRegion* R = K.Range > 0 || !X.Core ? Engine.PickRegionInRange(F, X.Center, std::max(K.Range, 2), X.Group, K.Criteria, nullptr)
                                              : Engine.PickRegion(F, *X.Core, X.Group, K.Criteria, nullptr);
          Chosen += R ? R->UID : -1;
          if (K.Criteria & rpcTravel) {
            const int64_t N = Engine.PathSearches - Before;
            TravelPickMax = std::max(TravelPickMax, N);
            TravelSearches += N;
            ++TravelPicks;
          }
        }
      });
      Timed([&] {
        for (int32_t P = 0; P < Picks; ++P) {
          const TPick& X = PickList[static_cast<size_t>(P)];
          const TGroupPickKind& K = GroupPickKinds[static_cast<size_t>(P) % GroupKinds];
          std::bitset<256> Kinds;
          if (K.Kind15) Kinds.set(15);
          TGroup* Got = Engine.PickGroup(F, K.WithRef ? X.Group : nullptr, X.Center, K.Range, 0, K.MaxPriority, Kinds,
                                         K.Criteria, nullptr);
          Chosen += Got ? Got->UID : -1;
        }
      });
    };
    // The same groups and views, walked plainly: each pick's regions looked up the same way and
    // scanned for the highest view value (or group power) with the same tie rule.
    auto Plain = [&] {
      WalkMs.push_back(bench::Time([&] {
                         for (const auto& Grp : F.Groups)
                           if (Grp) Sum += Grp->GetPower() + Grp->Count() + Grp->GetKind();
                         for (int32_t K = 0; K < F.Regions.Count(); ++K) {
                           const TRegion* V = F.Regions.Get(K);
                           Sum += V->AIThreat + V->AINeed + V->AISelfVal +
                                  static_cast<int64_t>(V->RegionGroups.size());
                         }
                       }).Wall);
      // The regions in range by one breadth-first walk over the map's links, marked by round.
      auto Walk = [&](int32_t Center, int32_t Steps) {
        ++Stamp;
        Around.clear();
        Around.push_back(Center);
        Seen[static_cast<size_t>(Center)] = Stamp;
        for (size_t Begin = 0, S = 0; S < static_cast<size_t>(Steps); ++S) {
          const size_t End = Around.size();
          for (size_t I = Begin; I < End; ++I) {
            const TRegionDef* D = Map->Get(Around[I]);
            if (!D) continue;
            for (const auto& L : D->Links)
              if (L->RegionUID >= 0 && L->RegionUID < MapCount && Seen[static_cast<size_t>(L->RegionUID)] != Stamp) {
                Seen[static_cast<size_t>(L->RegionUID)] = Stamp;
                Around.push_back(L->RegionUID);
              }
          }
          Begin = End;
        }
      };
      auto BestView = [&](int32_t R, int32_t& Best, int32_t& BestW) {
        const TRegion* V = F.Regions.Find(R);
        if (!V || !Map->IsLand(R)) return;
        const int32_t W = V->AISelfVal + V->AIThreat;
        if (W > BestW || (W == BestW && R > Best)) Best = R, BestW = W;
      };
      for (int32_t P = 0; P < Picks; ++P) {
        const TPick& X = PickList[static_cast<size_t>(P)];
        const TRegionPickKind& K = RegionPickKinds[static_cast<size_t>(P) % RegionKinds];
        int32_t Best = -1, BestW = -1;
        if (K.Range > 0 || !X.Core) {
          Walk(X.Center, std::max(K.Range, 2));
          for (const int32_t R : Around) BestView(R, Best, BestW);
        } else {
          for (int32_t J = 0; J < X.Core->Count(); ++J) BestView(X.Core->GetInt(J), Best, BestW);
        }
        PlainChosen += Best;
      }
      for (int32_t P = 0; P < Picks; ++P) {
        const TPick& X = PickList[static_cast<size_t>(P)];
        Walk(X.Center, GroupPickKinds[static_cast<size_t>(P) % GroupKinds].Range);
        TGroup* Best = nullptr;
        int32_t BestW = -1;
        for (const int32_t R : Around) {
          const TRegion* V = F.Regions.Find(R);
          if (!V) continue;
          for (TGroup* C : V->RegionGroups) {
            if (!C || C == X.Group || C->GetKind() != 0) continue;
            const int32_t W = C->GetPower();
            if (W > BestW || (W == BestW && Best && C->UID > Best->UID)) Best = C, BestW = W;
          }
        }
        PlainChosen += Best ? Best->UID : -1;
      }
    };
    // What the map's range queries of the pickers cost alone.
    RangeMs.push_back(bench::Time([&] {
                        TIntList Around;
                        for (int32_t P = 0; P < Picks; ++P) {
                          const TPick& X = PickList[static_cast<size_t>(P)];
                          const TRegionPickKind& K = RegionPickKinds[static_cast<size_t>(P) % RegionKinds];
                          if (K.Range > 0 || !X.Core) Map->GetRegionsInRange(X.Center, Around, std::max(K.Range, 2), true, nullptr);
                          Sum += Around.Count();
                          Map->GetRegionsInRange(X.Center, Around,
                                                 GroupPickKinds[static_cast<size_t>(P) % GroupKinds].Range, true, nullptr);
                          Sum += Around.Count();
                        }
                      }).Cpu);
    const int64_t Before = Engine.PathSearches;
    bench::TTiming TS, TP;
    if (I % 2 == 0) {
      TP = bench::Time(Plain);
      TS = bench::Time(Steps);
    } else {
      TS = bench::Time(Steps);
      TP = bench::Time(Plain);
    }
    Engine.AIRunning = false;
    Searches.push_back(static_cast<double>(Engine.PathSearches - Before));
    StepsMs.push_back(TS.Wall), StepsCpu.push_back(TS.Cpu), PlainMs.push_back(TP.Wall), PlainCpu.push_back(TP.Cpu);
    Ratios.push_back(TP.Wall > 0 ? TS.Wall / TP.Wall : 0);
    CpuRatios.push_back(TP.Cpu > 0 ? TS.Cpu / TP.Cpu : 0);
  }
  std::printf("AI purchases, locks, capital and pickers, %d regions, 20 factions, %d stacks and %d cities in all (checksums %lld %lld %lld)\n",
              Regions, StacksPerFaction * G.Factions->Count(), Cities, static_cast<long long>(Chosen), static_cast<long long>(PlainChosen),
              static_cast<long long>(Sum));
  std::printf("  steps %.2f ms (cpu %.2f)  plain %.2f ms (cpu %.2f)  wall ratio median %.3f min %.3f max %.3f (aim 5)\n",
              bench::Median(StepsMs), bench::Median(StepsCpu), bench::Median(PlainMs), bench::Median(PlainCpu),
              bench::Median(Ratios), *std::min_element(Ratios.begin(), Ratios.end()),
              *std::max_element(Ratios.begin(), Ratios.end()));
  std::printf("  cpu ratio median %.3f min %.3f max %.3f (the machine's load weighs on wall times)\n", bench::Median(CpuRatios),
              *std::min_element(CpuRatios.begin(), CpuRatios.end()), *std::max_element(CpuRatios.begin(), CpuRatios.end()));
  std::printf("  of the plain side, the one walk over the faction's groups and views: %.3f ms\n", bench::Median(WalkMs));
  std::printf("  the map's range queries the picks make, alone: cpu %.2f ms\n", bench::Median(RangeMs));
  std::printf("  request entries after the purchases: %.1f a round; groups split off by the locks: %.1f a round\n",
              static_cast<double>(Requests) / Rounds, static_cast<double>(SplitGroups) / Rounds);
  std::printf("  parts (median cpu ms):");
  for (const TPart& P : Parts) std::printf("  %s %.2f", P.Name, bench::Median(P.Ms));
  std::printf("\n  path searches a round: median %.0f; region picks with travel: %lld, at most %lld searches in one (aim 8), %.2f on average\n",
              bench::Median(Searches), static_cast<long long>(TravelPicks), static_cast<long long>(TravelPickMax),
              TravelPicks ? static_cast<double>(TravelSearches) / static_cast<double>(TravelPicks) : 0.0);
  std::printf("  rounds %d  load %s\n", Rounds, bench::LoadAverage().c_str());
  Application.RunProgramEndSteps();
  return 0;
}
