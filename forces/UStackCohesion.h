// The daily cohesion readings of a stack's elements, taken one element after the other with
// the cohesion abilities acting on them walked once for the stack.
#pragma once

#include <cstdint>
#include <vector>

class TAbiSubU;
class TGroup;
class TSubUnit;
class TUnit;

namespace forcesrules {

// Reads the maximum cohesion and the cohesion recovery of the elements of one stack as
// TSubUnit::MaxCohesion (without a live cohesion walk) and TSubUnit::GetCohesionRecovery
// give them, each element's abilities found once for both: the cohesion abilities of the
// stack's leader and elements are walked at the first reading in the stack that needs them,
// those of a unit's terrain at the first one in the unit, and both are chosen once for each
// element. For one pass over the stack in which nothing the walks read changes (its units and
// elements, their experience, abilities, homes and activity, the stack's region); the
// elements' cohesion may change.
class TStackCohesion {
public:
  explicit TStackCohesion(TGroup& G) : FGroup(G) {}
  TStackCohesion(const TStackCohesion&) = delete;
  TStackCohesion& operator=(const TStackCohesion&) = delete;
  // The unit of the stack whose elements are read next.
  void Unit(TUnit& U);
  // The element of that unit read next; its readings follow.
  void Element(TSubUnit& E);
  int32_t MaxCohesion();
  // Max: the element's maximum cohesion, as MaxCohesion gives it.
  double Recovery(int32_t Max);
  // The cohesion abilities acting on the element, as TGroup::GetAbilities (the stack's: its
  // leader's, then its elements') and TUnit::GetTerrainAbilities (the unit's) list them.
  const std::vector<TAbiSubU*>& StackAbilities();
  const std::vector<TAbiSubU*>& UnitAbilities();

private:
  TGroup& FGroup;
  TUnit* FUnit = nullptr;
  TSubUnit* FElement = nullptr;
  bool FStackWalked = false, FUnitWalked = false, FStackChosen = false, FUnitChosen = false;
  std::vector<TAbiSubU*> FLeaderWalk, FElementWalk, FUnitWalk;
  std::vector<TAbiSubU*> FStackList, FUnitList, FChosen;
};

}  // namespace forcesrules
