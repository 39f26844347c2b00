// The region queries that read the stacks' units and elements: power and counts over lists
// of regions, the strongest and random picks, police, detection, victory-point holders by
// their troops, leaders by ability and units by flags.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/forces/visibility_fixture.h"

namespace {

// Puts stacks of North and South on a small map and checks what World->RegionCmns answers about
// them, for one region, a list of regions or an area. The expected figures come from the same
// units, elements and region records, read directly or counted by hand. The two factions take
// turns as the asker, so one set of troops serves for own, allied and enemy answers. Steps inside
// a test build on each other: a fix type, posture or ability parameter set for one check stays in
// force for the next ones, so moving a line changes the numbers that follow.
class RegionQueriesOfStacksTest : public forcestest::TVisibilityTest {
protected:
  TRegionCmns& Cmns() const { return *World->RegionCmns; }
  static TIntList List(std::initializer_list<int32_t> Values) {
    TIntList L;
    for (int32_t V : Values) L.AddInt(V);
    return L;
  }
  // A unit definition of one element of a new model with the sub-type.
  static int32_t SubTypeDef(const std::string& Name, int32_t SubType) {
    // Each call makes its own model, so setting the sub-type here cannot change the units of
    // another definition.
    TModel* M = AddModel(Name, 0, 10, 60);
    M->SubType = SubType;
    return AddSingleDef(Name, M->UID);
  }
};

TEST_F(RegionQueriesOfStacksTest, PowerAndCountsOverRegions) {
  TGroup* A = Placed(North, {DefHQ2, DefHQ3}, 1);
  Placed(South, {DefHQ2}, 2);
  // P and Q are read once, before any unit is fixed, and stay the reference for the checks on
  // coefficients below.
  const int32_t P = A->Get(0)->GetPower();
  const int32_t Q = A->Get(1)->GetPower();
  ASSERT_GT(P, 0);
  const TIntList Both = List({1, 2});
  EXPECT_EQ(Cmns().GetUnitsPowerInRegions(Both, North->UID, 0, 50, 25, 10, 0, 0), P + Q);
  // A fixed unit counts its power times the coefficient of its fix type, div 100.
  A->Get(0)->FixType = -1;
  EXPECT_EQ(Cmns().GetUnitsPowerInRegions(Both, North->UID, 0, 50, 25, 10, 0, 0), P * 50 / 100 + Q);
  A->Get(0)->FixType = 7;
  // Fix type 7 takes the last coefficient, 30, where -1 took the first, 50. The product is formed
  // before the division, so the truncation falls on P * 30 and not on 30 / 100, which would be 0.
  EXPECT_EQ(Cmns().GetUnitsPowerInRegions(Both, North->UID, 0, 50, 25, 10, 0, 30), P * 30 / 100 + Q);
  EXPECT_EQ(Cmns().GetUnitsPowerInRegions(Both, North->UID, 2, 50, 25, 10, 0, 30), 0);
  // The cost of the fixed unit is cut by integer division: 1 * 50 / 100 is 0, so only the free
  // unit's 1 is left in the sum.
  EXPECT_EQ(Cmns().GetUnitsCmdCostInRegions(Both, North->UID, 0, 50), 1 * 50 / 100 + 1);
  const int32_t SouthPower = Cmns().GetEnemyUnitsPowerInRegions(Both, North->UID, 0, 100, 100, 100, 100, 100);
  EXPECT_GT(SouthPower, 0);
  // The same South stack seen from its own side: with all coefficients at 100, the allied sum must
  // equal the enemy sum that North got.
  EXPECT_EQ(Cmns().GetAlliedUnitsPowerInRegions(Both, South->UID, 0, 100, 100, 100, 100, 100), SouthPower);
  // Usable groups: not only lone leaders and units of sub-type 5, and not empty.
  const int32_t Wagons = SubTypeDef("Wagons", 5);
  const int32_t Lone = AddSingleDef("General", AddLeaderModel("General", 2, 3, 4)->UID);
  Placed(North, {Lone, Wagons}, 2);
  Placed(North, {}, 2);
  EXPECT_EQ(Cmns().GetNumOfOwnedGroupsInArea(Both, North->UID, -1, false), 3);
  // Of North's three stacks only A passes: the second holds just a lone leader and a unit of
  // sub-type 5, and the third is empty.
  EXPECT_EQ(Cmns().GetNumOfOwnedGroupsInArea(Both, North->UID, -1, true), 1);
  EXPECT_EQ(Cmns().GetNumOfOwnedGroupsInArea(Both, North->UID, 2, false), 1);  // the empty one
  EXPECT_EQ(Cmns().GetNumOfEnemyGroupsInArea(Both, North->UID, 0, true), 1);
  // Units and elements by sub-type and family.
  TCodeSet One, Five, Every, NoLeaders, Leaders;
  One.set(1);
  Five.set(5);
  // 255 and 254 act as wildcards in the set and not as real sub-types: the first matches all six
  // elements, the second leaves out the three leaders.
  Every.set(255);
  NoLeaders.set(254);
  Leaders.set(0);
  EXPECT_EQ(Cmns().GetNumOfUnitsSubTypesInArea(North->UID, Both, One, false), 2);
  EXPECT_EQ(Cmns().GetNumOfUnitsSubTypesInArea(North->UID, Both, Five, false), 1);
  EXPECT_EQ(Cmns().GetNumOfSubUnitsSubTypesInArea(North->UID, Both, Every, false, false), 6);
  EXPECT_EQ(Cmns().GetNumOfSubUnitsSubTypesInArea(North->UID, Both, NoLeaders, false, false), 3);
  EXPECT_EQ(Cmns().GetNumOfSubUnitsSubTypesInArea(North->UID, Both, Every, true, false), 4);
  EXPECT_EQ(Cmns().GetNumOfSubUnitsSubTypesInArea(North->UID, Both, Every, false, true), 0);
  EXPECT_EQ(Cmns().GetNumOfSubUnitsFamiliesInArea(North->UID, Both, Leaders, false), 3);
  // The last flag turns the count of three leaders into a sum of a figure held by each, here 1 + 1
  // + 2 = 4.
  EXPECT_EQ(Cmns().GetNumOfSubUnitsFamiliesInArea(North->UID, Both, Leaders, true), 1 + 1 + 2);
  EXPECT_EQ(Cmns().GetTransportPointsInArea(North->UID, Both), 0);
}

TEST_F(RegionQueriesOfStacksTest, StrongestAndRandomPicks) {
  TGroup* Small = Placed(South, {DefHQ2}, 1);
  TGroup* Big = Placed(South, {DefHQ2, DefHQ3}, 2);
  // Three units make North the strongest side in region 1, which the faction checks at the end
  // rely on. As the asker's own stack it must not turn up among the enemies.
  Placed(North, {DefHQ2, DefHQ3, DefHQ3}, 1);
  ASSERT_GT(Big->GetPower(), Small->GetPower());
  std::vector<TGroup*> Top;
  // The limit of 3 is an upper bound: only two South stacks qualify, so the list ends up with two,
  // strongest first.
  EXPECT_EQ(Cmns().GetMostPowEnemyGroupSeen(&Top, 3, List({1, 2, 4}), North, 0, false, nullptr), Big);
  EXPECT_EQ(Top, (std::vector<TGroup*>{Big, Small}));
  const std::vector<TGroup*> Exclude{Big};
  // With a limit of 0 the list is emptied, yet the strongest stack is still returned. Big is
  // excluded, so that is Small.
  EXPECT_EQ(Cmns().GetMostPowEnemyGroupSeen(&Top, 0, List({1, 2}), North, 0, false, &Exclude), Small);
  EXPECT_TRUE(Top.empty());
  // A land group is not taken in a sea region; unseen groups are left out when asked.
  EXPECT_EQ(Cmns().GetMostPowEnemyGroupSeen(nullptr, 3, List({4}), North, 0, false, nullptr), nullptr);
  EXPECT_EQ(Cmns().GetMostPowEnemyGroupSeen(nullptr, 3, List({1, 2}), North, 0, true, nullptr), nullptr);
  EXPECT_EQ(Cmns().GetMostPowOwnGroup(&Top, 3, List({1, 2}), South, 0, false, nullptr), Big);
  EXPECT_EQ(Top.size(), 2u);
  Big->Get(0)->FixType = 1;
  // One fixed unit is enough to rule out the whole stack: Big is still the stronger, but Small is
  // returned.
  EXPECT_EQ(Cmns().GetMostPowOwnGroup(nullptr, 3, List({1, 2}), South, 0, true, nullptr), Small);
  EXPECT_EQ(Cmns().GetStrongestAlliedGroup(South, 1, 0), Small);
  EXPECT_EQ(Cmns().GetStrongestAlliedGroup(South, 1, 2), nullptr);
  // Region 1 holds a single South stack of one unit, so the random draws here have one candidate
  // and a certain result.
  EXPECT_EQ(Cmns().GetRandomEnemyGroup(North->UID, 1, 0), Small);
  EXPECT_EQ(Cmns().GetRandomEnemyGroup(North->UID, 3, 0), nullptr);
  TUnit* U = Cmns().GetRandomEnemyUnit(0, 1, North->UID, false, true);
  ASSERT_NE(U, nullptr);
  EXPECT_EQ(U->GetGroup(), Small);
  Small->SetPosture(2);
  EXPECT_EQ(Cmns().GetRandomEnemyUnit(0, 1, North->UID, true, false), nullptr);
  EXPECT_EQ(Cmns().GetStrongestFactionInRegion(0, 1, nullptr, false), North);
  EXPECT_EQ(Cmns().GetStrongestFactionInRegion(0, 1, North, false), South);
  std::vector<TGroup*> InRange;
  Cmns().GetGroupsInRange(0, 0, 1, InRange);
  EXPECT_EQ(InRange.size(), 2u);  // the two in region 1
  // InRange still holds two stacks from the call before. A result of 3, two in region 1 and one in
  // region 2, shows that the call replaces the contents; appending would give 5.
  Cmns().GetGroupsInRange(0, -1, 2, InRange);
  EXPECT_EQ(InRange.size(), 3u);
}

TEST_F(RegionQueriesOfStacksTest, PoliceIsMultipliedByTheLeadersRoundedHundreds) {
  Models->Get(8)->Police = 5;
  Models->Get(8)->Patrol = 4;
  // The parameter is in hundredths: 150 gives a factor of 1.5 for the leader's stack, before
  // rounding.
  TAbiDef* Ability = AddAbility(18, 3, {{0, 150}});
  TModel* Provost = AddLeaderModel("Provost", 1, 5, 2);
  Give(Provost, Ability, 1);
  AddDef("Provost Column", {{Provost->UID, 1}, {8, 1}});
  const int32_t Def = ListUnitDefs->Count() - 1;
  // Sums the elements' own police without any leader's factor, so the tests can apply the expected
  // factor themselves.
  auto Police = [](TGroup* G) {
    int32_t V = 0;
    for (const auto& U : *G)
      for (const auto& E : *U) V += E->GetPolice();
    return V;
  };
  auto Patrol = [](TGroup* G) {
    int32_t V = 0;
    for (const auto& U : *G)
      for (const auto& E : *U) V += E->Patrol();
    return V;
  };
  TGroup* Plain = Placed(North, {DefHQ2}, 1);
  const int32_t Base = Police(Plain);
  ASSERT_GT(Base, 0);
  EXPECT_EQ(Cmns().GetPoliceValue(1, North->UID, false), Base);
  EXPECT_EQ(Cmns().GetPatrolValue(1, North->UID, false), Patrol(Plain));
  TGroup* Led = Placed(North, {Def}, 1);
  const int32_t LedBase = Police(Led);
  // Halves round to the even number, so 1.5 becomes 2 and, below, 0.5 becomes 0. Rounding halves
  // up would give 1 in the second case and leave the stack's police in the sum. The factor touches
  // only the stack that the leader is in, so Base stays as it is.
  EXPECT_EQ(Cmns().GetPoliceValue(1, North->UID, false), Base + 2 * LedBase);  // Round(1.5) = 2
  Ability->Params[0] = 50;  // Round(0.5) = 0: the group's police is gone
  EXPECT_EQ(Cmns().GetPoliceValue(1, North->UID, false), Base);
  // Patrol is not multiplied: the factor that has just wiped out the police of the led stack
  // leaves its patrol whole.
  EXPECT_EQ(Cmns().GetPatrolValue(1, North->UID, false), Patrol(Plain) + Patrol(Led));
  // Only land groups that are not passive; with EnemiesOnly, only enemies.
  Plain->SetPosture(2);
  // Both stacks drop out for different reasons: Plain is passive, and Led still has a factor of 0.
  EXPECT_EQ(Cmns().GetPoliceValue(1, North->UID, false), 0);
  EXPECT_EQ(Cmns().GetPoliceValue(1, South->UID, true), 0);
  // A factor of exactly 1 brings back the led stack's plain police, so the next two checks depend
  // only on who is asking.
  Ability->Params[0] = 100;
  EXPECT_EQ(Cmns().GetPoliceValue(1, South->UID, true), LedBase);
  EXPECT_EQ(Cmns().GetPoliceValue(1, North->UID, true), 0);
  Led->SetPosture(2);
  EXPECT_EQ(Cmns().GetPatrolValue(1, South->UID, true), 0);
  EXPECT_EQ(Cmns().GetPoliceValue(42, North->UID, false), 0);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.GetPoliceValue",
                          "Region common infos not found for region UID:", "42"}));
}

// The patrol of a region against the sum over each counted stack's listed elements, on random
// stacks of units of one to three elements (two of one model among them), each model's patrol a
// power of two, so that an element missed or counted twice shows in the sum.
TEST_F(RegionQueriesOfStacksTest, PatrolSumsEveryElementOfEveryCountedStack) {
  std::vector<TModel*> Kinds;
  for (int32_t K = 0; K < 4; ++K) {
    Kinds.push_back(AddModel("Patrol " + std::to_string(K), 0, 10, 60));
    // The values are 1, 4, 16 and 64. The Triple sums to 21 and the Twins to 128, so a twin
    // counted once would show as 64 too little.
    Kinds.back()->Patrol = 1 << (2 * K);
  }
  AddDef("Triple", {{Kinds[0]->UID, 1}, {Kinds[1]->UID, 1}, {Kinds[2]->UID, 1}});
  const int32_t Triple = ListUnitDefs->Count() - 1;
  AddDef("Twins", {{Kinds[3]->UID, 2}});
  const int32_t Twins = ListUnitDefs->Count() - 1;
  const int32_t Single = AddSingleDef("Lone patrol", Kinds[1]->UID);
  const std::vector<int32_t> Defs{Triple, Twins, Single, DefHQ2};
  // The seed is fixed and the numbers are cut down with %, not with a standard distribution, whose
  // results may differ between libraries. The stacks are therefore the same on every run.
  std::mt19937 Rng(45);
  // The trailing underscore keeps the name apart from the fixture's Placed, which the loop below
  // still has to call.
  std::vector<TGroup*> Placed_;
  for (int32_t N = 0; N < 12; ++N) {
    const int32_t Units = static_cast<int32_t>(Rng() % 4);
    TGroup* G = nullptr;
    TFaction* Owner = Rng() % 2 ? North : South;
    switch (Units) {
      case 0: G = Placed(Owner, {Defs[Rng() % 4]}, 1); break;
      // The draws in a braced list are evaluated from left to right, so the order of the units is
      // fixed too.
      case 1: G = Placed(Owner, {Defs[Rng() % 4], Defs[Rng() % 4]}, 1); break;
      case 2: G = Placed(Owner, {Defs[Rng() % 4], Defs[Rng() % 4], Defs[Rng() % 4]}, 1); break;
      // The largest stack has a set make-up, so the three-element unit and the one with two of a
      // model stand side by side in it.
      default: G = Placed(Owner, {Triple, Twins, Single, DefHQ3}, 1); break;
    }
    G->SetPosture(static_cast<int32_t>(Rng() % 3));
    Placed_.push_back(G);
  }
  // Posture 2 leaves a stack passive; with EnemiesOnly the other side's stacks alone count.
  for (TFaction* Asker : {North, South})
    for (bool EnemiesOnly : {false, true}) {
      int32_t Plain = 0;
      for (TGroup* G : Placed_) {
        // Only North and South own stacks here, so any stack that is not the asker's counts as the
        // enemy's.
        if (G->Posture == 2 || (EnemiesOnly && G->Faction == Asker)) continue;
        // The list has to be refreshed before AllSubUnits is read in the next line.
        G->ListAllSubUnits();
        for (TSubUnit* E : G->AllSubUnits) Plain += E->Patrol();
      }
      EXPECT_EQ(Cmns().GetPatrolValue(1, Asker->UID, EnemiesOnly), Plain)
          << Asker->Name << (EnemiesOnly ? ", enemies only" : ", every stack");
    }
}

TEST_F(RegionQueriesOfStacksTest, DetectionReachesNextDoorOneLess) {
  TModel* Eye = AddModel("Watchers", 0, 5, 100);
  Eye->DetectLand = 5;
  Placed(North, {AddSingleDef("Watchers", Eye->UID)}, 2);
  Cmns().BaseUpdates();
  EXPECT_EQ(Cmns().GetDetectValue(2, North, 0), 5);
  EXPECT_EQ(Cmns().GetDetectValue(1, North, 0), 0);
  // Region 1 has no detection of its own. The 5 of the neighbouring region 2 arrives as 5 - 1 = 4.
  EXPECT_EQ(Cmns().GetDetectValueWithAdj(1, North, 0), 4);
  EXPECT_EQ(Cmns().GetDetectValueWithAdj(0, North, 0), 0);
  EXPECT_EQ(Cmns().GetDetectValue(2, North, 2), North->Regions.Fetch(2, false)->GetDetectValue(2, true));
  EXPECT_EQ(Cmns().GetDetectValue(2, North, 1), 0);
  EXPECT_EQ(Cmns().GetDetectValueWithAdj(1, South, 0), 0);
}

TEST_F(RegionQueriesOfStacksTest, VictoryPointHolderKeepsARegionWithTroopsOfSubType0Or3) {
  World->LoyaltyRule = true;
  TRegionCmn* C = Cmns().Get(1);
  C->VP = 4;
  North->Regions.Fetch(1, true)->SetControl(60);
  North->Regions.Fetch(1, true)->SetLoyalty(50);
  // The owner is checked only after this update, which follows the new control and loyalty.
  Cmns().Update(1, 16);
  ASSERT_EQ(C->Owner, North);
  TGroup* Line = Placed(North, {DefHQ2}, 1);  // sub-type 1
  // Owning the region is not enough: troops of sub-type 1 do not hold its victory points. Adding a
  // unit of sub-type 3 to the same stack is all that changes the answer.
  EXPECT_EQ(Cmns().GetVPHolder(1), nullptr);
  NewUnit(Line, SubTypeDef("Guards", 3), "Guards");
  EXPECT_EQ(Cmns().GetVPHolder(1), North);
  EXPECT_EQ(Cmns().GetControlledVP(North->UID, 1), 4);
}

TEST_F(RegionQueriesOfStacksTest, LeadersByAbilityAndUnitsByFlags) {
  TAbiDef* Scout = AddAbility(3, 3, {});
  // Both outrank the columns' colonels, so each leads its stack.
  TModel* Low = AddLeaderModel("Captain", 2, 1, 2);
  Give(Low, Scout, 2);
  TModel* High = AddLeaderModel("Major", 2, 1, 2);
  Give(High, Scout, 4);
  TGroup* A = Placed(North, {AddSingleDef("Captain", Low->UID), DefHQ2}, 1);
  TGroup* B = Placed(North, {AddSingleDef("Major", High->UID), DefHQ3}, 1);
  A->CalcLeader();
  B->CalcLeader();
  // The two leaders stand in different stacks of the region, so the pick compares levels across
  // stacks: 4 beats 2.
  TSubUnit* Best = Cmns().GetLeaderByAbiInRegion(North->UID, 1, 3);
  ASSERT_NE(Best, nullptr);
  EXPECT_EQ(Best->GetModel(), High);
  EXPECT_EQ(Cmns().GetLeaderByAbiInRegion(North->UID, 1, 99), nullptr);  // level 0 never wins
  EXPECT_EQ(Cmns().GetLeaderByAbiInArea(0, North->UID, 3), Best);
  EXPECT_EQ(Cmns().GetLeaderByAbiInRegion(South->UID, 1, 3), nullptr);
  // Units of A and B: two lone leaders and two led columns of two elements each.
  EXPECT_EQ(Cmns().GetOwnedUnitsNb(0, North->UID, 1, 0, false), 4);
  EXPECT_EQ(Cmns().GetOwnedUnitsNb(0, North->UID, 1, 0x10, false), 2);
  // The last argument switches from units to elements. Of the six elements, flag 0x10 drops the
  // two lone leaders and the two colonels, which leaves 6 - 4 = 2.
  EXPECT_EQ(Cmns().GetOwnedUnitsNb(0, North->UID, 1, 0x10, true), 2);  // the colonels too
  EXPECT_EQ(Cmns().GetOwnedUnitsNb(0, North->UID, 1, 0, true), 6);
  B->SetPosture(2);
  // Flag 0x1 leaves out the passive stack B, so only A's two units remain.
  EXPECT_EQ(Cmns().GetOwnedUnitsNb(0, North->UID, 1, 0x1, false), 2);
  // Despite the name, units are counted: the two stacks give 4. Without flags the passive B still
  // counts.
  EXPECT_EQ(Cmns().GetFriendlyGroupsNb(0, North->UID, 1, 0, false), 4);
  EXPECT_EQ(Cmns().GetFriendlyGroupsNb(0, South->UID, 1, 0, false), 0);
  // Both flags together: B is passive and A's captain is a lone leader, so one column is left.
  EXPECT_EQ(Cmns().GetEnemyGroupsNb(0, South->UID, 1, 0x11, false), 1);
}

TEST_F(RegionQueriesOfStacksTest, EnemyPowerSeenAndEntrenched) {
  TGroup* G = Placed(South, {DefHQ2, DefHQ3}, 1);
  Placed(North, {DefHQ2}, 1);
  const int32_t P = G->GetPower();
  EXPECT_EQ(Cmns().GetEnemyPower(North, 1, 0, false, false), P);
  EXPECT_EQ(Cmns().GetEnemyPower(North, 1, 0, true, false), 0);  // North does not see it
  {
    // The guard lasts only to the closing brace, so the checks after the block do not run under
    // this setting. With fog off, asking for seen stacks no longer hides South's.
    forcestest::TSettingGuard<bool> Fog(FoWActivated, false);
    EXPECT_EQ(Cmns().GetEnemyPower(North, 1, 0, true, false), P);
  }
  G->SetEntrenchment(1);
  // At entrenchment level 1 the power is divided by 90 and multiplied by 100, so 90 would count as
  // 100. The allied power below stays at P.
  EXPECT_EQ(Cmns().GetEnemyPower(North, 1, 0, false, true),
            static_cast<int32_t>(std::nearbyint(P / 90.0 * 100)));
  EXPECT_EQ(Cmns().GetAlliedPower(South, 1, 0), P);
  EXPECT_EQ(Cmns().GetGroupsNbWithFilters(0, North, 1, 3, 0, false, true), 0);
  EXPECT_EQ(Cmns().GetGroupsNbWithFilters(0, North, 1, 3, 0, false, false), 1);
}

// Allied and enemy control summed over the region's records, against the plain sum that asks
// the relation of every record, for every relation and random controls with many zeros.
TEST_F(RegionQueriesOfStacksTest, AlliedAndEnemyControlMatchThePlainSumOverTheRecords) {
  // The slow reference: it asks the relation for each record anew and skips records without a
  // faction.
  const auto Plain = [&](TFaction* F, int32_t R, bool Allies) {
    int32_t Sum = 0;
    for (const auto& I : Cmns().Get(R)->Infos)
      if (I->Faction && (Allies ? F->IsAlly(I->Faction) : F->IsEnemy(I->Faction))) Sum += I->InfoControl;
    return Sum;
  };
  std::mt19937 Rng(45);
  const auto Draw = [&Rng] { return Rng() % 3 == 0 ? 0 : static_cast<int32_t>(Rng() % 101); };
  for (int32_t Relation : {-50, 0, 50, static_cast<int32_t>(RelationUnset)}) {
    World->Relations.SetValueByKeys(Relation, North->UID, South->UID);
    for (int32_t Trial = 0; Trial < 40; ++Trial) {
      const int32_t R = 1 + static_cast<int32_t>(Rng() % 3);
      // The first four trials give both sides the same control, 0, 30, 60 and 90; the later ones
      // draw at random, with a third or so being zero. The update has to follow, before the sums
      // are compared.
      for (TFaction* F : {North, South}) F->Regions.Fetch(R, true)->Control = Trial < 4 ? Trial * 30 % 101 : Draw();
      World->RegionCmns->Update(R, 16);
      for (TFaction* F : {North, South}) {
        SCOPED_TRACE("relation " + std::to_string(Relation) + ", trial " + std::to_string(Trial));
        EXPECT_EQ(Cmns().GetAlliedControl(F, R), Plain(F, R, true));
        EXPECT_EQ(Cmns().GetEnemyControl(F, R), Plain(F, R, false));
        EXPECT_EQ(F->Regions.Fetch(R, false)->GetAlliedControl(), Plain(F, R, true));
      }
    }
  }
  // At war, each side's own control is allied and the other's enemy.
  World->Relations.SetValueByKeys(-50, North->UID, South->UID);
  North->Regions.Fetch(2, true)->Control = 20;
  South->Regions.Fetch(2, true)->Control = 35;
  World->RegionCmns->Update(2, 16);
  EXPECT_EQ(Cmns().GetAlliedControl(North, 2), 20);
  EXPECT_EQ(Cmns().GetEnemyControl(North, 2), 35);
  // Without a faction there is no side to sum for, and the answer is 0.
  EXPECT_EQ(Cmns().GetAlliedControl(nullptr, 2), 0);
}

}  // namespace
