// Creation blocks: the opening keywords (CreateGroup, CreateUnit, CustomUnit, CreateSubUnit,
// CreateStruc, CreatePop), the block's parameter keywords, and Apply, which makes the stack,
// unit, elements or structure of the open block; after a unit, the GHQ stack, HQ stack and
// recombination subcommands.
#include <algorithm>
#include <vector>

#include "control/UGameSim.h"
#include "core/UGlobProc.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFacNames.h"

namespace {

// The most elements one unit may hold: sub-unit blocks are cut down to the room left, and a
// recombination refuses a unit that would push the total past it.
constexpr int32_t MaxUnitElements = 33;
// The lowest leader rank accepted for a GHQ stack; the test is "below this fails", so rank 3
// itself passes.
constexpr int32_t GHQLeaderRank = 3;
constexpr int32_t HQLeaderRank = 2;
// Family numbers handed to CountFamily when the GHQ subcommand looks for a leader and a GHQ among
// the stack's first two units.
constexpr int32_t FamilyLeader = 0;
constexpr int32_t FamilyGHQ = 11;

using scriptfac::Num;

// A one-parameter block keyword: the error (with the count) and 1 on any other count.
bool OneParam(TScriptEngine& E, const TStringList& Params, const char* Error) {
  if (Params.Count() == 1) return true;
  E.AddReportLine({Error, Params.Count()});
  return false;
}

// A null region gives an empty string, so a report line can be built without testing the region
// first.
std::string RegionNameOf(TRegion* View) { return View ? View->GetName() : std::string(); }

// Stands in for a block without SetName: the creating calls get this marker instead of an empty
// name.
std::string NameOrGen(const std::string& Name) { return Name.empty() ? std::string("_genName") : Name; }

}  // namespace

// ---- opening a block ------------------------------------------------------------------------

int32_t TScriptEngine::CreateObject(const std::string& Tag, TStringList& Params) {
  // A block still open is dropped, not applied. Only its tag is replaced here: names and numbers
  // it had already set stay in the Block fields and pass to the block now opening.
  if (!BlockTag.empty()) AddReportLine({"=> CreateObject, was working on a", BlockTag, "switching to another object"});
  BlockTag = Tag;
  // Without a parameter no UID is reserved and no name is bound, and for a sub-unit block
  // BlockCount keeps the value it had.
  if (Params.Count() == 0) return 0;
  // For sub-units the parameter is how many to make, not a name to bind, so this branch leaves
  // before any UID is drawn.
  if (Tag == "{SubUnit}") {
    int32_t N = 1;
    TryStrToInt(Params[0], N, 1);
    BlockCount = N;
    return 0;
  }
  // The UID itself waits in the queue, so that a name reserved again later neither hands
  // out the UID of an object already made nor changes what an earlier reservation gets.
  const int32_t UID = MakeGameUID(uidNew);
  const std::string Text = std::to_string(UID);
  bool Rebound = false;
  for (int32_t I = 0; I < BindLists.Count() && !Rebound; ++I) {
    TBindList* L = BindLists.Get(I);
    if (L->Name != Params[0]) continue;
    // The name now stands for the newest object reserved under it.
    L->Clear();
    // Example: a name reserved first with UID 501 and again with 502 ends up bound to 502 alone,
    // while the queue holds 501 then 502, so the first object made still gets 501.
    L->Add(Text);
    Rebound = true;
  }
  // Only a name without a list gets a new one, which keeps a single list per name for the search
  // above.
  if (!Rebound) AddBindList(Params[0], {Text});
  PendingBinds.Add(Text);
  return 0;
}

int32_t TScriptEngine::CreateGroup(TStringList& Params) { return CreateObject("{Group}", Params); }
int32_t TScriptEngine::CreateUnit(TStringList& Params) {
  // Must be cleared here, because Apply leaves the flag alone: after a CustomUnit block, a plain
  // unit would otherwise skip its template elements.
  BlockCustom = false;
  return CreateObject("{Unit}", Params);
}
int32_t TScriptEngine::CustomUnit(TStringList& Params) {
  // Both unit keywords open the same tag; this flag alone makes ApplyCreateUnit stop before
  // filling the unit from its template.
  BlockCustom = true;
  return CreateObject("{Unit}", Params);
}
int32_t TScriptEngine::CreateSubUnit(TStringList& Params) { return CreateObject("{SubUnit}", Params); }
int32_t TScriptEngine::CreateStruc(TStringList& Params) { return CreateObject("{Structure}", Params); }
int32_t TScriptEngine::CreatePop(TStringList& Params) { return CreateObject("{Pop}", Params); }

// ---- the block's parameters -----------------------------------------------------------------

int32_t TScriptEngine::SetName(TStringList& Params) {
  if (!OneParam(*this, Params, "=> SetName command, erroneous number of params")) return 1;
  BlockName = Params[0];
  return 0;
}

int32_t TScriptEngine::FlavorName(TStringList& Params) {
  if (!OneParam(*this, Params, "=> SetFlavorName command, erroneous number of params")) return 1;
  BlockFlavorName = Params[0];
  return 0;
}

int32_t TScriptEngine::SUFlavorName(TStringList& Params) {
  // Cleared first, so a second use of the keyword replaces the names instead of adding to them.
  // Two parameters A and B are stored as "A|B|", which ApplyCreateUnit splits again at the bars; a
  // name must therefore not contain one.
  BlockSUFlavorNames.clear();
  for (int32_t I = 0; I < Params.Count(); ++I) BlockSUFlavorNames += Params[I] + "|";
  return 0;
}

int32_t TScriptEngine::SetKind(TStringList& Params) {
  if (!OneParam(*this, Params, "=> SetKind command, erroneous number of params")) return 1;
  // ParseKind writes the kind into BlockKind itself, and its result is passed on as this command's
  // error count.
  return ParseKind(Params[0], BlockKind);
}

int32_t TScriptEngine::SetType(TStringList& Params) {
  if (!OneParam(*this, Params, "=> SetType command, erroneous number of params")) return 1;
  const std::string& P = Params[0];
  int32_t V = 0;
  // A numeric identifier is accepted for every kind of block; only structures may also be given by
  // name, through the search below.
  if (IsInteger(P) && TryStrToInt(P, V, 0)) {
    BlockType = Num(P);
    return 0;
  }
  if (BlockTag != "{Structure}") {
    AddReportLine({"=> SetType command", "Unknown identifier (check if Alias is OK):", P, "This kind of object", BlockTag,
                   "must have his identifier specified as a numeric"});
    return 1;
  }
  // The comparison ignores case and the first matching definition wins. With no StrucDefs loaded
  // the loop does not run and the name is reported as unknown.
  const std::string Wanted = UpperCase(P);
  for (int32_t I = 0; StrucDefs && I < StrucDefs->Count(); ++I) {
    const TStrucDef* D = StrucDefs->Get(I);
    if (D && UpperCase(D->Name) == Wanted) {
      // ApplyCreateStruc later uses this value as a position in StrucDefs, so a definition's UID
      // has to equal its index there.
      BlockType = D->UID;
      return 0;
    }
  }
  AddReportLine({"=> SetType command, unable to convert the string", P, "into a valid structure identifier"});
  return 1;
}

// Builds one handler per numeric keyword. On a wrong parameter count the field keeps its old
// value; otherwise the number is stored without a range check, which is left to the Apply methods.
// NumCreate shares BlockCount with the parameter of CreateSubUnit, so whichever comes later
// decides the count.
#define QOR_BLOCK_NUMBER(Handler, Field, Error)                  \
  int32_t TScriptEngine::Handler(TStringList& Params) {          \
    if (!OneParam(*this, Params, Error)) return 1;               \
    Field = Num(Params[0]);                                      \
    return 0;                                                    \
  }
QOR_BLOCK_NUMBER(SetHealth, BlockHealth, "=> SetHealth command, erroneous number of params")
QOR_BLOCK_NUMBER(SetCohesion, BlockCohesion, "=> SetCohesion command, erroneous number of params")
QOR_BLOCK_NUMBER(SetLevel, BlockLevel, "=> SetLevel command, erroneous number of params")
QOR_BLOCK_NUMBER(NumCreate, BlockCount, "=> SetNumCreate command, erroneous number of params")
QOR_BLOCK_NUMBER(Entranch, BlockEntrench, "=> SetEntranch command, erroneous number of params")
QOR_BLOCK_NUMBER(FixType, BlockFixType, "=> SetFixType command, erroneous number of params")
QOR_BLOCK_NUMBER(SetCommit, BlockCommit, "=> SetSpecialCommit command, erroneous number of params")
#undef QOR_BLOCK_NUMBER

int32_t TScriptEngine::InCS(TStringList& Params) {
  if (!OneParam(*this, Params, "=> SetInCS command, erroneous number of params")) return 1;
  // Only the exact text "1" switches this on; any other text, "01" or "true" included, switches it
  // off.
  BlockInCS = Params[0] == "1";
  return 0;
}

int32_t TScriptEngine::GMEParam(TStringList& Params) {
  if (!OneParam(*this, Params, "=> SetGMEParams command, erroneous number of params")) return 1;
  // Kept as text because its meaning depends on the subcommand: RunUnitSubcommand looks it up as a
  // GHQ identifier, or reads it as the number of units to recombine.
  BlockGMEParam = Params[0];
  return 0;
}

// ---- Apply ----------------------------------------------------------------------------------

int32_t TScriptEngine::TakeCreationUID() {
  // Hands out reserved UIDs oldest first, so objects get them in the order their blocks were
  // opened. Once the queue is empty, a fresh UID is made, which also serves blocks opened without
  // a name.
  while (PendingBinds.Count() > 0) {
    const std::string Text = PendingBinds[0];
    // Removed before it is tested, so an entry that is not a positive number is skipped and the
    // loop is sure to end.
    PendingBinds.Delete(0);
    int32_t UID = -1;
    if (TryStrToInt(Text, UID, -1) && UID > 0) return UID;
  }
  return MakeGameUID(uidNew);
}

int32_t TScriptEngine::Apply(TStringList& /*Params*/) {
  if (BlockTag.empty()) {
    AddReportLine({"=> Apply command, but nothing to do"});
    return 1;
  }
  int32_t Result = 0;
  // The tags compared here must match, letter for letter, those the opening keywords pass to
  // CreateObject.
  if (BlockTag == "{Group}")
    Result = ApplyCreateGroup();
  else if (BlockTag == "{Unit}")
    Result = ApplyCreateUnit();
  else if (BlockTag == "{SubUnit}")
    Result = ApplyCreateSubUnit();
  else if (BlockTag == "{Structure}")
    Result = ApplyCreateStruc();
  // The tag and names are cleared whatever the result, so a second Apply finds nothing to do and
  // the next block does not inherit a name. The numeric fields are not touched here: type, health
  // and cohesion carry over to later blocks unless something else changes them.
  BlockTag.clear();
  BlockName.clear();
  BlockFlavorName.clear();
  BlockSUFlavorNames.clear();
  return Result;
}

int32_t TScriptEngine::ApplyCreateGroup() {
  int32_t Result = 0;
  // The missing faction is only noted at first, so that a missing region is reported as well. A
  // missing region alone returns 0: the group is skipped without counting as an error.
  if (!FactionSel) {
    AddReportLine({"=> ApplyCreateGroup command, no faction selected"});
    Result = 1;
  }
  TRegion* Region = RegionSel();
  if (!Region) {
    AddReportLine({"[REPORTING] ApplyCreateGroup command, no region selected"});
    return Result;
  }
  // Reached only with a region present, so a positive Result can only mean that no faction is
  // selected.
  if (Result > 0) {
    ResetAll();
    return 1;
  }
  const int32_t UID = TakeCreationUID();
  // -1 means that no kind was given; 0 is then used, and stays in the field for later groups.
  if (BlockKind == -1) BlockKind = 0;
  TGroup* G = FactionSel->CreateGroup(Region, UID, NameOrGen(BlockName), BlockKind, BlockEntrench, BlockInCS, 0,
                                      BlockPosture);
  // Done before the null test, so a failed creation does not leave the former stack selected to
  // receive the units that follow.
  SetGroupSel(G);
  // Reset before the null test too: the next group starts from these defaults whether or not this
  // one was made.
  BlockEntrench = 0;
  BlockInCS = false;
  BlockPosture = 1;
  if (!G) {
    AddReportLine({"=> ApplyCreateGroup command, failed to create group in region", RegionNameOf(Region), "for faction",
                   FactionSel->GetName()});
    return 1;
  }
  G->ScriptCreated = true;
  AddReportLine({FactionSel->GetName(), G->GetName(), "created in region", RegionNameOf(Region)});
  BlockLevel = 0;
  return 0;
}

int32_t TScriptEngine::ApplyCreateUnit() {
  TGroup* G = GroupSel();
  // Without a stack the unit is skipped with a warning and a result of 0, not counted as an error.
  if (!G) {
    AddReportLine({"[Warning] ApplyCreateUnit command, no group selected"});
    return 0;
  }
  if (BlockType == -1) {
    AddReportLine({"=> ApplyCreateUnit command, Unit creation aborted, invalid UnitDef type (check if the alias was correct)."});
    return 1;
  }
  const int32_t UID = TakeCreationUID();
  TUnit* U = G->CreateUnit(BlockType, UID, NameOrGen(BlockName), 0);
  // The selected unit is what later sub-unit blocks fill and what RunUnitSubcommand works with, so
  // it is set before anything can return.
  SetUnitSel(U);
  if (!U) {
    AddReportLine({"=> ApplyCreateUnit command, failed to create unit in group", G->GetName()});
    return 1;
  }
  // From here on a problem may add to the count without undoing anything: the unit already stands
  // in the stack and stays there.
  int32_t Errors = 0;
  U->FixType = BlockFixType;
  if (!BlockFlavorName.empty()) U->FlavorName = BlockFlavorName;
  if (Owner && Owner->IsTutorial) U->Active = 1;
  if (sysErroneousZero && U->UnitType == 0) {
    AddReportLine({"=> ApplyCreateUnit command", U->GetName(), "is using Erroneous UnitDef of UID 0 at line", CurLine,
                   "(see ScriptPostParse.txt to identify this line)"});
    ++Errors;
  }
  AddReportLine({U->GetName(), "created in group", G->GetName()});
  if (BlockCustom) {
    // A custom unit gets its elements from the sub-unit blocks that follow; it stays
    // selected for them. The leader, subcommand and kind steps wait for a unit that holds
    // elements, so they run after each of those blocks instead (ApplyCreateSubUnit).
    if (BlockCount == -1) BlockCount = 1;
    AddReportLine({BlockCount, "SubUnit(s) created from template in unit", U->GetName()});
    return Errors;
  }
  // A failed fill returns early: the leader, subcommand and kind steps below do not run, and
  // BlockCount and BlockLevel keep their values.
  if (!U->FillFromUnitDef(BlockCount, BlockHealth, BlockCohesion, BlockLevel)) {
    AddReportLine({"=> ApplyCreateUnit command, failed to create all SubUnits from template"});
    return Errors + 1;
  }
  {
    TStringList Names;
    SplitToListBySet(BlockSUFlavorNames, Names, "|", true);
    // The shorter of the two lists decides. With 3 names and 5 elements the first three are
    // renamed and the other two keep their names; surplus names are ignored.
    const int32_t N = std::min(Names.Count(), U->Count());
    for (int32_t I = 0; I < N; ++I) U->Get(I)->Name = Names[I];
  }
  if (U->Count() == 0) {
    AddReportLine({"=> ApplyCreateUnit command, the unit", U->GetName(), "has not subunits"});
    return Errors + 1;
  }
  // Each element with model UID 0 counts as one error, but the elements stay in the unit and the
  // creation goes on.
  if (sysErroneousZero)
    for (const auto& E : *U)
      if (E->ModelUID == 0) {
        AddReportLine({"=> ApplyCreateUnit command", E->GetName(), "in", U->GetName(),
                       "is using Erroneous Model of UID 0 at line", CurLine,
                       "(see ScriptPostParse.txt to identify this line)"});
        ++Errors;
      }
  // -1 stands for "no count given", so the next unit does not inherit this one's number.
  BlockCount = -1;
  BlockLevel = 0;
  // Must come before the subcommand, whose GHQ and HQ branches check the rank of the leader the
  // stack has at that moment.
  G->CalcLeader();
  // 1 makes a GHQ stack, 2 an HQ stack and 3 recombines the last units; any other value runs
  // nothing.
  if (BlockCommit >= 1 && BlockCommit <= 3) {
    bool Stop = false;
    Errors += RunUnitSubcommand(*G, Stop);
    if (Stop) return Errors;
  }
  // Comes after the subcommand because a recombination may have changed which units the stack
  // holds. A subcommand that sets Stop skips it.
  G->CalcKind();
  return Errors;
}

int32_t TScriptEngine::ApplyCreateSubUnit() {
  // The block type is read here as a model, whereas ApplyCreateUnit reads the same field as a unit
  // definition.
  TUnit* U = UnitSel();
  if (!U) {
    AddReportLine({"=> ApplyCreateSubUnit command, no unit selected"});
    ResetAll();
    return 1;
  }
  if (BlockType == -1) {
    AddReportLine(
        {"=> ApplyCreateSubUnit command, SubUnit creation aborted, invalid Model type (check if the alias was correct)."});
    return 1;
  }
  // The unit takes no more than it can hold: a huge count costs no more than a full unit.
  const int32_t Room = std::max(0, MaxUnitElements - U->Count());
  // Example: a unit with 30 elements has room for 3, so a BlockCount of 10 makes 3. A full unit
  // gives 0, and a count below 1 stays below 1; either way nothing is created and the null Last
  // below is reported as an error.
  const int32_t Count = std::min(BlockCount, Room);
  TSubUnit* Last = Count >= 1 ? U->CreateSubUnits(BlockType, Count, BlockHealth, BlockCohesion, NameOrGen(BlockName))
                              : nullptr;
  if (!Last) {
    AddReportLine({"=> ApplyCreatSubUnit command, failed to create all SubUnits"});
    return 1;
  }
  AddReportLine({BlockCount, "SubUnit(s) created in unit", U->GetName()});
  BlockLevel = 0;
  int32_t Errors = 0;
  // The loop covers the whole unit, not just the new elements, so one with model UID 0 from an
  // earlier block is reported again.
  if (sysErroneousZero)
    for (const auto& E : *U)
      if (E->ModelUID == 0) {
        AddReportLine({"=> ApplyCreateSubUnit command", E->GetName(), "in", U->GetName(),
                       "is using Erroneous Model of UID 0 at line", CurLine,
                       "(see ScriptPostParse.txt to identify this line)"});
        ++Errors;
      }
  // A custom unit is whole once it holds elements: its stack chooses its leader and kind
  // again, as a template unit's does when it is made.
  if (TGroup* G = U->GetGroup()) {
    G->CalcLeader();
    G->CalcKind();
  }
  return Errors;
}

// ---- subcommands after a unit ---------------------------------------------------------------

int32_t TScriptEngine::RunUnitSubcommand(TGroup& G, bool& Stop) {
  // Taken and zeroed before any check, so one SetCommit serves one unit even when the subcommand
  // fails.
  const int32_t Commit = BlockCommit;
  BlockCommit = 0;
  TUnit* U = UnitSel();
  const std::string UnitName = U ? U->GetName() : std::string();
  Stop = false;
  // Ends a branch in one expression: logs the line, sets Stop so that the caller leaves before
  // CalcKind, and gives 1 for the caller to add to its errors.
  auto Fail = [this, &Stop](const TLogValues& V) {
    AddReportLine(V);
    Stop = true;
    return 1;
  };
  if (Commit == 1) {
    const int32_t N = G.Count();
    TUnit* First = N > 0 ? G.Get(0) : nullptr;
    TUnit* Second = N > 1 ? G.Get(1) : nullptr;
    // Looks only at the first two units and treats a missing one as having no such element, so a
    // stack with one unit can be tested as well.
    auto HasFamily = [&](int32_t Family) {
      return (First && First->CountFamily(Family) > 0) || (Second && Second->CountFamily(Family) > 0);
    };
    // Two units and a GHQ element are required only when rulCommandChain is 2. Under other values
    // a single unit will do, provided it holds a leader of sufficient rank.
    if (rulCommandChain == 2 && N < 2)
      return Fail({"=> ApplyCreateUnit command, not enough units declared for GHQGroup subcommand"});
    if (rulCommandChain == 2 && !HasFamily(FamilyGHQ))
      return Fail({"=> ApplyCreateUnit command, First or second unit must have a GHQ, for GHQGroup subcommand"});
    if (!HasFamily(FamilyLeader))
      return Fail({"=> ApplyCreateUnit command, First or Second unit must be a Leader, for GHQGroup subcommand"});
    TSubUnit* L = G.GetLeader();
    if (!L || L->GetLeaderRank() < GHQLeaderRank)
      return Fail({"=> ApplyCreateUnit command, leader is of too low rank, for GHQGroup subcommand"});
    const TFactionDef* Def = G.GetFactionDefOfGroup();
    if (!Def) return Fail({"=> ApplyCreateUnit command, Unreferenced FactionDef, for GHQGroup subcommand"});
    // The selected faction goes first; the stack's own is used only when none is selected.
    TFaction* F = FactionSel ? FactionSel : G.Faction;
    if (!F) return Fail({"=> ApplyCreateUnit command, Unreferenced FactionDef, for GHQGroup subcommand"});
    // Refreshed before the list is counted and searched below, so that the choice rests on the
    // current free GHQs.
    F->UpdateAvailableGHQs();
    // A negative index means the parameter matched no GHQ of the faction definition; the nearest
    // free one is then searched from the selected region.
    int32_t Index = Def->FindGHQIndex(BlockGMEParam);
    if (Index < 0) {
      AddReportLine({"ApplyCreateUnit command, Fetching closest valid free GHQ info."});
      if (F->AvailableGHQs.Count() == 0)
        return Fail({"=> ApplyCreateUnit command, No free GHQ for unit", UnitName, "for GHQGroup subcommand"});
      if (TRegion* R = RegionSel()) {
        std::string Nation;
        // The nation is taken from the first element of the new unit and stays empty when there is
        // no element or no model.
        if (U && U->Count() > 0)
          if (const TModel* M = U->Get(0)->GetModel()) Nation = M->NationTag;
        Index = F->GetNearestAvailableGHQ(R->UID, Nation);
      }
      // Also catches the case of no selected region, where the search did not run and Index is
      // still negative.
      if (Index < 0)
        return Fail({"=> ApplyCreateUnit command, Search failed, No valid free GHQ for unit", UnitName,
                     "for GHQGroup subcommand"});
    }
    if (!G.CreateGHQStack(Index, false))
      return Fail({"=> ApplyCreateUnit command, One or more error(s) occured when creating the GHQ, for GHQGroup subcommand"});
    AddReportLine({"ApplyCreateUnit command, GHQStack Status", G.UID, G.GetName(), G.GetStartRegionName()});
    // Later HQ subcommands pass this stack to CreateHQStack as their parent, so a GHQ block should
    // come before the HQ blocks that belong under it.
    SetHQParentSel(&G);
    return 0;
  }
  if (Commit == 2) {
    // An HQ stack needs just one unit and a leader of rank 2 or more; the leader and GHQ family
    // checks of the branch above do not apply.
    if (G.Count() == 0) return Fail({"=> ApplyCreateUnit command, not enough units declared for HQGroup subcommand"});
    TSubUnit* L = G.GetLeader();
    if (!L) return Fail({"=> ApplyCreateUnit command, no leader declared, for HQGroup subcommand"});
    if (L->GetLeaderRank() < HQLeaderRank)
      return Fail({"=> ApplyCreateUnit command, leader is of too low rank, for HQGroup subcommand"});
    switch (G.CreateHQStack(HQParentSel(), false, false)) {
      case 0:
        break;
      case 1:
        return Fail({"=> ApplyCreateUnit command, Error when creating the HQ, for HQGroup subcommand: Can't be HQ Stack"});
      case 2:
        return Fail({"=> ApplyCreateUnit command, Error when creating the HQ, for HQGroup subcommand: No GHQ found"});
      default:
        return Fail({"=> ApplyCreateUnit command, Error when creating the HQ, for HQGroup subcommand: Update Error"});
    }
    // The GHQ the stack now answers to: its parent, else the link its leader's unit holds.
    TGroup* Parent = G.GetParentGHQ();
    TUnit* LeaderUnit = G.GetLeaderUnit();
    const std::string GHQName = Parent ? Parent->GetGHQName() : LeaderUnit ? LeaderUnit->GHQLink : G.GetGHQName();
    AddReportLine({"ApplyCreateUnit command, HQStack Status", G.UID, G.GetName(), G.GetStartRegionName(),
                   "subordinated to", GHQName});
    return 0;
  }
  // Recombination of the stack's last units.
  const int32_t N = std::min(Num(BlockGMEParam), G.Count());
  if (N < 2) return Fail({"=> ApplyCreateUnit command, not enough units declared or possible for the recombination:", N});
  // The smallest 32-bit number, as text: a later recombination that sets no parameter of its own
  // then falls below 2 and is refused.
  BlockGMEParam = "-2147483648";
  const int32_t First = G.Count() - N;
  TUnit* Target = G.Get(First);
  // The pointers are gathered before anything is merged, so the loop below does not depend on
  // positions in the stack.
  std::vector<TUnit*> Others;
  for (int32_t I = First + 1; I < G.Count(); ++I) Others.push_back(G.Get(I));
  int32_t Errors = 0;
  int32_t Total = Target->Count();
  std::vector<TUnit*> Merged;
  for (TUnit* O : Others) {
    // Example: a target of 10 with units of 15, 12 and 5 goes to 25, refuses the 12 because 37
    // exceeds 33, then takes the 5 and ends at 30. A refused unit does not stop smaller ones after
    // it.
    if (O->Count() + Total > MaxUnitElements) {
      AddReportLine({"=> ApplyCreateUnit command, the unit", UnitName, "can't be merged with unit", O->GetName(),
                     "the total SU exceeds the max number allowed."});
      ++Errors;
      continue;
    }
    Total += O->Count();
    Merged.push_back(O);
  }
  if (!Merged.empty()) Target->Combine(Merged, false, true);
  if (rulCombi && Target->HasLeader() && N > 2) {
    Target->FormationLevel = 3;
    Target->FormationPaid = 1;
    const std::string Titled = Target->GetTitledName();
    // An empty title leaves the combined name as it was.
    if (!Titled.empty()) Target->CombinedName = Titled;
  }
  // A unit too large to merge stays a unit of its own; the creation goes on.
  return Errors;
}

// ---- structures -----------------------------------------------------------------------------

int32_t TScriptEngine::ApplyCreateStruc() {
  int32_t Result = 0;
  // Same order as in ApplyCreateGroup: both gaps are reported, and a missing region alone is no
  // error.
  if (!FactionSel) {
    AddReportLine({"=> ApplyCreateStruc command, no faction selected"});
    Result = 1;
  }
  TRegion* Region = RegionSel();
  if (!Region) {
    AddReportLine({"ApplyCreateStruc command, no region selected"});
    return Result;
  }
  if (Result > 0) {
    ResetAll();
    return 1;
  }
  const int32_t UID = TakeCreationUID();
  const int32_t DefCount = StrucDefs ? StrucDefs->Count() : 0;
  // BlockType is used as an index below, so it must lie between 0 and DefCount - 1. The test also
  // stops a type of -1 and, with DefCount at 0, the case of no definitions loaded.
  if (BlockType < 0 || BlockType > DefCount - 1) {
    AddReportLine({"=> ApplyCreateStruc command", " This type:", BlockType, "don't exists as a structure"});
    return 1;
  }
  TRegionDefs* Defs = GetRegionDefs();
  // Missing region definitions are handled like a sea region: nothing is built.
  if (!Defs || !Defs->IsLand(Region->UID)) {
    AddReportLine({"=> ApplyCreateStruc command", LocalText("strPhysicalNoStrucAtSea")});
    return 1;
  }
  const TStrucDef* NewDef = StrucDefs->Get(BlockType);
  // The check works on a copy of the region's combined list: the list itself stays whole
  // whatever the check finds.
  std::vector<TStructure*> Present;
  TRegionCmn* Cmn = Owner && Owner->RegionCmns ? Owner->RegionCmns->Fetch(Region->UID) : nullptr;
  // When the new structure is a harbor, the harbors already there are left out, so they cannot
  // block it in the exclusivity test. Without a combined list Present stays empty and nothing
  // blocks.
  if (Cmn && Cmn->Structures)
    for (TStructure* S : *Cmn->Structures)
      if (S && !(NewDef && NewDef->IsHarbor && S->IsHarbor())) Present.push_back(S);
  // Only an exclusive structure of the same type blocks, whichever faction owns it. The test runs
  // before anything is added, so a refusal leaves the region as it was.
  for (TStructure* S : Present)
    if (S->StrucDefUID == BlockType && S->IsExclusive()) {
      AddReportLine({"=> ApplyCreateStruc command", "A structure of type", BlockType,
                     "is already there for faction (UID):", S->FactionUID});
      return 1;
    }
  // 0 is the value the field is reset to, so a block without SetLevel builds at level 1.
  if (BlockLevel < 1) BlockLevel = 1;
  TStructureStruc Rec;
  // Comes first because the record is prepared from type and faction; the block's UID, level and
  // name are then written over it.
  UStructures::MakeStructureStruc(BlockType, FactionSel->UID, Rec);
  Rec.UID = UID;
  Rec.Level = BlockLevel;
  Rec.Name = NameOrGen(BlockName);
  auto S = std::make_unique<TStructure>(Region->RegionStructures.get(), Rec, false);
  S->UpdateActive(true);
  Region->RegionStructures->AddStruc(S, true);
  AddReportLine({FactionSel->GetName(), ",", NewDef ? NewDef->Name : std::string(), BlockName, "created in region",
                 RegionNameOf(Region)});
  // A second test, after the structure is in place, across all types: the first exclusive
  // structure fixes OwnerUID, and one of another faction is an error. With owners 4, 4 and 7 the
  // third is reported against 4.
  if (Cmn && Cmn->Structures && Cmn->Structures->Count() > 1) {
    int32_t OwnerUID = -1;
    for (TStructure* X : *Cmn->Structures) {
      if (!X) continue;
      const bool Exclusive = X->IsExclusive();
      if (Exclusive && OwnerUID == -1) {
        OwnerUID = X->FactionUID;
      } else if (Exclusive && X->FactionUID != OwnerUID) {
        AddReportLine({"=> ApplyCreateStruc command", "2 factions have exclusive structures", "Latest addition", X->Name,
                       "UID of Owner", X->FactionUID, "Conflicting with (UID of Owner)", OwnerUID,
                       "Check also between the Setup tab and the primary controler in the Cities Tab"});
        // The new structure stays in the region; only the error is returned.
        return 1;
      }
    }
  }
  BlockLevel = 0;
  return 0;
}
