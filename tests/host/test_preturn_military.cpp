// The host's leader promotion, once-a-turn special orders, activation and unfixation phases.
#include <gtest/gtest.h>

#include "core/USettings.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/host/preturn_fixture.h"

namespace {

using namespace hosttest;

// ---- leader promotion -----------------------------------------------------------------------

class PromotionTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    // Rank 3 against the rank 2 of the leaders built by General. A promoted leader takes this
    // model's UID, which is what the tests compare.
    Upgraded = AddLeaderModel("Full General", 3, 3, 3);
    Upgraded->NationTag = "NOR";
    Upgraded->Title = "General of the Army";
  }
  // A rank-2 land leader of that seniority (model "Seniority" plus offset) with the given
  // political value, alone in a stack of region R; promotable when Promotable.
  TSubUnit* General(int32_t ModelSeniority, int32_t Offset, int32_t POL, bool Promotable, int32_t R = 2) {
    // The model count goes into the name, so repeated calls within one test still give distinct
    // models.
    TModel* M = AddLeaderModel("General " + std::to_string(Models->Count()), 2, ModelSeniority, 3);
    M->NationTag = "NOR";
    M->POLValue = POL;
    M->Title = "Major General";
    // TrainUpg is the link that promotion follows. A rival built without it can be passed over but
    // has no model to rise to.
    if (Promotable) M->TrainUpg = Upgraded->UID;
    TGroup* G = Army(North, R, {AddSingleDef(M->Name, M->UID)});
    TSubUnit* E = G->Get(0)->Get(0);
    E->PromoteFlag = 1;
    E->SeniorityOffset = Offset;
    return E;
  }
  // The order belongs to the stack, not to the leader. It singles out one leader here because
  // General puts each in a stack of its own.
  static void Request(TSubUnit* E) { E->GetUnit()->GetGroup()->SetSpecOrder(26, true, false); }

  TModel* Upgraded = nullptr;
};

// Rivals are judged by the gap between the requested leader's seniority, 6, and their own.
// Seniority 1 gives a gap of 5 and anger, 2 gives exactly 4 and none, and 8 is junior to the
// requested leader.
TEST_F(PromotionTest, PassingOverBySeniorityCostsOnlyBeyondAMarginOfFour) {
  struct TCase {
    int32_t RivalSeniority;
    bool Angered;
  };
  // The requested leader has seniority 10 - 4 = 6.
  for (const TCase C : {TCase{1, true}, TCase{2, false}, TCase{8, false}}) {
    SCOPED_TRACE(C.RivalSeniority);
    // Stacks and messages of the previous case go first, or its leaders would count as rivals and
    // its events would be added to this case's.
    Disband(North);
    North->Events.Clear();
    North->SetVP(100);
    North->SetMorale(100);
    TSubUnit* E = General(10, -4, 10, true);
    TSubUnit* O = General(C.RivalSeniority, 0, 20, false);
    ASSERT_TRUE(E->CanBePromoted());
    Request(E);
    // The log keeps growing over the cases, so each one compares the counts before and after its
    // own pass.
    const int32_t Angered = Log->Count("is angered by"), Promoted = Log->Count("has been promoted");
    qortest::TRandomScript S;
    // This roll becomes the angered rival's seniority offset, checked below as 3.
    S.Dice({3});
    ASSERT_TRUE(Host->CheckLeaderPromotion());
    EXPECT_EQ(Events(North, 94), C.Angered ? 1 : 0);
    // The cost follows the political value of the rival passed over, 20, and not the 10 of the
    // leader promoted.
    const int32_t Prestige = North->GetPrestigeCost(20);
    EXPECT_EQ(North->GetVP(), C.Angered ? 100 - Prestige : 100);
    // Morale: nearest of 20 / 5 x 50 %.
    EXPECT_EQ(North->GetMorale(), C.Angered ? 98 : 100);
    EXPECT_EQ(O->SeniorityOffset, C.Angered ? 3 : 0);
    EXPECT_EQ(Log->Count("is angered by") - Angered, C.Angered ? 1 : 0);
    // Promoted whatever the cost.
    EXPECT_EQ(E->ModelUID, Upgraded->UID);
    EXPECT_EQ(Log->Count("has been promoted") - Promoted, 1);
    EXPECT_FALSE(E->GetUnit()->GetGroup()->HasSpecOrder(26));
  }
}

// Junior passes over Senior by 6 - 1 = 5, a gap that angers a rival left out. Senior is requested
// in the same turn, so no event 94 appears and no victory points are lost.
TEST_F(PromotionTest, LeadersRequestedTogetherDoNotCountAgainstEachOther) {
  TSubUnit* Junior = General(10, -4, 10, true);  // seniority 6
  TSubUnit* Senior = General(1, 0, 20, true);    // seniority 1: promotable at 2 or less
  Request(Junior);
  Request(Senior);
  North->SetVP(100);
  ASSERT_TRUE(Host->CheckLeaderPromotion());
  EXPECT_EQ(Events(North, 94), 0);
  EXPECT_EQ(North->GetVP(), 100);
  EXPECT_EQ(Junior->ModelUID, Upgraded->UID);
  EXPECT_EQ(Senior->ModelUID, Upgraded->UID);
}

TEST_F(PromotionTest, EveryRequestingStackLosesTheOrderAndWaitingLeadersRecoverSeniority) {
  TSubUnit* Waiting = General(10, -4, 10, true);
  // A stack of line troops has nobody to promote, yet its order must be cleared like the others.
  TGroup* Plain = Army(North, 4, {Line});
  Plain->SetSpecOrder(26, true, false);
  ASSERT_TRUE(Host->CheckLeaderPromotion());
  EXPECT_FALSE(Plain->HasSpecOrder(26));
  // Not requested: one step back toward the model's seniority.
  EXPECT_EQ(Waiting->SeniorityOffset, -3);
  EXPECT_EQ(Waiting->ModelUID, Waiting->GetModel()->UID);
}

// ---- special orders ---------------------------------------------------------------------------

class SpecOrdersTest : public TPreTurnTest {};

// Stacks are visited from the last index down, so Doomed marches, dies and leaves the list before
// Raider's turn comes. Raider's railroad step must still run after that removal.
TEST_F(SpecOrdersTest, AForcedMarchThatDestroysItsStackEndsOnlyThatStacksSteps) {
  rulCohesion = false;
  // One hit point in a unit of one element: the single hit of a failed march removes the element,
  // the unit and the stack.
  TModel* Frail = AddModel("Frail", 0, 1, 10);
  Frail->SubType = 3;
  AddDef("Frail", {{Frail->UID, 1}});
  // A new definition is appended, so its index is the last one.
  const int32_t FrailDef = ListUnitDefs->Count() - 1;
  World->RegionCmns->Fetch(2)->TransportLvl = 3;
  World->RegionCmns->Fetch(4)->TransportLvl = 4;
  North->Regions.Fetch(4, true)->Loyalty = 60;
  TGroup* Raider = Army(North, 4, {Line});  // index 0: visited last
  Raider->SetSpecOrder(27, true, false);
  TGroup* Doomed = Army(North, 2, {FrailDef});
  Doomed->SetSpecOrder(7, true, false);
  // Order 27 follows the forced march within the same phase, so a stack lost on the march never
  // gets to it.
  Doomed->SetSpecOrder(27, true, false);
  North->SetWSU(10);
  qortest::TRandomScript S;
  S.Dice({100});  // the forced march fails: one hit on one element
  ASSERT_TRUE(Host->CheckSpecOrders());
  EXPECT_LT(North->Groups.IndexOf(Doomed), 0);
  EXPECT_EQ(Events(North, 76), 1);
  EXPECT_EQ(World->RegionCmns->Fetch(2)->TransportLvl, 3);    // its railroad step never ran
  EXPECT_EQ(World->RegionCmns->Fetch(4)->TransportLvl, 132);  // the other stack's did
  EXPECT_EQ(North->GetWSU(), 12);                             // loyalty 60: war supply 2
  EXPECT_FALSE(Raider->HasSpecOrder(27));
  EXPECT_EQ(North->LossCause, 6);
}

// A destroyed line keeps its old level plus 128: 3 becomes 131 and 4 becomes 132. Pay needs
// loyalty above 50, so 51 earns 2 and 50 nothing. A line already at 131 is left as it is and pays
// nothing even at loyalty 90, but the order is still used up.
TEST_F(SpecOrdersTest, RailroadDestructionLeavesDestroyedLinesAndPaysOnlyLoyalRegions) {
  struct TCase {
    int32_t Level, Loyalty, After, WSU;
  };
  int32_t R = 1;
  for (const TCase C : {TCase{3, 51, 131, 2}, TCase{4, 50, 132, 0}, TCase{131, 90, 131, 0}}) {
    SCOPED_TRACE(C.Level);
    World->RegionCmns->Fetch(R)->TransportLvl = C.Level;
    North->Regions.Fetch(R, true)->Loyalty = C.Loyalty;
    TGroup* G = Army(North, R, {Line});
    G->SetSpecOrder(27, true, false);
    North->SetWSU(10);
    ASSERT_TRUE(Host->CheckSpecOrders());
    EXPECT_EQ(World->RegionCmns->Fetch(R)->TransportLvl, C.After);
    EXPECT_EQ(North->GetWSU(), 10 + C.WSU);
    EXPECT_FALSE(G->HasSpecOrder(27));
    // Each case moves to a fresh region, away from the line and the stack of the one before.
    R += 2;
  }
}

// The two phases treat a stack of leaders alone differently: activation leaves its posture and
// orders as they are, then the special orders phase removes orders 7 and 8 and still leaves the
// posture at 0.
TEST_F(SpecOrdersTest, LeadersOnlyKeepAttackPostureButLoseForcedMarchAndAmbush) {
  rulActivationLevel = 2;
  TGroup* G = Army(North, 2, {Leader});
  G->SetPosture(0);
  G->SetSpecOrder(7, true, false);
  G->SetSpecOrder(8, true, false);
  ASSERT_TRUE(Host->CheckActivation());
  EXPECT_EQ(G->Posture, 0);
  EXPECT_TRUE(G->HasSpecOrder(7));
  EXPECT_EQ(Events(North, 56), 0);
  ASSERT_TRUE(Host->CheckSpecOrders());
  EXPECT_FALSE(G->HasSpecOrder(7));
  EXPECT_FALSE(G->HasSpecOrder(8));
  EXPECT_EQ(G->Posture, 0);
}

TEST_F(SpecOrdersTest, AnAmbushStoresItsMarginAndMarksTheUnitsActing) {
  TGroup* G = Army(North, 2, {Line});
  G->SetSpecOrder(8, true, false);
  // Read before the phase runs, since the margin expected below is this chance less the die of 1;
  // a chance of 30 would store 29.
  const int32_t Chance = G->GetAmbushChance();
  qortest::TRandomScript S;
  S.Dice({1});
  ASSERT_TRUE(Host->CheckSpecOrders());
  EXPECT_EQ(G->AmbushMargin, Chance - 1);
  // A margin above 0 reports event 77, while 0 or less reports 78.
  EXPECT_EQ(Events(North, Chance - 1 > 0 ? 77 : 78), 1);
  EXPECT_EQ(G->Get(0)->HasActed, 1);
  // Unlike railroad destruction, the ambush order outlasts the phase.
  EXPECT_TRUE(G->HasSpecOrder(8));
}

// ---- activation -------------------------------------------------------------------------------

TEST_F(SpecOrdersTest, AStackWhoseLeaderDidNotActivateDefendsAndKeepsOnlyTheInactiveOrders) {
  rulActivationLevel = 2;
  TGroup* G = Army(North, 2, {Leader, Line});
  // The leader's own flag makes the whole stack inactive; the line unit beside him does not make
  // up for it.
  G->Get(0)->Active = 0;
  G->SetPosture(0);
  G->SetSpecOrder(7, true, false);
  G->SetSpecOrder(1, true, false);
  ASSERT_FALSE(G->IsActivated());
  ASSERT_TRUE(Host->CheckActivation());
  EXPECT_EQ(G->Posture, 1);
  EXPECT_FALSE(G->HasSpecOrder(7));
  EXPECT_TRUE(G->HasSpecOrder(1));
  ASSERT_EQ(Events(North, 56), 1);
  EXPECT_EQ(Log->Count("is not activable, posture and SpecOrders reset"), 1);

  // In a tutorial, or with activation off, nothing is enforced.
  for (bool Tutorial : {true, false}) {
    // Each pass switches off one condition: first a tutorial with activation at level 2, then no
    // tutorial with level 0. The stack is still inactive both times.
    World->IsTutorial = Tutorial;
    rulActivationLevel = Tutorial ? 2 : 0;
    G->SetPosture(0);
    ASSERT_TRUE(Host->CheckActivation());
    EXPECT_EQ(G->Posture, 0);
  }
}

TEST_F(SpecOrdersTest, AFleetLeavingHarbourIsDelayedByTheDieAboveItsStrategicValue) {
  AddStrucDef(3, skHarbor, "Harbor");
  TModel* Ship = AddModel("Brig", 2, 4, 50);
  Ship->DetectSea = 0;  // no leader: the best sea detection is the strategic value
  AddDef("Brig", {{Ship->UID, 1}});
  const int32_t Brig = ListUnitDefs->Count() - 1;
  Build(North, 5, 3, 1, "Port");
  TGroup* G = Army(North, 5, {Brig});
  G->Editing = 1;
  G->EndSubSpace = 6;
  G->Editing = 0;
  // The delay concerns a fleet that is in harbour and about to move. These checks stop the test if
  // the setup misses one of those conditions.
  ASSERT_EQ(G->GetKind(), 2);
  ASSERT_TRUE(G->IsNavalInHarbor());
  ASSERT_TRUE(G->IsMoving());
  ASSERT_EQ(G->GetStrategicValue(), 0);
  for (const int32_t Days : {30, 7}) {
    SCOPED_TRACE(Days);
    DaysPerTurn = Days;
    G->WaitDelay = 0;
    qortest::TRandomScript S;
    S.Dice({6});
    ASSERT_TRUE(Host->CheckActivation());
    // A die of 6 against a strategic value of 0 gives 12 days, held to the length of the turn: 12
    // in a turn of 30 days, 7 in a turn of 7.
    EXPECT_EQ(G->WaitDelay, std::min(Days, 12));
    // The test never sets order 11; it is there once the delay has been applied.
    EXPECT_TRUE(G->HasSpecOrder(11));
  }
  EXPECT_EQ(Events(North, 39), 2);
  EXPECT_EQ(Log->Count("has been delayed"), 2);
  // A strategic value of 6 is never beaten by the die.
  Ship->DetectSea = 6;
  ASSERT_EQ(G->GetStrategicValue(), 6);
  G->WaitDelay = 0;
  qortest::TRandomScript S;
  S.Dice({6});
  ASSERT_TRUE(Host->CheckActivation());
  EXPECT_EQ(G->WaitDelay, 0);
  // Still the two messages of the delayed passes, so the last pass added none.
  EXPECT_EQ(Events(North, 39), 2);
}

// ---- unfixation -------------------------------------------------------------------------------

class UnFixationTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    Big = AddTroopDef("Big", 3, 4);
  }
  int32_t Big = -1;
};

// Positive and negative counters both move one step toward 0, and message 57 comes on the step
// that reaches it: 3 to 2 is silent, 1 to 0 reports. The values 999 and -999 do not count down.
TEST_F(UnFixationTest, CountersCountTowardZeroExceptThePermanentOnes) {
  struct TCase {
    int32_t Before, After;
    int32_t Messages;
  };
  for (const TCase C : {TCase{3, 2, 0}, TCase{1, 0, 1}, TCase{-2, -1, 0}, TCase{-1, 0, 1}, TCase{999, 999, 0},
                        TCase{-999, -999, 0}}) {
    SCOPED_TRACE(C.Before);
    Disband(North);
    North->Events.Clear();
    TGroup* G = Army(North, 2, {Line});
    G->Get(0)->FixType = C.Before;
    ASSERT_TRUE(Host->CheckUnFixation());
    EXPECT_EQ(G->Get(0)->FixType, C.After);
    EXPECT_EQ(Events(North, 57), C.Messages);
  }
}

// Release by a stronger stack sets the counter straight to 0, so -5 does not become -4, and it
// frees even -999, which the countdown leaves alone.
TEST_F(UnFixationTest, TwoStrongerStacksReleaseAFixedUnitOnceWithOneMessage) {
  for (int32_t Fix : {-5, -999}) {
    SCOPED_TRACE(Fix);
    Disband(North);
    North->Events.Clear();
    TGroup* G = Army(North, 2, {Line});
    G->Get(0)->FixType = Fix;
    Army(North, 2, {Big});
    // With a second strong stack in the region, the unit could be released twice; one message
    // shows that it was not.
    Army(North, 2, {Big});
    // Index 1 is the first Big stack, as the fixed stack was raised first. The release depends on
    // this difference in power.
    ASSERT_GT(North->Groups.Get(1)->GetStrongestUnit(true)->GetPower(), G->Get(0)->GetPower());
    ASSERT_TRUE(Host->CheckUnFixation());
    EXPECT_EQ(G->Get(0)->FixType, 0);
    EXPECT_EQ(Events(North, 57), 1);
  }
}

}  // namespace
