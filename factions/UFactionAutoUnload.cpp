// The faction's fleets put their land units ashore at the end of a turn: a stack that carries
// land units and stands in a land region whose harbour the faction may use splits them off.
#include <vector>

#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

void TFaction::AutoUnloadFleets(int32_t Channel) {
  const TRegionDefs* Map = GetRegionDefs();
  const TWorld* W = GetWorld();
  const TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
  if (!Map || !Cmns) return;
  // The stacks split off join the list: only those standing before are looked at.
  std::vector<TGroup*> Stacks;
  for (const auto& G : Groups) Stacks.push_back(G.get());
  for (TGroup* G : Stacks) {
    const int32_t Region = G->StartSubSpace;
    if (Region < 0 || Region >= Map->Count() || !Map->IsLand(Region)) continue;
    if (!G->HasUnitOfKind(2, true) || !G->HasUnitOfKind(0, true) || G->IsOnlyLeaders()) continue;
    if (!Cmns->GetDockableHarbor(UID, Region)) continue;
    G->SplitLandFromNav(Channel);
  }
}
