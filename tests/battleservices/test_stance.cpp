// The faction's combat stance, its guard commitment and its attack rules.
#include "battle_fixture.h"
#include "core/UGlobProcCalendar.h"
#include "forces/UUnit.h"

namespace battletest {
namespace {

// Sets up small engagements in region 2 and checks the stance code a faction answers with,
// together with the reason it writes to the battle log. Which stacks count depends on posture and
// on targets, so the tests link the two sides by hand instead of running the targeting pass. The
// last tests cover what surrounds the stance: event occurrences raised by an attack, and the state
// of a guard commitment.
class StanceTest : public TBattleTest {};

// 85 % taken three times: 0.85 x 0.85 x 0.85 = 0.614, so 61.
TEST_F(StanceTest, CompoundPercentOfThreeTrenchLevels) { EXPECT_EQ(CompoundPercent(85, 3), 61); }

TEST_F(StanceTest, NoOpponentPowerStays) {
  // Neither stack has a target and both are in posture 1, so South brings no power to the fight.
  Place(North, {0}, 2, 1);
  Place(South, {0}, 2, 1);
  EXPECT_EQ(North->CheckCombatStance(2, 0), 2);
  EXPECT_EQ(BattleCount("No need to retreat from this battle (enemy at 0 power)."), 1);
  EXPECT_EQ(BattleCount("Checking combat stance for"), 1);
}

TEST_F(StanceTest, NoOwnPowerRetreats) {
  Place(North, {0}, 2, 2);  // passive and not engaged: no engaged power
  TGroup* B = Place(South, {0}, 2, 0);
  // Only the faction is named, with no target stack.
  B->TargetFactionUID = North->UID;
  EXPECT_EQ(North->CheckCombatStance(2, 0), 0);
  EXPECT_EQ(BattleCount("Retreating from this battle (we are at 0 power)."), 1);
  EXPECT_EQ(North->BattleSummary.Retreats, 1);
}

TEST_F(StanceTest, EqualPowersStay) {
  TGroup* A = Place(North, {0}, 2, 0);
  TGroup* B = Place(South, {0}, 2, 0);
  A->SetTarget(B);
  B->SetTarget(A);
  EXPECT_EQ(North->CheckCombatStance(2, 0), 2);
  EXPECT_EQ(BattleCount("Preliminary test: No need to retreat from this battle"), 1);
}

TEST_F(StanceTest, SideWithoutHitsDecidesWithoutDividingByZero) {
  // Every element of the engaged side has lost its hits: no average cohesion to weigh.
  TGroup* A = Place(North, {0}, 2, 0);
  TGroup* B = Place(South, {0, 0, 0}, 2, 0);
  A->SetTarget(B);
  B->SetTarget(A);
  for (const auto& U : *A)
    for (const auto& E : *U) E->Hits = 0;
  // The exact stance is left open; what matters is that one of the four codes comes back.
  const uint8_t R = North->CheckCombatStance(2, 1);
  EXPECT_TRUE(R == 0 || R == 1 || R == 2 || R == 5) << int(R);
}

TEST_F(StanceTest, AmbushersStayOnTheFirstRound) {
  TGroup* A = Place(North, {0}, 2, 1);
  TGroup* B = Place(South, {0, 0, 0, 0}, 2, 0);
  A->SetSpecOrder(8, true, false);
  A->SetTarget(B);
  B->SetTarget(A);
  // Outnumbered four units to one, North would have reason to leave, but order 8 brings its will
  // to retreat to zero in round 0.
  EXPECT_EQ(North->CheckCombatStance(2, 0), 2);
  EXPECT_EQ(BattleCount("Base Retreat Will: 0.00 %"), 1);
}

TEST_F(StanceTest, AttackRulesRaiseTheEventsOccurrences) {
  North->AttackRules.Add("0");
  North->AttackRules.Add("Rally the North");
  North->TriggerRulesOnAttack(2);
  // The refused call changes nothing: the maximum is still 1 after the next one.
  EXPECT_EQ(CountLines({"TFaction.TriggerRulesOnAttack", "This function must only be called while hosting."}), 1);
  World->Host.Resolving = true;
  North->TriggerRulesOnAttack(2);
  int32_t Current = -1, Maximum = -1;
  ASSERT_TRUE(World->GetEventState("Rally the North", Current, Maximum));
  EXPECT_EQ(Current, 0);
  EXPECT_EQ(Maximum, 1);
  North->TriggerRulesOnAttack(2);
  World->GetEventState("Rally the North", Current, Maximum);
  EXPECT_EQ(Maximum, 2);
  North->TriggerRulesOnAttack(9);  // a region outside the area
  World->GetEventState("Rally the North", Current, Maximum);
  EXPECT_EQ(Maximum, 2);
  World->Host.Resolving = false;
}

TEST_F(StanceTest, GuardCommitmentWithoutAGuardLeader) {
  Place(North, {0}, 2, 0);
  EXPECT_FALSE(North->CheckCommitGuard(2));
  North->CommitState = 1;
  North->CommitCohesionMod = 5;
  North->AddCommitRounds(2, 1, false);  // the leader with the ability is gone
  EXPECT_EQ(North->CommitState, 2);
  // The modifier is replaced, not reduced: 5 - 10 would give -5.
  EXPECT_EQ(North->CommitCohesionMod, -10);
}

}  // namespace
}  // namespace battletest
