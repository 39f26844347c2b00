// The model's family and sub-type of an element, -1 for an element without model: the unit
// queries and the stack accessors sort and pick elements by them.
#pragma once

#include <cstdint>

#include "database/UModel.h"
#include "forces/USubUnit.h"

namespace elemread {

inline int32_t Family(const TSubUnit& E) {
  const TModel* M = E.GetModel();
  return M ? M->Family : -1;
}
inline int32_t SubType(const TSubUnit& E) {
  const TModel* M = E.GetModel();
  return M ? M->SubType : -1;
}

}  // namespace elemread
