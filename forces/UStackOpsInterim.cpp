// Least forms of operations that the stack operations call and whose own rules are built
// with other parts of the world model (paths, visibility, transport, region views, region
// supply, unit queries, element condition). Each is the smallest honest answer the callers here need; the
// owners' full rules replace these definitions.
#include <algorithm>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

void TUnit::ClearGHQTag() {
  GHQTag.clear();
  ShownUnitTypeCache = -1;
  if (!Group) return;
  const std::vector<TGroup*> Attached = Group->AttachedHQs;
  for (auto It = Attached.rbegin(); It != Attached.rend(); ++It) (*It)->DetachFromGHQ();
}
