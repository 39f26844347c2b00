// What the headquarters steps of the computer player share: the walks over a faction's groups
// that survive merges, the tests of a free land group of a theater, and the region texts of
// their log lines.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIPickers.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"

namespace aihq {

// A merge frees the emptied group: the walks hold UIDs and look each group up again.
inline std::vector<int32_t> GroupUIDs(const TFaction& F) {
  std::vector<int32_t> R;
  R.reserve(static_cast<size_t>(F.Groups.Count()));
  for (int32_t I = 0; I < F.Groups.Count(); ++I)
    if (const TGroup* G = F.Groups.Get(I)) R.push_back(G->UID);
  return R;
}

inline std::vector<int32_t> RegionGroupUIDs(const TRegion* R) {
  std::vector<int32_t> U;
  if (!R) return U;
  U.reserve(R->RegionGroups.size());
  for (const TGroup* G : R->RegionGroups)
    if (G) U.push_back(G->UID);
  return U;
}

inline TGroup* Live(const TFaction& F, int32_t UID) { return F.GetGroupByUID(UID, true); }

// Free: no agenda at or above the bound, neither fixed nor static.
inline bool IsFree(TGroup& G, int32_t Bound) {
  return G.Agendas.MaxPriority() < Bound && !G.IsFixedOrStatic(true, 0);
}

// A land group with units standing in one of the theater's core regions.
inline bool IsLandOfTheater(const TFaction& F, TGroup& G, const TArea& T) {
  return landmis::IsTheaterGroup(F, G, T) && G.Count() > 0 && G.GetKind() == 0;
}

// The headquarters steps run only with a chain of command and own land power in the core.
inline bool ChainActive(const TArea& T) { return rulCommandChain != 0 && T.CoreOwnPowLand != 0; }

// The chain of command knows the modes 0 to 2; another value leaves the chain alone.
inline bool KnownChainMode() { return rulCommandChain >= 0 && rulCommandChain <= 2; }

// The best group of the faction around Center by the criteria (aipick::gpc...), no agenda-kind
// filter; nil when none.
inline TGroup* PickNear(TAIEngine& E, TFaction& F, TGroup* Ref, int32_t Center, int32_t Range, int32_t Kind,
                        int32_t MaxPriority, int32_t Criteria, const TIntList* Exclude) {
  return E.PickGroup(F, Ref, Center, Range, Kind, MaxPriority, std::bitset<256>(), Criteria, Exclude);
}

inline double LocalRatio(TFaction& F, int32_t RegionUID) {
  const TRegion* R = F.Regions.Fetch(RegionUID, true);
  return R ? R->AILocalRatio : 0.0;
}

}  // namespace aihq
