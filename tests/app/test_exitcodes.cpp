// The exit status of the built program tells whether its job was done, and why not; the
// module data and the game simulation end cleanly on a halt.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/wait.h>

#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "database/UMap.h"
#include "database/UModuleData.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"
#include "tests/app/scratch_install.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// A scratch installation: the program and a copy of the sample module beside it.
class ExitCodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Root = qortest::MakeTempDir();
    ASSERT_FALSE(Root.empty());
    Bin = apptest::InstallProgram(Root);
    fs::remove(Bin / "MXB" / "Saves" / "MXB_Sample.hst");  // each case lays out its own saves
  }
  void TearDown() override {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }

  // Runs "qor host <Game>" in the scratch folder; answers the exit code, Output gets what it
  // wrote to standard output.
  int Run(const std::string& Game, std::string& Output) const {
    const std::string Cmd = "cd '" + Bin.string() + "' && ./qor host '" + Game + "' 2>/dev/null";
    FILE* P = ::popen(Cmd.c_str(), "r");
    if (!P) return -1;
    char Buf[512];
    size_t N;
    Output.clear();
    while ((N = std::fread(Buf, 1, sizeof Buf, P)) > 0) Output.append(Buf, N);
    const int Status = ::pclose(P);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }

  std::string MainLog() const { return qortest::ReadBytes(Bin / "MXB" / "Logs" / "!Main log.txt"); }

  fs::path Root, Bin;
};

TEST_F(ExitCodeTest, EachCauseHasItsOwnExitCode) {
  const fs::path Module = fs::path("MXB");
  struct TCase {
    const char* Name;
    std::function<void(const fs::path& Bin)> Prepare;
    int Code;
    const char* Output;   // the start of what the program wrote
    const char* LogLine;  // a text of the main log ('' when no log is expected)
    const char* Game = nullptr;  // the saved game named (MXB_Sample.hst when nil)
  };
  auto WriteFile = [](const fs::path& F, const std::string& Text) {
    std::ofstream(F, std::ios::binary) << Text;
  };
  // A second model with UID 3: the models fail their sequence check.
  auto DuplicateModel = [&](const fs::path& B) {
    WriteFile(B / Module / "GameData" / "Models" / "99_Duplicate.mdl", "UID = 3\r\nName = Duplicate\r\n");
  };
  const TCase Cases[] = {
      {"no saved game", [](const fs::path&) {}, ExitNoSavedGame, "Saved Game does not exists...  Exiting.",
       "BgHosting                             Saved Game does not exists...  Exiting.", "Missing.hst"},
      {"a saved game that cannot be read",
       [&](const fs::path& B) {
         fs::create_directories(B / Module / "Saves");
         WriteFile(B / Module / "Saves" / "Broken.hst", "x");
       },
       ExitGameNotLoaded, "", "The saved game could not be loaded:", "Broken.hst"},
      // Without its strings the run goes on (one critical report while the switches are still
      // at their start values), and then finds no saved game.
      {"empty Settings folder",
       [&](const fs::path& B) {
         for (const auto& E : fs::directory_iterator(B / Module / "Settings")) fs::remove_all(E.path());
       },
       ExitNoSavedGame, "Saved Game does not exists...  Exiting.", "ULocalize.LoadLocalStrings, file not",
       "Missing.hst"},
      // The pass runs with the reporter's start switches: each critical report shows its
      // values, and the second one asks whether to stop. Nobody answers: the default Yes ends
      // the run before the loader's failure reaches the pass, and the log and the exit
      // status say so.
      {"models fail the sequence check", DuplicateModel, ExitUnattendedAnswer, "",
       "Unattended run: the default answer of the question above ends the run"},
      // Only files of the Saves folder are hosted: a path that leaves it is no saved game.
      {"a path out of the Saves folder",
       [&](const fs::path& B) { WriteFile(B / Module / "Outside.hst", "x"); },
       ExitNoSavedGame, "Saved Game does not exists...  Exiting.", "Saved Game does not exists", "../Outside.hst"},
      {"missing module folder", [&](const fs::path& B) { fs::remove_all(B / Module); }, ExitNoModuleFolder,
       "The module folder does not exist: ", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    C.Prepare(Bin);
    std::string Out;
    EXPECT_EQ(Run(C.Game ? C.Game : "MXB_Sample.hst", Out), C.Code);
    EXPECT_EQ(Out.rfind(C.Output, 0), 0u) << Out;
    if (*C.LogLine) {
      EXPECT_NE(MainLog().find(C.LogLine), std::string::npos) << MainLog();
    } else {
      // Nothing was made up in place of the missing module.
      EXPECT_FALSE(fs::exists(Bin / Module));
    }
  }
}

// The module's definitions and a game simulation on them, then a halt: the game simulation
// goes first, the definitions after it, and the process ends with the code asked for (a
// sanitizer report would change the exit code).
TEST(ModuleLifetime, HaltWithModuleAndGameSimulationEndsWithTheCodeAskedFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const fs::path Root = qortest::MakeTempDir();
        fs::copy(fs::path(QOR_SOURCE_DIR) / "data" / "MXB", Root / "MXB", fs::copy_options::recursive);
        Plat::SetExecutableFolder(Plat::FromNative(Root.string()));
        ModuleFolder.clear();
        InitPaths();
        const bool Loaded = LoadModule(ExePath + ModuleFolder, nullptr) && LoadGameWorldDefinitions();
        CreateGameSim();
        std::error_code Ec;
        fs::remove_all(Root, Ec);
        Application.SetHaltHandler(nullptr);
        Application.Halt(Loaded && GameSim && RegionDefs ? 42 : 1);
      },
      ::testing::ExitedWithCode(42), "");
  // In this process nothing was loaded.
  EXPECT_EQ(RegionDefs, nullptr);
}

TEST(ModuleLifetime, FreeingClearsEveryGlobalName) {
  TModuleData Data;
  Data.SetRegionDefs(std::make_unique<TMap>());
  EXPECT_NE(RegionDefs, nullptr);
  Data.Free();
  EXPECT_EQ(RegionDefs, nullptr);
}

}  // namespace
