// The faction-wide option decisions of a computer faction: drafting, finances, the economy and
// politics. Each option is a game actor of the faction's pool; a decision asks for at most one
// member of each exclusive set and the host carries the requests out. The whole family stays
// silent while the option actors are switched off, as they are in the program.
#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

using namespace aihelp;

namespace {

// Off in the program: the option decisions are not played yet by the computer.
bool UseOptionActors = false;

const std::vector<int32_t> SetVolunteers{5000, 5001, 5002, 5003};
const std::vector<int32_t> SetConscription{5004, 5005};
const std::vector<int32_t> SetWarBonds{5008, 5009, 5010};
const std::vector<int32_t> SetTaxes{5012, 5013, 5014};
const std::vector<int32_t> SetPaper{5011};
// The order matters: HandlePoliticalOptions uses the position of the chosen candidate as the index
// into this set.
const std::vector<int32_t> SetCapitalMove{5017, 5018, 5019};
const std::vector<int32_t> SetForeignEntry{5020, 5021, 5022};
const std::vector<int32_t> SetPrisoners{5023};
const std::vector<int32_t> SetMinorityPolicy{5024};
const std::vector<int32_t> SetRecruitMinority{5007};

// These belong to no exclusive set, so HandleEconomicalOptions may ask for them repeatedly, by
// amount or by area.
constexpr int32_t ActorRailPool = 5015, ActorRiverPool = 5016, ActorInvest = 5102;

bool Has(const std::vector<int32_t>& Pool, int32_t A) { return std::find(Pool.begin(), Pool.end(), A) != Pool.end(); }

// The members of the set that are in the faction's pool.
std::vector<int32_t> InPool(const TFaction& F, const std::vector<int32_t>& Set) {
  std::vector<int32_t> R;
  for (int32_t A : Set)
    if (F.AnyActorPoolUsable({A})) R.push_back(A);
  return R;
}

// In the pool and no member built yet.
bool IsSetOpen(const TFaction& F, const std::vector<int32_t>& Set) {
  if (!F.AnyActorPoolUsable(Set)) return false;
  int32_t Built = -1, Requested = -1;
  F.GetActiveActorOfSet(Set, "NULL", "NULL", Built, Requested);
  // One built member closes the whole set, which is what makes its members exclude each other.
  return Built == -1;
}

bool HasStructures(const TRegion& R) { return R.RegionStructures && R.RegionStructures->Count() > 0; }

}  // namespace

bool TAIEngine::OptionActorsEnabled() { return UseOptionActors; }
// The switch is shared by all engines of the process, so a test that turns it on has to turn it
// off again.
void TAIEngine::SetOptionActorsForTest(bool On) { UseOptionActors = On; }

// ---- the rule lists ----------------------------------------------------------------------------

int32_t TAIEngine::PickVolunteers(int32_t C, int32_t M, int32_t Mo, const std::vector<int32_t>& Pool) {
  // The first rule that holds wins, so the order of the lines is part of the decision. C, M and Mo
  // are the conscript, money and morale levels.
  if (C >= 2 && Mo > 3 && Has(Pool, 5000)) return 5000;
  if (C >= 2 && C < 3 && M >= 2 && Has(Pool, 5001)) return 5001;
  if (C >= 1 && C < 2 && M >= 3 && Has(Pool, 5002)) return 5002;
  if (C < 1 && Mo >= 1 && M >= 4 && Has(Pool, 5003)) return 5003;
  if (C < 1 && Mo >= 1 && M >= 3 && Has(Pool, 5003)) return 5003;
  // From here on money and morale no longer count; the conscript level alone picks whatever the
  // pool still offers. With C 2, M 1 and Mo 3 none of the rules above holds and 5001 is taken
  // here. With C 5 and Mo 3 nothing is picked.
  if (C <= 1 && Has(Pool, 5002)) return 5002;
  if (C <= 2 && Has(Pool, 5001)) return 5001;
  if (C <= 4 && Has(Pool, 5000)) return 5000;
  return -1;
}

int32_t TAIEngine::PickConscription(int32_t C, int32_t Mo, const std::vector<int32_t>& Pool) {
  // A shortage of conscripts decides first: C 2 with Mo 1 gives 5004, C 1 with Mo 2 gives 5005.
  if (C >= 2 && C < 3 && Mo >= 1 && Has(Pool, 5004)) return 5004;
  if (C < 2 && Mo >= 2 && Has(Pool, 5005)) return 5005;
  // High morale allows conscription whatever the conscript level: C 4 with Mo 4 gives 5004, with
  // Mo 5 it gives 5005 if that is in the pool.
  if (Mo >= 5 && Has(Pool, 5005)) return 5005;
  if (Mo >= 4 && Has(Pool, 5004)) return 5004;
  return -1;
}

int32_t TAIEngine::PickWarBonds(int32_t M, int32_t V, const std::vector<int32_t>& Pool) {
  // A member missing from the pool lets the choice slide to the next line: at M 2 without 5009 the
  // result is 5010, provided the victory point level V is at least 1.
  if (M >= 3 && Has(Pool, 5008)) return 5008;
  if (M >= 2 && Has(Pool, 5009)) return 5009;
  if (M >= 1 && V >= 1 && Has(Pool, 5010)) return 5010;
  return -1;
}

int32_t TAIEngine::PickTaxes(int32_t M, int32_t Mo, const std::vector<int32_t>& Pool) {
  // The first three rules match one member to each money level below 4; from level 4 on no tax is
  // ever picked.
  if (M >= 3 && M < 4 && Mo >= 1 && Has(Pool, 5012)) return 5012;
  if (M == 2 && Mo >= 1 && Has(Pool, 5013)) return 5013;
  if (M < 2 && Mo >= 2 && Has(Pool, 5014)) return 5014;
  // Fallbacks for when the matching member is missing or morale is too low for it. M 1 with Mo 1
  // fails every rule down to the last one, which gives 5012 without asking for morale.
  if (M < 4 && Mo >= 2 && Has(Pool, 5013)) return 5013;
  if (M < 4 && Mo >= 2 && Has(Pool, 5014)) return 5014;
  if (M < 4 && Has(Pool, 5012)) return 5012;
  return -1;
}

double TAIEngine::InvestmentRoundsReal(int32_t MinLevel, int32_t MidAreas) {
  // Seven percent of level times areas: level 4 with 25 areas gives 7 rounds, level 3 with 10
  // areas gives 2.1. The fraction is kept because the caller hands it to RandomRound.
  return static_cast<double>(MinLevel) * MidAreas * 7.0 / 100.0;
}

bool TAIEngine::MayInvestAgain(int32_t Requested, int32_t Level) {
  // The first investment in an area is open at any level, the second needs level 3 and the third
  // level 4; with three requested the answer is no.
  return (Requested < 3 && Level >= 4) || (Requested < 2 && Level >= 3) || Requested == 0;
}

int32_t TAIEngine::CapitalMoveChance(double LocalRatio, bool HasStructure, bool Besieged) {
  // A capital whose local ratio is 0 is as endangered as can be: the chance is then certain.
  double D = LocalRatio > 0 ? 1.0 / LocalRatio : 1e6;
  if (!HasStructure) D += 1.0;
  if (Besieged) D += 0.5;
  // Only danger above a ratio of 1 to 1 counts. A ratio of 0.5 with a structure and no siege gives
  // (2 - 1) x 15 = 15 percent. A strong capital comes out negative: ratio 3 gives -10.
  return RoundInt((D - 1.0) * 15.0);
}

int32_t TAIEngine::PickCapitalTarget(const std::vector<double>& Ratios) {
  // The safest candidate is the one where the faction is strongest: the highest local ratio,
  // the earliest on ties.
  int32_t Best = Ratios.empty() ? -1 : 0;
  // No more than three are compared, because the result indexes the three members of
  // SetCapitalMove. An empty list gives -1, which the caller rules out beforehand.
  for (int32_t I = 1; I < static_cast<int32_t>(Ratios.size()) && I < 3; ++I)
    if (Ratios[static_cast<size_t>(I)] > Ratios[static_cast<size_t>(Best)]) Best = I;
  return Best;
}

bool TAIEngine::RecruitMinorityRoll(int32_t C, int32_t MoraleCost, int32_t Roll) {
  if (C >= 3) return false;
  // The dearer in morale, the rarer: a cost of 4 passes on rolls up to 25, a cost of 10 on rolls
  // up to 10. Without a morale cost the roll is not looked at.
  if (MoraleCost > 0 && 100.0 / MoraleCost < Roll) return false;
  return true;
}

// ---- drafting and finances ---------------------------------------------------------------------

bool TAIEngine::HandleDraftingOptions(TFaction& F) {
  // Being switched off reports true, the same as a run in which no request was refused.
  if (!UseOptionActors) return true;
  AILog({"Entering HandleDraftingOptions (_HDO_)"});
  StartTimer(aistep::StepTimerSlot);
  bool Result = true;
  try {
    int32_t C = GetConscriptLevel(F);
    const int32_t M = GetMoneyLevel(F);
    const int32_t Mo = GetMoraleLevel(F);
    const bool StartTurn = pGameSim && pGameSim->StartTurn == World().TurnNumber;
    // No volunteers are raised on the turn the game starts; conscription below has no such limit.
    if (!StartTurn && IsSetOpen(F, SetVolunteers)) {
      const int32_t A = PickVolunteers(C, M, Mo, InPool(F, SetVolunteers));
      if (A != -1) {
        AILog({"_HDO_ HandleDraftingOptions, Volunteers", A, "raised by", F.GetName()});
        Result = RequestActor(F, A);
        if (!Result && FullDebug) AILog({"_HDO_ HandleDraftingOptions, Erroneous logic for Actor", A});
      }
    }
    if (IsSetOpen(F, SetConscription)) {
      // The conscript level is worked out again because the volunteers just requested may have
      // changed it. The morale level is still the one from the start.
      C = GetConscriptLevel(F);
      const int32_t A = PickConscription(C, Mo, InPool(F, SetConscription));
      if (A != -1) {
        AILog({"_HDO_ HandleDraftingOptions, Conscription", A, "issued by", F.GetName()});
        Result = RequestActor(F, A);
        if (!Result && FullDebug) AILog({"_HDO_HandleDraftingOptions, Erroneous logic for Actor", A});
      }
    }
  } catch (const std::exception& E) {
    // An exception ends only this decision: it is logged, and requests already made stay in place.
    Log({"TAIEngine.HandleDraftingOptions", "Exception caught:", E.what()}, sevError, true, false, 0);
    return Result;
  }
  AILog({"Ended HandleDraftingOptions", aistep::ElapsedMs(), "ms"});
  return Result;
}

bool TAIEngine::HandleFinancialsOptions(TFaction& F) {
  if (!UseOptionActors) return true;
  AILog({"Entering HandleFinancialsOptions (_HFO_)"});
  StartTimer(aistep::StepTimerSlot);
  bool Result = true;
  try {
    const int32_t V = GetVPLevel(F);
    const int32_t M = GetMoneyLevel(F);
    const int32_t Mo = GetMoraleLevel(F);
    const bool StartTurn = pGameSim && pGameSim->StartTurn == World().TurnNumber;
    // Bonds, taxes and paper money are tried in that order, and Done stops at the first that is
    // granted. On the starting turn Done stays false, so all three may be requested together.
    bool Done = false;
    if (IsSetOpen(F, SetWarBonds)) {
      const int32_t A = PickWarBonds(M, V, InPool(F, SetWarBonds));
      if (A != -1) {
        AILog({"_HDO_ HandleFinancialsOptions, War Bonds", A, "issued by", F.GetName()});
        Result = RequestActor(F, A);
        Done = Result && !StartTurn;
        if (!Result && FullDebug) AILog({"_HDO_ HandleFinancialsOptions, Erroneous logic for Actor", A});
      }
    }
    // A refused bond request leaves Done false as well, so taxes are tried next, still with the
    // levels read at the start.
    if (!Done && IsSetOpen(F, SetTaxes)) {
      const int32_t A = PickTaxes(M, Mo, InPool(F, SetTaxes));
      if (A != -1) {
        AILog({"_HDO_ HandleFinancialsOptions, Taxes", A, "issued by", F.GetName()});
        Result = RequestActor(F, A);
        Done = Result && !StartTurn;
        if (!Result && FullDebug) AILog({"HandleFinancialsOptions, Erroneous logic for Actor", A});
      }
    }
    // The last resort: money has to be at level 1 or below, and morale must not be at 0.
    if (!Done && IsSetOpen(F, SetPaper) && M <= 1 && Mo >= 1) {
      AILog({"_HDO_ HandleFinancialsOptions, Paper Printing", 5011, "issued by", F.GetName()});
      Result = RequestActor(F, 5011);
      if (!Result && FullDebug) AILog({"HandleFinancialsOptions, Erroneous logic for Actor", 5011});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.HandleFinancialsOptions", "Exception caught:", E.what()}, sevError, true, false, 0);
    return Result;
  }
  AILog({"Ended HandleFinancialsOptions", aistep::ElapsedMs(), "ms"});
  return Result;
}

// ---- the economy --------------------------------------------------------------------------------

bool TAIEngine::HandleEconomicalOptions(TFaction& F) {
  if (!UseOptionActors) return true;
  // The investment actor gates the whole decision: without it in the pool the rail and river
  // requests below are not made either.
  if (!F.AnyActorPoolUsable({ActorInvest})) return true;
  AILog({"Entering HandleEconomicalOptions (_HEO_)"});
  StartTimer(aistep::StepTimerSlot);
  try {
    TWorld& W = World();
    int32_t Weight = 0;
    TRegion* Capital = F.GetCapital(Weight, true, true);
    // With no capital found this is false, which blocks both pool increases but not the
    // investments.
    const bool CapitalSafe = Capital && Capital->AILocalRatio > 1.0;
    if (F.AnyActorPoolUsable({ActorRailPool})) {
      const int32_t MW = GetMoneyLevel(F) + GetWSULevel(F);
      if (CapitalSafe && MW >= 5) {
        // The larger increase comes with plenty of stock, or at a sum of 5 or 6 when the faction
        // counts more rail regions than it has rail: 12 regions against 10 give 3, 10 against 10
        // give 1.
        const int32_t Amount = MW >= 7 || F.CountRailRegions() > F.GetRail() ? 3 : 1;
        F.ChangeSimpleActorRequest(ActorRailPool, Amount);
        AILog({"_HEO_", "Rail Pool increase (x10)", Amount});
      }
    }
    if (F.AnyActorPoolUsable({ActorRiverPool})) {
      // The sum is taken afresh, since a rail request just made may have lowered the levels.
      const int32_t MW = GetMoneyLevel(F) + GetWSULevel(F);
      if (CapitalSafe && MW >= 5) {
        const int32_t Amount = MW >= 7 ? 2 : 1;
        F.ChangeSimpleActorRequest(ActorRiverPool, Amount);
        AILog({"_HEO_", "River Pool increase (x10)", Amount});
      }
    }
    int32_t M = GetMoneyLevel(F), WL = GetWSULevel(F);
    // The list is filled on demand; if it is still empty afterwards there is nothing to invest in
    // and the decision ends here.
    if (F.MidAreas.Count() == 0) F.CalcMidAreaList();
    if (F.MidAreas.Count() == 0 || !::Areas) return true;
    TRandomBag Bag;
    for (int32_t I = 0; I < F.MidAreas.Count(); ++I) {
      TArea* A = ::Areas->Get(F.MidAreas.GetInt(I));
      if (!A) continue;
      // Investments are recorded per area, with the area's UID as text for the key; the drawing
      // loop below builds the same key.
      const std::string Key = std::to_string(A->UID);
      TComplexActor Rec;
      F.GetComplexActor(ActorInvest, Key, "NULL", Rec);
      // Investment requests never carry over from an earlier run.
      if (Rec.Count > 0) {
        Rec.Count = -1000;
        F.ChangeComplexActorBuilt(ActorInvest, Rec);
      }
      if (W.RegionCmns) {
        // Zero means not worked out yet. The result is stored as at least 1, so an area with no
        // units at all is not computed again.
        if (A->OwnPowLand == 0)
          A->OwnPowLand = std::max(1, W.RegionCmns->GetUnitsPowerInRegions(*A, F.UID, 0, 100, 75, 50, 25, 10));
        if (A->OppPowLand == 0)
          A->OppPowLand = std::max(1, W.RegionCmns->GetEnemyUnitsPowerInRegions(*A, F.UID, 0, 100, 75, 50, 25, 10));
      }
      // The ratio is capped at 5 so that one undefended area can't swamp the others, and the
      // divisor is kept at 1 or more for the case where no powers were computed.
      const double R = std::min(5.0, static_cast<double>(A->OwnPowLand) / std::max(1, A->OppPowLand));
      // Only areas where the faction is at least one and a half times as strong qualify: 30
      // against 20 does, 29 does not. The weight is city level times ratio, so an average of 4 at
      // ratio 2 enters with 8.
      if (R * 100.0 >= 150.0) {
        const double City = W.RegionCmns ? W.RegionCmns->GetAvgCityLevelInArea(F.UID, A->UID) : 0.0;
        Bag.Add(A->UID, RoundInt(City * R), false);
      }
    }
    if (Bag.Count() > 0) {
      // The scarcer of money and war supplies sets the number of rounds, counted over all middle
      // areas and not just those in the bag.
      const int32_t N = RandomRound(InvestmentRoundsReal(std::min(M, WL), F.MidAreas.Count()));
      for (int32_t I = 0; I < N; ++I) {
        const int32_t L = std::min(M, WL);
        // The draw leaves the area in the bag, so the same one can come up again; MayInvestAgain
        // then limits the repeats.
        TArea* A = ::Areas->Get(Bag.Draw(false, false));
        if (!A) continue;
        TComplexActor Rec;
        F.GetComplexActor(ActorInvest, std::to_string(A->UID), "NULL", Rec);
        // A refusal uses up the round, so fewer than N investments may result.
        if (!MayInvestAgain(Rec.Count, L)) continue;
        Rec.Count = 1;
        Rec.I3 = W.TurnNumber;
        F.ChangeComplexActorBuilt(ActorInvest, Rec);
        AILog({"_HEO_", "Investing in", A->Name});
        // Both levels are read again after each investment, so that the next round is judged by
        // what is left.
        M = GetMoneyLevel(F);
        WL = GetWSULevel(F);
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.HandleEconomicalOptions", "Exception caught:", E.what()}, sevError, true, false, 0);
    return true;
  }
  AILog({"Ended HandleEconomicalOptions", aistep::ElapsedMs(), "ms"});
  return true;
}

// ---- politics -----------------------------------------------------------------------------------

bool TAIEngine::HandlePoliticalOptions(TFaction& F) {
  if (!UseOptionActors) return true;
  AILog({"Entering HandlePoliticalOptions (_HPO_)"});
  StartTimer(aistep::StepTimerSlot);
  try {
    // 1. The capital moves away from danger.
    TRegion* Capital = F.GetCapitalRegion(false, false);
    std::vector<TRegion*> Candidates;
    // Candidates are fetched only while the set is open; otherwise the list stays empty and the
    // whole step is skipped.
    if (Capital && IsSetOpen(F, SetCapitalMove)) F.GetCapitalCandidates(3, Candidates);
    // Missing candidates are dropped here because their ratios are read without a check below.
    Candidates.erase(std::remove(Candidates.begin(), Candidates.end(), nullptr), Candidates.end());
    if (Capital && !Candidates.empty()) {
      const int32_t P = CapitalMoveChance(Capital->AILocalRatio, HasStructures(*Capital), Capital->Besieged);
      AILog({"_HPO_", P, "% to move Capital this turn"});
      // A roll at or below the chance moves the capital, so a chance of 15 lets rolls up to 15
      // through.
      if (Dice(100) > P) {
        AILog({"_HDO_ Capital won't be moved"});
      } else {
        AILog({"_HDO_ Capital should be moved"});
        std::vector<double> Ratios;
        for (TRegion* R : Candidates) Ratios.push_back(R->AILocalRatio);
        const int32_t I = PickCapitalTarget(Ratios);
        TRegion* T = Candidates[static_cast<size_t>(I)];
        // The gain has to be more than 0.5, or the move isn't worth it: from a ratio of 0.6 a
        // candidate at 1.0 is turned down, one at 1.2 is accepted.
        if (Capital->AILocalRatio + 0.5 >= T->AILocalRatio) {
          AILog({"_HDO_", T->UID, T->GetName(), "is the best candidate, but is not safe enough."});
        } else {
          AILog({"_HDO_ Moving Capital to", T->UID, T->GetName()});
          RequestActor(F, SetCapitalMove[static_cast<size_t>(I)]);
        }
      }
    }
    // 2. Foreign entry.
    const TFactionDef* Def = F.GetFactionDef();
    const int32_t Kind = Def ? Def->ForeignEntryKind : 0;
    if (Kind != 0 && F.AnyActorPoolUsable(SetForeignEntry)) {
      const int32_t Mo = GetMoraleLevel(F);
      const int32_t M = GetMoneyLevel(F);
      bool Skip = false;
      // The lowest integer marks that no margin was read, as for kind 2 without a strongest enemy
      // of kind 1; the step is then skipped below.
      int32_t Margin = INT32_MIN;
      auto Bounds = [&](TFaction& E) {
        const int32_t Stock = E.GetForeignEntry();
        // At either end of its range the stock rules the step out. Otherwise the margin is the
        // room up to the cap: a cap of 50 with a stock of 20 leaves 30.
        Skip = Stock == E.GetForeignEntryMin() || Stock == E.GetForeignEntryCap();
        Margin = E.GetForeignEntryCap() - Stock;
      };
      if (Kind == 1) {
        Bounds(F);
      } else if (Kind == 2) {
        // A faction of kind 2 has its decision measured by the enemy's stock, not by its own.
        TFaction* E = F.StrongestEnemy;
        if (E && E->GetFactionDef() && E->GetFactionDef()->ForeignEntryKind == 1) Bounds(*E);
      } else {
        Skip = true;
      }
      if (Margin == INT32_MIN) Skip = true;
      AILog({"_HDO_ Foreign Entry margin", Margin, "FE Roll activated", Skip ? "False" : "True"});
      if (!Skip) {
        TRandomBag Bag;
        TActorPoolRec P;
        if (F.AnyActorPoolUsable({5020})) {
          F.GetActorPool(5020, "NULL", P);
          // A morale cost is accepted only from morale level 4 on, and the margin must cover half
          // of Param2: a value of 10 needs a margin of 5.
          if ((P.Cost[astMorale] <= 0 || Mo > 3) && Margin >= P.Param2 / 2) {
            Bag.Add(5020, 1, false);
            AILog({"_HDO_ Applying Foreign Pressure is considered", 5020});
          }
        }
        for (int32_t A : {5021, 5022}) {
          if (!F.AnyActorPoolUsable({A})) continue;
          F.GetActorPool(A, "NULL", P);
          // Unlike 5020 these two don't depend on the margin, only on whether the faction can bear
          // their money and morale costs.
          if ((P.Cost[astMoney] <= 0 || M >= 3) && (P.Cost[astMorale] <= 0 || Mo > 3)) {
            Bag.Add(A, 1, false);
            AILog({A == 5021 ? "_HDO_ Using a commercial agreement is considered"
                             : "_HDO_ Using a territorial agreement is considered",
                   A});
          }
        }
        // With more than 20 of margin left only rolls up to 10 go ahead; at 20 or less an
        // available option is used without a roll.
        if (Bag.Count() == 0 || (Margin > 20 && Dice(100) > 10)) {
          AILog({"_HDO_ No Foreign Entry option used this turn"});
        } else {
          // All options were added with weight 1, so none is preferred.
          const int32_t A = Bag.Draw(false, false);
          AILog({"_HDO_ Triggering Foreign Entry", A});
          RequestActor(F, A);
        }
      }
    }
    // 3. Prisoner exchange.
    if (IsSetOpen(F, SetPrisoners)) {
      AILog({"_HPO_", 25, "% to exchange prisoners this turn"});
      if (Dice(100) > 25) {
        AILog({"_HDO_ no exchange"});
      } else {
        AILog({"_HDO_ Exchange initiated"});
        RequestActor(F, 5023);
      }
    }
    // 4. Minority change of policy.
    if (IsSetOpen(F, SetMinorityPolicy)) {
      TActorPoolRec P;
      F.GetActorPool(5024, "NULL", P);
      // The change of policy is made only when it costs no morale; there is no roll.
      if (P.Cost[astMorale] > 0) {
        AILog({"_HDO_ Minority Change of Policy won't be done"});
      } else {
        AILog({"_HDO_ Minority Change of Policy is triggered"});
        RequestActor(F, 5024);
      }
    }
    // 5. Recruit a minority.
    if (IsSetOpen(F, SetRecruitMinority)) {
      TActorPoolRec P;
      F.GetActorPool(5007, "NULL", P);
      const int32_t C = GetConscriptLevel(F);
      const int32_t K = P.Cost[astMorale];
      // The die is rolled only when the outcome depends on it. In the other cases
      // RecruitMinorityRoll decides without looking at the roll, and 1 merely fills the place.
      const int32_t Roll = C < 3 && K > 0 ? Dice(100) : 1;
      if (!RecruitMinorityRoll(C, K, Roll)) {
        AILog({"_HDO_ Recruit Minority  won't be done"});
      } else {
        AILog({"_HDO_ Recruit Minority triggered"});
        RequestActor(F, 5007);
      }
    }
  } catch (const std::exception& E) {
    // Steps after the one that failed are not played, yet the result is still true.
    Log({"TAIEngine.HandlePoliticalOptions", "Exception caught:", E.what()}, sevError, true, false, 0);
    return true;
  }
  AILog({"Ended HandlePoliticalOptions", aistep::ElapsedMs(), "ms"});
  return true;
}
