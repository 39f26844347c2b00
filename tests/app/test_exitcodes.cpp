// The exit status of the built program tells whether its job was done, and why not; the
// module data and the game simulation end cleanly on a halt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
  // wrote to standard output, Errors what it wrote to standard error.
  int Run(const std::string& Game, std::string& Output, std::string* Errors = nullptr) const {
    const fs::path ErrFile = Root / "stderr.txt";
    const std::string Cmd = "cd '" + Bin.string() + "' && ./qor host '" + Game + "' 2>'" + ErrFile.string() + "'";
    FILE* P = ::popen(Cmd.c_str(), "r");
    if (!P) return -1;
    char Buf[512];
    size_t N;
    Output.clear();
    while ((N = std::fread(Buf, 1, sizeof Buf, P)) > 0) Output.append(Buf, N);
    const int Status = ::pclose(P);
    if (Errors) *Errors = qortest::ReadBytes(ErrFile);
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
    const char* Output;   // the start of the one line the program wrote on standard error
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
      {"no saved game", [](const fs::path&) {}, ExitNoSavedGame, "qor: no saved game: ",
       "BgHosting                             Saved Game does not exists...  Exiting.", "Missing.hst"},
      {"a saved game that cannot be read",
       [&](const fs::path& B) {
         fs::create_directories(B / Module / "Saves");
         WriteFile(B / Module / "Saves" / "Broken.hst", "x");
       },
       ExitGameNotLoaded, "qor: The saved game could not be loaded: ", "The saved game could not be loaded:",
       "Broken.hst"},
      // Without its strings the run goes on (one critical report while the switches are still
      // at their start values), and then finds no saved game.
      {"empty Settings folder",
       [&](const fs::path& B) {
         for (const auto& E : fs::directory_iterator(B / Module / "Settings")) fs::remove_all(E.path());
       },
       ExitNoSavedGame, "qor: no saved game: ", "ULocalize.LoadLocalStrings, file not",
       "Missing.hst"},
      // The pass runs with the reporter's start switches: each critical report shows its
      // values, and the second one asks whether to stop. Nobody answers: the default Yes ends
      // the run before the loader's failure reaches the pass, and the log and the exit
      // status say so.
      {"models fail the sequence check", DuplicateModel, ExitUnattendedAnswer,
       "qor: a question's default answer ended the unattended run: ",
       "Unattended run: the default answer of the question above ends the run"},
      // Only files of the Saves folder are hosted: a path that leaves it is no saved game.
      {"a path out of the Saves folder",
       [&](const fs::path& B) { WriteFile(B / Module / "Outside.hst", "x"); },
       ExitNoSavedGame, "qor: no saved game: ", "Saved Game does not exists", "../Outside.hst"},
      {"missing module folder", [&](const fs::path& B) { fs::remove_all(B / Module); }, ExitNoModuleFolder,
       "qor: The module folder does not exist: ", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    C.Prepare(Bin);
    std::string Out, Err;
    EXPECT_EQ(Run(C.Game ? C.Game : "MXB_Sample.hst", Out, &Err), C.Code);
    EXPECT_EQ(Out, "");
    // One line on standard error: the cause, the file concerned, where the log lies.
    const size_t LastLine = Err.rfind('\n', Err.size() - (Err.empty() ? 0 : 2));
    const std::string Line = LastLine == std::string::npos ? Err : Err.substr(LastLine + 1);
    EXPECT_EQ(Line.rfind(C.Output, 0), 0u) << Err;
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    EXPECT_EQ(Line.find('\\'), std::string::npos) << Line;
    if (*C.LogLine) {
      EXPECT_NE(MainLog().find(C.LogLine), std::string::npos) << MainLog();
      EXPECT_NE(Line.find("(log: " + (Bin / Module / "Logs" / "!Main log.txt").string() + ")"), std::string::npos)
          << Line;
    } else {
      EXPECT_NE(Line.find("(no log written)"), std::string::npos) << Line;
      // Nothing was made up in place of the missing module.
      EXPECT_FALSE(fs::exists(Bin / Module));
    }
  }
}

// Runs the program with Args (shell words) in the scratch folder; the exit code, both outputs.
int RunArgs(const fs::path& Root, const fs::path& Bin, const std::string& Args, std::string& Out, std::string& Err,
            const std::string& Before = "") {
  const fs::path ErrFile = Root / "stderr.txt";
  const std::string Cmd = "cd '" + Bin.string() + "' && " + Before + "./qor " + Args + " 2>'" + ErrFile.string() + "'";
  FILE* P = ::popen(Cmd.c_str(), "r");
  if (!P) return -1;
  char Buf[512];
  size_t N;
  Out.clear();
  while ((N = std::fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
  const int Status = ::pclose(P);
  Err = qortest::ReadBytes(ErrFile);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// The built program's command line: help and version on standard output with exit 0, a
// command line it cannot run with the usage text on standard error and its own exit code.
TEST_F(ExitCodeTest, UsageAndVersion) {
  struct TCase {
    const char* Args;
    int Code;
    const char* Out;  // a text of standard output; '' when it must be empty
    const char* Err;  // a text of standard error; '' when it must be empty
  };
  const TCase Cases[] = {
      {"", 0, "Usage: qor host <saved game>", ""},
      {"--help", 0, "Exit codes:", ""},
      {"-h", 0, "Usage: qor host", ""},
      {"--version", 0, "Qor engine", ""},
      {"host", ExitUsage, "", "Usage: qor host"},
      {"host a.hst b.hst", ExitUsage, "", "qor: host takes one saved game"},
      {"hots MXB_Sample.hst", ExitUsage, "", "qor: unknown command: hots"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args);
    std::string Out, Err;
    EXPECT_EQ(RunArgs(Root, Bin, C.Args, Out, Err), C.Code);
    if (*C.Out) {
      EXPECT_NE(Out.find(C.Out), std::string::npos) << Out;
    } else {
      EXPECT_EQ(Out, "");
    }
    if (*C.Err) {
      EXPECT_NE(Err.find(C.Err), std::string::npos) << Err;
    } else {
      EXPECT_EQ(Err, "");
    }
  }
  EXPECT_FALSE(fs::exists(Bin / "MXB" / "Logs"));  // no pass was started
}

// A log that cannot be written (here: beyond the process's file-size limit, since the tests
// may run with every access right) ends the run at once with 1 and one line naming that log.
TEST_F(ExitCodeTest, ALogThatCannotBeWrittenIsNamed) {
  std::string Out, Err;
  EXPECT_EQ(RunArgs(Root, Bin, "host Missing.hst", Out, Err, "ulimit -f 1; "), ExitLogFileFailed) << Err;
  EXPECT_EQ(Err, "qor: a log file could not be written: " + (Bin / "MXB" / "Logs" / "!Main log.txt").string() + "\n");
}

// A game whose factions the module does not define (its faction definitions folder emptied)
// is not loaded: exit 3, the missing definitions named in the log, nothing written.
TEST_F(ExitCodeTest, AGameOfFactionsTheModuleDoesNotDefineIsRefused) {
  const fs::path GameDir = Bin / "MXB" / "Saves" / "Game";
  fs::create_directories(GameDir);
  fs::copy_file(fs::path(QOR_SOURCE_DIR) / "data" / "MXB" / "Saves" / "MXB_Sample.hst", GameDir / "MXB_Sample.hst");
  for (const auto& E : fs::directory_iterator(Bin / "MXB" / "GameData" / "Factions")) fs::remove_all(E.path());
  std::string Out, Err;
  EXPECT_EQ(RunArgs(Root, Bin, "host Game/MXB_Sample.hst", Out, Err), ExitGameNotLoaded);
  EXPECT_EQ(Err.rfind("qor: The saved game could not be loaded: " + (GameDir / "MXB_Sample.hst").string(), 0), 0u)
      << Err;
  EXPECT_NE(MainLog().find("The module holds no faction definition of UID 0, 1, 2, 3"), std::string::npos)
      << MainLog();
  std::vector<std::string> Files;
  for (const auto& E : fs::directory_iterator(GameDir)) Files.push_back(E.path().filename().string());
  EXPECT_EQ(Files, std::vector<std::string>{"MXB_Sample.hst"});
}

// A game named with other letter cases than on disk is hosted in its folder on disk, and every
// file written takes the names on disk.
TEST_F(ExitCodeTest, AGameNamedInOtherCasesIsWrittenUnderItsNamesOnDisk) {
  const fs::path Saves = Bin / "MXB" / "Saves";
  const fs::path GameDir = Saves / "Game";
  fs::create_directories(GameDir);
  fs::copy_file(fs::path(QOR_SOURCE_DIR) / "data" / "MXB" / "Saves" / "MXB_Sample.hst", GameDir / "MXB_Sample.hst");
  std::string Out, Err;
  ASSERT_EQ(RunArgs(Root, Bin, "host game/mxb_sample.HST", Out, Err), 0) << Err << MainLog();
  EXPECT_EQ(Err, "");
  for (const auto& E : fs::recursive_directory_iterator(Saves)) {
    const std::string Name = E.path().filename().string();
    EXPECT_EQ(Name.find("mxb_sample"), std::string::npos) << E.path();
    EXPECT_EQ(Name.find("game"), std::string::npos) << E.path();
  }
  EXPECT_TRUE(fs::exists(GameDir / "Backup1" / "MXB_Sample - Turn1.tag"));
  int TurnFiles = 0;
  for (const auto& E : fs::directory_iterator(GameDir))
    if (E.path().extension() == ".trn") ++TurnFiles;
  EXPECT_EQ(TurnFiles, 4);
}

// The module placed by the build keeps the shipped files' times: a second placement copies
// nothing, and a second hosting on it loads without a warning.
TEST(ModulePlacement, ASecondBuildAndRunFindTheModuleUnchanged) {
  const fs::path Root = qortest::MakeTempDir();
  ASSERT_FALSE(Root.empty());
  const fs::path Bin = Root / "bin";
  fs::create_directories(Bin);
  std::error_code Ec;
  fs::create_hard_link(QOR_PROGRAM, Bin / "qor", Ec);
  if (Ec) fs::copy_file(QOR_PROGRAM, Bin / "qor");
  const std::string Place = "'" + std::string(QOR_CMAKE) + "' -DSRC='" + QOR_SOURCE_DIR + "/data' -DDST='" +
                            Bin.string() + "' -P '" + QOR_SOURCE_DIR + "/app/place-module.cmake' 2>&1";
  auto Placed = [&Place]() {
    std::string Out;
    FILE* P = ::popen(Place.c_str(), "r");
    if (!P) return std::string("popen failed");
    char Buf[512];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
    return ::pclose(P) == 0 ? Out : "failed: " + Out;
  };
  EXPECT_NE(Placed().find("Placed "), std::string::npos);
  const fs::path Model = Bin / "MXB" / "GameData" / "Models";
  ASSERT_TRUE(fs::is_directory(Model));
  const fs::path AModel = fs::directory_iterator(Model)->path();
  EXPECT_EQ(fs::last_write_time(AModel),
            fs::last_write_time(fs::path(QOR_SOURCE_DIR) / "data" / "MXB" / "GameData" / "Models" / AModel.filename()));
  EXPECT_EQ(Placed(), "");

  auto HostOnce = [&]() {
    const fs::path GameDir = Bin / "MXB" / "Saves" / "Run";
    fs::remove_all(GameDir);
    fs::create_directories(GameDir);
    fs::copy_file(Bin / "MXB" / "Saves" / "MXB_Sample.hst", GameDir / "MXB_Sample.hst");
    std::string Out, Err;
    EXPECT_EQ(RunArgs(Root, Bin, "host Run/MXB_Sample.hst", Out, Err), 0) << Err;
    return qortest::ReadBytes(Bin / "MXB" / "Logs" / "!Main log.txt");
  };
  HostOnce();
  // The run wrote its own settings back (kept); no shipped file was copied again.
  EXPECT_EQ(Placed().find("Placed "), std::string::npos);
  const std::string Second = HostOnce();
  EXPECT_EQ(Second.find("[Warning"), std::string::npos) << Second;
  EXPECT_NE(Second.find("Turn hosted:"), std::string::npos) << Second;

  // A copy changed beside the program after the shipped file is kept and named.
  qortest::WriteBytes(AModel, qortest::ReadBytes(AModel) + "\r\n");
  EXPECT_NE(Placed().find("Kept " + AModel.string()), std::string::npos);
  fs::remove_all(Root, Ec);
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
