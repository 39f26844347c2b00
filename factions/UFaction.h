// The factions of a game: the faction list, the faction object with its save record
// "{Faction}" (game, host, turn and orders files) and the relations between factions. The
// economy, diplomacy, research and the other national holdings grow here with their rules.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "core/UGlobTypes.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "database/UArea.h"
#include "database/UEcoResources.h"
#include "database/UEcoWorldLink.h"
#include "factions/UAIFactionGuide.h"
#include "factions/UBattleSummary.h"
#include "factions/UCrisis.h"
#include "factions/UDiplomacy.h"
#include "factions/UFacModMatrix.h"
#include "factions/UFactionAtt.h"
#include "factions/UFactionHistory.h"
#include "factions/UGameEvent.h"
#include "factions/UResearch.h"
#include "factions/URuler.h"
#include "forces/UGroup.h"
#include "platform/UObjectList.h"
#include "regions/URegion.h"

class TGameSim;
class TLineSpan;
class TTagLines;
class TFactionDef;
// The map's grid of stack positions: a point snapped down to the grid (GridSize map pixels;
// integer division toward zero), and the distance of two snapped points, truncated.
constexpr int32_t MapGridSize = 10;
void MapSnapToGrid(int32_t& X, int32_t& Y);
int32_t MapGridDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
class TFactions;
class TWorld;
class TModel;
class TStrucDef;
class TUnitDef;
class TStrucDef;
class TStructure;
class TUnit;
class TTradeAreaInfo;
class TPathFinder;
class TTheaterIndex;
class TTextWriter;
class TStructure;
struct TDamageParams;

// Integer lines of the record with a name of their own.
constexpr int32_t ilUID = 0;
constexpr int32_t ilKind = 1;  // the kind applied when the record is read
constexpr int32_t ilDefIndex = 2;
constexpr int32_t ilAILevel = 5;  // 0 human, above 0 played by the computer
constexpr int32_t ilViewX = 6;
constexpr int32_t ilViewY = 7;
constexpr int32_t ilSide = 8;
constexpr int32_t ilTurn = 15;
constexpr int32_t ilInactive = 17;
constexpr int32_t ilBlockadeLevel = 20;
constexpr int32_t ilEntrenchBase = 30;
constexpr int32_t ilAutoRaiseOn = 9;  // the automatic raise switch, 0 or 1
// The outcome the victory phase gave the faction: 0 undecided, 1 and 5 won, 2 and 3 lost.
constexpr int32_t ilVictoryState = 14;
// Text lines that this module reads.
constexpr int32_t tlReplacements = 2;
constexpr int32_t tlAttackRules = 13;
// The end-of-game messages of victory states 1, 2, 5 and 3: "title|display type|text|image|sound".
constexpr int32_t tlWinParams = 7;
constexpr int32_t tlLoseParams = 8;
constexpr int32_t tlWinParamsVP = 9;
constexpr int32_t tlLoseParamsVP = 10;
constexpr int32_t tlPassword = 30;  // a hash of the player's password, never the password
constexpr int32_t tlGameKey = 51;   // the on-line game key: a credential of its faction

// Relationship bounds and the matrix's mark of a pair never set.
constexpr int32_t MinRelationship = -100;
constexpr int32_t MaxRelationship = 100;
constexpr int32_t RelationUnset = -999;

// A replacement pool: its name and 200 values.
struct TReplacementPool {
  std::string Name;
  std::array<int32_t, 200> Values{};
};

class TFaction : public TUIDObject {
public:
  static constexpr int32_t IntLineCount = 60;
  static constexpr int32_t TextLineCount = 65;

  // A bare faction (kind 0, no definition), as tests and lower-level fixtures build one.
  TFaction();
  // A faction of definition ADefIndex for a new game, with a new game UID; failures are
  // reported and the faction is kept.
  TFaction(TFactions* AOwner, int32_t ADefIndex);
  // A faction about to read its record: AUID is registered with the UID allocator unchanged.
  static std::unique_ptr<TFaction> CreateByUID(TFactions* AOwner, int32_t AUID);
  ~TFaction() override;
  TFaction(const TFaction&) = delete;
  TFaction& operator=(const TFaction&) = delete;

  TFactions* Owner = nullptr;
  TGameSim* GameSim = nullptr;
  // The world the faction belongs to: its list's, else the running game's (nil for none).
  TWorld* GetWorld() const;

  // ---- the record's plain lines ----
  std::array<int32_t, IntLineCount> IntLine{};  // line 0 mirrors UID
  std::array<std::string, TextLineCount> TextLine;
  int32_t GetDefIndex() const { return IntLine[ilDefIndex]; }
  int32_t GetAILevel() const { return AILevel; }
  int32_t GetSide() const { return IntLine[ilSide]; }
  int32_t GetTurn() const { return IntLine[ilTurn]; }
  bool IsInactive() const { return IntLine[ilInactive] == 1; }
  int32_t GetEntrenchBase() const { return IntLine[ilEntrenchBase]; }

  // ---- members kept in text lines ----
  TFactionAtt Attributes{this};  // line 41: the national attributes; Organization is the kind
  std::vector<TReplacementPool> ReplacementPools, ReplacementNeeds;  // line 2
  // The pool of that name (Available: the replacements at hand, else the needs) for a model
  // family 0..199; 0 for a pool that does not exist, reported for a family outside the range.
  int32_t GetRemplNumber(const std::string& PoolName, int32_t Family, bool Available) const;
  // Adds Delta to the counter, kept within 0..999; a missing pool is made for a rise.
  void ChangeRemplNumber(const std::string& PoolName, int32_t Family, bool Available, int32_t Delta);
  // Some pool (Available: at hand, else the needs) holds a counter that is not 0.
  bool HasRempls(bool Available) const;
  TDoubleList DismissKeys;      // lines 3 (keys) and 4 (values)
  TIntList DismissList;         // line 5
  TDoubleList Objectives;       // line 6: region UID -> objective value
  TDoubleList RegionLooks;      // line 11: region UID -> definition shown for the view
  TDoubleList LoyaltyPercents;  // line 12: region group code -> loyalty percentage
  TStringList AttackRules;      // line 13
  TDoubleList NavalPlanList, WatchedSeaRegions;  // lines 14, 15
  TDoubleList BlockadeList1, BlockadeList2;      // lines 16, 17
  TDoubleList UnitPools;                         // line 18
  TMixedDoubleList ActorRequests, ActorPools;    // lines 19, 20
  TQORStringList FacVars;                        // line 21
  TDoubleList Capitals, AIBuildList;             // lines 24, 25
  TDoubleList TaxRates;                          // line 31
  TEcoResources Production, SoldResources, BoughtResources, AllAreasProduction;  // 33-35, 52
  TEcoResources ForSaleList;
  TDoubleList Resources;  // line 36: the stock, merchandise UID -> amount held
  TDoubleList FreeResources;
  TDoubleList StructurePool;        // line 38
  TIntList NationalRegions;         // line 43: the scripted national regions
  TDoubleList IntrinsicProdCoeffs;  // line 44
  TIntList ModifierList;            // line 48
  TIntList ClaimedRegions;          // line 50: the scripted claimed regions
  TDoubleList NationalMarketOffer, ColonialMarketOffer, ThirdMarketList;  // lines 53-55
  TDoubleList MortalityList;                                              // line 56
  TIntList MiscIntList;                                                   // line 57
  TDoubleList ModelLosses;                                                // line 58
  TResearchList Research{this};     // line 39
  TAIFactionGuide AIGuide{this};    // line 40: the computer player's standing view
  TFactionHistory History{this};    // line 42
  TDiploItemList PendingItems{this};  // line 59: the diplomatic items in progress
  TCrisisList Crises{this};           // line 46: the crises it takes part in
  // Line 46 (crises) stays in TextLine until its own class reads and writes it; 41 and 45 are
  // the attributes and the rulers (with the national values).

  TListRegions Regions{this};
  TGameEvents Events;  // the message log; its owner UID follows UID
  TAreaRefs NationalTradeAreas;  // areas of the trade areas of its national regions
  TAreaRefs AdjacentTradeAreas;  // and of those next to them
  bool IsRequest = false;  // read from an orders file
  bool Loading = false;    // the record is being read
  // The UID found in the orders file this request faction was read from (-1 none): the
  // merge compares it with the faction whose file it was before trusting the record.
  int32_t FileFactionUID = -1;
  int32_t LossCause = 6;

  // ---- relations ----
  std::vector<TFaction*> FriendlyTowardsMe, MyFriends, AlliedWithMe, AlliedWithMe2;
  std::array<int32_t, 3> DomainPower{};  // power totals of domains 0, 1, 2
  TFaction* StrongestEnemy = nullptr;

  // ---- the computer player ----
  // The guide's power totals from the faction's stacks that are neither fixed nor static:
  // land power and weight, naval power and transport capacity; each power at least 1.
  void CalcAIGuideTotals();

  // ---- identity ----
  // The definition of UID DefIndex; a faction made without one (DefIndex -1) is taken for its
  // definition's UID. Nil when none.
  const TFactionDef* GetFactionDef() const;
  std::string GetName() const;               // the definition's name (Name without one)
  std::string GetFileID() const;
  int32_t GetFactionKind() const { return Attributes.Organization; }
  // Sets the organization attribute when it differs.
  void SetFactionKind(int32_t Kind);
  // Faction modifier 14 (no scope) plus the entrenchment base.
  int32_t GetMaxEntrenchLevel() const;

  // ---- economy ----
  // Appends the sold entries of the area (they stay the faction's); with Trim an entry is
  // first lowered to what the faction produces in the area (plus, in its capital's trade
  // area, its stock and with Extra its intrinsic production), and dropped at 0.
  void GetSoldResList(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear, bool Extra);
  bool HoldsTradeArea(const TArea* Area) const;

  // ---- displayed counters, grid lists and stack cycling (factions/UFactionCounters.cpp) ----
  // The stacks drawn as counters, in drawing order (not owned).
  std::vector<TGroup*> DisplayList;
  // Unless Force, nothing while the display list holds stacks; else per region and kind the
  // stacks inside the structure and the best of the others.
  void BuildShownGroups(bool Force);
  // The counters of the faction's stacks: stacks on one spot of a region share one counter,
  // which counts them; Focus (the selection, maybe of another faction) always has its own.
  void BuildDisplayCounters(TGroup* Focus);
  // Stacks of the stack's region within grid distance 1 of it (itself included).
  int32_t CountGridGroups(TGroup* Group);
  int32_t GetGridListGroups(TGroup* Group, std::vector<TGroup*>& List);
  // The stack after Group on its grid spot by name, wrapping to the first; Group when alone.
  TGroup* GetNextGroup(TGroup* Group);
  void RegroupArmies();
  // The faction definition a region is drawn under (line 11's region display list).
  const TFactionDef* GetRegionDisplayFactionDef(int32_t RegionUID) const;
  void ClearSkipMarks();
  void SetDistantUnloadAll(bool Value);
  // ---- end of displayed counters ----

  // ---- stacks ----
  TGroup* GetGroup(int32_t Index) const;  // range-tested: nil after the report
  bool AddGroup(std::unique_ptr<TGroup> Group);  // always true
  // The element of that trimmed name in the faction's stacks; nil when none, reported unless
  // Silent.
  TSubUnit* GetSubUnitByName(const std::string& AName, bool Silent) const;
  // A new stack in the view Region, attached to it and held by the faction (UID -2 draws a
  // new one; Spare is not read).
  TGroup* CreateGroup(TRegion* Region, int32_t AUID, const std::string& AName, int32_t Kind,
                      int32_t Entrenchment, bool InStructure, int32_t Spare, int32_t Posture);
  // Removes the stack from its region view and frees it (Group becomes nil); refuses a stack
  // that holds units when RefuseIfNotEmpty, a stack whose region view is missing and a stack
  // of another faction.
  bool KillGroup(TGroup*& Group, bool RefuseIfNotEmpty);
  // A new empty stack beside Model (its settings copied, a name of its own) standing in
  // RegionUID, bound for EndRegionUID, attached to its view and held by the faction.
  TGroup* CreateSplitGroup(int32_t RegionUID, int32_t EndRegionUID, int32_t StartX, int32_t StartY,
                           int32_t EndX, int32_t EndY, TGroup* Model);
  // A new stack of one unit of the definition, filled from it; under construction (every
  // element at 1 hit and 1 cohesion) when asked, and with MarkNew waiting for its payment.
  TGroup* CreateUnitGroup(int32_t RegionUID, int32_t UnitDefUID, bool UnderConstruction, bool MarkNew);
  // The damage through TGroup::MakeDamage (DamageParams gives back the hits not applied); a
  // destroyed stack is removed. True when it was destroyed.
  bool DamageGroup(TGroup* Group, TDamageParams& DamageParams);
  void MakeLossEvents();
  void UncombineAll();
  // Puts ashore the land units of every stack mixing land and naval units that stands in a
  // land region with a harbour the faction may use (TGroup::SplitLandFromNav with Channel).
  void AutoUnloadFleets(int32_t Channel);
  void InitPathNodes();

  // ---- the record ----
  // Appends the "{Faction}" record; false (reported) only when Dest cannot take it.
  bool Serialize(TStringList& Dest);
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W);
  // Reads the record that Lines holds exactly (trailing blank lines are dropped and integer
  // lines trimmed in place); false after the report when it could not be read. Tags: the
  // lines of the record that may begin with a tag, when the file's reader found them already.
  bool UnSerialize(TStringList& Lines);
  bool UnSerialize(TLineSpan Lines, const TTagLines* Tags = nullptr);
  // True when the stacks are written without the fog-of-war filter.
  bool IsUnfiltered() const;
  // Lines 1 and 6 of a record as integers; the lowest integer when they are none.
  static int32_t PeekUID(const TStringList& Lines);
  static int32_t PeekUID(TLineSpan Lines);
  static int32_t PeekAILevel(const TStringList& Lines);

  // ---- relations ----
  int32_t GetRelationship(int32_t OtherUID, bool Check) const;
  int32_t GetRelationshipWith(const TFaction* Other, bool Check) const;
  int32_t GetRelationshipByTag(const std::string& Tag, bool Check) const;
  void AlterRelationship(const std::string& Tag, int32_t Value, bool Relative);
  bool IsEnemy(const TFaction* Other) const;
  bool IsAlly(const TFaction* Other) const;
  bool IsNeutral(const TFaction* Other) const;
  bool IsEnemyUID(int32_t OtherUID) const;
  // The faction of OtherUID in the list the relations above are read against (nullptr, not
  // reported, if none): a caller asking of many stacks looks it up once.
  TFaction* RelationFactionOfUID(int32_t OtherUID) const;
  bool IsAllyUID(int32_t OtherUID) const;
  bool IsNeutralUID(int32_t OtherUID) const;
  bool IsNotEnemy(const TFaction* Other) const;
  bool IsRelationEnemy(const TFaction* Other) const;
  bool IsAtPeace() const;
  bool IsAtWar() const;
  bool IsAtWar2() const { return IsAtWar(); }
  bool IsAtWarOnly() const { return IsAtWar() && !IsAtWar2(); }
  bool IsHostileWithoutWar() const;
  bool IsAllyUIDForUnits(int32_t OtherUID) const { return IsAllyUID(OtherUID); }
  bool IsAllyOrKind23(const TFaction* Other) const;
  bool IsFriendly(const TFaction* Other) const;
  bool IsSelfOrAllyUID(int32_t OtherUID) const;
  bool InFriendlyTowardsMe(const TFaction* Other) const;
  bool InAlliedWithMe(const TFaction* Other) const;
  bool InAlliedWithMe2(const TFaction* Other) const;
  void UpdateRelationLists();
  TFaction* FindStrongestEnemy(int32_t Domain) const;
  // The loyalty percentage of a region group (-1 none): line 12's value, 100 when absent.
  int32_t GetLoyaltyPercentOfGroup(int32_t GroupCode) const;

  // ---- derived data rebuilt after reading, with the rules that compute them ----
  // Reading calls them in this order. The attribute values, the further population lists, the
  // power by domain and the asset refresh have no body yet: each waits for its rule.
  void UpdateSpecOrderTotals();
  void CountUnitsPerDef();
  void CountStructures();
  void BattleStartCohesionAll();
  // The capital (CapitalRegion): the capital of highest weight with a city, besieged or not.
  void UpdateCapital();
  void CalcNationalEthnics();
  void CalcNationalReligions();
  void CalcNationalPopLists();
  void CalcPowerValues();
  void BuildCICAbiMods();
  void RefreshAssets();
  // The current faction's asset production, structure production and regional stocks over
  // all areas, stored by the game's recalculation of the region commons for the windows.
  TAssetVector AllAssetsProduction{}, AllStrucProduction{}, AllRegionStocks{};

  // ---- interim: faction services the region rules call ----
  // What the region rules read of the faction that the record's members above do not hold
  // yet; each gives way to the record's own member when that arrives.
  int32_t CapitalRegion = -1;  // the region of the capital, -1 none
  // Integer line 28 of the record: 0 none, 1 high, 2 medium, 3 low.
  int32_t GetMartialLawLevel() const { return IntLine[28]; }
  // The current tax rates in percent (line 31), keyed 0 population, 1 corporate, 2 excise,
  // 3 tariff, 4 income, 5 transport, as stored (the named getters are with the stocks).
  int32_t GetTaxRate(int32_t Tax) const { return TaxRates.GetValue(Tax); }
  // ---- end of interim faction services ----

  // ---- population averages and markets ----
  // Majority religions and ethnic groups of the national regions, distinct, in their order;
  // rebuilt when empty by the regions' religion and ethnic status.
  // (CalcNationalReligions and CalcNationalEthnics are declared with the derived data above.)
  TIntList NationalReligions, NationalEthnics;
  // The majority religion or ethnic group of the capital region; -1 without a capital.
  int32_t GetCapitalReligion();
  int32_t GetCapitalEthnic();
  // Averages over the national regions (else every region) that the faction owns, percent.
  int32_t GetAvgEducation(bool NationalOnly) const;
  int32_t GetAvgMilitancy(bool NationalOnly) const;
  int32_t GetAvgContentment(bool NationalOnly) const;
  int32_t GetAvgSocialPerc(int32_t Class, bool NationalOnly) const;
  int32_t GetAvgEthnicPerc(int32_t EthnicUID, bool NationalOnly) const;
  int32_t GetAvgReligionPerc(int32_t ReligionUID, bool NationalOnly) const;
  void ChangeNationalContentment(int32_t Delta, bool RandomRounding);
  // National demand of foods, goods, luxuries; the foreign share of it; colonial demand.
  std::array<int32_t, 9> MarketDemand{};
  // The national demand of each class (class order) for foods, goods and luxuries.
  std::array<std::array<double, 6>, 3> ClassDemand{};
  // NationalMarketOffer and ColonialMarketOffer are the record's lines 53 and 54 (above).
  TDoubleList NationalMarketUsage, ColonialMarketUsage;  // this turn's purchases
  void CalcMarketsDemand();
  void CalcPopBuyAllMarkets();
  int32_t GetNationalFoodsTarget(int32_t MerchUID) const;
  int32_t GetNationalGoodsTarget(int32_t MerchUID) const;
  int32_t GetNationalLuxuriesTarget(int32_t MerchUID) const;
  void GetNationalMarketGains(int32_t& FoodContent, int32_t& GoodsContent, int32_t& LuxuryContent,
                              int32_t& FoodMoney, int32_t& GoodsMoney, int32_t& LuxuryMoney) const;
  void GetColonialMarketGains(int32_t& FoodMoney, int32_t& GoodsMoney, int32_t& LuxuryMoney) const;
  // The highest rate of each tax, and the contentment effect of each tax's current level on
  // each class (rows in class order, columns population, corporate, excise, tariff, income,
  // transport).
  int32_t GetMaxPopTax() const { return 11; }
  int32_t GetMaxCorpTax() const { return 12; }
  int32_t GetMaxExciseTax() const { return 13; }
  int32_t GetMaxTariffTax() const { return 14; }
  int32_t GetMaxIncomeTax() const;
  int32_t GetMaxTransportTax() const { return 15; }
  void GetTaxContentmentEffects(std::array<std::array<int32_t, 6>, 6>& Table) const;
  // ---- end of population averages and markets ----

  // ---- trade areas and land trade ----
  // NationalTradeAreas above are the metropolitan trade areas (those holding a national
  // region); AdjacentTradeAreas those next to them.
  // The faction's region views holding a collection point (or, for the links, the views
  // linked to those), per trade area keyed by the area UID's decimal text.
  struct TAreaViews {
    std::string AreaText;
    std::vector<TRegion*> Views;
  };
  std::vector<TAreaViews> CollectionPointAreas, CollectionPointLinks;
  TIntList SeaExportAreas;     // area UIDs
  TDoubleList TradeAreaStates;  // area UID -> state 0 .. 4
  // ForSaleList (above) is what is still for sale, for the trade window; not saved.
  bool CalcTradeAreas();
  void CalcNationalTradeAreasMembership();
  void CalcNationalTradeAreasAdjMembership();
  bool CalcAllTradeAreasCollectionPoints(bool WithLinks);
  void CalcTradeAreasWithSeaExport();
  void CalcTradeAreaStates();
  // -1 when the faction is not present in the area.
  int32_t GetTradeAreaState(int32_t AreaUID) const;
  // The trade-area record of the capital region; nil without one.
  TTradeAreaInfo* GetCapitalTradeArea() const;
  bool IsMetropolitanTradeArea(const TArea* Area) const;
  bool HasStructureInRegions(const TIntList& Regions, bool ProducersOnly);
  int32_t GetProducedQty(int32_t MerchUID, int32_t AreaUID) const;
  // What the faction produces of a merchandise without sites (GetIntrinsicProd).
  int32_t GetIntrinsicProduction(int32_t MerchUID) const;
  void GetBoughtResList(TEcoResourceRefs& List, int32_t AreaUID, bool Clear) const;
  bool ChangeResourceSold(int32_t AreaUID, int32_t MerchUID, int32_t Delta, int32_t Price,
                          bool Cap);
  bool ChangeResourceBought(int32_t AreaUID, int32_t MerchUID, int32_t Delta, int32_t Price,
                            bool NoPresenceTest);
  TEcoResourceInfos* FindSoldRes(int32_t AreaUID, int32_t MerchUID) const;
  TEcoResourceInfos* FindBoughtRes(int32_t AreaUID, int32_t MerchUID) const;
  TEcoResourceInfos* GetSoldEntry(int32_t MerchUID, int32_t AreaUID) const;
  TEcoResourceInfos* GetBoughtEntry(int32_t MerchUID, int32_t AreaUID) const;
  void GetForSaleList(TEcoResources& Target, int32_t AreaUID, bool Clear) const;
  void FillForSaleList(int32_t AreaUID, bool Clear);
  static int32_t GetResAmountInList(const TEcoResources& List, int32_t AreaUID, int32_t MerchUID);
  bool AddStockToMetroTrade(bool EmptyStock);
  void UpdateBoughtSoldLists(bool Trim, bool Refresh, bool CountDown);
  void GetSoldForecast(TDoubleList& Target, int32_t Percent) const;
  void GetBoughtForecast(TDoubleList& Target, int32_t Percent) const;
  void CalcBuyerWeights(TEcoResourceRefs& Entries, const TTradeAreaInfo* TradeArea) const;
  int32_t GetMarketPenetration() const;
  // ---- end of trade areas and land trade ----

  // ---- stacks (forces) ----
  TListGroups Groups;  // the faction's stacks, owned
  int32_t AILevel = 0;  // 0: played by a person (integer line 5)
  // The faction's stack, unit or element of that UID; nil when none, with a critical report
  // unless Silent.
  TGroup* GetGroupByUID(int32_t UID, bool Silent) const;
  TUnit* GetUnitByUID(int32_t UID, bool Silent) const;
  TSubUnit* GetSubUnitByUID(int32_t UID, bool Silent) const;
  // A stack's generated name: a lone leader's short name, else the nation's pattern for its
  // kind (filled with its leader's short name) with a free formation number in front for a
  // stack of the faction's own nations. False only without a stack or a definition.
  bool MakeGroupName(TGroup* Group, bool IgnoreKind, std::string& Name) const;
  // ---- end of stacks (forces) ----

  // ---- what the element, leader and command rules ask of the faction ----
  // Virtual so that the rules can be tried against given answers. (The modifier matrix, read
  // by every element, is read directly: FM_GetFacModValue with the national values.)
  // Slot Index of the first commander-in-chief record of Key (a theater's area UID); 0
  // when none (BuildCICAbiMods fills them).
  virtual int32_t GetCICAbiMod(int32_t Key, int32_t Index) const;
  // The efficiency the national morale gives to production and cohesion, percent: 100 at
  // morale 100, Min(125, Round(100 - 50 x (100 - m) / 100)) with m the morale rounded to tens.
  virtual int32_t GetMoraleEfficiency() const;
  // Free slots for HQ stacks (HQ) or GHQ stacks: the limit of text line 47 less the units
  // of such stacks.
  virtual int32_t GetFreeHQSlots(bool HQ) const;
  // The nearest GHQ stack that can take HQ stacks; nil when none.
  virtual TGroup* GetNearestHQGroup(int32_t RegionUID, const std::string& Tag,
                                    bool WithinRadius) const;
  // Refreshes the GHQ entries still free.
  void UpdateAvailableGHQs();
  // ---- end of what the element, leader and command rules ask of the faction ----

  // ---- unit supply, damage and evacuation ----
  // Loss records of this turn's damage, waiting to become loss messages; damage gathers the
  // losses of one stack, region and cause (LossCause) in one record.
  TLossList PendingLosses;
  // ---- end of unit supply, damage and evacuation ----

  // ---- script-set faction rules ----
  // Small rule sets the scenario scripts give a faction, each kept in one text line of its
  // record: revolters (line 23), scorched earth (28), one-turn modifiers (29), uprisings (49).
  void SetRevoltersInfos(int32_t RevolterUID, int32_t CityRaiseChance, int32_t DismissChance,
                         int32_t ConvertChance);
  // -1, 0, 0, 0 without line 23; a field that is no integer reads as 0.
  void GetRevoltersInfos(int32_t& RevolterUID, int32_t& CityRaiseChance, int32_t& DismissChance,
                         int32_t& ConvertChance) const;
  // Line 23 holds the four fields its writer lays out and names a unit definition: what raising
  // revolters needs (an empty line is no revolters, not a faulty one).
  bool RevoltersInfosComplete() const;
  void SetUprisingInfos(int32_t UnitCity, int32_t UnitWild, int32_t UnitOther, int32_t FacDefUID,
                        int32_t PopPerUnit);
  // -1, -1, -1, -1, 0 without line 49; else the unit definitions of fields 1 to 3, the rebel
  // faction definition of field 9 and the population per unit of field 10, as the line is
  // written.
  void GetUprisingInfos(int32_t& UnitCity, int32_t& UnitWild, int32_t& UnitOther, int32_t& FacDefUID,
                        int32_t& PopPerUnit) const;
  void SetScorchEarthInfos(int32_t SupplyLossPercent, int32_t PillageChance, int32_t DepotBurnChance,
                           int32_t FortBurnChance, int32_t VillageBurnChance);
  // The five levels of line 28; all 0 when it holds fewer than five fields.
  std::array<int32_t, 5> GetScorchedEarthLevels() const;
  // Adds Amount to the one-turn modifier of that identifier, tags and area, or sets it for
  // other tags or areas; -9999 removes it.
  void SetOneTurnMod(const std::string& ModifierID, const std::string& FactionTags, int32_t AreaUID,
                     int32_t Amount);
  // The forced-march modifier of this turn for a nation tag in a grand area.
  int32_t GetForcedMarchMod(const std::string& NationTag, int32_t AreaUID);
  // The modifier for the stack: the nation tag of its first element's model, its grand area.
  int32_t GetForcedMarchMod(TGroup* Group);
  // Drops every one-turn modifier (the host, when the turn number advances).
  void ResetOneTurnMods();
  // ---- end of script-set faction rules ----
  // ---- combat stance and battle decisions ----
  // The faction's side of the battle being fought in a region (the battle engine resets
  // these when the battle starts).
  TBattleSummary BattleSummary;
  bool SideRouted = false;
  int32_t CommitState = 0;  // 0 none, 1 committed, 2 ended
  int32_t CommitRounds = 0;
  int32_t CommitCohesionMod = 0;
  int32_t CommitValue = 100;
  int32_t MoraleTransfer = 0;  // the morale pool: loss points not yet turned into morale
  // The day's outcome (-1 lost, 0 draw, 1 won) and the "FactionTag" of the opponent; one
  // entry per outcome of the turn with the morale the battle gained (the end of turn
  // empties it).
  int32_t BattleOutcome = 0;
  std::string OpponentTag;
  TIntList BattleMoraleList;
  // 2 stay (also when nothing is decided), 0 try to retreat, 1 automatic retreat, 5 routing.
  uint8_t CheckCombatStance(int32_t RegionUID, int32_t Round);
  void StoreInitialCombatInfos(int32_t RegionUID);
  bool CheckCommitGuard(int32_t RegionUID);
  void AddCommitRounds(int32_t RegionUID, int32_t Rounds, bool Force);
  void TriggerRulesOnAttack(int32_t RegionUID);
  // ---- end of combat stance and battle decisions ----

  // ---- faction stocks and production ----
  // The stock (Resources, keyed by merchandise UID) holds every holding of the faction. An
  // entry falls away at 0 or below, except victory points and inflation (and foreign entry
  // when it is set), which may stand at 0 or below; inflation never goes below -90.
  // The working inflation: loaded from the stock before the turn's purchases, raised by their
  // costs, committed to the stock at the turn's end.
  int32_t InflationLevel = 0;
  int32_t GetResource(int32_t MerchUID) const;
  void SetResource(int32_t MerchUID, int32_t Value);
  void ChangeResource(int32_t MerchUID, int32_t Delta);
  void ChangeResourceInArea(int32_t MerchUID, int32_t Delta, int32_t AreaUID);
  // Adds every pair to Target (the stock when nil); pairs at 0 or below leave.
  void AddResList(const TDoubleList& List, TDoubleList* Target);
  int32_t GetStockValue() const;
  int32_t GetReservedMoney() const { return 0; }
  // Payments by merchandise list. A list naming a merchandise twice is tested on its total.
  bool CanPayResource(int32_t MerchUID, int32_t Quantity) const;
  bool CanPayResList(const TDoubleList& List) const;
  // Pays the whole list or nothing: false when it cannot be paid.
  bool PayResList(const TDoubleList& List);
  int32_t GetFreeResource(int32_t MerchUID) const;
  bool CanAffordResource(int32_t MerchUID, int32_t Quantity) const;
  bool CanAffordResList(const TDoubleList& List) const;
  // The stock of an asset slot: a positive value left in the slot's legacy record line (the
  // pending value) replaces the stock first and the line becomes 0; a pending value of 0 or
  // below stays where it is and is ignored. Slots 23 to 26 are integer lines 41 to 44; 15 to
  // 17 and 20 are no faction stock (0).
  int32_t GetAssetStock(int32_t Slot);
  void SetAssetStock(int32_t Slot, int32_t Value);
  void ChangeAssetStock(int32_t Slot, int32_t Delta);
  // ---- named stocks ----
  int32_t GetMoney() { return GetAssetStock(astMoney); }
  void SetMoney(int32_t V) { SetAssetStock(astMoney, V); }
  int32_t GetCapitalStock() { return GetAssetStock(astCapital); }
  void SetCapitalStock(int32_t V) { SetAssetStock(astCapital, V); }
  int32_t GetSteel() { return GetAssetStock(astSteel); }
  void SetSteel(int32_t V) { SetAssetStock(astSteel, V); }
  int32_t GetCoal() { return GetAssetStock(astCoal); }
  void SetCoal(int32_t V) { SetAssetStock(astCoal, V); }
  int32_t GetMfg() { return GetAssetStock(astGoods); }
  void SetMfg(int32_t V) { SetAssetStock(astGoods, V); }
  int32_t GetMineral() { return GetAssetStock(astMineral); }
  void SetMineral(int32_t V) { SetAssetStock(astMineral, V); }
  int32_t GetRare() { return GetAssetStock(astRare); }
  void SetRare(int32_t V) { SetAssetStock(astRare, V); }
  int32_t GetOil() { return GetAssetStock(astOil); }
  void SetOil(int32_t V) { SetAssetStock(astOil, V); }
  int32_t GetInflation() { return GetAssetStock(astInflation); }
  void SetInflation(int32_t V) { SetAssetStock(astInflation, V); }  // never below -90
  int32_t GetDiplomat() { return GetAssetStock(astDiplomat); }
  void SetDiplomat(int32_t V) { SetAssetStock(astDiplomat, V); }
  int32_t GetMorale() { return GetAssetStock(astMorale); }
  void SetMorale(int32_t V) { SetAssetStock(astMorale, V); }
  int32_t GetVP() { return GetAssetStock(astVP); }
  void SetVP(int32_t V) { SetAssetStock(astVP, V); }
  int32_t GetConscript() { return GetAssetStock(astConscript); }
  void SetConscript(int32_t V) { SetAssetStock(astConscript, V); }
  int32_t GetOfficer() { return GetAssetStock(astOfficer); }
  void SetOfficer(int32_t V) { SetAssetStock(astOfficer, V); }
  int32_t GetWSU() { return GetAssetStock(astWSU); }
  void SetWSU(int32_t V) { SetAssetStock(astWSU, V); }
  int32_t GetRail() { return GetAssetStock(astRailPool); }
  void SetRail(int32_t V) { SetAssetStock(astRailPool, V); }
  int32_t GetTrspt() { return GetAssetStock(astRiverPool); }
  void SetTrspt(int32_t V) { SetAssetStock(astRiverPool, V); }
  int32_t GetEP() { return GetAssetStock(astEngagementPts); }
  void SetEP(int32_t V) { SetAssetStock(astEngagementPts, V); }
  int32_t GetForeignEntry() { return GetAssetStock(astForeignEntry); }
  // The foreign entry moves only between the bounds of "rulForeignEntry": once the stock
  // stands at its floor or its cap the setter leaves it there, except for the reset value
  // -9999, which makes it 0. A pending value is added to the stock first.
  void SetForeignEntry(int32_t V);
  // ---- end of named stocks ----
  // Payments by asset record.
  void GetAssets(TAssetVector& Assets);
  bool CanPayAssets(const TAssetVector& Assets, int32_t Margin);
  // Pays the record when CanPayAssets holds; otherwise reports and changes nothing.
  bool PayAssets(const TAssetVector& Assets, int32_t Margin);
  bool CanAffordAssets(const TAssetVector& Assets, int32_t Margin) const;
  // Intrinsic production: what the faction makes without any site.
  void ChangeIntrinsicProdCoeff(int32_t MerchUID, int32_t Delta);
  int32_t GetIntrinsicProdCoeff(int32_t MerchUID) const;
  int32_t GetCapitalCityLevel() const;
  int32_t GetIntrinsicProd(int32_t MerchUID) const;
  void GetIntrinsicProds(TDoubleList& List) const;

  // Production sites and balance.
  void CheckProductionSites(int32_t AreaUID);
  void GetProductionList(TEcoResources& Target, int32_t AreaUID, bool Clear, bool AllSites);
  void AddProductionToStock();
  void GetProdSitesUpkeep(TDoubleList& Target, int32_t AreaUID);
  void GetProdSitesEconomics(TDoubleList& Expenses, TDoubleList& Incomes, TDoubleList& Net,
                             bool IncludeStock);
  void GetOverallBalance(TDoubleList& Expenses, TDoubleList& Incomes, TDoubleList& Net,
                         bool IncludeStock, bool WithIncomes, bool WithCosts, bool WithProdSites,
                         bool WithTrade);
  void UpdateFreeStock();
  void GetAssetsProduction(int32_t AreaUID, TAssetVector& Assets);
  void GetStrucProduction(int32_t AreaUID, TAssetVector& Assets);
  void GetRegionStocks(int32_t AreaUID, TAssetVector& Assets);
  // The blockade: the sea regions watched for it are WatchedSeaRegions (line 15), the ports
  // BlockadeList1 (open ports, line 16) and BlockadeList2 (closed ports, line 17).
  int32_t GetBlockadeLevel() const { return IntLine[ilBlockadeLevel]; }
  void CalcBlockadeLevel();
  // Percent of production left under the blockade, 0 .. 100.
  int32_t GetBlockadeProdPercent() const;
  int32_t CountCommerceShips() const;
  // The percentages of the sold and bought forecasts in the balance (set by the industry
  // window).
  int32_t SoldForecastPercent = 50, BoughtForecastPercent = 50;
  // ---- end of faction stocks and production ----

  // ---- movement: the faction's path-finder links ----
  // The faction's own path finder over the map's regions (heuristic off, weight 12 / 220,
  // maximum cost 3000): one node per region (InitPathNodes), the links the faction may use
  // (SetPFLinks). Built on first use: GetPathFinder makes the nodes and links when it has
  // none. Stacks plan their paths with it; the daily movement asks PFLinkExists.
  std::unique_ptr<TPathFinder> PathFinder;
  TIntList CommonRegions;  // scratch list of IsCrossingBlocked
  // What the links were last built from: -1 never built, 0 cleared, 1 built without the cut
  // crossings PFCutLinks (pairs of region UIDs, in map order). The host asks for the links
  // every day; while neither changes they stand as they are.
  int32_t PFLinkState = -1;
  std::vector<std::pair<int32_t, int32_t>> PFCutLinks;
  TPathFinder* GetPathFinder();
  // Empties every node's links; a node count other than the map's is reported and changes
  // nothing.
  void ClearPFLinks();
  // Rebuilds the links: every link of the map except blocked crossings; none for a faction
  // without stacks or a minor faction at peace.
  void SetPFLinks();
  bool PFLinkExists(int32_t A, int32_t B);
  // A strait crossing cut by hostile ships next to it; the same answer all turn long.
  bool IsCrossingBlocked(int32_t A, int32_t B);
  // ---- end of movement: the faction's path-finder links ----

  // ---- faction support: military and command support, force and structure pools, game
  // actors, unit and stack lists and names ----
  // Exploration (text line 37: "1" per explored region UID). The cache follows the text.
  bool IsRegionExplored(int32_t RegionUID);
  void SetRegionExplored(int32_t RegionUID);
  void SetRegionUnexplored(int32_t RegionUID);
  void ResetExploration();
  std::vector<bool> ExploredCache;
  // Regions where supply may be traced, and rail regions (built on the first rail test).
  std::vector<bool> TraceRegions, RailRegions;
  // The regions the supply-trace list covers (its length, whatever they hold).
  int32_t TraceRegionCount() const { return static_cast<int32_t>(TraceRegions.size()); }
  bool RailRegionsBuilt = false;
  void CalcSupplyTraceRegions();
  // Inline: the supply distribution asks it of every region in each sender's range.
  bool IsTraceRegion(int32_t RegionUID) const {
    return RegionUID >= 0 && RegionUID < static_cast<int32_t>(TraceRegions.size()) &&
           TraceRegions[static_cast<size_t>(RegionUID)];
  }
  void CalcRailRegions();
  bool IsRailLink(int32_t A, int32_t B);
  void DisembarkMixedStacks(int32_t Param);
  int32_t GetTransportLevelValue(int32_t Level) const;
  // Per theater of the map, seven values by the sub-type of the stack looked at.
  std::vector<std::array<int32_t, 7>> TheaterConcealment;
  void CalcTheaterConcealment();
  // Garrisons asked for by scripts (text line 27).
  void AddGarrisonInfo(int32_t Area, int32_t Filter, int32_t Chance, int32_t UnitDef);
  void ClearGarrisonInfos();
  void GetGarrisonInfo(int32_t RegionUID, int32_t FilterValue, bool NeedFilter, int32_t& Chance,
                       int32_t& UnitDef) const;
  void GetNationalObjectives(TStringList& List) const;
  static void GetIndustryWindowLayout(int32_t& A, int32_t& B) { A = 78; B = 83; }
  static void GetIndustryWindowLayout2(int32_t& A, int32_t& B) { A = 32; B = 50; }
  std::array<TStringList, 3> DefaultTransactions;
  void BuildDefaultTransactions();

  // Command support. AvailableGHQs: indexes of the definition's GHQ entries still to raise.
  TIntList AvailableGHQs;
  TObjectList<TCICAbiMods> AbiMods;
  int32_t GetNearestAvailableGHQ(int32_t RegionUID, const std::string& NationTag) const;
  void RelinkHQs();
  TSubUnit* GetBestLeader(TSubUnit* Reference, int32_t Domain, bool SkipGHQTagged, bool Mode) const;
  TSubUnit* GetLeaderToPromote(const std::string& NationTag, int32_t Rank, int32_t Kind,
                               const TIntList* Exclude) const;
  TSubUnit* GetAreaCommander(int32_t AreaUID) const;
  bool RandomizeLeaders();
  int32_t GetMaxCombiUnits(int32_t Size) const;
  int32_t GetFreeCombiUnits(int32_t Size) const;
  int32_t CountCombinedUnits() const;
  int32_t GetHQLimit(bool HQ) const;
  void NoteModelLoss(TUnit* Unit);
  int32_t GetDiplomatsGain();
  int32_t GetDiplomatsCap() const { return FM_GetFacModValue(153); }
  int32_t GetForeignEntryMin() const;
  int32_t GetForeignEntryCap() const;
  // Cached totals (-1 stale).
  int32_t SupplyStockTotal = -1, AmmoStockTotal = -1, PowerStockTotal = -1;
  int32_t SpecOrder20Total = -1, SpecOrder21Total = -1;
  int32_t GetSupplyStockTotal();
  int32_t GetAmmoStockTotal();
  int32_t GetPowerStockTotal();
  int32_t GetSpecOrder20Total();
  int32_t GetSpecOrder21Total();

  // The supply network (UFactionSupplyNet.cpp): how many distribution passes its free rail
  // and river transport cover, the free sea transport of its naval pool regions and the sea
  // area they lie in, and the unit definition of its supply agent (field 3 of text line 22).
  int32_t GetRailSupplyPasses();
  int32_t GetRiverSupplyPasses();
  int32_t GetNavalPoolCapacity();
  int32_t GetNavalPoolGrandArea() const;
  int32_t GetSupplyNetworkUnitUID() const;

  // Faction variables, redeployments, automatic raise, force pool and unit costs.
  void GetFacVarKeys(std::string& Text) const;
  int32_t GetFacVar(const std::string& Key) const;
  void AddFacVar(const std::string& Key, int32_t Delta);
  int32_t GetMaxRedeployments() const;
  int32_t GetRedeploymentsLeft() const { return GetMaxRedeployments() - IntLine[29]; }
  bool CanRedeployUnit(const TUnit* Unit) const;
  int32_t GetAutoRaiseMax(int32_t UnitDef) const;
  int32_t GetAutoRaiseDismiss(int32_t UnitDef) const;
  void SetAutoRaise(int32_t UnitDef, int32_t Max, int32_t Dismiss);
  void ChgAutoRaise(int32_t UnitDef, int32_t DeltaMax, int32_t DeltaDismiss);
  std::vector<int32_t> UnitTypeCounts;
  int32_t GetUnitTypeCount(int32_t UnitDef, bool Recount);
  void RecountUnitTypes();
  void GetUnitsUnderConstruction(std::vector<TUnit*>& List);
  void GetUnitBuildRequests(std::vector<TUnit*>& List);
  int32_t GetBuildWeightInUse(int32_t RegionUID, int32_t Category);
  void AddUnitPool(int32_t UnitDef, int32_t Delta);
  bool TransferUnitPool(int32_t From, int32_t To, int32_t Amount);
  int32_t GetUnitPoolSize(int32_t UnitDef) const;
  // How far the unit types the faction still wants are owned: over the pool entries whose size
  // is above the number owned, the average of owned / still wanted in percent, for land and
  // for naval unit definitions (each average over at least 1).
  void GetPoolFillRatios(int32_t& Land, int32_t& Naval);
  void GetAvailableUnitDefs(TDoubleList& List);
  void GetForcePoolUsage(int32_t& A, int32_t& B);
  void GetModelCost(const TModel* Model, TAssetVector& Cost) const;
  void GetUnitDefCost(int32_t UnitDef, TAssetVector& Cost) const;
  void GetUnitDefCostList(int32_t UnitDef, TDoubleList& List) const;
  int32_t CountRailRegions();
  int32_t CheckUnitBuildRegion(int32_t RegionUID, int32_t UnitDef);

  // Structure pool, counts, building rules and costs.
  std::vector<int32_t> StrucDefCounts, StrucFamilyCounts;
  void AddStrucPool(int32_t Def, int32_t Delta);
  bool TransferStrucPool(int32_t From, int32_t To, int32_t Amount);
  int32_t GetStrucPoolEntry(int32_t Def) const { return StructurePool.GetValue(Def); }
  int32_t GetStrucPoolOfFamily(int32_t Def) const;
  int32_t CountStructures(int32_t Def, bool ByFamily, bool Recount);
  void RecountStructures();
  int32_t GetStrucsLeft(int32_t Def);
  TStructure* FindStructure(int32_t StrucUID) const;
  void GetAllStructures(std::vector<TStructure*>& List) const;
  void GetStrucBuildRequests(std::vector<TStructure*>& List) const;
  void GetStrucUpgradeRequests(std::vector<TStructure*>& List) const;
  int32_t GetStrucMinControl(int32_t Def) const;
  bool CanSpecialUpgrade(int32_t Def) const;
  bool HasGeneration(const std::string& Text) const;
  // Unit names in use: every unit's name, its chosen formation name and the names of its
  // combination history; and the first free large formation name (kind 3).
  bool IsUnitNameInUse(const std::string& Text) const;
  std::string GetCombiUnitName(int32_t Kind) const;
  void GetStrucBuildCost(int32_t Def, TAssetVector& Cost) const;
  void GetStrucBuildCostList(int32_t Def, TDoubleList& List) const;
  void GetStrucUpgradeTo1Cost(int32_t Def, TDoubleList& List) const;
  void GetStrucUpgradeTo2Cost(int32_t Def, TDoubleList& List) const;
  int32_t CheckStrucBuildRegion(int32_t RegionUID, int32_t Def);

  // Game actors: requests (line 19) and pools (line 20).
  void ChangeSimpleActorRequest(int32_t ActorUID, int32_t Delta);
  int32_t GetSimpleActorRequest(int32_t ActorUID) const;
  void ChangeComplexActorBuilt(int32_t ActorUID, const TComplexActor& Actor);
  void GetComplexActor(int32_t ActorUID, const std::string& Name1, const std::string& Name2,
                       TComplexActor& Actor) const;
  void GetActiveActorOfSet(const std::vector<int32_t>& UIDs, const std::string& Name1,
                           const std::string& Name2, int32_t& ActiveUID, int32_t& LastUID) const;
  bool CanRequestActor(int32_t ActorUID, const std::string& Name1, const std::string& Name2) const;
  static std::string ComplexActorToStr(const TComplexActor& Actor);
  static void StrToComplexActor(const std::string& Text, TComplexActor& Actor);
  void SetActorPool(int32_t ActorUID, const TActorPoolRec& Rec);
  void GetActorPool(int32_t ActorUID, const std::string& SubType, TActorPoolRec& Rec) const;
  void GetActorPoolIndexes(int32_t ActorUID, TIntList& List) const;
  bool AnyActorPoolUsable(const std::vector<int32_t>& UIDs) const;
  static std::string ActorPoolRecToStr(const TActorPoolRec& Rec);
  static void StrToActorPoolRec(const std::string& Text, TActorPoolRec& Rec);
  int32_t CalcDraftYield(int32_t Param);
  int32_t CalcFinancialYield(int32_t Param1, int32_t Param2);
  void GetRequestedActorsCosts(std::vector<int32_t>& Counts, TAssetVector& Cost);

  // Unit and stack lists (valid until the next build or until a unit or stack is freed).
  std::vector<TUnit*> UnitList;
  std::vector<TGroup*> GroupList;
  void BuildUnitList(int32_t SortKey, int32_t Category);
  void BuildGroupList(int32_t SortKey, int32_t Category);
  int32_t GetFreeFormationNumber(TGroup* Group) const;
  int32_t GetFreeUnitNumber(int32_t Kind) const;
  // ---- end of faction support ----

  // ---- interface: GetRemplCost, GetRailAssetCost, GetRiverAssetCost (built with the
  // replacements and the transport assets) ----
  // The cost of one replacement element of the pool and family, cached for the turn.
  void GetRemplCost(const std::string& AName, int32_t Family, bool RebuildUnitList, TAssetVector& Cost);
  void GetRailAssetCost(int32_t& Money, int32_t& WSU);
  void GetRiverAssetCost(int32_t& Money, int32_t& WSU);
  // ---- end interface ----
  // The faction's own area records, one per AI theater (the record's "Theaters"; the map's
  // list of theaters keeps that name). Filled by the AI's theater set-up.
  TAreas AITheaters;

  // ---- national values: small values, modifiers, rulers, victory, capitals, national
  // regions (the stocks and attributes are above) ----
  // Named tax rates (line 31): a rate below 1 removes the key (reads 0). The income tax is
  // raised only in war: at peace its setter stores nothing and its getter reads 0.
  int32_t GetPopTax() const { return GetTaxRate(0); }
  int32_t GetCorpTax() const { return GetTaxRate(1); }
  int32_t GetExciseTax() const { return GetTaxRate(2); }
  int32_t GetTariffTax() const { return GetTaxRate(3); }
  int32_t GetIncomeTax() const { return IsAtWar() ? GetTaxRate(4) : 0; }
  int32_t GetTransportTax() const { return GetTaxRate(5); }
  void SetPopTax(int32_t Rate) { SetTaxRate(0, Rate); }
  void SetCorpTax(int32_t Rate) { SetTaxRate(1, Rate); }
  void SetExciseTax(int32_t Rate) { SetTaxRate(2, Rate); }
  void SetTariffTax(int32_t Rate) { SetTaxRate(3, Rate); }
  void SetIncomeTax(int32_t Rate) { SetTaxRate(4, IsAtWar() ? Rate : 0); }
  void SetTransportTax(int32_t Rate) { SetTaxRate(5, Rate); }
  void SetTaxRate(int32_t Tax, int32_t Rate) { TaxRates.SetValue(Tax, Rate, false, true); }
  // Integer lines 46 (trade technology, 1 at least), 47 (host flag), 48 (orders received).
  int32_t GetTradeTechLevel() const { return std::max(1, IntLine[46]); }
  bool IsHost() const { return IntLine[47] == 1; }
  void SetIsHost(bool Flag) { IntLine[47] = Flag ? 1 : 0; }
  bool IsOrdersReceived() const { return IntLine[48] == 1; }
  void SetOrdersReceived(bool Flag) { IntLine[48] = Flag ? 1 : 0; }
  bool IsActive() const { return IntLine[ilInactive] == 0; }
  // A faction played by the computer: its elements' movement modifiers do not apply.
  bool IgnoresMoveModifiers() const { return AILevel != 0; }
  // The definition's "IsMajor" (true without a definition).
  bool IsMajor() const;

  // The faction-modifier matrix, rebuilt by CalcFactionModifiers from the scripted modifiers
  // (ModifierList, line 48), the twelve attributes and the research list, in that order.
  // Rebuilds write it; a faction made by hand may fill a kind directly (FillKind).
  TFacModMatrix FacMods;
  // The value of the modifier kind (0 .. 202) for the scope (0 .. 200; -1: none, which reads
  // column 199). A kind or scope without cell reads 0 after a warning; while "FullDebug" is on
  // a scoped kind read without scope is reported.
  int32_t FM_GetFacModValue(int32_t Kind, int32_t Scope = -1) const {
    Scope += (TFacModMatrix::NoScope + 1) * static_cast<int32_t>(Scope == -1);  // no branch
    if (!TFacModMatrix::InRange(Kind, Scope)) [[unlikely]]
      return FacModOutOfRange(Kind, Scope);
    if (FullDebug) [[unlikely]]
      NoteScopelessRead(Kind, Scope);
    return FacMods.Get(Kind, Scope);
  }
  void CalcFactionModifiers();
  // Add or remove a scripted modifier (a faction modifier definition UID); each rebuilds the
  // matrix when the list changes.
  void AddScriptedFacMod(int32_t UID);
  void RemScriptedFacMod(int32_t UID);
  TIntList& GetScriptedFacMods() { return ModifierList; }
  // Percent factors of trade and of transport fees: Max(0, 100 + modifier 80, resp. 81).
  int32_t GetTradeModPercent() const;
  int32_t GetTransportModPercent() const;

  // The rulers (line 45) and the faction's three ratings.
  TRulerList Rulers{this};
  int32_t GetImperialism() const { return Rulers.GetImperialism(); }
  int32_t GetDiplomacy() const { return Rulers.GetDiplomacy(); }
  int32_t GetAdministration() const { return Rulers.GetAdministration(); }
  // The rating that scales the faction's structure costs and output and its diplomats'
  // gain: the administration.
  int32_t GetRulerValue() const { return GetAdministration(); }

  // Objectives (line 6): region UID -> value; a value below 1 removes the region.
  bool IsObjectiveRegion(int32_t RegionUID) const;
  // Its value, times the capital weight when the region is also a capital; 0 for none.
  int32_t GetObjectiveValue(int32_t RegionUID) const;
  int32_t GetObjectiveRegion(int32_t Index) const;  // -1 past the end
  int32_t GetObjectiveCount() const { return Objectives.Count(); }
  void ClearObjectives() { Objectives.Clear(); }
  void SetObjective(int32_t RegionUID, int32_t Value) { Objectives.SetValue(RegionUID, Value, false, true); }
  // The victory points the faction holds on the map and its objectives held, computed on
  // first use (-1 until then) and again by CalcVPHeld.
  int32_t RegionVPHeld = -1, ObjectivesHeld = -1;
  void CalcVPHeld();
  int32_t GetRegionVPHeld();
  int32_t GetObjectivesHeld();
  // 0 none, 1 victory, 2 defeat; at the end of the scenario 3 (another faction holds as many
  // victory points) or 5, under the rule of "rulNationalMorale".
  int32_t GetVictoryState();
  // 1 + the number of other factions (of kind 0 only, when asked) with more victory points;
  // the two places are stored when a game file is read.
  int32_t GetVPRank(bool KindZeroOnly);
  int32_t VPRankKindZero = 0, VPRankAll = 0;
  // The victory points a faction must hold to win under the victory-point rule.
  int32_t GetVPTarget();
  // The victory and engagement points the faction gains in a turn.
  int32_t CalcVPGain();
  int32_t CalcEngagementPtsGain();
  // Max(Base, Round(Base x VP / 100 x 50 / 100)).
  int32_t GetPrestigeCost(int32_t Base);

  // Capitals (Capitals, line 24): region UID -> weight, 1 or more. With the definition's
  // "MaxCapitalNb" 0 the setter does nothing, with 1 a new capital replaces the others.
  bool IsCapitalRegion(int32_t RegionUID) const { return Capitals.ContainsKey(RegionUID); }
  void SetCapital(int32_t RegionUID, int32_t Weight);
  // The view of the capital of highest weight (the first of equal weights) that has a city
  // when NeedCity and is not besieged when NotBesieged, and its weight; nil when none (Weight
  // then unchanged). Views are made when missing.
  TRegion* GetCapital(int32_t& Weight, bool NeedCity, bool NotBesieged);
  TRegion* GetCapitalRegion(bool NeedCity = false, bool NotBesieged = false);
  TStructure* GetCapitalCity(bool NeedCity, bool NotBesieged);
  bool HasCapitalIn(const TIntList& RegionUIDs) const;
  // The objective region with a city and loyalty 50 or more (not excluded, and not a capital
  // when SkipCapitals) of the highest objective value plus city level div 2; the first of
  // equal scores; nil when none.
  TRegion* GetCapitalCandidate(const TIntList* Exclude, bool SkipCapitals);
  // Up to N such candidates, best first.
  void GetCapitalCandidates(int32_t N, std::vector<TRegion*>& List);

  // National regions (the homeland) and claimed regions, computed on first use from the
  // scripted lists (NationalRegions, ClaimedRegions), the capital, loyalty and the capital's
  // ethnic group; an empty result is computed again at the next call.
  const TIntList& GetNationalRgns();
  const TIntList& GetNationalRgns() const { return const_cast<TFaction*>(this)->GetNationalRgns(); }
  const TIntList& GetClaimedRgns();
  void CalcNationalRgns();
  void CalcClaimedRgns();
  bool IsNationalRegion(int32_t RegionUID) const;
  // ---- end of national values ----

  // ---- diplomacy ----
  // Empties Items and fills it with the diplomatic items this faction may put to Recipient
  // now: the options of the family (2: every family) that pass their tests, one item per
  // region or treaty for the kinds that take one. With SkipPending the items already under
  // way from this faction to Recipient are left out. Each refusal goes to the host log.
  void GetDiploItemList(TFaction* Recipient, int32_t Family, bool SkipPending, TDiploItemList* Items);
  // ---- end of diplomacy ----

  // ---- force accounting: replacements, transport, model generations, force counts, names
  // and the AI's theaters ----
  // Replacements (the pools and their first operations are with the record's members above).
  // Pools: the replacements at hand, else the needs.
  void SetRemplNumber(const std::string& PoolName, int32_t Family, bool Pools, int32_t Value);
  int32_t CountRemplSlots(bool Pools) const;
  // The N-th counter that is not 0 (from 0, pools in order, families ascending); past the last
  // the last; N < 0 leaves the outputs as they are; none at all gives "", 0, 0.
  void GetRemplEntry(int32_t N, std::string& PoolName, int32_t& Family, int32_t& Value, bool Pools) const;
  bool ModelUsesRempls(const TModel* Model) const;
  void CalcRemplNeeds();
  // The distinct nation tags of the models using replacements in the faction's units' own and
  // combined definitions, each followed by "|".
  std::string GetRemplNationTags();
  // One replacement element's cost is computed once a turn: the end-of-turn resets empty it.
  struct TRemplCostRow {
    std::string Pool;
    int32_t Family = 0;
    TAssetVector Cost{};
  };
  std::vector<TRemplCostRow> RemplCosts;
  void ClearRemplCosts() { RemplCosts.clear(); }
  // Money and war supply of an area actor of that level: the faction's city levels in the area.
  void GetAreaActorCost(int32_t AreaUID, int32_t Level, TAssetVector& Cost);

  // Transport assets (text line 22) and the rail and river capacities.
  int32_t GetRailAssetUnitUID() const;
  int32_t GetRiverAssetUnitUID() const;
  void SetTransportAssetsUnitDef(int32_t RailUID, int32_t RiverUID, int32_t SupplyUID);
  // The rail (river) stock while rail (river) moves are allowed, else -1.
  int32_t GetRailCapacity();
  int32_t GetRiverCapacity();
  // Capacity less what the stacks under order 20 (21) weigh; at least 0 unless AllowNegative.
  int32_t GetFreeRail(bool AllowNegative);
  int32_t GetFreeRiver(bool AllowNegative);
  // Supply, ammunition and power stocks of the faction's open regions with a structure.
  void CalcStockTotals();
  // The rail (river) capacity one supply distribution pass takes.
  int32_t GetSupplyPassCost(bool ByRail);

  // Obsolete generations: model tags (text line 60) and structure tags (line 61).
  void AddObsoleteModelGen(const std::string& Tag);
  void AddObsoleteStrucGen(const std::string& Tag);
  bool IsObsoleteModelGen(const std::string& Tag) const;
  bool IsObsoleteStrucGen(const std::string& Tag) const;
  bool IsModelObsolete(const TModel* Model) const;
  // The model the faction fields in Model's place: along the technology chain while obsolete.
  TModel* GetCurrentModel(TModel* Model) const;
  // Enough replacements in the pools for every element of the unit to upgrade.
  bool CanUpgradeUnit(const TUnit* Unit) const;

  // Force counts over every stack; the power totals by domain are DomainPower (land, air,
  // naval) and LandAirPower, set by CalcPowerValues.
  int32_t LandAirPower = 0;
  int32_t CountLandElements(bool SkipLeaders) const;
  int32_t CountNavalElements(bool SkipLeaders) const;
  // Elements of all the faction's stacks whose model family is in Families, or whose model
  // has the attribute (any case; none for the empty text).
  int32_t CountGroupElements(const TCodeSet& Families) const;
  int32_t CountElementsWithAttribute(const std::string& Text) const;

  // Names of new units and elements, unique within the faction.
  void CollectUnitNames(TStringList& Names);
  bool IsUnitNameUsed(const std::string& Name);
  void MakeUnitName(const TUnitDef* UnitDef, std::string& Name);
  void MakeElementName(const TModel* Model, int32_t AreaKey, std::string& Name) const;
  bool IsNativeTag(const std::string& Tag) const;
  // The additional tags of captured units' nations (empty unless set).
  std::string ExtraTags;
  bool IsExtraTag(const std::string& Tag) const;

  // The AI's theaters: copies of the map's theaters, widened and loaded with power figures,
  // and the AI values of the region views. AITheaters (above) holds them.
  TIntList MidAreas;
  bool AIInitTheaters();
  // The theater look-ups by region answer from an index of AITheaters, rebuilt when a theater is
  // added, removed or moved, or one of its region lists changes size; a writer that changes the
  // regions of a theater otherwise (the same number of them) calls TheatersChanged.
  // The first of AITheaters holding the region in its core; nil when none.
  TArea* GetTheaterOfRegion(int32_t RegionUID) const;
  // Whether Theater holds the region among all its regions, or in its core.
  bool TheaterHasRegion(const TArea& Theater, int32_t RegionUID) const;
  bool TheaterHasCoreRegion(const TArea& Theater, int32_t RegionUID) const;
  void TheatersChanged();
  // The look-ups' index, made on first use and brought up to date by every call: a step that asks
  // about many regions without changing the theaters reads it once (factions/UFactionTheaters.h).
  TTheaterIndex& TheaterIndex() const;
  void CalcMidAreaList();
  void CalcMidAreaRatios();
  int32_t CountGroupsInRegions(const TIntList& Regions, int32_t Kind) const;
  void UpdateGroupNames();
  // ---- end of force accounting ----

private:
  // ---- national values ----
  int32_t FacModOutOfRange(int32_t Kind, int32_t Scope) const;
  void NoteScopelessRead(int32_t Kind, int32_t Scope) const;
  TIntList FNationalRgns, FClaimedRgns;
  // The forced-march entry of line 29 as last read (not saved): -9999 not yet read.
  int32_t FForcedMarchValue = -9999;
  std::string FForcedMarchTags;
  int32_t FForcedMarchArea = -2;
  std::vector<uint8_t> FInNational;  // by region UID: in FNationalRgns
  // ---- end of national values ----
  // ---- faction stocks and production ----
  void PayAssetsInOrder(const TAssetVector& Assets);
  // ---- end of faction stocks and production ----
  void WriteMemberLines();
  void ReadMemberLines();
  void ReadReplacementPools();
  TFactions* RelationFactions() const;
  bool SimpleLoyalty() const;
  mutable std::unique_ptr<TTheaterIndex> FTheaterIndex;
};

class TFactions : public TObjectList<TFaction> {
public:
  explicit TFactions(TWorld* AWorld = nullptr) : World(AWorld) {}
  TWorld* World;  // the world that owns the list

  using TObjectList<TFaction>::Add;
  // Plain access: a bad index raises the list's error.
  TFaction* Get(int32_t Index) const { return TObjectList<TFaction>::Get(Index); }
  // Replaces the entry (the old faction is freed).
  void Put(int32_t Index, std::unique_ptr<TFaction> Faction);
  // Nil when none; with Report a miss is a critical report.
  TFaction* GetFactionByUID(int32_t UID, bool Report) const;
  TFaction* GetFactionByFactionTag(const std::string& Tag, bool Report) const;
  TFaction* GetFactionByDef(const TFactionDef* Def) const;  // silent
  // The stack of that UID in the first faction that holds one; nil when none.
  TGroup* GetGroupByUID(int32_t UID) const;
};

// Every faction of the world in list order; empty while the world has no list.
std::vector<TFaction*> FactionsOf(TWorld& W);
