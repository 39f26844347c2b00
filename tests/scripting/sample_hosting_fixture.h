// The shipped sample game and its orders in a game folder of the scratch folder, hosted with
// the sample module's events and includes: Load reads the host file, HostTurn hosts one turn.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "control/UGameSim.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "tests/host/sample_host_fixture.h"
#include "tests/scripting/script_fixture.h"

namespace scripttest {

class TSampleHostingTest : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    Names.emplace();
    SampleGame();
    EventsFolder = Module + "Events";
    IncludesFolder = Module + "Includes";
    GameDir = Dir / "Saves" / "Sample";
    hosttest::CopySampleGame(Module + "Saves", GameDir, true);
  }
  void TearDown() override {
    Names.reset();
    TScriptTest::TearDown();
  }
  void Load() {
    ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
    GameSim->DataType = dtHostFile;
  }
  bool HostTurn() {
    THostedGameSim Hosted(*GameSim);
    THost H(Hosted);
    bool Ok = H.LoadAndPreHost();
    for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
    return Ok && !H.Aborted;
  }

  std::filesystem::path GameDir;
  std::optional<hosttest::TSampleFileNames> Names;
};

}  // namespace scripttest
