// Least forms of operations that other rules own, as far as unit supply, damage, special
// orders and structure building need them until those rules land. Each is the plain core of
// its rule, without the modifiers or caches its own rule adds; each gives way to its owner's
// definition.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

// ---- element condition ----------------------------------------------------------------------

// ---- supply sharing and transport -----------------------------------------------------------

// ---- stack queries ----------------------------------------------------------------------------

// ---- paths and movement costs -----------------------------------------------------------------

// Least form: the terrain's day cost of the stack's own region for the slowest element's
// model (the unit and element movement costs come with the movement rules).
int32_t TGroup::GetMoveCost(int32_t ToRegion, bool) {
  TRegion* R = pStartRegion();
  if (!R || ToRegion != StartSubSpace) return 3000;
  int32_t Worst = 1;
  for (const auto& U : *this)
    for (const auto& E : *U) {
      const TModel* M = E->GetModel();
      if (!M) continue;
      Worst = std::max(Worst, R->GetDayCost(GetWeather(), M->MoveType));
    }
  return Worst;
}

// ---- stack accessors --------------------------------------------------------------------------

// Least form: one entry per path step, each the cost known so far.
void TGroup::CalcPathStepCosts() {
  StepCosts.Clear();
  for (int32_t I = 0; I < Path.Count(); ++I) StepCosts.AddInt(GetPathCost(false, I, nullptr));
}

// ---- battle bonuses and damage ----------------------------------------------------------------

// ---- faction command support, unit pool, structure pool, faction services -------------------

namespace {
// The weight of the faction's stacks holding the order.
int32_t WeightHoldingOrder(TFaction& F, int32_t Code) {
  int32_t Sum = 0;
  for (const auto& G : F.Groups)
    if (G->HasSpecOrder(Code)) Sum += std::max(0, G->GetTotalWeight());
  return Sum;
}
}  // namespace

// Least form: counted on each call, so there is nothing to recount.
void TFaction::UpdateSpecOrderTotals() {}
int32_t TFaction::GetSpecOrder20Total() { return WeightHoldingOrder(*this, 20); }
int32_t TFaction::GetSpecOrder21Total() { return WeightHoldingOrder(*this, 21); }

// Least form: no redeployments before the unit pool rules grant them.
int32_t TFaction::GetRedeploymentsLeft() { return 0; }

int32_t TFaction::GetStrucMinControl(const TStrucDef* Def) { return Def ? Def->MinControl : 0; }

// Least form: no forced-march modifiers before the faction's modifiers by nation and theater.
int32_t TFaction::GetForcedMarchMod(TGroup*) { return 0; }
