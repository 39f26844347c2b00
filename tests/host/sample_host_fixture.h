// The shipped sample game in a game folder of a scratch module: the host log on channel 1 in
// the scratch folder, the module's file extensions, the sample module loaded, the shipped host
// file copied into Saves/Sample. Derived fixtures load it (Load) when they are ready.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "host/UHostFiles.h"
#include "tests/control/gamefile_fixture.h"

namespace hosttest {

class TSampleHostTest : public gamefiletest::TSampleModuleTest {
protected:
  static std::string SampleModule() { return std::string(QOR_SOURCE_DIR) + "/data/MXB/"; }
  static std::string SampleHostFile() { return SampleModule() + "Saves/MXB_Sample.hst"; }

  void SetUp() override {
    TSampleModuleTest::SetUp();
    FlushChannel(1);
    OldHostLog = LogFileName(1);
    SetLogFileName(1, (Dir / "log1.txt").string());
    OldExt = {ExtHost, ExtScenario, ExtTurn, ExtOrders, BackupSuffix};
    ExtHost = "hst";
    ExtScenario = "scn";
    ExtTurn = "trn";
    ExtOrders = "ord";
    BackupSuffix = "\\Backup";
    std::string Why;
    ASSERT_TRUE(LoadModuleForGame(SampleModule(), Why)) << Why;
    GameDir = Dir / "Saves" / "Sample";
    std::filesystem::create_directories(GameDir);
    std::filesystem::copy_file(SampleHostFile(), GameDir / "MXB_Sample.hst");
  }
  void TearDown() override {
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    ExtHost = OldExt[0];
    ExtScenario = OldExt[1];
    ExtTurn = OldExt[2];
    ExtOrders = OldExt[3];
    BackupSuffix = OldExt[4];
    TSampleModuleTest::TearDown();
  }
  void Load() {
    ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
    GameSim->DataType = dtHostFile;
  }

  std::filesystem::path GameDir;
  std::string OldHostLog;
  std::vector<std::string> OldExt;
};

}  // namespace hosttest
