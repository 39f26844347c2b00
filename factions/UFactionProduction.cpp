// The faction's production: which production sites work this turn, what they deliver into
// the production list and from there into the stock, their upkeep, the per-region sums of
// production and stocks, the balance of incomes and expenses and the free stock computed
// from it, and the blockade level that lowers production.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UEcoModule.h"
#include "database/UMerchandise.h"
#include "database/URegionDef.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- faction stocks and production ----

namespace {

// The region lies in the area (-1: every region).
bool InArea(const TRegion* V, int32_t AreaUID) {
  if (AreaUID == -1) return true;
  const TRegionDef* D = V->GetRegionDef();
  if (D && D->TradeArea && D->TradeArea->AreaUID == AreaUID) return true;
  return Areas && Areas->RegionInList(AreaUID, V->UID);
}

bool UsableState(int32_t State) { return State != -1 && State != 0; }

// The sums over every region pass over most of a faction's views without a call: the place
// of the first view from I on that a sum must look at, or the list's count. Nil views and
// views without structures are passed over, except (with Bound at 0 or above) a view of a
// region outside 0 .. Bound - 1, whose common the sum looks up for its report. A view whose
// structure list is missing is left to the sum too. Nothing is called: the list stands.
int32_t NextToSum(const TListRegions& L, int32_t I, int64_t Bound) {
  const int32_t N = L.Count();
  const auto Views = L.begin();
  for (; I < N; ++I) {
    const TRegion* V = Views[I].get();
    if (!V) continue;
    if (!V->RegionStructures || V->RegionStructures->Count() > 0) return I;
    if (Bound >= 0 && static_cast<int64_t>(static_cast<uint32_t>(V->UID)) >= Bound) return I;
  }
  return N;
}

// The view's trade-area record with a usable state of the faction.
bool TradeAreaUsable(const TFaction& F, const TRegion* V) {
  const TTradeAreaInfo* T = V->GetTradeArea();
  return T && UsableState(F.GetTradeAreaState(T->AreaUID));
}

bool IsPlainSite(const TStructure* S) { return !S->IsCity() && !S->IsFort() && !S->IsHarbor(); }

std::string MerchName(const TFaction& F, int32_t MerchUID) {
  const TWorld* W = F.GetWorld();
  const TMerchandises* M = W ? W->GetMerchandises() : nullptr;
  return M && MerchUID >= 0 && MerchUID < M->Count() ? M->Get(MerchUID)->Name : std::string();
}

// Adds each pair of From to To; DropNonPositive removes entries that end at 0 or below.
void AddPairs(TDoubleList& To, const TDoubleList& From, int32_t Sign, bool DropNonPositive) {
  for (int32_t I = 0; I < From.Count(); ++I) {
    const int64_t Sum = static_cast<int64_t>(To.GetValue(From.Keys.GetInt(I))) +
                        static_cast<int64_t>(Sign) * From.IntValues.GetInt(I);
    To.SetValue(From.Keys.GetInt(I),
                static_cast<int32_t>(std::clamp<int64_t>(Sum, INT32_MIN, INT32_MAX)), false,
                DropNonPositive);
  }
}

// A cost record added to the expenses (entries at 0 or below dropped) and taken from the net.
void AddCost(TDoubleList& Expenses, TDoubleList& Net, const TAssetVector& Cost) {
  TDoubleList L;
  AssetsToMerchList(Cost, L, true);
  AddPairs(Expenses, L, 1, true);
  AddPairs(Net, L, -1, false);
}

}  // namespace

void TFaction::CheckProductionSites(int32_t AreaUID) {
  struct TStop {
    const char* Text;
    void (TGameEvents::*Make)(const std::string& Name, int32_t RegionUID);
  };
  const TStop Strike{"is now on strike.", &TGameEvents::MakeOnStrikeProdSiteEvent};
  const TStop Isolated{"is isolated Trade area deactivated.", &TGameEvents::MakeIsolatedProdSiteEvent};
  const TStop NoCP{"not nearby a CP, deactivated.", &TGameEvents::MakeNoCPForProdSiteEvent};
  const TStop NoUpkeep{"can't pay upkeep, deactivated.", &TGameEvents::MakeNoUpkeepProdSiteEvent};
  auto Stop = [this](TRegion* V, TStructure* S, const TStop& Why) {
    (Events.*Why.Make)(S->Name, V->UID);
    S->UpdateActive(false);
    EconLog({"Region", V->UID, V->GetName(), S->Name, Why.Text}, sevReport, false);
  };
  std::vector<std::pair<TRegion*, TStructure*>> Pending;
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    TRegion* V = Regions.Get(I);
    if (!V || !InArea(V, AreaUID)) continue;
    for (TStructure* S : *V->RegionStructures) S->Producing = 0;
    if (V->Besieged) {
      EconLog({"Region", V->UID, V->GetName(), "besieged, no structure production."}, sevReport,
              false);
      continue;
    }
    if (V->RegionStructures->Count() == 0) continue;
    const bool NearCP = V->IsNearSupplySource(true);
    const TTradeAreaInfo* T = V->GetTradeArea();
    const bool IsolatedArea = !T || !UsableState(GetTradeAreaState(T->AreaUID));
    for (TStructure* S : *V->RegionStructures) {
      if (!S->IsActive()) continue;
      const bool Plain = IsPlainSite(S);
      const bool Upkeep = S->HasInputs();
      if (Plain && Upkeep && S->GetProdCoeff() == 0) Stop(V, S, Strike);
      else if (IsolatedArea && Plain && !S->IsDepot()) Stop(V, S, Isolated);
      else if (!NearCP && Plain && !S->IsDepot()) Stop(V, S, NoCP);
      else if (!Plain || !Upkeep) S->Producing = 1;
      else if (S->CanProduce()) Pending.emplace_back(V, S);
      else Stop(V, S, NoUpkeep);
    }
  }
  // Paid in a random order: when the stock covers only some sites, chance decides which.
  while (!Pending.empty()) {
    const size_t K = static_cast<size_t>(Dice(static_cast<int32_t>(Pending.size())) - 1);
    auto [V, S] = Pending[K];
    Pending.erase(Pending.begin() + static_cast<std::ptrdiff_t>(K));
    if (S->ConsumeInputs()) S->Producing = 1;
    else Stop(V, S, NoUpkeep);
  }
}

void TFaction::GetProductionList(TEcoResources& Target, int32_t AreaUID, bool Clear,
                                 bool AllSites) {
  if (Clear) Target.Clear();
  const TWorld* W = GetWorld();
  const TEcoModule* Eco = W ? W->GetEcoModule() : nullptr;
  TArea* Area = AreaUID != -1 && Areas ? Areas->GetByUID(AreaUID) : nullptr;
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    TRegion* V = Regions.Get(I);
    if (!V || V->RegionStructures->Count() == 0 || !InArea(V, AreaUID) || V->Besieged) continue;
    if (!TradeAreaUsable(*this, V) || !V->IsNearSupplySource(true)) continue;
    for (TStructure* S : *V->RegionStructures) {
      if (!S->IsActive() || !(AllSites || S->Producing == 1)) continue;
      const TDoubleList& Out = S->GetOutputList();
      for (int32_t J = 0; J < Out.Count(); ++J) {
        const int32_t M = Out.Keys.GetInt(J);
        const int32_t Q = Out.IntValues.GetInt(J);
        EconLog({"Production:", V->UID, V->GetName(), S->Name, "Resource type:", MerchName(*this, M),
                 "Qte:", Q},
                sevReport, false);
        if (TEcoResourceInfos* E = Target.Find(M, AreaUID, -1)) {
          E->Amount += Q;
          continue;
        }
        auto E = std::make_unique<TEcoResourceInfos>();
        E->MerchUID = M;
        E->Amount = Q;
        E->Price = Eco ? Eco->GetPrice(M) : 0;
        E->AreaUID = AreaUID;
        E->Area = Area;
        E->FactionUID = UID;
        E->Faction = this;
        E->SetTurnsLeft(9999);
        Target.Add(std::move(E));
      }
    }
  }
}

void TFaction::AddProductionToStock() {
  const TWorld* W = GetWorld();
  const TMerchandises* M = W ? W->GetMerchandises() : nullptr;
  for (int32_t I = 0; I < Production.Count(); ++I) {
    const TEcoResourceInfos* E = Production.Get(I);
    const bool Immaterial = M && E->MerchUID >= 0 && E->MerchUID < M->Count() &&
                            M->Get(E->MerchUID)->Immaterial;
    const int32_t State = GetTradeAreaState(E->AreaUID);
    if (!Immaterial && State != 2 && State != 3 && State != 4) continue;
    ChangeResourceInArea(E->MerchUID, E->Amount, E->AreaUID);
    if (!Verbosity_Econ) continue;  // the report's texts are built only for the report
    const TArea* A = E->Area ? E->Area : (Areas && E->AreaUID >= 0 ? Areas->GetByUID(E->AreaUID) : nullptr);
    EconLog({"Production from:", E->AreaUID, A ? A->Name : std::string(), "added to stock:",
             MerchName(*this, E->MerchUID), "Qte:", E->Amount},
            sevReport, false);
  }
  Production.Clear();
}

void TFaction::GetProdSitesUpkeep(TDoubleList& Target, int32_t AreaUID) {
  Target.Clear();
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    TRegion* V = Regions.Get(I);
    if (!V || !InArea(V, AreaUID) || V->Besieged || !TradeAreaUsable(*this, V)) continue;
    if (V->RegionStructures->Count() == 0) continue;
    const bool NearCP = V->IsNearSupplySource(true);
    for (TStructure* S : *V->RegionStructures) {
      if (!S->IsActive()) continue;
      if (!NearCP && IsPlainSite(S) && !S->IsDepot()) continue;
      if (!S->HasInputs() || !IsPlainSite(S) || !S->CanProduce()) continue;
      AddPairs(Target, S->GetInputList(), 1, true);
    }
  }
}

void TFaction::GetProdSitesEconomics(TDoubleList& Expenses, TDoubleList& Incomes, TDoubleList& Net,
                                     bool IncludeStock) {
  TDoubleList Upkeep;
  GetProdSitesUpkeep(Upkeep, -1);
  TEcoResources Produced;
  GetProductionList(Produced, -1, true, true);
  TDoubleList Made;
  for (int32_t I = 0; I < Produced.Count(); ++I) {
    const TEcoResourceInfos* E = Produced.Get(I);
    Made.SetValue(E->MerchUID, E->Amount, true, false);
  }
  AddPairs(Expenses, Upkeep, 1, false);
  AddPairs(Incomes, Made, 1, false);
  AddPairs(Net, Upkeep, -1, false);
  AddPairs(Net, Made, 1, false);
  if (IncludeStock) AddPairs(Net, Resources, 1, false);
}

void TFaction::GetOverallBalance(TDoubleList& Expenses, TDoubleList& Incomes, TDoubleList& Net,
                                 bool IncludeStock, bool WithIncomes, bool WithCosts,
                                 bool WithProdSites, bool WithTrade) {
  Expenses.Clear();
  Incomes.Clear();
  Net.Clear();
  if (!WithIncomes && !WithCosts) {
    Log({"TFaction.GetOverallBalance", "One type of costs must be used."}, sevError);
    return;
  }
  std::string Step = "Init";
  try {
    if (WithIncomes) {
      if (WithProdSites) {
        Step = "GetProdSitesEconomics";
        GetProdSitesEconomics(Expenses, Incomes, Net, IncludeStock);
      }
      Step = "GetIntrinsicProds";
      TDoubleList Intrinsic;
      GetIntrinsicProds(Intrinsic);
      AddPairs(Incomes, Intrinsic, 1, false);
      AddPairs(Net, Intrinsic, 1, false);
      Step = "Markets usage - goods";
      AddPairs(Expenses, NationalMarketUsage, 1, false);
      AddPairs(Net, NationalMarketUsage, -1, false);
      Step = "Markets usage - money gain";
      int32_t FC = 0, GC = 0, LC = 0, FM = 0, GM = 0, LM = 0;
      GetNationalMarketGains(FC, GC, LC, FM, GM, LM);
      const int32_t Capital = AssetMerchandiseUID[atCapital];
      if (Capital >= 0) {
        TDoubleList Gain;
        Gain.Add(Capital, FM + GM + LM);
        AddPairs(Incomes, Gain, 1, false);
        AddPairs(Net, Gain, 1, false);
      }
      if (WithTrade) {
        TDoubleList Sold, Bought;
        GetSoldForecast(Sold, SoldForecastPercent);
        GetBoughtForecast(Bought, BoughtForecastPercent);
        AddPairs(Expenses, Sold, -1, false);
        AddPairs(Net, Sold, 1, false);
        AddPairs(Incomes, Bought, 1, false);
        AddPairs(Net, Bought, 1, false);
      }
    }
    if (WithCosts) {
      Step = "Actors & replacements costs";
      std::vector<int32_t> Counts;
      TAssetVector Cost{};
      GetRequestedActorsCosts(Counts, Cost);
      AddCost(Expenses, Net, Cost);
      Step = "Build Requests - Units";
      std::vector<TUnit*> Units;
      GetUnitBuildRequests(Units);
      for (TUnit* U : Units) {
        TAssetVector C{};
        if (const TUnitDef* D = U->GetUnitDef()) GetUnitDefCost(D->UID, C);
        AddCost(Expenses, Net, C);
      }
      Step = "Build Requests - Structures";
      std::vector<TStructure*> Builds;
      GetStrucBuildRequests(Builds);
      for (TStructure* S : Builds) {
        TAssetVector C{};
        if (const TStrucDef* D = S->GetStrucDef()) GetStrucBuildCost(D->UID, C);
        AddCost(Expenses, Net, C);
      }
      Step = "Upgrade Requests - Structures";
      std::vector<TStructure*> Upgrades;
      GetStrucUpgradeRequests(Upgrades);
      for (TStructure* S : Upgrades) {
        TDoubleList L;
        const TStrucDef* D = S->GetStrucDef();
        if (D && S->UpgradeOrder == 1) GetStrucUpgradeTo1Cost(D->UID, L);
        else if (D && S->UpgradeOrder == 2) GetStrucUpgradeTo2Cost(D->UID, L);
        AddPairs(Expenses, L, 1, false);
        AddPairs(Net, L, -1, false);
      }
      if (IncludeStock && !WithIncomes) AddPairs(Net, Resources, 1, false);
    }
  } catch (const std::exception& E) {
    Log({"TFaction.GetOverallBalance", "Exception caught:", E.what(), "LogStep:", Step}, sevError);
  }
}

void TFaction::UpdateFreeStock() {
  TDoubleList Expenses, Incomes;
  GetOverallBalance(Expenses, Incomes, FreeResources, true, false, true, false, false);
}

void TFaction::GetAssetsProduction(int32_t AreaUID, TAssetVector& Assets) {
  Assets = TAssetVector{};
  // Over every region, the views the loop below would pass over without a call are passed at
  // once (in full debug every view is looked up).
  const bool Skip = AreaUID == -1 && !FullDebug;
  const TRegionCmns* Cmns = GameWorld ? GameWorld->RegionCmns.get() : nullptr;
  const int64_t Bound = Cmns ? Cmns->Count() : -1;
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    if (Skip && (I = NextToSum(Regions, I, Bound)) >= Regions.Count()) break;
    TRegion* V = Regions.Get(I);
    if (!V || !InArea(V, AreaUID)) continue;
    // A view without structures produces nothing: TRegion::GetAssetsProduction answers zeros
    // once it has looked up its common, a look-up that reports a region the commons do not
    // hold. Most views of a faction are such, and the refresh after every script run asks.
    if (!V->HasStructures()) {
      // The look-up reports only a region off the commons (or, in full debug, a common out of
      // place): a region within them is not looked up, as most views are asked here.
      if (Cmns && (FullDebug || V->UID < 0 || V->UID >= Cmns->Count())) V->GetRegionCmn();
      continue;
    }
    TAssetVector A{};
    V->GetAssetsProduction(A);
    for (int32_t S : {astMoney, astConscript, astWSU})
      Assets[static_cast<size_t>(S)] += A[static_cast<size_t>(S)];
  }
}

void TFaction::GetStrucProduction(int32_t AreaUID, TAssetVector& Assets) {
  Assets = TAssetVector{};
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    if (AreaUID == -1 && (I = NextToSum(Regions, I, -1)) >= Regions.Count()) break;
    TRegion* V = Regions.Get(I);
    if (!V || !InArea(V, AreaUID) || V->RegionStructures->Count() == 0) continue;
    TAssetVector A{};
    V->GetStrucProduction(A);
    for (int32_t S : {astSupply, astAmmo, astPower})
      Assets[static_cast<size_t>(S)] += A[static_cast<size_t>(S)];
  }
}

void TFaction::GetRegionStocks(int32_t AreaUID, TAssetVector& Assets) {
  GetAssets(Assets);
  for (int32_t I = 0; I < Regions.Count(); ++I) {
    if (AreaUID == -1 && (I = NextToSum(Regions, I, -1)) >= Regions.Count()) break;
    TRegion* V = Regions.Get(I);
    if (!V || !InArea(V, AreaUID) || V->RegionStructures->Count() == 0) continue;
    const TRegionCmn* C = V->GetRegionCmn();
    if (!C) continue;
    Assets[astSupply] += C->SupplyStock;
    Assets[astAmmo] += C->AmmoStock;
    Assets[astPower] += C->PowerStock;
  }
}

void TFaction::CalcBlockadeLevel() {
  IntLine[ilBlockadeLevel] = 0;
  if (!rulBlockade || WatchedSeaRegions.Count() == 0) return;
  const TWorld* W = GetWorld();
  const TRegionCmns* L = W ? W->RegionCmns.get() : nullptr;
  std::vector<int64_t> Sums;
  for (int32_t I = 0; I < WatchedSeaRegions.Count(); ++I) {
    const int32_t Sea = WatchedSeaRegions.Keys.GetInt(I);
    int64_t Sum = 0;
    if (const TRegionCmn* C = L ? L->Fetch(Sea) : nullptr)
      for (TGroup* G : C->Groups)
        if (IsEnemyUID(G->FactionUID)) Sum += G->GetBlockadeValue();
    Sums.push_back(Sum);
  }
  double Strength = 0;
  if (Sums.size() == 1) {
    Strength = static_cast<double>(Sums[0]);
  } else {
    int64_t Total = 0;
    for (int64_t S : Sums) Total += S;
    const int64_t Least = *std::min_element(Sums.begin(), Sums.end());
    Strength = RoundHalfEven((static_cast<double>(Total) / static_cast<double>(Sums.size() - 1) +
                  2.0 * static_cast<double>(Least)) / 3.0);
  }
  int64_t Level = RoundHalfEven(std::pow(std::max(0.0, Strength), 0.6));
  auto AddPorts = [&](const TDoubleList& Ports, bool Open) {
    for (int32_t I = 0; I < Ports.Count(); ++I) {
      TRegion* V = Regions.Fetch(Ports.Keys.GetInt(I), true);
      const bool Operating = V && V->GetHarbor() && V->HarborOperating;
      if (Open == Operating) Level += Ports.IntValues.GetInt(I);
    }
  };
  AddPorts(BlockadeList1, true);
  AddPorts(BlockadeList2, false);
  IntLine[ilBlockadeLevel] = static_cast<int32_t>(std::clamp<int64_t>(Level, INT32_MIN, INT32_MAX));
}

int32_t TFaction::GetBlockadeProdPercent() const {
  // A level above 200 would make the percentage negative: production stops at 0 instead.
  const int64_t Level = GetBlockadeLevel();
  return std::max(0, RoundHalfEven(100.0 - 50.0 * static_cast<double>(Level) / 100.0));
}

int32_t TFaction::CountCommerceShips() const {
  int64_t Sum = 0;
  for (int32_t I = 0; I < Groups.Count(); ++I) {
    TGroup* G = Groups.Get(I);
    if (G && G->GetKind() == 2) Sum += G->CountSubUnitsWithAttribute("*CommerceShip*");
  }
  return static_cast<int32_t>(std::min<int64_t>(Sum, INT32_MAX));
}
// ---- end of faction stocks and production ----
