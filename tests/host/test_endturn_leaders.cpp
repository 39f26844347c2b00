// The host's end-of-turn leader phases: seniority from the turn's battle points, then death
// rolls, growth of the death chances, removal of the dead, promotion and new leaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/host/preturn_fixture.h"

namespace {

using namespace hosttest;

class LeadersTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    DaysPerTurn = 30;
  }
  // A leader model of that rank and seniority (death chance Chance, growth Inc), and its
  // one-element unit definition.
  TModel* LeaderModel(int32_t Rank, int32_t Seniority, int32_t Chance = 10, int32_t Inc = 1, bool Land = true) {
    TModel* M = AddLeaderModel("Leader " + std::to_string(Models->Count()), Rank, Seniority, 3, Land, !Land);
    M->DeathChance = Chance;
    M->DeathChanceInc = Inc;
    M->DeathBySicknessThresold = 10000;
    return M;
  }
  int32_t DefOf(TModel* M) { return AddSingleDef(M->Name, M->UID); }
  // A leader of the model alone in a stack of region R.
  TSubUnit* LeaderIn(TModel* M, int32_t R = 3) {
    TGroup* G = Army(North, R, {DefOf(M)});
    return G->Get(0)->Get(0);
  }
  // The capital of North: a city in region 2.
  void MakeCapital() {
    Build(North, 2, forcestest::sdCity);
    North->Capitals.Add(2, 1);
  }
  static int32_t LineOf(const TSubUnit* E) { return E->GetModel()->UID; }
  int32_t LeadersOf(TFaction* F) {
    int32_t N = 0;
    for (const auto& G : F->Groups)
      for (const auto& U : *G)
        for (const auto& E : *U)
          if (E->IsLeader()) ++N;
    return N;
  }
};

// ---- seniority ----------------------------------------------------------------------------------

TEST_F(LeadersTest, SeniorityMovesByFortyPercentOfThePointsWithinFive) {
  struct TCase {
    int32_t Points, Die, Change;
  };
  // 10 x 40 % = 4.0: no fraction; 3 points give 1.2: -2 on a die of at most 20; 100 are cut
  // to 5; lost points make the value worse.
  for (const TCase C : {TCase{10, 99, -4}, TCase{3, 20, -2}, TCase{3, 21, -1}, TCase{100, 1, -5},
                        TCase{-10, 50, 4}}) {
    SCOPED_TRACE(std::to_string(C.Points) + " points, die " + std::to_string(C.Die));
    Disband(North);
    North->Events.Clear();
    TSubUnit* E = LeaderIn(LeaderModel(2, 20));
    E->BattleMerit = C.Points;
    qortest::TRandomScript S;
    S.Dice({C.Die});
    ASSERT_TRUE(Host->CheckSeniority());
    EXPECT_EQ(S.Draws.size(), 1u);
    EXPECT_EQ(E->GetSeniority(), 20 + C.Change);
    EXPECT_EQ(E->BattleMerit, 0);
    EXPECT_EQ(Events(North, C.Change < 0 ? 96 : 95), 1);
  }
  EXPECT_GE(Log->Count("seniority will change by"), 5);
}

TEST_F(LeadersTest, AtSeniorityOneTheLeaderStaysAndHisPointsAreResetAnyway) {
  TSubUnit* E = LeaderIn(LeaderModel(2, 1));
  E->BattleMerit = 10;
  TSubUnit* Calm = LeaderIn(LeaderModel(2, 5));
  ASSERT_TRUE(Host->CheckSeniority());
  EXPECT_EQ(E->GetSeniority(), 1);
  EXPECT_EQ(E->BattleMerit, 0);
  EXPECT_EQ(Calm->GetSeniority(), 5) << "no points, no roll";
  EXPECT_EQ(Log->Count("seniority will change by"), 0);
  EXPECT_TRUE(North->Events.Count() == 0);
}

// ---- death rolls --------------------------------------------------------------------------------

TEST_F(LeadersTest, DeathBySicknessOrRetirementTakesTheLeaderOutOfPlay) {
  struct TCase {
    int32_t Chance, Threshold, Die;
    bool Dies, Retires;
  };
  const TCase Cases[] = {
      {500, 10000, 500, true, false},   // at the sickness threshold: sickness
      {501, 10000, 501, true, true},    // above it: retirement
      {100, 100, 10000, true, false},   // at the model's threshold whatever the die
      {100, 10000, 101, false, false},  // the die above the chance
      {0, 10000, 1, true, false},       // a chance of 0 still means 1
      {0, 10000, 2, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Chance) + " die " + std::to_string(C.Die));
    Disband(North);
    North->Events.Clear();
    North->ModelLosses.Clear();
    TModel* M = LeaderModel(2, 5, C.Chance);
    M->DeathBySicknessThresold = C.Threshold;
    LeaderIn(M);
    const int32_t Retired = Log->Count("has retired."), Sick = Log->Count("is dead.");
    qortest::TRandomScript S;
    S.Dice({C.Die});
    ASSERT_TRUE(Host->CheckMortality());
    EXPECT_EQ(LeadersOf(North), C.Dies ? 0 : 1);
    EXPECT_EQ(North->Groups.Count(), C.Dies ? 0 : 1) << "the emptied stack goes";
    EXPECT_EQ(North->ModelLosses.GetValue(M->UID) != 0, C.Dies) << "the line is lost for good";
    EXPECT_EQ(Log->Count("has retired.") - Retired, C.Retires ? 1 : 0);
    EXPECT_EQ(Log->Count("is dead.") - Sick, C.Dies && !C.Retires ? 1 : 0);
    EXPECT_EQ(Events(North, 27), C.Dies ? 1 : 0);
  }
}

TEST_F(LeadersTest, AfterADeathTheLivingLeadersBeforeHimAreRolledAgain) {
  TModel* A = LeaderModel(2, 5, 10);
  TModel* B = LeaderModel(2, 6, 10);
  TGroup* G = Army(North, 3, {DefOf(A), DefOf(B)});
  qortest::TRandomScript S;
  // A lives, B dies, A is rolled again and lives; B is not rolled again.
  S.Dice({10000, 1, 10000});
  ASSERT_TRUE(Host->CheckMortality());
  int32_t DeathDice = 0;
  for (const auto& [N, V] : S.Draws) DeathDice += N == 10000;
  EXPECT_EQ(DeathDice, 3);
  ASSERT_EQ(G->Count(), 1);
  EXPECT_EQ(G->Get(0)->Get(0)->ModelUID, A->UID);
  EXPECT_NE(North->ModelLosses.GetValue(B->UID), 0);
}

// A leader dying beside his troops used to get a hit back from the removal of the dead and
// stay in play although his death was reported.
TEST_F(LeadersTest, ALeaderWhoDiedBesideHisTroopsLeavesPlay) {
  TModel* L = LeaderModel(2, 5, 10);
  TModel* Troop = AddModel("Infantry", 0, 4, 50);
  AddDef("Corps", {{L->UID, 1}, {Troop->UID, 3}});
  TGroup* G = Army(North, 3, {ListUnitDefs->Count() - 1});
  ASSERT_EQ(G->Get(0)->Count(), 4);
  qortest::TRandomScript S;
  S.Dice({1});
  ASSERT_TRUE(Host->CheckMortality());
  EXPECT_EQ(LeadersOf(North), 0);
  ASSERT_EQ(G->Count(), 1) << "the troops stay";
  EXPECT_EQ(G->Get(0)->Count(), 3);
  EXPECT_NE(North->ModelLosses.GetValue(L->UID), 0);
}

TEST_F(LeadersTest, DeathChancesGrowByTheDaysOfTheTurnOrNotAtAll) {
  struct TCase {
    int32_t Days, Inc, Growth;
  };
  for (const TCase C : {TCase{30, 1, 2}, TCase{30, 3, 6}, TCase{7, 1, 0}, TCase{90, 0, 0}}) {
    SCOPED_TRACE(std::to_string(C.Days) + " days, inc " + std::to_string(C.Inc));
    Disband(North);
    DaysPerTurn = C.Days;
    TSubUnit* E = LeaderIn(LeaderModel(2, 5, 40, C.Inc));
    qortest::TRandomScript S;
    S.Dice({10000});
    ASSERT_TRUE(Host->CheckMortality());
    EXPECT_EQ(E->GetDeathChance(), 40 + C.Growth);
  }
  // Switched off: nothing is drawn and nothing grows.
  Disband(North);
  ldrDeathBySickness = false;
  TSubUnit* E = LeaderIn(LeaderModel(2, 5, 40, 3));
  qortest::TRandomScript S;
  const int32_t Started = Log->Count("Starting CheckMortality"), Ended = Log->Count("Ending CheckMortality");
  ASSERT_TRUE(Host->CheckMortality());
  EXPECT_TRUE(S.Draws.empty());
  EXPECT_EQ(E->GetDeathChance(), 40);
  EXPECT_EQ(Log->Count("CheckMortality Disabled"), 1);
  EXPECT_EQ(Log->Count("Starting CheckMortality"), Started);
  EXPECT_EQ(Log->Count("Ending CheckMortality"), Ended);
}

// ---- filling the ranks --------------------------------------------------------------------------

TEST_F(LeadersTest, AMissingRankThreeIsFilledByTheMostSeniorPromotableRankTwo) {
  MakeCapital();
  North->MortalityList.Add(3, 2);
  TModel* Full = LeaderModel(3, 3, 1);
  Full->Title = "General of the Army";
  LeaderIn(LeaderModel(3, 2, 1));  // one rank-3 serving
  auto Promotable = [&](int32_t Seniority, bool Land) {
    TModel* M = LeaderModel(2, Seniority, 1, 1, Land);
    M->TrainUpg = Full->UID;
    return LeaderIn(M);
  };
  TSubUnit* Older = Promotable(4, true);
  TSubUnit* Senior = Promotable(2, true);
  TSubUnit* Admiral = Promotable(1, false);
  TSubUnit* Stuck = LeaderIn(LeaderModel(2, 1, 1));  // most senior, but not promotable
  // A provided rank-3 leader would come only if the promotion left the rank short.
  North->MiscIntList.AddInt(DefOf(LeaderModel(3, 1, 1)));
  qortest::TRandomScript S;
  S.Dice({10000, 10000, 10000, 10000, 10000});
  ASSERT_TRUE(Host->CheckMortality());
  EXPECT_EQ(Senior->GetLeaderRank(), 3);
  EXPECT_EQ(Senior->ModelUID, Full->UID);
  EXPECT_EQ(Older->GetLeaderRank(), 2);
  EXPECT_EQ(Stuck->GetLeaderRank(), 2);
  // The same wanted count stands for the naval domain, which fills its rank from its own.
  EXPECT_EQ(Admiral->GetLeaderRank(), 3);
  EXPECT_EQ(Events(North, 84), 2);
  EXPECT_EQ(Log->Count("has been promoted to fill the rank"), 2);
  // The naval rank stays one short: the provided rank-3 leader leads on land only.
  EXPECT_EQ(Log->Count("Automated Leader Entry"), 0);
}

TEST_F(LeadersTest, NewLeadersComeFromTheFactionsOwnPoolOfTheRankAndDomain) {
  MakeCapital();
  North->MortalityList.Add(1, 2);
  const int32_t A = DefOf(LeaderModel(1, 10, 1));
  const int32_t B = DefOf(LeaderModel(1, 20, 1));
  const int32_t Naval = DefOf(LeaderModel(1, 1, 1, 1, false));
  const int32_t Rank2 = DefOf(LeaderModel(2, 1, 1));
  TModel* DeadModel = LeaderModel(1, 1, 1);
  const int32_t Lost = DefOf(DeadModel);
  North->ModelLosses.Add(DeadModel->UID, 1);
  const int32_t SouthOnly = DefOf(LeaderModel(1, 1, 1));
  const int32_t Troops = Line;  // no leader at all
  for (int32_t D : {A, B, Naval, Rank2, Lost, Troops, 9999, -4}) North->MiscIntList.AddInt(D);
  South->MiscIntList.AddInt(SouthOnly);
  qortest::TRandomScript S;
  ASSERT_TRUE(Host->CheckMortality());
  // The entry of a rank serves both domains: two land leaders and the one naval leader.
  ASSERT_EQ(North->Groups.Count(), 3) << "a new stack each";
  std::vector<int32_t> Came;
  for (const auto& G : North->Groups) {
    EXPECT_EQ(G->StartSubSpace, 2) << "at the capital";
    EXPECT_EQ(G->Posture, 1);
    ASSERT_EQ(G->Count(), 1);
    Came.push_back(G->Get(0)->UnitType);
  }
  std::sort(Came.begin(), Came.end());
  EXPECT_EQ(Came, (std::vector<int32_t>{A, B, Naval}));
  EXPECT_EQ(Log->Count("Automated Leader Entry"), 3);
  EXPECT_EQ(South->Groups.Count(), 0);
  // Full now: the next turn brings nobody.
  S.Dice({10000, 10000, 10000});
  ASSERT_TRUE(Host->CheckMortality());
  EXPECT_EQ(North->Groups.Count(), 3);
}

TEST_F(LeadersTest, ADefinitionEntersFromItsDateInThroughItsDateOut) {
  MakeCapital();
  North->MortalityList.Add(1, 1);
  TModel* M = LeaderModel(1, 1, 1);
  const int32_t D = DefOf(M);
  North->MiscIntList.AddInt(D);
  TUnitDef* Def = ListUnitDefs->FindByUID(D);
  const int32_t OldTurns = TurnsPerYear;
  TurnsPerYear = 12;
  const int32_t In = DateToTurn("1862/01/01"), Out = DateToTurn("1863/06/01");
  Def->DateIn = "1862/01/01";
  Def->DateOut = "1863/06/01";
  struct TCase {
    int32_t Turn;
    bool Enters;
  };
  for (const TCase C : {TCase{In - 1, false}, TCase{In, true}, TCase{Out, true}, TCase{Out + 1, false}}) {
    SCOPED_TRACE(C.Turn);
    Disband(North);
    World->TurnNumber = C.Turn;
    ASSERT_TRUE(Host->CheckMortality());
    EXPECT_EQ(North->Groups.Count(), C.Enters ? 1 : 0);
  }
  // Without dates (their defaults) a definition always qualifies.
  Def->DateIn = "1900/01/01";
  Def->DateOut = "1800/01/01";
  Disband(North);
  World->TurnNumber = Out + 50;
  ASSERT_TRUE(Host->CheckMortality());
  EXPECT_EQ(North->Groups.Count(), 1);
  TurnsPerYear = OldTurns;
}

TEST_F(LeadersTest, HugeOrNegativeWantsEndAndChangeNothingAmiss) {
  MakeCapital();
  North->MortalityList.Add(3, 2000000000);
  North->MortalityList.Add(1, -5);
  North->MiscIntList.AddInt(DefOf(LeaderModel(3, 1, 1)));
  TSubUnit* E = LeaderIn(LeaderModel(2, 5, 1));
  E->DeathChanceOffset = 2147483000;  // a chance beyond what a die can show
  qortest::TRandomScript S;
  ASSERT_TRUE(Host->CheckMortality());
  EXPECT_EQ(LeadersOf(North), 1) << "the one provided rank-3 leader; the other died";
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
