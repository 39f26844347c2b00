// The faction's population markets (demand by class and region kind, purchases of at most 5
// a pass, targets and gains, tax effects), the averages of its regions' population, and its
// trade areas (states, sold and bought lists, forecasts, buyer weights).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../regions/rules_fixture.h"
#include "core/UGlobVar.h"
#include "database/UEcoModule.h"
#include "database/UMerchandise.h"

namespace {

using namespace regiontest;

// Merchandises of the tests, by UID: 0 grain (foods), 1 cloth (goods), 2 silk (luxuries),
// 3 iron (no population kind).
constexpr int32_t mMarketGrain = 0, mCloth = 1, mSilk = 2, mIron = 3;

class MarketsTest : public TRegionRulesTest {
protected:
  void SetUp() override {
    TRegionRulesTest::SetUp();
    std::memcpy(OldNeeds, PopNeedsGoodsMatrix, sizeof(OldNeeds));
    std::memcpy(OldTax, PopContentTaxMatrix, sizeof(OldTax));
    std::memset(PopNeedsGoodsMatrix, 0, sizeof(OldNeeds));
    Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
    const struct {
      const char* Name;
      int32_t Kind, PercentUse, Contentment, Price;
      bool CanTrade;
    } Defs[] = {{"Grain", 0, 100, 3, 2, true},
                {"Cloth", 1, 50, 2, 5, true},
                {"Silk", 2, 100, 7, 20, false},
                {"Iron", 5, 100, 0, 4, true}};
    for (int32_t I = 0; I < 4; ++I) {
      auto M = std::make_unique<TMerchandise>();
      M->UID = I;
      M->Name = Defs[I].Name;
      M->Kind = Defs[I].Kind;
      M->PercentUse = Defs[I].PercentUse;
      M->Contentment = Defs[I].Contentment;
      M->Price = Defs[I].Price;
      M->CanTrade = Defs[I].CanTrade;
      Merchs->Add(std::move(M));
    }
    World->WorldMerchandises = Merchs.get();
    F = Faction(0);
    // Region 0 is the capital, of the capital's ethnic group: the homeland.
    F->Capitals.Add(0, 1);
    F->CapitalRegion = 0;
    Cmns().Get(0)->EthnicPerc.Add(1, 100);
    ClearLog();
  }
  void TearDown() override {
    std::memcpy(PopNeedsGoodsMatrix, OldNeeds, sizeof(OldNeeds));
    std::memcpy(PopContentTaxMatrix, OldTax, sizeof(OldTax));
    World->WorldMerchandises = nullptr;
    Merchs.reset();
    TRegionRulesTest::TearDown();
  }
  // Region R owned by the faction with its classes (class order).
  TRegionCmn* Owned(int32_t R, const TRegionCmn::TClassValues& Classes) {
    TRegionCmn* C = Cmns().Get(R);
    for (int32_t I = 0; I < TRegionCmn::PopClassCount; ++I) C->PopClass(I) = Classes[I];
    C->Owner = F;
    F->Regions.Fetch(R, true);
    return C;
  }

  std::unique_ptr<TMerchandises> Merchs;
  TFaction* F = nullptr;
  int32_t OldNeeds[6][3][6];
  int32_t OldTax[6][3][6];
};

TEST_F(MarketsTest, DemandByClassAndRegion) {
  TSettingGuard<int32_t> Social(rulSocialMode, 2);
  TSettingGuard<int32_t> Economy(rulEconomyMode, 2);
  Owned(0, {0, 1000, 500, 0, 0, 0});
  // With every table value at 0 nothing is demanded.
  F->CalcMarketsDemand();
  for (int32_t V : F->MarketDemand) EXPECT_EQ(V, 0);
  // Peasants of a national region: one unit of foods per 250 people, of goods per 400.
  PopNeedsGoodsMatrix[1][0][5] = 250;
  PopNeedsGoodsMatrix[1][1][5] = 400;
  PopNeedsGoodsMatrix[2][0][5] = 100;  // workers
  PopNeedsGoodsMatrix[1][0][2] = 100;  // peasants of a colony of status 2
  F->CalcMarketsDemand();
  EXPECT_EQ(F->MarketDemand[0], 4 + 5);
  EXPECT_EQ(F->MarketDemand[1], 2);  // R(2.5)
  EXPECT_DOUBLE_EQ(F->ClassDemand[0][1], 4);
  EXPECT_DOUBLE_EQ(F->ClassDemand[0][2], 5);
  // A colony of status 2 demands in its own column; one of status 4 demands nothing; a
  // fully integrated one counts in the national column 4.
  Owned(1, {0, 300, 0, 0, 0, 0});
  F->Regions.Fetch(1, true)->ColonialStatus = 2;
  Owned(2, {0, 800, 0, 0, 0, 0});
  F->Regions.Fetch(2, true)->ColonialStatus = 4;
  F->CalcMarketsDemand();
  EXPECT_EQ(F->MarketDemand[6], 3);
  EXPECT_EQ(F->MarketDemand[0], 9);
  PopNeedsGoodsMatrix[1][0][4] = 200;
  F->Regions.Fetch(2, true)->SetColonialPen(101);
  F->CalcMarketsDemand();
  EXPECT_EQ(F->MarketDemand[0], 13);
  // A region whose common another faction owns adds nothing.
  Cmns().Get(2)->Owner = Faction(1);
  F->CalcMarketsDemand();
  EXPECT_EQ(F->MarketDemand[0], 9);
  // The faction's modifier raises the demand; the market penetration hands a share abroad.
  F->FacMods.FillKind(156, 100);
  F->CalcMarketsDemand();
  EXPECT_EQ(F->MarketDemand[0], 18);
  F->FacMods.FillKind(162, 50);  // penetration 50
  EXPECT_EQ(F->GetMarketPenetration(), 50);
  F->CalcMarketsDemand();
  EXPECT_EQ(F->MarketDemand[0], 9);
  EXPECT_EQ(F->MarketDemand[3], 9);
  EXPECT_DOUBLE_EQ(F->ClassDemand[0][1], 4);  // R(200 x 4 / 100 x 50 / 100)
  // The national targets use the whole demand: R(100 x (9 + 9) x 20 / 100 / 100).
  EXPECT_EQ(F->GetNationalFoodsTarget(mMarketGrain), 4);
  // Off unless both options are 2, and never for a faction of kind 3.
  {
    TSettingGuard<int32_t> Off(rulEconomyMode, 1);
    F->CalcMarketsDemand();
    EXPECT_EQ(F->MarketDemand[0], 0);
  }
  F->SetFactionKind(3);
  F->CalcMarketsDemand();
  EXPECT_EQ(F->MarketDemand[0], 0);
}

TEST_F(MarketsTest, PurchasesOfAtMostFiveAPass) {
  TSettingGuard<int32_t> Social(rulSocialMode, 2);
  TSettingGuard<int32_t> Economy(rulEconomyMode, 2);
  // A foods demand of 12 and 30 grain offered: 5, 5, then 2 as the budget runs out.
  F->MarketDemand = {12, 0, 0, 0, 0, 0, 0, 0, 0};
  F->NationalMarketOffer.Add(mMarketGrain, 30);
  F->ColonialMarketOffer.Add(mIron, 1);  // kept: an offer list is used as it stands
  F->CalcPopBuyAllMarkets();
  EXPECT_EQ(F->NationalMarketUsage.GetValue(mMarketGrain), 12);
  EXPECT_EQ(F->NationalMarketOffer.GetValue(mMarketGrain), 30);  // the offer itself is kept
  EXPECT_EQ(F->ColonialMarketUsage.Count(), 0);
  // Two foods share the budget by their targets; the last purchase may pass a target.
  F->NationalMarketOffer.Clear();
  F->MarketDemand = {20, 0, 0, 0, 0, 0, 0, 0, 0};
  Merchs->Get(mCloth)->Kind = 0;  // cloth counts as food here, PercentUse 50: target 10
  F->NationalMarketOffer.Add(mMarketGrain, 3);
  F->NationalMarketOffer.Add(mCloth, 40);
  F->CalcPopBuyAllMarkets();
  EXPECT_EQ(F->NationalMarketUsage.GetValue(mMarketGrain), 3);   // the offer is exhausted
  EXPECT_EQ(F->NationalMarketUsage.GetValue(mCloth), 10);  // its target reached
  Merchs->Get(mCloth)->Kind = 1;
  // An empty offer is filled with half of the stock of each food, goods and luxury,
  // truncated; the colonial market draws on the same stock with the foods demand as target.
  F->NationalMarketOffer.Clear();
  F->ColonialMarketOffer.Clear();
  F->Resources.Add(mMarketGrain, 9);
  F->Resources.Add(mSilk, 1);
  F->Resources.Add(mIron, 50);
  F->MarketDemand = {3, 0, 0, 0, 0, 0, 2, 0, 0};
  F->CalcPopBuyAllMarkets();
  EXPECT_EQ(F->NationalMarketOffer.Serialize(), "0|4|");
  EXPECT_EQ(F->ColonialMarketOffer.Serialize(), "0|4|");
  EXPECT_EQ(F->NationalMarketUsage.GetValue(mMarketGrain), 3);
  EXPECT_EQ(F->ColonialMarketUsage.GetValue(mMarketGrain), 2);
  // Nothing is bought while the markets are off; the usage is emptied.
  TSettingGuard<int32_t> Off(rulSocialMode, 1);
  F->CalcPopBuyAllMarkets();
  EXPECT_EQ(F->NationalMarketUsage.Count(), 0);
}

// An empty offer is filled with half of each food, goods and luxury stock, in the stock's order;
// the colonial offer is filled from the same stock after the national purchases, a national
// offer filled in the same call giving it its pairs. Random stocks (repeated merchandises,
// merchandises beyond the list, odd, negative and zero amounts) with either, both or neither
// offer empty, against a plain walk of the stock; a key that is no number stops the phase with
// the national offer filled up to it and the colonial offer untouched.
TEST_F(MarketsTest, OffersAreFilledFromTheStockAsAWalkOfItGives) {
  TSettingGuard<int32_t> Social(rulSocialMode, 2);
  TSettingGuard<int32_t> Economy(rulEconomyMode, 2);
  std::mt19937 Rng(41);
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  auto Walk = [&] {
    TDoubleList Offer;
    for (int32_t I = 0; I < F->Resources.Count(); ++I) {
      const int32_t M = F->Resources.Keys.GetInt(I), Q = F->Resources.IntValues.GetInt(I) / 2;
      const TMerchandise* D = M >= 0 && M < Merchs->Count() ? Merchs->Get(M) : nullptr;
      if (D && D->Kind >= 0 && D->Kind < 3 && Q > 0) Offer.Add(M, Q);
    }
    return Offer.Serialize();
  };
  int32_t Filled[2] = {0, 0};
  for (int32_t Round = 0; Round < 200; ++Round) {
    SCOPED_TRACE(Round);
    F->Resources.Clear();
    for (int32_t I = Pick(12); I-- > 0;) F->Resources.Add(Pick(6) - 1, Pick(5) == 0 ? -Pick(9) : Pick(40));
    const bool National = Pick(2), Colonial = Pick(2);
    F->NationalMarketOffer.Clear();
    F->ColonialMarketOffer.Clear();
    if (!National) F->NationalMarketOffer.Add(mCloth, 7);
    if (!Colonial) F->ColonialMarketOffer.Add(mSilk, 3);
    const std::string Before[2] = {F->NationalMarketOffer.Serialize(), F->ColonialMarketOffer.Serialize()};
    F->MarketDemand = {Pick(20), Pick(20), Pick(20), 0, 0, 0, Pick(20), Pick(20), Pick(20)};
    F->CalcPopBuyAllMarkets();
    EXPECT_EQ(F->NationalMarketOffer.Serialize(), National ? Walk() : Before[0]);
    EXPECT_EQ(F->ColonialMarketOffer.Serialize(), Colonial ? Walk() : Before[1]);
    Filled[0] += National && F->NationalMarketOffer.Count() > 0;
    Filled[1] += Colonial && F->ColonialMarketOffer.Count() > 0;
  }
  EXPECT_GT(Filled[0], 30);
  EXPECT_GT(Filled[1], 30);
  F->Resources.Clear();
  F->Resources.Add(mMarketGrain, 9);
  F->Resources.Keys.Add(std::string("grain"));
  F->Resources.IntValues.AddInt(8);
  F->NationalMarketOffer.Clear();
  F->ColonialMarketOffer.Clear();
  EXPECT_ANY_THROW(F->CalcPopBuyAllMarkets());
  EXPECT_EQ(F->NationalMarketOffer.Serialize(), "0|4|");
  EXPECT_EQ(F->ColonialMarketOffer.Count(), 0);
}

TEST_F(MarketsTest, GainsOfTheMarkets) {
  // Whole national demand of foods 50 and goods 100: targets 10 (grain) and 10 (cloth).
  F->MarketDemand = {40, 100, 0, 10, 0, 0, 0, 0, 0};
  EXPECT_EQ(F->GetNationalFoodsTarget(mMarketGrain), 10);
  EXPECT_EQ(F->GetNationalGoodsTarget(mCloth), 10);
  EXPECT_EQ(F->GetNationalLuxuriesTarget(mSilk), 0);
  F->NationalMarketUsage.Add(mMarketGrain, 10);
  F->NationalMarketUsage.Add(mCloth, 9);
  F->NationalMarketUsage.Add(mIron, 5);
  int32_t FC = 9, GC = 9, LC = 9, FM = 1, GM = 0, LM = 0;
  F->GetNationalMarketGains(FC, GC, LC, FM, GM, LM);
  EXPECT_EQ(FC, 3);  // the grain target was reached
  EXPECT_EQ(GC, 0);  // the cloth target was not
  EXPECT_EQ(LC, 0);
  EXPECT_EQ(FM, 1 + 20);
  EXPECT_EQ(GM, 45);
  F->ColonialMarketUsage.Add(mSilk, 2);
  F->ColonialMarketUsage.Add(mIron, 5);
  int32_t CF = 0, CG = 0, CL = 0;
  F->GetColonialMarketGains(CF, CG, CL);
  EXPECT_EQ(CL, 40);
  EXPECT_EQ(CF + CG, 0);
}

TEST_F(MarketsTest, TaxEffects) {
  // Class 2 (workers): field level x 6 + tax + 1 of its row.
  for (int32_t Level = 0; Level < 3; ++Level)
    for (int32_t T = 0; T < 6; ++T) PopContentTaxMatrix[2][Level][T] = Level * 10 + T;
  const int32_t Rates[6] = {3, 9, 13, 5, 0, 11};  // levels 0, 2, 2, 1, 0 (income max 0), 2
  for (int32_t T = 0; T < 6; ++T) F->TaxRates.Add(T, Rates[T]);
  std::array<std::array<int32_t, 6>, 6> Table{};
  F->GetTaxContentmentEffects(Table);
  EXPECT_EQ(Table[2], (std::array<int32_t, 6>{0, 21, 22, 13, 4, 25}));
  EXPECT_EQ(Table[0], (std::array<int32_t, 6>{}));
  EXPECT_EQ(F->GetMaxIncomeTax(), 0);
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  SetSide(F, 0);
  SetSide(Faction(1), 1);
  F->FacMods.FillKind(187, 6);
  EXPECT_EQ(F->GetMaxIncomeTax(), 6);
}

TEST_F(MarketsTest, AveragesOfThePopulation) {
  TSettingGuard<int32_t> Social(rulSocialMode, 2);
  EXPECT_EQ(F->GetAvgEducation(true), 0);  // nothing owned
  TRegionCmn* A = Owned(0, {0, 300, 0, 0, 0, 0});
  TRegionCmn* B = Owned(1, {0, 0, 0, 100, 0, 0});
  A->PopEducation = 10;
  B->PopEducation = 50;
  A->EthnicPerc.Add(4, 60);
  B->EthnicPerc.Add(4, 31);
  EXPECT_EQ(F->GetAvgEducation(true), 10);   // only the national region
  EXPECT_EQ(F->GetAvgEducation(false), 20);  // (30 + 50) / 400
  EXPECT_EQ(F->GetAvgSocialPerc(1, false), 75);
  EXPECT_EQ(F->GetAvgEthnicPerc(4, false), 46);  // R(45.5): not weighed by population
  EXPECT_EQ(F->GetAvgSocialPerc(6, false), 0);
  // The national contentment change applies to the owned national regions only.
  A->PopContentment = 98;
  B->PopContentment = 50;
  F->ChangeNationalContentment(5, false);
  EXPECT_EQ(A->PopContentment, 100);
  EXPECT_EQ(A->ContentmentChange, 5);
  EXPECT_EQ(B->PopContentment, 50);
  F->ChangeNationalContentment(-300, true);
  EXPECT_EQ(A->PopContentment, 97);
}

// The sample module's option files give the matrices, negative effects included.
TEST_F(MarketsTest, SampleModuleMatrices) {
  USettings::LoadSettings(Sample("Settings"));
  EXPECT_EQ(PopNeedsGoodsMatrix[1][1][5], 2000);  // peasants' goods, national regions
  EXPECT_EQ(PopNeedsGoodsMatrix[0][2][5], 0);     // serviles want no luxuries
  EXPECT_EQ(PopContentTaxMatrix[5][2][4], -4);    // aristocrats under a high income tax
  USettings::ResetSettings();
}

class TradeAreasTest : public MarketsTest {
protected:
  void SetUp() override {
    MarketsTest::SetUp();
    OldTradeFolder = TradeFolder;
    TradeFolder = P("notrade");
    Eco = std::make_unique<TEcoModule>(nullptr);
    // Trade area 10 holds regions 0 and 1 (the national one first); 11 holds region 2 and
    // is adjacent to 10; 12 holds region 4.
    for (int32_t I = 0; I < 3; ++I) {
      auto A = std::make_unique<TArea>();
      A->UID = 10 + I;
      A->Name = "Area" + std::to_string(10 + I);
      TradeAreaList.push_back(A.get());
      OwnedAreas.push_back(std::move(A));
    }
    AddTradeArea(0, {0, 1});
    AddTradeArea(1, {2});
    AddTradeArea(2, {4});
    Eco->Get(0)->AdjacentAreas.push_back(TradeAreaList[1]);
    World->WorldEcoModule = Eco.get();
  }
  void TearDown() override {
    for (int32_t R = 0; R < RegionDefs->Count(); ++R) RegionDefs->Get(R)->TradeArea = nullptr;
    World->WorldEcoModule = nullptr;
    Eco.reset();
    TradeFolder = OldTradeFolder;
    MarketsTest::TearDown();
  }
  void AddTradeArea(int32_t I, const std::vector<int32_t>& Regions) {
    auto T = std::make_unique<TTradeAreaInfo>(Eco.get());
    T->Area = TradeAreaList[static_cast<size_t>(I)];
    T->AreaUID = T->Area->UID;
    T->Name = T->Area->Name;
    for (int32_t R : Regions) {
      T->Regions.AddInt(R);
      RegionDefs->Get(R)->TradeArea = T.get();
    }
    Eco->Add(std::move(T));
  }
  std::unique_ptr<TEcoModule> Eco;
  std::vector<std::unique_ptr<TArea>> OwnedAreas;
  std::vector<TArea*> TradeAreaList;
  std::string OldTradeFolder;
};

TEST_F(TradeAreasTest, States) {
  // Off by default: every state reads -1.
  EXPECT_TRUE(F->CalcTradeAreas());
  for (int32_t A : {10, 11, 12}) EXPECT_EQ(F->GetTradeAreaState(A), -1);
  TSettingGuard<int32_t> Economy(rulEconomyMode, 2);
  TSettingGuard<int32_t> Commerce(rulCommerceMode, 2);
  // The capital's area holds a city with an operating harbour; area 11 a structure-less view,
  // then a mill without collection point; area 12 nothing.
  Build(sdCity, F, 0, 3);
  Build(sdHarbor, F, 0, 2);
  F->Regions.Fetch(0, false)->HarborOperating = true;
  F->Regions.Fetch(2, true);
  EXPECT_TRUE(F->CalcTradeAreas());
  EXPECT_EQ(F->NationalTradeAreas, std::vector<TArea*>{TradeAreaList[0]});
  EXPECT_EQ(F->AdjacentTradeAreas, std::vector<TArea*>{TradeAreaList[1]});
  EXPECT_EQ(F->GetTradeAreaState(10), 3);  // no commerce ships: land export only
  EXPECT_EQ(F->GetTradeAreaState(11), -1);
  EXPECT_EQ(F->GetTradeAreaState(12), -1);
  ASSERT_EQ(F->CollectionPointAreas.size(), 1u);
  EXPECT_EQ(F->CollectionPointAreas[0].AreaText, "10");
  EXPECT_EQ(F->CollectionPointLinks[0].Views.size(), 2u);  // the views of regions 1 and 4
  // A commerce ship in one of the area's regions makes it a sea-export area.
  Fleet(F, 1, "*CommerceShip*");
  Build(sdMill, F, 2, 1);
  EXPECT_TRUE(F->CalcTradeAreas());
  EXPECT_EQ(F->GetTradeAreaState(10), 4);
  EXPECT_EQ(F->GetTradeAreaState(11), 0);
  EXPECT_EQ(F->SeaExportAreas.Serialize(), "10|");
  // A besieged collection point collects nothing.
  F->Regions.Fetch(0, false)->Besieged = true;
  EXPECT_TRUE(F->CalcTradeAreas());
  EXPECT_EQ(F->GetTradeAreaState(10), 0);
  // A faction of kind 3 takes no part.
  F->Regions.Fetch(0, false)->Besieged = false;
  F->SetFactionKind(3);
  F->CalcTradeAreas();
  EXPECT_EQ(F->GetTradeAreaState(10), -1);
}

TEST_F(TradeAreasTest, SoldAndBoughtLists) {
  auto Produce = [this](int32_t Merch, int32_t Area, int32_t Q) {
    F->Production.Clear();
    if (Q > 0) F->Production.FromText(std::to_string(Merch) + "|" + std::to_string(Q) + "|" +
                                      std::to_string(Area) + "|1|2|0|9999&");
  };
  // Area 11 is not the capital's: a sold entry offers at most what is produced there.
  Produce(mMarketGrain, 11, 20);
  EXPECT_TRUE(F->ChangeResourceSold(11, mMarketGrain, 50, -1, false));
  ASSERT_NE(F->FindSoldRes(11, mMarketGrain), nullptr);
  EXPECT_EQ(F->GetSoldEntry(mMarketGrain, 11)->Price, 2);  // the market price
  F->UpdateBoughtSoldLists(true, false, false);
  EXPECT_EQ(F->FindSoldRes(11, mMarketGrain)->Amount, 20);
  // What is still for sale: the production less the sold entry.
  F->Production.Get(0)->Amount = 25;
  F->FillForSaleList(11, true);
  EXPECT_EQ(TFaction::GetResAmountInList(F->ForSaleList, 11, mMarketGrain), 5);
  Produce(mMarketGrain, 11, 0);
  F->UpdateBoughtSoldLists(true, false, false);
  EXPECT_EQ(F->FindSoldRes(11, mMarketGrain), nullptr);
  // In the capital's area the stock counts too; a cap applies when asked.
  F->Resources.Add(mCloth, 7);
  F->ChangeResourceSold(10, mCloth, 30, 9, true);
  EXPECT_EQ(F->FindSoldRes(10, mCloth)->Amount, 7);
  EXPECT_EQ(F->FindSoldRes(10, mCloth)->Price, 9);
  F->ChangeResourceSold(10, mCloth, -100, -1, false);
  EXPECT_EQ(F->FindSoldRes(10, mCloth), nullptr);
  F->ChangeResourceSold(10, mCloth, -5, -1, false);
  EXPECT_EQ(F->SoldResources.Count(), 0);
  // Buying needs the faction's presence in the area, unless told not to test it.
  EXPECT_FALSE(F->ChangeResourceBought(12, mSilk, 4, -1, false));
  EXPECT_TRUE(F->ChangeResourceBought(12, mSilk, 4, -1, true));
  F->NationalTradeAreas.push_back(TradeAreaList[0]);
  EXPECT_TRUE(F->ChangeResourceBought(10, mSilk, 3, -1, false));
  TEcoResourceRefs Bought;
  F->GetBoughtResList(Bought, 12, true);
  ASSERT_EQ(Bought.size(), 1u);
  EXPECT_EQ(Bought[0]->Amount, 4);
  ClearLog();
  EXPECT_FALSE(F->ChangeResourceBought(77, mSilk, 3, -1, false));
  EXPECT_EQ(CountLines({"TFaction.ChangeResourceBought", "Erroneous logic for faction"}), 1);
  // Counting down removes the entries whose turns run out; no capital empties both lists.
  F->FindBoughtRes(12, mSilk)->TurnsLeft = 1;
  F->UpdateBoughtSoldLists(false, true, true);
  EXPECT_EQ(F->FindBoughtRes(12, mSilk), nullptr);
  EXPECT_EQ(F->FindBoughtRes(10, mSilk)->Price, 20);
  F->CapitalRegion = -1;
  F->UpdateBoughtSoldLists(false, false, false);
  EXPECT_EQ(F->BoughtResources.Count(), 0);
}

TEST_F(TradeAreasTest, SoldListOfAnArea) {
  // In the capital's trade area (10) the stock counts with the production; elsewhere not.
  F->SoldResources.FromText("0|50|10|1|2|0|5&0|50|11|1|2|0|5&1|9|10|1|5|0|5&");
  F->Production.FromText("0|20|10|1|2|0|5&0|20|11|1|2|0|5&");
  F->Resources.Add(mMarketGrain, 12);
  TEcoResourceRefs List;
  F->GetSoldResList(List, 10, true, true, true);
  ASSERT_EQ(List.size(), 1u);  // no cloth is produced or held: its entry goes
  EXPECT_EQ(List[0]->Amount, 32);
  F->GetSoldResList(List, 11, true, false, true);
  ASSERT_EQ(List.size(), 2u);
  EXPECT_EQ(List[1]->Amount, 20);
  EXPECT_EQ(F->SoldResources.Count(), 2);
}

// The sold list against the plain reading of each entry's cap (its merchandise's production
// in the area summed by GetProducedQty, in the capital's area the stock and with Extra the
// intrinsic production besides), on random lists: merchandises repeated, unknown ones (below 0
// and past the list), entries of other areas and of none, productions of several areas.
TEST_F(TradeAreasTest, SoldListCapsEachEntryAsThePlainReading) {
  std::mt19937 Rng(41);
  const int32_t Merchs = World->GetMerchandises()->Count();
  const int32_t Areas[] = {10, 11, -1};
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  auto Merch = [&] { return Pick(10) == 0 ? (Pick(2) ? -1 : Merchs + Pick(3)) : Pick(Merchs); };
  for (int Round = 0; Round < 200; ++Round) {
    const std::string Case = "round " + std::to_string(Round);
    auto Entries = [&](int N) {
      std::string T;
      for (int K = 0; K < N; ++K)
        T += std::to_string(Merch()) + "|" + std::to_string(Pick(60) - 10) + "|" + std::to_string(Areas[Pick(3)]) +
             "|1|2|0|5&";
      return T;
    };
    F->SoldResources.FromText(Entries(Pick(25)));
    F->Production.FromText(Entries(Pick(25)));
    F->Resources.Clear();
    for (int K = Pick(6); K > 0; --K) F->Resources.Add(Pick(Merchs), Pick(30));
    const int32_t Area = Areas[Pick(3)];
    const bool Extra = Pick(2) == 0;
    const TTradeAreaInfo* Capital = F->GetCapitalTradeArea();
    const bool CapitalArea = Capital && Capital->AreaUID == Area;
    // The plain reading, from the last entry to the first.
    std::vector<std::pair<int32_t, int32_t>> Expected;  // merchandise, amount
    for (int32_t I = F->SoldResources.Count() - 1; I >= 0; --I) {
      const TEcoResourceInfos* E = F->SoldResources.Get(I);
      if (E->AreaUID != Area) continue;
      int32_t Cap = F->GetProducedQty(E->MerchUID, Area);
      if (CapitalArea) Cap += F->Resources.GetValue(E->MerchUID) + (Extra ? F->GetIntrinsicProduction(E->MerchUID) : 0);
      const int32_t Amount = std::min(E->Amount, Cap);
      if (Amount > 0) Expected.emplace_back(E->MerchUID, Amount);
    }
    TEcoResourceRefs List;
    F->GetSoldResList(List, Area, true, true, Extra);
    ASSERT_EQ(List.size(), Expected.size()) << Case;
    for (size_t K = 0; K < List.size(); ++K) {
      EXPECT_EQ(List[K]->MerchUID, Expected[K].first) << Case << " entry " << K;
      EXPECT_EQ(List[K]->Amount, Expected[K].second) << Case << " entry " << K;
    }
  }
}

TEST_F(TradeAreasTest, SoldListOutsideHostingFirstMakesTheProductionList) {
  TSettingGuard<int32_t> Economy(rulEconomyMode, 2);
  TSettingGuard<int32_t> Commerce(rulCommerceMode, 2);
  Build(sdCity, F, 0, 3);
  StrucDefs->Get(sdMill)->OutputMerchandises.Add(mMarketGrain, 10);
  Build(sdMill, F, 1)->UpdateActive(true);
  for (int32_t R : {0, 1}) Cmns().Get(R)->TransportLvl = 3;  // the mill's output reaches the city
  F->CapitalRegion = -1;  // no stock counts
  F->SoldResources.FromText("0|50|10|1|2|0|5&");
  // Outside hosting the empty production list is made first: the mill's output is sold.
  TEcoResourceRefs List;
  F->GetSoldResList(List, 10, true, true, false);
  EXPECT_EQ(F->GetTradeAreaState(10), 3);
  EXPECT_EQ(F->GetProducedQty(mMarketGrain, 10), 10);
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(List[0]->Amount, 10);
  // While a turn is hosted the list is the phases' own: empty, nothing can be sold.
  F->Production.Clear();
  World->Host.Resolving = true;
  F->GetSoldResList(List, 10, true, true, false);
  World->Host.Resolving = false;
  EXPECT_TRUE(List.empty());
  EXPECT_EQ(F->SoldResources.Count(), 0);
}

TEST_F(TradeAreasTest, StockForecastsAndWeights) {
  TSettingGuard<int32_t> Capital(AssetMerchandiseUID[atCapital], 3);
  // The tradable stock goes into the capital area's production (silk cannot be traded).
  F->Resources.Add(mMarketGrain, 6);
  F->Resources.Add(mSilk, 2);
  EXPECT_TRUE(F->AddStockToMetroTrade(true));
  EXPECT_EQ(F->GetProducedQty(mMarketGrain, 10), 6);
  EXPECT_EQ(F->GetProducedQty(mSilk, -1), 0);
  EXPECT_EQ(F->Resources.GetValue(mMarketGrain), 0);
  EXPECT_EQ(F->Resources.GetValue(mSilk), 2);
  // Forecasts: sold goods leave, their market value comes in as capital (and the reverse).
  F->SoldResources.FromText("0|10|10|1|2|0|5&1|3|10|1|5|0|5&");
  TDoubleList Sold;
  F->GetSoldForecast(Sold, 50);
  EXPECT_EQ(Sold.GetValue(mMarketGrain), -5);
  EXPECT_EQ(Sold.GetValue(mCloth), -2);  // R(1.5)
  EXPECT_EQ(Sold.GetValue(3), 5 * 2 + 2 * 5);
  F->BoughtResources.FromText("2|4|10|1|20|0|5&");
  TDoubleList Bought;
  F->GetBoughtForecast(Bought, 100);
  EXPECT_EQ(Bought.GetValue(mSilk), 4);
  EXPECT_EQ(Bought.GetValue(3), -80);
  // Buyer weights: 100 + commerce 100 + relative 100 + relationship / 2 + 2 sqrt(ships) - tax.
  TEcoResources Entries;
  Entries.FromText("0|5|10|2|2|1|5&");
  TEcoResourceRefs Refs{Entries.Get(0)};
  Refs[0]->Faction = Faction(1);
  F->TaxRates.Add(5, 8);  // transport tax
  F->CalcBuyerWeights(Refs, Eco->Get(0));
  EXPECT_EQ(Refs[0]->Weight, 100 + 100 + 100 + 0 - 8);
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  SetSide(F, 0);
  SetSide(Faction(1), 1);
  Faction(1)->FacMods.FillKind(81, -150);
  F->CalcBuyerWeights(Refs, Eco->Get(0));
  EXPECT_EQ(Refs[0]->Weight, 100 + 0 + 100 - 50 - 8);
}

}  // namespace
