// The fixture of the definition-family suites (structures, factions, ethnic groups and
// religions, faction attributes and modifiers, research, rulers, diplomatic options): the
// shared test base, files written into a family folder of the test's folder, the sample
// module's GameData folders, and the rules and switches these loaders read put back
// afterwards.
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

  using qortest::TQorTest::Write;
  // Writes Name into the folder Sub of the test's folder.
  void Write(const std::string& Sub, const std::string& Name, const std::string& Body) const {
    Write(Sub + "/" + Name, Body);
  }
  // The folder Sub of the test's folder.
  std::string Folder(const std::string& Sub) const { return P(Sub); }
  // A family folder of the sample module, e.g. GameData("Ethnics").
  static std::string GameData(const std::string& Family) { return Sample("GameData/" + Family); }

private:
  bool OldResearches = false;
  int32_t OldDiplomacyMode = 1;
  int32_t OldSocialMode = 0;
  int32_t OldLanguage = 0;
};

}  // namespace defstest
