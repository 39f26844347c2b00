// Small look-ups shared by the movement rules of this folder: the map, a region's terrain,
// weather and common, and the load and unload days of the turn.
#pragma once

#include <cstdint>

class TRegionCmn;
class TRegionDefs;
class TTerrainDef;
class TFaction;
class TRegion;

namespace moverules {

constexpr int32_t Impassable = 3000;

TRegionDefs* Map();
// True when the map holds the region.
bool IsRegion(int32_t Region);
// The region's current terrain UID; -1 without a map or region.
int32_t TerrainOf(int32_t Region);
const TTerrainDef* TerrainDefOf(int32_t Region);
// The region's weather this turn; 0 (fair) without a game.
int32_t WeatherOf(int32_t Region);
// The region's common in the running game; nil without one (silent).
TRegionCmn* CmnOf(int32_t Region);
bool IsLand(int32_t Region);
bool IsNavigable(int32_t Region);
// The days per turn; a game without them counts 30.
int32_t DaysOfTurn();
// Min(days per turn - 1, 5).
int32_t LoadDays();
// The faction's view of the region, made when missing; nil without faction or region.
TRegion* ViewOf(TFaction* Faction, int32_t Region);

// While one lives on this thread, TerrainOf and IsLand read each region once and keep the
// answer, and Map answers the map the scope began with: a path search asks them several times
// for every step it weighs, and nothing a step's cost does changes the map, a region's terrain
// or the terrain list. Scopes nest; the outermost one ends the keeping.
class TTerrainScope {
public:
  TTerrainScope();
  ~TTerrainScope();
  TTerrainScope(const TTerrainScope&) = delete;
  TTerrainScope& operator=(const TTerrainScope&) = delete;

private:
  bool Outer;
};

}  // namespace moverules
