// The computer factions' purchases on production turns: replacements for the elements their
// units lack (complex actor 5100, named by replacement entry and model family), and new units
// (the unit definition's UID as a simple actor), drawn by region from the force pool or by the
// AI pool ratios. The turn host carries the requests out; here they are only asked for, and
// only for actors the faction's pool offers, so that the merge of the orders keeps them.
#include <algorithm>
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "core/ZuProcUtils.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UEcoModule.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/URequestUnitsHold.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

using namespace aihelp;

namespace {

constexpr int32_t ReplacementActor = 5100;
constexpr int32_t UnlimitedPool = 999;
constexpr int32_t MaxCopies = 255;
// Replacement shares of the needs, in percent.
constexpr int32_t StartTurnShare = 4, EveTurnShare = 7, LaterShare = 10, LineShare = 15;
constexpr int32_t HeavyAfterPurchases = 12, LevelsEvery = 5;
// A capital whose local ratio is at most this (percent) and is not besieged means danger.
constexpr double DangerRatio = 150 / 100.0;
constexpr int32_t FamLeader = 0, FamGHQ = 11, FamHQDiv = 12, FamLineInf = 23, FamMilitia = 42, FamHvyArt = 64;
constexpr int32_t FamilyCount = 200;
// Pool ratios above this (percent of the default 100) are read as this.
constexpr int32_t MaxPoolRatio = 1000;

bool IsHeavyFamily(int32_t F) {
  switch (F) {
    case 63: case 64: case 92: case 93: case 96: case 98: case 99: case 100: return true;
    default: return false;
  }
}

bool AnyPositive(const TAssetVector& V) {
  for (int32_t X : V.Items)
    if (X > 0) return true;
  return false;
}

TAssetVector Sum(const TAssetVector& A, const TAssetVector& B) {
  TAssetVector R{};
  for (size_t S = 0; S < R.Items.size(); ++S) R[S] = Clamp32(static_cast<int64_t>(A[S]) + B[S]);
  return R;
}

// The unit definition of a pool key; nil (with a line) for a key that names none.
const TUnitDef* UnitDefOf(int32_t UID) {
  if (!ListUnitDefs || UID < 0 || UID >= ListUnitDefs->Count()) return nullptr;
  return ListUnitDefs->Get(UID);
}

// The definition's build area (Area, else AltArea); nil when it has none or names none.
const TArea* BuildAreaOf(const TUnitDef& D) {
  const int32_t A = D.Area != -1 ? D.Area : D.AltArea;
  if (A < 0 || !Areas || A >= Areas->Count()) return nullptr;
  return Areas->Get(A);
}

bool BuildAreaBlocked(const TWorld& W, const TUnitDef& D) {
  const TArea* A = BuildAreaOf(D);
  return A && W.RegionCmns && W.RegionCmns->AllRegionsBlocked(*A);
}

bool OffersActor(const TFaction& F, int32_t ActorUID) {
  TIntList Pools;
  F.GetActorPoolIndexes(ActorUID, Pools);
  return Pools.Count() > 0;
}

// A pool ratio read as 0..MaxPoolRatio; one outside gets a line.
int32_t SaneRatio(int32_t Key, int32_t R) {
  if (R > 0 && R <= MaxPoolRatio) return R;
  const int32_t S = std::clamp(R, 0, MaxPoolRatio);
  TAIEngine::AILog({"_BNU", "Pool ratio of", Key, "is", R, "read as", S});
  return S;
}

}  // namespace

// ---- shared ------------------------------------------------------------------------------------

namespace {

struct TLevels {
  int32_t M = 0, W = 0, C = 0;
};

// Off a production turn a purchase step buys nothing: it only closes its log with Ended.
bool EndedOffProductionTurn(const TWorld& W, const char* Ended) {
  if (IsProductionTurnNumber(W.TurnNumber)) return false;
  TAIEngine::AILog({Ended, aistep::ElapsedMs(), "ms"});
  return true;
}

// The money, war supply and conscript levels, read again as the purchases spend. Cities: the
// sum of the faction's city levels, taken at the first reading (-1 before it): a purchase step
// changes no city.
TLevels ReadLevels(TAIEngine& E, TFaction& F, int32_t& Cities) {
  if (Cities < 0) Cities = E.CityLevels(F);
  return {E.GetMoneyLevel(F, Cities), E.GetWSULevel(F, Cities), E.GetConscriptLevel(F, Cities)};
}

// The definition's price (Price), when it has one, fits in Budget (when given) and the faction
// can pay it beside every asset of its earlier requests, so that nothing is asked for twice
// over; a definition without price gets a line.
bool PayablePrice(TFaction& F, int32_t UID, const TUnitDef& D, const TDoubleList* Budget, TAssetVector& Price) {
  Price = TAssetVector{};
  F.GetUnitDefCost(UID, Price);
  if (!AnyPositive(Price)) {
    TAIEngine::AILog({"_BNU", "No price for", D.Name});
    return false;
  }
  if (Budget && !CoversAssets(*Budget, Price)) return false;
  std::vector<int32_t> Counts;
  TAssetVector Requested{};
  F.GetRequestedActorsCosts(Counts, Requested);
  return F.CanPayAssets(Sum(Price, Requested), 0);
}

// One more unit of the definition asked of the host.
void RequestUnit(TFaction& F, int32_t UID, const TUnitDef& D) {
  F.ChangeSimpleActorRequest(UID, 1);
  TAIEngine::AILog({"_BNU", "Buying Unit", D.Name});
}

}  // namespace

static bool InDanger(TAIEngine& E, TFaction& F, const TWorld& W) {
  (void)E;
  if (W.GetStartTurn() == W.TurnNumber) return true;
  const TRegionDefs* Map = GetRegionDefs();
  for (int32_t I = 0; I < F.Capitals.Count(); ++I) {
    const int32_t UID = F.Capitals.Keys.GetInt(I);
    // A capital outside the map has no view to read.
    if (!Map || UID < 0 || UID >= Map->Count()) continue;
    TRegion* R = F.Regions.Fetch(UID, true);
    if (R && R->AILocalRatio <= DangerRatio && !R->IsBesieged(false)) return true;
  }
  return false;
}

// ---- replacements ------------------------------------------------------------------------------

bool TAIEngine::BuildReplacements(TFaction& F) {
  StartTimer(aistep::StepTimerSlot);
  AILog({"Entering BuildReplacements (_RPL_)"});
  try {
    TWorld& W = World();
    if (EndedOffProductionTurn(W, "Ended BuildReplacements")) return true;
    if (!OffersActor(F, ReplacementActor)) {
      AILog({"RPL", "No replacement (actor 5100) in the pool of", F.GetName()});
      AILog({"Ended BuildReplacements", aistep::ElapsedMs(), "ms"});
      return true;
    }
    // From here on only the requests change (no unit, stack or view is made, moved or freed, and
    // the counts and needs below only read the units): the cost of the requests reads them once.
    TRequestUnitsHold Units(F);
    const bool Levels = rulEconomyMode <= 1;
    TLevels L;
    int32_t Cities = -1;
    if (Levels) L = ReadLevels(*this, F, Cities);
    // The count of unit types builds the unit list first.
    F.RecountUnitTypes();
    F.CalcRemplNeeds();
    TRandomBag Bag;
    const int32_t Cells = F.CountRemplSlots(false);
    const int32_t Turn = W.TurnNumber, Start = W.GetStartTurn();
    for (int32_t I = 0; I < Cells; ++I) {
      std::string K;
      int32_t Fam = 0, N = 0;
      F.GetRemplEntry(I, K, Fam, N, false);
      if (K.empty() || !F.IsNativeTag(K)) continue;
      const int64_t H = F.GetRemplNumber(K, Fam, true);
      int64_t Want;
      if (Turn == Start)
        Want = std::max(RoundInt(N * StartTurnShare / 100.0), 0) - H;
      else if (Start == Turn + 1)
        Want = std::max(RoundInt(N * EveTurnShare / 100.0), 1) - H;
      else
        Want = std::max(RoundInt(N * ((Fam == FamLineInf || Fam == FamMilitia) ? LineShare : LaterShare) / 100.0), 1) - H;
      if (Want > 0) Bag.Add(I, static_cast<double>(std::min<int64_t>(MaxCopies, Want)), false);
    }
    int32_t Purchases = 0;
    while (Bag.Count() > 0) {
      const int32_t Cell = Bag.Draw(true, false);
      std::string K;
      int32_t Fam = 0, N = 0;
      F.GetRemplEntry(Cell, K, Fam, N, false);
      AILog({"RPL", "Picked", GetFamilyName(Fam)});
      if (Levels) {
        if (Purchases > HeavyAfterPurchases && IsHeavyFamily(Fam) && !(L.M >= 2 && L.W >= 2)) continue;
        if ((Fam == FamHQDiv || Fam == FamHvyArt || Fam == 75 || Fam == 76) && !(L.M > 3)) continue;
        if (!(L.M >= 2 && L.C >= 1 && L.W >= 1)) continue;
      } else {
        TAssetVector Price{};
        F.GetRemplCost(K, Fam, false, Price);
        if (!CoversAssets(MilitaryStocks, Price)) continue;
        SpendFromBudget(MilitaryStocks, Price);
      }
      ++Purchases;
      if (Levels && Purchases % LevelsEvery == 0) L = ReadLevels(*this, F, Cities);
      TComplexActor A;
      F.GetComplexActor(ReplacementActor, K, IntToText(Fam), A);
      // One more requested: the record carries the change, not the total.
      A.Count = 1;
      A.I2 = 0;
      F.ChangeComplexActorBuilt(ReplacementActor, A);
      AILog({"RPL", "Buying a replacement for", GetFamilyName(Fam)});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.BuildReplacements", "Exception caught:", E.what()}, sevError, true, false, 0);
    return true;
  }
  AILog({"Ended BuildReplacements", aistep::ElapsedMs(), "ms"});
  return true;
}

// ---- new units ---------------------------------------------------------------------------------

int32_t TAIEngine::RegionalPurchaseCount(int32_t VPGain, bool AtWar, int64_t SumAvail, int64_t SumHave) {
  int64_t N = static_cast<int64_t>(VPGain) + 2;
  N = AtWar ? RoundInt(static_cast<double>(N) * 300 / 100) : RoundInt(static_cast<double>(N) * 25 / 100);
  if (N <= 0) return 0;
  // With nothing owned, asked for or limited in the pool the share is taken as whole: the
  // unlimited definitions still fill the bag.
  const double Share = SumAvail + SumHave > 0 ? static_cast<double>(SumAvail) / static_cast<double>(SumAvail + SumHave) : 1.0;
  return std::max(RoundInt(static_cast<double>(N) * Share), 5);
}

int32_t TAIEngine::PoolRatioCoefficient(int32_t Family, int32_t Ratio, int32_t Expected, int32_t OnMap, int32_t WSULevel,
                                        int32_t ConscriptLevel, bool Danger) {
  double K = Ratio;
  if (Expected > 0) {
    if (OnMap == 0) {
      K = RoundInt(K * 1000 / 100);
    } else {
      const double Q = static_cast<double>(OnMap) / Expected;
      if (Q <= 0.2) K = RoundInt(K * 500 / 100);
      else if (Q <= 0.5) K = RoundInt(K * 250 / 100);
      else if (Q >= 2.5) K = RoundInt(K * 40 / 100);
      else if (Q >= 1.5) K = RoundInt(K * 75 / 100);
    }
  }
  if (WSULevel >= 4 && IsHeavyFamily(Family)) K = RoundInt(K * 200 / 100);
  if (ConscriptLevel >= 4 && Family == FamMilitia) K = RoundInt(K * 200 / 100);
  if (Danger) {
    if (Family == FamMilitia) K = RoundInt(K * 800 / 100);
    else if (Family == FamLineInf) K = RoundInt(K * 500 / 100);
  }
  return static_cast<int32_t>(std::min<double>(MaxCopies, K));
}

bool TAIEngine::BuildNewUnits(TFaction& F) { return rulRegionalBuild ? BuildNewUnitsRegional(F) : BuildNewUnitsByRatios(F); }

bool TAIEngine::BuildNewUnitsRegional(TFaction& F) {
  StartTimer(aistep::StepTimerSlot);
  AILog({"Entering BuildNewUnits (_BNU_)"});
  try {
    TWorld& W = World();
    if (EndedOffProductionTurn(W, "Ended BuildNewUnits, not a production turn")) return true;
    const int32_t WSU = GetWSULevel(F);
    const bool Danger = InDanger(*this, F, W);
    int64_t SumAvail = 0, SumHave = 0;
    TRandomBag Bag;
    for (int32_t I = 0; I < F.UnitPools.Count(); ++I) {
      const int32_t UID = F.UnitPools.Keys.GetInt(I);
      const TUnitDef* D = UnitDefOf(UID);
      if (!D) {
        AILog({"_BNU", "Pool entry names no unit definition:", UID});
        continue;
      }
      const int32_t Have = F.GetUnitTypeCount(UID, false), Asked = F.GetSimpleActorRequest(UID);
      const int32_t Pool = F.GetUnitPoolSize(UID);
      const int64_t Avail = Pool == UnlimitedPool ? Pool : std::max<int64_t>(0, static_cast<int64_t>(Pool) - Have - Asked);
      SumAvail += Pool == UnlimitedPool ? static_cast<int64_t>(Have) + Asked : Avail;
      SumHave += static_cast<int64_t>(Have) + Asked;
      if (Avail == 0) continue;
      double Weight = static_cast<double>(F.AIBuildList.ContainsKey(UID) ? SaneRatio(UID, F.AIBuildList.GetValue(UID)) : 100) * Avail;
      const TModel* Second = D->GetSecondModel();
      if (D->GetModelKind() == 2 && Second && static_cast<int64_t>(Second->Cost[astSteel]) + Second->Cost[astWSU] > 0) {
        if (WSU > 4) Weight = RoundInt(Weight * 200 / 100);
        else if (WSU <= 2) Weight = RoundInt(Weight / 200 * 100);
      }
      if (Danger && Second) {
        if (Second->Family == FamMilitia) Weight = RoundInt(Weight * 800 / 100);
        else if (Second->Family == FamLineInf) Weight = RoundInt(Weight * 500 / 100);
      }
      Bag.Add(UID, RandomRound(Weight / 100), true);
    }
    int32_t N = RegionalPurchaseCount(F.CalcVPGain(), F.IsAtWar(), SumAvail, SumHave);
    int32_t Bought = 0;
    // From here on only the requests change (no unit, stack or view is made, moved or freed):
    // the cost of the requests reads the units once.
    TRequestUnitsHold Units(F);
    while (Bag.Count() > 0 && N >= 1) {
      const int32_t UID = Bag.Draw(true, false);
      --N;
      const TUnitDef* D = UnitDefOf(UID);
      const int32_t Have = F.GetUnitTypeCount(UID, false), Asked = F.GetSimpleActorRequest(UID);
      const int32_t Pool = F.GetUnitPoolSize(UID);
      if (Pool != UnlimitedPool && static_cast<int64_t>(Pool) - Have - Asked < 1) continue;
      if (BuildAreaBlocked(W, *D)) continue;
      if (!OffersActor(F, UID)) {
        AILog({"_BNU", "Not offered by the actor pool:", D->Name});
        continue;
      }
      const bool Market = rulEconomyMode >= 2;
      TAssetVector Price{};
      if (!PayablePrice(F, UID, *D, Market ? &MilitaryStocks : nullptr, Price)) continue;
      // The budget pays only for what is bought.
      if (Market) SpendFromBudget(MilitaryStocks, Price);
      RequestUnit(F, UID, *D);
      ++Bought;
    }
    AILog({"Ended BuildNewUnits", "Bought:", Bought, aistep::ElapsedMs(), "ms"});
  } catch (const std::exception& E) {
    Log({"TAIEngine.BuildNewUnits", "Exception caught:", E.what()}, sevError, true, false, 0);
  }
  return true;
}

bool TAIEngine::BuildNewUnitsByRatios(TFaction& F) {
  try {
    if (F.AIBuildList.Count() == 0) {
      AILog({"BuildNewUnits not possible, no Pool Ratios set (_BNU_)"});
      return true;
    }
    StartTimer(aistep::StepTimerSlot);
    AILog({"Entering BuildNewUnits (_BNU_)"});
    TWorld& W = World();
    if (EndedOffProductionTurn(W, "Ended BuildNewUnits")) return true;
    TLevels L;
    int32_t Cities = -1;
    {
      // The three levels read the same units.
      TRequestUnitsHold Units(F);
      L = ReadLevels(*this, F, Cities);
    }
    if (F.MidAreas.Count() == 0) F.CalcMidAreaList();
    if (F.MidAreas.Count() == 0) return true;
    const int32_t Rounds = F.MidAreas.Count() * 5 + 10;
    const bool Danger = InDanger(*this, F, W);
    const int64_t E = static_cast<int64_t>(F.CountLandElements(true)) + F.CountNavalElements(true);
    int64_t RatioSum = 0;
    for (int32_t I = 0; I < F.AIBuildList.Count(); ++I) RatioSum += std::clamp(F.AIBuildList.IntValues.GetInt(I), 0, MaxPoolRatio);
    const double Norm = 100.0 / static_cast<double>(std::max<int64_t>(RatioSum, 1));
    TRandomBag Families;
    for (int32_t I = 0; I < F.AIBuildList.Count(); ++I) {
      const int32_t Fam = F.AIBuildList.Keys.GetInt(I);
      if (Fam < 0 || Fam >= FamilyCount) {
        AILog({"_BNU", "Pool ratio of an unknown family:", Fam});
        continue;
      }
      const int32_t R = SaneRatio(Fam, F.AIBuildList.IntValues.GetInt(I));
      const int32_t X = RoundInt(R * static_cast<double>(E) / 100.0 * Norm);
      TCodeSet Set;
      Set.set(static_cast<size_t>(Fam));
      const int32_t O = F.CountGroupElements(Set);
      const int32_t K = PoolRatioCoefficient(Fam, R, X, O, L.W, L.C, Danger);
      AILog({"_BNU", "Adjusted Coefficient for family", GetFamilyName(Fam), K, "[Expected:", X,
             ", On Map:", O, "]"});
      Families.Add(Fam, static_cast<double>(K), false);
    }
    int32_t Bought = 0;
    TRandomBag Defs;
    // From here on only the requests change (no unit, stack or view is made, moved or freed):
    // the cost of the requests reads the units once.
    TRequestUnitsHold Units(F);
    for (int32_t Round = 0; Round < Rounds && Families.Count() > 0; ++Round) {
      const int32_t Fam = Families.Draw(true, false);
      bool Gate = true;
      switch (Fam) {
        case FamLeader: case FamGHQ: Gate = L.M >= 2; break;
        case FamHQDiv: Gate = !rulCombi; break;
        case 22: case 23: case 32: case 33: case 34: case 42: case 52: case 53: Gate = L.C >= 1; break;
        case 62: case 63: Gate = L.W >= 1; break;
        case 64: Gate = L.W >= 2; break;
        case 72: case 73: case 74: case 75: case 76: Gate = L.M >= 1 && L.W >= 1; break;
        case 92: case 96: Gate = L.M >= 2 && L.W >= 2; break;
        case 93: case 94: case 95: case 97: case 99: case 100: Gate = L.M >= 2 && L.W >= 1; break;
        default: break;
      }
      if (!Gate) continue;
      AILog({"_BNU", "Picked family", GetFamilyName(Fam)});
      Defs.Clear();
      for (int32_t U = 0; ListUnitDefs && U < ListUnitDefs->Count(); ++U) {
        const TUnitDef* D = ListUnitDefs->Get(U);
        const TModel* First = D ? D->GetFirstModel() : nullptr;
        if (!First || First->Family != Fam) continue;
        const int64_t Avail = std::max<int64_t>(0, static_cast<int64_t>(F.GetUnitPoolSize(U)) - F.GetUnitTypeCount(U, false) -
                                                       F.GetSimpleActorRequest(U));
        if (Avail < 1) continue;
        const TArea* A = BuildAreaOf(*D);
        if (A) {
          bool Mid = F.MidAreas.Contains(A->UID, false);
          for (int32_t S = 0; !Mid && S < A->SubAreas.Count(); ++S) Mid = F.MidAreas.Contains(A->SubAreas.GetInt(S), false);
          if (!Mid) continue;
          if (W.RegionCmns && W.RegionCmns->AllRegionsBlocked(*A)) continue;
        }
        if (!OffersActor(F, U)) continue;
        const double Ratio = A ? A->LandRatio : 1.0;
        double Weight;
        if (A && F.HasCapitalIn(*A))
          Weight = (Ratio <= 0.5 || Danger) ? std::min<double>(Avail * 1000 / 100.0, MaxCopies)
                                            : std::min<double>(Avail * 300 / 100.0, MaxCopies);
        else if (A)
          Weight = (Ratio > 0.5 && Ratio < 2.5) ? std::min<double>(Avail * 300 / 100.0, MaxCopies)
                                                : std::min<double>(MaxCopies, static_cast<double>(Avail));
        else
          Weight = std::min<double>(Avail * 30 / 100.0, MaxCopies);
        Defs.Add(U, Weight, false);
      }
      if (Defs.Count() == 0) continue;
      const int32_t UID = Defs.Draw(true, true);
      const TUnitDef* D = ListUnitDefs->Get(UID);
      TAssetVector Price{};
      if (!PayablePrice(F, UID, *D, nullptr, Price)) continue;
      RequestUnit(F, UID, *D);
      if (Bought % LevelsEvery == 0) L = ReadLevels(*this, F, Cities);
      ++Bought;
    }
    AILog({"Ended BuildNewUnits", "Bought:", Bought, aistep::ElapsedMs(), "ms"});
  } catch (const std::exception& E) {
    Log({"TAIEngine.BuildNewUnits", "Exception caught:", E.what()}, sevError, true, false, 0);
  }
  return true;
}
