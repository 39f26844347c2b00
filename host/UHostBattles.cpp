// The battles and the bombardment of a hosted day: fleets on the bombardment order shell
// enemy land forces in the land regions beside them, then every region where hostile stacks
// meet is fought out by the battle engine, and each faction's battle summary of the day is
// kept in the region for the day's replay shots.
//
// Headless, the bombardment's display (the map centred between the two regions, redrawn 75
// times) is skipped: there is no screen, and it decides nothing.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// CheckBattle calls this hook the first time it needs an engine and keeps the result in
// BattleEngine. While both are null the phase still applies the sortie and assault rules to each
// contested region, but no battle is fought there.
THostBattlesMaker MakeBattleEngine = nullptr;

namespace {

// Every stack not in attack posture loses its battle target.
void ClearNonAttackTargets(TRegionCmns& Cmns) {
  for (int32_t R = 0; R < Cmns.Count(); ++R)
    if (TRegionCmn* C = Cmns.Get(R))
      for (TGroup* G : C->Groups)
        if (G->Posture != 0) G->ClearTarget();
}

constexpr int32_t OrderSortie = 5, OrderAssault = 6, OrderBombard = 12;
// Crossings of this type cannot be shelled across.
constexpr int32_t CrossingNoBombard = 26;
constexpr int32_t BombardHitSize = 10, BombardTargetParam = 50;
constexpr int32_t LossCauseBombard = 1, LossCauseNone = 6;

std::string Named(TGroup* G) { return std::to_string(G->UID) + " " + G->GetName(); }

// A land stack of the view standing outside the structure in the posture (0 attack, 1
// defend).
bool HasLandOutside(TRegion* View, int32_t Posture) {
  // A missing view counts as nobody outside, so callers can pass the result of a failed lookup
  // directly.
  if (!View) return false;
  for (TGroup* G : View->RegionGroups)
    if (G->GetKind() == 0 && G->InCS == 0 && G->Posture == Posture) return true;
  return false;
}

// A fleet that may bombard today: it has not fired this bombardment turn, is not in a
// harbour, may stay where it is and reaches "bmbRange".
bool CanNavalBombard(TGroup* G) {
  // The HasBombarded test holds a fleet to one bombardment, because CheckBombardment sets the flag
  // as soon as the fleet has a target.
  return G->GetKind() == 2 && !G->HasBombarded && !G->IsNavalInHarbor() && G->CanEnterRegion(G->StartSubSpace, false) &&
         G->GetMaxRange() >= bmbRange;
}

}  // namespace

// Each fleet that passes CanNavalBombard collects targets from all its linked regions into one
// weighted bag, then has one exchange of fire with each stack drawn until the bag is empty or the
// fleet is sunk. Progress follows the current step so that the catch block can log where an
// exception struck.
bool THost::CheckBombardment() {
  std::string Progress = "Init";
  try {
    HostLog({"Starting CheckBombardment"}, 0, true);
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    const TRegionDefs* Defs = GetRegionDefs();
    TRandomBag Bag;
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* Cmn = Cmns->Get(R);
      if (!Cmn || Cmn->Groups.empty()) continue;
      // The walk uses a copy because kills and region updates can change Cmn->Groups while fleets
      // are still being handled.
      const std::vector<TGroup*> Stacks = Cmn->Groups;
      for (size_t I = Stacks.size(); I-- > 0;) {
        TGroup* B = Stacks[I];
        // Only the pointer is compared here, so a stack that has left the live list is dropped
        // without being dereferenced.
        if (std::find(Cmn->Groups.begin(), Cmn->Groups.end(), B) == Cmn->Groups.end()) continue;
        if (!B->HasSpecOrder(OrderBombard) || !CanNavalBombard(B)) continue;
        Progress = "Bombarder: " + Named(B);
        Bag.Clear();
        TFaction* F = B->GetFaction();
        TRegion* V = F ? F->Regions.Fetch(R, true) : nullptr;
        if (!V) continue;
        V->FillListLinks(true);
        for (TRegion* N : V->Links) {
          TRegionCmn* NC = N ? Cmns->Get(N->UID) : nullptr;
          if (!NC || NC->BlockState != 0) continue;
          if (Defs && Defs->GetCrossingType(R, N->UID) == CrossingNoBombard) continue;
          // This choice decides what may be hit in the neighbouring region. With land stacks
          // outside the structure in attack or defend posture, or troops carried towards the
          // region, the fleet supports that fight and shells only land stacks inside the
          // structure, and only where an enemy harbour has a level above 0. Otherwise it can only
          // duel with guns, and only under rulExtFortFiring.
          const bool Engaged = HasLandOutside(N, 0) || HasLandOutside(N, 1) || V->HasLandGroupCarriedTo(N->UID);
          for (size_t J = NC->Groups.size(); J-- > 0;) {
            TGroup* T = NC->Groups[J];
            // Stacks the fleet's faction cannot see in the present weather never enter the bag, so
            // a bombardment does not give away hidden forces.
            if (!F->IsEnemyUID(T->FactionUID) || !T->IsSeenBy(F, T->GetWeather())) continue;
            bool Qualifies = false;
            if (Engaged)
              Qualifies = T->GetKind() == 0 && T->InCS != 0 && Cmns->GetEnemyHarborLevel(F->UID, N->UID) > 0;
            else if (rulExtFortFiring)
              Qualifies = T->CanBombard() && (T->HasSpecOrder(OrderBombard) || T->IsInsideFort());
            // The weight is the stack's size, so a stack with Count() 6 is three times as likely
            // to be drawn first as one with 2.
            if (Qualifies) Bag.Add(T->UID, T->Count(), false);
          }
        }
        if (Bag.Count() == 0) continue;
        Progress = "Bombard Value - " + Named(B);
        // The firepower is worked out once, before any return fire, and spent in full on every
        // target drawn. Damage the fleet takes in one exchange does not weaken its next salvo.
        const int32_t Value = B->GetDamageCapabilityAtRange(bmbRange, 0, true, true, true);
        // The flag is set even when Value turns out to be 0, so such a fleet has still used up its
        // bombardment.
        B->HasBombarded = 1;
        bool BDead = false;
        while (Value > 0 && Bag.Count() > 0 && !BDead) {
          const int32_t UID = Bag.Draw(true, true);
          TGroup* T = W.Factions ? W.Factions->GetGroupByUID(UID) : nullptr;
          if (!T) continue;
          Progress = "Target: " + Named(T);
          TFaction* TF = T->GetFaction();
          const int32_t TRegionUID = T->StartSubSpace;
          // Return fire comes from all stacks in the target faction's view of the region, not just
          // from the one drawn. It is summed before the target is damaged, so both sides fire at
          // their strength from before the exchange.
          int32_t Counter = 0;
          if (TRegion* TV = TF ? TF->Regions.Fetch(TRegionUID, false) : nullptr)
            for (TGroup* G : std::vector<TGroup*>(TV->RegionGroups))
              Counter += G->GetDamageCapabilityAtRange(bmbRange, 2, true, true, true);
          // The names are copied now because either stack may be killed before the two events that
          // quote them are made.
          const std::string BName = B->GetName(), TName = T->GetName();
          T->UnfixAllUnits();
          TDamageParams P;
          InitDamageParams(P);
          P.Damage = Value;
          P.MaxPerHit = BombardHitSize;
          P.DamageKind = BombardTargetParam;
          P.Bombard = 1;
          // The loss cause must be in place before MakeDamage and KillGroup run, and it goes back
          // to LossCauseNone afterwards so that later losses are not put down to the bombardment.
          if (TF) TF->LossCause = LossCauseBombard;
          Progress = "Call Make Damage With : AdjGroup " + Named(T);
          if (T->MakeDamage(P)) {
            Progress = "Target Killed: " + std::to_string(UID) + " " + TName;
            if (TF) TF->KillGroup(T, true);
          }
          if (TF) {
            TF->LossCause = LossCauseNone;
            TF->MakeLossEvents();
          }
          Cmns->Update(TRegionUID, 16);
          const int32_t HitsT = P.HitsDone;
          int32_t HitsB = 0;
          B->UnfixAllUnits();
          // With no return fire the fleet's damage step is skipped and HitsB stays 0 in the
          // events.
          if (Counter >= 1) {
            TDamageParams Q;
            InitDamageParams(Q);
            Q.Damage = Counter;
            Q.MaxPerHit = BombardHitSize;
            Q.DamageKind = 0;
            Q.Bombard = 1;
            F->LossCause = LossCauseBombard;
            Progress = "Call MakeDamage with: Group " + Named(B);
            if (B->MakeDamage(Q)) {
              Progress = "Bombarder Killed: " + BName;
              BDead = true;
            }
            HitsB = Q.HitsDone;
          }
          F->LossCause = LossCauseNone;
          F->MakeLossEvents();
          if (BDead) {
            TGroup* Dead = B;
            F->KillGroup(Dead, true);
          }
          Cmns->Update(R, 16);
          // The events point at the region that was shelled, unless the fleet was sunk, in which
          // case they point at the fleet's own region.
          const int32_t Where = BDead ? R : TRegionUID;
          F->Events.MakeBombardingEvent(BName, TName, HitsT, HitsB, Where);
          if (TF) TF->Events.MakeBombardedEvent(BName, TName, HitsT, HitsB, Where);
        }
      }
    }
    HostLog({"Ending CheckBombardment"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckBombardment", "Exception caught:", E.what(), Progress}, sevError);
    return false;
  }
}

// The order of the phase matters. Stale targets are cleared first, then intercepting fleets move
// next to their prey so that the region loop finds them as hostile stacks, and only after the last
// battle do they go home. A region whose battle fails stops the loop through Result, but
// RestoreAutoIntercept still runs.
bool THost::CheckBattle() {
  // A failure anywhere in the phase ends it with False: the turn is not hosted on a day
  // whose battles went wrong.
  bool Result = true;
  try {
    HostLog({"Starting CheckBattles"}, 0, true);
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    if (!Cmns) return true;
    ClearNonAttackTargets(*Cmns);
    CheckAutoIntercept();
    if (!BattleEngine && MakeBattleEngine) BattleEngine = MakeBattleEngine(*this);
    for (int32_t R = 0; R < Cmns->Count() && Result; ++R) {
      TRegionCmn* Cmn = Cmns->Get(R);
      if (!Cmn || std::find(OMBRegions.begin(), OMBRegions.end(), R) != OMBRegions.end()) continue;
      if (Cmn->BlockState != 0 || Cmn->Groups.empty() || !Cmns->HasHostileGroups(R, false)) continue;
      // A sortie happens only if the stack is free to move and an attacker stands outside. The
      // order is then used up and the stack fights outside in attack posture. Without an attacker
      // the order stays for another day.
      for (TGroup* G : std::vector<TGroup*>(Cmn->Groups))
        if (G->HasSpecOrder(OrderSortie) && !G->IsFixedOrStatic(true, 0) && HasLandOutside(G->pStartRegion(), 0)) {
          G->SetSpecOrder(OrderSortie, false, false);
          G->SetInCS(0);
          G->SetPosture(0);
        }
      // Under this rule an unbreached fort cancels the assault orders of every stack in the region
      // before the engine sees them.
      if (rulBreachForAssault)
        if (const TStructure* Fort = Cmns->GetFort(R); Fort && !Fort->IsBreached())
          for (TGroup* G : std::vector<TGroup*>(Cmn->Groups)) G->SetSpecOrder(OrderAssault, false, false);
      if (!BattleEngine) continue;
      // The list is emptied for each region, so the summaries stored below belong only to factions
      // of this region's battle.
      BattleFactions.clear();
      Result = BattleEngine->CheckBattles(R, Day, BattleFactions);
      Cmn->BattleItems.clear();
      for (TFaction* F : BattleFactions)
        if (F) Cmn->BattleItems.push_back({F->UID, 0, F->BattleSummary.Serialize()});
    }
    RestoreAutoIntercept();
    HostLog({"Ending CheckBattles"});
  } catch (const std::exception& E) {
    Log({"THost.CheckBattle", "Exception caught:", E.what()}, sevError);
    return false;
  }
  return Result;
}

namespace {

constexpr int32_t OrderPatrol = 32;
constexpr double InterceptExponent = 80 / 100.0;

bool InterceptOn() { return rulAutoInterceptLand || rulAutoInterceptNav || rulAutoInterceptAir; }

int32_t WeatherOf(int32_t RegionUID) { return WorldServices ? WorldServices->GetWeather(RegionUID) : 0; }

bool Navigable(int32_t RegionUID) {
  const TRegionDefs* Defs = GetRegionDefs();
  // Without region definitions every region counts as navigable.
  return !Defs || !Defs->IsNotNavigable(RegionUID, WeatherOf(RegionUID));
}

// Enemy fleets of G's faction in G's region that have not retreated (only those it sees
// under fog of war).
int32_t HostileFleetsAt(TRegionCmn* Cmn, TGroup* G) {
  TFaction* F = G->GetFaction();
  int32_t N = 0;
  for (TGroup* T : Cmn->Groups) {
    // A stack without a faction has no enemies here, so the count is 0 for it.
    if (T == G || T->GetKind() != 2 || !F || !F->IsEnemyUID(T->FactionUID)) continue;
    if (T->GetRetreatState() != 2) continue;
    if (FoWActivated && !T->IsSeenBy(F, T->GetWeather())) continue;
    ++N;
  }
  return N;
}

// Each entry is followed by a bar, so the path 12, 15 becomes "12|15|" and an empty path becomes
// an empty text. RestoreAutoIntercept splits on the same bar.
std::string PathToText(const TIntList& Path) {
  std::string S;
  for (int32_t I = 0; I < Path.Count(); ++I) S += std::to_string(Path.GetInt(I)) + "|";
  return S;
}

}  // namespace

// The lower of the two strength ratios is used, so the weight is highest for an even match and
// falls off when either side is far stronger. With power 100 and 10 elements on both sides the
// ratios are 100/110 and 110/110, giving 91. Against power 10 with 2 elements they are 100/12 and
// 12/110, giving 11. The floors of 1 avoid a division by zero and keep every target drawable.
int32_t GetInterceptWeight(TGroup* I, TGroup* T) {
  const double PI = I->GetPower(), PT = T->GetPower();
  const double NI = I->Count(), NT = T->Count();
  const double A = PI / (std::max(1.0, PT) + NT), B = (PT + NT) / (std::max(1.0, PI) + NI);
  return std::max(1, static_cast<int32_t>(std::nearbyint(100 * std::min(A, B))));
}

// The first pass bags the patrolling fleets that have no hostile fleet beside them, and the second
// draws them one by one and lets each try a single target in a linked region. A fleet that moves
// is noted in FInterceptOrigins for RestoreAutoIntercept.
bool THost::CheckAutoIntercept() {
  if (!InterceptOn()) return true;
  std::string Progress = "Init";
  try {
    HostLog({"Starting CheckAutoIntercept"}, 0, true);
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    if (!Cmns || !W.Factions) return true;
    Progress = "Naval Intercept Segment";
    TRandomBag Bag;
    for (int32_t R = 0; R < Cmns->Count(); ++R) {
      TRegionCmn* Cmn = Cmns->Get(R);
      if (!Cmn || Cmn->Groups.empty() || !Navigable(R)) continue;
      Progress = "Naval Intercept Segment, Region: " + std::to_string(R);
      for (size_t J = Cmn->Groups.size(); J-- > 0;) {
        TGroup* G = Cmn->Groups[J];
        if (G->GetKind() != 2 || !G->HasSpecOrder(OrderPatrol) || !G->CanUseSpecOrder(OrderPatrol)) continue;
        if (HostileFleetsAt(Cmn, G) != 0) continue;
        // Evasion 30 and patrol value 50 give 1500 / 100 = 15. The clamp keeps even a product
        // below 100 at weight 1.
        const int32_t Weight = std::clamp(G->GetMinUnitEvasion() * G->GetPatrolValue() / 100, 1, 255);
        Bag.Add(G->UID, Weight, false);
      }
    }
    TRandomBag Targets;
    while (Bag.Count() > 0) {
      TGroup* I = W.Factions->GetGroupByUID(Bag.Draw(true, true));
      if (!I) continue;
      Progress = "Naval Intercept Segment, Group picked: " + Named(I);
      const int32_t From = I->StartSubSpace;
      // The state is saved before the fleet is touched, since moving it and clearing its target
      // would otherwise lose what has to be put back.
      I->SavedInCS = I->InCS;
      I->SavedEntrenchment = I->Entrenchment;
      I->SavedPosture = I->Posture;
      I->SavedPathText = PathToText(I->GetPath());
      I->SavedEndPosX = I->EndPosX;
      I->SavedEndPosY = I->EndPosY;
      TRegionCmn* Cmn = Cmns->Get(From);
      // The check from the first pass is repeated because an interception earlier in this loop may
      // have brought an enemy fleet here.
      if (!Cmn || HostileFleetsAt(Cmn, I) > 0) continue;
      TFaction* F = I->GetFaction();
      Targets.Clear();
      const TRegionDef* Def = Cmn->GetRegionDef();
      for (int32_t K = 0; Def && K < Def->Links.Count(); ++K) {
        const int32_t N = Def->Links.Get(K)->RegionUID;
        TRegionCmn* NC = N >= 0 && N < Cmns->Count() ? Cmns->Get(N) : nullptr;
        if (!NC || NC->Groups.empty() || !Navigable(N) || (F && F->IsCrossingBlocked(From, N))) continue;
        for (size_t J = NC->Groups.size(); J-- > 0;) {
          TGroup* T = NC->Groups[J];
          if (T->GetKind() == 2 && F && F->IsEnemyUID(T->FactionUID) && T->IsSeenBy(F, T->GetWeather()))
            Targets.Add(T->UID, GetInterceptWeight(I, T), false);
        }
      }
      if (Targets.Count() == 0) continue;
      TGroup* T = W.Factions->GetGroupByUID(Targets.Draw(true, true));
      if (!T) continue;
      const int32_t Chance =
          T->HasSpecOrder(OrderPatrol)
              ? 100
              : RandomRound(std::pow(static_cast<double>(I->GetPatrolValue()) / std::max(1, T->GetEvasionValue()),
                                     InterceptExponent));
      if (Chance < Dice(100)) continue;
      TRegion* Dest = F ? F->Regions.Fetch(T->StartSubSpace, true) : nullptr;
      if (!Dest) continue;
      const int32_t To = T->StartSubSpace;
      FInterceptOrigins.push_back({I->UID, From});
      // The units' movement state has to be saved before PlaceGroup changes the fleet's region.
      I->SaveUnitsMoveState();
      Dest->PlaceGroup(I);
      // Leaving port costs the fleet its shelter: with these two zeroed after the move, the
      // restore brings it back outside any structure and without entrenchment, while its posture
      // returns as saved.
      I->SavedInCS = 0;
      I->SavedEntrenchment = 0;
      I->ClearTargetAndDisengage();
      Cmns->Update(From, 16);
      Cmns->Update(To, 16);
    }
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckAutoIntercept", "Exception caught:", std::string(E.what()) + " " + Progress}, sevError);
    return false;
  }
}

bool THost::RestoreAutoIntercept() {
  if (!InterceptOn()) return true;
  std::string Progress;
  try {
    HostLog({"Starting RestoreAutoIntercept"}, 0, true);
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    // The list is taken over and emptied up front, so a second call, or one after an exception,
    // finds no old origins to replay.
    const std::vector<TInterceptOrigin> Origins = std::move(FInterceptOrigins);
    FInterceptOrigins.clear();
    if (!Cmns) return true;
    for (int32_t R = 0; R < Cmns->Count(); ++R) {
      TRegionCmn* Cmn = Cmns->Get(R);
      if (!Cmn) continue;
      const std::vector<TGroup*> Stacks = Cmn->Groups;
      for (size_t J = Stacks.size(); J-- > 0;) {
        TGroup* G = Stacks[J];
        // Origins are matched by UID among the stacks still present, so a fleet destroyed in
        // battle is never looked up through a stale pointer.
        const auto It = std::find_if(Origins.begin(), Origins.end(),
                                     [G](const TInterceptOrigin& O) { return O.GroupUID == G->UID; });
        if (It == Origins.end() || G->StartSubSpace != R) continue;
        Progress = "Restoring " + Named(G);
        TFaction* F = G->GetFaction();
        TRegion* Home = F ? F->Regions.Fetch(It->Origin, true) : nullptr;
        if (!Home) continue;
        Home->PlaceGroup(G);
        G->ClearTargetAndDisengage();
        G->SetInCS(G->SavedInCS);
        G->SetEntrenchment(G->SavedEntrenchment);
        G->SetPosture(G->SavedPosture);
        G->Editing = 1;
        G->SetEndPosX(G->SavedEndPosX);
        G->SetEndPosY(G->SavedEndPosY);
        G->RestoreUnitsMoveState();
        // The path is rebuilt from its text and its last entry becomes the destination, so
        // "12|15|" ends at 15. A path of one entry or none leads nowhere and sets no destination.
        G->Path.Clear();
        TextToIntList(G->SavedPathText, G->Path, 0, '|');
        if (G->Path.Count() > 1) G->SetEndSubSpace(G->Path.GetInt(G->Path.Count() - 1));
        G->Editing = 0;
        // CheckAutoIntercept picks only fleets with this order, so a fleet that has intercepted
        // does not do so again until the order is given anew.
        G->SetSpecOrder(OrderPatrol, false, false);
        Cmns->Update(It->Origin, 16);
        Cmns->Update(R, 16);
      }
    }
    return true;
  } catch (const std::exception& E) {
    Log({"THost.RestoreAutoIntercept", "Exception caught:", std::string(E.what()) + " " + Progress}, sevError);
    return false;
  }
}
