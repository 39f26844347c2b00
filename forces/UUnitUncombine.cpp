// Uncombining and slicing units: the most recently merged unit comes back out of a combined
// unit with its own definition, name and (as far as they are still there) elements; a unit
// breaks into one unit per element; the combination history follows what the unit holds.
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "forces/UElementReads.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"

namespace {

// The text without its first "QG" (the mark of headquarters in names); false when none.
bool DropFirstQG(std::string& S) {
  // Only the first occurrence goes, wherever it stands, and nothing else is trimmed: "QG 2nd
  // Corps" keeps the space in front of "2nd".
  const size_t At = S.find("QG");
  if (At == std::string::npos) return false;
  S.erase(At, 2);
  return true;
}

// Compares whole numbers word by word, so 12 does not match 112; words that are not integers are
// passed over.
bool ListHolds(const std::string& ElementUIDs, int32_t UID) {
  const int32_t N = CountFields(ElementUIDs, ' ');
  for (int32_t I = 1; I <= N; ++I) {
    const std::string W = Trim(GetWord(ElementUIDs, I, ' ', false));
    if (!W.empty() && IsInteger(W) && StrToIntSafe(W, true, 0) == UID) return true;
  }
  return false;
}

}  // namespace

bool TUnit::CanUncombine() const {
  // Two elements are the minimum, since this unit must keep one. The test concerns the newest
  // history entry alone: either an element's family fits its definition, or one of its recorded
  // elements is still here.
  if (Count() <= 1 || IsFixed() || GetCombinedCount() == 0) return false;
  const int32_t Last = GetCombinedCount() - 1;
  if (const TUnitDef* Def = GetCombinedUnitDef(Last))
    for (const auto& E : *this)
      if (Def->HasFamily(elemread::Family(*E))) return true;
  std::string N, UIDs, T;
  GetCombinedEntry(Last, N, UIDs, T);
  for (const auto& E : *this)
    if (ListHolds(UIDs, E->UID)) return true;
  return false;
}

bool TUnit::Uncombine(bool ExcessOnly, bool Notify) {
  if (!CanUncombine() || !Group) return false;
  const int32_t HistoryCount = GetCombinedCount();
  const int32_t Last = HistoryCount - 1;

  // The size of the unit to give back.
  int32_t T = 1;
  const TUnitDef* OwnDef = GetUnitDef();
  if (ExcessOnly) {
    // With 10 elements and an own definition of 7, 3 are given back.
    T = std::max(1, Count() - (OwnDef ? OwnDef->GetModelCount() : 0));
  } else {
    int32_t S = OwnDef ? OwnDef->GetModelCount() : 0;
    for (int32_t I = 0; I < HistoryCount; ++I)
      if (const TUnitDef* D = GetCombinedUnitDef(I)) S += D->GetModelCount();
    // This is the average definition size: an own size of 4 with merged ones of 6 and 5 gives 15 /
    // 3 = 5. An entry without a definition adds nothing but still counts in the divisor.
    T = std::max(1, RoundHalfEven(static_cast<double>(S) / (HistoryCount + 1)));
  }

  TGroup* G = Group;
  // Put back after the catch block, so an exception cannot leave the stack locked by this method,
  // and a caller that had locked it finds it still locked.
  const uint8_t WasLocked = G->UpdateLocked;
  G->UpdateLocked = 1;
  bool Given = false;
  try {
    std::string N, UIDs, L;
    const int32_t DefUID = GetCombinedEntry(Last, N, UIDs, L);
    TUnit* New = G->CreateUnit(DefUID, -2, N, updMove);
    if (New) {
      New->FlavorName = L;
      // The recorded elements first.
      for (int32_t I = Count() - 1; I >= 0; --I) {
        // Each move takes an element out of this unit, so both counts are tested again every time;
        // one element has to stay behind.
        if (Count() < 2 || New->Count() >= T) break;
        if (ListHolds(UIDs, Get(I)->UID)) New->AddSubUnit(Get(I));
      }
      // Then what the definition asks for, as far as this unit can spare it.
      const TUnitDef* NewDef = New->GetUnitDef();
      if (NewDef && NewDef->FamilyTypes.Count() == 0) {
        for (int32_t I = 0; I < NewDef->ModelTypes.Count(); ++I) {
          const int32_t ModelUID = NewDef->ModelTypes.Keys.GetInt(I);
          const int32_t Want = NewDef->ModelTypes.IntValues.GetInt(I);
          if (Want <= 0 || !Models || ModelUID < 0 || ModelUID >= Models->Count()) continue;
          const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(ModelUID);
          for (int32_t K = 0; K < Want && Count() > 1 && New->Count() < T; ++K) {
            TSubUnit* E = nullptr;
            // A leader model takes this unit's leader; another model accepts a random element of
            // its subtype, which need not be the same model.
            if (M->IsLeader()) {
              E = GetLeader();
            } else if (M->SubType >= 0 && M->SubType <= 255) {
              TCodeSet One;
              One.set(static_cast<size_t>(M->SubType));
              E = PickRandomSubUnitOfSubTypes(One, true);
            }
            if (!E) break;
            New->AddSubUnit(E);
          }
        }
      } else if (NewDef) {
        // Family 0 is handed over only if the new definition asks for at most one element or this
        // unit's own definition has no place for that family.
        const bool LeaderPlace = NewDef->GetFamilyTotal() <= 1 ||
                                 !OwnDef || OwnDef->GetFamilyCount(0) == 0;
        for (int32_t I = 0; I < NewDef->FamilyTypes.Count(); ++I) {
          const int32_t Family = NewDef->FamilyTypes.Keys.GetInt(I);
          const int32_t Want = NewDef->FamilyTypes.IntValues.GetInt(I);
          if (Want <= 0 || (Family == 0 && !LeaderPlace)) continue;
          for (int32_t K = 0; K < Want && Count() > 1 && New->Count() < T; ++K) {
            for (const auto& E : *this)
              if (elemread::Family(*E) == Family && !IsInCombinedUnits(E->UID)) {
                New->AddSubUnit(E.get());
                // The move changed the list being walked, so this loop must stop here; the next K
                // starts a new walk.
                break;
              }
          }
        }
      }

      if (New->Count() > 0) {
        Given = true;
        // Headquarters marks leave the names of both units.
        std::string S = New->GetName();
        if (DropFirstQG(S)) New->Name = S;
        S = New->GetTitledName();
        if (DropFirstQG(S)) New->FlavorName = S;
        S = GetName();
        if (DropFirstQG(S)) Name = S;
        S = GetTitledName();
        if (DropFirstQG(S)) FlavorName = S;
        New->Active = Active;
        DeleteCombinedEntry(Last);
        if (Notify && HasGHQTag() && New->IsLeaderOnly() && New->GetLeaderRank() >= 3)
          New->ClearGHQTag();
        if (New->Count() == 1) New->Get(0)->Name = New->GetName();
        for (int32_t I = 0; I < std::min(2, New->Count()); ++I) {
          std::string EN = New->Get(I)->GetName();
          if (DropFirstQG(EN)) New->Get(I)->Name = EN;
        }
        // The unit's elements have changed, so the cached subtype is dropped and asked for anew
        // before they are sorted.
        New->SubTypeCache = -1;
        New->GetSubType();
        New->SortSubUnits();
      } else {
        // Nothing could be given back: the new unit goes and the history keeps its entry,
        // so the merged unit is not forgotten while its elements are still in this one.
        G->RemoveAndFreeUnit(New);
      }
    }
    if (Given) {
      CombinedName.clear();
      CheckLeaderConsistency();
    }
  } catch (const std::exception& X) {
    Log({"TUnit.Uncombine", "Exception caught:", X.what(), UID, GetName()}, sevError, true, false,
        0);
  }
  G->UpdateLocked = WasLocked;
  G->Update(updMove);
  if (Given && Notify) G->Update(updMove);
  return Given;
}

bool TUnit::SliceToElements(bool LeadersOnly) {
  if (!Group) return false;
  TGroup* G = Group;
  G->UpdateLocked = 1;
  bool Sliced = false;
  TSubUnit* Current = nullptr;
  try {
    for (int32_t I = Count() - 1; I >= 0; --I) {
      // The last element stays, so a unit of three yields at most two new ones.
      if (Count() <= 1) break;
      if (I >= Count()) continue;
      TSubUnit* E = Get(I);
      Current = E;
      if (LeadersOnly && !E->IsLeader()) continue;
      const TUnitDef* Def = ListUnitDefs ? ListUnitDefs->FindSingleModelDef(E->ModelUID) : nullptr;
      // An element whose model has no single-model definition remains in this unit.
      if (!Def) continue;
      TUnit* New = G->CreateUnit(Def->UID, -2, "_genName", updMove);
      if (!New) continue;
      New->AddSubUnit(E);
      E->Name = New->GetName();
      Sliced = true;
    }
    // Cleared so that a failure in the checks below is not logged against the last element
    // handled.
    Current = nullptr;
    CheckLeaderConsistency();
    CheckCombination();
  } catch (const std::exception& X) {
    Log({"TUnit.SliceToElements", "Exception caught:", X.what(), UID, GetName(), "Current Count:",
         Count(), "SU", Current ? Current->UID : -1, Current ? Current->GetName() : std::string()},
        sevError, true, false, 0);
  }
  G->UpdateLocked = 0;
  // The new units were added while the stack was locked: its derived state follows now.
  G->Update(updMove);
  return Sliced;
}

void TUnit::CheckCombination() {
  if (GetCombinedCount() == 0) return;
  ShownUnitTypeCache = -1;

  // A lone element takes over the name and type of the first entry whose definition has its model,
  // and the history ends there. Without a match the general cleanup goes on.
  if (Count() == 1) {
    const int32_t ModelUID = Get(0)->ModelUID;
    for (int32_t I = 0, N = GetCombinedCount(); I < N; ++I) {
      const TUnitDef* D = GetCombinedUnitDef(I);
      if (!D || !D->HasModel(ModelUID)) continue;
      std::string EN, UIDs, T;
      GetCombinedEntry(I, EN, UIDs, T);
      Name = EN;
      if (UnitType != D->UID && Group) Group->KindCache = -1;  // the stack's kind follows
      UnitType = D->UID;
      CombinedUnits.clear();
      return;
    }
  }

  // Without elements of family 0, entries defined by that family alone have nothing to give back.
  // Going backwards keeps the lower indices valid after a deletion.
  if (CountFamily(0) == 0)
    for (int32_t I = GetCombinedCount() - 1; I >= 0; --I) {
      const TUnitDef* D = GetCombinedUnitDef(I);
      if (D && D->FamilyTypes.Count() == 1 && D->FamilyTypes.Keys.GetInt(0) == 0)
        DeleteCombinedEntry(I);
    }

  // Drops the newest entries until one can be uncombined again, unless the unit is fixed or holds
  // a GHQ element.
  while (!IsFixed() && GetCombinedCount() > 0 && !HasGHQElement() && !CanUncombine())
    DeleteCombinedEntry(GetCombinedCount() - 1);

  // The history is held to about half the element count, with ties going to even: 5 elements allow
  // 2 entries, 7 allow 4.
  int32_t K = RoundHalfEven(Count() / 2.0);
  const int32_t N = GetCombinedCount();
  if (N <= K) return;
  std::vector<int32_t> Kept;
  auto IsKept = [&Kept](int32_t I) { return std::find(Kept.begin(), Kept.end(), I) != Kept.end(); };
  const int32_t Leaders = CountFamily(0);
  for (int32_t I = 0; I < N && static_cast<int32_t>(Kept.size()) < Leaders; ++I)
    if (const TUnitDef* D = GetCombinedUnitDef(I); D && D->HasFamily(0)) Kept.push_back(I);
  K -= static_cast<int32_t>(Kept.size());
  // Entries with a recorded element still present are kept even when K is used up, so the limit
  // can be exceeded. One already kept for its leader may be listed a second time.
  for (int32_t I = 0; I < N; ++I) {
    std::string EN, UIDs, T;
    GetCombinedEntry(I, EN, UIDs, T);
    bool Holds = false;
    for (const auto& E : *this)
      if (ListHolds(UIDs, E->UID)) Holds = true;
    if (!Holds) continue;
    Kept.push_back(I);
    --K;
  }
  // Places still free go to the remaining entries from the front, except those with family 0.
  for (int32_t I = 0; I < N && K > 0; ++I) {
    if (IsKept(I)) continue;
    const TUnitDef* D = GetCombinedUnitDef(I);
    if (D && D->HasFamily(0)) continue;
    Kept.push_back(I);
    --K;
  }
  // Rebuilt in the order kept, each entry once.
  std::string Rebuilt;
  std::vector<int32_t> Done;
  std::vector<std::string> Texts;
  {
    const std::string H = CombinedUnits;
    size_t Start = 0;
    // Every rebuilt entry ends in '&', so the empty piece behind the last one has to be skipped
    // here.
    while (Start <= H.size()) {
      size_t End = H.find('&', Start);
      if (End == std::string::npos) End = H.size();
      const std::string E = Trim(H.substr(Start, End - Start));
      if (!E.empty()) Texts.push_back(E);
      Start = End + 1;
    }
  }
  // Entries kept for leaders come first, so the order may change, and with it the last entry,
  // which Uncombine takes next.
  for (int32_t I : Kept) {
    if (std::find(Done.begin(), Done.end(), I) != Done.end()) continue;
    if (I < 0 || I >= static_cast<int32_t>(Texts.size())) continue;
    Done.push_back(I);
    Rebuilt += Texts[static_cast<size_t>(I)] + "&";
  }
  CombinedUnits = Rebuilt;
}
