// The questions the host, the AI, the battles and the map ask of the region commons: power,
// group, unit and element counts over lists of regions; strongest groups and random picks;
// cities, victory points and region values; leaders; control, loyalty and detection; the
// groups of one region by relation and flags; power, police and patrol of a region.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <exception>

#include "core/UGlobProcCalendar.h"
#include "core/UKeyedLists.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/UFactionTheaters.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/URegionStackScan.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t HoldLoyalty = 51;        // loyalty that holds a region without troops
constexpr int32_t PoliceAbilityKind = 18;  // the leader ability that multiplies police
// Threshold for the sum of the levels of the structures counted in OpenLandValue, from which the
// region gains one more point. The sum takes in cities, depots and other structures as well as
// forts.
constexpr int32_t RegionValueFortTotal = 10;
// Name of the group attribute whose sum must be above 0 for a group to count as holding commerce
// ships.
constexpr const char* CommerceShip = "*CommerceShip*";

// Posture 2 is the passive one. Posture 0 is tested on its own by the 0x2 flag of the counting
// queries, so a group that is not passive need not have posture 0.
bool Passive(const TGroup* G) { return G->Posture == 2; }

// A Kind of -1 admits groups of whatever kind. Queries that compare GetKind with Kind directly,
// such as the strongest-group ones, give -1 no such meaning and would find nothing with it.
bool OfKind(TGroup* G, int32_t Kind) { return Kind == -1 || G->GetKind() == Kind; }

// The relation is asked of the group's own faction about FactionUID, not the other way round. A
// group without a faction is neither at war here nor friendly in FriendlyTo.
bool AtWarWith(const TGroup* G, int32_t FactionUID) {
  return G->Faction && G->Faction->IsEnemyUID(FactionUID);
}

bool FriendlyTo(const TGroup* G, int32_t FactionUID) {
  return G->Faction && G->Faction->IsAllyUID(FactionUID);
}

// False as well for a missing map, a UID out of range and a region without a definition or
// terrain, so callers treat such a region as they treat water.
bool IsLandRegion(const TRegionCmns& Cmns, int32_t RegionUID) {
  if (!Cmns.Map || RegionUID < 0 || RegionUID >= Cmns.Map->Count()) return false;
  const TRegionDef* D = Cmns.Map->Get(RegionUID);
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  return T && T->Kind == 0;
}

// The unit's power, scaled by the coefficient of its fix type when it is fixed.
int32_t ScaledUnitPower(const TUnit& U, int32_t Coef1, int32_t Coef2, int32_t Coef3,
                        int32_t Coef4, int32_t CoefOther) {
  // An unfixed unit returns its full power before the coefficients are looked at; these are
  // percentages for fixed units alone.
  const int32_t P = U.GetPower();
  if (!U.IsFixed()) return P;
  int32_t C;
  // The sign of FixType plays no part in the choice: -2 and 2 both take Coef2. Type 0 and types
  // above 4 fall to CoefOther.
  switch (std::abs(U.FixType)) {
    case 1: C = Coef1; break;
    case 2: C = Coef2; break;
    case 3: C = Coef3; break;
    case 4: C = Coef4; break;
    default: C = CoefOther; break;
  }
  // Integer division drops the fraction unit by unit, before the callers add up: power 55 at 50
  // percent gives 27, so two such units give 54 and not 55.
  return P * C / 100;
}

// A group holding only sub-type 5 and lone-leader units (an empty one too) is not usable.
bool IsUsableGroup(TGroup& G) {
  // Both counts are compared with the group's size by a strict less-than: of three units, one of
  // sub-type 5 and one lone leader make 2 < 3, usable; without the third unit 2 < 2 fails.
  TCodeSet Set;
  Set.set(5);
  return G.CountUnitsOfSubTypes(Set, false) + G.CountLeaderOnlyUnits() < G.Count();
}

// A null list excludes no group, so callers can leave Exclude out by passing null.
bool InList(const std::vector<TGroup*>* List, const TGroup* G) {
  return List && std::find(List->begin(), List->end(), G) != List->end();
}

// The groups of the group list picked by (UID, power) pairs, strongest first.
void SortByPower(TDoubleList& Pairs) { Pairs.Sort(true, true); }

}  // namespace

// ---- sums and counts over a list of regions ------------------------------------------------

namespace {

// Power sum over the plainly taken commons of the listed regions, of the groups Take admits.
template <class TTake>
int32_t SumUnitsPower(const TRegionCmns& Cmns, const TIntList& Regions, int32_t UnitKind,
                      int32_t Coef1, int32_t Coef2, int32_t Coef3, int32_t Coef4,
                      int32_t CoefOther, TTake Take) {
  // Get is used without a check, so each UID in Regions must belong to a known region; WalkRegions
  // below is the variant that tolerates and reports an unknown one. Units are filtered by their
  // own kind here, not by the kind of their group.
  int32_t Sum = 0;
  for (int32_t I = 0; I < Regions.Count(); ++I)
    for (TGroup* G : Cmns.Get(Regions.GetInt(I))->Groups) {
      if (!Take(G)) continue;
      for (const auto& U : *G)
        if (U->GetKind() == UnitKind)
          Sum += ScaledUnitPower(*U, Coef1, Coef2, Coef3, Coef4, CoefOther);
    }
  return Sum;
}

// The regions of a list, from its lines or from numbers read from them already.
int32_t RegionCount(const TIntList& L) { return L.Count(); }
int32_t RegionAt(const TIntList& L, int32_t I) { return L.GetInt(I); }
int32_t RegionCount(const std::vector<int32_t>& L) { return static_cast<int32_t>(L.size()); }
int32_t RegionAt(const std::vector<int32_t>& L, int32_t I) { return L[static_cast<size_t>(I)]; }

// Walks the fetched commons of the listed regions; a missing one is reported with Label and
// ends the walk (false).
template <class TList, class TVisit>
bool WalkRegions(const TRegionCmns& Cmns, const TList& Regions, const char* Label,
                 TVisit Visit) {
  // The counting queries ignore the returned bool and keep what they have counted so far: with
  // regions 3, 999, 5 and no 999, the answer covers region 3 alone. Visit must not add groups to
  // the region or remove them from it, since its list is being iterated.
  for (int32_t I = 0; I < RegionCount(Regions); ++I) {
    const int32_t R = RegionAt(Regions, I);
    TRegionCmn* C = Cmns.Fetch(R);
    if (!C) {
      Log({Label, "Unknown region", R}, sevCritical, true, false, 0);
      return false;
    }
    for (TGroup* G : C->Groups) Visit(G);
  }
  return true;
}

}  // namespace

// The three power queries share SumUnitsPower and differ in the test of the group: same faction
// UID here, friendly by relation in the next, at war in the third.
int32_t TRegionCmns::GetUnitsPowerInRegions(const TIntList& Regions, int32_t FactionUID,
                                            int32_t UnitKind, int32_t Coef1, int32_t Coef2,
                                            int32_t Coef3, int32_t Coef4,
                                            int32_t CoefOther) const {
  return SumUnitsPower(*this, Regions, UnitKind, Coef1, Coef2, Coef3, Coef4, CoefOther,
                       [FactionUID](const TGroup* G) { return G->FactionUID == FactionUID; });
}

int32_t TRegionCmns::GetAlliedUnitsPowerInRegions(const TIntList& Regions, int32_t FactionUID,
                                                  int32_t UnitKind, int32_t Coef1,
                                                  int32_t Coef2, int32_t Coef3, int32_t Coef4,
                                                  int32_t CoefOther) const {
  return SumUnitsPower(*this, Regions, UnitKind, Coef1, Coef2, Coef3, Coef4, CoefOther,
                       [FactionUID](const TGroup* G) { return FriendlyTo(G, FactionUID); });
}

int32_t TRegionCmns::GetEnemyUnitsPowerInRegions(const TIntList& Regions, int32_t FactionUID,
                                                 int32_t UnitKind, int32_t Coef1,
                                                 int32_t Coef2, int32_t Coef3, int32_t Coef4,
                                                 int32_t CoefOther) const {
  return SumUnitsPower(*this, Regions, UnitKind, Coef1, Coef2, Coef3, Coef4, CoefOther,
                       [FactionUID](const TGroup* G) { return AtWarWith(G, FactionUID); });
}

// Like the power sums but with one percentage for fixed units whatever their fix type, and
// truncated per unit: a cost of 3 at 50 percent adds 1. The regions must exist, as Get is not
// checked.
int32_t TRegionCmns::GetUnitsCmdCostInRegions(const TIntList& Regions, int32_t FactionUID,
                                              int32_t UnitKind, int32_t FixedPercent) const {
  int32_t Sum = 0;
  for (int32_t I = 0; I < Regions.Count(); ++I)
    for (TGroup* G : Get(Regions.GetInt(I))->Groups) {
      if (G->FactionUID != FactionUID) continue;
      for (const auto& U : *G) {
        if (U->GetKind() != UnitKind) continue;
        const int32_t C = U->GetCmdCost();
        Sum += U->IsFixed() ? C * FixedPercent / 100 : C;
      }
    }
  return Sum;
}

// The usable test comes last, so the units of a group are counted only when its faction and kind
// already fit. An unknown region ends the count with the groups found before it.
int32_t TRegionCmns::GetNumOfOwnedGroupsInArea(const TIntList& Regions, int32_t FactionUID,
                                               int32_t Kind, bool UsableOnly) const {
  int32_t N = 0;
  WalkRegions(*this, Regions, "TRegionCmns.GetNumOfOwnedGroupsInArea", [&](TGroup* G) {
    if (G->FactionUID == FactionUID && OfKind(G, Kind) && (!UsableOnly || IsUsableGroup(*G))) ++N;
  });
  return N;
}

// Same walk as the owned count, with war against FactionUID in place of ownership, so groups of
// neutral factions and groups without a faction are left out.
int32_t TRegionCmns::GetNumOfEnemyGroupsInArea(const TIntList& Regions, int32_t FactionUID,
                                               int32_t Kind, bool UsableOnly) const {
  int32_t N = 0;
  WalkRegions(*this, Regions, "TRegionCmns.GetNumOfEnemyGroupsInArea", [&](TGroup* G) {
    if (AtWarWith(G, FactionUID) && OfKind(G, Kind) && (!UsableOnly || IsUsableGroup(*G))) ++N;
  });
  return N;
}

// Counting is left to the group, which receives the sub-type set and Weighted unchanged. The
// special bits 254 and 255 that CountSubTypes handles get no treatment here.
int32_t TRegionCmns::GetNumOfUnitsSubTypesInArea(int32_t FactionUID, const TIntList& Regions,
                                                 const std::bitset<256>& SubTypes,
                                                 bool Weighted) const {
  int32_t N = 0;
  WalkRegions(*this, Regions, "TRegionCmns.GetNumOfUnitsSubTypesInArea", [&](TGroup* G) {
    if (G->FactionUID == FactionUID) N += G->CountUnitsOfSubTypes(SubTypes, Weighted);
  });
  return N;
}

namespace {

// Counts the elements whose model family is in the set. Weighted turns the count into a sum: the
// leader rank for family 0, the rounded power for the others. Elements of fixed units are
// included, unlike with SkipFixed in CountSubTypes.
template <class TList>
int32_t CountFamilies(const TRegionCmns& Cmns, int32_t FactionUID, const TList& Regions,
                      const std::bitset<256>& Families, bool Weighted) {
  int32_t N = 0;
  WalkRegions(Cmns, Regions, "TRegionCmns.GetNumOfSubUnitsFamiliesInArea", [&](TGroup* G) {
    if (G->FactionUID != FactionUID) return;
    // AllSubUnits is a list kept in the group and filled by this call, so it must come before the
    // loop that reads it.
    G->ListAllSubUnits();
    for (TSubUnit* E : G->AllSubUnits) {
      const TModel* M = E->GetModel();
      // The range test has to precede Families.test, which throws for a position outside the 256
      // bits. An element without a model is skipped.
      if (!M || M->Family < 0 || M->Family > 255 || !Families.test(static_cast<size_t>(M->Family)))
        continue;
      if (!Weighted)
        N += 1;
      else if (M->Family == 0)
        N += E->GetLeaderRank();
      else
        N += RoundHalfEven(E->GetPower());
    }
  });
  return N;
}

// Counts elements by the sub-type of their model. Two bits of the set are wildcards: 255 admits
// every element, even one without a model, and 254 admits every element that is not a leader.
// AIAmphibiousOnly drops whole groups whose AIAmphibious is 0 before their elements are listed.
template <class TList>
int32_t CountSubTypes(const TRegionCmns& Cmns, int32_t FactionUID, const TList& Regions,
                      const std::bitset<256>& SubTypes, bool SkipFixed, bool AIAmphibiousOnly) {
  int32_t N = 0;
  WalkRegions(Cmns, Regions, "TRegionCmns.GetNumOfSubUnitsSubTypesInArea", [&](TGroup* G) {
    if (G->FactionUID != FactionUID || (AIAmphibiousOnly && G->AIAmphibious == 0)) return;
    G->ListAllSubUnits();
    for (TSubUnit* E : G->AllSubUnits) {
      if (SkipFixed && E->GetUnit() && E->GetUnit()->IsFixed()) continue;
      const TModel* M = E->GetModel();
      // -1 stands for an element without a model. It matches no single sub-type, and the range
      // check in the test below keeps it away from the bitset, but the wildcard bits can still
      // admit it.
      const int32_t S = M ? M->SubType : -1;
      if (SubTypes.test(255) || (SubTypes.test(254) && !E->IsLeader()) ||
          (S >= 0 && S < 256 && SubTypes.test(static_cast<size_t>(S))))
        ++N;
    }
  });
  return N;
}

template <class TList>
int32_t SumTransportPoints(const TRegionCmns& Cmns, int32_t FactionUID, const TList& Regions) {
  int32_t N = 0;
  WalkRegions(Cmns, Regions, "TRegionCmns.GetTransportPointsInArea", [&](TGroup* G) {
    if (G->FactionUID == FactionUID) N += G->GetTransportCapacity();
  });
  return N;
}

}  // namespace

// Answers three questions in a single walk: the leader ranks as CountFamilies sums them for family
// 0 with Weighted, and two sub-type counts as CountSubTypes gives them with SkipFixed. False means
// no answer was worked out and the caller has to ask the separate queries; the three outputs are
// then 0.
bool CoreElementCounts(const TRegionCmns& Cmns, int32_t FactionUID, const std::vector<int32_t>& Regions,
                       const std::bitset<256>& SubTypesA, const std::bitset<256>& SubTypesB, int32_t& LeaderRanks,
                       int32_t& CountA, int32_t& CountB) {
  LeaderRanks = CountA = CountB = 0;
  // The separate queries report a region without commons: they answer for such a list.
  if (FullDebug) return false;
  // All UIDs are checked before the walk starts, so the unchecked Get below receives valid indexes
  // and a refusal leaves no partial sums behind.
  for (const int32_t R : Regions)
    if (R < 0 || R >= Cmns.Count()) return false;
  // The same rule as in CountSubTypes, wildcard bits 254 and 255 included. The two must be changed
  // together, or the combined walk and the separate queries would give different numbers.
  auto Matches = [](const std::bitset<256>& SubTypes, TSubUnit& E, int32_t S) {
    return SubTypes.test(255) || (SubTypes.test(254) && !E.IsLeader()) ||
           (S >= 0 && S < 256 && SubTypes.test(static_cast<size_t>(S)));
  };
  for (const int32_t R : Regions)
    for (TGroup* G : Cmns.Get(R)->Groups) {
      if (G->FactionUID != FactionUID) continue;
      G->ListAllSubUnits();
      for (TSubUnit* E : G->AllSubUnits) {
        const TModel* M = E->GetModel();
        // This stands before the skip of fixed units because the family query counts their leaders
        // too, while the two sub-type counts leave fixed units out. Swapping the two lines would
        // lose the ranks of leaders in fixed units.
        if (M && M->Family == 0) LeaderRanks += E->GetLeaderRank();
        if (E->GetUnit() && E->GetUnit()->IsFixed()) continue;
        const int32_t S = M ? M->SubType : -1;
        // The bool adds 0 or 1. An element that matches both sets is counted in both numbers.
        CountA += Matches(SubTypesA, *E, S);
        CountB += Matches(SubTypesB, *E, S);
      }
    }
  return true;
}

int32_t TRegionCmns::GetNumOfSubUnitsFamiliesInArea(int32_t FactionUID, const TIntList& Regions,
                                                    const std::bitset<256>& Families,
                                                    bool Weighted) const {
  return CountFamilies(*this, FactionUID, Regions, Families, Weighted);
}

// Same answer as the text-list form, for callers that hold the region numbers already and so spare
// reading them from the list's lines again.
int32_t TRegionCmns::GetNumOfSubUnitsFamiliesInArea(int32_t FactionUID,
                                                    const std::vector<int32_t>& Regions,
                                                    const std::bitset<256>& Families,
                                                    bool Weighted) const {
  return CountFamilies(*this, FactionUID, Regions, Families, Weighted);
}

int32_t TRegionCmns::GetNumOfSubUnitsSubTypesInArea(int32_t FactionUID, const TIntList& Regions,
                                                    const std::bitset<256>& SubTypes,
                                                    bool SkipFixed, bool AIAmphibiousOnly) const {
  return CountSubTypes(*this, FactionUID, Regions, SubTypes, SkipFixed, AIAmphibiousOnly);
}

int32_t TRegionCmns::GetNumOfSubUnitsSubTypesInArea(int32_t FactionUID,
                                                    const std::vector<int32_t>& Regions,
                                                    const std::bitset<256>& SubTypes,
                                                    bool SkipFixed, bool AIAmphibiousOnly) const {
  return CountSubTypes(*this, FactionUID, Regions, SubTypes, SkipFixed, AIAmphibiousOnly);
}

// Groups of kind 2 are the naval ones; without IncludeNaval their supply units are left out,
// whatever the region they are in.
int32_t TRegionCmns::GetNumOfSupplyUnitsInArea(int32_t FactionUID, const TIntList& Regions,
                                               bool IncludeNaval) const {
  int32_t N = 0;
  WalkRegions(*this, Regions, "TRegionCmns.GetNumOfUnitsSubTypesInArea", [&](TGroup* G) {
    if (G->FactionUID == FactionUID && (IncludeNaval || G->GetKind() != 2))
      N += G->CountSupplyUnits();
  });
  return N;
}

int32_t TRegionCmns::GetTransportPointsInArea(int32_t FactionUID, const TIntList& Regions) const {
  return SumTransportPoints(*this, FactionUID, Regions);
}

int32_t TRegionCmns::GetTransportPointsInArea(int32_t FactionUID,
                                              const std::vector<int32_t>& Regions) const {
  return SumTransportPoints(*this, FactionUID, Regions);
}

// ---- strongest groups and random picks -----------------------------------------------------

TGroup* TRegionCmns::GetMostPowEnemyGroupSeen(std::vector<TGroup*>* TopList, int32_t N,
                                              const TIntList& Regions, TFaction* Faction,
                                              int32_t Kind, bool SeenOnly,
                                              const std::vector<TGroup*>* Exclude) const {
  // The list is emptied before anything can fail, so after an early return the caller sees an
  // empty list and not an old one.
  if (TopList) TopList->clear();
  TDoubleList Pairs;
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    const int32_t R = Regions.GetInt(I);
    TRegionCmn* C = Fetch(R);
    // An unknown region gives up the whole search, and the groups collected from earlier regions
    // are dropped too.
    if (!C) {
      Log({"TRegionCmns.GetMostPowEnemyGroupSeen", "Unknown region", R}, sevCritical, true,
          false, 0);
      return nullptr;
    }
    // The kind that belongs to the region: 0 on land, 2 elsewhere. A group must match both this
    // and Kind, so with Kind 2 a fleet lying in a land region is passed over, and with Kind 0 an
    // army in a sea region.
    const int32_t Suits = IsLandRegion(*this, R) ? 0 : 2;
    for (TGroup* G : C->Groups) {
      if (InList(Exclude, G) || G->GetKind() != Kind) continue;
      if (!G->Faction || !G->Faction->IsEnemy(Faction)) continue;
      if (SeenOnly && !G->IsSeenBy(Faction, G->GetWeather())) continue;
      if (G->GetKind() != Suits) continue;
      // UIDs are stored rather than pointers, so that the pair list can sort keys by power; the
      // groups are looked up again afterwards.
      Pairs.Add(G->UID, G->GetPower());
    }
  }
  SortByPower(Pairs);
  const TFactions* List = FactionList();
  auto Look = [List](int32_t UID) { return List ? List->GetGroupByUID(UID) : nullptr; };
  // At most N groups are copied, fewer when there are fewer pairs: N 5 with 3 pairs gives 3. A UID
  // that no longer leads to a group is skipped without a replacement.
  if (TopList)
    for (int32_t I = 0; I < std::min(N, Pairs.Count()); ++I)
      if (TGroup* G = Look(Pairs.Keys.GetInt(I))) TopList->push_back(G);
  return Pairs.Count() > 0 ? Look(Pairs.Keys.GetInt(0)) : nullptr;
}

// Reads the faction's own views of the regions instead of the commons. A region of which the
// faction has no view is skipped quietly, and Fetch with false does not make one. Kind and terrain
// must agree as in GetMostPowEnemyGroupSeen.
TGroup* TRegionCmns::GetMostPowOwnGroup(std::vector<TGroup*>* TopList, int32_t N,
                                        const TIntList& Regions, TFaction* Faction,
                                        int32_t Kind, bool SkipFixed,
                                        const std::vector<TGroup*>* Exclude) const {
  if (TopList) TopList->clear();
  if (!Faction) return nullptr;
  TDoubleList Pairs;
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    const int32_t R = Regions.GetInt(I);
    const TRegion* View = Faction->Regions.Fetch(R, false);
    if (!View) continue;
    const int32_t Suits = IsLandRegion(*this, R) ? 0 : 2;
    for (TGroup* G : View->RegionGroups) {
      if (InList(Exclude, G) || G->GetKind() != Kind) continue;
      if (SkipFixed && G->IsFixedOrStatic(true, 0)) continue;
      if (G->GetKind() != Suits) continue;
      Pairs.Add(G->UID, G->GetPower());
    }
  }
  SortByPower(Pairs);
  if (TopList)
    for (int32_t I = 0; I < std::min(N, Pairs.Count()); ++I)
      if (TGroup* G = Faction->GetGroupByUID(Pairs.Keys.GetInt(I), false)) TopList->push_back(G);
  // The strongest group is returned whether or not TopList was given and whatever N is, so a
  // caller that wants a single group can pass null and 0.
  return Pairs.Count() > 0 ? Faction->GetGroupByUID(Pairs.Keys.GetInt(0), false) : nullptr;
}

TGroup* TRegionCmns::GetStrongestAlliedGroup(TFaction* Faction, int32_t RegionUID,
                                             int32_t Kind) const {
  TGroup* Best = nullptr;
  // Starting at -1 lets a group of power 0 be chosen over no group. The strict comparison keeps
  // the group that comes first in the region on equal power.
  int32_t BestPower = -1;
  for (TGroup* G : Get(RegionUID)->Groups) {
    if (G->GetKind() != Kind || !G->Faction || !G->Faction->IsAlly(Faction)) continue;
    const int32_t P = G->GetPower();
    if (P > BestPower) {
      Best = G;
      BestPower = P;
    }
  }
  return Best;
}

TGroup* TRegionCmns::GetRandomEnemyGroup(int32_t FactionUID, int32_t RegionUID,
                                         int32_t Kind) const {
  TRandomBag Bag;
  for (TGroup* G : Get(RegionUID)->Groups)
    if (G->GetKind() == Kind && AtWarWith(G, FactionUID))
      Bag.Add(G->UID, std::max(1, G->Count() - G->CountLeaderOnlyUnits()), false);
  if (Bag.Count() == 0) return nullptr;
  const TFactions* List = FactionList();
  return List ? List->GetGroupByUID(Bag.Draw(false, false)) : nullptr;
}

// With Faction given, only factions at war with it compete; with null, all factions present do.
// The strength compared is the power of that kind in each faction's own view of the region, which
// Fetch makes when it is missing.
TFaction* TRegionCmns::GetStrongestFactionInRegion(int32_t Kind, int32_t RegionUID,
                                                   TFaction* Faction, bool SkipPassive) const {
  TIntList UIDs;
  GetFactionWithUnitsList(Kind, RegionUID, &UIDs, SkipPassive, true);
  const TFactions* List = FactionList();
  if (!List) return nullptr;
  TFaction* Best = nullptr;
  int32_t BestValue = 0;
  for (int32_t I = 0; I < UIDs.Count(); ++I) {
    const int32_t U = UIDs.GetInt(I);
    if (Faction && !Faction->IsEnemyUID(U)) continue;
    TFaction* F = List->GetFactionByUID(U, false);
    if (!F) continue;
    const TRegion* View = F->Regions.Fetch(RegionUID, true);
    // The floor of 1 lets a faction that is present but has no power, or no view, still beat the
    // starting value of 0. Among equals the first in the UID list stays.
    const int32_t V = std::max(1, View ? View->GetPowerOfKind(Kind) : 0);
    if (V > BestValue) {
      Best = F;
      BestValue = V;
    }
  }
  return Best;
}

// The draw has two stages. Each enemy unit that passes the filters enters its faction's UID with
// the unit's total hits, so a faction is drawn by the hits it has there; the unit is then drawn
// from that faction's view of the region.
TUnit* TRegionCmns::GetRandomEnemyUnit(int32_t Kind, int32_t RegionUID, int32_t FactionUID,
                                       bool SkipPassive, bool NoLeadersOrSupply) const {
  TRandomBag Bag;
  for (TGroup* G : Get(RegionUID)->Groups) {
    if (G->GetKind() != Kind || !AtWarWith(G, FactionUID) || (SkipPassive && Passive(G)))
      continue;
    for (const auto& U : *G) {
      if (NoLeadersOrSupply && (U->IsLeaderOnly() || U->IsSupplyUnit())) continue;
      Bag.Add(G->FactionUID, U->GetTotalHits(true), false);
    }
  }
  // No enemy unit passed the filters, so there is nothing to draw and the answer is null.
  if (Bag.Count() == 0) return nullptr;
  const TFactions* List = FactionList();
  TFaction* F = List ? List->GetFactionByUID(Bag.Draw(false, false), false) : nullptr;
  const TRegion* View = F ? F->Regions.Fetch(RegionUID, true) : nullptr;
  return View ? View->GetRandomUnit(-1, NoLeadersOrSupply) : nullptr;
}

// ---- cities, victory points and region value ----------------------------------------------

namespace {

// The area of the UID; nil (reported with Label) when there is none.
const TArea* AreaOf(int32_t AreaUID, const char* Label) {
  const TArea* A = Areas ? Areas->Get(AreaUID) : nullptr;
  if (!A) Log({Label, "Unknown area", AreaUID}, sevCritical, true, false, 0);
  return A;
}

}  // namespace

namespace {

// The regions of the area whose city owner passes Keep (and, with VPOnly, holds victory points
// there), in area order.
template <class TKeep>
void CitiesInArea(const TRegionCmns& Cmns, TIntList* List, int32_t AreaUID, bool VPOnly,
                  const char* Label, TKeep Keep) {
  // Both checks come before Clear, so a null list or an unknown area is reported and the list is
  // left as it was, with its old lines.
  if (!List) {
    Log({Label, "uninitialized List"}, sevCritical, true, false, 0);
    return;
  }
  const TArea* A = AreaOf(AreaUID, Label);
  if (!A) return;
  List->Clear();
  for (int32_t I = 0; I < A->Count(); ++I) {
    const int32_t R = A->GetInt(I);
    TFaction* Owner = Cmns.GetCityOwner(R, nullptr);
    // With VPOnly the city's owner must also be the holder GetVPHolder names for the region. City
    // and region can have different owners, and then the region is not listed.
    if (Owner && Keep(Owner) && (!VPOnly || Cmns.GetControlledVP(Owner->UID, R) > 0))
      List->AddInt(R);
  }
}

}  // namespace

void TRegionCmns::GetEnemyCitiesInArea(TIntList* List, int32_t AreaUID, int32_t FactionUID,
                                       bool VPOnly) const {
  CitiesInArea(*this, List, AreaUID, VPOnly, "TRegionCmns.GetEnemyCitiesInArea",
               [FactionUID](TFaction* Owner) { return Owner->IsEnemyUID(FactionUID); });
}

void TRegionCmns::GetOwnedCitiesInArea(TIntList* List, int32_t AreaUID, int32_t FactionUID,
                                       bool VPOnly) const {
  CitiesInArea(*this, List, AreaUID, VPOnly, "TRegionCmns.GetOwnedCitiesInArea",
               [FactionUID](TFaction* Owner) { return Owner->UID == FactionUID; });
}

// The area is itself a list of regions, so it is handed straight to GetFriendlyCitiesInList.
void TRegionCmns::GetFriendlyCitiesInArea(TIntList* List, int32_t AreaUID, int32_t FactionUID,
                                          bool VPOnly) const {
  const TArea* A = AreaOf(AreaUID, "TRegionCmns.GetFriendlyCitiesInArea");
  if (!A) return;
  GetFriendlyCitiesInList(*A, List, FactionUID, VPOnly);
}

void TRegionCmns::GetFriendlyCitiesInList(const TIntList& Regions, TIntList* List,
                                          int32_t FactionUID, bool VPOnly) const {
  if (!List) {
    Log({"TRegionCmns.GetFriendlyCitiesInArea", "uninitialized List"}, sevCritical, true, false,
        0);
    return;
  }
  // Regions and List must be two different lists: clearing a shared one would empty the regions
  // before they are read.
  List->Clear();
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    const int32_t R = Regions.GetInt(I);
    TFaction* Owner = GetCityOwner(R, nullptr);
    if (Owner && Owner->IsAllyUID(FactionUID) && (!VPOnly || GetControlledVP(Owner->UID, R) > 0))
      List->AddInt(R);
  }
}

// Lists the areas of hierarchy 0 in which the faction owns at least one city whose victory points
// it also holds. Scratch is refilled for each area, and only whether it is empty matters.
void TRegionCmns::GetMidAreasWithOwnedVPCities(TIntList* List, int32_t FactionUID) const {
  if (!List) return;
  List->Clear();
  if (!Areas) return;
  TIntList Scratch;
  for (const auto& A : *Areas) {
    if (A->Hierarchy != 0) continue;
    GetOwnedCitiesInArea(&Scratch, A->UID, FactionUID, true);
    if (Scratch.Count() > 0) List->AddInt(A->UID);
  }
}

// Sums the victory points of closed regions as well, unlike GetTotalVP, which leaves out regions
// whose BlockState is not 0. The two totals can therefore differ.
int32_t TRegionCmns::GetVPRegionsOnMap(TIntList* List) const {
  if (!List) {
    Log({"TRegionCmns.GetVPRegionsOnMap", "uninitialized List"}, sevCritical, true, false, 0);
    return 0;
  }
  List->Clear();
  int32_t Sum = 0;
  for (const auto& C : *this)
    if (C->VP > 0) {
      List->AddInt(C->UID);
      Sum += C->VP;
    }
  return Sum;
}

namespace {

// The level of the faction's city in the region; -1 when the city is not the faction's.
int32_t OwnCityLevel(const TRegionCmns& Cmns, int32_t FactionUID, int32_t RegionUID) {
  // -1 keeps a foreign or missing city apart from an own city of level 0. The sums skip both to
  // the same effect, but the average must count the city of level 0.
  TStructure* City = nullptr;
  const TFaction* Owner = Cmns.GetCityOwner(RegionUID, &City);
  return Owner && City && Owner->UID == FactionUID ? City->Level : -1;
}

}  // namespace

int32_t TRegionCmns::GetCityLevelsSum(int32_t FactionUID, bool SkipBlocked) const {
  int32_t Sum = 0;
  for (const auto& C : *this) {
    // Only BlockState 2 is skipped here, while the victory point queries refuse every state other
    // than 0.
    if (SkipBlocked && C->BlockState == 2) continue;
    const int32_t L = OwnCityLevel(*this, FactionUID, C->UID);
    if (L >= 0) Sum += L;
  }
  return Sum;
}

int32_t TRegionCmns::GetCityLevelsSumInArea(int32_t FactionUID, int32_t AreaUID,
                                            bool SkipBlocked) const {
  const TArea* A = Areas ? Areas->Get(AreaUID) : nullptr;
  if (!A) return 0;
  int32_t Sum = 0;
  for (int32_t I = 0; I < A->Count(); ++I) {
    const int32_t R = A->GetInt(I);
    if (SkipBlocked && Get(R)->BlockState == 2) continue;
    const int32_t L = OwnCityLevel(*this, FactionUID, R);
    if (L >= 0) Sum += L;
  }
  return Sum;
}

// Averages over the regions where the faction owns the city, not over the whole area: levels 4 and
// 0 and one foreign city give 4 / 2 = 2.0. With no own city the divisor of 1 makes the result 0.
double TRegionCmns::GetAvgCityLevelInArea(int32_t FactionUID, int32_t AreaUID) const {
  const TArea* A = Areas ? Areas->Get(AreaUID) : nullptr;
  if (!A) return 0;
  int32_t Sum = 0, N = 0;
  for (int32_t I = 0; I < A->Count(); ++I) {
    const int32_t L = OwnCityLevel(*this, FactionUID, A->GetInt(I));
    if (L < 0) continue;
    Sum += L;
    ++N;
  }
  return static_cast<double>(Sum) / std::max(1, N);
}

int32_t TRegionCmns::GetTotalVP() {
  // -1 marks the total as not yet worked out. Once computed it is returned as it stands, so after
  // a change to a region's VP or BlockState the field must be put back to -1 for the change to
  // show.
  if (TotalVP == -1) {
    TotalVP = 0;
    for (const auto& C : *this)
      if (C->BlockState == 0) TotalVP += C->VP;
  }
  return TotalVP;
}

// Adds the plain values of the area's regions, closed or not and whoever holds them;
// GetControlledVPInArea is the one that asks for the holder.
int32_t TRegionCmns::GetVPInArea(int32_t AreaUID) const {
  const TArea* A = Areas ? Areas->Get(AreaUID) : nullptr;
  if (!A) return 0;
  int32_t Sum = 0;
  for (int32_t I = 0; I < A->Count(); ++I) Sum += Get(A->GetInt(I))->VP;
  return Sum;
}

// All or nothing: the region's full value goes to the faction GetVPHolder names and 0 to the
// others, allies of the holder included.
int32_t TRegionCmns::GetControlledVP(int32_t FactionUID, int32_t RegionUID) const {
  const TFaction* H = GetVPHolder(RegionUID);
  return H && H->UID == FactionUID ? Get(RegionUID)->VP : 0;
}

int32_t TRegionCmns::GetControlledVPInArea(int32_t AreaUID, int32_t FactionUID) const {
  const TArea* A = Areas ? Areas->Get(AreaUID) : nullptr;
  if (!A) return 0;
  int32_t Sum = 0;
  for (int32_t I = 0; I < A->Count(); ++I) Sum += GetControlledVP(FactionUID, A->GetInt(I));
  return Sum;
}

namespace {

// Whether the faction's view of the region (made when missing) keeps the region by loyalty
// or by units of sub-type 0 or 3.
bool ViewKeepsRegion(TFaction& F, int32_t RegionUID) {
  // Making the missing view means that the const queries resting on this helper, GetVPHolder and
  // IsRegionHeld, can still add a region to a faction.
  const TRegion* View = F.Regions.Fetch(RegionUID, true);
  if (!View) return false;
  std::bitset<256> Troops;
  Troops.set(0);
  Troops.set(3);
  // Either condition is enough. At loyalty 51 no troops are needed; at 50 a single unit of
  // sub-type 0 or 3 in the faction's view keeps the region.
  return View->GetLoyalty() >= HoldLoyalty || View->GetNumOfUnitsOfTypes(Troops) > 0;
}

}  // namespace

// The holder is the region's owner, but only in an open region that has victory points. When the
// world's loyalty rule is on, the owner must also keep the region by loyalty or troops; otherwise
// nobody holds the points.
TFaction* TRegionCmns::GetVPHolder(int32_t RegionUID) const {
  const TRegionCmn* C = Get(RegionUID);
  if (C->VP == 0 || C->BlockState != 0) return nullptr;
  TFaction* H = C->Owner;
  if (!H) return nullptr;
  if (!World || !World->LoyaltyRule) return H;
  return ViewKeepsRegion(*H, RegionUID) ? H : nullptr;
}

bool TRegionCmns::IsRegionHeld(int32_t FactionUID, int32_t RegionUID, bool IgnoreHolding) const {
  if (Get(RegionUID)->BlockState != 0) return false;
  const TFactions* List = FactionList();
  const TFaction* F = List ? List->GetFactionByUID(FactionUID, true) : nullptr;
  // Regions that are not objectives of this faction are never held in the sense of this query,
  // whoever stands there.
  if (!F || !F->IsObjectiveRegion(RegionUID)) return false;
  if (IgnoreHolding) return true;
  TFaction* S = GetStrucOwner(RegionUID);
  // Structures of another faction settle it, even those of an ally and even with own troops
  // present.
  if (S && S->UID != FactionUID) return false;
  // Without structures, friendly land troops decide. The flags 0x31 are those of
  // CountPassingUnits: 0x1 leaves out passive groups, 0x10 units that are only leaders, 0x20 units
  // that are only support. Troops of allies count as well.
  if (!S && GetFriendlyGroupsNb(0, FactionUID, RegionUID, 0x31, false) == 0) return false;
  // A region without structures has passed the troop test by now and is held without regard to
  // loyalty. With the rule on, an owner of structures must still keep the region through its view.
  if (!S || !World || !World->LoyaltyRule) return true;
  return ViewKeepsRegion(*S, RegionUID);
}

// True for every faction in an open region with victory points; without points it depends on
// whether the region is an objective of the given faction.
bool TRegionCmns::IsVPRegion(int32_t FactionUID, int32_t RegionUID) const {
  const TRegionCmn* C = Get(RegionUID);
  if (C->BlockState != 0) return false;
  if (C->VP > 0) return true;
  const TFactions* List = FactionList();
  const TFaction* F = List ? List->GetFactionByUID(FactionUID, false) : nullptr;
  return F && F->IsObjectiveRegion(RegionUID);
}

// Rebuilds the list from scratch, one record per region with victory points. A region nobody
// holds, which includes closed ones, gets faction -1 but stays in the list with its points.
void TRegionCmns::BuildVPInfos() {
  VPInfos.Clear();
  for (const auto& C : *this) {
    if (C->VP == 0) continue;
    auto I = std::make_unique<TVPInfos>();
    I->RegionIndex = C->UID;
    const TFaction* H = GetVPHolder(C->UID);
    I->FactionUID = H ? H->UID : -1;
    I->VictoryPoints = C->VP;
    VPInfos.Add(std::move(I));
  }
}

// Groups victory points into four steps: 0 gives 0, 1 and 2 give 1, 3 to 5 give 2, 6 and more give
// 3. Objective values are graded by the same steps.
int32_t TRegionCmns::GetVPClass(int32_t VP) {
  if (VP == 0) return 0;
  if (VP <= 2) return 1;
  if (VP <= 5) return 2;
  return 3;
}

namespace {

// The objective class of the region for one faction: 3 for one of its capitals, else the
// class of its objective value.
int32_t ObjectiveClass(const TFaction& F, int32_t RegionUID) {
  // A capital takes the highest class before its objective value is read, so a capital that is
  // also an objective of value 1 still gives 3.
  if (F.IsCapitalRegion(RegionUID)) return 3;
  if (F.IsObjectiveRegion(RegionUID))
    return TRegionCmns::GetVPClass(F.GetObjectiveValue(RegionUID));
  return 0;
}

}  // namespace

// Sets 1 for each region that is a capital or an objective of some faction in the list.
// GetRegionValue and LandRegionValues use the marks to skip the faction look-ups, so marks made
// before capitals or objectives change must be made again.
void TRegionCmns::MarkObjectiveRegions(std::vector<char>& Marks) const {
  Marks.assign(static_cast<size_t>(std::max(0, Count())), 0);
  const TFactions* List = FactionList();
  if (!List) return;
  // The faction's look-ups match a key by the text AddInt writes for the region, so only such
  // keys are marked.
  auto MarkKeys = [&](const TIntList& Keys) {
    for (int32_t I = 0; I < Keys.Count(); ++I) {
      const std::string& S = Keys.Strings(I);
      int32_t R = 0;
      // The whole text must be a number inside the range of the marks, and writing the number back
      // must give the same text. The key 07 reads as 7 but is not 7 as text, so it leaves region 7
      // unmarked.
      const auto [End, Error] = std::from_chars(S.data(), S.data() + S.size(), R);
      if (Error == std::errc() && End == S.data() + S.size() && R >= 0 && static_cast<size_t>(R) < Marks.size() &&
          S == IntToText(R))
        Marks[static_cast<size_t>(R)] = 1;
    }
  };
  for (const auto& F : *List) {
    MarkKeys(F->Capitals.Keys);
    MarkKeys(F->Objectives.Keys);
  }
}

namespace {

// The value of a region neither closed nor water, for the faction alone or for all factions.
int32_t OpenLandValue(const TRegionCmns& Cmns, const TRegionCmn& C, const TFaction* Faction, int32_t RegionUID,
                      bool AllFactions, const std::vector<char>* ObjectiveMarks) {
  // The value adds four parts: the region's victory points by class, the objective class, the
  // structures, and one point when the structure levels reach the threshold.
  const int32_t X = TRegionCmns::GetVPClass(C.VP);
  int32_t Cl = 0;
  // Unmarked needs a mark that exists and is 0. Without marks, or for a region beyond their end,
  // it stays false and the factions are asked in full.
  const bool Unmarked = ObjectiveMarks && RegionUID >= 0 &&
                        static_cast<size_t>(RegionUID) < ObjectiveMarks->size() &&
                        !(*ObjectiveMarks)[static_cast<size_t>(RegionUID)];
  if (AllFactions) {
    // For an unmarked region the loop is skipped and the class stays 0, the value the look-ups
    // would give. Class 3 is the highest possible, so the search stops there.
    if (const TFactions* List = Unmarked ? nullptr : Cmns.FactionList())
      for (const auto& F : *List) {
        Cl = std::max(Cl, ObjectiveClass(*F, RegionUID));
        if (Cl == 3) break;
      }
  } else if (Faction) {
    // The marks answer for the factions of the list only.
    bool Listed = false;
    if (const TFactions* List = Unmarked ? Cmns.FactionList() : nullptr)
      for (const auto& F : *List)
        if (F.get() == Faction) {
          Listed = true;
          break;
        }
    // The look-up is saved only for a faction found in the list, since the marks say nothing about
    // another one. Listed stays false for a marked region too, which then gets the full question.
    if (!Listed) Cl = ObjectiveClass(*Faction, RegionUID);
  }
  // The root turns the classes 0, 1, 2, 3 into 0, 1, 1, 2, and the objective class counts double.
  // A region with 4 victory points is class 2 and adds 1; as a capital it adds 6 more, 7 in all.
  int32_t V = RoundHalfEven(std::sqrt(static_cast<double>(X))) + RoundHalfEven(Cl * 150.0 / 75.0);
  int32_t Total = 0;
  for (const TStructure* S : *C.Structures) {
    // For a single faction only its own structures count; without a faction, and without
    // AllFactions, none do.
    if (!AllFactions && (!Faction || S->FactionUID != Faction->UID)) continue;
    if (S->IsFort() && S->Level >= 1) V += S->Level;
    if (S->IsDepot() && S->Level >= 1) V += 1;
    // Levels of every counted structure go into Total. A fort of level 3, a depot of level 2 and a
    // city of level 5 add 3 + 1 to the value, and their total of 10 adds one more.
    Total += S->Level;
  }
  return Total >= RegionValueFortTotal ? V + 1 : V;
}

}  // namespace

int32_t TRegionCmns::GetRegionValue(const TFaction* Faction, int32_t RegionUID, bool AllFactions,
                                    const std::vector<char>* ObjectiveMarks) const {
  const TRegionCmn* C = Get(RegionUID);
  if (C->BlockState == 2 || !IsLandRegion(*this, RegionUID)) return 0;
  return OpenLandValue(*this, *C, Faction, RegionUID, AllFactions, ObjectiveMarks);
}

// Gives both forms of the region value in one call, for the faction alone and for all factions.
// The terrain is not tested here as it is in GetRegionValue, so the caller must pass land regions
// only.
void LandRegionValues(const TRegionCmns& Cmns, const TFaction* Faction, int32_t RegionUID,
                      const std::vector<char>* ObjectiveMarks, int32_t& Own, int32_t& All) {
  const TRegionCmn* C = Cmns.Get(RegionUID);
  if (C->BlockState == 2) {
    Own = All = 0;
    return;
  }
  Own = OpenLandValue(Cmns, *C, Faction, RegionUID, false, ObjectiveMarks);
  All = OpenLandValue(Cmns, *C, Faction, RegionUID, true, ObjectiveMarks);
}

int32_t TRegionCmns::GetRegionsValue(TFaction* Faction, int32_t AreaUID, bool CoreOnly,
                                     bool AllFactions) const {
  const TArea* A = Areas ? Areas->Get(AreaUID) : nullptr;
  if (!A || !Faction) return 0;
  const TIntList& Regions = CoreOnly ? A->CoreRegions : *A;
  // For a faction kind below 2 missing views are made, so all regions of the list are valued. For
  // the other kinds only the regions of which the faction already has a view add to the sum.
  const bool Create = Faction->GetFactionKind() < 2;
  int32_t Sum = 0;
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    const int32_t R = Regions.GetInt(I);
    if (Faction->Regions.Fetch(R, Create)) Sum += GetRegionValue(Faction, R, AllFactions);
  }
  return Sum;
}

// ---- leaders -------------------------------------------------------------------------------

namespace {

// The group's leader with the level of its ability of that kind (the group's leader ability,
// else the leader's own at scope 2); nil when the group has no leader.
TSubUnit* LeaderWithAbility(TGroup& G, int32_t AbilityKind, int32_t& Level) {
  // Level 0 means that neither the group nor the leader has the ability. The callers start from a
  // best level of 0 and ask for more, so a leader without the ability is never chosen.
  Level = 0;
  TSubUnit* L = G.GetLeader();
  if (!L) return nullptr;
  const TAbiSubU* A = G.GetBestLeaderAbility(AbilityKind, nullptr);
  if (!A) A = L->GetBestAbility(2, AbilityKind);
  if (A) Level = A->EffLevel;
  return L;
}

}  // namespace

// Searches the whole area for the leader with the highest level of the ability; on equal levels
// the first one found stays. Null when no leader of the faction there has it.
TSubUnit* TRegionCmns::GetLeaderByAbiInArea(int32_t AreaUID, int32_t FactionUID,
                                            int32_t AbilityKind) const {
  const TArea* A = AreaOf(AreaUID, "TRegionCmns.GetLeaderByAbiInArea");
  if (!A) return nullptr;
  TSubUnit* Best = nullptr;
  int32_t BestLevel = 0;
  for (int32_t I = 0; I < A->Count(); ++I)
    for (TGroup* G : Get(A->GetInt(I))->Groups) {
      if (G->FactionUID != FactionUID) continue;
      // The group's leader is worked out anew before it is read by LeaderWithAbility.
      G->CalcLeader();
      int32_t Level;
      TSubUnit* L = LeaderWithAbility(*G, AbilityKind, Level);
      if (L && Level > BestLevel) {
        Best = L;
        BestLevel = Level;
      }
    }
  return Best;
}

// The one-region form of the search. It does not call CalcLeader as the area form does, and it
// takes the region through Get, so the region must exist.
TSubUnit* TRegionCmns::GetLeaderByAbiInRegion(int32_t FactionUID, int32_t RegionUID,
                                              int32_t AbilityKind) const {
  TSubUnit* Best = nullptr;
  int32_t BestLevel = 0;
  for (TGroup* G : Get(RegionUID)->Groups) {
    if (G->FactionUID != FactionUID) continue;
    int32_t Level;
    TSubUnit* L = LeaderWithAbility(*G, AbilityKind, Level);
    if (L && Level > BestLevel) {
      Best = L;
      BestLevel = Level;
    }
  }
  return Best;
}

TSubUnit* TRegionCmns::GetLeaderByPrevalence(int32_t AreaUID, int32_t FactionUID, int32_t Kind,
                                             bool UseGHQCommander) const {
  const TArea* A = AreaOf(AreaUID, "TRegionCmns.GetLeaderByPrevalence");
  if (!A) return nullptr;
  TSubUnit* Best = nullptr;
  for (int32_t I = 0; I < A->Count(); ++I)
    for (TGroup* G : Get(A->GetInt(I))->Groups) {
      if (G->FactionUID != FactionUID || G->GetKind() != Kind) continue;
      G->CalcLeader();
      TSubUnit* Candidate = UseGHQCommander ? G->GetGHQCommander() : G->GetLeader();
      // The first candidate is taken without a comparison; each later one replaces the best only
      // if it prevails over it for this kind of group.
      if (Candidate && (!Best || Candidate->LeaderIsPrevalent(Best, Kind, true))) Best = Candidate;
    }
  return Best;
}

// ---- region lists --------------------------------------------------------------------------

void TRegionCmns::GetGroupsInRange(int32_t RegionUID, int32_t Kind, int32_t Range,
                                   std::vector<TGroup*>& List) const {
  List.clear();
  std::vector<int32_t> Regions;
  // Only a map that is a TRegionDefs can answer for a range. With another map, or none, the cast
  // gives null and the search covers the one region.
  if (const TRegionDefs* Defs = dynamic_cast<const TRegionDefs*>(Map)) {
    TIntList InRange;
    Defs->GetRegionsInRange(RegionUID, InRange, Range, true, nullptr);
    for (int32_t I = 0; I < InRange.Count(); ++I) Regions.push_back(InRange.GetInt(I));
  } else {
    Regions.push_back(RegionUID);
  }
  // The range list is kept in text order; the walk goes by ascending UID.
  std::sort(Regions.begin(), Regions.end());
  for (int32_t R : Regions) {
    if (R < 0 || R >= Count()) continue;
    for (TGroup* G : Get(R)->Groups)
      if (OfKind(G, Kind)) List.push_back(G);
  }
}

// Any BlockState other than 0 counts as blocked. An empty list gives true.
bool TRegionCmns::AllRegionsBlocked(const TIntList& Regions) const {
  for (int32_t I = 0; I < Regions.Count(); ++I)
    if (Get(Regions.GetInt(I))->BlockState == 0) return false;
  return true;
}

// An exception is logged and goes no further; the list then holds the regions added up to that
// point.
void TRegionCmns::GetOwnedRegions(int32_t FactionUID, TIntList& List) const {
  try {
    List.Clear();
    for (const auto& C : *this)
      if (C->Owner && C->Owner->UID == FactionUID) List.AddInt(C->UID);
  } catch (const std::exception& E) {
    Log({"TRegionCmns.GetOwnedRegions", "Exception caught:", E.what()}, sevError, true, false, 0);
  }
}

// ---- control, loyalty and detection --------------------------------------------------------

int32_t TRegionCmns::GetFactionControl(int32_t RegionUID, const TFaction* Faction) const {
  const TRegionInfos* I = GetRegionInfos(RegionUID, Faction);
  return I ? I->InfoControl : 0;
}

int32_t TRegionCmns::GetFactionGroupsValue(int32_t RegionUID, const TFaction* Faction) const {
  TRegionInfos* I = GetRegionInfos(RegionUID, Faction);
  return I ? I->GetGroupsValue() : 0;
}

// Lists the factions with control above 0 and returns the sum of exactly those, so the sum can
// serve as the total for shares of the listed factions.
int32_t TRegionCmns::GetControlList(int32_t RegionUID, TIntList* List) const {
  if (!List) {
    Log({"TRegionCmns.GetControlList", "List is not initialized"}, sevCritical, true, false, 0);
    return 0;
  }
  List->Clear();
  int32_t Total = 0;
  for (const auto& I : Get(RegionUID)->Infos)
    if (I->InfoControl > 0 && I->Faction) {
      List->AddInt(I->Faction->UID);
      Total += I->InfoControl;
    }
  return Total;
}

namespace {

// Picks the faction whose record has the highest value, from the records that have a faction.
// Values of 0 or less never win, so the result can be null, and the first record stays on equal
// values. EnemiesOfUID -1 switches the war filter off.
template <class TValue>
TFaction* MaxInfoFaction(const TRegionCmn& C, int32_t EnemiesOfUID, TValue Value) {
  TFaction* Best = nullptr;
  int32_t BestValue = 0;
  for (const auto& I : C.Infos) {
    if (!I->Faction) continue;
    if (EnemiesOfUID != -1 && !I->Faction->IsEnemyUID(EnemiesOfUID)) continue;
    if (Value(*I) > BestValue) {
      Best = I->Faction;
      BestValue = Value(*I);
    }
  }
  return Best;
}

}  // namespace

TFaction* TRegionCmns::GetMaxControlFaction(int32_t RegionUID, int32_t EnemiesOfUID) const {
  return MaxInfoFaction(*Get(RegionUID), EnemiesOfUID,
                        [](const TRegionInfos& I) { return I.InfoControl; });
}

TFaction* TRegionCmns::GetMaxLoyaltyFaction(int32_t RegionUID, int32_t EnemiesOfUID) const {
  return MaxInfoFaction(*Get(RegionUID), EnemiesOfUID,
                        [](const TRegionInfos& I) { return I.InfoLoyalty; });
}

// The relation is asked only of a record that holds some control: a region keeps a record of
// every faction that went through it, most of them with none, and each question is a search of
// the relations' keys.
int32_t TRegionCmns::GetAlliedControl(const TFaction* Faction, int32_t RegionUID) const {
  int32_t Sum = 0;
  if (!Faction) return 0;
  for (const auto& I : Get(RegionUID)->Infos)
    if (I->InfoControl != 0 && I->Faction && Faction->IsAlly(I->Faction)) Sum += I->InfoControl;
  return Sum;
}

bool TRegionCmns::AlliedControlReaches(const TFaction* Faction, int32_t RegionUID, int32_t Required) const {
  // Asked at every step of every moving stack, and most steps need no control: the sum of
  // records none of which is negative is 0 or more whoever the allies are.
  if (Required <= 0) {
    // A negative record, whoever owns it, sends the question to the full sum. With Required -5 and
    // an ally's control of -10 the answer is false, which the short way would miss.
    bool Negative = false;
    for (const auto& I : Get(RegionUID)->Infos)
      if (I->InfoControl < 0 && I->Faction) {
        Negative = true;
        break;
      }
    if (!Negative) return true;
  }
  return GetAlliedControl(Faction, RegionUID) >= Required;
}

// The counterpart of GetAlliedControl, with the relation again asked of Faction about the record's
// faction. Neutral control is in neither sum.
int32_t TRegionCmns::GetEnemyControl(const TFaction* Faction, int32_t RegionUID) const {
  int32_t Sum = 0;
  if (!Faction) return 0;
  for (const auto& I : Get(RegionUID)->Infos)
    if (I->InfoControl != 0 && I->Faction && Faction->IsEnemy(I->Faction)) Sum += I->InfoControl;
  return Sum;
}

int32_t TRegionCmns::GetDetectValue(int32_t RegionUID, const TFaction* Faction,
                                    int32_t Kind) const {
  TRegionInfos* I = GetRegionInfos(RegionUID, Faction);
  if (!I) return 0;
  // Only kinds 0 and 2 have a detection value, land and naval; other kinds give 0, as does a
  // faction without a record.
  if (Kind == 0) return I->GetLandDetect();
  if (Kind == 2) return I->GetNavalDetect();
  return 0;
}

int32_t TRegionCmns::GetDetectValueWithAdj(int32_t RegionUID, const TFaction* Faction,
                                           int32_t Kind) const {
  int32_t V = GetDetectValue(RegionUID, Faction, Kind);
  const TRegionDef* D = Map && RegionUID >= 0 && RegionUID < Map->Count() ? Map->Get(RegionUID)
                                                                         : nullptr;
  if (!D) return V;
  for (int32_t L = 0; L < D->Links.Count(); ++L) {
    const int32_t R = D->Links.Get(L)->RegionUID;
    // A neighbour's detection reaches here weakened by one, and the highest value counts, not the
    // sum: 2 in the region itself and 5 next door give 4. The bounds check skips links to regions
    // that have no commons.
    if (R >= 0 && R < Count()) V = std::max(V, GetDetectValue(R, Faction, Kind) - 1);
  }
  return V;
}

// ---- groups present in one region ----------------------------------------------------------

int32_t TRegionCmns::CountGroupsOfKind(int32_t Kind, int32_t RegionUID) const {
  int32_t N = 0;
  for (TGroup* G : Get(RegionUID)->Groups)
    if (OfKind(G, Kind)) ++N;
  return N;
}

namespace {

// The relation is asked of the group's faction. 0 is the same faction, 1 allied, 2 neutral, 3
// enemy, and other numbers admit all groups, those without a faction included.
bool RelationHolds(const TGroup* G, const TFaction* Faction, int32_t Relation) {
  switch (Relation) {
    case 0: return G->Faction == Faction;
    case 1: return G->Faction && G->Faction->IsAlly(Faction);
    case 2: return G->Faction && G->Faction->IsNeutral(Faction);
    case 3: return G->Faction && G->Faction->IsEnemy(Faction);
    default: return true;
  }
}

// 1 asks for groups with InCS 1 and 2 for those with InCS 0; other values of InCSType set no
// condition.
bool PositionHolds(const TGroup* G, int32_t InCSType) {
  if (InCSType == 1) return G->InCS == 1;
  if (InCSType == 2) return G->InCS == 0;
  return true;
}

}  // namespace

// Counts groups, each flag narrowing the choice. The bits are not those of CountPassingUnits: 0x1
// here keeps only passive groups, while there it leaves them out, so a flag value cannot be passed
// from one query to the other.
int32_t TRegionCmns::CountGroupsByFlags(int32_t Kind, TFaction* Faction, int32_t RegionUID,
                                        int32_t Relation, int32_t InCSType,
                                        int32_t Flags) const {
  int32_t N = 0;
  for (TGroup* G : Get(RegionUID)->Groups) {
    if (!OfKind(G, Kind)) continue;
    if ((Flags & 0x200) && G->GetRetreatState() != 2) continue;
    if ((Flags & 0x1) && !Passive(G)) continue;
    const int32_t Lone = G->CountLeaderOnlyUnits();
    // Drops groups made up of lone leaders. An empty group goes too, because 0 >= 0 holds.
    if ((Flags & 0x10) && Lone >= G->Count()) continue;
    // Support units and lone leaders together must leave at least one other unit: 2 support units
    // and 1 leader in a group of 3 drop it, in a group of 4 they do not.
    if ((Flags & 0x20) && G->CountSupportUnits(false) + Lone >= G->Count()) continue;
    if ((Flags & 0x2) && G->Posture != 0) continue;
    if ((Flags & 0x4) && G->InCS != 0) continue;
    if ((Flags & 0x8) && G->InCS != 1) continue;
    if (!PositionHolds(G, InCSType) || !RelationHolds(G, Faction, Relation)) continue;
    ++N;
  }
  return N;
}

int32_t TRegionCmns::GetGroupsNbWithFilters(int32_t Kind, TFaction* Faction, int32_t RegionUID,
                                            int32_t Relation, int32_t InCSType,
                                            bool NotRetreatingOnly, bool SeenOnly) const {
  int32_t N = 0;
  for (TGroup* G : Get(RegionUID)->Groups) {
    if (!OfKind(G, Kind)) continue;
    if (NotRetreatingOnly && G->GetRetreatState() != 2) continue;
    // The seen test applies only while FoWActivated is set; without it SeenOnly changes nothing
    // and all groups that pass the other filters count.
    if (SeenOnly && FoWActivated && !G->IsSeenBy(Faction, G->GetWeather())) continue;
    if (!PositionHolds(G, InCSType) || !RelationHolds(G, Faction, Relation)) continue;
    ++N;
  }
  return N;
}

void TRegionCmns::GetFactionWithUnitsList(int32_t Kind, int32_t RegionUID, TIntList* List,
                                          bool SkipPassive, bool Clear) const {
  // The region is checked first, so for an unknown one the list is left as it was, even with
  // Clear.
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C) {
    Log({"TRegionCmns.GetFactionWithUnitsList", "Region common infos not found for region UID:",
         RegionUID},
        sevCritical, true, false, 0);
    return;
  }
  if (!List) return;
  if (Clear) List->Clear();
  // Kept in ascending numeric order, each faction once.
  std::vector<int32_t> UIDs;
  // Without Clear the UIDs already in the list are merged with the new ones, which lets a caller
  // gather factions over several calls. Sorting has to come before unique, which removes only
  // equal neighbours.
  for (int32_t I = 0; I < List->Count(); ++I) UIDs.push_back(List->GetInt(I));
  for (TGroup* G : C->Groups)
    if (OfKind(G, Kind) && !(SkipPassive && Passive(G))) UIDs.push_back(G->FactionUID);
  std::sort(UIDs.begin(), UIDs.end());
  UIDs.erase(std::unique(UIDs.begin(), UIDs.end()), UIDs.end());
  List->Clear();
  for (int32_t U : UIDs) List->AddInt(U);
}

// Factions are listed in the order their first such group is met. Without Clear the ones already
// in the list stay and are not added twice.
void TRegionCmns::GetCommerceShipFactions(int32_t RegionUID, std::vector<TFaction*>& List,
                                          bool Clear) const {
  if (Clear) List.clear();
  for (TGroup* G : Get(RegionUID)->Groups)
    if (G->Faction && G->SumAttributeValue(CommerceShip) > 0 &&
        std::find(List.begin(), List.end(), G->Faction) == List.end())
      List.push_back(G->Faction);
}

namespace {

// Units (elements with CountElements) of the group passing the unit and element flags.
int32_t CountPassingUnits(TGroup& G, int32_t Flags, bool CountElements) {
  // The first four flags judge the group as a whole and end the count at 0 before a unit is looked
  // at: 0x1 refuses passive groups, 0x2 those of a posture other than 0, 0x4 those with InCS 1 and
  // 0x8 those with InCS 0.
  if ((Flags & 0x1) && Passive(&G)) return 0;
  if ((Flags & 0x2) && G.Posture != 0) return 0;
  if ((Flags & 0x4) && G.InCS == 1) return 0;
  if ((Flags & 0x8) && G.InCS == 0) return 0;
  int32_t N = 0;
  for (const auto& U : G) {
    if ((Flags & 0x100) && !U->IsCombatUnit()) continue;
    if ((Flags & 0x10) && U->IsLeaderOnly()) continue;
    if ((Flags & 0x20) && U->IsSupportOnly()) continue;
    if ((Flags & 0x40) && U->IsSupplyUnit()) continue;
    // Bit 0x80 leaves out units whose definition has a Pillage value above 0 and those that report
    // they cannot capture.
    if (Flags & 0x80) {
      const TUnitDef* D = U->GetUnitDef();
      if ((D && D->Pillage > 0) || U->IsNoCaptureUnit()) continue;
    }
    if (!CountElements) {
      ++N;
      continue;
    }
    // Elements are looked at only in units that passed the filters above, and the same bits are
    // then applied again to each element. A combat unit with one support element so counts one
    // less under 0x100.
    for (const auto& E : *U) {
      if ((Flags & (0x100 | 0x20)) && E->IsSupport()) continue;
      if ((Flags & 0x10) && E->IsLeaderOnly()) continue;
      if (Flags & 0x40) {
        const TModel* M = E->GetModel();
        if (M && (M->Family == 72 || M->Family == 95)) continue;
      }
      ++N;
    }
  }
  return N;
}

// Shared by the friendly, owned and enemy queries, which differ only in Take. An unknown region is
// reported under the caller's Label and counts as 0.
template <class TTake>
int32_t CountUnitsByFlags(const TRegionCmns& Cmns, const char* Label, int32_t Kind,
                          int32_t RegionUID, int32_t Flags, bool CountElements, TTake Take) {
  const TRegionCmn* C = Cmns.Fetch(RegionUID);
  if (!C) {
    Log({Label, "Region common infos not found for region UID:", RegionUID}, sevCritical, true,
        false, 0);
    return 0;
  }
  int32_t N = 0;
  for (TGroup* G : C->Groups)
    if (OfKind(G, Kind) && Take(G)) N += CountPassingUnits(*G, Flags, CountElements);
  return N;
}

}  // namespace

// Despite its name the result is a number of units, or of elements with CountElements, and not of
// groups.
int32_t TRegionCmns::GetFriendlyGroupsNb(int32_t Kind, int32_t FactionUID, int32_t RegionUID,
                                         int32_t Flags, bool CountElements) const {
  return CountUnitsByFlags(*this, "TRegionCmns.GetFriendlyGroupsNb", Kind, RegionUID, Flags,
                           CountElements,
                           [FactionUID](const TGroup* G) { return FriendlyTo(G, FactionUID); });
}

int32_t TRegionCmns::GetOwnedUnitsNb(int32_t Kind, int32_t FactionUID, int32_t RegionUID,
                                     int32_t Flags, bool CountElements) const {
  return CountUnitsByFlags(*this, "TRegionCmns.GetOwnedUnitsNb", Kind, RegionUID, Flags,
                           CountElements,
                           [FactionUID](const TGroup* G) { return G->FactionUID == FactionUID; });
}

int32_t TRegionCmns::GetEnemyGroupsNb(int32_t Kind, int32_t FactionUID, int32_t RegionUID,
                                      int32_t Flags, bool CountElements) const {
  return CountUnitsByFlags(*this, "TRegionCmns.GetEnemyGroupsNb", Kind, RegionUID, Flags,
                           CountElements,
                           [FactionUID](const TGroup* G) { return AtWarWith(G, FactionUID); });
}

void regionscan::ListFactionsWithUnits(const TRegionCmns& Cmns, int32_t Kind, int32_t RegionUID, int32_t Flags,
                                       std::vector<TFaction*>& Factions) {
  Factions.clear();
  const TRegionCmn* C = Cmns.Fetch(RegionUID);
  if (!C) return;
  for (TGroup* G : C->Groups) {
    // The kind first, for every stack, as the count reads it before the faction.
    if (!OfKind(G, Kind) || !G->Faction) continue;
    // A faction already listed needs no second count. One whose first group had no passing unit is
    // not listed yet, so its later groups still get their chance.
    if (std::find(Factions.begin(), Factions.end(), G->Faction) != Factions.end()) continue;
    if (CountPassingUnits(*G, Flags, false) > 0) Factions.push_back(G->Faction);
  }
}

// ---- power, police and patrol in one region -----------------------------------------------

namespace {

// The walks of the power queries, the relation of a stack's faction asked of IsEnemy / IsAlly.
template <class TIsEnemy>
int32_t EnemyPowerOf(const TRegionCmn& C, TFaction* Faction, int32_t Kind, bool SeenOnly,
                     bool EntrenchScaled, TIsEnemy IsEnemy) {
  int32_t Sum = 0;
  for (TGroup* G : C.Groups) {
    if (G->GetKind() != Kind || !G->Faction || !IsEnemy(*G->Faction)) continue;
    // IsSeenBy needs the real faction even when the relation comes from a memo, which is why
    // Faction is passed beside IsEnemy.
    if (SeenOnly && FoWActivated && !G->IsSeenBy(Faction, G->GetWeather())) continue;
    int32_t P = G->GetPower();
    if (EntrenchScaled && G->Entrenchment > 0) {
      const int32_t Coef = CompoundPercent(cbtProtCoef, G->Entrenchment);
      // The power is divided by the protection percentage, so a coefficient below 100 raises it:
      // power 80 at 50 becomes 160. A coefficient of 0 is replaced by 1 to avoid dividing by zero.
      P = RoundHalfEven(static_cast<double>(P) / (Coef != 0 ? Coef : 1) * 100);
    }
    Sum += P;
  }
  return Sum;
}

template <class TIsAlly>
int32_t AlliedPowerOf(const TRegionCmn& C, int32_t Kind, TIsAlly IsAlly) {
  int32_t Sum = 0;
  for (TGroup* G : C.Groups)
    if (G->GetKind() == Kind && G->Faction && IsAlly(*G->Faction)) Sum += G->GetPower();
  return Sum;
}

}  // namespace

// Looks up, or asks once and keeps, how the faction Of stands to the memo's own faction. Kept
// answers are not asked again, so a memo must not be used across a change of relations.
const TRelationMemo::TEntry& TRelationMemo::Entry(const TFaction& Of) {
  // A table of slots at least twice the entries, found by a hash of the faction's address.
  const auto SlotOf = [](const TFaction* F, size_t Mask) {
    // The low four bits are shifted out because aligned addresses hardly differ there. The product
    // wraps in 64 bits, and its upper half, cut by the mask, picks the slot.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(F) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & Mask;
  };
  if (!FSlots.empty()) {
    // The mask works because the number of slots is a power of two: 32 slots give mask 31.
    const size_t Mask = FSlots.size() - 1;
    // Linear probing from the hashed slot, wrapping at the end. The loop has no other bound: it
    // ends because at least half of the slots are empty.
    for (size_t S = SlotOf(&Of, Mask);; S = (S + 1) & Mask) {
      // A slot holds the index of the entry plus one, so that 0 can mean an empty slot; finding
      // one proves that the faction is not in the table.
      const int32_t At = FSlots[S];
      if (At == 0) break;
      if (FEntries[static_cast<size_t>(At - 1)].Of == &Of) return FEntries[static_cast<size_t>(At - 1)];
    }
  }
  // Both relations are asked from Of towards the memo's faction, the same direction as in the
  // queries without a memo, so both forms agree.
  FEntries.push_back({&Of, Of.IsEnemy(&FFaction), Of.IsAlly(&FFaction)});
  const auto Place = [&](size_t E) {
    const size_t Mask = FSlots.size() - 1;
    size_t S = SlotOf(FEntries[E].Of, Mask);
    while (FSlots[S] != 0) S = (S + 1) & Mask;
    FSlots[S] = static_cast<int32_t>(E + 1);
  };
  // The new entry is already in FEntries here. 16 entries still fit 32 slots; the 17th needs 34,
  // so the table doubles to 64. An empty table starts at 32.
  if (FSlots.size() < 2 * FEntries.size()) {
    size_t Size = 32;
    while (Size < 2 * FEntries.size()) Size *= 2;
    FSlots.assign(Size, 0);
    // The new size changes the mask and with it the slots, so all entries are placed again and not
    // just the new one.
    for (size_t E = 0; E < FEntries.size(); ++E) Place(E);
  } else {
    Place(FEntries.size() - 1);
  }
  return FEntries.back();
}

int32_t TRegionCmns::GetEnemyPower(TFaction* Faction, int32_t RegionUID, int32_t Kind,
                                   bool SeenOnly, bool EntrenchScaled) const {
  return EnemyPowerOf(*Get(RegionUID), Faction, Kind, SeenOnly, EntrenchScaled,
                      [Faction](const TFaction& Of) { return Of.IsEnemy(Faction); });
}

int32_t TRegionCmns::GetAlliedPower(TFaction* Faction, int32_t RegionUID, int32_t Kind) const {
  return AlliedPowerOf(*Get(RegionUID), Kind, [Faction](const TFaction& Of) { return Of.IsAlly(Faction); });
}

// Same result as the form without a memo as long as Relations was made for the same Faction. It
// saves asking the relation again for each group when many regions are queried in a row.
int32_t TRegionCmns::GetEnemyPower(TFaction* Faction, int32_t RegionUID, int32_t Kind, bool SeenOnly,
                                   bool EntrenchScaled, TRelationMemo& Relations) const {
  return EnemyPowerOf(*Get(RegionUID), Faction, Kind, SeenOnly, EntrenchScaled,
                      [&Relations](const TFaction& Of) { return Relations.Enemy(Of); });
}

int32_t TRegionCmns::GetAlliedPower(int32_t RegionUID, int32_t Kind, TRelationMemo& Relations) const {
  return AlliedPowerOf(*Get(RegionUID), Kind, [&Relations](const TFaction& Of) { return Relations.Ally(Of); });
}

namespace {

// The land groups that are not passive (with EnemiesOnly, of other factions at war with the
// faction) of the fetched region; false, after the report with Label, for no region.
template <class TVisit>
bool WalkPoliceGroups(const TRegionCmns& Cmns, const char* Label, int32_t RegionUID,
                      int32_t FactionUID, bool EnemiesOnly, TVisit Visit) {
  const TRegionCmn* C = Cmns.Fetch(RegionUID);
  if (!C) {
    Log({Label, "Region common infos not found for region UID:", RegionUID}, sevCritical, true,
        false, 0);
    return false;
  }
  for (TGroup* G : C->Groups) {
    if (G->GetKind() != 0 || Passive(G)) continue;
    // Without EnemiesOnly the FactionUID is not looked at and the groups of all factions are
    // visited.
    if (EnemiesOnly && (G->FactionUID == FactionUID || !AtWarWith(G, FactionUID))) continue;
    Visit(*G);
  }
  return true;
}

}  // namespace

int32_t TRegionCmns::GetPoliceValue(int32_t RegionUID, int32_t FactionUID,
                                    bool EnemiesOnly) const {
  int32_t Sum = 0;
  WalkPoliceGroups(*this, "TRegionCmns.GetPoliceValue", RegionUID, FactionUID, EnemiesOnly,
                   [&Sum](TGroup& G) {
                     G.ListAllSubUnits();
                     int32_t V = 0;
                     for (TSubUnit* E : G.AllSubUnits) V += E->GetPolice();
                     // The leader's police ability multiplies by its rounded hundreds, so a
                     // value of 50 leaves the group no police at all.
                     const TAbiSubU* A = G.GetBestLeaderAbility(PoliceAbilityKind, nullptr);
                     // The factor is a whole number: parameter 200 doubles the group's police and
                     // 120 leaves it as it is, since 1.2 rounds to 1. It applies to this group's
                     // sum only, before it is added to the region's.
                     if (A && A->Definition)
                       V *= RoundHalfEven(A->Definition->GetParam(0) / 100.0);
                     Sum += V;
                   });
  return Sum;
}

// Sums the patrol of the elements over the same groups as GetPoliceValue, without a leader's
// multiplier.
int32_t TRegionCmns::GetPatrolValue(int32_t RegionUID, int32_t FactionUID,
                                    bool EnemiesOnly) const {
  int32_t Sum = 0;
  WalkPoliceGroups(*this, "TRegionCmns.GetPatrolValue", RegionUID, FactionUID, EnemiesOnly,
                   [&Sum](TGroup& G) {
                     // The elements in place, unit by unit (the order of the group's list):
                     // the list would be written anew for every stack of the region.
                     for (const auto& U : G)
                       for (const auto& E : *U) Sum += E->Patrol();
                   });
  return Sum;
}
