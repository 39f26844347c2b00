// The weather model on a small module of six regions: its weather areas and pattern files, the
// severity draw with scripted dice and the bag draw, the "{Weather Patterns}" section, the
// terrain and season queries and the weather particles; then the sample module, whose every
// region gets a weather in every month.
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../database/areas_fixture.h"
#include "control/UWeather.h"
#include "core/UFileParser.h"
#include "core/ULocalize.h"
#include "core/UParticleEngine.h"
#include "core/USharedRecords.h"
#include "core/ZuProcUtils.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/support/RandomScript.h"

namespace {

using qortest::TRandomScript;

// Regions: 0 Other, 1 Mountain, 2 Other, 3 Hills, 4 Other, 5 Other (terrain UIDs 0, 9, 0, 14,
// 0, 0; the plain weather categories). Areas: 0 NORTH, a theater of 0, 1 and 2; 1 "South", a
// southern theater of 3 and 5; 2 a Mid Area of 2 and 3 without internal name. Region 4 lies
// in no area.
const char* const ExtText =
    "{Area}\r\nUID = 0\r\nInternalName = NORTH\r\nOverallHarshness = 1|North\r\n{/Area}\r\n"
    "{Area}\r\nUID = 1\r\nInternalName = South\r\nOverallHarshness = 1|south\r\n{/Area}\r\n"
    "{Area}\r\nUID = 2\r\nInternalName =\r\n{/Area}\r\n";

// The five lines of one pattern, Fair to VHarshWeather.
std::string Pattern(const std::string& Key, int32_t F, int32_t M, int32_t S, int32_t H, int32_t V) {
  return Key + "|Fair|" + std::to_string(F) + "\r\n" + Key + "|Mud|" + std::to_string(M) + "\r\n" + Key + "|Snow|" +
         std::to_string(S) + "\r\n" + Key + "|HarshWeather|" + std::to_string(H) + "\r\n" + Key + "|VHarshWeather|" +
         std::to_string(V) + "\r\n";
}

class WeatherTest : public areatest::TAreaTest {
protected:
  void SetUp() override {
    areatest::TAreaTest::SetUp();
    Saved = std::make_unique<gamefiletest::TSavedGameSettings>();
    OldWeathers = WeathersFolder;
    OldHostLog = LogFileName(1);
    SetLogFileName(1, P("log1.txt"));
    MerchandisesFolder = GameData("Merchandises");
    TurnsPerYear = 12;
    WeathersFolder = P("Weathers");
  }
  void TearDown() override {
    FreeGameSim();
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    WeathersFolder = OldWeathers;
    Saved.reset();
    areatest::TAreaTest::TearDown();
  }

  // The small module: map, areas, the weather areas (area 1 by its alias) and two pattern
  // files, the second in a subfolder.
  void SmallModule(const std::string& Land, const std::string& Hills) {
    TradeFolder = P("");  // no trade areas
    EmptyMap();
    for (int32_t T : {0, 9, 0, 14, 0, 0}) AddRegion(T);
    LoadAreas(areatest::AreaRecord("0", "Northlands", "1", "0|1|2|") + areatest::AreaRecord("1", "Southlands", "1", "3|5|") +
                  areatest::AreaRecord("2", "Middle Hills", "0", "2|3|"),
              ExtText);
    GetRegionDefs()->AttachAreas(Areas);
    ClearLog();  // the regions outside a Grand or Mid Area
    TFileParser::AddAlias("SouthArea", "1");
    Write("Weathers/WeatherAreas.ini", "0\r\n\r\n$SouthArea\r\n 2 \r\n");
    Write("Weathers/Land.ini", Land);
    Write("Weathers/More/Hills.ini", Hills);
  }
  // The module with January patterns of every area and category.
  TGameSim& Standard() {
    SmallModule(Pattern("NORTH|January|Other", 20, 30, 25, 15, 10) + Pattern("north|JANUARY|mountain", 0, 0, 50, 30, 20) +
                    Pattern("SOUTH|January|Other", 100, 0, 0, 0, 0),
                Pattern("South|january|Hills", 60, 20, 10, 5, 5));
    return *CreateGameSim();
  }
  TWeather& W() const { return *GameSim->Weather; }
  std::vector<int32_t> Codes() const { return W().Codes(); }

  std::vector<std::string> HostLogLines() const {
    FlushChannel(1);
    return qortest::SplitLines(Read("log1.txt"));
  }
  int32_t DiceLines() const {
    int32_t N = 0;
    for (const std::string& L : HostLogLines()) N += L.find("Weather severity dice for area") != std::string::npos;
    return N;
  }

  std::unique_ptr<gamefiletest::TSavedGameSettings> Saved;
  std::string OldWeathers, OldHostLog;
};

TEST_F(WeatherTest, ReadsAreasAndPatterns) {
  TGameSim& G = Standard();
  EXPECT_EQ(CountLines({"TWeather.Create", " 2 ", "Weathers patterns loaded, from", " 2 ", "files."}), 1) << AllLog();
  EXPECT_EQ(W().WeatherAreas(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(W().PatternLineCount(), 20);
  EXPECT_EQ(CountLines({"[Error    ]", "TWeather.Create", "Area #", "2", "has no internal name set (AreasExtInfos file)"}), 1) << AllLog();
  EXPECT_EQ(Errors(), 1) << AllLog();
  // A region shows the last weather area that lists it; one in none keeps 0.
  EXPECT_EQ(RegionDefs->Get(1)->WeatherArea, 0);
  EXPECT_EQ(RegionDefs->Get(2)->WeatherArea, 2);
  EXPECT_EQ(RegionDefs->Get(5)->WeatherArea, 1);
  EXPECT_EQ(RegionDefs->Get(4)->WeatherArea, 0);
  EXPECT_EQ(Codes(), std::vector<int32_t>(6, 0));
  EXPECT_EQ(G.GetWeather(1), 0);
}

TEST_F(WeatherTest, WeatherAreaLinesThatNameNoArea) {
  SmallModule("", "");
  Write("Weathers/WeatherAreas.ini", "$Nowhere\r\n7\r\n1-\r\n0\r\n");
  CreateGameSim();
  EXPECT_EQ(W().WeatherAreas(), (std::vector<int32_t>{0, 7, 0, 0}));
  EXPECT_EQ(CountLines({"Unable to find the UID for Weather Area of alias"}), 2) << AllLog();
  EXPECT_EQ(CountLines({"Unable to find the UID for Weather Area of alias", "1-"}), 1);
  EXPECT_EQ(CountLines({"TWeather.Create", "Weather area", "7", "is no area"}), 1);
  // Area 7 is not drawn: one dice for each of the three others.
  TRandomScript Script;
  EXPECT_TRUE(W().CalcWeathers(1));
  EXPECT_EQ(Script.Draws.size(), 3u);
  EXPECT_EQ(DiceLines(), 3);
}

TEST_F(WeatherTest, WithoutTheAreasFileTheTheatersAreTheWeatherAreas) {
  SmallModule("", "");
  std::filesystem::remove(Dir / "Weathers/WeatherAreas.ini");
  CreateGameSim();
  EXPECT_EQ(W().WeatherAreas(), (std::vector<int32_t>{0, 1}));
  FreeGameSim();
  // An empty file: no weather area at all, and every draw gives fair weather without a dice.
  Write("Weathers/WeatherAreas.ini", "");
  CreateGameSim();
  EXPECT_TRUE(W().WeatherAreas().empty());
  W().SetWeather(3, 2);
  TRandomScript Script;
  EXPECT_TRUE(W().CalcWeathers(1));
  EXPECT_TRUE(Script.Draws.empty());
  EXPECT_EQ(Codes(), std::vector<int32_t>(6, 0));
}

TEST_F(WeatherTest, SeverityDice) {
  Standard();
  struct TCase {
    int32_t Dice;
    int32_t North;  // regions 0 and 2 (20/30/25/15/10)
    int32_t Mountain;
  } Cases[] = {{37, 1, 2}, {20, 0, 2}, {21, 1, 2}, {50, 1, 2}, {51, 2, 3}, {100, 4, 4}, {1, 0, 2}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Dice);
    TRandomScript Script;
    Script.Dice({C.Dice, 1, 1});
    ASSERT_TRUE(W().CalcWeathers(1));
    ASSERT_EQ(Script.Draws.size(), 3u);  // one per weather area, none per region
    EXPECT_EQ(Script.Draws[0], std::make_pair(100, C.Dice - 1));
    // Region 2 lies in areas 0 and 2: the first draws it. Region 4 lies in none.
    EXPECT_EQ(Codes(), (std::vector<int32_t>{C.North, C.Mountain, C.North, 0, -1, 0}));
  }
  EXPECT_EQ(Errors(), 1) << AllLog();  // the nameless area of the start
  // The host log: one line per area with its dice.
  const std::vector<std::string> Lines = HostLogLines();
  ASSERT_EQ(DiceLines(), 21);
  EXPECT_NE(Lines[0].find("Weather severity dice for area 0 Northlands : 37"), std::string::npos) << Lines[0];
  EXPECT_NE(Lines[1].find("Weather severity dice for area 1 Southlands : 1"), std::string::npos) << Lines[1];
  EXPECT_NE(Lines[2].find("Weather severity dice for area 2 Middle Hills : 1"), std::string::npos) << Lines[2];
}

TEST_F(WeatherTest, OneDiceForAllAreas) {
  Standard();
  weaUniqueDiceRoll = true;
  TRandomScript Script;
  Script.Dice({90});
  ASSERT_TRUE(W().CalcWeathers(1));
  EXPECT_EQ(Script.Draws.size(), 1u);
  int32_t Same = 0;
  for (const std::string& L : HostLogLines()) Same += L.find("Weather severity dice for area") != std::string::npos && L.find(": 90") != std::string::npos;
  EXPECT_EQ(Same, 3);
  // North: 20/30/25/15 put 90 at harsh weather; south hills: 60/20/10 at snow.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{3, 4, 3, 2, -1, 0}));
}

TEST_F(WeatherTest, TutorialWeatherIsFair) {
  TGameSim& G = Standard();
  G.IsTutorial = true;
  TRandomScript Script;
  ASSERT_TRUE(W().CalcWeathers(1));
  EXPECT_EQ(Script.Draws.size(), 3u);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{0, 0, 0, 0, -1, 0}));
}

// Lines out of order are reported and used in place; a pattern of fewer than five lines is
// one report per pattern and fair weather; a sixth line does not count; keys compare with
// the letters a to z in any case, and nothing else.
TEST_F(WeatherTest, PatternFaults) {
  SmallModule(
      // Mud and Fair swapped: two reports, the first weight still bounds code 0.
      "NORTH|February|Other|Mud|10\r\nNORTH|February|Other|Fair|20\r\nNORTH|February|Other|Snow|30\r\n"
      "NORTH|February|Other|HarshWeather|30\r\nNORTH|February|Other|VHarshWeather|10\r\n" +
          // Six lines: the first five count.
          Pattern("NORTH|February|Mountain", 0, 0, 0, 100, 0) + "NORTH|February|Mountain|Fair|100\r\n" +
          // Four lines only.
          "SOUTH|February|Other|Fair|100\r\nSOUTH|February|Other|Mud|0\r\nSOUTH|February|Other|Snow|0\r\n"
          "SOUTH|February|Other|HarshWeather|0\r\n",
      // A blank inside the key matches nothing.
      Pattern("SOUTH |February|Hills", 100, 0, 0, 0, 0));
  CreateGameSim();
  ClearLog();
  TRandomScript Script;
  Script.Dice({5, 50, 50});
  ASSERT_TRUE(W().CalcWeathers(2));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{0, 3, 0, 0, -1, 0}));
  EXPECT_EQ(CountLines({"[Error    ]", "TWeather.CalcWeathers", "Data error in pattern", "Mud|10", "Region 0"}), 1) << AllLog();
  EXPECT_EQ(CountLines({"[Error    ]", "TWeather.CalcWeathers", "Data error in pattern", "Fair|20", "Region 0"}), 1);
  EXPECT_EQ(CountLines({"Data error in pattern", "Fair|100"}), 0);
  EXPECT_EQ(CountLines({"[Error    ]", "Missing entries when searching this pattern", "SOUTH|FEBRUARY|OTHER",
                        "regions given fair weather: 1"}),
            1);
  EXPECT_EQ(CountLines({"[Error    ]", "Missing entries when searching this pattern", "SOUTH|FEBRUARY|HILLS",
                        "regions given fair weather: 1"}),
            1);
  // Region 2 was drawn with area 0: area 2, without a name, has nothing left to draw.
  EXPECT_EQ(CountLines({"Missing entries"}), 2);
  EXPECT_EQ(Criticals(), 0);
  EXPECT_EQ(Errors(), 6);
}

// Broken lines are one warning per file and count with weight 0; nothing else happens to them.
// The pattern reader's one pass over a line gives the fields that GetWord gives, over random
// lines of fields, empty fields, blanks and runs of separators at either end.
TEST(WeatherPatternFields, AsGetWordGivesThem) {
  std::mt19937 Rng(20261215);
  const std::vector<std::string> Pieces = {"|", "||", "NORTH", "january", " Other ", "Fair", "100", " ", "", "x|"};
  for (int Round = 0; Round < 2000; ++Round) {
    std::string L;
    const int N = static_cast<int>(Rng() % 12);
    for (int I = 0; I < N; ++I) L += Pieces[Rng() % Pieces.size()];
    std::string F[5];
    TWeather::PatternFields(L, F);
    for (int32_t K = 0; K < 5; ++K) EXPECT_EQ(F[K], GetWord(L, K + 1, '|', true)) << "'" << L << "' field " << K + 1;
  }
}

TEST_F(WeatherTest, BrokenPatternLinesAreReportedOncePerFile) {
  SmallModule(Pattern("NORTH|January|Other", 20, 30, 25, 15, 10) +
                  "NORTH|January|Mountain|Fair\r\n||||\r\n\xff\xfe|\x01|January|Mud|12\r\n"
                  "NORTH|January|Mountain|Mud|9999999999999999999999999999999999999999\r\n",
              "");
  CreateGameSim();
  EXPECT_EQ(CountLines({"[Warning  ]", "TWeather.Create", "Pattern lines without five fields or a whole weight", " 3 ",
                        "Land.ini", "the first: NORTH|January|Mountain|Fair"}),
            1)
      << AllLog();
  EXPECT_EQ(Warnings(), 1);
  EXPECT_EQ(W().PatternLineCount(), 9);
  TRandomScript Script;
  Script.Dice({100, 1, 1});
  ASSERT_TRUE(W().CalcWeathers(1));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{4, 0, 4, 0, -1, 0}));
  EXPECT_EQ(CountLines({"Missing entries when searching this pattern", "NORTH|JANUARY|MOUNTAIN", "fair weather: 1"}), 1);
}

TEST_F(WeatherTest, MonthsOfTheTurnsPerYear) {
  struct TCase {
    int32_t PerYear, Turn;
    const char* Month;
  } Cases[] = {{12, 1, "January"}, {12, 12, "December"}, {12, 13, "January"}, {12, 0, "February"},
               {4, 2, "April"},    {4, 4, "October"},    {24, 4, "February"},  {48, 48, "December"},
               {36, 1, "January"}, {36, 4, "February"},  {36, 36, "December"}, {0, 3, "March"}};
  for (const TCase& C : Cases) {
    TurnsPerYear = C.PerYear;
    EXPECT_EQ(TWeather::WeatherMonthName(GetTurnInYear(C.Turn)), C.Month) << C.PerYear << " " << C.Turn;
  }
  EXPECT_EQ(TWeather::WeatherMonthName(12), "");
  EXPECT_EQ(TWeather::WeatherMonthName(-1), "");
  struct TName {
    const char* Name;
    int32_t Code;
  } Names[] = {{"Fair", 0}, {"Mud", 1}, {"Snow", 2}, {"Frozen", 3}, {"HarshWeather", 3}, {"Blizzard", 4},
               {"VHarshWeather", 4}, {"mud", 0}, {"Mud ", 0}, {"", 0}};
  for (const TName& N : Names) EXPECT_EQ(TWeather::WeatherCodeOfName(N.Name), N.Code) << N.Name;
}

TEST_F(WeatherTest, AFailedDrawKeepsTheCodesItHad) {
  Standard();
  W().SetWeather(1, 2);
  const std::vector<int32_t> Before = Codes();
  const TRandomHook Old = RandomHook;
  RandomHook = [](int32_t, int32_t) -> int32_t { throw std::runtime_error("no dice"); };
  EXPECT_FALSE(W().CalcWeathers(1));
  EXPECT_FALSE(W().CalcWeathersByBag(1));
  RandomHook = Old;
  EXPECT_EQ(Codes(), Before);
  EXPECT_EQ(CountLines({"[Critical ]", "TWeather.CalcWeathers", "Exception caught:", "no dice"}), 2);
}

TEST_F(WeatherTest, BagDrawSpreadsOverTheArea) {
  Standard();
  TRandomScript Script;
  // Region 0: 100 copies (20 fair, 30 mud, ...): copy 25 is mud, which spreads to region 2
  // (the same category). Region 1 (Mountain) draws its own: copy 60 of 50 snow, 30 harsh, 20
  // very harsh. Area 1: regions 3 and 5 draw fair.
  Script.Script({25, 60, 0, 0});
  ASSERT_TRUE(W().CalcWeathersByBag(1));
  EXPECT_EQ(Script.Draws.size(), 4u);
  EXPECT_EQ(Script.Draws[0].first, 100);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{1, 3, 1, 0, -1, 0}));
  EXPECT_EQ(DiceLines(), 0);
}

TEST_F(WeatherTest, SpreadingByCategoryAndHierarchy) {
  Standard();
  W().RestoreCodes({-1, -1, -1, -1, -1, -1});
  // Region 1 (Mountain, hierarchy 3) drawn 2: region 0 and 2 (Other) have another category.
  W().SetWeather(1, 2);
  W().SpreadAreaWeather(0, 1);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{-1, 2, -1, -1, -1, -1}));
  // Region 0 (Other, hierarchy 1) drawn 3: region 2 takes it, the mountain is raised to it.
  W().SetWeather(0, 3);
  W().SpreadAreaWeather(0, 0);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{3, 3, 3, -1, -1, -1}));
  W().SpreadAreaWeather(-1, 0);
}

TEST_F(WeatherTest, CodesAndTheirRange) {
  Standard();
  W().SetWeather(6, 2);
  W().SetWeather(-1, 2);
  W().SetWeather(1, 5);
  W().SetWeather(1, -2);
  EXPECT_EQ(CountLines({"[Error    ]", "TWeather.SetWeather", "not a valid region UID: 6 weather ignored"}), 1) << AllLog();
  EXPECT_EQ(CountLines({"TWeather.SetWeather", "not a valid region UID: -1"}), 1);
  EXPECT_EQ(CountLines({"TWeather.SetWeather", "not a weather code: 5"}), 1);
  EXPECT_EQ(CountLines({"TWeather.SetWeather", "not a weather code: -2"}), 1);
  EXPECT_EQ(Codes(), std::vector<int32_t>(6, 0));
  EXPECT_THROW(W().GetWeather(6), EStringListError);
  // A model without its game says so, and goes on.
  TWeather Orphan(nullptr, 1);
  EXPECT_EQ(CountLines({"[Critical ]", "TWeather.Create", "Owner is not a GameSim"}), 1);
  EXPECT_EQ(Orphan.RegionCount(), 6);
  // The map asks the game, which answers fair outside the map.
  W().SetWeather(3, 4);
  EXPECT_EQ(WorldServices->GetWeather(3), 4);
  EXPECT_EQ(WorldServices->GetWeather(6), 0);
}

TEST_F(WeatherTest, SectionWrittenAndReadBack) {
  Standard();
  RegionDefs->Get(1)->Name = "2Peaks";  // a name that begins with a digit
  W().SetWeather(1, 2);
  W().SetWeather(4, -1);
  TStringList L;
  ASSERT_TRUE(W().Serialize(L));
  EXPECT_EQ(L.Text(), "{Weather Patterns}\r\n12Peaks = 2\r\n4R4 = -1\r\n{/Weather Patterns}\r\n");
  W().RestoreCodes({3, 3, 3, 3, 3, 3});
  W().Particles().AddParticle(0, 15, -1, 5, 5, 10, 10);
  ASSERT_TRUE(W().UnSerialize(L));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{0, 2, 0, 0, -1, 0}));  // regions not named are fair
  EXPECT_EQ(W().Particles().Count(), 0);
  TStringList Again;
  ASSERT_TRUE(W().Serialize(Again));
  EXPECT_EQ(Again.Text(), L.Text());
  EXPECT_EQ(Warnings() + Errors(), 1) << AllLog();  // the nameless area of the start
}

TEST_F(WeatherTest, SectionLinesThatAreRefusedOrSkipped) {
  Standard();
  struct TCase {
    const char* Line;
    int32_t Region, Code;  // what region gets what (-9: nothing)
    const char* Report;
  } Cases[] = {{"3R3 = 4", 3, 4, ""},
               {"3R3 = x", 3, 0, ""},
               {"3R3 = 7", -9, 0, "no weather code:"},
               {"3R3 = -2", -9, 0, "no weather code:"},
               {"3R3", 3, 0, ""},  // no "=": the whole line, no number
               {"Lowlands = x", -9, 0, "no UID found in string"},
               {" 5 = 3", 5, 3, ""}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Line);
    ClearLog();
    TStringList L;
    L.SetText(std::string("{Weather Patterns}\r\n") + C.Line + "\r\n{/Weather Patterns}\r\n");
    W().RestoreCodes({1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(W().UnSerialize(L));
    std::vector<int32_t> Want(6, 0);
    if (C.Region >= 0) Want[static_cast<size_t>(C.Region)] = C.Code;
    EXPECT_EQ(Codes(), Want);
    EXPECT_EQ(Warnings(), *C.Report ? 1 : 0) << AllLog();
    if (*C.Report) {
      EXPECT_EQ(CountLines({"[Warning  ]", "TWeather.UnSerialize", C.Report}), 1);
    }
  }
  // A region beyond the map, or beyond 32 bits: an error, the codes read so far kept.
  for (const char* Line : {"9R9 = 1", "99999999999R = 1"}) {
    ClearLog();
    TStringList L;
    L.SetText(std::string("{Weather Patterns}\r\n0R0 = 2\r\n") + Line + "\r\n1R1 = 3\r\n{/Weather Patterns}\r\n");
    EXPECT_FALSE(W().UnSerialize(L));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CountLines({"[Error    ]", "TWeather.UnSerialize", "Exception caught:", Line}), 1) << AllLog();
  }
}

TEST_F(WeatherTest, ASectionOfTheWrongShapeChangesNothing) {
  Standard();
  W().RestoreCodes({0, 2, 0, 3, -1, 0});
  W().Particles().AddParticle(0, 15, -1, 5, 5, 10, 10);
  struct TCase {
    const char* Text;
    const char* Report;
  } Cases[] = {{"", "Too few entries 0"},
               {"{Weather Patterns}\r\n", "Too few entries 1"},
               {"{Weather}\r\n0R0 = 4\r\n{/Weather Patterns}\r\n", "Wrong start tag, found: {Weather} expected: {Weather Patterns}"},
               {"{Weather Patterns}\r\n0R0 = 4\r\n{/Weather}\r\n", "Wrong end tag, found: {/Weather} expected: {/Weather Patterns}"}};
  for (const TCase& C : Cases) {
    ClearLog();
    TStringList L;
    L.SetText(C.Text);
    EXPECT_FALSE(W().UnSerialize(L));
    EXPECT_EQ(CountLines({"[Warning  ]", "TWeather.UnSerialize", "Error while unserializing weather patterns:", C.Report}), 1)
        << AllLog();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{0, 2, 0, 3, -1, 0}));
    EXPECT_EQ(W().Particles().Count(), 1);
  }
}

// The game file: the section after the region commons; a file without it keeps the codes; a
// failed load puts the codes back.
TEST_F(WeatherTest, GameFilesKeepTheWeather) {
  TGameSim& G = Standard();
  gamefiletest::PlainGameFileSettings();
  G.DataType = dtHostFile;
  W().SetWeather(3, 4);
  const std::string Text = gamefiletest::Text(G);
  EXPECT_NE(Text.find("  {Weather Patterns}\r\n  3R3 = 4\r\n  {/Weather Patterns}\r\n"), std::string::npos);
  W().SetWeather(3, 1);
  ASSERT_TRUE(gamefiletest::ReadGame(G, Text)) << AllLog();
  EXPECT_EQ(W().GetWeather(3), 4);
  // Without the section: reported, the codes kept.
  std::string Without = Text;
  Without.erase(Without.find("  {Weather Patterns}"), std::string("  {Weather Patterns}\r\n  3R3 = 4\r\n  {/Weather Patterns}\r\n").size());
  W().SetWeather(2, 2);
  ClearLog();
  ASSERT_TRUE(gamefiletest::ReadGame(G, Without)) << AllLog();
  EXPECT_EQ(Codes(), (std::vector<int32_t>{0, 0, 2, 4, 0, 0}));
  EXPECT_EQ(CountLines({"[Warning  ]", "TWeather.UnSerialize", "Too few entries 0"}), 1) << AllLog();
  // A section naming a region beyond the map refuses the file: the codes of before stay.
  std::string Beyond = Text;
  Beyond.replace(Beyond.find("3R3 = 4"), 7, "9R9 = 4");
  EXPECT_FALSE(gamefiletest::ReadGame(G, Beyond));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{0, 0, 2, 4, 0, 0}));
}

TEST_F(WeatherTest, GrowthSeasons) {
  Standard();
  // Region 0 lies in the northern theater, region 3 in the southern one, region 4 in none.
  for (int32_t Turn = 1; Turn <= 24; ++Turn) {
    const int32_t R = Turn % 12;
    const bool Cold = R <= 2 || R >= 9;
    SCOPED_TRACE(Turn);
    EXPECT_EQ(W().IsNoGrowthTurn(0, Turn), Cold);
    EXPECT_EQ(W().IsGrowthTurn(0, Turn), !Cold);
    EXPECT_EQ(W().IsNoGrowthTurn(3, Turn), !Cold);
    EXPECT_EQ(W().IsNoGrowthTurn(4, Turn), !Cold);
    EXPECT_EQ(W().IsSeasonEdgeTurn(0, Turn), R >= 9);
    EXPECT_EQ(W().IsSeasonEdgeTurn(3, Turn), R <= 2);
  }
  for (int32_t Turn : {9, 12, 13, 14}) EXPECT_TRUE(W().IsNoGrowthTurn(0, Turn)) << Turn;
  for (int32_t Turn : {3, 4, 5, 6, 7, 8}) EXPECT_TRUE(W().IsGrowthTurn(0, Turn)) << Turn;
  struct TCase {
    int32_t PerYear, R;
    bool NoGrowth;
  } Cases[] = {{24, 18, false}, {24, 19, true}, {24, 5, true}, {24, 6, false}, {48, 30, false},
               {48, 31, true},  {48, 11, true}, {4, 0, true},  {4, 1, false},  {4, 2, false}, {4, 3, true}};
  for (const TCase& C : Cases) {
    TurnsPerYear = C.PerYear;
    EXPECT_EQ(W().IsNoGrowthTurn(0, C.PerYear * 2 + C.R), C.NoGrowth) << C.PerYear << " r " << C.R;
    EXPECT_EQ(W().IsNoGrowthTurn(3, C.PerYear * 2 + C.R), !C.NoGrowth) << C.PerYear << " r " << C.R;
  }
  // Another number of turns per year has no cold window: reported once.
  TurnsPerYear = 36;
  ClearLog();
  for (int32_t Turn = 1; Turn <= 3; ++Turn) {
    EXPECT_FALSE(W().IsNoGrowthTurn(0, Turn));
    EXPECT_TRUE(W().IsGrowthTurn(3, Turn));
    EXPECT_FALSE(W().IsSeasonEdgeTurn(0, Turn));
  }
  EXPECT_EQ(CountLines({"[Error    ]", "TWeather.IsNoGrowthTurn", "This number of turns per year ( 36 ) is not handled"}), 1)
      << AllLog();
  EXPECT_EQ(Errors(), 1);
}

// The terrain values under a region's weather; -1 reads as fair.
TEST_F(WeatherTest, TerrainValuesUnderTheWeather) {
  // Terrain 0 of this test has no snow section and a mud harshness without fatigue level.
  std::filesystem::copy(Sample("GameData/Terrains"), Dir / "Terrains");
  std::string Clear = Read("Terrains/00Clear.ter");
  const size_t Snow = Clear.find("{Snow}"), SnowEnd = Clear.find("{/Snow}");
  Clear.erase(Snow, SnowEnd + 7 - Snow);
  const size_t Mud = Clear.find("{Mud}");
  Clear.replace(Clear.find("Harshness = 0", Mud), 13, "Harshness = 2");
  Clear.replace(Clear.find("HideBonus = 0", Mud), 13, "HideBonus = 3");
  Write("Terrains/00Clear.ter", Clear);
  ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("Terrains")));
  EXPECT_EQ(CountLines({"Missing weather", "2"}), 1) << AllLog();
  Standard();
  EXPECT_EQ(W().GetTerrainHarshness(0, 1), 2);
  EXPECT_EQ(W().GetTerrainFatigueLevel(0, 1), 2);
  EXPECT_EQ(W().GetTerrainHarshness(0, 2), 0);
  EXPECT_EQ(W().GetTerrainFatigueLevel(0, 2), 0);
  const TTerrainDef* Mountain = TerrainDefs->Get(9);
  for (int32_t Code = 0; Code <= 4; ++Code) {
    W().SetWeather(1, Code);
    EXPECT_EQ(W().GetHarshness(1), Mountain->GetHarshness(Code)) << Code;
    EXPECT_EQ(W().GetFatigueLevel(1), Mountain->GetFatigueLevel(Code)) << Code;
    EXPECT_EQ(W().GetHideBonus(1), Mountain->GetHideBonus(Code)) << Code;
  }
  W().SetWeather(0, 1);
  EXPECT_EQ(W().GetHarshness(0), 2);
  EXPECT_EQ(W().GetHideBonus(0), 3);
  // No weather drawn: fair.
  W().SetWeather(1, -1);
  EXPECT_EQ(W().GetHarshness(1), Mountain->GetHarshness(0));
  EXPECT_EQ(W().GetTerrainHarshness(9, -1), Mountain->GetHarshness(0));
  EXPECT_THROW(W().GetHarshness(6), EStringListError);
}

// The weather particles on the sample map: re-tagged every 15th frame with the weather under
// them, one started when none stands in view, the oldest freed when the engine is full.
TEST_F(WeatherTest, WeatherParticles) {
  LoadSample();
  WeathersFolder.clear();
  CreateGameSim();
  TParticleEngine& E = W().Particles();
  TRenderInfos Frame(400, 300);  // the map from (0, 0) to (400, 300)
  Frame.ScrollX = Frame.ScrollY = 0;
  const int32_t Region = RegionDefs->RegionAtPoint(126, 97);
  ASSERT_GE(Region, 0);
  W().SetWeather(Region, 2);
  E.AddParticle(0, 15, -1, 126, 97, sysGameSimWidth, sysGameSimHeight);
  // No map mode: nothing moves, nothing starts.
  W().UpdateParticles(Frame, false);
  EXPECT_EQ(E.Count(), 1);
  Frame.FrameCount = 31;
  W().UpdateParticles(Frame, true);
  EXPECT_EQ(E.GetParticle(0)->Tag, 0);
  EXPECT_EQ(E.Count(), 1);  // one in view: the cap of 1 is reached
  Frame.FrameCount = 30;
  W().UpdateParticles(Frame, true);
  EXPECT_EQ(E.GetParticle(0)->Tag, 2);
  // A region without weather shows fair weather.
  W().SetWeather(Region, -1);
  Frame.FrameCount = 45;
  W().UpdateParticles(Frame, true);
  EXPECT_EQ(E.GetParticle(0)->Tag, 0);
  // Three in view: the first goes.
  E.AddParticle(0, 15, -1, 130, 97, 0, 0);
  E.AddParticle(0, 15, -1, 140, 97, 0, 0);
  TParticle* Second = E.GetParticle(1);
  Frame.FrameCount = 46;
  W().UpdateParticles(Frame, true);
  ASSERT_EQ(E.Count(), 2);
  EXPECT_EQ(E.GetParticle(0), Second);
  // Forty held, none in view: the first outside goes, one starts in the view and drifts.
  E.Clear();
  for (int32_t I = 0; I < 40; ++I) E.AddParticle(0, 15, -1, 1000 + I, 1000, 0, 0);
  TParticle* First = E.GetParticle(0);
  const uint32_t GameSeed = RandSeed;
  W().UpdateParticles(Frame, true);
  ASSERT_EQ(E.Count(), 40);
  EXPECT_NE(E.GetParticle(0), First);
  const TParticle* New = E.GetParticle(39);
  EXPECT_FALSE(New->OutOfView);
  EXPECT_TRUE(New->X >= 0 && New->X < 400 && New->Y >= 0 && New->Y < 300);
  EXPECT_EQ(New->Layer, 15);
  EXPECT_EQ(New->Speed, 1.0f);
  EXPECT_EQ(New->Trajectory, &SharedDrift());
  EXPECT_EQ(RandSeed, GameSeed);  // the presentation's dice only
  // A view beside the map: the new particle starts anywhere on the map.
  E.Clear();
  Frame.ScrollX = 5000;
  Frame.ScrollY = 5000;
  W().UpdateParticles(Frame, true);
  ASSERT_EQ(E.Count(), 1);
  EXPECT_TRUE(IsInsideMap(static_cast<int32_t>(E.GetParticle(0)->X), static_cast<int32_t>(E.GetParticle(0)->Y)));
}

// ---- the sample module --------------------------------------------------------------------------

class SampleWeather : public gamefiletest::TSampleModuleTest {};

// Every region of the sample module gets a weather in every month, without a report; the
// shipped game holds the weather of its first turn.
TEST_F(SampleWeather, EveryRegionEveryMonth) {
  std::string Why;
  ASSERT_TRUE(LoadModuleForGame(std::string(QOR_SOURCE_DIR) + "/data/MXB/", Why)) << Why << AllLog();
  TWeather& W = *GameSim->Weather;
  EXPECT_EQ(W.WeatherAreas().size(), 8u);
  ASSERT_TRUE(GameSim->LoadFromFile(Sample("Saves/MXB_Sample.hst"))) << AllLog();
  const std::vector<int32_t> Shipped = W.Codes();
  RandSeed = static_cast<uint32_t>(GameSim->Seed);
  ASSERT_TRUE(W.CalcTurnWeather(1));
  EXPECT_EQ(W.Codes(), Shipped) << "the shipped game holds the first turn's weather";
  // The patterns name the categories of both rules.
  for (const bool Advanced : {false, true})
    for (int32_t Turn = 1; Turn <= 12; ++Turn) {
      weaAdvancedTerrains = Advanced;
      SCOPED_TRACE(Turn);
      ASSERT_TRUE(W.CalcWeathers(Turn));
      for (int32_t R = 0; R < W.RegionCount(); ++R) EXPECT_TRUE(W.GetWeather(R) >= 0 && W.GetWeather(R) <= 4) << R;
    }
  EXPECT_EQ(Errors() + Criticals() + Warnings(), 0) << AllLog();
}

}  // namespace
