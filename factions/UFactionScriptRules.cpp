// The small rule sets that scenario scripts give a faction: the unit that rises when one of
// its regions revolts, the units and the rebel faction of a popular uprising, how much it
// destroys when it loses ground (scorched earth), and modifiers that last until the end of
// the turn. Each is one text line of the faction's record with "|"-separated fields.
#include <string>
#include <vector>

#include "core/UFieldSplit.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

namespace {

constexpr int32_t tlRevolters = 23;
constexpr int32_t tlScorchedEarth = 28;
constexpr int32_t tlOneTurnMods = 29;
constexpr int32_t tlUprising = 49;

constexpr int32_t ResetAmount = -9999;
const char* const ForcedMarchID = "*forcedmarchmod*";

// A field as an integer; 0 when it is none (readers of these lines never fail).
int32_t FieldInt(const TMergedFields& F, int32_t N, int32_t Default = 0) {
  if (N > F.Count()) return Default;
  return StrToIntSafe(Trim(F.Field(N)), true, 0);
}

std::string Join(std::initializer_list<std::string> Fields) {
  std::string S;
  for (const std::string& F : Fields) {
    if (!S.empty()) S += '|';
    S += F;
  }
  return S;
}

std::string Str(int32_t V) { return std::to_string(V); }

// Whether Sub occurs in S; an empty text occurs nowhere.
bool Occurs(const std::string& Sub, const std::string& S) {
  return !Sub.empty() && S.find(Sub) != std::string::npos;
}

// The four "&"-separated fields of a one-turn modifier entry.
struct TOneTurnEntry {
  std::string ID, Tags;
  int32_t Area = -1;
  int32_t Amount = 0;
};

TOneTurnEntry ParseEntry(const std::string& Text) {
  const TMergedFields F(Text, '&');
  TOneTurnEntry E;
  E.ID = F.Field(1);
  E.Tags = F.Field(2);
  E.Area = FieldInt(F, 3);
  E.Amount = FieldInt(F, 4);
  return E;
}

std::string EntryText(const std::string& ID, const std::string& Tags, int32_t Area, int32_t Amount) {
  return ID + "&" + Tags + "&" + Str(Area) + "&" + Str(Amount);
}

}  // namespace

// ---- revolters ----

void TFaction::SetRevoltersInfos(int32_t RevolterUID, int32_t CityRaiseChance, int32_t DismissChance,
                                 int32_t ConvertChance) {
  TextLine[tlRevolters] = Join({Str(RevolterUID), Str(CityRaiseChance), Str(DismissChance), Str(ConvertChance)});
}

void TFaction::GetRevoltersInfos(int32_t& RevolterUID, int32_t& CityRaiseChance, int32_t& DismissChance,
                                 int32_t& ConvertChance) const {
  const std::string Line = Trim(TextLine[tlRevolters]);
  if (Line.empty()) {
    RevolterUID = -1;
    CityRaiseChance = DismissChance = ConvertChance = 0;
    return;
  }
  const TMergedFields F(Line, '|');
  RevolterUID = FieldInt(F, 1);
  CityRaiseChance = FieldInt(F, 2);
  DismissChance = FieldInt(F, 3);
  ConvertChance = FieldInt(F, 4);
}

bool TFaction::RevoltersInfosComplete() const {
  const std::string Line = Trim(TextLine[tlRevolters]);
  if (Line.empty() || TMergedFields(Line, '|').Count() != 4) return false;
  int32_t RevolterUID = -1, CityRaiseChance = 0, DismissChance = 0, ConvertChance = 0;
  GetRevoltersInfos(RevolterUID, CityRaiseChance, DismissChance, ConvertChance);
  return ListUnitDefs && RevolterUID >= 0 && RevolterUID < ListUnitDefs->Count() && ListUnitDefs->Get(RevolterUID);
}

// ---- uprisings ----

void TFaction::SetUprisingInfos(int32_t UnitCity, int32_t UnitWild, int32_t UnitOther, int32_t FacDefUID,
                                int32_t PopPerUnit) {
  const std::string Other = Str(UnitOther);
  TextLine[tlUprising] = Join({Str(UnitCity), Str(UnitWild), Other, Other, Other, Other, Other, Other,
                               Str(FacDefUID), Str(PopPerUnit), "PH1", "PH2", "PH3", "PH4", "PH5", "PH6"});
}

void TFaction::GetUprisingInfos(int32_t& UnitCity, int32_t& UnitWild, int32_t& UnitOther, int32_t& FacDefUID,
                                int32_t& PopPerUnit) const {
  UnitCity = UnitWild = UnitOther = FacDefUID = -1;
  PopPerUnit = 0;
  const std::string Line = Trim(TextLine[tlUprising]);
  if (Line.empty()) return;
  // The line as its writer lays it out: the other units fill fields 3 to 8, the rebel
  // faction definition is field 9 and the population per unit field 10. Missing fields keep
  // the values of an empty line.
  const TMergedFields F(Line, '|');
  UnitCity = FieldInt(F, 1, -1);
  UnitWild = FieldInt(F, 2, -1);
  UnitOther = FieldInt(F, 3, -1);
  FacDefUID = FieldInt(F, 9, -1);
  PopPerUnit = FieldInt(F, 10, 0);
}

// ---- scorched earth ----

void TFaction::SetScorchEarthInfos(int32_t SupplyLossPercent, int32_t PillageChance, int32_t DepotBurnChance,
                                   int32_t FortBurnChance, int32_t VillageBurnChance) {
  TextLine[tlScorchedEarth] = Join({Str(SupplyLossPercent), Str(PillageChance), Str(DepotBurnChance),
                                    Str(FortBurnChance), Str(VillageBurnChance), "Scorched1", "Scorched2",
                                    "Scorched3", "Scorched4"});
}

std::array<int32_t, 5> TFaction::GetScorchedEarthLevels() const {
  std::array<int32_t, 5> L{};
  const TMergedFields F(TextLine[tlScorchedEarth], '|');
  if (F.Count() < 5) return L;
  for (int32_t I = 0; I < 5; ++I) L[static_cast<size_t>(I)] = FieldInt(F, I + 1);
  return L;
}

// ---- one-turn modifiers ----

void TFaction::SetOneTurnMod(const std::string& ModifierID, const std::string& FactionTags, int32_t AreaUID,
                             int32_t Amount) {
  std::string& Line = TextLine[tlOneTurnMods];
  if (ModifierID.empty()) return;
  if (Line.find(ModifierID) == std::string::npos) {
    if (Amount == ResetAmount) return;
    if (!Line.empty()) Line += '|';
    Line += EntryText(ModifierID, FactionTags, AreaUID, Amount);
    return;
  }
  const TMergedFields Fields(Line, '|');
  std::vector<std::string> Entries;
  for (int32_t I = 1; I <= Fields.Count(); ++I) Entries.push_back(Fields.Field(I));
  // The cache must be read again from the new line.
  ResetOneTurnMods();
  for (size_t I = 0; I < Entries.size(); ++I) {
    if (Entries[I].find(ModifierID) == std::string::npos) continue;
    const TOneTurnEntry E = ParseEntry(Entries[I]);
    if (E.Amount != ResetAmount && E.Tags == FactionTags && E.Area == AreaUID) {
      if (Amount == ResetAmount)
        Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(I));
      else
        Entries[I] = EntryText(ModifierID, FactionTags, AreaUID, E.Amount + Amount);
    } else {
      Entries[I] = EntryText(ModifierID, FactionTags, AreaUID, Amount);
    }
    break;
  }
  std::string NewLine;
  for (const std::string& E : Entries) NewLine += E + "|";
  Line = NewLine;
}

int32_t TFaction::GetForcedMarchMod(const std::string& NationTag, int32_t AreaUID) {
  const std::string& Line = TextLine[tlOneTurnMods];
  if (Line.empty()) return 0;
  if (Line.find(ForcedMarchID) == std::string::npos) {
    FForcedMarchValue = 0;
    return 0;
  }
  if (FForcedMarchValue == ResetAmount) {
    const TMergedFields Fields(Line, '|');
    for (int32_t I = 1; I <= Fields.Count(); ++I) {
      if (Fields.Field(I).find(ForcedMarchID) == std::string::npos) continue;
      const TOneTurnEntry E = ParseEntry(Fields.Field(I));
      FForcedMarchTags = E.Tags;
      FForcedMarchArea = E.Area;
      FForcedMarchValue = E.Amount;
    }
    if (FForcedMarchValue == ResetAmount) return 0;
  }
  if (!Occurs(NationTag, FForcedMarchTags)) return 0;
  return FForcedMarchArea == -1 || FForcedMarchArea == AreaUID ? FForcedMarchValue : 0;
}

int32_t TFaction::GetForcedMarchMod(TGroup* Group) {
  if (!Group || TextLine[tlOneTurnMods].empty()) return 0;
  std::string Tag;
  for (const auto& U : *Group) {
    for (const auto& E : *U) {
      if (const TModel* M = E->GetModel()) Tag = M->NationTag;
      break;
    }
    break;
  }
  int32_t Area = -1;
  if (const TRegionDefs* Map = GetRegionDefs())
    if (Group->StartSubSpace >= 0 && Group->StartSubSpace < Map->Count())
      if (const TRegionDef* D = Map->Get(Group->StartSubSpace)) Area = D->GrandArea;
  return GetForcedMarchMod(Tag, Area);
}

void TFaction::ResetOneTurnMods() {
  TextLine[tlOneTurnMods].clear();
  FForcedMarchValue = ResetAmount;
  FForcedMarchTags.clear();
  FForcedMarchArea = -2;
}
