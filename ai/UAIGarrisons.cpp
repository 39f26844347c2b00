// Garrisons of the structure regions. In a theater, small stacks already standing in a region
// worth holding garrison it, bigger ones leave a detachment, and the worn-out units of an
// over-commanded stack in a town are left there as a garrison of their own. Across an extended
// theater, the regions still short of a garrison are drawn by value and a stack (or a detachment
// of one) within six link steps is sent. Each garrison lowers what the region still needs.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIStepLog.h"
#include "core/URandomBag.h"
#include "core/USettings.h"

using namespace aihelp;
using namespace landmis;

namespace {

// Caps the AISelfVal that becomes an agenda's base value; it sets no lower limit.
constexpr int32_t ValueCap = 500;
// Floor for the fitness of garrisons formed in place: a force that EvaluateForce rates 0 still
// gets 25. DistantGarrison does not apply it, since there a 0 means refusal.
constexpr int32_t MinFitness = 25;
// Lowest loyalty that counts as loyal. Below it a region is not safe, and its detachments also ask
// for a unit of subtype 0.
constexpr int32_t Loyal = 51;

// Moves Power from the need to the garrison, summing in 64 bits before clamping. As both sides
// move, a region closes before its need reaches 0: with need 100 and two stacks of 40, it stands
// at 40 against 60 (still open), then at 80 against 20, which WorthGarrison refuses.
void Commit(TRegion& R, int32_t Power) {
  R.AIGarrison = Clamp32(static_cast<int64_t>(R.AIGarrison) + Power);
  R.AINeed = Clamp32(std::max<int64_t>(0, static_cast<int64_t>(R.AINeed) - Power));
}

// A region with structures that still needs a garrison and is worth something to the faction.
bool WorthGarrison(TFaction& F, TRegionCmns& Cmns, TRegion& R) {
  // Equality passes, so a region with no garrison and no need left still qualifies if its value is
  // not 0.
  return R.HasStructures() && R.AIGarrison <= R.AINeed && Cmns.GetRegionValue(&F, R.UID, false) != 0;
}

// The threat allowed shrinks as the land ratio grows: up to 50 at ratio 0.5, 25 at 1, 12.5 at 2.
// Loyalty must reach 51 as well.
bool IsSafe(const TRegion& R, double LandRatio) {
  // A ratio of 0 leaves no threat safe.
  return LandRatio > 0 && R.AIThreat <= 25.0 / LandRatio && R.GetLoyalty() >= Loyal;
}

// Builds an agenda that begins and ends on the given turn, with the stack itself as owner. The
// result can be tested for null before logging; callers commit the power to the region either way.
TAIAgenda* AddGarrison(TGroup& G, TRegion& R, double LandRatio, int32_t Fitness, int32_t Turn) {
  TAIADesc D;
  TAIAgenda::InitDescriptor(D);
  D.OwnerUID = G.UID;
  D.Kind = agGarrison;
  D.BaseValue = std::min(ValueCap, R.AISelfVal);
  D.TargetRegion = R.UID;
  D.Priority = LandRatio > 1.0 ? 50 : 100;
  D.Fitness = Fitness;
  D.BeginTurn = D.EndTurn = Turn;
  return G.Agendas.AddFromDesc(D);
}

// Keeps both stacks from refreshing while units move between them, then refreshes them.
class THeldUpdates {
public:
  THeldUpdates(TGroup& A, TGroup& B) : FA(A), FB(B) { FA.UpdateLocked = FB.UpdateLocked = 1; }
  // Both locks are lifted before either stack refreshes, so neither refresh runs while the other
  // is still held. Being a destructor, this also runs when a move throws.
  ~THeldUpdates() {
    FA.UpdateLocked = FB.UpdateLocked = 0;
    FA.Update(updMove);
    FB.Update(updMove);
  }
  THeldUpdates(const THeldUpdates&) = delete;
  THeldUpdates& operator=(const THeldUpdates&) = delete;

private:
  // Held by reference: both stacks must outlive this object, so a stack may be killed only after
  // the scope has closed.
  TGroup& FA;
  TGroup& FB;
};

}  // namespace

// Steps 1 and 2 share the regions' AIGarrison and AINeed through Commit, so a stack handled early
// can close a region to those after it. Returns false only when an exception was caught; a theater
// without own land power in its core counts as done.
bool TAIEngine::GarrisonObjectives(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0) return true;
  AILog({"Entering GarrisonObjectives (_GAO_)"});
  StartTimer(aistep::StepTimerSlot);
  TWorld& W = World();
  TRegionCmns* Cmns = W.RegionCmns.get();
  const int32_t Turn = W.TurnNumber;
  try {
    if (!Cmns) throw std::runtime_error("no region commons");
    TCodeSet Regulars;
    Regulars.set(0);

    // Step 1: garrisons in place.
    for (const int32_t Pass : {0, 1}) {
      const int32_t N = F.Groups.Count();
      for (int32_t I = 0; I < N && I < F.Groups.Count(); ++I) {
        TGroup* G = F.Groups.Get(I);
        if (!G || !IsTheaterLandGroup(F, *G, T) || !IsUsableMobile(*G) || G->CountCombatUnits(false) < 1) continue;
        // The agenda test also keeps the second pass from committing a stack that the first pass
        // already placed.
        if (G->IsGHQ() || HasAgendaOfKind(*G, agGarrison)) continue;
        if (Cmns->GetRandomEnemyGroup(F.UID, G->StartSubSpace, 0)) continue;
        TRegion* R = G->pStartRegion();
        if (!R || !WorthGarrison(F, *Cmns, *R)) continue;
        const int32_t Value = Cmns->GetRegionValue(&F, R->UID, false);
        // A safe region worth less than 2 holds back nothing but a single militia; other stacks
        // stay free for other work.
        if (IsSafe(*R, T.LandRatio) && Value < 2 && !G->IsSingleMilitia()) continue;
        // Only stacks needing fewer command points than the rank 1 maximum stay whole; larger ones
        // are left to the detachments of step 2.
        if (G->GetCmdPointsNeeded() >= ldrCommandMaximaRank1) continue;
        // In a disloyal VP region the first pass skips stacks without a unit of subtype 0, giving
        // those that have one the first claim. The second pass takes the others if the region is
        // still open.
        if (Pass == 0 && Cmns->IsVPRegion(F.UID, R->UID) && G->CountUnitsOfSubTypes(Regulars, false) == 0 &&
            R->GetLoyalty() < Loyal)
          continue;
        const int32_t Power = G->GetPower();
        TAIAgenda* A = AddGarrison(*G, *R, T.LandRatio, std::max(EvaluateForce(F, &T, *R, 2, *G, 0), MinFitness), Turn);
        Commit(*R, Power);
        AILog({"_GAO_ Step 1", G->GetDebugInfo(), "is garrisoning region", R->UID, R->GetName(), "SelfVal", R->AISelfVal});
        if (A) AILog({A->Text()});
      }
    }

    // Step 2: detachments of bigger stacks.
    for (const int32_t Pass : {0, 1}) {
      // The count is fixed before the walk, so groups appended by a split are not visited in the
      // same pass. The second bound keeps the index in range if the list shrinks.
      const int32_t N = F.Groups.Count();
      for (int32_t I = 0; I < N && I < F.Groups.Count(); ++I) {
        TGroup* G = F.Groups.Get(I);
        if (!G || !IsTheaterLandGroup(F, *G, T) || !IsUsableMobile(*G)) continue;
        const int32_t Combat = G->CountCombatUnits(false);
        if (Combat < 2 || HasAgendaOfKind(*G, agGarrison)) continue;
        TRegion* R = G->pStartRegion();
        if (!R || !WorthGarrison(F, *Cmns, *R)) continue;
        if (IsSafe(*R, T.LandRatio) && Cmns->GetRegionValue(&F, R->UID, false) < 2) continue;
        // What stays, estimated as the stack less one average combat unit, must still match the
        // local threat: power 100 with an average of 20 passes at threat 80 and fails at 81.
        if (static_cast<int64_t>(G->GetPower()) - G->GetAvgCombatPower() < R->AIThreat) continue;
        TSplitParams P;
        InitSplitParams(P);
        P.LineCount = 1;
        P.LineKeep = 1;
        P.ArtilleryCount = T.LandRatio >= 3.0 ? 0 : 1;
        // A quarter of the combat units, rounded down but at least 1: 11 units give 2, 3 units
        // give 1.
        P.ArtilleryKeep = std::max(1, Combat / 4);
        P.SupplyCount = T.LandRatio >= 4.0 ? 0 : 1;
        P.SupplyKeep = std::max(1, Combat / 4);
        // The first pass asks for units up to readiness 50; the second widens this to 100 for
        // regions still open.
        P.MaxReadiness = Pass == 0 ? 50 : 100;
        P.HealthOnFullHits = 0;
        P.SubType0Count = R->GetLoyalty() < Loyal ? 1 : 0;
        P.AllowLeadersWithTroops = 0;
        TGroup* D = G->Split(P);
        if (!D) continue;
        TAIAgenda* A = AddGarrison(*D, *R, T.LandRatio, std::max(EvaluateForce(F, &T, *R, 2, *D, 0), MinFitness), Turn);
        Commit(*R, D->GetPower());
        AILog({"_GAO_ Step 2", D->GetDebugInfo(), "is garrisoning region", R->UID, R->GetName(), "New PickVal", R->AIPick});
        if (A) AILog({A->Text()});
      }
    }

    // Step 3: the worn-out units of an over-commanded stack in a town stay as its garrison.
    TCodeSet Line;
    // Subtypes considered in the second collection below, after those of subtype 2.
    for (int32_t S : {0, 3, 4}) Line.set(static_cast<size_t>(S));
    const int32_t N = F.Groups.Count();
    for (int32_t I = 0; I < N && I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!G || !IsTheaterLandGroup(F, *G, T) || !IsUsableMobile(*G)) continue;
      TRegion* R = G->pStartRegion();
      if (!R || !R->HasStructures() || !R->GetCityScapeStruc() || G->GetCommandPenalty() <= 0) continue;
      std::vector<TUnit*> Worn;
      // Stops the collection one short of the whole stack, so a stack of 5 gives up at most 4
      // units. It is asked again at every step because Worn grows, while the stack keeps its count
      // until the move.
      auto Full = [&] { return static_cast<int32_t>(Worn.size()) >= G->Count() - 1; };
      const bool Penalty = G->GetCommandPenalty() > 0;
      for (int32_t U = 0; U < G->Count() && !Full(); ++U) {
        TUnit* Unit = G->Get(U);
        // Subtype 2 is collected first and with a looser limit, 40 against 35, so it has first
        // claim on the places.
        if (Unit && Penalty && Unit->GetSubTypeCached() == 2 && Unit->GetCondition(true) <= 40) Worn.push_back(Unit);
      }
      const bool Over = !Penalty && G->IsOverCommandCap();
      for (int32_t U = 0; U < G->Count() && !Full(); ++U) {
        TUnit* Unit = G->Get(U);
        if (!Unit || !Line.test(static_cast<size_t>(std::clamp(Unit->GetSubTypeCached(), 0, 255)))) continue;
        const int32_t C = Unit->GetCondition(true);
        if ((Penalty && C <= 35) || (Over && C <= 30)) Worn.push_back(Unit);
      }
      if (Worn.empty()) continue;
      for (TUnit* U : Worn) AILog({"Adding", U->UID, U->GetName(), U->GetPower(), U->GetCondition(true)});
      const bool Inside = G->InCS == 1 && R->HasStructures();
      // The new stack takes over the kind, entrenchment and inside state of its parent. If
      // creation fails, no unit has moved yet and the parent is left as it was.
      TGroup* WG = F.CreateGroup(R, -2, "_genName", G->GetKind(), G->Entrenchment, Inside, 0, 2);
      if (!WG) continue;
      {
        // The inner scope ends the hold before the count, the name and a possible kill of the new
        // stack.
        THeldUpdates Hold(*G, *WG);
        // Units move only now, from a finished list, so the index walks over the parent's units
        // were not disturbed.
        for (TUnit* U : Worn) WG->AddUnit(U, updMove);
      }
      // No unit arrived, so the empty stack is removed rather than given an agenda.
      if (WG->Count() == 0) {
        F.KillGroup(WG, true);
        continue;
      }
      WG->UpdateName();
      if (TAIAgenda* A = AddRegionAgenda(*WG, R->UID, agGarrison, std::min(ValueCap, R->AISelfVal), 50, 100))
        A->PostureOverride = 2;
      AILog({"_GAO_ Step 3", WG->UID, WG->GetName(), "in region", WG->GetStartRegionName(),
             "will garrison weakened units in region", R->GetName(), "% Health", WG->GetAvgHealthPerc(true),
             "% Cohesion", WG->GetAvgCohesionPerc()});
    }
  } catch (const std::exception& E) {
    // Agendas, splits and commitments made before the exception stay in place; nothing is rolled
    // back.
    Log({"TAIEngine.GarrisonObjectives", "Exception caught:", E.what()}, sevError, true, false, 0);
    return false;
  }
  AILog({"Ended GarrisonObjectives", aistep::ElapsedMs(), "ms"});
  return true;
}

// Lists the open, unsafe regions, draws them by value, and for each tries picked stacks until one
// is committed, so a region gets at most one garrison per call. A faction of kind 0 goes on even
// without own land power in the theater.
bool TAIEngine::DistantGarrison(TFaction& F, TArea& T) {
  if (T.OwnPowLand == 0 && F.GetFactionKind() != 0) return true;
  AILog({"Entering DistantGarrison (_DGA_)"});
  StartTimer(aistep::StepTimerSlot);
  TWorld& W = World();
  TRegionCmns* Cmns = W.RegionCmns.get();
  const int32_t Turn = W.TurnNumber;
  auto Values = std::make_unique<TIntList>();
  auto Tried = std::make_unique<TIntList>();
  auto Bag = std::make_unique<TRandomBag>();
  try {
    if (!Cmns) throw std::runtime_error("no region commons");
    std::vector<int32_t> Candidates;
    for (int32_t I = 0; I < T.Count(); ++I) {
      const int32_t RU = T.GetInt(I);
      TRegion* R = F.Regions.Fetch(RU, true);
      if (!R || !WorthGarrison(F, *Cmns, *R) || IsSafe(*R, T.LandRatio)) continue;
      // Candidates and Values grow together, so the same index means the same region in both.
      Candidates.push_back(RU);
      Values->AddInt(R->AISelfVal);
    }
    Values->ScaleToMax(100);
    // A value scaled down to 0 still enters with weight 1, so low regions keep a chance of being
    // drawn.
    for (size_t I = 0; I < Candidates.size(); ++I)
      Bag->Add(Candidates[I], std::max(1, Values->GetInt(static_cast<int32_t>(I))), false);

    while (Bag->Count() > 0) {
      const int32_t RU = Bag->Draw(true, true);
      TRegion* R = F.Regions.Fetch(RU, true);
      if (!R) continue;
      // Cleared per region: a stack refused for one region may suit the next.
      Tried->Clear();
      while (TGroup* G = PickLandGroup(F, RU, 6, 100, gpcSqrtPower | gpcTravelToCenter, Tried.get())) {
        // Noted before any test, so that every continue below leads to a different stack instead
        // of the same pick again.
        Tried->AddInt(G->UID);
        if (!G->IsPlainStack() || HasAgendaOfKind(*G, agGarrison) || HighestPriority(*G) > 50) continue;
        const TRegion* Own = G->pStartRegion();
        if (!Own || static_cast<int64_t>(G->GetPower()) - G->GetAvgCombatPower() < Own->AIThreat) continue;
        TGroup* C = G;
        // A stack goes whole with fewer than 4 combat units and at most 1 support unit: 3 and 1 go
        // whole, while 3 and 2, or 4 and 0, are split.
        if (!(G->CountCombatUnits(true) < 4 && G->CountSupportUnits(false) <= 1)) {
          TSplitParams P;
          InitSplitParams(P);
          P.LineCount = 1;
          P.LineKeep = 1;
          P.ArtilleryCount = T.LandRatio >= 3.0 ? 0 : 1;
          P.ArtilleryKeep = 1;
          P.SupplyCount = T.LandRatio >= 4.0 ? 0 : 1;
          P.SupplyKeep = 1;
          P.MaxReadiness = 100;
          P.HealthOnFullHits = 0;
          P.SubType0Count = R->GetLoyalty() < Loyal ? 1 : 0;
          P.AllowLeadersWithTroops = 0;
          // The stricter split is tried first; if it yields nothing, the same request is repeated
          // without this restriction.
          P.LineSet2Only = 1;
          C = G->Split(P);
          if (!C) {
            P.LineSet2Only = 0;
            C = G->Split(P);
          }
        }
        if (!C) continue;
        const int32_t Fit = EvaluateForce(F, &T, *R, 2, *C, 0);
        if (Fit != 0) {
          TAIAgenda* A = AddGarrison(*C, *R, T.LandRatio, Fit, Turn);
          Commit(*R, C->GetPower());
          if (A) AILog({A->Text()});
          AILog({"_DGA_", C->GetDebugInfo(), "will garrison region", RU, R->GetName()});
          break;
        }
        AILog({"DistantGarrison", "RollBack of", C->GetDebugInfo(), "Fitness 0 toward", RU, R->GetName(),
               "can be a PF problem"});
        // A whole stack was not split, so there is nothing to undo, and the search for this region
        // ends. A detachment instead rejoins its parent and the next stack is tried.
        if (C == G) break;
        G->AddGroup(C, true, false);
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.DistantGarrison", "Exception caught:", E.what()}, sevError, true, false, 0);
    return false;
  }
  AILog({"Ended DistantGarrison", aistep::ElapsedMs(), "ms"});
  return true;
}
