// What the computer player asks of a stack when it weighs it against a region: the mean fire
// modifiers of the region's terrain for its elements, attacking or defending, and how many
// turns it can live on the supply it carries.
#include <algorithm>

#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"

namespace {

// Integer mean of the terrain's fire modifier over the counted elements (division by at least 1).
int32_t MeanTerrainFire(TGroup& G, int32_t RegionUID, bool Attacker) {
  G.ListAllSubUnits();
  const TRegionDefs* Map = GetRegionDefs();
  const TTerrainDef* T =
      Map && RegionUID >= 0 && RegionUID < Map->Count() ? Map->GetTerrainDef(RegionUID) : nullptr;
  if (!T) return 0;
  const int32_t W = WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
  int64_t Sum = 0;
  int32_t N = 0;
  for (TSubUnit* E : G.AllSubUnits) {
    const TModel* M = E ? E->GetModel() : nullptr;
    if (!M || M->SubType == 5) continue;
    // Attacking, a leader of at most one hit is no fighter; defending, a lone leader.
    if (Attacker ? (E->IsLeader() && E->Hits <= 1) : E->IsLeaderOnly()) continue;
    Sum += Attacker ? T->GetATKFire(W, M->SubType, 1) : T->GetDEFFire(W, M->SubType, 1);
    ++N;
  }
  return static_cast<int32_t>(Sum / std::max(1, N));
}

}  // namespace

int32_t TGroup::GetAvgATKFire(int32_t RegionUID) { return MeanTerrainFire(*this, RegionUID, true); }

int32_t TGroup::GetAvgDEFFire(int32_t RegionUID) { return MeanTerrainFire(*this, RegionUID, false); }

double TGroup::GetSupplyAutonomy(int32_t Kind) {
  int64_t Usage = 0;
  for (int32_t I = 0; I < Count(); ++I) Usage += Get(I)->GetTotalSupUsage(Kind);
  const double PerTurn = static_cast<double>(Usage) * GetSupplyUsageMod(Kind) / 100.0;
  if (PerTurn <= 0) return 99.0;
  return GetTotalCurrentSupplies(Kind) / PerTurn;
}
