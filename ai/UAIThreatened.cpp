// Threatened stacks: a land stack of the theater's core weaker than the threat on its region
// (yet worth more than the region itself) is told to join a nearby stack of useful size.
#include <algorithm>
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

using namespace aihelp;
using landmis::IsTheaterGroup;

namespace {

constexpr int32_t MovableBelow = 50;
constexpr int32_t KindMergeSlave = 8, MergeValue = 500, MergePriority = 25;
constexpr int32_t CandidateMaxPriority = 200, SearchRange = 3;
// Weight by power, by the threat on the candidate's region against the joint power, and by
// travel from the threatened stack.
constexpr int32_t MergeCriteria = 49;
// A stack worth joining holds at least this share of the threatened stack's power.
constexpr double MinShare = 30.0 / 100.0;

}  // namespace

void TAIEngine::MergeThreathenedGroups(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand <= 0) return;
  try {
    AILog({" "});
    AILog({"Evaluating MergeThreathenedGroups (_MTG_)"});
    TIntList Excluded;
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!G || !IsTheaterGroup(F, *G, T) || G->GetKind() != 0 || G->IsFixedOrStatic(true, 0) ||
          G->Agendas.MaxPriority() >= MovableBelow || G->IsReconGroup() || G->IsGHQ())
        continue;
      const TRegion* R = G->pStartRegion();
      const int32_t Power = G->GetPower();
      if (!R || Power >= R->AIThreat || Power <= R->AISelfVal) continue;
      Excluded.Clear();
      TGroup* Target = nullptr;
      while (TGroup* C = PickGroup(F, G, G->StartSubSpace, SearchRange, 0, CandidateMaxPriority, AIKinds({15}),
                                   MergeCriteria, &Excluded)) {
        if (Excluded.Contains(C->UID, false)) break;
        Excluded.AddInt(C->UID);
        if (C->GetPower() >= Power * MinShare) {
          Target = C;
          break;
        }
      }
      if (!Target) continue;
      TAIAgenda* A = AddMergeAgenda(*G, *Target, KindMergeSlave, MergeValue, MergePriority,
                                    std::min(100, Target->GetPower()));
      AILog({" "});
      if (A) AILog({A->Text()});
      AILog({"_MTG_", G->GetDebugInfo(), "will target", Target->GetName(), "currently in region",
             Target->GetStartRegionName()});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.MergeThreathenedGroups", "Exception caught:", E.what()}, sevError, true, false, 0);
    return;
  }
  AILog({"Ended MergeThreathenedGroups"});
}
