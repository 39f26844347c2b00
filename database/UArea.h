// Areas group regions: the level 1 areas are the theaters (Grand Areas), the level 0 areas
// the Mid Areas; every playable region belongs to one of each. The global area list is read
// from the module's "Areas.ini" (region lists, "§" includes of other areas) and
// "AreasExtInfos.ini" (display and AI attributes); the theaters are its Grand Areas. Every
// faction also keeps an area list of its own, built from copies of the theaters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "platform/UObjectList.h"

class TRegionDef;
class TRegion;
class TArea;

using TAreaRefs = std::vector<TArea*>;  // areas referred to, not owned

class TArea : public TIntList {
public:
  TArea() = default;

  int32_t UID = 0;
  std::string Name;
  int32_t Hierarchy = 0;  // 1 Grand Area, 0 Mid Area, -1 not given
  TColor Color = 0;
  int32_t Kind = 0;       // 0 land, 2 naval, -1 not given (decided by the map)
  std::string InternalName;
  int32_t OverallHarshness = 0;
  bool South = false;
  std::string OutlineImg, SmlOutlineImg, MedOutlineImg;
  int32_t CooX = 0, CooY = 0;
  int32_t Coo3X = 0, Coo3Y = 0;
  int32_t CachePriority = 0;
  TIntList SubAreas;      // areas included with "§", in the order they were resolved
  bool AllWater = false;  // a Grand Area without any land region
  // The AI's evaluation block.
  int32_t EvalCount1 = 0, EvalCount2 = 0, EvalCount3 = 0, EvalCount4 = 0;
  double Ratio1 = 0, Ratio2 = 0, Ratio3 = 0, Ratio4 = 0;
  TRegionDef* EvalRegion1 = nullptr;
  TRegionDef* EvalRegion2 = nullptr;
  TIntList CoreRegions;
  // OverlappingAreas: the faction's other theaters sharing a region; NeighbourAreas: the areas
  // of the same level linked to this one, built with the game world.
  TAreaRefs OverlappingAreas, NeighbourAreas, OtherAreas;
  // The power figures of a faction's AI theater (on a map area: of the faction computed last).
  int32_t OwnPowLand = 0, OppPowLand = 0, OwnPowNav = 0, OppPowNav = 0;
  int32_t CoreOwnPowLand = 0, CoreFreePowLand = 0, CoreOppPowLand = 0, CoreOwnPowNav = 0, CoreOppPowNav = 0;
  int32_t CoreFamily0Count = 0, CoreSubTypeCountA = 0, CoreSubTypeCountB = 0, TransportPoints = 0;
  int32_t CoreUnitPower = 0, CoreOwnValue = 0, CoreAllValue = 0;
  double LandRatio = 1.0, LandCoreRatio = 1.0, NavRatio = 1.0, NavCoreRatio = 1.0;
  std::string RegionText;  // the "ListParams" text, includes resolved
  // The AI's evaluation of a faction's theater: the threat weighed by the regions' values, the
  // faction's views of its remarkable regions (not owned; nil until evaluated), whether its
  // landings may stage this turn, and whether it is weighed by its naval ratio.
  int32_t InitialThreat = 0;
  TRegion* MaxNeedRegion = nullptr;
  TRegion* MaxValRegion = nullptr;
  TRegion* MaxPickRegion = nullptr;
  TRegion* HQRegion = nullptr;
  TRegion* NavalGatheringRegion = nullptr;
  bool StagingEnabled = false;
  bool NavalMark = false;

  bool HasRegion(int32_t Region) const { return Contains(Region, false); }
  int32_t GetRegionCount() const { return Count(); }
  int32_t GetRegion(int32_t Index) const { return GetInt(Index); }
  bool IsLand() const { return Kind == 0; }
  bool IsGrandArea() const { return Hierarchy == 1; }
  bool IsCoreRegion(int32_t Region) const { return CoreRegions.Contains(Region, false); }
  // Land regions (by the map) among the area's regions, or its core regions when UseCore.
  int32_t CountLandRegions(bool UseCore) const;
  // Copies the regions; from an area also its identity, kind, attributes, sub-areas and
  // neighbour references.
  void CopyFrom(const TIntList& Source) override;
  // The area's regions plus every region within Steps links of them (not passing through
  // Exclusion), sorted by their decimal texts.
  void Expand(int32_t Steps, bool RebuildText, const TIntList* Exclusion);
  void RebuildText();
  void ResetEvaluation();
  // The power figures to 0, the ratios to 1.0 and no overlapping theater. The neighbour areas
  // stay: the game world built them once and the theater set-up reads them.
  void ResetAIValues();
  double GetAIRatio() const { return AllWater ? Ratio2 : Ratio1; }
};

class TAreas : public TObjectList<TArea> {
public:
  // An empty list (a faction's own areas).
  TAreas() = default;
  // Reads the areas of AreasFile, then the extended attributes of AreasExtInfosFile.
  TAreas(const std::string& AreasFile, const std::string& AreasExtInfosFile);

  // Largest CachePriority of the areas holding each region, by region UID.
  std::vector<int32_t> CachePriorities;

  void LoadExtendedInfos(const std::string& FileName);
  // The area at position UID; out of range an error report and nil.
  TArea* Get(int32_t UID) const;
  // The first area carrying UID (linear scan); nil when none.
  TArea* GetByUID(int32_t UID) const;
  bool RegionInList(int32_t Area, int32_t Region) const;
  // The area at the region's GrandArea; nil when it has none.
  TArea* GetGrandArea(int32_t Region) const;
  void GetOverlappingAreas(const TArea* Area, TAreaRefs& List) const;
  void GetNeighbourAreas(const TArea* Area, const TAreaRefs& Candidates, TAreaRefs& List) const;
  void GetNeighbourAreasOf(const TArea* Area, const TIntList& AreaUIDs, TAreaRefs& List) const;
  int32_t GetCachePriority(int32_t Region) const;
  // Every area's NeighbourAreas, in list order: the other areas of its level with a region
  // linked to one of its regions.
  void BuildNeighbourAreas();
  int32_t Add(std::unique_ptr<TArea> Area) { return TObjectList<TArea>::Add(std::move(Area)); }
};

// The Grand Areas, referred to.
class TTheaters {
public:
  TAreaRefs Items;
  void Fill(const TAreas& Areas);
  void Add(TArea* Area) { Items.push_back(Area); }
  TArea* Get(int32_t Index) const { return Items.at(static_cast<size_t>(Index)); }
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  int32_t IndexOf(const TArea* Area) const;
  // The theater whose UID is the region's GrandArea; nil when none.
  TArea* GetByRegion(int32_t Region) const;
};

// The global lists; nil until the start-up loads them. Non-owning: the module data holds them.
extern TAreas* Areas;
extern TTheaters* Theaters;

// Start-up step, right after the terrain definitions: the areas of the module's GameData
// folder, then the theaters.
void LoadAreasAndTheaters();
// Program end.
void FreeAreasAndTheaters();
