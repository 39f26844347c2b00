// Drag and drop on the map: which elements may be dragged, and what a drop does — a stack or
// units of a stack moved, merged, split off, embarked, landed or sent to intercept, a stack
// entering or leaving a structure, a template structure built and a unit definition raised.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"

namespace {

// Shared by the log entries of UnifiedDrop, so its refusals and exceptions can be found under one
// name.
const char* const DropLabel = "TGameSim.UnifiedDrop";
constexpr int32_t DropMs = 2000;

// Guards direct indexing into the region definitions. With 100 regions, 0 to 99 pass while -1 and
// 100 fail; while no definitions are loaded, every number fails.
bool IsRegionUID(int32_t UID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && UID >= 0 && UID < Map->Count();
}

bool IsLandRegion(int32_t UID) { return IsRegionUID(UID) && GetRegionDefs()->IsLand(UID); }

// Builds a set holding a single order code, the form in which RestrictSpecOrders is told what a
// stack inside a structure may keep.
TCodeSet OnlyOrder(int32_t Order) {
  TCodeSet S;
  S.set(static_cast<size_t>(Order));
  return S;
}

// The units a unit drop moves: the selected units of the dragged unit's stack, or the dragged
// unit alone when the selection holds none of them.
std::vector<TUnit*> DraggedUnits(const std::vector<TUnit*>& Selected, TUnit* U, const TGroup* S) {
  // The selection can span several stacks, so units of other stacks and null entries are skipped.
  // The result is never empty, because the dragged unit stands in when nothing selected belongs to
  // S.
  std::vector<TUnit*> R;
  for (TUnit* X : Selected)
    if (X && X->GetGroup() == S) R.push_back(X);
  if (R.empty()) R.push_back(U);
  return R;
}

// Releases the drop guard however the drop ends.
struct TDropGuard {
  // A reference to the caller's flag, so the guard must not outlive it. Construct it only after
  // the flag was tested: a second guard made during a running drop would clear the flag when it
  // ends, while the first drop is still at work.
  bool& Flag;
  explicit TDropGuard(bool& F) : Flag(F) { Flag = true; }
  ~TDropGuard() { Flag = false; }
};

}  // namespace

// Decides from the element alone whether a drag may start; whether the drop is allowed is settled
// later by DropGameObject and the methods it calls. While the economy screen is active, dragging
// needs build mode.
bool TGameSim::CanDragGameElt(const TGameElt& Elt) const {
  const std::string& K = Elt.EltType;
  if (K != gtGroup && K != gtUnit && K != gtUnitDef && K != gtStructure) return false;
  if (FrontEnd && FrontEnd->IsActive(stEconomy) && !FrontEnd->IsBuildMode()) return false;
  // A structure on the map stays where it is; templates of the build panel are dragged.
  if (K == gtStructure) return Elt.FrontEndUID != MainMapFrontEndUID;
  // The unit is resolved through its faction (Supar) and stack (Parent). A stack's only unit
  // cannot be dragged alone, since splitting it off would merely empty the stack; the stack itself
  // is dragged instead.
  if (K == gtUnit) {
    TFaction* F = Factions->GetFactionByUID(Elt.Supar, false);
    TGroup* G = F ? F->GetGroupByUID(Elt.Parent, true) : nullptr;
    return G && G->GetUnitByUID(Elt.UID, true) && G->Count() > 1;
  }
  return true;
}

// Entry point of a drop. It refuses while a turn is resolved or hosted, because the drop would
// change the same stacks and regions, and it refuses a nested drop. The result of UnifiedDrop is
// not passed on: stack and unit drops return false here even when they changed something.
bool TGameSim::DropGameObject(const TGameElt& Dragged, const TGameElt& Target) {
  if (Host.Resolving || (TurnHost && TurnHost->IsHosting())) {
    Log({"TGameSim.DropGameObject", "A turn is being hosted - no drop"}, sevReport);
    return false;
  }
  if (DropInProgress) {
    Log({"TGameSim.DropGameObject", "The previous drop is not completed - no drop"}, sevReport);
    return false;
  }
  TDropGuard Guard(DropInProgress);
  if (Dragged.EltType == gtGroup || Dragged.EltType == gtUnit) {
    UnifiedDrop(Dragged, Target);
    return false;
  }
  if (Dragged.EltType == gtStructure) return DropStructure(Dragged, Target);
  if (Dragged.EltType == gtUnitDef) return DropUnit(Dragged, Target);
  Log({"TGameSim.DropGameObject", "Unknown game object - no drop"}, sevReport);
  return false;
}

// Moves a whole stack or some units of one. G is the stack being moved, S the source stack when
// units are dragged (null for a whole stack), D the stack dropped on, T the region under the
// cursor, R0 and R1 the start and target regions. The checks before Body change nothing and may
// simply return; from Body on, the closing steps run whatever the outcome.
bool TGameSim::UnifiedDrop(const TGameElt& Dragged, const TGameElt& Target) {
  TGroup* G = nullptr;
  TGroup* S = nullptr;
  TGroup* D = nullptr;
  TFaction* F = nullptr;
  TUnit* U = nullptr;
  std::vector<TUnit*> Units;
  if (Dragged.EltType == gtGroup) {
    G = GetGroupFromGME(Dragged);
    F = G ? G->GetFaction() : nullptr;
  } else if (Dragged.EltType == gtUnit) {
    U = GetUnitFromGME(Dragged);
    S = U ? U->GetGroup() : nullptr;
    F = S ? S->GetFaction() : nullptr;
    // Example: in a stack of three units, two selected ones are split off together, while with all
    // three selected the method returns without a change.
    if (S) Units = DraggedUnits(SelectedUnits, U, S);
    // Every unit of the stack dragged: that is the stack itself, and nothing to do here.
    if (S && static_cast<int32_t>(Units.size()) >= S->Count()) return false;
  } else {
    Log({DropLabel, "Unable to handle this game element:", Dragged.EltType, "no update"}, sevError);
    return false;
  }
  // Also catches an element that could not be resolved. Past this line either G or S is set, which
  // the choice of Home relies on.
  if (!F) return false;
  // Another faction's stacks are moved only where the selection of them was allowed.
  if (F != CurrentFaction && !EditorMode && !AllAI) {
    Log({DropLabel, "Group of another faction, no update:", F->GetName()}, sevWarning);
    return false;
  }
  const int32_t Home = G ? G->StartSubSpace : S->StartSubSpace;
  int32_t T = MouseRegionUID;
  // -1 means the cursor is over no region; the drop then counts as one in the region where the
  // stack or unit starts. An unexplored region is refused without a message.
  if (T != -1) {
    if (!IsRegionUID(T)) {
      Log({DropLabel, "Dest Region instance not found, no update", T}, sevError);
      return false;
    }
    if (CurrentFaction && !CurrentFaction->IsRegionExplored(T)) return false;
  } else {
    T = G ? G->StartSubSpace : U->StartSubSpace;
    if (!IsRegionUID(T)) {
      Log({DropLabel, "Dest Region instance not found, no update"}, sevError);
      return false;
    }
  }
  TRegion* R0 = F->Regions.Fetch(Home, true);
  TRegion* R1 = F->Regions.Fetch(T, true);
  // When false, the closing steps put the units of a split-off stack back into S. It has no effect
  // on a dragged whole stack, where S is null.
  bool Keep = true;
  // Gets its real value only inside Body. The lambdas capture by reference, so Plan sees the later
  // value.
  bool Shift = false;
  const bool Ctrl = FrontEnd && FrontEnd->CtrlHeld();
  const TRegionDefs* Map = GetRegionDefs();

  auto NoPathText = [](TGroup* X) {
    const int32_t K = X->GetKind();
    return K == 0 ? "strNoPathFoundArmy" : K == 2 ? "strNoPathFoundFleet" : "strNoPathFoundGeneric";
  };
  auto Plan = [&](TGroup* X) { return X->PathExists(T, !Shift, Ctrl ? 1 : 0, false); };
  // Editing is raised only around the change of destination and lowered at once, so nothing else
  // should be added between the two assignments.
  auto SetDestination = [&](TGroup* X) {
    X->Editing = 1;
    X->EndGameSpace = MainMapUID;
    X->SetEndSubSpace(T);
    X->Editing = 0;
  };
  // The end position from the drop point.
  auto DropPoint = [&](TGroup* X) {
    int32_t PX = CursorMapX, PY = CursorMapY;
    if (S) {
      PX -= Dragged.Width / 2;
      PY -= Dragged.Height / 2;
    } else if (FrontEnd && FrontEnd->IsBuildMode()) {
      PX -= Dragged.Width / 2 - 30;
      PY -= Dragged.Height / 2;
    } else {
      PX -= Dragged.Width / 2 + 10;
      PY -= 2 * Dragged.Height;
    }
    PX -= 15;
    PY += 15;
    SnapToGrid(PX, PY);
    X->EndPosX = PX;
    X->EndPosY = PY;
    if (X->IsMoving()) {
      X->SetSpecOrder(8, false, false);
      X->SetSpecOrder(2, false, false);
    }
  };
  // Kind 2 is a fleet. One dropped over a land region gets no drop point; its end position becomes
  // -1, -1 instead.
  auto NavalOnLand = [&](TGroup* X) { return X->GetKind() == 2 && IsLandRegion(T); };
  auto Sound = [&](TGroup* X) {
    if (FrontEnd) FrontEnd->PlaySound(X->GetSoundCode());
  };

  // Everything up to a stop; the closing steps follow whatever the exit.
  auto Body = [&]() {
    // Dragged units first become a stack of their own, so that the rest of Body handles only whole
    // stacks. This happens before the target is checked, which is why a refusal may have to move
    // them back. If no stack can be created, G stays null and S is selected again.
    if (S) {
      const int32_t KindS = S->GetKind();
      int32_t X = CursorMapX, Y = CursorMapY + (KindS == 2 ? NavalCounterH : LandCounterH);
      SnapToGrid(X, Y);
      if (KindS == 2 && IsLandRegion(T)) X = Y = -1;
      G = F->CreateSplitGroup(S->StartSubSpace, S->EndSubSpace, X, Y, X, Y, S);
      if (!G) return;
      // The new stack starts where its source stands, replacing the cursor position given at
      // creation.
      G->StartPosX = S->StartPosX;
      G->StartPosY = S->StartPosY;
      for (TUnit* X2 : Units) G->AddUnit(X2, updMove);
      std::string Name = G->Name;
      if (F->MakeGroupName(G, false, Name)) G->SetName(Name);
    }
    Shift = MapView && MapView->ShiftHeld();
    // The target element.
    const bool OwnCounter = Target.EltType == gtGroup && SelectedGroup && Target.UID == SelectedGroup->UID &&
                            Target.Parent == SelectedGroup->FactionUID;
    if (!Target.IsMap() && Target.FrontEndUID != MainMapFrontEndUID) {
      ShowStatusKey("strDropOnMapOnly", DropMs);
      return;
    }
    if (Target.IsMap() || OwnCounter) {
      // Leaving a structure. The entrenchment held at load comes back only if the stack was
      // outside at load: 3 at load gives 3 again, whereas a stack loaded inside gets 0. Moving in
      // and out therefore neither gains nor loses a level.
      if (G->InCS == 1) {
        G->SetInCS(0);
        G->SetEntrenchment(G->InCSAtLoad == 0 && G->EntrenchmentAtLoad > 0 ? G->EntrenchmentAtLoad : 0);
      }
    } else if (Target.EltType == gtStructure) {
      if (CurrentFaction && Target.Supar == CurrentFaction->UID) {
        if (TStructure* St = GetStrucFromGME(Target)) {
          F = CurrentFaction;
          R1 = F->Regions.Fetch(Target.Parent, true);
          // A harbor stands for the first fleet lying in it, which becomes the target stack;
          // without such a fleet D stays null. Any other structure takes in only an army that
          // already starts in the same region.
          if (St->IsHarbor()) {
            for (TGroup* X : R1->RegionGroups)
              if (X->GetKind() == 2 && X->InCS == 1) {
                D = X;
                break;
              }
          } else if (G->GetKind() == 0 && G->StartSubSpace == Target.Parent) {
            G->SetInCS(1);
            // The mirror of the rule for leaving: the loaded entrenchment returns only to a stack
            // that was already inside at load.
            G->SetEntrenchment(G->InCSAtLoad == 1 && G->EntrenchmentAtLoad > 0 ? G->EntrenchmentAtLoad : 0);
            G->RestrictSpecOrders(OnlyOrder(11));
          }
        }
      }
    } else if (Target.EltType == gtGroup && !G->IsDistantUnload()) {
      // Looked up in the target region, then in the start region, and among all factions only when
      // the stack would leave its region. A target that is itself in a distant unload is dropped
      // again, so the drop counts as one on the map.
      D = R1->GetGroupByUID(Target.Parent, Target.UID);
      if (!D) D = R0->GetGroupByUID(Target.Parent, Target.UID);
      if (!D && G->StartSubSpace != T)
        for (int32_t I = 0; I < Factions->Count() && !D; ++I) D = Factions->Get(I)->GetGroupByUID(Target.UID, true);
      if (D && D->IsDistantUnload()) D = nullptr;
    }
    // The found stack's own region replaces the one under the cursor. R0 is fetched again because
    // F may have changed and G may be newly split off.
    if (D) R1 = F->Regions.Fetch(D->StartSubSpace, true);
    R0 = F->Regions.Fetch(G->StartSubSpace, true);
    // True for a stack that can enter the target region but not the one it stands in, such as an
    // army aboard a fleet going ashore, and for any stack in link state 5.
    const bool Landing = (G->CanEnterRegion(R1->UID, false) && !G->CanEnterRegion(R0->UID, false)) || G->GetLinkState() == 5;
    TGroup* GL = G->GetLinkedGroup();
    // A stack already linked to another may only be dropped on that partner.
    if (D && GL && GL != D) {
      ShowStatusKey("strOnlyOneLandGrpOp", DropMs);
      return;
    }
    if (D && S && D->GetKind() == 2 && D->GetLinkedGroup() && D->GetLinkedGroup() != S) {
      ShowStatusKey("strOnlyOneNavGrpOp", DropMs);
      return;
    }
    // Units of a linked stack may leave it only towards the linked partner; otherwise Keep sends
    // them back.
    if (S && S->GetLinkedGroup() && (!D || D != S->GetLinkedGroup())) {
      ShowStatusKey("strOnlyOneNavGrpOp", DropMs);
      Keep = false;
      return;
    }
    // Dropping a landing stack back into its own region cancels the landing. Both ends of the link
    // are cleared, and G is set to null so that the closing steps do not touch the stack.
    if (R1 == R0 && Landing) {
      if (!GL) {
        Log({DropLabel, "Group is disembarking, but can't find linked group"}, sevCritical);
        return;
      }
      G->ClearBothLinking(false);
      Keep = true;
      G = nullptr;
      ShowStatusKey("strAbortingDisembark", DropMs);
      return;
    }
    // In link state 6 a drop on another region gives no new destination; it only stops the current
    // move.
    if (G->GetLinkState() == 6 && R1 != R0) {
      ShowStatusKey("strLoadingGrpNewOp", DropMs);
      G->StopMove(false);
      return;
    }
    // Without a target stack, G must be able to enter the region by itself and a path must exist.
    // With one, entry may still be possible by boarding, which is tested further down.
    if (!D) {
      if (!G->CanEnterRegion(T, false)) {
        ShowMessage(G->GetMoveBlockReasonText(), DropMs);
        Keep = false;
        return;
      }
      // An army cannot march while the fleet it is linked to, or was just split from, is moving.
      if (G->GetKind() == 0 && ((GL && GL->IsMoving()) || (S && S->GetKind() == 2 && S->IsMoving()))) {
        ShowStatusKey("strNoLandMoveAfterFleet", DropMs);
        return;
      }
      if (!Plan(G)) {
        ShowStatusKey(NoPathText(G), DropMs);
        return;
      }
    }
    if (S && !S->CanEnterRegion(S->StartSubSpace, false)) {
      ShowStatusKey("strExcludingTransport", DropMs);
      return;
    }
    // Other factions' stacks (editor) are regrouped only within their region.
    if (G->GetFaction() != CurrentFaction && R1 != R0) return;
    // Covers a fleet in harbor meeting an army, whichever of the two is dragged. A free capacity
    // of 40 refuses a weight of 50, while 50 against 50 passes. The weight depends on the water
    // next to the region where the army starts.
    if (D && Map) {
      const int32_t GWater = Map->GetAdjWaterTerrainType(G->StartSubSpace);
      const int32_t DWater = Map->GetAdjWaterTerrainType(D->StartSubSpace);
      if ((G->GetKind() == 0 && D->GetKind() == 2 && D->InCS == 1 &&
           D->GetFreeTransportCapacity() < G->GetCarryWeight(GWater)) ||
          (G->GetKind() == 2 && G->InCS == 1 && D->GetKind() == 0 &&
           G->GetFreeTransportCapacity() < D->GetCarryWeight(DWater))) {
        ShowStatusKey("strNotEnoughTransport", DropMs);
        return;
      }
    }
    if (D && D->GetLinkedGroup() && D->GetLinkedGroup() != G && D->StartSubSpace != G->StartSubSpace) return;
    bool Boarding = false;
    // The stack cannot enter the region itself but was dropped on another stack, so it tries to be
    // carried. In the same region only the message is shown here and control runs on to the merge
    // below. In another region the stack is linked to its carrier, given the destination and sent
    // off, and Body ends.
    if (D && !G->CanEnterRegion(T, false)) {
      if (!D->CanCarryOver(T, nullptr, G) && !D->GetLinkedGroup()) {
        ShowStatusKey("strNotEnoughTransport", DropMs);
        return;
      }
      if (R1 == R0) {
        ShowStatusKey("strHasBoardedFleet", 0, {G->GetName(), D->GetName()});
      } else {
        ShowStatusKey("strWillBoardFleet", 0, {G->GetName(), D->GetName()});
        Boarding = true;
        SetDestination(G);
        G->MakeLinking(D);
        // Destination and link are already set when the path is tried, so a failure is followed by
        // StopMove and not just by a message.
        if (!Plan(G)) {
          ShowStatusKey(NoPathText(G), DropMs);
          G->StopMove(false);
        }
        return;
      }
    }
    // Outside the editor, a target stack in another region is intercepted, not joined. The unit to
    // hit is recorded, -1 if there is none, and D is cleared so that the merge is skipped and G
    // receives an ordinary move to that region. In the editor D stays set and the merge follows
    // directly.
    if (!EditorMode && D && D->StartSubSpace != G->StartSubSpace && !Boarding) {
      if (!Plan(G)) {
        ShowStatusKey(NoPathText(G), DropMs);
        return;
      }
      ShowStatusKey("StrIntercept", DropMs, {D->GetName(), G->GetName()});
      TUnit* Hit = D->PickUnitToHit();
      G->InterceptFactionUID = D->FactionUID;
      G->InterceptUnitUID = Hit ? Hit->UID : -1;
      D = nullptr;
    }
    // Holding Shift gives a destination even within the same region, where a plain drop only
    // shifts the counter.
    if (!EditorMode && (R1 != R0 || Shift) && (!D || Boarding)) {
      if (!Boarding) {
        SetDestination(G);
        if (R0->HasStructures() && G->InCS == 1) G->SetPosture(0);
        if (S) ShowStatusKey("strNewGroupCreated", DropMs, {G->GetName()});
      } else {
        G->EndPosX = D->StartPosX;
        G->EndPosY = D->StartPosY;
        D = nullptr;
      }
      // Units going ashore stay linked to the stack they were split from.
      if (Landing && S) G->MakeLinking(S);
    }
    if (D) {
      Sound(G);
      if (G == D || G->FactionUID != D->FactionUID) return;
      // AddGroup gets a separate pointer variable, so G still names the source stack for the
      // checks and the removal below.
      TGroup* Src = G;
      if (!D->AddGroup(Src, false, false)) {
        Log({DropLabel, "Unable to complete the merge order", G->UID, G->GetName(), ">", D->UID, D->GetName()}, sevError);
        return;
      }
      D->Update(updMove);
      if (G->Count() > 0) {
        Log({DropLabel, "Source group still not empty"}, sevError);
        return;
      }
      // The selection must move to D before G is removed, or it would point to a deleted stack. G
      // is cleared afterwards for the same reason, as the closing steps read it.
      if (SelectedGroup == G) SetSelGroup(D);
      if (TFaction* GF = G->GetFaction()) GF->KillGroup(G, false);
      G = nullptr;
      Keep = true;
      return;
    }
    // Within one region the drop only repositions the counter: an existing move is stopped unless
    // Shift is held, and start and end position become the same point. The linked partner is kept
    // aligned, through its end position in link state 4 and its start position in link state 3.
    if (R1 == R0) {
      if (S) ShowStatusKey("strNewGroupCreated", DropMs, {G->GetName()});
      if (FrontEnd) FrontEnd->PlaySound(1);
      if (!Shift && G->IsMoving()) G->StopMove(false);
      if (NavalOnLand(G)) G->EndPosX = G->EndPosY = -1;
      else DropPoint(G);
      G->StartPosX = G->EndPosX;
      G->StartPosY = G->EndPosY;
      if (TGroup* L = G->GetLinkedGroup()) {
        const int32_t State = G->GetLinkState();
        if (State == 4) {
          L->EndPosX = G->StartPosX;
          L->EndPosY = G->StartPosY;
        } else if (State == 3) {
          L->StartPosX = G->StartPosX;
          L->StartPosY = G->StartPosY;
        }
      }
      Keep = true;
      return;
    }
    // For a move to another region only the end position is set; the start position stays where
    // the stack stands.
    Sound(G);
    if (NavalOnLand(G)) G->EndPosX = G->EndPosY = -1;
    else DropPoint(G);
    G->ShareOrdersWithChildHQs();
    Keep = true;
  };

  try {
    Body();
  } catch (const std::exception& E) {
    Log({DropLabel, "Exception caught:", E.what()}, sevCritical);
    // The world as before the drop: the dragged units go back.
    Keep = false;
  }
  // A separate try, so the closing steps also run after an exception in Body. One thrown here is
  // logged, and the steps after it are skipped.
  try {
    if (!Keep && S && G && G != S) {
      // Runs backwards because each AddUnit takes a unit out of G, which would shift the indexes
      // of a forward loop.
      for (int32_t I = G->Count() - 1; I >= 0; --I) S->AddUnit(G->Get(I), updMove);
    }
    // The first non-empty stack of G, S and D is selected, or none. This precedes the removal of
    // empty stacks, so the selection never rests on one of those about to go.
    TGroup* Sel = G && G->Count() > 0 ? G : S && S->Count() > 0 ? S : D && D->Count() > 0 ? D : nullptr;
    SetSelGroup(Sel);
    if (G && G->Count() == 0 && G != Sel) {
      if (TFaction* GF = G->GetFaction()) GF->KillGroup(G, true);
      // Cleared because the loop below visits S, G and D and must not meet a removed stack.
      G = nullptr;
    }
    if (S && S->Count() == 0 && S != Sel) {
      if (TFaction* SF = S->GetFaction()) SF->KillGroup(S, true);
      S = nullptr;
    }
    for (TGroup* X : {S, G, D})
      if (X) {
        X->InvalidateSpecOrderCache();
        X->RecheckSpecOrders();
      }
    if (IsRegionUID(Home)) RegionCmns->Update(Home, 16);
    if (IsRegionUID(T) && T != Home) RegionCmns->Update(T, 16);
    if (MapView) MapView->ScrollStackPanel(-1);
    if (TGroup* X = SelectedGroup) {
      if (X->IsFixedOrStatic(false, 0)) X->StopMove(false);
      else X->CalcPathStepCosts();
      // Rail and river capacity are shared by the whole faction. The totals are brought up to date
      // first; if this stack overdraws them, it loses order 20 or 21, and the totals are counted
      // again. A free rail value of -2 drops the order, 0 keeps it.
      if (TFaction* XF = X->GetFaction()) {
        XF->UpdateSpecOrderTotals();
        if (XF->GetFreeRail(true) < 0) X->SetSpecOrder(20, false, false);
        if (XF->GetFreeRiver(true) < 0) X->SetSpecOrder(21, false, false);
        XF->UpdateSpecOrderTotals();
      }
      if (X->HasSpecOrder(33)) X->SetSpecOrder(33, false, false);
      if (X->HasSpecOrder(34)) X->SetSpecOrder(34, false, false);
    }
    if (MapView) MapView->RebuildArmyOutliner();
  } catch (const std::exception& E) {
    Log({DropLabel, "Exception caught:", E.what()}, sevCritical);
  }
  return true;
}

// ---- the build panel's items ---------------------------------------------------------------------

bool TGameSim::DropStructure(const TGameElt& Dragged, const TGameElt& Target) {
  (void)Target;
  const char* const Label = "TGameSim.DropStruc";
  try {
    // The position of the dragged UID in BuildItemUIDs is also the position of its definition: the
    // item at index 2 uses BuildStrucDefs[2]. The two lists must therefore be filled in the same
    // order.
    const int32_t Item = IndexOfSysUID(BuildItemUIDs, Dragged.UID);
    if (Item < 0 || Item >= static_cast<int32_t>(BuildStrucDefs.size())) {
      Log({Label, "Widget structure of UID", Dragged.UID, "was not found"}, sevCritical);
      return false;
    }
    const int32_t Def = BuildStrucDefs[static_cast<size_t>(Item)];
    const int32_t T = MouseRegionUID;
    if (T == -1 || !CurrentFaction) return false;
    TFaction* F = CurrentFaction;
    TRegion* View = IsRegionUID(T) ? F->Regions.Find(T) : nullptr;
    if (!View) {
      Log({Label, "The faction (UID/Name)", F->UID, F->GetName(), "don't have a reference on region", T,
           IsRegionUID(T) ? GetRegionDefs()->Get(T)->Name : std::string()},
          sevCritical);
      return false;
    }
    // Any result other than 0 refuses the place, without a message to the player.
    if (F->CheckStrucBuildRegion(T, Def) != 0) return false;
    F->CountStructures();
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, F->UID, R);
    if (EditorMode) {
      // The editor places finished structures.
      auto St = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
      // The plain pointer is taken before AddStruc, which receives the owning pointer itself; St
      // need not hold the structure after that call.
      TStructure* Placed = St.get();
      View->RegionStructures->AddStruc(St, true);
      SelStructure = Placed;
      if (FrontEnd) FrontEnd->PlaySound(5);
    } else {
      TAssetVector Cost{};
      F->GetStrucBuildCost(Def, Cost);
      // In play the structure is created only when its cost can be met. The structure count and
      // free stock are refreshed after it was added, so that they include it.
      if (F->CanAffordAssets(Cost, 0)) {
        auto St = std::make_unique<TStructure>(View->RegionStructures.get(), R, true);
        TStructure* Placed = St.get();
        View->RegionStructures->AddStruc(St, true);
        SelStructure = Placed;
        F->CountStructures();
        F->UpdateFreeStock();
        if (FrontEnd) FrontEnd->PlaySound(5);
      } else {
        ShowStatusKey("strNotEnoughAssetStruc", 0);
      }
    }
    RegionCmns->Update(T, 16);
    // Means that the place was accepted. It is also returned when the assets did not suffice and
    // only the message was shown.
    return true;
  } catch (const std::exception& E) {
    Log({"TGameSim.DropStructure", "Exception caught:", E.what()}, sevCritical);
    return false;
  }
}

bool TGameSim::DropUnit(const TGameElt& Dragged, const TGameElt& Target) {
  try {
    const int32_t Item = IndexOfSysUID(BuildItemUIDs, Dragged.UID);
    // Uses the same UID list as DropStructure but the unit definitions beside it. -1 stands for an
    // item that was not found, and the next test also rejects a definition number beyond the
    // loaded list.
    const int32_t Def = Item >= 0 && Item < static_cast<int32_t>(BuildUnitDefs.size()) ? BuildUnitDefs[static_cast<size_t>(Item)] : -1;
    if (Def < 0 || !ListUnitDefs || Def >= ListUnitDefs->Count()) {
      Log({"TGameSim.DropUnit", "Widget unit of UID", Dragged.UID, "was not found"}, sevCritical);
      return false;
    }
    // Only announces the element that was hit; the region under the cursor alone decides where the
    // unit is raised.
    if (!Target.IsMap() && Target.FrontEndUID == MainMapFrontEndUID) ShowMessage("Drop on " + Target.BmpID, 0);
    const int32_t T = MouseRegionUID;
    if (T == -1 || !CurrentFaction) return false;
    TFaction* F = CurrentFaction;
    if (!IsRegionUID(T) || !F->Regions.Find(T)) {
      Log({"TGameSim.DropStruc", "The faction (UID/Name)", F->UID, F->GetName(), "don't have a reference on region", T},
          sevCritical);
      return false;
    }
    // 0 allows raising the unit. Any other stage is passed to the map view for its wording or,
    // without a map view, written to the log.
    const int32_t Stage = F->CheckUnitBuildRegion(T, Def);
    if (Stage != 0) {
      // The presentation words each stage.
      if (MapView) ShowMessage(MapView->RaiseRefusalText(Stage), 3000);
      else Log({"TGameSim.DropUnit", "Raise refused at stage", Stage}, sevReport);
      return false;
    }
    TAssetVector Cost{};
    F->GetUnitDefCost(Def, Cost);
    if (F->CanAffordAssets(Cost, 0)) {
      // The unit counts and the free stock are refreshed only after the new stack exists, so that
      // both take it into account.
      F->CreateUnitGroup(T, Def, true, true);
      F->CountUnitsPerDef();
      F->UpdateFreeStock();
      if (FrontEnd) FrontEnd->PlaySound(5);
    } else {
      ShowStatusKey("strNotEnoughAssetsUnits", 0);
    }
    RegionCmns->Update(T, 16);
    return true;
  } catch (const std::exception& E) {
    Log({"TGameSim.DropUnit", "Exception caught:", E.what()}, sevCritical);
    return false;
  }
}
