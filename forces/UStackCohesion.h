// The daily cohesion readings of a stack's elements, taken one element after the other with
// the cohesion abilities acting on them walked once for the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TAbiSubU;
class TArea;
class TFaction;
class TGroup;
class TModel;
class TRegion;
class TRegionCmns;
class TSubUnit;
class TUnit;
struct TPowerMemo;

namespace forcesrules {

// Whether the stack still holds Units, in that order, each with the element list numbered as in
// Lists (a unit's ElementsChanged): a unit's list takes a fresh number at every change, never one
// used before, so the same units with the same numbers hold the same elements. What is kept over a
// stack's units asks it at every reading: the unit slots are compared as one block.
bool UnitsAsRead(const TGroup& G, const std::vector<const TUnit*>& Units, const std::vector<uint64_t>& Lists);

// The stack's average cohesion percentage, as TGroup::GetAvgCohesionPerc gives it, read through
// Memo, renewed first: a caller reading the averages of many stacks through one memo makes its
// lists once.
int32_t AverageCohesionPerc(TGroup& G, TPowerMemo& Memo);

// The stacks' average cohesion percentages of one moment of the world (the shots a host takes
// after a day), as AverageCohesionPerc(G, Memo) gives them, with the maxima of cohesion kept
// from stack to stack. Where no cohesion ability acts on a stack (its leader holds none for the
// stack, and none of its elements for the stack or its unit: as most stacks are), an element's
// maximum depends only on its model, experience and faction, the theater its stack stands in,
// whether it is away from home (and then whether its unit stands in its definition's area) and
// whether its stack holds its ground: the elements alike of all such stacks take one reading.
// Other stacks, and elements whose unit or stack is not the one they stand in, are read through
// the memo. The elements' cohesion and the stacks' units may change while the share lives;
// nothing else the maxima read may (the faction modifiers and morale, the theater slots, the
// models, the areas, the rule of cohesion).
class TCohesionShare {
public:
  TCohesionShare();
  ~TCohesionShare();
  TCohesionShare(const TCohesionShare&) = delete;
  TCohesionShare& operator=(const TCohesionShare&) = delete;
  int32_t AverageCohesionPerc(TGroup& G, TPowerMemo& Memo);
  // The maxima kept.
  size_t Kept() const;

private:
  struct TKey {
    const TModel* Model;
    const TFaction* Faction;
    const TArea* Theater;
    int32_t Exp;
    bool Away, InDefArea, Holding;
    bool operator==(const TKey&) const = default;
  };
  struct TTable;
  std::unique_ptr<TTable> FTable;
};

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
  // What the recovery reads of the stack's region, read at the first reading that needs it:
  // the stack's view of it (TGroup::pStartRegion; one not found is looked for again, and
  // reported again), whether a structure there is an enemy's to the faction, and the
  // recovery bonus lent by the region's best leader of that kind.
  TRegion* StartView();
  bool EnemyStructure(const TRegionCmns& Cmns, int32_t FactionUID);
  int32_t LentBonus(int32_t Kind);

private:
  TGroup& FGroup;
  TUnit* FUnit = nullptr;
  TSubUnit* FElement = nullptr;
  bool FStackWalked = false, FUnitWalked = false, FStackChosen = false, FUnitChosen = false;
  std::vector<TAbiSubU*> FLeaderWalk, FElementWalk, FUnitWalk;
  std::vector<TAbiSubU*> FStackList, FUnitList, FChosen;
  TRegion* FView = nullptr;
  int32_t FEnemyStructure = -1;
  // The kind whose lent bonus was read last (-1: none) and that bonus.
  int32_t FLentKind = -1, FLent = 0;
};

}  // namespace forcesrules
