// The computer player's tests on the sample module's game: the shipped game copied into a
// game folder of the test, loaded as its host file; the AI log and dump folder pointed into
// the test's folder.
#pragma once

#include <filesystem>
#include <map>

#include "ai/UAIEngine.h"
#include "control/UGameFile.h"
#include "control/UGameSim.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace aitest {

namespace fs = std::filesystem;

// The sample module's unit definitions the tests raise.
constexpr int32_t DefBrigadier = 0, DefArdLine = 6, DefVrennhald = 17, DefArmeling = 18, DefInfantry = 20,
                  DefBattery = 22, DefSupply = 23, DefSteppeHorse = 42, DefMilitia = 43;

// Base of the computer player's tests. SetUp swaps log names, folder and file extensions that
// outlive a single test, and TearDown puts them back, so anything newly replaced in one must be
// saved and restored in both.
class TAITest : public gamefiletest::TSampleModuleTest {
protected:
  void SetUp() override {
    TSampleModuleTest::SetUp();
    for (int32_t C : {1, AILogChannel}) {
      // Flushed before the name changes, so that lines still waiting go to the old file.
      FlushChannel(C);
      OldLogs[C] = LogFileName(C);
      SetLogFileName(C, (Dir / ("log" + std::to_string(C) + ".txt")).string());
    }
    OldAIFolder = AILogsFolder;
    AILogsFolder = (Dir / "Logs" / "AI").string() + "\\";
    // TearDown restores these by position, so the order here must match its indices 0 to 4.
    OldExt = {ExtHost, ExtScenario, ExtTurn, ExtOrders, BackupSuffix};
    ExtHost = "hst";
    ExtScenario = "scn";
    ExtTurn = "trn";
    ExtOrders = "ord";
    BackupSuffix = "\\Backup";
    std::string Why;
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the old settings must be
    // saved before this assertion.
    ASSERT_TRUE(LoadModuleForGame(std::string(QOR_SOURCE_DIR) + "/data/MXB/", Why)) << Why;
    GameDir = Dir / "Saves" / "Sample";
    fs::create_directories(GameDir);
    fs::copy_file(std::string(QOR_SOURCE_DIR) + "/data/MXB/Saves/MXB_Sample.hst", GameDir / "MXB_Sample.hst");
    ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
    GameSim->DataType = dtHostFile;
    // Hosted refers to the loaded game and Host to Hosted, hence this order and the reverse one in
    // TearDown.
    Hosted = std::make_unique<THostedGameSim>(*GameSim);
    Host = std::make_unique<THost>(*Hosted);
  }
  void TearDown() override {
    Host.reset();
    Hosted.reset();
    for (auto& [C, Name] : OldLogs) {
      FlushChannel(C);
      SetLogFileName(C, Name);
    }
    AILogsFolder = OldAIFolder;
    ExtHost = OldExt[0];
    ExtScenario = OldExt[1];
    ExtTurn = OldExt[2];
    ExtOrders = OldExt[3];
    BackupSuffix = OldExt[4];
    TSampleModuleTest::TearDown();
  }
  std::string AILogText() const {
    // Brings buffered lines into the file before it is read.
    FlushChannel(AILogChannel);
    return Read("log" + std::to_string(AILogChannel) + ".txt");
  }
  std::string HostLogText() const {
    FlushChannel(1);
    return Read("log1.txt");
  }
  static int32_t Count(const std::string& Text, const std::string& Needle) {
    int32_t N = 0;
    // Moves on by one character after a match, so overlapping matches count: aa is found twice in
    // aaa.
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1)) ++N;
    return N;
  }
  // Gives null for an unknown tag, which the calling test has to check.
  TFaction* Faction(const std::string& Tag) const {
    for (int32_t I = 0; I < GameSim->Factions->Count(); ++I)
      if (GameSim->Factions->Get(I)->GetFactionDef()->FactionTag == Tag) return GameSim->Factions->Get(I);
    return nullptr;
  }
  // Writes Source's record as the orders file of Owner (of the loaded turn).
  void WriteOrders(TFaction& Owner, TFaction& Source) const {
    TStringList L;
    Source.Serialize(L);
    // A fatal failure here leaves only this function; the calling test runs on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(SaveGameText(Host->OrdersFileOf(Owner), L, false));
  }

  fs::path GameDir;
  std::unique_ptr<THostedGameSim> Hosted;
  std::unique_ptr<THost> Host;
  // The earlier log file name of each redirected channel, by channel number.
  std::map<int32_t, std::string> OldLogs;
  std::string OldAIFolder;
  std::vector<std::string> OldExt;
};

}  // namespace aitest
