/*
 * Turns the region map into a search graph in two passes, nodes before links, because links are
 * attached by UID to nodes the finder already holds.
 */
#include "database/URegionPathFinder.h"

#include "database/UMap.h"
#include "database/UPathFinder.h"
#include "database/URegionDef.h"

void AddRegionPathNodes(TPathFinder& Finder, const TMap& Map) {
  for (const auto& R : Map) {
    auto Node = std::make_unique<TPathNode>(&Finder);
    Node->UID = R->UID;
    Node->Name = R->Name;
    // The scaled centre, not R->X and R->Y, which place the region's image.
    Node->X = R->XC;
    Node->Y = R->YC;
    Finder.Add(Node, true);
  }
}

void AddRegionPathLinks(TPathFinder& Finder, const TMap& Map,
                        const std::function<bool(int32_t From, int32_t To)>& Skip) {
  for (const auto& R : Map) {
    TPathNode* N = Finder.FindNode(R->UID);
    if (!N) continue;
    for (const auto& L : R->Links) {
      // Skip judges one direction at a time: refusing 3 to 5 leaves region 5's own link to 3 to a
      // separate call.
      if (Skip && Skip(R->UID, L->RegionUID)) continue;
      N->AddNeighborByUID(L->RegionUID, true);
    }
  }
}

std::unique_ptr<TPathFinder> BuildRegionPathFinder(const TMap& Map, float HeuristicWeight,
                                                   int32_t MaxCost, bool UseHeuristic) {
  auto PF = std::make_unique<TPathFinder>(HeuristicWeight, MaxCost, UseHeuristic);
  AddRegionPathNodes(*PF, Map);
  AddRegionPathLinks(*PF, Map);
  return PF;
}
