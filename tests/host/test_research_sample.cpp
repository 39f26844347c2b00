// Research on the shipped sample game: its rules line turns research on, the module's
// definitions are loaded, and the hosted turn discovers the items open at the new turn for
// every nation; the turn files carry the discovery messages and the new host file the
// research lists (hosting the same files twice is pinned by the host's sample tests).
#include <filesystem>
#include <map>
#include <string>

#include "control/UGameSim.h"
#include "core/USettings.h"
#include "database/UResearchDef.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/host/sample_host_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string ResearchModule = std::string(QOR_SOURCE_DIR) + "/data/MXB/";

class ResearchSampleTest : public hosttest::TSampleHostTest {
protected:
  void SetUp() override {
    TSampleHostTest::SetUp();
    for (const auto& E : fs::directory_iterator(ResearchModule + "Saves"))
      if (E.path().extension() == ".ord") fs::copy_file(E.path(), GameDir / E.path().filename());
  }
  // Hosts the loaded turn; the new files by name.
  std::map<std::string, std::string> Host() {
    THostedGameSim Hosted(*GameSim);
    THost H(Hosted);
    bool Ok = H.LoadAndPreHost();
    for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
    EXPECT_TRUE(Ok && !H.Aborted) << AllLog();
    std::map<std::string, std::string> Files;
    for (const auto& E : fs::directory_iterator(GameDir))
      if (E.is_regular_file()) Files[E.path().filename().string()] = qortest::ReadBytes(E.path());
    return Files;
  }
};

TEST_F(ResearchSampleTest, TheHostedTurnDiscoversTheOpenItems) {
  Load();
  ASSERT_TRUE(rulResearches);
  ASSERT_NE(GameSim->ResearchDefs, nullptr);
  ASSERT_GT(GameSim->ResearchDefs->Count(), 0);
  const auto First = Host();
  FlushChannel(1);
  const std::string Log1 = qortest::ReadBytes(Dir / "log1.txt");
  EXPECT_NE(Log1.find("Starting CheckResearch"), std::string::npos);
  EXPECT_NE(Log1.find("Ending CheckResearch"), std::string::npos);
  EXPECT_NE(AllLog().find("Check Research"), std::string::npos);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // Every nation of the new host file knows the items open at turn 2 that it may research:
  // Steam Engines at least, and the joint-stock companies mastered at once.
  ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
  for (int32_t I = 0; I < GameSim->Factions->Count(); ++I) {
    TFaction* F = GameSim->Factions->Get(I);
    if (F->GetFactionKind() == 3) continue;
    const TResearchItem* Steam = F->Research.GetItemByUID(0);
    ASSERT_NE(Steam, nullptr) << F->GetName();
    EXPECT_EQ(Steam->TurnKnown, 2);
    EXPECT_GE(Steam->Progress, 10);
    const TResearchItem* Companies = F->Research.GetItemByUID(4);
    ASSERT_NE(Companies, nullptr) << F->GetName();
    EXPECT_EQ(Companies->Progress, 100);
    EXPECT_EQ(Companies->TurnMastered, 2);
  }
  int32_t TurnFilesWithNews = 0;
  for (const auto& [Name, Bytes] : First)
    if (Name.size() > 4 && Name.substr(Name.size() - 4) == ".trn" && Bytes.find("Steam Engines") != std::string::npos)
      ++TurnFilesWithNews;
  EXPECT_GE(TurnFilesWithNews, 1);
}

}  // namespace
