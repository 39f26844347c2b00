// The pre-turn phases on the shipped sample game: the fort of Ostmere is besieged, so the
// hosted turn rolls its siege.
#include <filesystem>

#include "control/UGameSim.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "regions/URegionCommon.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/host/mapphases_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string PreTurnModule = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
const std::string Shipped = PreTurnModule + "Saves/MXB_Sample.hst";
constexpr int32_t Ostmere = 25;

// A host that tells whether Ostmere is besieged when the siege phase begins.
class TSiegeWatch : public THost {
public:
  using THost::THost;
  bool BesiegedAtSiege = false;

protected:
  bool RunPhase(const THostPhase& P) override {
    std::vector<TGroup*> A, B;
    if (std::string(P.Name) == "CheckSiege")
      BesiegedAtSiege = Game.World().RegionCmns->GetSiegeGroups(Ostmere, A, B);
    return THost::RunPhase(P);
  }
};

class PreTurnSampleTest : public gamefiletest::TSampleModuleTest {
protected:
  void SetUp() override {
    TSampleModuleTest::SetUp();
    std::string Why;
    ASSERT_TRUE(LoadModuleForGame(PreTurnModule, Why)) << Why;
    ASSERT_TRUE(GameSim->LoadFromFile(Shipped)) << AllLog();
    GameSim->DataType = dtHostFile;
  }
};

// The orders merge keeps the garrison inside (the region shows a town) and the corps before
// the walls: the hosted turn rolls the siege.
TEST_F(PreTurnSampleTest, TheSiegeOutlastsTheOrdersMerge) {
  TGameSim& G = *GameSim;
  const fs::path GameDir = Dir / "Saves" / "Sample";
  fs::create_directories(GameDir);
  for (const auto& E : fs::directory_iterator(PreTurnModule + "Saves"))
    if (E.is_regular_file()) fs::copy_file(E.path(), GameDir / E.path().filename());
  ASSERT_TRUE(G.LoadFromFile((GameDir / "MXB_Sample.hst").string()));
  G.DataType = dtHostFile;
  THostedGameSim Hosted(G);
  TSiegeWatch H(Hosted);
  hosttest::THostLogFile Log((Dir / "log1.txt").string());
  ASSERT_TRUE(H.LoadAndPreHost());
  EXPECT_TRUE(H.BesiegedAtSiege);
  EXPECT_EQ(Log.Count("Siege in region Ostmere"), 1);
}

TEST_F(PreTurnSampleTest, TheFortOfOstmereIsBesiegedAndItsSiegeRolled) {
  TGameSim& G = *GameSim;
  std::vector<TGroup*> Besiegers, Besieged;
  ASSERT_TRUE(G.RegionCmns->GetSiegeGroups(Ostmere, Besiegers, Besieged));
  EXPECT_EQ(Besiegers.size(), 1u);
  EXPECT_EQ(Besieged.size(), 1u);
  hosttest::THostLogFile Log((Dir / "log1.txt").string());
  THostedGameSim Hosted(G);
  THost H(Hosted);
  G.Host.Resolving = true;
  ASSERT_TRUE(H.CheckSiege());
  EXPECT_EQ(Log.Count("Siege in region Ostmere"), 1) << Log.Text();
}

}  // namespace
