// What the battle engine asks of a stack and a unit: command coefficients, the unit it turns
// on when a support unit strikes, and the ships a fleet counts.
#include <algorithm>
#include <cmath>

#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

int32_t TGroup::GetCmdCoeff(int32_t /*Range*/) {
  TSubUnit* L = GetLeader();
  if (!L) return 100;
  const int32_t Rating = Posture == 0 ? L->GetOffensive() : L->GetDefensive();
  return RoundHalfEven((100.0 + Rating * cbtLeaderBonus) * (100 - GetCommandPenalty()) / 100.0);
}

TUnit* TGroup::GetUnitWithMostHits() const {
  TUnit* Best = nullptr;
  int32_t Most = 0;
  for (const auto& U : *this) {
    const int32_t H = U->GetTotalHits(false);
    if (!Best || H > Most) {
      Best = U.get();
      Most = H;
    }
  }
  return Best;
}

int32_t TGroup::GetShipsCount() {
  ListAllSubUnits();
  int32_t N = 0;
  for (TSubUnit* E : AllSubUnits) {
    const TModel* M = E ? E->GetModel() : nullptr;
    if (!M || M->HitsPerShip <= 0) continue;
    N += std::max(1, RoundHalfEven(static_cast<double>(E->Hits) / M->HitsPerShip));
  }
  return N;
}

int32_t TUnit::GetCmdCoeff() {
  TSubUnit* L = GetLeader();
  if (!L) return 100;
  TGroup* G = GetGroup();
  if (G && G->GetLeader() == L) return 100;
  const int32_t Rating = G && G->Posture == 0 ? L->GetOffensive() : L->GetDefensive();
  return 100 + Rating * cbtUnitLeaderBonus;
}
