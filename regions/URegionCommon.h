// The region commons: the state of each map region that all factions share (owner, stocks
// and productions, shared loyalty, victory points, blockade, the groups and structures of
// every faction present, per-faction records, the overlay of the map export and the
// region's dynamic graphics), one per region definition, kept by the running game in one
// map-wide list whose position of an item is its region UID. Saved as "{GlobalRegionData}".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "platform/UObjectList.h"

class TMap;
class TRegionDef;
class TFaction;
class TFactions;
class TGroup;
class TListCoo;
class TRegionCmns;
class TStructures;
class TWorld;

// A per-faction record of a region, or (in BorderInfos) one piece of the region's border.
class TRegionInfos : public TObject {
public:
  explicit TRegionInfos(class TRegionCmn* ACmn) : Cmn(ACmn) {}
  // Caches of the faction's detection and supply-using units in the region (-1 stale);
  // they are filled by the region view operations and the stack counts, built later.
  int32_t LandDetect = -1;
  int32_t NavalDetect = -1;
  int32_t GroupsValue = -1;
  class TRegionCmn* Cmn = nullptr;
  int32_t RegionUID = -1;
  TFaction* Faction = nullptr;
  int32_t InfoControl = 0;  // the faction's control when the record was made
  int32_t InfoLoyalty = 0;  // and its loyalty
  uint8_t BorderStatus = 0;  // 0 nothing, 1 water side, 2 same owner, 3 different owners
};

constexpr int32_t SupplyFlowCount = 12;

class TRegionCmn : public TUIDObject {
public:
  // A common of the map's region RegionUID, not yet in any list.
  explicit TRegionCmn(int32_t RegionUID);
  // The common of Map's region RegionUID in Cmns; a closed region (kind 1) is blocked.
  TRegionCmn(int32_t RegionUID, TRegionCmns* ACmns);
  ~TRegionCmn() override;
  TRegionCmn(const TRegionCmn&) = delete;
  TRegionCmn& operator=(const TRegionCmn&) = delete;

  TRegionCmns* Cmns = nullptr;
  TFaction* Owner = nullptr;  // set only by the owner computation
  int32_t SupplyStock = 0, AmmoStock = 0, PowerStock = 0;
  int32_t SupplyProd = 0, AmmoProd = 0, PowerProd = 0;
  int32_t MoneyProd = 0, WSUProd = 0, ConsProd = 0;
  int32_t Loyalty = -1;  // -1 not set
  int32_t CivLevel = 0;
  int32_t Development = 0;
  std::string PlannedCityName;
  int32_t PopTotal = 0;
  int32_t PopAristos = 0, PopUpper = 0, PopMiddle = 0, PopWorkers = 0, PopPeasants = 0,
          PopServiles = 0;
  int32_t PopEducation = 0, PopMilitancy = 0, PopContentment = 0;
  int32_t PopBehavior = 0;
  // Supply received, sent, ammunition received, sent, power received, sent, six reserved.
  std::array<int32_t, SupplyFlowCount> SupplyFlow{};
  std::vector<TGroup*> Groups;              // every faction's groups here, not owned
  std::unique_ptr<TStructures> Structures;  // every faction's structures here, not owned
  TObjectList<TRegionInfos> Infos;          // one per faction with a view of the region
  TObjectList<TRegionInfos> BorderInfos;    // one per border piece
  TSupplyInfos SupplyInfos;                 // the host's supply-distribution work list
  int32_t OverlayMode = 0;                  // 0 none, 1 one colour and image, 2 two
  uint32_t OverlayColor = 0;
  std::string OverlayImage;
  uint32_t OverlayColor2 = 0;
  std::string OverlayImage2;
  int32_t FogState = -1;  // -1 not computed, 0 visible, 1 fogged
  int32_t SeaLaneWeight = 0;
  std::vector<const TListCoo*> SeaLanesFrom;  // point lists of the lanes starting here
  std::vector<const TListCoo*> SeaLanesTo;    // and ending here; owned by the map
  int32_t SupplySourceState = -1;
  int32_t Forage = 0;
  int32_t PendingLoyalty = 0;
  int32_t VP = 0;
  int32_t BlockState = 0;  // 0 open; anything else closes the region
  int32_t TransportLvl = 0;
  bool DistribListMade = false;
  int32_t SupplyDemand = 0, AmmoDemand = 0, PowerDemand = 0;
  int32_t CityStyle = 0;
  // The turn's battles (BattleItems) come with the battle engine.
  TDoubleList ReligionPerc, EthnicPerc, ResSites, KnownResSites;
  // Per dynamic graphic of the region: images, terrain (-1 overrides nothing), place, tip.
  std::vector<std::string> DynImages, DynAltImages;
  std::vector<int32_t> DynTerrains, DynXs, DynYs;
  std::vector<std::string> DynTooltips;

  // The region definition of UID; nil (after the map's report) when none.
  TRegionDef* GetRegionDef() const;

  void SetSupplyStock(int32_t V) { SupplyStock = V < 0 ? 0 : V; }
  void SetAmmoStock(int32_t V) { AmmoStock = V < 0 ? 0 : V; }
  void SetPowerStock(int32_t V) { PowerStock = V < 0 ? 0 : V; }
  void SetMoneyProd(int32_t V) { MoneyProd = V < 0 ? 0 : V; }
  void SetWSUProd(int32_t V) { WSUProd = V < 0 ? 0 : V; }
  void SetConsProd(int32_t V) { ConsProd = V < 0 ? 0 : V; }
  // Clamps the stored loyalty into -1 .. 100 and answers it.
  int32_t GetLoyalty();
  void SetLoyalty(int32_t V);
  int32_t GetCivLevel() const { return CivLevel; }
  void SetCivLevel(int32_t V);
  void SetDevelopment(int32_t V);

  // The stack look-ups of the common (GetGroupByUID, GetSupplyUsersNb) come with the stacks.

  // Rebuilds the region's lists from every faction's view (flags 16 or 4), then its
  // dynamic graphics; nothing while the list is busy. True.
  bool Update(int32_t Flags);
  // The owner of the region's exclusive structures, else the faction of highest control.
  // The owner computation comes with the region update and its queries; until then the
  // owner stays as it is.
  void CalcOwner();
  // Rebuilds the six dynamic-graphic arrays from the list's dynamic graphics of the region.
  void UpdateDynGraphics();

  // Appends the "{GlobalRegionData}" block; false for no list.
  bool Serialize(TStringList* Dest) const;
  // Reads one "{GlobalRegionData}" block; false (reported, nothing changed) when the block
  // is not one or is short.
  bool UnSerialize(const TStringList* Lines);

private:
  friend class TRegionCmns;
  void Init(TRegionCmns* ACmns);
  // Empties the lists the views feed, then takes every faction's view of the region; Step
  // names the faction at work for the failure report (in the whole-map pass's words).
  void CollectViews(std::string& Step, bool WholeMap);
  // Each faction's existing view refreshes its siege flag.
  void UpdateViewsBesieged(std::string& Step);
};

// The map-wide list of region commons; item i has UID i.
class TRegionCmns : public TObjectList<TRegionCmn> {
public:
  TRegionCmns() = default;
  // One common per region definition of Map, in UID order, in World's game (nil: a list of
  // no game, whose passes see no faction).
  explicit TRegionCmns(TMap& Map, TWorld* World = nullptr);
  ~TRegionCmns() override;

  int32_t TotalVP = -1;  // cached, -1 until computed
  // The dynamic region graphics of the map: key the region UID, text "image|alternate
  // image|terrain|X|Y|tooltip|PH1|PH2|PH3|PH4|PH5|PH6".
  TMixedDoubleList DynGraphics;
  TFactions* Factions = nullptr;
  // The victory-point records (VPInfos) are built with the region queries.
  TWorld* World = nullptr;
  TMap* Map = nullptr;
  // While set, the passes do nothing and report success (the host moves units around).
  bool Busy = false;

  // Appends and re-sorts by UID; answers the position it was appended at.
  int32_t Add(std::unique_ptr<TRegionCmn> Item);
  // Plain access by position: a position outside the list raises the list's index error.
  TRegionCmn* Get(int32_t Index) const { return TObjectList<TRegionCmn>::Get(Index); }
  // The common of a region UID: nil for a UID outside the list (reported) and, with
  // "FullDebug" on, for an item whose UID differs from its position.
  TRegionCmn* Fetch(int32_t UID) const;
  // The region UID of a "{GlobalRegionData}" block: -1 (reported) when it names no common.
  int32_t GetUIDFromSerializedRegion(const TStringList* Lines) const;
  // The game reader's step for one block: the common the block names reads it. A block
  // naming no common is skipped (false), leaving every common as it was.
  bool ReadRegionBlock(const TStringList* Lines);
  // One region's rebuild (flags 16 or 4), or its dynamic graphics only.
  bool Update(int32_t UID, int32_t Flags);
  bool BaseUpdates();
  bool BlockadeUpdates();
  bool CalcSeaLanes();
  void ClearOverlays();
  // The faction's record in the region's infos; nil when none.
  TRegionInfos* GetRegionInfos(int32_t UID, const TFaction* Faction) const;
  TFaction* GetOwner(int32_t RegionUID) const;
  void AddDynGraphic(int32_t RegionUID, const std::string& Image, const std::string& AltImage,
                     int32_t TerrainUID, int32_t X, int32_t Y, const std::string& Tooltip);
  void RemDynGraphic(int32_t RegionUID, const std::string& Text);
  // The stock report comes with the region stocks (it asks which regions hold stocks).

  // The local player's faction of the game; nil when none.
  TFaction* PlayerFaction() const;
  // The game's faction list; nil for a list of no game.
  TFactions* FactionList() const;
};
