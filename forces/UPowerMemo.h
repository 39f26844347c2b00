// What the powers of several elements read alike, gathered once while they are summed in one
// computation (a unit's or a stack's power): the cohesion abilities acting on an element of a
// sub-type in a stack and unit. Each walk of those abilities would find the same ones, since
// nothing changes between the elements' powers; a memo never outlives that computation.
#pragma once

#include <cstdint>
#include <vector>

class TAbiSubU;
class TGroup;
class TUnit;

struct TPowerMemo {
  // The abilities acting on an element of SubType: of the stack Owner (its leader's first,
  // then its elements') or, for the unit Owner, the unit's terrain abilities.
  struct TAbilities {
    const void* Owner = nullptr;
    int32_t SubType = 0;
    std::vector<TAbiSubU*> List;
  };
  // Few: one per stack or unit and sub-type of the elements summed.
  std::vector<TAbilities> OfStack, OfUnit;
};
