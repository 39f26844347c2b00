// Least forms of the faction's rail and supply-trace tables that the movement rules read;
// faction military support replaces them.
#include "factions/UFaction.h"

// No rail regions yet: no step is a rail move.
bool TFaction::IsRailLink(int32_t, int32_t) { return false; }

// No trace table yet: no region carries supply tracing.
bool TFaction::IsTraceRegion(int32_t) { return false; }
void TFaction::CalcSupplyTraceRegions() {}
int32_t TFaction::TraceRegionCount() const { return 0; }
