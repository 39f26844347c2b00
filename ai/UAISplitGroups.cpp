// Spreading the land forces: a strong stack whose surroundings hold more ground worth holding
// than the faction has combat groups there gives up a unit, or a small detachment, as a new
// group beside it, while what stays still matches the threat on its region. Also the number of
// artillery or supply units a stack should keep, which the detachments here and the support
// reserves respect.
#include <algorithm>
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIStepLog.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace aihelp;
using landmis::IsTheaterGroup;

namespace {

// The detachment code here and the support reserves both pass these codes to GetNeededSupport, so
// the values must agree between the two places.
constexpr int32_t SupportArtillery = 4, SupportSupply = 5;
constexpr int32_t SplitSearchRange = 6;
// Enemy land units other than lone leaders.
constexpr int32_t EnemyUnitsNoLeaders = 0x10;
constexpr int32_t RegionCmnGroupsFlag = 16;

// One more support unit for every four units beyond the first two.
int32_t SupportFor(int32_t N) { return N < 2 ? 0 : 1 + RoundInt((N - 2) / 4.0); }

}  // namespace

// Artillery is measured against combat units, supply against all units but lone leaders. Ten units
// counted give 1 + 8 / 4 = 3, two give 1, and a single unit gives 0. An unknown type is logged and
// also gives 0.
int32_t TAIEngine::GetNeededSupport(TGroup& G, int32_t SupportType) {
  switch (SupportType) {
    case SupportArtillery:
      return SupportFor(G.CountCombatUnits(true));
    case SupportSupply:
      return SupportFor(G.Count() - G.CountLeaderOnlyUnits());
    default:
      Log({"TAIEngine.GetNeededSupport", "Unsupported (!) support type"}, sevWarning, true, false, 0);
      return 0;
  }
}

// Works in two phases: eligible stacks are first put in a bag weighted by their combat units, then
// drawn one at a time and weighed against their surroundings. A stack that has just given up
// troops stays in the bag, so it can be drawn again with its reduced strength.
void TAIEngine::SplitGroups(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand <= 0) return;
  AILog({"Entering SplitGroups (_SPG_)"});
  StartTimer(aistep::StepTimerSlot);
  try {
    TWorld& W = World();
    const TRegionDefs* Map = GetRegionDefs();
    if (!Map || !W.RegionCmns) throw std::runtime_error("no map");
    TRegionCmns& Cmns = *W.RegionCmns;
    TRandomBag Bag;
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!G || G->GetKind() != 0 || !IsTheaterGroup(F, *G, T) || G->IsFixedOrStatic(true, 0)) continue;
      const int32_t Combat = G->CountCombatUnits(false);
      if (Combat < 1) continue;
      const TRegion* R0 = G->pStartRegion();
      // A stack weaker than the threat on its own region has nothing to spare and does not enter
      // the bag.
      if (!R0 || G->GetPower() < R0->AIThreat || G->IsInsideDefendedStructure() || !G->IsPlainStack()) continue;
      Bag.Add(G->UID, Combat, false);
    }
    TIntList Around;
    while (Bag.Count() > 0) {
      const int32_t UID = Bag.Draw(true, false);
      TGroup* G = F.GetGroupByUID(UID, true);
      if (!G) continue;
      const int32_t R0UID = G->StartSubSpace;
      TRegion* R0 = G->pStartRegion();
      if (!R0) {
        Bag.Remove(UID, true);
        continue;
      }
      Map->GetRegionsInRange(R0UID, Around, SplitSearchRange, true, nullptr);
      int32_t Demand = 0, Valued = 0;
      int64_t ThreatSum = 0;
      for (int32_t K = 0; K < Around.Count(); ++K) {
        const int32_t RUID = Around.GetInt(K);
        TRegion* R = F.Regions.Fetch(RUID, true);
        if (!R) continue;
        const bool Valuable = Cmns.GetRegionValue(&F, RUID, false) > 0;
        // Regions worth holding or with enemy units raise the demand by one, and each own group
        // with combat units in range lowers it: five such regions and three groups leave 2. Zero
        // or less means enough groups are already spread there.
        if (Valuable || Cmns.GetEnemyGroupsNb(0, F.UID, RUID, EnemyUnitsNoLeaders, false) > 0) ++Demand;
        for (TGroup* Own : R->RegionGroups)
          if (Own && Own->CountCombatUnits(false) > 0) --Demand;
        if (Valuable) {
          ThreatSum += R->AIThreat;
          ++Valued;
        }
      }
      const int32_t Combat = G->CountCombatUnits(false);
      if (Demand <= 0 || Combat == 0 || G->Count() == 1) {
        Bag.Remove(UID, true);
        continue;
      }
      const int32_t Power = G->GetPower();
      const int32_t UnitPower = Power / Combat;
      // Tests the loss of one average unit: power 100 over 5 units is 20 each, so at threat 85 the
      // remaining 80 would be too little and the stack is dropped from the bag.
      if (Power - UnitPower < R0->AIThreat) {
        Bag.Remove(UID, true);
        continue;
      }
      const int64_t Excess = static_cast<int64_t>(Power) - R0->AIThreat;
      // The divisor is at least 1, so surroundings without a valued region give an average of 0
      // instead of a division by zero.
      const int64_t AvgThreat = ThreatSum / std::max(1, Valued);
      TUnit* U = nullptr;
      // The sub-types are tried in this order, one at a time, and a random unit is taken only when
      // none of them yields one.
      for (int32_t Sub : {2, 3, 1}) {
        TCodeSet Set;
        Set.set(static_cast<size_t>(Sub));
        U = G->PickUnitOfSubTypes(Set, true, 2);
        if (U) break;
      }
      if (!U) U = G->PickRandomUnit(true, true);
      if (!U) continue;
      const int64_t UP = U->GetPower();
      // The unit must be able to face the average threat alone and yet fit in the surplus: with
      // average 15 and excess 30, a unit of 20 leaves.
      if (UP >= AvgThreat && UP <= Excess) {
        TGroup* N = F.CreateGroup(R0, -2, U->GetName(), 0, G->Entrenchment, G->InCS == 1, 0, G->Posture);
        if (!N) continue;
        N->AddUnit(U, updMove);
        Cmns.Update(R0UID, RegionCmnGroupsFlag);
        AILog({"_SPG_", N->GetDebugInfo(), "created"});
        continue;
      }
      // When one unit will not do, a detachment is judged by its estimated power: at 20 a unit and
      // a command maximum of 4 that is 80, which must exceed the average threat and stay within
      // the excess.
      const int64_t Chunk = static_cast<int64_t>(UnitPower) * ldrCommandMaximaRank1;
      if (Chunk > AvgThreat && Chunk <= Excess) {
        TSplitParams P;
        InitSplitParams(P);
        P.LineCount = ldrCommandMaximaRank1;
        P.LineKeep = 1;
        P.ArtilleryCount = 1;
        // The source keeps the support its present size calls for, worked out before the split.
        P.ArtilleryKeep = GetNeededSupport(*G, SupportArtillery);
        P.SupplyCount = 1;
        P.SupplyKeep = GetNeededSupport(*G, SupportSupply);
        if (TGroup* N = G->Split(P)) AILog({"_SPG_", N->GetDebugInfo(), "created"});
        Cmns.Update(R0UID, RegionCmnGroupsFlag);
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.SplitGroups", "Exception caught:", E.what()}, sevError, true, false, 0);
    return;
  }
  AILog({"Ended SplitGroups", aistep::ElapsedMs(), "ms"});
}
