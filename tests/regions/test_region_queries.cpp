// The region queries that read the commons' owners, control records, victory points,
// structures and the stacks' posture and place.
#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace {

using regiontest::TRegionRulesTest;
using regiontest::TSettingGuard;

class RegionQueriesTest : public TRegionRulesTest {
protected:
  TFaction* North() const { return Faction(0); }
  TFaction* South() const { return Faction(1); }
  void SetControl(TFaction* F, int32_t Region, int32_t Control) {
    F->Regions.Fetch(Region, true)->SetControl(Control);
    Cmns().Update(Region, 16);
  }
  void AtWar() {
    World->Relations.AddColumn(1, RelationUnset);
    World->Relations.AddColumn(2, RelationUnset);
    World->Relations.SetValueByKeys(-50, 1, 2);
  }
  static TIntList List(std::initializer_list<int32_t> Values) {
    TIntList L;
    for (int32_t V : Values) L.AddInt(V);
    return L;
  }
};

TEST_F(RegionQueriesTest, VPClasses) {
  const std::pair<int32_t, int32_t> Cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2},
                                               {5, 2}, {6, 3}, {40, 3}, {-1, 1}};
  for (const auto& [VP, Class] : Cases) EXPECT_EQ(TRegionCmns::GetVPClass(VP), Class) << VP;
}

TEST_F(RegionQueriesTest, RegionValue) {
  TRegionCmn* Alba = Cmns().Get(0);
  Alba->VP = 6;
  North()->Capitals.Add(0, 1);
  Build(regiontest::sdFort, North(), 0, 3);
  Build(regiontest::sdDepot, North(), 0, 2);
  // Round(sqrt 3) = 2, capital 3 x 150 / 75 = 6, the fort's level 3, the depot 1.
  EXPECT_EQ(Cmns().GetRegionValue(North(), 0, false), 12);
  // Another faction's view: no capital, none of its structures.
  EXPECT_EQ(Cmns().GetRegionValue(South(), 0, false), 2);
  // Every faction: North's capital and every structure.
  EXPECT_EQ(Cmns().GetRegionValue(South(), 0, true), 12);
  // An objective of value 4 (class 2) counts 4.
  South()->Objectives.Add(0, 4);
  EXPECT_EQ(Cmns().GetRegionValue(South(), 0, false), 2 + 4);
  // Structure levels of 10 or more add one.
  Build(regiontest::sdCity, North(), 0, 5);
  EXPECT_EQ(Cmns().GetRegionValue(North(), 0, false), 12 + 1);
  // A sea region, or a land region blocked with 2, is worth nothing.
  Cmns().Get(4)->VP = 6;
  EXPECT_EQ(Cmns().GetRegionValue(North(), 4, true), 0);
  Alba->BlockState = 2;
  EXPECT_EQ(Cmns().GetRegionValue(North(), 0, true), 0);
}

// The value (over all factions or for the reader) read with the marks of the regions some
// faction names as a capital or objective is the value read faction by faction, for every
// region and reader, keys in other forms than AddInt's and keys outside the map included.
TEST_F(RegionQueriesTest, RegionValueWithObjectiveMarksAsWithout) {
  for (int32_t R = 0; R < Cmns().Count(); ++R) Cmns().Get(R)->VP = R % 7;
  North()->Capitals.Add(0, 1);
  South()->Capitals.Add(3, 2);
  North()->Objectives.Add(1, 1);
  South()->Objectives.Add(1, 7);
  South()->Objectives.Add(3, 4);
  South()->Objectives.Add(-1, 9);
  North()->Objectives.Add(Cmns().Count() + 2, 9);
  // Another form of region 2 names no region for the look-ups.
  North()->Objectives.Keys.Add("02");
  North()->Objectives.IntValues.AddInt(8);
  Build(regiontest::sdFort, North(), 1, 2);
  std::vector<char> Marks;
  Cmns().MarkObjectiveRegions(Marks);
  ASSERT_EQ(Marks.size(), static_cast<size_t>(Cmns().Count()));
  int32_t Marked = 0;
  for (const char M : Marks) Marked += M != 0;
  EXPECT_EQ(Marked, 3);  // regions 0, 1 and 3
  for (TFaction* F : {North(), South()})
    for (int32_t R = 0; R < Cmns().Count(); ++R)
      for (const bool All : {true, false})
        EXPECT_EQ(Cmns().GetRegionValue(F, R, All, &Marks), Cmns().GetRegionValue(F, R, All))
            << "region " << R << " read by " << F->UID << (All ? " for all" : "");
  // A reader outside the list, with a capital the marks do not know, reads its own.
  TFaction Outside;
  Outside.UID = 9;
  Outside.Capitals.Add(2, 1);
  for (int32_t R = 0; R < Cmns().Count(); ++R)
    EXPECT_EQ(Cmns().GetRegionValue(&Outside, R, false, &Marks), Cmns().GetRegionValue(&Outside, R, false))
        << "region " << R;
  EXPECT_GT(Cmns().GetRegionValue(&Outside, 2, false, &Marks), Cmns().GetRegionValue(North(), 2, false));
}

TEST_F(RegionQueriesTest, VictoryPointHolderFollowsTheLoyaltyRule) {
  TRegionCmn* Brena = Cmns().Get(1);
  Brena->VP = 3;
  EXPECT_EQ(Cmns().GetVPHolder(1), nullptr);  // no owner
  SetControl(North(), 1, 60);
  North()->Regions.Fetch(1, false)->SetLoyalty(50);
  World->LoyaltyRule = false;
  EXPECT_EQ(Cmns().GetVPHolder(1), North());  // the owner, untested
  EXPECT_EQ(Cmns().GetControlledVP(1, 1), 3);
  EXPECT_EQ(Cmns().GetControlledVP(2, 1), 0);
  World->LoyaltyRule = true;
  EXPECT_EQ(Cmns().GetVPHolder(1), nullptr);  // loyalty 50 and no troops
  North()->Regions.Fetch(1, false)->SetLoyalty(51);
  EXPECT_EQ(Cmns().GetVPHolder(1), North());
  // No points, or a closed region: nobody.
  Brena->BlockState = 1;
  EXPECT_EQ(Cmns().GetVPHolder(1), nullptr);
  Brena->BlockState = 0;
  Brena->VP = 0;
  EXPECT_EQ(Cmns().GetVPHolder(1), nullptr);
}

TEST_F(RegionQueriesTest, VictoryPointsOfTheMap) {
  Cmns().Get(0)->VP = 2;
  Cmns().Get(2)->VP = 5;
  Cmns().Get(4)->VP = 1;
  Cmns().Get(4)->BlockState = 2;
  TIntList L;
  EXPECT_EQ(Cmns().GetVPRegionsOnMap(&L), 8);
  EXPECT_EQ(L.ToText(','), "0,2,4,");
  EXPECT_EQ(Cmns().GetVPRegionsOnMap(nullptr), 0);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetVPRegionsOnMap", "uninitialized List"}));
  // The total leaves blocked regions out and is kept once computed.
  EXPECT_EQ(Cmns().GetTotalVP(), 7);
  Cmns().Get(0)->VP = 10;
  EXPECT_EQ(Cmns().GetTotalVP(), 7);
  SetControl(South(), 2, 30);
  Cmns().BuildVPInfos();
  ASSERT_EQ(Cmns().VPInfos.Count(), 3);
  EXPECT_EQ(Cmns().VPInfos.Get(1)->RegionIndex, 2);
  EXPECT_EQ(Cmns().VPInfos.Get(1)->FactionUID, 2);
  EXPECT_EQ(Cmns().VPInfos.Get(1)->VictoryPoints, 5);
  EXPECT_EQ(Cmns().VPInfos.Get(0)->FactionUID, -1);
  EXPECT_EQ(Cmns().VPInfos.Get(2)->FactionUID, -1);  // blocked
  // A VP region: open and with points, or one of the faction's objectives.
  EXPECT_TRUE(Cmns().IsVPRegion(1, 2));
  EXPECT_FALSE(Cmns().IsVPRegion(1, 1));
  North()->Objectives.Add(1, 2);
  EXPECT_TRUE(Cmns().IsVPRegion(1, 1));
  EXPECT_FALSE(Cmns().IsVPRegion(1, 4));
}

TEST_F(RegionQueriesTest, HeldObjectives) {
  AtWar();
  North()->Objectives.Add(1, 2);
  EXPECT_FALSE(Cmns().IsRegionHeld(1, 2, true));  // not an objective
  EXPECT_TRUE(Cmns().IsRegionHeld(1, 1, true));
  // Without structures the faction needs a friendly land stack that is not passive with a
  // unit that is neither a lone leader nor support only: an empty stack does not do.
  EXPECT_FALSE(Cmns().IsRegionHeld(1, 1, false));
  Stack(North(), 1);
  EXPECT_FALSE(Cmns().IsRegionHeld(1, 1, false));
  // Its own exclusive structure holds it, the enemy's does not.
  Build(regiontest::sdFort, North(), 1);
  EXPECT_TRUE(Cmns().IsRegionHeld(1, 1, false));
  World->LoyaltyRule = true;
  EXPECT_FALSE(Cmns().IsRegionHeld(1, 1, false));  // loyalty 0 and no troops
  North()->Regions.Fetch(1, false)->SetLoyalty(60);
  EXPECT_TRUE(Cmns().IsRegionHeld(1, 1, false));
  Build(regiontest::sdCity, South(), 1);
  EXPECT_FALSE(Cmns().IsRegionHeld(1, 1, false));
  Cmns().Get(1)->BlockState = 1;
  EXPECT_FALSE(Cmns().IsRegionHeld(1, 1, true));
}

TEST_F(RegionQueriesTest, ControlRecords) {
  AtWar();
  Cmns().Update(1, 16);
  EXPECT_EQ(Cmns().GetMaxControlFaction(1, -1), nullptr);  // every control 0
  SetControl(North(), 1, 20);
  SetControl(South(), 1, 35);
  South()->Regions.Fetch(1, false)->SetLoyalty(10);
  North()->Regions.Fetch(1, false)->SetLoyalty(40);
  Cmns().Update(1, 16);
  EXPECT_EQ(Cmns().GetMaxControlFaction(1, -1), South());
  EXPECT_EQ(Cmns().GetMaxControlFaction(1, 2), North());  // among the enemies of 2
  EXPECT_EQ(Cmns().GetMaxLoyaltyFaction(1, -1), North());
  EXPECT_EQ(Cmns().GetMaxLoyaltyFaction(1, 1), South());
  EXPECT_EQ(Cmns().GetFactionControl(1, South()), 35);
  EXPECT_EQ(Cmns().GetFactionControl(3, South()), 0);
  EXPECT_EQ(Cmns().GetAlliedControl(North(), 1), 20);
  EXPECT_EQ(Cmns().GetEnemyControl(North(), 1), 35);
  EXPECT_EQ(North()->Regions.Fetch(1, false)->GetAlliedControl(), 20);
  TIntList L;
  L.AddInt(99);
  EXPECT_EQ(Cmns().GetControlList(1, &L), 55);
  EXPECT_EQ(L.ToText(','), "1,2,");
  EXPECT_EQ(Cmns().GetControlList(1, nullptr), 0);
  EXPECT_TRUE(LogLineHas({"TRegionCmns.GetControlList", "List is not initialized"}));
  // Detection from control: 2 with 51 or more, one less next door.
  SetControl(North(), 2, 60);
  EXPECT_EQ(Cmns().GetDetectValue(2, North(), 0), 2);
  EXPECT_EQ(Cmns().GetDetectValue(2, North(), 1), 0);
  EXPECT_EQ(Cmns().GetDetectValueWithAdj(1, North(), 0), 1);
  EXPECT_EQ(Cmns().GetDetectValueWithAdj(1, South(), 0), 0);
}

TEST_F(RegionQueriesTest, OwnedRegionsAndBlockedLists) {
  SetControl(North(), 0, 10);
  SetControl(South(), 2, 10);
  SetControl(North(), 4, 10);
  TIntList L;
  Cmns().GetOwnedRegions(1, L);
  EXPECT_EQ(L.ToText(','), "0,4,");
  Cmns().GetOwnedRegions(2, L);
  EXPECT_EQ(L.ToText(','), "2,");
  EXPECT_TRUE(Cmns().AllRegionsBlocked(TIntList()));
  EXPECT_TRUE(Cmns().AllRegionsBlocked(List({3})));  // the closed region
  EXPECT_FALSE(Cmns().AllRegionsBlocked(List({3, 1})));
}

TEST_F(RegionQueriesTest, GroupsOfARegionByRelationPostureAndPlace) {
  AtWar();
  TGroup* A = Stack(North(), 1);
  TGroup* B = Stack(South(), 1, true);
  B->SetPosture(2);
  Cmns().Update(1, 16);
  // Only passive enemies: no battle unless a group that is not passive faces an enemy.
  EXPECT_TRUE(Cmns().HasHostileGroups(1, false));
  EXPECT_FALSE(Cmns().HasHostileGroups(1, true));
  A->SetPosture(2);
  EXPECT_FALSE(Cmns().HasHostileGroups(1, false));
  A->SetPosture(0);
  EXPECT_EQ(Cmns().CountGroupsOfKind(0, 1), 2);
  EXPECT_EQ(Cmns().CountGroupsOfKind(-1, 1), 2);
  EXPECT_EQ(Cmns().CountGroupsOfKind(2, 1), 0);
  struct TCase {
    int32_t Relation, InCSType, Flags, Expected;
  };
  const TCase Cases[] = {
      {0, 0, 0, 1},    {1, 0, 0, 1},   {2, 0, 0, 0},   {3, 0, 0, 1}, {9, 0, 0, 2},
      {9, 1, 0, 1},    {9, 2, 0, 1},   {9, 0, 0x1, 1}, {9, 0, 0x2, 1}, {9, 0, 0x8, 1},
      {9, 0, 0x4, 1},  {9, 0, 0x10, 0},  // empty stacks fail the unit tests
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(Cmns().CountGroupsByFlags(0, North(), 1, C.Relation, C.InCSType, C.Flags), C.Expected)
        << C.Relation << " " << C.InCSType << " " << C.Flags;
  EXPECT_EQ(Cmns().GetGroupsNbWithFilters(0, North(), 1, 3, 1, false, false), 1);
  TIntList L;
  L.AddInt(5);
  Cmns().GetFactionWithUnitsList(-1, 1, &L, false, false);
  EXPECT_EQ(L.ToText(','), "1,2,5,");
  Cmns().GetFactionWithUnitsList(0, 1, &L, true, true);
  EXPECT_EQ(L.ToText(','), "1,");
  Cmns().GetFactionWithUnitsList(0, 77, &L, true, true);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetFactionWithUnitsList",
                          "Region common infos not found for region UID:", "77"}));
  EXPECT_EQ(Cmns().GetEnemyGroupsNb(0, 1, 77, 0, false), 0);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetEnemyGroupsNb", "77"}));
  // The strongest faction: power 0 still scores 1, the lower UID among equals.
  EXPECT_EQ(Cmns().GetStrongestFactionInRegion(0, 1, nullptr, false), North());
  EXPECT_EQ(Cmns().GetStrongestFactionInRegion(0, 1, North(), false), South());
  EXPECT_EQ(Cmns().GetStrongestFactionInRegion(0, 1, North(), true), nullptr);
}

TEST_F(RegionQueriesTest, ListQueriesReportUnknownRegionsAndAreas) {
  TIntList L;
  EXPECT_EQ(Cmns().GetNumOfOwnedGroupsInArea(List({1, 42}), 1, -1, false), 0);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetNumOfOwnedGroupsInArea", "Unknown region", "42"}));
  EXPECT_EQ(Cmns().GetNumOfSupplyUnitsInArea(1, List({42}), true), 0);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetNumOfUnitsSubTypes", "Unknown region"}));
  EXPECT_EQ(Cmns().GetMostPowEnemyGroupSeen(nullptr, 0, List({42}), North(), 0, false, nullptr), nullptr);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetMostPowEnemyGroupSeen", "Unknown region"}));
  L.AddInt(3);
  Cmns().GetEnemyCitiesInArea(&L, 0, 1, false);
  EXPECT_EQ(L.Count(), 1);  // nothing appended, nothing emptied
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetEnemyCitiesInArea", "Unknown area", "0"}));
  Cmns().GetOwnedCitiesInArea(nullptr, 0, 1, false);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetOwnedCitiesInArea", "uninitialized List"}));
  EXPECT_EQ(Cmns().GetLeaderByAbiInArea(0, 1, 3), nullptr);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetLeaderByAbiInArea", "Unknown area"}));
  // An empty list answers nothing.
  EXPECT_EQ(Cmns().GetNumOfEnemyGroupsInArea(TIntList(), 1, -1, false), 0);
  EXPECT_EQ(Cmns().GetUnitsPowerInRegions(TIntList(), 1, 0, 100, 100, 100, 100, 100), 0);
  EXPECT_EQ(Cmns().GetMostPowOwnGroup(nullptr, 3, TIntList(), North(), 0, false, nullptr), nullptr);
}

TEST_F(RegionQueriesTest, CitiesOfAListOfRegions) {
  AtWar();
  Build(regiontest::sdCity, North(), 0, 3);
  Build(regiontest::sdCity, South(), 1, 4);
  Build(regiontest::sdCity, North(), 2, 2);
  Cmns().Get(2)->VP = 2;
  SetControl(North(), 2, 0);
  TIntList L;
  Cmns().GetFriendlyCitiesInList(List({0, 1, 2}), &L, 1, false);
  EXPECT_EQ(L.ToText(','), "0,2,");
  Cmns().GetFriendlyCitiesInList(List({0, 1, 2}), &L, 1, true);
  EXPECT_EQ(L.ToText(','), "2,");
  Cmns().GetFriendlyCitiesInList(List({0, 1, 2}), &L, 2, false);
  EXPECT_EQ(L.ToText(','), "1,");
  EXPECT_EQ(Cmns().GetCityLevelsSum(1, false), 5);
  Cmns().Get(2)->BlockState = 2;
  EXPECT_EQ(Cmns().GetCityLevelsSum(1, true), 3);
}

}  // namespace
