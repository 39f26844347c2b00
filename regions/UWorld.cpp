#include "regions/UWorld.h"

#include "factions/UFaction.h"
#include "regions/URegionCommon.h"

TWorld* GameWorld = nullptr;

TWorld::TWorld() : Factions(std::make_unique<TFactions>()), RegionCmns(std::make_unique<TRegionCmns>()) {}

TWorld::~TWorld() {
  if (GameWorld == this) GameWorld = nullptr;
}

TFactions* TWorld::LookupFactions() const {
  return ReadingRequests && RequestFactions ? RequestFactions : Factions.get();
}
