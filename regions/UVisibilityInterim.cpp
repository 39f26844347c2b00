// Least forms of the enemy and allied patrol of a region, which the battle targeting rules
// own: the stacks' control to enter reads them. Only the stacks' patrol is summed; the fort
// and control terms come with the owner's rules.
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "database/UMap.h"
#include "database/UTerrainDef.h"

namespace {

bool SuitsRegion(const TRegionCmns& Cmns, TGroup& G, int32_t RegionUID) {
  const TRegionDef* D = Cmns.Map && RegionUID >= 0 && RegionUID < Cmns.Map->Count()
                            ? Cmns.Map->Get(RegionUID)
                            : nullptr;
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  const bool Land = T && T->Kind == 0;
  const int32_t K = G.GetKind();
  return Land ? K != 2 : K != 0;
}

}  // namespace

// Mobile stacks at war with the faction, outside the structure and not passive.
int32_t TRegionCmns::GetEnemyPatrolValue(int32_t FactionUID, int32_t RegionUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C) return 0;
  int32_t Sum = 0;
  for (TGroup* G : C->Groups)
    if (G->InCS == 0 && G->Posture != 2 && G->Faction && G->Faction->IsEnemyUID(FactionUID) &&
        SuitsRegion(*this, *G, RegionUID) && !G->IsFixedOrStatic(true, 0))
      Sum += G->GetPatrolValue();
  return Sum;
}

// Every element's patrol in the stacks friendly to the faction, outside the structure.
int32_t TRegionCmns::GetAlliedPatrolValue(int32_t FactionUID, int32_t RegionUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C) return 0;
  int32_t Sum = 0;
  for (TGroup* G : C->Groups) {
    if (G->InCS != 0 || !G->Faction || !G->Faction->IsAllyUID(FactionUID) ||
        !SuitsRegion(*this, *G, RegionUID))
      continue;
    G->ListAllSubUnits();
    for (TSubUnit* E : G->AllSubUnits) Sum += E->Patrol();
  }
  return Sum;
}
