// Leader placement: leaders a stack does not need are detached into groups of their own, then
// every lone leader joins a stack of the theater that lacks command (searched at growing
// distances, then theater-wide), or, failing that, goes to the headquarters region of a
// neighbouring theater; at once when in the same region, by a strategic move when the turn's
// quota allows it, or by an agenda that makes it march there.
#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIStepLog.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

using namespace aihelp;
using landmis::IsTheaterGroup;

namespace {

// Groups whose highest agenda priority is already 200 or more are skipped by the split phase. The
// agendas added here are requested with this same priority.
constexpr int32_t LockBound = 200;
constexpr int32_t OrderRail = 20, OrderRiver = 21;
constexpr int32_t KindMergeSlave = 8, KindGatherToGHQ = 14;
constexpr int32_t FamilyGHQ = 11;
// A candidate is rejected when its path cost is 3000 or more, so 2999 still counts as reachable.
constexpr int32_t Unreachable = 3000;
// The candidate picker's criteria: stacks short of command (counting leaders on their way),
// weighted by power, command penalty and how well the leader fits.
constexpr int32_t LeaderCriteria = 3088;
// Each search pass uses one entry, with the text of the same index in SegmentTexts, so the two
// arrays must keep equal length and order.
constexpr int32_t SegmentRanges[] = {1, 4, 8, 12};
constexpr int32_t ExtendedLongRange = 15;
constexpr const char* SegmentTexts[] = {
    "_CLD_ (Iterative Search, Close Segment) ", "_CLD_ (Iterative Search, Short Segment) ",
    "_CLD_ (Iterative Search, Medium Segment)", "_CLD_ (Iterative Search, Long Segment)  "};
// Counted per neighbouring theater and only within one call, since the tally is local to
// CheckLeaders.
constexpr int32_t MaxLeadersPerTheater = 2;
// The test is "at most", so a neighbour needs at least four land regions to take part.
constexpr int32_t MinTheaterLandRegions = 3;

// Command dominates the ranking. With command 3, strategic 2, offensive 1 and defensive 1 the
// value is 18 + 4 = 22. A group without a leader gets 0 and so sorts among the weakest.
int32_t LeaderValue(TGroup& G) {
  TSubUnit* L = G.GetLeader();
  return L ? 6 * L->GetCommand() + L->GetStrategic() + L->GetOffensive() + L->GetDefensive() : 0;
}

// Falls back to the first unit when the group names no leader unit. An empty group gives null, so
// callers must test the result.
TUnit* LeaderUnitOf(TGroup& G) {
  TUnit* U = G.GetLeaderUnit();
  return U ? U : (G.Count() > 0 ? G.Get(0) : nullptr);
}

// Reads the first subunit of the first unit, not the leader the group would choose. That suits the
// lone leaders handled here. Empty groups or units give rank 0.
int32_t FirstLeaderRank(const TGroup& G) {
  const TUnit* U = G.Count() > 0 ? G.Get(0) : nullptr;
  return U && U->Count() > 0 ? U->Get(0)->GetLeaderRank() : 0;
}

std::string RegionName(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && RegionUID >= 0 && RegionUID < Map->Count() ? Map->Get(RegionUID)->Name : std::string();
}

}  // namespace

// Runs split, sort, ranged search, theater-wide search and redeployment in that order, each later
// phase taking only the leaders still on the list. Returns true when finished or when the
// theater's CoreFamily0Count is 0, and false only after a caught exception.
bool TAIEngine::CheckLeaders(TFaction& F, TArea& T) {
  if (T.CoreFamily0Count == 0) return true;
  AILog({"Entering Checking Leaders (_CLD_)"});
  StartTimer(aistep::StepTimerSlot);
  std::string Progress;
  try {
    TWorld& W = World();
    const int32_t Turn = W.TurnNumber;
    const TRegionDefs* Map = GetRegionDefs();
    std::vector<TGroup*> Leaders;  // walked from the last entry: the best leaders first

    auto AddLeaderToPlace = [&](TGroup& G) {
      for (const int32_t O : {OrderRail, OrderRiver})
        if (G.CanUseSpecOrder(O)) G.SetSpecOrder(O, true, false);
      Leaders.push_back(&G);
    };
    // The new group starts in the same region and takes over entrenchment, city state and posture.
    // If the unit cannot join it, the group is killed again so that no empty one remains. Null
    // tells the calling loop to stop, because repeating the same pick could go on forever.
    auto DetachLeader = [&](TGroup& G, TUnit& U) -> TGroup* {
      TRegion* Here = G.pStartRegion();
      TGroup* N = Here ? F.CreateGroup(Here, -2, "_genName", 0, G.Entrenchment, G.InCS == 1, 0, G.Posture) : nullptr;
      if (!N) return nullptr;
      if (!N->AddUnit(&U, updMove)) {
        F.KillGroup(N, true);
        return nullptr;
      }
      AddLeaderToPlace(*N);
      return N;
    };
    auto SegmentLog = [&](const char* Segment, TGroup& Source, TGroup& N) {
      AILog({std::string("_CLD_ Leader (Split Segment ") + Segment + ")", N.Count() > 0 ? N.Get(0)->GetName() : "",
             "in", N.GetStartRegionName(), "has been detached from group", Source.UID, Source.GetName()});
    };

    // ---- split phase ----
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      if (I >= F.Groups.Count()) continue;
      TGroup* G = F.Groups.Get(I);
      if (!G) continue;
      // This tally holds the command promised by leaders still marching to the group. It is
      // cleared before the filters below, so groups that are then skipped also start from zero.
      G->ExtraCmdPoints = 0;
      if (!IsLandRegion(G->StartSubSpace) || G->GetKind() != 0 || !IsTheaterGroup(F, *G, T) ||
          G->IsFixedOrStatic(true, 0) || G->Agendas.MaxPriority() >= LockBound)
        continue;
      Progress = "_CLD_ Split Phase " + std::to_string(G->UID) + " " + G->GetName();
      // A raider or recon group keeps its only leader. It goes on to the split steps only when it
      // has at least two leader units.
      if (G->CountLeaderUnits(-1, false) <= 1 && (G->IsRaiderGroup() || G->IsReconGroup())) continue;
      // I: a stack made only of leaders keeps one.
      auto AllLeaders = [&] {
        for (const auto& U : *G)
          if (!U->HasLeader()) return false;
        return true;
      };
      // One unit leaves per round, so a stack of three leaders sheds two and the last stays in the
      // original group. Update must run before the next pick so that it sees the reduced stack.
      while (G->Count() > 1 && AllLeaders()) {
        TUnit* U = G->PickLeaderUnitByCommand(ldrCommandMaximaRank1, true, false, false, 0, true);
        if (!U) break;
        TGroup* N = DetachLeader(*G, *U);
        if (!N) break;
        G->Update(updMove);
        G->UpdateName();
        SegmentLog("I", *G, *N);
      }
      // A single leader needs no new group: the existing one goes on the list, and the later split
      // steps are skipped because there is nothing left to detach.
      if (G->Count() == 1 && G->Get(0)->IsLeaderOnly()) {
        AddLeaderToPlace(*G);
        continue;
      }
      // II: an inactive small commander gives way while the stack keeps its command.
      while (G->Count() > 1 && G->IsPlainStack() && !G->IsActivated() && G->GetCmdPointsBalance() > 0) {
        TSubUnit* L = G->GetLeader();
        TUnit* U = G->GetLeaderUnit();
        if (!L || !U || L->GetLeaderRank() >= 3 || !U->IsLeaderOnly()) break;
        // A rank 2 commander is released only when the leader count of the region is at least two.
        // Rank 1 needs no such cover.
        if (L->GetLeaderRank() == 2) {
          const TRegion* R = G->pStartRegion();
          if (!R || R->CountLeaders(1, 0, true) < 2) break;
        }
        TGroup* N = DetachLeader(*G, *U);
        if (!N) break;
        G->Update(updMove);
        G->UpdateName();
        SegmentLog("II", *G, *N);
      }
      // III, IV, V: spare leaders of ranks 3, 2 and 1 while the command balance allows.
      struct TSegment {
        const char* Name;
        int32_t Rank, Tries, Command;
      };
      // Ranks are tried from high to low: one attempt each for ranks 3 and 2, up to four for rank
      // 1. The last column is the rank's maximum command, used below as the yardstick for what the
      // stack can spare.
      const TSegment Segments[] = {{"III", 3, 1, ldrCommandMaximaRank3},
                                   {"IV", 2, 1, ldrCommandMaximaRank2},
                                   {"V", 1, 4, ldrCommandMaximaRank1}};
      for (const TSegment& S : Segments) {
        for (int32_t Try = 0; Try < S.Tries; ++Try) {
          // An activated stack gives up a leader of this rank only if it has more than one. An
          // inactive stack may give up its last. The balance must cover half the rank's maximum in
          // whole numbers, so a maximum of 5 would need a balance of at least 2.
          if (G->Count() < 2 || !(G->CountLeaderUnits(S.Rank, true) > 1 || !G->IsActivated()) ||
              G->GetCmdPointsBalance() < S.Command / 2)
            continue;
          TUnit* U = G->PickLeaderUnit(S.Rank, false, false, false, 0, true);
          if (!U) break;
          TGroup* N = DetachLeader(*G, *U);
          if (!N) break;
          // Recalculated here so that the next try, or the next rank, tests the balance without
          // the departed leader.
          G->CalcCommandPoints();
          G->UpdateName();
          if (S.Rank == 1) N->UpdateName();
          SegmentLog(S.Name, *G, *N);
        }
      }
    }

    // ---- the list, best leaders last; leaders that cannot lead land forces or moved already leave ----
    std::stable_sort(Leaders.begin(), Leaders.end(),
                     [](TGroup* A, TGroup* B) { return LeaderValue(*A) < LeaderValue(*B); });
    // Walking down lets an entry be erased without shifting those still to be visited.
    for (int32_t I = static_cast<int32_t>(Leaders.size()) - 1; I >= 0; --I) {
      TGroup* L = Leaders[static_cast<size_t>(I)];
      TSubUnit* Lead = L->GetLeader();
      const TUnit* U = LeaderUnitOf(*L);
      if (!Lead || !Lead->CanLeadKind(0) || (U && U->AIRelocated)) Leaders.erase(Leaders.begin() + I);
    }

    // Refusal needs all of these: the leader is inactive, the stack is activated, its command
    // penalty is below half the maximum, and it has no leader or one that does not prevail over
    // the newcomer. With a heavier penalty even an inactive leader is welcome.
    auto RefusesInactiveLeader = [&](TGroup& L, TGroup& C) {
      const TUnit* LU = LeaderUnitOf(L);
      if (!LU || LU->Active != 0 || !C.IsActivated()) return false;
      if (C.CalcCommandPenalty(true) >= ldrMaxStackCmdPenalty * 50 / 100.0) return false;
      TSubUnit* CL = C.GetLeader();
      return !CL || !CL->LeaderIsPrevalent(L.GetLeader(), 0, true);
    };
    // A rank 3 leader gets 100 outright for a headquarters stack without one. Otherwise need and
    // shortage add points, distance and rank subtract. Rank 2, need 5 within the cap, balance -5,
    // same region and travel estimate 0 give -40 + 40 + 60 + 30 = 90. Promised points count
    // double, so 3 of them cost 6 * 12 = 72.
    auto LeaderScore = [&](TGroup& L, TGroup& C) {
      const int32_t Rank = FirstLeaderRank(L);
      if (Rank >= 3 && C.HasFamily(FamilyGHQ) && C.CountLeaderUnits(3, false) == 0) return 100;
      int64_t S = Rank == 2 ? -40 : Rank == 3 ? -80 : 0;
      S += static_cast<int64_t>(std::min(C.GetCmdPointsNeeded(), C.GetCommandCap())) * 8;
      S -= (static_cast<int64_t>(C.GetCmdPointsBalance()) + RoundInt(C.ExtraCmdPoints * 200 / 100.0)) * 12;
      if (L.StartSubSpace == C.StartSubSpace) S += 30;
      if (Map) S -= static_cast<int64_t>(Map->GetTravelEstimate(L.StartSubSpace, C.StartSubSpace)) * 12;
      return Clamp32(S);
    };
    // Places L with C and takes it off the list; L may be merged away.
    auto AssignLeader = [&](size_t Index, TGroup& C, const std::string& Text) {
      TGroup* L = Leaders[Index];
      Leaders.erase(Leaders.begin() + static_cast<std::ptrdiff_t>(Index));
      if (L->StartSubSpace == C.StartSubSpace) {
        AILog({Text});
        C.AddGroup(L, true, false);
      } else if (CanStrategicMove(*L, C.StartSubSpace)) {
        StrategicMoveToGroup(*L, C);
        AILog({Text, "Relocating"});
      } else {
        // The stack's own balance does not yet include a leader who is still marching. Adding his
        // margin here lowers the stack's score for the next leader. The agenda is given an end two
        // turns ahead, if one was created.
        C.ExtraCmdPoints += L->GetCmdPointsMargin();
        if (TAIAgenda* A = AddMergeAgenda(*L, C, KindMergeSlave, 500, LockBound, 100)) A->EndTurn = Turn + 2;
        AILog({Text});
      }
    };

    // ---- iterative search: active leaders first, at growing distances ----
    for (const bool Active : {true, false}) {
      for (int32_t Seg = 0; Seg < 4; ++Seg) {
        // Only the last pass is widened: with AIExtendTime set it searches to 15 instead of 12.
        const int32_t Range = Seg == 3 && AIExtendTime ? ExtendedLongRange : SegmentRanges[Seg];
        for (int32_t I = static_cast<int32_t>(Leaders.size()) - 1; I >= 0; --I) {
          if (I >= static_cast<int32_t>(Leaders.size())) continue;
          TGroup* L = Leaders[static_cast<size_t>(I)];
          const TUnit* LU = LeaderUnitOf(*L);
          if ((LU && LU->Active != 0) != Active) continue;
          Progress = "_CLD_ Find Phase " + std::to_string(L->UID) + " " + L->GetName();
          if (I == 0) AILog({SegmentTexts[Seg], static_cast<int32_t>(Leaders.size()), "leaders to check"});
          // Each offered group is noted before it is tested, so the picker can propose another one
          // after a rejection. If it returns a noted group anyway, the search stops instead of
          // looping.
          TIntList Excluded;
          TGroup* Target = nullptr;
          while (!Target) {
            TGroup* C = PickGroup(F, L, L->StartSubSpace, Range, 0, LockBound, AIKinds({15}), LeaderCriteria, &Excluded);
            if (!C) break;
            if (Excluded.Contains(C->UID, false)) break;
            Excluded.AddInt(C->UID);
            // A balance of exactly 0 still qualifies. The score is compared with a fresh roll for
            // every candidate, so a higher score means a better chance, not a guaranteed choice,
            // and a negative score fails against any roll from zero up.
            if (RefusesInactiveLeader(*L, *C) || C->GetCmdPointsBalance() > 0 || LeaderScore(*L, *C) < Dice(100) ||
                GetPathCost(*L, C->StartSubSpace, false, false, true) >= Unreachable)
              continue;
            Target = C;
          }
          if (!Target) continue;
          const std::string Text = "_CLD_ Find Phase, Dist=" + std::to_string(Range) + ", " + std::to_string(L->UID) +
                                   " " + L->GetName() + " " + std::to_string(L->StartSubSpace) + " " +
                                   L->GetStartRegionName() + " toward " + Target->GetDebugInfo();
          AssignLeader(static_cast<size_t>(I), *Target, Text);
        }
      }
    }

    // ---- theater-wide search: the strongest stacks that lack command, no distance test ----
    if (!Leaders.empty()) {
      // Built once, before the leaders are walked. Stacks with leaders already on their way are
      // left out, as are groups made only of leaders, which would gain no troops to command.
      std::vector<std::pair<int32_t, TGroup*>> Candidates;
      for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
        TGroup* C = F.Groups.Get(I);
        if (!C || C->GetKind() != 0 || C->IsFixedOrStatic(true, 0) || C->ExtraCmdPoints > 0 || !C->IsRegionInList(T) ||
            C->IsOnlyLeaders())
          continue;
        Candidates.emplace_back(C->GetPower(), C);
      }
      std::stable_sort(Candidates.begin(), Candidates.end(),
                       [](const auto& A, const auto& B) { return A.first > B.first; });
      if (!Candidates.empty()) {
        for (int32_t I = static_cast<int32_t>(Leaders.size()) - 1; I >= 0; --I) {
          if (I >= static_cast<int32_t>(Leaders.size())) continue;
          TGroup* L = Leaders[static_cast<size_t>(I)];
          if (I == 0)
            AILog({"_CLD_ (Theater-Wide Search Segment)", static_cast<int32_t>(Leaders.size()), "leaders to check"});
          TGroup* Target = nullptr;
          for (auto& [Power, C] : Candidates) {
            // Looser than in the ranged search: an inactive leader is turned away only if the
            // stack also has a low penalty and holds combat units.
            if (RefusesInactiveLeader(*L, *C) && C->GetCommandPenalty() < ldrMaxStackCmdPenalty / 2 &&
                C->CountCombatUnits(false) > 0)
              continue;
            // The first match in order of power wins. A stack with spare command is taken only
            // when the newcomer outranks its leader and at least 4 command points are needed.
            if (C->GetCmdPointsBalance() <= 0) {
              Target = C;
              break;
            }
            TSubUnit* CL = C->GetLeader();
            if (!CL) continue;
            if (FirstLeaderRank(*L) > CL->GetLeaderRank() && C->GetCmdPointsNeeded() >= 4) {
              Target = C;
              break;
            }
          }
          if (!Target) continue;
          const std::string Text = "_CLD_ Find Phase, Theater-wide, " + std::to_string(L->UID) + " " + L->GetName() +
                                   " " + std::to_string(L->StartSubSpace) + " " + L->GetStartRegionName() + " toward " +
                                   std::to_string(Target->UID) + " " + Target->GetName() + " " +
                                   std::to_string(Target->StartSubSpace) + " " + Target->GetStartRegionName();
          AssignLeader(static_cast<size_t>(I), *Target, Text);
        }
      }
    }

    // ---- pan-theater redeployment to the neighbouring theaters' headquarters ----
    if (!Leaders.empty() && !T.OverlappingAreas.empty()) {
      AILog({"_CLD_ (Pan-Theater Redeploy Segment)", static_cast<int32_t>(Leaders.size()), "leaders to check"});
      std::map<int32_t, int32_t> Received;
      std::map<int32_t, std::vector<TGroup*>> TheaterGroups;
      std::vector<std::pair<int32_t, int64_t>> Weights;
      int64_t MaxWeight = 0;
      for (const TArea* N : T.OverlappingAreas) {
        if (!N) continue;
        Received[N->UID] = 0;
        TheaterGroups[N->UID].clear();
        if (N->CountLandRegions(true) <= MinTheaterLandRegions) continue;
        // Free land power is shared over the theater's CoreFamily0Count, taken as at least 4.
        // Power 600 gives 150 with a count of 2 and 50 with a count of 12.
        const int64_t Wt = RoundInt(static_cast<double>(N->CoreFreePowLand) / std::max(4, N->CoreFamily0Count));
        Weights.emplace_back(N->UID, Wt);
        MaxWeight = std::max(MaxWeight, Wt);
      }
      TRandomBag Bag;
      // Weights are scaled so that the largest becomes 100: 150 and 50 turn into 100 and 33. The
      // divisor of at least 1 covers the case where every weight is 0.
      for (const auto& [UID, Wt] : Weights) Bag.Add(UID, static_cast<double>(Wt * 100 / std::max<int64_t>(1, MaxWeight)), false);
      const int32_t OwnHQ = T.HQRegion ? T.HQRegion->UID : -1;
      while (!Leaders.empty() && Bag.Count() > 0) {
        // The front of the list is the lowest-valued leader, so redeployment starts with the least
        // useful here. When a draw leads nowhere, he stays in front and the next draw tries him
        // again.
        TGroup* L = Leaders.front();
        Progress = "_CLD_ Checking for redeployment to another theater " + std::to_string(L->UID) + " " + L->GetName();
        const int32_t UID = Bag.Draw(true, false);
        TArea* N = F.AITheaters.GetByUID(UID);
        if (!N) continue;
        std::vector<TGroup*>& Groups = TheaterGroups[UID];
        // Filled when the theater is first drawn and reused on later draws, strongest group first.
        if (Groups.empty()) {
          for (const auto& P : F.Groups)
            if (P && P->GetKind() == 0 && P->IsRegionInList(*N) && !P->IsFixedOrStatic(true, 0)) Groups.push_back(P.get());
          std::stable_sort(Groups.begin(), Groups.end(), [](TGroup* A, TGroup* B) { return A->GetPower() > B->GetPower(); });
        }
        TRegion* R = nullptr;
        // Looks for the strongest group whose region counts fewer leaders than groups. The leader
        // is sent only if that region is the headquarters, or if no group qualifies and the
        // headquarters serves as fallback.
        for (TGroup* G : Groups) {
          TRegion* V = G->pStartRegion();
          if (V && V->CountLeaders(1, 0, true) < static_cast<int32_t>(V->RegionGroups.size())) {
            R = V;
            break;
          }
        }
        if (!R) R = N->HQRegion;
        if (!R || R != N->HQRegion || Received[UID] >= MaxLeadersPerTheater) continue;
        ++Received[UID];
        // Overlapping theaters can share a headquarters region. Moving there would gain nothing,
        // so the leader stays on the list.
        if (R->UID == OwnHQ) continue;
        Leaders.erase(Leaders.begin());
        const std::string UnitName = L->Count() > 0 ? L->Get(0)->GetName() : std::string();
        if (CanStrategicMove(*L, R->UID)) {
          StrategicMoveToRegion(*L, R->UID);
          if (R->GetCityScapeStruc()) L->SetInCS(1);
          AILog({"_CLD_ Leader", UnitName, L->UID, "redeployed to theater", N->InternalName, "region", R->UID,
                 R->GetName()});
        } else {
          // The march order ends one turn ahead, sooner than the two turns given to a leader
          // joining a stack.
          if (TAIAgenda* A = AddRegionAgenda(*L, R->UID, KindGatherToGHQ, 1000, LockBound, 100)) A->EndTurn = Turn + 1;
          AILog({"_CLD_ Leader", UnitName, L->UID, "in", RegionName(L->StartSubSpace), "redeploying to theater",
                 N->InternalName, "region", R->UID, R->GetName()});
        }
      }
    }
  } catch (const std::exception& E) {
    // Detachments, merges and agendas made before the exception stay in force. Progress names the
    // phase and group last worked on.
    Log({"TAIEngine.CheckLeaders", "Exception caught:", "\n\r" + Progress, E.what()}, sevError, true, false, 0);
    return false;
  }
  AILog({"Ended Check Leaders", aistep::ElapsedMs(), "ms"});
  return true;
}
