// The missions that choose a stack of the faction by the group picker find no candidate until
// TAIEngine.PickGroup is built: each goes on as it does when no stack fits.
#pragma once

#include <cstdint>

#include "forces/UAIAgenda.h"

class TFaction;
class TGroup;
class TIntList;

namespace aiwait {

// Waits for TAIEngine.PickGroup (Faction, RefGroup, Center, Range, Kind, MaxPriority,
// AgendaKinds, Criteria, Exclude).
inline TGroup* PickGroup(TFaction&, TGroup*, int32_t, int32_t, int32_t, int32_t, const TAIKindSet&, int32_t,
                         const TIntList*) {
  return nullptr;
}

}  // namespace aiwait
