// The game's rounding: to the nearest whole number, halves to the even neighbour (the
// processor's default mode), held within the 32-bit range; not-a-number gives 0.
#pragma once

#include <cmath>
#include <cstdint>

// Below 2^51 in magnitude, adding and taking away 1.5 x 2^52 rounds the fraction away in the
// current mode, as nearbyint does, without the library call (rounding is asked for in every
// phase's inner loops); larger magnitudes and infinities are beyond 32 bits anyway.
inline int32_t RoundHalfEven(double X) {
  if (!(std::fabs(X) < 0x1p51)) return std::isnan(X) ? 0 : X > 0 ? INT32_MAX : INT32_MIN;
  const double R = (X + 0x1.8p52) - 0x1.8p52;
  if (R >= 2147483647.0) return INT32_MAX;
  if (R <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(R);
}

// A 64-bit sum or product held within the 32-bit range.
inline int32_t Clamp32(int64_t V) {
  return V > INT32_MAX ? INT32_MAX : V < INT32_MIN ? INT32_MIN : static_cast<int32_t>(V);
}
