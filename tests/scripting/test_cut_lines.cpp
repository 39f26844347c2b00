// A run cuts its lines (key, parameters, the command in each section) once and cuts a line
// again only when its text changed. The same scripts, one after another, run by an engine that
// keeps its cut lines and by one that cuts every line for each run, each on a fresh sample
// game, give the same errors, report lines, log lines, answers and world: over random scripts
// that change a few lines, tags, cases and blanks from one run to the next. Lines cut by one
// engine serve the next: condition runs as a listing makes them (an engine per pair) give what
// the same runs give with every line cut afresh, also once the event's text has changed.
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "control/UEventStates.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "factions/UDiplomacy.h"
#include "platform/UFileSystem.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

class CutLines : public TScriptTest {
protected:
  // What one run gives, and what the world reads after it.
  struct TOutcome {
    int32_t Errors = 0;
    std::vector<std::string> Report, Log;
    bool Enabled = false;
    std::string Event, Selected, States, Money, File;
    bool operator==(const TOutcome&) const = default;
  };

  // The log written since the last clear, the clock's time masked.
  std::vector<std::string> LogSinceClear() const {
    std::vector<std::string> V;
    for (std::string L : LogLines()) {
      if (L.size() >= 8 && L[2] == ':' && L[5] == ':') L.replace(0, 8, "hh:mm:ss");
      V.push_back(L);
    }
    return V;
  }

  // What the engine and the game read after a run: its event and selection, the event states.
  static void ReadAfterRun(const TScriptEngine& E, TGameSim& G, TOutcome& O) {
    O.Enabled = DiploItemEnabled;
    O.Event = E.EventName + "|" + std::to_string(E.CondState) + std::to_string(E.InConditions) +
              std::to_string(E.InActions);
    O.Selected = E.FactionSel ? E.FactionSel->GetFactionDef()->FactionTag : "none";
    for (const auto& S : *G.EventStates)
      O.States += S->Name + ":" + std::to_string(S->Occurences) + "/" + std::to_string(S->MaxOccurs) + " ";
  }

  // Runs the events of the condition table (below) as a listing runs them on G, for the table as
  // first written and as changed: Pairs pairs of factions, each with an engine of its own that
  // runs every event Options times; Run(E, Tags, Values, Name) runs one.
  template <class TRun>
  void RunTablePairs(TGameSim& G, int32_t Pairs, int32_t Options, TRun Run);

  // Runs every script, each with its step budget, by an engine of its own on a freshly loaded
  // sample game; Forget drops the engine's cut lines before each run.
  std::vector<TOutcome> RunAll(const std::vector<std::vector<std::string>>& Scripts,
                               const std::vector<int64_t>& Budgets, bool Forget) {
    TGameSim& G = SampleGame();
    TScriptEngine E(&G);
    std::vector<TOutcome> Out;
    for (size_t I = 0; I < Scripts.size(); ++I) {
      if (Forget) E.ForgetCutLines();
      ScriptStepBudget = Budgets[I];
      DiploItemEnabled = false;
      // The reporter's count of errors in a short time would ask a halt in one series only.
      ErrorCount = 0;
      ClearLog();
      TOutcome O;
      O.Errors = Run(E, Scripts[I]);
      O.Report = ReportOf(E);
      O.Log = LogSinceClear();
      ReadAfterRun(E, G, O);
      for (const auto& F : *G.Factions) O.Money += std::to_string(F->GetMoney()) + " ";
      Out.push_back(O);
    }
    return Out;
  }
};

// A line of the pool: conditions, selections, event blocks, an action that changes the world,
// faulty and unknown lines, comments, blanks, aliases and lines without a key.
std::string PoolLine(std::mt19937& Rng, const std::vector<std::string>& Tags) {
  auto Tag = [&] {
    const uint32_t K = Rng() % (Tags.size() + 2);
    if (K == Tags.size()) return std::string("NOBODY");
    if (K == Tags.size() + 1) return std::string(" ") + LowerCase(Tags[Rng() % Tags.size()]) + " ";
    return Tags[K];
  };
  switch (Rng() % 22) {
    case 0:
    case 1:
      return "StartEvent = Ev" + std::to_string(Rng() % 3) + "|" + std::to_string(1 + Rng() % 4) +
             "|0|NULL|NULL|NULL|NULL";
    case 2: return "StartEvent = Broken|1";
    case 3: return "Conditions";
    case 4: return " actions ";
    case 5: return "Actions";
    case 6:
    case 7: return "EndEvent";
    case 8:
    case 9: return "SelectFaction = " + Tag();
    case 10: return "EvalFactionSel";
    case 11: return "EnableDiploItem";
    case 12: return "ChangeMoneyPool = " + std::to_string(static_cast<int32_t>(Rng() % 200) - 50);
    case 13: return "EvalEvent = Ev" + std::to_string(Rng() % 3) + "|" + std::to_string(Rng() % 3);
    case 14: return "CountVP = " + Tag() + "|" + std::to_string(Rng() % 50);
    case 15: return "UnknownCommand = " + Tag();
    case 16: return std::vector<std::string>{"# note", "// note", "NULL", "SCRIPTNAME = Cut", "{", "(x)"}[Rng() % 6];
    case 17: return std::vector<std::string>{"", " ", "\t", "= 4", " = "}[Rng() % 5];
    case 18: return "SelectFaction = $NoSuchAlias";
    case 19: return "ResetSelUnit";
    case 20: return "EvalVP = " + std::to_string(Rng() % 4) + "|" + std::to_string(Rng() % 100);
    default: return "SETEVTOCCURS = Ev" + std::to_string(Rng() % 3) + "|" + std::to_string(Rng() % 3);
  }
}

// The next run's script: mostly the last one, a few lines replaced, put in, taken out, or
// told in other letter cases and blanks, so that a kept cut stands at a line whose text changed.
std::vector<std::string> Varied(std::mt19937& Rng, std::vector<std::string> S, const std::vector<std::string>& Tags) {
  for (uint32_t N = Rng() % 4; N > 0; --N) {
    const size_t At = S.empty() ? 0 : Rng() % S.size();
    switch (Rng() % 5) {
      case 0:
        if (!S.empty()) S[At] = PoolLine(Rng, Tags);
        break;
      case 1: S.insert(S.begin() + static_cast<std::ptrdiff_t>(At), PoolLine(Rng, Tags)); break;
      case 2:
        if (!S.empty()) S.erase(S.begin() + static_cast<std::ptrdiff_t>(At));
        break;
      case 3:
        if (!S.empty()) S[At] = Rng() % 2 ? UpperCase(S[At]) : " " + S[At];
        break;
      default:
        if (!S.empty()) S[At] += Rng() % 2 ? "|1" : " ";
        break;
    }
  }
  return S;
}

TEST_F(CutLines, KeptCutsRunAsLinesCutEachTime) {
  std::vector<std::string> Tags;
  {
    TGameSim& G = SampleGame();
    for (const auto& F : *G.Factions) Tags.push_back(F->GetFactionDef()->FactionTag);
  }
  std::mt19937 Rng(20);
  std::vector<std::vector<std::string>> Scripts;
  std::vector<int64_t> Budgets;
  for (int32_t Series = 0; Series < 12; ++Series) {
    // A condition event as a listing runs it, then variations of it.
    std::vector<std::string> S = {"StartEvent = Ev" + std::to_string(Series % 3) + "|3|0|NULL|NULL|NULL|NULL",
                                  "Conditions", "SelectFaction = " + Tags[Rng() % Tags.size()], "EvalFactionSel",
                                  "Actions", "EnableDiploItem", "EndEvent"};
    for (uint32_t N = Rng() % 8; N > 0; --N)
      S.insert(S.begin() + static_cast<std::ptrdiff_t>(Rng() % (S.size() + 1)), PoolLine(Rng, Tags));
    for (int32_t Run = 0; Run < 8; ++Run) {
      Scripts.push_back(S);
      // Now and then a budget that stops the run part way.
      Budgets.push_back(Rng() % 6 == 0 ? 2 + Rng() % 8 : DefaultScriptStepBudget);
      if (Rng() % 3 != 0) S = Varied(Rng, S, Tags);
    }
  }
  const std::vector<TOutcome> Kept = RunAll(Scripts, Budgets, false);
  const std::vector<TOutcome> Fresh = RunAll(Scripts, Budgets, true);
  ASSERT_EQ(Kept.size(), Fresh.size());
  int32_t Enabled = 0, Faulty = 0;
  for (size_t I = 0; I < Kept.size(); ++I) {
    std::string Lines;
    for (const std::string& L : Scripts[I]) Lines += L + "\n";
    ASSERT_EQ(Kept[I].Errors, Fresh[I].Errors) << "run " << I << "\n" << Lines;
    ASSERT_EQ(Kept[I].Report, Fresh[I].Report) << "run " << I << "\n" << Lines;
    ASSERT_EQ(Kept[I].Log, Fresh[I].Log) << "run " << I << "\n" << Lines;
    ASSERT_EQ(Kept[I], Fresh[I]) << "run " << I << "\n" << Lines;
    Enabled += Kept[I].Enabled ? 1 : 0;
    Faulty += Kept[I].Errors > 0 ? 1 : 0;
  }
  // The scripts reach both answers, and faults as well as clean runs.
  EXPECT_GT(Enabled, 5);
  EXPECT_LT(Enabled, static_cast<int32_t>(Kept.size()) - 5);
  EXPECT_GT(Faulty, 5);
  EXPECT_LT(Faulty, static_cast<int32_t>(Kept.size()) - 5);
}

// The events of the table: a plain condition, nested and misplaced blocks with their faults,
// tags in several lines and parameters, lines too long to be kept, a condition that fails, and
// blanks, comments and letter cases. Changed: the same events as a later definition tells them.
std::string ConditionTable(bool Changed) {
  const std::string Long(600, ' '), Note = "# " + std::string(2000, 'n');
  const std::vector<std::vector<std::string>> Events = {
      {"StartEvent = Plain|1000|0|NULL|NULL|NULL|NULL", "Conditions", "SelectFaction = *FacTagSender*",
       "EvalFactionSel", "Actions", "EnableDiploItem", "EndEvent"},
      {"StartEvent = Nested|1000|0|NULL|NULL|NULL|NULL", "Actions", "StartEvent = Inner|5|0|NULL|NULL|NULL|NULL",
       "Conditions", "Conditions", "SelectFaction = *FacTagRecipient*", "EvalFactionSel",
       Changed ? "EvalVP = 1|0" : "EvalVP = 0|0", "Actions", "EnableDiploItem", "EndEvent = Nested", "EndEvent",
       "NoSuchCommand = *FacTagSender*"},
      {"StartEvent = Tags|1000|0|NULL|NULL|NULL|NULL", "Conditions",
       "SelectFaction = *FacTagRecipient*|*FacTagSender*|*FacTagSender*", "CountVP = *FacTagSender*|3",
       Changed ? "EvalFactionSel = NOT" : "EvalFactionSel", "Actions", "EnableDiploItem", "EndEvent"},
      {"StartEvent = Long|1000|0|NULL|NULL|NULL|NULL", Note, "Conditions",
       "SelectFaction = " + Long + "*FacTagSender*" + Long, "EvalFactionSel", "Actions", "EnableDiploItem",
       Changed ? "EndEvent = " + Long : "EndEvent"},
      {"StartEvent = Fails|" + std::string(Changed ? "1" : "1000") + "|0|NULL|NULL|NULL|NULL", "Conditions",
       "SelectFaction = NOBODY", "EvalFactionSel", "Actions", "EnableDiploItem", "EndEvent"},
      {"  startevent   =  Blanks|1000|0|NULL|NULL|NULL|NULL  ", "", "\t", "// note", "  conditions  ",
       "SELECTFACTION = *FacTagSender*", "evalfactionsel", " actions", "enablediploitem", "ENDEVENT"},
  };
  std::string Text;
  for (const auto& E : Events)
    for (const std::string& L : E) Text += L + "\r\n";
  return Text;
}

template <class TRun>
void CutLines::RunTablePairs(TGameSim& G, int32_t Pairs, int32_t Options, TRun Run) {
  const char* const Names[] = {"Plain", "Nested", "Tags", "Long", "Fails", "Blanks"};
  for (bool Changed : {false, true}) {
    Write("Events/Table." + ExtScript, ConditionTable(Changed));
    for (int32_t P = 0; P < Pairs; ++P) {
      TFaction& S = *G.Factions->Get(P % G.Factions->Count());
      TFaction& R = *G.Factions->Get((P + 1) % G.Factions->Count());
      const std::vector<std::string> Tags = {"*FacTagSender*", "*FacTagRecipient*"},
                                     Values = {S.GetFactionDef()->FactionTag, R.GetFactionDef()->FactionTag};
      TScriptEngine E(&G);
      for (int32_t Option = 0; Option < Options; ++Option)
        for (const char* Name : Names) Run(E, Tags, Values, Name);
    }
  }
}

TEST_F(CutLines, ConditionRunsOfNewEnginesAsFreshCuts) {
  auto RunAllPairs = [&](bool Fresh) {
    TGameSim& G = SampleGame();
    std::vector<TOutcome> Out;
    RunTablePairs(G, 4, 3, [&](TScriptEngine& E, const std::vector<std::string>& Tags,
                               const std::vector<std::string>& Values, const char* Name) {
      // Fresh: every line cut again, and the event's lines loaded into an empty script.
      if (Fresh) {
        E.ForgetCutLines();
        E.Script.Clear();
      }
      DiploItemEnabled = false;
      ErrorCount = 0;
      ClearLog();
      E.TriggerCondition("Table", Name, Tags, Values, std::string("Cond_") + Name);
      TOutcome O;
      O.Report = ReportOf(E);
      const std::vector<std::string> Lines = E.Script.Lines();
      O.Report.insert(O.Report.end(), Lines.begin(), Lines.end());
      O.Log = LogSinceClear();
      ReadAfterRun(E, G, O);
      O.File = ReportFile(std::string("Cond_") + Name + ".txt");
      Out.push_back(O);
    });
    return Out;
  };
  const std::vector<TOutcome> Fresh = RunAllPairs(true);
  const std::vector<TOutcome> Kept = RunAllPairs(false);
  ASSERT_EQ(Kept.size(), Fresh.size());
  int32_t Enabled = 0, Faulty = 0;
  for (size_t I = 0; I < Kept.size(); ++I) {
    ASSERT_EQ(Kept[I].Report, Fresh[I].Report) << "run " << I;
    ASSERT_EQ(Kept[I].Log, Fresh[I].Log) << "run " << I;
    ASSERT_EQ(Kept[I], Fresh[I]) << "run " << I;
    Enabled += Kept[I].Enabled ? 1 : 0;
    for (const std::string& L : Kept[I].Report) Faulty += L.find("=>") != std::string::npos ? 1 : 0;
  }
  // Both answers come up, and faults; the changed definitions answer otherwise.
  EXPECT_GT(Enabled, 10);
  EXPECT_LT(Enabled, static_cast<int32_t>(Kept.size()) - 10);
  EXPECT_GT(Faulty, 10);
  const size_t Half = Kept.size() / 2;
  int32_t Differ = 0;
  for (size_t I = 0; I < Half; ++I) Differ += Kept[I].Enabled != Kept[Half + I].Enabled ? 1 : 0;
  EXPECT_GT(Differ, 0);
}

// An item's run with no script-report folder makes no report, which nobody could read: the
// table's condition and effect runs, as a listing and the research phase make them (an engine
// per pair), answer, log and leave the engine and the world as the same runs with a folder do,
// and write nothing.
TEST_F(CutLines, ItemRunsWithoutAReportFolderAnswerAsRunsWithOne) {
  const std::string Folder = ReportFolder;
  auto RunAllPairs = [&](bool Reports) {
    TGameSim& G = SampleGame();
    ReportFolder = Reports ? Folder : std::string();
    std::vector<TOutcome> Out;
    RunTablePairs(G, 3, 2, [&](TScriptEngine& E, const std::vector<std::string>& Tags,
                               const std::vector<std::string>& Values, const char* Name) {
      for (bool Condition : {true, false}) {
        DiploItemEnabled = false;
        ErrorCount = 0;
        ClearLog();
        if (Condition)
          E.TriggerCondition("Table", Name, Tags, Values, std::string("Cond_") + Name);
        else
          E.TriggerEvent("Table", Name, Tags, Values, std::string("Item_") + Name);
        TOutcome O;
        // The lines run in the report's place: the report is what the runs may differ in.
        O.Report = E.Script.Lines();
        O.Log = LogSinceClear();
        ReadAfterRun(E, G, O);
        for (const auto& F : *G.Factions) O.Money += std::to_string(F->GetVP()) + " ";
        if (!Reports) { EXPECT_TRUE(E.Report.Empty()) << Name; }
        Out.push_back(O);
      }
    });
    ReportFolder = Folder;
    return Out;
  };
  const std::vector<TOutcome> With = RunAllPairs(true);
  const std::vector<TOutcome> Without = RunAllPairs(false);
  ASSERT_EQ(With.size(), Without.size());
  int32_t Enabled = 0, Logged = 0;
  for (size_t I = 0; I < With.size(); ++I) {
    ASSERT_EQ(With[I].Log, Without[I].Log) << "run " << I;
    ASSERT_EQ(With[I], Without[I]) << "run " << I;
    Enabled += With[I].Enabled ? 1 : 0;
    Logged += With[I].Log.empty() ? 0 : 1;
  }
  // Both answers come up, and runs that log their errors.
  EXPECT_GT(Enabled, 10);
  EXPECT_LT(Enabled, static_cast<int32_t>(With.size()) - 10);
  EXPECT_GT(Logged, 10);
  // Only the runs with a folder wrote their reports.
  EXPECT_FALSE(ReportFile("Cond_Plain.txt").empty());
  std::filesystem::remove_all(Dir / "Reports");
  std::filesystem::create_directories(Dir / "Reports");
  RunAllPairs(false);
  EXPECT_TRUE(std::filesystem::is_empty(Dir / "Reports"));
}

// An engine takes over the report storage and the cut lines the engine before it left: its
// own lines, where they differ from those at the same places, are cut again, and its report
// holds only its own lines, however long the last one's were.
TEST_F(CutLines, AnEngineRunsItsOwnLinesAfterAnotherLeftItsRoom) {
  TGameSim& G = SampleGame();
  const std::string Tag = G.Factions->Get(0)->GetFactionDef()->FactionTag;
  {
    TScriptEngine A(&G);
    A.Script.Add("SelectFaction = " + Tag);
    for (int32_t I = 0; I < 40; ++I) A.Script.Add("Unknown_" + std::string(60, static_cast<char>('a' + I % 26)) + " = 1");
    A.Parse("");
    ASSERT_NE(A.FactionSel, nullptr);
    ASSERT_GT(A.Report.Count(), 40);
  }
  TScriptEngine B(&G);
  B.Script.Add("Foo = 1");
  B.Script.Add("Bar = 2");
  EXPECT_EQ(B.Parse(""), 0);
  EXPECT_EQ(B.FactionSel, nullptr);
  const std::vector<std::string> Expected = {"No error in this script",
                                             "--------------START OF SCRIPT----------------",
                                             "=> Unknown keyword at line 0 Foo",
                                             "=> Unknown keyword at line 1 Bar",
                                             "------------------------------",
                                             "Error(s) found: 0",
                                             "Warning(s) found: 0",
                                             "--------------END OF SCRIPT----------------"};
  EXPECT_EQ(ReportOf(B), Expected);
  // The next engine, its first line the first engine's: selected as that engine did.
  B.Script.Clear();
  TScriptEngine C(&G);
  C.Script.Add("SelectFaction = " + Tag);
  EXPECT_EQ(C.Parse(""), 0);
  EXPECT_EQ(C.FactionSel, G.Factions->Get(0));
}

}  // namespace

namespace {

// A faction found by its tag through the definitions bearing it is the faction each
// faction's own definition names, also when two definitions bear one tag (the first faction
// of either is found) and in every letter case and with blanks around.
TEST_F(CutLines, AFactionFoundByItsTagIsTheOneItsDefinitionNames) {
  TGameSim& G = SampleGame();
  TScriptEngine E(&G);
  ASSERT_GE(FactionDefs->Count(), 2);
  std::vector<std::string> Asked = {"", "NOBODY", "cmn"};
  for (const auto& F : *G.Factions) {
    const std::string Tag = F->GetFactionDef()->FactionTag;
    Asked.insert(Asked.end(), {Tag, LowerCase(Tag), "  " + Tag + " ", Tag + "X"});
  }
  TFactionDef& Second = *FactionDefs->Get(1);
  const std::string Kept = Second.FactionTag;
  for (const std::string& Shared : {Kept, FactionDefs->Get(0)->FactionTag}) {
    Second.FactionTag = Shared;
    for (const std::string& A : Asked)
      EXPECT_EQ(E.FindFactionByTag(A), E.FindFactionByTagOfEach(Trim(A))) << "'" << A << "' with " << Shared;
  }
  Second.FactionTag = Kept;
  EXPECT_NE(E.FindFactionByTag(Kept), nullptr);
}

// A list refilled in place holds what a list cleared and filled anew holds, from lists of
// other lengths, texts and objects; a sorted or owning list is left to the plain fill.
TEST(RefillList, HoldsWhatAFreshFillHolds) {
  TObject Mark;
  const std::vector<std::vector<std::string>> Fills = {
      {"a", "b", "c"}, {"a", "b", "c"}, {"a", "x", "c", "d"}, {}, {"", "y"}, {"y"}, {"a", "b", "c", "d", "e"}, {"a"}};
  TRefillList L;
  for (size_t K = 0; K < Fills.size(); ++K) {
    SCOPED_TRACE(K);
    // Objects a command left behind go with the refill.
    for (int32_t I = 0; I < L.Count(); ++I) L.SetObjects(I, &Mark);
    ASSERT_TRUE(L.Refill(Fills[K]));
    ASSERT_EQ(L.Lines(), Fills[K]);
    for (int32_t I = 0; I < L.Count(); ++I) {
      EXPECT_EQ(L.Objects(I), nullptr);
      EXPECT_EQ(&L.At(I), &L[I]);
    }
  }
  TRefillList Sorted;
  Sorted.SetSorted(true);
  Sorted.Add("b");
  EXPECT_FALSE(Sorted.Refill({"z", "a"}));
  EXPECT_EQ(Sorted.Lines(), std::vector<std::string>{"b"});
  TRefillList Owning;
  Owning.SetOwnsObjects(true);
  Owning.Add("b");
  EXPECT_FALSE(Owning.Refill({"z"}));
  EXPECT_EQ(Owning.Lines(), std::vector<std::string>{"b"});
}

// An engine leaves its script's room to the next one: the list that takes it is empty, and
// its next refill holds what a fresh fill holds, whatever lines, objects and lengths the room
// had; a list that is still filled, or sorted, does not write into it.
TEST(RefillList, ARoomLeftHoldsWhatAFreshFillHolds) {
  TObject Mark;
  const std::vector<std::vector<std::string>> Fills = {
      {"a", "b", "c"}, {"a", "b", "c"}, {"x"}, {"a", "x", "c", "d"}, {}, {"", "y"}, {"a", "b", "c", "d", "e"}};
  TRefillList Room;
  auto Last = std::make_unique<TRefillList>();
  for (size_t K = 0; K < Fills.size(); ++K) {
    SCOPED_TRACE(K);
    for (int32_t I = 0; I < Last->Count(); ++I) Last->SetObjects(I, &Mark);
    Last->LeaveRoom(Room, 1024);
    EXPECT_TRUE(Last->Empty());
    auto Next = std::make_unique<TRefillList>();
    Next->TakeRoom(Room);
    EXPECT_TRUE(Next->Empty());
    ASSERT_TRUE(Next->Refill(Fills[K]));
    ASSERT_EQ(Next->Lines(), Fills[K]);
    for (int32_t I = 0; I < Next->Count(); ++I) EXPECT_EQ(Next->Objects(I), nullptr);
    Last = std::move(Next);
  }
  // A list filled meanwhile keeps its lines; the room waits for it to be empty.
  Last->LeaveRoom(Room, 1024);
  TRefillList Filled;
  Filled.TakeRoom(Room);
  Filled.Add("kept");
  ASSERT_TRUE(Filled.Refill({"kept", "new"}));
  EXPECT_EQ(Filled.Lines(), (std::vector<std::string>{"kept", "new"}));
  // A list longer than the most, or owning its objects, is only emptied.
  TRefillList Long, Owning;
  ASSERT_TRUE(Long.Refill({"a", "b", "c"}));
  Long.LeaveRoom(Room, 2);
  EXPECT_TRUE(Long.Empty());
  Owning.SetOwnsObjects(true);
  Owning.AddObject("b", new TObject());
  Owning.LeaveRoom(Room, 1024);
  EXPECT_TRUE(Owning.Empty());
}

}  // namespace
