// The host's national points (engagement points, diplomats), the end-of-turn resets and
// drifts, the factions' history and the scenario's event script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UMerchandise.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/host/preturn_fixture.h"

namespace {

using namespace hosttest;

// Runs single phases of the host on a small world with two factions, North and South, and checks
// the values and log lines they leave. A test sets faction fields and global rules, calls one
// phase, then reads the factions back. Where a phase draws dice, a script fixes them in order, so
// each value belongs to one known roll. The event tests put a second host over a game whose script
// engine only notes what it is asked to run. Rules and folders are globals shared between tests,
// so several are saved and put back.
class ResetsTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    World->LastTurn = 1000;  // the scenario goes on: no faction is decided by its end
  }
  // The definition behind North, found by UID 7. Tests change it where a rule such as IsMajor or
  // WarWeariness sits on the definition and not on the faction.
  TFactionDef* NorthDef() { return FactionDefs->FindByUID(7); }
};

// ---- national points ----------------------------------------------------------------------------

TEST_F(ResetsTest, EngagementPointsComeFromTheVPAndObjectivesOfMajorFactions) {
  // The first value is a percentage of the held VP: 7 * 50 / 100 = 3.5, rounded to 4. The second
  // multiplies the summed classes of the held objectives.
  eptEngagementPtsStrat = 50;
  eptEngagementPtsObj = 2;
  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
    F->SetEP(10);
    F->RegionVPHeld = 7;  // round(3.5) = 4
    // Three held means the first three entries of the list below count, so region 8 adds nothing
    // although its value is 10.
    F->ObjectivesHeld = 3;
    // Classes of the first three values, whichever regions are held: 0 + 2 + 3.
    F->Objectives.Add(5, 0);
    F->Objectives.Add(6, 3);
    F->Objectives.Add(7, 10);
    F->Objectives.Add(8, 10);
  }
  // Both factions got the same inputs, so this flag alone explains why North stays at 10 while
  // South reaches 24.
  NorthDef()->IsMajor = false;
  ASSERT_TRUE(Host->CheckEngagementPtsGain());
  EXPECT_EQ(North->GetEP(), 10) << "a minor faction gets none";
  EXPECT_EQ(South->GetEP(), 10 + 4 + 5 * 2);
  // One pair of lines covers the whole phase, not one pair for each faction.
  EXPECT_EQ(Log->Count("Starting CheckEngagementPtsGain"), 1);
  EXPECT_EQ(Log->Count("Ending CheckEngagementPtsGain"), 1);
}

TEST_F(ResetsTest, DiplomatsAccrueEveryTwelfthTurnOfTheYearUpToTheCap) {
  rulDiplomacyMode = 2;
  const int32_t OldTurns = TurnsPerYear;
  // Both year lengths expect the same turns, which shows that the step of twelve turns does not
  // stretch with a longer year.
  for (const int32_t Year : {12, 48}) {
    SCOPED_TRACE(Year);
    TurnsPerYear = Year;
    std::vector<int32_t> Ran;
    for (int32_t T = 2; T <= 50; ++T) {
      World->TurnNumber = T;
      // The phase returns true whether or not anything accrues, and the log count keeps growing,
      // so a rise in the count is what tells that it ran on this turn.
      const int32_t Before = Log->Count("Starting CheckDiplomatsGain");
      ASSERT_TRUE(Host->CheckDiplomatsGain());
      if (Log->Count("Starting CheckDiplomatsGain") > Before) Ran.push_back(T);
    }
    EXPECT_EQ(Ran, (std::vector<int32_t>{13, 25, 37, 49}));
  }
  TurnsPerYear = OldTurns;
  // The faction's gain, then the cap holds the stock.
  World->TurnNumber = 13;
  North->FacMods.FillKind(154, 150);
  North->FacMods.FillKind(155, 30);
  // Kind 153 is the cap on the stock: 10 here, lowered to 5 further down.
  North->FacMods.FillKind(153, 10);
  North->SetDiplomat(4);
  const int32_t Gain = North->GetDiplomatsGain();
  // The expected stock is built from this gain, so a gain of 0 would let the check pass without
  // anything accruing.
  ASSERT_GT(Gain, 0);
  ASSERT_TRUE(Host->CheckDiplomatsGain());
  EXPECT_EQ(North->GetDiplomat(), 4 + Gain);
  // From 9 any gain of 1 or more reaches the cap, so the result is 10 whatever the exact gain.
  North->SetDiplomat(9);
  ASSERT_TRUE(Host->CheckDiplomatsGain());
  EXPECT_EQ(North->GetDiplomat(), 10);
  North->FacMods.FillKind(153, 5);
  ASSERT_TRUE(Host->CheckDiplomatsGain());
  EXPECT_EQ(North->GetDiplomat(), 5) << "a stock above the cap loses the excess";
  // Without diplomacy nothing accrues and nothing is logged.
  rulDiplomacyMode = 1;
  ClearLog();
  // The turn is still 13, on which diplomats accrued above, so only the changed mode can keep the
  // log and the stock still.
  const int32_t Before = Log->Count("CheckDiplomatsGain");
  ASSERT_TRUE(Host->CheckDiplomatsGain());
  EXPECT_EQ(Log->Count("CheckDiplomatsGain"), Before);
  EXPECT_EQ(North->GetDiplomat(), 5);
}

// ---- the resets ---------------------------------------------------------------------------------

TEST_F(ResetsTest, RollingStockWearsByThreeAndOnePercentRoundedToEven) {
  struct TCase {
    int32_t Rail, River, RailLeft, RiverLeft;
  };
  // Rail keeps 97 % and river 99 %. Rail 33 gives 32.01, so 32; rail 50 gives 48.5, so 48; river
  // 50 gives 49.5, so 50; river 150 gives 148.5, so 148. A river stock of 1 gives 0.99 and stays
  // 1, so it never wears away.
  for (const TCase C : {TCase{33, 50, 32, 50}, TCase{50, 150, 48, 148}, TCase{0, 1, 0, 1}}) {
    North->SetRail(C.Rail);
    North->SetTrspt(C.River);
    ASSERT_TRUE(Host->GroupsResets());
    EXPECT_EQ(North->GetRail(), C.RailLeft) << C.Rail;
    EXPECT_EQ(North->GetTrspt(), C.RiverLeft) << C.River;
  }
  EXPECT_EQ(Log->Count("Ending GroupsResets"), 3);
}

// The dice of a turn's end for North alone (South holds nothing that draws first): its
// prisoners, then its excess morale, then its inflation.
TEST_F(ResetsTest, PrisonersMoraleVPAndInflationDrift) {
  struct TCase {
    const char* What;
    int32_t Prisoners, Morale, VP, Inflation, VPDecay;
    bool Decided;
    std::vector<int32_t> Dice;  // North's: prisoners, morale, inflation; then South's two
    int32_t PrisonersLeft, MoraleLeft, VPLeft, InflationLeft, Messages;
  };
  // The number of dice differs by row. The prisoner die is drawn only when there are prisoners,
  // and a decided faction draws no morale die, so its row has one die for North. At morale 100 the
  // die is still drawn but has no excess to beat; at 120 the excess is 20, so 20 erodes and 21
  // does not.
  const TCase Cases[] = {
      {"150 prisoners lose 2 on a die of 50", 150, 100, 0, 0, 0, false, {50, 1, 1, 100, 100}, 148, 100, 0, 0, 0},
      {"150 prisoners lose 1 on a die of 51", 150, 100, 0, 0, 0, false, {51, 1, 1, 100, 100}, 149, 100, 0, 0, 0},
      {"morale at 100 never erodes", 0, 100, 0, 0, 0, false, {1, 1, 100, 100}, 0, 100, 0, 0, 0},
      {"morale 120 erodes on a die of 20", 0, 120, 0, 0, 0, false, {20, 1, 100, 100}, 0, 119, 0, 0, 0},
      {"morale 120 holds on a die of 21", 0, 120, 0, 0, 0, false, {21, 1, 100, 100}, 0, 120, 0, 0, 0},
      {"modifier 13 at 50 turns 1000 VP into 950", 0, 100, 1000, 0, 50, false, {100, 1, 100, 100}, 0, 100, 950, 0, 0},
      {"inflation recovers on a die at most its value", 0, 100, 0, 5, 0, false, {100, 5, 100, 100}, 0, 100, 0, 4, 1},
      {"and not above it", 0, 100, 0, 5, 0, false, {100, 6, 100, 100}, 0, 100, 0, 5, 0},
      {"a decided faction keeps morale and VP, its inflation recovers", 0, 150, 1000, 5, 50, true, {5, 100, 100}, 0,
       150, 1000, 4, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    North->Events.Clear();
    // Rows without prisoners add no "SOU" entry, so one left by an earlier row would stay, draw a
    // die and shift all later rolls.
    North->FacVars.Clear();
    if (C.Prisoners) North->AddFacVar("SOU", C.Prisoners);
    North->SetMorale(C.Morale);
    North->SetVP(C.VP);
    North->SetInflation(C.Inflation);
    North->InflationLevel = C.Inflation;  // the working value, as the game-actor phase loads it
    North->FacMods.FillKind(13, C.VPDecay);
    rulNationalMorale = 2;
    North->IntLine[11] = C.Decided ? 1 : 0;  // sudden death: decided at once
    // The decided row has morale 150, above 140; no morale in the table comes near the 1000 of the
    // other rows.
    North->IntLine[21] = C.Decided ? 140 : 1000;
    // South has no excess morale, so its dice of 100 change nothing and only fill its two places
    // in the order.
    South->SetMorale(100);
    qortest::TRandomScript S;
    for (int32_t D : C.Dice) S.Dice({D});
    ASSERT_TRUE(Host->GroupsResets());
    // A die too many or too few would hand later rolls to the wrong check, so the number of draws
    // is tested besides the values.
    EXPECT_EQ(S.Draws.size(), C.Dice.size());
    EXPECT_EQ(North->GetFacVar("SOU"), C.PrisonersLeft);
    EXPECT_EQ(North->GetMorale(), C.MoraleLeft);
    EXPECT_EQ(North->GetVP(), C.VPLeft);
    EXPECT_EQ(North->GetInflation(), C.InflationLeft);
    EXPECT_EQ(Events(North, 27), C.Messages);
  }
}

TEST_F(ResetsTest, WarWearinessAndResilienceOnlyWithAStrongestEnemy) {
  NorthDef()->WarWeariness = 2;
  // Adds 1 to the 2 of the definition, which makes the 3 points of weariness expected below.
  North->FacMods.FillKind(11, 1);
  North->SetMorale(90);
  qortest::TRandomScript S;
  // At peace: the excess-morale die and the inflation die only.
  S.Dice({1, 100, 100, 100});
  ASSERT_TRUE(Host->GroupsResets());
  EXPECT_EQ(North->GetMorale(), 90);
  // At war: 3 points of weariness, then one resilience die above the morale.
  North->StrongestEnemy = South;
  // The first die finds no excess morale. Weariness takes 90 to 87, the 99 lies above that and
  // gives 1 back, so 88 remains. The third die is for inflation, the last two are South's, which
  // still draws as at peace.
  S.Dice({1, 99, 100, 100, 100});
  ASSERT_TRUE(Host->GroupsResets());
  EXPECT_EQ(North->GetMorale(), 90 - 3 + 1);
}

TEST_F(ResetsTest, StacksLoseTheOrdersAndValuesOfTheTurn) {
  // A naval stack in a harbour of the sea region, inside and entrenched.
  TModel* Ship = AddModel("Frigate", 2, 4, 50);
  TGroup* Fleet = Army(North, 13, {AddSingleDef("Frigate", Ship->UID)});
  Fleet->InCS = 1;
  Fleet->Entrenchment = 3;
  // A land stack in ambush, its cohesion above a maximum that fell.
  TGroup* Ambush = Army(North, 3, {Line});
  // The two postures must differ, or the return to the starting one could not be seen.
  Ambush->InitialPosture = 2;
  Ambush->Posture = 0;
  Ambush->SpecOrders.AddInt(8);
  Ambush->Surprise = 30;
  Ambush->ReserveCommitDay = 4;
  Ambush->HasBombarded = 1;
  TSubUnit* E = Ambush->Get(0)->Get(0);
  // Seven above the maximum, so the reset has to cut the value down and not merely leave it alone.
  E->Cohesion = E->MaxCohesion() + 7;
  Ambush->Get(0)->StratMoveTarget = 5;
  // An empty stack goes.
  TGroup* Empty = Army(North, 4, {});
  // Makes sure the stack is empty before the phase, as that is the reason for its removal.
  ASSERT_EQ(Empty->Count(), 0);
  North->IntLine[29] = 3;
  qortest::TRandomScript S;
  ASSERT_TRUE(Host->GroupsResets());
  EXPECT_EQ(Fleet->InCS, 0);
  EXPECT_EQ(Fleet->Entrenchment, 0);
  EXPECT_EQ(Ambush->Posture, 2) << "back to the posture of the turn's start";
  EXPECT_EQ(Ambush->Surprise, 0);
  EXPECT_EQ(Ambush->ReserveCommitDay, 0);
  EXPECT_EQ(Ambush->HasBombarded, 0);
  EXPECT_EQ(E->GetCohesion(), E->MaxCohesion());
  EXPECT_EQ(Ambush->Get(0)->StratMoveTarget, -1);
  EXPECT_EQ(Ambush->Get(0)->GarrisonRegion, -1);
  // The fleet and the ambush remain. Empty has left the list, so its pointer is not used after the
  // phase.
  EXPECT_EQ(North->Groups.Count(), 2);
  EXPECT_EQ(North->IntLine[29], 0);
}

// ---- history --------------------------------------------------------------------------------------

TEST_F(ResetsTest, HistoryRecordsEveryStockButThoseAtZero) {
  TMerchandises Merchs(P("nomerchandises"));
  for (int32_t I = 0; I < 3; ++I) {
    auto M = std::make_unique<TMerchandise>();
    M->UID = I;
    M->Name = "M" + std::to_string(I);
    Merchs.Add(std::move(M));
  }
  // Gives each asset tag the merchandise UID of the same number, so the stocks set below are found
  // under UIDs 0 to 2.
  for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = T;
  World->WorldMerchandises = &Merchs;
  World->TurnNumber = 1;
  North->Resources.Clear();
  North->SetResource(0, 40);
  North->SetResource(2, 5);
  ASSERT_TRUE(Host->DoFactionHistory());
  // The catalogue is a local of this test, so the world must let go of it before it is destroyed.
  World->WorldMerchandises = nullptr;
  ASSERT_FALSE(North->History.TurnData.empty());
  // Slots are indexed by turn, so turn 1 needs at least two entries.
  ASSERT_GE(North->History.TurnData.size(), 2u);
  const THistorySlot* Slot = North->History.TurnData[1].get();  // the slot of turn 1
  ASSERT_NE(Slot, nullptr);
  EXPECT_EQ(Slot->GetValue(0), 40);
  EXPECT_FALSE(Slot->ContainsKey(1)) << "a stock of 0 records nothing";
  EXPECT_EQ(Slot->GetValue(2), 5);
}

// ---- the event script -------------------------------------------------------------------------------

// A script engine that notes what it was asked to run and whether new leaders were being
// randomized meanwhile.
class TNotingEngine : public TScriptRunner {
public:
  std::vector<std::string> Loaded;
  int32_t Runs = 0;
  bool RandomizingInRun = false;
  bool LoadFromFile(const std::string& FileName) override {
    Loaded.push_back(FileName);
    return true;
  }
  int32_t Parse(const std::string&) override {
    ++Runs;
    // The flag is lowered again by the time the phase returns, so it has to be read here, during
    // the run.
    RandomizingInRun = RandomizeNewLeaders;
    return 0;
  }
  void TriggerEvent(const std::string&, const std::string&, const std::vector<std::string>&,
                    const std::vector<std::string>&, const std::string&) override {}
  void WorldReplaced() override {}
  TRegion* SelectRegionInArea(TFaction&, int32_t, const std::string&, const TRegionPickRule&) override {
    return nullptr;
  }
};

class TScenarioGame : public TWorldGame {
public:
  using TWorldGame::TWorldGame;
  TNotingEngine Engine;
  std::string Scenario, StartFile;
  // Counts of pushes and pops, compared to show that the busy cursor is taken down on every path,
  // also when no script runs.
  int32_t Cursors = 0, Pops = 0;
  TScriptRunner* GetScriptEngine() override { return &Engine; }
  std::string GetScenarioName() const override { return Scenario; }
  std::string GetStartScenarioFile() const override { return StartFile; }
  void PushBusyCursor() override { ++Cursors; }
  void PopCursor() override { ++Pops; }
};

// Adds a host over TScenarioGame and a folder with two scripts, Spring and Campaign. The base
// class's own host and world stay in place beneath them.
class EventsTest : public ResetsTest {
protected:
  void SetUp() override {
    ResetsTest::SetUp();
    OldEvents = EventsFolder;
    OldExt = ExtScript;
    namespace fs = std::filesystem;
    fs::create_directories(P("Events"));
    EventsFolder = P("Events");
    ExtScript = "sct";
    for (const char* Name : {"Spring", "Campaign"}) std::ofstream(P("Events/" + std::string(Name) + ".sct")) << "\n";
    // This script lies one level above the events folder. It exists, so "../Outside" fails because
    // of its name and not for want of a file.
    std::ofstream(P("Outside.sct")) << "\n";
    Scen = std::make_unique<TScenarioGame>(*World);
    ScenHost = std::make_unique<THost>(*Scen);
  }
  void TearDown() override {
    // The host refers to the game, so it goes first; both go before the base class takes down the
    // world they use.
    ScenHost.reset();
    Scen.reset();
    EventsFolder = OldEvents;
    ExtScript = OldExt;
    RandomGenerals = 0;
    ResetsTest::TearDown();
  }
  std::string OldEvents, OldExt;
  std::unique_ptr<TScenarioGame> Scen;
  std::unique_ptr<THost> ScenHost;
};

TEST_F(EventsTest, TheScenarioFileNamesTheScriptElseTheHeadersScenarioName) {
  struct TCase {
    const char* What;
    std::string StartFile, Scenario;
    std::string Runs;  // the base name of the script run, '' none
  };
  // The base name of the scenario file is tried first, then the header's name. In the first row
  // both scripts exist, so running Spring proves the order; its backslashes must also be split as
  // a path. Autumn has no script and falls back to Campaign.
  const std::vector<TCase> Cases = {
      {"started from Spring.scn", "C:\\games\\Scens\\Spring.scn", "Campaign", "Spring"},
      {"no scenario file: the header's name", "", "Campaign", "Campaign"},
      {"a scenario file without script: the header's name", "/games/Autumn.scn", "Campaign", "Campaign"},
      {"neither has a script", "", "Winter", ""},
      {"a name with a folder is refused", "", "../Outside", ""},
      {"a name with a separator is refused", "", "Sub\\Campaign", ""},
      {"a parent is refused", "", "..", ""},
      {"a name of 10,000 characters is refused", "", std::string(10000, 'a'), ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Scen->Engine.Loaded.clear();
    Scen->Engine.Runs = 0;
    Scen->StartFile = C.StartFile;
    Scen->Scenario = C.Scenario;
    // A missing script or a refused name is no error: the phase still succeeds and the turn goes
    // on.
    ASSERT_TRUE(ScenHost->CheckEvents());
    if (C.Runs.empty()) {
      EXPECT_EQ(Scen->Engine.Runs, 0);
    } else {
      ASSERT_EQ(Scen->Engine.Loaded.size(), 1u);
      EXPECT_NE(Scen->Engine.Loaded[0].find(C.Runs + ".sct"), std::string::npos) << Scen->Engine.Loaded[0];
      EXPECT_EQ(Scen->Engine.Runs, 1);
    }
  }
  // The log is not cleared between rows, so the total shows one pair of lines per row, with or
  // without a script.
  EXPECT_EQ(Log->Count("Starting CheckEvents"), static_cast<int32_t>(Cases.size()));
  EXPECT_EQ(Log->Count("Ending CheckEvents"), static_cast<int32_t>(Cases.size()));
  EXPECT_EQ(Scen->Cursors, static_cast<int32_t>(Cases.size()));
  EXPECT_EQ(Scen->Pops, Scen->Cursors);
}

TEST_F(EventsTest, NewLeadersAreRandomizedOnlyWhileTheScriptRunsUnderRandomGenerals) {
  Scen->Scenario = "Campaign";
  // Level 0 leaves the flag down during the run and level 2 raises it; after either run it must be
  // down again.
  for (const int32_t Level : {0, 2}) {
    RandomGenerals = Level;
    ASSERT_TRUE(ScenHost->CheckEvents());
    EXPECT_EQ(Scen->Engine.RandomizingInRun, Level > 0);
    EXPECT_FALSE(RandomizeNewLeaders);
  }
}

TEST_F(EventsTest, TheBusyFlagKeepsTheExportFromSteppingTheHosting) {
  ScenHost->Hosting = true;
  ScenHost->Day = 0;
  ScenHost->SetBusy(true);
  // A second call with the same value must leave the flag up, so it is set and not toggled.
  ScenHost->SetBusy(true);
  EXPECT_TRUE(ScenHost->Busy);
  // A step refused while busy still returns true; the unchanged day is what shows that nothing was
  // hosted.
  EXPECT_TRUE(ScenHost->StepFromExport());
  EXPECT_EQ(ScenHost->Day, 0) << "no day while busy";
  ScenHost->SetBusy(false);
  ScenHost->Hosting = false;  // outside hosting a step does nothing either
  EXPECT_TRUE(ScenHost->StepFromExport());
}

}  // namespace
