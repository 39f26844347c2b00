// The stack panel's orders for the selected stack: posture, rules of engagement and the
// special-order buttons; the main bar's stepping through the stacks and the one-turn sentry.
#include <algorithm>

#include "control/UGameSim.h"
#include "core/UProfiler.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"

namespace {

// Applies the stack panel's clicks to the selected stack and then brings posture, rules of
// engagement and orders back into agreement. Special orders are flags on the stack: button
// positions 1 to 34 give an order, and 35 to 68 withdraw the order 34 lower. OnSpecOrderClick sets
// or clears the flag, settles conflicts between orders, plays the sound, and then acts on the
// flags it finds. Orders that are single actions have their flag cleared once handled. The
// stepping and sentry methods work only while the military state is active.
constexpr int32_t LastOrder = 34;

TCodeSet Only(int32_t Order) {
  TCodeSet S;
  S.set(static_cast<size_t>(Order));
  return S;
}

// True from exactly half upward, without rounding: 2 of 4 passes since 4 >= 4, but 3 of 7 fails
// since 6 < 7. An empty stack also passes.
bool MostlySubType3(TGroup& G) { return 2 * G.CountUnitsOfSubTypes(Only(3), false) >= G.Count(); }

// Expects the raw button position, not the order number. Withdrawals arrive as 35 and above and so
// get the default sound 1.
int32_t OrderSound(TGroup& G, int32_t Position) {
  switch (Position) {
    case 3: case 4: return 5;
    case 9: case 10: return 16;
    case 8: return 50;
    case 7: return MostlySubType3(G) ? 15 : 13;
    case 23: return 9;
    case 16: case 18: return 52;
    case 17: case 19: return 94;
    case 26: return 51;
    case 22: return 53;
    case 27: return 54;
    case 29:
      if (MostlySubType3(G)) return G.Posture == 1 || G.Posture == 2 ? 91 : 90;
      return 1;
    case 32: return G.GetKind() == 2 ? 46 : 1;
    case 20: return G.Count() < 6 ? 88 : 89;
    case 21: return 47;
    default: return 1;
  }
}

}  // namespace

void TGameSim::OnPostureClick(int32_t Position) {
  TGroup* G = SelectedGroup;
  if (!G) return;
  switch (Position) {
    case 0:
      G->SetPosture(0);
      G->SetSpecOrder(6, true, false);
      break;
    case 1: case 2: case 3:
      // Positions 0 and 1 both give posture 0 and differ only in order 6; positions 2 and 3 give
      // postures 1 and 2.
      G->SetPosture(Position == 1 ? 0 : Position - 1);
      G->SetSpecOrder(6, false, false);
      break;
    default:
      break;
  }
  // These checks follow the change and can override it: a click on position 0 for a stack that is
  // not activated ends at posture 1. Order 33 or 34 holds an activated stack at posture 2 whatever
  // was clicked.
  if (!G->IsActivated()) {
    if (G->Posture == 0) G->SetPosture(1);
    G->RestrictSpecOrders(Only(11));
  } else if (G->HasSpecOrder(33) || G->HasSpecOrder(34)) {
    if (G->Posture != 2) G->SetPosture(2);
  } else {
    G->ValidateROE();
  }
}

void TGameSim::OnROEClick(int32_t Position) {
  TGroup* G = SelectedGroup;
  if (!G) return;
  G->SetROE(std::clamp(Position, 0, 3));
  // Follows the assignment so that the value just chosen is the one being validated.
  G->ValidateROE();
}

void TGameSim::OnSpecOrderClick(int32_t ButtonUID) {
  TGroup* G = SelectedGroup;
  if (!G) return;
  G->InvalidateSpecOrderCache();
  const int32_t Pos = IndexOfSysUID(SpecOrderBtnUIDs, ButtonUID);
  // Position 0 and a button that is not in the block are ignored. Position 20 gives order 20, and
  // position 54 withdraws it.
  if (Pos <= 0 || Pos > 2 * LastOrder) return;
  TUnit* First = SelectedUnits.empty() ? nullptr : SelectedUnits.front();
  int32_t B = Pos;
  if (Pos <= LastOrder) {
    // A fixed or static stack may only be told to hold (order 12).
    if (G->IsFixedOrStatic(false, 0) && !G->IsOrderAllowedWhenFixed(Pos)) return;
    G->SetSpecOrder(Pos, true, true);
  } else {
    B = Pos - LastOrder;
    G->SetSpecOrder(B, false, true);
    // Withdrawing order 30 has to reset the level here, since giving it sets the level to 3 and
    // clears the flag at once. The level, not the flag, is what lasts.
    if (B == 30 && First) First->FormationLevel = 0;
    if (B == 31 && First && First->StratMoveTarget != -1) OnRollBackStratRedeployOrder();
    // The roll-back may have selected another stack.
    G = SelectedGroup;
    if (!G) return;
    First = SelectedUnits.empty() ? nullptr : SelectedUnits.front();
  }
  // Exclusive pairs: the order just given wins over its partner.
  if (G->HasSpecOrder(8) && Pos != 7) G->SetSpecOrder(7, false, true);
  // Reached with both 7 and 8 set only when 7 was just clicked, because the line above drops 7 in
  // the other cases. Order 2 cannot stand beside 7 either.
  if (G->HasSpecOrder(7)) {
    G->SetSpecOrder(8, false, true);
    G->SetSpecOrder(2, false, true);
    if (G->IsMoving()) G->GetMaxDaysSpent(G->GetNextSubSpaceUID(), false);
  }
  // Order 6 goes only with posture 0, the pairing that OnPostureClick sets up.
  if (G->Posture != 0 && G->HasSpecOrder(6)) G->SetSpecOrder(6, false, true);
  if (FrontEnd) FrontEnd->PlaySound(OrderSound(*G, Pos));
  // Tests B, so giving and withdrawing 20 or 21 both recalculate the path of a moving stack. The
  // destination stays the same; Shift and Ctrl change how the path is searched.
  if (B == 20 || B == 21) {
    if (G->IsMoving()) {
      const bool Shift = MapView && MapView->ShiftHeld();
      const bool Ctrl = FrontEnd && FrontEnd->CtrlHeld();
      G->PathExists(G->EndSubSpace, !Shift, Ctrl ? 1 : 0, false);
      G->CalcPathStepCosts();
    }
  } else if (G->HasSpecOrder(16)) {
    G->CreateGHQStack(-1, false);
    if (G->Count() > 0) SelectSingleUnit(G->Get(0));
    G->SetSpecOrder(16, false, true);
  } else if (G->HasSpecOrder(17)) {
    G->DismissGHQ();
    G->SetSpecOrder(17, false, true);
  } else if (G->HasSpecOrder(18)) {
    G->CreateHQStack(nullptr, false, false);
    G->SetSpecOrder(18, false, true);
  } else if (G->HasSpecOrder(19)) {
    G->DetachFromGHQ();
    G->SetSpecOrder(19, false, true);
  } else if (G->HasSpecOrder(23)) {
    CombineSelUnits();
    G->SetSpecOrder(23, false, true);
  } else if (G->HasSpecOrder(24)) {
    SplitSelUnit();
    G->SetSpecOrder(24, false, true);
  } else if (G->HasSpecOrder(30)) {
    G->SetSpecOrder(30, false, true);
    if (First) First->FormationLevel = 3;
  } else if (G->HasSpecOrder(31)) {
    G->SetSpecOrder(31, false, true);
    // A first unit that already has a target does not start a new choice; withdrawing order 31
    // rolls that target back.
    if (First && First->StratMoveTarget == -1) {
      RegionOrderTarget = -999;
      RegionOrderKind = 1;
      ShowStatusKey("strUnitRedeployProcedure", 1500);
    }
  } else if (G->HasSpecOrder(33) || G->HasSpecOrder(34)) {
    // If both are set, 33 is kept. The flag is not cleared here, because OnPostureClick relies on
    // it to hold posture 2.
    G->RestrictSpecOrders(Only(G->HasSpecOrder(33) ? 33 : 34));
    G->SetPosture(2);
    G->ValidateROE();
    G->StopMove(false);
  } else if (G->HasSpecOrder(14)) {
    RegionOrderTarget = -999;
    RegionOrderKind = 2;
    ShowStatusKey("strDistUnloadChooseRegion", 2000);
  }
  if (MapView) MapView->RebuildArmyOutliner();
}

void TGameSim::SelectPrevGroup() {
  // "NextGroupClick": toward the start of the faction's list.
  if (!FrontEnd || !FrontEnd->IsActive(stMilitary) || !CurrentFaction || CurrentFaction->Groups.Count() == 0 ||
      OpenWindowUID != -1)
    return;
  // With nothing selected the first group becomes the starting point, and the step below is taken
  // from it, so one click can move past it. The selection is tested again before use.
  if (!SelectedGroup) SetSelGroup(CurrentFaction->Groups.Get(0));
  if (!SelectedGroup) return;
  SetSelGroup(SelectedGroup->GetPreviousGroup(SelectedGroup->GetKind() == 2 ? 2 : 0, true, true, 0));
}

void TGameSim::SelectNextGroup() {
  // "PrevGroupClick": toward the end of the faction's list.
  if (!FrontEnd || !FrontEnd->IsActive(stMilitary) || !CurrentFaction || CurrentFaction->Groups.Count() == 0 ||
      OpenWindowUID != -1)
    return;
  if (!SelectedGroup) SetSelGroup(CurrentFaction->Groups.Get(0));
  if (!SelectedGroup) return;
  // The first argument is 2 when the current stack is of kind 2 and 0 for the other kinds, so the
  // kind is read before the selection changes.
  SetSelGroup(SelectedGroup->GetNextGroup(SelectedGroup->GetKind() == 2 ? 2 : 0, true, true, 0));
}

void TGameSim::ToggleSentry() {
  if (!FrontEnd || !FrontEnd->IsActive(stMilitary) || !SelectedGroup) return;
  // Any mark other than 0 goes back to 0. The message below reads the mark after the change and so
  // reports the new state.
  SelectedGroup->SetSkipMark(SelectedGroup->SkipMark == 0 ? 1 : 0);
  ShowStatusKey(SelectedGroup->SkipMark == 1 ? "strSentryOneTurn" : "strSentryRemoved", 0);
}
