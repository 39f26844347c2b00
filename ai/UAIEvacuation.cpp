// A land group put aboard the fleet lying in its harbour and carried away in the same turn:
// weak groups out of harbours where the faction is outmatched (evacuation), strong groups out
// of safe harbours to where they are more useful (simple landing); and the mission agenda a
// fleet is given, which the fleet operations use too.
#include <algorithm>
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "factions/UFactionTheaters.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"

using namespace aihelp;

namespace {

constexpr int32_t KindTransport = 4, KindNavalSuperiority = 5, KindNavalDocking = 21, KindNavalCalling = 22,
                  KindPrepAmphibious = 34;
constexpr int32_t FreeFleetPriority = 50;
constexpr int32_t TransportFitness = 100, TransportPriority = 100;
constexpr int32_t MaxBagWeight = 255;

TRegion* ViewOf(TFaction& F, int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return nullptr;
  return F.Regions.Fetch(RegionUID, true);
}

bool IsFree(const TGroup& Fleet) { return Fleet.Agendas.MaxPriority() <= FreeFleetPriority; }

// The land groups of the theater, neither fixed nor static, whose region (the faction's view)
// Accepts them, each in the bag by its weight (capped), from the last group to the first.
// Refuses reads the view alone and holds only where Accept refuses every group: a view already
// made that it refuses settles the group before the group's walk of its units for the fixed or
// static test (neither reads nor changes anything the other reads; a view not yet made is left to
// be made as before). Most land groups stand where no fleet lies docked, which settles them so.
template <class TRefuses, class TAccept>
void BagGroupsToCarry(TFaction& F, TArea& Theater, TRandomBag& Bag, TRefuses Refuses, TAccept Accept) {
  // Bagging changes no theater: the index is read once.
  const TTheaterIndex& Index = F.TheaterIndex();
  const int32_t At = Index.PositionOf(Theater);
  auto InTheater = [&](int32_t R) { return At >= 0 ? Index.Holds(At, R) : Theater.HasRegion(R); };
  for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
    TGroup& G = *F.Groups.Get(I);
    if (G.GetKind() != 0 || !InTheater(G.StartSubSpace)) continue;
    if (const TRegion* Seen = F.Regions.Find(G.StartSubSpace); Seen && Refuses(*Seen)) continue;
    if (G.IsFixedOrStatic(true, 0)) continue;
    TRegion* R = ViewOf(F, G.StartSubSpace);
    if (R && Accept(G, *R)) Bag.Add(G.UID, std::min(MaxBagWeight, G.GetTotalWeight()), false);
  }
}

// G boards the fleet, which is then sent to carry it to L; nothing when G could not board.
void CarryAway(TAIEngine& E, const char* Tag, TGroup& G, TGroup& Fleet, TRegion& L) {
  const int32_t Before = Fleet.Count();
  if (!E.LoadIntoFleet(G, Fleet)) return;
  E.AddFleetAgenda(Fleet, KindTransport, L, TransportFitness, TransportPriority);
  TAIEngine::AILog({Tag, Fleet.UID, Fleet.GetName(), "has now", Fleet.Count(), "units (was:", Before,
                    "), Transporting to:", L.UID, L.GetName()});
}

}  // namespace

TAIAgenda* TAIEngine::AddFleetAgenda(TGroup& Fleet, int32_t GoalKind, TRegion& TargetRegion, int32_t Fitness,
                                     int32_t Priority) {
  const int32_t Turn = World().TurnNumber;
  TAIADesc D;
  TAIAgenda::InitDescriptor(D);
  D.OwnerUID = Fleet.UID;
  D.Kind = GoalKind;
  D.TargetRegion = TargetRegion.UID;
  D.Fitness = Fitness;
  D.Priority = Priority;
  D.BeginTurn = Turn;
  D.EndTurn = Turn + 2;
  const int64_t B = std::max<int64_t>(50LL * Fleet.Count(), Fleet.GetPower());
  switch (GoalKind) {
    case KindTransport:
    case KindNavalDocking:
    case KindNavalCalling:
    case KindPrepAmphibious: D.BaseValue = Clamp32((B + 2LL * Fleet.GetTransportCapacity()) / 3); break;
    case KindNavalSuperiority: D.BaseValue = RoundInt(static_cast<double>(B) + TargetRegion.AISelfNav / 10.0); break;
    default: D.BaseValue = Clamp32(B); break;
  }
  TAIAgenda* A = Fleet.Agendas.AddFromDesc(D);
  AILog({"_AFA_", Fleet.UID, Fleet.GetName(), "has been given the mission", A ? A->Text() : std::string()});
  return A;
}

bool TAIEngine::EvacuateForce(TFaction& F, TArea& Theater) {
  if (Theater.CoreOwnPowLand == 0) return true;
  AILog({"Entering Evacuate Force (_EVA_)"});
  std::string Step;
  try {
    TRandomBag Bag;
    // Only outmatched harbours with a fleet docked are evacuated.
    auto Refuses = [](const TRegion& R) { return R.AILocalRatio >= 1.0 || !R.HasDockedFleet(); };
    BagGroupsToCarry(F, Theater, Bag, Refuses, [&Refuses](TGroup& G, TRegion& R) {
      if (G.GetPower() >= R.AIThreat || Refuses(R)) return false;
      const TGroup* Fleet = R.GetBestFleet();
      return Fleet && IsFree(*Fleet);
    });
    while (Bag.Count() > 0) {
      TGroup* G = F.GetGroupByUID(Bag.Draw(true, true), true);
      if (!G) continue;
      Step = std::to_string(G->UID) + " " + G->GetName();
      TRegion* R = ViewOf(F, G->StartSubSpace);
      TGroup* Fleet = R ? R->GetBestFleet() : nullptr;
      if (!Fleet || !IsFree(*Fleet)) continue;
      int32_t Chance = 0;
      if (G->GetSupplyAutonomy(0) < 1.0 || G->GetSupplyAutonomy(1) < 1.0) Chance += 50;
      if (G->CountSupplyUnits() == 0 && !R->GetDepot()) Chance += 25;
      const int32_t Health = G->GetAvgHealthPerc(false);
      if (Health <= 25) Chance += 60;
      else if (Health <= 50) Chance += 30;
      if (R->AILocalRatio < 1.0 && Theater.LandCoreRatio < 1.0) Chance += 50;
      AILog({"_EVA_", G->GetDebugInfo(), G->IsInsideDefendedStructure() ? "(Besieged)" : "", "Loading Chance:", Chance});
      if (Dice(100) > Chance) continue;
      const std::string Name = G->GetName();
      AILog({"_EVA_", Name, "trying transportation (no further message if not possible)"});
      TRegion* L = PickLandingRegion(F, *Fleet, G, true);
      if (!L || L->UID == G->StartSubSpace) continue;
      CarryAway(*this, "_EVA_", *G, *Fleet, *L);
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.EvacuateForce", "Exception caught:", E.what(), Step}, sevError, true, false, 0);
    return false;
  }
  AILog({"Ended Evacuate Force (_EVA_)", aistep::ElapsedMs(), "ms"});
  return true;
}

bool TAIEngine::CheckSimpleLanding(TFaction& F, TArea& Theater) {
  if (Theater.CoreOwnPowLand == 0) return true;
  AILog({"Entering Check Simple Landing (_CSL_)"});
  std::string Step;
  try {
    TRandomBag Bag;
    // Only harbours with a fleet docked where the faction is not outmatched send groups off.
    auto Refuses = [](const TRegion& R) { return R.AILocalRatio < 1.0 || !R.HasDockedFleet(); };
    BagGroupsToCarry(F, Theater, Bag, Refuses, [&](TGroup& G, TRegion& R) {
      if (G.GetPower() < R.AIThreat || Refuses(R)) return false;
      // The staging port keeps its forces for the amphibious operation.
      if (Theater.StagingEnabled && Theater.NavalGatheringRegion == &R) return false;
      return HasNavalControl(F, R, 120) && R.GetBestFleet();
    });
    while (Bag.Count() > 0) {
      TGroup* G = F.GetGroupByUID(Bag.Draw(true, true), true);
      if (!G) continue;
      Step = std::to_string(G->UID) + " " + G->GetName();
      TRegion* R = ViewOf(F, G->StartSubSpace);
      TGroup* Fleet = R ? R->GetBestFleet() : nullptr;
      if (!Fleet || (!IsFree(*Fleet) && !Fleet->Agendas.BestInKinds(AIKinds({KindTransport})))) continue;
      TRegion* L = nullptr;
      {
        TIgnoreThreat Ignore(PathIgnoresThreat);
        L = PickLandingRegion(F, *Fleet, G, false);
      }
      if (!L || L->UID == G->StartSubSpace) continue;
      const TArea* LT = F.GetTheaterOfRegion(L->UID);
      if (LT && LT->UID == Theater.UID) {
        // Measured against the regions' values: a region worth nothing gives no measure.
        if (L->AISelfVal == 0 || R->AISelfVal == 0) continue;
        if (L->AILocalRatio / L->AISelfVal >= R->AILocalRatio / R->AISelfVal) continue;
      } else if (LT && LT->LandCoreRatio >= Theater.LandCoreRatio) {
        continue;
      }
      const int32_t Chance = RoundInt((Theater.LandCoreRatio + R->AILocalRatio) / 2.0 * 25.0);
      AILog({"_CSL_", G->GetDebugInfo(), "Loading Chance:", Chance});
      if (Dice(100) > Chance) continue;
      AILog({"_CSL_", G->GetName(), "trying transportation (no further message if not possible)"});
      CarryAway(*this, "_CSL_", *G, *Fleet, *L);
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.CheckSimpleLanding", "Exception caught:", E.what(), Step}, sevError, true, false, 0);
    return false;
  }
  AILog({"Ended Check Simple Landing (_CSL_)", aistep::ElapsedMs(), "ms"});
  return true;
}
