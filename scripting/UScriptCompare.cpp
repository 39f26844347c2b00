// Comparison conditions: one value read from the world (a stock of the selected faction, the
// loyalty or control of the selected region, a count, a region's weather, a research's
// progress) compared with the number written in the line, or with the same value of the
// faction whose tag is written there.
#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "factions/UResearch.h"
#include "regions/URegion.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

// The value of a faction that a member compares (the line's parameters for the ones that
// name a merchandise or a research).
using TFactionValue = int32_t (*)(TFaction& F, const TStringList& Params);

// How a member reads and reports: its keyword, parameter count, operator position, the
// texts of its errors and reports, and the faction value it compares (nil for the members
// whose value is not a faction's).
struct TCompareDef {
  const char* Keyword;
  int32_t Count;
  int32_t OpIndex;
  const char* Syntax;
  const char* NoFaction;
  const char* LookUpWord;  // nil: no tag in the value slot
  const char* ValueLabel;
  TFactionValue Value;
};

using scriptfac::Num;

// A value parameter that reads as a faction tag: more than two characters, the first a capital.
bool TagLike(const std::string& S) { return S.size() > 2 && S[0] >= 'A' && S[0] <= 'Z'; }

// The operator applied; Known false for a text that is no operator (the line then holds).
bool Compare(const std::string& Op, int32_t X, int32_t V, bool& Known) {
  Known = true;
  if (Op == "<") return X < V;
  if (Op == "<=") return X <= V;
  if (Op == ">") return X > V;
  if (Op == ">=") return X >= V;
  if (Op == "=") return X == V;
  if (UpperCase(Op) == "DICE") {
    // A die of fewer than one face is read as one face (no unsigned wrap of the bound).
    return Dice(V < 1 ? 1 : V) <= X;
  }
  Known = false;
  return true;
}

// The discovery percentage of a research for a faction: 100 complete, the item's progress,
// -999 when the faction has no item of it.
int32_t Discovery(TFaction& F, int32_t Research) {
  if (F.Research.IsResearched(Research)) return 100;
  const TResearchItem* I = F.Research.GetItemByUID(Research);
  return I ? I->Progress : -999;
}

int32_t MoraleOf(TFaction& F, const TStringList&) { return F.GetMorale(); }
int32_t MoneyOf(TFaction& F, const TStringList&) { return F.GetMoney(); }
int32_t EPOf(TFaction& F, const TStringList&) { return F.GetEP(); }
int32_t ResourceOf(TFaction& F, const TStringList& P) { return F.GetResource(Num(P[0])); }
int32_t ConscriptOf(TFaction& F, const TStringList&) { return F.GetConscript(); }
int32_t WSUOf(TFaction& F, const TStringList&) { return F.GetWSU(); }
int32_t VPOf(TFaction& F, const TStringList&) { return F.GetVP(); }
int32_t ForeignEntryOf(TFaction& F, const TStringList&) { return F.GetForeignEntry(); }

const TCompareDef CmpMorale{"EvalMorale", 2, 0,
                         "=> Evaluate Morale command, syntax is: EvalMorale = <Operator>;<Value_or_Faction_tag>",
                         "=> EvalMorale: No faction selected", "morale.", "Morale:", &MoraleOf};
const TCompareDef CmpMoney{"EvalMoney", 2, 0,
                        "=> Evaluate Money command, syntax is: EvalMoney = <Operator>;<Value_or_Faction_tag>",
                        "=> EvalMoney: No faction selected", "Money.", "Money:", &MoneyOf};
const TCompareDef CmpEngagementPts{
    "EvalEngagementPts", 2, 0,
    "=> Evaluate EngagementPts command, syntax is: EvalEngagementPts = <Operator>;<Value_or_Faction_tag>",
    "=> EvalEngagementPts: No faction selected", "Engagement Points.", "EngagementPts:", &EPOf};
const TCompareDef CmpResource{
    "EvalResource", 3, 1,
    "=> Evaluate Resource command, syntax is: EvalResource = <ResUID>;<Operator>;<Value_or_Faction_tag>",
    "=> Evaluate Resource command: No faction selected", "Resource.", "Resources:", &ResourceOf};
const TCompareDef CmpConscript{
    "EvalConscript", 2, 0, "=> Evaluate Conscript command, syntax is: EvalConscript = <Operator>;<Value_or_Faction_tag>",
    "=> EvalConscript: No faction selected", "Conscript.", "Conscript:", &ConscriptOf};
const TCompareDef CmpWSU{"EvalWSU", 2, 0,
                      "=> Evaluate War Supply command, syntax is: EvalWSU = <Operator>;<Value_or_Faction_tag>",
                      "=> EvalWSU: No faction selected", "WSU.", "WSU:", &WSUOf};
const TCompareDef CmpVP{"EvalVP", 2, 0,
                     "=> Evaluate Victory Points command, syntax is: EvalVP = <Operator>;<Value_or_Faction_tag>",
                     "=> EvalVP: No faction selected", "VPs.", "VP:", &VPOf};
const TCompareDef CmpForeignEntry{
    "EvalForeignEntry", 2, 0,
    "=> Evaluate Foreign Entry command, syntax is: EvalForeignEntry = <Operator>;<Value_or_Faction_tag>",
    "=> EvalForeignEntry: No faction selected", "ForeignEntry.", "ForeignEntry:", &ForeignEntryOf};
const TCompareDef CmpSubUnitCount{"EvalSubUnitCount", 2, 0,
                               "=> Evaluate SubUnit Count command, syntax is: EvalSubUnitCount = <Operator>;<Value>",
                               "=> EvalSubUnitCount: No faction selected", nullptr, "Selected SUs:", nullptr};
const TCompareDef CmpBlockade{"EvalBlockade", 2, 0,
                           "=> Evaluate Blockade Percentage command, syntax is: EvalBlockadePerc = <Operator>;<Value>",
                           "=> EvalBlockadePerc: No faction selected", nullptr, nullptr, nullptr};
const TCompareDef CmpLoyalty{"EvalLoyalty", 2, 0,
                          "=> Evaluate Loyalty command, syntax is: EvalLoyalty = <Operator>;<Value>",
                          "=> EvalLoyalty: No faction selected", nullptr, nullptr, nullptr};
const TCompareDef CmpControl{"EvalControl", 2, 0,
                          "=> Evaluate Control command, syntax is: EvalControl = <Operator>;<Value>",
                          "=> EvalControl: No faction selected", nullptr, nullptr, nullptr};

// Steps 2 and 3 of every member: the count, the faction and, for the region members, the
// region. The number of error lines reported.
int32_t CheckCommon(TScriptEngine& E, const TStringList& Params, const TCompareDef& D, bool NeedsRegion) {
  int32_t Errors = 0;
  if (Params.Count() != D.Count) {
    E.AddReportLine({D.Syntax});
    ++Errors;
  }
  if (!E.FactionSel) {
    E.AddReportLine({D.NoFaction});
    ++Errors;
  }
  if (NeedsRegion && !E.RegionSel()) {
    E.AddReportLine({std::string("=> ") + D.Keyword + ": No region selected"});
    ++Errors;
  }
  return Errors;
}

// V of a member that accepts a tag: the tagged faction's value (after the look-up line), else
// the parameter as a number. Other: the tagged faction, nil when the value is a number.
int32_t ReadValue(TScriptEngine& E, const TStringList& Params, const TCompareDef& D, TFaction*& Other) {
  const std::string& P = Params[D.Count - 1];
  Other = D.LookUpWord && TagLike(P) ? E.FindFactionByTag(P) : nullptr;
  if (!Other) return Num(P);
  E.AddReportLine({std::string(D.Keyword) + ": Evaluating against", Other->GetName(), D.LookUpWord});
  return D.Value(*Other, Params);
}

// The test and the result line of the members that report as EvalMorale does.
void Finish(TScriptEngine& E, const TStringList& Params, const TCompareDef& D, int32_t X, int32_t V) {
  const std::string& Op = Params[D.OpIndex];
  bool Known = false;
  if (!Compare(Op, X, V, Known)) E.CondState = 1;
  E.AddReportLine({std::string(D.Keyword) + ":", E.FactionSel->GetName(), D.ValueLabel, X, "against", V,
                   " - Operator:", Op, "Result:", E.CondResult()});
}

// The members that compare one faction value, with or without a tag.
int32_t FactionCompare(TScriptEngine& E, const TStringList& Params, const TCompareDef& D, int32_t GateErrors) {
  const int32_t Errors = GateErrors + CheckCommon(E, Params, D, false);
  if (Errors > 0) return Errors;
  TFaction* Other = nullptr;
  const int32_t V = ReadValue(E, Params, D, Other);
  Finish(E, Params, D, D.Value(*E.FactionSel, Params), V);
  return 0;
}

// The members whose result line reads "<X> <op> <V text> :".
void FinishPlain(TScriptEngine& E, const TStringList& Params, TLogValues Head, int32_t X) {
  const std::string& Op = Params[0];
  bool Known = false;
  if (!Compare(Op, X, Num(Params[1]), Known)) E.CondState = 1;
  Head.insert(Head.end(), {X, Op, Params[1], ":", E.CondResult()});
  E.AddReportLine(Head);
}

}  // namespace

int32_t TScriptEngine::EvalMorale(TStringList& Params) { return FactionCompare(*this, Params, CmpMorale, 0); }
int32_t TScriptEngine::EvalMoney(TStringList& Params) { return FactionCompare(*this, Params, CmpMoney, 0); }
int32_t TScriptEngine::EvalConscript(TStringList& Params) { return FactionCompare(*this, Params, CmpConscript, 0); }
int32_t TScriptEngine::EvalWSU(TStringList& Params) { return FactionCompare(*this, Params, CmpWSU, 0); }
int32_t TScriptEngine::EvalVP(TStringList& Params) { return FactionCompare(*this, Params, CmpVP, 0); }

int32_t TScriptEngine::EvalEngagementPts(TStringList& Params) {
  int32_t Gate = 0;
  if (rulEngagementPts <= 0) {
    AddReportLine({"=> Evaluate EngagementPts command, game rule not activated, command ignored"});
    Gate = 1;
  }
  return FactionCompare(*this, Params, CmpEngagementPts, Gate);
}

int32_t TScriptEngine::EvalResource(TStringList& Params) {
  int32_t Gate = 0;
  if (rulEconomyMode < 2) {
    AddReportLine({"=> Evaluate Resource command, game rule must be Advanced Economy, command ignored"});
    Gate = 1;
  }
  return FactionCompare(*this, Params, CmpResource, Gate);
}

int32_t TScriptEngine::EvalSubUnitCount(TStringList& Params) {
  const int32_t Errors = CheckCommon(*this, Params, CmpSubUnitCount, false);
  if (Errors > 0) return Errors;
  const int32_t X = static_cast<int32_t>(SubUnitSelObjects().size());
  Finish(*this, Params, CmpSubUnitCount, X, Num(Params[1]));
  return 0;
}

int32_t TScriptEngine::EvalBlockade(TStringList& Params) {
  const int32_t Errors = CheckCommon(*this, Params, CmpBlockade, false);
  if (Errors > 0) return Errors;
  FinishPlain(*this, Params, {"BlockadePerc:", FactionSel->GetName(), "blockade level"},
              FactionSel->GetBlockadeLevel());
  return 0;
}

int32_t TScriptEngine::EvalLoyalty(TStringList& Params) {
  const int32_t Errors = CheckCommon(*this, Params, CmpLoyalty, true);
  if (Errors > 0) return Errors;
  TRegion* R = RegionSel();
  FinishPlain(*this, Params, {"EvalLoyalty:", R->GetName(), "for", FactionSel->GetName(), "Test done:"},
              R->GetLoyalty());
  return 0;
}

int32_t TScriptEngine::EvalControl(TStringList& Params) {
  const int32_t Errors = CheckCommon(*this, Params, CmpControl, true);
  if (Errors > 0) return Errors;
  TRegion* R = RegionSel();
  FinishPlain(*this, Params, {"EvalControl (with allies):", R->GetName(), "for", FactionSel->GetName(), "Test done:"},
              R->GetAlliedControl());
  return 0;
}

// ---- EvalBattles ------------------------------------------------------------------------------

int32_t TScriptEngine::EvalBattles(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 4) {
    AddReportLine({"=> Evaluate Battles command, syntax is: EvalBattles = <Operator>;<No. of Battles>;<Operator>;"
                   "<Value>"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> EvalBattles: No faction selected"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  const std::string& Op1 = Params[0];
  const std::string& Op2 = Params[2];
  const int32_t N = Num(Params[1]), V = Num(Params[3]);
  auto IsPlainOp = [](const std::string& Op) { return Op == "<" || Op == "<=" || Op == "=" || Op == ">=" || Op == ">"; };
  int32_t C = 0;
  bool Known = false;
  if (IsPlainOp(Op2))
    for (int32_t I = 0; I < FactionSel->BattleMoraleList.Count(); ++I)
      if (Compare(Op2, FactionSel->BattleMoraleList.GetInt(I), V, Known)) ++C;
  if (IsPlainOp(Op1) && !Compare(Op1, C, N, Known)) CondState = 1;
  AddReportLine({"EvalBattles:", FactionSel->GetName(), Op1, N, "Battles with an NM change of ", Op2, V, "Result:",
                 CondResult()});
  return 0;
}

// ---- EvalRgnWeather ---------------------------------------------------------------------------

int32_t TScriptEngine::EvalRgnWeather(TStringList& Params) {
  if (Params.Count() != 3) {
    AddReportLine({"=> Evaluate Region Weahter command, syntax is: EvalRgnWeather = <RegionUID>;<Operator>;<Value>"});
    return 1;
  }
  int32_t Region = -1;
  if (!IsInteger(Params[0]) || !TryStrToInt(Params[0], Region, -1) || !IsMapRegion(Region)) {
    // Nothing is read outside the map's regions and their weather.
    AddReportLine({"=> EvalRgnWeather: Param0 is not a region of the map:", Params[0]});
    return 1;
  }
  const int32_t X = Owner->GetWeather(Region);
  const int32_t V = Num(Params[2]);
  const std::string& Op = Params[1];
  bool Known = false;
  if (!Compare(Op, X, V, Known)) CondState = 1;
  const TRegionDef* D = RegionDefs && Region < RegionDefs->Count() ? RegionDefs->Get(Region) : nullptr;
  AddReportLine({"EvalRgnWeather:", "Weather in region", Region, D ? D->Name : std::string(), "against", V,
                 " - Operator:", Op, "Result:", CondResult()});
  return 0;
}

// ---- EvalForeignEntry -------------------------------------------------------------------------

int32_t TScriptEngine::EvalForeignEntry(TStringList& Params) {
  const int32_t Errors = CheckCommon(*this, Params, CmpForeignEntry, false);
  if (Errors > 0) return Errors;
  const TFactionDef* Def = FactionSel->GetFactionDef();
  const int32_t Kind = Def ? Def->ForeignEntryKind : 0;
  if (Kind == 0) {
    AddReportLine({"=> EvalForeignEntry: The faction do not use Foreign Entry"});
    return 1;
  }
  const std::string& P = Params[1];
  int32_t V = 0;
  if (P.size() == 3 && UpperCase(P) == "MAX") {
    V = FactionSel->GetForeignEntryCap();
  } else if (TagLike(P)) {
    TFaction* Other = FindFactionByTag(P);
    // A tag no faction bears names nothing to compare with.
    if (!Other) {
      AddReportLine({"=> EvalForeignEntry: No faction has the tag", P});
      return 1;
    }
    AddReportLine({"EvalForeignEntry: Evaluating against", Other->GetName(), "ForeignEntry."});
    const TFactionDef* OtherDef = Other->GetFactionDef();
    if (!OtherDef || OtherDef->ForeignEntryKind != 1) {
      AddReportLine({"=> EvalForeignEntry: You are evaluating against a faction which either do not use FE, or is "
                     "already a Counterer."});
      return 1;
    }
    V = Other->GetForeignEntry();
  } else {
    V = Num(P);
  }
  int32_t X = FactionSel->GetForeignEntry();
  if (Kind == 2) {
    if (!FactionSel->StrongestEnemy) {
      AddReportLine({"[WARNING] EvalForeignEntry: (not an error) You evaluate a Counterer faction which has no current "
                     "enemy, exiting evaluation."});
      return 0;
    }
    X = FactionSel->StrongestEnemy->GetForeignEntry();
  }
  Finish(*this, Params, CmpForeignEntry, X, V);
  return 0;
}

// ---- EvalTechKnown ----------------------------------------------------------------------------

int32_t TScriptEngine::EvalTechKnown(TStringList& Params) {
  if (!rulResearches) {
    AddReportLine({"=> EvalTechKnown: Game rule not activated, command ignored"});
    return 1;
  }
  int32_t Errors = 0;
  if (Params.Count() != 3) {
    AddReportLine({"=> EvalTechKnown: Syntax is: EvalTechKnown = <RI_UID>;<Operator>;<Value_or_Faction_tag>"});
    ++Errors;
  }
  if (!FactionSel) {
    AddReportLine({"=> EvalTechKnown: No faction selected"});
    ++Errors;
  }
  if (!Params.Empty() && !IsInteger(Params[0])) {
    AddReportLine({"=> EvalTechKnown: Parameter 1 is not a number. Check if correct Alias used."});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  const int32_t Research = Num(Params[0]);
  const int32_t X = Discovery(*FactionSel, Research);
  int32_t V = 0;
  TFaction* Other = TagLike(Params[2]) ? FindFactionByTag(Params[2]) : nullptr;
  if (Other) {
    AddReportLine({"EvalTechKnown: Evaluating against", Other->GetName()});
    V = Discovery(*Other, Research);
  } else {
    V = Num(Params[2]);
  }
  const std::string& Op = Params[1];
  bool Known = false;
  if (!Compare(Op, X, V, Known)) CondState = 1;
  AddReportLine({"EvalTechKnown:", FactionSel->GetName(), "RI UID", Research, "Discovery Percentage:", X, "against", V,
                 " - Operator:", Op, "Result:", CondResult()});
  return 0;
}
