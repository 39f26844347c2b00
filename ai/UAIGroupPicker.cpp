// The group picker: the faction's groups within a range of a region that pass the kind, lock,
// agenda and filter tests, each given a base weight, then adjusted for threat, command, leader
// fit and travel; the highest weight wins, the higher UID on ties.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIPickers.h"
#include "core/USettings.h"
#include "database/UPathFinder.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "regions/URegion.h"

using namespace aihelp;
using namespace aipick;

namespace {

struct TGroupCandidate {
  TGroup* Group;
  const TRegion* View;  // the faction's view of the group's region
  int64_t Weight;
};

// Weights are products of powers and threats: kept in 64 bits, rounded halves to even.
int64_t Round64(double V) {
  if (std::isnan(V)) return 0;
  const double R = std::nearbyint(V);
  return R >= 9.2e18 ? INT64_MAX : R <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(R);
}

// Highest weight first, the higher UID first among equal weights (a group is listed once).
bool Before(const TGroupCandidate& A, const TGroupCandidate& B) {
  return A.Weight != B.Weight ? A.Weight > B.Weight : A.Group->UID > B.Group->UID;
}

// The empty set and the set of kind 15 alone filter nothing.
bool IsKindFilter(const std::bitset<256>& Kinds) { return Kinds.any() && !(Kinds.count() == 1 && Kinds.test(15)); }

// The criteria that give a group its base weight.
constexpr int32_t BaseCriteria = gpcCombat | gpcArtillery | gpcSupply | gpcPower | gpcSqrtPower | gpcGHQPower | gpcFlat;

// The base weight of the first base criterion set; -1 when it rejects the group, -2 when none
// is set.
int64_t BaseWeight(TGroup& G, int32_t Criteria) {
  auto Set = [Criteria](int32_t Bit) { return (Criteria & Bit) != 0; };
  auto Counted = [](int64_t N) { return N > 0 ? 100 * N : -1; };
  if (Set(gpcCombat)) return Counted(G.CountCombatUnits(true));
  if (Set(gpcArtillery)) {
    TCodeSet Artillery;
    Artillery.set(4);
    return Counted(G.CountUnitsOfSubTypes(Artillery, false));
  }
  if (Set(gpcSupply)) return Counted(G.CountSupplyUnits());
  if (Set(gpcPower)) return G.GetPower();
  if (Set(gpcSqrtPower)) return Round64(std::sqrt(static_cast<double>(std::max(0, G.GetPower()))));
  // A GHQ weighs with the HQ stacks it commands, those within its command radius.
  if (Set(gpcGHQPower)) return G.IsGHQ() ? G.GetPowerWithChildHQs(G.GetGHQRadius(true)) : -1;
  if (Set(gpcFlat)) return 1;
  return -2;
}

// What the leader fit reads of the reference group: the same for every candidate, so read once
// a pick.
struct TLeaderFitRef {
  explicit TLeaderFitRef(TGroup& Ref)
      : NationTags(Ref.GetUnitsNationTags()), HasRank3Leader(Ref.CountLeaderUnits(3, false) > 0),
        HasLeader(Ref.GetLeader() != nullptr) {}
  std::string NationTags;  // the nations its leaders command
  bool HasRank3Leader;
  bool HasLeader;
};

// What the leader fit reads of a candidate's units' nations (DefTags, a field each) against
// the reference's leaders' nations (Tags), in one walk over the fields: whether any field is
// found within Tags, and whether such a field is one the candidate's own leaders do not
// command (not found within their nations, read only once a field is found within Tags).
struct TNationFit {
  bool Shared = false, Foreign = false;
};

TNationFit ReadNationFit(TGroup& G, const std::string& DefTags, const std::string& Tags) {
  TNationFit Fit;
  std::string Own;
  bool OwnRead = false;
  const std::string_view T(DefTags);
  for (size_t Start = 0; Start < T.size() && !Fit.Foreign;) {
    size_t End = T.find('|', Start);
    if (End == std::string_view::npos) End = T.size();
    const std::string_view Field = T.substr(Start, End - Start);
    Start = End + 1;
    if (Field.empty() || Tags.find(Field) == std::string::npos) continue;
    Fit.Shared = true;
    if (!OwnRead) {
      Own = G.GetUnitsNationTags();
      OwnRead = true;
    }
    if (Own.find(Field) == std::string::npos) Fit.Foreign = true;
  }
  return Fit;
}

// A group whose leaders could bring command to a candidate, or a leader to a stack without one.
int64_t LeaderFitWeight(const TLeaderFitRef& Ref, TGroup& G, int64_t Weight) {
  const TNationFit Nations = ReadNationFit(G, G.GetUnitDefNationTags(), Ref.NationTags);
  if (!Nations.Shared) Weight /= 4;
  if (Ref.HasRank3Leader && G.IsPlainStack() && G.HasFamily(11) && G.CountLeaderUnits(3, false) == 0 &&
      G.CountCombatUnits(true) + G.CountSupportUnits(true) >= 8)
    Weight *= 4;
  if (Nations.Foreign)
    Weight *= 4;
  else if (Ref.HasLeader && !G.GetLeader())
    Weight = Round64(Weight * 300 / 100.0);
  return Weight;
}

}  // namespace

TGroup* TAIEngine::PickGroup(TFaction& F, TGroup* Ref, int32_t Center, int32_t Range, int32_t Kind,
                             int32_t MaxPriority, const std::bitset<256>& AgendaKinds, int32_t Criteria,
                             const TIntList* Exclude) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || Center < 0 || Center >= Map->Count()) return nullptr;
  auto Set = [Criteria](int32_t Bit) { return (Criteria & Bit) != 0; };
  const bool KindFilter = IsKindFilter(AgendaKinds);
  const bool ShortOfCommand = Set(gpcCommandPenalty) || Set(gpcLeaderFit);

  // The regions in range, only those where the faction has groups (the others add no
  // candidate); a map whose links leave it is left to the map's query (and its reports). Their
  // order shows only in the line each group gets when no base criterion is set: otherwise every
  // candidate is weighed on its own and the best are taken by weight and UID, so the walk's own
  // order serves.
  TRangeScratch& S = RangeScratch;
  auto HasGroups = [&F](int32_t R) {
    const TRegion* V = F.Regions.Fetch(R, false);
    return V && !V->RegionGroups.empty();
  };
  bool Walked;
  if ((Criteria & BaseCriteria) == 0) {
    Walked = S.Walk.Find(*Map, Center, Range, S.Regions, HasGroups);
  } else {
    Walked = S.Walk.Reach(*Map, Center, Range, S.Regions);
    if (Walked) std::erase_if(S.Regions, [&HasGroups](int32_t R) { return !HasGroups(R); });
  }
  if (!Walked) {
    TIntList Listed;
    Map->GetRegionsInRange(Center, Listed, Range, true, nullptr);
    if (!Listed.Contains(Center, false)) Listed.AddInt(Center);
    S.Regions.clear();
    for (int32_t I = 0; I < Listed.Count(); ++I) S.Regions.push_back(Listed.GetInt(I));
  }
  const std::vector<int32_t>& Walk = S.Regions;

  // The candidates, kept from one pick to the next (a pick runs no other).
  thread_local std::vector<TGroupCandidate> C;
  C.clear();
  for (const int32_t R : Walk) {
    if (Kind == 0 && !Map->IsLand(R)) continue;
    // A region without the faction's view holds none of its groups.
    const TRegion* V = F.Regions.Fetch(R, false);
    if (!V) continue;
    for (TGroup* G : V->RegionGroups) {
      if (!G || G == Ref || G->GetKind() != Kind) continue;
      // The agenda tests first: they read less than the fixed or static test.
      if (G->Agendas.MaxPriority() > MaxPriority) continue;
      if (KindFilter && !G->Agendas.HasKindIn(AgendaKinds)) continue;
      if (G->IsFixedOrStatic(true, 0)) continue;
      if (Set(gpcActivated) && rulActivationLevel != 0 && !G->IsActivated()) continue;
      if (Set(gpcHQOnly) && G->IsPlainStack()) continue;
      if (Set(gpcPlainOnly) && !G->IsPlainStack()) continue;
      if (Exclude && Exclude->Contains(G->UID, false)) continue;
      if (ShortOfCommand && (G->GetCmdPointsBalance() + G->ExtraCmdPoints > 0 ||
                             (!G->IsGHQ() && G->IsOverCommandCap() && G->ExtraCmdPoints > 0)))
        continue;
      const int64_t W = BaseWeight(*G, Criteria);
      if (W == -2) {
        WriteLine({"TAIEngine.PickGroup: Group", G->UID, G->GetName(), "no weighting criteria"}, sevReport, true,
                  FullDebug, 0);
        continue;
      }
      if (W < 0) continue;
      C.push_back({G, V, W});
    }
  }

  if (Set(gpcThreatCover)) {
    const int64_t RefPower = Ref ? Ref->GetPower() : 0;
    for (TGroupCandidate& X : C) {
      const int64_t P = X.Group->GetPower() + RefPower;
      if (X.View->AIThreat > 0 && P < X.View->AIThreat) X.Weight = Round64(static_cast<double>(X.Weight) * P / X.View->AIThreat);
    }
  } else if (Set(gpcThreat)) {
    for (TGroupCandidate& X : C) X.Weight = Round64(static_cast<double>(X.Weight) * X.View->AIThreat / 100.0);
  }
  if (Set(gpcCommandPenalty))
    for (TGroupCandidate& X : C) X.Weight = Round64(static_cast<double>(X.Weight) * X.Group->CalcCommandPenalty(true) / 10.0);
  if (Set(gpcLeaderFit) && Ref && !C.empty()) {
    const TLeaderFitRef Fit(*Ref);
    for (TGroupCandidate& X : C) X.Weight = LeaderFitWeight(Fit, *X.Group, X.Weight);
  }

  // Only the best few are costed for travel: the rest drop out.
  // From: the stack every search starts from, toward each candidate's region (nil: each
  // candidate's search starts from its own stack).
  auto DecayByTravel = [&](auto CostOf, TGroup* From) {
    KeepBest(C, static_cast<size_t>(std::max(0, TravelTrimSize())),
             [](const TGroupCandidate& A, const TGroupCandidate& B) { return Before(A, B); });
    // The path searches of one pick read each region's terrain once: nothing between them
    // changes a terrain or the map, nor anything else a step's cost reads, so the searches
    // of one group keep each other's costs.
    const moverules::TTerrainScope Terrain;
    const TPathFinder::TCostHold Hold(F.PathFinder.get());
    // Searches from one stack continue one another when no goal's steps cost otherwise for
    // being the goal.
    std::optional<TPathFinder::TContinuation> Continued;
    if (From && std::all_of(C.begin(), C.end(), [&](const TGroupCandidate& X) {
          return From->GoalCostsAsPassage(X.Group->StartSubSpace, AIRunning, PathIgnoresThreat);
        }))
      Continued.emplace(F.PathFinder.get());
    for (TGroupCandidate& X : C) {
      const int32_t Cost = CostOf(*X.Group);
      if (Cost >= 3000) {
        X.Weight = 0;
        continue;
      }
      double D = static_cast<double>(X.Weight);
      ApplyTravelDecay(Cost, 50, D);
      X.Weight = static_cast<int64_t>(std::trunc(D));
    }
  };
  if (Set(gpcRefTravel) && Ref)
    DecayByTravel([&](TGroup& G) { return GetPathCost(*Ref, G.StartSubSpace, false, false, true); }, Ref);
  if (Set(gpcTravelToCenter))
    DecayByTravel([&](TGroup& G) { return GetPathCost(G, Center, false, false, true); }, nullptr);

  if (C.empty()) return nullptr;
  const TGroupCandidate* Top = &C.front();
  for (const TGroupCandidate& X : C)
    if (Before(X, *Top)) Top = &X;
  if (Top->Weight <= 0) return nullptr;
  TGroup* Best = Top->Group;
  return Best->Count() > 0 ? Best : nullptr;
}
