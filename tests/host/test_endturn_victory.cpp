// The host's victory phase: the victory points of the turn and the morale floor, the own
// conditions under the victory rules, the last turn's ranking, the settlement of the other
// factions by their alliances, the ending messages, and the reminders once the game is over.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/ULocalize.h"
#include "factions/UGameEvent.h"
#include "regions/UStructures.h"
#include "tests/host/endturn_fixture.h"

namespace {

using namespace hosttest;
using qortest::TRandomScript;

constexpr int32_t VPRegion = 3;

class Victory : public TEndTurnTest {
protected:
  void SetUp() override {
    TEndTurnTest::SetUp();
    OldRule = rulNationalMorale;
    rulNationalMorale = 1;
    East = AddFaction(9, "East");
    East->Owner = World->Factions.get();
    East->SetFactionKind(3);
    World->Relations.AddColumn(East->UID, RelationUnset);
    Relate(East, North, 0);
    Relate(East, South, 0);
    for (TFaction* F : All()) {
      F->SetVP(0);
      F->SetMorale(100);
    }
  }
  void TearDown() override {
    rulNationalMorale = OldRule;
    TEndTurnTest::TearDown();
  }
  std::vector<TFaction*> All() { return {North, South, East}; }
  void Relate(TFaction* A, TFaction* B, int32_t Value) {
    World->Relations.SetValueByKeys(Value, A->UID, B->UID);
    for (TFaction* F : All()) F->UpdateRelationLists();
  }
  // The faction holds a region of VP victory points by its city there.
  void HoldVP(TFaction* F, int32_t VP, int32_t Region = VPRegion) {
    Build(F, Region, forcestest::sdCity, 1, "Keep");
    Cmn(Region)->VP = VP;
    World->RegionCmns->Update(Region, 16);
  }
  std::vector<int32_t> States() {
    std::vector<int32_t> S;
    for (TFaction* F : All()) S.push_back(F->IntLine[ilVictoryState]);
    return S;
  }
  static std::string EndText(const std::string& Title) { return Title + "|2|The text|Image.png|7|"; }
  int32_t OldRule = 1;
  TFaction* East = nullptr;
};

TEST_F(Victory, EachTurnTheGainIsAddedAndMoraleRaisedTo100ButNotForKind3) {
  HoldVP(North, 4);
  North->SetVP(10);
  North->SetMorale(80);
  South->SetMorale(120);
  East->SetMorale(50);
  HoldVP(East, 6, VPRegion + 1);
  TRandomScript Draws;
  ASSERT_TRUE(Host->CheckVictory());
  EXPECT_TRUE(Draws.Draws.empty());
  EXPECT_EQ(North->GetVP(), 14);
  EXPECT_EQ(South->GetVP(), 0);
  EXPECT_EQ(North->GetMorale(), 100);
  EXPECT_EQ(South->GetMorale(), 120);  // a floor, not a cap
  EXPECT_EQ(East->GetMorale(), 50);
  // Before the last turn and without sudden death nobody is decided.
  EXPECT_EQ(States(), (std::vector<int32_t>{0, 0, 0}));
  for (TFaction* F : All()) EXPECT_EQ(F->Events.Count(), 0);
  EXPECT_EQ(Log->Count("Starting CheckVictory"), 1);
  EXPECT_EQ(Log->Count("Ending CheckVictory"), 1);
  EXPECT_EQ(World->IsGameOver(), 0);
}

TEST_F(Victory, AtTheLastTurnStrictlyTheMostVPWinsAndTheOthersAreSettledByAlliance) {
  struct TCase {
    const char* Name;
    int32_t NorthVP, SouthVP, EastToNorth;
    std::vector<int32_t> States;
  } Cases[] = {
      {"North ahead, East allied to it", 50, 40, 90, {5, 3, 5}},
      {"North ahead, East neutral", 50, 40, 0, {5, 3, 2}},
      // A tie: both lose on points; with no winner East is settled against the first of the
      // fewest points, North.
      {"a tie, East at war with North", 40, 40, -50, {3, 3, 1}},
      {"a tie, East allied to North", 40, 40, 90, {3, 3, 3}},
      {"a tie, East neutral", 40, 40, 0, {3, 3, 5}},
  };
  // Held regions worth no more than 0 never meet a requirement of 1000: points decide.
  North->IntLine[10] = South->IntLine[10] = 1000;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    World->TurnNumber = World->LastTurn;
    for (TFaction* F : All()) {
      F->IntLine[ilVictoryState] = 0;
      F->Events.Clear();
    }
    North->SetVP(C.NorthVP);
    South->SetVP(C.SouthVP);
    East->SetVP(1000);  // kind 3: never counted
    Relate(East, North, C.EastToNorth);
    ASSERT_TRUE(Host->CheckVictory());
    EXPECT_EQ(States(), C.States);
    EXPECT_EQ(East->GetVP(), 1000);
  }
  EXPECT_EQ(CountLines({"THost.CheckVictory", "Faction North qualify has being victorious",
                        "Strat Cities Held / Required: 0 / 1000 Obj Cities / Total: 0 / 0"}),
            2);
  EXPECT_EQ(CountLines({"Faction South qualify has being defeated", "Strat Cities Held / Required:"}), 5);
}

TEST_F(Victory, UnderTheVPRuleTheFirstRankedWinsAtWinLevelPercentOfTheSecond) {
  rulNationalMorale = 3;
  World->LeaderFaction = North;
  World->RunnerUpFaction = South;
  North->VPRankAll = 1;
  South->VPRankAll = 2;
  South->SetVP(100);
  for (TFaction* F : All()) F->IntLine[11] = 1;  // sudden death: tested every turn
  struct TCase {
    int32_t WinLevel, NorthVP;
    int32_t North;
  } Cases[] = {{150, 149, 0}, {150, 150, 1}, {50, 100, 0}, {50, 101, 1}, {0, 101, 1}, {INT32_MAX, 5000, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.WinLevel) + " " + std::to_string(C.NorthVP));
    for (TFaction* F : All()) F->IntLine[ilVictoryState] = 0;
    North->IntLine[10] = C.WinLevel;
    North->SetVP(C.NorthVP);
    East->SetVP(1000000);  // never tested on its own condition
    East->IntLine[10] = 0;
    ASSERT_TRUE(Host->CheckVictory());
    EXPECT_EQ(North->IntLine[ilVictoryState], C.North);
    // South, at war with the winner, loses; so does East, neither ally nor kind 0.
    EXPECT_EQ(States(), C.North ? (std::vector<int32_t>{1, 2, 2}) : (std::vector<int32_t>{0, 0, 0}));
  }
  EXPECT_EQ(CountLines({"Faction North qualify has being victorious", "VP or Prestige / Coeff Required: 101 / 0"}),
            1);
}

TEST_F(Victory, EndingMessagesComeAtTheTopOnlyForTextsOfFiveFields) {
  struct TCase {
    int32_t State, Line, SubType;
  } Cases[] = {{1, tlWinParams, 65}, {5, tlWinParamsVP, 65}, {2, tlLoseParams, 66}, {3, tlLoseParamsVP, 66}};
  rulNationalMorale = 2;  // morale against the levels: states 1 and 2 on demand
  World->TurnNumber = World->LastTurn;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.State);
    for (const std::string& Text :
         {EndText("Title"), std::string("Title|2|Text|Image|"), std::string("Title|2|Text|Image|7|extra|")}) {
      for (TFaction* F : All()) {
        F->IntLine[ilVictoryState] = 0;
        F->Events.Clear();
        F->TextLine[C.Line] = Text;
        F->IntLine[21] = 1000;   // win level out of reach
        F->IntLine[22] = -1000;  // lose level out of reach
      }
      North->Events.MakeMessageEvent("Older", "", "", 1, -1, -1, false, "", "", "", "");
      // The state wanted for North: 1 and 2 by the morale levels, 5 and 3 by points.
      North->SetVP(C.State == 3 ? 0 : 10);
      South->SetVP(C.State == 5 ? 0 : 10);
      if (C.State == 1) North->IntLine[21] = 100;
      if (C.State == 2) North->IntLine[22] = 100;
      ASSERT_TRUE(Host->CheckVictory());
      ASSERT_EQ(North->IntLine[ilVictoryState], C.State);
      const bool Five = Text == EndText("Title");
      EXPECT_EQ(Events(North, C.SubType), Five ? 1 : 0) << Text;
      if (Five) {
        const TGameEvent* E = North->Events.Get(0);
        EXPECT_EQ(E->SubType, C.SubType);
        EXPECT_EQ(E->Title(), "Title");
        EXPECT_EQ(E->Text(), "The text");
        EXPECT_EQ(E->Name(), "Image.png");
        EXPECT_EQ(E->DisplayMode, 2);
        EXPECT_EQ(E->SoundIndex, 7);
        EXPECT_EQ(E->RegionUID, -1);
      }
    }
  }
}

TEST_F(Victory, OnceTheGameIsOverOnlyRemindersCome) {
  SetLocalText("strVictoryReminder", "You have won");
  SetLocalText("strDefeatReminder", "You have lost");
  SetLocalText("strDrawReminder", "Nobody has won");
  HoldVP(North, 4);
  North->SetMorale(20);
  North->IntLine[ilVictoryState] = 5;
  South->IntLine[ilVictoryState] = 2;
  ASSERT_EQ(World->IsGameOver(), 4);
  North->Events.MakeMessageEvent("Older", "", "", 1, -1, -1, false, "", "", "", "");
  TRandomScript Draws;
  ASSERT_TRUE(Host->CheckVictory());
  EXPECT_TRUE(Draws.Draws.empty());
  EXPECT_EQ(North->GetVP(), 0);       // no accrual
  EXPECT_EQ(North->GetMorale(), 20);  // no floor
  EXPECT_EQ(States(), (std::vector<int32_t>{5, 2, 0}));
  const TGameEvent* N = North->Events.Get(0);
  EXPECT_EQ(N->Title(), "You have won");
  EXPECT_EQ(N->DisplayMode, 1);
  EXPECT_EQ(N->RegionUID, -1);
  EXPECT_EQ(N->SoundIndex, -1);
  EXPECT_TRUE(N->Text().empty() && N->Name().empty());
  EXPECT_EQ(South->Events.Get(0)->Title(), "You have lost");
  EXPECT_EQ(East->Events.Count(), 0);  // kind 3 gets none
  EXPECT_EQ(Log->Count("Ending CheckVictory"), 0);
  // Past the last turn by more than one, undecided: a draw.
  for (TFaction* F : All()) {
    F->IntLine[ilVictoryState] = 0;
    F->Events.Clear();
  }
  World->TurnNumber = World->LastTurn + 2;
  ASSERT_TRUE(Host->CheckVictory());
  EXPECT_EQ(North->Events.Get(0)->Title(), "Nobody has won");
  EXPECT_EQ(States(), (std::vector<int32_t>{0, 0, 0}));
  ClearLocalTexts();
}

TEST_F(Victory, ObjectivesOffTheMapAndOddLevelsDecideNothingWrongly) {
  World->TurnNumber = World->LastTurn;
  North->SetObjective(500, 3);  // off the map: never held
  North->SetObjective(-7, 2);
  North->IntLine[10] = 0;
  South->IntLine[10] = 1000;
  North->SetVP(10);
  ASSERT_TRUE(Host->CheckVictory());
  // Not victorious by its own condition (objectives not held), but first on points.
  EXPECT_EQ(North->IntLine[ilVictoryState], 5);
  EXPECT_EQ(South->IntLine[ilVictoryState], 3);
  EXPECT_EQ(Criticals(), 0);
}

}  // namespace
