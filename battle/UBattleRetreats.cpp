// The retreats of a round: each faction of the battle prepares its stacks, asks its combat
// stance, and the stacks of a leaving side try to break off one by one, taking the hits of
// their pursuers; the battle log and the factions are told. Also here: the groups engaged
// in the round and the strength queries of the battle display.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/UBattleEngine.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

constexpr uint8_t StanceRetreat = 0, StanceAutoRetreat = 1, StanceRouting = 5;
// Any state other than these two is treated as a failed attempt: it is logged as such and clears
// AllRetreated.
constexpr int32_t RetreatNone = 2, RetreatDone = 3;
constexpr uint8_t LossCauseRetreat = 2, LossCauseNone = 6;
constexpr int32_t SpecOrderKeepLink = 29;

// Gate for the whole retreat step: with any other stance the faction's stacks are not asked to
// break off in this round.
bool Examined(uint8_t Stance) {
  return Stance == StanceRetreat || Stance == StanceAutoRetreat || Stance == StanceRouting;
}

}  // namespace

// Factions are handled one after another, each in full: links, postures, stance, then its stacks.
// A faction that is skipped as a mover still stays in Factions, so it receives the events about
// the others.
void TBattleEngine::CheckRetreats(int32_t RegionUID, int32_t Weather, int32_t Round, int32_t Day, int32_t Range) {
  TRegionCmns& Cmns = *FWorld.RegionCmns;
  std::vector<TFaction*> Factions;
  Cmns.GetFactionsInBattle(RegionUID, Factions);
  LeaveOutRemoved(Factions, "TBattleEngine.CheckRetreats");
  for (TFaction* F : Factions) {
    TRegion* R = F->Regions.Fetch(RegionUID, false);
    if (!R) {
      // Only this faction is left out: the others still decide their retreats.
      BattleLog({"TBattleEngine.CheckRetreats", "Unable to find region infos", RegionUID, "for faction", F->GetName()},
                sevError);
      continue;
    }

    // Transport links are broken before the battle: a carried stack that could land is
    // merged with its carrier, any other link is only removed. Each cleared link changes
    // the list, so the scan starts again; a link that will not clear ends it.
    for (size_t Pass = 0, Limit = R->RegionGroups.size() + 1; Pass < Limit; ++Pass) {
      // Stays false when no stack has a link left to clear, which ends the passes early. Otherwise
      // Limit ends them: a region that starts with 4 stacks gets at most 5 passes.
      bool Cleared = false;
      // The scan runs over a copy, since clearing a link changes RegionGroups.
      const std::vector<TGroup*> Groups = R->RegionGroups;
      for (auto It = Groups.rbegin(); It != Groups.rend(); ++It) {
        TGroup* G = *It;
        if (!G->GetLinkedGroup() || G->HasSpecOrder(SpecOrderKeepLink)) continue;
        const int32_t State = G->GetLinkState();
        Cleared = G->ClearBothLinking(State == 3 || State == 5);
        break;
      }
      if (!Cleared) break;
    }
    {
      // Copied afresh after the link passes, because the earlier copies may list stacks that have
      // since been merged away.
      const std::vector<TGroup*> Groups = R->RegionGroups;
      for (auto It = Groups.rbegin(); It != Groups.rend(); ++It)
        if ((*It)->InCS != 0 && (*It)->Posture == 2) (*It)->SetPosture(1);
      if (rulROE)
        for (auto It = Groups.rbegin(); It != Groups.rend(); ++It)
          if ((*It)->InCS != 0 && (*It)->GetROE() != 0) (*It)->SetROE(0);
    }

    // Asked only after links, postures and ROE are settled, so the stance is judged on the stacks
    // as they will fight.
    const uint8_t Stance = F->CheckCombatStance(RegionUID, Round);
    if (!Examined(Stance)) continue;
    // Shared prefix of the battle action texts, for example "2|Name" in round 2; the stack lines
    // append "|" and the stack's name.
    const std::string Side = std::to_string(Round) + "|" + F->GetName();
    if (Stance == StanceRouting) FWorld.BattleActions.Add(bnFactionRout, Side);
    if (Stance == StanceAutoRetreat) FWorld.BattleActions.Add(bnFactionAutoRetreat, Side);

    bool AllRetreated = true;
    int32_t Losses = 0;
    // Iterating over a copy keeps the iterators valid whatever MakeRetreat or KillGroup does to
    // RegionGroups.
    const std::vector<TGroup*> Groups = R->RegionGroups;
    for (auto It = Groups.rbegin(); It != Groups.rend(); ++It) {
      TGroup* G = *It;
      if (G->IsNavalInHarbor()) continue;
      // A stack with InCS set that nobody presses has nothing to break away from, so it is passed
      // over without a check or a log line.
      if (G->InCS != 0 && Cmns.GetTargetingPressure(G, RegionUID) == 0) continue;
      // The outcome is left in the stack itself: GetRetreatState is read next, and RetreatHits
      // further down for a stack that got away.
      G->CheckRetreat(Stance, Round, Range, Weather);
      const int32_t State = G->GetRetreatState();
      const std::string Name = G->GetName();
      if (State == RetreatDone) G->MakeRetreat();
      FWorld.BattleActions.Add(State == RetreatDone ? bnGroupRetreatOK : bnGroupRetreatFail, Side + "|" + Name);
      if (State == RetreatNone) continue;
      if (State == RetreatDone) {
        BattleLog({"Group", Name, "has retreated"});
      } else {
        BattleLog({"Group", Name, "has failed to retreat"});
        AllRetreated = false;
      }
      // Both flags are read before the damage step, because G must not be touched once KillGroup
      // has run and the messages below still need them.
      const bool Routing = G->Routed != 0;
      const bool Inside = G->InCS == 1;

      // Leaving in round 0 costs no hits; from round 1 on a successful retreat is paid for here.
      if (Round > 0 && State == RetreatDone) {
        // The pursuers strike the stack that breaks off.
        TDamageParams P;
        InitDamageParams(P);
        P.Damage = G->RetreatHits;
        // Set around both MakeDamage and KillGroup, so that losses from either fall under the
        // retreat cause, and put back afterwards so later losses do not inherit it.
        F->LossCause = LossCauseRetreat;
        // Kept aside because the subspace must still be refreshed after the stack has been killed.
        const int32_t Where = G->StartSubSpace;
        if (G->MakeDamage(P)) {
          TGroup* Dead = G;
          F->KillGroup(Dead, false);
          Cmns.Update(Where, 0x10);
        }
        F->LossCause = LossCauseNone;
        F->MakeLossEvents();
        Losses += P.HitsDone;
      }

      TBattleSummary& S = F->BattleSummary;
      // Lets a faction report once per round: after a report in round 2 the stored 2 blocks its
      // further stacks until round 3. The stored value must start below 0 for round 0 to report at
      // all. A stack with InCS equal to 1 never triggers a report.
      if (S.RetreatMsgRound >= Round || Inside) continue;
      S.RetreatMsgRound = Round;
      if (Round == 0) {
        // Before the fighting only success is announced; a failed attempt in round 0 sends no
        // event.
        if (!AllRetreated) continue;
        F->Events.MakeOwnRetBeforeDoneEvent(RegionUID, Day);
        for (TFaction* O : Factions)
          if (O != F) O->Events.MakeOppRetBeforeDoneEvent(F->UID, RegionUID, Day);
      } else if (Routing) {
        F->Events.MakeOwnRoutingEvent(RegionUID, Losses, Day);
        for (TFaction* O : Factions)
          if (O != F) O->Events.MakeOppRoutingEvent(RegionUID, Losses, Day);
      } else if (AllRetreated) {
        F->Events.MakeOwnRetreatDoneEvent(RegionUID, Losses, Day, Round);
        for (TFaction* O : Factions)
          if (O != F) O->Events.MakeOppRetreatDoneEvent(F->UID, RegionUID, Losses, Day, Round);
      } else {
        F->Events.MakeOwnRetreatFailEvent(RegionUID, Day, Round);
        for (TFaction* O : Factions)
          if (O != F) O->Events.MakeOppRetreatFailEvent(F->UID, RegionUID, Day, Round);
      }
    }
  }
}

// The output is cleared first, so a null region yields an empty list rather than old entries. The
// region's order is kept.
void TBattleEngine::GetEngagedGroups(TRegionCmn* RegionCmn, std::vector<TGroup*>& Groups) {
  Groups.clear();
  if (!RegionCmn) return;
  for (TGroup* G : RegionCmn->Groups)
    if (G->TargetFactionUID != -1) Groups.push_back(G);
}

// ---- strength queries ----

int32_t TBattleEngine::PlayerSideStrengthRatio(const std::vector<TGroup*>& Groups) {
  TFaction* Player = FWorld.CurrentFaction;
  if (!Player) return 0;
  // Everyone who is neither the player nor an ally counts as Other, declared enemy or not. The
  // sums are 64-bit so that many strong stacks cannot overflow them.
  int64_t Own = 0, Other = 0;
  for (TGroup* G : Groups) {
    if (!G) continue;
    (G->FactionUID == Player->UID || Player->IsAllyUID(G->FactionUID) ? Own : Other) += G->GetPower();
  }
  // Avoids the division by zero when nobody opposes the player; an empty list also ends here.
  if (Other == 0) return 300;
  // The percentage is rounded, then divided by 3 as an integer, with a floor of 1. Equal sides
  // give 100 / 3 = 33, 50 against 100 gives 16, and no own strength gives 1, which keeps 0 for the
  // case without a current faction.
  return std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(static_cast<double>(Own) / Other * 100)) / 3);
}

// Returns null for an unknown faction or when no stack qualifies. On equal power the earlier stack
// in the list wins.
TGroup* TBattleEngine::StrongestAlliedGroup(int32_t FactionUID, const std::vector<TGroup*>& Groups) {
  TFactions* L = FWorld.LookupFactions();
  TFaction* F = L ? L->GetFactionByUID(FactionUID, false) : nullptr;
  if (!F) return nullptr;
  TGroup* Best = nullptr;
  int32_t Most = 0;
  for (TGroup* G : Groups) {
    if (!G || !(G->FactionUID == FactionUID || F->IsAllyUID(G->FactionUID))) continue;
    // Powers below 1 count as 1, so with powers 0 and then 1 the first stack stays the choice.
    const int32_t P = std::max(1, G->GetPower());
    if (!Best || P > Most) {
      Best = G;
      Most = P;
    }
  }
  return Best;
}

// Unlike the allied search, power is compared without a floor: with 0 and then 1 the second stack
// wins. The first enemy is taken whatever its power, so null means that no enemy is listed or the
// faction is unknown.
TGroup* TBattleEngine::StrongestEnemyGroup(int32_t FactionUID, const std::vector<TGroup*>& Groups) {
  TFactions* L = FWorld.LookupFactions();
  TFaction* F = L ? L->GetFactionByUID(FactionUID, false) : nullptr;
  if (!F) return nullptr;
  TGroup* Best = nullptr;
  int32_t Most = 0;
  for (TGroup* G : Groups) {
    if (!G || !F->IsEnemyUID(G->FactionUID)) continue;
    const int32_t P = G->GetPower();
    if (!Best || P > Most) {
      Best = G;
      Most = P;
    }
  }
  return Best;
}

// Kind 0 adds up men, any other value ships. An unknown faction gives 0, the same answer as having
// no allied stacks.
int32_t TBattleEngine::AlliedStrength(int32_t FactionUID, const std::vector<TGroup*>& Groups, int32_t Kind) {
  TFactions* L = FWorld.LookupFactions();
  TFaction* F = L ? L->GetFactionByUID(FactionUID, false) : nullptr;
  if (!F) return 0;
  int32_t N = 0;
  for (TGroup* G : Groups)
    if (G && (G->FactionUID == FactionUID || F->IsAllyUID(G->FactionUID)))
      N += Kind == 0 ? G->GetMenCount() : G->GetShipsCount();
  return N;
}

// Counts by the same Kind rule as AlliedStrength. A stack that is neither allied nor enemy appears
// in neither total, so the two need not add up to the whole list.
int32_t TBattleEngine::EnemyStrength(int32_t FactionUID, const std::vector<TGroup*>& Groups, int32_t Kind) {
  TFactions* L = FWorld.LookupFactions();
  TFaction* F = L ? L->GetFactionByUID(FactionUID, false) : nullptr;
  if (!F) return 0;
  int32_t N = 0;
  for (TGroup* G : Groups)
    if (G && F->IsEnemyUID(G->FactionUID)) N += Kind == 0 ? G->GetMenCount() : G->GetShipsCount();
  return N;
}
