// Helpers of the settings and localized-strings tests: a private temporary folder per test,
// files written byte for byte, the main log channel captured in that folder, and every
// setting, text, alias and parse variable put back to its start value.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "platform/UStringList.h"

namespace settest {

inline void WriteBytes(const std::filesystem::path& P, const std::string& Bytes) {
  std::filesystem::create_directories(P.parent_path());
  std::ofstream F(P, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

// The lines of a log file without their time column (the text before the first two blanks).
inline std::vector<std::string> LogLines(const std::filesystem::path& P) {
  std::vector<std::string> R;
  std::string Text = ReadBytes(P);
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    size_t Gap = Line.find("  ");
    R.push_back(Gap == std::string::npos ? Line : Line.substr(Gap + 2));
    Start = End + 2;
  }
  return R;
}

// The program's form of a path: "\" between folders.
inline std::string ProgramPath(const std::filesystem::path& P) {
  std::string S = P.string();
  for (char& C : S)
    if (C == '/') C = '\\';
  return S;
}

inline void ResetAll() {
  USettings::ResetSettings();
  ClearLocalTexts();
  TFileParser::ClearAliases();
  TFileParser::ClearParseVars();
  TFileParser::ForceReload = false;
  // Forget the cached file: a test may read the same file again with other options.
  TStringList None, Dest;
  TFileParser::ReadRecord(None, "{}", "{/}", 0, &Dest, true);
  TurnsPerYear = 0;
  DaysPerTurn = 0;
}

class TSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Tmpl = (std::filesystem::temp_directory_path() / "qor_settings_XXXXXX").string();
    std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
    Buf.push_back('\0');
    ASSERT_NE(::mkdtemp(Buf.data()), nullptr);
    Dir = Buf.data();
    for (int32_t C = 0; C < 4; ++C) OldLogs[C] = LogFileName(C);
    SetLogFileName(0, (Dir / "log0.txt").string());
    ResetReporterState();
    TerminateOnCritical = false;
    DebugLevel = 3;
    ResetAll();
  }
  void TearDown() override {
    for (int32_t C = 0; C < 4; ++C) {
      FlushChannel(C);
      SetLogFileName(C, OldLogs[C]);
    }
    ResetReporterState();
    ResetAll();
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  // Writes a file under the test's folder; answers its path.
  std::filesystem::path Write(const std::string& RelPath, const std::string& Bytes) {
    WriteBytes(Dir / RelPath, Bytes);
    return Dir / RelPath;
  }
  std::vector<std::string> MainLog() {
    FlushChannel(0);
    return LogLines(LogFileName(0));
  }
  std::filesystem::path Dir;
  std::string OldLogs[4];
};

}  // namespace settest
