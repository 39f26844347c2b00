// The script commands that connect event scripts with diplomacy: a crisis between two factions,
// the answer of a diplomatic option's condition event, a condition on the treaties of two
// factions, and one kind of treaty signed between every pair of factions.
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "factions/UCrisis.h"
#include "factions/UDiplomacy.h"
#include "factions/UFaction.h"
#include "factions/UTreatyMatrix.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

using scriptfac::Num;

// The intensity as read quietly (a text that is no number counts as 0), but a number too
// large for 32 bits is out of range rather than 0.
int64_t IntensityOf(const std::string& S) {
  int32_t V = 0;
  if (TryStrToInt(S, V, MinInt)) return V;
  const std::string T = Trim(S);
  // Skips one leading sign so that the loop below sees digits only; a text that is empty, or a
  // sign with nothing after it, counts as 0.
  size_t I = !T.empty() && (T[0] == '-' || T[0] == '+') ? 1 : 0;
  if (I >= T.size()) return 0;
  for (size_t K = I; K < T.size(); ++K)
    if (T[K] < '0' || T[K] > '9') return 0;
  // Reached when TryStrToInt refused a text that is nothing but digits after its sign:
  // "99999999999" gives INT64_MAX and "-99999999999" INT64_MIN, and both fail the 0 to 100 check
  // in CreateCrisis.
  return T[0] == '-' ? INT64_MIN : INT64_MAX;
}

bool IsRelOp(const std::string& Op) {
  return Op == ">" || Op == ">=" || Op == "=" || Op == "<=" || Op == "<" || Op == "<>";
}

// The world's value on the left.
bool Compare(int64_t Value, const std::string& Op, int64_t Given) {
  if (Op == ">") return Value > Given;
  if (Op == ">=") return Value >= Given;
  if (Op == "=") return Value == Given;
  if (Op == "<=") return Value <= Given;
  if (Op == "<") return Value < Given;
  // Whatever is not one of the five operators above counts as <>, so the operator must have passed
  // IsRelOp first, as EvalDIAttribute makes sure for both of its operators.
  return Value != Given;
}

}  // namespace

int32_t TScriptEngine::EnableDiploItem(TStringList&) {
  // The dispatcher reaches this command only in an open Actions block with CondState 0, so the
  // flag goes up only for an event whose conditions did not fail.
  DiploItemEnabled = true;
  return 0;
}

// CreateCrisis = <initiator tag>;<receiver tag>;[mediator tag];<mandatory agenda>;<intensity>;<just cause>
int32_t TScriptEngine::CreateCrisis(TStringList& Params) {
  if (Params.Count() != 5 && Params.Count() != 6) {
    AddReportLine({"=> CreateCrisis command: Syntax is: CreateCrisis = <Fac Tag Initiator>;<Fac Tag Receiver>;[Fac "
                   "Tag Mediator];<Mandatory Agenda>;<Crisis Intensity>;<Initiator Just Cause (True/False)>"});
    return 1;
  }
  // Below the advanced diplomacy rules no option is loaded and no crisis is ever resolved: the
  // line is then said to do nothing rather than blamed on its agenda.
  const TDiplomacyDefList* Options = Owner ? Owner->GetDiplomacyDefs() : nullptr;
  // A null Owner ends here too, since it leaves Options null.
  if (!Options || Options->Count() == 0) {
    AddReportLine({"[WARNING] CreateCrisis: the game has no diplomatic options (diplomacy rules below advanced), no "
                   "crisis is made."});
    return 0;
  }
  // Faults are counted instead of ending the command at the first one, so that a single run
  // reports every wrong field of the line.
  int32_t Errors = 0;
  // The parties that already hold their copy: an exception takes them out again.
  std::vector<TFaction*> Given;
  try {
    const bool HasMediator = Params.Count() == 6;
    // The field count alone tells whether a mediator is named, and Off shifts the fields after it:
    // with five fields agenda, intensity and just cause are 2, 3 and 4, with six they are 3, 4 and
    // 5.
    const int32_t Off = HasMediator ? 1 : 0;
    TFaction* Initiator = FindFactionByTag(Params[0]);
    TFaction* Receiver = FindFactionByTag(Params[1]);
    TFaction* Mediator = HasMediator ? FindFactionByTag(Params[2]) : nullptr;
    if (!Initiator) {
      AddReportLine({"=> CreateCrisis, the Faction (Initiator)", Params[0], "is unknown."});
      ++Errors;
    }
    if (!Receiver) {
      AddReportLine({"=> CreateCrisis, the Faction (Receiver)", Params[1], "is unknown."});
      ++Errors;
    }
    // A null mediator is legal with five fields; with six the tag was given and has to name a
    // faction.
    if (HasMediator && !Mediator) {
      AddReportLine({"=> CreateCrisis, the Faction (Mediator)", Params[2], "is unknown."});
      ++Errors;
    }
    // One faction in two parts of a crisis would face or mediate itself.
    if (Initiator && (Initiator == Receiver || Initiator == Mediator || (Mediator && Mediator == Receiver))) {
      AddReportLine({"=> CreateCrisis, a faction cannot take two parts of one crisis:", Params[0], Params[1],
                     HasMediator ? Params[2] : std::string()});
      ++Errors;
    }
    // The agenda draws its item UID whether or not the line goes on.
    TDiploItem Agenda(nullptr, true);
    const std::string AgendaText = Trim(Params[2 + Off]);
    const TDiplomacyDef* Def = nullptr;
    if (const TDiplomacyDefList* Defs = Options) {
      int32_t DefUID = 0;
      // A number is tried as a UID first. If it names no option, Def stays null and the search by
      // name still runs, ignoring case, with the first match taken.
      if (TryStrToInt(AgendaText, DefUID, MinInt)) Def = Defs->GetByUID(DefUID);
      // An option may also be named, as the scripts' aliases would name it.
      for (int32_t I = 0; !Def && I < Defs->Count(); ++I)
        if (UpperCase(Defs->Get(I)->Name) == UpperCase(AgendaText)) Def = Defs->Get(I);
    }
    if (Def) {
      // Replaces the UID drawn by the constructor: the agenda carries the definition's number as
      // both UID and DefUID, unlike the treaties of AddDIToAllFac, which keep their drawn UID.
      Agenda.UID = Def->UID;
      Agenda.DefUID = Def->UID;
      Agenda.Name = Def->Name;
      Agenda.Kind = Def->Kind;
    } else {
      AddReportLine({"=> CreateCrisis, the Mandatory Agenda is unknown. (Definition not found, check if UID or "
                     "Alias is correct.)"});
      ++Errors;
    }
    // Kept in 64 bits so that IntensityOf's extreme values reach the range check unharmed. "100"
    // passes, "101" is refused, and "abc" is read as 0 and passes.
    const int64_t Intensity = IntensityOf(Params[3 + Off]);
    if (Intensity < 0 || Intensity > 100) {
      AddReportLine({"=> CreateCrisis, Crisis Intensity out of valid range. (0...100)", "CrisisIntensity:",
                     Params[3 + Off]});
      ++Errors;
    }
    // Only the word true, in any case and with blanks around it, gives a just cause; any other
    // text, "1" or "yes" included, means false and is not reported.
    const bool JustCause = LowerCase(Trim(Params[4 + Off])) == "true";
    // Past this gate Initiator, Receiver and Def are known to be set, because a null one has
    // raised Errors; the lines below use the two factions without another test.
    if (Errors > 0 || !Owner || !Owner->Crises) return Errors;

    TCrisis Template(nullptr);
    // Drawn once, after all checks, and copied to each party, so that the separate copies can be
    // recognised as the same crisis.
    Template.UID = Owner->Crises->NextUID();
    Template.State = 0;
    Template.FacInitiatorUID = Initiator->UID;
    Template.FacReceiverUID = Receiver->UID;
    Template.FacMediatorUID = Mediator ? Mediator->UID : -1;
    Template.CrisisIntensity = static_cast<int32_t>(Intensity);
    Template.InitiatorJustCause = JustCause;
    Template.MandatoryAgenda.Assign(Agenda);
    for (TFaction* F : {Initiator, Receiver, Mediator}) {
      if (!F) continue;
      TCrisis* C = F->Crises.NewCrisis();
      // Noted before the copy is filled, so that an exception from Assign also takes out this
      // party's unfinished crisis.
      Given.push_back(F);
      C->Assign(Template);
    }
    AddReportLine({"Create Crisis: New Crisis:", "Initiator:", Initiator->UID, "; Receiver:", Receiver->UID,
                   "; Mediator:", Mediator ? Mediator->UID : -1});
    return 0;
  } catch (const std::exception& E) {
    // Takes the last crisis off each noted party, which relies on NewCrisis adding at the end of
    // the list. The parties are distinct, so each loses exactly the one copy it was given.
    for (TFaction* F : Given)
      if (F->Crises.Count() > 0) F->Crises.Delete(F->Crises.Count() - 1);
    Log({"TScriptEngine.CreateCrisis", "Exception caught:", E.what()}, FullDebug ? sevError : sevReport);
    return Errors;
  }
}

// EvalDIAttribute = Fac2 UID; Attribute; RelOp; AttValue [; Duration; RelOp; DuValue]
int32_t TScriptEngine::EvalDIAttribute(TStringList& Params) {
  try {
    if (!FactionSel) {
      AddReportLine({"=> EvalDIAttribute command, no faction selected"});
      return 1;
    }
    if (Params.Count() != 4 && Params.Count() != 7) {
      AddReportLine({"=> EvalDIAttribute: Wrong numbers of parameters (4 or 7). Syntax: EvalDIAttribute = Fac2; "
                     "Attribute; RelOp; AttValue; Duration; RelOp; DuValue"});
      return 1;
    }
    if (!IsInteger(Params[0])) {
      AddReportLine({"=> EvalDIAttribute: Fac2 UID: Not a number:", Params[0]});
      return 1;
    }
    // A missing Owner leaves Fac2 null and ends the command just below, which is why Owner is used
    // without a test from there on.
    TFaction* Fac2 = Owner && Owner->Factions ? Owner->Factions->GetFactionByUID(Num(Params[0]), false) : nullptr;
    if (!Fac2) {
      AddReportLine({"=> EvalDIAttribute: Fac2 UID: Faction not found:", Params[0]});
      return 1;
    }
    const std::string& Attribute = Params[1];
    const std::string& RelOp = Params[2];
    if (!IsRelOp(RelOp)) {
      AddReportLine({"=> EvalDIAttribute: Invalid relational operator:", RelOp, " Allowed: >, >=, =, <=, <, <>"});
      return 1;
    }
    if (!IsInteger(Params[3])) {
      AddReportLine({"=> EvalDIAttribute: Attribute Value: Not a number:", Params[3]});
      return 1;
    }
    const int32_t AttValue = Num(Params[3]);
    // The longer form is read by position: field 5 is the operator and field 6 the value, while
    // the word in field 4 is not looked at.
    const bool DurationCheck = Params.Count() == 7;
    std::string RelOp2;
    int32_t DuValue = 0;
    if (DurationCheck) {
      RelOp2 = Params[5];
      if (!IsRelOp(RelOp2)) {
        AddReportLine(
            {"=> EvalDIAttribute: Invalid relational operator (duration):", RelOp2, " Allowed: >, >=, =, <=, <, <>"});
        return 1;
      }
      if (!IsInteger(Params[6])) {
        AddReportLine({"=> EvalDIAttribute: Duration value: Not a number:", Params[6]});
        return 1;
      }
      DuValue = Num(Params[6]);
    }
    TDiploItemRefs Treaties;
    if (Owner->Treaties) Owner->Treaties->GetTreatyList(FactionSel->UID, Fac2->UID, Treaties);
    const TDiplomacyDefList* Defs = Owner->GetDiplomacyDefs();
    const std::string Wanted = UpperCase(Attribute);
    // Held to at least 1 because the months are divided by it.
    const int32_t PerYear = std::max(1, Owner->GetTurnsPerYear());
    // Found and Months serve the report as well as the test: without a match they show the last
    // values worked out, or 0 if none was reached.
    int32_t Found = 0;
    int64_t Months = 0;
    bool Matched = false;
    for (const TDiploItem* T : Treaties.Items) {
      if (Matched) break;
      const TDiplomacyDef* Def = Defs ? Defs->GetByUID(T->DefUID) : nullptr;
      if (!Def) continue;
      // Values holds the attribute names and Keys the numbers at the same index. The search goes
      // on after a failed test, so a later entry or another treaty can still match.
      for (int32_t I = 0; I < Def->Attributes.Count() && !Matched; ++I) {
        if (UpperCase(Def->Attributes.Values[I]) != Wanted) continue;
        Found = Def->Attributes.Keys.GetInt(I);
        if (!Compare(Found, RelOp, AttValue)) continue;
        if (DurationCheck) {
          // Turns in force turned into months, multiplying first to lose less: begun on turn 10,
          // now turn 40, at 24 turns a year, gives 30 * 12 / 24 = 15. Part months are dropped, and
          // a treaty that begins in the future gives a negative number.
          Months = (static_cast<int64_t>(Owner->TurnNumber) - T->BeginTurn) * 12 / PerYear;
          // Value and duration must hold for the same treaty; one treaty's value is never paired
          // with another's age.
          if (!Compare(Months, RelOp2, DuValue)) continue;
        }
        Matched = true;
      }
    }
    // A match leaves CondState alone, so it cannot undo an earlier failure: the conditions of a
    // block must all hold, and after a 1 the dispatcher skips the rest of them.
    if (!Matched) CondState = 1;
    const char* Result = CondState == 2 ? "True" : "False";
    if (DurationCheck)
      AddReportLine({"EvalDIAttribute:", "Check for DI with Attribute", Attribute, "Value", RelOp, AttValue, "(Found:",
                     Found, ")", "Duration", RelOp2, DuValue, "(Found:", Months, ")", Result});
    else
      AddReportLine({"EvalDIAttribute:", "Check for DI with Attribute", Attribute, "Value", RelOp, AttValue,
                     "No Duration check", Result});
    return 0;
  } catch (const std::exception& E) {
    Log({"TScriptEngine.EvalDIAttribute", "Exception caught:", E.what()}, sevError);
    return 0;
  }
}

// AddDIToAllFac = DIDefUID [; StartDate]
int32_t TScriptEngine::AddDIToAllFac(TStringList& Params) {
  if (Params.Count() != 1 && Params.Count() != 2) {
    AddReportLine({"=> AddDIToAllFac: Wrong numbers of parameters (1 or 2). Syntax: AddDIToAllFac = DIDefUID [; "
                   "StartDate]"});
    return 1;
  }
  if (!IsInteger(Params[0])) {
    AddReportLine({"=> AddDIToAllFac: DIDefUID: Not a number:", Params[0]});
    return 1;
  }
  const TDiplomacyDefList* Defs = Owner ? Owner->GetDiplomacyDefs() : nullptr;
  const TDiplomacyDef* Def = Defs ? Defs->GetByUID(Num(Params[0])) : nullptr;
  if (!Def) {
    AddReportLine({"=> AddDIToAllFac: DIDefUID: DI definitin not found! UID:", Params[0]});
    return 1;
  }
  int32_t Errors = 0;
  // Without a StartDate the treaties begin on the current turn.
  int32_t Start = Owner->TurnNumber;
  if (Params.Count() == 2) {
    if (Params[1].size() != 10) {
      AddReportLine({"=> AddDIToAllFac: Erroneous format for date (dd/mm/yyyy):", Params[1]});
      ++Errors;
    }
    Start = DateToTurn(Params[1]);
  }
  TTreatyMatrix* Matrix = Owner->Treaties.get();
  if (!Matrix || !Owner->Factions) return Errors;
  // DIDuration counts months, turned into turns with the fraction dropped: 18 months at 24 turns a
  // year are 36 turns, so a start on turn 10 ends on turn 46. The sum is made in 64 bits before
  // Clamp32 narrows it.
  const int32_t End = Clamp32(static_cast<int64_t>(Start) +
                               static_cast<int64_t>(Def->DIDuration) * Owner->GetTurnsPerYear() / 12);
  // The treaties entered so far: an exception takes them out again, so that no pair is left
  // with half of the command done.
  std::vector<int32_t> Made;
  try {
    const int32_t N = Owner->Factions->Count();
    // J starts after I, so each pair comes up once and no faction is paired with itself: 4
    // factions make 6 treaties. The pairs, and with them the calls of Spend, grow with the square
    // of the number of factions.
    for (int32_t I = 0; I < N; ++I)
      for (int32_t J = I + 1; J < N; ++J) {
        if (!Spend(1)) return Errors;
        const TFaction* A = Owner->Factions->Get(I);
        const TFaction* B = Owner->Factions->Get(J);
        auto Treaty = std::make_unique<TDiploItem>(nullptr, true);
        // Read before the treaty is handed over: once AddTreaty has accepted it, the pointer here
        // is empty and the UID could no longer be fetched for the undo list.
        const int32_t UID = Treaty->UID;
        Treaty->DefUID = Def->UID;
        Treaty->Name = Def->Name;
        Treaty->Kind = Def->Kind;
        // The faction that stands earlier in the list is entered as the sender; both are added as
        // participants.
        Treaty->FacSenderUID = A->UID;
        Treaty->FacRecipientUID = B->UID;
        Treaty->Participants.Add(A->UID);
        Treaty->Participants.Add(B->UID);
        Treaty->State = 4;
        Treaty->BeginTurn = Start;
        Treaty->EndTurn = End;
        Matrix->AddTreaty(Treaty);
        if (Treaty) {
          // Refused by the matrix (a faction it does not know): said, not passed over.
          AddReportLine({"=> AddDIToAllFac: the treaty could not be made between", A->UID, "and", B->UID});
          // A refused pair is counted and the loop goes on with the remaining pairs.
          ++Errors;
        } else {
          Made.push_back(UID);
        }
      }
  } catch (const std::exception& E) {
    // Only treaties the matrix accepted are in Made, so those made by other means are left
    // untouched.
    for (int32_t UID : Made) Matrix->DeleteTreaty(UID);
    Log({"TScriptEngine.AddDIToAllFac", "Exception caught:", E.what()}, sevError);
  }
  return Errors;
}
