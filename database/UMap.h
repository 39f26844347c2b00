// The map: the region definitions, sorted by UID, loaded from the region files of the
// Regions folder, and the sea lanes of the map file; the lookup by UID and the hit test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UCoords.h"
#include "core/UGlobClasses.h"
#include "database/URegionDef.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TMap : public TObjectList<TRegionDef> {
public:
  // An empty map (regions added by the caller).
  TMap() = default;
  // Loads the region files of RegionsFolder, then the sea lanes of the GameData folder's
  // "Map.ini".
  explicit TMap(const std::string& RegionsFolder);
  // The same with the map file given.
  TMap(const std::string& RegionsFolder, const std::string& MapFile);

  TCooCollection SeaLanes;     // one point list per lane, in file order
  TIntList SeaLaneKinds;
  TStringList SeaLaneNames;
  TIntList SeaLaneOrigins;       // cache: region under each lane's first point (-1 none)
  TIntList SeaLaneDestinations;  // cache: region under each lane's last point

  // Reads every "rgn" file directly in Folder; see the region loader.
  void LoadRegions(const std::string& Folder);
  // Reads the sea lanes of a map file.
  void LoadFromFile(const std::string& FileName);

  // The region of that UID; out of range a critical report and nil.
  TRegionDef* Get(int32_t UID) const;
  // True when the region at every position i exists and has UID i.
  bool CheckSequence() const;
  int32_t Add(std::unique_ptr<TRegionDef> Region) {
    return TObjectList<TRegionDef>::Add(std::move(Region));
  }

  // UID of the region under the lane's first (last) point, -1 when none; a lane index past
  // the last is a critical report and -1.
  int32_t GetSeaLaneOrigin(int32_t Lane);
  int32_t GetSeaLaneDestination(int32_t Lane);
  // The kind of the lane whose point list is that very object; -1 when it is none of them.
  int32_t GetSeaLaneKind(const TListCoo* Points) const;
  // UID of the first region, in UID order, whose box and outline hold the point; -1 none.
  int32_t RegionAtPoint(int32_t X, int32_t Y) const;

private:
  // Fills an empty cache with the region under each lane's first (last) point.
  void FillLaneCache(TIntList& Cache, bool LastPoint) const;
  // The cached end of a lane, the cache filled on first use; a lane past the last is a
  // critical report of Location and -1.
  int32_t LaneEnd(TIntList& Cache, bool LastPoint, int32_t Lane, const char* Location);
};

// The region definitions of the run; nil until the start-up loads them.
extern TMap* RegionDefs;  // non-owning: the module data holds the map
