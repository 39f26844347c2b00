// Movement fatigue of a stack (the cohesion and hits a moving stack loses each day, by
// weather, control, roads, posture and orders), the stack-wide cohesion operations, and the
// posture check that puts a stack back into a posture consistent with where it stands.
#include <algorithm>
#include <cmath>

#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

namespace {

constexpr int32_t ConscriptSlot = 12;  // conscripts in the asset vector
constexpr int32_t ConscriptReturnPerc = 66;

// The harshness and fatigue level of the region's terrain under its weather this turn.
void RegionWeatherLevels(int32_t RegionUID, int32_t& Harshness, int32_t& Fatigue) {
  // Both levels are cleared first, so a region out of range or without terrain counts as mild and
  // picks no weather coefficient in ApplyMoveFatigue.
  Harshness = Fatigue = 0;
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return;
  const TTerrainDef* T = Map->GetTerrainDef(RegionUID);
  if (!T) return;
  const int32_t W = WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
  Harshness = T->GetHarshness(W);
  Fatigue = T->GetFatigueLevel(W);
}

bool IsLandRegion(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && RegionUID >= 0 && RegionUID < Map->Count() && Map->IsLand(RegionUID);
}

}  // namespace

// Builds two stack-wide percentages first, C for cohesion and A for hits, then scales each
// element's own loss rates by them. Nothing is lost while the cohesion rule is off.
void TGroup::ApplyMoveFatigue() {
  if (!rulCohesion) return;
  TFaction* Owner = GetFaction();
  // A moving stack is judged by the region it enters next, a standing one by the region it is in.
  const int32_t R = IsMoving() ? GetNextSubSpaceUID() : StartSubSpace;
  TRegion* V = nullptr;
  const TRegionDefs* Map = GetRegionDefs();
  if (Owner && Map && R >= 0 && R < Map->Count()) V = Owner->Regions.Fetch(R, true);

  // Order 20 skips weather, control, roads and posture altogether; the loop then uses a flat rate
  // of 10 for both losses.
  const bool Rail = HasSpecOrder(20);
  int32_t C = 0, A = 0;
  bool FixedBase = false;
  if (!Rail) {
    int32_t Harshness = 0, Fatigue = 0;
    RegionWeatherLevels(R, Harshness, Fatigue);
    if (Harshness == 1) A = atrMoveCoeffHarsh;
    if (Harshness == 2) A = atrMoveCoeffVHarsh;
    if (Fatigue == 1) C = cohMoveCoeffHarsh;
    if (Fatigue == 2) C = cohMoveCoeffVHarsh;
    const int32_t Kind = GetKind();
    if (Kind == 0) {
      // Without a view of the region the control counts as 0, so the full 100 is missing. With
      // control 40 and a coefficient of 50, 60 is missing and 30 is added.
      const int32_t Missing = 100 - (V ? V->GetAlliedControl() : 0);
      C += RoundHalfEven(Missing * static_cast<double>(cohMoveCoeffMilContr) / 100.0);
      A += RoundHalfEven(Missing * static_cast<double>(atrMoveCoeffMilContr) / 100.0);
    }
    if (Kind == 2 || HasSpecOrder(21)) {
      // Skips the order, posture and road changes but keeps the weather and control already
      // summed. Elements of kind 0 then use the base rate of 25 instead of their own.
      FixedBase = true;
    } else {
      if (HasSpecOrder(7)) {
        C += 100;
        A += 100;
      }
      if (Posture == 0) C += 25;
      if (Posture == 2) C -= 25;
      const TRegionCmn* Cmn = V ? V->GetRegionCmn() : nullptr;
      const int32_t Net = Cmn ? Cmn->TransportLvl : 0;
      if (Net == 1 || Net == 3 || Net == 4 || Net == 131 || Net == 132) {
        C -= 20;
        A -= 20;
      } else if (Net == 2 || Net == 5) {
        C -= 30;
        A -= 30;
      }
    }
  }

  const bool HalfForAI = Owner && Owner->AILevel > 1;
  const bool LandStack = GetKind() == 0;
  const bool Sheltered = LandStack && IsInsideDefendedStructure();
  ListAllSubUnits();
  for (TSubUnit* E : AllSubUnits) {
    const int32_t H = E->Hits;
    int32_t D = 0, X = 0;
    if (Rail) {
      D = RandomRound(10 / 100.0);
      X = RandomRound(10.0 * H / 10000.0);
    } else {
      double M = 25, T = 25;
      if (E->GetKind() != 0 || !FixedBase) {
        M = E->GetCohMove();
        T = E->GetAtrMove();
      }
      // Rates are in hundredths of a point: M 25 with C 60 gives (25 + 15) / 100 = 0.4 before
      // rounding. A C below -100 makes the loss negative, which the D > 0 test drops.
      D = RandomRound((M + C * M / 100.0) / 100.0);
      // The hits lost grow with the hits held: T 200, A 50 and H 40 give 300 * 40 / 10000 = 1.2.
      X = RandomRound((T + A * T / 100.0) * H / 10000.0);
    }
    if (HalfForAI) {
      D = RandomRound(D / 2.0);
      X = RandomRound(X / 2.0);
    }
    if (D > 0) E->SetCohesion(std::max(1, E->GetCohesion() - D));
    if (X > 0) {
      // Men lost on the march partly go home: two thirds return to the conscripts.
      if (LandStack && !E->IsSupport() && !Sheltered && Owner)
        if (const TModel* Mo = E->GetModel()) {
          // The divisor is held at 1 or more against a model without hits. A cost of 20 over 10
          // hits is 2 per hit, so 3 lost hits give 6 * 0.66 = 3.96, rounded to 4 returned.
          const double PerHit = Mo->Cost[ConscriptSlot] / static_cast<double>(std::max(1, Mo->Hits));
          const int32_t Back = RoundHalfEven(X * PerHit * ConscriptReturnPerc / 100.0);
          if (Back != 0) Owner->ChangeAssetStock(ConscriptSlot, Back);
        }
      // The floor of 1 keeps an element from being destroyed by marching alone.
      E->SetHits(std::max(1, H - X));
    }
  }
}

void TGroup::AddCohesion(int32_t Delta) {
  for (const auto& U : *this)
    for (const auto& E : *U) E->SetCohesion(E->GetCohesion() + Delta);
}

// The checks run in order and each sees the posture left by the one before, so moving one can
// change the result.
void TGroup::ValidatePosture() {
  auto Attack = [this]() {
    Posture = 0;
    SetROE(1);
  };
  TRegion* V = pStartRegion();
  const bool Land = IsLandRegion(StartSubSpace);
  const int32_t Allied = V ? V->GetAlliedControl() : 0;

  if (InCS == 1 && !IsMoving() && Posture == 0) {
    Posture = 1;
    // Order 6 must go together with the new posture, since a later check sends a stack holding it
    // with a posture other than 0 back to attack.
    SetSpecOrder(6, false, true);
  }
  if (Posture != 0 && Land) {
    const int32_t State = GetAttackTargetState();
    if ((State == 7 || State == 8) && Allied < ctlNoBeachHead && GetDominantSubType(true) != 1)
      Attack();
  }
  if (HasSpecOrder(6) && Posture != 0) Attack();
  if (InCS == 0 && Posture != 0 && HasGarrisonUnitFor(StartSubSpace)) Attack();
  if (Land && Allied <= ctlContested && CountCombatUnits() > 0 && Posture != 2 && InCS == 0) {
    TCodeSet Sub1, Sub3;
    Sub1.set(1);
    Sub3.set(3);
    // The stack may stay as it is only if these units make up all of it: 4 of 5 forces the attack
    // posture, 5 of 5 does not.
    const int32_t Light = CountUnitsOfSubTypes(Sub1, false) + CountUnitsOfSubTypes(Sub3, false) +
                          CountLeaderOnlyUnits();
    if (Light < Count()) Attack();
  }
}
