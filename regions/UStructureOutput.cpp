// What a production site consumes and yields each turn for the faction's production: its
// inputs (its upkeep) and outputs by merchandise, the population's behaviour percentage, and
// whether it can produce now.
#include <algorithm>
#include <cmath>

#include "core/USettings.h"
#include "database/UEcoModule.h"
#include "database/URegionDef.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- production figures the faction production reads ----

namespace {

int32_t R(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

const TRegionCmn* CommonOf(const TStructure& S) {
  const TRegionCmns* L = GameWorld ? GameWorld->RegionCmns.get() : nullptr;
  const TStructures* List = S.GetStrucList();
  if (!L || !List || List->ListRegionUID < 0 || List->ListRegionUID >= L->Count()) return nullptr;
  return L->Get(List->ListRegionUID);
}

// Merges the asset vector and the merchandise list, each amount scaled by Percent.
void BuildList(TDoubleList& Out, const TAssetVector& Assets, const TDoubleList* Merchs,
               int32_t Percent) {
  Out.Clear();
  if (!(Assets == TAssetVector{})) AssetsToMerchList(Assets, Out, false);
  if (Merchs)
    for (int32_t I = 0; I < Merchs->Count(); ++I)
      Out.SetValue(Merchs->Keys.GetInt(I), Merchs->IntValues.GetInt(I), true, false);
  for (int32_t I = 0; I < Out.Count(); ++I)
    Out.IntValues.SetInt(I, R(static_cast<double>(Out.IntValues.GetInt(I)) * Percent / 100.0));
}

}  // namespace

int32_t TStructure::GetProdCoeff() const {
  const TStructures* List = GetStrucList();
  if (!StrucFaction || !List || !StrucFaction->IsNationalRegion(List->ListRegionUID)) return 100;
  const TRegionCmn* C = CommonOf(*this);
  switch (C ? C->PopBehavior : 0) {
    case -2: return PopBhv_ProdEnthusiast;
    case -1: return PopBhv_ProdContent;
    case 0: return PopBhv_ProdNormal;
    case 1: return PopBhv_ProdDemonstration;
    case 2: return PopBhv_ProdStrikeLight;
    case 3: return PopBhv_ProdStrikeSevere;
    case 4: return PopBhv_ProdRiotLight;
    case 5: return PopBhv_ProdRiotSevere;
    case 6: return PopBhv_ProdRevoltLight;
    case 7: return PopBhv_ProdRevoltSevere;
    default: return 0;
  }
}

int32_t TStructure::GetInputPercent() const {
  const TStrucDef* D = GetStrucDef();
  const TRegionCmn* C = CommonOf(*this);
  const TFaction* Owner = C ? C->Owner : nullptr;
  const int32_t Mod = Owner && D ? Owner->FM_GetFacModValue(78, D->Family) : 0;
  return std::max(0, Mod + 100);
}

const TDoubleList& TStructure::GetInputList() {
  BuildList(InputList, GetInputAssets(), GetInputMerchs(), GetInputPercent());
  return InputList;
}

const TDoubleList& TStructure::GetOutputList() {
  BuildList(OutputList, GetOutputAssets(), GetOutputMerchs(), GetProdPercent());
  return OutputList;
}

bool TStructure::CanProduce() {
  if (!HasInputs()) return true;
  TRegion* View = GetRegion();
  if (!View || View->Besieged || !IsActive() || !View->GetTradeArea()) return false;
  return StrucFaction && StrucFaction->CanPayResList(GetInputList()) &&
         View->IsNearSupplySource(true);
}

bool TStructure::ConsumeInputs() {
  if (!CanProduce()) return false;
  // CanProduce tested the whole list: it is paid whole.
  return !HasInputs() || StrucFaction->PayResList(InputList);
}
// ---- end of production figures the faction production reads ----
