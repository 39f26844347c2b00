// Targets, commitment, evasion, reserves and the rules-of-engagement tables of a region's
// battle.
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "forces/UUnit.h"

namespace battletest {
namespace {

// Follows a region's battle from the chance to commit, through the choice of targets and
// retaliation, to evasion, reserves and the round tables. Stacks are placed first, then one region
// service is called and its effect read from the stacks' own fields, the factions' events or the
// logs. Targets are stored on the attacking stack as a pair, stack and faction, and the two must
// agree. Several tests change shared settings to take chance out of the result, so they depend on
// the reset after each test.
class TargetsTest : public TBattleTest {
protected:
  // TBattleTest restores the seed, the days per turn and the log name, but not these settings.
  // Without the reset, a value such as DelayedCommit 0 would carry over into later tests.
  void TearDown() override {
    DelayedCommit = 1;
    rulROE = true;
    resBaseChanceOff = 100;
    resBaseChanceDef = 90;
    roeRetreatChance = TRoeLists();
    TBattleTest::TearDown();
  }
  // Counts the faction's events of one sub-type, so a test can tell a single report from a
  // repeated one.
  static int32_t Events(TFaction* F, int32_t SubType) {
    int32_t N = 0;
    for (const auto& E : F->Events) N += E->SubType == SubType ? 1 : 0;
    return N;
  }
};

TEST_F(TargetsTest, CommitChanceNeverBelowItsBase) {
  TGroup* G = Place(North, {0}, 2, 1);
  struct TCase {
    int32_t Delayed, Expected;
  };
  // Alone in the region nobody is engaged (-15): the chance stays at its base.
  for (const TCase& C : {TCase{0, 100}, TCase{1, 30}, TCase{2, 20}, TCase{3, 10}, TCase{7, 10}}) {
    // At a delay of 1 the sum is 30 - 15 = 15, lifted back to 30. A delay of 7 gets the same base
    // as 3.
    DelayedCommit = C.Delayed;
    EXPECT_EQ(Cmns().GetCommitChance(G, 0), C.Expected) << C.Delayed;
  }
  // Round 2 lifts it above the base: 30 - 15 + 20.
  DelayedCommit = 1;
  EXPECT_EQ(Cmns().GetCommitChance(G, 2), 35);
  // A stack of support elements only, with no unit of sub-type 4, never commits.
  Models->Get(0)->IsSupport = true;
  Models->Get(1)->IsSupport = true;
  EXPECT_EQ(Cmns().GetCommitChance(G, 2), 0);
}

TEST_F(TargetsTest, AttackerEngagesAndThePassiveDefenderRetaliatesOnly) {
  // A delay of 0 has a base chance of 100, so the commitment roll cannot keep the attacker out.
  DelayedCommit = 0;
  TGroup* A = Place(North, {0}, 2, 0);
  TGroup* B = Place(South, {0}, 2, 2);
  const int32_t N = Cmns().GiveGroupsTargets(2, 0, 0, 0, true);
  EXPECT_EQ(A->TargetGroupUID, B->UID);
  EXPECT_EQ(A->TargetFactionUID, South->UID);
  // The passive stack takes no target in the passes, only by retaliation.
  EXPECT_EQ(B->TargetGroupUID, A->UID);
  EXPECT_GE(N, 2);
  EXPECT_EQ(BattleCount("initiating fight against faction"), 1);
  // The reverse lookup: from the stack under attack to the one that targets it.
  EXPECT_EQ(Cmns().GetTargetingGroup(B, 2), A);
  std::vector<TFaction*> InBattle;
  Cmns().GetFactionsInBattle(2, InBattle);
  EXPECT_EQ(InBattle.size(), 2u);
}

TEST_F(TargetsTest, TwoPassiveStacksStayApart) {
  DelayedCommit = 0;
  TGroup* A = Place(North, {0}, 2, 2);
  TGroup* B = Place(South, {0}, 2, 2);
  EXPECT_EQ(Cmns().GiveGroupsTargets(2, 0, 0, 0, true), 0);
  EXPECT_EQ(A->TargetGroupUID, -1);
  EXPECT_EQ(B->TargetGroupUID, -1);
}

TEST_F(TargetsTest, PassiveMovingStackEvadesOnceWithoutEnemyPatrol) {
  Place(North, {0}, 2, 2);
  TGroup* B = Place(South, {0}, 2, 2);
  B->Editing = 1;
  B->EndSubSpace = 3;
  B->Editing = 0;
  // The path from 2 to 3, with region 3 as its end, makes this a stack passing through rather than
  // one staying.
  B->Path.AddInt(2);
  B->Path.AddInt(3);
  Cmns().GiveGroupsTargets(2, 0, 0, 0, true);
  EXPECT_EQ(B->GetRetreatState(), 3);
  EXPECT_EQ(B->LastEvasionRegion, 2);
  EXPECT_EQ(Events(South, 87), 1);  // evaded, on land
  EXPECT_EQ(Events(North, 88), 1);
  // One roll per region and turn.
  B->RetreatChecked = 0;
  Cmns().GiveGroupsTargets(2, 0, 0, 0, true);
  EXPECT_EQ(Events(South, 87), 1);
}

TEST_F(TargetsTest, TargetOfAnotherFactionIsADataDiscrepancy) {
  TGroup* A = Place(North, {0}, 2, 0);
  TGroup* B = Place(South, {0}, 2, 1);
  A->TargetGroupUID = B->UID;
  // The stack exists but belongs to South, not to faction 99, so the pair contradicts itself.
  A->TargetFactionUID = 99;
  EXPECT_EQ(Cmns().GetTargetingGroup(B, 2), nullptr);
  EXPECT_EQ(CountLines({"TRegionCmns.GetTargetingGroups", "Data discrepancies for group"}), 1);
  EXPECT_EQ(A->TargetGroupUID, -1);
  // The bad target is dropped, yet its faction is kept as the previous one.
  EXPECT_EQ(A->PrevTargetFactionUID, 99);
}

TEST_F(TargetsTest, RulesOfEngagementTables) {
  TGroup* G = Place(North, {0}, 2, 1);
  G->SetROE(1);
  // One entry defines round 0 only; asking for round 1 is logged and falls back to 100.
  roeRetreatChance[5] = {80};  // defend posture, ROE 1
  EXPECT_EQ(Cmns().ROE_GetRetreatChance(G, 0), 80);
  EXPECT_EQ(Cmns().ROE_GetRetreatChance(G, 1), 100);
  EXPECT_EQ(CountLines({"TRegionCmns.ROE_GetRetreatChance", "Round number not defined", "1"}), 1);
  rulROE = false;
  // With the rule off the table is ignored: 100, although 80 is still stored for this round.
  EXPECT_EQ(Cmns().ROE_GetRetreatChance(G, 0), 100);
  EXPECT_EQ(Cmns().ROE_GetCombatCoeffOpp(G, 5), 100);
}

TEST_F(TargetsTest, SurpriseAndInitiativeOfTheDay) {
  EXPECT_EQ(Cmns().GetBestInitiativeGroup(2), nullptr);
  TGroup* A = Place(North, {1}, 2, 0);
  TGroup* B = Place(South, {0}, 2, 1);
  Cmns().ResetGroupsBattleVals(2, 0);
  for (TGroup* G : {A, B}) {
    EXPECT_GE(G->SurpriseDefence, 1);
    EXPECT_GE(G->InitiativeRoll, 1);
    EXPECT_LE(G->InitiativeRoll, 10);
  }
  TGroup* Best = Cmns().GetBestInitiativeGroup(2);
  // Compares rolls rather than stacks, because the two may tie.
  EXPECT_EQ(Best->InitiativeRoll, std::max(A->InitiativeRoll, B->InitiativeRoll));
  A->Surprise = 30;
  Cmns().ResetSurprise(2);
  EXPECT_EQ(A->Surprise, 0);
}

TEST_F(TargetsTest, ReserveWithBothBaseChancesZeroCommitsAndReturns) {
  World->IsTutorial = true;  // every eligible reserve commits
  resBaseChanceOff = 0;
  resBaseChanceDef = 0;
  TGroup* GHQ = Place(North, {0}, 2, 1);
  // The reserve waits in region 2 while its subordinate is attacked in region 3, the region being
  // checked.
  GHQ->GHQIndex = 0;
  TGroup* HQ = Place(North, {1}, 3, 1);
  HQ->ParentGHQ = GHQ;
  Place(South, {0}, 3, 0);
  Cmns().CheckOperationnalReserve(1, 0, 3);
  EXPECT_EQ(CountLines({"resBaseChanceOff_ or resBaseChanceDef_ should be higher than 0."}), 1);
  // Zero chances are reported and both replaced by 100.
  EXPECT_EQ(resBaseChanceOff, 100);
  EXPECT_EQ(resBaseChanceDef, 100);
  EXPECT_EQ(GHQ->ReserveOrigin, 2);
  // Committing moves the stack's start to the battle region; ReserveOrigin remembers 2, so that
  // RestoreReserves can send it back and reset the origin to -1.
  EXPECT_EQ(GHQ->StartSubSpace, 3);
  EXPECT_EQ(GHQ->ReserveCommitDay, 1);
  EXPECT_EQ(GHQ->ReserveCommitRegion, 3);
  // Committed once a day: the same day gives nothing more.
  Cmns().CheckOperationnalReserve(1, 1, 3);
  EXPECT_EQ(CountLines({"resBaseChanceOff_ or resBaseChanceDef_"}), 1);
  Cmns().RestoreReserves(3);
  EXPECT_EQ(GHQ->ReserveOrigin, -1);
  EXPECT_EQ(GHQ->StartSubSpace, 2);
  World->IsTutorial = false;
}

}  // namespace
}  // namespace battletest
