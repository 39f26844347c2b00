#include "forces/UMovementRules.h"

#include <algorithm>
#include <cmath>

#include "core/UGlobProcCalendar.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/USubUnitRules.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace moverules {

TRegionDefs* Map() { return GetRegionDefs(); }

bool IsRegion(int32_t Region) {
  const TRegionDefs* M = Map();
  return M && Region >= 0 && Region < M->Count();
}

int32_t TerrainOf(int32_t Region) {
  if (!IsRegion(Region)) return -1;
  const TRegionDef* R = Map()->Get(Region);
  return R ? R->GetTerrainType() : -1;
}

const TTerrainDef* TerrainDefOf(int32_t Region) {
  return IsRegion(Region) ? Map()->GetTerrainDef(Region) : nullptr;
}

int32_t WeatherOf(int32_t Region) {
  return WorldServices && IsRegion(Region) ? WorldServices->GetWeather(Region) : 0;
}

TRegionCmn* CmnOf(int32_t Region) {
  if (!GameWorld || !GameWorld->RegionCmns) return nullptr;
  const TRegionCmns& L = *GameWorld->RegionCmns;
  return Region >= 0 && Region < L.Count() ? L.Get(Region) : nullptr;
}

bool IsLand(int32_t Region) { return IsRegion(Region) && Map()->IsLand(Region); }

bool IsNavigable(int32_t Region) {
  return IsRegion(Region) && Map()->IsNavigable(Region, WeatherOf(Region));
}

int32_t DaysOfTurn() { return DaysPerTurn > 0 ? DaysPerTurn : 30; }

int32_t LoadDays() { return std::min(DaysOfTurn() - 1, 5); }

TRegion* ViewOf(TFaction* Faction, int32_t Region) {
  if (!Faction || !IsRegion(Region)) return nullptr;
  return Faction->Regions.Fetch(Region, true);
}

}  // namespace moverules
