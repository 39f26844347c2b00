/*
 * Loads terrain files into tables indexed by weather and answers the game's questions about
 * movement, combat modifiers and supply from them. A file becomes a list of lines with its aliases
 * expanded; general keys are read from the whole list, then one section per weather fills that
 * weather's row in each table. The list constructor sorts the terrains by UID and picks the beach,
 * fort and city battlegrounds. Look-ups by UID use it as a position in the sorted list, so UIDs
 * have to run from 0 without gaps.
 */
#include "database/UTerrainDef.h"

#include <cmath>
#include <cstdint>

#include "core/UFileParser.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "platform/UStringList.h"

TTerrainDefs* TerrainDefs = nullptr;

// The position of a name is the move type's slot in MoveCost, so the order matters. The table has
// one name fewer than there are move types: the last type has no key and is not read from the
// files.
const char* const MoveTypeKeys[MoveTypeCount - 1] = {
    "Ranger",  "LitFoot", "MedFoot", "HvyFoot",  "MedHorse", "HvyHorse",
    "Wheeled", "Ocean",   "Shallow", "AllWater", "Coastal",  "LitHorse"};

namespace {

const char* const Loc = "TTerrainDefs.Create";

bool ValidWeather(int32_t W) { return W >= 0 && W < WeatherCount; }
// Accessors of a weather the callers never pass outside 0 .. 4 read weather 0 then, rather
// than memory beside the tables.
int32_t SafeWeather(int32_t W) { return ValidWeather(W) ? W : 0; }

// The sub-type of the modifier accessors: reported while "FullDebug" is on when outside
// 0 .. 6, then clamped.
int32_t CheckSubType(int32_t SubType, const char* Location) {
  if (SubType < 0 || SubType >= SubTypeCount) {
    if (FullDebug) Log({Location, "Erroneous ModelSubType:", SubType}, sevError);
    SubType = SubType < 0 ? 0 : SubTypeCount - 1;
  }
  return SubType;
}

// Modifiers from the files may be large: results stop at the integer range instead of
// overflowing.
int32_t ClampToInt(double R) {
  // The limits are tested before the cast because converting a double outside the integer range is
  // undefined in C++. The cast itself cuts off fractions, so ApplyTimes rounds first.
  if (R >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (R <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(R);
}

// Compounds a percentage: V = 80 with Times = 3 goes 80, 64, 51.2 and returns 51. Rounding happens
// once at the end, so errors do not build up. Times of 1 or less, including 0 and negatives,
// returns V unchanged.
int32_t ApplyTimes(int32_t V, int32_t Times) {
  if (Times <= 1) return V;
  double R = V;
  for (int32_t I = 1; I < Times; ++I) R = V * R / 100.0;
  // Halves to the even neighbour (the default rounding mode).
  return ClampToInt(std::nearbyint(R));
}

int32_t ApplyFactor(int32_t V, int32_t Factor) {
  // One operand is widened to 64 bits before multiplying, since a product of two 32-bit values may
  // not fit in 32 bits.
  return ClampToInt(static_cast<double>(int64_t{V} * Factor));
}

// An integer value of a loaded list: the key's text (DefaultText when absent) by the
// tolerant conversion with Default.
int32_t ListInt(const TFileParser::TListIndex& L, const std::string& Key, const std::string& DefaultText,
                int32_t Default) {
  // The two defaults cover different cases: DefaultText stands in for an absent key, Default for a
  // value that is no integer.
  int32_t V = Default;
  TryStrToInt(L.GetValue(Key, DefaultText), V, Default);
  return V;
}

// The lists are read through indexes: a terrain reads some 150 keys of each section. The
// trimming of the matching lines that the list reader writes back changes nothing here: the
// records are found by their trimmed tags, and a section's look-ups answer alike on its lines
// trimmed or not.
void ReadSection(TTerrainDef& T, int32_t W, const TFileParser::TListIndex& S) {
  for (int32_t Slot = 0; Slot < MoveTypeCount - 1; ++Slot)
    T.MoveCost[W][Slot] = ListInt(S, MoveTypeKeys[Slot], "3000", MinInt);
  // -999 in a file marks a move type that cannot enter, like a missing key.
  for (int32_t Slot = 0; Slot < MoveTypeCount; ++Slot)
    if (T.MoveCost[W][Slot] == -999) T.MoveCost[W][Slot] = ImpassableCost;
  for (int32_t I = 0; I < SubTypeCount; ++I) {
    std::string N = std::to_string(I);
    // Fire values are percentages that ApplyTimes compounds, so their neutral default is 100,
    // which stays 100 for any Times. The protection and TQ values below are multiplied by a
    // factor, so theirs is 0.
    T.ATKFire[W][I] = ListInt(S, "ATKFire" + N, "100", 100);
    T.DefFire[W][I] = ListInt(S, "DefFire" + N, "100", 100);
    T.ATKProt[W][I] = ListInt(S, "ATKProt" + N, "0", 0);
    T.DEFProt[W][I] = ListInt(S, "DEFProt" + N, "0", 0);
    T.ATKTQ[W][I] = ListInt(S, "ATKTQ" + N, "0", 0);
    T.DEFTQ[W][I] = ListInt(S, "DEFTQ" + N, "0", 0);
  }
  T.HideBonus[W] = ListInt(S, "HideBonus", "0", 0);
  T.RangeMod[W] = ListInt(S, "RangeMod", "0", 0);
  T.MaxRange[W] = ListInt(S, "MaxRange", "99", 99);
  T.Supply[W] = ListInt(S, "Supply", "3", 3);
  T.Harshness[W] = ListInt(S, "Harshness", "0", 0);
  // Falls back on the harshness read just above, so the order of these two matters: Harshness 4
  // without a FatigueLevel gives 4.
  T.FatigueLevel[W] =
      ListInt(S, "FatigueLevel", std::to_string(T.Harshness[W]), T.Harshness[W]);
  T.ExtraSupply[W] = ListInt(S, "ExtraSupply", "0", 0);
  T.Combat_Units_Quota[W] = ListInt(S, "Combat_Units_Quota", "230", 230);
  T.Support_Units_Quota[W] = ListInt(S, "Support_Units_Quota", "120", 120);
  T.Combat_Units_OffCost[W] = ListInt(S, "Combat_Units_OffCost", "100", 100);
  T.Support_Units_OffCost[W] = ListInt(S, "Support_Units_OffCost", "100", 100);
  T.ImageName[W] = S.GetValue("ImageName", "");
  T.WeatherName[W] = S.GetValue("WeatherName", "");
}

// Reads one terrain file; nil when it yields no terrain.
std::unique_ptr<TTerrainDef> LoadTerrain(const std::string& File) {
  TStringList L;
  // A failed load is reported but does not return here; the UID test below is what rejects a file
  // that gave no usable lines.
  if (!L.LoadFromFile(File))
    Log({"TFileParser.PreLoad", "Error on loading file: ", File}, sevError);
  // Must come before the index is built, so that look-ups and weather sections see the expanded
  // text.
  TFileParser::ExpandAliases(L, TFileParser::AliasIndicator);
  auto T = std::make_unique<TTerrainDef>();
  const TFileParser::TListIndex Keys(L);
  T->Name = Keys.GetValue("Name", "");
  T->Text = Keys.GetValue("Text", "");
  int32_t UID = MinInt;
  if (!TryStrToInt(Keys.GetValue("UID", ""), UID, MinInt)) {
    Log({Loc, "Terrain UID is not a numeric in file", File}, sevCritical);
    return nullptr;
  }
  T->UID = UID;
  T->Kind = ListInt(Keys, "Kind", "0", 0);
  T->IsCrossing = Keys.GetValue("IsCrossing", "0") == "1";
  T->IsBeach = Keys.GetValue("IsBeach", "0") == "1";
  T->IsFort = Keys.GetValue("IsFort", "0") == "1";
  T->FIsOpenTerrain = Keys.GetValue("IsOpenTerrain", "0") == "1";
  T->FIsWildTerrain = Keys.GetValue("IsWildTerrain", "0") == "1";
  T->WeatherCategory = Keys.GetValue("WeatherCategory", "");
  T->WeatherHierarchy =
      StrToIntSafe(Keys.GetValue("WeatherHierarchy", "0"), true, 0);
  TStringList S;
  for (int32_t W = 0; W < WeatherCount; ++W) {
    TFileParser::ReadRecord(L, WeatherOpenTags[W], WeatherCloseTags[W], 0, &S, false);
    // A section of two lines or fewer is treated as missing. The terrain is kept, and its tables
    // for this weather stay as the definition was created.
    if (S.Count() <= 2) {
      Log({Loc, "Missing weather", W, File, S.Count()}, sevError);
      continue;
    }
    ReadSection(*T, W, TFileParser::TListIndex(S));
  }
  return T;
}

}  // namespace

// Placeholder identity of a terrain not read from a file; LoadTerrain overwrites both values.
TTerrainDef::TTerrainDef() {
  UID = -1;
  Name = "InvalidString";
}

int32_t TTerrainDef::GetDayCost(int32_t Weather, int32_t MoveType) const {
  // Weather -1 is answered quietly, before the move type is looked at. A bad move type is
  // reported, while any other weather out of range is impassable without a report.
  if (Weather == -1) return ImpassableCost;
  if (MoveType < 0 || MoveType >= MoveTypeCount) {
    Log({"TTerrainDef.GetDayCost", "Erroneous MoveType:", MoveType}, sevCritical);
    return ImpassableCost;
  }
  if (!ValidWeather(Weather)) return ImpassableCost;
  int32_t C = MoveCost[Weather][MoveType];
  // Entering costs at least 1, even if the file says 0. The -999 mark is not lifted to 1 here,
  // because ReadSection has already replaced it with ImpassableCost.
  return C < 1 ? 1 : C;
}

int32_t TTerrainDef::GetATKFire(int32_t Weather, int32_t SubType, int32_t Times) const {
  SubType = CheckSubType(SubType, "TTerrainDef.GetATKFire");
  // The value is compounded, not multiplied: 80 with Times = 2 gives 64.
  return ApplyTimes(ATKFire[SafeWeather(Weather)][SubType], Times);
}
int32_t TTerrainDef::GetDEFFire(int32_t Weather, int32_t SubType, int32_t Times) const {
  SubType = CheckSubType(SubType, "TTerrainDef.GetDEFFire");
  return ApplyTimes(DefFire[SafeWeather(Weather)][SubType], Times);
}
int32_t TTerrainDef::GetATKProt(int32_t Weather, int32_t SubType, int32_t Factor) const {
  SubType = CheckSubType(SubType, "TTerrainDef.GetATKProt");
  // Scales linearly, unlike the fire accessors: 5 with Factor = 3 gives 15, and Factor = 0 cancels
  // the modifier.
  return ApplyFactor(ATKProt[SafeWeather(Weather)][SubType], Factor);
}
int32_t TTerrainDef::GetDEFProt(int32_t Weather, int32_t SubType, int32_t Factor) const {
  SubType = CheckSubType(SubType, "TTerrainDef.GetDEFProt");
  return ApplyFactor(DEFProt[SafeWeather(Weather)][SubType], Factor);
}
int32_t TTerrainDef::GetATKTQ(int32_t Weather, int32_t SubType, int32_t Factor) const {
  SubType = CheckSubType(SubType, "TTerrainDef.GetATKTQ");
  return ApplyFactor(ATKTQ[SafeWeather(Weather)][SubType], Factor);
}
int32_t TTerrainDef::GetDEFTQ(int32_t Weather, int32_t SubType, int32_t Factor) const {
  SubType = CheckSubType(SubType, "TTerrainDef.GetDEFTQ");
  return ApplyFactor(DEFTQ[SafeWeather(Weather)][SubType], Factor);
}
// This and the following plain accessors read weather 0 for an invalid weather, -1 included, where
// GetDayCost answers impassable.
int32_t TTerrainDef::GetHideBonus(int32_t W) const { return HideBonus[SafeWeather(W)]; }
int32_t TTerrainDef::GetRangeMod(int32_t W) const { return RangeMod[SafeWeather(W)]; }
int32_t TTerrainDef::GetMaxRange(int32_t W) const { return MaxRange[SafeWeather(W)]; }
int32_t TTerrainDef::GetSupply(int32_t W) const { return Supply[SafeWeather(W)]; }
int32_t TTerrainDef::GetHarshness(int32_t W) const { return Harshness[SafeWeather(W)]; }
int32_t TTerrainDef::GetFatigueLevel(int32_t W) const { return FatigueLevel[SafeWeather(W)]; }
int32_t TTerrainDef::GetCombatUnitsQuota(int32_t W) const {
  return Combat_Units_Quota[SafeWeather(W)];
}
int32_t TTerrainDef::GetSupportUnitsQuota(int32_t W) const {
  return Support_Units_Quota[SafeWeather(W)];
}
int32_t TTerrainDef::GetCombatUnitsOffCost(int32_t W) const {
  return Combat_Units_OffCost[SafeWeather(W)];
}
int32_t TTerrainDef::GetSupportUnitsOffCost(int32_t W) const {
  return Support_Units_OffCost[SafeWeather(W)];
}
std::string TTerrainDef::GetImageName(int32_t W) const { return ImageName[SafeWeather(W)]; }
std::string TTerrainDef::GetWeatherName(int32_t W) const { return WeatherName[SafeWeather(W)]; }

std::string TTerrainDef::GetWeatherCategory() const {
  // With advanced terrains the category comes from the terrain file; otherwise it is fixed by UID,
  // so renumbering terrains changes their category. UIDs not listed, such as 5, give "Other".
  if (weaAdvancedTerrains) return WeatherCategory;
  switch (UID) {
    case 1: return "NoFreezeOcean";
    case 2: return "FreezeOcean";
    case 3: return "FreezeShallow";
    case 4: return "NoFreezeShallow";
    case 8: return "Wilderness";
    case 9: return "Mountain";
    case 11: case 30: return "Alpine";
    case 12: return "Marsh";
    case 13: return "CoastalWaters";
    case 14: return "Hills";
    case 15: return "Wooded Hills";
    case 16: return "Swamp";
    case 32: return "Moors";
    default: return "Other";
  }
}

TTerrainDefs::TTerrainDefs(const std::string& Folder) {
  std::vector<std::string> Files = FindDefFiles(Folder, "ter", true);
  int32_t Loaded = 0;
  std::string Current;
  try {
    for (const std::string& F : Files) {
      Current = F;
      std::unique_ptr<TTerrainDef> T = LoadTerrain(F);
      // A rejected file is not counted, which shows in the summary as fewer terrains than files.
      if (!T) continue;
      Add(std::move(T));
      ++Loaded;
    }
  } catch (const std::exception& E) {
    // An exception ends the reading, but the terrains loaded so far are still sorted and the
    // battlegrounds still chosen.
    ReportDefException(Loc, E.what(), Current, 0);
  }
  // Has to precede the choices below: Get(23) takes the item at position 23, which is terrain 23
  // only in a sorted list without gaps.
  SortByUID();
  TerrainCount = Count();
  for (int32_t I = 0; I < Count(); ++I) {
    TTerrainDef* T = TObjectList<TTerrainDef>::Get(I);
    // No early stop, so when several terrains carry the flag the one with the highest UID is used;
    // the same goes for the fort.
    if (T->IsBeach) BeachTerrain = T;
    if (T->IsFort) FortTerrain = T;
  }
  // The city battleground is found by its fixed UID, not by a flag. With fewer than 24 terrains
  // Get reports "too high" and returns nil, and the test below reports again.
  CityTerrain = Get(23);
  // The three tests only report; construction goes on, so these pointers can stay nil.
  if (!BeachTerrain)
    Log({"TTerrainDefs.Create: You must define one terrain as the beach battleground."},
        sevCritical);
  if (!FortTerrain)
    Log({"TTerrainDefs.Create: You must define one terrain as the fort battleground."},
        sevCritical);
  if (!CityTerrain)
    Log({"TTerrainDefs.Create: You must define one terrain as the city battleground."},
        sevCritical);
  ReportDefSummary("TTerrainDefs.Create ", Loaded, " Terrains definitions loaded, out of ",
                   static_cast<int32_t>(Files.size()), " terrains files.");
}

TTerrainDef* TTerrainDefs::Get(int32_t UID) const {
  // Covers the empty list too: Count() - 1 is then -1, so UID 0 is "too high" and UID -1 falls
  // through to "too low".
  if (UID > Count() - 1) {
    Log({"TTerrainDefs.Get", "Terrain UID", UID, "too high"}, sevCritical);
    return nullptr;
  }
  if (UID < 0) {
    Log({"TTerrainDefs.Get", "Terrain UID", UID, "too low"}, sevCritical);
    return nullptr;
  }
  return TObjectList<TTerrainDef>::Get(UID);
}

std::string TTerrainDefs::GetWeatherName(int32_t UID, int32_t Weather) const {
  // The localized "unknown" text is the answer for weather -1 and for a UID that Get rejects. For
  // a terrain that exists it is always replaced, even by an empty name.
  std::string R = GetLocalString("strUnknown");
  if (Weather != -1) {
    TTerrainDef* T = Get(UID);
    if (T) R = T->GetWeatherName(Weather);
  }
  return R;
}
