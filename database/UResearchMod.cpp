/*
 * Reads the "ModBy..." keys of a research file into a TResearchModifiers and gives out the
 * national attribute amounts by level. ReadResearchModifiers goes through the keys in a fixed
 * order and gives each to the helper for its shape: a relation's pair, the attribute levels, or a
 * numbered family of pairs or quadruples. A bad entry does not end the reading; the helpers go on
 * with the next one. The getters and setters of the attributes all go through GetLevel and
 * SetLevel, which hold the bounds tests, and the calls by code go through those getters and
 * setters.
 */
#include "database/UResearchMod.h"

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UDefList.h"

namespace {

// The same text as the definition loader uses, so that reports on one research file carry one
// location, whichever source file found the trouble.
const char* const LocLoad = "TResearchDefs.LoadFromFile";

void Report(const std::string& Message, const std::string& F) {
  Log({LocLoad, Message, F}, DefValueSeverity());
}

// N comes from the array handed in, so the bounds follow each attribute's own size: level 3 is
// good for Tech (4 levels) but out of range for Trade (3 levels).
template <size_t N>
int32_t GetLevel(const std::array<int32_t, N>& A, int32_t Level, const char* Label) {
  // Tested ahead of the range so that -1 never reaches the report below.
  if (Level == -1) return 0;
  if (Level >= 0 && Level < static_cast<int32_t>(N)) return A[static_cast<size_t>(Level)];
  if (FullDebug) Log({Label, "Index out of bounds,", Level}, sevError, false, false, 1);
  return 0;
}

// A level out of range is dropped without a report, even while FullDebug is on, unlike in
// GetLevel.
template <size_t N>
void SetLevel(std::array<int32_t, N>& A, int32_t Level, int32_t Value) {
  if (Level >= 0 && Level < static_cast<int32_t>(N)) A[static_cast<size_t>(Level)] = Value;
}

struct TAttrCode {
  int32_t Code;
  const char* Name;
};
// The names serve the reports, but the table also decides which codes ReadFacAttributes accepts. A
// code added here needs its case in LevelCount, GetByCode and SetByCode too; without one in
// LevelCount it would count as having 0 levels.
constexpr TAttrCode AttrCodes[] = {
    {10, "Tech"},       {20, "Trade"},      {30, "Government"},   {40, "Social"},
    {50, "Religion"},   {60, "Economy"},    {70, "Military"},     {80, "Projection"},
    {90, "Education"},  {100, "NationIdent"}, {110, "Bureaucracy"}, {120, "Organization"},
};

const char* AttrName(int32_t Code) {
  for (const TAttrCode& A : AttrCodes)
    if (A.Code == Code) return A.Name;
  // Null marks an unknown code; the caller must test for it before it builds a text with the name.
  return nullptr;
}

// Field K of a value (merged numbering) converted with the tolerant conversion.
bool FieldInt(const std::string& V, int32_t K, int32_t& Out) {
  return TryStrToInt(GetWord(V, K, '|', true), Out, MinInt);
}

// "10|50" gives Amount 10 and Limit 50. An absent key has too few fields, so it is reported like a
// malformed one, and M keeps the values it had (0 and 0 in a new definition).
void ReadRelation(const std::string& F, const char* Key, TResearchFacMod& M) {
  std::string V = ReadDefText(F, Key);
  if (CountFields(V, '|') != 2) {
    Report(std::string("Incorrect number of parameters (") + Key + ") in file", F);
    return;
  }
  M.Amount = GetIntWord(V, 1, '|', 0, true);
  M.Limit = GetIntWord(V, 2, '|', 0, true);
}

// One entry holds a code and then one amount per level: "20|5|0|-5" sets Trade's levels 0, 1 and 2
// to 5, 0 and -5. When two entries give the same code, the later one overwrites the earlier.
void ReadFacAttributes(const std::string& F, TResearchFacAttMod& M) {
  for (int32_t N = 1;; ++N) {
    std::string V = ReadDefText(F, "ModByFacAttribute" + IntToText(N));
    // The first number without a value ends the family: with keys 1, 2 and 4 in the file, 4 is not
    // read.
    if (V.empty()) break;
    int32_t Code = MinInt;
    // An entry whose code is no number, or is not in AttrCodes, is passed over without a report.
    if (!FieldInt(V, 1, Code)) continue;
    const char* Name = AttrName(Code);
    if (!Name) continue;
    int32_t Levels = TResearchFacAttMod::LevelCount(Code);
    // The code takes one field besides the levels: Tech needs 5 fields, Trade 4. Any other count
    // drops the whole entry, so no attribute is filled with levels shifted or missing.
    if (CountFields(V, '|') != Levels + 1) {
      Report(std::string("Incorrect number of parameters for ModByFacAttribute (fat") + Name +
                 ") in file",
             F);
      continue;
    }
    for (int32_t L = 0; L < Levels; ++L) {
      int32_t X = MinInt;
      // Field 1 is the code and fields count from 1, so level 0 stands in field 2. A level that is
      // no number is reported and keeps its former amount, while the other levels of the entry are
      // still stored.
      if (FieldInt(V, L + 2, X))
        M.SetByCode(Code, L, X);
      else
        Report("ModByFacAttribute contains non-numerical parameter in file", F);
    }
  }
}

// The texts of one numbered family's reports.
struct TListKey {
  // Family is the key without its number and becomes part of the key that is read; the other two
  // are whole messages, reported as they stand.
  const char* Family;
  const char* WrongCount;
  const char* NotNumber;
};

// Families of an integer key and an integer value: (key, x).
void ReadIntPairs(const std::string& F, const TListKey& K, TDoubleList& List) {
  // "3|10" is added as (3, 10). A bad entry uses "continue", which still moves N on, so only an
  // empty value ends the loop.
  for (int32_t N = 1;; ++N) {
    std::string V = ReadDefText(F, K.Family + IntToText(N));
    if (V.empty()) break;
    if (CountFields(V, '|') != 2) {
      Report(K.WrongCount, F);
      continue;
    }
    int32_t A = MinInt, X = MinInt;
    // Both fields must convert before anything is added, so no entry with MinInt standing in for a
    // bad field gets into the list.
    if (!FieldInt(V, 1, A) || !FieldInt(V, 2, X)) {
      Report(K.NotNumber, F);
      continue;
    }
    List.Add(A, X);
  }
}

// Families of an attribute text and an integer: (x, attribute).
void ReadTextPairs(const std::string& F, const TListKey& K, TMixedDoubleList& List) {
  // The list takes the number first, the reverse of the file: "Port|5" is added as (5, "Port").
  // Only the number is tested; the attribute text is taken as given.
  for (int32_t N = 1;; ++N) {
    std::string V = ReadDefText(F, K.Family + IntToText(N));
    if (V.empty()) break;
    if (CountFields(V, '|') != 2) {
      Report(K.WrongCount, F);
      continue;
    }
    int32_t X = MinInt;
    if (!FieldInt(V, 2, X)) {
      Report(K.NotNumber, F);
      continue;
    }
    List.Add(X, GetWord(V, 1, '|', true));
  }
}

// Has its own loop because an entry has four fields, a text and three numbers: "Port|1|2|3" is
// added as ("Port", 1, 2, 3). As in the families above, a gap in the numbering ends the reading.
void ReadStrucLevels(const std::string& F, TStr3IntList& List) {
  for (int32_t N = 1;; ++N) {
    std::string V = ReadDefText(F, "ModByStrucLevel" + IntToText(N));
    if (V.empty()) break;
    if (CountFields(V, '|') != 4) {
      Report("ModByStrucLevel: Incorrect number of parameters (ModByStrucLevel1 = "
             "StructureAttribute|x|y|z)",
             F);
      continue;
    }
    int32_t X = MinInt, Y = MinInt, Z = MinInt;
    // One bad number of the three drops the entry, with a single report that does not say which
    // field it was.
    if (!FieldInt(V, 2, X) || !FieldInt(V, 3, Y) || !FieldInt(V, 4, Z)) {
      Report("ModByStrucLevel: non-numerical parameter in file", F);
      continue;
    }
    List.Add(GetWord(V, 1, '|', true), X, Y, Z);
  }
}

}  // namespace

// ---- TResearchFacAttMod ----------------------------------------------------------------------

int32_t TResearchFacAttMod::getModFatTech(int32_t L) const {
  // Each getter hands over its own array, which sets the bounds, and its own name, which heads the
  // report of a bad level.
  return GetLevel(Tech, L, "TResearchFacAttMod.getModFatTech:");
}
int32_t TResearchFacAttMod::getModFatTrade(int32_t L) const {
  return GetLevel(Trade, L, "TResearchFacAttMod.getModFatTrade:");
}
int32_t TResearchFacAttMod::getModFatGovernment(int32_t L) const {
  return GetLevel(Government, L, "TResearchFacAttMod.getModFatGovernment:");
}
int32_t TResearchFacAttMod::getModFatSocial(int32_t L) const {
  return GetLevel(Social, L, "TResearchFacAttMod.getModFatSocial:");
}
int32_t TResearchFacAttMod::getModFatReligion(int32_t L) const {
  return GetLevel(Religion, L, "TResearchFacAttMod.getModFatReligion:");
}
int32_t TResearchFacAttMod::getModFatEconomy(int32_t L) const {
  return GetLevel(Economy, L, "TResearchFacAttMod.getModFatEconomy:");
}
int32_t TResearchFacAttMod::getModFatMilitary(int32_t L) const {
  return GetLevel(Military, L, "TResearchFacAttMod.getModFatMilitary:");
}
int32_t TResearchFacAttMod::getModFatProjection(int32_t L) const {
  return GetLevel(Projection, L, "TResearchFacAttMod.getModFatProjection:");
}
int32_t TResearchFacAttMod::getModFatEducation(int32_t L) const {
  return GetLevel(Education, L, "TResearchFacAttMod.getModFatEducation:");
}
int32_t TResearchFacAttMod::getModFatNationIdent(int32_t L) const {
  return GetLevel(NationIdent, L, "TResearchFacAttMod.getModFatNationIdent:");
}
int32_t TResearchFacAttMod::getModFatBureaucracy(int32_t L) const {
  return GetLevel(Bureaucracy, L, "TResearchFacAttMod.getModFatBureaucracy:");
}
int32_t TResearchFacAttMod::getModFatOrganization(int32_t L) const {
  return GetLevel(Organization, L, "TResearchFacAttMod.getModFatOrganization:");
}

void TResearchFacAttMod::setModFatTech(int32_t L, int32_t V) { SetLevel(Tech, L, V); }
void TResearchFacAttMod::setModFatTrade(int32_t L, int32_t V) { SetLevel(Trade, L, V); }
void TResearchFacAttMod::setModFatGovernment(int32_t L, int32_t V) { SetLevel(Government, L, V); }
void TResearchFacAttMod::setModFatSocial(int32_t L, int32_t V) { SetLevel(Social, L, V); }
void TResearchFacAttMod::setModFatReligion(int32_t L, int32_t V) { SetLevel(Religion, L, V); }
void TResearchFacAttMod::setModFatEconomy(int32_t L, int32_t V) { SetLevel(Economy, L, V); }
void TResearchFacAttMod::setModFatMilitary(int32_t L, int32_t V) { SetLevel(Military, L, V); }
void TResearchFacAttMod::setModFatProjection(int32_t L, int32_t V) { SetLevel(Projection, L, V); }
void TResearchFacAttMod::setModFatEducation(int32_t L, int32_t V) { SetLevel(Education, L, V); }
void TResearchFacAttMod::setModFatNationIdent(int32_t L, int32_t V) {
  SetLevel(NationIdent, L, V);
}
void TResearchFacAttMod::setModFatBureaucracy(int32_t L, int32_t V) {
  SetLevel(Bureaucracy, L, V);
}
void TResearchFacAttMod::setModFatOrganization(int32_t L, int32_t V) {
  SetLevel(Organization, L, V);
}

// These counts must equal the array sizes in TResearchFacAttMod, because the reader takes from
// here how many fields an entry needs. A count above the array's size would have its extra levels
// dropped by SetLevel.
int32_t TResearchFacAttMod::LevelCount(int32_t Code) {
  switch (Code) {
    case 20: case 70: case 90: return 3;
    case 10: case 30: case 40: case 50: case 60: case 80: case 100: case 110: case 120: return 4;
    default: return 0;
  }
}

// Goes through the named getters, so a level of -1 or out of range is treated as it is there. An
// unknown code gives 0 without a report, which a caller cannot tell from a stored 0.
int32_t TResearchFacAttMod::GetByCode(int32_t Code, int32_t Level) const {
  switch (Code) {
    case 10: return getModFatTech(Level);
    case 20: return getModFatTrade(Level);
    case 30: return getModFatGovernment(Level);
    case 40: return getModFatSocial(Level);
    case 50: return getModFatReligion(Level);
    case 60: return getModFatEconomy(Level);
    case 70: return getModFatMilitary(Level);
    case 80: return getModFatProjection(Level);
    case 90: return getModFatEducation(Level);
    case 100: return getModFatNationIdent(Level);
    case 110: return getModFatBureaucracy(Level);
    case 120: return getModFatOrganization(Level);
    default: return 0;
  }
}

// The way by which the reader stores levels. An unknown code is ignored here, though the reader
// has already turned such codes away through AttrName.
void TResearchFacAttMod::SetByCode(int32_t Code, int32_t Level, int32_t Value) {
  switch (Code) {
    case 10: setModFatTech(Level, Value); break;
    case 20: setModFatTrade(Level, Value); break;
    case 30: setModFatGovernment(Level, Value); break;
    case 40: setModFatSocial(Level, Value); break;
    case 50: setModFatReligion(Level, Value); break;
    case 60: setModFatEconomy(Level, Value); break;
    case 70: setModFatMilitary(Level, Value); break;
    case 80: setModFatProjection(Level, Value); break;
    case 90: setModFatEducation(Level, Value); break;
    case 100: setModFatNationIdent(Level, Value); break;
    case 110: setModFatBureaucracy(Level, Value); break;
    case 120: setModFatOrganization(Level, Value); break;
    default: break;
  }
}

// ---- Reading ---------------------------------------------------------------------------------

void ReadResearchModifiers(const std::string& F, TResearchModifiers& M, int32_t& Step) {
  // The lists in M are added to and not cleared, so M is meant to be that of a new definition. The
  // seven relations come first, and each of them is expected in every file, as ReadRelation
  // reports an absent one.
  Step = 210;
  ReadRelation(F, "ModByFriendlyFaction", M.ModByFriendlyFaction);
  Step = 220;
  ReadRelation(F, "ModByCooperativeFaction", M.ModByCooperativeFaction);
  Step = 230;
  ReadRelation(F, "ModByFriendlyMonopol", M.ModByFriendlyMonopol);
  Step = 240;
  ReadRelation(F, "ModByHostileFactionOnly", M.ModByHostileFactionOnly);
  Step = 250;
  ReadRelation(F, "ModByHostileMonopol", M.ModByHostileMonopol);
  // Steps 250 and 240 are used a second time here, so an exception report with 250 can mean either
  // the hostile or the neutral monopol key, and one with 240 either ModByHostileFactionOnly or
  // ModByNeutralFaction.
  Step = 250;
  ReadRelation(F, "ModByNeutralMonopol", M.ModByNeutralMonopol);
  Step = 240;
  ReadRelation(F, "ModByNeutralFaction", M.ModByNeutralFaction);
  Step = 260;
  ReadFacAttributes(F, M.ModByFacAttribute);
  Step = 270;
  // An absent key counts as "0". A text that is no integer ends as MinInt, and since the result of
  // the conversion is not looked at, nothing is reported.
  M.ModByEducation = MinInt;
  TryStrToInt(ReadDefText(F, "ModByEducation", "0"), M.ModByEducation, MinInt);
  Step = 280;
  ReadIntPairs(F,
               {"ModBySocialClass",
                "ModBySocialClass: Incorrect number of parameters (ModBySocialClass1 = "
                "SocialClassUID|x)",
                "ModBySocialClass: non-numerical parameter in file"},
               M.ModBySocialClass);
  Step = 290;
  ReadIntPairs(F,
               {"ModByEthnic",
                "ModByEthnic: Incorrect number of parameters (ModByEthnic1 = EthnicUID|x)",
                "ModByEthnic: non-numerical parameter in file"},
               M.ModByEthnic);
  Step = 300;
  ReadIntPairs(F,
               {"ModByReligion",
                "ModByReligion: Incorrect number of parameters (ModByReligion1 = ReligionUID|x)",
                "ModByReligion: non-numerical parameter in file"},
               M.ModByReligion);
  Step = 310;
  ReadStrucLevels(F, M.ModByStrucLevel);
  Step = 320;
  // From here on the families differ in their first field: those read by ReadTextPairs start with
  // an attribute text, those read by ReadIntPairs with a number.
  ReadTextPairs(F,
                {"ModByMaxStruc",
                 "ModByMaxStruc: Incorrect number of parameters ModByMaxStruc1 = "
                 "StructureAttribute|x)",
                 "ModByMaxStruc: non-numerical for x: ModByMaxStruc1 = StructureAttribute|x"},
                M.ModByMaxStruc);
  Step = 330;
  ReadIntPairs(F,
               {"ModBySUFamilyNb",
                "ModBySUFamilyNb: Incorrect number of parameters (ModBySUFamilyNb1 = "
                "SUFamilyNbUID|x)",
                "ModBySUFamilyNb: non-numerical parameter in file"},
               M.ModBySUFamilyNb);
  Step = 340;
  ReadTextPairs(F,
                {"ModBySUAttrNb",
                 "ModBySUAttrNb: Incorrect number of parameters ModBySUAttrNb1 = Attribute|x)",
                 "ModBySUAttrNb: non-numerical parameter for x: ModBySUAttrNb1 = Attribute|x"},
                M.ModBySUAttrNb);
  Step = 350;
  ReadTextPairs(F,
                {"ModBySUAttribCbt",
                 "ModBySUAttribCbt: Incorrect number of parameters ModBySUAttribCbt1 = "
                 "Attribute|x)",
                 "ModBySUAttribCbt: non-numerical parameter for x: ModBySUAttribCbt1 = "
                 "Attribute|x"},
                M.ModBySUAttribCbt);
  Step = 360;
  // The first field has to be an integer here too; a family given by a word is reported as
  // non-numerical and left out.
  ReadIntPairs(F,
               {"ModBySUFamilyCbt",
                "ModBySUFamilyCbt: Incorrect number of parameters (ModBySUFamilyCbt1 = "
                "FamilyAlias|x)",
                "ModBySUFamilyCbt: non-numerical parameter in file"},
               M.ModBySUFamilyCbt);
}
