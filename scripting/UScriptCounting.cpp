// Counting and unit conditions: units of a sub-type or of a definition counted over a region,
// an area or the map and compared with a number or a dice roll; areas and victory points held
// stored in script variables; one named unit found anywhere; a random unit picked.
#include <bitset>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

using scriptfac::Num;

// The area of that UID; nil when the map has none (no report from the list).
const TArea* AreaOf(int32_t UID) {
  // The bounds test comes before Get, so a UID out of range or a missing area list gives null
  // instead of reaching the list.
  return Areas && UID >= 0 && UID < Areas->Count() ? Areas->Get(UID) : nullptr;
}

// The count compared as the operator says; Tested false when the operator makes no test.
// CountUnits knows no "<" and ">". Words: the report's three values.
struct TCountTest {
  bool Tested = false;
  // This is still true when no test was made, so callers must look at Tested before reading it.
  bool Holds = true;
  TLogValues Words;
};

// Strict lets "<" and ">" through: CountUnitDef passes true and CountUnits false. Without it those
// two operators fall to the last branch and come back untested, like a misspelt one.
TCountTest TestCount(const std::string& Op, int32_t Count, int32_t Value, bool Strict) {
  TCountTest T;
  T.Tested = true;
  if (Op == "=") {
    T.Holds = Count == Value;
    // Here the wanted value is named first and the count last; the other comparisons put the count
    // first.
    T.Words = {Value, "equal to", Count};
  } else if (Op == "<=") {
    T.Holds = Count <= Value;
    T.Words = {Count, "at most equal to", Value};
  } else if (Op == ">=") {
    T.Holds = Count >= Value;
    T.Words = {Count, "at least equal to", Value};
  } else if (Op == "<" && Strict) {
    T.Holds = Count < Value;
    T.Words = {Count, "lower than", Value};
  } else if (Op == ">" && Strict) {
    T.Holds = Count > Value;
    T.Words = {Count, "greater than", Value};
  } else if (Op == "DICE") {
    // A die of fewer than one face is read as one face: the roll is then always 1.
    const int32_t Roll = Dice(Value < 1 ? 1 : Value);
    // The roll must beat the count strictly, so larger counts make the condition harder to meet.
    // With Value 6 and a count of 4, rolls of 5 and 6 hold; a count of 6 or more cannot be beaten.
    T.Holds = Roll > Count;
    T.Words = {Count, "vs Dice Roll of ", Roll};
  } else {
    T.Tested = false;
  }
  return T;
}

}  // namespace

// ---- CountCtrlAreas, CountVP ------------------------------------------------------------------

int32_t TScriptEngine::CountCtrlAreas(TStringList& Params) {
  // The first parameter names the variable that receives the result, and each later one is an area
  // UID. A missing faction and a bad variable are both reported before the command gives up, while
  // too few parameters end it at once.
  int32_t Errors = 0;
  if (!FactionSel) {
    AddReportLine({"=> Count Controlled Areas: No faction selected"});
    ++Errors;
  }
  if (Params.Count() <= 1) {
    AddReportLine({"=> Count Controlled Areas: Need the esvIntVar where to store the result, and one argument for "
                   "each area evaluated"});
    return Errors + 1;
  }
  if (!IsIntVar(Params[0])) {
    AddReportLine({"=> Count Controlled Areas: not recognized as an exposed var", Params[0]});
    ++Errors;
  }
  // Beyond this point there is a selected faction and the first parameter is a usable integer
  // variable; the loop and the store below depend on both.
  if (Errors > 0) return Errors;
  int32_t Count = 0;
  TRegionCmns* Cmns = Owner ? Owner->RegionCmns.get() : nullptr;
  for (int32_t I = 1; I < Params.Count(); ++I) {
    const int32_t AreaUID = Num(Params[I]);
    const TArea* A = AreaOf(AreaUID);
    if (!A) {
      AddReportLine({"=> Count Controlled Areas: Area not found", Params[I]});
      ++Errors;
      // An unknown area adds to the error count but does not end the command: the remaining areas
      // are still evaluated and the result is still stored.
      continue;
    }
    // The cost of an area is one step plus one for each region it lists. When the steps are
    // refused or there is no region list, the loop ends and the count reached so far is stored.
    if (!Spend(1 + A->Count()) || !Cmns) break;
    // Control is judged by victory points, not by regions: an area worth 10 counts when the
    // faction holds 10 of them and not at 9. An area worth 0 counts when the points held there are
    // 0 too. An area named twice is counted twice.
    if (Cmns->GetControlledVPInArea(AreaUID, FactionSel->UID) == Cmns->GetVPInArea(AreaUID)) ++Count;
  }
  SetIntVar(Params[0], Count);
  AddReportLine({"Count Controlled Areas:", FactionSel->GetName(), "controls entirely", Count,
                 "area(s), value stored in", Params[0]});
  return Errors;
}

// Stores the victory points the selected faction holds in the variable named by the single
// parameter, which must be an integer variable.
int32_t TScriptEngine::CountVP(TStringList& Params) {
  int32_t Errors = 0;
  if (!FactionSel) {
    AddReportLine({"=> Count VP: No faction selected"});
    ++Errors;
  }
  if (Params.Count() != 1) {
    AddReportLine({"=> Count VP: Need the esvIntVar where to store the result"});
    return Errors + 1;
  }
  if (!IsIntVar(Params[0])) {
    AddReportLine({"=> Count VP: not recognized as an exposed var", Params[0]});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  // The steps are charged before the total is asked for, one for each region. If they are refused,
  // the command returns without error and the variable keeps its former value.
  if (!Spend(Owner && Owner->RegionCmns ? Owner->RegionCmns->Count() : 1)) return 0;
  const int32_t VP = FactionSel->GetRegionVPHeld();
  SetIntVar(Params[0], VP);
  AddReportLine({"Count VP:", FactionSel->GetName(), "possess: ", VP, " VP(s), value stored in", Params[0]});
  return 0;
}

// ---- CountUnits, CountUnitDef -----------------------------------------------------------------

int32_t TScriptEngine::CountUnits(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 6) {
    AddReportLine({"=> CountUnits command, need to have 6 parameters, syntax is: EvalUnits = AreaOrRegionUID; UIDType; "
                   "FacUID; SubTypeUID; Operator; Value"});
    ++Errors;
    // With fewer than six parameters the reads below would go past the end of the list. With more
    // than six the checks go on, so that other mistakes are reported in the same run.
    if (Params.Count() < 6) return Errors;
  }
  const TArea* Area = nullptr;
  int32_t RegionUID = -1;
  // Exactly "1" makes the first parameter an area; any other text makes it a region.
  if (Params[1] == "1") {
    Area = AreaOf(Num(Params[0]));
    if (!Area) {
      AddReportLine({"=> CountUnits command, the Area", Num(Params[0]), "is unknown."});
      ++Errors;
    }
  } else {
    RegionUID = Num(Params[0]);
    // A UID no region has is refused: the faction's views hold map regions only.
    if (!IsMapRegion(RegionUID)) {
      AddReportLine({"=> CountUnits command, the Region", RegionUID, "is unknown."});
      ++Errors;
    }
  }
  TFaction* F = nullptr;
  // The faction may be given by number or by tag, and the count is taken from the region views of
  // that faction, not from those of the selected one.
  if (IsInteger(Params[2]))
    F = Owner ? Owner->GetFactionByUID(Num(Params[2]), false) : nullptr;
  else
    F = FindFactionByTag(Params[2]);
  if (!F) {
    AddReportLine({"=> CountUnits command, the Faction", Num(Params[2]), "is unknown."});
    ++Errors;
  }
  const int32_t SubType = Num(Params[3]);
  if (SubType > 6) {
    AddReportLine({"=> CountUnits command, SubType too high.", SubType});
    ++Errors;
  }
  if (Errors > 0) return Errors;

  const std::string Op = Trim(Params[4]);
  const int32_t Value = Num(Params[5]);
  // Sub-types 0 to 6 set their own bit, and -1 sets bit 255, which no accepted sub-type can reach.
  // Values below -1 leave the set empty. The earlier refusal of anything above 6 also keeps set()
  // within the 256 bits, beyond which it throws.
  std::bitset<256> Types;
  if (SubType == -1)
    Types.set(255);
  else if (SubType >= 0)
    Types.set(static_cast<size_t>(SubType));
  int32_t Count = 0;
  if (Area) {
    // A region without a view in this faction adds nothing. If the steps run out, the loop stops
    // and the test below uses the count reached so far.
    for (int32_t I = 0; I < Area->Count() && Spend(1); ++I)
      if (const TRegion* View = F->Regions.Fetch(Area->GetInt(I), false)) Count += View->GetNumOfUnitsOfTypes(Types);
  } else if (const TRegion* View = F->Regions.Fetch(RegionUID, true)) {
    Count = View->GetNumOfUnitsOfTypes(Types);
  }
  const TCountTest T = TestCount(Op, Count, Value, false);
  // An operator that makes no test leaves the condition state as it was and writes no report line.
  if (!T.Tested) return 0;
  // Only failure is written; a test that holds leaves the state as it stood. This must come before
  // CondResult() below, so that the report shows the new outcome.
  if (!T.Holds) CondState = 1;
  TLogValues V{"CountUnits evaluated:", "Checking"};
  V.insert(V.end(), T.Words.begin(), T.Words.end());
  V.push_back(CondResult());
  AddReportLine(V);
  return 0;
}

int32_t TScriptEngine::CountUnitDef(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 4) {
    AddReportLine({"=> CountUnitDef command, need to have 4 parameters, syntax is: CountUnitDef = MAPorREGorAreaUID; "
                   "UnitDefType; Operator; Value"});
    ++Errors;
    if (Params.Count() < 4) return Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> CountUnitDef command, no faction selected."});
    ++Errors;
  }
  // Three kinds of place share one number: -1 is the map, -2 the selected region, and 0 or more an
  // area UID. Text that is neither a keyword nor a number becomes -3, which the next check
  // refuses.
  int32_t Place = Params[0] == "MAP" ? -1 : Params[0] == "REG" ? -2 : StrToIntSafe(Params[0], true, -3);
  const int32_t AreaCount = Areas ? Areas->Count() : 0;
  // With 5 areas, 0 to 4 pass and 5 is refused. With no areas the upper limit is -1, so the map
  // and the selected region still pass.
  if (Place <= -3 || Place > AreaCount - 1) {
    AddReportLine({"=> CountUnitDef command, unknown Area Alias ", Params[0]});
    ++Errors;
  }
  TRegion* Sel = RegionSel();
  if (Place == -2 && !Sel) {
    AddReportLine({"=> CountUnitDef command, no region selected."});
    ++Errors;
  }
  const int32_t Def = StrToIntSafe(Params[1], true, -1);
  if (Def < 0 || !ListUnitDefs || Def >= ListUnitDefs->Count()) {
    AddReportLine({"=> CountUnitDef command, unknown UnitDef Alias ", Params[1]});
    ++Errors;
  }
  if (Errors > 0) return Errors;

  const std::string Op = Trim(Params[2]);
  const int32_t Value = Num(Params[3]);
  int32_t Count = 0;
  // Counts through the selected faction's view of the region; a region it has no view of adds
  // nothing.
  auto Add = [&](int32_t R) {
    if (const TRegion* View = FactionSel->Regions.Fetch(R, false)) Count += View->CountUnitsOfDef(Def, true);
  };
  if (Place == -1) {
    const int32_t N = Owner && Owner->RegionCmns ? Owner->RegionCmns->Count() : 0;
    for (int32_t R = 0; R < N && Spend(1); ++R) Add(R);
  } else if (Place == -2) {
    // Sel is not null here, because a missing region was counted as an error above.
    Add(Sel->UID);
  } else {
    const TArea* A = AreaOf(Place);
    for (int32_t I = 0; A && I < A->Count() && Spend(1); ++I) Add(A->GetInt(I));
  }
  const TCountTest T = TestCount(Op, Count, Value, true);
  if (!T.Tested) return 0;
  if (!T.Holds) CondState = 1;
  TLogValues V{"CountUnitDef evaluated:", "Checking"};
  V.insert(V.end(), T.Words.begin(), T.Words.end());
  V.push_back(CondResult());
  AddReportLine(V);
  return 0;
}

// ---- EvalUnqUnit ------------------------------------------------------------------------------

int32_t TScriptEngine::EvalUnqUnit(TStringList& Params) {
  // Too many parameters give a return value of 1, yet the search still runs and can set the
  // selections and the condition.
  int32_t Result = 0;
  if (Params.Count() < 1 || Params.Count() > 3) {
    AddReportLine({"=> Evaluate Unique Unit command, need to have 1 to 3 parameters: EvalUnqUnit = <UnitUniqueName> "
                   "[;FixationType][;NOT]"});
    if (Params.Empty()) return 1;
    Result = 1;
  }
  const bool Not = !FindParam("NOT", Params).empty();
  // -1 any unit, -2 any fixed unit, else that fix type.
  int32_t Fix = -1;
  // Other words in second place, such as NOT, leave the filter at any unit. So "Name;NOT" negates
  // the condition without restricting the fix type.
  if (Params.Count() >= 2) {
    if (UpperCase(Params[1]) == "FIXED")
      Fix = -2;
    else if (IsInteger(Params[1]))
      Fix = Num(Params[1]);
  }
  auto Matches = [Fix](const TUnit* U) { return Fix == -1 || U->FixType == Fix || (Fix == -2 && U->FixType != 0); };
  const std::string Name = Trim(Params[0]);
  Params.SetStrings(0, Name);
  // The condition fails when the outcome goes against the request: found with NOT, or not found
  // without it. In the other two cases the state is left alone.
  auto Verdict = [&](bool Found) {
    if (Found == Not) CondState = 1;
  };
  // Reads the view from FactionSel, so the callers below set the faction first; otherwise the
  // region would come from the previously selected faction's views. No group, or a start outside
  // the map, clears the region selection.
  auto SelectRegionOf = [&](TGroup* G) {
    const int32_t R = G ? G->StartSubSpace : -1;
    SetRegionSel(FactionSel && IsMapRegion(R) ? FactionSel->Regions.Fetch(R, true) : nullptr);
  };
  const int32_t FactionCount = Owner ? Owner->Factions->Count() : 0;
  for (int32_t I = 0; I < FactionCount; ++I) {
    TFaction* F = Owner->Factions->Get(I);
    F->BuildUnitList(0, -1);
    // The loop runs over a copy of the pointers, so a later rebuild of the faction's own list
    // cannot disturb it.
    const std::vector<TUnit*> Units = F->UnitList;
    if (!Spend(1 + static_cast<int64_t>(Units.size()))) break;
    for (TUnit* U : Units) {
      if (Trim(U->Name) != Name) continue;
      AddReportLine({"Unique unit:", Name, "found"});
      if (!Matches(U)) {
        AddReportLine({"Unique unit:", Name, "found", "... but Fixtype differs"});
        // A unit of the right name with the wrong fix type does not end the search, since another
        // unit may share the name.
        continue;
      }
      SetUnitSel(U);
      if (U->Count() > 0) SetSubUnitSel(U->Get(0));
      FactionSel = U->GetFaction();
      SetGroupSel(U->GetGroup());
      SelectRegionOf(U->GetGroup());
      Verdict(true);
      return Result;
    }
  }
  // The second pass looks for an element of that name and selects the unit that holds it. It comes
  // after the first pass has gone through the factions, so a matching unit name found there wins
  // over an element name.
  for (int32_t I = 0; I < FactionCount; ++I) {
    TFaction* F = Owner->Factions->Get(I);
    if (!Spend(1 + F->Groups.Count())) break;
    TSubUnit* E = F->GetSubUnitByName(Name, true);
    TUnit* U = E ? E->GetUnit() : nullptr;
    if (!U || !Matches(U)) continue;
    SetSubUnitSel(E);
    SetUnitSel(U);
    TGroup* G = U->GetGroup();
    SetGroupSel(G);
    // The group's faction is preferred; for a unit without a group, the faction whose search found
    // the element is used.
    FactionSel = G ? G->GetFaction() : F;
    SelectRegionOf(G);
    AddReportLine({"Select Unique unit:", "found as an unit which have a sub unit of name", Name});
    Verdict(true);
    return Result;
  }
  // Nothing was selected on this path, so the earlier faction, group, unit and region selections
  // remain.
  Verdict(false);
  AddReportLine({"Unique unit:", Name, "NOT found / FixType differs"});
  return Result;
}

// ---- PickUnit ---------------------------------------------------------------------------------

int32_t TScriptEngine::PickUnit(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 3) {
    AddReportLine({"=> PickUnit command, need to have 3 parameters, syntax is: PickUnit = AreaOrRegionUID; UIDType; "
                   "SubTypeUID"});
    ++Errors;
    if (Params.Count() < 3) return Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> PickUnit command, no faction selected"});
    return Errors + 1;
  }
  const TArea* Area = nullptr;
  int32_t RegionUID = -1;
  if (Params[1] == "1") {
    Area = AreaOf(Num(Params[0]));
    if (!Area) {
      AddReportLine({"=> PickUnit command, the Area", Num(Params[0]), "is unknown."});
      ++Errors;
    }
  } else {
    RegionUID = Num(Params[0]);
    if (!IsMapRegion(RegionUID)) {
      AddReportLine({"=> PickUnit command, the Region", RegionUID, "is unknown."});
      ++Errors;
    }
  }
  const int32_t SubType = Num(Params[2]);
  if (SubType > 6) {
    AddReportLine({"=> PickUnit command, SubType too high.", SubType});
    ++Errors;
  }
  if (Errors > 0) return Errors;

  // The selections are cleared after the parameters have passed, so a refused command leaves them
  // alone, while a pick that finds nothing leaves them null. The selected faction is kept, as its
  // views are searched below.
  SetGroupSel(nullptr);
  SetUnitSel(nullptr);
  SetRegionSel(nullptr);
  RegList.Clear();
  TRegionCmns* Cmns = Owner ? Owner->RegionCmns.get() : nullptr;
  if (!Cmns) return 0;
  // Selects the unit, its group and the group's start region, then returns that region so the area
  // branch can record it. The result is null when the unit has no group.
  auto Picked = [&](TUnit* U, const char* Label) {
    SetUnitSel(U);
    TGroup* G = U->GetGroup();
    SetGroupSel(G);
    SetRegionSel(G ? G->pStartRegion() : nullptr);
    TRegion* R = RegionSel();
    AddReportLine({Label, U->GetName(), "in group", G ? G->GetName() : std::string(), "in region",
                   R ? R->UID : -1, R ? R->GetName() : std::string()});
    return R;
  };
  if (!Area) {
    TRegion* View = FactionSel->Regions.Fetch(RegionUID, true);
    // A blocked region gives no unit, and the command ends without a report or an error, with the
    // selections already cleared.
    if (!View || Cmns->Get(RegionUID)->BlockState != 0 || !Spend(1)) return 0;
    if (TUnit* U = View->GetRandomUnit(SubType, true)) Picked(U, "PickUnit command, picked this unit");
    return 0;
  }
  TRandomBag Bag;
  for (int32_t I = 0; I < Area->Count() && Spend(1); ++I) {
    const int32_t R = Area->GetInt(I);
    // Each open region goes in with the same 1, however many units it holds: a region with 10
    // units gets no larger entry than a region with 1.
    if (IsMapRegion(R) && Cmns->Get(R)->BlockState == 0) Bag.Add(R, 1, false);
  }
  while (Bag.Count() > 0 && Spend(1)) {
    const int32_t R = Bag.Draw(true, false);
    TRegion* View = FactionSel->Regions.Fetch(R, true);
    TUnit* U = View ? View->GetRandomUnit(SubType, true) : nullptr;
    // A region with no view or no fitting unit is passed over and another is drawn, until a unit
    // is found, the bag is empty or the steps run out.
    if (!U) continue;
    if (TRegion* Sel = Picked(U, "PickUnit command (Area), picked this unit")) RegList.AddInt(Sel->UID);
    return 0;
  }
  AddReportLine({"PickUnit command, failed to Pick a unit with these parameters (Blocked regions discarded)", Params[0],
                 Params[1], Params[2], "Group, Unit, Region selectors set to nil now."});
  return 0;
}
