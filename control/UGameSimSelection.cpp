// The map's selection: the status line, the guard and the selection of a pressed element by
// its kind, deselection, the resolvers from a display element to its object, the display
// slots and grid of a region and the look-ups in the blocks of system UIDs.
#include <algorithm>
#include <exception>

#include "control/UGameSim.h"
#include "core/UGlobProc.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "platform/USystem.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"

namespace {

// MinInt stands for no current faction. It differs from -1, which CanSelectGameElt accepts as a
// unit definition or structure without a faction.
int32_t CurrentUID(const TGameSim& G) { return G.CurrentFaction ? G.CurrentFaction->UID : MinInt; }

// The order of the fields matches the list in brackets that the resolvers' log lines print before
// it.
std::string EltText(const TGameElt& E) {
  return std::to_string(E.UID) + " " + E.EltType + " " + std::to_string(E.Parent) + " " + std::to_string(E.Supar) +
         " " + E.BmpID;
}

// True while this game resolves a turn itself or while the turn host does; either one blocks
// selection.
bool Hosting(const TGameSim& G) { return G.Host.Resolving || (G.TurnHost && G.TurnHost->IsHosting()); }

bool InReplay(const TGameSim& G) { return G.ShowingReplay || (G.FrontEnd && G.FrontEnd->IsActive(stReplay)); }

}  // namespace

// ---- status line ----------------------------------------------------------------------------

void TGameSim::ShowMessage(const std::string& Text, int64_t DurationMs) {
  StatusText = Text;
  // The sum is made in 64 bits so that adding the duration to the tick count can't wrap. Text and
  // end tick are stored even without a front end.
  StatusEndTick = static_cast<int64_t>(Plat::TickCount()) + DurationMs;
  if (FrontEnd) FrontEnd->ShowStatus(Text, static_cast<int32_t>(DurationMs));
}

void TGameSim::ShowStatusKey(const std::string& Key, int64_t DurationMs, const std::vector<std::string>& Values) {
  std::string Text = LocalText(Key);
  // A key with no localized text is shown as it stands, so a missing translation remains visible
  // instead of giving an empty line.
  if (Text.empty()) Text = Key;
  if (!Values.empty()) Text = FillPlaceholders(Text, Values);
  ShowMessage(Text, DurationMs);
}

bool TGameSim::IsStatusShown(int64_t Tick) const {
  // The text outlives its end tick by StatusGrace. A message given at tick 1000 with duration 0
  // therefore still counts as shown up to and including 1000 + StatusGrace.
  return !StatusText.empty() && Tick - StatusEndTick <= StatusGrace;
}

void TGameSim::ClearStatus(int64_t Tick) {
  // Does nothing while the message still counts as shown, so it can be called at each tick without
  // cutting a text short.
  if (!IsStatusShown(Tick)) StatusText.clear();
}

// ---- system UID blocks ------------------------------------------------------------------------

void TGameSim::BindSelectionSysUIDs() {
  // Part of the binding of every interface object at the creation of the game; here only
  // the blocks these commands answer.
  auto Reserve = [](std::vector<int32_t>& Block, int32_t Count) {
    // A block that is already filled keeps its UIDs, so a repeated call neither renumbers the
    // buttons nor makes the blocks grow.
    if (!Block.empty()) return;
    // UIDs are appended in row order. The position that IndexOfSysUID finds is therefore the row
    // or button number itself.
    for (int32_t I = 0; I < Count; ++I) Block.push_back(MakeSystemUID(uidNew));
  };
  Reserve(StackRowUIDs, 64);
  Reserve(BuildItemUIDs, 64);
  Reserve(StrucActivateUIDs, 64);
  Reserve(StrucUpgrade1UIDs, 64);
  Reserve(StrucUpgrade2UIDs, 64);
  Reserve(PostureBtnUIDs, 4);
  Reserve(ROEBtnUIDs, 4);
  Reserve(SpecOrderBtnUIDs, 105);
}

int32_t TGameSim::IndexOfSysUID(const std::vector<int32_t>& Block, int32_t UID) {
  const auto It = std::find(Block.begin(), Block.end(), UID);
  return It == Block.end() ? -1 : static_cast<int32_t>(It - Block.begin());
}

// ---- the guard and the press ------------------------------------------------------------------

void TGameSim::RestoreTurnFaction() {
  // In the editor and in all-AI mode the current faction may follow the selection, so it is not
  // forced back there. A negative TurnFactionUID means there is no player faction to restore.
  if (EditorMode || AllAI || TurnFactionUID < 0) return;
  if (CurrentFaction && CurrentFaction->UID == TurnFactionUID) return;
  // When the UID finds no faction, the current one stays as it is.
  if (TFaction* F = Factions->GetFactionByUID(TurnFactionUID, false)) CurrentFaction = F;
}

// This is more than a test: it can change CurrentFaction, first through RestoreTurnFaction and
// then through the override below. It must run before SelectGameElt, as PressGameElt does.
bool TGameSim::CanSelectGameElt(const TGameElt& Elt) {
  if (Hosting(*this) || InReplay(*this)) return false;
  // Out of the editor the player's own faction is current again.
  RestoreTurnFaction();
  bool Result = true;
  // Read after RestoreTurnFaction, so ownership is tested against the restored faction.
  const int32_t Cur = CurrentUID(*this);
  if (Elt.EltType == gtGroup) {
    // An open window blocks stacks and units with a direct return, before the override is reached,
    // so the editor can't pick them either.
    if (OpenWindowUID != -1) return false;
    Result = Elt.Parent == Cur;
  } else if (Elt.EltType == gtUnit) {
    if (OpenWindowUID != -1) return false;
    // The owner sits at a different level for each kind: a stack names its faction in Parent,
    // while a unit names its stack in Parent and its faction in Supar.
    Result = Elt.Supar == Cur;
  } else if (Elt.EltType == gtUnitDef || Elt.EltType == gtStructure) {
    // A Supar of -1 belongs to no faction and passes for everyone.
    if (Elt.Supar != Cur && Elt.Supar != -1) Result = false;
  }
  // The override only lifts a refusal over ownership. CurrentFaction changes for a stack alone; a
  // foreign unit, definition or structure is let through with the current faction unchanged.
  if (!Result && (EditorMode || AllAI)) {
    ShowMessage("Editor/ All AI mode : unauthorized selection overriden", 0);
    // The faction selected becomes current while the override lasts; the game file stays the
    // one of TurnFactionUID, which the orders save writes.
    if (Elt.EltType == gtGroup)
      if (TFaction* F = Factions->GetFactionByUID(Elt.Parent, false)) CurrentFaction = F;
    return true;
  }
  return Result;
}

// Returns the UID only when a drag begins. A result of -1 does not mean that nothing was selected,
// since an element that can't be dragged is selected just the same.
int32_t TGameSim::PressGameElt(const TGameElt& Elt) {
  // While something is being dragged, further presses are ignored. DragUID goes back to -1 in
  // UnSelectGameElt.
  if (DragUID != -1 || !CanSelectGameElt(Elt)) return -1;
  const int32_t UID = SelectGameElt(Elt);
  if (Elt.EltType == gtGroup && FrontEnd && !FrontEnd->IsActive(stMilitary) && !InReplay(*this))
    FrontEnd->ToState(stMilitary);
  if (UID != -1 && CanDragGameElt(Elt) && !StickDrop) {
    DragUID = UID;
    return UID;
  }
  return -1;
}

// ---- selection by kind ---------------------------------------------------------------------------

int32_t TGameSim::SelectGameElt(const TGameElt& Elt) {
  const char* const Label = "TGameSim.SelectGameElt";
  // Only the stack branch replaces this value, with the UID of the stack really selected. The
  // other branches, and the failed look-ups, return the pressed element's own UID.
  int32_t Result = Elt.UID;
  try {
    const bool Ctrl = FrontEnd && FrontEnd->CtrlHeld();
    if (Elt.EltType == gtFile && FrontEnd && FrontEnd->IsActive(stFilePick)) {
      PickedFileUID = Elt.UID;
      if (PickerMode == "NewGame") OnNewGame_FilePicked();
      else if (PickerMode == "LoadGame") OnLoadGame_FilePicked(std::string());
      // (A picked replay opens once the replay viewer can load one.)
      if (!CurrentFaction) return Result;
    } else if (Elt.EltType == gtFaction && FrontEnd && FrontEnd->IsActive(stFactionPick)) {
      // The same field takes the faction's UID here, so PickedFileUID must be read according to
      // the picker that is open.
      PickedFileUID = Elt.UID;
      OnNewGame_FactionPicked();
      if (!CurrentFaction) return Result;
    }
    TGroup* Clicked = nullptr;
    // Clicking a structure stands for clicking a stack inside it. The element's Supar names the
    // faction whose view of the region is searched, and Parent names the region.
    if (Elt.EltType == gtStructure && Elt.Supar != -1) {
      TFaction* F = Factions->GetFactionByUID(Elt.Supar, false);
      TRegion* View = F ? F->Regions.Find(Elt.Parent) : nullptr;
      if (View) {
        TStructure* Harbour = View->GetHarbor();
        const bool IsHarbour = Harbour && Harbour->UID == Elt.UID;
        for (TGroup* G : View->RegionGroups) {
          // A harbour picks the first naval stack (kind 2) with InCS at 1; another structure picks
          // the first such stack of whatever kind. If none fits, Clicked stays null and the
          // structure click selects nothing.
          if (IsHarbour ? (G->GetKind() == 2 && G->InCS == 1) : G->InCS == 1) {
            Clicked = G;
            break;
          }
        }
      }
      if (Clicked && FrontEnd) FrontEnd->PlaySound(0);
    }
    if (Clicked || Elt.EltType == gtGroup) {
      if (!Clicked) Clicked = GetGroupFromGME(Elt);
      if (!Clicked) {
        Log({Label, "Unable to fetch group"}, sevError);
        return Result;
      }
      if (!SelectedGroup) {
        SetSelGroup(Clicked);
      } else if (Ctrl) {
        TFaction* F = SelectedGroup->GetFaction();
        if (!F) {
          Log({Label, "Unable to fetch parent faction"}, sevCritical);
          return Result;
        }
        // With Ctrl held the click steps on from the stack already selected, within that stack's
        // faction, whichever stack was clicked.
        SetSelGroup(F->GetNextGroup(SelectedGroup));
      } else {
        SetSelGroup(Clicked);
      }
      // Also needed when the stack was selected before: SetSelGroup then returns early, the
      // selected units stay, and only CurUnit goes back to the first unit.
      if (SelectedGroup && SelectedGroup->Count() > 0) CurUnit = SelectedGroup->Get(0);
      // The step to the next stack may give none, in which case -1 tells PressGameElt not to start
      // a drag.
      Result = SelectedGroup ? SelectedGroup->UID : -1;
    } else if (Elt.EltType == gtUnit) {
      TUnit* U = GetUnitFromGME(Elt);
      if (!U) {
        Log({Label, "Unable to fetch unit"}, sevCritical);
        return Result;
      }
      TGroup* G = U->GetGroup();
      if (!G) {
        Log({Label, "Unable to fetch group"}, sevCritical);
        return Result;
      }
      // Must come before the unit is selected, because a change of stack clears the unit list and
      // selects the new stack's first unit.
      SetSelGroup(G);
      CurUnit = U;
      if (Ctrl) {
        if (U->GetGroup() != SelectedGroup) {
          Log({Label, "Unable to fetch unit"}, sevError);
          return Result;
        }
        OnMultiSelect(U->UID);
      } else if (IndexOfSelUnit(U) < 0) {
        SelectSingleUnit(U);
      }
    } else if (Elt.EltType == gtMessage) {
      const int32_t Row = IndexOfSysUID(MessageRowUIDs, Elt.UID);
      if (Row >= 0 && CurrentFaction) {
        SelMessageIndex = Row;
        // Rows of the list and events of the faction are numbered separately. If
        // ShownMessageIndexes holds 4 and 7, row 1 leads to event 7; a row beyond that list is
        // used as the event index itself.
        const int32_t Index = Row < static_cast<int32_t>(ShownMessageIndexes.size()) ? ShownMessageIndexes[Row] : Row;
        const TRegionDefs* Map = GetRegionDefs();
        if (Index >= 0 && Index < CurrentFaction->Events.Count() && Map) {
          const int32_t Region = CurrentFaction->Events.Get(Index)->RegionUID;
          if (Region >= 0 && Region < Map->Count()) {
            const int32_t X = Map->Get(Region)->XC, Y = Map->Get(Region)->YC;
            // MapLimits holds left, top, right and bottom. A region centre on or outside these
            // edges leaves the map view where it is.
            if (MapUnlimited ||
                (X > MapLimits[0] && X < MapLimits[2] && Y > MapLimits[1] && Y < MapLimits[3])) {
              MapViewX = X;
              MapViewY = Y;
            }
          }
        }
        // (A second click on the same message opens its pop-up once the event window exists.)
      }
    } else if (Elt.EltType == gtSubUnit) {
      if (TSubUnit* S = GetSubUnitFromGME(Elt)) {
        SelSubUnit = S;
        if (MapView) MapView->ShowModelDetail(Elt.UID);
      }
    } else if (Elt.EltType == gtSubModel) {
      if (GetModelFromGME(Elt)) {
        // Model and sub-unit details exclude each other, so showing a model drops the sub-unit
        // selected before.
        SelSubUnit = nullptr;
        if (MapView) MapView->ShowModelDetail(Elt.UID);
      }
    }
    // Keeps the pressed element, not the resulting stack: after a click on a structure this is the
    // structure's UID. Paths that return early leave the old value.
    LastSelectedUID = Elt.UID;
  } catch (const std::exception& E) {
    Log({Label, "Exception caught:", E.what()}, sevCritical);
  }
  return Result;
}

void TGameSim::SetSelGroup(TGroup* Group) {
  // Selecting the same stack again changes nothing: the selected units and a waiting region-click
  // order both survive.
  if (Group == SelectedGroup) return;
  SelectedGroup = Group;
  SelectedUnits.clear();
  CurUnit = nullptr;
  // Selecting a stack abandons a region-click order that waits.
  RegionOrderTarget = -1;
  RegionOrderKind = 0;
  SubUnitCycle = -1;
  // A non-empty stack starts with its first unit selected, so SelectedUnits and CurUnit agree from
  // the outset.
  if (Group && Group->Count() > 0) SelectSingleUnit(Group->Get(0));
  if (MapView) MapView->ScrollStackPanel(0);
  if (!Group) return;
  // These values are worked out when the stack is selected; a stack that has moved must be
  // deselected and selected again to refresh them, as the redeployment orders do.
  Group->CalcPathStepCosts();
  Group->ResetCachedValues();
  for (int32_t I = 0; I < Group->Count(); ++I) Group->Get(I)->CheckCombination();
}

void TGameSim::SelectSingleUnit(TUnit* Unit) {
  // Unit must not be null, since the list would then hold one null entry and no longer read as
  // empty.
  SelectedUnits.assign(1, Unit);
  CurUnit = Unit;
}

TUnit* TGameSim::GetSelUnits(int32_t Index) const {
  // Both ends are checked before the cast to size_t, which would turn a negative index into a huge
  // one.
  if (Index < 0 || Index >= GetSelUnitCount()) {
    Log({"TGameSim.GetSelUnits", "Index too high"}, sevCritical);
    return nullptr;
  }
  return SelectedUnits[static_cast<size_t>(Index)];
}

int32_t TGameSim::IndexOfSelUnit(const TUnit* Unit) const {
  const auto It = std::find(SelectedUnits.begin(), SelectedUnits.end(), Unit);
  return It == SelectedUnits.end() ? -1 : static_cast<int32_t>(It - SelectedUnits.begin());
}

void TGameSim::UnSelectGameElt() {
  if (SelectedGroup && MapView) {
    // The panels are hidden before any state changes. If one of them can't be hidden, the method
    // returns with the selection intact.
    if (!MapView->HidePanel("StackPanel")) {
      Log({"TGameSim.UnSelectGameElt", "Unable to fetch Stack Panel"}, sevCritical);
      return;
    }
    if (!MapView->HidePanel("StackDetail")) {
      Log({"TGameSim.UnSelectGameElt", "Unable to fetch Stack Detail"}, sevCritical);
      return;
    }
  }
  SetSelGroup(nullptr);
  // Repeats part of SetSelGroup on purpose: that method returns at once when no stack was
  // selected, and it never touches SelSubUnit or DragUID.
  CurUnit = nullptr;
  SelSubUnit = nullptr;
  SelectedUnits.clear();
  SubUnitCycle = -1;
  DragUID = -1;
}

void TGameSim::SetOpenWindow(int32_t UID) {
  if (OpenWindowUID != -1 && MapView && FrontEnd) {
    bool MapMode = false;
    // Looks for an active state from stMilitary up to 7. Only then is the old window closed, and
    // only if the view says that this window closes beside the map.
    for (int32_t S = stMilitary; S <= 7 && !MapMode; ++S) MapMode = FrontEnd->IsActive(S);
    if (MapMode && MapView->ClosesBesideMap(OpenWindowUID)) MapView->CloseWindow(OpenWindowUID);
  }
  // Set after the old window is closed, because the code above still needs its UID. A value of -1
  // means no window is open and lifts the block on selecting stacks and units.
  OpenWindowUID = UID;
}

// ---- resolvers -------------------------------------------------------------------------------------

TGroup* TGameSim::GetGroupFromGME(const TGameElt& Elt) const {
  // For a stack element, Parent is the faction's UID; the other resolvers here find the faction in
  // Supar.
  TFaction* F = Factions->GetFactionByUID(Elt.Parent, false);
  if (!F) {
    Log({"TGameSim.GetGroupFromGME", "Faction not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
    return nullptr;
  }
  TGroup* G = F->GetGroupByUID(Elt.UID, true);
  if (!G)
    Log({"TGameSim.GetGroupFromGME", "Group definition not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)},
        sevCritical);
  return G;
}

TUnit* TGameSim::GetUnitFromGME(const TGameElt& Elt) const {
  const char* const Label = "TGameSim.GetUnitFromGME";
  // Resolves from the top down: faction from Supar, stack from Parent, then the unit by its own
  // UID. Each failure is logged with the element's fields and gives null.
  TFaction* F = Factions->GetFactionByUID(Elt.Supar, false);
  if (!F) {
    Log({Label, "Faction not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
    return nullptr;
  }
  TGroup* G = F->GetGroupByUID(Elt.Parent, true);
  if (!G) {
    Log({Label, "Group definition not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
    return nullptr;
  }
  TUnit* U = G->GetUnitByUID(Elt.UID, true);
  if (!U) Log({Label, "Unit definition not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
  return U;
}

TSubUnit* TGameSim::GetSubUnitFromGME(const TGameElt& Elt) const {
  const char* const Label = "TGameSim.GetSubUnitFromGME";
  TFaction* F = Factions->GetFactionByUID(Elt.Supar, false);
  if (!F) {
    Log({Label, "Faction not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
    return nullptr;
  }
  // A sub-unit element names its unit in Parent but not its stack, so the unit is looked up
  // through the whole faction.
  TUnit* U = F->GetUnitByUID(Elt.Parent, true);
  TSubUnit* S = nullptr;
  if (U)
    for (int32_t I = 0; I < U->Count() && !S; ++I)
      if (U->Get(I)->UID == Elt.UID) S = U->Get(I);
  if (!S) Log({Label, "Unit definition not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
  return S;
}

const TModel* TGameSim::GetModelFromGME(const TGameElt& Elt) const {
  const char* const Label = "TGameSim.GetSubUnitFromGME";
  if (!Factions->GetFactionByUID(Elt.Supar, false)) {
    Log({Label, "Faction not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
    return nullptr;
  }
  // For a model, Parent is an index into the unit definitions and UID an index into Models. Both
  // are checked against their lists, and the definition must have the model.
  const TUnitDef* D = ListUnitDefs && Elt.Parent >= 0 && Elt.Parent < ListUnitDefs->Count() ? ListUnitDefs->Get(Elt.Parent) : nullptr;
  if (!D || !D->HasModel(Elt.UID) || !Models || Elt.UID < 0 || Elt.UID >= Models->Count()) {
    Log({Label, "Unit definition not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
    return nullptr;
  }
  return Models->Get(Elt.UID);
}

TStructure* TGameSim::GetStrucFromGME(const TGameElt& Elt) const {
  const char* const Label = "TGameSim.GetStrucFromGME";
  TFaction* F = Factions->GetFactionByUID(Elt.Supar, false);
  if (!F) {
    Log({Label, "Faction not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
    return nullptr;
  }
  const TRegionDefs* Map = GetRegionDefs();
  // Parent is the region here. It is checked against the map before it is used to fetch the
  // faction's view.
  if (!Map || Elt.Parent < 0 || Elt.Parent >= Map->Count()) {
    Log({Label, "Structure definition not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
    return nullptr;
  }
  TRegion* View = F->Regions.Fetch(Elt.Parent, true);
  TStructure* S = View ? View->GetStrucByUID(Elt.UID) : nullptr;
  if (!S)
    Log({Label, "Structure definition not found, (GME UID/EltType/Parent/Supar/BmpID):", EltText(Elt)}, sevCritical);
  return S;
}

// ---- slots, coordinates and the grid -----------------------------------------------------------

int32_t TGameSim::GetSlotIndex(TFaction* Faction, TRegion* Region, int32_t Kind, int32_t MapMode) const {
  // Map modes 0 and 2 to 7 have slots; mode 1 and values outside this range have none.
  if (MapMode != 0 && (MapMode < 2 || MapMode > 7)) return -1;
  if (Kind == 0 || Kind == 2) {
    const TRegionDefs* Map = GetRegionDefs();
    if (!Faction || !Region || !Map) return -1;
    const bool Land = Map->IsLand(Region->UID);
    // A naval stack shown on a land region gets slot 2, apart from the slots 0 and 1 that land
    // stacks use there.
    if (Kind == 2 && Land) return 2;
    if (Land) {
      const TFaction* Owner = RegionCmns->GetOwner(Region->UID);
      // Slot 0 is for a region without owner, an own one or an ally's; slot 1 is for a region held
      // by someone else. A faction in its ally's region thus gets 0.
      return !Owner || Owner == Faction || Faction->IsAlly(Owner) ? 0 : 1;
    }
    // At sea the slot depends on the viewer: the current faction takes 0 and the others 1, so the
    // result changes with CurrentFaction.
    return Faction == CurrentFaction ? 0 : 1;
  }
  switch (Kind) {
    // These kinds have a fixed slot whatever the region or its owner, so faction and region may be
    // null for them.
    case 5: return 0;
    case 4: return 2;
    case 6: return 3;
    default: return -1;
  }
}

void TGameSim::GetCoo(int32_t FactionUID, int32_t RegionUID, int32_t& X, int32_t& Y, int32_t Kind) {
  // Without a map view the slots mean nothing; the region's centre keeps headless hosting
  // from depending on what a window drew.
  if (!MapView) {
    TWorld::GetCoo(FactionUID, RegionUID, X, Y, Kind);
    return;
  }
  // Zeroed first, so an unknown faction or region, a missing slot or a region without display
  // points leaves the caller with 0, 0.
  X = 0;
  Y = 0;
  TFaction* F = Factions->GetFactionByUID(FactionUID, false);
  if (!F) {
    Log({"TGameSim.GetCoo", "Faction not found", FactionUID}, sevCritical);
    return;
  }
  TRegion* View = F->Regions.Find(RegionUID);
  TRegionDefs* Map = GetRegionDefs();
  if (!View || !Map || RegionUID < 0 || RegionUID >= Map->Count()) {
    Log({"TGameSim.GetCoo", "Region not found", RegionUID}, sevCritical);
    return;
  }
  TRegionDef* D = Map->Get(RegionUID);
  int32_t Slot = -1;
  if (Kind == 2 && !Map->IsLand(RegionUID) && D->DisplayPoints.Count() > 0) {
    // Naval slots, first come first served; the slot after the held ones is shared by all
    // that come later.
    Slot = DisplaySlotCount;
    // This look-up also writes: it claims a slot for the faction. If slot 0 belongs to faction 5
    // and slot 1 is free at -1, faction 7 takes slot 1 and gets it again on its next call.
    for (int32_t I = 0; I < DisplaySlotCount; ++I) {
      if (D->DisplaySlotOwners[I] == -1 || D->DisplaySlotOwners[I] == FactionUID) {
        D->DisplaySlotOwners[I] = FactionUID;
        Slot = I;
        break;
      }
    }
  } else {
    Slot = GetSlotIndex(F, View, Kind, MapView->MapMode());
  }
  if (Slot < 0 || D->DisplayPoints.Count() == 0) return;
  // A region may have fewer points than slots, so higher slots share the last point. Slot 3 with
  // two points becomes index 1.
  Slot = std::min(Slot, D->DisplayPoints.Count() - 1);
  X = D->DisplayPoints.Get(Slot)->X;
  Y = D->DisplayPoints.Get(Slot)->Y;
  // Half the counter's size is taken off, so that a counter drawn from this corner is centred on
  // the display point.
  if (Kind == 2) {
    X -= NavalCounterW / 2;
    Y -= NavalCounterH / 2;
  } else {
    X -= LandCounterW / 2;
    Y -= LandCounterH / 2;
  }
}

void TGameSim::SnapToGrid(int32_t& X, int32_t& Y) { MapSnapToGrid(X, Y); }

int32_t TGameSim::GetGridDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  return MapGridDistance(X1, Y1, X2, Y2);
}

bool TGameSim::IsRegionInView(int32_t RegionUID, int32_t ViewX1, int32_t ViewY1, int32_t ViewX2, int32_t ViewY2) const {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return false;
  const TRegionDef* D = Map->Get(RegionUID);
  // The two rectangles overlap when neither lies wholly beyond the other, and touching edges
  // count. A region spanning X 100 to 200 is in a view that starts at 200, but not in one that
  // starts at 201.
  return D->BoundsMinX <= ViewX2 && D->BoundsMaxX >= ViewX1 && D->BoundsMinY <= ViewY2 && D->BoundsMaxY >= ViewY1;
}

bool TGameSim::HasSlotForKind(int32_t MapMode, int32_t Kind) const {
  TFaction* F = CurrentFaction;
  // A current faction without regions can't serve as the sample, so the first faction that has
  // some is taken.
  if (F && F->Regions.Count() == 0) F = nullptr;
  if (!F)
    for (int32_t I = 0; I < Factions->Count() && !F; ++I)
      if (Factions->Get(I)->Regions.Count() > 0) F = Factions->Get(I);
  if (!F) return false;
  // Any faction and region will do: they only decide which slot is given, while the -1 for no slot
  // depends on kind and map mode alone.
  return GetSlotIndex(F, F->Regions.Get(0), Kind, MapMode) != -1;
}

TStructure* TGameSim::GetExportedStructureByUID(int32_t UID) const {
  for (int32_t I = 0; I < ExportedRegions.Count(); ++I) {
    const int32_t R = ExportedRegions.GetInt(I);
    // Entries that don't fit the region list are skipped, and so are regions without a structure
    // list. Only the exported regions are searched, so a structure elsewhere gives null.
    if (R < 0 || R >= RegionCmns->Count()) continue;
    const TRegionCmn* C = RegionCmns->Get(R);
    if (!C->Structures) continue;
    for (int32_t J = 0; J < C->Structures->Count(); ++J)
      if (C->Structures->Get(J)->UID == UID) return C->Structures->Get(J);
  }
  return nullptr;
}
