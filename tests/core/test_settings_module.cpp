// The sample module's own Settings folder: option files of every family and the strings file.
#include <gtest/gtest.h>

#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "test_settings_util.h"

using settest::TSettingsTest;

namespace {
// The path is turned to backslashes, so the mask that SetUp makes from it has one kind of
// separator throughout.
std::string ModuleSettings() {
  return settest::ProgramPath(std::filesystem::path(QOR_SOURCE_DIR) / "data" / "MXB" / "Settings");
}
}  // namespace

class SampleModule : public TSettingsTest {
protected:
  void SetUp() override {
    TSettingsTest::SetUp();
    // The mask is a global, so it is saved before it is pointed at the module's files and put back
    // in TearDown; otherwise later tests would read this module's texts.
    OldMask = LocalStringsMask;
    LocalStringsMask = ModuleSettings() + "\\LocalStrings*.csv";
  }
  void TearDown() override {
    LocalStringsMask = OldMask;
    Language = 0;
    TSettingsTest::TearDown();
  }
  std::string OldMask;
};

TEST_F(SampleModule, OptionFiles) {
  USettings::LoadSettings(ModuleSettings());
  EXPECT_EQ(cbtHitCoef, 220);  // the file in the subfolder wins
  EXPECT_EQ(YearFirstTurn, 1861);
  EXPECT_EQ(sysPatchURL, "https:\\\\qor-engine.invalid\\patches\\");
  // A fatal check, because the next line reads index 20, the last of 21 entries.
  ASSERT_EQ(CityPop.size(), 21u);
  EXPECT_EQ(CityPop[20], 300000);
  EXPECT_EQ(SpecOrder[0], 1);
  EXPECT_EQ(roeRetreatWill[0].size(), 6u);
  EXPECT_TRUE(roeRetreatWill[7].empty());
  EXPECT_EQ(roeCombatCoeffOpp[7].size(), 6u);
  EXPECT_EQ(PopBehaviorMatrix[0][0], 100);
  EXPECT_EQ(PopNeedsGoodsMatrix[5][2][5], 23);
  EXPECT_NE(PopContentTaxMatrix[0][0][0], 0);
  EXPECT_FALSE(FullDebug);
  EXPECT_EQ(LogBatch, 1);
  std::vector<std::string> Log = MainLog();
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_NE(Log[0].find("out of  3  settings files."), std::string::npos);
}

TEST_F(SampleModule, StringsFileCoversEveryKey) {
  LoadLocalStrings();
  for (const std::string& Key : LocalKeys()) EXPECT_FALSE(LocalText(Key).empty()) << Key;
  EXPECT_EQ(LocalText("strYes"), "Yes");
  EXPECT_EQ(GetLocalString("Artillery"), "Artillery");
  EXPECT_EQ(FillPlaceholders(LocalText("strCombinedUnitWithLeader"), {"1st Corps", "Smith"}),
            "1st Corps with Smith");
  EXPECT_EQ(LocalText("strMailSend").find('\xA7'), std::string::npos);
  EXPECT_NE(LocalText("strMailSend").find('\r'), std::string::npos);
  // TurnsPerYear must be set before LoadTurnNames. The last pass leaves 48 turns, four to a month,
  // so index 5 below is month 5 / 4 = 1, February, and week 5 % 4 + 1 = 2.
  for (int32_t PerYear : {4, 12, 24, 48}) {
    TurnsPerYear = PerYear;
    LoadTurnNames();
    for (int32_t I = 0; I < PerYear; ++I) EXPECT_FALSE(TurnNames[I].empty()) << PerYear << " " << I;
  }
  EXPECT_EQ(TurnNames[5], "February, week 2");
  std::vector<std::string> Log = MainLog();
  ASSERT_EQ(Log.size(), 1u);  // no warning, no error
}

TEST_F(SampleModule, SecondLanguageColumn) {
  // Set before the load, which is what picks the column for the texts checked below.
  Language = 1;
  LoadLocalStrings();
  EXPECT_EQ(LocalText("strYes"), "Oui");
  EXPECT_EQ(LocalText("strMoney"), "");  // no French text for it
  EXPECT_EQ(GetLocalString("Infantry"), "Infanterie");
  // The accent is the single byte E9, as in Latin-1; a UTF-8 name would hold two bytes and fail
  // here.
  EXPECT_EQ(TurnNames[1], "F\xE9vrier");
}
