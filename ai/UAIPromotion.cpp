// Two small services acting on single groups: the promotion order for leaders worth promoting,
// and the Garrison agenda that books a group as the holder of a region for the rest of the pass.
#include <algorithm>
#include <exception>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "regions/URegion.h"

using namespace aihelp;

namespace {

constexpr int32_t PromoteOrder = 26;
// A leader is still worth promoting while his ratings are at most the upgrade's plus this.
constexpr int32_t RatingMargin = 3;
constexpr int32_t GarrisonKind = 16;
constexpr int32_t GarrisonValue = 100;
// The region's value falls to 100 / (100 + this) of itself once it is garrisoned.
constexpr int32_t GarrisonDamping = 50;
constexpr int32_t GarrisonBookingPriority = 200;

}  // namespace

bool TAIEngine::PromoteLeaders(TFaction& F) {
  AILog({"Entering PromoteLeaders (_PRL_)"});
  StartTimer(aistep::StepTimerSlot);
  try {
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!G) continue;
      TSubUnit* L = G->GetLeader();
      if (!L || !L->CanBePromoted()) continue;
      bool Promote = false;
      if (G->GetCmdPointsMargin() < 0 && G->GetCmdPointsBalance() < 0) {
        Promote = true;
      } else {
        const TModel* M = L->GetModel();
        const int32_t UpgUID = !M ? -1 : M->TechUpg != -1 ? M->TechUpg : M->TrainUpg;
        const TModel* T = nullptr;
        // An upgrade outside the model list counts as none rather than as a report per leader.
        if (UpgUID >= 0 && Models && UpgUID < Models->Count()) T = Models->Get(UpgUID);
        Promote = !T || L->GetRatingSum() <= T->GetLeaderRatingSum() + RatingMargin;
      }
      if (Promote) G->SetSpecOrder(PromoteOrder, true, true);
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.PromoteLeaders", "Exception caught:", E.what()}, sevError, true, false, 0);
    return true;
  }
  AILog({"Ended PromoteLeaders", aistep::ElapsedMs(), "ms"});
  return true;
}

void TAIEngine::AddGarrisonAgenda(TFaction& F, TArea* /*Theater*/, TGroup& G, TRegion* Region, int32_t Priority) {
  TRegion* R = Region ? Region : G.pStartRegion();
  if (!R) return;
  G.Agendas.AddFromDesc(TurnAgendaDesc(G.UID, GarrisonKind, GarrisonValue, R->UID, Priority, GarrisonValue, World().TurnNumber));
  (void)F;
  const int64_t V = R->AISelfVal;
  const int64_t P = std::max(0, G.GetPower());
  const int64_t Damped = TruncInt(static_cast<double>(V) / (GarrisonValue + GarrisonDamping) * 100.0);
  R->AISelfVal = Clamp32(std::clamp(Damped, V - P, V + P));
  if (G.GetKind() == 0 && Priority >= GarrisonBookingPriority) R->AIGarrison = Clamp32(R->AIGarrison + P);
  R->AINeed = Clamp32(std::max<int64_t>(0, R->AINeed - P));
}
