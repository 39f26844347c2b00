// Helpers of the text data-file tests: a private temporary folder per test, raw file bytes,
// the main log channel pointed at a file of that folder, and the parser's shared state put
// back to its start values.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "platform/UStringList.h"

namespace fptest {

inline std::string ReadBytes(const std::filesystem::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& P, const std::string& Bytes) {
  std::filesystem::create_directories(P.parent_path());
  std::ofstream F(P, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

inline std::vector<std::string> LinesOf(const TStringList& L) { return L.Lines(); }

inline std::string Fixtures() { return std::string(QOR_FIXTURES) + "/fileparser"; }

// Each test gets its own folder under the system's temporary folder, the main log channel
// written into it, and a parser without cache, aliases or parse variables.
class TFileParserTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Tmpl =
        (std::filesystem::temp_directory_path() / "qor_fileparser_XXXXXX").string();
    std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
    Buf.push_back('\0');
    ASSERT_NE(::mkdtemp(Buf.data()), nullptr);
    Dir = Buf.data();
    OldLog = LogFileName(0);
    SetLogFileName(0, (Dir / "log0.txt").string());
    OldTerminate = TerminateOnCritical;
    TerminateOnCritical = false;
    OldMultiple = MultipleAliasCheck;
    ResetParser();
  }
  void TearDown() override {
    FlushChannel(0);
    SetLogFileName(0, OldLog);
    TerminateOnCritical = OldTerminate;
    MultipleAliasCheck = OldMultiple;
    ResetParser();
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  static void ResetParser() {
    TFileParser::ForceReload = false;
    TFileParser::AliasBlanksAllowed = true;
    TFileParser::ClearAliases();
    TFileParser::ClearParseVars();
    TStringList Dummy;
    TFileParser::ReadRecord(TFileParser::GetLines(), "", "", 0, &Dummy, true);
    TFileParser::GetLines().Clear();
  }
  // A file of the test folder holding Bytes; answers its path.
  std::string File(const std::string& Name, const std::string& Bytes) {
    WriteBytes(Dir / Name, Bytes);
    return (Dir / Name).string();
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  // What the main log channel has written so far.
  std::string LogText() {
    FlushChannel(0);
    return ReadBytes(Dir / "log0.txt");
  }
  std::filesystem::path Dir;

private:
  std::string OldLog;
  bool OldTerminate = true;
  int32_t OldMultiple = 0;
};

}  // namespace fptest
