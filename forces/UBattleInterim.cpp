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

// ---- paths and movement ----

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
