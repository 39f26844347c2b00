// Gathering: the idle land groups of a theater's core are merged where they share a region and
// sent toward the theater's headquarters region (a transport on its way, a strong headquarters
// stack near it, the region itself, or a group near it); and the garrison stacks of each core
// region are merged into one.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAICoreRegions.h"
#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace aihelp;

namespace {

constexpr int32_t GarrisonKind = 16;
constexpr int32_t KindAttack = 1, KindMergeSlave = 8, KindGatherToGHQ = 14, KindNavalCalling = 22, KindWaitForLoad = 25;
constexpr int32_t OrderRail = 20, OrderRiver = 21;
constexpr int32_t CandidateMaxPriority = 200;
// Headquarters stacks only, weighted by power and by travel to the gathering region.
constexpr int32_t StrongCriteria = 16402;
// Any stack, weighted by power and by travel to the gathering region.
constexpr int32_t NearCriteria = 18;
constexpr int32_t NearRange = 3, ExtendedNearRange = 5;
constexpr int32_t ShortTravel = 5, Unreachable = 3000, NearTries = 3;
constexpr int32_t LongSearches = 9, ExtendedLongSearches = 12;
constexpr int32_t MeasureFreeTransport = 2, KindNaval = 2;

int32_t TravelEstimate(int32_t A, int32_t B) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && A >= 0 && B >= 0 && A < Map->Count() && B < Map->Count() ? Map->GetTravelEstimate(A, B) : 0;
}

std::string RegionName(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && RegionUID >= 0 && RegionUID < Map->Count() ? Map->Get(RegionUID)->Name : std::string();
}

}  // namespace

bool TAIEngine::GatherGarrisons(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand <= 0) return true;
  TGroup* Current = nullptr;
  try {
    AILog({"Entering GatherGarrisons (_GTG_)"});
    StartTimer(aistep::StepTimerSlot);
    for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
      TRegion* R = F.Regions.Fetch(T.CoreRegions.GetInt(I), true);
      if (!R) continue;
      std::vector<TGroup*> Listed;
      for (TGroup* G : R->RegionGroups)
        if (G && G->GetKind() == 0 && G->Agendas.BestOfKind(GarrisonKind) && !HasImmobileUnit(*G)) Listed.push_back(G);
      if (Listed.size() < 2) continue;
      TGroup* Keeper = Listed.front();
      Current = Keeper;
      for (size_t K = 1; K < Listed.size(); ++K) {
        TGroup* H = Listed[K];
        Current = H;
        if (!H->IsPlainStack()) continue;
        Keeper->SetEntrenchment(std::max(Keeper->Entrenchment, H->Entrenchment));
        Keeper->AddGroup(H, true, false);
      }
      Current = Keeper;
      AILog({"_GTG_", Keeper->GetDebugInfo(), "is garrisoning", R->UID, R->GetName(), "having agregated",
             static_cast<int32_t>(Listed.size()) - 1, "other(s) group(s)."});
    }
  } catch (const std::exception& E) {
    AILog({"TAIEngine.GatherGarrisons", "Exception caught:", Current ? Current->UID : -1,
           Current ? Current->GetName() : std::string(), E.what()},
          sevError);
    return false;
  }
  AILog({"Ended GatherGarrisons", aistep::ElapsedMs(), "ms"});
  return true;
}
