// The timing of the computer player's faction-wide and organisation steps: each opens with an
// "Entering" line, starts the step timer and closes with the elapsed whole milliseconds.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/UProfiler.h"

namespace aistep {

constexpr int32_t StepTimerSlot = 5;

// The whole milliseconds since the timer of Slot was started.
inline int64_t ElapsedMs(int32_t Slot = StepTimerSlot) {
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(StopTimer(Slot, "", false)) / 1000.0));
}

}  // namespace aistep
