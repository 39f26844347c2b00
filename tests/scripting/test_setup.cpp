// Scenario set-up commands, the date, chance and player conditions, the scenario built in
// editor mode from the module's set-up script, and the dated events of the sample game.
#include <filesystem>
#include <set>

#include "control/UEventStates.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

// Runs script lines through the engine and checks what they leave in the game state and in the
// report. The fixture keeps the global calendar, AI and editor switches and script paths from
// before a test and puts them back after it, so a test may change them freely. Tests of commands
// wrap their lines in an event with Event, and tests of conditions ask Fires whether the event got
// as far as its actions. Later tests go through whole scripts: CheckScript in editor mode for one
// scenario and for a batch, and the sample's event file parsed twice to compare the two runs.
class SetupTest : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    // The values are kept by position, here and in OldPaths, and TearDown reads them back by the
    // same index, so an entry added or moved here must be added or moved there too.
    OldCalendar = {::TurnsPerYear, DaysPerTurn, YearFirstTurn};
    OldAI = AIActivated;
    OldEditor = EditorMode;
    OldPaths = {ScriptsFolder, ScriptIniFile, ScriptBatchFile, ScensFolder, ScriptReportFile};
  }
  void TearDown() override {
    ::TurnsPerYear = OldCalendar[0];
    DaysPerTurn = OldCalendar[1];
    YearFirstTurn = OldCalendar[2];
    AIActivated = OldAI;
    EditorMode = OldEditor;
    ScriptsFolder = OldPaths[0];
    ScriptIniFile = OldPaths[1];
    ScriptBatchFile = OldPaths[2];
    ScensFolder = OldPaths[3];
    ScriptReportFile = OldPaths[4];
    // A failed ASSERT leaves a test before its own reset, so the hook is cleared here as well;
    // otherwise the next test would draw through it.
    RandomHook = nullptr;
    TScriptTest::TearDown();
  }
  // The lines inside one event: Conditions first, then the actions.
  int32_t Event(TScriptEngine& E, const std::vector<std::string>& Conditions, const std::vector<std::string>& Actions,
                const std::string& Name = "Test") {
    // Empty lists are allowed: an event without conditions fires, which Fires(E, G, {}) relies on.
    // The value returned is the one Run gives, which the tests compare with the number of errors
    // they expect.
    std::vector<std::string> All = {"StartEvent = " + Name + "|999|0|NULL|NULL|NULL|NULL", "Conditions"};
    All.insert(All.end(), Conditions.begin(), Conditions.end());
    All.push_back("Actions");
    All.insert(All.end(), Actions.begin(), Actions.end());
    All.push_back("EndEvent");
    return Run(E, All);
  }
  // Whether the event's actions ran: the occurrence count of its state went up.
  bool Fires(TScriptEngine& E, TGameSim& G, const std::vector<std::string>& Conditions) {
    // A new name for every call, because the occurrence count is kept under the event's name: with
    // a reused name, an earlier firing would make a failed condition look true. An event that left
    // no state counts as not fired.
    const std::string Name = "Probe" + std::to_string(++Probes);
    Event(E, Conditions, {}, Name);
    TEventState* S = G.EventStates->FindByName(Name);
    return S && S->Occurences > 0;
  }
  // The module's folders of scripts and scenarios.
  void UseScripts(const std::string& Scripts) {
    // The scenario folder is created inside the test's own directory, so scenarios saved by a
    // script land there and can be looked for under Dir.
    ScriptsFolder = Scripts;
    ScriptIniFile = Scripts + "\\Script.ini";
    ScriptBatchFile = Scripts + "\\scriptbatch.ini";
    std::filesystem::create_directories(Dir / "Scens");
    ScensFolder = P("Scens");
    ScriptReportFile = "ScriptReport.txt";
  }
  std::array<int32_t, 3> OldCalendar{};
  bool OldAI = false, OldEditor = false;
  std::vector<std::string> OldPaths;
  int32_t Probes = 0;
};

// ---- scenario set-up ------------------------------------------------------------------------

TEST_F(SetupTest, SetupCommandsChangeTheScenario) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  TFaction* Cal = E.FindFactionByTag("CAL");
  const int32_t Factions = G.Factions->Count();
  EXPECT_EQ(Event(E, {}, {"SelectFaction = CAL", "MapOffSets = 10;-20", "MapBounds = 1;2;300;400",
                          "CreateFaction = DRV", "CreateFaction = DRV", "Posture = 3"}),
            0);
  // The first offset is stored with its sign turned, 10 as -10, while the second is stored as
  // given.
  EXPECT_EQ(Cal->IntLine[ilViewX], -10);
  EXPECT_EQ(Cal->IntLine[ilViewY], -20);
  EXPECT_EQ(G.MapLimits, (std::array<int32_t, 4>{1, 2, 300, 400}));
  // The same tag twice adds two factions: the command does not look for one that already exists.
  EXPECT_EQ(G.Factions->Count(), Factions + 2);
  EXPECT_EQ(E.BlockPosture, 3);
  // Refused lines change nothing.
  EXPECT_EQ(Event(E, {}, {"MapOffSets = 5", "CreateFaction = XYZ", "ScenTurns = 1", "TurnsPerYear = 30",
                          "TurnsPerYear", "SelectFaction = CMN", "MapOffSets = 1;1"}),
            6);
  EXPECT_EQ(G.Factions->Count(), Factions + 2);
  EXPECT_EQ(CountIn(E, "=> CreateFaction command, parameter XYZ is not a Faction Tag"), 1);
  EXPECT_EQ(CountIn(E, "=> TurnsPerYear command, the accepted value is 4, 12, 24, 36, 48"), 1);
  // SelectFaction = CMN is no error itself, which is why seven lines give six errors. It clears
  // the selected faction, and so the well-formed offsets after it are refused.
  EXPECT_EQ(CountIn(E, "=> MapOffsets command, no faction selected"), 1);
  EXPECT_EQ(G.TurnsPerYear, 12);
  // The scenario's end never moves before the current turn.
  G.TurnNumber = 10;
  G.MaxTurn = 15;
  EXPECT_EQ(Event(E, {}, {"ChgScenEnd = -100"}), 0);
  EXPECT_EQ(G.MaxTurn, 10);
  // The value is the turn of the end, not an amount to add: 5 added to 10 would give 15, but turn
  // 5 lies before the current turn 10, so the end stays at 10.
  EXPECT_EQ(Event(E, {}, {"ChgScenEnd = 5"}), 0);
  EXPECT_EQ(G.MaxTurn, 10);
  EXPECT_EQ(CountIn(E, "End scenario Turn: 10"), 1);
  // Both forms of a date give one start.
  EXPECT_EQ(Event(E, {}, {"ScenStart = 01.06.1861"}), 0);
  const int32_t Start = G.TurnNumber;
  EXPECT_EQ(Event(E, {}, {"ScenStart = 1861/06/01", "ScenEnd = 1862/06/01", "ScenTurns = 4;40"}), 0);
  // June is the sixth month, so turn 6 at 12 turns a year from 1861, and June 1862 is 6 + 12 = 18.
  // ScenTurns comes last in the event and overwrites both turns, so the dates' results are read
  // from the report and the game ends up with 4 and 40.
  EXPECT_EQ(Start, 6);
  EXPECT_EQ(CountIn(E, "Start scenario Turn: 6"), 1);
  EXPECT_EQ(CountIn(E, "End scenario Turn: 18"), 1);
  EXPECT_EQ(G.TurnNumber, 4);
  EXPECT_EQ(G.MaxTurn, 40);
}

TEST_F(SetupTest, ThirtySixTurnsAYearKeepTheirCalendar) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  EXPECT_EQ(Event(E, {}, {"TurnsPerYear = 36"}), 0);
  EXPECT_EQ(G.TurnsPerYear, 36);
  EXPECT_EQ(::TurnsPerYear, 36);
  EXPECT_EQ(DaysPerTurn, 10);
  // The first year takes turns 1 to 36, so the next begins at 37, whose index within the year is
  // 0. These functions are passed no game, so the command has to change the global calendar along
  // with the game's own field.
  EXPECT_EQ(DateToTurn("1862/01/01"), 37);
  EXPECT_EQ(GetTurnInYear(37), 0);
}

TEST_F(SetupTest, ScenarioNamesStayInsideTheModule) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  ScensFolder = "mod\\Scens";
  struct TCase {
    const char* Name;
    const char* Path;  // '' refused
  };
  // A plain name or subfolder goes under ScensFolder, and a single leading backslash starts from
  // the folder above it, here "mod". Names that climb with "..", or that start from a drive, a
  // root or a server, are refused.
  const TCase Cases[] = {
      {"MXB_Test.scn", "mod\\Scens\\MXB_Test.scn"},
      {"Spring\\MXB_Test.scn", "mod\\Scens\\Spring\\MXB_Test.scn"},
      {"\\Saves\\MXB_Test.scn", "mod\\Saves\\MXB_Test.scn"},
      {"..\\MXB_Test.scn", ""},
      {"Spring\\..\\..\\x.scn", ""},
      {"C:\\x.scn", ""},
      {"/etc/x.scn", ""},
      {"\\\\server\\x.scn", ""},
      {"\\", ""},
  };
  for (const TCase& C : Cases) {
    // Set again for each case, so that a refused name can be told from a path left by the case
    // before.
    G.GameFileName = "before";
    const int32_t Errors = Run(E, {std::string("ScenName = ") + C.Name});
    if (*C.Path) {
      EXPECT_EQ(Errors, 0) << C.Name;
      EXPECT_EQ(G.GameFileName, C.Path) << C.Name;
    } else {
      EXPECT_EQ(Errors, 1) << C.Name;
      EXPECT_EQ(G.GameFileName, "before") << C.Name;
    }
  }
}

// ---- date, chance and player conditions ------------------------------------------------------

TEST_F(SetupTest, DateConditions) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  G.TurnNumber = 8;  // 1861/08/01 at 12 turns a year from 1861
  EXPECT_TRUE(Fires(E, G, {"FixedDate = 1861/08/01"}));
  EXPECT_TRUE(Fires(E, G, {"FixedDate = 01.08.1861"}));
  EXPECT_EQ(CountIn(E, "Fixed date evaluated: 1861.08.01 converted to turn  8"), 1);
  // A year-first date with dots is read day first: far before turn 1.
  EXPECT_FALSE(Fires(E, G, {"FixedDate = 1861.08.01"}));
  // Read as a turn long past, the date is neither equal to turn 8 nor a limit still ahead, so
  // FixedDate and MaxDate fail while MinDate holds.
  EXPECT_FALSE(Fires(E, G, {"MaxDate = 1861.08.01"}));
  EXPECT_TRUE(Fires(E, G, {"MinDate = 1861.08.01"}));
  EXPECT_TRUE(Fires(E, G, {"MaxDate = 1861/09/01"}));
  EXPECT_FALSE(Fires(E, G, {"MaxDate = 1861/07/01"}));
  // A date of the wrong length is an error, not a failed condition: the event still fires.
  for (const char* Bad : {"1861/08/1", "1861/08/011", "0000/00/00", "99999/01/01", "9999/99/99"}) {
    // Only the length decides between an error and a test: 0000/00/00 and 9999/99/99 have ten
    // characters, so they are evaluated and merely fail to match turn 8.
    const bool Ten = std::string(Bad).size() == 10;
    EXPECT_EQ(Fires(E, G, {std::string("FixedDate = ") + Bad}), !Ten) << Bad;
    EXPECT_EQ(CountIn(E, "=> CheckFixedDate command, Erroneous format for date"), Ten ? 0 : 1) << Bad;
  }
  EXPECT_TRUE(Fires(E, G, {"MinDate = 1861/08/1"}));  // the error skips the test
  // STEP 90 at 30 days a turn: every third turn from the date on.
  std::vector<int32_t> Holding;
  for (int32_t T = 1; T <= 9; ++T) {
    G.TurnNumber = T;
    if (Fires(E, G, {"MinDate = 1861/02/01;step 90"})) Holding.push_back(T);
  }
  // The date is turn 2 and 90 / 30 = 3 turns, hence 2, 5 and 8. Turn 1 lies before the date and
  // never holds.
  EXPECT_EQ(Holding, (std::vector<int32_t>{2, 5, 8}));
  G.TurnNumber = 3;
  // Ten days are less than one turn of 30, and the condition still holds one turn after the date.
  EXPECT_TRUE(Fires(E, G, {"MinDate = 1861/02/01;STEP 10"}));
  EXPECT_EQ(Event(E, {"MinDate = 1861/02/01;EVERY 90"}, {}), 1);
  // With 7 days a turn, the 22nd and the 31st share the fourth turn of the month.
  DaysPerTurn = 7;
  // By plain division the 31st would fall in a fifth week (30 / 7 = 4, against 21 / 7 = 3 for the
  // 22nd), so the equality shows that a month is held to four turns.
  EXPECT_EQ(DateToTurn("1861/03/22"), DateToTurn("1861/03/31"));
}

TEST_F(SetupTest, ChanceAndTurnIndex) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  // Static because the hook's lambda captures nothing. The hook hands the drawn value back
  // unchanged, so counting does not alter the rolls.
  static int32_t Draws = 0;
  RandomHook = [](int32_t, int32_t Drawn) {
    ++Draws;
    return Drawn;
  };
  // Runs the conditions, then an event with none, and subtracts: draws that any event takes cancel
  // out, and what remains belongs to the conditions.
  auto DrawsOf = [&](const std::vector<std::string>& Conditions, bool& Fired) {
    Draws = 0;
    Fired = Fires(E, G, Conditions);
    const int32_t With = Draws;
    Draws = 0;
    Fires(E, G, {});
    return With - Draws;
  };
  bool Fired = false;
  // One draw is taken even when the chance is 100 or 0, so the outcome being certain does not
  // shift the random numbers that follow.
  EXPECT_EQ(DrawsOf({"Probability = 100"}, Fired), 1);
  EXPECT_TRUE(Fired);
  EXPECT_EQ(DrawsOf({"Probability = 0"}, Fired), 1);
  EXPECT_FALSE(Fired);
  EXPECT_EQ(DrawsOf({"Probability = 50%"}, Fired), 1);
  EXPECT_FALSE(Fired);
  // 20 + 4 x 5 holds on a roll of 40 or less.
  RandomHook = [](int32_t, int32_t) { return 39; };  // a roll of 40
  // The name esvIntVar3 in the condition reads this element; its value times the third parameter
  // is added to the first.
  E.esvIntVar[3] = 4;
  EXPECT_TRUE(Fires(E, G, {"Probability = 20;esvIntVar3;5"}));
  RandomHook = [](int32_t, int32_t) { return 40; };
  EXPECT_FALSE(Fires(E, G, {"Probability = 20;esvIntVar3;5"}));
  EXPECT_EQ(Event(E, {"Probability = 20;NoVar;5"}, {}), 1);
  RandomHook = nullptr;
  // Index 0 is the first turn of each year.
  std::vector<int32_t> Holding;
  for (int32_t T = 1; T <= 26; ++T) {
    G.TurnNumber = T;
    if (Fires(E, G, {"TurnIndex = 0"})) Holding.push_back(T);
  }
  EXPECT_EQ(Holding, (std::vector<int32_t>{1, 13, 25}));
  // A missing index fails the condition, unlike a malformed MinDate, whose error leaves the event
  // free to fire.
  EXPECT_FALSE(Fires(E, G, {"TurnIndex"}));
}

TEST_F(SetupTest, PlayerAndOccurrenceConditions) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  // Needed for the level checks below: once it is off, CheckAILevel fails for Borvia even at level
  // 0.
  AIActivated = true;
  // Ardenia is played by a person, Borvia by the computer.
  EXPECT_TRUE(Fires(E, G, {"SelectFaction = ARD", "CheckIsPlayer"}));
  EXPECT_FALSE(Fires(E, G, {"SelectFaction = ARD", "CheckIsPlayer = NOT"}));
  EXPECT_TRUE(Fires(E, G, {"SelectFaction = BOR", "CheckIsPlayer = NOT"}));
  EXPECT_TRUE(Fires(E, G, {"SelectFaction = ARD", "CheckAILevel = 0"}));
  EXPECT_FALSE(Fires(E, G, {"SelectFaction = ARD", "CheckAILevel = 1"}));
  EXPECT_TRUE(Fires(E, G, {"SelectFaction = BOR", "CheckAILevel = 1"}));
  EXPECT_EQ(Event(E, {"SelectFaction = BOR", "CheckAILevel = -1"}, {}), 1);
  EXPECT_EQ(Event(E, {"SelectFaction = BOR", "CheckAILevel = hard"}, {}), 1);
  AIActivated = false;
  EXPECT_FALSE(Fires(E, G, {"SelectFaction = BOR", "CheckAILevel = 0"}));
  // Occurrences of another event.
  ASSERT_TRUE(Fires(E, G, {}));  // Probe of one occurrence
  // Taken before the next call of Fires, which raises Probes and so would give another name.
  const std::string Done = "Probe" + std::to_string(Probes);
  EXPECT_TRUE(Fires(E, G, {"EvalEvent = " + Done + ";=;1"}));
  EXPECT_TRUE(Fires(E, G, {"EvalEvent = " + Done + ";>=;1"}));
  EXPECT_FALSE(Fires(E, G, {"EvalEvent = " + Done + ";<=;0"}));
  // An event that never ran has no count to compare, so the condition fails even against zero.
  EXPECT_FALSE(Fires(E, G, {"EvalEvent = Never run;=;0"}));
  // The operator "=<" is not evaluated: the event fires although its count of 1 is above 0, and
  // the report has no evaluation line.
  EXPECT_TRUE(Fires(E, G, {"EvalEvent = " + Done + ";=<;0"}));
  EXPECT_EQ(CountIn(E, "EvalEvent evaluated:"), 0);
}

// ---- the scenario built in editor mode -------------------------------------------------------

TEST_F(SetupTest, TheModuleSetupScriptBuildsItsScenario) {
  std::string Why;
  MakeScriptEngine = &TScriptEngine::Make;
  ASSERT_TRUE(LoadModuleForGame(scripttest::Module, Why)) << Why;
  UseScripts(scripttest::Module + "Scripts");
  EditorMode = true;
  TGameSim& G = *GameSim;
  const bool Built = G.CheckScript();
  TScriptEngine& E = EngineOf(G);
  ASSERT_TRUE(Built) << E.Report.Text() << AllLog();
  ASSERT_GT(E.Report.Count(), 0);
  // The verdict is the first line of the report, hence the check above that there is one.
  EXPECT_EQ(E.Report[0], "No error in this script") << E.Report.Text();
  EXPECT_TRUE(G.ScenarioCreated);
  EXPECT_EQ(G.GameFileName, ScensFolder + "\\MXB_Script.scn");
  // One scenario stays loaded and is not saved.
  EXPECT_FALSE(std::filesystem::exists(Dir / "Scens" / "MXB_Script.scn"));
  ASSERT_EQ(G.Factions->Count(), 4);
  EXPECT_EQ(G.TurnNumber, 1);
  EXPECT_EQ(G.TurnsPerYear, 12);
  EXPECT_EQ(G.MaxTurn, 48);
  // Stacks under the UIDs their names reserved.
  TFaction* Ard = E.FindFactionByTag("ARD");
  TGroup* First = Ard->GetGroupByUID(E.GetBindValue("ARD_FIRST_ARMY"), true);
  ASSERT_NE(First, nullptr);
  EXPECT_NE(Ard->GetGroupByUID(E.GetBindValue("ARD_SECOND_ARMY"), true), nullptr);
  EXPECT_NE(First->GetUnitByUID(E.GetBindValue("ARD_HALLOWAY"), true), nullptr);
  // Every nation: its stacks, template units, city and fort in its home.
  const std::pair<const char*, int32_t> Homes[] = {{"ARD", 2}, {"BOR", 43}, {"CAL", 30}, {"DRV", 14}};
  // One set for stacks and units of all four nations, so a UID shared between a stack and a unit,
  // or between two nations, fails too.
  std::set<int32_t> UIDs;
  for (const auto& [Tag, Home] : Homes) {
    TFaction* F = E.FindFactionByTag(Tag);
    ASSERT_NE(F, nullptr) << Tag;
    EXPECT_GE(F->Groups.Count(), 1) << Tag;
    for (int32_t I = 0; I < F->Groups.Count(); ++I) {
      EXPECT_TRUE(UIDs.insert(F->Groups.Get(I)->UID).second);
      for (const auto& U : *F->Groups.Get(I)) {
        EXPECT_TRUE(UIDs.insert(U->UID).second);
        EXPECT_GT(U->Count(), 0) << Tag;
      }
    }
    TRegion* View = F->Regions.Find(Home);
    ASSERT_NE(View, nullptr) << Tag;
    EXPECT_NE(View->RegionStructures->GetCity(), nullptr) << Tag;
    EXPECT_NE(View->RegionStructures->GetFort(), nullptr) << Tag;
  }
  // A second call builds nothing more.
  EXPECT_FALSE(G.CheckScript());
}

TEST_F(SetupTest, AnHQStackAnswersToTheGHQStackMadeBeforeIt) {
  std::string Why;
  MakeScriptEngine = &TScriptEngine::Make;
  ASSERT_TRUE(LoadModuleForGame(scripttest::Module, Why)) << Why;
  TGameSim& G = *GameSim;
  TScriptEngine& E = EngineOf(G);
  // The chain of command on: the faction's GHQ entries become available.
  const int32_t OldCoeff = ldrOutOfChainCmdCoeff;
  ldrOutOfChainCmdCoeff = 50;
  const int32_t Errors = Run(E, {"StartEvent = Set-up|1|0|NULL|NULL|NULL|NULL", "Conditions", "Actions",
                                 "CreateFaction = BOR", "SelectFaction = BOR", "SelectRegion = 43", "CreateGroup = GHQ",
                                 "Apply", "CreateUnit", "SetType = 17", "Apply", "SetCommit = 1",
                                 "GMEParam = imperial guard", "CreateUnit", "SetType = 19", "Apply", "SelectRegion = 24",
                                 "CreateGroup = HQ", "Apply", "CreateUnit", "SetType = 18", "Apply", "SetCommit = 2",
                                 "CreateUnit", "SetType = 20", "Apply", "EndEvent"});
  TFaction* Bor = E.FindFactionByTag("BOR");
  TGroup* GHQ = Bor ? Bor->GetGroupByUID(E.GetBindValue("GHQ"), true) : nullptr;
  TGroup* HQ = Bor ? Bor->GetGroupByUID(E.GetBindValue("HQ"), true) : nullptr;
  ldrOutOfChainCmdCoeff = OldCoeff;
  EXPECT_EQ(Errors, 0) << E.Report.Text();
  ASSERT_NE(GHQ, nullptr);
  ASSERT_NE(HQ, nullptr);
  EXPECT_TRUE(GHQ->IsGHQ());
  EXPECT_EQ(GHQ->GetName(), "Imperial Guard");
  EXPECT_TRUE(HQ->IsHQ());
  // No line of the script names a parent: the HQ stack is attached to the GHQ stack the engine
  // remembers from before, so the order of the two CreateGroup blocks matters.
  EXPECT_EQ(HQ->GetParentGHQ(), GHQ);
  EXPECT_EQ(CountIn(E, "ApplyCreateUnit command, GHQStack Status"), 1);
  EXPECT_EQ(CountIn(E, "subordinated to Imperial Guard"), 1);
  // The remembered GHQ stack reads as none once its stack is gone.
  ASSERT_EQ(E.HQParentSel(), GHQ);
  TGroup* Gone = GHQ;
  while (Gone->Count() > 0) Gone->DetachUnit(Gone->Get(0));
  // The stack was emptied first, unit by unit from the front. GHQ and Gone must not be used after
  // this; only the engine's own memory of the stack is asked.
  ASSERT_TRUE(Bor->KillGroup(Gone, false));
  EXPECT_EQ(E.HQParentSel(), nullptr);
}

TEST_F(SetupTest, ABatchSavesEachScenario) {
  std::string Why;
  MakeScriptEngine = &TScriptEngine::Make;
  ASSERT_TRUE(LoadModuleForGame(scripttest::Module, Why)) << Why;
  std::filesystem::create_directories(Dir / "Scripts");
  const std::string Body =
      "StartEvent = Set-up|1|0|NULL|NULL|NULL|NULL\r\nConditions\r\nActions\r\nScenStart = 1861/01/01\r\n"
      "CreateFaction = ARD\r\nCreateFaction = CAL\r\nEndEvent\r\n";
  Write("Scripts/One.ini", "ScenName = One.scn\r\n" + Body);
  Write("Scripts/Two.ini", "ScenName = Two.scn\r\n" + Body);
  Write("Scripts/Bad.ini", "ScenName = ..\\Bad.scn\r\n" + Body);
  // Between the two good scripts stand a file that does not exist, one of another type, a path out
  // of the folder and a script whose scenario name is refused. Two.scn being saved shows that the
  // batch goes on past them all.
  Write("Scripts/scriptbatch.ini", "One.ini\r\nMissing.ini\r\nNotes.txt\r\n..\\Script.ini\r\nBad.ini\r\nTwo.ini\r\n");
  UseScripts(P("Scripts"));
  EditorMode = true;
  EXPECT_TRUE(GameSim->CheckScript());
  EXPECT_TRUE(std::filesystem::exists(Dir / "Scens" / "One.scn"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "Scens" / "Two.scn"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "Bad.scn"));
  // Both scripts create two factions, so 2 rather than 4 shows that the second scenario did not
  // build on the first.
  EXPECT_EQ(GameSim->Factions->Count(), 2);
}

// ---- the sample game's dated events -------------------------------------------------------------

// The sample's event file run as the host runs it at the end of turn 1, on the turn about to
// be played; the creations it made (Drevnian stacks) and the draws it took.
struct TSampleRun {
  // The stack's UID followed by those of its units, so one levy of two units gives three entries.
  std::vector<int32_t> LevyUIDs;
  int32_t LevyUnits = 0;
  bool Fort = false;
  std::vector<int32_t> Draws;
};

TEST_F(SetupTest, TheSampleSpringLevyFiresOnTheSecondTurn) {
  // Static so that the hook, which captures nothing, can reach the list of the current run. It
  // points into the local R, so the hook must be removed before RunSample returns.
  static std::vector<int32_t>* Record = nullptr;
  auto RunSample = [&]() {
    TSampleRun R;
    TGameSim& G = SampleGame();
    IncludesFolder = scripttest::Module + "Includes";
    G.TurnNumber = 2;
    TScriptEngine& E = EngineOf(G);
    EXPECT_TRUE(E.LoadFromFile(scripttest::Module + "Events/MXB_Sample.sct"));
    Record = &R.Draws;
    RandomHook = [](int32_t, int32_t Drawn) {
      Record->push_back(Drawn);
      return Drawn;
    };
    E.Parse("ScriptReport.txt");
    // Removed straight after the parse, so the list holds the script's draws and none from the
    // loading of the game.
    RandomHook = nullptr;
    // Five events of the sample are dated the first of February, the levy among them.
    EXPECT_EQ(CountIn(E, "Fixed date evaluated: 1861/02/01 converted to turn  2 current turn 2 True"), 5)
        << E.Report.Text();
    TFaction* Drv = E.FindFactionByTag("DRV");
    for (int32_t I = 0; I < Drv->Groups.Count(); ++I) {
      TGroup* Grp = Drv->Groups.Get(I);
      if (Grp->GetName() != "Spring Levy") continue;
      R.LevyUIDs.push_back(Grp->UID);
      EXPECT_EQ(Grp->StartSubSpace, 14);
      for (const auto& U : *Grp) {
        ++R.LevyUnits;
        R.LevyUIDs.push_back(U->UID);
        EXPECT_EQ(U->UnitType, 40);
      }
    }
    TFaction* Cal = E.FindFactionByTag("CAL");
    TRegion* View = Cal->Regions.Find(39);
    // Not expected to be either true or false, only to be the same in both runs.
    R.Fort = View && View->RegionStructures && View->RegionStructures->GetFort();
    EXPECT_GE(CountIn(E, "Probability evaluated:"), 1);
    // Ends the world of this run, so the next one starts afresh. Pointers into the game end with
    // it, which is why R holds only plain values.
    FreeModuleForGame();
    return R;
  };
  const TSampleRun A = RunSample();
  EXPECT_EQ(A.LevyUnits, 2);
  ASSERT_EQ(A.LevyUIDs.size(), 3u);
  EXPECT_EQ(std::set<int32_t>(A.LevyUIDs.begin(), A.LevyUIDs.end()).size(), 3u);
  // The same world and seed: the same creations, UIDs and draws.
  const TSampleRun B = RunSample();
  EXPECT_EQ(A.LevyUIDs, B.LevyUIDs);
  EXPECT_EQ(A.Draws, B.Draws);
  EXPECT_EQ(A.Fort, B.Fort);
}

}  // namespace
