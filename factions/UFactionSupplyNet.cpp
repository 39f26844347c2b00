// A faction's supply network as the supply distribution reads it: the passes its free rail and
// river transport cover, the free sea transport of its naval pool regions, its supply agent's
// unit definition, and its replacement pools.
#include <algorithm>
#include <cmath>

#include "core/UGlobTypes.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"

namespace {

// The text line of the transport assets: rail, river and supply network unit definitions.
constexpr int32_t tlTransportAssets = 22;
// The supply pass cost is the square root of the stocks, over 5 by rail and 2 by river.
constexpr int32_t RailPassDivisor = 5, RiverPassDivisor = 2;

int32_t StockTotal(TFaction& F) {
  return F.GetSupplyStockTotal() + F.GetAmmoStockTotal() + F.GetPowerStockTotal();
}

int32_t PassCost(TFaction& F, bool ByRail) {
  const double T = std::max(0, StockTotal(F));
  return static_cast<int32_t>(std::nearbyint(std::sqrt(T) / (ByRail ? RailPassDivisor : RiverPassDivisor)));
}

int32_t FreeRail(TFaction& F) {
  const int32_t Capacity = rulRailMove ? F.GetRail() : -1;
  return std::max(0, Capacity - F.GetSpecOrder20Total());
}

int32_t FreeRiver(TFaction& F) {
  const int32_t Capacity = rulRiverMove ? F.GetTrspt() : -1;
  return std::max(0, Capacity - F.GetSpecOrder21Total());
}

}  // namespace

int32_t TFaction::GetRailSupplyPasses() {
  if (StockTotal(*this) == 0) return supNbIter;
  return std::min(supNbIter, FreeRail(*this) / std::max(1, PassCost(*this, true)));
}

int32_t TFaction::GetRiverSupplyPasses() {
  if (rulRiverFreeTrpstSup || StockTotal(*this) == 0) return supNbIter;
  return std::min(supNbIter, FreeRiver(*this) / std::max(1, PassCost(*this, false)));
}

int32_t TFaction::GetNavalPoolCapacity() {
  const TRegionDefs* Map = GetRegionDefs();
  int64_t Sum = 0;
  for (int32_t K = 0; K < NavalPlanList.Keys.Count(); ++K) {
    const int32_t R = NavalPlanList.Keys.GetInt(K);
    if (!Map || R < 0 || R >= Map->Count() || Map->IsLand(R)) continue;
    TRegion* V = Regions.Fetch(R, false);
    if (!V) continue;
    for (TGroup* G : V->RegionGroups) Sum += std::max(0, G->GetFreeTransportCapacity());
  }
  return static_cast<int32_t>(std::min<int64_t>(Sum, INT32_MAX));
}

int32_t TFaction::GetNavalPoolGrandArea() const {
  if (NavalPlanList.Keys.Count() == 0) return -1;
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t R = NavalPlanList.Keys.GetInt(0);
  const TRegionDef* D = Map && R >= 0 && R < Map->Count() ? Map->Get(R) : nullptr;
  return D ? D->GrandArea : -1;
}

int32_t TFaction::GetSupplyNetworkUnitUID() const {
  const std::string& Line = TextLine[tlTransportAssets];
  if (CountFields(Line, '|') != 3) {
    Log({"TFaction.GetSupplyNetworkUnitUID", "Incomplete informations:", Line}, sevError);
    return 0;
  }
  return GetIntWord(Line, 3, '|', 0, false);
}
