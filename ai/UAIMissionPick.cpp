// The land group picker as the land missions call it.
#include "ai/UAIEngine.h"

TGroup* TAIEngine::PickLandGroup(TFaction& F, int32_t Center, int32_t Range, int32_t MaxPriority, int32_t Criteria,
                                 const TIntList* Exclude) {
  // Least form until TAIEngine.PickGroup is built: no candidate, so the missions that call
  // for a picked group (relief, distant garrisons, masters and recruits) find none.
  (void)F;
  (void)Center;
  (void)Range;
  (void)MaxPriority;
  (void)Criteria;
  (void)Exclude;
  return nullptr;
}
