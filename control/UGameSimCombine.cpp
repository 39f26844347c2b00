// Combining the selected units into one and splitting the selected unit again, and the
// panel's hint on what a combination needs. The unit rules (who may absorb whom, how a
// combination is recorded and given back) are the units'; here the selection becomes calls.
#include <algorithm>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "core/ULocalize.h"
#include "database/UUnitDef.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"

namespace {

// A GHQ unit under a leader of this rank or more is never combined or split.
constexpr int32_t GHQLeaderRank = 3;
constexpr int32_t HQFamily = 12;

std::vector<TUnit*> Without(const std::vector<TUnit*>& L, size_t I) {
  std::vector<TUnit*> R = L;
  R.erase(R.begin() + static_cast<std::ptrdiff_t>(I));
  return R;
}

// The first unit of L, in list order, that can absorb all the others; npos when none.
size_t FindAbsorber(const std::vector<TUnit*>& L) {
  for (size_t I = 0; I < L.size(); ++I)
    if (L[I]->CanCombine(Without(L, I))) return I;
  return std::string::npos;
}

std::string Text(const std::string& Key, const std::vector<std::string>& Values = {}) {
  std::string T = LocalText(Key);
  if (T.empty()) T = Key;
  return Values.empty() ? T : FillPlaceholders(T, Values);
}

// Lines are separated by "\xA7" in the tooltip, paragraphs by two of them (Windows-1252).
// One line per pair of the definition's combination list.
void AddCombinationLines(std::string& Out, const TUnit& U, const char* HQKey) {
  const TUnitDef* D = U.GetUnitDef();
  if (!D) return;
  for (int32_t I = 0; I < D->FamilyTypes.Count(); ++I) {
    const int32_t Family = D->FamilyTypes.Keys.GetInt(I);
    const int32_t N = D->FamilyTypes.IntValues.GetInt(I);
    Out += "\xA7" + Text(Family == HQFamily ? HQKey : "strCombOptionally", {std::to_string(N), GetFamilyName(Family)});
  }
}

}  // namespace

bool TGameSim::CanCombineSelUnits() {
  if (SelectedUnits.size() < 2 || SelectedUnits.front()->IsFixed()) return false;
  TUnit* U1 = SelectedUnits[0];
  TUnit* U2 = SelectedUnits[1];
  if ((U1->HasGHQElement() && U2->GetLeaderRank() >= GHQLeaderRank) ||
      (U2->HasGHQElement() && U1->GetLeaderRank() >= GHQLeaderRank) || U2->IsFixed())
    return false;
  return FindAbsorber(SelectedUnits) != std::string::npos;
}

void TGameSim::CombineSelUnits() {
  if (!CanCombineSelUnits()) return;
  std::vector<TUnit*> L = SelectedUnits;
  if (L.size() == 2) {
    TUnit* S = L[1];
    if (S->HasHQElement() || S->HasGHQElement() || (S->HasLeader() && !L[0]->HasHQElement())) std::swap(L[0], L[1]);
  }
  const size_t At = FindAbsorber(L);
  if (At == std::string::npos) return;
  TUnit* A = L[At];
  A->Combine(Without(L, At), true, false);
  A->CheckCombination();
  SelectSingleUnit(A);
  if (MapView) MapView->ScrollStackPanel(0);
  if (SelectedGroup) SelectedGroup->ResetCachedValues();
}

bool TGameSim::CanSplitSelUnit() {
  if (SelectedUnits.empty() || SelectedUnits.front()->IsFixed()) return false;
  TUnit* U = SelectedUnits.front();
  if (U->HasGHQElement() && U->HasCommandTag() && U->GetLeaderRank() >= GHQLeaderRank) return false;
  if ((U->HasHQElement() || U->HasLeader()) && U->Count() > 1) return true;
  return U->CanUncombine();
}

void TGameSim::SplitSelUnit() {
  if (SelectedUnits.empty()) return;
  if (SelectedGroup && SelectedGroup->IsMoving()) SelectedGroup->StopMove(false);
  TUnit* U = SelectedUnits.front();
  // Every combination comes back out before the leader's unit is sliced.
  while (U->CanUncombine()) {
    if (!U->Uncombine(false, true)) break;
    U->CheckCombination();
  }
  U->CheckLeaderConsistency();
  U->CheckCombination();
  if ((U->HasHQElement() || U->HasLeader()) && U->Count() > 1) U->SliceToElements(false);
}

void TGameSim::GetCombineHint(std::string& Out) {
  Out = Text("strCombOnlyOneSelected");
  if (SelectedUnits.size() < 2) return;
  int32_t E = 0;
  TUnit* H = nullptr;
  for (TUnit* U : SelectedUnits) {
    E += U->Count();
    if (!H && U->IsHQ()) H = U;
  }
  if (H) {
    Out = Text("strCombSelectionHasHQ") + "\xA7" + Text("strCombMaxAllowed", {std::to_string(MaxElementsPerUnit)}) + "\xA7" +
          Text("strCombNbInCuSelect", {std::to_string(E)}) + "\xA7\xA7" + Text("strCombHQCanReceiveTitle", {H->GetName()});
    AddCombinationLines(Out, *H, "strCombMustHave");
    return;
  }
  Out = Text("strCombNbInCuSelect", {std::to_string(E)});
  for (TUnit* U : SelectedUnits) {
    Out += "\xA7\xA7" + Text("strCombHQCanReceiveTitle", {U->GetName()});
    AddCombinationLines(Out, *U, "strCombMandatory");
  }
  Out += "\xA7\xA7" + Text("strCombCantGeneric");
}
