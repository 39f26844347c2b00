// The purchases of the game-actor phase that are not historical options: reinforcements
// (new units placed by their definitions' placement rules), replacements, loyalty and
// economic programmes in an area, rail and river transport points.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobTypes.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/UGameEvent.h"
#include "factions/UScriptLink.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostActors.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace hostactors {

namespace {

// Points added per purchase: three rail purchases add 30 to the rail points, three river purchases
// add 15 to the river points.
constexpr int32_t RailPoints = 10, RiverPoints = 5;
// Least allied control a region needs before a loyalty programme touches it; at 50 it is passed
// over and costs no VP.
constexpr int32_t LoyaltyControl = 51;
// A stock step count beyond this leaves every compounded chance at its floor.
constexpr int32_t MaxStockSteps = 2000;

// Replacements and economic programmes treat an all-zero cost as nothing on offer and cancel the
// request, so neither is handed out free.
bool AllZero(const TAssetVector& C) {
  return std::all_of(C.Items.begin(), C.Items.end(), [](int32_t V) { return V == 0; });
}

bool AnyNegative(const TAssetVector& C) {
  return std::any_of(C.Items.begin(), C.Items.end(), [](int32_t V) { return V < 0; });
}

// Walks the requests from the last pair to the first; Act sees the pairs of UIDs Lo..Hi.
template <typename TAct>
void WalkRequests(TFaction& F, int32_t Lo, int32_t Hi, TAct Act) {
  // Walking backwards keeps the indices still to be visited valid when Act cancels the entry it
  // was given.
  for (int32_t I = F.ActorRequests.Count() - 1; I >= 0; --I) {
    // Act may have shortened the list by more than one entry, so the index is pulled back to the
    // last one before it is used.
    if (I >= F.ActorRequests.Count()) I = F.ActorRequests.Count() - 1;
    if (I < 0) break;
    const int32_t UID = F.ActorRequests.Keys.GetInt(I);
    if (UID < Lo || UID > Hi) continue;
    // A copy, because Act goes on using the text after changing or cancelling the entry it came
    // from.
    const std::string Text = F.ActorRequests.Values[I];
    // False from Act ends the whole walk, not just this request; the remaining pairs stay as they
    // are.
    if (!Act(UID, Text)) break;
  }
}

// The first test of an area request; false when the request was cancelled.
bool AreaRequestHolds(TWorld& W, TFaction& F, const std::string& Segment, int32_t UID, const std::string& Text,
                      const TComplexActor& R, int32_t& Area) {
  Area = StrToIntSafe(R.S1, true, 0);
  if (!IsKnownArea(Area)) {
    LogErroneous(Segment, UID, F);
    CancelComplex(F, UID, Text);
    return false;
  }
  // An area without city levels for this faction is cancelled without an error log, unlike an
  // unknown area or a count of zero or less. The null test also lets callers dereference
  // RegionCmns once this function has returned true.
  if (!W.RegionCmns || W.RegionCmns->GetCityLevelsSumInArea(F.UID, Area, true) == 0) {
    CancelComplex(F, UID, Text);
    return false;
  }
  if (R.Count <= 0) {
    LogErroneous(Segment, UID, F);
    CancelComplex(F, UID, Text);
    return false;
  }
  return true;
}

// Rebuilds the request from its text with Count replaced by a change and I2 cleared.
// ReplacementsSegment passes -1 to book one built replacement against the request.
TComplexActor WithCount(const std::string& Text, int32_t Count) {
  TComplexActor R;
  TFaction::StrToComplexActor(Text, R);
  R.Count = Count;
  R.I2 = 0;
  return R;
}

}  // namespace

// ---- Replacements ------------------------------------------------------------------------------

void ReplacementsSegment(TActorTurn&, TFaction& F) {
  WalkRequests(F, 5100, 5100, [&F](int32_t UID, const std::string& Text) {
    TComplexActor R;
    TFaction::StrToComplexActor(Text, R);
    const int32_t Family = StrToIntSafe(R.S2, true, 0);
    // A family outside the pools' range is no request the pools can serve.
    if (R.Count <= 0 || Family < 0 || Family > 199) {
      LogErroneous("Replacements Segment", UID, F);
      CancelComplex(F, UID, Text);
      return true;
    }
    // The gap between the two counters, the second of which grows by one with each purchase below.
    // With 12 against 9 and a request for 5, N is min(3, 5) = 3. The subtraction is done in 64
    // bits so that it cannot overflow.
    const int64_t Missing = static_cast<int64_t>(F.GetRemplNumber(R.S1, Family, false)) -
                            F.GetRemplNumber(R.S1, Family, true);
    const int64_t N = std::min<int64_t>(Missing, R.Count);
    if (N <= 0) {
      CancelComplex(F, UID, Text);
      return true;
    }
    TAssetVector Cost{};
    F.GetRemplCost(R.S1, Family, false, Cost);
    if (AllZero(Cost) || AnyNegative(Cost)) {
      CancelComplex(F, UID, Text);
      return true;
    }
    for (int64_t K = 0; K < N; ++K) {
      // Each replacement is paid for separately, so when the assets run out midway the ones
      // already bought stay and only the rest of the request is cancelled.
      if (!F.CanPayAssets(Cost, 0)) {
        CancelComplex(F, UID, Text);
        break;
      }
      F.PayAssets(Cost, 0);
      F.ChangeComplexActorBuilt(UID, WithCount(Text, -1));
      F.ChangeRemplNumber(R.S1, Family, true, 1);
    }
    return true;
  });
}

// ---- Loyalties ---------------------------------------------------------------------------------

void LoyaltiesSegment(TActorTurn& T, TFaction& F) {
  WalkRequests(F, 5101, 5101, [&T, &F](int32_t UID, const std::string& Text) {
    TComplexActor R;
    TFaction::StrToComplexActor(Text, R);
    int32_t Area = -1;
    if (!AreaRequestHolds(T.World, F, "Loyalties Segment", UID, Text, R, Area)) return true;
    if (R.Count != 1 && R.Count != 2) return true;
    TRegionCmns& Cmns = *T.World.RegionCmns;
    const TArea* A = Areas->Get(Area);
    for (int32_t K = 0; K < A->GetRegionCount(); ++K) {
      const int32_t Region = A->GetRegion(K);
      // The bounds test must come before Cmns.Get below, which is called with this same index.
      if (Region < 0 || Region >= Cmns.Count()) continue;
      TRegion* V = F.Regions.Fetch(Region, true);
      if (!V || V->GetAlliedControl() < LoyaltyControl) continue;
      const int32_t Loyalty = V->GetLoyalty();
      const int32_t Step = R.Count;
      // Pulls extreme loyalties towards the middle. Step 1 raises values below 15 and lowers those
      // above 85, by 1; step 2 does so below 30 and above 70, by 2. A loyalty of 20 therefore
      // moves only under step 2.
      if (Loyalty < 15 * Step) Cmns.ChangeLoyalty(&F, Region, Step, false);
      else if (Loyalty > 100 - 15 * Step) Cmns.ChangeLoyalty(&F, Region, -Step, false);
      // The VP price is due for every region that passed the control test, even if its loyalty lay
      // in the middle band and did not move. A region worth 3 VP costs 6 at step 2.
      const int32_t VP = Cmns.Get(Region)->VP;
      if (VP > 0) F.SetVP(Clamp32(static_cast<int64_t>(F.GetVP()) - static_cast<int64_t>(VP) * Step));
    }
    return true;
  });
}

// ---- Reinforcements ----------------------------------------------------------------------------

void ReinforcementsSegment(TActorTurn& T, TFaction& F) {
  std::vector<int32_t> Arrivals;
  std::vector<std::string> Texts;
  TGroup* Current = nullptr;
  TRandomBag Bag;
  const int32_t DefCount = ListUnitDefs ? ListUnitDefs->Count() : 0;
  // Without a definition list the upper bound is -1, so no UID matches and the bag stays empty.
  WalkRequests(F, 0, DefCount - 1, [&F, &Bag](int32_t UID, const std::string& Text) {
    const int32_t Count = RequestCount(Text);
    if (Count <= 0) {
      LogErroneous("Reinforcements Segment", UID, F);
      CancelSimple(F, UID);
    } else {
      Bag.Add(UID, static_cast<double>(Count), false);
    }
    return true;
  });
  while (Bag.Count() > 0) {
    // Drawing from the bag settles which unit type spends the shared assets first. Removing the
    // UID at once means each type is handled a single time and the loop ends.
    const int32_t UID = Bag.Draw(false, false);
    Bag.Remove(UID, true);
    const TUnitDef* D = ListUnitDefs->Get(UID);
    const int32_t Requested = F.GetSimpleActorRequest(UID);
    // The pool size limits how many units of a type may exist. With a pool of 6, 4 units present
    // and 5 requested, N is 2. If the pool is already overfull, Room is negative and N becomes 0,
    // which cancels the request.
    const int64_t Room = static_cast<int64_t>(F.GetUnitPoolSize(UID)) - F.GetUnitTypeCount(UID, false);
    const int64_t N = std::max<int64_t>(0, std::min<int64_t>(Requested, Room));
    if (N == 0) {
      CancelSimple(F, UID);
      continue;
    }
    if (!D || !D->GetFirstModel()) {
      HostLog({"THost.CheckGameActorsTransaction", "UnitDef", UID, D ? D->Name : std::string(), "has no model."},
              sevWarning);
      CancelSimple(F, UID);
      continue;
    }
    const int32_t Area = D->Area;
    if (Area == -1) {
      if (FullDebug)
        HostLog({"THost.CheckGameActorsTransaction", "UnitDef", UID, D->Name, "has no Area specified."}, sevWarning);
      CancelSimple(F, UID);
      continue;
    }
    TAssetVector Cost{};
    F.GetUnitDefCost(UID, Cost);
    if (AnyNegative(Cost)) {
      HostLog({"THost.CheckGameActorsTransaction", "UnitDef", UID, D->Name, "has a negative cost."}, sevWarning);
      CancelSimple(F, UID);
      continue;
    }
    const int32_t Kind = D->GetModelKind();
    for (int64_t K = 0; K < N; ++K) {
      TRegion* Region = nullptr;
      int32_t Weight = 0;
      // Rule 7 tries the capital first and falls back to the ordinary area placement when there is
      // none.
      if (D->RaiseRule == 7) Region = F.GetCapital(Weight, true, true);
      if (!Region) Region = SelectInArea(T, F, Area, PlacementWords(D->RaiseRule));
      if (!Region) {
        CancelSimple(F, UID);
        break;
      }
      // Payment comes after a region has been found, so a unit with nowhere to go costs nothing.
      if (!F.CanPayAssets(Cost, 0)) {
        CancelSimple(F, UID);
        break;
      }
      F.PayAssets(Cost, 0);
      F.ChangeSimpleActorRequest(UID, -1);
      // Only the latest group is remembered, and it carries over from one unit type to the next.
      // Units of one kind placed in regions 12, 12, 30, 12 form three groups, since the return to
      // 12 starts a new one.
      if (!Current || Current->StartSubSpace != Region->UID || Current->GetKind() != Kind) {
        Current = F.CreateGroup(Region, uidNew, "_genName", Kind, 0, false, 0, 2);
        if (!Current) break;
        Current->SetPosture(2);
        if (Region->GetCityScapeStruc()) Current->SetInCS(1);
      }
      TUnit* U = Current->CreateUnit(UID, uidNew, "_genName", updMove);
      if (!U) {
        HostLog({"THost.CheckGameActorsTransaction", "UnitDef", UID, D->Name, "could not raise a unit."}, sevWarning);
        // A group just created for this unit would be left empty, so it is removed. Current is
        // cleared because it may now point to a killed group.
        if (Current->Count() == 0) F.KillGroup(Current, true);
        Current = nullptr;
        CancelSimple(F, UID);
        break;
      }
      U->FillFromUnitDef(-1, 100, 100, 0);
      if (!U->IsLeaderOnly()) {
        // A raised unit arrives as a cadre that builds up in the following turns.
        U->SetAllCohesion(1);
        U->SetAllHits(1);
        U->SetUnderConstruction(true);
      }
      Current->Update(updMove);
      if (T.World.RegionCmns) T.World.RegionCmns->Update(Region->UID, 16);
      const std::string Entry = TGameEvents::RenforcementEntry(UID, U->GetName());
      // Arrivals and Texts run in parallel: the same index holds a region and its entries, joined
      // by "|". Both must grow together, as one event reports them all at the end.
      const auto At = std::find(Arrivals.begin(), Arrivals.end(), Region->UID);
      if (At == Arrivals.end()) {
        Arrivals.push_back(Region->UID);
        Texts.push_back(Entry);
      } else {
        Texts[static_cast<size_t>(At - Arrivals.begin())] += "|" + Entry;
      }
      if (FullDebug)
        HostLog({"Raising", F.GetName(), " - ", U->GetName(), "in region", Current->StartSubSpace, Region->GetName()});
    }
  }
  if (!Arrivals.empty()) F.Events.MakeRenforcementEvent(Arrivals, Texts);
}

// ---- Economics ---------------------------------------------------------------------------------

namespace {

// A roll's chance: the city's weight times the compounded stock factor, at least Floor.
int32_t Chance(int32_t Floor, int32_t PerLevel, int32_t L, int32_t Stock, int32_t Step) {
  // Larger stocks lower the chance. With PerLevel 3, L 10, Stock 1000 and Step 500 there are 2
  // steps, the factor is about 90 percent, and 30 becomes 27. With L 4 the result would be 11, so
  // a Floor of 15 takes over.
  const int32_t Steps = std::min(MaxStockSteps, RoundHalfEven(static_cast<double>(Stock) / Step));
  return std::max(Floor, RoundHalfEven(static_cast<double>(PerLevel) * L * CompoundPercent(95, Steps) / 100.0));
}

}  // namespace

void EconomicsSegment(TActorTurn& T, TFaction& F) {
  WalkRequests(F, 5102, 5102, [&T, &F](int32_t UID, const std::string& Text) {
    TComplexActor R;
    TFaction::StrToComplexActor(Text, R);
    int32_t Area = -1;
    if (!AreaRequestHolds(T.World, F, "Economics Segment", UID, Text, R, Area)) return true;
    TAssetVector Cost{};
    F.GetAreaActorCost(Area, R.Count, Cost);
    if (AllZero(Cost) || AnyNegative(Cost)) {
      CancelComplex(F, UID, Text);
      return true;
    }
    // Returning false here stops the walk, so later economic requests are neither tried nor
    // cancelled in this call.
    if (!F.CanPayAssets(Cost, 0)) {
      CancelComplex(F, UID, Text);
      return false;
    }
    // An area that offers no city now would take the payment for nothing: the programme
    // ends unpaid.
    TRegion* First = SelectInArea(T, F, Area, EconomicPlacementWords);
    if (!First) {
      CancelComplex(F, UID, Text);
      return true;
    }
    F.PayAssets(Cost, 0);
    // The count buys draws, not cities: 1 gives 3, 2 gives 5, anything higher gives 7.
    const int32_t Draws = R.Count == 1 ? 3 : R.Count == 2 ? 5 : 7;
    std::vector<const TStructure*> Used;
    TRegionCmns& Cmns = *T.World.RegionCmns;
    for (int32_t K = 0; K < Draws; ++K) {
      // The first draw reuses the region found before payment. If a later draw finds none, the
      // request is cancelled, but the payment and the gains so far stand.
      TRegion* V = K == 0 ? First : SelectInArea(T, F, Area, EconomicPlacementWords);
      if (!V) {
        CancelComplex(F, UID, Text);
        break;
      }
      const TStructure* City = V->GetCity();
      // A region without a city, or a city already drawn, uses up the draw, so fewer cities than
      // draws may be improved.
      if (!City || std::find(Used.begin(), Used.end(), City) != Used.end()) continue;
      Used.push_back(City);
      const TStructure* Harbour = V->GetHarbor();
      int32_t L = City->Level;
      // An operating harbour adds its level: a level 4 city with a level 2 harbour counts as 6 in
      // all three chances.
      if (Harbour && V->HarborOperating) L += Harbour->Level;
      int32_t GainS = 0, GainA = 0, GainW = 0;
      // A chance of 15 succeeds on a roll of 15 or less. The gain then falls as the second roll
      // rises: a 5 on Dice(12) gives 25 - 5 + 1 = 21.
      if (Chance(15, 3, L, F.AllRegionStocks[astSupply], 500) >= Dice(100)) GainS = 25 - Dice(12) + 1;
      if (Chance(10, 2, L, F.AllRegionStocks[astAmmo], 300) >= Dice(100)) GainA = 10 - Dice(5) + 1;
      if (Chance(5, 1, L, F.GetWSU(), 150) >= Dice(100)) GainW = Dice(3) + 1;
      if (GainS <= 0 && GainA <= 0 && GainW <= 0) continue;
      TRegionCmn* C = Cmns.Get(V->UID);
      C->SupplyProd = Clamp32(static_cast<int64_t>(C->SupplyProd) + GainS);
      C->AmmoProd = Clamp32(static_cast<int64_t>(C->AmmoProd) + GainA);
      C->SetWSUProd(Clamp32(static_cast<int64_t>(C->WSUProd) + GainW));
      F.Events.MakeEcoImpEvent(CityDisplayName(City, *V), GainS, GainA, GainW, V->UID, Area);
    }
    return true;
  });
}

// ---- Transports Assets -------------------------------------------------------------------------

void TransportsSegment(TActorTurn&, TFaction& F) {
  WalkRequests(F, 5015, 5016, [&F](int32_t UID, const std::string& Text) {
    const int32_t Count = RequestCount(Text);
    if (Count <= 0) {
      LogErroneous("Transports Assets Segment", UID, F);
      CancelSimple(F, UID);
      return true;
    }
    int32_t Money = 0, WSU = 0;
    if (UID == 5015) F.GetRailAssetCost(Money, WSU);
    else F.GetRiverAssetCost(Money, WSU);
    TAssetVector Cost{};
    Cost[astMoney] = Money;
    Cost[astWSU] = WSU;
    // The search below relies on more purchases never costing less, which holds only without
    // negative costs. Otherwise nothing is bought and the request is simply cancelled.
    if (!AnyNegative(Cost)) {
      // Purchases are paid one after the other while the stocks cover one more: the largest
      // number of them the stocks cover, paid at once.
      auto Times = [&Cost](int64_t K) {
        TAssetVector C{};
        // Multiplied in 64 bits and clamped, so a huge count yields a very high price instead of a
        // wrapped one.
        for (size_t S = 0; S < Cost.Items.size(); ++S) C[S] = Clamp32(K * Cost[S]);
        return C;
      };
      int64_t Lo = 0, Hi = Count;
      while (Lo < Hi) {
        // Rounding up is needed for the loop to end: with Lo 0 and Hi 1, rounding down would test
        // 0 forever. For a count of 5 with assets for 3, it tests 3 (paid), then 4 (too dear), and
        // stops at 3.
        const int64_t Mid = Lo + (Hi - Lo + 1) / 2;
        if (F.CanPayAssets(Times(Mid), 0)) Lo = Mid;
        else Hi = Mid - 1;
      }
      if (Lo > 0) {
        F.PayAssets(Times(Lo), 0);
        if (UID == 5015) F.SetRail(Clamp32(F.GetRail() + Lo * RailPoints));
        else F.SetTrspt(Clamp32(F.GetTrspt() + Lo * RiverPoints));
      }
    }
    // The request is dropped whatever was bought, so an unaffordable remainder is not carried
    // over.
    CancelSimple(F, UID);
    return true;
  });
}

}  // namespace hostactors
