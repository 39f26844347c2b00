/*
 * Holds the trade entries of the economy, each an amount of one merchandise with its area, faction
 * and price, and writes them to text and back. Entries store a raw price and a Relative flag; the
 * markup is worked out only when GetPrice is called, so copying and saving never apply it twice.
 * Lists own their entries and can merge them by merchandise. Reading text resolves UIDs through
 * the global Areas and EcoWorld, so both should be set before entries that name an area or faction
 * are read.
 */
#include "database/UEcoResources.h"

#include <algorithm>
#include <cmath>

#include "core/UObjectPool.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UMerchandise.h"

TEcoWorld* EcoWorld = nullptr;

namespace {

TFaction* FindFaction(int32_t UID) {
  if (EcoWorld) return EcoWorld->GetFactionByUID(UID, true);
  // No game: no faction exists, and the look-up says so.
  Log({"TFactions.GetFactionByUID", "The faction of UID", UID, "was not found"}, sevCritical, true,
      false, 0);
  return nullptr;
}

}  // namespace

// ---- TEcoResourceInfos -----------------------------------------------------------------------

QOR_POOLED_CLASS(TEcoResourceInfos)

std::unique_ptr<TEcoResourceInfos> TEcoResourceInfos::CreateCopy(const TEcoResourceInfos& Source) {
  auto E = std::make_unique<TEcoResourceInfos>();
  E->Assign(Source);
  return E;
}

// Area and Faction are shared pointers to objects owned elsewhere. The cached name is not carried
// over; a fresh copy looks it up on its first GetName.
void TEcoResourceInfos::Assign(const TEcoResourceInfos& Source) {
  MerchUID = Source.MerchUID;
  Amount = Source.Amount;
  AreaUID = Source.AreaUID;
  Area = Source.Area;
  FactionUID = Source.FactionUID;
  Faction = Source.Faction;
  Weight = Source.Weight;
  Relative = Source.Relative;
  TurnsLeft = Source.TurnsLeft;
  // The stored price: the copy keeps Relative and marks it up itself (taking the marked-up
  // price would mark it up once more on every copy).
  Price = Source.Price;
}

int32_t TEcoResourceInfos::GetPrice() const {
  // An absolute price is returned as stored, even 0; only a marked-up one is raised to at least 1.
  if (!Relative) return Price;
  // Halves to the even neighbour.
  const double V = std::nearbyint(static_cast<double>(RelativePriceMarkup) * Price / 100.0);
  return std::max<int32_t>(static_cast<int32_t>(V), 1);
}

std::string TEcoResourceInfos::GetName() {
  // Only a found name is kept, so a call made before the faction or the world is set leaves the
  // cache empty and a later call tries again.
  if (CachedName.empty() && Faction && EcoWorld)
    if (TMerchandises* M = EcoWorld->GetFactionMerchandises(Faction))
      if (TMerchandise* D = M->Get(MerchUID)) CachedName = D->Name;
  return CachedName;
}

// FromText reads these fields by position, so their order must match there. Weight is not written,
// and the closing PH fields are ignored on reading.
std::string TEcoResourceInfos::ToText() const {
  // The stored price, so that reading the text back gives the same entry (and the same
  // marked-up price) however often it is written and read.
  return std::to_string(MerchUID) + "|" + std::to_string(Amount) + "|" + std::to_string(AreaUID) +
         "|" + std::to_string(FactionUID) + "|" + std::to_string(Price) + "|" +
         (Relative ? "1" : "0") + "|" + std::to_string(TurnsLeft) + "|PH1|PH2|PH3";
}

void TEcoResourceInfos::FromText(const std::string& S) {
  MerchUID = GetIntWord(S, 1, '|', -1, true);
  Amount = GetIntWord(S, 2, '|', 0, true);
  AreaUID = GetIntWord(S, 3, '|', -1, true);
  // Cleared first so that an entry being reused does not keep the pointer of its former area;
  // Faction is treated the same way below.
  Area = nullptr;
  if (AreaUID != -1 && Areas) Area = Areas->Get(AreaUID);
  FactionUID = GetIntWord(S, 4, '|', -1, true);
  Faction = nullptr;
  if (FactionUID != -1) Faction = FindFaction(FactionUID);
  Price = GetIntWord(S, 5, '|', 0, true);
  Relative = GetIntWord(S, 6, '|', 0, true) == 1;
  TurnsLeft = GetIntWord(S, 7, '|', 0, true);
}

// ---- TEcoResources ---------------------------------------------------------------------------

TEcoResourceInfos* TEcoResources::GetOutOfRange(int32_t Index) const {
  // The report's texts are built only for a report.
  return GetRangeTested<TEcoResourceInfos>(*this, Index, "TEcoResources.Get",
                                           "EcoResources Index out of range (Index/MaxIndex):", true);
}

// An area or faction of -1 matches any, while the merchandise must always match. The first hit in
// list order is returned.
TEcoResourceInfos* TEcoResources::Find(int32_t MerchUID, int32_t AreaUID, int32_t FactionUID) const {
  for (const auto& E : *this)
    if (E->MerchUID == MerchUID && (AreaUID == -1 || E->AreaUID == AreaUID) &&
        (FactionUID == -1 || E->FactionUID == FactionUID))
      return E.get();
  return nullptr;
}

void TEcoResources::AddFrom(const TEcoResources& Source, bool KeepSeparate) {
  // Adding a list to itself would grow it while the loop walks it.
  if (&Source == this) return;
  for (const auto& E : Source) {
    // Merging looks at the merchandise alone, and the entry already present keeps its area,
    // faction and price: 5 at price 10 joined by 3 at price 12 become 8 at price 10. Repeated
    // merchandise within Source merges too.
    TEcoResourceInfos* Same = KeepSeparate ? nullptr : Find(E->MerchUID, -1, -1);
    if (Same) Same->Amount += E->Amount;
    else Add(TEcoResourceInfos::CreateCopy(*E));
  }
}

std::string TEcoResources::ToText() const {
  std::string S;
  for (const auto& E : *this) S += E->ToText() + "&";
  return S;
}

void TEcoResources::FromText(const std::string& S) {
  Clear();
  const std::string T = Trim(S);
  // Blank text and text starting with "NULL" both stand for an empty list.
  if (T.empty() || T.rfind("NULL", 0) == 0) return;
  const int32_t N = CountFields(S, '&');
  for (int32_t K = 1; K <= N; ++K) {
    auto E = std::make_unique<TEcoResourceInfos>();
    E->FromText(GetWord(S, K, '&', true));
    Add(std::move(E));
  }
}

// ---- Module functions ------------------------------------------------------------------------

namespace {

// Over owned entries (unique_ptr) and referred ones (raw pointers) alike.
template <class TList>
int32_t MinPriceOf(int32_t MerchUID, const TList& Entries) {
  // INT32_MAX is also the answer when no entry matches, so callers must test for it before using
  // the price. The comparison uses marked-up prices.
  int32_t Min = INT32_MAX;
  for (const auto& E : Entries)
    if (E && E->MerchUID == MerchUID) Min = std::min(Min, E->GetPrice());
  return Min;
}

}  // namespace

int32_t GetMinPrice(int32_t MerchUID, const TEcoResources& Entries) {
  return MinPriceOf(MerchUID, Entries);
}

int32_t GetMinPrice(int32_t MerchUID, const TEcoResourceRefs& Entries) {
  return MinPriceOf(MerchUID, Entries);
}

void EconLog(const TLogValues& Values, int32_t Severity, bool ForceFlush) {
  if (Verbosity_Econ) Log(Values, Severity, false, ForceFlush, 1);
}

std::string EcoRecordToText(const std::array<int32_t, 11>& Record) {
  std::string S;
  for (size_t I = 0; I < Record.size(); ++I) {
    if (I) S += "|";
    // Positions 3 and 9, counted from zero, are written as flags: a 7 there becomes "1", while
    // elsewhere it stays "7".
    if (I == 3 || I == 9) S += Record[I] != 0 ? "1" : "0";
    else S += std::to_string(Record[I]);
  }
  return S + "|PH1|PH2|PH3|PH4";
}
