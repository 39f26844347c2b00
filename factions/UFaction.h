// The factions of a game: the faction list, the faction object with its save record
// "{Faction}" (game, host, turn and orders files) and the relations between factions. The
// economy, diplomacy, research and the other national holdings grow here with their rules.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "database/UArea.h"
#include "database/UEcoResources.h"
#include "database/UEcoWorldLink.h"
#include "factions/UGameEvent.h"
#include "forces/UGroup.h"
#include "platform/UObjectList.h"
#include "regions/URegion.h"

class TGameSim;
class TFactionDef;
class TFactions;
class TWorld;
class TModel;
class TUnitDef;
class TTradeAreaInfo;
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
// Text lines that this module reads.
constexpr int32_t tlReplacements = 2;
constexpr int32_t tlAttackRules = 13;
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
  std::vector<int32_t> Attributes{0};  // the national attributes; the first is the kind
  std::vector<TReplacementPool> ReplacementPools, ReplacementNeeds;  // line 2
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
  TIntList NationalRegions;         // line 43
  TDoubleList IntrinsicProdCoeffs;  // line 44
  TIntList ModifierList;            // line 48
  TIntList ClaimedRegions;          // line 50
  TDoubleList NationalMarketOffer, ColonialMarketOffer, ThirdMarketList;  // lines 53-55
  TDoubleList MortalityList;                                              // line 56
  TIntList MiscIntList;                                                   // line 57
  TDoubleList ModelLosses;                                                // line 58
  // Lines 39 to 42, 45, 46 and 59 (research, AI guide, attributes, history, rulers, crises,
  // diplomatic requests) stay in TextLine until their own classes read and write them.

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

  // ---- identity ----
  // The definition of UID DefIndex; a faction made without one (DefIndex -1) is taken for its
  // definition's UID. Nil when none.
  const TFactionDef* GetFactionDef() const;
  std::string GetName() const;               // the definition's name (Name without one)
  std::string GetFileID() const;
  int32_t GetFactionKind() const { return Attributes.empty() ? 0 : Attributes[0]; }
  void SetFactionKind(int32_t Kind);
  // Faction modifier 14 (no scope) plus the entrenchment base.
  int32_t GetMaxEntrenchLevel() const;

  // ---- economy ----
  // Appends the sold entries of the area (they stay the faction's); with Trim an entry is
  // first lowered to what the faction produces in the area (plus, in its capital's trade
  // area, its stock and with Extra its intrinsic production), and dropped at 0.
  void GetSoldResList(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear, bool Extra);
  bool HoldsTradeArea(const TArea* Area) const;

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
  // These come with the rules they call (stack settings copy, damage, unit creation from a
  // definition, loss messages, uncombining, the path finder's nodes).
  TGroup* CreateSplitGroup(int32_t RegionUID, int32_t EndRegionUID, int32_t StartX, int32_t StartY,
                           int32_t EndX, int32_t EndY, TGroup* Model);
  TGroup* CreateUnitGroup(int32_t RegionUID, int32_t UnitDefUID, bool UnderConstruction, bool MarkNew);
  bool DamageGroup(TGroup* Group, const TDamageParams& DamageParams);
  void MakeLossEvents();
  void UncombineAll();
  void InitPathNodes();

  // ---- the record ----
  // Appends the "{Faction}" record; false (reported) only when Dest cannot take it.
  bool Serialize(TStringList& Dest);
  // Reads the record that Lines holds exactly (trailing blank lines are dropped and integer
  // lines trimmed in place); false after the report when it could not be read.
  bool UnSerialize(TStringList& Lines);
  // True when the stacks are written without the fog-of-war filter.
  bool IsUnfiltered() const;
  // Lines 1 and 6 of a record as integers; the lowest integer when they are none.
  static int32_t PeekUID(const TStringList& Lines);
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
  // Each comes with its own rules (special orders, command support, force pool, production,
  // battle decisions, attributes, population, power, stocks); reading calls them in this
  // order once they exist.
  void UpdateSpecOrderTotals();
  void CountUnitsPerDef();
  void CountStructures();
  void BattleStartCohesionAll();
  void CalcAttributeValues();
  void UpdateCapital();
  void CalcNationalEthnics();
  void CalcNationalReligions();
  void CalcNationalPopLists();
  void CalcPowerValues();
  void BuildCICAbiMods();
  void RefreshAssets();

  // ---- interim: faction services the region rules call ----
  // What the region rules read of the faction that the record's members above do not hold
  // yet; each gives way to the record's own member when that arrives.
  int32_t CapitalRegion = -1;  // the region of the capital, -1 none
  // Integer line 28 of the record: 0 none, 1 high, 2 medium, 3 low.
  int32_t GetMartialLawLevel() const { return IntLine[28]; }
  // The no-scope column of the faction-modifier table (its rebuild comes with the modifiers).
  std::array<int32_t, 203> NoScopeModifiers{};
  int32_t FM_GetFacModValue(int32_t Code) const;
  int32_t GetObjectiveValue(int32_t RegionUID) const;
  bool IsCapitalRegion(int32_t RegionUID) const;
  bool IsNationalRegion(int32_t RegionUID) const;
  // The faction's stock of an asset (slot of the asset vector), kept in Resources under the
  // asset's merchandise; the stock rules (legacy record lines, bounds) come with the faction
  // stocks. Victory points may fall below 0 and stay listed; other assets leave at 0.
  int32_t GetAssetStock(int32_t Slot) const;
  void ChangeAssetStock(int32_t Slot, int32_t Delta);
  // The current tax rates in percent (line 31), keyed 0 population, 1 corporate, 2 excise,
  // 3 tariff, 4 income, 5 transport.
  int32_t GetTaxRate(int32_t Tax) const { return TaxRates.GetValue(Tax); }
  int32_t GetPopTax() const { return GetTaxRate(0); }
  int32_t GetCorpTax() const { return GetTaxRate(1); }
  int32_t GetExciseTax() const { return GetTaxRate(2); }
  int32_t GetTariffTax() const { return GetTaxRate(3); }
  int32_t GetIncomeTax() const { return GetTaxRate(4); }
  int32_t GetTransportTax() const { return GetTaxRate(5); }
  // The five scorched-earth levels (share limit, forage chance, ...); all 0 when unset.
  std::array<int32_t, 5> ScorchedEarthLevels{};
  // A message the region rules ask the faction's message log to take: the factory's name
  // as the message log names it, the subtype and the figures. Kept here until the log has
  // its factories.
  struct TEventRequest {
    std::string Factory;
    int32_t SubType = 0;
    int32_t RegionUID = -1;
    int32_t Value1 = 0, Value2 = 0;
    std::string Name, Name2;
  };
  std::vector<TEventRequest> EventRequests;
  void PostEvent(const TEventRequest& E) { EventRequests.push_back(E); }
  // ---- end of interim faction services ----

  // ---- population averages and markets ----
  // Majority religions and ethnic groups of the national regions, distinct, in their order;
  // rebuilt when empty by the regions' religion and ethnic status.
  // (CalcNationalReligions and CalcNationalEthnics are declared with the derived data above.)
  TIntList NationalReligions, NationalEthnics;
  // The majority religion or ethnic group of the capital region; -1 without a capital.
  int32_t GetCapitalReligion() const;
  int32_t GetCapitalEthnic() const;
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
  // What the faction produces of a merchandise without sites; it comes with the faction
  // production, which nothing produces before.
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
  // Names of new forces. An element's name: the model's name, or the model's first custom name
  // for Key (or any key) that none of the faction's elements bears; Name is left as it is
  // when every one is taken.
  void GenSubUnitName(const TModel* Model, int32_t Key, std::string& Name) const;
  // A new unit's name: the definition's name; the numbering of units comes with the faction's
  // unit and stack names.
  std::string GenUnitName(const TUnitDef* Def) const;
  // A new stack's name: comes with the faction's unit and stack names; until then the stack
  // keeps the name it has and the answer is false.
  bool MakeGroupName(TGroup* Group, bool IgnoreKind, std::string& Name) const;
  // ---- end of stacks (forces) ----

  // ---- what the element, leader and command rules ask of the faction ----
  // The faction's modifier table, its theater commanders and their modifier slots, its
  // morale, its HQ and GHQ slots and its list of available GHQs come with the faction's
  // modifiers, stocks and command support. Until those are built each of these answers the
  // neutral value given with it, so the forces' rules run as for a faction without them;
  // they are virtual so that the rules can be tried against given answers.
  // Modifier Index for the scope (a model family; -1 none): 0.
  virtual int32_t FM_GetFacModValue(int32_t Index, int32_t Scope) const;
  // Slot Index of the theater commander of theater Key: 0.
  virtual int32_t GetCICAbiMod(int32_t Key, int32_t Index) const;
  // The commander of a theater (grand area UID): none.
  virtual TSubUnit* GetTheaterCommander(int32_t TheaterUID) const;
  // Cohesion efficiency of the national morale, percent: 100.
  virtual int32_t GetMoraleEfficiency() const;
  // Free slots for HQ stacks (HQ) or GHQ stacks: no limit (MaxInt).
  virtual int32_t GetFreeHQSlots(bool HQ) const;
  // The nearest GHQ stack that can take HQ stacks: none.
  virtual TGroup* GetNearestHQGroup(int32_t RegionUID, const std::string& Tag,
                                    bool WithinRadius) const;
  // Refreshes the GHQ entries still free: nothing to refresh.
  void UpdateAvailableGHQs() {}
  // ---- end of what the element, leader and command rules ask of the faction ----

private:
  void WriteMemberLines();
  void ReadMemberLines();
  void ReadReplacementPools();
  TFactions* RelationFactions() const;
  bool SimpleLoyalty() const;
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
