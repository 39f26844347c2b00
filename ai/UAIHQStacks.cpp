// The HQ stacks of a computer faction once every group has its orders: big GHQs give out new
// HQ stacks around their best leaders, HQ stacks are kept at a workable size (units handed
// over, field stacks called in, splits), far ones follow their GHQ's orders, moving GHQs take
// the HQ stacks of their region along, and free HQ slots are filled with plain stacks nearby.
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
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

using namespace aihq;

namespace {

// Used both to choose the GHQs and before each new stack: a GHQ with 4 combat units may still form
// one, with 3 it stops.
constexpr int32_t ReformGHQSize = 4;
constexpr int32_t Round1Times = 2, Round2Times = 1, Round3Times = 3;
constexpr int32_t MinCommanderRank = 2;
// Both bounds are in command points needed. HQ stacks up to 8 look for reinforcement, those above
// 8 may hand units over, and a stack that needs 16 or more is not picked as a partner.
constexpr int32_t SmallHQBound = 8, StackBound = 16;
constexpr int32_t SearchRange = 3;
constexpr int32_t FollowPct = 25;
constexpr int32_t MergeKind = 8, MergePriority = 50, IndepMergeValue = 500, HQMergeValue = 100;
constexpr int32_t InterceptMasterKind = 6;
constexpr int32_t CoordinatedMove = 13;
constexpr int32_t DeclareRounds = 3, DeclareRoundsExtended = 5;
constexpr int32_t DeclareMaxPriority = 200, CallMaxPriority = 50, JoinMaxPriority = 200;

TCodeSet SubTypes(int32_t S) {
  TCodeSet R;
  R.set(static_cast<size_t>(S));
  return R;
}

// Moves the unit into the stack; false when nothing was there to move or it was refused.
bool MoveInto(TGroup& To, TUnit* U) { return U && U->GetGroup() != &To && To.AddUnit(U, updMove); }

// A unit without a leader: a random one, then one weighted by hits, then the unit to hit.
TUnit* LeaderlessPick(TGroup& G) {
  // Each further try is made only when the one before hit a unit with a leader. If the first pick
  // finds nothing, the result is null at once; if all three hit leaders, it is null too.
  TUnit* U = G.PickRandomUnit(false, false);
  if (U && U->HasLeader()) U = G.PickRandomUnit(false, true);
  if (U && U->HasLeader()) U = G.PickUnitToHit();
  return U && !U->HasLeader() ? U : nullptr;
}

// A lone leader of the rank that neither commands the stack nor belongs to its chain.
TUnit* LoneLeader(TGroup& G, int32_t Rank, bool ByRating) {
  return G.PickLeaderUnit(Rank, true, ByRating, false, 0, true);
}

// What the GHQ gives a new HQ stack: a random pick, never a unit that carries its GHQ tag.
TUnit* GHQGift(TUnit* U) { return U && !U->HasGHQTag() ? U : nullptr; }

// The first group that PickNear finds around H within the search range and Accept takes; each
// group picked is left out of the next search. Nil when none is taken.
template <class TAccept>
TGroup* FirstAcceptedPick(TAIEngine& E, TFaction& F, TGroup& H, int32_t MaxPriority, int32_t Criteria, TAccept Accept) {
  TIntList Tried;
  // The growing exclusion list is what ends this loop: a refused group cannot come back, so the
  // search runs out of groups in range.
  while (TGroup* Pick = PickNear(E, F, &H, H.StartSubSpace, SearchRange, 0, MaxPriority, Criteria, &Tried)) {
    Tried.AddInt(Pick->UID);
    if (Accept(*Pick)) return Pick;
  }
  return nullptr;
}

// The frame of a step that works on the GHQs alone: nothing without a chain of command, the
// opening line and the step timer, the work only under a known chain mode, an exception
// reported with the stack at hand (Work keeps it in Current), and the closing line with the time.
template <class TWork>
bool GHQStep(const TArea& T, const std::string& Name, const std::string& Tag, TWork Work) {
  // Without an active chain the step returns true before any log line. An unknown mode still
  // writes the opening and closing lines and also returns true.
  if (!ChainActive(T)) return true;
  TAIEngine::AILog({"Entering " + Name + " (" + Tag + ")"});
  StartTimer(aistep::StepTimerSlot);
  bool Ok = true;
  TGroup* Current = nullptr;
  try {
    if (KnownChainMode()) Work(Current);
  } catch (const std::exception& E) {
    Log({"TAIEngine." + Name, "Exception caught:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    Ok = false;
  }
  TAIEngine::AILog({"Ended " + Name, aistep::ElapsedMs(), "ms"});
  return Ok;
}

}  // namespace

// The three phases build on each other: new HQ stacks are formed out of big GHQs, then all HQ
// stacks are balanced, then the distant ones take over orders. Each phase takes a new list of
// UIDs, so it also sees the stacks the phase before has created and passes over those that were
// merged away.
bool TAIEngine::ManageHQStacks(TFaction& F, TArea& T) {
  if (!ChainActive(T)) return true;
  AILog({"Entering ManageHQStacks (_MHS_)"});
  StartTimer(aistep::StepTimerSlot);
  bool Ok = true;
  TGroup* Current = nullptr;
  try {
    if (!KnownChainMode()) {
      AILog({"_MHS_", "rulCommandChain", rulCommandChain, "is no chain of command: the stacks are left as they are"});
    } else {
      const int32_t DPT = AIDaysPerTurn();
      // Phase 1: reform HQ stacks out of the big GHQs.
      std::vector<int32_t> GHQs;
      for (const int32_t UID : GroupUIDs(F)) {
        TGroup* G = Live(F, UID);
        Current = G;
        if (!G || !G->IsGHQ() || !IsLandOfTheater(F, *G, T) || G->IsFixedOrStatic(true, 0)) continue;
        // The GHQs are collected first and worked on afterwards, because the reform adds groups to
        // the faction's list.
        if (G->CountCombatUnits(true) >= ReformGHQSize && G->GetFreeHQSlots() > 0) GHQs.push_back(UID);
      }
      if (F.GetFreeHQSlots(true) > 0) {
        for (const int32_t UID : GHQs) {
          bool Moved = true;
          // Each pass forms one HQ stack at most. Another pass follows only if a gift other than a
          // lone leader went into the new stack; the commander and the leaders added for command
          // do not count.
          while (Moved) {
            Moved = false;
            TGroup* G = Live(F, UID);
            Current = G;
            // Tested anew in each pass, since the stack formed before took units and a slot. At
            // least two units are needed so that the commander's departure does not empty the GHQ.
            if (!G || G->CountCombatUnits(true) < ReformGHQSize || G->Count() < 2 || G->GetFreeHQSlots() <= 0) break;
            TUnit* Cmd = nullptr;
            int32_t BestSum = 0;
            for (int32_t I = 0; I < G->Count(); ++I) {
              TUnit* U = G->GetUnit(I);
              TSubUnit* L = U->GetLeader();
              if (!L || U->HasGHQTag() || L->GetLeaderRank() < MinCommanderRank) continue;
              const int32_t Sum = L->GetRatingSum();
              // On equal ratings the later unit wins: sums of 9, 12 and 12 choose the third. The
              // test for a missing Cmd accepts the first suitable leader whatever its sum.
              if (!Cmd || Sum >= BestSum) {
                Cmd = U;
                BestSum = Sum;
              }
            }
            if (!Cmd) break;
            // A stack that could not be attached would leave the commander outside the chain:
            // without a free HQ slot nothing is formed.
            if (F.GetFreeHQSlots(true) <= 0) {
              AILog({"_MHS_ (Reform HQStack)", G->UID, G->GetName(), "forms no HQ stack: the faction has no free HQ slot"});
              break;
            }
            TSubUnit* CmdLeader = Cmd->GetLeader();
            AILog({"_MHS_ (Reform HQStack)", CmdLeader->UID, CmdLeader->GetName(), "will form a stack from", G->UID,
                   G->GetName()});
            TRegion* View = G->pStartRegion();
            TGroup* New = View ? F.CreateGroup(View, -2, "_genName", 0, G->Entrenchment, G->InCS == 1, 0, G->Posture)
                               : nullptr;
            if (!New) break;
            New->CopyAIOrdersFrom(*G);
            if (!MoveInto(*New, Cmd) || !New->CanBecomeHQ(true)) {
              Log({"ManageHQStacks", "Erroneous Logic while forming HQStacks, please report to the team.", New->UID,
                   New->GetName()},
                  sevError, true, false, 0);
              // Undoes the attempt: a commander who has already moved goes back to the GHQ. The
              // new group is killed only if it is empty, so a unit that could not return is not
              // lost with it.
              if (Cmd->GetGroup() == New) G->AddUnit(Cmd, updMove);
              TGroup* Empty = New;
              if (New->Count() == 0) F.KillGroup(Empty, true);
              break;
            }
            // The stack joins the chain before the allowance is worked out and the gifts begin, so
            // cap and margin are read from an attached HQ stack.
            New->CreateHQStack(G, true, true);
            Current = New;
            TSubUnit* Chief = G->GetGHQCommander();
            // The stack may grow beyond its own command cap by the GHQ commander's strategic
            // rating and the rule modifier. With a cap of 12, a rating of 4 and a modifier of 2
            // the allowance is 18: a need of 18 still goes on, 19 ends the filling. Without a
            // commander the rating counts as 0.
            const int32_t Allowance =
                New->GetCommandCap() + (Chief ? Chief->GetStrategic() : 0) + ldrGHQCommandModifier;
            bool Full = false;
            auto OverAllowance = [&]() { return New->GetCmdPointsNeeded() > Allowance; };
            // GHQGift drops a null pick and a unit with the GHQ tag, so the callers can pass on
            // what a picker returns without a test.
            auto Gift = [&](TUnit* U, bool Random) {
              if (MoveInto(*New, GHQGift(U)) && Random) Moved = true;
            };
            auto Round = [&](int32_t Times, bool WithSupply) {
              // The allowance is checked at the end of a turn, not after each gift, so one turn
              // can overshoot it by more than one unit. The count is tested before each gift
              // because the GHQ must keep its last unit.
              for (int32_t R = 0; R < Times && !Full; ++R) {
                if (G->Count() > 1) Gift(G->PickRandomUnit(true, true), true);
                if (G->Count() > 1) Gift(G->PickUnitOfSubTypes(SubTypes(4), true, 2), true);
                if (WithSupply && G->Count() > 1) Gift(G->PickUnitOfSubTypes(SubTypes(5), true, 2), true);
                if (G->Count() <= 1) {
                  Full = true;
                  break;
                }
                // Once the new stack is short of command points, a lone leader of rank 1 is sought
                // before the allowance is checked.
                if (New->GetCmdPointsMargin() < 0) Gift(LoneLeader(*G, 1, false), false);
                Full = OverAllowance();
              }
            };
            auto Rank2Leader = [&]() {
              if (G->Count() > 1 && !Full && New->GetCmdPointsMargin() < 0) Gift(LoneLeader(*G, 2, false), false);
              // If the stack is still short of command points after the rank-2 leader, filling
              // ends here even when the allowance has room left.
              Full = Full || New->GetCmdPointsMargin() < 0 || OverAllowance();
            };
            // Apart from the leaders, the filling makes at most 2 x 3 picks here, 2 in the second
            // stage and 3 in the last, so 11 in all; any of them may come back empty.
            Round(Round1Times, true);
            Rank2Leader();
            if (!Full) {
              Round(Round2Times, false);
              Rank2Leader();
            }
            for (int32_t R = 0; R < Round3Times && !Full; ++R) {
              if (G->Count() > 1) Gift(G->PickRandomUnit(true, true), true);
              Full = OverAllowance();
            }
            // A stack within its allowance can still be short of command points. Leaders are then
            // tried from the lowest rank up, one per rank, until the margin is no longer negative.
            for (int32_t Rank = 1; Rank <= 3; ++Rank)
              if (G->Count() > 1 && !Full && New->GetCmdPointsMargin() < 0) Gift(LoneLeader(*G, Rank, false), false);
            AILog({"_MHS_ (Reform HQStack)", New->GetDebugInfo(), "formed"});
          }
        }
      }

      // Phase 2: balance, from the last group to the first.
      const std::vector<int32_t> All = GroupUIDs(F);
      for (auto It = All.rbegin(); It != All.rend(); ++It) {
        TGroup* H = Live(F, *It);
        Current = H;
        if (!H || !IsLandOfTheater(F, *H, T)) continue;
        // The link to the GHQ is looked up anew before IsHQ and GetParentGHQ are read; the first
        // phase and earlier turns of this loop may have changed the stacks.
        H->FindParentGHQ(true);
        if (!H->IsHQ() || H->IsFixedOrStatic(true, 0)) continue;
        TGroup* GHQ = H->GetParentGHQ();
        if (!GHQ) continue;
        const int32_t N = H->GetCmdPointsNeeded();
        // A need of exactly 8 belongs to the lower branch, which looks for reinforcement; giving
        // units away begins at 9.
        if (N > SmallHQBound) {
          if (H->GetCmdPointsMargin() < 0 && H->Count() > 1) {
            for (const int32_t RUID : RegionGroupUIDs(H->pStartRegion())) {
              TGroup* O = Live(F, RUID);
              // The receiver must belong to the same GHQ and need less than 16 - 8 = 8 points: a
              // stack at 7 may receive a unit, one at 8 may not. Each stack of the region gets one
              // unit at most.
              if (!O || O == H || !H->HasSameGHQ(O) || O->GetCmdPointsNeeded() >= StackBound - SmallHQBound) continue;
              TUnit* U = LeaderlessPick(*H);
              if (!U) continue;
              // UID and name are copied before the move, so the log line does not depend on the
              // unit's pointer afterwards.
              const int32_t UUID = U->UID;
              const std::string UName = U->GetName();
              if (!MoveInto(*O, U)) continue;
              AILog({"_MHS_ (HQStack gives)", O->UID, O->GetName(), "received", UUID, UName, "from", H->UID, H->GetName()});
            }
          }
        } else {
          // The GHQ gives a unit only if it stands in the same region, itself needs at least 8
          // points and keeps another unit.
          if (GHQ->StartSubSpace == H->StartSubSpace && GHQ->GetCmdPointsNeeded() >= SmallHQBound && GHQ->Count() > 1) {
            if (TUnit* U = LeaderlessPick(*GHQ)) {
              const int32_t UUID = U->UID;
              const std::string UName = U->GetName();
              if (MoveInto(*H, U))
                AILog({"_MHS_ (GHQStack gives)", H->UID, H->GetName(), "received", UUID, UName, "from", GHQ->UID,
                       GHQ->GetName()});
            }
          }
          // The small stack tries three sources in turn: a plain stack nearby, another HQ stack of
          // its GHQ, and last the GHQ itself. A hit in one of the first two ends the work on this
          // stack, so it is not split below.
          TGroup* Pick = FirstAcceptedPick(*this, F, *H, CallMaxPriority,
                                           aipick::gpcPlainOnly | aipick::gpcPower | aipick::gpcTravelToCenter,
                                           [](TGroup& P) { return P.GetCmdPointsNeeded() < StackBound; });
          if (Pick) {
            if (Pick->StartSubSpace == H->StartSubSpace) {
              // Logged before the merge, because AddGroup frees Pick.
              AILog({"_MHS_", Pick->UID, Pick->GetName(), "has been transferred into", H->UID, H->GetName(),
                     H->StartSubSpace, H->GetStartRegionName()});
              H->AddGroup(Pick, true, false);
            } else {
              // Here the plain stack gets the agenda and travels to the HQ stack, which keeps its
              // own orders.
              AddMergeAgenda(*Pick, *H, MergeKind, IndepMergeValue, MergePriority, -1);
              AILog({"_MHS_ (Call distant Indep Stack)", Pick->UID, Pick->GetName(), "will reinforce", H->UID,
                     H->GetName(), H->StartSubSpace, H->GetStartRegionName()});
            }
            continue;
          }
          // The direction is reversed from the call above: this time H gets the agenda and goes to
          // the stack that was found.
          Pick = FirstAcceptedPick(*this, F, *H, JoinMaxPriority, aipick::gpcPower | aipick::gpcTravelToCenter,
                                   [&](TGroup& P) {
                                     return P.IsHQ() && H->HasSameGHQ(&P) && P.GetCmdPointsNeeded() < StackBound;
                                   });
          if (Pick) {
            AddMergeAgenda(*H, *Pick, MergeKind, HQMergeValue, MergePriority, -1);
            AILog({"_MHS_ (Merge distant HQ Stack)", H->UID, H->GetName(), "will reinforce HQ Stack", Pick->UID,
                   Pick->GetName(), Pick->StartSubSpace, Pick->GetStartRegionName()});
            continue;
          }
          // A GHQ in the same region needs no march, and one that cannot be reached gets no agenda
          // pointed at it.
          if (GHQ->StartSubSpace != H->StartSubSpace &&
              GetPathCost(*H, GHQ->StartSubSpace, false, false, true) != aiforce::UnreachableDays) {
            AddMergeAgenda(*H, *GHQ, MergeKind, HQMergeValue, MergePriority, -1);
            AILog({"_MHS_ (Merge distant GHQ Stack)", H->UID, H->GetName(), "will reinforce GHQ Stack", GHQ->UID,
                   GHQ->GetName(), GHQ->StartSubSpace, GHQ->GetStartRegionName()});
          }
        }
        // Only a stack of two or more units that is short of command points is split, and one with
        // an interception agenda stays whole.
        if (H->GetCmdPointsMargin() >= 0 || H->Count() < 2 || H->Agendas.BestOfKind(InterceptMasterKind))
          continue;
        TSplitParams P;
        InitSplitParams(P);
        P.LineCount = P.LineKeep = P.ArtilleryCount = P.ArtilleryKeep = P.SupplyCount = P.SupplyKeep = 1;
        TGroup* New = H->Split(P);
        if (!New) continue;
        // Units move until H has enough command points, is down to one unit, or has no more combat
        // units than the new stack. If 6 and 2 combat units remain after the split, two moves of
        // combat units give 4 and 4 and end it. A refused move must break off, since nothing would
        // change and the loop might not end.
        while (H->GetCmdPointsMargin() < 0 && H->Count() >= 2 && New->CountCombatUnits(true) < H->CountCombatUnits(true))
          if (!MoveInto(*New, H->PickRandomUnit(true, false))) break;
        // H gives up a leader only if its balance reaches the command maximum of that rank. Rank 2
        // is tried first, and rank 1 only if the new stack is still short.
        if (H->Count() > 1 && New->GetCmdPointsMargin() < 0 && H->GetCmdPointsBalance() >= ldrCommandMaximaRank2)
          MoveInto(*New, LoneLeader(*H, 2, true));
        if (H->Count() > 1 && New->GetCmdPointsMargin() < 0 && H->GetCmdPointsBalance() >= ldrCommandMaximaRank1)
          MoveInto(*New, LoneLeader(*H, 1, true));
        if (H->IsHQ() && H->CanUseSpecOrder(CoordinatedMove)) H->SetSpecOrder(CoordinatedMove, true, true);
        // A stack that cannot become an HQ stays outside the chain, but it still gets the AI
        // orders of H on the next line.
        if (New->CanBecomeHQ(true)) New->CreateHQStack(GHQ, true, true);
        New->CopyAIOrdersFrom(*H);
        AILog({"_MHS_ (HQStack create new)", New->UID, New->GetName(), "created from", H->UID, H->GetName()});
      }

      // Phase 3: the HQ stacks far from their GHQ follow its orders.
      for (const int32_t UID : GroupUIDs(F)) {
        TGroup* H = Live(F, UID);
        Current = H;
        if (!H || !IsLandOfTheater(F, *H, T) || H->IsFixedOrStatic(true, 0)) continue;
        H->FindParentGHQ(true);
        TGroup* GHQ = H->GetParentGHQ();
        // The bound is inclusive: a stack with a merge agenda of priority 50 from the phase before
        // is still handled, one at 51 is left alone.
        if (!GHQ || GHQ->StartSubSpace == H->StartSubSpace || H->Agendas.MaxPriority() > MergePriority) continue;
        const int32_t C = GetPathCost(*H, GHQ->StartSubSpace, false, false, true);
        // The path cost at which a stack starts to follow grows with the local ratios of both
        // regions, but is at least one turn's days. With ratios of 3 and 5 and 4 days per turn, 8
        // x 25 / 100 x 4 gives 8: a cost of 9 copies the orders, 8 does not. Ratios of 1 and 1
        // would give 2, so 4 applies.
        const int32_t K = std::max(
            aihelp::RoundInt((LocalRatio(F, GHQ->StartSubSpace) + LocalRatio(F, H->StartSubSpace)) * FollowPct / 100.0 * DPT),
            DPT);
        if (C != aiforce::UnreachableDays && C > K) H->CopyAIOrdersFrom(*GHQ);
        // When the GHQ's move ends in the region of H, three special orders are switched off. This
        // stands after the copy so that it also removes those just taken over from the GHQ.
        if (GHQ->EndSubSpace == H->StartSubSpace)
          for (const int32_t Order : {20, 21, 7}) H->SetSpecOrder(Order, false, true);
      }
    }
  } catch (const std::exception& E) {
    AILog({"TAIEngine.ManageHQStacks", "Exception caught:", Current ? Current->UID : -1,
           Current ? Current->GetName() : std::string(), E.what()},
          sevError);
    Ok = false;
  }
  AILog({"Ended ManageHQStacks", aistep::ElapsedMs(), "ms"});
  return Ok;
}

// For each moving GHQ of the theater the coordinated move is set first and the orders are shared
// afterwards, so that it is already in place when the children receive them. The walk merges
// nothing and can therefore use the faction's list directly.
bool TAIEngine::SynchHQStacks(TFaction& F, TArea& T) {
  return GHQStep(T, "SynchHQStacks", "_SHS_", [&](TGroup*& Current) {
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      Current = G;
      if (!G || !G->IsGHQ() || !IsLandOfTheater(F, *G, T) || !G->IsMoving()) continue;
      G->SetSpecOrder(CoordinatedMove, true, true);
      G->ShareOrdersWithChildHQs();
    }
  });
}

// Puts the GHQs with free HQ slots into a weighted bag and draws them one after another. Each GHQ
// drawn gets a few rounds to attach plain stacks nearby, strongest and nearest being the criteria
// of the search.
bool TAIEngine::DeclareNewHQStacks(TFaction& F, TArea& T) {
  return GHQStep(T, "DeclareNewHQStacks", "_DNH_", [&](TGroup*& Current) {
    TRandomBag Bag;
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      Current = G;
      if (!G || !G->IsGHQ() || !IsLandOfTheater(F, *G, T) || G->IsFixedOrStatic(true, 0)) continue;
      const int32_t Free = G->GetFreeHQSlots();
      if (Free <= 0) continue;
      TSubUnit* Chief = G->GetGHQCommander();
      const int32_t Strategic = Chief ? Chief->GetStrategic() : 0;
      // The weight is the larger of the commander's strategic rating and the free slots: a rating
      // of 3 with 5 free slots gives 5. Since the slots are at least 1 here, a GHQ without a
      // commander still has a chance.
      Bag.Add(G->UID, std::max(Strategic, Free), false);
    }
    // Shared by all GHQs of the call: a stack that was attached or found unfit for one is not
    // offered to the next.
    TIntList Exclude;
    const int32_t Rounds = AIExtendTime ? DeclareRoundsExtended : DeclareRounds;
    while (Bag.Count() > 0) {
      const int32_t UID = Bag.Draw(true, true);
      TGroup* G = Live(F, UID);
      Current = G;
      if (!G) break;
      for (int32_t R = 0; R < Rounds; ++R) {
        // Worked out again in each round, because attaching a stack can change the free slots.
        // With 5 free slots and a radius of 4 the range is min(max(3, 5), 4) = 4.
        const int32_t Range = std::min(std::max(SearchRange, G->GetFreeHQSlots()), G->GetGHQRadius(true));
        TGroup* Pick = PickNear(*this, F, G, G->StartSubSpace, Range, 0, DeclareMaxPriority,
                                aipick::gpcPlainOnly | aipick::gpcPower | aipick::gpcTravelToCenter, &Exclude);
        if (!Pick) break;
        Exclude.AddInt(Pick->UID);
        // An unsuitable stack uses up a round, but as it is already excluded the next round looks
        // at a different one.
        if (!Pick->CanBecomeHQ(true) || Pick->CountCombatUnits(false) < 1) continue;
        AILog({"_DNH_", Pick->GetDebugInfo(), "is attached to GHQ", G->UID, G->GetName()});
        Pick->CreateHQStack(G, true, true);
      }
    }
  });
}
