// The shipped sample game in a game folder of a scratch module: the host log on channel 1 in
// the scratch folder, the module's file extensions, the sample module loaded, the shipped host
// file copied into Saves/Sample. Derived fixtures load it (Load) when they are ready.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "host/UHostFiles.h"
#include "tests/control/gamefile_fixture.h"

namespace hosttest {

// The file extensions and backup suffix of a hosted game folder, put back when it ends.
struct TSampleFileNames {
  TSampleFileNames() : Old{ExtHost, ExtScenario, ExtTurn, ExtOrders, BackupSuffix} {
    ExtHost = "hst";
    ExtScenario = "scn";
    ExtTurn = "trn";
    ExtOrders = "ord";
    BackupSuffix = "\\Backup";
  }
  ~TSampleFileNames() {
    ExtHost = Old[0];
    ExtScenario = Old[1];
    ExtTurn = Old[2];
    ExtOrders = Old[3];
    BackupSuffix = Old[4];
  }
  TSampleFileNames(const TSampleFileNames&) = delete;
  TSampleFileNames& operator=(const TSampleFileNames&) = delete;
  std::vector<std::string> Old;
};

// The shipped sample's files copied into GameDir: the host file, or every file of its folder
// (the orders files too).
inline void CopySampleGame(const std::string& SavesFolder, const std::filesystem::path& GameDir, bool AllFiles) {
  std::filesystem::create_directories(GameDir);
  if (!AllFiles) {
    std::filesystem::copy_file(std::filesystem::path(SavesFolder) / "MXB_Sample.hst", GameDir / "MXB_Sample.hst");
    return;
  }
  for (const auto& E : std::filesystem::directory_iterator(SavesFolder))
    if (E.is_regular_file()) std::filesystem::copy_file(E.path(), GameDir / E.path().filename());
}

class TSampleHostTest : public gamefiletest::TSampleModuleTest {
protected:
  static std::string SampleModule() { return std::string(QOR_SOURCE_DIR) + "/data/MXB/"; }
  static std::string SampleHostFile() { return SampleModule() + "Saves/MXB_Sample.hst"; }

  void SetUp() override {
    TSampleModuleTest::SetUp();
    FlushChannel(1);
    OldHostLog = LogFileName(1);
    SetLogFileName(1, (Dir / "log1.txt").string());
    Names.emplace();
    std::string Why;
    ASSERT_TRUE(LoadModuleForGame(SampleModule(), Why)) << Why;
    GameDir = Dir / "Saves" / "Sample";
    CopySampleGame(SampleModule() + "Saves", GameDir, false);
  }
  void TearDown() override {
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    Names.reset();
    TSampleModuleTest::TearDown();
  }
  void Load() {
    ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
    GameSim->DataType = dtHostFile;
  }

  std::filesystem::path GameDir;
  std::string OldHostLog;
  std::optional<TSampleFileNames> Names;
};

}  // namespace hosttest
