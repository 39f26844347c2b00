// The fixture of the definition-family suites (structures, factions, ethnic groups and
// religions, faction attributes and modifiers, research, rulers, diplomatic options): the
// shared test base with the rules and switches these loaders read put back afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "core/UFileParser.h"
#include "core/USettings.h"
#include "tests/support/TestEnv.h"

namespace defstest {

class TDefsTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    OldResearches = rulResearches;
    OldDiplomacyMode = rulDiplomacyMode;
    OldSocialMode = rulSocialMode;
    OldLanguage = Language;
    TFileParser::AliasBlanksAllowed = true;
  }
  void TearDown() override {
    rulResearches = OldResearches;
    rulDiplomacyMode = OldDiplomacyMode;
    rulSocialMode = OldSocialMode;
    Language = OldLanguage;
    TFileParser::AliasBlanksAllowed = true;
    qortest::TQorTest::TearDown();
  }

private:
  bool OldResearches = false;
  int32_t OldDiplomacyMode = 1;
  int32_t OldSocialMode = 0;
  int32_t OldLanguage = 0;
};

}  // namespace defstest
