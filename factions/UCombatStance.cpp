// The faction's decisions for its side of a battle: what both sides brought (the battle
// summary), whether the side stays, tries to retreat, retreats automatically or routs, the
// commitment of a leader's guard and its end, and the scenario's attack rules.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t chBattle = 2;

// Base is passed in as an int32_t and widened, so it prints as "40.00", in the same shape as
// Ratio.
std::string Fixed2(double X) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.2f", X);
  return Buf;
}

// Gives an empty name when no map is loaded or the UID is out of range, so a log line can be built
// without checking first.
std::string RegionName(int32_t RegionUID) {
  TMap* M = RegionDefs;
  if (!M || RegionUID < 0 || RegionUID >= M->Count()) return std::string();
  return M->Get(RegionUID)->Name;
}

// A sentence too long for the padded first column is written whole.
void BattleLog(const TLogValues& V) {
  const bool Fits = V.empty() || V[0].Text().size() <= 37;
  Log(V, sevReport, Fits, false, chBattle);
}

// A target of -1 means the stack fights nobody. Such stacks still count in the side's hits and
// cohesion, but not in the engaged power.
bool Engaged(const TGroup* G) { return G->TargetFactionUID != -1; }

// The stack's hits, support elements counted at the option's share.
int32_t SoundHits(const TGroup& G) {
  // Support hits are summed apart and scaled once at the end, so rounding happens once per stack.
  // With 40 sound hits, 30 support hits and a share of 50, the stack counts 40 + 15 = 55. Negative
  // hits count as 0.
  int64_t Sound = 0, Support = 0;
  for (const auto& U : G)
    for (const auto& E : *U) {
      if (E->IsSupport()) Support += std::max(0, E->Hits);
      else Sound += std::max(0, E->Hits);
    }
  return static_cast<int32_t>(Sound + RoundHalfEven(Support * cbtSupportCoeffAutoRet / 100.0));
}

// The best leader of the view's stacks holding a guard ability (kind 3, scope 22), with it.
TSubUnit* GuardLeader(TRegion* View, TAbiSubU** Ability) {
  *Ability = nullptr;
  if (!View) return nullptr;
  TSubUnit* Best = nullptr;
  for (TGroup* G : View->RegionGroups) {
    TSubUnit* L = G->GetLeader();
    if (!L) continue;
    TAbiSubU* A = L->GetBestAbility(22, 3);
    if (!A) continue;
    // The first leader found with the ability is taken as is; a later one replaces it only by
    // prevailing over it for the kind of its own stack.
    if (!Best || L->LeaderIsPrevalent(Best, G->GetKind(), false)) {
      Best = L;
      *Ability = A;
    }
  }
  if (Best) *Ability = Best->GetBestAbility(22, 3);
  return Best;
}

// A missing ability or definition reads as 0, so callers need no null test of their own.
int32_t AbiParam(const TAbiSubU* A, int32_t I) {
  return A && A->Definition ? A->Definition->GetParam(I) : 0;
}

// Adds the stack's elements to one side's counters.
void CountStack(TGroup& G, TBattleSideSummary& Side, TBattleSideSummary* OwnerSide,
                TBattleSideSummary* OppSide, int32_t RegionKind) {
  (void)RegionKind;
  // Must stay ahead of the loop, which walks the stack's AllSubUnits list.
  G.ListAllSubUnits();
  const bool Penalty = G.GetCommandPenalty() > 0;
  const int32_t Attack = G.GetAttackTargetState();
  for (TSubUnit* E : G.AllSubUnits) {
    const TModel* M = E->GetModel();
    // Elements is the divisor DivideSide uses later. Until then the Perc fields hold plain counts
    // and the Sum fields plain totals.
    ++Side.Elements;
    if (M) Side.ModelCounts.SetValue(M->UID, 1, true, false);
    TUnit* U = E->GetUnit();
    if (U && U->Active == 1) ++Side.StateOnePerc;
    if (E->Ammo >= E->GetAmmoUsage()) ++Side.AmmoPerc;
    if (G.InCS == 1) ++Side.InStructurePerc;
    if (G.HasSpecOrder(7)) ++Side.ForcedMarchPerc;
    // A stack's value is added once per element, so the later average is weighted by stack size.
    // Three elements entrenched at 4 and one in a stack of posture 0 give 12 / 4 = 3.
    Side.ActivationSum += G.ActivationMargin;
    Side.WindGaugeSum += G.WindGauge;
    if (G.Posture != 0) Side.Entrenchment += G.Entrenchment;
    // A pure leader leaves six fields, each closed by "|", and then drops out of the fighting
    // counters below. It has already been counted in Elements and the shares above.
    if (E->IsLeaderOnly()) {
      Side.LeaderText += IntToText(E->ModelUID) + "|" + IntToText(E->GetStrategic()) + "|" +
                         IntToText(E->GetOffensive()) + "|" + IntToText(E->GetDefensive()) + "|" +
                         IntToText(E->GetLeaderRank()) + "|" + IntToText(E->GetExpLevel()) + "|";
      continue;
    }
    if (M && M->SubType == 5) continue;
    // The fighting counters go to both the owner's and the opponent's record, so they describe the
    // battle as a whole. Null pointers skip this, as in the pass over the enemy's stacks.
    for (TBattleSideSummary* S : {OwnerSide, OppSide}) {
      if (!S) continue;
      ++S->FightingElements;
      if (Penalty) ++S->CommandPenaltyCount;
      if (G.GetKind() == 0 && G.Posture != 0 && Attack != 7 && Attack != 8) ++S->DefendingCount;
      if (Attack == 8) ++S->LandingCount;
      if (G.BattleCrossing > 0) ++S->CrossingCount;
    }
  }
  // This pass filters nothing: leaders and elements of SubType 5 add their men, horses and guns
  // too.
  for (const auto& U : G)
    for (const auto& E : *U) {
      Side.Men += E->GetMen();
      Side.Horses += E->GetHorses();
      Side.Guns += E->GetGuns();
    }
}

// Called stack by stack, it keeps a running best. The first leader is taken unconditionally, and
// the model UID is stored with the pointer so that the two stay in step.
void TakeCommander(TBattleSideSummary& Side, TGroup& G, int32_t Kind) {
  TSubUnit* L = G.GetLeader();
  if (!L) return;
  if (!Side.Commander || L->LeaderIsPrevalent(Side.Commander, Kind, false)) {
    Side.Commander = L;
    Side.CommanderModel = L->ModelUID;
  }
}

// Turns the raw counts into percentages and averages, so it must run once per side and after its
// last stack is counted. Integer division drops the fraction: 2 of 3 elements give 66. A side
// without elements is left alone, which avoids dividing by zero.
void DivideSide(TBattleSideSummary& S) {
  const int32_t N = S.Elements;
  if (N <= 0) return;
  S.StateOnePerc = S.StateOnePerc * 100 / N;
  S.AmmoPerc = S.AmmoPerc * 100 / N;
  S.InStructurePerc = S.InStructurePerc * 100 / N;
  S.ForcedMarchPerc = S.ForcedMarchPerc * 100 / N;
  S.ActivationSum /= N;
  S.WindGaugeSum /= N;
  S.Entrenchment /= N;
}

}  // namespace

// ---- combat stance ----

uint8_t TFaction::CheckCombatStance(int32_t RegionUID, int32_t Round) {
  // The result is 2 to stay, 0 to try a retreat, 1 for an automatic retreat and 5 for a routing
  // side. The tests run in a fixed order: zero power, rout, automatic retreat by hits, power
  // ratio, and last the dice.
  uint8_t Result = 2;
  TWorld* W = GetWorld();
  if (!RetreatRule || (W && W->IsTutorial && Round == 0)) return Result;
  BattleLog({"Checking combat stance for", GetName(), "in region", RegionUID, RegionName(RegionUID)});
  TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
  if (!Cmns) return Result;
  int64_t FacPower = Cmns->GetFactionEngagedPower(UID, RegionUID);
  int64_t OppPower = Cmns->GetFactionTargetingPower(UID, RegionUID);
  int64_t HitsTaken = 0;
  std::vector<TFaction*> InBattle;
  Cmns->GetFactionsInBattle(RegionUID, InBattle);
  // Takes the hits inflicted by enemy factions in this battle from their own summaries; nothing
  // here splits them by target.
  for (TFaction* F : InBattle)
    if (F != this && IsEnemy(F))
      HitsTaken += F->BattleSummary.HitsInflicted1 + F->BattleSummary.HitsInflicted2;
  TRegion* View = Regions.Fetch(RegionUID, false);
  const std::vector<TGroup*> Stacks = View ? View->RegionGroups : std::vector<TGroup*>();
  int64_t TotalHits = 0;
  double CohSum = 0;
  for (TGroup* G : Stacks) {
    const int32_t S = SoundHits(*G);
    TotalHits += S;
    // Cohesion is weighted by hits: 300 hits at 80% and 100 hits at 40% average to 28000 / 400 =
    // 70.
    CohSum += static_cast<double>(G->GetAvgCohesionPerc()) * S;
  }
  // A side without hits has no average cohesion to weigh (0, not a division by zero).
  const int32_t AvgCoh = TotalHits > 0 ? RoundHalfEven(CohSum / static_cast<double>(TotalHits)) : 0;
  TSubUnit* CiC = Cmns->GetFactionBestLeader(UID, RegionUID);
  TGroup* CiCStack = CiC ? CiC->GetGroup() : nullptr;
  // Twice the hits inflicted is added as a bonus, capped at the power itself, so power at most
  // doubles: 500 with 100 hits becomes 700, with 400 hits 1000. Zero stays zero and a negative
  // value stays negative, so the tests below still catch both.
  FacPower += std::min<int64_t>(
      FacPower, RoundHalfEven(200.0 * (BattleSummary.HitsInflicted1 + BattleSummary.HitsInflicted2) / 100.0));
  OppPower += std::min<int64_t>(OppPower, RoundHalfEven(200.0 * HitsTaken / 100.0));
  // Books one retreat for this side and marks all its stacks, engaged or not. The set credits a
  // faction targeted by several stacks with a single forced retreat. W is used unchecked because
  // the function has already returned if there is no world.
  auto Record = [&]() {
    ++BattleSummary.Retreats;
    std::set<int32_t> Seen;
    for (TGroup* G : Stacks) {
      G->WantsRetreat = true;
      if (G->TargetFactionUID == -1 || !Seen.insert(G->TargetFactionUID).second) continue;
      TFactions* L = W->LookupFactions();
      if (TFaction* F = L ? L->GetFactionByUID(G->TargetFactionUID, false) : nullptr)
        ++F->BattleSummary.ForcedRetreats;
    }
  };
  if (FacPower < 0 || OppPower < 0) {
    const TLogValues V{"TFaction.CheckCombatStance: Erroneous logic, FacPower", FacPower, "OppPower:",
                       OppPower};
    Log(V, sevCritical, true, false, chBattle);
    Log(V, sevCritical, true, false, 0);
    return 2;
  }
  // Tested before the enemy's power, so a side at 0 retreats even when the enemy is at 0 too. It
  // also keeps the ratio below from dividing by zero.
  if (FacPower == 0) {
    BattleLog({"Retreating from this battle (we are at 0 power)."});
    Record();
    return 0;
  }
  if (OppPower == 0) {
    BattleLog({"No need to retreat from this battle (enemy at 0 power)."});
    return 2;
  }
  // Rout.
  if (rulCohesion) {
    int32_t Units = 0, RoutedUnits = 0;
    for (TGroup* G : Stacks) {
      // A stack without combat units still weighs 1 in the vote on the side's rout.
      const int32_t N = std::max(1, G->CountCombatUnits(true));
      Units += N;
      // CalcRouting returning false is what routs a stack. Stacks routed earlier keep their flag
      // and are counted below as well.
      if (Engaged(G) && !G->CalcRouting()) {
        G->Routed = 1;
        BattleLog({"Stack:", G->UID, G->GetName(), "is routing"});
      }
      if (G->Routed) RoutedUnits += N;
    }
    // Despite the integer division this asks for more than half: 3 of 4 units, or 3 of 5.
    if (Units / 2 < RoutedUnits) {
      BattleLog({"Side:", UID, GetName(), "is routing!"});
      Result = 5;
      for (TGroup* G : Stacks)
        if (Engaged(G)) {
          G->Routed = 1;
          SideRouted = true;
          Record();
          return Result;
        }
    }
  }
  // The leader's rules of engagement scale the hits only after OppPower has taken its bonus from
  // the unscaled figure. Moving this up would change the power ratio as well as the automatic
  // retreat.
  if (rulROE && CiC && CiCStack)
    HitsTaken = RoundHalfEven(HitsTaken * Cmns->ROE_GetRetreatWill(CiCStack, Round) / 100.0);
  int64_t EngagedSum = 0, InsideSum = 0, AmmoSum = 0, TrenchSum = 0;
  bool AllAmbush = false, AllPassive = false, AnyEngaged = false;
  bool Ambush = true, Passive = true;
  for (TGroup* G : Stacks) {
    if (!Engaged(G)) continue;
    AnyEngaged = true;
    const int32_t P = G->GetPower();
    EngagedSum += P;
    if (G->InCS == 1) InsideSum += P;
    AmmoSum += RoundHalfEven(G->GetSupplyLevel(1) * static_cast<double>(P) / 100.0);
    TrenchSum += static_cast<int64_t>(P) * G->Entrenchment;
    if (!G->HasSpecOrder(8)) Ambush = false;
    if (G->Posture != 2) Passive = false;
  }
  // Without AnyEngaged, a side with no engaged stack would pass both tests, since nothing would
  // have cleared the flags.
  AllAmbush = AnyEngaged && Ambush;
  AllPassive = AnyEngaged && Passive;
  const int64_t EngagedPower = std::max<int64_t>(1, EngagedSum);
  const int32_t InCSPerc = RoundHalfEven(100.0 * InsideSum / EngagedPower);
  // The hits a side can take before it retreats on its own. With cohesion 70, a bonus of 30, 400
  // hits left and a base of 50%, the limit is 100 * 400 / 100 * 50 / 100 = 200. A side with no
  // hits left has a limit of 0.
  const double AutoLimit =
      (AvgCoh + cbtCohBonusrAutoRetCoeff) * static_cast<double>(TotalHits) / 100.0 * cbtBasePercentAutoRet / 100.0;
  if (static_cast<double>(HitsTaken) > AutoLimit) {
    // The automatic retreat is dropped only when the share of engaged power with InCS at 1 rounds
    // to 100%.
    if (InCSPerc < 100) {
      BattleLog({"Auto retreat triggered, TotalHits remaining: ", TotalHits, "Avg Cohesion%: ", AvgCoh,
                 "Base AutoRet%: ", cbtBasePercentAutoRet, "Hits taken: ", HitsTaken});
      if (CiC && CiCStack)
        BattleLog({"Auto retreat: Hits received altered by the CiC's ROE retreat will", CiC->UID,
                   CiC->GetName(), Cmns->ROE_GetRetreatWill(CiCStack, Round)});
      Record();
      return 1;
    }
    BattleLog({"Auto retreat deactivated, everyone in CS."});
  }
  const double Ratio = static_cast<double>(OppPower) / static_cast<double>(FacPower) * 100.0;
  if (Ratio <= 100) {
    BattleLog({"Preliminary test: No need to retreat from this battle: OppPower:", OppPower,
               "FacPower:", FacPower, "."});
    return Result;
  }
  const double Excess = (Ratio - 100) * 100 / 100;
  int32_t Will = 100;
  if (rulROE && CiC && CiCStack)
    Will = RoundHalfEven(Cmns->ROE_GetRetreatWill(CiCStack, Round) * 100 / 100.0);
  // Power with InCS at 1 lowers the will to retreat: at 25% inside, a will of 100 becomes 75.
  Will = RoundHalfEven((100 - InCSPerc) * Will / 100.0);
  BattleLog({"InCS %:", InCSPerc, "New Retreat Will %:", Will});
  // Kept at 1 or more because it is the divisor of the next step. Short ammunition raises the
  // will: at 50% a will of 75 becomes 150.
  const int32_t Ammo = std::max(1, RoundHalfEven(100.0 * AmmoSum / EngagedPower));
  Will = RoundHalfEven(Will / (Ammo / 100.0));
  BattleLog({"Ammo %:", Ammo, "New Retreat Will %:", Will});
  const int32_t Trench = RoundHalfEven(static_cast<double>(TrenchSum) / EngagedPower);
  BattleLog({"Weighted average of Trench levels:", Trench});
  // Base is capped before the will is applied and again after it, so a will above 100 can still
  // raise a moderate base: 40 at a will of 150 gives 60.
  int32_t Base = std::min(100, RandomRound(CompoundPercent(85, Trench) * Excess / 100.0));
  Base = std::min(100, RandomRound(Will * static_cast<double>(Base) / 100.0));
  // When all engaged stacks have order 8, the computed base is replaced: no retreat in round 0,
  // the full 100 later. The doubling for posture 2 comes after this, so a 0 stays 0.
  if (AllAmbush) Base = Round == 0 ? 0 : 100;
  if (AllPassive) Base = std::min(2 * Base, 100);
  BattleLog({"Power of opponents compared to us:", Fixed2(Ratio), "%", "Base Retreat Will:",
             Fixed2(Base), "%"});
  const int32_t D = Dice(100);
  BattleLog({"Dice rolled:", D});
  // The comparison is strict, so a roll equal to Base means staying.
  if (Base > 0 && D < Base) {
    Result = 0;
    BattleLog({"=> We will try to retreat"});
    Record();
  } else {
    BattleLog({"=> We want to stay in battle"});
  }
  // Reached only after the dice have been rolled; the earlier returns of 2 leave these stacks as
  // they are. The loop stops at the first stack it changes.
  if (Result == 2)
    for (TGroup* G : Stacks)
      if (G->RetreatChecked && G->GetRetreatState() == 4 && !G->Routed) {
        G->RetreatChecked = 0;
        G->DisengageFactionUID = -1;
        G->SetPosture(1);
        BattleLog({G->GetName(), "is no longer willing to retreat, switching to Defensive posture"});
        break;
      }
  return Result;
}

void TFaction::StoreInitialCombatInfos(int32_t RegionUID) {
  TRegion* View = Regions.Fetch(RegionUID, false);
  if (!View) {
    Log({"TFaction.StoreInitialCombatInfos", "Missing region data"}, sevError, true, false, 0);
    return;
  }
  TWorld* W = GetWorld();
  TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
  if (!Cmns || RegionUID < 0 || RegionUID >= Cmns->Count()) return;
  BattleSummary.Weather = WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
  // Land gives 0 and everything else 2, including a region without a definition. TakeCommander
  // uses this kind to rank leaders.
  const int32_t Kind = View->GetRegionDef() && GetRegionDefs() && GetRegionDefs()->IsLand(RegionUID) ? 0 : 2;
  std::set<int32_t> Opponents;
  const std::vector<TGroup*> Stacks = Cmns->Get(RegionUID)->Groups;
  for (TGroup* G : Stacks) {
    TFaction* Owner = G->GetFaction();
    // Allied stacks are counted too, but into their own faction's summary.
    if (!Owner || !(Owner == this || IsAllyUID(G->FactionUID))) continue;
    // A stack without a target is set against the strongest faction GetStrongestFactionInRegion
    // finds; if there is none, it is left out of all the figures.
    TFaction* Opp = G->TargetFactionUID != -1 ? G->GetFightAgainstFaction() : nullptr;
    if (!Opp) Opp = Cmns->GetStrongestFactionInRegion(G->GetKind(), RegionUID, Owner, false);
    if (!Opp) continue;
    // Order 6 counts as -1, so in the running minimum it ranks below posture 0.
    const int32_t Posture = G->HasSpecOrder(6) ? -1 : G->Posture;
    Owner->BattleSummary.Own.MinPosture = std::min(Owner->BattleSummary.Own.MinPosture, Posture);
    // Posture and power are mirrored into the opponent's Enemy record while the owner's is filled.
    Opp->BattleSummary.Enemy.MinPosture = std::min(Opp->BattleSummary.Enemy.MinPosture, Posture);
    Owner->BattleSummary.Own.Power += G->GetPower();
    Opp->BattleSummary.Enemy.Power += G->GetPower();
    Opponents.insert(Opp->UID);
    CountStack(*G, Owner->BattleSummary.Own, &Owner->BattleSummary.Own, &Opp->BattleSummary.Own, Kind);
    TakeCommander(Owner->BattleSummary.Own, *G, Kind);
  }
  DivideSide(BattleSummary.Own);
  TFactions* L = W->LookupFactions();
  // Opponents is a set, so a faction faced by several stacks is counted once. A lookup that fails
  // ends the loop, and the enemy's averages are then taken from what was counted so far.
  for (int32_t OppUID : Opponents) {
    TFaction* Opp = L ? L->GetFactionByUID(OppUID, false) : nullptr;
    if (!Opp) {
      Log({"TFaction.StoreInitialCombatInfos", "Unknown faction ", OppUID}, sevError, true, false, 0);
      break;
    }
    TRegion* OV = Opp->Regions.Fetch(RegionUID, false);
    if (!OV) {
      Log({"TFaction.StoreInitialCombatInfos", "Missing region data while checking faction",
           Opp->GetName()},
          sevError, true, false, 0);
      break;
    }
    for (TGroup* G : OV->RegionGroups) {
      CountStack(*G, BattleSummary.Enemy, nullptr, nullptr, Kind);
      TakeCommander(BattleSummary.Enemy, *G, Kind);
    }
  }
  DivideSide(BattleSummary.Enemy);
}

// Decides whether the guard may be committed. On success it stores the modifiers and resets the
// round counter but leaves CommitState unchanged, while AddCommitRounds does nothing until that
// state is 1.
bool TFaction::CheckCommitGuard(int32_t RegionUID) {
  if (CommitState == 1 || CommitState == 2) {
    Log({"TFaction.CheckCommitGuard", "Unexpected value to Faction commit", GetName(), RegionUID,
         CommitState},
        sevReport, true, false, 0);
    return false;
  }
  TRegion* View = Regions.Fetch(RegionUID, false);
  TAbiSubU* A = nullptr;
  // GuardLeader returns null for a missing view, so View can be used below without a test.
  if (!GuardLeader(View, &A) || !A) return false;
  int32_t Guards = 0;
  for (TGroup* G : View->RegionGroups) {
    if (!Engaged(G)) continue;
    for (const auto& U : *G)
      for (const auto& E : *U)
        if (E->HasAttribute("*guard*")) ++Guards;
  }
  // Parameter 8 is the largest number of engaged guard elements the ability covers; one more
  // refuses the commitment.
  if (AbiParam(A, 8) < Guards) return false;
  TWorld* W = GetWorld();
  TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
  const int32_t OwnRout = Cmns ? Cmns->GetRetreatingShare(UID, RegionUID, 0) : 0;
  const int32_t EnemyRout = Cmns ? Cmns->GetRetreatingShare(UID, RegionUID, 3) : 0;
  // Either pair of thresholds is enough, but both halves of a pair must hold. With pairs 30/50 and
  // 50/20, shares of 40 and 50 pass by the first, 55 and 25 by the second, and 40 and 40 by
  // neither.
  if ((OwnRout >= AbiParam(A, 0) && EnemyRout >= AbiParam(A, 1)) ||
      (OwnRout >= AbiParam(A, 2) && EnemyRout >= AbiParam(A, 3))) {
    CommitRounds = 0;
    CommitCohesionMod = AbiParam(A, 6);
    CommitValue = AbiParam(A, 5);
    return true;
  }
  return false;
}

void TFaction::AddCommitRounds(int32_t RegionUID, int32_t Rounds, bool Force) {
  // Rounds count only in state 1. Both endings below move to state 2, so the closing modifier is
  // applied once.
  if (CommitState != 1) return;
  CommitRounds += Rounds;
  TAbiSubU* A = nullptr;
  TSubUnit* L = GuardLeader(Regions.Fetch(RegionUID, false), &A);
  if (L && A) {
    // The rounds must exceed parameter 4: at 3, the commitment ends when the count reaches 4.
    // Force ends it at once.
    if (Force || AbiParam(A, 4) < CommitRounds) {
      CommitCohesionMod = AbiParam(A, 7);
      CommitState = 2;
    }
    return;
  }
  // With no guard leader left, the modifier turns into twice its opposite: 10 becomes -20.
  CommitCohesionMod = -2 * CommitCohesionMod;
  CommitState = 2;
}

void TFaction::TriggerRulesOnAttack(int32_t RegionUID) {
  TWorld* W = GetWorld();
  if (!W || !W->Host.Resolving) {
    Log({"TFaction.TriggerRulesOnAttack", "This function must only be called while hosting."},
        sevError, true, false, 0);
    return;
  }
  // AttackRules is a flat list in which an area number is followed by an event name. Entries that
  // are not integers are skipped one by one until the next number, and a number at the very end,
  // with no name after it, stops the loop.
  const int32_t N = AttackRules.Count();
  int32_t I = 0;
  while (I < N) {
    const std::string Entry = Trim(AttackRules[I]);
    if (!IsInteger(Entry)) {
      ++I;
      continue;
    }
    if (I + 1 >= N) break;
    const int32_t Area = StrToIntSafe(Entry, true, -1);
    const std::string Name = AttackRules[I + 1];
    I += 2;
    if (!Areas || !Areas->RegionInList(Area, RegionUID)) continue;
    int32_t Current = 0, Maximum = 0;
    if (W->GetEventState(Name, Current, Maximum)) {
      // An attack in the area allows the event one more occurrence: a maximum of 1 becomes 2. A
      // maximum already below the current count, or equal to -999, is left alone.
      if (Maximum >= Current && Maximum != -999) {
        W->SetEventStateMaximum(Name, Maximum + 1);
        if (FullDebug)
          Log({"TFaction.TriggerRulesOnAttack", Name, "max occurences now at", Maximum + 1,
               "currently at:", Current},
              sevReport, true, false, 1);
      }
    } else {
      // An event not yet known starts with no occurrences and a maximum of 1.
      W->AddEventState(Name, 0, 1);
    }
  }
}

// Takes no region: it covers all the faction's stacks, whether they are in a battle or not.
void TFaction::BattleStartCohesionAll() {
  for (const auto& G : Groups) {
    // The stack's cohesion abilities are walked once for all its elements: storing the values
    // changes nothing the maximum reads.
    const forcesrules::TCohesionWalk Walk;
    for (const auto& U : *G)
      for (const auto& E : *U) {
        E->BattleStartCohesion = E->GetCohesion();
        E->BattleStartMaxCohesion = E->MaxCohesion();
      }
  }
}
