// Least forms of operations that the stack operations call and whose own rules are built
// with other parts of the world model (paths, visibility, transport, region views, region
// supply, unit queries, element condition). Each is the smallest honest answer the callers here need; the
// owners' full rules replace these definitions.
#include <algorithm>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

// Least form: the region after the stack's current one on its planned path; the
// destination when the path does not start where the stack stands. Re-planning a path that
// no longer fits comes with the paths and movement costs.
int32_t TGroup::GetNextSubSpaceUID() {
  if (Path.Count() >= 2 && Path.GetInt(0) == StartSubSpace) return Path.GetInt(1);
  return EndSubSpace;
}

// Least form of the attack-target state: 0 without a previous region (or the owner's view
// of it) or for a stack that is not a land stack; 1 where the side holds the region; 8 for
// a landing (from a region that is not land, or by river from a navigable one); 7 across a
// crossing of type 17, 18, 24 or 25; else 1. "Came from the water" stands in for the
// movement rules' test that the stack could not enter its previous region.
int32_t TGroup::GetAttackTargetState() {
  TFaction* Owner = GetFaction();
  if (PrevSubSpace == -1 || GetKind() != 0 || !Owner || !Owner->Regions.Fetch(PrevSubSpace, false))
    return 0;
  TRegion* V = pStartRegion();
  if (V && V->GetAlliedControl() >= ctlNoBeachHead && !V->IsBesieged(false)) return 1;
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || PrevSubSpace < 0 || PrevSubSpace >= Map->Count()) return 1;
  if (!Map->IsLand(PrevSubSpace)) return 8;
  if (HasSpecOrder(21) && Map->IsNavigable(PrevSubSpace, GetWeather())) return 8;
  const int32_t Crossing = Map->GetCrossingType(PrevSubSpace, StartSubSpace);
  if (Crossing == 17 || Crossing == 18 || Crossing == 24 || Crossing == 25) return 7;
  return 1;
}

namespace {
bool OMBRegion(const TRegion& R, bool Warfare) {
  if (rulCommerceMode == 2) {
    const TRegionDef* D = R.GetRegionDef();
    return D && D->IsTradeRegion;
  }
  const TFaction* F = R.GetFaction();
  if (!F) return false;
  auto Listed = [&](const TFaction& X) {
    return (Warfare ? X.WatchedSeaRegions : X.NavalPlanList).ContainsKey(R.UID);
  };
  return Listed(*F) || (F->StrongestEnemy && Listed(*F->StrongestEnemy));
}
}  // namespace

bool TRegion::IsOMBWarfareRegion() const { return OMBRegion(*this, true); }
bool TRegion::IsOMBIncomeRegion() const { return OMBRegion(*this, false); }

void TUnit::ClearGHQTag() {
  GHQTag.clear();
  ShownUnitTypeCache = -1;
  if (!Group) return;
  const std::vector<TGroup*> Attached = Group->AttachedHQs;
  for (auto It = Attached.rbegin(); It != Attached.rend(); ++It) (*It)->DetachFromGHQ();
}
