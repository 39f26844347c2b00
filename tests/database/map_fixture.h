// Helpers of the database tests: a private temporary folder per test, files written into
// it, the main log channel pointed at a file of that folder, and the shared settings and
// globals that the loaders read put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "core/USettings.h"

namespace maptest {

class TMapTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Tmpl = (std::filesystem::temp_directory_path() / "qor_maptest_XXXXXX").string();
    std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
    Buf.push_back('\0');
    ASSERT_NE(::mkdtemp(Buf.data()), nullptr);
    Dir = Buf.data();
    if (LogFileName(0).empty()) InitLogFiles();
    FlushChannel(0);
    OldLog = LogFileName(0);
    SetLogFileName(0, (Dir / "log0.txt").string());
    ResetReporterState();
    // Headless: a critical report must not end the test run.
    TerminateOnCritical = false;
    DebugLevel = 3;
    Application.SetHaltHandler([](int32_t) {});
    OldFullDebug = FullDebug;
    OldCoeff = sysMapCoordinatesCoeff;
    OldAdvanced = weaAdvancedTerrains;
    FullDebug = false;
    sysMapCoordinatesCoeff = 100;
    weaAdvancedTerrains = false;
    USettings::SetWeatherTags();
    // Files of a test may be rewritten under the same name.
    TFileParser::ForceReload = true;
  }
  void TearDown() override {
    FlushChannel(0);
    SetLogFileName(0, OldLog);
    ResetReporterState();
    Application.Reset();
    FullDebug = OldFullDebug;
    sysMapCoordinatesCoeff = OldCoeff;
    weaAdvancedTerrains = OldAdvanced;
    USettings::SetWeatherTags();
    TFileParser::ForceReload = false;
    TFileParser::ClearAliases();
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }

  // A path below the test's folder, in the program's form.
  std::string P(const std::string& Rel) const { return (Dir / Rel).string(); }

  void Write(const std::string& Rel, const std::string& Text) const {
    std::filesystem::path F = Dir / Rel;
    std::filesystem::create_directories(F.parent_path());
    std::ofstream O(F, std::ios::binary | std::ios::trunc);
    O << Text;
  }

  std::string Read(const std::string& Rel) const {
    std::ifstream I(Dir / Rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(I), std::istreambuf_iterator<char>());
  }

  // The labelled lines of the main log written since SetUp.
  std::vector<std::string> LogLines() const {
    FlushChannel(0);
    std::vector<std::string> R;
    std::ifstream I(Dir / "log0.txt", std::ios::binary);
    std::string L;
    while (std::getline(I, L)) {
      if (!L.empty() && L.back() == '\r') L.pop_back();
      for (const char* Label : {"(Reporting)", "[Warning  ]", "[Error    ]", "[Critical ]"})
        if (L.find(Label) != std::string::npos) {
          R.push_back(L);
          break;
        }
    }
    return R;
  }
  // Lines holding every one of the texts.
  int32_t CountLines(std::initializer_list<std::string> Texts) const {
    int32_t N = 0;
    for (const std::string& L : LogLines()) {
      bool All = true;
      for (const std::string& T : Texts) All = All && L.find(T) != std::string::npos;
      N += All ? 1 : 0;
    }
    return N;
  }
  int32_t Criticals() const { return CountLines({"[Critical ]"}); }
  std::string AllLog() const {
    std::string S;
    for (const std::string& L : LogLines()) S += L + "\n";
    return S;
  }

  std::filesystem::path Dir;

private:
  std::string OldLog;
  bool OldFullDebug = false, OldAdvanced = false;
  int32_t OldCoeff = 100;
};

}  // namespace maptest
