// Least forms of operations that the supply, harbour, stock and production rules call and
// that other rules own (bombardment, paths, element
// movement and condition, unit supply, military support, force and structure pools, game
// actors, structure production figures). Each is the least its callers need, as said at
// each; the owners' full rules replace them.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UEcoModule.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- interface: GetTransportLevelValue (built with faction military support) ----
int32_t TFaction::GetTransportLevelValue(int32_t Level) const {
  static const int32_t Codes[] = {168, 169, 170, 172, 173, 171};
  static const int32_t Defaults[] = {15, 25, 30, 50, 60, 35};
  if (Level < 0 || Level > 5) return 0;
  const int32_t V = FM_GetFacModValue(Codes[Level], -1);
  return V != 0 ? V : Defaults[Level];
}
// ---- interface: GetRequestedActorsCosts (built with game actors) ----
// Least form: nothing is costed until the game actors are built.
void TFaction::GetRequestedActorsCosts(std::array<int32_t, 8>& Counts, TAssetVector& Cost) {
  Counts.fill(0);
  Cost = TAssetVector{};
}
// ---- interface: GetUnitBuildRequests (built with the unit force pool) ----
// Least form: the units whose payment is pending, in stack and unit order.
void TFaction::GetUnitBuildRequests(std::vector<TUnit*>& List) {
  List.clear();
  for (int32_t I = 0; I < Groups.Count(); ++I)
    for (int32_t J = 0; J < Groups.Get(I)->Count(); ++J)
      if (Groups.Get(I)->Get(J)->IsPaymentPending()) List.push_back(Groups.Get(I)->Get(J));
}
// ---- interface: GetUnitDefCost (built with the unit force pool) ----
// Least form: the definition's models' costs, without the faction's modifiers.
void TFaction::GetUnitDefCost(const TUnitDef* Def, TAssetVector& Cost) {
  Cost = TAssetVector{};
  if (Def) Def->GetCost(0, Cost);
}
// ---- interface: GetStrucBuildRequests (built with the structure pool) ----
void TFaction::GetStrucBuildRequests(std::vector<TStructure*>& List) {
  List.clear();
  for (int32_t I = 0; I < Regions.Count(); ++I)
    for (TStructure* S : *Regions.Get(I)->RegionStructures)
      if (S->IsConstructionPending()) List.push_back(S);
}
// ---- interface: GetStrucUpgradeRequests (built with the structure pool) ----
void TFaction::GetStrucUpgradeRequests(std::vector<TStructure*>& List) {
  List.clear();
  for (int32_t I = 0; I < Regions.Count(); ++I)
    for (TStructure* S : *Regions.Get(I)->RegionStructures)
      if (S->UpgradeOrder == 1 || S->UpgradeOrder == 2) List.push_back(S);
}
// ---- interface: GetStrucBuildCost (built with the structure pool) ----
// Least form: the definition's cost record, without the faction's scaling.
void TFaction::GetStrucBuildCost(const TStrucDef* Def, TAssetVector& Cost) {
  Cost = Def ? Def->BuildCost : TAssetVector{};
}
// ---- interface: GetStrucUpgradeTo1Cost (built with the structure pool) ----
// Least form: the build cost of the definition upgraded to, without the refund.
namespace {
void UpgradeCost(const TStrucDef* Def, int32_t Target, TDoubleList& List) {
  List.Clear();
  const TStrucDef* To = Target >= 0 && StrucDefs && Target < StrucDefs->Count() ? StrucDefs->Get(Target) : nullptr;
  if (Def && To) AssetsToMerchList(To->BuildCost, List, true);
}
}  // namespace

void TFaction::GetStrucUpgradeTo1Cost(const TStrucDef* Def, TDoubleList& List) {
  UpgradeCost(Def, Def ? Def->UpgradeTo1 : -1, List);
}

void TFaction::GetStrucUpgradeTo2Cost(const TStrucDef* Def, TDoubleList& List) {
  UpgradeCost(Def, Def ? Def->UpgradeTo2 : -1, List);
}
// ---- interface: GetProdPercent (built with structure production figures) ----
// Least form: full output until the workforce, transport and ruler factors are built.
int32_t TStructure::GetProdPercent() const { return 100; }
// ---- end interface ----
