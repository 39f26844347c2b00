/*
 * Runs the settings start-up against small option files and checks what it leaves behind: the
 * emptied log folder, the main log, the loaded settings and texts, and the window and screen
 * sizes. Most tests write their files under the test's own folder, point the global folder names
 * there, call StartUp or one of its steps, and then read the global settings. Display access goes
 * through replaceable hooks, so a mode switch is only recorded in file variables. Because all of
 * this is global state, the fixture saves it before each test and puts it back afterwards. The
 * system queries at the end need none of that and run without the fixture.
 */
#include <gtest/gtest.h>

#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/USysInfo.h"
#include "platform/UFileSystem.h"
#include "test_settings_util.h"

using settest::TSettingsTest;

namespace {
// The hook functions have no object to keep results in, so the last mode request lives here. Tests
// zero the counter before a load to count only that load's calls.
int32_t ModeCalls = 0;
int32_t ModeWidth = 0, ModeHeight = 0, ModeFrequency = 0;

// Stands for a display of 1920 x 1080; the true result tells the caller that the size is valid.
bool Desktop(int32_t& W, int32_t& H) {
  W = 1920;
  H = 1080;
  return true;
}
// Records the request and reports success without touching the real display.
bool SwitchMode(int32_t W, int32_t H, int32_t F) {
  ++ModeCalls;
  ModeWidth = W;
  ModeHeight = H;
  ModeFrequency = F;
  return true;
}
}  // namespace

// A folder layout of its own: Logs and Settings folders under the test's folder.
class StartUp : public TSettingsTest {
protected:
  void SetUp() override {
    TSettingsTest::SetUp();
    OldLogs = LogsFolder;
    OldSettings = SettingsFolder;
    OldMask = LocalStringsMask;
    LogsFolder = settest::ProgramPath(Dir / "Out" / "Logs");
    SettingsFolder = settest::ProgramPath(Dir / "Out" / "Settings");
    LocalStringsMask = SettingsFolder + "\\LocalStrings*.csv";
    // Just the Logs folder is made here. MissingSettingsFolder relies on the Settings folder not
    // existing until a test writes into it.
    std::filesystem::create_directories(Dir / "Out" / "Logs");
    OldHooks = USettings::DisplayHooks;
    // With empty hooks there is no display to ask, so a test that needs a desktop size or a mode
    // switch must set its own.
    USettings::DisplayHooks = {};
    ModeCalls = 0;
  }
  // This fixture's globals go back first; the base then flushes log channels 1 to 3, gives them
  // their old names and resets the settings.
  void TearDown() override {
    USettings::DisplayHooks = OldHooks;
    LogsFolder = OldLogs;
    SettingsFolder = OldSettings;
    LocalStringsMask = OldMask;
    TSettingsTest::TearDown();
  }
  void Display(const std::string& Text) { Write("Out/Settings/Display.opt", Text); }
  // Runs the display step alone, from whatever SettingsFolder names at the time, so a test can
  // change the folder between loads.
  void LoadDisplay() {
    USettings::LoadDisplayOptions(SettingsFolder + "\\Display.opt");
  }
  std::string OldLogs, OldSettings, OldMask;
  USettings::TDisplayHooks OldHooks;
};

TEST_F(StartUp, GoldenMainLogAndEmptiedLogsFolder) {
  // Files at three depths and one beside the folder: emptying must delete the first three, keep
  // the subfolders themselves and leave the neighbour alone.
  Write("Out/Logs/old log.txt", "old\r\n");
  Write("Out/Logs/AI/dump1.txt", "x");
  Write("Out/Logs/AI/Deeper/dump2.txt", "x");
  Write("Out/Keep.txt", "beside the Logs folder");
  Write("Out/Settings/General.opt", "cbtHitCoef = 250\r\nweaAdvancedTerrains = 0\r\n");
  Write("Out/Settings/Display.opt", "ScreenWidth = 1024\r\n");
  Write("Out/Settings/LocalStrings.csv", "strYes;Yes\r\n");

  EXPECT_TRUE(USettings::StartUp());

  EXPECT_FALSE(std::filesystem::exists(Dir / "Out/Logs/old log.txt"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "Out/Logs/AI/dump1.txt"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "Out/Logs/AI/Deeper/dump2.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(Dir / "Out/Logs/AI/Deeper"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "Out/Keep.txt"));

  EXPECT_EQ(LogFileName(0), LogsFolder + "\\!Main log.txt");
  EXPECT_EQ(LogFileName(1), LogsFolder + "\\!HostLog.txt");
  EXPECT_EQ(LogFileName(2), LogsFolder + "\\!BattleLog.txt");
  EXPECT_EQ(LogFileName(3), LogsFolder + "\\!AILog.txt");

  // The channel is flushed before its file is read, so that lines still held back are not missed.
  FlushChannel(0);
  std::vector<std::string> Log = settest::LogLines(Dir / "Out/Logs/!Main log.txt");
  // The label and first value fill 50 characters together. The label with its two blanks takes 13,
  // so "USettings.LoadSettings " with its 23 characters gets 14 more blanks before the counts
  // follow.
  auto Padded = [](const std::string& S) { return PadText("(Reporting)  " + S, 50, ' '); };
  // A path in the log is in the platform's form.
  const std::string Strings = Plat::ToNative(SettingsFolder + "\\LocalStrings.csv");
  std::vector<std::string> Golden = {
      "(Reporting)  User: " + USysInfo::GetUserName() + " Computer: " + USysInfo::GetComputerName(),
      Padded("Loading general settings"),
      Padded("USettings.LoadSettings ") + " 2  settings loaded, out of  2  settings files.",
      Padded("Loading Localized Strings"),
      Padded("System local strings loaded from") + " " + Strings,
      Padded("Loading Display Options"),
      Padded("Entering DirectX Initializations"),
  };
  // Comparing the whole list also fixes the order of the steps, general settings, then texts, then
  // display, and fails on an extra warning.
  EXPECT_EQ(Log, Golden);

  EXPECT_EQ(cbtHitCoef, 250);
  EXPECT_EQ(LocalText("strYes"), "Yes");
  EXPECT_EQ(WindowWidth, 1024);
  // With weaAdvancedTerrains at 0 the tags at 0, 3 and 4 differ from the advanced set in the next
  // test, while index 1 is "{Mud}" in both.
  EXPECT_EQ(WeatherOpenTags[0], "{Clear}");
  EXPECT_EQ(WeatherCloseTags[0], "{/Clear}");
  EXPECT_EQ(WeatherOpenTags[1], "{Mud}");
  EXPECT_EQ(WeatherOpenTags[3], "{Frozen}");
  EXPECT_EQ(WeatherCloseTags[4], "{/Blizzard}");
}

TEST_F(StartUp, AdvancedTerrainsKeepTheirTags) {
  Write("Out/Settings/General.opt", "weaAdvancedTerrains = 1\r\n");
  Write("Out/Settings/LocalStrings.csv", "strYes;Yes\r\n");
  USettings::StartUp();
  const char* Open[5] = {"{Fair}", "{Mud}", "{Snow}", "{HarshWeather}", "{VHarshWeather}"};
  for (int32_t I = 0; I < 5; ++I) {
    EXPECT_EQ(WeatherOpenTags[I], Open[I]);
    // Open[I] + 1 skips the opening brace, so "{Mud}" gives "Mud}" and the expected closing tag is
    // "{/Mud}".
    EXPECT_EQ(WeatherCloseTags[I], std::string("{/") + (Open[I] + 1));
  }
}

TEST_F(StartUp, MissingSettingsFolder) {
  // No settings file exists, yet start-up must run to its end with default values. The critical
  // report about the texts does not stop the test because the base fixture turns
  // TerminateOnCritical off.
  USettings::StartUp();
  EXPECT_EQ(cbtHitCoef, 200);
  EXPECT_EQ(VersionText, "");
  FlushChannel(0);
  std::vector<std::string> Log = settest::LogLines(Dir / "Out/Logs/!Main log.txt");
  ASSERT_EQ(Log.size(), 8u);
  EXPECT_NE(Log[2].find(" 0  settings loaded, out of  0  settings files."), std::string::npos);
  // rfind with position 0 can match only at the start of the line, so this checks the label. In
  // the golden log the same index holds the line that names the loaded texts.
  EXPECT_EQ(Log[4].rfind("[Critical ]", 0), 0u);
  EXPECT_EQ(WindowWidth, 0);  // no display: the desktop counts as 0 x 0
  EXPECT_TRUE(Borderless);
  EXPECT_TRUE(Cursor);
}

TEST_F(StartUp, EmptyingRefusesALogsFolderThatIsNoFolder) {
  Write("Out/Logs/a.txt", "x");
  // An empty name, a lone separator, blanks and a drive root must each leave the file in place.
  for (const char* Bad : {"", "\\", "  ", "C:\\"}) {
    LogsFolder = Bad;
    USettings::EmptyLogsFolder();
  }
  EXPECT_TRUE(std::filesystem::exists(Dir / "Out/Logs/a.txt"));
  // A trailing separator on a real folder is accepted, which also shows that the file above
  // survived because of the names and not because emptying did nothing.
  LogsFolder = settest::ProgramPath(Dir / "Out" / "Logs") + "\\";
  USettings::EmptyLogsFolder();
  EXPECT_FALSE(std::filesystem::exists(Dir / "Out/Logs/a.txt"));
}

TEST_F(StartUp, EmptyingDoesNotFollowLinksOutOfTheFolder) {
  Write("Elsewhere/precious.txt", "x");
  // The link sits inside Logs but leads to a folder beside it. A walk that entered it would delete
  // precious.txt; b.txt proves that the folder was emptied at all.
  std::filesystem::create_directory_symlink(Dir / "Elsewhere", Dir / "Out/Logs/link");
  Write("Out/Logs/b.txt", "x");
  USettings::EmptyLogsFolder();
  EXPECT_TRUE(std::filesystem::exists(Dir / "Elsewhere/precious.txt"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "Out/Logs/b.txt"));
}

// Each row gives a file and the result expected from it. A missing or unreadable number leaves the
// desktop size: "1024 // wide" gives 1920, not 1024. Without full screen the window takes the
// file's size, but with it the window stays at 1920 x 1080 and only the screen becomes 800 x 600.
// A requested rate of 60 is passed on as 75, the word default in any case as -1, and 100
// unchanged.
TEST_F(StartUp, DisplayOptionsTable) {
  struct {
    const char* Name;
    const char* File;  // nullptr: no Display.opt
    bool HasDesktop;
    int32_t WindowW, WindowH, ScreenW, ScreenH;
    bool Windowed, Borderless, FullScreen, Cursor;
    int32_t Switches, Frequency;
  } Cases[] = {
      {"no file", nullptr, true, 1920, 1080, 1920, 1080, false, true, false, true, 0, 0},
      {"width only", "ScreenWidth = 1024\r\n", true, 1024, 1080, 1024, 1080, false, true, false,
       true, 0, 0},
      {"comment is no number", "ScreenWidth = 1024 // wide\r\n", true, 1920, 1080, 1920, 1080,
       false, true, false, true, 0, 0},
      {"switches", "Windowed = 1\r\nBorderless = 0\r\nCursor = software\r\n", true, 1920, 1080,
       1920, 1080, true, false, false, false, 0, 0},
      {"cursor drawn by the program", "Windowed = 0\r\nCursor = Software\r\n", true, 1920, 1080,
       1920, 1080, false, true, false, true, 0, 0},
      {"full screen at 60 Hz", "FullScreen = 1\r\nScreenWidth = 800\r\nScreenHeight = 600\r\n"
                               "ScreenFrequency = 60\r\n",
       true, 1920, 1080, 800, 600, false, true, true, true, 1, 75},
      {"full screen, default rate", "FullScreen = 1\r\nScreenFrequency = DeFault\r\n", true, 1920,
       1080, 1920, 1080, false, true, true, true, 1, -1},
      {"full screen, 100 Hz", "FullScreen = 1\r\nScreenFrequency = 100\r\n", true, 1920, 1080,
       1920, 1080, false, true, true, true, 1, 100},
      {"full screen without a display", "FullScreen = 1\r\nScreenWidth = 800\r\n", false, 0, 0,
       800, 0, false, true, true, true, 0, 0},
      {"bad numbers", "ScreenWidth = wide\r\nScreenHeight = -\r\nFullScreen = yes\r\n", true,
       1920, 1080, 1920, 1080, false, true, false, true, 0, 0},
  };
  int32_t N = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Settings are global, so without this reset a value from one row would carry over into a
    // later row that does not set it.
    settest::ResetAll();
    // A new folder for each row, Display1, Display2 and so on, keeps a row from reading an earlier
    // row's file.
    SettingsFolder = settest::ProgramPath(Dir / ("Display" + std::to_string(++N)));
    std::filesystem::create_directories(Dir / ("Display" + std::to_string(N)));
    if (C.File) Write("Display" + std::to_string(N) + "/Display.opt", C.File);
    // Cleared first, so that a row without a desktop does not inherit the hooks of the row before.
    USettings::DisplayHooks = {};
    if (C.HasDesktop) {
      USettings::DisplayHooks.GetDesktopSize = Desktop;
      USettings::DisplayHooks.SetDisplayMode = SwitchMode;
    }
    ModeCalls = 0;
    ModeFrequency = 0;
    LoadDisplay();
    EXPECT_EQ(WindowWidth, C.WindowW);
    EXPECT_EQ(WindowHeight, C.WindowH);
    EXPECT_EQ(ScreenWidth, C.ScreenW);
    EXPECT_EQ(ScreenHeight, C.ScreenH);
    EXPECT_EQ(Windowed, C.Windowed);
    EXPECT_EQ(Borderless, C.Borderless);
    EXPECT_EQ(FullScreen, C.FullScreen);
    EXPECT_EQ(Cursor, C.Cursor);
    EXPECT_EQ(ModeCalls, C.Switches);
    EXPECT_EQ(ModeFrequency, C.Frequency);
    // Width and height are not zeroed between rows, so they mean something only after a switch.
    // The mode asked for is the screen size, not the window size.
    if (C.Switches) {
      EXPECT_EQ(ModeWidth, C.ScreenW);
      EXPECT_EQ(ModeHeight, C.ScreenH);
    }
  }
}

TEST_F(StartUp, DisplayModeIsNeverSwitchedWhileHostingOrWithoutADisplay) {
  Display("FullScreen = 1\r\nScreenWidth = 800\r\nScreenHeight = 600\r\n");
  // Fills in a size but returns false. The expected window width of 0 shows that the 640 must then
  // be ignored.
  auto NoDisplay = [](int32_t& W, int32_t& H) {
    W = 640;
    H = 480;
    return false;
  };
  const bool OldHosting = BackgroundHosting;
  struct {
    const char* Name;
    bool (*Desktop)(int32_t&, int32_t&);
    bool Hosting;
    int32_t Switches;
  } Cases[] = {{"window with a display", Desktop, false, 1},
               {"hosting pass", Desktop, true, 0},
               {"no display", NoDisplay, false, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    USettings::DisplayHooks.GetDesktopSize = C.Desktop;
    USettings::DisplayHooks.SetDisplayMode = SwitchMode;
    BackgroundHosting = C.Hosting;
    ModeCalls = 0;
    LoadDisplay();
    // Put back straight after the load, so hosting is on for nothing but the call under test.
    BackgroundHosting = OldHosting;
    EXPECT_EQ(ModeCalls, C.Switches);
    // The file's choices are kept even when no switch takes place; only the call to the display is
    // held back.
    EXPECT_TRUE(FullScreen);
    EXPECT_EQ(ScreenWidth, 800);
    EXPECT_EQ(WindowWidth, C.Desktop == Desktop ? 1920 : 0);
  }
}

TEST(SysInfo, Queries) {
  // A plain text file carries no version information and the next path does not exist; both must
  // give an empty text.
  EXPECT_EQ(USysInfo::GetVersionInfo(std::string(QOR_FIXTURES) + "/settings/Settings/General.opt"),
            "");
  EXPECT_EQ(USysInfo::GetVersionInfo("/no/such/file"), "");
  // Both names are plain texts (possibly empty where the system cannot tell).
  EXPECT_EQ(USysInfo::GetUserName().find('\n'), std::string::npos);
  EXPECT_EQ(USysInfo::GetComputerName().find('\n'), std::string::npos);
}
