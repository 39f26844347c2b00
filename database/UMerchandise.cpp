/*
 * Loads the merchandise definitions and ties the national assets to them. LoadFromFile has the
 * shared loader fill the list, with ReadMerchandiseKeys reading the keys of a definition, then
 * searches the attributes for the asset tags and records the matches in the global
 * AssetMerchandiseUID. SlotMerchandiseUID and the getters for money and capital read that table,
 * so their answers depend on the last load. The table stores list indexes, which serve as UIDs
 * only because a load with a gap in its sequence leaves before the mapping.
 */
#include "database/UMerchandise.h"

#include "core/UFileParser.h"
#include "core/UGlobTypes.h"
#include "core/UGlobVar.h"
#include "core/ZuProcUtils.h"

// Indexed by TAssetTag, so the order here must follow the enum: a swapped pair would bind both
// assets to each other's merchandise.
const char* const AssetTagTexts[AssetTagCount] = {
    "*MoneyAsset*",   "*CapitalAsset*", "*SteelAsset*",     "*CoalAsset*",   "*SupplyAsset*",
    "*AmmoAsset*",    "*InflationAsset*", "*VPAsset*",      "*RailAsset*",   "*TrsptAsset*",
    "*MoraleAsset*",  "*ConscriptAsset*", "*WSUAsset*",     "*FEAsset*",     "*RareAsset*",
    "*DiplomatAsset*", "*OfficerAsset*", "*EPAsset*",       "*MineralAsset*", "*MfgAsset*",
    "*OilAsset*",     "*DayAsset*"};

// Written out as -1 because entries left out would start at 0, which is a valid UID.
int32_t AssetMerchandiseUID[AssetTagCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

const char* const Location = "TMerchandises.LoadFromFile";
const char* const BadValue = "Incorrect Value for database object in file";

// The report of a missing asset merchandise, by tag (none for officers).
const char* MissingMessage(int32_t Tag) {
  switch (Tag) {
    case atMoney: return "Missing merchandise equivalent for asset Money.";
    case atCapital: return "Missing merchandise equivalent for asset Capital.";
    case atSteel: return "Missing merchandise equivalent for asset Steel.";
    case atCoal: return "Missing merchandise equivalent for asset Coal.";
    case atSupply: return "Missing merchandise equivalent for asset Supply.";
    case atAmmo: return "Missing merchandise equivalent for asset Ammo.";
    case atInflation: return "Missing merchandise equivalent for asset Inflation.";
    case atVP: return "Missing merchandise equivalent for asset VP/Prestige.";
    case atRail: return "Missing merchandise equivalent for asset Rail pt.";
    case atTrspt: return "Missing merchandise equivalent for asset River/Trspt pt.";
    case atMorale: return "Missing merchandise equivalent for asset Morale.";
    case atConscript: return "Missing merchandise equivalent for asset Conscript.";
    case atWSU: return "Missing merchandise equivalent for asset WarSupply.";
    case atFE: return "Missing merchandise equivalent for asset ForeignEntry.";
    case atRare: return "Missing merchandise equivalent for asset Rare Material.";
    case atDiplomat: return "Missing merchandise equivalent for asset Diplomat.";
    case atEP: return "Missing merchandise equivalent for asset Eng. pts.";
    case atMineral: return "Missing merchandise equivalent for asset Minerals.";
    case atMfg: return "Missing merchandise equivalent for asset Mfg. Goods.";
    case atOil: return "Missing merchandise equivalent for asset Oil.";
    case atDay: return "Missing merchandise equivalent for asset Day.";
    default: return nullptr;
  }
}

// An integer key that is read only when some line begins with it.
int32_t ReadOptionalInt(const std::string& F, const std::string& Key) {
  // An absent key quietly gives 0, while a key that is present but can't be read gives MinInt, so
  // the two cases stay distinct.
  if (!TFileParser::KeyExists(F, Key)) return 0;
  int32_t V = 0;
  if (!ReadDefInt(F, Key, V, Location, BadValue)) V = MinInt;
  return V;
}

int32_t ReadRequiredInt(const std::string& F, const std::string& Key) {
  int32_t V = 0;
  if (!ReadDefInt(F, Key, V, Location, BadValue)) V = MinInt;
  return V;
}

bool ReadFlag(const std::string& F, const std::string& Key) {
  // Only a value of 1, spaces around it ignored, sets the flag; an absent key or a word such as
  // true reads as false.
  return Trim(TFileParser::GetValue(F, Key, "", true)) == "1";
}

void ReadMerchandiseKeys(TMerchandise& M, const std::string& F) {
  M.Kind = ReadRequiredInt(F, "Kind");
  M.Name = ReadDefText(F, "Name");
  M.Label = M.Name;
  M.Text = ReadDefText(F, "Text");
  M.PercentUse = ReadOptionalInt(F, "PercentUse");
  M.Contentment = ReadOptionalInt(F, "Contentment");
  M.Price = ReadRequiredInt(F, "Price");
  M.CanTrade = ReadFlag(F, "CanTrade");
  M.Immaterial = ReadFlag(F, "Immaterial");
  M.DisplayTab = ReadDefIntQuiet(F, "DisplayTab", "0", 0);
  M.IntrinsicProdCoeff = ReadOptionalInt(F, "IntrinsicProdCoeff");
  M.MilitaryUsage = ReadDefIntQuiet(F, "MilitaryUsage", "0", 0);
  M.ImageSmall = ReadDefText(F, "ImageSmall");
  M.ImageMedium = ReadDefText(F, "ImageMedium");
  M.Attributes = ReadDefText(F, "Attributes");
}

}  // namespace

int32_t ConvertedSlotTag(int32_t Slot) {
  // Indexed by slot, not by tag: slot 4 gives atMfg, slot 15 gives -1. If AssetCount grows, each
  // new slot needs an entry here, since one left out would be 0, which is atMoney.
  static const int32_t Tags[AssetCount] = {
      atMoney, atCapital, atSteel, atCoal, atMfg, atMineral, atRare, atOil, atInflation,
      atDiplomat, atMorale, atVP, atConscript, atOfficer, atWSU, -1, -1, -1, atRail, atTrspt,
      atDay, atEP, atFE, -1, -1, -1, -1};
  return Slot >= 0 && Slot < AssetCount ? Tags[Slot] : -1;
}

int32_t SlotMerchandiseUID(int32_t Slot) {
  int32_t Tag = ConvertedSlotTag(Slot);
  return Tag < 0 ? -1 : AssetMerchandiseUID[Tag];
}

TMerchandises::TMerchandises() : TMerchandises(MerchandisesFolder) {}

TMerchandises::TMerchandises(const std::string& Folder) {
  // The table is global and outlives a list, so it is cleared first; otherwise a load that fails
  // would leave the UIDs of the previous list in place.
  for (int32_t& U : AssetMerchandiseUID) U = -1;
  LoadFromFile(Folder);
  Description = "Merchandises Definitions";
}

void TMerchandises::LoadFromFile(const std::string& Folder) {
  TDefLoadSpec S;
  S.Folder = Folder;
  S.Ext = "mer";
  S.Location = Location;
  S.UIDMessage = BadValue;
  S.SummaryPrefix = "TMerchandises.LoadFromFile ";
  S.SummaryMiddle = " Merchandises loaded, from ";
  S.SummaryClosing = " Merchandises files.";
  S.SequenceMessage =
      "Merchandises definitions structure has some discrepancies, make sure that 1 - the UID are "
      "numbered in sequence, 2 - Start from zero";
  TDefLoadResult R;
  try {
    R = LoadDefinitions<TMerchandise>(*this, S, ReadMerchandiseKeys);
  } catch (...) {
    // The loader leaves after the summary; nothing is sorted, checked or mapped.
    return;
  }
  if (R.FirstGap >= 0) return;
  for (int32_t I = 0; I < Count(); ++I) {
    const TMerchandise* M = TObjectList<TMerchandise>::Get(I);
    // A later merchandise overwrites an earlier one with the same tag: if 3 and 7 both hold the
    // oil tag, the oil asset ends at 7. One merchandise may carry several tags.
    for (int32_t T = 0; T < AssetTagCount; ++T)
      if (M->HasAttribute(AssetTagTexts[T])) AssetMerchandiseUID[T] = I;
  }
  for (int32_t T = 0; T < AssetTagCount; ++T)
    if (AssetMerchandiseUID[T] == -1 && MissingMessage(T))
      Log({Location, MissingMessage(T)}, sevCritical);
}

// Reached from the inline Get, also for GetMoneyMerchandise and GetCapitalMerchandise when no
// merchandise carries their tag and the index is -1.
TMerchandise* TMerchandises::GetOutOfRange(int32_t Index) const {
  return GetChecked(Index, "TMerchandises.Get", "Merchandises Index out of range (Index/MaxIndex):",
                    true);
}
