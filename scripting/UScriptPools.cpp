// The pool and stock commands: a region's supply, ammunition and power stocks and its six
// productions, a merchandise stock of one or several factions, the selected faction's pools
// (rail, river, money, war supply, conscripts, price increase, morale, engagement points) and
// force pool, and the prisoners condition.
#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "database/UMerchandise.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptAmounts.h"
#include "scripting/UScriptEngine.h"

using namespace scriptamounts;

namespace {

// Gives null both for a missing region and for a UID that is not on the map, so callers have a
// single pointer to test. The UID is checked before it serves as the index into RegionCmns.
TRegionCmn* CmnOf(const TScriptEngine& E, TRegion* View) {
  if (!View || !E.IsMapRegion(View->UID)) return nullptr;
  return E.Owner->RegionCmns->Get(View->UID);
}

// An unknown UID or a missing merchandise table gives an empty name, so a report line can be built
// from the result in either case.
std::string MerchName(const TScriptEngine& E, int32_t UID) {
  const TMerchandises* M = E.Owner ? E.Owner->GetMerchandises() : nullptr;
  return M && UID >= 0 && UID < M->Count() ? M->Get(UID)->Name : std::string();
}

// A missing table counts as 0 entries. The range test in ChangeResStock then compares against -1
// and turns down every resource UID.
int32_t MerchCount(const TScriptEngine& E) {
  const TMerchandises* M = E.Owner ? E.Owner->GetMerchandises() : nullptr;
  return M ? M->Count() : 0;
}

}  // namespace

// The checks do not stop at the first error: each one reports and adds to R, so two parameters
// with no region selected return 2. Nothing is changed unless R is still 0 after all of them.
int32_t TScriptEngine::ChangeSupply(TStringList& P) {
  int32_t R = 0;
  if (P.Count() != 3) {
    AddReportLine({"=> Change Supply command, erroneous number of params, Syntax is: ChangeSupply = GenSupply; Ammo; Power"});
    ++R;
  }
  TRegion* View = RegionSel();
  if (!View) {
    AddReportLine({"=> Change Supply command, no region selected"});
    ++R;
  }
  int32_t V[3] = {};
  // Fewer than three parameters would make the loop read past the list. With more than three, the
  // count is already an error, but the first three amounts are still checked and reported.
  if (P.Count() >= 3) {
    bool Ints = true;
    // StrictInt stands before the &&, so each amount is parsed even when an earlier one has
    // failed.
    for (int32_t I = 0; I < 3; ++I) Ints = StrictInt(P[I], V[I]) && Ints;
    if (!Ints) {
      AddReportLine({"=> Change Supply command", "One or more amount is not an integer"});
      ++R;
    }
  }
  if (R > 0) return R;
  TRegionCmn* C = CmnOf(*this, View);
  // A region without land is reported but is not an error: the command returns 0 and changes
  // nothing. C is tested first because every access to the stocks goes through it.
  if (!C || !IsLandRegion(View->UID)) {
    AddReportLine({"Change Supply Command ignored:", View->GetName(), "is a non land region"});
    return 0;
  }
  static const char* const Labels[3] = {"SupplyStock in ", "AmmoStock in ", "PowerStock in "};
  // Same order as Labels and as the parameters. The pointers only read the stocks; the writes go
  // through the setters below, and the report reads the field again, so it shows what is stored
  // rather than what was asked for.
  int32_t* Stocks[3] = {&C->SupplyStock, &C->AmmoStock, &C->PowerStock};
  for (int32_t I = 0; I < 3; ++I) {
    // An amount of 0 leaves its stock alone and unreported: "0; 50; 0" touches and reports only
    // the ammunition.
    if (V[I] == 0) continue;
    const int32_t New = SatAdd(*Stocks[I], V[I]);
    if (I == 0) C->SetSupplyStock(New);
    else if (I == 1) C->SetAmmoStock(New);
    else C->SetPowerStock(New);
    AddReportLine({Labels[I], View->GetName(), "set to", *Stocks[I]});
  }
  return 0;
}

// Unlike ChangeSupply, this stops at the first error and returns 1. The count must be checked
// before the loop that reads six parameters.
int32_t TScriptEngine::ChangeAssetsProd(TStringList& P) {
  if (P.Count() != 6) {
    AddReportLine({"=> Change Assets Production command, erroneous number of params, Syntax is: ChangeAssetsProd = "
                   "Supply; Ammo; Power; Money; WSU; Conscript"});
    return 1;
  }
  TRegion* View = RegionSel();
  if (!View) {
    AddReportLine({"=> Change Assets Production command, no region selected"});
    return 1;
  }
  int32_t V[6] = {};
  bool Ints = true;
  for (int32_t I = 0; I < 6; ++I) Ints = StrictInt(P[I], V[I]) && Ints;
  if (!Ints) {
    AddReportLine({"=> Change Assets Production command", "One or more amount is not an integer"});
    return 1;
  }
  TRegionCmn* C = CmnOf(*this, View);
  // The order matters: a null C also covers a UID off the map, so HasStructures is asked only
  // about a map region. Failing any of the three tests is reported but returns 0.
  if (!C || !IsLandRegion(View->UID) || !Owner->RegionCmns->HasStructures(View->UID)) {
    AddReportLine({"Change Assets Production Command ignored:", View->GetName(), "has no structure or is a water region"});
    return 0;
  }
  static const char* const Labels[6] = {"(External) Supply Generation in ", "(External) Ammo Production in ",
                                        "(External) Power Points in ",      "(External) Money Generation in ",
                                        "(External) War Supply Production in ", "(External) Conscripts Points in "};
  // The index ties together the parameter, its label, its field and its case in the switch below.
  // Reordering one of them means reordering them all.
  int32_t* Values[6] = {&C->SupplyProd, &C->AmmoProd, &C->PowerProd, &C->MoneyProd, &C->WSUProd, &C->ConsProd};
  for (int32_t I = 0; I < 6; ++I) {
    if (V[I] == 0) continue;
    const int32_t New = SatAdd(*Values[I], V[I]);
    switch (I) {
      case 3: C->SetMoneyProd(New); break;
      case 4: C->SetWSUProd(New); break;
      case 5: C->SetConsProd(New); break;
      default: *Values[I] = New; break;  // supply, ammunition and power may go below 0
    }
    AddReportLine({Labels[I], View->GetName(), "changed to", *Values[I]});
  }
  return 0;
}

// The number of parameters picks the form. Two change the selected faction, three take the third
// as a faction kind and change each faction of that kind, and four or more take everything from
// the third on as faction tags.
int32_t TScriptEngine::ChangeResStock(TStringList& P) {
  int32_t R = 0;
  if (rulEconomyMode < 2) {
    AddReportLine({"=> ChangeResStock command, Rule Advanced Economy is not active. Command ignored."});
    ++R;
  }
  // Returns at once, since P[0] and P[1] are read below. The sum keeps the earlier error: one
  // parameter with the economy rule off gives 2.
  if (P.Count() < 2) {
    AddReportLine({"=> ChangeResStock command, erroneous number of params, Syntax is: ChangeResStock = ResAlias; "
                   "Amount<;FAC1><;FAC2> .."});
    return R + 1;
  }
  // The fallback of -1 makes an unreadable alias fail the range test that follows. With 40
  // merchandises, 0 to 39 pass.
  const int32_t Res = LenientInt(P[0], -1);
  if (Res < 0 || Res > MerchCount(*this) - 1) {
    AddReportLine({"=> ChangeResStock command, invalid resource UID, found:", Res});
    ++R;
  }
  // The single-faction form needs a selected faction like every other command does.
  if (P.Count() == 2 && !FactionSel) {
    AddReportLine({"=> ChangeResStock command, no faction selected"});
    ++R;
  }
  if (R > 0) return R;
  const int32_t Amount = LenientInt(P[1]);
  const std::string Name = MerchName(*this, Res);
  if (P.Count() == 2) {
    FactionSel->ChangeResource(Res, Amount);
    AddReportLine({"ChangeResStock command (Single Faction), Resource", Name, "changed to", FactionSel->GetResource(Res)});
    return 0;
  }
  // Shared by the kind form and the tag form. It reports the stock read back from the faction
  // after the change.
  auto Change = [&](TFaction& F) {
    F.ChangeResource(Res, Amount);
    AddReportLine({"ChangeResStock command", F.GetName(), "Resource", Name, "changed to", F.GetResource(Res)});
  };
  if (P.Count() == 3) {
    const int32_t Kind = LenientInt(P[2], -1);
    // -1 stands for a kind that could not be read, so it cannot be used to select factions. A
    // readable kind that no faction has changes nothing and still returns 0.
    if (Kind == -1) {
      AddReportLine({"=> ChangeResStock command, Erroneous faction kind", P[2]});
      return 1;
    }
    for (int32_t I = 0; I < Owner->Factions->Count(); ++I)
      if (Owner->Factions->Get(I)->GetFactionKind() == Kind) Change(*Owner->Factions->Get(I));
    return 0;
  }
  // Each tag is looked up on its own, so a tag given twice applies the amount twice. A tag that is
  // not found gives only a warning, and the remaining tags are still handled.
  for (int32_t I = 2; I < P.Count(); ++I) {
    // When Spend refuses, the rest of the tags are dropped. The changes already made stay, and the
    // result is still 0.
    if (!Spend(1)) break;
    if (TFaction* F = FindFactionByTag(P[I]))
      Change(*F);
    else
      AddReportLine({"=> [Warning] ChangeResStock command, Faction not found", P[I]});
  }
  return 0;
}

namespace {

// One pool of the faction: how the new value follows from the old one and the amount.
struct TPoolCmd {
  const char* Count;
  const char* NoFaction;
  const char* Name;
  const char* Label;
  // Pointers to the faction's own accessors, which let ChangePool serve every pool with one body.
  int32_t (TFaction::*Get)();
  void (TFaction::*Set)(int32_t);
  int32_t Floor;  // INT32_MIN: none
};

// The new value is the old one plus the amount, raised to the floor before it reaches the setter.
// A rail pool of 5 with -8 gives -3, so 0 is set; a price increase of -85 with -10 gives -95, so
// -90 is set.
int32_t ChangePool(TScriptEngine& E, TStringList& P, const TPoolCmd& C) {
  if (P.Count() != 1) {
    E.AddReportLine({C.Count});
    return 1;
  }
  if (!E.FactionSel) {
    E.AddReportLine({C.NoFaction});
    return 1;
  }
  TFaction& F = *E.FactionSel;
  const int32_t Amount = LenientInt(P[0]);
  (F.*C.Set)(std::max(C.Floor, SatAdd((F.*C.Get)(), Amount)));
  // The line's values (the faction's name copied) are made only for a report that is kept.
  if (E.ReportWanted()) E.AddReportLine({C.Name, F.GetName(), C.Label, (F.*C.Get)()});
  return 0;
}

// The smallest 32-bit value: std::max with it returns the other operand unchanged, whatever that
// is.
constexpr int32_t NoFloor = std::numeric_limits<int32_t>::min();

}  // namespace

// The descriptor is built once, at the first call, and only read afterwards. The same holds for
// the other pool commands.
int32_t TScriptEngine::ChangeRailPool(TStringList& P) {
  static const TPoolCmd C{"=> ChangeRailPool, need to have exactly one parameter: Amount of RailPool points given (or substracted)",
                          "=> ChangeRailPool command, no faction selected", "ChangeRailPool", "New rail pool is",
                          &TFaction::GetRail, &TFaction::SetRail, 0};
  return ChangePool(*this, P, C);
}
// The river pool is held by the faction under the Trspt accessors.
int32_t TScriptEngine::ChangeRiverPool(TStringList& P) {
  static const TPoolCmd C{"=> ChangeRiverPool, need to have exactly one parameter: Amount of Riverpool points given (or substracted)",
                          "=> ChangeRiverPool command, no faction selected", "ChangeRiverPool", "New river pool is",
                          &TFaction::GetTrspt, &TFaction::SetTrspt, 0};
  return ChangePool(*this, P, C);
}
// The one pool here without a floor: a reserve of 10 with -50 is set to -40.
int32_t TScriptEngine::ChangeMoneyPool(TStringList& P) {
  static const TPoolCmd C{"=> ChangeMoneyPool, need to have exactly one parameter: Amount of Money points given (or substracted) to the current faction",
                          "=> ChangeMoneyPool command, no faction selected", "ChangeMoneyPool", "New money reserve is",
                          &TFaction::GetMoney, &TFaction::SetMoney, NoFloor};
  return ChangePool(*this, P, C);
}
int32_t TScriptEngine::ChangeWSUPool(TStringList& P) {
  static const TPoolCmd C{"=> ChangeWSUPool, need to have exactly one parameter: Amount of WSU points given (or substracted) to the current faction",
                          "=> ChangeWSUPool command, no faction selected", "ChangeWSUPool", "New WSU pool is",
                          &TFaction::GetWSU, &TFaction::SetWSU, 0};
  return ChangePool(*this, P, C);
}
int32_t TScriptEngine::ChangeConscriptPool(TStringList& P) {
  static const TPoolCmd C{"=> ChangeConscriptPool, need to have exactly one parameter: Amount of Conscripts points given (or substracted) to the current faction",
                          "=> ChangeConscriptPool command, no faction selected", "ChangeConscriptPool",
                          "New Conscripts pool is", &TFaction::GetConscript, &TFaction::SetConscript, 0};
  return ChangePool(*this, P, C);
}
// The index may be negative, but this command does not take it below -90.
int32_t TScriptEngine::ChangePriceInc(TStringList& P) {
  static const TPoolCmd C{"=> ChangePriceInc, need to have exactly one parameter: Amount of Price Increase points given (or substracted) to the current faction",
                          "=> ChangePriceInc command, no faction selected", "ChangePriceInc",
                          "New Price Increase index is", &TFaction::GetInflation, &TFaction::SetInflation, -90};
  return ChangePool(*this, P, C);
}
int32_t TScriptEngine::ChangeFacMorale(TStringList& P) {
  static const TPoolCmd C{"=> ChangeMorale, need to have exactly one parameter: Amount of National Morale points given (or substracted) to the current faction",
                          "=> ChangeMorale command, no faction selected", "ChangeMorale", "New National Morale is",
                          &TFaction::GetMorale, &TFaction::SetMorale, 0};
  return ChangePool(*this, P, C);
}

// With one parameter the amount is given directly; with two it is a percentage of a script
// variable. Errors are counted, not cut short, so up to 3 can be returned before anything is
// changed.
int32_t TScriptEngine::ChgFacEngagementPts(TStringList& P) {
  int32_t R = 0;
  if (rulEngagementPts == 0) {
    AddReportLine({"=> ChgFacEngagementPts command, game rule not activated, command ignored"});
    ++R;
  }
  if (P.Count() != 1 && P.Count() != 2) {
    AddReportLine({"=> ChgFacEngagementPts: Wrong number of Parameters. Syntax: ChgFacEngagementPts = Value or "
                   "ChgFacEngagementPts = esvIntVar; Modifier in per cent"});
    ++R;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChgFacEngagementPts command, no faction selected"});
    ++R;
  }
  if (R > 0) return R;
  int32_t Amount = 0;
  if (P.Count() == 1) {
    Amount = LenientInt(P[0]);
  } else {
    // Checked before the variable is read, because GetIntVar answers MinInt for a text that names
    // no variable, and that would go into the product as if it were a value.
    if (!IsIntVar(P[0])) {
      AddReportLine({"=> ChgFacEngagementPts: Parameter not recognized as an exposed var", P[0]});
      return 1;
    }
    // The product in 64 bits: a variable and a percentage may each be any 32-bit value.
    const int64_t Product = static_cast<int64_t>(GetIntVar(P[0])) * LenientInt(P[1]);
    // Dividing by 100.0 keeps the fraction for RandomRound to settle: a variable of 250 at 10 per
    // cent gives 25.0, one of 7 at 50 per cent gives 3.5.
    Amount = RandomRound(static_cast<double>(Product) / 100.0);
  }
  TFaction& F = *FactionSel;
  // The points stop at 0: 3 points with an amount of -5 leave 0.
  F.SetEP(std::max(0, SatAdd(F.GetEP(), Amount)));
  AddReportLine({"ChgFacEngagementPts", F.GetName(), "New Nb. of Engagement Points are", F.GetEP()});
  return 0;
}

int32_t TScriptEngine::ChangeUnitPool(TStringList& P) {
  if (P.Count() != 2) {
    AddReportLine({"=> ChangeUnitPool, need to have exactly two parameters: Alias of UnitDef and variation of Force Pool"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeUnitPool command, no faction selected"});
    return 1;
  }
  const int32_t Variation = LenientInt(P[1]);
  // Stands before the UID check, so a variation of 0 returns 0 without a report even when the UID
  // is out of range.
  if (Variation == 0) return 0;
  const int32_t Uid = LenientInt(P[0], -1);
  // With no definitions loaded the count is 0 and every UID is turned down below, so the name
  // lookup in the final report is reached only with a list and a valid index.
  const int32_t Defs = ListUnitDefs ? ListUnitDefs->Count() : 0;
  if (Uid < 0 || Uid > Defs - 1) {
    AddReportLine({"=> ChangeUnitPool command, the UnitDef UID given is either negative or above the units definitions UID. ",
                   Uid});
    return 1;
  }
  FactionSel->AddUnitPool(Uid, Variation);
  AddReportLine({"ChangeUnitPool", FactionSel->GetName(), "New Force Pool for unit (UID/Name) is", Uid,
                 ListUnitDefs->Get(Uid)->Name, FactionSel->GetUnitPoolSize(Uid)});
  return 0;
}

// The return value counts errors in the command; the answer to the condition goes into CondState.
// An error returns before CondState is touched.
int32_t TScriptEngine::EvalPrisoners(TStringList& P) {
  int32_t R = 0;
  if (P.Count() != 3) {
    AddReportLine({"=> Evaluate Prisoners, syntax is: EvalPrisoners = FactionTag_or_XXX ; Operator (one of: =, <, >, "
                   "<=, >=, DICE) ; Value"});
    ++R;
  }
  if (!FactionSel) {
    AddReportLine({"=> EvalPrisoners: No faction selected"});
    ++R;
  }
  if (R > 0) return R;
  const std::string& Tag = P[0];
  const std::string& Op = P[1];
  const int32_t Current = FactionSel->GetFacVar(Tag);
  const int32_t Value = LenientInt(P[2]);
  bool Holds = true;
  // The current number stands on the left: 12 against 10 holds for ">" and fails for "<=". DICE,
  // in any letter case, compares with Dice(Value) in place of Value itself.
  if (Op == "=") Holds = Current == Value;
  else if (Op == "<") Holds = Current < Value;
  else if (Op == "<=") Holds = Current <= Value;
  else if (Op == ">") Holds = Current > Value;
  else if (Op == ">=") Holds = Current >= Value;
  else if (UpperCase(Op) == "DICE") Holds = Current >= Dice(Value);
  // Only a failure is written. A condition that holds leaves CondState as it was, so an earlier
  // failure is not undone, and the report says True only if the state is still 2.
  if (!Holds) CondState = 1;
  AddReportLine({"EvalPrisoners:", FactionSel->GetName(), "Tag (XXX means all):", Tag, "Current Number", Current,
                 "against", Value, " - Operator:", Op, "Result:", CondState == 2 ? "True" : "False"});
  return 0;
}
