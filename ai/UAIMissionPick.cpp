// The land group picker as the land missions call it.
#include <bitset>

#include "ai/UAIEngine.h"

TGroup* TAIEngine::PickLandGroup(TFaction& F, int32_t Center, int32_t Range, int32_t MaxPriority, int32_t Criteria,
                                 const TIntList* Exclude) {
  return PickGroup(F, nullptr, Center, Range, 0, MaxPriority, std::bitset<256>(), Criteria, Exclude);
}
