// A chosen agenda turned into the orders a human player gives a stack: the movement special
// orders that pay on its way, its posture, whether it stays inside the region's structure, and
// its special orders; the chosen agenda stays as the stack's only one.
#include <algorithm>
#include <cmath>

#include "ai/UAIEngine.h"
#include "ai/UAIForceEval.h"
#include "ai/UAIHelpers.h"
#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

using namespace aihelp;
using namespace aiforce;

namespace {

// Goal kinds by number.
constexpr int32_t gkAttack = 1, gkDefend = 2, gkTransport = 4, gkNavalSuperiority = 5, gkIntercept = 6,
                  gkRecover = 9, gkLanding = 11, gkGatherGHQ = 14, gkGarrison = 16, gkKeepPosition = 17,
                  gkBreakSiege = 18, gkWaitForHelp = 19, gkNavalDocking = 21, gkNavalCalling = 22,
                  gkReconRaid = 23, gkPatrolConvoyBox = 28, gkHuntConvoyFleet = 31, gkBlockadeBoxRun = 32;

bool IsHoldingKind(int32_t K) {
  return K == gkDefend || K == gkRecover || K == gkGatherGHQ || K == gkGarrison || K == gkKeepPosition ||
         K == gkWaitForHelp;
}

// Turns an order on where the stack may use it: an order it may not use would be dropped, with
// a report, when its orders file is merged.
void OrderOn(TGroup& G, int32_t Code) {
  if (!G.HasSpecOrder(Code) && G.CanUseSpecOrder(Code)) G.SetSpecOrder(Code, true, true);
}

void OrderOff(TGroup& G, int32_t Code) {
  if (G.HasSpecOrder(Code)) G.SetSpecOrder(Code, false, true);
}

void SetDestination(TGroup& G, int32_t Region) {
  G.Editing = 1;
  G.SetEndSubSpace(Region);
  G.Editing = 0;
}

}  // namespace

// Tries orders 20 and 21 in turn and keeps each only if it lowers the path cost to RegionUID, so
// 21 is measured with the outcome for 20 already in place. The end region is remembered in D and
// put back if the trials changed it.
void TAIEngine::AdjustMoveOrders(TGroup& G, int32_t RegionUID) {
  const int32_t D = G.EndSubSpace;
  for (const int32_t Order : {20, 21}) {
    if (!G.CanUseSpecOrder(Order)) continue;
    // The order must be off before C0 is taken, or both costs would be measured with it on.
    if (G.HasSpecOrder(Order)) G.SetSpecOrder(Order, false, true);
    const int32_t C0 = GetPathCost(G, RegionUID, true, true, false);
    G.SetSpecOrder(Order, true, true);
    const int32_t C1 = GetPathCost(G, RegionUID, true, false, true);
    // Only a strictly cheaper path keeps the order.
    if (C1 >= C0) G.SetSpecOrder(Order, false, true);
    GetPathCost(G, RegionUID, true, true, false);
  }
  // A forced march chance of 40 needs a roll of 30 or less; a failed roll leaves the order as it
  // was.
  if (G.CanUseSpecOrder(7) && Dice(100) <= G.GetForcedMarchChance() - 10) G.SetSpecOrder(7, true, true);
  if (G.EndSubSpace != D) {
    SetDestination(G, D);
    int32_t X = G.EndPosX, Y = G.EndPosY;
    World().GetCoo(G.FactionUID, D, X, Y, G.GetKind() == 2 ? 2 : 0);
    G.SetEndPosX(X);
    G.SetEndPosY(Y);
  }
}

// Compares one and a half times the enemy power with the allied power of the same kind: 100
// against 149 gives 150 > 149 and is outmatched, 100 against 150 is not.
bool TAIEngine::IsOutmatched(TFaction& F, TGroup& G) {
  const TWorld& W = World();
  if (!W.RegionCmns) return false;
  const int32_t R = G.StartSubSpace, Kind = G.GetKind();
  if (!W.RegionCmns->HasHostileGroups(R, false)) return false;
  // The strongest allied stack is exempt, so the posture SetAgendaOrders forces on outmatched
  // stacks does not reach it.
  if (W.RegionCmns->GetStrongestAlliedGroup(&F, R, Kind) == &G) return false;
  const int64_t Enemy = W.RegionCmns->GetEnemyPower(&F, R, Kind, true, true);
  return Enemy * 150 / 100 > W.RegionCmns->GetAlliedPower(&F, R, Kind);
}

// Gives the power ratio an assault needs: 1.4 without a fort, (2 * 100 + 100) / 100 = 3.0 against
// level 2. Winter asks a fifth less, so 3.0 becomes 2.4.
double TAIEngine::AssaultRatio(int32_t EnemyFortLevel, bool Winter) {
  double X = 140 / 100.0;
  if (EnemyFortLevel > 0) X = (EnemyFortLevel * (200 - 100) + 100) / 100.0;
  if (Winter) X = X * 80 / 100;
  return X;
}

// Later steps overrule earlier ones, so their order matters: the posture comes from the agenda
// first, then an outmatched stack is put to 1, and last a stack of leaders alone to 2.
void TAIEngine::SetAgendaOrders(TFaction& F, TAIAgenda& A, TGroup& G) {
  if (G.IsFixedOrStatic(true, 0)) return;
  TWorld& W = World();
  TRegion* R = G.pStartRegion();
  TRegion* T = A.TargetRegion >= 0 ? F.Regions.Find(A.TargetRegion) : nullptr;
  const bool Land = G.GetKind() == 0;
  OrderOff(G, 6);
  for (const int32_t Slot : {A.SpecialOrder1, A.SpecialOrder2, A.SpecialOrder3})
    if (Slot != -1) OrderOn(G, Slot);
  if (G.IsGHQ()) G.SharePostureWithChildHQs(0, false);
  const bool Outmatched = IsOutmatched(F, G);
  const int32_t Power = G.GetPower();
  const int32_t Combat = G.CountCombatUnits(false);
  const bool Moving = G.IsMoving();
  bool Assault = false;
  // An override skips the whole choice by kind, so InCS is left alone and Assault stays false.
  if (A.PostureOverride != -1) {
    G.SetPosture(A.PostureOverride);
  } else {
    const int32_t K = A.Kind;
    int32_t P = 1;
    if (K == gkNavalSuperiority) {
      P = 0;
    } else if (K == gkNavalDocking || K == gkNavalCalling || (K >= 28 && K <= 32)) {
      P = 1;
    } else if (K == gkAttack || K == gkIntercept || K == gkLanding || K == gkBreakSiege) {
      P = 0;
      if (T && W.RegionCmns && W.RegionCmns->GetDetectValueWithAdj(T->UID, &F, Land ? 0 : 2) > 0 &&
          W.RegionCmns->HasEnemyStruc(F.UID, T->UID, true)) {
        if (W.TurnNumber == W.GetLastTurn()) {
          Assault = true;
        } else {
          const bool Winter = pGameSim && pGameSim->Weather && pGameSim->Weather->IsWinterTurn(G.StartSubSpace, W.TurnNumber);
          const double X = AssaultRatio(W.RegionCmns->GetEnemyFortLevel(F.UID, T->UID), Winter);
          // Inside the target region the group is measured against AIOppPower, elsewhere against
          // AIThreat. A power of 300 against 200 gives 1.5 and passes 1.4; the floor of 1 prevents
          // a division by zero.
          const int32_t D = G.StartSubSpace == T->UID ? T->AIOppPower : T->AIThreat;
          Assault = static_cast<double>(Power) / std::max(1, D) >= X;
        }
      }
    } else if (IsHoldingKind(K) && Land) {
      const bool City = R && R->GetCityScapeStruc();
      if (!Outmatched && !Moving && City && (Power == 0 || Combat == 0)) {
        G.SetInCS(1);
        P = 1;
      } else if (!Outmatched && Combat > 0 && !Moving && R && R->AILocalRatio > 200 / 100.0 && Power > R->AIThreat) {
        G.SetInCS(0);
        P = 0;
      } else {
        P = 1;
        if (Moving) {
          G.SetInCS(0);
        } else if (City) {
          // With a level 1 fort, combat units, InCS at 1, Entrenchment 2 and Power 400 the chance
          // is 25 + 20 - 20 = 25, plus whatever the terrain adds below a DEFFire of 100.
          // Entrenchment counts for the structure when already inside and against it when outside.
          int32_t Chance = 0;
          if (const TStructure* Fort = R->GetFort()) Chance += 25 * Fort->Level;
          if (Combat == 0) Chance += 25;
          Chance += G.InCS == 1 ? 10 * G.Entrenchment : -10 * G.Entrenchment;
          Chance += RoundInt(Power / 100.0 * -5);
          const TRegionDefs* Map = GetRegionDefs();
          const TTerrainDef* Terrain = Map ? Map->GetTerrainDef(G.StartSubSpace) : nullptr;
          Chance += 100 - (Terrain ? Terrain->GetDEFFire(G.GetWeather(), 0, 1) : 100);
          if (Dice(100) <= Chance) G.SetInCS(1);
        } else {
          G.SetInCS(0);
        }
      }
    } else {
      P = 1;
      if (Land && Combat == 0 && !Moving && R && R->GetCityScapeStruc()) {
        G.SetInCS(1);
      } else if (Land && Moving) {
        const TRegion* End = G.pEndRegion();
        if (End && End->RegionStructures && End->RegionStructures->Count() > 0) OrderOn(G, 1);
      }
    }
    if (G.Posture != P) G.SetPosture(P);
  }
  // This also beats a posture override; Assault is untouched, so order 6 can still be given.
  if (Outmatched) G.SetPosture(1);
  if (Land && G.InCS == 1 && !Moving && Power > 0) OrderOn(G, 5);
  if (Land && Assault) OrderOn(G, 6);
  if (Assault && G.Posture == -1) G.SetPosture(0);
  OrderOff(G, 12);
  if (Land && G.CanBombard() && Dice(1000) <= Power) OrderOn(G, 12);
  // All three are cleared first, even if an agenda slot just asked for one, and must be earned
  // again by the conditions below.
  for (const int32_t Code : {10, 27, 22}) OrderOff(G, Code);
  if (R) {
    const double Local = R->AILocalRatio;
    const int32_t Loyalty = R->GetLoyalty();
    if (R->GetDepot() && Local <= 20 / 100.0 && !R->GetFort() && !R->Besieged) OrderOn(G, 10);
    if (G.CanUseSpecOrder(27) && Local <= 80 / 100.0 && Loyalty < 40 && GetDepotAreaBalance(F, *R) < 0) OrderOn(G, 27);
    if (Land && G.CanUseSpecOrder(22)) {
      const int32_t WSU = GetWSULevel(F);
      if ((Local >= 125 / 100.0 && Loyalty >= 40 && WSU >= 3) || (Local >= 250 / 100.0 && Loyalty < 40 && WSU >= 3))
        OrderOn(G, 22);
    }
  }
  // Without the count test an empty group would match, since 0 equals 0.
  if (G.Count() > 0 && G.CountLeaderOnlyUnits() == G.Count()) G.SetPosture(2);
  const int32_t K = A.Kind;
  if (K == gkTransport || K == gkReconRaid || K == gkPatrolConvoyBox || K == gkHuntConvoyFleet ||
      K == gkBlockadeBoxRun || G.IsRaiderGroup() || Combat == 0)
    OrderOn(G, 29);
  if (K == gkNavalSuperiority) OrderOn(G, 32);
  if (rulROE) G.SetROE(1);
}

// A must be an entry of G.Agendas: all others are deleted and it is the one that stays. The path
// trials come after SetAgendaOrders, so the costs are compared under the special orders already
// given.
void TAIEngine::FinalizeGroupAgenda(TFaction& F, TGroup& G, TAIAgenda& A) {
  SetAgendaOrders(F, A, G);
  if (A.Kind == gkAttack || A.Kind == gkDefend) AdjustMoveOrders(G, A.TargetRegion);
  G.AIAgendaDone = 1;
  // Runs from the end so that a deletion does not shift the entries still to be visited.
  for (int32_t I = G.Agendas.Count() - 1; I >= 0; --I)
    if (G.Agendas.Items(I) != &A) G.Agendas.Delete(I);
  if (G.Agendas.Count() != 1)
    Log({"FinalizeGroupAgenda", "Erroneous logic on", G.UID, G.GetName()}, sevError, true, true, 0);
}
