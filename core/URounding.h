// The game's rounding: to the nearest whole number, halves to the even neighbour (the
// processor's default mode), held within the 32-bit range; not-a-number gives 0.
#pragma once

#include <cmath>
#include <cstdint>

inline int32_t RoundHalfEven(double X) {
  if (std::isnan(X)) return 0;
  const double R = std::nearbyint(X);
  if (R >= 2147483647.0) return INT32_MAX;
  if (R <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(R);
}

// A 64-bit sum or product held within the 32-bit range.
inline int32_t Clamp32(int64_t V) {
  return V > INT32_MAX ? INT32_MAX : V < INT32_MIN ? INT32_MIN : static_cast<int32_t>(V);
}
