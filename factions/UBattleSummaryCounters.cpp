// The combat flags of the detailed battle log, which the exchanges of a battle write.
#include "core/UProfiler.h"
#include "factions/UBattleSummary.h"
#include "forces/UUnit.h"

const TBattleLog::TUnitEntry* TBattleLog::UpdateUnitCbtFlag(TUnit* Unit, int32_t /*Round*/, bool Own, int32_t Flag,
                                                            int32_t Value) {
  if (!Unit) return nullptr;
  const auto It = FIndex.find(Key(Unit->UID, Own));
  if (It == FIndex.end()) return nullptr;
  TUnitEntry& E = Entries[It->second];
  if (Flag < 1 || Flag > 32) {
    Log({"TBattleLog.UpdateUnitCbtFlag", "Erroneous CbtFlag", Flag, "value", Value}, sevError, true, false, 0);
    return &E;
  }
  E.CbtFlagSums[static_cast<size_t>(Flag)] += Value;
  ++E.CbtFlagCounts[static_cast<size_t>(Flag)];
  return &E;
}
