// Force concentrated against the strongest enemy stacks of a land theater: for each of up to six
// of them, a master stack near it is chosen, other stacks are mustered around the master until
// their power meets what the enemy's strength asks for, and then the master intercepts the enemy
// while the mustered stacks join it, move in step with it or seek the same enemy.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIStepLog.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "forces/USubUnit.h"

using namespace aihelp;
using namespace landmis;

namespace {

// Below this land ratio the whole step is skipped, which still counts as success.
constexpr double MinLandRatio = 0.5;
constexpr int32_t MaxTargets = 6;
constexpr int32_t MasterRange = 6;
constexpr int32_t RecruitRange = 4;
constexpr int32_t MaxMasterPercent = 350;
// Stacks ordered here receive priority 200, above this bound, so later iterations pass them over
// as masters and as recruits.
constexpr int32_t PickPriority = 100;
constexpr int32_t AgendaPriority = 200;
constexpr int32_t SlaveValue = 1000;
constexpr int32_t GoodStrategist = 3;

// A stack without a leader rates 0 and so fails the good strategist test, which needs more than 3.
int32_t Strategic(TGroup& G) {
  TSubUnit* L = G.GetLeader();
  return L ? L->GetStrategic() : 0;
}

// Without a start region the ratio is 0.0, which reads as calm ground for a master and keeps a
// recruit from seeking the enemy itself.
double LocalRatio(TGroup& G) {
  const TRegion* R = G.pStartRegion();
  return R ? R->AILocalRatio : 0.0;
}

int32_t HitUID(TGroup& G) {
  const TUnit* U = G.PickUnitToHit();
  return U ? U->UID : -1;
}

}  // namespace

// PowerAround includes the enemy stack, so its power is taken out first. With 300 around, enemy
// 200 and entrenchment 2: half of the other 100 is 50, plus 260, plus 80, makes 390. The sums run
// in 64 bits and are clamped at the end.
int32_t TAIEngine::SuperiorNeed(int32_t PowerAround, int32_t EnemyPower, int32_t EnemyEntrench) {
  const int64_t Around = static_cast<int64_t>(PowerAround) - EnemyPower;
  return Clamp32(Around * 50 / 100 + static_cast<int64_t>(EnemyPower) * 130 / 100 +
                 static_cast<int64_t>(EnemyPower) * EnemyEntrench * 20 / 100);
}

// Each iteration handles one enemy stack from choice of master to orders. No agenda is given until
// enough power is gathered, so an abandoned operation leaves its stacks free for the next enemy.
// False is returned only after a caught exception.
bool TAIEngine::MakeSuperiorGroup(TFaction& F, TArea& T) {
  if (T.OwnPowLand == 0) return true;
  AILog({"Entering Make Superior Group (_MSG_)"});
  StartTimer(aistep::StepTimerSlot);
  if (T.LandRatio < MinLandRatio) {
    AILog({"_MSG_", "0 Iteration planned, Make Superior Group Ended"});
    return true;
  }
  TWorld& W = World();
  TRegionCmns* Cmns = W.RegionCmns.get();
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t Turn = W.TurnNumber;
  const int32_t Days = AIDaysPerTurn();
  std::vector<TGroup*> Targeted, Mustered, Found;
  auto Exclude = std::make_unique<TIntList>();
  auto Around = std::make_unique<TIntList>();
  bool Result = true;
  try {
    if (!Cmns || !Map) throw std::runtime_error("no map");
    for (int32_t Iter = 0; Iter < MaxTargets; ++Iter) {
      // 1. The strongest enemy stack not targeted yet.
      Found.clear();
      TGroup* E = Cmns->GetMostPowEnemyGroupSeen(&Found, 1, T, &F, 0, FoWActivated, &Targeted);
      if (!E) break;
      if (E->CountLeaderOnlyUnits() == E->Count() || IsBlocked(W, E->StartSubSpace)) continue;
      // Recorded before a master is sought, so an enemy that no one can take on does not use up
      // further iterations.
      Targeted.push_back(E);
      Exclude->Clear();
      const int32_t ER = E->StartSubSpace;
      const int32_t PE = E->GetPower();
      Map->GetRegionsInRange(ER, *Around, 1, true, nullptr);
      const int32_t PAround = Cmns->GetEnemyUnitsPowerInRegions(*Around, F.UID, 0, 10, 25, 50, 75, 100);
      const int32_t Need = SuperiorNeed(PAround, PE, E->Entrenchment);

      // 2. The master.
      TGroup* M = nullptr;
      int32_t Have = 0, CostME = 0;
      for (;;) {
        // A first search uses the GHQ power criterion; only if it returns nothing is the plain
        // power criterion tried with the same exclusions.
        TGroup* C = PickLandGroup(F, ER, MasterRange, PickPriority, gpcGHQPower | gpcTravelToCenter, Exclude.get());
        if (!C) C = PickLandGroup(F, ER, MasterRange, PickPriority, gpcPower | gpcTravelToCenter, Exclude.get());
        if (!C) break;
        // Excluded before the tests, so a rejected candidate is not offered again.
        Exclude->AddInt(C->UID);
        if (!(C->IsGHQ() || C->CountCombatUnits(false) > 0) || !C->IsActivated()) continue;
        const int32_t Cost = GetPathCost(*C, ER, false, false, true);
        // The master must be able to arrive within two turns: at 15 days a turn, a path cost of up
        // to 30.
        if (Cost > 2 * Days) continue;
        const int32_t H = C->GetPowerWithChildHQs(1);
        // Caps overkill: for a need of 200, a stack stronger than 700 with its child HQs is left
        // for other work.
        if (static_cast<int64_t>(H) * 100 > static_cast<int64_t>(Need) * MaxMasterPercent) continue;
        if (HighestPriority(*C) >= PickPriority) continue;
        M = C;
        Have = H;
        CostME = Cost;
        break;
      }
      if (!M) continue;

      // 3. Mustering around the master.
      Mustered.clear();
      Exclude->Clear();
      // Fixed before recruiting: Have grows with each recruit, but no picked recruit may be
      // stronger than the master was at the start, adjacent child HQs included.
      const int32_t MasterPower = Have;
      if (M->IsGHQ()) {
        std::vector<TGroup*> Children;
        M->GetChildHQStackListInRadius(M->StartSubSpace, Children, true, 1);
        Mustered = Children;
        AILog({"_MSG_", M->GetName(), "recruiting", static_cast<int32_t>(Children.size()), "adjacent Child HQStacks"});
        // The children's power is already in Have through GetPowerWithChildHQs, so they are
        // excluded from recruiting to avoid counting them twice. Those at priority 200 or more
        // need no entry, as the priority test in the loop turns them away.
        for (TGroup* C : Children)
          if (C && HighestPriority(*C) < 200) Exclude->AddInt(C->UID);
      }
      int32_t Longest = 0;
      while (Have < Need) {
        // Keeps the master from being recruited into its own operation.
        if (!Exclude->Contains(M->UID, false)) Exclude->AddInt(M->UID);
        TGroup* R = PickLandGroup(F, M->StartSubSpace, RecruitRange, PickPriority, gpcPower | gpcTravelToCenter,
                                  Exclude.get());
        if (!R || R->CountLeaderOnlyUnits() == R->Count()) break;
        Exclude->AddInt(R->UID);
        if (HighestPriority(*R) >= PickPriority || R->GetPower() > MasterPower) continue;
        if (R->IsHQ() && M->IsPlainStack()) continue;
        const int32_t ToMaster = GetPathCost(*R, M->StartSubSpace, false, false, true);
        const int32_t ToEnemy = GetPathCost(*R, ER, false, false, true);
        // Limits the detour by way of the master: if the master's own path costs 10, a recruit
        // with 4 to the master and 15 to the enemy passes at 19, while 8 and 15 is too far.
        if (static_cast<int64_t>(ToMaster) + ToEnemy > 2 * static_cast<int64_t>(CostME)) continue;
        AILog({"_MSG_", M->GetName(), "recruiting", R->UID, R->GetName(), "in", R->GetStartRegionName()});
        Mustered.push_back(R);
        Have = Clamp32(static_cast<int64_t>(Have) + R->GetPower());
        // The longest march to the master, used below to decide how long it waits. Adjacent child
        // HQs are not counted in it.
        Longest = std::max(Longest, ToMaster);
      }

      // 4. Enough gathered?
      AILog({"_MSG_", "gathered", Have, "cbt pts, needing:", Need});
      // The enemy stays on the targeted list, so it is not tried again in this call.
      if (Have < Need) {
        AILog({"_MSG_", M->UID, M->GetName(), "abort its operation against", E->UID, E->GetName(),
               "not enough forces gathered"});
        continue;
      }

      // 5. The master's agenda; its owner field names the enemy intercepted.
      TAIADesc D;
      TAIAgenda::InitDescriptor(D);
      D.OwnerUID = E->UID;
      D.Kind = agIntercept;
      // Twice the enemy's power, so an intercept of a stronger stack carries a higher value.
      D.BaseValue = RoundInt(PE * 200.0 / 100.0);
      D.TargetRegion = ER;
      D.Priority = AgendaPriority;
      // A path cost of 30 gives 70; from 75 upward the floor of 25 holds.
      D.Fitness = std::max(25, 100 - CostME);
      D.BeginTurn = D.EndTurn = Turn;
      D.TargetFactionUID = E->FactionUID;
      D.TargetUnitUID = HitUID(*E);
      D.PostureOverride = 0;
      if (M->IsGHQ()) M->SetSpecOrder(13, true, false);
      if (TAIAgenda* A = M->Agendas.AddFromDesc(D)) AILog({A->Text()});

      // 6. A good strategist on calm ground waits for the recruits.
      if (M->GetPower() != Have && Longest > 0 && LocalRatio(*M) <= 1.0 && Strategic(*M) > GoodStrategist &&
          !Mustered.empty() && !Mustered.front()->HasSameGHQ(M)) {
        // The wait lasts at most one turn: a recruit 20 days away with 15 days a turn gives 15. A
        // longer delay already set on the master is kept.
        const int32_t Wait = std::min(Longest, Days);
        M->SetSpecOrder(11, true, false);
        M->WaitDelay = std::max(Wait, M->WaitDelay);
      } else {
        // Taken when the master need not wait, so its move orders are suited to the enemy's
        // region.
        AdjustMoveOrders(*M, ER);
      }

      // 7.
      AILog({"_MSG_ - MASTER", M->GetDebugInfo(), "will target (enemy)", E->UID, E->GetName(), "Pow.:",
             M->GetPowerWithChildHQs(1), "vs.", PE, "mustered", static_cast<int32_t>(Mustered.size()), "other groups"});

      // 8. The mustered stacks.
      for (TGroup* J : Mustered) {
        if (!J) continue;
        const int32_t CJ = GetPathCost(*J, ER, false, false, true);
        TAIADesc S;
        TAIAgenda::InitDescriptor(S);
        S.OwnerUID = J->UID;
        S.BaseValue = SlaveValue;
        S.Priority = AgendaPriority;
        S.BeginTurn = S.EndTurn = Turn;
        // A recruit goes for the enemy itself when it has a strategist above 3, a favourable local
        // balance and the master's GHQ; the rest are sent to the master.
        if (Strategic(*J) > GoodStrategist && LocalRatio(*J) > 1.0 && J->HasSameGHQ(M)) {
          S.Kind = agIntercept;
          S.TargetRegion = ER;
          // No floor: a far stack's negative fitness only lowers its weight in the draw.
          S.Fitness = 100 - CJ;
          S.TargetFactionUID = E->FactionUID;
          S.TargetUnitUID = HitUID(*E);
          S.PostureOverride = 0;
          AILog({"_MSG_ - SLAVE", J->GetDebugInfo(), "in region", J->GetStartRegionName(), "will seek target of Master ",
                 E->GetName()});
        } else {
          // Synchronizing is for stacks whose parent GHQ is the master itself. Any other stack,
          // even one led by another GHQ, merges.
          const bool Sync = M->IsGHQ() && J->GetParentGHQ() == M;
          S.Kind = Sync ? agSynchronize : agMerge;
          S.TargetRegion = M->StartSubSpace;
          // Unlike the intercept above, this fitness stops at zero: a path cost of 120 gives 0.
          S.Fitness = std::max(0, 100 - CJ);
          S.TargetFactionUID = M->FactionUID;
          S.TargetUnitUID = HitUID(*M);
          S.PostureOverride = 1;
          if (Sync)
            AILog({"_MSG_ - SLAVE HQStack", J->GetDebugInfo(), "in region", J->GetStartRegionName(),
                   "will synch with (GHQ)", M->GetName()});
          else
            AILog({"_MSG_ - SLAVE", J->GetDebugInfo(), "in region", J->GetStartRegionName(), "will target & merge (master)",
                   M->GetName()});
        }
        AdjustMoveOrders(*J, ER);
        if (TAIAgenda* A = J->Agendas.AddFromDesc(S)) AILog({A->Text()});
      }
    }
  } catch (const std::exception& Ex) {
    Log({"TAIEngine.MakeSuperiorGroup", "Exception caught:", Ex.what(), "Theater", T.UID}, sevError, true, false, 0);
    // Agendas and orders handed out before the exception remain in force.
    Result = false;
  }
  AILog({"Ended Make Superior Group", aistep::ElapsedMs(), "ms"});
  return Result;
}
