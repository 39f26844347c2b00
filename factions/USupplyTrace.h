// The regions a faction's supply may be traced through, for a pass that reckons them for many
// factions at once: whether a region is land, asked for every view of every faction, is read
// from the map once a pass.
#pragma once

#include <cstdint>
#include <vector>

class TFaction;
class TRegionDefs;
namespace regionscan {
class TEnemyMemo;
}

// Whether each region is land, read from the map at the first question: for a pass in which
// no region changes terrain (no terrain, dynamic terrain or map is changed meanwhile). A region
// whose reading the map would report is asked again each time, so that it reports each time.
class TLandMemo {
public:
  bool IsLand(const TRegionDefs& Map, int32_t Region) {
    const size_t At = static_cast<size_t>(Region);
    return At < Known.size() && Known[At] != 0 ? Known[At] == 2 : Read(Map, Region);
  }

private:
  bool Read(const TRegionDefs& Map, int32_t Region);
  std::vector<uint8_t> Known;  // by region: 0 not yet read, 1 water, 2 land
};

// TFaction::CalcSupplyTraceRegions, with the land of each region read through Land and the
// siege test's enemies through Enemies when given.
void CalcSupplyTraceRegions(TFaction& F, TLandMemo* Land, regionscan::TEnemyMemo* Enemies = nullptr);
