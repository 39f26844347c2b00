// Paths and movement costs of a stack: planning its path with the faction's path finder,
// the cost of a step and of a whole path, the land move class that stands for the stack,
// the next region of the path, and stopping or shortening a move.
#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/UPathFinder.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

using namespace moverules;

namespace {

constexpr int32_t MoveClassCount = 13;

int32_t MainMap() { return GameWorld ? GameWorld->MainMapUID : 0; }

// Tells the faction's path finder whose costs its searches ask while it lives: under a hold,
// the searches of one unit keep each other's costs.
class TCostKeyScope {
public:
  TCostKeyScope(TPathFinder* Finder, int32_t Key) : FFinder(Finder) {
    if (FFinder) FFinder->CostKey = Key;
  }
  ~TCostKeyScope() {
    if (FFinder) FFinder->CostKey = -1;
  }
  TCostKeyScope(const TCostKeyScope&) = delete;
  TCostKeyScope& operator=(const TCostKeyScope&) = delete;

private:
  TPathFinder* FFinder;
};

int32_t& CacheEntry(std::vector<int32_t>& Cache, int32_t Terrain) {
  if (static_cast<size_t>(Terrain) >= Cache.size())
    Cache.resize(static_cast<size_t>(Terrain) + 1, INT32_MIN);
  return Cache[static_cast<size_t>(Terrain)];
}

}  // namespace

bool TGroup::CanEnterRegion(int32_t Region, bool AllowTransport) {
  for (const auto& U : *this) {
    if (U->CanReachRegion(Region, AllowTransport)) continue;
    if (AllowTransport && LinkedGroupUID != -1)
      return CanCarryOver(Region, nullptr, GetLinkedGroup());
    return false;
  }
  return true;
}

int32_t TGroup::GetStepCost(int32_t AMap, int32_t From, int32_t To) {
  MoveBlockReason = -1;
  if (AMap != MainMap()) {
    Log({"TGroup.GetMoveCost", "Group (UID, Name):", UID, GetName(),
         "Can only handle main map as of now, GameSpace UID:", AMap},
        sevCritical);
    return Impassable;
  }
  if (!IsRegion(From)) {
    Log({"TGroup.GetMoveCost", "Group (UID, Name):", UID, GetName(),
         "Source region not found, check is really a region", From},
        sevCritical);
    return Impassable;
  }
  if (!IsRegion(To)) {
    Log({"TGroup.GetMoveCost", "Group (UID, Name):", UID, GetName(),
         "Target region not found, check is really a region", To},
        sevCritical);
    return Impassable;
  }
  // Under a cost hold the searches of a pick cost the same steps again and again.
  const TFaction* Faction = GetFaction();
  const TPathFinder* Finder = Faction ? Faction->PathFinder.get() : nullptr;
  const uint64_t Hold = Finder ? Finder->HoldId() : 0;
  if (Hold != 0) {
    if (StepCostsHold != Hold) {
      HeldStepCosts.clear();
      StepCostsHold = Hold;
    }
    for (const THeldStepCost& S : HeldStepCosts)
      if (S.From == From && S.To == To) {
        MoveBlockReason = S.Reason;
        return S.Cost;
      }
  }
  int32_t Result = 0;
  for (const auto& U : *this) {
    if (U->Count() == 0) continue;
    Result = std::max(Result, U->GetMoveCost(From, To, true));
    if (Result >= Impassable) {
      Result = Impassable;
      break;
    }
  }
  // A path is costed a few steps at a time: a short list, searched from the front, serves.
  constexpr size_t HeldStepLimit = 64;
  if (Hold != 0 && HeldStepCosts.size() < HeldStepLimit) HeldStepCosts.push_back({From, To, Result, MoveBlockReason});
  return Result;
}

int32_t TGroup::GetMoveCost(int32_t To, bool Flag) {
  MoveBlockReason = -1;
  if (!IsRegion(To)) {
    Log({"TGroup.GetMoveCost", "Group (UID, Name):", UID, GetName(),
         "Target region not found, check is really a region", To},
        sevCritical);
    return Impassable;
  }
  const bool Naval = GetKind() == 2;
  int32_t Result = 0;
  for (const auto& U : *this) {
    if (U->Count() == 0 || (Naval && U->GetKind() == 0)) continue;
    Result = std::max(Result, U->GetMoveCost(StartSubSpace, To, Flag));
    if (Result >= Impassable) return Impassable;
  }
  return Result;
}

int32_t TGroup::GetPathCost(bool Whole, int32_t Steps, const TIntList* APath) {
  const TIntList& P = APath ? *APath : Path;
  if (Whole) Steps = P.Count() - 1;
  // Nothing a step's cost reads changes a unit while the path is costed: over two steps or
  // more, each unit keeps the element that sets its pace, and what its steps read, for all.
  // Shorter paths, most of those costed, make no list: even an empty one allocates.
  std::optional<std::deque<TUnit::TPaceScope>> Paces;
  if (std::min(Steps, P.Count() - 1) >= 2) {
    Paces.emplace();
    for (const auto& U : *this) Paces->emplace_back(*U);
  }
  int32_t Sum = 0;
  const int32_t Unload = GetRgnToBeUnloaded(false);
  const int32_t Load = GetRgnToBeLoaded(false);
  for (int32_t I = 1; I <= Steps && I < P.Count(); ++I) {
    if (I == 1 && P.GetInt(0) != StartSubSpace) {
      Log({"TGroup.GetPathCost",
           "The start region is not listed as the first region in the path, for group (UID/Name)",
           UID, GetName()},
          sevCritical);
      return Sum;
    }
    const int32_t To = P.GetInt(I);
    if (To == Unload && Unload != -1)
      Sum += GetUnloadDays();
    else if (To == Load && Load != -1)
      Sum += GetLoadDays();
    else
      Sum += GetStepCost(MainMap(), P.GetInt(I - 1), To);
    if (I == 1) {
      bool AllAimed = Count() > 0;
      for (const auto& U : *this)
        if (U->MoveTarget != To) AllAimed = false;
      if (AllAimed) Sum -= GetMaxUnitProgress();
      Sum = std::max(1, Sum);
    }
  }
  return Sum;
}

int32_t TGroup::RankLandMoveClass(int32_t Class) {
  switch (Class) {
    case 0: return 0;
    case 1: case 11: return 1;
    case 2: case 13: return 4;
    case 3: return 5;
    case 5: return 3;
    case 6: case 12: return 6;
    default: return 2;
  }
}

int32_t TGroup::RankNavalMoveClass(int32_t Class) {
  switch (Class) {
    case 8: return 0;
    case 10: return 1;
    case 7: return 2;
    default: return 3;
  }
}

int32_t TGroup::GetMoveType() {
  if (GetKind() == 2) {
    if (FullDebug)
      Log({"TGroup.GetMoveType", UID, GetName(),
           "the function should only be called for land groups."},
          sevError);
    return 0;
  }
  int32_t BestRank = 0, Class = 0;
  for (int32_t Pass = 0; Pass < 2 && Class == 0; ++Pass) {
    for (const auto& U : *this) {
      if (U->Count() == 0 || U->IsLeaderOnly() != (Pass == 1)) continue;
      const int32_t C = U->GetMoveType();
      if (RankLandMoveClass(C) > BestRank) {
        BestRank = RankLandMoveClass(C);
        Class = C;
      }
    }
  }
  return Class;
}

bool TGroup::PathExists(int32_t Destination, bool Replace, int32_t Mode, bool Force) {
  int32_t Step = 0;
  try {
    if (Count() == 0) return true;
    if (!Force && Destination == StartSubSpace) {
      StopMove(true);
      return true;
    }
    Step = 10;
    bool Flags[MoveClassCount] = {};
    CandidatePath.Clear();
    BestPath.Clear();
    int32_t Origin = StartSubSpace;
    if (!Replace && Path.Count() > 0) Origin = Path.GetInt(Path.Count() - 1);
    Step = 20;
    const bool Naval = GetKind() == 2;
    const TFaction* Faction = GetFaction();
    TPathFinder* Finder = Faction ? Faction->PathFinder.get() : nullptr;
    // The planners of the last search serve while the same cost hold lives: nothing a unit's
    // pace or class reads changes under it.
    const uint64_t Hold = Finder ? Finder->HoldId() : 0;
    const bool Planned = Hold != 0 && PlannersHold == Hold && !PathfinderUnits.empty() &&
                         PathfinderClasses.size() == PathfinderUnits.size();
    if (!Planned) {
      PathfinderUnits.clear();
      PathfinderClasses.clear();
      PlannersHold = Hold;
      if (!Naval && MoveTypeCache == -1) MoveTypeCache = GetMoveType();
      Step = 30;
      if (Naval) {
        for (const auto& U : *this)
          if (U->Count() > 0 && U->GetKind() == 2) {
            const int32_t C = U->GetMoveType();
            if (C >= 0 && C < MoveClassCount) Flags[C] = true;
          }
      } else if (MoveTypeCache >= 0 && MoveTypeCache < MoveClassCount) {
        Flags[MoveTypeCache] = true;
      }
      Step = 40;
      // One search per move class: the slowest unit of the class plans for it. Beside each
      // planner its move class, known when it was chosen for it (-1: to be asked).
      for (int32_t C = 0; C < MoveClassCount; ++C) {
        if (!Flags[C]) continue;
        TUnit* Best = nullptr;
        int32_t BestRatio = 0;  // Best's, read once
        for (const auto& U : *this) {
          if (U->Count() == 0 || U->IsLeaderOnly()) continue;
          if (Naval && U->GetKind() == 0) continue;
          // A unit no slower than the planner found cannot take its place: its class, which
          // costs a walk of its elements, is asked only of a unit that could.
          const int32_t Ratio = U->GetMinMoveRatio();
          if (Best && Ratio >= BestRatio) continue;
          if (U->GetMoveType() != C) continue;
          Best = U.get();
          BestRatio = Ratio;
        }
        PathfinderClasses.push_back(Best ? C : -1);
        PathfinderUnits.push_back(Best ? Best : Get(0));
      }
      if (PathfinderUnits.empty()) {
        PathfinderClasses.push_back(-1);
        PathfinderUnits.push_back(Get(0));
      }
    }
    const std::vector<int32_t>& Classes = PathfinderClasses;
    Step = 50;
    int32_t BestRank = 4;
    // The path kept: the last search's stays where it was found, no search coming after it.
    const TIntList* Kept = &BestPath;
    for (size_t I = 0; I < PathfinderUnits.size(); ++I) {
      TUnit* U = PathfinderUnits[I];
      CandidatePath.Clear();
      bool Found;
      {
        // A unit without elements reports every step it is asked for: it keeps no costs.
        const TCostKeyScope Key(Finder, U->Count() > 0 ? U->UID : -1);
        Found = U->PathExists(Origin, Destination, Mode, &CandidatePath);
      }
      if (!Found) {
        if (Replace) Path.Clear();
        return false;
      }
      // A search changes no unit: the class it was chosen for is still its own.
      const int32_t Rank = RankNavalMoveClass(Classes[I] >= 0 ? Classes[I] : U->GetMoveType());
      const bool Better = U->GetKind() == 2 && Rank <= BestRank;
      if (Better) BestRank = Rank;
      if (Better || BestRank == 4) {
        if (I + 1 < PathfinderUnits.size()) {
          BestPath.CopyFrom(CandidatePath);
          Kept = &BestPath;
        } else {
          Kept = &CandidatePath;
        }
      }
    }
    Step = 60;
    if (!Replace && Path.Count() > 0) {
      if (Path.Count() == 1)
        Log({"TGroup.PathExists", "Erroneous logic, path with only one region listed"},
            sevCritical);
      for (int32_t I = 1; I < Kept->Count(); ++I) Path.AddInt(Kept->GetInt(I));
    } else {
      Path.CopyFrom(*Kept);
    }
    return true;
  } catch (const std::exception& X) {
    Log({"TGroup.PathExists", "Exception caught:", UID, GetName(), "LogStep:", Step, X.what()},
        sevCritical);
    return false;
  }
}

bool TGroup::GoalCostsAsPassage(int32_t Region, bool AIRunning, bool SeaPlanning) {
  // Any unit may be chosen to plan (the first one when none is), so every unit is asked.
  for (const auto& U : *this)
    if (!U->GoalCostsAsPassage(Region, AIRunning, SeaPlanning)) return false;
  return true;
}

int32_t TGroup::GetNextSubSpaceUID() {
  if (!IsMoving() || EndSubSpace == -1) {
    Editing = 1;
    SetEndSubSpace(StartSubSpace);
    Editing = 0;
    Path.Clear();
    Log({"TGroup.GetNextSubSpaceUID", "Call while the group is not moving"}, sevError);
    return EndSubSpace;
  }
  const int32_t N = Path.Count();
  if (N > 0 && Path.GetInt(N - 1) == EndSubSpace && Path.GetInt(0) == StartSubSpace) {
    for (int32_t I = 0; I + 1 < N; ++I)
      if (Path.GetInt(I) == StartSubSpace) return Path.GetInt(I + 1);
    Log({"TGroup.GetNextSubSpaceUID", "Erroneous logic, current position not found in the path"},
        sevError);
    Path.Clear();
    return StartSubSpace;
  }
  if (GameWorld) GameWorld->DailyStepReplanned = true;
  if (!PathExists(EndSubSpace, true, 0, false)) {
    Editing = 1;
    SetEndSubSpace(Path.Count() == 0 ? StartSubSpace : Path.GetInt(Path.Count() - 1));
    Editing = 0;
    return EndSubSpace;
  }
  // The step is taken along the new path: its region after the current one. (Answering the
  // destination would fail the caller's link test for any move of more than one step.)
  if (Path.Count() > 1 && Path.GetInt(0) == StartSubSpace) return Path.GetInt(1);
  return EndSubSpace;
}

void TGroup::TrimPathToCurrent() {
  const int32_t At = Path.IndexOf(IntToText(StartSubSpace));
  for (int32_t I = 0; I < At; ++I) Path.Delete(0);
  if (Path.Count() == 1) Path.Clear();
}

bool TGroup::StopMove(bool ClearLink) {
  if (ClearLink && LinkedGroupUID != -1 && ClearBothLinking(true)) return true;
  Editing = 1;
  EndGameSpace = StartGameSpace;
  SetEndSubSpace(StartSubSpace);
  EndPosX = StartPosX;
  EndPosY = StartPosY;
  Path.Clear();
  ClearInterceptTarget();
  Editing = 0;
  return false;
}

bool TGroup::CancelLastLeg() {
  if (Path.Count() < 2) return false;
  const int32_t State = GetLinkState();
  bool Gone = false;
  if (State == 6) {
    Gone = ClearBothLinking(true);
  } else if (State == 5 && Path.Count() == 2) {
    if (HasSpecOrder(21)) SetSpecOrder(21, false, true);
    Gone = ClearBothLinking(true);
  } else if (Path.Count() > 2) {
    Path.Delete(Path.Count() - 1);
    Editing = 1;
    SetEndSubSpace(Path.GetInt(Path.Count() - 1));
    Editing = 0;
    if (GameWorld) GameWorld->GetCoo(FactionUID, EndSubSpace, EndPosX, EndPosY, GetKind());
  } else {
    Gone = StopMove(State != 4);
  }
  if (Gone) return true;
  if (!IsMoving()) {
    const TRegion* V = pStartRegion();
    if (InCSAtLoad == 1 && V && V->GetCity()) InCS = 1;
    if (EntrenchmentAtLoad > 0) Entrenchment = EntrenchmentAtLoad;
  }
  ClearInterceptTarget();
  CalcPathStepCosts();
  return true;
}

int32_t TGroup::GetMaxUnitProgress() const {
  int32_t M = 0;
  for (const auto& U : *this) M = std::max(M, U->MovePoints);
  return M;
}

int32_t TGroup::GetTerrainType() const { return TerrainOf(StartSubSpace); }

void TGroup::ResetTerrainBonusCaches() {
  std::fill(LeaderTerrainBonus.begin(), LeaderTerrainBonus.end(), INT32_MIN);
  std::fill(GroupTerrainBonus.begin(), GroupTerrainBonus.end(), INT32_MIN);
  for (const auto& U : *this) U->ResetTerrainBonuses();
}

int32_t TGroup::GetLeaderTerrainBonus(int32_t TerrainType) {
  if (TerrainType < 0) return 0;
  int32_t& Entry = CacheEntry(LeaderTerrainBonus, TerrainType);
  if (Entry == INT32_MIN) {
    TSubUnit* L = GetLeader();
    const TAbiSubU* A = L ? L->GetTerrainAbility(3, TerrainType) : nullptr;
    Entry = A ? (A->EffLevel - 1) * 5 + A->Definition->GetParam(0) : 0;
  }
  return Entry;
}

int32_t TGroup::GetGroupTerrainBonus(int32_t TerrainType) {
  if (TerrainType < 0) return 0;
  int32_t& Entry = CacheEntry(GroupTerrainBonus, TerrainType);
  if (Entry != INT32_MIN) return Entry;
  struct TBest {
    bool Set = false;
    int32_t Level = 0, Value = 0;
  };
  std::vector<TBest> Table(AbiFamilyCount);
  std::vector<TAbiSubU*> List;
  for (const auto& U : *this)
    for (const auto& E : *U) {
      E->GetAbilities(2, 1, &List, true);
      for (const TAbiSubU* A : List) {
        if (!A->Definition || !A->Definition->MatchesTerrain(TerrainType)) continue;
        const int32_t Fam = std::clamp(A->Definition->Family, 0, AbiFamilyCount - 1);
        TBest& B = Table[static_cast<size_t>(Fam)];
        if (!B.Set || A->EffLevel > B.Level) B = {true, A->EffLevel, A->Definition->GetParam(0)};
      }
    }
  int32_t Sum = 0;
  for (const TBest& B : Table)
    if (B.Set) Sum += B.Value + (B.Level - 1) * 5;
  Entry = Sum;
  return Entry;
}

std::string TGroup::GetMoveBlockReasonText() const {
  switch (MoveBlockReason) {
    case 0: return "strImpBlockState";
    case 1: return "strImpAreaBound";
    case 2: return "strImpStraitBlock";
    case 3: return "strImpWrongWater";
    case 4: return "strImpWrongLand";
    case 5: return "strImpSurrounded";
    default: return "strImpossibleCost";
  }
}

void TGroup::CalcPathStepCosts() {
  if (IsMoving() && Path.Count() > 1) GetMaxDaysSpent(Path.GetInt(1), false);
  StepCosts.Clear();
  for (int32_t I = 0; I < Path.Count(); ++I) StepCosts.AddInt(GetPathCost(false, I, nullptr));
}
