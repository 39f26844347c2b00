// The faction's replacement pools: per pool name (a model's "NationTag") one counter for each
// model family, the replacements at hand and the needs.
#include <algorithm>
#include <string>

#include "core/UProfiler.h"
#include "factions/UFaction.h"

namespace {

constexpr int32_t FamilyCount = 200;
constexpr int32_t MaxRempls = 999;

bool FamilyInRange(const TFaction& F, int32_t Family, const char* Label) {
  if (Family >= 0 && Family < FamilyCount) return true;
  Log({Label, "Erroneous model family:", Family, "while retrieving remplacements for faction", F.Name}, sevCritical);
  return false;
}

}  // namespace

int32_t TFaction::GetRemplNumber(const std::string& PoolName, int32_t Family, bool Available) const {
  if (!FamilyInRange(*this, Family, "TFaction.GetRemplNumber")) return 0;
  for (const TReplacementPool& P : Available ? ReplacementPools : ReplacementNeeds)
    if (P.Name == PoolName) return P.Values[static_cast<size_t>(Family)];
  return 0;
}

void TFaction::ChangeRemplNumber(const std::string& PoolName, int32_t Family, bool Available, int32_t Delta) {
  if (!FamilyInRange(*this, Family, "TFaction.ChangeRemplNumber")) return;
  std::vector<TReplacementPool>& Pools = Available ? ReplacementPools : ReplacementNeeds;
  auto It = std::find_if(Pools.begin(), Pools.end(), [&](const TReplacementPool& P) { return P.Name == PoolName; });
  if (It == Pools.end()) {
    if (Delta <= 0) return;
    Pools.push_back(TReplacementPool{PoolName, {}});
    It = Pools.end() - 1;
  }
  int32_t& V = It->Values[static_cast<size_t>(Family)];
  V = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(V) + Delta, 0, MaxRempls));
}

bool TFaction::HasRempls(bool Available) const {
  for (const TReplacementPool& P : Available ? ReplacementPools : ReplacementNeeds)
    for (int32_t V : P.Values)
      if (V != 0) return true;
  return false;
}
