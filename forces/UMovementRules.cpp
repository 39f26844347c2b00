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

namespace detail {
constinit thread_local TKeptTerrain* ActiveTerrain = nullptr;
}  // namespace detail

namespace {

using detail::TKeptTerrain;

// The table lives as long as its thread; the plain pointer, set while a scope lives, spares
// the reads the guard a thread-local object with a destructor carries.
TKeptTerrain& KeptTable() {
  thread_local TKeptTerrain Table;
  return Table;
}

int32_t ReadTerrain(int32_t Region) {
  const TRegionDef* R = Map()->Get(Region);
  return R ? R->GetTerrainType() : -1;
}

// The entry of a region of the map, read on first ask.
TKeptTerrain::TEntry& KeptEntry(TKeptTerrain& Kept, int32_t Region) {
  TKeptTerrain::TEntry& E = Kept.Entries[static_cast<size_t>(Region)];
  if (E.Read != Kept.Stamp) {
    E.Read = Kept.Stamp;
    E.Terrain = ReadTerrain(Region);
    E.Land = TKeptTerrain::Unread;
    E.Crossings = TKeptTerrain::Unread;
  }
  return E;
}

}  // namespace

TTerrainScope::TTerrainScope() : Outer(!detail::ActiveTerrain) {
  if (!Outer) return;
  TKeptTerrain& Kept = KeptTable();
  TRegionDefs* M = GetRegionDefs();
  Kept.Map = M;
  Kept.Count = M ? M->Count() : 0;
  const auto N = static_cast<size_t>(Kept.Count);
  if (Kept.Entries.size() < N) Kept.Entries.resize(N, TKeptTerrain::TEntry{});
  if (++Kept.Stamp == 0) {
    // After the stamps wrap, an old entry could carry the new stamp.
    for (TKeptTerrain::TEntry& E : Kept.Entries) E.Read = 0;
    Kept.Stamp = 1;
  }
  detail::ActiveTerrain = &Kept;
}

TTerrainScope::~TTerrainScope() {
  if (Outer) detail::ActiveTerrain = nullptr;
}

// Nothing a search does replaces the map: while a terrain scope lives, the map it began with.
TRegionDefs* Map() {
  const TKeptTerrain* Active = detail::ActiveTerrain;
  return Active ? Active->Map : GetRegionDefs();
}

namespace detail {

bool IsMapRegion(int32_t Region) {
  const TRegionDefs* M = Map();
  return M && Region >= 0 && Region < M->Count();
}

int32_t ReadTerrainOf(int32_t Region) {
  if (!IsRegion(Region)) return -1;
  if (ActiveTerrain) return KeptEntry(*ActiveTerrain, Region).Terrain;
  return ReadTerrain(Region);
}

bool ReadIsLand(int32_t Region) {
  if (!IsRegion(Region)) return false;
  if (!ActiveTerrain) return Map()->IsLand(Region);
  TKeptTerrain::TEntry& E = KeptEntry(*ActiveTerrain, Region);
  if (E.Land != TKeptTerrain::Unread) return E.Land != 0;
  // The map answers from the region's terrain, which the scope has read already: a terrain of
  // the list gives its kind without asking the map again. A terrain outside the list is
  // reported on every read: such a region is asked of the map, and read again.
  const int32_t T = E.Terrain;
  if (TerrainDefs && T >= 0 && T < TerrainDefs->Count()) {
    const TTerrainDef* D = (*TerrainDefs)[T];
    E.Land = D && D->Kind == 0 ? 1 : 0;
    return E.Land != 0;
  }
  const bool Land = Map()->IsLand(Region);
  if (!TerrainDefs) E.Land = Land ? 1 : 0;
  return Land;
}

const TTerrainDef* ReadCrossingOf(int32_t From, int32_t To) {
  TRegionDefs* M = Map();
  if (!M) return nullptr;
  if (ActiveTerrain && From >= 0 && From < ActiveTerrain->Count && To != -1) {
    TKeptTerrain::TEntry& E = KeptEntry(*ActiveTerrain, From);
    if (E.Crossings == TKeptTerrain::Unread) {
      // Without a crossing on any link the map answers nil for every neighbour and reports
      // nothing: the links need not be walked again while the scope lives.
      const TRegionDef* R = M->TObjectList<TRegionDef>::Get(From);
      bool Any = false;
      if (R)
        for (const auto& L : R->Links) Any = Any || L->Crossing != -1;
      E.Crossings = Any ? 1 : 0;
    }
    if (E.Crossings == 0) return nullptr;
  }
  return M->GetCrossing(From, To);
}

}  // namespace detail

const TTerrainDef* TerrainDefOf(int32_t Region) {
  return IsRegion(Region) ? Map()->GetTerrainDef(Region) : nullptr;
}

int32_t WeatherOf(int32_t Region) {
  return WorldServices && IsRegion(Region) ? WorldServices->GetWeather(Region) : 0;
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
