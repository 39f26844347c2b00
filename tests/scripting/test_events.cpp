// Events on the sample game's own engine: their occurrence limits from run to run, their
// block structure and its faults, the message posted when the actions start, and the
// engine's hold on the world dropped when the world goes.
#include "core/ZuProcUtils.h"
#include "factions/UGameEvent.h"
#include "regions/URegion.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

class Events : public TScriptTest {
protected:
  // An event of the given Occurs and message fields, with both blocks.
  static std::vector<std::string> Event(const std::string& Head) {
    return {"StartEvent = " + Head, "Conditions", "Actions", "EndEvent"};
  }
  TFaction* Faction(TGameSim& G, const std::string& Tag) { return EngineOf(G).FindFactionByTag(Tag); }
  // The messages of subtype 27 a faction holds.
  static std::vector<const TGameEvent*> Messages(const TFaction& F) {
    std::vector<const TGameEvent*> R;
    for (int32_t I = 0; I < F.Events.Count(); ++I)
      if (F.Events.Get(I)->SubType == 27) R.push_back(F.Events.Get(I));
    return R;
  }
};

TEST_F(Events, OccurrenceLimitsHoldFromRunToRun) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  // Occurs 1: counted once, then asleep.
  EXPECT_EQ(Run(E, Event("Once|1|0|NULL|NULL|NULL|NULL")), 0);
  EXPECT_EQ(CountIn(E, "This event is not yet referenced, base number of allowed occurences 1"), 1);
  EXPECT_EQ(CountIn(E, "Entering triggered actions for event Once"), 1);
  ASSERT_NE(G.EventStates->FindByName("Once"), nullptr);
  EXPECT_EQ(G.EventStates->FindByName("Once")->Occurences, 1);
  EXPECT_EQ(Run(E, Event("Once|1|0|NULL|NULL|NULL|NULL")), 0);
  EXPECT_EQ(CountIn(E, "Event already referenced, current occurences 1 Max allowed: 1   >>Sleeping<<"), 1);
  EXPECT_EQ(CountIn(E, "Too many occurences for event Once further processing aborted."), 1);
  EXPECT_EQ(CountIn(E, "Entering triggered actions"), 0);
  EXPECT_EQ(G.EventStates->FindByName("Once")->Occurences, 1);

  // Occurs 0, or no number: made with MaxOccurs 0 and stopped at once.
  for (const char* Occurs : {"0", "many"}) {
    const std::string Name = std::string("Never ") + Occurs;
    EXPECT_EQ(Run(E, Event(Name + "|" + Occurs + "|0|NULL|NULL|NULL|NULL")), 0);
    EXPECT_EQ(CountIn(E, "Too many occurences for event " + Name), 1);
    ASSERT_NE(G.EventStates->FindByName(Name), nullptr);
    EXPECT_EQ(G.EventStates->FindByName(Name)->MaxOccurs, 0);
    EXPECT_EQ(G.EventStates->FindByName(Name)->Occurences, 0);
  }

  // An existing record keeps its own limit whatever the script says now.
  EXPECT_EQ(Run(E, Event("Once|5|0|NULL|NULL|NULL|NULL")), 0);
  EXPECT_EQ(G.EventStates->FindByName("Once")->MaxOccurs, 1);

  // Without blocks an event has no record and counts nothing; with Conditions alone, it
  // counts.
  Run(E, {"StartEvent = Bare|3|0|NULL|NULL|NULL|NULL", "EndEvent"});
  EXPECT_EQ(G.EventStates->FindByName("Bare"), nullptr);
  Run(E, {"StartEvent = Checked|3|0|NULL|NULL|NULL|NULL", "Conditions", "EndEvent"});
  EXPECT_EQ(G.EventStates->FindByName("Checked")->Occurences, 1);
}

TEST_F(Events, ACountOf999StopsAtItsLimitAndOf1000CountsOn) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  struct TCase {
    int32_t Max, Before, After;
  };
  for (const TCase& C : {TCase{999, 999, 999}, TCase{1000, 999, 1000}, TCase{999, 998, 999}}) {
    const std::string Name = "Count" + std::to_string(C.Max) + "_" + std::to_string(C.Before);
    Run(E, {"StartEvent = " + Name + "|" + std::to_string(C.Max) + "|0|NULL|NULL|NULL|NULL", "Conditions",
            "Actions"});
    // The count reaches its value while the actions run (as an occurrence command would
    // set it).
    ASSERT_NE(E.CurEventState, nullptr);
    E.CurEventState->Occurences = C.Before;
    TStringList None;
    EXPECT_EQ(E.EndEvent(None), 0);
    EXPECT_EQ(G.EventStates->FindByName(Name)->Occurences, C.After) << Name;
  }
}

TEST_F(Events, FaultsOfTheBlockStructure) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  // Six parameters start nothing: the lines up to the EndEvent stand outside any event, and
  // that EndEvent is the second error.
  EXPECT_EQ(Run(E, {"StartEvent = Short|1|0|NULL|NULL|NULL", "Conditions", "Actions", "EndEvent"}), 2);
  EXPECT_EQ(CountIn(E, "=> Start event command, erroneous number of params, found: 6 need: 7."), 1);
  EXPECT_EQ(CountIn(E, "=> End event command, no event was being parsed."), 1);
  EXPECT_EQ(G.EventStates->FindByName("Short"), nullptr);

  // A second StartEvent inside an open event: one error, the lines go on in the first.
  EXPECT_EQ(Run(E, {"StartEvent = First|1|0|NULL|NULL|NULL|NULL", "StartEvent = Second|1|0|NULL|NULL|NULL|NULL",
                    "Conditions", "Actions", "EndEvent"}),
            1);
  EXPECT_EQ(CountIn(E, "=> Start event command, there is already an event being parsed: First continuing on it."), 1);
  EXPECT_EQ(G.EventStates->FindByName("First")->Occurences, 1);
  EXPECT_EQ(G.EventStates->FindByName("Second"), nullptr);

  // Conditions after Actions: one error, the actions go on.
  EXPECT_EQ(Run(E, {"StartEvent = Late|1|0|NULL|NULL|NULL|NULL", "Actions", "Conditions", "EndEvent"}), 1);
  EXPECT_EQ(CountIn(E, "=> Conditions command, the Actions block is already being parsed."), 1);
  EXPECT_EQ(G.EventStates->FindByName("Late")->Occurences, 1);

  // "EndEvent = x": a notice that counts no error, and the event is closed.
  EXPECT_EQ(Run(E, {"StartEvent = Named|1|0|NULL|NULL|NULL|NULL", "EndEvent = Named"}), 0);
  EXPECT_EQ(CountIn(E, "=> Notice: End event command, you don't need to name the ended event."), 1);
  EXPECT_TRUE(E.EventName.empty());

  // An event left open stays open into the next run of the same engine.
  Run(E, {"StartEvent = Open|1|0|NULL|NULL|NULL|NULL"});
  EXPECT_EQ(E.EventName, "Open");
  EXPECT_EQ(Run(E, {"StartEvent = Next|1|0|NULL|NULL|NULL|NULL"}), 1);
  EXPECT_EQ(Run(E, {"EndEvent"}), 0);
}

TEST_F(Events, TheMessageIsPostedWhenTheActionsStart) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  TFaction* Ard = Faction(G, "ARD");
  TFaction* Bor = Faction(G, "BOR");
  ASSERT_TRUE(Ard && Bor);
  const size_t ArdBefore = Messages(*Ard).size(), BorBefore = Messages(*Bor).size();

  // No faction selected: DisplayType 2 without a text posts type 1 to every faction.
  Run(E, Event("To all|1|2|NULL|pic|2|7"));
  ASSERT_EQ(Messages(*Ard).size(), ArdBefore + 1);
  ASSERT_EQ(Messages(*Bor).size(), BorBefore + 1);
  const TGameEvent& M = *Messages(*Ard).back();
  EXPECT_EQ(M.Title(), "To all");
  EXPECT_EQ(M.DisplayMode, 1);
  EXPECT_EQ(M.RegionUID, 2);
  EXPECT_EQ(M.Name(), "pic");
  EXPECT_EQ(M.SoundIndex, 7);
  EXPECT_EQ(M.Text(), "");

  // No region: nothing is posted, even with a display type.
  Run(E, Event("Nowhere|1|1|Text|NULL|NULL|NULL"));
  EXPECT_EQ(Messages(*Ard).size(), ArdBefore + 1);
  // A region the map does not hold: a warning, and no region.
  Run(E, Event("Off the map|1|1|Text|NULL|999|NULL"));
  EXPECT_EQ(CountIn(E, "[WARNING] Start event command, the map holds no region of UID 999"), 1);
  EXPECT_EQ(Messages(*Ard).size(), ArdBefore + 1);

  // A selected faction: only it receives the message; its view of the region is selected
  // (made when missing) and listed.
  E.FactionSel = Ard;
  Run(E, {"StartEvent = To Ardenia|1|1|For the crown.|NULL|$ARD_NORTH|NULL", "Conditions", "Actions"});
  ASSERT_NE(E.RegionSel(), nullptr);
  EXPECT_EQ(E.RegionSel()->UID, 2);
  EXPECT_EQ(E.RegList.Serialize(), "2|");
  Run(E, {"EndEvent"});
  ASSERT_EQ(Messages(*Ard).size(), ArdBefore + 2);
  EXPECT_EQ(Messages(*Ard).back()->Text(), "For the crown.");
  EXPECT_EQ(Messages(*Bor).size(), BorBefore + 1);
  // The next run keeps the faction, not the region.
  Run(E, {"NULL"});
  EXPECT_EQ(E.FactionSel, Ard);
  EXPECT_EQ(E.RegionSel(), nullptr);
}

// The numbers of StartEvent read again at every line, whatever the line before held: texts
// that read alike, differently, as nothing, or not as numbers, one after the other.
TEST_F(Events, TheStartLineReadsItsNumbersAfreshAtEveryLine) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  struct TCase {
    const char *Occurs, *Display, *Region, *Sound;
  };
  const TCase Cases[] = {{"5", "1", "2", "7"},   {"5", "1", "2", "7"},     {"", "", "", ""},
                         {"5", "2", "3", "8"},   {" 6 ", "0", "NULL", "x"}, {"many", "-1", "2", "NULL"},
                         {"-4", "1", "1", "-2"}, {"5", "NULL", "2", "7"},   {"2147483648", "3", "0", "9"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Occurs) + "|" + C.Display + "|" + C.Region + "|" + C.Sound);
    TStringList P;
    for (const char* T : {"Read", C.Occurs, C.Display, "Text", "NULL", C.Region, C.Sound}) P.Add(T);
    E.EventName.clear();
    E.FactionSel = nullptr;
    ASSERT_EQ(E.StartEvent(P), 0);
    const auto Read = [](const std::string& S, int32_t Null) { return S == "NULL" ? Null : StrToIntSafe(S, true, 0); };
    EXPECT_EQ(E.EventOccurs, StrToIntSafe(C.Occurs, true, 0));
    EXPECT_EQ(E.EventMsg.DisplayType, Read(C.Display, 0));
    if (E.EventMsg.DisplayType != 0) {
      const int32_t Region = Read(C.Region, -1);
      EXPECT_EQ(E.EventMsg.RegionFocus, E.IsMapRegion(Region) ? Region : -1);
      EXPECT_EQ(E.EventMsg.SoundID, Read(C.Sound, -1));
    }
  }
  E.EventName.clear();
}

// An event finds its record as the records' own search finds it: names trimmed of blanks and
// control characters on both sides, the first of equal names, and none for a near name.
TEST_F(Events, AnEventFindsItsRecordAsTheRecordsSearchFindsIt) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  auto Add = [&](const std::string& Name, int32_t Occurs, int32_t Max) {
    auto S = std::make_unique<TEventState>();
    S->Name = Name;
    S->Occurences = Occurs;
    S->MaxOccurs = Max;
    G.EventStates->Add(std::move(S));
  };
  Add(" \tPadded\r ", 2, 9);
  Add("Padded", 5, 9);
  Add("Padded twice", 7, 9);
  for (const char* Name : {"Padded", "  Padded", "Padded twice", "Padde"}) {
    SCOPED_TRACE(Name);
    const TEventState* Found = G.EventStates->FindByName(Name);
    Run(E, {std::string("StartEvent = ") + Name + "|9|0|NULL|NULL|NULL|NULL", "Conditions"});
    EXPECT_EQ(E.CurEventState, Found ? Found : G.EventStates->FindByName(Name));
    if (Found) {
      EXPECT_EQ(CountIn(E, "Event already referenced, current occurences " + std::to_string(Found->Occurences)), 1);
    } else {
      EXPECT_EQ(CountIn(E, "This event is not yet referenced"), 1);
    }
    E.EventName.clear();
    E.CurEventState = nullptr;
  }
}

TEST_F(Events, TheEngineLetsGoOfAWorldThatGoes) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  // An open event with its record, a faction and a region selected.
  E.FactionSel = Faction(G, "ARD");
  Run(E, {"StartEvent = Held|3|1|Text|NULL|2|NULL", "Conditions"});
  ASSERT_NE(E.CurEventState, nullptr);
  ASSERT_NE(E.RegionSel(), nullptr);
  // Another game read: everything the engine held of the old world is dropped, and a run
  // on the new one touches none of it (AddressSanitizer watches).
  ASSERT_TRUE(G.LoadFromFile(scripttest::ShippedGame));
  EXPECT_EQ(E.FactionSel, nullptr);
  EXPECT_EQ(E.RegionSel(), nullptr);
  EXPECT_EQ(E.CurEventState, nullptr);
  EXPECT_TRUE(E.EventName.empty());
  EXPECT_EQ(Run(E, Event("After load|3|1|Text|NULL|2|NULL")), 0);

  E.FactionSel = Faction(G, "BOR");
  Run(E, {"StartEvent = Held|3|1|Text|NULL|2|NULL", "Conditions"});
  G.Flush();
  EXPECT_EQ(E.FactionSel, nullptr);
  EXPECT_EQ(E.CurEventState, nullptr);
  EXPECT_EQ(Run(E, Event("After flush|3|1|Text|NULL|2|NULL")), 0);
  // A failed load keeps the world, and what the engine held stays valid.
  ASSERT_TRUE(G.LoadFromFile(scripttest::ShippedGame));
  E.FactionSel = Faction(G, "CAL");
  qortest::WriteBytes(Dir / "Bad.hst", "{Gamesim}\r\n1\r\n{/Gamesim}\r\n");
  EXPECT_FALSE(G.LoadFromFile(P("Bad.hst")));
  EXPECT_EQ(E.FactionSel, Faction(G, "CAL"));
}

TEST_F(Events, TheSameGameGivesTheSameReportAndFiles) {
  std::vector<std::string> Reports, Files;
  for (int32_t Round = 0; Round < 2; ++Round) {
    TGameSim& G = SampleGame();
    TScriptEngine& E = EngineOf(G);
    ASSERT_TRUE(E.LoadFromFile(scripttest::Module + "Events/MXB_Sample.sct"));
    IncludesFolder = scripttest::Module + "Includes";
    EventsFolder = scripttest::Module + "Events";
    E.Parse("ScriptReport.txt");
    Reports.push_back(ReportFile());
    Files.push_back(gamefiletest::Text(G));
    FreeModuleForGame();
  }
  EXPECT_EQ(Reports[0], Reports[1]);
  EXPECT_EQ(Files[0], Files[1]);
}

}  // namespace
