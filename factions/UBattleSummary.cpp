#include "factions/UBattleSummary.h"

#include "forces/UUnit.h"

const TBattleLog::TUnitEntry* TBattleLog::Find(int32_t UnitUID, bool Own) const {
  const auto It = FIndex.find(Key(UnitUID, Own));
  return It == FIndex.end() ? nullptr : &Entries[It->second];
}

void TBattleLog::AddUnitEntry(TUnit* Unit, int32_t Round, bool Own) {
  if (!Unit || Find(Unit->UID, Own)) return;
  TUnitEntry E;
  E.UnitUID = Unit->UID;
  E.FactionUID = Unit->FactionUID;
  E.Own = Own;
  E.FirstRound = Round;
  FIndex[Key(E.UnitUID, Own)] = Entries.size();
  Entries.push_back(E);
}

void TBattleLog::AddUnitCount(TUnit* Unit, int32_t /*Round*/, bool Own, int32_t Counter, int32_t Value) {
  if (!Unit || Counter < 0 || Counter >= CounterCount) return;
  const auto It = FIndex.find(Key(Unit->UID, Own));
  if (It != FIndex.end()) Entries[It->second].Counters[static_cast<size_t>(Counter)] += Value;
}
