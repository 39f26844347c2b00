// The weather model: one weather code per map region for the current turn (0 fair, 1 mud,
// 2 snow, 3 frozen, 4 blizzard; -1 when none was drawn). The codes index the weather sections
// of the terrain definitions.
#pragma once

#include <cstdint>

#include "core/UGlobClasses.h"

class TWeather {
public:
  // Every one of the map's RegionCount regions starts with code 0.
  explicit TWeather(int32_t RegionCount);

  // Stores a code; a region outside the map is an error report and is ignored.
  void SetWeather(int32_t Region, int32_t Code);
  // The region's code. A region outside the map raises the list's index error to the
  // caller, who passes UIDs of the map only.
  int32_t GetWeather(int32_t Region) const;
  int32_t RegionCount() const { return FRegionCodes.Count(); }

private:
  TIntList FRegionCodes;  // index: region UID
};
