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

// Least form: the model's usage, without the theater commander's slot and faction modifier.
int32_t TSubUnit::GetSupplyUsage() const {
  const TModel* M = GetModel();
  return M ? std::max(0, M->SupplyUsage) : 0;
}

// Least form: the model's usage, without the faction modifier.
int32_t TSubUnit::GetPowerUsage() const {
  const TModel* M = GetModel();
  return M ? std::max(0, M->PowerUsage) : 0;
}

int32_t TSubUnit::GiveExcess(int32_t SupplyType) {
  int32_t* Stock = nullptr;
  int32_t Usage = 0;
  switch (SupplyType) {
    case 0: Stock = &Supply; Usage = GetSupplyUsage(); break;
    case 1: Stock = &Ammo; Usage = GetAmmoUsage(); break;
    case 2: Stock = &Power; Usage = GetPowerUsage(); break;
    default:
      Log({"TSubUnit.GiveExcess", "Unknown supply type", SupplyType}, sevError);
      return 0;
  }
  if (Usage >= *Stock) return 0;
  const int32_t Given = *Stock - Usage;
  *Stock = Usage;
  return Given;
}

// Least form: full hits weighted by troop quality; support elements a quarter, lone leaders
// nothing (the entrenchment options join with the element condition rules).
int32_t TSubUnit::GetEntrenchValue() {
  if (IsLeaderOnly()) return 0;
  const double V = MaxHits() * static_cast<double>(GetTQ()) / 100.0;
  const int32_t R = static_cast<int32_t>(std::nearbyint(IsSupport() ? V * 25.0 : V));
  return std::max(0, R);
}

// ---- supply sharing and transport -----------------------------------------------------------

int32_t TGroup::GetSupplyUsageMod(int32_t) {
  std::vector<TAbiSubU*> List;
  GetAbilities(8, List, nullptr);
  int32_t P = 100;
  for (TAbiSubU* A : List)
    if (A && A->Definition) P += A->Definition->GetParam(0);
  return std::max(0, P);
}

int32_t TGroup::GetSupplyStatus() {
  int32_t Supplied = 0;
  for (const auto& U : *this)
    if (U->IsSupplied()) ++Supplied;
  if (Count() == 0 || Supplied == 0) return 2;
  return Supplied == Count() ? 0 : 1;
}

// Least form: the units' weights, not cached.
int32_t TGroup::GetTotalWeight() {
  int32_t Sum = 0;
  for (const auto& U : *this) {
    const int32_t W = U->GetWeight();
    if (W == -999) return -999;
    Sum += W;
  }
  return Sum;
}

// Least form: 1 idle without a partner, 0 when the partner no longer exists, else 2 (the
// carrying states 3 to 6 come with the transport rules).
int32_t TGroup::GetLinkState() {
  if (LinkedGroupUID == -1) return 1;
  return LinkedGroup ? 2 : 0;
}

// ---- stack queries ----------------------------------------------------------------------------

int32_t TGroup::GetAvgTQ() {
  int32_t N = 0, Sum = 0, Best = 0;
  for (const auto& U : *this)
    for (const auto& E : *U) {
      const int32_t TQ = E->GetTQ();
      Sum += TQ;
      Best = std::max(Best, TQ);
      ++N;
    }
  if (N == 0) return 1;
  return static_cast<int32_t>(std::nearbyint((static_cast<double>(Sum) / N + Best) / 2.0));
}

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

// Least form: no path costs are known before the path rules land.
int32_t TGroup::GetPathCost(bool, int32_t, const TIntList*) { return 0; }

// Least form: the destination becomes the stack's own place and the path is emptied.
bool TGroup::StopMove(bool) {
  Editing = 1;
  EndGameSpace = StartGameSpace;
  EndSubSpace = StartSubSpace;
  EndPosX = StartPosX;
  EndPosY = StartPosY;
  Path.Clear();
  Editing = 0;
  return false;
}

// ---- stack accessors --------------------------------------------------------------------------

// Least form: one entry per path step, each the cost known so far.
void TGroup::CalcPathStepCosts() {
  StepCosts.Clear();
  for (int32_t I = 0; I < Path.Count(); ++I) StepCosts.AddInt(GetPathCost(false, I, nullptr));
}

// ---- battle bonuses and damage ----------------------------------------------------------------

// Least form: the descriptors are dropped; the battle rules build them again when they ask.
void TGroup::BuildBattleBonuses(int32_t) { BattleBonusDescs.clear(); }

// Least form: the neutral descriptor (no ability bonuses before the battle rules).
TBattleBonusAbiDesc* TGroup::GetBattleBonuses(int32_t, TSubUnit*, TSubUnit*) {
  if (!BattleBonus) BattleBonus = std::make_unique<TBattleBonusAbiDesc>();
  BattleBonus->Reset();
  return BattleBonus.get();
}

bool TGroup::CanBombard() {
  if (GetKind() != 0) return false;
  if (GetMaxRange() >= bmbRange && Entrenchment >= bmbMinEntrenchLevel) return true;
  return InCS == 1 && IsInsideFort() && GetMaxRange() >= bmbRange;
}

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
