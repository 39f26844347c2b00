// Links, targets and order copies of a stack: the transport link between a land stack and
// its fleet, the stack it fires at, and the copies of its orders from another copy of it.
#include <algorithm>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

using namespace moverules;

// The UID is the real link and the pointer is looked up afresh on each call. A UID that no longer
// resolves is reset to -1, so a mere query can drop a dead link.
TGroup* TGroup::GetLinkedGroup() {
  if (LinkedGroupUID == -1) {
    LinkedGroup = nullptr;
    return nullptr;
  }
  TFaction* F = GetFaction();
  LinkedGroup = F ? F->GetGroupByUID(LinkedGroupUID, true) : nullptr;
  if (!LinkedGroup) LinkedGroupUID = -1;
  return LinkedGroup;
}

// An existing link to a third stack is logged but does not stop the new one. Both sides are
// written so that each stack can find the other.
void TGroup::MakeLinking(TGroup* Other) {
  if (!Other) return;
  if (LinkedGroupUID != -1 && LinkedGroupUID != Other->UID)
    Log({"TGroup.MakeLinking", "Group", UID, GetName(), "was previously linked to UID",
         LinkedGroupUID, "and is asked to link to", Other->UID},
        sevError);
  if (Other->LinkedGroupUID != -1 && Other->LinkedGroupUID != UID)
    Log({"TGroup.MakeLinking", "Group", Other->UID, Other->GetName(),
         "was previously linked to UID", Other->LinkedGroupUID, "and is asked to link to", UID},
        sevError);
  LinkedGroupUID = Other->UID;
  LinkedGroup = Other;
  Other->LinkedGroupUID = UID;
  Other->LinkedGroup = this;
}

// Returns true when this stack has no units, either from the start or because the fleet took them;
// the caller should then leave it alone. Without Merge the link is cut and both stacks stay as
// they are.
bool TGroup::ClearBothLinking(bool Merge) {
  if (Count() == 0) return true;
  if (LinkedGroupUID == -1) {
    Log({"TGroup.ClearBothLinking", "The group", UID, GetName(),
         "is not linked to any group, nothing to do"},
        sevError);
    return false;
  }
  // Saved for the log, because GetLinkedGroup resets LinkedGroupUID when the lookup fails.
  const int32_t OldLink = LinkedGroupUID;
  TGroup* Other = GetLinkedGroup();
  if (!Other) {
    Log({"TGroup.ClearBothLinking", "Unable to find the link-group of UID", OldLink},
        sevCritical);
    return false;
  }
  if (!Merge) {
    LinkedGroupUID = Other->LinkedGroupUID = -1;
    LinkedGroup = Other->LinkedGroup = nullptr;
    return false;
  }
  const int32_t State = GetLinkState();
  if (State == 3) {
    // This fleet takes the stack it carries, which its faction frees.
    UpdateLocked = Other->UpdateLocked = 1;
    TGroup* Carried = Other;
    AddGroup(Carried, true, false);
    // AddGroup may have done away with the carried stack, so the pointer is tested again before
    // use.
    if (Carried) Carried->UpdateLocked = 0;
    LinkedGroupUID = -1;
    LinkedGroup = nullptr;
    UpdateLocked = 0;
    Update(updMerge);
    return false;
  }
  if (State == 5) {
    // The fleet takes this stack's units; this stack is freed by its faction.
    TGroup* Fleet = Other;
    UpdateLocked = Fleet->UpdateLocked = 1;
    TGroup* Self = this;
    const bool Emptied = Fleet->AddGroup(Self, true, false);
    Fleet->LinkedGroupUID = -1;
    Fleet->LinkedGroup = nullptr;
    Fleet->UpdateLocked = 0;
    Fleet->Update(updMerge);
    // From the transfer on, this stack is reached only through Self, as its members may no longer
    // be valid.
    if (Self) Self->UpdateLocked = 0;
    return Emptied;
  }
  // In other link states a requested merge does nothing and the link remains.
  return false;
}

// A refused target, whether of the own faction or an ally, leaves the earlier one in place.
void TGroup::SetTarget(TGroup* Enemy) {
  if (!Enemy) return;
  TFaction* F = GetFaction();
  if (Enemy->FactionUID == FactionUID) {
    Log({"TGroup.SetTarget", "This group", UID, GetName(), "is targeting a group of his faction"},
        sevError);
    return;
  }
  if (F && F->IsAllyUID(Enemy->FactionUID)) {
    Log({"TGroup.SetTarget", "This group", UID, GetName(),
         "is targeting a group of a friendly faction"},
        sevError);
    return;
  }
  TargetFactionUID = Enemy->FactionUID;
  TargetGroupUID = Enemy->UID;
  if (FullDebug) Log({GetName(), "is targetting", Enemy->GetName()}, sevReport, true, false, 2);
}

void TGroup::ClearTarget() {
  // The old faction is remembered before it is wiped; a second call in a row therefore overwrites
  // the memory with -1.
  PrevTargetFactionUID = TargetFactionUID;
  TargetFactionUID = TargetGroupUID = -1;
  for (const auto& U : *this) U->SetTargetUID(-1);
}

void TGroup::ClearTargetAndDisengage() {
  ClearTarget();
  // This must follow ClearTarget, which would otherwise fill PrevTargetFactionUID again.
  PrevTargetFactionUID = DisengageFactionUID = -1;
}

// Copies place, orders and stance, but not the units, the UID, the transport link or the map
// coordinates.
void TGroup::CopyFrom(TGroup& Other) {
  Editing = 1;
  StartGameSpace = Other.StartGameSpace;
  StartSubSpace = Other.StartSubSpace;
  EndGameSpace = Other.EndGameSpace;
  EndSubSpace = Other.EndSubSpace;
  Capacity = Other.Capacity;
  FactionUID = Other.FactionUID;
  TargetFactionUID = Other.TargetFactionUID;
  TargetGroupUID = Other.TargetGroupUID;
  DisengageFactionUID = Other.DisengageFactionUID;
  Heading = Other.Heading;
  Posture = Other.Posture;
  PrevSubSpace = Other.PrevSubSpace;
  InCS = Other.InCS;
  Entrenchment = Other.Entrenchment;
  WaitDelay = Other.WaitDelay;
  InterceptFactionUID = Other.InterceptFactionUID;
  InterceptUnitUID = Other.InterceptUnitUID;
  InitialPosture = Other.InitialPosture;
  ROE = Other.ROE;
  SkipMark = Other.SkipMark;
  Name = Other.GetName();
  AuxText = Other.AuxText;
  // Going through text gives this stack its own lists. The cache must then be dropped, or order
  // queries could still answer from the old list.
  Path.SetFromStr(Other.Path.Serialize());
  SpecOrders.SetFromStr(Other.SpecOrders.Serialize());
  InvalidateSpecOrderCache();
  Editing = 0;
}

// Takes over the orders while keeping this stack's own UID, faction and units.
void TGroup::MergeOrdersFrom(TGroup& Other) {
  Name = Other.GetName();
  PlayerName = Other.PlayerName;
  AuxText = Other.AuxText;
  // A fixed or static stack accepts names and text but no movement or stance orders.
  if (IsFixedOrStatic(true, 0)) return;
  Path.SetFromStr(Other.Path.Serialize());
  SpecOrders.SetFromStr(Other.SpecOrders.Serialize());
  InvalidateSpecOrderCache();
  WaitDelay = Other.WaitDelay;
  LinkedGroupUID = Other.LinkedGroupUID;
  // The other copy's pointer is not taken over; GetLinkedGroup finds the partner by UID within
  // this stack's own faction.
  LinkedGroup = nullptr;
  Posture = Other.Posture;
  InterceptFactionUID = Other.InterceptFactionUID;
  InterceptUnitUID = Other.InterceptUnitUID;
  InitialPosture = Other.InitialPosture;
  ROE = Other.ROE;
  InCS = Other.InCS;
  // InCS survives only if the start region's view holds at least one structure.
  if (InCS != 0) {
    const TRegion* V = pStartRegion();
    if (!V || !V->RegionStructures || V->RegionStructures->Count() == 0) InCS = 0;
  }
  Entrenchment = Other.Entrenchment;
  Editing = 1;
  EndGameSpace = Other.EndGameSpace;
  EndSubSpace = Other.EndSubSpace;
  PrevSubSpace = Other.PrevSubSpace;
  Editing = 0;
  if (Other.StartSubSpace != StartSubSpace) {
    // A changed start region goes through the view instead of a plain assignment. The coordinates
    // are copied afterwards, so the ordered ones are what remain.
    if (TRegion* V = ViewOf(GetFaction(), Other.StartSubSpace)) V->SetGroupHome(this);
  }
  Heading = Other.Heading;
  EndPosX = Other.EndPosX;
  EndPosY = Other.EndPosY;
  StartPosX = Other.StartPosX;
  StartPosY = Other.StartPosY;
  DistantUnload = Other.DistantUnload;
  SkipMark = Other.SkipMark;
  AINote = Other.AINote;
  // The parsed agendas take precedence, and the raw text serves when there are none. They are then
  // rebuilt under this stack's UID.
  AgendasText = Other.Agendas.Empty() ? Other.AgendasText : Other.Agendas.Serialize();
  Agendas.UnSerialize(UID, AgendasText);
}

// Looks for the view that really lists this stack, trying the start region first and then all
// others, so it also works when the two disagree. The faction keeps ownership of the result, which
// is null if no view lists the stack.
TRegion* TGroup::FindRegionView() {
  TFaction* F = GetFaction();
  if (!F) return nullptr;
  if (TRegion* V = F->Regions.Fetch(StartSubSpace, false)) {
    if (std::find(V->RegionGroups.begin(), V->RegionGroups.end(), this) != V->RegionGroups.end())
      return V;
  }
  for (const auto& V : F->Regions)
    if (std::find(V->RegionGroups.begin(), V->RegionGroups.end(), this) != V->RegionGroups.end())
      return V.get();
  return nullptr;
}
