// The region commons: the state of each map region that all factions share, one per region
// definition, kept by the running game. For now they hold what the map reads of them: the
// terrains of the region's dynamic graphics, which override the region file's terrain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "platform/UObjectList.h"

class TMap;

class TRegionCmn : public TUIDObject {
public:
  explicit TRegionCmn(int32_t RegionUID) { UID = RegionUID; }
  // Per dynamic graphic of the region, the terrain it puts in place; -1 overrides nothing.
  std::vector<int32_t> DynTerrains;
};

// The map-wide list; the position of a common is its region UID.
class TRegionCmns : public TObjectList<TRegionCmn> {
public:
  TRegionCmns() = default;
  // One common per region definition of the map, in UID order, named after its region.
  explicit TRegionCmns(const TMap& Map);
  // Plain access by region UID: a UID outside the list raises the list's index error.
  TRegionCmn* Get(int32_t RegionUID) const { return TObjectList<TRegionCmn>::Get(RegionUID); }
};
