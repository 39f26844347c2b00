// Measures and moves that several of the computer player's steps share: hostile power in a
// region, a theater's initial threat and enemy-held value, its remarkable regions, the match of
// a force against a need, the force already committed to a region, strategic moves within the
// pass's limits, and the split of the stocks between military and civil use.
#include <algorithm>
#include <cmath>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UMerchandise.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

using namespace aihelp;

namespace {

// The leader rank that the strategic move counters go by: 3 without a leader.
int32_t RankOf(TGroup& G) {
  TSubUnit* L = G.GetLeader();
  return L ? L->GetLeaderRank() : 3;
}

// One relocated unit marks the whole stack, so a group that has taken in a moved unit cannot be
// moved strategically again while that flag stands.
bool AnyRelocated(const TGroup& G) {
  for (int32_t I = 0; I < G.Count(); ++I)
    if (G.Get(I) && G.Get(I)->AIRelocated) return true;
  return false;
}

bool AtWar(const TFaction& F, const TFaction* Other) { return Other && Other != &F && F.IsEnemyUID(Other->UID); }

}  // namespace

// Sums the kind 0 units of each stack that is neither the faction's own nor an ally's. A stack of
// power 200 under a leader of value 120 weighs 240: an enemy adds all of it, anyone else 33 %,
// that is 79.
int32_t TAIEngine::GetHostilePower(TFaction& F, TRegion& R) {
  TWorld& W = World();
  const TRegionCmn* C = CmnOf(W, R.UID);
  if (!C || C->BlockState == 1 || C->BlockState == 2) return 0;
  const int32_t Weather = WorldServices ? WorldServices->GetWeather(R.UID) : 0;
  int64_t Sum = 0;
  for (TGroup* G : C->Groups) {
    if (!G) continue;
    if (G->FactionUID == F.UID || F.IsAllyUID(G->FactionUID)) continue;
    // Under fog of war an unseen stack adds nothing, so the result is what the faction can observe
    // and may be lower than the real power.
    if (FoWActivated && !G->IsSeenBy(&F, Weather)) continue;
    // One walk of the stack's abilities serves the powers of all its units.
    TPowerMemo Memo;
    double P = 0;
    for (int32_t I = 0; I < G->Count(); ++I) {
      const TUnit* U = G->Get(I);
      if (U && U->GetKind() == 0) P += U->GetPower(Memo);
    }
    if (TSubUnit* L = G->GetLeader()) P = RoundInt(P * L->GetLeaderValue() / 100.0);
    Sum += F.IsEnemyUID(G->FactionUID) ? static_cast<int64_t>(P) : RoundInt(P * 33 / 100.0);
  }
  return Clamp32(Sum);
}

// Each core region adds its threat scaled by its own value as a percentage: threat 400 at value 50
// adds 200. AIThreat and AISelfVal must therefore be set before this is called.
int32_t TAIEngine::CalcInitialThreat(TFaction& F, const TArea& T) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
    if (!CmnOf(World(), T.CoreRegions.GetInt(I))) continue;
    TRegion* V = F.Regions.Fetch(T.CoreRegions.GetInt(I), true);
    if (V) Sum += RoundInt(static_cast<double>(V->AIThreat) * V->AISelfVal / 100.0);
  }
  return Clamp32(Sum);
}

namespace {

// The first land region of the list with the highest value above 0; the view of region 0
// (standing for "no region") when none.
template <typename TValue>
TRegion* MaxOf(TFaction& F, const TIntList& Regions, TValue Value) {
  TRegion* Best = F.Regions.Fetch(0, true);
  int32_t B = 0;
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    const int32_t R = Regions.GetInt(I);
    if (!IsLandRegion(R)) continue;
    TRegion* V = F.Regions.Fetch(R, true);
    if (V && Value(*V) > B) {
      B = Value(*V);
      Best = V;
    }
  }
  return Best;
}

}  // namespace

TRegion* TAIEngine::GetMaxNeedRegion(TFaction& F, const TIntList& Regions) {
  return MaxOf(F, Regions, [](const TRegion& V) { return V.AINeed; });
}

// The area itself serves as the region list here, whereas GetMaxPickRegion goes through
// CoreRegions.
TRegion* TAIEngine::GetMaxValueRegion(TFaction& F, const TArea& T) {
  return MaxOf(F, T, [](const TRegion& V) { return V.AISelfVal; });
}

TRegion* TAIEngine::GetMaxPickRegion(TFaction& F, const TArea& T) {
  return MaxOf(F, T.CoreRegions, [](const TRegion& V) { return V.AIPick; });
}

// Scores allied-held core land regions by threat, own power and pick value. Threat 100, own power
// 60 and pick 20 give 60 + 10 * 20 = 260. If no score is above 0, the best pick and then the best
// value are tried unless besieged, and last the first neighbouring theater.
TRegion* TAIEngine::PickHQRegion(TFaction& F, const TArea& T, bool SearchNeighbours) {
  TWorld& W = World();
  // Starting at 1 leaves the capital's score as it is unless GetCapital changes the weight.
  int32_t CapWeight = 1;
  TRegion* Capital = F.GetCapital(CapWeight, true, true);
  TRegion* Best = F.Regions.Fetch(0, true);
  int64_t B = 0;
  for (int32_t I = 0; W.RegionCmns && I < T.CoreRegions.Count(); ++I) {
    const int32_t R = T.CoreRegions.GetInt(I);
    if (!CmnOf(W, R) || !IsLandRegion(R)) continue;
    TRegion* V = F.Regions.Fetch(R, true);
    const TFaction* Owner = W.RegionCmns->GetOwner(R);
    if (!V || !Owner || !F.IsAllyUID(Owner->UID)) continue;
    // Negative threat is raised to 0 because the square root below needs it.
    const int32_t X = std::max(0, V->AIThreat);
    int64_t S = static_cast<int64_t>(std::min(X, V->AIOwnPower)) + RoundInt(std::sqrt(static_cast<double>(X)) * V->AIPick);
    if (V == Capital) S = static_cast<int64_t>(std::nearbyint(static_cast<double>(S) * CapWeight));
    if (S > B) {
      B = S;
      Best = V;
    }
  }
  if (B > 0) return Best;
  TRegion* Pick = GetMaxPickRegion(F, T);
  if (Pick && !Pick->IsBesieged(false)) return Pick;
  TRegion* Value = GetMaxValueRegion(F, T);
  if (Value && !Value->IsBesieged(false)) return Value;
  if (!SearchNeighbours || T.NeighbourAreas.empty() || !T.NeighbourAreas.front())
    return F.Regions.Fetch(0, true);
  // The faction's own copy of the neighbour when it has one: only a copy knows its core.
  const TArea* N = T.NeighbourAreas.front();
  const TArea* Own = GetTheater(F, N->UID);
  // Passing false ends the search after one step; otherwise two theaters that are each other's
  // first neighbour could recurse without end.
  return PickHQRegion(F, Own ? *Own : *N, false);
}

int32_t TAIEngine::GetAvgEnemyOwnerVal(TFaction& F, const TArea& T) {
  TWorld& W = World();
  int64_t Sum = 0;
  int32_t N = 0;
  for (int32_t I = 0; W.RegionCmns && I < T.CoreRegions.Count(); ++I) {
    const int32_t R = T.CoreRegions.GetInt(I);
    if (!CmnOf(W, R) || !IsLandRegion(R) || !AtWar(F, W.RegionCmns->GetOwner(R))) continue;
    Sum += F.Regions.Fetch(R, true)->AIOwnVal;
    ++N;
  }
  // The divisor of at least 1 gives 0 when no core region is enemy-held. The division truncates:
  // 10, 20 and 25 average 18.
  return Clamp32(Sum / std::max(1, N));
}

// Leaves out enemy regions of minor value. With values 10, 20 and 60 the average is 30; a
// DiscardPct of 50 sets the floor at 15, so 10 is dropped and the total is 80.
int32_t TAIEngine::GetEnemyOwnerValTotal(TFaction& F, const TArea& T, int32_t DiscardPct) {
  TWorld& W = World();
  const int32_t A = std::max(1, GetAvgEnemyOwnerVal(F, T));
  const double Floor = static_cast<double>(DiscardPct) * A / 100.0;
  int64_t Sum = 0;
  for (int32_t I = 0; W.RegionCmns && I < T.CoreRegions.Count(); ++I) {
    const int32_t R = T.CoreRegions.GetInt(I);
    if (!CmnOf(W, R) || !IsLandRegion(R) || !AtWar(F, W.RegionCmns->GetOwner(R))) continue;
    const int32_t V = F.Regions.Fetch(R, true)->AIOwnVal;
    // The test is strict: a region exactly at the floor is left out.
    if (V > Floor) Sum += V;
  }
  const int32_t Total = Clamp32(Sum);
  if (FullDebug)
    AILog({T.Name, "Avg EnemyOwnerVal:", A, "Total EnemyOwnerVal:", Total, "Discard %:", DiscardPct});
  return Total;
}

// The smaller figure over the larger, scaled by the weight for a shortfall or a surplus. Have 50
// for need 100 at UnderWeight 80 gives 40; have 200 at OverWeight 120 gives 60. An exact match
// takes UnderWeight, and a weight above 100 can push the result past 100.
int32_t TAIEngine::GetMatchPercent(int32_t Have, int32_t Need, int32_t UnderWeight, int32_t OverWeight) {
  if (Have == 0 && Need == 0) return 100;
  // With nothing needed there is no ratio, so the force itself, held to 0..100, is the answer.
  if (Need <= 0) return std::clamp(Have, 0, 100);
  if (Have <= 0) return 0;
  if (Need < Have) return RoundInt(static_cast<double>(Need) / Have * OverWeight / 100.0 * 100.0);
  return RoundInt(static_cast<double>(Have) / Need * UnderWeight / 100.0 * 100.0);
}

bool TAIEngine::CanStrategicMove(TGroup& G, int32_t /*Target*/) {
  if (AnyRelocated(G) || !G.Faction) return false;
  const int32_t Rank = RankOf(G);
  const int32_t Count = Rank == 1 ? StrategicMovesRank1 : Rank == 2 ? StrategicMovesRank2 : StrategicMovesOther;
  return Count < G.Faction->GetMaxRedeployments();
}

// The redeployment limit is not tested here; a caller that must respect it asks CanStrategicMove
// first.
void TAIEngine::StrategicMoveToRegion(TGroup& G, int32_t RegionUID) {
  TWorld& W = World();
  if (AnyRelocated(G) || !G.Faction || !CmnOf(W, RegionUID)) return;
  for (int32_t I = 0; I < G.Count(); ++I)
    if (G.Get(I)) G.Get(I)->AIRelocated = true;
  const int32_t Rank = RankOf(G);
  // The rank must select the same counter as in CanStrategicMove, or the limit would be checked
  // against the wrong count.
  ++(Rank == 1 ? StrategicMovesRank1 : Rank == 2 ? StrategicMovesRank2 : StrategicMovesOther);
  // Read before the group is placed, so that the region it leaves can still be refreshed
  // afterwards.
  const int32_t From = G.StartSubSpace;
  TRegion* To = G.Faction->Regions.Fetch(RegionUID, true);
  if (To) To->PlaceGroup(&G);
  // Groups, structures, information, siege flags and owner of both regions.
  if (CmnOf(W, From)) W.RegionCmns->Update(From, 16);
  W.RegionCmns->Update(RegionUID, 16);
}

void TAIEngine::StrategicMoveToGroup(TGroup& G, TGroup& Target) {
  if (AnyRelocated(G) || &G == &Target) return;
  StrategicMoveToRegion(G, Target.StartSubSpace);
  // The region move returns nothing; the flags it sets are the sign that it went through. Without
  // them the groups are not merged.
  if (!AnyRelocated(G)) return;
  TGroup* Moved = &G;
  // G is freed once emptied into the target.
  Target.AddGroup(Moved, true, false);
}

// Adds up one measure over the groups with an agenda of GoalKind aimed at the region. Kind -1
// accepts any group kind; with InRegion and Elsewhere both false the result is 0.
int32_t TAIEngine::GetCommittedForce(TFaction& F, int32_t RegionUID, int32_t GoalKind, int32_t Measure, int32_t Kind,
                                     bool InRegion, bool Elsewhere) {
  int64_t Sum = 0;
  for (const auto& P : F.Groups) {
    TGroup& G = *P;
    if (Kind != -1 && G.GetKind() != Kind) continue;
    bool Counts = false;
    // Stops at the first matching agenda, so a group with several counts once.
    for (int32_t I = 0; I < G.Agendas.Count() && !Counts; ++I) {
      const TAIAgenda* A = G.Agendas.Items(I);
      Counts = A && A->Kind == GoalKind && A->TargetRegion == RegionUID;
    }
    // For goal 0, movable groups without any agenda count as well, whatever region is asked about.
    if (!Counts) Counts = GoalKind == 0 && G.Agendas.Empty() && !G.IsFixedOrStatic(true, 0);
    if (!Counts) continue;
    const bool Here = G.StartSubSpace == RegionUID;
    if (!((InRegion && Here) || (Elsewhere && !Here))) continue;
    switch (Measure) {
      case 0: Sum += G.GetPower(); break;
      case 1: Sum += G.GetTotalWeight(); break;
      case 2: Sum += G.GetFreeTransportCapacity(); break;
      case 3:
        // The mean of commerce and free transport capacity: 40 and 20 count as 30.
        Sum += (static_cast<int64_t>(G.SumAttributeValue("*CommerceShip*")) + G.GetFreeTransportCapacity()) / 2;
        break;
      default: break;
    }
  }
  return Clamp32(Sum);
}

bool TAIEngine::HasImmobileUnit(const TGroup& G) {
  for (int32_t I = 0; I < G.Count(); ++I)
    if (G.Get(I) && G.Get(I)->GetMinMoveRatio() <= 15) return true;
  return false;
}

// Posture and build shares set the military percentage Q, which pool fill and imperialism then
// shift. Postures 60 and 40 with builds of 50 give 50; weighted fills summing to 40 add 25 and
// imperialism 7 adds 10, so Q is 85. A stock of 200 with usage 50 then splits into 85 military and
// 115 civil.
void TAIEngine::CalcMilitaryBudget(TFaction& F) {
  MilitaryStocks.Clear();
  CivilStocks.Clear();
  // Factions of kind 3 skip the calculation and keep the full 100.
  int32_t Q = 100;
  if (F.GetFactionKind() != 3) {
    const TAIFactionGuide& G = F.AIGuide;
    Q = RoundInt((static_cast<double>(G.LandPosture) * G.LandBuild + static_cast<double>(G.NavalPosture) * G.NavBuild) /
                 100.0);
    int32_t Fl = 0, Fn = 0;
    F.GetPoolFillRatios(Fl, Fn);
    Fl = RoundInt(static_cast<double>(Fl) * G.LandBuild / 100.0);
    Fn = RoundInt(static_cast<double>(Fn) * G.NavBuild / 100.0);
    const int64_t S = static_cast<int64_t>(Fl) + Fn;
    // Emptier pools raise the military share and fuller ones lower it; the sign turns between 99
    // (+10) and 100 (-10).
    Q += S <= 25 ? 50 : S <= 50 ? 25 : S <= 99 ? 10 : S <= 150 ? -10 : S <= 250 ? -25 : -50;
    Q += (F.GetImperialism() - 5) * 5;
    Q = std::clamp(Q, 0, 100);
  }
  const TMerchandises* M = World().GetMerchandises();
  for (int32_t I = 0; M && I < M->Count(); ++I) {
    const int32_t Stock = F.GetResource(I);
    if (Stock <= 0) continue;
    const TMerchandise* D = M->Get(I);
    const int32_t Usage = D ? D->MilitaryUsage : 0;
    const int32_t Mil = RoundInt(static_cast<double>(Stock) * Usage / 100.0 * Q / 100.0);
    if (Mil > 0) MilitaryStocks.Add(I, Mil);
    // Civil use gets the remainder rather than its own rounded share, so the two parts add up to
    // the stock.
    CivilStocks.Add(I, Clamp32(static_cast<int64_t>(Stock) - Mil));
  }
}
