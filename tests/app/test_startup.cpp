// The program's command line: the background-hosting pass and the window path.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/UApplication.h"
#include "host/UHostPass.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "platform/UDialogs.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"

namespace {

namespace fs = std::filesystem;

class StartUpTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string T = (fs::temp_directory_path() / "qor_startup_XXXXXX").string();
    ASSERT_NE(::mkdtemp(T.data()), nullptr);
    Root = T;
    Exe = Root / "bin";
    // The shipped sample module beside a fake executable.
    fs::create_directories(Exe);
    fs::copy(fs::path(QOR_SOURCE_DIR) / "data" / "MXB", Exe / "MXB", fs::copy_options::recursive);
    fs::remove(Exe / "MXB" / "Saves" / "MXB_Sample.hst");  // the pass cannot load a game yet
    Plat::SetExecutableFolder(Plat::FromNative(Exe.string()));
    Plat::SetDocumentsFolder(Plat::FromNative((Root / "docs").string()));
    ModuleFolder.clear();
    Application.Reset();
    Application.SetHaltHandler([](int32_t) {});
    ResetReporterState();
    Saved = Plat::DialogAnswerer();
    Plat::SetDialogAnswerer(&Answers);
  }
  void TearDown() override {
    EndLog();
    for (int32_t I = 0; I < LogChannelCount; ++I) SetLogFileName(I, "");
    Plat::SetDialogAnswerer(Saved);
    Plat::SetExecutableFolder("");
    Plat::SetDocumentsFolder("");
    ModuleFolder.clear();
    Application.Reset();
    Application.SetParams({});
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
  fs::path Root, Exe;
  Plat::TScriptedAnswerer Answers;
  Plat::TDialogAnswerer* Saved = nullptr;
};

TEST_F(StartUpTest, HostPassWithoutAGameEndsWithTheMissingGameText) {
  Application.SetParams({"HOST", "Missing.hst"});
  std::ostringstream Out, Err;
  EXPECT_EQ(QorMain(Out, Err), ExitNoSavedGame);
  EXPECT_EQ(Out.str(), "");
  // One line naming the game as the user reads it, and the log.
  EXPECT_EQ(Err.str(), "qor: no saved game: " + (Exe / "MXB" / "Saves" / "Missing.hst").string() + " (log: " +
                           (Exe / "MXB" / "Logs" / "!Main log.txt").string() + ")\n");
  // The folder layout was built; the settings start-up moved the main log into the Logs
  // folder, which holds the text.
  EXPECT_TRUE(fs::is_directory(Exe / "MXB" / "Saves"));
  std::string Log;
  ASSERT_TRUE(Plat::ReadFile((Exe / "MXB" / "Logs" / "!Main log.txt").string(), Log));
  EXPECT_EQ(Log.find("(Reporting)  User:"), 10u);
  EXPECT_NE(Log.find("BgHosting                             Saved Game does not exists...  Exiting.\r\n"),
            std::string::npos);
  for (const auto& R : Answers.Requests) ADD_FAILURE() << R.Text;
  EXPECT_FALSE(Application.Halted());
}

TEST_F(StartUpTest, HostPassStopsWhenTheFolderLayoutFails) {
  // Neither the Logs folder nor its fallback can be made.
  { std::ofstream(Exe / "MXB" / "Logs") << "x"; }
  fs::path NotAFolder = Root / "file";
  { std::ofstream(NotAFolder) << "x"; }
  const char* Old = std::getenv("TMPDIR");
  std::string Keep = Old ? Old : "";
  setenv("TMPDIR", NotAFolder.c_str(), 1);
  Application.SetParams({"host", "game.hst"});
  std::ostringstream Out, Err;
  int32_t Code = QorMain(Out, Err);
  if (Old)
    setenv("TMPDIR", Keep.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(Code, ExitStartupFailed);
  EXPECT_EQ(Out.str(), "");
  // The folder that could not be made is named; no log was written.
  EXPECT_EQ(Err.str(), "qor: The hosting pass was ended before its job was done: a start-up step failed: " +
                           (Exe / "MXB" / "Logs").string() + " (no log written)\n");
  EXPECT_TRUE(Application.Terminated());
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_NE(Answers.Requests[0].Text.find("Unable to create log&save directories"), std::string::npos);
}

// A Logs folder that cannot be made beside the program: the logs go to the user's private
// folder of the temporary folder, and the pass says where, on standard error and in the log.
TEST_F(StartUpTest, LogsInThePrivateTemporaryFolderAreSaid) {
  { std::ofstream(Exe / "MXB" / "Logs") << "x"; }
  const fs::path Tmp = Root / "tmp";
  fs::create_directories(Tmp);
  const char* Old = std::getenv("TMPDIR");
  std::string Keep = Old ? Old : "";
  setenv("TMPDIR", Tmp.c_str(), 1);
  Application.SetParams({"host", "Missing.hst"});
  std::ostringstream Out, Err;
  const int32_t Code = QorMain(Out, Err);
  if (Old)
    setenv("TMPDIR", Keep.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(Code, ExitNoSavedGame);
  const fs::path Private = Tmp / ("QOR-" + std::to_string(::getuid()));
  const std::string Said = "a folder beside the program cannot be made: it is made in " + Private.string();
  EXPECT_NE(Err.str().find("qor: " + Said + "\n"), std::string::npos) << Err.str();
  // The failure's line names the log where it lies.
  EXPECT_NE(Err.str().find("(log: " + (Private / "Logs" / "!Main log.txt").string() + ")"), std::string::npos)
      << Err.str();
  std::string Log;
  ASSERT_TRUE(Plat::ReadFile((Private / "Logs" / "!Main log.txt").string(), Log));
  EXPECT_NE(Log.find(Said), std::string::npos) << Log;
}

// Answers No to every question, the default to every other box.
class TNoToQuestions : public Plat::TDialogAnswerer {
public:
  int32_t Answer(const Plat::TDialogRequest& R) override {
    return R.Type == Plat::mtConfirmation ? Plat::mrNo : Plat::DefaultAnswer(R.Buttons);
  }
};

TEST_F(StartUpTest, HostPassEndsWithTheLoadFailureWhenTheRunGoesOn) {
  // A second model with UID 3: the models fail their sequence check; the user chooses to
  // go on at every question, so the pass itself stops on the failed load.
  { std::ofstream(Exe / "MXB" / "GameData" / "Models" / "99_Duplicate.mdl") << "UID = 3\r\nName = Duplicate\r\n"; }
  TNoToQuestions No;
  Plat::SetDialogAnswerer(&No);
  Application.SetParams({"host", "MXB_Sample.hst"});
  std::ostringstream Out, Err;
  EXPECT_EQ(QorMain(Out, Err), ExitLoadFailed);
  EXPECT_EQ(Out.str(), "");
  EXPECT_EQ(Err.str().rfind("qor: The module could not be loaded: " + (Exe / "MXB").string() + " (log: ", 0), 0u)
      << Err.str();
  EXPECT_FALSE(Application.Halted());
  std::string Log;
  ASSERT_TRUE(Plat::ReadFile((Exe / "MXB" / "Logs" / "!Main log.txt").string(), Log));
  EXPECT_NE(Log.find("Error(s) while checking datas, the application will now terminate."), std::string::npos);
  EXPECT_NE(Log.find("The module could not be loaded.  Exiting."), std::string::npos);
  // No unit definitions are read over failed models.
  EXPECT_EQ(Log.find("TListUnitDefs.Create"), std::string::npos);
}

// The command line: help and version on standard output with exit 0; anything the program
// cannot run, the window's commands included, gets the usage text (or the reason) on standard
// error and the usage exit code; nothing is started for them.
TEST_F(StartUpTest, CommandLineWithoutAHostPass) {
  struct TCase {
    std::vector<std::string> Params;
    int32_t Code;
    const char* Out;     // a text of standard output ('' when it must be empty)
    const char* Err;     // a text of standard error ('' when it must be empty)
    const char* Module;  // the module folder taken
  };
  const TCase Cases[] = {
      {{}, ExitDone, "Usage: qor host <saved game>", "", ""},
      {{"--help"}, ExitDone, "Exit codes:", "", ""},
      {{"-h"}, ExitDone, "  64  ", "", ""},
      {{"--version"}, ExitDone, "Qor engine 1.0\n", "", ""},
      {{"host"}, ExitUsage, "", "qor: host needs the saved game to host\nUsage: qor host", ""},
      {{"host", "a.hst", "b.hst"}, ExitUsage, "", "qor: host takes one saved game\nUsage:", ""},
      {{"hots", "a.hst"}, ExitUsage, "", "qor: unknown command: hots\nUsage:", ""},
      {{"--hepl"}, ExitUsage, "", "qor: unknown command: --hepl\n", ""},
      {{"modpath", "Other"}, ExitUsage, "", "only the background-hosting pass is available", "Other\\"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Params.empty() ? std::string("(none)") : C.Params[0]);
    ModuleFolder.clear();
    Application.SetParams(C.Params);
    std::ostringstream Out, Err;
    EXPECT_EQ(QorMain(Out, Err), C.Code);
    if (*C.Out) {
      EXPECT_NE(Out.str().find(C.Out), std::string::npos) << Out.str();
    } else {
      EXPECT_EQ(Out.str(), "");
    }
    if (*C.Err) {
      EXPECT_NE(Err.str().find(C.Err), std::string::npos) << Err.str();
    } else {
      EXPECT_EQ(Err.str(), "");
    }
    EXPECT_EQ(ModuleFolder, C.Module);
  }
  EXPECT_FALSE(fs::exists(Exe / "MXB" / "Logs"));  // nothing was started
}

}  // namespace
