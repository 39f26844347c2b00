/*
 * Holds one integer code per region in a list whose length is fixed at construction.
 */
#include "host/UWeather.h"

#include "core/UProfiler.h"

TWeather::TWeather(int32_t RegionCount) {
  // SetWeather only overwrites entries, so they must exist first: a count of 3 makes UIDs 0 to 2
  // valid.
  for (int32_t I = 0; I < RegionCount; ++I) FRegionCodes.AddInt(0);
}

void TWeather::SetWeather(int32_t Region, int32_t Code) {
  if (Region < 0 || Region >= FRegionCodes.Count()) {
    Log({"TWeather.SetWeather", "not a valid region UID:", Region, "weather ignored"}, sevError,
        true, false, 0);
    return;
  }
  FRegionCodes.SetInt(Region, Code);
}

int32_t TWeather::GetWeather(int32_t Region) const { return FRegionCodes.GetInt(Region); }
