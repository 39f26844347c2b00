// The threat a water region view faces from the shore: enemy groups on the adjacent land that
// can bombard it.
#include "core/USettings.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

// Adds to Power the strength of enemy groups that can bombard this water region from linked land
// regions, and answers whether one was found. Power is added to and not reset, so the caller sets
// its starting value; on false it stays as passed. With rulStraitBlockOn a link also needs a
// crossing, and commons with a nonzero BlockState are skipped.
bool TRegion::GetShoreBombardPower(int32_t& Power) const {
  const TRegionDefs* Map = GetRegionDefs();
  TFaction* F = GetFaction();
  const TRegionCmn* Own = GetRegionCmn();
  if (!Map || !F || !Own || UID < 0 || UID >= Map->Count() || Map->IsLand(UID)) return false;
  const TRegionCmns* Cmns = Own->Cmns;
  const TRegionDef* D = Map->Get(UID);
  bool Found = false;
  for (const auto& L : D->Links) {
    const int32_t R = L->RegionUID;
    if (R < 0 || R >= Map->Count() || !Map->IsLand(R)) continue;
    if (rulStraitBlockOn && !Map->GetCrossing(R, UID)) continue;
    const TRegionCmn* C = Cmns && R < Cmns->Count() ? Cmns->Get(R) : nullptr;
    if (!C || C->BlockState != 0) continue;
    for (TGroup* G : C->Groups) {
      TFaction* GF = G->GetFaction();
      if (!GF || !GF->IsEnemy(F) || !G->CanBombard()) continue;
      Power += G->GetPower();
      Found = true;
    }
  }
  return Found;
}
