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
  std::ostringstream Out;
  EXPECT_EQ(QorMain(Out), ExitNoSavedGame);
  EXPECT_EQ(Out.str(), "Saved Game does not exists...  Exiting.\n");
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
  std::ostringstream Out;
  int32_t Code = QorMain(Out);
  if (Old)
    setenv("TMPDIR", Keep.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(Code, ExitStartupFailed);
  EXPECT_EQ(Out.str(), "The hosting pass was ended before its job was done (exit code 8).\n");
  EXPECT_TRUE(Application.Terminated());
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_NE(Answers.Requests[0].Text.find("Unable to create log&save directories"), std::string::npos);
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
  std::ostringstream Out;
  EXPECT_EQ(QorMain(Out), ExitLoadFailed);
  EXPECT_EQ(Out.str(), "The module could not be loaded.\n");
  EXPECT_FALSE(Application.Halted());
  std::string Log;
  ASSERT_TRUE(Plat::ReadFile((Exe / "MXB" / "Logs" / "!Main log.txt").string(), Log));
  EXPECT_NE(Log.find("Error(s) while checking datas, the application will now terminate."), std::string::npos);
  EXPECT_NE(Log.find("The module could not be loaded.  Exiting."), std::string::npos);
  // No unit definitions are read over failed models.
  EXPECT_EQ(Log.find("TListUnitDefs.Create"), std::string::npos);
}

TEST_F(StartUpTest, WithoutHostOnlyTheHostingPassIsAvailable) {
  struct TCase {
    std::vector<std::string> Params;
    const char* Module;
  };
  const TCase Cases[] = {
      {{}, ""},
      {{"modpath", "Other"}, "Other\\"},
      {{"host"}, ""},
  };
  for (const TCase& C : Cases) {
    ModuleFolder.clear();
    Application.SetParams(C.Params);
    std::ostringstream Out;
    EXPECT_EQ(QorMain(Out), 0);
    EXPECT_NE(Out.str().find("only the background-hosting pass is available"), std::string::npos);
    EXPECT_EQ(ModuleFolder, C.Module);
  }
  EXPECT_FALSE(fs::exists(Exe / "MXB" / "Logs"));  // nothing was started
}

}  // namespace
