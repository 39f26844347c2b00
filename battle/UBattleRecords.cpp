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
  // Outside an exchange, and for a flag the log reports, the log does it all.
  if (!FKeepFlagEntries || FindFlagEntries || Flag < 1 || Flag > 32) {
    Log.UpdateUnitCbtFlag(Unit, FRound, FirstSide, Flag, Value);
    return;
  }
  if (TBattleLogUnitInfo* E = FlagEntry(Log, Unit, FirstSide)) {
    E->Sums[static_cast<size_t>(Flag - 1)] += Value;
    E->Counts[static_cast<size_t>(Flag - 1)] += 1;
  }
}

TBattleLogUnitInfo* TBattleEngine::FlagEntry(TBattleLog& Log, TUnit* Unit, bool FirstSide) {
  const std::vector<TBattleLogUnitInfo>& List = Log.UnitInfos[FirstSide ? 0 : 1];
  for (const TFlagEntry& K : FFlagEntries)
    if (K.Log == &Log && K.Unit == Unit && K.UnitUID == Unit->UID && K.Round == FRound && K.FirstSide == FirstSide &&
        K.Data == List.data() && K.Size == List.size())
      return K.Entry;
  TFlagEntry& K = FFlagEntries[FNextFlagEntry];
  FNextFlagEntry = (FNextFlagEntry + 1) % FFlagEntries.size();
  K = {&Log, Unit, Unit->UID, FRound, FirstSide, List.data(), List.size(), IndexedEntry(Log, Unit, FirstSide)};
  return K.Entry;
}

TBattleLogUnitInfo* TBattleEngine::IndexedEntry(TBattleLog& Log, const TUnit* Unit, bool FirstSide) {
  std::vector<TBattleLogUnitInfo>& List = Log.UnitInfos[FirstSide ? 0 : 1];
  TEntryIndex* X = nullptr;
  for (TEntryIndex& I : FEntryIndexes)
    if (I.Log == &Log && I.FirstSide == FirstSide) X = &I;
  if (!X) {
    X = &FEntryIndexes.emplace_back();
    X->Log = &Log;
    X->FirstSide = FirstSide;
  }
  const auto Key = [](int32_t UnitUID, int32_t Round) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(UnitUID)) << 32) | static_cast<uint32_t>(Round);
  };
  for (int Pass = 0; Pass < 2; ++Pass) {
    if (List.size() < X->Indexed || Pass == 1) {
      X->First.clear();
      X->Indexed = 0;
    }
    for (; X->Indexed < List.size(); ++X->Indexed)
      X->First.try_emplace(Key(List[X->Indexed].UnitUID, List[X->Indexed].Round), X->Indexed);
    const auto It = X->First.find(Key(Unit->UID, FRound));
    if (It == X->First.end()) return Pass == 0 ? Log.FindEntry(Unit, FRound, FirstSide) : nullptr;
    TBattleLogUnitInfo& E = List[It->second];
    if (E.UnitUID == Unit->UID && E.Round == FRound) return &E;
  }
  return Log.FindEntry(Unit, FRound, FirstSide);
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
    // Inside an exchange the round entries are those its flags went to (the log's own search
    // walks the side's whole list for each counter).
    if (FKeepFlagEntries && !FindFlagEntries) {
      TBattleLogUnitInfo* HE = HU ? FlagEntry(L, HU, F == HF) : nullptr;
      TBattleLogUnitInfo* TE = TU ? FlagEntry(L, TU, F == TF) : nullptr;
      L.AddUnitCount(HU, F == HF, blcHitsDone, Hits, HE);
      L.AddUnitCount(HU, F == HF, blcCohesionDone, CohDamage, HE);
      L.AddUnitCount(TU, F == TF, blcHitsReceived, Hits, TE);
      L.AddUnitCount(TU, F == TF, blcCohesionReceived, CohDamage, TE);
      if (HF == TF) break;
      continue;
    }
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
