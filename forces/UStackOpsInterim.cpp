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

// Least form: the region after the stack's current one on its planned path; the
// destination when the path does not start where the stack stands. Re-planning a path that
// no longer fits comes with the paths and movement costs.
int32_t TGroup::GetNextSubSpaceUID() {
  if (Path.Count() >= 2 && Path.GetInt(0) == StartSubSpace) return Path.GetInt(1);
  return EndSubSpace;
}

void TUnit::ClearGHQTag() {
  GHQTag.clear();
  ShownUnitTypeCache = -1;
  if (!Group) return;
  const std::vector<TGroup*> Attached = Group->AttachedHQs;
  for (auto It = Attached.rbegin(); It != Attached.rend(); ++It) (*It)->DetachFromGHQ();
}
