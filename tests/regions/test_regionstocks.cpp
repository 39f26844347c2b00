// Region stocks (wants, sending, spoilage, production, capture and the report), the
// structure queries of a region (kinds, levels, the exclusive owner, enemy and allied
// structures, harbours), the siege state and the stacks of a region.
#include <gtest/gtest.h>

#include <algorithm>

#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "forces/UUnit.h"
#include "rules_fixture.h"

namespace {

using namespace regiontest;

class RegionStocksTest : public TRegionRulesTest {
protected:
  void SetUp() override {
    TRegionRulesTest::SetUp();
    Simple = std::make_unique<TSettingGuard<bool>>(rulSimpleLoyalty, true);
    SetSide(Faction(0), 0);
    SetSide(Faction(1), 1);
  }
  void TearDown() override {
    Simple.reset();
    TRegionRulesTest::TearDown();
  }
  std::unique_ptr<TSettingGuard<bool>> Simple;  // the sides make enemies and allies
};

TEST_F(RegionStocksTest, WantsAndSending) {
  TStrucDef* Depot = StrucDefs->Get(sdDepot);
  Depot->SupplyWant = 10;
  Depot->AmmoWant = 2;
  Depot->PowerWant = 1;
  Depot->MinLevelSend = 4;
  Depot->MinLevelWant = 2;
  TRegionCmn* C = Cmns().Get(0);
  EXPECT_EQ(Cmns().GetStocksWant(0, 0), 0);  // no structure
  EXPECT_FALSE(Cmns().CanSendStocks(0));
  EXPECT_FALSE(Cmns().WantsSupply(0));
  TStructure* S = Build(sdDepot, Faction(0), 0, 3);
  EXPECT_EQ(Cmns().GetStocksWant(0, 0), 0);  // an inactive depot wants nothing
  S->UpdateActive(true);
  EXPECT_EQ(Cmns().GetStocksWant(0, 0), 30);
  EXPECT_EQ(Cmns().GetStocksWant(0, 1), 6);
  EXPECT_EQ(Cmns().GetStocksWant(0, 2), 3);
  // Sending: the level reaching "MinLevelSend", or a stock above 600 % of its want.
  C->SupplyStock = 180;
  EXPECT_FALSE(Cmns().CanSendStocks(0));
  C->SupplyStock = 181;
  EXPECT_TRUE(Cmns().CanSendStocks(0));
  C->SupplyStock = 0;
  C->PowerStock = 19;
  EXPECT_TRUE(Cmns().CanSendStocks(0));
  C->PowerStock = 0;
  S->SetLevel(4);
  EXPECT_TRUE(Cmns().CanSendStocks(0));
  // Wanting supply: a structure at "MinLevelWant" or more and a stock up to 600 %.
  EXPECT_TRUE(Cmns().WantsSupply(0));
  C->SupplyStock = 241;
  EXPECT_FALSE(Cmns().WantsSupply(0));
  S->SetLevel(1);
  C->SupplyStock = 0;
  EXPECT_FALSE(Cmns().WantsSupply(0));
  EXPECT_EQ(Cmns().GetTotalStock(0), 0);
  EXPECT_FALSE(Cmns().HasStocks(0));
  C->AmmoStock = 1;
  EXPECT_TRUE(Cmns().HasStocks(0));
}

TEST_F(RegionStocksTest, Spoilage) {
  TStrucDef* Depot = StrucDefs->Get(sdDepot);
  Depot->SupplyWant = 10;
  Depot->AmmoWant = 5;
  Depot->PowerWant = 0;
  TRegionCmn* C = Cmns().Get(0);
  struct TCase {
    int32_t Supply, Ammo, Power;
    int32_t SupplyAfter, AmmoAfter, PowerAfter;
  };
  // Wants 10, 5, 0: excesses above 120, 60 and 0 lose 25 %, 10 % and 10 %, rounded
  // halves to even: 30 x 25 % = 7.5 gives 8, 25 x 10 % = 2.5 gives 2, 6 x 25 % = 1.5 and
  // 15 x 10 % = 1.5 give 2, 5 x 10 % = 0.5 gives 0.
  const TCase Cases[] = {{150, 85, 15, 142, 83, 13},
                         {120, 60, 0, 120, 60, 0},
                         {126, 75, 5, 124, 73, 5}};
  Build(sdDepot, Faction(0), 0, 1)->UpdateActive(true);
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Supply);
    C->SupplyStock = K.Supply;
    C->AmmoStock = K.Ammo;
    C->PowerStock = K.Power;
    EXPECT_EQ(Cmns().SpoilExcessStocks(0), 0);
    EXPECT_EQ(C->SupplyStock, K.SupplyAfter);
    EXPECT_EQ(C->AmmoStock, K.AmmoAfter);
    EXPECT_EQ(C->PowerStock, K.PowerAfter);
  }
  // Nothing spoils in a region whose structures have no exclusive owner.
  TRegionCmn* Empty = Cmns().Get(1);
  Empty->SupplyStock = 500;
  Cmns().SpoilExcessStocks(1);
  EXPECT_EQ(Empty->SupplyStock, 500);
}

TEST_F(RegionStocksTest, StructuresOfARegion) {
  EXPECT_FALSE(Cmns().HasStructures(0));
  EXPECT_EQ(Cmns().GetStrucOwner(0), nullptr);
  EXPECT_EQ(Cmns().GetMainStruc(0), nullptr);
  TStructure* City = Build(sdCity, Faction(0), 0, 4);
  Build(sdMill, Faction(1), 0, 1);  // not exclusive
  EXPECT_TRUE(Cmns().HasStructures(0));
  EXPECT_EQ(Cmns().GetCity(0), City);
  EXPECT_EQ(Cmns().GetCityLevel(0), 4);
  EXPECT_EQ(Cmns().GetFortLevel(0), 0);
  EXPECT_EQ(Cmns().GetFort(0), nullptr);
  EXPECT_EQ(Cmns().GetStrucOwner(0), Faction(0));
  EXPECT_EQ(Cmns().GetMainStruc(0), City);
  TStructure* Found = nullptr;
  EXPECT_EQ(Cmns().GetCityOwner(0, &Found), Faction(0));
  EXPECT_EQ(Found, City);
  // Two exclusive structures of different owners: the later one in list order decides.
  TStructure* Fort = Build(sdFort, Faction(1), 0, 2);
  EXPECT_EQ(Cmns().GetStrucOwner(0), Faction(1));
  EXPECT_EQ(Cmns().GetMainStruc(0), Fort);
  EXPECT_EQ(Cmns().GetFortLevel(0), 2);
  // Enemy and allied structures for the first faction.
  EXPECT_TRUE(Cmns().HasEnemyStruc(1, 0, true));
  EXPECT_TRUE(Cmns().HasEnemyStruc(1, 0, false));
  EXPECT_FALSE(Cmns().HasAlliedStruc(1, 0, true));
  EXPECT_TRUE(Cmns().HasAlliedStruc(1, 0, false));  // its own city counts
  EXPECT_FALSE(Cmns().IsStrucOwnerFriendly(1, 0));
  EXPECT_TRUE(Cmns().IsStrucOwnerFriendly(2, 0));
  EXPECT_FALSE(Cmns().IsStrucOwnerInAlliance(Faction(0), 0));
  EXPECT_TRUE(Cmns().IsStrucOwnerInAlliance(Faction(1), 0));
  EXPECT_EQ(Cmns().GetEnemyFortLevel(1, 0), 2);
  EXPECT_EQ(Cmns().GetEnemyFortLevel(2, 0), 0);
  EXPECT_FALSE(Cmns().HasCityScapeStruc(0));
}

TEST_F(RegionStocksTest, Harbors) {
  EXPECT_EQ(Cmns().GetDockableHarbor(1, 0), nullptr);
  TStructure* Harbor = Build(sdHarbor, Faction(1), 0, 3);
  EXPECT_EQ(Cmns().GetDockableHarbor(2, 0), Harbor);
  EXPECT_EQ(Cmns().GetDockableHarbor(1, 0), nullptr);  // an enemy's
  EXPECT_EQ(Cmns().GetEnemyHarborLevel(1, 0), 3);
  EXPECT_EQ(Cmns().GetEnemyHarborLevel(2, 0), 0);
  // A third faction on the same side docks there.
  auto Ally = std::make_unique<TFaction>();
  Ally->UID = 3;
  Ally->IntLine[ilSide] = 1;
  Ally->Owner = World->Factions.get();
  World->Factions->Add(std::move(Ally));
  EXPECT_EQ(Cmns().GetDockableHarbor(3, 0), Harbor);
  // Water regions have no harbour to dock at; an unknown region is reported.
  EXPECT_EQ(Cmns().GetDockableHarbor(2, 4), nullptr);
  EXPECT_EQ(Cmns().GetEnemyHarborLevel(1, 4), 0);
  ClearLog();
  EXPECT_EQ(Cmns().GetDockableHarbor(2, 99), nullptr);
  EXPECT_EQ(Cmns().GetEnemyHarborLevel(2, 99), 0);
  EXPECT_EQ(CountLines({"TRegionCmns.GetDockableHarbor",
                        "Region common infos not found for region UID:", "99"}),
            1);
  EXPECT_EQ(CountLines({"TRegionCmns.GetEnemyHarborLevel", "not found", "99"}), 1);
}

TEST_F(RegionStocksTest, SiegeState) {
  TStructure* Fort = Build(sdFort, Faction(0), 2, 3);
  EXPECT_EQ(Cmns().GetSiegeState(2), 0);  // no groups at war
  Stack(Faction(0), 2, true);
  EXPECT_FALSE(Cmns().HasHostileGroups(2, false));  // a single group
  TGroup* Enemy = Stack(Faction(1), 2);
  // Passive groups (posture 2) are at war only with a group that is not.
  Enemy->Posture = 2;
  EXPECT_TRUE(Cmns().HasHostileGroups(2, false));
  EXPECT_FALSE(Cmns().HasHostileGroups(2, true));
  Enemy->Posture = 1;
  EXPECT_TRUE(Cmns().HasHostileGroups(2, true));
  EXPECT_EQ(Cmns().GetSiegeState(2), 0);  // the owner's view is not besieged
  Faction(0)->Regions.Fetch(2, false)->Besieged = true;
  struct TCase {
    int32_t Siege, State;
  };
  // A fort whose siege points equal its level is breached (3), not partly breached.
  const TCase Cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {5, 3}};
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Siege);
    Fort->SiegePts = K.Siege;
    EXPECT_EQ(Cmns().GetSiegeState(2), K.State);
  }
  // A city under siege is breached as soon as it has siege points.
  TStructure* City = Build(sdCity, Faction(1), 1, 5);
  Stack(Faction(1), 1, true);
  Stack(Faction(0), 1);
  Faction(1)->Regions.Fetch(1, false)->Besieged = true;
  EXPECT_EQ(Cmns().GetSiegeState(1), 1);
  City->SiegePts = 1;
  EXPECT_EQ(Cmns().GetSiegeState(1), 3);
}

TEST_F(RegionStocksTest, GroupsLeaveStructuresNotDrawnInTheCityScape) {
  Build(sdFort, Faction(0), 2, 3);
  TGroup* In = Stack(Faction(0), 2, true);
  EXPECT_FALSE(Cmns().CheckInCSGroups(2));
  EXPECT_EQ(In->InCS, 0);
  StrucDefs->Get(sdCity)->InCityScape = true;
  Build(sdCity, Faction(0), 2, 3);
  In->InCS = 1;
  EXPECT_FALSE(Cmns().CheckInCSGroups(2));
  EXPECT_EQ(In->InCS, 1);
}

}  // namespace

namespace {

using namespace regiontest;

// Stacks with real units: line infantry, and a general alone (a lone leader).
class SiegeGroupsTest : public RegionStocksTest {
protected:
  void SetUp() override {
    RegionStocksTest::SetUp();
    OldModels = Models;
    OldDefs = ListUnitDefs;
    Models = new TModels();
    ListUnitDefs = new TListUnitDefs();
    auto Model = [](const std::string& Name, int32_t Hits, int32_t Rank) {
      auto M = std::make_unique<TModel>();
      M->UID = Models->Count();
      M->Name = Name;
      M->Hits = Hits;
      M->Cohesion = 50;
      M->LeaderRank = Rank;
      M->LandLeader = Rank > 0;
      Models->Add(std::move(M));
    };
    Model("Line Infantry", 10, 0);
    Model("General", 1, 1);
    for (int32_t I = 0; I < 2; ++I) {
      TUnitDefStruc S;
      S.UID = I;
      S.Name = I == 0 ? "Regiment" : "Staff";
      auto D = std::make_unique<TUnitDef>(S);
      D->Name = S.Name;
      D->ModelTypes.Add(I, 1);
      ListUnitDefs->Add(std::move(D));
    }
  }
  void TearDown() override {
    for (int32_t I = 0; I < World->Factions->Count(); ++I) Faction(I)->Groups.Clear();
    delete ListUnitDefs;
    delete Models;
    ListUnitDefs = OldDefs;
    Models = OldModels;
    RegionStocksTest::TearDown();
  }
  // A stack of the faction in the region with one unit of the definition.
  TGroup* Force(TFaction* F, int32_t Region, int32_t Def, bool InCS) {
    TGroup* G = Stack(F, Region, InCS);
    if (TUnit* U = G->CreateUnit(Def, -2, "", 4)) U->FillFromUnitDef(-1, -1, -1, 0);
    G->KindCache = -1;
    return G;
  }
  TModels* OldModels = nullptr;
  TListUnitDefs* OldDefs = nullptr;
};

TEST_F(SiegeGroupsTest, BesiegersAndBesieged) {
  Build(sdFort, Faction(0), 2, 3);
  std::vector<TGroup*> Besiegers{nullptr}, Besieged{nullptr};
  EXPECT_FALSE(Cmns().GetSiegeGroups(2, Besiegers, Besieged));
  EXPECT_TRUE(Besiegers.empty() && Besieged.empty());
  TGroup* Garrison = Force(Faction(0), 2, 0, true);
  TGroup* Army = Force(Faction(1), 2, 0, false);
  TGroup* General = Force(Faction(1), 2, 1, false);  // a lone leader besieges nothing
  TGroup* Passing = Force(Faction(1), 2, 0, false);
  Passing->Path.AddInt(2);
  Passing->Path.AddInt(1);  // on its way further
  Cmns().Update(2, 16);
  ASSERT_TRUE(Cmns().GetSiegeGroups(2, Besiegers, Besieged));
  EXPECT_EQ(Besiegers, std::vector<TGroup*>{Army});
  EXPECT_EQ(Besieged, std::vector<TGroup*>{Garrison});
  // A passive army besieges nothing either.
  Army->Posture = 2;
  EXPECT_FALSE(Cmns().GetSiegeGroups(2, Besiegers, Besieged));
  Army->Posture = 1;
  // A friendly field force outside the structure: no siege, whatever surrounds it.
  Force(Faction(0), 2, 0, false);
  EXPECT_FALSE(Cmns().GetSiegeGroups(2, Besiegers, Besieged));
  EXPECT_TRUE(Besiegers.empty() && Besieged.empty());
  (void)General;
}

TEST_F(RegionStocksTest, StocksGrowByTheOwnersStructures) {
  TStrucDef* Depot = StrucDefs->Get(sdDepot);
  Depot->SupplyProd = 4;
  Depot->AmmoProd = 2;
  Build(sdDepot, Faction(0), 0, 2);
  TRegionCmn* C = Cmns().Get(0);
  ASSERT_EQ(C->Owner, Faction(0));
  TAssetVector Made;
  Faction(0)->Regions.Fetch(0, false)->GetStrucProduction(Made);
  ASSERT_GT(Made[15], 0);
  C->SupplyStock = 5;
  Cmns().ProduceStocks();
  EXPECT_EQ(C->SupplyStock, 5 + Made[15]);
  EXPECT_EQ(C->AmmoStock, Made[16]);
  EXPECT_EQ(C->PowerStock, Made[17]);
  // Nothing is produced under the simple supply rule.
  TSettingGuard<int32_t> SimpleSupply(rulSupply, 1);
  Cmns().ProduceStocks();
  EXPECT_EQ(C->SupplyStock, 5 + Made[15]);
}

TEST_F(RegionStocksTest, CapturedStocks) {
  Build(sdDepot, Faction(0), 0, 1);
  TRegionCmn* C = Cmns().Get(0);
  auto Fill = [C] {
    C->SupplyStock = 100;
    C->AmmoStock = 50;
    C->PowerStock = 20;
  };
  // The gainer must be at war with the owner of the exclusive structures.
  Faction(1)->Regions.Fetch(0, true);
  Fill();
  SetSide(Faction(1), 0);
  ClearLog();
  Cmns().OnCaptureSupply(Faction(1)->UID, 0);
  EXPECT_TRUE(LogLineHas({"TRegionCmns.OnCaptureSupply", "No exclusive structure owner or owner is not an enemy"}));
  EXPECT_EQ(C->SupplyStock, 100);
  SetSide(Faction(1), 1);
  // Without a stack of the gainer there, a tenth of each stock stays, and no message.
  Cmns().OnCaptureSupply(Faction(1)->UID, 0);
  EXPECT_EQ(C->SupplyStock, 10);
  EXPECT_EQ(C->AmmoStock, 5);
  EXPECT_EQ(C->PowerStock, 2);
  EXPECT_TRUE(Faction(1)->Events.Empty());
  // A stack on order 29 passing through burns nine tenths.
  TGroup* Raiders = Force(Faction(1), 0, 0, [](TModel& M) { M.Evasion = 4; });
  Raiders->Editing = 1;
  Raiders->SetEndSubSpace(1);
  Raiders->Editing = 0;
  Raiders->SpecOrders.AddInt(29);
  Fill();
  Cmns().OnCaptureSupply(Faction(1)->UID, 0);
  EXPECT_EQ(C->SupplyStock, 10);
  ASSERT_EQ(Faction(1)->Events.Count(), 1);
  EXPECT_EQ(Faction(1)->Events.Get(0)->SubType, 105);
  EXPECT_EQ(Faction(1)->Events.Get(0)->Value2, 90);
  EXPECT_EQ(Faction(1)->Events.Get(0)->Value3, 45);
  // A stack that stays takes ten times its evasion in percent of each stock (at most 99
  // without scorched earth); the rest of the stocks stays in the region.
  Raiders->SpecOrders.Clear();
  Faction(1)->Events.Clear();
  Fill();
  const int32_t Share = std::min(Raiders->GetEvasionValue() * 10, 99);
  Cmns().OnCaptureSupply(Faction(1)->UID, 0);
  EXPECT_EQ(C->SupplyStock, 100 * Share / 100);
  EXPECT_EQ(C->PowerStock, 20 * Share / 100);
  ASSERT_EQ(Faction(1)->Events.Count(), 1);
    EXPECT_EQ(Faction(1)->Events.Get(0)->SubType, 104);
  EXPECT_EQ(Faction(1)->Events.Get(0)->Value2, 100 * Share / 100);
  // Under the simple supply rule nothing changes.
  TSettingGuard<int32_t> SimpleSupply(rulSupply, 1);
  Fill();
  Cmns().OnCaptureSupply(Faction(1)->UID, 0);
  EXPECT_EQ(C->SupplyStock, 100);
}

TEST_F(RegionStocksTest, StockReportAndTheStacksOfARegion) {
  Build(sdDepot, Faction(0), 0, 1)->Name = "Main Depot";
  Cmns().Get(0)->SupplyStock = 12;
  Cmns().Get(0)->AmmoStock = 3;
  Cmns().Get(2)->PowerStock = 1;
  TStringList Report;
  Report.Add("stale");
  Cmns().GetStockReport(Report);
  ASSERT_EQ(Report.Count(), 2);
  EXPECT_EQ(Report[0], "0 Alba (Main Depot - ): 12 / 3 / 0");
  EXPECT_EQ(Report[1], "2 Corvo ( - ): 0 / 0 / 1");
  // The common's stack look-up: the faction's own, another faction's is reported.
  TGroup* G = Stack(Faction(0), 1);
  EXPECT_EQ(Cmns().Get(1)->GetGroupByUID(Faction(0)->UID, G->UID), G);
  EXPECT_EQ(Cmns().Get(1)->GetGroupByUID(Faction(0)->UID, G->UID + 1), nullptr);
  ClearLog();
  EXPECT_EQ(Cmns().Get(1)->GetGroupByUID(Faction(1)->UID, G->UID), nullptr);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmn.GetGroupByUID", "Wrong faction reference in region (UID):", "1"}));
}

}  // namespace
