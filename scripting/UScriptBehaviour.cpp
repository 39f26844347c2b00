// The commands that set how a faction behaves in the rules of the other subsystems
// (transport assets, revolters, uprisings, scorched earth, naval pools, blockades, harbours,
// capitals, morale levels, entrenchment, relationships, foreign entry) and how the computer
// player steers it (pool ratios, force pools, aggressivity, local interest, build weights).
#include "control/UGameSim.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

using scriptfac::IsUnitDefUID;
using scriptfac::Num;

// Returns the number of errors, as the other commands here do: 1 for a refusal, 0 when done. All
// three units are checked before the faction is touched, so a bad one leaves its transport assets
// as they were.
int32_t TScriptEngine::SetTrsAssetsInfos(TStringList& Params) {
  if (Params.Count() != 3) {
    AddReportLine({"=> SetTRSAssetsInfos, need to have exactly 3 parameters: Alias of UnitDef of the Locomotive Asset, "
                   "Riverine Asset, Supply Net Unit (adv supply only)"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetTRSAssetsInfos command, no faction selected"});
    return 1;
  }
  const int32_t Rail = Num(Params[0]), River = Num(Params[1]), Supply = Num(Params[2]);
  if (!IsUnitDefUID(Rail)) {
    AddReportLine({"=> SetTRSAssetsInfos command, the Rail Asset UnitDef UID given is either negative or above the "
                   "units definitions UID. ",
                   Rail});
    return 1;
  }
  if (!IsUnitDefUID(River)) {
    AddReportLine({"=> SetTRSAssetsInfos command, the River Asset UnitDef UID given is either negative or above the "
                   "units definitions UID. ",
                   River});
    return 1;
  }
  // Zero is refused by a test of its own for the supply unit. The rail and river units have no
  // such test, so for them zero is left to IsUnitDefUID alone.
  if (Supply == 0 || !IsUnitDefUID(Supply)) {
    AddReportLine({"=> SetTRSAssetsInfos command, the Supply Asset UnitDef UID given is either equals to zero "
                   "(suspicious), negative or above the units definitions UID. ",
                   Supply});
    return 1;
  }
  FactionSel->SetTransportAssetsUnitDef(Rail, River, Supply);
  AddReportLine({"SetTRSAssetsInfos", FactionSel->GetName(), "New UIDs for Rail, River, Supply assets are:", Rail, River,
                 Supply});
  return 0;
}

// Only the unit is checked. The three chances go to the faction as they were read, with no range
// applied here.
int32_t TScriptEngine::SetRevoltersInfos(TStringList& Params) {
  if (Params.Count() != 4) {
    AddReportLine({"=> SetRevoltersInfos, Syntax is SetRevolterInfos = "
                   "RevolterUID|CityRaiseChance|DismissChance|ConvertChance"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetRevoltersInfos command, no faction selected"});
    return 1;
  }
  const int32_t U = Num(Params[0]);
  if (!IsUnitDefUID(U)) {
    AddReportLine({"=> SetRevoltersInfos command, the UnitDef UID given is either negative or above the units "
                   "definitions UID. ",
                   U});
    return 1;
  }
  FactionSel->SetRevoltersInfos(U, Num(Params[1]), Num(Params[2]), Num(Params[3]));
  AddReportLine({"SetRevoltersInfos", FactionSel->GetName(), "Revolter Unit (UID/Name) is", U, scriptfac::UnitDefName(U)});
  return 0;
}

int32_t TScriptEngine::SetUprisingInfos(TStringList& Params) {
  if (Params.Count() != 5) {
    AddReportLine({"=> SetUprisingInfos, Syntax is SetUprisingInfos = "
                   "UnitUID_City;UnitUID_Wild;UnitUID_Other;FacDefUID;PopPerUnit"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetUprisingInfos command, no faction selected"});
    return 1;
  }
  const int32_t City = Num(Params[0]), Wild = Num(Params[1]), Other = Num(Params[2]);
  // The three units stand or fall together. The report prints all of them because the test does
  // not tell which one failed.
  if (!IsUnitDefUID(City) || !IsUnitDefUID(Wild) || !IsUnitDefUID(Other)) {
    AddReportLine({"=> SetUprisingInfos command, One of the UnitDef UID given is either negative or above the units "
                   "definitions UID. ",
                   City, Wild, Other});
    return 1;
  }
  // The population per unit is passed on unchecked; only the receiving faction definition can
  // still refuse the command at this point. Nothing has been stored yet, so a refusal changes
  // nothing.
  const int32_t F = Num(Params[3]), P = Num(Params[4]);
  if (!scriptfac::IsFactionDefUID(F)) {
    AddReportLine({"=> SetUprisingInfos command, FactionDef UID given is either negative or above the Factions "
                   "definitions UID. ",
                   F});
    return 1;
  }
  FactionSel->SetUprisingInfos(City, Wild, Other, F, P);
  AddReportLine({"SetUprisingInfos", FactionSel->GetName(), "Uprising Units (UID/Name) are", City,
                 scriptfac::UnitDefName(City), Wild, scriptfac::UnitDefName(Wild), Other, scriptfac::UnitDefName(Other),
                 "Receiving Faction", F, scriptfac::FactionDefName(F), "Pop needed per unit", P});
  return 0;
}

// Takes one parameter or nine. The short form is recognised by its count alone, its text is not
// read, and it sets all five values to zero. Of the nine, the first five are stored and the four
// placeholders are ignored.
int32_t TScriptEngine::SetScorchEarthInfos(TStringList& Params) {
  // No parameter at all is refused like a wrong count: nothing absent is read.
  if (Params.Count() != 1 && Params.Count() != 9) {
    AddReportLine({"=> SetScorchEarthInfos, Syntax is either SetScorchEarthInfos = "
                   "SupplyLossPercent|PillageChance|DepotBurnChance|FortBurnChance|VillageBurnChance|PlaceHolder1|"
                   "PlaceHolder2|PlaceHolder3|PlaceHolder4 OR SetScorchEarthInfos = NULL"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetScorchEarthInfos command, no faction selected"});
    return 1;
  }
  if (Params.Count() == 1) {
    FactionSel->SetScorchEarthInfos(0, 0, 0, 0, 0);
    AddReportLine({"SetScorchEarthInfos", FactionSel->GetName(), "no scorched earth"});
    return 0;
  }
  FactionSel->SetScorchEarthInfos(Num(Params[0]), Num(Params[1]), Num(Params[2]), Num(Params[3]), Num(Params[4]));
  // The report repeats the texts as the script wrote them, not the numbers that Num made of them.
  AddReportLine({"SetScorchEarthInfos", FactionSel->GetName(), "SupplyLossPercent:", Params[0], "PillageChance:",
                 Params[1], "DepotBurnChance:", Params[2], "FortBurnChance:", Params[3], "VillageBurnChance:",
                 Params[4]});
  return 0;
}

// The region-pair family: naval pools, watched blockade seas, harbour modifiers.
int32_t TScriptEngine::SetRegionPairs(TStringList& Params, int32_t Member) {
  struct TMember {
    const char* Name;
    const char* Unit;  // "value" or "modifier"
    const char* Label;
    const char* ValueLabel;  // nil: the value follows the region's name
  };
  // The row order is a contract: Member indexes this table and the Lists array below, and the four
  // wrappers pass the matching number. A new row needs its list at the same position, or a command
  // would report one thing and change another.
  static const TMember Members[4] = {{"SetNavalPools", "value", "SetNavalPools:", "Naval Pools set to:"},
                                     {"SetBlockades", "value", "SetBlockades:", nullptr},
                                     {"AddHarborNoBlock", "modifier", "AddHarborNoBlock:", "Blockade modifier set to:"},
                                     {"AddHarborBlockaded", "modifier", "AddHarborBlockaded:", "Blockade modifier set to:"}};
  const TMember& M = Members[Member];
  // A missing faction is only a warning here and returns 0, so it does not count as an error as it
  // does in the neighbouring commands.
  if (!FactionSel) {
    AddReportLine({std::string("[Warning] ") + M.Name + ": No faction selected"});
    return 0;
  }
  if (Params.Count() % 2 != 0) {
    AddReportLine({std::string("=> ") + M.Name + ": Need to give pairs of Region UID & " + M.Unit + "."});
    return 1;
  }
  // These are addresses of members of the selected faction, so the array can only be built after
  // the faction test above.
  TDoubleList* Lists[4] = {&FactionSel->NavalPlanList, &FactionSel->WatchedSeaRegions, &FactionSel->BlockadeList1,
                           &FactionSel->BlockadeList2};
  TDoubleList& List = *Lists[Member];
  // Pairs are applied as they are read, unlike in SetCapitals. With three pairs whose second
  // region is bad, the first stays changed, the third is never looked at and the command returns
  // 1. An empty list passes the even-count test and changes nothing.
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    const int32_t R = Num(Params[I]), V = Num(Params[I + 1]);
    if (!IsMapRegion(R)) {
      AddReportLine({std::string("=> ") + M.Name + ": The Region UID is not valid."});
      return 1;
    }
    // The old entry is removed before the new one is added, so a region is not entered a second
    // time and the later value wins: 12|5|12|7 leaves region 12 with 7. A value of zero only
    // removes, so 12|0 takes the region off the list.
    const int32_t At = List.IndexOfKey(R);
    if (At >= 0) List.Delete(At);
    if (V != 0) List.Add(R, V);
    if (M.ValueLabel)
      AddReportLine({M.Label, FactionSel->GetName(), scriptfac::RegionName(R), M.ValueLabel, V});
    else
      AddReportLine({M.Label, FactionSel->GetName(), scriptfac::RegionName(R), V});
  }
  return 0;
}

// The number picks both the text row and the faction's list in SetRegionPairs: 0 is NavalPlanList,
// 1 WatchedSeaRegions, 2 BlockadeList1 and 3 BlockadeList2.
int32_t TScriptEngine::SetNavalPool(TStringList& P) { return SetRegionPairs(P, 0); }
int32_t TScriptEngine::SetBlockades(TStringList& P) { return SetRegionPairs(P, 1); }
int32_t TScriptEngine::AddHarborNoBlock(TStringList& P) { return SetRegionPairs(P, 2); }
int32_t TScriptEngine::AddHarborBlockaded(TStringList& P) { return SetRegionPairs(P, 3); }

// The pairs given replace the whole set of capitals rather than adding to it. An empty list counts
// as even, so it passes the checks and clears the set.
int32_t TScriptEngine::SetCapitals(TStringList& Params) {
  if (!FactionSel) {
    AddReportLine({"=> SetCapitals: No faction selected"});
    return 1;
  }
  if (Params.Count() % 2 != 0) {
    AddReportLine({"=> SetCapitals: Need to give pairs of Region UID & coefficient."});
    return 1;
  }
  // Every pair is checked first: a bad one leaves the faction with the capitals it had
  // rather than with none.
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2)
    if (!IsMapRegion(Num(Params[I]))) {
      AddReportLine({"=> SetCapitals: The Region UID is not valid."});
      return 1;
    }
  FactionSel->Capitals.Clear();
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    const int32_t R = Num(Params[I]), W = Num(Params[I + 1]);
    // A pair with a zero coefficient is still handed to SetCapital; it is only left out of the
    // report.
    FactionSel->SetCapital(R, W);
    if (W != 0)
      AddReportLine({"SetCapitals:", FactionSel->GetName(), scriptfac::RegionName(R),
                     "is a capital region with coefficient set to:", W});
  }
  // Called once after the last pair, so it works from the complete new list and not from a
  // half-filled one.
  FactionSel->UpdateCapital();
  return 0;
}

// Shared by SetMoraleLevels, which overwrites the two levels, and ChgMoraleLevels, which adds to
// them. The script gives the losing level first, then the winning one.
int32_t TScriptEngine::ChangeMoraleLevels(TStringList& Params, bool Add) {
  const char* Title = Add ? "Change Morale Levels" : "Set Morale Levels";
  if (Params.Count() != 2) {
    AddReportLine({Add ? "=> Change Morale Levels , Syntax is ChgMoraleLevels = Lose_Level;Win_Level"
                       : "=> Set Morale Levels , Syntax is SetMoraleLevels = Lose_Level;Win_Level"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({std::string("=> ") + Title + ": No faction selected"});
    return 1;
  }
  // These are references into the faction's IntLine, so Apply writes straight to the faction. The
  // slots run opposite to the parameters: the first parameter goes to slot 22, the second to slot
  // 21.
  int32_t& Lose = FactionSel->IntLine[22];
  int32_t& Win = FactionSel->IntLine[21];
  // Unlimited, but never through signed overflow.
  auto Apply = [Add](int32_t& Field, int32_t V) {
    // The sum is made in 64 bits and then clamped: a level of 2147483647 changed by 10 gives
    // 2147483657 and is stored as 2147483647. When setting, V already fits and the clamp leaves it
    // alone.
    const int64_t N = Add ? static_cast<int64_t>(Field) + V : V;
    Field = static_cast<int32_t>(std::clamp<int64_t>(N, INT32_MIN, INT32_MAX));
  };
  Apply(Lose, Num(Params[0]));
  Apply(Win, Num(Params[1]));
  AddReportLine({std::string(Title) + ":", FactionSel->GetName(), "Lose = ", Lose, "Win = ", Win});
  return 0;
}

int32_t TScriptEngine::SetMoraleLevels(TStringList& P) { return ChangeMoraleLevels(P, false); }
int32_t TScriptEngine::ChgMoraleLevels(TStringList& P) { return ChangeMoraleLevels(P, true); }

// No selected faction is not an error here: the value then goes to every faction of the Owner.
int32_t TScriptEngine::SetFacMaxEntrench(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> Set Faction Max Entrench Level: Syntax is SetFacMaxEntrench = Value"});
    return 1;
  }
  const int32_t V = Num(Params[0]);
  if (FactionSel) {
    // The report asks GetMaxEntrenchLevel after the store, so it shows the level the faction now
    // answers, which need not be the base value just written.
    FactionSel->IntLine[ilEntrenchBase] = V;
    AddReportLine({"SetFacMaxEntrench:", FactionSel->GetName(), "Max Level of entrenchments is:",
                   FactionSel->GetMaxEntrenchLevel()});
    return 0;
  }
  if (Owner)
    for (int32_t I = 0; I < Owner->Factions->Count(); ++I) Owner->Factions->Get(I)->IntLine[ilEntrenchBase] = V;
  AddReportLine({"SetFacMaxEntrench:", "All factions Max Level of entrenchments is:", Params[0]});
  return 0;
}

int32_t TScriptEngine::ChangeRelationships(TStringList& Params, bool Add) {
  const std::string Long = Add ? "ChangeFactionRelationships" : "SetFactionRelationships";
  const std::string Short = Add ? "ChgFacRelationships" : "SetFacRelationships";
  int32_t Result = 0;
  // An empty list is counted but does not return yet, so a missing faction is reported as well and
  // the result is then 2. An odd count returns at once with 1.
  if (Params.Count() == 0) {
    AddReportLine({"=> " + Long + ": Syntax is " + Short + " = [;<FactionTag|Value>] .."});
    ++Result;
  } else if (Params.Count() % 2 != 0) {
    AddReportLine({"=> " + Long + ", Specify a list of paired values: FactionTag | Value"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> " + Short + ": No faction selected"});
    return Result + 1;
  }
  if (Result > 0) return Result;
  const std::string Title = Add ? "Change Faction Relationships:" : "Set Faction Relationships:";
  // Only the last pair that was applied is reported, however many there were. It stays nil when
  // every tag was unknown, and then no result line is written.
  const TFaction* Last = nullptr;
  std::string LastTag;
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    const std::string& T = Params[I];
    // The tag is looked up quietly first: an unknown one is the script's fault, not the
    // program's, and must not reach the critical look-up of the relation services.
    const TFaction* Target = Owner ? Owner->Factions->GetFactionByFactionTag(T, false) : nullptr;
    if (!Target) {
      AddReportLine({"=> " + Title, FactionSel->GetName(), T, "unknown target faction"});
      // An unknown tag costs one error but does not stop the list: with three pairs whose second
      // tag is unknown, the first and third are applied and the result is 1.
      ++Result;
      continue;
    }
    FactionSel->AlterRelationship(T, Num(Params[I + 1]), Add);
    Last = Target;
    LastTag = T;
  }
  if (Last)
    AddReportLine({Title, FactionSel->GetName(), LastTag, FactionSel->GetRelationshipWith(Last, false)});
  return Result;
}

int32_t TScriptEngine::ChgFacRelationships(TStringList& P) { return ChangeRelationships(P, true); }
int32_t TScriptEngine::SetFacRelationships(TStringList& P) { return ChangeRelationships(P, false); }

int32_t TScriptEngine::ChangeForeignEntry(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> ChangeForeignEntry , Syntax is ChangeForeignEntry = Value"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeForeignEntry: No faction selected"});
    return 1;
  }
  const TFactionDef* D = FactionSel->GetFactionDef();
  // Mode 0 (also taken when there is no definition) refuses the command, 1 changes the faction's
  // own entry, and 2 changes that of its strongest enemy in the opposite direction.
  const int32_t Mode = D ? D->ForeignEntryKind : 0;
  if (Mode == 0) {
    AddReportLine({"=> ChangeForeignEntry: You can only change the Foreign Entry of a faction using Foreign Entry."});
    return 1;
  }
  // Held in 64 bits so that the sign change below is also defined for the lowest 32-bit value.
  int64_t C = Num(Params[0]);
  TFaction* Target = FactionSel;
  if (Mode == 2) {
    Target = FactionSel->FindStrongestEnemy(-1);
    const TFactionDef* TD = Target ? Target->GetFactionDef() : nullptr;
    // The enemy must itself be of kind 1. Having no such enemy is a normal state of the game, so
    // it gives a warning and returns 0.
    if (!TD || TD->ForeignEntryKind != 1) {
      AddReportLine({"[WARNING] ChangeForeignEntry: The faction don't have an enemy with allowed Foreign Entry, "
                     "ignored."});
      return 0;
    }
    // What the script grants to a mode 2 faction is taken from its enemy: a change of 5 against an
    // enemy at 40 asks for 35.
    C = -C;
  }
  const int64_t N = static_cast<int64_t>(Target->GetForeignEntry()) + C;
  Target->SetForeignEntry(static_cast<int32_t>(std::clamp<int64_t>(N, INT32_MIN, INT32_MAX)));
  // The value is read back from the target, so the line shows what SetForeignEntry kept.
  AddReportLine({"Foreign Entry for ", Target->GetName(), " = ", Target->GetForeignEntry()});
  return 0;
}

// ---- the computer player's settings ----

int32_t TScriptEngine::AIPairs(TStringList& Params, int32_t Member) {
  // Member indexes the three text tables and selects the list: 0 pool ratios, 1 theater
  // aggressivity, 2 local interest. Errors are added up first, and no list is touched unless there
  // are none.
  int32_t Result = 0;
  static const char* const Syntax[3] = {"=> AI.SetPoolRatio: Syntax is AI.SetPoolRatio = [;<FamilyAlias>|Value] ..",
                                        "=> Syntax is AI.ChgAggro = [;<TheaterUID|Aggro_Coeff>] ..",
                                        "=> Syntax is AI.ChgLocalInterest = [;<RegionUID|Aggro_Coeff>] .."};
  static const char* const Pairs[3] = {
      "=> AI.SetPoolRatio, Specify a list of paired values: Family UID (or alias) | Pool value",
      "=> AI.ChgAggro, Specify a list of paired values: TheaterUID|Aggro_Coeff",
      "=> AI.ChgLocalInterest, Specify a list of paired values: RegionUID|Aggro_Coeff"};
  static const char* const NoFaction[3] = {"=> AI.SetPoolRatio: No faction selected", "=> AI.ChgAggro, No faction selected",
                                           "=> AI.ChgLocalInterest, No faction selected"};
  if (Params.Count() == 0) {
    AddReportLine({Syntax[Member]});
    ++Result;
  }
  if (Params.Count() % 2 != 0) {
    AddReportLine({Pairs[Member]});
    ++Result;
    // Only the pool ratio command stops here. The other two go on to the faction test, so an odd
    // list with no faction returns 2 for them and 1 for pool ratios.
    if (Member == 0) return Result;
  }
  if (!FactionSel) {
    AddReportLine({NoFaction[Member]});
    ++Result;
  }
  if (Result > 0) return Result;
  TDoubleList& List = Member == 0   ? FactionSel->AIBuildList
                      : Member == 1 ? FactionSel->AIGuide.AggroCoeffs
                                    : FactionSel->AIGuide.LocalInterests;
  if (Member == 2) AddReportLine({"AI.ChgLocalInterest", FactionSel->GetName(), "Interests changed by this command:"});
  for (int32_t I = 0; I + 1 < Params.Count(); I += 2) {
    const int32_t K = Num(Params[I]), V = Num(Params[I + 1]);
    // The third argument is false for pool ratios, as in SetUnitPoolInfos for the same list, and
    // true for the two coefficient lists. Their reports therefore read the value back with
    // GetValue instead of printing V. Pool ratios are set without a report.
    List.SetValue(K, V, Member != 0, true);
    if (Member == 1)
      AddReportLine({"AI.ChgAggro", FactionSel->GetName(), "Aggressivity coeff in Theater", K, "is now at",
                     List.GetValue(K)});
    if (Member == 2) AddReportLine({"Region", K, "Interest Coeff.:", List.GetValue(K)});
  }
  return 0;
}

int32_t TScriptEngine::AISetPoolRatio(TStringList& P) { return AIPairs(P, 0); }
int32_t TScriptEngine::AIChgAggro(TStringList& P) { return AIPairs(P, 1); }
int32_t TScriptEngine::AIChgLocalInterest(TStringList& P) { return AIPairs(P, 2); }

int32_t TScriptEngine::SetUnitPoolInfos(TStringList& Params) {
  if (Params.Count() != 3) {
    AddReportLine({"=> SetUnitPoolInfos, need to have exactly 3 parameters: Alias of UnitDef, variation of Force Pool, "
                   "AI Pool Ratios"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetUnitPoolInfos command, no faction selected"});
    return 1;
  }
  // The unit is the only one read with -1 as its fallback: a negative UID is refused by the next
  // test, so text that is no number does not end up naming a unit.
  const int32_t U = Num(Params[0], -1), V = Num(Params[1]), R = Num(Params[2]);
  if (!IsUnitDefUID(U)) {
    AddReportLine({"=> SetUnitPoolInfos command, the UnitDef UID given is either negative or above the units "
                   "definitions UID. ",
                   U});
    return 1;
  }
  // The second parameter is a variation of the force pool, so the report prints the resulting
  // GetUnitPoolSize and not V. The ratio goes into AIBuildList, the list AI.SetPoolRatio also
  // writes, and the later command wins for the same unit key.
  FactionSel->AddUnitPool(U, V);
  FactionSel->AIBuildList.SetValue(U, R, false, true);
  AddReportLine({"SetUnitPoolInfos", FactionSel->GetName(), "New Force Pool for unit (UID/Name) is", U,
                 scriptfac::UnitDefName(U), FactionSel->GetUnitPoolSize(U), "New Pool Ratio is", R, "%"});
  return 0;
}

// Naval chooses both the command name in the errors and the AIGuide field that is overwritten,
// NavBuild or LandBuild. The value is stored as read, and success writes no report line.
int32_t TScriptEngine::AISetBuild(TStringList& Params, bool Naval) {
  const std::string Cmd = Naval ? "AI.SetNavBuild" : "AI.SetLandBuild";
  if (Params.Count() != 1) {
    AddReportLine({Naval ? "=> AI.SetNavBuild: Syntax is AI.SetNavBuild = Value"
                         : "=> AI.SetLandBuild: Syntax is AI.AISetLandBuild = Value"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> " + Cmd + ": No Defined faction."});
    return 1;
  }
  (Naval ? FactionSel->AIGuide.NavBuild : FactionSel->AIGuide.LandBuild) = Num(Params[0]);
  return 0;
}

// The two commands differ only in this flag, so a change to the checks in AISetBuild applies to
// both.
int32_t TScriptEngine::AISetLandBuild(TStringList& P) { return AISetBuild(P, false); }
int32_t TScriptEngine::AISetNavBuild(TStringList& P) { return AISetBuild(P, true); }
