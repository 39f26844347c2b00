// Small rules of play shared by several phases of the host.
#pragma once

#include <cstdint>

// The percentage that scales raiding at the off-map boxes: 75, 66 or 50 for the option
// "OMBHandling" at 1, 2 or 3, else 100.
int32_t GetOMBHandlingPercent();
