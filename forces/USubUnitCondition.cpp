// The condition of an element: its hit and cohesion percentages and setters, the quality and
// cohesion tests of battle, its cohesion recovery per day, its build rate and cost, its
// supply use and stores, its entrenchment value, and the counts of men and equipment shown
// to the player.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UStackCohesion.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/USupplyBalance.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using forcesrules::Percent;
using forcesrules::TheaterSlot;

namespace {

int32_t FM(TFaction* F, const TModel* M, int32_t Index) {
  return F && M ? F->FM_GetFacModValue(Index, M->Family) : 0;
}

int32_t ByDomain(const TSubUnit& E, int32_t Land, int32_t Naval, int32_t Air) {
  const int32_t D = E.GetDomain();
  return D == 2 ? Naval : D == 1 ? Air : Land;
}

int32_t Param(const TAbiSubU* A, int32_t Index) {
  return A && A->Definition ? A->Definition->GetParam(Index) : 0;
}

// The Disc (troop quality) part of the stack's battle bonuses for the element in the terrain
// of its region; 0 outside a stack.
int32_t DiscBonus(TSubUnit& E) {
  TGroup* G = E.GetGroup();
  if (!G) return 0;
  // Without bonus abilities the record is the neutral one on every terrain: the region's
  // terrain is not looked up (the record is still refilled, as callers read it after).
  if (G->BattleBonusDescs.empty()) return BonusDisc(*G->GetBattleBonuses(-1, &E, nullptr));
  int32_t Terrain = -1;
  TRegionDefs* Defs = GetRegionDefs();
  if (Defs && G->StartSubSpace >= 0 && G->StartSubSpace < Defs->Count())
    Terrain = Defs->Get(G->StartSubSpace)->GetTerrainType();
  return BonusDisc(*G->GetBattleBonuses(Terrain, &E, nullptr));
}

// The count shown for a per-hit value: the same draw throughout a turn.
int32_t ShownCount(const TSubUnit& E, int32_t PerHit) {
  if (PerHit <= 0) return 0;
  if (PerHit == 1) return E.Hits;
  const int32_t Turn = GameWorld ? GameWorld->TurnNumber : 0;
  // Wraps as 32-bit arithmetic does: a turn near the top of the range must not overflow.
  SeededRandomSeed = static_cast<int32_t>((static_cast<uint32_t>(Turn) + static_cast<uint32_t>(E.UID)) * 10u);
  const int64_t Full = static_cast<int64_t>(PerHit) * std::max(0, E.Hits);
  const int32_t N = static_cast<int32_t>(std::min<int64_t>(Full, MaxInt));
  const int32_t Shown = N - SeededRandom(N) / 20;
  return std::max(Shown, PerHit / 20 + 1);
}

int32_t MaxCount(TSubUnit& E, int32_t Current, int32_t PerHit) {
  return std::max<int32_t>(Current, static_cast<int32_t>(std::min<int64_t>(
                                        static_cast<int64_t>(E.MaxHits()) * PerHit, MaxInt)));
}

}  // namespace

// ---- hits ----

int32_t TSubUnit::GetHitsPerc() {
  const int32_t Max = MaxHits();
  // An element whose model has no hits: full while it holds any, else none (no division).
  if (Max <= 0) return Hits > 0 ? 100 : 0;
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(Hits) * 100 / Max, 0, 100));
}

void TSubUnit::SetHitsPerc(int32_t P) {
  SetHits(std::max(1, RoundHalfEven(P * static_cast<double>(MaxHits()) / 100.0)));
}

void TSubUnit::AddHitsPerc(int32_t P) {
  const int32_t Max = std::max(1, MaxHits());
  SetHits(std::clamp(Hits + RoundHalfEven(P * static_cast<double>(MaxHits()) / 100.0), 1, Max));
}

int32_t TSubUnit::GetHitsFactor() {
  const int32_t P = GetHitsPerc();
  return P <= 25 ? 50 : P <= 50 ? 75 : 100;
}

// ---- cohesion ----

void TSubUnit::SetCohesionPerc(int32_t P) {
  if (!rulCohesion) return;
  SetCohesion(RoundHalfEven(P * static_cast<double>(MaxCohesion()) / 100.0));
  SetCohesion(std::max(1, GetCohesion()));
}

void TSubUnit::AddCohesionPerc(int32_t P) {
  if (!rulCohesion) return;
  const int32_t Max = std::max(1, MaxCohesion());
  SetCohesion(GetCohesion() + RoundHalfEven(P * static_cast<double>(MaxCohesion()) / 100.0));
  SetCohesion(std::clamp(GetCohesion(), 1, Max));
}

namespace {

// The checked cohesion without the stack's quality bonus: the losses' penalty taken off.
int32_t CheckCohesionOf(TSubUnit& E, int32_t Extra) {
  int32_t C = Extra + E.GetCohesion();
  const int64_t H100 = static_cast<int64_t>(E.Hits) * 100, Max = E.MaxHits();
  if (H100 < 15 * Max) C -= 20;
  else if (H100 < 30 * Max) C -= 10;
  return C;
}

}  // namespace

int32_t TSubUnit::GetCheckCohesion(int32_t Extra) { return CheckCohesionOf(*this, Extra) + 10 * DiscBonus(*this); }

int32_t TSubUnit::GetCheckMaxCohesion(int32_t Extra) {
  return Extra + MaxCohesion() + 10 * DiscBonus(*this);
}

int32_t TSubUnit::GetCohesionLevelPerc(int32_t Extra) {
  const TModel* M = GetModel();
  if (!rulCohesion || (M && M->Family == 0)) return 100;
  // GetCheckCohesion and GetCheckMaxCohesion with the stack's quality bonus read once for both
  // (read after the maximum, as the second of them reads it): every exchange asks for this.
  const int32_t Base = CheckCohesionOf(*this, Extra);
  const int32_t MaxCoh = MaxCohesion();
  const int32_t Disc = 10 * DiscBonus(*this);
  const int64_t Check = Base + Disc;
  const int64_t Max = Extra + MaxCoh + Disc;
  // A maximum of 0 or less (no cohesion to have) gives no division.
  if (Max <= 0) return Check > 0 ? 100 : 0;
  return static_cast<int32_t>(std::clamp<int64_t>(Check * 100 / Max, 0, 100));
}

int32_t TSubUnit::GetCohesionEfficiency(int32_t Mode, int32_t Extra) {
  if (!rulCohesion) return 100;
  if (GetCohesion() == 0) return 0;
  const int32_t L = GetCohesionLevelPerc(Extra);
  if (Mode > 0) return L < 40 ? 100 - (40 - L) / 2 : 100;
  return L < 60 ? 100 - (60 - L) / 2 : 100;
}

bool TSubUnit::CohesionCheck(int32_t Extra) {
  if (!rulCohesion) return true;
  const int32_t L = GetCohesionLevelPerc(Extra);
  if (L >= 100) return true;
  return L >= Dice(100);
}

bool TSubUnit::TQCheck() {
  if (GetHitsPerc() == 100) return true;
  const int32_t Q = GetTQ() + DiscBonus(*this);
  int32_t V = 0;
  if (TGroup* G = GetGroup())
    if (TSubUnit* L = G->GetLeader()) V = G->Posture == 0 ? L->GetOffensive() : L->GetDefensive();
  if (Q >= Dice(10)) return true;
  if (V >= Dice(10)) return true;
  if (FullDebug)
    Log({"Failed TQ in battle", GetName(), "Adj Quality", Q, "Leader bonus", V}, sevReport, true,
        false, 2);
  return false;
}

int32_t TSubUnit::GetConstructionCohesion() {
  return RoundHalfEven(MaxCohesion() * (GetKind() == 2 ? 75 : 50) / 100.0);
}

namespace {

// The recovery bonus lent to the elements of G of that kind by the best leader of the kind in
// the region (V: G's view of it), when it does not lead G.
int32_t LentBonusOf(TGroup& G, TRegion* V, int32_t Kind) {
  int32_t B = 0;
  if (V)
    if (TSubUnit* Cmd = V->GetBestLeaderByAbi(Kind); Cmd && Cmd != G.GetLeader()) {
      std::vector<TAbiSubU*> List;
      for (int32_t Scope : {3, 2}) {
        Cmd->GetAbilities(Scope, 17, &List, true);
        for (const TAbiSubU* A : List) B += Param(A, 2);
      }
    }
  return B;
}

// The leader bonus of E's cohesion recovery, from the region's best leader of its kind and
// the stack's and unit's cohesion abilities (those Walk chose for E, when given).
int32_t LeaderCohesionBonusOf(TSubUnit& E, forcesrules::TStackCohesion* Walk) {
  TGroup* G = E.GetGroup();
  TUnit* U = E.GetUnit();
  if (!rulCohesion || !G || !U) return 100;
  int32_t B = 100 + (Walk ? Walk->LentBonus(E.GetKind()) : LentBonusOf(*G, G->pStartRegion(), E.GetKind()));
  std::vector<TAbiSubU*> List;
  const auto Add = [&B](const std::vector<TAbiSubU*>& L) {
    for (const TAbiSubU* A : L) B += Param(A, 2);
  };
  if (Walk) {
    Add(Walk->StackAbilities());
    Add(Walk->UnitAbilities());
  } else {
    G->GetAbilities(17, List, &E);
    Add(List);
    U->GetTerrainAbilities(17, List, &E);
    Add(List);
  }
  return std::max(0, B);
}

// E's cohesion recovery; Max: its maximum cohesion when known (else read), Walk: the walk of
// its stack choosing the abilities acting on it, when there is one.
double CohesionRecoveryOf(TSubUnit& E, const int32_t* Max, forcesrules::TStackCohesion* Walk) {
  if (!rulCohesion) return 0;
  TGroup* G = E.GetGroup();
  TUnit* U = E.GetUnit();
  TFaction* F = G ? G->GetFaction() : nullptr;
  if (!G || !U || !F || !U->IsSupplied()) return 0;
  const int32_t MaxCohesion = Max ? *Max : E.MaxCohesion();
  if (E.GetCohesion() >= MaxCohesion) return 0;
  const TModel* M = E.GetModel();
  const bool LandStack = G->GetKind() == 0;
  const bool NavalStack = G->GetKind() == 2;
  const bool LandModel = M && M->Kind == 0;
  const bool Building = E.UnderConstruction != 0;
  double B;
  if (Building) B = RoundHalfEven(MaxCohesion * 100.0 / std::max(1, DaysPerTurn));
  else B = LandStack ? 100 : 0;
  if (!Building) {
    if (G->InCS != 1 && G->Entrenchment > 0) B += 50;
    if (G->InCS == 1) B += 100;
    if (NavalStack && G->IsNavalInHarbor()) B += 200;
    if (G->Posture == 0) B -= 50;
    if (LandModel && (G->Posture == 2 || G->InCS == 1)) B += 100;
    if (LandStack)
      if (TRegion* V = Walk ? Walk->StartView() : G->pStartRegion(); V && V->GetLoyaltyValue() > 50)
        B += V->GetLoyaltyValue() - 50;
    B += FM(F, M, 199);
  }
  if (LandStack && G->IsInsideDefendedStructure()) B -= 100;
  TRegionCmns* Cmns = GameWorld ? GameWorld->RegionCmns.get() : nullptr;
  if (Cmns && G->Posture != 2 &&
      (Walk ? Walk->EnemyStructure(*Cmns, F->UID) : Cmns->HasEnemyStruc(F->UID, G->StartSubSpace, false)))
    B -= 50;
  if (LandModel && NavalStack) B -= 50;
  if (M && M->SubType == 1) B += 50;
  if (M && M->Kind == 2 && Cmns && G->StartSubSpace >= 0 && G->StartSubSpace < Cmns->Count()) {
    bool Engineers = false;
    for (TGroup* H : Cmns->Get(G->StartSubSpace)->Groups)
      if (H->HasFamily(76)) Engineers = true;
    if (Engineers) B += 50;
  }
  if (LandStack) {
    const int32_t AI = F->GetAILevel();
    if (AI == 1) B -= 25;
    else if (AI == 3) B += 50;
    else if (AI == 4) B += 100;
    else if (AI == 2 || AI > 4) B += 50;
  }
  if (GameWorld && GameWorld->IsTutorial && F->GetAILevel() == 0) B += 5 * cohMoveCoeffMilContr;
  B += (F->GetImperialism() - rulerNoChangeValue) * rulerChangeCohesionRegain;
  double X = B * LeaderCohesionBonusOf(E, Walk) / 100.0;
  if (rulNationalMorale >= 0) X = X * F->GetMoraleEfficiency() / 100.0;
  if (rulSocialMode >= 2 && Cmns && G->StartSubSpace >= 0 && G->StartSubSpace < Cmns->Count()) {
    const int32_t Behavior = Cmns->Get(G->StartSubSpace)->PopBehavior;
    if (Behavior == -2) X = RoundHalfEven(PopBhv_ProdEnthusiast * X / 100.0);
    else if (Behavior == -1) X = RoundHalfEven(PopBhv_ProdContent * X / 100.0);
  }
  if (Building) X = E.GetBuildRate() * X / 100.0;
  X = X * (TheaterSlot(E, ByDomain(E, 3, 5, 4)) + 100) / 100.0;
  return X;
}

}  // namespace

int32_t TSubUnit::GetLeaderCohesionBonus() { return LeaderCohesionBonusOf(*this, nullptr); }

double TSubUnit::GetCohesionRecovery() { return CohesionRecoveryOf(*this, nullptr, nullptr); }

namespace forcesrules {

double TStackCohesion::Recovery(int32_t Max) { return CohesionRecoveryOf(*FElement, &Max, this); }

TRegion* TStackCohesion::StartView() {
  if (!FView) FView = FGroup.pStartRegion();
  return FView;
}

bool TStackCohesion::EnemyStructure(const TRegionCmns& Cmns, int32_t FactionUID) {
  if (FEnemyStructure < 0) FEnemyStructure = Cmns.HasEnemyStruc(FactionUID, FGroup.StartSubSpace, false) ? 1 : 0;
  return FEnemyStructure == 1;
}

int32_t TStackCohesion::LentBonus(int32_t Kind) {
  // Without a view, each reading looks for it again (and reports it) and has no bonus.
  TRegion* V = StartView();
  if (!V) return 0;
  if (Kind != FLentKind) {
    FLent = LentBonusOf(FGroup, V, Kind);
    FLentKind = Kind;
  }
  return FLent;
}

}  // namespace forcesrules

// ---- construction ----

TAssetVector TSubUnit::GetCost() {
  const TModel* M = GetModel();
  TAssetVector C;
  if (!M) return C;
  if (TFaction* F = GetFaction()) F->GetModelCost(M, C);
  else C = M->Cost;
  return C;
}

double TSubUnit::GetBuildRate() {
  const int32_t Days = GetCost()[astDay];
  if (Days == 0) return 0;
  return DaysPerTurn * 100.0 / Days;
}

// ---- experience and supply ----

int32_t TSubUnit::GetProgRate() const {
  const TModel* M = GetModel();
  if (!M) return -1;
  auto* Self = const_cast<TSubUnit*>(this);
  TFaction* F = GetFaction();
  if (!F || !Self->GetGroup()) return M->ProgRate;
  const int32_t P = RoundHalfEven(M->ProgRate * (TheaterSlot(*Self, ByDomain(*this, 26, 27, 28)) + 100) / 100.0);
  return std::max(0, RoundHalfEven((FM(F, M, 66) + 100) * static_cast<double>(FM(F, M, 65) + P) / 100.0));
}

bool TSubUnit::ProgRateReadsQuietly() const {
  // The steps of GetProgRate and its theater slot in their order, each asked whether it reports.
  const TModel* M = GetModel();
  if (!M || !GetFaction()) return true;
  if (!UnitRef) return UnitUID == -1;
  const TGroup* G = UnitRef->GetGroup();
  if (!G) return true;
  if (FullDebug || !TFacModMatrix::InRange(65, M->Family) || !TFacModMatrix::InRange(66, M->Family)) return false;
  const TRegionDefs* Map = GetRegionDefs();
  if (!Areas || !Map) return true;
  if (G->StartSubSpace < 0 || G->StartSubSpace >= Map->Count()) return false;
  const TRegionDef* R = static_cast<const TObjectList<TRegionDef>&>(*Map).Get(G->StartSubSpace);
  return !R || R->GrandArea == -1 || (R->GrandArea >= 0 && R->GrandArea < Areas->Count());
}

int32_t TSubUnit::GetSupplyUsage() {
  const TModel* M = GetModel();
  if (!M) return 0;
  int32_t V = M->SupplyUsage;
  TFaction* F = GetFaction();
  if (F && GetGroup()) {
    V = RoundHalfEven(V * (TheaterSlot(*this, M->Kind == 0 ? 37 : 38) + 100) / 100.0);
    V = Percent(V, FM(F, M, 72));
  }
  return std::max(0, V);
}

int32_t TSubUnit::GetPowerUsage() {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return std::max(0, F ? Percent(M->PowerUsage, FM(F, M, 74)) : M->PowerUsage);
}

int32_t TSubUnit::GetAmmoUsage() const {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return std::max(0, F ? Percent(M->AmmoUsage, FM(F, M, 73)) : M->AmmoUsage);
}

int32_t ModelStore(const TModel& M, TFaction* F, int32_t Type) {
  const int32_t Base = Type == 0 ? M.SupplyStore : Type == 1 ? M.AmmoStore : M.PowerStore;
  return std::max(0, F ? Percent(Base, FM(F, &M, 75 + Type)) : Base);
}

int32_t TSubUnit::GetSupplyStore() const {
  const TModel* M = GetModel();
  return M ? ModelStore(*M, GetFaction(), 0) : 0;
}

int32_t TSubUnit::GetAmmoStore() const {
  const TModel* M = GetModel();
  return M ? ModelStore(*M, GetFaction(), 1) : 0;
}

int32_t TSubUnit::GetPowerStore() const {
  const TModel* M = GetModel();
  return M ? ModelStore(*M, GetFaction(), 2) : 0;
}

int32_t TSubUnit::GiveExcess(int32_t SupplyType) {
  int32_t* Stock = nullptr;
  int32_t Usage = 0;
  switch (SupplyType) {
    case 0: Stock = &Supply; Usage = GetSupplyUsage(); break;
    case 1: Stock = &Ammo; Usage = GetAmmoUsage(); break;
    case 2: Stock = &Power; Usage = GetPowerUsage(); break;
    default:
      Log({"TSubUnit.GiveExcess", "Unknown supply type", SupplyType}, sevError, true, false, 0);
      return 0;
  }
  if (Usage >= *Stock) return 0;
  const int32_t Excess = *Stock - Usage;
  *Stock = Usage;
  return Excess;
}

int32_t TSubUnit::GetEntrenchValue() {
  if (IsLeaderOnly()) return 0;
  const double Base = MaxHits() * (treBaseTrenchCoeff / 100.0) * GetTQ();
  // A support element counts treSupportTrenchCoeff times a like combat element (a factor).
  const double V = IsSupport() ? Base * treSupportTrenchCoeff / 100.0 : Base / 100.0;
  return std::max(0, RoundHalfEven(V));
}

// ---- counts ----

int32_t TSubUnit::GetMen() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->MenPerHit) : 0;
}
int32_t TSubUnit::GetGuns() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->GunsPerHit) : 0;
}
int32_t TSubUnit::GetHorses() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->HorsesPerHit) : 0;
}
int32_t TSubUnit::GetPlanes() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->PlanesPerHit) : 0;
}
int32_t TSubUnit::GetArmoured() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->ArmouredPerHit) : 0;
}
int32_t TSubUnit::GetVehicles() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->VehiclesPerHit) : 0;
}
int32_t TSubUnit::GetMaxMen() {
  const TModel* M = GetModel();
  return M ? MaxCount(*this, GetMen(), M->MenPerHit) : 0;
}
int32_t TSubUnit::GetMaxGuns() {
  const TModel* M = GetModel();
  return M ? MaxCount(*this, GetGuns(), M->GunsPerHit) : 0;
}
int32_t TSubUnit::GetMaxHorses() {
  const TModel* M = GetModel();
  return M ? MaxCount(*this, GetHorses(), M->HorsesPerHit) : 0;
}
int32_t TSubUnit::GetMaxPlanes() {
  const TModel* M = GetModel();
  return M ? MaxCount(*this, GetPlanes(), M->PlanesPerHit) : 0;
}
int32_t TSubUnit::GetMaxArmoured() {
  const TModel* M = GetModel();
  return M ? MaxCount(*this, GetArmoured(), M->ArmouredPerHit) : 0;
}
int32_t TSubUnit::GetMaxVehicles() {
  const TModel* M = GetModel();
  return M ? MaxCount(*this, GetVehicles(), M->VehiclesPerHit) : 0;
}

int32_t TSubUnit::GetShips() {
  const TModel* M = GetModel();
  if (!M || M->HitsPerShip == 0) return 0;
  return std::max(1, RoundHalfEven(static_cast<double>(Hits) / M->HitsPerShip));
}

int32_t TSubUnit::GetMaxShips() {
  const TModel* M = GetModel();
  if (!M || M->HitsPerShip == 0) return 0;
  return RoundHalfEven(static_cast<double>(M->Hits) / M->HitsPerShip);
}

int32_t TSubUnit::GetRegionUID() {
  TUnit* U = GetUnit();
  return U ? U->StartSubSpace : -1;
}
