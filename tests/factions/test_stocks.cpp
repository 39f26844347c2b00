// The faction's stock and payments (entries that fall away, victory points and inflation,
// legacy record lines, lists and asset records paid whole or not at all, intrinsic
// production), and its production (which sites work, the production list and its way into
// the stock, the balance and the free stock, the blockade level).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>

#include "../regions/rules_fixture.h"
#include "core/UGlobVar.h"
#include "database/UEcoModule.h"
#include "database/UMerchandise.h"
#include "database/UStrucDef.h"
#include "tests/support/DefBuilders.h"

namespace {

using namespace regiontest;

// Merchandises of the tests, by UID.
constexpr int32_t mMoney = 0, mCapital = 1, mSteel = 2, mVP = 3, mInflation = 4, mFE = 5,
                  mDays = 6, mGrain = 7, mMorale = 8, mIdeas = 9, mCount = 10;

class StocksTest : public TRegionRulesTest {
protected:
  void SetUp() override {
    TRegionRulesTest::SetUp();
    std::copy(std::begin(AssetMerchandiseUID), std::end(AssetMerchandiseUID), OldAssets.begin());
    Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
    const char* Names[mCount] = {"Money", "Capital", "Steel", "Prestige", "Inflation",
                                 "Entry", "Days",    "Grain", "Morale",   "Ideas"};
    for (int32_t I = 0; I < mCount; ++I) {
      auto M = std::make_unique<TMerchandise>();
      M->UID = I;
      M->Name = Names[I];
      M->Price = I == mGrain ? 3 : 1;
      M->CanTrade = I == mGrain || I == mSteel;
      M->Immaterial = I == mIdeas;
      Merchs->Add(std::move(M));
    }
    AssetMerchandiseUID[atMoney] = mMoney;
    AssetMerchandiseUID[atCapital] = mCapital;
    AssetMerchandiseUID[atSteel] = mSteel;
    AssetMerchandiseUID[atVP] = mVP;
    AssetMerchandiseUID[atInflation] = mInflation;
    AssetMerchandiseUID[atFE] = mFE;
    AssetMerchandiseUID[atDay] = mDays;
    AssetMerchandiseUID[atMorale] = mMorale;
    World->WorldMerchandises = Merchs.get();
    F = Faction(0);
    F->SetMorale(100);  // full national morale: production at its own value
    // The economy trace goes to the host log.
    FlushChannel(1);
    OldHostLog = LogFileName(1);
    SetLogFileName(1, P("log1.txt"));
    ClearLog();
  }
  void TearDown() override {
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    std::copy(OldAssets.begin(), OldAssets.end(), std::begin(AssetMerchandiseUID));
    World->WorldMerchandises = nullptr;
    Merchs.reset();
    TRegionRulesTest::TearDown();
  }
  std::string HostLog() {
    FlushChannel(1);
    return Read("log1.txt");
  }
  static TDoubleList List(std::initializer_list<std::pair<int32_t, int32_t>> Pairs) {
    TDoubleList L;
    for (const auto& [K, V] : Pairs) L.Add(K, V);
    return L;
  }

  std::unique_ptr<TMerchandises> Merchs;
  TFaction* F = nullptr;
  std::array<int32_t, AssetTagCount> OldAssets{};
  std::string OldHostLog;
};

TEST_F(StocksTest, EntriesFallAwayButVictoryPointsAndInflationMayGoNegative) {
  F->SetResource(mSteel, 4);
  F->ChangeResource(mSteel, -10);
  EXPECT_FALSE(F->Resources.ContainsKey(mSteel));
  EXPECT_EQ(F->GetResource(mSteel), 0);
  F->ChangeResource(mSteel, -3);
  EXPECT_FALSE(F->Resources.ContainsKey(mSteel));
  F->ChangeResource(mSteel, 0);
  EXPECT_FALSE(F->Resources.ContainsKey(mSteel));

  F->SetResource(mVP, 4);
  F->ChangeResource(mVP, -10);
  EXPECT_EQ(F->GetResource(mVP), -6);
  EXPECT_TRUE(F->Resources.ContainsKey(mVP));

  F->ChangeResource(mInflation, -500);
  EXPECT_EQ(F->GetResource(mInflation), -90);
  F->SetResource(mInflation, -200);
  EXPECT_EQ(F->GetResource(mInflation), -90);

  F->SetResource(mFE, -2);
  EXPECT_EQ(F->GetResource(mFE), -2);
  F->SetResource(mFE, 0);
  F->ChangeResource(mFE, -2);
  EXPECT_FALSE(F->Resources.ContainsKey(mFE));

  // A sum beyond the integer range stays at its largest value instead of wrapping.
  F->SetResource(mGrain, 2000000000);
  F->ChangeResource(mGrain, 2000000000);
  EXPECT_EQ(F->GetResource(mGrain), INT32_MAX);

  // A merchandise that does not exist changes nothing and is reported.
  F->ChangeResource(mCount, 5);
  F->SetResource(-1, 5);
  F->ChangeIntrinsicProdCoeff(mCount, 5);
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.ChangeResource", "Erroneous UID:", "10"}), 1);
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.ChangeResource", "Erroneous UID:", "-1"}), 1);
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.ChangeIntrinsicProdCoeff", "Erroneous UID:"}), 1);
  EXPECT_FALSE(F->Resources.ContainsKey(mCount));
}

// A change of one stock finds its entry once for the reading and the writing: it must leave
// the list as a reading by GetValue and a writing by SetValue do, whatever the list holds
// (keys twice, values at 0 or below as a record may bring them, the asset stocks that keep
// any value).
TEST_F(StocksTest, ChangeLeavesTheListAsAReadingAndAWritingDo) {
  auto Plain = [](TDoubleList& L, int32_t M, int32_t Delta) {
    const int64_t Sum = static_cast<int64_t>(L.GetValue(M)) + Delta;
    int32_t V = static_cast<int32_t>(std::clamp<int64_t>(Sum, INT32_MIN, INT32_MAX));
    if (M == mInflation) V = std::max(V, -90);
    L.SetValue(M, V, false, M != mInflation && M != mVP);
  };
  std::mt19937 Rng(20261214);
  TDoubleList Expected;
  Expected.Assign(F->Resources, true);  // the morale the fixture set
  for (int32_t Step = 0; Step < 4000; ++Step) {
    const int32_t M = static_cast<int32_t>(Rng() % mCount);
    const int32_t V = static_cast<int32_t>(Rng() % 41) - 20;
    switch (Rng() % 8) {
      case 0:  // an entry as a record may hold it, the key perhaps there already
        F->Resources.Add(M, V);
        Expected.Add(M, V);
        break;
      case 1:
        if (F->Resources.Count() > 0) {
          const int32_t I = static_cast<int32_t>(Rng() % static_cast<uint32_t>(F->Resources.Count()));
          F->Resources.Delete(I);
          Expected.Delete(I);
        }
        break;
      default:
        F->ChangeResource(M, V);
        Plain(Expected, M, V);
    }
    ASSERT_EQ(F->Resources.Serialize(), Expected.Serialize()) << "step " << Step;
  }
}

TEST_F(StocksTest, PendingRecordLinesReplaceTheStockOnce) {
  F->IntLine[3] = 500;  // money kept in its own line by an older record
  F->SetResource(mMoney, 200);
  EXPECT_EQ(F->GetMoney(), 500);
  EXPECT_EQ(F->IntLine[3], 0);
  TStringList Record;
  ASSERT_TRUE(F->Serialize(Record));
  EXPECT_EQ(Trim(Record[1 + 3]), "0");
  EXPECT_EQ(F->GetMoney(), 500);
  // A pending value of 0 or below stays in its line and is never taken in.
  F->IntLine[3] = -5;
  EXPECT_EQ(F->GetMoney(), 500);
  EXPECT_EQ(F->IntLine[3], -5);
  F->IntLine[13] = 5;  // victory points
  F->SetVP(-3);        // the setter takes the pending line in first, then sets
  EXPECT_EQ(F->GetVP(), -3);
  EXPECT_EQ(F->IntLine[13], 0);
  // Money at 0 leaves the stock; inflation never goes below -90.
  F->SetMoney(0);
  EXPECT_FALSE(F->Resources.ContainsKey(mMoney));
  EXPECT_EQ(F->GetMoney(), 0);
  F->SetInflation(-120);
  EXPECT_EQ(F->GetInflation(), -90);
  // The placeholder assets live in lines 41 to 44.
  F->IntLine[42] = 9;
  EXPECT_EQ(F->GetAssetStock(astPHAsset2), 9);
}

TEST_F(StocksTest, ForeignEntryStopsAtItsBoundsUntilReset) {
  TSettingGuard<int32_t> Level(rulForeignEntry, 1);  // -100 .. 100
  F->SetResource(mFE, 20);
  F->SetForeignEntry(300);
  EXPECT_EQ(F->GetForeignEntry(), 100);
  F->SetForeignEntry(50);  // at its cap: held there
  EXPECT_EQ(F->GetForeignEntry(), 100);
  F->SetForeignEntry(-9999);
  EXPECT_EQ(F->GetForeignEntry(), 0);
  EXPECT_TRUE(F->Resources.ContainsKey(mFE));
  F->SetForeignEntry(-400);
  EXPECT_EQ(F->GetForeignEntry(), -100);
  F->SetForeignEntry(10);  // at its floor: held there
  EXPECT_EQ(F->GetForeignEntry(), -100);
  F->SetForeignEntry(-9999);
  // A pending value is added to the stock (the getter would make it the stock).
  F->SetResource(mFE, 30);
  F->IntLine[26] = 15;
  F->SetForeignEntry(60);
  EXPECT_EQ(F->IntLine[26], 0);
  EXPECT_EQ(F->GetForeignEntry(), 60);
  F->SetResource(mFE, 30);
  F->IntLine[26] = 80;
  F->SetForeignEntry(0);  // 110 after the pending value: beyond the cap, held
  EXPECT_EQ(F->GetForeignEntry(), 110);
  // Payments go through the setter: a cost from the cap leaves it there.
  F->SetForeignEntry(-9999);
  F->SetForeignEntry(100);
  TAssetVector Cost{};
  Cost[astForeignEntry] = 30;
  EXPECT_TRUE(F->PayAssets(Cost, 0));
  EXPECT_EQ(F->GetForeignEntry(), 100);
  F->SetForeignEntry(-9999);
  F->SetForeignEntry(70);
  EXPECT_TRUE(F->PayAssets(Cost, 0));
  EXPECT_EQ(F->GetForeignEntry(), 40);
}

TEST_F(StocksTest, TaxRatesAndSmallValues) {
  F->SetPopTax(7);
  F->SetCorpTax(0);  // below 1: no entry
  EXPECT_EQ(F->GetPopTax(), 7);
  EXPECT_FALSE(F->TaxRates.ContainsKey(1));
  // The income tax is raised only in war.
  F->SetIncomeTax(10);
  EXPECT_FALSE(F->TaxRates.ContainsKey(4));
  EXPECT_EQ(F->GetIncomeTax(), 0);
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  F->IntLine[ilSide] = 0;
  Faction(1)->IntLine[ilSide] = 1;
  ASSERT_TRUE(F->IsAtWar());
  EXPECT_EQ(F->GetIncomeTax(), 0);  // nothing was stored at peace
  F->SetIncomeTax(10);
  EXPECT_EQ(F->GetIncomeTax(), 10);
  Faction(1)->IntLine[ilSide] = 0;  // peace again: the rate stays, unread
  EXPECT_EQ(F->GetIncomeTax(), 0);
  EXPECT_EQ(F->GetTaxRate(4), 10);

  for (int32_t Stored : {0, -3}) {
    F->IntLine[46] = Stored;
    EXPECT_EQ(F->GetTradeTechLevel(), 1);
  }
  F->IntLine[46] = 2;
  EXPECT_EQ(F->GetTradeTechLevel(), 2);
  F->SetIsHost(true);
  F->SetOrdersReceived(true);
  EXPECT_EQ(F->IntLine[47], 1);
  EXPECT_EQ(F->IntLine[48], 1);
  EXPECT_TRUE(F->IsHost() && F->IsOrdersReceived() && F->IsActive());
  F->IntLine[ilInactive] = 2;
  EXPECT_FALSE(F->IsActive());
  EXPECT_FALSE(F->IgnoresMoveModifiers());
  F->AILevel = 2;
  EXPECT_TRUE(F->IgnoresMoveModifiers());
}

TEST_F(StocksTest, PaymentListsArePaidWholeOrNotAtAll) {
  // Victory points, inflation and days are never short; an inflation cost raises inflation.
  const TDoubleList Free = List({{mVP, 5}, {mInflation, 3}, {mDays, 10}});
  EXPECT_TRUE(F->CanPayResList(Free));
  EXPECT_TRUE(F->PayResList(Free));
  EXPECT_EQ(F->GetResource(mVP), -5);
  EXPECT_EQ(F->GetResource(mInflation), 3);
  EXPECT_TRUE(F->CanPayResList(TDoubleList()));

  F->SetResource(mSteel, 4);
  F->SetResource(mGrain, 5);
  struct TCase {
    const char* Name;
    TDoubleList Cost;
    bool Paid;
    int32_t Steel, Grain;
  };
  const TCase Cases[] = {
      {"one short entry pays nothing", List({{mSteel, 3}, {mGrain, 10}}), false, 4, 5},
      // Each entry alone is covered, their sum is not: paying both would take steel below 0.
      {"a merchandise listed twice is tested on its sum", List({{mSteel, 3}, {mSteel, 3}}), false, 4, 5},
      {"a gain listed first covers a later cost", List({{mSteel, -2}, {mSteel, 6}}), true, 0, 5},
      {"costs of 0 or below always pass", List({{mGrain, -1}, {mIdeas, 0}}), true, 0, 6},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(F->CanPayResList(C.Cost), C.Paid);
    EXPECT_EQ(F->PayResList(C.Cost), C.Paid);
    EXPECT_EQ(F->GetResource(mSteel), C.Steel);
    EXPECT_EQ(F->GetResource(mGrain), C.Grain);
  }
}

TEST_F(StocksTest, AssetRecordsKeepTheMarginAndPayOnlyWhenTheyCan) {
  F->SetMoney(199);
  F->SetResource(mCapital, 500);
  F->SetResource(mSteel, 5);
  TAssetVector Cost{};
  Cost[astMoney] = 100;  // leaves 99, below the margin of 100 though still positive
  EXPECT_FALSE(F->CanPayAssets(Cost, 100));
  Cost[astMoney] = 99;
  EXPECT_TRUE(F->CanPayAssets(Cost, 100));
  Cost[astSteel] = 6;
  EXPECT_FALSE(F->CanPayAssets(Cost, 0));
  // Refused: reported, and not one stock is touched.
  ClearLog();
  EXPECT_FALSE(F->PayAssets(Cost, 0));
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.PayAssets", "can't have the requested cost"}), 1);
  EXPECT_EQ(F->GetMoney(), 199);
  EXPECT_EQ(F->GetResource(mSteel), 5);
  // The placeholder assets cannot fall below 0 either.
  Cost = TAssetVector{};
  F->IntLine[41] = 2;
  Cost[astPHAsset1] = 3;
  EXPECT_FALSE(F->CanPayAssets(Cost, 0));
  Cost[astPHAsset1] = 2;
  // An inflation cost raises the inflation level, not the inflation stock; a negative
  // amount is a gain; victory points may go below 0.
  F->SetResource(mInflation, 7);
  Cost[astInflation] = 3;
  Cost[astMoney] = 150;
  Cost[astSteel] = -4;
  Cost[astVP] = 2;
  EXPECT_TRUE(F->PayAssets(Cost, 0));
  EXPECT_EQ(F->InflationLevel, 3);
  EXPECT_EQ(F->GetInflation(), 7);
  EXPECT_EQ(F->GetMoney(), 49);
  EXPECT_EQ(F->GetResource(mSteel), 9);
  EXPECT_EQ(F->GetVP(), -2);
  EXPECT_EQ(F->IntLine[41], 0);
  // The inflation level never drops below -90.
  Cost = TAssetVector{};
  Cost[astInflation] = -500;
  EXPECT_TRUE(F->PayAssets(Cost, 0));
  EXPECT_EQ(F->InflationLevel, -90);

  // Two slots that stand for one merchandise pay from one stock: their sum must be covered.
  AssetMerchandiseUID[atCoal] = mSteel;
  Cost = TAssetVector{};
  Cost[astSteel] = 5;
  Cost[astCoal] = 5;  // 9 steel held: each slot alone is covered, their sum is not
  EXPECT_FALSE(F->CanPayAssets(Cost, 0));
  EXPECT_FALSE(F->PayAssets(Cost, 0));
  EXPECT_EQ(F->GetResource(mSteel), 9);
  Cost[astCoal] = 4;
  EXPECT_TRUE(F->PayAssets(Cost, 0));
  EXPECT_EQ(F->GetResource(mSteel), 0);
  AssetMerchandiseUID[atCoal] = -1;
  F->SetResource(mSteel, 9);

  // The asset record reads the named stocks back.
  TAssetVector A{};
  F->GetAssets(A);
  EXPECT_EQ(A[astMoney], 49);
  EXPECT_EQ(A[astSteel], 9);
  EXPECT_EQ(A[astVP], -2);
  EXPECT_EQ(A[astInflation], 7);
}

TEST_F(StocksTest, FreeStockIsTheStockLessEveryPendingRequest) {
  F->SetMoney(100);
  TStrucDef* FortDef = StrucDefs->Get(sdFort);
  FortDef->BuildCost[astMoney] = 30;
  // A fort whose construction has not begun is a build request.
  TRegion* V = F->Regions.Fetch(0, true);
  TStructureStruc R;
  UStructures::MakeStructureStruc(sdFort, F->UID, R);
  auto Fort = std::make_unique<TStructure>(nullptr, R, true);
  V->RegionStructures->AddStruc(Fort, true);
  F->UpdateFreeStock();
  EXPECT_EQ(F->GetFreeResource(mMoney), 70);
  EXPECT_TRUE(F->CanPayResource(mMoney, 80));
  EXPECT_FALSE(F->CanAffordResource(mMoney, 80));
  TAssetVector Cost{};
  Cost[astMoney] = 70;
  EXPECT_TRUE(F->CanAffordAssets(Cost, 0));
  Cost[astMoney] = 71;
  EXPECT_FALSE(F->CanAffordAssets(Cost, 0));
  FortDef->BuildCost[astMoney] = 0;

  // Neither incomes nor costs: reported, and the lists stay empty.
  TDoubleList E, I, N;
  E.Add(1, 1);
  ClearLog();
  F->GetOverallBalance(E, I, N, true, false, false, true, true);
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.GetOverallBalance", "One type of costs must be used."}), 1);
  EXPECT_EQ(E.Count() + I.Count() + N.Count(), 0);
}

TEST_F(StocksTest, IntrinsicProductionFollowsTheCapitalCity) {
  Merchs->Get(mGrain)->IntrinsicProdCoeff = 200;
  F->ChangeIntrinsicProdCoeff(mGrain, 30);
  // No capital city: level 5. Round(5 x 200 / 100 x 30 / 100) = 3.
  EXPECT_EQ(F->GetCapitalCityLevel(), 5);
  EXPECT_EQ(F->GetIntrinsicProd(mGrain), 3);
  // A capital city of level 8: Round(4.8) = 5; a besieged capital does not count.
  F->Capitals.Add(0, 1);
  Build(sdCity, F, 0, 8);
  EXPECT_EQ(F->GetCapitalCityLevel(), 8);
  EXPECT_EQ(F->GetIntrinsicProd(mGrain), 5);
  F->Regions.Fetch(0, false)->Besieged = true;
  EXPECT_EQ(F->GetCapitalCityLevel(), 5);
  // Halves go to the even neighbour: 5 x 50 / 100 x 100 / 100 = 2.5 gives 2.
  Merchs->Get(mGrain)->IntrinsicProdCoeff = 50;
  F->ChangeIntrinsicProdCoeff(mGrain, 70);
  EXPECT_EQ(F->GetIntrinsicProd(mGrain), 2);
  TDoubleList L;
  F->GetIntrinsicProds(L);
  EXPECT_EQ(L.Count(), 1);
  EXPECT_EQ(L.GetValue(mGrain), 2);
  // The coefficient's entry leaves at 0.
  F->ChangeIntrinsicProdCoeff(mGrain, -100);
  EXPECT_FALSE(F->IntrinsicProdCoeffs.ContainsKey(mGrain));
  EXPECT_EQ(F->GetIntrinsicProd(mGrain), 0);
}

// Production sites: regions 0, 1 and 2 in one trade area; a city of level 3 in region 0 is
// the collection point; mills yield grain and, in some cases, need steel.
class ProductionTest : public StocksTest {
protected:
  void SetUp() override {
    StocksTest::SetUp();
    TradeArea = std::make_unique<TTradeAreaInfo>(nullptr);
    TradeArea->AreaUID = 7;
    for (int32_t R : {0, 1, 2}) RegionDefs->Get(R)->TradeArea = TradeArea.get();
    F->TradeAreaStates.Add(7, 3);
    Mill = StrucDefs->Get(sdMill);
    Mill->OutputMerchandises.Add(mGrain, 10);
    Build(sdCity, F, 0, 3);
    // Railways from the sites to the city: the transport factor is full (50 + 50).
    for (int32_t R : {0, 1, 2}) Cmns().Get(R)->TransportLvl = 3;
  }
  void TearDown() override {
    for (int32_t R : {0, 1, 2}) RegionDefs->Get(R)->TradeArea = nullptr;
    StocksTest::TearDown();
  }
  TStructure* Site(int32_t Region, int32_t Def = sdMill) {
    TStructure* S = Build(Def, F, Region);
    S->UpdateActive(true);
    return S;
  }
  int32_t Events(int32_t SubType) const {
    int32_t N = 0;
    for (const auto& E : F->Events) N += E->SubType == SubType ? 1 : 0;
    return N;
  }

  std::unique_ptr<TTradeAreaInfo> TradeArea;
  TStrucDef* Mill = nullptr;
};

TEST_F(ProductionTest, SitesStopForSiegeStrikeIsolationDistanceAndUpkeep) {
  // Near the collection point (region 1 is linked to 0) the site works.
  TStructure* Near = Site(1);
  F->CheckProductionSites(-1);
  EXPECT_EQ(Near->Producing, 1);
  EXPECT_TRUE(F->Events.Empty());

  // A besieged region produces nothing and sends no message.
  F->Regions.Fetch(1, false)->Besieged = true;
  F->CheckProductionSites(-1);
  EXPECT_EQ(Near->Producing, 0);
  EXPECT_TRUE(F->Events.Empty());
  EXPECT_NE(HostLog().find("besieged, no structure production."), std::string::npos);
  F->Regions.Fetch(1, false)->Besieged = false;

  // Region 2 is two steps from the city: a plain site stops, a depot without upkeep works.
  TStructure* Far = Site(2);
  TStructure* Depot = Site(2, sdDepot);
  F->CheckProductionSites(-1);
  EXPECT_EQ(Far->Active, 0);
  EXPECT_EQ(Events(144), 1);
  EXPECT_EQ(Depot->Producing, 1);
  EXPECT_EQ(Depot->Active, 1);

  // An isolated trade area stops the plain sites with message 146.
  F->TradeAreaStates.Clear();
  F->TradeAreaStates.Add(7, 0);
  Near->UpdateActive(true);
  F->Events.Clear();
  F->CheckProductionSites(-1);
  EXPECT_EQ(Events(146), 1);
  EXPECT_EQ(Near->Active, 0);
  // A site with upkeep in a national region on strike goes on strike first, isolated or not.
  Mill->InputMerchandises.Add(mSteel, 2);
  F->Capitals.Add(0, 1);  // a homeland: the capital's region and region 1
  Cmns().Get(0)->EthnicPerc.Add(1, 100);
  F->NationalRegions.AddInt(1);
  TSettingGuard<int32_t> Severe(PopBhv_ProdStrikeSevere, 0);
  Cmns().Get(1)->PopBehavior = 3;
  Near->UpdateActive(true);
  F->Events.Clear();
  F->CheckProductionSites(-1);
  EXPECT_EQ(Events(178), 1);
  EXPECT_EQ(Events(146), 0);
  EXPECT_EQ(Near->Active, 0);
  EXPECT_NE(HostLog().find("is now on strike."), std::string::npos);
}

TEST_F(ProductionTest, UpkeepThatCoversOneSiteOnlyStarvesTheOther) {
  Mill->InputMerchandises.Add(mSteel, 2);
  TStructure* A = Site(1);
  TStructure* B = Site(1);
  F->SetResource(mSteel, 3);
  F->CheckProductionSites(-1);
  EXPECT_EQ(A->Producing + B->Producing, 1);
  EXPECT_EQ(A->Active + B->Active, 1);
  EXPECT_EQ(Events(145), 1);
  EXPECT_EQ(F->GetResource(mSteel), 1);  // paid once, for the site that works
  // With enough steel both work and each pays once.
  A->UpdateActive(true);
  B->UpdateActive(true);
  F->Events.Clear();
  F->SetResource(mSteel, 10);
  F->CheckProductionSites(-1);
  EXPECT_EQ(A->Producing + B->Producing, 2);
  EXPECT_EQ(F->GetResource(mSteel), 6);
  TDoubleList Upkeep;
  F->GetProdSitesUpkeep(Upkeep, -1);
  EXPECT_EQ(Upkeep.GetValue(mSteel), 4);
}

TEST_F(ProductionTest, ProductionListReachesTheStockByTheAreaState) {
  TStructure* A = Site(1);
  Site(1);
  F->CheckProductionSites(-1);
  ASSERT_EQ(A->Producing, 1);
  // One entry per merchandise and area; its trace only while "Verbosity_Econ" is on.
  TSettingGuard<bool> Off(Verbosity_Econ, false);
  F->GetProductionList(F->Production, 7, true, false);
  ASSERT_EQ(F->Production.Count(), 1);
  EXPECT_EQ(F->Production.Get(0)->Amount, 20);
  EXPECT_EQ(F->Production.Get(0)->AreaUID, 7);
  EXPECT_EQ(F->Production.Get(0)->FactionUID, F->UID);
  EXPECT_EQ(HostLog().find("Production:"), std::string::npos);
  {
    TSettingGuard<bool> On(Verbosity_Econ, true);
    F->GetProductionList(F->Production, 7, true, false);
  }
  EXPECT_NE(HostLog().find("Production:"), std::string::npos);
  EXPECT_NE(HostLog().find("Resource type:"), std::string::npos);

  // In an area of state 1 only immaterial goods reach the stock.
  auto Entry = [&](int32_t Merch, int32_t Qty) {
    auto E = std::make_unique<TEcoResourceInfos>();
    E->MerchUID = Merch;
    E->Amount = Qty;
    E->AreaUID = 7;
    F->Production.Add(std::move(E));
  };
  F->Production.Clear();
  F->TradeAreaStates.Clear();
  F->TradeAreaStates.Add(7, 1);
  Entry(mGrain, 20);
  Entry(mIdeas, 4);
  F->AddProductionToStock();
  EXPECT_EQ(F->GetResource(mGrain), 0);
  EXPECT_EQ(F->GetResource(mIdeas), 4);
  EXPECT_EQ(F->Production.Count(), 0);
  F->TradeAreaStates.Clear();
  F->TradeAreaStates.Add(7, 3);
  Entry(mGrain, 20);
  F->AddProductionToStock();
  EXPECT_EQ(F->GetResource(mGrain), 20);
}

TEST_F(ProductionTest, BalanceOfSitesIntrinsicProductionAndStock) {
  Mill->InputMerchandises.Add(mSteel, 2);
  Site(1);
  F->SetResource(mSteel, 5);
  F->SetResource(mGrain, 1);
  Merchs->Get(mIdeas)->IntrinsicProdCoeff = 100;
  F->ChangeIntrinsicProdCoeff(mIdeas, 100);  // 5 a turn at the least capital level
  TDoubleList E, I, N;
  F->GetOverallBalance(E, I, N, true, true, false, true, false);
  EXPECT_EQ(E.GetValue(mSteel), 2);
  EXPECT_EQ(I.GetValue(mGrain), 10);
  EXPECT_EQ(I.GetValue(mIdeas), 5);
  EXPECT_EQ(N.GetValue(mSteel), 5 - 2);
  EXPECT_EQ(N.GetValue(mGrain), 1 + 10);
  EXPECT_EQ(N.GetValue(mIdeas), 5);
  // Without the stock the net keeps its negative entries.
  F->GetOverallBalance(E, I, N, false, true, false, true, false);
  EXPECT_EQ(N.GetValue(mSteel), -2);
  // The upkeep of a site that cannot pay is no expense.
  F->SetResource(mSteel, 1);
  F->GetOverallBalance(E, I, N, false, true, false, true, false);
  EXPECT_EQ(E.GetValue(mSteel), 0);
}

TEST_F(ProductionTest, RegionSumsOfTheFaction) {
  TRegionCmn* C = Cmns().Get(0);
  C->Owner = F;
  C->SetMoneyProd(30);
  C->SetSupplyStock(12);
  F->Regions.Fetch(0, false)->SetLoyalty(50);
  TAssetVector A{};
  F->GetAssetsProduction(-1, A);
  EXPECT_EQ(A[astMoney], 30);
  F->SetMoney(8);
  F->GetRegionStocks(7, A);
  EXPECT_EQ(A[astMoney], 8);
  EXPECT_EQ(A[astSupply], 12);
  // Another area: the faction's stocks only; the record is not cleared first (its caller
  // clears the region slots when it needs them 0).
  A = TAssetVector{};
  F->GetRegionStocks(99, A);
  EXPECT_EQ(A[astSupply], 0);
  EXPECT_EQ(A[astMoney], 8);
}

// The faction's production, which passes over its views without structures, against every
// view asked: owned regions producing money, goods and conscripts with and without structures.
TEST_F(ProductionTest, FactionProductionIsTheSumOfEveryViewsProduction) {
  Site(1);
  F->Regions.Fetch(2, true);
  int32_t WithStrucs = 0, Without = 0;
  for (const auto& V : F->Regions) {
    TRegionCmn* C = Cmns().Get(V->UID);
    C->Owner = F;
    C->SetMoneyProd(30 + V->UID);
    C->SetWSUProd(4);
    C->SetConsProd(7);
    V->SetLoyalty(60);
    (V->RegionStructures->Count() > 0 ? WithStrucs : Without) += 1;
  }
  ASSERT_GT(WithStrucs, 0);
  ASSERT_GT(Without, 0);
  TAssetVector Plain{};
  for (const auto& V : F->Regions) {
    TAssetVector A{};
    V->GetAssetsProduction(A);
    for (int32_t S : {astMoney, astConscript, astWSU}) Plain[static_cast<size_t>(S)] += A[static_cast<size_t>(S)];
  }
  TAssetVector Sum{};
  ClearLog();
  F->GetAssetsProduction(-1, Sum);
  EXPECT_EQ(Sum, Plain);
  EXPECT_GT(Sum[astMoney], 0);
  // The views without structures are not looked up one by one: none of them is reported
  // while it lies within the commons, and one off them still is, as its look-up reports it.
  EXPECT_EQ(CountInLog("Region UID out of range"), 0) << LogText();
  F->Regions.Fetch(Cmns().Count() + 5, true);
  ClearLog();
  F->GetAssetsProduction(-1, Sum);
  EXPECT_EQ(Sum, Plain);
  EXPECT_EQ(CountInLog("Region UID out of range"), 1) << LogText();
}

// The structures' production and the region stocks of the faction, which pass over its views
// without structures, against every view asked: views without structures before, between and
// after those with, one of them off the commons.
TEST_F(ProductionTest, StructureProductionAndStocksAreTheSumsOfEveryView) {
  Site(1);
  for (const int32_t R : {2, 3}) F->Regions.Fetch(R, true);
  F->Regions.Fetch(Cmns().Count() + 5, true);
  Cmns().Get(0)->SupplyProd = 20;
  int32_t WithStrucs = 0, Without = 0;
  for (const auto& V : F->Regions) {
    (V->RegionStructures->Count() > 0 ? WithStrucs : Without) += 1;
    if (TRegionCmn* C = V->UID < Cmns().Count() ? Cmns().Get(V->UID) : nullptr) {
      C->Owner = F;
      C->SetSupplyStock(10 + V->UID);
      C->SetAmmoStock(3 * V->UID + 1);
      C->SetPowerStock(V->UID + 2);
    }
  }
  ASSERT_GT(WithStrucs, 1);
  ASSERT_GT(Without, 2);
  F->SetMoney(8);
  TAssetVector PlainStrucs{}, PlainStocks{};
  F->GetAssets(PlainStocks);
  for (const auto& V : F->Regions) {
    if (V->RegionStructures->Count() == 0) continue;
    TAssetVector A{};
    V->GetStrucProduction(A);
    for (const int32_t S : {astSupply, astAmmo, astPower}) PlainStrucs[static_cast<size_t>(S)] += A[static_cast<size_t>(S)];
    const TRegionCmn* C = Cmns().Get(V->UID);
    PlainStocks[astSupply] += C->SupplyStock;
    PlainStocks[astAmmo] += C->AmmoStock;
    PlainStocks[astPower] += C->PowerStock;
  }
  TAssetVector Strucs{}, Stocks{};
  F->GetStrucProduction(-1, Strucs);
  F->GetRegionStocks(-1, Stocks);
  EXPECT_EQ(Strucs, PlainStrucs);
  EXPECT_GT(Strucs[astSupply], 0);
  EXPECT_EQ(Stocks, PlainStocks);
  EXPECT_GT(Stocks[astSupply], 10);
  EXPECT_EQ(Stocks[astMoney], 8);
}

class BlockadeTest : public StocksTest {
protected:
  void SetUp() override {
    StocksTest::SetUp();
    // A coast and three seas.
    BuildMap({{"Port", 0, 0, {1, 2, 3}}, {"Sea A", 0, 3, {0}}, {"Sea B", 0, 3, {0}},
              {"Sea C", 0, 3, {0}}});
    World->WorldMerchandises = Merchs.get();
    F = Faction(0);
    F->SetMorale(100);  // full national morale: production at its own value
    Rulers = std::make_unique<TSettingGuard<bool>>(rulSimpleLoyalty, true);
    Blockade = std::make_unique<TSettingGuard<bool>>(rulBlockade, true);
    SetSide(Faction(0), 0);
    SetSide(Faction(1), 1);
    ModuleData().SetModels(std::make_unique<TModels>());
    ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
    qortest::AddModel("Cruiser", 2, 3, 50)->Blockade = 10;
    qortest::AddDef("Cruiser", {{0, 1}});
  }
  void TearDown() override {
    Blockade.reset();
    Rulers.reset();
    StocksTest::TearDown();
    ModuleData().SetUnitDefs(nullptr);
    ModuleData().SetModels(nullptr);
  }
  // A fleet of the faction with N cruisers in the sea region.
  void Fleet(TFaction* Owner, int32_t Sea, int32_t N) {
    TGroupStruc S;
    InitGroupStruc(S);
    S.StartGameSpace = S.EndGameSpace = 0;
    S.StartSubSpace = S.EndSubSpace = Sea;
    S.FactionUID = Owner->UID;
    auto G = std::make_unique<TGroup>(Owner, S);
    TGroup* Raw = G.get();
    Owner->Groups.Add(std::move(G));
    for (int32_t I = 0; I < N; ++I) Raw->CreateUnit(0, -2, "Cruiser", 0)->FillFromUnitDef(-1, -1, -1, 0);
    Owner->Regions.Fetch(Sea, true)->RegionGroups.push_back(Raw);
    Cmns().Update(Sea, 16);
  }
  std::unique_ptr<TSettingGuard<bool>> Rulers, Blockade;
};

TEST_F(BlockadeTest, LevelOfSeveralSeasAndItsProductionPercent) {
  for (int32_t Sea : {1, 2, 3}) F->WatchedSeaRegions.Add(Sea, 0);
  Fleet(Faction(1), 2, 3);  // strength 30
  Fleet(Faction(1), 3, 6);  // strength 60
  Fleet(F, 1, 4);           // the faction's own fleet weighs nothing
  // Total 90, Least 0: Round((90 / 2 + 0) / 3) = 15; Round(15 ^ 0.6) = 5; 98 %.
  F->CalcBlockadeLevel();
  EXPECT_EQ(F->GetBlockadeLevel(), 5);
  EXPECT_EQ(F->GetBlockadeProdPercent(), 98);
  // With the rule off there is no blockade.
  {
    TSettingGuard<bool> Off(rulBlockade, false);
    F->CalcBlockadeLevel();
    EXPECT_EQ(F->GetBlockadeLevel(), 0);
  }
  // A closed port adds its points; an open port's points count only while its harbour works.
  F->BlockadeList2.Add(0, 7);
  F->BlockadeList1.Add(0, 100);
  F->CalcBlockadeLevel();
  EXPECT_EQ(F->GetBlockadeLevel(), 12);
  // A level above 200 stops production instead of making the percentage negative.
  F->IntLine[ilBlockadeLevel] = 250;
  EXPECT_EQ(F->GetBlockadeProdPercent(), 0);
  F->IntLine[ilBlockadeLevel] = 200;
  EXPECT_EQ(F->GetBlockadeProdPercent(), 0);
  F->IntLine[ilBlockadeLevel] = 100;
  EXPECT_EQ(F->GetBlockadeProdPercent(), 50);
}

}  // namespace
