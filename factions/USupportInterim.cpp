// Least forms of faction operations whose own rules are not built here (transport assets,
// forced marches, replacements and the economy services). Each is the least its callers need,
// names the operation it stands for and gives way to it.
#include <algorithm>
#include <cmath>

#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

using forcesrules::RoundHalfEven;

// ---- special-order totals ----

// Least form of the transport assets' TFaction.UpdateSpecOrderTotals: the weights of the
// stacks using rail move (20) and river move (21), without withdrawing the orders that exceed
// the free rail and river (TFaction.GetFreeRail, TFaction.GetFreeRiver).
void TFaction::UpdateSpecOrderTotals() {
  SpecOrder20Total = SpecOrder21Total = 0;
  for (const auto& G : Groups) {
    int32_t Weight = 0;
    for (const auto& U : *G) Weight += std::max(0, U->GetWeight());
    if (G->HasSpecOrder(20)) SpecOrder20Total += Weight;
    if (G->HasSpecOrder(21)) SpecOrder21Total += Weight;
  }
}

// ---- replacements and economy services ----

// Least forms of the replacement, economics and transport-asset costs (TFaction.GetRemplCost,
// TFaction.GetEconomicsActorCost, TFaction.GetRailAssetCost, TFaction.GetRiverAssetCost):
// no cost.
void TFaction::GetRemplCost(const std::string&, int32_t, bool, TAssetVector& Cost) { Cost = TAssetVector(); }
void TFaction::GetEconomicsActorCost(int32_t, int32_t, TAssetVector& Cost) { Cost = TAssetVector(); }
void TFaction::GetRailAssetCost(int32_t& Money, int32_t& WSU) { Money = WSU = 0; }
void TFaction::GetRiverAssetCost(int32_t& Money, int32_t& WSU) { Money = WSU = 0; }

