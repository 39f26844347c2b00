// The terms on which each faction wins or loses (victory level, sudden death, objectives, VP,
// end-of-game messages) and the texts and flags that describe the scenario in the game file's
// header.
#include <algorithm>
#include <cstdint>
#include <string>

#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

using scriptfac::Num;

// Texts stored here are written as lines of the game file: a line break would cut the record.
std::string OneLine(std::string S) {
  // Each character is replaced one for one, so a Windows line break becomes two spaces and the
  // length does not change. S is a copy, so the script's own parameter keeps its breaks.
  std::replace(S.begin(), S.end(), '\r', ' ');
  std::replace(S.begin(), S.end(), '\n', ' ');
  return S;
}

// The faction number settings: which field, and the texts of each keyword.
enum class TFacNumber { WinLevel, VPCount, SuddenDeath, PettyWar, Passive, Unselect };

// NoFaction and Count are the two error lines; Label and Words stand on either side of the
// faction's name in the closing report line.
struct TFacNumberTexts {
  const char* NoFaction;
  const char* Count;
  const char* Label;
  const char* Words;
};

// The struct is returned by value and its pointers lead to string literals, so the texts stay
// valid for as long as the program runs.
TFacNumberTexts TextsOf(TFacNumber K) {
  switch (K) {
    case TFacNumber::WinLevel:
      return {"=> SetWinLevel: No faction selected",
              "=> SetWinLevel: You need to specify the number of Strat regions required to win", "SetWinLevel:",
              "Level set to:"};
    case TFacNumber::VPCount:
      return {"=> ChangeVPCount: No faction selected", "=> ChangeVPCount: You need to specify a number of VP",
              "ChangeVPCount:", "new value: "};
    case TFacNumber::SuddenDeath:
      return {"=> RulSuddenDeath: No faction selected",
              "=> RulSuddenDeath: You need to specify if the rule is activated or not with 1 or 0", "RulSuddenDeath:",
              " set to:"};
    case TFacNumber::PettyWar:
      return {"=> SetPettyWar: No faction selected",
              "=> SetPettyWar: You need to specify if the rule is activated or not with 1 or 0", "SetPettyWar:",
              " set to:"};
    case TFacNumber::Passive:
      return {"=> SetFacPassive: No faction selected",
              "=> SetFacPassive: You need to specify if the faction is passive (1) or not (0), 0 being the default",
              "SetFacPassive:", " set to:"};
    case TFacNumber::Unselect:
    // Shares the last case so that every path returns a full set of texts.
    default:
      return {"=> SetFacUnselect: No faction selected",
              "=> SetFacUnselect: You need to specify if the faction is not selectable (1) or can be selected (0), "
              "0 being the default",
              "SetFacUnselect:", " set to:"};
  }
}

// The integer line of the faction record each setting is kept in.
int32_t LineOf(TFacNumber K) {
  // VPCount has no line here and falls to -1, which SetFacNumber avoids by handling it before it
  // asks. A new setting needs its own case: -1 cast to size_t would be a huge index into IntLine.
  switch (K) {
    case TFacNumber::WinLevel: return 10;
    case TFacNumber::SuddenDeath: return 11;
    case TFacNumber::PettyWar: return 12;
    case TFacNumber::Passive: return 16;
    case TFacNumber::Unselect: return 17;
    default: return -1;
  }
}

// Both checks run before the function gives up, so a call with no faction and a wrong count
// reports both lines and returns 2. Nothing is written to the faction unless both pass.
int32_t SetFacNumber(TScriptEngine& E, const TStringList& Params, TFacNumber K) {
  const TFacNumberTexts T = TextsOf(K);
  int32_t Errors = 0;
  if (!E.FactionSel) {
    E.AddReportLine({T.NoFaction});
    ++Errors;
  }
  if (Params.Count() != 1) {
    E.AddReportLine({T.Count});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  TFaction& F = *E.FactionSel;
  const int32_t V = Num(Params[0]);
  int32_t Now = 0;
  // VPCount adds its number to the current points, so a negative one takes points away, while the
  // other settings replace the old value. The sum is made in 64 bits before it is clamped:
  // 2147483600 + 100 gives 2147483700, which is held to 2147483647.
  if (K == TFacNumber::VPCount) {
    // The stock saturates rather than wrapping round to the other sign.
    Now = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(F.GetVP()) + V, INT32_MIN, INT32_MAX));
    F.SetVP(Now);
    // Read back so that the report shows what the faction holds after SetVP, not the sum passed to
    // it.
    Now = F.GetVP();
  } else {
    // The number goes in as parsed, without a range check, and overwrites the earlier one.
    F.IntLine[static_cast<size_t>(LineOf(K))] = V;
    Now = V;
  }
  E.AddReportLine({T.Label, F.GetName(), T.Words, Now});
  return 0;
}

// Line is the index in the faction's TextLine where the joined message is kept; the other fields
// are report texts, used as in TFacNumberTexts.
struct TMessageTexts {
  int32_t Line;
  const char* NoFaction;
  const char* Count;
  const char* Label;
  const char* Words;
};

const TMessageTexts WinTexts{tlWinParams, "=> SetWinParams: No faction selected",
                             "=> WinParams: Need 5 parameters, Syntax is: WinParams Title|DisplayTypeUID|Text|Bitmap|Sound",
                             "SetWinParams:", "WinParams set to:"};
const TMessageTexts WinVPTexts{
    tlWinParamsVP, "=> SetWinParamsVP: No faction selected",
    "=> SetWinParamsVP: Need 5 parameters, Syntax is: WinParamsVP Title|DisplayTypeUID|Text|Bitmap|Sound",
    "SetWinParamsVP:", "SetWinParamsVP set to:"};
const TMessageTexts LoseTexts{tlLoseParams, "=> LoseParams: No faction selected",
                              "=> LoseParams: Need 5 parameters, Syntax is: LoseParams Title|DisplayTypeUID|Text|Bitmap|Sound",
                              "SetLoseParams:", "LoseParams set to:"};
const TMessageTexts LoseVPTexts{
    tlLoseParamsVP, "=> LoseParamsVP: No faction selected",
    "=> LoseParamsVP: Need 5 parameters, Syntax is: LoseParamsVP Title|DisplayTypeUID|Text|Bitmap|Sound",
    "SetLoseParamsVP:", "LoseParamsVP set to:"};

// Counts its errors as SetFacNumber does, up to 2, and leaves the stored message alone if there
// are any.
int32_t SetMessage(TScriptEngine& E, const TStringList& Params, const TMessageTexts& T) {
  int32_t Errors = 0;
  if (!E.FactionSel) {
    E.AddReportLine({T.NoFaction});
    ++Errors;
  }
  if (Params.Count() != 5) {
    E.AddReportLine({T.Count});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  std::string Text;
  // Every field is followed by a bar, the last one too: Title, 3, Text, Pic and Snd become
  // Title|3|Text|Pic|Snd| in the record. Fields are not searched for bars of their own.
  for (int32_t I = 0; I < 5; ++I) Text += OneLine(Params[I]) + "|";
  E.FactionSel->TextLine[static_cast<size_t>(T.Line)] = Text;
  E.AddReportLine({T.Label, E.FactionSel->GetName(), T.Words, Text});
  return 0;
}

// Flag refers to the caller's variable, which is written only once the parameter count is right.
int32_t SetFlag(TScriptEngine& E, const TStringList& Params, bool& Flag, const char* Error, const char* Label) {
  if (Params.Count() != 1) {
    E.AddReportLine({Error});
    return 1;
  }
  // As with SetBuildFlag, only the exact text 1 means true.
  Flag = Params[0] == "1";
  E.AddReportLine({Label, "Set to:", Flag ? "True" : "False"});
  return 0;
}

// Replaces the whole text in Field, which refers to the caller's string; a wrong parameter count
// leaves the old text in place.
int32_t SetText(TScriptEngine& E, const TStringList& Params, std::string& Field, const char* Error, const char* Label) {
  if (Params.Count() != 1) {
    E.AddReportLine({Error});
    return 1;
  }
  Field = OneLine(Params[0]);
  E.AddReportLine({Label, "Set to:", Field});
  return 0;
}

// Appends to what Side already holds, unlike SetText. A call with A and B followed by one with C
// leaves A|B|C| in the same string, so a side can be built over several commands.
int32_t AddToSide(TScriptEngine& E, const TStringList& Params, std::string& Side, const char* Error, const char* Label) {
  if (Params.Count() == 0) {
    E.AddReportLine({Error});
    return 1;
  }
  for (int32_t I = 0; I < Params.Count(); ++I) Side += OneLine(Params[I]) + "|";
  // Reports the whole list gathered so far, not just the tags of this call.
  E.AddReportLine({Label, "Set to:", Side});
  return 0;
}

}  // namespace

// These six commands differ only in the TFacNumber they pass, which selects both the texts and the
// place of storage.
int32_t TScriptEngine::SetWinLevel(TStringList& Params) { return SetFacNumber(*this, Params, TFacNumber::WinLevel); }
int32_t TScriptEngine::ChangeVPCount(TStringList& Params) { return SetFacNumber(*this, Params, TFacNumber::VPCount); }
int32_t TScriptEngine::RulSuddenDeath(TStringList& Params) {
  return SetFacNumber(*this, Params, TFacNumber::SuddenDeath);
}
int32_t TScriptEngine::RulPettyWar(TStringList& Params) { return SetFacNumber(*this, Params, TFacNumber::PettyWar); }
int32_t TScriptEngine::SetFacPassive(TStringList& Params) { return SetFacNumber(*this, Params, TFacNumber::Passive); }
int32_t TScriptEngine::SetFacUnselect(TStringList& Params) {
  return SetFacNumber(*this, Params, TFacNumber::Unselect);
}

// The four message commands share SetMessage, and each row names its own text line, so setting one
// message does not touch the others.
int32_t TScriptEngine::WinParams(TStringList& Params) { return SetMessage(*this, Params, WinTexts); }
int32_t TScriptEngine::WinParamsVP(TStringList& Params) { return SetMessage(*this, Params, WinVPTexts); }
int32_t TScriptEngine::LoseParams(TStringList& Params) { return SetMessage(*this, Params, LoseTexts); }
int32_t TScriptEngine::LoseParamsVP(TStringList& Params) { return SetMessage(*this, Params, LoseVPTexts); }

int32_t TScriptEngine::ScenVictoryCond(TStringList& Params) {
  int32_t Errors = 0;
  if (!FactionSel) {
    AddReportLine({"=> ScenVicCondition: No faction selected"});
    ++Errors;
  }
  if (Params.Count() != 1) {
    AddReportLine({"=> ScenVicCondition: Need to give the text describing the victory conditions."});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  // Overwrites the earlier description; line breaks are removed first, as for the other stored
  // texts.
  FactionSel->TextLine[1] = OneLine(Params[0]);
  AddReportLine({"ScenVicCondition:", FactionSel->GetName(), "Textual Victory Conditions set to:",
                 FactionSel->TextLine[1]});
  return 0;
}

// Replaces the faction's whole list of objectives, whereas ChgObjective touches a single one.
int32_t TScriptEngine::Objectives(TStringList& Params) {
  int32_t Errors = 0;
  if (!FactionSel) {
    AddReportLine({"=> SetObjectives: No faction selected"});
    ++Errors;
  }
  // An empty list has an even count and passes, so the command without parameters clears the
  // objectives.
  if (Params.Count() % 2 != 0) {
    AddReportLine({"=> SetObjectives, Specify a list of paired values: region UID (or alias) | objective value"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  // Done only after both checks, so a rejected call leaves the old objectives standing.
  FactionSel->ClearObjectives();
  // Steps by pairs: 10, 5, 20, 3 sets value 5 for region 10 and value 3 for region 20.
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    // Each pair costs one from the budget. When it runs out the pairs already set remain, but the
    // old list is gone by then.
    if (!Spend(1)) break;
    FactionSel->SetObjective(Num(Params[I]), Num(Params[I + 1]));
  }
  // The count is asked of the faction, so it can be lower than the number of pairs given if the
  // budget ended the loop.
  AddReportLine({"SetObjectives:", FactionSel->GetName(), FactionSel->GetObjectiveCount(), "Objectives defined"});
  return 0;
}

int32_t TScriptEngine::ChgObjective(TStringList& Params) {
  int32_t Errors = 0;
  if (!FactionSel) {
    AddReportLine({"=> ChgObjective: No faction selected"});
    ++Errors;
  }
  if (Params.Count() != 2) {
    AddReportLine({"=> ChgObjective, Specify a region UID (or alias) and objective value (if 0 then it will deletes "
                   "the objective)"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  // A value of 0 has no branch of its own here; it is passed on to SetObjective like any other.
  FactionSel->SetObjective(Num(Params[0]), Num(Params[1]));
  AddReportLine({"ChgObjective:", FactionSel->GetName(), FactionSel->GetObjectiveCount(), "Objectives defined"});
  return 0;
}

int32_t TScriptEngine::IsTutorial(TStringList& Params) {
  // Gives SetFlag something to write to when the engine has no Owner; the value is then reported
  // and dropped.
  bool Dummy = false;
  // Both sides of the choice are bool variables, so the result is the variable itself and SetFlag
  // writes straight into the game's field.
  return SetFlag(*this, Params, Owner ? Owner->IsTutorial : Dummy, "=> SetIsTutorial: Need one param",
                 "SetIsTutorial:");
}

int32_t TScriptEngine::LoyaltyRule(TStringList& Params) {
  bool Dummy = false;
  return SetFlag(*this, Params, Owner ? Owner->LoyaltyRule : Dummy, "=> SetLoyaltyRule: Need one param",
                 "SetLoyaltyRule:");
}

namespace {
// Where a text goes when the engine reaches no game (it is then only reported).
std::string& Scratch() {
  // Static because a reference to it is returned and must outlive this call. It is one string
  // shared by all users, cleared on each call so that AddToSide, which appends, does not start
  // from an earlier command's text.
  static std::string S;
  S.clear();
  return S;
}
}  // namespace

int32_t TScriptEngine::ScenText(TStringList& Params) {
  // Scratch is called only when there is no Owner; otherwise the reference leads to the game's own
  // text.
  return SetText(*this, Params, Owner ? Owner->ScenText : Scratch(),
                 "=> SetScenText: You need to give the scenario description", "SetScenText:");
}
int32_t TScriptEngine::ScenBackGround1(TStringList& Params) {
  return SetText(*this, Params, Owner ? Owner->ScenBGround1 : Scratch(),
                 "=> ScenBGround1: You need to give the scenario background (part 1)", "ScenBGround1:");
}
int32_t TScriptEngine::ScenBackGround2(TStringList& Params) {
  return SetText(*this, Params, Owner ? Owner->ScenBGround2 : Scratch(),
                 "=> ScenBGround2: You need to give the scenario background (part 2)", "ScenBGround2:");
}
int32_t TScriptEngine::ScenDuration(TStringList& Params) {
  // DurationText is a member of the engine, not of Owner, so no stand-by string is needed.
  return SetText(*this, Params, DurationText,
                 "=> ScenDuration: You need to give the scenario textual duration ", "ScenDuration:");
}
int32_t TScriptEngine::ScenFavored(TStringList& Params) {
  return SetText(*this, Params, Owner ? Owner->ScenFavored : Scratch(),
                 "=> ScenFavored: You need to give the scenario favored side & hints ", "ScenFavored:");
}
int32_t TScriptEngine::Side1(TStringList& Params) {
  // Because Scratch is emptied each time, tags gather over several calls only when there is an
  // Owner.
  return AddToSide(*this, Params, Owner ? Owner->Side1 : Scratch(),
                   "=> SetSide1: You need to give the list of factions tag for side 1", "SetSide1:");
}
int32_t TScriptEngine::Side2(TStringList& Params) {
  return AddToSide(*this, Params, Owner ? Owner->Side2 : Scratch(),
                   "=> SetSide2: You need to give the list of factions tag for side2", "SetSide2:");
}
