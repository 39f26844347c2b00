// The faction's bookkeeping around raising units and building structures: faction variables,
// strategic redeployments, automatic raise, unit counts, the unit force pool and the unit
// raise check, unit costs; the structure pool, structure counts, the build check and the build
// and upgrade costs.
#include <algorithm>
#include <cmath>

#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UEcoModule.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/URequestUnitsHold.h"
#include "forces/UGroup.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// The four lookups here answer null for a missing world, a missing list or a UID out of range, so
// callers need a single null test instead of repeating the bounds.
TRegionCmns* CmnsOf(const TFaction& F) {
  TWorld* W = F.GetWorld();
  return W ? W->RegionCmns.get() : nullptr;
}

// The region UID doubles as the index into the list, hence the range test before Get.
TRegionCmn* CmnOf(const TFaction& F, int32_t RegionUID) {
  TRegionCmns* C = CmnsOf(F);
  if (!C || RegionUID < 0 || RegionUID >= C->Count()) return nullptr;
  return C->Get(RegionUID);
}

TUnitDef* UnitDefOf(int32_t UID) {
  return ListUnitDefs && UID >= 0 && UID < ListUnitDefs->Count() ? ListUnitDefs->Get(UID) : nullptr;
}

TStrucDef* StrucDefOf(int32_t UID) {
  return StrucDefs && UID >= 0 && UID < StrucDefs->Count() ? StrucDefs->Get(UID) : nullptr;
}

// Answers -1 when the definition or its first model is missing; the pool size passes this family
// as the scope of its modifier.
int32_t FamilyOfDef(const TUnitDef* D) {
  const TModel* M = D ? D->GetFirstModel() : nullptr;
  return M ? M->Family : -1;
}

// Takes up to Amount (-1: all) of Key from a pool; the entry goes when all of it is taken.
int32_t TakeFromPool(TDoubleList& Pool, int32_t Key, int32_t Amount) {
  const int32_t I = Pool.IndexOfKey(Key);
  if (I < 0) return 0;
  const int32_t Base = Pool.GetValue(Key);
  if (Amount == -1 || Amount >= Base) {
    Pool.Delete(I);
    return Base;
  }
  // The value is added to the entry, so the negative amount subtracts: taking 3 from 5 leaves 2
  // and returns 3, while taking 5 or more deletes the entry above and returns 5.
  Pool.SetValue(Key, -Amount, true, true);
  return Amount;
}

}  // namespace

// ---- faction variables -------------------------------------------------------------------------

void TFaction::GetFacVarKeys(std::string& Text) const {
  Text.clear();
  // Each key is followed by a bar, the last one too, so splitting the text yields an empty piece
  // at the end.
  for (int32_t I = 0; I < FacVars.Count(); ++I) Text += FacVars.GetKeyFromIndex(I) + "|";
}

int32_t TFaction::GetFacVar(const std::string& Key) const {
  // "XXX" is no variable of its own: it stands for the sum of all variables, here and in
  // AddFacVar. The sum is kept in 64 bits and clamped at the end, so large values cannot wrap.
  if (Key == "XXX") {
    int64_t Sum = 0;
    for (int32_t I = 0; I < FacVars.Count(); ++I) Sum += FacVars.GetIntValue(FacVars.GetKeyFromIndex(I), 0, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(Sum, INT32_MIN, INT32_MAX));
  }
  return FacVars.GetIntValue(Key, 0, 0);
}

void TFaction::AddFacVar(const std::string& Key, int32_t Delta) {
  if (Key != "XXX") {
    FacVars.AddIntValues(Key, {Delta}, true);
    return;
  }
  const int32_t Sum = GetFacVar("XXX");
  // Without a positive sum there are no proportions to share by, and the division below would have
  // a zero or negative divisor.
  if (Sum <= 0) return;
  // All shares are worked out before any is written, so each one rests on the values that made up
  // Sum.
  std::vector<std::pair<std::string, int32_t>> Shares;
  for (int32_t I = 0; I < FacVars.Count(); ++I) {
    const std::string K = FacVars.GetKeyFromIndex(I);
    // Each variable receives Delta in proportion to its value: 30 and 10 with a Delta of 20 get 15
    // and 5. Each share is rounded alone, so the total may miss Delta; three variables of 1 with a
    // Delta of 1 get nothing.
    Shares.emplace_back(K, RoundHalfEven(static_cast<double>(FacVars.GetIntValue(K, 0, 0)) * Delta / Sum));
  }
  for (const auto& [K, Share] : Shares)
    if (Share != 0) FacVars.AddIntValues(K, {Share}, true);
}

// ---- redeployments -----------------------------------------------------------------------------

int32_t TFaction::GetMaxRedeployments() const {
  // Either setting being nonzero is enough. It raises the limit in every case but 2, which gives 3
  // to both sorts of faction.
  const bool Computer = IntLine[ilAILevel] != 0 || AILevel != 0;
  switch (Redeployment) {
    case 1: return Computer ? 3 : 1;
    case 2: return 3;
    case 3: return Computer ? 6 : 3;
    default: return Computer ? 3 : 0;
  }
}

// Three kinds of unit pass: a single element of the listed families, a support-only unit without
// leader holding exactly one such element, and a leader-only unit without command tag.
bool TFaction::CanRedeployUnit(const TUnit* Unit) const {
  if (!Unit) return false;
  const auto Redeployable = [](const TSubUnit& E) {
    const TModel* M = E.GetModel();
    const int32_t F = M ? M->Family : -1;
    return F == 11 || F == 74 || F == 75 || F == 76;
  };
  if (Unit->Count() == 1 && Redeployable(*Unit->Get(0))) return true;
  int32_t N = 0;
  // The count must be exactly one, so two such elements in a unit fail this route even if all the
  // rest is support.
  for (const auto& E : *Unit)
    if (Redeployable(*E)) ++N;
  if (N == 1 && Unit->IsSupportOnly() && !Unit->HasLeader()) return true;
  return Unit->IsLeaderOnly() && !Unit->HasCommandTag();
}

// ---- automatic raise ---------------------------------------------------------------------------

int32_t TFaction::GetAutoRaiseMax(int32_t UnitDef) const { return DismissKeys.GetValue(UnitDef); }

// DismissList runs parallel to DismissKeys by index. It may be shorter, in which case the missing
// entries read as 0.
int32_t TFaction::GetAutoRaiseDismiss(int32_t UnitDef) const {
  const int32_t I = DismissKeys.IndexOfKey(UnitDef);
  return I >= 0 && I < DismissList.Count() ? DismissList.GetInt(I) : 0;
}

void TFaction::SetAutoRaise(int32_t UnitDef, int32_t Max, int32_t Dismiss) {
  int32_t I = DismissKeys.IndexOfKey(UnitDef);
  if (I < 0) {
    I = DismissKeys.Add(UnitDef, Max);
  } else {
    DismissKeys.IntValues.SetInt(I, Max);
  }
  while (DismissList.Count() <= I) DismissList.AddInt(0);
  DismissList.SetInt(I, Dismiss);
}

void TFaction::ChgAutoRaise(int32_t UnitDef, int32_t DeltaMax, int32_t DeltaDismiss) {
  const int32_t I = DismissKeys.IndexOfKey(UnitDef);
  const int32_t Max = (I < 0 ? 0 : GetAutoRaiseMax(UnitDef)) + DeltaMax;
  const int32_t Dismiss = (I < 0 ? 0 : GetAutoRaiseDismiss(UnitDef)) + DeltaDismiss;
  // Only a negative maximum removes the entry; 0 is kept as a setting. From 2, a change of -2
  // leaves an entry of 0, while -3 deletes it.
  if (Max < 0) {
    if (I >= 0) {
      DismissKeys.Delete(I);
      // Both lists must lose the same index, otherwise the dismiss values of later definitions
      // would shift onto the wrong keys.
      if (I < DismissList.Count()) DismissList.Delete(I);
    }
    return;
  }
  SetAutoRaise(UnitDef, Max, Dismiss);
}

// ---- unit counts -------------------------------------------------------------------------------

void TFaction::RecountUnitTypes() {
  BuildHeldUnitList(*this);
  UnitTypeCounts.assign(static_cast<size_t>(ListUnitDefs ? ListUnitDefs->Count() : 0), 0);
  const auto Count = [this](int32_t Def) {
    // The range test also drops the -1 that a combined entry without definition yields.
    if (Def >= 0 && Def < static_cast<int32_t>(UnitTypeCounts.size())) ++UnitTypeCounts[static_cast<size_t>(Def)];
  };
  for (TUnit* U : UnitList) {
    Count(U->UnitType);
    // Units merged into this one still count under their own definitions, in addition to the type
    // of the unit that holds them.
    for (int32_t I = 0; I < U->GetCombinedCount(); ++I) {
      std::string Name, Elements, Titled;
      Count(U->GetCombinedEntry(I, Name, Elements, Titled));
    }
  }
}

// Without Recount the answer is as old as the last RecountUnitTypes; callers that pass false
// depend on a recount made earlier.
int32_t TFaction::GetUnitTypeCount(int32_t UnitDef, bool Recount) {
  if (Recount) RecountUnitTypes();
  return UnitDef >= 0 && UnitDef < static_cast<int32_t>(UnitTypeCounts.size())
             ? UnitTypeCounts[static_cast<size_t>(UnitDef)]
             : 0;
}

namespace {
// Ascending construction lag; units of equal lag keep their stack order.
void SortByConstructionLag(std::vector<TUnit*>& List) {
  std::stable_sort(List.begin(), List.end(),
                   [](const TUnit* A, const TUnit* B) { return CompareConstructionLag(A, B) < 0; });
}
}  // namespace

// The list borrows its pointers: the units stay owned by their stacks, so it must not outlive a
// change to them.
void TFaction::GetUnitsUnderConstruction(std::vector<TUnit*>& List) {
  List.clear();
  for (const auto& G : Groups)
    for (const auto& U : *G)
      if (U->IsUnderConstruction()) List.push_back(U.get());
  SortByConstructionLag(List);
}

void TFaction::GetUnitBuildRequests(std::vector<TUnit*>& List) {
  List.clear();
  for (const auto& G : Groups)
    for (const auto& U : *G)
      if (U->IsPaymentPending()) List.push_back(U.get());
  SortByConstructionLag(List);
}

int32_t TFaction::GetBuildWeightInUse(int32_t RegionUID, int32_t Category) {
  if (!Regions.Fetch(RegionUID, false)) return 0;
  int32_t Sum = 0;
  for (const auto& G : Groups) {
    // A stack is matched by its StartSubSpace, and all its units under construction then weigh on
    // that region.
    if (G->StartSubSpace != RegionUID) continue;
    for (const auto& U : *G) {
      const TUnitDef* D = U->GetUnitDef();
      if (!D || !U->IsUnderConstruction()) continue;
      // Category -1 sums the weight of all categories.
      if (Category != -1 && D->GetBuildCategory() != Category) continue;
      Sum += D->BuildWeight;
    }
  }
  return Sum;
}

// ---- force pool --------------------------------------------------------------------------------

// The sum is held within the 32-bit range: scripts may give any amount.
void TFaction::AddUnitPool(int32_t UnitDef, int32_t Delta) {
  const int64_t Sum = static_cast<int64_t>(UnitPools.GetValue(UnitDef)) + Delta;
  UnitPools.SetValue(UnitDef, static_cast<int32_t>(std::clamp<int64_t>(Sum, INT32_MIN, INT32_MAX)), false, true);
}

bool TFaction::TransferUnitPool(int32_t From, int32_t To, int32_t Amount) {
  const int32_t Taken = TakeFromPool(UnitPools, From, Amount);
  // Nothing is credited unless something was taken, so an absent source leaves the target pool
  // untouched.
  if (Taken < 1) return false;
  AddUnitPool(To, Taken);
  return true;
}

int32_t TFaction::GetUnitPoolSize(int32_t UnitDef) const {
  int32_t Base = 0;
  // A definition without a pool entry stays at 0 whatever the modifiers say, since they only scale
  // a base.
  if (!UnitPools.TryGetValue(UnitDef, Base)) return 0;
  // Scale is a percentage around 100, moved by modifier 163 for the unit's family and by how far
  // imperialism lies from its neutral value.
  const int32_t Scale = FM_GetFacModValue(163, FamilyOfDef(UnitDefOf(UnitDef))) +
                        (GetImperialism() - rulerNoChangeValue) * rulerChangeUnitToForcePool + 100;
  // A base of 6 at scale 125 gives 7.5, rounded to 8; a base of 7 at 150 gives 10.5, rounded to
  // the even 10. The cap of 999 doubles as the mark for an unlimited pool.
  return std::min(RoundHalfEven(static_cast<double>(Base) * Scale / 100.0), 999);
}

void TFaction::GetAvailableUnitDefs(TDoubleList& List) {
  List.Clear();
  TRegionCmns* Cmns = CmnsOf(*this);
  for (int32_t I = 0; I < UnitPools.Count(); ++I) {
    const int32_t Def = UnitPools.Keys.GetInt(I);
    const int32_t Size = GetUnitPoolSize(Def);
    // An unlimited pool stays at 999 instead of shrinking with the units owned. Other pools
    // subtract the count of the last recount, so call RecountUnitTypes first if units have
    // changed.
    const int32_t Left = Size == 999 ? 999 : Size - GetUnitTypeCount(Def, false);
    if (Left <= 0) continue;
    const TUnitDef* D = UnitDefOf(Def);
    // A definition tied to an area is offered only when the faction owns at least one region of
    // it; an area that cannot be found counts as not owned.
    if (D && D->Area >= 0) {
      const TArea* A = Areas && D->Area < Areas->Count() ? Areas->Get(D->Area) : nullptr;
      bool Owned = false;
      for (int32_t R = 0; A && Cmns && R < A->GetRegionCount() && !Owned; ++R) {
        const int32_t Region = A->GetRegion(R);
        Owned = Region >= 0 && Region < Cmns->Count() && Cmns->Get(Region)->Owner == this;
      }
      if (!Owned) continue;
    }
    List.Add(Def, Left);
  }
}

void TFaction::GetForcePoolUsage(int32_t& A, int32_t& B) {
  TDoubleList Available;
  GetAvailableUnitDefs(Available);
  double SumA = 0, SumB = 0;
  int32_t NA = 0, NB = 0;
  for (int32_t I = 0; I < Available.Count(); ++I) {
    const int32_t Def = Available.Keys.GetInt(I);
    const TUnitDef* D = UnitDefOf(Def);
    // Unlimited pools are passed over because 999 left would drag the average towards zero.
    if (!D || GetUnitPoolSize(Def) == 999 || !D->HasNonSupportModel()) continue;
    const int32_t Left = Available.GetValue(Def);
    // The ratio compares units owned with units still to raise, not with the whole pool: 6 owned
    // and 3 left give 200, so results above 100 are normal.
    const double V = static_cast<double>(GetUnitTypeCount(Def, false)) / std::max(1, Left) * 100.0;
    // A averages model kind 0 and B every other kind. With no definition in a group, the divisor
    // of 1 below makes its result 0.
    if (D->GetModelKind() == 0) {
      SumA += V;
      ++NA;
    } else {
      SumB += V;
      ++NB;
    }
  }
  A = RoundHalfEven(SumA * 100.0 / std::max(1, NA) / 100.0);
  B = RoundHalfEven(SumB * 100.0 / std::max(1, NB) / 100.0);
}

// ---- unit costs --------------------------------------------------------------------------------

void TFaction::GetModelCost(const TModel* Model, TAssetVector& Cost) const {
  Cost = TAssetVector();
  if (!Model) return;
  Cost = Model->Cost;
  const int32_t F = Model->Family;
  // Reading a stock may first fold an older record's line into it; nothing else changes.
  const int32_t Inflation = const_cast<TFaction*>(this)->GetAssetStock(astInflation);
  // Inflation is added to the money first, so the percentage of modifier 82 works on the inflated
  // price.
  const int32_t Money = AddPercent(Cost[astMoney], Inflation);
  // The floor at 0 here and below keeps a modifier under -100 from turning a cost into a gain.
  Cost[astMoney] = std::max(0, RoundHalfEven((FM_GetFacModValue(82, F) + 100.0) * Money / 100.0));
  // The flat modifier 84 is added before the percentage 83 applies: 30 days with +6 and -50
  // percent become 18, not 21.
  Cost[astDay] = std::max(0, RoundHalfEven((FM_GetFacModValue(83, F) + 100.0) *
                                           (Cost[astDay] + FM_GetFacModValue(84, F)) / 100.0));
  Cost[astGoods] = std::max(0, RoundHalfEven((FM_GetFacModValue(85, F) + 100.0) * Cost[astGoods] / 100.0));
}

void TFaction::GetUnitDefCost(int32_t UnitDef, TAssetVector& Cost) const {
  Cost = TAssetVector();
  const TUnitDef* D = UnitDefOf(UnitDef);
  if (!D || !Models) return;
  int32_t Days = 0;
  for (int32_t I = 0; I < D->ModelTypes.Count(); ++I) {
    // The keys are model indexes and the values say how many of that model the unit has; indexes
    // outside the model list are skipped.
    const int32_t M = D->ModelTypes.Keys.GetInt(I);
    const int32_t N = D->ModelTypes.IntValues.GetInt(I);
    if (M < 0 || M >= Models->Count()) continue;
    TAssetVector One;
    GetModelCost(Models->Get(M), One);
    for (int32_t K = 0; K < N; ++K)
      for (size_t S = 0; S < Cost.Items.size(); ++S) Cost[S] += One[S];
    // The longest model time counts instead of the sum: two models of 20 days and one of 30 make a
    // unit of 30 days.
    Days = std::max(Days, One[astDay]);
  }
  // Overwrites the day total that the loop added up along with the other assets.
  Cost[astDay] = Days;
}

void TFaction::GetUnitDefCostList(int32_t UnitDef, TDoubleList& List) const {
  TAssetVector Cost;
  GetUnitDefCost(UnitDef, Cost);
  AssetsToMerchList(Cost, List, true);
}

int32_t TFaction::CountRailRegions() {
  TRegionCmns* Cmns = CmnsOf(*this);
  if (!Cmns) return 0;
  int32_t N = 0;
  for (int32_t R = 0; R < Cmns->Count(); ++R) {
    const TRegionCmn* C = Cmns->Get(R);
    if (C->TransportLvl != 3 && C->TransportLvl != 4) continue;
    TRegion* V = Regions.Fetch(R, false);
    // Only a region that the faction has a view of can be excluded here, and only if it holds no
    // structure and allied control is below 25. A region without a view still counts.
    if (V && V->RegionStructures->Count() == 0 && V->GetAlliedControl() < 25) continue;
    ++N;
  }
  return N;
}

// ---- the raise check ---------------------------------------------------------------------------

namespace {

// The largest parameter of the structure attribute Tag over the view's structures (an entry
// without a number counts 1); 0 when none has it.
int32_t LargestAttribute(const TRegion& V, const std::string& Tag) {
  int32_t Best = 0;
  for (int32_t I = 0; I < V.RegionStructures->Count(); ++I) {
    const TStrucDef* D = V.RegionStructures->Get(I)->GetStrucDef();
    if (!D || !D->HasAttribute(Tag)) continue;
    const std::string P = D->GetAttributeParam(Tag, 1);
    // Taking the largest value lets one advanced structure satisfy every lower demand made of the
    // same tag.
    Best = std::max(Best, P.empty() ? 1 : StrToIntSafe(P, true, 0));
  }
  return Best;
}

}  // namespace

// Returns 0 when the unit may be raised, otherwise the number of the first test that fails. The
// order of the tests therefore decides which reason is reported when several apply.
int32_t TFaction::CheckUnitBuildRegion(int32_t RegionUID, int32_t UnitDef) {
  const TUnitDef* D = UnitDefOf(UnitDef);
  // The count comes from the last recount, so units raised since then are not yet held against the
  // pool.
  if (!D || GetUnitPoolSize(UnitDef) - GetUnitTypeCount(UnitDef, false) <= 0) return 1;
  TRegionDefs* Map = GetRegionDefs();
  if (!Map || Map->IsWater(RegionUID)) return 2;
  TRegionCmn* C = CmnOf(*this, RegionUID);
  if (!C || C->BlockState != 0) return 3;
  const int32_t Rule = D->RaiseRule;
  // Rule 5 is the exception to several tests: it needs neither ownership nor freedom from siege,
  // but it refuses a region with a city further down.
  if (C->Owner != this && Rule != 5) return 4;
  TRegion* V = Regions.Fetch(RegionUID, false);
  if (!V || V->GetAlliedControl() < bldMinControlBuildUnit) return 5;
  if (V->GetLoyalty() < bldMinLoyaltyBuildUnit) return 6;
  if (V->IsBesieged(true) && Rule != 5) return 7;
  const int32_t Category = D->GetBuildCategory();
  // Units already under construction use up the region's capacity for this category. With a
  // capacity of 10 and 7 in use, a weight of 3 still fits and 4 is refused.
  if (V->GetBuildWeight(Category) < GetBuildWeightInUse(RegionUID, Category) + D->BuildWeight) return 8;
  const auto InArea = [](int32_t Area, int32_t Region) {
    return Area >= 0 && Areas && Area < Areas->Count() && Areas->Get(Area)->HasRegion(Region);
  };
  // The alternative area is a second chance: the region is refused only if it lies in neither. A
  // definition with a negative Area skips the test altogether.
  if (D->Area >= 0 && !InArea(D->Area, RegionUID) && (D->AltArea == -1 || !InArea(D->AltArea, RegionUID)))
    return 9;
  const bool City = V->GetCity() != nullptr;
  const bool Harbor = V->GetHarbor() != nullptr;
  // A depot is the structure kind 3 of the structure definitions (4 is a production site).
  const bool Depot = V->GetDepot() != nullptr;
  if (Rule == 0 && !City) return 10;
  if (Rule == 1 && !Harbor) return 11;
  if (Rule == 5 && City) return 12;
  if (Rule == 7 && !IsCapitalRegion(RegionUID)) return 13;
  if (Rule == 4) {
    TRegionCmns* Cmns = CmnsOf(*this);
    if (!Cmns || Cmns->GetRegionValue(this, RegionUID, false) == 0) return 14;
  }
  // Supply production in the region can stand in for a depot; rule 3 below asks for a harbor as
  // well.
  if (Rule == 2 && !Depot && C->WSUProd == 0) return 15;
  if (Rule == 3 && (!Harbor || (!Depot && C->WSUProd == 0))) return 16;
  if (Rule >= 8 && Rule <= 31) {
    // The rule packs two numbers, four rules to each N. Rule 14 gives N = 2 and K = 3, so some
    // structure must carry *BuildUnitType2_3* with a parameter of at least 3; rules 8 and 31 give
    // 1_1 and 6_4.
    const int32_t N = Rule / 4 - 1;
    const int32_t K = Rule % 4 + 1;
    const std::string Tag = "*BuildUnitType" + std::to_string(N) + "_" + std::to_string(K) + "*";
    if (LargestAttribute(*V, Tag) < K) return 17;
  }
  // The cost is worked out only for a region without population, where any need for conscripts
  // rules the unit out.
  if (rulSocialMode > 0 && C->PopTotal == 0) {
    TAssetVector Cost;
    GetUnitDefCost(UnitDef, Cost);
    if (Cost[astConscript] != 0) return 18;
  }
  return 0;
}

// ---- structure pool and counts -----------------------------------------------------------------

void TFaction::AddStrucPool(int32_t Def, int32_t Delta) { StructurePool.SetValue(Def, Delta, true, true); }

bool TFaction::TransferStrucPool(int32_t From, int32_t To, int32_t Amount) {
  const int32_t Taken = TakeFromPool(StructurePool, From, Amount);
  if (Taken < 1) return false;
  AddStrucPool(To, Taken);
  return true;
}

// Definitions of one family share their pool, so the entries of all its members are summed. The
// cap of 999 is what GetStrucsLeft reads as unlimited.
int32_t TFaction::GetStrucPoolOfFamily(int32_t Def) const {
  const TStrucDef* D = StrucDefOf(Def);
  if (!D) return 0;
  int64_t Sum = 0;
  for (int32_t I = 0; I < StructurePool.Count(); ++I) {
    const TStrucDef* E = StrucDefOf(StructurePool.Keys.GetInt(I));
    if (E && E->Family == D->Family) Sum += StructurePool.IntValues.GetInt(I);
  }
  return static_cast<int32_t>(std::min<int64_t>(Sum, 999));
}

void TFaction::RecountStructures() {
  const size_t N = static_cast<size_t>(StrucDefs ? StrucDefs->Count() : 0);
  StrucDefCounts.assign(N, 0);
  // The family table has the size of the definition list and is indexed by family number; a family
  // beyond that size is not counted.
  StrucFamilyCounts.assign(N, 0);
  for (const auto& V : Regions)
    for (int32_t I = 0; I < V->RegionStructures->Count(); ++I) {
      const TStructure* S = V->RegionStructures->Get(I);
      const TStrucDef* D = S->GetStrucDef();
      if (!D) continue;
      if (S->StrucDefUID >= 0 && static_cast<size_t>(S->StrucDefUID) < N) ++StrucDefCounts[static_cast<size_t>(S->StrucDefUID)];
      // A structure counts twice, once for its own definition and once for its family, so both
      // kinds of question are answered from one walk.
      if (D->Family >= 0 && static_cast<size_t>(D->Family) < N) ++StrucFamilyCounts[static_cast<size_t>(D->Family)];
    }
}

int32_t TFaction::CountStructures(int32_t Def, bool ByFamily, bool Recount) {
  if (Recount) RecountStructures();
  const TStrucDef* D = StrucDefOf(Def);
  if (ByFamily) {
    // Def still names a definition here; its family picks the counter. An unknown definition or a
    // family outside the table gives 0.
    if (!D || D->Family < 0 || static_cast<size_t>(D->Family) >= StrucFamilyCounts.size()) return 0;
    return StrucFamilyCounts[static_cast<size_t>(D->Family)];
  }
  return Def >= 0 && static_cast<size_t>(Def) < StrucDefCounts.size() ? StrucDefCounts[static_cast<size_t>(Def)] : 0;
}

int32_t TFaction::GetStrucsLeft(int32_t Def) {
  const int32_t Pool = GetStrucPoolOfFamily(Def);
  if (Pool == 999) return 999;
  // Pool and count both cover the whole family, so building one member lowers what is left for the
  // others. The count is that of the last recount, and a surplus of structures reads as 0.
  return std::max(0, Pool - CountStructures(Def, true, false));
}

TStructure* TFaction::FindStructure(int32_t StrucUID) const {
  for (const auto& V : Regions)
    if (TStructure* S = V->GetStrucByUID(StrucUID)) return S;
  // Null means that none of the faction's region views holds the UID.
  return nullptr;
}

void TFaction::GetAllStructures(std::vector<TStructure*>& List) const {
  List.clear();
  for (const auto& V : Regions)
    for (int32_t I = 0; I < V->RegionStructures->Count(); ++I) List.push_back(V->RegionStructures->Get(I));
}

void TFaction::GetStrucBuildRequests(std::vector<TStructure*>& List) const {
  GetAllStructures(List);
  // The list borrows its pointers, so erasing an entry only drops it from the list and leaves the
  // structure itself alone.
  List.erase(std::remove_if(List.begin(), List.end(), [](TStructure* S) { return !S->IsConstructionPending(); }),
             List.end());
}

void TFaction::GetStrucUpgradeRequests(std::vector<TStructure*>& List) const {
  GetAllStructures(List);
  List.erase(std::remove_if(List.begin(), List.end(),
                            [](TStructure* S) { return S->UpgradeOrder != 1 && S->UpgradeOrder != 2; }),
             List.end());
}

int32_t TFaction::GetStrucMinControl(int32_t Def) const {
  const TStrucDef* D = StrucDefOf(Def);
  return D ? D->MinControl : 0;
}

bool TFaction::HasGeneration(const std::string& Text) const { return IsObsoleteStrucGen(Text); }

bool TFaction::CanSpecialUpgrade(int32_t Def) const {
  const TStrucDef* D = StrucDefOf(Def);
  // A target below -1 is what marks a special upgrade; plain -1 means no target, as in
  // UpgradeCost.
  return D && (D->UpgradeTo1 < -1 || D->UpgradeTo2 < -1) && HasGeneration(D->Generation);
}

// ---- structure costs ---------------------------------------------------------------------------

void TFaction::GetStrucBuildCost(int32_t Def, TAssetVector& Cost) const {
  Cost = TAssetVector();
  const TStrucDef* D = StrucDefOf(Def);
  if (!D) return;
  Cost = D->BuildCost;
  const int32_t Ruler = (GetRulerValue() - rulerNoChangeValue) * rulerChangeStrucCosts;
  const int32_t Scale = FM_GetFacModValue(200, D->Family) + Ruler + 100;
  // The percentage covers all assets, the days included. At exactly 100 the stored integers are
  // left as they are.
  if (Scale != 100)
    for (int32_t& A : Cost.Items) A = RoundHalfEven(static_cast<double>(A) * Scale / 100.0);
  const int32_t DayScale = FM_GetFacModValue(201, D->Family) + Ruler + 100;
  // This works on days that the loop above has already scaled: 40 days at 150 percent become 60,
  // and a DayScale of 50 then makes them 30.
  if (DayScale != 100) Cost[astDay] = RoundHalfEven(static_cast<double>(DayScale) * Cost[astDay] / 100.0);
}

void TFaction::GetStrucBuildCostList(int32_t Def, TDoubleList& List) const {
  TAssetVector Cost;
  GetStrucBuildCost(Def, Cost);
  AssetsToMerchList(Cost, List, true);
}

namespace {
void UpgradeCost(const TFaction& F, int32_t Def, int32_t Target, TDoubleList& List) {
  List.Clear();
  if (Target == -1) return;
  // Half of the old structure's cost is refunded by default. Modifier 192 shifts that share, held
  // between nothing and the full cost.
  const int32_t Refund = std::clamp(F.FM_GetFacModValue(192) + 50, 0, 100);
  F.GetStrucBuildCostList(Target, List);
  TDoubleList Own;
  F.GetStrucBuildCostList(Def, Own);
  for (int32_t I = 0; I < Own.Count(); ++I) {
    const int32_t Refunded = RoundHalfEven(static_cast<double>(Refund) * Own.IntValues.GetInt(I) / 100.0);
    // The refund is subtracted from the target's cost per asset: a target of 200 and an old cost
    // of 100 at 50 percent leave 150. Both costs carry the faction's current modifiers.
    List.SetValue(Own.Keys.GetInt(I), -Refunded, true, false);
  }
}
}  // namespace

void TFaction::GetStrucUpgradeTo1Cost(int32_t Def, TDoubleList& List) const {
  const TStrucDef* D = StrucDefOf(Def);
  UpgradeCost(*this, Def, D ? D->UpgradeTo1 : -1, List);
}

void TFaction::GetStrucUpgradeTo2Cost(int32_t Def, TDoubleList& List) const {
  const TStrucDef* D = StrucDefOf(Def);
  UpgradeCost(*this, Def, D ? D->UpgradeTo2 : -1, List);
}

// ---- the build check ---------------------------------------------------------------------------

int32_t TFaction::CheckStrucBuildRegion(int32_t RegionUID, int32_t Def) {
  const TStrucDef* D = StrucDefOf(Def);
  // Two conditions on the pool: the family must have structures left, and this very definition
  // must have an entry. A sibling's entry alone does not allow building it.
  if (!D || GetStrucsLeft(Def) <= 0 || !StructurePool.ContainsKey(Def)) return 1;
  TRegionDefs* Map = GetRegionDefs();
  if (!Map || Map->IsWater(RegionUID)) return 2;
  if (D->IsHarbor && !Map->IsCoastal(RegionUID)) return 20;
  TRegionCmn* C = CmnOf(*this, RegionUID);
  TRegionCmns* Cmns = CmnsOf(*this);
  if (!C || C->BlockState != 0) return 3;
  if (D->IsExclusive && C->Owner != this) return 4;
  TRegion* V = Regions.Fetch(RegionUID, true);
  if (!D->CanDuplicate)
    for (int32_t I = 0; C->Structures && I < C->Structures->Count(); ++I) {
      const TStrucDef* E = C->Structures->Get(I)->GetStrucDef();
      // The comparison is by Kind, so a different definition of the same kind also blocks the
      // site, whoever owns it.
      if (E && E->Kind == D->Kind) return 21;
    }
  // Equal control passes; only a stronger enemy share refuses the site.
  if (Cmns->GetEnemyControl(this, RegionUID) > V->GetAlliedControl()) return 5;
  if (V->IsBesieged(true) || (!D->AllowEnemyPresence && Cmns->HasHostileGroups(RegionUID, false))) return 7;
  // A region without owner passes this test, as does one owned by an ally or an accepted kind of
  // faction.
  if (C->Owner && !IsAllyOrKind23(C->Owner)) return 22;
  if (V->ColonialPen < D->MinCP) return 25;
  if (C->Development < D->MinDev) return 24;
  if (C->Development > D->MaxDev) return 23;
  if (D->HasAttribute("*StrucNeed*")) {
    // The parameter of *StrucNeed* is itself the name of an attribute, which at least one
    // structure already in the region must carry.
    const std::string Need = D->GetAttributeParam("*StrucNeed*", 1);
    bool Found = false;
    for (int32_t I = 0; C->Structures && I < C->Structures->Count() && !Found; ++I) {
      const TStrucDef* E = C->Structures->Get(I)->GetStrucDef();
      Found = E && E->HasAttribute(Need);
    }
    if (!Found) return 17;
  }
  if (D->SubKind == 3 && !Cmns->GetCity(RegionUID)) return 26;
  const int32_t T = C->TransportLvl;
  // The two railroad tags are successive steps: the first is refused where transport already has
  // one of the listed levels, the second is accepted only at level 3.
  if (D->HasAttribute("*Railroad1*") && (T == 3 || T == 4 || T == 131 || T == 132)) return 27;
  if (D->HasAttribute("*Railroad2*") && T != 3) return 27;
  if (D->ResourceNeed != -1) {
    int32_t Same = 0;
    for (int32_t I = 0; C->Structures && I < C->Structures->Count(); ++I) {
      const TStrucDef* E = C->Structures->Get(I)->GetStrucDef();
      if (E && E->ResourceNeed == D->ResourceNeed) ++Same;
    }
    // Each structure with the same resource need occupies one site: with 2 sites, a third
    // structure is refused. A region without sites for the resource refuses the first one.
    if (Same >= C->ResSites.GetValue(D->ResourceNeed)) return 19;
  }
  // Refused only when both groups are absent; either one present is enough, whichever of the two
  // classes the structure employs.
  if (D->PopClasses[1] + D->PopClasses[2] > 0 && C->PopPeasants == 0 && C->PopWorkers == 0) return 18;
  return 0;
}

void TFaction::CountUnitsPerDef() { RecountUnitTypes(); }

void TFaction::CountStructures() { RecountStructures(); }

void TFaction::GetPoolFillRatios(int32_t& Land, int32_t& Naval) {
  double SumLand = 0, SumNaval = 0;
  int32_t NLand = 0, NNaval = 0;
  for (int32_t I = 0; I < UnitPools.Count(); ++I) {
    const int32_t Def = UnitPools.Keys.GetInt(I);
    const TUnitDef* D = UnitDefOf(Def);
    if (!D) continue;
    const int32_t Wanted = GetUnitPoolSize(Def);
    const int32_t Owned = GetUnitTypeCount(Def, false);
    // Full pools are left out of the average, which also keeps the divisor below above zero.
    if (Wanted <= Owned) continue;
    // Owned units are set against the missing ones: 6 owned of 8 wanted give 300, and 4 of 8 give
    // 100.
    const double Ratio = static_cast<double>(Owned) * 100.0 / (static_cast<double>(Wanted) - Owned);
    const int32_t Kind = D->GetModelKind();
    if (Kind == 0) {
      SumLand += Ratio;
      ++NLand;
    } else if (Kind == 2) {
      SumNaval += Ratio;
      ++NNaval;
    }
  }
  // With no pool left to fill, the sum of 0 over the divisor of 1 gives 0, so a zero can mean full
  // pools as well as empty ones.
  Land = RoundHalfEven(SumLand / std::max(1, NLand));
  Naval = RoundHalfEven(SumNaval / std::max(1, NNaval));
}
