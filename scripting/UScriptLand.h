// The land test of the commands that walk the whole map or an area region by region.
//
// TRegionDefs::IsLand asks the world's services for the region's terrain overrides through a
// virtual call: over the whole map that weighed more than the commands' own work. When the
// services are this game's, the overrides are those of the region's common, which the pass
// has in hand, and are given to the map's test directly. Anything off that path (no game
// services, another game's) is asked of IsLand itself, which reports as before.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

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
    if (!FCommonsHold) return FDefs->IsLand(Region);
    const int32_t Land = TakenLand(FRegions, FRegionCount, FLandOf.data(), FLandOf.size(), Region, C);
    return Land >= 0 ? Land == 1 : FDefs->IsLandUnder(Region, C.DynTerrains);
  }

  // Fn(C) for the common C of every land region of Commons[0 .. Count), the game's commons at
  // the places of their UIDs: IsLand with what the terrains' taking read held through the pass
  // (a call to the map's test in the loop would have them read again for every region).
  template <class TFn>
  void ForEachLand(const std::unique_ptr<TRegionCmn>* Commons, int32_t Count, TFn&& Fn) const {
    const std::unique_ptr<TRegionDef>* const Regions = FRegions;
    const size_t RegionCount = FRegionCount, Terrains = FLandOf.size();
    const uint8_t* const LandOf = FLandOf.data();
    // Below Placed every region has its place among the definitions: its bound is not asked.
    const int32_t Placed = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(std::max(Count, 0)), RegionCount));
    int32_t I = 0;
    for (; I < Placed; ++I) {
      TRegionCmn& C = *Commons[I];
      const int32_t Land = PlacedLand(Regions[I].get(), LandOf, Terrains, I, C);
      if (Land == 1 || (Land < 0 && IsLand(I, C))) Fn(C);
    }
    for (; I < Count; ++I) {
      TRegionCmn& C = *Commons[I];
      const int32_t Land = TakenLand(Regions, RegionCount, LandOf, Terrains, I, C);
      if (Land >= 0 ? Land == 1 : IsLand(I, C)) Fn(C);
    }
  }

  // For a pass over many regions: each terrain's land flag and the map's definitions are read
  // once, where every region would look them up. Neither may change until the pass ends.
  void TakeTerrains() {
    if (!FCommonsHold || !TerrainDefs) return;
    FLandOf.resize(static_cast<size_t>(TerrainDefs->Count()));
    for (int32_t T = 0; T < TerrainDefs->Count(); ++T) {
      // As the map's test reads a listed terrain.
      const TTerrainDef* D = TerrainDefs->TObjectList<TTerrainDef>::Get(T);
      FLandOf[static_cast<size_t>(T)] = D && D->Kind == 0 ? 1 : 0;
    }
    FRegionCount = static_cast<size_t>(FDefs->Count());
    FRegions = FRegionCount > 0 ? &*std::as_const(*FDefs).TObjectList<TRegionDef>::begin() : nullptr;
  }

private:
  // With the terrains taken, a definition in its place and a listed current terrain answer
  // from the table (1 land, 0 not); anything else answers -1, for the map's test to answer
  // (and report).
  static int32_t TakenLand(const std::unique_ptr<TRegionDef>* Regions, size_t RegionCount, const uint8_t* LandOf,
                           size_t Terrains, int32_t Region, const TRegionCmn& C) {
    if (static_cast<uint32_t>(Region) >= RegionCount) return -1;
    return PlacedLand(Regions[Region].get(), LandOf, Terrains, Region, C);
  }
  // The same for a region with its place among the definitions, whose definition there is R.
  static int32_t PlacedLand(const TRegionDef* R, const uint8_t* LandOf, size_t Terrains, int32_t Region,
                            const TRegionCmn& C) {
    if (!R || R->UID != Region) return -1;
    // (Most regions have no override: the file's terrain is taken without the search.)
    const uint32_t T = static_cast<uint32_t>(__builtin_expect(C.DynTerrains.empty(), 1)
                                                 ? R->TerrainType
                                                 : TRegionDef::CurrentTerrain(R->TerrainType, C.DynTerrains));
    return T < Terrains ? LandOf[T] : -1;
  }

  const TRegionDefs* FDefs;
  bool FCommonsHold = false;  // the game's overrides are its commons': given to the test
  // Taken by TakeTerrains (empty and none before): land (1) or not, by terrain UID, and the
  // map's definitions by place.
  std::vector<uint8_t> FLandOf;
  size_t FRegionCount = 0;
  const std::unique_ptr<TRegionDef>* FRegions = nullptr;
};

}  // namespace scriptland
