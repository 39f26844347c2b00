// Depot building: where a theater's land forces have too few supply units for their size,
// groups able to build a depot are sent to build one, on the spot or at a drawn site; with the
// two scores it rests on, a site's value and the balance of own against enemy structures
// around a region.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIStepLog.h"
#include "ai/UAIEngine.h"
#include "ai/UAIForceEval.h"
#include "ai/UAIHelpers.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

using namespace aihelp;
using namespace aiforce;

namespace {

using aistep::StepTimerSlot;
constexpr int32_t BuildDepotKind = 24;
// The same number serves as the special order on an agenda and as the argument of CanPayStruc and
// CanBuildStruc, so the checks and the order must change together.
constexpr int32_t BuildDepotOrder = 4;
constexpr int32_t BuildFortOrder = 3;
// A destroyed rail line.
constexpr int32_t RailDestroyed = 131;


// A null view and a view without a structure list both count as 0, so callers can pass the result
// of Find unchecked.
int32_t StructureCount(const TRegion* V) { return V && V->RegionStructures ? V->RegionStructures->Count() : 0; }

// The elements of the required sub-types a depot's builders must bring.
int32_t EltAmountSum(const TStrucDef& D) {
  // BuilderAmount is read at the same index as BuilderSubType; a negative sub-type marks an entry
  // that adds nothing.
  int32_t Sum = 0;
  for (size_t I = 0; I < D.BuilderSubType.size(); ++I)
    if (D.BuilderSubType[I] >= 0) Sum += D.BuilderAmount[I];
  return Sum;
}

// One militia and the supply unit split off to build; the group itself when it is one unit.
TGroup* SplitBuilder(TGroup& G) {
  // Nothing is split here, so callers compare the result with the group they passed in before they
  // merge anything back. The split below can give null, which they test too.
  if (G.Count() == 1) return &G;
  TSplitParams P;
  InitSplitParams(P);
  P.LineCount = 1;
  P.LineKeep = 1;
  P.SupplyCount = 1;
  P.SupplyKeep = 0;
  P.LineSet2Only = 1;  // militia only
  P.GiveLeader = 0;
  return G.Split(P);
}

// Tells whether a site already chosen in this run of BuildAssets lies within range 3 of Region,
// which keeps new depots from crowding chosen ones. Without a map nothing counts as near.
bool NearPlaced(const TIntList& Placed, int32_t Region) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || Placed.Count() == 0) return false;
  TIntList Near;
  Map->GetRegionsInRange(Region, Near, 3, true, nullptr);
  for (int32_t I = 0; I < Placed.Count(); ++I)
    if (Near.Contains(Placed.GetInt(I), false)) return true;
  return false;
}

}  // namespace

// Rates a site from 0 to 100, where 0 means unfit: no view, no map or a local ratio below 1.25.
// Both passes of BuildAssets use it, as a chance to beat and, in the second, also as the weight of
// a site in the draw.
int32_t TAIEngine::RateDepotSite(TFaction& F, int32_t RegionUID) {
  const TWorld& W = World();
  const TRegionDefs* Map = GetRegionDefs();
  TRegion* V = F.Regions.Fetch(RegionUID, true);
  if (!V || !W.RegionCmns || !Map || V->AILocalRatio < 1.25) return 0;
  int64_t Score = 0;
  TIntList Near;
  if (rulSupply >= 2) {
    Map->GetRegionsInRange(RegionUID, Near, 5, true, nullptr);
    const int64_t Own = W.RegionCmns->GetTotalStock(RegionUID);
    for (int32_t I = 0; I < Near.Count(); ++I) {
      const int32_t N = Near.GetInt(I);
      const TRegion* NV = F.Regions.Find(N);
      if (!NV || StructureCount(NV) == 0) continue;
      // The bar is one and a half times the site's own stock, rounded down: a stock of 30 asks 45
      // of the neighbour. A site with no stock sets the bar at 0. A neighbour with both the stock
      // and a depot adds 20, so five of them reach the cap.
      if (W.RegionCmns->GetTotalStock(N) >= Own * 150 / 100) Score += 10;
      if (W.RegionCmns->GetDepot(N)) Score += 10;
    }
  } else {
    Map->GetRegionsInRange(RegionUID, Near, 2, true, nullptr);
    for (int32_t I = 0; I < Near.Count(); ++I) {
      const int32_t N = Near.GetInt(I);
      const TRegion* NV = F.Regions.Find(N);
      if (!NV || NV->RegionGroups.empty()) continue;
      // Supply beyond the groups' value makes a term negative, so a well supplied region offsets a
      // needy one. When rulSupply is below 1 nothing is added and the site rates 0.
      if (rulSupply == 1) Score += W.RegionCmns->GetFactionGroupsValue(N, &F) - NV->GetSupply();
    }
  }
  // The clamp comes before the narrowing to 32 bits, so a large total ends at 100 instead of
  // wrapping, and a negative one at 0.
  return static_cast<int32_t>(std::clamp<int64_t>(Score, 0, 100));
}

// Starts from 2 for a region held firmly enough, 1 if its rail is destroyed, else 0. Each
// structure in the faction's views nearby adds 1, while a region with enemy structures takes off 1
// however many it has. A start of 2, three structures and two enemy regions give 3; the result can
// be negative.
int32_t TAIEngine::GetDepotAreaBalance(TFaction& F, TRegion& R) {
  const TWorld& W = World();
  const TRegionDefs* Map = GetRegionDefs();
  int32_t Balance = 0;
  if (R.AILocalRatio >= 1.0 && R.GetLoyalty() >= 40) {
    const TRegionCmn* C = CmnOf(W, R.UID);
    Balance = C && C->TransportLvl == RailDestroyed ? 1 : 2;
  }
  if (!Map) return Balance;
  TIntList Near;
  Map->GetRegionsInRange(R.UID, Near, AIExtendTime ? 4 : 3, true, nullptr);
  for (int32_t I = 0; I < Near.Count(); ++I) {
    const int32_t N = Near.GetInt(I);
    Balance += StructureCount(F.Regions.Fetch(N, true));
    if (W.RegionCmns && W.RegionCmns->HasEnemyStruc(F.UID, N, false)) Balance -= 1;
  }
  return Balance;
}

// Pass 1 tries core regions with builders on the spot and gathers in Payers the groups that could
// pay; pass 2 sends those left over to distant sites. Placed carries the chosen sites across both.
// The result is true on every path, even after an exception.
bool TAIEngine::BuildAssets(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0 || F.GetFactionKind() != 0) return true;
  AILog({"Entering Build Depots Assets"});
  StartTimer(StepTimerSlot);
  std::string Step;
  try {
    TWorld& W = World();
    const TRegionDefs* Map = GetRegionDefs();
    const int32_t S = W.RegionCmns ? W.RegionCmns->GetNumOfSupplyUnitsInArea(F.UID, T, false) : 0;
    std::bitset<256> Line;
    for (const int32_t Sub : {0, 2, 3, 4}) Line.set(Sub);
    const int32_t K = W.RegionCmns ? W.RegionCmns->GetNumOfUnitsSubTypesInArea(F.UID, T, Line, true) : 0;
    AILog({"_BDA_ Nb of land supply units in theater", S, "Nb of CPs of Regular/Militia/Cavalry/Artillery:", K});
    // S is tested first to avoid dividing by zero. The quotient is whole: with 10 supply units,
    // 149 points give 14 and go on, 150 give 15 and stop.
    if (S != 0 && K / S < 15 && Map) {
      // This shifts the odds in both passes: 10 supply units against 30 points add 4, against 100
      // points they take off 10.
      const int32_t B = RoundInt(S - K / 5.0);
      const TStrucDef* Depot = StrucDefs ? StrucDefs->GetFirstDepot() : nullptr;
      TIntList Placed;
      std::vector<int32_t> Payers;
      auto Agenda = [&](TGroup& Builder, int32_t Region, int32_t Score, bool OnSpot) {
        TAIADesc D;
        TAIAgenda::InitDescriptor(D);
        D.OwnerUID = Builder.UID;
        D.Kind = BuildDepotKind;
        D.BaseValue = 500;
        D.Fitness = Score;
        D.BeginTurn = D.EndTurn = W.TurnNumber;
        D.PostureOverride = 2;
        D.TargetRegion = Region;
        D.Priority = OnSpot ? 100 : 50;
        // Only a builder already on its site gets the order at once; a distant one gets just the
        // target region, at the lower priority.
        if (OnSpot) D.SpecialOrder1 = BuildDepotOrder;
        return Builder.Agendas.AddFromDesc(D);
      };
      // Pass 1: builders where they stand.
      for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
        const int32_t R = T.CoreRegions.GetInt(I);
        TRegion* V = F.Regions.Find(R);
        Step = "Check to Build a depot in " + std::to_string(R) + " " + (V ? V->GetName() : std::string()) + " " + T.Name;
        if (!V || !IsLandRegion(R) || V->RegionGroups.empty()) continue;
        // A coastal region without structures still goes through the group loop, so its groups can
        // become payers, but it is dropped as a site afterwards.
        if (StructureCount(V) == 0 && !Map->IsCoastal(R)) continue;
        TGroup* Candidate = nullptr;
        const std::vector<TGroup*> Groups = V->RegionGroups;
        for (TGroup* G : Groups) {
          if (!G || G->GetKind() != 0 || G->HasSpecOrder(BuildDepotOrder) || G->HasSpecOrder(BuildFortOrder)) continue;
          const int32_t CP = G->GetCmdPointsAvailable();
          if (CP > ldrCommandMaximaRank1 && G->CountSupplyUnits() < 1) continue;
          if (CP > ldrCommandMaximaRank2 && G->CountSupplyUnits() < 2) continue;
          // Paying is noted apart from building, so a group that cannot build here may still serve
          // pass 2. The search keeps each UID in the list once.
          if (G->CanPayStruc(BuildDepotOrder) && std::find(Payers.begin(), Payers.end(), G->UID) == Payers.end())
            Payers.push_back(G->UID);
          // When several groups can build, the last one in the list is taken.
          if (G->CanBuildStruc(BuildDepotOrder, false)) Candidate = G;
        }
        if (!Candidate || NearPlaced(Placed, R) || StructureCount(V) == 0) continue;
        int32_t Score = RateDepotSite(F, R);
        // A rating of 0 stays 0, so a surplus of supply units cannot make an unfit site eligible.
        if (Score != 0) Score += B;
        if (Dice(100) > Score) continue;
        // The group leaves the payers before the split, so it is not tried again in pass 2 even if
        // the steps below fail.
        Payers.erase(std::remove(Payers.begin(), Payers.end(), Candidate->UID), Payers.end());
        TGroup* Builder = SplitBuilder(*Candidate);
        if (!Builder) continue;
        if (!Builder->CanBuildStruc(BuildDepotOrder, true)) {
          // Undoes the split when the detached part cannot build by itself; a group that was never
          // split has nothing to rejoin.
          if (Builder != Candidate) Candidate->AddGroup(Builder, true, false);
          continue;
        }
        // Noted only once the builder is confirmed, so a failed attempt does not block the sites
        // around it.
        Placed.AddInt(R);
        TAIAgenda* A = Agenda(*Builder, Builder->StartSubSpace, Score, true);
        AILog({" "});
        AILog({"_BDA_ - Build Depot", Builder->GetDebugInfo(), "will build a depot in region", Builder->GetStartRegionName()});
        if (A) AILog({A->Text()});
      }
      // Pass 2: distant sites for the groups that can pay.
      if (!Payers.empty()) {
        AILog({"_BDA_", static_cast<int32_t>(Payers.size()), "groups can build a depot in theater", T.Name});
        TRandomBag Bag;
        int32_t Candidates = 0;
        for (int32_t I = 0; I < T.Count(); ++I) {
          const int32_t R = T.GetInt(I);
          Step = "Build Depot, Distant Checking " + std::to_string(R);
          const TRegion* V = F.Regions.Find(R);
          if (!V || !IsLandRegion(R) || StructureCount(V) == 0) continue;
          if (const TStructure* Dep = V->GetDepot()) {
            const TStrucDef* DD = Dep->GetStrucDef();
            // A depot below its top level leaves the region eligible.
            if (DD && Dep->Level >= DD->MaxLevel) continue;
          }
          if (NearPlaced(Placed, R)) continue;
          const int32_t Score = RateDepotSite(F, R);
          if (Score != 0) {
            Bag.Add(R, Score, false);
            ++Candidates;
          }
        }
        AILog({"_BDA_", Candidates, " regions have been selected as candidates for depot buidling"});
        // The number of draws is fixed at the start, one per payer, and a failed draw is spent as
        // well.
        for (int32_t Draws = static_cast<int32_t>(Payers.size()); Bag.Count() > 0 && Draws >= 1;) {
          --Draws;
          const int32_t R = Bag.Draw(true, true);
          Step = "Build Depot, Region Candidate drawn " + std::to_string(R);
          // Distant sites face 20 points less than those on the spot: a rating of 60 with B at 4
          // leaves 44.
          const int32_t Score = RateDepotSite(F, R) + B - 20;
          if (Dice(100) > Score) continue;
          TIntList Ring4, Ring8;
          Map->GetRegionsInRange(R, Ring4, 4, true, nullptr);
          Map->GetRegionsInRange(R, Ring8, 8, true, nullptr);
          TGroup* Candidate = nullptr;
          // The first round takes payers within range 4, the second those beyond 4 but within 8,
          // so a nearer group wins whatever its place in the list. Within a round the first that
          // can reach the site is taken.
          for (int32_t Ring = 0; Ring < 2 && !Candidate; ++Ring)
            for (const int32_t UID : Payers) {
              TGroup* G = F.GetGroupByUID(UID, true);
              if (!G || G->StartSubSpace == R) continue;
              const bool In4 = Ring4.Contains(G->StartSubSpace, false);
              if (Ring == 0 ? !In4 : In4 || !Ring8.Contains(G->StartSubSpace, false)) continue;
              if (GetPathCost(*G, R, false, false, true) < UnreachableDays) {
                Candidate = G;
                break;
              }
            }
          if (!Candidate) continue;
          // Erasing waits until the search loop has ended, since it would invalidate the iterators
          // of that loop.
          Payers.erase(std::remove(Payers.begin(), Payers.end(), Candidate->UID), Payers.end());
          // A group whose unit count equals the depot's required total goes whole; otherwise, or
          // with no depot definition, a builder is split off.
          TGroup* Builder = Depot && Candidate->Count() == EltAmountSum(*Depot) ? Candidate : SplitBuilder(*Candidate);
          if (!Builder) continue;
          if (!Builder->CanBuildStruc(BuildDepotOrder, true)) {
            if (Builder != Candidate) Candidate->AddGroup(Builder, true, false);
            continue;
          }
          Placed.AddInt(R);
          TAIAgenda* A = Agenda(*Builder, R, Score, false);
          AILog({" "});
          AILog({"_BDA_ - Build Depot (Distant)", Builder->GetDebugInfo(), "will seek to build a depot in region", R,
                 F.Regions.Fetch(R, true)->GetName()});
          if (A) AILog({A->Text()});
        }
      }
    }
  } catch (const std::exception& E) {
    // Step names the region being worked on when the exception came. Agendas and splits made
    // before it stay in place.
    Log({"TAIEngine.BuildAssets", "Exception caught:", E.what(), "Step:", Step}, sevError, true, false, 0);
  }
  AILog({"Ended Build Depots Assets", aistep::ElapsedMs(StepTimerSlot), "ms"});
  return true;
}
