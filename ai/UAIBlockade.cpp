// Harbour blockade: the enemy harbours of a theater scored by level, siege, the enemy's power
// there and the harbour's production; the water regions beside them drawn by that score, and
// for each the fleet matching the ships still needed, first in the water region itself, then
// within twelve links. The new Naval Blockade agendas compete with the others in the same turn.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIDocking.h"
#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIPickers.h"
#include "ai/UAIStepLog.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

using namespace aihelp;

namespace {

// These divisors bring enemy power and production down to the scale of a harbour level, so that no
// single term swamps the others. A power of 400 adds 8 and a production of 30 adds 6.
constexpr int32_t PowerDivisor = 50, ProductionDivisor = 5;
constexpr int32_t ReinforceFactor = 3, MaxWeight = 255, MaxDraws = 5, SecondRange = 12;
constexpr int32_t MinMatch = 50, BlockadeKind = 26, BlockadeBand = 100;

}  // namespace

void TAIEngine::BlockadeHarbors(TFaction& F, TArea& Theater) {
  AILog({""});
  AILog({"Starting Blockade Harbors (_BKH_)"});
  StartTimer(aistep::StepTimerSlot);
  try {
    TWorld& W = World();
    const TRegionDefs* Map = GetRegionDefs();
    TRandomBag Bag;
    int32_t Candidates = 0;
    TIntList Waters;
    if (W.RegionCmns && Map) {
      const TRegionCmns& Cmns = *W.RegionCmns;
      // The theater's regions converted once by the faction's theater index, not read from text.
      std::vector<int32_t> Lines;
      aidock::TheaterLines(F, Theater, false, Lines);
      for (const int32_t H : Lines) {
        const TRegionCmn* C = CmnOf(W, H);
        // The upper bound guards the map lookup below against a region index past the map's end. A
        // region with any block state other than 0 is passed over.
        if (!C || C->BlockState != 0 || H >= Map->Count()) continue;
        // Most regions hold no structure at all, so no harbour to ask about.
        if (!C->Structures || C->Structures->Count() == 0) continue;
        const int32_t Level = Cmns.GetEnemyHarborLevel(F.UID, H);
        if (Level <= 0) continue;
        // Summed in 64 bits, since power and production are added to the level before any cap.
        // Level 2 without a siege, power 400 and production 30 give 2 + 8 + 6 = 16.
        int64_t V = Level;
        if (Cmns.GetSiegeState(H) >= 1) V += RoundInt(Cmns.GetEnemyPower(&F, H, 0, false, true) / double(PowerDivisor));
        V += RoundInt(Cmns.GetEnemyPower(&F, H, 2, false, false) / double(PowerDivisor));
        V += RoundInt((static_cast<int64_t>(C->MoneyProd) + C->WSUProd + C->ConsProd) / double(ProductionDivisor));
        Map->GetAdjWaterRegionsList(H, &Waters, false);
        bool Reinforce = false;
        std::vector<TRegion*> Views;
        // All the neighbouring waters are read before any is weighted, because one of them below
        // the minimum raises the weight of every water beside this harbour. A region that cannot
        // be fetched stays in the list as null and is skipped later.
        for (int32_t J = 0; J < Waters.Count(); ++J) {
          TRegion* R = F.Regions.Fetch(Waters.GetInt(J), true);
          Views.push_back(R);
          if (R && R->GetSUToBlockade() < bloMinSUToBlockade) Reinforce = true;
        }
        // The cap comes after the factor: a score of 16 becomes 48 when reinforcing, while 100
        // would become 300 and is cut to 255.
        const double Weight = static_cast<double>(std::min<int64_t>(V * (Reinforce ? ReinforceFactor : 1), MaxWeight));
        for (TRegion* R : Views) {
          if (!R || R->GetSUToBlockade() < 1) continue;
          Bag.Add(R->UID, Weight, false);
          // Counts entries offered to the bag, so a water region beside two scored harbours counts
          // twice.
          ++Candidates;
        }
      }
    }
    AILog({"_BKH_  - Eligibles regions found for military blockade:", Candidates});

    const TAIKindSet Any = AIKinds({15});
    const TAIKindSet Idle = AIKinds({0, 5, 21});
    TIntList Tried;
    // A draw is spent even when its region cannot be fetched or no fleet is found, so a turn
    // handles at most five regions.
    for (int32_t Draw = 0; Bag.Count() > 0 && Draw < MaxDraws; ++Draw) {
      const int32_t WaterUID = Bag.Draw(true, true);
      TRegion* Water = F.Regions.Fetch(WaterUID, true);
      if (!Water) continue;
      int32_t Need = 0;
      // The need is read once, in the search at distance 0, and carried into the wider one. With 8
      // ships needed and a fleet of 6 found on the spot, the second search looks for the remaining
      // 2; with none found it still looks for 8.
      for (int32_t MaxDist : {0, SecondRange}) {
        Tried.Clear();
        if (MaxDist == 0) Need = Water->GetSUToBlockade();
        if (Need <= 0) break;
        TGroup* Best = nullptr;
        int32_t BestScore = 0;
        while (TGroup* G = PickGroup(F, nullptr, WaterUID, MaxDist, 2, BlockadeBand, Any,
                                     aipick::gpcCombat + aipick::gpcTravelToCenter, &Tried)) {
          // Entering each pick before testing it keeps the picker from offering it again, which is
          // what lets the loop end.
          Tried.AddInt(G->UID);
          if (!G->Agendas.HasKindIn(Idle)) continue;
          const int32_t Score = GetMatchPercent(G->CountCombatUnits(), Need, 100, 100);
          // A match of exactly 50 is refused, and of two equal matches the first one picked stays.
          if (Score > MinMatch && Score > BestScore) {
            Best = G;
            BestScore = Score;
          }
        }
        if (!Best) {
          AILog({"_BKH_", "While trying to blockade region", WaterUID, Water->GetName(),
                 "No eligible fleet found at MaxDist =", MaxDist});
          continue;
        }
        Need -= Best->CountCombatUnits();
        TAIADesc D;
        TAIAgenda::InitDescriptor(D);
        D.OwnerUID = Best->UID;
        D.Kind = BlockadeKind;
        D.BaseValue = Best->GetPower();
        D.TargetRegion = WaterUID;
        // The fitness never falls below 10: a path cost of 30 gives 70, one of 95 gives 10 and not
        // 5.
        D.Fitness = std::max(10, 100 - GetPathCost(*Best, WaterUID, false, false, true));
        D.Priority = Best->StartSubSpace == WaterUID ? 100 : 50;
        D.BeginTurn = W.TurnNumber;
        D.EndTurn = W.TurnNumber + 2;
        D.PostureOverride = 0;
        Best->Agendas.AddFromDesc(D);
        AILog({"_BKH_", Best->GetDebugInfo(), "will blockade", WaterUID, Water->GetName(), "Fitness & Lock:", BestScore});
      }
    }
  } catch (const std::exception& E) {
    // Agendas handed out before the exception stay with their fleets; only the remaining draws are
    // lost.
    Log({"TAIEngine.BlockadeHarbors", "Exception caught:", E.what()}, sevError, true, false, 0);
    return;
  }
  AILog({"Ended Blockade Harbors", aistep::ElapsedMs(), "ms"});
}
