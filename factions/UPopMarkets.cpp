// The faction's view of its population: national religions and ethnic groups, the averages
// of its regions' figures, and the population markets where its people buy foods, goods and
// luxuries.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UEcoModule.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

// ---- population averages and markets ----

namespace {

TRegionCmns* GameCmns() { return GameWorld ? GameWorld->RegionCmns.get() : nullptr; }

// The region commons counted by an average: the national regions, or every region, that
// the faction owns.
std::vector<TRegionCmn*> CountedRegions(const TFaction& F, bool NationalOnly) {
  std::vector<TRegionCmn*> R;
  TRegionCmns* L = GameCmns();
  if (!L) return R;
  if (NationalOnly) {
    const TIntList& National = F.GetNationalRgns();
    for (int32_t I = 0; I < National.Count(); ++I) {
      const int32_t UID = National.GetInt(I);
      TRegionCmn* C = UID >= 0 && UID < L->Count() ? L->Get(UID) : nullptr;
      if (C && C->Owner == &F) R.push_back(C);
    }
  } else {
    for (const auto& C : *L)
      if (C->Owner == &F) R.push_back(C.get());
  }
  return R;
}

// Population-weighted average of a percentage of the regions.
template <typename TValue>
int32_t PopAverage(const std::vector<TRegionCmn*>& Regions, TValue Value) {
  int64_t Sum = 0, Total = 0;
  for (TRegionCmn* C : Regions) {
    const int32_t Pop = C->GetPopTotal();
    Sum += RoundHalfEven(static_cast<double>(Pop) * Value(*C) / 100.0);
    Total += Pop;
  }
  return Total == 0 ? 0 : RoundHalfEven(static_cast<double>(Sum) / Total * 100.0);
}

int32_t ShareAverage(const std::vector<TRegionCmn*>& Regions, const TDoubleList TRegionCmn::*List,
                     int32_t UID) {
  if (Regions.empty()) return 0;
  int64_t Sum = 0;
  for (TRegionCmn* C : Regions) Sum += (C->*List).GetValue(UID);
  return RoundHalfEven(static_cast<double>(Sum) / static_cast<double>(Regions.size()));
}

}  // namespace

void TFaction::CalcNationalReligions() {
  NationalReligions.Clear();
  TRegionCmns* L = GameCmns();
  if (!L) return;
  const TIntList& National = GetNationalRgns();
  for (int32_t I = 0; I < National.Count(); ++I) {
    const int32_t R = L->GetMainReligion(National.GetInt(I));
    if (R != -1 && !NationalReligions.Contains(R, false)) NationalReligions.AddInt(R);
  }
}

int32_t TFaction::GetAvgEducation(bool NationalOnly) const {
  return PopAverage(CountedRegions(*this, NationalOnly),
                    [](const TRegionCmn& C) { return C.PopEducation; });
}

int32_t TFaction::GetAvgMilitancy(bool NationalOnly) const {
  return PopAverage(CountedRegions(*this, NationalOnly),
                    [](const TRegionCmn& C) { return C.PopMilitancy; });
}

int32_t TFaction::GetAvgContentment(bool NationalOnly) const {
  return PopAverage(CountedRegions(*this, NationalOnly),
                    [](const TRegionCmn& C) { return C.PopContentment; });
}

int32_t TFaction::GetAvgSocialPerc(int32_t Class, bool NationalOnly) const {
  if (Class < 0 || Class >= TRegionCmn::PopClassCount) {
    if (FullDebug)
      Log({"TFaction.GetAvgSocialPerc", "AvgPercentage was asked for an invalid UID", Class},
          sevWarning, true, false, 0);
    return 0;
  }
  int64_t Sum = 0, Total = 0;
  for (TRegionCmn* C : CountedRegions(*this, NationalOnly)) {
    Sum += C->PopClass(Class);
    Total += C->GetPopTotal();
  }
  return Total == 0 ? 0 : RoundHalfEven(static_cast<double>(Sum) / Total * 100.0);
}

int32_t TFaction::GetAvgEthnicPerc(int32_t EthnicUID, bool NationalOnly) const {
  return ShareAverage(CountedRegions(*this, NationalOnly), &TRegionCmn::EthnicPerc, EthnicUID);
}

int32_t TFaction::GetAvgReligionPerc(int32_t ReligionUID, bool NationalOnly) const {
  return ShareAverage(CountedRegions(*this, NationalOnly), &TRegionCmn::ReligionPerc, ReligionUID);
}

void TFaction::ChangeNationalContentment(int32_t Delta, bool RandomRounding) {
  for (TRegionCmn* C : CountedRegions(*this, true)) {
    const int32_t Change = RandomRounding ? RandomRound(Delta / 100.0) : Delta;
    if (Change == 0) continue;
    C->SetPopContentment(Clamp(C->PopContentment + Change, 0, 100));
    C->ContentmentChange += Change;
  }
}
// ---- end of population averages and markets ----

// ---- population markets ----

namespace {

constexpr int32_t KindCount = 3;  // foods, goods, luxuries
// The national markets' purchase targets take this percentage of the whole national demand.
constexpr int32_t NationalTargetPerc = 20;
// At most this many units of a merchandise are bought in one pass.
constexpr int32_t UnitsPerPass = 5;

bool MarketsOn(const TFaction& F) {
  return rulSocialMode == 2 && rulEconomyMode == 2 && F.GetFactionKind() != 3;
}

const TMerchandises* GameMerchandises() { return GameWorld ? GameWorld->GetMerchandises() : nullptr; }

const TMerchandise* Merch(const TMerchandises* M, int32_t UID) {
  return M && UID >= 0 && UID < M->Count() ? M->Get(UID) : nullptr;
}

const TMerchandise* Merch(int32_t UID) { return Merch(GameMerchandises(), UID); }

// The population-market kind of a merchandise of the list: 0 foods, 1 goods, 2 luxuries; -1
// otherwise.
int32_t MarketKind(const TMerchandises* L, int32_t UID) {
  const TMerchandise* M = Merch(L, UID);
  return M && M->Kind >= 0 && M->Kind < KindCount ? M->Kind : -1;
}

// The same of a merchandise of the game.
int32_t MarketKind(int32_t UID) { return MarketKind(GameMerchandises(), UID); }

int32_t PercentUse(int32_t UID) {
  const TMerchandise* M = Merch(UID);
  return M ? M->PercentUse : 0;
}

// The market's current price, else the merchandise's own.
int32_t MarketPrice(int32_t UID) {
  int32_t V = 0;
  if (GameWorld && GameWorld->GetEcoModule() && GameWorld->GetEcoModule()->Prices.TryGetValue(UID, V))
    return V;
  const TMerchandise* M = Merch(UID);
  return M ? M->Price : 0;
}

// Half the stock of every food, goods and luxury merchandise, truncated; with Kept, each pair
// offered is also kept there in the order of the offer.
void FillOfferFromStock(const TFaction& F, TDoubleList& Offer, std::vector<std::pair<int32_t, int32_t>>* Kept) {
  // The game's merchandises found once for the whole stock (neither the world nor its list
  // changes here).
  const TMerchandises* List = GameMerchandises();
  for (int32_t I = 0; I < F.Resources.Count(); ++I) {
    const int32_t M = F.Resources.Keys.GetInt(I);
    if (MarketKind(List, M) < 0) continue;
    const int32_t Q = F.Resources.IntValues.GetInt(I) / 2;
    if (Q <= 0) continue;
    Offer.Add(M, Q);
    if (Kept) Kept->emplace_back(M, Q);
  }
}

// The population buys from the offer, UnitsPerPass of each merchandise at a time from the
// last offered to the first, until a pass buys nothing.
void BuyFromOffer(TDoubleList& Offer, TDoubleList& Usage, std::array<int32_t, KindCount> Budget,
                  const std::function<int32_t(int32_t, int32_t)>& Target, const char* Market) {
  TDoubleList Working;
  Working.Assign(Offer, true);
  static const char* const KindNames[KindCount] = {"Foods", "Goods", "Luxuries"};
  bool Bought = true;
  while (Bought) {
    Bought = false;
    for (int32_t I = Working.Count() - 1; I >= 0; --I) {
      const int32_t M = Working.Keys.GetInt(I);
      const int32_t K = MarketKind(M);
      if (K < 0) continue;
      const int32_t T = Target(M, K);
      if (Usage.GetValue(M) >= T || Budget[K] <= 0) continue;
      const int32_t Q = std::min({UnitsPerPass, Working.IntValues.GetInt(I), Budget[K], T});
      if (Q <= 0) {
        if (FullDebug)
          Log({std::string("TFaction.CalcPopBuyAllMarkets: Erroneous logic - ") + Market + " " +
               KindNames[K]},
              sevError, true, false, 0);
        continue;
      }
      Budget[K] -= Q;
      Working.SetValue(M, -Q, true, true);
      Usage.SetValue(M, Q, true, false);
      Bought = true;
    }
  }
}

}  // namespace

void TFaction::CalcMarketsDemand() {
  MarketDemand.fill(0);
  if (!MarketsOn(*this)) return;
  for (auto& Row : ClassDemand) Row.fill(0);
  std::array<double, KindCount> NationalSum{}, ColonialSum{};
  for (const auto& V : Regions) {
    TRegionCmn* C = V->GetRegionCmn();
    if (!C || C->Owner != this) continue;
    const bool National = IsNationalRegion(V->UID);
    int32_t Column = -1;
    if (National || V->ColonialPen == 101)
      Column = National ? 5 : 4;
    else if (V->ColonialStatus >= 0 && V->ColonialStatus <= 3)
      Column = V->ColonialStatus;
    if (Column < 0) continue;
    for (int32_t Class = 0; Class < TRegionCmn::PopClassCount; ++Class)
      for (int32_t K = 0; K < KindCount; ++K) {
        const int32_t Need = PopNeedsGoodsMatrix[Class][K][Column];
        if (Need <= 0) continue;
        const double D = static_cast<double>(C->PopClass(Class)) / Need;
        if (Column >= 4) {
          ClassDemand[K][Class] += D;
          NationalSum[K] += D;
        } else {
          ColonialSum[K] += D;
        }
      }
  }
  const int32_t P = GetMarketPenetration();
  for (int32_t K = 0; K < KindCount; ++K) {
    const double NatMod = FM_GetFacModValue(156 + K) + 100;
    int32_t National = RoundHalfEven(NatMod * NationalSum[K] / 100.0);
    const int32_t Foreign = RoundHalfEven(static_cast<double>(National) * P / 100.0);
    National -= Foreign;
    MarketDemand[K] = National;
    MarketDemand[3 + K] = Foreign;
    for (double& E : ClassDemand[K]) E = RoundHalfEven(NatMod * E / 100.0 * (100 - P) / 100.0);
    MarketDemand[6 + K] =
        RoundHalfEven((FM_GetFacModValue(159 + K) + 100.0) * ColonialSum[K] / 100.0);
  }
}

void TFaction::CalcPopBuyAllMarkets() {
  NationalMarketUsage.Clear();
  ColonialMarketUsage.Clear();
  if (!MarketsOn(*this)) return;
  // The pairs of a national offer filled here, for a colonial offer filled from the same stock.
  std::vector<std::pair<int32_t, int32_t>> Filled;
  const bool NationalFilled = NationalMarketOffer.Count() == 0;
  if (NationalFilled) FillOfferFromStock(*this, NationalMarketOffer, &Filled);
  const std::array<int32_t, KindCount> National{MarketDemand[0], MarketDemand[1], MarketDemand[2]};
  BuyFromOffer(
      NationalMarketOffer, NationalMarketUsage, National,
      [&National](int32_t M, int32_t K) {
        return RoundHalfEven(static_cast<double>(PercentUse(M)) * National[K] / 100.0);
      },
      "National");
  // The national purchases have not left the stock yet: the colonial offer is filled from
  // the same stock, as the national offer was when it was filled here (the national purchases
  // read neither the stock nor the colonial offer).
  if (ColonialMarketOffer.Count() == 0) {
    if (NationalFilled)
      for (const auto& [M, Q] : Filled) ColonialMarketOffer.Add(M, Q);
    else
      FillOfferFromStock(*this, ColonialMarketOffer, nullptr);
  }
  const std::array<int32_t, KindCount> Colonial{MarketDemand[6], MarketDemand[7], MarketDemand[8]};
  const int32_t ColonialFoods = MarketDemand[6];
  BuyFromOffer(
      ColonialMarketOffer, ColonialMarketUsage, Colonial,
      [ColonialFoods](int32_t M, int32_t) {
        return RoundHalfEven(static_cast<double>(ColonialFoods) * PercentUse(M) / 100.0);
      },
      "Colonial");
}

namespace {
int32_t NationalTarget(const TFaction& F, int32_t MerchUID, int32_t Kind) {
  const double Whole = F.MarketDemand[Kind] + F.MarketDemand[3 + Kind];
  return RoundHalfEven(PercentUse(MerchUID) * (Whole * NationalTargetPerc / 100.0) / 100.0);
}
}  // namespace

int32_t TFaction::GetNationalFoodsTarget(int32_t MerchUID) const {
  return NationalTarget(*this, MerchUID, 0);
}
int32_t TFaction::GetNationalGoodsTarget(int32_t MerchUID) const {
  return NationalTarget(*this, MerchUID, 1);
}
int32_t TFaction::GetNationalLuxuriesTarget(int32_t MerchUID) const {
  return NationalTarget(*this, MerchUID, 2);
}

void TFaction::GetNationalMarketGains(int32_t& FoodContent, int32_t& GoodsContent,
                                      int32_t& LuxuryContent, int32_t& FoodMoney,
                                      int32_t& GoodsMoney, int32_t& LuxuryMoney) const {
  std::array<int32_t*, KindCount> Content{&FoodContent, &GoodsContent, &LuxuryContent};
  std::array<int32_t*, KindCount> Money{&FoodMoney, &GoodsMoney, &LuxuryMoney};
  for (int32_t* C : Content) *C = 0;
  for (int32_t I = 0; I < NationalMarketUsage.Count(); ++I) {
    const int32_t M = NationalMarketUsage.Keys.GetInt(I);
    const int32_t K = MarketKind(M);
    if (K < 0) continue;
    const int32_t Q = NationalMarketUsage.IntValues.GetInt(I);
    *Money[K] += Q * MarketPrice(M);
    if (Q >= NationalTarget(*this, M, K))
      if (const TMerchandise* D = Merch(M)) *Content[K] += D->Contentment;
  }
}

void TFaction::GetColonialMarketGains(int32_t& FoodMoney, int32_t& GoodsMoney,
                                      int32_t& LuxuryMoney) const {
  std::array<int32_t*, KindCount> Money{&FoodMoney, &GoodsMoney, &LuxuryMoney};
  for (int32_t I = 0; I < ColonialMarketUsage.Count(); ++I) {
    const int32_t M = ColonialMarketUsage.Keys.GetInt(I);
    const int32_t K = MarketKind(M);
    if (K >= 0) *Money[K] += ColonialMarketUsage.IntValues.GetInt(I) * MarketPrice(M);
  }
}

int32_t TFaction::GetMaxIncomeTax() const {
  return IsAtWar2() ? std::max(0, FM_GetFacModValue(187)) : 0;
}

void TFaction::GetTaxContentmentEffects(std::array<std::array<int32_t, 6>, 6>& Table) const {
  const int32_t Max[6] = {GetMaxPopTax(),    GetMaxCorpTax(),   GetMaxExciseTax(),
                          GetMaxTariffTax(), GetMaxIncomeTax(), GetMaxTransportTax()};
  std::array<int32_t, 6> Level{};
  for (int32_t T = 0; T < 6; ++T) {
    const double Rate = GetTaxRate(T);
    Level[static_cast<size_t>(T)] = Rate <= Max[T] / 3.0 ? 0 : Rate <= Max[T] * 2.0 / 3.0 ? 1 : 2;
  }
  for (int32_t C = 0; C < 6; ++C)
    for (int32_t T = 0; T < 6; ++T)
      Table[static_cast<size_t>(C)][static_cast<size_t>(T)] =
          PopContentTaxMatrix[C][Level[static_cast<size_t>(T)]][T];
}
// ---- end of population markets ----
