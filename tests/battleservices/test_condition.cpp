// Element condition: hit and cohesion percentages, tests, recovery, stores and counts.
#include "battle_fixture.h"
#include "forces/UUnit.h"

namespace battletest {
namespace {

// Puts one element into a chosen state by writing its hits, cohesion, ammunition and supply, or
// the fields of its model, then checks the figures it derives from them. The tests reach it
// through the first unit of a stack placed in region 2. Many expectations sit on a threshold, a
// cap or a zero, where a changed comparison or rounding shows first. Models are often edited after
// the stack is placed, so the tests rely on elements reading their model at each call.
class ConditionTest : public TBattleTest {
protected:
  TSubUnit* Element(TGroup* G) { return G->Get(0)->Get(0); }
};

TEST_F(ConditionTest, HitsFactorByPercentage) {
  TModel* M = AddModel("Hundred", 0, 100, 50);
  TGroup* G = Place(North, {AddSingleDef("Hundred", M->UID)}, 2, 1);
  TSubUnit* E = Element(G);
  struct TCase {
    int32_t Hits, Factor;
  };
  // With a model of 100 hits, hits equal percentages. The pairs 25/26 and 50/51 hold both sides of
  // each step: the upper bound still belongs to the lower factor.
  for (const TCase& C : {TCase{25, 50}, TCase{26, 75}, TCase{50, 75}, TCase{51, 100}, TCase{0, 50}}) {
    E->SetHits(C.Hits);
    EXPECT_EQ(E->GetHitsFactor(), C.Factor) << C.Hits;
  }
  E->SetHitsPerc(0);
  EXPECT_EQ(E->Hits, 1);  // at least one hit
  // Adding 500 % to 1 hit stops at the model's 100.
  E->AddHitsPerc(500);
  EXPECT_EQ(E->Hits, 100);
}

TEST_F(ConditionTest, ElementOfAModelWithoutHits) {
  // A model of 0 hits: percentages and setters answer without dividing by zero.
  TModel* M = AddModel("Ghost", 0, 0, 0);
  TGroup* G = Place(North, {AddSingleDef("Ghost", M->UID)}, 2, 1);
  TSubUnit* E = Element(G);
  // Written directly, because the percentage setters never leave fewer than one hit.
  E->Hits = 0;
  EXPECT_EQ(E->GetHitsPerc(), 0);
  EXPECT_EQ(E->GetHitsFactor(), 50);
  E->AddHitsPerc(10);
  EXPECT_EQ(E->Hits, 1);
  EXPECT_EQ(E->GetHitsPerc(), 100);
  EXPECT_GE(E->GetCohesionLevelPerc(0), 0);
  EXPECT_EQ(E->GetEntrenchValue(), 0);
}

TEST_F(ConditionTest, CountsShownToThePlayer) {
  TModel* M = AddModel("Regiment", 0, 10, 50);
  M->MenPerHit = 100;
  TGroup* G = Place(North, {AddSingleDef("Regiment", M->UID)}, 2, 1);
  TSubUnit* E = Element(G);
  const int32_t Men = E->GetMen();
  // 10 hits x 100 men is 1000; the shown count may fall short by up to 49 but never exceeds that
  // maximum.
  EXPECT_GE(Men, 951);
  EXPECT_LE(Men, 1000);
  EXPECT_EQ(E->GetMen(), Men);  // the same all turn
  EXPECT_EQ(E->GetMaxMen(), 1000);
  M->MenPerHit = 50;
  E->Hits = 0;
  EXPECT_EQ(E->GetMen(), 3);
  EXPECT_EQ(E->GetGuns(), 0);
  M->HitsPerShip = 3;
  // 7 / 3 and 10 / 3 both drop their fraction: whole ships only.
  E->Hits = 7;
  EXPECT_EQ(E->GetShips(), 2);
  EXPECT_EQ(E->GetMaxShips(), 3);
}

TEST_F(ConditionTest, CohesionEfficiencyAndExcess) {
  TGroup* G = Place(North, {0}, 2, 1);
  TSubUnit* E = Element(G);
  // Shifts the base by the gap rather than assigning 60, since the maximum need not equal the
  // model's own field.
  Models->Get(0)->Cohesion += 60 - E->MaxCohesion();  // a maximum of 60
  ASSERT_EQ(E->MaxCohesion(), 60);
  E->Cohesion = 18;  // level 30
  ASSERT_EQ(E->GetCohesionLevelPerc(0), 30);
  EXPECT_EQ(E->GetCohesionEfficiency(1, 0), 95);
  EXPECT_EQ(E->GetCohesionEfficiency(0, 0), 85);
  Models->Get(0)->AmmoUsage = 5;
  E->Ammo = 12;
  // 12 in store less the usage of 5 gives 7 away.
  EXPECT_EQ(E->GiveExcess(1), 7);
  EXPECT_EQ(E->Ammo, 5);
  EXPECT_EQ(E->GiveExcess(9), 0);
  EXPECT_EQ(CountLines({"TSubUnit.GiveExcess", "Unknown supply type", "9"}), 1);
}

TEST_F(ConditionTest, EntrenchmentValueOfSupportElementsIs25Times) {
  TModel* M = AddModel("Sappers", 0, 20, 50);
  M->TQ = 6;
  M->IsSupport = false;
  TGroup* G = Place(North, {AddSingleDef("Sappers", M->UID)}, 2, 1);
  EXPECT_EQ(Element(G)->GetEntrenchValue(), 1);  // 20 x 6 / 100 = 1.2
  M->IsSupport = true;
  // 1.2 x 25 = 30; rounding down first would give 25.
  EXPECT_EQ(Element(G)->GetEntrenchValue(), 30);  // 25 times the value before rounding
}

TEST_F(ConditionTest, CohesionRecovery) {
  TGroup* G = Place(North, {0}, 2, 1);
  G->Get(0)->Supplied = 1;
  TSubUnit* E = Element(G);
  Models->Get(0)->Cohesion += 60 - E->MaxCohesion();  // a maximum of 60
  ASSERT_EQ(E->MaxCohesion(), 60);
  E->Cohesion = E->MaxCohesion();
  EXPECT_EQ(E->GetCohesionRecovery(), 0);  // fully cohesive
  E->Cohesion = 10;
  const double Defending = E->GetCohesionRecovery();
  G->Posture = 0;
  // Only the difference between postures 1 and 0 is fixed here, so other contributions to recovery
  // cancel out.
  EXPECT_DOUBLE_EQ(Defending - E->GetCohesionRecovery(), 50);
  G->Get(0)->Supplied = 0;
  EXPECT_EQ(E->GetCohesionRecovery(), 0);
  // Under construction, 30 days a turn, maximum cohesion 60: 200 a day before the build rate.
  G->Get(0)->Supplied = 1;
  G->Posture = 1;
  Models->Get(0)->Cost[astDay] = 30;
  E->UnderConstruction = 1;
  EXPECT_DOUBLE_EQ(E->GetCohesionRecovery(), 200);
}

}  // namespace
}  // namespace battletest
