// The main attack-defense pass: theater by theater, regions drawn by their pick value, and for
// each the one group that fits best to take it (a region the faction does not own) or to hold
// it (an own region), sometimes with a weaker auxiliary told to join; and the two agenda
// builders that aim a group at another group or at a region.
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "ai/UAIStepLog.h"
#include "ai/UAIEngine.h"
#include "ai/UAIForceEval.h"
#include "ai/UAIHelpers.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UAgendaDefs.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace aihelp;
using namespace aiforce;

namespace {

using aistep::StepTimerSlot;
constexpr int32_t TheaterTimerSlot = 3;
constexpr int32_t DrawTimerSlot = 4;
// From this fitness on, the search stops widening and no auxiliary is looked for.
constexpr int32_t SureFitness = 80;
constexpr int32_t GarrisonKind = 16;
constexpr int32_t ReserveArtyKind = 12;
constexpr int32_t MergeSlaveKind = 8;

// One that sends G to join Target, aimed at the unit Target would be hit on.
TAIADesc MergeDescriptor(const TGroup& G, TGroup& Target, int32_t Kind, int32_t Value, int32_t Priority,
                         int32_t Fitness, int32_t Turn) {
  TAIADesc D = TurnAgendaDesc(G.UID, Kind, Value, Target.StartSubSpace, Priority, Fitness, Turn);
  D.TargetFactionUID = Target.FactionUID;
  // The unit UID is -1 when the target offers no unit to hit.
  const TUnit* U = Target.PickUnitToHit();
  D.TargetUnitUID = U ? U->UID : -1;
  return D;
}

}  // namespace

// What the search for one region's operation shares between its steps.
struct TAIEngine::TOperation {
  TOperation(TFaction& AF, TArea& AT, TRegion& AR, const std::vector<char>& AIn)
      : F(AF), T(AT), R(AR), InTheater(AIn) {}
  TFaction& F;
  TArea& T;
  TRegion& R;
  // Indexed by region UID, with a nonzero entry for regions of the theater.
  const std::vector<char>& InTheater;
  int32_t Mode = ModeAttack;
  int32_t MinFit = MinAttackFitness;
  TGroup* Best = nullptr;
  int32_t BestFit = 0;
  // Every scored group with its fitness (0 included), in scoring order.
  TDoubleList Candidates;
  std::vector<TGroup*> Scored;
  // Looks up by UID, not position, because sorting Candidates breaks its match with the order of
  // Scored.
  TGroup* Candidate(int32_t UID) const {
    for (TGroup* G : Scored)
      if (G->UID == UID) return G;
    return nullptr;
  }
};

// Works through the theaters in TheaterOrder, skipping those without land regions or own land
// power. For each it refills the caller's bag with weighted regions, draws from it and passes the
// regions that still need troops to CheckRegionForOperation. The bag's previous content is lost.
void TAIEngine::MainAttackDefense(TFaction& F, TRandomBag& Bag) {
  AILog({"Start of Main Attack-Defense Algorithm (_MAD_)"});
  StartTimer(StepTimerSlot);
  TWorld& W = World();
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t MapCount = Map ? Map->Count() : 0;
  // Both mark arrays are sized by the map and reused, so they must be cleared for each theater.
  // Regions outside the map are dropped before they can index them.
  std::vector<char> InTheater(static_cast<size_t>(std::max(0, MapCount)), 0);
  std::vector<char> IsCore(InTheater.size(), 0);
  for (int32_t I = 0; I < TheaterOrder.Count(); ++I) {
    TArea* T = GetTheater(F, TheaterOrder.Keys.GetInt(I));
    if (!T || T->CountLandRegions(false) == 0 || T->OwnPowLand == 0) continue;
    std::fill(InTheater.begin(), InTheater.end(), 0);
    std::fill(IsCore.begin(), IsCore.end(), 0);
    for (int32_t K = 0; K < T->Count(); ++K)
      if (const int32_t R = T->GetInt(K); R >= 0 && R < MapCount) InTheater[R] = 1;
    for (int32_t K = 0; K < T->CoreRegions.Count(); ++K)
      if (const int32_t R = T->CoreRegions.GetInt(K); R >= 0 && R < MapCount) IsCore[R] = 1;
    const int32_t Owned = W.RegionCmns ? W.RegionCmns->GetNumOfOwnedGroupsInArea(*T, F.UID, 0, true) : 0;
    const int32_t Enemy = W.RegionCmns ? W.RegionCmns->GetNumOfEnemyGroupsInArea(*T, F.UID, 0, true) : 0;
    AILog({" "});
    AILog({"*** Starting process on extended theater", T->UID, T->InternalName, "Owned armies (extended):", Owned,
           "Enemy armies:", Enemy, "Land Ratio:", Fixed2(T->LandRatio), "Land Core Ratio:", Fixed2(T->LandCoreRatio),
           " ***"});
    StartTimer(TheaterTimerSlot);
    AILog({"List of idle, non-fixed groups in extended theater: ", "<None>"});
    // This count only sets how many draws the theater gets. It does not decide which groups may be
    // used.
    int32_t Idle = 0;
    for (const auto& G : F.Groups)
      if (G && G->GetKind() == 0 && !G->IsFixedOrStatic(false, 0) && G->StartSubSpace >= 0 &&
          G->StartSubSpace < MapCount && InTheater[G->StartSubSpace])
        ++Idle;
    StepProgress(1, 90);
    AILog({" "});
    StartTimer(DrawTimerSlot);
    Bag.Clear();
    for (int32_t K = 0; K < T->Count(); ++K) {
      const int32_t R = T->GetInt(K);
      if (!IsLandRegion(R)) continue;
      TRegion* V = F.Regions.Find(R);
      if (!V) continue;
      // Regions outside the core enter with 35 percent of their pick value in whole numbers, so a
      // pick of 80 weighs 28.
      Bag.Add(R, IsCore[R] ? V->AIPick : V->AIPick * 35 / 100, false);
    }
    // One draw even when the theater holds no idle group.
    for (int32_t Draws = 0; Bag.Count() > 0 && Draws <= 3 * Idle; ++Draws) {
      const int32_t RUID = Bag.Draw(true, true);
      TRegion* R = F.Regions.Find(RUID);
      if (!R) continue;
      const TFaction* Owner = W.RegionCmns ? W.RegionCmns->GetOwner(RUID) : nullptr;
      // The garrison checks apply only where the owner passes the ally test. Unowned and other
      // regions go straight to the search.
      if (Owner && F.IsAllyUID(Owner->UID)) {
        const bool Core = IsCore[RUID] != 0;
        if (R->AIPick >= 50 && (Core || R->AIPick == 100) && R->AINeed == 0) {
          AILog({"Primary Region", RUID, R->GetName(), "Pick", R->AIPick,
                 "has enough garrison (Value: " + std::to_string(R->AIGarrison) + ") - evaluation skipped"});
          continue;
        }
        // Land ratio scales the garrison that is enough: a threat of 60 needs 30 at ratio 2 but
        // 120 at ratio 0.5. A core region that failed the test above because of its need can still
        // be skipped here.
        if ((R->AIPick < 50 || Core) && R->AIGarrison >= R->AIThreat / T->LandRatio) {
          AILog({"Secondary Region", RUID, R->GetName(), "Pick", R->AIPick,
                 "has enough garrison (Value: " + std::to_string(R->AIGarrison) + ") - evaluation skipped"});
          continue;
        }
      }
      if (!CheckRegionForOperation(F, *T, *R, InTheater))
        AILog({"Region", RUID, R->GetName(), "Pick", R->AIPick, "SelfVal", R->AISelfVal, "Need", R->AINeed,
               " no group candidate found"});
    }
    StopTimer(DrawTimerSlot, "", false);
    StopTimer(TheaterTimerSlot, "", false);
  }
  AILog({"Ended Main Attack-Defense Algorithm (_MAD_)", aistep::ElapsedMs(StepTimerSlot), "ms"});
}

// Builds the theater marks for callers that have none, then runs the same search.
TGroup* TAIEngine::CheckRegionForOperation(TFaction& F, TArea& T, TRegion& R) {
  const TRegionDefs* Map = GetRegionDefs();
  std::vector<char> InTheater(static_cast<size_t>(Map ? Map->Count() : 0), 0);
  for (int32_t K = 0; K < T.Count(); ++K)
    if (const int32_t U = T.GetInt(K); U >= 0 && U < static_cast<int32_t>(InTheater.size())) InTheater[U] = 1;
  return CheckRegionForOperation(F, T, R, InTheater);
}

// Widens the search in steps: the region itself, its linked regions, a pair of groups, regions in
// range, then the rest of the core. It returns the main group, or null when none fits. After an
// exception it returns the best group so far, whether or not its agenda was added.
TGroup* TAIEngine::CheckRegionForOperation(TFaction& F, TArea& T, TRegion& R, const std::vector<char>& InTheater) {
  TOperation Op(F, T, R, InTheater);
  // The best group standing in Source becomes the operation's when it fits better than the best
  // so far.
  auto TakeIfBetter = [&](TRegion& Source) {
    int32_t SourceFit = 0;
    TGroup* Found = FindBestGroup(Op, Source, SourceFit);
    // The strict comparison leaves a tie with the group found earlier, so nearer sources win over
    // farther ones.
    if (Found && SourceFit > Op.BestFit) {
      Op.Best = Found;
      Op.BestFit = SourceFit;
    }
  };
  try {
    TWorld& W = World();
    const TRegionDefs* Map = GetRegionDefs();
    const TFaction* Owner = W.RegionCmns ? W.RegionCmns->GetOwner(R.UID) : nullptr;
    // The mode decides both how force is evaluated and which minimum applies, so it must be set
    // before the first group is scored.
    if (Owner == &F) {
      Op.Mode = ModeDefend;
      Op.MinFit = MinDefendFitness;
    }
    int32_t Fit = 0;
    TGroup* G = FindBestGroup(Op, R, Fit);
    if (G) {
      Op.Best = G;
      Op.BestFit = Fit;
      if (Fit >= SureFitness) {
        CreateOperation(Op, *G, nullptr);
        return G;
      }
    }
    R.FillListLinks(true);
    // The links are filled first and then copied, so the walk does not depend on the region's list
    // staying unchanged.
    const std::vector<TRegion*> Links = R.Links;
    for (TRegion* N : Links)
      if (N && N != &R) TakeIfBetter(*N);
    // Tested only after every linked region was searched, so the best neighbour wins and not the
    // first one that is sure enough.
    if (Op.Best && Op.BestFit >= SureFitness) {
      CreateOperation(Op, *Op.Best, nullptr);
      return Op.Best;
    }
    // Reached with no best group only if nobody met the minimum alone. The first of the two
    // leading candidates is evaluated with the other's power added, and the pair must beat the
    // minimum by a fifth: a minimum of 50 asks for 60.
    if (!Op.Best && Op.Candidates.Count() >= 2) {
      Op.Candidates.Sort(true, true);
      TGroup* G1 = Op.Candidate(Op.Candidates.Keys.GetInt(0));
      TGroup* G2 = Op.Candidate(Op.Candidates.Keys.GetInt(1));
      if (G1 && G2) {
        const int32_t Pair = EvaluateForce(F, &T, R, Op.Mode, *G1, G2->GetPower());
        if (Pair >= Op.MinFit * 120 / 100 && CanCombine(Op, *G1, *G2)) {
          Op.BestFit = Pair;
          CreateOperation(Op, *G1, G2);
          return G1;
        }
      }
    }
    TIntList Range;
    // The reach is 6, or 8 with AIExtendTime. Linked regions were searched above and are skipped
    // below, as are those outside the theater.
    if (Map) Map->GetRegionsInRange(R.UID, Range, AIExtendTime ? 8 : 6, true, nullptr);
    for (int32_t K = 0; K < Range.Count(); ++K) {
      const int32_t S = Range.GetInt(K);
      TRegion* V = F.Regions.Find(S);
      if (!V || S == R.UID || V->RegionGroups.empty() || Map->RegionAreLinked(R.UID, S, false, false)) continue;
      if (S < 0 || S >= static_cast<int32_t>(InTheater.size()) || !InTheater[S]) continue;
      TakeIfBetter(*V);
    }
    if (Op.Best) {
      CreateOperation(Op, *Op.Best, nullptr);
      return Op.Best;
    }
    // The widest step runs only with AIFullLib set and covers core regions that are neither linked
    // nor in range.
    if (AIFullLib) {
      std::vector<TRegion*> Noted;
      for (int32_t K = 0; K < T.CoreRegions.Count(); ++K) {
        const int32_t C = T.CoreRegions.GetInt(K);
        TRegion* V = F.Regions.Fetch(C, true);
        if (!V || V->RegionGroups.empty() || C == R.UID) continue;
        if ((Map && Map->RegionAreLinked(R.UID, C, false, false)) || Range.Contains(C, false)) continue;
        // One group of kind 0 with priority below 50 is enough to note the region. FindBestGroup
        // then scores all its groups under its own looser limits.
        for (TGroup* H : V->RegionGroups)
          if (H && H->GetKind() == 0 && H->Agendas.MaxPriority() < 50) {
            Noted.push_back(V);
            break;
          }
      }
      for (TRegion* V : Noted)
        if (!V->RegionGroups.empty()) TakeIfBetter(*V);
      if (Op.Best) {
        CreateOperation(Op, *Op.Best, nullptr);
        return Op.Best;
      }
    }
    return nullptr;
  } catch (const std::exception& E) {
    Log({"TAIEngine.CheckRegionForOperation", "Exception caught:", E.what()}, sevError, true, false, 0);
    return Op.Best;
  }
}

// Besides returning the best group that meets the minimum, it records each scored group in the
// operation. The pair search and the choice of an auxiliary depend on that record.
TGroup* TAIEngine::FindBestGroup(TOperation& Op, TRegion& Source, int32_t& BestFitness) {
  BestFitness = 0;
  TGroup* Result = nullptr;
  const bool TargetLand = IsLandRegion(Op.R.UID);
  const std::vector<TGroup*> Groups = Source.RegionGroups;
  for (TGroup* G : Groups) {
    if (!G || G->Count() == 0) continue;
    if (G->GetKind() == 2 && TargetLand) continue;
    if (G->Agendas.MaxPriority() >= 1000) continue;
    // A group bound by a garrison agenda is left out of defence only. It can still be scored for
    // an attack.
    if (Op.Mode == ModeDefend && G->Agendas.HasKindIn(AIKinds({GarrisonKind}))) continue;
    // Two agendas of priority 100 or more are free, and each further one costs 5 points. Four of
    // them turn a fitness of 70 into 60, and the result never drops below 0.
    const int32_t K = G->Agendas.CountPriorityAtLeast(100);
    int32_t F = EvaluateForce(Op.F, &Op.T, Op.R, Op.Mode, *G, 0);
    if (K > 2) F -= 5 * (K - 2);
    F = std::max(0, F);
    Op.Candidates.Add(G->UID, F);
    Op.Scored.push_back(G);
    // Among equals in the same region the last one wins, since the comparison includes equality.
    if (F >= BestFitness && F >= Op.MinFit) {
      BestFitness = F;
      Result = G;
    }
  }
  return Result;
}

// Adds the main agenda to G, then settles the auxiliary. A passed auxiliary is used as it is, so
// the caller must have run CanCombine on it.
void TAIEngine::CreateOperation(TOperation& Op, TGroup& G, TGroup* Auxiliary) {
  TAIADesc D;
  if (const TAgendaDefs* Defs = World().GetAgendaDefs())
    Defs->InitAIADesc(Op.Mode == ModeDefend ? "Defend_Region" : "Attack_Region", D);
  D.OwnerUID = G.UID;
  // The agenda's base value is capped at 500 however high the region's own value is.
  D.BaseValue = std::min(500, Op.R.AISelfVal);
  D.TargetRegion = Op.R.UID;
  D.Fitness = Op.BestFit;
  TAIAgenda* A = G.Agendas.AddFromDesc(D);
  AILog({"CheckRegionForOperation", G.GetDebugInfo(), "Fitness", A ? A->Fitness : D.Fitness, "PickVal", Op.R.AIPick,
         "SelfVal", Op.R.AISelfVal, "AINeed", Op.R.AINeed});
  if (A) AILog({A->Text()});
  TGroup* Aux = Auxiliary;
  // With no auxiliary given, one is sought only while the fitness is below the sure level. Sorting
  // first makes the loop meet candidates in order of fitness.
  if (!Aux && Op.Candidates.Count() > 0 && Op.BestFit < SureFitness) {
    Op.Candidates.Sort(true, true);
    for (int32_t I = 0; I < Op.Candidates.Count() && !Aux; ++I) {
      TGroup* C = Op.Candidate(Op.Candidates.Keys.GetInt(I));
      if (!C || C == &G) continue;
      // The two fitness values are simply added. With a minimum of 50 the sum must reach 60, so a
      // main group at 52 needs a helper with at least 8.
      if (Op.Candidates.IntValues.GetInt(I) + Op.BestFit >= Op.MinFit * 120 / 100 && CanCombine(Op, G, *C)) Aux = C;
    }
  }
  if (Aux) {
    AILog({"Mobilizing auxiliary group", Aux->UID, Aux->GetName()});
    AddAuxMergeAgenda(Op, G, *Aux, Op.R.AISelfVal);
  }
}

// Decides whether A may help Main: it must be a plain stack without pressing agendas, close
// enough, and clearly weaker than the main group.
bool TAIEngine::CanCombine(TOperation& Op, TGroup& Main, TGroup& A) {
  if (A.Agendas.MaxPriority() >= 50 || !A.IsPlainStack()) return false;
  // A group with this agenda is released only when the region has an enemy structure. Without
  // region data the answer is no.
  if (A.Agendas.HasKindIn(AIKinds({ReserveArtyKind}))) {
    const TWorld& W = World();
    if (!W.RegionCmns || !W.RegionCmns->HasEnemyStruc(Op.F.UID, Op.R.UID, true)) return false;
  }
  const int32_t HalfTurn = AIDaysPerTurn() * 50 / 100;
  // Being within half a turn of either the main group or the target is enough. Only a group too
  // far from both is refused.
  if (GetPathCost(A, Main.StartSubSpace, false, false, true) > HalfTurn &&
      GetPathCost(A, Op.R.UID, false, false, true) > HalfTurn)
    return false;
  // The helper may have at most 66 percent of the main group's power: 660 against 1000 passes, 661
  // does not. The products are 64-bit so that large powers cannot overflow.
  return static_cast<int64_t>(A.GetPower()) * 100 <= static_cast<int64_t>(Main.GetPower()) * 66;
}

// The order sits on the auxiliary and points at the main group's present region. It carries the
// operation's fitness, so BestFit must be final before this call.
void TAIEngine::AddAuxMergeAgenda(TOperation& Op, TGroup& Main, TGroup& A, int32_t Value) {
  TAIADesc D = MergeDescriptor(A, Main, MergeSlaveKind, Value, 200, Op.BestFit, World().TurnNumber);
  D.AuxGroupUID = A.UID;
  A.Agendas.AddFromDesc(D);
}

TAIAgenda* TAIEngine::AddMergeAgenda(TGroup& G, TGroup& Target, int32_t Kind, int32_t Value, int32_t Priority,
                                     int32_t Fitness) {
  // A fitness of -1 asks for one derived from the distance. Other values are used unchanged.
  if (Fitness == -1) Fitness = FitnessByDistance(G.StartSubSpace, Target.StartSubSpace);
  return G.Agendas.AddFromDesc(MergeDescriptor(G, Target, Kind, Value, Priority, Fitness, World().TurnNumber));
}

// Aims at a fixed region instead of a group, so no target faction or unit is set here. Fitness -1
// is again replaced by the distance value.
TAIAgenda* TAIEngine::AddRegionAgenda(TGroup& G, int32_t RegionUID, int32_t Kind, int32_t Value, int32_t Priority,
                                      int32_t Fitness) {
  if (Fitness == -1) Fitness = FitnessByDistance(G.StartSubSpace, RegionUID);
  return G.Agendas.AddFromDesc(TurnAgendaDesc(G.UID, Kind, Value, RegionUID, Priority, Fitness, World().TurnNumber));
}

// Each step of the travel estimate costs 10 points, down to a floor of 10: an estimate of 0 gives
// 100, 3 gives 70, and 9 or more gives 10. Without a map, or with a region outside it, the
// estimate counts as 0 and the result is 100.
int32_t TAIEngine::FitnessByDistance(int32_t From, int32_t To) {
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t Estimate = Map && From >= 0 && To >= 0 && From < Map->Count() && To < Map->Count()
                               ? Map->GetTravelEstimate(From, To)
                               : 0;
  return std::max(10, Clamp32(100 - 10 * static_cast<int64_t>(Estimate)));
}
