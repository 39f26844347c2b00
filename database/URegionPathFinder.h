// The path finder over the map's regions, built as each faction keeps one: a node per
// region (its UID, name and centre), a neighbour per link of the region. The step costs are
// the owner's: it sets OnGetCost.
#pragma once

#include <cstdint>
#include <memory>

class TMap;
class TPathFinder;

std::unique_ptr<TPathFinder> BuildRegionPathFinder(const TMap& Map, float HeuristicWeight,
                                                   int32_t MaxCost, bool UseHeuristic);
