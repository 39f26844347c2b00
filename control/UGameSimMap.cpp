// The game simulation's map services: the map's bounds and what fog of war hides from the
// current faction.
#include "control/UGameSim.h"
#include "core/UParticleEngine.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"

bool TGameSim::IsInsideMap(int32_t X, int32_t Y) { return ::IsInsideMap(X, Y); }

bool TGameSim::IsRegionFogged(int32_t RegionUID) {
  if (!FoWActivated || EditorMode) return false;
  if (!CurrentFaction) return true;
  if (!RegionCmns || RegionUID < 0 || RegionUID >= RegionCmns->Count()) return true;
  TRegionCmn* C = RegionCmns->Get(RegionUID);
  if (C->FogState == -1) {
    const TRegionDefs* Map = GetRegionDefs();
    const int32_t Kind = Map && Map->IsLand(RegionUID) ? 0 : 2;
    C->FogState = RegionCmns->GetDetectValueWithAdj(RegionUID, CurrentFaction, Kind) == 0 ? 1 : 0;
  }
  return C->FogState == 1;
}
