// Worn-out land forces of a theater go back to recover: a stack in poor condition recovers
// whole, or, when only moderately worn, has its worst units split off into a new group that
// recovers; the recovering group gets a Recover agenda toward a nearby region where it can rest.
#include <algorithm>
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIPickers.h"
#include "ai/UAIStepLog.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

using namespace aihelp;
using landmis::IsTheaterGroup;

namespace {

constexpr int32_t ExamineBelow = 75;
constexpr int32_t ThresholdBase = 30, ThresholdSlope = 5;
constexpr int32_t RecoverKind = 9, RecoverValue = 100, RecoverPriority = 50;
constexpr double DefensivePostureRatio = 3.0;
constexpr int32_t SearchRanges[] = {3, 5, 7};

// The group's health, lowered to its cohesion when that is worse.
int32_t GroupCondition(TGroup& G) {
  const int32_t Health = G.GetAvgHealthPerc(false);
  return rulCohesion ? std::min(Health, G.GetAvgCohesionPerc()) : Health;
}

// A unit's condition as the split measures it: health against full strength, lowered to its
// cohesion when that is worse.
int32_t UnitCondition(TUnit& U) {
  const int32_t Health = U.GetHitsPercent(true);
  return rulCohesion ? std::min(Health, U.GetAvgCohesionPerc()) : Health;
}

// Whether the split at threshold D would take every unit: all line or artillery units worn to D
// or below. The split never takes a stack's last unit, so such a stack recovers whole instead.
bool SplitTakesAll(TGroup& G, int32_t D) {
  for (const auto& U : G) {
    if (U->IsLeaderOnly()) return false;
    const int32_t S = U->GetSubTypeCached();
    if (S < 0 || S > 4 || UnitCondition(*U) > D) return false;
  }
  return G.Count() > 0;
}

}  // namespace

bool TAIEngine::DetachDamagedUnits(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0) return true;
  std::string Step;
  try {
    const int32_t D = ThresholdBase + RoundInt(ThresholdSlope * (T.LandRatio - 1.0));
    AILog({"Detach Damaged Units (_DDU_)"});
    StartTimer(aistep::StepTimerSlot);
    Step = "Init";
    const TRegionDefs* Map = GetRegionDefs();
    const int32_t Turn = World().TurnNumber;
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      if (I >= F.Groups.Count()) continue;
      TGroup* G = F.Groups.Get(I);
      if (!G || G->GetKind() != 0 || G->LinkedGroupUID != -1 || !IsTheaterGroup(F, *G, T) ||
          G->IsFixedOrStatic(true, 0))
        continue;
      const int32_t C = GroupCondition(*G);
      if (C >= ExamineBelow) continue;
      Step = "Checking " + std::to_string(G->UID) + " " + G->GetName();
      TGroup* V = nullptr;
      if (C > D && G->IsPlainStack()) {
        if (SplitTakesAll(*G, D)) {
          V = G;
        } else {
          TSplitParams P;
          InitSplitParams(P);
          P.LineCount = P.ArtilleryCount = G->Count();
          P.LineKeep = P.ArtilleryKeep = P.SupplyCount = P.SupplyKeep = 0;
          P.MaxReadiness = D;
          P.HealthOnFullHits = 0;
          P.AllowLeadersWithTroops = 0;
          TGroup* W = G->Split(P);
          if (W) {
            AILog({"_DDU_", W->GetName(), "created in region", W->GetStartRegionName(), "with", W->Count(),
                   "unit(s), Health:", W->GetAvgHealthPerc(false), "%"});
            if (G->Count() > 0) {
              AILog({"_DDU_", G->GetName(), G->UID, "has now", G->Count(), "units, Health:", G->GetAvgHealthPerc(false),
                     "%"});
            } else {
              F.KillGroup(G, true);
            }
          }
          V = W;
        }
      } else if (C <= D) {
        V = G;
      }
      if (!V) continue;
      Step = "Recover " + std::to_string(V->UID) + " " + V->GetName();
      const int32_t C2 = GroupCondition(*V);
      if (C2 > D)
        AILog({"_DDU_ Erroneous logic for group", V->UID, V->GetName(), "too healthy/Too much cohesion"}, sevWarning);
      TRegion* Here = V->pStartRegion();
      if (!Here) continue;
      TRegion* Q = nullptr;
      if (rulSupply >= 2 && Here->GetFreeStock(0) >= 1) {
        Q = Here;
      } else if (Map) {
        TIntList Around;
        for (const int32_t Range : SearchRanges) {
          Map->GetRegionsInRange(V->StartSubSpace, Around, Range, true, nullptr);
          Q = PickRegion(F, Around, V,
                         aipick::rpcSupply | aipick::rpcSafety | aipick::rpcSelfVal | aipick::rpcTravel, nullptr);
          if (Q) break;
        }
      }
      if (!Q) continue;
      TAIADesc A;
      TAIAgenda::InitDescriptor(A);
      A.OwnerUID = V->UID;
      A.Kind = RecoverKind;
      A.BaseValue = RecoverValue;
      A.TargetRegion = Q->UID;
      A.Priority = RecoverPriority;
      A.Fitness = 100 - C2;
      A.BeginTurn = A.EndTurn = Turn;
      A.PostureOverride = Q->AILocalRatio >= DefensivePostureRatio ? 2 : 1;
      V->Agendas.AddFromDesc(A);
      AILog({"_DDU_, Standard Recover segment: Group", V->UID, V->GetName(), "in region", V->GetStartRegionName(),
             "will recover in region", Q->GetName(), "% Health", V->GetAvgHealthPerc(false), "% Cohesion",
             V->GetAvgCohesionPerc()});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.DetachDamagedUnits", "Exception caught:", Step, E.what()}, sevError, true, false, 0);
    return true;
  }
  AILog({"Ended Damaged Units", aistep::ElapsedMs(), "ms"});
  return true;
}
