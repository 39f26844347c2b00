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

inline std::string ReadBytes(const std::filesystem::path& F) {
  // In blocks: a character at a time through the stream's iterators cost the sanitized tests
  // about a second for every few megabytes they compare.
  std::ifstream I(F, std::ios::binary);
  std::string S;
  char Block[1 << 16];
  while (I.read(Block, sizeof Block) || I.gcount() > 0) S.append(Block, static_cast<size_t>(I.gcount()));
  return S;
}

// Writes the file anew, its folders made first.
inline void WriteBytes(const std::filesystem::path& F, const std::string& Bytes) {
  std::filesystem::create_directories(F.parent_path());
  std::ofstream O(F, std::ios::binary | std::ios::trunc);
  O << Bytes;
}

// The lines of a text, "\r\n" between them.
inline std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> R;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    R.push_back(Text.substr(Start, End - Start));
    Start = End + 2;
  }
  return R;
}

// The labelled lines of a log ("(Reporting)", "[Warning  ]", "[Error    ]", "[Critical ]"):
// the reporter's own lines, message-box echoes left out.
inline std::vector<std::string> ReportLines(const std::vector<std::string>& Lines) {
  std::vector<std::string> R;
  for (const std::string& L : Lines)
    for (const char* Label : {"(Reporting)", "[Warning  ]", "[Error    ]", "[Critical ]"})
      if (L.find(Label) != std::string::npos) {
        R.push_back(L);
        break;
      }
  return R;
}

// A new private folder under the system temp folder; empty when none could be made.
inline std::filesystem::path MakeTempDir() {
  std::string Tmpl = (std::filesystem::temp_directory_path() / "qor_test_XXXXXX").string();
  std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
  Buf.push_back('\0');
  if (::mkdtemp(Buf.data()) == nullptr) return {};
  return Buf.data();
}

// The folder of the start-up log files of this test program: the channels keep pointing
// into it from test to test, so it lives as long as the program and goes with it.
inline const std::filesystem::path& StartupLogFolder() {
  struct TFolder {
    std::filesystem::path Path = MakeTempDir();
    ~TFolder() {
      std::error_code Ec;
      std::filesystem::remove_all(Path, Ec);
    }
  };
  static TFolder Folder;
  return Folder.Path;
}

// Points the main log channel at File with a fresh reporter; answers the file it wrote to.
// With no folder layout in a test the start-up log files go to the program's own folder.
inline std::string RedirectMainLog(const std::filesystem::path& File) {
  if (LogFileName(0).empty()) {
    std::string Keep = ExePath;
    ExePath = StartupLogFolder().string() + "/";
    InitLogFiles();
    ExePath = Keep;
  }
  FlushChannel(0);
  std::string Old = LogFileName(0);
  SetLogFileName(0, File.string());
  ResetReporterState();
  return Old;
}

inline void RestoreMainLog(const std::string& Old) {
  FlushChannel(0);
  SetLogFileName(0, Old);
  ResetReporterState();
}

class TQorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = MakeTempDir();
    ASSERT_FALSE(Dir.empty());
    OldLog = RedirectMainLog(Dir / "log0.txt");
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
    RestoreMainLog(OldLog);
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

  // The folder Sub of the test's folder.
  std::string Folder(const std::string& Sub) const { return P(Sub); }

  void Write(const std::string& Rel, const std::string& Text) const { WriteBytes(Dir / Rel, Text); }
  // Writes Name into the folder Sub of the test's folder.
  void Write(const std::string& Sub, const std::string& Name, const std::string& Body) const {
    Write(Sub + "/" + Name, Body);
  }

  std::string Read(const std::string& Rel) const { return ReadBytes(Dir / Rel); }

  // A folder of the shipped sample module, e.g. Sample("GameData/Ethnics").
  static std::string Sample(const std::string& Rel) {
    return std::string(QOR_SOURCE_DIR) + "/data/MXB/" + Rel;
  }
  // A definition family folder of the sample module, e.g. GameData("Ethnics").
  static std::string GameData(const std::string& Family) { return Sample("GameData/" + Family); }

  // The main log written since SetUp.
  std::string LogText() const {
    FlushChannel(0);
    return Read("log0.txt");
  }

  // The same, for the failure messages of the checks.
  std::string AllLog() const { return LogText(); }

  // Empties the log file, so that a test can look at what one step wrote.
  void ClearLog() const {
    FlushChannel(0);
    std::ofstream F(Dir / "log0.txt", std::ios::binary | std::ios::trunc);
  }

  std::vector<std::string> LogLines() const { return SplitLines(LogText()); }
  // The reporter's labelled lines of the main log.
  std::vector<std::string> Reports() const { return ReportLines(LogLines()); }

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
  bool LogHas(const std::string& Needle) const { return CountInLog(Needle) > 0; }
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
