// Gathering: the idle land groups of a theater's core are merged where they share a region and
// sent toward the theater's headquarters region (a transport on its way, a strong headquarters
// stack near it, the region itself, or a group near it); and the garrison stacks of each core
// region are merged into one.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIStepLog.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace aihelp;
using landmis::IsTheaterGroup;

namespace {

constexpr int32_t GarrisonKind = 16;
constexpr int32_t KindAttack = 1, KindMergeSlave = 8, KindGatherToGHQ = 14, KindNavalCalling = 22, KindWaitForLoad = 25;
constexpr int32_t OrderRail = 20, OrderRiver = 21;
constexpr int32_t CandidateMaxPriority = 200;
// Headquarters stacks only, weighted by power and by travel to the gathering region.
constexpr int32_t StrongCriteria = 16402;
// Any stack, weighted by power and by travel to the gathering region.
constexpr int32_t NearCriteria = 18;
constexpr int32_t NearRange = 3, ExtendedNearRange = 5;
// Path costs from 3000 up are taken as no usable path, the same limit at which the group picker
// drops a candidate's weight to 0.
constexpr int32_t ShortTravel = 5, Unreachable = 3000, NearTries = 3;
constexpr int32_t LongSearches = 9, ExtendedLongSearches = 12;
constexpr int32_t MeasureFreeTransport = 2, KindNaval = 2;

// Returns 0 without a map or for a region out of range. Callers read that as no distance, so it
// passes the short travel test and gives the full fitness of 100.
int32_t TravelEstimate(int32_t A, int32_t B) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && A >= 0 && B >= 0 && A < Map->Count() && B < Map->Count() ? Map->GetTravelEstimate(A, B) : 0;
}

std::string RegionName(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && RegionUID >= 0 && RegionUID < Map->Count() ? Map->Get(RegionUID)->Name : std::string();
}

}  // namespace

// For each core region, lists the movable garrison stacks of kind 0 and folds the plain ones into
// the first listed. Regions with fewer than two such stacks are left alone.
bool TAIEngine::GatherGarrisons(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand <= 0) return true;
  // Declared outside the try so that the handler can name the group being worked on when an
  // exception struck.
  TGroup* Current = nullptr;
  try {
    AILog({"Entering GatherGarrisons (_GTG_)"});
    StartTimer(aistep::StepTimerSlot);
    for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
      TRegion* R = F.Regions.Fetch(T.CoreRegions.GetInt(I), true);
      if (!R) continue;
      // The stacks are collected before any merge, so that merging cannot disturb the walk over
      // the region's own group list.
      std::vector<TGroup*> Listed;
      for (TGroup* G : R->RegionGroups)
        if (G && G->GetKind() == 0 && G->Agendas.BestOfKind(GarrisonKind) && !HasImmobileUnit(*G)) Listed.push_back(G);
      if (Listed.size() < 2) continue;
      // The first listed stack absorbs the others even if it is a headquarters; a headquarters
      // further down the list is not absorbed.
      TGroup* Keeper = Listed.front();
      Current = Keeper;
      for (size_t K = 1; K < Listed.size(); ++K) {
        TGroup* H = Listed[K];
        Current = H;
        if (!H->IsPlainStack()) continue;
        // The keeper takes the higher entrenchment, 5 when the two have 3 and 5. This is read
        // before the merge, while the other stack still stands on its own.
        Keeper->SetEntrenchment(std::max(Keeper->Entrenchment, H->Entrenchment));
        Keeper->AddGroup(H, true, false);
      }
      Current = Keeper;
      AILog({"_GTG_", Keeper->GetDebugInfo(), "is garrisoning", R->UID, R->GetName(), "having agregated",
             static_cast<int32_t>(Listed.size()) - 1, "other(s) group(s)."});
    }
  } catch (const std::exception& E) {
    AILog({"TAIEngine.GatherGarrisons", "Exception caught:", Current ? Current->UID : -1,
           Current ? Current->GetName() : std::string(), E.what()},
          sevError);
    return false;
  }
  AILog({"Ended GatherGarrisons", aistep::ElapsedMs(), "ms"});
  return true;
}

// Idle groups are merged by region, then drawn one at a time, larger ones favored. Each goes
// through the goal searches in order, where a region found (R no longer negative) skips the later
// ones, and the goal then decides the agenda. Returns true when there is nothing to gather, false
// after an exception.
bool TAIEngine::GatherUnits(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand <= 0 || !T.IsLand()) return true;
  try {
    TWorld& W = World();
    const int32_t Turn = W.TurnNumber;
    AILog({" "});
    AILog({"Evaluating Gather Units (_GTU_)"});
    StartTimer(aistep::StepTimerSlot);
    if (!T.HQRegion) return true;
    TRegion* HQ = T.HQRegion;
    const int32_t Gathering = HQ->UID;
    AILog({"_GTU_ Gathering Region", Gathering, HQ->GetName(), "in theater", T.UID, T.Name});
    std::vector<TGroup*> List;
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      // Groups with an agenda or already in the gathering region need no goal.
      if (!G || !IsTheaterGroup(F, *G, T) || G->GetKind() != 0 || !G->Agendas.Empty() || G->StartSubSpace == Gathering)
        continue;
      if (G->IsFixedOrStatic(true, 0)) {
        AILog({"_GTU_", G->GetDebugInfo(), "Erroneous logic, the group is fixed but is not assigned to Static"});
        continue;
      }
      AILog({"_GTU_", G->GetDebugInfo(), "has no agenda for now, trying to gather"});
      List.push_back(G);
    }
    AILog({"_GTU_ Starting merge", static_cast<int32_t>(List.size()), "at start"});
    if (List.empty()) {
      AILog({"End of AI Gather Units"});
      return true;
    }
    // Groups sharing a region become one before any goal is chosen.
    for (bool Merged = true; Merged;) {
      // One merge ends both inner walks and starts the search afresh, because the erase shifts the
      // indices. The loop ends after a full search without a merge.
      Merged = false;
      for (size_t A = List.size(); A-- > 0 && !Merged;)
        for (size_t B = List.size(); B-- > 0 && !Merged;) {
          if (A == B || List[A]->StartSubSpace != List[B]->StartSubSpace) continue;
          TGroup* Other = List[B];
          List.erase(List.begin() + static_cast<std::ptrdiff_t>(B));
          // Erasing B moves later entries down by one, so the keeper's index drops only when B
          // came first: with A 3 and B 1 it is now at 2, with A 1 and B 3 it stays at 1.
          TGroup* Keeper = List[B < A ? A - 1 : A];
          Keeper->AddGroup(Other, true, false);
          Merged = true;
        }
    }
    // Refreshed after merging and before any goal is picked. The merge left one listed group per
    // region, so no region is updated twice here.
    for (TGroup* G : List)
      if (W.RegionCmns && CmnOf(W, G->StartSubSpace)) W.RegionCmns->Update(G->StartSubSpace, 16);
    AILog({"_GTU_ Finished merge", static_cast<int32_t>(List.size()), "now"});

    TRandomBag Bag;
    TIntList Excluded;
    for (TGroup* G : List) {
      const int64_t N = G->Count();
      // The weight is the square of the unit count, capped at 255: 4 units weigh 16, 15 weigh 225,
      // and 16 or more weigh 255.
      Bag.Add(G->UID, static_cast<double>(std::min<int64_t>(255, N * N)), false);
      // Keeps the gathering groups out of the picks below, so a group cannot choose itself or
      // another that is still looking for a goal.
      Excluded.AddInt(G->UID);
    }
    const int32_t DPT = AIDaysPerTurn();
    int32_t Searches = 0;
    while (Bag.Count() > 0) {
      TGroup* G = F.GetGroupByUID(Bag.Draw(true, true), true);
      if (!G) continue;
      // The orders are switched on before any path cost is measured; a group that ends without a
      // goal has them switched off again.
      for (const int32_t O : {OrderRail, OrderRiver})
        if (G->CanUseSpecOrder(O)) G->SetSpecOrder(O, true, false);
      const int32_t Here = G->StartSubSpace;
      int32_t R = -1;
      TGroup* S = nullptr;
      bool AwaitsFleet = false;
      // More than half of the group's weight in committed free transport is enough to wait. The
      // half is rounded down if the weight is an integer, so 101 asks for more than 50.
      if (G->CallingFleet &&
          GetCommittedForce(F, Here, KindNavalCalling, MeasureFreeTransport, KindNaval, true, true) > G->GetTotalWeight() / 2) {
        R = Here;
        AwaitsFleet = true;
        AILog({"_GTU_", G->GetName(), "A transport fleet is heading toward the group, setting it to Wait for load"});
      }
      if (R < 0 && G->IsPlainStack()) {
        S = PickGroup(F, nullptr, Gathering, AIExtendTime ? ExtendedNearRange : NearRange, 0, CandidateMaxPriority,
                      AIKinds({15}), StrongCriteria, &Excluded);
        const TRegion* SR = S ? S->pStartRegion() : nullptr;
        // A strong stack counts only where the faction's view of its region shows a local ratio of
        // at least 1.
        if (S && SR && SR->AILocalRatio >= 1.0) {
          R = S->StartSubSpace;
          AILog({"_GTU_", G->GetName(), "seeking", S->GetDebugInfo()});
        } else {
          // Must be cleared: the agenda choice below tests S before R and would otherwise merge
          // toward the refused stack.
          S = nullptr;
        }
      }
      // The cheap estimate is tested first, so the path search runs only for regions that look
      // near.
      if (R < 0 && TravelEstimate(Here, Gathering) <= ShortTravel &&
          GetPathCost(*G, Gathering, false, false, true) < Unreachable) {
        R = Gathering;
        AILog({"_GTU_", G->GetName(), "gathering toward primary region (short distance)"});
      }
      if (R < 0) {
        for (int32_t Try = 0; Try < NearTries && R < 0; ++Try) {
          TGroup* C = PickGroup(F, nullptr, Gathering, NearRange, 0, CandidateMaxPriority, AIKinds({15}), NearCriteria,
                                &Excluded);
          if (!C) break;
          // The trip must fit the group's supply autonomy, taken in turns and multiplied by the
          // days per turn: with 3 turns of 7 days, a cost of 21 passes and 22 does not.
          if (GetPathCost(*G, C->StartSubSpace, false, false, true) <= G->GetSupplyAutonomy(0) * DPT) {
            R = C->StartSubSpace;
            S = C;
            AILog({"_GTU_", G->GetName(), "gathering toward a group near primary region", C->GetDebugInfo()});
          } else {
            // Makes the next try pick another group. The exclusion lasts for the rest of the call,
            // so groups drawn later do not consider this one either.
            Excluded.AddInt(C->UID);
          }
        }
      }
      // The allowance is shared by all the groups drawn. The counter starts at 0 and the limit is
      // included, so 10 long searches can run, or 13 with extended time.
      if (R < 0 && Searches <= (AIExtendTime ? ExtendedLongSearches : LongSearches)) {
        ++Searches;
        // Both tests must pass: a path under the unreachable limit, and a plain path cost that, in
        // turns, stays below one and a half times the supply autonomy.
        if (GetPathCost(*G, Gathering, true, true, true) < Unreachable &&
            static_cast<double>(GetPathCost(*G, Gathering, false, false, true)) / DPT <
                G->GetSupplyAutonomy(0) * 150 / 100) {
          R = Gathering;
          AILog({"_GTU_", G->GetName(), "gathering toward primary region (long distance)"});
        }
      }
      // The fleet comes first, then a group to join, then a bare region. S also sets R, so testing
      // R before S would lose the merge.
      if (AwaitsFleet) {
        if (TAIAgenda* A = AddRegionAgenda(*G, R, KindWaitForLoad, 50, 50, 100)) {
          A->EndTurn = Turn + 3;
          AILog({"_GTU_", "Wait for Load", A->Text()});
        }
      } else if (S) {
        // Fitness falls by 10 per step of estimated travel and stops at 1: a travel of 3 gives 70,
        // 10 or more gives 1.
        const int32_t Fit = std::max(1, 100 - TravelEstimate(Here, S->StartSubSpace) * 10);
        if (TAIAgenda* A = AddMergeAgenda(*G, *S, G->IsGHQ() ? KindGatherToGHQ : KindMergeSlave, 10, 25, Fit))
          AILog({"_GTU_", A->Text(), "Seek Strong Group", S->UID, S->GetName(), "in region:", S->GetStartRegionName()});
      } else if (R >= 0) {
        // A region with another owner or none, or whose owner cannot be read, gets the attack
        // kind; an own region gets the gathering kind.
        const TFaction* Owner = W.RegionCmns ? W.RegionCmns->GetOwner(R) : nullptr;
        const int32_t Fit = std::max(1, 100 - TravelEstimate(Here, R) * 10);
        if (TAIAgenda* A = AddRegionAgenda(*G, R, Owner != &F ? KindAttack : KindGatherToGHQ, 10, 25, Fit))
          AILog({"_GTU_", A->Text(), "Gather to region:", R, RegionName(R)});
      } else {
        AILog({"_GTU_", G->GetDebugInfo(), "no gathering goal found, will be iddle this turn."});
        for (const int32_t O : {OrderRail, OrderRiver}) G->SetSpecOrder(O, false, false);
      }
    }
  } catch (const std::exception& E) {
    // Merges and agendas made before the exception remain.
    Log({"TAIEngine.GatherUnits", "Exception caught:", E.what()}, sevError, true, false, 0);
    return false;
  }
  AILog({"Ended AI Gather Units", aistep::ElapsedMs(), "ms"});
  return true;
}
