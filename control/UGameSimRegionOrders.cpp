// The two stack-panel orders that wait for a region clicked on the map: the strategic
// redeployment of one unit (order 31) and the distant unload of a fleet (order 14), their
// completion, the roll-back of a redeployment and the re-embarking of a land stack.
#include <exception>

#include "control/UGameSim.h"
#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

namespace {

// The control a faction needs in a region to redeploy a unit there.
constexpr int32_t RedeployControl = 25;
// The faction's count of strategic redeployments used this turn.
constexpr int32_t ilRedeploysUsed = 29;

// Gives an empty name when there is no map or the UID is out of range, so message texts can be
// built without a check of their own.
std::string RegionName(int32_t UID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && UID >= 0 && UID < Map->Count() ? Map->Get(UID)->Name : std::string();
}

// A true result also proves that GetRegionDefs gave a map. The order methods rely on this when
// they call Map->IsLand right after it, so this test has to come first in their conditions.
bool IsRegion(int32_t UID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && UID >= 0 && UID < Map->Count();
}

// The stack that carries U: its own when U is alone in it, else a new one beside it.
TGroup* MovingGroup(TFaction& F, TGroup& G, TUnit* U) {
  // A unit alone in its stack moves with the stack itself, so no empty stack is left behind.
  // Callers must therefore expect the result to be the very stack they passed in.
  if (G.Count() == 1) return &G;
  TRegion* Here = F.Regions.Fetch(G.StartSubSpace, true);
  const bool Inside = Here && Here->HasStructures();
  TGroup* M = F.CreateGroup(Here, uidNew, "_genName", G.GetKind(), 0, Inside, 0, G.Posture);
  // If the unit can't join the new stack, that stack is removed again and null tells the caller to
  // skip both the placement and the change of the redeployment count.
  if (M && !M->AddUnit(U, updMove)) {
    F.KillGroup(M, true);
    return nullptr;
  }
  return M;
}

void UpdateCommon(TWorld& W, int32_t Region) {
  if (IsRegion(Region)) W.RegionCmns->Update(Region, 16);
}

}  // namespace

// The value -999 marks an order still waiting for its region, and only then is the click taken
// over. With kind 1 and target -999, a click on region 120 stores 120 and finalizes the
// redeployment. A target that is already a region is kept, and any other negative target ends the
// call here.
void TGameSim::ExportRegionFirstClick(int32_t Region) {
  if (RegionOrderTarget == -999) RegionOrderTarget = Region;
  if (RegionOrderKind == 0 || RegionOrderTarget < 0) return;
  if (RegionOrderKind == 1) OnFinalizeStratRedeployOrder();
  else if (RegionOrderKind == 2) OnFinalizeDistantUnloadOrder();
}

void TGameSim::OnFinalizeStratRedeployOrder() {
  int32_t Step = 10;
  try {
    const int32_t T = RegionOrderTarget;
    TUnit* U = SelectedUnits.empty() ? nullptr : SelectedUnits.front();
    TGroup* G = SelectedGroup;
    TFaction* F = CurrentFaction;
    TGroup* M = nullptr;
    const TRegionDefs* Map = GetRegionDefs();
    // The tests run from cheap to dependent: IsRegion guards the map access of IsLand, and the
    // region view is fetched only for a land region. A control of 25 is just enough, 24 is
    // refused.
    bool Legal = U && G && F && IsRegion(T) && Map->IsLand(T);
    if (Legal) {
      TRegion* View = F->Regions.Fetch(T, true);
      Legal = View && View->Control >= RedeployControl;
    }
    Step = 20;
    if (!Legal) {
      ShowStatusKey("strIllegalRegionChoosen", 0);
    } else {
      ShowStatusKey("strFinalizeRedeploy", 0, {U->GetName(), RegionName(T)});
      // Read before the stack is placed, because a unit alone in its stack moves with G itself and
      // the starting region could not be read from it afterwards.
      const int32_t Origin = G->StartSubSpace;
      Step = 30;
      M = MovingGroup(*F, *G, U);
      if (M) {
        // Despite its name this field keeps the region the unit came from.
        // OnRollBackStratRedeployOrder sends the unit back there and treats -1 as no redeployment
        // to undo.
        U->StratMoveTarget = Origin;
        F->IntLine[ilRedeploysUsed] += 1;
        Step = 40;
        F->Regions.Fetch(T, true)->PlaceGroup(M);
        UpdateCommon(*this, Origin);
        UpdateCommon(*this, M->StartSubSpace);
      }
    }
    Step = 50;
    // The order ends here whether or not the region was legal, so after a refusal it has to be
    // given again.
    RegionOrderKind = 0;
    RegionOrderTarget = -1;
    // Deselecting first matters when M is the stack already selected: SetSelGroup returns at once
    // for an unchanged stack, and its path costs and cached values would not be refreshed after
    // the move.
    UnSelectGameElt();
    if (M) SetSelGroup(M);
  } catch (const std::exception& E) {
    RegionOrderKind = 0;
    RegionOrderTarget = -1;
    Log({"TGameSim.OnFinalizeStratRedeployOrder", "Exception caught", E.what(), "ExportStep:", Step}, sevCritical);
  }
}

void TGameSim::OnRollBackStratRedeployOrder() {
  int32_t Step = 10;
  try {
    TUnit* U = SelectedUnits.empty() ? nullptr : SelectedUnits.front();
    TGroup* G = SelectedGroup;
    TFaction* F = G ? G->GetFaction() : nullptr;
    TGroup* M = nullptr;
    // The unit needs a remembered origin that is a region of the map, and its faction must still
    // allow the redeployment; otherwise the call only deselects.
    if (U && G && F && U->StratMoveTarget != -1 && IsRegion(U->StratMoveTarget) && F->CanRedeployUnit(U)) {
      ShowStatusKey("strAbortedRedeploy", 0, {U->GetName()});
      const int32_t Here = G->StartSubSpace;
      Step = 20;
      // The unit may share its stack with others by now, so it is split off again in the same way
      // as on the outward move.
      M = MovingGroup(*F, *G, U);
      if (M) {
        F->IntLine[ilRedeploysUsed] -= 1;
        Step = 30;
        F->Regions.Fetch(U->StratMoveTarget, true)->PlaceGroup(M);
        UpdateCommon(*this, Here);
        UpdateCommon(*this, M->StartSubSpace);
        // Cleared only after PlaceGroup has used it. When no moving stack could be made, the
        // origin and the count both stay, and the roll-back can be tried again.
        U->StratMoveTarget = -1;
      }
    }
    Step = 40;
    UnSelectGameElt();
    if (M) SetSelGroup(M);
  } catch (const std::exception& E) {
    Log({"TGameSim.OnRollBackStratRedeployOrder", "Exception caught", E.what(), "ExportStep:", Step}, sevCritical);
  }
}

void TGameSim::OnFinalizeDistantUnloadOrder() {
  int32_t Step = 10;
  try {
    TGroup* N = SelectedGroup;
    const int32_t T = RegionOrderTarget;
    if (N) {
      N->TargetRegionMark = T;
      // The land units are taken out of the fleet before the region is checked. From here on, each
      // path that has a land stack must either link it to the fleet or put it back with
      // ReembarkLandGroup.
      TGroup* L = N->SplitLandFromNav(0);
      const TRegionDefs* Map = GetRegionDefs();
      TIntList Adjacent;
      if (Map && IsRegion(N->StartSubSpace)) Map->GetAdjLandRegionsList(N->StartSubSpace, &Adjacent, false);
      Step = 20;
      if (!L) {
        if (FullDebug)
          Log({"TGameSim.OnFinalizeDistantUnloadOrder: SplitLandFromNav: LandGroup is nil!"}, sevWarning);
      } else if (IsRegion(T) && Map->IsLand(T) && Map->IsCoastal(T) && L->CanEnterRegion(T, false)) {
        Step = 30;
        ShowStatusKey("strDistUnloadRegionChoosen", 0, {RegionName(T)});
        // For a region out of reach, the fleet keeps TargetRegionMark while its units go back on
        // board. The other outcomes reset the mark to -1.
        if (!Adjacent.Contains(T, false)) {
          // The fleet sails there first and unloads later on its own order.
          ReembarkLandGroup(L, N);
        } else {
          N->SetSpecOrder(14, false, false);
          // A fleet already linked to a stack can't take a second one, so the land units return on
          // board and the mark is dropped.
          if (N->GetLinkedGroup()) {
            ShowStatusKey("strOnlyOneNavGrpOp", 2000);
            N->TargetRegionMark = -1;
            ReembarkLandGroup(L, N);
          } else {
            Step = 40;
            N->MakeLinking(L);
            L->Editing = 1;
            L->EndGameSpace = MainMapUID;
            L->SetEndSubSpace(T);
            L->Editing = 0;
            // The fleet's kind is passed for the land stack's end position. With a map view, kind
            // 2 on land gives display slot 2 instead of the owner-dependent slots 0 and 1.
            GetCoo(N->FactionUID, T, L->EndPosX, L->EndPosY, N->GetKind());
            L->Update(updMove);
            N->TargetRegionMark = -1;
          }
        }
      } else {
        ShowStatusKey("strIllegalRegionChoosen", 0);
        ReembarkLandGroup(L, N);
        N->TargetRegionMark = -1;
        N->SetSpecOrder(14, false, false);
      }
    }
    Step = 50;
  } catch (const std::exception& E) {
    Log({"TGameSim.OnFinalizeDistantUnloadOrder", "Exception caught", "ExportStep:", Step, E.what()}, sevCritical);
  }
  // Placed after the try block so that the waiting order is cleared after an exception too.
  RegionOrderKind = 0;
  RegionOrderTarget = -1;
}

void TGameSim::ReembarkLandGroup(TGroup* Land, TGroup* Fleet) {
  if (!Land || !Fleet) return;
  // Walking down from the last index keeps the remaining indexes valid while units leave the
  // stack. Units A, B, C are thus added to the fleet as C, B, A.
  for (int32_t I = Land->Count() - 1; I >= 0; --I) Fleet->AddUnit(Land->Get(I), updMove);
  // The emptied stack is removed here, so callers must not use Land after this call.
  if (TFaction* F = Land->GetFaction()) F->KillGroup(Land, true);
}
