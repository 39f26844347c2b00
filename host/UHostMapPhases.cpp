// The daily map phases of a hosted turn: the path-finder links rebuilt, structures built, timed special orders counted down,
// stacks marched, region control moved, structures captured and burned, fleets ejected, and
// the per-step special orders carried out. The driver's tables in UHost.cpp run them.
//
// Headless, the arrival display of the movement phase is skipped: there is no screen to show
// the message on, so "FocusDelay" makes no hosted turn wait.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobTypes.h"
#include "core/ULocalize.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/UPathLinkWatch.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/URegionStackScan.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Filters of the unit counts of the region commons, as bits.
constexpr int32_t fltPassive = 0x1, fltOutside = 0x8, fltLoneLeaders = 0x10,
                  fltSupport = 0x20, fltNoCapture = 0x80;

// The control phase acts every fifth day; a captured fort gives 5 VP per level.
constexpr int32_t ControlPeriod = 5;
constexpr int32_t FortCaptureVP = 5;
// Region transport levels: 3 and 4 railroads, 131 and 132 the same destroyed.
constexpr int32_t RailBroken3 = 131, RailBroken4 = 132;

bool OnMap(int32_t RegionUID) {
  const TRegionDefs* M = GetRegionDefs();
  return M && RegionUID >= 0 && RegionUID < M->Count();
}

// A unit that burns.
bool IsPillager(const TUnit& U) { return U.IsPillager(); }

bool Allied(const TFaction* A, const TFaction* B) { return A && B && (A == B || A->IsAlly(B)); }

// A->IsAlly(B) of the world's factions, each pair asked once a pass: the control pass asks it
// of every faction's record of every region with stacks for each faction with a view there,
// whose number grows with the stacks. A faction outside the list (or of a UID met before in
// it) is asked directly.
class TAllies {
public:
  explicit TAllies(const TFactions& List) : FList(List), FCount(static_cast<size_t>(List.Count())) {
    for (int32_t I = 0; I < List.Count(); ++I) {
      const TFaction* F = List.Get(I);
      if (!F || F->UID < 0 || F->UID >= 65536) continue;
      const size_t U = static_cast<size_t>(F->UID);
      if (FByUID.size() <= U) FByUID.resize(U + 1, -1);
      if (FByUID[U] == -1) FByUID[U] = I;
    }
    FCells.assign(FCount * FCount, -1);
  }
  bool Ally(const TFaction* A, const TFaction* B) {
    const int32_t I = Place(A), J = Place(B);
    if (I < 0 || J < 0) return A->IsAlly(B);
    int8_t& Cell = FCells[static_cast<size_t>(I) * FCount + static_cast<size_t>(J)];
    if (Cell < 0) Cell = A->IsAlly(B) ? 1 : 0;
    return Cell == 1;
  }

private:
  int32_t Place(const TFaction* F) const {
    if (!F || F->UID < 0 || static_cast<size_t>(F->UID) >= FByUID.size()) return -1;
    const int32_t I = FByUID[static_cast<size_t>(F->UID)];
    return I >= 0 && FList.Get(I) == F ? I : -1;
  }

  const TFactions& FList;
  size_t FCount;
  std::vector<int32_t> FByUID;
  std::vector<int8_t> FCells;
};

// Each stack lies apart, and with thousands of them what a pass reads of each is no longer at
// hand from the pass before: the stack (view, common) this many places ahead in a walk is
// asked for early, so that its wait on the memory overlaps the work on those before it.
constexpr int32_t StacksAhead = 4;

// The fields the walks read first of the stack at Index of the faction's list, if any.
void PrefetchStack(const TFaction& F, int32_t Index) {
  if (Index < 0 || Index >= F.Groups.Count()) return;
  const TGroup* G = F.Groups.Get(Index);
  __builtin_prefetch(&G->StartSubSpace);
  __builtin_prefetch(&G->KindCache);
  __builtin_prefetch(&G->WaitDelay);
  __builtin_prefetch(&G->Path);
  __builtin_prefetch(&G->SpecOrders);
  __builtin_prefetch(&G->SkipMoveDay);
}

// The structure in the region common's list (still there after the list was rebuilt).
bool StillListed(const TRegionCmn& C, const TStructure* S) {
  for (int32_t I = 0; I < C.Structures->Count(); ++I)
    if (C.Structures->Get(I) == S) return true;
  return false;
}

// What disbanding the group gives back: the costs of its elements' models.
TAssetVector DisbandValue(TGroup& G) {
  TAssetVector V{};
  for (const auto& U : G)
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel())
        for (size_t K = 0; K < AssetCount; ++K) V[K] += M->Cost[K];
  return V;
}

// Every group inside the region's structure steps out when the region has no city-scape
// structure left.
void EjectGroupsWithoutStructure(TRegionCmn& C) {
  if (C.Structures->GetCityScapeStruc()) return;
  for (TGroup* G : C.Groups) G->SetInCS(0);
}

}  // namespace

// ---- path-finder links and fleets -----------------------------------------------------------

bool THost::RebuildPathfindersNodes() {
  try {
    HostLog({"Starting RebuildPathfindersNodes"});
    TWorld& W = Game.World();
    if (!LinkWatch) LinkWatch = std::make_unique<TPathLinkWatch>();
    LinkWatch->Refresh(W);
    if (W.Factions)
      for (int32_t I = 0; I < W.Factions->Count(); ++I) {
        TFaction* F = W.Factions->Get(I);
        const int32_t Kind = F->GetFactionKind();
        if ((Kind == 0 || Kind == 1) && F->Groups.Count() > 0 && (F->IsMajor() || Day == 1))
          LinkWatch->SetPFLinks(*F);
        else if (Kind == 2 && Day > 0 && Day % 3 == 0)
          LinkWatch->SetPFLinks(*F);
      }
    HostLog({"Ending RebuildPathfindersNodes"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.RebuildPathfindersNodes", "Exception caught:", "ExportStep:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckFleets() {
  try {
    HostLog({"Starting CheckFleets"});
    TWorld& W = Game.World();
    const TRegionCmns* Cmns = W.RegionCmns.get();
    if (W.Factions)
      for (int32_t I = 0; I < W.Factions->Count(); ++I) {
        TFaction* F = W.Factions->Get(I);
        // A fleet ejected into water may make a view: the walk goes by position.
        for (int32_t K = 0; K < F->Regions.Count(); ++K) {
          if (K + StacksAhead < F->Regions.Count()) __builtin_prefetch(&F->Regions.Get(K + StacksAhead)->RegionGroups);
          TRegion* V = F->Regions.Get(K);
          // A view without stacks has no fleet to eject. Most views have none (a faction keeps a
          // view of every region its stacks went through), and the check would read the
          // region's structures, which lie apart, before the view's stacks. A view of a region
          // without common still goes through the check, which reports it: the list's bound
          // answers for all its views that none is, or else the view's own region.
          if (V->RegionGroups.empty() &&
              (!Cmns || F->Regions.FindBound() <= Cmns->Count() || (V->UID >= 0 && V->UID < Cmns->Count())))
            continue;
          V->CheckEjectFleets();
        }
      }
    HostLog({"Ending CheckFleets"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckFleets", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- daily movement -------------------------------------------------------------------------

bool THost::MoveGroups() {
  // The step label of the exception report, made only when one is caught: the group and the
  // operation it was in (the removal pass keeps its own text).
  const TGroup* StepGroup = nullptr;
  const char* StepPart = "";
  std::string StepText;
  try {
    HostLog({"Starting MoveGroups"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    std::vector<int32_t> Refresh;
    std::vector<TGroup*> Removal;
    const int32_t VerboseSev = VerboseLog ? 1 : 0;
    for (int32_t FI = 0; W.Factions && FI < W.Factions->Count(); ++FI) {
      TFaction* F = W.Factions->Get(FI);
      F->UpdateSpecOrderTotals();
      for (int32_t I = F->Groups.Count() - 1; I >= 0; --I) {
        PrefetchStack(*F, I - StacksAhead);
        TGroup* G = F->Groups.Get(I);
        StepGroup = G;
        StepPart = "";
        if (G->StartGameSpace != W.MainMapUID || !OnMap(G->StartSubSpace) ||
            !F->Regions.Find(G->StartSubSpace)) {
          HostLog({"Faction", F->GetName(), "Group", G->GetName(), "Group without region view:",
                   G->StartSubSpace});
          continue;
        }
        if (Day == 1 && G->IsMoving()) {
          // The orders were written before the turn: the path is planned anew.
          if (!OnMap(G->EndSubSpace) || !G->PathExists(G->EndSubSpace, true, 0, true)) {
            HostLog({"Faction", F->GetName(), "Group", G->GetName(), "No path to its destination",
                     G->EndSubSpace});
            continue;
          }
        }
        if (Day == 1) {
          StepPart = " | CheckSynchMoveDelay";
          G->SyncCoordinatedMove();
        }
        // Entering the structure of its region (order 1).
        if (!G->IsMoving() && G->GetKind() == 0 && G->HasSpecOrder(1) && Cmns) {
          TRegionCmn* C = Cmns->Fetch(G->StartSubSpace);
          if (C && C->Structures->Count() > 0 && C->Structures->GetCityScapeStruc() &&
              Cmns->GetEnemyGroupsNb(0, F->UID, G->StartSubSpace, 53, false) == 0) {
            G->SetInCS(1);
            if (G->Entrenchment != 0) G->SetEntrenchment(0);
            G->SetPosture(1);
          }
        }
        if (G->WaitDelay > 0) continue;
        if (G->SkipMoveDay) {
          G->SkipMoveDay = 0;
          continue;
        }
        // A stack that stands and pursues nobody has nothing more to do today, whether its
        // units are fixed or not: they are not walked.
        if (!G->IsMoving() && G->InterceptFactionUID == -1) continue;
        if (G->IsFixedOrStatic(false, 0)) continue;
        StepPart = " | UpdateInterceptTarget";
        if (G->UpdateInterceptTarget(Day)) {
          Removal.push_back(G);
          continue;
        }
        if (!G->IsMoving()) continue;
        StepPart = " | GetNextSubSpaceUID";
        const int32_t Next = G->GetNextSubSpaceUID();
        TRegion* NextView = OnMap(Next) ? F->Regions.Fetch(Next, true) : nullptr;
        if (!NextView) {
          HostLog({"Faction", F->GetName(), "Group", G->GetName(), "Unable to find destination region", Next},
                  VerboseSev);
          // A path that leaves the map is no path: it is dropped, the group stays.
          if (!OnMap(Next)) G->StopMove(true);
          continue;
        }
        const int32_t LinkState = G->GetLinkState();
        StepPart = " | MoveTowardDestination";
        if (!G->MoveTowardDestination(Day)) {
          if (!G->IsMoving())
            HostLog({"Faction", F->GetName(), "Group", G->GetName(), "Path dropped: the step to", Next,
                     NextView->GetName(), "was refused at day:", Day});
          continue;
        }
        if (LinkState == 6 && !(G->IsMoving() && G->IsEmbarkedEnRoute())) Removal.push_back(G);
        const std::string DestName = OnMap(G->EndSubSpace) ? GetRegionDefs()->Get(G->EndSubSpace)->Name : "";
        HostLog({"Faction", F->GetName(), "Group", G->GetName(), "has reached its waypoint:", NextView->GetName(),
                 "at day:", Day, "Destination:", DestName});
        if (Next == G->EndSubSpace) F->Events.MakeGroupArrivedEvent(G->GetName(), Next, Day);
        const int32_t Left = G->StartSubSpace;
        StepPart = " | SetGroupHome";
        NextView->SetGroupHome(G);
        // (the arrival display of an enemy's stack waits "FocusDelay" on a screen; headless,
        // there is none)
        G->SyncCoordinatedMove();
        StepPart = " | TriggerGameRulesOnArrival";
        if (G->CheckRegionEntry()) {
          Removal.push_back(G);
        } else {
          Refresh.push_back(Left);
          Refresh.push_back(Next);
        }
      }
      std::set<TGroup*> Gone;
      for (auto It = Removal.rbegin(); It != Removal.rend(); ++It) {
        TGroup* G = *It;
        if (Gone.count(G) || F->Groups.IndexOf(G) < 0) continue;
        StepGroup = nullptr;
        StepText = "Removing " + std::to_string(G->UID) + " " + G->GetName();
        TGroup* Victim = G;
        if (F->KillGroup(Victim, true)) Gone.insert(G);
      }
      Removal.clear();
      StepGroup = nullptr;
    }
    // A region refreshed once is refreshed: nothing changes between two of these updates.
    if (Cmns) {
      std::vector<bool> Done(static_cast<size_t>(Cmns->Count()), false);
      for (int32_t R : Refresh)
        if (R >= 0 && R < Cmns->Count() && !Done[static_cast<size_t>(R)]) {
          Done[static_cast<size_t>(R)] = true;
          Cmns->Update(R, 16);
        }
    }
    HostLog({"Ending MoveGroups"});
    return true;
  } catch (const std::exception& E) {
    if (StepGroup) StepText = std::to_string(StepGroup->UID) + " " + StepGroup->GetName() + StepPart;
    Log({"THost.MoveGroups", "Exception caught:", std::string(E.what()) + " " + StepText}, sevError);
    return false;
  }
}

// ---- region control -------------------------------------------------------------------------

bool THost::ChangeControl() {
  try {
    const int32_t Period = std::clamp(ControlPeriod, 1, std::max(1, DaysPerTurn));
    if (Day % Period != 0) return true;
    HostLog({"Starting CheckControl"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    const TRegionDefs* Map = GetRegionDefs();
    if (!Cmns || !Map || !W.Factions) {
      HostLog({"Ending CheckControl"});
      return true;
    }
    // The stacks' tests that do not depend on the faction asking are read once a region
    // instead of once for each faction with a view of it, whose number grows with the stacks:
    // where the factions' relations are all read from the world's list (else a faction not
    // found would be reported once a stack, as the plain reading does).
    const bool OneList = GameWorld == &W && Cmns->FactionList() == W.Factions.get() &&
                         std::all_of(W.Factions->begin(), W.Factions->end(), [&](const auto& F) {
                           return F && F->Owner == W.Factions.get();
                         });
    std::vector<int32_t> Besiegers;
    std::vector<TFaction*> Armed;
    TAllies Allies(*W.Factions);
    // The view's GetAlliedControl, the alliances read from the table.
    const auto AlliedControl = [&](const TRegion& V) {
      if (!OneList) return V.GetAlliedControl();
      const TFaction* F = V.GetFaction();
      if (!F || V.UID < 0 || V.UID >= Cmns->Count()) return 0;
      int32_t Sum = 0;
      for (const auto& I : Cmns->Get(V.UID)->Infos)
        if (I->InfoControl != 0 && I->Faction && Allies.Ally(F, I->Faction)) Sum += I->InfoControl;
      return Sum;
    };
    for (int32_t R = 0; R < Cmns->Count() && R < Map->Count(); ++R) {
      if (R + StacksAhead < Cmns->Count()) __builtin_prefetch(&Cmns->Get(R + StacksAhead)->Groups);
      TRegionCmn* C = Cmns->Get(R);
      // The region's stacks before its map entry: each lies apart, and most regions have none.
      if (C->Groups.empty() || !Map->IsLand(R)) continue;
      // The factions' views of the region, asked for together before the walk reads each.
      for (const auto& F : *W.Factions) {
        if (!F || !F->Regions.MayHold(R)) continue;
        TRegion* const* Slots = nullptr;
        if (static_cast<size_t>(R) < F->Regions.IndexSlots(Slots) && Slots[R]) {
          __builtin_prefetch(&Slots[R]->UID);
          __builtin_prefetch(&Slots[R]->Control);
        }
      }
      // A gain counts the patrols of every stack in the region, whoever's: the sum is the
      // same for each faction, and nothing this loop changes alters it, so it is read once.
      int32_t AllPatrol = 0;
      bool AllPatrolRead = false;
      // Nothing this loop changes alters the stacks either: the besiegers' factions are listed
      // once every stack of the region has its kind worked out (the listing works none out),
      // the armed factions where the first count of enemies was, which reads every stack's kind.
      bool BesiegersRead = false, ArmedRead = false, ArmedOneList = false;
      const auto Besieged = [&](TRegion& V) {
        if (OneList && !BesiegersRead) regionscan::ListBesiegers(*C, R, Besiegers, BesiegersRead);
        bool Known = false;
        const bool Answer = BesiegersRead ? regionscan::IsBesiegedAmong(V, Besiegers, Known) : false;
        return Known ? Answer : V.IsBesieged(false);
      };
      const auto NoEnemyUnits = [&](const TFaction& F) {
        if (OneList && !ArmedRead) {
          regionscan::ListFactionsWithUnits(*Cmns, 0, R, 181, Armed);
          ArmedRead = true;
          // A stack's faction outside the world's list reads its relations from elsewhere.
          ArmedOneList = std::all_of(Armed.begin(), Armed.end(),
                                     [&](const TFaction* X) { return X->Owner == W.Factions.get(); });
        }
        if (!ArmedOneList) return Cmns->GetEnemyGroupsNb(0, F.UID, R, 181, false) == 0;
        return std::none_of(Armed.begin(), Armed.end(), [&](const TFaction* X) { return X->IsEnemyUID(F.UID); });
      };
      for (int32_t FI = 0; FI < W.Factions->Count(); ++FI) {
        TFaction* F = W.Factions->Get(FI);
        // Most factions have no view of a given region: their map of held regions says so
        // from a bit, where their index's slot lies apart for each faction.
        TRegion* V = F->Regions.FindHeld(R);
        if (!V) continue;
        V->PrevControl = V->Control;
        int32_t Control = V->Control;
        bool Floor = true;
        if (Control > 0 && Besieged(*V)) {
          int32_t N = Cmns->GetPatrolValue(R, F->UID, true) * 10;
          while (N > 0) {
            Control = std::max(Control - Dice(3), 0);
            N -= 100;
          }
          const int32_t Loss = V->PrevControl - Control;
          V->SetControl(Control);
          if (Loss > 0) {
            TUnit* U = Cmns->GetRandomEnemyUnit(0, R, F->UID, true, true);
            TFaction* Gainer = U ? U->GetFaction() : nullptr;
            if (!Gainer) {
              HostLog({"Region", R, V->GetName(), "No enemy unit found but some expected", F->GetName(), F->UID}, 2);
              Floor = false;
            } else if (TRegion* GV = Gainer->Regions.Fetch(R, true)) {
              GV->SetControl(std::min(100, GV->Control + Loss));
              HostLog({"Region", R, V->GetName(), F->GetName(), "lost", Loss, "Control, gained by", Gainer->GetName()});
            }
          }
        } else if (V->HasLandGroup() && NoEnemyUnits(*F) && AlliedControl(*V) < 100) {
          if (!AllPatrolRead) {
            AllPatrol = Cmns->GetPatrolValue(R, F->UID, false);
            AllPatrolRead = true;
          }
          int32_t N = AllPatrol * 10;
          while (N > 0) {
            Control = std::max(ctlContested, Control + Dice(3));
            N -= 100;
          }
          if (Control - V->PrevControl > 0)
            HostLog({"Region", R, V->GetName(), F->GetName(), "gained", Control - V->PrevControl, "Control"});
          V->SetControl(std::min(Control, 100));
        }
        if (Floor && V->Control < ctlContested && V->HasLandGroupInside()) V->SetControl(ctlContested);
      }
    }
    HostLog({"Ending CheckControl"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.ChangeControl", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- capture of structures ------------------------------------------------------------------

bool THost::ChangeStrucOwner() {
  int32_t Region = -1;
  try {
    HostLog({"Starting Check Structure Owner"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    if (!Cmns || !W.Factions) {
      HostLog({"Ending Check Structure Owner"});
      return true;
    }
    for (int32_t R = 0; R < Cmns->Count(); ++R) {
      Region = R;
      TRegionCmn* C = Cmns->Get(R);
      if (C->Groups.empty() || C->Structures->Count() == 0 || !Cmns->GetOwner(R)) continue;
      TStructure* Main = C->Structures->GetMainStruc();
      TFaction* D = Main ? W.Factions->GetFactionByUID(Main->FactionUID, false) : nullptr;
      if (!D) {
        if (Main) HostLog({"Region", R, "Structure of a faction that does not exist:", Main->FactionUID});
        continue;
      }
      TRegion* DV = D->Regions.Fetch(R, false);
      if (!DV) continue;
      int32_t Filter = fltPassive | fltLoneLeaders | fltSupport;
      const TStrucDef* MainDef = Main->GetStrucDef();
      if (MainDef && !MainDef->PillagerCanCapture && (!W.LoyaltyRule || DV->GetLoyaltyValue() >= 51))
        Filter |= fltNoCapture;
      if (Cmns->GetEnemyGroupsNb(0, D->UID, R, Filter, false) == 0) continue;
      if (Cmns->GetFriendlyGroupsNb(0, D->UID, R, fltPassive | fltLoneLeaders, false) != 0) continue;
      if (Cmns->GetFriendlyGroupsNb(0, D->UID, R, fltOutside | fltLoneLeaders, false) != 0) continue;
      TFaction* Win = Cmns->GetStrongestFactionInRegion(0, R, D, false);
      if (!Win) {
        HostLog({"Region", R, C->GetRegionDef() ? C->GetRegionDef()->Name : "",
                 "While retrieving gaining faction: erroneous logic"},
                2);
        continue;
      }
      Cmns->OnCaptureSupply(Win->UID, R);
      Cmns->MoraleEventOnCaptureRegion(Win, D, R);
      Cmns->EngagementPtsEventOnCaptureRegion(Win, D, R);
      const std::string RegionName = C->GetRegionDef() ? C->GetRegionDef()->Name : std::to_string(R);
      // Each pass takes one structure; a structure taken is the winner's, so the passes end.
      for (int32_t Guard = 0; Guard < 1000; ++Guard) {
        TStructure* S = nullptr;
        TFaction* L = nullptr;
        for (int32_t K = 0; K < C->Structures->Count() && !S; ++K) {
          TStructure* T = C->Structures->Get(K);
          TFaction* Owner = W.Factions->GetFactionByUID(T->FactionUID, false);
          if (Owner && Owner->IsEnemy(Win)) {
            S = T;
            L = Owner;
          }
        }
        if (!S) break;
        TRegion* LV = L->Regions.Fetch(R, false);
        if (!LV) {
          HostLog({"Unable to find region of UID", R, "for Faction (UID/Name)", L->UID, L->GetName()}, 2);
          break;
        }
        const bool Fort = S->IsFort(), City = S->IsCity(), Depot = S->IsDepot(), Harbor = S->IsHarbor();
        if (Fort) Win->SetVP(Win->GetVP() + S->Level * FortCaptureVP);
        std::unique_ptr<TStructure> Taken = LV->RegionStructures->Extract(S);
        if (!Taken) break;
        Taken->SetFactionUID(Win->UID);
        Taken->LinkFaction();
        TRegion* WV = Win->Regions.Fetch(R, false);
        if (!WV) {
          HostLog({"Unable to find region of UID", R, "for Faction (UID/Name)", Win->UID, Win->GetName()}, 2);
          Taken.reset();
          Cmns->Update(R, 16);
          continue;
        }
        WV->CalcOperatingHarbor();
        WV->UpdateBesieged();
        WV->GetDetectValue(0, true);
        const std::string SName = Taken->Name;
        L->Events.MakeStrucLostEvent(R, Win->UID, Day, SName);
        if (TRegion* LostView = L->Regions.Fetch(R, true))
          for (TGroup* G : LostView->RegionGroups) {
            G->SetInCS(0);
            if (G->IsFixedOrStatic(false, 0)) G->UnfixAllUnits();
          }
        if (City) Cmns->LoyaltyOnCaptureCity(Win, R);
        const std::array<int32_t, 5> Scorch = L->GetScorchedEarthLevels();
        bool Burned = false;
        if (Depot) Burned = Dice(100) <= Scorch[2];
        if (!Burned && Fort && Taken->Level == 1) Burned = Dice(100) <= Scorch[3];
        if (!Burned && City && Taken->Level == 1) Burned = Dice(100) <= Scorch[4];
        if (Burned) {
          Win->Events.MakeGenericDestroyEvent(R, L->GetName(), Day, SName);
          Taken.reset();
          Cmns->Update(R, 16);
          continue;
        }
        TStructure* E = WV->GetStrucOfKind(Taken->GetKind());
        if (!E || Taken->CanDuplicate()) {
          if (!WV->RegionStructures->AddStruc(Taken, true)) Taken.reset();
          Cmns->Update(R, 16);
          HostLog({"Check Structure Owner : structure", SName, "in region", RegionName, "has been lost by", L->GetName(),
                   "and transferred to", Win->GetName()});
          if (!Harbor) Win->Events.MakeStrucGainedEvent(R, L->UID, Day, SName);
        } else if (E->Level < Taken->Level) {
          const TStrucDef* Def = Taken->GetStrucDef();
          const std::string DefName = Def ? Def->Name : SName;
          std::unique_ptr<TStructure> Old = WV->RegionStructures->Extract(E);
          Old.reset();
          Cmns->Update(R, 16);
          if (!WV->RegionStructures->AddStruc(Taken, true)) Taken.reset();
          Cmns->Update(R, 16);
          if (!Harbor) Win->Events.MakeStrucExchangedEvent(R, L->UID, Day, DefName);
        } else {
          const TStrucDef* Def = Taken->GetStrucDef();
          if (!Harbor) Win->Events.MakeStrucNoNeedEvent(R, L->UID, Day, Def ? Def->Name : SName);
          Taken.reset();
          Cmns->Update(R, 16);
        }
      }
    }
    HostLog({"Ending Check Structure Owner"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.ChangeStrucOwner", "Exception caught:", E.what(), "in region", Region}, sevError);
    return false;
  }
}

// ---- pillage --------------------------------------------------------------------------------

bool THost::CheckPillagers() {
  std::string Step = "Init";
  try {
    HostLog({"Starting CheckPillagers"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    for (int32_t R = 0; Cmns && W.Factions && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Get(R);
      if (C->Structures->Count() == 0) continue;
      const std::vector<TGroup*> Groups = C->Groups;
      for (TGroup* G : Groups) {
        Step = std::to_string(G->UID) + " " + G->GetName();
        if (G->Posture == 2) continue;
        if (TSubUnit* Leader = G->GetLeader()) {
          const TModel* M = Leader->GetModel();
          if (M && M->AIRole_Raider == 0 && M->AIRole_Skirmisher == 0) continue;
        }
        std::vector<TStructure*> Strucs;
        for (int32_t K = 0; K < C->Structures->Count(); ++K) Strucs.push_back(C->Structures->Get(K));
        for (auto It = Strucs.rbegin(); It != Strucs.rend(); ++It) {
          TStructure* S = *It;
          if (!StillListed(*C, S)) continue;
          Step = std::to_string(G->UID) + " " + G->GetName() + " " + std::to_string(S->UID) + " " + S->Name;
          TFaction* O = W.Factions->GetFactionByUID(S->FactionUID, false);
          if (!S->CanBeRazed() || !O) continue;
          TRegion* OV = O->Regions.Fetch(R, true);
          if (!OV) continue;
          bool Guarded = false;
          for (TGroup* X : C->Groups)
            if (X->GetKind() == 0 && Allied(O, X->Faction) && X->CountLeaderOnlyUnits() < X->Count()) Guarded = true;
          if (Guarded || !G->Faction || !G->Faction->IsEnemyUID(O->UID)) continue;
          TUnit* Pillager = nullptr;
          for (const auto& U : *G)
            if (!Pillager && IsPillager(*U)) Pillager = U.get();
          if (!Pillager) continue;
          Step = std::to_string(G->UID) + " " + G->GetName() + " " + std::to_string(Pillager->UID) + " " +
                 Pillager->GetName();
          if (rulSupply == 2) {
            TStructure* MainS = Cmns->GetMainStruc(R);
            G->Faction->Events.MakeSupplyBurnedEvent(MainS ? MainS->Name : S->Name, C->SupplyStock * 90 / 100,
                                                     C->AmmoStock * 90 / 100, R);
            C->SetSupplyStock(C->SupplyStock * 10 / 100);
            C->SetAmmoStock(C->AmmoStock * 10 / 100);
            C->SetPowerStock(C->PowerStock * 10 / 100);
          }
          const std::string SName = S->Name;
          G->Faction->Events.MakeGenericDestroyEvent(R, G->GetName(), Day, SName);
          O->Events.MakeGenericDestroyEvent(R, G->GetName(), Day, SName);
          std::unique_ptr<TStructure> Gone = OV->RegionStructures->Extract(S);
          Gone.reset();
          Cmns->Update(R, 16);
        }
      }
    }
    HostLog({"Ending CheckPillagers"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckPillagers", "Exception caught:", E.what(), Step}, sevError);
    return false;
  }
}

// ---- construction and upgrades --------------------------------------------------------------

bool THost::BuildStructures() {
  try {
    HostLog({"Starting BuildStructures"});
    TWorld& W = Game.World();
    for (int32_t FI = 0; W.Factions && FI < W.Factions->Count(); ++FI) {
      TFaction* F = W.Factions->Get(FI);
      if (Day == 1) F->RecountStructures();
      for (int32_t VI = 0; VI < F->Regions.Count(); ++VI) {
        TRegion* V = F->Regions.Get(VI);
        std::vector<TStructure*> ToRemove;
        for (int32_t K = 0; K < V->RegionStructures->Count(); ++K) {
          TStructure* S = V->RegionStructures->Get(K);
          TStrucDef* Def = S->GetStrucDef();
          if (!Def) continue;
          // A definition of DayCost 0 makes every complete structure "pending" (its days left
          // equal its cost): only one with days left is under construction.
          if ((S->IsConstructionPending() || S->IsInConstruction()) && S->DaysLeft > 0) {
            S->DaysLeft = std::max(0, S->DaysLeft - 1);
            if (S->IsActive()) S->UpdateActive(false);
            if (!S->IsCompleted()) continue;
            S->UpdateActive(true);
            HostLog({"Faction, Region", F->GetName(), V->GetName(), "Structure complete", Def->Name});
            F->Events.MakeStrucFinishedEvent(V->UID, Def->Name, Day);
            // (attribute parameters are numbered from 1: the word after the tag)
            if (Def->HasAttribute("*LevelUp*")) {
              const std::string Tag = Def->GetAttributeParam("*LevelUp*", 1);
              for (int32_t J = 0; J < V->RegionStructures->Count(); ++J) {
                TStructure* T = V->RegionStructures->Get(J);
                const TStrucDef* TD = T->GetStrucDef();
                if (T != S && TD && !Tag.empty() && TD->HasAttribute(Tag)) T->SetLevel(T->Level + 1);
              }
              ToRemove.push_back(S);
            }
            if (Def->HasAttribute("*ConvertOther*")) {
              const std::string From = Def->GetAttributeParam("*ConvertOther*", 1);
              const std::string To = Def->GetAttributeParam("*ConvertOther*", 2);
              const TStrucDef* Target = StrucDefs && !To.empty() ? StrucDefs->GetByAttribute(To) : nullptr;
              if (Target)
                for (int32_t J = 0; J < V->RegionStructures->Count(); ++J) {
                  TStructure* T = V->RegionStructures->Get(J);
                  const TStrucDef* TD = T->GetStrucDef();
                  if (T == S || !TD || From.empty() || !TD->HasAttribute(From)) continue;
                  const bool DefaultName = T->Name == TD->Name;
                  T->StrucDefUID = Target->UID;
                  if (DefaultName) T->Name = Target->Name;
                }
              if (std::find(ToRemove.begin(), ToRemove.end(), S) == ToRemove.end()) ToRemove.push_back(S);
            }
            for (const char* Rail : {"*Railroad1*", "*Railroad2*"})
              if (Def->HasAttribute(Rail)) {
                if (TRegionCmn* C = W.RegionCmns ? W.RegionCmns->Fetch(V->UID) : nullptr)
                  C->TransportLvl = std::string(Rail) == "*Railroad1*" ? 3 : 4;
                if (std::find(ToRemove.begin(), ToRemove.end(), S) == ToRemove.end()) ToRemove.push_back(S);
              }
            if (Def->HasAttribute("*AddDynGraphic*") && W.RegionCmns) {
              auto P = [&](int32_t N) { return Def->GetAttributeParam("*AddDynGraphic*", N); };
              auto PI = [&](int32_t N) { return Def->GetAttributeParamInt("*AddDynGraphic*", N); };
              W.RegionCmns->AddDynGraphic(V->UID, P(1), P(2), PI(3), PI(4), PI(5), P(6));
            }
          } else if (S->IsCompleted() && S->UpgradeOrder > 0 && (Def->UpgradeTo1 != -1 || Def->UpgradeTo2 != -1) &&
                     F->HasGeneration(Def->Generation)) {
            // (TFaction.CanUpgradeStruc: an upgrade target, and the generation obsolete)
            int32_t Target = -1;
            TDoubleList Cost;
            if (S->UpgradeOrder == 1 && Def->UpgradeTo1 != -1) {
              Target = Def->UpgradeTo1;
              F->GetStrucUpgradeTo1Cost(Def->UID, Cost);
            } else if (S->UpgradeOrder == 2 && Def->UpgradeTo2 != -1) {
              Target = Def->UpgradeTo2;
              F->GetStrucUpgradeTo2Cost(Def->UID, Cost);
            }
            if (Target == -1 || !StrucDefs || Target >= StrucDefs->Count()) {
              HostLog({"BuildStructures", "Erroneous value when upgrading", S->UID, S->Name}, 2);
              continue;
            }
            if (F->CanPayResList(Cost)) {
              const TStrucDef* New = StrucDefs->Get(Target);
              const bool DefaultName = S->Name == Def->Name;
              S->StrucDefUID = Target;
              if (DefaultName && New) S->Name = New->Name;
              F->PayResList(Cost);
              std::string Text = GetLocalString("strStructureUpgradedMsg");
              Text = FillPlaceholders(Text, {S->Name, V->GetName()});
              F->Events.MakeCategoryMessageEvent(Text, V->UID, 6, "", "", "", "");
            }
            S->UpgradeOrder = 0;
          } else if (S->IsCompleted() && S->UpgradeOrder > 0) {
            S->UpgradeOrder = 0;
          }
        }
        for (TStructure* S : ToRemove) V->RemoveStruc(S);
      }
    }
    HostLog({"Ending BuildStructures"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.BuildStructures", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- timed and per-step special orders ------------------------------------------------------

bool THost::CheckTimeUsingSpecOrders() {
  // The step label of the exception report: the group's number and name and the part it was
  // in, joined only when one is caught. The name is read from the group then (its text lies
  // apart from what this pass reads), or copied just before a step that may free the group.
  int32_t StepUID = 0;
  const TGroup* StepGroup = nullptr;
  std::string StepName;
  const char* StepPart = nullptr;
  const auto KeepName = [&](const TGroup& G) {
    StepName = G.GetName();
    StepGroup = nullptr;
  };
  try {
    HostLog({"Starting CheckTimeUsingSpecOrders"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    const TRegionDefs* Map = GetRegionDefs();
    for (int32_t FI = 0; W.Factions && FI < W.Factions->Count(); ++FI) {
      TFaction* F = W.Factions->Get(FI);
      for (int32_t I = F->Groups.Count() - 1; I >= 0; --I) {
        if (I >= F->Groups.Count()) continue;
        PrefetchStack(*F, I - StacksAhead);
        TGroup* G = F->Groups.Get(I);
        if (G->StartGameSpace != W.MainMapUID || !OnMap(G->StartSubSpace)) continue;
        TRegionCmn* C = Cmns ? Cmns->Fetch(G->StartSubSpace) : nullptr;
        StepUID = G->UID;
        StepGroup = G;
        StepPart = " - consistency check";
        G->SkipMoveDay = 0;
        // Most stacks hold no order, which the list's size tells in place: the orders are read
        // from their text only when there are some.
        const auto Has = [G](int32_t Order) { return G->SpecOrders.Count() > 0 && G->HasSpecOrder(Order); };
        // The view is read for the orders 5, 9 and 10 alone, which nothing below gives: a stack
        // without them does not reach its view, which lies apart from the stack.
        const bool ReadsView = Has(5) || Has(9) || Has(10);
        TRegion* V = ReadsView ? F->Regions.Find(G->StartSubSpace) : nullptr;
        if (Has(5) && V && V->HasLandGroupInAttack()) {
          G->SetSpecOrder(5, false, false);
          G->SetInCS(0);
          G->SetPosture(0);
        }
        if (Has(3) && !G->CanBuildStruc(3, true)) G->SetSpecOrder(3, false, false);
        if (Has(4) && !G->CanBuildStruc(4, true)) G->SetSpecOrder(4, false, false);
        StepPart = " - suppress check";
        if (G->IsMoving()) {
          G->SetSpecOrder(2, false, false);
          G->SetSpecOrder(8, false, false);
          G->SetSkipMark(0);
        }
        StepPart = " - Entrench request removal";
        if (Has(2) && G->WaitDelay > DaysPerTurn / 2 && (Has(3) || Has(4) || Has(22) || Has(9) || Has(10))) {
          G->SetSpecOrder(2, false, false);
          G->WaitDelay = 0;
        }
        StepPart = " - order finished";
        if (G->WaitDelay > 0) {
          if (G->WaitDelay == 1 && Has(2)) {
            G->SetEntrenchment(std::min(G->Entrenchment + 1, G->GetMaxEntrenchLevel()));
            G->SetSpecOrder(2, false, false);
            G->WaitDelay = 1;  // dropping the last timed order cleared it
          } else if (G->WaitDelay == 1 && Has(22) && G->CanUseSpecOrder(22)) {
            if (C) {
              if (C->TransportLvl == RailBroken3 || C->TransportLvl == RailBroken4) {
                C->TransportLvl = C->TransportLvl == RailBroken3 ? 3 : 4;
                F->SetWSU(F->GetWSU() - 3);
              } else if (C->TransportLvl != 3 && C->TransportLvl != 4 && C->TransportLvl != 0) {
                HostLog({"Region", G->StartSubSpace, "Unknown TransportLvl", C->TransportLvl});
              }
            }
            G->SetSpecOrder(22, false, false);
            G->WaitDelay = 1;
          } else if (G->WaitDelay == 1 && Has(9)) {
            G->SetSpecOrder(9, false, false);
            G->WaitDelay = 1;
            TStructure* Fort = V ? V->GetFort() : nullptr;
            if (Fort && Fort->CanBeRazed()) {
              F->Events.MakeGenericDestroyEvent(G->StartSubSpace, G->GetName(), Day, Fort->Name);
              V->RemoveStruc(Fort);
              F->SetVP(F->GetVP() - 3);
              if (C) EjectGroupsWithoutStructure(*C);
            }
          } else if (G->WaitDelay == 1 && Has(10)) {
            G->SetSpecOrder(10, false, false);
            G->WaitDelay = 1;
            TStructure* T = V ? V->GetDepot() : nullptr;
            if (!T && V) T = V->GetCity();
            if (T && T->CanBeRazed()) {
              F->Events.MakeGenericDestroyEvent(G->StartSubSpace, G->GetName(), Day, T->Name);
              V->RemoveStruc(T);
              if (rulSupply > 1 && C) {
                int32_t Use[3] = {0, 0, 0};
                for (TGroup* X : V->RegionGroups)
                  for (int32_t K = 0; K < 3; ++K) Use[K] += X->GetSupplyUsage(K);
                C->SetSupplyStock(std::min(C->SupplyStock, Use[0]));
                C->SetAmmoStock(std::min(C->AmmoStock, Use[1]));
                C->SetPowerStock(std::min(C->PowerStock, Use[2]));
              }
              if (Cmns) Cmns->Update(G->StartSubSpace, 16);
              if (C) EjectGroupsWithoutStructure(*C);
            }
          } else if (!G->HasTimeUsingOrder()) {
            G->WaitDelay = 1;
          }
          G->WaitDelay -= 1;
          if (G->WaitDelay <= 0) {
            G->WaitDelay = 0;
            G->SkipMoveDay = 1;
          }
        }
        StepPart = " - order initiated";
        if (G->WaitDelay <= 0) {
          const bool HasUnits = G->Count() > 0;
          if (Has(3) && G->CanBuildStruc(3, true)) {
            G->MarkUnitsActed();
            G->BuildStructure(3);
            G->SetSpecOrder(3, false, false);
            const TStrucDef* D = StrucDefs ? StrucDefs->GetSpecOpStruc(3) : nullptr;
            G->WaitDelay = D ? D->BuildCost[astDay] : 0;
            if (G->Count() == 0) {
              KeepName(*G);
              TGroup* Victim = G;
              F->KillGroup(Victim, true);
              continue;
            }
          } else if (HasUnits && Has(4) && G->CanBuildStruc(4, true)) {
            G->MarkUnitsActed();
            G->BuildStructure(4);
            G->SetSpecOrder(4, false, false);
            const TStrucDef* D = StrucDefs ? StrucDefs->GetSpecOpStruc(4) : nullptr;
            G->WaitDelay = D ? D->BuildCost[astDay] : 0;
            if (G->Count() == 0) {
              KeepName(*G);
              TGroup* Victim = G;
              F->KillGroup(Victim, true);
              continue;
            }
          } else if (HasUnits && Has(9)) {
            G->MarkUnitsActed();
            G->WaitDelay = 15;
          } else if (HasUnits && Has(10)) {
            G->MarkUnitsActed();
            G->WaitDelay = 5;
          } else if (HasUnits && Has(22) && G->CanUseSpecOrder(22)) {
            G->MarkUnitsActed();
            TCodeSet Engineers;
            Engineers.set(75);
            int32_t Family75 = 0;
            for (const auto& U : *G) Family75 += U->CountElementsOfFamilies(Engineers);
            G->WaitDelay = G->CountSubUnitsWithAttribute("*ConstEngineer*") > 0 || Family75 > 0 ? 5 : 10;
          } else if (HasUnits && G->GetKind() == 0 && !G->IsMoving() && G->InterceptUnitUID == -1 &&
                     // the map's region after the stack's own fields: the region lies apart
                     Map && Map->IsLand(G->StartSubSpace) &&
                     // the level before the units: a stack dug in to the full reads none of them
                     G->BelowMaxEntrenchLevel() && G->CountLeaderOnlyUnits() < G->Count()) {
            G->SetSpecOrder(2, true, false);
            G->WaitDelay = G->GetEntrenchDays();
          }
        }
      }
    }
    HostLog({"Ending CheckTimeUsingSpecOrders"});
    return true;
  } catch (const std::exception& E) {
    const std::string Step =
        StepPart ? std::to_string(StepUID) + " " + (StepGroup ? StepGroup->GetName() : StepName) + StepPart
                 : std::string();
    Log({"THost.CheckTimeUsingSpecOrders", "Exception caught:", std::string(E.what()) + "\n\r" + Step}, sevError);
    return false;
  }
}

bool THost::CheckSpecOrdersByStep() {
  int32_t ExportStep = 0;
  try {
    HostLog({"Starting CheckSpecOrdersByStep"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    const TRegionDefs* Map = GetRegionDefs();
    for (int32_t FI = 0; W.Factions && FI < W.Factions->Count(); ++FI) {
      TFaction* F = W.Factions->Get(FI);
      for (int32_t I = F->Groups.Count() - 1; I >= 0; --I) {
        if (I >= F->Groups.Count()) continue;
        if (I >= StacksAhead) __builtin_prefetch(&F->Groups.Get(I - StacksAhead)->SpecOrders);
        TGroup* G = F->Groups.Get(I);
        // Each step below asks for one of the stack's special orders: most stacks hold none,
        // and their list lies apart from the stack's place in the stack.
        if (G->SpecOrders.Count() == 0) continue;
        if (G->StartGameSpace != W.MainMapUID || !OnMap(G->StartSubSpace)) continue;
        const int32_t R = G->StartSubSpace;
        ExportStep = 10;
        if (G->HasSpecOrder(33) && !G->CanUseSpecOrder(33)) G->SetSpecOrder(33, false, false);
        if (G->HasSpecOrder(33) && Dice(std::max(1, DaysPerTurn)) <= Day) {
          TAssetVector P{};
          G->FillPoliticalValue(P);
          F->SetVP(F->GetVP() - P[astVP]);
          F->SetMorale(F->GetMorale() - P[astMorale]);
          G->SetSpecOrder(33, false, false);
          TCodeSet Guns;
          Guns.set(4);
          for (const auto& U : *G) {
            if (U->GetKind() == 2)
              F->Events.MakeShipsScuttledEvent(U->GetName(), R);
            else if (U->HasLeader())
              F->Events.MakeGeneralDismissedEvent(U->GetName(), R);
            else if (U->CountElementsOfSubTypes(Guns) > 0)
              F->Events.MakeGunsSpikedEvent(U->GetName(), R);
            else
              F->Events.MakeUnitDisbandedEvent(U->GetName(), R);
          }
          if (G->IsInCityOrHarbor() && !G->IsInsideDefendedStructure() && Cmns &&
              Cmns->GetAlliedControl(F, R) >= 51) {
            const TAssetVector D = DisbandValue(*G);
            F->SetWSU(F->GetWSU() + RoundHalfEven(25.0 * D[astWSU] / 100));
            F->SetConscript(F->GetConscript() + RoundHalfEven(75.0 * D[astConscript] / 100));
            F->SetMoney(F->GetMoney() + RoundHalfEven(25.0 * D[astMoney] / 100));
          }
          TGroup* Victim = G;
          F->KillGroup(Victim, false);
          continue;
        }
        ExportStep = 20;
        if (G->HasSpecOrder(34) && !G->CanUseSpecOrder(34)) G->SetSpecOrder(34, false, false);
        if (G->HasSpecOrder(34)) {
          TAssetVector P{};
          G->FillPoliticalValue(P);
          std::vector<TGroup*> Besiegers, Besieged;
          std::vector<TFaction*> Winners;
          if (Cmns) Cmns->GetSiegeGroups(R, Besiegers, Besieged);
          for (TGroup* B : Besiegers)
            if (B->Faction && std::find(Winners.begin(), Winners.end(), B->Faction) == Winners.end())
              Winners.push_back(B->Faction);
          for (const auto& U : *G) {
            F->Events.MakeSurrenderEvent(U->GetName(), R);
            for (TFaction* B : Winners) B->Events.MakeAcceptSurrenderEvent(U->GetName(), R);
          }
          for (TFaction* B : Winners) {
            B->SetVP(B->GetVP() + P[astVP]);
            B->SetMorale(B->GetMorale() + P[astMorale]);
            B->Events.MakeTechKnownRegionEvent(R, P[astVP], P[astMorale]);
          }
          TGroup* Victim = G;
          F->KillGroup(Victim, false);
          continue;
        }
        ExportStep = 30;
        if (G->HasSpecOrder(14) && !G->CanUseSpecOrder(14)) G->SetSpecOrder(14, false, false);
        if (G->HasSpecOrder(14) && Map && OnMap(G->TargetRegionMark)) {
          TIntList Adj;
          Map->GetAdjLandRegionsList(R, &Adj, false);
          if (Adj.Contains(G->TargetRegionMark, false)) {
            const int32_t Target = G->TargetRegionMark;
            G->SetSpecOrder(14, false, false);
            if (TGroup* L = G->SplitLandFromNav(0)) {
              G->MakeLinking(L);
              L->Editing = 1;
              L->EndGameSpace = W.MainMapUID;
              L->SetEndSubSpace(Target);
              L->Editing = 0;
              W.GetCoo(F->UID, Target, L->EndPosX, L->EndPosY, G->GetKind());
              L->PathExists(Target, true, 0, false);
            }
            G->TargetRegionMark = -1;
          }
        }
        ExportStep = 0;
      }
    }
    HostLog({"Ending CheckSpecOrders"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckSpecOrdersByStep", "Exception caught:", "ExportStep:", ExportStep, E.what()}, sevError);
    return false;
  }
}
