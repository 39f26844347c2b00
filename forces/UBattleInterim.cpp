// Least forms of the operations the battle services call whose own rules are being built
// elsewhere (links and targets, paths and movement, visibility, supply and transport,
// special orders, unit damage, region queries, the faction's command support). Each is the
// least the battle services need and says what it leaves out; the full rules replace them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- links and targets ----

// Least form: the target is set unless it is of the stack's own or a friendly faction.
void TGroup::SetTarget(TGroup* Enemy) {
  if (!Enemy) return;
  if (Enemy->FactionUID == FactionUID) {
    Log({"TGroup.SetTarget", "This group", UID, GetName(), "is targeting a group of his faction"},
        sevError, true, false, 0);
    return;
  }
  if (Faction && Faction->IsAllyUID(Enemy->FactionUID)) {
    Log({"TGroup.SetTarget", "This group", UID, GetName(),
         "is targeting a group of a friendly faction"},
        sevError, true, false, 0);
    return;
  }
  TargetFactionUID = Enemy->FactionUID;
  TargetGroupUID = Enemy->UID;
}

void TGroup::ClearTarget() {
  PrevTargetFactionUID = TargetFactionUID;
  TargetFactionUID = -1;
  TargetGroupUID = -1;
  for (const auto& U : *this) U->SetTargetUID(-1);
}

// Least form: the link is dropped without merging; false (nothing freed).
bool TGroup::ClearBothLinking(bool /*Merge*/) {
  LinkedGroupUID = -1;
  LinkedGroup = nullptr;
  return false;
}

// ---- paths and movement ----

// Least form: a path exists to the stack's own region or to a linked region the stack may
// enter; with Replace the path becomes those one or two steps.
bool TGroup::PathExists(int32_t Destination, bool Replace, int32_t /*Mode*/, bool /*Force*/) {
  TRegionDefs* Defs = GetRegionDefs();
  const bool Here = Destination == StartSubSpace;
  if (!Here && (!Defs || !Defs->RegionAreLinked(StartSubSpace, Destination, false, false)))
    return false;
  if (!Here && !CanEnterRegion(Destination, true)) return false;
  if (Replace) {
    Path.Clear();
    Path.AddInt(StartSubSpace);
    if (!Here) Path.AddInt(Destination);
  }
  return true;
}

// Least form: one day per step of the path.
int32_t TGroup::GetPathCost(bool WholePath, int32_t Steps, const TIntList* APath) {
  const TIntList& P = APath ? *APath : Path;
  const int32_t N = std::max(0, P.Count() - 1);
  return WholePath ? N : std::min(N, std::max(0, Steps));
}

// Least form: land stacks enter land regions, other stacks water regions.
bool TGroup::CanEnterRegion(int32_t RegionUID, bool /*AllowTransport*/) {
  TRegionDefs* Defs = GetRegionDefs();
  if (!Defs || RegionUID < 0 || RegionUID >= Defs->Count()) return false;
  return (GetKind() == 0) == Defs->IsLand(RegionUID);
}

bool TGroup::StopMove(bool ClearLink) {
  Path.Clear();
  Editing = 1;
  EndSubSpace = StartSubSpace;
  EndGameSpace = StartGameSpace;
  Editing = 0;
  if (ClearLink) ClearBothLinking(false);
  return true;
}

void TGroup::SaveUnitsMoveState() {
  for (const auto& U : *this) {
    U->SavedMovePoints = U->MovePoints;
    U->SavedMoveTarget = U->MoveTarget;
  }
}

void TGroup::RestoreUnitsMoveState() {
  for (const auto& U : *this) {
    U->MovePoints = U->SavedMovePoints;
    U->MoveTarget = U->SavedMoveTarget;
  }
}

// Least form: every unit is aimed at the region with that progress added.
void TGroup::AddUnitsProgress(int32_t RegionUID, int32_t Days) {
  if (!IsMoving()) return;
  for (const auto& U : *this) {
    if (U->MoveTarget != RegionUID) {
      U->MoveTarget = RegionUID;
      U->MovePoints = 0;
    }
    U->MovePoints += Days;
  }
}

int32_t TSubUnit::GetDayCost(int32_t /*RegionUID*/, int32_t Terrain, int32_t /*FromRegion*/,
                             bool /*Moving*/) {
  // Least form: the model's plain cost for the terrain in fair weather.
  const TModel* M = GetModel();
  TTerrainDef* T = TerrainDefs ? TerrainDefs->Get(Terrain) : nullptr;
  if (!M || !T || M->MoveRatio <= 0) return 3000;
  const int32_t C = T->GetDayCost(0, M->MoveType);
  if (C >= 3000) return 3000;
  return std::max(1, static_cast<int32_t>(C * 100 / M->MoveRatio));
}

// ---- supply and transport ----

// ---- special orders ----

// ---- fatigue and cohesion ----

// ---- unit supply and damage ----

// ---- region view operations ----

TSubUnit* TRegion::GetBestLeaderByAbi(int32_t Kind) {
  TSubUnit* Best = nullptr;
  for (TGroup* G : RegionGroups) {
    TSubUnit* L = G->GetLeader();
    if (!L || !L->CanLeadKind(Kind)) continue;
    if (!Best || L->LeaderIsPrevalent(Best, Kind, false)) Best = L;
  }
  return Best;
}

// ---- faction command support ----

void TFaction::NoteModelLoss(TUnit* Unit) {
  TSubUnit* L = Unit ? Unit->GetLeader() : nullptr;
  TModel* M = L ? L->GetModel() : nullptr;
  if (!M || !Models) return;
  TModel* Last = Models->GetLastTechUpgrade(M);
  const int32_t Key = Last ? Last->UID : M->UID;
  if (ModelLosses.GetValue(Key) == 0) {
    const TWorld* W = GetWorld();
    ModelLosses.Add(Key, W ? W->TurnNumber : 0);
  }
}

// Least form: the model's cost, without the faction's cost modifiers.
void TFaction::GetModelCost(const TModel* Model, TAssetVector& Cost) const {
  Cost = Model ? Model->Cost : TAssetVector();
}

// Least form: rulers are not in play, so the imperialism is the neutral value.
int32_t TFaction::GetImperialism() const { return rulerNoChangeValue; }
