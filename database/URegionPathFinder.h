// The path finder over the map's regions, built as each faction keeps one: a node per
// region (its UID, name and centre), a neighbour per link of the region. The step costs are
// the owner's: it sets OnGetCost.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TMap;
class TPathFinder;

std::unique_ptr<TPathFinder> BuildRegionPathFinder(const TMap& Map, float HeuristicWeight,
                                                   int32_t MaxCost, bool UseHeuristic);

// The two halves of the build, for an owner that keeps its path finder and rebuilds its
// links: one node per region of the map, in UID order; then, for every region in UID order
// and every link in the region's link order, the link as a neighbour of the region's node,
// except those Skip (when given) refuses. A link to a region the map does not hold, a
// duplicate or a full node is reported by the node and left out.
void AddRegionPathNodes(TPathFinder& Finder, const TMap& Map);
void AddRegionPathLinks(TPathFinder& Finder, const TMap& Map,
                        const std::function<bool(int32_t From, int32_t To)>& Skip = nullptr);
