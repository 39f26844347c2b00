// The shared base of the test fixtures: a private temporary folder per test, files written
// into it, the main log channel pointed at a file of that folder, a headless reporter that
// never ends the test program, and the shared state that the loaders change put back
// afterwards. Suites derive from it and add their own settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "platform/UStringList.h"

namespace qortest {

class TQorTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Tmpl = (std::filesystem::temp_directory_path() / "qor_test_XXXXXX").string();
    std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
    Buf.push_back('\0');
    ASSERT_NE(::mkdtemp(Buf.data()), nullptr);
    Dir = Buf.data();
    if (LogFileName(0).empty()) {
      // No folder layout in a test: the start-up log files go to the test's folder.
      std::string Keep = ExePath;
      ExePath = Dir.string() + "/";
      InitLogFiles();
      ExePath = Keep;
    }
    FlushChannel(0);
    OldLog = LogFileName(0);
    SetLogFileName(0, (Dir / "log0.txt").string());
    ResetReporterState();
    // No message boxes, and a critical report only asks the application to end.
    OldTerminate = TerminateOnCritical;
    OldDebugLevel = DebugLevel;
    OldFullDebug = FullDebug;
    TerminateOnCritical = true;
    DebugLevel = 3;
    FullDebug = false;
    Application.Reset();
    Application.SetHaltHandler([](int32_t) {});
    ResetParser();
  }

  void TearDown() override {
    FlushChannel(0);
    SetLogFileName(0, OldLog);
    ResetReporterState();
    TerminateOnCritical = OldTerminate;
    DebugLevel = OldDebugLevel;
    FullDebug = OldFullDebug;
    Application.Reset();
    ResetParser();
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }

  // Empties the parser's cache, aliases and parse variables: files of a test may be rewritten
  // under the same name.
  static void ResetParser() {
    TFileParser::ForceReload = false;
    TFileParser::ClearAliases();
    TStringList Dummy;
    TFileParser::ReadRecord(TFileParser::GetLines(), "", "", 0, &Dummy, true);
    TFileParser::GetLines().Clear();
  }

  // A path below the test's folder.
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

  // A folder of the shipped sample module, e.g. Sample("GameData/Ethnics").
  static std::string Sample(const std::string& Rel) {
    return std::string(QOR_SOURCE_DIR) + "/data/MXB/" + Rel;
  }

  // The main log written since SetUp.
  std::string LogText() const {
    FlushChannel(0);
    return Read("log0.txt");
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> R;
    const std::string L = LogText();
    size_t Start = 0;
    while (Start < L.size()) {
      size_t End = L.find("\r\n", Start);
      if (End == std::string::npos) End = L.size();
      R.push_back(L.substr(Start, End - Start));
      Start = End + 2;
    }
    return R;
  }

  // Occurrences of Needle in the main log.
  int32_t CountInLog(const std::string& Needle) const {
    const std::string L = LogText();
    int32_t N = 0;
    for (size_t At = L.find(Needle); At != std::string::npos; At = L.find(Needle, At + 1)) ++N;
    return N;
  }

  // Lines of the main log holding every piece, in that order.
  int32_t CountLines(const std::vector<std::string>& Pieces) const {
    int32_t N = 0;
    for (const std::string& Line : LogLines()) {
      size_t At = 0;
      bool All = true;
      for (const std::string& Piece : Pieces) {
        At = Line.find(Piece, At);
        if (At == std::string::npos) {
          All = false;
          break;
        }
        At += Piece.size();
      }
      if (All) ++N;
    }
    return N;
  }
  bool LogLineHas(const std::vector<std::string>& Pieces) const { return CountLines(Pieces) > 0; }

  int32_t Criticals() const { return CountInLog("[Critical ]"); }
  int32_t Errors() const { return CountInLog("[Error    ]"); }
  int32_t Warnings() const { return CountInLog("[Warning  ]"); }

  std::filesystem::path Dir;

private:
  std::string OldLog;
  bool OldTerminate = false;
  int32_t OldDebugLevel = 1;
  bool OldFullDebug = false;
};

}  // namespace qortest
