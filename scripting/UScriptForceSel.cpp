// Selection and removal of forces: stacks and units (SelectGroup, SelMostNumGroup,
// SelectUnit, SelUnqUnit, SelUnitsInArea, RemoveCuUnit, RemoveUnqUnit) and elements
// (SelectSubUnits, SelUnqSubUnit, RemoveCuSubUnit, RemoveSubUnits). The selections hold
// UIDs: what a removal freed reads as none afterwards and is never touched again.
#include <algorithm>
#include <set>

#include "control/UGameSim.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptReportText.h"

namespace {

bool Has(const std::string& Word, const TStringList& Params) {
  return !TScriptEngine::FindParam(Word, Params).empty();
}

// After elements or units of the stack were freed: nothing of the stack or of its faction's
// working lists may still point at them.
void ForgetFreed(TGroup* G) {
  // The leader is dropped rather than kept because it may be the very element or unit just freed.
  // ListAllSubUnits then fills AllSubUnits again from what the stack still holds, and the emptied
  // UnitList is filled again by BuildUnitList before SelUnqUnit reads it.
  G->Leader = nullptr;
  G->LeaderValid = 0;
  G->PathfinderUnits.clear();
  G->ListAllSubUnits();
  if (G->Faction) G->Faction->UnitList.clear();
}

std::string RegionNameOf(TRegion* View) { return View ? View->GetName() : std::string(); }

}  // namespace

// Moves the whole selection to where a unit stands: unit, then its stack, then the stack's
// faction, then that faction's own view of the region. With no unit or no stack it stops early, so
// the faction and region selected before stay. Append adds the region to RegList; SelectSubUnits
// passes false because it builds that list itself.
void TScriptEngine::SelectAroundUnit(TUnit* Unit, bool Append) {
  SetUnitSel(Unit);
  TGroup* G = Unit ? Unit->GetGroup() : nullptr;
  SetGroupSel(G);
  if (!G) return;
  FactionSel = G->Faction;
  // A stack without a faction, or one that stands outside the map regions, gives no view, and the
  // region selection is then cleared.
  TRegion* View = FactionSel && IsMapRegion(G->StartSubSpace) ? FactionSel->Regions.Fetch(G->StartSubSpace, true)
                                                              : nullptr;
  SetRegionSel(View);
  if (Append && View) RegList.AddInt(View->UID);
}

// ---- stacks and units ---------------------------------------------------------------------

namespace {

// A UID parameter: an integer, else the first value bound to the name (-1 when none).
int32_t UIDOrBound(const TScriptEngine& E, const std::string& P) {
  // Text that looks like an integer but cannot be converted falls through to the bound names, as a
  // plain name does.
  int32_t V = -1;
  if (IsInteger(P) && TryStrToInt(P, V, -1)) return V;
  return E.GetBindValue(P);
}

}  // namespace

// Each parameter replaces the selection made by the one before, so the last one handled decides:
// with UIDs 5 and 7 the stack 7 ends up selected. Stacks are looked up in the selected faction
// only. The return value is the number of errors.
int32_t TScriptEngine::SelectGroup(TStringList& Params) {
  if (!FactionSel) {
    AddReportLine({"=> SelectGroups, at least one faction must be selected"});
    return 1;
  }
  int32_t Errors = 0, Last = 0;
  for (int32_t I = 0; I < Params.Count(); ++I) {
    // When Spend refuses, the loop ends and the selection stays at the last UID handled.
    if (!Spend(1)) break;
    Last = UIDOrBound(*this, Params[I]);
    SetGroupSel(FactionSel->GetGroupByUID(Last, true));
  }
  if (TGroup* G = GroupSel()) {
    AddReportLine({"SelectGroups, 1 Group selected:", G->GetName()});
  } else {
    AddReportLine({"=> SelectGroups, no groups selected, criteria: ", Last});
    ++Errors;
  }
  if (Params.Empty()) {
    AddReportLine({"=> SelectGroups, no valid parameter"});
    ++Errors;
  }
  return Errors;
}

// Works as SelectGroup does, but looks the UIDs up inside the selected stack. A UID that is not
// found clears the unit selection and is reported, yet only the final state counts as an error:
// with 3 missing and then 9 found, unit 9 is selected and the result is 0.
int32_t TScriptEngine::SelectUnit(TStringList& Params) {
  TGroup* G = GroupSel();
  if (!G) {
    AddReportLine({"=> SelectUnits, at least one group must be selected"});
    return 1;
  }
  int32_t Errors = 0, Last = 0;
  for (int32_t I = 0; I < Params.Count(); ++I) {
    if (!Spend(1)) break;
    Last = UIDOrBound(*this, Params[I]);
    TUnit* U = G->GetUnitByUID(Last, true);
    // A UID of the script that the stack does not hold is the script's fault, told here.
    if (!U) AddReportLine({"SelectUnits, the unit of UID", Last, "was not found in the group"});
    SetUnitSel(U);
  }
  if (TUnit* U = UnitSel()) {
    AddReportLine({"SelectUnits, 1 Unit selected:", U->GetName()});
  } else {
    AddReportLine({"=> SelectUnits, no units selected, criteria: ", Last});
    ++Errors;
  }
  if (Params.Empty()) {
    AddReportLine({"=> SelectUnits, no valid parameter"});
    ++Errors;
  }
  return Errors;
}

// Goes once through the stacks of the selected faction and keeps the one with the highest value,
// which is its element count or, with CPCount, the command points it needs. The winner, its region
// and all its elements become the selection. Finding no stack is not an error.
int32_t TScriptEngine::SelMostNumGroup(TStringList& Params) {
  if (!FactionSel) {
    AddReportLine({"=> Select Most Numerous Group: No faction selected"});
    return 1;
  }
  // Tested before the selections are cleared below, so that the stack already selected survives
  // the skipped command.
  if (Has("NoSelGroup", Params) && GroupSel()) {
    AddReportLine({"[Warning] Select Most Numerous Group: Evaluation skipped, NoSelGroup parameter & a group is "
                   "already selected"});
    return 0;
  }
  SetGroupSel(nullptr);
  SetRegionSel(nullptr);
  const TArea* Area = nullptr;
  const std::string AreaParam = FindParam("Area", Params);
  if (!AreaParam.empty()) {
    // SplitParamWords puts its result in the shared member Words, with the option at 0 and its
    // value at 1. The value has to be read before the next split overwrites it.
    SplitParamWords(AreaParam);
    int32_t UID = 0;
    if (!IsInteger(Words[1]) || !TryStrToInt(Words[1], UID, -1)) {
      AddReportLine({"=> Select Most Numerous Group: Area parameter but invalid Area UID (check alias)."});
      return 1;
    }
    // A UID of -1 sets no limit: Area stays null and the stacks of all regions compete.
    if (UID != -1) {
      // An area that does not exist is searched in no way.
      Area = Areas ? Areas->Get(UID) : nullptr;
      if (!Area) {
        AddReportLine({"=> Select Most Numerous Group: Unknown Area, UID:", UID});
        return 1;
      }
    }
  }
  const bool CPCount = Has("CPCount", Params), EvenFixed = Has("EvenFixed", Params);
  const std::string TagParam = FindParam("RestrictToThisTag", Params);
  std::string Tag;
  if (!TagParam.empty()) {
    SplitParamWords(TagParam);
    Tag = Words[1];
  }
  TFaction& F = *FactionSel;
  TGroup* Best = nullptr;
  int64_t BestValue = -1;
  for (int32_t I = 0; I < F.Groups.Count(); ++I) {
    TGroup* G = F.Groups.Get(I);
    // The cost grows with the units of the stack. When it is refused, the best stack found so far
    // is still selected.
    if (!Spend(1 + G->Count())) break;
    if (Area && !Area->HasRegion(G->StartSubSpace)) continue;
    if (!EvenFixed && G->IsFixedOrStatic(true, 0)) continue;
    // The half is rounded down: a stack of 5 elements passes with 2 of the wanted nation, since 5
    // / 2 is 2.
    if (!TagParam.empty() && G->CountSubUnitsOfNation(Tag) < G->GetSubUnitCount() / 2) continue;
    const int64_t Value = CPCount ? G->GetCmdPointsNeeded() : G->GetSubUnitCount();
    // The comparison is strict, so of two stacks with 12 elements each the first in the faction's
    // list wins. Starting from -1 lets even a stack of value 0 be chosen.
    if (Value > BestValue) {
      Best = G;
      BestValue = Value;
    }
  }
  if (!Best) return 0;
  SetGroupSel(Best);
  TRegion* View = IsMapRegion(Best->StartSubSpace) ? F.Regions.Fetch(Best->StartSubSpace, true) : nullptr;
  SetRegionSel(View);
  if (View) RegList.AddInt(View->UID);
  Best->ListAllSubUnits();
  // The element list is replaced, not extended, and holds references instead of pointers, so it
  // can outlive the elements. RemoveSubUnits can work from it afterwards.
  SubUnitSelList.clear();
  for (TSubUnit* E : Best->AllSubUnits) SubUnitSelList.push_back(RefOf(E));
  AddReportLine({"Select Most Numerous Group:", Best->UID, Best->GetName(), "in", Best->StartSubSpace,
                 RegionNameOf(View)});
  return 0;
}

// Searches in two passes: first for a unit whose creation name matches, in all the factions
// searched, and only then for an element of that name, whose unit is selected with it. A name that
// is not found returns 0 and, inside a conditions block, makes the conditions false.
int32_t TScriptEngine::SelUnqUnit(TStringList& Params) {
  if (Params.Count() < 1 || Params.Count() > 4) {
    AddReportLine({"=> Select Unique Unit command, need to have a unique name as an argument & Optionnaly a search "
                   "mode. Syntax: SelUnqUnit = Name [;CondSkip][;OnlyUnfixed][;OnlyFixed] [;RestrictFac]"});
    return 1;
  }
  if ((Has("NoSelGroup", Params) || Has("CondSkip", Params)) && GroupSel()) {
    AddReportLine({"[Warning] Select Unique unit: Evaluation skipped, NoSelGroup/CondSkip parameter & a group is "
                   "already selected"});
    return 0;
  }
  // FactionSel is left alone here, because RestrictFac reads it below to know which faction to
  // search. RegList is emptied so that the region SelectAroundUnit appends is its only entry.
  SetSubUnitSel(nullptr);
  SetUnitSel(nullptr);
  SetGroupSel(nullptr);
  SetRegionSel(nullptr);
  RegList.Clear();
  const std::string Name = Trim(Params[0]);
  const bool OnlyFixed = Has("OnlyFixed", Params), OnlyUnfixed = Has("OnlyUnfixed", Params);
  const bool Restrict = Has("RestrictFac", Params);
  // Giving both options lets nothing through: a fixed unit fails OnlyUnfixed and an unfixed one
  // fails OnlyFixed.
  auto Passes = [&](const TUnit* U) { return !(OnlyFixed && !U->IsFixed()) && !(OnlyUnfixed && U->IsFixed()); };
  std::vector<TFaction*> Searched;
  if (Restrict) {
    if (FactionSel) Searched.push_back(FactionSel);
  } else if (Owner) {
    for (int32_t I = 0; I < Owner->Factions->Count(); ++I) Searched.push_back(Owner->Factions->Get(I));
  }
  for (TFaction* F : Searched) {
    F->BuildUnitList(0, -1);
    // The loop walks a copy, since UnitList is a working list of the faction that other steps
    // clear or build again.
    const std::vector<TUnit*> Units = F->UnitList;
    if (!Spend(1 + static_cast<int64_t>(Units.size()))) break;
    // Walked from the end, so when two units of a faction share the creation name, the one listed
    // last is taken.
    for (auto It = Units.rbegin(); It != Units.rend(); ++It) {
      TUnit* U = *It;
      // Compares the creation name and not the name shown by GetName, which is what RemoveUnqUnit
      // compares.
      if (!Passes(U) || Trim(U->CreationName) != Name) continue;
      SelectAroundUnit(U, true);
      AddReportLine({"Select Unique Unit, found:", FactionSel ? FactionSel->GetName() : std::string(),
                     U->GetGroup()->GetName(), U->GetName(), "in", RegionNameOf(RegionSel())});
      return 0;
    }
  }
  // The lookup gives one element per faction. If its unit does not pass the fixed or unfixed
  // filter, the search goes on with the next faction.
  for (TFaction* F : Searched) {
    if (!Spend(1 + F->Groups.Count())) break;
    TSubUnit* E = F->GetSubUnitByName(Name, true);
    TUnit* U = E ? E->GetUnit() : nullptr;
    if (!U || !U->GetGroup() || !Passes(U)) continue;
    SetSubUnitSel(E);
    SelectAroundUnit(U, true);
    AddReportLine({"Select Unique unit:", "found into a unit as a sub unit of name:", Name,
                   FactionSel ? FactionSel->GetName() : std::string(), U->GetGroup()->GetName(), U->GetName(), "in",
                   RegionNameOf(RegionSel())});
    return 0;
  }
  AddReportLine({"Select Unique unit:", Name, " not found"});
  if (InConditions) {
    CondState = 1;
    AddReportLine({"We were in Conditions block, Conditions are now False."});
  }
  return 0;
}

// Selects one unit at random among those the selected faction has in the area. Only the unit
// selection changes; the stack and region selections stay as they were.
int32_t TScriptEngine::SelUnitsInArea(TStringList& Params) {
  if (!FactionSel) {
    AddReportLine({"=> SelectUnitInArea, at least one faction must be selected"});
    return 1;
  }
  if (Params.Count() != 3) {
    AddReportLine({"=> SelectUnitInArea, erroneous number of params", Params.Count(),
                   "Syntax: SelUnitsInArea AreaUID [; SubTypeUID][; HomeAreaUID]"});
    return 1;
  }
  int32_t UID = -1;
  // A negative UID is refused, unlike in SelMostNumGroup, where -1 stands for no limit.
  if (!IsInteger(Params[0]) || !TryStrToInt(Params[0], UID, -1) || UID < 0) {
    AddReportLine({"=> SelectUnitInArea, First parameter must be an area UID"});
    return 1;
  }
  // Under FullDebug the command stops here with an error, so the script's writer notices it;
  // otherwise it still runs.
  if (FullDebug) {
    AddReportLine({"=> SelectUnitInArea, This command is deprecated, use PickUnit"});
    return 1;
  }
  const TArea* Area = Areas ? Areas->Get(UID) : nullptr;
  if (!Area) {
    AddReportLine({"=> SelectUnitInArea, Unknown Area, UID:", UID});
    return 1;
  }
  const int32_t SubType = StrToIntSafe(Params[1], true, 0);
  TFaction& F = *FactionSel;
  // The bag holds unit UIDs, each added with the same weight of 1. Three matching units in one
  // region and one in another therefore have equal chances, however they are spread. A subtype of
  // -1 accepts every unit.
  TRandomBag Bag;
  for (int32_t I = 0; I < Area->GetRegionCount(); ++I) {
    if (!Spend(1)) break;
    TRegion* View = F.Regions.Find(Area->GetRegion(I));
    if (!View) continue;
    for (TGroup* G : View->RegionGroups)
      for (const auto& U : *G)
        if (SubType == -1 || U->GetSubTypeCached() == SubType) Bag.Add(U->UID, 1, false);
  }
  // With no matching unit the earlier unit selection stays, and no error is counted.
  if (Bag.Count() == 0) return 0;
  TUnit* U = F.GetUnitByUID(Bag.Draw(false, false), true);
  SetUnitSel(U);
  if (U) AddReportLine({"SelectUnitInArea,", U->GetName(), "selected"});
  return 0;
}

// Frees the selected unit and brings its stack, the selections and the region up to date. Having
// nothing selected only gives a warning. Afterwards the stack and its region are selected, or the
// region alone when the unit was the stack's last.
int32_t TScriptEngine::RemoveCuUnit(TStringList& Params) {
  if (!Params.Empty()) AddReportLine({"[Warning] Remove Current Unit: There is no argument in this command."});
  TUnit* U = UnitSel();
  if (!U || !U->GetGroup()) {
    AddReportLine({"[Warning] Remove Current Unit: No Selected unit."});
    return 0;
  }
  // The label and the stack pointer are taken now, because the unit can no longer be read once it
  // is freed.
  const std::string Label = U->GetName() + " (InternalName: " + U->CreationName + ")";
  TGroup* G = U->GetGroup();
  G->RemoveAndFreeUnit(U);
  SetUnitSel(nullptr);
  // Has to come before Update and KillGroup, so that neither meets a leader or list entry that
  // points at the freed unit.
  ForgetFreed(G);
  FactionSel = G->Faction;
  // Read before KillGroup, since the stack may be gone when the region is refreshed below.
  const int32_t Region = G->StartSubSpace;
  SetRegionSel(FactionSel && IsMapRegion(Region) ? FactionSel->Regions.Fetch(Region, true) : nullptr);
  if (G->Count() > 0) {
    G->Update(updMove);
    SetGroupSel(G);
  } else {
    SetGroupSel(nullptr);
    if (FactionSel) FactionSel->KillGroup(G, false);
  }
  // Done last, so that the region's common record is refreshed from the final state, with the
  // stack reduced or gone.
  if (Owner && Owner->RegionCmns && IsMapRegion(Region)) Owner->RegionCmns->Update(Region, 16);
  AddReportLine({"Unit ", Label, "removed from play."});
  return 0;
}

// Acts on the first match in the selected faction and then stops. Each unit in turn is tested for
// its own name, then for elements combined into it under that name, so an early unit holding such
// elements is taken before a later unit that bears the name itself.
int32_t TScriptEngine::RemoveUnqUnit(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 1) {
    AddReportLine({"[Warning] Remove Unique Unit: Need exactly one argument in this command. Syntax is RemoveUnqUnit "
                   "= UnitName or RemUnqUnit = UnitName"});
    ++Errors;
    // With too many arguments the error is counted, but the first one is still used as the name.
    if (Params.Empty()) return Errors;
  }
  if (!FactionSel) {
    AddReportLine({"[Warning] Remove Unique Unit: No Selected Faction."});
    return Errors + 1;
  }
  const std::string& Name = Params[0];
  TFaction& F = *FactionSel;
  // The stack after a removal: refreshed while it holds units, else freed; then its region.
  auto Settle = [&](TGroup* G) {
    // Kept in a local because KillGroup below may free the stack before its region is refreshed.
    const int32_t Region = G->StartSubSpace;
    ForgetFreed(G);
    if (G->Count() > 0) {
      G->Update(updMove);
    } else {
      if (GroupSel() == G) SetGroupSel(nullptr);
      F.KillGroup(G, false);
    }
    if (Owner && Owner->RegionCmns && IsMapRegion(Region)) Owner->RegionCmns->Update(Region, 16);
  };
  try {
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!Spend(1 + G->Count())) break;
      const int32_t Region = G->StartSubSpace;
      TRegion* View = IsMapRegion(Region) ? F.Regions.Fetch(Region, true) : nullptr;
      for (int32_t J = 0; J < G->Count(); ++J) {
        TUnit* U = G->Get(J);
        if (U->GetName() == Name) {
          SetGroupSel(G);
          SetRegionSel(View);
          // Compared while the unit still exists; after the next line its pointer may not be used.
          if (UnitSel() == U) SetUnitSel(nullptr);
          G->RemoveAndFreeUnit(U);
          AddReportLine({"RemoveUnqUnit, operation done on ", Name, "in region", RegionNameOf(View),
                         "Removed entirely the unit."});
          Settle(G);
          // Leaving at once is needed: Settle may have freed the stack and changed F.Groups, so
          // neither loop could go on.
          return Errors;
        }
        // Kept to tell how many elements went: 6 before and 4 after are reported as 2 removed.
        const int32_t Before = U->Count();
        if (!U->RemoveCombinedByName(Name)) continue;
        AddReportLine({"RemoveUnqUnit, operation done on ", Name, "in region", RegionNameOf(View), "Removed",
                       Before - U->Count(), "SUs within the unit."});
        SetUnitSel(U);
        SetGroupSel(G);
        SetRegionSel(View);
        // A unit that lost its last element is freed as well, and Settle then does the same for a
        // stack left without units.
        if (U->Count() == 0) {
          G->RemoveAndFreeUnit(U);
          SetUnitSel(nullptr);
        }
        Settle(G);
        return Errors;
      }
    }
  } catch (const std::exception& E) {
    // An exception is logged, more severely under FullDebug, but does not add to the errors
    // returned.
    Log({"RemoveUnqUnit", E.what()}, FullDebug ? sevError : sevReport, true, false, 0);
  }
  return Errors;
}

// ---- elements -----------------------------------------------------------------------------

namespace {

// The values of an option: the words after it in its parameter (none when it is absent).
std::vector<std::string> OptionWords(TScriptEngine& E, const std::string& Option, const TStringList& Params,
                                     bool& Present) {
  // For a parameter "Families 3 7" the result is 3 and 7. Present tells an option given without
  // values from one that is absent, as both return an empty list. The words are copied out because
  // the next call splits into the same E.Words.
  std::vector<std::string> R;
  const std::string P = TScriptEngine::FindParam(Option, Params);
  Present = !P.empty();
  if (!Present) return R;
  E.SplitParamWords(P);
  for (size_t I = 1; I < E.Words.size() && !E.Words[I].empty(); ++I) R.push_back(E.Words[I]);
  return R;
}

}  // namespace

// Collects the elements that pass all the given filters. RegList serves twice: first it holds the
// regions to search, then Close replaces them with the regions where elements were found. Once the
// lists are cleared, every exit goes through Close, so they agree even after an error.
int32_t TScriptEngine::SelectSubUnits(TStringList& Params) {
  if (!FactionSel) {
    AddReportLine({"=> SelectSubUnits, no faction selected"});
    return 1;
  }
  TFaction& F = *FactionSel;
  SubUnitSelList.clear();
  RegList.Clear();
  int32_t Errors = 0;
  std::vector<TSubUnit*> Selected;
  auto Close = [&]() {
    // The last element found becomes the current one, with its unit, stack, faction and region. If
    // nothing was found, those selections stay as they were.
    if (!Selected.empty()) {
      TSubUnit* Last = Selected.back();
      SetSubUnitSel(Last);
      SelectAroundUnit(Last->GetUnit(), false);
    }
    RegList.Clear();
    // The elements of a stack come one after another: only a change of region is looked up,
    // in a sorted list of the regions seen (a tree's node for each cost more than the search).
    std::vector<int32_t> Seen;
    int32_t Prev = 0;
    bool Any = false;
    for (TSubUnit* E : Selected) {
      const int32_t R = E->GetRegionUID();
      // For elements in regions 40, 40, 12, 40 the second is skipped by Prev and the last is found
      // in Seen, so RegList gets 40 and 12, in the order first met.
      if (Any && R == Prev) continue;
      Any = true;
      Prev = R;
      const auto At = std::lower_bound(Seen.begin(), Seen.end(), R);
      if (At != Seen.end() && *At == R) continue;
      Seen.insert(At, R);
      RegList.AddInt(R);
    }
    AddReportLine({"SelectSubUnits finished", "Regions Selected:", RegList.Count(), "SubUnits Selected:",
                   static_cast<int32_t>(SubUnitSelList.size())});
    return Errors;
  };
  auto Fail = [&](const char* Text) {
    AddReportLine({Text});
    ++Errors;
    return Close();
  };
  bool Present = false;
  // The regions searched.
  std::vector<std::string> W = OptionWords(*this, "Area", Params, Present);
  // Region is looked at only when Area is absent; with neither, RegList stays empty and the whole
  // faction is searched.
  if (Present) {
    if (W.empty()) return Fail("=> SelectSubUnits, Area specified but no Area UID");
    const int32_t UID = StrToIntSafe(W[0], true, 0);
    const TArea* Area = Areas ? Areas->Get(UID) : nullptr;
    if (!Area) {
      AddReportLine({"=> SelectSubUnits, Unknown Area, UID:", UID});
      ++Errors;
      return Close();
    }
    for (int32_t I = 0; I < Area->GetRegionCount(); ++I) RegList.AddInt(Area->GetRegion(I));
  } else {
    W = OptionWords(*this, "Region", Params, Present);
    if (Present) {
      if (W.empty()) return Fail("=> SelectSubUnits, Region specified but no Region UID");
      RegList.AddInt(StrToIntSafe(W[0], true, 0));
    }
  }
  // The filters.
  bool ByFamilies = false, ByModels = false, All = true;
  std::vector<int32_t> Values;
  std::vector<std::string> FamilyWords = OptionWords(*this, "Families", Params, ByFamilies);
  std::vector<std::string> ModelWords = OptionWords(*this, "Models", Params, ByModels);
  if (ByFamilies && ByModels) return Fail("=> SelectSubUnits, You must select either by Families or by Models.");
  if (ByFamilies || ByModels) {
    All = false;
    for (const std::string& X : ByFamilies ? FamilyWords : ModelWords) {
      const int32_t V = StrToIntSafe(X, true, 0);
      // A value of -1 lifts the filter whatever other values stand beside it.
      if (V == -1) {
        All = true;
        break;
      }
      Values.push_back(V);
    }
  }
  // Any only takes the presence flag, which is not used for these options: an empty list of tags,
  // attributes or domains filters nothing.
  bool Any = false;
  std::vector<std::string> Tags = OptionWords(*this, "FactionTags", Params, Any);
  for (std::string& T : Tags) T = UpperCase(T);
  const std::vector<std::string> Attributes = OptionWords(*this, "Attributes", Params, Any);
  std::vector<int32_t> Domains;
  for (const std::string& X : OptionWords(*this, "Domains", Params, Any)) {
    const int32_t V = StrToIntSafe(X, true, -1);
    if (V >= 0 && V <= 2) Domains.push_back(V);
  }
  bool ByName = false;
  std::string Unique;
  // The option was split at its words, so a name of several words is put together again with
  // single spaces.
  for (const std::string& X : OptionWords(*this, "UniqueName", Params, ByName)) Unique += (Unique.empty() ? "" : " ") + X;
  const bool OnlyFixed = Has("OnlyFixed", Params), OnlyNotFixed = Has("OnlyNotFixed", Params);
  const bool Enemy = Has("Enemy", Params), FriendOnly = Has("FriendOnly", Params),
             FriendAndSelf = Has("FriendAndSelf", Params);
  if (OnlyFixed && OnlyNotFixed)
    return Fail("=> SelectSubUnits, OnlyFixed/OnlyNotFixed: Please select something remotely possible.");
  // Counts how many of the three relation options are given. More than one is refused, and so is
  // even one without a region to search.
  const int32_t Relations = int32_t{Enemy} + int32_t{FriendOnly} + int32_t{FriendAndSelf};
  if (Relations > 0 && RegList.Count() == 0)
    return Fail("=> SelectSubUnits, You can only select an area with Enemy/FriendOnly/FriendAndSelf.");
  if (Relations > 1) return Fail("=> SelectSubUnits, Enemy/FriendOnly/FriendAndSelf: Please select something not absurd.");

  // The stacks searched.
  std::vector<TGroup*> Groups;
  // Without a relation option only the selected faction's own stacks are searched, and an empty
  // set of regions lets all of them through. With one, the stacks come from the regions' common
  // records, which hold those of other factions too.
  if (RegList.Count() == 0 || Relations == 0) {
    std::set<int32_t> In;
    for (int32_t I = 0; I < RegList.Count(); ++I) In.insert(RegList.GetInt(I));
    for (int32_t I = 0; I < F.Groups.Count(); ++I)
      if (In.empty() || In.count(F.Groups.Get(I)->StartSubSpace)) Groups.push_back(F.Groups.Get(I));
  } else if (Owner && Owner->RegionCmns) {
    for (int32_t I = 0; I < RegList.Count(); ++I) {
      const int32_t R = RegList.GetInt(I);
      if (!IsMapRegion(R) || !Spend(1)) continue;
      for (TGroup* G : Owner->RegionCmns->Get(R)->Groups) {
        // Without Enemy the stack must belong to an ally. The faction's own stacks are left out
        // for FriendOnly; for FriendAndSelf they pass if IsAllyUID accepts the faction's own UID.
        const bool Pass = Enemy ? F.IsEnemyUID(G->FactionUID)
                                : F.IsAllyUID(G->FactionUID) && (FriendAndSelf || G->FactionUID != F.UID);
        if (Pass) Groups.push_back(G);
      }
    }
  }
  scriptreport::TLine Line(*this);
  // A copy of each stack's list, in storage kept from one stack to the next.
  std::vector<TSubUnit*> Elements;
  for (TGroup* G : Groups) {
    G->ListAllSubUnits();
    Elements.assign(G->AllSubUnits.begin(), G->AllSubUnits.end());
    // When the cost is refused the search ends, and what was selected so far is kept and reported.
    if (!Spend(1 + static_cast<int64_t>(Elements.size()))) break;
    for (TSubUnit* E : Elements) {
      const TModel* M = E->GetModel();
      TUnit* U = E->GetUnit();
      // The filters below read both the model and the unit, so an element lacking either is passed
      // over.
      if (!M || !U) continue;
      // An element has to pass every filter given, but within one filter a single matching value
      // is enough.
      if (!Tags.empty() && std::find(Tags.begin(), Tags.end(), UpperCase(M->NationTag)) == Tags.end()) continue;
      if (!Attributes.empty() &&
          std::none_of(Attributes.begin(), Attributes.end(), [E](const std::string& A) { return E->HasAttribute(A); }))
        continue;
      if (!Domains.empty() && std::find(Domains.begin(), Domains.end(), E->GetDomain()) == Domains.end()) continue;
      if ((OnlyFixed && !U->IsFixed()) || (OnlyNotFixed && U->IsFixed())) continue;
      if (ByName && !SameText(E->GetName(), Unique)) continue;
      if (!All && std::find(Values.begin(), Values.end(), ByFamilies ? M->Family : M->UID) == Values.end()) continue;
      Selected.push_back(E);
      // The plain pointers in Selected serve only until Close returns, with nothing freed in
      // between; the references are what later commands use.
      SubUnitSelList.push_back(RefOf(E));
      (Line << "SelectSubUnits" << E->UID << E->GetName() << "added, List Count now at:"
            << static_cast<int32_t>(SubUnitSelList.size()))
          .Add();
    }
  }
  return Close();
}

// Looks for an element by name in all factions, optionally within an area or region. Unlike
// SelUnqUnit it clears the faction selection too, so after a search that finds nothing no faction
// is selected.
int32_t TScriptEngine::SelUnqSubUnit(TStringList& Params) {
  if (Params.Count() < 1 || Params.Count() > 3) {
    AddReportLine({"=> Select Unique Sub Unit command, Syntax is : SelUnqSubUnit = Name [;Region RgnUID] [;Area "
                   "AreaUID] [;CondSkip or NoSelGroup]"});
    return 1;
  }
  if ((Has("NoSelGroup", Params) || Has("CondSkip", Params)) && GroupSel()) {
    AddReportLine({"[Warning] Select Unique Sub unit: Evaluation skipped, NoSelGroup/CondSkip parameter & a group is "
                   "already selected"});
    return 0;
  }
  SetSubUnitSel(nullptr);
  SetUnitSel(nullptr);
  SetGroupSel(nullptr);
  FactionSel = nullptr;
  SetRegionSel(nullptr);
  RegList.Clear();
  const std::string Name = Trim(Params[0]);
  // Kept apart from Search, so that an area without regions matches nothing instead of counting as
  // no limit.
  bool Limited = false;
  std::set<int32_t> Search;
  bool Present = false;
  std::vector<std::string> W = OptionWords(*this, "Area", Params, Present);
  if (Present) {
    if (W.empty()) {
      AddReportLine({"=> SelUnqSubUnit, Area specified but no Area UID"});
      return 1;
    }
    const int32_t UID = StrToIntSafe(W[0], true, 0);
    const TArea* Area = Areas ? Areas->Get(UID) : nullptr;
    if (!Area) {
      AddReportLine({"=> SelUnqSubUnit, Unknown Area, UID:", UID});
      return 1;
    }
    Limited = true;
    for (int32_t I = 0; I < Area->GetRegionCount(); ++I) Search.insert(Area->GetRegion(I));
  } else {
    W = OptionWords(*this, "Region", Params, Present);
    if (Present) {
      if (W.empty()) {
        AddReportLine({"=> SelectSubUnits, Region specified but no Region UID"});
        return 1;
      }
      Limited = true;
      Search.insert(StrToIntSafe(W[0], true, 0));
    }
  }
  auto LimitLine = [&]() {
    if (Limited)
      AddReportLine({"Search was limited to", static_cast<int32_t>(Search.size()),
                     Search.size() == 1 ? "region." : "regions."});
  };
  const int32_t Factions = Owner ? Owner->Factions->Count() : 0;
  for (int32_t I = 0; I < Factions; ++I) {
    TFaction* F = Owner->Factions->Get(I);
    if (!Spend(1 + F->Groups.Count())) break;
    TSubUnit* E = F->GetSubUnitByName(Name, true);
    TUnit* U = E ? E->GetUnit() : nullptr;
    if (!U || !U->GetGroup()) continue;
    // A faction's match outside the wanted regions does not end the search; the next faction is
    // tried.
    if (Limited && !Search.count(E->GetRegionUID())) continue;
    SetSubUnitSel(E);
    SelectAroundUnit(U, true);
    // Added to the list without clearing it, so several of these commands in a row gather elements
    // that RemoveSubUnits can then remove together.
    SubUnitSelList.push_back(RefOf(E));
    LimitLine();
    AddReportLine({"Select Unique sub unit, found:", FactionSel ? FactionSel->GetName() : std::string(),
                   U->GetGroup()->GetName(), U->GetName(), E->GetName(), "in", RegionNameOf(RegionSel())});
    return 0;
  }
  LimitLine();
  AddReportLine({"Select Unique SubUnit:", Name, " not found", Limited ? "in the region(s) list." : "on map"});
  if (InConditions) {
    CondState = 1;
    AddReportLine({"We were in Conditions block, Conditions are now False."});
  }
  return 0;
}

// Removes one element, then its unit if that is left empty, then the stack if that is left empty.
// Label receives a description for the report and is not touched when the element has no stack.
void TScriptEngine::RemoveSubUnitObject(TSubUnit* Element, std::string& Label) {
  TUnit* U = Element->GetUnit();
  TGroup* G = U ? U->GetGroup() : nullptr;
  if (!G) return;
  // Comes before the label is built, because the label takes the region's name from the region
  // selected here.
  SelectAroundUnit(U, false);
  TFaction* F = G->Faction;
  const int32_t Region = G->StartSubSpace;
  Label = Element->GetName() + " Unit: " + U->GetName() + " Group: " + G->GetName() +
          " Faction: " + (F ? F->GetName() : std::string()) + " in region: " + RegionNameOf(RegionSel());
  const int32_t At = U->IndexOfSubUnit(Element);
  if (At < 0) return;
  auto& All = G->AllSubUnits;
  // The element leaves the stack's list before Delete, so that the list holds no pointer to it
  // while the unit changes.
  All.erase(std::remove(All.begin(), All.end(), Element), All.end());
  U->Delete(At);
  SetSubUnitSel(nullptr);
  if (U->Count() == 0) {
    G->RemoveAndFreeUnit(U);
    SetUnitSel(nullptr);
  }
  ForgetFreed(G);
  if (G->Count() > 0) {
    G->Update(updMove);
  } else {
    SetGroupSel(nullptr);
    if (F) F->KillGroup(G, false);
  }
  if (Owner && Owner->RegionCmns && IsMapRegion(Region)) Owner->RegionCmns->Update(Region, 16);
}

// An element that is no longer there counts as no selection and gives a warning. Exceptions are
// caught here, so when RemoveSubUnits calls this for each entry, one failure does not stop the
// rest.
int32_t TScriptEngine::RemoveCuSubUnit(TStringList& Params) {
  if (!Params.Empty() && Params[0] != "NULL")
    AddReportLine({"[Warning] Remove Current Sub Unit: There is no need for an argument in this command. Syntax is "
                   "RemoveCuSubUnit"});
  TSubUnit* E = SubUnitSel();
  if (!E) {
    AddReportLine({"[Warning] RemoveCuSubUnit: No Selected SubUnit, skipping."});
    return 0;
  }
  try {
    std::string Label;
    RemoveSubUnitObject(E, Label);
    AddReportLine({"RemoveCuSubUnit, operation done on " + Label});
  } catch (const std::exception& X) {
    Log({"RemoveCuSubUnit", X.what()}, FullDebug ? sevError : sevReport, true, false, 0);
  }
  return 0;
}

int32_t TScriptEngine::RemoveSubUnits(TStringList& Params) {
  if (!Params.Empty())
    AddReportLine({"[Warning] Remove Sub Units: There is no need for an argument in this command, the list of "
                   "currently selected SUs will be used. Syntax is RemoveSubUnits"});
  if (SubUnitSelList.empty()) {
    AddReportLine({"[Warning] Remove Sub Units: Empty List."});
    return 0;
  }
  try {
    // An entry freed since it was selected (or named twice) reads as none and is skipped.
    const std::vector<TForceRef> List = SubUnitSelList;
    for (const TForceRef& Ref : List) {
      if (!Spend(1)) break;
      // The stored reference is set directly; RemoveCuSubUnit then resolves it through SubUnitSel.
      FSubUnitSel = Ref;
      RemoveCuSubUnit(Params);
    }
    // The list is emptied even when Spend ended the loop early: the elements not reached stay in
    // play but are no longer selected. The faction selection is not reset.
    SubUnitSelList.clear();
    SetUnitSel(nullptr);
    SetGroupSel(nullptr);
    SetRegionSel(nullptr);
  } catch (const std::exception& X) {
    Log({"RemoveSubUnits", X.what()}, FullDebug ? sevError : sevReport, true, false, 0);
  }
  return 0;
}
