// The land test of the commands that walk the whole map or an area region by region.
//
// TRegionDefs::IsLand asks the world's services for the region's terrain overrides through a
// virtual call: over the whole map that weighed more than the commands' own work. When the
// services are this game's, the overrides are those of the region's common, which the pass
// has in hand, and are given to the map's test directly. Anything off that path (no game
// services, another game's) is asked of IsLand itself, which reports as before.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "control/UGameSim.h"
#include "database/URegionDefs.h"
#include "database/UWorldLink.h"
#include "regions/URegionCommon.h"

namespace scriptland {

class TLandTest {
public:
  // Made for one pass. Defs may be nil (no region is land then); Game is the game whose
  // commons the pass walks.
  TLandTest(const TRegionDefs* Defs, const TGameSim* Game) : FDefs(Defs) {
    // Only the game itself answers as TGameSim::TerrainOverrides does: from the commons.
    FCommonsHold = Defs && Game && Game->RegionCmns && WorldServices == static_cast<const TWorldServices*>(Game) &&
                   typeid(*Game) == typeid(TGameSim);
  }

  // Defs->IsLand(Region), as it answers now; C is the game's common of Region (the game's
  // commons are indexed by region UID).
  bool IsLand(int32_t Region, const TRegionCmn& C) const {
    if (!FDefs) return false;
    return FCommonsHold ? FDefs->IsLandUnder(Region, C.DynTerrains) : FDefs->IsLand(Region);
  }

private:
  const TRegionDefs* FDefs;
  bool FCommonsHold = false;  // the game's overrides are its commons': given to the test
};

}  // namespace scriptland
