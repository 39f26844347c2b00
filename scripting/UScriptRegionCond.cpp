// Region conditions: who owns a region, whether the selected faction is free of enemy
// pressure there, whether it controls the region's victory points or holds it as an
// objective, and whether a structure of a kind or definition stands there.
#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "scripting/UScriptEngine.h"

namespace {

struct TRegionCondDef {
  const char* Keyword;
  int32_t MaxParams;  // NotEnemy: exactly this many
  const char* Syntax;
};

const TRegionCondDef OwnedDef{"EvalRgnOwned", 3,
                              "=> EvalRgnOwned command, syntax is: EvalRgnOwned = RegionUID  [;NOT] [;FriendToo]"};
const TRegionCondDef NotEnemyDef{"NotEnemy", 1, "=> NotEnemy command, syntax is: NotEnemy = RegionUID"};
const TRegionCondDef VPDef{"EvalRgnVP", 2, "=> EvalRgnVP command, syntax is: EvalRgnVP = RegionUID [;NOT]"};
const TRegionCondDef ObjDef{"EvalRgnObj", 2, "=> EvalRgnObj command, syntax is: EvalRgnObj = RegionUID [;NOT]"};

// FindParam's empty answer stands for a word that is not on the line.
bool Has(const std::string& Word, const TStringList& Params) {
  return !TScriptEngine::FindParam(Word, Params).empty();
}

}  // namespace

namespace {

// The common checks of the four conditions on one region of the selected faction; the
// region's UID, or -1 after the errors (counted into Errors).
int32_t CheckRegionParams(TScriptEngine& E, const TStringList& Params, const TRegionCondDef& D, int32_t& Errors) {
  const std::string K = D.Keyword;
  // Compared by address, so the exact count holds for the NotEnemyDef object itself; a copy of it
  // would be treated like the other three, which have only an upper limit.
  const bool Exact = &D == &NotEnemyDef;
  if (Exact ? Params.Count() != D.MaxParams : Params.Count() > D.MaxParams) {
    E.AddReportLine({D.Syntax});
    ++Errors;
  }
  // No region to read on an empty line: the syntax says what is missing.
  if (Params.Empty()) {
    // An empty NotEnemy line was already counted above, as 0 is not 1. For the others 0 is within
    // the limit, so the error is added here; each condition thus reports an empty line once.
    if (!Exact) {
      E.AddReportLine({D.Syntax});
      ++Errors;
    }
    return -1;
  }
  if (!E.FactionSel) {
    E.AddReportLine({"=> " + K + ": No faction selected"});
    ++Errors;
  }
  int32_t Region = -1;
  // Both a text that is no integer and a number that cannot be converted end as -1 and get the
  // alias message. A number such as -5 passes this step and is left to the map test.
  if (IsInteger(Params[0]) && !TryStrToInt(Params[0], Region, -1)) Region = -1;
  if (Region == -1) {
    E.AddReportLine({"=> " + K + ": Param0 is not a known region (check if the alias is valid):", Params[0]});
    ++Errors;
  } else if (!E.IsMapRegion(Region)) {
    // Nothing is read of a region the map does not hold.
    E.AddReportLine({"=> " + K + ": Param0 is not a region of the map:", Params[0]});
    ++Errors;
  }
  // Errors of any kind give -1, even when the region itself is good, so callers test Errors before
  // using the result.
  return Errors > 0 ? -1 : Region;
}

}  // namespace

namespace {

// The common end of the conditions: the verdict and its report.
void Decide(TScriptEngine& E, const char* Keyword, int32_t Region, bool Fact, bool Not, const char* Words,
            const char* NotWords) {
  // CondState 1 means the condition failed, which happens when Fact and Not are equal: owned with
  // NOT, or not owned without it. It is only ever raised here, never set back.
  if (Fact == Not) E.CondState = 1;
  const TRegionCmn* C = E.Owner->RegionCmns->Get(Region);
  E.AddReportLine({std::string(Keyword) + ":", "Checking", Region, C->Name, Not ? NotWords : Words, E.CondResult()});
}

}  // namespace

int32_t TScriptEngine::EvalRgnOwned(TStringList& Params) {
  int32_t Errors = 0;
  const int32_t Region = CheckRegionParams(*this, Params, OwnedDef, Errors);
  if (Errors > 0) return Errors;
  const bool Not = Has("NOT", Params);
  const TFaction* Holder = Owner->RegionCmns->GetOwner(Region);
  // An unowned region has no Holder, and both forms then give false, so it fails the plain test
  // and passes with NOT.
  const bool Fact = Has("FriendToo", Params) ? Holder && Holder->IsAlly(FactionSel) : Holder == FactionSel;
  Decide(*this, "EvalRgnOwned", Region, Fact, Not, "is owned", "is not owned");
  return 0;
}

int32_t TScriptEngine::NotEnemy(TStringList& Params) {
  int32_t Errors = 0;
  const int32_t Region = CheckRegionParams(*this, Params, NotEnemyDef, Errors);
  if (Errors > 0) return Errors;
  // A faction without a view of the region is taken as free of enemies: CondState is raised only
  // when there is a view and it is besieged.
  const TRegion* View = FactionSel->Regions.Fetch(Region, true);
  if (View && View->IsBesieged(true)) CondState = 1;
  AddReportLine({"NotEnemy:", "Checking", Region, Owner->RegionCmns->Get(Region)->Name, "Not Enemy to ",
                 FactionSel->GetName() + ": result is ", CondResult()});
  return 0;
}

int32_t TScriptEngine::EvalRgnVP(TStringList& Params) {
  int32_t Errors = 0;
  const int32_t Region = CheckRegionParams(*this, Params, VPDef, Errors);
  if (Errors > 0) return Errors;
  const bool Fact = Owner->RegionCmns->GetControlledVP(FactionSel->UID, Region) != 0;
  Decide(*this, "EvalRgnVP", Region, Fact, Has("NOT", Params), "for the presence of VP", "for the absence of VP");
  return 0;
}

int32_t TScriptEngine::EvalRgnObj(TStringList& Params) {
  int32_t Errors = 0;
  const int32_t Region = CheckRegionParams(*this, Params, ObjDef, Errors);
  if (Errors > 0) return Errors;
  const bool Fact = Owner->RegionCmns->IsRegionHeld(FactionSel->UID, Region, false);
  Decide(*this, "EvalRgnObj", Region, Fact, Has("NOT", Params), "for the presence of objective",
         "for the absence of objective");
  return 0;
}

// ---- EvalRgnStruc -----------------------------------------------------------------------------

int32_t TScriptEngine::EvalRgnStruc(TStringList& Params) {
  // Does its own checks instead of using CheckRegionParams, because the faction comes from the
  // line and none has to be selected beforehand.
  int32_t Errors = 0;
  if (Params.Count() != 3 && Params.Count() != 4) {
    AddReportLine({"=> EvalRgnStruc command, syntax is: EvalRgnStruc = RegionUID; <FactionValue>; "
                   "StructureSearchType  <Value> [;NOT]"});
    ++Errors;
  }
  // The count test above has already reported an empty line; leaving here keeps Params[0] from
  // being read.
  if (Params.Empty()) return Errors;
  int32_t Region = -1;
  if (!IsInteger(Params[0]) || !TryStrToInt(Params[0], Region, -1)) {
    AddReportLine({"=> EvalRgnStruc: Param0 is not a known region (check if the alias is valid):", Params[0]});
    ++Errors;
  } else if (!IsMapRegion(Region)) {
    AddReportLine({"=> EvalRgnStruc: Param0 is not a region of the map:", Params[0]});
    ++Errors;
  }
  if (Errors > 0) return Errors;

  const bool All = Params[1] == "FACALL";
  // The condition changes the faction selection, and the change outlasts it. Params[1] exists
  // here, since a wrong count has already returned.
  if (!All) FactionSel = FindFactionByTag(Params[1]);
  bool Found = false;
  const bool Not = Has("NOT", Params);
  int32_t Mode = 0;
  std::string P = FindParam("STRUCKIND", Params);
  if (!P.empty()) {
    SplitParamWords(P);
    Mode = 1;
  }
  // Read after STRUCKIND, so when both words are given this one wins: it replaces Mode and the
  // split Words. With neither, Mode stays 0, Value is not looked at and any structure matches.
  P = FindParam("STRUCDEF", Params);
  if (!P.empty()) {
    SplitParamWords(P);
    Mode = 2;
  }
  const int32_t Value = StrToIntSafe(Words[1], true, 0);
  auto Matches = [&](TStructure* S) {
    if (Mode == 1) return S->GetKind() == Value;
    if (Mode == 2) return S->StrucDefUID == Value;
    return true;
  };
  const TRegionCmn* C = Owner->RegionCmns->Get(Region);
  if (All) {
    // The loop does not stop at a match. If the second of three structures matches, the selection
    // moves to its owner and then to the third's, which is the one that stays.
    for (int32_t I = 0; C->Structures && I < C->Structures->Count() && Spend(1); ++I) {
      TStructure* S = C->Structures->Get(I);
      if (!Found && Matches(S)) Found = true;
      if (!Found) continue;
      // From the first match on, each structure visited moves the selection to its owner.
      TFaction* F = S->StrucFaction ? S->StrucFaction : Owner->GetFactionByUID(S->FactionUID, false);
      FactionSel = F;
      // An owner that cannot be found clears both the faction and the region selection.
      SetRegionSel(F ? F->Regions.Fetch(Region, false) : nullptr);
    }
  } else {
    // For one faction the search goes through the structures of its own view, not the common list,
    // and stops at the first match. Without a faction or a view nothing is found, so only the NOT
    // form holds.
    SetRegionSel(FactionSel ? FactionSel->Regions.Fetch(Region, false) : nullptr);
    TRegion* View = RegionSel();
    TStructures* List = View ? View->RegionStructures.get() : nullptr;
    for (int32_t I = 0; List && I < List->Count() && !Found && Spend(1); ++I) Found = Matches(List->Get(I));
  }
  // The same rule as in Decide: a structure found with NOT, or none found without it, fails the
  // condition.
  if (Found == Not) CondState = 1;
  AddReportLine({"EvalRgnStruc:", "Checking", Region, C->Name,
                 Not ? "for the absence of a particular structure" : "for the presence of a particular structure",
                 CondResult()});
  return 0;
}
