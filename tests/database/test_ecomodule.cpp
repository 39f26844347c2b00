// The economy module: trade areas of the sample module and of small files (bad lines,
// aliases, regions of two trade areas), prices and their text form, the coefficients of the
// market phase by supply and demand, and the conversions between vector and merchandise list.
#include "areas_fixture.h"

#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UEcoModule.h"
#include "database/UMerchandise.h"
#include "tests/support/MerchandisesGame.h"

namespace {

// A game without factions: the merchandises only.
using TNoFactions = qortest::TMerchandisesGame;

// Builds TEcoModule on the sample merchandises and a game without factions, then checks trade
// areas, prices, market coefficients and the conversion of assets to merchandise. The module reads
// its trade areas from TradeFolder in its constructor and links them to the loaded regions and
// areas, so map, areas, aliases and folder have to be ready before it is built. Tests that deal
// with prices alone name a folder that does not exist and so get no trade areas. Coefficients come
// from comparing demand with supply and are then applied to the prices.
class EcoModuleTest : public areatest::TAreaTest {
protected:
  void SetUp() override {
    areatest::TAreaTest::SetUp();
    Merch = std::make_unique<TMerchandises>(GameDataFolder + "\\Merchandises");
    World = std::make_unique<TNoFactions>(Merch.get());
  }
  void TearDown() override {
    // World was given a bare pointer to the merchandises, so it goes first.
    World.reset();
    Merch.reset();
    areatest::TAreaTest::TearDown();
  }
  std::unique_ptr<TMerchandises> Merch;
  std::unique_ptr<TNoFactions> World;
};

// Joins the UIDs in the order of the vector, so the comparisons below also fix the order of the
// neighbours.
std::string AreaRefs(const std::vector<TArea*>& L) {
  std::string S;
  for (TArea* A : L) S += std::to_string(A->UID) + "|";
  return S;
}

TEST_F(EcoModuleTest, SampleTradeAreas) {
  TRegionDefs& M = LoadSample();
  TEcoModule Eco(World.get());
  EXPECT_EQ(Criticals(), 0) << AllLog();
  EXPECT_EQ(CountLines({"[Error    ]"}), 0) << AllLog();
  ASSERT_EQ(Eco.Count(), 4);
  EXPECT_EQ(Eco.TradeAreaUIDs.Serialize(), "0|1|2|3|");
  TTradeAreaInfo* NW = Eco.Get(0);
  EXPECT_EQ(NW->Name, "Northwest Highlands");
  // The regions keep the order of the file and are not sorted: 19 stands before 12.
  EXPECT_EQ(NW->Regions.Serialize(), "19|12|");
  // The southwest by land, the northeast over the strait crossing from Stormspine.
  EXPECT_EQ(AreaRefs(NW->AdjacentAreas), "1|2|");
  // Region 20 is not among the trade regions of this area, yet the look-up finds the area, since
  // it goes by membership of the area.
  EXPECT_EQ(Eco.GetTradeAreaByRegion(20), NW);
  EXPECT_EQ(Eco.GetTradeAreaByRegion(13), nullptr);  // sea
  EXPECT_EQ(Eco.GetTradeAreaByAreaUID(3), Eco.Get(3));
  EXPECT_EQ(Eco.GetTradeAreaByAreaUID(4), nullptr);
  EXPECT_EQ(M.Get(20)->TradeArea, NW);
  EXPECT_FALSE(M.Get(20)->IsTradeRegion);
  EXPECT_TRUE(M.Get(19)->IsTradeRegion);
  ASSERT_EQ(M.Get(59)->TradeAreaRefs.size(), 1u);
  EXPECT_EQ(M.Get(59)->TradeAreaRefs[0], Eco.Get(3));
  EXPECT_EQ(M.Get(13)->TradeArea, nullptr);
  // An index past the end is reported and answers the first trade area instead of nullptr.
  EXPECT_EQ(Eco.Get(9), Eco.Get(0));
  EXPECT_EQ(CountLines({"TEcoModule.Get", "Index out of range (Index/MaxIndex):", "9", "3"}), 1);
}

TEST_F(EcoModuleTest, TradeAreaLines) {
  EmptyMap();
  for (int32_t I = 0; I < 8; ++I) AddRegion(0);
  // This link between a region of North and one of South is the one border between areas. North
  // therefore has South as its neighbour, and Isle has none.
  Link(1, 3);
  LoadAreas(areatest::AreaRecord("0", "North", "0", "0|1|2|") +
                areatest::AreaRecord("1", "South", "0", "3|4|5|") +
                areatest::AreaRecord("2", "Isle", "0", "6|7|"),
            "");
  // Aliases have to be known before the module reads the file, where $TA_SOUTH and $PORT stand for
  // 1 and 4.
  TFileParser::AddAlias("TA_SOUTH", "1");
  TFileParser::AddAlias("PORT", "4");
  Write("Trade/TradeAreas.ini",
        "0|2|1|\r\n"
        "\r\n"
        "   \r\n"
        "$TA_SOUTH|$PORT||1|\r\n"   // an empty field names no region
        "2|\r\n"                    // no trade region: its regions still know it
        "7|3|\r\n"                  // no such area
        "x|y|\r\n");               // neither field is a UID: reported, read as area 0
  TradeFolder = P("Trade");
  TEcoModule Eco(World.get());
  // Of seven lines, the empty one, the one of blanks and the one naming area 7 give no trade area,
  // which leaves four.
  ASSERT_EQ(Eco.Count(), 4);
  EXPECT_EQ(Eco.Get(1)->AreaUID, 1);
  EXPECT_EQ(Eco.Get(1)->Regions.Serialize(), "4|1|");
  // A line without trade regions still makes a trade area, with an empty list.
  EXPECT_EQ(Eco.Get(2)->Regions.Serialize(), "");
  EXPECT_EQ(Eco.Get(3)->AreaUID, 0);
  // The y is read as region 0, just as the x is read as area 0.
  EXPECT_EQ(Eco.Get(3)->Regions.Serialize(), "0|");
  TRegionDefs& M = *GetRegionDefs();
  EXPECT_EQ(M.Get(7)->TradeArea, Eco.Get(2));
  // Region 1 is a trade region of North and of South, in file order.
  ASSERT_EQ(M.Get(1)->TradeAreaRefs.size(), 2u);
  EXPECT_EQ(M.Get(1)->TradeAreaRefs[0], Eco.Get(0));
  EXPECT_EQ(M.Get(1)->TradeAreaRefs[1], Eco.Get(1));
  EXPECT_TRUE(M.Get(1)->IsTradeRegion);
  // Region 3 lies in South's area, but South's line names regions 4 and 1, and a region counts as
  // a trade region by being named.
  EXPECT_FALSE(M.Get(3)->IsTradeRegion);
  EXPECT_EQ(AreaRefs(Eco.Get(0)->AdjacentAreas), "1|");
  EXPECT_EQ(AreaRefs(Eco.Get(2)->AdjacentAreas), "");
  EXPECT_EQ(CountLines({"TEcoModule.Create", "This trade area", "7",
                        "is not defined as an area, check that all Trade Areas are correctly defined.",
                        "7|3|"}),
            1);
  EXPECT_EQ(CountLines({"TEcoModule.Create", "Unable to find the UID for Trade Area of alias", "x|y|"}), 1);
  EXPECT_EQ(CountLines({"Unable to find the UID of the MTB for Trade Area of alias", "x|y|"}), 1);
  // A line that stops after the area draws the same report as one whose region is not a number.
  EXPECT_EQ(CountLines({"Unable to find the UID of the MTB for Trade Area of alias", "2|"}), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(EcoModuleTest, RegionsKnowTheTradeAreasWhileTheModuleLives) {
  EmptyMap();
  for (int32_t I = 0; I < 3; ++I) AddRegion(0);
  LoadAreas(areatest::AreaRecord("0", "North", "0", "0|1|") +
                areatest::AreaRecord("1", "South", "0", "2|"),
            "");
  // Two trade areas over one area: the regions know the first, and each by its own lines.
  Write("Trade/TradeAreas.ini", "0|1|\r\n1|2|\r\n0|0|1|\r\n");
  TradeFolder = P("Trade");
  TRegionDefs& M = *GetRegionDefs();
  auto Eco = std::make_unique<TEcoModule>(World.get());
  ASSERT_EQ(Eco->Count(), 3);
  // TradeArea follows the area: region 0 gets the first trade area over it, although the first
  // line does not name the region.
  EXPECT_EQ(M.Get(0)->TradeArea, Eco->Get(0));
  EXPECT_EQ(M.Get(2)->TradeArea, Eco->Get(1));
  ASSERT_EQ(M.Get(1)->TradeAreaRefs.size(), 2u);
  EXPECT_EQ(M.Get(1)->TradeAreaRefs[0], Eco->Get(0));
  EXPECT_EQ(M.Get(1)->TradeAreaRefs[1], Eco->Get(2));
  // TradeAreaRefs follows the lines instead. Region 0 is named in the third line alone, so its one
  // reference is entry 2.
  EXPECT_EQ(M.Get(0)->TradeAreaRefs[0], Eco->Get(2));
  EXPECT_EQ(Eco->GetTradeAreaByAreaUID(0), Eco->Get(0));
  // The regions outlive the module and hold plain pointers into it. Its destructor has to clear
  // them, or they would point at freed trade areas.
  Eco.reset();
  for (int32_t R = 0; R < 3; ++R) {
    EXPECT_EQ(M.Get(R)->TradeArea, nullptr) << R;
    EXPECT_TRUE(M.Get(R)->TradeAreaRefs.empty()) << R;
  }
}

TEST_F(EcoModuleTest, MissingFileGivesNoTradeAreas) {
  TradeFolder = P("Nowhere");
  TEcoModule Eco(World.get());
  EXPECT_EQ(Eco.Count(), 0);
  // A missing trade file is a normal case and leaves no line in the log.
  EXPECT_EQ(CountLines({"TEcoModule"}), 0);
}

TEST_F(EcoModuleTest, PricesAndTheirText) {
  TradeFolder = P("Nowhere");
  TEcoModule Eco(World.get());
  // Prices holds just the prices that differ from the definitions by being set; without an entry
  // GetPrice falls back to the definition.
  EXPECT_EQ(Eco.GetPrice(2), 12);  // the definition's price
  Eco.SetPrice(2, 30);
  Eco.SetPrice(3, -5);
  EXPECT_EQ(Eco.GetPrice(2), 30);
  // Prices below 1 are raised to 1, and the raised value is what the text form writes.
  EXPECT_EQ(Eco.GetPrice(3), 1);
  EXPECT_EQ(Eco.PriceListToText(), "2|30|3|1|");
  // An odd text: the pair list's own report.
  Eco.PriceListFromText("7|21|9|");
  // Three fields make one pair and a remainder, so at most the pair 7|21 can survive.
  EXPECT_LE(Eco.Prices.Count(), 1);
  EXPECT_GE(CountLines({"[Error    ]", "TDoubleList.UnSerialize"}), 1);
  Eco.Prices.Clear();
  EXPECT_EQ(Eco.PriceListToText(), "NULL");
  for (const char* Empty : {"NULL", "", "0"}) {
    // A pair is loaded first in each round, so that the empty forms are seen to remove it and not
    // merely to add nothing.
    Eco.PriceListFromText("1|2|");
    Eco.PriceListFromText(Empty);
    EXPECT_EQ(Eco.Prices.Count(), 0) << Empty;
  }
}

TEST_F(EcoModuleTest, CoefficientsFollowSupplyAndDemand) {
  TradeFolder = P("Nowhere");
  TEcoModule Eco(World.get());
  // The step depends on how many times the larger side exceeds the smaller: 13 against 10 gives 2,
  // 20 against 10 gives 5, 50 against 10 gives 10, while 49 against 10 still gives 5. Excess
  // supply can go further, to -20 at 100 against 10. The step is also held to the amount supplied:
  // 30 against 2 gives +2 and 1 against 3 gives -3. With no supply nothing changes.
  struct TCase {
    int32_t Demand, Supply, Change;
  } Cases[] = {
      {30, 2, +2},    {100, 10, +10}, {50, 10, +10}, {49, 10, +5},  {20, 10, +5},
      {13, 10, +2},   {5, 4, 0},      {10, 10, 0},   {4, 5, 0},     {10, 13, -2},
      {10, 20, -5},   {10, 50, -10},  {10, 100, -20}, {0, 40, -20}, {99, 0, 0},
      {0, 1, 0},      {1, 3, -3},
  };
  const int32_t Steel = 2;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Demand) + "/" + std::to_string(C.Supply));
    // Steps add up from call to call, so each case starts again from 100.
    Eco.ResetPriceCoeffs();
    EXPECT_EQ(Eco.PriceCoeffs.Count(), Merch->Count());
    TEcoResources D, S;
    // The fields are merchandise, amount, area, faction, price, relative flag and turns left, and
    // & closes an entry.
    D.FromText("2|" + std::to_string(C.Demand) + "|0|-1|5|0|1&");
    S.FromText("2|" + std::to_string(C.Supply) + "|0|-1|5|0|1&");
    Eco.AlterPriceCoeffs(D, S);
    EXPECT_EQ(Eco.PriceCoeffs.GetValue(Steel), 100 + C.Change);
    EXPECT_EQ(Eco.PriceCoeffs.GetValue(3), 100);  // no supply of coal: unchanged
  }
  // The limits hold after every call.
  Eco.ResetPriceCoeffs();
  TEcoResources D, S, None;
  D.FromText("2|100|0|-1|5|0|1&");
  S.FromText("2|10|0|-1|5|0|1&");
  for (int32_t I = 0; I < 7; ++I) Eco.AlterPriceCoeffs(D, S);
  // Seven steps of 10 would reach 170; the upper limit holds the coefficient at 150.
  EXPECT_EQ(Eco.PriceCoeffs.GetValue(Steel), 150);
  // With the sides swapped, 10 is asked for and 100 offered, so each call takes off 20. Five calls
  // lead from 150 to 50, and the other seven show that the lower limit holds.
  for (int32_t I = 0; I < 12; ++I) Eco.AlterPriceCoeffs(S, D);
  EXPECT_EQ(Eco.PriceCoeffs.GetValue(Steel), 50);
  Eco.AlterPriceCoeffs(None, None);
  EXPECT_EQ(Eco.PriceCoeffs.GetValue(Steel), 50);
}

// Of several entries of one merchandise on a side, the first counts: a later entry neither
// replaces nor adds to it.
TEST_F(EcoModuleTest, CoefficientsTakeEachSidesFirstEntryOfTheMerchandise) {
  TradeFolder = P("Nowhere");
  TEcoModule Eco(World.get());
  const int32_t Steel = 2;
  Eco.ResetPriceCoeffs();
  TEcoResources D, S;
  D.FromText("2|100|0|-1|5|0|1&3|7|0|-1|5|0|1&2|1|0|-1|5|0|1&2|9|0|-1|5|0|1&");
  S.FromText("3|70|0|-1|5|0|1&2|10|0|-1|5|0|1&2|1000|0|-1|5|0|1&");
  Eco.AlterPriceCoeffs(D, S);
  // Adding up the entries would compare 110 with 1010, and taking the last would compare 9 with
  // 1000. Both would lower the coefficient instead of raising it.
  EXPECT_EQ(Eco.PriceCoeffs.GetValue(Steel), 110);  // 100 against 10
  EXPECT_EQ(Eco.PriceCoeffs.GetValue(3), 80);       // 7 against 70
}

TEST_F(EcoModuleTest, ChangesAreLoggedWithTheArea) {
  // The log line gives the area's name, so the areas have to be loaded here.
  LoadSample();
  TEcoModule Eco(World.get());
  Eco.ResetPriceCoeffs();
  TEcoResources D, S;
  D.FromText("2|30|0|-1|5|0|1&");
  S.FromText("2|2|1|-1|5|0|1&");  // the last entry read names the area
  Eco.AlterPriceCoeffs(D, S);
  EXPECT_EQ(CountLines({"(Reporting)", "Alter prices coeff, Area", "1", "Southwest Lowlands",
                        "Merchandise:", "Steel", "Coeff:", "102"}),
            1)
      << AllLog();
  // The second call repeats the same change with the option off, so the count of matching lines
  // stays at 1. The global is put back for later tests.
  bool Old = Verbosity_Econ;
  Verbosity_Econ = false;
  Eco.AlterPriceCoeffs(D, S);
  Verbosity_Econ = Old;
  EXPECT_EQ(CountLines({"Alter prices coeff, Area"}), 1);
}

TEST_F(EcoModuleTest, PricesMoveWithinAQuarterAndFourTimes) {
  TradeFolder = P("Nowhere");
  TEcoModule Eco(World.get());
  const int32_t Morale = 10;  // definition price 10
  ASSERT_EQ(Merch->Get(Morale)->Price, 10);
  Eco.ResetPriceCoeffs();
  Eco.PriceCoeffs.SetValue(Morale, 150, false, false);
  // A fixed seed makes the run repeatable.
  RandSeed = 1234;
  Eco.ApplyPriceCoeffs();
  // 150 % of the price 10 gives 15.
  EXPECT_EQ(Eco.GetPrice(Morale), 15);
  EXPECT_EQ(Eco.Prices.Count(), 1);  // coefficients of 100 leave prices alone
  for (int32_t I = 0; I < 10; ++I) Eco.ApplyPriceCoeffs();
  // Ten more rises stop at 40, four times the definition's price of 10. The limit is measured from
  // the definition, not from the current price.
  EXPECT_EQ(Eco.GetPrice(Morale), 40);
  Eco.PriceCoeffs.SetValue(Morale, 50, false, false);
  for (int32_t I = 0; I < 10; ++I) Eco.ApplyPriceCoeffs();
  EXPECT_EQ(Eco.GetPrice(Morale), 2);  // 25 % of 10 is 2.5, halves to even
}

TEST_F(EcoModuleTest, VectorAndMerchandiseList) {
  TAssetVector A;
  A[astMoney] = 50;
  A[astSupply] = 7;
  A[astDay] = 30;
  TDoubleList L;
  L.Add(99, 1);
  AssetsToMerchList(A, L, true);
  // The old entry 99 is gone, so the list was emptied before filling. The supply of 7 is missing
  // as well, because that slot has no merchandise.
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.GetValue(AssetMerchandiseUID[atMoney]), 50);
  EXPECT_EQ(L.GetValue(AssetMerchandiseUID[atDay]), 30);
  TAssetVector Back;
  // An amount that the list does not hold shows that the vector is reset first: Want expects no
  // oil.
  Back[astOil] = 9;
  MerchListToAssets(L, Back);
  TAssetVector Want;
  Want[astMoney] = 50;
  Want[astDay] = 30;
  EXPECT_EQ(Back, Want);
  // Every kept slot round-trips; negative amounts add nothing to an empty list.
  TAssetVector All;
  // Each slot gets a different non-zero amount, so two slots exchanged on the way would be
  // noticed.
  for (int32_t S = 0; S < AssetCount; ++S) All[static_cast<size_t>(S)] = 10 + S;
  AssetsToMerchList(All, L, true);
  EXPECT_EQ(L.Count(), 20);
  MerchListToAssets(L, Back);
  // Slots without a merchandise, those with a negative SlotMerchandiseUID, come back as 0.
  for (int32_t S = 0; S < AssetCount; ++S)
    EXPECT_EQ(Back[static_cast<size_t>(S)], SlotMerchandiseUID(S) >= 0 ? 10 + S : 0) << S;
  TAssetVector Neg;
  Neg[astSteel] = -5;
  AssetsToMerchList(Neg, L, true);
  EXPECT_EQ(L.Count(), 0);

  // Covering a cost: victory points and days are not asked for.
  TDoubleList Stock;
  Stock.Add(AssetMerchandiseUID[atMoney], 60);
  Stock.Add(AssetMerchandiseUID[atSteel], 5);
  TAssetVector Cost;
  Cost[astMoney] = 50;
  Cost[astVP] = 1000;
  Cost[astDay] = 400;
  // The stock holds neither victory points nor days, yet the cost counts as covered by 60 against
  // 50 of money.
  EXPECT_TRUE(CoversAssets(Stock, Cost));
  Cost[astSteel] = 6;
  EXPECT_FALSE(CoversAssets(Stock, Cost));
  // A stock equal to the cost is enough.
  Cost[astSteel] = 5;
  // The amounts are added to the stock, not taken from it: money goes from 60 to 110 and steel
  // from 5 to 10. Victory points are added although they were not tested, while days are left out.
  AddAssetsIfCovered(Stock, Cost);
  EXPECT_EQ(Stock.GetValue(AssetMerchandiseUID[atMoney]), 110);
  EXPECT_EQ(Stock.GetValue(AssetMerchandiseUID[atSteel]), 10);
  EXPECT_EQ(Stock.GetValue(AssetMerchandiseUID[atVP]), 1000);
  EXPECT_EQ(Stock.GetValue(AssetMerchandiseUID[atDay]), 0);
  // Steel is now 50 against a stock of 10. One uncovered asset stops the whole addition, so money
  // stays at 110.
  Cost[astSteel] = 50;
  AddAssetsIfCovered(Stock, Cost);
  EXPECT_EQ(Stock.GetValue(AssetMerchandiseUID[atMoney]), 110);
}

}  // namespace
