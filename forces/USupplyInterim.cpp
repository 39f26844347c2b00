// Least forms of operations that the supply, harbour, stock and production rules call and
// that other rules own (bombardment, paths, element
// movement and condition, unit supply, military support, force and structure pools, game
// actors, structure production figures). Each is the least its callers need, as said at
// each; the owners' full rules replace them.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UEcoModule.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

int32_t R(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

}  // namespace

// ---- interface: CanBombard (built with battle bonuses, damage and bombardment) ----
bool TGroup::CanBombard() {
  if (GetKind() != 0 || GetMaxRange() < bmbRange) return false;
  if (Entrenchment >= bmbMinEntrenchLevel) return true;
  const TRegion* V = InCS == 1 ? pStartRegion() : nullptr;
  return V && V->GetFort();
}
// ---- end interface ----

// ---- interface: CanEnterRegion (built with paths and movement costs) ----
// Least form, without transport: every element can enter the region's terrain by itself in
// its current weather.
bool TGroup::CanEnterRegion(int32_t RegionUID, bool) {
  const TRegionDefs* Map = GetRegionDefs();
  const TTerrainDef* T = Map ? Map->GetTerrainDef(RegionUID) : nullptr;
  if (!T || Count() == 0) return false;
  const int32_t Weather = WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
  for (int32_t I = 0; I < Count(); ++I)
    for (int32_t J = 0; J < Get(I)->Count(); ++J)
      if (Get(I)->Get(J)->GetTerrainDayCost(T->UID, Weather) == ImpassableCost) return false;
  return true;
}
// ---- end interface ----

// ---- interface: GetNextSubSpaceUID (built with paths and movement costs) ----
// Least form: the path's entry after the current region; the destination when there is none.
int32_t TGroup::GetNextSubSpaceUID() {
  for (int32_t I = 0; I + 1 < Path.Count(); ++I)
    if (Path.GetInt(I) == StartSubSpace) return Path.GetInt(I + 1);
  return EndSubSpace;
}
// ---- end interface ----

// ---- interface: GetSupplyUsage (built with element condition, supply and counts) ----
// Least form: the model's usage per turn.
int32_t TSubUnit::GetSupplyUsage() const {
  const TModel* M = GetModel();
  return M ? std::max(0, M->SupplyUsage) : 0;
}

int32_t TSubUnit::GetPowerUsage() const {
  const TModel* M = GetModel();
  return M ? std::max(0, M->PowerUsage) : 0;
}

int32_t TSubUnit::GiveExcess(int32_t SupplyType) {
  const int32_t Need = SupplyType == 0 ? GetSupplyUsage() : SupplyType == 1 ? GetAmmoUsage() : GetPowerUsage();
  int32_t& Stock = SupplyType == 0 ? Supply : SupplyType == 1 ? Ammo : Power;
  if (SupplyType < 0 || SupplyType > 2 || Stock <= Need) return 0;
  const int32_t Given = Stock - Need;
  Stock = Need;
  return Given;
}
// ---- end interface ----

// ---- interface: GetTerrainDayCost (built with element movement) ----
// Least form: the model's plain cost in the terrain (its move type, scaled by its speed).
int32_t TSubUnit::GetTerrainDayCost(int32_t Terrain, int32_t Weather) {
  const TModel* M = GetModel();
  const TTerrainDef* T = TerrainDefs && Terrain >= 0 && Terrain < TerrainDefs->Count()
                             ? TerrainDefs->Get(Terrain)
                             : nullptr;
  if (!M || !T || M->MoveRatio <= 0) return ImpassableCost;
  const int32_t Cost = T->GetDayCost(Weather, M->MoveType);
  return Cost == ImpassableCost ? Cost : std::max(1, R(Cost * 100.0 / M->MoveRatio));
}
// ---- end interface ----

namespace {

int32_t StockOf(const TSubUnit* E, int32_t Type) {
  return Type == 0 ? E->Supply : Type == 1 ? E->Ammo : E->Power;
}
int32_t& StockRef(TSubUnit* E, int32_t Type) {
  return Type == 0 ? E->Supply : Type == 1 ? E->Ammo : E->Power;
}
int32_t StoreOf(const TSubUnit* E, int32_t Type) {
  return Type == 0 ? E->GetSupplyStore() : Type == 1 ? E->GetAmmoStore() : E->GetPowerStore();
}
int32_t UsageOf(const TSubUnit* E, int32_t Type) {
  return Type == 0 ? E->GetSupplyUsage() : Type == 1 ? E->GetAmmoUsage() : E->GetPowerUsage();
}
bool KnownType(int32_t Type, const char* Label) {
  if (Type >= 0 && Type <= 2) return true;
  Log({Label, "Unknown supply type", Type}, sevError);
  return false;
}

}  // namespace

// ---- interface: IsSupplied (built with unit supply, damage and evacuation) ----
bool TUnit::IsSupplied() const { return Supplied == 1; }
// ---- end interface ----

// ---- interface: GetTotalCurrentSupplies (built with unit supply, damage and evacuation) ----
int32_t TUnit::GetTotalCurrentSupplies(int32_t Type) const {
  if (!KnownType(Type, "TUnit.GetTotalCurrentSupplies")) return 0;
  int64_t S = 0;
  for (int32_t I = 0; I < Count(); ++I) S += StockOf(Get(I), Type);
  return static_cast<int32_t>(std::clamp<int64_t>(S, INT32_MIN, INT32_MAX));
}

int32_t TUnit::GetTotalSuppliesStorage(int32_t Type) const {
  if (!KnownType(Type, "TUnit.GetTotalSuppliesStorage")) return 0;
  int64_t S = 0;
  for (int32_t I = 0; I < Count(); ++I) S += StoreOf(Get(I), Type);
  return static_cast<int32_t>(std::clamp<int64_t>(S, INT32_MIN, INT32_MAX));
}

int32_t TUnit::GetTotalSupUsage(int32_t Type) const {
  if (!KnownType(Type, "TUnit.GetTotalSupUsage")) return 0;
  int64_t S = 0;
  for (int32_t I = 0; I < Count(); ++I) S += UsageOf(Get(I), Type);
  return static_cast<int32_t>(std::clamp<int64_t>(S, INT32_MIN, INT32_MAX));
}
// ---- end interface ----

// ---- interface: GetSupExcess (built with unit supply, damage and evacuation) ----
int32_t TUnit::GetSupExcess(int32_t Type, bool Balance) {
  if (Balance) BalanceSupplies();
  if (!KnownType(Type, "TUnit.GetSupExcess")) return 0;
  const int32_t Percent = Group ? Group->GetSupplyUsageMod() : 100;
  int64_t Stock = 0, Usage = 0;
  for (int32_t I = 0; I < Count(); ++I) {
    Stock += StockOf(Get(I), Type);
    Usage += UsageOf(Get(I), Type);
  }
  return static_cast<int32_t>(
      std::clamp<int64_t>(Stock - R(static_cast<double>(Usage) * Percent / 100.0), INT32_MIN, INT32_MAX));
}

int32_t TUnit::GetSupFreeStorage(int32_t Type) {
  BalanceSupplies();
  if (!KnownType(Type, "TUnit.GetSupFreeStorage")) return 0;
  int64_t Free = 0;
  for (int32_t I = 0; I < Count(); ++I) Free += StoreOf(Get(I), Type) - StockOf(Get(I), Type);
  return static_cast<int32_t>(std::clamp<int64_t>(Free, INT32_MIN, INT32_MAX));
}

void TUnit::BalanceSupplies() {
  if (Count() == 0) return;
  for (int32_t Type = 0; Type < 3; ++Type) {
    int64_t Pool = 0;
    for (int32_t I = 0; I < Count(); ++I) Pool += Get(I)->GiveExcess(Type);
    for (int32_t Pass = 0; Pass < 2; ++Pass) {
      bool Gave = true;
      while (Pool > 0 && Gave) {
        Gave = false;
        for (int32_t I = 0; I < Count(); ++I) {
          TSubUnit* E = Get(I);
          const int32_t Goal = Pass == 0 ? UsageOf(E, Type) : StoreOf(E, Type);
          const int64_t Gap = static_cast<int64_t>(Goal) - StockRef(E, Type);
          if (Gap > 0 && Pool >= Gap) {
            StockRef(E, Type) = Goal;
            Pool -= Gap;
            Gave = true;
          }
        }
      }
    }
    if (Pool > 0) {
      int32_t& Last = StockRef(Get(Count() - 1), Type);
      Last = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, Last + Pool));
    }
  }
}

void TUnit::FillSupplies(int32_t Type, int32_t Amount) {
  if (!KnownType(Type, "TUnit.FillSupplies")) return;
  bool Gave = true;
  while (Amount > 0 && Gave) {
    Gave = false;
    for (int32_t I = 0; I < Count() && Amount > 0; ++I)
      if (StockOf(Get(I), Type) < StoreOf(Get(I), Type)) {
        ++StockRef(Get(I), Type);
        --Amount;
        Gave = true;
      }
  }
}

void TUnit::DrainSupplies(int32_t Type, int32_t Amount) {
  if (!KnownType(Type, "TUnit.DrainSupplies")) return;
  bool Took = true;
  while (Amount > 0 && Took) {
    Took = false;
    for (int32_t I = 0; I < Count() && Amount > 0; ++I)
      if (StockOf(Get(I), Type) > 0) {
        --StockRef(Get(I), Type);
        --Amount;
        Took = true;
      }
  }
}
// ---- end interface ----

// ---- interface: GetTransportLevelValue (built with faction military support) ----
int32_t TFaction::GetTransportLevelValue(int32_t Level) const {
  static const int32_t Codes[] = {168, 169, 170, 172, 173, 171};
  static const int32_t Defaults[] = {15, 25, 30, 50, 60, 35};
  if (Level < 0 || Level > 5) return 0;
  const int32_t V = FM_GetFacModValue(Codes[Level], -1);
  return V != 0 ? V : Defaults[Level];
}
// ---- end interface ----

// ---- interface: GetRequestedActorsCosts (built with game actors) ----
// Least form: nothing is costed until the game actors are built.
void TFaction::GetRequestedActorsCosts(std::array<int32_t, 8>& Counts, TAssetVector& Cost) {
  Counts.fill(0);
  Cost = TAssetVector{};
}
// ---- end interface ----

// ---- interface: GetUnitBuildRequests (built with the unit force pool) ----
// Least form: the units whose payment is pending, in stack and unit order.
void TFaction::GetUnitBuildRequests(std::vector<TUnit*>& List) {
  List.clear();
  for (int32_t I = 0; I < Groups.Count(); ++I)
    for (int32_t J = 0; J < Groups.Get(I)->Count(); ++J)
      if (Groups.Get(I)->Get(J)->IsPaymentPending()) List.push_back(Groups.Get(I)->Get(J));
}
// ---- end interface ----

// ---- interface: GetUnitDefCost (built with the unit force pool) ----
// Least form: the definition's models' costs, without the faction's modifiers.
void TFaction::GetUnitDefCost(const TUnitDef* Def, TAssetVector& Cost) {
  Cost = TAssetVector{};
  if (Def) Def->GetCost(0, Cost);
}
// ---- end interface ----

// ---- interface: GetStrucBuildRequests (built with the structure pool) ----
void TFaction::GetStrucBuildRequests(std::vector<TStructure*>& List) {
  List.clear();
  for (int32_t I = 0; I < Regions.Count(); ++I)
    for (TStructure* S : *Regions.Get(I)->RegionStructures)
      if (S->IsConstructionPending()) List.push_back(S);
}
// ---- end interface ----

// ---- interface: GetStrucUpgradeRequests (built with the structure pool) ----
void TFaction::GetStrucUpgradeRequests(std::vector<TStructure*>& List) {
  List.clear();
  for (int32_t I = 0; I < Regions.Count(); ++I)
    for (TStructure* S : *Regions.Get(I)->RegionStructures)
      if (S->UpgradeOrder == 1 || S->UpgradeOrder == 2) List.push_back(S);
}
// ---- end interface ----

// ---- interface: GetStrucBuildCost (built with the structure pool) ----
// Least form: the definition's cost record, without the faction's scaling.
void TFaction::GetStrucBuildCost(const TStrucDef* Def, TAssetVector& Cost) {
  Cost = Def ? Def->BuildCost : TAssetVector{};
}
// ---- end interface ----

// ---- interface: GetStrucUpgradeTo1Cost (built with the structure pool) ----
// Least form: the build cost of the definition upgraded to, without the refund.
namespace {
void UpgradeCost(const TStrucDef* Def, int32_t Target, TDoubleList& List) {
  List.Clear();
  const TStrucDef* To = Target >= 0 && StrucDefs && Target < StrucDefs->Count() ? StrucDefs->Get(Target) : nullptr;
  if (Def && To) AssetsToMerchList(To->BuildCost, List, true);
}
}  // namespace

void TFaction::GetStrucUpgradeTo1Cost(const TStrucDef* Def, TDoubleList& List) {
  UpgradeCost(Def, Def ? Def->UpgradeTo1 : -1, List);
}

void TFaction::GetStrucUpgradeTo2Cost(const TStrucDef* Def, TDoubleList& List) {
  UpgradeCost(Def, Def ? Def->UpgradeTo2 : -1, List);
}
// ---- end interface ----

// ---- interface: GetProdPercent (built with structure production figures) ----
// Least form: full output until the workforce, transport and ruler factors are built.
int32_t TStructure::GetProdPercent() const { return 100; }
// ---- end interface ----
