// How hard the stacks of a region press on one stack: the retreat rules leave alone a stack
// inside a structure that nobody presses.
#include <cmath>
#include <vector>

#include "forces/UGroup.h"
#include "regions/URegionCommon.h"

int32_t TRegionCmns::GetTargetingPressure(TGroup* Group, int32_t RegionUID) {
  std::vector<TGroup*> Targeting;
  GetTargetingGroups(Group, Targeting, RegionUID);
  int32_t Sum = 0;
  for (TGroup* G : Targeting) Sum += static_cast<int32_t>(std::nearbyint(1.5 * G->CountCombatUnits(true)));
  return Sum;
}
