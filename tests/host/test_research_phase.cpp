// The research phase of the end of the turn: the date window, the faction and research
// tests, discovery, progress, the floor, boosts, the auto-give date, the spread roll,
// mastery with its message and effect script, and the modifier terms of a turn, with the
// draws they make counted and scripted.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UResearchDef.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "host/UHost.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"
#include "tests/support/RandomScript.h"

namespace {

using forcestest::sdCity;
using forcestest::sdFort;

// An effect script engine that only records what it was asked to run.
struct TScriptCall {
  std::string File, Event, Report;
  std::vector<std::string> Tags, Values;
};
std::vector<TScriptCall>& ScriptCalls() {
  static std::vector<TScriptCall> V;
  return V;
}
class TRecordingScripts : public TScriptRunner {
public:
  bool LoadFromFile(const std::string&) override { return false; }
  int32_t Parse(const std::string&) override { return 0; }
  void TriggerEvent(const std::string& File, const std::string& Event, const std::vector<std::string>& Tags,
                    const std::vector<std::string>& Values, const std::string& Report) override {
    ScriptCalls().push_back({File, Event, Report, Tags, Values});
  }
  void WorldReplaced() override {}
  TRegion* SelectRegionInArea(TFaction&, int32_t, const std::string&, const TRegionPickRule&) override { return nullptr; }
};
std::unique_ptr<TScriptRunner> MakeRecordingScripts(TWorld&) { return std::make_unique<TRecordingScripts>(); }

class ResearchPhaseTest : public forcestest::TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    Old = {rulResearches, Verbosity_Tech, FullDebug};
    OldYear = YearFirstTurn;
    OldTurnsPerYear = TurnsPerYear;
    OldScripts = MakeScriptEngine;
    rulResearches = true;
    Verbosity_Tech = false;
    YearFirstTurn = 1861;
    TurnsPerYear = 12;  // with 30 days a turn: "1861/MM/01" is turn MM
    // Tags of the factions: North NOR (its definition exists), South SOU, and two more.
    for (auto [UID, Tag] : {std::pair<int32_t, const char*>{8, "SOU"}, {9, "EAS"}, {10, "WES"}}) {
      TFactionDefStruc D;
      D.UID = UID;
      D.Name = Tag;
      D.FactionTag = Tag;
      FactionDefs->Add(std::make_unique<TFactionDef>(D));
    }
    East = AddRuleFaction(9, "East");
    West = AddRuleFaction(10, "West");
    for (TFaction* F : All()) {
      F->Owner = World->Factions.get();
      F->Attributes.Organization = 0;
      World->Relations.AddColumn(F->UID, RelationUnset);
    }
    World->Factions->World = World.get();
    World->WorldResearchDefs = &Defs;
    World->TurnNumber = 2;
    Log = std::make_unique<hosttest::THostLogFile>(P("hostlog.txt"));
    Game = std::make_unique<hosttest::TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    // Each faction's request faction: its own record, as the host keeps one when no orders
    // came.
    for (TFaction* F : All()) Request(F);
    ScriptCalls().clear();
    ClearLog();
  }
  void TearDown() override {
    Host.reset();
    Game.reset();
    Log.reset();
    rulResearches = Old[0];
    Verbosity_Tech = Old[1];
    FullDebug = Old[2];
    YearFirstTurn = OldYear;
    TurnsPerYear = OldTurnsPerYear;
    MakeScriptEngine = OldScripts;
    TOrdersTest::TearDown();
  }

  std::vector<TFaction*> All() const { return {North, South, East, West}; }

  TFaction* Request(TFaction* F) {
    auto R = std::make_unique<TFaction>();
    R->UID = F->UID;
    TFaction* P = R.get();
    Host->RequestFactions->Add(std::move(R));
    return P;
  }
  TFaction* RequestOf(TFaction* F) { return Host->RequestFactions->GetFactionByUID(F->UID, false); }

  // A progressive definition without keys, open from the first turn; the next UID.
  TResearchDef* Def(const std::string& Name = "") {
    auto D = std::make_unique<TResearchDef>();
    D->UID = Defs.Count();
    D->Name = Name.empty() ? "Item " + std::to_string(D->UID) : Name;
    D->Kind = 1;
    D->Progressive = true;
    TResearchDef* R = D.get();
    Defs.Add(D.release());
    return R;
  }
  static TResearchItem* Give(TFaction* F, const TResearchDef* D, int32_t Perc, int32_t KnownTurn = 1) {
    TResearchItem* I = F->Research.NewItem();
    I->UID = D->UID;
    I->Name = D->Name;
    I->Progress = Perc;
    I->TurnKnown = KnownTurn;
    if (Perc == 100) I->TurnMastered = KnownTurn;
    return I;
  }
  static int32_t Perc(TFaction* F, const TResearchDef* D) {
    const TResearchItem* I = F->Research.GetItemByUID(D->UID);
    return I ? I->Progress : -1;
  }
  static int32_t Messages(TFaction* F, int32_t SubType) {
    int32_t N = 0;
    for (int32_t K = 0; K < F->Events.Count(); ++K) N += F->Events.Get(K)->SubType == SubType ? 1 : 0;
    return N;
  }
  // Only North takes part: the others are of kind 3.
  void OnlyNorth() {
    for (TFaction* F : {South, East, West}) F->Attributes.Organization = 3;
  }
  void Relate(TFaction* A, TFaction* B, int32_t Value) { World->Relations.SetValueByKeys(Value, A->UID, B->UID); }
  bool Run() { return Host->CheckResearch(); }

  TResearchDefs Defs;
  forcestest::TRuleFaction *East = nullptr, *West = nullptr;
  std::unique_ptr<hosttest::THostLogFile> Log;
  std::unique_ptr<hosttest::TWorldGame> Game;
  std::unique_ptr<THost> Host;
  std::vector<bool> Old;
  int32_t OldYear = 0, OldTurnsPerYear = 0;
  TScriptEngineMaker OldScripts = nullptr;
};

TEST_F(ResearchPhaseTest, RuleOffDoesNothingAndNoDefinitionsOnlyLogTheFrame) {
  qortest::TRandomScript R;
  rulResearches = false;
  Def();
  EXPECT_TRUE(Run());
  EXPECT_EQ(Log->Text(), "");
  EXPECT_TRUE(R.Draws.empty());
  EXPECT_EQ(North->Research.Count(), 0);

  rulResearches = true;
  Defs.Clear();
  EXPECT_TRUE(Run());
  EXPECT_EQ(Log->Count("Starting CheckResearch"), 1);
  EXPECT_EQ(Log->Count("Ending CheckResearch"), 1);
  EXPECT_EQ(Log->Count("\n"), 2);
  EXPECT_NE(AllLog().find("Check Research"), std::string::npos);
  EXPECT_TRUE(R.Draws.empty());
}

TEST_F(ResearchPhaseTest, DateWindowIsOpenFromTheMinDateTurnThroughTheMaxDateTurn) {
  OnlyNorth();
  struct TCase {
    const char *Min, *Max;
    int32_t Turn;
    bool Open;
  } Cases[] = {{"1861/05/01", "9999/00/00", 4, false}, {"1861/05/01", "9999/00/00", 5, true},
               {"0000/00/00", "1861/05/01", 5, true},  {"0000/00/00", "1861/05/01", 6, false},
               {"1861/05/01", "1861/05/01", 5, true}};
  for (const TCase& C : Cases) {
    Defs.Clear();
    North->Research.Clear();
    TResearchDef* D = Def();
    D->MinDate = C.Min;
    D->MaxDate = C.Max;
    World->TurnNumber = C.Turn;
    ASSERT_TRUE(Run());
    EXPECT_EQ(North->Research.HasItem(D->UID), C.Open) << C.Min << " " << C.Max << " turn " << C.Turn;
  }
}

TEST_F(ResearchPhaseTest, FactionTests) {
  Verbosity_Tech = true;
  TResearchDef* D = Def();
  South->Attributes.Organization = 3;
  D->FactionTagMustBe.Add("nor");
  D->FactionTagMustBe.Add("Eas");
  D->FactionKindMustNotBe.AddInt(2);
  East->Attributes.Organization = 2;
  ASSERT_TRUE(Run());
  EXPECT_TRUE(North->Research.HasItem(D->UID));  // its tag in other letter case passes
  EXPECT_FALSE(South->Research.HasItem(D->UID));  // kind 3: never, and no trace
  EXPECT_EQ(Log->Count("SOU"), 0);
  EXPECT_FALSE(East->Research.HasItem(D->UID));
  EXPECT_EQ(Log->Count("FactionKindMustNotBe = False"), 1);
  EXPECT_FALSE(West->Research.HasItem(D->UID));
  EXPECT_EQ(Log->Count("FactionTagMustBe = False"), 1);
}

TEST_F(ResearchPhaseTest, ResearchTestsAskMasteryAndAnyKnowledge) {
  OnlyNorth();
  TResearchDef* A = Def();
  TResearchDef* B = Def();
  TResearchDef* NeedsA = Def();
  NeedsA->RIMustMaster.AddInt(A->UID);
  TResearchDef* NotB = Def();
  NotB->RIMustNotKnow.AddInt(B->UID);
  TResearchDef* Cycle = Def();
  Cycle->RIMustMaster.AddInt(Cycle->UID);
  TResearchDef* Unknown = Def();
  Unknown->RIMustMaster.AddInt(999);
  Give(North, A, 99);
  Give(North, B, 0);
  ASSERT_TRUE(Run());
  EXPECT_FALSE(North->Research.HasItem(NeedsA->UID));
  EXPECT_FALSE(North->Research.HasItem(NotB->UID));
  EXPECT_FALSE(North->Research.HasItem(Cycle->UID));
  EXPECT_FALSE(North->Research.HasItem(Unknown->UID));
}

TEST_F(ResearchPhaseTest, ANewItemGetsItsBaseModifiersAndFloorButNoBoost) {
  OnlyNorth();
  TResearchDef* D = Def("Steam");
  D->BasePerc = 10;
  D->BaseProg = 250;         // 2.5: 3 on a roll of 50 or less
  D->ModByEducation = 0;
  D->MinProg = 350;           // floor 4
  D->BoostBonus = 5000;
  D->BoostCost[astPHAsset1] = 1;  // a stock of the record itself
  North->SetAssetStock(astPHAsset1, 100);
  TFaction* Req = RequestOf(North);
  Give(Req, D, 0)->BoostActive = true;
  qortest::TRandomScript R;
  R.Dice({50});  // the base draw gives 3; the kind and education add 0
  ASSERT_TRUE(Run());
  const TResearchItem* I = North->Research.GetItemByUID(D->UID);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Progress, 14);  // 10 + max(3, 4)
  EXPECT_EQ(I->TurnKnown, 2);
  EXPECT_EQ(I->Name, "Steam");
  EXPECT_EQ(I->Kind, 1);
  EXPECT_FALSE(I->BoostActive);
  EXPECT_EQ(North->GetAssetStock(astPHAsset1), 100);
  EXPECT_EQ(Messages(North, 141), 1);
  EXPECT_EQ(R.Draws.size(), 3u);  // base, Organization, education: no boost
  // The next turn the boost is taken from the request and paid.
  World->TurnNumber = 3;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Perc(North, D), 68);  // 14 + max(2, 4) + 50
  EXPECT_EQ(North->GetAssetStock(astPHAsset1), 99);
  EXPECT_EQ(Messages(North, 141), 1);
}

TEST_F(ResearchPhaseTest, MinProgFloorRoundsHalvesToEven) {
  OnlyNorth();
  struct TCase {
    int32_t MinProg, Gain;
  } Cases[] = {{250, 2}, {350, 4}, {50, 0}, {150, 2}, {-250, -2}};
  for (const TCase& C : Cases) {
    Defs.Clear();
    North->Research.Clear();
    TResearchDef* D = Def();
    D->MinProg = C.MinProg;
    D->BaseProg = C.MinProg < 0 ? -1000 : 0;  // negative points reach the floor
    D->MinPerc = 0;
    Give(North, D, 50);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Perc(North, D), 50 + (C.MinProg < 0 ? -2 : C.Gain)) << C.MinProg;
  }
}

TEST_F(ResearchPhaseTest, AtMaxPercOnlyBoostAndAutoGiveRaiseTheItem) {
  OnlyNorth();
  TResearchDef* D = Def("Capped");
  D->MaxPerc = 40;
  D->BaseProg = 1000;
  D->MinProg = 1000;
  D->BoostBonus = 500;
  Give(North, D, 40);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Perc(North, D), 40);
  North->Research.GetItemByUID(D->UID)->BoostActive = true;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Perc(North, D), 45);
  // On its auto-give date it is mastered in the same pass, below its "MaxPerc" or not.
  D->AutoGiveDate = "1861/03/01";
  World->TurnNumber = 3;
  ASSERT_TRUE(Run());
  const TResearchItem* I = North->Research.GetItemByUID(D->UID);
  EXPECT_EQ(I->Progress, 100);
  EXPECT_EQ(I->TurnMastered, 3);
  EXPECT_FALSE(I->BoostActive);
  EXPECT_EQ(Messages(North, 142), 1);
}

TEST_F(ResearchPhaseTest, ANonProgressiveItemIsSettledByOneRoll) {
  OnlyNorth();
  TResearchDef* D = Def("Rumour");
  D->Progressive = false;
  for (int32_t Turn = 2; Turn <= 4; ++Turn) {
    World->TurnNumber = Turn;
    qortest::TRandomScript R;
    R.Dice({100, 100, 100, 1});  // base, kind, education; even the smallest roll is above 0 %
    ASSERT_TRUE(Run());
    EXPECT_FALSE(North->Research.HasItem(D->UID));
    EXPECT_EQ(R.Draws.back(), std::make_pair(100, 0));
  }
  EXPECT_EQ(Messages(North, 141), 3);
  // An auto-give date makes the roll pass.
  D->AutoGiveDate = "1861/05/01";
  World->TurnNumber = 5;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Perc(North, D), 100);
  EXPECT_EQ(Messages(North, 142), 1);
}

TEST_F(ResearchPhaseTest, AnItemCompleteAtDiscoveryIsMasteredWithItsScript) {
  MakeScriptEngine = &MakeRecordingScripts;
  OnlyNorth();
  TResearchDef* D = Def("Companies");
  D->Progressive = false;
  D->BasePerc = 100;
  D->Triggers = "Founding";
  D->TemplateFile = "ResearchTemplate.sct";
  qortest::TRandomScript R;
  ASSERT_TRUE(Run());
  const TResearchItem* I = North->Research.GetItemByUID(D->UID);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Progress, 100);
  EXPECT_EQ(I->TurnMastered, 2);
  EXPECT_EQ(Messages(North, 141), 1);
  EXPECT_EQ(Messages(North, 142), 1);
  ASSERT_EQ(ScriptCalls().size(), 1u);
  EXPECT_EQ(ScriptCalls()[0].Event, "Founding");
  EXPECT_EQ(ScriptCalls()[0].Values, (std::vector<std::string>{"NOR", "NOR"}));
  EXPECT_EQ(R.Draws.size(), 1u);  // the base draw only
  // Mastered: never touched again.
  ASSERT_TRUE(Run());
  EXPECT_EQ(ScriptCalls().size(), 1u);
  EXPECT_EQ(Messages(North, 142), 1);
}

TEST_F(ResearchPhaseTest, ABoostThatCannotBePaidStaysRequested) {
  OnlyNorth();
  TResearchDef* D = Def();
  D->BoostBonus = 1000;
  D->BoostCost[astPHAsset1] = 50;
  Give(North, D, 20);
  // The request's own figures are the player's copy: only its boost flag counts.
  TResearchItem* Asked = Give(RequestOf(North), D, 90, 0);
  Asked->BoostActive = true;
  Asked->Name = "Forged";
  North->SetAssetStock(astPHAsset1, 10);
  ASSERT_TRUE(Run());
  TResearchItem* I = North->Research.GetItemByUID(D->UID);
  EXPECT_EQ(I->Progress, 20);
  EXPECT_TRUE(I->BoostActive);
  EXPECT_EQ(I->Name, "Item 0");
  EXPECT_EQ(I->TurnKnown, 1);
  EXPECT_EQ(North->GetAssetStock(astPHAsset1), 10);
  Asked->BoostActive = false;  // a request never lowers the flag
  North->SetAssetStock(astPHAsset1, 60);
  World->TurnNumber = 3;
  ASSERT_TRUE(Run());
  EXPECT_EQ(I->Progress, 30);
  EXPECT_EQ(North->GetAssetStock(astPHAsset1), 10);
}

TEST_F(ResearchPhaseTest, MasteryCountsForHigherDefinitionsAndLaterFactions) {
  for (TFaction* F : {East, West}) F->Attributes.Organization = 3;
  Relate(North, South, 50);
  // North masters A on its auto-give date; B asks for A, and North reaches 100 on B in the
  // same pass; South, after North in the list, then finds North a friendly monopoly of B.
  TResearchDef* A = Def("First");
  A->FactionTagMustBe.Add("NOR");
  A->AutoGiveDate = "1861/02/01";
  TResearchDef* B = Def("Second");
  B->RIMustMaster.AddInt(A->UID);
  B->MinProg = 500;
  B->ModByFriendlyMonopol = {700, 0};
  Give(North, B, 95);
  Give(South, A, 100);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Perc(North, A), 100);
  EXPECT_EQ(Perc(North, B), 100);
  EXPECT_EQ(North->Research.GetItemByUID(B->UID)->TurnMastered, 2);
  EXPECT_EQ(Perc(South, B), 7);  // max(the monopoly's 7, the floor's 5)
}

// ---- the modifier terms ----

class ResearchModifierTest : public ResearchPhaseTest {
protected:
  void SetUp() override {
    ResearchPhaseTest::SetUp();
    OnlyNorth();
    D = Def("Mods");
    Item = Give(North, D, 10);
  }
  // The points one pass gives North's item (no floor, no boost).
  int32_t Points() {
    const int32_t Before = Item->Progress;
    EXPECT_TRUE(Run());
    return Item->Progress - Before;
  }
  TResearchDef* D = nullptr;
  TResearchItem* Item = nullptr;
};

TEST_F(ResearchModifierTest, ADefinitionWithoutKeysDrawsForAttributesInRangeAndEducation) {
  Verbosity_Tech = true;
  North->Attributes.Tech = 1;
  North->Attributes.Trade = 3;  // Trade has levels 0 .. 2
  North->Attributes.Military = 2;
  qortest::TRandomScript R;
  EXPECT_EQ(Points(), 0);
  // Base, Tech, Military, Organization (kind 0), education.
  EXPECT_EQ(R.Draws.size(), 5u);
  for (const auto& Dr : R.Draws) EXPECT_EQ(Dr.first, 100);
  EXPECT_EQ(Log->Count("ModBy"), 0);
}

TEST_F(ResearchModifierTest, AttributeAmountsByLevel) {
  Verbosity_Tech = true;
  D->ModByFacAttribute.setModFatTech(1, 250);
  D->ModByFacAttribute.setModFatGovernment(2, -300);
  D->ModByFacAttribute.setModFatTrade(2, 900);
  North->Attributes.Tech = 1;
  North->Attributes.Government = 2;
  North->Attributes.Trade = 3;  // out of range: nothing
  qortest::TRandomScript R;
  R.Dice({100, 1, 100, 100});  // base 0; Tech 2.5 -> 3; Government -3; Organization 0
  EXPECT_EQ(Points(), 0);
  EXPECT_EQ(Log->Count("ModByFacAttribute: Tech Progress:"), 1);
  EXPECT_EQ(Log->Count("ModByFacAttribute: Government Progress -3"), 1);
}

TEST_F(ResearchModifierTest, RelationCases) {
  for (TFaction* F : {South, East, West}) F->Attributes.Organization = 0;
  // The others meet no requirement of their own: only North researches.
  D->FactionTagMustBe.Add("NOR");
  Relate(North, South, 50);   // ally
  Relate(North, East, -50);   // enemy
  Relate(North, West, -50);   // enemy
  struct TCase {
    std::vector<TFaction*> Masters;
    int32_t Expected, Draws;  // draws of the relation term
  } Cases[] = {
      {{}, 0, 2},                 // nobody: friendly + neutral, two draws of 0
      {{South}, 4, 1},            // friendly monopoly
      {{East}, 3, 1},             // hostile monopoly
      {{East, West}, 5, 1},       // hostile only: min(2 x 300, 500)
      {{South, East}, 2, 2},      // one ally, one enemy: friendly + neutral
  };
  D->ModByFriendlyFaction = {200, 1000};
  D->ModByFriendlyMonopol = {400, 0};
  D->ModByHostileMonopol = {300, 0};
  D->ModByHostileFactionOnly = {300, 500};
  D->ModByNeutralFaction = {100, 1000};
  for (const TCase& C : Cases) {
    for (TFaction* F : {South, East, West}) F->Research.Clear();
    for (TFaction* F : C.Masters) Give(F, D, 100);
    Item->Progress = 10;
    qortest::TRandomScript R;
    EXPECT_EQ(Points(), C.Expected) << C.Masters.size();
    EXPECT_EQ(R.Draws.size(), 1u + C.Draws + 2u) << C.Masters.size();  // base, term, Organization, education
  }
  // All six values 0: nobody is counted, nothing drawn.
  D->ModByFriendlyFaction = D->ModByFriendlyMonopol = D->ModByHostileMonopol = D->ModByHostileFactionOnly =
      D->ModByNeutralFaction = {0, 1000};
  qortest::TRandomScript R;
  EXPECT_EQ(Points(), 0);
  EXPECT_EQ(R.Draws.size(), 3u);
}

TEST_F(ResearchModifierTest, StructureLevelsAreSummedAndCapped) {
  Verbosity_Tech = true;
  StrucDefs->Get(sdFort)->Attributes = "*Works*";
  Build(North, 1, sdFort, 1);
  Build(North, 2, sdFort, 2);
  Build(North, 3, sdFort, 4);
  Build(North, 4, sdCity, 9);  // no attribute
  D->ModByStrucLevel.Add("*Works*", 10, 50, 2);
  D->ModByMaxStruc.Add(25, "*Works*");
  for (int32_t Roll : {50, 51}) {
    Item->Progress = 10;
    qortest::TRandomScript R;
    R.Dice({100, 100, 100, Roll, 100});  // base, Organization, education, the sum, the highest
    EXPECT_EQ(Points(), (Roll <= 50 ? 1 : 0) + 1) << Roll;
  }
  EXPECT_EQ(Log->Count("ModByStrucLevel (%/100) 50"), 2);
  EXPECT_EQ(Log->Count("ModByMaxStrucLevel (%/100) 100"), 2);
}

TEST_F(ResearchModifierTest, ElementsAndCombatHits) {
  Verbosity_Tech = true;
  TModel* Inf = Models->Get(0);
  Inf->Family = 4;
  Inf->Attributes = "*Infantry*|*Line*";
  StackIn(North, 5, {0, 0});  // two brigades: two line infantry each, and guns
  EXPECT_EQ(North->CountGroupElements(TCodeSet().set(4)), 4);
  EXPECT_EQ(North->CountElementsWithAttribute("*INFANTRY*"), 4);
  D->ModBySUFamilyNb.Add(4, 100);
  D->ModBySUAttrNb.Add(50, "*infantry*");
  D->ModBySUAttribCbt.Add(10, "*Infantry*");
  D->ModBySUFamilyCbt.Add(4, 20);
  EXPECT_EQ(Points(), 4 + 2);  // no battle this turn: the combat terms give 0
  EXPECT_EQ(Log->Count("ModBySUAttribCbt Attribute: *Infantry* Progress: 0"), 1);
  North->History.AddAttribCbt("*Infantry*|*Line*", 30);
  North->History.AddFamilyCbt(4, 10);
  EXPECT_EQ(Points(), 4 + 2 + 3 + 2);
}

TEST_F(ResearchModifierTest, ProductsBeyond32BitsAreHeldWithAReport) {
  TModel* Inf = Models->Get(0);
  Inf->Family = 4;
  StackIn(North, 5, {0});
  D->ModBySUFamilyNb.Add(4, INT32_MAX);
  D->ModByEducation = INT32_MIN;
  D->MaxPerc = 100;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Item->Progress, 100);
  EXPECT_GE(Log->Count("exceeds 32 bits"), 1);
}

TEST_F(ResearchModifierTest, BadDefinitionsAreReadAsWrittenWithoutFailing) {
  D->MinPerc = 80;
  D->MaxPerc = 30;
  D->MinDate = "1861";  // another length: the turn of a short date is 1
  D->ModByStrucLevel.Add("", INT32_MIN, INT32_MIN, INT32_MIN);
  D->ModBySUFamilyNb.Add(-7, 5);
  D->ModBySUFamilyCbt.Add(999, -5);
  D->BaseProg = -100000;
  EXPECT_TRUE(Run());
  EXPECT_EQ(Item->Progress, 80);  // below "MaxPerc" no more; raised to "MinPerc"
}

}  // namespace
