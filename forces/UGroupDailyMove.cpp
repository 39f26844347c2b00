// Daily movement: the day's step of a moving stack (its units' progress toward the next
// region, kept in step with the slowest), the counter's position between two regions,
// pursuit of another stack, the checks after entering a region and the end-of-turn rescue
// of stacks that may not stay where they are.
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "core/UTrigo.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace moverules;

namespace {


// A missing faction or world, or an invalid region, yields 0, so callers can compare the result
// without checks of their own.
int32_t AlliedControl(const TFaction* F, int32_t Region) {
  if (!F || !GameWorld || !GameWorld->RegionCmns || !IsRegion(Region)) return 0;
  return GameWorld->RegionCmns->GetAlliedControl(F, Region);
}

// The region after the current one on the path (the destination when the path does not
// hold the current region); no planning.
int32_t NextOnPath(const TGroup& G) {
  // The last entry has no successor and is left out, so a stack standing on it falls through to
  // EndSubSpace. If a region occurs twice, its first place on the path counts.
  for (int32_t I = 0; I + 1 < G.Path.Count(); ++I)
    if (G.Path.GetInt(I) == G.StartSubSpace) return G.Path.GetInt(I + 1);
  return G.EndSubSpace;
}

}  // namespace

// Counts one day toward the next region and returns true once each unit has covered its cost;
// StartSubSpace is not assigned here. False covers a stack still under way, a blocked one and one
// that StopMove merged away, so it does not promise that the stack still exists.
bool TGroup::MoveTowardDestination(int32_t Day) {
  if (!IsMoving()) return false;
  const int32_t Next = GetNextSubSpaceUID();
  if (Next == -1) {
    Log({"TGroup.MoveTowardDestination", "Group (UID, Name):", UID, GetName(),
         "Unable to locate next region"},
        sevError);
    return false;
  }
  // Planning again may have ended the move where the stack stands.
  if (Next == StartSubSpace) return false;
  const int32_t State = GetLinkState();
  if (State == 3 || State == 4) return false;
  TFaction* F = GetFaction();
  // The link and entry tests run on each call, before the day is counted, so a route that closes
  // halfway ends the move without further progress.
  if (!F || !F->PFLinkExists(StartSubSpace, Next)) {
    if (F) F->Events.MakeLinkInterdictedEvent(GetName(), Next);
    StopMove(true);
    return false;
  }
  if (!CanEnterRegion(Next, true)) {
    StopMove(true);
    return false;
  }
  if (!HasControlToEnter(Next)) {
    TFaction* Holder = GameWorld && GameWorld->RegionCmns
                           ? GameWorld->RegionCmns->GetMaxControlFaction(StartSubSpace, -1)
                           : nullptr;
    // Lack of control stops the stack only if the faction with the most control here can see it;
    // unseen, or with no such faction, it moves on.
    if (Holder && IsSeenBy(Holder, WeatherOf(StartSubSpace))) {
      if (F) F->Events.MakeGroupBlockByFrontEvent(GetName(), StartSubSpace);
      // Before day 2 the stack waits with its move intact. Later StopMove may merge it away, and
      // then Posture must not be written, because this object may be gone.
      if (Day >= 2 && StopMove(true)) return false;  // merged away with its fleet
      Posture = 0;
      return false;
    }
  }
  // This has to come before the completeness test, which reads the points it has just counted and
  // levelled.
  GetMaxDaysSpent(Next, true);
  bool Complete = true;
  // Each unit is tested because levelling rounds upward: at a share of 1/3, a unit with cost 1
  // already has its full point while a unit with cost 3 has 1 of 3.
  for (const auto& U : *this)
    if (U->MovePoints < U->GetMoveCost(StartSubSpace, Next, true)) Complete = false;
  MarkUnitsActed();
  Entrenchment = 0;
  if (rulCohesion) ApplyMoveFatigue();
  if (!Complete) return false;
  UnitsArrived();
  const int32_t Here = StartSubSpace;
  const int32_t Arrival = GetLinkState();
  if (Arrival == 6 && Next == EndSubSpace) {
    // The stack boards its fleet at sea: the fleet takes its units.
    if (TGroup* Fleet = GetLinkedGroup()) {
      // AddGroup may free this stack, so everything after it goes through Fleet and locals.
      TGroup* Self = this;
      Fleet->AddGroup(Self, false, false);
      Fleet->PlaceUnitsAtCurrentRegion();
      Fleet->ClearBothLinking(false);
    }
  } else if (Arrival == 5) {
    ClearBothLinking(false);
    if (rulCohesion) AddCohesion(-10);
  } else if (IsLand(Next) && !IsLand(Here) && HasSpecOrder(21) &&
             AlliedControl(F, Next) < ctlNoBeachHead) {
    if (rulCohesion) AddCohesion(-20);
  } else if (IsLand(Here) && !IsLand(Next) && HasSpecOrder(21) &&
             AlliedControl(F, Here) < ctlNoBeachHead) {
    if (rulCohesion) AddCohesion(-10);
  }
  return true;
}

// Works in two passes: first each unit's own progress toward Region is updated, then all are cut
// back to the share of the slowest. With AddDay false no day is added, but switching targets and
// levelling still take place.
void TGroup::GetMaxDaysSpent(int32_t Region, bool AddDay) {
  const int32_t Add = AddDay ? 1 : 0;
  std::vector<int32_t> Costs;
  Costs.reserve(static_cast<size_t>(Count()));
  for (const auto& U : *this) {
    const int32_t Cost = U->GetMoveCost(StartSubSpace, Region, true);
    Costs.push_back(Cost);
    if (U->MoveTarget == Region) {
      U->MovePoints = std::min(U->MovePoints + Add, Cost);
    } else if (U->PrevMoveTarget == Region) {
      U->MovePoints = U->PrevMovePoints;
      U->MoveTarget = Region;
    } else {
      // Only real progress is saved, so a target dropped at 0 points does not overwrite an earlier
      // saved one.
      if (U->MovePoints > 0) {
        U->PrevMovePoints = U->MovePoints;
        U->PrevMoveTarget = U->MoveTarget;
      }
      U->MovePoints = Add;
      U->MoveTarget = Region;
    }
  }
  // The slowest share of the journey, as an exact fraction (100 while no unit counts).
  int64_t Num = 100, Den = 1;
  // Fractions are compared by cross-multiplying, which avoids rounding. With 3 of 4 and 2 of 6
  // days, 2 * 4 < 3 * 6 makes 2/6 the slowest share.
  for (int32_t I = 0; I < Count(); ++I) {
    const int64_t Cost = Costs[static_cast<size_t>(I)];
    // Stopping here keeps a zero cost out of Den, which the next loop divides by.
    if (Cost == 0) {
      Log({"TGroup.GetMaxDaysSpent", "Group (UID, Name):", UID, GetName(),
           "has a unit with a 0 move cost", Get(I)->GetName()},
          sevError);
      break;
    }
    const int64_t P = Get(I)->MovePoints;
    if (P * Den < Num * Cost) {
      Num = P;
      Den = Cost;
    }
  }
  for (int32_t I = 0; I < Count(); ++I) {
    TUnit* U = Get(I);
    const int64_t Cost = Costs[static_cast<size_t>(I)];
    const int64_t Product = Cost * Num;
    // Rounded upward to a whole day.
    int64_t Share = Product / Den;
    // Continuing with share 2/6, the unit with cost 4 gets 8 / 6 = 1, raised to 2, and drops from
    // 3 points to 2. The minimum below ensures that levelling takes points away but adds none.
    if (Share * Den < Product) ++Share;
    U->MovePoints = static_cast<int32_t>(std::min<int64_t>(Share, U->MovePoints));
  }
}

// Unlike GetMaxDaysSpent, this neither caps the points at the cost, saves progress toward the old
// target, nor levels the units.
void TGroup::AddUnitsProgress(int32_t Region, int32_t Days) {
  if (!IsMoving()) return;
  for (const auto& U : *this) {
    if (U->MoveTarget == Region) {
      U->MovePoints += Days;
    } else {
      U->MoveTarget = Region;
      U->MovePoints = Days;
    }
  }
}

double TGroup::GetTravelFraction() {
  const int32_t Main = GameWorld ? GameWorld->MainMapUID : 0;
  // The floor of 1 prevents a division by zero. NextOnPath is used because asking for a position
  // must not replan the route.
  const int32_t Cost = std::max(1, GetStepCost(Main, StartSubSpace, NextOnPath(*this)));
  return static_cast<double>(GetMaxUnitProgress()) / Cost;
}

// X and Y start as the standing position, so each early return leaves a usable result. Besides
// filling them, a successful call also changes Heading.
void TGroup::GetMovingPos(int32_t Next, int32_t& X, int32_t& Y) {
  X = StartPosX;
  Y = StartPosY;
  if (!IsMoving()) return;
  try {
    if (!GameWorld || !GameWorld->Host.Resolving) {
      Log({"TGroup.GetMovingPos", "Group (UID, Name):", UID, GetName(),
           "Invalid call, no hosting is being done."},
          sevWarning);
      return;
    }
    const int32_t Main = GameWorld->MainMapUID;
    if (StartGameSpace != Main) {
      Log({"TGroup.GetMovingPos", "Group (UID, Name):", UID, GetName(),
           "Start position is not the map"},
          sevError);
      return;
    }
    if (EndGameSpace != Main) {
      Log({"TGroup.GetMovingPos", "Group (UID, Name):", UID, GetName(),
           "Destination is not the map"},
          sevError);
      return;
    }
    int32_t TX = EndPosX, TY = EndPosY;
    if (Next != EndSubSpace) GameWorld->GetCoo(FactionUID, Next, TX, TY, GetKind());
    const double Fr = GetTravelFraction();
    // From 100 toward 160 at a fraction of 0.5, the offset is -30 and X becomes 130. Truncation
    // drops part pixels toward the start.
    X = StartPosX - static_cast<int32_t>(std::trunc((StartPosX - TX) * Fr));
    Y = StartPosY - static_cast<int32_t>(std::trunc((StartPosY - TY) * Fr));
    Heading = static_cast<int32_t>(std::trunc(OppositeBearing(StartPosX, StartPosY, X, Y)));
  } catch (const std::exception& E) {
    if (FullDebug) Log({"TGroup.GetMovingPos (FullDebug)", "Exception caught", E.what()}, sevError);
  }
}

// Returns true when this stack has been merged into another, after which the caller must not use
// it. False covers both a continued and an abandoned pursuit.
bool TGroup::UpdateInterceptTarget(int32_t Day) {
  if (InterceptFactionUID == -1) return false;
  TFaction* F = GetFaction();
  TFaction* IF = F && InterceptFactionUID == F->UID ? F : nullptr;
  if (!IF && GameWorld && GameWorld->Factions)
    IF = GameWorld->Factions->GetFactionByUID(InterceptFactionUID, false);
  if (!IF) {
    Log({"TGroup.UpdateInterceptTarget", "Unknown faction", InterceptFactionUID}, sevError);
    return false;
  }
  TUnit* Pursued = IF->GetUnitByUID(InterceptUnitUID, true);
  TGroup* Target = Pursued ? Pursued->GetGroup() : nullptr;
  // The pursuit follows a unit, not a stack, so it survives the unit's transfer to another stack.
  // It ends once the unit is gone, is in this very stack or is out of sight.
  if (!Target || Target == this || !Target->IsSeenBy(F, WeatherOf(Target->StartSubSpace))) {
    ClearInterceptTarget();
    return false;
  }
  if (Target->StartSubSpace == StartSubSpace) {
    if (StopMove(true)) return true;
    if (Target->FactionUID != FactionUID) return false;
    // The names are taken before the merge, since this stack may not exist when the event is made.
    const std::string Name =
        Count() == 1 && Get(0)->HasLeader() ? Get(0)->GetLeader()->GetName() : GetName();
    const std::string TargetName = Target->GetName();
    const int32_t Region = StartSubSpace;
    TGroup* Self = this;
    const bool Joined = Target->AddGroup(Self, false, false);
    if (Target->InterceptFactionUID == Target->FactionUID) Target->ClearInterceptTarget();
    Target->Update(updMove);
    if (F) F->Events.MakeGroupsMergedEvent(Name, TargetName, Region, Day);
    return Joined;
  }
  const int32_t TargetRegion = Target->StartSubSpace;
  if (EndSubSpace != TargetRegion) {
    int32_t Dest = TargetRegion;
    // A moving stack of the own faction is met at its next region instead of being followed to the
    // one it is leaving.
    if (IF == F && Target->IsMoving()) Dest = NextOnPath(*Target);
    Editing = 1;
    SetEndSubSpace(Dest);
    Editing = 0;
    if (EndSubSpace == StartSubSpace && LinkedGroupUID != -1) return false;
    // EndSubSpace is read again instead of Dest, so the checks follow what SetEndSubSpace really
    // stored.
    if (EndSubSpace == StartSubSpace || PathExists(EndSubSpace, true, 0, false)) {
      if (GameWorld)
        GameWorld->GetCoo(FactionUID, EndSubSpace, EndPosX, EndPosY, Target->GetKind());
      return false;
    }
    return StopMove(true);
  }
  return false;
}

void TGroup::ClearInterceptTarget() { InterceptFactionUID = InterceptUnitUID = -1; }

// MoveTarget is left alone, so a unit with the same target starts again from 0 points.
void TGroup::PlaceUnitsAtCurrentRegion() {
  for (const auto& U : *this) {
    U->StartSubSpace = StartSubSpace;
    U->MovePoints = 0;
  }
}

void TGroup::UnitsArrived() {
  for (const auto& U : *this) U->ResetMovePoints();
}

void TGroup::SaveUnitsMoveState() {
  for (const auto& U : *this) U->StoreMovePoints();
}

void TGroup::RestoreUnitsMoveState() {
  for (const auto& U : *this) U->RestoreMovePoints();
}

bool TGroup::CheckRegionEntry() {
  TFaction* F = GetFaction();
  TRegionCmn* C = CmnOf(StartSubSpace);
  // Forage must still be 0, so the block below runs once until something resets it. Posture is
  // read here before ValidatePosture can change it.
  if (C && F && C->Owner && F->IsEnemy(C->Owner) && C->Forage == 0 &&
      !GameWorld->RegionCmns->HasHostileGroups(StartSubSpace, false) && Posture != 2) {
    TCodeSet Light;
    Light.set(1);
    if (CountUnitsOfSubTypes(Light, false) > 0) {
      C->Forage = 1;
      if (GameWorld->RegionCmns->HasStructures(StartSubSpace) && F->IntLine[12] == 1)
        F->ChangeAssetStock(11, 2);
    }
  }
  ValidatePosture();
  RetreatChecked = 0;
  return CheckStraitBombardment();
}

// Returns true if the stack needs nothing more, including when it was merged or moved, and false
// after reporting its units as drowned. Their removal is left to the caller.
bool TGroup::CheckLockedInstantMove() {
  try {
    if (CanEnterRegion(StartSubSpace, true) || IsFixedOrStatic(true, 0)) return true;
    const TRegionCmn* C = CmnOf(StartSubSpace);
    if (CanCarryOver(StartSubSpace, nullptr, nullptr) && C && C->BlockState == 1) return true;
    if (LinkedGroupUID != -1) {
      const int32_t State = GetLinkState();
      // A fleet takes its carried stack aboard and then goes on to look for a place. In state 5
      // this stack itself goes into the fleet, so the method must leave at once.
      if (State == 3) ClearBothLinking(true);
      if (State == 5) {
        ClearBothLinking(true);
        return true;
      }
    }
    TFaction* F = GetFaction();
    TRegionDefs* M = Map();
    const int32_t Here = StartSubSpace;
    const int32_t Kind = GetKind();
    const int32_t Radius = Kind == 0 ? 3 : 2;
    TRandomBag Bag;
    TIntList InRange;
    // The search widens ring by ring and stops at the first radius with an enterable region, so a
    // nearer refuge wins over a farther one.
    for (int32_t R = 1; R <= Radius && M && F; ++R) {
      M->GetRegionsInRange(Here, InRange, R, true, nullptr);
      for (int32_t I = 0; I < InRange.Count(); ++I) {
        const int32_t Region = InRange.GetInt(I);
        if (!F->Regions.Fetch(Region, false) || !CanEnterRegion(Region, true)) continue;
        Bag.Add(Region, AlliedControl(F, Region), false);
      }
      if (Bag.Count() == 0) continue;
      const int32_t To = Bag.Draw(false, false);
      TRegion* V = F->Regions.Fetch(To, false);
      // PlaceGroup may merge the stack away, so the name, kind and old region used in the events
      // are held in locals.
      const std::string Name = GetName();
      if (!V || !V->PlaceGroup(this)) return true;
      if (Kind == 0)
        F->Events.MakeArmyDisplacedEvent(Name, Here);
      else
        F->Events.MakeFleetDisplacedEvent(Name, Here);
      if (GameWorld && GameWorld->RegionCmns) {
        GameWorld->RegionCmns->Update(Here, 16);
        GameWorld->RegionCmns->Update(To, 16);
      }
      return true;
    }
    if (Kind == 2) return true;
    for (int32_t I = Count() - 1; I >= 0; --I)
      if (F) F->Events.MakeUnitDrownEvent(Get(I)->GetName(), Here);
    return false;
  } catch (const std::exception& E) {
    Log({"THost.CheckLockedGroupsInstantMove", "Exception caught:",
         std::string(E.what()) + " Group ", UID, GetName()},
        sevError);
    // After an exception the stack counts as settled, so an error does not cost it its units.
    return true;
  }
}
