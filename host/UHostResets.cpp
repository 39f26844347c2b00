// The national points of the turn (engagement points before the first day, diplomats at the
// end of every twelfth turn of the year), the activation of the stacks for the next turn and
// the resets and national drifts that close a hosted turn.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

namespace {

// The diplomats accrue every this many turns of the year.
constexpr int32_t DiplomatPeriod = 12;
// Per turn, what the rolling stock keeps of the rail and of the river transport points.
constexpr int32_t RailKeptPercent = 97, RiverKeptPercent = 99;
// Per turn, the prisoners lost, in percent of each count (made whole at random).
constexpr double PrisonerLossPercent = 1;
// Special orders the resets look at.
constexpr int32_t soEnterStructure = 1, soForcedMarch = 7, soAmbush = 8, soWait = 11, soRailMove = 20,
                  soRiverMove = 21, soRebuildRail = 22;
constexpr int32_t NavalKind = 2;

int32_t AddClamped(int32_t A, int64_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(A + B, INT32_MIN, INT32_MAX));
}

bool CoinFlip() { return Dice(100) <= 50; }

// One step of the national drifts: +1 on a won flip when the enemy stands below the faction,
// -1 on a won flip when above; no flip when they are equal.
int32_t DriftStep(int32_t Own, int32_t Enemy) {
  if (Enemy == Own) return 0;
  const bool Flip = CoinFlip();
  if (!Flip) return 0;
  return Enemy < Own ? 1 : -1;
}

}  // namespace

// ---- the national points ----------------------------------------------------------------------

bool THost::CheckEngagementPtsGain() {
  std::string Step = "Starting CheckEngagementPtsGain";
  try {
    HostLog({"Starting CheckEngagementPtsGain"});
    Step = "Starting EngagementPtsMonthlyAccrual";
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      if (!F->IsMajor()) continue;
      F->SetEP(AddClamped(F->GetEP(), F->CalcEngagementPtsGain()));
    }
    HostLog({"Ending CheckEngagementPtsGain"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckEngagementPtsGain", "Exception caught:", E.what(), Step}, sevError);
    return false;
  }
}

bool THost::CheckDiplomatsGain() {
  TWorld& W = Game.World();
  if (rulDiplomacyMode <= 1 || GetTurnInYear(W.TurnNumber) % DiplomatPeriod != 0) return true;
  HostLog({"Starting CheckDiplomatsGain"});
  const int32_t Step = 10;
  bool Result = true;
  try {
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      // The stock never grows past the cap, and a stock above it comes down to it.
      const int32_t Cap = std::max(0, F->GetDiplomatsCap());
      const int32_t Gain = std::max(0, F->GetDiplomatsGain());
      F->SetDiplomat(static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(F->GetDiplomat()) + Gain, Cap)));
    }
  } catch (const std::exception& E) {
    Log({"THost.CheckDiplomatsGain", "Exception caught:", E.what(), Step}, sevError);
    Result = false;
  }
  HostLog({"Ending CheckDiplomatsGain"});
  return Result;
}

// ---- the activations of the next turn ---------------------------------------------------------

bool THost::CalcGroupsActivations() {
  try {
    HostLog({"Starting CalcGroupsActivations"});
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      for (int32_t G = F->Groups.Count() - 1; G >= 0; --G) {
        if (G >= F->Groups.Count()) continue;
        TGroup* Group = F->Groups.Get(G);
        Group->CalcActivation();
        if (FullDebug && Group->GetLeader())
          HostLog({"Strategic Rating Roll:", Group->GetName(), Group->IsActivated() ? "Activable" : "not Activable"});
      }
    }
    HostLog({"Ending CalcGroupsActivations"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CalcGroupsActivations", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- the resets of the turn's end -------------------------------------------------------------

namespace {

// Step 1 for one stack: its per-turn orders and values, its units' siege marks and
// combinations, its elements' cohesion.
void ResetGroup(TFaction& F, TGroup& G, std::string& Label) {
  const TRegionDefs* Map = GetRegionDefs();
  TRegion* Start = G.pStartRegion();
  G.SetSpecOrder(soForcedMarch, false, false);
  if (G.HasSpecOrder(soRebuildRail) && !G.CanUseSpecOrder(soRebuildRail)) G.SetSpecOrder(soRebuildRail, false, false);
  if (!G.IsMoving()) {
    G.SetSpecOrder(soRailMove, false, false);
    if (Map && Map->IsNotNavigable(G.StartSubSpace, G.GetWeather())) G.SetSpecOrder(soRiverMove, false, false);
  }
  G.SetSpecOrder(soWait, false, false);
  if (G.InCS == 1) G.SetSpecOrder(soEnterStructure, false, false);
  if (G.SpecOrders.Count() == 0) G.WaitDelay = 0;
  // The battle values of the turn.
  G.Surprise = 0;
  G.AmbushMargin = 0;
  G.LastEvasionRegion = -1;
  if (G.HasSpecOrder(soAmbush)) G.Posture = G.InitialPosture;
  if (G.GetKind() == NavalKind) {
    G.InCS = 0;
    G.Entrenchment = 0;
  }
  G.ReserveCommitDay = 0;
  G.ReserveCommitRegion = -1;
  G.PrevSubSpace = -1;  // the attack target region
  G.HasBombarded = 0;
  if (Start) Start->UpdateBesieged();
  const std::string GroupLabel = "Updating|" + F.GetName() + "|" + G.GetName();
  for (int32_t I = 0; I < G.Count(); ++I) {
    TUnit* U = G.Get(I);
    const std::string UnitLabel = GroupLabel + "|" + std::to_string(U->UID) + U->GetName();
    Label = UnitLabel;
    U->GarrisonRegion = G.InCS == 1 && Start && Start->Besieged ? G.StartSubSpace : -1;
    Label = UnitLabel + "|CleanupIfCombined";
    U->CheckCombination();
    U->StratMoveTarget = -1;
    for (const auto& E : *U) {
      Label = UnitLabel + "|" + std::to_string(E->UID) + E->GetName() + "|CheckingMaxCohesion";
      const int32_t Max = E->MaxCohesion();
      if (E->GetCohesion() > Max) E->SetCohesion(Max);
    }
  }
  if (G.Count() == 1) G.SetName(G.Get(0)->GetName());
}

// Step 7 for one faction: foreign entry, morale, war weariness, resilience, VP decay and the
// recovery of inflation.
void DriftNationalValues(TFaction& F, std::string& Label) {
  const TFactionDef* Def = F.GetFactionDef();
  TFaction* Enemy = F.StrongestEnemy;
  const TFactionDef* EnemyDef = Enemy ? Enemy->GetFactionDef() : nullptr;
  Label = "Foreign Entry Variation " + F.GetName();
  if (Def && EnemyDef && Def->ForeignEntryKind == 1 && EnemyDef->ForeignEntryKind == 2) {
    int32_t Delta = DriftStep(F.GetMorale(), Enemy->GetMorale());
    Delta += DriftStep(F.GetVP(), Enemy->GetVP());
    if (Delta != 0) F.SetForeignEntry(F.GetForeignEntry() + Delta);
  }
  if (F.GetVictoryState() == 0) {
    if (Dice(100) <= static_cast<int64_t>(F.GetMorale()) - 100) F.SetMorale(F.GetMorale() - 1);
    if (rulSocialMode >= 2) {
      const int32_t Content = F.GetAvgContentment(true);
      if (Content < Dice(100))
        F.SetMorale(F.GetMorale() - 1);
      else if (F.GetMorale() < 100)
        F.SetMorale(F.GetMorale() + 1);
    }
    if (Enemy) {
      Label = "War Weariness " + F.GetName();
      const int64_t Weariness = static_cast<int64_t>(F.FM_GetFacModValue(11)) + (Def ? Def->WarWeariness : 0);
      if (Weariness > 0) F.SetMorale(AddClamped(F.GetMorale(), -Weariness));
      Label = "National Resilience " + F.GetName();
      const int64_t Resilience = static_cast<int64_t>(F.FM_GetFacModValue(12)) + (Def ? Def->NationResilience : 1);
      // Each point is one draw; more draws than a morale scale holds change nothing more.
      for (int64_t N = 0; N < std::min<int64_t>(Resilience, 1000); ++N)
        if (Dice(100) > F.GetMorale()) F.SetMorale(F.GetMorale() + 1);
    }
    Label = "VP Decay " + F.GetName();
    const double Kept = (100 - F.FM_GetFacModValue(13) / 10.0) / 100;
    F.SetVP(RoundHalfEven(std::clamp(F.GetVP() * Kept, -2147483648.0, 2147483647.0)));
  }
  Label = "Inflation Recovery " + F.GetName();
  // The working value: loaded from the stock by the game-actor phase before the turn's
  // purchases and raised by what they cost; it is committed to the stock here.
  int32_t Working = F.InflationLevel;
  if (Dice(100) <= Working) {
    --Working;
    F.Events.MakeMessageEvent(LocalText("strInflationDown"), "", "", 1, -1, -1, false, "1", "", "", "");
  }
  F.SetInflation(Working);
  F.InflationLevel = Working;
}

}  // namespace

bool THost::GroupsResets() {
  std::string Label;
  try {
    HostLog({"Starting GroupsResets"});
    TWorld& W = Game.World();
    TFactions* Factions = W.Factions.get();
    const int32_t N = Factions ? Factions->Count() : 0;
    // 1. Stacks, units and elements.
    for (int32_t I = 0; I < N; ++I) {
      TFaction* F = Factions->Get(I);
      F->IntLine[29] = 0;  // the redeployments used this turn
      // A replacement's cost holds for one turn: the next turn prices it anew.
      F->ClearRemplCosts();
      F->UncombineAll();
      Label = "SpecOrder Resets|" + F->GetName();
      for (int32_t G = F->Groups.Count() - 1; G >= 0; --G) {
        if (G >= F->Groups.Count()) continue;
        TGroup* Group = F->Groups.Get(G);
        Label = "Updating|" + F->GetName() + "|" + Group->GetName();
        if (Group->Count() == 0) {
          try {
            F->KillGroup(Group, true);
          } catch (const std::exception&) {
            // An empty stack that cannot go now goes with the next reset.
          }
          continue;
        }
        ResetGroup(*F, *Group, Label);
      }
    }
    // 2. Stacks that may not stay where they stand.
    for (int32_t I = 0; I < N; ++I) {
      TFaction* F = Factions->Get(I);
      for (int32_t G = F->Groups.Count() - 1; G >= 0; --G) {
        if (G >= F->Groups.Count()) continue;
        TGroup* Group = F->Groups.Get(G);
        Label = "Locked Groups " + F->GetName() + " " + std::to_string(Group->UID) + " " + Group->GetName();
        if (!Group->CheckLockedInstantMove()) F->KillGroup(Group, false);
      }
    }
    // 3. Fleets put their land units ashore in a usable harbour.
    for (int32_t I = 0; I < N; ++I) {
      TFaction* F = Factions->Get(I);
      Label = "AutoUnload Fleets " + F->GetName();
      F->AutoUnloadFleets(1);  // logged on the host log
    }
    // 4. Rolling stock.
    for (int32_t I = 0; I < N; ++I) {
      TFaction* F = Factions->Get(I);
      Label = "Rolling Stock Attrition " + F->GetName();
      F->SetRail(RoundHalfEven(static_cast<int64_t>(F->GetRail()) * RailKeptPercent / 100.0));
      F->SetTrspt(RoundHalfEven(static_cast<int64_t>(F->GetTrspt()) * RiverKeptPercent / 100.0));
    }
    // 5. Prisoners.
    for (int32_t I = 0; I < N; ++I) {
      TFaction* F = Factions->Get(I);
      Label = "Prisoners Attrition " + F->GetName();
      for (int32_t K = 0; K < F->FacVars.Count(); ++K) {
        const std::string Key = F->FacVars.GetKeyFromIndex(K);
        const int32_t Count = F->GetFacVar(Key);
        const int32_t Loss = RandomRound(Count * PrisonerLossPercent / 100.0);
        if (Loss != 0) F->AddFacVar(Key, -Loss);
      }
    }
    // 6. Victory holdings.
    for (int32_t I = 0; I < N; ++I) {
      TFaction* F = Factions->Get(I);
      Label = "Calc Victory " + F->GetName();
      F->CalcVPHeld();
    }
    // 7. National drifts and inflation.
    for (int32_t I = 0; I < N; ++I) DriftNationalValues(*Factions->Get(I), Label);
    // 8. The map display.
    if (RegroupArmies) {
      Label = "(Display) Regroup Armies";
      for (int32_t I = 0; I < N; ++I)
        for (const auto& G : Factions->Get(I)->Groups) G->UpdatePositions();
    }
    // 9. Blockade.
    for (int32_t I = 0; I < N; ++I) {
      TFaction* F = Factions->Get(I);
      Label = "Calculating Blockade level " + F->GetName();
      F->CalcBlockadeLevel();
    }
    // 10. The battle lists of the turn.
    Label = "ResetBattlesNMChgList";
    for (int32_t I = 0; I < N; ++I) {
      TFaction* F = Factions->Get(I);
      F->BattleMoraleList.Clear();
      F->History.ClearCbtTotals();
    }
    HostLog({"Ending GroupsResets"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.GroupsResets", "Exception caught:", E.what(), Label}, sevError);
    return false;
  }
}
