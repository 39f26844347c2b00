// One unit of a group sent off on its own: a new group beside the old one takes it.
#include "ai/UAIDetach.h"

#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

namespace aidetach {

TGroup* DetachUnit(TFaction& F, TGroup& Source, TUnit& U, int32_t Kind, int32_t Posture) {
  if (U.GetGroup() != &Source) return nullptr;
  TRegion* View = Source.pStartRegion();
  if (!View) View = F.Regions.Fetch(Source.StartSubSpace, true);
  if (!View) return nullptr;
  TGroup* New = F.CreateGroup(View, -2, "_genName", Kind >= 0 ? Kind : Source.GetKind(), Source.Entrenchment,
                              Source.InCS == 1, 0, Posture >= 0 ? Posture : Source.Posture);
  if (!New) return nullptr;
  if (!New->AddUnit(&U, 4)) {
    TGroup* Empty = New;
    F.KillGroup(Empty, true);
    return nullptr;
  }
  New->UpdateName();
  return New;
}

}  // namespace aidetach
