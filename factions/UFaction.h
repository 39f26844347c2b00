// The factions of a game: what the economy reads of them for now (identity, organisation
// kind, sold resources, trade areas, their views of the regions with the naval stacks seen
// there). The factions subsystem grows here.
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
#include "forces/UGroup.h"
#include "platform/UObjectList.h"
#include "regions/URegion.h"

class TGameSim;
class TFactionDef;
class TModel;
class TUnitDef;
class TTradeAreaInfo;

class TFaction : public TUIDObject {
public:
  TFaction() = default;
  // A faction of the definition: its UID, name and organisation kind.
  TFaction(TGameSim* AGameSim, const TFactionDef& Def);

  TGameSim* GameSim = nullptr;
  std::vector<int32_t> Attributes{0};  // the first value is the organisation kind
  TListRegions Regions{this};
  TEcoResources Production, SoldResources, BoughtResources;
  TDoubleList Stocks;             // merchandise UID -> amount held
  TAreaRefs NationalTradeAreas;   // areas of the trade areas of its national regions
  TAreaRefs AdjacentTradeAreas;   // and of those next to them

  int32_t GetFactionKind() const { return Attributes.empty() ? 0 : Attributes[0]; }
  // Appends the sold entries of the area (they stay the faction's); with Trim an entry is
  // first lowered to what the faction produces in the area (plus, in its capital's trade
  // area, its stock and with Extra its intrinsic production), and dropped at 0.
  void GetSoldResList(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear, bool Extra);
  bool HoldsTradeArea(const TArea* Area) const;

  // ---- interim: faction services the region rules call ----
  // The faction record (side, national regions, capitals, objectives, loyalty percentages,
  // martial law, modifiers), its relations and its message list come with the faction
  // record; these declarations carry the names and meanings the region rules use until
  // then, and give way to the record's own members when it arrives. Without the relation
  // matrix only the side rule ("rulSimpleLoyalty") makes enemies and allies: every other pair
  // reads as unset, that is neutral.
  int32_t Side = -1;  // 0, 1, or -1 for none
  int32_t GetSide() const { return Side; }
  bool IsEnemy(const TFaction* Other) const;
  bool IsAlly(const TFaction* Other) const;  // the faction itself included
  bool IsEnemyUID(int32_t OtherUID) const;
  bool IsAllyUID(int32_t OtherUID) const;
  // The factions that count this one as an ally, rebuilt by UpdateRelationLists.
  std::vector<TFaction*> AlliedWithMe;
  void UpdateRelationLists();
  TIntList NationalRegions;     // region UIDs
  TDoubleList Capitals;         // region UID -> capital rank
  int32_t CapitalRegion = -1;   // the region of the capital, -1 none
  TDoubleList Objectives;       // region UID -> objective value
  TDoubleList LoyaltyPercents;  // region group code -> loyalty percentage
  int32_t MartialLawLevel = 0;  // 0 none, 1 high, 2 medium, 3 low
  // The no-scope column of the faction-modifier table (its rebuild comes with the modifiers).
  std::array<int32_t, 203> NoScopeModifiers{};
  int32_t FM_GetFacModValue(int32_t Code) const;
  // The loyalty percentage of a region group (-1 none): 100 when the faction lists none.
  int32_t GetLoyaltyPercentOfGroup(int32_t GroupCode) const;
  int32_t GetObjectiveValue(int32_t RegionUID) const;
  bool IsCapitalRegion(int32_t RegionUID) const;
  bool IsNationalRegion(int32_t RegionUID) const;
  // The faction's stock of an asset (slot of the asset vector), kept in Stocks under the
  // asset's merchandise; the stock rules (legacy record lines, bounds) come with the faction
  // stocks. Victory points may fall below 0 and stay listed; other assets leave at 0.
  int32_t GetAssetStock(int32_t Slot) const;
  void ChangeAssetStock(int32_t Slot, int32_t Delta);
  // The current tax rates in percent: population, corporate, excise, tariff, income, transport.
  std::array<int32_t, 6> CurrentTaxRates{};
  int32_t GetPopTax() const { return CurrentTaxRates[0]; }
  int32_t GetCorpTax() const { return CurrentTaxRates[1]; }
  int32_t GetExciseTax() const { return CurrentTaxRates[2]; }
  int32_t GetTariffTax() const { return CurrentTaxRates[3]; }
  int32_t GetIncomeTax() const { return CurrentTaxRates[4]; }
  int32_t GetTransportTax() const { return CurrentTaxRates[5]; }
  // At war with some faction.
  bool IsAtWar2() const;
  // The relationship toward another faction, -100 .. 100 (the faction itself 100); unset
  // pairs read 0.
  int32_t GetRelationshipWith(const TFaction* Other, bool Check) const;
  // The five scorched-earth levels (share limit, forage chance, ...); all 0 when unset.
  std::array<int32_t, 5> ScorchedEarthLevels{};
  // A message the region rules ask the faction's message list to take: the factory's name
  // as the message list names it, the subtype and the figures. Kept here for the message
  // list, which comes with the faction record.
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
  TIntList NationalReligions, NationalEthnics;
  void CalcNationalReligions();
  void CalcNationalEthnics();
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
  TDoubleList NationalMarketOffer, ColonialMarketOffer;  // saved with the record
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
  TEcoResources ForSaleList;   // what is still for sale, for the trade window; not saved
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
  int32_t AILevel = 0;  // 0: played by a person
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
  // Removes the stack from the faction and frees it: it first leaves its region view (the
  // view of the region it stands in, when the faction has one). False when the faction
  // does not hold it.
  bool KillGroup(TGroup* Group);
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
  // The faction's definition: the definition whose UID is the faction's (factions are made
  // from their definition with its UID); nil when none.
  const TFactionDef* GetFactionDef() const;
  // ---- end of what the element, leader and command rules ask of the faction ----
};

class TFactions : public TObjectList<TFaction> {
public:
  // Plain access: a bad index raises the list's error.
  TFaction* Get(int32_t Index) const { return TObjectList<TFaction>::Get(Index); }
  // Nil when none; with Report a miss is a critical report.
  TFaction* GetFactionByUID(int32_t UID, bool Report) const;
};
