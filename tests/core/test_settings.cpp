/*
 * Checks how option files become the global settings. The table tests compare
 * USettings::OptionTable, which drives the loading, with a list written by hand. The file tests
 * write .opt files to a fresh folder, run LoadSettings over it and look at the globals. A last
 * test loads random files and compares the outcome with a slow reading, one pass over the lines
 * for each key. The settings are shared by all tests, so a test that depends on their starting
 * values has to reset them first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "core/UGlobProcColors.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UStringList.h"
#include "test_settings_util.h"

using settest::TSettingsTest;

namespace {
// One row of the table below: Files are written and loaded in one go, then Check looks at the
// globals, which is why it takes no arguments.
struct TFileCase {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Files;  // path under Settings, content
  std::function<void()> Check;
};
}  // namespace

class OptionFiles : public TSettingsTest {
protected:
  // Each call reads its own folder: the parser caches the last file by its name.
  void Load(const std::vector<std::pair<std::string, std::string>>& Files) {
    // Loads is raised before use, so after the call it still names the folder just read; the
    // random-file test rebuilds the path from it.
    std::string Folder = "Settings" + std::to_string(++Loads);
    for (const auto& F : Files) Write(Folder + "/" + F.first, F.second);
    USettings::LoadSettings(settest::ProgramPath(Dir / Folder));
  }
  int32_t Loads = 0;
};

TEST_F(OptionFiles, Table) {
  const std::vector<TFileCase> Cases = {
      {"later file wins key by key",
       {{"a.opt", "cbtHitCoef = 300\r\ncbtMinToHit = 5\r\n"}, {"b.opt", "cbtHitCoef = 250 // was 200\r\n"}},
       [] {
         // b.opt is read after a.opt and replaces only what it names: cbtHitCoef goes from 300 to
         // 250, while cbtMinToHit keeps its 5.
         EXPECT_EQ(cbtHitCoef, 250);
         EXPECT_EQ(cbtMinToHit, 5);
       }},
      {"no blank before = and any case", {{"a.opt", "AIActivated=0\r\nfowactivated = 0\r\n"}},
       [] {
         EXPECT_FALSE(AIActivated);
         EXPECT_FALSE(FoWActivated);
       }},
      {"a longer key makes the shorter one present", {{"a.opt", "MusicDelayLong = 3000\r\n"}},
       [] {
         // A key counts as present when a line merely begins with it. MusicDelayLong therefore
         // makes MusicDelay present, but no line carries its value, so it drops from its preset 1
         // to 0 and MusicDelayOn follows.
         EXPECT_EQ(MusicDelayLong, 3000);
         EXPECT_EQ(MusicDelay, 0);
         EXPECT_FALSE(MusicDelayOn);
       }},
      {"MusicDelay sets MusicDelayOn", {{"a.opt", "MusicDelay = 5\r\n"}},
       [] { EXPECT_TRUE(MusicDelayOn); }},
      {"Booleans are exactly 1", {{"a.opt", "LoadSounds = true\r\nUse3D = 01\r\nUseZip = 1 // on\r\n"}},
       [] {
         // Only the text 1 means true, so both "true" and "01" switch a setting off. The comment
         // is cut before the comparison.
         EXPECT_FALSE(LoadSounds);
         EXPECT_FALSE(Use3D);
         EXPECT_TRUE(UseZip);
       }},
      {"int values", {{"a.opt", "MemUsage = +80\r\nTextureLevel = 80%\r\nScrollAmount =   80  \r\n"}},
       [] {
         // A sign or a percent mark spoils the whole number, which then reads as 0; blanks around
         // it do no harm.
         EXPECT_EQ(MemUsage, 0);
         EXPECT_EQ(TextureLevel, 0);
         EXPECT_EQ(ScrollAmount, 80);
       }},
      {"values that are not numbers",
       {{"a.opt", "LogBatch = ten\r\nToolTipDelay = ten\r\nHostScaleDelay = ten\r\nrulSupply = x\r\n"
                  "cbtHitCoef = 99999999999\r\nBRSmallStep = 1-2\r\n"}},
       [] {
         // Text that is no number gives the entry's own fallback: MinInt for LogBatch and
         // rulSupply, 1 for HostScaleDelay, 3 for BRSmallStep. Entries without one give 0, and so
         // does a number too large for 32 bits, as with cbtHitCoef.
         EXPECT_EQ(LogBatch, MinInt);
         EXPECT_EQ(ToolTipDelay, 0);
         EXPECT_EQ(HostScaleDelay, 1);
         EXPECT_EQ(rulSupply, MinInt);
         EXPECT_EQ(cbtHitCoef, 0);
         EXPECT_EQ(BRSmallStep, 3);
       }},
      {"comments cut web addresses",
       {{"a.opt", "sysPatchURL = http://example.org/p\r\n"}},
       [] { EXPECT_EQ(sysPatchURL, "http:"); }},
      {"web address with backslashes", {{"a.opt", "sysPatchURL = http:\\\\example.org\\p\r\n"}},
       [] { EXPECT_EQ(sysPatchURL, "http:\\\\example.org\\p"); }},
      {"key without = takes the default text",
       {{"a.opt", "YearFirstTurn 1800\r\ncbtHitCoef\r\nScrollDelay\r\nMPCheckDelay\r\n"}},
       [] {
         // The default text is not the value before loading: a bare cbtHitCoef falls from 200 to
         // 0, and YearFirstTurn rises from 0 to 1750, the 1800 being ignored for want of an =.
         EXPECT_EQ(YearFirstTurn, 1750);
         EXPECT_EQ(cbtHitCoef, 0);
         EXPECT_EQ(ScrollDelay, 100);
         EXPECT_EQ(MPCheckDelay, 60000);
       }},
      {"colours", {{"a.opt", "colPlain = 1|2|3|4\r\ncolWoodHill = 5|6|7|8\r\ncolOvlSupLow = 300|x\r\n"}},
       [] {
         EXPECT_EQ(colPlain, MakeRGBA(1, 2, 3, 4));
         EXPECT_EQ(colWoodHill, MakeRGBA(5, 6, 7, 8));
         EXPECT_EQ(colWood, 0u);  // present through colWoodHill, carried by no line
         // Each part is held in one byte, so 300 becomes 300 - 256 = 44. The x and the parts left
         // out read as 0.
         EXPECT_EQ(colOvlSupLow, MakeRGBA(44, 0, 0, 0));
       }},
      {"texts", {{"a.opt", "Password = s3cret  \r\nLastPlayedGame = Saves\\A game.hst\r\n"}},
       [] {
         // Blanks at the end are cut, those inside a text are kept.
         EXPECT_EQ(Password, "s3cret");
         EXPECT_EQ(LastPlayedGame, "Saves\\A game.hst");
       }},
      {"shared settings in one file", {{"a.opt", "RandomGenerals = 2\r\nrulRandomGenerals = 1\r\n"
                                                  "rulCombi = 0\r\nRemoveDivHQ = 1\r\n"}},
       [] {
         // Both names write one variable. Within a file the table's order decides, not the order
         // of the lines: rulRandomGenerals comes later in the table and wins with 1, and rulCombi
         // = 0 beats RemoveDivHQ = 1.
         EXPECT_EQ(RandomGenerals, 1);
         EXPECT_EQ(&rulRandomGenerals, &RandomGenerals);
         EXPECT_FALSE(RemoveDivHQ);
       }},
      {"shared settings across files",
       {{"a.opt", "rulRandomGenerals = 1\r\nrulActivationLevel = 0\r\n"},
        {"b.opt", "RandomGenerals = 3\r\n"}},
       [] {
         // Between files the file order decides: RandomGenerals in b.opt replaces the 1 that the
         // rule name set in a.opt.
         EXPECT_EQ(RandomGenerals, 3);
         EXPECT_EQ(ActivationLevel, 0);
       }},
      {"absent keys leave settings alone", {{"a.opt", "rulGenericPromotions = 0\r\n"}},
       [] {
         EXPECT_FALSE(rulGenericPromotions);
         EXPECT_FALSE(rulNoTurnFileForAI);
         EXPECT_TRUE(rulCohesion);
       }},
      {"subfolders are read", {{"Mod/Sub/x.opt", "cohMoveCoeffMilContr = 7\r\n"}},
       [] {
         EXPECT_EQ(cohMoveCoeffMilContr, 7);
         EXPECT_EQ(atrMoveCoeffMilContr, 50);
       }},
      {"only .opt files", {{"a.txt", "cbtHitCoef = 1\r\n"}, {"b.OPT", "cbtMinToHit = 2\r\n"}},
       [] {
         // a.txt is passed over, so the preset 200 stays, while the extension is matched in any
         // case.
         EXPECT_EQ(cbtHitCoef, 200);
         EXPECT_EQ(cbtMinToHit, 2);
       }},
      {"prefix lines", {{"a.opt", "ldrCommandGHQBonusCoSValue = 3\r\nresModIsGHQ = 30\r\n"}},
       [] {
         // A longer name in the file makes the key present and gives it its default, here 0. A
         // shorter one does not: resModIsGHQ lacks the final underscore, so resModIsGHQ_ keeps its
         // preset 25.
         EXPECT_EQ(ldrCommandGHQBonusCoSVal, 0);
         EXPECT_EQ(resModIsGHQ_, 25);
       }},
      {"keys ending in an underscore", {{"a.opt", "resModIsGHQ_ = 30\r\nPopBhv_MilitModRevoltH_ = -5\r\n"}},
       [] {
         EXPECT_EQ(resModIsGHQ_, 30);
         EXPECT_EQ(PopBhv_MilitModRevoltH_, -5);
       }},
      {"aiAutoTurn", {{"a.opt", "aiAutoTurn = 4\r\n"}},
       [] {
         EXPECT_EQ(aiAutoTurn, 4);
         // Loading aiAutoTurn also sets the count of turns left, which has no line of its own
         // here.
         EXPECT_EQ(aiAutoTurnLeft, 4);
       }},
      {"rules-of-engagement lists",
       {{"a.opt", "roeRetreatWill2 = 80|60|40|\r\nroeCombatCoeffOpp7 = 1||2\r\nroeRetreatChance0 = 9\r\n"},
        {"b.opt", "roeRetreatChance0 =\r\n"}},
       [] {
         // A bar at the end adds no element.
         EXPECT_EQ(roeRetreatWill[2], (std::vector<int32_t>{80, 60, 40}));
         // The empty part counts for the length but gives no value: 1 and 2 move together and a 0
         // fills the third place.
         EXPECT_EQ(roeCombatCoeffOpp[7], (std::vector<int32_t>{1, 2, 0}));
         // A key with nothing after the = empties the list that a.opt had filled with 9.
         EXPECT_TRUE(roeRetreatChance[0].empty());
         EXPECT_TRUE(roeRetreatWill[0].empty());
       }},
      {"special orders", {{"a.opt", "SpecOrder12 = 4\r\nSpecOrder34 = 2\r\nSpecOrder35 = 9\r\n"}},
       [] {
         // Numbers run up to 34, so the SpecOrder35 line has no element to go to.
         ASSERT_EQ(SpecOrder.size(), 35u);
         EXPECT_EQ(SpecOrder[12], 4);
         EXPECT_EQ(SpecOrder[1], 0);  // present through SpecOrder12, empty default text
         EXPECT_EQ(SpecOrder[34], 2);
         EXPECT_EQ(SpecOrder[3], 0);
       }},
      {"city populations",
       {{"a.opt", "CityPop12 = 9000\r\nCityPop20 = 300000\r\nCityPop21 = 400000\r\nstcCityMaxLevel = 25\r\n"}},
       [] {
         // The families are read before stcCityMaxLevel, so the 25 in this file comes too late for
         // it: the limit is still 20 and CityPop21 is dropped.
         ASSERT_EQ(CityPop.size(), 21u);
         EXPECT_EQ(CityPop[0], 0);
         EXPECT_EQ(CityPop[1], 1);  // present through CityPop12, default text "1"
         EXPECT_EQ(CityPop[12], 9000);
         EXPECT_EQ(CityPop[20], 300000);
         EXPECT_EQ(stcCityMaxLevel, 25);
       }},
      {"a later file may raise the city level limit",
       {{"a.opt", "stcCityMaxLevel = 25\r\nCityPop3 = 30\r\n"}, {"b.opt", "CityPop22 = 7\r\n"}},
       [] {
         // By the time b.opt is read the limit of 25 is in force, and level 22 is accepted.
         ASSERT_EQ(CityPop.size(), 23u);
         EXPECT_EQ(CityPop[3], 30);
         EXPECT_EQ(CityPop[22], 7);
       }},
      {"population matrices",
       {{"a.opt",
         "PopBehaviorMatrix3 = 1|2|3|4|5|6|7|8|9|\r\n"
         "PopBehaviorMatrix4 = 1||2|3|4|5|6|7|8|9|\r\n"
         "PopBehaviorMatrix5 = 1|2|3|4|5|6|7|8|9|10\r\n"
         "PopBehaviorMatrix25 = 1|2|3|4|5|6|7|8|9|10\r\n"
         "PopNeedsGoodsMatrix2 = 1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|\r\n"}},
       [] {
         // A row needs ten parts. With its closing bar adding none, row 3 has nine and is ignored
         // as a whole.
         for (int32_t J = 0; J < 10; ++J) EXPECT_EQ(PopBehaviorMatrix[3][J], 0);
         // Row 4 has ten parts, one of them empty: the nine values close up and a 0 fills the end.
         const int32_t Row4[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
         for (int32_t J = 0; J < 10; ++J) EXPECT_EQ(PopBehaviorMatrix[4][J], Row4[J]);
         EXPECT_EQ(PopBehaviorMatrix[5][9], 10);
         EXPECT_EQ(PopBehaviorMatrix[2][0], 0);  // the row 25 line is no key of row 2
         // The 18 values fill three rows of six in order, so the seventh opens the second row.
         EXPECT_EQ(PopNeedsGoodsMatrix[2][0][0], 1);
         EXPECT_EQ(PopNeedsGoodsMatrix[2][1][0], 7);
         EXPECT_EQ(PopNeedsGoodsMatrix[2][2][5], 18);
         EXPECT_EQ(PopContentTaxMatrix[2][2][5], 0);
       }},
  };
  for (const TFileCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Settings are global, so without the reset a case would start from what the case before it
    // loaded.
    settest::ResetAll();
    Load(C.Files);
    C.Check();
  }
}

TEST_F(OptionFiles, CityPopNumbersAreTriedUpToTheLimitInForce) {
  // A key is present when a line begins with it: CityPop99999 makes CityPop9, CityPop99 ...
  // present too, and those take the default text "1".
  Load({{"a.opt", "stcCityMaxLevel = 100000\r\n"},
        {"b.opt", "CityPop99999 = 5\r\nCityPop012 = 7\r\nCityPop 3 = 8\r\n"}});
  ASSERT_EQ(CityPop.size(), 100001u);
  EXPECT_EQ(CityPop[99999], 5);
  for (size_t I : {9u, 99u, 999u, 9999u}) EXPECT_EQ(CityPop[I], 1) << I;
  // CityPop012 is not read as level 12: the number must stand exactly as the loader writes it,
  // without a leading zero.
  EXPECT_EQ(CityPop[12], 0);
  // A blank between name and number makes no key either.
  EXPECT_EQ(CityPop[3], 0);
  // The six are stcCityMaxLevel and the levels 9, 99, 999, 9999 and 99999: a key present only
  // through a longer line is counted too.
  EXPECT_NE(MainLog().back().find(" 6  settings loaded, out of  2  settings files."),
            std::string::npos);

  // A limit far beyond any level costs nothing while no file names such keys.
  settest::ResetAll();
  Load({{"a.opt", "stcCityMaxLevel = 2000000000\r\n"}, {"b.opt", "cbtHitCoef = 1\r\n"}});
  EXPECT_TRUE(CityPop.empty());
  EXPECT_EQ(cbtHitCoef, 1);
}

TEST_F(OptionFiles, CountLineAndFixtureFamilies) {
  // The fixture: a general file, "Display.opt" and a file in a subfolder that overrides a key.
  USettings::LoadSettings(settest::ProgramPath(std::filesystem::path(QOR_FIXTURES) / "settings" /
                                               "Settings"));
  EXPECT_EQ(cbtHitCoef, 250);
  EXPECT_EQ(cbtMinToHit, 7);
  EXPECT_FALSE(AIActivated);
  EXPECT_EQ(RandomGenerals, 1);
  EXPECT_TRUE(roeRetreatWill[2].empty());
  ASSERT_EQ(CityPop.size(), 21u);
  EXPECT_EQ(CityPop[2], 1500);
  EXPECT_EQ(YearFirstTurn, 1861);
  std::vector<std::string> Log = MainLog();
  // One line in all, so the fixture loads without a warning or an error.
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], PadText("(Reporting)  USettings.LoadSettings ", 50, ' ') +
                        " 15  settings loaded, out of  3  settings files.");
}

TEST_F(OptionFiles, UnreadableFileYieldsNoValues) {
  Write("Settings/b.opt", "cbtHitCoef = 250\r\n");
  // A link to nothing is found by its name but cannot be opened. It has to come after Write, which
  // makes the folder.
  std::filesystem::create_symlink(Dir / "Settings" / "nowhere", Dir / "Settings" / "a.opt");
  USettings::LoadSettings(settest::ProgramPath(Dir / "Settings"));
  EXPECT_EQ(cbtHitCoef, 250);
  // The failure is reported once and loading goes on: a.opt counts among the files below but adds
  // no settings.
  EXPECT_EQ(Criticals() + Errors(), 1);
  EXPECT_TRUE(LogLineHas({"USettings.LoadSettings ", " 1  settings loaded, out of  2  settings files."}));
}

TEST_F(OptionFiles, MissingFolderKeepsDefaults) {
  USettings::LoadSettings(settest::ProgramPath(Dir / "NoSuchFolder"));
  EXPECT_EQ(cbtHitCoef, 200);
  EXPECT_TRUE(AIActivated);
  EXPECT_EQ(colPlain, MakeRGBA(230, 243, 175, 255));
  std::vector<std::string> Log = MainLog();
  // A missing folder is no error; the usual count line is all that is logged.
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_NE(Log[0].find(" 0  settings loaded, out of  0  settings files."), std::string::npos);
}

TEST_F(OptionFiles, ResetPutsDefaultsBack) {
  Load({{"a.opt", "cbtHitCoef = 1\r\nPassword = x\r\ncolFoW = 1|1|1|1\r\nSpecOrder3 = 4\r\n"
                  "LogBatch = bad\r\n"}});
  USettings::ResetSettings();
  EXPECT_EQ(cbtHitCoef, 200);
  EXPECT_EQ(Password, "");
  EXPECT_EQ(colFoW, MakeRGBA(175, 175, 175, 255));
  EXPECT_EQ(SpecOrder[3], 0);
  // Back to the preset 1 from the MinInt that "bad" had left, so resetting uses neither the
  // fallback nor the default text.
  EXPECT_EQ(LogBatch, 1);
}

TEST(OptionTable, KeysKindsAndGameRules) {
  const auto& Table = USettings::OptionTable();
  std::set<std::string> Keys;
  int32_t Families = 0;
  for (const TOptionEntry& E : Table) {
    // An entry with a Target is a single setting; one without stands for a numbered family. Keys
    // are compared in upper case because files may write them in any case, so two that differ only
    // in case would clash.
    if (E.Target)
      EXPECT_TRUE(Keys.insert(UpperCase(E.Key)).second) << E.Key;
    else
      ++Families;
  }
  EXPECT_EQ(Keys.size(), 364u);
  EXPECT_EQ(Families, 6);  // the four roe families are read as one entry

  // Within the table, shared rule names come after their plain names.
  auto Pos = [&](const char* Key) {
    for (size_t I = 0; I < Table.size(); ++I)
      if (SameText(Table[I].Key, Key)) return static_cast<int64_t>(I);
    return static_cast<int64_t>(-1);
  };
  // The later entry wins within a file, so moving a rule name ahead of its plain name would change
  // which of the two lines counts.
  EXPECT_LT(Pos("RandomGenerals"), Pos("rulRandomGenerals"));
  EXPECT_LT(Pos("ActivationLevel"), Pos("rulActivationLevel"));
  EXPECT_LT(Pos("RemoveDivHQ"), Pos("rulCombi"));
  // This order is what delays a new city level limit until the next file.
  EXPECT_LT(Pos("CityPop"), Pos("stcCityMaxLevel"));
  EXPECT_EQ(Pos("MusicDelay") + 1, Pos("MusicDelayLong"));

  // FindOption ignores case but wants the whole key: the name without its underscore is not found
  // below, nor is a family's name.
  const TOptionEntry* E = USettings::FindOption("LOGBATCH");
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->Kind, okIntDef);
  EXPECT_EQ(E->Fallback, MinInt);
  EXPECT_EQ(USettings::FindOption("resModIsGHQ"), nullptr);
  EXPECT_EQ(USettings::FindOption("CityPop"), nullptr);

  auto Rules = USettings::GameRuleEntries();
  // One entry for each setting rather than each name, so a variable with two names is not listed
  // twice.
  EXPECT_EQ(Rules.size(), 39u);
  std::set<std::string> RuleKeys;
  for (const TOptionEntry* R : Rules) RuleKeys.insert(R->Key);
  EXPECT_TRUE(RuleKeys.count("rulSupply"));
  EXPECT_TRUE(RuleKeys.count("RemoveDivHQ"));
  EXPECT_FALSE(RuleKeys.count("rulCombi"));  // the same setting as RemoveDivHQ
  EXPECT_FALSE(RuleKeys.count("rulRandomGenerals"));
  EXPECT_FALSE(RuleKeys.count("rulActivationLevel"));
  EXPECT_TRUE(RuleKeys.count("rulProductionIndexes"));
  EXPECT_TRUE(RuleKeys.count("rulCrossNationGHQ"));
}

// Every key checked against a table written out by hand, row by row: exact spelling, kind
// with its fallback, value before loading, default text, game-file mark and loading order.
TEST(OptionTable, EveryKeyAgainstTheKeyTables) {
  // The fixture lists the values before loading, so whatever an earlier test loaded must be gone.
  settest::ResetAll();
  // Fixture lines must end in a bare line feed: getline would leave a carriage return on the last
  // field, and the comparison with "1" would fail.
  std::ifstream In(std::string(QOR_FIXTURES) + "/settings/OptionTable.txt", std::ios::binary);
  ASSERT_TRUE(In.good());
  const auto& Table = USettings::OptionTable();
  // Works only because FindOption points into this same table; a pointer to a copy would give a
  // meaningless distance.
  auto Position = [&](const TOptionEntry* E) { return static_cast<int64_t>(E - Table.data()); };
  std::map<std::string, int64_t> LastInGroup;
  int32_t Rows = 0, Rules = 0;
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.empty() || Line.rfind("//", 0) == 0) continue;
    std::vector<std::string> F;
    // Splits at semicolons and keeps empty fields, since a default text may be empty: "a;;b" gives
    // "a", "" and "b".
    for (size_t Start = 0;;) {
      size_t End = Line.find(';', Start);
      F.push_back(Line.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
      if (End == std::string::npos) break;
      Start = End + 1;
    }
    ASSERT_EQ(F.size(), 6u) << Line;
    // The remaining two fields are the default text and the mark for the game file.
    const std::string &Group = F[0], &Key = F[1], &Kind = F[2], &Value = F[3];
    SCOPED_TRACE(Key);
    ++Rows;
    const TOptionEntry* E = USettings::FindOption(Key);
    ASSERT_NE(E, nullptr);
    EXPECT_STREQ(E->Key, Key.c_str());
    if (Kind == "bool") {
      EXPECT_EQ(E->Kind, okBool);
    } else if (Kind == "int") {
      EXPECT_EQ(E->Kind, okInt);
    } else if (Kind == "colour") {
      EXPECT_EQ(E->Kind, okColor);
    } else if (Kind == "text") {
      EXPECT_EQ(E->Kind, okText);
    } else {
      // Guards the substr below, which skips the four characters of "int/": "int/7" stands for a
      // fallback of 7, "int/none" for MinInt.
      ASSERT_EQ(Kind.rfind("int/", 0), 0u);
      EXPECT_EQ(E->Kind, okIntDef);
      EXPECT_EQ(E->Fallback, Kind == "int/none" ? MinInt : std::stoi(Kind.substr(4)));
    }
    // A star leaves the value before loading unchecked.
    if (Value != "*") {
      EXPECT_EQ(USettings::OptionToText(*E), Value);
    }
    EXPECT_STREQ(E->DefaultText, F[4].c_str());
    EXPECT_EQ(E->GameFile, F[5] == "1");
    Rules += E->GameFile;
    // Rows of one key table keep their order in the loader's table.
    auto It = LastInGroup.find(Group);
    // Comparing each row with the one before it in its group is enough to prove the order of the
    // whole group.
    if (It != LastInGroup.end()) {
      EXPECT_LT(It->second, Position(E));
    }
    LastInGroup[Group] = Position(E);
  }
  EXPECT_EQ(Rows, 364);
  EXPECT_EQ(Rules, 40);  // 39 settings: RemoveDivHQ and rulCombi are one
  int32_t Scalars = 0;
  for (const TOptionEntry& E : Table) Scalars += E.Target != nullptr;
  // Each row has found its entry above; equal counts show that the table holds no single setting
  // that the fixture leaves out.
  EXPECT_EQ(Scalars, Rows);

  // The rule names share their settings with the plain names.
  EXPECT_EQ(USettings::FindOption("rulRandomGenerals")->Target, &RandomGenerals);
  // Equal addresses, not equal values, prove that two names reach one variable.
  EXPECT_EQ(USettings::FindOption("rulForeignEntry")->Target, &ForeignEntry);
  EXPECT_EQ(USettings::FindOption("rulCombi")->Target, &RemoveDivHQ);
  EXPECT_EQ(USettings::FindOption("rulActivationLevel")->Target, &ActivationLevel);

  // The numbered families stand where they are read.
  auto At = [&](const char* Key) {
    for (size_t I = 0; I < Table.size(); ++I)
      if (std::strcmp(Table[I].Key, Key) == 0) return static_cast<int64_t>(I);
    // Far below 0, because the checks below add 1: with -1 a missing key would pass for the
    // neighbour of position 0.
    return static_cast<int64_t>(-100);
  };
  // A family is read where it stands in the table, so its place decides which settings of the same
  // file it already sees.
  EXPECT_EQ(At("CityPop"), At("omwMerchantEngagementPtsCoeff") + 1);
  // This is the value a level gets when it is present only through a longer number.
  EXPECT_STREQ(Table[static_cast<size_t>(At("CityPop"))].DefaultText, "1");
  EXPECT_EQ(At("roe"), At("resControlChunkMod") + 1);
  EXPECT_EQ(At("SpecOrder"), At("sieExtraModifier") + 1);
  EXPECT_EQ(At("PopBehaviorMatrix"), At("popSocMob_UpCapCityCoeff") + 1);
  EXPECT_EQ(At("PopNeedsGoodsMatrix"), At("PopBehaviorMatrix") + 1);
  EXPECT_EQ(At("PopContentTaxMatrix"), At("PopNeedsGoodsMatrix") + 1);
  // Across the key tables: the game options first, the weather rules and MPCheckDelay last.
  EXPECT_EQ(At("aiAllDumps"), 0);
  EXPECT_EQ(At("RegionsBorders"), At("CountrySideSupply") + 1);
  EXPECT_LT(At("sysPatchURL"), At("YearFirstTurn"));
  EXPECT_LT(At("YearFirstTurn"), At("rulerNoChangeValue"));
  EXPECT_LT(At("rulCrossNationGHQ"), At("Verbosity_Tech"));
  EXPECT_LT(At("Verbosity_Supp"), At("weaAdvancedTerrains"));
  EXPECT_EQ(At("MPCheckDelay"), static_cast<int64_t>(Table.size()) - 1);
}

TEST(OptionTable, GameRulesTravelAsText) {
  settest::ResetAll();
  const TOptionEntry* Supply = USettings::FindOption("rulSupply");
  const TOptionEntry* Indexes = USettings::FindOption("rulProductionIndexes");
  const TOptionEntry* Cohesion = USettings::FindOption("rulCohesion");
  ASSERT_TRUE(Supply && Indexes && Cohesion);
  // Numbers are written in decimal and Booleans as 1 or 0, the same forms that OptionFromText
  // takes back.
  EXPECT_EQ(USettings::OptionToText(*Supply), "2");
  EXPECT_EQ(USettings::OptionToText(*Cohesion), "1");
  USettings::OptionFromText(*Supply, "1");
  USettings::OptionFromText(*Indexes, "1|2|3|");
  USettings::OptionFromText(*Cohesion, "0");
  EXPECT_EQ(rulSupply, 1);
  EXPECT_EQ(rulProductionIndexes, "1|2|3|");
  EXPECT_FALSE(rulCohesion);
  EXPECT_EQ(USettings::OptionToText(*Indexes), "1|2|3|");
  // Leaves the presets for the tests that follow, as the three rules were changed for good above.
  settest::ResetAll();
}

TEST(OptionTable, DefaultsOfSomeSettings) {
  settest::ResetAll();
  EXPECT_EQ(colFoW, MakeRGBA(175, 175, 175, 255));
  EXPECT_EQ(colOvlSupVHigh, MakeRGBA(120, 170, 90, 200));
  EXPECT_EQ(colImpMount, 0u);
  EXPECT_EQ(FocusDelay, 2);
  EXPECT_EQ(MusicDelay, 1);
  EXPECT_TRUE(MusicDelayOn);
  EXPECT_EQ(ThirdLanguage, 2);
  // The value with no file loaded; a line that names the key without an = gives 1750 instead.
  EXPECT_EQ(YearFirstTurn, 0);
  EXPECT_EQ(sysGameSimWidth, 9621);
  EXPECT_EQ(atrCityScapeMod, -144);
  EXPECT_EQ(PopBhv_MilitModRevoltH_, -100);
  EXPECT_EQ(ForeignEntry, 3);
  EXPECT_EQ(ActivationLevel, 2);
  EXPECT_TRUE(RemoveDivHQ);
  EXPECT_TRUE(ldrDeathBySickness);
  // SpecOrder has its full length from the start, whereas CityPop gets its elements from the
  // files.
  EXPECT_EQ(SpecOrder.size(), 35u);
  EXPECT_TRUE(CityPop.empty());
}

// The files' keys are looked up in a sorted copy of their lines: random files give every
// setting that the plain reading gives, a pass over the lines per key (for each file in the
// loader's order, each key of the table present when a line begins with it, its value then read
// with the comment cut off). The lines mix whole keys, their beginnings and longer names in any
// case and with blanks around, so that presence by a line's beginning decides many of them.
TEST_F(OptionFiles, KeysLookedUpInTheSortedLinesReadAsAPassPerKey) {
  // Families are left out, having no single value that could be turned into text and compared.
  std::vector<std::string> Names;
  for (const TOptionEntry& E : USettings::OptionTable())
    if (E.Target) Names.push_back(E.Key);
  const std::vector<std::string> Values = {"1", "0", "250", "-3", "x", "1|2|3|4", "5 // note", "", "= 7", "a|b"};
  const std::vector<std::string> Around = {"", " ", "\t", "  "};
  // A fixed seed, so a failing round comes back in the next run.
  std::mt19937 Rng(20261215);
  auto Pick = [&Rng](const std::vector<std::string>& V) { return V[Rng() % V.size()]; };
  auto Vary = [&](std::string K) {
    // Three of the six outcomes leave the key whole, so about half the lines name a real setting
    // exactly.
    switch (Rng() % 6) {
      // Keeps at least one character and at most all of them: a draw of 4 turns MusicDelay into
      // "Music".
      case 0: K = K.substr(0, 1 + Rng() % K.size()); break;  // its beginning
      case 1: K += Pick({"X", "1", "0", "s"}); break;          // a longer name
      case 2:
        for (char& C : K) C = static_cast<char>(Rng() % 2 ? std::toupper(C) : std::tolower(C));
        break;
      default: break;
    }
    return K;
  };
  // Takes a snapshot of the globals as text, so that two readings can be held side by side.
  auto Settings = [] {
    std::vector<std::string> S;
    for (const TOptionEntry& E : USettings::OptionTable())
      if (E.Target) S.push_back(std::string(E.Key) + " " + USettings::OptionToText(E));
    return S;
  };
  for (int32_t Round = 0; Round < 10; ++Round) {
    std::vector<std::pair<std::string, std::string>> Files;
    for (const char* Name : {"a.opt", "b.opt", "c.opt"}) {
      std::string Text;
      // About one line in eight lacks its =, which brings in the default texts as well.
      for (int32_t L = 0; L < 200; ++L)
        Text += Pick(Around) + Vary(Pick(Names)) + Pick(Around) + (Rng() % 8 ? "=" : "") + Pick(Around) +
                Pick(Values) + Pick(Around) + "\r\n";
      Files.emplace_back(Name, Text);
    }
    SCOPED_TRACE("round " + std::to_string(Round) + ":\n" + Files[0].second + Files[1].second + Files[2].second);
    settest::ResetAll();
    Load(Files);
    // Has to be taken before the reset below, which wipes what the loader read.
    const std::vector<std::string> Loaded = Settings();
    // Both readings must start from the presets, since keys found in no file keep their value.
    settest::ResetAll();
    const std::string Folder = settest::ProgramPath(Dir / ("Settings" + std::to_string(Loads)));
    TStringList Found;
    // The order of the files matters here, because a later file overrides an earlier one.
    Found.SetText(FindFiles(Folder + "\\*.opt", true));
    ASSERT_EQ(Found.Count(), 3);
    // Files outside, table inside, as in the loader. Swapped, a plain name in a later file would
    // lose to its rule name in an earlier one.
    for (int32_t F = 0; F < Found.Count(); ++F)
      for (const TOptionEntry& E : USettings::OptionTable())
        if (E.Target && TFileParser::KeyExists(Found[F], E.Key))
          USettings::OptionFromText(E, TFileParser::GetValue(Found[F], E.Key, E.DefaultText, true));
    EXPECT_EQ(Settings(), Loaded);
  }
}
