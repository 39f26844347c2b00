// The armies of a computer faction before its theater's missions: every free GHQ moves with its
// HQ stacks, takes in those that stand with it and the free field stacks of its region while
// its command lasts; plain stacks that qualify become armies, an isolated GHQ heads for its
// strongest distant HQ stack, and lone GHQ elements are redeployed into the strongest stacks led
// by a rank-3 leader so that these can become armies.
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIForceEval.h"
#include "ai/UAIHQCommon.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

using namespace aihq;

namespace {

// IsFree asks for a highest agenda priority strictly below this bound: a group at 49 is free, one
// at 50 is not.
constexpr int32_t FreeBound = 50;
constexpr int32_t CoordinatedMove = 13;
constexpr int32_t GHQFamily = 11;
constexpr int32_t IsolationPct = 150;
// Both limits are tested with "greater than": a GHQ stack that counts 3 leaders of rank 2 still
// takes in a stack with more of them, one that counts 4 does not.
constexpr int32_t Rank2Limit = 3, Rank1Limit = 5;
constexpr double CandidateRatioFloor = 0.5;
constexpr int32_t ArmySize = 8;
// The priority equals FreeBound, so a stack that holds an agenda of this priority no longer passes
// IsFree.
constexpr int32_t MergeKind = 8, MergeValue = 500, MergePriority = 50;

// A unit whose leader of rank 3 may lead land forces, alone or with troops.
bool HasLandRank3Leader(const TGroup& G) {
  for (int32_t I = 0; I < G.Count(); ++I) {
    const TSubUnit* L = G.GetUnit(I)->GetLeader();
    // A unit may have no leader, so the pointer is tested before its rank; one match settles the
    // question for the whole group.
    if (L && L->GetLeaderRank() == 3 && L->CanLeadKind(0)) return true;
  }
  return false;
}

std::string RegionText(const TGroup& G) { return G.GetStartRegionName(); }

void ChainModeLine(const std::string& Tag) {
  TAIEngine::AILog({Tag, "rulCommandChain", rulCommandChain, "is no chain of command: the stacks are left as they are"});
}

}  // namespace

// Works in three passes: the free GHQs of the theater get their order and are noted by UID, then
// each takes in the HQ stacks around it, then the plain stacks of its region. The last two passes
// can free groups, so each UID is looked up again before use. The result is false only after an
// exception; a theater without an active chain counts as success.
bool TAIEngine::PoolToGHQStack(TFaction& F, TArea& T) {
  if (!ChainActive(T)) return true;
  AILog({"Entering PoolToGHQStack (_PGS_)"});
  StartTimer(aistep::StepTimerSlot);
  bool Ok = true;
  // Declared outside the try block so that the handler can name the group that was being worked
  // on.
  TGroup* Current = nullptr;
  try {
    if (!KnownChainMode()) {
      ChainModeLine("_PGS_");
    } else {
      std::vector<int32_t> Pooled;
      for (const int32_t UID : GroupUIDs(F)) {
        TGroup* G = Live(F, UID);
        Current = G;
        if (!G || !G->IsGHQ() || !IsLandOfTheater(F, *G, T) || !IsFree(*G, FreeBound)) continue;
        G->SetSpecOrder(CoordinatedMove, true, true);
        Pooled.push_back(UID);
      }
      std::vector<TGroup*> Local;
      for (const int32_t UID : Pooled) {
        TGroup* G = Live(F, UID);
        Current = G;
        if (!G) continue;
        G->GetChildHQStackListInRadius(G->StartSubSpace, Local, true, 0);
        // The pointers are turned into UIDs before the first merge, because AddGroup frees the
        // group it empties and a later entry must not be reached through an old pointer.
        std::vector<int32_t> LocalUIDs;
        for (TGroup* H : Local) LocalUIDs.push_back(H->UID);
        for (const int32_t HUID : LocalUIDs) {
          TGroup* H = Live(F, HUID);
          Current = H;
          if (!H || H == G) continue;
          // A GHQ found in the list is not merged: it is cut loose from its superior and stays a
          // stack of its own. The other HQ stacks go in without a test of the command cap, which
          // only limits the plain stacks of the next pass.
          if (H->IsGHQ())
            H->DetachFromGHQ();
          else
            G->AddGroup(H, true, false);
        }
        Current = G;
        AILog({"_PGS_", "Gathered this stack", G->GetDebugInfo()});
      }
      for (const int32_t UID : Pooled) {
        TGroup* G = Live(F, UID);
        Current = G;
        if (!G || G->IsOverCommandCap()) continue;
        const std::vector<int32_t> Here = RegionGroupUIDs(G->pStartRegion());
        // Walks from the last group of the region to the first and tests the cap before each one.
        // The merge that exceeds the cap therefore stands, and the next one is not begun.
        for (auto It = Here.rbegin(); It != Here.rend(); ++It) {
          if (G->IsOverCommandCap()) break;
          TGroup* S = Live(F, *It);
          Current = S;
          if (!S || S == G || S->Count() == 0 || S->GetKind() != 0 || !IsFree(*S, FreeBound)) continue;
          if (!S->IsPlainStack() || S->CountLeaderUnits(3, false) > 0) continue;
          // The limit only bars stacks that would bring more leaders of the rank. With 4 leaders
          // of rank 2 in the GHQ stack, a stack without one still passes this line.
          if (G->CountLeaderUnits(2, false) > Rank2Limit && S->CountLeaderUnits(2, false) > 0) continue;
          if (G->CountLeaderUnits(1, false) > Rank1Limit && S->CountLeaderUnits(1, false) > 0) continue;
          AILog({"_PGS_", "Adding this stack", S->GetDebugInfo()});
          G->AddGroup(S, true, false);
          // The merge has freed S, so Current must leave it before anything else can throw; the
          // handler would otherwise read a freed group.
          Current = G;
          AILog({"_PGS_", "GHQ Stack after add:", G->GetDebugInfo()});
        }
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.PoolToGHQStack", "Exception caught:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    Ok = false;
  }
  AILog({"Ended PoolToGHQStack", aistep::ElapsedMs(), "ms"});
  return Ok;
}

// The first part handles the theater's own groups: it forms armies and sends isolated GHQs toward
// a distant HQ stack. The second part looks at the groups of all theaters and so runs only for the
// first one; it gathers seekers, then candidates, and pairs them.
bool TAIEngine::ManageGHQ(TFaction& F, TArea& T, bool FirstTheater) {
  if (!ChainActive(T)) return true;
  AILog({"Entering ManageGHQ (_GHQ_)"});
  StartTimer(aistep::StepTimerSlot);
  bool Ok = true;
  TGroup* Current = nullptr;
  try {
    if (!KnownChainMode()) {
      ChainModeLine("_GHQ_");
    } else {
      // Armies and isolation.
      std::vector<TGroup*> Distant;
      for (const int32_t UID : GroupUIDs(F)) {
        TGroup* G = Live(F, UID);
        Current = G;
        if (!G || !IsLandOfTheater(F, *G, T) || !IsFree(*G, FreeBound)) continue;
        // Forming comes before the GHQ test below, so a stack that has just become an army is
        // checked for isolation in the same pass.
        if (G->IsPlainStack() && G->CanFormGHQ(false)) {
          G->CreateGHQStack(-1, false);
          AILog({"_GHQ_", G->UID, G->GetName(), "has been formed up into an army"});
        }
        if (!G->IsGHQ() || G->IsInsideDefendedStructure()) continue;
        Distant.clear();
        int64_t DistantPower = 0;
        for (int32_t I = 0; I < F.Groups.Count(); ++I) {
          TGroup* H = F.Groups.Get(I);
          // Only the GHQ's own HQ stacks in other regions count as distant; those that share its
          // region do not.
          if (!H || H == G || H->GetParentGHQ() != G || H->StartSubSpace == G->StartSubSpace) continue;
          Distant.push_back(H);
          DistantPower += H->GetPower();
        }
        // Strictly above: equal strength does not count as isolation.
        if (DistantPower * 100 <= static_cast<int64_t>(G->GetPowerWithChildHQs(0)) * IsolationPct) continue;
        AILog({"_GHQ_", G->UID, G->GetName(), "is isolated."});
        TGroup* Best = nullptr;
        // Starting below zero lets a stack of power 0 be chosen.
        int32_t BestPower = -1;
        for (TGroup* H : Distant) {
          const int32_t P = H->GetPower();
          // The power is compared before the path cost, so no path is looked up for a stack that
          // could not win. On equal power the earlier stack stays.
          if (P <= BestPower) continue;
          if (GetPathCost(*G, H->StartSubSpace, false, false, true) == aiforce::UnreachableDays) continue;
          Best = H;
          BestPower = P;
        }
        if (!Best) continue;
        AddMergeAgenda(*G, *Best, MergeKind, MergeValue, MergePriority, -1);
        AdjustMoveOrders(*G, Best->StartSubSpace);
        AILog({"_GHQ_ (Isolated GHQ)", G->UID, G->GetName(), "will seek", Best->UID, Best->GetName(),
               Best->StartSubSpace, RegionText(*Best)});
      }
      if (FirstTheater) {
        // Seekers: lone GHQ elements, or split out of bigger groups, from every theater.
        std::vector<int32_t> Seekers;
        for (const int32_t UID : GroupUIDs(F)) {
          TGroup* G = Live(F, UID);
          Current = G;
          if (!G || G->Count() == 0 || G->GetKind() != 0 || !IsFree(*G, FreeBound)) continue;
          if (!G->HasFamily(GHQFamily) || G->IsInsideDefendedStructure()) continue;
          // A plain stack that has both the GHQ element and a rank-3 leader is left together.
          if (G->IsPlainStack() && G->CountLeaderUnits(3, false) > 0) continue;
          // A group of one unit travels as it is, unless that unit carries the GHQ tag. Nothing
          // has to be split.
          if (G->Count() == 1) {
            if (G->GetUnit(0)->HasGHQTag()) continue;
            AILog({"_GHQ_", G->UID, G->GetName(), "in", G->StartSubSpace, RegionText(*G), "ready to seek another group"});
            Seekers.push_back(UID);
            continue;
          }
          // A bigger group gives up one unit per call at most: the first that has a GHQ element
          // but no tag.
          TUnit* Loose = nullptr;
          for (int32_t I = 0; I < G->Count() && !Loose; ++I)
            if (G->GetUnit(I)->HasGHQElement() && !G->GetUnit(I)->HasGHQTag()) Loose = G->GetUnit(I);
          if (!Loose) continue;
          TRegion* View = G->pStartRegion();
          if (!View) continue;
          TGroup* New = F.CreateGroup(View, -2, "_genName", 0, G->Entrenchment, G->InCS == 1, 0, G->Posture);
          if (!New) continue;
          // If the unit is refused, the new group is still empty and is removed again, and the old
          // group keeps its unit.
          if (!New->AddUnit(Loose, updMove)) {
            TGroup* Empty = New;
            F.KillGroup(Empty, true);
            continue;
          }
          New->UpdateName();
          AILog({"_GHQ_ (Splitting GHQ)", New->UID, New->GetName(), "created in", New->StartSubSpace, RegionText(*New)});
          // The walk uses a list of UIDs taken before the split, so it will not meet the new
          // group; it has to be entered here.
          Seekers.push_back(New->UID);
        }
        std::vector<int32_t> Candidates;
        if (!Seekers.empty()) {
          for (const int32_t UID : GroupUIDs(F)) {
            TGroup* G = Live(F, UID);
            Current = G;
            if (!G || G->Count() == 0 || G->GetKind() != 0 || G->IsFixedOrStatic(true, 0)) continue;
            // LocalRatio gives 0 for a region the faction does not have, which fails this test. A
            // ratio of exactly 0.5 fails as well.
            if (LocalRatio(F, G->StartSubSpace) <= CandidateRatioFloor || G->IsInsideDefendedStructure()) continue;
            if (!HasLandRank3Leader(*G) || G->HasFamily(GHQFamily)) continue;
            // Combat and support units count together: 6 and 2 make the 8 that are needed, 5 and 2
            // fall short.
            if (G->CountCombatUnits(true) + G->CountSupportUnits(true) < ArmySize) continue;
            AILog({"_GHQ_ (Finding 3* Candidates)", G->UID, G->GetName(), "added, in", G->StartSubSpace, RegionText(*G)});
            Candidates.push_back(UID);
          }
        }
        // The seekers taken last get the candidates first; once these run out the rest fail.
        for (auto It = Seekers.rbegin(); It != Seekers.rend(); ++It) {
          TGroup* S = Live(F, *It);
          Current = S;
          if (!S) continue;
          TGroup* Best = nullptr;
          size_t BestAt = 0;
          int32_t BestPower = -1;
          for (size_t C = 0; C < Candidates.size(); ++C) {
            TGroup* G = Live(F, Candidates[C]);
            if (!G || G == S) continue;
            const int32_t P = G->GetPower();
            // The cheaper comparison of power stands first. A stronger candidate that the seeker
            // cannot reach by strategic move leaves the best one so far in place.
            if (P <= BestPower || !CanStrategicMove(*S, G->StartSubSpace)) continue;
            Best = G;
            BestAt = C;
            BestPower = P;
          }
          if (!Best) {
            AILog({"_GHQ_ (GHQ Redeployment", S->UID, S->GetName(), "failed to redeploy"});
            continue;
          }
          AILog({"_GHQ_ (GHQ Redeployment", S->UID, S->GetName(), "redeploying to", Best->StartSubSpace, RegionText(*Best)});
          StrategicMoveToGroup(*S, *Best);
          // Each candidate receives one seeker at most. BestAt is still valid because the list has
          // not changed since the search, and a seeker that fails uses up no candidate.
          Candidates.erase(Candidates.begin() + static_cast<std::ptrdiff_t>(BestAt));
        }
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.ManageGHQ", "Exception caught:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    Ok = false;
  }
  AILog({"Ended ManageGHQ", aistep::ElapsedMs(), "ms"});
  return Ok;
}
