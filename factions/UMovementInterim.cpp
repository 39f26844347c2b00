// Least forms of the faction's rail and supply-trace tables that the movement rules read;
// faction military support replaces them.
#include "factions/UFaction.h"

int32_t TFaction::TraceRegionCount() const { return 0; }
