// The economy phases of a hosted turn: the raids at the off-map boxes (OMB) each day, the
// income the boxes pay before the first day, and under the full economy the structures'
// productions, the trade between factions in the trade areas, the national and colonial
// markets, the transport fees and the taxes.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstddef>
#include <span>
#include <string_view>
#include <cstdio>
#include <stdexcept>

#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UEcoModule.h"
#include "database/UEcoPriceCoeffs.h"
#include "database/UEcoResources.h"
#include "database/UMerchandise.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UBuyerWeights.h"
#include "factions/UFaction.h"
#include "factions/UMarketPrices.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UGlobGameplay.h"
#include "host/UHost.h"
#include "host/UHostEconomyDraw.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// Raids: an element takes part with at least this evasion; a raider takes 300 % of its patrol
// from the merchants; runners and merchants pay these percentages of their steps in money and
// war supply.
constexpr int32_t MinOMBEvasion = 4, RaidPatrolPerc = 300;
constexpr int32_t OMBMoneyPerc = 0, OMBWSUPerc = 0;
// OMB warfare: the patrol exponent, the evasion factor, the raider's disengagement threshold
// by posture (attack, defend, passive), the evasion penalty, the damage ratio and the
// cohesion loss die.
constexpr double PatrolExponent = 0.60;
constexpr int32_t EvasionFactorPerc = 200, EvasionPenalty = 20, CohesionLossDie = 20;
constexpr int32_t DisengageByPosture[3] = {100, 150, 250};
constexpr double DamageRatio = 2.5;

// A region an off-map box may name: on the map and at sea. Anything else is reported once per
// list entry and skipped.
bool IsSeaBox(int32_t R, const TFaction& F, const char* List) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || R < 0 || R >= Map->Count()) {
    Log({"THost.CheckOMBIncome", "Region out of range in the", List, "of", F.GetName(), ":", R}, sevError);
    return false;
  }
  if (Map->IsLand(R)) {
    Log({"THost.CheckOMBIncome", "Land region in the", List, "of", F.GetName(), ":", R}, sevError);
    return false;
  }
  return true;
}

// The commerce value of the elements of the stack that can run the blockade or raid: not of
// the land domain and with an evasion of 4 or more.
template <class TVisit>
void ForEachSeaElement(TGroup* G, TVisit Visit) {
  for (const auto& U : *G)
    for (const auto& E : *U)
      if (!E->IsLandDomain() && E->Evasion() >= MinOMBEvasion) Visit(E.get());
}

// The raid values of the phase, by raiding faction in order of first appearance.
struct TRaider {
  int32_t FactionUID = -1;
  int32_t Value = 0;
};

}  // namespace

// ---- OMB income -------------------------------------------------------------------------------

bool THost::CheckOMBIncome() {
  try {
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    const int32_t OMB = GetOMBHandlingPercent();
    std::vector<TRaider> Raiders;
    for (TFaction* F : FactionsOf(W)) {
      // Blockade runners in the regions of the OMB warfare list.
      for (int32_t K = 0; K < F->WatchedSeaRegions.Count(); ++K) {
        const int32_t R = F->WatchedSeaRegions.Keys.GetInt(K);
        const int32_t S = F->WatchedSeaRegions.IntValues.GetInt(K);
        if (!IsSeaBox(R, *F, "OMB warfare list")) continue;
        TRegion* V = F->Regions.Fetch(R, true);
        if (!V) continue;
        int32_t Raw = 0;
        for (TGroup* G : V->RegionGroups)
          if (G->GetKind() == 2)
            ForEachSeaElement(G, [&](TSubUnit* E) { Raw += E->GetAttributeValue("*CommerceShip*"); });
        const int32_t Runners = RoundHalfEven(OMB * CountSteps(Raw, S) / 100.0);
        if (Runners <= 0) continue;
        const int32_t Money = F->GetMoney(), WSU = F->GetWSU();
        int32_t MoneyGain, WSUGain;
        if (static_cast<int64_t>(Money) + WSU > 0) {
          const double Sum = static_cast<double>(Money) + WSU;
          MoneyGain = RandomRound(WSU * Runners / Sum * OMBMoneyPerc / 100.0);
          WSUGain = RandomRound(Money * Runners / Sum * OMBWSUPerc / 100.0);
        } else {
          MoneyGain = RandomRound(Runners / 2.0 * OMBMoneyPerc / 100.0);
          WSUGain = RandomRound(Runners / 2.0 * OMBWSUPerc / 100.0);
        }
        if (MoneyGain != 0 || WSUGain != 0) {
          F->SetMoney(Money + MoneyGain);
          F->SetWSU(WSU + WSUGain);
          F->Events.MakeOMWRunnersIncomeEvent(MoneyGain, WSUGain, R);
        }
        if (rulEngagementPts > 0) {
          const int32_t EP = RandomRound(omwRunnerEngagementPtsCoeff * Runners / 100.0);
          if (EP != 0) {
            F->SetEP(F->GetEP() + EP);
            F->Events.MakeEPtsGainRunnerEvent(R, EP);
          }
        }
      }
      // Merchants in the regions of the OMB income list, less what the enemy's raiders take.
      for (int32_t K = 0; K < F->NavalPlanList.Count(); ++K) {
        const int32_t R = F->NavalPlanList.Keys.GetInt(K);
        const int32_t S = F->NavalPlanList.IntValues.GetInt(K);
        if (!IsSeaBox(R, *F, "OMB income list")) continue;
        TRegion* V = F->Regions.Fetch(R, true);
        if (!V) continue;
        const int32_t Raw = V->GetCommerceShipsNb(true);
        int32_t Raids = 0, RaiderCount = 0;
        Raiders.clear();
        if (Cmns && R < Cmns->Count())
          for (TGroup* G : Cmns->Get(R)->Groups) {
            if (G->GetKind() != 2 || !F->IsEnemyUID(G->FactionUID)) continue;
            ForEachSeaElement(G, [&](TSubUnit* E) {
              const int32_t Raid = RandomRound(E->Patrol() * RaidPatrolPerc / 100.0);
              Raids += Raid;
              auto It = std::find_if(Raiders.begin(), Raiders.end(),
                                     [&](const TRaider& X) { return X.FactionUID == G->FactionUID; });
              if (It == Raiders.end()) Raiders.push_back({G->FactionUID, Raid});
              else It->Value += Raid;
              ++RaiderCount;
            });
          }
        const int32_t Gross = CountSteps(Raw, S);
        const int32_t Net = RoundHalfEven(OMB * CountSteps(Raw - Raids, S) / 100.0);
        if (Net <= 0) continue;
        const int32_t Money = F->GetMoney(), WSU = F->GetWSU();
        int32_t ShareA, ShareB;
        if (static_cast<int64_t>(Money) + WSU > 0) {
          const double Sum = static_cast<double>(Money) + WSU;
          ShareA = RandomRound(WSU * Net / Sum);
          ShareB = RandomRound(Money * Net / Sum);
          F->SetMoney(Money + RandomRound(OMBMoneyPerc * ShareA / 100.0));
          F->SetWSU(WSU + RandomRound(OMBWSUPerc * ShareB / 100.0));
        } else {
          ShareA = RandomRound(Net / 2.0 * OMBMoneyPerc / 100.0);
          ShareB = RandomRound(Net / 2.0 * OMBWSUPerc / 100.0);
          F->SetMoney(Money + ShareA);
          F->SetWSU(WSU + ShareB);
        }
        if (ShareA != 0 || ShareB != 0) F->Events.MakeOMWMerchantIncomeEvent(ShareA, ShareB, RaiderCount, R);
        // What the raids cost the merchants, told to the raiders by their share. Without any
        // raid value (every raider with patrol 0) there is nothing to share out.
        const int32_t LostA = RoundHalfEven(static_cast<double>(ShareA) * Gross / Net) - ShareA;
        const int32_t LostB = RoundHalfEven(static_cast<double>(ShareB) * Gross / Net) - ShareB;
        if ((LostA != 0 || LostB != 0) && Raids != 0)
          for (const TRaider& X : Raiders)
            if (TFaction* RF = W.Factions->GetFactionByUID(X.FactionUID, false))
              RF->Events.MakeOMWMerIncRaidersFeedbackEvent(RoundHalfEven(static_cast<double>(X.Value) * LostA / Raids),
                                                           RoundHalfEven(static_cast<double>(X.Value) * LostB / Raids), R);
        if (rulEngagementPts > 0) {
          const int32_t EP = RandomRound(omwMerchantEngagementPtsCoeff * Net / 100.0);
          if (EP > 0) {
            F->SetEP(F->GetEP() + EP);
            F->Events.MakeEPtsGainMerchantEvent(R, EP);
          }
        }
      }
    }
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckOMBIncome", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- OMB warfare --------------------------------------------------------------------------------

bool THost::CheckOMBWarfare() {
  std::string Progress;
  try {
    HostLog({"Starting CheckOMBWarfare"}, 0, true);
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    const TRegionDefs* Map = GetRegionDefs();
    const int32_t OMB = GetOMBHandlingPercent();
    for (const int32_t R : OMBRegions) {
      Progress = "RgnUID: " + std::to_string(R);
      if (!Cmns || !Map || R < 0 || R >= Cmns->Count() || R >= Map->Count()) {
        Log({"THost.CheckOMBWarfare", "Region out of range in the OMB regions:", R}, sevError);
        continue;
      }
      const int32_t Kind = Map->IsLand(R) ? 0 : 2;
      for (TFaction* F : FactionsOf(W)) {
        TRegion* V = F->Regions.Fetch(R, true);
        if (!V) continue;
        if (V->IsOMBWarfareRegion() && Cmns->GetEnemyPower(F, R, Kind, false, true) > Cmns->GetAlliedPower(F, R, Kind))
          continue;
        // A raider destroyed in its own exchange leaves only its own place in this copy.
        const std::vector<TGroup*> Groups = V->RegionGroups;
        for (int32_t I = static_cast<int32_t>(Groups.size()) - 1; I >= 0; --I) {
          TGroup* G = Groups[static_cast<size_t>(I)];
          Progress = "RgnUID: " + std::to_string(R) + " Group: " + std::to_string(G->UID) + " " + G->GetName();
          if (G->GetKind() != Kind || G->CountCombatUnits() < 1) continue;
          TGroup* T = Cmns->GetRandomEnemyGroup(F->UID, R, Kind);
          if (!T) continue;
          TFaction* TF = T->GetFaction();
          if (!TF) continue;
          // Contact.
          const int32_t A = RoundHalfEven(std::pow(std::max(0, G->GetPatrolValue()), PatrolExponent));
          const int32_t B = RoundHalfEven(A * OMB / 100.0);
          const int32_t Chance =
              RandomRound(static_cast<double>(B) / std::max(1, T->GetEvasionValue() * EvasionFactorPerc / 100));
          if (Chance < Dice(100)) continue;
          // The raider may slip away from a target too strong for its posture.
          const int32_t Threshold = DisengageByPosture[std::clamp(G->Posture, 0, 2)];
          if (static_cast<int64_t>(T->GetPower()) * Threshold / 100 > G->GetPower()) {
            const int32_t E = G->GetEvasionValue() - T->GetEvasionValue() * EvasionPenalty;
            if (E >= Dice(100)) continue;
          }
          // Fire.
          const int32_t CapG = G->GetDamageCapabilityAtRange(bmbRange, Kind, true, true, true);
          const int32_t CapT = T->GetDamageCapabilityAtRange(bmbRange, Kind, true, true, true);
          const int32_t UG = std::max(1, G->Count() - G->CountLeaderOnlyUnits());
          const int32_t UT = std::max(1, T->Count() - T->CountLeaderOnlyUnits());
          const int32_t ToT = RoundHalfEven(std::min(UT * DamageRatio * CapG / UG, static_cast<double>(CapG)));
          const int32_t ToG = RoundHalfEven(std::min(UG * DamageRatio * CapT / UT, static_cast<double>(CapT)));
          if (OMBHandling == 0) {
            for (TGroup* X : {G, T})
              for (const auto& U : *X)
                for (const auto& El : *U) El->SetCohesion(El->GetCohesion() - Dice(CohesionLossDie));
          }
          const int32_t Ships = T->CountSubUnitsWithAttribute("*CommerceShip*");
          const int32_t Value = T->SumAttributeValue("*CommerceShip*");
          const std::string GName = G->GetName(), TName = T->GetName();
          TDamageParams PT;
          InitDamageParams(PT);
          PT.Damage = ToT;
          TF->LossCause = 1;
          const bool TDestroyed = TF->DamageGroup(T, PT);
          TF->LossCause = 6;
          TF->MakeLossEvents();
          const int32_t ShipsLeft = TDestroyed ? 0 : T->CountSubUnitsWithAttribute("*CommerceShip*");
          const int32_t ValueLeft = TDestroyed ? 0 : T->SumAttributeValue("*CommerceShip*");
          TDamageParams PG;
          InitDamageParams(PG);
          PG.Damage = ToG;
          F->LossCause = 1;
          F->DamageGroup(G, PG);
          F->LossCause = 6;
          F->MakeLossEvents();
          if (rulEngagementPts > 0) {
            const int32_t EP = RandomRound((Value - ValueLeft) * eptEngagementPtsOMBW / 100.0);
            const int32_t Sunk = Ships - ShipsLeft;
            if (EP != 0) {
              F->SetEP(F->GetEP() + EP);
              TF->SetEP(TF->GetEP() - EP);
              F->Events.MakeEPtsGainCorsairsEvent(Sunk, R, EP);
              TF->Events.MakeEPtsLossCorsairsEvent(Sunk, R, EP);
            }
          }
          F->Events.MakeSeaExchangeEvent(GName, TName, ToT, ToG, R);
          TF->Events.MakeSeaExchangeEvent(GName, TName, ToT, ToG, R);
          Cmns->Update(R, 16);
        }
      }
    }
    HostLog({"Ending CheckOMBWarfare"}, 0, true);
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckOMBWarfare", "Exception caught:", E.what(), Progress}, sevError);
    return false;
  }
}

// ---- the full economy ---------------------------------------------------------------------------

namespace {

// Trade: the price ratio's exponent base (squared), the share of the offered quantity a
// seller's weight may add, and the largest batch of one transaction.
constexpr int32_t PriceRatioPerc = 200, QuantityWeightPerc = 20, MaxBatch = 25;
// Faction kind that takes no part in the economy.
constexpr int32_t NoEconomyKind = 3;
// History series of the economy phases.
constexpr int32_t HisSoleShipperFee = 1000;
constexpr int32_t HisNationalValue = 1010, HisNationalIncome = 1011, HisNationalUnits = 1012,
                  HisNationalPoints = 1013;
constexpr int32_t HisColonialValue = 1014, HisColonialIncome = 1015, HisColonialUnits = 1016;
constexpr int32_t HisNatPopTax = 1017, HisNatIncomeTax = 1018, HisColPopTax = 1019, HisColIncomeTax = 1020,
                  HisMaritimeTax = 1021;
// Faction modifiers of the taxable share of each class (Serviles first), national and colonial.
constexpr int32_t NationalClassMod = 174, ColonialClassMod = 180;
// A colonial region at or above this colonial value is not taxed as a colony.
constexpr int32_t UntaxedColonialValue = 101;
constexpr const char* ClassNames[6] = {"Serviles", "Peasants", "Workers", "Middle", "Upper", "Aristos"};

// Hundredths shown with two decimals ("0.00").
std::string Hundredths(int32_t Points) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%.2f", Points / 100.0);
  return Buf;
}

// "Content Change from taxes - <class> <change>  in 1/100%", written over Line's one value (the
// text's room kept from line to line).
void SetTaxLine(TLogValues& Line, std::string_view Class, int32_t Change) {
  constexpr std::string_view Head = "Content Change from taxes - ", Tail = "  in 1/100%";
  if (Line.size() != 1) Line.assign(1, TLogValue(std::string()));
  if (Class.size() > 32) {
    Line[0].Assign(std::string(Head) + std::string(Class) + ' ' + std::to_string(Change) + std::string(Tail));
    return;
  }
  char Buf[Head.size() + 32 + 1 + 11 + Tail.size()];
  char* P = std::copy(Head.begin(), Head.end(), Buf);
  P = std::copy(Class.begin(), Class.end(), P);
  *P++ = ' ';
  P = std::to_chars(P, P + 11, Change).ptr;
  P = std::copy(Tail.begin(), Tail.end(), P);
  Line[0].Assign(std::string_view(Buf, static_cast<size_t>(P - Buf)));
}

std::string RegionNameOfCmn(const TRegionCmn& C) {
  const TRegionDef* D = C.GetRegionDef();
  return D ? D->Name : std::to_string(C.UID);
}

// The entries an area's matching trades: copies held side by side, one list per side, its
// entries written over from area to area and from phase to phase rather than made and freed
// for each offer.
class TTradeEntries {
public:
  void Clear() { FCount = 0; }
  // Room for that many entries, so that adding them moves none.
  void Reserve(size_t N) { FItems.reserve(N); }
  size_t size() const { return FCount; }
  // A faction's trade entry as the matching takes it: a copy, owned by the faction. An entry
  // written over ends as a new entry given the same copy would: the copy sets every field a
  // new entry holds, the name made for a reading aside.
  void Add(const TEcoResourceInfos& E, TFaction* F) {
    if (FCount == FItems.size()) FItems.emplace_back();
    TEcoResourceInfos& C = FItems[FCount++];
    C.Assign(E);
    C.CachedName.clear();
    C.Faction = F;
    C.FactionUID = F->UID;
  }
  TEcoResourceInfos& operator[](size_t I) { return FItems[I]; }
  const TEcoResourceInfos& operator[](size_t I) const { return FItems[I]; }
  operator std::span<const TEcoResourceInfos>() const { return {FItems.data(), FCount}; }

private:
  std::vector<TEcoResourceInfos> FItems;  // the first FCount in use
  size_t FCount = 0;
};

// An entry of a matching list by position, the position known to be in range.
TEcoResourceInfos* At(TTradeEntries& L, int32_t I) { return &L[static_cast<size_t>(I)]; }

// A sale's weight for its quantity (before it is held to the weight for its price): a fifth of
// it, to the nearest whole number. Worked out in whole numbers, as the rounding of the product
// over 100 gives it: the product (wrapping as a 32-bit one) is a multiple of 20, so it never
// falls on a half, and it is asked for at every transaction.
int32_t QuantityWeight(int32_t Amount) {
  const int32_t X = static_cast<int32_t>(static_cast<uint32_t>(Amount) * static_cast<uint32_t>(QuantityWeightPerc));
  static_assert(QuantityWeightPerc % 20 == 0, "no product on a half");
  // Its size and 50 held in 32 unsigned bits (at most 2^31 + 50).
  const uint32_t Size = X >= 0 ? static_cast<uint32_t>(X) : 0u - static_cast<uint32_t>(X);
  const int32_t Whole = static_cast<int32_t>((Size + 50u) / 100u);
  return X >= 0 ? Whole : -Whole;
}

// The copies of a sale's weight, the sum of its price and quantity parts times its seller's
// skill, as TradeCopies makes them of the weight, in whole numbers: the product of two 32-bit
// integers is exact in 64 bits, and a double rounds it only far beyond 256 copies, keeping its
// sign.
int32_t CopiesOfParts(int32_t Sum, int32_t Skill) {
  const int64_t W = static_cast<int64_t>(Sum) * Skill;
  return W <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(W, RandomBagMaxCopies));
}

// What a trade phase's matching keeps of a sale's weight: its price's part, with the reference
// price it was weighed against (none at first), and the seller's trade skill once read (only
// where the readings are kept).
struct TPriceWeight {
  double Ref;
  int32_t Weight;
  int32_t Skill;
  bool SkillKnown;
};

// The lists the trade phase fills for each area, kept from one phase to the next for their
// room: the phase runs every turn with as many entries as the one before.
struct TTradeRoom {
  TTradeEntries Purchases, Sales;
  TEcoResourceRefs Refs;
  std::vector<int32_t> SellerOf, BuyerOf, BuyPrices, WeightSlots, Messages;
  std::vector<TPriceWeight> PriceWeights;
};

TTradeRoom& KeptTradeRoom() {
  thread_local TTradeRoom Room;
  return Room;
}

bool TakesPart(const TFaction* F) { return F && F->GetFactionKind() != NoEconomyKind; }

// The world's factions in their order (as FactionsOf lists them) that take part, read from the
// world's list without a list of them all first; each phase asks once.
std::vector<TFaction*> EconomyFactions(TWorld& W) {
  std::vector<TFaction*> L;
  if (!W.Factions) return L;
  L.reserve(static_cast<size_t>(W.Factions->Count()));
  for (int32_t I = 0; I < W.Factions->Count(); ++I)
    if (TFaction* F = W.Factions->Get(I); TakesPart(F)) L.push_back(F);
  return L;
}

std::string FactionName(const TFaction* F) { return F ? F->GetName() : std::string("?"); }

// The report of a trade entry the matching cannot use (below).
[[gnu::noinline]] bool ReportUnusableEntry(const TEcoResourceInfos& E, const TMerchandises* M,
                                           const std::string& Area) {
  if (E.MerchUID < 0 || (M && E.MerchUID >= M->Count())) {
    Log({"THost.CheckResourcesTransactions", "Unknown merchandise in a trade entry of",
         FactionName(E.Faction), "Area", Area, ":", E.MerchUID},
        sevError);
    return false;
  }
  if (E.GetPrice() <= 0) {
    Log({"THost.CheckResourcesTransactions", "Price of 0 or less in a trade entry of", FactionName(E.Faction),
         "Area", Area, ":", E.GetPrice()},
        sevError);
    return false;
  }
  return true;
}

// A trade entry the matching can use: a merchandise of the game (MerchCount of them, -1 without
// a list) and a price above 0. Anything else is reported and left out of this turn's trade.
bool UsableTradeEntry(const TEcoResourceInfos& E, int32_t MerchCount, const TMerchandises* M,
                      const std::string& Area) {
  if (E.MerchUID >= 0 && (MerchCount < 0 || E.MerchUID < MerchCount) && (E.Relative ? E.GetPrice() : E.Price) > 0)
    return true;
  return ReportUnusableEntry(E, M, Area);
}

// What the stock ledger keeps of one merchandise's buyers (each a trader's position, -1 for
// none, and its highest price) between its askings whether they all can pay: the highest of
// their prices, and the era of the ledger's readings in which all of them were last found
// able to pay (so all traders, all read); none at first.
struct TPayers {
  int32_t TopPrice = INT32_MIN;
  uint64_t Era = UINT64_MAX;
};

TPayers PayersOf(std::span<const std::pair<int32_t, int32_t>> Buyers) {
  TPayers P;
  for (const auto& [K, MaxPrice] : Buyers) P.TopPrice = std::max(P.TopPrice, MaxPrice);
  return P;
}

// The offers of one area's matching, indexed by merchandise: every draw weighs only the
// offers of one merchandise, so each transaction costs what that merchandise has on offer,
// not the whole area's. Each merchandise keeps its sales and its purchases in the area's
// order (the draws weigh them in that order, a closed one left out); the first open sale is
// found by a cursor. The draws run on running-sum trees of copies, all in the book's
// container of trees: the sellers' weighed at one reference price (the sales' order by price
// gives it), the buyers' one per seller.
class TTradeBook {
public:
  // What the matching keeps of one seller (by position among the traders) of a merchandise.
  struct TSellerPart {
    // The buyers' copies when the seller sells, each purchase counted: built at its first
    // draw, kept while purchases close. A tree takes the purchases closed since it was last
    // drawn (Closed from its Applied on) before it is drawn again: many sellers' trees are not
    // drawn again.
    int32_t Tree = -1;  // in the book's trees; -1 before the first draw
    size_t Applied = 0;
    // The seller's production entry of the merchandise in the area, once found: its first,
    // which stays the first until it runs out.
    TEcoResourceInfos* Produced = nullptr;
    bool ProducedKnown = false;
  };
  struct TMerch {
    // Each list below a part of the book's list of its kind, of the merchandise's size: the
    // book holds a few lists for every merchandise of the area rather than a dozen for each.
    std::span<int32_t> Sales;      // positions in the area's list: the slots of the sales
    std::span<int32_t> Purchases;  // positions in the area's list: the slots of the purchases
    std::span<char> PurchaseOpen;  // by slot
    // By slot: the place of the purchase's weight among a seller's kept ones (see
    // TTraderCache::WeightSlotOf), ClosedPurchase once it is closed.
    std::span<int32_t> WeightSlots;
    // The buying factions (their positions among the traders) and the highest price each
    // offers for the merchandise.
    std::span<std::pair<int32_t, int32_t>> Buyers;
    // The purchases' slots in the order they closed, the first ClosedCount of them (a purchase
    // closes once).
    std::span<int32_t> Closed;
    size_t ClosedCount = 0;
    // Where the merchandise's sellers' parts start in the book's list of them (one for each
    // trader); -1 until a seller of it first needs one.
    int32_t SellerParts = -1;
    std::span<int32_t> ByPrice;  // slots by price, then by slot
    size_t Cheapest = 0;         // no open slot before it in ByPrice
    int32_t Copies = -1;         // the sellers' tree, in the book's trees
    double CopiesRef = std::nan("");  // the reference price of the copies; none at first
    TPayers Payers;                   // what the stock ledger keeps of the buyers
  };
  // A closed purchase's place among the weights, as a purchase without a faction has: a
  // buyers' tree gives neither a copy.
  static constexpr int32_t ClosedPurchase = -1;
  TTradeBook() = default;
  // The book of an area's offers, made afresh in the lists of the book before (their room
  // kept: the phase runs every turn with as many offers). BuyerOf and BuyPrices: the trader
  // (its position) and the price of each purchase; WeightSlots: the place of each purchase's
  // weight among a seller's kept ones; Traders: the number of trading factions.
  void Load(std::span<const TEcoResourceInfos> ASales, std::span<const TEcoResourceInfos> APurchases,
            const std::vector<int32_t>& BuyerOf, const std::vector<int32_t>& BuyPrices,
            const std::vector<int32_t>& WeightSlots, size_t Traders) {
    const size_t NS = ASales.size(), NP = APurchases.size();
    FSaleOpen.assign(NS, 1);
    FSlot.resize(NS);
    FPrice.resize(NS);
    FFirst = 0;
    // Each entry's merchandise by its place among the area's merchandises in UID order.
    std::vector<int32_t>& MerchOf = FMerchOf;
    MerchOf.resize(NS + NP);
    for (size_t I = 0; I < NS; ++I) MerchOf[I] = ASales[I].MerchUID;
    for (size_t I = 0; I < NP; ++I) MerchOf[NS + I] = APurchases[I].MerchUID;
    const size_t Merchs = NumberByUID(MerchOf, FPlace);
    FSaleMerch.assign(MerchOf.begin(), MerchOf.begin() + static_cast<std::ptrdiff_t>(NS));
    // Each merchandise's parts counted, then laid out one after the other.
    std::vector<size_t> &SaleCount = FSaleCount, &PurchaseCount = FPurchaseCount, &BuyerCount = FBuyerCount;
    SaleCount.assign(Merchs, 0);
    PurchaseCount.assign(Merchs, 0);
    BuyerCount.assign(Merchs, 0);
    for (size_t I = 0; I < NS; ++I) ++SaleCount[static_cast<size_t>(MerchOf[I])];
    for (size_t I = 0; I < NP; ++I) ++PurchaseCount[static_cast<size_t>(MerchOf[NS + I])];
    FSales.resize(NS);
    FByPrice.resize(NS);
    FPurchases.resize(NP);
    FPurchaseOpen.assign(NP, 1);
    FWeightSlots.resize(NP);
    FClosed.resize(NP);
    FBuyers.resize(NP);
    FMerchs.assign(Merchs, TMerch{});
    for (size_t K = 0, S = 0, P = 0; K < FMerchs.size(); ++K) {
      TMerch& L = FMerchs[K];
      L.Sales = std::span<int32_t>(FSales).subspan(S, SaleCount[K]);
      L.ByPrice = std::span<int32_t>(FByPrice).subspan(S, SaleCount[K]);
      L.Purchases = std::span<int32_t>(FPurchases).subspan(P, PurchaseCount[K]);
      L.PurchaseOpen = std::span<char>(FPurchaseOpen).subspan(P, PurchaseCount[K]);
      L.WeightSlots = std::span<int32_t>(FWeightSlots).subspan(P, PurchaseCount[K]);
      L.Closed = std::span<int32_t>(FClosed).subspan(P, PurchaseCount[K]);
      L.Buyers = std::span<std::pair<int32_t, int32_t>>(FBuyers).subspan(P, PurchaseCount[K]);
      S += SaleCount[K];
      P += PurchaseCount[K];
      SaleCount[K] = PurchaseCount[K] = 0;  // now the parts filled
    }
    for (size_t I = 0; I < NS; ++I) {
      const size_t K = static_cast<size_t>(MerchOf[I]);
      TMerch& L = FMerchs[K];
      FSlot[I] = static_cast<int32_t>(SaleCount[K]);
      FPrice[I] = ASales[I].GetPrice();
      L.Sales[SaleCount[K]++] = static_cast<int32_t>(I);
    }
    for (size_t I = 0; I < NP; ++I) {
      const size_t K = static_cast<size_t>(MerchOf[NS + I]);
      TMerch& L = FMerchs[K];
      L.WeightSlots[PurchaseCount[K]] = WeightSlots[I];
      L.Purchases[PurchaseCount[K]++] = static_cast<int32_t>(I);
      const int32_t B = BuyerOf[I], Price = BuyPrices[I];
      const auto Known = L.Buyers.first(BuyerCount[K]);
      auto It = std::find_if(Known.begin(), Known.end(), [B](const auto& E) { return E.first == B; });
      if (It == Known.end()) L.Buyers[BuyerCount[K]++] = {B, Price};
      else It->second = std::max(It->second, Price);
    }
    // Room for every tree the matching may build: each merchandise's sellers' tree, and a
    // buyers' tree for each trader that sells it (at most one per sale).
    size_t TreeCount = 0, SlotCount = 0, Sold = 0;
    for (size_t K = 0; K < FMerchs.size(); ++K) {
      const size_t Sellers = std::min(Traders, SaleCount[K]);
      TreeCount += 1 + Sellers;
      SlotCount += SaleCount[K] + Sellers * PurchaseCount[K];
      if (SaleCount[K] > 0) ++Sold;
    }
    Trees.Clear();
    Trees.Reserve(TreeCount, SlotCount);
    // Room for the sellers' parts of every merchandise on sale (only a draw of its sales
    // makes them), in one list rather than a few for each merchandise.
    FTraders = Traders;
    FSellerParts.clear();
    FSellerParts.reserve(Sold * Traders);
    for (size_t K = 0; K < FMerchs.size(); ++K) {
      TMerch& L = FMerchs[K];
      L.Buyers = L.Buyers.first(BuyerCount[K]);
      L.Payers = PayersOf(L.Buyers);
      L.Copies = Trees.Add(L.Sales.size());
      // By price, then by slot: the order a stable sort gives, each slot sorted by one key
      // that holds both.
      FKeys.resize(L.Sales.size());
      for (size_t S = 0; S < L.Sales.size(); ++S)
        FKeys[S] = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(Price(L, static_cast<int32_t>(S))))
                                        << 32) |
                   static_cast<int64_t>(S);
      std::sort(FKeys.begin(), FKeys.end());
      for (size_t S = 0; S < L.Sales.size(); ++S) L.ByPrice[S] = static_cast<int32_t>(FKeys[S] & 0xffffffff);
    }
    OpenSales = static_cast<int32_t>(NS);
    OpenPurchases = static_cast<int32_t>(NP);
  }
  // The merchandises' parts point into the book's own lists.
  TTradeBook(const TTradeBook&) = delete;
  TTradeBook& operator=(const TTradeBook&) = delete;
  // The offers of the merchandise of the sale at that position in the area's list.
  TMerch& OfSale(int32_t Position) { return FMerchs[static_cast<size_t>(FSaleMerch[static_cast<size_t>(Position)])]; }
  // The first open sale of the area, as a position; only while OpenSales > 0.
  int32_t FirstSale() {
    while (!FSaleOpen[FFirst]) ++FFirst;
    return static_cast<int32_t>(FFirst);
  }
  int32_t SlotOf(int32_t Position) const { return FSlot[static_cast<size_t>(Position)]; }
  bool Open(const TMerch& L, int32_t Slot) const { return FSaleOpen[static_cast<size_t>(L.Sales[static_cast<size_t>(Slot)])]; }
  // A sale's price (it stays put through the matching).
  int32_t Price(const TMerch& L, int32_t Slot) const { return FPrice[static_cast<size_t>(L.Sales[static_cast<size_t>(Slot)])]; }
  // The lowest price of the merchandise's open sales; only while one is open.
  int32_t CheapestPrice(TMerch& L) const {
    while (!Open(L, L.ByPrice[L.Cheapest])) ++L.Cheapest;
    return Price(L, L.ByPrice[L.Cheapest]);
  }
  void CloseSale(TMerch& L, int32_t Slot) {
    FSaleOpen[static_cast<size_t>(L.Sales[static_cast<size_t>(Slot)])] = 0;
    Trees.Set(L.Copies, static_cast<size_t>(Slot), 0);
    --OpenSales;
  }
  void ClosePurchase(TMerch& L, int32_t Slot) {
    L.PurchaseOpen[static_cast<size_t>(Slot)] = 0;
    L.WeightSlots[static_cast<size_t>(Slot)] = ClosedPurchase;
    if (L.ClosedCount >= L.Closed.size()) throw std::logic_error("a purchase closed twice");
    L.Closed[L.ClosedCount++] = Slot;
    --OpenPurchases;
  }
  // The part of the seller at that position among the traders in the merchandise's sales,
  // made with those of every trader at the first asking for the merchandise.
  TSellerPart& SellerPart(TMerch& L, int32_t SellerIdx) {
    if (L.SellerParts < 0) {
      L.SellerParts = static_cast<int32_t>(FSellerParts.size());
      FSellerParts.resize(FSellerParts.size() + FTraders);
    }
    return FSellerParts[static_cast<size_t>(L.SellerParts) + static_cast<size_t>(SellerIdx)];
  }
  int32_t OpenSales = 0, OpenPurchases = 0;
  TCopiesTrees Trees;

private:
  // The UIDs replaced by their places among the distinct ones in order; their count. A table
  // over the UIDs numbers them when they are small enough for one (a module's merchandises
  // are numbered from 0), else they are sorted.
  static size_t NumberByUID(std::vector<int32_t>& UIDs, std::vector<int32_t>& Place) {
    const auto [Low, High] = std::minmax_element(UIDs.begin(), UIDs.end());
    if (Low != UIDs.end() && *Low >= 0 && static_cast<size_t>(*High) <= 4 * UIDs.size() + 1024) {
      Place.assign(static_cast<size_t>(*High) + 1, -1);
      for (const int32_t U : UIDs) Place[static_cast<size_t>(U)] = 0;
      int32_t Count = 0;
      for (int32_t& P : Place)
        if (P == 0) P = Count++;
      for (int32_t& U : UIDs) U = Place[static_cast<size_t>(U)];
      return static_cast<size_t>(Count);
    }
    std::vector<int32_t> Sorted(UIDs);
    std::sort(Sorted.begin(), Sorted.end());
    Sorted.erase(std::unique(Sorted.begin(), Sorted.end()), Sorted.end());
    for (int32_t& U : UIDs) U = static_cast<int32_t>(std::lower_bound(Sorted.begin(), Sorted.end(), U) - Sorted.begin());
    return Sorted.size();
  }
  std::vector<char> FSaleOpen;
  std::vector<int32_t> FSlot, FPrice, FSaleMerch;  // by position in the area's list
  size_t FFirst = 0;
  std::vector<TMerch> FMerchs;  // by UID
  // The merchandises' parts, each merchandise's one after the other.
  std::vector<int32_t> FSales, FByPrice, FPurchases, FClosed;
  std::vector<char> FPurchaseOpen;
  std::vector<int32_t> FWeightSlots;
  std::vector<std::pair<int32_t, int32_t>> FBuyers;
  size_t FTraders = 0;
  std::vector<TSellerPart> FSellerParts;  // each merchandise's, Traders of them, once made
  // The loading's own lists, kept for their room.
  std::vector<int32_t> FMerchOf, FPlace;
  std::vector<size_t> FSaleCount, FPurchaseCount, FBuyerCount;
  std::vector<int64_t> FKeys;
};

// The batches an entry of that quantity (above 0) asks at least, counted up to eight: the room
// made for its messages stays within a few for each entry.
int32_t BatchesAsked(int32_t Amount) { return std::min(1 + (Amount - 1) / MaxBatch, 8); }

// The trade phase's book, its lists kept from one area and phase to the next for their room.
TTradeBook& KeptTradeBook() {
  thread_local TTradeBook Book;
  return Book;
}

// What the matching reads of the trading factions again and again, read once per area: the
// buyers' weights by seller (their inputs, the modifiers, the ships in the area, the relations
// and the taxes, stay put through the matching), the part of them each buyer brings to every
// seller, and the sellers' trade skill. With "FullDebug"
// on every reading goes to the faction, since a modifier's reading may log there.
class TTraderCache {
public:
  // A reading kept: its value, once known.
  struct TSlot {
    int32_t Value;
    bool Known;
  };
  explicit TTraderCache(const std::vector<TFaction*>& Traders) : FTraders(Traders), FOn(!FullDebug) {
    FSkill.assign(Traders.size(), {0, false});
    IndexRelations();
  }
  // The position of a trading faction (its first); -1 for none. Asked once per faction and
  // area, so the traders are walked rather than indexed.
  int32_t IndexOf(const TFaction* F) const {
    const auto It = std::find(FTraders.begin(), FTraders.end(), F);
    return It == FTraders.end() ? -1 : static_cast<int32_t>(It - FTraders.begin());
  }
  void StartArea(const TTradeAreaInfo* Area) {
    FArea = Area;
    FWeights.assign(FTraders.size() * FTraders.size() * 2, {0, false});
    FStandings.assign(FTraders.size(), {});
    FTaxes.assign(FTraders.size(), {0, false});
    // Every row: the place of an unkept weight, the place of none, the buyers' places unweighed.
    const size_t Row = RowPlaces();
    FCopies.assign(FTraders.size() * Row, Unweighed);
    for (size_t K = 0; K < FTraders.size(); ++K) FCopies[K * Row + 1] = 0;
  }
  // The copies a buyers' tree gives each weight BuyerWeight kept when the trader at SellerIdx
  // (0 or more) sells, read at the weight's place (WeightSlotOf) plus RowStart; Unweighed where
  // the weight is not known yet or not kept, none at the place of a purchase without a buyer.
  // Only where the readings are kept: a tree of purchases is weighed slot by slot from it.
  static constexpr int32_t Unweighed = -1;
  static constexpr int32_t RowStart = 2;
  const int32_t* CopiesOf(int32_t SellerIdx) const {
    return FCopies.data() + static_cast<size_t>(SellerIdx) * RowPlaces();
  }
  // The place among a seller's weights of the one BuyerWeight gives for a purchase of the
  // trader at BuyerIdx (Relative: at a relative price): the buyer's position twice, plus 1 at
  // a relative price; NoBuyer for a purchase without a faction (weighed nothing), and
  // UnkeptWeight for a faction that is not a trader.
  static constexpr int32_t NoBuyer = -1, UnkeptWeight = -2;
  static int32_t WeightSlotOf(const TFaction* Buyer, int32_t BuyerIdx, bool Relative) {
    return !Buyer ? NoBuyer : BuyerIdx < 0 ? UnkeptWeight : BuyerIdx * 2 + (Relative ? 1 : 0);
  }
  // The copies a weight puts in a bag of whole weights.
  static int32_t BagCopies(int32_t W) { return W <= 0 ? 0 : std::min(W, RandomBagMaxCopies); }
  // The weight of purchase E of trader Buyer when Seller sells.
  int32_t BuyerWeight(const TFaction* Seller, int32_t SellerIdx, TEcoResourceInfos* E, int32_t BuyerIdx) {
    if (FOn && SellerIdx >= 0 && BuyerIdx >= 0) {
      const size_t K = SlotOf(SellerIdx, BuyerIdx, E->Relative);
      TSlot& S = FWeights[K];
      if (S.Known) return S.Value;
      // The buyer's part, the same for every seller, read at its first weighing of the area.
      TFaction* Buyer = FTraders[static_cast<size_t>(BuyerIdx)];
      TStanding& B = FStandings[static_cast<size_t>(BuyerIdx)];
      if (!B.Known) B = {BuyerStanding(*Buyer, FArea), true};
      // The seller's transport tax, read at its first weighing of the area.
      TSlot& Tax = FTaxes[static_cast<size_t>(SellerIdx)];
      if (!Tax.Known) Tax = {Seller->GetTransportTax(), true};
      E->Weight = FRelations ? WeighBuyer(Tax.Value, Relationship(SellerIdx, BuyerIdx), B.Value, E->Relative)
                             : WeighBuyer(*Seller, Tax.Value, *Buyer, B.Value, E->Relative);
      S = {E->Weight, true};
      // The same place in the seller's row of copies, the rows' first places before it.
      FCopies[K + static_cast<size_t>(SellerIdx + 1) * RowStart] = BagCopies(E->Weight);
      return E->Weight;
    }
    FOne.assign(1, E);
    Seller->CalcBuyerWeights(FOne, FArea);
    return E->Weight;
  }
  // Whether the readings are kept (none with "FullDebug").
  bool KeepsReadings() const { return FOn; }
  // A seller's trade skill, its trade percentage in whole hundreds (halves to even).
  int32_t Skill(TFaction* F, int32_t Idx) {
    if (!FOn || Idx < 0) return SkillOf(F);
    TSlot& S = FSkill[static_cast<size_t>(Idx)];
    if (!S.Known) S = {SkillOf(F), true};
    return S.Value;
  }

private:
  struct TStanding {
    TBuyerStanding Value;
    bool Known = false;
  };
  static int32_t SkillOf(const TFaction* F) { return RoundHalfEven(F->GetTradeModPercent() / 100.0); }
  // Each trader's key among the world's relations, found once for the phase where every trader
  // reads the relations of one well-formed matrix (and not the sides' rule): a seller's
  // relationship with a buyer is then one cell, where each reading searched the keys twice.
  void IndexRelations() {
    FRelations = nullptr;
    if (rulSimpleLoyalty || FTraders.empty()) return;
    const TWorld* W = FTraders.front()->GetWorld();
    if (!W) return;
    for (const TFaction* F : FTraders)
      if (F->GetWorld() != W) return;
    const TIntSymMatrix& M = W->Relations;
    if (!M.CheckShape() || M.Rows.Count() != M.Keys.Count()) return;
    FRelationKey.resize(FTraders.size());
    for (size_t K = 0; K < FTraders.size(); ++K) FRelationKey[K] = M.Keys.IndexOf(FTraders[K]->UID);
    FRelations = &M;
  }
  // Seller's relationship with Buyer as TFaction::GetRelationshipWith reads it (no check),
  // from the keys found above.
  int32_t Relationship(int32_t SellerIdx, int32_t BuyerIdx) const {
    const int32_t I = FRelationKey[static_cast<size_t>(SellerIdx)], J = FRelationKey[static_cast<size_t>(BuyerIdx)];
    if (I < 0 || J < 0) return 0;
    const int32_t R = FRelations->GetValue(I, J);
    return R == RelationUnset ? 0 : R;
  }
  size_t RowPlaces() const { return RowStart + 2 * FTraders.size(); }
  size_t SlotOf(int32_t SellerIdx, int32_t BuyerIdx, bool Relative) const {
    return (static_cast<size_t>(SellerIdx) * FTraders.size() + static_cast<size_t>(BuyerIdx)) * 2 + (Relative ? 1 : 0);
  }
  const std::vector<TFaction*>& FTraders;
  const bool FOn;
  const TTradeAreaInfo* FArea = nullptr;
  std::vector<TSlot> FSkill, FWeights;  // weights by seller, buyer and relative price
  std::vector<int32_t> FCopies;          // the copies of the weights kept, a row by seller
  std::vector<TSlot> FTaxes;            // the sellers' transport taxes
  std::vector<TStanding> FStandings;    // by buyer
  TEcoResourceRefs FOne;
  const TIntSymMatrix* FRelations = nullptr;  // none: each reading goes to the faction
  std::vector<int32_t> FRelationKey;          // by trader: its position among the keys, -1 none
};

// A buyers' tree gives no copy to a place below 0, a closed purchase's among them.
static_assert(TTradeBook::ClosedPurchase == TTraderCache::NoBuyer, "a closed purchase weighs as one without a buyer");

// The stocks the matching changes, the capital stocks and the goods bought, kept as integers
// while an area trades and written to the factions' stock lists when it is done: a stock list
// holds its integers as texts, and each transaction would otherwise search and rewrite five of
// them. A faction's entries are read at its first transaction of the area; the writing replays
// the entries the changes added and dropped, in their order, then writes the values changed,
// so that the list ends as the faction's own changes would have left it. A change the
// faction's stock treats in its own way (inflation, victory points, foreign entry, a UID the
// stock refuses), a list that is sorted or holds a text other than the plain decimal form of
// its integer (which a search by text reads otherwise), a faction that does not trade here and
// "FullDebug" go to the faction directly, as before.
class TStockLedger {
public:
  TStockLedger(const std::vector<TFaction*>& Traders, bool On)
      : FBooks(KeptBooks()), FStock(Traders.size(), Unknown), FOn(On), FCapital(SlotMerchandiseUID(astCapital)) {
    // The books of the phase before, their lists' room kept: none is open or direct.
    FBooks.resize(Traders.size());
    for (TBook& B : FBooks) B.Reset();
  }
  // Written back also when the phase stops on an error, as the direct changes would stand.
  ~TStockLedger() {
    try {
      Flush();
    } catch (const std::exception& E) {
      Log({"THost.CheckResourcesTransactions", "Exception caught:", E.what()}, sevError);
    }
  }
  TStockLedger(const TStockLedger&) = delete;
  TStockLedger& operator=(const TStockLedger&) = delete;
  // The capital stock, read once until it changes (the matching reads every buyer's stock
  // for each batch).
  int32_t Capital(TFaction* F, int32_t Idx) {
    if (Idx >= 0 && static_cast<size_t>(Idx) < FStock.size() && FStock[static_cast<size_t>(Idx)] != Unknown)
      return static_cast<int32_t>(FStock[static_cast<size_t>(Idx)]);
    return ReadCapital(F, Idx);
  }
  // Whether every buyer (a trader's position, -1 for none, and its highest price) can pay for
  // Batch at its price, the stocks read in the buyers' order up to the first that cannot. While
  // every buyer's stock stays read since they were all last found read, the lowest stock read
  // answers for all of them: the walk would then read nothing and find every buyer able to pay.
  bool AllCanPay(std::span<const std::pair<int32_t, int32_t>> Buyers, TPayers& P,
                 const std::vector<TFaction*>& Traders, int32_t Batch) {
    if (P.Era == FEra && Batch >= 0) {
      const int64_t Need = static_cast<int64_t>(Batch) * P.TopPrice;
      if (FFloor >= Need) return true;
      if (!FFloorExact) {
        FFloor = INT64_MAX;
        for (const int64_t V : FStock)
          if (V != Unknown) FFloor = std::min(FFloor, V);
        FFloorExact = true;
        if (FFloor >= Need) return true;
      }
    }
    for (const auto& [K, MaxPrice] : Buyers) {
      if (K < 0) return false;
      int64_t Stock = FStock[static_cast<size_t>(K)];
      if (Stock == Unknown) Stock = ReadCapital(Traders[static_cast<size_t>(K)], K);
      if (Stock < static_cast<int64_t>(Batch) * MaxPrice) return false;
    }
    P.Era = FEra;
    return true;
  }
  // As the faction's capital stock is set: an entry below 1 is dropped (none made).
  void SetCapital(TFaction* F, int32_t Idx, int32_t V) {
    // Most settings put a value of 1 or more into the capital's entry of a list read and
    // holding it where the book last found it: as the step below would.
    if (Idx >= 0 && static_cast<size_t>(Idx) < FStock.size()) {
      TBook& B = FBooks[static_cast<size_t>(Idx)];
      if (B.CapitalFast >= 0 && V >= 1) {
        B.Put(B.CapitalFast, V);
        Store(static_cast<size_t>(Idx), V);
        return;
      }
    }
    SetCapitalStep(F, Idx, V);
  }

  // As the capital stock is set to its reading plus Delta (the buyer may be the seller: each
  // move reads what the one before left). Most moves find the stock read and its entry held
  // where the book last found it, and leave it at 1 or more: put in place, as the setting
  // would.
  void MoveCapital(TFaction* F, int32_t Idx, int32_t Delta) {
    if (Idx >= 0 && static_cast<size_t>(Idx) < FStock.size()) {
      const size_t K = static_cast<size_t>(Idx);
      TBook& B = FBooks[K];
      const int64_t Stock = FStock[K];
      if (Stock != Unknown && B.CapitalFast >= 0) {
        const int32_t V = static_cast<int32_t>(static_cast<uint32_t>(Stock) + static_cast<uint32_t>(Delta));
        if (V >= 1) {
          B.Put(B.CapitalFast, V);
          Store(K, V);
          return;
        }
      }
    }
    MoveCapitalStep(F, Idx, Delta);
  }

private:
  // Out of line, as the step below: the move above is made twice per transaction.
  [[gnu::noinline]] void MoveCapitalStep(TFaction* F, int32_t Idx, int32_t Delta) {
    SetCapital(F, Idx, Capital(F, Idx) + Delta);
  }
  // Out of line: the setting above is made twice per transaction and stays small.
  [[gnu::noinline]] void SetCapitalStep(TFaction* F, int32_t Idx, int32_t V) {
    TBook* B = Book(F, Idx);
    if (!B || B->Direct) {
      if (B) Store(static_cast<size_t>(Idx), Unknown);
      F->SetCapitalStock(V);
      return;
    }
    // Known only while the entry stays in place with V (an entry added or dropped is read again).
    Store(static_cast<size_t>(Idx), B->Set(B->CapitalAt(), FCapital, V) ? V : Unknown);
  }

public:
  // As the faction's stock of a merchandise is changed.
  void Receive(TFaction* F, int32_t Idx, int32_t MerchUID, int32_t Delta) {
    // Most receipts add to an entry the book holds, of a plain merchandise other than the
    // capital, and leave it at 1 or more: put in place, as the steps below would.
    if (Idx >= 0 && static_cast<size_t>(Idx) < FStock.size()) {
      TBook& B = FBooks[static_cast<size_t>(Idx)];
      // In the table of first entries, the merchandise is one of the world's: plain unless it
      // is one of the assets the faction keeps in its own way.
      if (B.Open && static_cast<uint32_t>(MerchUID) < B.FirstOf.size() && FPlainOther[static_cast<size_t>(MerchUID)]) {
        const int32_t I = B.FirstOf[static_cast<size_t>(MerchUID)];
        const int32_t V = I < 0 ? 0 : Clamp32(static_cast<int64_t>(B.Values[static_cast<size_t>(I)]) + Delta);
        if (V >= 1) {
          B.Put(I, V);
          return;
        }
      }
    }
    TBook* B = Book(F, Idx);
    if (B && !B->Direct && !Plain(B->MerchCount, MerchUID)) Write(*B);  // the faction's own way, below
    if (!B || B->Direct || !B->Open) {
      if (B) Store(static_cast<size_t>(Idx), Unknown);  // the faction's own change may reach the capital
      F->ChangeResource(MerchUID, Delta);
      return;
    }
    // An entry of another merchandise leaves the capital's value as read (an entry added or
    // dropped moves only its place, which the book finds again).
    if (MerchUID == FCapital) Store(static_cast<size_t>(Idx), Unknown);
    const int32_t I = B->IndexOf(MerchUID);
    B->Set(I, MerchUID, Clamp32(static_cast<int64_t>(I < 0 ? 0 : B->Values[static_cast<size_t>(I)]) + Delta));
  }
  // Every faction's stock list as its changes leave it; the next change reads it again.
  void Flush() {
    for (TBook& B : FBooks) Write(B);
  }

private:
  static constexpr int64_t Unknown = INT64_MIN;
  struct TStep {
    int32_t Index;  // the entry dropped; -1: an entry added
    int32_t Key, Value;
  };
  struct TBook {
    TFaction* F = nullptr;
    bool Open = false, Direct = false;
    // Not read yet: as a new book, its lists' room aside (opening a book sets all the rest).
    void Reset() {
      F = nullptr;
      Open = Direct = false;
      CapitalFast = -1;
    }
    int32_t MerchCount = -1;  // of the faction's world; -1 without a merchandise list
    int32_t Capital = -1, CapitalPos = -1;
    bool CapitalKnown = false;
    // The capital's entry while the book is open and holds one where CapitalAt last found it;
    // -1 otherwise. Both moves of a transaction ask for it.
    int32_t CapitalFast = -1;
    std::vector<int32_t> Keys, Values;
    std::vector<char> Changed;
    std::vector<TStep> Steps;
    // By key below MerchCount: the position of its first entry, -1 for none. Every
    // transaction looks its merchandise up, and a faction holds dozens of entries.
    std::vector<int32_t> FirstOf;
    int32_t IndexOf(int32_t Key) const {
      if (Key >= 0 && static_cast<size_t>(Key) < FirstOf.size()) return FirstOf[static_cast<size_t>(Key)];
      for (size_t I = 0; I < Keys.size(); ++I)
        if (Keys[I] == Key) return static_cast<int32_t>(I);
      return -1;
    }
    // FirstOf made afresh from the keys (an entry dropped moves those after it).
    void IndexKeys() {
      FirstOf.assign(MerchCount > 0 ? static_cast<size_t>(MerchCount) : 0, -1);
      for (size_t I = Keys.size(); I-- > 0;)
        if (Keys[I] >= 0 && static_cast<size_t>(Keys[I]) < FirstOf.size())
          FirstOf[static_cast<size_t>(Keys[I])] = static_cast<int32_t>(I);
    }
    int32_t CapitalAt() {
      if (!CapitalKnown) CapitalPos = IndexOf(Capital), CapitalKnown = true;
      CapitalFast = Open ? CapitalPos : -1;
      return CapitalPos;
    }
    void Append(int32_t Key, int32_t V) {
      Steps.push_back({-1, Key, V});
      if (Key >= 0 && static_cast<size_t>(Key) < FirstOf.size() && FirstOf[static_cast<size_t>(Key)] < 0)
        FirstOf[static_cast<size_t>(Key)] = static_cast<int32_t>(Keys.size());
      Keys.push_back(Key);
      Values.push_back(V);
      Changed.push_back(0);
      // An entry added at the end leaves the capital's first entry where it was, unless the
      // capital had none.
      if (Key == Capital) CapitalKnown = false, CapitalFast = -1;
    }
    void Erase(int32_t I) {
      Steps.push_back({I, 0, 0});
      Keys.erase(Keys.begin() + I);
      Values.erase(Values.begin() + I);
      Changed.erase(Changed.begin() + I);
      IndexKeys();
      CapitalKnown = false;
      CapitalFast = -1;
    }
    void Put(int32_t I, int32_t V) {
      Values[static_cast<size_t>(I)] = V;
      Changed[static_cast<size_t>(I)] = 1;
    }
    // Key's entry, at I (-1: none yet), set to V as the faction's list keeps it: an entry
    // below 1 is dropped and none made. True when the entry stays in place with V.
    bool Set(int32_t I, int32_t Key, int32_t V) {
      if (I < 0) {
        if (V >= 1) Append(Key, V);
        return false;
      }
      if (V < 1) {
        Erase(I);
        return false;
      }
      Put(I, V);
      return true;
    }
  };
  // A merchandise whose stock entry the faction keeps only above 0, without a floor, and
  // whose UID it takes (the others are logged or kept at any value there).
  static bool Plain(int32_t MerchCount, int32_t MerchUID) {
    if (MerchUID < 0 || (MerchCount >= 0 && MerchUID >= MerchCount)) return false;
    for (const TAssetTag T : {atInflation, atVP, atFE})
      if (AssetMerchandiseUID[T] == MerchUID) return false;
    return true;
  }
  // The plain decimal text of a 32-bit integer (as the list writes it), read; false for any
  // other text.
  static bool ReadPlain(const std::string& S, int32_t& V) {
    const size_t N = S.size(), From = N > 0 && S[0] == '-' ? 1 : 0;
    if (N == From || N - From > 10 || (S[From] == '0' && N - From > 1) || (From == 1 && S == "-0")) return false;
    int64_t X = 0;
    for (size_t I = From; I < N; ++I) {
      if (S[I] < '0' || S[I] > '9') return false;
      X = X * 10 + (S[I] - '0');
    }
    if (From) X = -X;
    if (X < INT32_MIN || X > INT32_MAX) return false;
    V = static_cast<int32_t>(X);
    return true;
  }
  int32_t ReadCapital(TFaction* F, int32_t Idx) {
    TBook* B = Book(F, Idx);
    if (!B) return F->GetCapitalStock();
    int32_t V;
    if (B->Direct) {
      V = F->GetCapitalStock();
    } else {
      const int32_t I = B->CapitalAt();
      V = I < 0 ? 0 : B->Values[static_cast<size_t>(I)];
    }
    Store(static_cast<size_t>(Idx), V);
    return V;
  }
  TBook* Book(TFaction* F, int32_t Idx) {
    if (Idx < 0 || static_cast<size_t>(Idx) >= FBooks.size()) return nullptr;
    TBook& B = FBooks[static_cast<size_t>(Idx)];
    return B.Open || B.Direct ? &B : Open(B, F);
  }
  // The faction's stock list read at its first change or reading of the area.
  TBook* Open(TBook& B, TFaction* F) {
    B.F = F;
    const TWorld* W = F->GetWorld();
    const TMerchandises* M = W ? W->GetMerchandises() : nullptr;
    B.MerchCount = M ? M->Count() : -1;
    B.Direct = !FOn || FCapital < 0 || !Plain(B.MerchCount, FCapital);
    if (B.Direct) return &B;
    // A record's older line of the capital becomes the stock at the first reading.
    F->GetCapitalStock();
    const TDoubleList& L = F->Resources;
    const int32_t N = L.Count();
    if (L.Keys.Sorted() || L.IntValues.Sorted() || L.IntValues.Count() != N) {
      B.Direct = true;
      return &B;
    }
    // Room for the merchandises bought, an entry for each of the world's at most (a buyer
    // takes in dozens it did not hold): an entry added moves no other.
    const size_t Room = static_cast<size_t>(N) + static_cast<size_t>(std::max(B.MerchCount, 16));
    for (std::vector<int32_t>* V : {&B.Keys, &B.Values}) {
      V->reserve(Room);
      V->resize(static_cast<size_t>(N));
    }
    B.Changed.reserve(Room);
    B.Steps.reserve(Room);
    for (int32_t I = 0; I < N; ++I)
      if (!ReadPlain(L.Keys[I], B.Keys[static_cast<size_t>(I)]) ||
          !ReadPlain(L.IntValues[I], B.Values[static_cast<size_t>(I)])) {
        B.Direct = true;
        return &B;
      }
    B.Changed.assign(static_cast<size_t>(N), 0);
    B.IndexKeys();
    B.Steps.clear();
    B.Capital = FCapital;
    B.CapitalKnown = false;
    B.CapitalFast = -1;
    B.Open = true;
    // The table of plain merchandises other than the capital covers the book's.
    while (FPlainOther.size() < B.FirstOf.size()) {
      const int32_t M = static_cast<int32_t>(FPlainOther.size());
      FPlainOther.push_back(M != FCapital && Plain(B.MerchCount, M));
    }
    return &B;
  }
  void Write(TBook& B) {
    if (!B.Open) return;
    TDoubleList& L = B.F->Resources;
    // Room for the entries added made at once rather than grown one by one, to a power of two
    // so that the areas after this one still grow the list geometrically.
    const size_t Adds = static_cast<size_t>(
        std::count_if(B.Steps.begin(), B.Steps.end(), [](const TStep& S) { return S.Index < 0; }));
    if (Adds > 0) {
      L.Keys.Reserve(std::bit_ceil(static_cast<size_t>(L.Keys.Count()) + Adds));
      L.IntValues.Reserve(std::bit_ceil(static_cast<size_t>(L.IntValues.Count()) + Adds));
    }
    if (Adds == B.Steps.size()) {
      // Entries added and none dropped: the list's own entries keep their places and the added
      // ones follow them in the book's order, each written with the value it ends with rather
      // than added and then set again.
      const size_t Own = B.Keys.size() - Adds;
      for (size_t I = 0; I < Own; ++I)
        if (B.Changed[I]) L.IntValues.SetInt(static_cast<int32_t>(I), B.Values[I]);
      L.AddPairs(B.Keys.data() + Own, B.Values.data() + Own, Adds);
    } else {
      for (const TStep& S : B.Steps)
        if (S.Index < 0) L.Add(S.Key, S.Value);
        else L.Delete(S.Index);
      for (size_t I = 0; I < B.Changed.size(); ++I)
        if (B.Changed[I]) L.IntValues.SetInt(static_cast<int32_t>(I), B.Values[I]);
    }
    B.Open = false;
    B.CapitalFast = -1;
    Store(static_cast<size_t>(&B - FBooks.data()), Unknown);
  }
  // The books' storage, kept from one phase to the next (one ledger at a time, that of the
  // phase): a book's lists take their room as the faction's stock list is read, every area of
  // every phase.
  static std::vector<TBook>& KeptBooks() {
    thread_local std::vector<TBook> Books;
    return Books;
  }
  std::vector<TBook>& FBooks;
  // A trader's stock as read, or Unknown: every change goes through here, which keeps the era
  // and the floor below.
  void Store(size_t K, int64_t V) {
    const int64_t Old = FStock[K];
    FStock[K] = V;
    if (V == Old) return;
    if (V == Unknown) {
      ++FEra;
      if (Old == FFloor) FFloorExact = false;
    } else if (V < FFloor) {
      FFloor = V;  // below every other stock read
      FFloorExact = true;
    } else if (Old == FFloor) {
      FFloorExact = false;  // the lowest may have risen
    }
  }
  std::vector<int64_t> FStock;  // by trader: its capital stock as read, or Unknown
  // The era of the readings: it moves on whenever a stock read becomes unread, so that a list
  // of traders found all read in this era is still all read.
  uint64_t FEra = 0;
  // At most every stock read; exactly the lowest when FFloorExact.
  int64_t FFloor = INT64_MAX;
  bool FFloorExact = true;
  const bool FOn;
  const int32_t FCapital;  // the capital's merchandise; -1 none
  // By UID from 0: whether a receipt of the merchandise may be put in place (plain and not the
  // capital), as far as an open book's table of first entries reaches.
  std::vector<char> FPlainOther;
};

}  // namespace

bool THost::CheckStructureProductions() {
  if (rulEconomyMode != 2) return true;
  try {
    HostLog({"Starting CheckStructureProductions"});
    TWorld& W = Game.World();
    TEcoModule* Eco = W.GetEcoModule();
    for (TFaction* F : EconomyFactions(W)) {
      TRegion* Capital = F->GetCapitalRegion(true, false);
      F->CapitalRegion = Capital ? Capital->UID : -1;
      if (Capital)
        EconLog({"Capital for ", F->UID, F->GetName(), ":", Capital->UID, Capital->GetName()}, sevReport, false);
      if (!F->CalcTradeAreas())
        throw std::runtime_error(std::to_string(F->UID) + " " + F->GetName() + " CalcAllTradeAlgorithms");
      F->Production.Clear();
      F->AllAreasProduction.Clear();
      F->CheckProductionSites(-1);
      for (int32_t I = 0; Eco && I < Eco->Count(); ++I) {
        TTradeAreaInfo* T = Eco->Get(I);
        const int32_t State = F->GetTradeAreaState(T->AreaUID);
        if (State == -1) continue;
        if (State == 0) {
          EconLog({"Trade Area", T->AreaUID, T->Name, "without any CP, ignored."}, sevReport, false);
          continue;
        }
        TEcoResources Area;
        F->GetProductionList(Area, T->AreaUID, true, false);
        F->Production.AddFrom(Area, true);
        F->AllAreasProduction.AddFrom(Area, true);
        if (F->IsMetropolitanTradeArea(T->Area)) {
          // The stock goes back through the trade phase's storing of unsold production; without
          // that phase it stays where it is instead of vanishing with the next production list.
          F->AddStockToMetroTrade(rulCommerceMode == 2);
          EconLog({"Adding all factions stocks to Area", T->AreaUID, T->Name, "transactions."}, sevReport, false);
        }
      }
      if (Capital) F->UpdateBoughtSoldLists(true, true, false);
    }
    HostLog({"Ending CheckStructureProductions"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckStructureProductions", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckResourcesTransactions() {
  if (rulEconomyMode != 2 || rulCommerceMode != 2) return true;
  try {
    HostLog({"Starting CheckResourcesTransactions"});
    TWorld& W = Game.World();
    TEcoModule* Eco = W.GetEcoModule();
    const TMerchandises* Merch = W.GetMerchandises();
    const int32_t MerchCount = Merch ? Merch->Count() : -1;
    const std::vector<TFaction*> Traders = EconomyFactions(W);
    if (Eco) Eco->ResetPriceCoeffs();
    TWeightedDraw Bag;
    TTradeRoom& Room = KeptTradeRoom();
    TTradeEntries &Purchases = Room.Purchases, &Sales = Room.Sales;
    TEcoResourceRefs& Refs = Room.Refs;
    TTraderCache Cache(Traders);
    TStockLedger Ledger(Traders, !FullDebug);
    std::vector<int32_t> &SellerOf = Room.SellerOf, &BuyerOf = Room.BuyerOf, &BuyPrices = Room.BuyPrices;
    // What the buyers' trees read of each purchase: the place of its weight among a seller's
    // kept buyers' weights (TTraderCache::KnownWeightAt), so that a tree is built without
    // reaching every entry.
    std::vector<int32_t>& WeightSlots = Room.WeightSlots;
    std::vector<TPriceWeight>& PriceWeights = Room.PriceWeights;
    // The sellers' draws by running sums; with "FullDebug" the skills are read for every draw
    // (a modifier's reading may log), so the draws weigh every open sale each time.
    const bool TreeDraw = !FullDebug;
    // Room for any area's copies at once (an area takes at most every trader's entries), so
    // that the lists do not move their entries as they grow.
    size_t MostBought = 0, MostSold = 0;
    for (const TFaction* F : Traders) {
      MostBought += static_cast<size_t>(F->BoughtResources.Count());
      MostSold += static_cast<size_t>(F->SoldResources.Count());
    }
    Purchases.Clear();
    Sales.Clear();
    Purchases.Reserve(MostBought);
    Sales.Reserve(MostSold);
    for (int32_t A = 0; Eco && A < Eco->Count(); ++A) {
      TTradeAreaInfo* T = Eco->Get(A);
      const std::string AreaName = T->Name;
      Purchases.Clear();
      Sales.Clear();
      // The trading faction of each entry, by position: the copies are made faction by
      // faction, so the faction's position is found once for all of its entries.
      SellerOf.clear();
      BuyerOf.clear();
      // Room in each trader's message list, made once: twice the batches its entries ask at
      // least (a transaction makes a message for the buyer and one for the seller). The lists
      // otherwise grow message by message, moving every message at each step, and a faction's
      // list is read afresh every turn.
      std::vector<int32_t>& Messages = Room.Messages;
      Messages.assign(Traders.size(), 0);
      for (TFaction* F : Traders) {
        if (F->CapitalRegion < 0) continue;
        const int32_t K = Cache.IndexOf(F);
        int32_t Asked = 0;
        Refs.clear();
        F->GetBoughtResList(Refs, T->AreaUID, true);
        for (TEcoResourceInfos* E : Refs) {
          if (E->Amount <= 0) {
            Log({"THost.CheckResourcesTransactions", "Erroneous logic while fetching a resource to buy, Buyer:",
                 F->GetName(), "Area", AreaName},
                sevError);
            continue;
          }
          if (!UsableTradeEntry(*E, MerchCount, Merch, AreaName)) continue;
          Purchases.Add(*E, F);
          BuyerOf.push_back(K);
          Asked += BatchesAsked(E->Amount);
        }
        if (K >= 0) Messages[static_cast<size_t>(K)] = Asked;
      }
      for (TFaction* F : Traders) {
        const int32_t K = Cache.IndexOf(F);
        int32_t Asked = K >= 0 ? Messages[static_cast<size_t>(K)] : 0;
        Refs.clear();
        F->GetSoldResList(Refs, T->AreaUID, true, true, false);
        for (TEcoResourceInfos* E : Refs) {
          if (E->Amount == 0) continue;
          if (E->Amount < 0) {
            Log({"THost.CheckResourcesTransactions", "Erroneous logic while fetching a resource to sell, Seller:",
                 F->GetName(), "Area", AreaName},
                sevError);
            continue;
          }
          if (!UsableTradeEntry(*E, MerchCount, Merch, AreaName)) continue;
          Sales.Add(*E, F);
          SellerOf.push_back(K);
          Asked += BatchesAsked(E->Amount);
        }
        if (Asked > 0) F->Events.SetCapacity(F->Events.Count() + 2 * Asked);
      }
      AlterPriceCoeffs(*Eco, Purchases, Sales);
      Cache.StartArea(T);
      BuyPrices.clear();
      WeightSlots.clear();
      for (int32_t I = 0; I < static_cast<int32_t>(Purchases.size()); ++I) {
        const TEcoResourceInfos* E = At(Purchases, I);
        BuyPrices.push_back(E->GetPrice());  // stays put, as a sale's
        WeightSlots.push_back(TTraderCache::WeightSlotOf(E->Faction, BuyerOf[static_cast<size_t>(I)], E->Relative));
      }
      PriceWeights.assign(Sales.size(), {std::nan(""), 0, 0, false});
      TTradeBook& Book = KeptTradeBook();
      Book.Load(Sales, Purchases, BuyerOf, BuyPrices, WeightSlots, Traders.size());
      while (Book.OpenPurchases > 0 && Book.OpenSales > 0) {
        const int32_t FirstPos = Book.FirstSale();
        TEcoResourceInfos* First = At(Sales, FirstPos);
        const int32_t M = First->MerchUID;
        TTradeBook::TMerch& Offers = Book.OfSale(FirstPos);
        if (First->Amount <= 0) {
          Log({"THost.CheckResourcesTransactions", "Erroneous logic while fetching a resource to sell, Seller:",
               FactionName(First->Faction), "Area", AreaName},
              sevError);
          Book.CloseSale(Offers, Book.SlotOf(FirstPos));
          continue;
        }
        // The seller: cheaper and larger offers weigh more, scaled by the seller's trade skill.
        const double Ref = Book.CheapestPrice(Offers);
        // A sale's weight as its two whole parts: their sum (price and quantity) and the skill.
        // This and the copies below inlined where they are asked (once per open sale as the
        // copies are made, and after a transaction): a call of them cost as much as their work.
        auto SaleParts = [&](int32_t Slot) __attribute__((always_inline)) {
          const int32_t P = Offers.Sales[static_cast<size_t>(Slot)];
          const TEcoResourceInfos* E = At(Sales, P);
          // The price weight changes only with the reference price (a sale's price stays put).
          TPriceWeight& PW = PriceWeights[static_cast<size_t>(P)];
          if (!(PW.Ref == Ref)) {
            PW.Ref = Ref;
            PW.Weight = RoundHalfEven(100.0 * std::pow(Ref / Book.Price(Offers, Slot), PriceRatioPerc / 100.0));
          }
          const int32_t WPrice = PW.Weight;
          const int32_t WQty = std::min(WPrice, QuantityWeight(E->Amount));
          if (PW.SkillKnown) return std::pair<int32_t, int32_t>{WPrice + WQty, PW.Skill};
          const int32_t Skill = E->Faction ? Cache.Skill(E->Faction, SellerOf[static_cast<size_t>(P)]) : 1;
          if (Cache.KeepsReadings()) PW.Skill = Skill, PW.SkillKnown = true;
          return std::pair<int32_t, int32_t>{WPrice + WQty, Skill};
        };
        auto SaleWeight = [&](int32_t Slot) {
          const auto [Sum, Skill] = SaleParts(Slot);
          return static_cast<double>(Sum) * Skill;
        };
        // The copies of that weight.
        auto SaleCopies = [&](int32_t Slot) __attribute__((always_inline)) {
          const auto [Sum, Skill] = SaleParts(Slot);
          return CopiesOfParts(Sum, Skill);
        };
        int32_t SSlot;
        if (TreeDraw) {
          // The copies change with the reference price (all of them) and with a seller's
          // quantity (after its transaction, below).
          if (!(Offers.CopiesRef == Ref)) {
            // A closed sale has no copy.
            Book.Trees.AssignFrom(Offers.Copies, [&](size_t Slot) {
              const int32_t K = static_cast<int32_t>(Slot);
              return Book.Open(Offers, K) ? SaleCopies(K) : 0;
            });
            Offers.CopiesRef = Ref;
          }
          SSlot = Book.Trees.Draw(Offers.Copies);
        } else {
          Bag.Clear();
          for (int32_t K = 0; K < static_cast<int32_t>(Offers.Sales.size()); ++K)
            if (Book.Open(Offers, K)) Bag.Add(K, SaleWeight(K));
          SSlot = Bag.Draw();
        }
        if (SSlot < 0) {
          // No copy in the bag (every seller of M without weight): that offer waits a turn.
          Book.CloseSale(Offers, Book.SlotOf(FirstPos));
          continue;
        }
        TEcoResourceInfos* S = At(Sales, Offers.Sales[static_cast<size_t>(SSlot)]);
        TFaction* Seller = S->Faction;
        int32_t Batch = std::min(S->Amount, MaxBatch);
        // The buyers that can pay for the batch; only the entries of M are weighed, since no
        // other entry takes part in this draw.
        const int32_t SellerIdx = SellerOf[static_cast<size_t>(Offers.Sales[static_cast<size_t>(SSlot)])];
        // When every buyer of M can pay for the batch at its highest price, the draw is the
        // seller's standing lottery of all open purchases. An open purchase always asks for
        // more than 0 (none is taken in without, one is closed when served), so the check
        // below finds nothing there.
        // The seller's part, found once for the draw and the production entry below (the
        // book makes room for every part at once, so it stays in place).
        TTradeBook::TSellerPart* Part = TreeDraw && Seller && SellerIdx >= 0 ? &Book.SellerPart(Offers, SellerIdx) : nullptr;
        const bool AllPay = Part && Ledger.AllCanPay(Offers.Buyers, Offers.Payers, Traders, Batch);
        const int32_t PurchaseSlots = static_cast<int32_t>(Offers.Purchases.size());
        int32_t BSlot;
        if (AllPay) {
          TTradeBook::TSellerPart& Tree = *Part;
          if (Tree.Tree < 0) {
            const int32_t* Row = Cache.CopiesOf(SellerIdx) + TTraderCache::RowStart;
            Tree.Tree = Book.Trees.AddFrom(static_cast<size_t>(PurchaseSlots), [&](size_t I) {
              // The copies of the purchase's weight kept for the seller, found by its place
              // among them without reaching the purchase's entry or trader; a closed purchase
              // and one without a buyer have none.
              const int32_t Copies = Row[Offers.WeightSlots[I]];
              if (Copies != TTraderCache::Unweighed) return Copies;
              const size_t Pos = static_cast<size_t>(Offers.Purchases[I]);
              return TTraderCache::BagCopies(
                  Cache.BuyerWeight(Seller, SellerIdx, At(Purchases, static_cast<int32_t>(Pos)), BuyerOf[Pos]));
            });
          } else if (Tree.Applied != Offers.ClosedCount) {
            // Most draws of a kept tree come with no purchase closed since its last.
            Book.Trees.Empty(Tree.Tree, Offers.Closed.subspan(Tree.Applied, Offers.ClosedCount - Tree.Applied));
          }
          Tree.Applied = Offers.ClosedCount;
          BSlot = Book.Trees.Draw(Tree.Tree);
        } else {
          for (int32_t I = PurchaseSlots; I-- > 0;) {
            if (!Offers.PurchaseOpen[static_cast<size_t>(I)]) continue;
            TEcoResourceInfos* E = At(Purchases, Offers.Purchases[static_cast<size_t>(I)]);
            if (E->Amount <= 0) {
              Log({"THost.CheckResourcesTransactions", "Erroneous logic while fetching a resource to buy, Buyer:",
                   FactionName(E->Faction), "Area", AreaName},
                  sevError);
              Book.ClosePurchase(Offers, I);
            }
          }
          Bag.Clear();
          for (int32_t I = 0; I < PurchaseSlots; ++I) {
            if (!Offers.PurchaseOpen[static_cast<size_t>(I)]) continue;
            const int32_t Pos = Offers.Purchases[static_cast<size_t>(I)];
            TEcoResourceInfos* E = At(Purchases, Pos);
            if (!E->Faction) continue;
            const int32_t K = BuyerOf[static_cast<size_t>(Pos)];
            const int32_t Weight = Seller ? Cache.BuyerWeight(Seller, SellerIdx, E, K) : E->Weight;
            const int64_t Cost = static_cast<int64_t>(std::min(Batch, E->Amount)) * BuyPrices[static_cast<size_t>(Pos)];
            if (Ledger.Capital(E->Faction, K) >= Cost) Bag.AddWhole(I, Weight);
          }
          BSlot = Bag.Draw();
        }
        if (BSlot < 0) {
          Book.CloseSale(Offers, SSlot);
          continue;
        }
        const int32_t BPos = Offers.Purchases[static_cast<size_t>(BSlot)];
        TEcoResourceInfos* B = At(Purchases, BPos);
        TFaction* Buyer = B->Faction;
        const int32_t BuyerIdx = BuyerOf[static_cast<size_t>(BPos)];
        Batch = std::min(Batch, B->Amount);
        // The purchase's price as read once for the area (neither its price nor its relative
        // mark changes while the area trades).
        const int32_t Amount = BuyPrices[static_cast<size_t>(BPos)] * Batch;
        // Read again after each change: the buyer may be the seller, and the stock list keeps no
        // value below 1.
        Ledger.MoveCapital(Buyer, BuyerIdx, -Amount);
        if (Seller) Ledger.MoveCapital(Seller, SellerIdx, Amount);
        Buyer->Events.MakeResourcesBoughtEvent(S->FactionUID, M, Amount, Batch);
        if (Seller) Seller->Events.MakeResourcesSoldEvent(Buyer->UID, M, Amount, Batch);
        S->Amount -= Batch;
        B->Amount -= Batch;
        if (B->Amount <= 0) Book.ClosePurchase(Offers, BSlot);
        if (S->Amount <= 0) {
          Book.CloseSale(Offers, SSlot);
        } else if (TreeDraw) {
          // Only the seller's quantity moved: its price weight (weighed against this draw's
          // reference price) and skill are those kept.
          const TPriceWeight& PW = PriceWeights[static_cast<size_t>(Offers.Sales[static_cast<size_t>(SSlot)])];
          Book.Trees.Set(Offers.Copies, static_cast<size_t>(SSlot),
                         PW.SkillKnown && PW.Ref == Ref
                             ? CopiesOfParts(PW.Weight + std::min(PW.Weight, QuantityWeight(S->Amount)), PW.Skill)
                             : SaleCopies(SSlot));
        }
        // The seller's production entry, found once per merchandise (with "FullDebug" at each
        // transaction, as before).
        TEcoResourceInfos* P = nullptr;
        if (Part) {
          if (!Part->ProducedKnown) Part->Produced = Seller->Production.Find(M, T->AreaUID, -1);
          Part->ProducedKnown = true;
          P = Part->Produced;
        } else if (Seller) {
          P = Seller->Production.Find(M, T->AreaUID, -1);
        }
        if (P) {
          P->Amount -= Batch;
          if (P->Amount <= 0) {
            Seller->Production.Remove(P);
            if (Part) Part->ProducedKnown = false;
          }
        } else {
          Log({"THost.CheckResourcesTransactions",
               "Erroneous logic while fetching a resource in the production list, Seller:", FactionName(Seller),
               "Area", AreaName},
              sevError);
        }
        Ledger.Receive(Buyer, BuyerIdx, M, Batch);
      }
      Ledger.Flush();
    }
    Purchases.Clear();
    Sales.Clear();
    if (Eco) Eco->ApplyPriceCoeffs();
    // The prices stand still from here on: one table of them serves every faction's lists.
    TMarketPrices Prices;
    for (TFaction* F : Traders) {
      F->AddProductionToStock();
      F->ForSaleList.Clear();
      UpdateBoughtSoldLists(*F, false, true, true, Prices);
    }
    HostLog({"Ending CheckResourcesTransactions"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckResourcesTransactions", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

namespace {

// Where a phase stands, for the report of an error: the faction and the step. Its text is made
// only for the report (a phase passes a step per faction and per region).
struct TPhaseStep {
  const TFaction* F = nullptr;
  const char* What = "";
  // "<UID> <name> <step>", or with StepFirst "<step> <UID> <name>"; the step alone without a
  // faction.
  std::string Text(bool StepFirst) const {
    if (!F) return What;
    const std::string Of = std::to_string(F->UID) + " " + F->GetName();
    return StepFirst ? What + (" " + Of) : Of + " " + What;
  }
};

// The populations' purchases of one market: entries the stock cannot cover are cut to it
// (dropped without stock), from the last to the first.
void RestrainToStock(TFaction& F, TDoubleList& Market) {
  for (int32_t I = Market.Count() - 1; I >= 0; --I) {
    const int32_t Stock = F.Resources.GetValue(Market.Keys.GetInt(I));
    if (Stock <= 0) Market.Delete(I);
    else if (Market.IntValues.GetInt(I) > Stock) Market.IntValues.SetInt(I, Stock);
  }
}

// The purchases leave the stock; the number of units sold.
int32_t TakeFromStock(TFaction& F, const TDoubleList& Market) {
  int32_t Units = 0;
  for (int32_t I = 0; I < Market.Count(); ++I) {
    const int32_t M = Market.Keys.GetInt(I), Q = Market.IntValues.GetInt(I);
    F.Resources.SetValue(M, F.Resources.GetValue(M) - Q, false, true);
    Units += Q;
  }
  return Units;
}

// The tax income of a market's sales: tariff and corporate tax on everything, excise on luxuries.
int32_t MarketIncome(const TFaction& F, int32_t Food, int32_t Goods, int32_t Luxury) {
  const double Base = F.GetTariffTax() + F.GetCorpTax();
  return RoundHalfEven((Base * Food + Base * Goods + (Base + F.GetExciseTax()) * Luxury) / 100.0);
}

}  // namespace

bool THost::CheckNational_Colonial_Markets() {
  if (rulEconomyMode != 2 || rulCommerceMode != 2 || rulSocialMode != 2) return true;
  TPhaseStep Step;
  try {
    HostLog({"Starting CheckNational_Colonial_Markets"});
    TWorld& W = Game.World();
    const int32_t Turn = W.TurnNumber;
    for (TFaction* F : EconomyFactions(W)) {
      Step = {F, "Pop Needs"};
      F->CalcMarketsDemand();
      Step.What = "Pop Buy";
      F->CalcPopBuyAllMarkets();
      Step.What = "Restraints - National";
      RestrainToStock(*F, F->NationalMarketUsage);
      Step.What = "Sells - National";
      int32_t FoodPts = 0, GoodsPts = 0, LuxPts = 0, Food = 0, Goods = 0, Lux = 0;
      F->GetNationalMarketGains(FoodPts, GoodsPts, LuxPts, Food, Goods, Lux);
      const int32_t Points = FoodPts + GoodsPts + LuxPts;
      F->ChangeNationalContentment(Points, true);
      int32_t Value = Food + Goods + Lux;
      int32_t Income = MarketIncome(*F, Food, Goods, Lux);
      F->SetMoney(F->GetMoney() + Income);
      F->SetCapitalStock(F->GetCapitalStock() + Value);
      int32_t Units = TakeFromStock(*F, F->NationalMarketUsage);
      if (Units > 0) F->Events.MakeNationalMarketResultEvent(Value, 0, Units, Hundredths(Points));
      Step.What = "History - National";
      const std::pair<int32_t, int32_t> NationalFigures[] = {
          {HisNationalValue, Value}, {HisNationalIncome, Income}, {HisNationalUnits, Units}, {HisNationalPoints, Points}};
      F->History.SetOverTurnsData(NationalFigures, Turn);
      Step.What = "Restraints - Colonial";
      RestrainToStock(*F, F->ColonialMarketUsage);
      Step.What = "Sells - Colonial";
      Food = Goods = Lux = 0;
      F->GetColonialMarketGains(Food, Goods, Lux);
      Value = Food + Goods + Lux;
      Income = MarketIncome(*F, Food, Goods, Lux);
      F->SetMoney(F->GetMoney() + Income);
      F->SetCapitalStock(F->GetCapitalStock() + Value);
      Units = TakeFromStock(*F, F->ColonialMarketUsage);
      if (Units > 0) F->Events.MakeColonialMarketResultEvent(Value, 0, Units);
      Step.What = "History - Colonial";
      const std::pair<int32_t, int32_t> ColonialFigures[] = {
          {HisColonialValue, Value}, {HisColonialIncome, Income}, {HisColonialUnits, Units}};
      F->History.SetOverTurnsData(ColonialFigures, Turn);
    }
    HostLog({"Ending CheckNational_Colonial_Markets"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckNational_Colonial_Markets", "Exception caught:", E.what(), Step.Text(false)}, sevError);
    return false;
  }
}

bool THost::CheckTransportFees() {
  if (rulEconomyMode != 2) return true;
  try {
    HostLog({"Starting CheckTransportFees"});
    TWorld& W = Game.World();
    TEcoModule* Eco = W.GetEcoModule();
    const std::vector<TFaction*> Traders = EconomyFactions(W);
    TDoubleList Volumes;  // area UID -> quantity available there
    for (TFaction* F : Traders)
      for (const auto& E : F->AllAreasProduction)
        if (F->GetTradeAreaState(E->AreaUID) == 2) Volumes.SetValue(E->AreaUID, E->Amount, true, false);
    TFactionRefs Shippers;
    for (int32_t A = 0; Eco && A < Eco->Count(); ++A) {
      TTradeAreaInfo* T = Eco->Get(A);
      T->GetShippingFactions(Shippers, true);
      Shippers.erase(std::remove_if(Shippers.begin(), Shippers.end(), [](TFaction* F) { return !TakesPart(F); }),
                     Shippers.end());
      const double Volume = Volumes.GetValue(T->AreaUID);
      auto Skill = [](const TFaction* F) { return F->GetTradeModPercent() + F->GetTransportModPercent(); };
      if (Shippers.size() > 1) {
        int64_t Total = 0;
        for (TFaction* F : Shippers) Total += T->CountCommerceShips(F);
        if (Total == 0) continue;
        for (TFaction* F : Shippers) {
          const double Share = static_cast<double>(T->CountCommerceShips(F)) / Total * Volume;
          F->SetCapitalStock(F->GetCapitalStock() +
                             RandomRound(Skill(F) * Share / 200.0 * comTransportFeeValueH / 100.0));
        }
      } else if (Shippers.size() == 1) {
        TFaction* F = Shippers.front();
        const int32_t Fee = RandomRound(Skill(F) * Volume / 200.0 * comTransportFeeValueH / 100.0);
        F->SetCapitalStock(F->GetCapitalStock() + Fee);
        F->History.SetOverTurnsData(HisSoleShipperFee, W.TurnNumber, Fee);
      }
    }
    HostLog({"Ending CheckTransportFees"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckTransportFees", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckOthersTaxes() {
  if (rulCommerceMode != 2 || rulSocialMode != 2) return true;
  TPhaseStep Step{nullptr, "Init"};
  try {
    HostLog({"Starting CheckOthersTaxes"});
    TWorld& W = Game.World();
    const int32_t Turn = W.TurnNumber;
    const std::vector<TFaction*> Payers = EconomyFactions(W);
    struct TTaxes {
      double NatPop = 0, NatIncome = 0, ColPop = 0, ColIncome = 0;
    };
    std::vector<TTaxes> Sums(Payers.size());
    auto IndexOf = [&](const TFaction* F) {
      return static_cast<size_t>(std::find(Payers.begin(), Payers.end(), F) - Payers.begin());
    };
    TRegionCmns* Cmns = W.RegionCmns.get();
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Get(R);
      TFaction* F = C->Owner;
      if (!F) continue;  // most regions of a map belong to no faction
      const size_t K = IndexOf(F);
      if (K >= Payers.size()) continue;
      Step = {F, "Tax collection"};
      TRegion* V = F->Regions.Fetch(R, false);
      if (!V) continue;
      const bool National = F->GetNationalRgns().Contains(R, false);
      if (!National && V->ColonialPen >= UntaxedColonialValue) continue;
      const int32_t ModBase = National ? NationalClassMod : ColonialClassMod;
      double Base = 0;
      for (int32_t Class = 0; Class < TRegionCmn::PopClassCount; ++Class) {
        const int32_t Controlled = RoundHalfEven(static_cast<double>(C->PopClass(Class)) * V->GetAlliedControl() / 100.0);
        Base += static_cast<double>(Controlled) * F->FM_GetFacModValue(ModBase + Class);
      }
      TTaxes& T = Sums[K];
      (National ? T.NatPop : T.ColPop) += Base * F->GetPopTax();
      (National ? T.NatIncome : T.ColIncome) += Base * F->GetIncomeTax();
    }
    for (size_t K = 0; K < Payers.size(); ++K) {
      TFaction* F = Payers[K];
      Step = {F, "Tax sum"};
      const int32_t NatPop = RoundHalfEven(Sums[K].NatPop / 100.0), NatIncome = RoundHalfEven(Sums[K].NatIncome / 100.0);
      const int32_t ColPop = RoundHalfEven(Sums[K].ColPop / 100.0), ColIncome = RoundHalfEven(Sums[K].ColIncome / 100.0);
      F->SetMoney(F->GetMoney() + NatPop + NatIncome + ColPop + ColIncome);
      const std::pair<int32_t, int32_t> Figures[] = {
          {HisNatPopTax, NatPop}, {HisNatIncomeTax, NatIncome}, {HisColPopTax, ColPop}, {HisColIncomeTax, ColIncome}};
      F->History.SetOverTurnsData(Figures, Turn);
    }
    for (TFaction* F : Payers) {
      Step = {F, "Maritime Tax"};
      const int32_t Tax = RoundHalfEven(static_cast<double>(F->CountCommerceShips()) * F->GetTransportTax() / 100.0);
      F->SetMoney(F->GetMoney() + Tax);
      F->History.SetOverTurnsData(HisMaritimeTax, Turn, Tax);
    }
    TLogValues Line;  // one list of one value for every line: its room is made once
    for (TFaction* F : Payers) {
      Step = {F, "Tax effects on population"};
      std::array<std::array<int32_t, 6>, 6> Table{};
      F->GetTaxContentmentEffects(Table);
      TRegionCmn::TClassValues Change{};
      for (size_t Class = 0; Class < 6; ++Class) {
        for (int32_t V : Table[Class]) Change[Class] += V;
        // One value of the whole text: the line the three values would make, without their
        // copies through the log. The text is put together in place and written over the
        // line's value (a list of values written in braces copies each of them).
        SetTaxLine(Line, ClassNames[Class], Change[Class]);
        HostLog(Line);
      }
      const TIntList& National = F->GetNationalRgns();
      for (int32_t I = 0; Cmns && I < National.Count(); ++I) {
        const int32_t R = National.GetInt(I);
        if (R < 0 || R >= Cmns->Count()) continue;
        TRegionCmn* C = Cmns->Get(R);
        if (C->Owner != F) continue;
        const int32_t Before = C->PopContentment;
        C->ChgPopContentmentEx(Change, true);
        if (C->PopContentment == Before) continue;
        const char* Key = C->PopContentment < Before ? "strPopulationContentTaxLose" : "strPopulationContentTaxGain";
        F->Events.MakeCategoryMessageEvent(GetLocalString(Key), R, 6, RegionNameOfCmn(*C),
                                           std::to_string(C->PopContentment), "", "");
      }
    }
    HostLog({"Ending CheckOthersTaxes"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckOthersTaxes", "Exception caught:", E.what(), Step.Text(true)}, sevError);
    return false;
  }
}
