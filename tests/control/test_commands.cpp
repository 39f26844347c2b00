// The player's commands on the sample game: load, orders save, end of turn, and the dispatcher
// of the window's buttons (through a front end of the test that records what it was asked).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/UGameCommands.h"
#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "factions/UPlayerPassword.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace {

namespace fs = std::filesystem;

const std::string CommandsModule = std::string(QOR_SOURCE_DIR) + "/data/MXB/";

// A window that records the states it was sent to, the sounds and the texts it showed.
class TTestFrontEnd : public TFrontEndLink {
public:
  std::vector<int32_t> States, Sounds, Cancelled;
  std::vector<std::string> Shown;
  std::map<int32_t, TButtonInfo> Buttons;
  int32_t Asked = -1;
  void ToState(int32_t S) override { States.push_back(S); }
  void OutState(int32_t) override {}
  bool IsActive(int32_t) const override { return false; }
  bool IsBuildMode() const override { return false; }
  void Cancel(int32_t UID) override { Cancelled.push_back(UID); }
  void PlaySound(int32_t I) override { Sounds.push_back(I); }
  void ShowStatus(const std::string& T, int32_t) override { Shown.push_back(T); }
  void ShowMessage(const std::string& T) override { Shown.push_back(T); }
  void AskYesNo(int32_t Kind, const std::string&) override { Asked = Kind; }
  void OpenStringEdit(int32_t, const std::string&) override {}
  const TButtonInfo* FetchButton(int32_t UID) const override {
    const auto It = Buttons.find(UID);
    return It == Buttons.end() ? nullptr : &It->second;
  }
  bool CtrlHeld() const override { return false; }
  int32_t AddButton(const std::string& Action, int32_t State = 0) {
    const int32_t UID = 500001 + static_cast<int32_t>(Buttons.size());
    Buttons[UID] = TButtonInfo{UID, Action, State, 7};
    return UID;
  }
};

// A host that records its starts.
class TTestHost : public TTurnHostLink {
public:
  int32_t Starts = 0;
  bool Hosting = false;
  bool LoadAndPreHost() override {
    ++Starts;
    return true;
  }
  bool IsHosting() const override { return Hosting; }
  void StartNewGameFiles(const std::string&, const std::string&, std::string& Folder) override { Folder.clear(); }
};

class Commands : public gamefiletest::TSampleModuleTest {
protected:
  void SetUp() override {
    TSampleModuleTest::SetUp();
    OldExt = {ExtHost, ExtScenario, ExtTurn, ExtOrders};
    SetFileExtensions();
    std::string Why;
    ASSERT_TRUE(LoadModuleForGame(CommandsModule, Why)) << Why;
    GameDir = Dir / "Saves" / "MXB_Sample";
    fs::create_directories(GameDir);
    fs::copy_file(CommandsModule + "Saves/MXB_Sample.hst", GameDir / "MXB_Sample.hst");
    // Ardenia's turn file, as the host writes it.
    ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string()));
    ASSERT_TRUE(GameSim->SaveToFile(TurnFile(), GameSim->Factions->Get(0)));
    GameSim->TurnHost = &Host;
    AIActivated = true;
    ASSERT_TRUE(GameSim->OnLoadGame_FilePicked(TurnFile())) << AllLog();
  }
  void TearDown() override {
    if (GameSim) GameSim->TurnHost = nullptr;
    ExtHost = OldExt[0];
    ExtScenario = OldExt[1];
    ExtTurn = OldExt[2];
    ExtOrders = OldExt[3];
    TSampleModuleTest::TearDown();
  }
  std::string TurnFile() const { return (GameDir / "MXB_Sample~ARD.trn").string(); }
  fs::path OrdersOf(const std::string& ID) const { return GameDir / ("MXB_Sample~" + ID + ".ord"); }
  TGameSim& G() { return *GameSim; }

  fs::path GameDir;
  TTestHost Host;
  std::vector<std::string> OldExt;
};

TEST_F(Commands, EndTurnWritesTheOrdersFileAndStartsHosting) {
  EXPECT_EQ(G().DataType, dtTurnFile);
  EXPECT_EQ(G().EndTurn(), TEndTurnResult::Hosting);
  EXPECT_TRUE(fs::exists(OrdersOf("ARD")));
  EXPECT_EQ(Host.Starts, 1);
  TStringList L;
  L.LoadFromFile(OrdersOf("ARD").string());
  EXPECT_EQ(TFaction::PeekUID(L), G().Factions->Get(0)->UID);
}

TEST_F(Commands, WithoutTheHostFileTheTurnEndsAfterTheSave) {
  fs::remove(GameDir / "MXB_Sample.hst");
  EXPECT_EQ(G().EndTurn(), TEndTurnResult::Saved);
  EXPECT_TRUE(fs::exists(OrdersOf("ARD")));
  EXPECT_EQ(Host.Starts, 0);
}

TEST_F(Commands, InTheEditorTheTurnCannotEnd) {
  EditorMode = true;
  EXPECT_EQ(G().EndTurn(), TEndTurnResult::Refused);
  EditorMode = false;
  EXPECT_TRUE(LogHas("strCantEndTurn")) << AllLog();
  EXPECT_FALSE(fs::exists(OrdersOf("ARD")));
  EXPECT_EQ(Host.Starts, 0);
}

// From the second turn every human faction's orders must be there; the first missing one is
// asked about, and a confirmation hosts without it.
TEST_F(Commands, FromTheSecondTurnMissingHumanOrdersWait) {
  TTestFrontEnd Window;
  G().FrontEnd = &Window;
  G().TurnNumber = 2;
  TFaction* Bor = G().Factions->Get(1);
  Bor->AILevel = 0;
  EXPECT_EQ(G().EndTurn(), TEndTurnResult::WaitingForOrders);
  EXPECT_EQ(G().WaitingForOrdersOf, Bor->UID);
  EXPECT_EQ(Window.Asked, qstWaitForOrders);
  EXPECT_EQ(Host.Starts, 0);
  G().EndTurnConfirmed = true;
  EXPECT_EQ(G().EndTurn(), TEndTurnResult::Hosting);
  EXPECT_FALSE(G().EndTurnConfirmed);
  // On the first turn nothing is checked.
  G().TurnNumber = G().StartTurn;
  EXPECT_EQ(G().EndTurn(), TEndTurnResult::Hosting);
  G().FrontEnd = nullptr;
}

TEST_F(Commands, TwoFailedSavesAreLocked) {
  G().SaveRetryDelayMs = 0;
  fs::create_directories(OrdersOf("ARD") / "in-the-way");
  EXPECT_EQ(G().EndTurn(), TEndTurnResult::Refused);
  EXPECT_TRUE(LogHas("strSaveLocked")) << AllLog();
  EXPECT_EQ(Host.Starts, 0);
}

// The orders save writes the record of the faction whose turn file is loaded, whatever the
// editor selected since.
TEST_F(Commands, TheOrdersAreThoseOfTheTurnFilesFaction) {
  G().CurrentFaction = G().Factions->Get(1);
  ASSERT_TRUE(G().SaveGame(false));
  EXPECT_TRUE(fs::exists(OrdersOf("ARD")));
  EXPECT_FALSE(fs::exists(OrdersOf("BOR")));
}

// The player's orders of this turn come back with his turn file; those of another turn do not.
TEST_F(Commands, ALoadedTurnTakesOnlyOrdersOfItsTurn) {
  TFaction* Ard = G().Factions->Get(0);
  TGroup* First = Ard->Groups.Get(0);
  const std::string Name = First->GetName();
  First->SetPlayerName("Given Orders");
  ASSERT_TRUE(G().SaveGame(false));
  ASSERT_TRUE(G().OnLoadGame_FilePicked(TurnFile()));
  EXPECT_EQ(G().Factions->Get(0)->Groups.Get(0)->GetName(), "Given Orders");
  // The same file of another turn.
  TStringList L;
  L.LoadFromFile(OrdersOf("ARD").string());
  L.SetStrings(16, "7");
  ASSERT_TRUE(L.SaveToFile(OrdersOf("ARD").string()));
  ASSERT_TRUE(G().OnLoadGame_FilePicked(TurnFile()));
  EXPECT_EQ(G().Factions->Get(0)->Groups.Get(0)->GetName(), Name);
}

// A turn file under a player password loads only under that password, zipped or not, and the
// message shows no password.
TEST_F(Commands, APasswordProtectedTurnNeedsItsPassword) {
  TTestFrontEnd Window;
  G().FrontEnd = &Window;
  const std::string Old = Password;
  Password = "open sesame";
  ASSERT_TRUE(G().SaveToFile(TurnFile(), G().Factions->Get(0)));
  Password = "something else";
  EXPECT_FALSE(G().OnLoadGame_FilePicked(TurnFile()));
  EXPECT_FALSE(G().IsLoaded);
  ASSERT_EQ(Window.Shown.size(), 1u);
  EXPECT_EQ(Window.Shown[0].find("something else"), std::string::npos);
  EXPECT_EQ(Window.Shown[0].find("open sesame"), std::string::npos);
  Password = "open sesame";
  EXPECT_TRUE(G().OnLoadGame_FilePicked(TurnFile()));
  Password = Old;
  G().FrontEnd = nullptr;
}

TEST_F(Commands, TheDispatcherRunsTheButtonsKeyword) {
  TTestFrontEnd Window;
  G().FrontEnd = &Window;
  const int32_t NewGame = Window.AddButton("NewGame");
  const int32_t Dead = Window.AddButton("NewGame", 3);
  const int32_t Cancel = Window.AddButton("CancelAction");
  const int32_t Ledger = Window.AddButton("ToLedger3");
  const int32_t End = Window.AddButton("EndTurn");
  G().DispatchEvent(Dead);
  EXPECT_TRUE(Window.States.empty());
  EXPECT_TRUE(Window.Sounds.empty());
  G().DispatchEvent(NewGame);
  EXPECT_EQ(Window.States, std::vector<int32_t>{stFilePick});
  EXPECT_EQ(G().PickerMode, "NewGame");
  EXPECT_EQ(G().LastDispatchedUID, NewGame);
  G().DispatchEvent(Ledger);
  EXPECT_EQ(Window.States.back(), stLedger);
  EXPECT_EQ(Window.Sounds.size(), 2u);
  // While the host resolves a turn only the cancel button works.
  Host.Hosting = true;
  G().DispatchEvent(NewGame);
  G().DispatchEvent(End);
  EXPECT_EQ(Window.States.size(), 2u);
  G().DispatchEvent(Cancel);
  EXPECT_EQ(Window.Cancelled, std::vector<int32_t>{Cancel});
  Host.Hosting = false;
  // An online game's end of turn does nothing here.
  G().OnlineGame = true;
  G().DispatchEvent(End);
  EXPECT_FALSE(fs::exists(OrdersOf("ARD")));
  G().OnlineGame = false;
  G().DispatchEvent(End);
  EXPECT_TRUE(fs::exists(OrdersOf("ARD")));
  G().FrontEnd = nullptr;
}

TEST_F(Commands, MultiSelectionKeepsOneUnit) {
  TGroup* First = G().Factions->Get(0)->Groups.Get(0);
  ASSERT_GE(First->Count(), 2);
  TUnit* A = First->Get(0);
  TUnit* B = First->Get(1);
  G().SelectedUnits = {A};
  G().OnMultiSelect(B->UID);
  EXPECT_EQ(G().SelectedUnits.size(), 2u);
  G().OnMultiSelect(A->UID);
  EXPECT_EQ(G().SelectedUnits, std::vector<TUnit*>{B});
  G().OnMultiSelect(B->UID);  // the last one stays selected
  EXPECT_EQ(G().SelectedUnits, std::vector<TUnit*>{B});
  G().OnMultiSelect(-5);
  EXPECT_TRUE(LogHas("is not a unit for faction")) << AllLog();
}

}  // namespace
