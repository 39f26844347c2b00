// Scenario set-up commands (name, factions, map offsets and bounds, calendar, postures) and
// the date, chance and player conditions of events.
#include <algorithm>
#include <cstdlib>

#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

using scriptfac::Num;

// A scenario name as a path inside the module: a leading "\" names a place in the module
// folder, any other name one in its Scens folder. Every part must be a plain name: no drive,
// no absolute path, no ".." part. '' when refused.
std::string ScenarioPathOf(const std::string& Name) {
  // Without a Scens folder there is nothing to build a path on, so an empty path is returned and
  // ScenName reports the name as refused.
  if (ScensFolder.empty()) return "";
  // The leading "\" only chooses the folder and is cut off before the checks. A name of "\" alone
  // therefore leaves nothing behind it and is refused like an empty name.
  const bool FromModule = !Name.empty() && Name[0] == '\\';
  const std::string Rest = FromModule ? Name.substr(1) : Name;
  // The colon is looked for in the whole rest of the name, so a drive letter placed after the
  // leading "\" is refused too.
  if (Rest.empty() || Rest.find(':') != std::string::npos || !IsPlainRelativeName(Rest)) return "";
  // With a Scens folder of "C:\Mod\Scens", the name "Spring" gives "C:\Mod\Scens\Spring".
  if (!FromModule) return ScensFolder + "\\" + Rest;
  // The module folder is the one that holds the Scens folder.
  const size_t Sep = ScensFolder.find_last_of("\\/");
  // A Scens folder without any separator has no parent in its text, so names from the module
  // folder cannot be resolved.
  if (Sep == std::string::npos) return "";
  // With a Scens folder of "C:\Mod\Scens", the name "\Events\Spring" gives "C:\Mod\Events\Spring".
  return ScensFolder.substr(0, Sep) + "\\" + Rest;
}

// The turn of the date in parameter I; a day-first text is rewritten year first in the list.
int32_t TurnOfDate(TStringList& Params, int32_t I) {
  // The rewrite stays in the caller's list, so the report lines of the date conditions show the
  // date in its normalized form and not as the script typed it.
  Params.SetStrings(I, NormalizeDate(Params[I]));
  return DateToTurn(Params[I]);
}

// Minus the absolute value, the lowest integer standing for itself.
int32_t NegAbs(int32_t V) { return V > 0 ? -V : V; }

}  // namespace

// ---- scenario set-up ------------------------------------------------------------------------

int32_t TScriptEngine::ScenName(TStringList& Params) {
  // The count must be right before Params[0] is read. The commands here report a wrong count and
  // return the number of errors found, which RunLines adds to the run's total.
  if (Params.Count() != 1) {
    AddReportLine({"=> ScenName command, erroneous number of params", Params.Count(), "you need to enter the scenario name"});
    return 1;
  }
  const std::string Path = ScenarioPathOf(Params[0]);
  if (Path.empty()) {
    AddReportLine({"=> ScenName command, the scenario must be saved inside the module folder:", Params[0]});
    return 1;
  }
  // An engine without an owner still checks and reports the command; only the assignment is left
  // out. The other set-up commands guard their assignments in the same way.
  if (Owner) Owner->GameFileName = Path;
  AddReportLine({"Creating scenario, path & name:", Path});
  return 0;
}

int32_t TScriptEngine::ScenDispName(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> Scen Display Name command, erroneous number of params", Params.Count(),
                   "you need to enter the scenario localizable name"});
    return 1;
  }
  if (Owner) Owner->ScenDisplayName = Params[0];
  AddReportLine({"Scenario Display Name", Params[0]});
  return 0;
}

int32_t TScriptEngine::CreateFaction(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> CreateFaction command, erroneous number of params", Params.Count()});
    return 1;
  }
  // A missing owner and a tag that AddFactionByTag does not accept end in the same message and
  // count as one error.
  if (!Owner || !Owner->AddFactionByTag(Params[0])) {
    AddReportLine({"=> CreateFaction command, parameter", Params[0], "is not a Faction Tag"});
    return 1;
  }
  AddReportLine({"Faction", Params[0], "created."});
  return 0;
}

int32_t TScriptEngine::MapOffSets(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> MapOffsets command, erroneous number of params", Params.Count(), "you need the x and y coordinates"});
    return 1;
  }
  // The offsets belong to the faction selected earlier in the script, so a selection must come
  // before this command.
  if (!FactionSel) {
    AddReportLine({"=> MapOffsets command, no faction selected"});
    return 1;
  }
  // Offsets are stored as 0 or below whatever sign the script gives them.
  // The faction record's view offsets: where its map opens.
  FactionSel->IntLine[ilViewX] = NegAbs(Num(Params[0]));
  // Both 120 and -120 are stored as -120. Only positive values are negated, so the lowest integer
  // never overflows.
  FactionSel->IntLine[ilViewY] = NegAbs(Num(Params[1]));
  // The stored values are reported, so the sign shown can differ from the one in the script.
  AddReportLine({"Faction", FactionSel->GetName(), "Map offsets set to", FactionSel->IntLine[ilViewX],
                 FactionSel->IntLine[ilViewY]});
  return 0;
}

int32_t TScriptEngine::MapBounds(TStringList& Params) {
  if (Params.Count() != 4) {
    AddReportLine({"=> MapBounds command, erroneous number of params", Params.Count(),
                   "you need 4 coordinates, top left X / Y and bottom right X / Y"});
    return 1;
  }
  if (Owner)
    for (size_t I = 0; I < 4; ++I) Owner->MapLimits[I] = Num(Params[static_cast<int32_t>(I)]);
  // The limits keep the order of the parameters: left X, top Y, right X, bottom Y. Their relative
  // order is not tested here.
  AddReportLine({"Map boundaries set to", Num(Params[0]), Num(Params[1]), Num(Params[2]), Num(Params[3])});
  return 0;
}

int32_t TScriptEngine::ScenTurns(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> ScenTurns command, erroneous number of params", Params.Count(),
                   "you need the current and max turn of the scenario"});
    return 1;
  }
  if (Owner) {
    Owner->TurnNumber = Num(Params[0]);
    Owner->MaxTurn = Num(Params[1]);
  }
  AddReportLine({"Current Turn:", Num(Params[0]), "Max Turn:", Num(Params[1])});
  return 0;
}

int32_t TScriptEngine::ScenStart(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> SetScenStart command, erroneous number of params", Params.Count(),
                   "you need the start date of the scenario"});
    return 1;
  }
  const int32_t Turn = TurnOfDate(Params, 0);
  if (Owner) Owner->TurnNumber = Turn;
  // The date conditions further down the same script compare with EvalTurn, so it has to follow
  // the new start date. A forced turn takes precedence and is left alone.
  if (ScriptForceTurn.empty()) EvalTurn = Turn;
  AddReportLine({"Start scenario Turn:", Turn});
  return 0;
}

int32_t TScriptEngine::ScenEnd(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> SetScenEnd command, erroneous number of params", Params.Count(),
                   "you need the end date of the scenario"});
    return 1;
  }
  const int32_t Turn = TurnOfDate(Params, 0);
  if (Owner) Owner->MaxTurn = Turn;
  AddReportLine({"End scenario Turn:", Turn});
  return 0;
}

// Moves the last turn by a relative number of turns, which may be negative, where ScenEnd sets it
// from a date.
int32_t TScriptEngine::ChgScenEnd(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> ChgScenEnd command, erroneous number of params", Params.Count(),
                   "you need to give a number of turns."});
    return 1;
  }
  if (!Owner) return 0;
  // A game already at or past its last turn keeps its end as it is; the report line below then
  // shows the unchanged turn.
  if (Owner->TurnNumber < Owner->MaxTurn) {
    // The sum is made in 64 bits so that a huge parameter cannot overflow before the clamp. At
    // turn 40 with an end at 100, a parameter of -80 asks for 20 and the end becomes 40, the
    // current turn.
    const int64_t Wanted = static_cast<int64_t>(Owner->MaxTurn) + Num(Params[0]);
    Owner->MaxTurn = static_cast<int32_t>(std::clamp<int64_t>(Wanted, Owner->TurnNumber, MaxGameTurn));
  }
  AddReportLine({"End scenario Turn:", Owner->MaxTurn});
  return 0;
}

int32_t TScriptEngine::SetTurnsPerYear(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 1) {
    AddReportLine({"=> TurnsPerYear command, erroneous number of params", Params.Count(),
                   "you need the turns per year format of the scenario"});
    ++Errors;
  }
  // Only an empty list ends the command here. With too many parameters the first is still checked,
  // so one line can report both a wrong count and a wrong value and return 2.
  if (Params.Count() == 0) return Errors;
  const int32_t V = Num(Params[0]);
  if (V != 4 && V != 12 && V != 24 && V != 36 && V != 48) {
    AddReportLine({"=> TurnsPerYear command, the accepted value is 4, 12, 24, 36, 48"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  if (Owner) Owner->TurnsPerYear = V;
  ::TurnsPerYear = V;
  // The year counts 360 days and the division drops the rest: 12 turns give 30 days each, 36 give
  // 10, and 48 give 7. MinDate uses this figure to turn its step from days into turns.
  DaysPerTurn = 360 / std::max(4, V);
  // The names come in sets of 4, 12, 24 and 48 turns, and loading them reads any other count
  // as 12: a year of 36 turns shows the names of 12 but keeps its own calendar.
  LoadTurnNames();
  ::TurnsPerYear = V;
  AddReportLine({"Turns per year fixed to ", V, "for this scenario"});
  return 0;
}

int32_t TScriptEngine::Posture(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> Posture command, erroneous number of params", Params.Count(),
                   "you need to enter posture as an integer (or alias)"});
    return 1;
  }
  BlockPosture = Num(Params[0]);
  return 0;
}

// ---- date, chance and player conditions ----------------------------------------------------

namespace {

// FixedDate and MaxDate: the count and format checks, then the test of the date's turn.
int32_t CheckOneDate(TScriptEngine& E, TStringList& Params, const char* Keyword, const char* Label,
                     bool (*Fails)(int32_t DateTurn, int32_t EvalTurn)) {
  int32_t Errors = 0;
  if (Params.Count() != 1) {
    E.AddReportLine({std::string("=> ") + Keyword + " command, need to have a date as argument"});
    ++Errors;
    // Params[0] is read below, so an empty list must leave here. A list that is too long goes on,
    // and its first date still gets the format check.
    if (Params.Count() == 0) return Errors;
  }
  // Only the length is tested: both accepted formats have ten characters, so a date without its
  // leading zeros is refused.
  if (Params[0].size() != 10) {
    E.AddReportLine({std::string("=> ") + Keyword + " command, Erroneous format for date, need yyyy.mm.dd or dd/mm/yyyy"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  const int32_t T = TurnOfDate(Params, 0);
  // A failed test sets CondState to 1 and a passed one leaves it untouched, so a condition that
  // failed earlier is not undone by a later one. The report prints "True" only while the state is
  // still 2.
  if (Fails(T, E.EvalTurn)) E.CondState = 1;
  // The turn printed as current is the owner's, while the test used EvalTurn; the two differ when
  // a forced turn is set.
  E.AddReportLine({Label, Params[0], "converted to turn ", T, "current turn", E.Owner ? E.Owner->TurnNumber : 0,
                   E.CondState == 2 ? "True" : "False"});
  return 0;
}

}  // namespace

// The comparison is between turns, not days: every date that converts to the evaluated turn
// passes.
int32_t TScriptEngine::FixedDate(TStringList& Params) {
  return CheckOneDate(*this, Params, "CheckFixedDate", "Fixed date evaluated:",
                      [](int32_t T, int32_t Eval) { return T != Eval; });
}

// The date's own turn still passes: with a date at turn 50, the condition holds at turn 50 and
// fails at 51.
int32_t TScriptEngine::MaxDate(TStringList& Params) {
  return CheckOneDate(*this, Params, "CheckMaxDate", "Max date evaluated:",
                      [](int32_t T, int32_t Eval) { return T < Eval; });
}

// Holds from the date's turn onwards. With the optional step it holds only on every so many turns
// counted from that date, which lets an event recur.
int32_t TScriptEngine::MinDate(TStringList& Params) {
  int32_t Errors = 0;
  const int32_t N = Params.Count();
  if (N != 1 && N != 2) {
    AddReportLine({"=> CheckMinDate command, need to have a date as argument"});
    ++Errors;
    if (N == 0) return Errors;
  }
  if (Params[0].size() != 10) {
    AddReportLine({"=> CheckMinDate command, Erroneous format for date, need yyyy.mm.dd or dd/mm/yyyy"});
    ++Errors;
  }
  // The word is looked for in any letter case and anywhere in the parameter; the number after it
  // is not checked here.
  if (N == 2 && UpperCase(Params[1]).find("STEP") == std::string::npos) {
    AddReportLine({"=> CheckMinDate command, The second parameter must be STEP x, where x is an offset in days"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  const int32_t T = TurnOfDate(Params, 0);
  if (EvalTurn < T) CondState = 1;
  int32_t Step = 0;
  if (N == 2) {
    const size_t At = UpperCase(Params[1]).find("STEP");
    // Skips the four letters and the one character after them: "STEP 60" gives "60". The length is
    // compared first because substr throws when its start lies past the end, as it would for
    // "STEP" alone.
    const std::string Offset = Trim(At + 5 <= Params[1].size() ? Params[1].substr(At + 5) : std::string());
    Params.SetStrings(1, Offset);
    // With 30 days to a turn, 60 days make a step of 2 turns. An offset shorter than one turn
    // divides to 0, and the step test is then left out.
    Step = DaysPerTurn > 0 ? Num(Offset) / DaysPerTurn : 0;
    const int32_t Current = Owner ? Owner->TurnNumber : 0;
    // For a date at turn 10 and a step of 2, turn 14 passes because 4 is a multiple of 2, and turn
    // 15 fails. The zero test comes first since a remainder by zero is undefined.
    if (Step != 0 && (static_cast<int64_t>(Current) - T) % Step != 0) CondState = 1;
  }
  AddReportLine({"Min date evaluated:", Params[0], "converted to turn ", T, "current turn", Owner ? Owner->TurnNumber : 0,
                 Step != 0 ? "OffSet : " + std::to_string(Step) : std::string(), CondState == 2 ? "True" : "False"});
  return 0;
}

int32_t TScriptEngine::Probability(TStringList& Params) {
  int32_t Errors = 0;
  const int32_t N = Params.Count();
  // A wrong count other than zero is counted as an error, but the roll is still made with the
  // first parameter alone.
  if (N != 1 && N != 3) {
    AddReportLine({"=> Probability command, need to have a % as argument: Probability [;esvIntVar(x)] [;VarCoeff]"});
    ++Errors;
    if (N == 0) return Errors;
  }
  int64_t V = 0, Coeff = 0;
  if (N == 3) {
    // An unknown variable ends the command before the roll, leaving CondState as it was.
    if (!IsIntVar(Params[1])) {
      AddReportLine({"=> Probability command, unknown exposed var", Params[1]});
      return Errors + 1;
    }
    V = GetIntVar(Params[1]);
    // The variable times the coefficient is added to the base chance: a base of 20, a variable of
    // 3 and a coefficient of 10 give 50.
    Coeff = Num(Params[2]);
  }
  // 32-bit arithmetic, wrapping as the script's integers do.
  const int32_t P = static_cast<int32_t>(
      static_cast<uint32_t>(Num(Params[0])) + static_cast<uint32_t>(static_cast<int64_t>(V * Coeff)));
  const int32_t Roll = Dice(100);
  // A roll equal to the chance passes: with 30, a roll of 30 holds and 31 fails.
  if (P < Roll) CondState = 1;
  AddReportLine({"Probability evaluated:", "Probability", P, "rolled", Roll, CondState == 2 ? "True" : "False"});
  return Errors;
}

// The parameters are alternatives: the condition holds as soon as one equals the turn's index
// within the year.
int32_t TScriptEngine::TurnIndex(TStringList& Params) {
  const int32_t Index = GetTurnInYear(Owner ? Owner->TurnNumber : 0);
  for (int32_t I = 0; I < Params.Count(); ++I)
    if (Num(Params[I]) == Index) {
      // The "True" here is the result of this test alone; CondState is not consulted and may
      // already be 1 from an earlier condition.
      AddReportLine({"TurnIndex:", "Testing", Params[I] + " ", "vs current turn index:", Index, "True"});
      return 0;
    }
  // Reached when no parameter matched, which includes an empty list.
  CondState = 1;
  AddReportLine({"TurnIndex:", "Testing", "", "vs current turn index:", Index, "False"});
  return 0;
}

int32_t TScriptEngine::CheckAILevel(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 1) {
    AddReportLine({"=> CheckAILevel command, syntax is: CheckAILevel = AILevel"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> CheckAILevel: No faction selected"});
    ++Errors;
  }
  if (Params.Count() == 0) return Errors;
  int32_t Level = -1;
  // -1 marks a level that could not be read, so a parameter of "-1" is refused along with text
  // that is no integer.
  if (!IsInteger(Params[0]) || !TryStrToInt(Params[0], Level, -1)) Level = -1;
  if (Level == -1) {
    AddReportLine({"=> CheckAILevel: Param0 is not a known AILevel (check if the alias is valid):", Params[0]});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  // The level is a minimum: a faction at level 2 passes for 1 and 2 and fails for 3. While the AI
  // is not activated the condition fails whatever the level.
  if (!AIActivated || FactionSel->GetAILevel() < Level) CondState = 1;
  AddReportLine({"CheckAILevel:", "Checking AI Level of faction ", FactionSel->GetName(), "at least equal to", Level,
                 CondState == 2 ? "True" : "False"});
  return 0;
}

int32_t TScriptEngine::CheckIsPlayer(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() >= 2) {
    AddReportLine({"=> CheckIsPlayer command, syntax is: CheckIsPlayer = [;NOT]"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> CheckIsPlayer: No faction selected"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  // An AI level of 0 is what marks a faction as played by a human.
  const bool Human = FactionSel->GetAILevel() == 0;
  const bool Not = !FindParam("NOT", Params).empty();
  // Without NOT the condition fails for an AI faction, with NOT it fails for a human one.
  if (Not ? Human : !Human) CondState = 1;
  AddReportLine({"CheckIsPlayer:", "Checking if faction is under human player control", FactionSel->UID,
                 FactionSel->GetName(), CondState == 2 ? "True" : "False"});
  return 0;
}

int32_t TScriptEngine::EvalEvent(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 3) {
    AddReportLine({"=> EvalEvent command, need to have 3 parameters: Name of Event, Operator (=, >=, <=) and number of "
                   "occurences"});
    ++Errors;
    // The operator and the number are read below, so fewer than three parameters must stop here.
    // Extra ones count as an error, but the first three are still evaluated.
    if (Params.Count() < 3) return Errors;
  }
  const int32_t N = Num(Params[2]);
  TEventState* State = Owner && Owner->EventStates ? Owner->EventStates->FindByName(Trim(Params[0])) : nullptr;
  // An event that is not found makes the condition false without adding an error, even for a test
  // such as "<= 5" that a count of zero would pass.
  if (!State) {
    CondState = 1;
    AddReportLine({"EvalEvent evaluated:", Params[0], "is unknown (or not referenced yet), Conditions set to False"});
    return Errors;
  }
  const std::string Op = Trim(Params[1]);
  Params.SetStrings(1, Op);
  const int32_t Occurs = State->Occurences;
  std::string Words;
  // With 3 occurrences against a number of 2, "=" and "<=" fail and ">=" passes.
  if (Op == "=") {
    if (Occurs != N) CondState = 1;
    Words = "equal to";
  } else if (Op == "<=") {
    if (Occurs > N) CondState = 1;
    Words = "at most equal to";
  } else if (Op == ">=") {
    if (Occurs < N) CondState = 1;
    Words = "at least equal to";
  } else {
    return Errors;
  }
  AddReportLine({"EvalEvent evaluated:", "Checking", State->Name, Occurs, Words, N, CondState == 2 ? "True" : "False"});
  return Errors;
}
