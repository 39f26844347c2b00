// The selected faction's standing arrangements and the conditions on them: the built count of
// its complex game actors, its replacement pools, the garrisons the host raises for it, its
// one-turn modifiers, the regions it knows under the exploration rule; the selection tests,
// and whether a game actor is open to it, in use, or built to a given count.
#include <cstdint>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/UGlobProcCalendar.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

// Both bounds belong to the range: IsActorUID takes 5000 and 9999 and refuses 4999, 10000 and 0.
constexpr int32_t FirstActorUID = 5000;
constexpr int32_t LastActorUID = 9999;
// Kept in lower case, because ChgOneTurnMod lowers the script's word before it compares the two; a
// capital letter here would make the modifier unknown.
const char* const ForcedMarchID = "*forcedmarchmod*";

using scriptfac::Num;

bool IsActorUID(int32_t UID) { return UID >= FirstActorUID && UID <= LastActorUID; }

// Only 2 reads as true; the conditions below write 1 when they fail and leave the state alone when
// they hold.
const char* Verdict(uint8_t CondState) { return CondState == 2 ? "True" : "False"; }

}  // namespace

// ---- options, garrisons and region knowledge ----------------------------------------------------

int32_t TScriptEngine::ChgOption(TStringList& Params) {
  int32_t Errors = 0;
  // A wrong count and a missing faction are both reported before the return, so one run of the
  // script shows the two faults together.
  if (Params.Count() != 3) {
    AddReportLine({"=> Change Option, syntax is: SetOption = GameActorUID ; OptionUID ; ValueChange"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChgOption: No faction selected"});
    ++Errors;
  }
  // Nothing above this line reads a parameter or uses FactionSel; past it there are exactly three
  // parameters and a faction.
  if (Errors > 0) return Errors;
  const int32_t UID = Num(Params[0]);
  if (!IsActorUID(UID)) {
    AddReportLine({"=> ChgOption: Erroneous value for the Actor UID, the correct range is", FirstActorUID, "to",
                   LastActorUID, "and the parameter was:", UID, "if you get a 0, then the alias can be incorrect."});
    return 1;
  }
  // The option's UID travels as text in S1 and the change of its built number in Count.
  // CheckOption reads the same pair back through GetComplexActor.
  TComplexActor Actor;
  Actor.S1 = Params[1];
  Actor.Count = Num(Params[2]);
  FactionSel->ChangeComplexActorBuilt(UID, Actor);
  return 0;
}

int32_t TScriptEngine::EvalReplacement(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 4) {
    AddReportLine({"=> Evaluate Replacements, syntax is: EvalReplacement = FactionTag ; FamilyUID ; Operator (one "
                   "of: =, <, >, <=, >=, DICE) ; Value"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> EvalReplacement: No faction selected"});
    ++Errors;
  }
  // This return guards the four parameter reads and the use of FactionSel below.
  if (Errors > 0) return Errors;
  const std::string& Pool = Params[0];
  const int32_t Family = Num(Params[1]);
  const std::string& Op = Params[2];
  const int32_t Value = Num(Params[3]);
  const int32_t Current = FactionSel->GetRemplNumber(Pool, Family, true);
  bool Fails = false;
  // Each branch states when the test fails, so the comparisons are the reverse of the operator.
  // The pool's number stands on the left: with 5 in the pool, "< 8" holds and "< 5" fails.
  if (Op == "=")
    Fails = Current != Value;
  else if (Op == "<")
    Fails = Current >= Value;
  else if (Op == "<=")
    Fails = Current > Value;
  else if (Op == ">")
    Fails = Current <= Value;
  else if (Op == ">=")
    Fails = Current < Value;
  else if (UpperCase(Op) == "DICE")
    // A die of no faces cannot be rolled: the odds are then taken as sure.
    Fails = Value >= 1 && Current < Dice(Value);
  // A test that holds leaves CondState untouched, so an earlier failure survives it. The reported
  // result is therefore the state so far: after a failed condition, a replacement test that holds
  // still prints False.
  if (Fails) CondState = 1;
  AddReportLine({"EvalReplacement:", FactionSel->GetName(), "RPL:", Pool, GetFamilyName(Family), "Current Number",
                 Current, "against", Value, " - Operator:", Op, "Result:", Verdict(CondState)});
  // The outcome of the test goes out through CondState; the return value counts errors in the
  // command's use, not failed conditions.
  return 0;
}

int32_t TScriptEngine::AddGarrison(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 8) {
    AddReportLine({"=> Add Garrison , syntax is: AddGarrison = AreaUID ; StrucKindUID ; UnitDefUID ; ChancePerRPL; "
                   "PlaceHolder1; PlaceHolder2; PlaceHolder3; PlaceHolder4"});
    ++Errors;
    // Only a list too short for the four reads below stops here. With 4 to 7 parameters, or more
    // than 8, the values are still checked so that their faults are reported too, but the error
    // already counted keeps the garrison from being added.
    if (Params.Count() < 4) return Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> AddGarrison: No faction selected"});
    ++Errors;
  }
  const int32_t Area = Num(Params[0]);
  const int32_t Kind = Num(Params[1]);
  const int32_t UnitDef = Num(Params[2]);
  const int32_t Chance = Num(Params[3]);
  // A list that is not loaded counts as empty. The upper bound is then -1, so even index 0 is
  // refused, here and for the unit definitions.
  const int32_t AreaCount = Areas ? Areas->Count() : 0;
  const int32_t UnitDefCount = ListUnitDefs ? ListUnitDefs->Count() : 0;
  if (Area < 0 || Area > AreaCount - 1) {
    AddReportLine({"=> Add Garrison , Erroneous AreaUID", Area});
    ++Errors;
  }
  // Unlike the two indexes beside it, the kind may be -1; the accepted values run from -1 to 5,
  // both included.
  if (Kind < -1 || Kind > 5) {
    AddReportLine({"=> Add Garrison , Erroneous StrucKind", Kind});
    ++Errors;
  }
  if (UnitDef < 0 || UnitDef > UnitDefCount - 1) {
    AddReportLine({"=> Add Garrison , Erroneous UnitUID", UnitDef});
    ++Errors;
  }
  if (Chance <= 0) {
    AddReportLine({"=> Add Garrison , Erroneous Chance value", Chance});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  // The chance goes before the unit definition in this call, while the script gives the unit
  // definition third and the chance fourth. Both are integers, so the compiler would not notice a
  // swap.
  FactionSel->AddGarrisonInfo(Area, Kind, Chance, UnitDef);
  AddReportLine({"Add Garrison , Added this garrison:", "AreaUID:", Area, "StrucKind:", Kind, "UnitDefUID:", UnitDef,
                 "ChancePerRPL:", Chance});
  return 0;
}

int32_t TScriptEngine::ClearGarrisons(TStringList& Params) {
  // Extra parameters only earn a warning: the garrisons are cleared all the same and no error is
  // counted. A missing faction is what stops the command.
  if (Params.Count() > 0)
    AddReportLine({"=> [Warning] Clear Garrisons Garrison , syntax is: ClearGarrisons, no parameter are needed."});
  if (!FactionSel) {
    AddReportLine({"=> Clear Garrisons: No faction selected"});
    return 1;
  }
  FactionSel->ClearGarrisonInfos();
  AddReportLine({"Clear Garrisons , All Garrisons cleared for faction", FactionSel->UID, FactionSel->GetName()});
  return 0;
}

int32_t TScriptEngine::ChgOneTurnMod(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 4) {
    AddReportLine({"=> Change One Turn Modifier, Need 4 parameters, syntax is: ChgeOneTurnMod, <ModifierID> ; "
                   "<FactionTags>, <AreaUID or -1> ; <Amount or -9999 for reset>"});
    ++Errors;
    // Only an empty list must stop here, since the modifier's name is read next. With one to three
    // parameters the name is still checked, and the return on Errors comes before the other
    // parameters are read.
    if (Params.Count() == 0) return Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> Change One Turn Modifier: No faction selected"});
    ++Errors;
  }
  // The lowered word is written back into the caller's list, so the modifier is matched whatever
  // its case, and later readers of that list see it in lower case.
  Params.SetStrings(0, LowerCase(Params[0]));
  const std::string ModID = Params[0];
  if (ModID != ForcedMarchID) {
    AddReportLine({"=> Change One Turn Modifier: Unknown Modifier, found:", ModID});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  const std::string& Tags = Params[1];
  const int32_t Area = Num(Params[2]);
  FactionSel->SetOneTurnMod(ModID, Tags, Area, Num(Params[3]));
  // The value is read back from the faction after the change, so the line shows what now stands
  // for these tags and this area rather than the amount the script passed.
  AddReportLine({"Change One Turn Modifier, Forced March,", ModID, "Faction Tags", Tags, "AreaUID:", Params[2],
                 "value is:", FactionSel->GetForcedMarchMod(Tags, Area)});
  return 0;
}

namespace {

// The factions a knowledge command changes: every faction under the common rule, the selected
// one under the rule per faction; empty (after the error line) when the command cannot run.
std::vector<TFaction*> KnowledgeTargets(TScriptEngine& E, const char* Name, int32_t& Errors) {
  std::vector<TFaction*> Out;
  if (rulExploration < 1) {
    E.AddReportLine({std::string("=> ") + Name + ": This command can't be used when Exploration Rule is None."});
    ++Errors;
    return Out;
  }
  // Above 1 the command concerns one faction and needs it selected. At exactly 1 the selection is
  // ignored and the host's whole list is taken.
  if (rulExploration > 1) {
    if (!E.FactionSel) {
      E.AddReportLine({std::string("=> ") + Name +
                       ": This command apply to one only faction when Exploration Rule is Advanced or above."});
      ++Errors;
    } else {
      Out.push_back(E.FactionSel);
    }
    return Out;
  }
  // Without a host or its list the result is empty but no error is counted, so callers test Errors
  // and not the emptiness of the list.
  if (E.Owner && E.Owner->Factions)
    for (int32_t I = 0; I < E.Owner->Factions->Count(); ++I) Out.push_back(E.Owner->Factions->Get(I));
  return Out;
}

// The shared body of SetKnownRegions and SetUnknownRegions. The targets are settled once, before
// the first region; then each parameter is handled by itself, so a wrong UID is counted and passed
// over while the regions around it are still marked.
int32_t MarkRegions(TScriptEngine& E, TStringList& Params, bool Known) {
  const char* Name = Known ? "SetKnownRegions" : "SetUnknownRegions";
  int32_t Errors = 0;
  const std::vector<TFaction*> Targets = KnowledgeTargets(E, Name, Errors);
  if (Errors > 0) return Errors;
  for (int32_t I = 0; I < Params.Count(); ++I) {
    const int32_t UID = Num(Params[I]);
    // A UID the map lacks would name a character of another region's text, or none.
    if (!E.IsMapRegion(UID)) {
      E.AddReportLine({std::string("=> ") + Name + ": no region of the map has the UID", Params[I]});
      ++Errors;
      continue;
    }
    for (TFaction* F : Targets) {
      // Spend is asked once for each pair of region and faction: 3 regions under the common rule
      // with 10 factions ask it 30 times. A refusal ends the command at once, and the marks
      // already made stay.
      if (!E.Spend(1)) return Errors;
      if (Known)
        F->SetRegionExplored(UID);
      else
        F->SetRegionUnexplored(UID);
    }
    // The definition serves only the region's name in the report; without one the name is left
    // blank and the marking stands.
    const TRegionDef* Def = RegionDefs ? RegionDefs->Get(UID) : nullptr;
    E.AddReportLine({std::string(Name) + ": ", UID, Def ? Def->Name : std::string(),
                     Known ? "is now known." : "is now unknown."});
  }
  return Errors;
}

}  // namespace

int32_t TScriptEngine::SetUnknownRegions(TStringList& Params) { return MarkRegions(*this, Params, false); }

int32_t TScriptEngine::SetKnownRegions(TStringList& Params) { return MarkRegions(*this, Params, true); }

int32_t TScriptEngine::SetRegionsAllKnown(TStringList&) {
  int32_t Errors = 0;
  // The target list is built once, before the loop, and Errors is set by then. After an error the
  // list is empty, so no faction is touched and the count alone is returned.
  for (TFaction* F : KnowledgeTargets(*this, "SetRegionsAllKnown", Errors)) F->ResetExploration();
  return Errors;
}

// ---- selection, actor and option conditions -------------------------------------------------------

namespace {

// The shared body of the five selection tests: the caller says whether the thing is selected, and
// a NOT among the parameters turns the question round.
int32_t EvalSelection(TScriptEngine& E, const TStringList& Params, bool IsSet, const char* Label) {
  const bool Negated = !TScriptEngine::FindParam("NOT", Params).empty();
  // The test fails when the two flags agree: nothing selected without NOT, or something selected
  // with NOT. With a unit selected and no NOT they differ, and CondState keeps its value.
  if (IsSet == Negated) E.CondState = 1;
  E.AddReportTexts({Label, Verdict(E.CondState)});
  return 0;
}

}  // namespace

int32_t TScriptEngine::EvalRegionSel(TStringList& Params) {
  return EvalSelection(*this, Params, RegionSel() != nullptr, "Evaluate Region Selected :");
}
int32_t TScriptEngine::EvalFactionSel(TStringList& Params) {
  return EvalSelection(*this, Params, FactionSel != nullptr, "Evaluate Faction Selected :");
}
int32_t TScriptEngine::EvalGroupSel(TStringList& Params) {
  return EvalSelection(*this, Params, GroupSel() != nullptr, "Evaluate Froup Selected :");
}
int32_t TScriptEngine::EvalUnitSel(TStringList& Params) {
  return EvalSelection(*this, Params, UnitSel() != nullptr, "Evaluate Unit Selected :");
}
int32_t TScriptEngine::EvalSubUnitSel(TStringList& Params) {
  return EvalSelection(*this, Params, SubUnitSel() != nullptr, "Evaluate Sub Unit Selected :");
}

namespace {

// The tables below fill these fields by position, so a change in their order must be made in each
// table as well.
struct TActorTexts {
  const char* Syntax;
  const char* NoFaction;
  const char* Range;
  const char* Label;
};

const TActorTexts EnabledTexts{"=> Actor Enabled, syntax is: ActorEnabled = GameActorUID [;SubType]",
                               "=> ActorEnabled: No faction selected",
                               "=> ActorEnabled: Erroneous value for the Actor UID, the correct range is",
                               "ActorEnabled :"};
const TActorTexts DisabledTexts{"=> Actor Disabled, syntax is: ActorDisabled = GameActorUID [;SubType]",
                                "=> ActorDisabled: No faction selected",
                                "=> ActorDisabled: Erroneous value for the Actor UID, the correct range is",
                                "ActorDisabled :"};
const TActorTexts UnderUseTexts{"=> Actor Under Use, syntax is: ActorUnderUse = GameActorUID [;NOT]",
                                "=> ActorUnderUse: No faction selected",
                                "=> ActorUnderUse: Erroneous value for the Actor UID, the correct range is",
                                "ActorUnderUse :"};

// The checks the actor conditions share: count, faction, then the UID's range, which is
// reported without stopping the test. False when the test cannot run.
bool ActorChecks(TScriptEngine& E, const TStringList& Params, const TActorTexts& T, int32_t& Errors, int32_t& UID) {
  // A wrong count is an error but does not end the test by itself: with three parameters the first
  // is still read as the UID.
  if (Params.Count() != 1 && Params.Count() != 2) {
    E.AddReportLine({T.Syntax});
    ++Errors;
  }
  if (!E.FactionSel) {
    E.AddReportLine({T.NoFaction});
    ++Errors;
  }
  // Only a missing faction or a missing UID prevents the test. True therefore does not mean that
  // Errors is 0, and callers return the count they were given in either case.
  if (!E.FactionSel || Params.Count() == 0) return false;
  UID = Num(Params[0]);
  if (!IsActorUID(UID)) {
    E.AddReportLine({T.Range, FirstActorUID, "to", LastActorUID, "and the parameter was:", UID,
                     "if you get a 0, then the alias can be incorrect."});
    ++Errors;
  }
  return true;
}

// The shared body of ActorEnabled and ActorDisabled, which ask opposite questions of the same pool
// entry.
int32_t ActorPoolCondition(TScriptEngine& E, const TStringList& Params, bool Enabled) {
  const TActorTexts& T = Enabled ? EnabledTexts : DisabledTexts;
  int32_t Errors = 0, UID = 0;
  if (!ActorChecks(E, Params, T, Errors, UID)) return Errors;
  // The subtype is taken only when exactly two parameters are given; otherwise the word NULL is
  // passed in its place, as text and not as an empty string.
  const std::string SubType = Params.Count() == 2 ? Params[1] : std::string("NULL");
  TActorPoolRec Entry;
  E.FactionSel->GetActorPool(UID, SubType, Entry);
  // The two tests split on MaxUse with no overlap: at 0 ActorEnabled fails and ActorDisabled
  // holds, at 1 it is the other way round.
  if (Enabled ? Entry.MaxUse < 1 : Entry.MaxUse > 0) E.CondState = 1;
  E.AddReportLine({T.Label, Verdict(E.CondState)});
  return Errors;
}

}  // namespace

int32_t TScriptEngine::ActorEnabled(TStringList& Params) { return ActorPoolCondition(*this, Params, true); }

int32_t TScriptEngine::ActorDisabled(TStringList& Params) { return ActorPoolCondition(*this, Params, false); }

int32_t TScriptEngine::ActorUnderUse(TStringList& Params) {
  int32_t Errors = 0, UID = 0;
  if (!ActorChecks(*this, Params, UnderUseTexts, Errors, UID)) return Errors;
  // Active starts at -1, the value read below as no active actor in the set.
  int32_t Active = -1, Last = -1;
  FactionSel->GetActiveActorOfSet({UID}, "NULL", "NULL", Active, Last);
  const bool Negated = !FindParam("NOT", Params).empty();
  // Fails when none is active and NOT is absent, or when one is active and NOT is given. With
  // Active at -1 and NOT present both sides are true, so the condition holds.
  if ((Active == -1) != Negated) CondState = 1;
  AddReportLine({UnderUseTexts.Label, Verdict(CondState)});
  return Errors;
}

int32_t TScriptEngine::CheckOption(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 4) {
    AddReportLine({"=> Check Option, syntax is: CheckOption = GameActorUID ; OptionUID ; Operator (=, >=, <=) ; Value"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> CheckOption: No faction selected"});
    ++Errors;
  }
  // Stops only when a needed input is missing. A fifth parameter or a UID out of range is counted
  // as an error, yet the option is still looked up and compared.
  if (!FactionSel || Params.Count() < 4) return Errors;
  const int32_t UID = Num(Params[0]);
  const std::string& Option = Params[1];
  const std::string& Op = Params[2];
  const int32_t Value = Num(Params[3]);
  if (!IsActorUID(UID)) {
    AddReportLine({"=> CheckOption: Erroneous value for the Actor UID, the correct range is", FirstActorUID, "to",
                   LastActorUID, "and the parameter was:", UID, "if you get a 0, then the alias can be incorrect."});
    ++Errors;
  }
  TComplexActor Actor;
  FactionSel->GetComplexActor(UID, Option, "NULL", Actor);
  const int32_t Found = Actor.Count;
  const char* Words = nullptr;
  bool Holds = true;
  // Here the script's value stands on the left, the opposite of EvalReplacement: a request of 3
  // with "<=" holds when 5 are built and fails when 2 are.
  if (Op == "=") {
    Holds = Value == Found;
    Words = "equal to (Value found)";
  } else if (Op == "<=") {
    Holds = Value <= Found;
    Words = "inferior or equal to (Value found)";
  } else if (Op == ">=") {
    Holds = Value >= Found;
    Words = "superior or equal to (Value found)";
  }
  if (!Holds) CondState = 1;
  // Words stays null for an operator outside these three; CondState is then left as it was and no
  // result line is written.
  if (Words)
    AddReportLine({"CheckOption evaluated:", Option, "Checking value (the request)", Value, Words, Found,
                   Verdict(CondState)});
  return Errors;
}
