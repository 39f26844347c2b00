// The land test of the commands that walk the whole map or an area region by region.
//
// TRegionDefs::IsLand checks its lists anew at each call and asks the world's services for
// the region's terrain overrides through a virtual call: over the whole map that weighed more
// than the commands' own work. When the services are this game's, the overrides are asked of
// the game directly (the same function, without the dispatch) and the lists are checked once
// a pass. Anything off that path (no game services, another game's, a region or terrain
// outside its list) is asked of IsLand itself, which reports as before.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "control/UGameSim.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "regions/URegionCommon.h"

namespace scriptland {

class TLandTest {
public:
  // Made for one pass, during which neither the map nor the terrains change. Defs may be
  // nil (no region is land then); Game is the game whose commons the pass walks.
  TLandTest(const TRegionDefs* Defs, const TGameSim* Game) : FDefs(Defs) {
    if (!Defs || !Game || !Game->RegionCmns || !TerrainDefs || !WorldServices) return;
    // Only the game itself answers as TGameSim::TerrainOverrides does.
    if (WorldServices != static_cast<const TWorldServices*>(Game) || typeid(*Game) != typeid(TGameSim)) return;
    FGame = Game;
    FRegions = Defs->TObjectList<TRegionDef>::begin();
    FRegionCount = Defs->Count();
    FTerrains = TerrainDefs->TObjectList<TTerrainDef>::begin();
    FTerrainCount = TerrainDefs->Count();
  }

  // Defs->IsLand(Region), as it answers now; C is the game's common of Region (the game's
  // commons are indexed by region UID). The game answers a region's overrides from its
  // common: the definition of that UID reads them in hand, any other asks the game.
  bool IsLand(int32_t Region, const TRegionCmn& C) const {
    if (!FDefs) return false;
    if (FGame && Region >= 0 && Region < FRegionCount) {
      if (const TRegionDef* R = FRegions[Region].get()) {
        const std::vector<int32_t>& Overrides =
            R->UID == Region ? C.DynTerrains : FGame->TGameSim::TerrainOverrides(R->UID);
        const int32_t Terrain = TRegionDef::CurrentTerrain(R->TerrainType, Overrides);
        if (Terrain >= 0 && Terrain < FTerrainCount) {
          const TTerrainDef* T = FTerrains[Terrain].get();
          return T && T->Kind == 0;
        }
      }
    }
    return FDefs->IsLand(Region);
  }

private:
  const TRegionDefs* FDefs;
  const TGameSim* FGame = nullptr;  // nil: every region is asked of IsLand
  // The lists' items, read in place: their lengths are checked above.
  std::vector<std::unique_ptr<TRegionDef>>::const_iterator FRegions{};
  std::vector<std::unique_ptr<TTerrainDef>>::const_iterator FTerrains{};
  int32_t FRegionCount = 0, FTerrainCount = 0;
};

}  // namespace scriptland
