// The commands on a faction's research, rulers, leader pools, taxes, combined-unit and
// formed-command limits and definition, on the regions' dynamic graphics, on some game rules
// and on the engine's own region switch for messages.
#include "control/UGameSim.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/URulerDef.h"
#include "database/UResearchDef.h"
#include "factions/UFaction.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

using scriptfac::Num;

// Every parameter is checked before the faction is touched, so a refused command returns 1 and
// changes nothing. With "12;Change;25;RunScript", Uid is 12, Mode is "change", Pct is 25 and the
// item's script runs if the item becomes complete. Otherwise the result is 0, or the error count
// of ApplyItemEffects once the item is mastered.
int32_t TScriptEngine::MakeTechKnown(TStringList& Params) {
  AddReportLine({"MakeTechKnown: Begin"});
  const int32_t N = Params.Count();
  if (N < 2 || N > 4) {
    AddReportLine({"=> MakeTechKnown: Wrong number of parameters. Syntax: MakeTechKnown = <RIUID>; "
                   "<Change/Ignore/Replace> [;DiscoveryPerc] [;RunScript]"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> MakeTechKnown: No faction selected"});
    return 1;
  }
  int32_t Uid = 0;
  if (!TryStrToInt(Trim(Params[0]), Uid, MinInt)) {
    AddReportLine({"=> MakeTechKnown: Research Item UID is no integer. Check if correct alias used. RIUID:", Params[0]});
    return 1;
  }
  // Without an Owner there are no definitions, and the command ends at the next test. The later
  // reads of Owner->TurnNumber therefore need no test of their own.
  const TResearchDefs* Defs = Owner ? Owner->GetResearchDefs() : nullptr;
  const TResearchDef* Def = Defs ? Defs->GetByUID(Uid) : nullptr;
  if (!Def) {
    AddReportLine({"=> MakeTechKnown: Research Item UID was not found in database. Check if correct alias used. RIUID:",
                   Params[0]});
    return 1;
  }
  // Trimmed and put in lower case, so " Replace" matches "replace". The mode must be valid even
  // when the faction does not have the item yet, though it then plays no part.
  const std::string Mode = LowerCase(Trim(Params[1]));
  if (Mode != "change" && Mode != "replace" && Mode != "ignore") {
    AddReportLine({"=> MakeTechKnown: Incorrect parameter (2). Must be \"Ignore\", \"Change\" or \"Replace\". Parameter:",
                   Mode});
    return 1;
  }
  bool RunScript = false, HasPct = false;
  int32_t Pct = 0;
  // With three parameters the last one may be either option, so its text decides: "RunScript" sets
  // the flag and leaves the percentage to the definition, while a number such as 30 sets the
  // percentage and leaves the script off.
  if (N == 3) {
    if (LowerCase(Trim(Params[2])) == "runscript") {
      RunScript = true;
    } else if (TryStrToInt(Trim(Params[2]), Pct, MinInt)) {
      HasPct = true;
    } else {
      AddReportLine({"=> MakeTechKnown: Incorrect Parameter (3). Not a valid DiscoveryPerc (no integer) nor "
                     "\"RunScript\". Parameter:",
                     Params[2]});
      return 1;
    }
  }
  // With four parameters the order is fixed: the percentage comes third and "RunScript" fourth.
  // The two swapped are refused, as "RunScript" is no integer.
  if (N == 4) {
    if (!TryStrToInt(Trim(Params[2]), Pct, MinInt)) {
      AddReportLine({"=> MakeTechKnown: Discovery Percentage is no integer. Check if correct alias used. DiscoveryPerc:",
                     Params[2]});
      return 1;
    }
    HasPct = true;
    if (LowerCase(Trim(Params[3])) != "runscript") {
      AddReportLine({"=> MakeTechKnown: Invalid optional parameter (4). Must be \"RunScript\". Parameter:", Params[3]});
      return 1;
    }
    RunScript = true;
  }
  // HasPct is tested rather than Pct, so a percentage given as 0 stays 0 and only a missing one
  // falls back to the definition's BasePerc.
  if (!HasPct) Pct = Def->BasePerc;
  TResearchItem* Item = FactionSel->Research.GetItemByUID(Uid);
  // An item new to the faction is added in all three modes, "ignore" included, since the mode only
  // decides what happens to an item already there. The identity fields are copied from the
  // definition first because the event below takes its name from the item.
  if (!Item) {
    AddReportLine({"MakeTechKnown: RI was unknown to the faction and is now added. RI:", Def->UID, Def->Name});
    Item = FactionSel->Research.NewItem();
    Item->UID = Def->UID;
    Item->Name = Def->Name;
    Item->Kind = Def->Kind;
    Item->TurnKnown = Owner->TurnNumber;
    Item->SetProgress(Pct);
    AddReportLine({"MakeTechKnown: Progress set to", Item->Progress});
    FactionSel->Events.MakeTechKnownEvent(Item->Name);
  } else if (Item->IsComplete()) {
    AddReportLine({"MakeTechKnown: RI already known and mastered. Doing nothing."});
    return 0;
  } else if (Mode == "change") {
    // "change" passes Pct as a step to add to the present progress, where "replace" passes it as
    // the new level. The report reads Progress back from the item, so it shows what was really
    // stored.
    Item->AddProgress(Pct);
    AddReportLine({"MakeTechKnown: Progress changed by:", Pct, "to:", Item->Progress});
  } else if (Mode == "replace") {
    Item->SetProgress(Pct);
    AddReportLine({"MakeTechKnown: Progress set to", Item->Progress});
  } else {
    // Only "ignore" is left at this point. It returns before the completion test, so the item
    // stays as it was.
    AddReportLine({"MakeTechKnown: RI already known and ignored."});
    return 0;
  }
  // Reached by a new item as well as by a changed or replaced one. A new item whose first progress
  // already completes it thus gets both the known and the mastered event from one command.
  if (!Item->IsComplete()) return 0;
  Item->TurnMastered = Owner->TurnNumber;
  FactionSel->Events.MakeTechMasteredEvent(Item->Name);
  TFaction* F = FactionSel;
  // The turn and the event are recorded before the effects and the script run. Item is not used
  // after this call: the faction kept in F is asked for it again by UID, and the report prints 100
  // if it is no longer found.
  const int32_t Errors = ApplyItemEffects(*Item, RunScript, "MakeTechKnown");
  // The item's script may have selected another faction; the line speaks of this one's item.
  const TResearchItem* Now = F->Research.GetItemByUID(Uid);
  AddReportLine({RunScript ? "MakeTechKnown: Tech mastered. Effects applied. Script run."
                           : "MakeTechKnown: Tech mastered. Effects applied. Script not run.",
                 Now ? Now->Progress : 100});
  return Errors;
}

// Checks the parameters, the faction and the ruler definition before anything is added. The third
// parameter counts only when it reads "noreplace" in any case; another text there is accepted and
// has no effect.
int32_t TScriptEngine::AddRulerToFac(TStringList& Params) {
  if (Params.Count() < 2 || Params.Count() > 3) {
    AddReportLine({"=> AddRulerToFac: Wrong number of parameters. Syntax: AddRulerToFac = <RulerUID>;<Position> "
                   "[;NoReplace]"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> AddRulerToFac: No faction selected"});
    return 1;
  }
  int32_t Uid = 0, Post = 0;
  if (!TryStrToInt(Trim(Params[0]), Uid, MinInt)) {
    AddReportLine({"=> AddRulerToFac: Ruler UID is no integer (check alias). Ruler UID:", Params[0]});
    return 1;
  }
  if (!TryStrToInt(Trim(Params[1]), Post, MinInt)) {
    AddReportLine({"=> AddRulerToFac: Ruler Position is no integer (check alias). Ruler UID:", Params[1]});
    return 1;
  }
  const bool NoReplace = Params.Count() == 3 && LowerCase(Trim(Params[2])) == "noreplace";
  const TRulerDefList* Defs = Owner ? Owner->GetRulerDefs() : nullptr;
  if (!Defs || !Defs->ContainsUID(Uid)) {
    AddReportLine({"=> AddRulerToFac: Ruler UID was not found in Ruler DB. Ruler UID:", Uid});
    return 1;
  }
  // A taken post is an error in neither case. With NoReplace the command ends with 0 and the
  // present ruler stays; without it the line only announces the replacement, and AddRuler below is
  // left to deal with the post.
  if (FactionSel->Rulers.GetByPost(Post)) {
    if (NoReplace) {
      AddReportLine({"AddRulerToFac: Ruler Position already taken and parameter 'NoReplace' set: Nothing will be done."});
      return 0;
    }
    AddReportLine({"AddRulerToFac: Ruler Position already taken: Will be replaced."});
  }
  // Both results may be null: the line then falls back to the UID that was asked for and to an
  // empty faction tag.
  const TRulerItem* R = FactionSel->Rulers.AddRuler(Uid, Post, true, true);
  const TFactionDef* D = FactionSel->GetFactionDef();
  AddReportLine({"AddRulerToFac: New Ruler added to Faction. Ruler UID:", R ? R->UID : Uid, "Faction:",
                 D ? D->FactionTag : std::string()});
  return 0;
}

// The checks do not stop at the first failure: each adds its line and one to the result. Three
// parameters with no faction selected give two lines and return 2, and no pool is changed.
int32_t TScriptEngine::ChangeLeadersPool(TStringList& Params) {
  int32_t Result = 0;
  if (Params.Count() == 0) {
    AddReportLine({"=> Syntax is ChangeLeadersPool = [;<LeaderRankAlias|Variation>] .."});
    ++Result;
  }
  // An empty list is even and would pass this test, which is why it has a test of its own above.
  if (Params.Count() % 2 != 0) {
    AddReportLine({"=> ChangeLeadersPool, Specify a list of paired values: LeaderRankAlias|Variation"});
    ++Result;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeLeadersPool, No faction selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  // Each step takes a rank and the value that follows it: of four parameters, 0 and 1 form the
  // first pair, 2 and 3 the second.
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    const int32_t Rank = Num(Params[I]);
    FactionSel->MortalityList.SetValue(Rank, Num(Params[I + 1]), true, true);
    // The value is read back from the list, so the line shows what the faction holds now, which
    // need not be the number given.
    AddReportLine({"Number allowed for rank", Rank, ":", FactionSel->MortalityList.GetValue(Rank)});
  }
  return 0;
}

// Shared by AddProvLeaders and RemProvLeaders; Add picks the list operation and the wording. A
// missing list or faction stops the command before the loop, while a refused UID inside the loop
// does not.
int32_t TScriptEngine::ChangeProvLeaders(TStringList& Params, bool Add) {
  const std::string Cmd = Add ? "AddProvLeaders" : "RemProvLeaders";
  int32_t Result = 0;
  if (Params.Count() == 0) {
    AddReportLine({"=> " + Cmd + ": Syntax is " + Cmd + " = [LdrUID1;LdrUID2;..]"});
    ++Result;
  }
  if (!FactionSel) {
    AddReportLine({"=> " + Cmd + " command, no faction selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  for (int32_t I = 0; I < Params.Count(); ++I) {
    const int32_t U = Num(Params[I]);
    // A number that names no unit definition would only reach the definitions' critical
    // look-up later: it is refused here.
    if (!scriptfac::IsUnitDefUID(U)) {
      AddReportLine({"=> " + Cmd + ": no unit definition of UID", Params[I]});
      // The refused UID is counted and the rest still go through: of three UIDs with one unknown,
      // two are handled and the command returns 1.
      ++Result;
      continue;
    }
    if (Add)
      FactionSel->MiscIntList.AddInt(U);
    else
      FactionSel->MiscIntList.RemoveInt(U);
    AddReportLine({Cmd, FactionSel->GetName(), "Leader", U, scriptfac::UnitDefName(U), Add ? "added." : "removed."});
  }
  return Result;
}

int32_t TScriptEngine::AddProvLeaders(TStringList& P) { return ChangeProvLeaders(P, true); }
int32_t TScriptEngine::RemProvLeaders(TStringList& P) { return ChangeProvLeaders(P, false); }

namespace {

// Sets one of the six taxes; false for another identifier.
bool SetTaxOf(TFaction& F, int32_t Tax, int32_t Value) {
  switch (Tax) {
    case 0: F.SetPopTax(Value); return true;
    case 1: F.SetCorpTax(Value); return true;
    case 2: F.SetExciseTax(Value); return true;
    case 3: F.SetTariffTax(Value); return true;
    case 4: F.SetIncomeTax(Value); return true;
    case 5: F.SetTransportTax(Value); return true;
    default: return false;
  }
}

}  // namespace

// The count must be odd: one leading parameter, then pairs. Five parameters give the pairs at 1
// and 2 and at 3 and 4. A single parameter passes the test but holds no pair, so no tax changes.
int32_t TScriptEngine::ChangeTaxes(TStringList& Params, bool All) {
  const std::string Cmd = All ? "SetAllFacTaxes" : "SetTaxes";
  if (Params.Count() % 2 == 0) {
    AddReportLine({"=> " + Cmd + ", Specify a list of paired data: Tax alias (UID) and then value"});
    return 1;
  }
  if (!All && !FactionSel) {
    AddReportLine({"=> SetTaxes command, no faction selected"});
    return 1;
  }
  // The first parameter is not read: the taxes go to the selected faction (or to all).
  for (int32_t I = 1; I + 1 < Params.Count(); I += 2) {
    const int32_t Tax = Num(UpperCase(Params[I])), Value = Num(Params[I + 1]);
    if (All) {
      // This line is written once a pair, before the factions are visited. An unknown tax
      // identifier then brings one warning for each faction, and the command still returns 0.
      AddReportLine({"SetAllFacTaxes, Tax", Tax, "set to", Value, "for all factions."});
      for (int32_t K = 0; Owner && K < Owner->Factions->Count(); ++K)
        if (!SetTaxOf(*Owner->Factions->Get(K), Tax, Value))
          AddReportLine({"[WARNING] SetAllFacTaxes command, Erroneous Tax identifier:", Tax});
    } else {
      AddReportLine({"SetTaxes, Tax", Tax, "set to", Value});
      if (!SetTaxOf(*FactionSel, Tax, Value))
        AddReportLine({"[WARNING] SetTaxes command, Erroneous Tax identifier:", Tax});
    }
  }
  return 0;
}

int32_t TScriptEngine::SetAllFacTaxes(TStringList& P) { return ChangeTaxes(P, true); }
int32_t TScriptEngine::SetTaxes(TStringList& P) { return ChangeTaxes(P, false); }

int32_t TScriptEngine::AddDynGraphic(TStringList& Params) {
  if (Params.Count() != 7) {
    AddReportLine({"=> AddDynamicGraphic, Wrong number of parameters, syntax is: AddDynGraphic = "
                   "<RgnUID>;<ImageName>;<AltWeatherImgName>;<TerrainUID>;<CooX>;<CooY>;<Tooltip>"});
    return 1;
  }
  // The region is checked before the map's commons are asked to store anything for it. The report
  // further down repeats the terrain and the coordinates as they were written, not as Num read
  // them.
  const int32_t R = Num(Params[0]);
  if (!IsMapRegion(R)) {
    AddReportLine({"=> AddDynamicGraphic, no region of UID", Params[0]});
    return 1;
  }
  Owner->RegionCmns->AddDynGraphic(R, Params[1], Params[2], Num(Params[3]), Num(Params[4]), Num(Params[5]), Params[6]);
  AddReportLine({"AddDynamicGraphic", R, scriptfac::RegionName(R), "Dynamic Graphic is now:",
                 Params[1] + ", " + Params[2] + ", " + Params[3], Params[4] + ", " + Params[5] + ", " + Params[6]});
  return 0;
}

int32_t TScriptEngine::RemDynGraphic(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> RemDynamicGraphic, Wrong number of parameters, syntax is: RemDynGraphic = <RgnUID>;<Image>"});
    return 1;
  }
  const int32_t R = Num(Params[0]);
  if (!IsMapRegion(R)) {
    AddReportLine({"=> RemDynamicGraphic, no region of UID", Params[0]});
    return 1;
  }
  // The image name picks what goes, within this one region. The call gives nothing back to the
  // report, so the line reads the same whether or not a graphic used that image.
  Owner->RegionCmns->RemDynGraphic(R, Params[1]);
  AddReportLine({"RemDynamicGraphic", R, scriptfac::RegionName(R), "All Dynamic Graphics using this image:", Params[1],
                 "in the region deleted."});
  return 0;
}

// Looks up the definition that carries the new tag and makes the selected faction point to it. The
// faction object itself stays, with its other data untouched by this command.
int32_t TScriptEngine::ChgFactionTag(TStringList& Params) {
  int32_t Result = 0;
  if (Params.Count() != 1) {
    AddReportLine({"=> ChangeFactionTag, Wrong number of parameters, syntax is: ChangeFactionTag = <NewTag>"});
    ++Result;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeFactionTag command, no faction selected"});
    ++Result;
  }
  if (Result > 0) return Result;
  // The search ends at the first definition with this tag. The comparison is exact, so case and
  // blanks count; with no definitions loaded nothing is found and the command returns 1.
  const TFactionDef* New = nullptr;
  for (int32_t I = 0; FactionDefs && I < FactionDefs->Count() && !New; ++I)
    if (FactionDefs->TObjectList<TFactionDef>::Get(I)->FactionTag == Params[0])
      New = FactionDefs->TObjectList<TFactionDef>::Get(I);
  if (!New) {
    AddReportLine({"=> ChangeFactionTag command, The new faction tag is unknown in the database."});
    return 1;
  }
  const TFactionDef* Old = FactionSel->GetFactionDef();
  // Only definitions with the same FactionFileID may be exchanged. A mismatch, or a faction
  // without a present definition, gives a warning and returns 0 with the index unchanged.
  if (!Old || Old->FactionFileID != New->FactionFileID) {
    AddReportLine({"[Warning] ChangeFactionTag command, both factions must share the same FactionFileID."});
    return 0;
  }
  FactionSel->IntLine[ilDefIndex] = New->UID;
  AddReportLine({"ChangeFactionTag", FactionSel->GetName(),
                 "faction is now pointing to the definitions of this faction tag:", Params[0]});
  return 0;
}

int32_t TScriptEngine::ChgGameRules(TStringList& Params) {
  if (Params.Count() % 2 != 0) {
    AddReportLine({"=> ChangeGameRules, Specify a game rule (as a string, e.g Cohesion) and then a numeric data (use 1 "
                   "for True and 0 for False)."});
    AddReportLine({"=> Valid Identifiers are Morale, ResearchMode, EconomyMode, CommerceMode."});
    return 1;
  }
  // The options are the program's; the game's header carries them, so they are saved with
  // this game and a game read later takes its own values from its file.
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    const std::string Rule = UpperCase(Trim(Params[I]));
    const std::string Text = Trim(Params[I + 1]);
    // The same number serves all the rules, but RESEARCHMODE is a switch that only 1 turns on: 2
    // turns it off, while the other rules take 2 as their value. A name that matches no rule is
    // passed over without a line, and the pairs after it are still read.
    const int32_t V = Num(Text);
    if (Rule == "MORALE")
      rulNationalMorale = V;
    else if (Rule == "RESEARCHMODE")
      rulResearches = V == 1;
    else if (Rule == "ECONOMYMODE")
      rulEconomyMode = V;
    else if (Rule == "DIPLOMACYMODE")
      rulDiplomacyMode = V;
    else if (Rule == "COMMERCEMODE")
      rulCommerceMode = V;
    else
      continue;
    AddReportLine({"ChangeGameRules", "Rule: ", Rule, "has been changed to this value:", Text});
  }
  return 0;
}

int32_t TScriptEngine::MsgNeedRegion(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> MsgNeedRegion: Syntax is MsgNeedRegion = [1 or 0]"});
    return 1;
  }
  // The text itself is compared, without trimming or reading a number: "1" turns the switch on,
  // and any other text, "01" or "true" included, turns it off.
  NeedRegion = Params[0] == "1";
  AddReportLine({"MsgNeedRegion set to ", NeedRegion ? "True" : "False"});
  return 0;
}

// Shared by SetCombiUnits, which needs three values, and SetFormedCmdMax, which needs two. Here a
// missing faction ends the command at once, so at most one error line is written.
int32_t TScriptEngine::SetLimitsText(TStringList& Params, bool Combi) {
  const std::string Cmd = Combi ? "SetCombiUnits" : "SetFormedCmdMax";
  if (!FactionSel) {
    AddReportLine({"=> " + Cmd + " command, no faction selected"});
    return 1;
  }
  if (Params.Count() != (Combi ? 3 : 2)) {
    AddReportLine({Combi ? "=> SetCombiUnits: Syntax is SetCombiUnits = NbSmall|NbMedium|NbLarge"
                         : "=> SetFormedCmdMax: Syntax is SetFormedCmdMax = NbCorpsStacks|NbArmiesStacks"});
    return 1;
  }
  std::string Text;
  // The bar goes before every value but the first: 4, 2 and 1 become "4|2|1". The values are
  // joined as text and never read as numbers here.
  for (int32_t I = 0; I < Params.Count(); ++I) Text += (I ? "|" : "") + Params[I];
  // The joined text replaces the whole line, so all the limits of the group are set together. The
  // two commands use different text lines, 26 and 47, and leave each other's limits alone.
  FactionSel->TextLine[Combi ? 26 : 47] = Text;
  AddReportLine({Combi ? "Combined Units Max number for faction" : "SetFormedCmdMax for faction", FactionSel->GetName(),
                 " set to ", Text});
  return 0;
}

int32_t TScriptEngine::SetCombiUnits(TStringList& P) { return SetLimitsText(P, true); }
int32_t TScriptEngine::SetFormedCmdMax(TStringList& P) { return SetLimitsText(P, false); }
