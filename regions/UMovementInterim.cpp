// Least forms of the region queries that the movement rules call; the region and area
// queries replace them.
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegionCommon.h"

// Units (elements with CountElements) of the stacks of Kind at war with the faction; the
// flag filters are not applied yet.
int32_t TRegionCmns::GetEnemyGroupsNb(int32_t Kind, int32_t FactionUID, int32_t RegionUID,
                                      int32_t, bool CountElements) const {
  const TRegionCmn* C = Fetch(RegionUID);
  const TFactions* L = FactionList();
  const TFaction* F = L ? L->GetFactionByUID(FactionUID, false) : nullptr;
  if (!C || !F) return 0;
  int32_t N = 0;
  for (TGroup* G : C->Groups) {
    if (Kind != -1 && G->GetKind() != Kind) continue;
    if (!F->IsEnemyUID(G->FactionUID)) continue;
    for (const auto& U : *G) N += CountElements ? U->Count() : 1;
  }
  return N;
}

TFaction* TRegionCmns::GetMaxControlFaction(int32_t RegionUID, int32_t EnemiesOfUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C) return nullptr;
  const TFactions* L = FactionList();
  const TFaction* Of = EnemiesOfUID == -1 || !L ? nullptr : L->GetFactionByUID(EnemiesOfUID, false);
  TFaction* Best = nullptr;
  int32_t Max = 0;
  for (const auto& I : C->Infos) {
    if (!I->Faction) continue;
    if (EnemiesOfUID != -1 && (!Of || !Of->IsEnemy(I->Faction))) continue;
    if (I->InfoControl > Max) {
      Max = I->InfoControl;
      Best = I->Faction;
    }
  }
  return Best;
}

int32_t TRegionCmns::GetAlliedControl(const TFaction* Faction, int32_t RegionUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C || !Faction) return 0;
  int32_t Sum = 0;
  for (const auto& I : C->Infos)
    if (I->Faction && Faction->IsAlly(I->Faction)) Sum += I->InfoControl;
  return Sum;
}
