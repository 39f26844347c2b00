// Structure and actor-pool commands: ChangeStrucPool, ChangeStrucType, ChangeStrucLevel,
// RemoveStructure and ChangeActorPool. A structure removed here is freed at once; the
// commands walk copies of the lists they change, so nothing they visit later is a freed one.
#include <algorithm>

#include "control/UGameSim.h"
#include "core/UGlobProcColors.h"
#include "core/ULocalize.h"
#include "core/URandomBag.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "scripting/UScriptEngine.h"

namespace {

bool Has(const std::string& Word, const TStringList& Params) {
  return !TScriptEngine::FindParam(Word, Params).empty();
}

// With no definitions loaded the count is 0, so the range checks built on it refuse every UID
// before StrucDefs is dereferenced.
int32_t StrucDefCount() { return StrucDefs ? StrucDefs->Count() : 0; }

// Yields an empty name for a UID out of range or an empty slot, so report lines can call it
// without checking the UID first.
std::string StrucDefName(int32_t UID) {
  if (UID < 0 || UID >= StrucDefCount()) return "";
  const TStrucDef* D = StrucDefs->Get(UID);
  return D ? D->Name : std::string();
}

// The selection of ChangeStrucLevel and RemoveStructure: ByDefUID and ByKind share one value.
struct TStrucSelection {
  // Each flag records that its selector was given, which keeps a given value of 0 distinct from no
  // selector at all. Attrib means something only while ByAttrib is set.
  bool ByDef = false, ByAttrib = false, ByKind = false;
  int32_t Value = 0;
  std::string Attrib;

  bool Any() const { return ByDef || ByAttrib || ByKind; }
  // The selectors combine as alternatives: a structure that satisfies one given selector matches,
  // even if it fails the others. With no flag set nothing matches, and the callers refuse that
  // case through Any before they start.
  bool Matches(const TStructure& S) const {
    if (ByDef && S.StrucDefUID == Value) return true;
    if (ByAttrib && S.HasAttribute(Attrib)) return true;
    if (ByKind) {
      // The structure's own UID is range-checked here because it comes from the structure and not
      // from a checked parameter. A structure without a valid definition has no kind and cannot
      // match by kind.
      const TStrucDef* D = S.StrucDefUID >= 0 && S.StrucDefUID < StrucDefCount() ? StrucDefs->Get(S.StrucDefUID)
                                                                                   : nullptr;
      if (D && D->Kind == Value) return true;
    }
    return false;
  }
};

// Looks for each selector by keyword among all the parameters, so its position does not matter.
// SplitParamWords leaves its result in the engine's shared Words, where the value follows the
// keyword: "ByDefUID 12" gives Words[1] = "12". Each value must be taken out before the next
// split.
TStrucSelection ReadSelection(TScriptEngine& E, const TStringList& Params) {
  TStrucSelection Sel;
  if (const std::string P = TScriptEngine::FindParam("ByDefUID", Params); !P.empty()) {
    E.SplitParamWords(P);
    Sel.ByDef = true;
    Sel.Value = StrToIntSafe(E.Words[1], true, 0);
  }
  if (const std::string P = TScriptEngine::FindParam("ByAttrib", Params); !P.empty()) {
    E.SplitParamWords(P);
    Sel.ByAttrib = true;
    Sel.Attrib = E.Words[1];
  }
  if (const std::string P = TScriptEngine::FindParam("ByKind", Params); !P.empty()) {
    E.SplitParamWords(P);
    Sel.ByKind = true;
    Sel.Value = StrToIntSafe(E.Words[1], true, 0);
  }
  return Sel;
}

// Prefers the faction pointer the structure holds and falls back on a lookup by its faction UID.
// The result can be null, and callers must allow for that.
TFaction* StrucOwner(TGameSim* Owner, TStructure* S) {
  if (!S) return nullptr;
  if (S->StrucFaction) return S->StrucFaction;
  return Owner ? Owner->GetFactionByUID(S->FactionUID, false) : nullptr;
}

}  // namespace

int32_t TScriptEngine::ChangeStrucPool(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> ChangeStrucPool, need to have exactly two parameters: Alias of StrucDef and variation of Force "
                   "Pool"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeStrucPool command, no faction selected"});
    return 1;
  }
  // An unreadable UID becomes -1, which the range check below refuses. An unreadable variation
  // becomes 0 and leaves the pool as it was.
  const int32_t D = StrToIntSafe(Params[0], true, -1);
  const int32_t V = StrToIntSafe(Params[1], true, 0);
  if (D < 0 || D > StrucDefCount() - 1) {
    AddReportLine({"=> ChangeStrucPool command, the StrucDef UID given is either negative or above the structures "
                   "definitions UID. ",
                   D});
    return 1;
  }
  // The count is held within the integer range: a sum that would wrap stops at its limit.
  const int64_t Sum = int64_t{FactionSel->GetStrucPoolEntry(D)} + V;
  // AddStrucPool takes a difference, so the clamped total is turned back into one. With an entry
  // of 2147483640 and a variation of 10, the sum 2147483650 is cut to 2147483647 and the
  // difference passed is 7.
  FactionSel->AddStrucPool(D, static_cast<int32_t>(std::clamp<int64_t>(Sum, MinInt, MaxInt)) -
                                   FactionSel->GetStrucPoolEntry(D));
  AddReportLine({"ChangeStrucPool", FactionSel->GetName(), "New Force Pool for structure (UID/Name) is", D,
                 StrucDefName(D), FactionSel->GetStrucPoolEntry(D)});
  return 0;
}

// Checks all its input before it touches a structure, so a refused command leaves everything
// unchanged. It then converts matching structures region by region over the scope, and last, if
// asked, the faction's force pool.
int32_t TScriptEngine::ChangeStrucType(TStringList& Params) {
  if (Params.Count() < 2 || Params.Count() > 4) {
    AddReportLine({"=> ChangeStrucType, need to have from 2 to 4 parameters: ChangeStrucType = "
                   "<OldStrucDef>;<NewStrucDef>[;FP][;REGorAREA_AreaUID]"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeStrucType command, no faction selected"});
    return 1;
  }
  TFaction& F = *FactionSel;
  // The scope is read from the optional parameters. A selected region is demanded only when the
  // scope is a single region; the other scopes do without one.
  const TRegionScope Scope = ReadRegionScope(Params);
  if (Scope.Kind == TRegionScope::Region && !RegionSel()) {
    AddReportLine({"=> ChangeStrucType command, no region selected."});
    return 1;
  }
  // MinInt as the fallback makes an unreadable UID negative, so the same range check refuses it.
  // Definition 0 stays a valid choice.
  const int32_t Old = StrToIntSafe(Params[0], true, MinInt);
  const int32_t New = StrToIntSafe(Params[1], true, MinInt);
  if (Old < 0 || Old > StrucDefCount() - 1) {
    AddReportLine({"=> ChangeStrucType command, the Old StrucDef UID given is either negative or above the "
                   "structures definitions UID. ",
                   Old});
    return 1;
  }
  if (New < 0 || New > StrucDefCount() - 1) {
    AddReportLine({"=> ChangeStrucType command, the New StrucDef UID given is either negative or above the "
                   "structures definitions UID. ",
                   New});
    return 1;
  }
  const bool MovePool = Has("FP", Params);
  const std::vector<TRegion*> Visit = ScopeRegions(Scope, F);
  const std::string OldName = StrucDefName(Old), NewName = StrucDefName(New);
  for (TRegion* V : Visit) {
    // The charge is one for the region plus one for each structure in its list, so a region with 4
    // structures costs 5 and an empty one still costs 1. When the charge is refused the walk ends,
    // and the regions already converted stay converted.
    if (!V || !V->RegionStructures || !Spend(1 + V->RegionStructures->Count())) break;
    bool Converted = false;
    for (int32_t I = 0; I < V->RegionStructures->Count(); ++I) {
      TStructure* S = V->RegionStructures->Get(I);
      if (!S || S->StrucDefUID != Old) continue;
      // The old name is copied before any change, because both the comparison and the report line
      // below need it after S->Name may have been overwritten.
      const std::string Kept = S->Name;
      S->StrucDefUID = New;
      // Only a structure still carrying its definition's name is renamed. One named "Fort" after
      // its definition takes the new definition's name, while one renamed "Old Fort" keeps its
      // own.
      if (Kept == OldName) S->Name = NewName;
      Converted = true;
      AddReportLine({"ChangeStrucType command", "In Region", V->UID, V->GetName(), "Structure:", Kept, "of type", Old,
                     "converted to type", New, "Database Name:", NewName});
    }
    // The common is updated once per region, after the whole list is done, and only if something
    // was converted there. The map check keeps UIDs that are not map regions away from RegionCmns.
    if (Converted && Owner && Owner->RegionCmns && IsMapRegion(V->UID)) Owner->RegionCmns->Update(V->UID, 16);
  }
  // The pool belongs to the faction and not to a region, so it is transferred once, outside the
  // loop, whether or not a structure was converted. The line is reported only when the transfer
  // returns true.
  if (MovePool && F.TransferStrucPool(Old, New, -1))
    AddReportLine({"ChangeStrucType command", "Force Pool conversion of", Old, OldName, "to", New, NewName});
  return 0;
}

// Adds one change to the level of each matching structure in the selected region. The loop tests
// the selection and not the owner, so the selected faction is a condition for running the command,
// not a filter.
int32_t TScriptEngine::ChangeStrucLevel(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> ChangeStrucLevel, need to have 2 parameters: ChangeStrucLevel = <SelectionType "
                   "Value>;<LevelChange>"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeStrucLevel command, no faction selected"});
    return 1;
  }
  TRegion* View = RegionSel();
  if (!View) {
    AddReportLine({"=> ChangeStrucLevel command, no region selected"});
    return 1;
  }
  // The fallback of -100 lies just below the lowest accepted change, -99, so an unreadable number
  // is refused by the same test as one that is too low.
  const int32_t Change = StrToIntSafe(Params[1], true, -100);
  if (Change < -99) {
    AddReportLine({"=> ChangeStrucLevel command, Level Change is not valid."});
    return 1;
  }
  const TStrucSelection Sel = ReadSelection(*this, Params);
  if (!Sel.Any()) {
    AddReportLine({"=> ChangeStrucLevel command, no selection type selected"});
    return 1;
  }
  TRegionCmn* C = Owner && Owner->RegionCmns && IsMapRegion(View->UID) ? Owner->RegionCmns->Get(View->UID) : nullptr;
  if (!C || !C->Structures) return 0;
  for (int32_t I = 0; I < C->Structures->Count(); ++I) {
    if (!Spend(1)) break;
    TStructure* S = C->Structures->Get(I);
    if (!S || !Sel.Matches(*S)) continue;
    // SetLevel holds the level within 1 and the maximum; the sum is taken in 64 bits first.
    S->SetLevel(static_cast<int32_t>(std::clamp<int64_t>(int64_t{S->Level} + Change, MinInt, MaxInt)));
    // The level is read back from the structure, so the line shows what SetLevel kept and not the
    // raw sum.
    AddReportLine({"ChangeStrucLevel command, structure:", S->UID, S->Name, "new level is:", S->Level});
  }
  return 0;
}

// Works in two stages: the region common's list gives the candidates, and each removal goes
// through the owning faction's view of the region. That is why the selected region changes while
// the command runs, and it stays on the last owner's view afterwards.
int32_t TScriptEngine::RemoveStructure(TStringList& Params) {
  if (Params.Count() != 3) {
    AddReportLine({"=> RemoveStructure, need to have 3 parameters: RemoveStructure = <SelectionType(=ByDefUID or "
                   "ByAttrib or ByKind) Value>;<ALL_OR_RANDOM_KEYWORD>;<ANYFAC_OR_SINGLEFAC_KEYWORD>"});
    return 1;
  }
  // Any word other than ANYFAC means the selected faction's structures only, and only then must a
  // faction be selected.
  const bool AnyFaction = UpperCase(Params[2]) == "ANYFAC";
  if (!AnyFaction && !FactionSel) {
    AddReportLine({"=> RemoveStructure command, no faction selected"});
    return 1;
  }
  TRegion* View = RegionSel();
  if (!View) {
    AddReportLine({"=> RemoveStructure command, no region selected"});
    return 1;
  }
  const TStrucSelection Sel = ReadSelection(*this, Params);
  if (!Sel.Any()) {
    AddReportLine({"=> RemoveStructure command, no selection type selected"});
    return 1;
  }
  const bool All = UpperCase(Params[1]) == "ALL";
  // The UID is kept apart because the loop below moves the region selection from owner to owner,
  // while each Fetch needs the same region.
  const int32_t R = View->UID;
  TRegionCmn* C = Owner && Owner->RegionCmns && IsMapRegion(R) ? Owner->RegionCmns->Get(R) : nullptr;
  if (!C || !C->Structures) return 0;
  // The copy is taken once: each removal rebuilds the region's list, and a structure is
  // visited once, before any removal could free it.
  std::vector<TStructure*> Copy;
  for (int32_t I = 0; I < C->Structures->Count(); ++I) Copy.push_back(C->Structures->Get(I));
  // The whole list is paid for before the first removal, so a refused charge leaves the region
  // untouched and not half cleared.
  if (!Spend(static_cast<int64_t>(Copy.size()))) return 0;
  auto Remove = [&](TStructure* S, TFaction* Own) {
    // The report has to come before the removal: S is freed by it, and its UID and name could not
    // be read afterwards.
    AddReportLine({"RemoveStructure command, structure:", S->UID, S->Name, "owned by", Own ? Own->GetName() : "",
                   "will be removed"});
    if (TRegion* V = RegionSel()) V->RemoveStruc(S);
  };
  TRandomPntBag Bag;
  for (int32_t I = static_cast<int32_t>(Copy.size()) - 1; I >= 0; --I) {
    TStructure* S = Copy[static_cast<size_t>(I)];
    if (!S) continue;
    TFaction* Own = StrucOwner(Owner, S);
    // Without an owner there is no view to remove the structure through, so it is passed over.
    // This also means that whatever reaches the bag has an owner.
    if (!Own) continue;
    // Remove acts on the selected region, so the owner's view must be selected first; otherwise
    // the structure would be removed through another faction's view.
    SetRegionSel(Own->Regions.Fetch(R, true));
    if (!Sel.Matches(*S) || !(AnyFaction || Own == FactionSel)) continue;
    // With ALL the structure goes at once. Otherwise the loop only gathers candidates, and nothing
    // is removed until the single draw below.
    if (All) Remove(S, Own);
    else Bag.Add(S, 1, true);
  }
  if (!All && Bag.Count() > 0) {
    TStructure* S = static_cast<TStructure*>(Bag.Draw(false, false));
    TFaction* Own = StrucOwner(Owner, S);
    // The loop left the selection on the last owner it visited, which need not be the owner of the
    // drawn structure, so the view is selected again.
    SetRegionSel(Own->Regions.Fetch(R, true));
    Remove(S, Own);
  }
  return 0;
}

// Expects the actor UID followed by pairs, hence an odd count: "5200; MaxUse; 3; Money; 50" has 5
// parameters and sets MaxUse to 3 and Cost[0] to 50. An empty list counts 0 and is refused as
// even.
int32_t TScriptEngine::ChangeActorPool(TStringList& Params) {
  if (Params.Count() % 2 == 0) {
    AddReportLine({"=> ChangeActorPool, Specify an ActorUID and then a paired data (eg: an asset identifier and a "
                   "cost). Valid identifiers are: MaxUse, MaxChoices, ResetFreq, Title, ImageID, MsgString, Money, "
                   "Conscript, WarSupply, Morale, VP, TextChoice(1 to 4), ToolChoice(1 to 4), Param(1 to 3), SParam "
                   "(1 to 3), SubType"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeActorPool command, no faction selected"});
    return 1;
  }
  // An unreadable UID becomes 0, which is outside the accepted range of 5000 to 9999.
  const int32_t A = StrToIntSafe(Params[0], true, 0);
  if (A < 5000 || A > 9999) {
    AddReportLine({"=> ChangeActorPool command, Erroneous Actor UID", A});
    return 1;
  }
  // The record starts from the initial values and not from the faction's present entry, so a field
  // the command does not name is not carried over from earlier settings.
  TActorPoolRec Rec;
  InitActorPoolRec(Rec);
  struct TAsset {
    const char* Key;
    int32_t Index;
  };
  // Several keys may share one index: VP, PRESTIGE and VPTOTAL all write Cost[11]. Keys must be in
  // capitals, because the identifier is converted before the comparison.
  static const TAsset AssetKeys[] = {{"MONEY", 0},     {"CAPITAL", 1},      {"STEEL", 2},     {"COAL", 3},
                                     {"GOOD", 4},      {"GOODS", 4},        {"MINERAL", 5},   {"RARE", 6},
                                     {"OIL", 7},       {"INFLATION", 8},    {"PRICEINC", 8},  {"DIPLOMAT", 9},
                                     {"MORALE", 10},   {"VP", 11},          {"PRESTIGE", 11}, {"VPTOTAL", 11},
                                     {"CONSCRIPT", 12}, {"WARSUPPLY", 14},  {"WSU", 14},      {"ENGAGEMENTPTS", 21}};
  for (int32_t I = 1; I + 1 < Params.Count(); I += 2) {
    if (!Spend(1)) break;
    // Trimming and capitals make the identifier independent of spacing and case; the paired text
    // is stored as given. When a key, or an alias of it, comes twice, the later pair wins.
    const std::string Id = UpperCase(Trim(Params[I]));
    const std::string& Text = Params[I + 1];
    const int32_t V = StrToIntSafe(Text, true, 0);
    if (Id == "MAXUSE") Rec.MaxUse = V;
    else if (Id == "MAXCHOICES") Rec.MaxChoices = V;
    else if (Id == "RESETFREQ") Rec.ResetFreq = V;
    else if (Id == "IMAGEID") Rec.ImageID = Text;
    else if (Id == "TITLE") Rec.Title = Text;
    else if (Id == "MSGSTRING") Rec.MsgString = Text;
    else if (Id == "TOOLSTRING") Rec.ToolString = Text;
    else if (Id == "PARAM1") Rec.Param1 = V;
    else if (Id == "PARAM2") Rec.Param2 = V;
    else if (Id == "PARAM3") Rec.Param3 = V;
    else if (Id == "SUBTYPE") Rec.SubType = Text;
    else if (Id == "SPARAM1") Rec.SParam1 = Text;
    else if (Id == "SPARAM2") Rec.SParam2 = Text;
    else if (Id == "SPARAM3") Rec.SParam3 = Text;
    else if (Id == "TEXTCHOICE1") Rec.TextChoice1 = Text;
    else if (Id == "TEXTCHOICE2") Rec.TextChoice2 = Text;
    else if (Id == "TEXTCHOICE3") Rec.TextChoice3 = Text;
    else if (Id == "TEXTCHOICE4") Rec.TextChoice4 = Text;
    else if (Id == "TOOLCHOICE1") Rec.ToolChoice1 = Text;
    else if (Id == "TOOLCHOICE2") Rec.ToolChoice2 = Text;
    else if (Id == "TOOLCHOICE3") Rec.ToolChoice3 = Text;
    else if (Id == "TOOLCHOICE4") Rec.ToolChoice4 = Text;
    else
      for (const TAsset& K : AssetKeys)
        if (Id == K.Key) Rec.Cost[static_cast<size_t>(K.Index)] = V;
  }
  FactionSel->SetActorPool(A, Rec);
  // A MaxUse of 0 is reported as a deleted entry, so the settings are listed only for a value
  // other than 0.
  if (Rec.MaxUse != 0) {
    AddReportLine({"ChangeActorPool", FactionSel->GetName(), "New Actor settings for Actor entry", A, "are",
                   "MaxUse:", Rec.MaxUse, "MaxChoices:", Rec.MaxChoices, "ResetFreq:", Rec.ResetFreq, "ImageID",
                   Rec.ImageID, "Cost:", ResourcesToText(Rec.Cost)});
  } else {
    AddReportLine({"ChangeActorPool", FactionSel->GetName(), "Actor entry", A, "has been deleted"});
  }
  return 0;
}
