// Least forms of the stack operations that the movement rules call and that other rules
// own (transport links and carrying, visibility and control, posture and fatigue, strait
// fire). Each does only what is written beside it until its own rules replace it.
#include <algorithm>

#include "core/UProfiler.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace moverules;

namespace {

// Param0 of the element's best carrying ability (kind 2, stack scope).
int32_t CarryCapacity(TSubUnit& E) {
  const TAbiSubU* A = E.GetBestAbility(2, 2);
  return A && A->Definition ? A->Definition->GetParam(0) : 0;
}

}  // namespace

// Link states from the two stacks' fields: 0 link lost, 1 idle or same kind, 2 moving alone,
// 3/4 a fleet whose carried stack can/cannot enter its destination by itself, 5/6 the
// carried stack itself.
int32_t TGroup::GetLinkState() {
  if (LinkedGroupUID == -1) return StartSubSpace == EndSubSpace ? 1 : 2;
  TGroup* L = GetLinkedGroup();
  if (!L) return 0;
  const int32_t K = GetKind(), LK = L->GetKind();
  if (K == LK) return 1;
  if (K > LK) return L->CanEnterRegion(L->EndSubSpace, false) ? 3 : 4;
  return CanEnterRegion(EndSubSpace, false) ? 5 : 6;
}

int32_t TGroup::GetLoadDays() const { return LoadDays(); }
int32_t TGroup::GetUnloadDays() const { return LoadDays(); }

int32_t TGroup::GetRgnToBeLoaded(bool Report) {
  if (GetLinkState() == 6) {
    if (TGroup* L = GetLinkedGroup()) return L->StartSubSpace;
  }
  if (Report)
    Log({"TGroup.GetRgnToBeLoaded",
         "Should only be called for a group being loaded, or planned to be loaded"},
        sevError);
  return -1;
}

int32_t TGroup::GetRgnToBeUnloaded(bool Report) {
  if (GetLinkState() != 5) {
    if (Report)
      Log({"TGroup.GetRgnToBeUnloaded", UID, GetName(),
           "Should only be called for a group being unloaded"},
          sevError);
    return -1;
  }
  if (Path.Count() < 2) {
    Log({"TGroup.GetRgnToBeUnloaded", UID, GetName(), "The path is not complete, # of entries:",
         Path.Count()},
        sevReport);
    return -1;
  }
  if (Path.GetInt(0) != StartSubSpace)
    Log({"TGroup.GetRgnToBeUnloaded", UID, GetName(),
         "The path is not complete, first entry is not the origin region", Path.GetInt(0)},
        sevError);
  return Path.GetInt(1);
}

bool TGroup::CanCarryOver(int32_t RegionUID, TUnit* ExceptUnit, TGroup* OtherStack) {
  std::vector<TUnit*> Units;
  for (const auto& U : *this)
    if (U.get() != ExceptUnit) Units.push_back(U.get());
  if (OtherStack)
    for (const auto& U : *OtherStack) Units.push_back(U.get());
  int32_t Capacity = 0;
  for (TUnit* U : Units)
    for (const auto& E : *U) Capacity += CarryCapacity(*E);
  const int32_t Terrain = TerrainOf(RegionUID), Weather = WeatherOf(RegionUID);
  int32_t Total = 0;
  for (TUnit* U : Units)
    for (const auto& E : *U) {
      if (E->GetTerrainDayCost(Terrain, Weather) != Impassable) continue;
      if (E->GetWeight() == -999) return false;
      Total += E->GetWeight();
      if (Total > Capacity) return false;
    }
  return true;
}

int32_t TGroup::GetCarrierDayCost(int32_t TerrainType, int32_t Weather) {
  for (const auto& U : *this)
    for (const auto& E : *U) {
      if (E->GetWeight() != -999) continue;
      const int32_t C = E->GetTerrainDayCost(TerrainType, Weather);
      if (C != Impassable) return C;
    }
  return Impassable;
}

int32_t TGroup::GetMoveRatioByTransportation() {
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (E->GetWeight() == -999) return E->GetMoveRatio();
  if (GetLinkState() != 6)
    Log({"TGroup.GetMoveRatioByTransportation", "No non-transportable subunit found"},
        sevCritical);
  return 100;
}

int32_t TGroup::GetTransportCapacity() {
  int32_t Sum = 0;
  for (const auto& U : *this)
    for (const auto& E : *U) Sum += CarryCapacity(*E);
  return Sum;
}

int32_t TGroup::GetCarryWeight(int32_t TerrainType) {
  int64_t W = 0;
  for (const auto& U : *this)
    for (const auto& E : *U) {
      if (E->GetTerrainDayCost(TerrainType, 0) != Impassable) continue;
      if (E->GetWeight() == -999 || W == INT32_MAX) W = INT32_MAX;
      else W = std::min<int64_t>(W + E->GetWeight(), INT32_MAX - 1);
    }
  return static_cast<int32_t>(W);
}

// A faction sees its own stacks; another sees a stack only when the world's visibility hook
// says so (none: unseen).
bool TGroup::IsSeenBy(TFaction* AFaction, int32_t) {
  if (!AFaction) return false;
  if (AFaction->UID == FactionUID) return true;
  return GameWorld && GameWorld->GroupSeenBy && GameWorld->GroupSeenBy(*this, AFaction->UID);
}

// Water needs no control. On land the owner's allied control there must reach the required
// control, taken from the enemies' control of the stack's current region in place of their
// patrol, with an evasion of 1: Max(0, Min(that control, 90) - 2).
bool TGroup::HasControlToEnter(int32_t RegionUID) {
  if (!IsLand(RegionUID)) return true;
  TFaction* F = GetFaction();
  TRegionCmns* Cmns = GameWorld ? GameWorld->RegionCmns.get() : nullptr;
  if (!F || !Cmns) return true;
  int32_t Hostile = 0;
  if (const TRegionCmn* C = CmnOf(StartSubSpace))
    for (const auto& I : C->Infos)
      if (I->Faction && F->IsEnemy(I->Faction)) Hostile += I->InfoControl;
  const int32_t Required = std::max(0, std::min(Hostile, 90) - 2);
  return Cmns->GetAlliedControl(F, RegionUID) >= Required;
}

// The posture check comes with its rules; until then the posture stands.
void TGroup::ValidatePosture() {}

// The day's movement fatigue comes with its rules; until then moving costs no cohesion.
void TGroup::ApplyMoveFatigue() {}

void TGroup::AddCohesion(int32_t Delta) {
  for (const auto& U : *this)
    for (const auto& E : *U) E->SetCohesion(E->GetCohesion() + Delta);
}

// Strait fire comes with the battle rules; until then a passing stack is not fired at.
bool TGroup::CheckStraitBombardment() { return false; }
