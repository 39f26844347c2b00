// The faction's own path finder: its nodes (one per region of the map) and the links its
// stacks may use, which leave out strait crossings cut by hostile ships.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UPathFinder.h"
#include "database/URegionDefs.h"
#include "database/URegionPathFinder.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "factions/UPathLinkWatch.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

// Keeps the faction's path finder in step with the map, leaving out the crossings that hostile
// groups cut this turn. GetPathFinder makes the nodes on first use and calls SetPFLinks, which
// gathers the cut pairs and rebuilds the links only when they differ from those of the last build.
// PFLinkState carries the progress between calls: -1 once nodes are made, 0 when links are
// cleared, 1 when they are built. Nodes must exist before links, and the blocked test must give a
// steady answer within a turn or links would be rebuilt needlessly.
bool IsCuttableCrossing(int32_t Crossing) {
  switch (Crossing) {
    case 18: case 21: case 22: case 24: case 27: case 28: return true;
    default: return false;
  }
}

// A faction whose definition is not major goes without links while at peace; a faction without a
// definition is treated like a major one.
bool PFLinksWanted(const TFaction& F) {
  const TFactionDef* D = F.GetFactionDef();
  return F.PathFinder && F.PathFinder->Count() > 0 && RegionDefs && F.Groups.Count() > 0 &&
         !(D && !D->IsMajor && F.IsAtPeace());
}

void BuildPFLinks(TFaction& F, std::vector<std::pair<int32_t, int32_t>> Cut) {
  F.ClearPFLinks();
  // Most days no crossing is cut: every link is then added without asking about each one.
  if (Cut.empty())
    AddRegionPathLinks(*F.PathFinder, *RegionDefs);
  else
    AddRegionPathLinks(*F.PathFinder, *RegionDefs, [&Cut](int32_t A, int32_t B) {
      // Pairs are compared in order, so a crossing closes in both directions only when the list
      // holds both (A, B) and (B, A).
      return std::find(Cut.begin(), Cut.end(), std::make_pair(A, B)) != Cut.end();
    });
  // The list may be moved only now: the filter above holds a reference to it while the links are
  // added.
  F.PFCutLinks = std::move(Cut);
  F.PFLinkState = 1;
}

namespace {
bool CanBeCut(int32_t Crossing) { return IsCuttableCrossing(Crossing); }
int32_t TerrainKindOf(const TRegionDefs& Map, int32_t Region) {
  const TTerrainDef* T = Map.GetTerrainDef(Region);
  return T ? T->Kind : -1;
}
}  // namespace

void TFaction::InitPathNodes() {
  if (!PathFinder) PathFinder = std::make_unique<TPathFinder>(12.0f / 220, ImpassableCost, false);
  if (RegionDefs) AddRegionPathNodes(*PathFinder, *RegionDefs);
  // -1 equals neither the cleared nor the built state, so the next SetPFLinks cannot take its
  // early exit and must clear or build.
  PFLinkState = -1;
}

TPathFinder* TFaction::GetPathFinder() {
  if (!PathFinder || PathFinder->Count() == 0) {
    InitPathNodes();
    SetPFLinks();
  }
  return PathFinder.get();
}

void TFaction::ClearPFLinks() {
  if (!PathFinder || PathFinder->Count() == 0) return;
  const int32_t Regions = RegionDefs ? RegionDefs->Count() : 0;
  if (PathFinder->Count() != Regions) {
    Log({"TFaction.ClearPFLinks", "Inconsistent path finder: nodes", PathFinder->Count(),
         "regions", Regions},
        sevCritical);
    return;
  }
  for (const auto& N : *PathFinder) N->ClearNeighbours();
  PFLinkState = 0;
}

void TFaction::SetPFLinks() {
  if (!PFLinksWanted(*this)) {
    if (PFLinkState != 0) ClearPFLinks();
    return;
  }
  // The crossings cut today; only those can differ from one day to the next.
  std::vector<std::pair<int32_t, int32_t>> Cut;
  for (const auto& R : *RegionDefs)
    for (const auto& L : R->Links)
      if (CanBeCut(L->Crossing) && IsCrossingBlocked(R->UID, L->RegionUID))
        Cut.emplace_back(R->UID, L->RegionUID);
  // Both lists come from the same walk over the regions, so unchanged cuts compare equal element
  // by element.
  if (PFLinkState == 1 && Cut == PFCutLinks) return;
  BuildPFLinks(*this, std::move(Cut));
}

bool TFaction::PFLinkExists(int32_t A, int32_t B) {
  if (A == -1 || B == -1) {
    Log({"TFaction.PFLinkExists", "Undefined regions: start", A, "end:", B}, sevCritical);
    return false;
  }
  TPathFinder* PF = GetPathFinder();
  const TPathNode* N = PF ? PF->FindNode(A) : nullptr;
  if (!N) return false;
  // The neighbour array is filled from the front: the first null ends it, unless it is full.
  for (int32_t I = 0; I < PathMaxNeighbours && N->Neighbours[I]; ++I)
    if (N->Neighbours[I]->UID == B) return true;
  return false;
}

bool TFaction::IsCrossingBlocked(int32_t A, int32_t B) {
  TRegionDefs* Map = GetRegionDefs();
  if (!Map) return false;
  const TTerrainDef* X = Map->GetCrossing(A, B);
  if (!X || !CanBeCut(X->UID)) return false;
  const int32_t KindA = TerrainKindOf(*Map, A);
  // Both ends must have the same terrain kind; below, that kind also tells the waters between from
  // the shores.
  if (KindA != TerrainKindOf(*Map, B)) return false;
  TWorld* W = GetWorld();
  if (!W || !W->RegionCmns) return false;
  Map->GetCommonRegion(A, B, &CommonRegions);
  // The draw depends only on the turn and the three regions (64-bit arithmetic), so every
  // caller gets the same answer for the whole turn.
  const int64_t Turn = std::max<int64_t>(std::llabs(static_cast<int64_t>(W->TurnNumber)), 1);
  for (int32_t I = 0; I < CommonRegions.Count(); ++I) {
    const int32_t C = CommonRegions.GetInt(I);
    const TTerrainDef* TC = Map->GetTerrainDef(C);
    if (!TC || TC->Kind == KindA) continue;
    if (TC->UID != 3 && TC->UID != 4 && TC->UID != 13) continue;
    const int32_t Ships = W->RegionCmns->GetEnemyGroupsNb(2, UID, C, 0, false);
    const int64_t Chance =
        std::min<int64_t>(static_cast<int64_t>(Ships) * bloValueBySU_LinkCut, bloMaxPerc_LinkCut);
    // The draw runs from 1 to 100, so a chance of 0 never cuts. Turn 7 with regions 2, 4 and 10
    // gives 7 * 3 * 5 * 11 = 1155, hence a draw of 56. Swapping A and B leaves the product
    // unchanged, so both directions agree. A turn of 0 would make each draw 1, which is why Turn
    // is at least 1.
    const int64_t Draw = (Turn * (A + 1) * (B + 1) * (C + 1)) % 100 + 1;
    if (Chance >= Draw) return true;
  }
  return false;
}
