// A stack's supply and sea transport: the supply figures of its units, the sharing of the
// three stocks (supply, ammunition, power) between them, points moved one at a time, the
// transport capacity of a fleet and the weight it must carry, the link states of a fleet
// and the stack it carries, the regions of loading and unloading, and how the stack entered
// its region.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "forces/USupplyBalance.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

// ---- supply sharing and transport ----

namespace {

constexpr int32_t SupplyShareOfStorage = 50;  // percent a supply unit gives from its storage
constexpr int32_t MaxLoadDays = 5;
constexpr int32_t MinInt = INT32_MIN;
constexpr int32_t MaxInt = INT32_MAX;

int32_t& StockOf(TSubUnit* E, int32_t Type) {
  return Type == 0 ? E->Supply : Type == 1 ? E->Ammo : E->Power;
}

int32_t WeatherOf(int32_t RegionUID) {
  return WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
}

int32_t TerrainOf(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  const TTerrainDef* T = Map ? Map->GetTerrainDef(RegionUID) : nullptr;
  return T ? T->UID : -1;
}

}  // namespace

int32_t TUnit::GetTransportCapacity() const {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Count(); ++I)
    if (TAbiSubU* A = Get(I)->GetBestAbility(2, 2); A && A->Definition)
      Sum += A->Definition->GetParam(0);
  return Clamp32(Sum);
}

int32_t TGroup::GetSupplyStatus() {
  int32_t Supplied = 0;
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I)->IsSupplied()) ++Supplied;
  if (Count() == 0 || Supplied == 0) return 2;
  return Supplied == Count() ? 0 : 1;
}

namespace {

int32_t UsageModScopeDepth = 0;

std::unordered_map<const TGroup*, int32_t>& UsageMods() {
  static std::unordered_map<const TGroup*, int32_t> Mods;
  return Mods;
}

bool UsageAbilityMet(TGroup& G) {
  for (const auto& U : G)
    for (const auto& E : *U)
      if (forcesrules::HoldsUsageModAbility(*E)) return true;
  const TSubUnit* L = G.GetLeader();
  return L && forcesrules::HoldsUsageModAbility(*L);
}

}  // namespace

bool forcesrules::HoldsUsageModAbility(const TSubUnit& E) {
  for (const auto& A : E.Abilities)
    if (A->Definition && A->Definition->Kind == 8) return true;
  return false;
}

TSupplyUsageModScope::TSupplyUsageModScope() { ++UsageModScopeDepth; }

TSupplyUsageModScope::~TSupplyUsageModScope() {
  if (--UsageModScopeDepth == 0) UsageMods().clear();
}

int32_t TGroup::GetSupplyUsageMod(int32_t /*Type*/) {
  if (UsageModScopeDepth > 0) {
    const auto It = UsageMods().find(this);
    if (It != UsageMods().end()) return It->second;
  }
  int64_t Mod = 100;
  if (UsageAbilityMet(*this)) {
    std::vector<TAbiSubU*> List;
    GetAbilities(8, List, nullptr);
    for (TAbiSubU* A : List)
      if (A && A->Definition) Mod += A->Definition->GetParam(0);
  } else {
    // The walk of the abilities would find none and set nothing: what it leaves is its choice
    // of the leader and its terrain reading (which reports a terrain outside the list).
    GetLeader();
    forcesrules::RegionTerrain(StartSubSpace);
  }
  const int32_t Result = Clamp32(std::max<int64_t>(0, Mod));
  if (UsageModScopeDepth > 0) UsageMods().emplace(this, Result);
  return Result;
}

int32_t TGroup::GetSupplyUseFactor() {
  std::vector<TAbiSubU*> List;
  GetAbilities(8, List, nullptr);
  double F = 1.0;
  for (TAbiSubU* A : List)
    if (A && A->Definition) F *= A->Definition->GetParam(1) / 100.0;
  return RoundHalfEven(100.0 * F);
}

int32_t TGroup::GetTotalCurrentSupplies(int32_t Type) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Count(); ++I) Sum += Get(I)->GetTotalCurrentSupplies(Type);
  return Clamp32(Sum);
}

int32_t TGroup::GetSupplyUsage(int32_t Type) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Count(); ++I) Sum += Get(I)->GetTotalSupUsage(Type);
  return Clamp32(RoundHalfEven(static_cast<double>(GetSupplyUsageMod(Type)) * static_cast<double>(Sum) / 100.0));
}

double TGroup::GetSupplyDaysLeft(int32_t Type) {
  const int32_t Usage = GetSupplyUsage(Type);
  if (Usage <= 0) return 99.0;
  const double PerDay = static_cast<double>(GetSupplyUsageMod(Type)) * Usage / 100.0;
  return PerDay > 0 ? GetTotalCurrentSupplies(Type) / PerDay : 99.0;
}

double TGroup::GetMinSupplyDaysLeft() {
  return std::min({GetSupplyDaysLeft(0), GetSupplyDaysLeft(1), GetSupplyDaysLeft(2)});
}

int32_t TGroup::GetSupplyLevel(int32_t Type) {
  if (Type < 0 || Type > 2) {  // reported by the units' sums
    const int32_t Storage = GetTotalSuppliesStorage(Type);
    if (Storage == 0) return 0;
    return SupplyLevelOf(GetTotalCurrentSupplies(Type), Storage);
  }
  // The storage and the stocks in one walk, summed unit by unit as the units sum them. A replay
  // shot asks this of every stack each day: an element of the model and faction of the one
  // before (as a unit's elements mostly are) takes its store instead of reading it again.
  int64_t Storage = 0, Current = 0;
  const TModel* LastModel = nullptr;
  TFaction* LastFaction = nullptr;
  int32_t LastStore = 0;
  for (const auto& U : *this) {
    int32_t UnitStorage = 0, UnitCurrent = 0;
    for (const auto& E : *U) {
      UnitCurrent += Type == 0 ? E->Supply : Type == 1 ? E->Ammo : E->Power;
      const TModel* M = E->GetModel();
      if (!M) continue;
      TFaction* F = E->GetFaction();
      if (M != LastModel || F != LastFaction) {
        LastStore = ModelStore(*M, F, Type);
        LastModel = M;
        LastFaction = F;
      }
      UnitStorage += LastStore;
    }
    Storage += UnitStorage;
    Current += UnitCurrent;
  }
  const int32_t Total = Clamp32(Storage);
  if (Total == 0) return 0;
  return SupplyLevelOf(Clamp32(Current), Total);
}

int32_t SupplyLevelOf(int32_t Current, int32_t Storage) {
  if (Storage == 0) return 0;
  return std::min(RoundHalfEven(static_cast<double>(Current) / Storage * 100.0), 100);
}

int32_t TGroup::CountSupplyUsers() const {
  int32_t N = 0;
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I)->GetTotalSupUsage(0) > 0) ++N;
  return N;
}

int32_t TGroup::GetTotalSuppliesStorage(int32_t Type) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Count(); ++I) Sum += Get(I)->GetTotalSuppliesStorage(Type);
  return Clamp32(Sum);
}

int32_t TGroup::GetSupplyUnitsStock(int32_t Type) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I)->IsSupplyUnit()) Sum += Get(I)->GetTotalCurrentSupplies(Type);
  return Clamp32(Sum);
}

int32_t TGroup::GetSupplyUnitsStorage(int32_t Type) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I)->IsSupplyUnit()) Sum += Get(I)->GetTotalSuppliesStorage(Type);
  return Clamp32(Sum);
}

int64_t SupplyUnitShare(int32_t Storage) { return static_cast<int64_t>(Storage) * SupplyShareOfStorage / 100; }

int32_t TGroup::GetSupplyUnitsShareable(int32_t Type) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I)->IsSupplyUnit())
      Sum += SupplyUnitShare(Get(I)->GetTotalSuppliesStorage(Type));
  return Clamp32(Sum);
}

int32_t TGroup::GetSupplyUnitsFreeStorage(int32_t Type) {
  return GetSupplyUnitsStorage(Type) - GetSupplyUnitsStock(Type);
}

bool TGroup::SupplyUnitsHaveRoom() {
  for (int32_t T = 0; T < 3; ++T)
    if (GetSupplyUnitsFreeStorage(T) >= 1) return true;
  return false;
}

bool TGroup::HasFreeStorage(int32_t Type) {
  return static_cast<int64_t>(GetTotalSuppliesStorage(Type)) - GetTotalCurrentSupplies(Type) > 0;
}

void TGroup::ShareSupply() {
  // Only stocks move while the stack shares them: every unit's usages and stores are read
  // once and its balance kept, instead of read again at each balance and query below.
  TSupplyBalanceScope Balances;
  ListAllSubUnits();
  for (int32_t I = 0; I < Count(); ++I) {
    TUnit* U = Get(I);
    if (U->Count() == 0) {
      Log({"TGroup.ShareSupply", "This unit", U->UID, U->GetName(), "has no sub units",
           "no supply sharing done for group", GetName()},
          sevError);
      return;
    }
    U->BalanceSupplies();
  }
  if (Count() == 0) return;
  for (int32_t Type = 0; Type < 3; ++Type) {
    int64_t Pool = 0;
    for (int32_t I = 0; I < Count(); ++I) Pool += GiveUnitExcess(*Get(I), Type);
    // Deficits first: a unit short of its need gets it, while the pool can spare it. One pass
    // does it all: a unit served has no deficit left, the pool only shrinks, so a unit it could
    // not serve stays unserved, and a second pass would only balance balanced units again.
    for (int32_t I = 0; I < Count() && Pool > 0; ++I) {
      TUnit* U = Get(I);
      const int64_t E = U->GetSupExcess(Type, true);
      if (E < 0 && Pool + E > 0) {
        StockOf(U->Get(0), Type) = Clamp32(StockOf(U->Get(0), Type) - E);
        U->BalanceSupplies();
        Pool += E;
      }
    }
    // Then free storage: first units that are neither of sub-type 5 nor 6, then units that
    // are not naval, then every unit. Each round is one pass, for the same reason: a unit is
    // either filled to its storage or takes the rest of the pool.
    for (int32_t Round = 0; Round < 3 && Pool > 0; ++Round) {
      for (int32_t I = 0; I < Count() && Pool > 0; ++I) {
        TUnit* U = Get(I);
        if (Round == 0) {
          const int32_t Sub = U->GetSubTypeCached();
          if (Sub == 5 || Sub == 6) continue;
        } else if (Round == 1 && U->GetKind() == 2) {
          continue;
        }
        const int64_t Free = U->GetSupFreeStorage(Type);
        if (Free > 0) {
          const int64_t Given = std::min(Free, Pool);
          StockOf(U->Get(0), Type) = Clamp32(StockOf(U->Get(0), Type) + Given);
          U->BalanceSupplies();
          Pool -= Given;
        }
      }
    }
    // Nothing is lost: what is left goes to the last unit, beyond its storage if need be.
    if (Pool > 0) {
      TSubUnit* Last = Get(Count() - 1)->Get(0);
      StockOf(Last, Type) = Clamp32(StockOf(Last, Type) + Pool);
    }
  }
}

int32_t TGroup::AddSupplyPoints(int32_t Type, int32_t Count, bool SupplyUnitsOnly) {
  int32_t Left = std::max(0, Count);
  if (Left == 0) return 0;
  // Only stocks move here: each taker's usages and stores are read at its first balance and
  // its balance kept, instead of read again at every point it is asked about.
  TSupplyBalanceScope Balances;
  // The units that may take, found once (only points move here), in the stack's order.
  std::vector<TUnit*> Takers;
  for (int32_t I = 0; I < this->Count(); ++I)
    if (!SupplyUnitsOnly || Get(I)->IsSupplyUnit()) Takers.push_back(Get(I));
  bool Gave = true;
  while (Left > 0 && Gave) {
    Gave = false;
    for (size_t I = 0; I < Takers.size() && Left > 0; ++I) {
      TUnit* U = Takers[I];
      if (U->GetSupFreeStorage(Type) < 1) continue;
      U->FillSupplies(Type, 1);
      --Left;
      Gave = true;
    }
  }
  return Left;
}

int32_t TGroup::TakeSupplyPoints(int32_t Type, int32_t Count, bool SupplyUnitsOnly) {
  int32_t Left = std::max(0, Count);
  bool Took = true;
  while (Left > 0 && Took) {
    Took = false;
    for (int32_t I = 0; I < this->Count() && Left > 0; ++I) {
      TUnit* U = Get(I);
      if (SupplyUnitsOnly && !U->IsSupplyUnit()) continue;
      if (U->GetTotalCurrentSupplies(Type) < 1) continue;
      U->DrainSupplies(Type, 1);
      --Left;
      Took = true;
    }
  }
  return Left;
}

void TGroup::TransferSupplyPoints(TGroup* Target, int32_t Type, bool SupplyUnitsOnly, int32_t Count) {
  if (!Target || Target == this || Count <= 0) return;
  // The units that may give, found once (only points move here).
  std::vector<TUnit*> Givers;
  for (int32_t I = 0; I < this->Count(); ++I)
    if (!SupplyUnitsOnly || Get(I)->IsSupplyUnit()) Givers.push_back(Get(I));
  TransferSupplyPointsFrom(*this, Givers, Target, Type, Count);
}

void TransferSupplyPointsFrom(TGroup& From, const std::vector<TUnit*>& Givers, TGroup* Target, int32_t Type,
                              int32_t Count) {
  if (!Target || Target == &From || Count <= 0) return;
  // Each point comes from the first giver that holds one, as TakeSupplyPoints (Type, 1, ..)
  // takes it, and goes to the first unit of the target with room, as AddSupplyPoints (Type, 1,
  // false) gives it. Givers only lose points and the target's units only gain them, so a giver
  // found empty stays empty and a unit found full stays full; the full one was balanced when
  // found so, and balancing it again would change nothing: both are passed over from then on.
  size_t Giver = 0;
  int32_t Taker = 0;
  for (int32_t N = Count; N > 0; --N) {
    while (Giver < Givers.size() && Givers[Giver]->GetTotalCurrentSupplies(Type) < 1) ++Giver;
    if (Giver == Givers.size()) return;
    Givers[Giver]->DrainSupplies(Type, 1);
    while (Taker < Target->Count() && Target->Get(Taker)->GetSupFreeStorage(Type) < 1) ++Taker;
    if (Taker < Target->Count()) {
      Target->Get(Taker)->FillSupplies(Type, 1);
      continue;
    }
    // The target is full: the point goes back. A stack holding more than its storage has
    // no room for it, and the point would be lost: it then goes beyond storage, as the
    // sharing does with what no storage takes.
    if (From.AddSupplyPoints(Type, 1, false) > 0 && From.Count() > 0 && From.Get(0)->Count() > 0) {
      int32_t& Stock = StockOf(From.Get(0)->Get(0), Type);
      Stock = Clamp32(static_cast<int64_t>(Stock) + 1);
    }
    return;
  }
}

int32_t TGroup::GetTransportCapacity() {
  if (TransportCapacityCache == MinInt) {
    int64_t Sum = 0;
    for (int32_t I = 0; I < Count(); ++I) Sum += Get(I)->GetTransportCapacity();
    TransportCapacityCache = Clamp32(Sum);
  }
  return TransportCapacityCache;
}

int32_t TGroup::GetTotalWeight() {
  if (WeightCache != -1) return WeightCache;
  int64_t Sum = 0;
  for (int32_t I = 0; I < Count(); ++I) {
    const int32_t W = Get(I)->GetWeight();
    if (W == -999) return -999;  // not stored: recomputed at every call
    Sum += W;
  }
  WeightCache = Clamp32(Sum);
  return WeightCache;
}

int32_t TGroup::GetCarryWeight(int32_t TerrainType) {
  const int32_t Terrains = TerrainDefs ? TerrainDefs->Count() : 0;
  if (static_cast<int32_t>(CarryWeightByTerrain.size()) < Terrains)
    CarryWeightByTerrain.resize(static_cast<size_t>(Terrains), MinInt);
  if (TerrainType < 0 || TerrainType >= static_cast<int32_t>(CarryWeightByTerrain.size())) return 0;
  if (CarryWeightByTerrain[static_cast<size_t>(TerrainType)] == MinInt) {
    std::vector<int64_t> Sums(CarryWeightByTerrain.size(), 0);
    for (int32_t I = 0; I < Count(); ++I) {
      TUnit* U = Get(I);
      for (int32_t J = 0; J < U->Count(); ++J) {
        TSubUnit* E = U->Get(J);
        const int32_t W = E->GetWeight();
        for (size_t K = 0; K < Sums.size(); ++K) {
          if (E->GetTerrainDayCost(static_cast<int32_t>(K), 0) != ImpassableCost) continue;
          if (W == -999 || Sums[K] == MaxInt) Sums[K] = MaxInt;
          else Sums[K] = std::min<int64_t>(Sums[K] + W, MaxInt - 1);
        }
      }
    }
    for (size_t K = 0; K < Sums.size(); ++K) CarryWeightByTerrain[K] = Clamp32(Sums[K]);
  }
  return CarryWeightByTerrain[static_cast<size_t>(TerrainType)];
}

int32_t TGroup::GetCarryNeedHere() {
  if (IsNavalInHarbor()) {
    const TRegionDefs* Map = GetRegionDefs();
    TIntList Waters;
    if (Map) Map->GetAdjWaterRegionsList(StartSubSpace, &Waters, false);
    for (int32_t I = 0; I < Waters.Count(); ++I)
      if (CanEnterRegion(Waters.GetInt(I), false)) return GetCarryWeight(TerrainOf(Waters.GetInt(I)));
    return MaxInt;
  }
  return GetCarryWeight(TerrainOf(StartSubSpace));
}

int32_t TGroup::GetFreeTransportCapacity() {
  const int32_t Need = GetCarryNeedHere();
  if (Need == MaxInt) return GetTransportCapacity();
  return Clamp32(static_cast<int64_t>(GetTransportCapacity()) - Need);
}

bool TGroup::CanCarryOwnElements(int32_t TerrainType) {
  return GetKind() == 2 && GetTransportCapacity() >= GetCarryWeight(TerrainType);
}

bool TGroup::CanCarryOver(int32_t RegionUID, TUnit* ExceptUnit, TGroup* OtherStack) {
  std::vector<TUnit*> Units;
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I) != ExceptUnit) Units.push_back(Get(I));
  if (OtherStack)
    for (int32_t I = 0; I < OtherStack->Count(); ++I) Units.push_back(OtherStack->Get(I));
  int64_t Capacity = 0;
  for (TUnit* U : Units)
    for (int32_t J = 0; J < U->Count(); ++J)
      if (TAbiSubU* A = U->Get(J)->GetBestAbility(2, 2); A && A->Definition)
        Capacity += A->Definition->GetParam(0);
  const int32_t Terrain = TerrainOf(RegionUID);
  const int32_t Weather = WeatherOf(RegionUID);
  int64_t Total = 0;
  for (TUnit* U : Units)
    for (int32_t J = 0; J < U->Count(); ++J) {
      TSubUnit* E = U->Get(J);
      if (E->GetTerrainDayCost(Terrain, Weather) != ImpassableCost) continue;
      if (E->GetWeight() == -999) return false;
      Total += E->GetWeight();
      if (Total > Capacity) return false;
    }
  return true;
}

int32_t TGroup::GetCarrierDayCost(int32_t TerrainType, int32_t Weather) {
  for (int32_t I = 0; I < Count(); ++I)
    for (int32_t J = 0; J < Get(I)->Count(); ++J) {
      TSubUnit* E = Get(I)->Get(J);
      if (E->GetWeight() != -999) continue;
      const int32_t Cost = E->GetTerrainDayCost(TerrainType, Weather);
      if (Cost != ImpassableCost) return Cost;
    }
  return ImpassableCost;
}

int32_t TGroup::GetMoveRatioByTransportation() {
  for (int32_t I = 0; I < Count(); ++I)
    for (int32_t J = 0; J < Get(I)->Count(); ++J)
      if (Get(I)->Get(J)->GetWeight() == -999) return Get(I)->Get(J)->GetMoveRatio();
  if (GetLinkState() != 6)
    Log({"TGroup.GetMoveRatioByTransportation", "No non-transportable subunit found"}, sevCritical);
  return 100;
}

bool TGroup::IsMixedLandNaval() const { return HasUnitOfKind(2, false) && HasUnitOfKind(0, false); }

bool TGroup::IsNavalInHarbor() {
  if (GetKind() != 2) return false;
  const TRegion* V = pStartRegion();
  return V && V->HasDockableHarbor();
}

int32_t TGroup::GetLoadDays() const { return std::min(DaysPerTurn - 1, MaxLoadDays); }

int32_t TGroup::GetUnloadDays() const { return std::min(DaysPerTurn - 1, MaxLoadDays); }

int32_t TGroup::GetLinkState() {
  if (LinkedGroupUID == -1) return StartSubSpace == EndSubSpace ? 1 : 2;
  TFaction* F = GetFaction();
  TGroup* Other = F ? F->GetGroupByUID(LinkedGroupUID, true) : nullptr;
  if (!Other) return 0;
  const int32_t Mine = GetKind();
  const int32_t Theirs = Other->GetKind();
  if (Mine == Theirs) return 1;
  // The stack of the lower kind is the one carried.
  TGroup* Carried = Mine < Theirs ? this : Other;
  const bool CanLand = Carried->CanEnterRegion(Carried->EndSubSpace, false);
  if (Mine > Theirs) return CanLand ? 3 : 4;
  return CanLand ? 5 : 6;
}

bool TGroup::IsEmbarkedEnRoute() {
  return GetLinkState() == 6 && GetNextSubSpaceUID() != EndSubSpace;
}

int32_t TGroup::GetRgnToBeLoaded(bool Report) {
  const int32_t State = GetLinkState();
  if (State == 6) {
    TFaction* F = GetFaction();
    if (TGroup* Fleet = F ? F->GetGroupByUID(LinkedGroupUID, true) : nullptr)
      return Fleet->StartSubSpace;
  }
  if (Report)
    Log({"TGroup.GetRgnToBeLoaded",
         "Should only be called for a group being loaded, or planned to be loaded"},
        sevError);
  return -1;
}

int32_t TGroup::GetRgnToBeUnloaded(bool Report) {
  if (GetLinkState() != 5) {
    if (Report)
      Log({"TGroup.GetRgnToBeUnloaded", UID, GetName(),
           "Should only be called for a group being unloaded"},
          sevError);
    return -1;
  }
  if (Path.Count() < 2) {
    Log({"TGroup.GetRgnToBeUnloaded", UID, GetName(), "The path is not complete, # of entries:",
         Path.Count()},
        sevReport);
    return -1;
  }
  if (Path.GetInt(0) != StartSubSpace)
    Log({"TGroup.GetRgnToBeUnloaded", UID, GetName(),
         "The path is not complete, first entry is not the origin region", Path.GetInt(0)},
        sevError);
  return Path.GetInt(1);
}

int32_t TGroup::GetAttackTargetState() {
  if (PrevSubSpace == -1 || GetKind() != 0) return 0;
  const TRegion* Here = pStartRegion();
  if (Here && Here->GetAlliedControl() >= ctlNoBeachHead && !Here->IsBesieged(false)) return 1;
  if (!CanEnterRegion(PrevSubSpace, false)) return 8;
  const TRegionDefs* Map = GetRegionDefs();
  if (Map && Map->IsNavigable(PrevSubSpace, WeatherOf(StartSubSpace)) && HasSpecOrder(21)) return 8;
  const int32_t Crossing = Map ? Map->GetCrossingType(PrevSubSpace, StartSubSpace) : -1;
  if (!Map || !Map->GetCrossing(PrevSubSpace, StartSubSpace)) return 1;
  return Crossing == 17 || Crossing == 18 || Crossing == 24 || Crossing == 25 ? 7 : 1;
}
// ---- end of supply sharing and transport ----

int32_t TGroup::GetPillageValue() {
  std::vector<TAbiSubU*> Abilities;
  GetAbilities(8, Abilities, nullptr);
  int32_t Value = 0;
  for (const TAbiSubU* A : Abilities)
    if (A->Definition) Value += A->Definition->GetParam(0) + std::max(0, A->EffLevel - 1);
  return Value;
}
