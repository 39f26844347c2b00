// Counts of a stack's units that a record of the stack reads together.
#pragma once

#include <cstdint>

class TGroup;

namespace forcesrules {

// TGroup::CountCombatUnits(false) + TGroup::CountSupportUnits(false) in one walk: every unit
// not destroyed but a lone leader of support only, which neither counts. The support test,
// which reads every element, is made for lone leaders alone.
int32_t CountCombatAndSupportUnits(const TGroup& G);

}  // namespace forcesrules
