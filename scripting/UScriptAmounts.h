// The readers of numeric parameters that the world-changing script commands share, and the
// sums they make: a script may write any text and any amount.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "core/ZuProcUtils.h"
#include "database/URegionDefs.h"

namespace scriptamounts {

// Strict reader: true with the value when the trimmed text is an integer; the lowest 32-bit
// value is the mark of a missing value and is refused like any other text.
inline bool StrictInt(const std::string& Text, int32_t& Value) {
  return TryStrToInt(Text, Value, MinInt) && Value != MinInt;
}

// Lenient reader: the value, or Default for empty text or text that is no 32-bit integer.
inline int32_t LenientInt(const std::string& Text, int32_t Default = 0) {
  return StrToIntSafe(Text, true, Default);
}

// A sum held within the 32-bit range.
inline int32_t SatAdd(int64_t A, int64_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(A + B, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

inline bool IsLandRegion(int32_t RegionUID) {
  const TRegionDefs* Defs = GetRegionDefs();
  return Defs && Defs->IsLand(RegionUID);
}

}  // namespace scriptamounts
