// What the computer player asks of a stack when it weighs it against a region: the mean fire
// modifiers of the region's terrain for its elements, attacking or defending, and how many
// turns it can live on the supply it carries; and what its missions ask: the stack's theater,
// its condition, its recon units.
#include <algorithm>

#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "forces/UUnit.h"

#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/USubUnit.h"

namespace {

// Model families of recon elements, and those one element of a recon unit may have besides.
bool IsReconFamily(int32_t F) { return F == 32 || F == 34 || F == 52 || F == 54 || F == 94 || F == 99; }
bool IsReconCompanion(int32_t F) { return F == 0 || F == 33; }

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

double TGroup::GetMinSupplyAutonomy() {
  double Least = GetSupplyAutonomy(0);
  for (int32_t Kind = 1; Kind < 3; ++Kind) Least = std::min(Least, GetSupplyAutonomy(Kind));
  return Least;
}

TArea* TGroup::GetAITheater() const {
  const TRegionDefs* Map = GetRegionDefs();
  const TRegionDef* R = Map && StartSubSpace >= 0 && StartSubSpace < Map->Count() ? Map->Get(StartSubSpace) : nullptr;
  if (!Faction || !R || R->GrandArea == -1) return nullptr;
  for (const auto& T : Faction->AITheaters)
    if (T && T->UID == R->GrandArea) return T.get();
  return nullptr;
}

int32_t TGroup::GetAvgCondition(bool Worst) const {
  int64_t Sum = 0;
  int32_t N = 0;
  // The units' cohesions read the same walks of the stack's abilities, as the stack's average
  // cohesion reads them: no unit changes while they are summed.
  TPowerMemo Memo;
  Memo.OnlyFirstUnitsLeave = true;
  for (const auto& U : *this) {
    if (U->IsLeaderOnly()) continue;
    Sum += U->GetCondition(Worst, Memo);
    ++N;
  }
  return N == 0 ? 100 : static_cast<int32_t>(Sum / N);
}

bool TGroup::IsReconGroup() const {
  bool Any = false;
  for (const auto& U : *this) {
    if (U->IsLeaderOnly()) continue;
    if (!U->IsReconUnit()) return false;
    Any = true;
  }
  return Any;
}

bool TGroup::HasReconUnit() const {
  for (const auto& U : *this)
    if (U->IsReconUnit()) return true;
  return false;
}

int32_t TGroup::CountReconUnits(bool Weighted) const {
  int32_t N = 0;
  for (const auto& U : *this)
    if (U->IsReconUnit()) N += Weighted ? std::max(1, U->GetCmdCost()) : 1;
  return N;
}

bool TGroup::IsSingleMilitia() { return Count() == 1 && Get(0)->GetSubType() == 2; }

int32_t TUnit::GetCondition(bool Worst) const {
  if (!rulCohesion) return GetHitsPercent(false);
  TPowerMemo Memo;
  return GetCondition(Worst, Memo);
}

int32_t TUnit::GetCondition(bool Worst, TPowerMemo& Memo) const {
  const int32_t Health = GetHitsPercent(false);
  if (!rulCohesion) return Health;
  const int32_t Cohesion = GetAvgCohesionPerc(Memo);
  return Worst ? std::min(Health, Cohesion) : RoundHalfEven((Health + Cohesion) / 2.0);
}

bool TUnit::IsReconUnit() const {
  if (Count() == 0) return false;
  int32_t Other = 0, OtherFamily = -1;
  for (const auto& E : *this) {
    const TModel* M = E->GetModel();
    const int32_t F = M ? M->Family : -1;
    if (IsReconFamily(F)) continue;
    ++Other;
    OtherFamily = F;
  }
  return Other == 0 || (Count() > 1 && Other == 1 && IsReconCompanion(OtherFamily));
}
