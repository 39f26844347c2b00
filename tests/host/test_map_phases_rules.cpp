// The host's daily map phases on a row of regions with structures: region control, capture of
// structures, pillage, construction, the timed and per-step special orders, and bad input.
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/UMerchandise.h"
#include "database/UStrucDef.h"
#include "regions/UStructures.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"

namespace {

using namespace forcestest;

// Fixture for calling one daily phase of the host at a time. It gives the base test's factions
// North and South a war, a troop unit with patrols and a lone-leader unit. A test puts stacks and
// structures in regions, sets the day, calls a phase, then reads views, events and the host's log.
class MapRulesTest : public TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    // The turn length and the asset table below are globals shared with other tests, so their old
    // values are kept here and TearDown puts them back.
    OldDaysPerTurn = DaysPerTurn;
    // The faction's stocks (money, VP, morale, war supply ...) are merchandises: each asset
    // is given one, as a module's merchandise list does.
    for (int32_t T = 0; T < AssetTagCount; ++T) {
      OldMerch[static_cast<size_t>(T)] = AssetMerchandiseUID[T];
      AssetMerchandiseUID[T] = T;
    }
    World->Relations.AddColumn(North->UID, RelationUnset);
    World->Relations.AddColumn(South->UID, RelationUnset);
    // War is the starting state for the loss, capture and pillage tests. A test about peace must
    // set the relation again, as the one on gains does with 0.
    World->Relations.SetValueByKeys(-50, North->UID, South->UID);
    Line = AddTroopDef("Line", 3, 2);
    // This reaches the Line's model as the last one in the list, so it must come before the
    // leader's model is added. The control tests need a patrol value above zero, or no dice would
    // be rolled.
    Models->Get(Models->Count() - 1)->Patrol = 5;
    TModel* L = AddLeaderModel("General", 2, 1, 3);
    Leader = AddSingleDef("General", L->UID);
    HostLog = std::make_unique<hosttest::THostLogFile>(P("log1.txt"));
    Game = std::make_unique<hosttest::TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    ClearLog();
  }
  void TearDown() override {
    // Taken down in the reverse order of building: the host was made from the game and the game
    // from the world, which the base class still holds at this point.
    Host.reset();
    Game.reset();
    HostLog.reset();
    DaysPerTurn = OldDaysPerTurn;
    for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = OldMerch[static_cast<size_t>(T)];
    TOrdersTest::TearDown();
  }
  // The day is kept both by the host under test and by the world's own host record. Setting one
  // alone would leave code that reads the other on an earlier day.
  void SetDay(int32_t D) {
    Host->Day = D;
    World->Host.Day = D;
  }
  // Gives -1 for a faction without a view of the region, so a missing view can be told from a
  // control of 0. Asking does not create the view.
  int32_t ControlOf(TFaction* F, int32_t R) {
    TRegion* V = F->Regions.Fetch(R, false);
    return V ? V->Control : -1;
  }
  // Writes the field itself, creating the view if needed, then brings the region's commons up to
  // date for the phase that follows.
  void Control(TFaction* F, int32_t R, int32_t C) {
    F->Regions.Fetch(R, true)->Control = C;
    World->RegionCmns->Update(R, 16);
  }
  // Places one stack and updates the region, so that the commons list it before a phase reads
  // them. A test that changes the stack's posture or place afterwards should update the region
  // again.
  TGroup* Army(TFaction* F, int32_t R, std::initializer_list<int32_t> Defs) {
    TGroup* G = StackIn(F, R, Defs);
    World->RegionCmns->Update(R, 16);
    return G;
  }
  static int32_t Events(const TFaction* F, int32_t SubType) {
    int32_t N = 0;
    for (const auto& E : F->Events)
      if (E->SubType == SubType) ++N;
    return N;
  }

  int32_t Line = -1, Leader = -1;
  int32_t OldDaysPerTurn = 30;
  std::array<int32_t, AssetTagCount> OldMerch{};
  std::unique_ptr<hosttest::THostLogFile> HostLog;
  std::unique_ptr<hosttest::TWorldGame> Game;
  std::unique_ptr<THost> Host;
};

// ---- control --------------------------------------------------------------------------------

TEST_F(MapRulesTest, ControlActsEveryFifthDayAndAGainFromNothingJumpsToContested) {
  Army(North, 3, {Line});
  std::vector<int32_t> Changed;
  int32_t Before = ControlOf(North, 3);
  for (int32_t D = 1; D <= 30; ++D) {
    SetDay(D);
    ASSERT_TRUE(Host->ChangeControl());
    if (ControlOf(North, 3) != Before) Changed.push_back(D);
    // A gain is the larger of ctlContested and the old control plus the roll, so the first one
    // from nothing cannot end below ctlContested.
    if (D == 5) {
      EXPECT_GE(ControlOf(North, 3), ctlContested);
    }
    // Carried from day to day, so each day is compared with the one before it and Changed holds
    // the days on which the control moved.
    Before = ControlOf(North, 3);
  }
  EXPECT_FALSE(Changed.empty());
  for (int32_t D : Changed) EXPECT_EQ(D % 5, 0) << D;
  EXPECT_EQ(Changed.front(), 5);
  // Days 5, 10, 15, 20, 25 and 30: six passes in thirty days, and no log line on the days between.
  EXPECT_EQ(HostLog->Count("Starting CheckControl"), 6);
  EXPECT_LE(ControlOf(North, 3), 100);
}

TEST_F(MapRulesTest, ControlMovesInLandRegionsWithStacksOnly) {
  // The same stack on land and at sea, and a view without stacks beside them.
  struct TCase {
    const char* Name;
    int32_t Region;
    bool Stack, Gains;
  };
  const TCase Cases[] = {
      {"a stack on land", 3, true, true},
      {"a stack at sea", 13, true, false},
      {"no stack on land", 5, false, false},
  };
  for (const TCase& C : Cases) {
    // The case without a stack still gets a view. Without one, the control would read -1 and the
    // case would not show that the pass leaves an existing view alone.
    if (C.Stack)
      Army(North, C.Region, {Line});
    else
      North->Regions.Fetch(C.Region, true);
  }
  SetDay(5);
  ASSERT_TRUE(Host->ChangeControl());
  for (const TCase& C : Cases) EXPECT_EQ(ControlOf(North, C.Region) > 0, C.Gains) << C.Name;
}

TEST_F(MapRulesTest, WithSevenDaysATurnControlActsOnDayFiveOnly) {
  DaysPerTurn = 7;
  Army(North, 3, {Line});
  for (int32_t D = 1; D <= 7; ++D) {
    SetDay(D);
    ASSERT_TRUE(Host->ChangeControl());
  }
  // The one multiple of 5 within seven days is day 5, so a single pass is logged.
  EXPECT_EQ(HostLog->Count("Starting CheckControl"), 1);
}

TEST_F(MapRulesTest, ALossIsCreditedToOneEnemyCappedAtAHundred) {
  Control(North, 4, 50);
  Control(South, 4, 99);
  // North has control but no stack here, so South's stack lays a siege and the control falls.
  // South starts at 99, so the credited loss takes it to the cap of 100 and the rest is lost.
  Army(South, 4, {Line, Line});
  SetDay(5);
  ASSERT_TRUE(Host->ChangeControl());
  const int32_t Loss = 50 - ControlOf(North, 4);
  EXPECT_GT(Loss, 0);
  EXPECT_EQ(ControlOf(South, 4), 100);
  EXPECT_EQ(HostLog->Count("Control, gained by"), 1);
}

TEST_F(MapRulesTest, ALossIsTheRollsOfOneDieOfThreePerTenPatrolPoints) {
  Control(North, 4, 50);
  Army(South, 4, {Line});
  const int32_t Patrol = World->RegionCmns->GetPatrolValue(4, North->UID, true);
  ASSERT_GT(Patrol, 0);
  // Rounds up to match a loop that takes 100 off for each roll. A patrol value of 5 gives 50 and
  // (50 + 99) / 100 = 1 roll; a value of 11 gives 110 and 2 rolls.
  const int32_t Rolls = (Patrol * 10 + 99) / 100;
  // The same dice drawn again give the loss.
  const uint32_t Seed = 4711;
  RandSeed = Seed;
  int32_t Expected = 50;
  for (int32_t I = 0; I < Rolls; ++I) Expected = std::max(0, Expected - Dice(3));
  // The seed is set back so the phase draws the same dice as the loop above. This holds as long as
  // nothing in the phase draws from the generator before North's loss.
  RandSeed = Seed;
  SetDay(5);
  ASSERT_TRUE(Host->ChangeControl());
  EXPECT_EQ(ControlOf(North, 4), Expected);
  // The loss is South's, which then gains by its own patrols as well.
  EXPECT_EQ(HostLog->Count("lost " + std::to_string(50 - Expected) + " Control, gained by South"), 1)
      << HostLog->Text();
  EXPECT_GE(ControlOf(South, 4), 50 - Expected);
}

// Factions at peace in the same regions each gain by the patrols of every stack there: the
// same dice drawn in the phase's order (region by region, faction by faction) over the sums
// read plainly before it give every control.
TEST_F(MapRulesTest, GainsAtPeaceCountEveryStacksPatrolsRegionByRegion) {
  // Replaces the fixture's war: with enemies in the region neither faction would gain, and the
  // siege rule would apply.
  World->Relations.SetValueByKeys(0, North->UID, South->UID);
  ASSERT_FALSE(North->IsEnemyUID(South->UID));
  const std::vector<std::pair<int32_t, std::vector<std::pair<TFaction*, int32_t>>>> Cases = {
      {3, {{North, 1}, {South, 1}}}, {4, {{North, 3}, {South, 2}}}, {6, {{South, 4}}}};
  for (const auto& [R, Stacks] : Cases)
    for (const auto& [F, Lines] : Stacks) {
      // The two factions start from different values, so a control written to the wrong faction's
      // view would show.
      Control(F, R, F == North ? 10 : 25);
      // Each Line becomes a stack of its own, so the sum must run over several stacks and not over
      // the units of one.
      for (int32_t K = 0; K < Lines; ++K) Army(F, R, {Line});
    }
  struct TExpect {
    TFaction* F;
    int32_t R, Control;
  };
  std::vector<TExpect> Expected;
  std::vector<int32_t> Patrols;
  const uint32_t Seed = 977;
  RandSeed = Seed;
  for (const auto& [R, Stacks] : Cases) {
    // One sum, read for North, serves both factions: at peace each gains by the patrols of all
    // stacks in the region, its own and the other's.
    Patrols.push_back(World->RegionCmns->GetPatrolValue(R, North->UID, false));
    // (the stacks are listed in the factions' order; a faction without one gains nothing)
    for (const auto& [F, Lines] : Stacks) {
      int32_t C = ControlOf(F, R);
      // The lower bound applies at every roll and the cap of 100 after the last one. The dice must
      // be drawn here in the same order as in the phase, or the later regions would get other
      // rolls.
      for (int32_t N = Patrols.back() * 10; N > 0; N -= 100) C = std::max(ctlContested, C + Dice(3));
      Expected.push_back({F, R, std::min(C, 100)});
    }
  }
  // Sums that take different numbers of dice, so a sum of another region would show.
  ASSERT_NE((Patrols[0] + 9) / 10, (Patrols[1] + 9) / 10);
  // (P + 9) / 10 is the number of dice the loop above draws. A sum of 25 gives 250, 150 and 50, so
  // three dice, and (25 + 9) / 10 = 3.
  ASSERT_NE((Patrols[1] + 9) / 10, (Patrols[2] + 9) / 10);
  RandSeed = Seed;
  SetDay(5);
  ASSERT_TRUE(Host->ChangeControl());
  for (const TExpect& E : Expected) EXPECT_EQ(ControlOf(E.F, E.R), E.Control) << E.F->Name << " in " << E.R;
}

TEST_F(MapRulesTest, ALandGroupInsideTheStructureKeepsContestedControl) {
  Build(North, 5, sdCity);
  TGroup* G = Army(North, 5, {Line});
  G->InCS = 1;
  Army(South, 5, {Line});
  // Set after the stack was put inside, so this update reads it there. With control at 0 there is
  // nothing to lose, and South's stack bars a gain, so the result can come from the rule for
  // stacks inside alone.
  Control(North, 5, 0);
  SetDay(5);
  ASSERT_TRUE(Host->ChangeControl());
  EXPECT_EQ(ControlOf(North, 5), ctlContested);
}

// ---- capture --------------------------------------------------------------------------------

TEST_F(MapRulesTest, ALevelThreeFortGivesFifteenVPAlsoWhenDropped) {
  Build(North, 6, sdFort, 3);
  Build(South, 6, sdFort, 5);  // the winner's own, better: the captured one is dropped
  // Full control does not save the fort. What decides is that an enemy stack stands in the region
  // and none of North's does.
  Control(North, 6, 100);
  Army(South, 6, {Line});
  const int32_t VP = South->GetVP();
  SetDay(1);
  ASSERT_TRUE(Host->ChangeStrucOwner());
  // Five VP for each level of the fort: 3 x 5 = 15. They are given although South keeps its own
  // level 5 fort and the captured one goes to nobody.
  EXPECT_EQ(South->GetVP(), VP + 15);
  EXPECT_EQ(Events(North, 16), 1);
  EXPECT_EQ(Events(South, 15), 1) << "strStrucNoNeed";
  EXPECT_EQ(North->Regions.Fetch(6, false)->RegionStructures->Count(), 0);
  EXPECT_EQ(South->Regions.Fetch(6, false)->RegionStructures->Count(), 1);
}

TEST_F(MapRulesTest, ACapturedFortChangesHandsAndAScorchedOneGivesItsVPAllTheSame) {
  Build(North, 6, sdFort, 3);
  Control(North, 6, 100);
  Army(South, 6, {Line});
  SetDay(1);
  ASSERT_TRUE(Host->ChangeStrucOwner());
  EXPECT_EQ(South->GetVP(), 15);
  EXPECT_EQ(Events(South, 13), 1) << "strStrucGained";
  // South has no fort of its own here, so the captured one moves into South's view and takes
  // South's UID as its owner.
  ASSERT_NE(South->Regions.Fetch(6, false)->GetFort(), nullptr);
  EXPECT_EQ(South->Regions.Fetch(6, false)->GetFort()->FactionUID, South->UID);
  EXPECT_EQ(HostLog->Count("and transferred to"), 1);
}

TEST_F(MapRulesTest, APassiveGroupInTheFieldDoesNotPreventCaptureOneInsideDoes) {
  Build(North, 6, sdDepot);
  Build(North, 7, sdDepot);
  Control(North, 6, 100);
  Control(North, 7, 100);
  Army(North, 6, {Line})->Posture = 2;
  TGroup* Inside = Army(North, 7, {Line});
  Inside->Posture = 2;
  Inside->InCS = 1;
  Army(South, 6, {Line});
  Army(South, 7, {Line});
  // Postures and places were changed after North's stacks were put down, so both regions are
  // updated once more and the phase reads the final state.
  World->RegionCmns->Update(6, 16);
  World->RegionCmns->Update(7, 16);
  SetDay(1);
  ASSERT_TRUE(Host->ChangeStrucOwner());
  EXPECT_EQ(North->Regions.Fetch(6, false)->RegionStructures->Count(), 0);
  EXPECT_EQ(North->Regions.Fetch(7, false)->RegionStructures->Count(), 1);
}

TEST_F(MapRulesTest, LoneLeadersNeverCapture) {
  Build(North, 6, sdDepot);
  Control(North, 6, 100);
  Army(South, 6, {Leader});
  SetDay(1);
  ASSERT_TRUE(Host->ChangeStrucOwner());
  EXPECT_EQ(North->Regions.Fetch(6, false)->RegionStructures->Count(), 1);
}

TEST_F(MapRulesTest, ScorchedEarthOfAHundredDestroysDepotsAndLevelOneFortsAndCities) {
  Build(North, 8, sdCity, 1);
  Build(North, 8, sdFort, 1);
  Build(North, 8, sdDepot, 1);
  Control(North, 8, 100);
  North->TextLine[28] = "0|0|100|100|100|Scorched1|Scorched2|Scorched3|Scorched4";
  Army(South, 8, {Line});
  SetDay(1);
  ASSERT_TRUE(Host->ChangeStrucOwner());
  // One event for each of the three structures burnt.
  EXPECT_EQ(Events(South, 80), 3);
  EXPECT_EQ(North->Regions.Fetch(8, false)->RegionStructures->Count(), 0);
  TRegion* SV = South->Regions.Fetch(8, false);
  // Either outcome will do: South may have no view of the region, or a view with no structure in
  // it. What matters is that nothing was handed over.
  EXPECT_TRUE(!SV || SV->RegionStructures->Count() == 0);
  EXPECT_EQ(South->GetVP(), 5) << "the level-1 fort's VP";
}

TEST_F(MapRulesTest, ACityOfAWinnerWithABetterCityIsDropped) {
  Build(North, 9, sdCity, 2);
  Build(South, 9, sdCity, 3);
  Control(North, 9, 100);
  Army(South, 9, {Line});
  SetDay(1);
  ASSERT_TRUE(Host->ChangeStrucOwner());
  EXPECT_EQ(Events(South, 15), 1);
  ASSERT_EQ(South->Regions.Fetch(9, false)->RegionStructures->Count(), 1);
  // The level 3 city is South's own. The captured one of level 2 is dropped, as a region's view
  // keeps the better of the two.
  EXPECT_EQ(South->Regions.Fetch(9, false)->GetCity()->Level, 3);
}

TEST_F(MapRulesTest, AStructureOfAFactionThatNoLongerExistsIsLoggedAndLeft) {
  TStructure* S = Build(North, 10, sdDepot);
  // The owner is changed behind the view's back to a UID that no faction has, so the region must
  // be updated before the phase looks for the owner.
  S->FactionUID = 99;
  World->RegionCmns->Update(10, 16);
  Army(South, 10, {Line});
  SetDay(1);
  EXPECT_TRUE(Host->ChangeStrucOwner());
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// ---- pillage --------------------------------------------------------------------------------

TEST_F(MapRulesTest, PillagersBurnWhatLoneLeadersGuardButNotWhatTheirLevelProtects) {
  // A structure burns while its level is under this limit. The depot is under 5 and goes; the fort
  // has reached its limit of 1 and stays.
  StrucDefs->Get(sdDepot)->NoRazeLevel = 5;
  StrucDefs->Get(sdFort)->NoRazeLevel = 1;  // a fort of level 1 is at it
  Build(North, 9, sdDepot);
  Build(North, 9, sdFort);
  // A lone leader does not count as a guard, so the pillagers act although North has a stack in
  // the region.
  Army(North, 9, {Leader});
  ListUnitDefs->Get(Line)->Pillage = 1;
  Army(South, 9, {Line});
  TRegionCmn* C = World->RegionCmns->Fetch(9);
  C->SupplyStock = 1000;
  SetDay(1);
  ASSERT_TRUE(Host->CheckPillagers());
  EXPECT_EQ(North->Regions.Fetch(9, false)->RegionStructures->Count(), 1);
  EXPECT_NE(North->Regions.Fetch(9, false)->GetFort(), nullptr);
  EXPECT_EQ(C->SupplyStock, 100) << "10 % kept";
  EXPECT_EQ(Events(South, 80), 1);
  EXPECT_EQ(Events(North, 80), 1);
}

// ---- construction ---------------------------------------------------------------------------

TEST_F(MapRulesTest, AStructureOfThreeDaysStartedOnDayOneCompletesOnDayThree) {
  StrucDefs->Get(sdDepot)->BuildCost[astDay] = 3;
  TStructureStruc R;
  UStructures::MakeStructureStruc(sdDepot, North->UID, R);
  auto S = std::make_unique<TStructure>(nullptr, R, true);
  // Taken before AddStruc, which is handed the unique_ptr itself and may take the object over. The
  // test then follows the structure through this pointer.
  TStructure* Raw = S.get();
  ASSERT_TRUE(North->Regions.Fetch(2, true)->AddStruc(S));
  std::vector<int32_t> Left;
  for (int32_t D = 1; D <= 3; ++D) {
    SetDay(D);
    ASSERT_TRUE(Host->BuildStructures());
    Left.push_back(Raw->DaysLeft);
    if (D < 3) {
      EXPECT_FALSE(Raw->IsActive());
    }
  }
  // The first day counts as a day of work: 3 falls to 2 on day 1, 1 on day 2 and 0 on day 3, when
  // the structure becomes active.
  EXPECT_EQ(Left, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(Events(North, 6), 1);
  EXPECT_EQ(HostLog->Count("Structure complete"), 1);
}

TEST_F(MapRulesTest, ALevelUpStructureRaisesItsRegionsStructuresAndDisappears) {
  StrucDefs->Get(sdCity)->Attributes = "*Town*";
  StrucDefs->Get(sdCity)->MaxLevel = 10;
  TStrucDef* Works = AddStrucDef(3, 9, "Works");
  // The shared *Town* mark ties the works to the city, and *LevelUp* makes them raise it instead
  // of standing beside it. The city goes from 2 to 3, well under its maximum of 10.
  Works->Attributes = "*LevelUp* *Town*";
  Works->BuildCost[astDay] = 1;
  Works->CanDuplicate = true;
  TStructure* City = Build(North, 2, sdCity, 2);
  TStructureStruc R;
  UStructures::MakeStructureStruc(3, North->UID, R);
  auto S = std::make_unique<TStructure>(nullptr, R, true);
  ASSERT_TRUE(North->Regions.Fetch(2, true)->AddStruc(S));
  SetDay(1);
  ASSERT_TRUE(Host->BuildStructures());
  EXPECT_EQ(City->Level, 3);
  EXPECT_EQ(North->Regions.Fetch(2, false)->RegionStructures->Count(), 1);
}

TEST_F(MapRulesTest, AnUpgradeThatCannotBePaidIsDropped) {
  StrucDefs->Get(sdDepot)->UpgradeTo1 = sdFort;
  StrucDefs->Get(sdDepot)->Generation = "Old";
  StrucDefs->Get(sdFort)->BuildCost[astMoney] = 500;
  North->TextLine[61] = "|Old";
  North->SetMoney(0);
  TStructure* D = Build(North, 2, sdDepot);
  D->UpgradeOrder = 1;
  TDoubleList Cost;
  North->GetStrucUpgradeTo1Cost(sdDepot, Cost);
  // Checks the set-up itself. With an empty cost the upgrade could be paid from no money at all,
  // and the test would not reach the case it is meant for.
  ASSERT_GT(Cost.Count(), 0) << "the upgrade costs something";
  ASSERT_FALSE(North->CanPayResList(Cost)) << Cost.Keys.GetInt(0) << " " << Cost.IntValues.GetInt(0);
  SetDay(2);
  ASSERT_TRUE(Host->BuildStructures());
  // The order is withdrawn, not kept for a day with more money, and the structure is still a
  // depot.
  EXPECT_EQ(D->UpgradeOrder, 0);
  EXPECT_EQ(D->StrucDefUID, sdDepot);
}

// ---- timed and per-step orders --------------------------------------------------------------

TEST_F(MapRulesTest, AFortRazingStartedOnDayOneCompletesOnDaySixteenAndTheStackMovesTheDayAfter) {
  // Day 16, not 15: the delay of 15 is set on day 1, counted down from day 2, and the razing
  // comes on the day the delay is 1.
  Build(South, 3, sdFort);
  StrucDefs->Get(sdFort)->NoRazeLevel = 5;
  TGroup* G = Army(North, 3, {Line});
  G->SetSpecOrder(9, true, false);
  int32_t Razed = -1;
  for (int32_t D = 1; D <= 20 && Razed == -1; ++D) {
    SetDay(D);
    ASSERT_TRUE(Host->CheckTimeUsingSpecOrders());
    TRegion* V = North->Regions.Fetch(3, false);
    // (the razing acts on the group's own faction's view)
    (void)V;
    // The order's end is taken as the sign of completion. The delay is 15 after day 1, 14 after
    // day 2 and 1 after day 15, so the pass of day 16 finds it at 1 and finishes.
    if (!G->HasSpecOrder(9)) Razed = D;
  }
  EXPECT_EQ(Razed, 16);
  EXPECT_EQ(G->WaitDelay, 0);
  EXPECT_EQ(G->SkipMoveDay, 1) << "still on the day of completion";
  SetDay(17);
  ASSERT_TRUE(Host->CheckTimeUsingSpecOrders());
  // No march runs in this test, so it is the pass of the timed orders that clears the mark here.
  EXPECT_EQ(G->SkipMoveDay, 0) << "free to move the day after";
}

TEST_F(MapRulesTest, AStandingStackDigsInOnlyWithTroopsAndBelowItsLevelCap) {
  // The faction digs in to level 3; a stack without guns to level 1 only. Each stack is held
  // to the plain reading: some unit not a lone leader, and a level under the stack's cap.
  North->IntLine[ilEntrenchBase] = 3;
  const int32_t Guns = AddTroopDef("Guns", 4, 1);
  struct TCase {
    const char* Name;
    std::initializer_list<int32_t> Defs;
    int32_t Level;
    bool Digs;
  };
  const TCase Cases[] = {
      {"troops at 0", {Line}, 0, true},
      {"troops at the cap without guns", {Line}, 1, false},
      {"troops and guns between the caps", {Line, Guns}, 2, true},
      {"troops and guns at the faction's cap", {Line, Guns}, 3, false},
      {"guns above the faction's cap", {Guns}, 4, false},
      {"a lone leader at 0", {Leader}, 0, false},
      {"a lone leader at the cap", {Leader}, 3, false},
      {"a leader with troops at 0", {Leader, Line}, 0, true},
      {"two lone leaders at 0", {Leader, Leader}, 0, false},
  };
  std::vector<TGroup*> Stacks;
  std::vector<bool> Plain;
  for (const TCase& C : Cases) {
    TGroup* G = Army(North, 3, C.Defs);
    G->SetEntrenchment(C.Level);
    Stacks.push_back(G);
    // Worked out before the phase, which changes the stacks. A leader with troops has 1 leader
    // among 2 units and may dig in; two leaders have 2 of 2 and may not. Guns at level 4 fail on
    // the cap of 3.
    Plain.push_back(G->CountLeaderOnlyUnits() < G->Count() && G->Entrenchment < G->GetMaxEntrenchLevel());
  }
  SetDay(1);
  ASSERT_TRUE(Host->CheckTimeUsingSpecOrders());
  for (size_t I = 0; I < Stacks.size(); ++I) {
    // Holds the table to the plain reading first, so a wrong row in the table is not mistaken for
    // a fault of the phase.
    EXPECT_EQ(Plain[I], Cases[I].Digs) << Cases[I].Name;
    // No stack was given order 2 by the test: the phase itself gives it to a standing stack that
    // may dig in, together with a delay.
    EXPECT_EQ(Stacks[I]->HasSpecOrder(2), Cases[I].Digs) << Cases[I].Name;
    EXPECT_EQ(Stacks[I]->WaitDelay > 0, Cases[I].Digs) << Cases[I].Name;
  }
}

TEST_F(MapRulesTest, ARailwayRepairTurnsTransportLevel131IntoThreeForThreeWarSupply) {
  TRegionCmn* C = World->RegionCmns->Fetch(4);
  C->TransportLvl = 131;
  TGroup* G = Army(North, 4, {Line});
  G->SetSpecOrder(22, true, false);
  if (!G->CanUseSpecOrder(22)) GTEST_SKIP() << "the railway order needs what this world lacks";
  North->SetWSU(10);
  for (int32_t D = 1; D <= 12; ++D) {
    SetDay(D);
    ASSERT_TRUE(Host->CheckTimeUsingSpecOrders());
  }
  EXPECT_EQ(C->TransportLvl, 3);
  // 10 - 3 = 7 after twelve days: the price is paid once for the whole repair and not again on the
  // following days.
  EXPECT_EQ(North->GetWSU(), 7);
}

TEST_F(MapRulesTest, DestructionHappensOnDayDWithChanceDOverThirtyAndSurelyOnDayThirty) {
  int32_t Destroyed = 0, ByTen = 0;
  for (int32_t Trial = 0; Trial < 40; ++Trial) {
    TGroup* G = Army(North, 5, {Line});
    G->SetSpecOrder(33, true, false);
    if (!G->CanUseSpecOrder(33)) GTEST_SKIP() << "order 33 is not usable in this world";
    int32_t When = -1;
    for (int32_t D = 1; D <= 30 && When == -1; ++D) {
      SetDay(D);
      ASSERT_TRUE(Host->CheckSpecOrdersByStep());
      // The stack is looked for by its address alone. Once the order has destroyed it, the pointer
      // must not be followed.
      if (North->Groups.IndexOf(G) < 0) When = D;
    }
    if (When != -1) ++Destroyed;
    if (When != -1 && When <= 10) ++ByTen;
  }
  EXPECT_EQ(Destroyed, 40) << "every one by day 30";
  // With chances of 1/30, 2/30 and so on to 10/30, a stack outlives day 10 about 12 times in 100.
  // Of 40 stacks some 35 should be gone by then, so the count should lie between none and all.
  EXPECT_GT(ByTen, 0);
  EXPECT_LT(ByTen, 40);
}


TEST_F(MapRulesTest, TheOrdersThatReadTheStacksViewActOnItAndNoOtherOrderDoes) {
  // Each stack stands in a region of its own with its faction's structure there; one day of the
  // pass is held to the plain reading of the order.
  for (int32_t Def : {sdCity, sdFort, sdDepot}) StrucDefs->Get(Def)->NoRazeLevel = 5;
  struct TCase {
    const char* Name;
    int32_t Order, Wait, Struc, InCS;
    bool AttackerBeside;
    bool StrucGone, StillInside;
  };
  const TCase Cases[] = {
      {"razing a fort on its last day", 9, 1, sdFort, 0, false, true, false},
      {"razing a fort with days left", 9, 3, sdFort, 0, false, false, false},
      {"destroying a depot on its last day", 10, 1, sdDepot, 0, false, true, false},
      {"destroying the city where no depot stands", 10, 1, sdCity, 0, false, true, false},
      {"digging in on its last day beside a fort", 2, 1, sdFort, 0, false, false, false},
      {"no order beside a fort", 0, 1, sdFort, 0, false, false, false},
      {"inside while a stack attacks beside", 5, 0, sdFort, 1, true, false, false},
      {"inside alone", 5, 0, sdFort, 1, false, false, true},
      {"inside without the order while a stack attacks beside", 0, 0, sdFort, 1, true, false, true},
  };
  std::vector<TGroup*> Stacks;
  std::vector<int32_t> Strucs;  // their UIDs: a razed structure is freed
  int32_t Region = 0;
  for (const TCase& C : Cases) {
    Strucs.push_back(Build(North, Region, C.Struc)->UID);
    TGroup* G = Army(North, Region, {Line});
    if (C.Order != 0) G->SetSpecOrder(C.Order, true, false);
    // Written after the order, so the pass finds the case's own delay whatever giving the order
    // has set. A delay of 1 is the last day; 3 is merely counted down.
    G->WaitDelay = C.Wait;
    G->SetInCS(C.InCS);
    // The stack beside is also North's, in posture 0. It draws the one inside out of the fort if
    // that one holds order 5.
    if (C.AttackerBeside) Army(North, Region, {Line})->SetPosture(0);
    Stacks.push_back(G);
    ++Region;
  }
  SetDay(2);
  ASSERT_TRUE(Host->CheckTimeUsingSpecOrders());
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const TCase& C = Cases[I];
    // The cases were placed in regions 0, 1, 2 and so on, so a case's index is also its region.
    TRegion* V = North->Regions.Fetch(static_cast<int32_t>(I), false);
    ASSERT_NE(V, nullptr) << C.Name;
    EXPECT_EQ(V->GetStrucByUID(Strucs[I]) == nullptr, C.StrucGone) << C.Name;
    EXPECT_EQ(Stacks[I]->InCS == 1, C.StillInside) << C.Name;
    // The order lasts as long as the stack stays inside and is gone once it has come out.
    if (C.Order == 5) EXPECT_EQ(Stacks[I]->HasSpecOrder(5), C.StillInside) << C.Name;
  }
}

TEST_F(MapRulesTest, OnlyAStandingStackOnLandDigsIn) {
  North->IntLine[ilEntrenchBase] = 3;
  struct TCase {
    const char* Name;
    int32_t Region, Destination;
    bool Digs;
  };
  const TCase Cases[] = {
      {"standing on land", 12, 12, true},
      {"standing at sea", 13, 13, false},
      {"on its way over land", 11, 10, false},
      {"on its way from the sea", 13, 12, false},
  };
  std::vector<TGroup*> Stacks;
  for (const TCase& C : Cases) {
    TGroup* G = Army(North, C.Region, {Line});
    G->Editing = 1;
    // The destination is written straight to the field, so the stack counts as moving without a
    // path being planned for it.
    G->EndSubSpace = C.Destination;
    G->Editing = 0;
    Stacks.push_back(G);
  }
  SetDay(1);
  ASSERT_TRUE(Host->CheckTimeUsingSpecOrders());
  for (size_t I = 0; I < std::size(Cases); ++I) {
    // Confirms that each stack stands or moves as its case says, before the digging is judged.
    EXPECT_EQ(Stacks[I]->IsMoving(), Cases[I].Region != Cases[I].Destination) << Cases[I].Name;
    EXPECT_EQ(Stacks[I]->HasSpecOrder(2), Cases[I].Digs) << Cases[I].Name;
  }
}

// ---- fleets ---------------------------------------------------------------------------------

// Fleets are checked in the views of both factions drawn from a seed over the row, the sea (13)
// and a region of no map (20): forts, land stacks and fleets that may sail the sea. The pass is
// held to the plain walk that checks every view in its place, on a second draw of the seed.
class MapFleetsTest : public MapRulesTest {
protected:
  void SetUp() override {
    MapRulesTest::SetUp();
    TModel* Ship = qortest::AddModel("Sloop", 2, 3, 40);
    Ship->MoveType = 7;
    // the sea to the sloops, and to the map's list of waters a fleet may be sent to
    for (int32_t M : {7, 9}) TerrainDefs->Get(tSea)->MoveCost[0][M] = 2;
    qortest::AddDef("Sloop", {{Ship->UID, 1}});
    // The new definition is taken to be the last in the list, so this must directly follow AddDef.
    Sloop = ListUnitDefs->Count() - 1;
  }
  std::vector<TFaction*> Both() const { return {North, South}; }
  // Builds the same world each time for the same seed. That rests on the order of the calls to
  // Rng, so a draw added or moved changes every later one, but equally in both runs.
  void Draw(uint32_t Seed) {
    std::mt19937 Rng(Seed);
    const auto Chance = [&](int32_t Of) { return Rng() % static_cast<uint32_t>(Of) == 0; };
    int32_t Made = 0;
    // Stacks are named by the order of their making, S0, S1 and so on, so State can match them
    // between two draws without relying on their UIDs.
    const auto Name = [&](TGroup* G) { G->Name = "S" + std::to_string(Made++); };
    for (TFaction* F : Both()) {
      for (int32_t R = 0; R <= 13; ++R) {
        if (Chance(3)) continue;
        F->Regions.Fetch(R, true);
        // Forts and land stacks stay off region 13, which is sea. Fleets are put inland as well,
        // with or without a fort, because those are the ones the check has to deal with.
        if (R < 13 && Chance(3)) Build(F, R, sdFort);
        if (R < 13 && Chance(3)) Name(Army(F, R, {Line}));
        if (Chance(3)) Name(Army(F, R, {Sloop}));
        if (Chance(6)) Name(Army(F, R, {Sloop, Line}));
      }
      // A view of no region: the check reports it.
      if (F == North || Chance(2)) F->Regions.Fetch(20, true);
    }
  }
  // Writes what the check may change as one text: views with their number of stacks, each stack's
  // place, destination, path and size, the events and the number of range reports. Two runs agree
  // when the texts are equal.
  std::string State() const {
    std::ostringstream S;
    for (TFaction* F : Both()) {
      S << "faction " << F->UID << "\nviews";
      for (int32_t K = 0; K < F->Regions.Count(); ++K)
        S << ' ' << F->Regions.Get(K)->UID << '/' << F->Regions.Get(K)->RegionGroups.size();
      S << "\nstacks";
      for (int32_t K = 0; K < F->Groups.Count(); ++K) {
        const TGroup* G = F->Groups.Get(K);
        S << ' ' << G->Name << ':' << G->StartSubSpace << '>' << G->EndSubSpace << '[';
        for (int32_t P = 0; P < G->Path.Count(); ++P) S << G->Path.GetInt(P) << ',';
        S << "]x" << G->Count();
      }
      S << "\nevents";
      for (const auto& E : F->Events) S << ' ' << E->SubType;
      S << '\n';
    }
    S << "reported " << CountLines({"TRegionCmns.Fetch", "out of range"}) << '\n';
    return S.str();
  }
  // Empties both factions for the next draw. Stacks go before the views that list them, and events
  // after the stacks, so none left by the killing remains. The commons are then updated, and the
  // log is cleared last so its counts start from zero.
  void Wipe() {
    for (TFaction* F : Both()) {
      while (F->Groups.Count() > 0) {
        TGroup* G = F->Groups.Get(F->Groups.Count() - 1);
        F->KillGroup(G, false);
      }
      F->Regions.Clear();
      F->Events.Clear();
    }
    for (int32_t R = 0; R < World->RegionCmns->Count(); ++R) World->RegionCmns->Update(R, 16);
    ClearLog();
  }

  int32_t Sloop = -1;
};

TEST_F(MapFleetsTest, EveryViewIsCheckedAsThePlainWalkChecksIt) {
  int32_t Lost = 0, Sent = 0, Reported = 0;
  for (uint32_t Seed = 1; Seed <= 40; ++Seed) {
    SCOPED_TRACE(Seed);
    Wipe();
    Draw(Seed);
    SetDay(1);
    ASSERT_TRUE(Host->CheckFleets());
    const std::string Hosted = State();
    Wipe();
    Draw(Seed);
    for (TFaction* F : Both())
      for (int32_t K = 0; K < F->Regions.Count(); ++K) F->Regions.Get(K)->CheckEjectFleets();
    const std::string Plain = State();
    EXPECT_EQ(Hosted, Plain);
    for (TFaction* F : Both()) {
      for (const auto& E : F->Events) Lost += E->SubType == 60 ? 1 : 0;
      for (int32_t K = 0; K < F->Groups.Count(); ++K) {
        const TGroup* G = F->Groups.Get(K);
        // A fleet sent off still stands in its region but has the sea, 13, as its destination.
        Sent += G->StartSubSpace != 13 && G->EndSubSpace == 13 ? 1 : 0;
      }
    }
    Reported += CountLines({"TRegionCmns.Fetch", "out of range"});
  }
  // The draws hold fleets lost inland, fleets sent to sea and views of no region.
  EXPECT_GT(Lost, 0);
  EXPECT_GT(Sent, 0);
  // North has a view of region 20 in each of the 40 draws, so there is at least one report a seed.
  // South's views of it come on top.
  EXPECT_GE(Reported, 40);
}


// ---- bad input ------------------------------------------------------------------------------

TEST_F(MapRulesTest, AnUnreadableOrderListIsReportedWithTheStacksNumberAndShownName) {
  // The timed orders' pass stops at the list and names the stack as it is shown: by its
  // player's name when it has one.
  struct TCase {
    const char* Name;
    const char* PlayerName;
    const char* Shown;
  };
  const TCase Cases[] = {
      {"Tenth Corps of the Northern Army", "", "Tenth Corps of the Northern Army"},
      {"Tenth Corps of the Northern Army", "Old Guard", "Old Guard"},
  };
  for (const TCase& C : Cases) {
    TGroup* G = Army(North, 3, {Line});
    G->Name = C.Name;
    G->PlayerName = C.PlayerName;
    // An entry that is no order number, which the consistency check of the stack must stop at.
    G->SpecOrders.Add("x");
    ClearLog();
    SetDay(1);
    EXPECT_FALSE(Host->CheckTimeUsingSpecOrders());
    const std::string Step = std::to_string(G->UID) + " " + C.Shown + " - consistency check";
    EXPECT_NE(AllLog().find(Step), std::string::npos) << C.Shown << "\n" << AllLog();
    // The stack stays in the world for the next case. With its bad entry left in, the pass would
    // stop at it again and never reach the second stack.
    G->SpecOrders.Clear();
  }
}

TEST_F(MapRulesTest, StacksOffTheMapAndUnknownTransportLevelsAreLoggedAndPassedOver) {
  TGroup* OffMap = StackOf(North, {Line}, 3);
  OffMap->Editing = 1;
  // Region 99 lies outside the map; the other stack below has a valid region but another game
  // space. Neither has a region view for the phases to work on.
  OffMap->StartSubSpace = OffMap->EndSubSpace = 99;
  OffMap->Editing = 0;
  TGroup* OtherMap = StackOf(North, {Line}, 3);
  OtherMap->Editing = 1;
  OtherMap->StartGameSpace = 5;
  OtherMap->Editing = 0;
  TGroup* Rail = Army(North, 4, {Line});
  World->RegionCmns->Fetch(4)->TransportLvl = 7;
  Rail->SetSpecOrder(22, true, false);
  // Puts the repair on its last day at once, so the first pass comes to the transport level of 7,
  // which it does not know.
  Rail->WaitDelay = 1;
  for (int32_t D = 1; D <= 3; ++D) {
    SetDay(D);
    World->Host.Resolving = true;
    EXPECT_TRUE(Host->CheckTimeUsingSpecOrders());
    EXPECT_TRUE(Host->MoveGroups());
    EXPECT_TRUE(Host->CheckSpecOrdersByStep());
    World->Host.Resolving = false;
  }
  // Two stacks without a view on three days make six lines, so just one of the three phases called
  // each day reports them.
  EXPECT_EQ(HostLog->Count("Group without region view:"), 6);
  if (Rail->CanUseSpecOrder(22)) {
    // Reported once over the three days: the repair is not tried again after the first.
    EXPECT_EQ(HostLog->Count("Unknown TransportLvl"), 1);
  }
  EXPECT_EQ(World->RegionCmns->Fetch(4)->TransportLvl, 7);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
