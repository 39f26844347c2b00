// Leaders: which of two leaders prevails, seniority, ratings with their penalties and
// modifiers, political value, command points, promotion and random offsets.
#include <functional>

#include "core/UGlobProcCalendar.h"
#include "tests/forces/rules_fixture.h"

namespace {

using forcestest::TRuleFaction;
using forcestest::TRulesTest;

// Checks the rules for leader elements: who outranks whom, what a leader is worth and how he rises
// or varies. Each test defines its own leader models, then either places them in a stack of the
// faction North through AddLeader or takes a unitless element from Loose. It then sets offsets,
// bonuses or faction state by hand and compares the getters' results. A value starts from the
// model, takes the element's offset, and for stacked leaders also the effects of unit and faction,
// so a test that reuses a model or North must put back what it changed.
class LeaderTest : public TRulesTest {
protected:
  // A lone-leader unit of a new leader model in Stack; its element.
  TSubUnit* AddLeader(TGroup* Stack, int32_t Rank, int32_t Seniority, bool Land = true,
                      bool Naval = false, int32_t Strategic = 3) {
    // The model count makes each name new, and the same name serves the unit definition and the
    // unit.
    TModel* M = AddLeaderModel("Leader " + std::to_string(Models->Count()), Rank, Seniority,
                               Strategic, Land, Naval);
    M->Kind = M->Domain = 0;  // a land element, whatever forces it may lead
    TUnit* U = NewUnit(Stack, AddSingleDef(M->Name, M->UID, 0), M->Name);
    EXPECT_NE(U, nullptr);
    return U->Get(0);
  }
  // An element of a leader model that stands in no unit.
  static std::unique_ptr<TSubUnit> Loose(int32_t ModelUID) {
    TSubUnitStruc S;
    InitSubUnitStruc(S);
    S.ModelUID = ModelUID;
    // The element finds its faction by this number even without a unit; the political value test
    // relies on it leading to North.
    S.FactionUID = 7;
    auto E = std::make_unique<TSubUnit>(nullptr, S);
    EXPECT_TRUE(E->Created);
    return E;
  }
};

// A higher rank number wins, and at equal rank the lower seniority number. Fitness for the kind
// comes before both: the admiral of rank 3 loses on land to a general of rank 1. Each pair is
// asked both ways, since a tie or a kind nobody can lead must give false from either side.
TEST_F(LeaderTest, WhichLeaderPrevails) {
  struct TSide {
    int32_t Rank, Seniority;
    bool Land, Naval;
  };
  struct TCase {
    const char* Name;
    TSide A, B;
    // 0 is land, 1 air and 2 sea, as the cases below use it.
    int32_t Kind;
    bool AOverB, BOverA;
  };
  const TCase Cases[] = {
      {"equal rank and seniority", {2, 3, true, false}, {2, 3, true, false}, 0, false, false},
      {"higher rank", {3, 9, true, false}, {2, 1, true, false}, 0, true, false},
      {"more senior", {2, 2, true, false}, {2, 5, true, false}, 0, true, false},
      {"naval leader on land", {3, 1, false, true}, {1, 9, true, false}, 0, false, true},
      {"naval leader at sea", {1, 9, false, true}, {3, 1, true, false}, 2, true, false},
      {"no one leads air", {3, 1, true, false}, {1, 9, true, false}, 1, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGroup* G = StackOf(North, {});
    TSubUnit* A = AddLeader(G, C.A.Rank, C.A.Seniority, C.A.Land, C.A.Naval);
    TSubUnit* B = AddLeader(G, C.B.Rank, C.B.Seniority, C.B.Land, C.B.Naval);
    EXPECT_EQ(A->LeaderIsPrevalent(B, C.Kind, false), C.AOverB);
    EXPECT_EQ(B->LeaderIsPrevalent(A, C.Kind, false), C.BOverA);
  }
}

TEST_F(LeaderTest, PrevalenceOverOrOfElementsThatAreNoLeaders) {
  TGroup* G = StackOf(North, {0});
  TSubUnit* Infantry = G->Get(0)->Get(0);
  TSubUnit* Admiral = AddLeader(G, 1, 5, false, true);
  EXPECT_TRUE(Admiral->LeaderIsPrevalent(Infantry, 0, false));
  EXPECT_FALSE(Infantry->LeaderIsPrevalent(Admiral, 0, false));
  // Emptied so that the single report counted next cannot come from the two calls above.
  ClearLog();
  EXPECT_FALSE(Infantry->LeaderIsPrevalent(G->Get(0)->Get(1), 0, false));
  EXPECT_EQ(CountLines({"[Error    ]", "TSubUnit.LeaderIsPrevalent", "is not a leader in"}), 1);
  EXPECT_FALSE(Admiral->LeaderIsPrevalent(nullptr, 0, false));
  EXPECT_EQ(CountLines({"TSubUnit.LeaderIsPrevalent", "Other leader was found nil"}), 1);
}

// The commander is worse in both rank and seniority, so only his role can make him prevail. The
// last argument switches that on; with false the same pair is decided by rank, the other way
// round.
TEST_F(LeaderTest, ByRoleTheGHQCommanderPrevails) {
  TGroup* G = StackOf(North, {});
  TSubUnit* Commander = AddLeader(G, 1, 9);
  TSubUnit* General = AddLeader(G, 3, 1);
  // The tag is put on after the stack's update, which would drop it from a rank-1 leader.
  G->Get(0)->GHQTag = "First Army";
  // Has to follow the tag, because the assertions below depend on the index computed from it.
  G->CalcGHQIndex();
  ASSERT_TRUE(G->IsGHQ());
  ASSERT_TRUE(Commander->IsGHQCommander());
  EXPECT_TRUE(Commander->LeaderIsPrevalent(General, 0, true));
  EXPECT_FALSE(General->LeaderIsPrevalent(Commander, 0, true));
  EXPECT_FALSE(Commander->LeaderIsPrevalent(General, 0, false));
  EXPECT_TRUE(General->LeaderIsPrevalent(Commander, 0, false));
}

TEST_F(LeaderTest, SeniorityAndDeathChanceAreAtLeastOne) {
  TModel* M = AddLeaderModel("Old Guard", 1, 0, 3);
  M->DeathChance = 0;
  auto E = Loose(M->UID);
  E->SeniorityOffset = -2;
  E->DeathChanceOffset = -5;
  EXPECT_EQ(E->GetSeniority(), 1);
  // The getter writes the clamp back: model 0 with offset -2 gives -2, is raised to 1, and the
  // offset becomes 1 so that the sum agrees. An offset whose sum is already 1 or more stays as it
  // was, as 4 - 2 = 2 shows below.
  EXPECT_EQ(E->SeniorityOffset, 1);
  EXPECT_EQ(E->GetDeathChance(), 1);
  EXPECT_EQ(E->DeathChanceOffset, 1);
  M->Seniority = 4;
  E->SeniorityOffset = -2;
  EXPECT_EQ(E->GetSeniority(), 2);
  EXPECT_EQ(E->SeniorityOffset, -2);
}

TEST_F(LeaderTest, RatingsWithTheirPenaltiesAndModifiers) {
  MakeMap(16);
  TModel* M = AddLeaderModel("Marshal", 3, 2, 6);
  M->Offensive = 3;
  M->Defensive = 2;
  struct TCase {
    const char* Name;
    std::function<void(TSubUnit&, TUnit&, TRuleFaction&)> Setup;
    int32_t S, O, D;
  };
  const TCase Cases[] = {
      {"capped", [](TSubUnit&, TUnit&, TRuleFaction&) {}, 7, 3, 2},
      {"computer level 3", [](TSubUnit&, TUnit&, TRuleFaction& F) { F.AILevel = 3; }, 8, 3, 2},
      {"computer level 4", [](TSubUnit&, TUnit&, TRuleFaction& F) { F.AILevel = 4; }, 9, 3, 2},
      {"experience 3", [](TSubUnit& E, TUnit&, TRuleFaction&) { E.ExpLevel = 3; }, 7, 4, 4},
      {"GHQ bonus, floored",
       [](TSubUnit& E, TUnit&, TRuleFaction&) {
         // The strategic bonus lifts the capped 7 to 8, while the defensive 2 - 5 = -3 stops at 0.
         E.StrategicBonus = 1;
         E.OffensiveBonus = 2;
         E.DefensiveBonus = -5;
       },
       8, 5, 0},
      {"unpaid formation", [](TSubUnit&, TUnit& U, TRuleFaction&) { U.FormationLevel = 2; }, 5, 1,
       1},
      {"paid formation",
       [](TSubUnit&, TUnit& U, TRuleFaction&) {
         // The same level as in the case before, but paid, so the loss from 7, 3, 2 to 5, 1, 1
         // does not occur.
         U.FormationLevel = 2;
         U.FormationPaid = 1;
       },
       7, 3, 2},
      {"redeploying", [](TSubUnit&, TUnit& U, TRuleFaction&) { U.StratMoveTarget = 5; }, 5, 1, 1},
      {"away from home", [](TSubUnit& E, TUnit&, TRuleFaction&) { E.GetModel()->HomeArea = 0; }, 5,
       1, 1},
      {"theater slots",
       [](TSubUnit&, TUnit&, TRuleFaction& F) {
         // Strategic gains 1 and defensive 2, while the 5 in slot 32 leaves offensive at 3.
         F.Slots = {{29, 1}, {32, 5}, {33, 2}};
       },
       8, 3, 4},
      // 7 / 100 x 150 computed in floating point lies a shade above 10.5.
      {"faction modifiers",
       [](TSubUnit&, TUnit&, TRuleFaction& F) {
         // That is why 11 is expected and not 10, the even neighbour of an exact 10.5. The -100
         // takes the offensive 3 to 0, and defensive has no entry.
         F.Modifiers = {{67, 50}, {68, -100}};
       },
       11, 0, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The model and North are shared by the cases, so whatever a setup may change there is
    // restored first. The unit and element are new each time and need no reset.
    M->HomeArea = -1;
    North->AILevel = 0;
    North->Slots.clear();
    North->Modifiers.clear();
    TGroup* G = StackOf(North, {AddSingleDef("Marshal", M->UID, 0)});
    TUnit* U = G->Get(0);
    TSubUnit* E = U->Get(0);
    // 6 + 2 = 8 is cut to 7 before anything else is added, so later additions may pass the cap:
    // computer level 4 ends at 9.
    E->StrategicOffset = 2;
    C.Setup(*E, *U, *North);
    EXPECT_EQ(E->GetStrategic(), C.S);
    EXPECT_EQ(E->GetOffensive(), C.O);
    EXPECT_EQ(E->GetDefensive(), C.D);
    EXPECT_EQ(E->GetRatingSum(), C.S + C.O + C.D);
  }
  // Outside a stack: the capped rating plus the bonus, no floor and no faction modifier.
  North->Modifiers = {{67, 50}};
  auto E = Loose(M->UID);
  E->StrategicOffset = 2;
  E->StrategicBonus = 1;
  // 6 + 2 capped to 7, plus 1. Had the modifier of 50 applied, the result would be well above 8.
  EXPECT_EQ(E->GetStrategic(), 8);
  E->DefensiveBonus = -4;
  EXPECT_EQ(E->GetDefensive(), -2);
}

// The two steps gained add 1 to the model's 10. The modifier works on that sum, 11 + 5.5 = 16.5,
// and a large negative offset ends at 0 instead of below it.
TEST_F(LeaderTest, PoliticalValueGrowsWithSeniorityGained) {
  TModel* M = AddLeaderModel("Statesman", 2, 5, 3);
  M->POLValue = 10;
  auto E = Loose(M->UID);
  E->SeniorityOffset = -2;  // seniority 3, two better than the model's
  EXPECT_EQ(E->GetPOLValue(), 11);
  North->Modifiers = {{70, 50}};
  EXPECT_EQ(E->GetPOLValue(), 16);  // 16.5 to the even neighbour
  E->POLOffset = -20;
  EXPECT_EQ(E->GetPOLValue(), 0);
}

TEST_F(LeaderTest, CommandPointsByRank) {
  MakeMap(16);
  const std::pair<int32_t, int32_t> Cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 12}};
  for (const auto& [Rank, Points] : Cases) {
    SCOPED_TRACE(Rank);
    auto E = Loose(AddLeaderModel("Commander", Rank, 5, 3)->UID);
    EXPECT_EQ(E->GetCommand(), Points);
  }
  // Changed after the loop, whose rank 3 case expects 12.
  ldrCommandMaximaRank3 = 20;
  TGroup* G = StackOf(North, {});
  TSubUnit* E = AddLeader(G, 3, 5);
  EXPECT_EQ(E->GetCommand(), 20);
  // 20 + 2 = 22: slot 35 counts, the 7 in slot 36 does not.
  North->Slots = {{35, 2}, {36, 7}};
  EXPECT_EQ(E->GetCommand(), 22);
  ClearLog();
  // Rank 3 + 1 = 4 is outside the known ranks 0 to 3. The call reports that rank and still returns
  // points, here with the slots in force.
  E->RankOffset = 1;
  EXPECT_EQ(E->GetCommand(), 4);
  EXPECT_EQ(CountLines({"[Error    ]", "TSubUnit.GetCommand", "has an unknown command rank:", "4"}),
            1);
}

TEST_F(LeaderTest, Promotion) {
  TModel* M = AddLeaderModel("Colonel", 1, 10, 3);
  M->ProgRate = 10;
  M->GenPromotable = 2;
  TModel* Upgraded = AddLeaderModel("Brigadier", 2, 6, 4);
  Upgraded->ProgRate = 10;
  TGroup* G = StackOf(North, {AddSingleDef("Colonel", M->UID, 0)});
  TSubUnit* E = G->Get(0)->Get(0);
  E->Name = "Colonel Ash";
  struct TCase {
    int32_t Seniority, Flag;
    bool Can;
  };
  const TCase Cases[] = {{6, 1, true}, {7, 1, false}, {2, 1, true}, {6, 0, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Seniority);
    // The offset is the wanted seniority less the model's 10, so 6 needs -4. With the flag set the
    // limit lies between 6 and 7.
    E->SeniorityOffset = C.Seniority - 10;
    E->PromoteFlag = C.Flag;
    EXPECT_EQ(E->CanBePromoted(), C.Can);
  }
  E->PromoteFlag = 1;
  // Without an upgrade model, 1 in place of 2 makes this leader unpromotable. Promote below
  // succeeds all the same, so it does not ask IsPromotable itself.
  M->GenPromotable = 1;
  EXPECT_FALSE(E->IsPromotable());
  // A generic promotion: one rank up, seniority reset to 4, half the experience kept.
  E->SetExperience(40);
  ASSERT_TRUE(E->Promote());
  EXPECT_EQ(E->GetLeaderRank(), 2);
  // The 4 is stored as the offset and counts on top of the model's seniority.
  EXPECT_EQ(E->SeniorityOffset, 4);
  EXPECT_EQ(E->Experience, 20);
  // An upgrade: the next model, the name kept, the seniority offset cleared.
  M->TechUpg = Upgraded->UID;
  // Takes back the rank gained above, so that the upgrade starts from the model's own rank 1. An
  // upgrade model makes him promotable although GenPromotable is still 1.
  E->RankOffset = 0;
  EXPECT_TRUE(E->IsPromotable());
  ASSERT_TRUE(E->Promote());
  EXPECT_EQ(E->ModelUID, Upgraded->UID);
  EXPECT_EQ(E->Name, "Colonel Ash");
  EXPECT_EQ(E->SeniorityOffset, 0);
  EXPECT_EQ(E->Experience, 10);
  // At the highest rank without an upgrade nothing changes.
  E->RankOffset = 1;
  E->SeniorityOffset = 3;
  EXPECT_FALSE(E->Promote());
  EXPECT_EQ(E->GetLeaderRank(), 3);
  EXPECT_EQ(E->SeniorityOffset, 3);
  EXPECT_EQ(E->Experience, 10);
  EXPECT_FALSE(Loose(0)->Promote());  // line infantry is no leader
}

TEST_F(LeaderTest, RankTitlesComeFromTheFactionDefinition) {
  TFactionDef* Def = FactionDefs->Get(0);
  Def->LeaderRank1 = "Colonel";
  Def->LeaderRank2 = "General";
  Def->LeaderRank3 = "Marshal";
  TGroup* G = StackOf(North, {0});
  // Kept before the leaders join: the stack update orders leaders' units first.
  TSubUnit* Infantry = G->Get(0)->Get(0);
  // A rank above 3 takes the third title, where GetCommand would report an error.
  const std::pair<int32_t, const char*> Cases[] = {{1, "Colonel"}, {2, "General"}, {3, "Marshal"},
                                                   {4, "Marshal"}};
  for (const auto& [Rank, Title] : Cases) {
    SCOPED_TRACE(Rank);
    EXPECT_EQ(AddLeader(G, Rank, 5)->GetRankTitle(), Title);
  }
  EXPECT_EQ(Infantry->GetRankTitle(), "strUnknown");  // no strings loaded
}

TEST_F(LeaderTest, RandomOffsetsStayWithinTheirBounds) {
  TModel* M = AddLeaderModel("Random", 2, 5, 7);
  M->Offensive = 1;
  M->Defensive = 4;
  M->POLValue = 10;
  M->DeathChance = 20;
  auto E = Loose(M->UID);
  E->RandomizeLeader();  // the option is off
  EXPECT_EQ(E->StrategicOffset, 0);
  EXPECT_EQ(E->POLOffset, 0);
  rulRandomGenerals = 3;
  // A fixed seed repeats the same draws on each run, so the two flags below cannot fail by chance.
  RandSeed = 12345;
  // Offsets that stayed 0 would pass all the bounds, so these show that draws really go down and
  // up.
  bool Weakened = false, Strengthened = false;
  for (int32_t I = 0; I < 200; ++I) {
    // The same element is drawn again and again; offsets that added up would soon leave the
    // bounds.
    ASSERT_TRUE(E->RandomizeLeader());
    EXPECT_GE(M->Strategic + E->StrategicOffset, 5);
    EXPECT_LE(M->Strategic + E->StrategicOffset, 7);
    EXPECT_GE(M->Offensive + E->OffensiveOffset, 0);
    // The defensive 4 may move by 3 either way, from 1 to 7, while the strategic 7 is already at
    // the cap and can only fall, to 5 at the lowest.
    EXPECT_GE(M->Defensive + E->DefensiveOffset, 1);
    EXPECT_LE(M->Defensive + E->DefensiveOffset, 7);
    EXPECT_LE(std::abs(E->POLOffset), 3);
    EXPECT_LE(std::abs(E->DeathChanceOffset), 6);
    Weakened |= E->StrategicOffset < 0;
    Strengthened |= E->DefensiveOffset > 0;
  }
  EXPECT_TRUE(Weakened);
  EXPECT_TRUE(Strengthened);
  auto Private = Loose(0);  // line infantry: no leader, no offsets
  Private->RandomizeLeader();
  EXPECT_EQ(Private->StrategicOffset, 0);
}

}  // namespace
