// The last land missions of a theater. A stack that is not clearly superior where it stands is
// offered to hold its ground, the more so the better the place can be held and the more enemy
// power threatens it; and a stack with power to spare is offered a strike at a weakly held
// enemy region next to it (or a little farther), alone, through one fitting unit or through a
// detachment.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIPickers.h"
#include "ai/UAIStepLog.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "forces/USubUnit.h"

using namespace aihelp;
using namespace landmis;

namespace {

// A local ratio of exactly 2.0 still qualifies for holding; only above it is the stack left free
// for other missions.
constexpr double HoldRatioMax = 2.0;
// Below this ratio a stack is offered to hold only with a fort in the region or with more than
// half of the highest entrenchment level.
constexpr double PoorHoldRatio = 0.4;
// Enemy groups that count as present: not passive, not inside a structure, neither lone
// leaders nor support only.
constexpr int32_t PresenceFilter = 0x35;

}  // namespace

// The smaller of power and threat counts, so a weak stack gains nothing from a huge threat. Power
// 300, threat 200 and multiplier 150 give (200 + 100) * 1.5 = 450, halved to 225. The added 100
// leaves a value of 50 without threat at multiplier 100. The final halving is an integer division,
// so 451 also gives 225.
int32_t TAIEngine::KeepPositionValue(int32_t Power, int32_t Threat, int32_t Multiplier) {
  const double Term = static_cast<double>(std::min(Power, Threat)) + 100.0;
  return RoundInt(Term * Multiplier / 100.0) / 2;
}

// Returns true on every path, also after a caught exception, so a failure here is logged but not
// passed on to the caller.
bool TAIEngine::KeepPosition(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0 || !AIFullLib) return true;
  AILog({" "});
  AILog({"Entering KeepPosition (_KPP_)"});
  StartTimer(aistep::StepTimerSlot);
  TWorld& W = World();
  TRegionCmns* Cmns = W.RegionCmns.get();
  try {
    if (!Cmns) throw std::runtime_error("no region commons");
    const int32_t MaxEntrench = F.GetMaxEntrenchLevel();
    const int32_t N = F.Groups.Count();
    for (int32_t I = 0; I < N && I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!G || !IsTheaterLandGroup(F, *G, T) || !IsUsableMobile(*G) || G->CountCombatUnits(false) < 1) continue;
      if (G->IsRaiderGroup()) continue;
      TRegion* R = G->pStartRegion();
      if (!R || R->AILocalRatio > HoldRatioMax) continue;
      const TStructure* Fort = R->GetFort();
      // With a highest level of 8, entrenchment 4 fails (4 * 2 is not above 8) and 5 passes.
      if (!Fort && G->Entrenchment * 2 <= MaxEntrench && R->AILocalRatio < PoorHoldRatio) continue;
      const int32_t RU = R->UID;
      // M is a percentage that starts at 100. Entrenchment 2 and a level 1 fort make it 100 + 30 +
      // 50 = 180 before the leader, terrain fire and region values are added.
      int64_t M = 100 + static_cast<int64_t>(G->Entrenchment) * 15;
      if (Fort) M += static_cast<int64_t>(Fort->Level) * 50;
      if (TSubUnit* L = G->GetLeader()) M += static_cast<int64_t>(L->GetDefensive()) * cbtLeaderBonus;
      // An average of 100 is neutral, and a lower one takes away from the multiplier.
      M += G->GetAvgDEFFire(RU) - 100;
      const int32_t Value = Cmns->GetRegionValue(&F, RU, true);
      if (Value > 0) M += static_cast<int64_t>(Value) * 30;
      int64_t E = 0;
      // The enemy power in the region is counted only if the filter finds a group there; otherwise
      // E starts from 0.
      if (Cmns->GetEnemyGroupsNb(0, F.UID, RU, PresenceFilter, false) > 0)
        E += Cmns->GetEnemyPower(&F, RU, 0, false, true);
      const int32_t Power = G->GetPower();
      R->FillListLinks(false);
      for (TRegion* L : R->Links) {
        if (!L) continue;
        const int32_t LV = Cmns->GetRegionValue(&F, L->UID, true);
        if (LV > 0) M += static_cast<int64_t>(LV) * 20;
        // A neighbour threatens only if its enemy surplus reaches 33 percent of the stack's power,
        // and then a third of its enemy power counts. For power 300 the bar is 99: enemy 200
        // against own 100 passes and adds 66.
        if (static_cast<int64_t>(L->AIOppPower) - L->AIOwnPower >= static_cast<int64_t>(Power) * 33 / 100)
          E += RoundInt(L->AIOppPower * 33.0 / 100.0);
      }
      // The last argument is the local ratio in percent, capped at 100: 0.6 gives 60 and 1.5 gives
      // 100.
      if (TAIAgenda* A = AddRegionAgenda(*G, RU, agKeepPosition, KeepPositionValue(Power, Clamp32(E), Clamp32(M)), 50,
                                         std::min(100, RoundInt(R->AILocalRatio * 100.0)))) {
        A->PostureOverride = 1;
        AILog({A->Text()});
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.KeepPosition", "Exception caught:", E.what()}, sevError, true, false, 0);
    return true;
  }
  AILog({"Ended KeepPosition", aistep::ElapsedMs(), "ms"});
  return true;
}

// For each eligible stack a target is picked first, then the smallest force that can match its
// threat: one militia unit, one regular unit, the whole stack if it is small, or a split
// detachment. Unlike KeepPosition, it returns false after a caught exception.
bool TAIEngine::CheckLocalOpportunities(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0) return true;
  AILog({"Evaluating CheckLocalOpportunities (_CLP_)"});
  StartTimer(aistep::StepTimerSlot);
  TWorld& W = World();
  TRegionCmns* Cmns = W.RegionCmns.get();
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t Turn = W.TurnNumber;
  // Set for each stack before any filter is applied, so the error line names the stack that was
  // being looked at.
  std::string Examined = "Unknown";
  auto Regions = std::make_unique<TIntList>();
  auto Candidates = std::make_unique<TIntList>();
  try {
    if (!Cmns || !Map) throw std::runtime_error("no map");
    const int32_t Rank1 = ldrCommandMaximaRank1;
    auto AddLocalAttackAgenda = [&](TGroup& G, TRegion& Target) {
      TAIADesc D;
      TAIAgenda::InitDescriptor(D);
      D.OwnerUID = G.UID;
      D.Kind = agAttack;
      // Region values are bounded to 100..500, so 40 counts as 100 and 900 as 500.
      D.BaseValue = std::max(100, std::min(500, Target.AISelfVal));
      D.TargetRegion = Target.UID;
      D.Priority = 50;
      D.Fitness = std::max(50, EvaluateForce(F, &T, Target, 1, G, 0));
      D.BeginTurn = Turn;
      D.EndTurn = Turn + 1;
      if (TAIAgenda* A = G.Agendas.AddFromDesc(D)) AILog({" ", A->Text(), "_CLO_", G.GetDebugInfo()});
    };
    const int32_t N = F.Groups.Count();
    // N is fixed before the loop, so that stacks added by CreateGroup or Split are not examined in
    // turn. The live count guards against the list getting shorter.
    for (int32_t I = 0; I < N && I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!G) continue;
      Examined = GroupText(G);
      if (!IsTheaterLandGroup(F, *G, T) || !IsUsableMobile(*G)) continue;
      TRegion* R = G->pStartRegion();
      const int32_t Power = G->GetPower();
      // A stack weaker than the threat to its own region stays where it is.
      if (!R || Power == 0 || G->CountCombatUnits(false) == 0 || Power < R->AIThreat) continue;
      // Only priorities above 50 block a strike, so an agenda at 50, like those
      // AddLocalAttackAgenda gives, does not.
      if (HighestPriority(*G) > 50) continue;
      if (HasAgendaOfKind(*G, agDefend) && T.LandRatio >= 2.5) continue;
      // This is the surplus of the whole region, not of the stack. With a surplus of 60, a threat
      // of 110 passes at divisor 2 (55) but fails at divisor 1.
      const int64_t Surplus = static_cast<int64_t>(R->AIOwnPower) - R->AIOppPower;
      // Candidates around G whose threat the surplus covers (Divisor 2: half of it).
      auto Fill = [&](int32_t Range, int32_t Divisor) {
        Map->GetRegionsInRange(G->StartSubSpace, *Regions, Range, true, nullptr);
        Candidates->Clear();
        for (int32_t J = Regions->Count() - 1; J >= 0; --J) {
          const int32_t LU = Regions->GetInt(J);
          const TRegion* L = F.Regions.Fetch(LU, true);
          if (!L || Surplus < L->AIThreat / Divisor) continue;
          const TFaction* Owner = Cmns->GetOwner(LU);
          if (!Owner || !F.IsEnemyUID(Owner->UID) || !G->HasControlToEnter(LU)) continue;
          Candidates->AddInt(LU);
        }
      };
      Fill(1, 2);
      TRegion* Target = PickRegion(F, *Candidates, G, aipick::rpcAddAllLand | aipick::rpcSelfVal | aipick::rpcTravel, nullptr);
      TRegion* Fallback = nullptr;
      // A target without structures is only held in reserve. The wider search, up to range 3 and
      // with the threat fully covered, may find one with structures and then takes precedence.
      if (Target && !Cmns->HasStructures(Target->UID)) {
        Fallback = Target;
        Target = nullptr;
      }
      if (!Target) {
        Fill(3, 1);
        Target = PickRegion(F, *Candidates, G, aipick::rpcEnemyStruc | aipick::rpcSelfVal | aipick::rpcTravel, nullptr);
      }
      if (!Target) Target = Fallback;
      if (!Target) continue;
      const int32_t Threat = Target->AIThreat;
      TCodeSet Militia, Regular;
      Militia.set(2);
      Regular.set(0);
      TUnit* U = G->PickUnitOfSubTypes(Militia, true, 2);
      // The unit may have to fight alone, so it must match the threat by itself.
      if (U && U->GetPower() < Threat) U = nullptr;
      if (!U) {
        U = G->PickUnitOfSubTypes(Regular, true, 2);
        if (U && (U->GetPower() < Threat || U->GetCmdCost() >= 3)) U = nullptr;
      }
      if (U) {
        // In a small stack the unit is not detached: the whole stack takes the attack.
        if (G->CountCombatUnits(true) < 3 && G->Count() <= Rank1) {
          AddLocalAttackAgenda(*G, *Target);
        } else {
          TGroup* WG = F.CreateGroup(R, -2, "_genName", 0, 0, false, 0, G->Posture);
          // The group is created before the unit moves, so a refused unit leaves an empty group
          // that has to be removed.
          if (WG && WG->AddUnit(U, updMove)) {
            WG->UpdateName();
            AddLocalAttackAgenda(*WG, *Target);
          } else if (WG) {
            F.KillGroup(WG, true);
          }
        }
        // Also reached when the detachment could not be made: the stack then gets no other strike
        // from this step.
        continue;
      }
      if (G->CountCombatUnits(true) <= Rank1 && Power >= Threat) {
        AddLocalAttackAgenda(*G, *Target);
        continue;
      }
      // A headquarters keeps its stack together.
      if (G->IsHQ()) continue;
      TSplitParams P;
      InitSplitParams(P);
      P.LineCount = Rank1;
      P.LineKeep = 1;
      P.SupplyCount = 1;
      P.SupplyKeep = 1;
      P.AllowLeadersWithTroops = 1;
      TGroup* WG = G->Split(P);
      if (!WG) continue;
      // At most three reinforcements, the third drawn from the support units. The loop ends early
      // once the threat is matched or when the parent is down to one unit.
      for (int32_t K = 0; K < 3 && WG->GetPower() < Threat && G->Count() > 1; ++K) {
        TUnit* More = K < 2 ? G->PickRandomUnit(true, true) : G->PickRandomSupportUnit(true, true);
        if (More) WG->AddUnit(More, updMove);
      }
      // A detachment still too weak is merged back, so the stack is not left divided without a
      // mission.
      if (WG->GetPower() < Threat)
        G->AddGroup(WG, true, false);
      else
        AddLocalAttackAgenda(*WG, *Target);
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.CheckLocalOpportunities", "Exception caught:", E.what(), Examined}, sevError, true, false, 0);
    return false;
  }
  AILog({"Ended CheckLocalOpportunities", aistep::ElapsedMs(), "ms"});
  return true;
}
