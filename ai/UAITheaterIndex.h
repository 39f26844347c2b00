// Region look-ups of the computer player's fleet steps, answered by index: which theater holds a
// region in its core, and whether a region belongs to one theater. Built once per step, as long
// as the theaters do not change, they answer as TFaction::GetTheaterOfRegion and
// TGroup::IsInAreaRegions do without scanning the theaters' region lists for every stack.
#pragma once

#include <cstdint>
#include <vector>

#include "database/UArea.h"
#include "factions/UFaction.h"

namespace aitheater {

// The first theater of the faction's list holding each region in its core.
class TTheaterOfRegion {
public:
  explicit TTheaterOfRegion(const TFaction& F);
  TArea* Get(int32_t RegionUID) const {
    if (RegionUID < 0) return FF.GetTheaterOfRegion(RegionUID);
    return static_cast<size_t>(RegionUID) < FBy.size() ? FBy[static_cast<size_t>(RegionUID)] : nullptr;
  }

private:
  const TFaction& FF;
  std::vector<TArea*> FBy;
};

// The regions of one theater (all of them, not only its core).
class TTheaterRegions {
public:
  explicit TTheaterRegions(const TArea& T);
  bool Has(int32_t RegionUID) const {
    if (RegionUID < 0) return FT.HasRegion(RegionUID);
    return static_cast<size_t>(RegionUID) < FIn.size() && FIn[static_cast<size_t>(RegionUID)] != 0;
  }

private:
  const TArea& FT;
  std::vector<char> FIn;
};

}  // namespace aitheater
