// What an exchange leaves behind besides the changed elements: combat flags and damage
// counters in the detailed battle log of both factions, and the battle notes the narration
// draws from.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/UBattleEngine.h"
#include "factions/UBattleSummary.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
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
  FFlagTargets = {};
}

namespace {

void Tally(TBattleLogUnitInfo* E, int32_t Flag, int32_t Value) {
  if (!E) return;
  E->Sums[static_cast<size_t>(Flag - 1)] += Value;
  E->Counts[static_cast<size_t>(Flag - 1)] += 1;
}

}  // namespace

int32_t TBattleEngine::AcrossUIDOf(const TSubUnit* Element) const {
  const TSubUnit* Across = Element == FExchangeAttacker ? FExchangeDefender : FExchangeAttacker;
  return Across ? Across->FactionUID : -1;
}

void TBattleEngine::RecordFlag(TSubUnit* Element, int32_t Flag, int32_t Value) {
  if (!Element) return;
  // An element of the exchange whose entries and factions are found already, while what
  // they were found from holds (BeginExchange forgets them).
  if (!FindFlagEntries && Flag >= 1 && Flag <= 32)
    for (TFlagTarget& T : FFlagTargets)
      if (T.Element == Element && T.Round == FRound && T.UnitsAt == TGroup::LastTouched() &&
          T.ElementsAt == TUnit::ElementsTouched() && T.OwnUID == Element->FactionUID &&
          T.AcrossUID == AcrossUIDOf(Element)) {
        if (T.Own) Tally(KeptEntry(T.OwnEntry, *T.Own, T.Unit, true), Flag, Value);
        if (T.Other) Tally(KeptEntry(T.OtherEntry, *T.Other, T.Unit, false), Flag, Value);
        return;
      }
  TUnit* U = Element->GetUnit();
  if (!U) return;
  if (FindFlagEntries || Flag < 1 || Flag > 32 || (Element != FExchangeAttacker && Element != FExchangeDefender)) {
    if (TFaction* F = Element->GetFaction()) AddFlag(F->BattleSummary.DetailedLog, U, true, Flag, Value);
    if (TFaction* O = OtherFaction(Element, FExchangeAttacker, FExchangeDefender))
      AddFlag(O->BattleSummary.DetailedLog, U, false, Flag, Value);
    return;
  }
  // An element of the exchange books a dozen flags: the entries they go to are found once.
  // The other faction is the other element's, as OtherFaction gives it for either element.
  const bool Attacking = Element == FExchangeAttacker;
  TFaction* F = Element->GetFaction();
  TSubUnit* Across = Attacking ? FExchangeDefender : FExchangeAttacker;
  TFaction* X = Across ? Across->GetFaction() : nullptr;
  TFaction* O = X != F ? X : nullptr;
  TFlagTarget& T = FFlagTargets[Attacking ? 0 : 1];
  if (T.Unit != U || T.Round != FRound) {
    T = TFlagTarget();
    T.Unit = U;
    T.Round = FRound;
  }
  T.Element = Element;
  T.Own = F;
  T.Other = O;
  T.UnitsAt = TGroup::LastTouched();
  T.ElementsAt = TUnit::ElementsTouched();
  T.OwnUID = Element->FactionUID;
  T.AcrossUID = Across ? Across->FactionUID : -1;
  if (F) Tally(KeptEntry(T.OwnEntry, *F, U, true), Flag, Value);
  if (O) Tally(KeptEntry(T.OtherEntry, *O, U, false), Flag, Value);
}

void TBattleEngine::RecordFlags(TSubUnit* Element, const std::pair<int32_t, int32_t>* Flags, size_t Count) {
  if (!Element || Count == 0) return;
  bool Kept = !FindFlagEntries;
  for (size_t I = 0; I < Count && Kept; ++I) Kept = Flags[I].first >= 1 && Flags[I].first <= 32;
  // The first flag's search of RecordFlag, made once: the kept entries serve every flag.
  if (Kept)
    for (TFlagTarget& T : FFlagTargets)
      if (T.Element == Element && T.Round == FRound && T.UnitsAt == TGroup::LastTouched() &&
          T.ElementsAt == TUnit::ElementsTouched() && T.OwnUID == Element->FactionUID &&
          T.AcrossUID == AcrossUIDOf(Element)) {
        TBattleLogUnitInfo* Own = T.Own ? KeptEntry(T.OwnEntry, *T.Own, T.Unit, true) : nullptr;
        TBattleLogUnitInfo* Other = T.Other ? KeptEntry(T.OtherEntry, *T.Other, T.Unit, false) : nullptr;
        for (size_t I = 0; I < Count; ++I) {
          Tally(Own, Flags[I].first, Flags[I].second);
          Tally(Other, Flags[I].first, Flags[I].second);
        }
        return;
      }
  for (size_t I = 0; I < Count; ++I) RecordFlag(Element, Flags[I].first, Flags[I].second);
}

TBattleLogUnitInfo* TBattleEngine::KeptEntry(TFlagTarget::TFound& K, TFaction& F, const TUnit* Unit, bool FirstSide) {
  TBattleLog& Log = F.BattleSummary.DetailedLog;
  const uint64_t Now = Log.UnitInfos[FirstSide ? 0 : 1].Changed();
  if (!K.Read || K.Stamp != Now) {
    K.Entry = Log.FindEntry(Unit, FRound, FirstSide);
    K.Stamp = Now;
    K.Read = true;
  }
  return K.Entry;
}

void TBattleEngine::AddFlag(TBattleLog& Log, TUnit* Unit, bool FirstSide, int32_t Flag, int32_t Value) {
  // A flag the log reports goes through the log.
  if (Flag < 1 || Flag > 32) {
    Log.UpdateUnitCbtFlag(Unit, FRound, FirstSide, Flag, Value);
    return;
  }
  Tally(RoundEntry(Log, Unit, FirstSide), Flag, Value);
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
