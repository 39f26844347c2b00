// One named event of an event file: which lines are loaded, the tags replaced, the report of
// the item's run, and the names and values that are refused.
#include <filesystem>

#include "tests/scripting/script_fixture.h"

namespace {

namespace fs = std::filesystem;
using scripttest::TScriptTest;

class TriggerEvent : public TScriptTest {
protected:
  TScriptEngine& EngineWithFile(const std::string& Text) {
    Write("Events/Items.sct", Text);
    return EmptyWorld();
  }
};

const char* const Items =
    "StartEvent = Steam|1|0|NULL|NULL\r\n"                       // six parameters: passed over
    "StartEvent = Other|1|0|NULL|NULL|NULL|NULL\r\n"
    "EndEvent\r\n"
    "StartEvent = steam|1|0|NULL|NULL|NULL|NULL\r\n"              // the one loaded
    "Journal = *FacTag* and *FacTag* against XXX\r\n"
    "EndEvent\r\n"
    "StartEvent = Steam|1|0|NULL|NULL|NULL|NULL\r\n"              // the same name again
    "Journal = second\r\n"
    "EndEvent\r\n";

TEST_F(TriggerEvent, TheFirstEventOfThatNameWithSevenParametersIsLoaded) {
  TScriptEngine& E = EngineWithFile(Items);
  EXPECT_EQ(E.LoadEventFromFile("STEAM", P("Events/Items.sct")), 1);
  const std::vector<std::string> Want = {"StartEvent = steam|1|0|NULL|NULL|NULL|NULL",
                                         "Journal = *FacTag* and *FacTag* against XXX", "EndEvent"};
  EXPECT_EQ(E.Script.Lines(), Want);
  EXPECT_TRUE(LogLineHas({"Start event command with erroneous number of params, found:", "File:", "Items.sct",
                          "Line:", "0"}))
      << AllLog();
  // No such event, no such file: nothing loaded.
  EXPECT_EQ(E.LoadEventFromFile("Coal", P("Events/Items.sct")), 0);
  EXPECT_TRUE(E.Script.Empty());
  EXPECT_EQ(E.LoadEventFromFile("Steam", P("Events/None.sct")), 0);
}

TEST_F(TriggerEvent, OnlyALoneEndEventLineClosesTheCopy) {
  struct TCase {
    const char* Text;
    int32_t Lines;  // copied; 0: the file holds no lone EndEvent after the event
  };
  const TCase Cases[] = {
      {"StartEvent = A|1|0|NULL|NULL|NULL|NULL\r\nEndEvent = A\r\nNULL\r\nendevent\r\n", 4},
      {"StartEvent = A|1|0|NULL|NULL|NULL|NULL\r\nEndEvent  \r\nStartEvent = B|1|0|NULL|NULL|NULL|NULL\r\nEndEvent\r\n", 4},
      {"StartEvent = A|1|0|NULL|NULL|NULL|NULL\r\nEndEvent = A\r\n", 0},
      {"StartEvent = A|1|0|NULL|NULL|NULL|NULL\r\n EndEvent\r\n", 0},
  };
  for (const TCase& C : Cases) {
    TScriptEngine& E = EngineWithFile(C.Text);
    EXPECT_EQ(E.LoadEventFromFile("A", P("Events/Items.sct")), C.Lines ? 1 : 0) << C.Text;
    EXPECT_EQ(E.Script.Count(), C.Lines) << C.Text;
  }
  EXPECT_TRUE(LogLineHas({"TScriptEngine.LoadEventFromFile: \"StartEvent\" was found but no \"EndEvent\"", "File:",
                          "Event:", "A"}));
}

TEST_F(TriggerEvent, AnItemsEventRunsWithItsTagsReplaced) {
  TScriptEngine& E = EngineWithFile(Items);
  E.TriggerEvent("C:\\Module\\Events\\Items.txt", " Steam ", {"*FacTag*", "XXX"}, {"ARD", "ARD"},
                 ReportFolder + "\\ResSctReport_ARD_Steam engine");
  // The file of that base name in the Events folder, the event found by its trimmed name;
  // a tag met twice on a line replaced twice.
  ASSERT_EQ(E.Script.Count(), 3);
  EXPECT_EQ(E.Script[1], "Journal = ARD and ARD against ARD");
  const std::string Report = ReportFile("ResSctReport_ARD_Steam engine.txt");
  EXPECT_EQ(Report.rfind("No error in this script\r\n", 0), 0u) << Report;
  EXPECT_NE(Report.find("=> Unknown keyword at line 1 Journal"), std::string::npos);

  // A name with a folder inside the Events folder.
  Write("Events/Sub/Deep.sct", "StartEvent = Deep|1|0|NULL|NULL|NULL|NULL\r\nEndEvent\r\n");
  E.TriggerEvent("Sub\\Deep", "Deep", {}, {}, "DeepReport");
  EXPECT_TRUE(fs::exists(Dir / "Reports" / "DeepReport.txt"));

  // A value that would change the script's lines is refused, and nothing runs.
  for (const char* Value : {"A;B", "A|B", "A=B", "$A", "A\nB", "A\rB"}) {
    E.Script.Clear();
    E.TriggerEvent("Items", "Steam", {"*FacTag*"}, {Value}, "Refused");
    EXPECT_TRUE(E.Script.Empty()) << Value;
  }
  EXPECT_FALSE(fs::exists(Dir / "Reports" / "Refused.txt"));
  EXPECT_TRUE(LogLineHas({"TScriptEngine.TriggerEvent", "Tag value refused, it holds a separator of the script:"}));
  // A tag whose value holds it: replaced once, left to right.
  E.LoadEventFromFile("Steam", P("Events/Items.sct"));
  E.ReplaceTag("XXX", "XXXX");
  EXPECT_EQ(E.Script[1], "Journal = *FacTag* and *FacTag* against XXXX");
  E.ReplaceTag("", "gone");
  EXPECT_EQ(E.Script[1], "Journal = *FacTag* and *FacTag* against XXXX");
}

TEST_F(TriggerEvent, AConditionEngineRunsEachEventWithTheValuesItIsGivenNow) {
  // A condition's engine keeps the event's lines with the last run's values put in: each run
  // must give what an engine of its own gives with those tags, values and budget.
  // Six replacements in three lines: budgets of 3 lines and more read the event.
  Write("Events/Tagged.sct",
        "StartEvent = Steam|1|0|NULL|NULL|NULL|NULL\r\nJournal = *FacTag* *FacTag* *FacTag* *FacTag* *FacTag* and "
        "XXX\r\nEndEvent\r\n");
  struct TCase {
    std::vector<std::string> Tags, Values;
    int64_t Budget;
  };
  const std::vector<std::string> Both = {"*FacTag*", "XXX"}, Swapped = {"XXX", "*FacTag*"};
  const TCase Cases[] = {
      {Both, {"ARD", "BOR"}, DefaultScriptStepBudget}, {Both, {"ARD", "BOR"}, DefaultScriptStepBudget},
      {Both, {"BOR", "ARD"}, DefaultScriptStepBudget}, {Swapped, {"BOR", "ARD"}, DefaultScriptStepBudget},
      {{"*FacTag*"}, {"BOR"}, DefaultScriptStepBudget},
      // Five of the six replacements, then the same values with the whole budget; all six
      // with none left, and with one left.
      {Both, {"ARD", "BOR"}, 5}, {Both, {"ARD", "BOR"}, DefaultScriptStepBudget},
      {Both, {"ARD", "BOR"}, 6}, {Both, {"ARD", "BOR"}, 6}, {Both, {"ARD", "BOR"}, 7},
      {Both, {"ARD", "BOR"}, 7}, {Both, {"ARD", "BOR"}, DefaultScriptStepBudget},
      // A budget below the event's three lines refuses it, though the engine read it before;
      // the whole budget reads it again.
      {Both, {"ARD", "BOR"}, 2}, {Both, {"ARD", "BOR"}, DefaultScriptStepBudget},
  };
  TScriptEngine& Kept = EmptyWorld();
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const TCase& C = Cases[I];
    ScriptStepBudget = C.Budget;
    // A run the budget stopped leaves its event open in the engine, which the next run's
    // report tells: the reports are compared only from an engine with none open.
    const bool Closed = Kept.EventName.empty();
    Kept.TriggerCondition("Tagged", "Steam", C.Tags, C.Values, "Kept");
    const std::vector<std::string> Got = Kept.Script.Lines();
    const std::string GotReport = ReportFile("Kept.txt");
    TScriptEngine Fresh(Kept.Owner);
    Fresh.TriggerCondition("Tagged", "Steam", C.Tags, C.Values, "Fresh");
    EXPECT_EQ(Got, Fresh.Script.Lines()) << "case " << I;
    // A refused event writes no report.
    if (Closed && !Got.empty()) { EXPECT_EQ(GotReport, ReportFile("Fresh.txt")) << "case " << I; }
  }
  ScriptStepBudget = DefaultScriptStepBudget;
  Kept.TriggerCondition("Tagged", "Steam", Both, {"BOR", "ARD"}, "Kept");
  EXPECT_EQ(Kept.Script[1], "Journal = BOR BOR BOR BOR BOR and ARD");
}

TEST_F(TriggerEvent, AConditionEngineExpandsTheLinesItsValuesMake) {
  // An engine that runs the same lines again passes the include pass and the trimming by
  // while its lines need neither: values that name an include file or end in a blank must
  // bring them back, as they do in an engine of their own.
  Write("Events/Tagged.sct",
        "StartEvent = Steam|1000|0|NULL|NULL|NULL|NULL\r\n*Inc*\r\nJournal = *FacTag* and XXX\r\nEndEvent\r\n");
  Write("Includes/Chapter.inc", "  Journal = from the include  \r\n");
  const std::vector<std::string> Tags = {"*Inc*", "*FacTag*", "XXX"};
  const std::vector<std::vector<std::string>> Values = {
      {"Plain", "ARD", "BOR"}, {"Plain", "ARD", "BOR"}, {"Chapter.inc", "ARD", "BOR"}, {"Chapter.inc", "ARD", "BOR"},
      {"Plain", "ARD", "BOR"}, {"Plain", "ARD", "BOR "}, {"Plain", "ARD", "BOR "}, {"Plain", "ARD", "BOR"},
  };
  TScriptEngine& Kept = EmptyWorld();
  for (size_t I = 0; I < Values.size(); ++I) {
    Kept.TriggerCondition("Tagged", "Steam", Tags, Values[I], "Kept");
    TScriptEngine Fresh(Kept.Owner);
    Fresh.TriggerCondition("Tagged", "Steam", Tags, Values[I], "Fresh");
    EXPECT_EQ(Kept.Script.Lines(), Fresh.Script.Lines()) << "case " << I;
    ASSERT_GE(Kept.Script.Count(), 3) << "case " << I;
    if (Values[I][0] == "Chapter.inc") { EXPECT_EQ(Kept.Script[1], "Journal = from the include") << "case " << I; }
    for (const std::string& L : Kept.Script.Lines()) EXPECT_TRUE(L.empty() || L.back() != ' ') << "case " << I;
  }
}

TEST_F(TriggerEvent, EachItemsEngineRunsTheEventAsTheFileNowHoldsIt) {
  // Every item's run has an engine of its own: an event read before is taken from that
  // reading while the file's bytes stay the same, and read anew once they change.
  const std::string Clean = std::string(Items).substr(std::string(Items).find("StartEvent = Other"));
  Write("Events/Clean.sct", Clean);
  auto RunItem = [this](const std::string& File, const std::string& Report) {
    TScriptEngine& E = EmptyWorld();
    E.TriggerEvent(File, "Steam", {"*FacTag*", "XXX"}, {"ARD", "BOR"}, Report);
    return E.Script.Lines();
  };
  const std::vector<std::string> First = RunItem("Clean", "First");
  ASSERT_EQ(First.size(), 3u);
  EXPECT_EQ(First[1], "Journal = ARD and ARD against BOR");
  EXPECT_EQ(RunItem("Clean", "Second"), First);
  EXPECT_EQ(ReportFile("Second.txt"), ReportFile("First.txt"));
  // The same size, other bytes; then another length.
  std::string Changed = Clean;
  Changed.replace(Changed.find("against"), 7, "besides");
  Write("Events/Clean.sct", Changed);
  EXPECT_EQ(RunItem("Clean", "Third")[1], "Journal = ARD and ARD besides BOR");
  Write("Events/Clean.sct", Clean + "Journal = after\r\n");
  EXPECT_EQ(RunItem("Clean", "Fourth"), First);
  // A reading that warned warns again at every run.
  Write("Events/Items.sct", Items);
  for (int32_t Run = 0; Run < 2; ++Run) {
    ClearLog();
    EXPECT_EQ(RunItem("Items", "Warned"), First) << Run;
    EXPECT_TRUE(LogLineHas({"Start event command with erroneous number of params, found:", "Line:", "0"})) << Run;
  }
  // A file that lost the event: nothing runs.
  Write("Events/Clean.sct", "StartEvent = Other|1|0|NULL|NULL|NULL|NULL\r\nEndEvent\r\n");
  EXPECT_TRUE(RunItem("Clean", "Gone").empty());
}

TEST_F(TriggerEvent, EachConditionEngineRunsTheEventAsTheFileNowHoldsIt) {
  // A listing's engine leaves the events it read to the next engine, which takes each only
  // while its file gives the same path and bytes: a file edited, moved to another folder or
  // gone between two engines is read anew, and a reading that warned warns in every engine.
  const std::string Clean = std::string(Items).substr(std::string(Items).find("StartEvent = Other"));
  Write("Events/Clean.sct", Clean);
  TWorld* const World = EmptyWorld().Owner;
  auto RunCondition = [&](const std::string& File) {
    TScriptEngine E(World);
    // Twice: the second run takes the lines the first one kept.
    E.TriggerCondition(File, "Steam", {"*FacTag*", "XXX"}, {"ARD", "BOR"}, "First");
    const std::vector<std::string> Lines = E.Script.Lines();
    E.TriggerCondition(File, "Steam", {"*FacTag*", "XXX"}, {"ARD", "BOR"}, "Second");
    EXPECT_EQ(E.Script.Lines(), Lines);
    return Lines;
  };
  const std::vector<std::string> First = RunCondition("Clean");
  ASSERT_EQ(First.size(), 3u);
  EXPECT_EQ(First[1], "Journal = ARD and ARD against BOR");
  EXPECT_EQ(RunCondition("Clean"), First);
  std::string Changed = Clean;
  Changed.replace(Changed.find("against"), 7, "besides");
  Write("Events/Clean.sct", Changed);
  EXPECT_EQ(RunCondition("Clean")[1], "Journal = ARD and ARD besides BOR");
  Write("Events/Clean.sct", Clean + "Journal = after\r\n");
  EXPECT_EQ(RunCondition("Clean"), First);
  // The same name in another Events folder.
  Write("Other/Clean.sct", Changed);
  EventsFolder = P("Other");
  EXPECT_EQ(RunCondition("Clean")[1], "Journal = ARD and ARD besides BOR");
  EventsFolder = P("Events");
  EXPECT_EQ(RunCondition("Clean"), First);
  Write("Events/Items.sct", Items);
  for (int32_t Run = 0; Run < 2; ++Run) {
    ClearLog();
    EXPECT_EQ(RunCondition("Items"), First) << Run;
    EXPECT_TRUE(LogLineHas({"Start event command with erroneous number of params, found:", "Line:", "0"})) << Run;
  }
  fs::remove(Dir / "Events" / "Clean.sct");
  ClearLog();
  EXPECT_TRUE(RunCondition("Clean").empty());
  EXPECT_TRUE(LogLineHas({"TScriptEngine.TriggerEvent", "Cannot find event file:", "Clean"})) << AllLog();
}

TEST_F(TriggerEvent, MissingAndRefusedEventFiles) {
  TScriptEngine& E = EngineWithFile(Items);
  Write("Outside.sct", "StartEvent = Steam|1|0|NULL|NULL|NULL|NULL\r\nEndEvent\r\n");
  fs::create_symlink(Dir / "Outside.sct", Dir / "Events" / "Linked.sct");
  struct TCase {
    const char* FileName;
    const char* Log;
  };
  const TCase Cases[] = {
      {"Absent", "Cannot find event file:"},
      {"..\\Outside", "Cannot find event file:"},
      {"Sub/../../Outside", "Cannot find event file:"},
      {"Linked", "Event file outside the Events folder refused:"},
  };
  for (const TCase& C : Cases) {
    ClearLog();
    E.TriggerEvent(C.FileName, "Steam", {}, {}, "Report");
    EXPECT_TRUE(E.Script.Empty()) << C.FileName;
    EXPECT_TRUE(LogLineHas({"TScriptEngine.TriggerEvent", C.Log, C.FileName})) << C.FileName << AllLog();
  }
  EXPECT_FALSE(fs::exists(Dir / "Reports" / "Report.txt"));
  // Nothing to do without a file or event name.
  ClearLog();
  E.TriggerEvent("", "Steam", {}, {}, "Report");
  E.TriggerEvent("Items", "", {}, {}, "Report");
  EXPECT_EQ(LogText(), "");
  // Lists of different lengths: a fault of the caller, reported critically.
  E.TriggerEvent("Items", "Steam", {"A", "B"}, {"x"}, "Report");
  EXPECT_EQ(Criticals(), 1);
  EXPECT_TRUE(E.Script.Empty());
}

}  // namespace
