// Land resupply: stacks of a theater's core that will run short of supply, ammunition or power
// go to refill, in their own region when it holds a depot or a large city, else in a supplied
// region picked nearby. How many turns they must be able to last grows with the theater's and
// the region's harshness, the season and the lack of a refill region at hand.
#include <algorithm>
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIPickers.h"
#include "ai/UAIStepLog.h"
#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

using namespace aihelp;
using landmis::IsTheaterGroup;

namespace {

constexpr int32_t ResupplyKind = 3, ResupplyValue = 500, ResupplyPriority = 200, ResupplyTurns = 2;
// Compared for equality: a stack whose highest agenda priority is exactly this value is left out
// of resupply.
constexpr int32_t LockedPriority = 1000;
constexpr int32_t WellSupplied = 90, WellCohesive = 90, LoyalRegion = 60, FriendlyControl = 60;
constexpr int32_t LargeCityLevel = 7;
// Land units of the faction, lone leaders and supply units not counted.
constexpr int32_t OwnUnitsNoLeadersNoSupply = 0x50;
constexpr int32_t NearRange = 3, FarRange = 5;
constexpr int32_t LargeStackCommand = 8;
constexpr int32_t SupplySourceHere = 0, SupplySourceNear = 1, SupplySourceNone = 3;
constexpr double WinterQuartersThreshold = 1000.0;

}  // namespace

// A land stack of the theater passes three filters in turn: whether it may be ordered at all,
// whether it is short of anything, and whether its autonomy lies below the threshold A. If a
// target region is found as well, it gets a resupply agenda. A caught exception leaves the agendas
// already given in place.
void TAIEngine::CheckForLandResupply(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand <= 0) return;
  try {
    AILog({"Start of AI Check for Land Resupply"});
    StartTimer(aistep::StepTimerSlot);
    if (rulSupply < 1) return;
    TWorld& W = World();
    const int32_t Turn = W.TurnNumber;
    const TWeather* Weather = pGameSim ? pGameSim->Weather.get() : nullptr;
    constexpr int32_t Criteria = aipick::rpcSupply | aipick::rpcTravel;
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!G || !IsTheaterGroup(F, *G, T) || G->GetKind() != 0 || G->IsFixedOrStatic(true, 0) ||
          G->Agendas.MaxPriority() == LockedPriority)
        continue;
      TRegion* R = G->pStartRegion();
      if (!R) continue;
      // All four must hold for the stack to be skipped. Cohesion has to exceed its bound while the
      // others may equal theirs: supply 90 passes, cohesion 90 does not.
      if (G->GetSupplyLevel(0) >= WellSupplied && G->GetAvgCohesionPerc() > WellCohesive &&
          R->GetLoyaltyValue() >= LoyalRegion && R->GetAlliedControl() >= FriendlyControl)
        continue;
      TRegion* Target = nullptr;
      int32_t Source = SupplySourceNone;
      // With rulSupply at 1 the region's stock is not asked for; above that, a depot or city
      // without free stock does not count as a refill place.
      if (rulSupply <= 1 || R->GetFreeStock(0) > 0) {
        const TStructure* City = R->GetCity();
        const bool Refill =
            R->GetDepot() || (City && City->Level >= LargeCityLevel) ||
            (R->GetCityScapeStruc() && W.RegionCmns &&
             W.RegionCmns->GetOwnedUnitsNb(0, F.UID, R->UID, OwnUnitsNoLeadersNoSupply, false) <= ldrCommandMaximaRank1);
        if (Refill) {
          Target = R;
          Source = SupplySourceHere;
        }
      }
      if (!Target) {
        // The near search runs before the threshold is worked out, since finding nothing here
        // raises it by 0.75.
        Target = PickRegionInRange(F, R->UID, NearRange, G, Criteria, nullptr);
        if (Target) Source = SupplySourceNear;
      }
      const int32_t Harsh = RegionHarshness(R->UID);
      // Worked case: overall harshness 50 gives 1.5 + 0.5 = 2.0; a region of harshness 2 makes it
      // 4.5, winter 5.25, no supply unit 6.25, and no refill place at hand 7.0.
      double A = 150.0 / 100.0 + T.OverallHarshness / 100.0;
      if (Harsh == 2) A += 250.0 / 100.0;
      if (Harsh == 1) A += 100.0 / 100.0;
      if (Weather && (Weather->IsNoGrowthTurn(R->UID, Turn) || Weather->IsWinterTurn(R->UID, Turn))) A += 75.0 / 100.0;
      if (Harsh >= 1 && G->CountSupplyUnits() == 0) A += 100.0 / 100.0;
      if (Source == SupplySourceNone) A += 75.0 / 100.0;
      // Replaces the sum instead of adding to it: in a harsh region a stack then needs an autonomy
      // of 1000 to stay out of resupply.
      if (aiCLR_WinterQuarters && Harsh >= 1) A = WinterQuartersThreshold;
      if (G->GetMinSupplyAutonomy() >= A) continue;
      if (!Target) {
        // The wider search waits until the need is certain, and leaves Source alone because the
        // threshold has already been applied. Stacks of eight or more combat units may fall back
        // on the theater's core regions.
        Target = PickRegionInRange(F, R->UID, FarRange, G, Criteria, nullptr);
        if (!Target && G->CountCombatUnits(true) >= LargeStackCommand)
          Target = PickRegion(F, T.CoreRegions, G, Criteria, nullptr);
      }
      if (!Target) continue;
      TAIADesc D;
      TAIAgenda::InitDescriptor(D);
      D.OwnerUID = G->UID;
      D.Kind = ResupplyKind;
      D.BaseValue = ResupplyValue;
      D.TargetRegion = Target->UID;
      D.Fitness = 100;
      D.Priority = ResupplyPriority;
      D.BeginTurn = Turn;
      D.EndTurn = Turn + ResupplyTurns;
      G->Agendas.AddFromDesc(D);
      AILog({"CheckForLandResupply", G->GetName(), "will resupply, in region", Target->UID, Target->GetName()});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.CheckForLandResupply", "Exception caught:", E.what()}, sevError, true, false, 0);
    return;
  }
  AILog({"Ended CheckForLandResupply", aistep::ElapsedMs(), "ms"});
}
