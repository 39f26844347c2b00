// The force evaluation (how fit a group is to attack or hold a region) and the path cost in
// days that it and most land decisions rest on, with the two caches that keep one search per
// group, destination, kind, power class and order set within a faction's pass.
#include "ai/UAIForceEval.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UPathFinder.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace aihelp;

namespace aiforce {

// The rules are tried in order and the first match wins, so a group exactly at R1 gets 65, not 50.
// With R1 = 4 and R2 = 8, a balanced group that meets the need gets 65 at 4 combat units and 50 at
// 6.
int32_t SizeBound(const TForceTerms& T) {
  const bool Enough = T.P >= T.N;
  if (T.CU <= T.R1 && T.Balanced && Enough) return 65;
  if (T.R1 <= T.CU && T.CU <= T.R2 && T.Balanced && Enough) return 50;
  if (T.Mode == ModeDefend && T.HasValue && T.CU <= T.R1 && T.Balanced) return 65;
  if (T.Mode == ModeDefend && T.HasFort && T.R1 <= T.CU && T.CU <= T.R2) return 65;
  if (T.Mode == ModeAttack && Enough && T.N >= T.Cap) return 65;
  if (T.Mode == ModeAttack && Enough && T.HasValue) return 75;
  return 0;
}

double BaseFitness(const TForceTerms& T) {
  double F;
  // A group stronger than needed scores lower the more it exceeds the need.
  if (T.P > T.N) F = 100.0 * std::pow(static_cast<double>(T.N), 0.75) / std::pow(static_cast<double>(T.P), 0.75);
  else F = 100.0 * T.P / std::max(1, T.Q);
  // A defender already in place gains 35 percent: 80 becomes 108.
  if (T.Mode == ModeDefend && T.InRegion) F = F * 135 / 100;
  // Squaring hits weak groups hardest: 90 becomes 81, but 60 becomes 36, which is under the attack
  // minimum.
  if (T.P < T.Q && T.Contested) F = F * F / 100;
  const int32_t D = SizeBound(T);
  // A bound both lifts and caps: with 65, a fitness of 20 doubles to 40, 40 stops at 65, and 90
  // drops to 65. Without a bound the fitness stays as it is.
  if (D > 0) F = std::min(F * 200 / 100, static_cast<double>(D));
  return F;
}

int32_t MinFitness(int32_t Mode) { return Mode == ModeDefend ? MinDefendFitness : MinAttackFitness; }

void TravelDecay(int32_t Days, int32_t DaysPerTurn, int32_t Rate, double& Value) {
  if (Days <= 0) return;
  // With 45 days, 30 days per turn, a rate of 30 and a value of 80, the full turn leaves 56 and
  // the half turn takes another 15 percent, leaving 47.6. Exactly one turn skips the loop and pays
  // the full rate below.
  double X = static_cast<double>(Days) / std::max(1, DaysPerTurn);
  while (X > 1) {
    Value = (100 - Rate) * Value / 100;
    X -= 1;
  }
  if (X > 0) Value = (100 - Rate * X) * Value / 100;
}

int32_t MoveTimeGap(int32_t A, int32_t B) {
  if (A >= UnreachableDays || B >= UnreachableDays || A <= 0 || B <= 0) return INT32_MAX;
  // Both ratios are taken so that the order of the arguments does not matter: 10 and 15 days give
  // 67 and 150, hence a gap of 50.
  const int32_t Up = RoundInt(static_cast<double>(A) / B * 100);
  const int32_t Down = RoundInt(static_cast<double>(B) / A * 100);
  return std::abs(std::max(Up, Down) - 100);
}

}  // namespace aiforce

using namespace aiforce;

namespace {

// The movement rules read the AI's path hooks from the world while a search runs: the
// destination is exempt from the threat test; afterwards no region is.
class TPathSearchMark {
public:
  // Holds the path hooks for one search. The world's old state is saved before it is overwritten,
  // and the destructor restores it even when the search throws. A missing world is tolerated; then
  // only the engine's target is set.
  TPathSearchMark(TAIEngine& E, int32_t Region) : FEngine(E), FWorld(GameWorld) {
    FEngine.PathTargetRegion = Region;
    if (FWorld) {
      FSaved = FWorld->AIMove;
      FWorld->AIMove.Running = E.AIRunning;
      FWorld->AIMove.CostRegion = Region;
      FWorld->AIMove.SeaPlanning = E.PathIgnoresThreat;
    }
  }
  ~TPathSearchMark() {
    FEngine.PathTargetRegion = -1;
    if (FWorld) FWorld->AIMove = FSaved;
  }
  TPathSearchMark(const TPathSearchMark&) = delete;
  TPathSearchMark& operator=(const TPathSearchMark&) = delete;

private:
  TAIEngine& FEngine;
  TWorld* FWorld;
  TWorld::TAIMoveState FSaved;
};

// Fields of an engine path record.
enum : int32_t { pcFrom, pcTo, pcKind, pcPower, pcCost, pcGroup, pcOrder21, pcOrder20, pcIntCount };

uint64_t PairKey(int32_t A, int32_t B) {
  // Ordering the two regions gives both directions the same key, so one lookup finds trips either
  // way: 7 to 12 and 12 to 7 both put 12 in the high half. The unsigned casts keep a negative
  // number from spreading into the other half.
  const uint32_t Lo = static_cast<uint32_t>(std::min(A, B)), Hi = static_cast<uint32_t>(std::max(A, B));
  return (static_cast<uint64_t>(Hi) << 32) | Lo;
}

// The pair table's first size: a faction's pass records some thousands of searches.
constexpr size_t MinPathSlots = 1024;

// The pair's first slot to probe: the middle bits of a Fibonacci product, which spread pairs of
// near region numbers.
size_t PairSlot(uint64_t Pair, size_t Mask) {
  // The mask works as a remainder only while the table size is a power of two, which starting at
  // 1024 and doubling ensures.
  return static_cast<size_t>((Pair * 0x9E3779B97F4A7C15ull) >> 32) & Mask;
}

}  // namespace

int32_t TAIEngine::AIDaysPerTurn() { return DaysPerTurn > 0 ? DaysPerTurn : 30; }

int32_t TAIEngine::RegionHarshness(int32_t RegionUID) const {
  if (!pGameSim || !pGameSim->Weather) return 0;
  return pGameSim->Weather->GetHarshness(RegionUID);
}

// Returns 0 when the group cannot enter, is not needed, has no power, is too unfit or cannot
// arrive. The cheap tests come first and the path search late. The minimum fitness is tested
// before weather and travel, so a positive result may lie below it.
int32_t TAIEngine::EvaluateForce(TFaction& F, const TArea* Theater, TRegion& R, int32_t Mode, TGroup& G,
                                 int32_t ExtraPower) {
  if (Mode != ModeAttack && Mode != ModeDefend) return 0;
  const int32_t Region = R.UID;
  if (!G.CanEnterRegion(Region, true)) return 0;
  // A negative need is reset in the region itself, so later readers see 0 as well.
  if (R.AINeed < 0) R.AINeed = 0;
  TWorld& W = World();
  const TFaction* Owner = W.RegionCmns ? W.RegionCmns->GetOwner(Region) : nullptr;
  const bool Allied = Owner && F.IsAllyUID(Owner->UID);
  // A friendly region without need needs nobody.
  if (R.AINeed == 0 && Allied) return 0;
  TForceTerms T;
  T.Mode = Mode;
  T.N = R.AINeed;
  T.P = Clamp32(static_cast<int64_t>(G.GetPowerWithChildHQs(G.GetGHQRadius(true))) + ExtraPower);
  if (T.P == 0) return 0;
  // 90 percent of a highest need of 500 is 450. Without such a region P + 1 is out of reach,
  // because the rule that uses the cap also requires P to cover N.
  T.Cap = Theater && Theater->MaxNeedRegion ? Theater->MaxNeedRegion->AINeed * 90 / 100 : T.P + 1;
  T.CU = G.CountCombatUnits(true);
  T.Balanced = G.CountSupportUnits(false) <= G.CountCombatUnits(false);
  T.R1 = ldrCommandMaximaRank1 / 2;
  T.R2 = ldrCommandMaximaRank2 / 2;
  T.HasValue = W.RegionCmns && W.RegionCmns->GetRegionValue(&F, Region, false) > 0;
  T.HasFort = R.GetFort() != nullptr;
  T.InRegion = G.StartSubSpace == Region;
  if (G.IsGHQ()) {
    T.Q = T.N;
  } else {
    const int32_t E = Mode == ModeDefend ? G.GetAvgDEFFire(Region) : G.GetAvgATKFire(Region);
    // A fire value below 100 raises the need: 120 at a value of 80 becomes 150. The floor of 1
    // prevents division by zero.
    T.Q = RoundInt(static_cast<double>(T.N) / std::max(1, E) * 100);
  }
  T.Contested = !Allied || (W.RegionCmns && W.RegionCmns->GetEnemyGroupsNb(0, F.UID, Region, 0x10, false) > 0);
  double Fit = BaseFitness(T);
  if (Fit < MinFitness(Mode)) return 0;
  const int32_t C = GetPathCost(G, Region, false, false, true);
  if (C >= UnreachableDays) return 0;
  // Harshness 1 keeps 80 percent, 2 keeps 60. An attacker pays for both its starting region and
  // the target: 70 with harshness 1 and then 2 goes to 56 and then 34. A defender pays for the
  // target only.
  auto Weather = [&Fit](int32_t Harshness) {
    if (Harshness == 1) Fit = RoundInt(Fit * 80 / 100);
    else if (Harshness == 2) Fit = RoundInt(Fit * 60 / 100);
  };
  if (Mode == ModeAttack) Weather(RegionHarshness(G.StartSubSpace));
  Weather(RegionHarshness(Region));
  const int32_t DPT = AIDaysPerTurn();
  // The first turn of travel is free. Later days count only if the trip outlasts the group's
  // supply or takes three turns or more. With 30 days per turn, 75 days and an autonomy of 2, 45
  // days decay the value, so 60 becomes 35; an autonomy of 3 would leave it at 60.
  if (C - DPT > 0 && (static_cast<double>(C) / DPT > G.GetSupplyAutonomy(0) || C >= 3 * DPT))
    ApplyTravelDecay(std::max(0, C - DPT), 30, Fit);
  return TruncInt(Fit);
}

void TAIEngine::ApplyTravelDecay(int32_t Days, int32_t Rate, double& Value) {
  TravelDecay(Days, AIDaysPerTurn(), Rate, Value);
}

void TAIEngine::ClearPathIndex() {
  PathKeys.clear();
  std::fill(PathSlots.begin(), PathSlots.end(), TPathSlot{});
}

// Linear probing: returns the pair's slot or the blank one where it belongs. It needs a table that
// is not empty and has a blank slot, or the loop would not end; IndexPathRecord ensures this by
// keeping at least half of it free.
TAIEngine::TPathSlot& TAIEngine::PathSlotOf(uint64_t Pair) {
  const size_t Mask = PathSlots.size() - 1;
  for (size_t I = PairSlot(Pair, Mask);; I = (I + 1) & Mask)
    if (PathSlots[I].First < 0 || PathSlots[I].Pair == Pair) return PathSlots[I];
}

void TAIEngine::IndexPathRecord(const TClassGen& Rec) {
  const auto& V = Rec.Integers;
  // Grows before more than half the slots could be taken: 512 records fit in 1024 slots, and the
  // 513th doubles the table. Only the slots are placed anew; the chains link records by index and
  // stay valid.
  if (2 * (PathKeys.size() + 1) > PathSlots.size()) {
    std::vector<TPathSlot> Old(std::max(MinPathSlots, 2 * PathSlots.size()));
    PathSlots.swap(Old);
    for (const TPathSlot& S : Old)
      if (S.First >= 0) PathSlotOf(S.Pair) = S;
  }
  // A record's index here must equal its index in PathCache, because FindCachedPath returns it for
  // use there. Records must therefore be indexed in the order they were cached.
  const int32_t At = static_cast<int32_t>(PathKeys.size());
  PathKeys.push_back({V[pcFrom], V[pcTo], V[pcKind], V[pcPower], V[pcOrder21], V[pcOrder20], -1});
  const uint64_t Pair = PairKey(V[pcFrom], V[pcTo]);
  TPathSlot& S = PathSlotOf(Pair);
  if (S.First < 0) {
    S.Pair = Pair;
    S.First = At;
  } else {
    // New records go to the end of the pair's chain, which keeps the insertion order that the
    // lookup relies on.
    PathKeys[static_cast<size_t>(S.Last)].Next = At;
  }
  S.Last = At;
}

int32_t TAIEngine::FindCachedPath(TGroup& G, int32_t RegionUID, bool& Backward) {
  // The index follows the cache; a cache emptied or filled elsewhere is indexed anew.
  if (static_cast<int32_t>(PathKeys.size()) != PathCache.Count()) {
    ClearPathIndex();
    for (int32_t I = 0; I < PathCache.Count(); ++I) IndexPathRecord(*PathCache.Get(I));
  }
  if (PathKeys.empty()) return -1;
  const TPathSlot& S = PathSlotOf(PairKey(G.StartSubSpace, RegionUID));
  if (S.First < 0) return -1;
  const int32_t Kind = G.GetKind(), Power = G.GetPower();
  const int32_t O21 = G.HasSpecOrder(21) ? 1 : 0, O20 = G.HasSpecOrder(20) ? 1 : 0;
  // The first record in insertion order that matches either way.
  for (int32_t I = S.First; I >= 0; I = PathKeys[static_cast<size_t>(I)].Next) {
    const TPathKey& K = PathKeys[static_cast<size_t>(I)];
    // A search made for a stronger group also serves a weaker one: a record of power 500 answers
    // for 400 but not for 501. Kind and both orders must match exactly.
    if (K.Kind != Kind || Power > K.Power || K.Order21 != O21 || K.Order20 != O20) continue;
    if (K.From == G.StartSubSpace && K.To == RegionUID) {
      Backward = false;
      return I;
    }
    if (K.From == RegionUID && K.To == G.StartSubSpace) {
      Backward = true;
      return I;
    }
  }
  return -1;
}

// Asks the group's own costs first, then the shared cache, and searches only when neither answers.
// The group's route and destination are restored after a search unless KeepPath is set. Any
// exception yields the unreachable cost, so callers simply drop the region.
int32_t TAIEngine::GetPathCost(TGroup& G, int32_t RegionUID, bool Refresh, bool KeepPath, bool UseSharedCache) {
  try {
    int32_t Cost = UnreachableDays;
    bool Found = false;
    int32_t Cached = 0;
    if (!AIExtendTime && G.PathCosts.TryGetValue(RegionUID, Cached)) {
      Cost = Cached;
      Found = true;
    }
    if (RegionUID == G.StartSubSpace) return 0;
    // Drops only the group's own entry; with UseSharedCache set, a matching shared record can
    // still answer.
    if (Found && Refresh) {
      G.PathCosts.Delete(G.PathCosts.IndexOfKey(RegionUID));
      Found = false;
    }
    if (Found) return Cost;
    if (UseSharedCache) {
      bool Backward = false;
      const int32_t I = FindCachedPath(G, RegionUID, Backward);
      if (I >= 0) {
        const TClassGen* Rec = PathCache.Get(I);
        if (KeepPath) {
          TIntList Stored;
          Stored.SetFromStr(Rec->Strings[0]);
          // The stored route runs from the record's start, so a trip the other way needs it
          // reversed.
          if (Backward) {
            G.Path.Clear();
            for (int32_t K = Stored.Count() - 1; K >= 0; --K) G.Path.AddInt(Stored.GetInt(K));
          } else {
            G.Path.CopyFrom(Stored);
          }
        }
        return Rec->Integers[pcCost];
      }
    }
    TPathSearchMark Mark(*this, RegionUID);
    TIntList KeptPath;
    // The search works on the group itself, so its route and destination are copied beforehand.
    KeptPath.CopyFrom(G.Path);
    const int32_t KeptEnd = G.EndSubSpace;
    ++PathSearches;
    // Many of the regions costed lie where the stack cannot go at all (a lake, an island, a
    // valley behind impassable steps): such a search gives up as soon as it sees the goal
    // sealed off, and only a failed search's answer is kept of it.
    bool Reached;
    {
      TFaction* Owner = G.GetFaction();
      const TPathFinder::TPocketTest Pocket(Owner ? Owner->PathFinder.get() : nullptr);
      Reached = G.PathExists(RegionUID, true, 0, false);
    }
    if (Reached) Cost = G.GetPathCost(true, 0, nullptr);
    // A failed search is recorded too, with the unreachable cost, so the same hopeless trip is not
    // searched again.
    G.PathCosts.Add(RegionUID, Cost);
    const int32_t At = PathCache.AddNew(1, pcIntCount, 0, 0);
    TClassGen* Rec = PathCache.Get(At);
    Rec->Integers = {G.StartSubSpace, RegionUID, G.GetKind(), G.GetPower(), Cost, G.UID,
                     G.HasSpecOrder(21) ? 1 : 0, G.HasSpecOrder(20) ? 1 : 0};
    // Must come before the old route is put back below, since the text is taken from the group's
    // path.
    G.Path.ToText(Rec->Strings[0], '|');
    // A count of 1 means the cache had been emptied, so whatever the index still holds is stale.
    // If the sizes disagree otherwise, the record is not indexed here, and the next lookup
    // rebuilds the index.
    if (PathCache.Count() == 1) ClearPathIndex();
    if (static_cast<int32_t>(PathKeys.size()) == At) IndexPathRecord(*Rec);
    if (!KeepPath) {
      G.Path.CopyFrom(KeptPath);
      if (G.EndSubSpace != KeptEnd) {
        G.Editing = 1;
        G.SetEndSubSpace(KeptEnd);
        G.Editing = 0;
      }
    }
    return Cost;
  } catch (const std::exception& E) {
    Log({"TAIEngine.GetPathCost", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    PathTargetRegion = -1;
    return UnreachableDays;
  }
}

int32_t TAIEngine::CompareMoveTimes(TGroup& A, TGroup& B) {
  const bool MA = A.IsMoving(), MB = B.IsMoving();
  // Two standing groups count as equal, while one moving and one standing are as far apart as
  // possible. For two moving groups, trips of 12 and 18 days give 50.
  if (!MA && !MB) return 0;
  if (MA != MB) return INT32_MAX;
  return MoveTimeGap(GetPathCost(A, A.EndSubSpace, false, false, true),
                     GetPathCost(B, B.EndSubSpace, false, false, true));
}
