// The faction-modifier matrix rebuilt from its three sources (the scripted modifiers, the
// twelve national attributes, the research list), the scripted list's operations and the
// percent factors read from the matrix.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFacAttrib.h"
#include "database/UResearchDef.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

// ---- national values: faction modifiers ----

namespace {

const char* const Loc = "TFaction.CalcFactionModifiers";

// The attributes in the order they are applied, with their labels.
struct TAttSource {
  int32_t Kind;
  const char* Label;
};
constexpr TAttSource AttSources[] = {
    {10, "Tech Attrib FM "},         {20, "Trade Attrib FM "},     {30, "Government Attrib FM "},
    {40, "Social Attrib FM "},       {50, "Religion Attrib FM "},  {60, "Economy Attrib FM "},
    {70, "Military Attrib FM "},     {80, "Projection Attrib FM "}, {90, "Education Attrib FM "},
    {100, "NationIdent Attrib FM "}, {110, "Bureaucracy Attrib FM "}, {120, "Organization Attrib FM "},
};

// Adds one definition's pairs to the matrix. A pair without cell (a kind outside 0 .. 202,
// a scope outside 0 .. 200) is refused with a warning: it cannot come from the loader
// unreported, and a rebuild runs at every reading of the faction.
void Apply(TFacModMatrix& M, const TFactionMod* Def, const char* Label) {
  if (!Def) return;
  const bool Scoped = Def->Scope.Count() > 0;
  for (int32_t I = 0; I < Def->Modifiers.Count(); ++I) {
    const int32_t Kind = Def->Modifiers.Keys.GetInt(I);
    const int32_t Value = Def->Modifiers.IntValues.GetInt(I);
    if (Kind == 0)
      Log({Loc, " Faction Modifier of UID 0, should not be used (used to track unconverted alias), in Mod",
           Label + Def->Name},
          sevError);
    if (!TFacModMatrix::InRange(Kind, 0)) {
      Log({Loc, "Modifier kind out of range, ignored:", Kind, "in Mod", Label + Def->Name}, sevWarning);
      continue;
    }
    if (!Scoped) {
      M.AddUnscoped(Kind, Value);
      continue;
    }
    for (int32_t S = 0; S < Def->Scope.Count(); ++S) {
      const int32_t Scope = Def->Scope.GetInt(S);
      if (!TFacModMatrix::InRange(Kind, Scope)) {
        Log({Loc, "Modifier scope out of range, ignored:", Scope, "in Mod", Label + Def->Name}, sevWarning);
        continue;
      }
      M.AddScoped(Kind, Scope, Value);
    }
    M.MarkScoped(Kind);
  }
}

// The research definition UIDs of the items of a research list text: the first field of
// every "&"-separated item. Least form of the research list's own reader
// (TResearchList.UnSerialize), which the research rules bring: until then the list's text
// stays in its record line and only its definitions are read here.
void ResearchUIDsOfText(std::string_view S, std::vector<int32_t>& UIDs) {
  size_t I = 0;
  while (I < S.size()) {
    while (I < S.size() && (S[I] == '&' || S[I] == '|')) ++I;  // empty items and fields
    const size_t Start = I;
    while (I < S.size() && S[I] != '|' && S[I] != '&') ++I;
    if (I > Start) {
      int32_t UID = 0;
      if (TryStrToInt(std::string(S.substr(Start, I - Start)), UID, 0)) UIDs.push_back(UID);
    }
    while (I < S.size() && S[I] != '&') ++I;  // the rest of the item
  }
}

}  // namespace

void TFaction::CalcFactionModifiers() {
  FacMods.Clear();
  const TWorld* W = GetWorld();
  const TFactionMods* Mods = W ? W->GetFactionMods() : nullptr;
  if (!Mods) return;
  auto ApplyUID = [&](int32_t UID, const char* Label) { Apply(FacMods, Mods->FindByUID(UID), Label); };

  for (int32_t I = 0; I < ModifierList.Count(); ++I) ApplyUID(ModifierList.GetInt(I), "Scripted FM ");

  if (const TFacAttribDefs* Atts = W->GetFacAttribDefs())
    for (const TAttSource& A : AttSources)
      if (const TFacAttribDef* D = Atts->GetByKindAndSubType(A.Kind, Attributes.GetByKind(A.Kind)))
        for (int32_t I = 0; I < D->Modifiers.Count(); ++I) ApplyUID(D->Modifiers.GetInt(I), A.Label);

  // Research: every grant of the items, less one grant per removal; each granted definition
  // applies once, in the order of its first grant.
  const TResearchDefs* Research = W->GetResearchDefs();
  if (!Research || TextLine[39].empty()) return;
  std::vector<int32_t> Items, Granted, Removed;
  ResearchUIDsOfText(TextLine[39], Items);
  for (int32_t UID : Items)
    if (const TResearchDef* D = Research->GetByUID(UID)) {
      for (int32_t I = 0; I < D->FacModAdd.Count(); ++I) Granted.push_back(D->FacModAdd.GetInt(I));
      for (int32_t I = 0; I < D->FacModRem.Count(); ++I) Removed.push_back(D->FacModRem.GetInt(I));
    }
  for (int32_t R : Removed)
    if (auto It = std::find(Granted.begin(), Granted.end(), R); It != Granted.end()) Granted.erase(It);
  for (size_t I = 0; I < Granted.size(); ++I)
    if (std::find(Granted.begin(), Granted.begin() + static_cast<std::ptrdiff_t>(I), Granted[I]) ==
        Granted.begin() + static_cast<std::ptrdiff_t>(I))
      ApplyUID(Granted[I], "Tech Attrib FM ");
}

void TFaction::AddScriptedFacMod(int32_t UID) {
  if (ModifierList.Contains(UID, false)) return;
  ModifierList.AddInt(UID);
  CalcFactionModifiers();
}

void TFaction::RemScriptedFacMod(int32_t UID) {
  if (!ModifierList.RemoveInt(UID)) return;
  CalcFactionModifiers();
}

namespace {
int32_t PercentOf(int32_t Modifier) {
  return static_cast<int32_t>(std::clamp<int64_t>(100 + static_cast<int64_t>(Modifier), 0, INT32_MAX));
}
}  // namespace

int32_t TFaction::GetTradeModPercent() const { return PercentOf(FM_GetFacModValue(80)); }

int32_t TFaction::GetTransportModPercent() const { return PercentOf(FM_GetFacModValue(81)); }

int32_t TFaction::FacModOutOfRange(int32_t Kind, int32_t Scope) const {
  Log({"TFaction.FM_GetFacModValue", "No faction modifier of kind and scope", Kind, Scope}, sevWarning);
  return 0;
}

void TFaction::NoteScopelessRead(int32_t Kind) const {
  if (FullDebug)
    Log({"TFaction.FM_GetFacModValue", "The Faction Modifier", Kind, "should not have a scope defined in the DB."},
        sevError);
}

// ---- end of national values: faction modifiers ----
