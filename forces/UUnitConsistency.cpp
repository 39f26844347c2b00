// A unit stays well formed after elements move between units: its elements in the fixed
// order of families, its sub-type known, extra leaders given units of their own where they
// do not belong, and a lone leader or headquarters element carrying its own definition and
// names.
#include <algorithm>
#include <array>
#include <exception>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "forces/UElementReads.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"

namespace {

// The order of the elements of a unit by model family: leaders, GHQ and HQ elements, then
// the rest; vehicles before the other cavalry, carriers before the other warships,
// transports after the submarine transports.
constexpr std::array<int32_t, 52> FamilyOrder = {
    0,  11, 12, 21, 22, 23, 31, 32, 33, 34, 41,  42,  51,  54,  55,  56,  57,  52,
    53, 61, 62, 63, 64, 65, 66, 71, 72, 73, 74,  75,  76,  91,  98,  92,  93,  94,
    96, 97, 99, 100, 95, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
};

TUnitDef* OwnDefOf(const TSubUnit& E) {
  return ListUnitDefs ? ListUnitDefs->FindSingleModelDef(E.ModelUID) : nullptr;
}

}  // namespace

void TUnit::SortSubUnits() {
  std::vector<std::unique_ptr<TSubUnit>> Work;
  Work.reserve(static_cast<size_t>(Count()));
  while (Count() > 0) Work.push_back(Extract(0));
  std::stable_sort(Work.begin(), Work.end(),
                   [](const std::unique_ptr<TSubUnit>& A, const std::unique_ptr<TSubUnit>& B) {
                     return A->UID < B->UID;
                   });
  for (int32_t Family : FamilyOrder)
    for (size_t J = Work.size(); J-- > 0;)
      if (Work[J] && elemread::Family(*Work[J]) == Family)
        Add(std::move(Work[J]));
  // Families without a place in the table (the naval leader's 500, the "none" code 199 and
  // any other) stay in the unit, after the others, in the same descending UID order.
  for (size_t J = Work.size(); J-- > 0;)
    if (Work[J]) Add(std::move(Work[J]));
}

int32_t TUnit::GetSubType() {
  // The unit's sub-type is the lowest of its elements that are not lone leaders, 0 without
  // one, read in one walk. An element above 6 met before any such element of sub-type 0 ends
  // the reading at 0: models allow sub-types up to 255, the unit's sub-type indexes tables of
  // 0 .. 6. A data oddity, not a failure of the run: a warning, which neither ends the program
  // nor counts towards its stall prompt.
  SubTypeCache = 0;
  int32_t Lowest = 7;
  for (const auto& E : *this) {
    const int32_t S = elemread::SubType(*E);
    if (S > 6) {
      Log({"TUnit.GetSubType", "Erroneous sub-unit subtype in unit", GetName(), "SubUnit",
           E->GetName(), "Value:", S},
          sevWarning, true, false, 0);
      return SubTypeCache;
    }
    if (S < 0 || S >= Lowest || E->IsLeaderOnly()) continue;
    if (S == 0) return SubTypeCache;
    Lowest = S;
  }
  if (Lowest <= 6) SubTypeCache = Lowest;
  return SubTypeCache;
}

bool TUnit::CheckLeaderConsistency() {
  std::string Stage = "CheckLeaderConsistency";
  try {
    // A leader leaves for a unit of its own definition; History: a leader whose definition
    // a history entry names stays.
    auto Pass = [this](bool KeepHistoryLeaders) {
      bool Moved = true;
      while (Moved && CountLeaders() > 1 && Group) {
        Moved = false;
        for (int32_t I = Count() - 1; I >= 0; --I) {
          TSubUnit* E = Get(I);
          if (!E->IsLeader()) continue;
          const TUnitDef* Def = OwnDefOf(*E);
          if (!Def || Def->UID == UnitType) continue;
          if (KeepHistoryLeaders) {
            bool Named = false;
            for (int32_t H = 0, N = GetCombinedCount(); H < N && !Named; ++H)
              if (const TUnitDef* HD = GetCombinedUnitDef(H); HD && HD->UID == Def->UID) Named = true;
            if (Named) continue;
          }
          TGroup* G = Group;
          G->UpdateLocked = 1;
          TUnit* New = G->CreateUnit(Def->UID, -2, E->GetName(), updMove);
          if (New) New->AddSubUnit(E);
          G->UpdateLocked = 0;
          G->Update(updMove);
          Moved = New != nullptr;
          break;
        }
      }
    };
    Stage = "Multiple Unreferenced Leaders Check";
    Pass(true);
    Stage = "Multiple Leaders Check";
    Pass(false);
    Stage = "CheckConsistency";
    CheckConsistency();
  } catch (const std::exception& X) {
    if (Group) Group->UpdateLocked = 0;
    Log({"TUnit.CheckLeaderConsistency", "Exception caught:", X.what(), UID, GetName(), Stage},
        sevError, true, false, 0);
  }
  return true;
}

void TUnit::CheckConsistency() {
  if (Count() == 1) {
    TSubUnit* E = Get(0);
    const int32_t F = elemread::Family(*E);
    if (E->IsLeader() || F == 12 || F == 11) {
      if (const TUnitDef* Def = OwnDefOf(*E)) {
        // The stack's kind follows its units' definitions: a lone leader taken out of a
        // ship's definition makes a fleet of it a land stack, also inside a refresh that
        // computed the kind already.
        if (UnitType != Def->UID && Group) Group->KindCache = -1;
        UnitType = Def->UID;
        ShownUnitTypeCache = -1;
        const TModel* M = E->GetModel();
        if (E->IsLeader() && M && (GetName() != Def->Name || E->GetName() != M->Name)) {
          if (FullDebug) {
            Log({"TUnit.CheckConsistency", UID, GetName(), "renamed from UnitDef DB to ",
                 Def->Name},
                sevReport, true, false, 0);
            Log({"TUnit.CheckConsistency", E->UID, E->GetName(), "renamed from Model DB to ",
                 M->Name},
                sevReport, true, false, 0);
          }
          Name = Def->Name;
          E->Name = M->Name;
        }
      } else {
        Log({"TUnit.CheckConsistency", "Unit (UID, Name):", UID, GetName(),
             "is a SU without corresponding unit in the DB"},
            FullDebug ? sevError : sevWarning, true, false, 0);
      }
      CombinedUnits.clear();
    }
  }
  for (const auto& E : *this) {
    if (!E->IsLeader()) continue;
    const TModel* M = E->GetModel();
    if (M && M->CustomNames.Count() > 0 && E->GetName() != M->Name) E->Name = M->Name;
  }
}
