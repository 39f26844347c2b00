// A faction's transport accounts: the unit definitions of its rail, river and supply network
// assets (text line 22), its rail and river capacities and what the stacks moving by rail
// (order 20) and by river (order 21) take of them, its stock totals and the capacity one
// supply distribution pass takes.
#include <algorithm>
#include <cmath>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Rail, river and supply network unit definitions, "|"-separated.
constexpr int32_t tlTransportAssets = 22;
// The supply pass cost is the square root of the stocks, over 5 by rail and 2 by river.
constexpr int32_t RailPassDivisor = 5, RiverPassDivisor = 2;
// A stack whose weight cannot be carried.
constexpr int32_t Uncarriable = -999;

int32_t AssetField(const TFaction& F, int32_t Field, const char* Label) {
  const std::string& Line = F.TextLine[tlTransportAssets];
  if (CountFields(Line, '|') != 3) {
    Log({Label, "Incomplete informations:", Line}, sevError);
    return 0;
  }
  return GetIntWord(Line, Field, '|', 0, false);
}

const TModel* FirstModelOf(int32_t UnitDefUID) {
  const TUnitDef* D = ListUnitDefs && UnitDefUID >= 0 && UnitDefUID < ListUnitDefs->Count()
                          ? ListUnitDefs->Get(UnitDefUID)
                          : nullptr;
  return D ? D->GetFirstModel() : nullptr;
}

}  // namespace

int32_t TFaction::GetRailAssetUnitUID() const { return AssetField(*this, 1, "TFaction.GetRailAssetUnitUID"); }

int32_t TFaction::GetRiverAssetUnitUID() const { return AssetField(*this, 2, "TFaction.GetRiverAssetUnitUID"); }

int32_t TFaction::GetSupplyNetworkUnitUID() const {
  return AssetField(*this, 3, "TFaction.GetSupplyNetworkUnitUID");
}

void TFaction::SetTransportAssetsUnitDef(int32_t RailUID, int32_t RiverUID, int32_t SupplyUID) {
  const TModel* M = FirstModelOf(SupplyUID);
  if (!M || M->SubType != 5)
    Log({"TFaction.SetTransportAssetsUnitDef", "UnitDef must be of supply subtype"}, sevError);
  TextLine[tlTransportAssets] =
      std::to_string(RailUID) + "|" + std::to_string(RiverUID) + "|" + std::to_string(SupplyUID);
}

namespace {
void AssetCost(const TFaction& F, int32_t UnitDefUID, int32_t& Money, int32_t& WSU) {
  TAssetVector Cost;
  F.GetModelCost(FirstModelOf(UnitDefUID), Cost);
  Money = Cost[astMoney];
  WSU = Cost[astWSU];
}
}  // namespace

void TFaction::GetRailAssetCost(int32_t& Money, int32_t& WSU) { AssetCost(*this, GetRailAssetUnitUID(), Money, WSU); }

void TFaction::GetRiverAssetCost(int32_t& Money, int32_t& WSU) {
  AssetCost(*this, GetRiverAssetUnitUID(), Money, WSU);
}

int32_t TFaction::GetRailCapacity() { return rulRailMove ? GetRail() : -1; }

int32_t TFaction::GetRiverCapacity() { return rulRiverMove ? GetTrspt() : -1; }

int32_t TFaction::GetFreeRail(bool AllowNegative) {
  const int32_t Free = GetRailCapacity() - GetSpecOrder20Total();
  return AllowNegative ? Free : std::max(0, Free);
}

int32_t TFaction::GetFreeRiver(bool AllowNegative) {
  const int32_t Free = GetRiverCapacity() - GetSpecOrder21Total();
  return AllowNegative ? Free : std::max(0, Free);
}

void TFaction::UpdateSpecOrderTotals() {
  // Stacks are admitted in list order while some capacity is left; the last admitted may take
  // more than what was left.
  SpecOrder20Total = SpecOrder21Total = 0;
  // The stacks lie apart: the orders of the stack a few places ahead are asked for early, so
  // that its read overlaps those of the stacks before it.
  constexpr int32_t Ahead = 4;
  for (int32_t I = 0; I < Groups.Count(); ++I) {
    if (I + Ahead < Groups.Count()) __builtin_prefetch(&Groups.Get(I + Ahead)->SpecOrders);
    TGroup* const G = Groups.Get(I);
    const bool Rail = G->HasSpecOrder(20), River = G->HasSpecOrder(21);
    if (!Rail && !River) continue;
    const int32_t Weight = G->GetTotalWeight();
    if (Rail) {
      if (Weight == Uncarriable || (GetFreeRail(false) == 0 && Weight > 0))
        G->SetSpecOrder(20, false, false);
      else
        SpecOrder20Total += Weight;
    }
    if (River) {
      if (Weight == Uncarriable || (GetFreeRiver(false) == 0 && Weight > 0))
        G->SetSpecOrder(21, false, false);
      else
        SpecOrder21Total += Weight;
    }
  }
}

void TFaction::CalcStockTotals() {
  SupplyStockTotal = AmmoStockTotal = PowerStockTotal = 0;
  TWorld* W = GetWorld();
  const TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
  if (!Cmns) return;
  for (const auto& V : Regions) {
    if (!V->RegionStructures || V->RegionStructures->Count() == 0) continue;
    if (V->UID < 0 || V->UID >= Cmns->Count()) continue;
    const TRegionCmn* C = Cmns->Get(V->UID);
    if (!C || C->BlockState == 2) continue;
    SupplyStockTotal += C->SupplyStock;
    AmmoStockTotal += C->AmmoStock;
    PowerStockTotal += C->PowerStock;
  }
}

int32_t TFaction::GetSupplyPassCost(bool ByRail) {
  const int64_t T = std::max<int64_t>(
      0, static_cast<int64_t>(GetSupplyStockTotal()) + GetAmmoStockTotal() + GetPowerStockTotal());
  const double Cost = std::pow(static_cast<double>(T), 50 / 100.0) / (ByRail ? RailPassDivisor : RiverPassDivisor);
  return static_cast<int32_t>(std::nearbyint(Cost));
}
