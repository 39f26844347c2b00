// Light forces of a land theater: raiding and scouting leaders and recon units leave the big
// stacks, a lone recon unit joins a big stack that has none, single raiders and scouts pair up,
// a lone raider or skirmisher leader takes the head of such a group, and recon and raider groups
// get their own goals: a strike at a weakly held enemy structure within reach this turn, or a
// raid or a reconnaissance next to an enemy-held region worth it.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIStepLog.h"
#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "forces/USubUnit.h"

using namespace aihelp;
using namespace landmis;

namespace {

// Compared with a group's highest priority in the first pass: from this value up, the stack gives
// up neither leaders nor recon units.
constexpr int32_t NoSplitPriority = 200;
constexpr int32_t MissionPriority = 50;
constexpr int32_t MissionValue = 500;
// A path cost from this value up counts as no path when a leader looks for a distant group.
constexpr int32_t NoPath = 3000;
constexpr int32_t MinPlanCondition = 65;

// A leader's role as a percentage; values outside 0..100 in the model count as their bound.
int32_t Role(const TSubUnit* L, bool Raider) {
  // A missing leader or model gives 0, so callers may pass the result of GetLeader() unchecked.
  const TModel* M = L ? L->GetModel() : nullptr;
  if (!M) return 0;
  // A model value of 130 becomes 100 and -5 becomes 0. The upper bound matters to pass 4, whose
  // strict round compares with exactly 100.
  return std::clamp(Raider ? M->AIRole_Raider : M->AIRole_Skirmisher, 0, 100);
}

// One flag selects the test, which lets passes 3 and 4 run the same code for raiders and then for
// scouts.
bool RoleGroup(TGroup& G, bool Raiding) { return Raiding ? G.IsRaiderGroup() : G.IsReconGroup(); }

// Accepts null, so the result of AddFromDesc can be passed straight in.
void LogAgenda(const TAIAgenda* A) {
  if (A) TAIEngine::AILog({" ", A->Text()});
}

// A strike or plan of this step for this turn only, at Region with the posture it imposes and
// its first special order (-1: none), logged.
void AddMissionAgenda(TGroup& Owner, int32_t Kind, int32_t Region, int32_t Fitness, int32_t Posture,
                      int32_t SpecialOrder, int32_t Turn) {
  TAIADesc D = TurnAgendaDesc(Owner.UID, Kind, MissionValue, Region, MissionPriority, Fitness, Turn);
  D.PostureOverride = Posture;
  D.SpecialOrder1 = SpecialOrder;
  LogAgenda(Owner.Agendas.AddFromDesc(D));
}

// Owner goes to join Target this turn: a Merge agenda worth Target's power, logged.
void AddJoinAgenda(TGroup& Owner, TGroup& Target, int32_t Turn) {
  const int32_t Power = Target.GetPower();
  // The goal is the region where Target stands now. Its power serves as value and, capped at 100,
  // as fitness: power 340 gives 340 and 100, power 60 gives 60 and 60.
  TAIADesc D = TurnAgendaDesc(Owner.UID, agMerge, Power, Target.StartSubSpace, MissionPriority, std::min(100, Power), Turn);
  D.TargetFactionUID = Target.FactionUID;
  const TUnit* Hit = Target.PickUnitToHit();
  D.TargetUnitUID = Hit ? Hit->UID : -1;
  LogAgenda(Owner.Agendas.AddFromDesc(D));
}

}  // namespace

// The order of the passes matters. Pass 1 produces the lone units that passes 2 to 4 merge or send
// to a stack, and passes 5 and 6 give goals only to groups whose agendas are still empty, so a
// group with a strike gets no plan as well. A step that does not apply returns true; false is kept
// for a failure.
bool TAIEngine::ReconAndRaids(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0) return true;
  const int32_t Kind = F.GetFactionKind();
  if (Kind == 1 || Kind == 2 || !aiRAR_ReconAndRaidActive) return true;
  AILog({"Entering ReconAndRaids (_RAR_)"});
  StartTimer(aistep::StepTimerSlot);
  TWorld& W = World();
  const TRegionDefs* Map = GetRegionDefs();
  TRegionCmns* Cmns = W.RegionCmns.get();
  const int32_t Days = AIDaysPerTurn();
  const int32_t Turn = W.TurnNumber;
  // Serves the error log only. It is set to null after a group has been merged into another, so
  // that the handler does not read a group that may be gone.
  TGroup* Current = nullptr;
  auto Regions = std::make_unique<TIntList>();
  // Stacks that already have a recon helper on the way or merged in, by UID.
  auto Helped = std::make_unique<TIntList>();
  auto Bag = std::make_unique<TRandomBag>();
  try {
    // Goes to the handler below, so a missing map ends in false like any other failure.
    if (!Map || !Cmns) throw std::runtime_error("no map");
    const int32_t Rank1 = ldrCommandMaximaRank1, Rank2 = ldrCommandMaximaRank2;

    // Pass 1: leaders and recon units leave the stacks that can spare them.
    const int32_t N1 = F.Groups.Count();
    // N1 is the count before any split, so the groups created here cannot lengthen the loop; the
    // second test covers a list that has shrunk.
    for (int32_t I = 0; I < N1 && I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      Current = G;
      if (!G || !IsTheaterLandGroup(F, *G, T) || !Map->IsLand(G->StartSubSpace)) continue;
      if (HighestPriority(*G) >= NoSplitPriority) continue;
      const int32_t Combat = G->CountCombatUnits(false);
      // A recon group this small is already what the pass wants to create, so it stays whole.
      if (G->IsReconGroup() && Combat <= Rank1) continue;
      // Skips a stack of more than Rank2 combat units with exactly one recon unit. If Rank2 were
      // 6, a stack of 7 with one recon unit would keep it, and its leaders too, while a stack of
      // 6, or one with two recon units, would be examined.
      if (!(Combat < Rank2 + 1 || G->CountReconUnits(false) != 1)) continue;
      TRegion* View = G->pStartRegion();
      // Runs backwards because a split takes units out of the list, and stops at one unit so that
      // the stack is never emptied. The index is checked again below in case a split took more
      // than one.
      for (int32_t U = G->Count() - 1; U >= 0 && G->Count() > 1; --U) {
        if (U >= G->Count()) continue;
        TUnit* Unit = G->Get(U);
        if (!Unit) continue;
        TSubUnit* L = Unit->GetLeader();
        const int32_t Raider = Role(L, true), Skirm = Role(L, false);
        if (L && L->IsLeaderOnly() && !Unit->HasCommandTag() && (Raider > 0 || Skirm > 0)) {
          // The better role is the chance to leave. The stack must also have command points to
          // spare for the loss, unless a role is above 50. With roles 30 and 60, a roll up to 60
          // passes and the margin is not asked for.
          if (Dice(100) <= std::max(Raider, Skirm) &&
              (G->GetCmdPointsMargin() >= L->GetCommand() || Raider > 50 || Skirm > 50)) {
            if (TGroup* N = DetachUnit(F, *G, *Unit)) AILog({"_RAR_", N->GetDebugInfo(), " leader detached in region"});
          }
          // A leader that could have left but failed the roll stays; he is not tried again as a
          // recon unit.
          continue;
        }
        if (Unit->IsReconUnit()) {
          const double Ratio = View ? View->AILocalRatio : 0.0;
          // The local ratio is the chance: 0.4 lets the unit go on a roll up to 40. Without a
          // region the ratio is 0.
          if (Dice(100) <= Ratio * 100.0)
            if (TGroup* N = DetachUnit(F, *G, *Unit)) AILog({"_RAR_", N->GetDebugInfo(), "created in region"});
        }
      }
    }

    // Pass 2: a lone recon unit joins a nearby big stack that has none, one helper a stack.
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      // Joins can shorten the faction's list while the loop counts down, so the index is checked
      // before each use.
      if (I >= F.Groups.Count()) continue;
      TGroup* C = F.Groups.Get(I);
      Current = C;
      if (!C || !IsTheaterLandGroup(F, *C, T) || C->Count() != 1 || !C->IsReconGroup() || !C->IsPlainStack()) continue;
      if (!C->Get(0) || C->Get(0)->IsLeaderOnly()) continue;
      bool Done = false;
      // The near range is searched in full before the wider one, so a stack within 2 is preferred
      // to one farther off.
      for (const int32_t Range : {2, 5}) {
        Map->GetRegionsInRange(C->StartSubSpace, *Regions, Range, true, nullptr);
        for (int32_t J = 0; J < Regions->Count() && !Done; ++J) {
          TRegion* V = F.Regions.Fetch(Regions->GetInt(J), true);
          if (!V) continue;
          // A copy, because a join changes the groups standing in the region.
          const std::vector<TGroup*> Here = V->RegionGroups;
          for (TGroup* K : Here) {
            if (!K || K == C || K->GetKind() != C->GetKind() || K->HasReconUnit() || !IsUsableMobile(*K)) continue;
            // Only a stack of at least Rank2 combat units is worth a helper, and a second helper
            // is refused.
            if (K->CountCombatUnits(false) < Rank2 || Helped->Contains(K->UID, false)) continue;
            // The cost must be below the days of a turn, so that the unit arrives within it; a
            // cost equal to Days is refused.
            if (GetPathCost(*C, K->StartSubSpace, false, false, true) >= Days) continue;
            Helped->AddInt(K->UID);
            // In the same region the merge happens at once. Otherwise the unit only gets an agenda
            // for this turn and remains a group of its own for now.
            if (K->StartSubSpace == C->StartSubSpace) {
              AILog({"_RAR_ - ReconHelper", C->GetDebugInfo(), "will join in same region", K->UID, K->GetName()});
              TGroup* Src = C;
              K->AddGroup(Src, true, false);
              Current = nullptr;
            } else {
              AddJoinAgenda(*C, *K, Turn);
              AILog({"_RAR_ - ReconHelper (Distant)", C->GetDebugInfo(), "will target", K->GetName(), "in region",
                     K->GetStartRegionName()});
            }
            Done = true;
            break;
          }
        }
        if (Done) break;
      }
    }

    // Pass 3: single raiders, then single scouts, pair up in their region.
    for (const bool Raiding : {true, false}) {
      for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
        if (I >= F.Groups.Count()) continue;
        TGroup* G = F.Groups.Get(I);
        Current = G;
        if (!G || !IsTheaterLandGroup(F, *G, T) || G->Count() != 1 || !G->IsPlainStack()) continue;
        // A priority of exactly 50 still qualifies here, while pass 4 asks for less than 50.
        if (HighestPriority(*G) > MissionPriority || !IsUsable(*G) || !RoleGroup(*G, Raiding)) continue;
        if (!G->Get(0) || G->Get(0)->IsLeaderOnly()) continue;
        TRegion* V = G->pStartRegion();
        if (!V) continue;
        // The joins below take groups out of the region while the loop runs, so it walks a copy.
        // Each entry is visited once, and a merged group is not touched again.
        const std::vector<TGroup*> Here = V->RegionGroups;
        for (int32_t J = static_cast<int32_t>(Here.size()) - 1; J >= 0; --J) {
          TGroup* K = Here[static_cast<size_t>(J)];
          if (!K || K == G || K->GetKind() != 0) continue;
          // Tested before each join, so G stops growing at Rank1 combat units. If Rank1 were 2 and
          // each unit counted as one, G would take a single partner.
          if (G->CountCombatUnits(false) >= Rank1) break;
          if (K->Count() != 1 || HighestPriority(*K) > MissionPriority || K->Agendas.Count() > 3) continue;
          if (!IsUsable(*K) || !RoleGroup(*K, Raiding) || !K->Get(0) || K->Get(0)->IsLeaderOnly()) continue;
          AILog({Raiding ? "_RAR_ - GatherForRaid" : "_RAR_ - GatherForRecon", K->GetDebugInfo(),
                 "will join in same region", G->UID, G->GetName()});
          TGroup* Src = K;
          G->AddGroup(Src, true, false);
        }
      }
    }

    // Pass 4: lone raider and skirmisher leaders take the head of a group of their kind; the
    // leaders made for the role (100) first.
    for (const bool Raiding : {true, false}) {
      for (const bool Strict : {true, false}) {
        // The strict round goes through all leaders before the other one starts, so a leader with
        // role 100 has first choice of the groups.
        for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
          if (I >= F.Groups.Count()) continue;
          TGroup* L = F.Groups.Get(I);
          Current = L;
          if (!L || !IsTheaterLandGroup(F, *L, T) || L->Count() != 1 || !L->IsPlainStack()) continue;
          if (HighestPriority(*L) >= MissionPriority || !IsUsable(*L) || !L->Get(0) || !L->Get(0)->IsLeaderOnly())
            continue;
          TSubUnit* Ldr = L->GetLeader();
          const int32_t R = Role(Ldr, Raiding);
          // Also keeps out a null Ldr, whose role is 0; the lambdas below use it unchecked.
          if (R <= 0 || (Strict && R != 100)) continue;
          // A group that has a leader still fits if it suffers a command penalty, as a further
          // leader may help it.
          auto Fits = [&](TGroup* K) {
            return K && K != L && K->GetKind() == 0 && (!K->GetLeader() || K->CalcCommandPenalty(false) > 0) &&
                   HighestPriority(*K) < MissionPriority && IsUsable(*K) && RoleGroup(*K, Raiding) &&
                   Ldr->CanLeadKind(K->GetKind());
          };
          auto Join = [&](TGroup* K) {
            if (Raiding)
              AILog({"_RAR_ - LeadForRaid", L->GetName(), "will lead, in same region", K->GetDebugInfo()});
            else
              AILog({"_RAR_ - LeadForRecon", L->GetName(), "will lead in same region", K->GetDebugInfo()});
            TGroup* Src = L;
            K->AddGroup(Src, true, false);
            Current = nullptr;
          };
          TGroup* Found = nullptr;
          // The leader's own region comes first: no path is needed there and the join takes effect
          // at once.
          if (TRegion* V = L->pStartRegion()) {
            const std::vector<TGroup*> Here = V->RegionGroups;
            for (int32_t J = static_cast<int32_t>(Here.size()) - 1; J >= 0 && !Found; --J)
              if (Fits(Here[static_cast<size_t>(J)])) Found = Here[static_cast<size_t>(J)];
          }
          if (Found) {
            Join(Found);
            continue;
          }
          Map->GetRegionsInRange(L->StartSubSpace, *Regions, AIExtendTime ? 8 : 5, true, nullptr);
          for (int32_t J = 0; J < Regions->Count() && !Found; ++J) {
            TRegion* V = F.Regions.Fetch(Regions->GetInt(J), true);
            if (!V) continue;
            const std::vector<TGroup*> Here = V->RegionGroups;
            // Unlike the recon helper of pass 2, the leader need not arrive this turn: a cost
            // below NoPath is enough.
            for (TGroup* K : Here)
              if (Fits(K) && GetPathCost(*L, K->StartSubSpace, false, false, true) < NoPath) {
                Found = K;
                break;
              }
          }
          if (!Found) continue;
          if (Found->StartSubSpace == L->StartSubSpace) {
            Join(Found);
            continue;
          }
          AddJoinAgenda(*L, *Found, Turn);
          AILog({Raiding ? "_RAR_ - LeadForRaid (Distant)" : "_RAR_ - LeadForRecon (Distant)", L->GetName(),
                 "will target", Found->GetDebugInfo(), "currently in region", Found->GetStartRegionName()});
        }
      }
    }

    // The enemy power of a region, scaled by the enemy fort there, that a raider must outweigh.
    auto TooStrong = [&](int32_t RegionUID, int32_t FortLevel, int32_t Power) {
      const TRegion* V = F.Regions.Fetch(RegionUID, true);
      const int64_t Opp = V ? V->AIOppPower : 0;
      // Without a fort the raider needs three times the enemy's power, and each fort level adds
      // twice that power. Enemy power 50 asks for 150 at level 0 and 350 at level 2; equal power
      // passes. The 64-bit product avoids overflow, and an unknown region counts as empty.
      return (static_cast<int64_t>(FortLevel) * 200 + 300) * Opp / 100 > Power;
    };

    // Pass 5: a recon group strikes a weakly held enemy structure it reaches this turn.
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      if (I >= F.Groups.Count()) continue;
      TGroup* R = F.Groups.Get(I);
      Current = R;
      if (!R || !IsTheaterLandGroup(F, *R, T) || !R->IsReconGroup() || !R->Agendas.Empty()) continue;
      if (HighestPriority(*R) >= MissionPriority || R->CountCombatUnits(false) < 1) continue;
      const int32_t Power = R->GetPower();
      // The bag is shared by all groups of passes 5 and 6, so targets of the previous group must
      // go first.
      Bag->Clear();
      Map->GetRegionsInRange(R->StartSubSpace, *Regions, 2, true, nullptr);
      for (int32_t J = 0; J < Regions->Count(); ++J) {
        const int32_t RU = Regions->GetInt(J);
        // The structure alone is not enough: the faction must also have some detection of the
        // region.
        if (!Cmns->HasEnemyStruc(F.UID, RU, false) || Cmns->GetDetectValueWithAdj(RU, &F, 0) == 0) continue;
        const TRegion* V = F.Regions.Fetch(RU, true);
        // Needs enemy groups present and more than three times their power. With Power 400, enemy
        // power 133 gives 399 and is weak; 134 gives 402 and is not.
        const bool Weak = Cmns->GetEnemyGroupsNb(0, F.UID, RU, 0, false) > 0 && V &&
                          static_cast<int64_t>(V->AIOppPower) * 300 / 100 < Power;
        if (Cmns->HasStocks(RU) || R->CanCaptureInRegion(RU) || R->CanRaidStrucInRegion(RU) || Weak)
          Bag->Add(RU, Cmns->GetRegionValue(&F, RU, true) + 1.0, false);
      }
      int32_t Target = -1;
      // Each draw removes its region, so the loop ends at the first target that passes all tests
      // or with an empty bag.
      while (Bag->Count() > 0) {
        const int32_t RU = Bag->Draw(true, true);
        const int32_t Fort = Cmns->GetEnemyFortLevel(F.UID, RU);
        if (TooStrong(RU, Fort, Power)) continue;
        // This call also works out the route that GetPath() returns just below, so the two must
        // stay in this order. A cost equal to Days is accepted.
        if (GetPathCost(*R, RU, false, true, true) > Days) continue;
        const TIntList& Path = R->GetPath();
        bool Blocked = false;
        // Checks only the regions between start and target; the target itself was tested above. On
        // a path of four regions these are indexes 1 and 2.
        for (int32_t P = 1; P <= Path.Count() - 2 && !Blocked; ++P) Blocked = TooStrong(Path.GetInt(P), Fort, Power);
        if (Blocked) continue;
        Target = RU;
        break;
      }
      // No target passed, so the group stays free for a plan in pass 6.
      if (Target < 0) continue;
      TRegion* TV = F.Regions.Fetch(Target, true);
      // The strike gets a fitness of at least 50, even when the evaluation comes out lower.
      AddMissionAgenda(*R, agAttack, Target, std::max(50, EvaluateForce(F, &T, *TV, 1, *R, 0)), 0, 6, Turn);
      AILog({"_RAR_ - Attack ", R->GetDebugInfo(), "will target region", Target, TV->GetName(), "Region AI SelfValue",
             TV->AISelfVal});
    }

    // Pass 6: recon and raid plans next to an enemy-held region worth it.
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      if (I >= F.Groups.Count()) continue;
      TGroup* P = F.Groups.Get(I);
      Current = P;
      if (!P || !IsTheaterGroup(F, *P, T) || !P->IsReconGroup() || !P->Agendas.Empty()) continue;
      if (HighestPriority(*P) >= MissionPriority || P->CountCombatUnits(false) < 1) continue;
      int32_t Condition = P->GetAvgHealthPerc(true);
      // The weaker of the two decides, and cohesion counts only while its rule is on. Health 80
      // with cohesion 60 gives 60, below the 65 required.
      if (rulCohesion) Condition = std::min(Condition, P->GetAvgCohesionPerc());
      if (Condition < MinPlanCondition) continue;
      const int32_t Power = P->GetPower();
      const bool Raider = P->IsRaiderGroup();
      Bag->Clear();
      Map->GetRegionsInRange(P->StartSubSpace, *Regions, 5, true, nullptr);
      for (int32_t J = 0; J < Regions->Count(); ++J) {
        const int32_t RU = Regions->GetInt(J);
        // The group's own region is left out, since the plan is to move up to another one.
        if (RU == P->StartSubSpace || !Cmns->HasEnemyStruc(F.UID, RU, false)) continue;
        const int32_t Value = Cmns->GetRegionValue(&F, RU, true);
        if (Cmns->HasStocks(RU) || P->CanCaptureInRegion(RU) || P->CanRaidStrucInRegion(RU) || Value > 0)
          Bag->Add(RU, Value + 1.0, false);
      }
      int32_t Target = -1;
      while (Bag->Count() > 0) {
        const int32_t RU = Bag->Draw(true, true);
        if (GetPathCost(*P, RU, false, true, true) > Days) continue;
        // Raiders accept any opposition on the way; only scouts have their route checked.
        if (!Raider) {
          const TIntList& Path = P->GetPath();
          bool Blocked = false;
          // Starts at the group's own region and ends at the last one before the target, which is
          // where the group is to stop. The target's own strength does not matter, as scouts do
          // not enter it on such a route.
          for (int32_t K = 0; K <= Path.Count() - 2 && !Blocked; ++K) {
            const TRegion* V = F.Regions.Fetch(Path.GetInt(K), true);
            Blocked = V && static_cast<int64_t>(V->AIOppPower) * 300 / 100 > Power;
          }
          if (Blocked) continue;
        }
        Target = RU;
        break;
      }
      if (Target < 0) continue;
      // Still the route of the chosen target, because the loop above left right after computing
      // it. Another path search placed in between could replace it.
      const TIntList& Path = P->GetPath();
      // The group stops one region short of its target: a path 10, 11, 12, 13 gives stage 12. With
      // fewer than three regions that would be the start itself, so the target is taken instead.
      const int32_t Stage = Path.Count() < 3 ? Target : Path.GetInt(Path.Count() - 2);
      TRegion* SV = F.Regions.Fetch(Stage, true);
      TRegion* EV = F.Regions.Fetch(Target, true);
      AddMissionAgenda(*P, agReconRaid, Stage, 100, Raider ? 2 : 1, -1, Turn);
      AILog({Raider ? "_RAR_ - Planify Raid" : "_RAR_ - Planify Recon", P->GetDebugInfo(), "will target region", Stage,
             SV->GetName(), Raider ? "raid target being" : "recon target being", Target, EV->GetName()});
    }
  } catch (const std::exception& E) {
    // Current is null when the failure came before the first group or just after a merge, hence -1
    // and an empty name. Splits, joins and agendas made before the failure remain.
    AILog({"TAIEngine.ReconAndRaids", "Exception caught:", Current ? Current->UID : -1,
           Current ? Current->GetName() : std::string(), E.what()});
    // A failed step is reported as one: the passes left undone are not success.
    return false;
  }
  AILog({"Ended ReconAndRaids", aistep::ElapsedMs(), "ms"});
  return true;
}
