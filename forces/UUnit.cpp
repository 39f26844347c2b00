/*
 * Builds units, writes them to and reads them from text records, attaches them to stacks, and
 * fills, alters and copies their elements. A new unit comes either from a filled TUnitStruc,
 * checked before it counts as created, or from a record, where the default constructor sets start
 * values and UnSerialize then overwrites them. Writing and reading walk the same two tables of
 * member pointers, so both sides keep one line order. The link to the stack is held twice, as
 * ParentGroupUID and as the pointer Group, and the pointer can be null while the UID is set if a
 * look-up failed. Moving an element between units makes the stacks concerned choose their leader
 * again.
 */
#include "forces/UUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UObjectPool.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/URecordBlocks.h"
#include "forces/URecordText.h"
#include "forces/URecordView.h"
#include "platform/ULineSpan.h"
#include "regions/UWorld.h"
#include "forces/URecordTextWriter.h"
#include "platform/UTextWriter.h"

namespace {

const char* const UnitTag = "{Unit}";
const char* const UnitEndTag = "{/Unit}";
// One record line is used per integer and per string. With the two tags, a unit without elements
// takes 1 + 22 + 12 + 1 = 36 lines.
constexpr int32_t UnitIntegerLines = 22;
constexpr int32_t UnitStringLines = 12;

// The order here is the order of the lines in a saved record, for writing and reading alike. An
// entry moved or inserted in the middle would make existing records load their values into the
// wrong fields. The array has a fixed size, so an entry removed without lowering UnitIntegerLines
// would leave a null member pointer that Serialize then follows.
int32_t TUnit::* const UnitIntegers[UnitIntegerLines] = {
    &TUnit::UID,           &TUnit::UnitType,       &TUnit::FormationLevel, &TUnit::StartSubSpace,
    &TUnit::Active,        &TUnit::ParentGroupUID, &TUnit::FactionUID,     &TUnit::MovePoints,
    &TUnit::Supplied,      &TUnit::HasActed,       &TUnit::MoveTarget,     &TUnit::HideOverride,
    &TUnit::FixType,       &TUnit::GarrisonRegion, &TUnit::FormationPaid,  &TUnit::StratMoveTarget,
    &TUnit::PrevMoveTarget, &TUnit::PrevMovePoints, &TUnit::PaymentPending, &TUnit::Reserved1,
    &TUnit::Reserved2,     &TUnit::Reserved3,
};

// The saved strings in record order; the structured ones (the combination history, which
// carries its own escaped names, and the derived power text) are written as they are.
struct TUnitString {
  std::string TUnit::*Field;
  bool Escaped;
};
// As with the integers, position is the format: the string at index 2 is the third line after the
// integers. The flag must suit both directions, since Serialize and UnSerialize each choose their
// text conversion by it.
const TUnitString UnitStrings[UnitStringLines] = {
    {&TUnit::Name, true},          {&TUnit::ShortName, true},     {&TUnit::CombinedName, true},
    {&TUnit::CreationName, true},  {&TUnit::SpareText1, true},    {&TUnit::CombinedUnits, false},
    {&TUnit::FlavorName, true},    {&TUnit::TransferTitle, true}, {&TUnit::GHQTag, true},
    {&TUnit::GHQLink, true},       {&TUnit::CbtPowerText, false}, {&TUnit::SpareText2, true},
};

// Without a model list the count is 0, so CreateSubUnits refuses every model UID instead of
// reaching into a null list.
int32_t ModelCount() { return Models ? Models->Count() : 0; }

// Asks for the cache lines an object spans ahead of its reading (no effect on any value).
void Prefetch(const void* Object, size_t Size) {
  const uintptr_t Begin = reinterpret_cast<uintptr_t>(Object);
  // Starting from the address rounded down to a multiple of 64 also covers an object that begins
  // inside a line. An object at address 100 of 200 bytes asks for the lines at 64, 128, 192 and
  // 256, the last one below its end at 300.
  for (uintptr_t Line = Begin & ~uintptr_t{63}; Line < Begin + Size; Line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(Line));
}

}  // namespace

// Faction, unit type and start position are left at -1, values that the constructor of TUnit
// rejects, so a caller must fill in at least these three. The name "_genName" asks that
// constructor to have the faction make up a name.
void InitUnitStruc(TUnitStruc& Struc) {
  Struc = TUnitStruc();
  Struc.UID = -2;
  Struc.UnitType = -1;
  Struc.StartSubSpace = -1;
  Struc.ParentGroupUID = -1;
  Struc.FactionUID = -1;
  Struc.Name = "_genName";
  Struc.Supplied = 1;
  Struc.Spare13 = -1;
  Struc.Spare14 = -1;
  Struc.GarrisonRegion = -1;
}

TUnit::TUnit() {
  ResetTerrainBonuses();
  Init();
}

// Fields are copied first and checked afterwards. A failure is logged and returns before the name,
// Init and the Created mark, so callers have to look at Created before they use the unit.
TUnit::TUnit(const TUnitStruc& Struc) {
  ResetTerrainBonuses();
  UID = MakeGameUID(Struc.UID);
  UnitType = Struc.UnitType;
  StartSubSpace = Struc.StartSubSpace;
  Active = Struc.Active;
  FactionUID = Struc.FactionUID;
  // Looks the stack up through the faction, so FactionUID must already be set when this runs.
  SetParentGroupUID(Struc.ParentGroupUID);
  SetMovePoints(Struc.MovePoints);
  Supplied = Struc.Supplied;
  HasActed = Struc.HasActed;
  HideOverride = Struc.HideOverride;
  FixType = Struc.FixType;
  GarrisonRegion = Struc.GarrisonRegion;
  MoveTarget = -1;
  PrevMoveTarget = -1;
  const char* Failure = nullptr;
  if (UID < 0)
    Failure = "Initialization failure on unit creation, UID data";
  else if (FactionUID == -1)
    Failure = "Initialization failure on unit creation, Faction data";
  else if (UnitType == -1)
    Failure = "Initialization failure on unit creation, UnitType data";
  else if (StartSubSpace == -1)
    Failure = "Initialization failure on unit creation, StartSubSpace data";
  if (Failure) {
    Log({"TUnit.Create", Failure}, sevCritical, true, false, 0);
    return;
  }
  // A generated name needs the faction; when it is not found the name stays empty. A name given by
  // the caller goes through SetName, which cleans it.
  if (Struc.Name == "_genName") {
    TFaction* F = GetFaction();
    Name.clear();
    if (F) F->MakeUnitName(GetUnitDef(), Name);
  } else {
    SetName(Struc.Name);
  }
  CreationName = GetName();
  CombinedUnits.clear();
  Init();
  // Init has just set FixType to 0, so the value from the structure is put back here.
  FixType = Struc.FixType;
  Created = true;
}

QOR_POOLED_CLASS(TUnit)

TUnit::~TUnit() {
  AbilityTypeFlags.clear();
  ClearMoveCostCache();
  TerrainMoveBonus.clear();
}

std::unique_ptr<TUnit> TUnit::CreateFromRecord(const TStringList& Lines) {
  const TLineViews Views(Lines);
  return CreateFromRecord(Views.Span());
}

std::unique_ptr<TUnit> TUnit::CreateFromRecord(TLineSpan Lines, const TTagLines* Tags) {
  std::unique_ptr<TUnit> U(new TUnit());
  U->UnSerialize(Lines, Tags);
  U->Created = true;
  return U;
}

// Sets the working values that do not come from a creation structure or record. It also clears
// FixType and StratMoveTarget, which are saved fields, so it has to run before a record is read,
// and a caller that wants to keep either must set it again afterwards.
void TUnit::Init() {
  if (TargetUID == 0) SetTargetUID(-1);
  std::fill(TerrainMoveBonus.begin(), TerrainMoveBonus.end(), MinInt);
  TerrainBonusMark = -2;
  SubTypeCache = -1;
  FixType = 0;
  ShownUnitTypeCache = -1;
  // Sized by the stack's refresh, their only writer and reader, before it reads them: a unit
  // made (as every unit of a game read is) takes no room for them until then.
  std::fill(AbilityTypeFlags.begin(), AbilityTypeFlags.end(), false);
  MoveCostCache.clear();
  StratMoveTarget = -1;
  ResetCachedValues();
}

// Puts the unit's cached figures back to -1. It reaches only the unit's own figures, not those of
// its elements or its stack.
void TUnit::ResetCachedValues() {
  HitsPercCache = PowerCache = AvgCohesionCache = AvgMaxCohesionCache = SupplyPercCache = -1;
  AvgExpLevelCache = DefModelCountCache = -1;
}

// The elements are reset along with the unit, so that no bonus kept by an element outlives the
// unit's own.
void TUnit::ResetTerrainBonuses() {
  // Grown to the terrain asked when first read (as the elements' own): a unit never moved
  // allocates none.
  std::fill(TerrainMoveBonus.begin(), TerrainMoveBonus.end(), MinInt);
  TerrainBonusMark = -2;
  for (const auto& E : *this) E->ResetTerrainMoveBonus();
}

void TUnit::ClearMoveCostCache() {
  MoveCostCache.clear();
}

// ---- record ----------------------------------------------------------------------------------

bool TUnit::Serialize(TStringList& Lines) {
  Lines.Clear();
  TTextWriter W(Lines);
  return Serialize(W);
}

// Uses a memo that lasts for this one unit. A caller saving many units can pass its own to the
// overload below and so share what was read between them.
bool TUnit::Serialize(TTextWriter& W) {
  TPowerMemo Memo;
  return Serialize(W, Memo);
}

bool TUnit::Serialize(TTextWriter& W, TPowerMemo& Memo) {
  // A save reads every unit and element once, from objects spread over the heap: the lines of
  // the unit and of all its elements are asked for at once, so that their fetches overlap
  // instead of following one another as the power and the record read them.
  Prefetch(this, sizeof(TUnit));
  for (const auto& E : *this) Prefetch(E.get(), sizeof(TSubUnit));
  // The display name settles what it keeps (a combined headquarters' formation name) before
  // every save, so that what is saved never depends on whether something asked for the name.
  // Only a combined unit without that name yet has anything to settle.
  if (CombinedName.empty() && !CombinedUnits.empty()) GetName();
  {
    // Built in place: the field keeps its storage from one save to the next.
    char Power[16];
    // The number is written without an ending zero, so its length is taken from the returned
    // pointer. A 32-bit number needs at most 11 characters with its sign, which fits the 16. A
    // power of 42 gives the text #CbtPower#42#CbtPower#. This has to happen before the strings are
    // written, as CbtPowerText is one of them.
    const char* const End = std::to_chars(Power, Power + sizeof Power, GetPower(Memo)).ptr;
    CbtPowerText.assign("#CbtPower#");
    CbtPowerText.append(Power, static_cast<size_t>(End - Power));
    CbtPowerText.append("#CbtPower#");
  }
  W.Line(UnitTag);
  int32_t Ints[UnitIntegerLines];
  for (int32_t I = 0; I < UnitIntegerLines; ++I) Ints[I] = this->*UnitIntegers[I];
  W.IntLines(Ints, UnitIntegerLines);
  for (const TUnitString& S : UnitStrings) {
    const std::string& V = this->*S.Field;
    // An empty unescaped text is written as NULL, because the reader takes one line for each
    // string and turns NULL back into an empty one.
    if (S.Escaped) WriteRecordTextLine(W, V);
    else W.Line(V.empty() ? std::string_view("NULL") : std::string_view(V));
  }
  W.Nest();
  for (const auto& E : *this) E->Serialize(W);
  W.Unnest();
  W.Line(UnitEndTag);
  return true;
}

bool TUnit::UnSerialize(const TStringList& Lines) {
  const TLineViews Views(Lines);
  return UnSerialize(Views.Span());
}

// Checks the frame of the block first, then reads integers, strings and elements in that order.
// The refusals for length, tags and a cut record come before any field is changed, so the unit
// keeps its values then. An exception later on leaves whatever had been read up to that point.
bool TUnit::UnSerialize(TLineSpan Lines, const TTagLines* Tags) {
  try {
    const int32_t N = Lines.Count();
    if (N < 2) {
      Log({"TUnit.UnSerialize", "Unit (UID, Name):", UID, GetName(), "Too few entries", N},
          sevWarning, true, false, 0);
      return false;
    }
    if (TrimView(Lines[0]) != UnitTag) {
      Log({"TUnit.UnSerialize", "Unit (UID, Name):", UID, GetName(), "Wrong start tag, found:",
           std::string(Lines[0]), "expected:", UnitTag},
          sevWarning, true, false, 0);
      return false;
    }
    if (TrimView(Lines[N - 1]) != UnitEndTag) {
      Log({"TUnit.UnSerialize", "Unit (UID, Name):", UID, GetName(), "Wrong end tag, found:",
           std::string(Lines[N - 1]), "expected:", UnitEndTag},
          sevWarning, true, false, 0);
      return false;
    }
    // A unit block that holds the start of another one is a cut record: the block found ran
    // on into the next unit. One walk finds that and the elements.
    TBlockKind Elements[1] = {{"{SubUnit}", "{/SubUnit}", {}}};
    int32_t Cut = -1;
    std::vector<TTagLine> Found;
    // When the caller already knows the tag lines they are used as they are; otherwise this walk
    // collects them in Found, so that the elements' readers need not search for them again.
    CollectBlocks(Lines, Elements, 1, UnitTag, Cut, Tags, Tags ? nullptr : &Found);
    if (Cut >= 0) {
      Log({"TUnit.UnSerialize", "Unit (UID, Name):", UID, GetName(),
           "Cut record: another unit starts at line", Cut, "the block is not read"},
          sevWarning, true, false, 0);
      return false;
    }
    // The integers up to the first line that is none, read in a loop of their own.
    const int32_t Read = ReadRecordIntegerFields(Lines, *this, UnitIntegers);
    // The strings start right after the last integer read, wherever that was. With all 22 read the
    // first string is at index 23; a record with only 20 integers has it at index 21, and the last
    // two integer fields keep the values they had.
    int32_t Line = 1 + Read;
    for (int32_t J = 0; J < UnitStringLines; ++J) {
      std::string& Field = this->*UnitStrings[J].Field;
      // A line past the end is treated like one holding a brace, so a short block ends the strings
      // by the same path as an element's start tag or the unit's end tag.
      const std::string_view T = Line < N ? TrimView(Lines[Line]) : std::string_view("{");
      // Most of a unit's texts are empty ("NULL", which holds no "{"): cleared at once.
      if (T == "NULL") {
        Field.clear();
        ++Line;
        continue;
      }
      // A brace marks a tag, not a text. If a record has only 10 strings, the eleventh turn meets
      // the tag, clears that field and the one after it, and stops.
      if (LineScan::HoldsByte(T, '{')) {
        Field.clear();
        // The remaining strings keep their start values: an older record ends its strings here.
        for (int32_t K = J + 1; K < UnitStringLines; ++K) (this->*UnitStrings[K].Field).clear();
        break;
      }
      // Assigned in place: the field keeps its storage.
      AssignRecordStringFromView(Field, T, UnitStrings[J].Escaped);
      ++Line;
    }
    if (UID >= 0) MakeGameUID(UID);
    // Elements held before are dropped, so that reading into a unit already in use replaces its
    // elements instead of adding to them.
    Clear();
    SetCapacity(static_cast<int32_t>(Elements[0].Blocks.size()));
    // Mine may refer to the entries of Found, which therefore has to live until the last element
    // is read.
    const TTagLines Mine = Tags ? *Tags : TTagLines(Found.data(), static_cast<int32_t>(Found.size()), 0);
    for (const TLineSpan& Block : Elements[0].Blocks) {
      const TTagLines ElementTags = BlockTagLines(Lines, Mine, Block);
      std::unique_ptr<TSubUnit> E = TSubUnit::CreateFromRecord(FactionUID, Block, UID, &ElementTags);
      if (!E) continue;  // reported by the element's reader
      const int32_t Known = ModelCount();
      if (E->ModelUID < 0 || E->ModelUID >= Known) {
        // The element stays, with a stand-in model, and the substitution is reported.
        const int32_t Was = E->ModelUID;
        // The element before it is the likeliest guide, unless that is a leader. With 120 models
        // known, a UID of 130 after an ordinary element of model 12 becomes 12; as the first
        // element, or after a leader, it becomes 0. The abilities are rebuilt next because they
        // were set up for the unknown model.
        E->ModelUID = (Count() > 0 && !Last()->IsLeader()) ? Last()->ModelUID : 0;
        E->RebuildAbilities();
        Log({"TUnit.UnSerialize", "Unit (UID, Name):", UID, GetName(), "element", E->UID,
             "has the unknown model UID", Was, "replaced by model", E->ModelUID},
            sevWarning, true, false, 0);
      }
      Add(std::move(E));
    }
    const int32_t Cap = GetNominalCapacity();
    // Too many elements only bring a warning; none is dropped and the record still counts as read.
    if (Cap != -1 && Cap < Count())
      Log({"TUnit.UnSerialize", "Unit (UID, Name):", UID, GetName(),
           "this unit is being overloaded, nominal capacity :", Cap, "current", Count()},
          sevWarning, true, false, 0);
    return true;
  } catch (const std::exception& E) {
    Log({"TUnit.UnSerialize", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return false;
  }
}

// ---- attachment ------------------------------------------------------------------------------

void TUnit::SetParentGroupUID(int32_t AUID) {
  // The UID is stored even if the look-up below fails, so a later SetParentGroup can still find
  // the stack by it. A negative UID detaches the unit without a message.
  ParentGroupUID = AUID;
  if (AUID < 0) {
    Group = nullptr;
    return;
  }
  TFactions* L = GameWorld ? GameWorld->LookupFactions() : nullptr;
  TFaction* F = L ? L->GetFactionByUID(FactionUID, false) : nullptr;
  if (!F) {
    Group = nullptr;
    Log({"TUnit.SetParentGroupUID", "Unit (UID, Name):", UID, GetName(),
         "faction not found, GameWorld:",
         GameWorld && GameWorld->ReadingRequests && GameWorld->RequestFactions ? "Requests"
                                                                               : "GameSim"},
        sevCritical, true, false, 0);
    return;
  }
  Group = F->GetGroupByUID(AUID, true);
  if (!Group)
    Log({"TUnit.SetParentGroupUID", "Unit (UID, Name):", UID, GetName(), "Group not found"},
        sevCritical, true, false, 0);
}

// Ties the unit to its stack again from the UID it already holds, looking in the factions given
// instead of those of the current world. ParentGroupUID is not changed, even on failure.
void TUnit::SetParentGroup(TFactions* Factions) {
  TFaction* F = Factions ? Factions->GetFactionByUID(FactionUID, false) : nullptr;
  if (!F) {
    Group = nullptr;
    Log({"TUnit.SetParentGroup", "Unit (UID, Name):", UID, GetName(), "faction not found"},
        sevCritical, true, false, 0);
    return;
  }
  Group = F->GetGroupByUID(ParentGroupUID, true);
  if (!Group)
    Log({"TUnit.SetParentGroup", "Unit (UID, Name):", UID, GetName(), "Group not found"},
        sevCritical, true, false, 0);
}

// Sets only the unit's side of the link; the stack's own list is not touched here. A full stack is
// refused unless it is loading, and a unit that still has a stack must go through Unbind first.
bool TUnit::Bind(TGroup* AGroup) {
  if (!AGroup) return false;
  if (AGroup->IsFull() && !AGroup->Loading) {
    Log({"TUnit.Bind", "Unit (UID,Name)", UID, GetName(),
         "Group is full, should have been checked by group first"},
        sevCritical, true, false, 0);
    return false;
  }
  if (!Group) {
    // The stack is at hand: it is what the look-up by its UID would find.
    ParentGroupUID = AGroup->UID;
    Group = AGroup;
    return true;
  }
  Log({"TUnit.Bind", "Unit (UID,Name)", UID, GetName(),
       "is still attached to a group, use Unbind first"},
      sevError, true, false, 0);
  return false;
}

bool TUnit::Unbind() {
  // A unit whose stack UID is set but whose pointer is null also ends here, since
  // cfGetCurrSubSpace gives -1 without a stack. It is refused and keeps its UID.
  if (ParentGroupUID >= 0 && cfGetCurrSubSpace() == -1) {
    Log({"TUnit.Unbind", "Unit (UID,Name)", UID, GetName(), "has a group but his already in limbo"},
        sevCritical, true, false, 0);
    return false;
  }
  if (!Group) return false;
  SetParentGroupUID(-1);
  return true;
}

int32_t TUnit::cfGetCurrSubSpace() {
  if (Group) return Group->EndSubSpace;
  Log({"TUnit.cfGetCurrSubSpace", "Unit (UID,Name)", UID, GetName(), "has no parent group"},
      sevCritical, true, false, 0);
  return -1;
}

// The unit has no position of its own beyond its start: the stack's end position is compared with
// it. Without a stack the answer is false, with a message.
bool TUnit::HasMoved() {
  if (Group) return Group->EndSubSpace != StartSubSpace;
  Log({"TUnit.HasMoved", "Unit (UID,Name)", UID, GetName(), "has no parent group"}, sevCritical,
      true, false, 0);
  return false;
}

// ---- elements --------------------------------------------------------------------------------

int32_t TUnit::GetNominalCapacity() const {
  // Unit definitions carry no capacity: every loaded definition's nominal capacity is -1.
  return -1;
}

// Takes ownership of the element when it returns true. On false nothing has been taken over and
// the caller still owns it.
bool TUnit::AddSubUnit(TSubUnit* Element) {
  if (!Element) return false;
  // A capacity of -1 means no limit, which is what GetNominalCapacity gives for every unit.
  const int32_t Cap = GetNominalCapacity();
  if (Cap != -1 && Count() >= Cap) return false;
  std::unique_ptr<TSubUnit> Owned;
  if (TUnit* From = Element->GetUnit()) {
    const int32_t I = From->IndexOf(Element);
    // An element listed in another unit is taken out of that list, so that it never has two
    // owners. That unit's stack must choose its leader again, as the element may have been it.
    if (I >= 0) Owned = From->Extract(I);
    if (From->Group) From->Group->LeaderValid = 0;
  }
  // The element was in no list, as is the case for one just made by CreateSubUnits, so the bare
  // pointer is taken over here.
  if (!Owned) Owned.reset(Element);
  // The name is read before the element joins this unit and written back afterwards, so the
  // element keeps the name it showed until now.
  const std::string ElementName = Element->GetName();
  Add(std::move(Owned));
  Element->Name = ElementName;
  Element->UnitUID = UID;
  Element->ClearUnitRef();
  // A new element may be a leader: the stack chooses its commander and counts its command
  // points again.
  if (Group) {
    Group->LeaderValid = 0;
    Group->CmdPointsAvailableCache = Group->CmdPointsNeededCache = -1;
  }
  return true;
}

// Returns the last element added, or null if there was none. If making or adding one fails part of
// the way, the earlier ones stay and the last of them is returned, so a result that is not null
// does not prove that ACount elements were made.
TSubUnit* TUnit::CreateSubUnits(int32_t ModelUID, int32_t ACount, int32_t HitsPerc,
                                int32_t CohesionPerc, const std::string& AName) {
  if (ModelUID < 0 || ModelUID >= ModelCount()) {
    Log({"TGroup.CreateSubUnits", "SubUnit Def is unknown, SubUnit creation ignored"}, sevError,
        true, false, 0);
    return nullptr;
  }
  const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(ModelUID);
  const TUnitDef* Def = GetUnitDef();
  if (!Def || M->Kind != Def->GetModelKind()) {
    Log({"TGroup.CreateSubUnits", "SubUnit kind differs from Unit kind, SubUnit creation ignored"},
        sevError, true, false, 0);
    return nullptr;
  }
  TSubUnitStruc S;
  InitSubUnitStruc(S);
  S.ModelUID = ModelUID;
  S.Name = AName;
  S.HitsPerc = HitsPerc;
  S.CohesionPerc = CohesionPerc;
  S.FactionUID = FactionUID;
  S.UnitUID = UID;
  TSubUnit* LastAdded = nullptr;
  for (int32_t I = 0; I < ACount; ++I) {
    std::unique_ptr<TSubUnit> E = std::make_unique<TSubUnit>(this, S);
    if (!E->Created) break;  // reported by the element; it is freed here
    E->RebuildAbilities();
    if (!AddSubUnit(E.get())) break;
    // AddSubUnit already owns the element, so E has to let go of it or it would be freed twice.
    // When AddSubUnit refuses, the break above leaves E to free it.
    LastAdded = E.release();
  }
  return LastAdded;
}

bool TUnit::FillFromUnitDef(int32_t ACount, int32_t HitsPerc, int32_t CohesionPerc,
                            int32_t TrainingRounds) {
  const TUnitDef* Def = GetUnitDef();
  if (!Def) return false;
  const int32_t Total = Def->GetModelCount();
  // A request above the definition's total is cut down to it. With entries of 4 and 6 models and a
  // request for 7, the first entry gives 4 and the second min(3, 6) = 3; N then drops to -3, which
  // ends the loop.
  int32_t N = ACount == -1 ? Total : std::min(ACount, Total);
  for (int32_t I = 0; I < Def->ModelTypes.Count() && N > 0; ++I) {
    // The model the faction fields in place of the entry's own (along its obsolete chain).
    int32_t ModelUID = Def->ModelTypes.Keys.GetInt(I);
    if (const TFaction* F = GetFaction(); F && Models && ModelUID >= 0 && ModelUID < Models->Count())
      if (const TModel* M = F->GetCurrentModel(Models->Get(ModelUID))) ModelUID = M->UID;
    const int32_t EntryCount = Def->ModelTypes.IntValues.GetInt(I);
    // On failure the elements of earlier entries stay in the unit, while training, activation and
    // naming below are left out.
    if (!CreateSubUnits(ModelUID, std::min(N, EntryCount), HitsPerc, CohesionPerc, "_genName"))
      return false;
    N -= EntryCount;
  }
  RaiseExpLevels(TrainingRounds, true, false);
  TSubUnit* L = GetLeader();
  if (!L || L->IsNavalLeader() || L->GetStrategic() >= 4) Active = 1;
  // A single element that is no leader takes the name of the unit.
  if (Count() == 1 && !L) Get(0)->Name = GetName();
  return true;
}

namespace {
// LeadersOnly outweighs WithLeaders: when it is set, leaders alone are handled whatever the other
// flag says. With both unset, leaders are the ones left out.
bool Skipped(const TSubUnit& E, bool WithLeaders, bool LeadersOnly) {
  const bool Leader = E.IsLeader();
  return (Leader && !WithLeaders && !LeadersOnly) || (!Leader && LeadersOnly);
}
}  // namespace

void TUnit::RaiseExpLevels(int32_t Rounds, bool WithLeaders, bool LeadersOnly) {
  for (int32_t R = 0; R < Rounds; ++R)
    for (const auto& E : *this) {
      if (Skipped(*E, WithLeaders, LeadersOnly)) continue;
      // Each round lifts an element to exactly the experience its next level asks for, one level a
      // round. A need of 10000 leaves the element as it is.
      const int32_t Need = E->GetExpToNextLevel();
      if (Need != 10000) E->SetExperience(Need);
    }
}

void TUnit::AddHitsPercent(int32_t Percent, bool WithLeaders, bool LeadersOnly) {
  for (const auto& E : *this) {
    if (Skipped(*E, WithLeaders, LeadersOnly)) continue;
    const int32_t Max = E->MaxHits();
    // The change is a share of the maximum, not of the present hits, and the result stays between
    // 1 and the maximum. With a maximum of 40 and 35 hits, 25 percent adds 10 and gives 45, held
    // at 40; -100 percent gives -5, held at 1, so this never destroys an element.
    E->SetHits(Clamp(E->Hits + RoundHalfEven(Percent * static_cast<double>(Max) / 100.0), 1, Max));
  }
}

void TUnit::AddCohesionPercent(int32_t Percent, bool WithLeaders, bool LeadersOnly) {
  for (const auto& E : *this) {
    if (Skipped(*E, WithLeaders, LeadersOnly)) continue;
    const int32_t Max = E->MaxCohesion();
    E->SetCohesion(
        Clamp(E->Cohesion + RoundHalfEven(Percent * static_cast<double>(Max) / 100.0), 1, Max));
  }
}

// A given ModelUID goes to every element and is not checked here against the model list. Otherwise
// each follows its own model: with TechUpg 31 and TrainUpg 12 it becomes 31 when tech upgrades are
// asked for and 12 when not. If TechUpg is -1 the training upgrade is used even then, and with
// neither the model stays.
void TUnit::SetModels(bool WithTechUpgrade, int32_t ModelUID) {
  for (const auto& E : *this) {
    const TModel* M = E->GetModel();
    if (ModelUID != -1)
      E->ModelUID = ModelUID;
    else if (WithTechUpgrade && M && M->TechUpg != -1)
      E->ModelUID = M->TechUpg;
    else if (M && M->TrainUpg != -1)
      E->ModelUID = M->TrainUpg;
    E->RebuildAbilities();
  }
}

// Copies condition, orders and names, but not UID, unit type, faction, stack or elements, so this
// unit keeps its identity and place. The three names come from the other's getters, so what it
// displays is stored here as plain text.
void TUnit::Assign(TUnit& Other) {
  StartSubSpace = Other.StartSubSpace;
  FormationLevel = Other.FormationLevel;
  Active = Other.Active;
  SetMovePoints(Other.MovePoints);
  Supplied = Other.Supplied;
  HasActed = Other.HasActed;
  MoveTarget = Other.MoveTarget;
  PrevMoveTarget = Other.PrevMoveTarget;
  PrevMovePoints = Other.PrevMovePoints;
  HideOverride = Other.HideOverride;
  FixType = Other.FixType;
  GarrisonRegion = Other.GarrisonRegion;
  StratMoveTarget = Other.StratMoveTarget;
  PaymentPending = Other.PaymentPending;
  Name = Other.GetName();
  ShortName = Other.GetShortName();
  FlavorName = Other.GetTitledName();
  SpareText1 = Other.SpareText1;
  CreationName = Other.CreationName;
  CombinedUnits = Other.CombinedUnits;
  TransferTitle = Other.TransferTitle;
  GHQTag = Other.GHQTag;
  GHQLink = Other.GHQLink;
}

// ---- names and small accessors -----------------------------------------------------------------

void TUnit::SetName(const std::string& AName) { Name = CleanPlayerText(AName); }

TFaction* TUnit::GetFaction() const {
  // The stack's faction saves a look-up, but is used only if its UID matches the unit's own;
  // otherwise the world is asked. The result is null without a world or when the faction is not
  // found.
  if (Group && Group->Faction && Group->Faction->UID == FactionUID) return Group->Faction;
  TFactions* L = GameWorld ? GameWorld->LookupFactions() : nullptr;
  return L ? L->GetFactionByUID(FactionUID, false) : nullptr;
}

TUnitDef* TUnit::GetUnitDef() const {
  // A type outside the loaded definitions gives null, which callers have to expect.
  if (!ListUnitDefs || UnitType < 0 || UnitType >= ListUnitDefs->Count()) return nullptr;
  return static_cast<const TObjectList<TUnitDef>&>(*ListUnitDefs).Get(UnitType);
}

bool TUnit::IsPillager() const {
  // The definition alone can decide this; the elements are searched only when it does not, and one
  // with either attribute is enough.
  if (const TUnitDef* D = GetUnitDef(); D && D->Pillage > 0) return true;
  for (const auto& E : *this)
    if (E->HasAttribute("*pillage*") || E->HasAttribute("*fullpillage*")) return true;
  return false;
}
