// The "{Gamesim}" file of a world without map or factions: its header, the rules line, the
// diplomacy lines, the calendar and seed, the zip wrapping, the light readers, and bad input
// that must leave the loaded game as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "control/UEventStates.h"
#include "core/ULocalize.h"
#include "core/ZuProcUtils.h"
#include "platform/UZipArchive.h"
#include "tests/control/gamefile_fixture.h"

namespace {

using gamefiletest::ReadGame;
using gamefiletest::Lines;
using gamefiletest::Text;
using gamefiletest::TGameFileTest;
namespace fs = std::filesystem;

class GameFile : public TGameFileTest {
protected:
  // A small game: header values of every kind and two event states.
  TGameSim& MakeGame() {
    TGameSim& G = *CreateGameSim();
    G.DataType = dtHostFile;
    G.TurnNumber = 5;
    G.MaxTurn = 40;
    G.StartTurn = 1;
    G.Seed = 4242;
    G.TurnsPerYear = 12;
    G.ScenarioName = "Spring";
    G.ScenDisplayName = "$scnSpring";
    G.ScenText = "$scnSpringText";
    G.Side1 = "ARD|CAL";
    G.Side2 = "BOR";
    G.ScenFavored = "$scnFav";
    G.ScenBGround1 = "Background one";
    G.ScenBGround2 = "Background two";
    G.IsTutorial = false;
    G.LoyaltyRule = true;
    auto E = std::make_unique<TEventState>();
    E->Name = "The Siege Of Vell";
    E->Occurences = 3;
    E->MaxOccurs = 5;
    G.EventStates->Add(std::move(E));
    G.Relations.AddColumn(1000001, -999);
    G.Relations.AddColumn(1000002, -999);
    G.Relations.SetValueByKeys(40, 1000001, 1000002);
    G.Treaties->AddFaction(1000001);
    G.Treaties->AddFaction(1000002);
    NextDiploItemUID = 77;
    GlobSupplyModProd = 110;
    GlobSupplyModCons = 90;
    return G;
  }
  bool Exists(const std::string& Rel) const { return fs::exists(Dir / Rel); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> R;
    for (const auto& E : fs::directory_iterator(Dir)) R.push_back(E.path().filename().string());
    std::sort(R.begin(), R.end());
    return R;
  }
};

TEST_F(GameFile, HeaderLinesAndTheirRoundTrip) {
  TGameSim& G = MakeGame();
  TStringList L;
  ASSERT_TRUE(G.Serialize(L, nullptr));
  ASSERT_GE(L.Count(), 52);
  EXPECT_EQ(L[0], "{Gamesim}");
  EXPECT_EQ(L[1], "-1");  // no current faction
  EXPECT_EQ(L[2], "5");
  EXPECT_EQ(L[3], "40");
  EXPECT_EQ(L[4], "Spring");
  EXPECT_EQ(L[7], "ARD|CAL");
  EXPECT_EQ(L[13], "--");  // no faction of that tag is loaded
  EXPECT_EQ(L[15], "1");
  EXPECT_EQ(L[20], std::to_string(-sysGameSimBorder) + "|" + std::to_string(-sysGameSimBorder) + "|" +
                       std::to_string(sysGameSimWidth + sysGameSimBorder) + "|" +
                       std::to_string(sysGameSimHeight + sysGameSimBorder));
  EXPECT_EQ(L[21], "");
  EXPECT_EQ(L[22], "GlobSupplyMod|110|90");
  EXPECT_EQ(L[26], "77");
  EXPECT_EQ(L[28], "Placeholder1");
  EXPECT_EQ(L[50], "Placeholder23");
  EXPECT_EQ(L[51], "  {Weather Patterns}");
  EXPECT_EQ(L[53], "  {EventState}");
  EXPECT_EQ(L[54], "  Name=The Siege Of Vell");
  EXPECT_EQ(L[L.Count() - 1], "{/Gamesim}");
  const std::string Written = L.Text();

  // Read into a fresh game of other values, written again: the same bytes.
  FreeGameSim();
  NextDiploItemUID = 1;
  GlobSupplyModProd = GlobSupplyModCons = 100;
  TGameSim& H = *CreateGameSim();
  H.DataType = dtHostFile;
  ASSERT_TRUE(ReadGame(H, "\r\n  \r\n" + Written + "\r\n\r\n")) << AllLog();  // blank lines around
  EXPECT_TRUE(H.IsLoaded);
  EXPECT_EQ(H.TurnNumber, 5);
  EXPECT_EQ(H.Side2, "BOR");
  EXPECT_TRUE(H.LoyaltyRule);
  EXPECT_EQ(H.FileVersion, VersionText);
  EXPECT_EQ(H.Relations.GetValueByKeys(1000001, 1000002, 0), 40);
  EXPECT_EQ(NextDiploItemUID, 77);
  ASSERT_EQ(H.EventStates->Count(), 1);
  EXPECT_EQ(H.EventStates->Get(0)->MaxOccurs, 5);
  EXPECT_EQ(Text(H), Written);
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

TEST_F(GameFile, ScenarioNamesItsFileAndStartsAtItsTurn) {
  TGameSim& G = MakeGame();
  G.DataType = dtScenario;
  ASSERT_TRUE(G.SaveToFile(P("Autumn.scn"), nullptr));
  TStringList L;
  ASSERT_TRUE(LoadGameText(P("Autumn.scn"), "{Gamesim}", L));
  EXPECT_EQ(L[4], "Autumn");
  EXPECT_EQ(L[18], "5");
  EXPECT_EQ(G.ScenarioName, "Spring");
}

TEST_F(GameFile, RulesLine) {
  TGameSim& G = *CreateGameSim();
  rulProductionIndexes = "";
  rulSupply = 2;
  rulDiplomacyMode = 3;
  RemoveDivHQ = true;
  const std::string Line = G.SerializeGameRules();
  EXPECT_EQ(CountFields(Line, '|'), 49);
  EXPECT_EQ(GetWord(Line, 3, '|', false), "2");
  EXPECT_EQ(GetWord(Line, 18, '|', false), "1");
  EXPECT_EQ(GetWord(Line, 38, '|', false), "A");  // an empty text is written "A"
  EXPECT_EQ(GetWord(Line, 40, '|', false), "PH1");
  EXPECT_EQ(Line.substr(Line.size() - 5), "|PH10");

  // 38 fields change nothing; 39 set every rule; "A" reads as empty.
  rulSupply = 7;
  G.UnSerializeGameRules("1|1|5|1|1|1|1|1|1|1|1|1|1|1|1|1|1|0|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|X");
  EXPECT_EQ(rulSupply, 7);
  EXPECT_EQ(rulProductionIndexes, "A");
  G.UnSerializeGameRules(Line);
  EXPECT_EQ(rulSupply, 2);
  EXPECT_EQ(rulDiplomacyMode, 3);
  EXPECT_TRUE(RemoveDivHQ);
  EXPECT_EQ(rulProductionIndexes, "");
  // Every "|" closes a field, an empty one too (an empty field reads 0); a flag is on only
  // for exactly 1; a bad number reads 0.
  std::string Odd = "2||1|1|x";
  for (int32_t I = 6; I <= 37; ++I) Odd += "|1";
  G.UnSerializeGameRules(Odd + "|TXT|4");
  EXPECT_FALSE(rulNewTrench);
  EXPECT_FALSE(rulCohesion);
  EXPECT_EQ(rulSupply, 1);
  EXPECT_EQ(rulNationalMorale, 0);
  EXPECT_EQ(rulProductionIndexes, "TXT");
  EXPECT_EQ(rulCommandChain, 4);
  // The written line without its last value holds 38 fields: nothing changes.
  const std::string Values = Line.substr(0, Line.find("|PH1"));
  G.UnSerializeGameRules(Values.substr(0, Values.rfind('|')));
  EXPECT_EQ(rulCommandChain, 4);
  EXPECT_EQ(rulProductionIndexes, "TXT");
}

TEST_F(GameFile, DiplomacyLinesAreReadAsTheFileSays) {
  TGameSim& G = MakeGame();
  rulDiplomacyMode = 0;
  TStringList Off;
  ASSERT_TRUE(G.Serialize(Off, nullptr));
  EXPECT_EQ(Off[24], "RSV-DIPLO");
  EXPECT_EQ(Off[25], "RSV-DIPLO");
  EXPECT_EQ(Off[26], "RSV-DIPLO");

  rulDiplomacyMode = 1;
  const std::string WithDiplomacy = Text(G);
  // Read while the option files hold 0: the lines are read all the same, and kept on saving.
  FreeGameSim();
  NextDiploItemUID = 1;
  rulDiplomacyMode = 0;
  TGameSim& H = *CreateGameSim();
  H.DataType = dtHostFile;
  ASSERT_TRUE(ReadGame(H, WithDiplomacy)) << AllLog();
  EXPECT_EQ(rulDiplomacyMode, 1);  // the file's rule
  EXPECT_EQ(H.Relations.GetValueByKeys(1000001, 1000002, 0), 40);
  EXPECT_EQ(H.Treaties->Matrix.Keys.Count(), 2);
  EXPECT_EQ(NextDiploItemUID, 77);
  EXPECT_EQ(Text(H), WithDiplomacy);

  // "RSV-DIPLO" leaves the matrices and the counter as they are.
  NextDiploItemUID = 12;
  TStringList L = Lines(WithDiplomacy);
  for (int32_t I = 24; I <= 26; ++I) L.SetStrings(I, "RSV-DIPLO");
  ASSERT_TRUE(H.UnSerialize(L));
  EXPECT_EQ(NextDiploItemUID, 12);
  EXPECT_EQ(H.Relations.Keys.Count(), 0);
}

TEST_F(GameFile, MapLimitsOnlyWhileLimitMapScnIsOn) {
  TGameSim& G = MakeGame();
  G.MapLimits = {-10, -10, 1010, 810};
  TStringList L;
  ASSERT_TRUE(G.Serialize(L, nullptr));
  EXPECT_EQ(L[20], "-10|-10|1010|810");
  ASSERT_TRUE(G.UnSerialize(L));
  EXPECT_TRUE(G.MapUnlimited);
  EXPECT_EQ(G.MapLimits[0], -sysGameSimBorder);
  LimitMapScn = true;
  L.SetStrings(20, "5||x|700|");
  ASSERT_TRUE(G.UnSerialize(L));
  EXPECT_FALSE(G.MapUnlimited);
  EXPECT_EQ(G.MapLimits, (std::array<int32_t, 4>{5, 0, 700, 0}));
}

TEST_F(GameFile, CalendarAndSeed) {
  TGameSim& G = MakeGame();
  G.Seed = 0;
  G.TurnNumber = 9;
  struct TCase {
    int32_t Stored, PerYear, Days;
  } Cases[] = {{0, 12, 30}, {4, 4, 90}, {48, 48, 7}, {12, 12, 30}};
  for (const TCase& C : Cases) {
    G.TurnsPerYear = C.Stored;
    const std::string S = Text(G);
    ASSERT_TRUE(ReadGame(G, S));
    EXPECT_EQ(G.TurnsPerYear, C.PerYear) << C.Stored;
    EXPECT_EQ(DaysPerTurn, C.Days) << C.Stored;
  }
  // Seed 0 reseeds with the turn: the same draws after every reading.
  const std::string S = Text(G);
  ASSERT_TRUE(ReadGame(G, S));
  std::vector<int32_t> First = {Dice(100), Dice(100), Dice(100), Dice(6)};
  ASSERT_TRUE(ReadGame(G, S));
  std::vector<int32_t> Second = {Dice(100), Dice(100), Dice(100), Dice(6)};
  EXPECT_EQ(First, Second);
  EXPECT_EQ(RandSeed - RandSeed, 0u);
  // "RenewSeed": a new seed between 7,953 and 12,047, line 19 not read.
  RenewSeed = true;
  for (uint32_t Start : {0u, 5u, 2047u, 0xFFFFFFFFu, 123456789u}) {
    RandSeed = Start;
    ASSERT_TRUE(ReadGame(G, S));
    EXPECT_GE(G.Seed, 7953);
    EXPECT_LE(G.Seed, 12047);
  }
}

TEST_F(GameFile, FlushEmptiesTheGame) {
  TGameSim& G = MakeGame();
  ASSERT_TRUE(ReadGame(G, Text(G)));
  EXPECT_TRUE(G.IsLoaded);
  MakeGameUID(1000500);
  G.Flush();
  EXPECT_FALSE(G.IsLoaded);
  EXPECT_EQ(G.Factions->Count(), 0);
  EXPECT_EQ(G.CurrentFaction, nullptr);
  EXPECT_EQ(MakeGameUID(uidNew), 1000001);
}

// Every bad file leaves the loaded game, its rules and its counters as they were.
TEST_F(GameFile, BadFilesLeaveTheLoadedGameAlone) {
  TGameSim& G = MakeGame();
  const std::string Good = Text(G);
  ASSERT_TRUE(ReadGame(G, Good));
  MakeGameUID(1000321);
  const int32_t UIDBefore = cuUID;
  const int32_t DaysBefore = DaysPerTurn;
  rulSupply = 3;
  auto Edit = [&](const std::function<void(TStringList&)>& Change) {
    TStringList L = Lines(Good);
    Change(L);
    return L.Text();
  };
  struct TCase {
    const char* Name;
    std::string Text;
  } Cases[] = {
      {"empty", ""},
      {"one line", "{Gamesim}\r\n"},
      {"no closing line", Edit([](TStringList& L) { L.Delete(L.Count() - 1); })},
      {"truncated in a record", Edit([](TStringList& L) {
         while (L[L.Count() - 1] != "  Name=The Siege Of Vell") L.Delete(L.Count() - 1);
         L.Add("{/Gamesim}");
       })},
      {"wrong start", Edit([](TStringList& L) { L.SetStrings(0, "{Faction}"); })},
      {"50-line header", Edit([](TStringList& L) { L.Delete(30); })},
      {"header too short", "{Gamesim}\r\n1\r\n2\r\n{/Gamesim}\r\n"},
      {"turn not a number", Edit([](TStringList& L) { L.SetStrings(2, "five"); })},
      {"faction UID not a number", Edit([](TStringList& L) { L.SetStrings(1, "1e6"); })},
      {"turns per year not a number", Edit([](TStringList& L) { L.SetStrings(17, "12 per year"); })},
      {"seed not a number", Edit([](TStringList& L) { L.SetStrings(19, "99999999999"); })},
      {"unknown record", Edit([](TStringList& L) { L.Insert(51, "  {Unknown}"); })},
      {"treaty line damaged", Edit([](TStringList& L) { L.SetStrings(25, "garbage"); })},
      // Matrices of the wrong shape: a row missing, a cell too many.
      {"relation matrix malformed", Edit([](TStringList& L) { L.SetStrings(24, "1000001|1000002|&40|&"); })},
      {"treaty matrix malformed",
       Edit([](TStringList& L) { L.SetStrings(25, "[TMILM]1000001|\xA7&&\xA7[TMILM][TMTDB][TMTDB]"); })},
      {"weather of a region outside the map",
       Edit([](TStringList& L) { L.Insert(52, "  7Nowhere = 2"); })},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TurnsPerYear = 12;
    TStringList L = Lines(C.Text);
    const int32_t ErrorsBefore = Errors() + Warnings();
    EXPECT_FALSE(G.UnSerialize(L));
    EXPECT_GT(Errors() + Warnings(), ErrorsBefore);  // said why
    EXPECT_EQ(G.TurnNumber, 5);
    EXPECT_EQ(G.ScenarioName, "Spring");
    EXPECT_TRUE(G.IsLoaded);
    EXPECT_EQ(cuUID, UIDBefore);
    EXPECT_EQ(DaysPerTurn, DaysBefore);
    EXPECT_EQ(rulSupply, 3);
    EXPECT_EQ(NextDiploItemUID, 77);
    EXPECT_EQ(G.Relations.GetValueByKeys(1000001, 1000002, 0), 40);
    ASSERT_EQ(G.EventStates->Count(), 1);
    EXPECT_EQ(G.EventStates->Get(0)->Name, "The Siege Of Vell");
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // And the game still writes what it read.
  rulSupply = StrToIntSafe(GetWord(Lines(Good)[27], 3, '|', false), true, 0);
  EXPECT_EQ(Text(G), Good);
}

// A record whose end tag is missing refuses the file, and the report names the record and the
// end tag it lacks, whatever its kind.
TEST_F(GameFile, ARecordWithoutItsEndTagIsNamed) {
  TGameSim& G = MakeGame();
  const std::string Good = Text(G);
  int32_t Kinds = 0;
  for (const char* Kind : {"{Faction}", "{GlobalRegionData}", "{Weather Patterns}", "{EventState}"}) {
    const std::string Open = Kind, Close = std::string("{/") + (Kind + 1);
    TStringList L = Lines(Good);
    int32_t At = -1;
    for (int32_t I = 0; I < L.Count() && At < 0; ++I)
      if (Trim(L[I]) == Close) At = I;
    if (At < 0) continue;  // the small game holds no record of the kind
    ++Kinds;
    SCOPED_TRACE(Open);
    L.Delete(At);
    EXPECT_FALSE(G.UnSerialize(L));
    const std::string Log = AllLog();
    EXPECT_NE(Log.find("Record " + Open), std::string::npos) << Log;
    EXPECT_NE(Log.find("has no end tag " + Close), std::string::npos) << Log;
    EXPECT_EQ(G.ScenarioName, "Spring");
  }
  EXPECT_GE(Kinds, 2);
}

TEST_F(GameFile, PlainAndZippedFiles) {
  TGameSim& G = MakeGame();
  const std::string Written = Text(G);
  ASSERT_TRUE(G.SaveToFile(P("Game.hst"), nullptr));
  EXPECT_EQ(Read("Game.hst"), Written);
  EXPECT_EQ(GetArchiveType(P("Game.hst")), atOther);

  UseZip = true;
  ASSERT_TRUE(G.SaveToFile(P("Game.hst"), nullptr));  // over the plain one
  EXPECT_EQ(GetArchiveType(P("Game.hst")), atZip);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Game.hst", "log0.txt"}));  // nothing left beside
  {
    Plat::TZipReader R;
    std::string Why;
    ASSERT_TRUE(R.Open(P("Game.hst"), Why)) << Why;
    ASSERT_EQ(R.Members().size(), 1u);
    EXPECT_EQ(R.Members()[0].Name, "Game.tmp");
    EXPECT_TRUE(R.Members()[0].Encrypted);
  }
  // Read back, unzipped: the same text; written again plain: the same bytes.
  FreeGameSim();
  TGameSim& H = *CreateGameSim();
  H.DataType = dtHostFile;
  ASSERT_TRUE(H.LoadFromFile(P("Game.hst"))) << AllLog();
  EXPECT_EQ(H.GameFileName, P("Game.hst"));
  EXPECT_EQ(Text(H), Written);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Game.hst", "log0.txt"}));  // the extracted copy is gone

  // Another password does not open it.
  ZipPassword = "another";
  EXPECT_FALSE(H.LoadFromFile(P("Game.hst")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Game.hst", "log0.txt"}));

  // "EditorMode" writes plain text.
  EditorMode = true;
  ASSERT_TRUE(H.SaveToFile(P("Game.hst"), nullptr));
  EXPECT_EQ(Read("Game.hst"), Written);
}

// A file's load takes the records' two blanks of indentation off their lines, never the
// header's: its lines keep theirs, behind blank lines too, and the closing line may be indented.
TEST_F(GameFile, HeaderLinesKeepTheirBlanksThroughAFilesLoad) {
  TGameSim& G = MakeGame();
  G.ScenarioName = "  Spring";
  G.ScenText = "   three blanks";
  G.Side2 = "  ";
  G.ScenBGround2 = "  Background two";
  const std::string Written = Text(G);
  for (const std::string& Before : {std::string(), std::string("\r\n  \r\n\r\n")}) {
    for (const std::string& After : {std::string(), std::string("  \r\n\r\n")}) {
      SCOPED_TRACE("blank lines before: " + std::to_string(Before.size()) + ", after: " + std::to_string(After.size()));
      std::string File = Before + Written + After;
      ASSERT_NE(File.rfind("{/Gamesim}"), std::string::npos);
      if (!After.empty()) File.insert(File.rfind("{/Gamesim}"), "  ");
      {
        std::ofstream Out(P("Blanks.hst"), std::ios::binary);
        Out << File;
      }
      FreeGameSim();
      TGameSim& H = *CreateGameSim();
      H.DataType = dtHostFile;
      ASSERT_TRUE(H.LoadFromFile(P("Blanks.hst"))) << AllLog();
      EXPECT_EQ(H.ScenarioName, "  Spring");
      EXPECT_EQ(H.ScenText, "   three blanks");
      EXPECT_EQ(H.Side2, "  ");
      EXPECT_EQ(Text(H), Written);
    }
  }
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

// A record's lines reach its reader with the file's two blanks of indentation taken off once,
// from a string list and from a file alike: a region record of this world without a map is
// refused, and the report quotes its line 1 as the reader was given it.
TEST_F(GameFile, ARecordsReaderGetsItsLinesUnindentedOnce) {
  TGameSim& G = MakeGame();
  TStringList L = Lines(Text(G));
  L.Insert(51, "  {/GlobalRegionData}");
  L.Insert(51, "      UID = 5");
  L.Insert(51, "  {GlobalRegionData}");
  const std::string File = L.Text();
  {
    std::ofstream Out(P("Region.hst"), std::ios::binary);
    Out << File;
  }
  const std::string Quoted = "names no region of the map:     UID = 5";
  for (bool FromFile : {false, true}) {
    SCOPED_TRACE(FromFile ? "from a file" : "from a string list");
    ClearLog();
    TStringList Copy = Lines(File);
    EXPECT_FALSE(FromFile ? G.LoadFromFile(P("Region.hst")) : G.UnSerialize(Copy));
    const std::string Log = AllLog();
    EXPECT_NE(Log.find(Quoted), std::string::npos) << Log;
    EXPECT_EQ(G.ScenarioName, "Spring");
  }
}

TEST_F(GameFile, ArchivesThatAreNoGameFileAreRefused) {
  TGameSim& G = MakeGame();
  const std::string Written = Text(G);
  Write("one.tmp", Written);
  Write("two.tmp", Written);
  Write("notes.tmp", "{Faction}\r\nhello\r\n");
  std::string Why;
  ASSERT_EQ(Plat::ZipAddFiles(P("Two.hst"), {{P("one.tmp"), "Two.tmp"}, {P("two.tmp"), "Other.tmp"}},
                              ZipPassword, nullptr, Why),
            2);
  ASSERT_EQ(Plat::ZipAddFiles(P("Notes.hst"), {{P("notes.tmp"), "Notes.tmp"}}, ZipPassword, nullptr, Why), 1);
  ASSERT_EQ(Plat::ZipAddFiles(P("Empty.hst"), {}, ZipPassword, nullptr, Why), 0);
  for (const char* Name : {"Two.hst", "Notes.hst"}) {
    SCOPED_TRACE(Name);
    ClearLog();
    EXPECT_FALSE(G.LoadFromFile(P(Name)));
    EXPECT_EQ(Warnings(), 1) << AllLog();
    EXPECT_EQ(G.TurnNumber, 5);
  }
  EXPECT_TRUE(LogHas("not a game file"));
  for (const auto& E : fs::directory_iterator(Dir))  // no extracted copy left behind
    EXPECT_EQ(E.path().string().find(".~"), std::string::npos) << E.path();
}

TEST_F(GameFile, SavesReplaceTheOldFileInOneStep) {
  TGameSim& G = MakeGame();
  Write("Old.hst", "the previous game");
  // A link in place of the file is replaced, never written through.
  Write("target.txt", "keep me");
  ASSERT_EQ(::symlink(P("target.txt").c_str(), P("Link.hst").c_str()), 0);
  // A stale file of a name the writer might choose beside is not touched either.
  Write("Old.hst.~1.tmp", "stale");
  ASSERT_TRUE(G.SaveToFile(P("Old.hst"), nullptr));
  ASSERT_TRUE(G.SaveToFile(P("Link.hst"), nullptr));
  EXPECT_EQ(Read("target.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(Dir / "Link.hst"));
  EXPECT_EQ(Read("Old.hst"), Text(G));
  EXPECT_EQ(Read("Old.hst.~1.tmp"), "stale");
  // A folder of that name is not replaced: the save fails and says so.
  fs::create_directory(Dir / "Folder.hst");
  EXPECT_FALSE(G.SaveToFile(P("Folder.hst"), nullptr));
  EXPECT_TRUE(fs::is_directory(Dir / "Folder.hst"));
  EXPECT_TRUE(LogHas("Unable to replace"));
}

TEST_F(GameFile, FilesAboveTheSizeCapAreRefusedUnread) {
  TGameSim& G = MakeGame();
  ASSERT_TRUE(G.SaveToFile(P("Game.hst"), nullptr));
  // A sparse file of one line longer than the cap: refused by its size.
  {
    std::ofstream F(Dir / "Huge.hst", std::ios::binary);
    F << "{Gamesim}\r\n";
  }
  fs::resize_file(Dir / "Huge.hst", (uint64_t{1} << 30) + 1);
  EXPECT_FALSE(G.LoadFromFile(P("Huge.hst")));
  EXPECT_TRUE(LogHas("larger than"));
  // A zipped member above the cap (a bomb of zeros) is refused too.
  GameFileSizeLimit = 1 << 20;
  Write("zeros.tmp", std::string(4 << 20, '\0'));
  std::string Why;
  ASSERT_EQ(Plat::ZipAddFiles(P("Bomb.hst"), {{P("zeros.tmp"), "Bomb.tmp"}}, ZipPassword, nullptr, Why), 1);
  EXPECT_LT(fs::file_size(Dir / "Bomb.hst"), 64u << 10);
  ClearLog();
  EXPECT_FALSE(G.LoadFromFile(P("Bomb.hst")));
  EXPECT_TRUE(LogHas("larger than")) << AllLog();
  EXPECT_EQ(G.TurnNumber, 5);
  EXPECT_FALSE(fs::exists(Dir / "Bomb.hst.~1.tmp"));
}

TEST_F(GameFile, PickerInfosLeaveTheLoadedGameAlone) {
  TGameSim& G = MakeGame();
  G.TurnsPerYear = 4;
  ASSERT_TRUE(G.SaveToFile(P("Quarters.hst"), nullptr));
  TurnsPerYear = 12;
  DaysPerTurn = 30;
  TScenInfos I;
  I.DisplayName = "stale";
  G.ReadGameFileInfos(P("Missing.hst"), I);
  EXPECT_EQ(I.DisplayName, "");
  G.ReadGameFileInfos(P("Quarters.hst"), I);
  EXPECT_EQ(TurnsPerYear, 12);
  EXPECT_EQ(DaysPerTurn, 30);
  EXPECT_EQ(I.DisplayName, "scnSpring");  // an unknown alias: its key without "$"
  EXPECT_EQ(I.Side1, "ARD|CAL");
  EXPECT_EQ(I.Turn, 5);
  EXPECT_EQ(I.TurnsLeft, 35);
  EXPECT_EQ(I.FirstTurn, 1);
  EXPECT_FALSE(I.TurnDate.empty());
  EXPECT_EQ(G.TurnsPerYear, 4);
}

TEST_F(GameFile, ValidAndAiFiles) {
  TGameSim& G = MakeGame();
  ASSERT_TRUE(G.SaveToFile(P("Short.hst"), nullptr));
  EXPECT_FALSE(TGameSim::IsValidGameFile(P("Short.hst")));  // fewer than 101 lines
  EXPECT_FALSE(TGameSim::IsValidGameFile(P("Missing.hst")));
  // A file of more than 100 lines whose line 1 names a faction record with AI level 2.
  TStringList L;
  ASSERT_TRUE(G.Serialize(L, nullptr));
  L.SetStrings(1, "1000002");
  auto AddFaction = [&L](const char* UID, const char* AILevel) {
    L.Insert(L.Count() - 1, "  {Faction}");
    L.Insert(L.Count() - 1, std::string("  ") + UID);
    for (int32_t I = 2; I <= 5; ++I) L.Insert(L.Count() - 1, "  0");
    L.Insert(L.Count() - 1, std::string("  ") + AILevel);
    for (int32_t I = 0; I < 30; ++I) L.Insert(L.Count() - 1, "  0");
    L.Insert(L.Count() - 1, "  {/Faction}");
  };
  AddFaction("1000001", "0");
  AddFaction("1000002", "2");
  ASSERT_TRUE(L.SaveToFile(P("Ai.trn")));
  EXPECT_TRUE(TGameSim::IsValidGameFile(P("Ai.trn")));
  EXPECT_TRUE(TGameSim::IsAiFile(P("Ai.trn")));
  L.SetStrings(1, "1000001");
  ASSERT_TRUE(L.SaveToFile(P("Human.trn")));
  EXPECT_FALSE(TGameSim::IsAiFile(P("Human.trn")));
  L.SetStrings(1, "1000009");  // no record of that faction
  ASSERT_TRUE(L.SaveToFile(P("Nobody.trn")));
  EXPECT_TRUE(TGameSim::IsAiFile(P("Nobody.trn")));
  EXPECT_TRUE(TGameSim::IsAiFile(P("Missing.trn")));
  UseZip = true;
  ASSERT_TRUE(SaveGameText(P("Zipped.trn"), L, true));
  EXPECT_TRUE(TGameSim::IsValidGameFile(P("Zipped.trn")));
  EXPECT_EQ(TGameSim::GetFileFactionUID(L), 1000009);
  L.SetStrings(1, "x");
  EXPECT_EQ(TGameSim::GetFileFactionUID(L), MinInt);
}

TEST(GameSimServices, ZoomImageSets) {
  struct TCase {
    int32_t Zoom;
    const char* Suffix;
    int32_t Offset;
  } Cases[] = {{60, "6", -4}, {100, "0", 0}, {150, "1", 2}, {30, "6", -7}, {80, "0", -1}, {120, "0", 1}};
  for (const TCase& C : Cases) {
    std::string S;
    int32_t O = 99;
    TGameSim::GetZoomImageSet(C.Zoom, S, O);
    EXPECT_EQ(S, C.Suffix) << C.Zoom;
    EXPECT_EQ(O, C.Offset) << C.Zoom;
  }
}

class Records : public qortest::TQorTest {};

TEST_F(Records, EventStates) {
  TEventState S;
  S.Name = "Two Words";
  S.Occurences = 3;
  S.MaxOccurs = 5;
  TStringList L;
  ASSERT_TRUE(S.Serialize(L));
  EXPECT_EQ(L.Text(), "{EventState}\r\nName=Two Words\r\nOccurences=3\r\nMaxOccurs=5\r\n{/EventState}\r\n");
  TEventState R;
  ASSERT_TRUE(R.UnSerialize(L));
  EXPECT_EQ(R.Name, "Two Words");
  EXPECT_EQ(R.Occurences, 3);
  EXPECT_EQ(R.MaxOccurs, 5);
  // Keys in any case with blanks around "="; lines taken by position.
  L.SetStrings(2, "occurences = 7");
  {
    std::string A = L[1];
    L.SetStrings(1, L[3]);
    L.SetStrings(3, A);
  }
  TEventState Q;
  ASSERT_TRUE(Q.UnSerialize(L));
  EXPECT_EQ(Q.Occurences, 7);
  EXPECT_EQ(Q.Name, "");
  EXPECT_EQ(Q.MaxOccurs, 0);
  L.SetStrings(0, "{Other}");
  EXPECT_FALSE(Q.UnSerialize(L));
  EXPECT_EQ(Warnings(), 1);
}

}  // namespace
