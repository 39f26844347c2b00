// Least forms of operations that the supply, harbour, stock and production rules call and
// that other rules own (bombardment, paths, element
// movement and condition, unit supply, military support, force and structure pools, game
// actors, structure production figures). Each is the least its callers need, as said at
// each; the owners' full rules replace them.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UEcoModule.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- interface: GetProdPercent (built with structure production figures) ----
// Least form: full output until the workforce, transport and ruler factors are built.
int32_t TStructure::GetProdPercent() const { return 100; }
// ---- end interface ----
