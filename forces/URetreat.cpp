// Retreat of an engaged stack: its chance, the check that decides and records it (on the
// stack and on the stacks firing at it), the hits taken while withdrawing, and the retreat
// itself into the region's structure, toward the best neighbouring region, or by staying in
// battle in defensive posture.
//
// A retreat ability is an ability of kind 11: Param0 the most command points it serves (0
// any), Param1 the last round it serves (0 any), Param2 its value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t chBattle = 2;
// Ceiling of the computed chance for a stack without special order 8; with that order the chance
// may reach 100.
constexpr int32_t RetreatChanceCap = 85;

// A sentence too long for the padded first column is written whole.
void BattleLog(const TLogValues& V) {
  const bool Fits = V.empty() || V[0].Text().size() <= 37;
  Log(V, sevReport, Fits, false, chBattle);
}

TRegionCmns* Cmns() { return GameWorld ? GameWorld->RegionCmns.get() : nullptr; }

// Gives an empty name for -1 or an index outside the map, so callers can log any region without
// testing it first.
std::string RegionName(int32_t RegionUID) {
  TMap* M = RegionDefs;
  if (!M || RegionUID < 0 || RegionUID >= M->Count()) return std::string();
  return M->Get(RegionUID)->Name;
}

// The range class a pursuer fires at in a round: long, medium, short, then close.
int32_t RangeClassOfRound(int32_t Round) {
  switch (Round) {
    case 1: return -4;
    case 2: return -3;
    case 3: return -2;
    default: return -1;
  }
}

// At least 1, because GetRetreatHits divides by it.
int32_t DaysOfTurn() { return std::max(1, DaysPerTurn); }

}  // namespace

// Adds up percentage points from a base of 10, scales the sum by the rules of engagement when that
// rule is on, then clamps it. ViewContext only feeds the hide value. A stack that cannot enter its
// own region gets 0, and nothing below can raise it.
int32_t TGroup::GetRetreatChance(int32_t Round, int32_t ViewContext) {
  int32_t C = 10;
  if (!CanEnterRegion(StartSubSpace, true)) {
    C = 0;
  } else {
    C += 20 * Round;
    // Hiding and evasion do not add up; the better one counts. Hide 3 and evasion 5 give max(12,
    // 10) = 12, doubled to 24 when enough elements carry the retreater attribute.
    int32_t Term = std::max(GetHideValue(ViewContext) * 4, GetEvasionValue() * 2);
    const int32_t Elements = GetSubUnitCount();
    const int32_t LoneUnits = CountLeaderOnlyUnits();
    if (CountSubUnitsWithAttribute("*Retreater*") >= Elements - LoneUnits / 2)
      Term = RoundHalfEven(Term * 200 / 100.0);
    C += Term;
    const int32_t Needed = GetCmdPointsNeeded();
    if (Needed <= ldrCommandMaximaRank1) C += 20;
    else if (Needed <= ldrCommandMaximaRank2) C += 10;
    // Before the first round the leader gives 5 points per strategic point, but never less than
    // the flat 15: strategic 2 still gives 15, strategic 4 gives 20.
    if (Round == 0) {
      int32_t Bonus = 15;
      if (TSubUnit* L = GetLeader()) Bonus = std::max(Bonus, L->GetStrategic() * 5);
      C += Bonus;
    }
    if (HasSpecOrder(8)) C += 50;
    // One other stack of the region in retreat state 3 is enough; the break keeps several of them
    // from adding 15 each.
    if (TRegionCmns* R = Cmns(); R && StartSubSpace >= 0 && StartSubSpace < R->Count())
      for (TGroup* G : R->Get(StartSubSpace)->Groups)
        if (G != this && G->GetRetreatState() == 3) {
          C += 15;
          break;
        }
    // The best leader of the whole region is asked first; the stack's own leaders are tried only
    // when he is absent or has no such ability.
    TAbiSubU* A = nullptr;
    if (TRegion* V = pStartRegion())
      if (TSubUnit* Cmd = V->GetBestLeaderByAbi(GetKind())) A = Cmd->GetBestAbility(3, 11);
    if (!A) A = GetBestLeaderAbility(11, nullptr);
    if (A && A->Definition) {
      const int32_t CmdLimit = A->Definition->GetParam(0), RoundLimit = A->Definition->GetParam(1);
      if ((CmdLimit == 0 || CmdLimit >= Needed) && (RoundLimit == 0 || RoundLimit >= Round)) {
        // The effective level counts when positive, otherwise the plain level. Level 3 with a
        // Param2 of 10 adds 10 * 2 + 10 = 30 points.
        const int32_t Level = A->EffLevel > 0 ? A->EffLevel : A->Level;
        C += 10 * (Level - 1) + A->Definition->GetParam(2);
      }
    }
    if (!rulROE && Posture == 2 && Round == 0) C += 10;
    // Applies to stacks of kind 2 that have both a disengaging and a target faction. An opponent
    // of another kind counts as having lost the gauge, and equal gauges change nothing.
    if (rulWindGauge && GetKind() == 2 && DisengageFactionUID != -1 && TargetFactionUID != -1)
      if (TRegionCmns* R = Cmns())
        if (TGroup* Opp = R->GetTargetingGroup(this, StartSubSpace)) {
          if (WindGauge > Opp->WindGauge || Opp->GetKind() != 2) {
            C += 20;
            if (FullDebug)
              BattleLog({"NAVAL:", GetName(), "has the wind gauge, Retreat Perc raised to:", C, "%"});
          } else if (WindGauge < Opp->WindGauge) {
            C -= 20;
            if (FullDebug)
              BattleLog({"NAVAL:", GetName(), "has NOT the wind gauge, Retreat Perc lowered to:", C, "%"});
          }
        }
    if (rulROE)
      if (TRegionCmns* R = Cmns()) {
        // The factor is a percentage of the whole sum, so it has to come after every bonus and
        // before the clamp: a sum of 60 at 150 becomes 90, which is then cut to 85.
        C = RoundHalfEven(C * R->ROE_GetRetreatChance(this, Round) / 100.0);
        if (FullDebug) BattleLog({"Retreat Chance after ROE:", C, "%"});
      }
    C = std::clamp(C, 0, HasSpecOrder(8) ? 100 : RetreatChanceCap);
  }
  if (FullDebug) BattleLog({"The retreat chance for", UID, GetName(), " is: ", C, "%"});
  return C;
}

// Settles the attempt in one call. The barring tests come first and leave without setting
// RetreatChecked, then the chance is either automatic or rolled, then failure or success is
// written to the stack. HitsContext is the round handed to GetRetreatHits, separate from the Round
// used for the chance.
void TGroup::CheckRetreat(uint8_t Reason, int32_t Round, int32_t HitsContext, int32_t ViewContext) {
  // A disengaging faction is only meaningful after a check, so a leftover one is logged and
  // dropped before the new attempt.
  if (!RetreatChecked && DisengageFactionUID != -1) {
    Log({"TGroup.CheckRetreat", "Group", UID, GetName(), "Erroneous logic: Disengaging",
         DisengageFactionUID, "with retreat not checked", "correcting data"},
        sevError, true, false, 0);
    DisengageFactionUID = -1;
  }
  if (GetAttackTargetState() == 8) {
    BattleLog({"Group", UID, GetName(), "is landing on a beach, wont retreat."});
    return;
  }
  if (InCS == 1) {
    BattleLog({"Group", UID, GetName(), "is inside CityScape, can't retreat."});
    return;
  }
  if (IsFixedOrStatic(true, 0)) {
    BattleLog({"Group", UID, GetName(), "is still fixed or static, can't retreat."});
    return;
  }
  RetreatChecked = 1;
  int32_t Chance, Roll;
  // Reasons 5 and 1 skip the dice: a chance of 100 against a roll of 0 always passes the
  // comparison below.
  if (Routed || Reason == 5) {
    BattleLog({"Group", UID, GetName(), "is routed, retreat is automatic"});
    Chance = 100;
    Roll = 0;
  } else if (Reason == 1) {
    BattleLog({"Group", UID, GetName(), "faction losses reached Auto retreat level, retreat is automatic"});
    Chance = 100;
    Roll = 0;
  } else {
    Chance = GetRetreatChance(Round, ViewContext);
    Roll = Dice(100);
    BattleLog({"Dice rolled:", Roll});
  }
  // A roll equal to the chance succeeds: with a chance of 40, a 40 retreats and a 41 fails.
  if (Chance < Roll) {
    if (TargetFactionUID == -1)
      BattleLog({GetName(), "failed to retreat", ".. but  was not engaged (yet)."});
    else
      BattleLog({GetName(), "failed to retreat"});
    // An empty set strips the stack of all its special orders, here and on success.
    RestrictSpecOrders(TCodeSet());
    WaitDelay = 0;
    if (Posture == 0) SetPosture(1);
    // Must be copied before the target is cleared; it keeps the faction the stack failed to break
    // away from, or -1 if it was not engaged.
    DisengageFactionUID = TargetFactionUID;
    ClearTarget();
    return;
  }
  BattleLog({GetName(), "succeeded in retreating"});
  DisengageFactionUID = -1;
  ClearTarget();
  // Has to run before the pursuers are released below, because it finds them by their targeting of
  // this stack.
  RetreatHits = GetRetreatHits(HitsContext);
  RestrictSpecOrders(TCodeSet());
  WaitDelay = 0;
  if (TRegionCmns* R = Cmns()) {
    std::vector<TGroup*> Pursuers;
    R->GetTargetingGroups(this, Pursuers, StartSubSpace);
    // Every pursuer returned is released, even one whose recorded target does not match; the
    // mismatch is only logged.
    for (TGroup* P : Pursuers) {
      if (P->TargetFactionUID != FactionUID || P->TargetGroupUID != UID)
        Log({"TGroup.CheckRetreat", "The group", P->GetName(), "is supposed to target", GetName(),
             "but his not"},
            sevError, true, false, 0);
      P->ClearTarget();
    }
  }
}

// Estimates the hits from every element able to fire at the withdrawing stack, as a fraction
// summed in floating point and rounded once at the end. It changes nothing on either side;
// CheckRetreat stores the result.
int32_t TGroup::GetRetreatHits(int32_t Round) {
  TRegionCmns* R = Cmns();
  std::vector<TGroup*> Pursuers;
  if (R) R->GetTargetingGroups(this, Pursuers, StartSubSpace);
  int32_t Screen = 0;
  const int32_t Elements = GetSubUnitCount();
  const int32_t Leaders = CountLeaderUnits(-1, false);
  // Share of screeners among the elements that are not leaders, as a percentage of hits avoided
  // and at most 50. Three screeners among ten give 30; a stack of leaders alone skips the division
  // and gets no screen.
  if (Elements > Leaders)
    Screen = std::min(RoundHalfEven(100.0 * CountSubUnitsWithAttribute("*Screener*") / (Elements - Leaders)), 50);
  int32_t Terrain = -1;
  TRegionDefs* Defs = GetRegionDefs();
  if (Defs && StartSubSpace >= 0 && StartSubSpace < Defs->Count())
    Terrain = Defs->Get(StartSubSpace)->GetTerrainType();
  const int32_t Days = DaysOfTurn();
  const int32_t Class = RangeClassOfRound(Round);
  double Sum = 0;
  for (TGroup* P : Pursuers) {
    if (P->Routed) continue;
    for (const auto& U : *P)
      for (const auto& E : *U) {
        const TModel* M = E->GetModel();
        // Supply elements and lone leaders do not pursue.
        if (!M || M->SubType == 5 || E->IsLeaderOnly()) continue;
        const int32_t Cost = E->GetDayCost(StartSubSpace, Terrain, P->StartSubSpace, false);
        // Fire shrinks with the days needed to reach the stack: at 5 days of a 15-day turn two
        // thirds remain, at exactly 15 nothing does.
        if (Cost > Days) continue;
        const double Fire = (Round > 0 ? E->GetOffFire(Class) : E->GetAssault(P->Posture == 0)) *
                            static_cast<double>(Days - Cost) / Days;
        const double Damage = Round > 0 ? E->GetDmgDone(Class) : E->AsltDmgDone(Class);
        // Damage 20 with fire 20 gives 20 * 20 / 2 * 8 / 100 = 16 hits, or 24 with charge or
        // disrupt. Having both attributes still multiplies only once.
        double Hits = Damage * Fire / 2 * 8 / 100;
        if (E->HasAttribute("*charge*") || E->HasAttribute("*disrupt*")) Hits = Hits * 150 / 100;
        Sum += Hits;
      }
  }
  // Rout is applied before the screen: 40 hits become 100, and a screen of 30 leaves 70.
  if (Routed) Sum = Sum * 250 / 100;
  Sum = Sum * (100 - Screen) / 100;
  const int32_t Result = RoundHalfEven(Sum);
  BattleLog({GetName(), "will take", Result, "hits while retreating (though no hits can be done on round 0)"});
  return Result;
}

// Tries the structure first, then the neighbouring regions, then falls back to staying. It returns
// the region chosen, or -1 in all other cases, including a successful withdrawal into the
// structure, so -1 alone does not mean that the stack is still exposed.
int32_t TGroup::MakeRetreat() {
  SetSpecOrder(13, false, true);
  TRegionCmns* R = Cmns();
  TRegion* Here = pStartRegion();
  const int32_t Kind = GetKind();
  bool Barred = false;
  // Entry needs a city. A unit garrisoned here, of the stack's kind, opens it even under siege;
  // otherwise order 1 and an unbesieged region are required.
  if (R && R->GetCity(StartSubSpace)) {
    bool Garrison = false;
    for (const auto& U : *this)
      if (!U->IsLeaderOnly() && U->GetKind() == Kind && U->GarrisonRegion == StartSubSpace)
        Garrison = true;
    if (InCS != 1 && (Garrison || (HasSpecOrder(1) && Here && !Here->IsBesieged(false)))) {
      InCS = 1;
      SetPosture(1);
      StopMove(true);
      BattleLog({"Group", UID, GetName(), "is retreating into the region structure",
                 RegionName(StartSubSpace)});
      RetreatChecked = 0;
      return -1;
    }
  }
  // A stack already inside the structure may not leave for another region, so it drops to the
  // defensive fallback.
  if (InCS == 1) Barred = true;
  int32_t Winner = -1;
  TRegionDefs* Defs = GetRegionDefs();
  if (!Barred && Defs && StartSubSpace >= 0 && StartSubSpace < Defs->Count() && Faction) {
    int64_t Best = -1;
    const TRegionDef* Def = Defs->Get(StartSubSpace);
    for (int32_t I = 0; I < Def->Links.Count(); ++I) {
      const int32_t N = Def->Links.Get(I)->RegionUID;
      // A stack that entered a region during the turn may stand beside regions its faction
      // has no view of yet (they are made when the game is next read): make the view now,
      // rather than failing every retreat there, which ends an unattended hosting.
      TRegion* V = Faction->Regions.Fetch(N, true);
      if (!V) {
        Log({"TGroup.MakeRetreat", "No reference found on this region ", N}, sevError, true, false, 0);
        return -1;
      }
      if (!CanEnterRegion(N, true)) continue;
      const int32_t Allied = V->GetAlliedControl();
      // Only land stacks depend on allied control, both for admission and as their base score;
      // other kinds start from 100.
      if (Kind == 0 && Allied < ctlAllowRetreat) continue;
      if (!PathExists(N, true, 0, false)) continue;
      int64_t Score = (Kind == 0 ? Allied : 100);
      if (R)
        Score += static_cast<int64_t>(R->GetCityLevel(N)) * ctlRetreatAdjCity +
                 static_cast<int64_t>(R->GetFortLevel(N)) * ctlRetreatAdjFort +
                 static_cast<int64_t>(R->GetDepotLevel(N)) * ctlRetreatAdjDepot;
      Score += static_cast<int64_t>(Defs->CountAdjLandRegions(N, true)) * ctlRetreatLandLink;
      if (N == PrevSubSpace) Score = Score * ctlRetreatPrevSubSpaceCoeffH / 100;
      // Strictly greater, so on equal scores the earliest link wins. Starting from -1 lets a
      // region scoring 0 be chosen.
      if (Score > Best) {
        Best = Score;
        Winner = N;
      }
    }
    // In attack state 7 the way back overrides the best score, but only if some region qualified
    // above and control suffices both here and there.
    if (Winner != -1 && GetAttackTargetState() == 7 && PrevSubSpace != -1) {
      TRegion* Prev = Faction->Regions.Fetch(PrevSubSpace, false);
      if (Here && Prev && Here->GetAlliedControl() >= ctlNoBeachHead &&
          Prev->GetAlliedControl() >= ctlAllowRetreat)
        Winner = PrevSubSpace;
    }
  }
  if (Winner != -1) {
    // The loop may have searched a path to another region last, so the search is repeated for the
    // winner; its result is ignored.
    PathExists(Winner, true, 0, false);
    HomeRegionBeforeIntercept = -1;
    SetPosture(2);
    SetSpecOrder(6, false, true);
    Editing = 1;
    EndSubSpace = Winner;
    if (GameWorld) GameWorld->GetCoo(FactionUID, Winner, EndPosX, EndPosY, Kind);
    Editing = 0;
    InterceptFactionUID = -1;
    InterceptUnitUID = -1;
    // Half a turn of progress is granted, in whole days: 15 days give 7, a single day gives 0.
    AddUnitsProgress(Winner, 50 * DaysOfTurn() / 100);
    if (LinkedGroupUID != -1) ClearBothLinking(true);
    Agendas.Clear();
    BattleLog({GetName(), "is retreating toward", RegionName(Winner)});
    return Winner;
  }
  if (Faction) {
    // Both sides keep count of a retreat without room. The opponent is looked up through the
    // previous target, since CheckRetreat clears the current one on success.
    ++Faction->BattleSummary.RetreatsWithoutRoom;
    if (PrevTargetFactionUID != -1) {
      TFactions* L = GameWorld ? GameWorld->LookupFactions() : nullptr;
      if (TFaction* F = L ? L->GetFactionByUID(PrevTargetFactionUID, false) : nullptr)
        ++F->BattleSummary.OppRetreatsWithoutRoom;
    }
  }
  // Clears the retreat state so that the stack fights on and can be checked again.
  DisengageFactionUID = -1;
  RetreatChecked = 0;
  SetPosture(1);
  SetSpecOrder(6, false, true);
  BattleLog({GetName(),
             "managed a tactical retreat, but has no retreat possibilities in another region, "
             "staying in battle in Defensive posture"});
  return -1;
}
