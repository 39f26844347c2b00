// The region-level services of a battle: which stack fights which, round by round (support,
// initiative, retaliation), evasion on the first round, operational reserves committed from
// the neighbouring regions and sent back, the stacks' surprise and initiative values,
// positions given up for want of ammunition or cohesion, and the rules-of-engagement
// coefficients. The battle engine calls them in its fixed order for one region and day.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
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
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "database/UWorldLink.h"

namespace {

// Last argument of the report entries written while targets are handed out; error entries pass 0
// there.
constexpr int32_t chBattle = 2;

// A region's UID is its index in the list; an index outside it, such as -1, gives null, which
// callers treat as a region without stacks.
TRegionCmn* CmnOf(const TRegionCmns& Cmns, int32_t RegionUID) {
  if (RegionUID < 0 || RegionUID >= Cmns.Count()) return nullptr;
  return Cmns.Get(RegionUID);
}

// The region's stacks as they stand when a service starts: the services may move stacks in
// and out of the region's list while they walk it.
std::vector<TGroup*> GroupsOf(const TRegionCmns& Cmns, int32_t RegionUID) {
  TRegionCmn* C = CmnOf(Cmns, RegionUID);
  return C ? C->Groups : std::vector<TGroup*>();
}

// A target is stored as a pair, stack UID and faction UID, and both must match here. The UID -1
// means "no target" and is answered without a walk.
TGroup* FindGroup(const TRegionCmns& Cmns, int32_t RegionUID, int32_t FactionUID,
                  int32_t GroupUID) {
  TRegionCmn* C = CmnOf(Cmns, RegionUID);
  if (!C || GroupUID == -1) return nullptr;
  for (TGroup* G : C->Groups)
    if (G->UID == GroupUID && G->FactionUID == FactionUID) return G;
  return nullptr;
}

// Looks only at the stored UID. The target may have left the region since, so code that needs the
// stack itself looks it up with FindGroup.
bool HasTarget(const TGroup* G) { return G->TargetGroupUID != -1; }

TFaction* FactionOfUID(int32_t UID) {
  TFactions* L = GameWorld ? GameWorld->LookupFactions() : nullptr;
  return L ? L->GetFactionByUID(UID, false) : nullptr;
}

std::string RegionName(int32_t RegionUID) {
  TMap* M = RegionDefs;
  if (!M || RegionUID < 0 || RegionUID >= M->Count()) return std::string();
  return M->Get(RegionUID)->Name;
}

bool IsLandRegion(int32_t RegionUID) {
  TRegionDefs* D = GetRegionDefs();
  return D && RegionUID >= 0 && RegionUID < D->Count() && D->IsLand(RegionUID);
}

// The keys used below are 1 for a stack joining a friend's fight, 2 for a stack opening one and 3
// for a committed reserve. The text is a list of fields parted by "|", the round first.
void AddBattleAction(int32_t Key, const std::string& Text) {
  if (GameWorld) GameWorld->BattleActions.Add(Key, Text);
}

// The value of a rules-of-engagement table for the stack's ROE value and posture.
int32_t RoeValue(const TRoeLists& Tables, const char* Label, TGroup* G, int32_t Round) {
  // 100 is the answer whenever no table applies: the rule is off, there is no stack, or the round
  // lies beyond the table.
  if (!rulROE || !G) return 100;
  const int32_t Roe = std::clamp(G->GetROE(), 0, 3);
  // Tables 0 to 3 serve posture 0 and tables 4 to 7 the other postures, one per ROE value. A stack
  // with ROE 2 and posture 1 reads table 4 + 2 = 6.
  const size_t Table = static_cast<size_t>(G->Posture == 0 ? Roe : 4 + Roe);
  const std::vector<int32_t>& L = Tables[Table];
  if (Round < 0 || static_cast<size_t>(Round) >= L.size()) {
    Log({Label, "Round number not defined", Round}, sevError, true, false, 0);
    return 100;
  }
  return L[static_cast<size_t>(Round)];
}

// The weight of a stack in the retreat share: its weighted combat units (at least 1), one
// more when it has support units.
int32_t ShareWeight(TGroup* G) {
  return std::max(1, G->CountCombatUnits(true)) + (G->CountSupportUnits(false) > 0 ? 1 : 0);
}

// Relation 0 matches the faction itself, 1 itself and its allies, 2 neutrals, 3 enemies; another
// value, or a missing faction, matches nothing.
bool RelationMatches(TFaction* F, int32_t OtherUID, int32_t Relation) {
  if (!F) return false;
  switch (Relation) {
    case 0: return OtherUID == F->UID;
    case 1: return OtherUID == F->UID || F->IsAllyUID(OtherUID);
    case 2: return F->IsNeutralUID(OtherUID);
    case 3: return F->IsEnemyUID(OtherUID);
    default: return false;
  }
}

}  // namespace

// ---- targets ----

TGroup* TRegionCmns::GetTargetingGroup(TGroup* Group, int32_t RegionUID) {
  std::vector<TGroup*> L;
  GetTargetingGroups(Group, L, RegionUID);
  if (L.empty()) return nullptr;
  // A GHQ among the targeting stacks is chosen only when there is no other kind of stack.
  bool AnyPlain = false;
  for (TGroup* G : L)
    if (!G->IsGHQ()) AnyPlain = true;
  const int32_t N = static_cast<int32_t>(L.size());
  // Draws again until the stack is acceptable. The loop can end because AnyPlain is set only when
  // L holds a stack that is not a GHQ; without one the first draw is taken. Dice counts from 1,
  // the list from 0.
  for (;;) {
    TGroup* G = L[static_cast<size_t>(Dice(N) - 1)];
    if (!G->IsGHQ() || !AnyPlain) return G;
  }
}

// Collects the stacks of the region that aim at Group. It is not a pure query: a stack whose
// stored target has Group's UID but another faction is reported, loses its target and is left out.
void TRegionCmns::GetTargetingGroups(TGroup* Group, std::vector<TGroup*>& List, int32_t RegionUID) {
  List.clear();
  if (!Group) return;
  for (TGroup* G : GroupsOf(*this, RegionUID)) {
    if (G->TargetGroupUID != Group->UID) continue;
    if (G->TargetFactionUID != Group->FactionUID) {
      Log({"TRegionCmns.GetTargetingGroups", "Data discrepancies for group", G->GetName(), G->UID},
          sevError, true, false, 0);
      G->ClearTarget();
      continue;
    }
    List.push_back(G);
  }
}

// Gives an untargeted stack a random one of its attackers as target. True means that a target was
// set by this call, which is why GiveGroupsTargets counts on it; a stack that already has a target
// answers false.
bool TRegionCmns::RetaliateIfTargeted(TGroup* Group, int32_t RegionUID) {
  if (!Group || HasTarget(Group)) return false;
  TGroup* T = GetTargetingGroup(Group, RegionUID);
  if (!T) return false;
  if (Group->TargetGroupUID != T->UID) Group->SetTarget(T);
  return true;
}

// Strength aimed at the stack, one and a half times the attackers' weighted combat units. Rounding
// is done per attacker, half to even, before summing: attackers of 3 and 5 units give 4.5 and 7.5,
// so 4 + 8 = 12.
int32_t TRegionCmns::GetTargetingPower(TGroup* Group, int32_t RegionUID) {
  std::vector<TGroup*> L;
  GetTargetingGroups(Group, L, RegionUID);
  int32_t Sum = 0;
  for (TGroup* G : L) Sum += RoundHalfEven(1.5 * G->CountCombatUnits(true));
  return Sum;
}

// Unlike GetTargetingGroups, this leaves the stacks as they are: one whose target no longer stands
// in the region is just not listed.
void TRegionCmns::GetFactionTargetingGroups(int32_t FactionUID, std::vector<TGroup*>& List,
                                            int32_t RegionUID) {
  List.clear();
  for (TGroup* G : GroupsOf(*this, RegionUID))
    if (G->TargetFactionUID == FactionUID &&
        FindGroup(*this, RegionUID, FactionUID, G->TargetGroupUID))
      List.push_back(G);
}

int32_t TRegionCmns::GetFactionTargetingPower(int32_t FactionUID, int32_t RegionUID) {
  std::vector<TGroup*> L;
  GetFactionTargetingGroups(FactionUID, L, RegionUID);
  int32_t Sum = 0;
  for (TGroup* G : L) Sum += G->GetPower();
  return Sum;
}

int32_t TRegionCmns::GetFactionEngagedPower(int32_t FactionUID, int32_t RegionUID) {
  const bool Land = IsLandRegion(RegionUID);
  int32_t Sum = 0;
  for (TGroup* G : GroupsOf(*this, RegionUID)) {
    if (G->FactionUID != FactionUID) continue;
    // Passive stacks (posture 2) and those with InCS 1 count only once they have a target; the
    // others count even before they fight.
    if (!HasTarget(G) && (G->Posture == 2 || G->InCS == 1)) continue;
    // Fleets add nothing to a battle on land.
    if (Land && G->GetKind() == 2) continue;
    Sum += G->GetPower();
  }
  return Sum;
}

TSubUnit* TRegionCmns::GetFactionBestLeader(int32_t FactionUID, int32_t RegionUID) {
  const int32_t Kind = IsLandRegion(RegionUID) ? 0 : 2;
  const std::vector<TGroup*> L = GroupsOf(*this, RegionUID);
  // The first pass ignores leaders in passive stacks; the second admits them, and is reached only
  // when the first found nobody. Null therefore means that the faction has no leader in the region
  // at all.
  for (int32_t Pass = 0; Pass < 2; ++Pass) {
    TSubUnit* Best = nullptr;
    for (TGroup* G : L) {
      if (G->FactionUID != FactionUID || (Pass == 0 && G->Posture == 2)) continue;
      TSubUnit* Ld = G->GetLeader();
      if (Ld && (!Best || Ld->LeaderIsPrevalent(Best, Kind, false))) Best = Ld;
    }
    if (Best) return Best;
  }
  return nullptr;
}

// Lists a faction once, in the order in which its first targeting stack stands in the region. A
// faction that is only shot at, with no target of its own, is absent.
void TRegionCmns::GetFactionsInBattle(int32_t RegionUID, std::vector<TFaction*>& List) {
  List.clear();
  for (TGroup* G : GroupsOf(*this, RegionUID)) {
    if (!HasTarget(G)) continue;
    TFaction* F = G->GetFaction();
    if (F && std::find(List.begin(), List.end(), F) == List.end()) List.push_back(F);
  }
}

// Works on all regions at once and on every posture but 0, so passive stacks lose their targets as
// well as defending ones.
void TRegionCmns::ClearDefendersTargets() {
  for (const auto& C : *this)
    for (TGroup* G : C->Groups)
      if (G->Posture != 0) G->ClearTarget();
}

// Draws a stack of FactionUID for Group to fight, from the best class of candidates that is not
// empty: first those not yet matched by attackers, then armed ones, then whoever is left. The
// result is not set as target here; null means that no candidate was found.
TGroup* TRegionCmns::GetTargetForGroup(TGroup* Group, int32_t RegionUID, int32_t FactionUID) {
  if (!Group) return nullptr;
  if (Group->GetRetreatState() != 2) {
    Log({"TRegionCmns.GetTargetForGroup", "The group", Group->UID, Group->GetName(),
         "is not staying into battle"},
        sevError, true, false, 0);
    return nullptr;
  }
  const std::vector<TGroup*> All = GroupsOf(*this, RegionUID);
  const int32_t Kind = Group->GetKind();
  // A stack without combat units may only join against enemies that already have a target, so it
  // cannot pull an idle enemy into the battle.
  const bool Unarmed = Group->CountCombatUnits(false) == 0;
  std::vector<TGroup*> Cands;
  // MinInt stands for "nothing drawn", as the bags answer with stack UIDs.
  int32_t Drawn = MinInt;
  // Round 0 looks at stacks outside (InCS not 1); round 1 adds those inside and needs special
  // order 6. Cands is not emptied between them, so the second round draws from both. It is reached
  // only when the first gave no unmatched and no armed stack, and its draw then replaces an
  // earlier one from the last bag.
  for (int32_t V = 0; V <= 1; ++V) {
    if (V == 1 && !Group->HasSpecOrder(6)) break;
    for (TGroup* G : All)
      if (G->FactionUID == FactionUID && G->GetKind() == Kind && G->GetRetreatState() != 3 &&
          (G->InCS == 1 ? 1 : 0) == V && (!Unarmed || HasTarget(G)))
        Cands.push_back(G);
    if (Cands.empty()) continue;
    bool Done = false;
    // Postures are tried in the order 0, 1, 2, and within a posture the standing stacks before the
    // moving ones. A candidate drops out once the strength aimed at it reaches its weighted combat
    // units: with 3 units, a single attacker of 2 gives 1.5 * 2 = 3, and 3 < 3 fails.
    for (int32_t P = 0; P <= 2 && !Done; ++P)
      for (int32_t Step = 0; Step < 2 && !Done; ++Step) {
        TRandomBag Bag;
        for (TGroup* G : Cands)
          if (G->Posture == P && !G->IsGHQ() && (Step == 1 || !G->IsMoving()) &&
              GetTargetingPower(G, RegionUID) < G->CountCombatUnits(true))
            Bag.Add(G->UID, G->Count(), false);
        if (Bag.Count() > 0) {
          Drawn = Bag.Draw(false, false);
          Done = true;
        }
      }
    if (Done) break;
    // Every candidate was matched already or a GHQ. Armed stacks are now taken however many
    // attackers they have, GHQs still excepted.
    TRandomBag Armed;
    for (TGroup* G : Cands)
      if (G->CountCombatUnits(false) > 0 && !G->IsGHQ()) Armed.Add(G->UID, G->CountCombatUnits(true), false);
    if (Armed.Count() > 0) {
      Drawn = Armed.Draw(false, false);
      break;
    }
    // Last resort: GHQs and stacks without combat units can be drawn here too.
    TRandomBag Any;
    for (TGroup* G : Cands) Any.Add(G->UID, G->Count(), false);
    if (Any.Count() > 0) Drawn = Any.Draw(false, false);
  }
  return Drawn == MinInt ? nullptr : FindGroup(*this, RegionUID, FactionUID, Drawn);
}

// Percentage that a stack without a target enters the fight in this round. The caller compares it
// with a roll of 1 to 100, so 0 never passes and results above 100 need no cap.
int32_t TRegionCmns::GetCommitChance(TGroup* Group, int32_t Round) {
  if (DelayedCommit == 0) return 100;
  // A pure support stack stays out unless it holds units of subtype 4.
  if (Group->IsAllSupport() && Group->CountUnitsOfSubTypes(TCodeSet().set(4), false) == 0) return 0;
  const int32_t State = Group->GetAttackTargetState();
  if (State == 7 || State == 8) return 100;
  // The starting value is also the floor applied at the end. With DelayedCommit 2, round 0, no
  // engaged friend and no leader, 20 - 15 = 5 is lifted back to 20; in round 2 with a leader of
  // strategic value 3 it is 20 - 15 + 20 + 15 = 40.
  const int32_t Base = DelayedCommit == 1 ? 30 : DelayedCommit == 2 ? 20 : 10;
  int32_t S = Base;
  TFaction* F = Group->GetFaction();
  TRegion* View = F ? F->Regions.Fetch(Group->StartSubSpace, false) : nullptr;
  bool Engaged = false;
  if (View)
    for (TGroup* H : View->RegionGroups)
      if (HasTarget(H)) Engaged = true;
  if (!Engaged) S -= 15;
  S += Round * 10;
  if (TSubUnit* L = Group->GetLeader()) {
    // The leader's strategic value counts while no friend is engaged; afterwards his offensive or
    // defensive value does, by the stack's posture.
    if (!Engaged) S += L->GetStrategic() * 5;
    else S += (Group->Posture != 0 ? L->GetDefensive() : L->GetOffensive()) * 5;
    TUnit* U = L->GetUnit();
    if (U && U->Active == 0) S += DelayedCommit == 3 ? -10 : -5;
  }
  // One HQ stack under the same GHQ is enough: the walk stops there, so several do not add up.
  if (View)
    for (TGroup* H : View->RegionGroups)
      if (H != Group && H->IsHQ() && Group->HasSameGHQ(H)) {
        S += 15;
        break;
      }
  if (Group->IsGHQ()) S += 15;
  if (TGroup* P = Group->GetParentGHQ())
    if (P->StartSubSpace == Group->StartSubSpace) S += 5;
  return std::max(S, Base);
}

// Hands out targets for one round and answers how many were set, counting retaliation as well. A
// stack that keeps a valid target while nobody aims at it is not counted. The list of stacks is
// taken once and serves all four steps, so their order matters: evaders drop their targets before
// attackers choose, and defenders react to what the attackers chose.
int32_t TRegionCmns::GiveGroupsTargets(int32_t RegionUID, int32_t Weather, int32_t Day,
                                       int32_t Round, bool FirstRound) {
  int32_t Count = 0;
  const std::vector<TGroup*> All = GroupsOf(*this, RegionUID);
  // 1. Preparation.
  for (TGroup* G : All) {
    // The bags below take only postures 0 and 1, so a passive stack inside must be turned to
    // defence first or it would not be drawn.
    if (G->Posture == 2 && G->InCS == 1) G->SetPosture(1);
    // Stacks without combat units and GHQs do not hold on to a target from an earlier call; they
    // must find one again below.
    if (G->CountCombatUnits(false) == 0 || G->IsGHQ()) G->ClearTarget();
  }
  // 2. Evasion of passive moving stacks on the first round.
  if (FirstRound)
    for (TGroup* G : All) {
      // LastEvasionRegion limits a stack to one test per region entered, and RetreatChecked bars
      // those already dealt with.
      if (!G->IsMoving() || G->RetreatChecked || G->LastEvasionRegion == G->StartSubSpace) continue;
      if (G->Posture != 2 && !G->HasSpecOrder(29)) continue;
      const int32_t P = GetEnemyPatrolValue(G->FactionUID, RegionUID);
      // X is the chance in percent of being caught. An enemy patrol value of 30 against an evasion
      // of 4 gives 150 / 4 = 37.5, rounded to 38: rolls from 39 up evade, and the two events
      // report 62 to the owner and 38 to the enemies. Without patrols X is 0 and the stack gets
      // away on any roll.
      const int32_t X = RoundHalfEven(P * 5.0 / std::max(1, G->GetEvasionValue()));
      const int32_t D = Dice(100);
      if (D > X) {
        G->RetreatChecked = 1;
        G->DisengageFactionUID = -1;
        G->ClearTarget();
        const bool Naval = G->GetKind() == 2;
        if (TFaction* Own = G->GetFaction()) Own->Events.MakeEvadeOwnEvent(G->GetName(), RegionUID, 100 - X, Naval);
        TIntList L;
        GetFactionWithUnitsList(G->GetKind(), RegionUID, &L, false, true);
        for (int32_t I = 0; I < L.Count(); ++I) {
          TFaction* E = FactionOfUID(L.GetInt(I));
          if (E && E->IsEnemyUID(G->FactionUID))
            E->Events.MakeEvadeOppEvent(G->GetName(), RegionUID, X, Naval);
        }
      }
      // Noted after a failed test too, so the stack does not try again in this region.
      G->LastEvasionRegion = G->StartSubSpace;
    }
  // 3. The attackers, then the defenders, drawn at random.
  for (int32_t Pass = 0; Pass <= 1; ++Pass) {
    // The second bag is filled after the attackers have acted. Stacks without combat units enter
    // only from round 1 on, fleets in harbour not at all, and passive stacks can get a target only
    // by retaliation.
    TRandomPntBag Bag;
    for (TGroup* G : All)
      if (G->Posture == Pass && !G->IsNavalInHarbor() &&
          (G->CountCombatUnits(false) > 0 || Round > 0))
        Bag.Add(G, 1, false);
    while (Bag.Count() > 0) {
      // The drawn stack must leave the bag, since the loop ends when the bag is empty.
      auto* G = static_cast<TGroup*>(Bag.Draw(true, true));
      TFaction* F = G->GetFaction();
      TRegion* View = F ? F->Regions.Fetch(RegionUID, false) : nullptr;
      if (!View) {
        Log({"TRegionCmns.GiveGroupsTargets", "Unable to find region of UID", RegionUID,
             "for Faction (UID/Name)", G->FactionUID, F ? F->GetName() : std::string()},
            sevError, true, false, 0);
        continue;
      }
      // Notes whether defending friends are under attack, separately for inside and outside. It is
      // worked out anew for every stack drawn, because targets change during the pass.
      bool OutsideAttacked = false, InsideAttacked = false;
      if (Pass == 1)
        for (TGroup* H : View->RegionGroups) {
          if (OutsideAttacked && InsideAttacked) break;
          if (H->Posture != 1 || !GetTargetingGroup(H, RegionUID)) continue;
          if (H->InCS == 1) InsideAttacked = true;
          else OutsideAttacked = true;
        }
      if (G->GetRetreatState() == 3) continue;
      // A defender on the move does not hold a target and is done for this pass; if somebody aims
      // at it, step 4 still lets it fight back.
      if (G->Posture != 0 && G->IsMoving()) {
        G->ClearTarget();
        continue;
      }
      if (HasTarget(G)) {
        // A target that has left the region is dropped and the stack goes on to look for another
        // one. If the target is still there, the stack turns to one of its own attackers, or keeps
        // the old target when it has none.
        if (!FindGroup(*this, RegionUID, G->TargetFactionUID, G->TargetGroupUID)) {
          G->ClearTarget();
        } else {
          if (TGroup* T = GetTargetingGroup(G, RegionUID)) {
            G->SetTarget(T);
            ++Count;
            Log({G->UID, G->GetName(), "new target is", T->UID, T->GetName()}, sevReport, true,
                false, chBattle);
          }
          continue;
        }
      }
      // Comes before the commitment roll: a stack under attack answers without having to pass it.
      if (RetaliateIfTargeted(G, RegionUID)) {
        ++Count;
        continue;
      }
      // In retreat state 4 a stack may keep a fight or answer one, but it does not join or open
      // another.
      if (G->GetRetreatState() == 4) continue;
      if (G->Posture == 1) {
        // A defender inside moves only for friends attacked inside, one outside only for friends
        // attacked outside. A committed reserve is exempt, as it came for this battle.
        if (G->InCS == 1 ? !InsideAttacked : !(OutsideAttacked || G->ReserveOrigin != -1)) continue;
      }
      const int32_t C = GetCommitChance(G, Round);
      const int32_t D = Dice(100);
      Log({"Commit Chance", G->UID, G->GetName(), C, "%, Rolled:", D}, sevReport, true, false,
          chBattle);
      // A chance of 30 lets the rolls 1 to 30 through.
      if (C < D) continue;
      // Support of a friendly stack already fighting.
      const bool GHQSupport = G->IsGHQ() && View->RegionGroups.size() > 1;
      // Walks the fighting friends and stops at the first whose fight yields a target. With other
      // friends present, a GHQ takes over that friend's own target, and clears it from the friend
      // when it is gone; other stacks draw one from the same enemy faction through
      // GetTargetForGroup.
      for (TGroup* H : View->RegionGroups) {
        if (H == G || !HasTarget(H)) continue;
        TGroup* T = nullptr;
        if (GHQSupport) {
          T = FindGroup(*this, RegionUID, H->TargetFactionUID, H->TargetGroupUID);
          if (!T) H->ClearTarget();
        } else {
          T = GetTargetForGroup(G, RegionUID, H->TargetFactionUID);
        }
        if (!T) continue;
        G->SetTarget(T);
        ++Count;
        // The new target may be idle; letting it answer at once makes one entry into the fight
        // count as two targets.
        if (RetaliateIfTargeted(T, RegionUID)) ++Count;
        G->IsSupporting = 1;
        if (!G->IsGHQ())
          F->Events.MakeJoiningFightEvent(RegionUID, G->UID, G->GetName(), G->TargetFactionUID, Day);
        AddBattleAction(1, IntToText(Round) + "|" + F->GetName() + "|" + G->GetName() + "|" +
                               H->GetName());
        Log({"GiveGroupsTargets", G->UID, G->GetName(), "supports", H->UID, H->GetName(),
             "against", T->UID, T->GetName()},
            sevReport, true, false, chBattle);
        break;
      }
      // Joining a friend goes before opening a fight: what follows is reached only when no friend
      // offered a target.
      if (HasTarget(G)) continue;
      // Initiative against an enemy faction.
      const int32_t Kind = G->GetKind();
      // A GHQ opens no fight while the filtered count of its faction's stacks here exceeds 1.
      if (G->IsGHQ() && GetGroupsNbWithFilters(0, F, RegionUID, 0, G->InCS == 1 ? 1 : 2, false,
                                               false) > 1)
        continue;
      TRandomPntBag Enemies;
      // A fleet sees with its sea detection, any other stack with its land detection only.
      const int32_t DetectLand = G->GetDetectLand(), DetectSea = Kind == 2 ? G->GetDetectSea() : 0;
      for (TGroup* K : All) {
        if (K->FactionUID == G->FactionUID || K->GetKind() != Kind || K->GetRetreatState() == 3)
          continue;
        if (!F->IsEnemyUID(K->FactionUID)) continue;
        // An enemy GHQ is likewise passed over while its own side's filtered count exceeds 1.
        if (K->IsGHQ()) {
          TFaction* KF = K->GetFaction();
          if (CountGroupsByFlags(0, KF, RegionUID, 0, K->InCS == 1 ? 1 : 2, 0x200 | 0x1 | 0x20) > 1)
            continue;
        }
        // Attacking a stack inside needs special order 6, the same condition as in
        // GetTargetForGroup.
        if (K->InCS == 1 && !G->HasSpecOrder(6)) continue;
        // A stack in posture 0 is seen without a test. For the rest, hiding must exceed detection:
        // 5 against 4 is unseen, 4 against 4 is seen. On land a stack inside cannot hide.
        if (K->Posture != 0) {
          const int32_t Hide = K->GetHideValue(Weather);
          const bool Unseen =
              Kind == 2 ? Hide > DetectSea : (Hide > DetectLand && K->InCS != 1);
          if (Unseen) {
            Log({"RgnCmn.GiveGroupsTargets", "Group", G->GetName(), "don't see group", K->GetName()},
                sevReport, true, false, chBattle);
            continue;
          }
        }
        Enemies.Add(K, 1, false);
      }
      if (Enemies.Count() == 0) continue;
      // This draw settles only which enemy faction is fought; the stack to engage is then chosen
      // by GetTargetForGroup.
      auto* K = static_cast<TGroup*>(Enemies.Draw(false, false));
      TGroup* T = GetTargetForGroup(G, RegionUID, K->FactionUID);
      if (!T) continue;
      G->SetTarget(T);
      ++Count;
      // Must precede the event below, which reports the faction that the attacked stack now aims
      // at.
      if (RetaliateIfTargeted(T, RegionUID)) ++Count;
      G->IsSupporting = 0;
      if (TFaction* TF = T->GetFaction())
        TF->Events.MakeStartingFightEvent(RegionUID, T->UID, T->GetName(), T->TargetFactionUID, Day, 0);
      Log({"GiveGroupsTargets", G->UID, G->GetName(), "initiating fight against faction",
           G->TargetFactionUID, "engaging:", T->UID, T->GetName()},
          sevReport, true, false, chBattle);
      AddBattleAction(2, IntToText(Round) + "|" + F->GetName() + "|" + G->GetName() + "|" +
                             T->GetName());
    }
  }
  // 4. Whoever is still targeted fights back.
  for (TGroup* G : All) {
    if (!RetaliateIfTargeted(G, RegionUID)) continue;
    ++Count;
    G->SetSkipMark(0);
    // A fixed or static stack that fights back is released, its units stop building, and the owner
    // is told.
    if (G->IsFixedOrStatic(false, 0)) {
      G->UnfixAllUnits();
      G->ClearUnitsBuilding();
      if (TFaction* Own = G->GetFaction()) Own->Events.MakeGroupUnFixedEvent(G->GetName(), RegionUID);
    }
  }
  return Count;
}

// ---- patrol values ----

int32_t TRegionCmns::GetEnemyPatrolValue(int32_t FactionUID, int32_t RegionUID) {
  // Adds up the enemy fort and the patrol values of enemy stacks, then a bonus for control of the
  // region.
  TFaction* Self = FactionOfUID(FactionUID);
  int64_t Sum = 0;
  TRegion* Remembered = nullptr;
  if (TStructure* Fort = GetFort(RegionUID)) {
    TFaction* Owner = FactionOfUID(Fort->FactionUID);
    if (Owner && Self && Self->IsEnemy(Owner))
      if (TRegion* V = Owner->Regions.Fetch(RegionUID, false)) {
        // A fort counts its owner's control times its level: control 80 at level 2 gives 160.
        Sum += static_cast<int64_t>(V->GetAlliedControl()) * Fort->Level;
        // Remembered holds the view whose control feeds the bonus at the end. Later stacks
        // overwrite it, so the last counted stack with a start region decides.
        Remembered = V;
      }
  }
  const bool Land = IsLandRegion(RegionUID);
  // Asked at every region entry: the region's list is walked where it stands (nothing here
  // moves a stack), and stacks of factions that are not enemies (the asking faction's own
  // first) are passed over before their units are looked at. The region's stacks come
  // faction by faction: the relation is looked up once per run of one faction's stacks.
  static const std::vector<TGroup*> NoGroups;
  const TRegionCmn* C = CmnOf(*this, RegionUID);
  const TFaction* LastGF = nullptr;
  TFaction* Other = nullptr;  // the asking faction in LastGF's list
  bool Enemy = false;         // LastGF's relation to it, where it is there
  for (TGroup* G : C ? C->Groups : NoGroups) {
    if (G->InCS == 1 || G->Posture == 2 || G->FactionUID == FactionUID) continue;
    TFaction* GF = G->GetFaction();
    if (!GF) continue;
    // The cached relation is only a saving: if stacks of different factions alternate, it is
    // looked up again at each change and the sum is the same.
    if (GF != LastGF) {
      LastGF = GF;
      Other = GF->RelationFactionOfUID(FactionUID);
      Enemy = Other && GF->IsEnemy(Other);
    }
    if (Other && !Enemy) continue;
    if (G->IsFixedOrStatic(true, 0)) continue;
    const int32_t K = G->GetKind();
    // On land fleets are left out, elsewhere the stacks of kind 0.
    if ((Land && K == 2) || (!Land && K == 0)) continue;
    // A faction missing from the list is reported as before, once per stack.
    if (!Other && !GF->IsEnemyUID(FactionUID)) continue;
    Sum += G->GetPatrolValue();
    if (TRegion* V = G->pStartRegion()) Remembered = V;
  }
  // The bonus is 33 percent of the control but at most the sum itself, so it can no more than
  // double it. With control 80 it is 26; a sum of 10 gains only 10.
  if (Sum > 0 && Remembered)
    Sum += std::min<int64_t>(RoundHalfEven(Remembered->GetAlliedControl() * 33 / 100.0), Sum);
  // Summed in 64 bits and cut to MaxInt, so a large total cannot turn negative.
  return static_cast<int32_t>(std::min<int64_t>(Sum, MaxInt));
}

int32_t TRegionCmns::GetAlliedPatrolValue(int32_t FactionUID, int32_t RegionUID) {
  // Counterpart of GetEnemyPatrolValue for the faction and its allies, with two differences: the
  // patrol values are summed element by element, and the control bonus is given only where an own
  // or allied fort stands. An unknown faction gets 0.
  TFaction* Self = FactionOfUID(FactionUID);
  int64_t Sum = 0;
  TRegion* Remembered = nullptr;
  bool FortFound = false;
  if (TStructure* Fort = GetFort(RegionUID)) {
    TFaction* Owner = FactionOfUID(Fort->FactionUID);
    if (Owner && Self && (Owner == Self || Self->IsAlly(Owner)))
      if (TRegion* V = Owner->Regions.Fetch(RegionUID, false)) {
        Sum += static_cast<int64_t>(V->GetAlliedControl()) * Fort->Level;
        Remembered = V;
        FortFound = true;
      }
  }
  const bool Land = IsLandRegion(RegionUID);
  for (TGroup* G : GroupsOf(*this, RegionUID)) {
    if (G->InCS == 1 || G->Posture == 2) continue;
    const int32_t K = G->GetKind();
    if ((Land && K == 2) || (!Land && K == 0)) continue;
    if (!Self || !(G->FactionUID == FactionUID || Self->IsAllyUID(G->FactionUID))) continue;
    for (const auto& U : *G)
      for (const auto& E : *U) Sum += E->Patrol();
    if (TRegion* V = G->pStartRegion()) Remembered = V;
  }
  if (FortFound && Sum > 0 && Remembered)
    Sum += std::min<int64_t>(RoundHalfEven(Remembered->GetAlliedControl() * 33 / 100.0), Sum);
  return static_cast<int32_t>(std::min<int64_t>(Sum, MaxInt));
}

// ---- reserves ----

void TRegionCmns::CheckOperationnalReserve(int32_t Day, int32_t Round, int32_t RegionUID) {
  // Brings command stacks from neighbouring regions into the battle for a time; RestoreReserves
  // takes them back. Nothing happens while the rule is off.
  if (!rulOpReserve) return;
  TRegionDefs* Defs = GetRegionDefs();
  if (!Defs || RegionUID < 0 || RegionUID >= Defs->Count()) return;
  TGroup* Current = nullptr;
  try {
    TIntList InBattle;
    GetFactionWithUnitsList(0, RegionUID, &InBattle, true, true);
    const int32_t BattleWeather = WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
    const TRegionDef* Def = Defs->Get(RegionUID);
    for (int32_t LI = 0; LI < Def->Links.Count(); ++LI) {
      const TRegionLink* Link = Def->Links.Get(LI);
      // Neighbours behind these crossings send no reserves.
      if (Link->Crossing == 18 || Link->Crossing == 21 || Link->Crossing == 22) continue;
      if (!Defs->IsNotNavigable(Link->RegionUID, BattleWeather)) continue;
      std::vector<TGroup*> Here = GroupsOf(*this, Link->RegionUID);
      for (int32_t GI = static_cast<int32_t>(Here.size()) - 1; GI >= 0; --GI) {
        TGroup* G = Here[static_cast<size_t>(GI)];
        Current = G;
        // Recorded for every stack looked at, before it is tested. Commitment below zeroes InCS
        // and Entrenchment, so RestoreReserves depends on the values taken here; -1 marks the
        // stack as not committed.
        G->ReserveOrigin = -1;
        G->SavedInCS = G->InCS;
        G->SavedEntrenchment = G->Entrenchment;
        G->SavedPosture = G->Posture;
        G->SavedPathText = G->Path.Serialize();
        G->SavedEndPosX = G->EndPosX;
        G->SavedEndPosY = G->EndPosY;
        TFaction* F = G->GetFaction();
        if (!F || !InBattle.Contains(G->FactionUID, false)) continue;
        if (G->GetKind() != 0 || G->IsFixedOrStatic(true, 0) || G->Posture == 2 ||
            G->HasSpecOrder(29) || G->IsOnlyLeaders())
          continue;
        const bool IsHQStack = G->IsHQ() && G->GetParentGHQ() && G->GetLeader();
        // Only a GHQ, or an HQ stack that has both a parent GHQ and a leader, can be a reserve.
        if (!G->IsGHQ() && !IsHQStack) continue;
        TRegion* BattleView = F->Regions.Fetch(RegionUID, false);
        // The stack must have somebody to come for: its parent GHQ, a subordinate or a stack under
        // the same GHQ has to be in the battle region already.
        bool ChainThere = false;
        if (BattleView)
          for (TGroup* H : BattleView->RegionGroups)
            if (H != G && (G->HasSameGHQ(H) || H == G->GetParentGHQ() || H->GetParentGHQ() == G))
              ChainThere = true;
        // ReserveCommitDay keeps a stack to one commitment a day, whichever battle asks.
        if (!ChainThere || G->GetROE() == 3 || G->ReserveCommitDay >= Day ||
            G->IsInsideDefendedStructure())
          continue;
        // The path to the battle, by rail or river where the stack may use them.
        const bool Had20 = G->HasSpecOrder(20), Had21 = G->HasSpecOrder(21);
        if (G->CanUseSpecOrder(20)) G->SetSpecOrder(20, true, false);
        if (G->CanUseSpecOrder(21)) G->SetSpecOrder(21, true, false);
        if (!G->PathExists(RegionUID, true, 0, false)) {
          // The two orders were switched on only to find a path; without one they go back to what
          // they were.
          G->SetSpecOrder(20, Had20, false);
          G->SetSpecOrder(21, Had21, false);
          continue;
        }
        const int32_t PathDays = G->GetPathCost(true, 0, nullptr);
        int32_t Chance = 100;
        // A stack whose last commitment was to this same region keeps the chance of 100 and skips
        // the deductions below.
        if (G->ReserveCommitRegion != RegionUID) {
          if (resBaseChanceOff == 0 || resBaseChanceDef == 0) {
            Log({"resBaseChanceOff_ or resBaseChanceDef_ should be higher than 0."}, sevError,
                false, false, 0);
            resBaseChanceOff = 100;
            resBaseChanceDef = 100;
          }
          Chance = G->Posture == 0 ? resBaseChanceOff : resBaseChanceDef;
          // With a base of 60, two days of travel at 10 each leave 40; a leader of strategic value
          // 3 at 5 a point makes it 55; control of 70 in the start region with a chunk of 10 takes
          // off 3, giving 52.
          Chance -= PathDays * resCostPerDay;
          G->SetSpecOrder(20, Had20, false);
          G->SetSpecOrder(21, Had21, false);
          if (G->IsHQ() && !G->IsGHQ())
            if (TGroup* P = G->GetParentGHQ()) {
              // The parent GHQ stands in one region, so at most one of these two bonuses applies.
              if (P->StartSubSpace == G->StartSubSpace) Chance += resModAdjGHQ;
              if (P->StartSubSpace == RegionUID) Chance += resModAdjGHQ;
            }
          if (G->IsGHQ()) Chance += resModIsGHQ_;
          if (TSubUnit* L = G->GetLeader()) Chance += L->GetStrategic() * resModLeaderStrat;
          // At least 1, as it is a divisor.
          const int32_t Chunk = std::max(1, resControlChunkMod);
          if (TRegion* V = G->pStartRegion()) Chance -= (100 - V->GetAlliedControl()) / Chunk;
          if (BattleView) Chance -= (100 - BattleView->GetAlliedControl()) / Chunk;
        }
        const int32_t Roll = Dice(100);
        const bool Tutorial = GameWorld && GameWorld->IsTutorial;
        // In a tutorial the reserve comes whatever the roll.
        if (Chance < Roll && !Tutorial) continue;
        // Commitment.
        G->ReserveOrigin = G->StartSubSpace;
        G->SavedPathText = G->Path.Serialize();
        G->SavedEndPosX = G->EndPosX;
        G->SavedEndPosY = G->EndPosY;
        G->SaveUnitsMoveState();
        // Compares with the previous commitment, so ReserveCommitRegion may be overwritten only
        // after this. The amount is added, so the setting's sign decides whether cohesion falls.
        if (G->ReserveCommitRegion != RegionUID)
          for (const auto& U : *G)
            for (const auto& E : *U) E->SetCohesion(E->GetCohesion() + PathDays * resCohCostPerDay);
        G->ReserveCommitDay = Day;
        G->ReserveCommitRegion = RegionUID;
        // Read before PlaceGroup moves the stack, because both the region left and the region
        // entered need the update.
        const int32_t Origin = G->StartSubSpace;
        TRegion* Target = F->Regions.Fetch(RegionUID, true);
        if (Target) Target->PlaceGroup(G);  // leaves the view it stood in
        G->InCS = 0;
        G->Entrenchment = 0;
        G->ClearTarget();
        G->DisengageFactionUID = -1;
        Update(Origin, 16);
        Update(RegionUID, 16);
        AddBattleAction(3, IntToText(Round) + "|" + F->GetName() + "|" + G->GetName());
      }
    }
  } catch (const std::exception& X) {
    Log({"TRegionCmns.CheckOperationnalReserve", "Exception caught:", X.what(),
         Current ? Current->UID : -1, Current ? Current->GetName() : std::string()},
        sevError, true, false, 0);
  }
}

void TRegionCmns::RestoreReserves(int32_t RegionUID) {
  if (!rulOpReserve) return;
  // A stack counts as a reserve when its ReserveOrigin is not -1. It is put back into that region
  // first and then given the state saved by CheckOperationnalReserve.
  std::vector<TGroup*> Here = GroupsOf(*this, RegionUID);
  for (int32_t I = static_cast<int32_t>(Here.size()) - 1; I >= 0; --I) {
    TGroup* G = Here[static_cast<size_t>(I)];
    if (G->ReserveOrigin == -1) continue;
    const int32_t Origin = G->ReserveOrigin;
    TFaction* F = G->GetFaction();
    TRegion* Back = F ? F->Regions.Fetch(Origin, true) : nullptr;
    if (Back) Back->PlaceGroup(G);  // leaves the battle region's view
    G->ClearTarget();
    G->DisengageFactionUID = -1;
    G->InCS = G->SavedInCS;
    G->Entrenchment = G->SavedEntrenchment;
    G->Posture = G->SavedPosture;
    G->EndPosX = G->SavedEndPosX;
    G->EndPosY = G->SavedEndPosY;
    G->RestoreUnitsMoveState();
    G->Path.SetFromStr(G->SavedPathText);
    // The last entry of a path is its destination; with fewer than two entries EndSubSpace is left
    // alone.
    if (G->Path.Count() > 1) {
      // Marked as being loaded so that the destination may be set.
      G->Editing = 1;
      G->EndSubSpace = G->Path.GetInt(G->Path.Count() - 1);
      G->Editing = 0;
    }
    // Ends the commitment, so that a second call passes the stack over.
    G->ReserveOrigin = -1;
    Update(Origin, 16);
    Update(RegionUID, 16);
  }
}

// ---- battle values ----

void TRegionCmns::ResetGroupsBattleVals(int32_t RegionUID, int32_t /*Weather*/) {
  for (TGroup* G : GroupsOf(*this, RegionUID)) {
    // Zero means "not determined yet": the value is kept through the battle until ResetSurprise
    // sets it back to zero.
    if (G->Surprise == 0) G->Surprise = G->GetBaseSurprise();
    const int32_t Kind = G->GetKind();
    if (Kind == -1 || Kind == -3) {
      Log({"TRegionCmns.ResetGroupsBattleVals", "This kind of group is not handled", G->GetName(),
           Kind},
          sevError, true, false, 0);
      continue;
    }
    int32_t D = 1;
    if (Kind == 0) D = G->GetHideValue(G->GetWeather()) + G->GetDetectLand();
    else if (Kind == 2) D = G->GetHideValue(G->GetWeather()) + G->GetDetectSea();
    // With hiding 3, land detection 4, 12 command points needed and a leader of strategic value 2,
    // this is 70 - 12 + 1 = 59, and 6 more for the leader make 65. The result is held at 1 or
    // above.
    D = 10 * D - G->GetCmdPointsNeeded() + 1;
    TSubUnit* L = G->GetLeader();
    if (L) D += 3 * L->GetStrategic();
    G->SurpriseDefence = std::max(1, D);
    G->InitiativeRoll = Dice(10);
    // Only a leader fit for kind 2 improves the roll of 1 to 10. An ability of kind 3 adds its
    // parameter 2 and one for each level above the first: parameter 3 at level 2 adds 4.
    if (L && L->CanLeadKind(2)) {
      if (const TModel* M = L->GetModel()) G->InitiativeRoll += M->Strategic;
      for (const auto& A : L->Abilities)
        if (A->Definition && A->Definition->Kind == 3)
          G->InitiativeRoll += A->Definition->GetParam(2) + A->Level - 1;
    }
  }
}

void TRegionCmns::ResetSurprise(int32_t RegionUID) {
  // Nothing leaves the battle services: a failure is reported and the day goes on.
  try {
    for (TGroup* G : GroupsOf(*this, RegionUID)) G->Surprise = 0;
  } catch (const std::exception& X) {
    Log({"TRegionCmns.ResetSurprise", "Exception caught:", X.what(), "in region", RegionUID,
         RegionName(RegionUID)},
        sevError, true, false, 0);
  }
}

TGroup* TRegionCmns::GetBestInitiativeGroup(int32_t RegionUID) {
  TGroup* Best = nullptr;
  // Relies on the rolls made by ResetGroupsBattleVals. On a tie the stack listed first wins; an
  // empty region gives null.
  for (TGroup* G : GroupsOf(*this, RegionUID))
    if (!Best || G->InitiativeRoll > Best->InitiativeRoll) Best = G;
  return Best;
}

void TRegionCmns::CheckAbortPositions(int32_t RegionUID) {
  for (TGroup* G : GroupsOf(*this, RegionUID)) {
    const int32_t Kind = G->GetKind();
    if (Kind == 2) {
      const int32_t Ammo = G->GetSupplyLevel(1);
      const int32_t Coh = G->GetAvgCohesionPerc();
      // A fleet gives up when either ammunition or cohesion is at 15 or less; for land stacks
      // below only cohesion counts.
      if (Ammo > 15 && Coh > 15) continue;
      bool Changed = false;
      if (G->Posture == 0) {
        G->SetPosture(1);
        Changed = true;
      }
      if (rulROE && G->GetROE() == 0) {
        G->SetROE(1);
        Changed = true;
      }
      // The owner hears of it only when something changed, so repeated calls on a weak stack stay
      // silent. The last argument is true when ammunition was sufficient, which leaves cohesion as
      // the cause.
      if (Changed)
        if (TFaction* Own = G->GetFaction())
          Own->Events.MakeAbortPosEvent(G->GetName(), RegionUID, false, Ammo > 15);
    } else if (Kind == 0) {
      if (G->GetAvgCohesionPerc() > 15) continue;
      bool Changed = false;
      // Must come before the posture changes, since it asks for posture 0.
      if (rulROE && G->Posture == 0 && G->GetROE() == 0) G->SetROE(1);
      if (G->Posture == 0) {
        G->SetPosture(1);
        Changed = true;
      }
      if (G->HasSpecOrder(6)) {
        G->SetSpecOrder(6, false, true);
        Changed = true;
      }
      if (Changed)
        if (TFaction* Own = G->GetFaction()) Own->Events.MakeAbortPosEvent(G->GetName(), RegionUID, true, false);
    }
  }
}

// Percentage of the fighting stacks of the given relation that want to retreat, by weight. Of
// weights 3 and 5 with the first retreating it is 37.5, rounded to 38. With nobody fighting the
// divisor is held at 1 and the share is 0.
int32_t TRegionCmns::GetRetreatingShare(int32_t FactionUID, int32_t RegionUID, int32_t Relation) {
  if (!rulCohesion) return 0;
  TFaction* F = FactionOfUID(FactionUID);
  int64_t Total = 0, Retreating = 0;
  for (TGroup* G : GroupsOf(*this, RegionUID)) {
    if (!HasTarget(G) || !RelationMatches(F, G->FactionUID, Relation)) continue;
    const int32_t W = ShareWeight(G);
    Total += W;
    if (G->WantsRetreat) Retreating += W;
  }
  return RoundHalfEven(100.0 * static_cast<double>(Retreating) /
                       static_cast<double>(std::max<int64_t>(1, Total)));
}

// This and the three methods below differ only in the table they read; RoeValue does the choosing
// and answers 100 where no entry applies.
int32_t TRegionCmns::ROE_GetRetreatWill(TGroup* Group, int32_t Round) {
  return RoeValue(roeRetreatWill, "TRegionCmns.ROE_GetRetreatWill", Group, Round);
}
int32_t TRegionCmns::ROE_GetRetreatChance(TGroup* Group, int32_t Round) {
  return RoeValue(roeRetreatChance, "TRegionCmns.ROE_GetRetreatChance", Group, Round);
}
int32_t TRegionCmns::ROE_GetCombatCoeffOwn(TGroup* Group, int32_t Round) {
  return RoeValue(roeCombatCoeffOwn, "TRegionCmns.ROE_GetCombatCoeffOwn", Group, Round);
}
int32_t TRegionCmns::ROE_GetCombatCoeffOpp(TGroup* Group, int32_t Round) {
  return RoeValue(roeCombatCoeffOpp, "TRegionCmns.ROE_GetCombatCoeffOpp", Group, Round);
}
