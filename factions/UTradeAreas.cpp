// Trade areas and land trade: how each trade area is tied to the faction's home economy
// (metropolitan or adjacent, collection points, sea export) and the lists of goods the
// faction sells and buys there, with the forecasts of the balance and the buyers' weights.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UEcoModule.h"
#include "database/UMap.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "factions/UBuyerWeights.h"
#include "factions/UMarketPrices.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- trade areas and land trade ----

namespace {

// While this is false, the collection points, sea export areas and area states stay empty; the
// national and adjacent areas are worked out regardless.
bool TradeOn(const TFaction& F) {
  return rulEconomyMode == 2 && rulCommerceMode == 2 && F.GetFactionKind() != 3;
}

// Null while there is no world, so each caller tests the result.
TEcoModule* Eco() { return GameWorld ? GameWorld->GetEcoModule() : nullptr; }

// The UID serves as the position in the world's region list, so it is held against the list's
// bounds before Get; a negative or too large UID gives null.
const TRegionDef* RegionDefOf(int32_t RegionUID) {
  const TRegionCmns* L = GameWorld ? GameWorld->RegionCmns.get() : nullptr;
  const TRegionCmn* C = L && RegionUID >= 0 && RegionUID < L->Count() ? L->Get(RegionUID) : nullptr;
  return C ? C->GetRegionDef() : nullptr;
}

// The market's current price, else the merchandise's own.
int32_t MarketPrice(int32_t MerchUID) {
  // A market entry wins even when its price is 0; the merchandise's own price counts only when the
  // market has no entry, and an unknown UID costs 0.
  int32_t V = 0;
  if (TEcoModule* E = Eco())
    if (E->Prices.TryGetValue(MerchUID, V)) return V;
  const TMerchandises* M = GameWorld ? GameWorld->GetMerchandises() : nullptr;
  return M && MerchUID >= 0 && MerchUID < M->Count() ? M->Get(MerchUID)->Price : 0;
}

// Areas are compared by address, not by UID.
bool HasArea(const TAreaRefs& L, const TArea* A) {
  return std::find(L.begin(), L.end(), A) != L.end();
}

// The view holds a collection point: it is a supply source, the view not besieged.
bool HoldsCollectionPoint(const TRegion* V) { return V && V->IsSupplySource(true); }

// A region the faction has no view of counts as having no structure.
bool ViewHasStructure(TFaction& F, int32_t RegionUID) {
  const TRegion* V = F.Regions.Fetch(RegionUID, false);
  return V && V->RegionStructures->Count() > 0;
}

// The lists are keyed by the area UID's decimal text, so callers pass IntToText of the UID. A
// linear search; -1 when the area has no entry.
int32_t IndexOfArea(const std::vector<TFaction::TAreaViews>& L, const std::string& Text) {
  for (size_t I = 0; I < L.size(); ++I)
    if (L[I].AreaText == Text) return static_cast<int32_t>(I);
  return -1;
}

const char* StateText(int32_t State) {
  switch (State) {
    case 4: return "Is Met or Adj to Met Land + Sea Export";
    case 3: return "Is Met or Adj to Met, only Land Export";
    case 2: return "Not adj to Met, but Sea Export";
    case 1: return "Not adj to Met and Land Locked";
    case 0: return "Unlinked";
    case -1: return "Unowned";
    default: return "Erroneous entry";
  }
}

}  // namespace

// The order matters: the adjacent areas leave out the national ones, the sea export looks through
// the collection points, and the states combine all of these. Step is set before each call so that
// the report names the one that threw; the lists of later steps then keep their former content.
bool TFaction::CalcTradeAreas() {
  const std::string Prefix = IntToText(UID) + " " + Name;
  std::string Step;
  try {
    Step = Prefix + " CalcNationalTradeAreasMembership";
    CalcNationalTradeAreasMembership();
    Step = Prefix + " CalcNationalTradeAreasAdjMembership";
    CalcNationalTradeAreasAdjMembership();
    Step = Prefix + " CalcAllTradeAreasCollectionPoints";
    CalcAllTradeAreasCollectionPoints(true);
    Step = Prefix + " CalcTradeAreasWithSeaExport";
    CalcTradeAreasWithSeaExport();
    Step = Prefix + " CalcTradeAreaStates";
    CalcTradeAreaStates();
  } catch (const std::exception& E) {
    Log({"TFaction.CalcTradeAreas", "Exception caught:", E.what(), "LogStep:", Step}, sevError,
        true, false, 0);
    return false;
  }
  return true;
}

void TFaction::CalcNationalTradeAreasMembership() {
  NationalTradeAreas.clear();
  const TIntList& National = GetNationalRgns();
  for (int32_t I = 0; I < National.Count(); ++I) {
    const TRegionDef* D = RegionDefOf(National.GetInt(I));
    TArea* A = D && D->TradeArea ? D->TradeArea->Area : nullptr;
    // Several national regions usually lie in one area; it is listed and logged once.
    if (!A || HasArea(NationalTradeAreas, A)) continue;
    NationalTradeAreas.push_back(A);
    EconLog({Name, "Metropolitan area for", Name, "is part of trade Area", A->UID, A->Name}, sevReport,
            false);
  }
}

// Needs the national areas of the same pass. With national areas 3 and 4, where 3 borders 4 and 5,
// and 4 borders 3 and 5, only 5 is listed.
void TFaction::CalcNationalTradeAreasAdjMembership() {
  AdjacentTradeAreas.clear();
  const TIntList& National = GetNationalRgns();
  for (int32_t I = 0; I < National.Count(); ++I) {
    const TRegionDef* D = RegionDefOf(National.GetInt(I));
    if (!D || !D->TradeArea) continue;
    for (TArea* A : D->TradeArea->AdjacentAreas) {
      if (!A || HasArea(NationalTradeAreas, A) || HasArea(AdjacentTradeAreas, A)) continue;
      AdjacentTradeAreas.push_back(A);
      EconLog({Name, "Metropolitan area for", Name, "is adjacent to trade Area", A->UID, A->Name},
              sevReport, false);
    }
  }
}

// With WithLinks, CollectionPointAreas and CollectionPointLinks grow side by side: the same area
// has the same index in both, the first holding the collection points and the second the regions
// linked to them.
bool TFaction::CalcAllTradeAreasCollectionPoints(bool WithLinks) {
  CollectionPointAreas.clear();
  if (WithLinks) CollectionPointLinks.clear();
  TEcoModule* E = Eco();
  // Trade being off is no failure: the lists stay empty and the answer is true.
  if (!TradeOn(*this) || !E) return true;
  for (const auto& T : *E) {
    // An area where none of the faction's views holds a structure is left out altogether, even if
    // a region in it would pass as a supply source.
    bool Present = false;
    for (int32_t I = 0; I < T->Regions.Count() && !Present; ++I)
      Present = ViewHasStructure(*this, T->Regions.GetInt(I));
    if (!Present) continue;
    const std::string Text = IntToText(T->AreaUID);
    for (int32_t I = 0; I < T->Regions.Count(); ++I) {
      TRegion* V = Regions.Fetch(T->Regions.GetInt(I), false);
      if (!HoldsCollectionPoint(V)) continue;
      // The index is taken before anything is added, so at an area's first collection point both
      // searches give -1. Any difference means that the two lists no longer match, and the pass
      // stops.
      const int32_t At = IndexOfArea(CollectionPointAreas, Text);
      if (WithLinks && At != IndexOfArea(CollectionPointLinks, Text)) {
        Log({"TFaction.CalcAllTradeAreasCollectionPoints", "Erroneous logic, in trade area",
             T->AreaUID, T->Name},
            sevError, true, false, 0);
        return false;
      }
      std::vector<TRegion*> Linked;
      if (WithLinks) {
        // The links are refreshed before they are copied. They are joined without a search for
        // duplicates, so a region linked to two collection points of the area appears twice.
        V->FillListLinks(true);
        Linked = V->Links;
      }
      // The first collection point opens the area's entry in both lists; later ones are added to
      // it.
      if (At < 0) {
        CollectionPointAreas.push_back({Text, {V}});
        if (WithLinks) CollectionPointLinks.push_back({Text, Linked});
      } else {
        CollectionPointAreas[static_cast<size_t>(At)].Views.push_back(V);
        if (WithLinks) {
          auto& L = CollectionPointLinks[static_cast<size_t>(At)].Views;
          L.insert(L.end(), Linked.begin(), Linked.end());
        }
      }
    }
  }
  return true;
}

// An area exports by sea when one of its collection points has an operating harbour and some
// region of the area, not besieged, has commerce ships. Reads the list left by
// CalcAllTradeAreasCollectionPoints.
void TFaction::CalcTradeAreasWithSeaExport() {
  SeaExportAreas.Clear();
  TEcoModule* E = Eco();
  if (!TradeOn(*this) || !E) return;
  for (const auto& T : *E) {
    const int32_t At = IndexOfArea(CollectionPointAreas, IntToText(T->AreaUID));
    if (At < 0) continue;
    for (TRegion* CP : CollectionPointAreas[static_cast<size_t>(At)].Views) {
      if (!CP->HarborOperating || T->Regions.Count() == 0) continue;
      for (int32_t I = 0; I < T->Regions.Count(); ++I) {
        const TRegion* M = Regions.Fetch(T->Regions.GetInt(I), true);
        // One such region is enough, so the search ends here; the ships need not lie at the
        // collection point itself.
        if (M && !M->Besieged && M->GetCommerceShipsNb(false) > 0) {
          if (!SeaExportAreas.Contains(T->AreaUID, false)) SeaExportAreas.AddInt(T->AreaUID);
          break;
        }
      }
      break;  // only the first collection point with an operating harbour is looked at
    }
  }
}

// Gives each trade area its state from the four lists built before it, so it has to run last.
void TFaction::CalcTradeAreaStates() {
  TradeAreaStates.Clear();
  TEcoModule* E = Eco();
  if (!TradeOn(*this) || !E) return;
  for (const auto& T : *E) {
    const bool MetOrAdj =
        HasArea(NationalTradeAreas, T->Area) || HasArea(AdjacentTradeAreas, T->Area);
    const bool CP = IndexOfArea(CollectionPointAreas, IntToText(T->AreaUID)) >= 0;
    const bool Sea = SeaExportAreas.Contains(T->AreaUID, false);
    // The cases run from the strongest down. An area with sea export always has a collection
    // point, since the export pass starts from those, so Sea needs no test of CP. A national area
    // with a collection point and no sea export is 3; with structures but no collection point it
    // is 0, the same as a distant area.
    int32_t State = -1;
    if (MetOrAdj && CP && Sea)
      State = 4;
    else if (MetOrAdj && CP)
      State = 3;
    else if (Sea)
      State = 2;
    else if (CP)
      State = 1;
    else
      for (int32_t I = 0; I < T->Regions.Count() && State < 0; ++I)
        if (ViewHasStructure(*this, T->Regions.GetInt(I))) State = 0;
    // An area without any structure of the faction is not stored; GetTradeAreaState answers -1 for
    // it.
    if (State >= 0) TradeAreaStates.Add(T->AreaUID, State);
  }
  for (int32_t I = 0; I < TradeAreaStates.Count(); ++I) {
    const int32_t AreaUID = TradeAreaStates.Keys.GetInt(I);
    const TTradeAreaInfo* T = E->GetTradeAreaByAreaUID(AreaUID);
    EconLog({AreaUID, T ? T->Name : std::string(), StateText(TradeAreaStates.IntValues.GetInt(I))},
            sevReport, false);
  }
}

// The -1 also stands for an unknown area and for every area while trade is off, since nothing is
// stored then.
int32_t TFaction::GetTradeAreaState(int32_t AreaUID) const {
  int32_t V = -1;
  return TradeAreaStates.TryGetValue(AreaUID, V) ? V : -1;
}

// Null without a capital (CapitalRegion below 0) or when its region belongs to no trade area.
TTradeAreaInfo* TFaction::GetCapitalTradeArea() const {
  const TRegionDef* D = CapitalRegion >= 0 ? RegionDefOf(CapitalRegion) : nullptr;
  return D ? D->TradeArea : nullptr;
}

// Only the capital's own area counts here, while NationalTradeAreas holds the areas of all
// national regions.
bool TFaction::IsMetropolitanTradeArea(const TArea* Area) const {
  const TTradeAreaInfo* T = GetCapitalTradeArea();
  return T && Area && T->Area == Area;
}

// Stops at the first match. With ProducersOnly a structure without outputs does not count, and
// regions the faction has no view of are passed over.
bool TFaction::HasStructureInRegions(const TIntList& RegionList, bool ProducersOnly) {
  for (int32_t I = 0; I < RegionList.Count(); ++I) {
    const TRegion* V = Regions.Fetch(RegionList.GetInt(I), false);
    if (!V) continue;
    for (const TStructure* S : *V->RegionStructures)
      if (!ProducersOnly || S->HasOutputs()) return true;
  }
  return false;
}

// An AreaUID of -1 sums over all areas: with 30 made in area 2 and 20 in area 5, -1 gives 50 and 5
// gives 20.
int32_t TFaction::GetProducedQty(int32_t MerchUID, int32_t AreaUID) const {
  int32_t Sum = 0;
  for (const auto& E : Production)
    if (E->MerchUID == MerchUID && (AreaUID == -1 || E->AreaUID == AreaUID)) Sum += E->Amount;
  return Sum;
}

int32_t TFaction::GetIntrinsicProduction(int32_t MerchUID) const { return GetIntrinsicProd(MerchUID); }

// The list receives pointers to the faction's own entries, not copies: a change through them
// changes the purchase, and they must not be used once the entry is deleted.
void TFaction::GetBoughtResList(TEcoResourceRefs& List, int32_t AreaUID, bool Clear) const {
  if (Clear) List.clear();
  for (const auto& E : BoughtResources)
    if (E->AreaUID == AreaUID) List.push_back(E.get());
}

namespace {
// The most a sold entry of the area may offer: what the faction produces there, plus its
// stock when the area is its capital's trade area.
int32_t SaleCap(const TFaction& F, int32_t MerchUID, int32_t AreaUID) {
  // With 40 produced in the area and 15 in stock, the cap is 55 in the capital's trade area and 40
  // in any other.
  const TTradeAreaInfo* Cap = F.GetCapitalTradeArea();
  const int32_t Stock = Cap && Cap->AreaUID == AreaUID ? F.Resources.GetValue(MerchUID) : 0;
  return F.GetProducedQty(MerchUID, AreaUID) + Stock;
}

TArea* AreaOfUID(int32_t AreaUID) {
  TEcoModule* E = Eco();
  const TTradeAreaInfo* T = E ? E->GetTradeAreaByAreaUID(AreaUID) : nullptr;
  return T ? T->Area : nullptr;
}

// Appends without looking for an entry of the same goods and area, so callers search first. A
// Price of -1 asks for the current market price.
void NewEntry(TFaction& F, TEcoResources& L, int32_t AreaUID, int32_t MerchUID, int32_t Amount,
              int32_t Price) {
  auto E = std::make_unique<TEcoResourceInfos>();
  E->MerchUID = MerchUID;
  E->Amount = Amount;
  E->AreaUID = AreaUID;
  E->Area = AreaOfUID(AreaUID);
  E->FactionUID = F.UID;
  E->Faction = &F;
  E->Price = Price == -1 ? MarketPrice(MerchUID) : Price;
  L.Add(std::move(E));
}

// Find answers a pointer while Delete takes a position. Callers pass an entry just found in the
// same list, so the -1 does not reach Delete.
int32_t IndexOfEntry(const TEcoResources& L, const TEcoResourceInfos* E) {
  for (int32_t I = 0; I < L.Count(); ++I)
    if (L.Get(I) == E) return I;
  return -1;
}
}  // namespace

// The area comes first here, but the merchandise comes first in Find and in GetSoldEntry and
// GetBoughtEntry. Both are plain integers, so the compiler does not notice a swap.
TEcoResourceInfos* TFaction::FindSoldRes(int32_t AreaUID, int32_t MerchUID) const {
  return SoldResources.Find(MerchUID, AreaUID, -1);
}
TEcoResourceInfos* TFaction::FindBoughtRes(int32_t AreaUID, int32_t MerchUID) const {
  return BoughtResources.Find(MerchUID, AreaUID, -1);
}
TEcoResourceInfos* TFaction::GetSoldEntry(int32_t MerchUID, int32_t AreaUID) const {
  return FindSoldRes(AreaUID, MerchUID);
}
TEcoResourceInfos* TFaction::GetBoughtEntry(int32_t MerchUID, int32_t AreaUID) const {
  return FindBoughtRes(AreaUID, MerchUID);
}

// Delta is added to the amount on sale, and an entry that falls to 0 is removed. Price is used
// only for a new entry; an existing one keeps its own. The answer is true on every path.
bool TFaction::ChangeResourceSold(int32_t AreaUID, int32_t MerchUID, int32_t Delta, int32_t Price,
                                  bool Cap) {
  if (TEcoResourceInfos* E = FindSoldRes(AreaUID, MerchUID)) {
    // The addition is done in 64 bits and then held within 0 and INT32_MAX, so a large Delta
    // cannot wrap to a negative amount; 10 with a Delta of -25 gives 0.
    E->Amount = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(E->Amount) + Delta, 0, INT32_MAX));
    // The cap can also lower what was already on sale: 50 with a Delta of 10 and a cap of 45
    // becomes 45.
    if (Cap) E->Amount = std::min(E->Amount, SaleCap(*this, MerchUID, AreaUID));
    // E is no longer valid after the deletion, so nothing may read it from here on.
    if (E->Amount <= 0) SoldResources.Delete(IndexOfEntry(SoldResources, E));
    return true;
  }
  // Taking away from goods that are not on sale changes nothing and counts as done.
  if (Delta <= 0) return true;
  const int32_t Amount = Cap ? std::min(Delta, SaleCap(*this, MerchUID, AreaUID)) : Delta;
  if (Amount > 0) NewEntry(*this, SoldResources, AreaUID, MerchUID, Amount, Price);
  return true;
}

bool TFaction::ChangeResourceBought(int32_t AreaUID, int32_t MerchUID, int32_t Delta,
                                    int32_t Price, bool NoPresenceTest) {
  if (!NoPresenceTest) {
    TEcoModule* Module = Eco();
    TTradeAreaInfo* T = Module ? Module->GetTradeAreaByAreaUID(AreaUID) : nullptr;
    if (!T) {
      Log({"TFaction.ChangeResourceBought", "Erroneous logic for faction", UID, Name}, sevError,
          true, false, 0);
      return false;
    }
    // Buying needs commerce ships in the area, or an area that is national or adjacent, so the
    // lists of CalcTradeAreas must be up to date. A missing presence is refused without a report,
    // an unknown area with one.
    const bool Present = T->CountCommerceShips(this) > 0 || HasArea(NationalTradeAreas, T->Area) ||
                         HasArea(AdjacentTradeAreas, T->Area);
    if (!Present) return false;
  }
  if (TEcoResourceInfos* E = FindBoughtRes(AreaUID, MerchUID)) {
    E->Amount = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(E->Amount) + Delta, 0, INT32_MAX));
    if (E->Amount <= 0) BoughtResources.Delete(IndexOfEntry(BoughtResources, E));
    return true;
  }
  // Purchases have no counterpart to the cap on sales: any positive amount makes an entry.
  if (Delta > 0) NewEntry(*this, BoughtResources, AreaUID, MerchUID, Delta, Price);
  return true;
}

void TFaction::GetForSaleList(TEcoResources& Target, int32_t AreaUID, bool Clear) const {
  if (Clear) Target.Clear();
  for (const auto& P : Production) {
    if (P->AreaUID != AreaUID) continue;
    auto Copy = TEcoResourceInfos::CreateCopy(*P);
    const TEcoResourceInfos* Sold = FindSoldRes(AreaUID, P->MerchUID);
    // With 100 produced and 30 on sale, 70 are left. In the capital's area sales may also draw on
    // stock, which is not counted here, so they can exceed production; the amount is then 0.
    Copy->Amount = std::max(0, GetProducedQty(P->MerchUID, AreaUID) - (Sold ? Sold->Amount : 0));
    Target.Add(std::move(Copy));
  }
}

void TFaction::FillForSaleList(int32_t AreaUID, bool Clear) {
  GetForSaleList(ForSaleList, AreaUID, Clear);
}

// The amounts are not added up: with several matching entries the last one counts.
int32_t TFaction::GetResAmountInList(const TEcoResources& List, int32_t AreaUID,
                                     int32_t MerchUID) {
  int32_t Q = 0;
  for (const auto& E : List)
    if (E->AreaUID == AreaUID && E->MerchUID == MerchUID) Q = E->Amount;
  return Q;
}

// Moves the tradable stock into the production entries of the capital's trade area. Without
// EmptyStock the stock stays as well, so a second call adds it again.
bool TFaction::AddStockToMetroTrade(bool EmptyStock) {
  const TTradeAreaInfo* T = GetCapitalTradeArea();
  if (!T) return false;
  const TMerchandises* M = GameWorld ? GameWorld->GetMerchandises() : nullptr;
  for (int32_t I = 0; I < Resources.Count(); ++I) {
    const int32_t Merch = Resources.Keys.GetInt(I);
    const TMerchandise* D = M && Merch >= 0 && Merch < M->Count() ? M->Get(Merch) : nullptr;
    if (!D || !D->CanTrade) continue;
    const int32_t Q = Resources.IntValues.GetInt(I);
    if (TEcoResourceInfos* P = Production.Find(Merch, T->AreaUID, -1))
      P->Amount += Q;
    else
      NewEntry(*this, Production, T->AreaUID, Merch, Q, -1);
    // Only the value is set to 0. The key stays, so the positions the loop runs over do not shift.
    if (EmptyStock) Resources.IntValues.SetInt(I, 0);
  }
  return true;
}

namespace {

// The plain decimal text of a merchandise UID from 0 up, as the lists write it, read; false
// for any other text (a search of a list by UID never finds such a key).
bool ReadUID(const std::string& S, int32_t& V) {
  const size_t N = S.size();
  // Nine digits at most, so X cannot overflow: 999999999 still fits 32 bits. "0" is accepted, "07"
  // is not.
  if (N == 0 || N > 9 || (S[0] == '0' && N > 1)) return false;
  int32_t X = 0;
  for (const char C : S) {
    if (C < '0' || C > '9') return false;
    X = X * 10 + (C - '0');
  }
  V = X;
  return true;
}

}  // namespace

// Maps each merchandise UID to its position in the market's price list, so that Read needs no
// search. When it returns early no list is set, and Read falls back to MarketPrice.
TMarketPrices::TMarketPrices() {
  TEcoModule* E = Eco();
  const TMerchandises* M = GameWorld ? GameWorld->GetMerchandises() : nullptr;
  if (!E || !M || E->Prices.Keys.Sorted()) return;
  const TIntList& Keys = E->Prices.Keys;
  FAt.assign(static_cast<size_t>(M->Count()), -1);
  // Runs from the back so that the first of several equal keys is written last and wins: with key
  // 7 at positions 2 and 5, FAt[7] ends as 2.
  for (int32_t I = Keys.Count(); I-- > 0;) {
    int32_t K;
    if (ReadUID(Keys[I], K) && K < M->Count()) FAt[static_cast<size_t>(K)] = I;
  }
  // The list is pointed to, not copied, so the positions hold only as long as no price entry is
  // inserted, removed or moved.
  FList = &E->Prices;
  FRead.assign(FAt.size(), TRead{});
}

int32_t TMarketPrices::Read(int32_t MerchUID) {
  if (!FList || MerchUID < 0 || static_cast<size_t>(MerchUID) >= FAt.size()) return MarketPrice(MerchUID);
  const size_t U = static_cast<size_t>(MerchUID);
  const int32_t I = FAt[U];
  // A position of -1 means that the market has no price, and the merchandise's own counts. The
  // world and its merchandise list need no test, since FList is set only when both were there.
  FRead[U] = {I >= 0 ? FList->IntValues.GetInt(I) : GameWorld->GetMerchandises()->Get(MerchUID)->Price, true};
  return FRead[U].Price;
}

void TFaction::UpdateBoughtSoldLists(bool Trim, bool Refresh, bool CountDown) {
  // Makes a price table for this one call; the free function takes a table so that a caller can
  // share one over many factions. The leading "::" below is needed, as the plain name would find
  // this member instead.
  TMarketPrices Prices;
  ::UpdateBoughtSoldLists(*this, Trim, Refresh, CountDown, Prices);
}

void UpdateBoughtSoldLists(TFaction& F, bool Trim, bool Refresh, bool CountDown, TMarketPrices& Prices) {
  TEcoResources& SoldResources = F.SoldResources;
  TEcoResources& BoughtResources = F.BoughtResources;
  // A faction without a capital loses all its sales and purchases, and the loops below then find
  // nothing.
  if (F.CapitalRegion < 0) {
    SoldResources.Clear();
    BoughtResources.Clear();
  }
  auto Price = [&Prices](int32_t MerchUID) { return Prices.Of(MerchUID); };
  // Runs from the back, so that deleting an entry does not shift those still to be visited.
  for (int32_t I = SoldResources.Count() - 1; I >= 0; --I) {
    TEcoResourceInfos* E = SoldResources.Get(I);
    if (Refresh) E->Price = Price(E->MerchUID);
    if (Trim) {
      // Production or stock may have fallen since the goods were offered, so the offer is cut to
      // what can still be sold; one that reaches 0 goes.
      E->Amount = std::min(E->Amount, SaleCap(F, E->MerchUID, E->AreaUID));
      if (E->Amount <= 0) {
        SoldResources.Delete(I);
        // The entry is gone, so the countdown below must not touch it or delete at this position
        // again.
        continue;
      }
    }
    // An entry with one turn left goes in this pass; one with two stays for another.
    if (CountDown && --E->TurnsLeft <= 0) SoldResources.Delete(I);
  }
  // Trim has no effect on purchases: only prices and the countdown apply.
  for (int32_t I = BoughtResources.Count() - 1; I >= 0; --I) {
    TEcoResourceInfos* E = BoughtResources.Get(I);
    if (Refresh) E->Price = Price(E->MerchUID);
    if (CountDown && --E->TurnsLeft <= 0) BoughtResources.Delete(I);
  }
}

namespace {
// Goods leaving (Sign -1) or coming in (+1) the forecast, and their market value the other
// way in capital.
void Forecast(const TEcoResources& Entries, TDoubleList& Target, int32_t Percent, int32_t Sign) {
  // Percent is the share of each amount expected to go through: 50 percent of 30 sold units enters
  // as -15.
  for (const auto& E : Entries)
    Target.SetValue(E->MerchUID, Sign * RoundHalfEven(Percent * static_cast<double>(E->Amount) / 100.0),
                    true, false);
  const int32_t Capital = AssetMerchandiseUID[atCapital];
  const int32_t Money = AssetMerchandiseUID[atMoney];
  // The value is taken over everything in Target, so goods it held before the call are counted
  // too.
  int64_t Value = 0;
  for (int32_t I = 0; I < Target.Count(); ++I) {
    const int32_t M = Target.Keys.GetInt(I);
    // Capital and money are means of payment, not goods, so they are left out of the value.
    if (M == Capital || M == Money) continue;
    Value += static_cast<int64_t>(MarketPrice(M)) * Target.IntValues.GetInt(I);
  }
  // The sign is turned: 15 units sold at a price of 4 give a value of -60 and so 60 capital, while
  // the same units bought cost 60.
  if (Value != 0) Target.SetValue(Capital, static_cast<int32_t>(-Value), true, false);
}
}  // namespace

void TFaction::GetSoldForecast(TDoubleList& Target, int32_t Percent) const {
  Forecast(SoldResources, Target, Percent, -1);
}

void TFaction::GetBoughtForecast(TDoubleList& Target, int32_t Percent) const {
  Forecast(BoughtResources, Target, Percent, 1);
}

// Holds what depends only on the buyer and the area, so one standing serves for weighing that
// buyer against many sellers. Without an area the ships count as 0.
TBuyerStanding BuyerStanding(TFaction& Buyer, const TTradeAreaInfo* TradeArea) {
  return {std::max(0, Buyer.FM_GetFacModValue(81) + 100), TradeArea ? TradeArea->CountCommerceShips(&Buyer) : 0};
}

// Each overload looks up one more input, first the seller's transport tax, then the relationship,
// and passes it on; a caller that already has them can enter further down.
int32_t WeighBuyer(const TFaction& Seller, const TFaction& Buyer, const TBuyerStanding& Standing, bool Relative) {
  return WeighBuyer(Seller, Seller.GetTransportTax(), Buyer, Standing, Relative);
}

int32_t WeighBuyer(const TFaction& Seller, int32_t SellerTransportTax, const TFaction& Buyer,
                   const TBuyerStanding& Standing, bool Relative) {
  return WeighBuyer(SellerTransportTax, Seller.GetRelationshipWith(&Buyer, false), Standing, Relative);
}

int32_t WeighBuyer(int32_t SellerTransportTax, int32_t Relationship, const TBuyerStanding& Standing, bool Relative) {
  // With a Commerce of 100, a relationship of 30, 9 ships and a tax of 10 the weight is 100 + 100
  // + 15 + 6 - 10 = 211, and 311 for a relative. Through the square root, four times the ships
  // only double their part.
  return RoundHalfEven(100.0 + Standing.Commerce + (Relative ? 100 : 0) + Relationship / 2.0 +
                       2.0 * std::sqrt(Standing.Ships) - SellerTransportTax);
}

// Called on the seller. The weights are written into the entries the pointers lead to.
void TFaction::CalcBuyerWeights(TEcoResourceRefs& Entries, const TTradeAreaInfo* TradeArea) const {
  for (TEcoResourceInfos* E : Entries) {
    TFaction* Buyer = E->Faction;
    // An entry may carry only its buyer's UID; the faction is then looked up for this call and not
    // stored. If none is found, the entry keeps its former weight.
    if (!Buyer && GameWorld && GameWorld->Factions)
      Buyer = GameWorld->Factions->GetFactionByUID(E->FactionUID, false);
    if (!Buyer) continue;
    E->Weight = WeighBuyer(*this, *Buyer, BuyerStanding(*Buyer, TradeArea), E->Relative);
  }
}

int32_t TFaction::GetMarketPenetration() const {
  // A modifier below -100 counts as -100, so the percentage does not fall below 0.
  auto CommercePercent = [](const TFaction& F) {
    return std::max(0, F.FM_GetFacModValue(80) + 100);
  };
  int32_t Sum = 0, Count = 0;
  if (GameWorld && GameWorld->Factions)
    for (const auto& F : *GameWorld->Factions)
      if (F.get() != this && F->GetFactionKind() == 0) {
        // Only the other factions of kind 0 enter the average, each with its modifier alone,
        // without the base of 100.
        Sum += CommercePercent(*F) - 100;
        ++Count;
      }
  // With no other faction the divisor is 1 and the average 0. The division drops the fraction.
  const int32_t Avg = Sum / std::max(Count, 1);
  // Penetration grows as the others' average exceeds the faction's own. With an average of 20, an
  // own percentage of 120, a modifier 162 of 5, a tariff of 20 and a comTariffPenNegateH of 50, it
  // is 20 - 120 + 100 + 5 + 10 = 15, before the bounds apply.
  return Clamp(Avg - CommercePercent(*this) + 100 + FM_GetFacModValue(162) +
                   RoundHalfEven(GetTariffTax() * static_cast<double>(comTariffPenNegateH) / 100.0),
               0, comInternalMarketMaxPen);
}
// ---- end of trade areas and land trade ----
