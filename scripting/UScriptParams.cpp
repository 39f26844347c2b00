// The values that commands read from their parameters: the script variables, the bind
// lists of the creation commands, named parameters and their words, unit kinds and
// factions named by their tags.
#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "platform/ULineSpan.h"
#include "scripting/UScriptEngine.h"

int32_t TScriptEngine::IntVarIndex(const std::string& Text) {
  if (Text.compare(0, 9, "esvIntVar") != 0) return -1;
  int32_t N = -1;
  try {
    N = FirstNumber(Text);
  } catch (const EConvertError&) {
    return -1;  // beyond 32 bits: no variable either
  }
  return N > 99 ? -1 : N;
}

int32_t TScriptEngine::GetIntVar(const std::string& Text) const {
  const int32_t I = IntVarIndex(Text);
  return I < 0 ? MinInt : esvIntVar[static_cast<size_t>(I)];
}

void TScriptEngine::SetIntVar(const std::string& Text, int32_t Value) {
  const int32_t I = IntVarIndex(Text);
  if (I >= 0) esvIntVar[static_cast<size_t>(I)] = Value;
}

void TScriptEngine::AddBindList(const std::string& Name, const std::vector<std::string>& Values) {
  auto L = std::make_unique<TBindList>();
  L->Name = Name;
  for (const std::string& V : Values) L->Add(V);
  BindLists.Add(std::move(L));
}

namespace {

const TBindList* FindBindList(const TObjectList<TBindList>& Lists, const std::string& Name) {
  for (int32_t I = 0; I < Lists.Count(); ++I)
    if (Lists.Get(I)->Name == Name) return Lists.Get(I);
  return nullptr;
}

}  // namespace

void TScriptEngine::GetBindValues(const std::string& Name, std::vector<std::string>& Values) {
  const TBindList* First = FindBindList(BindLists, Name);
  if (!First) return;
  // A list's values, then the expansion of each of its names in order, each expansion its
  // list's values followed by the expansions of its own names. A name met again is not
  // expanded twice, so names that bind each other end. The walk keeps its own stack.
  std::set<std::string> Visited{Name};
  std::vector<std::string> Result;
  struct TFrame {
    const TBindList* List;
    int32_t Next;
  };
  std::vector<TFrame> Stack;
  auto Enter = [&](const TBindList* L) {
    for (int32_t I = 0; I < L->Count(); ++I) Result.push_back((*L)[I]);
    Stack.push_back({L, 0});
    return Spend(L->Count());
  };
  bool Ok = Enter(First);
  while (Ok && !Stack.empty()) {
    TFrame& F = Stack.back();
    if (F.Next >= F.List->Count()) {
      Stack.pop_back();
      continue;
    }
    const std::string& V = (*F.List)[F.Next++];
    if (IsInteger(V) || !Visited.insert(V).second) continue;
    if (const TBindList* L = FindBindList(BindLists, V)) Ok = Enter(L);
  }
  Values = std::move(Result);
}

int32_t TScriptEngine::GetBindValue(const std::string& Name) const {
  const TBindList* L = FindBindList(BindLists, Name);
  if (!L || L->Empty()) return -1;
  return StrToIntSafe((*L)[0], true, 0);
}

namespace {

char UpperAscii(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }

// Whether Text upper-cased holds Wanted (upper-cased already), as a search in an upper-cased
// copy answers: a command reads several options, each searched in every parameter.
bool HoldsUpper(std::string_view Text, std::string_view Wanted) {
  if (Wanted.size() > Text.size()) return false;
  for (size_t At = 0; At + Wanted.size() <= Text.size(); ++At) {
    size_t K = 0;
    while (K < Wanted.size() && UpperAscii(Text[At + K]) == Wanted[K]) ++K;
    if (K == Wanted.size()) return true;
  }
  return false;
}

}  // namespace

std::string TScriptEngine::FindParam(const std::string& Name, const TStringList& Params) {
  const std::string Wanted = UpperCase(Name);
  for (int32_t I = 0; I < Params.Count(); ++I) {
    // Trimmed as Trim trims, in place: only the parameter found is copied.
    const std::string& Raw = Params[I];
    size_t B = 0, E = Raw.size();
    while (B < E && static_cast<unsigned char>(Raw[B]) <= ' ') ++B;
    while (E > B && static_cast<unsigned char>(Raw[E - 1]) <= ' ') --E;
    if (HoldsUpper(std::string_view(Raw).substr(B, E - B), Wanted)) return Raw.substr(B, E - B);
  }
  return "";
}

void TScriptEngine::SplitParamWords(const std::string& Text) {
  for (std::string& W : Words) W.clear();
  size_t At = 0;
  for (int32_t N = 0; N <= 32; ++N) {
    At = Text.find_first_not_of(' ', At);
    if (At == std::string::npos) return;
    size_t End = Text.find(' ', At);
    if (End == std::string::npos) End = Text.size();
    if (N > 0) Words[static_cast<size_t>(N)] = Text.substr(At, End - At);
    At = End;
  }
}

int32_t TScriptEngine::ParseKind(const std::string& Text, int32_t& Kind) {
  Kind = -1;
  bool Ok = false;
  if (IsInteger(Text)) {
    Kind = StrToInt(Text);
    Ok = Kind >= 0 && Kind <= 2;
  } else if (SameText(Text, "Land")) {
    Kind = 0;
    Ok = true;
  } else if (SameText(Text, "Nav")) {
    Kind = 2;
    Ok = true;
  }
  if (Ok) return 0;
  AddReportLine({"=> SetKind command, failed to recognize this kind: ", Text});
  return 1;
}

namespace {

bool SameLetter(char X, char Y) {
  if (X == Y) return true;
  if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 32);
  if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 32);
  return X == Y;
}

// SameText, here in line: the tags of every definition are compared at each selection by tag.
// The last letters first: a scenario's tags tend to share their first letters and differ in
// their last ones.
bool SameLetters(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  if (A.empty()) return true;
  if (!SameLetter(A.back(), B.back())) return false;
  for (size_t I = 0; I + 1 < A.size(); ++I)
    if (!SameLetter(A[I], B[I])) return false;
  return true;
}

}  // namespace

TFaction* TScriptEngine::FindFactionByTag(const std::string& Text) const {
  if (!Owner || !FactionDefs) return nullptr;
  const std::string_view Tag = TrimView(Text);
  // The first faction whose definition (the first of its UID, as GetFactionDef finds it)
  // bears the tag, letter case aside. The definitions are walked once for the UIDs whose
  // definition bears it, and the factions then matched by UID: a condition run per option
  // and pair selects a faction by tag, and a definition looked up for every faction was most
  // of it. Compared in place: an upper-cased copy of every tag cost as much again.
  int32_t Named[8];
  size_t Count = 0;
  const TFactionDefs& Defs = *FactionDefs;
  for (int32_t I = 0; I < Defs.Count(); ++I) {
    const TFactionDef* D = Defs.TObjectList<TFactionDef>::Get(I);
    if (!SameLetters(D->FactionTag, Tag)) continue;
    bool First = true;
    for (int32_t J = 0; J < I && First; ++J) First = Defs.TObjectList<TFactionDef>::Get(J)->UID != D->UID;
    if (!First) continue;
    // More definitions bearing the tag than room: each faction's definition looked up.
    if (Count == std::size(Named)) return FindFactionByTagOfEach(std::string(Tag));
    Named[Count++] = D->UID;
  }
  if (Count == 0) return nullptr;
  // Mostly one definition bears the tag: its UID is compared alone.
  const int32_t Only = Named[0];
  for (int32_t I = 0; I < Owner->Factions->Count(); ++I) {
    TFaction* F = Owner->Factions->Get(I);
    // The UID GetFactionDef looks the faction's definition up by.
    const int32_t Key = F->GetDefIndex() >= 0 ? F->GetDefIndex() : F->UID;
    if (Count == 1 ? Key == Only : std::find(Named, Named + Count, Key) != Named + Count) return F;
  }
  return nullptr;
}

TFaction* TScriptEngine::FindFactionByTagOfEach(const std::string& Tag) const {
  for (int32_t I = 0; I < Owner->Factions->Count(); ++I) {
    TFaction* F = Owner->Factions->Get(I);
    const TFactionDef* D = F->GetFactionDef();
    if (D && SameText(D->FactionTag, Tag)) return F;
  }
  return nullptr;
}
