// The option decisions of the computer factions: the rule lists of drafting, finances, the
// economy and politics as tables, and the steps on Borvia of the sample world with the option
// actors switched on (the program keeps them off, and then the steps are silent).
#include <algorithm>
#include <cmath>

#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;

const std::vector<int32_t> AllVolunteers{5000, 5001, 5002, 5003};
const std::vector<int32_t> AllTaxes{5012, 5013, 5014};

TEST(OptionRules, VolunteersFollowTheTwoListsInOrder) {
  struct TCase {
    int32_t C, M, Mo;
    std::vector<int32_t> Pool;
    int32_t Want;
  };
  const TCase Cases[] = {
      {2, 0, 4, {5000}, 5000},          // plenty of morale picks 5000 whatever the money
      {2, 2, 3, AllVolunteers, 5001},   // rule 2
      {1, 3, 3, AllVolunteers, 5002},   // rule 3
      {0, 4, 1, AllVolunteers, 5003},   // rule 4
      {0, 3, 1, AllVolunteers, 5003},   // second list, rule 5
      {1, 0, 0, AllVolunteers, 5002},   // rule 6
      {4, 0, 3, AllVolunteers, 5000},   // rule 8
      {5, 0, 3, AllVolunteers, -1},     // the second list stops at C <= 4
      {2, 4, 6, {5001, 5002}, 5001},    // rule 1 needs 5000 in the pool
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "C " << C.C << " M " << C.M << " Mo " << C.Mo);
    EXPECT_EQ(TAIEngine::PickVolunteers(C.C, C.M, C.Mo, C.Pool), C.Want);
  }
}

TEST(OptionRules, ConscriptionWarBondsAndTaxes) {
  EXPECT_EQ(TAIEngine::PickConscription(2, 1, {5004, 5005}), 5004);
  EXPECT_EQ(TAIEngine::PickConscription(1, 2, {5004, 5005}), 5005);
  EXPECT_EQ(TAIEngine::PickConscription(4, 4, {5004, 5005}), 5004);
  EXPECT_EQ(TAIEngine::PickConscription(4, 3, {5004, 5005}), -1);
  EXPECT_EQ(TAIEngine::PickWarBonds(3, 0, {5008, 5009, 5010}), 5008);
  EXPECT_EQ(TAIEngine::PickWarBonds(1, 0, {5008, 5009, 5010}), -1);
  EXPECT_EQ(TAIEngine::PickWarBonds(1, 1, {5008, 5009, 5010}), 5010);
  for (int32_t Mo = 0; Mo <= 8; ++Mo) EXPECT_EQ(TAIEngine::PickTaxes(4, Mo, AllTaxes), -1) << Mo;
  // M = 3 without morale: only the last rule.
  EXPECT_EQ(TAIEngine::PickTaxes(3, 0, AllTaxes), 5012);
  EXPECT_EQ(TAIEngine::PickTaxes(3, 0, {5013, 5014}), -1);
  EXPECT_EQ(TAIEngine::PickTaxes(2, 1, AllTaxes), 5013);
  EXPECT_EQ(TAIEngine::PickTaxes(1, 2, AllTaxes), 5014);
}

TEST(OptionRules, InvestmentsRoundsAndRepeats) {
  // 3 mid areas at Min(M, W) = 2: 0.42 rounds, so N is 1 on 42 % of the runs and 0 otherwise.
  EXPECT_DOUBLE_EQ(TAIEngine::InvestmentRoundsReal(2, 3), 0.42);
  EXPECT_DOUBLE_EQ(TAIEngine::InvestmentRoundsReal(0, 9), 0.0);
  struct TCase {
    int32_t Requested, Level;
    bool Want;
  };
  for (const TCase& C : {TCase{0, 0, true}, TCase{1, 2, false}, TCase{1, 3, true}, TCase{2, 3, false},
                         TCase{2, 4, true}, TCase{3, 6, false}}) {
    EXPECT_EQ(TAIEngine::MayInvestAgain(C.Requested, C.Level), C.Want) << C.Requested << " at " << C.Level;
  }
}

TEST(OptionRules, CapitalMovesTowardTheSafestCandidate) {
  EXPECT_EQ(TAIEngine::CapitalMoveChance(1.0, true, false), 0);
  EXPECT_EQ(TAIEngine::CapitalMoveChance(0.5, true, false), 15);
  EXPECT_EQ(TAIEngine::CapitalMoveChance(1.0, false, false), 15);
  EXPECT_EQ(TAIEngine::CapitalMoveChance(1.0, true, true), 8);  // Round(7.5), halves to even
  EXPECT_LT(TAIEngine::CapitalMoveChance(2.0, true, false), 0);
  EXPECT_EQ(TAIEngine::PickCapitalTarget({}), -1);
  EXPECT_EQ(TAIEngine::PickCapitalTarget({0.7}), 0);
  // The candidate where the faction is strongest, the earliest on ties.
  EXPECT_EQ(TAIEngine::PickCapitalTarget({1.0, 3.0, 2.0}), 1);
  EXPECT_EQ(TAIEngine::PickCapitalTarget({2.0, 0.5, 2.0}), 0);
}

TEST(OptionRules, MinorityRecruitedOnOneRollInItsMoraleCost) {
  struct TCase {
    int32_t C, Cost, Roll;
    bool Want;
  };
  for (const TCase& T : {TCase{0, 5, 20, true}, TCase{0, 5, 21, false}, TCase{2, 100, 1, true},
                         TCase{2, 100, 2, false}, TCase{1, 101, 1, false}, TCase{0, 0, 100, true},
                         TCase{3, 0, 1, false}}) {
    EXPECT_EQ(TAIEngine::RecruitMinorityRoll(T.C, T.Cost, T.Roll), T.Want) << T.C << " " << T.Cost << " " << T.Roll;
  }
}

class OptionStepTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Engine = std::make_unique<TAIEngine>(*Host);
    Bor->ActorRequests.Clear();
  }
  void TearDown() override {
    TAIEngine::SetOptionActorsForTest(false);
    Engine.reset();
    TAITest::TearDown();
  }
  void Offer(int32_t Actor) {
    TActorPoolRec R;
    R.MaxUse = 1;
    R.Title = "Offer " + std::to_string(Actor);
    Bor->SetActorPool(Actor, R);
  }
  int32_t Requested(int32_t Actor) const {
    TComplexActor A;
    Bor->GetComplexActor(Actor, "NULL", "NULL", A);
    return A.Count;
  }
  TFaction* Bor = nullptr;
  std::unique_ptr<TAIEngine> Engine;
};

TEST_F(OptionStepTest, SilentWhileTheOptionActorsAreOff) {
  ASSERT_FALSE(TAIEngine::OptionActorsEnabled());
  for (int32_t A : {5000, 5001, 5004, 5008, 5012, 5011, 5015, 5017, 5023, 5024, 5007, 5102}) Offer(A);
  GameSim->StartTurn = GameSim->TurnNumber - 3;
  EXPECT_TRUE(Engine->HandleFinancialsOptions(*Bor));
  EXPECT_TRUE(Engine->HandleDraftingOptions(*Bor));
  EXPECT_TRUE(Engine->HandlePoliticalOptions(*Bor));
  EXPECT_TRUE(Engine->HandleEconomicalOptions(*Bor));
  EXPECT_EQ(Bor->ActorRequests.Count(), 0);
  EXPECT_EQ(AILogText().find("Options"), std::string::npos) << AILogText();
}

TEST_F(OptionStepTest, VolunteersWaitForTheFirstTurnAndASetWithABuiltMember) {
  TAIEngine::SetOptionActorsForTest(true);
  for (int32_t A : AllVolunteers) Offer(A);
  const int32_t C = Engine->GetConscriptLevel(*Bor), M = Engine->GetMoneyLevel(*Bor), Mo = Engine->GetMoraleLevel(*Bor);
  const int32_t Want = TAIEngine::PickVolunteers(C, M, Mo, AllVolunteers);
  ASSERT_NE(Want, -1) << "C " << C << " M " << M << " Mo " << Mo;

  GameSim->StartTurn = GameSim->TurnNumber;
  EXPECT_TRUE(Engine->HandleDraftingOptions(*Bor));
  for (int32_t A : AllVolunteers) EXPECT_EQ(Requested(A), 0) << A;
  EXPECT_NE(AILogText().find("Entering HandleDraftingOptions (_HDO_)"), std::string::npos);

  GameSim->StartTurn = GameSim->TurnNumber - 1;
  EXPECT_TRUE(Engine->HandleDraftingOptions(*Bor));
  EXPECT_EQ(Requested(Want), 1);
  EXPECT_NE(AILogText().find("_HDO_ HandleDraftingOptions, Volunteers " + std::to_string(Want)), std::string::npos)
      << AILogText();

  // A member built earlier closes the whole set: no decision line at all.
  Bor->ActorRequests.Clear();
  TComplexActor B;
  B.Count = 1;
  B.I2 = 1;
  Bor->ChangeComplexActorBuilt(Want == 5003 ? 5000 : 5003, B);
  const std::string Line = "_HDO_ HandleDraftingOptions, Volunteers";
  const int32_t Before = Count(AILogText(), Line);
  EXPECT_TRUE(Engine->HandleDraftingOptions(*Bor));
  EXPECT_EQ(Count(AILogText(), Line), Before);
  EXPECT_EQ(Requested(Want), 0);
}

TEST_F(OptionStepTest, EconomyWithoutTheInvestmentActorIsSkippedWhole) {
  TAIEngine::SetOptionActorsForTest(true);
  Offer(5015);
  Offer(5016);
  EXPECT_TRUE(Engine->HandleEconomicalOptions(*Bor));
  EXPECT_EQ(Bor->GetSimpleActorRequest(5015), 0);
  EXPECT_EQ(Bor->GetSimpleActorRequest(5016), 0);
  EXPECT_EQ(AILogText().find("HandleEconomicalOptions"), std::string::npos);

  // With it, the step runs (and without mid areas ends before its ended line).
  Offer(5102);
  EXPECT_TRUE(Engine->HandleEconomicalOptions(*Bor));
  EXPECT_NE(AILogText().find("Entering HandleEconomicalOptions (_HEO_)"), std::string::npos);
}

}  // namespace
