// The sample game hosted under the advanced diplomacy rules: Ardenia's orders offer Calmaria a
// non-aggression pact. The turn charges and forwards the request (host log, the messages of
// both turn files); Calmaria's answer in the next turn settles it.
#include <filesystem>
#include <map>
#include <string>

#include "control/UGameSim.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "factions/UGameEvent.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/host/sample_host_fixture.h"
#include "tools/USampleGame.h"

namespace {

namespace fs = std::filesystem;

class DiplomacySampleTest : public hosttest::TSampleHostTest {
protected:
  void SetUp() override {
    TSampleHostTest::SetUp();
    OldMode = rulDiplomacyMode;
  }
  void TearDown() override {
    rulDiplomacyMode = OldMode;
    TSampleHostTest::TearDown();
  }
  bool HostTurn() {
    Load();
    THostedGameSim Hosted(*GameSim);
    THost H(Hosted);
    bool Ok = H.LoadAndPreHost();
    for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
    FlushChannel(1);
    return Ok && !H.Aborted;
  }
  std::string HostLogText() { return qortest::ReadBytes(Dir / "log1.txt"); }
  std::string HostFile() const { return (GameDir / "MXB_Sample.hst").string(); }
  // The faction's messages of that subtype in its turn file just written (185 "strDiploReqReceive",
  // 186 "strDiploReqSend", 187 and 188 the success of a request for its sender and recipient).
  int32_t MessagesIn(const std::string& FileID, const std::string& Tag, int32_t SubType) {
    EXPECT_TRUE(GameSim->LoadFromFile((GameDir / ("MXB_Sample~" + FileID + ".trn")).string())) << AllLog();
    const TFaction* F = GameSim->Factions->GetFactionByFactionTag(Tag, false);
    int32_t N = 0;
    if (F)
      for (const auto& E : F->Events)
        if (E->SubType == SubType) ++N;
    return N;
  }
  int32_t OldMode = 1;
};

TEST_F(DiplomacySampleTest, ARequestIsChargedForwardedAndSettledByTheAnswer) {
  std::string Why;
  ASSERT_TRUE(WriteSampleDiplomacy(*GameSim, HostFile(), Why)) << Why << AllLog();
  ASSERT_TRUE(HostTurn()) << AllLog();
  const std::string Log1 = HostLogText();
  EXPECT_NE(Log1.find("Starting CheckCrisis"), std::string::npos);
  EXPECT_NE(Log1.find("Check new request:"), std::string::npos);
  EXPECT_NE(Log1.find("DI Cost: Paid."), std::string::npos);
  EXPECT_NE(Log1.find("DI got new UID"), std::string::npos);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // "strDiploReqReceive" for Calmaria, "strDiploReqSend" for Ardenia.
  EXPECT_EQ(MessagesIn("Calmaria", "CAL", 185), 1);
  EXPECT_EQ(MessagesIn("ARD", "ARD", 186), 1);
  // The request waits in Calmaria's list of the new host file.
  ASSERT_TRUE(GameSim->LoadFromFile(HostFile())) << AllLog();
  ASSERT_EQ(rulDiplomacyMode, 2);
  const TFaction* Cal = GameSim->Factions->GetFactionByFactionTag("CAL", false);
  ASSERT_NE(Cal, nullptr);
  ASSERT_EQ(Cal->PendingItems.Count(), 1);
  EXPECT_EQ(Cal->PendingItems.Get(0)->State, 1);

  // The next turn: Calmaria accepts; the request is settled and leaves its list.
  ASSERT_TRUE(WriteSampleDiplomacyAnswer(*GameSim, HostFile(), true, Why)) << Why;
  ASSERT_TRUE(HostTurn()) << AllLog();
  EXPECT_EQ(MessagesIn("Calmaria", "CAL", 188), 1);
  EXPECT_EQ(MessagesIn("ARD", "ARD", 187), 1);
  ASSERT_TRUE(GameSim->LoadFromFile(HostFile())) << AllLog();
  EXPECT_EQ(GameSim->Factions->GetFactionByFactionTag("CAL", false)->PendingItems.Count(), 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// The shipped sample plays the simple diplomacy rules: neither phase runs.
TEST_F(DiplomacySampleTest, UnderTheSimpleRulesNeitherPhaseRuns) {
  ASSERT_TRUE(HostTurn()) << AllLog();
  ASSERT_EQ(rulDiplomacyMode, 1);
  const std::string Log1 = HostLogText();
  EXPECT_EQ(Log1.find("Starting CheckCrisis"), std::string::npos);
  EXPECT_EQ(Log1.find("Starting CheckDiplomacy"), std::string::npos);
  EXPECT_NE(Log1.find("Starting PostHostProcess"), std::string::npos);
}

// The same files hosted twice under the advanced rules give the same files.
TEST_F(DiplomacySampleTest, HostingTheSameRequestTwiceGivesTheSameFiles) {
  std::string Why;
  ASSERT_TRUE(WriteSampleDiplomacy(*GameSim, HostFile(), Why)) << Why << AllLog();
  const fs::path Pristine = Dir / "Pristine";
  fs::copy(GameDir, Pristine, fs::copy_options::recursive);
  auto Files = [&] {
    std::map<std::string, std::string> M;
    for (const auto& E : fs::recursive_directory_iterator(GameDir))
      if (E.is_regular_file()) M[fs::relative(E.path(), GameDir).string()] = qortest::ReadBytes(E.path());
    return M;
  };
  ASSERT_TRUE(HostTurn()) << AllLog();
  const auto First = Files();
  fs::remove_all(GameDir);
  fs::copy(Pristine, GameDir, fs::copy_options::recursive);
  ASSERT_TRUE(HostTurn()) << AllLog();
  EXPECT_EQ(Files(), First);
}

}  // namespace
