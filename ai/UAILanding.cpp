// The land force of a loaded fleet at sea gets its landing objective: a coastal region next to
// the fleet that is not too strongly held and is worth landing in (or lies next to one that is),
// drawn by interest. The land units split off, are linked to the fleet for the crossing and get
// a Landing agenda; the region's value and need drop so that other landings spread out. With
// no region fit, the land units go back aboard.
#include <algorithm>
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "core/URandomBag.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

using namespace aihelp;

namespace {

constexpr int32_t KindTransport = 4, KindLanding = 11, KindAmphibious = 35;
// A region (or a neighbour) of at least this pick is worth a landing.
constexpr int32_t InterestPick = 5;
// Enemy surplus a landing accepts, percent of its power; more for a VP region at the end.
constexpr int32_t AcceptedSurplus = 35, AcceptedSurplusLastTurns = 60;
constexpr int32_t ValueDamping = 50;
constexpr int32_t LandingPriority = 200;
constexpr int32_t Unreachable = 3000;

int32_t PickOf(TFaction& F, int32_t RegionUID) {
  const TRegion* V = F.Regions.Fetch(RegionUID, false);
  return V ? V->AIPick : 0;
}

}  // namespace

void TAIEngine::ReserveLandingRegion(TRegion& R, TGroup& G, const TAIADesc& Desc) {
  const int64_t V = R.AISelfVal;
  const int64_t P = std::max(0, G.GetPower());
  const int64_t Damped = TruncInt(static_cast<double>(V) / (Desc.Fitness + ValueDamping) * 100.0);
  R.AISelfVal = Clamp32(std::clamp(Damped, V - P, V + P));
  R.AINeed = Clamp32(std::max<int64_t>(0, R.AINeed - P));
}

bool TAIEngine::PrepareForDisembark(TFaction& F, TGroup& Fleet, TArea* /*Theater*/) {
  try {
    if (!Fleet.IsMixedLandNaval() || !IsWaterRegion(Fleet.StartSubSpace) || Fleet.IsOnlyLeaders()) return false;
    bool LandUnit = false;
    for (int32_t I = 0; I < Fleet.Count() && !LandUnit; ++I) {
      const TUnit* U = Fleet.GetUnit(I);
      LandUnit = U && U->GetKind() == 0 && !U->IsLeaderOnly();
    }
    if (!LandUnit) return false;
    TIntList L;
    if (const TRegionDefs* Map = GetRegionDefs()) Map->GetAdjLandRegionsList(Fleet.StartSubSpace, &L, false);
    if (L.Count() == 0) return false;
    for (const auto& A : Fleet.Agendas)
      if (A->Kind == KindAmphibious && A->TargetRegion != Fleet.StartSubSpace) return false;
    if (const TAIAgenda* T = Fleet.Agendas.BestOfKind(KindTransport); T && T->TargetRegion != Fleet.StartSubSpace) {
      if (GetPathCost(Fleet, T->TargetRegion, true, false, true) < Unreachable) return false;
      AILog({"_PFD_ PrepareForDisembark", Fleet.UID, Fleet.GetDebugInfo(),
             "a previous landing was planned, but objective can't be reached anymore, recalculating another objective"});
      Fleet.Agendas.DeleteKinds(AIKinds({KindTransport}));
    }
    TGroup* G = Fleet.SplitLandFromNav(AILogChannel);
    if (!G) return false;
    G->UpdateName();

    TWorld& W = World();
    const bool LastTurns = W.TurnNumber + 2 >= W.GetLastTurn();
    const double Power = G->GetPower();
    TRandomBag Bag;
    for (int32_t I = 0; I < L.Count(); ++I) {
      const int32_t RUID = L.GetInt(I);
      TRegion* R = F.Regions.Fetch(RUID, true);
      if (!R || !G->CanEnterRegion(RUID, true)) continue;
      const bool VP = LastTurns && W.RegionCmns && W.RegionCmns->IsVPRegion(F.UID, RUID);
      const double Accepted = Power * (VP ? AcceptedSurplusLastTurns : AcceptedSurplus) / 100.0;
      if (static_cast<double>(R->AIOppPower) - R->AIOwnPower > Accepted) continue;
      Bag.Add(RUID, std::max(1, R->AIPick), true);
    }
    if (Bag.Count() == 0) {
      AILog({"_PFD_ PrepareForDisembark", "Landing aborted:", Fleet.GetDebugInfo(), "all regions are too defended."});
      Fleet.AddGroup(G, true, false);
      return false;
    }
    TRegion* Chosen = nullptr;
    while (!Chosen && Bag.Count() > 0) {
      const int32_t RUID = Bag.Draw(true, true);
      bool Interest = PickOf(F, RUID) >= InterestPick;
      if (!Interest) {
        TIntList Adj;
        GetRegionDefs()->GetAdjLandRegionsList(RUID, &Adj, false);
        for (int32_t J = 0; J < Adj.Count() && !Interest; ++J) Interest = PickOf(F, Adj.GetInt(J)) >= InterestPick;
      }
      if (Interest) Chosen = F.Regions.Fetch(RUID, true);
    }
    if (!Chosen) {
      Fleet.AddGroup(G, true, false);
      AILog({"PrepareForDisembark", "Landing aborted:", Fleet.GetDebugInfo(), "no region has any interest."});
      return false;
    }
    Fleet.MakeLinking(G);
    TAIADesc D;
    TAIAgenda::InitDescriptor(D);
    D.OwnerUID = G->UID;
    D.Kind = KindLanding;
    D.BaseValue = Chosen->AISelfVal;
    D.TargetRegion = Chosen->UID;
    D.Priority = LandingPriority;
    // A ratio of 0 (no own force near) counts as full fitness.
    D.Fitness = Chosen->AILocalRatio > 0 ? std::min(100, RoundInt(100.0 / Chosen->AILocalRatio)) : 100;
    D.BeginTurn = D.EndTurn = W.TurnNumber;
    ReserveLandingRegion(*Chosen, *G, D);
    AILog({"_PFD_ Prepare for Disembark", G->GetDebugInfo(), "will land in", Chosen->UID, Chosen->GetName(), "from",
           Fleet.UID, Fleet.GetName()});
    if (TAIAgenda* A = G->Agendas.AddFromDesc(D)) AILog({A->Text()});
    Fleet.Agendas.DeleteKinds(AIKinds({KindAmphibious}));
    return true;
  } catch (const std::exception& E) {
    Log({"TAIEngine.PrepareForDisembark", "Exception caught:", E.what(), "Faction", F.GetName(), "Group", Fleet.UID,
         Fleet.GetName()},
        sevError, true, false, 0);
    return false;
  }
}
