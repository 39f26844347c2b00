#include "forces/UGroup.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UObjectPool.h"
#include "core/UProfiler.h"
#include "core/USharedRecords.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UPowerMemo.h"
#include "forces/URecordBlocks.h"
#include "forces/URecordText.h"
#include "forces/URecordView.h"
#include "platform/ULineSpan.h"
#include "regions/UWorld.h"
#include "forces/URecordTextWriter.h"
#include "platform/UTextWriter.h"

namespace {

const char* const GroupTag = "{Group}";
const char* const GroupEndTag = "{/Group}";
constexpr int32_t GroupIntegerLines = 35;
constexpr int32_t GroupStringLines = 8;

int32_t TGroup::* const GroupIntegers[GroupIntegerLines] = {
    &TGroup::UID,                 &TGroup::LinkedGroupUID,      &TGroup::StartGameSpace,
    &TGroup::StartSubSpace,       &TGroup::Capacity,            &TGroup::FactionUID,
    &TGroup::StartPosX,           &TGroup::StartPosY,           &TGroup::EndGameSpace,
    &TGroup::EndSubSpace,         &TGroup::TargetFactionUID,    &TGroup::TargetGroupUID,
    &TGroup::DisengageFactionUID, &TGroup::Heading,             &TGroup::EndPosX,
    &TGroup::EndPosY,             &TGroup::Posture,             &TGroup::PrevSubSpace,
    &TGroup::InCS,                &TGroup::Entrenchment,        &TGroup::WaitDelay,
    &TGroup::InterceptFactionUID, &TGroup::InterceptUnitUID,    &TGroup::InitialPosture,
    &TGroup::DistantUnload,       &TGroup::ROE,                 &TGroup::Spare1,
    &TGroup::SkipMark,            &TGroup::Spare2,              &TGroup::Spare3,
    &TGroup::Spare4,              &TGroup::Spare5,              &TGroup::Spare6,
    &TGroup::Spare7,              &TGroup::Spare8,
};

// The saved strings in record order; the derived ones (path, orders, agendas, kind) are
// written as they are, the texts that players, scripts and the AI give are escaped.
struct TGroupString {
  std::string TGroup::*Field;
  bool Escaped;
};
const TGroupString GroupStrings[GroupStringLines] = {
    {&TGroup::Name, true},         {&TGroup::AuxText, true},     {&TGroup::PathText, false},
    {&TGroup::SpecOrdersText, false}, {&TGroup::AINote, true},   {&TGroup::AgendasText, false},
    {&TGroup::PlayerName, true},   {&TGroup::KindText, false},
};

// Sets Flag for the lifetime of the guard.
class TFlagGuard {
public:
  explicit TFlagGuard(uint8_t& AFlag) : Flag(AFlag) { Flag = 1; }
  ~TFlagGuard() { Flag = 0; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  uint8_t& Flag;
};

// The faction's removal of an emptied stack: it leaves its region view, then its faction's
// list, which frees it.
void FreeEmptiedStack(TGroup*& Stack) {
  if (!Stack) return;
  if (Stack->Faction) Stack->Faction->KillGroup(Stack, true);
}

// The units' definitions and their first models are looked up by a stack's refresh without a
// report: each unit's definition is one of the module or none, and a definition's first model
// key is a number naming a model in its place (the refresh's own test before it counts the
// main definitions).
bool RefreshLooksUpSilently(const std::vector<std::unique_ptr<TUnit>>& Units) {
  const int32_t Defs = ListUnitDefs ? ListUnitDefs->Count() : 0;
  if (Defs <= 0) return false;
  for (const auto& U : Units) {
    if (U->UnitType < 0 || U->UnitType >= Defs) continue;
    const TUnitDef* D = U->GetUnitDef();
    if (!D || D->ModelTypes.Count() == 0) continue;
    int32_t First = 0;
    try {
      First = D->ModelTypes.Keys.GetInt(0);
    } catch (const std::exception&) {
      return false;
    }
    if (!Models) continue;
    if (First < 0 || First >= Models->Count()) return false;
    const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(First);
    if (!M || M->UID != First) return false;
  }
  return true;
}

}  // namespace

// ---- TListGroups -------------------------------------------------------------------------------

namespace {

// Asks for the cache lines of Size bytes at P ahead of their freeing (no effect on any value).
void PrefetchSpan(const void* P, size_t Size) {
  const uintptr_t Begin = reinterpret_cast<uintptr_t>(P);
  for (uintptr_t Line = Begin & ~uintptr_t{63}; Line < Begin + Size; Line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(Line), 1);
}

// The room a string holds apart from itself, if any.
void PrefetchText(const std::string& S) {
  if (S.capacity() > 15) __builtin_prefetch(S.data(), 1);
}

template <typename T>
void PrefetchVector(const std::vector<T>& V) {
  if (!V.empty()) __builtin_prefetch(V.data(), 1);
}

template <typename TList>
void PrefetchItems(const TList& L) {
  if (L.Count() > 0) PrefetchSpan(&*L.begin(), static_cast<size_t>(L.Count()) * sizeof(void*));
}

}  // namespace

TListGroups::~TListGroups() {
  if (!OwnsObjects) {
    for (auto& P : FItems) (void)P.release();
    return;
  }
  // A world's stacks are freed long after they were last read: nothing of them is in the cache,
  // and each step of a stack's freeing (its object, its list of units and what else it holds,
  // the units' objects, their lists of elements and texts, the elements' objects, their texts
  // and lists of abilities, those abilities) waits for the one before. The stacks are freed in
  // their order, as the list's own destruction frees them, with each step asked for one stack
  // ahead of the next, so that the fetches of several stacks overlap.
  const size_t N = FItems.size();
  const auto Stack = [this, N](size_t I) -> const TGroup* { return I < N ? FItems[I].get() : nullptr; };
  for (size_t I = 0; I < N; ++I) {
    if (const TGroup* G = Stack(I + 7)) PrefetchSpan(G, sizeof(TGroup));
    if (const TGroup* G = Stack(I + 6)) {
      PrefetchItems(*G);
      PrefetchText(G->Name);
      PrefetchVector(G->CarryWeightByTerrain);
      PrefetchVector(G->LeaderTerrainBonus);
      PrefetchVector(G->GroupTerrainBonus);
      PrefetchVector(G->AllSubUnits);
      if (G->BattleBonus) __builtin_prefetch(G->BattleBonus.get(), 1);
    }
    if (const TGroup* G = Stack(I + 5))
      for (const auto& U : *G) PrefetchSpan(U.get(), sizeof(TUnit));
    if (const TGroup* G = Stack(I + 4))
      for (const auto& U : *G) {
        PrefetchItems(*U);
        PrefetchText(U->CbtPowerText);
        PrefetchText(U->Name);
        PrefetchText(U->CreationName);
        PrefetchText(U->ImageSuffix);
        PrefetchVector(U->TerrainMoveBonus);
      }
    if (const TGroup* G = Stack(I + 3))
      for (const auto& U : *G)
        for (const auto& E : *U) PrefetchSpan(E.get(), sizeof(TSubUnit));
    if (const TGroup* G = Stack(I + 2))
      for (const auto& U : *G)
        for (const auto& E : *U) {
          PrefetchText(E->Name);
          PrefetchItems(E->Abilities);
          PrefetchVector(E->TerrainMoveBonus);
        }
    if (const TGroup* G = Stack(I + 1))
      for (const auto& U : *G)
        for (const auto& E : *U)
          for (const auto& A : E->Abilities) __builtin_prefetch(A.get(), 1);
    // Freed as the list's destruction frees it: the slot keeps the stack's address meanwhile.
    std::default_delete<TGroup>()(FItems[I].get());
    (void)FItems[I].release();
  }
}

int32_t TListGroups::Add(TGroup* Item) {
  return TObjectList<TGroup>::Add(std::unique_ptr<TGroup>(Item));
}

void TListGroups::Clear() {
  if (!OwnsObjects)
    for (auto& P : FItems) (void)P.release();
  FItems.clear();
}

bool TListGroups::Remove(TGroup* Item) {
  const int32_t I = IndexOf(Item);
  if (I < 0) return false;
  std::unique_ptr<TGroup> P = Extract(I);
  if (!OwnsObjects) (void)P.release();
  return true;
}

TUnit* TListGroups::GetUnitByUID(int32_t UID, bool Report) const {
  for (const auto& G : FItems)
    if (TUnit* U = G->GetUnitByUID(UID, true)) return U;
  if (Report)
    Log({"TListGroups.GetUnitByUID", "The unit of UID", UID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}

// ---- creation ----------------------------------------------------------------------------------

void InitGroupStruc(TGroupStruc& Struc) {
  Struc = TGroupStruc();
  Struc.UID = -2;
  Struc.Spare2 = -1;
  Struc.StartGameSpace = Struc.StartSubSpace = -1;
  Struc.EndGameSpace = Struc.EndSubSpace = -1;
  Struc.Capacity = -1;
  Struc.FactionUID = -1;
  Struc.StartPosX = Struc.StartPosY = Struc.EndPosX = Struc.EndPosY = -1;
  Struc.TargetFactionUID = Struc.TargetGroupUID = Struc.DisengageFactionUID = -1;
  Struc.Posture = 1;
  Struc.PrevSubSpace = -1;
  Struc.Name = "_genName";
  Struc.Spare21 = 0;
  Struc.Entrenchment = 0;
  Struc.WaitDelay = 0;
  Struc.InterceptFactionUID = Struc.InterceptUnitUID = -1;
}

void TGroup::InitFields() {
  // The per-terrain caches grow to the terrain asked when first read: a stack that is never
  // moved or supplied (most of a game just read) allocates none.
  std::fill(CarryWeightByTerrain.begin(), CarryWeightByTerrain.end(), INT32_MIN);
  std::fill(LeaderTerrainBonus.begin(), LeaderTerrainBonus.end(), INT32_MIN);
  std::fill(GroupTerrainBonus.begin(), GroupTerrainBonus.end(), INT32_MIN);
  BattleBonus = std::make_unique<TBattleBonusAbiDesc>();
  HasAbilityOfType.assign(24, false);
  Leader = nullptr;
  LeaderValid = 0;
  TransportCapacityCache = INT32_MIN;
  InterceptFactionUID = InterceptUnitUID = -1;
  CmdPointsAvailableCache = CmdPointsNeededCache = -1;
  ResetCachedValues();
  MainUnitDefLand = MainUnitDefNaval = MainUnitDefAir = -1;
  TargetRegionMark = GHQIndex = HomeRegionBeforeIntercept = MoveTypeCache = -1;
  ParentGHQ = nullptr;
  UpdateLocked = 0;
  SavedInCS = 0;
  SavedEntrenchment = 0;
  SavedPosture = 1;
  NationDefCache = nullptr;
  SetROE(1);
  SpecOrderCacheValid = 0;
  SpareCache = -1;
}

TGroup::TGroup() { InitFields(); }

TGroup::TGroup(TFaction* Owner, const TGroupStruc& Struc, int32_t KindHint) : Faction(Owner) {
  InitFields();
  Editing = 1;
  UID = MakeGameUID(Struc.UID);
  LinkedGroupUID = -1;
  StartGameSpace = Struc.StartGameSpace;
  StartSubSpace = Struc.StartSubSpace;
  EndGameSpace = Struc.EndGameSpace;
  EndSubSpace = Struc.EndSubSpace;
  Capacity = Struc.Capacity;
  FactionUID = Struc.FactionUID;
  StartPosX = Struc.StartPosX;
  StartPosY = Struc.StartPosY;
  EndPosX = Struc.EndPosX;
  EndPosY = Struc.EndPosY;
  TargetFactionUID = Struc.TargetFactionUID == 0 ? -1 : Struc.TargetFactionUID;
  TargetGroupUID = Struc.TargetGroupUID == 0 ? -1 : Struc.TargetGroupUID;
  DisengageFactionUID = Struc.DisengageFactionUID == 0 ? -1 : Struc.DisengageFactionUID;
  Heading = Struc.Heading;
  Posture = Struc.Posture;
  InitialPosture = Struc.Posture;
  PrevSubSpace = Struc.PrevSubSpace;
  Entrenchment = Struc.Entrenchment;
  WaitDelay = Struc.WaitDelay;
  InterceptFactionUID = Struc.InterceptFactionUID;
  InterceptUnitUID = Struc.InterceptUnitUID;
  AuxText = CleanPlayerText(Struc.AuxText);
  Path.Clear();
  const char* Failure = nullptr;
  if (UID < 0)
    Failure = "Initialization failure on group creation, UID data";
  else if (FactionUID == -1)
    Failure = "Initialization failure on group creation, Faction data";
  else if (StartGameSpace == -1)
    Failure = "Initialization failure on group creation, StartGameSpace data";
  else if (StartSubSpace == -1)
    Failure = "Initialization failure on group creation, StartSubSpace data";
  else if (EndGameSpace == -1)
    Failure = "Initialization failure on group creation, EndGameSpace data";
  else if (EndSubSpace == -1)
    Failure = "Initialization failure on group creation, EndSubSpace data";
  if (Failure) {
    Log({"TGroup.Create", Failure}, sevCritical, true, false, 0);
    FinishEditing();
    return;
  }
  if (Struc.Name != "_genName") {
    SetName(Struc.Name);
  } else {
    if (KindHint == -1) {
      TRegionDefs* Map = GetRegionDefs();
      KindHint = Map && Map->IsLand(StartSubSpace) ? 0 : 2;
    }
    if (Faction) Faction->MakeGroupName(this, KindHint == 0, Name);
  }
  FinishEditing();
}

QOR_POOLED_CLASS(TGroup)

TGroup::~TGroup() = default;

std::unique_ptr<TGroup> TGroup::CreateFromRecord(TFaction* Owner, const TStringList& Lines) {
  const TLineViews Views(Lines);
  return CreateFromRecord(Owner, Views.Span());
}

std::unique_ptr<TGroup> TGroup::CreateFromRecord(TFaction* Owner, TLineSpan Lines, const TTagLines* Tags) {
  std::unique_ptr<TGroup> G(new TGroup());
  G->Faction = Owner;
  if (!G->UnSerialize(Lines, Tags)) return nullptr;
  return G;
}

// ---- record ------------------------------------------------------------------------------------

int32_t TGroup::GetAILevel() const {
  if (Faction) return Faction->AILevel;
  TFactions* L = GameWorld ? GameWorld->LookupFactions() : nullptr;
  TFaction* F = L ? L->GetFactionByUID(FactionUID, false) : nullptr;
  return F ? F->AILevel : 0;
}

bool TGroup::Serialize(TStringList& Dest) {
  TTextWriter W(Dest);
  return Serialize(W);
}

bool TGroup::Serialize(TTextWriter& W) {
  const size_t Indent = W.Indent();
  try {
    // The lists' "|" forms, written into the fields' own storage.
    Path.ToText(PathText, '|');
    SpecOrders.ToText(SpecOrdersText, '|');
    AgendasText = GetAILevel() != 0 ? Agendas.Serialize() : std::string();
    UpdateKindText();
    W.Line(GroupTag);
    int32_t Ints[GroupIntegerLines];
    for (int32_t I = 0; I < GroupIntegerLines; ++I) Ints[I] = this->*GroupIntegers[I];
    W.IntLines(Ints, GroupIntegerLines);
    for (const TGroupString& S : GroupStrings) {
      const std::string& V = this->*S.Field;
      if (S.Escaped) WriteRecordTextLine(W, V);
      else W.Line(V.empty() ? std::string_view("NULL") : std::string_view(V));
    }
    W.Nest();
    // Writing changes nothing the units' powers read: their elements' cohesion abilities
    // are gathered once for the stack.
    TPowerMemo Memo;
    // Written in the order the last sorts started from while they gave the present one (a
    // load, which sorts, comes back to it); else as the stack holds them.
    if (!UnitsAfterSort.empty() && HoldsUnitOrder(UnitsAfterSort)) {
      for (TUnit* U : UnitsBeforeSort) U->Serialize(W, Memo);
    } else {
      for (const auto& U : *this) U->Serialize(W, Memo);
    }
    W.Unnest();
    W.Line(GroupEndTag);
    return true;
  } catch (const std::exception& E) {
    while (W.Indent() > Indent) W.Unnest();
    Log({"TGroup.Serialize", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return false;
  }
}

bool TGroup::UnSerialize(const TStringList& Lines) {
  const TLineViews Views(Lines);
  return UnSerialize(Views.Span());
}

bool TGroup::UnSerialize(TLineSpan Lines, const TTagLines* Tags) {
  TFlagGuard Guard(Loading);
  try {
    const int32_t N = Lines.Count();
    if (N < 2) {
      Log({"TGroup.UnSerialize", "Group (UID, Name):", UID, Name, "Too few entries", N},
          sevWarning, true, false, 0);
      return false;
    }
    if (TrimView(Lines[0]) != GroupTag) {
      Log({"TGroup.UnSerialize", "Group (UID, Name):", UID, Name, "Wrong start tag, found:",
           std::string(Lines[0]), "expected:", GroupTag},
          sevWarning, true, false, 0);
      return false;
    }
    if (TrimView(Lines[N - 1]) != GroupEndTag) {
      Log({"TGroup.UnSerialize", "Group (UID, Name):", UID, Name, "Wrong end tag, found:",
           std::string(Lines[N - 1]), "expected:", GroupEndTag},
          sevWarning, true, false, 0);
      return false;
    }
    // One walk finds the units and a cut record (a block that holds the start of another
    // stack).
    TBlockKind Units[1] = {{"{Unit}", "{/Unit}", {}}};
    int32_t Cut = -1;
    std::vector<TTagLine> Found;
    CollectBlocks(Lines, Units, 1, GroupTag, Cut, Tags, Tags ? nullptr : &Found);
    if (Cut >= 0) {
      Log({"TGroup.UnSerialize", "Group (UID, Name):", UID, Name,
           "Cut record: another group starts at line", Cut, "the block is not read"},
          sevWarning, true, false, 0);
      return false;
    }
    // The integers up to the first line that is none, read in a loop of their own.
    int32_t Line = 1 + ReadRecordIntegerFields(Lines, *this, GroupIntegers);
    for (int32_t J = 0; J < GroupStringLines; ++J) {
      std::string& Field = this->*GroupStrings[J].Field;
      const std::string_view T = Line < N ? TrimView(Lines[Line]) : std::string_view("{");
      if (T.find('{') != std::string_view::npos) {
        Field.clear();
        for (int32_t K = J + 1; K < GroupStringLines; ++K) (this->*GroupStrings[K].Field).clear();
        break;
      }
      AssignRecordStringFromView(Field, T, GroupStrings[J].Escaped);
      ++Line;
    }
    Path.SetFromStr(PathText);
    SpecOrders.SetFromStr(SpecOrdersText);
    Agendas.UnSerialize(UID, AgendasText);
    if (UID >= 0) MakeGameUID(UID);
    EntrenchmentAtLoad = static_cast<uint8_t>(Entrenchment);
    InCSAtLoad = InCS == 1 ? 1 : 0;
    Clear();
    const TTagLines Mine = Tags ? *Tags : TTagLines(Found.data(), static_cast<int32_t>(Found.size()), 0);
    std::vector<std::unique_ptr<TUnit>> Read;
    Read.reserve(Units[0].Blocks.size());
    SetCapacity(static_cast<int32_t>(Units[0].Blocks.size()));
    for (const TLineSpan& Block : Units[0].Blocks) {
      const TTagLines UnitTags = BlockTagLines(Lines, Mine, Block);
      std::unique_ptr<TUnit> U = TUnit::CreateFromRecord(Block, &UnitTags);
      if (U->Count() == 0) {
        Log({"TGroup.UnSerialize", "Group (UID, Name):", UID, Name, "unit", U->UID,
             "has no element and is dropped"},
            sevWarning, true, false, 0);
        continue;
      }
      Read.push_back(std::move(U));
    }
    // Each unit used to be added with a refresh of the stack (level 2), which recomputes
    // from the units what it holds, but for two things that a refresh leaves to the next:
    // the leader is chosen for the kind the stack had before the refresh (its kind is
    // computed after), and the stance's order (6) is taken out once more while the stack is
    // not attacking. The last two additions refresh the stack; the order is taken out as
    // often as before.
    // A stack read with its faction's record is refreshed in full by that reader once all
    // its stacks are in place, which recomputes everything these two refreshes set from the
    // same units (its leader for the kind of all of them, which is what the last one leaves):
    // nothing in between reads what they set. There the order alone is taken out, as often,
    // unless a look-up of the refresh would be reported (each report stays as often as it was).
    const size_t ReadCount = Read.size();
    const bool ReaderRefreshes = Faction && Faction->Loading && RefreshLooksUpSilently(Read);
    int32_t Added = 0, Left = 0;  // Left: the last two additions whose refreshes are left
    for (size_t I = 0; I < ReadCount; ++I)
      if (AddUnit(Read[I].get(), I + 2 >= ReadCount && !ReaderRefreshes ? updRead : updNone)) {
        (void)Read[I].release();
        ++Added;
        if (I + 2 >= ReadCount && ReaderRefreshes) ++Left;
      }
    if (!UpdateLocked && Posture != 0) {
      const int32_t Removals = Left + std::max(0, Added - 2);
      for (int32_t I = 0; I < Removals; ++I) SetSpecOrder(6, false, true);
    }
    if (Capacity != -1 && Count() > Capacity) {
      // Every saved unit stays: the capacity limits what players add, not what is read.
      Overloaded = true;
      Log({"TGroup.UnSerialize", "Group (UID, Name):", UID, Name, "holds", Count(),
           "units, above its capacity", Capacity, "; all are kept"},
          sevWarning, true, false, 0);
    }
    return true;
  } catch (const std::exception& E) {
    Log({"TGroup.UnSerialize", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return false;
  }
}

// ---- units -------------------------------------------------------------------------------------

bool TGroup::IsFull() const { return Capacity != -1 && Count() >= Capacity; }

TUnit* TGroup::CreateUnit(int32_t UnitDefUID, int32_t UnitUID, const std::string& AName,
                          uint8_t Level) {
  if (!ListUnitDefs || UnitDefUID < 0 || UnitDefUID >= ListUnitDefs->Count()) {
    Log({"TGroup.CreateUnit", "Unit Def is unknown, Unit creation ignored"}, sevError, true, false,
        0);
    return nullptr;
  }
  TUnitStruc S;
  InitUnitStruc(S);
  S.UID = UnitUID;
  S.UnitType = UnitDefUID;
  S.StartSubSpace = StartSubSpace;
  S.ParentGroupUID = -1;  // bound by AddUnit: this stack is at hand
  S.FactionUID = FactionUID;
  S.Name = AName;
  S.Name2 = AName;
  std::unique_ptr<TUnit> U = std::make_unique<TUnit>(S);
  if (!U->Created) {
    // A unit that failed its creation checks is only freed.
    Log({"TGroup.CreateUnit", "Group (UID, Name):", UID, GetName(),
         "the new unit failed its creation checks and is freed"},
        sevError, true, false, 0);
    return nullptr;
  }
  U->Group = nullptr;
  if (!AddUnit(U.get(), Level)) return nullptr;
  return U.release();
}

bool TGroup::AddUnit(TUnit* Unit, uint8_t Level) {
  // A unit the stack holds already stays there once.
  if (!Unit || (Unit->Group == this && IndexOf(Unit) >= 0)) return false;
  // Capacity limits what players add; a read record keeps every saved unit.
  if (Capacity != -1 && !Loading) {
    if (Count() > Capacity) {
      Log({"TGroup.AddUnit", "The group (UID/Name)", UID, GetName(),
           "has been overloaded, can't add more units"},
          sevCritical, true, false, 0);
      return false;
    }
    if (Count() == Capacity) return false;
  }
  // A unit held by another stack leaves it first (it cannot be in two lists).
  TGroup* Old = Unit->Group && Unit->Group != this ? Unit->Group : nullptr;
  std::unique_ptr<TUnit> Owned;
  if (Old) {
    Owned = Old->RemoveUnit(Unit);
    Unit->Group = nullptr;
    Unit->ParentGroupUID = -1;
  }
  if (!Owned) Owned.reset(Unit);
  if (Unit->Group != this) {
    Unit->ParentGroupUID = UID;
    Unit->Group = this;
  }
  if (Old && Level != updNone) Old->Update(updMove);
  Add(std::move(Owned));
  for (const auto& E : *Unit) {
    E->FactionUID = FactionUID;
    E->UnitUID = Unit->UID;
    // Known at once, also while the stack is read and not yet in its faction's list.
    E->SetUnitRef(Unit);
  }
  Unit->StartSubSpace = StartSubSpace;
  if (Level != updNone) Update(Level);
  return true;
}

bool TGroup::AddGroup(TGroup*& Source, bool Kill, bool Convert) {
  try {
    if (!Source || Source == this) return false;
    // An empty receiver takes nothing; it answers what happened.
    if (Count() == 0) return false;
    // Headquarters roles first: a GHQ takes in no other GHQ, and an HQ stack that joins
    // another chain stack (or a fleet) leaves its GHQ.
    if (IsGHQ() && Source->IsGHQ()) {
      Source->DismissGHQ();
    } else if (IsGHQ() && Source->IsHQ()) {
      Source->DetachFromGHQ();
    } else if (IsHQ() && Source->IsGHQ()) {
      DetachFromGHQ();
    } else if (IsHQ() && Source->IsHQ()) {
      Source->DetachFromGHQ();
    } else if (GetKind() != 0 && Source->IsHQ()) {
      Source->DetachFromGHQ();
    }
    while (Source->Count() > 0 && (Capacity == -1 || Capacity > Count())) {
      TUnit* U = Source->Last();
      if (U->FactionUID != FactionUID) {
        if (!Convert) return false;
        U->FactionUID = FactionUID;
        for (const auto& E : *U) E->FactionUID = FactionUID;
      }
      if (!AddUnit(U, updMerge)) break;
    }
    const bool Emptied = Source->Count() == 0;
    if (Emptied && Kill) FreeEmptiedStack(Source);
    if (Emptied && Faction && (IsGHQ() || IsHQ())) Faction->RelinkHQs();
    UpdateName();
    return Emptied;
  } catch (const std::exception& E) {
    Log({"TGroup.AddGroup", "Exception caught:", UID, GetName(), E.what()}, sevCritical, true,
        false, 0);
    return false;
  }
}

bool TGroup::BorrowUnit(TUnit* Unit, bool FreeEmptySource, bool Convert) {
  if (!Unit) return false;
  TGroup* Source = Unit->GetGroup();
  if (Source == this) {
    Log({"TGroup.BorrowUnit", "Src and Dst group are same, ignored"}, sevError, true, false, 0);
    return false;
  }
  bool Moved = false;
  if (Source && Source->Count() > 0 && !IsFull()) {
    if (Unit->FactionUID != FactionUID) {
      if (!Convert) return false;
      Unit->FactionUID = FactionUID;
      for (const auto& E : *Unit) E->FactionUID = FactionUID;
    }
    Moved = AddUnit(Unit, updMove);
    if (Moved) {
      for (const auto& E : *Unit) E->GetName();
      Unit->TransferTitle = Unit->GetTitledName();
    }
  }
  if (FreeEmptySource && Source && Source->Count() == 0) FreeEmptiedStack(Source);
  return Moved;
}

std::unique_ptr<TUnit> TGroup::RemoveUnit(TUnit* Unit) {
  const int32_t I = IndexOf(Unit);
  if (I < 0) return nullptr;
  std::unique_ptr<TUnit> U = Extract(I);
  Update(updRead);
  return U;
}

std::unique_ptr<TUnit> TGroup::DetachUnit(TUnit* Unit) {
  std::unique_ptr<TUnit> U = RemoveUnit(Unit);
  if (U) {
    U->Group = nullptr;
    U->ParentGroupUID = -1;
  }
  return U;
}

void TGroup::CalcKind() {
  try {
    bool Naval = Count() == 0, Air = false;
    for (const auto& U : *this) {
      U->SubTypeCache = -1;
      const TUnitDef* Def = U->GetUnitDef();
      const int32_t K = Def && Def->ModelTypes.Count() > 0 ? Def->GetModelKind() : -1;
      if (K == 2) Naval = true;
      if (K == 1) Air = true;
    }
    KindCache = Naval ? 2 : (Air ? 1 : 0);
  } catch (const std::exception& E) {
    Log({"TGroup.CalcKind", "Exception caught:", E.what()}, sevCritical, true, false, 0);
  }
}

TUnit* TGroup::GetUnitByUID(int32_t AUID, bool Silent) const {
  for (const auto& U : *this)
    if (U->UID == AUID) return U.get();
  if (!Silent)
    Log({"TGroup.GetUnitByUID", "The unit of UID", AUID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}

void TGroup::ListAllSubUnits() {
  AllSubUnits.clear();
  size_t Total = 0;
  for (const auto& U : *this) Total += static_cast<size_t>(U->Count());
  AllSubUnits.reserve(Total);
  for (const auto& U : *this)
    for (const auto& E : *U) AllSubUnits.push_back(E.get());
}

TSubUnit* TGroup::GetSubUnitByUID(int32_t AUID, bool Silent) {
  ListAllSubUnits();
  for (TSubUnit* E : AllSubUnits)
    if (E->UID == AUID) return E;
  if (!Silent)
    Log({"TGroup.GetSubUnitByUID", "The subunit of UID", AUID, "was not found"}, sevCritical,
        true, false, 0);
  return nullptr;
}

void TGroup::SetUnitsFactions(TFactions* Factions) {
  for (const auto& U : *this) U->SetParentGroup(Factions);
}

void TGroup::SetName(const std::string& AName) { Name = CleanPlayerText(AName); }

void TGroup::SetPlayerName(const std::string& AName) { PlayerName = CleanPlayerText(AName); }

int32_t CompareGroupsByUID(const TGroup* A, const TGroup* B) {
  return A->UID < B->UID ? -1 : (A->UID > B->UID ? 1 : 0);
}
