// The region commons: the state of each map region that all factions share (owner, stocks
// and productions, shared loyalty, victory points, blockade, the groups and structures of
// every faction present, per-faction records, the overlay of the map export and the
// region's dynamic graphics), one per region definition, kept by the running game in one
// map-wide list whose position of an item is its region UID. Saved as "{GlobalRegionData}".
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "core/USharedRecords.h"
#include "platform/UObjectList.h"

class TMap;
class TRegionDef;
class TFaction;
class TFactions;
class TGroup;
class TLineSpan;
class TListCoo;
class TRegionCmns;
class TStructure;
class TStructures;
class TSubUnit;
class TUnit;
class TWorld;
class TTextWriter;
class TSubUnit;

// How the stacks of each other faction stand toward one faction (whether their faction is its
// enemy, its ally), each faction asked once and kept for the power queries of many regions: a
// look-up of the pair's relation per stack otherwise. Valid while no relation changes.
class TRelationMemo {
public:
  explicit TRelationMemo(const TFaction& Faction) : FFaction(Faction) {}
  // Of->IsEnemy (IsAlly) of the faction.
  bool Enemy(const TFaction& Of) { return Entry(Of).Enemy; }
  bool Ally(const TFaction& Of) { return Entry(Of).Ally; }

private:
  struct TEntry {
    const TFaction* Of;
    bool Enemy, Ally;
  };
  const TEntry& Entry(const TFaction& Of);

  const TFaction& FFaction;
  std::vector<TEntry> FEntries;
  std::vector<int32_t> FSlots;  // open addressing by the faction's address: place + 1, 0 free
};

// A per-faction record of a region, or (in BorderInfos) one piece of the region's border.
class TRegionInfos : public TObject {
public:
  explicit TRegionInfos(class TRegionCmn* ACmn) : Cmn(ACmn) {}
  // One per faction and region, made and freed with a game: room from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;
  // Caches of the faction's detection and supply-using units in the region (-1 stale),
  // filled on first read from the faction's view and the region's stacks.
  int32_t LandDetect = -1;
  int32_t NavalDetect = -1;
  int32_t GroupsValue = -1;
  class TRegionCmn* Cmn = nullptr;
  int32_t RegionUID = -1;
  TFaction* Faction = nullptr;
  int32_t InfoControl = 0;  // the faction's control when the record was made
  int32_t InfoLoyalty = 0;  // and its loyalty
  uint8_t BorderStatus = 0;  // 0 nothing, 1 water side, 2 same owner, 3 different owners

  // ---- region update and queries ----
  // The faction's detection in the region for land and sea stacks, its friends' included
  // (its view is made when missing), and its units using supply there; cached until the
  // record is made anew.
  int32_t GetLandDetect();
  int32_t GetNavalDetect();
  int32_t GetGroupsValue();
  // ---- end of region update and queries ----
};

constexpr int32_t SupplyFlowCount = 12;

// The first stack of that UID among Groups when it is the faction's; one of that UID of
// another faction is reported critically under Label (with the region) and gives nil.
TGroup* FindFactionGroup(const std::vector<TGroup*>& Groups, int32_t FactionUID, int32_t GroupUID,
                         const char* Label, int32_t RegionUID);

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
  // What a rebuild of the region's lists writes, right after the fields it reads first: a
  // region entry rebuilds two regions, and these spread further down the common cost it a
  // trip to memory per line more.
  std::vector<TGroup*> Groups;              // every faction's groups here, not owned
  std::unique_ptr<TStructures> Structures;  // every faction's structures here, not owned
  TObjectList<TRegionInfos> Infos;          // one per faction with a view of the region
  // Per dynamic graphic of the region: images, terrain (-1 overrides nothing), place, tip.
  // Beside the lists above: every rebuild of the region's lists empties these too.
  std::vector<std::string> DynImages, DynAltImages;
  std::vector<int32_t> DynTerrains, DynXs, DynYs;
  std::vector<std::string> DynTooltips;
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
  uint8_t TurnFlag = 0;  // the per-turn flag, cleared by the host before the pre-turn phases
  // The battles fought here on the day: one entry per faction that took part, with its
  // battle summary text; the day's replay shots read them, then the list is emptied.
  struct TBattleItem {
    int32_t FactionUID = -1;
    int32_t Value = 0;
    std::string Summary;
  };
  std::vector<TBattleItem> BattleItems;
  TDoubleList ReligionPerc, EthnicPerc, ResSites, KnownResSites;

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

  // The stack of that UID among the region's stacks when it is the faction's; a stack of
  // that UID of another faction is reported and gives nil.
  TGroup* GetGroupByUID(int32_t FactionUID, int32_t GroupUID) const;

  // Rebuilds the region's lists from every faction's view (flags 16 or 4), then its
  // dynamic graphics; nothing while the list is busy. True.
  bool Update(int32_t Flags);
  // The owner of the region's exclusive structures, else the faction of highest control;
  // nil when neither exists.
  void CalcOwner();
  // Rebuilds the six dynamic-graphic arrays from the list's dynamic graphics of the region.
  void UpdateDynGraphics();

  // ---- region update and queries ----
  // Rebuilds the border records from the definition's border pieces when Force is set or
  // there are none yet; nothing while the list is busy.
  void CalcBorders(bool Force);
  // The units using supply in the faction's stacks here.
  int32_t GetSupplyUsersNb(int32_t FactionUID) const;
  // ---- end of region update and queries ----

  // ---- population ----
  // Class order of every class-wise operation: serviles, peasants, workers, middle class,
  // upper class, aristocrats. The classes hold counts only from "rulSocialMode" 2 on.
  static constexpr int32_t PopClassCount = 6;
  using TClassValues = std::array<int32_t, PopClassCount>;
  using TClassFlags = std::array<bool, PopClassCount>;
  // The contentment change the national market brought this turn, for the population window.
  int32_t ContentmentChange = 0;
  // What the host's population phases changed this turn, for the population window (not
  // saved): education; militancy, and militancy and contentment through the police under
  // martial law; contentment from its trend, from militancy, from religion and from ethnic
  // group.
  int32_t EducationChange = 0;
  int32_t MilitancyChange = 0, PoliceMilitancyChange = 0, PoliceContentmentChange = 0;
  int32_t BaseContentmentChange = 0, MilitancyContentmentChange = 0, ReligionContentmentChange = 0,
          EthnicContentmentChange = 0;
  // The class of that position in class order (0 serviles .. 5 aristocrats).
  int32_t& PopClass(int32_t Class);
  // From "rulSocialMode" 2 on, the sum of the classes (stored first); else the stored total.
  int32_t GetPopTotal();
  int32_t GetPopTotalRaw() const { return PopTotal; }
  void SetPopTotalRaw(int32_t V);
  void ResetPopulation();
  void SetPopServiles(int32_t V);
  void SetPopPeasants(int32_t V);
  void SetPopWorkers(int32_t V);
  void SetPopMiddle(int32_t V);
  void SetPopUpper(int32_t V);
  void SetPopAristos(int32_t V);
  // A class's share of the total in percent; 0 for an empty region.
  int32_t GetPopClassPerc(int32_t Class);
  int32_t GetPopServilesPerc() { return GetPopClassPerc(0); }
  int32_t GetPopPeasantsPerc() { return GetPopClassPerc(1); }
  int32_t GetPopWorkersPerc() { return GetPopClassPerc(2); }
  int32_t GetPopMiddlePerc() { return GetPopClassPerc(3); }
  int32_t GetPopUpperPerc() { return GetPopClassPerc(4); }
  int32_t GetPopAristosPerc() { return GetPopClassPerc(5); }
  void SetPopMilitancy(int32_t V);
  void SetPopContentment(int32_t V);
  void SetPopEducation(int32_t V);
  int32_t GetUrbanPop();
  int32_t GetRuralPop();
  // The needs of the region's structures (of every faction).
  int32_t GetPeasantsNeed() const;
  int32_t GetWorkersNeed() const;
  int32_t GetMiddleClassNeed() const;
  int32_t GetUpperClassNeed(bool IsCapital) const;
  // Adds Amount to one selected class, or spreads it head by head over several; false when
  // the region is empty, a single class would fall below 0 (it stays at 0) or heads are
  // left unspread.
  bool ChgPopulation(int32_t Amount, const TClassFlags& Classes);
  // Class-weighted changes, values per class in class order, in hundredths when asked.
  void ChgPopMilitancyEx(const TClassValues& Values, bool InHundredths);
  void ChgPopContentmentEx(const TClassValues& Values, bool InHundredths);
  void ChgPopEducationEx(const TClassValues& Values, bool InHundredths);
  // Changes weighted by the share of one ethnic group or religion; nothing when absent.
  void ChgPopDataByEthnic(int32_t EthnicUID, int32_t ContentValue, int32_t EducationValue,
                          int32_t MilitancyValue);
  void ChgPopDataByReligion(int32_t ReligionUID, int32_t ContentValue, int32_t EducationValue,
                            int32_t MilitancyValue);
  // The population lines of the "{GlobalRegionData}" record: development, total, classes,
  // mood and the religion and ethnic shares, written after the record's fixed lines only
  // when the region holds any of them (a reader that does not know them passes over them).
  // Reading takes them from lines From .. To - 1 by key; counts outside 0 .. the largest
  // 32-bit count are held within it and reported.
  void SerializePopulation(TTextWriter& W) const;
  void UnSerializePopulation(TLineSpan L, int32_t From, int32_t To);
  // ---- end of population ----

  // Appends the "{GlobalRegionData}" block; false for no list.
  bool Serialize(TStringList* Dest) const;
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W) const;
  // Reads one "{GlobalRegionData}" block; false (reported, nothing changed) when the block
  // is not one or is short.
  bool UnSerialize(const TStringList* Lines);
  // The same block read from views of its lines (a game file's bytes), without a copy of each.
  bool UnSerialize(TLineSpan Lines);

private:
  friend class TRegionCmns;
  // The step of a pass at work, for its failure report: Prefix, the faction's name (when a
  // faction is named) and Suffix. The text is made only when reported: the passes run at
  // every region entry.
  struct TStep {
    const char* Prefix = "";
    const TFaction* Faction = nullptr;
    const char* Suffix = "";
    std::string Text() const;
  };
  void Init(TRegionCmns* ACmns);
  // Empties the lists the views feed, then takes every faction's view of the region; Step
  // names the faction at work for the failure report (in the whole-map pass's words). The
  // info records are made anew in place (their caches stale), one per view in faction order.
  void CollectViews(TStep& Step, bool WholeMap);
  // Each faction's existing view refreshes its siege flag.
  void UpdateViewsBesieged(TStep& Step);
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
  // The stacks and structures of the faction's views leave the commons' lists: the faction
  // is about to free its views and stacks (it reads its record again); the commons hold them
  // again once they are computed anew.
  void ForgetFaction(const TFaction& Faction);
  bool BlockadeUpdates();
  bool CalcSeaLanes();
  void ClearOverlays();
  // Clears the per-turn flag of every region common.
  void ClearTurnFlag();
  // The faction's record in the region's infos; nil when none.
  TRegionInfos* GetRegionInfos(int32_t UID, const TFaction* Faction) const;
  TFaction* GetOwner(int32_t RegionUID) const;
  void AddDynGraphic(int32_t RegionUID, const std::string& Image, const std::string& AltImage,
                     int32_t TerrainUID, int32_t X, int32_t Y, const std::string& Tooltip);
  void RemDynGraphic(int32_t RegionUID, const std::string& Text);
  // One line per region holding stocks: "UID name (main structure - owner's nation): supply
  // / ammunition / power".
  void GetStockReport(TStringList& Lines) const;

  // ---- loyalty ----
  // Appends the UID of every faction with loyalty above 0 in the region; their sum.
  int32_t GetLoyaltyList(int32_t RegionUID, std::vector<int32_t>* List) const;
  TFaction* GetLoyalFaction(int32_t RegionUID) const;
  void InitPendingLoyalty();
  void ChangeLoyalty(TFaction* Faction, int32_t RegionUID, int32_t Amount, bool Immediate);
  void ChangeLoyaltyInList(TFaction* Faction, const TIntList& Regions, int32_t Amount,
                           bool Immediate);
  void LoyaltyOnCaptureCity(TFaction* Faction, int32_t RegionUID);
  // Moves every loyalty by at most 10 toward its pending value, with the loss and gain
  // messages of the owner.
  void CommitLoyalty();
  // The morale and victory points, and the engagement points, that a region's change of
  // hands brings its gainer and costs its loser, with their messages.
  void MoraleEventOnCaptureRegion(TFaction* Gainer, TFaction* Loser, int32_t RegionUID);
  void EngagementPtsEventOnCaptureRegion(TFaction* Gainer, TFaction* Loser, int32_t RegionUID);
  // Puts the faction's stacks in the region (and its allies' with WithAllies) outside the
  // structure; true when any was inside.
  bool EjectGroupsFromStructure(TFaction* Faction, int32_t RegionUID, bool WithAllies);
  // At the end of the turn, the owner's police (and its leaders' loyalty abilities) move the
  // pending loyalty of every region it holds without enemies in arms.
  void ChangeByMartialLaw();
  // ---- end of loyalty ----

  // ---- stocks, structures and sieges ----
  bool HasStocks(int32_t RegionUID) const;
  int32_t GetTotalStock(int32_t RegionUID) const;
  // Kind 0 supply, 1 ammunition, 2 power.
  int32_t GetStocksWant(int32_t RegionUID, int32_t Kind) const;
  bool CanSendStocks(int32_t RegionUID) const;
  bool WantsSupply(int32_t RegionUID) const;
  int32_t SpoilExcessStocks(int32_t RegionUID);
  // Each region's stocks grow by what the structures of its exclusive owner produce
  // ("rulSupply" 2 or more).
  void ProduceStocks();
  // The fate of the region's stocks when the gaining faction takes its structures: burned by
  // a passing stack on order 29, else partly captured (the rest of the stocks stay).
  void OnCaptureSupply(int32_t GainingFactionUID, int32_t RegionUID);
  bool HasStructures(int32_t RegionUID) const;
  TStructure* GetCity(int32_t RegionUID) const;
  TStructure* GetFort(int32_t RegionUID) const;
  TStructure* GetDepot(int32_t RegionUID) const;
  TStructure* GetHarbor(int32_t RegionUID) const;
  int32_t GetCityLevel(int32_t RegionUID) const;
  int32_t GetFortLevel(int32_t RegionUID) const;
  int32_t GetDepotLevel(int32_t RegionUID) const;
  int32_t GetHarborLevel(int32_t RegionUID) const;
  // The owner of the last exclusive structure in list order; nil when none.
  TFaction* GetStrucOwner(int32_t RegionUID) const;
  TStructure* GetMainStruc(int32_t RegionUID) const;
  TFaction* GetCityOwner(int32_t RegionUID, TStructure** Structure) const;
  bool HasCityScapeStruc(int32_t RegionUID) const;
  bool HasEnemyStruc(int32_t FactionUID, int32_t RegionUID, bool OwnerOnly) const;
  bool HasAlliedStruc(int32_t FactionUID, int32_t RegionUID, bool OwnerOnly) const;
  bool IsStrucOwnerInAlliance(TFaction* Faction, int32_t RegionUID) const;
  bool IsStrucOwnerFriendly(int32_t FactionUID, int32_t RegionUID) const;
  int32_t GetEnemyFortLevel(int32_t FactionUID, int32_t RegionUID) const;
  TStructure* GetDockableHarbor(int32_t FactionUID, int32_t RegionUID) const;
  int32_t GetEnemyHarborLevel(int32_t FactionUID, int32_t RegionUID) const;
  // A group that is not passive and a group (with IgnorePassive one that is not passive
  // either) whose factions are at war; false for at most one group. One of the region
  // queries, built here for the siege state that reads it.
  bool HasHostileGroups(int32_t RegionUID, bool IgnorePassive) const;
  // 0 not besieged, 1 besieged, 2 fort partly breached, 3 breached.
  int32_t GetSiegeState(int32_t RegionUID) const;
  // Puts every group standing inside a structure outside when the region has no structure
  // drawn in the city scape. False.
  bool CheckInCSGroups(int32_t RegionUID);
  // The besieging and the besieged land groups of the structures' owner; false (both lists
  // empty) when there is no siege: a friendly group outside the structure breaks it.
  bool GetSiegeGroups(int32_t RegionUID, std::vector<TGroup*>& Besiegers,
                      std::vector<TGroup*>& Besieged) const;
  // ---- end of stocks, structures and sieges ----


  // ---- ethnic and religion shares ----
  int32_t GetMainEthnic(int32_t RegionUID) const;
  int32_t GetMainReligion(int32_t RegionUID) const;
  int32_t GetSecondEthnic(int32_t RegionUID) const;
  int32_t GetEthnicShare(int32_t RegionUID, int32_t UID) const;
  int32_t GetReligionShare(int32_t RegionUID, int32_t UID) const;
  int32_t GetEthnicSharesTotal(int32_t RegionUID) const;
  int32_t GetReligionSharesTotal(int32_t RegionUID) const;
  // Drawn weighted by share; the lowest integer when nothing can be drawn.
  int32_t GetRandomEthnic(int32_t RegionUID, bool ExcludeMain) const;
  int32_t GetRandomReligion(int32_t RegionUID, bool ExcludeMain) const;
  // Adds Amount to the share, then rescales the others to 100 over the new total.
  void ChangeEthnicShare(int32_t RegionUID, int32_t UID, int32_t Amount);
  void ChangeReligionShare(int32_t RegionUID, int32_t UID, int32_t Amount);
  // ---- end of ethnic and religion shares ----

  // ---- region update and queries ----
  // Every list query walks its regions in list order and each common's groups in order
  // (grouped by faction in faction-list order); ties go to the first found. "At war" is
  // asked of the group's (record's, city owner's) faction unless said otherwise; "friendly"
  // includes the faction itself.
  // The victory-point records of the map (region, holder UID or -1, points), for the display.
  TObjectList<TVPInfos> VPInfos;

  // Sums over the listed regions. A fixed unit counts its power times Coef1..Coef4 by the
  // absolute value of its fix type (1..4; CoefOther else), div 100.
  int32_t GetUnitsPowerInRegions(const TIntList& Regions, int32_t FactionUID, int32_t UnitKind,
                                 int32_t Coef1, int32_t Coef2, int32_t Coef3, int32_t Coef4,
                                 int32_t CoefOther) const;
  int32_t GetAlliedUnitsPowerInRegions(const TIntList& Regions, int32_t FactionUID,
                                       int32_t UnitKind, int32_t Coef1, int32_t Coef2,
                                       int32_t Coef3, int32_t Coef4, int32_t CoefOther) const;
  int32_t GetEnemyUnitsPowerInRegions(const TIntList& Regions, int32_t FactionUID,
                                      int32_t UnitKind, int32_t Coef1, int32_t Coef2,
                                      int32_t Coef3, int32_t Coef4, int32_t CoefOther) const;
  int32_t GetUnitsCmdCostInRegions(const TIntList& Regions, int32_t FactionUID, int32_t UnitKind,
                                   int32_t FixedPercent) const;
  // Kind -1: every kind. UsableOnly leaves out groups holding only sub-type 5 and lone-leader
  // units (and empty ones).
  int32_t GetNumOfOwnedGroupsInArea(const TIntList& Regions, int32_t FactionUID, int32_t Kind,
                                    bool UsableOnly) const;
  int32_t GetNumOfEnemyGroupsInArea(const TIntList& Regions, int32_t FactionUID, int32_t Kind,
                                    bool UsableOnly) const;
  int32_t GetNumOfUnitsSubTypesInArea(int32_t FactionUID, const TIntList& Regions,
                                      const std::bitset<256>& SubTypes, bool Weighted) const;
  int32_t GetNumOfSubUnitsFamiliesInArea(int32_t FactionUID, const TIntList& Regions,
                                         const std::bitset<256>& Families, bool Weighted) const;
  // The same counts over regions already read from a list's lines (in its order).
  int32_t GetNumOfSubUnitsFamiliesInArea(int32_t FactionUID, const std::vector<int32_t>& Regions,
                                         const std::bitset<256>& Families, bool Weighted) const;
  // SubTypes 255: every element; 254: every element that is not a leader.
  int32_t GetNumOfSubUnitsSubTypesInArea(int32_t FactionUID, const TIntList& Regions,
                                         const std::bitset<256>& SubTypes, bool SkipFixed,
                                         bool AIAmphibiousOnly) const;
  int32_t GetNumOfSubUnitsSubTypesInArea(int32_t FactionUID, const std::vector<int32_t>& Regions,
                                         const std::bitset<256>& SubTypes, bool SkipFixed,
                                         bool AIAmphibiousOnly) const;
  int32_t GetNumOfSupplyUnitsInArea(int32_t FactionUID, const TIntList& Regions,
                                    bool IncludeNaval) const;
  int32_t GetTransportPointsInArea(int32_t FactionUID, const TIntList& Regions) const;
  int32_t GetTransportPointsInArea(int32_t FactionUID, const std::vector<int32_t>& Regions) const;

  // Strongest groups and random picks. TopList (when given) receives the N strongest;
  // Exclude (when given) lists groups left out.
  TGroup* GetMostPowEnemyGroupSeen(std::vector<TGroup*>* TopList, int32_t N,
                                   const TIntList& Regions, TFaction* Faction, int32_t Kind,
                                   bool SeenOnly, const std::vector<TGroup*>* Exclude) const;
  TGroup* GetMostPowOwnGroup(std::vector<TGroup*>* TopList, int32_t N, const TIntList& Regions,
                             TFaction* Faction, int32_t Kind, bool SkipFixed,
                             const std::vector<TGroup*>* Exclude) const;
  TGroup* GetStrongestAlliedGroup(TFaction* Faction, int32_t RegionUID, int32_t Kind) const;
  TGroup* GetRandomEnemyGroup(int32_t FactionUID, int32_t RegionUID, int32_t Kind) const;
  TFaction* GetStrongestFactionInRegion(int32_t Kind, int32_t RegionUID, TFaction* Faction,
                                        bool SkipPassive) const;
  TUnit* GetRandomEnemyUnit(int32_t Kind, int32_t RegionUID, int32_t FactionUID,
                            bool SkipPassive, bool NoLeadersOrSupply) const;

  // Cities, victory points and region value. The city lists are emptied, then filled in
  // area order.
  void GetEnemyCitiesInArea(TIntList* List, int32_t AreaUID, int32_t FactionUID,
                            bool VPOnly) const;
  void GetOwnedCitiesInArea(TIntList* List, int32_t AreaUID, int32_t FactionUID,
                            bool VPOnly) const;
  void GetFriendlyCitiesInArea(TIntList* List, int32_t AreaUID, int32_t FactionUID,
                               bool VPOnly) const;
  void GetFriendlyCitiesInList(const TIntList& Regions, TIntList* List, int32_t FactionUID,
                               bool VPOnly) const;
  void GetMidAreasWithOwnedVPCities(TIntList* List, int32_t FactionUID) const;
  // The regions with victory points, in UID order; their sum.
  int32_t GetVPRegionsOnMap(TIntList* List) const;
  int32_t GetCityLevelsSum(int32_t FactionUID, bool SkipBlocked) const;
  int32_t GetCityLevelsSumInArea(int32_t FactionUID, int32_t AreaUID, bool SkipBlocked) const;
  double GetAvgCityLevelInArea(int32_t FactionUID, int32_t AreaUID) const;
  // Computed once, over the open regions, and kept.
  int32_t GetTotalVP();
  int32_t GetVPInArea(int32_t AreaUID) const;
  int32_t GetControlledVP(int32_t FactionUID, int32_t RegionUID) const;
  int32_t GetControlledVPInArea(int32_t AreaUID, int32_t FactionUID) const;
  // The owner when the open region has points and, under the loyalty rule, the owner's
  // loyalty there reaches 51 or it keeps units of sub-type 0 or 3 there; else nil.
  TFaction* GetVPHolder(int32_t RegionUID) const;
  bool IsRegionHeld(int32_t FactionUID, int32_t RegionUID, bool IgnoreHolding) const;
  bool IsVPRegion(int32_t FactionUID, int32_t RegionUID) const;
  void BuildVPInfos();
  static int32_t GetVPClass(int32_t VP);  // 0; 1 up to 2; 2 for 3..5; 3 above
  // With ObjectiveMarks (as MarkObjectiveRegions makes them), a region of all factions left
  // unmarked is taken as no faction's capital or objective without asking each faction.
  int32_t GetRegionValue(const TFaction* Faction, int32_t RegionUID, bool AllFactions,
                         const std::vector<char>* ObjectiveMarks = nullptr) const;
  // By region: nonzero for each region that a faction of the list names among its capitals or
  // objectives (a key in another form than AddInt's names none).
  void MarkObjectiveRegions(std::vector<char>& Marks) const;
  int32_t GetRegionsValue(TFaction* Faction, int32_t AreaUID, bool CoreOnly,
                          bool AllFactions) const;

  // Leaders; nil when no group qualifies.
  TSubUnit* GetLeaderByAbiInArea(int32_t AreaUID, int32_t FactionUID, int32_t AbilityKind) const;
  TSubUnit* GetLeaderByAbiInRegion(int32_t FactionUID, int32_t RegionUID,
                                   int32_t AbilityKind) const;
  TSubUnit* GetLeaderByPrevalence(int32_t AreaUID, int32_t FactionUID, int32_t Kind,
                                  bool UseGHQCommander) const;

  // Region lists.
  void GetGroupsInRange(int32_t RegionUID, int32_t Kind, int32_t Range,
                        std::vector<TGroup*>& List) const;
  bool AllRegionsBlocked(const TIntList& Regions) const;
  void GetOwnedRegions(int32_t FactionUID, TIntList& List) const;

  // Control, loyalty and detection.
  int32_t GetFactionControl(int32_t RegionUID, const TFaction* Faction) const;
  int32_t GetFactionGroupsValue(int32_t RegionUID, const TFaction* Faction) const;
  int32_t GetControlList(int32_t RegionUID, TIntList* List) const;
  // EnemiesOfUID -1: among every faction.
  TFaction* GetMaxControlFaction(int32_t RegionUID, int32_t EnemiesOfUID) const;
  TFaction* GetMaxLoyaltyFaction(int32_t RegionUID, int32_t EnemiesOfUID) const;
  int32_t GetAlliedControl(const TFaction* Faction, int32_t RegionUID) const;
  // GetAlliedControl(Faction, RegionUID) >= Required, without a relation look-up where the
  // answer cannot depend on one: a need of 0 or less where no record holds a negative control.
  bool AlliedControlReaches(const TFaction* Faction, int32_t RegionUID, int32_t Required) const;
  int32_t GetEnemyControl(const TFaction* Faction, int32_t RegionUID) const;
  // Kind 0 land, 2 sea; any other kind 0.
  int32_t GetDetectValue(int32_t RegionUID, const TFaction* Faction, int32_t Kind) const;
  // The region's value, raised to each linked region's value less 1.
  int32_t GetDetectValueWithAdj(int32_t RegionUID, const TFaction* Faction, int32_t Kind) const;

  // Groups present in one region. Relation: 0 own, 1 friendly, 2 neutral, 3 at war, other
  // any; InCSType: 1 inside, 2 outside, other anywhere.
  int32_t CountGroupsOfKind(int32_t Kind, int32_t RegionUID) const;
  int32_t CountGroupsByFlags(int32_t Kind, TFaction* Faction, int32_t RegionUID,
                             int32_t Relation, int32_t InCSType, int32_t Flags) const;
  int32_t GetGroupsNbWithFilters(int32_t Kind, TFaction* Faction, int32_t RegionUID,
                                 int32_t Relation, int32_t InCSType, bool NotRetreatingOnly,
                                 bool SeenOnly) const;
  // The UIDs of the factions with groups of Kind, each once, ascending.
  void GetFactionWithUnitsList(int32_t Kind, int32_t RegionUID, TIntList* List,
                               bool SkipPassive, bool Clear) const;
  void GetCommerceShipFactions(int32_t RegionUID, std::vector<TFaction*>& List,
                               bool Clear) const;
  // Units (elements with CountElements) passing the flag filters.
  int32_t GetFriendlyGroupsNb(int32_t Kind, int32_t FactionUID, int32_t RegionUID,
                              int32_t Flags, bool CountElements) const;
  int32_t GetOwnedUnitsNb(int32_t Kind, int32_t FactionUID, int32_t RegionUID, int32_t Flags,
                          bool CountElements) const;
  int32_t GetEnemyGroupsNb(int32_t Kind, int32_t FactionUID, int32_t RegionUID, int32_t Flags,
                           bool CountElements) const;

  // Power, police and patrol in one region.
  int32_t GetEnemyPower(TFaction* Faction, int32_t RegionUID, int32_t Kind, bool SeenOnly,
                        bool EntrenchScaled) const;
  int32_t GetAlliedPower(TFaction* Faction, int32_t RegionUID, int32_t Kind) const;
  // The same, the relations read from Relations (made for the faction asking).
  int32_t GetEnemyPower(TFaction* Faction, int32_t RegionUID, int32_t Kind, bool SeenOnly,
                        bool EntrenchScaled, TRelationMemo& Relations) const;
  int32_t GetAlliedPower(int32_t RegionUID, int32_t Kind, TRelationMemo& Relations) const;
  int32_t GetPoliceValue(int32_t RegionUID, int32_t FactionUID, bool EnemiesOnly) const;
  int32_t GetPatrolValue(int32_t RegionUID, int32_t FactionUID, bool EnemiesOnly) const;
  // ---- end of region update and queries ----


  // The local player's faction of the game; nil when none.
  TFaction* PlayerFaction() const;
  // The game's faction list; nil for a list of no game.
  TFactions* FactionList() const;

  // ---- battle targets and reserves ----
  // The region-level services of a battle, called by the battle engine round by round:
  // targets, support and initiative, evasion, reserves, surprise and initiative values,
  // positions given up, and the rules-of-engagement coefficients. Answers the number of
  // target assignments made (a retaliation counts as one more).
  int32_t GiveGroupsTargets(int32_t RegionUID, int32_t Weather, int32_t Day, int32_t Round,
                            bool FirstRound);
  TGroup* GetTargetForGroup(TGroup* Group, int32_t RegionUID, int32_t FactionUID);
  TGroup* GetTargetingGroup(TGroup* Group, int32_t RegionUID);
  void GetTargetingGroups(TGroup* Group, std::vector<TGroup*>& List, int32_t RegionUID);
  bool RetaliateIfTargeted(TGroup* Group, int32_t RegionUID);
  int32_t GetTargetingPower(TGroup* Group, int32_t RegionUID);
  // Sum over the stacks that target Group of Round(1.5 x their combat units weighted by
  // command cost); 0 when none targets it.
  int32_t GetTargetingPressure(TGroup* Group, int32_t RegionUID);
  void GetFactionTargetingGroups(int32_t FactionUID, std::vector<TGroup*>& List,
                                 int32_t RegionUID);
  int32_t GetFactionTargetingPower(int32_t FactionUID, int32_t RegionUID);
  int32_t GetFactionEngagedPower(int32_t FactionUID, int32_t RegionUID);
  TSubUnit* GetFactionBestLeader(int32_t FactionUID, int32_t RegionUID);
  int32_t GetCommitChance(TGroup* Group, int32_t Round);
  void GetFactionsInBattle(int32_t RegionUID, std::vector<TFaction*>& List);
  void ClearDefendersTargets();
  void CheckOperationnalReserve(int32_t Day, int32_t Round, int32_t RegionUID);
  void RestoreReserves(int32_t RegionUID);
  void ResetGroupsBattleVals(int32_t RegionUID, int32_t Weather);
  void ResetSurprise(int32_t RegionUID);
  TGroup* GetBestInitiativeGroup(int32_t RegionUID);
  void CheckAbortPositions(int32_t RegionUID);
  int32_t GetRetreatingShare(int32_t FactionUID, int32_t RegionUID, int32_t Relation);
  int32_t ROE_GetRetreatWill(TGroup* Group, int32_t Round);
  int32_t ROE_GetRetreatChance(TGroup* Group, int32_t Round);
  int32_t ROE_GetCombatCoeffOwn(TGroup* Group, int32_t Round);
  int32_t ROE_GetCombatCoeffOpp(TGroup* Group, int32_t Round);
  int32_t GetEnemyPatrolValue(int32_t FactionUID, int32_t RegionUID);
  int32_t GetAlliedPatrolValue(int32_t FactionUID, int32_t RegionUID);
  // ---- end of battle targets and reserves ----
};
