// The faction's replacement pools: per pool name (a model's "NationTag") one counter for each
// model family, the replacements at hand and the needs; the cost of one replacement element
// and of an area actor.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/URequestUnitsHold.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// Null when the faction has no world or the world holds no RegionCmns, so callers must test the
// result; GetAreaActorCost then counts zero city levels.
TRegionCmns* CmnsOf(const TFaction& F) {
  TWorld* W = F.GetWorld();
  return W ? W->RegionCmns.get() : nullptr;
}

// Every index into a pool's Values is checked or looped against this bound, so each Values must
// hold at least this many cells.
constexpr int32_t FamilyCount = 200;
constexpr int32_t MaxRempls = 999;

// Runs before the cast to size_t in the methods below, where a negative family would turn into a
// huge index. Family 200 is already refused.
bool FamilyInRange(const TFaction& F, int32_t Family, const char* Label) {
  if (Family >= 0 && Family < FamilyCount) return true;
  Log({Label, "Erroneous model family:", Family, "while retrieving remplacements for faction", F.Name}, sevCritical);
  return false;
}

}  // namespace

// Reading never creates a pool: an unknown name, like a refused family, simply yields 0.
int32_t TFaction::GetRemplNumber(const std::string& PoolName, int32_t Family, bool Available) const {
  if (!FamilyInRange(*this, Family, "TFaction.GetRemplNumber")) return 0;
  for (const TReplacementPool& P : Available ? ReplacementPools : ReplacementNeeds)
    if (P.Name == PoolName) return P.Values[static_cast<size_t>(Family)];
  return 0;
}

void TFaction::ChangeRemplNumber(const std::string& PoolName, int32_t Family, bool Available, int32_t Delta) {
  if (!FamilyInRange(*this, Family, "TFaction.ChangeRemplNumber")) return;
  std::vector<TReplacementPool>& Pools = Available ? ReplacementPools : ReplacementNeeds;
  auto It = std::find_if(Pools.begin(), Pools.end(), [&](const TReplacementPool& P) { return P.Name == PoolName; });
  if (It == Pools.end()) {
    // The counter of a missing pool is 0 and cannot go lower, so a delta of 0 or below would only
    // leave an empty pool behind.
    if (Delta <= 0) return;
    Pools.push_back(TReplacementPool{PoolName, {}});
    // push_back may move the vector's storage, so the iterator has to be taken afresh.
    It = Pools.end() - 1;
  }
  int32_t& V = It->Values[static_cast<size_t>(Family)];
  // The sum is made in 64 bits so that a large delta cannot overflow before the clamp: 990 + 20
  // gives 999, 5 - 8 gives 0.
  V = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(V) + Delta, 0, MaxRempls));
}

bool TFaction::HasRempls(bool Available) const {
  for (const TReplacementPool& P : Available ? ReplacementPools : ReplacementNeeds)
    for (int32_t V : P.Values)
      if (V != 0) return true;
  return false;
}

// Overwrites the counter instead of adding to it. Unlike ChangeRemplNumber, it makes a missing
// pool even for a value of 0; such empty cells are passed over by HasRempls, CountRemplSlots and
// GetRemplEntry.
void TFaction::SetRemplNumber(const std::string& PoolName, int32_t Family, bool Pools, int32_t Value) {
  if (!FamilyInRange(*this, Family, "TFaction.SetRemplNumber")) return;
  std::vector<TReplacementPool>& L = Pools ? ReplacementPools : ReplacementNeeds;
  auto It = std::find_if(L.begin(), L.end(), [&](const TReplacementPool& P) { return P.Name == PoolName; });
  if (It == L.end()) {
    L.push_back(TReplacementPool{PoolName, {}});
    It = L.end() - 1;
  }
  It->Values[static_cast<size_t>(Family)] = std::clamp(Value, 0, MaxRempls);
}

// Counts the non-zero cells that GetRemplEntry numbers, so its N runs from 0 to this count less
// one.
int32_t TFaction::CountRemplSlots(bool Pools) const {
  int32_t N = 0;
  for (const TReplacementPool& P : Pools ? ReplacementPools : ReplacementNeeds)
    N += static_cast<int32_t>(std::count_if(P.Values.begin(), P.Values.end(), [](int32_t V) { return V != 0; }));
  return N;
}

// N counts non-zero cells from 0 across the pools in their stored order. With two filled cells in
// the first pool and one in the second, N = 2 gives the second pool's cell. A negative N leaves
// the outputs untouched; with no filled cell they come back empty and 0.
void TFaction::GetRemplEntry(int32_t N, std::string& PoolName, int32_t& Family, int32_t& Value, bool Pools) const {
  if (N < 0) return;
  PoolName.clear();
  Family = Value = 0;
  int32_t Seen = 0;
  for (const TReplacementPool& P : Pools ? ReplacementPools : ReplacementNeeds)
    for (int32_t F = 0; F < FamilyCount; ++F) {
      const int32_t V = P.Values[static_cast<size_t>(F)];
      if (V == 0) continue;
      // Every cell met stands as the answer until the N-th is reached: past the last, the last.
      PoolName = P.Name;
      Family = F;
      Value = V;
      if (Seen++ == N) return;
    }
}

bool TFaction::ModelUsesRempls(const TModel* Model) const {
  if (!Model || Model->Family <= 0) return false;
  const int32_t F = Model->Family;
  // With the rule off, families 92 to 98 and 100 take no replacements, while 99 still goes on to
  // the tag test.
  if (!rulShipsUseRepl && ((F >= 92 && F <= 98) || F == 100)) return false;
  return IsNativeTag(Model->NationTag);
}

namespace {

// The models of a unit definition's composition, each with its count.
template <class Fn>
void ForEachComposition(const TUnitDef* Def, Fn&& Visit) {
  if (!Def || !Models) return;
  for (int32_t I = 0; I < Def->ModelTypes.Count(); ++I) {
    const int32_t UID = Def->ModelTypes.Keys.GetInt(I);
    // A composition may name a UID outside the loaded model list; it is skipped. The callbacks
    // still test the model for null.
    if (UID < 0 || UID >= Models->Count()) continue;
    Visit(Models->Get(UID), Def->ModelTypes.IntValues.GetInt(I));
  }
}

// The unit's own definition, then the definition of each of its combined entries.
template <class Fn>
void ForEachUnitDef(const TUnit& U, Fn&& Visit) {
  // This definition may be null, which ForEachComposition accepts; the combined ones are tested
  // first.
  Visit(U.GetUnitDef());
  for (int32_t I = 0; I < U.GetCombinedCount(); ++I)
    if (const TUnitDef* D = U.GetCombinedUnitDef(I)) Visit(D);
}

}  // namespace

// Needs come from the full composition of each unit's definitions, not from the elements it lacks.
// The list must be built and the old needs cleared before counting, or they would add up from call
// to call. ChangeRemplNumber caps each counter at 999 on the way.
void TFaction::CalcRemplNeeds() {
  BuildHeldUnitList(*this);
  ReplacementNeeds.clear();
  for (TUnit* U : UnitList)
    ForEachUnitDef(*U, [&](const TUnitDef* D) {
      ForEachComposition(D, [&](const TModel* M, int32_t Count) {
        if (M && ModelUsesRempls(M)) ChangeRemplNumber(M->NationTag, M->Family, false, Count);
      });
    });
  // The needs in full: the percentage applied is 100.
  constexpr int32_t NeedsPercent = 100;
  for (TReplacementPool& P : ReplacementNeeds)
    for (int32_t F = 0; F < FamilyCount; ++F) {
      const int32_t V = P.Values[static_cast<size_t>(F)];
      // The minimum of 1 keeps a small need from rounding away if the percentage is lowered: 10
      // percent of 3 would be 0.3. The pool already exists, so SetRemplNumber does not grow the
      // vector being walked.
      if (V != 0) SetRemplNumber(P.Name, F, false, std::max(1, RoundHalfEven(NeedsPercent * V / 100.0)));
    }
}

// Rebuilds UnitList as a side effect. Each tag appears once, in the order met, with a bar after
// the last one too: "AA|BB|".
std::string TFaction::GetRemplNationTags() {
  BuildUnitList(0, -1);
  std::vector<std::string> Tags;
  for (TUnit* U : UnitList)
    ForEachUnitDef(*U, [&](const TUnitDef* D) {
      ForEachComposition(D, [&](const TModel* M, int32_t) {
        if (M && ModelUsesRempls(M) && std::find(Tags.begin(), Tags.end(), M->NationTag) == Tags.end())
          Tags.push_back(M->NationTag);
      });
    });
  std::string S;
  for (const std::string& T : Tags) S += T + "|";
  return S;
}

namespace {

bool IsZero(const TAssetVector& V) {
  return std::all_of(V.Items.begin(), V.Items.end(), [](int32_t A) { return A == 0; });
}

// Positions the averaging leaves alone: three that are no faction stock and the duration.
bool Averaged(size_t I) { return I != 15 && I != 16 && I != 17 && I != static_cast<size_t>(astDay); }

// N must be above 0. Positions that Averaged refuses keep their plain sum.
void Average(TAssetVector& Sum, int32_t N) {
  for (size_t I = 0; I < Sum.Items.size(); ++I)
    if (Averaged(I)) Sum.Items[I] = RoundHalfEven(static_cast<double>(Sum.Items[I]) / N);
  Sum[astInflation] = std::max(Sum[astInflation], -90);
}

bool SameKind(const TModel* M, const std::string& Tag, int32_t Family) {
  return M && M->NationTag == Tag && M->Family == Family;
}

}  // namespace

// A stored non-zero cost is returned at once, even when a rebuild is asked for. Otherwise the cost
// is averaged over the units' present and missing elements and stored. Without RebuildUnitList,
// UnitList is used as it stands, so the caller must have filled it.
void TFaction::GetRemplCost(const std::string& AName, int32_t Family, bool RebuildUnitList, TAssetVector& Cost) {
  for (const TRemplCostRow& Row : RemplCosts)
    if (Row.Pool == AName && Row.Family == Family && !IsZero(Row.Cost)) {
      Cost = Row.Cost;
      return;
    }
  TAssetVector P{}, M{}, One;
  int64_t nP = 0, nM = 0;
  if (RebuildUnitList) BuildUnitList(0, -1);
  for (TUnit* U : UnitList) {
    int32_t i = 0;
    const TModel* r = nullptr;
    for (const auto& E : *U)
      if (SameKind(E->GetModel(), AName, Family)) {
        ++i;
        r = E->GetModel();
      }
    int32_t s = 0;
    const TModel* q = nullptr;
    ForEachComposition(U->GetUnitDef(), [&](const TModel* Md, int32_t Count) {
      if (!SameKind(Md, AName, Family)) return;
      s += Count;
      q = Md;
    });
    // Elements the definition calls for less those present: 5 against 3 leaves 2 missing. A
    // surplus gives a negative number and is ignored. A positive one implies that q was set.
    const int32_t Missing = s - i;
    if (Missing > 0) {
      GetModelCost(q, One);
      // Weighted by count, so the later division by nM gives a mean per element, not per unit.
      for (size_t K = 0; K < One.Items.size(); ++K) M.Items[K] += Missing * One.Items[K];
      nM += Missing;
    }
    if (i > 0) {
      GetModelCost(r, One);
      for (size_t K = 0; K < One.Items.size(); ++K) P.Items[K] += i * One.Items[K];
      nP += i;
    }
  }
  if (nM > 0) Average(M, static_cast<int32_t>(nM));
  if (nP > 0) Average(P, static_cast<int32_t>(nP));
  const bool HasM = !IsZero(M), HasP = !IsZero(P);
  if (HasM && HasP) {
    // Both means weigh the same whatever their counts: 10 from one missing element and 20 from
    // nine present ones give 15.
    Cost = M;
    for (size_t I = 0; I < Cost.Items.size(); ++I)
      Cost.Items[I] = RoundHalfEven((static_cast<double>(M.Items[I]) + P.Items[I]) / 2.0);
    Cost[astInflation] = std::max(Cost[astInflation], -90);
  } else {
    Cost = HasM ? M : HasP ? P : TAssetVector{};
  }
  RemplCosts.push_back(TRemplCostRow{AName, Family, Cost});
}

void TFaction::GetAreaActorCost(int32_t AreaUID, int32_t Level, TAssetVector& Cost) {
  Cost = TAssetVector{};
  const TRegionCmns* Cmns = CmnsOf(*this);
  const int64_t c = Cmns ? Cmns->GetCityLevelsSumInArea(UID, AreaUID, true) : 0;
  const int64_t Money = c * 110 * Level / 100;
  const int64_t WSU = c * 150 * Level / 100;
  // The 0.8 power makes cost grow more slowly than city levels. With c = 10 and Level = 50, Money
  // is 10 * 110 * 50 / 100 = 550, which becomes 156.
  auto Pow = [](int64_t V) { return V > 0 ? RoundHalfEven(std::pow(static_cast<double>(V), 80 / 100.0)) : 0; };
  Cost[astWSU] = Pow(WSU);
  // Inflation is added after the power, and to money alone.
  Cost[astMoney] = AddPercent(Pow(Money), GetInflation());
}
