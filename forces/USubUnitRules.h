// Small arithmetic shared by the element, leader and command rules of this folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/URounding.h"
#include "forces/UPowerMemo.h"

class TAbiSubU;
class TGroup;
class TModel;
class TSubUnit;
class TUnit;

namespace forcesrules {

// The game's rounding, for the rules of this folder.
using ::RoundHalfEven;
// V raised or lowered by Modifier percent: Round(V / 100 x (Modifier + 100)).
int32_t Percent(int32_t V, int32_t Modifier);
// Slot Slot of the element's faction's theater commander for the theater where its stack
// stands; 0 without stack, faction or theater.
int32_t TheaterSlot(TSubUnit& E, int32_t Slot);
// The terrain of a region for the ability filters; -1 without a map or region.
int32_t RegionTerrain(int32_t RegionUID);
// The cohesion percentage of Current against the maximum Max, from 0 to 100.
int32_t CohesionPercOf(int32_t Current, int32_t Max);
// The cohesion percentage of an element that is not a leader alone, the rule of cohesion on,
// read through Memo (TSubUnit::GetCohesionPerc(Memo) once it has found both).
int32_t TroopCohesionPerc(TSubUnit& E, TPowerMemo& Memo);
// The same, M the element's model (TSubUnit::GetModel) already looked up.
int32_t TroopCohesionPerc(TSubUnit& E, const TModel* M, TPowerMemo& Memo);
// Whether an element of model M (nil: none) and leader rank offset RankOffset is a leader
// alone (TSubUnit::IsLeaderOnly), for a caller that has its model already.
bool LeaderOnlyWith(const TModel* M, int32_t RankOffset);
// A unit's average cohesion percentage (TUnit::GetAvgCohesionPerc), the rule of cohesion on,
// each element's maximum taken from its reading (one per element, in the unit's order); -1
// when an element counted has no maximum read.
int32_t AvgCohesionPercOfReadings(const TUnit& U, const TElementReading* Readings);
// Whether the element holds an ability of the stack's supply usage modifier's kind (whatever
// its scope): without one among a stack's elements and its leader, the modifier is 100.
bool HoldsUsageModAbility(const TSubUnit& E);
// Whether the element holds an ability of Kind acting at Scope: the abilities that
// TSubUnit::GetAbilities(Scope, Kind) looks at. An element holding none lists none.
bool HoldsAbility(const TSubUnit& E, int32_t Scope, int32_t Kind);
// What TSubUnit::GetAbilities(Scope, Kind) asks of an element holding none of them: whether it
// is away from home (a question that may report and look its unit up).
void AskAwayHoldingNone(TSubUnit& E, int32_t Scope, int32_t Kind);
// Whether E holds an ability of Kind acting at Scope; one holding none is asked here what its
// listing would ask of it, so that a walk passes it over without listing its abilities.
bool ListsAbilities(TSubUnit& E, int32_t Scope, int32_t Kind);

// The abilities acting on a stack or unit, in two steps: the walk of the elements' own
// abilities (which sets their effective levels), then the choice for one element, whose model
// (nil: none) matters only through its sub-type. TGroup::GetAbilities and
// TUnit::GetTerrainAbilities are the two steps in one.
// The stack leader's abilities of Type (scope 3); those acting on Target's stack.
void GatherLeaderAbilities(TGroup& G, int32_t Type, std::vector<TAbiSubU*>& Own);
void SelectLeaderAbilities(const TGroup& G, const std::vector<TAbiSubU*>& Own, const TModel* Target,
                           std::vector<TAbiSubU*>& List);
// The stack elements' abilities of Type (scope 2) acting on its terrain, in walk order; the
// best of each family among those acting on Target. With Starts, where each unit's candidates
// begin, one entry per unit and a last one at the end: the candidates of the units from the
// I-th on are those from Starts[I] on.
void GatherElementAbilities(TGroup& G, int32_t Type, std::vector<TAbiSubU*>& Candidates,
                            std::vector<size_t>* Starts = nullptr);
// The same walk, the terrain of the stack's region (RegionTerrain) already read.
void GatherElementAbilities(TGroup& G, int32_t Type, int32_t Terrain, std::vector<TAbiSubU*>& Candidates,
                            std::vector<size_t>* Starts);
void SelectElementAbilities(std::span<TAbiSubU* const> Candidates, const TModel* Target,
                            std::vector<TAbiSubU*>& List);
// The unit elements' abilities of Kind (scope 1) acting on its terrain, in walk order; the best
// of each family among those acting on Target.
void GatherTerrainAbilities(TUnit& U, int32_t Kind, std::vector<TAbiSubU*>& Candidates);
// The same walk, the terrain of the unit's region (RegionTerrain) already read.
void GatherTerrainAbilities(TUnit& U, int32_t Kind, int32_t Terrain, std::vector<TAbiSubU*>& Candidates);
void SelectTerrainAbilities(const std::vector<TAbiSubU*>& Candidates, const TModel* Target,
                            std::vector<TAbiSubU*>& List);
// Shared by the two walks and choices above: the abilities of Own acting on Terrain with a
// known family, appended to Candidates; the strongest of each family (the first of equal
// levels) among the candidates whose sub-type rule (the target's or the owner's sub-type)
// keeps Target.
void KeepTerrainAbilities(const std::vector<TAbiSubU*>& Own, int32_t Terrain, std::vector<TAbiSubU*>& Candidates);
void SelectBestPerFamily(std::span<TAbiSubU* const> Candidates, const TModel* Target, bool OwnSubType,
                         std::vector<TAbiSubU*>& List);

// While one lives, the kind-20 element abilities (detection, hiding, patrol, evasion) of its
// stack are walked once and chosen for each element, instead of walked again for every
// element: for a stack value taken over its elements, while nothing changes. A walk of
// another stack (or none) leaves the elements to walk their stack themselves.
class TStackKind20Walk {
public:
  explicit TStackKind20Walk(TGroup& G);
  ~TStackKind20Walk();
  TStackKind20Walk(const TStackKind20Walk&) = delete;
  TStackKind20Walk& operator=(const TStackKind20Walk&) = delete;
  // The abilities of G's element walk chosen for an element of model M, when the live walk is
  // of G (walked and chosen on first use); nil otherwise. The choice reads nothing of the
  // element but its model's sub-type (a model of none, every candidate), so the elements of
  // one sub-type share it: choosing for each element went through all the stack's candidates.
  static const std::vector<TAbiSubU*>* ChosenFor(TGroup& G, const TModel* M);

private:
  struct TChoice {
    bool Typed;  // for a model (of SubType); else for none
    int32_t SubType;
    std::vector<TAbiSubU*> List;
  };
  TGroup& FGroup;
  TStackKind20Walk* FOuter;
  bool FWalked = false;
  std::vector<TAbiSubU*> FCandidates;
  std::vector<std::unique_ptr<TChoice>> FChosen;  // each stays put while the walk lives
};

// While one lives, an element's maximum cohesion walks the cohesion abilities of its stack and
// unit once for every element read, instead of walking them again for each reading: for the
// readings of one exchange, in which nothing they read changes (no experience gained, no
// element or unit gained or lost). Nested ones take over from the outer one while they live.
class TCohesionWalk {
public:
  TCohesionWalk();
  ~TCohesionWalk();
  TCohesionWalk(const TCohesionWalk&) = delete;
  TCohesionWalk& operator=(const TCohesionWalk&) = delete;
  // The memo of the live walk; nil without one.
  static TPowerMemo* Live();

private:
  TCohesionWalk* FOuter;
  // Taken renewed from the memos of walks that ended (their lists' room kept), given back at
  // the end: an exchange's walks allocate no lists again.
  std::unique_ptr<TPowerMemo> FMemo;
};

// While one lives, the walk of a stack's element cohesion abilities (what
// GatherElementAbilities gives for the cohesion kind) is kept from one reading to the next,
// across exchanges, and taken again while nothing it read has changed: the stack's units and
// their elements (the same ones in the same order), the elements' ability lists (no list
// rebuilt or emptied anywhere), the stack's terrain and, for the elements holding abilities
// of the kind, their experience level, their unit and its activity, and the effective values
// the walk left on those abilities. A walk found changed is made again. A maximum cohesion read
// under a cohesion walk takes the kept walk for its stack; without a live keep every memo walks
// its stacks itself. Nested ones take over from the outer one while they live.
class TCohesionKeep {
public:
  TCohesionKeep();
  ~TCohesionKeep();
  TCohesionKeep(const TCohesionKeep&) = delete;
  TCohesionKeep& operator=(const TCohesionKeep&) = delete;
  // The live keep; nil without one.
  static TCohesionKeep* Live();
  // G's element abilities of the cohesion kind and where each unit's begin, as
  // GatherElementAbilities(G, 17, Candidates, &Starts) gives them, with G's units in stack
  // order: the kept walk when it still holds, else a new one. The walk handed out never
  // changes afterwards.
  std::shared_ptr<const TStackWalk> Walk(TGroup& G);
  // The same, the stack's terrain read through Memo (TerrainOf's reading, which the memo keeps
  // for the region's later readings).
  std::shared_ptr<const TStackWalk> Walk(TGroup& G, TPowerMemo& Memo);
  // Walks taken from the keep, walks made.
  int64_t Kept = 0, Made = 0;

private:
  struct TStack;
  std::shared_ptr<const TStackWalk> Walk(TGroup& G, TPowerMemo* Memo);
  TCohesionKeep* FOuter;
  std::vector<TStack> FStacks;
};

// UnitsAsRead (forces/UStackCohesion.h), answered at once while neither G's unit list nor any
// unit's element list has moved since the comparison last held: UnitsAt and ElementsAt are
// G's UnitsChanged and TUnit::ElementsTouched then (0: never), renewed whenever the
// comparison is made and holds.
bool UnitsStillAsRead(const TGroup& G, const std::vector<const TUnit*>& Units, const std::vector<uint64_t>& Lists,
                      uint64_t& UnitsAt, uint64_t& ElementsAt);

// Ability lists rebuilt so far (every element's list is filled by a rebuild): a kept walk
// made before the last rebuild is walked again.
uint64_t AbilityRebuilds();

}  // namespace forcesrules
