// What the computer player's land missions ask of a stack about a region's structures: can it
// take them, can it raid them.
#include <algorithm>

#include "database/UModel.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Two tests tell whether a stack can take or raid a region's structures. Both reach the shared
// region records through the stack's faction, or GameWorld when it has none, and answer no for a
// region number out of range. A region without a main structure can be taken but not raided.
TRegionCmns* CommonsOf(const TGroup& G) {
  TFaction* F = G.GetFaction();
  TWorld* W = F ? F->GetWorld() : GameWorld;
  return W ? W->RegionCmns.get() : nullptr;
}

// A unit without elements answers false, so it is not taken for pillagers.
bool OnlyPillagers(const TUnit& U) {
  bool Any = false;
  for (const auto& E : U) {
    if (!E) continue;
    Any = true;
    if (!E->HasAttribute("*pillage*") && !E->HasAttribute("*fullpillage*")) return false;
  }
  return Any;
}

int32_t RoleOf(const TSubUnit* L, bool Raider) {
  const TModel* M = L ? L->GetModel() : nullptr;
  if (!M) return 0;
  return std::clamp(Raider ? M->AIRole_Raider : M->AIRole_Skirmisher, 0, 100);
}

}  // namespace

bool TGroup::CanCaptureInRegion(int32_t RegionUID) {
  TRegionCmns* C = CommonsOf(*this);
  if (!C || RegionUID < 0 || RegionUID >= C->Count()) return false;
  const TStructure* Main = C->GetMainStruc(RegionUID);
  if (!Main) return true;
  const TFaction* F = GetFaction();
  const TWorld* W = F ? F->GetWorld() : nullptr;
  // Loyalty of 51 or more where the stack stands settles the answer before combat units are asked
  // for.
  if (W && W->LoyaltyRule) {
    const TRegion* Own = pStartRegion();
    if (Own && Own->GetLoyalty() >= 51) return true;
  }
  if (CountCombatUnits(false) == 0) return false;
  const TStrucDef* D = Main->GetStrucDef();
  const bool AnyUnit = D && D->PillagerCanCapture;
  for (const auto& U : *this)
    if (U && U->IsCombatUnit() && (AnyUnit || !OnlyPillagers(*U))) return true;
  return false;
}

bool TGroup::CanRaidStrucInRegion(int32_t RegionUID) {
  TRegionCmns* C = CommonsOf(*this);
  if (!C || RegionUID < 0 || RegionUID >= C->Count()) return false;
  if (!C->GetMainStruc(RegionUID) || CountCombatUnits(false) == 0) return false;
  const TRegionCmn* Cmn = C->Get(RegionUID);
  if (!Cmn || !Cmn->Structures || Cmn->Structures->Count() == 0) return false;
  // The last structure in the list alone decides whether there is something to raze.
  const TStructure* Last = Cmn->Structures->Get(Cmn->Structures->Count() - 1);
  if (!Last || !Last->CanBeRazed()) return false;
  // A leader with neither role above 0 bars the raid; a stack without a leader passes on.
  if (const TSubUnit* L = GetLeader())
    if (RoleOf(L, true) <= 0 && RoleOf(L, false) <= 0) return false;
  for (const auto& U : *this)
    if (U && U->IsCombatUnit() && U->IsPillager()) return true;
  return false;
}
