// The run of a script: the framed report against golden files, the dumps, silent and unknown
// keys, where each keyword runs, includes and aliases with their limits, the step budget,
// and hostile scripts that must end in a report line rather than a crash or a hang.
#include <filesystem>

#include "core/UGlobProcCalendar.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "scripting/UScriptDefs.h"
#include "tests/scripting/script_fixture.h"

namespace {

namespace fs = std::filesystem;
using scripttest::TScriptTest;

const std::string Fixtures = QOR_FIXTURES;

class ScriptRun : public TScriptTest {};

TEST_F(ScriptRun, TheReportAndTheDumpsOfAScriptEqualTheirGoldenFiles) {
  TScriptEngine& E = EmptyWorld();
  fs::copy_file(Fixtures + "/Golden/Golden.inc", Dir / "Includes" / "Golden.inc");
  TFileParser::AddAlias("GOLD_FAR", "99999");
  ASSERT_TRUE(E.LoadFromFile(Fixtures + "/Golden/Golden.sct"));
  EXPECT_EQ(E.Parse("ScriptReport.txt"), 3);
  for (const char* Name : {"ScriptReport.txt", "ScriptPreParse.txt", "ScriptPostParse.txt"})
    EXPECT_EQ(ReportFile(Name), qortest::ReadBytes(Fixtures + "/Golden/" + Name)) << Name;
  EXPECT_EQ(E.Report[0], "Error(s) found: 3");
  EXPECT_EQ(E.Report[E.Report.Count() - 3], "Error(s) found: 3");
  EXPECT_EQ(E.Report[E.Report.Count() - 2], "Warning(s) found: 2");
  EXPECT_TRUE(LogLineHas({"Errors found in script:", "3", "Check", "ScriptReport.txt"})) << AllLog();
}

// A run writes its lines into the storage the runs before left: the same script run again,
// after runs of more, fewer, longer and shorter lines, frames the same report and file.
TEST_F(ScriptRun, ARunAfterOthersWritesTheSameReportAsTheFirst) {
  TScriptEngine& E = EmptyWorld();
  auto Lines = [](int32_t Count, size_t Length, char C) {
    std::vector<std::string> R;
    for (int32_t I = 0; I < Count; ++I)
      R.push_back("Unknown" + std::string(Length + I % 7, C) + std::to_string(I) + " = 1");
    return R;
  };
  auto RunLines = [&](const std::vector<std::string>& Script, const std::string& ReportName) {
    E.Script.Clear();
    for (const std::string& L : Script) E.Script.Add(L);
    E.Parse(ReportName);
    return E.Report.Lines();
  };
  const std::vector<std::string> Script = Lines(60, 20, 'a');
  const std::vector<std::string> First = RunLines(Script, "Same.txt");
  ASSERT_EQ(First.size(), Script.size() + 6);
  const std::string FirstFile = ReportFile("Same.txt");
  for (const auto& Other : {Lines(200, 1, 'b'), Lines(10, 300, 'c'), Lines(1, 0, 'd'), Lines(60, 21, 'e')}) {
    RunLines(Other, "Other.txt");
    EXPECT_EQ(RunLines(Script, "Same.txt"), First);
    EXPECT_EQ(ReportFile("Same.txt"), FirstFile);
  }
}

// The report's spare storage is invisible: lines of every length, cleared and written again
// any number of times (taken as a spare text and added, or added as a spare line and written
// from its text, mixed), read as those of a plain list given the same lines.
TEST(ScriptReportRoom, ClearedAndWrittenAgainItHoldsWhatAPlainListHolds) {
  TScriptReport Report;
  TObject Marker;
  uint32_t Seed = 777;
  auto Next = [&Seed] {
    Seed = Seed * 1103515245u + 12345u;
    return Seed >> 16;
  };
  for (int32_t Run = 0; Run < 30; ++Run) {
    TStringList Plain;
    Report.ClearKeepingRoom();
    const uint32_t Lines = Next() % 200;
    for (uint32_t I = 0; I < Lines; ++I) {
      std::string Text(Next() % 90, static_cast<char>('a' + Next() % 26));
      // A line with an object leaves it behind in the room: a line written there later has none.
      if (Next() % 5 == 0) {
        Report.AddObject(Text, &Marker);
        Plain.AddObject(Text, &Marker);
        continue;
      }
      if (Next() % 2 == 0) {
        std::string Spare = Report.SpareText();
        EXPECT_TRUE(Spare.empty());
        Spare.append(Text);
        Report.Add(std::move(Spare));
      } else {
        ASSERT_TRUE(Report.AddSpareLine(Text));
      }
      Plain.Add(Text);
    }
    if (Run % 2 == 0) {
      Report.InsertTwoFirst("first", std::string(40, 'f'));
      Plain.Insert(0, std::string(40, 'f'));
      Plain.Insert(0, "first");
    }
    ASSERT_EQ(Report.Lines(), Plain.Lines()) << Run;
    ASSERT_EQ(Report.Text(), Plain.Text()) << Run;
    for (int32_t I = 0; I < Plain.Count(); ++I) ASSERT_EQ(Report.Objects(I), Plain.Objects(I)) << Run << " " << I;
  }
  Report.Clear();
  EXPECT_EQ(Report.Count(), 0);
  // A sorted list places each line by its text: no line is handed out to be written later.
  Report.SetSorted(true);
  EXPECT_FALSE(Report.AddSpareLine("x"));
  EXPECT_EQ(Report.Count(), 0);
}

// The warning count reads each line in place: it must answer as the upper-cased copy's search.
TEST(ScriptReportWarnings, ALineHoldsAWarningAsItsUpperCasedCopyDoes) {
  const auto Plain = [](const std::string& L) { return UpperCase(L).find("[WARNING]") != std::string::npos; };
  for (const std::string& L : std::vector<std::string>{"", "[", "[WARNING", "WARNING]", "[WARNING]", "[warning] x", "x [WaRnInG]",
                              "[[WARNING]", "[WARNINGS]", "[ WARNING]", "{WARNING]", "[WARNING}", "[WARNIN]G]",
                              "Line 3:  [Warning  ] AlterCuSubUnit", "Line 3:  [Warning] AlterCuSubUnit",
                              "\xE0[WARNING]\xFF", "[W\xC1RNING]", std::string("[WARN\0NG]", 9)}) {
    EXPECT_EQ(ReportLineHoldsWarning(L), Plain(L)) << L;
  }
  // Random lines over the letters of the tag in both cases, brackets and a few others.
  const std::string Alphabet = "[]WARNINGwarning {}@`x\xE0";
  uint32_t Seed = 12345;
  TScriptReport Report;
  int32_t Expected = 0;
  for (int32_t I = 0; I < 20000; ++I) {
    std::string L;
    Seed = Seed * 1103515245u + 12345u;
    const int32_t Len = static_cast<int32_t>(Seed >> 16) % 24;
    for (int32_t K = 0; K < Len; ++K) {
      Seed = Seed * 1103515245u + 12345u;
      L += Alphabet[(Seed >> 16) % Alphabet.size()];
    }
    if (I % 3 == 0) L.insert(L.size() / 2, I % 2 ? "[warNING]" : "[WARNING");
    ASSERT_EQ(ReportLineHoldsWarning(L), Plain(L)) << L;
    // Every thousand lines, the count of a report holding them so far (lines without a
    // bracket among them, passed by unread) against the plain count.
    Report.Add(L);
    Expected += Plain(L) ? 1 : 0;
    if (I % 1000 == 999) { ASSERT_EQ(Report.CountWarnings(), Expected) << I; }
  }
}

TEST_F(ScriptRun, AnEmptyScriptGivesTheFrameAloneAndNoDump) {
  TScriptEngine& E = EmptyWorld();
  EXPECT_EQ(Run(E, {}), 0);
  const std::vector<std::string> Frame = {"No error in this script",
                                          "--------------START OF SCRIPT----------------",
                                          "------------------------------",
                                          "Error(s) found: 0",
                                          "Warning(s) found: 0",
                                          "--------------END OF SCRIPT----------------"};
  EXPECT_EQ(ReportOf(E), Frame);
  EXPECT_FALSE(fs::exists(Dir / "Reports" / "ScriptPreParse.txt"));
  EXPECT_FALSE(fs::exists(Dir / "Reports" / "ScriptPostParse.txt"));
  EXPECT_EQ(ReportFile(), "No error in this script\r\n--------------START OF SCRIPT----------------\r\n"
                          "------------------------------\r\nError(s) found: 0\r\nWarning(s) found: 0\r\n"
                          "--------------END OF SCRIPT----------------\r\n");
  // No report name: nothing is written.
  fs::remove(Dir / "Reports" / "ScriptReport.txt");
  Run(E, {"NULL"}, "");
  EXPECT_FALSE(fs::exists(Dir / "Reports" / "ScriptReport.txt"));
}

TEST_F(ScriptRun, SilentKeysKeywordsAndUnknownKeys) {
  struct TCase {
    const char* Line;
    const char* Unknown;  // the key reported as unknown, nil when silent
  };
  const TCase Cases[] = {
      {"# a comment", nullptr},     {"// a comment", nullptr},   {"(bracketed", nullptr},
      {"{braced}", nullptr},        {"NULL", nullptr},           {"null", "null"},
      {"SCRIPTNAME = x", nullptr},  {"scriptName", nullptr},     {"GenName = x", nullptr},
      {"ObjectUID = 3", nullptr},   {"SetControl = 5", nullptr}, {"genname = 1", nullptr},
      {"Unknown = 1", "Unknown"},   {"=value", "=value"},        {"   ", nullptr},
      {"Conditions2", "Conditions2"},
  };
  for (const TCase& C : Cases) {
    TScriptEngine& E = EmptyWorld();
    EXPECT_EQ(Run(E, {C.Line}), 0) << C.Line;
    // The frame alone, or the frame and the one unknown-keyword line.
    EXPECT_EQ(E.Report.Count(), C.Unknown ? 7 : 6) << C.Line;
    if (C.Unknown) {
      EXPECT_EQ(E.Report[2], std::string("=> Unknown keyword at line 0 ") + C.Unknown);
    }
  }
  // Unknown keywords are logged whatever FullDebug says, and never counted.
  EXPECT_TRUE(LogLineHas({"FullDebug: Script Engine, while parsing line", "0", "Unknown Keyword: ", "null"}));
}

TEST_F(ScriptRun, EveryKeywordRunsInItsSections) {
  EXPECT_EQ(ScriptKeywords.size(), 305u);
  for (const char* K : ScriptKeywords) {
    EXPECT_TRUE(TScriptEngine::IsKeyword(K)) << K;
    EXPECT_TRUE(TScriptEngine::IsKeyword(std::string(" ") + LowerCase(K) + " ")) << K;
  }
  struct TCase {
    const char* Key;
    uint32_t Sections;
  };
  const TCase Cases[] = {
      {"CountVP", scAnywhere},           {"SetControl", scActions},
      {"selectfaction", scAnywhere},     {"SelectRegion", scConditions | scActions},
      {"IsObsoleteStrucGen", scConditions}, {"FixedDate", scConditions},
      {"Conditions", scInEvent},         {"ResetSelUnit", scInEvent},
      {"Actions", scAfterConditions},    {"StartEvent", scAnywhere},
      {"EndEvent", scAnywhere},          {"SelRegFromArea", scConditions | scActions},
      {"CreatePop", scActions},          {"LooseParams", scActions},
      {"GenName", 0},                    {"DescEvent", 0},
      {"ColonialRev", 0},                {"ObjectUID", 0},
      {"ChgDevelopment", 0},             {"NotAKeyword", 0},
  };
  for (const TCase& C : Cases) EXPECT_EQ(TScriptEngine::SectionsOf(C.Key), C.Sections) << C.Key;
}

TEST_F(ScriptRun, WhereALineStandsDecidesWhetherItRuns) {
  TScriptEngine& E = EmptyWorld();
  // Before any event: StartEvent and EndEvent run anywhere (the EndEvent's error shows it),
  // an action keyword does nothing and says nothing.
  EXPECT_EQ(Run(E, {"SetControl = 5", "EndEvent", "Actions"}), 1);
  EXPECT_EQ(CountIn(E, "=> End event command, no event was being parsed."), 1);
  EXPECT_EQ(CountIn(E, "SetControl"), 0);
  // "A;;B|": runs of separators count as one, the ends are dropped: seven parameters.
  EXPECT_EQ(Run(E, {"StartEvent = T;;0|0||NULL;NULL|NULL|NULL|", "Conditions", "Actions", "ResetSelUnit",
                    "EndEvent"}),
            0);
  EXPECT_EQ(CountIn(E, "Started processing event: T"), 1);
  // Occurs 0: the event stops at Conditions; the Actions line then does nothing, EndEvent
  // closes it.
  EXPECT_EQ(CountIn(E, "Too many occurences for event T further processing aborted."), 1);
  EXPECT_EQ(CountIn(E, "Entering triggered actions"), 0);
  EXPECT_EQ(CountIn(E, "Finished processing event: T"), 1);
  EXPECT_TRUE(E.EventName.empty());
  // A parameter keeps its inner blanks: "A " and " B" are two parameters.
  EXPECT_EQ(Run(E, {"StartEvent = A ; B|0|0|NULL|NULL|NULL"}), 0);
  EXPECT_EQ(E.EventName, "A ");
}

TEST_F(ScriptRun, TheStepBudgetStopsARunWhoseReportIsStillFramedAndSaved) {
  TScriptEngine& E = EmptyWorld();
  ScriptStepBudget = 10;
  std::vector<std::string> Lines(20, "NULL");
  EXPECT_EQ(Run(E, Lines), 1);
  EXPECT_EQ(E.Report[0], "Error(s) found: 1");
  EXPECT_EQ(CountIn(E, "Line 10:  => Script stopped: its budget of 10 steps is used up at line 10 NULL"), 1);
  EXPECT_EQ(E.CurLine, 10);
  EXPECT_NE(ReportFile().find("--------------END OF SCRIPT----------------"), std::string::npos);
  // The next run has its budget afresh.
  EXPECT_EQ(Run(E, std::vector<std::string>(10, "NULL")), 0);
  // Replacements count: ten aliases on one line use it up before the line runs.
  TFileParser::AddAlias("A", "x");
  EXPECT_EQ(Run(E, {"Journal = $A|$A|$A|$A|$A|$A|$A|$A|$A|$A|$A"}), 1);
  EXPECT_EQ(CountIn(E, "used up at line 0"), 1);
  // A script of more lines than the budget could ever run is refused at loading.
  Write("Long.sct", std::string(11, '\n'));
  EXPECT_FALSE(E.LoadFromFile(P("Long.sct")));
  EXPECT_TRUE(LogLineHas({"TScriptEngine.LoadFromFile", "Script refused, it holds", "11", "lines"})) << AllLog();
}

TEST_F(ScriptRun, IncludesOfBothFoldersAndTheirLimits) {
  TScriptEngine& E = EmptyWorld();
  Write("Events/Sub/Chapter.sct", "StartEvent = FromEvents|0|0|NULL|NULL|NULL|NULL\r\nEndEvent\r\n");
  Write("Includes/Chapter.inc", "  Journal = from the include  \r\nChapter.sct\r\n");
  EXPECT_EQ(Run(E, {"Chapter.inc"}), 0);
  // The .inc line, trimmed, then the .sct it names found in a subfolder of Events, each
  // file followed by one blank line.
  const std::vector<std::string> Expanded = {"Journal = from the include",
                                             "StartEvent = FromEvents|0|0|NULL|NULL|NULL|NULL", "EndEvent", "", ""};
  EXPECT_EQ(E.Script.Lines(), Expanded);
  EXPECT_EQ(CountIn(E, "Started processing event: FromEvents"), 1);

  // A file including itself: the pass stops at its limit, and so do the sweeps.
  Write("Includes/Loop.inc", "Loop.inc\r\n");
  EXPECT_EQ(Run(E, {"Loop.inc"}), 0);
  EXPECT_EQ(E.Script.Count(), TFileParser::incMaxNumber + 1);
  EXPECT_TRUE(LogLineHas({"TFileParser.ParseForIncludes", "has reached the maximum number of includes allowed:", "128"}));
  // Two files of two folders that name each other: the sweeps end too.
  Write("Includes/Ping.inc", "Pong.sct\r\n");
  Write("Events/Pong.sct", "Ping.inc\r\n");
  ClearLog();
  Run(E, {"Ping.inc"});
  EXPECT_TRUE(LogLineHas({"TScriptEngine.Parse", "Includes stopped after", "128"})) << AllLog();

  // A mask that matches two files, a name that climbs out, a link that leads out: the line
  // stays and is reported as an unknown keyword.
  Write("Includes/Two1.inc", "NULL\r\n");
  Write("Includes/Two2.inc", "NULL\r\n");
  Write("Secret.inc", "Journal = secret\r\n");
  fs::create_symlink(Dir / "Secret.inc", Dir / "Includes" / "Link.inc");
  for (const char* Line : {"Two?.inc", "..\\Secret.inc", "Link.inc"}) {
    EXPECT_EQ(Run(E, {Line}), 0) << Line;
    EXPECT_EQ(E.Script.Count(), 1) << Line;
    EXPECT_EQ(CountIn(E, std::string("=> Unknown keyword at line 0 ") + Line), 1) << Line;
  }
  EXPECT_TRUE(LogLineHas({"TFileParser.ParseForIncludes", "Include outside its folder refused:", "Link.inc"}));
}

TEST_F(ScriptRun, AliasesAreReplacedOnceAndAccentsStrippedForTwoLanguages) {
  TScriptEngine& E = EmptyWorld();
  TFileParser::AddAlias("SELF", "$SELF and more");
  TFileParser::AddAlias("TWO", "2");
  EXPECT_EQ(Run(E, {"Journal = $SELF", "SelectSubUnits = Models $TWO 3", "Journal = $TWO 3"}), 0);
  // The value put in is not read again, so an alias naming itself ends.
  EXPECT_EQ(E.Script[0], "Journal          = $SELF and more");
  // In the sub-unit selection a blank ends the name; elsewhere it does not.
  EXPECT_EQ(E.Script[1], "SelectSubUnits   = Models 2 3");
  EXPECT_EQ(E.Script[2], "Journal          = TWO 3");
  EXPECT_TRUE(TFileParser::AliasBlanksAllowed);
  // The dump after the includes shows the aliases unreplaced.
  EXPECT_NE(ReportFile("ScriptPostParse.txt").find("000000 Journal = $SELF\r\n"), std::string::npos);

  const std::string Accented = "Journal = \xC9l\xE8ve \xE0 l'\xE9" "cole";
  Language = 4;
  Run(E, {Accented});
  EXPECT_EQ(E.Script[0], "Journal = \xC9leve a l'ecole");
  Language = 1;
  Run(E, {Accented});
  EXPECT_EQ(E.Script[0], Accented);
}

TEST_F(ScriptRun, TheEvaluationTurnIsTheForcedDateOrTheGamesTurn) {
  TScriptEngine& E = EmptyWorld();
  Empty->TurnNumber = 7;
  Run(E, {"NULL"});
  EXPECT_EQ(E.EvalTurn, 7);
  ScriptForceTurn = "1862/03/01";
  Run(E, {"NULL"});
  EXPECT_EQ(E.EvalTurn, DateToTurn("1862/03/01"));
}

TEST_F(ScriptRun, HostileScriptsEndInReportLines) {
  TScriptEngine& E = EmptyWorld();
  // A 1 MB line, 20,000 parameters, NUL bytes, broken UTF-8.
  const std::string Big(1 << 20, 'x');
  std::string Many = "StartEvent = ";
  for (int32_t I = 0; I < 20000; ++I) Many += "p|";
  const std::vector<std::string> Lines = {Big,
                                          "Journal = " + Big,
                                          Many,
                                          std::string("Jour\0nal = x", 12),
                                          "StartEvent = \xC3\x28|1|0|\xF0\x28\x8C\xBC|NULL|NULL|NULL",
                                          "EndEvent"};
  EXPECT_EQ(Run(E, Lines), 1);
  EXPECT_EQ(CountIn(E, "erroneous number of params, found: 16383"), 1);
  EXPECT_EQ(CountIn(E, "=> Unknown keyword at line 0 "), 1);
  EXPECT_EQ(CountIn(E, "Finished processing event: \xC3\x28"), 1);

  // Line ends of every kind, a lone CR among them.
  Write("Ends.sct", "NULL\rJournal = a\r\nNULL\nNULL");
  ASSERT_TRUE(E.LoadFromFile(P("Ends.sct")));
  EXPECT_EQ(E.Script.Count(), 4);
  // A file over the size limit is not read.
  Plat::SetReadSizeLimit(1 << 20);
  Write("Huge.sct", std::string((1 << 20) + 10, 'x'));
  EXPECT_FALSE(E.LoadFromFile(P("Huge.sct")));
  Plat::SetReadSizeLimit(0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(ScriptRun, ReportsAreWrittenInTheReportFolderOnlyUnderPlainNames) {
  struct TCase {
    const char* Given;
    const char* Written;
  };
  const TCase Cases[] = {
      {"ScriptReport.txt", "ScriptReport.txt"},
      {"C:\\Game\\Scripts\\ResSctReport_ARD_Steam engine.txt", "ResSctReport_ARD_Steam engine.txt"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\up.txt", "up.txt"},
      {"..", "_."},
      {".hidden", "_hidden"},
      {"DICondReport_ARD12DICond:*?\"<>|.txt", "DICondReport_ARD12DICond_______.txt"},
      {"", ""},
  };
  for (const TCase& C : Cases) {
    const std::string Want = *C.Written ? ReportFolder + "\\" + C.Written : "";
    EXPECT_EQ(ScriptReportPath(C.Given), Want) << C.Given;
  }
  TScriptEngine& E = EmptyWorld();
  Run(E, {"EndEvent"}, "../Escaped.txt");
  EXPECT_TRUE(fs::exists(Dir / "Reports" / "Escaped.txt"));
  EXPECT_FALSE(fs::exists(Dir / "Escaped.txt"));
  // The error line saved the report at once, under its fixed name.
  EXPECT_TRUE(fs::exists(Dir / "Reports" / "ScriptReport.txt"));
  // A planted link at the report's name is replaced, never written through.
  Write("Target.txt", "kept");
  fs::create_symlink(Dir / "Target.txt", Dir / "Reports" / "Linked.txt");
  Run(E, {"NULL"}, "Linked.txt");
  EXPECT_EQ(Read("Target.txt"), "kept");
  EXPECT_FALSE(fs::is_symlink(Dir / "Reports" / "Linked.txt"));
}

}  // namespace
