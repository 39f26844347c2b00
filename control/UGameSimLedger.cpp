// The ledger's buttons: requests of extra units, replacements, mid-area actors and historical
// options, the cycle buttons, the answers of multiple-choice messages and the ledger's page.
// What is requested lives in the current faction; these handlers only change the counts.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "control/UGameSim.h"
#include "core/UGlobTypes.h"
#include "core/UProfiler.h"
#include "database/UFactionDef.h"
#include "database/UUnitDef.h"
#include "factions/UGameEvent.h"

namespace {

// Turns the UID of a clicked ledger button into a change of the current faction's request counts.
// A UID up to the number of unit definitions names a definition directly; otherwise its position
// within a block of button UIDs picks the replacement entry, mid area, option or answer.
// OnActorRequestClick tries the blocks in a fixed order and the first match handles the click. For
// pool units, replacements and mid-area actors the left button adds and the right one withdraws.
// The cycle buttons and the page change only the simulation's own state.
int32_t PosIn(const std::vector<int32_t>& Block, int32_t UID) {
  const auto It = std::find(Block.begin(), Block.end(), UID);
  return It == Block.end() ? -1 : static_cast<int32_t>(It - Block.begin());
}

// The historical options of which a faction holds at most one; empty outside every set.
std::vector<int32_t> HistoricalSet(int32_t Actor) {
  // Each pair is an inclusive range of actors. 5015 and 5016 are left out because the click
  // handler counts them as simple requests. A pair with equal ends, such as 5011, is a set of one.
  static const int32_t Sets[][2] = {{5000, 5003}, {5004, 5005}, {5006, 5007}, {5008, 5010}, {5011, 5011},
                                    {5012, 5014}, {5017, 5019}, {5020, 5022}, {5023, 5023}, {5024, 5024}};
  for (const auto& S : Sets)
    if (Actor >= S[0] && Actor <= S[1]) {
      // The result includes Actor itself: 5009 gives 5008, 5009 and 5010, so the caller also finds
      // a pending request for the clicked option.
      std::vector<int32_t> R;
      for (int32_t U = S[0]; U <= S[1]; ++U) R.push_back(U);
      return R;
    }
  return {};
}

int32_t UnitDefCount() { return ListUnitDefs ? ListUnitDefs->Count() : 0; }

}  // namespace

bool TGameSim::IsActorButtonUID(int32_t UID) const {
  return UID <= UnitDefCount() || PosIn(ReplActorBtnUIDs, UID) >= 0 || PosIn(Actor5102BtnUIDs, UID) >= 0 ||
         PosIn(Actor5101BtnUIDs, UID) >= 0 || PosIn(HistOptionBtnUIDs, UID) >= 0;
}

void TGameSim::OnActorRequestClick(int32_t UID) {
  TFaction* F = CurrentFaction;
  if (!F) return;
  const bool Left = MouseButton == 0;
  const bool Right = MouseButton == 1;
  auto Sound = [this](int32_t Index) {
    if (FrontEnd) FrontEnd->PlaySound(Index);
  };
  // Extra units of a definition from the force pool.
  if (UID <= UnitDefCount()) {
    if (UID < 0) return;
    int32_t Stored = 0;
    // What the pool still offers, never below zero; a definition without a pool entry gives 0.
    // With 5 stored and 3 counted, A is 2: a left click passes while R is 1 and is refused once R
    // is 2.
    const int32_t A = F->UnitPools.TryGetValue(UID, Stored) ? std::max(0, Stored - F->GetUnitTypeCount(UID, false)) : 0;
    const int32_t R = F->GetSimpleActorRequest(UID);
    if (Left && A - R > 0) {
      F->ChangeSimpleActorRequest(UID, 1);
      Sound(1);
    } else if (Right && R > 0) {
      F->ChangeSimpleActorRequest(UID, -1);
      Sound(1);
    }
    return;
  }
  int32_t I = PosIn(ReplActorBtnUIDs, UID);
  if (I >= 0) {
    std::string Pool;
    int32_t Family = 0, Value = 0;
    F->GetRemplEntry(I, Pool, Family, Value, true);
    const int32_t N = F->GetRemplNumber(Pool, Family, true);
    TComplexActor Q;
    F->GetComplexActor(5100, Pool, std::to_string(Family), Q);
    // Requests already made use up the entry too: a Value of 6 with N at 2 and 3 requested leaves
    // 1 free.
    const int32_t Free = std::max(0, Value - N - Q.Count);
    const TFactionDef* Def = F->GetFactionDef();
    // Units are added only from a pool whose name occurs in the faction's own tag. The empty name
    // is ruled out first because find would match it in any tag. Withdrawing does not ask for
    // this.
    const bool OwnPool = !Pool.empty() && Def && Def->FactionTag.find(Pool) != std::string::npos;
    if (Left && Free > 0 && OwnPool) {
      Q.Count = 1;
      F->ChangeComplexActorBuilt(5100, Q);
      Sound(1);
    } else if (Right && Q.Count > 0) {
      Q.Count = -1;
      F->ChangeComplexActorBuilt(5100, Q);
      Sound(1);
    }
    return;
  }
  // Actors bought for one mid area of the faction: 5102 up to 3, 5101 up to 2.
  for (const auto& [Actor, Block, Limit] :
       {std::tuple<int32_t, const std::vector<int32_t>*, int32_t>{5102, &Actor5102BtnUIDs, 3},
        std::tuple<int32_t, const std::vector<int32_t>*, int32_t>{5101, &Actor5101BtnUIDs, 2}}) {
    I = PosIn(*Block, UID);
    if (I < 0) continue;
    // The list is filled on first need. The button's position is the index into it, so a button
    // past its end does nothing.
    if (F->MidAreas.Count() == 0) F->CalcMidAreaList();
    if (I >= F->MidAreas.Count()) return;
    TComplexActor Q;
    F->GetComplexActor(Actor, std::to_string(F->MidAreas.GetInt(I)), "NULL", Q);
    if (Left && Q.Count < Limit) {
      // The click that reaches the limit of 5102 sounds apart.
      Sound(Actor == 5102 && Q.Count == Limit - 1 ? 92 : 1);
      // From here Count is a signed change and no longer the total, so the limit and the sound
      // have to be settled before it is overwritten.
      Q.Count = 1;
      F->ChangeComplexActorBuilt(Actor, Q);
    } else if (Right && Q.Count > 0) {
      Q.Count = -1;
      F->ChangeComplexActorBuilt(Actor, Q);
      Sound(1);
    }
    return;
  }
  I = PosIn(HistOptionBtnUIDs, UID);
  if (I < 0) return;
  if (I <= 24) {
    // The first 25 positions stand for actors 5000 to 5024 in order: position 9 is 5009.
    const int32_t X = 5000 + I;
    if (X == 5015 || X == 5016) {
      if (Left && F->CanRequestActor(X, "NULL", "NULL")) {
        F->ChangeSimpleActorRequest(X, 1);
        Sound(1);
      } else if (Right && F->GetSimpleActorRequest(X) >= 1) {
        F->ChangeSimpleActorRequest(X, -1);
        Sound(1);
      }
      return;
    }
    const std::vector<int32_t> Set = HistoricalSet(X);
    if (Set.empty()) return;
    int32_t Built = -1, Pending = -1;
    F->GetActiveActorOfSet(Set, "NULL", "NULL", Built, Pending);
    // A built option closes its set: nothing can be requested or withdrawn in it any more.
    if (Built != -1) return;
    // A click on the pending option withdraws it; on another option it moves the request.
    if (Pending != -1) {
      TComplexActor C;
      C.Count = -1;
      F->ChangeComplexActorBuilt(Pending, C);
    }
    // Asked only after the withdrawal above. With 5008 pending, a click on 5009 sends -1 for 5008
    // and then 1 for 5009, while a click on 5008 itself ends with the -1.
    if (X != Pending && F->CanRequestActor(X, "NULL", "NULL")) {
      TComplexActor C;
      C.Count = 1;
      C.I3 = TurnNumber;
      F->ChangeComplexActorBuilt(X, C);
    }
    Sound(1);
    return;
  }
  int32_t Actor = -1;
  std::string Name;
  if (LedgerPage == 2 && I - 25 < static_cast<int32_t>(HistOptionNames.size())) {
    Actor = 5025;
    Name = HistOptionNames[static_cast<size_t>(I - 25)];
  } else if (LedgerPage == 3 && I - 26 < static_cast<int32_t>(HistOptionNames.size())) {
    Actor = 5026;
    Name = HistOptionNames[static_cast<size_t>(I - 26)];
  } else {
    Log({"Historical Options: Erroneous logic on index", I}, sevError, false, false, 0);
    return;
  }
  TComplexActor C;
  C.S1 = Name;
  // The mouse button plays no part here: a click adds the option while the faction may request it
  // and otherwise sends a withdrawal.
  C.Count = F->CanRequestActor(Actor, Name, "NULL") ? 1 : -1;
  F->ChangeComplexActorBuilt(Actor, C);
  Sound(1);
}

void TGameSim::OnMultiChoiceAnswer(int32_t UID) {
  const int32_t K = PosIn(ChoiceBtnUIDs, UID);
  // Position 0 of the block is not an answer. Positions 1 to 4 are, and the position itself is
  // what gets passed on as the count.
  if (K < 1 || K > 4 || !CurrentFaction || !CurrentEvent) return;
  const std::string& Name = CurrentEvent->Name();
  if (!CurrentFaction->CanRequestActor(5049, Name, "NULL")) return;
  // An earlier answer to the same message is dropped first.
  TComplexActor C;
  C.S1 = Name;
  C.Count = -999;
  CurrentFaction->ChangeComplexActorBuilt(5049, C);
  C.Count = K;
  CurrentFaction->ChangeComplexActorBuilt(5049, C);
  if (FrontEnd) FrontEnd->PlaySound(1);
}

void TGameSim::OnCycleChoiceClick(int32_t UID) {
  const int32_t K = PosIn(CycleBtnUIDs, UID);
  if (K < 0 || K > 3) return;
  int32_t& V = CycleValues[static_cast<size_t>(K)];
  // With 3 values Last is 2, so a left click goes from 2 to 0 and a right click from 0 to 2. With
  // no values Last is -1 and both directions end at 0.
  const int32_t Last = CycleCounts[static_cast<size_t>(K)] - 1;
  if (MouseButton == 0) V = V + 1 > Last ? 0 : V + 1;
  else if (MouseButton == 1) V = V - 1 < 0 ? std::max(0, Last) : V - 1;
}

void TGameSim::SetLedgerPage(int32_t Page) {
  if (Page != LedgerPage) LedgerPage = std::clamp(Page, 0, 5);
  // Runs even when the page stays the same, so setting the current page again also returns the
  // cycle buttons to their first values.
  ResetCycleChoices();
}

void TGameSim::ResetCycleChoices() { CycleValues.fill(0); }
