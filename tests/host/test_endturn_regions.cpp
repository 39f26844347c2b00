// The host's end-of-turn phases on the regions: control, loyalty, ethnic and religion shares
// scaled back to 100 with their residuals, the messages of control reaching 0 or 100; the
// loyalty effects (revolters dismissed, control won back, revolters raised); and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "database/UUnitDef.h"
#include "factions/UGameEvent.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/UStructures.h"
#include "tests/host/endturn_fixture.h"

namespace {

using namespace hosttest;
using qortest::TRandomScript;

using Normalize = TEndTurnTest;
using LoyaltyEffects = TEndTurnTest;

constexpr int32_t R = 2;  // a land region of the row

// Both views are read without a check, so each of the two factions must still have a view of R
// when this is called.
int32_t Total(TFaction* A, TFaction* B, bool Loyalty = false) {
  TRegion* VA = A->Regions.Fetch(R, false);
  TRegion* VB = B->Regions.Fetch(R, false);
  return Loyalty ? VA->Loyalty + VB->Loyalty : VA->Control + VB->Control;
}

// ---- control -------------------------------------------------------------------------------

TEST_F(Normalize, ControlAbove100IsScaledByTheRollsAndTheResidualGoesToTheFirstHighest) {
  // Control of 100 and 50 makes 150, so the shares are 66.67 and 33.33. A roll at or below the
  // fraction rounds up: 66 lifts North to 67 while 67 leaves it at 66, and 33 or 34 does the same
  // for South. With two rolls of 1 the sum is 67 + 34 = 101, and North, the highest, drops to 66.
  struct TCase {
    const char* Name;
    int32_t RollNorth, RollSouth;  // the d100 of 66.67 and of 33.33
    int32_t North, South;
  } Cases[] = {{"both up: 101, the highest gives one back", 1, 1, 66, 34},
               {"both down: 99, the highest takes one", 100, 100, 67, 33},
               {"up and down: 100 as it is", 66, 34, 67, 33},
               {"down and up: 100 as it is", 67, 33, 66, 34}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The run before left the pair at a total of 100, which would not be scaled again, so both
    // values are raised anew for each case.
    Set(North, R, 100);
    Set(South, R, 50);
    TRandomScript Draws;
    Draws.Dice({C.RollNorth, C.RollSouth});
    ASSERT_TRUE(Host->NormalizeRegionalData());
    EXPECT_EQ(View(North, R)->Control, C.North);
    EXPECT_EQ(View(South, R)->Control, C.South);
    EXPECT_EQ(World->RegionCmns->GetFactionControl(R, North), C.North);  // the commons follow
    // One die per faction and no more: handing out the residual draws nothing.
    ASSERT_EQ(Draws.Draws.size(), 2u);
    EXPECT_EQ(Draws.Draws[0].first, 100);
  }
  // On equal control the first faction of the list takes the residual.
  Set(North, R, 90);
  Set(South, R, 90);
  TRandomScript Draws;
  Draws.Dice({100, 100});  // 50 and 50: nothing to give
  ASSERT_TRUE(Host->NormalizeRegionalData());
  EXPECT_EQ(Total(North, South), 100);
  Set(North, R, 75);
  Set(South, R, 75);
  // A roll of 1 rounds up as soon as there is a fraction, so it is the die that would show a wrong
  // rounding of 75 / 150, which is exactly 50.
  Draws.Dice({1, 1});  // 50 and 50 again: the fraction is 0, no roll moves them
  ASSERT_TRUE(Host->NormalizeRegionalData());
  EXPECT_EQ(View(North, R)->Control, 50);
  EXPECT_EQ(View(South, R)->Control, 50);
}

TEST_F(Normalize, TotalsOf100OrLessAreLeftAloneAndDrawNothing) {
  // The pairs cover a total of exactly 100, one below it, and an empty region where a division by
  // the total would fail. Loyalty stays at 70 + 30, also just on the limit.
  for (const auto& [N, S] : std::vector<std::pair<int32_t, int32_t>>{{60, 40}, {30, 20}, {0, 0}, {100, 0}}) {
    Set(North, R, N, 70);
    Set(South, R, S, 30);
    Cmn(R)->EthnicPerc.Clear();
    // A lone share of 60 shows that a total short of 100 is not filled up: the residual is given
    // out only after a scaling.
    Cmn(R)->EthnicPerc.Add(1, 60);
    TRandomScript Draws;
    ASSERT_TRUE(Host->NormalizeRegionalData());
    EXPECT_TRUE(Draws.Draws.empty());
    EXPECT_EQ(View(North, R)->Control, N);
    EXPECT_EQ(View(South, R)->Control, S);
    EXPECT_EQ(View(North, R)->Loyalty, 70);
    EXPECT_EQ(Cmn(R)->EthnicPerc.GetValue(1), 60);
  }
  // The log is not cleared between the cases, so the count is one start and one end line for each
  // of the four runs, even though nothing was changed.
  EXPECT_EQ(Log->Count("Starting NormalizeControls"), 4);
  EXPECT_EQ(Log->Count("Ending NormalizeRegionalData"), 4);
}

TEST_F(Normalize, AFactionWithoutViewIsReportedAndTheOthersAreStillScaled) {
  FullDebug = true;
  Host = std::make_unique<THost>(*Game);  // its warning severity follows "FullDebug" at creation
  // The day belongs to the host object, so the new host has to be given it again.
  Host->Day = 30;
  Set(North, R, 100);
  Set(South, R, 50);
  // The commons still list North, whose view is gone.
  North->Regions.Remove(North->Regions.Fetch(R, false));
  TRandomScript Draws;
  // One die is enough, because North is passed over before its roll is made.
  Draws.Dice({100});
  ASSERT_TRUE(Host->NormalizeRegionalData());
  // The total comes from the commons, where North's 100 still counts. South is therefore scaled as
  // 50 of 150 and not left alone as 50 of 50.
  EXPECT_EQ(Log->Count("Normalizing control in region R2 previous value: 150"), 1);
  EXPECT_EQ(Log->Count("Faction North no infos on region R2"), 1);
  EXPECT_NE(Log->Text().find("[Warning  ]  Faction North no infos on region R2"), std::string::npos);
  // South was scaled (33), then, alone in the commons, took the residual.
  ASSERT_EQ(Draws.Draws.size(), 1u);
  EXPECT_EQ(View(South, R)->Control, 100);
  FullDebug = false;
}

// ---- loyalty -------------------------------------------------------------------------------

TEST_F(Normalize, LoyaltyResidualsGoToTheFactionOfHighestControl) {
  // North is the more loyal, South holds more control: South's loyalty takes the residual.
  Set(North, R, 30, 100);
  // Control adds up to 90 and is not scaled, so both dice below go to loyalty. The shares of 100
  // and 50 in 150 become 67 and 34, and the one too many is taken from South, who holds 60 against
  // 30, although North has the higher loyalty.
  Set(South, R, 60, 50);
  TRandomScript Draws;
  Draws.Dice({1, 1});  // 67 and 34: 101
  ASSERT_TRUE(Host->NormalizeRegionalData());
  EXPECT_EQ(View(North, R)->Loyalty, 67);
  EXPECT_EQ(View(South, R)->Loyalty, 33);
  EXPECT_EQ(View(North, R)->Control, 30);  // control was not above 100
}

// A control of 0 does not make a faction the highest. The missing point of 66 + 33 then has no
// taker, so the total stays at 99 and the log line is the only trace of it.
TEST_F(Normalize, WithNobodyHoldingControlTheScaledLoyaltyStaysAndIsReported) {
  Set(North, R, 0, 100);
  Set(South, R, 0, 50);
  TRandomScript Draws;
  Draws.Dice({100, 100});  // 66 and 33
  ASSERT_TRUE(Host->NormalizeRegionalData());
  EXPECT_EQ(Total(North, South, true), 99);
  EXPECT_EQ(Log->Count("no highest controler in region R2 erroneous logic"), 1);
}

TEST_F(Normalize, AResidualOnAnUnsetLoyaltyLeavesItAtLeast0) {
  // A third faction holds the control but has no loyalty there (-1).
  TFaction* East = AddFaction(9, "East");
  East->Owner = World->Factions.get();
  // Control makes 80 + 10 + 10 = 100 and draws no dice. The loyalty of -1 means unset and stays
  // out of the sum, so North and South are still scaled out of 150.
  Set(East, R, 80, -1);
  Set(North, R, 10, 100);
  Set(South, R, 10, 50);
  TRandomScript Draws;
  Draws.Dice({100, 100});  // 66 and 33: East's -1 + 1 is 0
  ASSERT_TRUE(Host->NormalizeRegionalData());
  EXPECT_EQ(View(East, R)->Loyalty, 0);
  // The first run wrote its results into the views, so all three loyalties are put back. Otherwise
  // the total would be 99 and there would be no residual to test.
  Set(North, R, 10, 100);
  Set(South, R, 10, 50);
  View(East, R)->Loyalty = -1;
  Draws.Dice({1, 1});  // 67 and 34: East's -1 - 1, clamped to -1, then raised to 0
  ASSERT_TRUE(Host->NormalizeRegionalData());
  EXPECT_EQ(View(East, R)->Loyalty, 0);
}

TEST_F(Normalize, UnderSimpleLoyaltyOnlyTheCommonsLoyaltyIsClamped) {
  // Under this rule loyalty is one number per region, kept in the commons, and no shares are
  // scaled. It is held between -1 and 100: 250 becomes 100, -7 becomes -1, and -1 itself is a
  // legal value that must survive.
  rulSimpleLoyalty = true;
  Set(North, R, 0);
  Set(South, R, 0);
  struct TCase {
    int32_t Stored, Kept;
  } Cases[] = {{250, 100}, {-1, -1}, {-7, -1}, {40, 40}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Stored);
    Cmn(R)->Loyalty = C.Stored;
    TRandomScript Draws;
    ASSERT_TRUE(Host->NormalizeRegionalData());
    EXPECT_TRUE(Draws.Draws.empty());
    EXPECT_EQ(Cmn(R)->Loyalty, C.Kept);
  }
}

// ---- ethnic groups and religions -----------------------------------------------------------

TEST_F(Normalize, ShareResidualsGoToEveryEntryOfTheMainGroupWithoutBound) {
  // Shares are pairs of group and share, Rolls holds one die per entry in list order, and After is
  // compared by position. In the case of four the total is 170: 29.41 and three times 23.53 round
  // up to 30 and 72, which is 102, so the main group goes down to 28.
  struct TCase {
    const char* Name;
    bool Ethnic;
    std::vector<std::pair<int32_t, int32_t>> Shares;
    std::vector<int32_t> Rolls;
    std::vector<int32_t> After;
  } Cases[] = {
      {"ethnic 100 and 50, both up", true, {{1, 100}, {2, 50}}, {1, 1}, {66, 34}},
      {"religion 100 and 50, both down", false, {{1, 100}, {2, 50}}, {100, 100}, {67, 33}},
      // The main group listed twice: both of its entries take the residual, 101 in all.
      {"main group twice", true, {{1, 100}, {1, 100}, {2, 100}}, {100, 100, 100}, {34, 34, 33}},
      // A residual of -2 (30, 24, 24 and 24) taken from the main group alone.
      {"religion of four, all up", false, {{1, 50}, {2, 40}, {3, 40}, {4, 40}}, {1, 1, 1, 1}, {28, 24, 24, 24}},
      // Shares summing to a million.
      {"a million", true, {{1, 600000}, {2, 400000}}, {100, 100}, {60, 40}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDoubleList& L = C.Ethnic ? Cmn(R)->EthnicPerc : Cmn(R)->ReligionPerc;
    L.Clear();
    for (const auto& [K, V] : C.Shares) L.Add(K, V);
    TRandomScript Draws;
    for (int32_t Roll : C.Rolls) Draws.Dice({Roll});
    ASSERT_TRUE(Host->NormalizeRegionalData());
    EXPECT_EQ(Draws.Draws.size(), C.Rolls.size());
    std::vector<int32_t> After;
    // Values are read by position, since a lookup by group could not tell apart the two entries of
    // group 1.
    for (int32_t I = 0; I < L.Count(); ++I) After.push_back(L.IntValues.GetInt(I));
    EXPECT_EQ(After, C.After);
    // Needed between cases: the list with the main group twice ends at 101, so the next run would
    // scale it again and use up dice meant for the religions.
    L.Clear();
  }
}

TEST_F(Normalize, SharesOutOfRangeAreClampedOrScaledWithoutOverflow) {
  TDoubleList& E = Cmn(R)->EthnicPerc;
  // The negative share is raised to 0 and the other is kept: 0 + 80 is not above 100, so no
  // scaling follows.
  E.Add(1, -40);
  E.Add(2, 80);
  ASSERT_TRUE(Host->NormalizeRegionalData());
  EXPECT_EQ(E.GetValue(1), 0);
  EXPECT_EQ(E.GetValue(2), 80);
  EXPECT_EQ(Log->Count("Ethnic share 1 in region R2 was -40 Corrected to 0"), 1);
  // Two shares at the top of the range: their sum is held, not wrapped.
  E.Clear();
  E.Add(1, INT32_MAX);
  E.Add(2, INT32_MAX);
  TRandomScript Draws;
  ASSERT_TRUE(Host->NormalizeRegionalData());
  // No dice are scripted here, so only the bounds of a share and the total of 100 are checked, not
  // how the two split it.
  EXPECT_GE(E.GetValue(1), 0);
  EXPECT_LE(E.GetValue(1), 100);
  EXPECT_EQ(E.GetValue(1) + E.GetValue(2), 100);
}

// ---- control reports -----------------------------------------------------------------------

TEST_F(Normalize, ControlReachingZeroOrHundredInALandRegionWithStacksIsReported) {
  const int32_t Troops = AddTroopDef("Foot", 0, 1);
  // A single stack in the region is enough for both reports: South has none there and still gets
  // its message.
  StackIn(North, R, {Troops});
  TRegion* N = Set(North, R, 100);
  TRegion* S = Set(South, R, 0);
  // The previous levels are set after the control, and the total of 100 leaves control unscaled.
  // What is reported is the step from 40 to 100 and from 60 to 0.
  N->PrevControl = 40;
  S->PrevControl = 60;
  ASSERT_TRUE(Host->NormalizeRegionalData());
  // Event 12 goes to the faction that reached 100 and event 11 to the one that reached 0; neither
  // gets the other's.
  const TGameEvent* Up = FirstEvent(North, 12);
  ASSERT_NE(Up, nullptr);
  EXPECT_EQ(Up->RegionUID, R);
  EXPECT_EQ(Up->Value2, 100);
  EXPECT_EQ(Up->Value1, 30);  // the host's day
  const TGameEvent* Down = FirstEvent(South, 11);
  ASSERT_NE(Down, nullptr);
  EXPECT_EQ(Down->Value2, 0);
  EXPECT_EQ(Down->Value1, 30);
  EXPECT_EQ(Events(North, 11) + Events(South, 12), 0);
  // The log uses the same words in both directions, so "reduced to 100" here stands for a rise
  // from 40.
  EXPECT_EQ(Log->Count("Faction North control reduced to 100 in region R2"), 1);
  EXPECT_EQ(Log->Count("Faction South control reduced to 0 in region R2"), 1);
}

TEST_F(Normalize, NoReportWithoutARecordedChangeToAWatchedLevelOrWithoutStacks) {
  const int32_t Troops = AddTroopDef("Foot", 0, 1);
  // Each case breaks one condition of the report and keeps the others. A previous control of -1
  // means none was recorded, which is not the same as a change from 0.
  struct TCase {
    const char* Name;
    int32_t Region, Prev, Control;
    bool Stack;
  } Cases[] = {{"not recorded", R, -1, 100, true},
               {"unchanged", R, 100, 100, true},
               {"another level", R, 40, 60, true},
               {"no stack", 3, 40, 100, false},
               {"water", 13, 40, 100, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Stack) StackIn(South, C.Region, {Troops});
    TRegion* V = Set(North, C.Region, C.Control);
    V->PrevControl = C.Prev;
    ASSERT_TRUE(Host->NormalizeRegionalData());
    EXPECT_EQ(North->Events.Count(), 0);
    EXPECT_EQ(Log->Count("control reduced to"), 0);
    // Back to not recorded, so that this view cannot cause a report in the runs of the later
    // cases.
    V->PrevControl = -1;
  }
}

// ---- loyalty effects -----------------------------------------------------------------------

class LoyaltyEffectsWorld : public TEndTurnTest {
protected:
  void SetUp() override {
    TEndTurnTest::SetUp();
    // The whole phase depends on this switch; without it the host returns before any roll or log
    // line.
    World->LoyaltyRule = true;
    Revolter = AddTroopDef("Rebels", 0, 1);
    ListUnitDefs->Get(Revolter)->NationTag = "SOU";
    Troops = AddTroopDef("Foot", 0, 1);
    Train = AddTroopDef("Train", 0, 1, 72);  // support only: no combat unit
    ClearLog();
  }
  // South's population of R loyal at Loyalty; North occupies R with a supply train and holds
  // Control there, and its city of the level.
  TStructure* Occupy(int32_t Loyalty, int32_t Control, int32_t CityLevel) {
    Set(South, R, 0, Loyalty);
    // With a CityLevel of 0 no city is built and null is returned. There is then no revolt roll,
    // so the control shift is the only die of the run.
    TStructure* City = CityLevel > 0 ? Build(North, R, forcestest::sdCity, CityLevel, "Ostmere") : nullptr;
    Occupier = StackIn(North, R, {Train});
    Set(North, R, Control, 0);
    return City;
  }
  int32_t SouthStacksIn(int32_t Region) {
    int32_t N = 0;
    for (const auto& G : South->Groups)
      if (G->StartSubSpace == Region) ++N;
    return N;
  }
  int32_t Revolter = -1, Troops = -1, Train = -1;
  TGroup* Occupier = nullptr;
};

TEST_F(LoyaltyEffectsWorld, OffTheRuleNothingHappensAndNothingIsLogged) {
  World->LoyaltyRule = false;
  // The numbers after the unit are the city raise, the dismissal chance and the conversion chance.
  // At 200 and 100 both the revolt and the dismissal would be certain if the rule were on.
  South->SetRevoltersInfos(Revolter, 200, 100, 100);
  StackIn(South, 5, {Revolter});
  Occupy(90, 50, 2);
  const std::string Before = Log->Text();
  TRandomScript Draws;
  ASSERT_TRUE(Host->CheckLoyaltyEffects());
  EXPECT_TRUE(Draws.Draws.empty());
  EXPECT_EQ(Log->Text(), Before);
  EXPECT_EQ(SouthStacksIn(5), 1);
  EXPECT_EQ(View(North, R)->Control, 50);
}

TEST_F(LoyaltyEffectsWorld, RevoltersAreDismissedAtTheirChanceAndSomeComeBackAsReplacements) {
  // A roll at or below the chance succeeds, and the conversion is rolled only for a unit that was
  // dismissed. In the last case the stack in region 6 comes first: 31 is above 30 and it stays.
  // The revolter beside the foot goes on 30, and 51 is above 50, so no replacement comes.
  struct TCase {
    const char* Name;
    int32_t Dismiss, Convert;
    std::vector<int32_t> Rolls;  // per unit from the last: the dismissal roll, then the conversion roll
    int32_t Left, Replacements;
  } Cases[] = {{"dismiss 100, convert 0", 100, 0, {100, 1, 100, 1}, 0, 0},
               {"dismiss 100, convert 100", 100, 100, {100, 100, 100, 100}, 0, 2},
               {"dismiss 30: one of two", 30, 50, {31, 30, 51}, 1, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    South->SetRevoltersInfos(Revolter, 0, C.Dismiss, C.Convert);
    TGroup* Mixed = StackIn(South, 4, {Revolter, Troops});
    StackIn(South, 6, {Revolter});
    const int32_t Family = ListUnitDefs->Get(Revolter)->GetFirstModel()->Family;
    // Replacements pile up from case to case, so only the difference to this count is compared.
    const int32_t Before = South->GetRemplNumber("SOU", Family, true);
    TRandomScript Draws;
    for (int32_t Roll : C.Rolls) Draws.Dice({Roll});
    ASSERT_TRUE(Host->CheckLoyaltyEffects());
    EXPECT_EQ(Draws.Draws.size(), C.Rolls.size());
    int32_t Revolters = 0;
    for (const auto& G : South->Groups)
      for (const auto& U : *G) Revolters += U->UnitType == Revolter;
    EXPECT_EQ(Revolters, C.Left);
    EXPECT_EQ(South->GetRemplNumber("SOU", Family, true) - Before, C.Replacements);
    // The stack of foot stays; an emptied stack is gone, also from the commons.
    EXPECT_EQ(Mixed->Count(), 1);
    EXPECT_EQ(SouthStacksIn(6), C.Left == 1 ? 1 : 0);
    EXPECT_EQ(Cmn(6)->Groups.size(), C.Left == 1 ? 1u : 0u);
    // The loop takes the first stack each time and ends because KillGroup shortens the list. The
    // units are removed beforehand, so an empty stack is killed.
    while (South->Groups.Count() > 0) {
      TGroup* G = South->Groups.Get(0);
      while (G->Count() > 0) G->RemoveUnit(G->GetUnit(0));
      South->KillGroup(G, true);
    }
  }
  EXPECT_EQ(Log->Count("Starting CheckLoyaltyEffects"), 3);
  EXPECT_EQ(Log->Count("Ending CheckLoyaltyEffects"), 3);
}

TEST_F(LoyaltyEffectsWorld, TheLoyalFactionWinsControlBackByADieAtMostTheOccupiers) {
  // The die of 6 is what the occupier loses and the loyal faction gains, but no more than the
  // occupier has: a 6 against a control of 3 moves 3. With a control of 0 the die is still drawn
  // and moves nothing.
  struct TCase {
    int32_t Control, Roll, North, South;
  } Cases[] = {{50, 4, 46, 4}, {3, 6, 0, 3}, {0, 5, 0, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Control);
    Occupy(90, C.Control, 0);
    View(South, R)->Control = 0;
    TRandomScript Draws;
    Draws.Dice({C.Roll});
    ASSERT_TRUE(Host->CheckLoyaltyEffects());
    ASSERT_EQ(Draws.Draws.size(), 1u);
    EXPECT_EQ(Draws.Draws[0].first, 6);
    EXPECT_EQ(View(North, R)->Control, C.North);
    EXPECT_EQ(View(South, R)->Control, C.South);
    TGroup* G = Occupier;
    G->RemoveUnit(G->GetUnit(0));
    North->KillGroup(G, true);
  }
}

TEST_F(LoyaltyEffectsWorld, AHostileCombatUnitHoldsThePopulationDownButAPassiveOneDoesNot) {
  Occupy(90, 50, 0);
  TGroup* Foot = StackIn(North, R, {Troops});
  World->RegionCmns->Update(R, 16);
  TRandomScript Draws;
  ASSERT_TRUE(Host->CheckLoyaltyEffects());
  EXPECT_TRUE(Draws.Draws.empty());  // not even the control shift
  EXPECT_EQ(View(North, R)->Control, 50);
  // The same foot in posture 2 no longer counts as hostile, and the population acts again. There
  // is no city, so the one die is the control shift: 50 - 2 = 48.
  Foot->Posture = 2;
  Draws.Dice({2});
  ASSERT_TRUE(Host->CheckLoyaltyEffects());
  EXPECT_EQ(View(North, R)->Control, 48);
}

TEST_F(LoyaltyEffectsWorld, RevoltersRiseInTheOccupiersCityAtTheirChance) {
  // The chance is loyalty, city raise and city level less 100: 90 + 15 + 2 gives 7, so a roll of 7
  // revolts and an 8 does not. 80 + 10 + 3 stays below 100 and fails even on a 1, though the die
  // is still drawn.
  struct TCase {
    const char* Name;
    int32_t Loyalty, CityRaise, Level, Roll;
    bool Revolt;
  } Cases[] = {{"90 + 15 + 2 on 7", 90, 15, 2, 7, true},
               {"90 + 15 + 2 on 8", 90, 15, 2, 8, false},
               {"80 + 10 + 3 on 1", 80, 10, 3, 1, false},
               {"a sum of 200 on 100", 100, 98, 2, 100, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    South->SetRevoltersInfos(Revolter, C.CityRaise, 0, 0);
    Occupy(C.Loyalty, 50, C.Level);
    TRandomScript Draws;
    Draws.Dice({1, C.Roll});  // the control shift, then the revolt
    ASSERT_TRUE(Host->CheckLoyaltyEffects());
    ASSERT_EQ(Draws.Draws.size(), 2u);
    EXPECT_EQ(Draws.Draws[1].first, 100);
    EXPECT_EQ(SouthStacksIn(R), C.Revolt ? 1 : 0);
    EXPECT_EQ(Events(South, 108), C.Revolt ? 1 : 0);
    EXPECT_EQ(Events(North, 109), C.Revolt ? 1 : 0);
    // The next case starts afresh.
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
      while (F->Groups.Count() > 0) {
        TGroup* G = F->Groups.Get(0);
        while (G->Count() > 0) G->RemoveUnit(G->GetUnit(0));
        F->KillGroup(G, true);
      }
      F->Events.Clear();
      // Occupy builds a new city in each case, so the old one has to go or the region would hold
      // two.
      F->Regions.Fetch(R, true)->RegionStructures->Clear();
    }
    World->RegionCmns->Update(R, 16);
  }
}

TEST_F(LoyaltyEffectsWorld, RevoltersStandInsideNamedAfterTheCityAndPutTheOccupierOut) {
  AtWar(true);
  // 90 + 200 + 2 less 100 is 192, more than a d100 can show, so the revolt is certain and no dice
  // need a script.
  South->SetRevoltersInfos(Revolter, 200, 0, 0);
  TStructure* City = Occupy(90, 50, 2);
  // A supply train is no combat unit, so this stack inside the city does not hold the population
  // down and the revolt can still happen.
  TGroup* Inside = StackIn(North, R, {Train});
  World->RegionCmns->Update(R, 16);
  Inside->InCS = 1;
  // Entrenchment and a special order are given only so that their loss can be seen: a stack put
  // out of the city must not keep what it had inside.
  Inside->Entrenchment = 3;
  Inside->SpecOrders.AddInt(5);
  ASSERT_TRUE(Host->CheckLoyaltyEffects());
  ASSERT_EQ(SouthStacksIn(R), 1);
  TGroup* Rebels = nullptr;
  for (const auto& G : South->Groups) Rebels = G.get();
  EXPECT_EQ(Rebels->InCS, 1);
  ASSERT_EQ(Rebels->Count(), 1);
  EXPECT_EQ(Rebels->GetUnit(0)->UnitType, Revolter);
  // The unit is named after the city followed by the name of its definition, and the creation name
  // is the same.
  EXPECT_EQ(Rebels->GetUnit(0)->Name, "Ostmere Rebels");
  EXPECT_EQ(Rebels->GetUnit(0)->CreationName, "Ostmere Rebels");
  EXPECT_EQ(Inside->InCS, 0);
  EXPECT_EQ(Inside->Entrenchment, 0);
  EXPECT_FALSE(Inside->SpecOrders.Contains(5, false));
  const TGameEvent* Own = FirstEvent(South, 108);
  const TGameEvent* Opp = FirstEvent(North, 109);
  ASSERT_TRUE(Own && Opp);
  EXPECT_EQ(Own->Name(), "R2");
  EXPECT_EQ(Own->Name2(), City->Name);
  EXPECT_EQ(Opp->RegionUID, R);
  // The commons know the new stack.
  EXPECT_NE(std::find(Cmn(R)->Groups.begin(), Cmn(R)->Groups.end(), Rebels), Cmn(R)->Groups.end());
}

TEST_F(LoyaltyEffectsWorld, AFaultyRevolterLineIsReportedAndRaisesNobodyWhileTheRestGoesOn) {
  // A sound line has four fields: unit, city raise, dismissal chance and conversion chance. The
  // first line has three, the second five, and the third has four but names a definition that does
  // not exist.
  const std::string Lines[] = {std::to_string(Revolter) + "|200|100",
                               std::to_string(Revolter) + "|200|100|0|9", "999|200|100|0"};
  for (const std::string& Line : Lines) {
    SCOPED_TRACE(Line);
    // The line is written straight into the faction's text, because SetRevoltersInfos would only
    // produce well-formed ones.
    South->TextLine[23] = Line;
    TGroup* Old = StackIn(South, 8, {Revolter});
    Occupy(90, 50, 2);
    const int32_t Before = Log->Count("no revolters raised");
    ASSERT_TRUE(Host->CheckLoyaltyEffects());
    EXPECT_EQ(Log->Count("no revolters raised"), Before + 1);
    EXPECT_EQ(SouthStacksIn(R), 0);
    EXPECT_EQ(Events(South, 108), 0);
    // The shift is not scripted, but a die shows at least 1, so control must have dropped below
    // 50.
    EXPECT_LT(View(North, R)->Control, 50);  // the pressure went on
    // The dismissal went on too, where the line names the unit.
    if (Line.rfind("999", 0) != 0)
      EXPECT_EQ(SouthStacksIn(8), 0);
    else
      EXPECT_EQ(Old->Count(), 1);
    // The stack in region 8 survives the case of the unknown unit, so all stacks of both factions
    // are cleared, not just those in R.
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
      while (F->Groups.Count() > 0) {
        TGroup* G = F->Groups.Get(0);
        while (G->Count() > 0) G->RemoveUnit(G->GetUnit(0));
        F->KillGroup(G, true);
      }
      F->Regions.Fetch(R, true)->RegionStructures->Clear();
    }
    World->RegionCmns->Update(R, 16);
  }
}

TEST_F(LoyaltyEffectsWorld, ARevolterNameIsCleanedOfLineBreaks) {
  // The unit's name is put together from the city and the definition, so a break could come in
  // from either; both are spoiled here, with a carriage return in one of them.
  ListUnitDefs->Get(Revolter)->Name = "Reb\r\nels";
  South->SetRevoltersInfos(Revolter, 200, 0, 0);
  TStructure* City = Occupy(90, 50, 2);
  City->Name = "Ost\nmere";
  ASSERT_TRUE(Host->CheckLoyaltyEffects());
  ASSERT_EQ(SouthStacksIn(R), 1);
  const TUnit* U = nullptr;
  for (const auto& G : South->Groups) U = G->GetUnit(0);
  // The creation name is stored separately, so it is checked as well as the current name.
  for (const std::string& S : {U->Name, U->CreationName}) {
    EXPECT_EQ(S.find('\n'), std::string::npos);
    EXPECT_EQ(S.find('\r'), std::string::npos);
  }
  // The messages carry names that cannot break their records either.
  EXPECT_EQ(FirstEvent(South, 108)->Name2().find('\n'), std::string::npos);
}

}  // namespace
