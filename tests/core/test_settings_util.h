// Helpers of the settings and localized-strings tests, on top of the shared test fixture:
// log channels 1 to 3 kept (the settings start-up moves them), the main log read without its
// time column, and every setting, text, alias and parse variable put back to its start value.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestEnv.h"
#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"

namespace settest {

// The lines of a log file without their time column (the text before the first two blanks).
inline std::vector<std::string> LogLines(const std::filesystem::path& P) {
  std::vector<std::string> R;
  for (const std::string& Line : qortest::SplitLines(qortest::ReadBytes(P))) {
    size_t Gap = Line.find("  ");
    R.push_back(Gap == std::string::npos ? Line : Line.substr(Gap + 2));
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

class TSettingsTest : public qortest::TQorTest {
public:
  static void ResetAll() {
    USettings::ResetSettings();
    ClearLocalTexts();
    ResetParser();
    TFileParser::ClearParseVars();
    TurnsPerYear = 0;
    DaysPerTurn = 0;
  }

protected:
  void SetUp() override {
    for (int32_t C = 1; C < 4; ++C) OldLogs[C] = LogFileName(C);
    qortest::TQorTest::SetUp();
    // As before the main window sets the report switches: a critical report shows nothing
    // and ends nothing, so the golden logs hold only the program's own lines.
    TerminateOnCritical = false;
    ResetAll();
  }
  void TearDown() override {
    for (int32_t C = 1; C < 4; ++C) {
      FlushChannel(C);
      SetLogFileName(C, OldLogs[C]);
    }
    ResetAll();
    qortest::TQorTest::TearDown();
  }
  // The main log since SetUp, without the time column.
  std::vector<std::string> MainLog() {
    FlushChannel(0);
    return settest::LogLines(LogFileName(0));
  }
  std::string OldLogs[4];
};

inline void ResetAll() { TSettingsTest::ResetAll(); }

}  // namespace settest
