// The military phases of a hosted turn around the days: leader promotion, the once-a-turn
// special orders (forced march, ambush, railroad destruction), leader activation and harbour
// delays before the days, and at the end of the turn the fixed units counting down.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// A leader passed over by more than this many seniority steps is angered.
constexpr int32_t SeniorityMargin = 4;
// Sides of the die of an angered leader's seniority loss.
constexpr int32_t AngerDie = 4;
// Loss causes: forced march, none.
constexpr uint8_t LossForcedMarch = 5, LossNone = 6;
// Railroad levels and the same destroyed.
constexpr int32_t Rail3 = 3, Rail4 = 4, RailBroken = 128;
// Least loyalty at which destroying a railroad yields war supply, and how much.
constexpr int32_t RailWSULoyalty = 51, RailWSUGain = 2;
// The die of a fleet leaving harbour and the days of delay per point it beats the stack.
constexpr int32_t HarbourDie = 6, DelayPerPoint = 2;
// Fixation counters at or beyond this never count down.
constexpr int32_t PermanentFix = 999;
// Special orders of this phase: forced march, ambush, railroad destruction, delayed, promotion.
constexpr int32_t soForcedMarch = 7, soAmbush = 8, soDestroyRail = 27, soDelayed = 11, soPromote = 26;

std::string TitleOf(const TSubUnit& E) {
  const TModel* M = E.GetModel();
  return M ? M->Title : std::string();
}

int32_t RegionOf(TSubUnit& E) {
  TUnit* U = E.GetUnit();
  TGroup* G = U ? U->GetGroup() : nullptr;
  return G ? G->StartSubSpace : -1;
}

// The leader the faction would promote in E's place, E and every other requested one aside.
TSubUnit* RivalOf(TFaction& F, TSubUnit& E, const TIntList& Requested) {
  const TModel* M = E.GetModel();
  const std::string Tag = M ? M->NationTag : std::string();
  TSubUnit* O = nullptr;
  if (E.IsNavalLeader()) O = F.GetLeaderToPromote(Tag, E.GetLeaderRank(), 2, &Requested);
  if (E.IsLandLeader()) O = F.GetLeaderToPromote(Tag, E.GetLeaderRank(), 0, &Requested);
  return O;
}

void PromoteFaction(TFaction& F) {
  TIntList Requested;
  for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
    TGroup* G = F.Groups.Get(I);
    if (!G->HasSpecOrder(soPromote)) continue;
    for (const auto& U : *G)
      for (const auto& E : *U)
        if (E->CanBePromoted()) Requested.AddInt(E->UID);
    G->SetSpecOrder(soPromote, false, false);
  }
  // Passing over a more senior leader of the same rank costs the faction and angers him.
  for (int32_t K = 0; K < Requested.Count(); ++K) {
    TSubUnit* E = F.GetSubUnitByUID(Requested.GetInt(K), true);
    if (!E) continue;
    TSubUnit* O = RivalOf(F, *E, Requested);
    if (!O || O->GetSeniority() + SeniorityMargin >= E->GetSeniority()) continue;
    const int32_t Political = O->GetPOLValue();
    const int32_t Morale = RoundHalfEven(Political / 5.0 * 50.0 / 100.0);
    const int32_t Prestige = F.GetPrestigeCost(Political);
    F.Events.MakePOLCostLowerSenNewRankEvent(O->GetName(), E->GetName(), TitleOf(*E), Prestige, Morale, RegionOf(*E));
    F.SetVP(F.GetVP() - Prestige);
    F.SetMorale(F.GetMorale() - Morale);
    O->SeniorityOffset += Dice(AngerDie);
    HostLog({"CheckLeaderPromotion", O->GetName(), "is angered by", E->GetName(), "promotion."});
  }
  for (int32_t K = 0; K < Requested.Count(); ++K) {
    TSubUnit* E = F.GetSubUnitByUID(Requested.GetInt(K), true);
    if (!E || !E->Promote()) continue;
    F.Events.MakeLeaderPromotedEvent(E->GetName(), TitleOf(*E), RegionOf(*E));
    HostLog({"CheckLeaderPromotion", E->GetName(), "has been promoted"});
  }
  // Leaders kept waiting recover one step of seniority a turn.
  for (int32_t I = 0; I < F.Groups.Count(); ++I)
    for (const auto& U : *F.Groups.Get(I))
      for (const auto& E : *U) {
        const TModel* M = E->GetModel();
        if (M && E->CanBePromoted() && E->GetSeniority() < M->Seniority) ++E->SeniorityOffset;
      }
}

// The forced march of a stack on order 7; true when it destroyed the stack.
bool ForcedMarch(TFaction& F, TGroup* G) {
  const std::string Name = G->GetName();
  const int32_t Region = G->StartSubSpace;
  const int32_t Chance = G->GetForcedMarchChance();
  const int32_t Roll = Dice(100);
  F.LossCause = LossForcedMarch;
  bool Damage = true;
  if (Chance < Roll) {
    G->SetSpecOrder(soForcedMarch, false, false);
    F.Events.MakeSpecForcedEvent(Name, Region, false, false);
  } else if (G->GetForcedMarchChance() < Dice(100)) {
    F.Events.MakeSpecForcedEvent(Name, Region, true, true);
  } else {
    F.Events.MakeSpecForcedEvent(Name, Region, true, false);
    Damage = false;
  }
  bool Destroyed = false;
  if (Damage) {
    TDamageParams P;
    InitDamageParams(P);
    P.Damage = G->GetSubUnitCount();
    P.DamageKind = 1;
    P.Siege = 1;
    Destroyed = F.DamageGroup(G, P);
  }
  // The cause is reset whatever happened: later damage of the turn is not the march's.
  F.LossCause = LossNone;
  F.MakeLossEvents();
  return Destroyed;
}

void Ambush(TFaction& F, TGroup* G) {
  G->AmbushMargin = G->GetAmbushChance() - Dice(100);
  const bool Success = G->AmbushMargin > 0;
  if (Success) G->SetPosture(0);
  F.Events.MakeSpecAmbushEvent(G->GetName(), G->StartSubSpace, Success);
  G->MarkUnitsActed();
}

void DestroyRailroad(TWorld& W, TFaction& F, TGroup* G) {
  G->SetSpecOrder(soDestroyRail, false, false);
  if (!G->CanUseSpecOrder(soDestroyRail)) return;
  TRegionCmn* C = W.RegionCmns ? W.RegionCmns->Fetch(G->StartSubSpace) : nullptr;
  if (!C || (C->TransportLvl != Rail3 && C->TransportLvl != Rail4)) return;
  C->TransportLvl += RailBroken;
  const TRegion* View = G->pStartRegion();
  if (View && View->GetLoyaltyValue() >= RailWSULoyalty) F.SetWSU(F.GetWSU() + RailWSUGain);
}

// Every unit holds a leader and none of them leads troops.
bool LeadersOnly(TGroup& G) {
  if (G.CountLeaderUnits(-1, false) != G.Count()) return false;
  for (const auto& U : G)
    if (U->IsLeaderWithTroops()) return false;
  return true;
}

void Activate(TWorld& W, TFaction& F, TGroup* G) {
  TSubUnit* Leader = G->GetLeader();
  if (LeadersOnly(*G)) return;
  if (rulActivationLevel != 0 && !G->IsActivated() && !W.IsTutorial) {
    if (G->Posture == 0 || G->HasAnySpecOrder()) {
      G->RestrictSpecOrders(TGroup::GetOrdersKeptWhenInactive());
      if (G->Posture == 0) {
        G->SetPosture(1);
        F.Events.MakeOffClearedEvent(G->GetName(), Leader ? Leader->GetName() : std::string(), G->StartSubSpace);
      }
      HostLog({G->GetName(), "is not activable, posture and SpecOrders reset"});
    }
  } else if (G->IsActivated() && G->Posture == 0) {
    G->MarkUnitsActed();
  }
  if (G->GetKind() == 2 && G->IsMoving() && G->IsNavalInHarbor()) {
    const int32_t Roll = Dice(HarbourDie);
    const int32_t Value = G->GetStrategicValue();
    if (Roll > Value) {
      const int32_t Delay = std::min(DaysPerTurn, (Roll - Value) * DelayPerPoint);
      G->SetSpecOrder(soDelayed, true, false);
      G->WaitDelay += Delay;
      F.Events.MakeOrderDelayedEvent(G->GetName(), G->StartSubSpace, Delay);
      HostLog({G->GetName(), "has been delayed", Delay, "days"});
    }
  }
}

// A relieved fixed unit: some stack of the region has a free unit stronger than it.
bool Relieved(TGroup& G, const TUnit& U) {
  const TRegion* View = G.pStartRegion();
  if (!View) return false;
  const int32_t Power = U.GetPower();
  for (TGroup* Other : View->RegionGroups) {
    const TUnit* Strong = Other->GetStrongestUnit(true);
    if (Strong && Strong->GetPower() > Power) return true;
  }
  return false;
}

void UnFixGroup(TFaction& F, TGroup& G) {
  for (int32_t K = 0; K < G.Count(); ++K) {
    TUnit* U = G.Get(K);
    int32_t& C = U->FixType;
    if (C == 0) continue;
    if (C > 0 && C < PermanentFix) --C;
    if (C < 0 && C > -PermanentFix) ++C;
    if (C == 0 || (C < 0 && Relieved(G, *U))) {
      C = 0;
      F.Events.MakeGroupUnFixedEvent(U->GetName(), G.StartSubSpace);
    }
  }
}

}  // namespace

bool THost::CheckLeaderPromotion() {
  try {
    HostLog({"Starting CheckLeaderPromotion"});
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) PromoteFaction(*W.Factions->Get(I));
    HostLog({"Ending CheckLeaderPromotion"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckLeaderPromotion", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckSpecOrders() {
  TGroup* Current = nullptr;
  try {
    HostLog({"Starting CheckSpecOrders"});
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction& F = *W.Factions->Get(I);
      for (int32_t K = F.Groups.Count() - 1; K >= 0; --K) {
        TGroup* G = Current = F.Groups.Get(K);
        if (G->IsOnlyLeaders())
          for (int32_t Code : {soForcedMarch, soAmbush})
            if (G->HasSpecOrder(Code)) G->SetSpecOrder(Code, false, false);
        if (G->HasSpecOrder(soForcedMarch) && ForcedMarch(F, G)) {
          Current = nullptr;
          continue;
        }
        if (G->HasSpecOrder(soAmbush)) Ambush(F, G);
        if (G->HasSpecOrder(soDestroyRail)) DestroyRailroad(W, F, G);
      }
      Current = nullptr;
    }
    HostLog({"Ending CheckSpecOrders"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckSpecOrders", "Exception caught:", E.what(),
         Current ? std::to_string(Current->UID) + " " + Current->GetName() : std::string()},
        sevError);
    return false;
  }
}

bool THost::CheckActivation() {
  try {
    HostLog({"Starting CheckActivation"});
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction& F = *W.Factions->Get(I);
      for (int32_t K = F.Groups.Count() - 1; K >= 0; --K) Activate(W, F, F.Groups.Get(K));
    }
    HostLog({"Ending CheckActivation"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckActivation", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckUnFixation() {
  try {
    HostLog({"Starting CheckUnFixation"});
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction& F = *W.Factions->Get(I);
      for (int32_t K = F.Groups.Count() - 1; K >= 0; --K) {
        TGroup* G = F.Groups.Get(K);
        if (G->IsFixedOrStatic(false, 0)) UnFixGroup(F, *G);
      }
    }
    HostLog({"Ending CheckUnFixation"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckUnFixation", "Exception caught:", E.what()}, sevError);
    return false;
  }
}
