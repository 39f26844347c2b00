/*
 * Loads strings files into the program's global tables (texts, tips, turn names, game terms, parse
 * variables) and checks what the lookups and the date and resource formatters give back. A load
 * reads the globals LocalStringsMask, Language and TurnsPerYear, so a test sets these first and
 * calls LoadLocalStrings after. The tables outlive a load, so tests that load repeatedly reset
 * them in between. Two tests compare the loader's results with a plain reading of the same random
 * file, key by key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "test_settings_util.h"

using settest::TSettingsTest;

namespace {
// The explicit std::string makes + a string join even where QOR_FIXTURES is a bare literal.
std::string Fixture() { return std::string(QOR_FIXTURES) + "/localize"; }
}  // namespace

// Keeps the global mask over a test and offers two ways to load: files written for the test, or
// the shared fixture folder. Both end in LoadLocalStrings, so the globals a load depends on have
// to be set before either is called.
class LocalStrings : public TSettingsTest {
protected:
  void SetUp() override {
    TSettingsTest::SetUp();
    // Saved before a load helper points the mask elsewhere.
    OldMask = LocalStringsMask;
  }
  void TearDown() override {
    LocalStringsMask = OldMask;
    // Language goes back to 0, which the tests that set no language rely on, and not to a saved
    // value.
    Language = 0;
    TSettingsTest::TearDown();
  }
  // Loads the strings files of a folder of their own (the parser caches files by name).
  void LoadFiles(const std::vector<std::pair<std::string, std::string>>& Files) {
    // The counter is raised before use, so the folders are Strings1, Strings2 and so on. A test
    // that writes LocalStrings.csv once per row thus gives the parser a new path each time.
    std::string Folder = "Strings" + std::to_string(++Loads);
    // Created even when Files is empty, so that the mask then points to a real folder with no
    // match in it.
    std::filesystem::create_directories(Dir / Folder);
    for (const auto& F : Files) Write(Folder + "/" + F.first, F.second);
    LocalStringsMask = settest::ProgramPath(Dir / Folder) + "\\LocalStrings*.csv";
    LoadLocalStrings();
  }
  void LoadFixture() {
    LocalStringsMask = settest::ProgramPath(Fixture()) + "\\LocalStrings*.csv";
    LoadLocalStrings();
  }
  std::string OldMask;
  int32_t Loads = 0;
};

TEST_F(LocalStrings, FixtureInEnglish) {
  LoadFixture();
  EXPECT_EQ(LocalText("strYes"), "Yes");
  EXPECT_EQ(LocalText("STRYES"), "Yes");
  EXPECT_EQ(LocalText("strIsActive"), "active");
  EXPECT_EQ(LocalText("strText"), "Text with a leading cell");
  EXPECT_EQ(LocalText("strName"), "Name written as a line");
  EXPECT_EQ(LocalText("strMailSend"), "Line one\rLine two");
  // A missing text is empty here, whereas GetLocalString below hands back the key itself.
  EXPECT_EQ(LocalText("strNotInAnyFile"), "");
  EXPECT_EQ(VersionText, EngineVersion);
  EXPECT_NE(CurrentLocalFile.find("LocalStrings.csv"), std::string::npos);
  // Fatal on failure, because the next lines index into Tips.
  ASSERT_EQ(Tips.size(), 31u);
  EXPECT_EQ(Tips[1], "Second tip");
  EXPECT_EQ(Tips[2], "");
  EXPECT_EQ(TurnsPerYear, 12);  // 0 before any game reads as 12 for the turn names
  EXPECT_EQ(TurnNames[0], "January");
  EXPECT_EQ(TurnNames[11], "December");
  EXPECT_EQ(TurnNames[5], "");

  // Game terms become aliases; a short name is refused with a warning, a row with "//"
  // is skipped silently.
  EXPECT_EQ(GetLocalString("Infantry"), "Infantry");
  EXPECT_EQ(GetLocalString("Cavalry"), "Horse soldiers");
  EXPECT_EQ(TFileParser::GetAlias("INF", true), "");
  EXPECT_EQ(TFileParser::GetAlias("WebSite", true), "");

  // Lookups by key.
  EXPECT_EQ(GetLocalString("strYes"), "Yes");
  // A leading $ is dropped before the lookup; a $ alone leaves no key and comes back unchanged.
  EXPECT_EQ(GetLocalString("$strYes"), "Yes");
  EXPECT_EQ(GetLocalString("strNoSuchKey"), "strNoSuchKey");
  EXPECT_EQ(GetLocalString(""), "");
  EXPECT_EQ(GetLocalString("$"), "$");
  EXPECT_EQ(GetLocalString("strTip_0_1"), "Second tip");
  // Turn numbers in the keys count from 0, so strTurn12_1 is the second month. The name is kept as
  // a parse variable besides its place in the table.
  EXPECT_EQ(TFileParser::GetParseVar("strTurn12_1", true), "February");

  std::vector<std::string> Log = MainLog();
  // Exactly the refused alias and the closing report: a third entry would mean that the skipped
  // row was logged after all.
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_NE(Log[0].find("[Warning  ]  ULocalize.LoadLocalStrings:"), std::string::npos);
  EXPECT_NE(Log[0].find(" Alias too short at line 29 need at least 3 chars (ignored): Inf Short "
                        "in file: "),
            std::string::npos)
      << Log[0];
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(Log[1].rfind(PadText("(Reporting)  System local strings loaded from", 50, ' '), 0), 0u);
  EXPECT_NE(Log[1].find("LocalStrings.csv"), std::string::npos);
}

TEST_F(LocalStrings, FixtureInFrench) {
  // Set before the load, because the cell is picked while the file is read.
  Language = 1;
  LoadFixture();
  EXPECT_EQ(LocalText("strYes"), "Oui");
  EXPECT_EQ(LocalText("strNo"), "No");          // empty French cell: the next one is taken
  EXPECT_EQ(LocalText("strIsActive"), "");      // no cell that far
  EXPECT_EQ(LocalText("strSteels"), "");
  EXPECT_EQ(TurnNames[1], "F\xE9vrier");
  EXPECT_EQ(GetLocalString("Infantry"), "Infanterie");
  EXPECT_EQ(LocalText("strName"), "Name written as a line");  // "=" lines whatever the language
}

TEST_F(LocalStrings, RowsTable) {
  // One load per row: Lang and Files go in, then Check reads the global tables. Check captures
  // nothing, so it judges only what the load left there.
  struct TCase {
    const char* Name;
    // Two rows pass the ends of the int32_t range. The lower one is written -2147483647 - 1
    // because 2147483648 does not fit an int and the minus is applied only afterwards.
    int32_t Lang;
    std::vector<std::pair<std::string, std::string>> Files;
    std::function<void()> Check;
  };
  // Cells after the key are numbered from 0 by language: in strYes;Yes;Oui;Si;Ja language 1 takes
  // Oui, and with that cell empty the search moves right to Si. A row too short for the language
  // gives nothing, which leaves the key open for a later file. The UTF-16 row passes its length, 2
  // bytes for the mark and 12 characters of 2, since the zeros inside would otherwise end the
  // string.
  const std::vector<TCase> Cases = {
      {"language column", 1, {{"LocalStrings.csv", "strYes;Yes;Oui;Si;Ja\r\n"}},
       [] { EXPECT_EQ(LocalText("strYes"), "Oui"); }},
      {"empty cell takes the next", 1, {{"LocalStrings.csv", "strYes;Yes;;Si;Ja\r\n"}},
       [] { EXPECT_EQ(LocalText("strYes"), "Si"); }},
      {"fewer columns: empty, a later file fills it", 1,
       {{"LocalStrings1.csv", "strYes;Yes\r\n"}, {"LocalStrings2.csv", "strYes;Yes;Oui\r\n"}},
       [] { EXPECT_EQ(LocalText("strYes"), "Oui"); }},
      {"more columns than languages", 0,
       {{"LocalStrings.csv", "strYes;Yes;Oui;Si;Ja;x;y;z;;;\r\nstrNo;No\r\n"}},
       [] {
         EXPECT_EQ(LocalText("strYes"), "Yes");
         EXPECT_EQ(LocalText("strNo"), "No");
       }},
      {"first file's text wins", 0,
       {{"LocalStrings1.csv", "strYes;First\r\n"}, {"LocalStrings2.csv", "strYes;Second\r\n"}},
       [] {
         // The second file finds strYes already filled and leaves it, and the parse variable
         // agrees with the text.
         EXPECT_EQ(LocalText("strYes"), "First");
         EXPECT_EQ(TFileParser::GetParseVar("$STRYES", true), "First");
       }},
      {"tips and turn names: the last file wins", 0,
       {{"LocalStrings1.csv", "strTip_0_3;Old\r\nstrTurn12_2;Old\r\n"},
        {"LocalStrings2.csv", "strTip_0_3;New\r\nstrTurn12_2;New\r\n"}},
       [] {
         // A later file overwrites tips and turn names, unlike the texts, where the first one
         // stays.
         EXPECT_EQ(Tips[3], "New");
         EXPECT_EQ(TurnNames[2], "New");
       }},
      {"a dollar is consumed", 0, {{"LocalStrings.csv", "strCosts;Costs $5\r\n"}},
       [] { EXPECT_EQ(LocalText("strCosts"), "Costs 5"); }},
      {"a dollar in a cell that is not the last", 0,
       {{"LocalStrings.csv", "strCosts;Costs $5 each;Co\xFBte 5\r\n"}},
       [] { EXPECT_EQ(LocalText("strCosts"), "Costs 5 EACH"); }},
      {"an alias in a text", 0, {{"LocalStrings.csv", "GAMESTRINGS\r\nRifles=Muskets\r\n"},
                                 {"LocalStrings2.csv", "strUnit;$Rifles\r\n"}},
       [] { EXPECT_EQ(LocalText("strUnit"), "Muskets"); }},
      {"trimmed texts", 0, {{"LocalStrings.csv", "strYes;\t = Yes   \r\n"}},
       [] { EXPECT_EQ(LocalText("strYes"), "Yes"); }},
      {"marker as the last line", 0, {{"LocalStrings.csv", "strYes;Yes\r\nGAMESTRINGS\r\n"}},
       [] { EXPECT_EQ(TFileParser::AliasCount(), 0); }},
      {"no marker, no game terms", 0, {{"LocalStrings.csv", "Infantry;Foot\r\n"}},
       [] { EXPECT_EQ(GetLocalString("Infantry"), "Infantry"); }},
      {"game terms: first definition wins, values as they stand", 0,
       {{"LocalStrings1.csv", "GAMESTRINGS\r\nInfantry=  Foot \r\n"},
        {"LocalStrings2.csv", "GAMESTRINGS\r\nInfantry=Other\r\n"}},
       [] { EXPECT_EQ(TFileParser::GetAlias("Infantry", true), "  Foot "); }},
      {"a key that is no table key stays out of the texts", 0,
       {{"LocalStrings.csv", "strInventedKey;Text\r\n"}},
       [] {
         // A key outside the table, such as a misspelt one, shows up as an empty LocalText and as
         // its own name from GetLocalString.
         EXPECT_EQ(LocalText("strInventedKey"), "");
         EXPECT_EQ(GetLocalString("strInventedKey"), "strInventedKey");
       }},
      {"another encoding does not crash", 0,
       {{"LocalStrings.csv", std::string("\xFF\xFEs\0t\0r\0Y\0e\0s\0;\0Y\0e\0s\0\r\0\n\0", 26)}},
       [] { EXPECT_EQ(LocalText("strYes"), ""); }},
      {"UTF-8 text stays as bytes", 0, {{"LocalStrings.csv", "strYes;Oui \xC3\xA9t\xC3\xA9\r\n"}},
       [] { EXPECT_EQ(LocalText("strYes"), "Oui \xC3\xA9t\xC3\xA9"); }},
      {"a huge language number selects no cell", 2147483647,
       {{"LocalStrings.csv", "strYes;Yes;Oui\r\n"}}, [] { EXPECT_EQ(LocalText("strYes"), ""); }},
      {"a strings file's text wins over the built-in English of the reporter's messages", 0,
       {{"LocalStrings1.csv", "strAccessErrorPart1;Le journal\r\n"},
        {"LocalStrings2.csv", "strAccessErrorPart1;Second file\r\n"}},
       [] { EXPECT_EQ(LocalText("strAccessErrorPart1"), "Le journal"); }},
      {"an empty text leaves the reporter's message in English", 0,
       {{"LocalStrings.csv", "strCriticalErrorPart1;\r\n"}},
       [] { EXPECT_EQ(LocalText("strCriticalErrorPart1"), "A critical error occurred and the program has to stop."); }},
      {"a negative language number selects no cell", -2147483647 - 1,
       {{"LocalStrings.csv", "strYes;Yes;Oui\r\nGAMESTRINGS\r\nInfantry=Foot\r\n"}},
       [] {
         // No cell fits a negative language, yet the game term is read, because a line with = has
         // no cells to choose from.
         EXPECT_EQ(LocalText("strYes"), "");
         EXPECT_EQ(GetLocalString("Infantry"), "Foot");
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Clears what the row before loaded, so that an old text cannot answer for the one under test.
    // Language is set after it and before the load.
    settest::ResetAll();
    Language = C.Lang;
    LoadFiles(C.Files);
    C.Check();
  }
}

namespace {

// 120 lines of a strings file around the keys Key gives: rows of cells and lines of "key = text"
// with blanks around, names that only begin with a key, other keys, keys given more than once.
std::string RandomKeyedLines(std::mt19937& Rng, const std::function<std::string()>& Key) {
  // Takes a random element; V must not be empty, as its size is the divisor.
  auto Pick = [&Rng](const std::vector<std::string>& V) { return V[Rng() % V.size()]; };
  const std::vector<std::string> Around = {"", " ", "\t", "  "};
  // Some texts hold ; or =, the characters that separate keys from texts, and others a $ name or
  // nothing, so both ways of reading have to split them alike.
  const std::vector<std::string> Texts = {"Tip", "", "a; b", "= x", "$Rifles", "Use the rails"};
  std::string Text;
  for (int32_t L = 0; L < 120; ++L) {
    std::string K = Key();
    // One key in five grows a tail. strTip_0_1 with "0" becomes strTip_0_10, a different key, so a
    // reader that compared only the beginning would take the wrong line.
    if (Rng() % 5 == 0) K += Pick({"0", "x", "_1"});
    // One line in four swaps the key for one of these. StrTip_0_1 differs from the usual spelling
    // in case.
    if (Rng() % 4 == 0) K = Pick({"strYes", "strTurn12_" + std::to_string(Rng() % 12), "StrTip_0_1"});
    if (Rng() % 2)
      Text += Pick(Around) + K + ";" + Pick(Texts) + ";" + Pick(Texts) + "\r\n";
    else
      Text += Pick(Around) + K + Pick(Around) + "=" + Pick(Around) + Pick(Texts) + Pick(Around) + "\r\n";
  }
  return Text;
}

}  // namespace

// The tips are read through the index of the keys: random files give the tips and the parse
// variables that a pass over the prepared lines per tip gives (rows of cells, lines of "key =
// text" with blanks around, names that only begin with a tip's key, a tip given twice).
TEST_F(LocalStrings, TipsReadThroughTheIndexAsAPassPerTip) {
  // The seed is fixed, so a failing round can be run again.
  std::mt19937 Rng(1215);
  for (int32_t Round = 0; Round < 8; ++Round) {
    // InitialTipCount + 3 lets three numbers past the last tip into the file; the size check below
    // shows that they do not lengthen the table.
    const std::string Text = RandomKeyedLines(
        Rng, [&Rng] { return "strTip_0_" + std::to_string(Rng() % (InitialTipCount + 3)); });
    SCOPED_TRACE("round " + std::to_string(Round) + ":\n" + Text);
    settest::ResetAll();
    LoadFiles({{"LocalStrings.csv", Text}});
    // Tips and variables are both copied before the second reading, which clears the variables and
    // fills them anew.
    const std::vector<std::string> Read = Tips;
    std::vector<std::string> Vars;
    for (size_t I = 0; I < Tips.size(); ++I)
      Vars.push_back(TFileParser::GetParseVar("strTip_0_" + std::to_string(I), true));
    // The plain reading: the file prepared as the loader prepares it, then one pass per tip.
    TFileParser::ClearParseVars();
    PrepareLocalFile();
    ASSERT_EQ(Tips.size(), static_cast<size_t>(InitialTipCount));
    for (size_t I = 0; I < Tips.size(); ++I) {
      const std::string Key = "strTip_0_" + std::to_string(I);
      // Declared inside the loop so that a key missing from the file compares as empty and not as
      // the tip before it.
      std::string Plain;
      // Fills Plain and also the parse variable of the same key, so both results of the index have
      // something to be checked against.
      TFileParser::ReadParseVar(CurrentLocalFile, Key, Plain, true);
      EXPECT_EQ(Read[I], Plain) << Key;
      EXPECT_EQ(Vars[I], TFileParser::GetParseVar(Key, true)) << Key;
    }
  }
}

// The turn names the loader reads through its keys' index equal, name for name and with the
// parse variables, those one pass over the prepared lines per name gives, for every number of
// turns per year; names the file lacks keep their earlier texts.
TEST_F(LocalStrings, TurnNamesReadThroughTheIndexAsAPassPerName) {
  std::mt19937 Rng(2026);
  // Gives each entry a text of its own, so a name the file lacks can be told from one that was
  // read.
  auto Before = [] {
    for (int32_t I = 0; I < TurnNameCount; ++I) TurnNames[I] = "before " + std::to_string(I);
  };
  for (int32_t Round = 0; Round < 8; ++Round) {
    // Mixes keys for several year lengths, 12 twice as often, and spells about one prefix in three
    // as STRturn. Numbers run to 49, past the end of a short year, as in strTurn4_30.
    const std::string Text = RandomKeyedLines(Rng, [&Rng] {
      static const char* const PerYear[] = {"4", "12", "24", "48", "12"};
      std::string K = std::string(Rng() % 3 ? "strTurn" : "STRturn") + PerYear[Rng() % 5] + "_";
      return K + std::to_string(Rng() % 50);
    });
    SCOPED_TRACE("round " + std::to_string(Round) + ":\n" + Text);
    // 7 is no supported year length and the load turns it into 12. Hence the keys below are built
    // from TurnsPerYear and not from PerYear.
    for (int32_t PerYear : {4, 12, 24, 48, 7}) {
      settest::ResetAll();
      Before();
      TurnsPerYear = PerYear;
      LoadFiles({{"LocalStrings.csv", Text}});
      const std::vector<std::string> Read(std::begin(TurnNames), std::end(TurnNames));
      std::vector<std::string> Vars;
      for (int32_t I = 0; I < TurnNameCount; ++I)
        Vars.push_back(TFileParser::GetParseVar("strTurn" + std::to_string(TurnsPerYear) + "_" + std::to_string(I), true));
      // The plain reading: the cached file, prepared, read key by key.
      TFileParser::ClearParseVars();
      // Both readings have to start from the same texts and the same requested TurnsPerYear, which
      // the first load may have replaced.
      Before();
      TurnsPerYear = PerYear;
      LoadTurnNames();
      for (int32_t I = 0; I < TurnNameCount; ++I) {
        const std::string Key = "strTurn" + std::to_string(TurnsPerYear) + "_" + std::to_string(I);
        EXPECT_EQ(Read[static_cast<size_t>(I)], TurnNames[I]) << PerYear << " " << Key;
        EXPECT_EQ(Vars[static_cast<size_t>(I)], TFileParser::GetParseVar(Key, true)) << PerYear << " " << Key;
      }
    }
  }
}

// A full disk can stop the program while the start-up logs are written, before any strings
// file is read: the reporter's message boxes then speak English, never an empty text.
TEST(LocalTexts, ReporterMessagesHaveEnglishBeforeAnyStringsFile) {
  // Takes the texts back to their start, which is not wholly empty: the reporter's messages have
  // English built in.
  ClearLocalTexts();
  for (const char* Key : {"strAccessErrorPart1", "strAccessErrorPart2", "strCriticalErrorPart1",
                          "strCriticalErrorPart2", "strCriticalErrorPart3", "strCriticalErrorFDBPart1",
                          "strCriticalErrorFDBPart4", "strStallingErrorPart1", "strStallingErrorPart2"})
    EXPECT_NE(LocalText(Key), "") << Key;
  EXPECT_EQ(LocalText("STRACCESSERRORPART1"), "A log file could not be written.");
  EXPECT_EQ(LocalText("strYes"), "");  // every other text waits for its file
  SetLocalText("strAccessErrorPart1", "Journal");
  EXPECT_EQ(LocalText("strAccessErrorPart1"), "Journal");
  // No fixture tidies up after this test, so it removes "Journal" itself.
  ClearLocalTexts();
}

TEST_F(LocalStrings, NoFileIsACriticalReport) {
  LoadFiles({});
  EXPECT_EQ(VersionText, "");
  EXPECT_EQ(CurrentLocalFile, "");
  std::vector<std::string> Log = MainLog();
  // The failure does not end the load early: the closing report still follows, with only a blank
  // after its padded label.
  ASSERT_EQ(Log.size(), 2u);
  // The place is cut to the padded width of 50 characters, label included.
  EXPECT_EQ(Log[0].rfind(PadText("[Critical ]  ULocalize.LoadLocalStrings, file not found:", 50, ' '), 0),
            0u);
  EXPECT_NE(Log[0].find("LocalStrings*.csv"), std::string::npos);
  EXPECT_EQ(Log[1], PadText("(Reporting)  System local strings loaded from", 50, ' ') + " ");
}

TEST_F(LocalStrings, UnreadableFileSuppliesNothing) {
  Write("Strings/LocalStrings2.csv", "strYes;Yes\r\n");
  // A dangling link is listed under its name but cannot be opened. Its name sorts before the good
  // file's, so strYes arrives only if the load goes on after the failure.
  std::filesystem::create_symlink(Dir / "Strings" / "nowhere.csv",
                                  Dir / "Strings" / "LocalStrings1.csv");
  LocalStringsMask = settest::ProgramPath(Dir / "Strings") + "\\LocalStrings*.csv";
  // 36 is not a length the calendar knows, so finding 12 afterwards proves that the calendar step
  // ran.
  TurnsPerYear = 36;
  LoadLocalStrings();
  EXPECT_EQ(LocalText("strYes"), "Yes");
  EXPECT_EQ(TurnsPerYear, 12);
  EXPECT_EQ(VersionText, EngineVersion);
  // The reader reports the file it cannot load once, not once per key.
  EXPECT_LE(Criticals() + Errors(), 1);
}

TEST_F(LocalStrings, UnreadableOnlyFileStillSetsTheCalendar) {
  std::filesystem::create_directories(Dir / "Strings");
  std::filesystem::create_symlink(Dir / "Strings" / "nowhere.csv",
                                  Dir / "Strings" / "LocalStrings.csv");
  LocalStringsMask = settest::ProgramPath(Dir / "Strings") + "\\LocalStrings*.csv";
  // Starts at 0, so the 12 below must come from the load, although its only file cannot be read.
  TurnsPerYear = 0;
  LoadLocalStrings();
  EXPECT_EQ(TurnsPerYear, 12);
  EXPECT_EQ(LocalText("strYes"), "");
}

TEST(Placeholders, Fill) {
  const std::string M = PlaceholderMarker;
  EXPECT_EQ(M, "\xA4");
  // Values fill the markers from the left; markers without a value stay, and values without a
  // marker are dropped. In the row with "x" + M the first value gives "x" M "-" M, then y goes
  // into the leftmost marker, which is the one just brought in.
  struct {
    std::string Template;
    std::vector<std::string> Values;
    std::string Out;
  } Cases[] = {
      {M + " lost " + M + " men", {"Corps A", "120"}, "Corps A lost 120 men"},
      {M + " lost " + M + " men", {"Corps A"}, "Corps A lost " + M + " men"},
      {M + " lost " + M + " men", {"Corps A", "120", "x"}, "Corps A lost 120 men"},
      {"no marker", {"a"}, "no marker"},
      {M + "-" + M, {"x" + M, "y"}, "xy-" + M},  // a marker inside a value is filled next
      {"", {}, ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(FillPlaceholders(C.Template, C.Values), C.Out);
}

// Runs the formatters on the English fixture texts, with 1861 as the year of turn 1.
class Formatting : public LocalStrings {
protected:
  void SetUp() override {
    // The base saves the mask first, since LoadFixture changes it.
    LocalStrings::SetUp();
    LoadFixture();
    OldYear = YearFirstTurn;
    YearFirstTurn = 1861;
  }
  void TearDown() override {
    YearFirstTurn = OldYear;
    LocalStrings::TearDown();
  }
  int32_t OldYear = 0;
};

TEST_F(Formatting, ResourcesToText) {
  TAssetVector A;
  EXPECT_EQ(ResourcesToText(A), "");
  A[astMoney] = 1;
  A[astSteel] = 3;
  A[astInflation] = -5;
  A[astDiplomat] = 9;  // never shown
  A[astPHAsset1] = 9;
  // Assets at 0 leave no entry, and the price change keeps its minus sign.
  EXPECT_EQ(ResourcesToText(A), "1 Money, 3 Steel, -5 % price change");
  TAssetVector V;
  V[astVP] = 1;
  EXPECT_EQ(ResourcesToText(V), "1 victory point");
  V[astVP] = 2;
  EXPECT_EQ(ResourcesToText(V), "2 victory points");
}

TEST_F(Formatting, DaysAndNames) {
  EXPECT_EQ(GetDaysLeftText(0), "active");
  EXPECT_EQ(GetDaysLeftText(1), "1 day left");
  EXPECT_EQ(GetDaysLeftText(5), "5 days left");
  // A negative count is not taken for active; it is shown as it stands, with the plural wording.
  EXPECT_EQ(GetDaysLeftText(-2), "-2 days left");
  EXPECT_EQ(GetFamilyName(500), "admiral");
  EXPECT_EQ(GetFamilyName(77), "unknown");
  EXPECT_EQ(GetNetworkName(131), "destroyed railroad");
  EXPECT_EQ(GetNetworkName(6), "unknown");
  EXPECT_EQ(GetUnitTypeName(7), "unknown");
  // A valid type whose text is missing gives an empty string, unlike a number outside the types,
  // which gives "unknown".
  EXPECT_EQ(GetUnitTypeName(0), "");  // the fixture has no strRegularType
  EXPECT_EQ(GetFilterName(500), "unknown");
  EXPECT_EQ(GetPostureName(-1), "unknown");
  EXPECT_EQ(GetCivLevelName(4), "unknown");
  EXPECT_EQ(GetMoveTypeName(13), "unknown");
}

TEST_F(Formatting, TurnDatesForEachTurnsPerYear) {
  TurnsPerYear = 12;
  // Turn 1 opens 1861, so the year adds (Turn - 1) / 12 and the remainder is the place in the
  // year: turn 12 gives 0 and 11, turn 13 gives 1 and 0.
  EXPECT_EQ(GetYearText(1), "1861");
  EXPECT_EQ(GetTurnInYear(12), 11);
  EXPECT_EQ(GetYearText(13), "1862");
  EXPECT_EQ(GetTurnName(13), "January");
  // Before turn 1 the division rounds toward zero: -1 / 12 is 0, so the year stays 1861, and the
  // remainder -1 is given as 1.
  EXPECT_EQ(GetYearText(0), "1861");
  EXPECT_EQ(GetTurnInYear(0), 1);
  EXPECT_EQ(GetTurnDateText(13, true), "1862, January");
  EXPECT_EQ(GetTurnDateText(12, false), "1861 December");
  // The order of year and name follows Language at the call, while the name stays English, as it
  // was read at the load.
  Language = 1;
  EXPECT_EQ(GetTurnDateText(13, true), "January, 1862");
  Language = 0;

  struct {
    int32_t PerYear;
    int32_t Turn;
    const char* Year;
    int32_t InYear;
  } Cases[] = {{4, 5, "1862", 0}, {4, 4, "1861", 3}, {24, 25, "1862", 0}, {24, 48, "1862", 23},
               {48, 49, "1862", 0}, {48, 96, "1862", 47}, {12, -11, "1860", 0}};
  // Turn 96 at 48 a year: 95 / 48 is 1, so 1862, with 47 left. Turn -11 at 12 a year: -12 / 12 is
  // -1 with nothing left, so 1860 and 0.
  for (const auto& C : Cases) {
    TurnsPerYear = C.PerYear;
    EXPECT_EQ(GetYearText(C.Turn), C.Year) << C.PerYear << " " << C.Turn;
    EXPECT_EQ(GetTurnInYear(C.Turn), C.InYear) << C.PerYear << " " << C.Turn;
  }
  TurnsPerYear = 4;
  LoadTurnNames();
  EXPECT_EQ(TurnsPerYear, 4);
  EXPECT_EQ(GetTurnName(1), "Spring");
  // Entries beyond the filled ones keep their earlier texts.
  EXPECT_EQ(TurnNames[11], "December");
}

TEST_F(Formatting, OtherTurnsPerYearBecomeTwelve) {
  for (int32_t PerYear : {36, 0, 7, -4, 100}) {
    TurnsPerYear = PerYear;
    // Shows that correcting the turns per year leaves the days per turn alone.
    DaysPerTurn = 10;
    LoadTurnNames();
    EXPECT_EQ(TurnsPerYear, 12) << PerYear;
    EXPECT_EQ(DaysPerTurn, 10);
  }
  // A value a game file stores without that reset stays inside the table.
  TurnsPerYear = 100;
  // Turn 60 in a year of 100 would be index 59; it is held at 47.
  EXPECT_EQ(GetTurnName(60), TurnNames[47]);
  TurnsPerYear = 0;
  // 0 counts as 12 here too, so there is no division by zero: 13 leaves 1.
  EXPECT_EQ(GetTurnInYear(14), 1);
}

TEST(LocalKeyTable, SizeAndSomeKeys) {
  const auto& Keys = LocalKeys();
  EXPECT_EQ(Keys.size(), 1322u);
  std::set<std::string> Upper;
  for (const std::string& K : Keys) Upper.insert(UpperCase(K));
  // The same count after folding case means that no two keys differ in case alone, which lookups
  // that ignore case rely on.
  EXPECT_EQ(Upper.size(), 1322u);
  for (const char* K : {"strScreenMode", "strCriticalErrorPart3", "strCredits11", "strSortColumnGL8",
                        "strCbtEventNavNone6", "strROE_Disabled", "strgx_Fort2", "strZipWarningMessage",
                        "strWeather4", "ImgSplishScreen", "StrLedgerStratTownsControl"})
    EXPECT_TRUE(Upper.count(UpperCase(K))) << K;
}
