// Rail repair: small detachments of a computer faction sent to mend the destroyed railways of a
// land theater's core, first from units already standing there, then from nearby groups. The
// rail points and the war supplies (or steel) bound the repairs of a turn; a region gets one
// repair mission per faction pass, whichever theater finds it first.
#include <algorithm>
#include <exception>
#include <string>

#include "ai/UAIDetach.h"
#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIPickers.h"
#include "ai/UAIStepLog.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

using namespace aihelp;

namespace {

// One repair costs this many points of rail, and as many of war supplies or steel.
constexpr int32_t PointsPerRepair = 30;
constexpr int32_t RailDestroyedA = 131, RailDestroyedB = 132;
constexpr double MinLocalRatio = 0.5;
constexpr int32_t MaxWorkerCmdCost = 4;
constexpr int32_t MaxWorkerPriority = 100;
constexpr int32_t RepairKind = 33, RepairPriority = 50, RepairOrder = 22, DefendPosture = 1;
constexpr int32_t InPlaceValue = 100, DistantValue = 500;
constexpr int32_t SearchRange = 6, ExtendedSearchRange = 8;

// A region without a common record counts as not destroyed, so callers need no null check of their
// own.
bool IsRailDestroyed(const TWorld& W, int32_t RegionUID) {
  const TRegionCmn* C = CmnOf(W, RegionUID);
  return C && (C->TransportLvl == RailDestroyedA || C->TransportLvl == RailDestroyedB);
}

// The worker: G itself when it holds one unit, else U split off it into a group of its own.
TGroup* WorkerOf(TFaction& F, TGroup& G, TUnit& U) {
  // The caller can tell from the result whether a split took place: the same pointer as G means
  // none did, and there is nothing to undo later.
  if (G.Count() == 1) return &G;
  return aidetach::DetachUnit(F, G, U, -1, -1);
}

// Both limits are inclusive: a unit of command cost 4 in a group whose top agenda priority is 100
// may still work. The priority is that of the whole group, so a busy stack lends none of its
// units.
bool UnfitWorker(TUnit& U, TGroup& G) {
  return U.GetCmdCost() > MaxWorkerCmdCost || G.Agendas.MaxPriority() > MaxWorkerPriority;
}

}  // namespace

// The larger of the two stocks counts, not their sum. With WSU 100, steel 170 and rail 130,
// supplies give max(3, 6) = 6, rail gives 4.33, and the smaller rounds to 4 repairs.
int32_t TAIEngine::RailRepairBudget(int32_t WSU, int32_t Steel, int32_t Rail) {
  // Negative stocks pay for nothing.
  const int32_t Supplies = std::max(RoundInt(std::max(0, WSU) / double(PointsPerRepair)),
                                    RoundInt(std::max(0, Steel) / double(PointsPerRepair)));
  return RoundInt(std::min(static_cast<double>(Supplies), std::max(0, Rail) / double(PointsPerRepair)));
}

// Both passes draw on the same bag of regions and the same budget N, so what the first pass books
// is gone for the second. RailRepairRegions outlives the call, which is how the next theater
// learns what is already booked.
bool TAIEngine::RepairRailNetwork(TFaction& F, TArea& Theater) {
  int32_t N = RailRepairBudget(F.GetWSU(), F.GetSteel(), F.GetRail());
  if (Theater.CoreOwnPowLand == 0 || N == 0) return true;
  AILog({"Entering Repair Rail Network"});
  StartTimer(aistep::StepTimerSlot);
  try {
    TWorld& W = World();
    const int32_t Turn = W.TurnNumber;
    TRandomPntBag Bag;
    for (int32_t I = 0; I < Theater.CoreRegions.Count(); ++I) {
      const int32_t UID = Theater.CoreRegions.GetInt(I);
      if (!IsRailDestroyed(W, UID)) continue;
      TRegion* R = F.Regions.Fetch(UID, true);
      // A ratio of exactly 0.5 is enough; below it the region is thought too exposed to send
      // workers to.
      if (!R || R->AILocalRatio < MinLocalRatio) continue;
      const int32_t Interest = GetDepotAreaBalance(F, *R);
      if (Interest == 0) continue;
      Bag.Add(R, Interest, false);
      AILog({"_RRN_ Region", R->UID, R->GetName(), "Interest value: ", Interest});
    }
    // A region booked by another theater leaves the bag here without using up any of N.
    auto Booked = [&](TRegion* R) {
      if (!RailRepairRegions.Contains(R->UID, false)) return false;
      Bag.Remove(R, true);
      return true;
    };
    // Call this only once a worker is in hand: it takes the region out of the bag, spends one
    // repair and records the region for later calls.
    auto Book = [&](TRegion* R) {
      Bag.Remove(R, true);
      --N;
      RailRepairRegions.AddInt(R->UID);
    };
    // Begin and end turn are the same, so the order holds for this turn alone and has to be given
    // anew next turn.
    auto Descriptor = [&](TGroup& Worker, int32_t Value, int32_t Target, int32_t Fitness) {
      TAIADesc D;
      TAIAgenda::InitDescriptor(D);
      D.OwnerUID = Worker.UID;
      D.Kind = RepairKind;
      D.Priority = RepairPriority;
      D.BeginTurn = D.EndTurn = Turn;
      D.PostureOverride = DefendPosture;
      D.SpecialOrder1 = RepairOrder;
      D.BaseValue = Value;
      D.TargetRegion = Target;
      D.Fitness = Fitness;
      return D;
    };

    // Workers standing in the region already.
    for (int32_t Draws = Bag.Count(); Draws > 0 && Bag.Count() > 0 && N > 0;) {
      --Draws;
      TRegion* R = static_cast<TRegion*>(Bag.Draw(false, false));
      if (!R || Booked(R)) continue;
      TUnit* U = nullptr;
      // The subtypes are tried in this order and the first that yields a unit wins; 0 is the last
      // resort.
      for (int32_t Sub : {2, 3, 0})
        if (!U) U = R->GetRandomUnit(Sub, true);
      TGroup* G = U ? U->GetGroup() : nullptr;
      if (!G || UnfitWorker(*U, *G)) continue;
      // The split comes before the booking: if it yields no group, the region keeps its place in
      // the bag and N is untouched.
      TGroup* Worker = WorkerOf(F, *G, *U);
      if (!Worker) continue;
      Book(R);
      TRegion* Here = Worker->pStartRegion();
      TAIAgenda* A = Worker->Agendas.AddFromDesc(Descriptor(*Worker, InPlaceValue, Here ? Here->UID : R->UID, 100));
      AILog({" "});
      AILog({"_RRN_ - Repairing rail", Worker->GetDebugInfo(), "will repair in region",
             Here ? Here->GetName() : R->GetName(), " (Already in place)."});
      if (A) AILog({A->Text()});
    }

    // Workers picked from the groups nearby.
    TIntList Tried;
    // The same preference as in the first pass: subtypes 2 and 3 together, then 0 only if they
    // give nothing.
    TCodeSet Line, Regular;
    Line.set(2);
    Line.set(3);
    Regular.set(0);
    const int32_t Range = AIExtendTime ? ExtendedSearchRange : SearchRange;
    for (int32_t Draws = Bag.Count(); Draws > 0 && Bag.Count() > 0 && N > 0;) {
      --Draws;
      TRegion* R = static_cast<TRegion*>(Bag.Draw(false, false));
      if (!R || Booked(R)) continue;
      TGroup* G = PickGroup(F, nullptr, R->UID, Range, 0, MaxWorkerPriority, TAIKindSet(),
                            aipick::gpcSqrtPower + aipick::gpcTravelToCenter, &Tried);
      if (!G) break;
      // The group is listed before it is examined, so one that turns out unfit is also passed to
      // the next pick as tried.
      Tried.AddInt(G->UID);
      TUnit* U = G->PickUnitOfSubTypes(Line, true, 2);
      if (!U) U = G->PickUnitOfSubTypes(Regular, true, 2);
      // Unlike a worker already in place, this one has to travel, hence the extra test for fixed
      // or static groups.
      if (!U || UnfitWorker(*U, *G) || G->IsFixedOrStatic(true, 0)) continue;
      TGroup* Worker = WorkerOf(F, *G, *U);
      if (!Worker) continue;
      Book(R);
      // Fitness is judged for the worker after the split, not for the stack it came from.
      const TAIADesc D = Descriptor(*Worker, DistantValue, R->UID, EvaluateForce(F, &Theater, *R, 2, *Worker, 0));
      TRegion* Here = Worker->pStartRegion();
      if (D.Fitness > 0) {
        AILog({" "});
        AILog({"_RRN_ - Repairing rail", Worker->GetDebugInfo(), "in", Here ? Here->UID : -1,
               Here ? Here->GetName() : std::string(), "will repair rail in region", R->UID, R->GetName(),
               "(Distant Mission)."});
        TAIAgenda* A = Worker->Agendas.AddFromDesc(D);
        if (A) AILog({A->Text()});
      } else {
        AILog({"_RRN_", "RollBack of", Worker->GetDebugInfo(), "Fitness 0 toward", R->UID, R->GetName(),
               "can be a PF problem"});
        // A worker split off for this mission goes back into its stack. When the worker is G
        // itself, nothing was split and there is nothing to put back.
        if (Worker != G) {
          TGroup* Back = Worker;
          G->AddGroup(Back, true, false);
        }
      }
    }
  } catch (const std::exception& E) {
    // One failed repair search must not end the faction's whole pass.
    Log({"TAIEngine.RepairRailNetwork", "Exception caught:", E.what()}, sevError, true, false, 0);
    return true;
  }
  AILog({"Ended Repair Rail Network", aistep::ElapsedMs(), "ms"});
  return true;
}
