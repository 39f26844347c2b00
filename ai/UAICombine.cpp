// Headquarters units of a computer faction take troops in as combined units. Without the
// combined-units rules the small stacks' headquarters units join bigger stacks, absorb units of
// their own stack and seek strong stacks nearby; under those rules the formation levels are
// run instead: integrated commands dismissed, lone leaders raised to privileged command, their
// units moved into bigger stacks, filled, and demoted again when they stay small.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIForceEval.h"
#include "ai/UAIHQCommon.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "core/URandomBag.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

using namespace aihq;

namespace {

// The most elements a unit holds, and the base of all the percentage tests: below half means at
// most 16, below a third at most 10, below a fifth at most 6.
constexpr int32_t MaxElements = 33;
constexpr int32_t SmallStackCost = 6;
constexpr int32_t HalfPct = 50, FifthPct = 20, ThirdPct = 33;
constexpr int32_t MediumRange = 6;
// The strength must be above this floor, so a target needs at least 4.
constexpr int32_t StrengthFloor = 3;
constexpr int32_t LongReach = 35;
constexpr int32_t LightLimit = 2, CavalryLimit = 3;
constexpr double RatioFloor = 1.0;
constexpr int32_t MergeKind = 8, MergeValue = 500, MergePriority = 100;
constexpr int32_t PickMaxPriority = 200;
constexpr int32_t SwitchMaxPriority = 100;
constexpr int32_t TransferDraws = 6, StrengthenRounds = 12;
constexpr int32_t PrivilegedLevel = 3;
constexpr int32_t PrivilegedOrder = 30;

TCodeSet Families(std::initializer_list<int32_t> L) {
  TCodeSet S;
  for (const int32_t F : L) S.set(static_cast<size_t>(F));
  return S;
}

// Elements below Pct percent of the most a unit holds.
bool BelowShare(const TUnit& U, int32_t Pct) { return U.Count() * 100 < MaxElements * Pct; }

// A unit without elements passes, as both counts are then 0.
bool AllOf(const TUnit& U, const TCodeSet& S) { return U.CountElementsOfFamilies(S) == U.Count(); }

// Counts both units together, so the limits apply to the unit as it would be after the merger and
// not to the newcomer alone.
int32_t CountIn(const TUnit& U, const TUnit& X, const TCodeSet& S) {
  return U.CountElementsOfFamilies(S) + X.CountElementsOfFamilies(S);
}

const TCodeSet& Light() {
  static const TCodeSet S = Families({32, 33});
  return S;
}
const TCodeSet& Cavalry() {
  static const TCodeSet S = Families({52, 53});
  return S;
}

// Without the combined-units rules: no leaders, staff, raiders or trains; light troops and
// cavalry limited unless the headquarters leads only light forces.
bool CombineTest(const TUnit& U, const TUnit& X) {
  // One refused element is enough to turn the whole candidate down, whatever the absorbing unit
  // holds.
  static const TCodeSet Refused = Families({0, 11, 12, 34, 72, 73, 74, 75, 76});
  static const TCodeSet LightForces = Families({0, 12, 32, 33, 34, 52, 53});
  static const TCodeSet LightNoHeavy = Families({0, 12, 32, 33, 34, 52});
  if (X.CountElementsOfFamilies(Refused) > 0) return false;
  // With 1 light element in the headquarters and 2 in the candidate the sum is 3 and the merger is
  // refused. A headquarters made up wholly of the light forces set skips this limit.
  if (!AllOf(U, LightForces) && CountIn(U, X, Light()) > LightLimit) return false;
  // This set lacks family 53, so a headquarters that holds such an element still has to pass the
  // cavalry limit below, even when it passed as light forces above.
  if (AllOf(U, LightNoHeavy)) return true;
  return CountIn(U, X, Cavalry()) <= CavalryLimit;
}

// Under the combined-units rules: heavy artillery is refused too; a light-forces headquarters
// takes anything else.
bool PrivilegedTest(const TUnit& U, const TUnit& X) {
  static const TCodeSet Refused = Families({0, 11, 12, 34, 64, 72, 73, 74, 75, 76});
  static const TCodeSet LightForces = Families({0, 12, 32, 33, 34, 52, 53});
  if (X.CountElementsOfFamilies(Refused) > 0) return false;
  // Unlike the test without the rules, family 53 belongs to the set checked here, so such a
  // headquarters skips both the light and the cavalry limit.
  if (AllOf(U, LightForces)) return true;
  return CountIn(U, X, Light()) <= LightLimit && CountIn(U, X, Cavalry()) <= CavalryLimit;
}

// A target's strength: its units less lone leaders, staff elements and supply units.
int32_t Strength(TGroup& G) {
  static const TCodeSet Staff = Families({11, 12});
  TCodeSet Supply;
  Supply.set(5);
  // Staff is deducted by element and the rest by unit. A stack of 9 units with 1 lone leader, 2
  // staff elements and 1 supply unit has a strength of 5.
  return G.Count() - G.CountLeaderOnlyUnits() - G.CountElementsOfFamilies(Staff) - G.CountUnitsOfSubTypes(Supply, false);
}

bool IsSmall(TGroup& G) { return G.GetCmdCostWithoutHQ() <= SmallStackCost; }

// The first headquarters unit of the stack that still has room.
TUnit* FirstOpenHQ(TGroup& G) {
  // Later headquarters units are reached only once the earlier ones are full, as the order in the
  // stack decides.
  for (int32_t I = 0; I < G.Count(); ++I)
    if (G.GetUnit(I)->IsHQ() && G.GetUnit(I)->Count() < MaxElements) return G.GetUnit(I);
  return nullptr;
}

// A random unit of the stack other than the absorbing one, as TGroup::PickRandomUnit draws
// (lone leaders left out, weighted by hits when asked): a unit never absorbs itself.
TUnit* PickOther(TGroup& G, const TUnit& U, bool CombatOnly, bool ByHits) {
  // The candidates go into a bag by UID, and the one drawn is looked up in the stack again.
  // Weighting by hits favours the stronger units, with the weight held at 255; otherwise each has
  // weight 1.
  TRandomBag Bag;
  for (int32_t I = 0; I < G.Count(); ++I) {
    const TUnit* X = G.GetUnit(I);
    if (X == &U || X->IsLeaderOnly() || (CombatOnly && !X->IsCombatUnit())) continue;
    Bag.Add(X->UID, ByHits ? std::min(255, X->GetTotalHits(true)) : 1, false);
  }
  // A stack may hold no candidate at all, so callers must expect null.
  if (Bag.Count() == 0) return nullptr;
  return G.GetUnitByUID(Bag.Draw(false, false), true);
}

std::string Where(const TGroup& G) { return G.GetStartRegionName(); }

// A new land stack beside Source that takes the unit; nil when it could not be made.
TGroup* SplitUnitOff(TFaction& F, TGroup& Source, TUnit& U) {
  // The new stack takes over entrenchment, posture and camp state from the source. Callers use
  // this only when the source holds more than one unit, so the source is not left empty.
  TRegion* View = Source.pStartRegion();
  if (!View) return nullptr;
  TGroup* New = F.CreateGroup(View, -2, "_genName", 0, Source.Entrenchment, Source.InCS == 1, 0, Source.Posture);
  if (!New) return nullptr;
  if (!New->AddUnit(&U, updMove)) {
    // The stack was made for this unit alone; when the unit is refused, the empty stack has to be
    // removed again.
    F.KillGroup(New, true);
    return nullptr;
  }
  New->UpdateName();
  return New;
}

}  // namespace

// Runs only without the combined-units rules, while PrivilegedCombine does its work only with
// them, so one call of the pair does nothing. Skipping counts as success; false is returned only
// after an exception. The phases share the collected list: a unit that finds a place leaves it,
// and what is left goes on to the next, wider search.
bool TAIEngine::CombineUnitsHQ(TFaction& F, TArea& T) {
  if (rulCombi || !ChainActive(T)) return true;
  AILog({"Entering CombineUnitsHQ (_CUH_)"});
  StartTimer(aistep::StepTimerSlot);
  bool Ok = true;
  std::string StepText;
  TGroup* Current = nullptr;
  try {
    // The collected units by UID: a unit combined into another is gone.
    std::vector<int32_t> Collected;
    StepText = "Checking Units HQ";
    // The phases walk over UIDs and look each stack up again, because stacks are joined and split
    // along the way and a pointer kept from earlier could be stale.
    for (const int32_t UID : GroupUIDs(F)) {
      TGroup* G = Live(F, UID);
      Current = G;
      if (!G || !IsLandOfTheater(F, *G, T) || G->IsFixedOrStatic(true, 0) || G->IsInsideDefendedStructure()) continue;
      if (!IsSmall(*G)) continue;
      // Only the units that are less than half full are worth moving or filling from afar.
      for (int32_t I = 0; I < G->Count(); ++I)
        if (G->GetUnit(I)->IsHQ() && BelowShare(*G->GetUnit(I), HalfPct)) Collected.push_back(G->GetUnit(I)->UID);
    }

    StepText = "Instant Transfering";
    // Runs backwards because entries are erased on the way: an erase shifts only entries that were
    // already handled.
    for (int32_t I = static_cast<int32_t>(Collected.size()) - 1; I >= 0; --I) {
      TUnit* U = F.GetUnitByUID(Collected[static_cast<size_t>(I)], true);
      TGroup* G = U ? U->GetGroup() : nullptr;
      Current = G;
      if (!G) continue;
      TRegion* View = G->pStartRegion();
      TGroup* R = View ? View->GetRandomGroup(1024) : nullptr;
      // There is a single random draw per unit. When it yields the unit's own stack, a small one
      // or a fixed one, the unit simply stays collected for the distant searches.
      if (!R || R == G || R->GetKind() != 0 || IsSmall(*R) || R->IsFixedOrStatic(true, 0)) continue;
      // Logged before the move, since the source stack is no longer to be relied on once it has
      // been added to another.
      AILog({"_CUH_", U->UID, U->GetName(), "has been transferred into", R->UID, R->GetName(), G->StartSubSpace, Where(*G)});
      // A stack of one unit is added whole, so that no empty stack remains; from a larger one only
      // the unit moves.
      if (G->Count() == 1)
        R->AddGroup(G, true, false);
      else
        R->AddUnit(U, updMove);
      Collected.erase(Collected.begin() + I);
    }

    StepText = "Combining";
    // This phase covers every movable land stack of the theater, not only the small ones collected
    // above.
    for (const int32_t UID : GroupUIDs(F)) {
      TGroup* G = Live(F, UID);
      Current = G;
      if (!G || !IsLandOfTheater(F, *G, T) || G->IsFixedOrStatic(true, 0)) continue;
      bool Combined = true;
      // Each pass makes at most one merger and then chooses the absorbing unit afresh, as it may
      // have become full. The first pass without a merger ends the stack's turn, even if another
      // random draw might have succeeded.
      while (Combined) {
        Combined = false;
        TUnit* U = FirstOpenHQ(*G);
        if (!U) break;
        auto Try = [&](TUnit* X) {
          if (Combined || !X || X == U || !U->CanCombineWith(X) || !CombineTest(*U, *X)) return;
          // The name is copied first because the absorbed unit is gone after a successful merger
          // and could not be logged.
          const std::string XName = X->GetName();
          if (!U->CombineWith(X, true, false)) return;
          Combined = true;
          AILog({"_CUH_", XName, "has been merged into", U->UID, U->GetName(), "in", G->UID, G->GetName(),
                 G->StartSubSpace, Where(*G)});
        };
        if (!U->HasLeader()) {
          const int32_t Kind = G->GetKind();
          TUnit* L = G->PickLeaderUnit(1, true, false, true, Kind, true);
          if (!L && G->CountLeaderUnits(2, false) >= 2) L = G->PickLeaderUnit(2, true, false, true, Kind, true);
          if (!L && G->CountLeaderUnits(3, false) >= 2) L = G->PickLeaderUnit(3, true, false, true, Kind, true);
          Try(L);
          if (Combined) continue;
        }
        // A headquarters of support elements alone draws only combat units. The draw weighted by
        // hits comes first and the even draw second, giving weaker units a chance; after a success
        // the second try does nothing.
        const bool Support = U->IsSupportOnly();
        Try(PickOther(*G, *U, Support, true));
        Try(PickOther(*G, *U, Support, false));
      }
    }

    StepText = "Distant Merging (Medium)";
    // Shared by all seekers of this phase, so a stack picked once is not offered to a later
    // seeker, whether it was taken or turned down.
    TIntList Picked;
    // Groups the long search leaves out: the targets already given and the seekers.
    TIntList LeaveOut;
    for (int32_t I = static_cast<int32_t>(Collected.size()) - 1; I >= 0; --I) {
      TUnit* U = F.GetUnitByUID(Collected[static_cast<size_t>(I)], true);
      TGroup* G = U ? U->GetGroup() : nullptr;
      Current = G;
      if (!G || U->GetCombinedCount() >= 1 || LocalRatio(F, G->StartSubSpace) <= RatioFloor || !BelowShare(*U, HalfPct) ||
          G->IsInsideDefendedStructure()) {
        // Never a seeker: full enough, already combined, or where it stands is good enough.
        Collected.erase(Collected.begin() + I);
        continue;
      }
      TGroup* Target = nullptr;
      while (TGroup* P = PickNear(*this, F, G, G->StartSubSpace, MediumRange, 0, PickMaxPriority, aipick::gpcPower | aipick::gpcRefTravel,
                                  &Picked)) {
        Picked.AddInt(P->UID);
        // The target must stand in another region, have at least one combat unit and a strength of
        // 4 or more, and its surroundings must have a ratio above 1, so that a weak unit is not
        // sent into a losing place.
        if (P->CountCombatUnits(false) >= 1 && Strength(*P) > StrengthFloor && P->StartSubSpace != G->StartSubSpace &&
            LocalRatio(F, P->StartSubSpace) > RatioFloor) {
          Target = P;
          break;
        }
      }
      // The unit stays collected, and the long search below may still find it a target.
      if (!Target) continue;
      // A unit alone in its stack travels with that stack. Otherwise it is split off first, so
      // that the agenda moves this unit and not its companions.
      TGroup* Seeker = G->Count() == 1 ? G : SplitUnitOff(F, *G, *U);
      if (!Seeker) continue;
      G->UpdateName();
      AddMergeAgenda(*Seeker, *Target, MergeKind, MergeValue, MergePriority, -1);
      AILog({"_CUH_ (Distant Seek, Medium)", U->UID, U->GetName(), "will target", Target->UID, Target->GetName(),
             Target->StartSubSpace, Where(*Target)});
      LeaveOut.AddInt(Target->UID);
      LeaveOut.AddInt(Seeker->UID);
      Collected.erase(Collected.begin() + I);
    }

    StepText = "Distant Merging (Long)";
    const TRegionDefs* Map = GetRegionDefs();
    // The search is turned round here: each possible target looks for its nearest seeker, so a
    // target receives at most one. The targets are not bound to the theater, only the seekers are.
    for (const int32_t UID : GroupUIDs(F)) {
      if (Collected.empty() || !Map) break;
      TGroup* Tg = Live(F, UID);
      Current = Tg;
      if (!Tg || LeaveOut.Contains(UID, false) || Tg->Count() == 0 || Tg->GetKind() != 0 || Tg->IsFixedOrStatic(true, 0))
        continue;
      if (LocalRatio(F, Tg->StartSubSpace) <= RatioFloor || Tg->IsInsideDefendedStructure()) continue;
      if (Tg->CountCombatUnits(false) < 1 || Strength(*Tg) <= StrengthFloor) continue;
      // Entered once tested, so that a target is offered once.
      LeaveOut.AddInt(UID);
      size_t BestAt = 0;
      // Starts at the reach itself, so only estimates below 35 count. With seekers at 40, 20 and
      // 12 the first is passed over, 20 is taken and then replaced by 12, provided that each can
      // be reached.
      int32_t Best = LongReach;
      TUnit* BestUnit = nullptr;
      for (size_t C = 0; C < Collected.size(); ++C) {
        TUnit* U = F.GetUnitByUID(Collected[C], true);
        TGroup* G = U ? U->GetGroup() : nullptr;
        if (!G || G == Tg) continue;
        const int32_t Est = Map->GetTravelEstimate(G->StartSubSpace, Tg->StartSubSpace);
        if (Est >= Best) continue;
        // The path is worked out only for a seeker nearer than the best so far; the estimate alone
        // does not tell whether the target can be reached.
        if (GetPathCost(*G, Tg->StartSubSpace, false, false, true) >= aiforce::UnreachableDays) continue;
        Best = Est;
        BestAt = C;
        BestUnit = U;
      }
      if (!BestUnit) continue;
      TGroup* G = BestUnit->GetGroup();
      TGroup* Seeker = G->Count() == 1 ? G : SplitUnitOff(F, *G, *BestUnit);
      if (!Seeker) continue;
      Seeker->UpdateName();
      AddMergeAgenda(*Seeker, *Tg, MergeKind, MergeValue, MergePriority, -1);
      AILog({"_CUH_ (Distant Seek, Long)", Seeker->UID, Seeker->GetName(), "will target", Tg->UID, Tg->GetName(),
             Tg->StartSubSpace, Where(*Tg)});
      // The seeker's own stack may come up later in this loop and must not become a target while
      // it is under way.
      LeaveOut.AddInt(Seeker->UID);
      // The index is still right, because nothing was erased from the list since the scan that
      // found it.
      Collected.erase(Collected.begin() + static_cast<std::ptrdiff_t>(BestAt));
    }
  } catch (const std::exception& E) {
    // Transfers, mergers and agendas made before the exception stand. The step name and the
    // current stack show how far the work came.
    Log({"TAIEngine.CombineUnitsHQ", "Exception caught:", StepText, Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    Ok = false;
  }
  AILog({"Ended CombineUnitsHQ", aistep::ElapsedMs(), "ms"});
  return Ok;
}

// The order of the phases matters: dismissals come before new commands are declared, units change
// stacks before they are filled, and the last phase judges the size they reached. Stacks are
// looked up again in each phase, as the one before may have joined or changed them.
bool TAIEngine::PrivilegedCombine(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0) return true;
  AILog({"Entering PrivilegedCombine (_PCO_)"});
  StartTimer(aistep::StepTimerSlot);
  if (!rulCombi) return true;
  bool Ok = true;
  std::string StepText;
  TGroup* Current = nullptr;
  try {
    auto Usable = [&](TGroup* G) { return G && IsLandOfTheater(F, *G, T) && !G->IsFixedOrStatic(true, 0); };
    // A unit without a leader has rank 0.
    auto Rank = [](const TUnit& U) {
      const TSubUnit* L = U.GetLeader();
      return L ? L->GetLeaderRank() : 0;
    };

    StepText = "Integrated Command Dismissal";
    for (const int32_t UID : GroupUIDs(F)) {
      TGroup* G = Live(F, UID);
      Current = G;
      if (!Usable(G)) continue;
      for (int32_t I = G->Count() - 1; I >= 0; --I) {
        // Dismissing a command can change the number of units in the stack, so the index is tested
        // again before it is used.
        if (I >= G->Count()) continue;
        TUnit* U = G->GetUnit(I);
        if (!U->HasLeader() || U->IsLeaderOnly()) continue;
        const int32_t R = Rank(*U);
        // A rank 1 leader keeps the command from 7 elements on: 700 is not below 33 times 20,
        // which is 660, while 600 is. With 6 or fewer it is kept only in a headquarters unit, by
        // the next test.
        if (R == 1 && !BelowShare(*U, FifthPct)) continue;
        if (R == 1 && U->IsHQ()) continue;
        if (U->HasGHQTag()) continue;
        if (G->IsHQ() && U->HasGHQLink() && (R == 2 || !G->HasFamily(11))) continue;
        U->FormationLevel = 0;
        if (U->CanUncombine()) {
          // Takes the unit apart step by step until the leader is out. A step that fails ends the
          // loop, which would otherwise repeat without progress.
          while (U->CanUncombine() && U->HasLeader())
            if (!U->Uncombine(false, false)) break;
        } else {
          U->SliceToElements(true);
        }
        AILog({"_PCO_", U->UID, U->GetName(), "Integrated Command Dismissed", G->UID, G->GetName(), G->StartSubSpace,
               Where(*G)});
      }
    }

    StepText = "HQStack to GHQStack Conversion";
    for (const int32_t UID : GroupUIDs(F)) {
      TGroup* G = Live(F, UID);
      Current = G;
      if (!Usable(G) || !G->IsHQ()) continue;
      if (rulCommandChain == 2 && !G->HasFamily(11)) continue;
      TSubUnit* L = G->GetLeader();
      TGroup* GHQ = G->GetParentGHQ();
      // Only a leader of rank 3 or more detaches the stack, and only if its superior headquarters
      // is absent or stands in another region.
      if (L && L->GetLeaderRank() >= 3 && (!GHQ || GHQ->StartSubSpace != G->StartSubSpace)) G->DetachFromGHQ();
    }

    StepText = "Army formation";
    for (const int32_t UID : GroupUIDs(F)) {
      TGroup* G = Live(F, UID);
      Current = G;
      if (!Usable(G) || !G->IsPlainStack() || !G->CanFormGHQ(false)) continue;
      G->CreateGHQStack(-1, false);
      AILog({"_PCO_ (after Dismissal phase)", G->UID, G->GetName(), "has been formed up into an army"});
    }

    StepText = "Declaring new Privileged Combine Units";
    // The free places are counted for the whole faction and run down here by hand, so the
    // declaring ends as soon as they are used up, whatever stacks remain.
    int32_t Slots = F.GetFreeCombiUnits(PrivilegedLevel);
    for (const int32_t UID : GroupUIDs(F)) {
      if (Slots <= 0) break;
      TGroup* G = Live(F, UID);
      Current = G;
      if (!Usable(G)) continue;
      bool Led = false;
      for (int32_t I = 0; I < G->Count() && !Led; ++I) {
        const TUnit* U = G->GetUnit(I);
        // A stack whose paid formation unit has 16 elements or fewer gets no further one, so that
        // its units are not spread over several half-empty commands.
        Led = U->FormationLevel > 0 && U->FormationPaid == 1 && BelowShare(*U, HalfPct);
      }
      if (Led) continue;
      while (Slots > 0) {
        auto Fit = [](TUnit* U) { return U && U->CanUseSpecOrder(PrivilegedOrder); };
        TUnit* U = G->PickLeaderUnit(1, false, true, false, 0, false);
        // Each fallback runs only when the previous pick is missing or may not use the order:
        // first the two rank 1 picks, then rank 2. When none fits, or the one found has a command
        // tag, the stack is done.
        if (!Fit(U)) U = G->PickLeaderUnit(1, false, false, false, 0, false);
        if (!Fit(U)) U = G->PickLeaderUnit(2, false, false, false, 0, false);
        if (!Fit(U) || U->HasCommandTag()) break;
        U->FormationLevel = PrivilegedLevel;
        --Slots;
        AILog({"_PCO_", U->UID, U->GetName(), "is now in Privileged Combine in", G->UID, G->GetName(), G->StartSubSpace,
               Where(*G)});
      }
    }

    StepText = "Switching Groups";
    std::vector<int32_t> HQUnits;
    for (const int32_t UID : GroupUIDs(F)) {
      TGroup* G = Live(F, UID);
      Current = G;
      // Stacks with an agenda of priority 100 or more keep their units, so that an important task
      // is not weakened.
      if (!Usable(G) || G->Agendas.MaxPriority() >= SwitchMaxPriority) continue;
      for (int32_t I = 0; I < G->Count(); ++I) {
        const TUnit* U = G->GetUnit(I);
        if (U->IsHQ() && U->HasLeader() && U->Count() < MaxElements) HQUnits.push_back(U->UID);
      }
    }
    for (auto It = HQUnits.rbegin(); It != HQUnits.rend(); ++It) {
      TUnit* U = F.GetUnitByUID(*It, true);
      TGroup* G = U ? U->GetGroup() : nullptr;
      Current = G;
      if (!G || G->GetCmdPointsBalance() < 0) continue;
      TRegion* View = G->pStartRegion();
      if (!View) continue;
      // Up to six draws, ending with the first stack that fits. It must cost more command than the
      // present one, so units move only towards bigger stacks and do not swap places between two.
      for (int32_t D = 0; D < TransferDraws; ++D) {
        TGroup* R = View->GetRandomGroup(1024);
        if (!R || R == G || R->GetKind() != 0 || IsSmall(*R) || R->GetCmdCostWithoutHQ() <= G->GetCmdCostWithoutHQ() ||
            R->IsFixedOrStatic(true, 0))
          continue;
        // A unit inside a defended structure does not leave it for a stack whose camp state
        // differs.
        if (R->InCS != G->InCS && G->IsInsideDefendedStructure()) continue;
        AILog({"_PCO_", U->UID, U->GetName(), "has been transferred into", R->UID, R->GetName(), G->StartSubSpace,
               Where(*G)});
        if (G->Count() == 1)
          R->AddGroup(G, true, false);
        else
          R->AddUnit(U, updMove);
        // Must leave the loop here, as the old stack may no longer exist after the move.
        break;
      }
    }

    StepText = "Strengthening Combined Units";
    for (const int32_t UID : GroupUIDs(F)) {
      TGroup* G = Live(F, UID);
      Current = G;
      if (!Usable(G)) continue;
      // The UIDs are gathered before any merger, because absorbing units shifts the indexes. One
      // headquarters unit may also absorb another on the list, which the lookup below then finds
      // missing.
      std::vector<int32_t> Own;
      for (int32_t I = 0; I < G->Count(); ++I) {
        const TUnit* U = G->GetUnit(I);
        if (U->IsHQ() && U->HasLeader() && U->Count() < MaxElements) Own.push_back(U->UID);
      }
      for (const int32_t UUID : Own) {
        TUnit* U = G->GetUnitByUID(UUID, true);
        if (!U) continue;
        auto Try = [&](TUnit* X) {
          if (!X || X == U || !U->CanCombineWith(X) || !PrivilegedTest(*U, *X)) return false;
          const std::string XName = X->GetName();
          if (!U->CombineWith(X, true, false)) return false;
          const std::string First = U->Count() > 0 ? U->Get(0)->GetName() : std::string();
          AILog({"_PCO_", XName, "has been merged into", U->UID, U->GetName() + "(" + First + ")", "in", G->UID,
                 G->GetName(), G->StartSubSpace, Where(*G)});
          return true;
        };
        // Each round absorbs at most one unit, so at most 12 in all. A support headquarters stops
        // after its first failed weighted draw and one even draw; others go on through all rounds,
        // since a new random draw may succeed. The kind is tested every round, as a merger can
        // change it.
        for (int32_t R = 0; R < StrengthenRounds; ++R) {
          if (U->IsSupportOnly()) {
            if (!Try(PickOther(*G, *U, true, true))) {
              Try(PickOther(*G, *U, true, false));
              break;
            }
          } else if (!Try(PickOther(*G, *U, false, true))) {
            Try(PickOther(*G, *U, false, false));
          }
        }
      }
    }

    StepText = "Privileged Combine Dismissal";
    for (const int32_t UID : GroupUIDs(F)) {
      TGroup* G = Live(F, UID);
      Current = G;
      if (!Usable(G)) continue;
      for (int32_t I = 0; I < G->Count(); ++I) {
        TUnit* U = G->GetUnit(I);
        if (!U->IsHQ() || !U->HasLeader()) continue;
        // Read again for each unit, because every status revoked in this loop can change the
        // number of free places.
        const int64_t Free = F.GetFreeCombiUnits(PrivilegedLevel);
        const int64_t Max = F.GetMaxCombiUnits(PrivilegedLevel);
        // A unit with more than one combined stays while places are plentiful: 5 free of 12 give
        // 500 against 396 and it is kept, 3 free give 300 and its size decides.
        if (U->GetCombinedCount() > 1 && Free * 100 > Max * ThirdPct) continue;
        // Ten elements or fewer lose the status, as 1000 is below 33 times 33, which is 1089;
        // eleven keep it.
        if (!BelowShare(*U, ThirdPct)) continue;
        AILog({"_PCO_", U->UID, U->GetName(), U->Count(), "has his Privileged Combine status revoked", G->UID,
               G->GetName(), G->StartSubSpace, Where(*G)});
        U->FormationLevel = 0;
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.PrivilegedCombine", "Exception caught:", StepText, Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    Ok = false;
  }
  AILog({"Ended PrivilegedCombine", aistep::ElapsedMs(), "ms"});
  return Ok;
}
