// Merchandises: the tradeable and countable goods of the economy (money, raw materials,
// goods, and the national assets such as morale, victory points or officers). Their UIDs
// key the factions' stocks, the structures' inputs and outputs and the price lists. A
// merchandise whose attributes hold an asset tag ("*MoneyAsset*" ...) stands for that slot
// of the resource vector.
#pragma once

#include <cstdint>
#include <string>

#include "database/UDefList.h"

// The asset tags, in the order in which the loader maps them.
enum TAssetTag : int32_t {
  atMoney, atCapital, atSteel, atCoal, atSupply, atAmmo, atInflation, atVP, atRail, atTrspt,
  atMorale, atConscript, atWSU, atFE, atRare, atDiplomat, atOfficer, atEP, atMineral, atMfg,
  atOil, atDay,
  AssetTagCount
};

extern const char* const AssetTagTexts[AssetTagCount];  // "*MoneyAsset*" ...
// The UID of the merchandise carrying each tag; -1 when none.
extern int32_t AssetMerchandiseUID[AssetTagCount];

// The tag bound to a slot of the resource vector for the conversions between vector and
// merchandise list; -1 for the slots never converted (supply, ammunition, power, 23-26).
int32_t ConvertedSlotTag(int32_t Slot);
// The merchandise of a converted slot; -1 for the other slots or when no merchandise
// carries the slot's tag.
int32_t SlotMerchandiseUID(int32_t Slot);

class TMerchandise : public TUIDObject {
public:
  std::string Label;  // the Name again
  int32_t PercentUse = 0;
  int32_t Contentment = 0;
  std::string ImageSmall, ImageMedium;
  int32_t Price = 0;
  std::string Attributes;
  bool CanTrade = false;
  bool Immaterial = false;
  int32_t IntrinsicProdCoeff = 0;
  int32_t DisplayTab = 0;
  int32_t MilitaryUsage = 0;

  // Tag occurs anywhere in the attributes (case-sensitive).
  bool HasAttribute(const std::string& Tag) const { return Attributes.find(Tag) != std::string::npos; }
};

class TMerchandises : public TDefList<TMerchandise> {
public:
  // Resets the asset UIDs and loads the module's Merchandises folder.
  TMerchandises();
  // The same from another folder.
  explicit TMerchandises(const std::string& Folder);

  void LoadFromFile(const std::string& Folder);
  // Out of range: critical report and the first merchandise (nil for an empty list). In range,
  // read in place: the economy phases read a merchandise for every entry of a list.
  TMerchandise* Get(int32_t Index) const {
    if (Index >= 0 && Index < Count()) return FItems[static_cast<size_t>(Index)].get();
    return GetOutOfRange(Index);
  }
  TMerchandise* GetMoneyMerchandise() const { return Get(AssetMerchandiseUID[atMoney]); }
  TMerchandise* GetCapitalMerchandise() const { return Get(AssetMerchandiseUID[atCapital]); }
  int32_t Add(std::unique_ptr<TMerchandise> M) { return TDefList<TMerchandise>::Add(std::move(M)); }

private:
  TMerchandise* GetOutOfRange(int32_t Index) const;
};
