// The supply phases of a turn under advanced supply on a generated world (2,000 regions unless
// "--regions N" says otherwise) with 20 factions: each holds 12 depots with stocks spread over
// the map and 100 stacks of four line units in and around them. Beside them, in the same run,
// the plain reference: for every faction one multi-source shortest-path search over the land
// links (the terrain's day cost on medium foot, the crossing added) from all its sending
// regions, up to 30 days, on a compact graph with a bucket queue (the least the distribution
// must compute: how far each region lies from the faction's stocks).
//
// Printed: the distribution against the plain pass, and the whole supply pre-turn (production,
// distribution, resupply of the units, their supply state) against the plain pass; medians of
// the per-round ratios with minimum and maximum, CPU beside wall time, and the load average.
// "--rounds N" sets the rounds (5 by default).
//
// Then, on the same world, the distribution where regions want stocks: around each depot a
// city of its faction one to three links away, the faction in control of the regions near its
// depots, so that the stocks go out and the distribution computes path costs (without them
// every amount rounds below 1 and no path cost is asked). Printed beside the lines above: that
// distribution against the same plain pass, the state it leaves, and how many path searches one
// distribution begins, by sender and by sender and target.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostSupply.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"

namespace {

constexpr int32_t sdCity = 2;
constexpr int32_t sdDepot = 3;
constexpr int32_t DepotsPerFaction = 12;
constexpr int32_t StacksPerFaction = 100;
constexpr int32_t UnitsPerStack = 4;
constexpr int32_t MaxDays = 30;
constexpr int32_t MedFoot = 2;
// The world's generator is seeded from the clock: the distribution where regions want stocks
// draws its recipients from it, and starts every run from this seed instead.
constexpr uint32_t WantingSeed = 20261216u;

bool AddStructure(TFaction& F, int32_t Region, int32_t Def, int32_t Level) {
  TRegion* View = F.Regions.Fetch(Region, true);
  if (!View || !View->RegionStructures) return false;
  View->SetControl(100);
  TStructureStruc R;
  UStructures::MakeStructureStruc(Def, F.UID, R);
  R.Level = Level;
  auto S = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
  return View->RegionStructures->AddStruc(S, true);
}

// The sender and target regions of the path searches a distribution begins.
std::map<std::pair<int32_t, int32_t>, int32_t> PathSearches;
void NotePathSearch(int32_t Sender, int32_t Target) { ++PathSearches[{Sender, Target}]; }

// The reference: the land links as a compact graph with their day costs, searched from many
// sources at once with a bucket queue (costs are small whole days).
class TPlainReach {
public:
  TPlainReach(const TRegionDefs& M, const TTerrainDefs& T) {
    const size_t N = static_cast<size_t>(M.Count());
    First.assign(N + 1, 0);
    for (size_t R = 0; R < N; ++R) {
      const TRegionDef* D = M.Get(static_cast<int32_t>(R));
      First[R + 1] = First[R];
      if (!D || !M.IsLand(D->UID)) continue;
      for (const auto& L : D->Links) {
        if (!M.IsLand(L->RegionUID)) continue;
        const TTerrainDef* To = T.Get(M.Get(L->RegionUID)->TerrainType);
        int32_t C = To ? To->GetDayCost(0, MedFoot) : ImpassableCost;
        if (L->Crossing >= 0) {
          const TTerrainDef* X = T.Get(L->Crossing);
          if (X && X->IsCrossing) C += X->GetDayCost(0, MedFoot);
        }
        if (C >= ImpassableCost || C <= 0) continue;
        Target.push_back(L->RegionUID);
        Cost.push_back(C);
        MaxStep = std::max(MaxStep, C);
        ++First[R + 1];
      }
    }
    Dist.assign(N, 0);
    Stamp.assign(N, 0);
    Buckets.resize(static_cast<size_t>(MaxStep) + 1);
  }
  // The regions within MaxDays of any source; their sum of distances as a checksum.
  int64_t Reach(const std::vector<int32_t>& Sources) {
    ++Now;
    for (auto& B : Buckets) B.clear();
    const size_t W = Buckets.size();
    for (int32_t S : Sources) {
      Stamp[static_cast<size_t>(S)] = Now;
      Dist[static_cast<size_t>(S)] = 0;
      Buckets[0].push_back(S);
    }
    int64_t Pending = static_cast<int64_t>(Sources.size()), Sum = 0;
    for (int32_t D = 0; Pending > 0 && D <= MaxDays; ++D) {
      std::vector<int32_t>& B = Buckets[static_cast<size_t>(D) % W];
      for (size_t I = 0; I < B.size(); ++I) {
        const size_t U = static_cast<size_t>(B[I]);
        --Pending;
        if (Dist[U] != D) continue;
        Sum += D;
        for (int32_t E = First[U]; E < First[U + 1]; ++E) {
          const size_t V = static_cast<size_t>(Target[static_cast<size_t>(E)]);
          const int32_t ND = D + Cost[static_cast<size_t>(E)];
          if (ND > MaxDays) continue;
          if (Stamp[V] != Now || ND < Dist[V]) {
            Stamp[V] = Now;
            Dist[V] = ND;
            Buckets[static_cast<size_t>(ND) % W].push_back(static_cast<int32_t>(V));
            ++Pending;
          }
        }
      }
      B.clear();
    }
    return Sum;
  }

private:
  std::vector<int32_t> First, Target, Cost, Dist;
  std::vector<uint32_t> Stamp;
  std::vector<std::vector<int32_t>> Buckets;
  int32_t MaxStep = 1;
  uint32_t Now = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const char* RegionsArg = bench::ArgValue(argc, argv, "--regions");
  const int32_t Regions = RegionsArg ? std::max(500, std::atoi(RegionsArg)) : 2000;
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  bench::TScratch Scratch("supply");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error, Regions);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  LogBatch = 1000;
  rulSupply = 2;
  const TRegionDefs& Map = *GetRegionDefs();
  std::vector<int32_t> Land;
  for (int32_t R = 0; R < Map.Count(); ++R)
    if (Map.IsLand(R)) Land.push_back(R);
  const std::vector<int32_t> Defs = BigWorldLineDefs();
  if (Land.size() < 400 || Defs.empty()) {
    std::fprintf(stderr, "too few land regions or no unit definition\n");
    return 1;
  }
  // Depots spread over the map, each faction's own; the stacks stand in its depot regions and
  // their neighbours.
  std::vector<std::vector<int32_t>> Depots(static_cast<size_t>(G.Factions->Count()));
  std::vector<char> Taken(static_cast<size_t>(Map.Count()), 0);
  int32_t Stacks = 0;
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    TFaction* F = G.Factions->Get(K);
    for (int32_t J = 0, Step = 0; J < DepotsPerFaction; ++Step) {
      const int32_t R = Land[static_cast<size_t>(K * 7919 + Step * 104729) % Land.size()];
      if (Taken[static_cast<size_t>(R)]) continue;
      Taken[static_cast<size_t>(R)] = 1;
      if (!AddStructure(*F, R, sdDepot, 2)) {
        std::fprintf(stderr, "a depot could not be built\n");
        return 1;
      }
      Depots[static_cast<size_t>(K)].push_back(R);
      ++J;
    }
    for (int32_t S = 0; S < StacksPerFaction; ++S) {
      int32_t Region = Depots[static_cast<size_t>(K)][static_cast<size_t>(S) % DepotsPerFaction];
      const TRegionDef* D = Map.Get(Region);
      if (S % 2 && D->Links.Count() > 0) {
        const int32_t Next = D->Links.Get(S % D->Links.Count())->RegionUID;
        if (Map.IsLand(Next)) Region = Next;
      }
      TGroup* Grp = F->CreateGroup(F->Regions.Fetch(Region, true), uidNew, "Stack", -1, 0, false, 0, 1);
      for (int32_t U = 0; U < UnitsPerStack; ++U) {
        TUnit* Unit = Grp->CreateUnit(Defs[static_cast<size_t>(S + U) % Defs.size()], uidNew, "Unit", updNone);
        if (Unit) Unit->FillFromUnitDef(-1, 100, 100, 0);
      }
      Grp->Update(updMove);
      ++Stacks;
    }
  }
  const std::string Folder = SavesFolder + "\\Big";
  Plat::ForceFolders(Folder);
  G.GameFileName = Folder + "\\Big.hst";
  THostedGameSim Hosted(G);
  THost Host(Hosted);
  G.Host.Resolving = true;

  // Every round starts from the same stocks.
  auto Restock = [&] {
    for (const auto& L : Depots)
      for (int32_t R : L) {
        TRegionCmn* C = G.RegionCmns->Get(R);
        C->SetSupplyStock(400);
        C->SetAmmoStock(200);
        C->SetPowerStock(100);
      }
  };
  TPlainReach Plain(Map, *TerrainDefs);
  int64_t Check = 0;
  auto PlainPass = [&] {
    for (const auto& L : Depots) Check += Plain.Reach(L);
  };
  bool Ok = true;
  auto Distribution = [&] {
    Restock();
    Ok = Ok && Host.MakeSupplyDistribution(2);
  };
  auto Phases = [&] {
    Restock();
    Ok = Ok && Host.RenewSimpleSupply() && Host.CheckSupplyProduction() && Host.MakeSupplyDistribution(2) &&
         Host.CheckAdvResupplyUnits() && Host.CheckUnitsSupply();
  };
  Distribution();
  if (!Ok) {
    std::fprintf(stderr, "the distribution failed\n");
    return 1;
  }
  const bench::TComparison C1 = bench::Compare(Rounds, Distribution, PlainPass);
  const bench::TComparison C2 = bench::Compare(Rounds, Phases, PlainPass);
  // Each phase once more on its own, for where the time goes.
  Restock();
  std::vector<std::pair<const char*, double>> Each;
  auto Phase = [&](const char* Name, const std::function<bool()>& Run) {
    const double T0 = bench::WallMs();
    Ok = Ok && Run();
    Each.emplace_back(Name, bench::WallMs() - T0);
  };
  Phase("RenewSimpleSupply", [&] { return Host.RenewSimpleSupply(); });
  Phase("CheckSupplyProduction", [&] { return Host.CheckSupplyProduction(); });
  Phase("MakeSupplyDistribution", [&] { return Host.MakeSupplyDistribution(2); });
  Phase("CheckAdvResupplyUnits", [&] { return Host.CheckAdvResupplyUnits(); });
  Phase("CheckUnitsSupply", [&] { return Host.CheckUnitsSupply(); });
  G.Host.Resolving = false;
  if (!Ok) {
    std::fprintf(stderr, "a supply phase failed\n");
    return 1;
  }
  // What the phases left, for comparing two builds of them: every region's stocks, flows and
  // pillage, every group's units and every element's stocks.
  uint64_t State = 1469598103934665603ull;
  auto Mix = [&State](int64_t V) { State = (State ^ static_cast<uint64_t>(V)) * 1099511628211ull; };
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    const TRegionCmn* C = G.RegionCmns->Get(R);
    for (const int32_t V : {C->SupplyStock, C->AmmoStock, C->PowerStock, C->Forage}) Mix(V);
    for (const int32_t V : C->SupplyFlow) Mix(V);
  }
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    const TFaction* F = G.Factions->Get(K);
    for (int32_t I = 0; I < F->Groups.Count(); ++I) {
      const TGroup* Grp = F->Groups.Get(I);
      Mix(Grp->UID);
      for (int32_t J = 0; J < Grp->Count(); ++J) {
        const TUnit* U = Grp->Get(J);
        Mix(U->Supplied);
        for (const auto& E : *U)
          for (const int32_t V : {E->Supply, E->Ammo, E->Power, E->NoSupplyTurns}) Mix(V);
      }
    }
  }
  std::printf("supply phases, %d regions, 20 factions, %d depots, %d stacks (checksum %lld, state %016llx)\n",
              Regions, DepotsPerFaction * 20, Stacks, static_cast<long long>(Check),
              static_cast<unsigned long long>(State));
  bench::Print("distribution against the plain reach", "distribution", "plain", C1, true);
  bench::Print("supply pre-turn against the plain reach", "phases", "plain", C2, true);
  // The machine is shared: the per-round ratios of CPU time beside the harness's wall ratios.
  auto CpuRatios = [](const char* Label, const bench::TComparison& C) {
    std::vector<double> R;
    for (size_t I = 0; I < C.A.size() && I < C.B.size(); ++I)
      if (C.B[I].Cpu > 0) R.push_back(C.A[I].Cpu / C.B[I].Cpu);
    if (R.empty()) return;
    std::sort(R.begin(), R.end());
    const double Med = R.size() % 2 ? R[R.size() / 2] : (R[R.size() / 2 - 1] + R[R.size() / 2]) / 2;
    std::printf("%-44s cpu ratio median %.3f min %.3f max %.3f\n", Label, Med, R.front(), R.back());
  };
  CpuRatios("distribution against the plain reach", C1);
  CpuRatios("supply pre-turn against the plain reach", C2);
  for (const auto& [Name, Ms] : Each) std::printf("  %-24s %9.2f ms\n", Name, Ms);

  // The world where regions want stocks: each faction controls the land within three links of
  // its depots and holds a city at two of the free regions one to three links from each.
  std::vector<int32_t> Cities;
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    TFaction* F = G.Factions->Get(K);
    for (int32_t Depot : Depots[static_cast<size_t>(K)]) {
      std::vector<int32_t> Near{Depot}, Dist{0};
      for (size_t I = 0; I < Near.size(); ++I) {
        if (Dist[I] >= 3) continue;
        const TRegionDef* D = Map.Get(Near[I]);
        for (int32_t L = 0; L < D->Links.Count(); ++L) {
          const int32_t Next = D->Links.Get(L)->RegionUID;
          if (!Map.IsLand(Next) || std::find(Near.begin(), Near.end(), Next) != Near.end()) continue;
          Near.push_back(Next);
          Dist.push_back(Dist[I] + 1);
        }
      }
      int32_t Made = 0;
      for (size_t I = 1; I < Near.size(); ++I) {
        if (TRegion* V = F->Regions.Fetch(Near[I], true)) V->SetControl(100);
        if (Made == 2 || Taken[static_cast<size_t>(Near[I])]) continue;
        Taken[static_cast<size_t>(Near[I])] = 1;
        if (!AddStructure(*F, Near[I], sdCity, 1)) {
          std::fprintf(stderr, "a city could not be built\n");
          return 1;
        }
        Cities.push_back(Near[I]);
        ++Made;
      }
    }
  }
  auto RestockWanting = [&] {
    Restock();
    RandSeed = WantingSeed;
    for (int32_t R : Cities) {
      TRegionCmn* C = G.RegionCmns->Get(R);
      C->SetSupplyStock(0);
      C->SetAmmoStock(0);
      C->SetPowerStock(0);
    }
  };
  G.Host.Resolving = true;
  auto Wanting = [&] {
    RestockWanting();
    Ok = Ok && Host.MakeSupplyDistribution(2);
  };
  Wanting();
  const bench::TComparison C3 = bench::Compare(Rounds, Wanting, PlainPass);
  // One more, its path searches counted, and what it leaves.
  hostsupply::PathSearchSeen = NotePathSearch;
  Wanting();
  hostsupply::PathSearchSeen = nullptr;
  G.Host.Resolving = false;
  if (!Ok) {
    std::fprintf(stderr, "the distribution with wanting regions failed\n");
    return 1;
  }
  uint64_t WantState = 1469598103934665603ull;
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    const TRegionCmn* C = G.RegionCmns->Get(R);
    for (const int32_t V : {C->SupplyStock, C->AmmoStock, C->PowerStock})
      WantState = (WantState ^ static_cast<uint64_t>(static_cast<int64_t>(V))) * 1099511628211ull;
    for (const int32_t V : C->SupplyFlow)
      WantState = (WantState ^ static_cast<uint64_t>(static_cast<int64_t>(V))) * 1099511628211ull;
  }
  std::map<int32_t, int32_t> BySender;
  int32_t Computed = 0, MostOfPair = 0;
  for (const auto& [Pair, N] : PathSearches) {
    BySender[Pair.first] += N;
    Computed += N;
    MostOfPair = std::max(MostOfPair, N);
  }
  std::vector<int32_t> PerSender;
  for (const auto& [Sender, N] : BySender) PerSender.push_back(N);
  std::sort(PerSender.begin(), PerSender.end());
  std::printf("wanting regions, %zu cities (state %016llx)\n", Cities.size(), static_cast<unsigned long long>(WantState));
  bench::Print("wanting distribution against the plain reach", "distribution", "plain", C3, true);
  CpuRatios("wanting distribution against the plain reach", C3);
  std::printf("  path searches in one distribution: %d from %zu senders toward %zu sender-target pairs; per sender "
              "median %d max %d; most of one pair %d\n",
              Computed, PerSender.size(), PathSearches.size(), PerSender.empty() ? 0 : PerSender[PerSender.size() / 2],
              PerSender.empty() ? 0 : PerSender.back(), MostOfPair);
  Application.RunProgramEndSteps();
  return 0;
}
