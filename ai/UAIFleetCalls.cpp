// Land groups standing in safe harbours call a fleet to come for them this turn; and the five
// box pickers that tell the fleet operations which convoy or blockade box most wants a naval
// mission, with the chance that the mission is wanted.
#include <algorithm>
#include <cmath>
#include <exception>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "factions/UFactionTheaters.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

using namespace aihelp;

namespace {

constexpr int32_t CallCondition = 75;
constexpr int32_t CommittedShare = 33;
constexpr int32_t TransportNeedFactor = 60, TransportChance = 50;
constexpr int32_t EscortNeed = 80, EscortChance = 50;
constexpr int32_t BlockaderFactor = 250, BlockadeRunFactor = 300, ConvoyHuntFactor = 10;
constexpr double BlockaderExponent = 0.65, BlockaderDivisor = 5;
constexpr int32_t KindPatrolConvoy = 28, KindPatrolBlockade = 29, KindConvoyTransport = 30, KindHuntConvoy = 31,
                  KindBlockadeRun = 32;
constexpr int32_t MeasurePower = 0, MeasureConvoy = 3;

// The faction's view of a region on the map; nil elsewhere (bad box lists name such regions).
TRegion* ViewOf(TFaction& F, int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return nullptr;
  return F.Regions.Fetch(RegionUID, true);
}

int32_t Share(int32_t Committed) { return RoundInt(static_cast<double>(Committed) * CommittedShare / 100.0); }

}  // namespace

bool TAIEngine::CallFleet(TFaction& F) {
  AILog({" "});
  AILog({"Evaluating CallFleet (_CLF_)"});
  StartTimer(aistep::StepTimerSlot);
  bool Result = true;
  try {
    // Calling a fleet changes no theater: the index is read once.
    const TTheaterIndex& Theaters = F.TheaterIndex();
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup& G = *F.Groups.Get(I);
      if (G.CallingFleet || G.GetKind() != 0) continue;
      // Only a harbour of a theater's core calls: a view already made of any other region settles
      // the group before its walk of its units for the fixed or static test (the readings change
      // nothing; a view not yet made is left to be made as before).
      if (const TRegion* Seen = F.Regions.Find(G.StartSubSpace);
          Seen && (!Theaters.CoreTheater(Seen->UID) || !Seen->GetHarbor()))
        continue;
      if (G.IsFixedOrStatic(true, 0)) continue;
      TRegion* R = ViewOf(F, G.StartSubSpace);
      if (!R) continue;
      const TArea* T = Theaters.CoreTheater(R->UID);
      if (!T || !R->GetHarbor()) continue;
      const bool Inside = G.IsInsideDefendedStructure();
      if (T->LandCoreRatio < 1.0 && !Inside) continue;
      if (R->AILocalRatio < 1.0 || !HasNavalControl(F, *R, 120)) continue;
      // A supplied group in a city waits for its fleet only while in good condition.
      if (!Inside && G.GetSupplyStatus() == 0 && R->GetCity()) {
        int32_t Condition = G.GetAvgHealthPerc(false);
        if (rulCohesion) Condition = std::min(Condition, G.GetAvgCohesionPerc());
        if (Condition < CallCondition) continue;
      }
      G.CallingFleet = true;
      AILog({G.GetDebugInfo(), "is calling fleet this turn."});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.CallFleet", "Exception caught:", E.what()}, sevError, true, false, 0);
    Result = false;
  }
  AILog({"Ended CallFleet", aistep::ElapsedMs(), "ms"});
  return Result;
}

namespace {

// The box of the list with the highest score above 0, the first on ties; its score again.
template <typename TScore>
TRegion* BestBox(TFaction& Views, const TDoubleList& Boxes, TScore Score, int64_t& Best) {
  TRegion* Kept = nullptr;
  Best = 0;
  for (int32_t I = 0; I < Boxes.Count(); ++I) {
    TRegion* R = ViewOf(Views, Boxes.Keys.GetInt(I));
    if (!R) continue;
    const int64_t S = Score(*R, Boxes.IntValues.GetInt(I));
    if (S > Best) {
      Best = S;
      Kept = R;
    }
  }
  return Kept;
}

int32_t Chance(double V) { return std::min<int64_t>(100, RoundInt(V)); }

}  // namespace

int32_t TAIEngine::PickConvoyTransportBox(TFaction& F, TRegion*& Region) {
  Region = nullptr;
  auto Score = [&](TRegion& R, int64_t V) {
    return V * TransportNeedFactor -
           (static_cast<int64_t>(R.GetCommerceCapacity(true)) +
            Share(GetCommittedForce(F, R.UID, KindConvoyTransport, MeasureConvoy, 2, false, true)));
  };
  int64_t S = 0;
  TRegion* Box = BestBox(F, F.NavalPlanList, Score, S);
  if (!Box) return 0;
  Region = Box;
  S = Score(*Box, F.NavalPlanList.GetValue(Box->UID));
  return Chance(static_cast<double>(S) * TransportChance / 100.0);
}

int32_t TAIEngine::PickConvoyPatrolBox(TFaction& F, TRegion*& Region) {
  Region = nullptr;
  auto Score = [&](TRegion& R, int64_t) {
    return static_cast<int64_t>(RoundInt(static_cast<double>(R.GetCommerceCapacity(true)) * EscortNeed / 100.0)) -
           (static_cast<int64_t>(R.GetFleetsPower()) +
            Share(GetCommittedForce(F, R.UID, KindPatrolConvoy, MeasurePower, 2, false, true)));
  };
  int64_t S = 0;
  TRegion* Box = BestBox(F, F.NavalPlanList, Score, S);
  if (!Box) return 0;
  Region = Box;
  S = Score(*Box, 0);
  return Chance(static_cast<double>(S) * EscortChance / 100.0);
}

int32_t TAIEngine::PickBlockadePatrolBox(TFaction& F, TRegion*& Region) {
  Region = nullptr;
  if (!F.StrongestEnemy) return 0;
  const TDoubleList& Boxes = F.StrongestEnemy->WatchedSeaRegions;
  auto Score = [&](TRegion& R, int64_t V) {
    return V * BlockaderFactor - R.GetFleetsPower() -
           Share(GetCommittedForce(F, R.UID, KindPatrolBlockade, MeasurePower, 2, false, true));
  };
  int64_t S = 0;
  TRegion* Box = BestBox(F, Boxes, Score, S);
  if (!Box) return 0;
  Region = Box;
  S = Score(*Box, Boxes.GetValue(Box->UID));
  return Chance(std::pow(static_cast<double>(S), BlockaderExponent) / BlockaderDivisor);
}

int32_t TAIEngine::PickBlockadeRunBox(TFaction& F, TRegion*& Region) {
  Region = nullptr;
  TWorld& W = World();
  auto Score = [&](TRegion& R, int64_t V) {
    const int64_t Hostile = W.RegionCmns ? W.RegionCmns->GetEnemyPower(&F, R.UID, 2, false, true) : 0;
    return V * BlockadeRunFactor - Hostile -
           Share(GetCommittedForce(F, R.UID, KindBlockadeRun, MeasurePower, 2, false, true));
  };
  int64_t S = 0;
  TRegion* Box = BestBox(F, F.WatchedSeaRegions, Score, S);
  if (!Box) return 0;
  Region = Box;
  S = Score(*Box, F.WatchedSeaRegions.GetValue(Box->UID));
  return Chance(std::sqrt(static_cast<double>(S)));
}

int32_t TAIEngine::PickConvoyHuntBox(TFaction& F, TRegion*& Region) {
  Region = nullptr;
  TFaction* Enemy = F.StrongestEnemy;
  if (!Enemy) return 0;
  TWorld& W = World();
  auto Score = [&](TRegion& R, int64_t) {
    const int64_t Hostile = W.RegionCmns ? W.RegionCmns->GetEnemyPower(&F, R.UID, 2, false, true) : 0;
    return ConvoyHuntFactor *
           (static_cast<int64_t>(R.GetCommerceCapacity(true)) - Hostile -
            Share(GetCommittedForce(F, R.UID, KindHuntConvoy, MeasurePower, 2, false, true)));
  };
  int64_t S = 0;
  // The enemy's views: its convoys are what it sees of its own fleets there.
  TRegion* Box = BestBox(*Enemy, Enemy->NavalPlanList, Score, S);
  if (!Box) return 0;
  S = Score(*Box, 0);
  Region = Box;
  return Chance(std::sqrt(static_cast<double>(S)));
}
