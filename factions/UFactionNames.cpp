// Names the faction gives its new units and elements: a free name of the definition's (or the
// model's) list for the area, else a number and the definition's name, so that names do not
// repeat within the faction; and the nation tag tests the unit names use.
#include <algorithm>
#include <string>

#include "core/UGlobProc.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "platform/UStringList.h"

void TFaction::CollectUnitNames(TStringList& Names) {
  Names.Clear();
  Names.SetDuplicates(TDuplicates::dupIgnore);
  Names.SetSorted(true);
  // Walks the stacks rather than rebuilding the unit list: a caller may be walking that list
  // while it raises a unit.
  for (const auto& G : Groups)
    for (const auto& P : *G) {
    const TUnit* U = P.get();
    Names.Add(U->Name);
    if (!U->CombinedName.empty()) Names.Add(U->CombinedName);
    for (int32_t I = 0; I < U->GetCombinedCount(); ++I) {
      std::string Name, Elements, Titled;
      if (U->GetCombinedEntry(I, Name, Elements, Titled) != -1) Names.Add(Name);
    }
    }
}

bool TFaction::IsUnitNameUsed(const std::string& Name) {
  TStringList Names;
  CollectUnitNames(Names);
  int32_t Index = 0;
  return Names.Find(Name, Index);
}

void TFaction::MakeUnitName(const TUnitDef* UnitDef, std::string& Name) {
  if (!UnitDef) return;
  if (!UnitDef->ArmyNames.empty()) {
    TMixedDoubleList List;
    ReadCustomNames(UnitDef->ArmyNames, List, {"TFaction.MakeUnitName", "ArmyNames unreadable:", UnitDef->Name});
    TStringList Used;
    CollectUnitNames(Used);
    const int32_t Key = UnitDef->Area != -1 ? UnitDef->Area : UnitDef->AltArea;
    for (int32_t I = 0; I < List.Count(); ++I) {
      const int32_t K = List.Keys.GetInt(I);
      if (K != Key && K != -1) continue;
      const std::string Candidate = Trim(List.Values[I]);
      int32_t Index = 0;
      if (!Candidate.empty() && !Used.Find(Candidate, Index)) {
        Name = Candidate;
        return;
      }
    }
  }
  Name = UnitDef->Name;
  const TModel* First = UnitDef->GetFirstModel();
  if (First && (First->Family == 11 || First->Family == 12)) return;
  const int32_t N = GetFreeUnitNumber(UnitDef->GetModelKind());
  const TFactionDef* D = GetFactionDef();
  const bool Arabic = D && D->UnitNumbering != 0;
  Name = (Arabic ? std::to_string(N) : IntToRoman(N)) + ". " + UnitDef->Name;
}

void TFaction::MakeElementName(const TModel* Model, int32_t AreaKey, std::string& Name) const {
  if (!Model) return;
  if (Model->CustomNames.Count() == 0 || Model->IsLeader()) {
    Name = Model->Name;
    return;
  }
  // The names of the list that an element of the faction bears.
  std::vector<std::string> Used;
  for (const auto& G : Groups)
    for (const auto& U : *G)
      for (const auto& E : *U) Used.push_back(Trim(E->Name));
  std::sort(Used.begin(), Used.end());
  for (int32_t I = 0; I < Model->CustomNames.Count(); ++I) {
    const int32_t K = Model->CustomNames.Keys.GetInt(I);
    if (K != AreaKey && K != -1) continue;
    const std::string Candidate = Trim(Model->CustomNames.Values[I]);
    if (Candidate.empty()) continue;
    if (!std::binary_search(Used.begin(), Used.end(), Candidate)) {
      Name = Candidate;
      return;
    }
  }
}

bool TFaction::IsNativeTag(const std::string& Tag) const {
  const TFactionDef* D = GetFactionDef();
  return D && D->NativeTag.find(Tag) != std::string::npos;
}

bool TFaction::IsExtraTag(const std::string& Tag) const { return ExtraTags.find(Tag) != std::string::npos; }
