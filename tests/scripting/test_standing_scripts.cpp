// The script commands of a faction's standing on the shipped sample game: game actors and
// their conditions, replacements, garrisons, one-turn modifiers, known regions, the selection
// tests, faction modifiers, prisoners, supply percentages, the sub-unit count, and the victory
// terms and scenario texts down to the game file's header and the victory phase's message.
#include <algorithm>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "factions/UGameEvent.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/URegionCommon.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

class StandingScripts : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
  }
  TFaction* Fac(const std::string& Tag) { return E->FindFactionByTag(Tag); }
  // Runs the action lines in an event of faction Tag ("NONE": no faction); the errors counted.
  int32_t Act(const std::string& Tag, const std::vector<std::string>& Lines) {
    std::vector<std::string> L = {"SelectFaction = " + Tag, "StartEvent = A" + std::to_string(++N) +
                                                                "|999|0|NULL|NULL|NULL|NULL",
                                  "Conditions", "Actions"};
    L.insert(L.end(), Lines.begin(), Lines.end());
    L.push_back("EndEvent");
    return Run(*E, L);
  }
  // Runs the condition lines in an event of faction Tag; true when its actions ran.
  bool Holds(const std::string& Tag, const std::vector<std::string>& Lines, int32_t* Errors = nullptr) {
    const std::string Name = "C" + std::to_string(++N);
    std::vector<std::string> L = {"SelectFaction = " + Tag, "StartEvent = " + Name + "|999|0|NULL|NULL|NULL|NULL",
                                  "Conditions"};
    L.insert(L.end(), Lines.begin(), Lines.end());
    L.push_back("Actions");
    L.push_back("EndEvent");
    const int32_t Err = Run(*E, L);
    if (Errors) *Errors = Err;
    return CountIn(*E, "Entering triggered actions for event " + Name) == 1;
  }
  static int32_t Built(TFaction* F, int32_t UID, const std::string& Option) {
    TComplexActor A;
    F->GetComplexActor(UID, Option, "NULL", A);
    return A.Count;
  }
  static int32_t Garrisons(TFaction* F) {
    const std::string& T = F->TextLine[27];
    return static_cast<int32_t>(std::count(T.begin(), T.end(), '&'));
  }
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
  int32_t N = 0;
};

TEST_F(StandingScripts, GameActorsAndTheirConditions) {
  TFaction* Ard = Fac("ARD");
  // An actor UID of 0 (an alias that did not resolve) is refused; the count goes up and down,
  // and falls away at 0.
  EXPECT_EQ(Act("ARD", {"ChgOption = 0;Opt1;1"}), 1);
  EXPECT_EQ(CountIn(*E, "=> ChgOption: Erroneous value for the Actor UID"), 1);
  EXPECT_EQ(Act("ARD", {"ChgOption = 5010;Opt1;2"}), 0);
  EXPECT_EQ(Built(Ard, 5010, "Opt1"), 2);
  EXPECT_EQ(Act("NONE", {"ChgOption = 5010;Opt1;2"}), 1);
  EXPECT_EQ(Act("ARD", {"ChangeOption = 5010;Opt1"}), 1);
  EXPECT_EQ(Built(Ard, 5010, "Opt1"), 2);

  // CheckOption: the script's value on the left, the built count on the right.
  const struct {
    const char* Line;
    bool Holds;
  } Checks[] = {
      {"CheckOption = 5010;Opt1;<=;2", true},  {"CheckOption = 5010;Opt1;<=;3", false},
      {"CheckOption = 5010;Opt1;>=;2", true},  {"CheckOption = 5010;Opt1;>=;1", false},
      {"CheckOption = 5010;Opt1;=;2", true},   {"CheckOption = 5010;Opt1;=;1", false},
      {"CheckOption = 5010;Opt1;<;99", true},  {"CheckOption = 5010;Other;=;0", true},
  };
  for (const auto& C : Checks) EXPECT_EQ(Holds("ARD", {C.Line}), C.Holds) << C.Line;
  EXPECT_EQ(Act("ARD", {"ChgOption = 5010;Opt1;-1"}), 0);
  EXPECT_EQ(Built(Ard, 5010, "Opt1"), 1);
  EXPECT_EQ(Act("ARD", {"ChgOption = 5010;Opt1;-1"}), 0);
  EXPECT_EQ(Built(Ard, 5010, "Opt1"), 0);
  EXPECT_TRUE(Holds("ARD", {"CheckOption = 5010;Opt1;=;0"}));

  // The actor pool: no entry fails ActorEnabled and passes ActorDisabled; a range error is
  // counted and the test still runs; a sub-type looks only at its own entry.
  EXPECT_FALSE(Holds("ARD", {"ActorEnabled = 5003"}));
  EXPECT_TRUE(Holds("ARD", {"ActorDisabled = 5003"}));
  int32_t Errors = 0;
  EXPECT_FALSE(Holds("ARD", {"ActorEnabled = 0"}, &Errors));
  EXPECT_EQ(Errors, 1);
  TActorPoolRec Army;
  Army.MaxUse = 1;
  Army.SubType = "Army";
  Ard->SetActorPool(5003, Army);
  EXPECT_TRUE(Holds("ARD", {"ActorEnabled = 5003"}));
  EXPECT_TRUE(Holds("ARD", {"ActorEnabled = 5003;NULL"}));
  EXPECT_TRUE(Holds("ARD", {"ActorEnabled = 5003;Army"}));
  EXPECT_FALSE(Holds("ARD", {"ActorEnabled = 5003;Navy"}));
  EXPECT_TRUE(Holds("ARD", {"ActorDisabled = 5003;Navy"}));
  EXPECT_FALSE(Holds("ARD", {"ActorDisabled = 5003"}));
  // Nothing is in use until the host carries the actor out.
  EXPECT_FALSE(Holds("ARD", {"ActorUnderUse = 5003"}));
  EXPECT_TRUE(Holds("ARD", {"ActorUnderUse = 5003;NOT"}));
  // Without a faction the actor conditions test nothing.
  EXPECT_TRUE(Holds("NONE", {"ActorEnabled = 5003"}, &Errors));
  EXPECT_EQ(Errors, 1);
}

TEST_F(StandingScripts, ReplacementsGarrisonsAndOneTurnModifiers) {
  TFaction* Ard = Fac("ARD");
  Ard->ChangeRemplNumber("ARD", 21, true, 3);
  EXPECT_TRUE(Holds("ARD", {"EvalReplacement = ARD;21;=;3"}));
  EXPECT_FALSE(Holds("ARD", {"EvalReplacement = ARD;21;>;3"}));
  EXPECT_TRUE(Holds("ARD", {"EvalReplacement = ARD;21;=<;99"}));  // no such operator: holds
  EXPECT_FALSE(Holds("ARD", {"EvalReplacement = BOR;21;>=;1"}));  // no such pool: 0
  // DICE 10 with 3 at hand holds on rolls 1 to 3: the same draw is made again from the seed.
  for (int32_t Seed = 1; Seed <= 12; ++Seed) {
    RandSeed = Seed;
    const bool Expected = Dice(10) <= 3;
    RandSeed = Seed;
    EXPECT_EQ(Holds("ARD", {"EvalReplacement = ARD;21;DICE;10"}), Expected) << Seed;
  }
  Ard->ChangeRemplNumber("ARD", 21, true, 7);
  for (int32_t I = 0; I < 5; ++I) EXPECT_TRUE(Holds("ARD", {"EvalReplacement = ARD;21;dice;10"}));

  // A garrison per area: the same area replaces, another adds; bad fields are each reported.
  Ard->ClearGarrisonInfos();
  EXPECT_EQ(Act("ARD", {"AddGarrison = 0;-1;0;5;Gar1;Gar2;Gar3;Gar4"}), 0);
  EXPECT_EQ(Act("ARD", {"AddGarrison = 0;2;0;7;Gar1;Gar2;Gar3;Gar4"}), 0);
  EXPECT_EQ(Garrisons(Ard), 1);
  EXPECT_NE(Ard->TextLine[27].find("|7|"), std::string::npos) << Ard->TextLine[27];
  EXPECT_EQ(Act("ARD", {"AddGarrison = 1;0;0;5;Gar1;Gar2;Gar3;Gar4"}), 0);
  EXPECT_EQ(Garrisons(Ard), 2);
  EXPECT_EQ(Act("ARD", {"AddGarrison = 99999;6;-1;0;Gar1;Gar2;Gar3;Gar4"}), 4);
  EXPECT_EQ(Act("ARD", {"AddGarrison = 2;6;0;5;Gar1;Gar2;Gar3;Gar4"}), 1);
  EXPECT_EQ(Act("ARD", {"AddGarrison = 2;0;0"}), 1);
  EXPECT_EQ(Garrisons(Ard), 2);
  EXPECT_EQ(Act("ARD", {"ClearGarrisons = now"}), 0);  // the warning is not counted
  EXPECT_EQ(Garrisons(Ard), 0);
  EXPECT_EQ(Act("NONE", {"ClearGarrisons"}), 1);

  // One-turn modifiers: added to, then removed by -9999; the identifier in any case.
  TFaction* Drv = Fac("DRV");
  EXPECT_EQ(Act("DRV", {"ChgOneTurnMod = *ForcedMarchMod*;DRV;-1;-20"}), 0);
  EXPECT_EQ(Drv->GetForcedMarchMod("DRV", -1), -20);
  EXPECT_EQ(Act("DRV", {"ChgOneTurnMod = *forcedmarchmod*;DRV;-1;-5"}), 0);
  EXPECT_EQ(Drv->GetForcedMarchMod("DRV", -1), -25);
  EXPECT_EQ(Act("DRV", {"ChgOneTurnMod = *forcedmarchmod*;DRV;-1;-9999"}), 0);
  EXPECT_EQ(Drv->GetForcedMarchMod("DRV", -1), 0);
  EXPECT_EQ(Act("DRV", {"ChgOneTurnMod = speed;DRV;-1;5"}), 1);
  EXPECT_EQ(Act("DRV", {"ChgOneTurnMod = *forcedmarchmod*;DRV"}), 1);
}

TEST_F(StandingScripts, KnownRegionsFollowTheExplorationRule) {
  auto KnownEverywhere = [&](int32_t Region) {
    int32_t K = 0;
    for (const auto& F : *G->Factions) K += F->IsRegionExplored(Region) ? 1 : 0;
    return K;
  };
  rulExploration = 0;
  EXPECT_EQ(Act("NONE", {"SetKnownRegions = 3"}), 1);
  rulExploration = 1;
  EXPECT_EQ(Act("NONE", {"SetRegionsAllKnown"}), 0);
  EXPECT_EQ(KnownEverywhere(3), 4);
  // The common rule changes every faction, selected or not; a non-number is region 0.
  EXPECT_EQ(Act("NONE", {"SetUnknownRegions = 3;x"}), 0);
  EXPECT_EQ(KnownEverywhere(3), 0);
  EXPECT_EQ(KnownEverywhere(0), 0);
  // A UID the map lacks changes nothing and is said.
  const std::vector<std::string> Before = [&] {
    std::vector<std::string> V;
    for (const auto& F : *G->Factions) V.push_back(F->TextLine[37]);
    return V;
  }();
  EXPECT_EQ(Act("NONE", {"SetKnownRegions = 1000000000;-1"}), 2);
  for (int32_t I = 0; I < G->Factions->Count(); ++I) EXPECT_EQ(G->Factions->Get(I)->TextLine[37], Before[I]);
  // The rule per faction needs a faction and changes only it.
  rulExploration = 2;
  EXPECT_EQ(Act("NONE", {"SetKnownRegions = 3"}), 1);
  EXPECT_EQ(Act("NONE", {"SetRegionsAllKnown"}), 1);
  EXPECT_EQ(Act("BOR", {"SetKnownRegions = 3"}), 0);
  EXPECT_TRUE(Fac("BOR")->IsRegionExplored(3));
  EXPECT_EQ(KnownEverywhere(3), 1);
}

TEST_F(StandingScripts, SelectionConditions) {
  // Each selection with and without NOT; any parameter holding "not" negates.
  const struct {
    const char* Tag;
    const char* Line;
    bool Holds;
  } Cases[] = {
      {"ARD", "EvalFactionSel", true},         {"NONE", "EvalFactionSel", false},
      {"ARD", "EvalFactionSel = NOT", false},  {"NONE", "EvalFactionSel = NOT", true},
      {"ARD", "EvalFactionSel = cannot", false}, {"ARD", "EvalRegionSel", false},
      {"ARD", "EvalGroupSel = NOT", true},     {"ARD", "EvalSubUnitSel", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(Holds(C.Tag, {C.Line}), C.Holds) << C.Tag << " " << C.Line;
  EXPECT_TRUE(Holds("DRV", {"SelUnqUnit = Confederate Levy Brigade;RestrictFac", "EvalUnitSel", "EvalGroupSel"}));
  EXPECT_FALSE(Holds("DRV", {"SelUnqUnit = Confederate Levy Brigade;RestrictFac", "ResetSelUnit", "EvalUnitSel"}));
}

TEST_F(StandingScripts, FactionModifiersPrisonersSupplyAndSubUnitCount) {
  TFaction* Bor = Fac("BOR");
  const int32_t Mods = Bor->GetScriptedFacMods().Count();
  EXPECT_TRUE(Holds("BOR", {"FacModifierExists = 2;NOT"}));
  EXPECT_FALSE(Holds("BOR", {"FacModifierExists = 2;not"}));  // only "NOT" negates
  EXPECT_EQ(Act("BOR", {"AddFacModifiers = 2;2"}), 0);
  EXPECT_EQ(Bor->GetScriptedFacMods().Count(), Mods + 1);
  EXPECT_TRUE(Holds("BOR", {"FacModifierExists = 2"}));
  EXPECT_TRUE(Holds("BOR", {"FacModifierExists = 2;not"}));
  EXPECT_EQ(Act("BOR", {"RemFacModifiers = 99;2"}), 0);
  EXPECT_EQ(Bor->GetScriptedFacMods().Count(), Mods);
  EXPECT_EQ(Act("NONE", {"AddFacModifiers = 2"}), 1);
  // A UID that no definition has, or 0, is an error line and leaves the event to the others.
  int32_t Errors = 0;
  EXPECT_TRUE(Holds("BOR", {"FacModifierExists = 12"}, &Errors));
  EXPECT_EQ(Errors, 1);
  EXPECT_TRUE(Holds("BOR", {"FacModifierExists = 0"}, &Errors));
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(CountIn(*E, "=> FacModifierExists: Param0 is not a known Faction Modifier"), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();

  // Prisoners: spread over every tag by its share, a line falls away below 1.
  Bor->FacVars.Clear();
  EXPECT_EQ(Act("BOR", {"ChgPrisoners = XXX;10"}), 0);
  EXPECT_EQ(Bor->GetFacVar("XXX"), 0);
  EXPECT_EQ(Act("BOR", {"ChgPrisoners = ARD;10", "ChgPrisoners = CAL;20", "ChgPrisoners = DRV;30",
                        "ChgPrisoners = XXX;6"}),
            0);
  EXPECT_EQ(Bor->GetFacVar("ARD"), 11);
  EXPECT_EQ(Bor->GetFacVar("CAL"), 22);
  EXPECT_EQ(Bor->GetFacVar("DRV"), 33);
  EXPECT_EQ(CountIn(*E, "New prisoners total is 66"), 1);
  EXPECT_EQ(Act("BOR", {"ChgPrisoners = XXX;-66"}), 0);
  EXPECT_EQ(Bor->FacVars.Count(), 0);
  EXPECT_EQ(Act("BOR", {"ChgPrisoners = ARD"}), 1);

  EXPECT_EQ(Act("NONE", {"SetSupplyMod = 80;120"}), 0);
  EXPECT_EQ(GlobSupplyModProd, 80);
  EXPECT_EQ(GlobSupplyModCons, 120);
  EXPECT_EQ(CountIn(*E, "SetSupplyMod: Global supply production changed to 80 %, Global supply consumption changed to 120 %"), 1);
  EXPECT_EQ(Act("NONE", {"SetSupplyMod = 80"}), 1);
  EXPECT_EQ(GlobSupplyModProd, 80);

  // The count runs outside events and whatever the event's conditions said.
  E->esvIntVar[4] = -1;
  EXPECT_EQ(Run(*E, {"SelectFaction = DRV", "SubUnitCount = esvIntVar(4)"}), 0);
  EXPECT_EQ(E->esvIntVar[4], 0);
  EXPECT_EQ(Run(*E, {"SelectFaction = DRV", "SubUnitCount = four"}), 1);
  EXPECT_EQ(Run(*E, {"SelectFaction = DRV", "StartEvent = S|999|0|NULL|NULL|NULL|NULL", "Conditions",
                     "SelUnqUnit = Confederate Levy Brigade;RestrictFac", "SelectSubUnits = ALL", "EvalFactionSel = NOT",
                     "Actions", "SubUnitCount = esvIntVar(4)", "EndEvent"}),
            0);
  EXPECT_GT(E->esvIntVar[4], 0) << ReportFile();
}

TEST_F(StandingScripts, VictoryTermsAndScenarioTexts) {
  TFaction* Ard = Fac("ARD");
  EXPECT_EQ(Act("ARD", {"WinParams = Won;1;First;NULL;0", "WinParams = Won;1;Second;NULL;0"}), 0);
  EXPECT_EQ(Ard->TextLine[tlWinParams], "Won|1|Second|NULL|0|");
  EXPECT_EQ(Act("ARD", {"WinParams = Won;1;Third;NULL"}), 1);
  EXPECT_EQ(Act("NONE", {"LooseParams = Lost;1;Third;NULL;0"}), 1);
  EXPECT_EQ(Ard->TextLine[tlWinParams], "Won|1|Second|NULL|0|");
  EXPECT_EQ(Act("ARD", {"LooseParamsVP = Lost;1;Behind;NULL;0", "WinParamsVP = Ahead;1;Ahead;NULL;0"}), 0);
  EXPECT_EQ(Ard->TextLine[tlLoseParamsVP], "Lost|1|Behind|NULL|0|");
  EXPECT_EQ(Ard->TextLine[tlWinParamsVP], "Ahead|1|Ahead|NULL|0|");

  // The faction's numbers, stored as read.
  const int32_t VP = Ard->GetVP();
  EXPECT_EQ(Act("ARD", {"SetWinLevel = 7", "RulSuddenDeath = 2", "RulPettyWar = 1", "SetFacPassive = 1",
                        "SetFacUnselect = 0", "ChgVPCount = 5", "ChangeVPCount = -2"}),
            0);
  EXPECT_EQ(Ard->IntLine[10], 7);
  EXPECT_EQ(Ard->IntLine[11], 2);
  EXPECT_EQ(Ard->IntLine[12], 1);
  EXPECT_EQ(Ard->IntLine[16], 1);
  EXPECT_EQ(Ard->IntLine[17], 0);
  EXPECT_EQ(Ard->GetVP(), VP + 3);
  EXPECT_EQ(Act("ARD", {"SetWinLevel = 7;8"}), 1);
  EXPECT_EQ(Act("NONE", {"SetWinLevel"}), 2);

  // Objectives: pairs only; none empties the list; a value below 1 leaves the region out.
  EXPECT_EQ(Act("ARD", {"Objectives = 2;1;46;0;5;3"}), 0);
  EXPECT_EQ(Ard->GetObjectiveCount(), 2);
  EXPECT_EQ(Act("ARD", {"Objectives = 2;1;46"}), 1);
  EXPECT_EQ(Ard->GetObjectiveCount(), 2);
  EXPECT_EQ(Act("ARD", {"ChgObjective = 5;0", "ChgObjective = 46;5"}), 0);
  EXPECT_TRUE(Ard->IsObjectiveRegion(46));
  EXPECT_FALSE(Ard->IsObjectiveRegion(5));
  EXPECT_EQ(Act("ARD", {"Objectives"}), 0);
  EXPECT_EQ(Ard->GetObjectiveCount(), 0);

  // The game's flags and texts reach the header; sides add up, line breaks never pass.
  G->Side1.clear();
  G->Side2.clear();
  EXPECT_EQ(Act("NONE", {"Side1 = BOR", "Side1 = ARD", "Side2 = DRV|CAL", "ScenText = A hard winter",
                         "ScenFavored = None", "ScenBackGround1 = East", "ScenBackGround2 = West",
                         "ScenDuration = Four years", "IsTutorial = 1", "LoyaltyRule = true"}),
            0);
  EXPECT_EQ(G->Side1, "BOR|ARD|");
  EXPECT_EQ(E->DurationText, "Four years");
  EXPECT_TRUE(G->IsTutorial);
  EXPECT_FALSE(G->LoyaltyRule);
  TStringList Blank;
  Blank.Add(" 1");
  EXPECT_EQ(E->IsTutorial(Blank), 0);
  EXPECT_FALSE(G->IsTutorial);
  TStringList Broken;
  Broken.Add("Two\r\nlines");
  EXPECT_EQ(E->ScenText(Broken), 0);
  EXPECT_EQ(Act("NONE", {"ScenText = a;b", "Side1", "ScenDuration"}), 3);
  std::vector<std::string> Params(100, "X");
  std::string Many;
  for (const std::string& P : Params) Many += P + ";";
  EXPECT_EQ(Act("NONE", {"Side2 = " + Many}), 0);
  G->Side2 = "DRV|CAL|";
  const std::vector<std::string> Header = qortest::SplitLines(gamefiletest::Text(*G));
  ASSERT_GT(Header.size(), 16u);
  EXPECT_EQ(Header[6], "Two  lines");
  EXPECT_EQ(Header[7], "BOR|ARD|");
  EXPECT_EQ(Header[8], "DRV|CAL|");
  EXPECT_EQ(Header[9], "0");
  EXPECT_EQ(Header[10], "None");
  EXPECT_EQ(Header[11], "East");
  EXPECT_EQ(Header[12], "West");
  EXPECT_EQ(Header[13], "Borvian Empire");
  EXPECT_EQ(Header[14], "Drevnian Confederation");
}

// With sudden death on and its terms met the victory phase posts the faction's message; a
// sudden death of 2 waits for the last turn.
TEST_F(StandingScripts, TheVictoryPhasePostsTheScriptsMessage) {
  TFaction* Ard = Fac("ARD");
  ASSERT_LT(G->TurnNumber, G->GetLastTurn());
  G->CalcRegionCommons(16);
  const int32_t Held = Ard->GetRegionVPHeld();
  // Ardenia's home of the north, made its objective, is one it holds.
  const int32_t Own = 2;
  EXPECT_EQ(Act("ARD", {"Objectives = 2;1"}), 0);
  ASSERT_TRUE(G->RegionCmns->IsRegionHeld(Ard->UID, Own, false));
  EXPECT_EQ(Act("ARD", {"SetWinLevel = " + std::to_string(Held), "Objectives = " + std::to_string(Own) + ";1",
                        "WinParams = Victory;1;Ardenia wins;NULL;0", "RulSuddenDeath = 2"}),
            0);
  Ard->RegionVPHeld = Ard->ObjectivesHeld = -1;
  EXPECT_EQ(Ard->GetVictoryState(), 0);
  EXPECT_EQ(Act("ARD", {"RulSuddenDeath = 1"}), 0);
  Ard->RegionVPHeld = Ard->ObjectivesHeld = -1;
  EXPECT_EQ(Ard->GetVictoryState(), 1);
  const int32_t Before = Ard->Events.Count();
  THostedGameSim Hosted(*G);
  THost H(Hosted);
  H.CheckVictory();
  ASSERT_GT(Ard->Events.Count(), Before);
  EXPECT_NE(gamefiletest::Text(*G, Ard).find("Ardenia wins"), std::string::npos);
}

}  // namespace

namespace {

// The module's set-up script gives every faction its terms and the scenario its texts. The
// block of the terms is run on the sample game (the script's other blocks build a new
// scenario in editor mode and would find the sample's own cities and forts there).
TEST_F(StandingScripts, TheModulesSetUpScriptSetsTheTerms) {
  const std::string Text = qortest::ReadBytes(scripttest::Module + "Scripts/Script.ini");
  const size_t From = Text.find("// ---- Victory terms and scenario texts ----");
  ASSERT_NE(From, std::string::npos);
  const size_t To = Text.find("EndEvent", From);
  ASSERT_NE(To, std::string::npos);
  std::vector<std::string> Lines;
  for (const std::string& L : qortest::SplitLines(Text.substr(From, To + 8 - From)))
    if (!L.empty()) Lines.push_back(L);
  G->Side1.clear();
  G->Side2.clear();
  EXPECT_EQ(Run(*E, Lines), 0) << ReportFile();
  EXPECT_EQ(G->Side1, "ARD|CAL|");
  EXPECT_EQ(G->Side2, "BOR|DRV|");
  for (const auto& F : *G->Factions) {
    SCOPED_TRACE(F->GetName());
    EXPECT_GT(F->IntLine[10], 0);
    EXPECT_GT(F->GetObjectiveCount(), 0);
    EXPECT_EQ(std::count(F->TextLine[tlWinParams].begin(), F->TextLine[tlWinParams].end(), '|'), 5);
    EXPECT_EQ(std::count(F->TextLine[tlLoseParams].begin(), F->TextLine[tlLoseParams].end(), '|'), 5);
  }
}

}  // namespace

namespace {

// Outside values are report lines, never a crash or a change past the checks.
TEST_F(StandingScripts, BadInputGivesReportLines) {
  const std::string Huge(1 << 20, 'A');
  const struct {
    std::string Line;
    int32_t Errors;
  } Cases[] = {
      {"ChgOption = 1000000000;Opt1;1", 1},
      {"ChgOption = -1000000000;Opt1;1", 1},
      {"ScenText = " + Huge, 0},
      {"Side1 = " + Huge, 0},
      {"WinParams = " + Huge + ";1;" + Huge + ";NULL;0", 0},
      {"ChgPrisoners = " + Huge + ";2147483647", 0},
      {"ChangeVPCount = 2147483647", 0},
      {"AddGarrison = 1000000000;1000000000;1000000000;-1000000000;A;B;C;D", 4},
      {"SetSupplyMod = 99999999999;-99999999999", 0},
  };
  for (const auto& C : Cases) EXPECT_EQ(Act("ARD", {C.Line}), C.Errors) << C.Line.substr(0, 60);
  EXPECT_EQ(G->ScenText.size(), Huge.size());
  EXPECT_EQ(Fac("ARD")->GetVP(), 2147483647);
  int32_t Errors = 0;
  EXPECT_FALSE(Holds("ARD", {"ActorEnabled = 1000000000"}, &Errors));
  EXPECT_EQ(Errors, 1);
  EXPECT_TRUE(Holds("ARD", {"CheckOption = -1000000000;Opt1;=;0"}, &Errors));
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
