// The faction's units and stacks as one list, filtered by a category and sorted by a key, and
// the generated names of stacks with their free formation and unit numbers.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/UGlobProc.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

namespace {

int32_t FamilyOf(const TSubUnit& E) {
  const TModel* M = E.GetModel();
  return M ? M->Family : -1;
}

int32_t CountFamilies(const TUnit& U, std::initializer_list<int32_t> Families) {
  int32_t N = 0;
  for (const auto& E : U)
    if (std::find(Families.begin(), Families.end(), FamilyOf(*E)) != Families.end()) ++N;
  return N;
}

bool KeepUnit(TUnit& U, int32_t Category) {
  // Every unit (the list a load counts the units by) needs no look at its elements.
  if (Category == -1) return true;
  TSubUnit* L = U.GetLeader();
  const int32_t Half = U.Count() / 2;
  switch (Category) {
    case 0: return L && L->IsLandLeader();
    case 500: return L && L->IsNavalLeader();
    case 11:
      if (rulCommandChain == 2) return CountFamilies(U, {11}) > 0;
      if (rulCommandChain == 1) return L && L->GetLeaderRank() == 3;
      return true;
    case 12: return U.IsHQ();
    case 23: return CountFamilies(U, {23}) > Half;
    case 42: return CountFamilies(U, {42}) > Half;
    case 52: return CountFamilies(U, {52, 54, 55}) > Half;
    case 53: return CountFamilies(U, {53, 56, 57, 66}) > Half;
    case 61: return CountFamilies(U, {62, 63, 64}) > Half;
    case 93: return CountFamilies(U, {93, 97}) > Half;
    case 94: return CountFamilies(U, {94, 99}) > Half;
    case 95: return CountFamilies(U, {95, 100}) > Half;
    case 92: return CountFamilies(U, {92, 96, 98}) > 0;
    case 31: return U.GetSubTypeCached() == 1;
    case 91: return U.GetSubTypeCached() == 6;
    case 33: case 34: case 62: case 63: case 64: case 72: case 73: case 74: case 75: case 76:
      return U.GetCommonFamily() == Category;
    default: return true;
  }
}

// The sort value of a name's first three characters (blanks for those it lacks), earlier
// letters higher.
int32_t TextValue(std::string_view S) {
  const auto C = [S](size_t I) { return I < S.size() ? static_cast<int32_t>(static_cast<unsigned char>(S[I])) : 32; };
  return (255 - C(0)) * 65535 + (255 - C(1)) * 255 + (255 - C(2));
}

// A display name keyed so that one-digit numbers sort before two-digit ones; titles that
// would group names are dropped first.
int32_t NameValue(std::string S) {
  std::string Up = S;
  for (char& C : Up) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  if (Up.find("VON") != std::string::npos) S = S.size() > 4 ? S.substr(4) : std::string();
  else if (Up.find("LORD") != std::string::npos) S = S.size() > 5 ? S.substr(5) : std::string();
  else if (Up.find("SIR") != std::string::npos) S = S.size() > 4 ? S.substr(4) : std::string();
  S = PadRight(S, 3, ' ');
  const auto Digit = [](char C) { return C >= '0' && C <= '9'; };
  if (S[0] >= '1' && S[0] <= '9' && !Digit(S[1])) {
    S = "0" + S;
    if (S[1] >= '1' && S[1] <= '9' && !Digit(S[2])) S = "0" + S;
  }
  return TextValue(S);
}

// A unit's sort key: its UID and value.
struct TUnitKey {
  int32_t UID = 0, Value = 0;
};

// Highest value first, of equal values the highest UID first, as a keyed list of UIDs and
// values sorts by value descending.
void SortUnitKeys(std::vector<TUnitKey>& Keys) {
  std::stable_sort(Keys.begin(), Keys.end(), [](const TUnitKey& A, const TUnitKey& B) {
    return A.Value != B.Value ? A.Value > B.Value : A.UID > B.UID;
  });
}

std::string_view RegionName(int32_t RegionUID) {
  const TRegionDef* D = RegionDefs && RegionUID >= 0 && RegionUID < RegionDefs->Count() ? RegionDefs->Get(RegionUID) : nullptr;
  return D ? std::string_view(D->Name) : std::string_view();
}

int32_t SupplyPercent(TGroup& G, int32_t Type) {
  int64_t Have = 0, Store = 0;
  for (const auto& U : G)
    for (const auto& E : *U) {
      Have += Type == 0 ? E->Supply : E->Ammo;
      Store += Type == 0 ? E->GetSupplyStore() : E->GetAmmoStore();
    }
  return Store > 0 ? static_cast<int32_t>(Have * 100 / Store) : 100;
}

int32_t AvgHealth(TGroup& G) {
  if (G.Count() == 0) return 0;
  int64_t Sum = 0;
  for (const auto& U : G) Sum += U->GetHitsPercent(false);
  return static_cast<int32_t>(Sum / G.Count());
}

int32_t AvgCohesion(TGroup& G) {
  if (G.Count() == 0) return 0;
  int64_t Sum = 0;
  for (const auto& U : G) Sum += U->GetAvgCohesionPerc();
  return static_cast<int32_t>(Sum / G.Count());
}

}  // namespace

void TFaction::BuildUnitList(int32_t SortKey, int32_t Category) {
  UnitList.clear();
  std::vector<TUnit*> Kept;
  for (const auto& V : Regions)
    for (TGroup* G : V->RegionGroups)
      for (const auto& U : *G)
        if (KeepUnit(*U, Category)) Kept.push_back(U.get());
  std::vector<TUnitKey> Keys;
  Keys.reserve(Kept.size());
  for (TUnit* U : Kept) {
    TSubUnit* First = U->Count() > 0 ? U->Get(0) : nullptr;
    int64_t Value = 0;
    switch (SortKey) {
      case 0:
        if (!First) continue;
        Value = TextValue(RegionName(U->StartSubSpace)) + First->GetLeaderRank();
        break;
      case 1: {
        const TModel* M = First ? First->GetModel() : nullptr;
        Value = NameValue(U->HasLeader() && M ? M->ShortName : U->GetName());
        break;
      }
      case 2: Value = U->Count(); break;
      case 3: Value = U->GetTotalHits(false); break;
      case 4: Value = U->GetSubTypeCached(); break;
      case 5: Value = U->GetPower(); break;
      case 6: Value = First ? First->GetExpLevel() : 0; break;
      case 7: case 8: {
        int64_t S = 0;
        for (const auto& E : *U) S += SortKey == 7 ? E->Supply : E->Ammo;
        Value = S;
        break;
      }
      case 9: Value = First ? static_cast<int64_t>(First->GetLeaderRank()) * 255 - First->GetSeniority() + 100 : 0; break;
      case 10: Value = First ? First->GetStrategic() : 0; break;
      case 11: Value = First ? First->GetOffensive() : 0; break;
      case 12: Value = First ? First->GetDefensive() : 0; break;
      case 13: Value = First ? static_cast<int64_t>(First->GetAssault(true)) * (U->HasLeader() ? 100 : 1) : 0; break;
      case 14: Value = U->GetAvgCohesion(); break;
      default: return;
    }
    Keys.push_back({U->UID, static_cast<int32_t>(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX))});
  }
  SortUnitKeys(Keys);
  // Each UID stands for the first unit walked that has it (a faction-wide search per unit
  // would make the list quadratic in the number of units).
  std::vector<std::pair<int32_t, size_t>> ByUID;
  ByUID.reserve(Kept.size());
  for (size_t I = 0; I < Kept.size(); ++I) ByUID.emplace_back(Kept[I]->UID, I);
  std::sort(ByUID.begin(), ByUID.end());
  UnitList.reserve(Keys.size());
  for (const TUnitKey& K : Keys) {
    auto It = std::lower_bound(ByUID.begin(), ByUID.end(), std::pair<int32_t, size_t>(K.UID, 0));
    if (It != ByUID.end() && It->first == K.UID) UnitList.push_back(Kept[It->second]);
    else GetUnitByUID(K.UID, false);  // reported as a missing unit
  }
}

void TFaction::BuildGroupList(int32_t SortKey, int32_t Category) {
  GroupList.clear();
  TDoubleList Keys;
  std::map<int32_t, TGroup*> ByUID;
  for (const auto& V : Regions)
    for (TGroup* G : V->RegionGroups) {
      bool Keep = true;
      switch (Category) {
        case 501: Keep = G->HasUnitOfKind(0, true); break;
        case 502: Keep = G->HasUnitOfKind(2, false); break;
        case 503: Keep = SupplyPercent(*G, 0) <= 30 && !G->IsOnlyLeaders(); break;
        case 504: Keep = SupplyPercent(*G, 1) <= 30 && !G->IsOnlyLeaders(); break;
        case 505: Keep = AvgHealth(*G) <= 30; break;
        case 506: Keep = AvgCohesion(*G) <= 30; break;
        case 507: Keep = G->GetCommandPenalty() >= 5; break;
        case 508: Keep = G->IsHQ() || G->IsGHQ(); break;
        case 509: Keep = G->IsPlainStack(); break;
        case 510: Keep = !G->AreAllUnitsFixed(); break;
        case 511: {
          Keep = false;
          for (const auto& U : *G) Keep = Keep || U->IsFixed();
          break;
        }
        default: break;
      }
      if (!Keep) continue;
      int64_t Value = 0;
      switch (SortKey) {
        case 0:
          if (G->Count() == 0) continue;
          Value = TextValue(RegionName(G->StartSubSpace));
          break;
        case 1: Value = NameValue(G->GetName()); break;
        case 2: Value = G->Count(); break;
        case 3: Value = AvgHealth(*G); break;
        case 4: Value = G->GetPower(); break;
        case 5: Value = SupplyPercent(*G, 0); break;
        case 7: Value = AvgCohesion(*G); break;
        case 8: Value = G->GetCommandPenalty(); break;
        default: return;
      }
      Keys.Add(G->UID, static_cast<int32_t>(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)));
      ByUID.emplace(G->UID, G);
    }
  Keys.Sort(true, true);
  for (int32_t I = 0; I < Keys.Count(); ++I) {
    auto It = ByUID.find(Keys.Keys.GetInt(I));
    if (It != ByUID.end()) GroupList.push_back(It->second);
    else GetGroupByUID(Keys.Keys.GetInt(I), false);
  }
}

// ---- names -------------------------------------------------------------------------------------

bool TFaction::MakeGroupName(TGroup* Group, bool IgnoreKind, std::string& Name) const {
  if (!Group) return false;
  const TFactionDef* Own = GetFactionDef();
  const TFactionDef* Def = nullptr;
  if (Group->Count() > 0)
    if (const TUnitDef* UD = Group->Get(0)->GetUnitDef())
      if (FactionDefs) Def = FactionDefs->GetByTag(UD->NationTag);
  if (!Def) Def = Own;
  if (!Def) return false;
  // The definition's pattern read in place: stacks are named at every change of their units.
  const std::string* PatternOf;
  if (!IgnoreKind && Group->GetKind() != 0) PatternOf = &Def->FleetName;
  else if (Group->IsHQ()) PatternOf = &Def->HQStackName;
  else if (Group->Count() - Group->GetCmdPointsNeeded() > 4) PatternOf = &Def->ForceName;
  else PatternOf = &Def->DetachName;
  const std::string& Pattern = *PatternOf;
  Group->CalcLeader();
  if (TSubUnit* L = Group->GetLeader()) {
    const TModel* M = L->GetModel();
    if (Group->Count() == 1 && Group->Get(0)->IsLeaderOnly()) {
      if (M) Name = M->ShortName;
      else Name.clear();
      return true;
    }
    Name = FillPlaceholders(Pattern, {M ? M->ShortName : std::string()});
    if (Pattern.find(PlaceholderMarker) != std::string::npos) return true;
  } else {
    Name = Pattern;
  }
  const TModel* First = nullptr;
  for (const auto& U : *Group)
    if (U->Count() > 0) {
      First = U->Get(0)->GetModel();
      break;
    }
  if (Group->Count() > 0 && First && Own && Own->NativeTag.find(First->NationTag) != std::string::npos) {
    const int32_t N = GetFreeFormationNumber(Group);
    Name = (Def->GroupNumbering == 0 ? IntToRoman(N) : std::to_string(N)) + ". " + Name;
  }
  return true;
}

int32_t TFaction::GetFreeFormationNumber(TGroup* Group) const {
  if (!Group) return 1;
  const int32_t Kind = Group->GetKind();
  const bool HQ = Group->IsHQ();
  // A stack of this faction reads its number under this faction's numbering: the definition is
  // looked up once for all of them instead of by each stack.
  const TFactionDef* Def = GetFactionDef();
  const bool Digits = Def && Def->GroupNumbering != 0;
  // The numbers in use marked on a map as long as the faction's stacks: with N numbers taken,
  // the first free one is at most N + 1, so a number above the stacks' count never decides.
  // Naming a faction's new stacks asks this once per name over every stack: a faction of a few
  // hundred stacks marks them on the stack (a larger one takes a list).
  const size_t Size = static_cast<size_t>(Groups.Count()) + 2;
  constexpr size_t Room = 1024;
  char Small[Room];
  std::vector<char> Large;
  char* Used = Small;
  if (Size > Room) {
    Large.assign(Size, 0);
    Used = Large.data();
  } else {
    std::memset(Small, 0, Size);
  }
  size_t Taken = 0;
  for (auto It = Groups.begin(), End = Groups.end(); It != End;) {
    // A fleet is named among a few fleets beside hundreds of land stacks: stacks of a computed
    // other kind are passed over in a loop of their own, which calls nothing.
    while (It != End && (It->get() == Group || (It->get()->KindCache != Kind && It->get()->KindCache != -1))) ++It;
    if (It == End) break;
    TGroup* G = (It++)->get();
    if (G->GetKind() != Kind) continue;
    if (HQ && !G->IsHQ()) continue;
    // GetFaction's first answer for a stack of this list, tested here without the call.
    const bool Own = (G->Faction == this && G->FactionUID == UID) || G->GetFaction() == this;
    const int32_t N = Own
                          ? TGroup::FormationNumberIn(G->PlayerName.empty() ? G->Name : G->PlayerName, Digits)
                          : G->GetFormationNumber();
    if (N == -1) continue;
    ++Taken;
    if (N >= 1 && static_cast<size_t>(N) < Size) Used[static_cast<size_t>(N)] = 1;
  }
  for (size_t I = 1; I <= Taken; ++I)
    if (!Used[I]) return static_cast<int32_t>(I);
  return static_cast<int32_t>(Taken) + 1;
}

int32_t TFaction::GetFreeUnitNumber(int32_t Kind) const {
  const TFactionDef* D = GetFactionDef();
  const bool Digits = D && D->UnitNumbering != 0;
  TIntList Used;
  for (const auto& G : Groups)
    for (const auto& U : *G) {
      if (U->GetKind() != Kind) continue;
      const std::string Name = U->GetName();
      const int32_t N = Digits ? FirstNumber(Name) : RomanToInt(ExtractRoman(Name));
      if (N > 0) Used.AddInt(N);
    }
  return FirstFreeInt(Used);
}

bool TFaction::IsUnitNameInUse(const std::string& Text) const {
  for (const auto& G : Groups)
    for (const auto& U : *G) {
      if (U->Name == Text || (!U->CombinedName.empty() && U->CombinedName == Text)) return true;
      for (int32_t I = 0; I < U->GetCombinedCount(); ++I) {
        std::string Name, Elements, Titled;
        if (U->GetCombinedEntry(I, Name, Elements, Titled) != -1 && Name == Text) return true;
      }
    }
  return false;
}

std::string TFaction::GetCombiUnitName(int32_t Kind) const {
  if (Kind != 3) {
    Log({"TFaction.GetCombiUnitName", "This combination kind", Kind, "is not handled yet."}, sevError, true,
        false, 0);
    return std::string();
  }
  const TFactionDef* D = GetFactionDef();
  if (!D) return std::string();
  for (int32_t I = 1; I <= CountFields(D->LargeCombiName, '|'); ++I) {
    const std::string N = GetWord(D->LargeCombiName, I, '|', false);
    if (!N.empty() && !IsUnitNameInUse(N)) return N;
  }
  return std::string();
}
