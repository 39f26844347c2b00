// The pool, stock and trade commands on the sample game: region stocks and productions, the
// faction's pools with their floors, engagement points, force pool, merchandise stocks under
// the economy rule, the prisoners condition, standing sales and purchases, intrinsic
// production; and lines of hostile input that must each end in a report line.
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UEcoModule.h"
#include "database/UEcoResources.h"
#include "database/UUnitDef.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

constexpr int32_t PoolHome = 30, PoolSea = 0, Grain = 22, PoolSouthWest = 1;

class PoolCommands : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
    Cal = E->FindFactionByTag("CAL");
  }
  int32_t Act(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return Run(*E, All);
  }
  // A run with one condition line; true when the event's actions ran.
  bool Holds(const std::string& Condition) {
    Run(*E, {"SelectFaction = CAL", "StartEvent = Cond|999|0|NULL|NULL|NULL|NULL", "Conditions", Condition, "Actions",
             "EndEvent"});
    return CountIn(*E, "Entering triggered actions for event Cond") == 1;
  }
  TRegionCmn& Cmn(int32_t R) { return *G->RegionCmns->Get(R); }
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
  TFaction* Cal = nullptr;
};

TEST_F(PoolCommands, RegionStocksAndProductions) {
  TRegionCmn& C = Cmn(PoolHome);
  C.SupplyStock = 100;
  C.AmmoStock = 30;
  C.PowerStock = 7;
  const int32_t Lines = [&] {
    Act({"SelectFaction = CAL", "SelectRegion = 30"});
    return E->Report.Count();
  }();
  // Zero amounts write nothing; a loss beyond the stock leaves 0.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChangeSupply = 0;0;0"}), 0);
  EXPECT_EQ(E->Report.Count(), Lines);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChangeSupply = 50;-100;2147483647"}), 0);
  EXPECT_EQ(C.SupplyStock, 150);
  EXPECT_EQ(C.AmmoStock, 0);
  EXPECT_EQ(C.PowerStock, 2147483647);
  EXPECT_EQ(CountIn(*E, "AmmoStock in  " + E->RegionSel()->GetName() + " set to 0"), 1) << ReportFile();
  // A third amount that is no integer: an error and nothing changes; the count error checks
  // the first three still.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChangeSupply = 1;1;x"}), 1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChangeSupply = 1;1;1;1"}), 1);
  EXPECT_EQ(C.SupplyStock, 150);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 0", "ChangeSupply = 1;1;1"}), 0);
  EXPECT_EQ(CountIn(*E, "is a non land region"), 1);
  // Productions: supply may go below 0, money may not.
  ASSERT_TRUE(G->RegionCmns->HasStructures(PoolHome));
  C.SupplyProd = 20;
  C.MoneyProd = 20;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChangeAssetsProd = -50;0;0;-50;0;0"}), 0);
  EXPECT_EQ(C.SupplyProd, -30);
  EXPECT_EQ(C.MoneyProd, 0);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 0", "ChangeAssetsProd = 1;1;1;1;1;1"}), 0);
  EXPECT_EQ(CountIn(*E, "has no structure or is a water region"), 1);
}

TEST_F(PoolCommands, FactionPoolsKeepTheirFloors) {
  Cal->SetMoney(200);
  Cal->SetRail(200);
  Cal->SetInflation(10);
  Cal->SetWSU(5);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeMoneyPool = -500", "ChangeRailPool = -500", "ChangePriceInc = -500",
                 "ChangeWSUPool = abc", "ChangeFacMorale = 2147483647", "ChangeFacMorale = 2147483647"}),
            0);
  // The reserve is computed as 200 - 500; the faction's stock keeps no money below 0.
  EXPECT_EQ(Cal->GetMoney(), 0);
  EXPECT_EQ(Cal->GetRail(), 0);
  EXPECT_EQ(Cal->GetInflation(), -90);
  EXPECT_EQ(Cal->GetWSU(), 5);
  EXPECT_EQ(Cal->GetMorale(), 2147483647);
  EXPECT_EQ(CountIn(*E, "ChangeMorale " + Cal->GetName() + " New National Morale is 2147483647"), 2);
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"ChangeRiverPool = 1", "ChangeConscriptPool = 1;2"}), 2);
}

TEST_F(PoolCommands, EngagementPointsFromAVariableAndAShare) {
  rulEngagementPts = 1;
  int32_t Seen[2] = {0, 0};
  for (int32_t Round = 0; Round < 30; ++Round) {
    Cal->SetEP(10);
    E->esvIntVar[3] = 7;
    ASSERT_EQ(Act({"SelectFaction = CAL", "ChgFacEngagementPts = esvIntVar(3);50"}), 0);
    ASSERT_TRUE(Cal->GetEP() == 13 || Cal->GetEP() == 14) << Cal->GetEP();
    ++Seen[Cal->GetEP() - 13];
  }
  EXPECT_GT(Seen[0], 0);
  EXPECT_GT(Seen[1], 0);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChgFacEngagementPts = 3;50"}), 1);
  EXPECT_EQ(CountIn(*E, "Parameter not recognized as an exposed var"), 1);
  rulEngagementPts = 0;
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"ChgFacEngagementPts = 5"}), 2);
}

TEST_F(PoolCommands, ForcePoolStocksAndPrisoners) {
  ASSERT_NE(ListUnitDefs, nullptr);
  const int32_t Lines = [&] {
    Act({"SelectFaction = CAL"});
    return E->Report.Count();
  }();
  // No variation: nothing, not even for an unknown definition.
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeUnitPool = 99999;0"}), 0);
  EXPECT_EQ(E->Report.Count(), Lines);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeUnitPool = nothing;3"}), 1);
  EXPECT_EQ(CountIn(*E, "above the units definitions UID.  -1"), 1) << ReportFile();
  // The stocks need the advanced economy; one parameter also misses its amount.
  rulEconomyMode = 1;
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeResStock = 22"}), 2);
  rulEconomyMode = 2;
  const int32_t Before = Cal->GetResource(Grain);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeResStock = 22;30"}), 0);
  EXPECT_EQ(Cal->GetResource(Grain), Before + 30);
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"ChangeResStock = 22;30"}), 1);
  EXPECT_EQ(Act({"ChangeResStock = 22;5;CAL;NOBODY;ARD", "ChangeResStock = 22;5;987"}), 0);
  EXPECT_EQ(Cal->GetResource(Grain), Before + 35);
  EXPECT_EQ(CountIn(*E, "=> [Warning] ChangeResStock command, Faction not found NOBODY"), 1);
  // Prisoners: by tag and in total; "dice" is DICE; an unknown operator always holds.
  Cal->AddFacVar("BOR", 4);
  Cal->AddFacVar("DRV", 6);
  EXPECT_TRUE(Holds("EvalPrisoners = XXX;=;10"));
  EXPECT_FALSE(Holds("EvalPrisoners = BOR;>;4"));
  EXPECT_TRUE(Holds("EvalPrisoners = DRV;dice;6"));
  EXPECT_FALSE(Holds("EvalPrisoners = DRV;DICE;2000000000"));
  EXPECT_TRUE(Holds("EvalPrisoners = BOR;==;99"));
}

TEST_F(PoolCommands, StandingSalesAndPurchases) {
  const int32_t Market = G->EcoModule->GetPrice(Grain);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeSellTransaction = 1;22;10;-1"}), 0);
  const TEcoResourceInfos* Sale = Cal->FindSoldRes(PoolSouthWest, Grain);
  ASSERT_NE(Sale, nullptr);
  EXPECT_EQ(Sale->Amount, 10);
  EXPECT_EQ(Sale->Price, Market);
  EXPECT_EQ(CountIn(*E, "is sold by"), 1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeSellTransaction = 1;22;5;99"}), 0);
  EXPECT_EQ(Sale->Amount, 15);
  EXPECT_EQ(Sale->Price, Market);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeSellTransaction = 1;22;-20;-1"}), 0);
  EXPECT_EQ(Cal->FindSoldRes(PoolSouthWest, Grain), nullptr);
  EXPECT_EQ(CountIn(*E, "is not sold anymore by"), 1);
  // A purchase needs no presence; an amount that is no integer empties it; sums stop at the
  // 32-bit bound.
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeBuyTransaction = 3;22;5;7"}), 0);
  ASSERT_NE(Cal->FindBoughtRes(3, Grain), nullptr);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeBuyTransaction = 3;22;lots;7"}), 0);
  EXPECT_EQ(Cal->FindBoughtRes(3, Grain), nullptr);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeBuyTransaction = 3;22;2147483647;7",
                 "ChangeBuyTransaction = 3;22;2147483647;7"}),
            0);
  ASSERT_NE(Cal->FindBoughtRes(3, Grain), nullptr);
  EXPECT_EQ(Cal->FindBoughtRes(3, Grain)->Amount, 2147483647);
  // Areas and merchandises beyond their lists, and a short line.
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeSellTransaction = 999;22;1;1", "ChangeSellTransaction = 1;9999;1;1",
                 "ChangeBuyTransaction = 1;22;1"}),
            3);
}

TEST_F(PoolCommands, IntrinsicProductionNeedsTheAdvancedEconomy) {
  rulEconomyMode = 1;
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeIntrProd = 22;5"}), 1);
  EXPECT_EQ(Cal->GetIntrinsicProdCoeff(Grain), 0);
  rulEconomyMode = 2;
  TFaction* Ard = E->FindFactionByTag("ARD");
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"ChangeIntrProd = 22;5;CAL;NOBODY;ARD"}), 0);
  EXPECT_EQ(Cal->GetIntrinsicProdCoeff(Grain), 5);
  EXPECT_EQ(Ard->GetIntrinsicProdCoeff(Grain), 5);
  EXPECT_EQ(CountIn(*E, "=> [Warning] ChangeIntrProd command, Faction not found NOBODY"), 1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeIntrProd = 22;-9"}), 0);
  EXPECT_EQ(Cal->GetIntrinsicProdCoeff(Grain), 0);
  EXPECT_EQ(CountIn(*E, " coefficient changed to  0"), 1) << ReportFile();
}

// Hostile lines: each gives at least one report line of its own and the run goes on.
TEST_F(PoolCommands, HostileInputEndsInReportLines) {
  rulEconomyMode = 2;
  rulEngagementPts = 1;
  std::string Many = "ChgPopReligions = ";
  for (int32_t I = 0; I < 16383; ++I) Many += (I ? ";" : "") + std::to_string(I % 7 - 3);
  const std::vector<std::string> Hostile = {
      "ChangeSupply = 99999999999;1;1", "ChangeMoneyPool = -99999999999", "CivLevel = 1;aLL", "CivLevel = All;aLl",
      "SetAristosPercRaw = 1000000000", "ChgPopEthnics = 4;-1000000000", "ChangeSellTransaction = 1;2147483647;5;5",
      "ChangeBuyTransaction = -2147483648;22;5;5", "ChangeIntrProd = 99999;1", "ChangeResStock = -1;5",
      "ChgPopulation = 2147483647;1;1;1", "ChgPopulation = -2147483647;1;1;2147483647",
      "ChgPopMilitancyEx = 2147483647;2147483647;2147483647;2147483647;2147483647;2147483647;ALL",
      "ChgPopDataByEthnic = 4;2147483647;-2147483647;2147483647;all", "ChgFacEngagementPts = 2147483647",
      "ChangeUnitPool = 0;2147483647", "ChangeUnitPool = 0;2147483647", Many};
  for (const std::string& Line : Hostile) {
    SCOPED_TRACE(Line.substr(0, 60));
    // Line 5 is the hostile one.
    Act({"SelectFaction = CAL", "SelectRegion = 30", Line});
    EXPECT_GE(CountIn(*E, "Line 5: "), 1) << ReportFile();
  }
  for (int32_t R = 0; R < G->RegionCmns->Count(); ++R) {
    TRegionCmn& C = Cmn(R);
    for (int32_t K = 0; K < TRegionCmn::PopClassCount; ++K) EXPECT_GE(C.PopClass(K), 0);
    for (TDoubleList* L : {&C.EthnicPerc, &C.ReligionPerc}) {
      TDoubleList Back;
      Back.UnSerialize(L->Serialize(), true);
      EXPECT_EQ(Back.Serialize(), L->Serialize());
    }
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
