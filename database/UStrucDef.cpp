/*
 * Turns structure files into definitions and answers look-ups on them. Each file is first read
 * into one flat record, from which the definition's constructor settles kind, exclusivity and
 * attribute-driven lists; resources and merchandises are then written straight onto the definition
 * once it is in the list. After the last file the list is sorted by UID and checked for an
 * unbroken sequence, and then for a fort, a depot and a city. Attribute look-ups parse the raw
 * "Attributes" text again on each call, so nothing needs refreshing when that text changes, except
 * the output-change lists built in the constructor.
 */
#include "database/UStrucDef.h"

#include <exception>
#include <memory>
#include <vector>

#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModuleData.h"

TStrucDefs* StrucDefs = nullptr;

namespace {

const char* const LocLoad = "TStrucDefs.LoadFromFile";

// Number of words of a blank-separated entry (runs of blanks count as one).
int32_t WordCount(const std::string& S) {
  // Asks for word 1, 2, ... until one comes back empty, so "*Tag* 5 7" gives 3 and an empty text
  // gives 0.
  int32_t N = 0;
  while (!GetWord(S, N + 1, ' ', true).empty()) ++N;
  return N;
}

// The tolerant conversion of a present value, MinInt when it is no integer.
int32_t ToIntOrMinInt(const std::string& S) {
  int32_t V = MinInt;
  TryStrToInt(S, V, MinInt);
  return V;
}

// An integer key: Default when absent, MinInt when present but no integer (no report).
int32_t ReadInt(const std::string& F, const std::string& Key, int32_t Default) {
  // The default travels as text through the same conversion as a value from the file, so MinInt
  // can only come from a value that is present but malformed, unless the caller passes it as
  // Default.
  return ToIntOrMinInt(TFileParser::GetValue(F, Key, IntToText(Default), false));
}

// An integer key read only when a line of the file begins with it; Absent otherwise. A line
// that begins with the key without being it reads Present (the lookup's default).
int32_t ReadIntIfLine(const std::string& F, const std::string& Key, int32_t Absent,
                      const std::string& Present) {
  // The two fallbacks differ on purpose: for "Kind", no such line gives -1, which makes the
  // constructor use the separate flags, while a line such as "KindX" without a real "Kind" key
  // gives 0.
  if (!TFileParser::KeyExists(F, Key)) return Absent;
  return ToIntOrMinInt(TFileParser::GetValue(F, Key, Present, false));
}

bool ReadFlag(const std::string& F, const std::string& Key) {
  // Only the exact text "1" counts as true; an absent key and any other text, such as "true" or
  // "2", read as false.
  return TFileParser::GetValue(F, Key, "", false) == "1";
}

std::string ReadText(const std::string& F, const std::string& Key, const std::string& Default) {
  return TFileParser::GetValue(F, Key, Default, false);
}

// The names of the "Inp_"/"Out_" keys and the asset slot each fills.
struct TResKey {
  const char* Name;
  int32_t Slot;
};
// Slots 15 to 20 have no entry, so the "Inp_" and "Out_" keys cannot fill them; the numbers must
// agree with the slot layout of the asset vector.
constexpr TResKey ResKeys[] = {
    {"Money", 0},          {"Capital", 1},       {"Steel", 2},     {"Coal", 3},
    {"Mfg", 4},            {"Minerals", 5},      {"Rare", 6},      {"Oil", 7},
    {"Inflation", 8},      {"Diplomat", 9},      {"Morale", 10},   {"Prestige", 11},
    {"Conscript", 12},     {"Officer", 13},      {"WarSupply", 14}, {"EngagementPts", 21},
    {"ForeignEntry", 22},  {"PHAsset1", 23},     {"PHAsset2", 24}, {"PHAsset3", 25},
    {"PHAsset4", 26},
};

// Reads Prefix + "Goods0", "Goods1", ... until the first missing or empty key.
void ReadMerchandises(const std::string& F, TStrucDef& Def, const std::string& Prefix,
                      const std::string& Dir, TDoubleList& List) {
  // Numbering must be unbroken: with Goods0 and Goods2 but no Goods1, only Goods0 is read.
  for (int32_t N = 0;; ++N) {
    std::string V = TFileParser::GetValue(F, Prefix + "Goods" + IntToText(N), "", false);
    if (V.empty()) break;
    // An entry "12|5" means merchandise 12, amount 5. The default -1 makes a missing or unreadable
    // part fail the tests below; an entry that fails is reported and skipped, and reading goes on
    // with the next number. An amount of 0 is accepted.
    int32_t UID = GetIntWord(V, 1, '|', -1, true);
    int32_t Amount = GetIntWord(V, 2, '|', -1, true);
    if (UID == -1) {
      Log({LocLoad, Def.UID, Def.Name,
           "a merchandise (" + Dir + ") has an improper UID, check the alias used."},
          sevError);
    } else if (Amount < 0) {
      Log({LocLoad, Def.UID, Def.Name,
           "a merchandise (" + Dir + ") has an improper amount, check the value used."},
          sevError);
    } else {
      List.Add(UID, Amount);
    }
  }
}

// Fills the creation record from one file, in the file format's reading order.
void ReadRecord(const std::string& F, TStrucDefStruc& R) {
  // The caller reuses one record for all files, so each field except UID must be assigned here on
  // every call; a new field left out would carry the previous file's value into the next
  // definition.
  R.Kind = ReadIntIfLine(F, "Kind", -1, "0");
  R.SubKind = ReadIntIfLine(F, "SubKind", -1, "0");
  // Neither key present: not drawn in the city scape (a fresh value for every file, so that
  // the result does not depend on the order in which the files are found).
  R.InCityScape = 0;
  if (TFileParser::KeyExists(F, "InCityScape"))
    R.InCityScape = ToIntOrMinInt(TFileParser::GetValue(F, "InCityScape", "1", false));
  // Read after "InCityScape", so this spelling wins when a file has both.
  if (TFileParser::KeyExists(F, "IsCityScape"))
    R.InCityScape = ToIntOrMinInt(TFileParser::GetValue(F, "IsCityScape", "1", false));
  R.CanDuplicate = ReadInt(F, "CanDuplicate", 0);
  R.InCountrySide = ReadInt(F, "InCountrySide", 0);
  R.IsExclusive = ReadIntIfLine(F, "IsExclusive", 1, "1");
  R.IsHarbor = ReadInt(F, "IsHarbor", 0);
  R.IsProdSite = ReadInt(F, "IsProdSite", 0);
  R.IsFort = ReadInt(F, "IsFort", 0);
  R.IsDepot = ReadInt(F, "IsDepot", 0);
  R.IsCity = ReadInt(F, "IsCity", 0);
  R.Various = ReadInt(F, "Various", 0);
  R.Attributes = ReadText(F, "Attributes", "");
  R.Family = ReadInt(F, "Family", 0);
  R.UpgradeTo1 = ReadInt(F, "UpgradeTo1", -1);
  R.UpgradeTo2 = ReadInt(F, "UpgradeTo2", -1);
  R.AllowEnemyPresence = ReadFlag(F, "AllowEnemyPresence");
  R.ResourceNeed = ReadInt(F, "ResourceNeed", -1);
  R.NoRazeLevel = ReadInt(F, "NoRazeLevel", 0);
  R.PillagerCanCapture = ReadFlag(F, "PillagerCanCapture");
  R.MaxLevel = ReadInt(F, "MaxLevel", 10);
  R.Generation = ReadText(F, "Generation", "");
  int32_t Layer = 1;
  if (!TryStrToInt(ReadText(F, "z", ""), Layer, MinInt)) {
    Log({LocLoad, "StrucDef layer is not a numeric in file", F}, sevError);
    // The conversion was given MinInt as its fallback, so the layer is put back to 1 after a
    // failure.
    Layer = 1;
  }
  R.Layer = Layer;
  static const char* const PopKeys[StrucPopClasses] = {"Serviles",    "Peasants",   "Workers",
                                                       "MiddleClass", "UpperClass", "Aristocrats"};
  static const char* const ReplKeys[StrucPopClasses] = {
      "ReplServiles",      "ReplPeasants",   "ReplWorkers",
      "MinEffMiddleClass", "ReplUpperClass", "ReplAristocrats"};
  for (int32_t I = 0; I < StrucPopClasses; ++I) R.PopClasses[I] = ReadInt(F, PopKeys[I], 0);
  for (int32_t I = 0; I < StrucPopClasses; ++I)
    R.PopReplacements[I] = ReadInt(F, ReplKeys[I], 50);
  // Cleared first because only six slots are read below; the others would otherwise keep costs
  // from the file before.
  R.BuildCost = TAssetVector{};
  R.BuildCost[astMoney] = ReadInt(F, "StateFunds", 0);
  R.BuildCost[astCapital] = ReadInt(F, "CapitalFunds", 0);
  R.BuildCost[astSteel] = ReadInt(F, "Steel", 0);
  R.BuildCost[astCoal] = ReadInt(F, "Coal", 0);
  R.BuildCost[astGoods] = ReadInt(F, "Goods", 0);
  // A file without "DayCost" gets a building time of 45 days.
  R.BuildCost[astDay] = ReadInt(F, "DayCost", 45);
  for (int32_t I = 0; I < StrucBuilderSlots; ++I) {
    std::string N = IntToText(I);
    // Preset to "no requirement". A slot that is given a sub-type but no amount therefore keeps
    // 999.
    R.BuilderSubType[I] = -1;
    R.BuilderAmount[I] = 999;
    if (TFileParser::KeyExists(F, "ModelType" + N))
      R.BuilderSubType[I] = ReadInt(F, "ModelType" + N, -1);
    if (TFileParser::KeyExists(F, "UnitCost" + N))
      R.BuilderAmount[I] = ReadInt(F, "UnitCost" + N, 0);
    // The "Elt" keys are a second spelling of the same two values and are read last, so they
    // override: ModelType0 = 4 with EltSubType0 = 6 gives 6.
    if (TFileParser::KeyExists(F, "EltSubType" + N))
      R.BuilderSubType[I] = ReadInt(F, "EltSubType" + N, -1);
    if (TFileParser::KeyExists(F, "EltAmount" + N))
      R.BuilderAmount[I] = ReadInt(F, "EltAmount" + N, 0);
  }
  R.MinControl = ReadInt(F, "MinControl", 0);
  R.LoseControl = ReadInt(F, "LoseControl", 100);
  R.Supply = ReadInt(F, "Supply", 0);
  R.FillAmmo = ReadFlag(F, "FillAmmo");
  R.FillPower = ReadFlag(F, "FillPower");
  R.RecoverRate = ReadInt(F, "RecoverRate", 0);
  R.RecovUseLevel = ReadInt(F, "RecovUseLevel", 0);
  R.RecovKind = ReadInt(F, "RecovKind", 0);
  R.RplMinLevel = ReadInt(F, "RplMinLevel", 99);
  R.BuildLevel = ReadInt(F, "BuildLevel", 1);
  R.MinCityLvl = ReadInt(F, "MinCityLvl", 0);
  R.MinCP = ReadInt(F, "MinCP", 0);
  R.MinDev = ReadInt(F, "MinDev", 0);
  R.MaxDev = ReadInt(F, "MaxDev", 100);
  R.BuildWeightLand = ReadInt(F, "BuildWeightLand", 0);
  R.BuildWeightAir = ReadInt(F, "BuildWeightAir", 0);
  R.BuildWeightNaval = ReadInt(F, "BuildWeightNaval", 0);
  R.SupplyProd = ReadInt(F, "SupplyProd", 0);
  R.AmmoProd = ReadInt(F, "AmmoProd", 0);
  R.PowerProd = ReadInt(F, "PowerProd", 0);
  R.MinLevelSend = ReadInt(F, "MinLevelSend", 1);
  R.SupplyWant = ReadInt(F, "SupplyWant", 0);
  R.AmmoWant = ReadInt(F, "AmmoWant", 0);
  R.PowerWant = ReadInt(F, "PowerWant", 0);
  R.MinLevelWant = ReadInt(F, "MinLevelWant", 1);
  R.Name = ReadText(F, "Name", "");
  R.Text = ReadText(F, "Text", "");
  // This default doubles as the mark of a missing picture: the constructor reports a definition
  // whose Bitmap still holds it. Sprite is not tested that way.
  R.Bitmap = ReadText(F, "Bitmap", "NothingBitmap.bmp");
  R.Sprite = ReadText(F, "Sprite", "NothingBitmap.bmp");
}

// Alias names end at a blank while structure files are read, so that aliases can stand among
// the blank-separated parameters of attributes; restored however the reading ends.
class TAliasBlanksGuard {
public:
  TAliasBlanksGuard() { TFileParser::AliasBlanksAllowed = false; }
  // Sets the flag to true rather than to its earlier value, so guards must not be nested: the
  // inner one would end the outer one's effect.
  ~TAliasBlanksGuard() { TFileParser::AliasBlanksAllowed = true; }
};

}  // namespace

// ---- TStrucDef -------------------------------------------------------------------------------

TStrucDef::TStrucDef(const TStrucDefStruc& R) {
  // Without a "Kind" the flags must name exactly one kind. A sum of 0 or 2 is reported, but the
  // definition is still built and its kind is settled further down.
  if (R.Kind == -1 &&
      R.IsHarbor + R.IsFort + R.IsDepot + R.IsCity + R.IsProdSite + R.Various != 1)
    Log({"TStrucDef.Create", "StrucDef kind definition is erroneous for: (UID/Name):", R.UID,
         R.Name},
        sevError);
  UID = R.UID;
  Name = R.Name;
  Kind = R.Kind;
  SubKind = R.SubKind;
  // Maps flag position to sub-kind: sub-kind 7 sets SubKindFlags[3], and a sub-kind outside 1 to
  // 7, such as the default -1, leaves all seven false.
  static constexpr int32_t FlagOrder[7] = {3, 1, 2, 7, 4, 5, 6};
  for (int32_t I = 0; I < 7; ++I) SubKindFlags[I] = FlagOrder[I] == SubKind;
  // Comparing with 1 also turns the MinInt of a malformed value into false.
  InCityScape = R.InCityScape == 1;
  InCountrySide = R.InCountrySide == 1;
  IsExclusive = R.IsExclusive == 1;
  CanDuplicate = R.CanDuplicate == 1;
  // An explicit "Kind" takes precedence: the file's kind flags are then ignored, and a code
  // outside the five named cases ends up as Various.
  if (R.Kind == -1) {
    IsHarbor = R.IsHarbor == 1;
    IsFort = R.IsFort == 1;
    IsCity = R.IsCity == 1;
    IsDepot = R.IsDepot == 1;
    IsProdSite = R.IsProdSite == 1;
    Various = R.Various == 1;
  } else {
    switch (R.Kind) {
      case skHarbor: IsHarbor = true; break;
      case skFort: IsFort = true; break;
      case skCity: IsCity = true; break;
      case skDepot: IsDepot = true; break;
      case skProdSite: IsProdSite = true; break;
      default: Various = true; break;
    }
  }
  // Harbours, forts, cities and depots are exclusive whatever the file says; production sites and
  // the rest keep the file's value. The next line must follow this one, or a fort could keep
  // CanDuplicate.
  if (IsHarbor || IsFort || IsCity || IsDepot) IsExclusive = true;
  if (IsExclusive) CanDuplicate = false;

  Layer = R.Layer;
  Text = R.Text;
  Bitmap = R.Bitmap;
  Sprite = R.Sprite;
  BuildCost = R.BuildCost;
  BuilderSubType = R.BuilderSubType;
  BuilderAmount = R.BuilderAmount;
  MinControl = R.MinControl;
  LoseControl = R.LoseControl;
  Supply = R.Supply;
  FillAmmo = R.FillAmmo;
  FillPower = R.FillPower;
  RecoverRate = R.RecoverRate;
  RecovUseLevel = R.RecovUseLevel == 1;
  RecovKind = R.RecovKind;
  RplMinLevel = R.RplMinLevel;
  NoRazeLevel = R.NoRazeLevel;
  // Uses the member IsExclusive, not the record's value, so it must stay after the kind rules
  // above. A structure that is not exclusive can be captured regardless of the file.
  PillagerCanCapture = R.PillagerCanCapture || !IsExclusive;
  MaxLevel = R.MaxLevel;
  BuildLevel = R.BuildLevel;
  MinCityLvl = R.MinCityLvl;
  MinCP = R.MinCP;
  MinDev = R.MinDev;
  MaxDev = R.MaxDev;
  Generation = R.Generation;
  Attributes = R.Attributes;
  ResourceNeed = R.ResourceNeed;
  PopClasses = R.PopClasses;
  PopReplacements = R.PopReplacements;
  Family = R.Family;
  AllowEnemyPresence = R.AllowEnemyPresence;
  BuildWeightLand = R.BuildWeightLand;
  BuildWeightAir = R.BuildWeightAir;
  BuildWeightNaval = R.BuildWeightNaval;
  UpgradeTo1 = R.UpgradeTo1;
  UpgradeTo2 = R.UpgradeTo2;
  SupplyProd = R.SupplyProd;
  AmmoProd = R.AmmoProd;
  PowerProd = R.PowerProd;
  SupplyWant = R.SupplyWant;
  AmmoWant = R.AmmoWant;
  PowerWant = R.PowerWant;
  MinLevelSend = R.MinLevelSend;
  MinLevelWant = R.MinLevelWant;

  // Brings Kind into line with the flags, replacing the raw value copied earlier. When several
  // flags are set the first in this order decides: fort plus city gives skFort, yet IsCity stays
  // true and GetCity still finds the definition.
  if (IsHarbor) Kind = skHarbor;
  else if (IsFort) Kind = skFort;
  else if (IsCity) Kind = skCity;
  else if (IsDepot) Kind = skDepot;
  else if (IsProdSite) Kind = skProdSite;
  else Kind = skVarious;

  // Needs Attributes to be assigned already. "*ChangeOutput2* 5 6 30" adds the pair 5, 6 to the
  // map and 30 to the parallel list. Absent numbers are skipped, so a position in the lists is not
  // K.
  for (int32_t K = 1; K <= 6; ++K) {
    std::string Tag = "*ChangeOutput" + IntToText(K) + "*";
    if (!HasAttribute(Tag)) continue;
    ChangeOutputMap.Add(GetAttributeParamInt(Tag, 1), GetAttributeParamInt(Tag, 2));
    ChangeOutputThird.AddInt(GetAttributeParamInt(Tag, 3));
  }

  // An incomplete definition is reported but kept.
  if (Name.empty())
    Log({"TStrucDef.Create", "StrucDef definition is not complete, (UID/Name):", UID, Name},
        sevError);
  if (Bitmap == "NothingBitmap.bmp")
    Log({"TStrucDef.Create", "StrucDef definition is not complete, (UID/Bitmap):", UID, Bitmap},
        sevError);
}

bool TStrucDef::IsSubKind(int32_t ASubKind) const {
  // The range test stops an argument of -1 from matching a definition that has no sub-kind.
  return ASubKind >= 1 && ASubKind <= 7 && SubKind == ASubKind;
}

// Compares the tag with the whole first word of each entry, so a tag inside another word or among
// parameters does not match. The first match wins, and Entry is left untouched when there is none.
bool TStrucDef::FindAttributeEntry(const std::string& Tag, std::string& Entry) const {
  int32_t N = CountFields(Attributes, '|');
  for (int32_t K = 1; K <= N; ++K) {
    std::string E = GetWord(Attributes, K, '|', true);
    if (GetWord(E, 1, ' ', true) == Tag) {
      Entry = E;
      return true;
    }
  }
  return false;
}

bool TStrucDef::HasAttribute(const std::string& Tag) const {
  std::string Entry;
  return FindAttributeEntry(Tag, Entry);
}

std::string TStrucDef::GetAttributeParam(const std::string& Tag, int32_t N) const {
  std::string Entry;
  if (!FindAttributeEntry(Tag, Entry) || WordCount(Entry) <= 1) return "";
  // The tag itself is word 1, hence N + 1: for "*Tag* 5 7", N = 2 gives "7".
  return GetWord(Entry, N + 1, ' ', true);
}

int32_t TStrucDef::GetAttributeParamInt(const std::string& Tag, int32_t N) const {
  std::string Entry;
  // An absent tag, a tag without parameters and a parameter of 0 all give 0; call HasAttribute
  // where the difference matters.
  if (!FindAttributeEntry(Tag, Entry) || WordCount(Entry) <= 1) return 0;
  return GetIntWord(Entry, N + 1, ' ', 0, true);
}

bool TStrucDef::NeedsBuilderElements() const {
  for (int32_t I = 0; I < StrucBuilderSlots; ++I)
    if (BuilderSubType[I] >= 0) return true;
  return false;
}

int32_t TStrucDef::GetBuilderElementCount() const {
  int32_t N = 0;
  for (int32_t I = 0; I < StrucBuilderSlots; ++I)
    if (BuilderSubType[I] >= 0) N += BuilderAmount[I];
  return N;
}

// ---- TStrucDefs ------------------------------------------------------------------------------

TStrucDefs::TStrucDefs() { Description = "Structures Definitions"; }

TStrucDefs::TStrucDefs(const std::string& Folder) {
  LoadFromFile(Folder);
  Description = "Structures Definitions";
}

// A file without a numeric UID is skipped, an exception ends the whole load, and a gap in the UIDs
// skips the closing checks. In each case the definitions read so far stay in the list.
void TStrucDefs::LoadFromFile(const std::string& Folder) {
  std::vector<std::string> Files = FindDefFiles(Folder, "str");
  int32_t Loaded = 0;
  bool Failed = false;
  std::string Current;
  {
    TAliasBlanksGuard Guard;
    try {
      TStrucDefStruc R;  // one record reused from file to file
      for (const std::string& F : Files) {
        // Remembered so that the exception report can name the file being read.
        Current = F;
        int32_t UID = MinInt;
        if (!TryStrToInt(TFileParser::GetValue(F, "UID", "", false), UID, MinInt)) {
          Log({LocLoad, "StrucDef UID is not a numeric in file", F}, sevCritical);
          continue;
        }
        R.UID = UID;
        ReadRecord(F, R);
        TStrucDef* Def = new TStrucDef(R);
        // The definition joins the list before its resources are read, so an exception below
        // leaves it there without being counted in Loaded.
        Add(Def);
        for (const TResKey& K : ResKeys) {
          Def->Inputs[K.Slot] = ReadInt(F, std::string("Inp_") + K.Name, 0);
          Def->Outputs[K.Slot] = ReadInt(F, std::string("Out_") + K.Name, 0);
        }
        ReadMerchandises(F, *Def, "Inp_", "Input", Def->InputMerchandises);
        ReadMerchandises(F, *Def, "Out_", "Output", Def->OutputMerchandises);
        ++Loaded;
      }
    } catch (const std::exception& E) {
      Failed = true;
      ReportDefSummary("TStrucDefs.LoadFromFile ", Loaded, " StrucDef loaded, out of ",
                       static_cast<int32_t>(Files.size()), " StrucDef files.");
      // The loader stops here: nothing is sorted or checked.
      ReportDefException(LocLoad, E.what(), Current, 0);
    }
  }
  // The summary was already reported in the handler, so returning here also avoids a second one.
  if (Failed) return;
  ReportDefSummary("TStrucDefs.LoadFromFile ", Loaded, " StrucDef loaded, out of ",
                   static_cast<int32_t>(Files.size()), " StrucDef files.");
  // Must come before the sequence check, which relates each position to its UID; files are found
  // in no order that can be relied on.
  SortByUID();
  int32_t Gap = FirstSequenceGap();
  // With UIDs 0, 1 and 3, item 2 is out of step and is reported with its UID 3.
  if (Gap >= 0) {
    Log({LocLoad,
         "StrucDef definitions have some discrepancies, make sure that 1 - the structures UID "
         "are numbered in sequence, 2 - Start from zero\r\nItem",
         Gap, "UID:", TObjectList<TStrucDef>::Get(Gap)->UID},
        sevCritical);
    return;
  }
  // The results are dropped on purpose: these three calls are made for the reports they write when
  // a fort, a depot or the single city is lacking.
  GetSpecOpStruc(soBuildFort);
  GetSpecOpStruc(soBuildDepot);
  GetCity();
}

// After a load that passes the sequence check, position and UID coincide, so a UID can serve as
// the index.
TStrucDef* TStrucDefs::Get(int32_t Index) const {
  return GetChecked(Index, "TStrucDefs.Get", "StrucDefs Index out of range (Index/MaxIndex):",
                    false);
}

TStrucDef* TStrucDefs::GetCity() const {
  TStrucDef* City = nullptr;
  int32_t N = 0;
  // Goes through the whole list instead of stopping at the first city, because the number found is
  // needed for the check below.
  for (const auto& D : *this)
    if (D->IsCity) {
      City = D.get();
      ++N;
    }
  if (rulSocialMode > 0 && N != 1)
    Log({"TStrucDefs.GetCity",
         "There must be one and only one structure defined as a city. Nb found:", N},
        sevError);
  return City;
}

TStrucDef* TStrucDefs::GetSpecOpStruc(int32_t SpecialOrder) const {
  TStrucDef* Def = nullptr;
  if (SpecialOrder == soBuildFort) Def = GetFirstFort();
  else if (SpecialOrder == soBuildDepot) Def = GetFirstDepot();
  // Also reached for an order other than 3 or 4, since Def is then still nil.
  if (!Def)
    Log({"TStrucDefs.GetSpecOpStruc", "Spec Order", SpecialOrder, "has no related structure"},
        sevCritical);
  return Def;
}

TStrucDef* TStrucDefs::GetFirstFort() const {
  // Tests the flag rather than Kind. After loading, the list is sorted, so the first match is the
  // fort with the lowest UID.
  for (const auto& D : *this)
    if (D->IsFort) return D.get();
  return nullptr;
}

TStrucDef* TStrucDefs::GetFirstDepot() const {
  for (const auto& D : *this)
    if (D->IsDepot) return D.get();
  return nullptr;
}

TStrucDef* TStrucDefs::GetByAttribute(const std::string& Tag) const {
  // Each call splits the attribute text of every definition up to the match, so callers that ask
  // often should keep the result.
  for (const auto& D : *this)
    if (D->HasAttribute(Tag)) return D.get();
  return nullptr;
}

// ---- The global list -------------------------------------------------------------------------

namespace {
}

// The list is fully loaded before it is handed to the module data, which takes ownership, so
// nothing run during loading can count on finding it there.
void LoadStrucDefs() { ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>(StructuresFolder)); }

// Pointers to definitions taken from the list must not be used after this call.
void FreeStrucDefs() { ModuleData().SetStrucDefs(nullptr); }
