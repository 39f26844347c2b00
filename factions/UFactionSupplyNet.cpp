// A faction's supply network as the supply distribution reads it: the passes its free rail and
// river transport cover and the free sea transport of its naval pool regions.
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

// Turns free transport into a number of distribution passes: free capacity divided by the cost of
// one pass, capped at supNbIter. A faction with no stock of any kind gets the cap itself. The
// naval pool methods read region numbers from the keys of NavalPlanList; the capacity sum skips
// land, numbers off the map and regions without a view.
int32_t StockTotal(TFaction& F) {
  return F.GetSupplyStockTotal() + F.GetAmmoStockTotal() + F.GetPowerStockTotal();
}

}  // namespace

int32_t TFaction::GetRailSupplyPasses() {
  if (StockTotal(*this) == 0) return supNbIter;
  // With 50 free and a pass cost of 20, this gives 2 passes if supNbIter allows them; the floor of
  // 1 prevents division by zero.
  return std::min(supNbIter, GetFreeRail(false) / std::max(1, GetSupplyPassCost(true)));
}

int32_t TFaction::GetRiverSupplyPasses() {
  if (rulRiverFreeTrpstSup || StockTotal(*this) == 0) return supNbIter;
  return std::min(supNbIter, GetFreeRiver(false) / std::max(1, GetSupplyPassCost(false)));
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
