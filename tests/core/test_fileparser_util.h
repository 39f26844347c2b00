// Helpers of the text data-file tests: raw file bytes (the shared ones), and a fixture on the shared test base
// that also puts back the parser's switches, its parse variables and the duplicate-alias
// option.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/UFileParser.h"
#include "core/USettings.h"
#include "platform/UStringList.h"
#include "tests/support/TestEnv.h"

namespace fptest {

using qortest::ReadBytes;
using qortest::WriteBytes;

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
  std::string File(const std::string& Name, const std::string& Bytes) const {
    Write(Name, Bytes);
    return P(Name);
  }

private:
  int32_t OldMultiple = 0;
};

}  // namespace fptest
