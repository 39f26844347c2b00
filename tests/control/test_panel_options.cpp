// On the sample game: the regrouping option acting on the current nation's stacks, the
// stack's new name typed in the string edit, and the end of the turn once the game is over.
#include <gtest/gtest.h>

#include <string>

#include "control/UGameSim.h"
#include "control/UGameSimWindow.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "platform/UFileSystem.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/control/window_fixture.h"
#include "tools/USampleGame.h"

namespace {

const std::string PanelModule = std::string(QOR_SOURCE_DIR) + "/data/MXB/";

class PanelOptions : public gamefiletest::TSampleModuleTest {
protected:
  void SetUp() override {
    TSampleModuleTest::SetUp();
    std::string Why;
    ASSERT_TRUE(LoadModuleForGame(PanelModule, Why)) << Why;
    // A copy in the test's folder: whatever a command saves stays there.
    ASSERT_TRUE(Plat::CopyFile(PanelModule + "Saves/MXB_Sample.hst", P("MXB_Sample.hst"), false));
    ASSERT_TRUE(GameSim->LoadFromFile(P("MXB_Sample.hst"))) << AllLog();
    Me = GameSim->Factions->Get(0);
    GameSim->CurrentFaction = Me;
    GameSim->TurnFactionUID = Me->UID;
    GameSim->Window = &Win;
    GameSim->FrontEnd = &Win;
    OldSettings = SettingsFolder;
    SettingsFolder.clear();  // nothing written to the option file
    OldRegroup = RegroupArmies;
    OldThird = ThirdLanguage;
    ClearLog();
  }
  void TearDown() override {
    if (GameSim) GameSim->Window = nullptr, GameSim->FrontEnd = nullptr;
    SettingsFolder = OldSettings;
    RegroupArmies = OldRegroup;
    ThirdLanguage = OldThird;
    TSampleModuleTest::TearDown();
  }
  TGameSim& G() { return *GameSim; }

  TFaction* Me = nullptr;
  windowtest::TTestWindow Win;
  std::string OldSettings;
  bool OldRegroup = false;
  int32_t OldThird = -1;
};

TEST_F(PanelOptions, SwitchingRegroupingOnPlacesTheCurrentNationsCountersAgain) {
  ASSERT_GT(Me->Groups.Count(), 0);
  TGroup* S = Me->Groups.Get(0);
  TFaction* Other = G().Factions->Get(1);
  ASSERT_GT(Other->Groups.Count(), 0);
  TGroup* Foreign = Other->Groups.Get(0);
  int32_t X = 0, Y = 0;
  G().GetCoo(S->FactionUID, S->StartSubSpace, X, Y, S->GetKind());

  ThirdLanguage = -1;  // position 2 of the first tab is the regrouping
  G().OptionTab = 0;
  G().OptionBtnUIDs.clear();
  for (int32_t I = 0; I < 12; ++I) G().OptionBtnUIDs.push_back(600001 + I);
  struct TCase {
    const char* Name;
    bool Before;
    bool Placed;
  };
  for (const TCase& C : {TCase{"switched on", false, true}, TCase{"switched off", true, false}}) {
    SCOPED_TRACE(C.Name);
    RegroupArmies = C.Before;
    S->StartPosX = Foreign->StartPosX = -7777;
    G().OnOptionClick(600003);
    EXPECT_EQ(RegroupArmies, !C.Before);
    EXPECT_EQ(S->StartPosX == X && S->StartPosY == Y, C.Placed);
    EXPECT_EQ(Foreign->StartPosX, -7777);  // another nation's stacks are not its own to move
  }
}

TEST_F(PanelOptions, TheTypedNameBecomesTheSelectedStacksName) {
  TGroup* S = Me->Groups.Get(0);
  const std::string Own = S->Name;
  G().SelectedGroup = S;
  Win.Purpose = sepGroupName;
  struct TCase {
    std::string Typed, Shown;
    int32_t Closes;
  };
  const TCase Cases[] = {
      {"Northern Host", "Northern Host", 1},
      {"Northern Host", "Northern Host", 1},  // the same name again changes nothing
      {std::string(1000, 'x'), "Northern Host", 0},  // refused, the dialog stays open
      {"", Own, 1},  // an empty name gives the stack its own name back
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Typed.substr(0, 20));
    Win.EditText = C.Typed;
    Win.StringEditCloses = 0;
    G().OnStringEditValidate();
    EXPECT_EQ(S->GetName(), C.Shown);
    EXPECT_EQ(S->Name, Own);
    EXPECT_EQ(Win.StringEditCloses, C.Closes);
  }
  // Without a selected stack the dialog only closes.
  G().SelectedGroup = nullptr;
  Win.EditText = "Nobody";
  Win.StringEditCloses = 0;
  G().OnStringEditValidate();
  EXPECT_EQ(Win.StringEditCloses, 1);
  EXPECT_EQ(S->GetName(), Own);
}

TEST_F(PanelOptions, AGameThatIsOverEndsNoMoreTurns) {
  EXPECT_EQ(G().IsGameOver(), 0);
  const std::string Orders = G().OrdersFileOf(*Me);
  ASSERT_FALSE(Plat::FileExists(Orders));
  struct TCase {
    const char* Name;
    int32_t TurnPastLast;
    int32_t Victory;
  };
  for (const TCase& C : {TCase{"two turns past the last", 2, 0}, TCase{"a nation won", 0, 1}}) {
    SCOPED_TRACE(C.Name);
    const int32_t OldTurn = G().TurnNumber;
    if (C.TurnPastLast) G().TurnNumber = G().GetLastTurn() + C.TurnPastLast;
    G().Factions->Get(1)->IntLine[ilVictoryState] = C.Victory;
    EXPECT_EQ(G().IsGameOver(), 4);
    EXPECT_EQ(G().EndTurn(), TEndTurnResult::Refused);
    EXPECT_FALSE(Plat::FileExists(Orders));  // nothing saved
    G().TurnNumber = OldTurn;
    G().Factions->Get(1)->IntLine[ilVictoryState] = 0;
  }
  // One turn past the last is still played.
  G().TurnNumber = G().GetLastTurn() + 1;
  EXPECT_EQ(G().IsGameOver(), 0);
}

}  // namespace
