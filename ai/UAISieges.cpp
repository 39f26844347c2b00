// Sieges of a land theater. Our own stacks shut in a town break out when they are strong enough,
// else they wait for help while a relief is sent; and where an enemy holds the structures of a
// region we stand in, one stack assaults it, a detachment is split off a big stack to assault,
// or a stack covers the siege.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIStepLog.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "forces/USubUnit.h"

using namespace aihelp;
using namespace landmis;

namespace {

constexpr int32_t BreakOutPercent = 125;
constexpr double SingleReliefMax = 3.5;
constexpr int32_t ValueCap = 500;
constexpr int32_t SiegePriority = 200;
constexpr int32_t WaitPriority = 50;
constexpr int32_t StandAloneMaxPercent = 250;

// Power booked to hold the region this turn.
void Commit(TRegion& R, int32_t Power) {
  // Both sums are made in 64 bits and then clamped. The need stops at zero: booking 400 against a
  // need of 300 leaves 0, while the garrison still rises by the full 400.
  R.AIGarrison = Clamp32(static_cast<int64_t>(R.AIGarrison) + Power);
  R.AINeed = Clamp32(std::max<int64_t>(0, static_cast<int64_t>(R.AINeed) - Power));
}

TAIAgenda* AddAgenda(TGroup& G, int32_t Kind, int32_t Value, int32_t Region, int32_t Priority, int32_t Fitness,
                     int32_t Turn) {
  return G.Agendas.AddFromDesc(TurnAgendaDesc(G.UID, Kind, Value, Region, Priority, Fitness, Turn));
}

}  // namespace

// Returns false only after a caught exception; a theater without core land power is a success with
// nothing done. Agendas and bookings made before an exception stay.
bool TAIEngine::CheckBesiegedGroups(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand == 0) return true;
  AILog({"Entering CheckBesiegedGroups (_CBG_)"});
  StartTimer(aistep::StepTimerSlot);
  TWorld& W = World();
  TRegionCmns* Cmns = W.RegionCmns.get();
  const int32_t Turn = W.TurnNumber;
  const int32_t Days = AIDaysPerTurn();
  // Kept up to date through the walk so that the error line can name the stack being handled.
  TGroup* Current = nullptr;
  auto Tried = std::make_unique<TIntList>();
  std::vector<TGroup*> Candidates;
  try {
    if (!Cmns) throw std::runtime_error("no region commons");
    const TRegion* Capital = F.GetCapitalRegion(false, false);
    const int32_t N = F.Groups.Count();
    // Bounded by the count at the start and by the live one, so groups added at the end meanwhile
    // are not visited and a shortened list is not overrun.
    for (int32_t I = 0; I < N && I < F.Groups.Count(); ++I) {
      TGroup* B = F.Groups.Get(I);
      Current = B;
      if (!B || !IsTheaterLandGroup(F, *B, T) || !IsUsableMobile(*B) || HighestPriority(*B) >= SiegePriority) continue;
      if (B->CountLeaderOnlyUnits() == B->Count()) continue;
      const int32_t RU = B->StartSubSpace;
      if (!Cmns->GetRandomEnemyGroup(F.UID, RU, 0)) continue;
      TRegion* R = B->pStartRegion();
      // A threat of zero must be turned away here, because the ratios below divide by it.
      if (!R || !R->GetCityScapeStruc() || R->AIThreat == 0) continue;

      const int32_t V = Cmns->GetRegionValue(&F, RU, false);
      // The region's value is also the number of helpers that may be listed for a joint relief:
      // value 3 admits three, value 0 none.
      int32_t Allowed = V;
      Candidates.clear();
      int64_t Sum = 0;
      const int32_t Power = B->GetPower();
      // In percent of the threat: power 300 against threat 240 gives 125, just enough to break out
      // alone.
      int64_t Ratio = RoundInt(static_cast<double>(Power) / R->AIThreat * 100.0);
      TStructure* S = R->RegionStructures ? R->RegionStructures->GetMainStruc() : nullptr;
      if (S && !S->IsCity() && !S->IsFort()) S = nullptr;
      // With no city or fort as main structure, or a breached one, and a supply status other than
      // 0, the ratio doubles: 65 becomes 130 and passes the break-out bound.
      if ((!S || S->IsBreached()) && B->GetSupplyStatus() != 0) Ratio *= 2;
      const int32_t Value = std::min(ValueCap, R->AISelfVal);

      if (Ratio >= BreakOutPercent) {
        TAIAgenda* A = AddAgenda(*B, agBreakSiege, Value, RU, SiegePriority,
                                 std::max(50, EvaluateForce(F, &T, *R, 1, *B, 0)), Turn);
        (void)A;
        B->SetInCS(0);
        // The stack's power is booked for the region whether it breaks out or waits, so the need
        // is lowered in both cases.
        Commit(*R, Power);
        AILog({"_CBG_", B->GetDebugInfo(), "Will break siege alone"});
        continue;
      }

      // Help is called: one relief strong enough with the besieged stack, else several.
      Tried->Clear();
      // The besieged stack opens the exclusion list, so it is not offered as its own relief. Each
      // pick joins the list before it is tested, which lets the search move on to another stack.
      Tried->AddInt(B->UID);
      TGroup* Single = nullptr;
      // The search range grows with the region's value in steps of five: value 0 or 1 gives 5,
      // value 3 gives 15, and 4 or more gives 20.
      while (TGroup* G = PickLandGroup(F, RU, std::clamp(V, 1, 4) * 5, 100, gpcCombat | gpcTravelToCenter, Tried.get())) {
        Tried->AddInt(G->UID);
        if (HighestPriority(*G) > 50) continue;
        const int32_t GP = G->GetPower();
        // Relief 400 with a besieged 100 against threat 300 gives 1.67, inside the band from 1.25
        // to 3.5. The relief must also match the opposing power by itself, or it can at best
        // become one of several helpers.
        const double Combined = (static_cast<double>(GP) + Power) / R->AIThreat;
        if (Combined >= 1.25 && Combined <= SingleReliefMax && GP >= R->AIOppPower) {
          Single = G;
          break;
        }
        if (Allowed > 0 && static_cast<double>(GP) >= R->AIThreat / 5.0) {
          Candidates.push_back(G);
          Sum += GP;
          --Allowed;
        }
      }
      // Measured against the helpers' power alone, without the besieged stack: threat 400 asks for
      // 500.
      const int64_t Wanted = static_cast<int64_t>(R->AIThreat) * BreakOutPercent / 100;
      const bool IsCapital = Capital && Capital->UID == RU;
      if (Single) {
        AddAgenda(*Single, agAttack, Value, RU, SiegePriority, std::max(50, EvaluateForce(F, &T, *R, 1, *B, 0)), Turn);
        AILog({"_CBG_", Single->GetDebugInfo(), "Sent as relief in region", RU, R->GetName()});
      } else if (Sum >= Wanted || IsCapital) {
        // Candidates that cannot arrive while their own supply lasts stay home.
        for (int32_t J = static_cast<int32_t>(Candidates.size()) - 1; J >= 0; --J) {
          // Walked from the back so that erasing an entry does not shift those still to be looked
          // at.
          TGroup* G = Candidates[static_cast<size_t>(J)];
          // March length in turns: a path cost of 45 at 15 days a turn is 3 turns. A helper with
          // autonomy 2.5 is dropped, while a march of up to 2 turns is accepted whatever the
          // autonomy.
          const double Turns = static_cast<double>(GetPathCost(*G, RU, false, false, true)) / Days;
          if (Turns > std::max(G->GetSupplyAutonomy(0), 2.0)) {
            Sum -= G->GetPower();
            Candidates.erase(Candidates.begin() + J);
          }
        }
        // Tested again because the dropped helpers may have pulled the sum below what is wanted.
        // For the capital, those that remain go regardless of the sum.
        if (Sum >= Wanted || IsCapital)
          for (int32_t J = static_cast<int32_t>(Candidates.size()) - 1; J >= 0; --J)
            AddRegionAgenda(*Candidates[static_cast<size_t>(J)], RU, agAttack, ValueCap, 100, -1);
      }
      // Given whether or not a relief was found.
      AddAgenda(*B, agWaitForHelp, Value, RU, WaitPriority, 100, Turn);
      Commit(*R, Power);
      AILog({"_CBG_", B->GetDebugInfo(), "Will wait for help"});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.CheckBesiegedGroups", "Exception caught:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    return false;
  }
  AILog({"Ended CheckBesiegedGroups", aistep::ElapsedMs(), "ms"});
  return true;
}

// For each contested core region the three steps are tried in order and the first that succeeds
// ends the region's turn, so at most one stack per region receives a siege agenda here.
bool TAIEngine::CheckBesieging(TFaction& F, TArea& T) {
  if (!AIFullLib || T.CoreOwnPowLand == 0) return true;
  AILog({"Entering CheckBesieging (_CBE_)"});
  StartTimer(aistep::StepTimerSlot);
  TWorld& W = World();
  TRegionCmns* Cmns = W.RegionCmns.get();
  const int32_t Turn = W.TurnNumber;
  TGroup* Current = nullptr;
  try {
    if (!Cmns) throw std::runtime_error("no region commons");
    for (int32_t I = 0; I < F.Regions.Count(); ++I) {
      TRegion* R = F.Regions.Get(I);
      if (!R || !F.TheaterHasCoreRegion(T, R->UID) || R->RegionGroups.empty() || R->AIPick == 0 ||
          R->AIOppPower == 0)
        continue;
      const int32_t RU = R->UID;
      if (!Cmns->HasEnemyStruc(F.UID, RU, true)) continue;

      const int32_t N0 = RoundInt(static_cast<double>(R->AIOppPower) * 100 / 100);
      // At siege state 3 the fort counts as level 0, which lowers the need and also lets the
      // region past the breach rule below.
      int32_t Fort = Cmns->GetSiegeState(RU) == 3 ? 0 : Cmns->GetEnemyFortLevel(F.UID, RU);
      // A fort recorded above what its definition allows is taken at that bound.
      if (Fort > 0) {
        const TStructure* FS = Cmns->GetFort(RU);
        const TStrucDef* FD = FS ? FS->GetStrucDef() : nullptr;
        if (FD && FD->MaxLevel > 0 && Fort > FD->MaxLevel) {
          AILog({"_CBE_ fort level", Fort, "above its definition's", FD->MaxLevel, "in region", RU, R->GetName()});
          Fort = FD->MaxLevel;
        }
      }
      // With opposing power 100, no fort asks for 175 and a level 2 fort for 175 + 150 = 325. The
      // region's threat is the floor when it is higher.
      const int32_t Need = std::max(RoundInt((75.0 + 100.0 + Fort * 75.0) * N0 / 100.0), R->AIThreat);
      if (Fort > 0 && rulBreachForAssault && RegionHarshness(RU) >= 1) continue;

      // Adds the agenda and then zeroes the region's pick value. An assault by a stack that is not
      // activated gets the plain agenda, without the posture and special order.
      auto SetSiegeAgenda = [&](TGroup& G, bool Assault) {
        TAIADesc D = TurnAgendaDesc(G.UID, agAttack, std::min(ValueCap, R->AISelfVal), RU, SiegePriority, 100, Turn);
        if (Assault && G.IsActivated()) {
          D.PostureOverride = 0;
          D.SpecialOrder1 = 6;
        }
        G.Agendas.AddFromDesc(D);
        AILog({"_CBE_ Cover/Besiege/Assault:", G.UID, G.GetName(), "in", RU, R->GetName(), "PickVal:", R->AIPick,
               "SelfVal", R->AISelfVal, "Opp Power:", R->AIOppPower});
        R->SetAIPick(0);
      };

      // A copy, so the loops keep a stable list even if the region's own list changes when a stack
      // is split.
      const std::vector<TGroup*> Here = R->RegionGroups;
      auto Base = [&](TGroup* G) {
        return G && G->GetKind() == 0 && IsUsableMobile(*G) && G->CanCaptureInRegion(RU);
      };
      // 1. A stack that fits the assault on its own.
      TGroup* Chosen = nullptr;
      for (TGroup* G : Here) {
        Current = G;
        if (!Base(G) || G->CountCombatUnits(false) < 1) continue;
        const int64_t P = G->GetPower();
        // The upper bound keeps oversized stacks out: a need of 200 admits 200 to 500. A stronger
        // stack is left for the detachment step.
        if (P >= Need && P <= static_cast<int64_t>(Need) * StandAloneMaxPercent / 100) {
          Chosen = G;
          break;
        }
      }
      if (Chosen) {
        AILog({"_CBE_ Check Besieging, stand-alone assault step (1)."});
        SetSiegeAgenda(*Chosen, true);
        continue;
      }
      // 2. A detachment of a big stack.
      TGroup* Source = nullptr;
      for (TGroup* G : Here) {
        Current = G;
        if (Base(G) && G->IsPlainStack() && G->CountCombatUnits(false) >= ldrCommandMaximaRank1 &&
            G->GetPower() >= Need) {
          Source = G;
          break;
        }
      }
      if (Source) {
        Current = Source;
        TSplitParams P;
        InitSplitParams(P);
        P.LineCount = 2;
        P.LineKeep = 1;
        // Artillery asked for rises with the fort: 2 without one, 4 at level 1, 6 at level 2.
        P.ArtilleryCount = 2 * Fort + 2;
        P.ArtilleryKeep = 0;
        P.SupplyCount = 1;
        P.SupplyKeep = 1;
        P.AllowLeadersWithTroops = 0;
        if (TGroup* A = Source->Split(P)) {
          // Tops up the detachment with random units until it meets the need, stopping early
          // before the source would lose its last unit or once it has no combat units left.
          while (Source->Count() > 1 && Source->CountCombatUnits(false) > 0 && A->GetPower() < Need) {
            TUnit* U = Source->PickRandomUnit(true, true);
            if (!U || !A->AddUnit(U, updMove)) break;
          }
          // A leader changes over only when the detachment suffers a command penalty, the source
          // has none, and the source keeps at least one unit.
          if (A->CalcCommandPenalty(false) > 0 && Source->CalcCommandPenalty(false) == 0 && Source->Count() > 1)
            if (TUnit* L = Source->PickLeaderUnitByCommand(ldrCommandMaximaRank1, true, false, true, 0, true))
              A->AddUnit(L, updMove);
          AILog({"Check Besieging, Detach for assault step (2)."});
          SetSiegeAgenda(*A, true);
          continue;
        }
      }
      // 3. A stack covers the siege.
      for (TGroup* G : Here) {
        Current = G;
        // Covering asks for the opposing power alone, without the assault surcharge, and takes
        // only stacks not bound by an agenda of priority above 50.
        if (Base(G) && HighestPriority(*G) <= 50 && G->CountCombatUnits(false) >= ldrCommandMaximaRank1 &&
            G->GetPower() >= N0) {
          AILog({"Check Besieging, Cover siege step (3)."});
          SetSiegeAgenda(*G, false);
          break;
        }
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.CheckBesieging", "Exception caught:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    return false;
  }
  AILog({"Ended CheckBesieging", aistep::ElapsedMs(), "ms"});
  return true;
}
