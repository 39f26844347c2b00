// Where the computer player may land troops from the sea: the enemy-held coasts worth a
// landing (kept in the faction guide), the one land theater whose gathering harbour stages an
// amphibious operation this turn, the landing target seen from a staging harbour, and the
// landing region for a fleet and the force it carries.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIDocking.h"
#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIPickers.h"
#include "ai/UAIStepLog.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"

using namespace aihelp;

namespace {

// Percentages: a harbour point counts double, a city level once and a point of region value four
// times.
constexpr int32_t HarborWeight = 200, CityWeight = 100, ValueWeight = 400;
constexpr int32_t PlannedPerTheater = 300;
constexpr int32_t StagingRatio = 120;
constexpr int32_t MinLandingValue = 3;
constexpr int32_t GatheredPercent = 10;
constexpr int32_t StagingTheatersKept = 1;
constexpr int32_t UndetectedNeedFactor = 200;
constexpr int32_t TravelLoss = 5;
constexpr int32_t LastTurnsMargin = 4;
constexpr int32_t StagingBonus = 200;
constexpr int32_t PickerTries = 3;
constexpr int32_t CautiousMinLand = 3;
constexpr int32_t StrongHits = 50;
// These numbers must agree with the kinds the other steps use: 17 is agKeepPosition among the land
// missions, and 34 is the preparation whose value grows in InitAndDumpData.
constexpr int32_t KindIdle = 0, KindKeepPosition = 17, KindWaitEmbark = 25, KindPrepAmphibious = 34;
constexpr int32_t MeasurePower = 0, MeasureFreeCapacity = 2;

// False also when there is no map, so a true result lets the caller use the map and the UID
// without further tests.
bool OnMap(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && RegionUID >= 0 && RegionUID < Map->Count();
}

// Ocean or coastal water next to the region.
bool HasSeaAccess(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!OnMap(RegionUID)) return false;
  // Rivers are counted because the call fills all three, but they do not give access: a region
  // with only river water beside it fails.
  int32_t Oceans = 0, Coastal = 0, Rivers = 0;
  Map->CountAdjWaterByKind(RegionUID, Oceans, Coastal, Rivers);
  return Oceans + Coastal > 0;
}

}  // namespace

// Gathers the candidates from the core regions of every theater, ranks them by landing value and
// stores the best in the guide, where PickStagingLanding reads them. The old list is cleared only
// after the ranking is complete, so an exception before that leaves it standing.
void TAIEngine::CalcPlannedLandingRegions(TFaction& F) {
  try {
    TWorld& W = World();
    const TRegionDefs* Map = GetRegionDefs();
    TDoubleList List;
    const int32_t MapCount = Map ? Map->Count() : 0;
    // Each theater's core regions converted once by the faction's theater index, not read from text.
    std::vector<int32_t> Cores;
    for (int32_t I = 0; Map && W.RegionCmns && I < F.AITheaters.Count(); ++I) {
      const TArea& T = *F.AITheaters.Get(I);
      // Cores is one buffer reused for each theater, to spare an allocation per theater.
      aidock::TheaterLines(F, T, true, Cores);
      for (const int32_t R : Cores) {
        const TRegionCmn* C = CmnOf(W, R);
        if (!C || C->BlockState != 0) continue;
        // Few regions hold an enemy structure: that is asked before the terrain, and the coast test,
        // which walks the region's links, last. A region off the map is asked for its terrain first,
        // as the look-up reports it.
        if (R < 0 || R >= MapCount) {
          if (!Map->IsLand(R) || !W.RegionCmns->HasEnemyStruc(F.UID, R, false)) continue;
        } else if (!C->Structures || C->Structures->Count() == 0 || !W.RegionCmns->HasEnemyStruc(F.UID, R, false) ||
                   !Map->IsLand(R)) {
          // A region without structures holds no enemy one: most are passed over without asking.
          continue;
        }
        if (!Map->IsCoastal(R)) continue;
        TRegion* V = F.Regions.Fetch(R, true);
        if (!V) continue;
        // Harbour 1, city level 3 and region value 2 give 2 + 3 + 8 = 13. The parts are summed in
        // 64 bits and clamped when stored.
        const int64_t Value = static_cast<int64_t>(RoundInt(static_cast<double>(V->AIOppHarbor) * HarborWeight / 100.0)) +
                              RoundInt(static_cast<double>(W.RegionCmns->GetCityLevel(R)) * CityWeight / 100.0) +
                              RoundInt(static_cast<double>(W.RegionCmns->GetRegionValue(&F, R, true)) * ValueWeight / 100.0);
        // Stored on the region before the list is cut, so candidates that are not kept carry a
        // value too.
        V->AILandingValue = Clamp32(Value);
        List.Add(R, V->AILandingValue);
      }
    }
    List.Sort(true, true);
    // Three landings per theater: five theaters keep at most 15. Naval theaters count towards this
    // number as well.
    const int32_t Keep = RoundInt(static_cast<double>(F.AITheaters.Count()) * PlannedPerTheater / 100.0);
    while (List.Count() > Keep) List.DeleteLast();
    auto& Planned = F.AIGuide.LandingOps.PlannedLandings;
    Planned.clear();
    for (int32_t I = 0; I < List.Count(); ++I) Planned.push_back(List.Keys.GetInt(I));
    // The guide keeps its landing lists in region order.
    std::sort(Planned.begin(), Planned.end());
  } catch (const std::exception& E) {
    Log({"TAIEngine.CalcPlannedLandingRegions", "Exception caught:", E.what(), "Faction", F.GetName()}, sevError, true,
        false, 0);
  }
}

// Scores two lists from the guide for one staging region. The planned landings count whether
// detected or not, those of the second list only when detected. Returns null when no region scores
// above 0.
TRegion* TAIEngine::PickStagingLanding(TFaction& F, TRegion& StagingRegion) {
  TWorld& W = World();
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || !OnMap(StagingRegion.UID)) return nullptr;
  // Both ends must agree: a staging region with sea access is paired only with landings that have
  // it, and one without only with landings that lack it.
  const bool SeaS = HasSeaAccess(StagingRegion.UID);
  TRegion* Best = nullptr;
  int64_t BestValue = 0;
  const std::vector<int32_t>* Lists[2] = {&F.AIGuide.LandingOps.PlannedLandings, &F.AIGuide.LandingOps.LandingList2};
  for (int32_t Pass = 0; Pass < 2; ++Pass) {
    for (const int32_t RUID : *Lists[Pass]) {
      if (!OnMap(RUID) || HasSeaAccess(RUID) != SeaS) continue;
      TRegion* R = F.Regions.Fetch(RUID, true);
      if (!R) continue;
      const bool Undetected = !W.RegionCmns || W.RegionCmns->GetDetectValueWithAdj(RUID, &F, 0) == 0;
      double V = R->AILandingValue;
      if (Pass == 0) {
        if (Undetected) {
          // Undetected, a need larger than the staging power is treated as twice as large: power
          // 100, need 200 and value 12 give 100 * 12 / 400 = 3. Power that covers the need keeps
          // the full value.
          if (StagingRegion.AIOwnPower < R->AINeed && R->AINeed > 0)
            V = RoundInt(StagingRegion.AIOwnPower * V / (static_cast<double>(R->AINeed) * UndetectedNeedFactor / 100.0));
        } else {
          // Detected planned landings gain with our local superiority: value 12 at ratio 1.5
          // becomes 18.
          V = RoundInt(V * R->AILocalRatio);
        }
      } else {
        if (Undetected) continue;
        // The second list weighs the other way, so superiority lowers the value: 12 at ratio 1.5
        // becomes 8.
        V = RoundInt(V / R->AILocalRatio);
      }
      const int32_t Steps = Map->GetTravelEstimate(StagingRegion.UID, RUID);
      // Each step of travel costs 5 percent: value 20 at 4 steps scores 16. From 20 steps on the
      // score is 0, and the test below rejects it.
      const int64_t Score =
          std::max<int64_t>(RoundInt((100.0 - static_cast<double>(Steps) * TravelLoss) * V / 100.0), 0);
      // The strict comparison keeps the first of equal scores, so a planned landing wins a tie
      // against the second list.
      if (Score > BestValue) {
        BestValue = Score;
        Best = R;
      }
    }
  }
  return Best;
}

// First values each land theater that could stage a landing, then enables the best one and ends
// preparations elsewhere. It needs the landing lists in the guide and the region values, so these
// must be computed before it.
void TAIEngine::EnableStagingRegions(TFaction& F) {
  AILog({"Entering EnableStagingRegions (_ESR_)"});
  StartTimer(aistep::StepTimerSlot);
  // What the step was doing, for the error report; the group's text is made only when reported,
  // not for every group of the faction.
  const char* Label = "Init";
  const TGroup* LabelGroup = nullptr;
  try {
    TDoubleList List;
    for (int32_t I = 0; I < F.AITheaters.Count(); ++I) {
      TArea& T = *F.AITheaters.Get(I);
      // Cleared before any of the tests, so a theater that fails them does not keep an earlier
      // mark.
      T.StagingEnabled = false;
      TRegion* S = T.NavalGatheringRegion;
      if (!T.IsLand() || !S) continue;
      // The theater and its gathering region must each be above a ratio of 1.2; exactly 1.2 is not
      // enough.
      if (T.LandCoreRatio <= StagingRatio / 100.0 || S->AILocalRatio <= StagingRatio / 100.0) continue;
      TRegion* L = PickStagingLanding(F, *S);
      if (!L || L->AILandingValue < MinLandingValue) continue;
      // The crossing needs naval control at both ends, the gathering harbour and the landing.
      if (!HasNavalControl(F, *S, StagingRatio) || !HasNavalControl(F, *L, StagingRatio)) continue;
      // The cast on the first term makes the whole sum 64-bit. Idle and waiting forces count
      // beside those already preparing, so a theater can qualify before any preparation has begun.
      const int64_t M = static_cast<int64_t>(GetCommittedForce(F, S->UID, KindPrepAmphibious, MeasurePower, -1, true, false)) +
                        GetCommittedForce(F, S->UID, KindIdle, MeasurePower, -1, true, false) +
                        GetCommittedForce(F, S->UID, KindPrepAmphibious, MeasureFreeCapacity, 2, true, false) +
                        GetCommittedForce(F, S->UID, KindIdle, MeasureFreeCapacity, 2, true, false) +
                        GetCommittedForce(F, S->UID, KindWaitEmbark, MeasurePower, 0, true, false) +
                        GetCommittedForce(F, S->UID, KindKeepPosition, MeasurePower, -1, true, false);
      // Total 3000 gives 300 + 100 = 400. The fixed 100 lets a theater with nothing gathered yet
      // still compete.
      const int32_t Gathered = RoundInt(static_cast<double>(M) * GatheredPercent / 100.0 + 100.0);
      // Ratios 1.5 and 2.5 with 400 gathered give 4 * 400 / 100 / 2 = 8; times a landing value of
      // 5, that makes 40.
      const int64_t Value =
          static_cast<int64_t>(RoundInt((T.LandRatio + S->AILocalRatio) * Gathered / 100.0 / 2.0)) * L->AILandingValue;
      // The key is the theater's index in the faction's list, not its UID as in TheaterOrder.
      List.Add(I, Clamp32(Value));
      AILog({"_ESR_", T.UID, T.InternalName, S->UID, S->GetName(), "Staging Value:", Clamp32(Value)});
    }
    List.Sort(true, true);
    while (List.Count() > StagingTheatersKept) List.DeleteLast();
    if (List.Count() == 0) AILog({"_ESR_", "No theater can have a staging region."});
    Label = "Best Staging";
    for (int32_t I = 0; I < List.Count(); ++I) {
      TArea& T = *F.AITheaters.Get(List.Keys.GetInt(I));
      T.StagingEnabled = true;
      TRegion* S = T.NavalGatheringRegion;
      // The list kept only the theater's index, so the target is worked out again.
      TRegion* L = PickStagingLanding(F, *S);
      if (!L) continue;
      AILog({"_ESR_", "Amphibious Staging Region:", S->UID, S->GetName(), "Preparing a Landing on:", L->UID, L->GetName()});
      // What is stored is the landing target, not the harbour where the force gathers.
      StagingRegions.push_back(L);
    }
    // A gathering elsewhere than in the enabled theater is over.
    const auto Gathering = AIKinds({KindPrepAmphibious});
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup& G = *F.Groups.Get(I);
      LabelGroup = &G;
      // A group that belongs to no theater keeps its preparation.
      const TArea* T = G.GetAITheater();
      if (T && !T->StagingEnabled) G.Agendas.DeleteKinds(Gathering);
    }
  } catch (const std::exception& E) {
    const std::string Step =
        LabelGroup ? "Group " + std::to_string(LabelGroup->UID) + " " + LabelGroup->GetName() : std::string(Label);
    Log({"TAIEngine.EnableStagingRegions", "Exception caught:", E.what(), "Faction", F.GetName(), "LogStep:", Step},
        sevError, true, false, 0);
    return;
  }
  AILog({"Ended EnableStagingRegions (_ESR_)", aistep::ElapsedMs(), "ms"});
}

// Ranks the land theaters, then asks the picker for a region in each until one is accepted; null
// when none is, or after a caught exception. The land group serves only to judge strength, while
// the picker works with the fleet.
TRegion* TAIEngine::PickLandingRegion(TFaction& F, TGroup& Fleet, TGroup* LandGroup, bool Cautious) {
  try {
    TWorld& W = World();
    TGroup& Force = LandGroup ? *LandGroup : Fleet;
    bool Strong = false;
    // One land combat unit above 50 percent hits is enough. A cautious call skips the loop, so it
    // can be neither strong nor bold.
    for (int32_t I = 0; !Cautious && I < Force.Count() && !Strong; ++I) {
      const TUnit* U = Force.Get(I);
      Strong = U && U->GetKind() == 0 && U->IsCombatUnit() && U->GetHitsPerc(true) > StrongHits;
    }
    TDoubleList Order;
    for (int32_t I = 0; I < F.AITheaters.Count(); ++I) {
      const TArea& T = *F.AITheaters.Get(I);
      if (!T.IsLand()) continue;
      // A weak force gets no bonus for theaters where we are outmatched: whole value 600 at ratio
      // 0.5 scores 1200 for a strong force but 600 for a weak one. At ratio 2 both get 300. The
      // staging theater's score is then doubled.
      const double Ratio = Strong ? T.LandRatio : std::max(T.LandRatio, 1.0);
      int32_t Score = RoundInt(static_cast<double>(T.CoreAllValue) / Ratio);
      if (T.StagingEnabled) Score = RoundInt(static_cast<double>(Score) * StagingBonus / 100.0);
      Order.Add(I, Score);
    }
    Order.Sort(true, true);
    // Bold needs a strong force and one of two reasons: the last turns with victory state 0 (turn
    // 96 of 100 qualifies), or more land power than the enemy over all theaters. Those totals come
    // from InitAndDumpData, which must have run for this faction.
    const bool Bold =
        Strong && ((W.TurnNumber + LastTurnsMargin >= W.GetLastTurn() && F.GetVictoryState() == 0) ||
                   AllOwnPowLand > AllOppPowLand);
    const int32_t Criteria = Bold ? (aipick::rpcOppHarbor | aipick::rpcTravel | aipick::rpcSafety | aipick::rpcSelfVal |
                                     aipick::rpcToWater)
                                  : (aipick::rpcTravel | aipick::rpcThreat | aipick::rpcNeed | aipick::rpcSelfVal |
                                     aipick::rpcAnyOwnHarbor);
    for (int32_t I = 0; I < Order.Count(); ++I) {
      const TArea& T = *F.AITheaters.Get(Order.Keys.GetInt(I));
      // A fresh list for each theater; it makes a further try return a different region.
      TIntList Exclude;
      for (int32_t Try = 0; Try < PickerTries; ++Try) {
        TRegion* R = PickRegion(F, T, &Fleet, Criteria, &Exclude);
        if (!R) break;
        Exclude.AddInt(R->UID);
        // A cautious landing needs room ashore to fall back on.
        if (Bold || T.CountLandRegions(true) > CautiousMinLand) return R;
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.PickLandingRegion", "Exception caught:", E.what(), "Faction", F.GetName(), "Group", Fleet.UID,
         Fleet.GetName()},
        sevError, true, false, 0);
  }
  return nullptr;
}
