/*
 * Builds the trade areas from text, ties them to the map's regions, and runs merchandise prices
 * through a market cycle. In that cycle ResetPriceCoeffs sets the coefficients to 100,
 * AlterPriceCoeffs moves them by one area's demand and supply at a time, and ApplyPriceCoeffs
 * turns the totals into new prices. The conversions at the end translate between the fixed asset
 * vector and lists keyed by merchandise UID, and the budget functions build on them. The global
 * areas and the map must be loaded before a TEcoModule is constructed.
 */
#include "database/UEcoModule.h"
#include "database/UEcoPriceCoeffs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <unordered_map>

#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UMerchandise.h"
#include "database/URegionDefs.h"
#include "platform/UFileSystem.h"

namespace {

// MinInt is the fallback for text that is no integer, so a field holding that very number is
// refused too.
bool IsUIDField(const std::string& S) { return StrToIntSafe(S, true, MinInt) != MinInt; }

}  // namespace

// ---- TTradeAreaInfo --------------------------------------------------------------------------

void TTradeAreaInfo::GetShippingFactions(TFactionRefs& List, bool Clear) const {
  if (Clear) List.clear();
  TEcoWorld* W = Owner ? Owner->GameSim : nullptr;
  if (!W) return;
  // Passes false for clearing, because a true here would drop the factions gathered from the
  // earlier regions.
  for (int32_t I = 0; I < Regions.Count(); ++I) W->GetCommerceShipFactions(Regions.GetInt(I), List, false);
}

void TTradeAreaInfo::GetMemberFactions(TFactionRefs& List, bool Clear) const {
  if (Clear) List.clear();
  TEcoWorld* W = Owner ? Owner->GameSim : nullptr;
  if (!W) return;
  for (int32_t I = 0; I < W->FactionCount(); ++I) {
    TFaction* F = W->GetFaction(I);
    if (W->GetFactionKind(F) == 3) continue;
    // With Clear false the caller's list may already hold this faction, for instance from another
    // trade area.
    if (std::find(List.begin(), List.end(), F) != List.end()) continue;
    if (W->HoldsTradeArea(F, Area)) List.push_back(F);
  }
}

int32_t TTradeAreaInfo::CountCommerceShips(TFaction* Faction) const {
  TEcoWorld* W = Owner ? Owner->GameSim : nullptr;
  if (!W || !Faction) return 0;
  int32_t N = 0;
  for (int32_t I = 0; I < Regions.Count(); ++I) N += W->GetCommerceShipsNb(Faction, Regions.GetInt(I));
  return N;
}

// Either condition is enough: a commerce ship in one of the trade regions, or the area standing in
// the faction's own trade-area lists.
bool TTradeAreaInfo::IsFactionPresent(TFaction* Faction) const {
  TEcoWorld* W = Owner ? Owner->GameSim : nullptr;
  if (!W || !Faction) return false;
  return CountCommerceShips(Faction) > 0 || W->HoldsTradeArea(Faction, Area);
}

// ---- TEcoModule ------------------------------------------------------------------------------

TEcoModule::TEcoModule(TEcoWorld* AGameSim) : GameSim(AGameSim) {
  const std::string FileName = TradeFolder + "\\TradeAreas.ini";
  if (Plat::FileExists(FileName)) LoadTradeAreas(FileName);
  // Runs after the whole file is loaded: neighbours are picked with TradeAreaUIDs, which is
  // complete only then.
  for (auto& T : *this)
    if (Areas) Areas->GetNeighbourAreasOf(T->Area, TradeAreaUIDs, T->AdjacentAreas);
  TRegionDefs* Map = GetRegionDefs();
  if (!Map) return;
  FLinkedMap = Map;
  for (auto& R : *Map) {
    // TradeArea is the first trade area whose area contains the region, while TradeAreaRefs
    // gathers each one that lists it as a trade region. The refs are emptied first because the map
    // may still carry those of an earlier module.
    R->TradeArea = GetTradeAreaByRegion(R->UID);
    R->TradeAreaRefs.clear();
  }
  for (auto& T : *this)
    for (int32_t I = 0; I < T->Regions.Count(); ++I)
      if (TRegionDef* R = Map->Get(T->Regions.GetInt(I))) R->TradeAreaRefs.push_back(T.get());
}

TEcoModule::~TEcoModule() {
  TRegionDefs* Map = FLinkedMap;
  // A module loaded again since frees the map linked here: its regions went with it.
  if (!Map || Map != GetRegionDefs()) return;
  // Reads Owner through the pointers, which works because this body runs before the base list
  // frees its trade areas. The owner test leaves alone links that another module has made on the
  // same map.
  auto Mine = [this](const TTradeAreaInfo* T) { return T && T->Owner == this; };
  for (auto& R : *Map) {
    if (Mine(R->TradeArea)) R->TradeArea = nullptr;
    std::erase_if(R->TradeAreaRefs, Mine);
  }
}

void TEcoModule::LoadTradeAreas(const std::string& FileName) {
  TStringList Lines;
  if (!Lines.LoadFromFile(FileName)) return;
  TRegionDefs* Map = GetRegionDefs();
  const int32_t AreaCount = Areas ? Areas->Count() : 0;
  for (int32_t L = 0; L < Lines.Count(); ++L) {
    std::string Line = Lines[L];
    if (Trim(Line).empty()) continue;
    // Aliases are expanded before any field is read, since the checks below expect numbers.
    TFileParser::ExpandLineAliases(Line, TFileParser::AliasIndicator);
    Line = Trim(Line);
    if (!IsUIDField(GetWord(Line, 1, '|', true)))
      Log({"TEcoModule.Create", "Unable to find the UID for Trade Area of alias", Line}, sevError);
    if (!IsUIDField(GetWord(Line, 2, '|', true)))
      Log({"TEcoModule.Create", "Unable to find the UID of the MTB for Trade Area of alias", Line},
             sevError);
    const int32_t AreaUID = GetIntWord(Line, 1, '|', 0, true);
    // The UID serves as an index into Areas: with 5 areas, 0 to 4 pass. Without Areas the count is
    // 0 and every line is refused, so the access below never meets a null list.
    if (AreaUID > AreaCount - 1 || AreaUID < 0) {
      Log({"TEcoModule.Create", "This trade area", AreaUID,
              "is not defined as an area, check that all Trade Areas are correctly defined.", Line},
             sevError);
      // A trade area needs its area: the line gives none.
      continue;
    }
    auto T = std::make_unique<TTradeAreaInfo>(this);
    T->AreaUID = AreaUID;
    T->Area = Areas->Get(AreaUID);
    T->Name = T->Area->Name;
    // The trade regions: the non-empty fields after the area (an empty field names no region).
    const int32_t Fields = CountFields(Line, '|');
    for (int32_t K = 2; K <= Fields; ++K) {
      const std::string F = GetWord(Line, K, '|', true);
      // The first empty field ends the list: "3|12|15||20" gives area 3 the regions 12 and 15, and
      // 20 is not read. A negative number is merely skipped. File order is kept, which makes 12
      // the main trade region.
      if (F.empty()) break;
      const int32_t R = GetIntWord(Line, K, '|', 0, true);
      if (R < 0) continue;
      TRegionDef* Def = Map ? Map->Get(R) : nullptr;
      if (Map && !Def) continue;  // reported by the map
      T->Regions.AddInt(R);
      // Written to the shared map, not to this module; the destructor does not reset it.
      if (Def) Def->IsTradeRegion = true;
    }
    TradeAreaUIDs.AddInt(AreaUID);
    Add(std::move(T));
  }
}

TMerchandises* TEcoModule::Merchandises() const { return GameSim ? GameSim->GetMerchandises() : nullptr; }

TTradeAreaInfo* TEcoModule::Get(int32_t Index) const {
  return GetRangeTested<TTradeAreaInfo>(*this, Index, "TEcoModule.Get",
                                        "Index out of range (Index/MaxIndex):", true);
}

// Goes by the regions of the area itself, not by the shorter list of trade regions. When areas
// overlap, the one loaded first wins.
TTradeAreaInfo* TEcoModule::GetTradeAreaByRegion(int32_t RegionUID) const {
  for (const auto& T : *this)
    if (T->Area && T->Area->HasRegion(RegionUID)) return T.get();
  return nullptr;
}

TTradeAreaInfo* TEcoModule::GetTradeAreaByAreaUID(int32_t AreaUID) const {
  for (const auto& T : *this)
    if (T->Area && T->Area->UID == AreaUID) return T.get();
  return nullptr;
}

// The market price comes first; a merchandise that has none yet falls back on the price of its
// definition, and an unknown one gives 0.
int32_t TEcoModule::GetPrice(int32_t MerchUID) const {
  int32_t V = 0;
  if (Prices.TryGetValue(MerchUID, V)) return V;
  TMerchandises* M = Merchandises();
  const TMerchandise* D = M ? M->Get(MerchUID) : nullptr;
  return D ? D->Price : 0;
}

void TEcoModule::SetPrice(int32_t MerchUID, int32_t Price) {
  // The floor of 1 keeps a price from reaching 0, from which the percentages in ApplyPriceCoeffs
  // could never raise it.
  Prices.SetValue(MerchUID, std::max(Price, 1), false, false);
}

void TEcoModule::GetSoldResources(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Extra,
                                  int32_t ExcludedFactionUID, bool Clear) const {
  // Emptied at most once, ahead of the loop, so that the factions' offers gather in one list.
  if (Clear) List.clear();
  if (!GameSim) return;
  for (int32_t I = 0; I < GameSim->FactionCount(); ++I) {
    TFaction* F = GameSim->GetFaction(I);
    if (GameSim->GetFactionKind(F) == 3 || GameSim->GetFactionUID(F) == ExcludedFactionUID) continue;
    GameSim->GetSoldResList(F, List, AreaUID, Trim, false, Extra);
  }
}

// Start of a market cycle: 100 percent means no change, and ApplyPriceCoeffs skips it. Without
// this call the shifts of the previous cycle would carry over.
void TEcoModule::ResetPriceCoeffs() {
  PriceCoeffs.Clear();
  if (TMerchandises* M = Merchandises())
    for (const auto& D : *M) PriceCoeffs.Add(D->UID, 100);
}

namespace {

// The two overloads let the one template below walk both owned pointers and plain entries.
const TEcoResourceInfos& EntryOf(const std::unique_ptr<TEcoResourceInfos>& E) { return *E; }
const TEcoResourceInfos& EntryOf(const TEcoResourceInfos& E) { return E; }

// The module's coefficients moved by one area's demand and supply, whether the entries are
// owned one by one (a list) or held side by side (the trade phase's copies).
template <class TEntries>
void AlterCoeffs(TEcoModule& Eco, const TEntries& Demand, const TEntries& Supply) {
  if (std::begin(Demand) == std::end(Demand) && std::begin(Supply) == std::end(Supply)) return;
  TMerchandises* M = Eco.GameSim ? Eco.GameSim->GetMerchandises() : nullptr;
  if (!M) return;
  // Each merchandise's first entry on each side counts (a later entry of the same merchandise
  // is not added to it), read from a map rather than by a search of every entry per
  // merchandise.
  std::unordered_map<int32_t, int32_t> D, S;
  const TArea* LastArea = nullptr;
  for (const auto& Item : Demand) {
    const TEcoResourceInfos& E = EntryOf(Item);
    D.try_emplace(E.MerchUID, E.Amount);
    // Serves only the log line; when both sides have entries, the area of the last supply entry is
    // the one named.
    LastArea = E.Area;
  }
  for (const auto& Item : Supply) {
    const TEcoResourceInfos& E = EntryOf(Item);
    S.try_emplace(E.MerchUID, E.Amount);
    LastArea = E.Area;
  }
  auto First = [](const std::unordered_map<int32_t, int32_t>& L, int32_t U) {
    const auto It = L.find(U);
    return It == L.end() ? 0 : It->second;
  };
  for (const auto& Merch : *M) {
    const int32_t U = Merch->UID;
    const int32_t Sv = First(S, U);
    // Without supply the coefficient stays put however large the demand, and the division below
    // never meets a zero.
    if (Sv == 0) continue;
    // Demand counts as at least 1 so that the inverse ratio is defined for goods nobody asks for.
    const int32_t Dv = std::max(First(D, U), 1);
    const double R1 = static_cast<double>(Dv) / Sv, R2 = static_cast<double>(Sv) / Dv;
    int32_t C = 0;
    // The step grows with the imbalance but never exceeds the supply. Demand 60 against supply 20
    // is a ratio of 3, so +5; demand 9 against supply 3 has the same ratio but gives only +3.
    // Demand 8 against supply 40 gives -10. Ratios up to 1.25 either way change nothing.
    if (R1 >= 10) C = std::min(20, Sv);
    else if (R1 >= 5) C = std::min(10, Sv);
    else if (R1 >= 2) C = std::min(5, Sv);
    else if (R1 > 1.25) C = std::min(2, Sv);
    else if (R2 >= 10) C = -std::min(20, Sv);
    else if (R2 >= 5) C = -std::min(10, Sv);
    else if (R2 >= 2) C = -std::min(5, Sv);
    else if (R2 > 1.25) C = -std::min(2, Sv);
    // Shifts from successive areas add up in the same coefficient, and the limits hold after every
    // one of them: at 148, a step of +5 gives 150.
    const int32_t K = Clamp(Eco.PriceCoeffs.GetValue(U) + C, 50, 150);
    Eco.PriceCoeffs.SetValue(U, K, false, false);
    if (Verbosity_Econ && LastArea && C != 0)
      Log({"Alter prices coeff, Area", LastArea->UID, LastArea->Name, "Merchandise:", Merch->Name,
              "Coeff:", K},
             sevReport);
  }
}

}  // namespace

void TEcoModule::AlterPriceCoeffs(const TEcoResources& Demand, const TEcoResources& Supply) {
  AlterCoeffs(*this, Demand, Supply);
}

void AlterPriceCoeffs(TEcoModule& Eco, std::span<const TEcoResourceInfos> Demand,
                      std::span<const TEcoResourceInfos> Supply) {
  AlterCoeffs(Eco, Demand, Supply);
}

void TEcoModule::ApplyPriceCoeffs() {
  TMerchandises* M = Merchandises();
  if (!M) return;
  for (int32_t I = 0; I < PriceCoeffs.Count(); ++I) {
    const int32_t U = PriceCoeffs.Keys.GetInt(I);
    const int32_t K = PriceCoeffs.IntValues.GetInt(I);
    // An unchanged coefficient writes nothing, so a merchandise without a market price keeps
    // following its definition.
    if (K == 100) continue;
    const TMerchandise* D = M->Get(U);
    const int32_t Base = D ? D->Price : 0;
    // The limits come from the definition's price, the change from the current one, so repeated
    // cycles compound but stay within a quarter and four times the base. With base 12 the limits
    // are 3 and 48; a current price of 40 at 130 percent makes 52 and is held at 48.
    const int32_t Low = std::max(RoundHalfEven(Base * 25.0 / 100), 1);
    const int32_t High = RoundHalfEven(Base * 400.0 / 100);
    const int32_t New = RandomRound(static_cast<double>(K) * GetPrice(U) / 100);
    SetPrice(U, Clamp(New, Low, High));
  }
}

// ---- Conversions -----------------------------------------------------------------------------

void AssetsToMerchList(const TAssetVector& Assets, TDoubleList& List, bool Clear) {
  if (Clear) List.Clear();
  for (int32_t S = 0; S < AssetCount; ++S) {
    const int32_t U = SlotMerchandiseUID(S);
    // Slots that stand for no merchandise have a negative UID; they and the empty slots leave no
    // entry.
    if (U < 0 || Assets[static_cast<size_t>(S)] == 0) continue;
    // Adds to what the list holds, so with Clear false the amounts pile up on the caller's own.
    List.SetValue(U, Assets[static_cast<size_t>(S)], true, true);
  }
}

void MerchListToAssets(const TDoubleList& List, TAssetVector& Assets) {
  // The vector is overwritten, not added to: slots whose merchandise is not in the list end at
  // zero.
  Assets = TAssetVector{};
  for (int32_t I = 0; I < List.Count(); ++I) {
    const int32_t Key = List.Keys.GetInt(I);
    for (int32_t S = 0; S < AssetCount; ++S)
      if (SlotMerchandiseUID(S) == Key && Key >= 0)
        Assets[static_cast<size_t>(S)] = List.IntValues.GetInt(I);
  }
}

namespace {

// Tags are asset slots, compared through their merchandise UIDs because the lists know only those.
bool IsOneOf(int32_t UID, std::initializer_list<int32_t> Tags) {
  for (int32_t T : Tags)
    if (AssetMerchandiseUID[T] == UID) return true;
  return false;
}

}  // namespace

bool CoversAssets(const TDoubleList& List, const TAssetVector& Assets) {
  TDoubleList Need;
  AssetsToMerchList(Assets, Need, true);
  for (int32_t I = 0; I < Need.Count(); ++I) {
    const int32_t U = Need.Keys.GetInt(I);
    // These four never cause a refusal, whatever the list holds of them.
    if (IsOneOf(U, {atInflation, atVP, atFE, atDay})) continue;
    if (List.GetValue(U) < Need.IntValues.GetInt(I)) return false;
  }
  return true;
}

void AddAssetsIfCovered(TDoubleList& List, const TAssetVector& Assets) {
  // All or nothing, judged on what the list holds beforehand: with 10 of a merchandise in it,
  // adding 4 makes 14, but with only 3 in it the whole vector is left out.
  if (!CoversAssets(List, Assets)) return;
  TDoubleList Add;
  AssetsToMerchList(Assets, Add, true);
  for (int32_t I = 0; I < Add.Count(); ++I) {
    const int32_t U = Add.Keys.GetInt(I);
    if (U == AssetMerchandiseUID[atDay]) continue;
    // The last argument is false for inflation, victory points and foreign entry, so their entries
    // stay in the list even when the total falls below 1.
    List.SetValue(U, Add.IntValues.GetInt(I), true, !IsOneOf(U, {atInflation, atVP, atFE}));
  }
}

void SpendFromBudget(TDoubleList& Budget, const TAssetVector& Assets) {
  // The whole vector is tested before the first deduction, so a budget is never partly spent.
  if (!CoversAssets(Budget, Assets)) return;
  TDoubleList Spent;
  AssetsToMerchList(Assets, Spent, true);
  for (int32_t I = 0; I < Spent.Count(); ++I) {
    const int32_t U = Spent.Keys.GetInt(I);
    if (U == AssetMerchandiseUID[atDay]) continue;
    Budget.SetValue(U, -Spent.IntValues.GetInt(I), true, !IsOneOf(U, {atInflation, atVP, atFE}));
  }
}
