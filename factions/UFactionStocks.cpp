// The faction's stock: one entry per merchandise held, the named asset stocks over it (with
// the record's legacy lines), payments by merchandise list and by asset record, and the
// intrinsic production that needs no production site.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>

#include "core/UGlobTypes.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "database/UEcoModule.h"
#include "database/UFactionDef.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- faction stocks and production ----

namespace {

constexpr int32_t InflationFloor = -90;

bool IsAssetMerch(int32_t MerchUID, int32_t Tag) {
  return MerchUID >= 0 && AssetMerchandiseUID[Tag] == MerchUID;
}

// The record's integer line that older saves kept each asset slot in; -1 none.
int32_t LegacyLine(int32_t Slot) {
  switch (Slot) {
    case astMoney: return 3;
    case astInflation: return 4;
    case astVP: return 13;
    case astRailPool: return 18;
    case astRiverPool: return 19;
    case astMorale: return 23;
    case astConscript: return 24;
    case astWSU: return 25;
    case astForeignEntry: return 26;
    case astCapital: return 31;
    case astSteel: return 32;
    case astCoal: return 33;
    case astGoods: return 34;
    case astMineral: return 35;
    case astRare: return 36;
    case astOil: return 37;
    case astDiplomat: return 38;
    case astOfficer: return 39;
    case astEngagementPts: return 40;
    default: return -1;
  }
}

// Slots 23 to 26 are paid from integer lines 41 to 44.
constexpr int32_t PHAssetLine = 41;

}  // namespace

namespace {

// The merchandise list of the faction's world; nil in a world without one.
const TMerchandises* MerchandisesOf(const TFaction& F) {
  const TWorld* W = F.GetWorld();
  return W ? W->GetMerchandises() : nullptr;
}

// A merchandise UID the stock may take: inside the merchandise list, or any UID from 0 on
// in a world without one.
bool ValidMerch(const TFaction& F, int32_t MerchUID) {
  if (MerchUID < 0) return false;
  const TMerchandises* M = MerchandisesOf(F);
  return !M || MerchUID < M->Count();
}

}  // namespace

int32_t TFaction::GetResource(int32_t MerchUID) const { return Resources.GetValue(MerchUID); }

void TFaction::SetResource(int32_t MerchUID, int32_t Value) {
  if (!ValidMerch(*this, MerchUID)) {
    Log({"TFaction.ChangeResource", "Erroneous UID:", MerchUID}, sevError);
    return;
  }
  const bool Inflation = IsAssetMerch(MerchUID, atInflation);
  if (Inflation) Value = std::max(Value, InflationFloor);
  const bool KeepAnySign = Inflation || IsAssetMerch(MerchUID, atVP) || IsAssetMerch(MerchUID, atFE);
  Resources.SetValue(MerchUID, Value, false, !KeepAnySign);
}

void TFaction::ChangeResource(int32_t MerchUID, int32_t Delta) {
  if (!ValidMerch(*this, MerchUID)) {
    Log({"TFaction.ChangeResource", "Erroneous UID:", MerchUID}, sevError);
    return;
  }
  const bool Inflation = IsAssetMerch(MerchUID, atInflation);
  // One search for the entry serves the reading and the writing (the trade changes a stock
  // per transaction).
  const int32_t I = Resources.IndexOfKey(MerchUID);
  int32_t V = Clamp32(static_cast<int64_t>(I < 0 ? 0 : Resources.IntValues.GetInt(I)) + Delta);
  // Inflation and victory points keep any value; any other entry at 0 or below leaves, and a
  // missing one is not made by a delta of 0 or below.
  const bool KeepAnyValue = Inflation || IsAssetMerch(MerchUID, atVP);
  if (Inflation) V = std::max(V, InflationFloor);
  if (I < 0) {
    if (KeepAnyValue || V >= 1) Resources.Add(MerchUID, V);
  } else if (!KeepAnyValue && V < 1) {
    Resources.Delete(I);
  } else {
    Resources.IntValues.SetInt(I, V);
  }
}

void TFaction::ChangeResourceInArea(int32_t MerchUID, int32_t Delta, int32_t) {
  ChangeResource(MerchUID, Delta);
}

void TFaction::AddResList(const TDoubleList& List, TDoubleList* Target) {
  TDoubleList& T = Target ? *Target : Resources;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const int32_t K = List.Keys.GetInt(I);
    const int64_t Sum = static_cast<int64_t>(T.GetValue(K)) + List.IntValues.GetInt(I);
    T.SetValue(K, Clamp32(Sum), false, true);
  }
}

int32_t TFaction::GetStockValue() const {
  const TMerchandises* M = MerchandisesOf(*this);
  const TWorld* W = GetWorld();
  const TEcoModule* Eco = W ? W->GetEcoModule() : nullptr;
  int64_t Sum = 0;
  for (int32_t I = 0; I < Resources.Count(); ++I) {
    const int32_t K = Resources.Keys.GetInt(I);
    if (!M || K < 0 || K >= M->Count() || !M->Get(K)->CanTrade) continue;
    const int32_t Price = Eco ? Eco->GetPrice(K) : M->Get(K)->Price;
    Sum += static_cast<int64_t>(Resources.IntValues.GetInt(I)) * Price;
  }
  return Clamp32(Sum);
}

namespace {

// Victory points, inflation and days are never short.
bool NeverShort(int32_t MerchUID) {
  return IsAssetMerch(MerchUID, atVP) || IsAssetMerch(MerchUID, atInflation) ||
         IsAssetMerch(MerchUID, atDay);
}

bool CanPayFrom(const TDoubleList& Stock, int32_t MerchUID, int64_t Quantity) {
  if (Quantity <= 0 || NeverShort(MerchUID)) return true;
  int32_t Held = 0;
  return Stock.TryGetValue(MerchUID, Held) && Held >= Quantity;
}

// Every pair in order, each merchandise tested on its running total: paying the list pair
// by pair never takes a stock below 0, even when a merchandise is listed twice.
bool CanPayListFrom(const TDoubleList& Stock, const TDoubleList& List) {
  std::map<int32_t, int64_t> Running;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const int32_t K = List.Keys.GetInt(I);
    const int32_t Q = List.IntValues.GetInt(I);
    // An inflation cost raises inflation; it is never short.
    int64_t& R = Running[K];
    R += Q;
    if (Q > 0 && !CanPayFrom(Stock, K, R)) return false;
  }
  return true;
}

}  // namespace

bool TFaction::CanPayResource(int32_t MerchUID, int32_t Quantity) const {
  return CanPayFrom(Resources, MerchUID, Quantity);
}

bool TFaction::CanPayResList(const TDoubleList& List) const {
  return CanPayListFrom(Resources, List);
}

bool TFaction::PayResList(const TDoubleList& List) {
  if (!CanPayResList(List)) return false;
  // Paid whole or not at all: a failure half-way puts the stock back as it was.
  TDoubleList Before;
  Before.Assign(Resources, true);
  try {
    for (int32_t I = 0; I < List.Count(); ++I) {
      const int32_t K = List.Keys.GetInt(I);
      const int32_t Q = List.IntValues.GetInt(I);
      ChangeResource(K, IsAssetMerch(K, atInflation) ? Q : Clamp32(-static_cast<int64_t>(Q)));
    }
  } catch (const std::exception& E) {
    Resources.Assign(Before, true);
    Log({"TFaction.PayResList", "Exception caught:", E.what()}, sevError);
    return false;
  }
  return true;
}

int32_t TFaction::GetFreeResource(int32_t MerchUID) const { return FreeResources.GetValue(MerchUID); }

bool TFaction::CanAffordResource(int32_t MerchUID, int32_t Quantity) const {
  return CanPayFrom(FreeResources, MerchUID, Quantity);
}

bool TFaction::CanAffordResList(const TDoubleList& List) const {
  return CanPayListFrom(FreeResources, List);
}

int32_t TFaction::GetAssetStock(int32_t Slot) {
  if (Slot >= astPHAsset1 && Slot <= astPHAsset4)
    return IntLine[static_cast<size_t>(PHAssetLine + Slot - astPHAsset1)];
  const int32_t M = SlotMerchandiseUID(Slot);
  if (M < 0) return 0;
  const int32_t Line = LegacyLine(Slot);
  if (Line >= 0 && IntLine[static_cast<size_t>(Line)] > 0) {
    // An older record kept the asset in its own line: that value becomes the stock, once.
    const int32_t Pending = IntLine[static_cast<size_t>(Line)];
    IntLine[static_cast<size_t>(Line)] = 0;
    SetResource(M, Pending);
  }
  return GetResource(M);
}

void TFaction::SetForeignEntry(int32_t Value) {
  const int32_t M = SlotMerchandiseUID(astForeignEntry);
  if (M < 0) return;
  int32_t& Pending = IntLine[static_cast<size_t>(LegacyLine(astForeignEntry))];
  if (Pending > 0) {
    const int32_t Added = Pending;
    Pending = 0;
    ChangeResource(M, Added);
  }
  constexpr int32_t Reset = -9999;
  if (Value == Reset) {
    SetResource(M, 0);
    return;
  }
  const int32_t Floor = GetForeignEntryMin(), Cap = GetForeignEntryCap();
  const int32_t Current = GetResource(M);
  if (Current <= Floor || Current >= Cap) return;  // held at its bound
  SetResource(M, std::clamp(Value, Floor, Cap));
}

bool TFaction::IsMajor() const {
  const TFactionDef* D = GetFactionDef();
  return D ? D->IsMajor : true;
}

void TFaction::SetAssetStock(int32_t Slot, int32_t Value) {
  if (Slot >= astPHAsset1 && Slot <= astPHAsset4) {
    IntLine[static_cast<size_t>(PHAssetLine + Slot - astPHAsset1)] = Value;
    return;
  }
  const int32_t M = SlotMerchandiseUID(Slot);
  if (M < 0) return;
  // A legacy line still pending first, so that it cannot come back later.
  const int32_t Line = LegacyLine(Slot);
  if (Line >= 0 && IntLine[static_cast<size_t>(Line)] > 0) GetAssetStock(Slot);
  SetResource(M, Value);
}

void TFaction::ChangeAssetStock(int32_t Slot, int32_t Delta) {
  if (Slot >= astPHAsset1 && Slot <= astPHAsset4) {
    int32_t& L = IntLine[static_cast<size_t>(PHAssetLine + Slot - astPHAsset1)];
    L = Clamp32(static_cast<int64_t>(L) + Delta);
    return;
  }
  const int32_t M = SlotMerchandiseUID(Slot);
  if (M < 0 || Delta == 0) return;
  const int32_t Line = LegacyLine(Slot);
  if (Line >= 0 && IntLine[static_cast<size_t>(Line)] > 0) GetAssetStock(Slot);  // the legacy line first
  ChangeResource(M, Delta);
}

namespace {

constexpr int32_t FactionSlots[] = {astMoney,   astCapital,  astSteel,   astCoal,  astGoods,
                                    astMineral, astRare,     astOil,     astInflation,
                                    astDiplomat, astMorale,  astVP,      astConscript,
                                    astOfficer, astWSU,      astRailPool, astRiverPool,
                                    astEngagementPts, astForeignEntry};
// The stocks that a payment may not take below 0 (money and capital keep the margin).
constexpr int32_t FloorSlots[] = {astSteel,    astCoal,   astGoods,     astMineral, astRare,
                                  astOil,      astDiplomat, astMorale,  astConscript,
                                  astOfficer,  astWSU,    astRailPool,  astRiverPool,
                                  astEngagementPts};

int32_t Slot(const TAssetVector& A, int32_t S) { return A[static_cast<size_t>(S)]; }

}  // namespace

void TFaction::GetAssets(TAssetVector& Assets) {
  for (int32_t S : FactionSlots) Assets[static_cast<size_t>(S)] = GetAssetStock(S);
  for (int32_t S = astPHAsset1; S <= astPHAsset4; ++S)
    Assets[static_cast<size_t>(S)] = GetAssetStock(S);
}

bool TFaction::CanPayAssets(const TAssetVector& Assets, int32_t Margin) {
  auto After = [&](int32_t S) { return static_cast<int64_t>(GetAssetStock(S)) - Slot(Assets, S); };
  if (After(astMoney) < Margin || After(astCapital) < Margin) return false;
  for (int32_t S : FloorSlots)
    if (After(S) < 0) return false;
  for (int32_t S = astPHAsset1; S <= astPHAsset4; ++S)
    if (After(S) < 0) return false;
  // Two slots standing for one merchandise pay from one stock: it must cover their sum.
  std::map<int32_t, int64_t> Totals;
  for (int32_t S : {astMoney, astCapital}) Totals[SlotMerchandiseUID(S)] += Slot(Assets, S);
  for (int32_t S : FloorSlots) Totals[SlotMerchandiseUID(S)] += Slot(Assets, S);
  for (const auto& [M, Total] : Totals) {
    if (M < 0) continue;
    const bool Margined = M == SlotMerchandiseUID(astMoney) || M == SlotMerchandiseUID(astCapital);
    if (static_cast<int64_t>(GetResource(M)) - Total < (Margined ? Margin : 0)) return false;
  }
  return true;
}

bool TFaction::PayAssets(const TAssetVector& Assets, int32_t Margin) {
  if (!CanPayAssets(Assets, Margin)) {
    Log({"TFaction.PayAssets", "The faction (UID/Name)", UID, GetName(),
         "can't have the requested cost substracted to its assets, CanChangeAssets was not "
         "called."},
        sevError);
    return false;
  }
  // Paid whole or not at all: a failure half-way puts every holding back as it was.
  TDoubleList Before;
  Before.Assign(Resources, true);
  const auto Lines = IntLine;
  const int32_t Level = InflationLevel;
  try {
    PayAssetsInOrder(Assets);
  } catch (const std::exception& E) {
    Resources.Assign(Before, true);
    IntLine = Lines;
    InflationLevel = Level;
    Log({"TFaction.PayAssets", "Exception caught:", E.what()}, sevError);
    return false;
  }
  return true;
}

void TFaction::PayAssetsInOrder(const TAssetVector& Assets) {
  auto Pay = [&](int32_t S) {
    if (Slot(Assets, S) != 0) ChangeAssetStock(S, Clamp32(-static_cast<int64_t>(Slot(Assets, S))));
  };
  for (int32_t S : {astMoney, astCapital, astSteel, astCoal, astGoods, astMineral, astRare, astOil})
    Pay(S);
  // An inflation cost raises the faction's inflation level, not its inflation stock.
  InflationLevel =
      std::max(InflationFloor, Clamp32(static_cast<int64_t>(InflationLevel) + Slot(Assets, astInflation)));
  const int32_t Inflation = GetAssetStock(astInflation);
  if (Inflation < InflationFloor) SetAssetStock(astInflation, InflationFloor);
  for (int32_t S : {astDiplomat, astMorale, astVP, astConscript, astOfficer, astWSU, astRailPool,
                    astRiverPool, astEngagementPts})
    Pay(S);
  for (int32_t S = astPHAsset1; S <= astPHAsset4; ++S) Pay(S);
  if (Slot(Assets, astForeignEntry) != 0)
    SetForeignEntry(Clamp32(static_cast<int64_t>(GetForeignEntry()) - Slot(Assets, astForeignEntry)));
}

bool TFaction::CanAffordAssets(const TAssetVector& Assets, int32_t) const {
  TDoubleList List;
  AssetsToMerchList(Assets, List, true);
  return CanAffordResList(List);
}

void TFaction::ChangeIntrinsicProdCoeff(int32_t MerchUID, int32_t Delta) {
  if (!ValidMerch(*this, MerchUID)) {
    Log({"TFaction.ChangeIntrinsicProdCoeff", "Erroneous UID:", MerchUID}, sevError);
    return;
  }
  const int64_t Sum = static_cast<int64_t>(IntrinsicProdCoeffs.GetValue(MerchUID)) + Delta;
  IntrinsicProdCoeffs.SetValue(MerchUID, Clamp32(Sum), false, true);
}

int32_t TFaction::GetIntrinsicProdCoeff(int32_t MerchUID) const {
  return IntrinsicProdCoeffs.GetValue(MerchUID);
}

int32_t TFaction::GetCapitalCityLevel() const {
  constexpr int32_t LeastLevel = 5;
  // The capital of highest weight whose view holds a city and is not besieged (the look-up
  // makes a missing capital view, as every capital look-up does).
  const TStructure* City = const_cast<TFaction*>(this)->GetCapitalCity(true, true);
  return City ? std::max(City->Level, LeastLevel) : LeastLevel;
}

int32_t TFaction::GetIntrinsicProd(int32_t MerchUID) const {
  const TMerchandises* M = MerchandisesOf(*this);
  if (!M || MerchUID < 0 || MerchUID >= M->Count()) return 0;
  const int32_t Base = M->Get(MerchUID)->IntrinsicProdCoeff;
  if (Base == 0) return 0;
  const int32_t Coeff = FM_GetFacModValue(198, MerchUID) + GetIntrinsicProdCoeff(MerchUID);
  if (Coeff == 0) return 0;
  const int64_t LevelBase = static_cast<int64_t>(GetCapitalCityLevel()) * Base;
  return Clamp32(RoundHalfEven(static_cast<double>(LevelBase) / 100.0 * Coeff / 100.0));
}

void TFaction::GetIntrinsicProds(TDoubleList& List) const {
  List.Clear();
  const TMerchandises* M = MerchandisesOf(*this);
  if (!M) return;
  for (int32_t U = 0; U < M->Count(); ++U)
    if (const int32_t A = GetIntrinsicProd(U); A != 0) List.Add(U, A);
}
// ---- end of faction stocks and production ----
