// The commands that shape a faction's national character and holdings: its attributes, the
// progress of a research item, its national and claimed regions, the resource sites of the
// selected region, its alliance side, its replacement pools and its automatic raising.
#include <array>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UResearchDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

using scriptfac::Num;

// ApplyItemEffects compares the current depth with this limit on each call, so a new value takes
// effect at the next run. With a limit of 2, an item's script and one script nested in it run, and
// a third level is refused. At 0 or below, no effects script runs at all.
int32_t MaxItemRunDepth = DefaultMaxItemRunDepth;

namespace {

// Effect scripts of items may set items again, whose scripts may do the same: each such run
// nests in the one that started it. Past this depth an item's script is not run.
int32_t ItemRunDepth = 0;

}  // namespace

// Gives other code read access to the file-local counter. It is 0 outside ApplyItemEffects and
// also counts calls made with Run false.
int32_t ItemRunDepthNow() { return ItemRunDepth; }

// Applies an item's effects inside one counted nesting level. Only a call with Run true can be
// refused. It then returns 1, a counted error, without calling ApplyEffects at all. Command serves
// only to name the calling command in the report.
int32_t TScriptEngine::ApplyItemEffects(TResearchItem& Item, bool Run, const std::string& Command) {
  if (Run && ItemRunDepth >= MaxItemRunDepth) {
    AddReportLine({"=> " + Command + ": effects script of", Item.Name, "not run, item runs nest deeper than",
                   MaxItemRunDepth});
    return 1;
  }
  ++ItemRunDepth;
  // The counter outlives this call, so it must come down on the exception path too. Otherwise each
  // throw would use up one level for good, until every later script was refused.
  try {
    Item.ApplyEffects(Run);
  } catch (...) {
    --ItemRunDepth;
    throw;
  }
  --ItemRunDepth;
  return 0;
}

// Finds the row whose Kind matches the first parameter and passes the second to that row's setter.
// A value outside the row's range still changes the faction: the attribute becomes -1 and the
// command counts an error. For example, kind 70 accepts 0 to 2, so a 3 stores -1 and returns 1.
int32_t TScriptEngine::SetFactionAttribute(TStringList& Params) {
  const char* const Cmd = "SetFactionAttribute";
  if (Params.Count() != 2) {
    AddReportLine({"=> SetFactionAttribute, need to have exactly 2 parameter: The Attribute Kind (e.g. $fatTech) "
                   "and the Attribute Value (e.g. $fatTechStandart)"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetFactionAttribute: No faction selected"});
    return 1;
  }
  // Tested before Num reads the values, because an alias that names nothing would be read as 0,
  // and 0 is an accepted value for every attribute below.
  for (int32_t I = 0; I < 2; ++I)
    if (!IsInteger(Params[I])) {
      AddReportLine({std::string("=> ") + Cmd + ": Parameter " + std::to_string(I + 1) +
                     " is not a number. Check if correct Alias used."});
      return 1;
    }
  // One row per attribute: the kind code used by scripts, the name for the report, the highest
  // accepted value (the lowest is 0) and the setter to call.
  struct TRow {
    int32_t Kind;
    const char* Name;
    int32_t Max;
    void (TFactionAtt::*Set)(int32_t);
  };
  // The array size must equal the number of rows. A larger size would compile, but would leave
  // zeroed rows that match kind 0 and hold a null name and setter.
  static const std::array<TRow, 12> Rows{{{10, "Tech", 3, &TFactionAtt::SetTech},
                                          {20, "Trade", 2, &TFactionAtt::SetTrade},
                                          {30, "Government", 3, &TFactionAtt::SetGovernment},
                                          {40, "Social", 3, &TFactionAtt::SetSocial},
                                          {50, "Religion", 3, &TFactionAtt::SetReligion},
                                          {60, "Economy", 3, &TFactionAtt::SetEconomy},
                                          {70, "Military", 2, &TFactionAtt::SetMilitary},
                                          {80, "Projection", 3, &TFactionAtt::SetProjection},
                                          {90, "Education", 2, &TFactionAtt::SetEducation},
                                          {100, "NationIdent", 3, &TFactionAtt::SetNationIdent},
                                          {110, "Bureaucracy", 3, &TFactionAtt::SetBureaucracy},
                                          {120, "Organization", 3, &TFactionAtt::SetOrganization}}};
  const int32_t Kind = Num(Params[0]), Value = Num(Params[1]);
  for (const TRow& R : Rows) {
    if (R.Kind != Kind) continue;
    // A negative value fails here as well, so a script that passes -1 does clear the attribute,
    // but is charged an error for it.
    if (Value >= 0 && Value <= R.Max) {
      (FactionSel->Attributes.*R.Set)(Value);
      AddReportLine({std::string("SetFactionAttribute: Attribute \"") + R.Name + "\" of Faction",
                     FactionSel->GetName(), "set to", Value});
      return 0;
    }
    AddReportLine({"=> SetFactionAttribute: Attribute Value out of range, set to NoUID."});
    (FactionSel->Attributes.*R.Set)(-1);
    return 1;
  }
  AddReportLine({"=> SetFactionAttribute: Unknown Attribute Kind."});
  return 1;
}

// Sets the progress of one research item of the selected faction, adding the item if the faction
// does not have it yet, and applies its effects once it is complete. The checks up to the first
// return add up their errors, so one run reports them all. The later checks return 1 at the first
// failure.
int32_t TScriptEngine::SetTechDiscovery(TStringList& Params) {
  if (!rulResearches) {
    AddReportLine({"=> SetTechDiscovery: Game rule not activated, command ignored"});
    return 1;
  }
  int32_t Result = 0;
  if (Params.Count() != 2) {
    AddReportLine({"=> SetTechDiscovery: Syntax is SetTechDiscovery = <RIAlias>;<Value>"});
    ++Result;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetTechDiscovery: No faction selected"});
    ++Result;
  }
  // A wrong parameter count has not ended the command yet, so each index is guarded by its own
  // count test.
  if (Params.Count() >= 1 && !IsInteger(Params[0])) {
    AddReportLine({"=> SetTechDiscovery: Parameter 1 is not a number. Check if correct Alias used."});
    ++Result;
  }
  if (Params.Count() >= 2 && !IsInteger(Params[1])) {
    AddReportLine({"=> SetTechDiscovery: Parameter 2 is not a number. Must be Discovery Percentage: [0..100]"});
    ++Result;
  }
  if (Result > 0) return Result;
  const int32_t Uid = Num(Params[0]), Pct = Num(Params[1]);
  if (Pct < 0 || Pct > 100) {
    AddReportLine({"=> SetTechDiscovery: Discovery Percentage =", Pct, "Out of allowed range [0..100]"});
    return 1;
  }
  const TResearchDefs* Defs = Owner ? Owner->GetResearchDefs() : nullptr;
  const TResearchDef* Last = Defs ? Defs->Last() : nullptr;
  const TResearchDef* Def = Defs ? Defs->GetByUID(Uid) : nullptr;
  // Refuses negative UIDs, UIDs above that of the last definition, and gaps in between that have
  // no definition. Passing this test also proves that Owner is set, since Defs comes from it, and
  // the code below uses Owner without asking again.
  if (Uid < 0 || !Last || Uid > Last->UID || !Def) {
    AddReportLine({"=> SetTechDiscovery: RI UID =", Uid, "Out of range"});
    return 1;
  }
  TResearchList& List = FactionSel->Research;
  // Not an error: the command returns 0, leaves the progress alone and does not apply the effects
  // a second time.
  if (List.IsResearched(Uid)) {
    AddReportLine({"SetTechDiscovery: RI", Uid, "already mastered, Discovery Percentage can not be changed anymore"});
    return 0;
  }
  TResearchItem* Item = List.GetItemByUID(Uid);
  if (!Item) {
    AddReportLine({"SetTechDiscovery: RI not known, will be added"});
    // The new item takes its identity from the definition and counts as known from the current
    // turn. Its progress is set below, on the same path as for an item already listed.
    Item = List.NewItem();
    Item->UID = Def->UID;
    Item->Name = Def->Name;
    Item->Kind = Def->Kind;
    Item->TurnKnown = Owner->TurnNumber;
  }
  Item->SetProgress(Pct);
  AddReportLine({"SetTechDiscovery: Discovery Percentage for RI", Uid, "set to", Item->Progress});
  // The item itself decides whether it is complete. If so, the turn of mastery is recorded before
  // the effects are applied, and it stays recorded even when ApplyItemEffects refuses the script
  // for its depth and returns 1.
  if (!Item->IsComplete()) return 0;
  Item->TurnMastered = Owner->TurnNumber;
  return ApplyItemEffects(*Item, true, "SetTechDiscovery");
}

// The four commands of the declared national and claimed region lists.
int32_t TScriptEngine::ChangeRegionList(TStringList& Params, const char* Cmd, bool Claimed, bool Add) {
  // Both checks run before the return, so a line with neither parameters nor a selected faction
  // counts 2 errors.
  int32_t Result = 0;
  if (Params.Count() == 0) {
    AddReportLine({std::string("=> ") + Cmd + ": Syntax is " + Cmd + " = [RgnUID1;RgnUID2;..]"});
    ++Result;
  }
  if (!FactionSel) {
    AddReportLine({std::string("=> ") + Cmd + " command, no faction selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  // A reference to the faction's own list, so the loop below edits the declared list in place.
  TIntList& List = Claimed ? FactionSel->ClaimedRegions : FactionSel->NationalRegions;
  bool ZeroRemoved = false;
  for (int32_t I = 0; I < Params.Count(); ++I) {
    const int32_t V = Num(Params[I]);
    if (Add) {
      // Keeps the list free of duplicates: a UID already present, or repeated on the same line, is
      // passed over without a report or an error.
      if (List.Contains(V, false)) continue;
      List.AddInt(V);
      AddReportLine({Cmd, FactionSel->GetName(), "National region added", V, scriptfac::RegionName(V)});
      continue;
    }
    // Removing a UID that is not listed does nothing and counts no error.
    if (!List.Contains(V, false)) continue;
    // A 0 removed twice by one line is an alias that names nothing (read as 0) standing for a region.
    if (V == 0 && ZeroRemoved) {
      AddReportLine({std::string("=> ") + Cmd, FactionSel->GetName(), "Two regions have the UID 0, alias problem in:",
                     scriptfac::ParamsText(Params)});
      ++Result;
      continue;
    }
    ZeroRemoved = ZeroRemoved || V == 0;
    List.RemoveInt(V);
    AddReportLine({Cmd, FactionSel->GetName(), "National region removed", V, scriptfac::RegionName(V)});
  }
  // The computed homeland follows the declared lists.
  FactionSel->CalcNationalRgns();
  // Both computations run after each pass of the loop, whichever list was edited and even if
  // errors were counted, because earlier parameters may already have changed the list.
  FactionSel->CalcClaimedRgns();
  return Result;
}

// In these four wrappers the first flag picks the claimed list over the national one, and the
// second picks adding over removing.
int32_t TScriptEngine::AddNationalRegions(TStringList& P) { return ChangeRegionList(P, "AddNationalRegions", false, true); }
int32_t TScriptEngine::RemNationalRegions(TStringList& P) { return ChangeRegionList(P, "RemNationalRegions", false, false); }
int32_t TScriptEngine::AddClaimedRegions(TStringList& P) { return ChangeRegionList(P, "AddClaimedRegions", true, true); }
int32_t TScriptEngine::RemClaimedRegions(TStringList& P) { return ChangeRegionList(P, "RemClaimedRegions", true, false); }

// Reads the parameters as pairs of merchandise and amount, and applies each to the resource sites
// of the selected region. Nothing is changed unless all the checks pass.
int32_t TScriptEngine::ChgResSites(TStringList& Params) {
  int32_t Result = 0;
  if (Params.Count() == 0) {
    AddReportLine({"=> ChgResSites: Syntax is ChgResSites = [;<Res_SiteAlias|Value>] .."});
    ++Result;
  }
  // An empty line has an even count, so it is charged only once, by the check above.
  if (Params.Count() % 2 != 0) {
    AddReportLine({"=> ChgResSites, Specify a list of paired values: Res_SiteAlias|Value"});
    ++Result;
  }
  TRegion* View = RegionSel();
  // C is null when no region is selected, but also without an owner or its region commons. Once C
  // is known to be set, View and Owner can be used below without further tests.
  TRegionCmn* C = View && Owner && Owner->RegionCmns ? Owner->RegionCmns->Fetch(View->UID) : nullptr;
  if (!C) {
    AddReportLine({"=> ChgResSites command, no region selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    // When Spend refuses, the loop stops. Pairs already applied stay, and the command still
    // returns 0.
    if (!Spend(1)) break;
    const int32_t M = Num(Params[I]), N = Num(Params[I + 1]);
    C->ResSites.SetValue(M, N, true, true);
    AddReportLine({"ChgResSites", View->GetName(), "Resource Site", scriptfac::MerchName(Owner->GetMerchandises(), M),
                   "changed by:", N});
  }
  return 0;
}

// Has two forms. A single parameter makes all the region's sites known or unknown at once, while
// pairs change the known number per merchandise, held to the number of sites that exist.
int32_t TScriptEngine::DiscoverResSites(TStringList& Params) {
  int32_t Result = 0;
  if (Params.Count() == 0) {
    AddReportLine({"=> DiscoverResSites: Syntax is DiscoverResSites = [;<Res_SiteAlias|Value>] .. OR "
                   "DiscoverResSites = -999/999"});
    ++Result;
  }
  // A single parameter is let through although its count is odd, because it selects the
  // whole-region form.
  if (Params.Count() > 1 && Params.Count() % 2 != 0) {
    AddReportLine({"=> DiscoverResSites, Specify a list of paired values: Res_SiteAlias|Value"});
    ++Result;
  }
  TRegion* View = RegionSel();
  TRegionCmn* C = View && Owner && Owner->RegionCmns ? Owner->RegionCmns->Fetch(View->UID) : nullptr;
  if (!C) {
    AddReportLine({"=> DiscoverResSites command, no region selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  if (Params.Count() == 1) {
    // The known list is emptied in both cases. Only -999 leaves it empty; any other single value,
    // not just 999, then copies the region's actual sites into it.
    C->KnownResSites.Clear();
    if (Num(Params[0]) == -999) {
      AddReportLine({"DiscoverResSites", View->GetName(), "All Resources Sites unknown."});
    } else {
      C->KnownResSites.Assign(C->ResSites, true);
      AddReportLine({"DiscoverResSites", View->GetName(), "All Resources Sites defined so far known."});
    }
    return 0;
  }
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    if (!Spend(1)) break;
    const int32_t M = Num(Params[I]), N = Num(Params[I + 1]);
    C->KnownResSites.SetValue(M, N, true, true);
    // Caps the known number at the actual one. With 3 sites, 2 of them known, a change of 4 gives
    // 6, which is written back as 3. The report still shows the 4 that was asked for.
    const int32_t Sites = C->ResSites.GetValue(M);
    if (C->KnownResSites.GetValue(M) > Sites) C->KnownResSites.SetValue(M, Sites, false, true);
    AddReportLine({"DiscoverResSites", View->GetName(), "# of known Resource Site",
                   scriptfac::MerchName(Owner->GetMerchandises(), M), "changed by:", N});
  }
  return 0;
}

// Without the simple loyalty rule the command returns 0 before looking at its parameters, so even
// a malformed line passes without a report.
int32_t TScriptEngine::Alliance(TStringList& Params) {
  if (!rulSimpleLoyalty) return 0;
  if (Params.Count() != 1) {
    AddReportLine({"=> SetAlliance command, erroneous number of params", Params.Count()});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetAlliance command, no faction selected"});
    return 1;
  }
  // The side is stored before the lists are refreshed. Every faction is refreshed, not just the
  // selected one, since a change of side also affects how the others stand towards it.
  FactionSel->IntLine[ilSide] = Num(Params[0]);
  // Who is friend or foe is read from these lists.
  if (Owner)
    for (int32_t I = 0; I < Owner->Factions->Count(); ++I) Owner->Factions->Get(I)->UpdateRelationLists();
  AddReportLine({"SetAlliance", FactionSel->GetName(), "set to alliance: ", FactionSel->GetSide()});
  return 0;
}

// Changes a replacement pool of the selected faction. The parameters are the faction tag, the unit
// family and the amount, which is scaled up for two of the AI levels.
int32_t TScriptEngine::Remplacement(TStringList& Params) {
  int32_t Result = 0;
  if (Params.Count() != 3) {
    AddReportLine({"=> Change Remplacements command, erroneous number of params", Params.Count()});
    ++Result;
  }
  if (!FactionSel) {
    AddReportLine({"=> Change Remplacements command, no faction selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  const int32_t Family = Num(Params[1]);
  // A pool holds families 0 .. 199: another one is refused before any draw is made.
  if (Family < 0 || Family > 199) {
    AddReportLine({"=> Change Remplacements command, the family must lie in 0 .. 199:", Params[1]});
    return 1;
  }
  // The amount may be the name of a script integer variable, which is tried first; otherwise the
  // text is read as a number.
  int32_t Amount = IsIntVar(Params[2]) ? GetIntVar(Params[2]) : Num(Params[2]);
  const int32_t Level = FactionSel->GetAILevel();
  // Level 3 takes 140 percent and level 4 takes 180 percent; other levels keep the amount as
  // given. An amount of 5 becomes 7 or 9, while 3 at level 3 gives 4.2, which RandomRound turns
  // into a whole number. The floating-point factor keeps the fraction for that rounding.
  if (Level == 3) Amount = RandomRound(140.0 * Amount / 100.0);
  if (Level == 4) Amount = RandomRound(180.0 * Amount / 100.0);
  FactionSel->ChangeRemplNumber(Params[0], Family, true, Amount);
  AddReportLine({"Change Remplacements", FactionSel->GetName(), "FactionTag:", Params[0], "Rpl type:", Params[1],
                 "changed by:", Amount});
  return 0;
}

// Calls the faction's SetAutoRaise and reports under that name, while the engine method
// SetAutoRaise below calls the faction's ChgAutoRaise. Go by the faction method called, not by the
// engine method's name, when changing either.
int32_t TScriptEngine::ChgAutoRaise(TStringList& Params) {
  int32_t Result = 0;
  if (Params.Count() != 3) {
    AddReportLine({"=> SetAutoRaise command, erroneous number of params, syntax is SetAutoRaise = "
                   "UnitAlias|MaxNb|DismissPerc"});
    ++Result;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetAutoRaise command, no faction selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  FactionSel->SetAutoRaise(Num(Params[0]), Num(Params[1]), Num(Params[2]));
  AddReportLine({"SetAutoRaise", FactionSel->GetName(), "Unit type:", Params[0], "Max Number:", Params[1],
                 "Dismiss perc:", Params[2]});
  return 0;
}

int32_t TScriptEngine::SetAutoRaise(TStringList& Params) {
  int32_t Result = 0;
  if (Params.Count() != 3) {
    AddReportLine({"=> ChgAutoRaise command, erroneous number of params, syntax is ChgAutoRaise = "
                   "UnitAlias|MaxNb|DismissPerc"});
    ++Result;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChgAutoRaise command, no faction selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  const int32_t U = Num(Params[0]);
  FactionSel->ChgAutoRaise(U, Num(Params[1]), Num(Params[2]));
  // The outcome is read back from the faction, so the report shows the resulting maximum and
  // dismissal percentage, not the parameters. A maximum below 1 is reported as the end of
  // automatic raising for that unit type.
  if (FactionSel->GetAutoRaiseMax(U) < 1)
    AddReportLine({"ChgAutoRaise", FactionSel->GetName(), "Unit type:", Params[0], "No more autoraise."});
  else
    AddReportLine({"ChgAutoRaise", FactionSel->GetName(), "Unit type:", Params[0], "Max Number:",
                   FactionSel->GetAutoRaiseMax(U), "Dismiss perc:", FactionSel->GetAutoRaiseDismiss(U)});
  return 0;
}

int32_t TScriptEngine::AutoRaiseOn(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> AutoRaiseOn command, erroneous number of params", Params.Count()});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> AutoRaiseOn command, no faction selected"});
    return 1;
  }
  // Only the exact text "1" switches the flag on. Anything else, such as "01" or a word, stores 0
  // and counts no error.
  FactionSel->IntLine[ilAutoRaiseOn] = Params[0] == "1" ? 1 : 0;
  AddReportLine({"AutoRaiseOn", FactionSel->GetName(), "set to: ", FactionSel->IntLine[ilAutoRaiseOn]});
  return 0;
}
