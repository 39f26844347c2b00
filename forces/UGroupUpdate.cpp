// The stack update: the one refresh of a stack's derived state after a change of its units,
// the cached values that belong to no more specific rule (power, longest range, kind, most
// numerous unit definitions), the order of units inside a stack and of stacks on the map, and
// the stack's automatic name.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/UGlobProc.h"
#include "core/UFontMetrics.h"
#include "core/ULinesWritten.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ULocalize.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UElementReads.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/UStackCohesion.h"
#include "forces/UStackCounts.h"
#include "forces/USubUnitRules.h"
#include "regions/UWorld.h"

namespace {

// Stack refreshes started so far.
uint64_t RefreshesStarted = 0;

// The elements' powers a stack's sort read for its units' keys, and what those readings read
// of the stack beside its units, so that the stack's power summed later in the same refresh
// takes them instead of reading each element again (the maxima of cohesion the powers read
// serve the stack's average cohesion alike). A key is read with the units keyed before it taken
// out of the stack, the sum with every unit in: the readings serve the sum only where the
// units taken out gave nothing to the walk of the stack's element cohesion abilities, that is
// when no element of the stack holds one. The steps between the sort and the sum set orders,
// flags and the chain of command and change no element; they may choose another commanding
// leader or change the posture, which the sum compares with what the readings read; a refresh
// started between them (a stack leaving its GHQ is refreshed again, and a refresh puts its
// units' definitions right) makes the sum read every element itself. Readings that wrote a
// line to the log are not taken again: the sum reads those elements itself and reports as
// before.
struct TSortReadings {
  TElementReadings Readings;
  // By the units' places after the sort: each unit, its element count and where its elements'
  // readings begin (-1: its key read no power).
  struct TUnitReadings {
    const TUnit* Unit;
    int32_t Elements, First;
  };
  // Whether the readings may serve the sum at all, and what they read of the stack; the
  // refreshes started before them.
  bool Usable = false;
  const TSubUnit* Leader = nullptr;
  const TFaction* Faction = nullptr;
  int32_t Posture = 0, Region = 0;
  uint64_t Rebuilds = 0, Refreshes = 0;

  TSortReadings() {}
  TUnitReadings* UnitsFor(int32_t N) {
    FUnits = N;
    if (N <= Room) return FSmall;
    FMore.resize(static_cast<size_t>(N));
    return FMore.data();
  }
  // Whether the readings may serve the sum over G, whose commanding leader is Commander.
  bool Serve(const TGroup& G, const TSubUnit* Commander) const {
    return Usable && Commander == Leader && G.Faction == Faction && G.Posture == Posture &&
           G.StartSubSpace == Region && forcesrules::AbilityRebuilds() == Rebuilds && RefreshesStarted == Refreshes &&
           !forcesrules::TCohesionKeep::Live();
  }
  // The readings of U's elements when U stands at Place as the sort left it; nil otherwise.
  const TElementReading* Of(int32_t Place, const TUnit& U) const {
    if (Place >= FUnits) return nullptr;
    const TUnitReadings& R = (FUnits <= Room ? FSmall : FMore.data())[Place];
    return R.Unit == &U && R.First >= 0 && R.Elements == U.Count() ? Readings.From(static_cast<size_t>(R.First))
                                                                  : nullptr;
  }

private:
  static constexpr int32_t Room = 16;
  int32_t FUnits = 0;
  TUnitReadings FSmall[Room];
  std::vector<TUnitReadings> FMore;
};

// Where the next sort notes its readings (nil: nowhere). TGroup::SortUnits keeps its form for
// its other callers: the refresh sets this right before its call, and the sort takes it back
// as it starts.
TSortReadings* SortReadingsTo = nullptr;

int32_t UnitDefCount() { return ListUnitDefs ? ListUnitDefs->Count() : 0; }

constexpr int32_t AbilityTypeCount = 24;

// The kind of a unit as its definition gives it (0 land, 1 air, 2 naval); -1 unknown.
int32_t UnitKindOfDef(const TUnit& U) {
  const TUnitDef* D = U.GetUnitDef();
  return D && D->ModelTypes.Count() > 0 ? D->GetModelKind() : -1;
}

// Where a stack keeps its main definition of a kind (0 land, 1 air, 2 naval).
int32_t& MainDefSlot(TGroup& G, int32_t Kind) {
  return Kind == 0 ? G.MainUnitDefLand : (Kind == 1 ? G.MainUnitDefAir : G.MainUnitDefNaval);
}

// The definition most of the given units have, of equal counts the first in the list of
// definitions; -1 for none. A stack mostly holds a few units: they are counted among themselves
// rather than in a count per definition of the module. A larger one (a field army of hundreds
// of units) has its types sorted, each run counted once; Types is left reordered.
int32_t MostNumerousType(int32_t* Types, int32_t N) {
  constexpr int32_t Few = 32;
  int32_t Best = 0, Type = -1;
  if (N > Few) {
    std::sort(Types, Types + N);
    // Runs come in ascending order: of equal counts the first run found stays.
    for (int32_t I = 0; I < N;) {
      int32_t J = I + 1;
      while (J < N && Types[J] == Types[I]) ++J;
      if (J - I > Best) {
        Best = J - I;
        Type = Types[I];
      }
      I = J;
    }
    return Type;
  }
  for (int32_t I = 0; I < N; ++I) {
    int32_t Units = 0;
    for (int32_t J = 0; J < N; ++J) Units += Types[J] == Types[I] ? 1 : 0;
    if (Units > Best || (Units == Best && Types[I] < Type)) {
      Best = Units;
      Type = Types[I];
    }
  }
  return Type;
}

// The three main definitions a refresh computes, land (0) and naval (2) without support units
// while the stack has combat units, air (1) with them, each exactly as CalcMainUnitDef computes
// it: the units' kinds and support roles looked up once for the three (a refresh changes
// neither between them). A stack with a unit whose definition's first model would be reported
// or refused when looked up (a reported model UID, a key that is no number) takes the three
// computations themselves, so that their reports and failures stay as they are. True when the
// stack's kind was set too, as CalcKind sets it from the same first models (after everything
// here has read the units' and the stack's caches, as CalcKind runs after this); false when
// CalcKind is still to be made.
bool CalcMainUnitDefs(TGroup& G) {
  const int32_t Defs = UnitDefCount();
  const int32_t N = G.Count();
  // A stack's kinds, support roles and types are kept on the stack (a larger one takes lists).
  constexpr int32_t Room = 32;
  int32_t SmallKinds[Room], SmallTypes[Room];
  int8_t SmallSupport[Room];
  std::vector<int32_t> Large;
  std::vector<int8_t> LargeSupport;
  int32_t* Kinds = SmallKinds;
  int32_t* Types = SmallTypes;
  int8_t* SupportOnly = SmallSupport;
  if (N > Room) {
    Large.resize(2 * static_cast<size_t>(N));
    LargeSupport.resize(static_cast<size_t>(N));
    Kinds = Large.data();
    Types = Kinds + N;
    SupportOnly = LargeSupport.data();
  }
  bool Fast = Defs > 0;
  for (int32_t I = 0; I < N && Fast; ++I) {
    const TUnit& U = *G.Get(I);
    Kinds[I] = -2;  // no definition of the module: counted for no kind
    if (U.UnitType < 0 || U.UnitType >= Defs) continue;
    const TUnitDef* D = U.GetUnitDef();
    Kinds[I] = -1;
    if (!D || D->ModelTypes.Count() == 0) continue;
    int32_t First = 0;
    try {
      First = D->ModelTypes.Keys.GetInt(0);
    } catch (const std::exception&) {
      Fast = false;
      break;
    }
    if (!Models) continue;
    if (First < 0 || First >= Models->Count()) {
      Fast = false;
      break;
    }
    // The list's own item: the model list's look-up would report one out of its place.
    const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(First);
    if (!M || M->UID != First) {
      Fast = false;
      break;
    }
    Kinds[I] = M->Kind;
  }
  if (!Fast) {
    G.CalcMainUnitDef(0, true);
    G.UpdateStep = 140;
    G.CalcMainUnitDef(2, true);
    G.UpdateStep = 150;
    G.CalcMainUnitDef(1, false);
    return false;
  }
  const bool HasCombat = G.CountCombatUnits(false) > 0;
  for (int32_t I = 0; I < N; ++I) SupportOnly[I] = -1;  // not looked up yet
  const int32_t Order[3] = {0, 2, 1};
  for (const int32_t Kind : Order) {
    const bool Skip = Kind != 1 && HasCombat;
    int32_t Found = 0;
    for (int32_t I = 0; I < N; ++I) {
      if (Kinds[I] != Kind) continue;
      if (Skip) {
        if (SupportOnly[I] < 0) SupportOnly[I] = G.Get(I)->IsSupportOnly() ? 1 : 0;
        if (SupportOnly[I]) continue;
      }
      Types[Found++] = G.Get(I)->UnitType;
    }
    MainDefSlot(G, Kind) = MostNumerousType(Types, Found);
  }
  // CalcKind: a unit of no definition or of an empty composition counts for no kind (-2, -1).
  bool Naval = N == 0, Air = false;
  for (int32_t I = 0; I < N; ++I) {
    G.Get(I)->SubTypeCache = -1;
    Naval = Naval || Kinds[I] == 2;
    Air = Air || Kinds[I] == 1;
  }
  G.KindCache = Naval ? 2 : (Air ? 1 : 0);
  return true;
}

// Whether an element of the stack holds a cohesion ability acting on its stack (the walk of the
// stack's elements for a maximum cohesion lists those).
bool HoldsStackCohesionAbility(const TGroup& G) {
  constexpr int32_t StackScope = 2, CohesionKind = 17;
  for (const auto& U : G)
    for (const auto& E : *U)
      if (forcesrules::HoldsAbility(*E, StackScope, CohesionKind)) return true;
  return false;
}

// The average of a stack's units' cohesion percentages (GetAvgCohesionPerc), the units of
// leaders alone left out, added unit by unit with the walks read through Memo.
struct TCohesionAverage {
  int32_t Sum = 0, Units = 0;
  // Read marks the readings of the unit's elements the sort made, when they serve.
  void Add(const TUnit& U, TPowerMemo& Memo, const TElementReading* Read = nullptr) {
    if (!rulCohesion || U.IsLeaderOnly()) return;
    const int32_t FromReadings = Read ? forcesrules::AvgCohesionPercOfReadings(U, Read) : -1;
    Sum += FromReadings >= 0 ? FromReadings : U.GetAvgCohesionPerc(Memo);
    ++Units;
  }
  int32_t Result() const {
    return !rulCohesion || Units == 0 ? 100 : RoundHalfEven(static_cast<double>(Sum) / Units);
  }
};

// The stack's power and sort key (CalcPower), its elements' cohesion abilities walked through
// Memo. With Cohesion, the stack's average cohesion percentage too, each unit's read right after
// its elements' powers: the maxima those read are the memo's last, which then serves the unit's
// elements of the same model and experience without reading them again. With Kept, the
// readings of the sort just made serve the units whose keys read them, where they may.
void PowerOf(TGroup& G, TPowerMemo& Memo, TCohesionAverage* Cohesion = nullptr, const TSortReadings* Kept = nullptr) {
  G.SortKey = 0;
  G.PowerCache = 0;
  int32_t LeaderModifier = 100;
  double Sum = 0.0;
  G.ListAllSubUnits();
  TSubUnit* Commander = G.GetLeader();
  const int32_t Kind = G.GetKind();
  const bool Serve = Kept && Kept->Serve(G, Commander);
  for (int32_t P = 0; P < G.Count(); ++P) {
    TUnit& U = *G.Get(P);
    const TElementReading* Read = Serve ? Kept->Of(P, U) : nullptr;
    for (int32_t J = 0; J < U.Count(); ++J) {
      TSubUnit* E = U.Get(J);
      const bool IsLeader = E->IsLeader();
      if (!IsLeader && E->GetDomain() != Kind) continue;
      if (E == Commander) LeaderModifier = E->GetLeaderValue();
      if (!IsLeader || E->MaxHits() > 1) Sum += Read ? Read[J].Power : E->GetPower(Memo);
      if (IsLeader) {
        const int32_t Rank = E->GetLeaderRank();
        G.SortKey += Rank < 2 ? 100 : (Rank == 2 ? 1000 : 10000);
      }
    }
    if (Cohesion) Cohesion->Add(U, Memo, Read);
  }
  G.PowerCache = RoundHalfEven((100 - G.GetCommandPenalty()) * (Sum * LeaderModifier / 100.0) / 100.0);
  G.SortKey += G.PowerCache;
}

}  // namespace

// ---- the refresh -------------------------------------------------------------------------------

void TGroup::Update(uint8_t Level) {
  // The commanding leader may have left with a unit: it is chosen again when next asked for,
  // also while the stack is locked or empty.
  LeaderValid = 0;
  if (Level == updNone || UpdateLocked || Count() == 0) return;
  ++RefreshesStarted;
  UpdateStep = 0;
  try {
    // Levels 1 to 4: leader, transport, main definitions, kind, assault order, range.
    UpdateStep = 100;
    CalcLeader();
    // Command points follow the units: counted again when next asked for.
    CmdPointsAvailableCache = CmdPointsNeededCache = -1;
    // The transport rules recompute capacity and carried weights when next asked.
    UpdateStep = 110;
    TransportCapacityCache = INT32_MIN;
    UpdateStep = 120;
    std::fill(CarryWeightByTerrain.begin(), CarryWeightByTerrain.end(), INT32_MIN);
    UpdateStep = 130;
    const bool KindSet = CalcMainUnitDefs(*this);
    UpdateStep = 160;
    if (!KindSet) CalcKind();
    UpdateStep = 180;
    if (Posture != 0) SetSpecOrder(6, false, true);
    UpdateStep = 190;
    CalcMaxRange();
    if (Level <= 2) return;

    // Levels 3 and 4: orders, unit order, command, power and the cached figures.
    UpdateStep = 250;
    if (!Loading) ValidateROE();
    UpdateStep = 260;
    TSortReadings Kept;
    SortReadingsTo = &Kept;
    SortUnits();
    UpdateStep = 300;
    CalcAbilityFlags();
    UpdateStep = 390;
    InvalidateSpecOrderCache();
    RecheckSpecOrders();
    UpdateStep = 400;
    // (The chain makes two passes itself: a GHQ relisted in the first may change what the
    // second finds.)
    UpdateCommandChain();
    UpdateStep = 580;
    InvalidateSpecOrderCache();
    UpdateStep = 600;
    CalcCommandPoints();
    UpdateStep = 610;
    // The power and the average cohesion read the same walks of the stack's cohesion abilities:
    // nothing between them changes the units or their abilities, and the commanding leader whose
    // abilities the walks hold stays unless the naming below chooses another. No unit leaves.
    TPowerMemo Memo;
    Memo.OnlyFirstUnitsLeave = true;
    TCohesionAverage Cohesion;
    PowerOf(*this, Memo, &Cohesion, &Kept);
    TSubUnit* const Walked = Leader;
    UpdateStep = 620;
    ResetCachedValues();
    UpdateStep = 650;
    if (Faction && GameWorld && Faction == GameWorld->CurrentFaction && !GameWorld->Host.Resolving &&
        !GameWorld->BackgroundHosting)
      UpdateName();
    UpdateStep = 700;
    {
      int32_t Sum = 0, N = 0;
      for (const auto& U : *this) {
        const uint64_t Lines = LinesWritten;
        int32_t Max = 0;
        for (const auto& E : *U) Max += E->MaxHits();
        if (Max <= 0) continue;  // units that carry no hits do not count
        // The unit's percentage divides by the maxima just summed, unless summing them
        // reported: then they are summed again, and reported again, as before.
        Sum += LinesWritten == Lines ? forcesrules::HitsPercentOf(*U, Max) : U->GetHitsPercent(false);
        ++N;
      }
      AvgHealthPercCache = N > 0 ? RoundHalfEven(static_cast<double>(Sum) / N) : 0;
      AvgCohesionPercCache = LeaderValid && Leader == Walked ? Cohesion.Result() : GetAvgCohesionPerc();
      SupplyLevelCache = GetSupplyLevel(0);
      CommandPenaltyCache = GetCommandPenalty();
      SpareCache = -1;
    }
    UpdateStep = 800;
    for (const auto& U : *this) U->CalcImageSuffix();
    UpdateStep = 810;
    for (const auto& U : *this) U->CheckConsistency();
    UpdateStep = 900;
    // The movement rules compute the move type and the terrain bonuses when next asked.
    if (GetKind() == 0) MoveTypeCache = -1;
    std::fill(LeaderTerrainBonus.begin(), LeaderTerrainBonus.end(), INT32_MIN);
    std::fill(GroupTerrainBonus.begin(), GroupTerrainBonus.end(), INT32_MIN);
    for (const auto& U : *this) U->ResetTerrainBonuses();
    if (Level == 3) return;

    // Level 4: the path is planned again when it no longer starts here or has become
    // impassable, and it ends where the stack is bound. A move that can no longer be made is
    // cancelled without touching a transport link (clearing one may merge this very stack
    // away in the middle of its refresh).
    UpdateStep = 1000;
    if (!Loading && Count() > 0 && Get(0)->Count() > 0) {
      if ((IsMoving() && Path.Count() == 0) ||
          (Path.Count() > 0 && Path.GetInt(0) != StartSubSpace)) {
        if (EndSubSpace == StartSubSpace)
          StopMove(false);
        else
          PathExists(EndSubSpace, true, 0, false);
      } else if (GetPathCost(true, 0, nullptr) > ImpassableCost) {
        if (!PathExists(EndSubSpace, true, 0, false)) StopMove(false);
      }
    }
    UpdateStep = 1010;
    if (!Loading && Count() > 0 && Get(0)->Count() > 0 && Path.Count() > 0) {
      const int32_t LastEntry = Path.GetInt(Path.Count() - 1);
      if (LastEntry != EndSubSpace) {
        Editing = 1;
        SetEndSubSpace(LastEntry);
        Editing = 0;
      }
    }
  } catch (const std::exception& E) {
    Editing = 0;
    Log({"TGroup.Update", UID, GetName(), "Exception caught:", E.what(), "DebugStep:", UpdateStep},
        sevCritical, true, false, 0);
  }
}

void TGroup::ResetCachedValues() {
  WeightCache = HideCache = DetectLandCache = DetectSeaCache = EvasionCache = PatrolCache = -1;
  FriendlyControlCache = HostileControlCache = -1;
  for (const auto& U : *this) U->ResetCachedValues();
}

// ---- cached values -----------------------------------------------------------------------------

int32_t TGroup::GetPower() {
  if (PowerCache == -1) CalcPower();
  return PowerCache;
}

void TGroup::CalcPower() {
  TPowerMemo Memo;
  Memo.OnlyFirstUnitsLeave = true;  // a sum over the elements
  PowerOf(*this, Memo);
}

int32_t TGroup::GetAvgCohesionPerc() {
  TPowerMemo Memo;
  return forcesrules::AverageCohesionPerc(*this, Memo);
}

int32_t forcesrules::AverageCohesionPerc(TGroup& G, TPowerMemo& Memo) {
  Memo.Renew();  // the units' elements read the same walks of the stack's abilities
  Memo.OnlyFirstUnitsLeave = true;  // and no unit leaves
  TCohesionAverage Average;
  for (const auto& U : G) Average.Add(*U, Memo);
  return Average.Result();
}

int32_t TGroup::GetMaxRange() {
  if (MaxRangeCache == -1) CalcMaxRange();
  return MaxRangeCache;
}

void TGroup::CalcMaxRange() {
  MaxRangeCache = 0;
  ListAllSubUnits();
  const bool Naval = GetKind() == 2;
  for (TSubUnit* E : AllSubUnits) {
    if (Naval && E->GetDomain() == 0) continue;
    MaxRangeCache = std::max(MaxRangeCache, E->GetRange(0));
  }
}

void TGroup::CalcMainUnitDef(int32_t Kind, bool SkipSupport) {
  int32_t* Cache = &MainDefSlot(*this, Kind);
  *Cache = -1;
  const int32_t Defs = UnitDefCount();
  if (Defs <= 0) return;
  const bool Skip = SkipSupport && CountCombatUnits(false) > 0;
  constexpr int32_t Room = 32;
  int32_t Small[Room] = {};
  std::vector<int32_t> Large;
  int32_t* Types = Small;
  if (Count() > Room) {
    Large.resize(static_cast<size_t>(Count()));
    Types = Large.data();
  }
  int32_t N = 0;
  for (const auto& U : *this) {
    if (U->UnitType < 0 || U->UnitType >= Defs || UnitKindOfDef(*U) != Kind) continue;
    if (Skip && U->IsSupportOnly()) continue;
    Types[N++] = U->UnitType;
  }
  *Cache = MostNumerousType(Types, N);
}

int32_t TGroup::GetMostNumerousUnitDef(int32_t Kind) {
  int32_t R = -1;
  if (Kind >= 0 && Kind <= 2) {
    int32_t* Cache = &MainDefSlot(*this, Kind);
    if (*Cache == -1) CalcMainUnitDef(Kind, Kind != 1);
    R = *Cache;
  }
  if (R == -1)
    Log({"TGroup.GetMostNumerousUnitDef", "Unknown Group kind"}, sevCritical, true, false, 0);
  return R;
}

void TGroup::UpdateKindText() { KindText = "#Kind#" + IntToText(GetKind()) + "#Kind#"; }

// ---- orders ------------------------------------------------------------------------------------

int64_t UnitSortKey(TUnit* Unit) {
  TPowerMemo Memo;
  return UnitSortKey(Unit, Memo);
}

int64_t UnitSortKey(TUnit* Unit, TPowerMemo& Memo) {
  if (!Unit || Unit->Count() == 0) return -1;
  if (TSubUnit* L = Unit->GetLeader()) {
    const TModel* M = L->GetModel();
    const int64_t Seniority = (M ? M->Seniority : 0) + L->SeniorityOffset;
    int64_t K = static_cast<int64_t>(L->GetLeaderRank()) * 100000000 - Seniority + 10000;
    TGroup* G = Unit->GetGroup();
    if (G && G->Leader == L && G->LeaderValid) K *= 5;
    return K;
  }
  const int32_t Domain = Unit->Get(0)->GetDomain();
  if (Domain == 2) {
    int64_t K;
    switch (Unit->GetCommonFamily()) {
      case 98: K = 90000000; break;
      case 92: K = 80000000; break;
      case 96: K = 70000000; break;
      case 93: K = 60000000; break;
      case 97: K = 50000000; break;
      case 94: K = 40000000; break;
      case 99: K = 30000000; break;
      case 100: K = 20000000; break;
      default: K = 10000000; break;
    }
    return K + static_cast<int64_t>(Unit->Get(0)->GetProtection()) * 1000 +
           Unit->GetPowerCached(Memo);
  }
  if (Domain == 1) return 0;
  return (Unit->IsCombatUnit() ? 1000000 : 500000) +
         static_cast<int64_t>(Unit->GetCmdCost()) * 10000 + Unit->GetPowerCached(Memo);
}

bool TGroup::HoldsUnitOrder(const std::vector<TUnit*>& Order) const {
  if (static_cast<size_t>(Count()) != Order.size()) return false;
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I) != Order[static_cast<size_t>(I)]) return false;
  return true;
}

void TGroup::SortUnits() {
  TSortReadings* const Kept = std::exchange(SortReadingsTo, nullptr);
  // The order the sorts started from stays while only sorts changed it.
  if (UnitsAfterSort.empty() || !HoldsUnitOrder(UnitsAfterSort)) {
    UnitsBeforeSort.clear();
    UnitsBeforeSort.reserve(static_cast<size_t>(Count()));
    for (const auto& U : *this) UnitsBeforeSort.push_back(U.get());
  }
  // A stack holds a few units: their keys and the units taken out are kept on the stack (a
  // larger one takes lists).
  struct TKeyed {
    int64_t Key;
    int32_t Place;  // where the unit stood
    int32_t First;  // where the readings of its elements' powers begin (-1: none)
  };
  constexpr int32_t Room = 16;
  TKeyed SmallKeys[Room];
  std::unique_ptr<TUnit> SmallUnits[Room];
  std::vector<TKeyed> LargeKeys;
  std::vector<std::unique_ptr<TUnit>> LargeUnits;
  const int32_t N = Count();
  TKeyed* Keyed = SmallKeys;
  std::unique_ptr<TUnit>* Taken = SmallUnits;
  if (N > Room) {
    LargeKeys.resize(static_cast<size_t>(N));
    LargeUnits.resize(static_cast<size_t>(N));
    Keyed = LargeKeys.data();
    Taken = LargeUnits.data();
  }
  // Each key is taken with the units not yet keyed still in the stack, in their order: the memo
  // walks the stack's abilities once and reads, for each key, the part of the units left. A
  // unit slot holds nothing but the unit's address: the units left move up as one block, so that
  // taking every unit out costs a copy of addresses rather than a move of each slot.
  static_assert(sizeof(std::unique_ptr<TUnit>) == sizeof(TUnit*));
  TPowerMemo Memo;
  Memo.OnlyFirstUnitsLeave = true;
  const uint64_t Lines = LinesWritten;
  if (Kept) Memo.Readings = &Kept->Readings;
  for (int32_t I = 0; I < N; ++I) {
    TUnit* U = FItems.front().get();
    const size_t Before = Kept ? Kept->Readings.Count() : 0;
    Keyed[I] = {UnitSortKey(U, Memo), I, -1};
    // A unit's power read afresh reads each of its elements once.
    if (Kept && U->Count() > 0 && Kept->Readings.Count() - Before == static_cast<size_t>(U->Count()))
      Keyed[I].First = static_cast<int32_t>(Before);
    TouchUnits();  // the slots are moved here, past the list's members
    Taken[I] = std::move(FItems.front());
    std::memmove(static_cast<void*>(FItems.data()), static_cast<const void*>(FItems.data() + 1),
                 (FItems.size() - 1) * sizeof(std::unique_ptr<TUnit>));
    // The last slot now repeats the one before it: it lets go of that unit without freeing it.
    (void)FItems.back().release();
    FItems.pop_back();
  }
  // Higher keys first, equal keys in the order they were taken.
  std::sort(Keyed, Keyed + N, [](const TKeyed& A, const TKeyed& B) {
    return A.Key > B.Key || (A.Key == B.Key && A.Place < B.Place);
  });
  for (int32_t I = 0; I < N; ++I) Add(std::move(Taken[Keyed[I].Place]));
  UnitsAfterSort.clear();
  UnitsAfterSort.reserve(static_cast<size_t>(Count()));
  for (const auto& U : *this) UnitsAfterSort.push_back(U.get());
  if (Kept && Kept->Readings.Count() > 0) {
    TSortReadings::TUnitReadings* Units = Kept->UnitsFor(N);
    for (int32_t I = 0; I < N; ++I) Units[I] = {Get(I), Get(I)->Count(), Keyed[I].First};
    // The leader the readings' walks took is the one chosen when they asked for it, which no
    // reading changes.
    Kept->Usable = LinesWritten == Lines && LeaderValid && !forcesrules::TCohesionKeep::Live() &&
                   !HoldsStackCohesionAbility(*this);
    Kept->Leader = Leader;
    Kept->Faction = Faction;
    Kept->Posture = Posture;
    Kept->Region = StartSubSpace;
    Kept->Rebuilds = forcesrules::AbilityRebuilds();
    Kept->Refreshes = RefreshesStarted;
  }
}

int32_t CompareGroupsForDisplay(const TGroup* A, const TGroup* B) {
  auto Cmp = [](int32_t X, int32_t Y) { return X < Y ? -1 : (X > Y ? 1 : 0); };
  if (int32_t C = Cmp(A->StartSubSpace, B->StartSubSpace)) return C;
  if (int32_t C = Cmp(A->StartPosY, B->StartPosY)) return C;
  if (int32_t C = Cmp(A->StartPosX, B->StartPosX)) return C;
  if (int32_t C = Cmp(B->InCS, A->InCS)) return C;
  if (int32_t C = Cmp(A->SortKey, B->SortKey)) return C;
  return Cmp(B->UID, A->UID);
}

// ---- names -------------------------------------------------------------------------------------

void TGroup::UpdateName() {
  if (Count() == 0) return;
  std::string NewName;
  TSubUnit* L = GetLeader();
  const TUnit* LU = L ? GetLeaderUnit() : nullptr;
  const TUnitDef* LeaderDef = LU ? LU->GetUnitDef() : nullptr;
  const TFactionDef* Own = GetFactionDefOfGroup();
  if (IsGHQ()) {
    NewName = GetGHQName();
  } else if (!IsHQ() && LeaderDef && !LeaderDef->ArmyNames.empty()) {
    NewName = LeaderDef->ArmyNames;
  } else if (!IsHQ() && L && Own && !Own->LeaderForce.empty()) {
    const TFactionDef* Nation = GetNationDef();
    const TModel* M = L->GetModel();
    NewName = FillPlaceholders(Nation ? Nation->LeaderForce : Own->LeaderForce,
                               {M ? M->ShortName : std::string()});
  } else if (IsHQ() || Count() > 1) {
    NewName = Name;
    if (Faction) Faction->MakeGroupName(this, false, NewName);
  } else {
    NewName = Get(0)->GetName();
  }
  SetName(NewName);
  if (!GameWorld || !GameWorld->BackgroundHosting) SplitNameForLabel();
}

const TFactionDef* TGroup::GetNationDef() {
  const TFactionDef* Own = GetFactionDefOfGroup();
  if (Count() == 0) return Own;
  if (NationDefCache) return NationDefCache;
  std::string Tag;
  const TUnitDef* D = Get(0)->GetUnitDef();
  if (D && Own && D->NationTag != Own->FactionTag) {
    if (Own->NativeTag.find(D->NationTag) != std::string::npos) {
      Tag = D->NationTag;
    } else {
      const int32_t N = CountFields(D->OverrideTag, '|');
      for (int32_t I = 1; I <= N && Tag.empty(); ++I) {
        const std::string Override = GetWord(D->OverrideTag, I, '|', false);
        if (!Override.empty() && Own->NativeTag.find(Override) != std::string::npos) Tag = Override;
      }
    }
  }
  const TFactionDef* ByTag = FactionDefs && !Tag.empty() ? FactionDefs->GetByTag(Tag) : nullptr;
  NationDefCache = ByTag ? ByTag : Own;
  return NationDefCache;
}

uint64_t UnitAbilityTypeFlags(TUnit& U, int32_t Terrain, int32_t Types, std::vector<bool>& Flags) {
  uint64_t Bits = 0;
  Flags.assign(static_cast<size_t>(std::max(0, Types)), false);
  // The stack abilities of the types asked, grouped by type, each type's in element order and,
  // within an element, in the order of its list: the order in which the element's list of that
  // type gives them.
  struct TTyped {
    int32_t Type;
    TSubUnit* Element;
    TAbiSubU* Ability;
  };
  thread_local std::vector<TTyped> Typed;
  thread_local std::vector<TAbiSubU*> Own, Kept;
  Typed.clear();
  for (const auto& E : U)
    for (const auto& A : E->Abilities) {
      const TAbiDef* D = A->Definition;
      if (D && D->Appliance == 2 && D->Kind >= 0 && D->Kind < Types) Typed.push_back({D->Kind, E.get(), A.get()});
    }
  // A unit holds a few such abilities: an insertion sort keeps equal types in their order without
  // the buffer a stable sort allocates on every call.
  constexpr size_t FewTyped = 32;
  if (Typed.size() > FewTyped) {
    std::stable_sort(Typed.begin(), Typed.end(), [](const TTyped& A, const TTyped& B) { return A.Type < B.Type; });
  } else {
    for (size_t I = 1; I < Typed.size(); ++I) {
      const TTyped T = Typed[I];
      size_t J = I;
      for (; J > 0 && Typed[J - 1].Type > T.Type; --J) Typed[J] = Typed[J - 1];
      Typed[J] = T;
    }
  }
  for (size_t I = 0; I < Typed.size();) {
    const int32_t Type = Typed[I].Type;
    Kept.clear();
    // Element by element as the lists would be taken, until one keeps an ability; an element
    // without an ability of the type lists none and keeps none.
    while (I < Typed.size() && Typed[I].Type == Type && Kept.empty()) {
      TSubUnit* E = Typed[I].Element;
      Own.clear();
      TUnit* Of = nullptr;
      bool Looked = false;
      for (; I < Typed.size() && Typed[I].Type == Type && Typed[I].Element == E; ++I) {
        // The list's own reading of a stack ability (never weakened away from home).
        TAbiSubU* A = Typed[I].Ability;
        A->EffLevel = E->GetAbilityLevel(*A);
        A->EffValue2 = E->GetAbilityValue2(*A);
        if (A->EffLevel <= 0) continue;
        if (!Looked) {
          Of = E->GetUnit();
          Looked = true;
        }
        const int32_t Active = A->Definition->GetParam(30);
        if (Of && ((Active == 1 && Of->Active == 0) || (Active == -1 && Of->Active == 1))) continue;
        Own.push_back(A);
      }
      forcesrules::KeepTerrainAbilities(Own, Terrain, Kept);
    }
    Flags[static_cast<size_t>(Type)] = !Kept.empty();
    if (!Kept.empty() && Type < 64) Bits |= uint64_t{1} << Type;
    while (I < Typed.size() && Typed[I].Type == Type) ++I;
  }
  return Bits;
}

void TGroup::CalcAbilityFlags() {
  // The element abilities of each type of every unit (their terrain matched), and the
  // commanding leader's.
  std::vector<TAbiSubU*> Kept;
  const int32_t Terrain = forcesrules::RegionTerrain(StartSubSpace);
  std::fill(HasAbilityOfType.begin(), HasAbilityOfType.end(), false);
  static_assert(AbilityTypeCount <= 64, "the types joined in one word");
  uint64_t Any = 0;
  for (const auto& U : *this) Any |= UnitAbilityTypeFlags(*U, Terrain, AbilityTypeCount, U->AbilityTypeFlags);
  for (int32_t T = 0; Any != 0 && T < AbilityTypeCount; ++T)
    if ((Any >> T & 1u) != 0) HasAbilityOfType[static_cast<size_t>(T)] = true;
  // The commanding leader's list of a type holds none unless the leader has an ability of that
  // type and scope: those types alone are asked (asking for another reads and changes nothing).
  // The leader is looked up where the first list would look it up.
  uint32_t LeaderTypes = 0;
  bool Looked = false;
  for (int32_t T = 0; T < AbilityTypeCount; ++T) {
    if (HasAbilityOfType[static_cast<size_t>(T)]) continue;
    if (!Looked) {
      Looked = true;
      if (TSubUnit* L = GetLeader())
        for (const auto& A : L->Abilities) {
          const TAbiDef* D = A->Definition;
          if (D && D->Appliance == 3 && D->Kind >= 0 && D->Kind < AbilityTypeCount) LeaderTypes |= 1u << D->Kind;
        }
    }
    if ((LeaderTypes >> T & 1u) != 0 && GetLeaderAbilities(T, Kept, nullptr) > 0)
      HasAbilityOfType[static_cast<size_t>(T)] = true;
  }
}

namespace {
// The width in the labels' font (font "6"), the font looked up as GetTextWidth looks it up.
int32_t LabelTextWidth(const std::string& Text) {
  const TFontMetrics* Font = GetFont(6);
  return Font ? Font->TextWidth(Text) : 0;
}
// The blank-separated words of Text as spans, in order.
void WordSpans(const std::string& Text, std::vector<std::pair<size_t, size_t>>& Spans) {
  Spans.clear();
  size_t I = 0;
  while (I < Text.size()) {
    while (I < Text.size() && Text[I] == ' ') ++I;
    size_t J = I;
    while (J < Text.size() && Text[J] != ' ') ++J;
    if (J > I) Spans.emplace_back(I, J - I);
    I = J;
  }
}
}  // namespace

void SplitLabelLines(const std::string& Name, int32_t Width,
                     int32_t (*Measure)(const std::string&), std::string& Line1,
                     std::string& Line2) {
  Line1 = Name;
  Line2.clear();
  const bool Fits = Measure(Line1) <= Width - 5;
  if (!Fits) {
    // Stacks are renamed at every change of their units: the words and the trial lines are
    // spans and buffers kept between calls instead of strings made for each.
    thread_local std::vector<std::pair<size_t, size_t>> W;
    thread_local std::string Word, Trial;
    WordSpans(Name, W);
    auto WordAt = [&](size_t I) -> const std::string& {
      Word.assign(Name, W[I].first, W[I].second);
      return Word;
    };
    if (W.size() == 2 && Measure(WordAt(0)) < Width - 5 && Measure(WordAt(1)) < Width - 5) {
      Line1.assign(Name, W[0].first, W[0].second);
      Line2.assign(Name, W[1].first, W[1].second);
    } else {
      Line1.clear();
      for (size_t I = 0; I < W.size(); ++I) {
        Trial.assign(Line1).append(1, ' ').append(Name, W[I].first, W[I].second);
        if (Measure(Trial) >= Width - 4) {
          for (size_t K = I; K < W.size(); ++K) Line2.append(1, ' ').append(Name, W[K].first, W[K].second);
          break;
        }
        Line1.swap(Trial);
      }
    }
  }
  for (std::string* L : {&Line1, &Line2}) {
    const size_t Before = L->size();
    TrimInPlace(*L);
    // A name that fits with nothing to trim is not measured again (a stack's name mostly is).
    const bool Measured = Fits && L == &Line1 && Before == L->size();
    while (!Measured && !L->empty() && Measure(*L) > Width - 5) L->pop_back();
  }
}

void TGroup::SplitNameForLabel() {
  int32_t Width = GameWorld ? GameWorld->LabelWidth : 80;
  if (Language == 4) Width -= 3;
  // The name as GetName() gives it, uncopied.
  SplitLabelLines(PlayerName.empty() ? Name : PlayerName, Width, LabelTextWidth, LabelLine1, LabelLine2);
}
