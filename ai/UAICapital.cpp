// Every capital in the core of a land theater keeps a garrison: plain field groups already
// standing there are locked in place until their power covers what the region still needs.
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"

using namespace aihelp;

namespace {

constexpr int32_t LockPriority = 1000;
// Percent of the theater's own core power that a capital keeps as garrison.
constexpr int32_t GarrisonShare = 10;

}  // namespace

bool TAIEngine::DefendCapitalRegion(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0) return true;
  AILog({"Entering DefendCapitalRegion (_DCR_)"});
  StartTimer(aistep::StepTimerSlot);
  TGroup* Current = nullptr;
  try {
    // A ratio of 0 (no evaluation yet) would make the need infinite: it counts as 1.
    const double Ratio = T.LandCoreRatio > 0 ? T.LandCoreRatio : 1.0;
    for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
      const int32_t RUID = T.CoreRegions.GetInt(I);
      if (!F.IsCapitalRegion(RUID)) continue;
      TRegion* R = F.Regions.Fetch(RUID, true);
      if (!R || R->Besieged) continue;
      int64_t Need = static_cast<int64_t>(RoundInt(T.CoreFreePowLand * static_cast<double>(GarrisonShare) / 100.0 / Ratio)) +
                     R->AIThreat - R->AIGarrison;
      if (Need <= 0) continue;
      // Locking a group does not change the region's list of groups.
      const std::vector<TGroup*> Here = R->RegionGroups;
      for (TGroup* G : Here) {
        Current = G;
        if (!G || G->GetKind() != 0 || G->IsFixedOrStatic(true, 0)) continue;
        if (G->IsGHQ() || G->IsHQ()) continue;
        const int32_t P = G->GetPower();
        if (P > Need) continue;
        const int32_t Combat = G->CountCombatUnits(false);
        if (G->CountLeaderUnits(-1, false) >= Combat) continue;
        if (Combat <= G->CountSupportUnits(false)) continue;
        AddGarrisonAgenda(F, &T, *G, nullptr, LockPriority);
        AILog({"_DCR_", G->GetDebugInfo(), "will garrison capital"});
        Need -= P;
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.DefendCapitalRegion", "Exception caught:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    return false;
  }
  AILog({"Ended DefendCapitalRegion", aistep::ElapsedMs(), "ms"});
  return true;
}
