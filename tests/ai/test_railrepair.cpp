// Rail repair on Borvia of the sample world, whose railway through its second home is cut: the
// budget from the rail points and war supplies (or steel), and the detachment sent to mend it.
#include "database/UArea.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;

TEST(RailRepair, BudgetFromRailPointsAndTheLargerOfWarSuppliesAndSteel) {
  struct TCase {
    int32_t WSU, Steel, Rail, Want;
  };
  for (const TCase& C : {TCase{900, 0, 59, 2},   // 1.97 rounds to 2
                         TCase{900, 0, 14, 0},   // 0.47 rounds to 0
                         TCase{30, 0, 900, 1}, TCase{0, 120, 900, 4}, TCase{120, 60, 900, 4},
                         TCase{44, 46, 900, 2},  // Round(1.47) = 1 for war supplies, Round(1.53) = 2 for steel
                         TCase{-300, -90, 900, 0}, TCase{900, 900, -60, 0}}) {
    EXPECT_EQ(TAIEngine::RailRepairBudget(C.WSU, C.Steel, C.Rail), C.Want) << C.WSU << " " << C.Steel << " " << C.Rail;
  }
}

class RailRepairTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Engine = std::make_unique<TAIEngine>(*Host);
  }
  void TearDown() override {
    Engine.reset();
    TAITest::TearDown();
  }
  TFaction* Bor = nullptr;
  std::unique_ptr<TAIEngine> Engine;
};

TEST_F(RailRepairTest, TheSampleSendsADetachmentToTheCutRailway) {
  ASSERT_TRUE(Engine->InitAndDumpData(*Bor));
  const int32_t Before = Bor->Groups.Count();
  // Every land theater in turn, as the faction's pass runs them: the region is repaired once.
  for (int32_t Pass = 0; Pass < 2; ++Pass)
    for (int32_t I = 0; I < Bor->AITheaters.Count(); ++I)
      if (Bor->AITheaters.Get(I)->IsLand()) {
        EXPECT_TRUE(Engine->RepairRailNetwork(*Bor, *Bor->AITheaters.Get(I)));
      }
  EXPECT_EQ(Bor->Groups.Count(), Before + 1) << "the worker is split off its stack";
  const std::string L = AILogText();
  EXPECT_NE(L.find("Entering Repair Rail Network"), std::string::npos) << L;
  EXPECT_EQ(Count(L, "_RRN_ - Repairing rail"), 1) << L;
  EXPECT_EQ(Count(HostLogText(), "Exception caught:"), 0) << HostLogText();
  // One repair agenda, on a group of one unit: the detachment, not the home stack.
  int32_t Repairs = 0;
  for (int32_t I = 0; I < Bor->Groups.Count(); ++I) {
    const TGroup* G = Bor->Groups.Get(I);
    for (int32_t J = 0; J < G->Agendas.Count(); ++J)
      if (G->Agendas.Get(J)->Kind == 33) {
        ++Repairs;
        EXPECT_EQ(G->Count(), 1);
        EXPECT_EQ(G->Agendas.Get(J)->SpecialOrder1, 22);
      }
  }
  EXPECT_EQ(Repairs, 1);
}

TEST_F(RailRepairTest, TooFewRailPointsLogNothing) {
  Bor->SetRail(14);
  ASSERT_TRUE(Engine->Process(Bor->UID));
  EXPECT_EQ(AILogText().find("Repair Rail Network"), std::string::npos);
}

}  // namespace
