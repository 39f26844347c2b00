// The stacks' questions of a pass over every faction's view of one region, read once for the
// region instead of once for each faction with a view there (whose number grows with the
// stacks): the region control pass asks them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class TFaction;
class TFactions;
class TRegion;
class TRegionCmn;
class TRegionCmns;

namespace regionscan {

// The distinct factions (first met first) of the region's stacks of the kind (-1 any) that
// hold a unit passing Flags: Cmns.GetEnemyGroupsNb(Kind, F, RegionUID, Flags, false) is 0
// exactly when none of them IsEnemyUID(F). The stacks' kinds are read in the order that
// count reads them; nothing is listed for no common.
void ListFactionsWithUnits(const TRegionCmns& Cmns, int32_t Kind, int32_t RegionUID, int32_t Flags,
                           std::vector<TFaction*>& Factions);

// The UIDs of the factions of the common's stacks that are not passive, stand in their element
// and hold a combat unit, each once. Known false (and nothing listed) while a stack's kind is
// not yet worked out: working one out forgets its units' sub-types, which IsBesieged does only
// for the stacks it reaches.
void ListBesiegers(const TRegionCmn& Cmn, int32_t RegionUID, std::vector<int32_t>& Besiegers, bool& Known);

// View.IsBesieged(false), the region's stacks read from Besiegers (ListBesiegers of the view's
// region). Known false when that is not sure to be the same answer: a stack of the view with
// its kind not worked out, or the faction's relations read from another list than the one the
// region's factions are found in (a faction not found there is reported); ask IsBesieged then.
bool IsBesiegedAmong(const TRegion& View, const std::vector<int32_t>& Besiegers, bool& Known);

// Whether each faction of a list is an enemy of one faction, asked of that faction once for
// each: for a pass in which no relation and no list of factions changes. The siege test asks
// it for every stack of another faction in every region it tests.
class TEnemyMemo {
public:
  // Whether the memo answers for Self among the factions of List: only when Self reads its
  // relations from that list (a faction found there is then found by Self's reading too, and
  // nothing is reported). A memo kept for another faction or list starts anew.
  bool Serves(const TFaction* Self, const TFactions* List);
  // List.GetFactionByUID(UID, false) && Self.IsEnemyUID(UID), of the faction and list the
  // memo last served.
  bool IsEnemy(int32_t UID);

private:
  const TFaction* Self = nullptr;
  const TFactions* List = nullptr;
  std::vector<std::pair<int32_t, bool>> Known;  // the factions asked and their answers
};

// View.IsBesieged(WithLoyalty, LoyaltyBelow), each other faction's standing toward the view's
// faction taken from Enemies (nil: asked of the factions) when it serves that faction and list.
bool IsBesieged(const TRegion& View, bool WithLoyalty, int32_t LoyaltyBelow, TEnemyMemo* Enemies);

// View.IsSupplyReceiver(), its siege test asking Enemies.
bool IsSupplyReceiver(const TRegion& View, TEnemyMemo* Enemies);

}  // namespace regionscan
