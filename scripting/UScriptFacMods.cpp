// Single values of a faction or of the game: the faction's scripted modifiers (a condition,
// adding, removing), its prisoner points, the game's two supply percentages, and the number
// of selected elements stored in a script variable.
#include <cstdint>
#include <string>

#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "database/UFacAttrib.h"
#include "factions/UFaction.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

using scriptfac::Num;

}  // namespace

// A condition can only lower CondState to 1 and never sets it back to 2, so a failure from an
// earlier condition of the same block survives a later one that holds. Errors are added up and
// returned before the faction is read, and a failed test is no error: it returns 0 like a passed
// one.
int32_t TScriptEngine::FacModifierExists(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 1 && Params.Count() != 2) {
    AddReportLine({"=> FacModifierExists command, syntax is: FacModifierExists = ModUID<;NOT>"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> FacModifierExists: No faction selected"});
    ++Errors;
  }
  // Params[0] is read next, so an empty list has to leave here, with the wrong count already among
  // the errors. Three or more parameters go on, so that a bad UID is reported in the same run.
  if (Params.Count() == 0) return Errors;
  const int32_t UID = Num(Params[0]);
  // A UID that no definition carries has no name to report: it is refused like 0, so that the
  // definitions' look-up is never asked for it.
  const TFactionMod* Def = UID != 0 && Owner && Owner->FactionMods ? Owner->FactionMods->FindByUID(UID) : nullptr;
  if (!Def) {
    AddReportLine({"=> FacModifierExists: Param0 is not a known Faction Modifier (check if the alias is valid):",
                   Params[0]});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  // Only the exact text NOT negates; any other second parameter leaves the plain test.
  const bool Negated = Params.Count() == 2 && Params[1] == "NOT";
  const bool Present = FactionSel->GetScriptedFacMods().Contains(UID, false);
  // The test fails when both flags agree: present with NOT (true, true) or absent without it
  // (false, false). Present without NOT, or absent with it, leaves CondState as it was.
  if (Present == Negated) CondState = 1;
  AddReportLine({"FacModifierExists:", "Checking", UID, Def->Name, Negated ? "NOT" : "", "existing for faction",
                 FactionSel->GetName(), ": result is ", CondState == 2 ? "True" : "False"});
  return 0;
}

namespace {

// Shared body of the adding and removing commands. An empty list changes nothing and still reports
// the modifier count.
int32_t ChangeFacModifiers(TScriptEngine& E, TStringList& Params, bool Add) {
  if (!E.FactionSel) {
    E.AddReportLine({Add ? "=> AddFacModifiers command, no faction selected"
                         : "=> RemFacModifiers command, no faction selected"});
    return 1;
  }
  for (int32_t I = 0; I < Params.Count(); ++I) {
    // Paid before the change, so a refused item is not applied; those already done stay, and the
    // command still returns 0.
    if (!E.Spend(1)) break;
    if (Add)
      E.FactionSel->AddScriptedFacMod(Num(Params[I]));
    else
      E.FactionSel->RemScriptedFacMod(Num(Params[I]));
  }
  E.AddReportLine({Add ? "AddFacModifiers, list for Faction" : "RemFacModifiers, list for Faction",
                   E.FactionSel->GetName(), E.FactionSel->GetScriptedFacMods().Count(), "modifier(s)"});
  return 0;
}

}  // namespace

int32_t TScriptEngine::AddFacModifiers(TStringList& Params) { return ChangeFacModifiers(*this, Params, true); }

int32_t TScriptEngine::RemFacModifiers(TStringList& Params) { return ChangeFacModifiers(*this, Params, false); }

int32_t TScriptEngine::ChgPrisoners(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> ChgPrisoners, need to have exactly two parameters: ChgPrisoners = FactionTag (or XXX for all) "
                   "and Amount of Prisoners points given (or substracted) to the current faction"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChgPrisoners command, no faction selected"});
    return 1;
  }
  // An amount that is no integer counts as 0. The report below reads the XXX entry, whichever tag
  // was given here.
  FactionSel->AddFacVar(Params[0], Num(Params[1]));
  AddReportLine({"ChangePrisoners", FactionSel->GetName(), "New prisoners total is", FactionSel->GetFacVar("XXX")});
  return 0;
}

// Both percentages are replaced, not added to, and no selected faction is needed. Text that is no
// integer stores 0.
int32_t TScriptEngine::SetSupplyMod(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> SetSupplyMod command: Syntax is: SetSupplyMod = <Supply Production Modifier in per "
                   "cent>;<Supply Consumption Modifier in per cent>"});
    return 1;
  }
  GlobSupplyModProd = Num(Params[0]);
  GlobSupplyModCons = Num(Params[1]);
  AddReportLine({"SetSupplyMod: Global supply production changed to", Params[0],
                 "%, Global supply consumption changed to", Params[1], "%"});
  return 0;
}

// Stores the size of the current selection, which StartEvent empties, so 0 is a normal result. The
// variable is written only once every check has passed.
int32_t TScriptEngine::SubUnitCount(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 1) {
    AddReportLine({"=> SubUnitCount command, syntax is: SubUnitCount = <esvIntVar>"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> SubUnitCount: No faction selected"});
    ++Errors;
  }
  if (Params.Count() == 0) return Errors;
  if (!IsIntVar(Params[0])) {
    AddReportLine({"=> SubUnitCount: Parameter not recognized as an exposed var", Params[0]});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  const int32_t N = static_cast<int32_t>(SubUnitSelList.size());
  SetIntVar(Params[0], N);
  AddReportLine({"SubUnitsCount:", FactionSel->GetName(), "possess: ", N, " SU, value stored in", Params[0]});
  return 0;
}
