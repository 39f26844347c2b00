// The map's commands on the sample game, driven as the front end drives them: display-element
// records pressed, dragged and dropped, panel buttons pressed, regions clicked. Each test
// builds the stacks it needs in regions the sample leaves empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/UGameElt.h"
#include "control/UGameSim.h"
#include "core/UCoords.h"
#include "core/UGlobProc.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"
#include "regions/URegion.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace {

// The path ends in a slash, so the tests append parts such as "Saves/MXB_Sample.hst" directly. It
// starts at the source tree, which makes it independent of the folder the tests run in.
const std::string OrdersModule = std::string(QOR_SOURCE_DIR) + "/data/MXB/";

// Regions of the sample map: a chain of land regions (10 - 11 - 12, 11 coastal on no sea),
// Stormspine 12 beside the sea region Narrowsea 13, whose far coast is Eaglemount 14; Palefrost
// 8 has no neighbour.
constexpr int32_t Ravenwild = 10, Highcrag = 11, Stormspine = 12, Narrowsea = 13, Eaglemount = 14;
constexpr int32_t Southsound = 40, Calderon = 41, Ploughland = 39;

// Unit definitions of the sample by UID.
constexpr int32_t udBrigadier = 0, udCorpsHQ = 1, udHalloway = 3, udArmyHQ = 5, udLineBrigade = 6,
                  udLightHorse = 8, udFieldBattery = 9, udTransports = 14;

// A status text as the player reads it.
std::string Txt(const std::string& Key) {
  // A key without a text stands for itself, so a test that compares with StatusText then expects
  // the bare key there.
  const std::string T = LocalText(Key);
  return T.empty() ? Key : T;
}

// A front end without windows. It remembers the states entered and left and the sounds played, and
// answers the rest with nothing or a fixed value. Tests also write Active and Ctrl directly to put
// the game into a situation, such as a running replay, without going through a command.
class TFakeFrontEnd : public TFrontEndLink {
public:
  std::map<int32_t, bool> Active;
  std::vector<int32_t> Sounds;
  bool Ctrl = false, Build = false;
  // Entering a state raises its own flag alone. No other state is left by it, so a test that needs
  // one gone has to clear it itself.
  void ToState(int32_t S) override { Active[S] = true; }
  void OutState(int32_t S) override { Active[S] = false; }
  // The lookup goes through find because operator[] would insert an entry and does not compile in
  // a const method. A state that was never entered counts as inactive.
  bool IsActive(int32_t S) const override {
    const auto It = Active.find(S);
    return It != Active.end() && It->second;
  }
  bool IsBuildMode() const override { return Build; }
  void Cancel(int32_t) override {}
  void PlaySound(int32_t I) override { Sounds.push_back(I); }
  void ShowStatus(const std::string&, int32_t) override {}
  void ShowMessage(const std::string&) override {}
  void AskYesNo(int32_t, const std::string&) override {}
  void OpenStringEdit(int32_t, const std::string&) override {}
  const TButtonInfo* FetchButton(int32_t) const override { return nullptr; }
  bool CtrlHeld() const override { return Ctrl; }
};

// The fixture owns one of these, but SetUp does not attach it. A test that needs the map view sets
// MapView itself, and TearDown takes it off again.
class TFakeMapView : public TMapViewLink {
public:
  bool Shift = false;
  int32_t Mode = 0;
  // Called where the drop asks for the Shift key: a test may make it fail there.
  std::function<void()> OnShift;
  bool ShiftHeld() const override {
    // The hook runs before the answer is given, so an exception thrown in it leaves through
    // ShiftHeld into the drop that asked. The check is needed because calling an empty
    // std::function throws by itself.
    if (OnShift) OnShift();
    return Shift;
  }
  int32_t MapMode() const override { return Mode; }
  bool HidePanel(const std::string&) override { return true; }
  void ScrollStackPanel(int32_t) override {}
  void CloseWindow(int32_t) override {}
  bool ClosesBesideMap(int32_t) const override { return true; }
  void ShowModelDetail(int32_t) override {}
  void RebuildArmyOutliner() override {}
  std::string RaiseRefusalText(int32_t Stage) const override { return "refused " + std::to_string(Stage); }
};

// Loads the sample's host file anew for each test and makes its first faction the player.
// GoogleTest builds a new fixture object per test, so the fake front end and map view start with
// their default values too.
class MapOrders : public gamefiletest::TSampleModuleTest {
protected:
  void SetUp() override {
    TSampleModuleTest::SetUp();
    std::string Why;
    // A failed assertion here ends SetUp and GoogleTest skips the test body, but TearDown still
    // runs. That is why TearDown has to allow for a missing game.
    ASSERT_TRUE(LoadModuleForGame(OrdersModule, Why)) << Why;
    ASSERT_TRUE(GameSim->LoadFromFile(OrdersModule + "Saves/MXB_Sample.hst")) << AllLog();
    Me = G().Factions->Get(0);
    Other = G().Factions->Get(1);
    // The current faction and the faction of the turn are set separately because they can part: in
    // editor mode, selecting a foreign stack makes its owner current.
    G().CurrentFaction = Me;
    G().TurnFactionUID = Me->UID;
    G().FrontEnd = &FE;
    FE.Active[stMilitary] = true;
    G().BindSelectionSysUIDs();
    // Drops what loading the sample wrote to the log, so that tests which count criticals or
    // expect no reports see their own lines only.
    ClearLog();
  }
  void TearDown() override {
    if (GameSim) {
      // The game holds plain pointers to FE and View, which are members of this fixture. They are
      // cleared before the base class takes the game down, so nothing in that step calls into the
      // fakes.
      GameSim->FrontEnd = nullptr;
      GameSim->MapView = nullptr;
    }
    // A test may have installed a clock that reads one of its local variables by reference. That
    // variable is gone by now, so the clock must be taken off here, which also covers a test that
    // stopped early.
    Plat::SetTickSource(nullptr);
    TSampleModuleTest::TearDown();
  }
  TGameSim& G() { return *GameSim; }

  // Builds a standing stack with one unit per entry of Defs. The tests count on the order being
  // kept: with {udCorpsHQ, udLineBrigade}, Get(0) is the headquarters and Get(1) the brigade.
  TGroup* Stack(TFaction& F, int32_t Region, const std::vector<int32_t>& Defs, const std::string& Name = "Test") {
    TGroup* S = F.CreateGroup(F.Regions.Fetch(Region, true), uidNew, Name, -1, 0, false, 0, 1);
    EXPECT_TRUE(S);
    for (const int32_t D : Defs) {
      TUnit* U = S->CreateUnit(D, uidNew, ListUnitDefs->Get(D)->Name, 0);
      EXPECT_TRUE(U && U->FillFromUnitDef(-1, 100, 100, 0));
    }
    return S;
  }
  // The record of a stack's counter on the map: Parent carries the faction, and FrontEndUID keeps
  // its default because the counter sits in no panel.
  static TGameElt GroupElt(const TGroup* S) {
    TGameElt E;
    E.UID = S->UID;
    E.EltType = gtGroup;
    E.Parent = S->FactionUID;
    E.Region = S->StartSubSpace;
    return E;
  }
  // The record of a unit's row in the stack panel. It sits one level deeper than a stack's, so
  // Parent is the stack and the faction moves up to Supar.
  static TGameElt UnitElt(const TUnit* U) {
    TGameElt E;
    E.UID = U->UID;
    E.EltType = gtUnit;
    E.Parent = U->GetGroup()->UID;
    E.Supar = U->GetGroup()->FactionUID;
    E.FrontEndUID = 77;  // the stack panel
    return E;
  }
  // A default record stands for the bare map. It names no region, so a drop on it takes its place
  // from MouseRegionUID and the cursor fields, which the test sets beforehand.
  static TGameElt MapElt() { return TGameElt(); }
  // Carries the same FrontEndUID as UnitElt, so a unit dropped here lands on the panel it was
  // dragged from.
  static TGameElt PanelElt() {
    TGameElt E;
    E.FrontEndUID = 77;
    E.BmpID = "StackPanel";
    return E;
  }
  // Counts over the faction's stacks together. Equal numbers before and after a drop show that no
  // unit was lost or doubled, however the stacks were split.
  int32_t UnitsOf(const TFaction& F) const {
    int32_t N = 0;
    for (const auto& S : F.Groups) N += S->Count();
    return N;
  }

  // Both factions belong to the loaded game. The pointers are set in SetUp and are good only as
  // long as that game exists.
  TFaction* Me = nullptr;
  TFaction* Other = nullptr;
  TFakeFrontEnd FE;
  TFakeMapView View;
};

// ---- counters ------------------------------------------------------------------------------

TEST_F(MapOrders, CountersMergeStacksCloseTogetherAndKeepMovingStacksApart) {
  struct TCase {
    int32_t Dx;
    bool SecondMoves;
    size_t Counters;
    int32_t TopCount;
  };
  // Two standing stacks 5 apart share one counter that shows 2. At 15 apart they keep two counters
  // of 1, so the limit for merging lies between these distances. At 5 apart with the second one
  // moving there are two counters again.
  for (const TCase C : {TCase{5, false, 1, 2}, TCase{15, false, 2, 1}, TCase{5, true, 2, 1}}) {
    TFaction& F = *Other;
    // Only the two stacks of the case in the faction.
    while (F.Groups.Count() > 0) {
      // The first stack is taken again on each pass because KillGroup removes it from the list. An
      // index that advanced would skip every other stack.
      TGroup* X = F.Groups.Get(0);
      F.KillGroup(X, false);
    }
    TGroup* A = Stack(F, Ravenwild, {udLineBrigade});
    TGroup* B = Stack(F, Ravenwild, {udLightHorse});
    A->StartPosX = 100;
    A->StartPosY = 100;
    B->StartPosY = 100;
    // (The moving stack comes first in the display order: it is not drawn under the other.)
    B->StartPosX = C.SecondMoves ? 100 - C.Dx : 100 + C.Dx;
    if (C.SecondMoves) {
      B->Editing = 1;
      B->SetEndSubSpace(Highcrag);
      B->Editing = 0;
      ASSERT_TRUE(B->IsMoving());
    }
    F.BuildDisplayCounters(nullptr);
    EXPECT_EQ(F.DisplayList.size(), C.Counters) << C.Dx;
    if (C.SecondMoves) {
      EXPECT_NE(std::find(F.DisplayList.begin(), F.DisplayList.end(), B), F.DisplayList.end());
    }
    // Finds the highest count on a standing counter. Moving stacks are left out, so in the third
    // case only A is looked at, and it must show 1 although B is close by.
    int32_t Top = 0;
    for (TGroup* X : F.DisplayList)
      if (!X->IsMoving()) Top = std::max(Top, X->DisplayStackCount);
    EXPECT_EQ(Top, C.TopCount) << C.Dx;
  }
}

TEST_F(MapOrders, ClickingAgainCyclesThroughTheStacksOfTheSpotByName) {
  // The three stacks stand on one spot and differ in name. With Ctrl held and B selected, a click
  // on B goes on to C, and a click on C wraps around to A.
  TGroup* A = Stack(*Me, Ravenwild, {udLineBrigade}, "A");
  TGroup* B = Stack(*Me, Ravenwild, {udLineBrigade}, "B");
  TGroup* C = Stack(*Me, Ravenwild, {udLineBrigade}, "C");
  // A name typed at length sorts like any other.
  const std::string Names[] = {"A", "B", std::string(1000, 'C')};
  int32_t N = 0;
  for (TGroup* X : {A, B, C}) {
    X->SetPlayerName(Names[N++]);
    X->StartPosX = 200;
    X->StartPosY = 200;
  }
  EXPECT_EQ(Me->CountGridGroups(B), 3);
  FE.Ctrl = true;
  G().SetSelGroup(B);
  G().SelectGameElt(GroupElt(B));
  EXPECT_EQ(G().GetSelGroup(), C);
  G().SelectGameElt(GroupElt(C));
  EXPECT_EQ(G().GetSelGroup(), A);
}

TEST_F(MapOrders, AStackOffTheMainMapHasNoGridList) {
  TGroup* A = Stack(*Me, Ravenwild, {udLineBrigade});
  A->StartGameSpace = 5;
  // The list is handed over with an entry in it, to show that the refused call empties it and does
  // not leave old stacks for the caller to work on.
  std::vector<TGroup*> L{A};
  EXPECT_EQ(Me->GetGridListGroups(A, L), 0);
  EXPECT_TRUE(L.empty());
  EXPECT_EQ(Criticals(), 1);
}

// ---- selection and the status line ---------------------------------------------------------------

TEST_F(MapOrders, StatusMessagesStayTheirDurationAndTwoSecondsMore) {
  // The clock is a local variable and stands still at 10000. A message of duration 2000 is
  // therefore shown up to and including 14000 and gone at 14001; with duration 0 the limits are
  // 12000 and 12001.
  uint32_t Now = 10000;
  Plat::SetTickSource([&Now] { return Now; });
  for (const int64_t Duration : {int64_t{0}, int64_t{2000}}) {
    G().ShowMessage("strSentryOneTurn", Duration);
    EXPECT_TRUE(G().IsStatusShown(Now + Duration + 2000)) << Duration;
    EXPECT_FALSE(G().IsStatusShown(Now + Duration + 2001)) << Duration;
    G().ClearStatus(Now + Duration + 2001);
    EXPECT_TRUE(G().StatusText.empty());
  }
}

TEST_F(MapOrders, ANavalCounterWhoseSlotsAreAllHeldUsesTheLastSlot) {
  G().MapView = &View;
  TRegionDef* D = GetRegionDefs()->Get(Narrowsea);
  D->DisplayPoints.Clear();
  for (int32_t I = 0; I < 10; ++I) {
    auto P = std::make_unique<TCoo>();
    P->X = 1000 + I;
    P->Y = 2000 + I;
    D->DisplayPoints.Add(std::move(P));
  }
  Me->Regions.Fetch(Narrowsea, true);
  int32_t X = 0, Y = 0;
  // First come, first served: the first free slot is held from now on.
  G().GetCoo(Me->UID, Narrowsea, X, Y, 2);
  EXPECT_EQ(X, 1000);
  EXPECT_EQ(D->DisplaySlotOwners[0], Me->UID);
  // With another faction holding each slot there is none to claim, and the answer falls back to
  // the last point instead of failing. The loops go by reference because they write the owners.
  for (int32_t& O : D->DisplaySlotOwners) O = Other->UID;
  G().GetCoo(Me->UID, Narrowsea, X, Y, 2);
  EXPECT_EQ(X, 1009);
  EXPECT_EQ(Y, 2009);
  // The value -1 marks a slot as free, so no claim made here outlasts the test in the region
  // definition.
  for (int32_t& O : D->DisplaySlotOwners) O = -1;
}

TEST_F(MapOrders, TheGuardRefusesForeignStacksOpenWindowsHostingAndTheReplay) {
  TGroup* Mine = Stack(*Me, Ravenwild, {udLineBrigade});
  TGroup* Theirs = Stack(*Other, Ravenwild, {udLineBrigade});
  EXPECT_TRUE(G().CanSelectGameElt(GroupElt(Mine)));
  EXPECT_FALSE(G().CanSelectGameElt(GroupElt(Theirs)));
  // From here on one obstacle at a time is raised, tried and cleared again, so each refusal has a
  // single cause. A refused press returns -1.
  G().OpenWindowUID = 5;
  EXPECT_FALSE(G().CanSelectGameElt(GroupElt(Mine)));
  EXPECT_EQ(G().PressGameElt(GroupElt(Mine)), -1);
  G().OpenWindowUID = -1;
  G().Host.Resolving = true;
  EXPECT_EQ(G().PressGameElt(GroupElt(Mine)), -1);
  G().Host.Resolving = false;
  FE.Active[stReplay] = true;
  EXPECT_EQ(G().PressGameElt(GroupElt(Mine)), -1);
  FE.Active[stReplay] = false;
  EXPECT_EQ(G().GetSelGroup(), nullptr);
  // The same press works once the obstacles are gone: it returns the stack's UID, selects the
  // stack and notes it as the element being dragged.
  EXPECT_EQ(G().PressGameElt(GroupElt(Mine)), Mine->UID);
  EXPECT_EQ(G().GetSelGroup(), Mine);
  EXPECT_EQ(G().DragUID, Mine->UID);
}

TEST_F(MapOrders, ElementsNamingNothingSelectNothing) {
  TGroup* Mine = Stack(*Me, Ravenwild, {udLineBrigade});
  G().SetSelGroup(Mine);
  // This record has a real faction but an unknown stack; the next one has a real stack but an
  // unknown faction. Either way the earlier selection has to stay as it was.
  TGameElt Ghost = GroupElt(Mine);
  Ghost.UID = 999999999;
  G().SelectGameElt(Ghost);
  EXPECT_EQ(G().GetSelGroup(), Mine);
  TGameElt NoFaction = GroupElt(Mine);
  NoFaction.Parent = -7;
  G().SelectGameElt(NoFaction);
  EXPECT_EQ(G().GetSelGroup(), Mine);
  // A message row UID in no block.
  TGameElt Msg;
  Msg.EltType = gtMessage;
  Msg.UID = 123;
  G().SelectGameElt(Msg);
  EXPECT_EQ(G().SelMessageIndex, -1);
  EXPECT_EQ(TGameSim::IndexOfSysUID(G().PostureBtnUIDs, 123), -1);
  EXPECT_EQ(G().GetSelUnits(5), nullptr);
}

TEST_F(MapOrders, TheEditorsOverrideNeverChangesWhoseOrdersAreSaved) {
  TGroup* Theirs = Stack(*Other, Ravenwild, {udLineBrigade});
  EXPECT_FALSE(G().CanSelectGameElt(GroupElt(Theirs)));
  EditorMode = true;
  ASSERT_TRUE(G().CanSelectGameElt(GroupElt(Theirs)));
  // The guard does more than answer: when the editor's override lets a foreign stack through, it
  // also makes the owner the current faction. That is why the test then checks whose orders are
  // written.
  EXPECT_EQ(G().CurrentFaction, Other);
  EXPECT_EQ(G().StatusText, "Editor/ All AI mode : unauthorized selection overriden");
  EditorMode = false;
  // Out of the editor the player's faction is current again, and only its orders are saved.
  EXPECT_FALSE(G().CanSelectGameElt(GroupElt(Theirs)));
  EXPECT_EQ(G().CurrentFaction, Me);
  G().GameFileName = P("MXB_Sample~" + Me->GetFileID() + ".trn");
  G().IsLoaded = true;
  UseZip = false;
  ASSERT_TRUE(G().SaveGame(false));
  EXPECT_TRUE(Plat::FileExists(G().OrdersFileOf(*Me)));
  EXPECT_FALSE(Plat::FileExists(G().OrdersFileOf(*Other)));
}

// ---- drag and drop ------------------------------------------------------------------------------

TEST_F(MapOrders, UnitDropsSplitStacksOnlyWhenUnitsStayBehind) {
  struct TCase {
    const char* Name;
    size_t Dragged;      // the first units of the three
    bool OnPanel;        // dropped on the stack panel instead of the map
    int32_t NewStacks;   // stacks the faction gains
    int32_t LeftBehind;  // units left in the source stack
  };
  // Dragging three of three units would leave nothing behind, so the stack stays whole: no new
  // stack, 3 units. Dragging two leaves 1 and gains a stack. On the panel one unit still splits
  // off and leaves 2, in the stack's own region, and the status text is shown as well.
  const TCase Cases[] = {
      {"all units", 3, false, 0, 3},
      {"all but one", 2, false, 1, 1},
      {"on the panel", 1, true, 1, 2},
  };
  for (const TCase& C : Cases) {
    TGroup* S = Stack(*Me, Ravenwild, {udLineBrigade, udLightHorse, udFieldBattery});
    // Counted after the case has built its stack, because the stacks of earlier cases are still in
    // the faction.
    const int32_t Stacks = Me->Groups.Count(), Units = UnitsOf(*Me);
    G().SetSelGroup(S);
    G().SelectedUnits.clear();
    for (size_t I = 0; I < C.Dragged; ++I) G().SelectedUnits.push_back(S->Get(static_cast<int32_t>(I)));
    // A copy, so that the units can still be checked when the drop changes the selection.
    std::vector<TUnit*> Dragged = G().SelectedUnits;
    G().MouseRegionUID = C.OnPanel ? -1 : Ravenwild;
    G().CursorMapX = 400;
    G().CursorMapY = 300;
    G().DropGameObject(UnitElt(Dragged.front()), C.OnPanel ? PanelElt() : MapElt());
    EXPECT_EQ(Me->Groups.Count(), Stacks + C.NewStacks) << C.Name;
    EXPECT_EQ(S->Count(), C.LeftBehind) << C.Name;
    EXPECT_EQ(UnitsOf(*Me), Units) << C.Name;
    if (C.NewStacks > 0) {
      TGroup* N = Dragged.front()->GetGroup();
      EXPECT_NE(N, S) << C.Name;
      EXPECT_EQ(N->StartSubSpace, Ravenwild) << C.Name;
      EXPECT_EQ(G().GetSelGroup(), N) << C.Name;
      for (TUnit* U : Dragged) EXPECT_EQ(U->GetGroup(), N) << C.Name;
    }
    if (C.OnPanel) {
      EXPECT_EQ(G().StatusText, Txt("strDropOnMapOnly"));
    }
  }
}

TEST_F(MapOrders, GroupDropsMergeMoveOrOnlySelect) {
  G().MapView = &View;
  // Outside every region the stack's own region is the target: it moves within it.
  TGroup* A = Stack(*Me, Ravenwild, {udLineBrigade});
  G().SetSelGroup(A);
  G().MouseRegionUID = -1;
  G().CursorMapX = 415;
  G().CursorMapY = 285;
  G().DropGameObject(GroupElt(A), MapElt());
  EXPECT_EQ(A->StartSubSpace, Ravenwild);
  EXPECT_FALSE(A->IsMoving());
  // The drop point less 25 across and plus 15 down (the counter's own offsets), on the grid.
  EXPECT_EQ(A->StartPosX, 390);
  EXPECT_EQ(A->StartPosY, 300);
  // Dropped on its own counter it is only selected again.
  G().UnSelectGameElt();
  const int32_t X = A->StartPosX, Count = A->Count();
  G().MouseRegionUID = Ravenwild;
  G().DropGameObject(GroupElt(A), GroupElt(A));
  EXPECT_EQ(G().GetSelGroup(), A);
  EXPECT_EQ(A->Count(), Count);
  EXPECT_EQ(A->StartPosX, X);
  // Onto another faction's stack: nothing is merged.
  TGroup* Theirs = Stack(*Other, Ravenwild, {udLineBrigade});
  G().DropGameObject(GroupElt(A), GroupElt(Theirs));
  EXPECT_EQ(A->Count(), 1);
  EXPECT_EQ(Theirs->Count(), 1);
  // Onto a stack of its own: merged, and the target is selected.
  TGroup* B = Stack(*Me, Ravenwild, {udLightHorse});
  const int32_t Stacks = Me->Groups.Count();
  G().SetSelGroup(A);
  // The merge takes A out of the faction's stacks, which is the one fewer counted below. The
  // pointer A must not be used after this line.
  G().DropGameObject(GroupElt(A), GroupElt(B));
  EXPECT_EQ(B->Count(), 2);
  EXPECT_EQ(Me->Groups.Count(), Stacks - 1);
  EXPECT_EQ(G().GetSelGroup(), B);
}

TEST_F(MapOrders, DropsAreRefusedWhileHostingForForeignStacksOrWhileAnotherDropRuns) {
  TGroup* S = Stack(*Me, Ravenwild, {udLineBrigade, udLightHorse});
  G().SetSelGroup(S);
  G().MouseRegionUID = Ravenwild;
  const int32_t Stacks = Me->Groups.Count();
  G().Host.Resolving = true;
  EXPECT_FALSE(G().DropGameObject(UnitElt(S->Get(0)), MapElt()));
  G().Host.Resolving = false;
  // Set by hand to play a drop that is already running. A second drop coming in meanwhile has to
  // return false and change nothing.
  G().DropInProgress = true;
  EXPECT_FALSE(G().DropGameObject(UnitElt(S->Get(0)), MapElt()));
  G().DropInProgress = false;
  EXPECT_EQ(Me->Groups.Count(), Stacks);
  EXPECT_EQ(S->Count(), 2);
  // Another faction's stack is not the player's to move.
  TGroup* Theirs = Stack(*Other, Ravenwild, {udLineBrigade});
  const int32_t X = Theirs->StartPosX;
  // The cursor is moved well away from the stack, so that a drop wrongly carried out would show in
  // StartPosX.
  G().CursorMapX = 900;
  G().DropGameObject(GroupElt(Theirs), MapElt());
  EXPECT_EQ(Theirs->StartPosX, X);
  EXPECT_EQ(Theirs->StartSubSpace, Ravenwild);
  // A region outside the map is reported, not used.
  G().MouseRegionUID = 100000;
  G().DropGameObject(UnitElt(S->Get(0)), MapElt());
  EXPECT_EQ(S->Count(), 2);
  // The flag has to come down on the refused path too. If it stayed up, every later drop would be
  // turned away as a second one.
  EXPECT_FALSE(G().DropInProgress);
}

TEST_F(MapOrders, AFailureInsideADropPutsTheUnitsBack) {
  G().MapView = &View;
  // The drop asks for the Shift key in the middle of its work, so throwing there tests its way
  // back: it must catch the exception, log it and restore stacks and units as they were.
  View.OnShift = [] { throw std::runtime_error("no keyboard"); };
  TGroup* S = Stack(*Me, Ravenwild, {udLineBrigade, udLightHorse});
  const int32_t Stacks = Me->Groups.Count(), Units = UnitsOf(*Me);
  G().SetSelGroup(S);
  G().MouseRegionUID = Highcrag;
  G().DropGameObject(UnitElt(S->Get(1)), MapElt());
  EXPECT_EQ(S->Count(), 2);
  EXPECT_EQ(Me->Groups.Count(), Stacks);
  EXPECT_EQ(UnitsOf(*Me), Units);
  EXPECT_TRUE(LogLineHas({"TGameSim.UnifiedDrop", "Exception caught:", "no keyboard"}));
  View.OnShift = nullptr;
}

TEST_F(MapOrders, OnlyElementsThatMayMoveAreDragged) {
  TGroup* One = Stack(*Me, Ravenwild, {udLineBrigade});
  TGroup* Two = Stack(*Me, Ravenwild, {udLineBrigade, udLightHorse});
  // A stack of one unit is dragged as a stack, and its only unit cannot be dragged by itself. With
  // two units in the stack, a single one can be pulled out.
  EXPECT_TRUE(G().CanDragGameElt(GroupElt(One)));
  EXPECT_FALSE(G().CanDragGameElt(UnitElt(One->Get(0))));
  EXPECT_TRUE(G().CanDragGameElt(UnitElt(Two->Get(0))));
  TGameElt MapStructure;
  MapStructure.EltType = gtStructure;
  EXPECT_FALSE(G().CanDragGameElt(MapStructure));
  // The front-end UID alone makes the difference: the same structure record is fixed on the map
  // but can be dragged out of a panel.
  MapStructure.FrontEndUID = 77;
  EXPECT_TRUE(G().CanDragGameElt(MapStructure));
  TGameElt Msg;
  Msg.EltType = gtMessage;
  EXPECT_FALSE(G().CanDragGameElt(Msg));
}

// ---- panel orders -------------------------------------------------------------------------------

TEST_F(MapOrders, SpecialOrderButtons) {
  TGroup* S = Stack(*Me, Ravenwild, {udBrigadier, udLineBrigade, udLightHorse});
  G().SetSelGroup(S);
  // The position in SpecOrderBtnUIDs carries the meaning: up to 34 it is the order itself, and 34
  // higher it cancels that order, so position 41 clears order 7. Position 9 + 34 + 34 = 77 is past
  // both ranges.
  auto Press = [this](int32_t Position) { G().OnSpecOrderClick(G().SpecOrderBtnUIDs[static_cast<size_t>(Position)]); };
  // Exclusive pairs: 8 drops 7; 7 drops 8 and 2.
  S->SetSpecOrder(7, true, false);
  // The starting orders are set on the stack directly; the click is what drops the order that
  // excludes the new one.
  Press(8);
  EXPECT_TRUE(S->HasSpecOrder(8));
  EXPECT_FALSE(S->HasSpecOrder(7));
  S->SetSpecOrder(2, true, false);
  Press(7);
  EXPECT_TRUE(S->HasSpecOrder(7));
  EXPECT_FALSE(S->HasSpecOrder(8));
  EXPECT_FALSE(S->HasSpecOrder(2));
  // Cancel buttons (35 to 68) clear their order; beyond 68 nothing happens.
  Press(7 + 34);
  EXPECT_FALSE(S->HasSpecOrder(7));
  S->SetSpecOrder(9, true, false);
  const std::string Before = S->SpecOrdersText;
  Press(9 + 34 + 34);
  Press(104);
  EXPECT_TRUE(S->HasSpecOrder(9));
  // A fixed stack takes order 12 only.
  S->SetSpecOrder(9, false, false);
  S->SetUnitsFixType(1);
  Press(9);
  EXPECT_FALSE(S->HasSpecOrder(9));
  Press(12);
  EXPECT_TRUE(S->HasSpecOrder(12));
}

TEST_F(MapOrders, APostureClickOnAnInactiveStackLeavesItDefendingWithOrder11Only) {
  TGroup* S = Stack(*Me, Ravenwild, {udBrigadier, udLineBrigade});
  G().SetSelGroup(S);
  ASSERT_TRUE(S->GetLeaderUnit());
  S->GetLeaderUnit()->Active = 0;
  S->SetSpecOrder(11, true, false);
  S->SetSpecOrder(9, true, false);
  G().OnPostureClick(0);
  // Button 0 was pressed, but the inactive leader keeps the stack from taking it: the posture
  // becomes 1 and order 9 is lost, while order 11 stays.
  EXPECT_EQ(S->Posture, 1);
  EXPECT_TRUE(S->HasSpecOrder(11));
  EXPECT_FALSE(S->HasSpecOrder(9));
  EXPECT_FALSE(S->HasSpecOrder(6));
  // Active again, the click takes.
  S->GetLeaderUnit()->Active = 1;
  // The button's index is not the posture's number: button 3 gives posture 2.
  G().OnPostureClick(3);
  EXPECT_EQ(S->Posture, 2);
}

// ---- combination ---------------------------------------------------------------------------------

TEST_F(MapOrders, TheFirstUnitThatCanAbsorbTheOthersCombinesThem) {
  TGroup* S = Stack(*Me, Ravenwild, {udLineBrigade, udCorpsHQ});
  TUnit* Line = S->Get(0);
  TUnit* HQ = S->Get(1);
  // Combining has a direction: the headquarters can take in the brigade but not the other way
  // round. The brigade is put first in the selection, so the command has to try the units in turn
  // and cannot simply use the first.
  ASSERT_FALSE(Line->CanCombine({HQ}));
  ASSERT_TRUE(HQ->CanCombine({Line}));
  G().SetSelGroup(S);
  G().SelectedUnits = {Line, HQ};
  EXPECT_TRUE(G().CanCombineSelUnits());
  G().CombineSelUnits();
  EXPECT_EQ(S->Count(), 1);
  EXPECT_EQ(S->Get(0), HQ);
  EXPECT_EQ(G().SelectedUnits, std::vector<TUnit*>{HQ});
}

TEST_F(MapOrders, AGHQUnderARank3LeaderNeitherCombinesNorSplits) {
  TGroup* S = Stack(*Me, Ravenwild, {udArmyHQ, udHalloway});
  TUnit* GHQ = S->Get(0);
  TUnit* Leader = S->Get(1);
  ASSERT_GE(Leader->GetLeaderRank(), 3);
  G().SetSelGroup(S);
  // Both orders of the selection are tried, because the search for a unit that can absorb the
  // others goes through it in turn.
  G().SelectedUnits = {GHQ, Leader};
  EXPECT_FALSE(G().CanCombineSelUnits());
  G().SelectedUnits = {Leader, GHQ};
  EXPECT_FALSE(G().CanCombineSelUnits());
  // The same command unit, led and tagged, stays whole.
  ASSERT_TRUE(GHQ->Combine({Leader}, true, true));
  G().SelectSingleUnit(GHQ);
  EXPECT_TRUE(G().CanSplitSelUnit());
  // The tag is all that changes between the two questions, so it alone keeps the led command unit
  // from being split.
  GHQ->GHQTag = "First Army";
  EXPECT_FALSE(G().CanSplitSelUnit());
}

TEST_F(MapOrders, SplittingGivesEveryCombinationBackBeforeSlicing) {
  TGroup* S = Stack(*Me, Ravenwild, {udCorpsHQ, udLineBrigade, udLineBrigade});
  TUnit* HQ = S->Get(0);
  TUnit* First = S->Get(1);
  TUnit* Second = S->Get(2);
  G().SetSelGroup(S);
  // The brigades are combined one after the other. Each leaves the stack's list and raises the
  // headquarters' combined count, so the stack ends with one unit that holds two.
  for (TUnit* U : {First, Second}) {
    G().SelectedUnits = {HQ, U};
    G().CombineSelUnits();
  }
  ASSERT_EQ(S->Count(), 1);
  ASSERT_EQ(HQ->GetCombinedCount(), 2);
  ASSERT_TRUE(G().CanSplitSelUnit());
  G().SplitSelUnit();
  std::map<int32_t, int32_t> Defs;
  for (const auto& U : *S) {
    EXPECT_EQ(U->GetCombinedCount(), 0);
    ++Defs[U->UnitType];
  }
  // Both brigades came back out (the headquarters' pieces may show a brigade's definition too).
  EXPECT_GE(Defs[udLineBrigade], 2);
  // Then the headquarters' unit is sliced: what stays in it has no unit definition of its own.
  if (HQ->Count() > 1) {
    // An element with a single-model definition of its own can stand as a separate unit, so one
    // still found here would mean that the slicing stopped too early.
    for (int32_t I = 0; I < HQ->Count(); ++I) EXPECT_EQ(ListUnitDefs->FindSingleModelDef(HQ->Get(I)->ModelUID), nullptr);
  }
}

// ---- region clicks --------------------------------------------------------------------------------

class RegionClicks : public MapOrders {
protected:
  // Starts a strategic redeployment of the first selected unit (order 31) and clicks Region.
  void Redeploy(int32_t Region) {
    G().OnSpecOrderClick(G().SpecOrderBtnUIDs[31]);
    // The value -999 means that the order waits for a region click, and -1 that none waits. An
    // assertion that fails here leaves only this helper, not the test that called it.
    ASSERT_EQ(G().RegionOrderTarget, -999);
    ASSERT_EQ(G().RegionOrderKind, 1);
    G().ExportRegionFirstClick(Region);
  }
};

TEST_F(RegionClicks, IllegalRedeploymentTargetsMoveNothing) {
  Me->Regions.Fetch(Highcrag, true)->SetControl(24);
  // Three different reasons to refuse: a sea region, a number outside the map, and a land
  // neighbour with control of only 24. The next test gives that same neighbour 100 and the move
  // goes through.
  for (const int32_t Target : {Narrowsea, 100000, Highcrag}) {
    TGroup* S = Stack(*Me, Ravenwild, {udBrigadier});
    G().SetSelGroup(S);
    // This entry counts the redeployments used: the next test sees it rise by one with a move and
    // fall back when the move is cancelled. A refused target must not use one up.
    const int32_t Used = Me->IntLine[29];
    Redeploy(Target);
    EXPECT_EQ(S->StartSubSpace, Ravenwild) << Target;
    EXPECT_EQ(S->Get(0)->StratMoveTarget, -1) << Target;
    EXPECT_EQ(G().GetSelGroup(), nullptr) << Target;
    EXPECT_EQ(G().StatusText, Txt("strIllegalRegionChoosen")) << Target;
    EXPECT_EQ(Me->IntLine[29], Used) << Target;
    EXPECT_EQ(G().RegionOrderTarget, -1);
  }
}

TEST_F(RegionClicks, RedeploymentMovesTheUnitAndRollsBack) {
  Me->Regions.Fetch(Highcrag, true)->SetControl(100);
  // Its only unit: the stack itself goes.
  TGroup* Alone = Stack(*Me, Ravenwild, {udBrigadier});
  G().SetSelGroup(Alone);
  Redeploy(Highcrag);
  EXPECT_EQ(Alone->StartSubSpace, Highcrag);
  EXPECT_EQ(G().GetSelGroup(), Alone);
  // One of three: alone in a new stack, which becomes the selection.
  TGroup* S = Stack(*Me, Ravenwild, {udBrigadier, udLineBrigade, udLightHorse});
  TUnit* U = S->Get(0);
  G().SetSelGroup(S);
  // Read after the first stack's move, so the difference checked below belongs to this
  // redeployment alone.
  const int32_t Used = Me->IntLine[29], Stacks = Me->Groups.Count();
  Redeploy(Highcrag);
  TGroup* M = U->GetGroup();
  EXPECT_NE(M, S);
  EXPECT_EQ(M->StartSubSpace, Highcrag);
  EXPECT_EQ(M->Count(), 1);
  EXPECT_EQ(S->Count(), 2);
  EXPECT_EQ(Me->Groups.Count(), Stacks + 1);
  EXPECT_EQ(G().GetSelGroup(), M);
  // After the move the field holds the region the unit came from, not the one it went to.
  // Cancelling needs it to find the way back.
  EXPECT_EQ(U->StratMoveTarget, Ravenwild);
  EXPECT_EQ(Me->IntLine[29], Used + 1);
  // Cancelling order 31 of the unit puts it back and returns the redeployment.
  G().OnSpecOrderClick(G().SpecOrderBtnUIDs[31 + 34]);
  // The stack is looked up again through the unit, because the cancelled move may have put it into
  // a different stack than M.
  EXPECT_EQ(U->GetGroup()->StartSubSpace, Ravenwild);
  EXPECT_EQ(U->StratMoveTarget, -1);
  EXPECT_EQ(Me->IntLine[29], Used);
}

TEST_F(RegionClicks, SelectingAnotherStackCancelsTheWaitingOrderSilently) {
  TGroup* S = Stack(*Me, Ravenwild, {udBrigadier});
  TGroup* T = Stack(*Me, Ravenwild, {udLineBrigade});
  G().SetSelGroup(S);
  G().OnSpecOrderClick(G().SpecOrderBtnUIDs[31]);
  ASSERT_EQ(G().RegionOrderTarget, -999);
  // Clears the log after the order was started, so that the check for silence covers only the
  // change of selection.
  ClearLog();
  G().SelectGameElt(GroupElt(T));
  EXPECT_EQ(G().RegionOrderTarget, -1);
  EXPECT_EQ(G().RegionOrderKind, 0);
  EXPECT_TRUE(Reports().empty()) << AllLog();
}

TEST_F(RegionClicks, DistantUnloadLandsBesideTheCoastAndWaitsFartherAway) {
  struct TCase {
    const char* Name;
    int32_t Target;
    bool Linked;     // the fleet is linked to another stack already
    bool Unloaded;   // a land stack went ashore
    bool KeepsOrder;
  };
  // From Narrowsea the unit lands at neighbouring Stormspine and the order is used up. Ploughland
  // is too far, so nothing lands yet and order 14 stays. A fleet that is already linked lands
  // nothing and loses the order as well.
  const TCase Cases[] = {
      {"beside the coast", Stormspine, false, true, false},
      {"two regions away", Ploughland, false, false, true},
      {"already linked", Stormspine, true, false, false},
  };
  for (const TCase& C : Cases) {
    TGroup* Fleet = Stack(*Me, Narrowsea, {udTransports});
    // A land brigade is put into the fleet's own stack. Which stack it belongs to after the click
    // tells whether it went ashore.
    TUnit* Aboard = Fleet->CreateUnit(udLineBrigade, uidNew, "Aboard", 0);
    ASSERT_TRUE(Aboard && Aboard->FillFromUnitDef(-1, 100, 100, 0));
    TGroup* Partner = nullptr;
    if (C.Linked) {
      Partner = Stack(*Me, Narrowsea, {udTransports});
      Fleet->MakeLinking(Partner);
    }
    const int32_t Stacks = Me->Groups.Count();
    G().SetSelGroup(Fleet);
    Fleet->SetSpecOrder(14, true, false);
    G().OnSpecOrderClick(G().SpecOrderBtnUIDs[14]);
    ASSERT_EQ(G().RegionOrderKind, 2) << C.Name;
    G().ExportRegionFirstClick(C.Target);
    EXPECT_EQ(G().RegionOrderTarget, -1) << C.Name;
    TGroup* L = Aboard->GetGroup();
    if (C.Unloaded) {
      EXPECT_NE(L, Fleet) << C.Name;
      // The landed stack stays linked to its fleet and has the target as the end of its move.
      EXPECT_EQ(L->GetLinkedGroup(), Fleet) << C.Name;
      EXPECT_EQ(L->EndSubSpace, C.Target) << C.Name;
      EXPECT_EQ(Me->Groups.Count(), Stacks + 1) << C.Name;
    } else {
      EXPECT_EQ(L, Fleet) << C.Name;
      EXPECT_EQ(Me->Groups.Count(), Stacks) << C.Name;
    }
    EXPECT_EQ(Fleet->HasSpecOrder(14), C.KeepsOrder) << C.Name;
    if (C.Linked) {
      EXPECT_EQ(G().StatusText, Txt("strOnlyOneNavGrpOp"));
    }
    if (Partner) Fleet->ClearBothLinking(false);
  }
}

}  // namespace

namespace {

// The sample tool gives its orders through the map's commands; the orders files it writes are
// the shipped ones.
class SampleOrders : public gamefiletest::TSampleModuleTest {};

TEST_F(SampleOrders, TheCommandsWriteTheShippedOrdersFiles) {
  std::string Why;
  ASSERT_TRUE(MakeSampleGame(OrdersModule, P("MXB_Sample.hst"), Why)) << Why << AllLog();
  for (const char* Name : {"MXB_Sample~BOR.ord", "MXB_Sample~Calmaria.ord", "MXB_Sample~DRV.ord"}) {
    const TStringList Made = gamefiletest::Lines(Read(Name));
    const TStringList Shipped = gamefiletest::Lines(qortest::ReadBytes(OrdersModule + "Saves/" + Name));
    // Equal line counts are a condition for the loop below, which reads both lists by the same
    // index.
    ASSERT_EQ(Made.Count(), Shipped.Count()) << Name;
    // Comparing line by line first makes a failure name the first line that differs. The
    // comparison of the whole bytes after it also catches what the split into lines hides, such as
    // different line ends.
    for (int32_t I = 0; I < Made.Count(); ++I) ASSERT_EQ(Made[I], Shipped[I]) << Name << " line " << I;
    EXPECT_EQ(Read(Name), qortest::ReadBytes(OrdersModule + "Saves/" + Name)) << Name;
  }
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

}  // namespace
