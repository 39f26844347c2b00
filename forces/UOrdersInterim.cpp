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

// ---- stack accessors --------------------------------------------------------------------------

// ---- battle bonuses and damage ----------------------------------------------------------------

// ---- faction command support, unit pool, structure pool, faction services -------------------


// Least form: no forced-march modifiers before the faction's modifiers by nation and theater.
int32_t TFaction::GetForcedMarchMod(TGroup*) { return 0; }
