// Command: the commanding leader, command points and penalties, the cost of units of other
// nations, leader picks, and the chain of HQ and GHQ stacks with its radius and slots.
#include "tests/forces/rules_fixture.h"

namespace {

using forcestest::TRuleFaction;
using forcestest::TRulesTest;

class CommandTest : public TRulesTest {
protected:
  void SetUp() override {
    TRulesTest::SetUp();
    MakeMap(16);
    Models->Get(0)->IsSupport = false;  // line infantry fights
  }
  // A unit definition of one leader of a new model.
  int32_t LeaderDef(int32_t Rank, int32_t Seniority, int32_t Strategic, bool Land = true,
                    bool Naval = false, const std::string& Nation = "NOR") {
    TModel* M = AddLeaderModel("Leader " + std::to_string(Models->Count()), Rank, Seniority,
                               Strategic, Land, Naval);
    M->Kind = M->Domain = 0;
    M->NationTag = Nation;
    return AddSingleDef(M->Name, M->UID, 0, Nation);
  }
  // A GHQ stack in Region: its command unit (a rank-3 leader of strategic 5, seniority 1)
  // tagged "First Army", and a line-infantry brigade.
  TGroup* MakeGHQ(int32_t Region = 12) {
    TGroup* G = StackOf(North, {LeaderDef(3, 1, 5), 0}, Region);
    G->Get(0)->GHQTag = "First Army";
    G->Update(updMove);
    EXPECT_TRUE(G->IsGHQ());
    return G;
  }
  // The stack's unit led by a leader of that rank: the stack update orders units by their
  // sort key, so positions do not follow the order they were added in.
  static TUnit* UnitOfRank(TGroup* G, int32_t Rank) {
    for (int32_t I = 0; I < G->Count(); ++I)
      if (TSubUnit* L = G->Get(I)->GetLeader(); L && L->GetLeaderRank() == Rank) return G->Get(I);
    return nullptr;
  }
};

TEST_F(CommandTest, TheCommandingLeader) {
  // The prevailing leader of the stack's kind commands.
  TGroup* G =
      StackOf(North, {LeaderDef(1, 1, 3), 0, LeaderDef(2, 9, 3), LeaderDef(3, 1, 3, false, true)});
  ASSERT_NE(G->GetLeader(), nullptr);
  EXPECT_EQ(G->GetLeader()->GetLeaderRank(), 2);
  TUnit* RankTwo = UnitOfRank(G, 2);
  ASSERT_NE(RankTwo, nullptr);
  EXPECT_EQ(G->GetLeaderUnit(), RankTwo);
  EXPECT_EQ(G->CountLeaderUnits(-1, false), 3);
  EXPECT_EQ(G->CountLeaderUnits(1, true), 1);
  EXPECT_EQ(G->CountLeaderOnlyUnits(), 3);
  EXPECT_FALSE(G->IsOnlyLeaders());
  // A stack of one lone leader who cannot lead its kind still has him as its commander.
  TGroup* Lone = StackOf(North, {LeaderDef(3, 1, 3, false, true)});
  ASSERT_NE(Lone->GetLeader(), nullptr);
  EXPECT_EQ(Lone->GetLeader(), Lone->Get(0)->Get(0));
  EXPECT_TRUE(Lone->IsOnlyLeaders());
  // A unit taken out takes its leader along.
  std::unique_ptr<TUnit> Out = G->DetachUnit(RankTwo);
  ASSERT_NE(G->GetLeader(), nullptr);
  EXPECT_EQ(G->GetLeader()->GetLeaderRank(), 1);
  // Without a leader the stack's detection stands for its strategic value.
  TGroup* Plain = StackOf(North, {0});
  EXPECT_EQ(Plain->GetLeader(), nullptr);
  EXPECT_EQ(Plain->GetStrategicValue(), 2);
  EXPECT_EQ(G->GetStrategicValue(), 3);
}

TEST_F(CommandTest, OutOfChainStacksHaveFewerPoints) {
  ldrCommandMaximaRank1 = 9;
  struct TCase {
    int32_t Coeff, Cap, Available, CommandCap;
  };
  const TCase Cases[] = {
      {100, 999, 9, 999},
      {50, 999, 4, 500},
      {50, 6, 3, 3},
      {150, 999, 14, 1498},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Coeff << " " << C.Cap);
    ldrOutOfChainCmdCoeff = C.Coeff;
    ldrCommandCap = C.Cap;
    TGroup* G = StackOf(North, {LeaderDef(1, 1, 3), 0});
    EXPECT_EQ(G->GetCommandCap(), C.CommandCap);
    EXPECT_EQ(G->GetCmdPointsAvailable(), C.Available);
    EXPECT_EQ(G->GetCmdPointsNeeded(), 1);  // the brigade; the leader's unit costs nothing
    EXPECT_EQ(G->GetCmdPointsBalance(), 9 - 1);
  }
  // Fleets are not out of any chain.
  ldrOutOfChainCmdCoeff = 50;
  ldrCommandCap = 999;
  TGroup* Fleet = StackOf(North, {2});
  EXPECT_EQ(Fleet->GetCommandCap(), 999);
}

TEST_F(CommandTest, CommandPenalty) {
  struct TCase {
    int32_t Available, Needed, Extra;
    bool WithExtra;
    int32_t MaxPenalty, Penalty;
  };
  const TCase Cases[] = {
      {0, 10, 0, false, 35, 35},  // min(35, 50)
      {5, 10, 0, false, 35, 25},  // min(50, 25, 35)
      {10, 10, 0, false, 35, 0}, {12, 10, 0, false, 35, 0}, {0, 0, 0, false, 35, 0},
      {9, 10, 0, false, 35, 5},  {1, 3, 0, false, 35, 10},  {0, 10, 0, false, 20, 20},
      {5, 10, 5, true, 35, 0},   {5, 10, 5, false, 35, 25}, {2, 10, 1, true, 35, 35},
  };
  TGroup* G = StackOf(North, {0});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Available << "/" << C.Needed);
    ldrMaxStackCmdPenalty = C.MaxPenalty;
    G->CmdPointsAvailableCache = C.Available;
    G->CmdPointsNeededCache = C.Needed;
    G->ExtraCmdPoints = C.Extra;
    EXPECT_EQ(G->CalcCommandPenalty(C.WithExtra), C.Penalty);
    EXPECT_EQ(G->IsOverCommandCap(), false);
  }
  G->CmdPointsNeededCache = 1000;
  EXPECT_TRUE(G->IsOverCommandCap());
}

TEST_F(CommandTest, UnitsOfOtherNationsCostMore) {
  AddDef("North Brigade", {{0, 1}});
  TUnitDef* A = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
  A->NationTag = "NOR";
  A->CmdCost = 1;
  AddDef("South Brigade", {{0, 1}});
  TUnitDef* B = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
  B->NationTag = "SOU";
  B->CmdCost = 2;
  AddDef("South Guard", {{0, 1}});
  TUnitDef* C = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
  C->NationTag = "SOU";
  C->CmdCost = 0;
  const int32_t Leader = LeaderDef(2, 1, 3);
  TGroup* Mixed = StackOf(North, {Leader, A->UID, B->UID, C->UID});
  EXPECT_EQ(Mixed->GetUnitsNationTags(), "NOR|");
  EXPECT_EQ(Mixed->GetCmdPointsNeeded(), 1 + 2 * 4 + 2);
  EXPECT_EQ(Mixed->GetCmdCostWithoutHQ(), 1 + 2 + 0);
  TGroup* Home = StackOf(North, {Leader, A->UID, A->UID});
  EXPECT_EQ(Home->GetCmdPointsNeeded(), 2);
  // Support units cost what they cost.
  B->ModelTypes.Clear();
  B->ModelTypes.Add(1, 1);  // field guns: support
  TGroup* Supported = StackOf(North, {Leader, A->UID, B->UID});
  EXPECT_EQ(Supported->GetCmdPointsNeeded(), 1 + 2);
  // A leader who may command the other nation too (an ability naming it).
  TModel* L = Mixed->GetLeader()->GetModel();
  TAbiDef* Allies = AddAbility(14, 3, {});
  Allies->StrParams[0] = "SOU";
  Give(L, Allies, 1);
  Mixed->GetLeader()->RebuildAbilities();
  Mixed->Update(updMove);
  EXPECT_EQ(Mixed->GetUnitsNationTags(), "NOR|SOU|");
  EXPECT_EQ(Mixed->GetCmdPointsNeeded(), 1 + 2 + 0);
}

TEST_F(CommandTest, LeaderCommandAbilities) {
  const int32_t Def = LeaderDef(1, 1, 3);
  TModel* L = ListUnitDefs->Get(Def)->GetFirstModel();
  Give(L, AddAbility(19, 3, {{0, 3}}), 2);          // 3 + 2 - 1
  Give(L, AddAbility(19, 3, {{0, 5}, {4, 1}}), 1);  // GHQ commanders only
  Give(Models->Get(0), AddAbility(19, 2, {{0, 1}, {1, 1}}, 3), 1);
  TGroup* G = StackOf(North, {Def, 0});
  EXPECT_EQ(G->GetLeaderCommandBonus(false, -1), 4 + 1);
  EXPECT_EQ(G->GetLeaderCommandBonus(true, -1), 1);
  EXPECT_EQ(G->GetCmdPointsAvailable(), 2 + 5);
}

TEST_F(CommandTest, LeaderPicks) {
  TGroup* G = StackOf(North, {LeaderDef(1, 1, 0), LeaderDef(2, 1, 3), LeaderDef(3, 1, 3), 0});
  TUnit* Two = UnitOfRank(G, 2);
  TUnit* Three = UnitOfRank(G, 3);
  ASSERT_NE(Two, nullptr);
  ASSERT_NE(Three, nullptr);
  for (int32_t I = 0; I < 20; ++I) {
    EXPECT_EQ(G->PickLeaderUnit(2, false, false, false, 0, false), Two);
    EXPECT_EQ(G->PickLeaderUnitByCommand(5, false, false, false, 0, false), Three);
    // The commanding leader's unit is skipped, and a rating sum of 0 weighs nothing.
    EXPECT_EQ(G->PickLeaderUnit(-1, true, true, false, 0, false), Two);
  }
  EXPECT_EQ(G->PickLeaderUnit(3, true, false, false, 0, false), nullptr);
  EXPECT_EQ(G->PickLeaderUnit(2, false, false, false, 2, false), nullptr);
}

TEST_F(CommandTest, ActivationAndActedMarks) {
  TGroup* G = StackOf(North, {LeaderDef(2, 1, 3), 0});
  G->Get(0)->Active = 0;
  EXPECT_FALSE(G->IsActivated());
  G->Get(0)->Active = 1;
  EXPECT_TRUE(G->IsActivated());
  EXPECT_TRUE(StackOf(North, {0})->IsActivated());
  TGroup* Fleet = StackOf(North, {2});
  EXPECT_TRUE(Fleet->IsActivated());
  G->MarkUnitsActed();
  EXPECT_EQ(G->Get(1)->HasActed, 1);
}

TEST_F(CommandTest, GHQRadiusAndSlots) {
  TGroup* GHQ = MakeGHQ();
  TSubUnit* Commander = GHQ->GetGHQCommander();
  ASSERT_NE(Commander, nullptr);
  EXPECT_EQ(GHQ->GetGHQName(), "First Army");
  EXPECT_EQ(GHQ->GetLeader(), Commander);
  struct TCase {
    int32_t Bonus, Coeff, Extra, Command, Action;
  };
  const TCase Cases[] = {
      {0, 100, 0, 5, 5},  {15, 100, 0, 12, 12},  // strategic 20: capped at 12
      {-3, 100, 0, 3, 3}, {0, 50, 0, 3, 5},     {0, 100, 4, 9, 5},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Bonus << " " << C.Coeff << " " << C.Extra);
    Commander->StrategicBonus = C.Bonus;
    ldrGHQStackCoeffRange = C.Coeff;
    ldrGHQStackBonusRange = C.Extra;
    EXPECT_EQ(GHQ->GetGHQRadius(true), C.Command);
    EXPECT_EQ(GHQ->GetGHQRadius(false), C.Action);
  }
  Commander->StrategicBonus = 0;
  ldrGHQStackCoeffRange = 100;
  ldrGHQStackBonusRange = 0;
  GHQ->CalcGHQRegions();
  EXPECT_EQ(GHQ->GHQRegions.Count(), 9);  // 7 .. 15: five steps from 12 on a row of 16
  EXPECT_TRUE(GHQ->GHQRegions.Contains(7, false));
  EXPECT_FALSE(GHQ->GHQRegions.Contains(6, false));
  EXPECT_EQ(GHQ->GetMaxHQSlots(), 5 * 2 + 3 + 2);
  Commander->SeniorityOffset = 2;
  EXPECT_EQ(GHQ->GetMaxHQSlots(), 5 * 2 + 3);
  EXPECT_EQ(StackOf(North, {LeaderDef(3, 1, 5)})->GetGHQRadius(true), 0);  // no GHQ
}

TEST_F(CommandTest, CreatingAndLeavingHQStacks) {
  TGroup* GHQ = MakeGHQ();
  // A fleet, a stack without a leader of rank 2 and a stack without a GHQ in reach.
  EXPECT_EQ(StackOf(North, {2})->CreateHQStack(nullptr, false, false), 1);
  EXPECT_EQ(StackOf(North, {LeaderDef(1, 1, 3), 0})->CreateHQStack(GHQ, false, false), 1);
  TGroup* Corps = StackOf(North, {LeaderDef(2, 1, 3), 0});
  EXPECT_EQ(Corps->CreateHQStack(nullptr, false, false), 2);
  EXPECT_FALSE(Corps->IsHQ());
  // The faction finds the GHQ.
  North->NearestGHQ = GHQ;
  EXPECT_EQ(Corps->CreateHQStack(nullptr, false, false), 0);
  EXPECT_EQ(Corps->Get(0)->GHQLink, "First Army");
  EXPECT_TRUE(Corps->IsHQ());
  EXPECT_EQ(Corps->GetParentGHQ(), GHQ);
  ASSERT_EQ(GHQ->AttachedHQs.size(), 1u);
  EXPECT_EQ(GHQ->GetFreeHQSlots(), 15 - 1);
  EXPECT_EQ(Corps->CreateHQStack(GHQ, false, false), 1);  // already an HQ
  // In the GHQ's radius the HQ has the commander's strategic rating on top.
  EXPECT_EQ(Corps->GetCmdPointsAvailable(), 4 + 5);
  EXPECT_TRUE(Corps->HasChainPartnerInRegion(12));
  EXPECT_TRUE(GHQ->HasChainPartnerInRegion(12));
  EXPECT_FALSE(StackOf(North, {0})->HasChainPartnerInRegion(12));
  std::vector<TGroup*> Children;
  GHQ->GetChildHQStackListInRadius(12, Children, true, 1);
  EXPECT_EQ(Children, std::vector<TGroup*>{Corps});
  GHQ->Posture = 2;
  Corps->Posture = 1;
  GHQ->SharePostureWithChildHQs(1, true);
  EXPECT_EQ(Corps->Posture, 2);
  // Far from the GHQ the bonus is lost.
  TGroup* Far = StackOf(North, {LeaderDef(2, 1, 3), 0}, 2);
  ASSERT_EQ(Far->CreateHQStack(GHQ, false, false), 0);
  EXPECT_EQ(Far->GetCmdPointsAvailable(), 4);
  // Detaching.
  Corps->DetachFromGHQ();
  EXPECT_FALSE(Corps->IsHQ());
  EXPECT_TRUE(Corps->Get(0)->GHQLink.empty());
  ASSERT_EQ(GHQ->AttachedHQs.size(), 1u);
  EXPECT_EQ(GHQ->AttachedHQs[0], Far);
}

TEST_F(CommandTest, ChainLinksFollowTheLeaders) {
  TGroup* GHQ = MakeGHQ();
  // The link of another unit moves to the leader's unit.
  TGroup* Corps = StackOf(North, {LeaderDef(2, 1, 3), 0});
  Corps->Get(1)->GHQLink = "First Army";
  Corps->Update(updMove);
  EXPECT_EQ(Corps->Get(0)->GHQLink, "First Army");
  EXPECT_TRUE(Corps->Get(1)->GHQLink.empty());
  EXPECT_EQ(Corps->GetParentGHQ(), GHQ);
  // A leader of rank 1 loses the link.
  TGroup* Division = StackOf(North, {LeaderDef(1, 1, 3), 0});
  Division->Get(0)->GHQLink = "First Army";
  Division->FindParentGHQ(true);
  EXPECT_TRUE(Division->Get(0)->GHQLink.empty());
  EXPECT_EQ(Division->GetParentGHQ(), nullptr);
  // A GHQ whose commander falls below rank 3 loses its tag, and its HQs their link.
  GHQ->GetGHQCommander()->RankOffset = -1;
  GHQ->Update(updMove);
  EXPECT_FALSE(GHQ->IsGHQ());
  EXPECT_TRUE(GHQ->Get(0)->GHQTag.empty());
  EXPECT_FALSE(Corps->IsHQ());
  EXPECT_TRUE(Corps->Get(0)->GHQLink.empty());
  // A parent that left the faction is no parent.
  TGroup* Second = MakeGHQ(11);
  TGroup* Army = StackOf(North, {LeaderDef(2, 1, 3), 0});
  ASSERT_EQ(Army->CreateHQStack(Second, false, false), 0);
  ASSERT_TRUE(North->Groups.Remove(Second));
  EXPECT_FALSE(Army->IsHQ());
}

}  // namespace
