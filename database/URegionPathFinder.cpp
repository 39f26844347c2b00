#include "database/URegionPathFinder.h"

#include "database/UMap.h"
#include "database/UPathFinder.h"
#include "database/URegionDef.h"

std::unique_ptr<TPathFinder> BuildRegionPathFinder(const TMap& Map, float HeuristicWeight,
                                                   int32_t MaxCost, bool UseHeuristic) {
  auto PF = std::make_unique<TPathFinder>(HeuristicWeight, MaxCost, UseHeuristic);
  for (const auto& R : Map) {
    auto Node = std::make_unique<TPathNode>(PF.get());
    Node->UID = R->UID;
    Node->Name = R->Name;
    Node->X = R->XC;
    Node->Y = R->YC;
    PF->Add(Node, true);
  }
  // A link to a region the map does not hold is reported by the node and left out.
  for (const auto& R : Map) {
    TPathNode* N = PF->FindNode(R->UID);
    if (!N) continue;
    for (const auto& L : R->Links) N->AddNeighborByUID(L->RegionUID, true);
  }
  return PF;
}
