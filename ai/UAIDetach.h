// Moving one unit of a group into a new group beside it, as the naval and repair missions do
// when they send a part of a group on its own task.
#pragma once

#include <cstdint>

class TFaction;
class TGroup;
class TUnit;

namespace aidetach {

// A new group in Source's region (kind Kind, posture Posture; -1 keeps Source's) holding U;
// nil when no group can be made there or U does not move. The new group takes Source's
// entrenchment and inside-structure flag.
TGroup* DetachUnit(TFaction& F, TGroup& Source, TUnit& U, int32_t Kind, int32_t Posture);

}  // namespace aidetach
