// Small read-mostly questions asked of a stack (unit picks, averages, sound code, sea-class
// and nation-tag tests) and two player commands: entering the city, and leaders lost by
// death after a battle.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UStackCounts.h"
#include "regions/URegion.h"

namespace {

// The move class of a unit's main element (its first combat element, else its first).
int32_t UnitMoveClass(const TUnit& U) {
  const TSubUnit* E = U.GetFirstCombatSubUnit();
  // A unit without a combat element is judged by its first one; with no element or no model the
  // answer is -1, which matches none of the classes tested below.
  if (!E && U.Count() > 0) E = U.Get(0);
  const TModel* M = E ? E->GetModel() : nullptr;
  return M ? M->MoveType : -1;
}

bool IsLeaderlessShip(const TUnit& U) { return U.GetKind() == 2 && !U.HasLeader(); }

// The kind of a unit definition's first model; -1 for none.
int32_t ModelKindOfDef(const TUnitDef* D) { return D && D->ModelTypes.Count() > 0 ? D->GetModelKind() : -1; }

// Whether Tag followed by "|" stands anywhere in S, as S.find(Tag + "|") answers.
bool HasBarredTag(const std::string& S, const std::string& Tag) {
  // A hit not followed by the bar is passed over and the search resumes one character on. For the
  // tag FRA in "FRAX|FRA|", the hit at 0 fails and the one at 5 succeeds.
  for (size_t P = S.find(Tag); P != std::string::npos; P = S.find(Tag, P + 1))
    if (P + Tag.size() < S.size() && S[P + Tag.size()] == '|') return true;
  return false;
}

// The plain mean over elements, each weighing the same whatever its hits. Missing terrain or a
// stack with no element that counts gives 0.
double TerrainFireMean(TGroup& G, int32_t RegionUID, bool Attacker) {
  const TRegionDefs* Map = GetRegionDefs();
  const TTerrainDef* T =
      Map && RegionUID >= 0 && RegionUID < Map->Count() ? Map->GetTerrainDef(RegionUID) : nullptr;
  if (!T) return 0;
  const int32_t W = WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
  double Sum = 0;
  int32_t N = 0;
  for (const auto& U : G)
    for (const auto& E : *U) {
      const TModel* M = E->GetModel();
      if (!M || E->IsLeaderOnly() || M->SubType == 5) continue;
      Sum += Attacker ? T->GetATKFire(W, M->SubType, 1) : T->GetDEFFire(W, M->SubType, 1);
      ++N;
    }
  return Sum / std::max(1, N);
}

}  // namespace

// On a tie the unit standing first in the stack is kept; an empty stack gives nullptr.
TUnit* TGroup::GetToughestUnit() const {
  TUnit* Best = nullptr;
  for (const auto& U : *this)
    if (!Best || U->GetHits(false) > Best->GetHits(false)) Best = U.get();
  return Best;
}

TUnit* TGroup::GetStrongestUnit(bool SkipFixed) const {
  TUnit* Best = nullptr;
  int32_t BestPower = 0;
  for (const auto& U : *this) {
    if (SkipFixed && U->IsFixed()) continue;
    const int32_t P = U->GetPower();
    // The test for no best yet lets the first eligible unit win even with a power of 0, so nullptr
    // means that no unit was eligible.
    if (!Best || P > BestPower) {
      Best = U.get();
      BestPower = P;
    }
  }
  return Best;
}

namespace {

// The average of the health percentages Perc gives the stack's units, lone leaders and units of
// sub-type 5 left out; 100 without any.
template <class TPerc>
int32_t AvgHealthOf(const TGroup& G, TPerc Perc) {
  int32_t Sum = 0, N = 0;
  for (const auto& U : G) {
    if (U->IsLeaderOnly() || U->GetSubTypeCached() == 5) continue;
    Sum += Perc(*U);
    ++N;
  }
  return N == 0 ? 100 : RoundHalfEven(static_cast<double>(Sum) / N);
}

}  // namespace

int32_t TGroup::GetAvgHealthPerc(bool FullHits) const {
  // The flag is passed on inverted: FullHits true calls GetHitsPercent with false.
  return AvgHealthOf(*this, [FullHits](const TUnit& U) { return U.GetHitsPercent(!FullHits); });
}

int32_t forcesrules::TNominalHits::Of(const TUnit& U) {
  const int32_t T = U.UnitType;
  // A type naming no definition has no hits to keep; GetNominalHits answers it at once.
  if (!ListUnitDefs || T < 0 || T >= ListUnitDefs->Count()) return U.GetNominalHits();
  constexpr int32_t Unread = INT32_MIN;
  // The table grows to the length of the definition list on demand; values already read stay, and
  // new places are marked unread.
  if (FHits.size() < static_cast<size_t>(ListUnitDefs->Count()))
    FHits.resize(static_cast<size_t>(ListUnitDefs->Count()), Unread);
  int32_t& H = FHits[static_cast<size_t>(T)];
  if (H == Unread) H = U.GetNominalHits();
  return H;
}

int32_t forcesrules::AvgHealthPerc(const TGroup& G, TNominalHits& Kept) {
  // A unit without elements gives 0 at once but still counts in the average: one at 100 and one
  // empty give 50.
  return AvgHealthOf(G, [&Kept](const TUnit& U) { return U.Count() == 0 ? 0 : HitsPercentOf(U, Kept.Of(U)); });
}

// Averages one figure per unit, not the stack's average health and cohesion. Health 80 and
// cohesion 50 give 50 with UseMin, else 65. Units of sub-type 5 count here, unlike in the average
// health.
int32_t TGroup::GetAvgReadinessPerc(bool UseMin) const {
  int32_t Sum = 0, N = 0;
  for (const auto& U : *this) {
    if (U->IsLeaderOnly()) continue;
    const int32_t H = U->GetHitsPercent(false);
    int32_t R = H;
    if (rulCohesion) {
      const int32_t C = U->GetAvgCohesionPerc();
      R = UseMin ? std::min(H, C) : RoundHalfEven((H + C) / 2.0);
    }
    Sum += R;
    ++N;
  }
  if (N == 0) return 100;
  return RoundHalfEven(static_cast<double>(Sum) / std::max(1, N));
}

int32_t TGroup::GetAvgCombatPower() const {
  int32_t Sum = 0, N = 0;
  for (const auto& U : *this) {
    if (!U->IsCombatUnit()) continue;
    Sum += U->GetPower();
    ++N;
  }
  // A stack without combat units gives 0, the divisor being held at 1.
  return RoundHalfEven(static_cast<double>(Sum) / std::max(1, N));
}

int32_t TGroup::GetAvgTQ() {
  double Sum = 0;
  int32_t N = 0, Best = 0;
  for (const auto& U : *this)
    for (const auto& E : *U) {
      const int32_t TQ = E->GetTQ();
      Sum += TQ;
      // The first element sets the best value outright, so the starting 0 never takes part in the
      // comparison.
      Best = N == 0 ? TQ : std::max(Best, TQ);
      ++N;
    }
  if (N == 0) return 1;
  // Halfway between the mean and the best element: values 4, 6 and 8 have mean 6 and best 8, so
  // the result is 7.
  return RoundHalfEven((Sum / N + Best) / 2.0);
}

int32_t TGroup::GetAvgTerrainAttack(int32_t RegionUID) {
  return RoundHalfEven(TerrainFireMean(*this, RegionUID, true));
}

int32_t TGroup::GetAvgTerrainDefense(int32_t RegionUID) {
  return RoundHalfEven(TerrainFireMean(*this, RegionUID, false));
}

int32_t TGroup::GetMenCount() {
  int32_t N = 0;
  for (const auto& U : *this) N += U->GetMen();
  return N;
}

int32_t TGroup::GetGunsCount() {
  int32_t N = 0;
  for (const auto& U : *this) N += U->GetGuns();
  return N;
}

int32_t TGroup::GetHorsesCount() {
  int32_t N = 0;
  for (const auto& U : *this) N += U->GetHorses();
  return N;
}

int32_t TGroup::GetPiecesCount() {
  int32_t N = 0;
  for (const auto& U : *this)
    for (const auto& E : *U) N += E->GetPlanes() + E->GetArmoured() + E->GetVehicles() + E->GetShips();
  return N;
}

int32_t TGroup::GetSoundCode() {
  int32_t Heavy = 0, Sub3 = 0, Sub1 = 0;
  for (const auto& U : *this) {
    const int32_t S = U->GetSubTypeCached();
    if (S == 4 || S == 5) ++Heavy;
    if (S == 3) ++Sub3;
    if (S == 1) ++Sub1;
  }
  const int32_t N = Count();
  // At least half of the units is enough, and the order of the tests settles ties: in a stack of 6
  // with 3 units of sub-type 3 and 3 of sub-type 1, the answer is 15. An empty stack also returns
  // here, as 0 >= 0.
  if (2 * Heavy >= N) return 4;
  if (2 * Sub3 >= N) return 15;
  if (2 * Sub1 >= N) return 14;
  if (N < 8) return 13;
  return 4;
}

// A stack without leaderless ships answers true, as no unit can fail the test.
bool TGroup::HasNoShallowShips() const {
  for (const auto& U : *this)
    if (IsLeaderlessShip(*U)) {
      const int32_t C = UnitMoveClass(*U);
      if (C == 8 || C == 10) return false;
    }
  return true;
}

bool TGroup::HasOceanShips() const {
  for (const auto& U : *this)
    if (IsLeaderlessShip(*U) && UnitMoveClass(*U) == 7) return true;
  return false;
}

bool TGroup::IsOceanGoingOnly() const {
  for (const auto& U : *this)
    if (IsLeaderlessShip(*U) && (UnitMoveClass(*U) == 8 || UnitMoveClass(*U) == 10)) return false;
  return true;
}

// Looks for class 8 alone, while HasNoShallowShips also rules out class 10, so the two are not
// opposites: a stack whose ships are all of class 10 gets false from both.
bool TGroup::HasShallowShips() const {
  for (const auto& U : *this)
    if (IsLeaderlessShip(*U) && UnitMoveClass(*U) == 8) return true;
  return false;
}

bool TGroup::HasArmouredShips() {
  // With the rule off the answer is false before any element is read.
  if (!rulHasSteamShips) return false;
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (E->GetProtection() >= 2) return true;
  return false;
}

bool TGroup::IsOMBWarfareRegion(TFaction* AFaction) const {
  // The region is read through the given faction's own view, not the stack owner's; no faction or
  // no view means false.
  TRegion* V = AFaction ? AFaction->Regions.Fetch(StartSubSpace, false) : nullptr;
  return V && V->IsOMBWarfareRegion();
}

bool TGroup::IsOMBIncomeRegion(TFaction* AFaction) const {
  TRegion* V = AFaction ? AFaction->Regions.Fetch(StartSubSpace, false) : nullptr;
  return V && V->IsOMBIncomeRegion();
}

std::string TGroup::GetUnitDefNationTags() {
  // The leader fit asks this of every candidate: each unit's definition is looked up once and
  // its tag sought where it stands, without a text made for it.
  const int32_t Kind = GetKind();
  std::string R;
  for (const auto& U : *this) {
    const TUnitDef* D = U->GetUnitDef();
    // Units whose definition's first model is of another kind than the stack add no tag.
    if (!D || ModelKindOfDef(D) != Kind) continue;
    if (HasBarredTag(R, D->NationTag)) continue;
    // Every tag is closed by a bar, the last one too, as HasBarredTag needs it to recognise a tag
    // already listed.
    R += D->NationTag;
    R += '|';
  }
  return R;
}

std::string TGroup::GetForeignNationTags() {
  const std::string Own = GetUnitsNationTags();
  const std::string Defs = GetUnitDefNationTags();
  std::string R;
  const int32_t N = CountFields(Defs, '|');
  for (int32_t I = 1; I <= N; ++I) {
    const std::string F = GetWord(Defs, I, '|', false);
    // The own tags are searched as plain text, so a tag that is merely part of a longer own entry
    // also counts as own and is left out.
    if (F.empty() || Own.find(F) != std::string::npos) continue;
    if (R.find(F + "|") == std::string::npos) R += F + "|";
  }
  return R;
}

bool TGroup::HasUnitsNationTag(const std::string& Text) {
  return AnyFieldIn(Text, GetUnitsNationTags());
}

bool TGroup::HasForeignNationTag(const std::string& Text) {
  return AnyFieldIn(GetForeignNationTags(), Text);
}

void TGroup::EnterCity() {
  TRegion* V = pStartRegion();
  if (!V || !V->GetCity()) return;
  InCS = 1;
  // The entrenchment from load time returns only if the stack was then in the city: loaded at 3
  // with InCSAtLoad 1 it gets 3, otherwise it starts from 0.
  Entrenchment = (EntrenchmentAtLoad > 0 && InCSAtLoad == 1) ? EntrenchmentAtLoad : 0;
  // Walked from the end, so that an order dropped from the list does not shift those still to be
  // visited. Order 11 is kept.
  for (int32_t I = SpecOrders.Count() - 1; I >= 0; --I) {
    const int32_t Order = SpecOrders.GetInt(I);
    if (Order != 11) SetSpecOrder(Order, false, false);
  }
  RecheckSpecOrders();
}

bool TGroup::LoseLeadersByDeath(TIntList& DeadModels) {
  DeadModels.Clear();
  bool Died = false;
  TFaction* Owner = GetFaction();
  // Goes backwards because units may be removed on the way; the check below skips a place that no
  // longer exists if the list has shrunk further.
  for (int32_t I = Count() - 1; I >= 0; --I) {
    if (I >= Count()) continue;
    TUnit* U = Get(I);
    TSubUnit* L = U->GetLeader();
    if (!L) continue;
    // The chance is in ten-thousandths: at 250, a roll of 250 or less kills and 251 spares.
    if (Dice(10000) > L->GetDeathChance()) continue;
    // The last element of the last unit is spared, so this never empties the stack. The roll has
    // been made by then, so moving this test up would change the sequence of dice.
    if (Count() <= 1 && U->Count() <= 1) continue;
    // The name and model are read for the event and the list before the element is deleted; L must
    // not be used after that.
    if (Owner) Owner->Events.MakeLeaderLostBatlEvent(L->GetName(), StartSubSpace);
    DeadModels.AddInt(L->ModelUID);
    U->Delete(U->IndexOfSubUnit(L));
    // Marks the kept leader as out of date, since the deleted element may have been the one
    // chosen.
    LeaderValid = 0;
    if (U->Count() == 0) RemoveAndFreeUnit(U);
    Died = true;
  }
  // The stack is updated once, after all the removals, and only if somebody died.
  if (Died) Update(updMove);
  return Died;
}
