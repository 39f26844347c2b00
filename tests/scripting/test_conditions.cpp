// The event scripts' messages and occurrence commands, and their counting, unit, region and
// comparison conditions, on the sample game: what each posts or selects, when each holds, and
// that a faulty line is one error line that leaves the event's other conditions to decide.
#include <bitset>

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "factions/UGameEvent.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/scripting/script_fixture.h"
#include "tests/support/RandomScript.h"

namespace {

using scripttest::TScriptTest;

// Regions of the sample map: Skarnholt (Ardenia's north), Brenhills (a Borvian home with a
// fort), Greenvale (Borvia's capital), Rimedeep (open sea, owned by nobody).
constexpr int32_t Skarnholt = 2, Brenhills = 24, Greenvale = 43, Rimedeep = 0;

// Each test drives the engine with short scripts built by Event or Holds, then looks at the return
// value, the report, the engine's selections and the game's own objects. SetUp runs once per test,
// so the runs inside one test share one game: messages, event records, script variables and
// changed settings carry over, and the expected counts build on the steps before them.
class ScriptConditions : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
  }
  // Gives null for a tag that no faction bears, so tests that go on to use the result rely on the
  // tag being in the sample game.
  TFaction* Faction(const std::string& Tag) { return E->FindFactionByTag(Tag); }
  // An event that may always occur: Before its StartEvent, Conds as its conditions, Acts as its
  // actions. True when its actions ran; Errors the run's error count.
  bool Event(const std::vector<std::string>& Before, const std::vector<std::string>& Conds,
             const std::vector<std::string>& Acts = {}, int32_t* Errors = nullptr,
             const std::string& Start = "StartEvent = Test|999|0|NULL|NULL|NULL|NULL") {
    // The lines of Before stand ahead of StartEvent, so they run outside the event. That is how a
    // faction gets selected before the conditions are read, and faults in those lines count in the
    // same error total.
    std::vector<std::string> All = Before;
    All.push_back(Start);
    All.push_back("Conditions");
    All.insert(All.end(), Conds.begin(), Conds.end());
    All.push_back("Actions");
    All.insert(All.end(), Acts.begin(), Acts.end());
    All.push_back("EndEvent");
    // Run's result is the number of errors over the whole script. It says nothing about whether
    // the conditions held, because a faulty condition line is counted here and the actions may
    // still run.
    const int32_t N = Run(*E, All);
    if (Errors) *Errors = N;
    // The verdict is read from the report: the engine writes this line when it enters the actions.
    // Asking for exactly one also fails a run that entered them twice.
    return CountIn(*E, "Entering triggered actions for event") == 1;
  }
  // An event with no actions, so the result is the verdict of Conds alone. A tag of nobody, such
  // as CMN, serves to run the conditions with no faction selected.
  bool Holds(const std::string& Faction, const std::vector<std::string>& Conds, int32_t* Errors = nullptr) {
    return Event({"SelectFaction = " + Faction}, Conds, {}, Errors);
  }
  // The report lines of the last run, joined.
  std::string Said() const {
    std::string S;
    // Lines are joined in report order, so comparing two find positions in the result tells which
    // line was written first.
    for (int32_t I = 0; I < E->Report.Count(); ++I) S += E->Report[I] + "\n";
    return S;
  }
  // The faction's units in its view of the region that CountUnits counts (lone leaders left out).
  static int32_t UnitsIn(TFaction& F, int32_t Region) {
    // A faction may have no view of a region. Fetch then gives null and the count stays 0, which
    // lets callers sum over a whole area without asking first.
    const TRegion* V = F.Regions.Fetch(Region, false);
    int32_t N = 0;
    if (V)
      for (TGroup* Grp : V->RegionGroups)
        for (const auto& U : *Grp) N += U->IsLeaderOnly() ? 0 : 1;
    return N;
  }
  // A region where the faction has units, the one with most.
  static int32_t BusiestRegion(TFaction& F) {
    // Starting from 0 with a strict comparison means that a region without units is never chosen
    // and a tie keeps the first one: counts of 2, 5, 5 give the second region. A faction with no
    // units at all gives -1, which callers must not use as a region.
    int32_t Best = -1, Most = 0;
    for (const auto& V : F.Regions)
      if (UnitsIn(F, V->UID) > Most) {
        Most = UnitsIn(F, V->UID);
        Best = V->UID;
      }
    return Best;
  }
  // Every faction's message log, written as its records and read back: none is lost or bent.
  void ExpectMessagesReadBack() {
    // The ASSERT lines end only this helper, not the test that called it, so it is called as a
    // test's last step. Of the message, the texts in Strings are compared; its other fields are
    // covered only as far as the record can be read at all.
    for (int32_t I = 0; I < G->Factions->Count(); ++I) {
      TFaction* F = G->Factions->Get(I);
      for (const auto& M : F->Events) {
        TStringList Lines;
        ASSERT_TRUE(M->Serialize(Lines));
        ASSERT_EQ(Lines.Count(), TGameEvent::RecordLines);
        TGameEvent Back;
        ASSERT_TRUE(Back.UnSerialize(Lines));
        // The record keeps a text trimmed.
        for (size_t K = 0; K < M->Strings.size(); ++K) EXPECT_EQ(Back.Strings[K], Trim(M->Strings[K]));
      }
    }
  }
  // Both point at objects the base fixture hands out by reference. They are set in SetUp and not
  // deleted here.
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
};

// ---- messages ---------------------------------------------------------------------------------

TEST_F(ScriptConditions, GenMsgPostsTheEventsMessageOnceFocusedOnTheSelectedRegion) {
  TFaction* Ard = Faction("ARD");
  // The log may already hold messages, so the tests count from here. The old count is also the
  // index of the next message appended.
  const int32_t Before = Ard->Events.Count();
  // DisplayType 0: nothing posted, nothing reported.
  EXPECT_TRUE(Event({"SelectFaction = ARD"}, {}, {"GenMsg"}));
  EXPECT_EQ(Ard->Events.Count(), Before);
  EXPECT_EQ(CountIn(*E, "Flavor Message"), 0);
  // No region: posted once with region -1, whatever the number of GenMsg lines.
  EXPECT_TRUE(Event({"SelectFaction = ARD"}, {}, {"GenMsg", "GenMsg"}, nullptr,
                    "StartEvent = Alarm in \xA4|999|1|The bells ring.|NULL|NULL|NULL"));
  // Asserted rather than expected, because the lines below read the message at index Before and
  // would reach past the log's end without it.
  ASSERT_EQ(Ard->Events.Count(), Before + 1);
  EXPECT_EQ(Ard->Events.Get(Before)->RegionUID, -1);
  // With no region the placeholder byte is replaced by nothing and the blank before it stays. The
  // report line below keeps the placeholder as written.
  EXPECT_EQ(Ard->Events.Get(Before)->Title(), "Alarm in ");
  EXPECT_EQ(CountIn(*E, "Flavor Message Generated: Alarm in \xA4 no focus region"), 1) << Said();
  // After SelectRegion the region's name fills the title.
  EXPECT_TRUE(Event({"SelectFaction = ARD"}, {}, {"SelectRegion = 2", "GenMsg"}, nullptr,
                    "StartEvent = Alarm in \xA4|999|1|The bells ring & toll.|NULL|NULL|NULL"));
  ASSERT_EQ(Ard->Events.Count(), Before + 2);
  const TGameEvent& M = *Ard->Events.Get(Before + 1);
  EXPECT_EQ(M.RegionUID, Skarnholt);
  EXPECT_EQ(M.Title(), "Alarm in Skarnholt");
  // An ampersand in a message's text comes out as a plus sign, in broadcast texts and filled
  // titles too.
  EXPECT_EQ(M.Text(), "The bells ring + toll.");
  EXPECT_EQ(CountIn(*E, "Flavor Message Generated: Alarm in Skarnholt Region 2 Skarnholt"), 1) << Said();
  // A message that needs a region is held back without one.
  E->NeedRegion = true;
  // The region selected by the previous run does not count as a focus here: this script selects
  // none, so the message is held back although the display type is 1.
  EXPECT_TRUE(Event({"SelectFaction = ARD"}, {}, {"GenMsg"}, nullptr,
                    "StartEvent = Alarm|999|1|The bells ring.|NULL|NULL|NULL"));
  EXPECT_EQ(Ard->Events.Count(), Before + 2);
  EXPECT_EQ(CountIn(*E, "[WARNING] Message generation ignored, no focus region and flag MsgNeedRegion set to ON."), 1);
  E->NeedRegion = false;
  ExpectMessagesReadBack();
}

TEST_F(ScriptConditions, GenTextMsgBroadcastsFromNoFactionOrTheCommonFaction) {
  std::vector<int32_t> Before;
  for (int32_t I = 0; I < G->Factions->Count(); ++I) Before.push_back(G->Factions->Get(I)->Events.Count());
  // Counts what a faction received since the start of the test, so after the second broadcast the
  // expected number is 2, not 1.
  auto Posted = [&](int32_t I) { return G->Factions->Get(I)->Events.Count() - Before[static_cast<size_t>(I)]; };
  // No faction selected: every faction, the title as written.
  int32_t Errors = -1;
  // No faction is tagged CMN in the sample, so this leaves the selection empty without being an
  // error itself. The five parameters end with picture and sound, and a sound of NULL is stored as
  // -1.
  EXPECT_TRUE(Event({"SelectFaction = CMN"}, {}, {"GenTextMsg = War news \xA4;1;Guns & butter;img;NULL"}, &Errors));
  EXPECT_EQ(Errors, 0);
  for (int32_t I = 0; I < G->Factions->Count(); ++I) EXPECT_EQ(Posted(I), 1);
  const TGameEvent& M = *G->Factions->Get(0)->Events.Get(Before[0]);
  EXPECT_EQ(M.Title(), "War news ");
  EXPECT_EQ(M.Text(), "Guns + butter");
  EXPECT_EQ(M.Name(), "img");
  EXPECT_EQ(M.SoundIndex, -1);
  EXPECT_EQ(CountIn(*E, "GenTextMsg: This is a broadcast."), 1);
  EXPECT_EQ(CountIn(*E, "GenTextMsg Message Broadcasted: War news"), 1);
  // The faction tagged CMN broadcasts too, to itself as well.
  TFaction* Cal = Faction("CAL");
  // The definition is const to the game, so the cast is needed to lend Calder's faction object
  // another tag for one run. The tag must be put back before the later scripts, which again count
  // on CMN finding nobody.
  auto* Def = const_cast<TFactionDef*>(Cal->GetFactionDef());
  Def->FactionTag = "CMN";
  EXPECT_TRUE(Event({"SelectFaction = CMN"}, {}, {"GenTextMsg = Peace talks;1;Envoys meet.;NULL;NULL"}));
  Def->FactionTag = "CAL";
  for (int32_t I = 0; I < G->Factions->Count(); ++I) EXPECT_EQ(Posted(I), 2);
  // One faction: the title (a localized key, else itself) filled with the selected region's name.
  TFaction* Bor = Faction("BOR");
  // Taken after both broadcasts, so from here on only messages sent to Borvia alone move the
  // count.
  const int32_t BorBefore = Bor->Events.Count();
  EXPECT_TRUE(Event({"SelectFaction = BOR"}, {}, {"SelectRegion = 24", "GenTextMsg = Unrest at \xA4 & beyond;2;Text;NULL;7"}));
  ASSERT_EQ(Bor->Events.Count(), BorBefore + 1);
  EXPECT_EQ(Bor->Events.Get(BorBefore)->Title(), "Unrest at Brenhills + beyond");
  EXPECT_EQ(Bor->Events.Get(BorBefore)->RegionUID, Brenhills);
  EXPECT_EQ(Bor->Events.Get(BorBefore)->SoundIndex, 7);
  // The title in the message is filled in, but the report line quotes the parameter as the script
  // wrote it, placeholder and ampersand included.
  EXPECT_EQ(CountIn(*E, "GenTextMsg Message Generated: Unrest at \xA4 & beyond"), 1);
  // Four parameters: the broadcast notice first when no faction is selected, then the error.
  EXPECT_TRUE(Event({"SelectFaction = CMN"}, {}, {"GenTextMsg = A;1;B;C"}, &Errors));
  EXPECT_EQ(Errors, 1);
  const std::string Said1 = Said();
  // The position of the notice must be smaller than that of the error, which shows that the
  // missing faction is noticed before the parameters are counted. A missing notice fails as well,
  // since npos is the largest position.
  EXPECT_LT(Said1.find("GenTextMsg: This is a broadcast."), Said1.find("=> GenTextMsg need 5 params"));
  EXPECT_TRUE(Event({"SelectFaction = BOR"}, {}, {"GenTextMsg = A;1;B;C"}, &Errors));
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(CountIn(*E, "GenTextMsg: This is a broadcast."), 0);
  // A 100 KB title is one message, its record whole.
  EXPECT_TRUE(Event({"SelectFaction = BOR"}, {}, {"GenTextMsg = " + std::string(100000, 'T') + "&;1;B;C;D"}));
  // Two more than BorBefore: the Brenhills message and this one. The two lines with four
  // parameters posted nothing.
  EXPECT_EQ(Bor->Events.Count(), BorBefore + 2);
  ExpectMessagesReadBack();
}

TEST_F(ScriptConditions, ChoiceAndPopUpEventsGoToTheStartOfTheLog) {
  TFaction* Ard = Faction("ARD");
  int32_t Errors = -1;
  // Each command puts its message at the front, so the log ends up in reverse script order: the
  // PopUpAdvText message at 0, PopUpText at 1 and GenMCEvent at 2.
  EXPECT_TRUE(Event({"SelectFaction = ARD"}, {},
                    {"GenMCEvent = Choose;MC_7", "PopUpText = Pop;3;1;Body;pic;NULL", "PopUpAdvText = Adv;3;1;Body;pic;5"},
                    &Errors));
  EXPECT_EQ(Errors, 0);
  EXPECT_EQ(Ard->Events.Get(0)->SubType, 125);
  EXPECT_EQ(Ard->Events.Get(0)->SoundIndex, 5);
  EXPECT_EQ(Ard->Events.Get(1)->SubType, 67);
  EXPECT_EQ(Ard->Events.Get(1)->SoundIndex, 0);  // "NULL" reads as 0 here
  EXPECT_EQ(Ard->Events.Get(2)->SubType, 184);
  EXPECT_EQ(Ard->Events.Get(2)->Title(), "Choose");
  // Without a faction, or with a wrong count, each is one error and posts nothing.
  const int32_t Count = Ard->Events.Count();
  EXPECT_TRUE(Event({"SelectFaction = CMN"}, {}, {"GenMCEvent = Choose;MC_7", "PopUpText = Pop;3;1;Body;pic;NULL"},
                    &Errors));
  EXPECT_EQ(Errors, 2);
  EXPECT_EQ(CountIn(*E, "[Warning] GenMCEvent: No Selected Faction"), 1);
  EXPECT_TRUE(Event({"SelectFaction = ARD"}, {}, {"GenMCEvent = Choose", "PopUpAdvText = Adv;3;1;Body;pic"}, &Errors));
  EXPECT_EQ(Errors, 2);
  EXPECT_EQ(CountIn(*E, "=> PopUpAdvText need 6 params"), 1);
  // Covers both faulty runs above: neither the missing faction nor the wrong parameter counts left
  // a message behind.
  EXPECT_EQ(Ard->Events.Count(), Count);
}

TEST_F(ScriptConditions, OccurrenceCommandsChangeTheRecordOfTheNamedEvent) {
  // The commands below work on an existing record, and running the event once makes it: one
  // occurrence so far, at most 5.
  EXPECT_TRUE(Event({}, {}, {}, nullptr, "StartEvent = Target|5|0|NULL|NULL|NULL|NULL"));
  // The pointer is kept across all the runs below, which add a record for the event Test, so the
  // test relies on this record staying at its address.
  TEventState* S = G->EventStates->FindByName("Target");
  ASSERT_NE(S, nullptr);
  ASSERT_EQ(S->Occurences, 1);
  // The cases build on each other, so their order matters. ChgEvtOccurs adds: 1 + 3 gives 4
  // occurrences, then the maximum goes 5 - 2 = 3 and 3 + 10 = 13, as a key other than CuOccurs
  // means the maximum. SetEvtOccurs replaces: 0 occurrences, then a maximum of 2. The last line
  // adds to that 2 and stops at the largest 32-bit number.
  struct TCase {
    std::string Line;
    int32_t Occurences, MaxOccurs;
  } Cases[] = {
      {"ChgEvtOccurs = Target;cuoccurs;3", 4, 5},
      {"ChgEvtOccurs = Target;MaxOccurs;-2", 4, 3},
      {"ChgEvtOccurs = Target;anything;10", 4, 13},
      {"SetEvtOccurs = Target;CuOccurs;0", 0, 13},
      {"SetEvtOccurs = Target;MaxOccurs;2", 0, 2},
      {"ChgEvtOccurs = Target;MaxOccurs;2147483647", 0, 2147483647},  // held, not wrapped
  };
  for (const TCase& C : Cases) {
    int32_t Errors = -1;
    EXPECT_TRUE(Event({}, {}, {C.Line}, &Errors)) << C.Line;
    EXPECT_EQ(Errors, 0) << C.Line;
    EXPECT_EQ(S->Occurences, C.Occurences) << C.Line;
    EXPECT_EQ(S->MaxOccurs, C.MaxOccurs) << C.Line;
  }
  // No record: a warning, nothing made.
  int32_t Errors = -1;
  EXPECT_TRUE(Event({}, {}, {"SetEvtOccurs = Unheard of;CuOccurs;4", "ChgEvtOccurs = Target;CuOccurs"}, &Errors));
  // The one error is the second line's missing value. An unknown event name gives only the
  // warning, which is not counted.
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(CountIn(*E, "[Warning] Event Unheard of not yet referenced"), 1);
  EXPECT_EQ(G->EventStates->FindByName("Unheard of"), nullptr);
}

// ---- counting and unit conditions ---------------------------------------------------------------

TEST_F(ScriptConditions, CountUnitsComparesTheFactionsUnitsOfASubType) {
  TFaction* Drv = Faction("DRV");
  const int32_t Region = BusiestRegion(*Drv);
  ASSERT_NE(Region, -1);
  const std::string R = std::to_string(Region);
  const int32_t N = UnitsIn(*Drv, Region);
  // A line names a region or, with a second field of 1, an area, then the faction by tag or
  // number, the subtype (-1 for any), the operator and the value. Rows with an error expect true
  // because the faulty line is dropped and no other condition is left to fail, even where the
  // comparison itself would not hold.
  struct TCase {
    std::string Line;
    bool Holds;
    int32_t Errors;
  } Cases[] = {
      {"CountUnits = " + R + ";0;DRV;-1;=;" + std::to_string(N), true, 0},
      {"CountUnits = " + R + "; 1;DRV;-1;=;" + std::to_string(N), true, 0},  // " 1" is no area
      {"CountUnits = " + R + ";0;DRV;-1;<=;" + std::to_string(N - 1), false, 0},
      {"CountUnits = " + R + ";0;DRV;-1;>=;" + std::to_string(N + 1), false, 0},
      {"CountUnits = " + R + ";0;DRV;-1;<;0", true, 0},  // no test for "<"
      {"CountUnits = " + R + ";0;" + std::to_string(Drv->UID) + ";-1;=;" + std::to_string(N), true, 0},
      {"CountUnits = " + R + ";0;DRV;7;=;0", true, 1},
      {"CountUnits = " + R + ";0;DRV;-5;=;0", true, 0},  // matches no unit
      {"CountUnits = 9999;0;DRV;-1;=;5", true, 1},
      {"CountUnits = 99;1;DRV;-1;=;5", true, 1},
      {"CountUnits = " + R + ";0;XYZ;-1;=;5", true, 1},
      {"CountUnits = " + R + ";0;DRV", true, 1},
      {"CountUnits = " + R + ";0;DRV;-1;=;" + std::to_string(N) + ";extra", true, 1},
  };
  for (const TCase& C : Cases) {
    int32_t Errors = -1;
    EXPECT_EQ(Holds("DRV", {C.Line}, &Errors), C.Holds) << C.Line << "\n" << Said();
    EXPECT_EQ(Errors, C.Errors) << C.Line;
  }
  // An area sums the regions where the faction has a view.
  int32_t Area = -1, InArea = 0;
  // Stops at the first area containing the region; which one it is does not matter, as the
  // expected sum is taken over that same area.
  for (int32_t A = 0; A < Areas->Count() && Area == -1; ++A)
    if (Areas->Get(A)->HasRegion(Region)) Area = A;
  ASSERT_NE(Area, -1);
  for (int32_t I = 0; I < Areas->Get(Area)->Count(); ++I) InArea += UnitsIn(*Drv, Areas->Get(Area)->GetInt(I));
  EXPECT_TRUE(Holds("DRV", {"CountUnits = " + std::to_string(Area) + ";1;DRV;-1;=;" + std::to_string(InArea)}));
}

TEST_F(ScriptConditions, DiceHoldsWhenTheRollIsAboveTheCount) {
  TFaction* Drv = Faction("DRV");
  const int32_t Region = BusiestRegion(*Drv);
  const int32_t N = UnitsIn(*Drv, Region);
  // The table rolls N on a die of N faces, and its last rows need a roll of 1 not to be above the
  // count. Both require at least one unit.
  ASSERT_GE(N, 1);
  auto Line = [&](int32_t Value) {
    return "CountUnits = " + std::to_string(Region) + ";0;DRV;-1;DICE;" + std::to_string(Value);
  };
  // The die has as many faces as the line's value, but at least one, and the condition holds when
  // the roll is above the unit count. With 3 units and a value of 10, a roll of 4 holds and a roll
  // of 3 does not. Values of 0 and -5 roll a one-faced die, and 1 is not above 3.
  struct TCase {
    int32_t Value, Roll;
    bool Holds;
    int32_t Faces;  // the die rolled
  } Cases[] = {
      {N + 7, N + 1, true, N + 7}, {N + 7, N + 7, true, N + 7}, {N + 7, N, false, N + 7},
      {N, N, false, N},            {0, 1, false, 1},            {-5, 1, false, 1},
  };
  for (const TCase& C : Cases) {
    // Made anew in each round so that its list of draws covers one run only.
    qortest::TRandomScript Dice;
    Dice.Dice({C.Roll});
    EXPECT_EQ(Holds("DRV", {Line(C.Value)}), C.Holds) << C.Value << " " << C.Roll;
    // Exactly one draw: a second random number taken anywhere in the run would fail here.
    ASSERT_EQ(Dice.Draws.size(), 1u);
    EXPECT_EQ(Dice.Draws[0].first, C.Faces);
  }
  // Reads the report of the table's last row, the value -5 with its roll of 1.
  EXPECT_NE(Said().find("vs Dice Roll of  1 False"), std::string::npos) << Said();
}

TEST_F(ScriptConditions, CountUnitDefWalksTheMapTheRegionOrAnArea) {
  TFaction* Drv = Faction("DRV");
  const int32_t Region = BusiestRegion(*Drv);
  const TRegion* View = Drv->Regions.Fetch(Region, false);
  // The type of a unit known to stand in the region, so the counts are at least 1 and the
  // comparisons with OnMap - 1 and with 0 mean something.
  const int32_t Def = View->RegionGroups[0]->Get(0)->UnitType;
  int32_t OnMap = 0;
  for (const auto& V : Drv->Regions) OnMap += V->CountUnitsOfDef(Def, true);
  const int32_t Here = View->CountUnitsOfDef(Def, true);
  const std::string D = std::to_string(Def);
  // The last of Lines is the condition under test; one before it selects the region that REG
  // counts in. The first field is MAP, REG or an area's number, and 99 is no area.
  struct TCase {
    std::vector<std::string> Lines;
    bool Holds;
    int32_t Errors;
  } Cases[] = {
      {{"CountUnitDef = MAP;" + D + ";=;" + std::to_string(OnMap)}, true, 0},
      {{"CountUnitDef = MAP;" + D + ";<;" + std::to_string(OnMap)}, false, 0},
      {{"CountUnitDef = MAP;" + D + ";>;" + std::to_string(OnMap - 1)}, true, 0},
      {{"CountUnitDef = REG;" + D + ";=;0"}, true, 1},  // no region selected
      {{"SelectRegion = " + std::to_string(Region), "CountUnitDef = REG;" + D + ";=;" + std::to_string(Here)}, true, 0},
      {{"CountUnitDef = 99;" + D + ";=;0"}, true, 1},
      {{"CountUnitDef = MAP;99999;=;0"}, true, 1},
      {{"CountUnitDef = MAP;" + D}, true, 1},
  };
  for (const TCase& C : Cases) {
    int32_t Errors = -1;
    EXPECT_EQ(Holds("DRV", C.Lines, &Errors), C.Holds) << C.Lines.back() << "\n" << Said();
    EXPECT_EQ(Errors, C.Errors) << C.Lines.back();
  }
}

TEST_F(ScriptConditions, CountCtrlAreasAndCountVPStoreTheirCounts) {
  TFaction* Bor = Faction("BOR");
  int32_t Whole = 0;
  // An area counts as controlled when the faction holds as many victory points there as the area
  // has, so an area worth 0 counts too.
  for (int32_t A : {0, 3})
    Whole += G->RegionCmns->GetControlledVPInArea(A, Bor->UID) == G->RegionCmns->GetVPInArea(A) ? 1 : 0;
  int32_t Errors = -1;
  // Outside any event, and again after an area that does not exist.
  EXPECT_EQ(Run(*E, {"SelectFaction = BOR", "CountCtrlAreas = esvIntVar(3);0;99;3", "CountVP = esvIntVar(4)"}), 1);
  EXPECT_EQ(E->esvIntVar[3], Whole);
  EXPECT_EQ(E->esvIntVar[4], Bor->GetRegionVPHeld());
  EXPECT_EQ(CountIn(*E, "=> Count Controlled Areas: Area not found 99"), 1);
  // Run in the Actions of an event whose conditions failed.
  E->esvIntVar[4] = -7;
  // The condition fails because region 0 is open sea with no owner, so Event gives false, yet the
  // CountVP line below it stores its count.
  EXPECT_FALSE(Event({"SelectFaction = BOR"}, {"EvalRgnOwned = 0"}, {"CountVP = esvIntVar(4)"}, &Errors));
  EXPECT_EQ(E->esvIntVar[4], Bor->GetRegionVPHeld());
  // Faults: each one error line, nothing stored.
  E->esvIntVar[5] = 11;
  // The four faults are a parameter too many, a target that is no esvIntVar, a list without areas,
  // and no selected faction. The marker 11 must survive them.
  EXPECT_EQ(Run(*E, {"SelectFaction = BOR", "CountVP = esvIntVar(5);2", "CountVP = Var5", "CountCtrlAreas = esvIntVar(5)",
                     "SelectFaction = CMN", "CountVP = esvIntVar(5)"}),
            4);
  EXPECT_EQ(E->esvIntVar[5], 11);
}

TEST_F(ScriptConditions, EvalUnqUnitFindsAUnitOrTheUnitOfAnElement) {
  TFaction* Drv = Faction("DRV");
  TUnit* Unit = Drv->Groups.Get(0)->Get(0);
  TSubUnit* Element = Unit->Get(0);
  // Names given here so that the search has one known unit and one known element to find.
  Unit->Name = "The Old Guard";
  Element->Name = "Standard of the clans";
  E->FactionSel = nullptr;
  // Ardenia is selected but the unit is Dravia's: the search covers other factions, and a find
  // moves the selection of faction, group, unit and region to the unit's owner and place.
  EXPECT_TRUE(Holds("ARD", {"EvalUnqUnit = The Old Guard"}));
  EXPECT_EQ(E->UnitSel(), Unit);
  EXPECT_EQ(E->FactionSel, Drv);
  EXPECT_EQ(E->GroupSel(), Unit->GetGroup());
  ASSERT_NE(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegionSel()->UID, Unit->GetGroup()->StartSubSpace);
  // No unit bears the element's name: its unit is selected.
  EXPECT_TRUE(Holds("ARD", {"EvalUnqUnit = Standard of the clans"}));
  EXPECT_EQ(E->SubUnitSel(), Element);
  EXPECT_EQ(E->UnitSel(), Unit);
  EXPECT_EQ(E->FactionSel, Drv);
  EXPECT_NE(Said().find("found as an unit which have a sub unit of name Standard of the clans"), std::string::npos);
  // NOT, fix types, a name nobody bears.
  Unit->FixType = 0;
  EXPECT_FALSE(Holds("ARD", {"EvalUnqUnit = The Old Guard;NOT"}));
  EXPECT_FALSE(Holds("ARD", {"EvalUnqUnit = The Old Guard;FIXED"}));
  EXPECT_TRUE(Holds("ARD", {"EvalUnqUnit = The Old Guard; FIXED"}));  // a number that is none: any unit
  EXPECT_TRUE(Holds("ARD", {"EvalUnqUnit = The Old Guard;0"}));
  EXPECT_FALSE(Holds("ARD", {"EvalUnqUnit = Nobody at all"}));
  EXPECT_TRUE(Holds("ARD", {"EvalUnqUnit = Nobody at all;NOT"}));
  int32_t Errors = -1;
  EXPECT_TRUE(Holds("ARD", {"EvalUnqUnit = The Old Guard;any;2;3"}, &Errors));
  EXPECT_EQ(Errors, 1);
}

TEST_F(ScriptConditions, PickUnitSelectsARandomUnitOrNothingOverBlockedRegions) {
  TFaction* Drv = Faction("DRV");
  const int32_t Region = BusiestRegion(*Drv);
  EXPECT_TRUE(Event({"SelectFaction = DRV"}, {}, {"PickUnit = " + std::to_string(Region) + ";0;-1"}));
  ASSERT_NE(E->UnitSel(), nullptr);
  EXPECT_EQ(E->UnitSel()->GetGroup()->StartSubSpace, Region);
  EXPECT_EQ(E->RegionSel()->UID, Region);
  // The region list is empty again after the pick, so a later command does not inherit the regions
  // it looked through.
  EXPECT_EQ(E->RegList.Count(), 0);
  // The area of the region, every region blocked: nothing, and the selections stay empty.
  int32_t Area = -1;
  for (int32_t A = 0; A < Areas->Count() && Area == -1; ++A)
    if (Areas->Get(A)->HasRegion(Region)) Area = A;
  // Blocks the whole area, including the region whose unit was just picked, so the units are still
  // there and only the block keeps them out.
  for (int32_t I = 0; I < Areas->Get(Area)->Count(); ++I) G->RegionCmns->Get(Areas->Get(Area)->GetInt(I))->BlockState = 1;
  int32_t Errors = -1;
  // Region 2 is selected first to show that a failed pick clears an earlier selection instead of
  // leaving it in place.
  EXPECT_TRUE(Event({"SelectFaction = DRV"}, {}, {"SelectRegion = 2", "PickUnit = " + std::to_string(Area) + ";1;-1"},
                    &Errors));
  EXPECT_EQ(Errors, 0);
  EXPECT_EQ(E->UnitSel(), nullptr);
  EXPECT_EQ(E->GroupSel(), nullptr);
  EXPECT_EQ(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegList.Count(), 0);
  EXPECT_EQ(CountIn(*E, "PickUnit command, failed to Pick a unit"), 1);
  // Faults.
  EXPECT_TRUE(Event({"SelectFaction = DRV"}, {}, {"PickUnit = 9999;0;-1", "PickUnit = 2;0;7", "PickUnit = 2;0"},
                    &Errors));
  EXPECT_EQ(Errors, 3);
}

// ---- region conditions --------------------------------------------------------------------------

TEST_F(ScriptConditions, RegionConditionsTestOwnersVPObjectivesAndStructures) {
  TFaction* Bor = Faction("BOR");
  // The table relies on these two owners: Greenvale stands for an own region and Rimedeep for one
  // that nobody owns.
  ASSERT_EQ(G->RegionCmns->GetOwner(Greenvale), Bor);
  ASSERT_EQ(G->RegionCmns->GetOwner(Rimedeep), nullptr);
  // Without this Greenvale could be one of Borvia's objectives, and the two EvalRgnObj rows would
  // turn around.
  Bor->ClearObjectives();
  // NOT turns the verdict around, also where the plain test fails for want of an owner or a view.
  // It does not turn an error: faulty lines are dropped, so those rows expect true with one error,
  // and a missing faction counts as such a fault.
  struct TCase {
    std::string Faction, Line;
    bool Holds;
    int32_t Errors;
  } Cases[] = {
      {"BOR", "EvalRgnOwned = 43", true, 0},
      {"BOR", "EvalRgnOwned = 43;NOT", false, 0},
      {"BOR", "EvalRgnOwned = 43;FriendToo", true, 0},  // itself
      {"DRV", "EvalRgnOwned = 43", false, 0},
      {"DRV", "EvalRgnOwned = 43;FriendToo", true, 0},  // an ally
      {"ARD", "EvalRgnOwned = 43;FriendToo", false, 0},
      {"BOR", "EvalRgnOwned = 0", false, 0},
      {"BOR", "EvalRgnOwned = 0;NOT", true, 0},
      {"BOR", "EvalRgnOwned = 0;NOT;FriendToo", true, 0},
      {"BOR", "EvalRgnObj = 43", false, 0},  // held, but no objective
      {"BOR", "EvalRgnObj = 43;NOT", true, 0},
      {"BOR", "EvalRgnVP = 0", false, 0},
      {"BOR", "EvalRgnVP = 0;NOT", true, 0},
      {"BOR", "NotEnemy = 43", true, 0},
      {"BOR", "EvalRgnStruc = 24;BOR;STRUCKIND 1", true, 0},
      {"BOR", "EvalRgnStruc = 24;BOR;STRUCDEF 2", false, 0},
      {"BOR", "EvalRgnStruc = 24;BOR;STRUCKIND 1;NOT", false, 0},
      {"BOR", "EvalRgnStruc = 24;ARD;STRUCKIND 1", false, 0},  // no view of it
      {"BOR", "EvalRgnStruc = 24;ARD;STRUCKIND 1;NOT", true, 0},
      {"ARD", "EvalRgnStruc = 24;FACALL;ANY", true, 0},
      {"ARD", "EvalRgnStruc = 24; FACALL;ANY", false, 0},  // a tag, of nobody
      {"ARD", "EvalRgnStruc = 0;FACALL;ANY", false, 0},
      {"BOR", "EvalRgnOwned = Greenvale", true, 1},
      {"BOR", "EvalRgnOwned = 9999", true, 1},
      {"BOR", "EvalRgnVP = -1", true, 1},
      {"BOR", "EvalRgnObj = 70000", true, 1},
      {"BOR", "NotEnemy = 9999", true, 1},
      {"BOR", "NotEnemy = 43;NOT", true, 1},
      {"BOR", "EvalRgnOwned", true, 1},
      {"BOR", "EvalRgnOwned = 43;NOT;FriendToo;4", true, 1},
      {"CMN", "EvalRgnVP = 43", true, 1},
      {"BOR", "EvalRgnStruc = 24;BOR", true, 1},
      {"BOR", "EvalRgnStruc = 99999999999;BOR;STRUCKIND 1", true, 1},
  };
  for (const TCase& C : Cases) {
    int32_t Errors = -1;
    EXPECT_EQ(Holds(C.Faction, {C.Line}, &Errors), C.Holds) << C.Faction << " " << C.Line << "\n" << Said();
    EXPECT_EQ(Errors, C.Errors) << C.Line;
  }
  // FACALL leaves the selection on the owner of the region's last structure.
  const TStructures& All = *G->RegionCmns->Get(Brenhills)->Structures;
  ASSERT_GE(All.Count(), 1);
  EXPECT_TRUE(Holds("ARD", {"EvalRgnStruc = 24;FACALL;ANY"}));
  // The test goes through the structures' owners one after another and leaves the last one
  // selected, so Ardenia, selected before the event, need not be selected after it.
  EXPECT_EQ(E->FactionSel->UID, All.Get(All.Count() - 1)->FactionUID);
  ASSERT_NE(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegionSel()->UID, Brenhills);
  // The report names each test's verdict.
  EXPECT_TRUE(Holds("BOR", {"EvalRgnOwned = 43"}));
  EXPECT_EQ(CountIn(*E, "EvalRgnOwned: Checking 43 Greenvale is owned True"), 1) << Said();
}

// ---- comparison conditions ----------------------------------------------------------------------

TEST_F(ScriptConditions, ComparisonsHoldAsTheirOperatorsSay) {
  TFaction* Ard = Faction("ARD");
  TFaction* Bor = Faction("BOR");
  // These rules must be on for the engagement point and technology rows to compare anything; with
  // them off the commands are refused as errors, as the next test shows.
  rulEngagementPts = 1;
  rulEconomyMode = 2;
  rulResearches = true;
  // Rows that name BOR compare with these values. Ardenia's money of 900 and 20 points are above
  // Borvia's 500 and 12, so a row with < fails and one with > holds.
  Bor->SetMorale(70);
  Bor->SetMoney(500);
  Ard->SetMoney(900);
  Bor->SetEP(12);
  Ard->SetEP(20);
  // The left side is Ardenia's value, the right side a number or another faction's tag. Text that
  // is neither reads as 0, so 1 < ABC fails. An unknown operator such as => holds whatever the
  // values. An unknown technology reads as -999, hence below 0. The DICE rows use 100 and 0, whose
  // verdicts do not depend on the roll, so no dice are scripted.
  struct TCase {
    int32_t Morale;
    std::string Line;
    bool Holds;
    int32_t Errors;
  } Cases[] = {
      {50, "EvalMorale = >;50", false, 0},
      {51, "EvalMorale = >;50", true, 0},
      {50, "EvalMorale = >=;50", true, 0},
      {50, "EvalMorale = =;50", true, 0},
      {50, "EvalMorale = <;51", true, 0},
      {50, "EvalMorale = <=;49", false, 0},
      {100, "EvalMorale = dice;100", true, 0},
      {100, "EvalMorale = DICE;100", true, 0},
      {0, "EvalMorale = DICE;100", false, 0},
      {0, "EvalMorale = =>;50", true, 0},
      {0, "EvalMorale = < ;50", true, 0},
      {60, "EvalMorale = <;BOR", true, 0},    // Borvia's 70
      {80, "EvalMorale = <;BOR", false, 0},
      {0, "EvalMorale = =;ABC", true, 0},    // no faction: 0
      {1, "EvalMorale = <;ABC", false, 0},
      {1, "EvalMorale = <;ab1", false, 0},   // no look-up: 0
      {1, "EvalMorale = <;esvIntVar(2)", false, 0},
      {50, "EvalMorale = >;99999999999", true, 0},  // beyond 32 bits: 0
      {50, "EvalMoney = <;BOR", false, 0},
      {50, "EvalMoney = >;BOR", true, 0},
      {50, "EvalEngagementPts = <;BOR", false, 0},
      {50, "EvalVP = >=;-2147483648", true, 0},
      {50, "EvalBattles = =;0;?;5", true, 0},
      {50, "EvalTechKnown = 9999;<;0", true, 0},
      {50, "EvalTechKnown = 9999;=;-999", true, 0},
      {50, "EvalTechKnown = 9999;>=;100", false, 0},
      {50, "EvalSubUnitCount = =;0", true, 0},
      {50, "EvalMorale = >", true, 1},
      {50, "EvalMorale = >;1;2", true, 1},
      {50, "EvalTechKnown = abc;<;0", true, 1},
      {50, "EvalRgnWeather = 9999;=;0", true, 1},
      {50, "EvalRgnWeather = x;=;0", true, 1},
      {50, "EvalLoyalty = >;0", true, 1},  // no region selected
      {50, "EvalBattles = =;0;?", true, 1},
  };
  for (const TCase& C : Cases) {
    // Set before each run, since the rows differ in Ardenia's morale while Borvia's stays at 70.
    Ard->SetMorale(C.Morale);
    int32_t Errors = -1;
    EXPECT_EQ(Holds("ARD", {C.Line}, &Errors), C.Holds) << C.Morale << " " << C.Line << "\n" << Said();
    EXPECT_EQ(Errors, C.Errors) << C.Line;
  }
  // The look-up line before the result; an operator that is none reports "True".
  Ard->SetMorale(0);
  EXPECT_TRUE(Holds("ARD", {"EvalMorale = =>;50"}));
  EXPECT_EQ(CountIn(*E, "Result: True"), 1) << Said();
  EXPECT_TRUE(Holds("ARD", {"EvalMoney = >;BOR"}));
  const std::string S = Said();
  EXPECT_LT(S.find("EvalMoney: Evaluating against Borvian Empire Money."), S.find("EvalMoney: Kingdom of Ardenia"));
  EXPECT_NE(S.find("Money: 900 against 500  - Operator: > Result: True"), std::string::npos) << S;
}

TEST_F(ScriptConditions, ComparisonGatesAndErrorsLeaveTheOtherConditionsToDecide) {
  int32_t Errors = -1;
  rulEngagementPts = 0;
  // With the rule off, the refusal and the surplus parameter are reported separately, giving 2
  // errors; the well-formed line below gives only the refusal.
  EXPECT_TRUE(Holds("ARD", {"EvalEngagementPts = <;1;2"}, &Errors));
  EXPECT_EQ(Errors, 2);
  EXPECT_TRUE(Holds("ARD", {"EvalEngagementPts = <;1"}, &Errors));
  EXPECT_EQ(Errors, 1);
  rulEconomyMode = 1;
  // No resource test is made under this rule: the line is dropped with one error, so the event's
  // conditions hold.
  EXPECT_TRUE(Holds("ARD", {"EvalResource = 0;<;-1000"}, &Errors));
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(CountIn(*E, "=> Evaluate Resource command, game rule must be Advanced Economy, command ignored"), 1);
  rulResearches = false;
  // The missing parameters add no second error here: the refusal by the rule is the only one,
  // unlike the engagement points above.
  EXPECT_TRUE(Holds("ARD", {"EvalTechKnown"}, &Errors));
  EXPECT_EQ(Errors, 1);
  // An error line decides nothing: the other conditions do.
  EXPECT_TRUE(Holds("CMN", {"EvalMorale = >;0", "EvalRgnWeather = 2;>=;-1"}, &Errors));
  EXPECT_EQ(Errors, 1);
  EXPECT_FALSE(Holds("CMN", {"EvalMorale = >;0", "EvalRgnWeather = 2;<;-1"}, &Errors));
  EXPECT_EQ(Errors, 1);
  // Loyalty and control read the selected region's view.
  EXPECT_TRUE(Holds("ARD", {"SelectRegion = 2", "EvalControl = >=;0", "EvalLoyalty = <=;100"}, &Errors));
  EXPECT_EQ(Errors, 0);
  // Foreign entry: a faction that does not use it is refused; a tag of nobody is an error.
  EXPECT_TRUE(Holds("ARD", {"EvalForeignEntry = <;5"}, &Errors));
  EXPECT_EQ(Errors, 1);
  // The kind lives in the faction's definition, which the game hands out as const. The old value
  // is kept so that the lines after this part run with Ardenia as it was.
  auto* Def = const_cast<TFactionDef*>(Faction("ARD")->GetFactionDef());
  const int32_t Kind = Def->ForeignEntryKind;
  Def->ForeignEntryKind = 1;
  EXPECT_TRUE(Holds("ARD", {"EvalForeignEntry = <;XYZ"}, &Errors));
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(CountIn(*E, "=> EvalForeignEntry: No faction has the tag XYZ"), 1);
  // The word max is accepted as a limit of its own and not looked up as a tag, while XYZ, also
  // three letters long, is an error.
  EXPECT_TRUE(Holds("ARD", {"EvalForeignEntry = <=;max"}, &Errors));
  EXPECT_EQ(Errors, 0);
  Def->ForeignEntryKind = Kind;
  // An operator of 1 MB is no operator.
  EXPECT_TRUE(Holds("ARD", {"EvalMorale = " + std::string(1 << 20, '<') + ";5"}, &Errors));
  EXPECT_EQ(Errors, 0);
}

}  // namespace
