// Combining units: the listed units of a stack merge their elements into one receiving unit,
// which remembers each merged unit in its combination history so that it can be split back
// out later with its own definition, name and elements.
#include <algorithm>
#include <map>

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "forces/UElementReads.h"
#include "forces/UGroup.h"
#include "forces/URecordText.h"
#include "forces/UUnit.h"

namespace {

// The non-empty "&" entries of a history, in order.
std::vector<std::string> HistoryEntries(const std::string& History) {
  std::vector<std::string> R;
  size_t Start = 0;
  // The bound is inclusive so that the text after the last "&" is read too; "A&B&" gives A, B and
  // an empty piece that is dropped. An empty history takes one turn and yields nothing.
  while (Start <= History.size()) {
    size_t End = History.find('&', Start);
    if (End == std::string::npos) End = History.size();
    const std::string Entry = Trim(History.substr(Start, End - Start));
    if (!Entry.empty()) R.push_back(Entry);
    Start = End + 1;
  }
  return R;
}

// Closes every entry with "&", the last one included, which HistoryEntries reads back as the same
// list; no entries give an empty string.
std::string JoinEntries(const std::vector<std::string>& Entries) {
  std::string R;
  for (const std::string& E : Entries) R += E + "&";
  return R;
}

// A name as the history stores it: "&" would end the entry, so it becomes "/"; the other
// separators are escaped so that reading gives the name back.
std::string HistoryName(std::string S) {
  ReplaceChar(S, '&', '/');
  return EscapeRecordText(S);
}

// Writes the four fields in the order ParseCombinedEntry reads them: name, definition UID, titled
// name, element UIDs. Unit Alpha of definition 45 with elements 12 and 13 becomes
// "Alpha|45|Alpha|12 13".
std::string MakeEntry(const std::string& AName, int32_t DefUID, const std::string& Titled,
                      const std::string& ElementUIDs) {
  return HistoryName(AName) + "|" + IntToText(DefUID) + "|" + HistoryName(Titled) + "|" +
         Trim(ElementUIDs);
}

// The whole numbers of a blank-separated list of element UIDs.
std::vector<int32_t> UIDsOf(const std::string& ElementUIDs) {
  std::vector<int32_t> R;
  const int32_t N = CountFields(ElementUIDs, ' ');
  for (int32_t I = 1; I <= N; ++I) {
    const std::string W = Trim(GetWord(ElementUIDs, I, ' ', false));
    // Words that are not whole numbers are passed over, so a damaged list still gives its readable
    // UIDs.
    if (!W.empty() && IsInteger(W)) R.push_back(StrToIntSafe(W, true, 0));
  }
  return R;
}

// The element capacity of a definition: the family total where it lists families, else its model
// count. CanCombine measures the room left against it.
int32_t DefElementCount(const TUnitDef& Def) {
  return Def.FamilyTypes.Count() > 0 ? Def.GetFamilyTotal() : Def.GetModelCount();
}

}  // namespace

void ParseCombinedEntry(const std::string& Entry, std::string& AName, int32_t& DefUID,
                        std::string& ATitledName, std::string& ElementUIDs) {
  // By position: the names are escaped, so an empty field does not shift the others.
  const std::string E = Trim(Entry);
  AName = UnescapeRecordText(Trim(GetWord(E, 1, '|', false)));
  const std::string D = Trim(GetWord(E, 2, '|', false));
  // An unreadable definition field reads as 0, not as the -1 by which GetCombinedEntry reports an
  // absent entry.
  DefUID = IsInteger(D) ? StrToIntSafe(D, true, 0) : 0;
  ATitledName = UnescapeRecordText(Trim(GetWord(E, 3, '|', false)));
  ElementUIDs = Trim(GetWord(E, 4, '|', false));
}

// ---- history accessors ---------------------------------------------------------------------

int32_t TUnit::GetCombinedEntry(int32_t Index, std::string& AName, std::string& ElementUIDs,
                                std::string& ATitledName) const {
  const std::vector<std::string> Entries = HistoryEntries(CombinedUnits);
  // On a bad index the output strings keep what the caller had in them; only the -1 tells.
  if (Index < 0 || Index >= static_cast<int32_t>(Entries.size())) return -1;
  int32_t Def = 0;
  ParseCombinedEntry(Entries[static_cast<size_t>(Index)], AName, Def, ATitledName, ElementUIDs);
  return Def;
}

TUnitDef* TUnit::GetCombinedUnitDef(int32_t Index) const {
  std::string N, E, T;
  const int32_t Def = GetCombinedEntry(Index, N, E, T);
  // The stored definition UID serves as an index into the definition list, so it is held to the
  // list's bounds before use.
  if (Def < 0 || !ListUnitDefs || Def >= ListUnitDefs->Count()) return nullptr;
  return ListUnitDefs->Get(Def);
}

std::string TUnit::GetFirstCombinedName() const {
  std::string N, E, T;
  if (GetCombinedEntry(0, N, E, T) == -1) return "";
  return Trim(N);
}

bool TUnit::IsInCombinedUnits(int32_t Number) const {
  // Whole element UIDs of the entries, not a text search: element 12 is not found inside
  // 1012, a definition UID or a name such as "12th Corps".
  for (const std::string& Entry : HistoryEntries(CombinedUnits)) {
    std::string N, T, E;
    int32_t D = 0;
    ParseCombinedEntry(Entry, N, D, T, E);
    const std::vector<int32_t> U = UIDsOf(E);
    if (std::find(U.begin(), U.end(), Number) != U.end()) return true;
  }
  return false;
}

// The first entry that lists the element gives the name; AName comes back empty when none does.
void TUnit::GetCombinedNameOfSubUnit(int32_t ElementUID, std::string& AName) const {
  AName.clear();
  for (const std::string& Entry : HistoryEntries(CombinedUnits)) {
    std::string N, T, E;
    int32_t D = 0;
    ParseCombinedEntry(Entry, N, D, T, E);
    const std::vector<int32_t> U = UIDsOf(E);
    if (std::find(U.begin(), U.end(), ElementUID) != U.end()) {
      AName = N;
      return;
    }
  }
}

// Reads the element UIDs from Unit as it stands, so it must run while Unit still holds its
// elements.
void TUnit::AddCombinedEntry(TUnit* Unit) {
  if (!Unit) return;
  std::string UIDs;
  for (const auto& E : *Unit) UIDs += (UIDs.empty() ? "" : " ") + IntToText(E->UID);
  std::vector<std::string> Entries = HistoryEntries(CombinedUnits);
  Entries.push_back(MakeEntry(Unit->GetName(), Unit->UnitType, Unit->GetTitledName(), UIDs));
  CombinedUnits = JoinEntries(Entries);
}

// Replaces the names and element UIDs but keeps the definition UID the entry already had. The
// rewritten entry still has its separators, so even without names or elements it is not dropped as
// empty and the indices of the others hold.
void TUnit::SetCombinedEntry(int32_t Index, const std::string& AName,
                             const std::string& ElementUIDs, const std::string& ATitledName) {
  std::vector<std::string> Entries = HistoryEntries(CombinedUnits);
  if (Index < 0 || Index >= static_cast<int32_t>(Entries.size())) return;
  std::string N, T, E;
  int32_t D = 0;
  ParseCombinedEntry(Entries[static_cast<size_t>(Index)], N, D, T, E);
  Entries[static_cast<size_t>(Index)] = MakeEntry(Trim(AName), D, Trim(ATitledName), ElementUIDs);
  CombinedUnits = JoinEntries(Entries);
}

void TUnit::DeleteCombinedEntry(int32_t Index) {
  std::vector<std::string> Entries = HistoryEntries(CombinedUnits);
  if (Index < 0 || Index >= static_cast<int32_t>(Entries.size())) return;
  Entries.erase(Entries.begin() + Index);
  CombinedUnits = JoinEntries(Entries);
}

// Drops every entry of that name together with its elements still in this unit. The result tells
// whether an element went: an entry whose elements are all gone already is dropped too, but
// returns false.
bool TUnit::RemoveCombinedByName(const std::string& AName) {
  std::string Wanted = Trim(AName);
  // HistoryName stored "&" as "/", and unescaping does not bring it back, so the wanted name needs
  // the same change to match.
  ReplaceChar(Wanted, '&', '/');
  bool Removed = false;
  std::vector<std::string> Kept;
  for (const std::string& Entry : HistoryEntries(CombinedUnits)) {
    std::string N, T, E;
    int32_t D = 0;
    ParseCombinedEntry(Entry, N, D, T, E);
    if (N != Wanted) {
      Kept.push_back(Entry);
      continue;
    }
    for (int32_t ElementUID : UIDsOf(E))
      for (int32_t I = Count() - 1; I >= 0; --I)
        if (Get(I)->UID == ElementUID) {
          Delete(I);
          Removed = true;
        }
  }
  CombinedUnits = JoinEntries(Kept);
  if (Removed && Group) Group->LeaderValid = 0;
  return Removed;
}

// Strikes from each entry the element UIDs the unit no longer holds. With "12 13 14" and element
// 13 gone, the entry keeps "12 14"; one that loses them all stays with its names and definition.
// Entries are rewritten in place, so the count read at the start stays right.
void TUnit::CleanCombinedUnits() {
  const int32_t N = GetCombinedCount();
  for (int32_t I = 0; I < N; ++I) {
    std::string Name, UIDs, Titled;
    GetCombinedEntry(I, Name, UIDs, Titled);
    std::string Held;
    bool Lost = false;
    for (int32_t U : UIDsOf(UIDs)) {
      if (GetByUID(U, true))
        Held += (Held.empty() ? "" : " ") + IntToText(U);
      else
        Lost = true;
    }
    if (Lost) SetCombinedEntry(I, Name, Held, Titled);
  }
}

// Adds up the slots of the definition's models whose sub-type is in the set. Models that are
// leaders only do not count, and a sub-type outside 0 to 255 is passed over before it is used as
// an index.
int32_t TUnit::CountDefSlotsOfSubTypes(const TCodeSet& SubTypes) const {
  const TUnitDef* Def = GetUnitDef();
  if (!Def || !Models) return 0;
  int32_t N = 0;
  for (int32_t I = 0; I < Def->ModelTypes.Count(); ++I) {
    const int32_t ModelUID = Def->ModelTypes.Keys.GetInt(I);
    if (ModelUID < 0 || ModelUID >= Models->Count()) continue;
    const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(ModelUID);
    if (M->IsLeaderOnly() || M->SubType < 0 || M->SubType > 255) continue;
    if (SubTypes.test(static_cast<size_t>(M->SubType))) N += Def->ModelTypes.IntValues.GetInt(I);
  }
  return N;
}

// ---- combining ------------------------------------------------------------------------------

bool TUnit::CanCombine(const std::vector<TUnit*>& Units) const {
  if (FixType != 0 || HasCommandTag()) return false;
  const TUnitDef* Def = GetUnitDef();
  const bool HQ = IsHQ();
  // The subtraction belongs to the second branch only: a definition of 18 elements with 15 present
  // leaves room for 3. A headquarters gets the full limit here, and its own elements are counted
  // in the total checked after the loop. Without a definition the room is never above 0, so other
  // units are refused.
  const int32_t Room = HQ ? MaxElementsPerUnit : (Def ? DefElementCount(*Def) : 0) - Count();
  if (Room < 1) return false;
  int32_t Total = 0;
  for (const TUnit* U : Units) {
    if (!U) return false;
    Total += U->Count();
    if (Total > Room) return false;
  }
  if (Total + Count() > MaxElementsPerUnit) return false;
  // Each incoming unit counts as one future history entry, whether or not the caller will record
  // it.
  if (GetCombinedCount() + static_cast<int32_t>(Units.size()) > ldrMaxNbCombiUnits) return false;

  // A headquarters is not bound to its definition's slots. Instead it may end up with no more than
  // one element of family 0 and one of families 11 and 12 together through the merge, and it takes
  // in no supply unit.
  if (HQ) {
    int32_t Leaders = 0, HQElements = 0;
    for (const TUnit* U : Units) {
      if (U->IsSupplyUnit()) return false;
      Leaders += U->CountFamily(0);
      HQElements += U->CountFamily(11) + U->CountFamily(12);
    }
    if (Leaders > 0 && CountFamily(0) > 0) return false;
    if (Leaders > 1 || HQElements > 1) return false;
    if (HQElements > 0 && (CountFamily(11) + CountFamily(12)) > 0) return false;
    return true;
  }
  if (!Def) return false;

  if (Def->FamilyTypes.Count() > 0) {
    std::map<int32_t, int32_t> Free;
    for (int32_t I = 0; I < Def->FamilyTypes.Count(); ++I) {
      const int32_t F = Def->FamilyTypes.Keys.GetInt(I);
      // Summed, because a family may be listed more than once in the definition.
      Free[F] += Def->FamilyTypes.IntValues.GetInt(I);
    }
    for (auto& [F, N] : Free) N -= CountFamily(F);
    for (const TUnit* U : Units)
      for (const auto& E : *U) {
        const int32_t F = elemread::Family(*E);
        auto It = Free.find(F);
        // One element without a free slot refuses the whole merge. With 4 slots of a family and 3
        // held, the first newcomer takes the last slot and a second one fails here, as does any
        // family the definition does not list.
        if (F < 0 || F > 199 || It == Free.end() || It->second < 1) return false;
        --It->second;
      }
    return true;
  }

  for (int32_t S = 0; S <= 6; ++S) {
    TCodeSet One;
    One.set(static_cast<size_t>(S));
    // Slots of this sub-type less the elements already held: 6 slots and 4 elements leave 2, so a
    // third incoming element refuses the merge.
    const int32_t SubRoom = CountDefSlotsOfSubTypes(One) - CountElementsOfSubTypes(One);
    if (SubRoom < 1) continue;
    int32_t Coming = 0;
    for (const TUnit* U : Units) {
      Coming += U->CountElementsOfSubTypes(One);
      if (Coming > SubRoom) return false;
    }
  }
  return true;
}

bool TUnit::CanCombineWith(TUnit* Unit) const { return CanCombine(std::vector<TUnit*>{Unit}); }

// All checks come before the first change, so false leaves the stack as it was. Force skips the
// limits of CanCombine but not the checks on the stack. The merged units are freed, so the caller
// must not use their pointers after true.
bool TUnit::Combine(const std::vector<TUnit*>& Units, bool RecordHistory, bool Force) {
  // Every merged unit must stand in this unit's stack, once, and not be this unit.
  if (!Group) return false;
  for (size_t I = 0; I < Units.size(); ++I) {
    const TUnit* U = Units[I];
    if (!U || U == this || U->Group != Group || Group->IndexOf(U) < 0) return false;
    // Looks only among the units listed earlier; a unit listed twice would be freed in its first
    // turn and used again in the second.
    if (std::find(Units.begin(), Units.begin() + static_cast<std::ptrdiff_t>(I), U) !=
        Units.begin() + static_cast<std::ptrdiff_t>(I))
      return false;
  }
  if (!Force && !CanCombine(Units)) return false;
  bool AllActive = Active == 1;
  for (TUnit* U : Units) {
    if (U->Active == 0) AllActive = false;
    if (U->GetTitledName().size() <= 1) U->FlavorName = U->GetName();
    std::string N = U->GetName(), T = U->GetTitledName();
    ReplaceChar(N, '&', '/');
    ReplaceChar(T, '&', '/');
    U->Name = N;
    U->FlavorName = T;
    // Must come before the elements move, since the entry lists the UIDs found in the unit, and
    // after the names are set, since it stores them.
    if (RecordHistory) AddCombinedEntry(U);
    // Runs from the last element down, so that elements leaving the unit do not shift those still
    // to be moved.
    for (int32_t I = U->Count() - 1; I >= 0; --I) AddSubUnit(U->Get(I));
    Group->RemoveAndFreeUnit(U);
  }
  // The result stays active only if this unit had Active at 1 and none of the merged units had it
  // at 0.
  if (!AllActive) Active = 0;
  // The shown definition can hang on the first history entry, which may be new, so the kept value
  // is dropped.
  ShownUnitTypeCache = -1;
  Group->Update(updMove);
  SortSubUnits();
  GetSubType();
  // Surplus leaders, as a forced merge can bring in, may be moved here to new units of their own
  // in the stack.
  CheckLeaderConsistency();
  return true;
}

bool TUnit::CombineWith(TUnit* Unit, bool RecordHistory, bool Force) {
  return Combine(std::vector<TUnit*>{Unit}, RecordHistory, Force);
}

// A unit with a history shows the definition of its first entry, except when its first element is
// a leader and its formation level is not 0; then it shows its own. Without a history it shows its
// own too.
int32_t TUnit::CalcShownUnitDef() const {
  std::string N, E, T;
  const int32_t First = GetCombinedEntry(0, N, E, T);
  if (First == -1) return UnitType;
  if (Count() == 0 || !Get(0)->IsLeader() || FormationLevel == 0) return First;
  return UnitType;
}

// Worked out on the first call and kept; -1 marks it as not known. Combine and CheckConsistency
// set it back to -1 when they change what it rests on.
int32_t TUnit::GetShownUnitDef() {
  if (ShownUnitTypeCache == -1) ShownUnitTypeCache = CalcShownUnitDef();
  return ShownUnitTypeCache;
}
