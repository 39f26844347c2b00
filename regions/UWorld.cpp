#include "regions/UWorld.h"

#include "database/UMap.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegionCommon.h"

TWorld* GameWorld = nullptr;

TWorld::TWorld()
    : Factions(std::make_unique<TFactions>()),
      RegionCmns(std::make_unique<TRegionCmns>()),
      GroupSeenBy(&GroupSeenByFactionUID) {}

TWorld::~TWorld() {
  if (GameWorld == this) GameWorld = nullptr;
}

TFactions* TWorld::LookupFactions() const {
  return ReadingRequests && RequestFactions ? RequestFactions : Factions.get();
}

void TWorld::GetCoo(int32_t /*FactionUID*/, int32_t RegionUID, int32_t& X, int32_t& Y,
                    int32_t /*Kind*/) {
  if (!RegionDefs || RegionUID < 0 || RegionUID >= RegionDefs->Count()) return;
  const TRegionDef* D = RegionDefs->Get(RegionUID);
  X = D->XC;
  Y = D->YC;
}
