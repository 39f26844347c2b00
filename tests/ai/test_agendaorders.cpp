// Need levels and option requests, the movement special orders, and a chosen agenda turned
// into orders: the assault ratio, posture rules, fixed groups, lone leaders.
#include <optional>

#include "ai/UAIForceEval.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "regions/URegionCommon.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::MakeStack;
using aitest::TAITest;

// Checks how the engine grades needs and morale, limits option requests and turns a chosen agenda
// into a stack's posture and orders. The scales and the assault ratio are static functions tested
// with plain numbers, while the rest runs on faction BOR of the sample world. There a test raises
// a stack in the faction's home region, gives it agendas and hands one of them to
// FinalizeGroupAgenda, then looks at what changed on the group. Tests that depend on what the
// sample holds skip themselves when it is missing.
TEST(NeedLevels, RatioToLevelScale) {
  struct TCase {
    int32_t A, T, Level;
  };
  // The upper end of a step belongs to it: 30 of 100 is still level 1 and 31 is level 2; 350 is
  // level 5 and 351 is level 6. An amount of 0 or less gives level 0, but a target of 0 or less is
  // tested first and gives 6 even for an amount of -10.
  for (const TCase& C : std::vector<TCase>{{30, 100, 1}, {80, 100, 2}, {150, 100, 3}, {225, 100, 4}, {350, 100, 5},
                                           {351, 100, 6}, {31, 100, 2}, {1, 100, 1}, {0, 100, 0}, {-5, 100, 0},
                                           {10, 0, 6}, {-10, -3, 6}})
    EXPECT_EQ(TAIEngine::RatioToLevel(C.A, C.T), C.Level) << C.A << "/" << C.T;
}

TEST(AgendaOrders, AssaultRatioAgainstAFortInWinter) {
  EXPECT_DOUBLE_EQ(TAIEngine::AssaultRatio(0, false), 1.4);
  EXPECT_DOUBLE_EQ(TAIEngine::AssaultRatio(2, false), 3.0);
  const double X = TAIEngine::AssaultRatio(2, true);
  // Winter lowers the ratio needed against a level 2 fort from 3.0 to 2.4, so odds of 2.5 are
  // enough and 2.3 are not.
  EXPECT_NEAR(X, 2.4, 1e-12);
  EXPECT_TRUE(250 / 100.0 >= X);
  EXPECT_FALSE(230 / 100.0 >= X);
}

class AgendaOrdersTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    GameSim->GameFileName = (GameDir / "MXB_Sample.hst").string();
    F = Faction("BOR");
    ASSERT_TRUE(F);
    // The home region is where the first group of kind 0 that has units stands.
    for (const auto& G : F->Groups)
      if (G->GetKind() == 0 && G->Count() > 0 && !Home.has_value()) Home = G->StartSubSpace;
    ASSERT_TRUE(Home.has_value());
    Def = aitest::LineUnitDef(*F);
    ASSERT_GE(Def, 0);
    E = std::make_unique<TAIEngine>(*Host);
  }
  void TearDown() override {
    // The engine was built on Host, which belongs to the base fixture, so it goes before the base
    // is torn down.
    E.reset();
    TAITest::TearDown();
  }
  int32_t LandNeighbour(const TGroup& G) const {
    for (const auto& L : GetRegionDefs()->Get(G.StartSubSpace)->Links)
      if (GetRegionDefs()->IsLand(L->RegionUID)) return L->RegionUID;
    return -1;
  }
  TFaction* F = nullptr;
  std::optional<int32_t> Home;
  int32_t Def = -1;
  std::unique_ptr<TAIEngine> E;
};

TEST(NeedLevels, MoraleAgainstTheMargin) {
  struct TCase {
    // Below is the distance under the margin. Each fifth of the margin costs one level, counted
    // from 6: 12 of 60 gives 5 and 60 gives 1, the lowest level, which 200 also gets. A morale 24
    // above the margin rises to 8.
    int32_t Below, Level;
  };
  // Win 80, lose 20: a margin of 60; 30 below is Round(-2.5) + 6 = 4, halves to even.
  for (const TCase& C : std::vector<TCase>{{0, 6}, {12, 5}, {30, 4}, {60, 1}, {200, 1}, {-24, 8}})
    EXPECT_EQ(TAIEngine::MoraleLevelOf(60 - C.Below, 80, 20), C.Level) << C.Below << " below the margin";
  // The margin of 500 is cut to 100, so a morale of 100 lies exactly on it. Uncut, it would be 400
  // short, four fifths of the margin, and give level 2.
  EXPECT_EQ(TAIEngine::MoraleLevelOf(100, 500, 0), 6) << "the margin is at most 100";
}

TEST_F(AgendaOrdersTest, NoFreeStockAgainstATargetIsLevelZero) {
  if (GameSim->RegionCmns->GetCityLevelsSum(F->UID, true) == 0) GTEST_SKIP() << "the faction holds no city";
  F->SetAssetStock(astMoney, -5);
  if (F->GetMoney() != -5) GTEST_SKIP() << "the sample keeps no money stock";
  EXPECT_EQ(E->GetMoneyLevel(*F), 0);
  F->SetAssetStock(astMoney, 1000000);
  EXPECT_EQ(E->GetMoneyLevel(*F), 6);
}

TEST_F(AgendaOrdersTest, OneRequestPerExclusiveSet) {
  TActorPoolRec Pool;
  // Each option has a use of its own left, so the refusal of 5009 below comes from the shared set
  // and not from an exhausted pool.
  Pool.MaxUse = 1;
  F->SetActorPool(5008, Pool);
  F->SetActorPool(5009, Pool);
  EXPECT_TRUE(E->RequestActor(*F, 5008));
  TComplexActor A;
  F->GetComplexActor(5008, "NULL", "NULL", A);
  EXPECT_EQ(A.Count, 1);
  // A granted request is stamped with the current turn.
  EXPECT_EQ(A.I3, GameSim->TurnNumber);
  EXPECT_FALSE(E->RequestActor(*F, 5009)) << "a member of the set is requested already";
  F->GetComplexActor(5009, "NULL", "NULL", A);
  EXPECT_EQ(A.Count, 0);
  EXPECT_FALSE(E->RequestActor(*F, 5011)) << "not in the pool";
}

TEST_F(AgendaOrdersTest, AFixedGroupKeepsItsOrdersButTakesTheAgendaAlone) {
  TGroup* G = MakeStack(*F, *Home, Def, 2, "Fixed");
  ASSERT_TRUE(G);
  const int32_t To = LandNeighbour(*G);
  ASSERT_GE(To, 0);
  G->SetPosture(0);
  G->SetUnitsFixType(1);
  // Without this the test would pass or fail on an ordinary stack and say nothing about fixed
  // ones.
  ASSERT_TRUE(G->IsFixedOrStatic(true, 0));
  // A second agenda for the finalizing to remove; with only one in the list, the count of 1 at the
  // end would prove nothing.
  E->AddRegionAgenda(*G, To, 17, 10, 10, 50);
  TAIAgenda* A = E->AddRegionAgenda(*G, To, 1, 100, 50, 70);
  const std::string Orders = G->SpecOrders.ToText('|');
  const int32_t End = G->EndSubSpace;
  E->FinalizeGroupAgenda(*F, *G, *A);
  EXPECT_EQ(G->Posture, 0);
  EXPECT_EQ(G->SpecOrders.ToText('|'), Orders);
  EXPECT_EQ(G->EndSubSpace, End) << "the destination stays";
  EXPECT_TRUE(G->AIAgendaDone);
  ASSERT_EQ(G->Agendas.Count(), 1);
  EXPECT_EQ(G->Agendas.Items(0), A);
}

TEST_F(AgendaOrdersTest, PostureOverrideLoneLeadersAndSlotOrders) {
  TGroup* G = MakeStack(*F, *Home, Def, 2, "Holder");
  ASSERT_TRUE(G);
  TAIAgenda* A = E->AddRegionAgenda(*G, *Home, 17, 10, 10, 50);
  A->PostureOverride = 2;
  E->FinalizeGroupAgenda(*F, *G, *A);
  EXPECT_EQ(G->Posture, 2) << "the override skips the goal's posture";
  // The second slot alone gives its order when the group may use it.
  int32_t Usable = -1;
  // The first code the stack may use is taken; when it may use none, the slot check is left out.
  for (const int32_t Code : {29, 5, 1})
    if (Usable < 0 && G->CanUseSpecOrder(Code)) Usable = Code;
  if (Usable >= 0) {
    // The order list is emptied and its cache dropped, so an order found afterwards must come from
    // the agenda's second slot.
    G->SpecOrders.Clear();
    G->InvalidateSpecOrderCache();
    TAIAgenda* B = E->AddRegionAgenda(*G, *Home, 17, 10, 10, 50);
    B->SpecialOrder2 = Usable;
    E->FinalizeGroupAgenda(*F, *G, *B);
    EXPECT_TRUE(G->HasSpecOrder(Usable));
  }
  // A stack of lone leaders only stays passive whatever its goal.
  TUnit* Leader = nullptr;
  for (const auto& S : F->Groups)
    for (int32_t I = 0; S && I < S->Count() && !Leader; ++I)
      if (S->Get(I)->IsLeaderOnly()) Leader = S->Get(I);
  if (!Leader) GTEST_SKIP() << "the faction has no lone leader";
  // The leader may share his stack with other units, so he is moved into a new one that holds
  // nobody else.
  TGroup* L = F->CreateGroup(F->Regions.Fetch(Leader->GetGroup()->StartSubSpace, true), -2, "Staff", 0, 0, false, 0, 1);
  ASSERT_TRUE(L->BorrowUnit(Leader, false, false));
  TAIAgenda* C = E->AddRegionAgenda(*L, L->StartSubSpace, 2, 10, 10, 50);
  E->FinalizeGroupAgenda(*F, *L, *C);
  // Goal 2 is to defend, yet the stack gets posture 2, the passive one.
  EXPECT_EQ(L->Posture, 2);
}

TEST_F(AgendaOrdersTest, MoveOrdersKeepTheDestination) {
  TGroup* G = MakeStack(*F, *Home, Def, 2, "Mover");
  ASSERT_TRUE(G);
  const int32_t To = LandNeighbour(*G);
  ASSERT_GE(To, 0);
  const int32_t End = G->EndSubSpace;
  const bool Rail = G->HasSpecOrder(20), River = G->HasSpecOrder(21);
  // The region is passed only to weigh the orders for a move there: the stack's destination and
  // the engine's PathTargetRegion must both be left as they were.
  E->AdjustMoveOrders(*G, To);
  EXPECT_EQ(G->EndSubSpace, End);
  // An order the group may not use stays as it was; one it may use stays only where it pays.
  if (!G->CanUseSpecOrder(20)) {
    EXPECT_EQ(G->HasSpecOrder(20), Rail);
  }
  if (!G->CanUseSpecOrder(21)) {
    EXPECT_EQ(G->HasSpecOrder(21), River);
  }
  // A forced march with a chance of 10 or less is not worth ordering, so order 7 must be off.
  if (G->GetForcedMarchChance() <= 10) {
    EXPECT_FALSE(G->HasSpecOrder(7));
  }
  EXPECT_EQ(E->PathTargetRegion, -1);
}

}  // namespace
