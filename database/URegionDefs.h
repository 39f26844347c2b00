// The map as the rest of the system sees it: the loaded map plus the attachment of every
// region to its theater and Mid Area, and the questions asked about regions (land or water,
// navigable, neighbours, crossings, range, distance, colour). Regions are named by UID and
// looked up with TMap::Get, so a UID outside the map gets that lookup's report.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "core/UKeyedLists.h"
#include "database/UMap.h"
#include "database/UTerrainDef.h"

class TAreas;

class TRegionDefs : public TMap {
public:
  // An empty map (tests add regions, then call AttachAreas).
  TRegionDefs() = default;
  // Loads the map (regions of RegionsFolder, sea lanes of the GameData folder's "Map.ini"),
  // then attaches the regions to the global areas.
  explicit TRegionDefs(const std::string& RegionsFolder);
  TRegionDefs(const std::string& RegionsFolder, const std::string& MapFile);

  // Strips the accents of the names for the languages that want it, writes every region's
  // GrandArea and MidArea from the areas, decides the areas' kinds and reports the playable
  // regions left without a Grand or Mid Area.
  void AttachAreas(TAreas* AreaList);

  // ---- Terrain of a region ----
  TTerrainDef* GetTerrainDef(int32_t Region) const;
  std::string GetTerrainName(int32_t Region) const;
  int32_t GetHideBonus(int32_t Region, int32_t Weather) const;
  bool IsLand(int32_t Region) const;
  // IsLand of a region whose terrain overrides are Overrides, those the world services hold
  // for it: for a pass over the region commons, which have them in hand. A region and a current
  // terrain the lists hold are read in place (the computer player's pickers ask it of hundreds
  // of candidates); anything else is asked of IsLand, which reports it. The overrides given are
  // the region's own only where the list's place holds that region.
  bool IsLandUnder(int32_t Region, const std::vector<int32_t>& Overrides) const {
    if (Region >= 0 && Region < Count() && TerrainDefs)
      if (const TRegionDef* R = TObjectList<TRegionDef>::Get(Region); R && R->UID == Region) {
        const int32_t Land = LandOfListedTerrain(TRegionDef::CurrentTerrain(R->TerrainType, Overrides));
        if (Land >= 0) return Land == 1;
      }
    return IsLand(Region);
  }
  bool IsWater(int32_t Region) const { return !IsLand(Region); }
  bool IsNavigable(int32_t Region, int32_t Weather) const;
  bool IsNotNavigable(int32_t Region, int32_t Weather) const;
  bool IsOcean(int32_t Region) const;
  bool IsRiver(int32_t Region) const;

  // ---- Neighbours ----
  // Water neighbours a ship can enter in their current weather (move type Ocean when
  // UseOcean, else AllWater). List nil: critical report.
  void GetAdjWaterRegionsList(int32_t Region, TIntList* List, bool UseOcean) const;
  void GetAdjLandRegionsList(int32_t Region, TIntList* List, bool IgnoreCrossings) const;
  int32_t CountAdjLandRegions(int32_t Region, bool IgnoreCrossings) const;
  int32_t GetAdjWaterTerrainType(int32_t Region) const;
  bool IsCoastal(int32_t Region) const { return GetAdjWaterTerrainType(Region) != -1; }
  void CountAdjWaterByKind(int32_t Region, int32_t& Oceans, int32_t& Coastal,
                           int32_t& Shallow) const;
  // Region and every region within Steps links of it, not passing through Exclusion; List
  // becomes sorted (as decimal texts) without duplicates.
  void GetRegionsInRange(int32_t Region, TIntList& List, int32_t Steps, bool Clear,
                         const TIntList* Exclusion) const;
  void GetCommonRegion(int32_t A, int32_t B, TIntList* List) const;
  bool RegionAreLinked(int32_t A, int32_t B, bool NoCrossing21, bool NoCrossing26) const;
  TTerrainDef* GetCrossing(int32_t A, int32_t B) const;
  int32_t GetCrossingType(int32_t A, int32_t B) const;
  int32_t GetTransLink(int32_t Region, int32_t Key) const;

  // ---- Display and distance ----
  std::string GetTerrainTexture(int32_t Region) const;
  TColor GetTerrainColor(int32_t Region, bool CapAlpha) const;
  int32_t GetTravelEstimate(int32_t A, int32_t B) const;
  void FindRegionsByNamePrefix(const std::string& Prefix, TMixedDoubleList& List) const;

private:
  // The region's current terrain UID; -1 (after the look-up's report) for no region.
  int32_t TerrainUIDOf(int32_t Region) const;
  // Of a terrain UID read from the list at once: 1 land, 0 water or an empty place, -1 outside
  // the list (left to the look-ups, which report it). The terrains must be loaded.
  int32_t LandOfListedTerrain(int32_t Terrain) const {
    if (Terrain < 0 || Terrain >= TerrainDefs->Count()) return -1;
    const TTerrainDef* T = TerrainDefs->TObjectList<TTerrainDef>::Get(Terrain);
    return T && T->Kind == 0 ? 1 : 0;
  }
};

// The global map as TRegionDefs; nil while it is not loaded (or was loaded as a bare TMap).
TRegionDefs* GetRegionDefs();

// Start-up step, after the areas: the global map (RegionDefs) as TRegionDefs.
void LoadRegionDefs();

// The map background image that the front end sets when it loads its screen elements;
// every region is filled with it.
extern std::string MapBackgroundImage;
