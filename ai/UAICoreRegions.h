// The core regions of a theater as marks by region UID: the land missions test every group of
// the faction against them, once per group.
#pragma once

#include <cstdint>
#include <vector>

#include "database/UArea.h"
#include "database/URegionDefs.h"

namespace aicore {

class TCoreMarks {
public:
  explicit TCoreMarks(const TArea& T) {
    const TRegionDefs* Map = GetRegionDefs();
    FMarks.assign(static_cast<size_t>(Map ? Map->Count() : 0), 0);
    for (int32_t I = 0; I < T.CoreRegions.Count(); ++I)
      if (const int32_t R = T.CoreRegions.GetInt(I); R >= 0 && R < static_cast<int32_t>(FMarks.size())) FMarks[R] = 1;
  }
  bool Has(int32_t RegionUID) const {
    return RegionUID >= 0 && RegionUID < static_cast<int32_t>(FMarks.size()) && FMarks[RegionUID];
  }

private:
  std::vector<char> FMarks;
};

}  // namespace aicore
