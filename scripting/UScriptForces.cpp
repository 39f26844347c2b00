// Loyalty, fixing and movement commands: ChgGroupFixing, SetFixing (ChangeFixing),
// AddSubFacRgn, RemSubFacRgn, ChangeLoyaltyFac, ChangeLoyalty, AddLoyFacCoeff, MoveUnit and
// OnAttack. The attack rules that OnAttack stores are read by the faction while the host
// resolves sieges and battles.
#include <algorithm>

#include "control/UGameSim.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

using scriptfac::Num;

const TArea* AreaAt(int32_t UID) {
  // An area UID below 0 is the area list's own report; the command then has no region.
  return Areas ? Areas->Get(UID) : nullptr;
}

int32_t AreaCount() { return Areas ? Areas->Count() : 0; }

std::string CmnName(TRegionCmn* C) {
  const TRegionDef* D = C ? C->GetRegionDef() : nullptr;
  return D ? D->Name : std::string();
}

// The fixing commands' checks: the new fixation as the one parameter (a counted error), and a
// selection to act on (a warning that ends the command). Result holds what the command returns
// when it goes no further.
bool FixingTarget(TScriptEngine& E, const TStringList& Params, const std::string& Cmd, bool Selected,
                  const std::string& NoSelection, int32_t& Result) {
  Result = 0;
  if (Params.Count() != 1) {
    E.AddReportLine({"=> " + Cmd + " command, you need to specify the new Fixation type"});
    Result = 1;
    return false;
  }
  if (!Selected) {
    E.AddReportLine({"[Warning] " + Cmd + ": " + NoSelection});
    return false;
  }
  return true;
}

// The sub-faction commands' checks: a selected faction (a warning), the faction tag and the
// region (a counted error), a known tag (a counted error). The sub-faction's definition, or nil
// with Result what the command returns.
const TFactionDef* SubFactionOf(TScriptEngine& E, const TStringList& Params, const std::string& Cmd,
                                int32_t& Result) {
  Result = 0;
  if (!E.FactionSel) {
    // Both commands have always warned under the adding command's name.
    E.AddReportLine({"[Warning] AddSubFacRgn: No faction selected"});
    return nullptr;
  }
  if (Params.Count() != 2) {
    E.AddReportLine({"=> " + Cmd + ": Need to give the FactionTag & Region UID."});
    Result = 1;
    return nullptr;
  }
  const TFactionDef* Def = FactionDefs ? FactionDefs->GetByTag(Params[0]) : nullptr;
  if (!Def) {
    E.AddReportLine({"=> " + Cmd + ": Unknown FactionTag", Params[0]});
    Result = 1;
  }
  return Def;
}

// The loyalty commands' "Amount" or "AreaUID; Amount": the parameter count (a counted error)
// and, with an area, the area; with no region selected the faction's view of the area's first
// region becomes the selected one. False when an area UID beyond the list ends the command at
// once; Errors holds what was counted.
bool LoyaltyArea(TScriptEngine& E, const TStringList& Params, const std::string& Cmd, const TArea*& Area,
                 int32_t& Errors) {
  const int32_t N = Params.Count();
  Errors = 0;
  Area = nullptr;
  if (N != 1 && N != 2) {
    E.AddReportLine({"=> " + Cmd + " command, Invalid number of params, Params count:", N});
    ++Errors;
  }
  if (N != 2) return true;
  const int32_t AreaUID = Num(Params[0]);
  if (AreaUID > AreaCount() - 1) {
    E.AddReportLine({"=> " + Cmd + " command, if two parameters, the first is an area. If one parameter, do a "
                     "SelectRegion first, the parameter being the amount to change.",
                     N});
    ++Errors;
    return false;
  }
  Area = AreaAt(AreaUID);
  if (!E.RegionSel() && Area && Area->GetRegionCount() > 0 && E.FactionSel && E.IsMapRegion(Area->GetInt(0)))
    E.SetRegionSel(E.FactionSel->Regions.Fetch(Area->GetInt(0), true));
  return true;
}

}  // namespace

// ---- fixing ---------------------------------------------------------------------------------

int32_t TScriptEngine::ChgGroupFixing(TStringList& Params) {
  TGroup* G = GroupSel();
  int32_t Result = 0;
  if (!FixingTarget(*this, Params, "ChangeGroupFixing", G != nullptr, "No Selected Group.", Result)) return Result;
  const int32_t Fix = Num(Params[0]);
  G->SetUnitsFixType(Fix);
  AddReportLine({"Group", G->GetName(), "has now this fixation value: ", Fix, "in region", G->GetStartRegionName()});
  if (G->IsFixedOrStatic(true, 0)) G->StopMove(false);
  return 0;
}

int32_t TScriptEngine::SetFixing(TStringList& Params) {
  TUnit* U = UnitSel();
  int32_t Result = 0;
  if (!FixingTarget(*this, Params, "SetFixing", U != nullptr, "No Selected Unit.", Result)) return Result;
  const int32_t Fix = Num(Params[0]);
  U->FixType = Fix;
  TGroup* G = U->GetGroup();
  AddReportLine({"Unit", U->CreationName, "has now this fixation value: ", Fix, "in region",
                 G ? G->GetStartRegionName() : std::string()});
  if (Fix != 0 && G) G->StopMove(false);
  return 0;
}

// ---- sub-faction regions --------------------------------------------------------------------

int32_t TScriptEngine::AddSubFacRgn(TStringList& Params) {
  int32_t Result = 0;
  const TFactionDef* Def = SubFactionOf(*this, Params, "AddSubFacRgn", Result);
  if (!Def) return Result;
  // A region may be listed more than once: the map shows the first pair.
  FactionSel->RegionLooks.Add(Num(Params[1]), Def->UID);
  AddReportLine({"AddSubFacRgn:", FactionSel->GetName(), "Region:", Params[1], "belong to SubFaction", Def->Name});
  return 0;
}

int32_t TScriptEngine::RemSubFacRgn(TStringList& Params) {
  int32_t Result = 0;
  const TFactionDef* Def = SubFactionOf(*this, Params, "RemSubFacRgn", Result);
  if (!Def) return Result;
  const int32_t Region = Num(Params[1]);
  TDoubleList& L = FactionSel->RegionLooks;
  for (int32_t I = L.Count() - 1; I >= 0; --I)
    if (L.Keys.GetInt(I) == Region && L.IntValues.GetInt(I) == Def->UID) L.Delete(I);
  AddReportLine({"RemSubFacRgn:", FactionSel->GetName(), "Region:", Params[1], "removed from SubFaction", Def->Name});
  return 0;
}

// ---- loyalty --------------------------------------------------------------------------------

int32_t TScriptEngine::ChangeLoyaltyFac(TStringList& Params) {
  int32_t Errors = 0;
  const int32_t N = Params.Count();
  const TArea* Area = nullptr;
  if (!LoyaltyArea(*this, Params, "ChangeLoyaltyFac", Area, Errors)) return Errors;
  if (!FactionSel) {
    AddReportLine({"=> ChangeLoyaltyFac command, no Faction selected"});
    ++Errors;
  }
  if (!RegionSel()) {
    AddReportLine({"=> ChangeLoyaltyFac command, no region selected"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  const int32_t Amount = Num(Params[N - 1]);
  TRegionCmns* Cmns = Owner ? Owner->RegionCmns.get() : nullptr;
  if (N == 1) {
    TRegion* View = RegionSel();
    if (Cmns) Cmns->ChangeLoyalty(FactionSel, View->UID, Amount, true);
    AddReportLine({"ChangeLoyaltyFac, one region:", View->GetName(), "Loyalty now at", View->GetLoyalty()});
    return 0;
  }
  for (int32_t I = 0; Area && I < Area->GetRegionCount(); ++I) {
    if (!Spend(1)) break;
    const int32_t R = Area->GetInt(I);
    if (!IsMapRegion(R)) continue;
    TRegion* View = FactionSel->Regions.Fetch(R, true);
    SetRegionSel(View);
    if (Cmns) Cmns->ChangeLoyalty(FactionSel, R, Amount, true);
    AddReportLine({"ChangeLoyaltyFac, OnArea:", View->GetName(), "Loyalty now at", View->GetLoyalty()});
  }
  return 0;
}

int32_t TScriptEngine::ChangeLoyalty(TStringList& Params) {
  Log({"TScriptEngine.ChangeLoyalty", "ChangeLoyalty is deprecated, use ChangeLoyaltyFac"}, sevReport, true, false, 0);
  if (!rulSimpleLoyalty) {
    AddReportLine({"[WARNING] ChangeLoyalty Only works with SimpleLoyalty for now"});
    return 0;
  }
  int32_t Errors = 0;
  const int32_t N = Params.Count();
  const TArea* Area = nullptr;
  if (!LoyaltyArea(*this, Params, "ChangeLoyalty", Area, Errors)) return Errors;
  if (!RegionSel()) {
    AddReportLine({"=> ChangeLoyalty command, no region selected"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  TRegionCmns* Cmns = Owner ? Owner->RegionCmns.get() : nullptr;
  if (!Cmns) return 0;
  const int32_t Amount = Num(Params[N - 1]);
  auto Change = [&](TRegionCmn* C) {
    const int32_t L = C->GetLoyalty();
    // The sum is taken in 64 bits: an amount near the integer limits must not wrap.
    if (L != -1) C->SetLoyalty(static_cast<int32_t>(std::clamp<int64_t>(int64_t{L} + Amount, -1, 100)));
  };
  if (N == 1) {
    TRegion* View = RegionSel();
    TRegionCmn* C = Cmns->Get(View->UID);
    if (!C) return 0;
    Change(C);
    AddReportLine({"ChangeLoyalty, one region:", View->GetName(), "Loyalty now at", C->GetLoyalty()});
    return 0;
  }
  for (int32_t I = 0; Area && I < Area->GetRegionCount(); ++I) {
    if (!Spend(1)) break;
    const int32_t R = Area->GetInt(I);
    if (!IsMapRegion(R)) continue;
    TRegionCmn* C = Cmns->Get(R);
    if (!C || C->GetLoyalty() == -1) continue;
    Change(C);
    AddReportLine({"ChangeLoyalty, OnArea:", CmnName(C), "Loyalty now at", C->GetLoyalty()});
  }
  return 0;
}

int32_t TScriptEngine::AddLoyFacCoeff(TStringList& Params) {
  if (!FactionSel) {
    AddReportLine({"[Warning] AddLoyFacCoeff: No faction selected"});
    return 0;
  }
  if (Params.Count() != 2) {
    AddReportLine({"=> AddLoyFacCoeff: Need to give the Area UID & Coefficient."});
    return 1;
  }
  const int32_t AreaUID = Num(Params[0]);
  const TArea* Area = AreaUID >= 0 && AreaUID < AreaCount() ? Areas->Get(AreaUID) : nullptr;
  if (!Area || Area->Hierarchy != 1) {
    AddReportLine({"=> AddLoyFacCoeff: The AreaUID is invalid, this must be a GrandArea identifier, $Canada for "
                   "example"});
    return 1;
  }
  const int32_t Coeff = Num(Params[1]);
  TDoubleList& L = FactionSel->LoyaltyPercents;
  for (int32_t I = L.Count() - 1; I >= 0; --I)
    if (L.Keys.GetInt(I) == AreaUID) L.Delete(I);
  L.Add(AreaUID, Coeff);
  AddReportLine({"AddLoyFacCoeff:", FactionSel->GetName(), Area->InternalName, "Loyalty Coeff. set to:", Coeff});
  return 0;
}

// ---- MoveUnit -------------------------------------------------------------------------------

int32_t TScriptEngine::MoveUnit(TStringList& Params) {
  // No destination at all is the same fault as too many parameters.
  if (Params.Count() > 2 || Params.Empty()) {
    AddReportLine({"=> MoveUnit command, no region selected"});
    return 1;
  }
  TUnit* U = UnitSel();
  if (!U) {
    AddReportLine({"[WARNING] MoveUnit command, no unit selected"});
    return 0;
  }
  const bool NotEnemy = !FindParam("NotEnemy", Params).empty();
  const int32_t Dest = Num(Params[0]);
  if (!IsMapRegion(Dest)) {
    AddReportLine({"=> MoveUnit command, no region of UID", Params[0]});
    return 1;
  }
  TFaction* UnitFaction = U->GetFaction();
  // Scripts select the unit's faction first; without any selected faction its own is taken.
  if (!FactionSel) FactionSel = UnitFaction;
  if (!FactionSel) return 0;
  SetRegionSel(FactionSel->Regions.Fetch(Dest, true));
  FactionSel = UnitFaction;
  TRegion* View = RegionSel();
  if (NotEnemy && View && View->IsBesieged(true)) {
    AddReportLine({"MoveUnit", View->GetName(), "is enemy controlled"});
    View->FillListLinks(true);
    TRandomBag Bag;
    const TRegionDefs* Defs = GetRegionDefs();
    for (TRegion* L : View->Links)
      if (L && Defs && Defs->IsLand(L->UID) && !L->IsBesieged(true)) Bag.Add(L->UID, 1, false);
    if (Bag.Count() == 0) {
      SetRegionSel(nullptr);
      AddReportLine({"MoveUnit, no region can be selected"});
      return 0;
    }
    const int32_t Drawn = Bag.Draw(false, false);
    View = FactionSel ? FactionSel->Regions.Fetch(Drawn, true) : nullptr;
    SetRegionSel(View);
    if (View) AddReportLine({"MoveUnit", View->GetName(), "selected"});
  }
  TGroup* Old = U->GetGroup();
  if (!View || !FactionSel || !Old || Old->StartSubSpace == View->UID) return 0;
  TGroup* G = FactionSel->CreateGroup(View, -2, U->GetName(), U->GetKind(), 0, false, 0, 1);
  if (!G) return 0;
  G->AddUnit(U, 0);
  // The selections hold the unit by its stack: they follow it into the new one.
  SetUnitSel(U);
  const int32_t OldRegion = Old->StartSubSpace;
  // The unit may have led the old stack: its cached leader and element lists go stale.
  Old->Leader = nullptr;
  Old->LeaderValid = 0;
  Old->PathfinderUnits.clear();
  Old->ListAllSubUnits();
  if (Old->Count() > 0) {
    Old->Update(updMove);
  } else {
    if (GroupSel() == Old) SetGroupSel(nullptr);
    FactionSel->KillGroup(Old, false);
  }
  G->Update(updMove);
  FactionSel->UnitList.clear();
  if (Owner && Owner->RegionCmns) {
    if (IsMapRegion(OldRegion)) Owner->RegionCmns->Update(OldRegion, 16);
    Owner->RegionCmns->Update(View->UID, 16);
  }
  AddReportLine({"MoveUnit:", U->GetName(), "is now in region", View->GetName()});
  return 0;
}

// ---- attack rules ---------------------------------------------------------------------------

int32_t TScriptEngine::OnAttack(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> OnAttack: need to have the name of the area and the event to trigger as arguments (alias "
                   "allowed): OnAttack <AreaName> <DeclareWar>"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> OnAttack command, no faction selected"});
    return 1;
  }
  // Stored as one entry: the faction record splits it at "|" when it is read back.
  FactionSel->AttackRules.Add(Params[0] + "|" + Params[1]);
  AddReportLine({"OnAttack", FactionSel->GetName(), "AreaUID:", Params[0], "EventName:", Params[1]});
  return 0;
}
