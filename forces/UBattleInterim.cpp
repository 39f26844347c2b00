// Least forms of the operations the battle services call whose own rules are being built
// elsewhere (links and targets, paths and movement, visibility, supply and transport,
// special orders, unit damage, region queries, the faction's command support). Each is the
// least the battle services need and says what it leaves out; the full rules replace them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- links and targets ----

// ---- paths and movement ----

// ---- supply and transport ----

// ---- special orders ----

// ---- fatigue and cohesion ----

// ---- unit supply and damage ----

// ---- region view operations ----

TSubUnit* TRegion::GetBestLeaderByAbi(int32_t Kind) {
  TSubUnit* Best = nullptr;
  for (TGroup* G : RegionGroups) {
    TSubUnit* L = G->GetLeader();
    if (!L || !L->CanLeadKind(Kind)) continue;
    if (!Best || L->LeaderIsPrevalent(Best, Kind, false)) Best = L;
  }
  return Best;
}

// ---- faction command support ----
