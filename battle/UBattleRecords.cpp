// What an exchange leaves behind besides the changed elements: combat flags and damage
// counters in the detailed battle log of both factions, and the battle notes the narration
// draws from.
#include <cstdint>
#include <string>
#include <vector>

#include "battle/UBattleEngine.h"
#include "factions/UFaction.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/UWorld.h"

namespace {

// The faction of the exchange that is not Element's: the defender's for the attacker's side,
// the attacker's otherwise. Nil when the exchange has no such faction.
TFaction* OtherFaction(TSubUnit* Element, TSubUnit* Attacker, TSubUnit* Defender) {
  TFaction* Own = Element ? Element->GetFaction() : nullptr;
  TFaction* A = Attacker ? Attacker->GetFaction() : nullptr;
  TFaction* D = Defender ? Defender->GetFaction() : nullptr;
  if (Element == Attacker || (Own && Own == A && Element != Defender)) return D != Own ? D : nullptr;
  return A != Own ? A : nullptr;
}

}  // namespace

void TBattleEngine::BeginExchange(TSubUnit* Attacker, TSubUnit* Defender) {
  FExchangeAttacker = Attacker;
  FExchangeDefender = Defender;
}

void TBattleEngine::RecordFlag(TSubUnit* Element, int32_t Flag, int32_t Value) {
  if (!Element) return;
  TUnit* U = Element->GetUnit();
  if (!U) return;
  if (TFaction* F = Element->GetFaction()) AddFlag(F->BattleSummary.DetailedLog, U, true, Flag, Value);
  if (TFaction* O = OtherFaction(Element, FExchangeAttacker, FExchangeDefender))
    AddFlag(O->BattleSummary.DetailedLog, U, false, Flag, Value);
}

void TBattleEngine::AddFlag(TBattleLog& Log, TUnit* Unit, bool FirstSide, int32_t Flag, int32_t Value) {
  // A flag the log reports goes through the log.
  if (Flag < 1 || Flag > 32) {
    Log.UpdateUnitCbtFlag(Unit, FRound, FirstSide, Flag, Value);
    return;
  }
  if (TBattleLogUnitInfo* E = RoundEntry(Log, Unit, FirstSide)) {
    E->Sums[static_cast<size_t>(Flag - 1)] += Value;
    E->Counts[static_cast<size_t>(Flag - 1)] += 1;
  }
}

TBattleLogUnitInfo* TBattleEngine::RoundEntry(TBattleLog& Log, const TUnit* Unit, bool FirstSide) {
  return FindFlagEntries ? Log.WalkForEntry(Unit, FRound, FirstSide) : Log.FindEntry(Unit, FRound, FirstSide);
}

void TBattleEngine::RecordDamage(TSubUnit* Hitter, TSubUnit* Target, int32_t Hits, int32_t CohDamage) {
  if (!Hitter || !Target) return;
  TFaction* HF = Hitter->GetFaction();
  TFaction* TF = Target->GetFaction();
  TUnit* HU = Hitter->GetUnit();
  TUnit* TU = Target->GetUnit();
  // Each faction's log: its own element's entry among the own units, the other's among the
  // opposing ones.
  for (TFaction* F : {HF, TF}) {
    if (!F) continue;
    TBattleLog& L = F->BattleSummary.DetailedLog;
    TBattleLogUnitInfo* HE = HU ? RoundEntry(L, HU, F == HF) : nullptr;
    TBattleLogUnitInfo* TE = TU ? RoundEntry(L, TU, F == TF) : nullptr;
    L.AddUnitCount(HU, F == HF, blcHitsDone, Hits, HE);
    L.AddUnitCount(HU, F == HF, blcCohesionDone, CohDamage, HE);
    L.AddUnitCount(TU, F == TF, blcHitsReceived, Hits, TE);
    L.AddUnitCount(TU, F == TF, blcCohesionReceived, CohDamage, TE);
    if (HF == TF) break;  // one faction on both ends: one log
  }
}

void TBattleEngine::AddNote(int32_t Key, TFaction* Faction, const std::string& Name) {
  TMixedDoubleList& Notes = FWorld.BattleActions;
  if (Notes.ContainsKey(Key)) return;
  Notes.Add(Key, std::to_string(FRound) + "|" + (Faction ? Faction->GetName() : std::string()) + "|" + Name);
}
