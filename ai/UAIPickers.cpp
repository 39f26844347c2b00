// The region picker: the candidates of a list that a selection criterion admits, weighed by the
// criteria set, each weighting followed by a rescale to 100, optionally moved to a water region
// beside them or decayed by the group's travel time; the highest weight wins, the higher UID
// on ties.
#include "ai/UAIPickers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "control/UGameSim.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UPathFinder.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "platform/ULineSpan.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "scripting/UScriptLand.h"

using namespace aihelp;
using namespace aipick;

int32_t aipick::TravelTrimSize() { return AIExtendTime ? 8 : 6; }

namespace {

using TCandidates = std::vector<std::pair<int32_t, int64_t>>;  // region UID, weight

// weight := weight x 100 div the largest (Max: the largest weight or 0, taken as 1 when 0); a
// largest of 100 leaves every weight as it is. The largest is kept as the weights are set.
void Rescale(TCandidates& C, int64_t Max) {
  if (Max == 100) return;
  if (Max == 0) Max = 1;
  // A weight of 0 .. Max with Max below 2^32 / 100 has the same quotient in 32 bits, which a
  // multiplication gives: a core list's hundreds of candidates wait on no division.
  if (Max > 0 && Max <= static_cast<int64_t>(UINT32_MAX / 100)) {
    const TDivideBy Div(static_cast<uint32_t>(Max));
    for (auto& [R, W] : C)
      W = W >= 0 && W <= Max ? static_cast<int64_t>(Div(static_cast<uint32_t>(W) * 100u)) : W * 100 / Max;
    return;
  }
  for (auto& [R, W] : C) W = W * 100 / Max;
}

// Highest weight first, the higher UID first among equal weights.
bool Before(const std::pair<int32_t, int64_t>& A, const std::pair<int32_t, int64_t>& B) {
  return A.second != B.second ? A.second > B.second : A.first > B.first;
}

// The best candidates that travel is costed for, best first; the rest drop out. Entries equal
// in both weight and region are the same entry, so the order of the kept ones is that of a
// full stable sort.
void TrimBest(TCandidates& C) {
  KeepBest(C, static_cast<size_t>(std::max(0, TravelTrimSize())),
           [](const std::pair<int32_t, int64_t>& A, const std::pair<int32_t, int64_t>& B) { return Before(A, B); });
}

int64_t SqrtRound(int64_t V) { return RoundInt(std::sqrt(static_cast<double>(V))); }

}  // namespace

namespace {

// The core of the region picker over N regions, the I-th read by At(I) (a list's line or a
// walk's entry), so that a pick over regions in range reads no text. Peek(I, R) reads it ahead
// where that can be done without a report (false otherwise: At reads it in its turn).
template <class TAt, class TPeek>
TRegion* PickRegionOf(TAIEngine& E, TWorld& W, TFaction& F, int32_t N, TAt At, TPeek Peek, TGroup* Group,
                      int32_t Criteria, const TIntList* Exclude) {
  auto Refuse = [](const char* Text) {
    TAIEngine::AILog({Text}, sevError);
    return nullptr;
  };
  auto Set = [Criteria](int32_t Bit) { return (Criteria & Bit) != 0; };
  if (Set(rpcAddAllLand) && Set(rpcSupply)) return Refuse("Pick Region, can't combine rpcAddAllLand & rpcSupply");
  if (Set(rpcAddAllWater) && Set(rpcOwnHarbor)) return Refuse("Pick Region, can't combine rpcAddAllWater & rpcOwnHarbor");
  if (Set(rpcAddAllWater) && Set(rpcOppHarbor)) return Refuse("Pick Region, can't combine rpcAddAllWater & rpcOppHarbor");
  const int32_t Selection = rpcAddAllLand | rpcAllyStruc | rpcEnemyStruc | rpcAddAllWater | rpcOwnHarbor |
                            rpcAnyOwnHarbor | rpcOppHarbor | rpcSupply;
  if ((Criteria & Selection) == 0) return Refuse("Pick Region, Need a selection criteria");

  const TRegionDefs* Map = GetRegionDefs();
  if (!Map) return nullptr;
  const int32_t MapCount = Map->Count();
  // Only regions of the map are candidates: a view is made for each.
  auto View = [&](int32_t R) -> TRegion* { return R >= 0 && R < MapCount ? F.Regions.Fetch(R, true) : nullptr; };
  // The candidates and their views, beside them until the weightings are done (nothing in
  // between frees a view); the buffers are kept from one pick to the next (a pick runs no other).
  thread_local TCandidates C;
  thread_local std::vector<TRegion*> Views;
  C.clear();
  Views.clear();
  int64_t Max = 0;
  // The candidates' view, definition and common lie far apart in memory, each read once: those
  // of the regions some places ahead are asked for while one is weighed, so that the reads of
  // several wait on memory together. The regions read ahead are kept for their turn.
  constexpr int32_t Ahead = 8, Ring = 16;
  int32_t Read[Ring];
  bool Known[Ring];
  const TRegionCmn* Commons[Ring];  // the region's common when read ahead for the land test
  const bool LandTest = Set(rpcAddAllLand) || Set(rpcAddAllWater);
  // A core list's hundreds of candidates are each asked whether they are land: when the game's
  // overrides are its commons', those of the common read ahead are given to the map's test,
  // instead of the map asking the game for them through a virtual call.
  const scriptland::TLandTest Land(Map, LandTest ? dynamic_cast<const TGameSim*>(&W) : nullptr);
  auto IsLand = [&](int32_t R, const TRegionCmn* Cm) {
    if (!Cm && W.RegionCmns && R < W.RegionCmns->Count()) Cm = W.RegionCmns->Get(R);
    return Cm ? Land.IsLand(R, *Cm) : Map->IsLand(R);
  };
  auto Prepare = [&](int32_t J) {
    int32_t& R = Read[J % Ring];
    Commons[J % Ring] = nullptr;
    Known[J % Ring] = Peek(J, R);
    if (!Known[J % Ring] || R < 0 || R >= MapCount) return;
    TRegion* const* Slots = nullptr;
    if (static_cast<size_t>(R) < F.Regions.IndexSlots(Slots))
      if (const TRegion* V = Slots[R]) {
        __builtin_prefetch(V);
        __builtin_prefetch(&V->AIThreat);
      }
    if (!LandTest) return;
    if (const TRegionDef* D = Map->TObjectList<TRegionDef>::Get(R)) __builtin_prefetch(&D->TerrainType);
    if (W.RegionCmns && R < W.RegionCmns->Count())
      if (const TRegionCmn* Cm = W.RegionCmns->Get(R)) {
        __builtin_prefetch(&Cm->DynTerrains);
        Commons[J % Ring] = Cm;
      }
  };
  for (int32_t J = 0; J < std::min(N, Ahead); ++J) Prepare(J);
  for (int32_t I = 0; I < N; ++I) {
    if (I + Ahead < N) Prepare(I + Ahead);
    const bool Early = Known[I % Ring];
    const int32_t R = Early ? Read[I % Ring] : At(I);
    const TRegionCmn* Common = Early ? Commons[I % Ring] : nullptr;
    if (Exclude && Exclude->Contains(R, false)) continue;
    TRegion* V = View(R);
    if (!V) continue;
    int64_t Weight = -1;
    if (Set(rpcAddAllLand)) {
      if (IsLand(R, Common)) Weight = 100;
    } else if (Set(rpcAllyStruc)) {
      if (W.RegionCmns && W.RegionCmns->HasAlliedStruc(F.UID, R, false)) Weight = 100;
    } else if (Set(rpcEnemyStruc)) {
      if (W.RegionCmns && W.RegionCmns->HasEnemyStruc(F.UID, R, false)) Weight = 100;
    } else if (Set(rpcAddAllWater)) {
      if (!IsLand(R, Common)) Weight = 100;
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
    if (Weight >= 0) {
      C.push_back({R, Weight});
      Views.push_back(V);
      Max = std::max(Max, Weight);
    }
  }
  Rescale(C, Max);
  auto Weigh = [&](int32_t Bit, auto Factor) {
    if (!Set(Bit)) return;
    int64_t Top = 0;
    for (size_t I = 0; I < C.size(); ++I) {
      const int64_t Wt = Factor(*Views[I], C[I].second);
      C[I].second = Wt;
      Top = std::max(Top, Wt);
    }
    Rescale(C, Top);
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
    TrimBest(C);
    // The path searches of one pick read each region's terrain once: nothing between them
    // changes a terrain or the map, nor anything else a step's cost reads, so the group's
    // searches keep each other's costs.
    const moverules::TTerrainScope Terrain;
    const TPathFinder::TCostHold Hold(F.PathFinder.get());
    // The searches start where the group stands; when no candidate's steps cost otherwise for
    // being the goal, each continues the one before instead of starting over.
    std::optional<TPathFinder::TContinuation> Continued;
    if (std::all_of(C.begin(), C.end(), [&](const auto& X) {
          return Group->GoalCostsAsPassage(X.first, E.AIRunning, E.PathIgnoresThreat);
        }))
      Continued.emplace(F.PathFinder.get());
    for (auto& [R, Wt] : C) {
      const int32_t Cost = E.GetPathCost(*Group, R, false, false, true);
      if (Cost >= 3000) {
        Wt = 0;
        continue;
      }
      double V = static_cast<double>(Wt);
      E.ApplyTravelDecay(Cost, 50, V);
      Wt = static_cast<int64_t>(std::trunc(V));
    }
  }
  // The winner: the highest weight, the higher UID among equal weights (as the sort puts first).
  if (C.empty()) return nullptr;
  auto Best = C.begin();
  for (auto It = C.begin() + 1; It != C.end(); ++It)
    if (Before(*It, *Best)) Best = It;
  if (Best->second <= 0) return nullptr;
  return View(Best->first);
}

}  // namespace

bool TAIEngine::ListRegionsInRange(int32_t Center, int32_t Range, bool InOrder) {
  TRangeScratch& S = RangeScratch;
  const TRegionDefs* Map = GetRegionDefs();
  if (Map && (InOrder ? S.Walk.Find(*Map, Center, Range, S.Regions) : S.Walk.Reach(*Map, Center, Range, S.Regions)))
    return true;
  S.Regions.clear();
  return false;
}

TRegion* TAIEngine::PickRegion(TFaction& F, const TIntList& Regions, TGroup* Group, int32_t Criteria,
                               const TIntList* Exclude) {
  // A line as AddInt writes it is read in place, ahead of its turn; any other is left to
  // GetInt (and its error) in its turn, the only lines At is asked for.
  auto Peek = [&Regions](int32_t I, int32_t& V) { return ReadPlainDecimal(Regions.Strings(I), V); };
  auto At = [&Regions](int32_t I) { return Regions.GetInt(I); };
  return PickRegionOf(*this, World(), F, Regions.Count(), At, Peek, Group, Criteria, Exclude);
}

TRegion* TAIEngine::PickRegionInRange(TFaction& F, int32_t Center, int32_t Range, TGroup* Group, int32_t Criteria,
                                      const TIntList* Exclude) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || Center < 0 || Center >= Map->Count()) return nullptr;
  // Only the moves to water draw, region by region in the list's order; otherwise each region
  // is weighed on its own and the best taken by weight and UID, so the walk's own order serves.
  if (ListRegionsInRange(Center, Range, (Criteria & rpcToWater) != 0)) {
    // Nothing the pick runs asks for regions in range again: the walk's list stays as it is.
    const std::vector<int32_t>& Regions = RangeScratch.Regions;
    auto At = [&](int32_t I) { return Regions[static_cast<size_t>(I)]; };
    auto Peek = [&](int32_t I, int32_t& V) {
      V = Regions[static_cast<size_t>(I)];
      return true;
    };
    return PickRegionOf(*this, World(), F, static_cast<int32_t>(Regions.size()), At, Peek, Group, Criteria, Exclude);
  }
  TIntList Regions;
  Map->GetRegionsInRange(Center, Regions, Range, true, nullptr);
  if (!Regions.Contains(Center, false)) Regions.AddInt(Center);
  return PickRegion(F, Regions, Group, Criteria, Exclude);
}
