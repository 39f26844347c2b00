// The faction services the region rules call until the faction record brings its own:
// relations under the side rule, the national lists and the modifier look-ups.
#include <algorithm>

#include "core/UGlobTypes.h"
#include "core/USettings.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

// ---- interim: faction services the region rules call ----

namespace {
const TFactions* GameFactions() { return GameWorld ? GameWorld->Factions.get() : nullptr; }
}  // namespace

bool TFaction::IsEnemy(const TFaction* Other) const {
  if (!Other || Other == this) return false;
  // Without the relation matrix every pair is unset (neutral) unless the sides decide.
  if (rulSimpleLoyalty) return GetSide() != Other->GetSide();
  return false;
}

bool TFaction::IsAlly(const TFaction* Other) const {
  if (!Other) return false;
  if (Other == this) return true;
  if (rulSimpleLoyalty) return GetSide() == Other->GetSide();
  return false;
}

bool TFaction::IsEnemyUID(int32_t OtherUID) const {
  if (OtherUID == UID) return false;
  const TFactions* L = GameFactions();
  return IsEnemy(L ? L->GetFactionByUID(OtherUID, true) : nullptr);
}

bool TFaction::IsAllyUID(int32_t OtherUID) const {
  if (OtherUID == UID) return true;
  const TFactions* L = GameFactions();
  return IsAlly(L ? L->GetFactionByUID(OtherUID, true) : nullptr);
}

int32_t TFaction::GetRelationshipWith(const TFaction* Other, bool) const {
  if (!Other) return 0;
  if (Other == this) return 100;
  if (rulSimpleLoyalty) return IsEnemy(Other) ? -100 : 100;
  return 0;
}

bool TFaction::IsAtWar2() const {
  if (const TFactions* L = GameFactions())
    for (const auto& F : *L)
      if (IsEnemy(F.get())) return true;
  return false;
}

void TFaction::UpdateRelationLists() {
  AlliedWithMe.clear();
  const TFactions* L = GameFactions();
  if (!L) return;
  for (const auto& F : *L)
    if (F.get() != this && F->IsAlly(this)) AlliedWithMe.push_back(F.get());
}

int32_t TFaction::FM_GetFacModValue(int32_t Code) const {
  if (Code < 0 || Code >= static_cast<int32_t>(NoScopeModifiers.size())) return 0;
  return NoScopeModifiers[static_cast<size_t>(Code)];
}

int32_t TFaction::GetLoyaltyPercentOfGroup(int32_t GroupCode) const {
  int32_t V = 0;
  return LoyaltyPercents.TryGetValue(GroupCode, V) ? V : 100;
}

int32_t TFaction::GetObjectiveValue(int32_t RegionUID) const {
  return Objectives.GetValue(RegionUID);
}

bool TFaction::IsCapitalRegion(int32_t RegionUID) const {
  return Capitals.ContainsKey(RegionUID);
}

bool TFaction::IsNationalRegion(int32_t RegionUID) const {
  return NationalRegions.Contains(RegionUID, false);
}
int32_t TFaction::GetAssetStock(int32_t Slot) const {
  const int32_t M = SlotMerchandiseUID(Slot);
  return M < 0 ? 0 : Stocks.GetValue(M);
}

void TFaction::ChangeAssetStock(int32_t Slot, int32_t Delta) {
  const int32_t M = SlotMerchandiseUID(Slot);
  if (M < 0 || Delta == 0) return;
  const bool KeepNonPositive = Slot == astVP || Slot == astInflation;
  Stocks.SetValue(M, Delta, true, !KeepNonPositive);
}
// ---- end of interim faction services ----
