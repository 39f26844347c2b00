// Helpers of the text data-file tests: raw file bytes, and a fixture on the shared test base
// that also puts back the parser's switches, its parse variables and the duplicate-alias
// option.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/UFileParser.h"
#include "core/USettings.h"
#include "platform/UStringList.h"
#include "tests/support/TestEnv.h"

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

// Each test gets its own folder and main log (the shared base), and a parser without cache,
// aliases or parse variables, with its switches at their start values.
class TFileParserTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    OldMultiple = MultipleAliasCheck;
    ResetSwitches();
  }
  void TearDown() override {
    MultipleAliasCheck = OldMultiple;
    ResetSwitches();
    qortest::TQorTest::TearDown();
  }
  static void ResetSwitches() {
    TFileParser::AliasBlanksAllowed = true;
    TFileParser::ClearParseVars();
  }
  // A file of the test folder holding Bytes; answers its path.
  std::string File(const std::string& Name, const std::string& Bytes) {
    WriteBytes(Dir / Name, Bytes);
    return (Dir / Name).string();
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

private:
  int32_t OldMultiple = 0;
};

}  // namespace fptest
