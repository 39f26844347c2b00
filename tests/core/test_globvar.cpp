// Module selection and folder layout, with a fake executable folder, a fake documents folder
// and a private temporary folder for the fallbacks.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "platform/UDialogs.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Gives a native path in the program's own form with backslashes, as the path variables hold it.
std::string Prog(const fs::path& P) { return Plat::FromNative(P.string()); }

using qortest::WriteBytes;

// The shared base gives the private folder and a reporter that never ends the test program;
// the reporter's switches are then put at their start-up values.
class GlobVarTest : public qortest::TQorTest {
protected:
  // The base runs first because it provides Dir. Old values are saved before the code under test
  // can change them, and the temporary folder is redirected so that the fallback stays inside the
  // test folder.
  void SetUp() override {
    qortest::TQorTest::SetUp();
    Root = Dir;
    Exe = Root / "Game" / "bin";
    Docs = Root / "docs";
    Tmp = Root / "tmp";
    fs::create_directories(Exe);
    fs::create_directories(Docs);
    fs::create_directories(Tmp);
    const char* OldTmp = std::getenv("TMPDIR");
    HadTmp = OldTmp != nullptr;
    // Copied at once, since the setenv below may invalidate the pointer from getenv. HadTmp keeps
    // an unset variable apart from one that is set but empty.
    if (HadTmp) SavedTmp = OldTmp;
    setenv("TMPDIR", Tmp.c_str(), 1);
    Plat::SetExecutableFolder(Prog(Exe));
    Plat::SetDocumentsFolder(Prog(Docs));
    for (int32_t I = 0; I < LogChannelCount; ++I) SavedNames[static_cast<size_t>(I)] = LogFileName(I);
    // TearDown reads these by index, so a folder added or moved here must change there too.
    Saved = {ExePath, UserFolder, ModuleFolder, LogsFolder, SavesFolder, SettingsFolder, ReportFolder};
    SavedMode = UserFolderMode;
    SavedWritable = BaseFolderWritable;
    // InitPaths keeps a module folder that is already set, so a leftover one would hide the choice
    // under test.
    ModuleFolder.clear();
    Application.SetParams({});
    ResetReporterState();
    SavedAnswerer = Plat::DialogAnswerer();
    Plat::SetDialogAnswerer(&Answers);
  }

  // The scripted answerer is a member of the fixture, so the global pointer to it must be replaced
  // before the fixture is destroyed.
  void TearDown() override {
    Plat::SetDialogAnswerer(SavedAnswerer);
    Plat::SetExecutableFolder("");
    Plat::SetDocumentsFolder("");
    if (HadTmp)
      setenv("TMPDIR", SavedTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    ExePath = Saved[0];
    UserFolder = Saved[1];
    ModuleFolder = Saved[2];
    LogsFolder = Saved[3];
    SavesFolder = Saved[4];
    SettingsFolder = Saved[5];
    ReportFolder = Saved[6];
    UserFolderMode = SavedMode;
    BaseFolderWritable = SavedWritable;
    for (int32_t I = 0; I < LogChannelCount; ++I) SetLogFileName(I, SavedNames[static_cast<size_t>(I)]);
    Application.SetParams({});
    std::error_code Ec;
    // Gives the owner full rights to the test folder again before the base's TearDown; the
    // error_code form keeps a failure from throwing.
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, Ec);
    qortest::TQorTest::TearDown();
  }

  fs::path Root, Exe, Docs, Tmp;
  Plat::TScriptedAnswerer Answers;

private:
  bool HadTmp = false;
  std::string SavedTmp;
  std::array<std::string, LogChannelCount> SavedNames;
  std::array<std::string, 7> Saved;
  bool SavedMode = false;
  bool SavedWritable = true;
  Plat::TDialogAnswerer* SavedAnswerer = nullptr;
};

TEST_F(GlobVarTest, DefaultModuleBesideTheExecutable) {
  // With no ini file and no parameters the module is MXB. UserFolder is still worked out, from the
  // documents folder and the executable folder's name, but the mode stays off and nothing below
  // uses it.
  InitPaths();
  const std::string E = Prog(Exe) + "\\";
  EXPECT_EQ(ExePath, E);
  EXPECT_EQ(ExeFolderName, "bin");
  EXPECT_EQ(UserFolder, Prog(Docs) + "\\bin\\");
  EXPECT_FALSE(UserFolderMode);
  EXPECT_EQ(ModuleFolder, "MXB\\");
  // Pointers, so that the variables are compared as InitPaths left them. AILogsFolder ends in a
  // backslash while LogsFolder does not, which matters to code that appends a file name.
  const std::pair<const std::string*, std::string> Paths[] = {
      {&TerrainsFolder, E + "MXB\\GameData\\Terrains"},
      {&GameDataFolder, E + "MXB\\GameData"},
      {&AreasFile, E + "MXB\\GameData\\Areas.ini"},
      {&WeathersFolder, E + "MXB\\GameData\\Weathers"},
      {&TradeFolder, E + "MXB\\GameData"},
      {&GraphicsEventsFolder, E + "MXB\\Graphics\\Events"},
      {&MusicsFolder, E + "MXB\\Sounds"},
      {&AliasesFolder, E + "MXB\\Aliases"},
      {&ScriptIniFile, E + "MXB\\Scripts\\Script.ini"},
      {&ScriptBatchFile, E + "MXB\\Scripts\\scriptbatch.ini"},
      {&SavesName, "Saves"},
      {&BackupSuffix, "\\Backup"},
      {&SavesFolder, E + "MXB\\Saves"},
      {&LogsFolder, E + "MXB\\Logs"},
      {&AILogsFolder, E + "MXB\\Logs\\AI\\"},
      {&SettingsFolder, E + "MXB\\Settings"},
      {&LocalStringsMask, E + "MXB\\Settings\\LocalStrings*.csv"},
      {&ReportFolder, E + "MXB\\Scripts"},
      {&ScriptReportFile, E + "MXB\\Scripts\\ScriptReport.txt"},
      {&DICondReportPrefix, E + "MXB\\Scripts\\DICondReport"},
      {&ExtHost, "hst"},
      {&ExtReplay, "rpl"},
  };
  for (const auto& [Var, Want] : Paths) EXPECT_EQ(*Var, Want);
  EXPECT_EQ(ReportFolder, ScriptsFolder);
  // The folders written into exist; the write probe is gone; nothing else was created.
  EXPECT_TRUE(fs::is_directory(Exe / "MXB" / "Logs"));
  EXPECT_TRUE(fs::is_directory(Exe / "MXB" / "Saves"));
  EXPECT_TRUE(fs::is_directory(Exe / "MXB" / "Scripts"));
  // GameData is only computed as a path; a missing one is not created.
  EXPECT_FALSE(fs::exists(Exe / "MXB" / "GameData"));
  EXPECT_FALSE(fs::exists(Exe / "!"));
  EXPECT_TRUE(BaseFolderWritable);
  EXPECT_FALSE(Application.Terminated());
}

TEST_F(GlobVarTest, ModuleFolderRules) {
  // Each row gives the parameters, the content of ModPath.ini and the expected module. A -mod
  // parameter beats the file, and the file beats the default: "-MODCustom" with "Sample" in the
  // file gives Custom.
  struct TCase {
    std::vector<std::string> Params;
    const char* ModPathIni;  // nullptr: no file
    const char* Module;
  };
  const TCase Cases[] = {
      {{}, nullptr, "MXB\\"},
      {{}, "", "MXB\\"},                       // an empty file is no choice
      {{}, "Sample  \r\nIgnored\r\n", "Sample  \\"},  // first line, untrimmed
      {{}, "Lone\rIgnored", "Lone\\"},               // a lone CR ends the line too
      {{}, "Unix\nIgnored", "Unix\\"},
      {{"-mod  Custom  x"}, "Sample", "Custom\\"},  // second blank-separated word
      {{"-MODCustom"}, "Sample", "Custom\\"},       // from the fifth character on
      {{"xmod"}, nullptr, "\\"},
      {{"host", "game.hst"}, "Sample", "Sample\\"},
  };
  for (const TCase& C : Cases) {
    std::error_code Ec;
    // The file of the previous row would otherwise decide a row that wants none.
    fs::remove(Exe / "ModPath.ini", Ec);
    // A null pointer means no file at all, while an empty text writes an empty file; both rows
    // exist.
    if (C.ModPathIni) WriteBytes(Exe / "ModPath.ini", C.ModPathIni);
    ModuleFolder.clear();
    Application.SetParams(C.Params);
    InitUserFolders();
    EXPECT_EQ(ModuleFolder, C.Module) << (C.Params.empty() ? "" : C.Params[0]);
  }
}

TEST_F(GlobVarTest, ModPathParametersWinOverModPathIni) {
  // Holds a rival choice, so the last part of the test proves that the parameters win.
  WriteBytes(Exe / "ModPath.ini", "Sample\r\n");
  struct TCase {
    std::vector<std::string> Params;
    const char* Module;  // '' when the rule does not apply
  };
  // The rule needs exactly two parameters, the first being the whole word modpath in either case.
  // Closing backslashes are reduced to one, and a row that does not match leaves the folder empty.
  const TCase Cases[] = {
      {{"modpath", "Other"}, "Other\\"},
      {{"MODPATH", "Other\\\\"}, "Other\\"},
      {{"modpath", "Other", "x"}, ""},
      {{"modpathx", "Other"}, ""},
  };
  for (const TCase& C : Cases) {
    ModuleFolder.clear();
    Application.SetParams(C.Params);
    SetModuleFolderFromParams();
    EXPECT_EQ(ModuleFolder, C.Module);
  }
  Application.SetParams({"modpath", "Other"});
  ModuleFolder.clear();
  // Must run before InitPaths, which then keeps Other and does not take Sample from the file.
  SetModuleFolderFromParams();
  InitPaths();
  EXPECT_EQ(ModuleFolder, "Other\\");
  EXPECT_EQ(TerrainsFolder, Prog(Exe) + "\\Other\\GameData\\Terrains");
}

TEST_F(GlobVarTest, UserFolderMode) {
  // An empty file is enough: its presence turns the mode on.
  WriteBytes(Exe / "UserPath.ini", "");
  WriteBytes(Exe / "ModPath.ini", "Beside\r\n");
  // Both folders name a module; the one in the user folder wins over the one beside the
  // executable.
  WriteBytes(Docs / "bin" / "ModPath.ini", "Mine\r\n");
  InitPaths();
  const std::string E = Prog(Exe) + "\\", U = Prog(Docs) + "\\bin\\";
  EXPECT_TRUE(UserFolderMode);
  EXPECT_EQ(ModuleFolder, "Mine\\");
  // The mode splits the layout: game data and scripts are still read beside the executable, while
  // logs, saves, settings and reports go to the user folder.
  EXPECT_EQ(TerrainsFolder, E + "Mine\\GameData\\Terrains");
  EXPECT_EQ(ScriptsFolder, E + "Mine\\Scripts");
  EXPECT_EQ(LogsFolder, U + "Mine\\Logs");
  EXPECT_EQ(SavesFolder, U + "Mine\\Saves");
  EXPECT_EQ(SettingsFolder, U + "Mine\\Settings");
  EXPECT_EQ(ReportFolder, U + "Mine\\Scripts");
  EXPECT_TRUE(fs::is_directory(Docs / "bin" / "Mine" / "Logs"));
  EXPECT_FALSE(fs::exists(Docs / "bin" / "!"));
  // The module folder beside the executable is not created, since this mode writes nothing there.
  EXPECT_FALSE(fs::exists(Exe / "Mine"));
  // The start-up log files lie in the user folder.
  InitLogFiles();
  // These files lie directly in the user folder, not in the module's Logs folder.
  EXPECT_EQ(LogFileName(0), U + "!Profiler0.txt");
  EXPECT_EQ(LogFileName(5), U + "!Profiler5.txt");
  EndLog();
}

TEST_F(GlobVarTest, UserPathIniIsFoundWhateverItsCase) {
  // On a file system that tells case apart this is another name than UserPath.ini, so the lookup
  // has to compare without case.
  WriteBytes(Exe / "USERPATH.INI", "");
  InitUserFolders();
  EXPECT_TRUE(UserFolderMode);
}

TEST_F(GlobVarTest, UnwritableExecutableFolderFallsBackToTheTemporaryFolder) {
  // An executable folder where nothing can be created (its parent is a file, which stops
  // even a root user).
  WriteBytes(Root / "ReadOnly", "x");
  Plat::SetExecutableFolder(Prog(Root / "ReadOnly" / "bin"));
  InitPaths();
  // The effective user id in the name gives users who share a temporary folder separate fallback
  // folders.
  const std::string Private = "QOR-" + std::to_string(::geteuid());
  const std::string Fb = Prog(Tmp) + "\\" + Private + "\\";
  EXPECT_FALSE(BaseFolderWritable);
  // The fallback paths carry no module name: Logs, Saves and Scripts stand directly in the private
  // folder.
  EXPECT_EQ(LogsFolder, Fb + "Logs");
  EXPECT_EQ(AILogsFolder, Fb + "Logs\\AI\\");
  EXPECT_EQ(SavesFolder, Fb + "Saves");
  EXPECT_EQ(ReportFolder, Fb + "Scripts");
  EXPECT_EQ(ScriptReportFile, Fb + "Scripts\\ScriptReport.txt");
  EXPECT_TRUE(fs::is_directory(Tmp / Private / "Logs"));
  EXPECT_TRUE(fs::is_directory(Tmp / Private / "Saves"));
  // Only the user may write into the private folder.
  EXPECT_EQ(fs::status(Tmp / Private).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(Answers.Requests.empty());  // without any message
  EXPECT_FALSE(Application.Terminated());
  // The start-up log files follow the Logs folder.
  InitLogFiles();
  EXPECT_EQ(LogFileName(0), Fb + "Logs\\!Profiler0.txt");
  // Actually writes a line, to show that the backslash name leads to a real file in the fallback
  // folder.
  Log({"written"}, sevReport, false, true, 0);
  EXPECT_TRUE(fs::exists(Tmp / Private / "Logs" / "!Profiler0.txt"));
  EndLog();
}

TEST_F(GlobVarTest, NoLogsOrSavesFolderAnywhereIsCritical) {
  Plat::SetExecutableFolder(Prog(Root / "ReadOnly" / "bin"));
  WriteBytes(Root / "notafolder", "x");
  // The temporary folder is now a plain file, so no folder can be made below it and the fallback
  // fails as well.
  setenv("TMPDIR", (Root / "notafolder").c_str(), 1);
  InitPaths();
  // An assertion, because the next check reads the first request. A single message is expected,
  // and it names the Saves folder beside the executable.
  ASSERT_EQ(Answers.Requests.size(), 1u);  // DebugLevel is 1 at start-up: the values are shown
  // The folder that could not be made, as the platform writes it.
  EXPECT_EQ(Answers.Requests[0].Text,
            " Unable to create log&save directories, location: " + (Root / "ReadOnly" / "bin" / "MXB" / "Saves").string());
  // The program is asked to end through the terminated flag and is not halted on the spot, so
  // InitPaths returns and the checks can run.
  EXPECT_TRUE(Application.Terminated());
  EXPECT_FALSE(Application.Halted());
}

TEST_F(GlobVarTest, SpecialFolders) {
  EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), Prog(Docs));
  // A folder number that is not supported answers an empty text.
  EXPECT_EQ(GetSpecialFolder(26), "");
}

}  // namespace
