/*
 * Turns the OMBHandling option into a percentage, 100 for unlisted values.
 */
#include "host/UGlobGameplay.h"

#include "core/USettings.h"

int32_t GetOMBHandlingPercent() {
  switch (OMBHandling) {
    case 1: return 75;
    case 2: return 66;
    case 3: return 50;
    default: return 100;
  }
}
