// The window's commands through a window of the test: button states, scrolling, filters, the
// mini-map, replay controls, the yes/no dialog, event pop-ups, the patch page, the production
// turns, the options window with "General.opt", and the ledger's requests and pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UUnitDef.h"
#include "factions/UGameEvent.h"
#include "platform/UWebOpen.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/control/window_fixture.h"

namespace {

// A panel's view: its UID, first shown line, lines shown and items held.
TFrontEndView View(int32_t UID, int32_t Scroll, int32_t Lines, int32_t Items) {
  // Only four fields are set here and the rest keep their defaults. Assigning the result to an
  // entry of Win.Views therefore also clears any caption or rectangle that entry had, so the
  // mini-map and file picker tests fill their views in other ways.
  TFrontEndView V;
  V.UID = UID;
  V.Scroll = Scroll;
  V.Lines = Lines;
  V.Items = Items;
  return V;
}

namespace fs = std::filesystem;

// One TTestWindow stands in for both interfaces the game talks to, so a test sets up views and
// buttons in Win, calls G, and then reads what G asked of Win: states opened, sounds played,
// messages shown, dialogs closed.
class WindowCmds : public gamefiletest::TGameFileTest {
protected:
  void SetUp() override {
    TGameFileTest::SetUp();
    G = CreateGameSim();
    G->Window = &Win;
    G->FrontEnd = &Win;
  }
  void TearDown() override {
    // Both pointers refer to Win, which belongs to this fixture, so they are dropped before the
    // base class tears its part down. The check on G covers a SetUp that stopped before the game
    // was created, since gtest still calls TearDown then.
    if (G) G->Window = nullptr, G->FrontEnd = nullptr;
    TGameFileTest::TearDown();
  }
  TGameSim* G = nullptr;
  windowtest::TTestWindow Win;
};

TEST_F(WindowCmds, ScrollButtonsAreDisabledAtEitherEndOfTheirPanel) {
  struct TCase {
    int32_t Scroll, Lines, Items, Left, Right;
  };
  // The furthest scroll is Items - Lines: with 10 items and 5 lines that is 5, so at 5 the right
  // button is off and at 4 it is still on. With 3 or 5 items the difference is zero or less and
  // both buttons are off.
  const TCase Cases[] = {
      {0, 5, 10, bsDisabled, bsNormal},    // first item shown
      {5, 5, 10, bsNormal, bsDisabled},    // last item shown
      {4, 5, 10, bsNormal, bsNormal},      // one line further to go
      {0, 5, 3, bsDisabled, bsDisabled},   // everything shown
      {0, 5, 5, bsDisabled, bsDisabled},
  };
  const int32_t Panel = Win.AddView({});
  const int32_t Left = Win.AddButton("ScrollLeft", Panel), Right = Win.AddButton("ScrollRight", Panel);
  for (const TCase& C : Cases) {
    TFrontEndView& V = Win.Views[Panel];
    V.Scroll = C.Scroll;
    V.Lines = C.Lines;
    V.Items = C.Items;
    EXPECT_EQ(G->GetBtnState(Left), C.Left) << C.Scroll << "/" << C.Items;
    EXPECT_EQ(G->GetBtnState(Right), C.Right) << C.Scroll << "/" << C.Items;
  }
  // Under the cursor: 2, and 0 while pressed; a disabled button stays disabled.
  Win.Views[Panel] = View(Panel, 2, 5, 10);
  // The order of precedence shows in these steps: pressed wins over hover, and disabled wins over
  // both, because Left is still hovered and pressed when its panel goes back to scroll 0.
  G->HoverUID = Left;
  EXPECT_EQ(G->GetBtnState(Left), bsHover);
  G->PressedUID = Left;
  EXPECT_EQ(G->GetBtnState(Left), bsPressed);
  Win.Views[Panel].Scroll = 0;
  EXPECT_EQ(G->GetBtnState(Left), bsDisabled);
  // The ledger's scroll buttons are hidden on its pages other than the first.
  const int32_t Ledger = Win.AddView({});
  // Hiding depends on the button's panel being the one registered in the Ledger role. The page is
  // 2 for the whole game, yet Right, which belongs to another panel, keeps its normal state.
  Win.Roles[TFrontEndRole::Ledger] = Ledger;
  Win.Views[Ledger] = View(Ledger, 0, 5, 10);
  const int32_t LedgerRight = Win.AddButton("ScrollRight", Ledger);
  Win.Active.insert(stLedger);
  EXPECT_EQ(G->GetBtnState(LedgerRight), bsNormal);
  G->LedgerPage = 2;
  EXPECT_EQ(G->GetBtnState(LedgerRight), bsHidden);
  EXPECT_EQ(G->GetBtnState(Right), bsNormal);  // another panel's
}

TEST_F(WindowCmds, ButtonStatesByKeyword) {
  const int32_t Picker = Win.AddView({});
  Win.Roles[TFrontEndRole::FilePicker] = Picker;
  const int32_t AIFiles = Win.AddButton("SeeAIFiles", Picker), Tuto = Win.AddButton("SeeTutoFiles", Picker);
  const int32_t Mini = Win.AddButton("MiniMapClick"), PolMini = Win.AddButton("PolMiniMapClick");
  const int32_t Tab1 = Win.AddButton("ChangeOptionTab1"), Tab2 = Win.AddButton("ChangeOptionTab2");
  const int32_t Net = Win.AddButton("InternetGame"), Plain = Win.AddButton("EndTurn", 42);
  // The picker's caption decides whether its file buttons exist at all, and only then does the
  // matching flag choose between pressed and normal. That is why SeeTutoFiles can stay true while
  // the caption "Replay" still hides its button.
  Win.Views[Picker].Caption = "NewGame";
  EXPECT_EQ(G->GetBtnState(AIFiles), bsHidden);
  Win.Views[Picker].Caption = "LoadGame";
  G->ShowAIFiles = true;
  EXPECT_EQ(G->GetBtnState(AIFiles), bsPressed);
  G->ShowAIFiles = false;
  EXPECT_EQ(G->GetBtnState(AIFiles), bsNormal);
  SeeTutoFiles = true;
  EXPECT_EQ(G->GetBtnState(Tuto), bsPressed);
  Win.Views[Picker].Caption = "Replay";
  EXPECT_EQ(G->GetBtnState(Tuto), bsHidden);
  EXPECT_EQ(G->GetBtnState(Net), bsHidden);
  EXPECT_EQ(G->GetBtnState(Mini), bsNormal);
  EXPECT_EQ(G->GetBtnState(PolMini), bsHidden);
  // The two mini-map buttons take turns: the map filter decides which one is shown and the other
  // is hidden.
  G->MapFilter = 5;
  EXPECT_EQ(G->GetBtnState(Mini), bsHidden);
  EXPECT_EQ(G->GetBtnState(PolMini), bsNormal);
  G->OptionTab = 2;
  EXPECT_EQ(G->GetBtnState(Tab1), bsNormal);
  EXPECT_EQ(G->GetBtnState(Tab2), bsPressed);
  // An open window disables the buttons of the other front ends.
  EXPECT_EQ(G->GetBtnState(Plain), bsNormal);
  // Plain was added with 42 as its front end. An open window 43 is foreign to it and disables it,
  // while an open window 42 is its own and leaves it usable.
  G->OpenWindowUID = 43;
  EXPECT_EQ(G->GetBtnState(Plain), bsDisabled);
  G->OpenWindowUID = 42;
  EXPECT_EQ(G->GetBtnState(Plain), bsNormal);
}

TEST_F(WindowCmds, ScrollPanelStaysWithinItsItems) {
  struct TCase {
    int32_t Scroll, Lines, Items, Delta, Expected;
  };
  // The new scroll is the old one plus Delta, held between 0 and Items - Lines. From 4 a step of 3
  // would give 7 and is cut to 5; with 3 items on 5 lines the upper limit would be -2, so the
  // scroll stays at 0.
  const TCase Cases[] = {{0, 5, 10, -1, 0}, {0, 5, 10, 1, 1}, {5, 5, 10, 1, 5}, {4, 5, 10, 3, 5}, {0, 5, 3, 1, 0}};
  const int32_t Panel = Win.AddView({});
  for (const TCase& C : Cases) {
    Win.Views[Panel] = View(Panel, C.Scroll, C.Lines, C.Items);
    G->ScrollPanel(Panel, C.Delta);
    EXPECT_EQ(Win.Views[Panel].Scroll, C.Expected) << C.Scroll << " + " << C.Delta;
  }
}

TEST_F(WindowCmds, MapFiltersToggle) {
  G->OnFilterClick("ToFilter3");
  EXPECT_EQ(G->MapFilter, 3);
  G->OnFilterClick("ToFilter6");
  EXPECT_EQ(G->MapFilter, 6);
  // Clicking the filter that is already on switches back to 0. A keyword without a number ends at
  // 0 as well.
  G->OnFilterClick("ToFilter6");
  EXPECT_EQ(G->MapFilter, 0);
  G->OnFilterClick("ToFilter9");
  G->OnFilterClick("ToFilter");
  EXPECT_EQ(G->MapFilter, 0);
  // Without the commercial view "ToFilter4" cannot be chosen, so the filter stays at the 0 left by
  // the click before.
  G->HasCommercialView = false;
  G->OnFilterClick("ToFilter4");
  EXPECT_EQ(G->MapFilter, 0);
}

TEST_F(WindowCmds, AMiniMapClickBeyondTheLimitsMovesToTheNearestLimit) {
  // The last four numbers place the mini-map at 100, 50 with a size of 200 by 100. For a map of
  // 2000 by 1000 one mini-map pixel is 10 map units, so a click at 200, 100 gives (200 - 100) * 10
  // = 1000 and (100 - 50) * 10 = 500.
  const int32_t Mini = Win.AddView({0, 0, 0, 0, true, "", 100, 50, 200, 100});
  Win.Roles[TFrontEndRole::MiniMap] = Mini;
  sysGameSimWidth = 2000;
  sysGameSimHeight = 1000;
  LimitMapScn = false;
  G->MapLimits = {400, 100, 1600, 900};
  struct TCase {
    int32_t CX, CY, X, Y;
    bool Bounded;
  };
  // Each axis is limited on its own. The click at 110, 55 maps to 100, 50 and is raised to 400,
  // 100. The click at 190, 149 maps to 900, 990, so only Y is cut to 900, and the message is shown
  // even so. The far corner 300, 150 still counts as a click on the mini-map.
  const TCase Cases[] = {{200, 100, 1000, 500, false},  // inside the limits
                         {110, 55, 400, 100, true},     // left of and above them
                         {300, 150, 1600, 900, true},   // the far corner
                         {190, 149, 900, 900, true}};
  for (const TCase& C : Cases) {
    Win.Shown.clear();
    Win.CX = C.CX;
    Win.CY = C.CY;
    G->OnMiniMapClick();
    EXPECT_EQ(G->MapViewX, C.X) << C.CX;
    EXPECT_EQ(G->MapViewY, C.Y) << C.CY;
    EXPECT_EQ(Win.Shown, C.Bounded ? std::vector<std::string>{"strMapJumpBounded"} : std::vector<std::string>{});
  }
  // Outside the mini-map nothing moves.
  Win.CX = 99;
  // X 99 is one pixel left of the mini-map's edge, so the view keeps the 900 of the last case.
  G->OnMiniMapClick();
  EXPECT_EQ(G->MapViewX, 900);
}

TEST_F(WindowCmds, ReplayControlsStepTheDayWithinTheTurn) {
  DaysPerTurn = 30;
  G->ReplayDay = 5;
  struct TCase {
    int32_t Position, Day, Mode;
  };
  // The rows run in sequence and each starts from the day and mode the row before left. Position 0
  // goes to day 30, the length of the turn, position 2 steps forward and stops at 31, position 1
  // goes to 0, and position 5 steps back and stops at -1. Positions 4, 6 and 3 set the play mode
  // to 1, 2 and 0 without touching the day; 7 and 8 change neither.
  const TCase Cases[] = {{0, 30, 0}, {2, 31, 0}, {2, 31, 0}, {1, 0, 0}, {5, -1, 0}, {5, -1, 0},
                         {4, -1, 1}, {6, -1, 2}, {3, -1, 0}, {7, -1, 0}, {8, -1, 0}};
  for (const TCase& C : Cases) {
    G->OnReplayControl(C.Position);
    EXPECT_EQ(G->ReplayDay, C.Day) << C.Position;
    EXPECT_EQ(G->ReplayPlayMode, C.Mode) << C.Position;
  }
}

TEST_F(WindowCmds, TheYesNoDialogActsByItsQuestion) {
  Win.Kind = qstUninvoked;
  G->OnYesNoDialogValidate();
  EXPECT_EQ(Win.YesNoCloses, 1);
  EXPECT_EQ(CountInLog("YesNo Dialog visible, but in uninvoked state"), 1);
  Win.Kind = qstUnknown;
  G->OnYesNoDialogValidate();
  EXPECT_EQ(CountInLog("YesNo Dialog visible, but in unknown state"), 1);
  // Confirming the end of turn: the end of turn runs again (refused in the editor).
  EditorMode = true;
  Win.Kind = qstWaitForOrders;
  G->OnYesNoDialogValidate();
  EXPECT_TRUE(G->EndTurnConfirmed);
  // The count runs over the whole test: each of the three validations closed the dialog once,
  // whatever its question was.
  EXPECT_EQ(Win.YesNoCloses, 3);
  EXPECT_EQ(Win.Shown.back(), "strCantEndTurn");
}

TEST_F(WindowCmds, EventPopupsOpenTheirWindow) {
  TGameEvent M;
  // An event with display mode 1 opens nothing and does not become the current event. Mode 2 does,
  // but only while no other window is open, which OpenWindowUID shows by -1.
  M.DisplayMode = 1;
  M.SubType = 65;
  M.SoundIndex = 12;
  G->OpenEventPopup(&M);
  EXPECT_TRUE(Win.States.empty());
  EXPECT_EQ(G->CurrentEvent, nullptr);
  M.DisplayMode = 2;
  G->OpenWindowUID = 5;
  G->OpenEventPopup(&M);
  EXPECT_TRUE(Win.States.empty());
  G->OpenWindowUID = -1;
  struct TCase {
    int32_t SubType, State;
  };
  // Subtypes 65 and 184 have windows of their own; the 3 stands for the rest, which use the plain
  // event window.
  for (const TCase& C : {TCase{65, stScoreWin}, TCase{184, stMultiChoice}, TCase{3, stEventWin}}) {
    Win.States.clear();
    M.SubType = C.SubType;
    G->OpenEventPopup(&M);
    EXPECT_EQ(Win.States, std::vector<int32_t>{C.State}) << C.SubType;
    EXPECT_EQ(G->CurrentEvent, &M);
  }
  // Three sounds for five calls: the two refused attempts above were silent too.
  EXPECT_EQ(Win.Sounds, (std::vector<int32_t>{12, 12, 12}));
  EXPECT_EQ(TGameSim::GetMessageColor(M), 1);
  M.DisplayMode = 1;
  EXPECT_EQ(TGameSim::GetMessageColor(M), 0);
}

TEST_F(WindowCmds, ThePatchPageOpensHttpsAddressesOnly) {
  std::vector<std::string> Opened;
  // The opener records the address instead of starting a browser. It holds a reference to the
  // local Opened, so it has to be removed before the test returns.
  Plat::SetWebOpener([&Opened](const std::string& U) {
    Opened.push_back(U);
    return true;
  });
  struct TCase {
    const char* Url;
    const char* Opened;
  };
  // Backslashes become slashes, and the scheme is matched in either case but passed on as it was
  // written. Other schemes, bare paths, text before the scheme, blanks or line breaks inside the
  // address, and an address without a host are refused, and then the opener is not called at all.
  const TCase Cases[] = {{"https:\\\\patches.example.org\\qor\\", "https://patches.example.org/qor/"},
                         {"HTTPS://example.org/p?a=1", "HTTPS://example.org/p?a=1"},
                         {"http://example.org/p", nullptr},
                         {"file:///etc/passwd", nullptr},
                         {"/usr/bin/xterm", nullptr},
                         {"-https://example.org", nullptr},
                         {"https://example.org/a b", nullptr},
                         {"https://example.org/\n--help", nullptr},
                         {"https://", nullptr},
                         {"https:///etc/passwd", nullptr}};
  sysSimpleUpdate = true;
  for (const TCase& C : Cases) {
    Opened.clear();
    sysPatchURL = C.Url;
    EXPECT_EQ(G->OpenPatchPage(), C.Opened != nullptr) << C.Url;
    EXPECT_EQ(Opened, C.Opened ? std::vector<std::string>{C.Opened} : std::vector<std::string>{}) << C.Url;
  }
  // With sysSimpleUpdate off even a well-formed address is refused.
  sysSimpleUpdate = false;
  sysPatchURL = "https://example.org";
  Opened.clear();
  EXPECT_FALSE(G->OpenPatchPage());
  EXPECT_TRUE(Opened.empty());
  Plat::SetWebOpener(nullptr);
}

TEST_F(WindowCmds, ProductionTurnsFollowTheRule) {
  TurnsPerYear = 12;
  rulProductionIndexes = "";
  G->TurnNumber = 2;
  EXPECT_TRUE(G->IsProductionTurn());
  rulProductionIndexes = "0  6";
  // Indexes count from 0 within the year, so the turn's index is (Turn - 1) % 12: turns 1 and 13
  // give 0 and turn 7 gives 6, which are listed, while turn 18 gives 5, which is not. The double
  // blank in the rule's text does no harm.
  for (const auto& [Turn, Expected] : {std::pair{1, true}, {2, false}, {7, true}, {13, true}, {18, false}}) {
    G->TurnNumber = Turn;
    EXPECT_EQ(G->IsProductionTurn(), Expected) << Turn;
  }
}

TEST_F(WindowCmds, TheDispatcherRunsTheWindowKeywordsAndBlocks) {
  const int32_t Panel = Win.AddView({});
  Win.Views[Panel] = View(Panel, 0, 5, 10);
  const int32_t Right = Win.AddButton("ScrollRight", Panel);
  const int32_t Filter = Win.AddButton("ToFilter2"), Tab = Win.AddButton("ChangeOptionTab3");
  const int32_t Ledger = Win.AddButton("ToLedger3"), Next = Win.AddButton("NextPageLedger");
  // The order matters for the last two: "ToLedger3" sets page 3 and "NextPageLedger" moves on from
  // there to 4. The two clicks on Right add up to a scroll of 2.
  for (int32_t UID : {Right, Right, Filter, Tab, Ledger, Next}) G->DispatchEvent(UID);
  EXPECT_EQ(Win.Views[Panel].Scroll, 2);
  EXPECT_EQ(G->MapFilter, 2);
  EXPECT_EQ(G->OptionTab, 3);
  EXPECT_EQ(G->LedgerPage, 4);
  // The replay controls act only in the replay view, on the control under the cursor.
  G->ReplayCtrlUIDs = {660001, 660002, 660003, 660004, 660005, 660006, 660007, 660008, 660009};
  G->ReplayDay = 3;
  G->HoverUID = 660002;
  G->DispatchEvent(660002);
  EXPECT_EQ(G->ReplayDay, 3);
  Win.Active.insert(stReplay);
  G->DispatchEvent(660002);
  EXPECT_EQ(G->ReplayDay, 0);
}

// ---- the options window ------------------------------------------------------------------------

class OptionsWindow : public WindowCmds {
protected:
  void SetUp() override {
    WindowCmds::SetUp();
    OldSettings = SettingsFolder;
    fs::create_directories(Dir / "Settings");
    // Option clicks write their file into SettingsFolder, so it points into the test's own folder
    // from here on and TearDown puts the old path back.
    SettingsFolder = P("Settings");
    // The position of an option button is its index in this list, which Click turns back into a
    // UID: position 2 is 600003.
    for (int32_t I = 0; I < 12; ++I) G->OptionBtnUIDs.push_back(600001 + I);
  }
  void TearDown() override {
    SettingsFolder = OldSettings;
    // The "FullDebug" option changes the reporter's global switches, which would otherwise carry
    // over into later tests.
    ResetReporterState();
    TerminateOnCritical = false;
    WindowCmds::TearDown();
  }
  void Click(int32_t Position) { G->OnOptionClick(600001 + Position); }
  std::string General() const { return Read("Settings/General.opt"); }
  std::string OldSettings;
};

TEST_F(OptionsWindow, ButtonPositionsFollowTheShownButtons) {
  // Language button hidden: position 2 is "RegroupArmies"; 3D button hidden: "UseZip" follows
  // "FocusDelay".
  ThirdLanguage = -1;
  G->Has3DButton = false;
  RegroupArmies = false;
  UseZip = false;
  G->OptionTab = 0;
  Click(2);
  EXPECT_TRUE(RegroupArmies);
  EXPECT_NE(General().find("RegroupArmies"), std::string::npos);
  Click(7);
  EXPECT_TRUE(UseZip);
  // Both shown: position 2 is the language, "Use3D" comes before "UseZip".
  ThirdLanguage = 5;
  Language = 0;
  G->Has3DButton = true;
  Use3D = false;
  // The language steps from 0 to 1, then to the value of ThirdLanguage, here 5, and back to 0.
  Click(2);
  EXPECT_EQ(Language, 1);
  Click(2);
  EXPECT_EQ(Language, 5);
  Click(2);
  EXPECT_EQ(Language, 0);
  Click(8);
  EXPECT_TRUE(Use3D);
  // UseZip is still true from the click at position 7, so this click turns it off. Its move from 7
  // to 9 comes from the two buttons now shown ahead of it.
  Click(9);
  EXPECT_FALSE(UseZip);
  // Language 4 hides the button.
  Language = 4;
  RegroupArmies = false;
  Click(2);
  EXPECT_TRUE(RegroupArmies);
  EXPECT_EQ(Language, 4);
}

TEST_F(OptionsWindow, EachOptionStepsThroughItsCycle) {
  struct TCase {
    int32_t Tab, Position;
    int32_t* Value;
    std::vector<int32_t> Steps;  // from the first value on, one click each
  };
  G->HasRedeployButton = true;
  // Each row names the variable a button changes and the values expected in turn. MemUsage starts
  // at 50 and three clicks give 75, 10 and 25, so the row passes the point where the cycle wraps.
  const TCase Cases[] = {
      {2, 2, &DiffLevel, {3, 4, 1, 2}},        // never 0
      {2, 1, &AIDetectBonus, {3, 4, 0, 1}},
      {1, 2, &ActivationLevel, {1, 2, 0}},
      {1, 7, &HardAttrition, {2, 0, 1}},
      {3, 3, &MemUsage, {50, 75, 10, 25}},
      {3, 5, &TextureLevel, {3, 0, 1}},
      {0, 5, &ToolTipDelay, {0, 1, 2, 3, 0}},
  };
  // These values show the language button, which puts the tooltip delay at position 5 of tab 0.
  ThirdLanguage = 5;
  Language = 0;
  for (const TCase& C : Cases) {
    G->OptionTab = C.Tab;
    *C.Value = C.Steps[0];
    for (size_t I = 1; I < C.Steps.size(); ++I) {
      Click(C.Position);
      EXPECT_EQ(*C.Value, C.Steps[I]) << C.Tab << "/" << C.Position << " step " << I;
    }
  }
  // A value outside the cycle starts it again.
  MemUsage = 33;
  G->OptionTab = 3;
  Click(3);
  // An unknown value leads to the first of the cycle: 33 gives 10, and a DiffLevel of 0 gives 1.
  EXPECT_EQ(MemUsage, 10);
  DiffLevel = 0;
  G->OptionTab = 2;
  Click(2);
  EXPECT_EQ(DiffLevel, 1);
}

TEST_F(OptionsWindow, TheValueIsWrittenAndReadBackOnTheNextStart) {
  G->OptionTab = 2;
  DiffLevel = 2;
  Click(2);
  G->OptionTab = 1;
  FoWActivated = true;
  Click(0);
  EXPECT_EQ(DiffLevel, 3);
  EXPECT_FALSE(FoWActivated);
  const std::string Written = General();
  EXPECT_NE(Written.find("DiffLevel"), std::string::npos);
  // The next start reads the option files again.
  USettings::ResetSettings();
  // The reset must have removed the 3 from memory, otherwise finding 3 after the load would not
  // prove that it came from the file.
  ASSERT_NE(DiffLevel, 3);
  USettings::LoadSettings(P("Settings"));
  EXPECT_EQ(DiffLevel, 3);
  EXPECT_FALSE(FoWActivated);
  // A second click replaces the line.
  G->OptionTab = 2;
  Click(2);
  const std::string Again = General();
  // Equal first and last positions mean that the name does not stand in the file twice.
  EXPECT_EQ(Again.find("DiffLevel"), Again.rfind("DiffLevel"));
}

TEST_F(OptionsWindow, UnusedPositionsWriteNothing) {
  const std::string Before = Read("Settings/General.opt");
  // The pairs are positions without an option on tabs 0 to 3, and a tab 5 that has no options at
  // all.
  for (const auto& [Tab, Position] : {std::pair{1, 9}, {2, 7}, {3, 8}, {0, 11}, {5, 0}}) {
    G->OptionTab = Tab;
    Click(Position);
  }
  G->OnOptionClick(123);  // no option button
  EXPECT_EQ(Read("Settings/General.opt"), Before);
  EXPECT_FALSE(fs::exists(Dir / "Settings" / "General.opt"));
}

TEST_F(OptionsWindow, SideEffects) {
  // Music: 1 plays a piece and names it, 0 stops it.
  MusicDelay = 0;
  G->OptionTab = 0;
  // Four clicks lead MusicDelay through its cycle back to 0. Only the step to 1 starts music and
  // only the step to 0 stops it; the values between do neither.
  Click(0);
  EXPECT_EQ(Win.MusicStarts, 1);
  Click(0);
  Click(0);
  Click(0);
  EXPECT_EQ(MusicDelay, 0);
  EXPECT_EQ(Win.MusicStarts, 1);
  EXPECT_EQ(Win.MusicStops, 1);
  // The battle pause follows "PauseAfterBattle".
  ThirdLanguage = -1;
  PauseAfterBattle = false;
  Click(3);
  EXPECT_EQ(G->BattlePauseIndex, 0);
  Click(3);
  EXPECT_EQ(G->BattlePauseIndex, -1);
  // "FullDebug" sets the reporter's switches as the start does.
  G->OptionTab = 3;
  FullDebug = false;
  // The first click turns FullDebug on, which gives level 1 and no termination on critical errors;
  // the second turns it off and gives level 3 with termination.
  Click(0);
  EXPECT_EQ(DebugLevel, 1);
  EXPECT_FALSE(TerminateOnCritical);
  Click(0);
  EXPECT_EQ(DebugLevel, 3);
  EXPECT_TRUE(TerminateOnCritical);
  TerminateOnCritical = false;
  // Tabs: the keyword's number, only 0 to 3.
  G->OnChangeOptionTab("ChangeOptionTab2");
  EXPECT_EQ(G->OptionTab, 2);
  G->OnChangeOptionTab("ChangeOptionTab7");
  G->OnChangeOptionTab("ChangeOptionTab");
  EXPECT_EQ(G->OptionTab, 2);
}

TEST_F(OptionsWindow, AGeneralOptFileThatCannotBeWrittenIsReported) {
  // A folder stands where the file would be: nothing can replace it.
  fs::create_directories(Dir / "Settings" / "General.opt" / "inside");
  G->OptionTab = 2;
  DiffLevel = 2;
  Click(2);
  EXPECT_EQ(DiffLevel, 3);  // applied for this run
  EXPECT_TRUE(fs::is_directory(Dir / "Settings" / "General.opt" / "inside"));
  EXPECT_GE(CountInLog("Error on saving file"), 1);
}

// ---- the ledger -----------------------------------------------------------------------------------

class Ledger : public WindowCmds {
protected:
  void SetUp() override {
    WindowCmds::SetUp();
    auto P = std::make_unique<TFaction>();
    P->UID = 1;
    P->Name = "F1";
    P->GameSim = G;
    // The plain pointer is taken before the faction moves into the game's list, which owns it from
    // then on.
    F = P.get();
    G->Factions->Add(std::move(P));
    G->CurrentFaction = F;
    // Every kind of button gets its own range of UIDs, and the offset within the range is the
    // position the click handler works with.
    for (int32_t I = 0; I < 50; ++I) {
      G->Actor5101BtnUIDs.push_back(610001 + I);
      G->Actor5102BtnUIDs.push_back(620001 + I);
    }
    for (int32_t I = 0; I < 100; ++I) G->HistOptionBtnUIDs.push_back(630001 + I);
    for (int32_t I = 0; I < 5; ++I) G->ChoiceBtnUIDs.push_back(640001 + I);
    for (int32_t I = 0; I < 4; ++I) G->CycleBtnUIDs.push_back(650001 + I);
  }
  void Pool(int32_t Actor, const std::string& SubType = "NULL", int32_t MaxChoices = 1) {
    TActorPoolRec R;
    R.MaxUse = 1;
    R.MaxChoices = MaxChoices;
    R.SubType = SubType;
    F->SetActorPool(Actor, R);
  }
  // The request's amount for this actor and name, with no place given. For a multiple-choice event
  // the same number holds the chosen answer.
  int32_t Count(int32_t Actor, const std::string& Name = "NULL") {
    TComplexActor A;
    F->GetComplexActor(Actor, Name, "NULL", A);
    return A.Count;
  }
  void Left(int32_t UID) {
    G->MouseButton = 0;
    G->OnActorRequestClick(UID);
  }
  void Right(int32_t UID) {
    G->MouseButton = 1;
    G->OnActorRequestClick(UID);
  }
  static int32_t Hist(int32_t Position) { return 630001 + Position; }
  static int32_t Choice(int32_t Entry) { return 640001 + Entry; }
  TFaction* F = nullptr;
};

TEST_F(Ledger, MidAreaActorsStopAtTheirLimit) {
  F->MidAreas.AddInt(7);
  // Button 620001 has position 0 and so stands for the first mid area, whose number 7 becomes the
  // request's name. Of the four clicks the third reaches the limit of 3 and plays 92 instead of 1,
  // and the fourth is refused without a sound.
  for (int32_t I = 0; I < 4; ++I) Left(620001);
  EXPECT_EQ(Count(5102, "7"), 3);
  EXPECT_EQ(Win.Sounds, (std::vector<int32_t>{1, 1, 92}));
  Win.Sounds.clear();
  // Actor 5101 stops at 2, so the third click adds nothing and plays nothing.
  for (int32_t I = 0; I < 3; ++I) Left(610001);
  EXPECT_EQ(Count(5101, "7"), 2);
  EXPECT_EQ(Win.Sounds, (std::vector<int32_t>{1, 1}));
  Right(610001);
  Right(610001);
  Right(610001);
  EXPECT_EQ(Count(5101, "7"), 0);
  EXPECT_EQ(Win.Sounds.size(), 4u);  // the right click with nothing requested is silent
  // A button past the faction's mid areas does nothing.
  Left(620002);
  EXPECT_EQ(Win.Sounds.size(), 4u);
}

TEST_F(Ledger, UnitRequestsStayWithinTheForcePool) {
  TListUnitDefs* OldDefs = ListUnitDefs;
  TListUnitDefs Defs;
  for (int32_t I = 0; I < 5; ++I) {
    TUnitDefStruc S;
    S.UID = I;
    Defs.Add(std::make_unique<TUnitDef>(S));
  }
  // The global list points at a local one for the length of this test and must be set back before
  // Defs goes out of scope. Unit buttons use the definition's UID itself, so 3 is both the button
  // and the unit type.
  ListUnitDefs = &Defs;
  // The pool allows 2 units of type 3 and the count at index 3 says 1 exists, which leaves 2 - 1 =
  // 1 to request.
  F->AddUnitPool(3, 2);
  F->UnitTypeCounts = {0, 0, 0, 1};
  EXPECT_TRUE(G->IsActorButtonUID(3));
  Left(3);
  Left(3);  // one unit owned, so one more only
  EXPECT_EQ(F->GetSimpleActorRequest(3), 1);
  Left(4);  // no pool entry
  EXPECT_EQ(F->GetSimpleActorRequest(4), 0);
  Right(3);
  Right(3);  // nothing left to withdraw: silent
  EXPECT_EQ(F->GetSimpleActorRequest(3), 0);
  EXPECT_EQ(Win.Sounds, (std::vector<int32_t>{1, 1}));
  ListUnitDefs = OldDefs;
}

TEST_F(Ledger, HistoricalOptionsOfOneSetExcludeEachOther) {
  // Actors 5000 to 5003 form one set, and the button at position N stands for 5000 + N.
  for (int32_t A = 5000; A <= 5003; ++A) Pool(A);
  Left(Hist(1));  // 5001
  EXPECT_EQ(Count(5001), 1);
  Right(Hist(2));  // 5002: the request moves
  EXPECT_EQ(Count(5001), 0);
  EXPECT_EQ(Count(5002), 1);
  Left(Hist(2));  // 5002 again: withdrawn, nothing requested
  EXPECT_EQ(Count(5002), 0);
  Left(Hist(1));
  Left(Hist(1));
  EXPECT_EQ(Count(5001), 0);
  // Once an option of the set is built, its buttons do nothing and stay silent.
  TComplexActor Built;
  Built.Count = 1;
  Built.I2 = 1;
  F->ChangeComplexActorBuilt(5000, Built);
  Win.Sounds.clear();
  Left(Hist(2));
  Left(Hist(1));
  EXPECT_EQ(Count(5002), 0);
  EXPECT_EQ(Count(5001), 0);
  EXPECT_TRUE(Win.Sounds.empty());
}

TEST_F(Ledger, NamedHistoricalOptionsBelongToTheirPage) {
  G->HistOptionNames[2] = "Railway Act";
  Pool(5025, "Railway Act");
  G->LedgerPage = 2;
  // On page 2 position 27 means actor 5025 with the name in slot 2, so the request is found only
  // under that name. A second click on the same button withdraws it.
  Left(Hist(27));
  EXPECT_EQ(Count(5025, "Railway Act"), 1);
  Left(Hist(27));
  EXPECT_EQ(Count(5025, "Railway Act"), 0);
  G->LedgerPage = 0;
  // The same button on page 0 has no option behind it: the click is logged and no request is made.
  Left(Hist(27));
  EXPECT_EQ(CountInLog("Historical Options: Erroneous logic on index"), 1);
  EXPECT_EQ(Count(5025, "Railway Act"), 0);
}

TEST_F(Ledger, ASecondAnswerReplacesTheFirst) {
  TGameEvent M;
  M.Name() = "Dilemma";
  G->CurrentEvent = &M;
  Pool(5049, "Dilemma", 4);
  // The entry's number is stored as the request's count, so answer 2 reads back as 2 and not as
  // one request.
  G->OnMultiChoiceAnswer(Choice(2));
  EXPECT_EQ(Count(5049, "Dilemma"), 2);
  G->OnMultiChoiceAnswer(Choice(4));
  EXPECT_EQ(Count(5049, "Dilemma"), 4);
  // Still a single request after two answers: the second overwrote the first and was not added
  // beside it.
  EXPECT_EQ(F->ActorRequests.Count(), 1);
  G->OnMultiChoiceAnswer(Choice(0));  // entry 0 is never an answer
  EXPECT_EQ(Count(5049, "Dilemma"), 4);
}

TEST_F(Ledger, PagesAndCycles) {
  // A count of 3 lets the first button run through 0, 1 and 2. Two left clicks reach 2, the third
  // wraps to 0, and a right click goes backwards from 0 to 2.
  G->CycleCounts = {3, 1, 0, 0};
  G->MouseButton = 0;
  G->OnCycleChoiceClick(650001);
  G->OnCycleChoiceClick(650001);
  EXPECT_EQ(G->CycleValues[0], 2);
  G->OnCycleChoiceClick(650001);
  EXPECT_EQ(G->CycleValues[0], 0);
  G->MouseButton = 1;
  G->OnCycleChoiceClick(650001);
  EXPECT_EQ(G->CycleValues[0], 2);
  // Setting a page resets the cycles, also when it is the page shown.
  G->SetLedgerPage(0);
  EXPECT_EQ(G->CycleValues[0], 0);
  // Pages are held between 0 and 5, so 7 becomes 5 and -3 becomes 0.
  for (const auto& [Page, Shown] : {std::pair{7, 5}, {-3, 0}, {3, 3}}) {
    G->SetLedgerPage(Page);
    EXPECT_EQ(G->LedgerPage, Shown) << Page;
  }
  G->StepLedgerPage(1);
  EXPECT_EQ(G->LedgerPage, 4);
  G->OpenLedger("ToLedger1");
  EXPECT_EQ(G->LedgerPage, 1);
  // A keyword without a number opens the ledger on the page it already has.
  G->OpenLedger("ToLedger");
  EXPECT_EQ(G->LedgerPage, 1);
  // Two entries for the two OpenLedger calls: setting or stepping a page does not open the window.
  EXPECT_EQ(Win.States, (std::vector<int32_t>{stLedger, stLedger}));
}

}  // namespace
