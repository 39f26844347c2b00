// The fleet operations of one theater: every fleet of the theater's core gets its candidate
// agendas - refit and repair, patrols of its own box, the landing or carrying of the land units
// it holds, convoy transport, escort, blockade of the strongest enemy's boxes, blockade runs,
// convoy hunting, naval superiority and docking. Several operations send a few ships off as a
// fleet of their own and give the agenda to that new fleet.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIDetach.h"
#include "ai/UAIDocking.h"
#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

using namespace aihelp;

namespace {

// A fleet with less supply autonomy than this is not left to refit in its harbor; the pass looks
// for a docking region instead.
constexpr double MinAutonomy = 2.0;
constexpr int32_t RefitCohesion = 75, RepairCondition = 33;
constexpr int32_t KindResupply = 3, KindTransport = 4, KindPatrolConvoy = 28, KindPatrolBlockade = 29,
                  KindConvoy = 30, KindHunt = 31, KindRun = 32, KindAmphibOperation = 35;
constexpr int32_t BudgetFactor = 250, EscortMinCombat = 3, RaiderBonus = 25, RunnerTries = 12;
constexpr int32_t MinRunEvasion = 4, MinRaidEvasion = 4;
constexpr int32_t MoveOcean = 7, MoveAllWater = 9;
// A fleet that already holds an agenda of this priority or higher is skipped by the whole pass.
constexpr int32_t LockPriority = 1000;
const char* const CommerceAttr = "*CommerceShip*";

// Travel days are subtracted from a base of 100 or more, so a long trip would go below zero; 100 -
// 120 = -20 becomes 10, and 40 + 100 - 25 = 115 becomes 100.
int32_t Clamp100(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, 10, 100)); }

// Units that are not lone leaders.
int32_t Troops(TGroup& G) { return G.Count() - G.CountLeaderOnlyUnits(); }

// The summed naval power of the view's fleets.
int32_t NavalPowerIn(TRegion* R) {
  // Summed in 64 bits and narrowed only at the end, so many strong fleets cannot overflow. A null
  // region counts as 0, and a negative power does not reduce the sum.
  int64_t P = 0;
  if (R)
    for (TGroup* G : R->RegionGroups)
      if (G && G->GetKind() == 2) P += std::max(0, G->GetPower());
  return Clamp32(P);
}

// Lends the tables to the engine while it lives.
class TDockingScope {
public:
  // Remembers what the slot held before, so the destructor can put it back on every way out,
  // including an exception. Copies are forbidden because a second destructor would write the slot
  // again.
  TDockingScope(aidock::TTables*& Slot, aidock::TTables& Tables) : FSlot(Slot), FWas(Slot) { Slot = &Tables; }
  ~TDockingScope() { FSlot = FWas; }
  TDockingScope(const TDockingScope&) = delete;
  TDockingScope& operator=(const TDockingScope&) = delete;

private:
  aidock::TTables*& FSlot;
  aidock::TTables* FWas;
};

// A box chance with its region, picked again after each use.
struct TBox {
  const char* Text;
  // Zero means that no fleet is sent for this box; each step below tests it first.
  int32_t Chance = 0;
  TRegion* Region = nullptr;
};

}  // namespace

// Picks one box for each of five needs, then walks the faction's fleets and runs each through the
// steps in order. Refit and repair come first, because Busy shuts out most later steps. A step
// that uses a box picks it again, so the next fleet sees a new chance and region. Returns false
// only after an exception; a theater without own naval power returns true at once.
bool TAIEngine::AssignFleetsOperations(TFaction& F, TArea& Theater) {
  if (Theater.CoreOwnPowNav == 0) return true;
  AILog({"Start of AssignFleetsOperations (_AFO_)", Theater.UID, Theater.Name});
  StartTimer(aistep::StepTimerSlot);
  // What the pass was doing, for the error report: a fixed text and the fleet it was about, joined
  // only when reported (most fleets run a dozen steps).
  const char* Label = "Init";
  std::string LabelWho;
  try {
    TBox T{"% Chance Transport/Commerce Need In Naval/Convoy Box"}, E{"% Chance Escort Need In Naval/Convoy Box"},
        B{"% Chance Blockader Need In Blockade Box"}, R{"% Chance Blockade Run In Blockade Box"},
        H{"% Chance Convoy Hunt In Naval/Convoy Box"};
    // Picks the box again; logged when the picker gives a region (on the first pick: when above 0).
    auto Pick = [&](TBox& X, bool First) {
      // Cleared first, because the pickers report their region through this reference and a box
      // left over from the last pick must not survive.
      X.Region = nullptr;
      if (&X == &T) X.Chance = Theater.NavRatio > 1.0 ? PickConvoyTransportBox(F, X.Region) : 0;
      else if (&X == &E) X.Chance = PickConvoyPatrolBox(F, X.Region);
      else if (&X == &B) X.Chance = RoundInt(PickBlockadePatrolBox(F, X.Region) * Theater.NavRatio);
      else if (&X == &R) X.Chance = PickBlockadeRunBox(F, X.Region);
      else X.Chance = PickConvoyHuntBox(F, X.Region);
      if (X.Region && X.Region->UID >= 0 && (!First || X.Chance > 0))
        AILog({"_AFO_", X.Text, X.Chance, "in", X.Region->GetName()});
      else if (!X.Region)
        X.Chance = 0;
    };
    for (TBox* X : {&T, &E, &B, &R, &H}) Pick(*X, true);
    // Power sent to blockades so far in this pass, summed over all fleets and boxes. It is taken
    // off each later budget, so that one reading of the enemy's boxes is not answered several
    // times over.
    int64_t Committed = 0;
    auto Days = [&](TGroup& G, TRegion* To) { return GetPathCost(G, To->UID, false, false, true); };
    // Gives the fleet that is to take the agenda. With at most one unit besides lone leaders the
    // whole fleet goes, otherwise only U is detached into a new one. Null means nobody goes, so
    // callers must test it; a result equal to G means the fleet itself has left.
    auto Sent = [&](TGroup& G, TUnit* U) -> TGroup* {
      if (Troops(G) <= 1) return &G;
      return U ? aidetach::DetachUnit(F, G, *U, 2, 1) : nullptr;
    };

    // The fleets' docking picks share one reading of each theater they ask about.
    aidock::TTables Tables(World(), F);
    // Declared after Tables, so it is destroyed first and the engine never keeps a pointer to dead
    // tables.
    TDockingScope Scope(DockingTables, Tables);
    // Detaching ships changes the group list during the walk. Going down from the end leaves
    // groups appended meanwhile unvisited, and the index is tested again in case the list became
    // shorter.
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      if (I >= F.Groups.Count()) continue;
      TGroup* G = F.Groups.Get(I);
      if (!G || G->GetKind() != 2 || !F.TheaterHasCoreRegion(Theater, G->StartSubSpace) ||
          G->Agendas.MaxPriority() >= LockPriority)
        continue;
      TRegion* Here = G->pStartRegion();
      if (!Here) continue;
      std::string Who = std::to_string(G->UID) + " " + G->Name;
      const double Autonomy = G->GetMinSupplyAutonomy();
      bool Busy = false, Carrying = false;

      Label = "Continue Refiting ";
      LabelWho = std::move(Who);
      // The fleet stays in its harbor to regain cohesion, provided its supply lasts: autonomy 2.5
      // with cohesion 60 qualifies, cohesion 75 does not.
      if (rulCohesion && G->IsNavalInHarbor() && Autonomy >= MinAutonomy && G->GetAvgCohesionPerc() < RefitCohesion) {
        AddFleetAgenda(*G, KindResupply, *Here, 100, 200);
        Busy = true;
      }
      Label = "Resupply&Repair ";
      // Either lack is enough: autonomy below 2, or an average condition of 33 or less. The nearer
      // the dock, the higher the priority; 12 days away gives 88. Without a docking region the
      // fleet stays free for the other steps.
      if (!Busy && !(Autonomy >= MinAutonomy && G->GetAvgCondition(true) > RepairCondition)) {
        if (TRegion* D = PickDockingRegion(*G, true, false)) {
          AddFleetAgenda(*G, KindResupply, *D, Clamp100(100 - Days(*G, D)), 200);
          Busy = true;
        }
      }
      // An amphibious operation already assigned rules out every later step, docking included;
      // only the refit or repair agenda above can be added to it.
      if (G->Agendas.HasKindIn(AIKinds({KindAmphibOperation}))) continue;

      const bool Land = G->IsMixedLandNaval();
      const int32_t Combat = G->CountCombatUnits(false), Support = G->CountSupportUnits(false);
      Label = "Convoy Patrol/Transit ";
      if (!Busy && !Land) {
        const bool Warfare = G->IsOMBWarfareRegion(&F), Income = G->IsOMBIncomeRegion(&F);
        const bool Nav = Theater.NavRatio > 1.0;
        // A fleet already standing in a box that matters stays there, if the matching need has a
        // chance and its make-up fits. Combat units must outnumber support units, so three of each
        // fail. The agenda aims at the fleet's own region, and the fleet gets nothing further in
        // this pass.
        const bool Due = (Nav && B.Chance > 0 && Warfare && Combat > Support) ||
                         (R.Chance > 0 && Warfare && G->GetFreeTransportCapacity() > 0) ||
                         (Nav && E.Chance > 0 && Income && Combat > Support) ||
                         (H.Chance > 0 && Income && Combat > Support) ||
                         (T.Chance > 0 && Nav && Income &&
                          (G->GetFreeTransportCapacity() > 0 || G->SumAttributeValue(CommerceAttr) > 0));
        if (Due) {
          AddFleetAgenda(*G, KindPatrolConvoy, *Here, 75, 100);
          continue;
        }
      }
      Label = "Disembark ";
      // Tried for mixed fleets even when they are busy. Success sets Carrying, which keeps the
      // ships out of the transport steps and naval superiority.
      Carrying = Land && PrepareForDisembark(F, *G, &Theater);
      Label = "Carry ";
      if (!Carrying && Land && !G->Agendas.HasKindIn(AIKinds({KindAmphibOperation, KindTransport}))) {
        if (TRegion* L = PickLandingRegion(F, *G, nullptr, false)) {
          Carrying = true;
          AddFleetAgenda(*G, KindTransport, *L, Clamp100(100 - Days(*G, L)), 100);
        }
      }
      Label = "Transport sent to Convoy Box ";
      if (T.Chance > 0 && rulSupply > 1 && !Busy && !Carrying && T.Region) {
        if (Dice(100) <= T.Chance && G->IsOceanGoingOnly() && G->GetTransportCapacity() > 0) {
          TUnit* U = Troops(*G) <= 1 ? nullptr : G->PickRandomSupportUnit(true, false);
          // The randomly picked support ship must have transport capacity; if it has none, nothing
          // is sent and the box stays open for the next fleet.
          TGroup* C = Troops(*G) <= 1 ? G : (U && U->GetTransportCapacity() > 0 ? Sent(*G, U) : nullptr);
          if (C) {
            AddFleetAgenda(*C, KindConvoy, *T.Region, Clamp100(T.Chance + 100 - Days(*C, T.Region)), 50);
            Pick(T, false);
            // When the whole fleet left as the convoy it is done; otherwise the remaining ships go
            // on to the next steps.
            if (C == G) continue;
          }
        }
      }
      Label = "Transport sent to Convoy Box ";
      // The same need served by commerce ships. It does not depend on the supply rule, and it uses
      // the box as the step above left it, possibly picked anew.
      if (T.Chance > 0 && !Busy && !Carrying && T.Region) {
        if (Dice(100) <= T.Chance && G->IsOceanGoingOnly() && G->SumAttributeValue(CommerceAttr) > 0) {
          TGroup* C = G;
          if (Troops(*G) > 1) {
            std::vector<TUnit*> Ships;
            for (int32_t J = 0; J < G->Count(); ++J) {
              TUnit* U = G->GetUnit(J);
              if (U && !U->IsCombatUnit() && !U->IsLeaderOnly() && U->HasAttribute(CommerceAttr)) Ships.push_back(U);
            }
            // The empty list is handled first, because there would be no index to draw.
            C = Ships.empty() ? nullptr : Sent(*G, Ships[static_cast<size_t>(Random(static_cast<int32_t>(Ships.size())))]);
          }
          if (C) {
            AddFleetAgenda(*C, KindConvoy, *T.Region, Clamp100(T.Chance + 100 - Days(*C, T.Region)), 50);
            Pick(T, false);
            if (C == G) continue;
          }
        }
      }
      Label = "Escort Sent to Convoy Box ";
      // Counted afresh instead of using Combat and Support, since the transport steps may have
      // detached ships from this fleet.
      if (E.Chance > 0 && E.Region && G->CountCombatUnits(false) > G->CountSupportUnits(false) && !Busy) {
        if (Dice(100) <= E.Chance && G->IsOceanGoingOnly()) {
          TCodeSet Ships;
          Ships.set(6);
          TGroup* C = Troops(*G) <= 1 ? G : Sent(*G, G->PickUnitByFlags(Ships, 8 | 16 | 64));
          if (C) {
            AddFleetAgenda(*C, KindPatrolConvoy, *E.Region, Clamp100(E.Chance + 100 - Days(*C, E.Region)), 100);
            Pick(E, false);
          }
        }
      }
      Label = "Blockaders ";
      if (B.Chance > 0 && B.Region && !Busy) {
        if (Dice(100) <= B.Chance && G->IsOceanGoingOnly() && F.StrongestEnemy &&
            G->CountCombatUnits(false) > G->CountSupportUnits(false)) {
          const double BoxValue = F.StrongestEnemy->WatchedSeaRegions.GetValue(B.Region->UID);
          // The box's value sets how much power it deserves, less what is there and what was
          // already committed. A value of 4 gives 1000; with 300 present and 200 committed, 500
          // remain, so a fleet of 500 goes and one of 501 does not.
          const int64_t Budget = static_cast<int64_t>(RoundInt(BoxValue * BudgetFactor)) - NavalPowerIn(B.Region) - Committed;
          if (G->GetPower() <= Budget) {
            TGroup* S = nullptr;
            // Strips transports from the blockaders before they sail. The first one founds a new
            // fleet and the others join it. The count at the start limits the random draws, a ship
            // without capacity uses one up, and the loop ends before the fleet runs out of troops.
            for (int32_t K = G->Count(); K > 0 && Troops(*G) > 1; --K) {
              TUnit* U = G->PickRandomSupportUnit(true, false);
              if (!U || U->GetTransportCapacity() <= 0) continue;
              if (!S) {
                S = aidetach::DetachUnit(F, *G, *U, 2, 1);
                if (!S) break;
              } else if (!S->AddUnit(U, 4)) {
                break;
              }
            }
            if (S) {
              S->UpdateName();
              // The split-off transports get one combat ship as escort, but only from a fleet that
              // counts at least three.
              if (G->CountCombatUnits(false) >= EscortMinCombat)
                if (TUnit* U = G->PickRandomUnit(true, false)) S->AddUnit(U, 4);
            }
            AddFleetAgenda(*G, KindPatrolBlockade, *B.Region, Clamp100(B.Chance + 100 - Days(*G, B.Region)), 100);
            // Added after the transports left, so the sum holds the power that really goes.
            Committed += std::max(0, G->GetPower());
            Pick(B, false);
          }
        }
      }
      // A runner or a raider: the first of a few random combat ships that evades well enough.
      auto Evader = [&](int32_t MinEvasion, bool Runner) -> TUnit* {
        // Draws may repeat, so a fitting ship can be missed and the result can be null. Only the
        // unit's first subunit is tested for evasion; a runner also needs transport capacity, a
        // raider an ocean-going move type.
        for (int32_t K = 0; K < RunnerTries; ++K) {
          TUnit* U = G->PickRandomUnit(true, false);
          if (!U || U->Count() == 0) continue;
          TSubUnit* First = U->Get(0);
          if (!First || First->Evasion() < MinEvasion) continue;
          if (Runner ? U->GetTransportCapacity() > 0 : [&] {
                const TModel* M = First->GetModel();
                return M && (M->MoveType == MoveOcean || M->MoveType == MoveAllWater);
              }())
            return U;
        }
        return nullptr;
      };
      Label = "Blockade Run ";
      if (R.Chance > 0 && R.Region && G->CountCombatUnits(false) > 0 && !Busy) {
        // A raider group adds 25 to the chance, so a box chance of 20 succeeds on rolls up to 45.
        // The bonus cannot open a box by itself, since the chance must already be above zero.
        if ((G->IsRaiderGroup() ? RaiderBonus : 0) + R.Chance >= Dice(100)) {
          if (TUnit* U = Evader(MinRunEvasion, true)) {
            if (TGroup* C = Sent(*G, U)) {
              AddFleetAgenda(*C, KindRun, *R.Region, Clamp100(R.Chance + 100 - Days(*C, R.Region)), 100);
              Pick(R, false);
            }
          }
        }
      }
      Label = "Convoy Raid ";
      if (H.Chance > 0 && H.Region && G->Count() > 0 && G->CountCombatUnits(false) > 0 && !Busy) {
        if ((G->IsRaiderGroup() ? RaiderBonus : 0) + H.Chance >= Dice(100)) {
          if (TUnit* U = Evader(MinRaidEvasion, false)) {
            if (TGroup* C = Sent(*G, U)) {
              AddFleetAgenda(*C, KindHunt, *H.Region, Clamp100(H.Chance + 100 - Days(*C, H.Region)), 100);
              Pick(H, false);
            }
          }
        }
      }
      // The steps above may have taken the last ships, and an empty fleet needs no orders.
      if (G->Count() == 0) continue;
      Label = "Naval Superiority ";
      if (!Busy && !Carrying) AssignNavalSuperiority(F, Theater, *G);
      Label = "Dock to Harbor ";
      // Reached by busy and carrying fleets too, unlike naval superiority.
      AssignDocking(F, Theater, *G);
    }
  } catch (const std::exception& Ex) {
    // One failure ends the pass for the whole theater. Agendas given before it stay, and the label
    // names the step and fleet that were being handled.
    Log({"TAIEngine.AssignFleetsOperations", "Exception caught:", std::string(Ex.what()) + " " + Label + LabelWho},
        sevError, true, false, 0);
    return false;
  }
  AILog({"Ended AssignFleetsOperations", aistep::ElapsedMs(), "ms"});
  return true;
}
