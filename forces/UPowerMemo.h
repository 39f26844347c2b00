// What the powers of several elements read alike, gathered once while they are summed in one
// computation (a unit's or a stack's power): the walk of the cohesion abilities of a stack's and
// a unit's elements. Each walk would find the same ones with the same effective levels, since
// nothing changes between the elements' powers; a memo never outlives that computation. A stack
// that loses its first units while the powers are summed (a sort taking its units out one by one)
// reads the walk of the units left: the same walk from where the first of them begins. The
// morale efficiency of the elements' faction and the theater of their region are read once
// too (reading the morale changes nothing after its first reading, and nothing in the
// computation changes the morale, the map or its areas).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TAbiSubU;
class TArea;
class TFaction;
class TGroup;
class TUnit;

struct TPowerMemo {
  // A stack's leader and element abilities, a unit's terrain abilities, as walked for the
  // cohesion kind (before the choice for one element).
  struct TStackAbilities {
    const TGroup* Group = nullptr;
    std::vector<TAbiSubU*> Leader, Elements;
    // The units walked, in stack order, and where each one's element abilities begin (one
    // more entry: the end).
    std::vector<const TUnit*> Units;
    std::vector<size_t> Starts;
  };
  struct TUnitAbilities {
    const TUnit* Unit = nullptr;
    std::vector<TAbiSubU*> Candidates;
  };
  // Few: one per stack or unit of the elements summed.
  std::vector<TStackAbilities> Stacks;
  std::vector<TUnitAbilities> Units;
  // Where each unit's walk stands among Units (once they are more than a few), and the walk
  // read last: the elements of a computation come unit by unit.
  std::unordered_map<const TUnit*, size_t> UnitWalks;
  size_t LastUnit = 0;
  // Set by a computation whose stacks lose at most their first units while the memo lives and
  // change their units in no other way (a sum over the elements, a sort taking the units out
  // one by one): a reading takes the walk from where the units left begin without comparing
  // them with the walked ones, which costs as much as the stack has units.
  bool OnlyFirstUnitsLeave = false;
  std::vector<TAbiSubU*> Chosen;  // the abilities chosen for one element
  // The last faction whose morale efficiency was read, and that efficiency.
  const TFaction* MoraleFaction = nullptr;
  int32_t MoraleEfficiency = 0;
  // The last region whose theater was read, and that theater.
  bool TheaterRead = false;
  int32_t TheaterRegion = 0;
  const TArea* Theater = nullptr;
};
