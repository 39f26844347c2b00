// The faction services the region rules call that the faction record does not hold yet: the
// no-scope modifier look-up, the national lists' look-ups and the asset stocks.
#include <algorithm>

#include "core/UGlobTypes.h"
#include "core/USettings.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

// ---- interim: faction services the region rules call ----

int32_t TFaction::FM_GetFacModValue(int32_t Code) const {
  if (Code < 0 || Code >= static_cast<int32_t>(NoScopeModifiers.size())) return 0;
  return NoScopeModifiers[static_cast<size_t>(Code)];
}

int32_t TFaction::GetObjectiveValue(int32_t RegionUID) const {
  return Objectives.GetValue(RegionUID);
}

bool TFaction::IsObjectiveRegion(int32_t RegionUID) const {
  return Objectives.ContainsKey(RegionUID);
}

bool TFaction::IsCapitalRegion(int32_t RegionUID) const {
  return Capitals.ContainsKey(RegionUID);
}

bool TFaction::IsNationalRegion(int32_t RegionUID) const {
  return NationalRegions.Contains(RegionUID, false);
}

// ---- end of interim faction services ----
