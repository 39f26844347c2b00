// Special orders: the order set, which orders a stack may use, rules of engagement, chances,
// entrenchment, and building, capturing and razing structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/USettings.h"
#include "database/UMerchandise.h"
#include "tests/forces/orders_fixture.h"

namespace forcestest {
namespace {

class SpecOrdersTest : public TOrdersTest {
protected:
  static std::vector<int32_t> Orders(const TGroup* G) {
    std::vector<int32_t> R;
    for (int32_t I = 0; I < G->SpecOrders.Count(); ++I) R.push_back(G->SpecOrders.GetInt(I));
    return R;
  }
  static std::vector<int32_t> Usable(TGroup* G) {
    G->InvalidateSpecOrderCache();
    std::vector<int32_t> R;
    for (int32_t C = 0; C <= 40; ++C)
      if (G->CanUseSpecOrder(C)) R.push_back(C);
    return R;
  }
};

TEST_F(SpecOrdersTest, OrderSetAndWaitDelay) {
  TGroup* G = StackOf(Faction, {0}, 4);
  EXPECT_FALSE(G->SetSpecOrder(7, true, false));
  EXPECT_TRUE(G->SetSpecOrder(7, true, false));  // already held: nothing else happens
  EXPECT_EQ(Orders(G), (std::vector<int32_t>{7}));
  EXPECT_TRUE(G->SetSpecOrder(2, true, false));
  G->WaitDelay = 5;
  // Removing an order while a time-using one remains keeps the delay.
  EXPECT_TRUE(G->SetSpecOrder(7, false, false));
  EXPECT_EQ(G->WaitDelay, 5);
  EXPECT_TRUE(G->SetSpecOrder(9, false, false));  // absent: nothing removed
  EXPECT_EQ(G->WaitDelay, 5);
  EXPECT_TRUE(G->HasTimeUsingOrder());
  EXPECT_FALSE(G->SetSpecOrder(2, false, false));
  EXPECT_EQ(G->WaitDelay, 0);
  EXPECT_FALSE(G->HasAnySpecOrder());

  // The activation check keeps only the orders kept when inactive.
  for (int32_t C : {7, 2, 8, 20, 33, 11}) G->SetSpecOrder(C, true, false);
  G->WaitDelay = 3;
  EXPECT_TRUE(G->RestrictSpecOrders(TGroup::GetOrdersKeptWhenInactive()));
  EXPECT_EQ(Orders(G), (std::vector<int32_t>{2, 20, 11}));
  EXPECT_EQ(G->WaitDelay, 3);
  EXPECT_FALSE(G->RestrictSpecOrders(TCodeSet()));
  EXPECT_TRUE(Orders(G).empty());
  EXPECT_EQ(G->WaitDelay, 0);
}

TEST_F(SpecOrdersTest, AFixedStackMayOnlyBombard) {
  Models->Get(3)->Range = bmbRange;  // frigates reach bombarding range
  TGroup* Fleet = StackOf(Faction, {2}, 13);
  std::vector<int32_t> Free = Usable(Fleet);
  EXPECT_NE(std::find(Free.begin(), Free.end(), 12), Free.end());
  EXPECT_NE(std::find(Free.begin(), Free.end(), 14), Free.end());
  EXPECT_GT(Free.size(), 2u);
  Fleet->Get(0)->FixType = 1;
  EXPECT_EQ(Usable(Fleet), (std::vector<int32_t>{12}));
  // Out of range: not even that; code 0 and codes beyond 34 never.
  Models->Get(3)->Range = bmbRange - 1;
  Fleet->Update(updMerge);
  EXPECT_TRUE(Usable(Fleet).empty());
  EXPECT_FALSE(Fleet->CanUseSpecOrder(0));
  EXPECT_FALSE(Fleet->CanUseSpecOrder(35));
}

TEST_F(SpecOrdersTest, AnswersAreKeptUntilInvalidated) {
  TGroup* Fleet = StackOf(Faction, {2}, 13);
  EXPECT_TRUE(Fleet->CanUseSpecOrder(14));
  Fleet->Get(0)->FixType = 1;
  EXPECT_TRUE(Fleet->CanUseSpecOrder(14));  // the stored answer
  Fleet->InvalidateSpecOrderCache();
  EXPECT_FALSE(Fleet->CanUseSpecOrder(14));
}

TEST_F(SpecOrdersTest, RailMoveWithinTheFactionsRailCapacity) {
  const bool OldRail = rulRailMove;
  const int32_t OldMerch = AssetMerchandiseUID[atRail];
  AssetMerchandiseUID[atRail] = 50;  // the rail transport points' merchandise
  TGroup* G = StackOf(Faction, {0, 0}, 4);
  const int32_t W = G->GetTotalWeight();
  ASSERT_GT(W, 0);
  Faction->ChangeAssetStock(astRailPool, W);
  rulRailMove = false;
  G->InvalidateSpecOrderCache();
  EXPECT_FALSE(G->CanUseSpecOrder(20));
  rulRailMove = true;
  G->InvalidateSpecOrderCache();
  EXPECT_TRUE(G->CanUseSpecOrder(20));
  G->SetSpecOrder(20, true, true);
  G->InvalidateSpecOrderCache();
  EXPECT_TRUE(G->CanUseSpecOrder(20));  // its own weight is already in use
  // Less capacity than the stack weighs: the next refresh drops the order.
  Faction->ChangeAssetStock(astRailPool, -1);
  G->Update(updMerge);
  EXPECT_FALSE(G->HasSpecOrder(20));
  AssetMerchandiseUID[atRail] = OldMerch;
  rulRailMove = OldRail;
}

TEST_F(SpecOrdersTest, RulesOfEngagementFollowPostureAndActivation) {
  const bool OldROE = rulROE;
  rulROE = true;
  TModel* Gen = AddLeaderModel("General Dray", 1, 3, 2);
  TGroup* G = StackOf(Faction, {AddSingleDef("Dray", Gen->UID), 0}, 4);
  TUnit* LeaderUnit = G->Get(0)->HasLeader() ? G->Get(0) : G->Get(1);
  struct TCase {
    int32_t Posture;
    bool Active;
    std::vector<int32_t> Allowed;
  };
  const TCase Cases[] = {
      {2, true, {3}},            // passive: only 3
      {2, false, {3}},
      {0, false, {2, 3}},        // inactive in attack: 2 or 3
      {0, true, {0, 1, 2, 3}},
      {1, false, {0, 1, 2, 3}},
  };
  for (const TCase& C : Cases) {
    G->Posture = C.Posture;
    LeaderUnit->Active = C.Active ? 1 : 0;
    std::vector<int32_t> Allowed;
    for (int32_t R = 0; R <= 3; ++R)
      if (G->IsROEAllowed(R)) Allowed.push_back(R);
    EXPECT_EQ(Allowed, C.Allowed) << "posture " << C.Posture << " active " << C.Active;
    G->ROE = 0;
    G->ValidateROE();
    EXPECT_EQ(G->ROE, C.Allowed.front() == 0 ? 0 : C.Allowed.size() == 1 ? 3 : 2);
  }
  rulROE = OldROE;
}

TEST_F(SpecOrdersTest, ForcedMarchAndAmbushChances) {
  TModel* M = AddModel("Chasseurs", 0, 10, 60);
  M->TQ = 12;
  M->SubType = 1;
  AddDef("Chasseurs", {{M->UID, 2}});
  const int32_t Def = ListUnitDefs->Count() - 1;
  TGroup* G = StackOf(Faction, {Def}, 4);
  Place(G, 4);
  for (const auto& U : *G) U->Supplied = 1;
  const int32_t Base = G->GetForcedMarchChance();
  ASSERT_GE(Base, 45);
  ASSERT_LE(Base, 100);
  SetTerrain(4, tHarsh);
  SetTerrain(5, tHarsh);
  G->Editing = 1;
  G->EndSubSpace = 5;
  G->Editing = 0;
  EXPECT_EQ(G->GetForcedMarchChance(), Base - 30);  // two harsh regions
  for (const auto& U : *G) U->Supplied = 0;
  EXPECT_EQ(G->GetForcedMarchChance(), std::max(0, Base - 30 - 45));  // unsupplied
  // A stack of only lone leaders never force-marches.
  TGroup* Leaders = StackOf(Faction, {3, 3}, 4);
  EXPECT_EQ(Leaders->GetForcedMarchChance(), 0);

  // Ambush: light troops only, never in open terrain whatever the leader.
  SetTerrain(4, tPlain);
  const int32_t Ambush = G->GetAmbushChance();
  const int32_t Days = G->GetMoveCost(4, false);  // the days the stack takes to enter it
  ASSERT_GT(Days, 0);
  EXPECT_EQ(Ambush, (30 - Days) * 150 / 100 + 25);
  SetTerrain(4, tOpen);
  TModel* Gen = AddLeaderModel("General Fox", 1, 3, 7);
  TGroup* Led = StackOf(Faction, {Def, AddSingleDef("Fox", Gen->UID)}, 4);
  EXPECT_EQ(Led->GetAmbushChance(), 0);
  EXPECT_EQ(G->GetAmbushChance(), 0);
  SetTerrain(4, tPlain);
  TGroup* Line = StackOf(Faction, {0}, 4);  // not light troops
  EXPECT_EQ(Line->GetAmbushChance(), 0);
}

TEST_F(SpecOrdersTest, EntrenchmentFigures) {
  TGroup* G = StackOf(Faction, {0}, 4);
  G->Entrenchment = 0;
  EXPECT_EQ(G->GetEntrenchDays(), 7);
  SetTerrain(4, tHarsh);  // harsh weather (+2) on another terrain than 0 (+1)
  G->Entrenchment = 1;
  EXPECT_EQ(G->GetEntrenchDays(), 20);
  G->AddEntrenchment(-5);
  EXPECT_EQ(G->Entrenchment, 0);
  G->AddEntrenchment(2);
  EXPECT_EQ(G->Entrenchment, 2);
}

// The daily entrenchment check's shortcut answers as the level it stands for, whatever the
// faction's maximum, the cap of stacks without entrenchers and the stack's level.
TEST_F(SpecOrdersTest, BelowMaxEntrenchLevelAgreesWithTheLevel) {
  const int32_t Diggers = AddTroopDef("Diggers", 4, 2);
  const int32_t Rifles = AddTroopDef("Rifles", 3, 2);
  TGroup* With = StackOf(Faction, {Rifles, Diggers}, 4);
  TGroup* Without = StackOf(Faction, {Rifles}, 5);
  const int32_t OldCap = cbtMaxEntrenchNotArt, OldBase = Faction->IntLine[ilEntrenchBase];
  for (int32_t Cap : {0, 1, 2, 4})
    for (int32_t Base : {0, 1, 2, 3, 6})
      for (TGroup* G : {With, Without})
        for (int32_t Level = 0; Level <= 7; ++Level) {
          cbtMaxEntrenchNotArt = Cap;
          Faction->IntLine[ilEntrenchBase] = Base;
          G->Entrenchment = Level;
          EXPECT_EQ(G->BelowMaxEntrenchLevel(), Level < G->GetMaxEntrenchLevel())
              << "cap " << Cap << " base " << Base << " level " << Level << (G == With ? " with" : " without");
        }
  cbtMaxEntrenchNotArt = OldCap;
  Faction->IntLine[ilEntrenchBase] = OldBase;
}

// The time-using orders read in one pass, against each order asked alone.
TEST_F(SpecOrdersTest, TimeUsingOrdersInOnePass) {
  TGroup* G = StackOf(Faction, {0}, 4);
  std::mt19937 Rng(11);
  for (int32_t Round = 0; Round < 300; ++Round) {
    G->SpecOrders.Clear();
    const int32_t N = static_cast<int32_t>(Rng() % 4);
    for (int32_t K = 0; K < N; ++K) G->SpecOrders.AddInt(static_cast<int32_t>(Rng() % 25));
    bool Plain = false;
    for (int32_t Code : {2, 3, 4, 9, 10, 11, 22}) Plain = Plain || G->HasSpecOrder(Code);
    EXPECT_EQ(G->HasTimeUsingOrder(), Plain) << "round " << Round;
  }
}

// ---- building -------------------------------------------------------------------------------

TEST_F(SpecOrdersTest, DepotConsumesTheSupplyUnitsTakenInStackOrder) {
  const int32_t Wagons = AddTroopDef("Wagons", 3, 2, 72);  // supply units of 2 elements
  const int32_t Rifles = AddTroopDef("Rifles", 3, 2);
  Require(sdDepot, 0, 5, 3);
  TGroup* G = StackIn(North, 4, {Wagons, Rifles, Wagons, Wagons});
  std::vector<TUnit*> Supply;
  for (const auto& U : *G)
    if (U->IsSupplyUnit()) Supply.push_back(U.get());
  ASSERT_EQ(Supply.size(), 3u);
  TIntList Buildable;
  G->GetBuildableStrucList(Buildable);
  EXPECT_TRUE(Buildable.Contains(sdDepot, false));
  EXPECT_FALSE(Buildable.Contains(sdFort, false));  // no requirement: never listed
  EXPECT_TRUE(G->CanBuildStruc(4, true));
  EXPECT_TRUE(G->CanUseSpecOrder(4));
  G->BuildStructure(4);
  // The first two supply units (4 elements for 3) are gone; the third and the rifles stay.
  EXPECT_EQ(G->Count(), 2);
  EXPECT_GE(G->IndexOf(Supply[2]), 0);
  TRegion* View = North->Regions.Fetch(4, false);
  ASSERT_NE(View->GetDepot(), nullptr);
  EXPECT_EQ(View->GetDepot()->Level, 1);
  // A second depot order raises the level with what is left? Not enough: nothing happens.
  G->BuildStructure(4);
  EXPECT_EQ(G->Count(), 2);
  EXPECT_EQ(View->GetDepot()->Level, 1);
}

TEST_F(SpecOrdersTest, BuildingConsumesEachUnitOnceAndOnlyForABuiltStructure) {
  // Two requirements of one sub-type: one unit must not serve (and be freed for) both.
  const int32_t Sappers = AddTroopDef("Sappers", 4, 3);
  const int32_t Squad = AddTroopDef("Squad", 4, 1);
  Require(sdFort, 0, 4, 2);
  Require(sdFort, 1, 4, 2);
  TGroup* G = StackIn(North, 4, {Sappers});
  EXPECT_TRUE(G->CanPayStruc(3));  // each requirement alone sees 3 elements
  G->BuildStructure(3);
  EXPECT_EQ(G->Count(), 1);  // 3 of 4 elements: nothing built, nothing consumed
  EXPECT_EQ(North->Regions.Fetch(4, true)->GetFort(), nullptr);

  TUnit* Extra = NewUnit(G, Squad, "Squad");
  ASSERT_NE(Extra, nullptr);
  G->Update(updMove);
  G->BuildStructure(3);
  EXPECT_EQ(G->Count(), 0);  // 3 + 1 elements, each unit consumed once
  TStructure* Fort = North->Regions.Fetch(4, true)->GetFort();
  ASSERT_NE(Fort, nullptr);
  EXPECT_EQ(Fort->Name, "Fort R4");  // no commanding leader: the region's name
}

TEST_F(SpecOrdersTest, FortNamesRaisedLevelsAndTheEditor) {
  const int32_t Sappers = AddTroopDef("Sappers", 4, 2);
  Require(sdFort, 0, 4, 2);
  TModel* Gen = AddLeaderModel("General Holt", 1, 3, 2);
  const int32_t Holt = AddSingleDef("Holt", Gen->UID);
  TGroup* G = StackIn(North, 4, {Holt, Sappers, Sappers});
  G->BuildStructure(3);
  TRegion* View = North->Regions.Fetch(4, true);
  ASSERT_NE(View->GetFort(), nullptr);
  EXPECT_EQ(View->GetFort()->Name, "Fort General Holt");
  G->BuildStructure(3);  // the fort stands: its level rises
  EXPECT_EQ(View->GetFort()->Level, 2);
  EXPECT_EQ(G->Count(), 1);  // the leader is never consumed
  // The same leader elsewhere: the name is taken, the region's name is used.
  TGroup* H = StackIn(North, 6, {Sappers});
  NewUnit(H, Holt, "Holt");
  H->Update(updMove);
  H->BuildStructure(3);
  ASSERT_NE(North->Regions.Fetch(6, true)->GetFort(), nullptr);
  EXPECT_EQ(North->Regions.Fetch(6, true)->GetFort()->Name, "Fort R6");
  // The editor builds even when the stack cannot pay.
  TGroup* Empty = StackIn(North, 8, {Holt});
  EXPECT_FALSE(Empty->CanPayStruc(3));
  Empty->BuildStructure(3);
  EXPECT_EQ(North->Regions.Fetch(8, true)->GetFort(), nullptr);
  EditorMode = true;
  Empty->BuildStructure(3);
  EXPECT_NE(North->Regions.Fetch(8, true)->GetFort(), nullptr);
}

TEST_F(SpecOrdersTest, BuildRefusals) {
  const int32_t Sappers = AddTroopDef("Sappers", 4, 2);
  Require(sdFort, 0, 4, 2);
  StrucDefs->Get(sdFort)->MaxLevel = 1;
  // At sea, under another faction's structure, at the highest level, fixed, unpaid, short of
  // a city level.
  TGroup* AtSea = StackIn(North, 13, {Sappers});
  EXPECT_FALSE(AtSea->CanBuildStruc(3, true));
  TGroup* Foreign = StackIn(North, 2, {Sappers});
  Build(South, 2, sdCity);
  EXPECT_FALSE(Foreign->CanBuildStruc(3, false));
  TGroup* Full = StackIn(North, 3, {Sappers});
  Build(North, 3, sdFort);
  EXPECT_FALSE(Full->CanBuildStruc(3, false));
  TGroup* Fixed = StackIn(North, 4, {Sappers});
  EXPECT_TRUE(Fixed->CanBuildStruc(3, false));
  Fixed->Get(0)->FixType = 1;
  EXPECT_FALSE(Fixed->CanBuildStruc(3, false));
  TGroup* Unpaid = StackIn(North, 5, {0});
  EXPECT_FALSE(Unpaid->CanBuildStruc(3, false));
  TGroup* NoCity = StackIn(North, 7, {Sappers});
  StrucDefs->Get(sdFort)->MinCityLvl = 2;
  EXPECT_FALSE(NoCity->CanBuildStruc(3, false));
  Build(North, 7, sdCity, 2);
  EXPECT_TRUE(NoCity->CanBuildStruc(3, false));
  // Orders other than 3 and 4 build nothing.
  ClearLog();
  EXPECT_FALSE(NoCity->CanPayStruc(9));
  EXPECT_TRUE(LogLineHas({"TGroup.CanPayStruc", "The special operation", "9", "is not handled"}));
}

// ---- capture, razing and surrender ------------------------------------------------------------

TEST_F(SpecOrdersTest, CaptureRazeAndSurrender) {
  TModel* Raider = AddModel("Raiders", 0, 4, 50);
  Raider->Attributes = "*pillage*";
  Raider->IsSupport = false;
  AddDef("Raiders", {{Raider->UID, 2}});
  const int32_t Raiders = ListUnitDefs->Count() - 1;
  TGroup* G = StackIn(North, 9, {Raiders});
  ASSERT_GT(G->CountCombatUnits(), 0);
  // No structure: capture is free, razing has no object.
  EXPECT_TRUE(G->CanCaptureStructure(9));
  EXPECT_FALSE(G->CanRazeStructure(9));
  Build(South, 9, sdCity);
  // Only pillagers: no capture unless the structure lets pillagers capture.
  EXPECT_FALSE(G->CanCaptureStructure(9));
  StrucDefs->Get(sdCity)->PillagerCanCapture = true;
  EXPECT_TRUE(G->CanCaptureStructure(9));
  EXPECT_FALSE(G->CanRazeStructure(9));  // a city of level 1 below no razing level
  StrucDefs->Get(sdCity)->NoRazeLevel = 3;
  EXPECT_TRUE(G->CanRazeStructure(9));
  TGroup* Line = StackIn(North, 9, {AddTroopDef("Line", 3, 2)});
  StrucDefs->Get(sdCity)->PillagerCanCapture = false;
  EXPECT_TRUE(Line->CanCaptureStructure(9));
  EXPECT_FALSE(Line->CanRazeStructure(9));  // no unit can pillage
  // Surrender is never usable outside a besieged structure.
  EXPECT_FALSE(G->CanUseSpecOrder(34));
  EXPECT_FALSE(Line->CanUseSpecOrder(34));
}

}  // namespace
}  // namespace forcestest
