// Least forms of the stack's supply-user count and transport capacity, which the supply
// sharing and transport rules own: the region queries read them. Neither applies the
// faction's modifiers or the stack's cached value.
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

// Units whose elements' models use supply.
int32_t TGroup::CountSupplyUsers() const {
  int32_t N = 0;
  for (const auto& U : *this) {
    int32_t Usage = 0;
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel()) Usage += M->SupplyUsage;
    if (Usage > 0) ++N;
  }
  return N;
}

// Per element, the first parameter of its best transport ability (kind 2, scope 2).
int32_t TGroup::GetTransportCapacity() {
  int32_t N = 0;
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (const TAbiSubU* A = E->GetBestAbility(2, 2))
        if (A->Definition) N += A->Definition->GetParam(0);
  return N;
}
