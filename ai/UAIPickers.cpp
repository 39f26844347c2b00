// The region picker: the candidates of a list that a selection criterion admits, weighed by the
// criteria set, each weighting followed by a rescale to 100, optionally moved to a water region
// beside them or decayed by the group's travel time; the highest weight wins, the higher UID
// on ties.
#include "ai/UAIPickers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

using namespace aihelp;
using namespace aipick;

int32_t aipick::TravelTrimSize() { return AIExtendTime ? 8 : 6; }

namespace {

using TCandidates = std::vector<std::pair<int32_t, int64_t>>;  // region UID, weight

// weight := weight x 100 div the largest (taken as 1 when 0).
void Rescale(TCandidates& C) {
  int64_t Max = 0;
  for (const auto& [R, W] : C) Max = std::max(Max, W);
  if (Max == 0) Max = 1;
  for (auto& [R, W] : C) W = W * 100 / Max;
}

// Highest weight first, the higher UID first among equal weights.
void SortCandidates(TCandidates& C) {
  std::stable_sort(C.begin(), C.end(), [](const auto& A, const auto& B) {
    return A.second != B.second ? A.second > B.second : A.first > B.first;
  });
}

int64_t SqrtRound(int64_t V) { return RoundInt(std::sqrt(static_cast<double>(V))); }

}  // namespace

TRegion* TAIEngine::PickRegion(TFaction& F, const TIntList& Regions, TGroup* Group, int32_t Criteria,
                               const TIntList* Exclude) {
  auto Refuse = [](const char* Text) {
    AILog({Text}, sevError);
    return nullptr;
  };
  auto Set = [Criteria](int32_t Bit) { return (Criteria & Bit) != 0; };
  if (Set(rpcAddAllLand) && Set(rpcSupply)) return Refuse("Pick Region, can't combine rpcAddAllLand & rpcSupply");
  if (Set(rpcAddAllWater) && Set(rpcOwnHarbor)) return Refuse("Pick Region, can't combine rpcAddAllWater & rpcOwnHarbor");
  if (Set(rpcAddAllWater) && Set(rpcOppHarbor)) return Refuse("Pick Region, can't combine rpcAddAllWater & rpcOppHarbor");
  const int32_t Selection = rpcAddAllLand | rpcAllyStruc | rpcEnemyStruc | rpcAddAllWater | rpcOwnHarbor |
                            rpcAnyOwnHarbor | rpcOppHarbor | rpcSupply;
  if ((Criteria & Selection) == 0) return Refuse("Pick Region, Need a selection criteria");

  TWorld& W = World();
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map) return nullptr;
  // Only regions of the map are candidates: a view is made for each.
  auto View = [&](int32_t R) -> TRegion* {
    return R >= 0 && R < Map->Count() ? F.Regions.Fetch(R, true) : nullptr;
  };
  TCandidates C;
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    const int32_t R = Regions.GetInt(I);
    if (Exclude && Exclude->Contains(R, false)) continue;
    TRegion* V = View(R);
    if (!V) continue;
    int64_t Weight = -1;
    if (Set(rpcAddAllLand)) {
      if (Map->IsLand(R)) Weight = 100;
    } else if (Set(rpcAllyStruc)) {
      if (W.RegionCmns && W.RegionCmns->HasAlliedStruc(F.UID, R, false)) Weight = 100;
    } else if (Set(rpcEnemyStruc)) {
      if (W.RegionCmns && W.RegionCmns->HasEnemyStruc(F.UID, R, false)) Weight = 100;
    } else if (Set(rpcAddAllWater)) {
      if (!Map->IsLand(R)) Weight = 100;
    } else if (Set(rpcOwnHarbor) || Set(rpcAnyOwnHarbor)) {
      if (V->AIOwnHarbor > 0) {
        Weight = Set(rpcOwnHarbor) ? V->AIOwnHarbor : 100;
        const TArea* T = F.GetTheaterOfRegion(R);
        if (T && T->StagingEnabled && T->NavalGatheringRegion == V) Weight = RoundInt(Weight * 200 / 100.0);
      }
    } else if (Set(rpcOppHarbor)) {
      if (V->AIOppHarbor > 0) Weight = V->AIOppHarbor;
    } else if (Set(rpcSupply)) {
      TFaction* Owner = W.RegionCmns ? W.RegionCmns->GetOwner(R) : nullptr;
      if (Owner && (Owner == &F || F.IsAllyUID(Owner->UID))) {
        const TRegion* OV = Owner->Regions.Fetch(R, false);
        const int32_t S = OV ? OV->GetSupply() : 0;
        if (S != 0) Weight = SqrtRound(std::max(0, S));
      }
    }
    if (Weight >= 0) C.push_back({R, Weight});
  }
  Rescale(C);
  auto Weigh = [&](int32_t Bit, auto Factor) {
    if (!Set(Bit)) return;
    for (auto& [R, Wt] : C) Wt = Factor(*View(R), Wt);
    Rescale(C);
  };
  Weigh(rpcThreat, [](const TRegion& V, int64_t Wt) { return V.AIThreat > 0 ? Wt * SqrtRound(V.AIThreat) : Wt; });
  Weigh(rpcSafety, [](const TRegion& V, int64_t Wt) {
    return V.AIThreat >= 1 ? static_cast<int64_t>(RoundInt(Wt * 1000.0 / std::sqrt(static_cast<double>(V.AIThreat))))
                           : Wt * 1000;
  });
  Weigh(rpcNeed, [](const TRegion& V, int64_t Wt) { return V.AINeed > 0 ? Wt * SqrtRound(V.AINeed) : Wt; });
  Weigh(rpcSelfVal, [](const TRegion& V, int64_t Wt) { return V.AISelfVal > 0 ? Wt * SqrtRound(V.AISelfVal) : Wt; });
  Weigh(rpcOwnerVal, [](const TRegion& V, int64_t Wt) { return V.AIOwnVal > 0 ? Wt * SqrtRound(V.AIOwnVal) : Wt; });
  Weigh(rpcOwnPower, [](const TRegion& V, int64_t Wt) { return V.AIOwnPower > 0 ? Wt * SqrtRound(V.AIOwnPower) : Wt; });

  if (Set(rpcToWater) && Group) {
    TCandidates Waters;
    for (const auto& [R, Wt] : C) {
      TIntList Adj;
      Map->GetAdjWaterRegionsList(R, &Adj, true);
      TRandomBag Bag;
      for (int32_t J = 0; J < Adj.Count(); ++J) Bag.Add(Adj.GetInt(J), 1, false);
      while (Bag.Count() > 0) {
        const int32_t Water = Bag.Draw(true, false);
        if (Group->CanEnterRegion(Water, true)) {
          Waters.push_back({Water, Wt});
          break;
        }
      }
    }
    C = std::move(Waters);
  }
  if (Set(rpcTravel) && Group) {
    SortCandidates(C);
    if (static_cast<int32_t>(C.size()) > TravelTrimSize()) C.resize(static_cast<size_t>(TravelTrimSize()));
    for (auto& [R, Wt] : C) {
      const int32_t Cost = GetPathCost(*Group, R, false, false, true);
      if (Cost >= 3000) {
        Wt = 0;
        continue;
      }
      double V = static_cast<double>(Wt);
      ApplyTravelDecay(Cost, 50, V);
      Wt = static_cast<int64_t>(std::trunc(V));
    }
  }
  SortCandidates(C);
  if (C.empty() || C.front().second <= 0) return nullptr;
  return View(C.front().first);
}

TRegion* TAIEngine::PickRegionInRange(TFaction& F, int32_t Center, int32_t Range, TGroup* Group, int32_t Criteria,
                                      const TIntList* Exclude) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || Center < 0 || Center >= Map->Count()) return nullptr;
  TIntList Regions;
  Map->GetRegionsInRange(Center, Regions, Range, true, nullptr);
  if (!Regions.Contains(Center, false)) Regions.AddInt(Center);
  return PickRegion(F, Regions, Group, Criteria, Exclude);
}
