// What the supply and attrition phases of the host share: the weather's harshness and growth
// seasons of a region, and the developer's switch that stops the supply distribution.
#pragma once

#include <cstdint>
#include <vector>

class TRegionDefs;

// Set by a developer (a debugger, a console) to skip the supply distribution while "FullDebug"
// is on; the frame export clears it whenever "FullDebug" is off.
extern bool NoResupplyDebug;

namespace hostsupply {
// The region's harshness under its weather this turn (0 mild).
int32_t Harshness(int32_t RegionUID);
// Whether things grow in the region on that turn.
bool IsGrowthTurn(int32_t RegionUID, int32_t Turn);

// The regions within Steps link steps of a region, in the order of the map's own search
// (TRegionDefs::GetRegionsInRange: a list sorted by the UIDs' decimal texts), found with marks
// kept from one search to the next instead of a text list. A sender of the supply distribution
// asks this once a phase.
class TLinkRange {
public:
  // False, with Out unusable, when the start or a link lies outside the map: the map's own
  // search reports those.
  bool Find(const TRegionDefs& Map, int32_t Region, int32_t Steps, std::vector<int32_t>& Out);

private:
  std::vector<uint32_t> Stamp;
  uint32_t Now = 0;
  std::vector<uint64_t> Keys;
};
}  // namespace hostsupply
