// The settings start-up: the step of program start, in both the window and the hosting pass,
// that turns the bare folder layout into a configured program.
#include <string>

#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/USysInfo.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace USettings {

namespace {

// The Logs folder as the layout computed it, without trailing backslashes; '' when it is no
// folder that may be emptied (empty, or a bare root).
std::string LogsRoot() {
  std::string Root = Trim(LogsFolder);
  if (!IsFolderSafeToEmpty(Root)) return "";
  while (Root.back() == '\\' || Root.back() == '/') Root.pop_back();
  return Root;
}

}  // namespace

void MoveLogChannels() {
  static const char* const Names[4] = {"!Main log.txt", "!HostLog.txt", "!BattleLog.txt",
                                       "!AILog.txt"};
  for (int32_t Channel = 0; Channel < 4; ++Channel)
    SetLogFileName(Channel, LogsFolder + "\\" + Names[Channel]);
}

void EmptyLogsFolder() {
  // Deletes the files of the Logs folder and its subfolders; the folders stay. Nothing is
  // followed out of it: links inside are removed, never what they lead to, and a Logs
  // folder that is itself a link (its target may hold anything) is left alone.
  const std::string Root = LogsRoot();
  if (Root.empty()) return;
  if (Plat::IsLink(Root)) {
    Log({"USettings.EmptyLogsFolder", "The Logs folder is a link, not emptied:", Root}, sevWarning, true, false, 0);
    return;
  }
  Plat::DeleteFilesBelow(Root);
}

void LoadDisplayOptions(const std::string& FileName) {
  int32_t DesktopWidth = 0, DesktopHeight = 0;
  const bool HasDisplay =
      DisplayHooks.GetDesktopSize && DisplayHooks.GetDesktopSize(DesktopWidth, DesktopHeight);
  if (!HasDisplay) DesktopWidth = DesktopHeight = 0;
  WindowHeight = DesktopHeight;
  ScreenHeight = 0;
  WindowWidth = DesktopWidth;
  ScreenWidth = 0;
  // Without the file the values before this step stand, with the desktop size.
  const bool Exists = Plat::FileExists(FileName);
  auto Present = [&](const char* Key) { return Exists && TFileParser::KeyExists(FileName, Key); };
  auto Value = [&](const char* Key) { return TFileParser::GetValue(FileName, Key, "", false); };

  if (Present("ScreenHeight")) ScreenHeight = StrToIntSafe(Value("ScreenHeight"), true, 0);
  if (ScreenHeight == 0) ScreenHeight = DesktopHeight;
  if (Present("ScreenWidth")) ScreenWidth = StrToIntSafe(Value("ScreenWidth"), true, 0);
  if (ScreenWidth == 0) ScreenWidth = DesktopWidth;
  if (Present("Windowed")) Windowed = Value("Windowed") == "1";
  if (Present("Borderless")) Borderless = Value("Borderless") == "1";
  if (Present("FullScreen")) FullScreen = Value("FullScreen") == "1";
  int32_t Frequency = -1;  // the display keeps its current rate
  if (Present("ScreenFrequency")) {
    std::string F = Value("ScreenFrequency");
    if (UpperCase(F) != "DEFAULT") {
      Frequency = StrToIntSafe(F, true, 0);
      if (Frequency < 75) Frequency = 75;
    }
  }
  if (FullScreen) {
    // The hosting pass and runs without a display never touch the screen, whatever hooks are
    // installed. A failing switch is not reported; the program goes on with these values.
    if (HasDisplay && !BackgroundHosting && DisplayHooks.SetDisplayMode)
      DisplayHooks.SetDisplayMode(ScreenWidth, ScreenHeight, Frequency);
  } else {
    WindowHeight = ScreenHeight;
    WindowWidth = ScreenWidth;
  }
  if (Present("Cursor")) Cursor = Value("Cursor") == "Software";
}

void SetWeatherTags() {
  if (weaAdvancedTerrains) return;
  WeatherOpenTags[0] = "{Clear}";
  WeatherCloseTags[0] = "{/Clear}";
  WeatherOpenTags[3] = "{Frozen}";
  WeatherCloseTags[3] = "{/Frozen}";
  WeatherOpenTags[4] = "{Blizzard}";
  WeatherCloseTags[4] = "{/Blizzard}";
}

bool StartUp() {
  RandomizeFromClock();
  MoveLogChannels();
  EmptyLogsFolder();
  Log({"User:", USysInfo::GetUserName(), "Computer:", USysInfo::GetComputerName()}, sevReport,
      false, false, 0);
  Log({"Loading general settings"}, sevReport);
  LoadSettings(SettingsFolder);
  Log({"Loading Localized Strings"}, sevReport);
  LoadLocalStrings();
  Log({"Loading Display Options"}, sevReport);
  LoadDisplayOptions(SettingsFolder + "\\Display.opt");
  SetWeatherTags();
  Log({"Entering DirectX Initializations"}, sevReport);
  return true;
}

}  // namespace USettings
