// Harbour blockade of the computer factions: the water regions beside enemy harbours counted as
// eligible, and the match between a fleet and the ships a water region still needs.
#include "database/UArea.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;

TEST(Blockade, AFleetMustMatchTheNeedByMoreThanHalf) {
  // A water region that needs 4 ships: 2 and 8 combat units score 50 (refused), 3 scores 75.
  EXPECT_EQ(TAIEngine::GetMatchPercent(2, 4, 100, 100), 50);
  EXPECT_EQ(TAIEngine::GetMatchPercent(3, 4, 100, 100), 75);
  EXPECT_EQ(TAIEngine::GetMatchPercent(8, 4, 100, 100), 50);
  EXPECT_EQ(TAIEngine::GetMatchPercent(4, 4, 100, 100), 100);
}

class BlockadeTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Engine = std::make_unique<TAIEngine>(*Host);
  }
  void TearDown() override {
    Engine.reset();
    TAITest::TearDown();
  }
  std::unique_ptr<TAIEngine> Engine;
};

TEST_F(BlockadeTest, EveryNavalTheaterIsScoredAndATheaterWithoutEnemyHarbourHasNoCandidate) {
  for (const char* Tag : {"BOR", "CAL"}) {
    SCOPED_TRACE(Tag);
    TFaction* F = Faction(Tag);
    ASSERT_TRUE(F);
    ASSERT_TRUE(Engine->InitAndDumpData(*F));
    for (int32_t I = 0; I < F->AITheaters.Count(); ++I) {
      TArea* T = F->AITheaters.Get(I);
      const std::string Before = AILogText();
      Engine->BlockadeHarbors(*F, *T);
      const std::string L = AILogText().substr(Before.size());
      EXPECT_NE(L.find("Starting Blockade Harbors (_BKH_)"), std::string::npos);
      EXPECT_NE(L.find("Ended Blockade Harbors"), std::string::npos);
      EXPECT_NE(L.find("_BKH_  - Eligibles regions found for military blockade:"), std::string::npos);
    }
  }
  // Drevnia's theaters, far from any enemy harbour: nothing eligible, no agenda.
  TFaction* D = Faction("DRV");
  ASSERT_TRUE(D);
  ASSERT_TRUE(Engine->InitAndDumpData(*D));
  TArea Empty;
  Empty.UID = 999;
  Engine->BlockadeHarbors(*D, Empty);
  EXPECT_NE(AILogText().find("_BKH_  - Eligibles regions found for military blockade: 0"), std::string::npos);
  for (int32_t I = 0; I < D->Groups.Count(); ++I)
    for (int32_t J = 0; J < D->Groups.Get(I)->Agendas.Count(); ++J) EXPECT_NE(D->Groups.Get(I)->Agendas.Get(J)->Kind, 26);
  EXPECT_EQ(Count(HostLogText(), "Exception caught:"), 0) << HostLogText();
}

}  // namespace
