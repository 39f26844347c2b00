// What an exchange leaves behind besides the changed elements: combat flags and damage
// counters in the detailed battle log of both factions, and the battle notes the narration
// draws from.
#include <string>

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
  if (TFaction* F = Element->GetFaction()) F->BattleSummary.DetailedLog.UpdateUnitCbtFlag(U, FRound, true, Flag, Value);
  if (TFaction* O = OtherFaction(Element, FExchangeAttacker, FExchangeDefender))
    O->BattleSummary.DetailedLog.UpdateUnitCbtFlag(U, FRound, false, Flag, Value);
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
    L.AddUnitCount(HU, FRound, F == HF, blcHitsDone, Hits);
    L.AddUnitCount(HU, FRound, F == HF, blcCohesionDone, CohDamage);
    L.AddUnitCount(TU, FRound, F == TF, blcHitsReceived, Hits);
    L.AddUnitCount(TU, FRound, F == TF, blcCohesionReceived, CohDamage);
    if (HF == TF) break;  // one faction on both ends: one log
  }
}

void TBattleEngine::AddNote(int32_t Key, TFaction* Faction, const std::string& Name) {
  TMixedDoubleList& Notes = FWorld.BattleActions;
  if (Notes.ContainsKey(Key)) return;
  Notes.Add(Key, std::to_string(FRound) + "|" + (Faction ? Faction->GetName() : std::string()) + "|" + Name);
}
