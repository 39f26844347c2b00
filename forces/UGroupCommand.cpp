// Command: the leader commanding a stack, its command points and the penalty of a stack short
// of them, and the chain of command of GHQ stacks and the HQ stacks attached to them. Also the
// abilities acting on a stack, which the element values and the command bonus read.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULinesWritten.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnitRules.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

namespace {

// GetGHQRadius applies this ceiling last, after the configured minimum and bonus, so even a
// minimum set above 12 yields 12.
constexpr int32_t CommandRadiusCap = 12;
// A unit of a nation the stack's commander does not lead costs its points times this in a mixed
// stack: 3 points count as 12. A unit costing 0 is charged half the factor, 2, since multiplying
// would leave it free.
constexpr int32_t NationMixCostFactor = 4;

// Gives 0 for a null ability or one without a definition, so the callers' tests for 1 read such a
// parameter as not set.
int32_t Param(const TAbiSubU* A, int32_t Index) {
  return A && A->Definition ? A->Definition->GetParam(Index) : 0;
}

// Gives -1 for a unit without a definition, or whose definition lists no model types, so the kind
// is never asked of an empty list.
int32_t UnitKind(const TUnit& U) {
  const TUnitDef* Def = U.GetUnitDef();
  return Def && Def->ModelTypes.Count() > 0 ? Def->GetModelKind() : -1;
}

// The regions within Radius land steps of Region (Region included), in the list's order;
// only Region itself without a map.
TIntList RegionsInRange(int32_t Region, int32_t Radius) {
  TIntList L;
  if (const TRegionDefs* Map = GetRegionDefs())
    Map->GetRegionsInRange(Region, L, Radius, true, nullptr);
  else
    L.AddInt(Region);
  return L;
}

// "|"-fields of a text, empty ones left out.
std::vector<std::string> Fields(const std::string& S) {
  std::vector<std::string> R;
  const int32_t N = CountFields(S, '|');
  // Fields are numbered from 1, hence the loop running from 1 to N inclusive.
  for (int32_t I = 1; I <= N; ++I) {
    std::string F = GetWord(S, I, '|', false);
    if (!F.empty()) R.push_back(F);
  }
  return R;
}

}  // namespace

// ---- abilities acting on the stack
// ---------------------------------------------------------------

namespace forcesrules {

// First of two steps. What is gathered here does not depend on a target, so one gathering can
// serve several calls of SelectLeaderAbilities. Without a leader the list comes back empty.
// Leaders are asked at scope 3, elements at scope 2.
void GatherLeaderAbilities(TGroup& G, int32_t Type, std::vector<TAbiSubU*>& Own) {
  Own.clear();
  if (TSubUnit* L = G.GetLeader()) L->GetAbilities(3, Type, &Own, true);
}

// An ability passes on any one of three tests: the terrain of the stack's start region, the area
// of that region, or the target's subtype. With a null Target only the first two can admit it.
// Unlike the element abilities, nothing is reduced to the best of a family: two abilities of one
// family both stay, in the order of Own.
void SelectLeaderAbilities(const TGroup& G, const std::vector<TAbiSubU*>& Own, const TModel* Target,
                           std::vector<TAbiSubU*>& List) {
  List.clear();
  if (Own.empty()) return;
  const int32_t Terrain = RegionTerrain(G.StartSubSpace);
  // Each ability is listed once, whichever of its tests it passes.
  for (TAbiSubU* A : Own) {
    const TAbiDef* D = A->Definition;
    if (D->MatchesTerrain(Terrain) || D->MatchesArea(G.StartSubSpace) ||
        (Target && D->MatchesTargetSubType(Target->SubType)))
      List.push_back(A);
  }
}

// Same gathering with the terrain taken from the stack's start region; the overload below lets the
// caller name another terrain.
void GatherElementAbilities(TGroup& G, int32_t Type, std::vector<TAbiSubU*>& Candidates,
                            std::vector<size_t>* Starts) {
  GatherElementAbilities(G, Type, RegionTerrain(G.StartSubSpace), Candidates, Starts);
}

void GatherElementAbilities(TGroup& G, int32_t Type, int32_t Terrain, std::vector<TAbiSubU*>& Candidates,
                            std::vector<size_t>* Starts) {
  Candidates.clear();
  if (Starts) {
    Starts->clear();
    Starts->reserve(static_cast<size_t>(G.Count()) + 1);  // one allocation, not one per doubling
  }
  std::vector<TAbiSubU*> Own;
  for (const auto& U : G) {
    // Pushed before any element is looked at, so a unit without abilities still gets its entry and
    // positions in Starts stay in step with positions in the stack.
    if (Starts) Starts->push_back(Candidates.size());
    for (const auto& E : *U) {
      // Most elements hold no ability of the kind at this scope, and asking such an element
      // reports nothing and lists nothing: it is passed over without the call.
      if (!forcesrules::HoldsAbility(*E, 2, Type)) continue;
      E->GetAbilities(2, Type, &Own, true);
      KeepTerrainAbilities(Own, Terrain, Candidates);
    }
  }
  // The extra entry closes the range of the last unit; it is why Count() + 1 places were reserved.
  if (Starts) Starts->push_back(Candidates.size());
}

// Narrows gathered candidates to one target, testing the subtypes an ability is aimed at rather
// than the ones it belongs to.
void SelectElementAbilities(std::span<TAbiSubU* const> Candidates, const TModel* Target,
                            std::vector<TAbiSubU*>& List) {
  SelectBestPerFamily(Candidates, Target, false, List);
}

// Appends to Candidates without clearing it, so calls for successive elements add up. The family
// range check matters beyond filtering: SelectBestPerFamily uses the family as an array index
// without testing it again.
void KeepTerrainAbilities(const std::vector<TAbiSubU*>& Own, int32_t Terrain, std::vector<TAbiSubU*>& Candidates) {
  for (TAbiSubU* A : Own) {
    const TAbiDef* D = A->Definition;
    if (D->MatchesTerrain(Terrain) && D->Family >= 0 && D->Family < AbiFamilyCount) Candidates.push_back(A);
  }
}

// Keeps at most one ability per family, the one of highest effective level. Levels 2, 3 and 3 in
// one family keep the second, because an equal level does not displace an earlier candidate. The
// result is ordered by family, not by candidate. A null Target skips the subtype test. List is
// cleared before Candidates is read, so it must not be the storage behind that span.
void SelectBestPerFamily(std::span<TAbiSubU* const> Candidates, const TModel* Target, bool OwnSubType,
                         std::vector<TAbiSubU*>& List) {
  List.clear();
  if (Candidates.empty()) return;
  std::array<TAbiSubU*, AbiFamilyCount> Best{};
  for (TAbiSubU* A : Candidates) {
    const TAbiDef* D = A->Definition;
    if (Target && !(OwnSubType ? D->MatchesOwnSubType(Target->SubType) : D->MatchesTargetSubType(Target->SubType)))
      continue;
    // No bounds check here: candidates must have passed KeepTerrainAbilities, which admits
    // families from 0 to AbiFamilyCount - 1.
    TAbiSubU*& Slot = Best[static_cast<size_t>(D->Family)];
    if (!Slot || A->EffLevel > Slot->EffLevel) Slot = A;
  }
  for (TAbiSubU* A : Best)
    if (A) List.push_back(A);
}

}  // namespace forcesrules

int32_t TGroup::GetElementAbilities(int32_t Type, std::vector<TAbiSubU*>& List, TSubUnit* Target) {
  const TModel* T = Target ? Target->GetModel() : nullptr;
  std::vector<TAbiSubU*> Candidates;
  forcesrules::GatherElementAbilities(*this, Type, Candidates);
  forcesrules::SelectElementAbilities(Candidates, T, List);
  return static_cast<int32_t>(List.size());
}

int32_t TGroup::GetLeaderAbilities(int32_t Type, std::vector<TAbiSubU*>& List, TSubUnit* Target) {
  const TModel* T = Target ? Target->GetModel() : nullptr;
  std::vector<TAbiSubU*> Own;
  forcesrules::GatherLeaderAbilities(*this, Type, Own);
  forcesrules::SelectLeaderAbilities(*this, Own, T, List);
  return static_cast<int32_t>(List.size());
}

// Leader abilities come first, element abilities after them. The elements need a vector of their
// own because the selection clears the list it is given and would wipe out the leader's part. The
// two parts are not compared, so a family may appear in both.
int32_t TGroup::GetAbilities(int32_t Type, std::vector<TAbiSubU*>& List, TSubUnit* Target) {
  GetLeaderAbilities(Type, List, Target);
  std::vector<TAbiSubU*> Elements;
  GetElementAbilities(Type, Elements, Target);
  List.insert(List.end(), Elements.begin(), Elements.end());
  return static_cast<int32_t>(List.size());
}

// Abilities at level 0 or below are passed over, so the result is null when the leader has none
// above that. On equal levels the first listed wins.
TAbiSubU* TGroup::GetBestLeaderAbility(int32_t Type, TSubUnit* Target) {
  std::vector<TAbiSubU*> List;
  GetLeaderAbilities(Type, List, Target);
  TAbiSubU* Best = nullptr;
  for (TAbiSubU* A : List)
    if (A->EffLevel > 0 && (!Best || A->EffLevel > Best->EffLevel)) Best = A;
  return Best;
}

// A stack stands still only if start and end agree in both spaces and the path has at most one
// entry. A path of two or more steps that leads back to its start therefore still counts as
// moving.
bool TGroup::IsMoving() const {
  return !(StartGameSpace == EndGameSpace && StartSubSpace == EndSubSpace && Path.Count() <= 1);
}

// Joins the nations led by the units' leaders into one text, each tag once, in order of first
// appearance and each followed by a bar, as in "A|B|". CalcCommandPoints searches this text for
// the tags of the units.
std::string TGroup::GetUnitsNationTags() {
  std::vector<std::string> Seen;
  std::string R;
  for (const auto& U : *this)
    for (const std::string& Tag : Fields(U->GetLeaderNations()))
      if (std::find(Seen.begin(), Seen.end(), Tag) == Seen.end()) {
        Seen.push_back(Tag);
        R += Tag + "|";
      }
  return R;
}

// ---- leaders
// -------------------------------------------------------------------------------------

TSubUnit* TGroup::GetLeader() {
  // The leader is worked out on demand. LeaderValid, not a null Leader, says whether that was
  // done: a stack without a leader keeps null as a valid answer.
  if (!LeaderValid) CalcLeader();
  return Leader;
}

// Walks all elements and keeps the prevailing leader so far. The first one must be able to lead
// the stack's kind; each later leader replaces the current one only if LeaderIsPrevalent says so.
// It recalculates even when LeaderValid is set, which callers use to get a fresh answer.
void TGroup::CalcLeader() {
  Leader = nullptr;
  const int32_t Kind = GetKind();
  for (const auto& U : *this) {
    for (const auto& E : *U) {
      if (!E->IsLeader()) continue;
      if (!Leader) {
        if (E->CanLeadKind(Kind)) Leader = E.get();
      } else if (E->LeaderIsPrevalent(Leader, Kind, true)) {
        // By role: the GHQ commander commands its GHQ stack whatever the ranks.
        Leader = E.get();
      }
    }
    // A stack made of a single leader-only unit takes that leader even if he cannot lead its kind;
    // otherwise a leader standing alone could leave the stack without one.
    if (!Leader && Count() == 1 && U->IsLeaderOnly()) Leader = U->Get(0);
  }
  LeaderValid = 1;
}

// Finds the unit by looking for the leader element in each, so it follows GetLeader and is null
// when there is no leader.
TUnit* TGroup::GetLeaderUnit() {
  TSubUnit* L = GetLeader();
  if (!L) return nullptr;
  for (const auto& U : *this)
    if (U->IndexOf(L) >= 0) return U.get();
  return nullptr;
}

// Rank -1 counts leaders of any rank. The rank is read from the unit's first element, and only
// after HasLeader has answered yes.
int32_t TGroup::CountLeaderUnits(int32_t Rank, bool OnlyLoneLeaders) {
  int32_t N = 0;
  for (const auto& U : *this)
    if (U->HasLeader() && (Rank == -1 || U->Get(0)->GetLeaderRank() == Rank) &&
        (!OnlyLoneLeaders || U->IsLeaderOnly()))
      ++N;
  return N;
}

int32_t TGroup::CountLeaderOnlyUnits() {
  int32_t N = 0;
  for (const auto& U : *this)
    if (U->IsLeaderOnly()) ++N;
  return N;
}

// An empty stack answers true, since no unit contradicts it.
bool TGroup::IsOnlyLeaders() {
  for (const auto& U : *this)
    if (!U->IsLeaderOnly()) return false;
  return true;
}

namespace {

// The positions of the units whose leader may be picked; Accept says whether a unit's leader
// passes the rank or command filter.
template <class TAccept>
std::vector<int32_t> LeaderCandidates(TGroup& G, TAccept Accept, bool SkipCommanding,
                                      bool AllowWithTroops, int32_t AKind, bool SkipChainUnits) {
  std::vector<int32_t> R;
  TUnit* Commanding = SkipCommanding ? G.GetLeaderUnit() : nullptr;
  TUnit* ChainUnit = nullptr;
  // The unit tying the stack into the chain: the tagged command unit in a GHQ, the linked unit in
  // an HQ. In other stacks it stays null, which matches no unit.
  if (SkipChainUnits)
    ChainUnit = G.IsGHQ() ? G.GetGHQCommandUnit() : (G.IsHQ() ? G.GetHQLinkUnit() : nullptr);
  for (int32_t I = 0; I < G.Count(); ++I) {
    TUnit* U = G.Get(I);
    TSubUnit* L = U->GetLeader();
    if (!L) continue;
    if (!AllowWithTroops && L->IsLeaderWithTroops()) continue;
    if (!Accept(*L) || !L->CanLeadKind(AKind)) continue;
    if (SkipChainUnits && U == ChainUnit) continue;
    // Leaving out the commanding unit also leaves out units that carry a GHQ link or tag, even
    // when another unit's leader commands the stack.
    if (SkipCommanding && (U == Commanding || U->HasGHQLink() || U->HasGHQTag())) continue;
    R.push_back(I);
  }
  return R;
}

// The random pick among those candidates, weighted by the leader's ratings when asked.
template <class TAccept>
TUnit* PickLeader(TGroup& G, TAccept Accept, bool SkipCommanding, bool WeightByRating,
                  bool AllowWithTroops, int32_t AKind, bool SkipChainUnits) {
  // The bag holds unit positions, not pointers. Rating sums of 6 and 2 enter with weights 6 and 2;
  // without weighting both enter with 1.
  TRandomBag Bag;
  for (int32_t I : LeaderCandidates(G, Accept, SkipCommanding, AllowWithTroops, AKind, SkipChainUnits))
    Bag.Add(I, WeightByRating ? G.Get(I)->GetLeader()->GetRatingSum() : 1, false);
  // MinInt is the bag's answer when there was nothing to draw, and becomes a null unit. It has to
  // be tested before the value is used as a position.
  const int32_t Drawn = Bag.Draw(false, false);
  return Drawn == MinInt ? nullptr : G.Get(Drawn);
}

bool IsRank3(TSubUnit& L) { return L.GetLeaderRank() == 3; }

}  // namespace

// The rank must match exactly, with -1 admitting all ranks. The pick draws at random, so code that
// only wants to know whether a candidate exists should not use it.
TUnit* TGroup::PickLeaderUnit(int32_t Rank, bool SkipCommanding, bool WeightByRating,
                              bool AllowWithTroops, int32_t AKind, bool SkipChainUnits) {
  return PickLeader(
      *this, [Rank](TSubUnit& L) { return Rank == -1 || L.GetLeaderRank() == Rank; },
      SkipCommanding, WeightByRating, AllowWithTroops, AKind, SkipChainUnits);
}

// Here the value is a lower bound, not an exact match: MinCommand 3 admits command 3 and above. -1
// switches the test off.
TUnit* TGroup::PickLeaderUnitByCommand(int32_t MinCommand, bool SkipCommanding, bool WeightByRating,
                                       bool AllowWithTroops, int32_t AKind, bool SkipChainUnits) {
  return PickLeader(
      *this, [MinCommand](TSubUnit& L) { return MinCommand == -1 || L.GetCommand() >= MinCommand; },
      SkipCommanding, WeightByRating, AllowWithTroops, AKind, SkipChainUnits);
}

int32_t TGroup::GetStrategicValue() {
  if (TSubUnit* L = GetLeader()) return L->GetStrategic();
  // Without a leader, the stack's best land (sea) detection stands in.
  const bool Land = GetKind() == 0;
  // Starting from 0 means the value stands at 0 for an empty stack. Any kind other than 0 is
  // measured by sea detection.
  int32_t Best = 0;
  for (const auto& U : *this)
    for (const auto& E : *U) Best = std::max(Best, Land ? E->DetectLand() : E->DetectSea());
  return Best;
}

// Activation matters only for stacks of kind 0, where the unit holding the leader decides. A stack
// without a leader counts as activated.
bool TGroup::IsActivated() {
  if (GetKind() != 0) return true;
  TUnit* U = GetLeaderUnit();
  return !U || U->Active != 0;
}

void TGroup::MarkUnitsActed() {
  for (const auto& U : *this) U->HasActed = 1;
}

// ---- command points
// ------------------------------------------------------------------------------

int32_t TGroup::GetCmdPointsAvailable() {
  // -1 marks a value not yet worked out. CalcCommandPoints fills both caches in one run, so asking
  // for either figure provides the other too.
  if (CmdPointsAvailableCache == -1) CalcCommandPoints();
  return CmdPointsAvailableCache;
}

int32_t TGroup::GetCmdPointsNeeded() {
  if (CmdPointsNeededCache == -1) CalcCommandPoints();
  return CmdPointsNeededCache;
}

// Works out both sides of the command balance. Available points are the command of one leader per
// unit, scaled for a stack outside the chain, capped, then raised by bonuses. Needed points are
// the costs of the units of the stack's kind, with a surcharge for foreign nations in a mixed
// stack. Results go into the caches only at the end.
void TGroup::CalcCommandPoints() {
  const int32_t Kind = GetKind();
  int32_t Available = 0;
  for (const auto& U : *this) {
    TSubUnit* L = U->GetLeader();
    if (L && L->CanLeadKind(Kind)) Available += L->GetCommand();
  }
  // A stack outside the chain gets a percentage of its points, except for kind 2. With a
  // coefficient of 50, 9 points become 4.5 and round to the even 4.
  if (IsPlainStack() && Kind != 2)
    Available = RoundHalfEven(Available * static_cast<double>(ldrOutOfChainCmdCoeff) / 100.0);
  // The cap binds the leaders' points but not the bonus: 30 points under a cap of 24 with a bonus
  // of 2 give 26. The support from a GHQ below is also added beyond the cap.
  Available = std::min(Available, GetCommandCap()) + GetLeaderCommandBonus(false, -1);
  // Support from the GHQ: an HQ looks to its parent, a GHQ to itself. It is skipped while loading.
  if ((IsHQ() || IsGHQ()) && !Loading) {
    TGroup* GHQ = IsHQ() ? GetParentGHQ() : this;
    if (GHQ) {
      // The GHQ's leader, and below its regions, are recalculated right before use rather than
      // taken as last stored. This means working out one stack's points also changes those fields
      // of its GHQ.
      GHQ->CalcLeader();
      if (TSubUnit* Commander = GHQ->GetGHQCommander()) {
        GHQ->CalcGHQRegions();
        // Support reaches the stack only inside the GHQ's command radius. CalcGHQRegions leaves
        // the list empty without a map, and then no support is given.
        if (GHQ->GHQRegions.Contains(StartSubSpace, false)) {
          Available += Commander->GetStrategic() + ldrGHQCommandModifier;
          TSubUnit* Chief = GHQ->GetChiefOfStaff();
          if (Chief && Chief->GetStrategic() >= ldrCommandGHQBonusCoSLvl)
            Available += ldrCommandGHQBonusCoSVal;
          Available += GHQ->GetLeaderCommandBonus(true, StartSubSpace);
        }
      }
    }
  }
  // Units of nations their commander does not lead cost more.
  std::string LeaderTags;
  static const std::string NoTag;
  const std::string* NationText = &NoTag;
  if (GetLeader() && !Loading) {
    // The text is kept in LeaderTags, declared outside this block, because NationText goes on
    // pointing at it until the costs are summed.
    LeaderTags = GetUnitsNationTags();
    NationText = &LeaderTags;
  } else if (const TFactionDef* Def = GetFactionDefOfGroup()) {
    NationText = &Def->CoopTag;
  }
  // Whether the units of the stack's kind are of more than one nation: a tag unlike the first.
  // Each unit's tag is noted (nil: not of the kind) for the sum below, which takes the notes
  // when these look-ups wrote nothing to the log: nothing between changes a unit or a
  // definition. Look-ups that reported are all made again there, as often as before. A stack
  // mostly holds a few units: the notes are kept on the stack (a larger one takes a list).
  constexpr int32_t Room = 32;
  // Left uninitialised on purpose of speed or not, its entries are safe to read only below N: the
  // next loop writes each of those, with null for a unit of another kind.
  const std::string* SmallTags[Room];
  std::vector<const std::string*> LargeTags;
  const std::string** Tags = SmallTags;
  const int32_t N = Count();
  if (N > Room) {
    LargeTags.resize(static_cast<size_t>(N));
    Tags = LargeTags.data();
  }
  const uint64_t Lines = LinesWritten;
  const std::string* FirstTag = nullptr;
  bool Mixed = false;
  for (int32_t I = 0; I < N; ++I) {
    const TUnit& U = *Get(I);
    Tags[I] = nullptr;
    if (UnitKind(U) != Kind) continue;
    const TUnitDef* Def = U.GetUnitDef();
    const std::string& Tag = Def ? Def->NationTag : NoTag;
    Tags[I] = &Tag;
    if (!FirstTag) FirstTag = &Tag;
    else if (!Mixed && Tag != *FirstTag) Mixed = true;
  }
  const bool Quiet = LinesWritten == Lines;
  int32_t Needed = 0;
  for (int32_t I = 0; I < N; ++I) {
    const TUnit* const U = Get(I);
    const std::string* Noted = Tags[I];
    if (!Quiet) {
      if (UnitKind(*U) != Kind) continue;
      const TUnitDef* Def = U->GetUnitDef();
      Noted = Def ? &Def->NationTag : &NoTag;
    } else if (!Noted) {
      continue;
    }
    // In a mixed stack led by "A|B|", a unit tagged C costing 3 adds 12 and one costing 0 adds 2,
    // while a unit tagged A or a support-only unit adds its plain cost.
    const std::string& Tag = *Noted;
    const int32_t Cost = U->GetCmdCost();
    // Units of one nation only cost their points: their tags and roles are not looked at.
    if (!Mixed || NationText->find(Tag) != std::string::npos || U->IsSupportOnly())
      Needed += Cost;
    else
      Needed += Cost == 0 ? NationMixCostFactor / 2 : Cost * NationMixCostFactor;
  }
  CmdPointsAvailableCache = Available;
  CmdPointsNeededCache = Needed;
}

// Differs from GetCmdPointsMargin: it adds the command of every suitable leader element, not one
// per unit, and applies no out-of-chain coefficient, cap or bonus. The two can give different
// answers for the same stack.
int32_t TGroup::GetCmdPointsBalance() {
  const int32_t Kind = GetKind();
  int32_t Sum = 0;
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (E->IsLeader() && E->CanLeadKind(Kind)) Sum += E->GetCommand();
  return Sum - GetCmdPointsNeeded();
}

int32_t TGroup::GetCmdPointsMargin() { return GetCmdPointsAvailable() - GetCmdPointsNeeded(); }

// Sums the plain costs of units of any kind, without the nation surcharge, so it is not simply the
// needed points less those of the HQ units.
int32_t TGroup::GetCmdCostWithoutHQ() {
  int32_t Sum = 0;
  for (const auto& U : *this)
    if (!U->IsHQ()) Sum += U->GetCmdCost();
  return Sum;
}

// The cap shrinks by the same coefficient, and with the same exemption for kind 2, as the points
// in CalcCommandPoints: a cap of 24 at 50 percent is 12. The two conditions should change
// together.
int32_t TGroup::GetCommandCap() {
  if (IsGHQ() || IsHQ() || GetKind() == 2) return ldrCommandCap;
  return RoundHalfEven(ldrCommandCap * static_cast<double>(ldrOutOfChainCmdCoeff) / 100.0);
}

// Needed points must exceed both figures, because bonuses can lift the available points above the
// cap.
bool TGroup::IsOverCommandCap() {
  return GetCmdPointsNeeded() > std::max(GetCommandCap(), GetCmdPointsAvailable());
}

// The penalty is the least of three figures: 5 per missing point, the missing share in percent,
// and the configured maximum. With 20 of 25 points, 5 missing give 25 but the share is 20, so 20
// applies; with 8 of 10 the first gives 10 and the share 20, so 10 applies. Returning early for no
// need also keeps the division from having a zero divisor.
int32_t TGroup::CalcCommandPenalty(bool WithExtra) {
  const int32_t A = GetCmdPointsAvailable() + (WithExtra ? ExtraCmdPoints : 0);
  const int32_t N = GetCmdPointsNeeded();
  if (N == 0 || A >= N) return 0;
  const int32_t P = 5 * (N - A);
  // With no points at all the missing share would be 100 percent, so only the other two limits are
  // compared.
  if (A == 0) return std::min(ldrMaxStackCmdPenalty, P);
  return std::min({RoundHalfEven(100 - A * 100.0 / N), P, ldrMaxStackCmdPenalty});
}

// Each ability of type 19 that passes adds parameter 0 plus its level less one: a base of 2 at
// level 3 gives 4. GHQOnly keeps those marked by parameter 1. RegionUID adds a test for
// theater-bound leader abilities, and -1 leaves that test out.
int32_t TGroup::GetLeaderCommandBonus(bool GHQOnly, int32_t RegionUID) {
  int32_t Bonus = 0;
  std::vector<TAbiSubU*> List;
  TSubUnit* L = GetLeader();
  GetLeaderAbilities(19, List, nullptr);
  for (const TAbiSubU* A : List) {
    if (GHQOnly && Param(A, 1) == 0) continue;
    if (Param(A, 2) == 1) {
      // Only the theater commander of the stack's theater, and only for a region of it.
      const TArea* Theater = Areas ? Areas->GetGrandArea(StartSubSpace) : nullptr;
      // A missing Areas leaves Theater null and ends here, so the look-up for the other region
      // below can rely on Areas being set.
      if (!Theater || !Faction || Faction->GetAreaCommander(Theater->UID) != L) continue;
      if (RegionUID >= 0) {
        const TArea* Other = Areas->GetGrandArea(RegionUID);
        if (!Other || Other->UID != Theater->UID) continue;
      }
    }
    // Parameters 4 and 5 tie the bonus to a role: commander of the GHQ, or leader of a linked unit
    // in it. Outside a GHQ both look-ups give null, which never equals the leader, so such
    // abilities add nothing there.
    if (Param(A, 4) == 1 && GetGHQCommander() != L) continue;
    if (Param(A, 5) == 1 && GetGHQLinkLeader() != L) continue;
    Bonus += Param(A, 0) + A->EffLevel - 1;
  }
  // A table indexed by ability type spares the walk through the elements when the stack has none
  // of this type. Its size is tested first so that the index stays in range.
  if (HasAbilityOfType.size() <= 19 || !HasAbilityOfType[19]) return Bonus;
  GetElementAbilities(19, List, nullptr);
  for (const TAbiSubU* A : List) {
    if (GHQOnly && Param(A, 1) != 1) continue;
    Bonus += Param(A, 0) + A->EffLevel - 1;
  }
  return Bonus;
}

// ---- HQ and GHQ stacks
// ---------------------------------------------------------------------------

TGroup* TGroup::GetParentGHQ() {
  // The parent is another stack of the faction: one that has left the faction's list is none.
  if (ParentGHQ && (!Faction || Faction->Groups.IndexOf(ParentGHQ) < 0)) ParentGHQ = nullptr;
  // A stack without a leader has no parent for its callers, though the ParentGHQ field stays set.
  // Code should ask this method rather than read the field, which may also hold a stack no longer
  // in the faction until the check above clears it.
  return ParentGHQ && GetLeader() ? ParentGHQ : nullptr;
}

bool TGroup::IsHQ() { return GetParentGHQ() != nullptr; }

// Both must be HQs; without that test two stacks with no parent would compare equal through their
// null parents.
bool TGroup::HasSameGHQ(TGroup* Other) {
  return Other && IsHQ() && Other->IsHQ() && GetParentGHQ() == Other->GetParentGHQ();
}

const TFactionDef* TGroup::GetFactionDefOfGroup() const {
  return Faction ? Faction->GetFactionDef() : nullptr;
}

// The first tagged unit decides and the search stops there. The index stays -1 without a tag or
// without a faction definition.
void TGroup::CalcGHQIndex() {
  GHQIndex = -1;
  for (const auto& U : *this)
    if (U->HasGHQTag()) {
      if (const TFactionDef* Def = GetFactionDefOfGroup()) GHQIndex = Def->FindGHQIndex(U->GHQTag);
      return;
    }
}

// Starts from the faction's tag. The nation of the first model of family 0 replaces it when the
// stack holds an element of family 11, or under command chain rule 1 even without one. CanFormGHQ
// compares the result with the nations of the available GHQs.
std::string TGroup::GetNationText() {
  const TFactionDef* Def = GetFactionDefOfGroup();
  std::string Text = Def ? Def->FactionTag : std::string();
  bool GHQFamily = false;
  const TModel* LeaderModel = nullptr;
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel()) {
        if (M->Family == 11) GHQFamily = true;
        if (M->Family == 0 && !LeaderModel) LeaderModel = M;
      }
  if ((GHQFamily || rulCommandChain == 1) && LeaderModel) Text = LeaderModel->NationTag;
  return Text;
}

// The outputs are reset first, so a stack that is no GHQ hands back empty texts and region 0
// rather than the caller's old values.
void TGroup::GetGHQInfo(std::string& Nation, std::string& GHQName, std::string& Extra,
                        int32_t& RegionUID) {
  Nation.clear();
  GHQName.clear();
  Extra.clear();
  RegionUID = 0;
  const TFactionDef* Def = GetFactionDefOfGroup();
  if (IsGHQ() && Def) Def->GetGHQ(GHQIndex, Nation, GHQName, Extra, RegionUID);
}

std::string TGroup::GetGHQName() {
  std::string Nation, GHQName, Extra;
  int32_t Region = 0;
  GetGHQInfo(Nation, GHQName, Extra, Region);
  return GHQName;
}

TUnit* TGroup::GetGHQCommandUnit() {
  if (!IsGHQ()) return nullptr;
  for (const auto& U : *this)
    if (U->HasGHQTag()) return U.get();
  return nullptr;
}

TSubUnit* TGroup::GetGHQCommander() {
  TUnit* U = GetGHQCommandUnit();
  return U ? U->GetLeader() : nullptr;
}

// The first linked unit settles the answer, even if it has no leader, in which case the result is
// null.
TSubUnit* TGroup::GetGHQLinkLeader() {
  if (!IsGHQ()) return nullptr;
  for (const auto& U : *this)
    if (U->HasGHQLink()) return U->GetLeader();
  return nullptr;
}

// The chief is the most senior suitable leader outside the tagged command unit, a lower number
// being more senior. Seniorities 4, 2 and 2 give the second leader, as equals do not replace.
// There is no chief without a GHQ commander.
TSubUnit* TGroup::GetChiefOfStaff() {
  if (!IsGHQ() || !GetGHQCommander()) return nullptr;
  const int32_t Kind = GetKind();
  TSubUnit* Best = nullptr;
  int32_t BestSeniority = 999;
  for (const auto& U : *this) {
    if (U->HasGHQTag()) continue;
    for (const auto& E : *U)
      if (E->IsLeader() && E->CanLeadKind(Kind)) {
        const int32_t S = E->GetSeniority();
        if (S < BestSeniority) {
          BestSeniority = S;
          Best = E.get();
        }
      }
  }
  return Best;
}

TUnit* TGroup::GetHQLinkUnit() {
  if (!IsHQ()) return nullptr;
  for (const auto& U : *this)
    if (U->HasGHQLink()) return U.get();
  return nullptr;
}

// The coefficient is a percentage of the commander's strategic rating. Rating 5 at 150 percent
// gives 7.5, rounded to 8; a bonus of 1 makes 9, which is then held between the minimum and the
// cap of 12. The flag chooses between two sets of settings. Without a commander the radius is 0.
int32_t TGroup::GetGHQRadius(bool CommandRadius) {
  TSubUnit* Commander = GetGHQCommander();
  if (!Commander) return 0;
  const int32_t Min = CommandRadius ? ldrGHQStackMinRange : ldrGHQStackActnMinRange;
  const int32_t Coeff = CommandRadius ? ldrGHQStackCoeffRange : ldrGHQStackActnCoeffRange;
  const int32_t Bonus = CommandRadius ? ldrGHQStackBonusRange : ldrGHQStackActnBonusRange;
  const int32_t R = std::max(
      Min, RoundHalfEven(Commander->GetStrategic() * static_cast<double>(Coeff) / 100.0) + Bonus);
  return std::min(R, CommandRadiusCap);
}

// The old list is dropped before the tests, so a stack that stopped being a GHQ keeps no regions.
void TGroup::CalcGHQRegions() {
  GHQRegions.Clear();
  if (!IsGHQ()) return;
  if (const TRegionDefs* Map = GetRegionDefs())
    Map->GetRegionsInRange(StartSubSpace, GHQRegions, GetGHQRadius(true), true, nullptr);
}

// Two slots per point of strategic rating, plus 3, plus 2 more for a seniority of 1 or 2: rating 4
// and seniority 1 give 8 + 3 + 2 = 13. The leader is recalculated first instead of trusting the
// stored one.
int32_t TGroup::GetMaxHQSlots() {
  if (!IsGHQ()) return 0;
  CalcLeader();
  TSubUnit* L = GetLeader();
  if (!L) return 0;
  return L->GetStrategic() * 200 / 100 + 3 + (L->GetSeniority() <= 2 ? 2 : 0);
}

// Counts the HQs as last listed by ListAttachedHQs, so that list must be current. More HQs than
// slots gives 0, not a negative number.
int32_t TGroup::GetFreeHQSlots() {
  return std::max(0, GetMaxHQSlots() - static_cast<int32_t>(AttachedHQs.size()));
}

// Rebuilds ParentGHQ from the texts on the units: the GHQLink of the leader's unit is matched
// against the GHQTag of units in the faction's other stacks. ParentGHQ stays null if no tag
// matches.
void TGroup::FindParentGHQ(bool Relist) {
  ParentGHQ = nullptr;
  TSubUnit* L = GetLeader();
  TUnit* LU = GetLeaderUnit();
  if (!L || !LU) return;
  // The link must sit on the leader's unit, so when command has passed to another unit it is moved
  // there. If several units carry links, all are cleared and the last one's remains.
  if (!LU->HasGHQLink())
    for (const auto& U : *this)
      if (U.get() != LU && U->HasGHQLink()) {
        LU->GHQLink = U->GHQLink;
        U->GHQLink.clear();
      }
  // Leaders below rank 2 cannot hold an HQ: the link is erased, not just ignored, so a later
  // promotion does not restore it.
  if (L->GetLeaderRank() < 2) {
    LU->GHQLink.clear();
    return;
  }
  if (!LU->HasGHQLink() || !Faction) return;
  for (const auto& G : Faction->Groups) {
    if (G.get() == this) continue;
    for (const auto& U : *G)
      if (U->GHQTag == LU->GHQLink) {
        ParentGHQ = G.get();
        // Done after ParentGHQ is set, since the parent's listing finds its HQs through that
        // field.
        if (Relist) G->ListAttachedHQs();
        return;
      }
  }
}

// Reads the children's ParentGHQ fields, so FindParentGHQ must have run on them first. The list
// holds plain pointers to stacks owned by the faction and needs rebuilding when attachments
// change.
void TGroup::ListAttachedHQs() {
  AttachedHQs.clear();
  if (!IsGHQ() || !Faction) return;
  for (const auto& G : Faction->Groups)
    if (G.get() != this && G->ParentGHQ == this) AttachedHQs.push_back(G.get());
}

// Appends to List unless Clear is set. Stacks come in the order of the regions, then in the
// faction's order within a region. If an exception is caught, the stacks found up to then stay in
// the list.
void TGroup::GetChildHQStackListInRadius(int32_t RegionUID, std::vector<TGroup*>& List, bool Clear,
                                         int32_t Radius) {
  try {
    if (Clear) List.clear();
    if (!IsGHQ() || !Faction) return;
    const TIntList Regions = RegionsInRange(RegionUID, Radius);
    for (int32_t I = 0; I < Regions.Count(); ++I) {
      const int32_t R = Regions.GetInt(I);
      for (const auto& G : Faction->Groups)
        if (G->StartSubSpace == R && G->IsHQ() && G->GetParentGHQ() == this)
          List.push_back(G.get());
    }
  } catch (const std::exception& E) {
    Log({"TGroup.GetChildHQStackListInRadius", "Exception caught:", UID, GetName(), E.what()},
        sevCritical, true, false, 0);
  }
}

// Asks for a land stack outside the chain, a leader of rank 2 or more and a free slot in the
// faction. Unless AllowCombined is set, the leader's unit must also have nothing combined with it.
bool TGroup::CanBecomeHQ(bool AllowCombined) {
  TSubUnit* L = GetLeader();
  if (!L || GetKind() != 0 || IsGHQ() || IsHQ()) return false;
  if (!Faction || Faction->GetFreeHQSlots(true) <= 0 || L->GetLeaderRank() < 2) return false;
  TUnit* LU = GetLeaderUnit();
  return AllowCombined || (LU && LU->GetCombinedCount() == 0);
}

// Returns 0 on success, 1 if the stack does not qualify, 2 if no GHQ was found and 3 after an
// exception. With a null GHQ the faction is asked for the nearest one. Passing CanBecomeHQ also
// ensures that the leader and the faction used below exist.
int32_t TGroup::CreateHQStack(TGroup* GHQ, bool AllowCombined, bool SameNationOnly) {
  try {
    if (!CanBecomeHQ(AllowCombined)) return 1;
    if (!GHQ) {
      const TModel* M = GetLeader()->GetModel();
      GHQ = Faction->GetNearestHQGroup(StartSubSpace, M ? M->NationTag : std::string(),
                                       SameNationOnly);
    }
    if (!GHQ) return 2;
    // Attachment is recorded as the GHQ's name on the leader's unit; FindParentGHQ is what turns
    // that name into a ParentGHQ pointer.
    GetLeaderUnit()->GHQLink = GHQ->GetGHQName();
    Update(updMove);
    if (!EditorMode) UpdateName();
    return 0;
  } catch (const std::exception& E) {
    Log({"TGroup.CreateHQStack", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return 3;
  }
}

void TGroup::DetachFromGHQ() {
  if (!IsHQ()) return;
  // Remembered before the links go, so the former parent can still be told to rebuild its list at
  // the end.
  TGroup* Former = ParentGHQ;
  if (TUnit* LU = GetLeaderUnit()) LU->GHQLink.clear();
  // Clearing the leader's unit alone would not be enough: FindParentGHQ moves a link found on
  // another unit to the leader's and would attach the stack again.
  for (const auto& U : *this)
    if (U->HasLeader()) U->GHQLink.clear();
  Update(updMove);
  if (Former) Former->ListAttachedHQs();
}

// Partners are an HQ under the same parent, this stack's own GHQ, or an HQ attached to this stack.
// The test that Parent is set keeps two stacks without a parent from passing as siblings.
bool TGroup::HasChainPartnerInRegion(int32_t RegionUID) {
  if (!Faction) return false;
  TGroup* Parent = GetParentGHQ();
  for (const auto& G : Faction->Groups) {
    if (G.get() == this || G->StartSubSpace != RegionUID) continue;
    if (!G->IsGHQ() && !G->IsHQ()) continue;
    TGroup* TheirParent = G->GetParentGHQ();
    if ((Parent && TheirParent == Parent) || G.get() == Parent || TheirParent == this) return true;
  }
  return false;
}

// Posture 0 is handed only to HQs that are activated, unless Force is set; any other posture goes
// to all attached HQs in range.
void TGroup::SharePostureWithChildHQs(int32_t Radius, bool Force) {
  if (!IsGHQ() || !Faction) return;
  const TIntList Regions = RegionsInRange(StartSubSpace, Radius);
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    const int32_t R = Regions.GetInt(I);
    for (const auto& G : Faction->Groups)
      if (G->StartSubSpace == R && G->IsHQ() && G->GetParentGHQ() == this &&
          (Posture != 0 || G->IsActivated() || Force))
        G->Posture = Posture;
  }
}

// Rebuilds the derived chain data from the tags and links, then drops those whose leaders no
// longer qualify. The second pass derives everything again after the first may have cleared some.
// The order counts: parents are found before the attached HQs are listed.
void TGroup::UpdateCommandChain() {
  for (int32_t Pass = 0; Pass < 2; ++Pass) {
    CalcGHQIndex();
    if (Faction) Faction->UpdateAvailableGHQs();
    CalcGHQRegions();
    FindParentGHQ(true);
    ListAttachedHQs();
    // While loading, the data is derived but no tag or link is dropped.
    if (Loading) continue;
    if (IsGHQ()) {
      TUnit* CU = GetGHQCommandUnit();
      TSubUnit* L = CU ? CU->GetLeader() : nullptr;
      const bool Qualifies = CU && L && L->GetLeaderRank() >= 3 &&
                             (CU->HasElementOfFamily(11) || rulCommandChain == 1);
      if (CU && !Qualifies) {
        // A command unit that lost its leader drops the tag, and the HQs attached go with it.
        CU->GHQTag.clear();
        // A copy is needed because DetachFromGHQ makes the former parent rebuild AttachedHQs,
        // which would change the list during the loop.
        const std::vector<TGroup*> Attached = AttachedHQs;
        GHQIndex = -1;
        AttachedHQs.clear();
        for (TGroup* H : Attached) H->DetachFromGHQ();
      }
    }
    // An HQ needs a linked unit whose leader has rank 2 or more, against rank 3 for the command
    // unit of a GHQ.
    if (IsHQ()) {
      TUnit* LU = GetHQLinkUnit();
      TSubUnit* L = LU ? LU->GetLeader() : nullptr;
      if (!LU || !L || L->GetLeaderRank() < 2) DetachFromGHQ();
    }
  }
}

// ---- activation ----------------------------------------------------------------------------------

int32_t TGroup::GetFixChance() {
  const TRegion* View = pStartRegion();
  const int32_t Control = View ? View->Control : 0;
  // Control lowers the chance in proportion: control 80 with a setting of 50 takes off 40 and
  // leaves 60, and a partial supply setting of 15 then leaves 45. The division drops fractions.
  // Without a region view, control counts as 0. The result is not clamped here.
  int32_t Chance = 100 - Control * fixHARuleChanceMC / 100;
  const int32_t Supply = GetSupplyStatus();
  if (Supply == 1) Chance -= fixHARuleChancePartSupply;
  else if (Supply == 2) Chance -= fixHARuleChanceNoSupply;
  return Chance;
}

// Only units led by a non-naval leader may roll, and only on land with the activation rule on and
// outside the tutorial; the rest become active at once. The same loop resets HasActed and settles
// the cost of formations.
void TGroup::CalcActivation() {
  const TRegionDefs* Map = GetRegionDefs();
  const bool LandRegion = Map && Map->IsLand(StartSubSpace);
  const bool Tutorial = GameWorld && GameWorld->IsTutorial;
  for (const auto& U : *this) {
    const TSubUnit* L = U->GetLeader();
    if (L && !L->IsNavalLeader()) {
      if (!LandRegion || Tutorial || rulActivationLevel == 0)
        U->Active = 1;
      else
        U->RollActivation(false);
    } else {
      U->Active = 1;
    }
    U->HasActed = 0;
    if (U->FormationLevel >= 1 && U->FormationLevel <= 3) {
      // A formation is paid for once: the flag keeps later calls from charging it again.
      if (U->FormationPaid == 1 || !Faction) continue;
      // All three stocks must cover their cost before any is charged, so there is no partial
      // payment; otherwise an event reports the formation as unfinished.
      if (Faction->GetMoney() >= combCostMoney && Faction->GetWSU() >= combCostWSU &&
          Faction->GetConscript() >= combCostConsc) {
        U->FormationPaid = 1;
        Faction->ChangeAssetStock(astMoney, -combCostMoney);
        Faction->ChangeAssetStock(astWSU, -combCostWSU);
        Faction->ChangeAssetStock(astConscript, -combCostConsc);
      } else {
        Faction->Events.MakeCombiUnfinishedEvent(U->GetName(), StartSubSpace);
      }
    } else {
      // Outside levels 1 to 3 the flag is reset, so a unit that reaches them again has to pay
      // again.
      U->FormationPaid = 0;
    }
  }
  // Must follow the loop, since IsActivated reads the Active flags just set. The dice come last in
  // the condition, so no number is drawn unless the other tests hold. Units already fixed keep
  // their FixType.
  if (rulActivationLevel == 2 && GetKind() == 0 && !IsActivated() && Dice(100) <= GetFixChance())
    for (const auto& U : *this)
      if (!U->IsFixed()) U->FixType = 1;
}

// ---- forming and dismissing GHQ stacks -----------------------------------------------------------

namespace {

TUnit* FirstTaggedUnit(TGroup& G) {
  for (const auto& U : G)
    if (U->HasGHQTag()) return U.get();
  return nullptr;
}

}  // namespace

bool TGroup::CanFormGHQ(bool AllowExistingGHQ) {
  if (!Faction) return false;
  const TFactionDef* Def = GetFactionDefOfGroup();
  const std::string Nation = GetNationText();
  bool Listed = false;
  // One available GHQ of the stack's nation is enough, and the loop stops at the first. Without a
  // faction definition nothing is listed and the answer is no.
  for (int32_t I = 0; Def && I < Faction->AvailableGHQs.Count() && !Listed; ++I) {
    std::string Tag, GHQName, Extra;
    int32_t Region = -1;
    Def->GetGHQ(Faction->AvailableGHQs.GetInt(I), Tag, GHQName, Extra, Region);
    Listed = Tag == Nation;
  }
  if (!Listed) return false;
  if (GetKind() != 0 || !(HasFamily(11) || rulCommandChain == 1)) return false;
  if (Faction->GetFreeHQSlots(false) <= 0 || (IsGHQ() && !AllowExistingGHQ) || IsHQ()) return false;
  // A unit whose leader of rank 3 may lead land forces, a leader with troops left out (and,
  // for a GHQ under the simple chain of command, the commanding and chain units). Whether
  // there is one is asked without drawing: the interface asks this as often as the rules,
  // and the shared generator must not be spent on it.
  const bool SkipChain = IsGHQ() && rulCommandChain == 1 && AllowExistingGHQ;
  return !LeaderCandidates(*this, IsRank3, SkipChain, false, 0, SkipChain).empty();
}

// Gives the stack a GHQ name and marks the unit bearing it. Under command chain rule 2 that unit
// is an HQ unit merged with a leader's unit; otherwise it is the leader's unit alone. The result
// is true only once the tag has been set.
bool TGroup::CreateGHQStack(int32_t AGHQIndex, bool ReuseTaggedUnit) {
  if (!GetLeaderUnit()) return false;
  bool Result = false;
  try {
    // Split before the search below, which wants an HQ unit without a leader and a leader's unit
    // without an HQ element: a unit holding both would fit neither role.
    if (TUnit* Tagged = FirstTaggedUnit(*this)) Tagged->Uncombine(false, false);
    const int32_t Kind = GetKind();
    TUnit* HQUnit = nullptr;
    TUnit* CommandUnit = nullptr;
    for (const auto& U : *this) {
      const bool GHQFamily = U->HasElementOfFamily(11);
      const TSubUnit* L = U->GetLeader();
      if (!HQUnit && GHQFamily && !L && !U->HasGHQTag()) HQUnit = U.get();
      if (!CommandUnit && !GHQFamily && L && L->GetLeaderRank() >= 3 && L->CanLeadKind(Kind) &&
          !U->HasGHQTag())
        CommandUnit = U.get();
    }
    // Held until after the catch block, so the lock is released on failure as well and the closing
    // Update runs with it off.
    UpdateLocked = 1;
    bool Reused = false;
    std::string GHQName;
    if (!HQUnit && CommandUnit && ReuseTaggedUnit)
      if (TUnit* Tagged = FirstTaggedUnit(*this)) {
        HQUnit = Tagged;
        // The name is copied before the split, so it is still at hand for tagging the bearer
        // whatever the split does to the unit's tag.
        GHQName = Tagged->GHQTag;
        Tagged->Uncombine(false, false);
        Reused = true;
      }
    bool Go = Reused || (Faction && Faction->AvailableGHQs.Count() > 0 && CanFormGHQ(false));
    // Under the full chain of command both units are needed; their lack is written down
    // whatever the test above found.
    if (rulCommandChain == 2 && (!HQUnit || !CommandUnit)) {
      Log({"TGroup.CreateGHQStack", "Erroneous logic while creating the GHQ in group (1)", UID,
           GetName()},
          FullDebug ? sevError : sevReport, true, false, 0);
      Go = false;
    }
    if (Go) {
      if (rulCommandChain == 2) {
        // Copied before the merge, so the combined unit keeps the activation of the leader's unit.
        HQUnit->Active = CommandUnit->Active;
        HQUnit->CombineWith(CommandUnit, true, true);
        CommandUnit = nullptr;
      }
      if (!Reused) {
        const TFactionDef* Def = GetFactionDefOfGroup();
        // The requested entry is used only if it is still available; otherwise the nearest one for
        // the stack's nation is taken. A reused GHQ skips this and keeps its name.
        int32_t Entry = Faction->AvailableGHQs.Contains(AGHQIndex, false) ? AGHQIndex : -1;
        if (Entry == -1) Entry = Faction->GetNearestAvailableGHQ(StartSubSpace, GetNationText());
        if (Entry == -1 || !Def) {
          Go = false;
        } else {
          std::string Tag, Extra;
          int32_t Region = -1;
          Def->GetGHQ(Entry, Tag, GHQName, Extra, Region);
        }
      }
      TUnit* Bearer = rulCommandChain == 2 ? HQUnit : CommandUnit;
      if (Go && Bearer) {
        Bearer->SetName(GHQName);
        // The tag is the GHQ's name, the same text CreateHQStack writes into GHQLink, and that
        // equality is what attaches HQs to this stack.
        Bearer->GHQTag = GHQName;
        SetName(GHQName);
        Result = true;
      }
    }
  } catch (const std::exception& E) {
    Log({"TGroup.CreateGHQStack", "Exception caught:", E.what()}, sevCritical, true, false, 0);
  }
  UpdateLocked = 0;
  Update(updMove);
  if (Faction) Faction->UpdateAvailableGHQs();
  return Result;
}

// The unit is found first and changed after the loop, so the stack is not being walked while the
// unit is split. Under rule 2 the merged unit is taken apart; otherwise only the tag is cleared,
// since nothing was merged.
void TGroup::DismissGHQ() {
  TUnit* Taken = nullptr;
  for (const auto& U : *this)
    if (U->HasGHQTag() && (U->CanUncombine() || rulCommandChain == 1)) {
      Taken = U.get();
      break;
    }
  if (!Taken) return;
  if (rulCommandChain == 2) {
    Taken->Uncombine(false, true);
    return;
  }
  Taken->ClearGHQTag();
  if (Taken->Count() > 0) Taken->Get(0)->Name = Taken->GetName();
  Update(updMove);
}

// ---- coordination of a GHQ and its HQ stacks -------------------------------------------------------

int32_t TGroup::GetPowerWithChildHQs(int32_t Radius) {
  // The stack's own power counts in any case; a stack that is no GHQ gets an empty list of
  // children and returns just that.
  int32_t Power = GetPower();
  std::vector<TGroup*> Children;
  GetChildHQStackListInRadius(StartSubSpace, Children, true, Radius);
  for (TGroup* G : Children) Power += G->GetPower();
  return Power;
}

// Copies destination, path and special order 13 to the attached HQs standing in the same region.
// Fixed or static stacks are left alone, as are HQs elsewhere.
void TGroup::ShareOrdersWithChildHQs() {
  if (!IsGHQ() || !HasSpecOrder(13) || !Faction) return;
  const int32_t MainMap = GameWorld ? GameWorld->MainMapUID : 0;
  for (const auto& G : Faction->Groups) {
    if (G.get() == this || G->StartSubSpace != StartSubSpace) continue;
    if (G->GetParentGHQ() != this || G->IsFixedOrStatic(true, 0)) continue;
    // Editing is raised while destination and path are replaced together, and lowered once they
    // agree.
    G->Editing = 1;
    G->EndGameSpace = MainMap;
    G->EndPosX = EndPosX;
    G->EndPosY = EndPosY;
    G->SetEndSubSpace(EndSubSpace);
    G->Path.CopyFrom(Path);
    G->Editing = 0;
    // A stack without combat units keeps its own posture.
    if (G->CountCombatUnits() > 0) G->Posture = Posture;
    G->SetSpecOrder(13, true, true);
    // -1 means no interception; in that case the HQ's own interception target is left as it is.
    if (InterceptFactionUID != -1) {
      G->InterceptFactionUID = InterceptFactionUID;
      G->InterceptUnitUID = InterceptUnitUID;
    }
  }
}

// Makes related stacks leaving one region for the same next region arrive together by delaying the
// faster ones. Steps of 3 and 5 days with waits of 0 and 1 make the longest 6: the first stack
// gets a wait of 3, the second already needs 6 and is untouched.
void TGroup::SyncCoordinatedMove() {
  try {
    if (!(IsGHQ() || IsHQ()) || !HasSpecOrder(13) || !IsMoving() || !Faction) return;
    const int32_t Next = GetNextSubSpaceUID();
    TGroup* Parent = GetParentGHQ();
    std::vector<TGroup*> Partners;
    for (const auto& P : Faction->Groups) {
      TGroup* G = P.get();
      if (G->StartSubSpace != StartSubSpace || !G->IsMoving()) continue;
      TGroup* TheirParent = G->GetParentGHQ();
      // Siblings count only if they carry order 13 themselves; the stack's parent and its own HQs
      // are taken without that test.
      const bool Related = G == this || G == Parent || TheirParent == this ||
                           (Parent && TheirParent == Parent && G->HasSpecOrder(13));
      if (Related && G->GetNextSubSpaceUID() == Next) Partners.push_back(G);
    }
    // The days each partner still needs for the step, waiting included.
    std::vector<int32_t> Step(Partners.size());
    int32_t Longest = 0;
    for (size_t I = 0; I < Partners.size(); ++I) {
      Step[I] = Partners[I]->GetPathCost(false, 1, nullptr);
      Longest = std::max(Longest, Step[I] + Partners[I]->WaitDelay);
    }
    if (Longest <= 0) return;
    for (size_t I = 0; I < Partners.size(); ++I)
      if (Step[I] + Partners[I]->WaitDelay < Longest) {
        Partners[I]->SetSpecOrder(11, true, true);
        // Replaces the old wait instead of adding to it, because Longest already includes waiting:
        // step plus new wait equals Longest exactly.
        Partners[I]->WaitDelay = Longest - Step[I];
      }
  } catch (const std::exception& E) {
    Log({"THost.MoveGroups", "Exception caught:", E.what(), UID, GetName()}, sevError, true, false,
        0);
  }
}
