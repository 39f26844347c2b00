// A seaborne invasion in two steps of the theater enabled for it this turn: land groups and
// transport fleets gather in the staging harbour under "Prep. Amphibious" agendas, and once the
// gathered force is ready the fleets merge into one, the land forces embark, and the loaded
// fleet sails for the water off the landing region ("Amphib. Operation"). A gathering that
// stays too weak for too long is called off.
#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "core/URandomBag.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

using namespace aihelp;

namespace {

constexpr int32_t KindKeepPosition = 17, KindWaitEmbark = 25, KindPrepAmphibious = 34, KindAmphibious = 35;
constexpr int32_t CandidateRange = 8;
constexpr int32_t MaxDrawn = 6;
// Groups whose highest agenda priority is above this are left to their task when forces are picked
// for the landing.
constexpr int32_t FreePriority = 50;
constexpr int32_t StagingMoveRatio = 50;
// A path cost at or above this counts as no usable path.
constexpr int32_t Unreachable = 3000;
// GatheringTurns sets both the end turn of a gathering agenda and the deadline in the launch step.
// LaunchTurns is the shorter wait that a stronger force needs, and also the life of the loaded
// fleet's agenda.
constexpr int32_t GatheringTurns = 8, LaunchTurns = 4;
constexpr int32_t MeasureFreeCapacity = 2;

TCodeSet Families(std::initializer_list<int32_t> L) {
  TCodeSet S;
  for (const int32_t F : L) S.set(static_cast<size_t>(F));
  return S;
}
const TCodeSet SupplyFamilies = Families({72});
const TCodeSet HeavyFamilies = Families({54, 55, 56, 57, 62, 63, 64});

// Rivers are counted but do not qualify, so a region touching only a river has no sea access. A
// region off the map has none either.
bool HasSeaAccess(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return false;
  int32_t Oceans = 0, Coastal = 0, Rivers = 0;
  Map->CountAdjWaterByKind(RegionUID, Oceans, Coastal, Rivers);
  return Oceans + Coastal > 0;
}

// The group gathers for the operation staged in S.
bool IsGathered(const TGroup& G, const TRegion& S) {
  const TAIAgenda* A = G.Agendas.BestOfKind(KindPrepAmphibious);
  // A group gathering for another staging region does not count here.
  return A && A->TargetRegion == S.UID;
}

}  // namespace

namespace {

// The regions of one operation and the need of its landing; Valid once all were found.
struct TOperationPlan {
  TRegion* S = nullptr;
  TRegion* L = nullptr;
  TRegion* W = nullptr;
  // The power figure that both steps multiply for their thresholds, for example Gathered >= N * 6
  // in the launch.
  int32_t Need = 0;
};

}  // namespace

// Shared opening of both steps: false (with its log line where one is due) when there is no
// operation to work on.
static bool PlanOperation(TAIEngine& E, TWorld& W, TFaction& F, TArea& T, const char* Tag, TOperationPlan& P) {
  // A missing gathering region or landing ends the plan silently; only a landing without water
  // next to it is logged. S, L and W are all set when the result is true, and both callers
  // dereference them without a further test.
  P.S = T.NavalGatheringRegion;
  if (!P.S) return false;
  P.L = E.PickStagingLanding(F, *P.S);
  if (!P.L) return false;
  P.W = E.GetLandingSeaRegion(F, P.L->UID);
  if (!P.W) {
    TAIEngine::AILog({Tag, "Something wrong, no  water region adjacent to the landing - Exiting"});
    return false;
  }
  const bool Undetected = !W.RegionCmns || W.RegionCmns->GetDetectValueWithAdj(P.L->UID, &F, 0) == 0;
  // An AINeed of 2000 gives a Base of 10. If the landing is undetected the need is 10; if it is
  // detected with an AIOppPower of 3 the need is max(3, 10 / 2) = 5.
  const int32_t Base = RoundInt(static_cast<double>(P.L->AINeed) / 200.0);
  P.Need = Undetected ? Base : std::max(P.L->AIOppPower, Base / 2);
  return true;
}

// Works from near to far: groups already in the staging region are enlisted, then fleets there,
// then the strength gathered across the theater is summed, and only if that falls short are land
// groups drawn from the regions around. The agendas it hands out are what AmphibiousLaunching
// counts later.
void TAIEngine::AmpibiousStaging(TFaction& F, TArea& Theater) {
  if (!Theater.StagingEnabled || Theater.CoreOwnPowLand == 0) return;
  AILog({"Entering AmpibiousStaging (_AMS_)"});
  StartTimer(aistep::StepTimerSlot);
  try {
    TOperationPlan P;
    if (PlanOperation(*this, World(), F, Theater, "_AMS_", P)) {
      TWorld& W = World();
      const int32_t Turn = W.TurnNumber;
      TRegion& S = *P.S;
      TRegion& L = *P.L;
      // Gives a group its gathering agenda, worth one and a half times the landing's AISelfVal
      // (200 gives 300). Its priority of 100 lies above FreePriority, and its BeginTurn is what
      // the launch measures waiting time from.
      auto Gather = [&](TGroup& G) {
        TAIADesc D;
        TAIAgenda::InitDescriptor(D);
        D.OwnerUID = G.UID;
        D.Kind = KindPrepAmphibious;
        D.BaseValue = RoundInt(static_cast<double>(L.AISelfVal) * 150 / 100.0);
        D.TargetRegion = S.UID;
        D.Priority = 100;
        D.Fitness = 100;
        D.BeginTurn = Turn;
        D.EndTurn = Turn + GatheringTurns;
        TAIAgenda* A = G.Agendas.AddFromDesc(D);
        AILog({G.GetDebugInfo(), A ? A->Text() : std::string()});
      };
      const bool SeaS = HasSeaAccess(S.UID), SeaL = HasSeaAccess(L.UID);
      TIntList Candidates;
      if (const TRegionDefs* Map = GetRegionDefs()) Map->GetRegionsInRange(S.UID, Candidates, CandidateRange, true, nullptr);
      // The headquarter region is added only if the range did not bring it in already; a region
      // listed twice would put its groups in the bag twice.
      if (Theater.HQRegion && !Candidates.Contains(Theater.HQRegion->UID, false)) Candidates.AddInt(Theater.HQRegion->UID);

      const std::vector<TGroup*> Here(S.RegionGroups.begin(), S.RegionGroups.end());
      for (TGroup* G : Here) {
        if (G->Agendas.HasKindIn(AIKinds({KindPrepAmphibious}))) continue;
        TAIAgenda* Kept = G->Agendas.HasKindIn(AIKinds({KindWaitEmbark})) ? G->Agendas.BestOfKind(KindWaitEmbark)
                          : G->Agendas.HasKindIn(AIKinds({KindKeepPosition})) ? G->Agendas.BestOfKind(KindKeepPosition)
                                                                               : nullptr;
        if (Kept) {
          // Only the kind is changed here, not the begin turn or target, so the launch may count
          // waiting time from before this turn.
          Kept->SetKind(KindPrepAmphibious);
        } else if (G->GetKind() == 0 && G->Agendas.MaxPriority() <= FreePriority && G->GetPower() > 0 &&
                   G->CountCombatUnits() >= 1 && !G->IsFixedOrStatic(true, StagingMoveRatio)) {
          Gather(*G);
        }
      }
      for (TGroup* G : Here) {
        if (G->GetKind() != 2 || G->Agendas.HasKindIn(AIKinds({KindPrepAmphibious})) ||
            G->GetFreeTransportCapacity() == 0)
          continue;
        // Ocean ships need sea access at both ends, and a fleet that mixes them with shallow ships
        // is passed over. A fleet whose type fits both regions is taken without a path query; the
        // rest must show a path cost to the landing's water below 3000.
        const bool Ocean = G->HasOceanShips();
        if (Ocean && (!SeaS || !SeaL)) continue;
        if (Ocean && G->HasShallowShips()) continue;
        const bool Matched = (G->IsOceanGoingOnly() && SeaS && SeaL) || (G->HasNoOceanShips() && !SeaS && !SeaL);
        if (!Matched && GetPathCost(*G, P.W->UID, false, false, true) >= Unreachable) continue;
        Gather(*G);
      }

      // The sum runs over all regions of the theater, so land groups still on their way to S count
      // as gathered. The launch step, in contrast, counts only those standing in S.
      int64_t Gathered = 0, Supply = 0, Heavy = 0;
      for (int32_t I = 0; I < Theater.Count(); ++I) {
        const TRegion* R = F.Regions.Fetch(Theater.GetInt(I), false);
        if (!R) continue;
        for (TGroup* G : R->RegionGroups) {
          if (G->GetKind() != 0 || !IsGathered(*G, S)) continue;
          Gathered += G->GetPower();
          Supply += G->CountElementsOfFamilies(SupplyFamilies);
          Heavy += G->CountElementsOfFamilies(HeavyFamilies);
        }
      }
      AILog({"_AMS_", "Staging region", S.UID, S.GetName(), " - Landing Region:", L.UID, L.GetName(),
             "Base AINeed (x1):", L.AINeed});
      AILog({"_AMS_", "Already Gathered:", Clamp32(Gathered), "cbt pts", "Supply Elts:", Clamp32(Supply), "Hvy Elts:",
             Clamp32(Heavy)});
      const int64_t N = P.Need;
      if (Gathered > N * 600 || (Gathered > N * 400 && Supply >= 8)) {
        AILog({"_AMS_", "Sufficient forces gathered, exiting AmpibiousStaging"});
      } else {
        const int32_t Capacity = GetCommittedForce(F, S.UID, KindPrepAmphibious, MeasureFreeCapacity, 2, true, true);
        const TAIFactionGuide& Guide = F.AIGuide;
        // Turns carrying capacity into land power by the faction's own power per weight. A
        // capacity of 100 with LandPower 500 and LandWeight 1000 allows 100 * 2 * 500 / 1000 =
        // 100.
        int64_t Allowed = 0;
        // Land forces that cannot be carried at all leave no measure of what the fleets can take.
        if (Guide.LandWeight <= 0)
          AILog({"_AMS_", "No transportable land weight, no land strength allowed"});
        else
          Allowed = RoundInt(static_cast<double>(Capacity) * 200 / 100.0 * Guide.LandPower / Guide.LandWeight);
        AILog({"_AMS_", "Transport pts in or going to staging:", Capacity, "Allowed Land strength:", Clamp32(Allowed)});
        TRandomPntBag Bag;
        // Without capacity no region is looked at, the bag stays empty and no land group is drawn.
        for (int32_t I = 0; Capacity > 0 && I < Candidates.Count(); ++I) {
          const TRegion* R = F.Regions.Fetch(Candidates.GetInt(I), false);
          if (!R) continue;
          const std::vector<TGroup*> Groups(R->RegionGroups.begin(), R->RegionGroups.end());
          for (TGroup* G : Groups) {
            if (G->GetKind() != 0 || G->Agendas.MaxPriority() > FreePriority) continue;
            double Weight = G->GetPower();
            const int32_t Sup = G->CountElementsOfFamilies(SupplyFamilies);
            const int32_t Hvy = G->CountElementsOfFamilies(HeavyFamilies);
            // Once more than 8 supply elements are gathered, each one in a candidate costs it a
            // tenth of its weight: 400 with 3 elements becomes 280. More than ten make the weight
            // negative, and the group is dropped. Heavy elements work the same way above 4.
            if (Supply > 8 && Sup > 0) Weight = RoundInt((100.0 - 10.0 * Sup) * Weight / 100.0);
            if (Heavy > 4 && Hvy > 0) Weight = RoundInt((100.0 - 10.0 * Hvy) * Weight / 100.0);
            if (Weight < 0) continue;
            // The movement orders are settled first because they change the path cost measured
            // next.
            AdjustMoveOrders(*G, S.UID);
            const int32_t Cost = GetPathCost(*G, S.UID, false, false, true);
            // The cost acts as a percentage lost: a weight of 280 at cost 40 becomes 168, and a
            // cost above 100 turns it negative and excludes the group.
            Weight = RoundInt(Weight * (100.0 - Cost) / 100.0);
            if (Weight < 0) continue;
            Bag.Add(G, static_cast<double>(static_cast<int32_t>(Weight) / 10), true);
          }
        }
        int32_t Taken = 0;
        // A group that would overshoot is passed over without using up one of the MaxDrawn places.
        // The loop relies on Draw taking the entry out of the bag, since nothing else moves it on
        // in that case.
        while (Bag.Count() > 0 && Taken < MaxDrawn && Gathered <= Allowed) {
          TGroup* G = static_cast<TGroup*>(Bag.Draw(true, true));
          const int64_t Power = G->GetPower();
          if (Gathered + Power > N * 6 || Gathered + Power > Allowed) continue;
          Gathered += Power;
          ++Taken;
          Gather(*G);
        }
        AILog({"_AMS_", "Also Gathering:", Clamp32(Gathered), "additional cbt pts"});
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.AmpibiousStaging", "Exception caught:", E.what()}, sevError, true, false, 0);
  }
  AILog({"Ended AmpibiousStaging", aistep::ElapsedMs(), "ms"});
}

// Weighs the force standing in the staging region and then aborts, waits or launches. Merging and
// loading happen before the last path check, so a stop there leaves the combined fleet as it is,
// without its gathering agenda.
void TAIEngine::AmphibiousLaunching(TFaction& F, TArea& Theater) {
  if (!Theater.StagingEnabled || Theater.CoreOwnPowLand == 0) return;
  AILog({"Entering AmphibiousLaunching (_AML_)"});
  StartTimer(aistep::StepTimerSlot);
  try {
    TOperationPlan P;
    // One return per way the operation stops this turn.
    auto Launch = [&] {
      TWorld& W = World();
      const int32_t Turn = W.TurnNumber;
      TRegion& S = *P.S;
      TRegion& L = *P.L;
      const int64_t N = P.Need;
      int64_t Gathered = 0, Weight = 0, Capacity = 0;
      // Starts at the current turn, so without an older agenda the waiting time is zero.
      int32_t Earliest = Turn;
      for (TGroup* G : S.RegionGroups) {
        if (!G->Agendas.HasKindIn(AIKinds({KindPrepAmphibious}))) continue;
        if (G->GetKind() == 0) {
          Gathered += G->GetPower();
          Weight += G->GetTotalWeight();
        } else if (G->GetKind() == 2) {
          Capacity += G->GetTransportCapacity();
        }
        if (const TAIAgenda* A = G->Agendas.BestOfKind(KindPrepAmphibious)) Earliest = std::min(Earliest, A->BeginTurn);
      }
      AILog({"_AML_", "Staging region", S.UID, S.GetName(), " - Landing Region:", L.UID, L.GetName(),
             "Base AINeed (x1):", L.AINeed, "Gathered", Clamp32(Gathered)});
      AILog({"_AML_", "Gathered", Clamp32(Capacity), "transport capacity"});
      const int64_t E = Earliest;
      // With a need of 50 and a start on turn 10, a strength of 300 launches at once, 200 from
      // turn 14 and 100 from turn 18. The last case lets 100 go from turn 14 if the ships hold 80%
      // of the theater's transport points and the troops fill 80% of them.
      const bool Ready = (E + GatheringTurns <= Turn && Gathered >= N * 2) ||
                         (E + LaunchTurns <= Turn && Gathered >= N * 4) || Gathered >= N * 6 ||
                         (Capacity * 100 >= 80LL * Theater.TransportPoints && Weight * 100 >= 80 * Capacity &&
                          E + LaunchTurns <= Turn && Gathered >= N * 2);
      // The comparison is strict, so a start on turn 10 still has turn 18 to become ready and is
      // called off from turn 19. The loop covers all groups of the faction, so those still on
      // their way are released too.
      if (E + GatheringTurns < Turn && !Ready) {
        AILog({"_AML_", "Insufficient forces gathered in due time, Operation aborted"});
        for (int32_t I = 0; I < F.Groups.Count(); ++I) {
          TGroup& G = *F.Groups.Get(I);
          if (!IsGathered(G, S)) continue;
          G.Agendas.DeleteKinds(AIKinds({KindPrepAmphibious}));
          AILog({"_AML_", G.UID, G.GetName(), "Mission aborted"});
        }
        return;
      }
      // The zero tests are needed because with a need of 0 an empty staging region would also
      // count as ready.
      if (!Ready || Gathered == 0 || Capacity == 0) {
        AILog({"_AML_", "Still gathering forces for operation, Strength in Staging Region:", Clamp32(Gathered),
               "Capacity:", Clamp32(Capacity)});
        return;
      }
      std::vector<TGroup*> Fleets;
      {
        // The guard lives only for this block; the path of the loaded fleet is asked for after it
        // has ended.
        TIgnoreThreat Ignore(PathIgnoresThreat);
        const std::vector<TGroup*> Here(S.RegionGroups.begin(), S.RegionGroups.end());
        for (TGroup* G : Here)
          if (G->GetKind() == 2 && G->Agendas.HasKindIn(AIKinds({KindPrepAmphibious})) &&
              GetPathCost(*G, P.W->UID, false, false, true) < Unreachable)
            Fleets.push_back(G);
      }
      if (Fleets.empty()) {
        AILog({"_AML_", "No fleets can reach the water region adjacent to landing - Exiting"});
        return;
      }
      TGroup* Fleet = Fleets.front();
      for (size_t I = 1; I < Fleets.size(); ++I) {
        TGroup* Other = Fleets[I];
        Fleet->AddGroup(Other, true, false);
      }
      if (W.RegionCmns) W.RegionCmns->Update(S.UID, 16);
      Fleet->UpdateName();
      AILog({"_AML_", "All fleets gathered into", Fleet->GetDebugInfo()});

      bool Loaded = false;
      // Measured on the merged fleet, so the space of all joined ships counts. If it is 500, a
      // total weight of 480 goes aboard as whole groups; at 520 every group goes through
      // LoadIntoFleet instead.
      const bool Whole = Fleet->GetFreeTransportCapacity() >= Weight;
      // The list is copied anew after the fleets were merged, and loading can change the region's
      // own list while this loop runs.
      const std::vector<TGroup*> Here(S.RegionGroups.begin(), S.RegionGroups.end());
      for (auto It = Here.rbegin(); It != Here.rend(); ++It) {
        TGroup* G = *It;
        if (G == Fleet || G->GetKind() != 0 || !G->Agendas.HasKindIn(AIKinds({KindPrepAmphibious}))) continue;
        if (Whole) {
          // The call stands before the || so that it is made for every group; the other way round,
          // loading would stop after the first success.
          Loaded = Fleet->AddGroup(G, true, false) || Loaded;
        } else {
          Loaded = LoadIntoFleet(*G, *Fleet) || Loaded;
        }
      }
      if (!Loaded) {
        AILog({"_AML_", "No land force can be loaded into the fleet - Exiting"});
        return;
      }
      if (W.RegionCmns) W.RegionCmns->Update(S.UID, 16);
      Fleet->UpdateName();
      Fleet->Agendas.DeleteKinds(AIKinds({KindPrepAmphibious}));
      AILog({"_AML_", "Invasion force gathered into", Fleet->GetDebugInfo()});
      // Asked again with the troops aboard, since the earlier check was made on each fleet before
      // merging and loading.
      if (GetPathCost(*Fleet, P.W->UID, true, false, false) >= Unreachable) {
        AILog({"_AML_", "The loaded fleet can no longuer reach the target region- Exiting"});
        return;
      }
      TAIADesc D;
      TAIAgenda::InitDescriptor(D);
      D.OwnerUID = Fleet->UID;
      D.Kind = KindAmphibious;
      D.BaseValue = RoundInt(static_cast<double>(L.AISelfVal) * 200 / 100.0);
      // The fleet is sent to the water next to the landing region, not to the landing region
      // itself.
      D.TargetRegion = P.W->UID;
      D.Priority = 100;
      D.Fitness = 200;
      D.BeginTurn = Turn;
      D.EndTurn = Turn + LaunchTurns;
      TAIAgenda* A = Fleet->Agendas.AddFromDesc(D);
      AILog({Fleet->GetDebugInfo(), A ? A->Text() : std::string()});
    };
    if (PlanOperation(*this, World(), F, Theater, "_AML_", P)) Launch();
  } catch (const std::exception& E) {
    Log({"TAIEngine.AmphibiousLaunching", "Exception caught:", E.what()}, sevError, true, false, 0);
  }
  AILog({"Ended AmphibiousLaunching", aistep::ElapsedMs(), "ms"});
}
