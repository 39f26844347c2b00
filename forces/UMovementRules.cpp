#include "forces/UMovementRules.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

// The regions read while a terrain scope lives. An entry counts only when its stamp is the
// scope's, so a new scope forgets the last one's without clearing the table.
struct TKeptTerrain {
  enum : int8_t { Unread = -1 };
  TRegionDefs* Map = nullptr;  // the map when the scope began
  int32_t Count = 0;
  uint32_t Stamp = 0;
  std::vector<uint32_t> Read;   // the stamp of the scope that read the region's terrain
  std::vector<int32_t> Terrain;
  std::vector<int8_t> Land;     // Unread, 0 or 1
};

// The table lives as long as its thread; the plain pointer, set while a scope lives, spares
// the reads the guard a thread-local object with a destructor carries.
TKeptTerrain& KeptTable() {
  thread_local TKeptTerrain Table;
  return Table;
}
thread_local TKeptTerrain* Active = nullptr;

int32_t ReadTerrain(int32_t Region) {
  const TRegionDef* R = Map()->Get(Region);
  return R ? R->GetTerrainType() : -1;
}

// The entry of a region of the map, read on first ask.
size_t KeptEntry(TKeptTerrain& Kept, int32_t Region) {
  const auto I = static_cast<size_t>(Region);
  if (Kept.Read[I] != Kept.Stamp) {
    Kept.Read[I] = Kept.Stamp;
    Kept.Terrain[I] = ReadTerrain(Region);
    Kept.Land[I] = TKeptTerrain::Unread;
  }
  return I;
}

}  // namespace

TTerrainScope::TTerrainScope() : Outer(!Active) {
  if (!Outer) return;
  TKeptTerrain& Kept = KeptTable();
  TRegionDefs* M = GetRegionDefs();
  Kept.Map = M;
  Kept.Count = M ? M->Count() : 0;
  const auto N = static_cast<size_t>(Kept.Count);
  if (Kept.Read.size() < N) {
    Kept.Read.resize(N, Kept.Stamp);
    Kept.Terrain.resize(N);
    Kept.Land.resize(N);
  }
  if (++Kept.Stamp == 0) {
    // After the stamps wrap, an old entry could carry the new stamp.
    std::fill(Kept.Read.begin(), Kept.Read.end(), 0u);
    Kept.Stamp = 1;
  }
  Active = &Kept;
}

TTerrainScope::~TTerrainScope() {
  if (Outer) Active = nullptr;
}

// Nothing a search does replaces the map: while a terrain scope lives, the map it began with.
TRegionDefs* Map() { return Active ? Active->Map : GetRegionDefs(); }

bool IsRegion(int32_t Region) {
  if (Active) return Region >= 0 && Region < Active->Count;
  const TRegionDefs* M = Map();
  return M && Region >= 0 && Region < M->Count();
}

int32_t TerrainOf(int32_t Region) {
  if (!IsRegion(Region)) return -1;
  if (Active) return Active->Terrain[KeptEntry(*Active, Region)];
  return ReadTerrain(Region);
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

bool IsLand(int32_t Region) {
  if (!IsRegion(Region)) return false;
  if (!Active) return Map()->IsLand(Region);
  TKeptTerrain& Kept = *Active;
  const size_t I = KeptEntry(Kept, Region);
  if (Kept.Land[I] != TKeptTerrain::Unread) return Kept.Land[I] != 0;
  // The map answers from the region's terrain, which the scope has read already: a terrain of
  // the list gives its kind without asking the map again. A terrain outside the list is
  // reported on every read: such a region is asked of the map, and read again.
  const int32_t T = Kept.Terrain[I];
  if (TerrainDefs && T >= 0 && T < TerrainDefs->Count()) {
    const TTerrainDef* D = TerrainDefs->Get(T);
    Kept.Land[I] = D && D->Kind == 0 ? 1 : 0;
    return Kept.Land[I] != 0;
  }
  const bool Land = Map()->IsLand(Region);
  if (!TerrainDefs) Kept.Land[I] = Land ? 1 : 0;
  return Land;
}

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
