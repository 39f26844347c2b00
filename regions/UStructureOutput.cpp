// What a production site consumes and yields each turn for the faction's production: its
// inputs (its upkeep) and outputs by merchandise, the population's behaviour percentage, and
// whether it can produce now.
#include <algorithm>
#include <cmath>

#include "core/URounding.h"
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

// Finds the shared record of the region this structure's list belongs to. Returns null without a
// world, without a list, or when the region UID is negative or past the end, so callers must test
// the result.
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
  // Scaling runs after both sources are merged, so an amount is rounded once: 7 at 130 percent is
  // 9.1 and becomes 9.
  for (int32_t I = 0; I < Out.Count(); ++I)
    Out.IntValues.SetInt(I, RoundHalfEven(static_cast<double>(Out.IntValues.GetInt(I)) * Percent / 100.0));
}

}  // namespace

// Fills the needs in two passes: first the structure's share of its own class (P1, W1, M1), then
// replacements from the other class (P2, W2) and from the serviles (P3, W3). Middle class gaps get
// no replacement. Without a definition or region record the default figures are returned.
TStructure::TWorkforce TStructure::GetWorkforce() const {
  TWorkforce F;
  const TStrucDef* D = GetStrucDef();
  const TRegionCmn* C = CommonOf(*this);
  if (!D || !C) return F;
  const int32_t Pn = D->PopClasses[1], Wn = D->PopClasses[2], Mn = D->PopClasses[3];
  const int32_t PN = C->GetPeasantsNeed(), WN = C->GetWorkersNeed(), MN = C->GetMiddleClassNeed();
  const int32_t P = C->PopPeasants, W = C->PopWorkers, M = C->PopMiddle, S = C->PopServiles;
  // Each class is shared among the structures in proportion to their needs.
  auto Own = [](int32_t Need, int32_t Have, int32_t Total) {
    // A need of 10 in a region that needs 40 and has 30 gets 10 * 30 / 40 = 7.5, rounded to 8.
    // With enough people the full need is returned and no division takes place.
    return Need == 0 || Have >= Total ? Need : RoundHalfEven(static_cast<double>(Need) * Have / Total);
  };
  F.P1 = Own(Pn, P, PN);
  F.W1 = Own(Wn, W, WN);
  F.M1 = Own(Mn, M, MN);
  // These count structures, not people: spare people are split evenly per structure, whatever the
  // size of its need. A structure wanting both classes counts once in NS.
  int32_t NP = 0, NW = 0, NS = 0;
  if (C->Structures)
    for (const TStructure* Other : *C->Structures)
      if (const TStrucDef* OD = Other->GetStrucDef()) {
        NP += OD->PopClasses[1] > 0 ? 1 : 0;
        NW += OD->PopClasses[2] > 0 ? 1 : 0;
        NS += OD->PopClasses[1] > 0 || OD->PopClasses[2] > 0 ? 1 : 0;
      }
  // The spare of the other class and the serviles fill what is missing.
  if (F.P1 < Pn) {
    // With 10 needed, 6 present, 9 spare workers and NP at 3, P2 is min(4, 3) = 3, which leaves at
    // most 1 for the serviles. The minimum keeps the total within the need.
    if (W > WN) F.P2 = std::min(Pn - F.P1, RoundHalfEven(static_cast<double>(W - WN) / std::max(1, NP)));
    if (F.P1 + F.P2 < Pn) F.P3 = std::min(Pn - F.P1 - F.P2, RoundHalfEven(static_cast<double>(S) / std::max(1, NS)));
  }
  // If peasants fell short above, P is below PN, so W2 stays 0 and serviles alone can help the
  // workers.
  if (F.W1 < Wn) {
    if (P > PN) F.W2 = std::min(Wn - F.W1, RoundHalfEven(static_cast<double>(P - PN) / std::max(1, NW)));
    if (F.W1 + F.W2 < Wn) F.W3 = std::min(Wn - F.W1 - F.W2, RoundHalfEven(static_cast<double>(S) / std::max(1, NS)));
  }
  return F;
}

// Replacements count at their own percentage: 6 of 10 peasants plus 4 replacements at 50 give (200
// + 600) / 10 = 80. For the middle class the PopReplacements entry is a lower limit instead. The
// three results multiply, so 80, 100 and 90 give 72.
int32_t TStructure::GetWorkforceEfficiency() const {
  const TStrucDef* D = GetStrucDef();
  if (!D) return 100;
  const TWorkforce F = GetWorkforce();
  const int32_t Pn = D->PopClasses[1], Wn = D->PopClasses[2], Mn = D->PopClasses[3];
  const int32_t ReplPeasants = D->PopReplacements[1], ReplWorkers = D->PopReplacements[2];
  const int32_t MinEffMiddle = D->PopReplacements[3];
  const int32_t EP =
      Pn == 0 ? 100 : RoundHalfEven((static_cast<double>(ReplPeasants) * (F.P2 + F.P3) + 100.0 * F.P1) / Pn);
  const int32_t EW =
      Wn == 0 ? 100 : RoundHalfEven((static_cast<double>(ReplWorkers) * (F.W2 + F.W3) + 100.0 * F.W1) / Wn);
  const int32_t EM = Mn == 0 ? 100 : std::max(RoundHalfEven(100.0 * F.M1 / Mn), MinEffMiddle);
  return RoundHalfEven(EP / 100.0 * EW / 100.0 * EM);
}

// A supply source counts its own transport value twice; another region adds that of its best
// source, so 50 here and 40 there give 90. Without a region view or a source the result is 0,
// which brings GetProdPercent to 0.
int32_t TStructure::GetTransportFactor() const {
  TRegion* View = StrucFaction && StrucList ? StrucFaction->Regions.Fetch(StrucList->ListRegionUID, false) : nullptr;
  if (!View) return 0;
  const int32_t Here = View->GetTransportValue();
  if (View->IsSupplySource(true)) return 2 * Here;
  const TRegion* Best = View->GetBestSupplySource(true);
  return Best ? Here + Best->GetTransportValue() : 0;
}

// With a modifier of 10, a ruler 2 above the no-change value and a step of 5, the factor is 10 +
// 10 + 100 = 120. It cannot fall below 0.
int32_t TStructure::GetRulerFactor() const {
  const TStrucDef* D = GetStrucDef();
  const TRegionCmn* C = CommonOf(*this);
  const TFaction* Owner = C ? C->Owner : nullptr;
  // A region without an owner has no ruler to speak of: neutral.
  if (!Owner) return 100;
  const int32_t Mod = Owner->FM_GetFacModValue(79, D ? D->Family : -1);
  return std::max(0, Mod + (Owner->GetRulerValue() - rulerNoChangeValue) * rulerChangeStrucsOutput + 100);
}

// Multiplies percentages and rounds once at the end, so one zero factor stops the output.
// Workforce 80, loyalty 40 (A = 90), transport 90 and the rest at 100 give 64.8, rounded to 65.
int32_t TStructure::GetProdPercent() const {
  const double F = GetWorkforceEfficiency();
  const double Transport = GetTransportFactor();
  const double Ruler = GetRulerFactor();
  const TRegionCmn* C = CommonOf(*this);
  const TFaction* Owner = C ? C->Owner : nullptr;
  double B = 100, A = 100, Coeff = 100;
  if (rulSocialMode < 2) {
    // Without an owner there is no morale or loyalty to weigh the output.
    if (Owner) {
      B = Owner->GetMoraleEfficiency();
      const TRegion* View = StrucList ? Owner->Regions.Find(StrucList->ListRegionUID) : nullptr;
      // Loyalty 50 is neutral; a region the owner has no view of counts as loyalty 0 and halves
      // the output.
      A = (View ? View->GetLoyalty() : 0) + 50;
    }
  } else {
    Coeff = GetProdCoeff();
  }
  return RoundHalfEven(F * B / 100.0 * A / 100.0 * Coeff / 100.0 * Transport / 100.0 * Ruler / 100.0);
}

// Behaviour matters just in a national region of the structure's faction; elsewhere the answer is
// 100. A behaviour outside -2 to 7 yields 0 and so no output.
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

// The reference points at the InputList member, which the next call clears and refills; copy it to
// keep the figures.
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

// CanProduce has just refilled InputList and checked StrucFaction for a structure with inputs, so
// both can be used here without another test. Calling PayResList without that step would pay from
// an old list.
bool TStructure::ConsumeInputs() {
  if (!CanProduce()) return false;
  // CanProduce tested the whole list: it is paid whole.
  return !HasInputs() || StrucFaction->PayResList(InputList);
}
// ---- end of production figures the faction production reads ----
