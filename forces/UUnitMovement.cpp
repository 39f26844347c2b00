// Unit movement costs: what a step between two adjacent regions costs a unit, whether it may
// enter a region, its path search over the faction's path finder, the cache of step costs
// kept while a turn is resolved, the element that sets the unit's pace and the unit's
// movement-ability bonus per terrain.
#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/UPathFinder.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace moverules;

namespace {

// The AI's power test of a landing or a crossing: Impassable below the opposing power, else
// the cost multiplied while the stack is weaker than two or three times it.
int32_t PowerTest(int32_t Cost, int32_t P, int32_t V, int32_t Twice, int32_t Thrice) {
  if (P < V) return Impassable;
  if (P < 2 * V) return std::min(Cost * Twice, Impassable);
  if (P < 3 * V) return std::min(Cost * Thrice, Impassable);
  return Cost;
}

// What entering a land region costs the unit under one pace kit whose costs hang on the region
// entered alone (a non-zero TStepKit::CostMark), for steps from land without a crossing: all
// such steps into a region cost the same, and a search asks it again from every neighbour that
// closes before the region. Kept by region under the kit's mark, so that a new kit forgets the
// last one's without clearing the table.
struct TKeptEntry {
  uint32_t Mark = 0;
  bool Threat = false;  // the computer player's threat test refused the region
  int32_t Cost = 0;     // GetMoveCost's answer
  int32_t Reason = 0;   // the stack's block reason as the step left it, when Wrote
  bool Wrote = false;
};

thread_local std::vector<TKeptEntry> KeptEntries;
thread_local uint32_t KeptLastMark = 0;  // the latest mark met: marks only grow, unless they wrap

// The table for a kit's mark, emptied when the marks have wrapped (an old entry could carry a
// new mark then). A kit kept under a cost hold comes back with a mark a little below the
// latest: only a mark far below it shows a wrap.
std::vector<TKeptEntry>& KeptTable(uint32_t Mark, size_t Regions) {
  if (Mark < KeptLastMark && KeptLastMark - Mark > (1u << 31)) {
    std::fill(KeptEntries.begin(), KeptEntries.end(), TKeptEntry{});
    KeptLastMark = Mark;
  }
  if (Mark > KeptLastMark) KeptLastMark = Mark;
  if (KeptEntries.size() < Regions) KeptEntries.resize(Regions);
  return KeptEntries;
}

// The pace element and kit of each unit whose scope ended under the latest cost hold: nothing
// a step's cost reads changes while a hold lives, so the unit's next scope under it takes them
// (and with the kit's mark the step costs kept under it) instead of reading them anew. A pick
// runs several searches and path costings of the same units.
struct THeldPace {
  const TUnit* Unit = nullptr;
  TSubUnit* Element = nullptr;
  TStepKit Kit;
};

struct THeldPaces {
  uint64_t Hold = 0;
  std::vector<THeldPace> Units;
};

thread_local THeldPaces HeldPaces;
constexpr size_t HeldPaceLimit = 64;

// The cost hold on the path finder the unit's searches use; 0 without one.
uint64_t HoldOf(const TUnit& U) {
  const TGroup* G = U.GetGroup();
  const TFaction* F = G ? G->GetFaction() : U.GetFaction();
  const TPathFinder* Finder = F ? F->PathFinder.get() : nullptr;
  return Finder ? Finder->HoldId() : 0;
}

THeldPace* HeldPaceOf(const TUnit& U, uint64_t Hold) {
  if (Hold == 0 || HeldPaces.Hold != Hold) return nullptr;
  for (THeldPace& P : HeldPaces.Units)
    if (P.Unit == &U) return &P;
  return nullptr;
}

// A block reason no step writes: it shows whether a step wrote one.
constexpr int32_t ReasonUnset = INT32_MIN;

}  // namespace

int32_t TUnit::GetMoveCost(int32_t Origin, int32_t Destination, bool UseCrossing) {
  const int64_t Key = MoveCostKey(Origin, Destination);
  if (const int32_t* Kept = MoveCostCache.find(Key)) return *Kept;
  int32_t Result = Impassable;
  MoveStep = 0;
  const auto Done = [&]() {
    // Should a nested ask have kept this step meanwhile, its answer stays.
    if (GameWorld && GameWorld->Host.Resolving) MoveCostCache.emplace(Key, Result);
    return Result;
  };
  if (Count() == 0) {
    Log({"TUnit.GetMoveCost(1)", "Unit (UID, Name):", UID, GetName(), "no SU in unit"},
        sevWarning);
    return Done();
  }
  TGroup* G = Group;
  if (!G) {
    Log({"TUnit.GetMoveCost(2)", "Unit (UID, Name):", UID, GetName(), "has no parent group"},
        sevCritical);
    return Done();
  }
  try {
    // Nothing a step's cost asks changes the stack's units: its kind holds for the whole ask.
    const int32_t GroupKind = G->GetKind();
    const bool NavalStack = GroupKind == 2;
    if (NavalStack && Get(Count() - 1)->GetKind() == 0) {
      Result = 1;  // a land unit carried by its fleet
      return Done();
    }
    // A stack linked to none is in link state 1 or 2.
    if (G->LinkedGroupUID != -1) {
      const int32_t Link = G->GetLinkState();
      if (Link == 5 || Link == 6) {
        Result = LoadDays();
        return Done();
      }
    }
    if (IsEntryBlocked(Destination, PaceKept ? &PaceKit : nullptr)) return Done();
    Result = 1;
    MoveStep = 10;
    const TTerrainDef* Crossing = UseCrossing ? CrossingOf(Origin, Destination) : nullptr;
    TSubUnit* Mover = PaceKept ? PaceElement : GetMoveSubUnit();
    MoveStep = 20;
    if (!Mover) {
      Result = Impassable;
      return Done();
    }
    Mover->SetUnitRef(this);
    const TStepKit* Kit = nullptr;
    if (PaceKept) {
      if (!PaceKit.Ready) Mover->ReadStepKit(PaceKit);
      if (PaceKit.Usable) Kit = &PaceKit;
    }
    int32_t Cost = Mover->GetMoveCost(Destination, Origin, Kit);
    MoveStep = 30;
    const TWorld::TAIMoveState* AI = GameWorld ? &GameWorld->AIMove : nullptr;
    // The stack's faction is read only by the computer player's power tests.
    const bool AILand = AI && AI->Running && GroupKind == 0;
    if (AILand && !IsLand(Origin) && IsLand(Destination)) {
      const TRegion* V = ViewOf(G->GetFaction(), Destination);
      if (V) Cost = PowerTest(Cost, G->GetPower(), V->AIOppPower, 5, 3);
    }
    MoveStep = 40;
    if (Crossing) {
      int32_t X = Mover->GetCrossingCost(Crossing->UID, Origin, Destination);
      if (Cost == Impassable || X == Impassable) {
        Result = Impassable;
        G->MoveBlockReason = GetKind() == 2 ? 3 : 4;
        return Done();
      }
      if (AILand && X > 0 && X < Impassable) {
        const TRegion* V = ViewOf(G->GetFaction(), Destination);
        if (V) X = PowerTest(X, G->GetPower(), V->AIOppPower, 4, 2);
      }
      Result = std::min(Impassable, std::max(1, Cost + X));
      return Done();
    }
    MoveStep = 50;
    Result = Cost;
    if (Result == Impassable)
      G->MoveBlockReason = GetKind() == 2 && !IsLand(Destination) ? 3 : 4;
    if (Result != Impassable && NavalStack) {
      const int32_t Terrain = TerrainOf(G->StartSubSpace);
      const TTerrainDef* T = TerrainDefOf(G->StartSubSpace);
      if (T && T->Kind == 1 && G->GetTransportCapacity() < G->GetCarryWeight(Terrain))
        Result = RoundHalfEven(Result * 200.0 / 100);
    }
  } catch (const std::exception& X) {
    if (FullDebug)
      Log({"TUnit.GetMoveCost (FullDebug)", "Exception caught", UID, GetName(), "ErrorStep:",
           MoveStep, X.what()},
          sevError);
  }
  return Done();
}

bool TUnit::IsEntryBlocked(int32_t Region, const TStepKit* Kit) {
  if (Count() > 0 && Get(0)->SupplyCarrier) return false;
  if (const TRegionCmn* C = CmnOf(Region); C && C->BlockState != 0) {
    if (Group) Group->MoveBlockReason = 0;
    return true;
  }
  if ((Kit ? Kit->UnitKind : GetKind()) == 0 && !IsLand(Region) &&
      (Kit ? Kit->UnitOrder21 : Group && Group->HasSpecOrder(21))) {
    const TRegion* V = ViewOf(Group->GetFaction(), Region);
    return V && V->IsBesieged(false);
  }
  return false;
}

bool TUnit::CanReachRegion(int32_t Region, bool Flag) {
  if (IsEntryBlocked(Region)) return false;
  if (Count() == 0) return false;
  TSubUnit* Last = Get(Count() - 1);
  Last->SetUnitRef(this);
  if (Last->GetDayCost(Region, TerrainOf(Region), -1, Flag) != Impassable) return true;
  if (Last->GetKind() == 2 && GameWorld && GameWorld->RegionCmns && IsRegion(Region) &&
      GameWorld->RegionCmns->GetDockableHarbor(Last->FactionUID, Region))
    return true;
  if (Group) Group->MoveBlockReason = GetKind() == 2 && !IsLand(Region) ? 3 : 4;
  return false;
}

bool TUnit::PathExists(int32_t Origin, int32_t Destination, int32_t Mode, TIntList* Path) {
  if (!IsRegion(Destination)) {
    Log({"TUnit.PathExists", "Unit (UID, Name):", UID, GetName(),
         "Target region not found, check is really a region", Destination},
        sevCritical);
    return false;
  }
  if (!IsRegion(Origin)) {
    Log({"TUnit.PathExists", "Unit (UID, Name):", UID, GetName(),
         "Origin region not found, check is really a region", Origin},
        sevCritical);
    return false;
  }
  if (Origin == Destination) return true;
  TFaction* F = Group ? Group->GetFaction() : GetFaction();
  TPathFinder* PF = F ? F->GetPathFinder() : nullptr;
  if (!PF) return false;
  TIntList Scratch;
  TIntList& Dest = Path ? *Path : Scratch;
  // The costs depend on the unit: they are asked afresh for every search.
  PF->OnGetCost = [this](TPathNode* From, TPathNode* To) { return GetNodeCost(From, To); };
  bool Found;
  {
    const TPaceScope Pace(*this);
    const TTerrainScope Terrain;
    Found = PF->Find(Origin, Destination, Dest, true, Mode != 0);
  }
  PF->OnGetCost = nullptr;
  return Found;
}

TUnit::TPaceScope::TPaceScope(TUnit& AUnit)
    : Unit(AUnit), Was(AUnit.PaceElement), WasSet(AUnit.PaceKept), WasKit(AUnit.PaceKit) {
  // Without elements GetMoveCost stops before it asks, and asking would report the unit.
  if (Unit.Count() == 0) return;
  if (const THeldPace* P = HeldPaceOf(Unit, HoldOf(Unit))) {
    Unit.PaceElement = P->Element;
    Unit.PaceKept = true;
    Unit.PaceKit = P->Kit;
    return;
  }
  Unit.PaceElement = Unit.GetMoveSubUnit();
  Unit.PaceKept = true;
  // The element's part waits for the first step, which sets the element's unit first.
  TStepKit& Kit = Unit.PaceKit;
  Kit = TStepKit{};
  Kit.UnitKind = Unit.GetKind();
  Kit.UnitOrder21 = Unit.Group && Unit.Group->HasSpecOrder(21);
}

TUnit::TPaceScope::~TPaceScope() {
  // A kit read without a failure is kept for the unit's next scope under the same hold.
  if (Unit.PaceKept && Unit.PaceKit.Ready && Unit.PaceKit.Usable)
    if (const uint64_t Hold = HoldOf(Unit); Hold != 0) {
      if (HeldPaces.Hold != Hold) {
        HeldPaces.Units.clear();
        HeldPaces.Hold = Hold;
      }
      THeldPace* P = HeldPaceOf(Unit, Hold);
      if (!P && HeldPaces.Units.size() < HeldPaceLimit) P = &HeldPaces.Units.emplace_back();
      if (P) *P = {&Unit, Unit.PaceElement, Unit.PaceKit};
    }
  Unit.PaceElement = Was;
  Unit.PaceKept = WasSet;
  Unit.PaceKit = WasKit;
}

int32_t TUnit::GetNodeCost(TPathNode* From, TPathNode* To) {
  const int32_t A = From->UID, B = To->UID;
  const TWorld::TAIMoveState* AI = GameWorld ? &GameWorld->AIMove : nullptr;
  // The stack's faction is read only where a rule below weighs it.
  if (AI && AI->Running && B != AI->CostRegion && B != StartSubSpace && Group) {
    if (IsLand(B)) {
      // Whether this step costs what every step into B from land without a crossing costs
      // under the kit: then the first one's answer serves the others. A step cost the host
      // keeps is read from there, as GetMoveCost reads it; only a cost reckoned afresh is kept
      // here, and only where reckoning it reports nothing (the kit's promise, for a region
      // whose terrain is of the list).
      const bool Hosting = GameWorld && GameWorld->Host.Resolving;
      TKeptEntry* Kept = nullptr;
      if (PaceKept && PaceKit.CostMark != 0 && !FullDebug && IsLand(A) && !(Hosting && MoveCostCache.find(MoveCostKey(A, B)))) {
        const TRegionDefs* M = Map();
        if (M && B < M->Count() && !CrossingOf(A, B)) {
          Kept = &KeptTable(PaceKit.CostMark, static_cast<size_t>(M->Count()))[static_cast<size_t>(B)];
          if (Kept->Mark == PaceKit.CostMark) {
            if (Kept->Threat) return Impassable;
            if (Kept->Wrote) Group->MoveBlockReason = Kept->Reason;
            if (Hosting) MoveCostCache.emplace(MoveCostKey(A, B), Kept->Cost);
            return Kept->Cost;
          }
          const int32_t T = TerrainOf(B);
          if (!TerrainDefs || T < 0 || T >= TerrainDefs->Count()) Kept = nullptr;
        }
      }
      const TRegion* V = ViewOf(Group->GetFaction(), B);
      if (V && Group->GetPower() < V->AIThreat - V->AIOwnPower) {
        if (Kept) *Kept = {PaceKit.CostMark, true, Impassable, 0, false};
        return Impassable;
      }
      if (!Kept) return GetMoveCost(A, B, true);
      const int32_t Was = Group->MoveBlockReason;
      Group->MoveBlockReason = ReasonUnset;
      const int32_t Cost = GetMoveCost(A, B, true);
      const bool Wrote = Group->MoveBlockReason != ReasonUnset;
      if (!Wrote) Group->MoveBlockReason = Was;
      *Kept = {PaceKit.CostMark, false, Cost, Group->MoveBlockReason, Wrote};
      return Cost;
    }
    if (!AI->SeaPlanning && Count() > 0 && (Group->GetKind() == 2 || Group->HasSpecOrder(21))) {
      const TRegion* V = ViewOf(Group->GetFaction(), B);
      if (V && Group->GetPower() < V->AIOppPower) return Impassable;
      return GetMoveCost(A, B, true);
    }
  }
  if (TFaction* F = Count() > 0 && Get(0)->SupplyCarrier && Group ? Group->GetFaction() : nullptr) {
    if (FullDebug && F->TraceRegionCount() <= B) {
      F->CalcSupplyTraceRegions();
      Log({"TUnit.GetNodeCost", "Erroneous logic in Supply pathfinding."}, sevError);
    }
    return F->IsTraceRegion(B) ? GetMoveCost(A, B, true) : Impassable;
  }
  return GetMoveCost(A, B, true);
}

bool TUnit::GoalCostsAsPassage(int32_t Region, bool AIRunning, bool SeaPlanning) {
  // The computer player's tests below are those GetNodeCost passes over for its goal.
  if (!AIRunning || !Group || Region == StartSubSpace) return true;
  // A supply carrier's goal is held to the trace regions, a region passed on land is not.
  if (Count() > 0 && Get(0)->SupplyCarrier) return false;
  TFaction* F = Group->GetFaction();
  const TRegion* V = F && IsRegion(Region) ? F->Regions.Fetch(Region, false) : nullptr;
  // Passing through would make the view.
  if (!V) return false;
  if (IsLand(Region)) return Group->GetPower() >= V->AIThreat - V->AIOwnPower;
  if (!SeaPlanning && Count() > 0 && (Group->GetKind() == 2 || Group->HasSpecOrder(21)))
    return Group->GetPower() >= V->AIOppPower;
  return true;
}

TSubUnit* TUnit::GetMoveSubUnit() const {
  if (Count() == 0) {
    Log({"TUnit.GetMoveSubUnit", "no SU in unit", UID, GetName()}, sevError);
    return nullptr;
  }
  // The slowest element, a support element among the slowest (the last one listed). What is
  // read of an element hangs on its model and rank offset alone: a unit's elements come in runs
  // of one model, and each run reads it once. A path search asks this of every unit it costs.
  TSubUnit* Best = nullptr;
  int32_t BestRatio = 0;
  const TSubUnit* Run = nullptr;
  bool LeaderOnly = false, Support = false;
  int32_t Ratio = 0;
  for (const auto& E : *this) {
    if (!Run || E->ModelUID != Run->ModelUID || E->RankOffset != Run->RankOffset) {
      Run = E.get();
      LeaderOnly = E->IsLeaderOnly();
      if (!LeaderOnly) {
        Ratio = E->GetMoveRatio();
        Support = E->IsSupport();
      }
    }
    if (LeaderOnly) continue;
    if (!Best || Ratio < BestRatio || (Ratio == BestRatio && Support)) {
      Best = E.get();
      BestRatio = Ratio;
    }
  }
  return Best ? Best : Get(0);
}

int32_t TUnit::GetMinMoveRatio() const {
  if (IsUnderConstruction()) return 0;
  // An element's ratio is its model's: a run of one model reads it once.
  int32_t M = 100, Model = 0;
  bool Read = false;
  for (const auto& E : *this) {
    if (Read && E->ModelUID == Model) continue;
    Read = true;
    Model = E->ModelUID;
    M = std::min(M, E->GetMoveRatio());
  }
  return M;
}

int32_t TUnit::GetMoveType() const {
  const TSubUnit* E = GetMoveSubUnit();
  const TModel* M = E ? E->GetModel() : nullptr;
  return M ? M->MoveType : 0;
}

int32_t TUnit::GetTerrainMoveBonus(int32_t TerrainType) {
  if (TerrainType < 0) return 0;
  if (static_cast<size_t>(TerrainType) >= TerrainMoveBonus.size())
    TerrainMoveBonus.resize(static_cast<size_t>(TerrainType) + 1, INT32_MIN);
  int32_t& Entry = TerrainMoveBonus[static_cast<size_t>(TerrainType)];
  if (Entry == INT32_MIN) Entry = CalcTerrainMoveBonus(TerrainType);
  return Entry;
}

int32_t TUnit::CalcTerrainMoveBonus(int32_t TerrainType) {
  // The best movement ability of each ability family among the elements.
  struct TBest {
    bool Set = false;
    int32_t Level = 0, Value = 0;
  };
  std::array<TBest, AbiFamilyCount> Table{};
  for (const auto& E : *this) {
    const TAbiSubU* A = E->GetBestAbility(1, 1);
    if (!A || !A->Definition || !A->Definition->MatchesTerrain(TerrainType)) continue;
    const int32_t Fam = std::clamp(A->Definition->Family, 0, AbiFamilyCount - 1);
    TBest& B = Table[static_cast<size_t>(Fam)];
    if (!B.Set || B.Level < A->EffLevel) B = {true, A->EffLevel, A->Definition->GetParam(0)};
  }
  int32_t Sum = 0;
  for (const TBest& B : Table)
    if (B.Set) Sum += B.Value + (B.Level - 1) * 5;
  return Sum;
}

void TUnit::ResetMovePoints() {
  MovePoints = 0;
  MoveTarget = -1;
  PrevMovePoints = 0;
  PrevMoveTarget = -1;
}

void TUnit::StoreMovePoints() {
  SavedMovePoints = MovePoints;
  SavedMoveTarget = MoveTarget;
}

void TUnit::RestoreMovePoints() {
  MovePoints = SavedMovePoints;
  MoveTarget = SavedMoveTarget;
}
