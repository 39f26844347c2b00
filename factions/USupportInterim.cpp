// Least forms of operations that the faction support calls and that come with other rules
// (region and area queries, region view operations, splitting stacks, combining units, the
// special-order totals, rulers, victory, replacements and the economy services). Each is the
// least its callers need now, documented as such; each gives way to its owner's definition.
#include <algorithm>
#include <cmath>

#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

using forcesrules::RoundHalfEven;

// ---- region and area queries ----

int32_t TRegionCmns::GetAlliedControl(const TFaction* Faction, int32_t RegionUID) const {
  if (!Faction || RegionUID < 0 || RegionUID >= Count()) return 0;
  int32_t Sum = 0;
  for (const auto& I : Get(RegionUID)->Infos)
    if (I->Faction && Faction->IsAlly(I->Faction)) Sum += I->InfoControl;
  return Sum;
}

int32_t TRegionCmns::GetEnemyControl(const TFaction* Faction, int32_t RegionUID) const {
  if (!Faction || RegionUID < 0 || RegionUID >= Count()) return 0;
  int32_t Sum = 0;
  for (const auto& I : Get(RegionUID)->Infos)
    if (I->Faction && Faction->IsEnemy(I->Faction)) Sum += I->InfoControl;
  return Sum;
}

int32_t TRegionCmns::GetCityLevelsSum(int32_t FactionUID, bool SkipBlocked) const {
  int32_t Sum = 0;
  for (int32_t R = 0; R < Count(); ++R) {
    if (SkipBlocked && Get(R)->BlockState == 2) continue;
    TStructure* City = nullptr;
    const TFaction* Owner = GetCityOwner(R, &City);
    if (Owner && Owner->UID == FactionUID && City) Sum += City->Level;
  }
  return Sum;
}

int32_t TRegionCmns::GetRegionValue(const TFaction* Faction, int32_t RegionUID, bool AllFactions) const {
  TRegionDefs* Map = GetRegionDefs();
  if (!Faction || RegionUID < 0 || RegionUID >= Count() || !Map) return 0;
  const TRegionCmn* C = Get(RegionUID);
  if (C->BlockState == 2 || Map->IsWater(RegionUID)) return 0;
  const auto VPClass = [](int32_t VP) { return VP == 0 ? 0 : VP <= 2 ? 1 : VP <= 5 ? 2 : 3; };
  const auto ObjectiveClass = [&](const TFaction& F) {
    if (F.IsCapitalRegion(RegionUID)) return 3;
    if (F.Objectives.ContainsKey(RegionUID)) return VPClass(F.GetObjectiveValue(RegionUID));
    return 0;
  };
  int32_t Class = 0;
  if (!AllFactions || !Faction->Owner) {
    Class = ObjectiveClass(*Faction);
  } else {
    for (const auto& F : *Faction->Owner) {
      Class = std::max(Class, ObjectiveClass(*F));
      if (Class == 3) break;
    }
  }
  int32_t V = RoundHalfEven(std::sqrt(static_cast<double>(VPClass(C->VP)))) + RoundHalfEven(Class * 150.0 / 75.0);
  int32_t Total = 0;
  for (int32_t I = 0; C->Structures && I < C->Structures->Count(); ++I) {
    const TStructure* S = C->Structures->Get(I);
    if (!AllFactions && S->FactionUID != Faction->UID) continue;
    if (S->IsFort() && S->Level >= 1) V += S->Level;
    if (S->IsDepot() && S->Level >= 1) V += 1;
    Total += S->Level;
  }
  return V + (Total >= 10 ? 1 : 0);
}

namespace {
// The faction's groups in the area's regions, in area order.
std::vector<TGroup*> GroupsInArea(const TRegionCmns& Cmns, int32_t AreaUID, int32_t FactionUID) {
  std::vector<TGroup*> R;
  const TArea* A = Areas && AreaUID >= 0 && AreaUID < Areas->Count() ? Areas->Get(AreaUID) : nullptr;
  for (int32_t I = 0; A && I < A->GetRegionCount(); ++I) {
    const int32_t Region = A->GetRegion(I);
    if (Region < 0 || Region >= Cmns.Count()) continue;
    for (TGroup* G : Cmns.Get(Region)->Groups)
      if (G && G->FactionUID == FactionUID) R.push_back(G);
  }
  return R;
}
}  // namespace

TSubUnit* TRegionCmns::GetLeaderByAbiInArea(int32_t AreaUID, int32_t FactionUID, int32_t AbilityKind) const {
  TSubUnit* Best = nullptr;
  int32_t BestLevel = 0;
  for (TGroup* G : GroupsInArea(*this, AreaUID, FactionUID)) {
    G->CalcLeader();
    TSubUnit* L = G->GetLeader();
    if (!L) continue;
    TAbiSubU* A = G->GetBestLeaderAbility(AbilityKind, nullptr);
    if (!A) A = L->GetBestAbility(abaGroup, AbilityKind);
    if (A && A->EffLevel > BestLevel) {
      Best = L;
      BestLevel = A->EffLevel;
    }
  }
  return Best;
}

TSubUnit* TRegionCmns::GetLeaderByPrevalence(int32_t AreaUID, int32_t FactionUID, int32_t Kind,
                                             bool UseGHQCommander) const {
  TSubUnit* Best = nullptr;
  for (TGroup* G : GroupsInArea(*this, AreaUID, FactionUID)) {
    if (Kind != -1 && G->GetKind() != Kind) continue;
    G->CalcLeader();
    TSubUnit* C = UseGHQCommander ? G->GetGHQCommander() : G->GetLeader();
    if (C && (!Best || C->LeaderIsPrevalent(Best, Kind, true))) Best = C;
  }
  return Best;
}

// ---- region view operations ----

int32_t TRegion::GetAlliedControl() const {
  TWorld* W = GameWorld;
  const TFaction* F = GetFaction();
  if (F && F->GetWorld()) W = F->GetWorld();
  return W && W->RegionCmns ? W->RegionCmns->GetAlliedControl(F, UID) : 0;
}

// ---- splitting stacks and combining units ----

// Least form: until the split of mixed stacks exists, no stack is split (nil: no new stack).
TGroup* TGroup::SplitLandFromNav(int32_t) { return nullptr; }

// Least form: until the combination history is read, its entries name no definition.
int32_t TUnit::GetCombinedEntry(int32_t, std::string&, std::string&, std::string&) const { return -1; }

// ---- special-order totals ----

// Least form: the weights of the stacks using rail move (20) and river move (21), without
// the cancelling of what exceeds the capacity.
void TFaction::UpdateSpecOrderTotals() {
  SpecOrder20Total = SpecOrder21Total = 0;
  for (const auto& G : Groups) {
    int32_t Weight = 0;
    for (const auto& U : *G) Weight += std::max(0, U->GetWeight());
    if (G->HasSpecOrder(20)) SpecOrder20Total += Weight;
    if (G->HasSpecOrder(21)) SpecOrder21Total += Weight;
  }
}

// ---- rulers, victory, replacements and economy services ----

// Least forms: without rulers the ratings are the neutral value of rulers not in use.
int32_t TFaction::GetRulerValue() const { return rulerNoChangeValue; }
int32_t TFaction::GetImperialism() const { return rulerNoChangeValue; }
// Least form: no victory-point gain is counted before the victory rules.
int32_t TFaction::CalcVPGain() const { return 0; }
// Least forms: no cost is counted before the replacement, economics and transport-asset costs.
void TFaction::GetRemplCost(const std::string&, int32_t, bool, TAssetVector& Cost) { Cost = TAssetVector(); }
void TFaction::GetEconomicsActorCost(int32_t, int32_t, TAssetVector& Cost) { Cost = TAssetVector(); }
void TFaction::GetRailAssetCost(int32_t& Money, int32_t& WSU) { Money = WSU = 0; }
void TFaction::GetRiverAssetCost(int32_t& Money, int32_t& WSU) { Money = WSU = 0; }
