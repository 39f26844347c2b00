// The faction-modifier matrix rebuilt from its three sources (the scripted modifiers, the
// twelve national attributes, the research list), the scripted list's operations and the
// percent factors read from the matrix.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
  const std::vector<int32_t>& Scopes = Def->GetScopes();
  for (const auto& [Kind, Value] : Def->GetPairs()) {
    if (Kind == 0)
      Log({Loc, " Faction Modifier of UID 0, should not be used (used to track unconverted alias), in Mod",
           Label + Def->Name},
          sevError);
    if (!TFacModMatrix::InRange(Kind, 0)) {
      Log({Loc, "Modifier kind out of range, ignored:", Kind, "in Mod", Label + Def->Name}, sevWarning);
      continue;
    }
    if (Scopes.empty()) {
      M.AddUnscoped(Kind, Value);
      continue;
    }
    for (int32_t Scope : Scopes) {
      if (!TFacModMatrix::InRange(Kind, Scope)) {
        Log({Loc, "Modifier scope out of range, ignored:", Scope, "in Mod", Label + Def->Name}, sevWarning);
        continue;
      }
      M.AddScoped(Kind, Scope, Value);
    }
    M.MarkScoped(Kind);
  }
}

// A count per definition UID: an array over the UIDs a list in sequence holds, a short list
// beside it for any other.
class TUIDCounts {
public:
  explicit TUIDCounts(int32_t Range) : FInRange(static_cast<size_t>(std::max(Range, 0)), 0) {}
  int32_t& operator[](int32_t UID) {
    if (UID >= 0 && UID < static_cast<int32_t>(FInRange.size())) return FInRange[static_cast<size_t>(UID)];
    for (auto& P : FOther)
      if (P.first == UID) return P.second;
    FOther.push_back({UID, 0});
    return FOther.back().second;
  }

private:
  std::vector<int32_t> FInRange;
  std::vector<std::pair<int32_t, int32_t>> FOther;
};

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
  const TResearchDefs* ResearchDefs = W->GetResearchDefs();
  if (!ResearchDefs || Research.Count() == 0) return;
  std::vector<int32_t> Granted, Removed;
  for (const auto& Item : Research)
    if (const TResearchDef* D = ResearchDefs->GetByUID(Item->UID)) {
      for (int32_t I = 0; I < D->FacModAdd.Count(); ++I) Granted.push_back(D->FacModAdd.GetInt(I));
      for (int32_t I = 0; I < D->FacModRem.Count(); ++I) Removed.push_back(D->FacModRem.GetInt(I));
    }
  // Each removal takes back the first grant of its definition still standing; a definition
  // applies at its first standing grant.
  TUIDCounts Cancelled(Mods->Count()), Done(Mods->Count());
  for (int32_t R : Removed) ++Cancelled[R];
  for (int32_t G : Granted) {
    if (int32_t& C = Cancelled[G]; C > 0) {
      --C;
      continue;
    }
    if (int32_t& D = Done[G]; D == 0) {
      D = 1;
      ApplyUID(G, "Tech Attrib FM ");
    }
  }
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

void TFaction::NoteScopelessRead(int32_t Kind, int32_t Scope) const {
  if (FacMods.IsScopelessRead(Kind, Scope))
    Log({"TFaction.FM_GetFacModValue", "The Faction Modifier", Kind, "should not have a scope defined in the DB."},
        sevError);
}

// ---- end of national values: faction modifiers ----
