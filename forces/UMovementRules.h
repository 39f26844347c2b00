// Small look-ups shared by the movement rules of this folder: the map, a region's terrain,
// weather and common, and the load and unload days of the turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/UTerrainDef.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

class TRegionDefs;
class TFaction;
class TRegion;

namespace moverules {

constexpr int32_t Impassable = 3000;

namespace detail {

// The regions read while a terrain scope lives. An entry counts only when its stamp is the
// scope's, so a new scope forgets the last one's without clearing the table.
struct TKeptTerrain {
  enum : int8_t { Unread = -1 };
  struct TEntry {
    uint32_t Read = 0;  // the stamp of the scope that read the region's terrain
    int32_t Terrain = 0;
    int8_t Land = Unread;       // Unread, 0 or 1
    int8_t Crossings = Unread;  // whether any of the region's links has a crossing: Unread, 0 or 1
  };
  TRegionDefs* Map = nullptr;  // the map when the scope began
  int32_t Count = 0;
  uint32_t Stamp = 0;
  std::vector<TEntry> Entries;
};

// Set while a scope lives on this thread. A region already read is answered inline: a path
// search asks for every step it weighs.
extern constinit thread_local TKeptTerrain* ActiveTerrain;

int32_t ReadTerrainOf(int32_t Region);
bool ReadIsLand(int32_t Region);
bool IsMapRegion(int32_t Region);
const TTerrainDef* ReadCrossingOf(int32_t From, int32_t To);

}  // namespace detail

TRegionDefs* Map();
// True when the map holds the region. Inline: a step's cost asks it several times.
inline bool IsRegion(int32_t Region) {
  if (const detail::TKeptTerrain* K = detail::ActiveTerrain) return Region >= 0 && Region < K->Count;
  return detail::IsMapRegion(Region);
}
// The region's current terrain UID; -1 without a map or region.
inline int32_t TerrainOf(int32_t Region) {
  if (const detail::TKeptTerrain* K = detail::ActiveTerrain; K && Region >= 0 && Region < K->Count) {
    const detail::TKeptTerrain::TEntry& E = K->Entries[static_cast<size_t>(Region)];
    if (E.Read == K->Stamp) return E.Terrain;
  }
  return detail::ReadTerrainOf(Region);
}
const TTerrainDef* TerrainDefOf(int32_t Region);
// The terrain of the list at UID; nil without the list. A UID in range is read straight from
// the list; out of range the list's own look-up answers nil and reports it, as ever.
inline const TTerrainDef* TerrainDefAt(int32_t UID) {
  const TTerrainDefs* L = TerrainDefs;
  if (!L) return nullptr;
  return UID >= 0 && UID < L->Count() ? (*L)[UID] : L->Get(UID);
}
// The crossing terrain between From and its neighbour To, as TRegionDefs::GetCrossing answers
// it (with its reports). Inline: every step a search weighs asks it, and most regions have no
// crossing on any of their links, which a scope notes once per region.
inline const TTerrainDef* CrossingOf(int32_t From, int32_t To) {
  if (const detail::TKeptTerrain* K = detail::ActiveTerrain; K && From >= 0 && From < K->Count && To != -1) {
    const detail::TKeptTerrain::TEntry& E = K->Entries[static_cast<size_t>(From)];
    if (E.Read == K->Stamp && E.Crossings == 0) return nullptr;
  }
  return detail::ReadCrossingOf(From, To);
}
// The region's weather this turn; 0 (fair) without a game.
int32_t WeatherOf(int32_t Region);
// The region's common in the running game; nil without one (silent). Inline: every step's
// cost asks for the common of the region entered.
inline TRegionCmn* CmnOf(int32_t Region) {
  if (!GameWorld || !GameWorld->RegionCmns) return nullptr;
  const TRegionCmns& L = *GameWorld->RegionCmns;
  return Region >= 0 && Region < L.Count() ? L.Get(Region) : nullptr;
}
inline bool IsLand(int32_t Region) {
  if (const detail::TKeptTerrain* K = detail::ActiveTerrain; K && Region >= 0 && Region < K->Count) {
    const detail::TKeptTerrain::TEntry& E = K->Entries[static_cast<size_t>(Region)];
    if (E.Read == K->Stamp && E.Land != detail::TKeptTerrain::Unread) return E.Land != 0;
  }
  return detail::ReadIsLand(Region);
}
bool IsNavigable(int32_t Region);
// The days per turn; a game without them counts 30.
int32_t DaysOfTurn();
// Min(days per turn - 1, 5).
int32_t LoadDays();
// The faction's view of the region, made when missing; nil without faction or region.
TRegion* ViewOf(TFaction* Faction, int32_t Region);

// While one lives on this thread, TerrainOf, IsLand and CrossingOf read each region once and
// keep the answer, and Map answers the map the scope began with: a path search asks them
// several times for every step it weighs, and nothing a step's cost does changes the map and
// its links, a region's terrain or the terrain list. Scopes nest; the outermost one ends the
// keeping.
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
