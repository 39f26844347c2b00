// Resource entries: a quantity of one merchandise produced, offered or wanted by a faction in
// a trade area, at a unit price, for a number of turns; their lists and text forms, kept in
// the faction records of the game files.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/UProfiler.h"
#include "database/UEcoWorldLink.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TArea;

// Markup in percent of a relative price.
constexpr int32_t RelativePriceMarkup = 125;

class TEcoResourceInfos : public TObject {
public:
  TEcoResourceInfos() = default;
  static std::unique_ptr<TEcoResourceInfos> CreateCopy(const TEcoResourceInfos& Source);
  // The trade phases drop hundreds of entries a turn (productions sold out, offers expired)
  // and the next turn's lists make as many: their room comes from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  std::string CachedName;
  int32_t Price = 0;
  int32_t TurnsLeft = 9999;
  int32_t MerchUID = -1;
  int32_t Amount = 0;
  int32_t AreaUID = -1;
  TArea* Area = nullptr;
  int32_t FactionUID = -1;
  TFaction* Faction = nullptr;
  int32_t Weight = 0;
  bool Relative = false;

  void Assign(const TEcoResourceInfos& Source);
  // The price, marked up when Relative.
  int32_t GetPrice() const;
  void SetTurnsLeft(int32_t N) { TurnsLeft = N; }
  std::string GetName();
  // MerchUID|Amount|AreaUID|FactionUID|Price|Relative|TurnsLeft|PH1|PH2|PH3
  std::string ToText() const;
  void FromText(const std::string& S);
};

class TEcoResources : public TObjectList<TEcoResourceInfos> {
public:
  TEcoResources() = default;
  std::string Description = "Eco Resources List";

  int32_t Add(std::unique_ptr<TEcoResourceInfos> E) {
    return TObjectList<TEcoResourceInfos>::Add(std::move(E));
  }
  // Out of range: critical report and the first entry (nil for an empty list). In range, read
  // in place: the trade phases read their lists entry by entry.
  TEcoResourceInfos* Get(int32_t Index) const {
    if (Index >= 0 && Index < Count()) return FItems[static_cast<size_t>(Index)].get();
    return GetOutOfRange(Index);
  }
  // The first entry of the merchandise in the area and of the faction (-1: any).
  TEcoResourceInfos* Find(int32_t MerchUID, int32_t AreaUID, int32_t FactionUID) const;
  void AddFrom(const TEcoResources& Source, bool KeepSeparate);
  // Every entry's text followed by "&".
  std::string ToText() const;
  void FromText(const std::string& S);

private:
  TEcoResourceInfos* GetOutOfRange(int32_t Index) const;
};

// The least price of the merchandise among the entries; the largest integer when none.
int32_t GetMinPrice(int32_t MerchUID, const TEcoResources& Entries);
int32_t GetMinPrice(int32_t MerchUID, const TEcoResourceRefs& Entries);
// One report on the host log while "Verbosity_Econ" is on.
void EconLog(const TLogValues& Values, int32_t Severity, bool ForceFlush);
// Eleven integers, the fourth and tenth being flags: joined by "|", then "|PH1|PH2|PH3|PH4".
std::string EcoRecordToText(const std::array<int32_t, 11>& Record);
