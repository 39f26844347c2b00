// Retreat chance, check and the choice of the region retreated to.
#include "battle_fixture.h"
#include "forces/UUnit.h"

namespace battletest {
namespace {

class RetreatTest : public TBattleTest {
protected:
  void TearDown() override {
    ctlRetreatLandLink = 10;
    TBattleTest::TearDown();
  }
  // The faction's control of a region as the region common sees it.
  void SetControl(TFaction* F, int32_t Region, int32_t Control) {
    F->Regions.Fetch(Region, true)->Control = Control;
    Cmns().Update(Region, 16);
  }
};

TEST_F(RetreatTest, RoutedStackAlwaysSucceeds) {
  TGroup* A = Place(North, {0}, 2, 0);
  TGroup* B = Place(South, {0}, 2, 1);
  A->SetTarget(B);
  B->SetTarget(A);
  B->Routed = 1;
  B->CheckRetreat(2, 1, 1, 0);
  EXPECT_EQ(B->GetRetreatState(), 3);
  EXPECT_EQ(BattleCount("is routed, retreat is automatic"), 1);
  EXPECT_EQ(A->TargetGroupUID, -1);  // the pursuer lost its target
  EXPECT_EQ(BattleCount("hits while retreating"), 1);
}

TEST_F(RetreatTest, ChanceCappedAt85Or100WithAmbush) {
  TModel* M = Models->Get(0);
  M->HideValue = 40;
  TGroup* G = Place(North, {0}, 2, 1);
  for (const auto& U : *G) U->HideOverride = 40;
  EXPECT_EQ(G->GetRetreatChance(3, 0), 85);
  G->SetSpecOrder(8, true, false);
  EXPECT_EQ(G->GetRetreatChance(3, 0), 100);
}

TEST_F(RetreatTest, BackWhereItCameFromScoresTwoAndAHalfTimes) {
  ctlRetreatLandLink = 0;
  SetControl(North, 1, 40);
  SetControl(North, 3, 90);
  TGroup* G = Place(North, {0}, 2, 1);
  G->PrevSubSpace = 1;
  EXPECT_EQ(G->MakeRetreat(), 1);  // 40 x 250 % = 100 beats 90
  EXPECT_EQ(G->Posture, 2);
  EXPECT_EQ(BattleCount("is retreating toward"), 1);
}

TEST_F(RetreatTest, NoRegionBelowTheAllowedControl) {
  SetControl(North, 1, 4);
  SetControl(North, 3, 4);
  TGroup* G = Place(North, {0}, 2, 0);
  G->RetreatChecked = 1;
  EXPECT_EQ(G->MakeRetreat(), -1);
  EXPECT_EQ(G->Posture, 1);
  EXPECT_EQ(G->RetreatChecked, 0);
  EXPECT_EQ(North->BattleSummary.RetreatsWithoutRoom, 1);
  EXPECT_EQ(BattleCount("managed a tactical retreat, but has no retreat possibilities"), 1);
}

// A stack beside a region its faction holds no view of (it entered its region during the turn)
// still retreats: the view is made, and no error ends the retreat.
TEST_F(RetreatTest, ANeighbourWithoutViewIsMadeNotAnError) {
  SetControl(North, 3, 90);
  TGroup* G = Place(North, {0}, 2, 1);
  if (TRegion* V = North->Regions.Fetch(1, false)) North->Regions.Remove(V);
  ASSERT_EQ(North->Regions.Fetch(1, false), nullptr);
  const int32_t Errors = ErrorCount;
  EXPECT_EQ(G->MakeRetreat(), 3);
  EXPECT_EQ(ErrorCount, Errors);
  EXPECT_NE(North->Regions.Fetch(1, false), nullptr);
}

}  // namespace
}  // namespace battletest
