// The host's four trade phases (the matching of offers in the trade areas, the national and
// colonial markets, the transport fees, the taxes) on one trade area with 20 factions and 50
// merchandises, beside one plain sort of the same sale offers by price, in the same run: the
// matching draws sellers by price, so a sort of the offers is the least any matching does.
// Every round builds the offers afresh (not timed), then times the phases and the sort, the
// side that runs first alternating from round to round.
//
// Printed per offer count (400, 1,600, 6,400 sale offers and as many purchase offers; medians
// over the rounds of the process CPU time, wall clock beside it): the phases against the sort
// (aim: at most 20 at 400 offers), and the phases' cost per offer of the larger counts against
// 400 beside log2 n / log2 400 (aim: no worse than n log n). Every round starts as a turn does,
// without the factions' events of the round before.
//
// "bench_economy --rounds N" sets the number of rounds (5 by default); "--only N" runs the
// count N alone (for a profile of one size).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/MovementWorld.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UEcoModule.h"
#include "database/UMerchandise.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/support/WorldGame.h"

namespace {

constexpr int32_t FactionCount = 20, MerchCount = 50, AreaUID = 10, Capital = 0;

// The merchandises: the asset ones first (as the module's list maps them), then the 50 traded.
std::unique_ptr<TMerchandises> MakeMerchandises(const std::string& EmptyFolder) {
  auto L = std::make_unique<TMerchandises>(EmptyFolder);
  for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = T;
  for (int32_t I = 0; I < AssetTagCount + MerchCount; ++I) {
    auto M = std::make_unique<TMerchandise>();
    M->UID = I;
    M->Name = "M" + std::to_string(I);
    M->Price = 10 + I % 7;
    M->CanTrade = true;
    M->Kind = 5;
    L->Add(std::move(M));
  }
  return L;
}

struct TTradeWorld {
  std::unique_ptr<TWorld> W;
  std::unique_ptr<TEcoModule> Eco;
  std::unique_ptr<TArea> Area;
};

TTradeWorld MakeTradeWorld(TMerchandises* Merchs) {
  TTradeWorld T;
  T.W = std::make_unique<TWorld>();
  GameWorld = T.W.get();
  T.W->WorldMerchandises = Merchs;
  T.Area = std::make_unique<TArea>();
  T.Area->UID = AreaUID;
  T.Area->Name = "Bench Area";
  T.Eco = std::make_unique<TEcoModule>(nullptr);
  auto Info = std::make_unique<TTradeAreaInfo>(T.Eco.get());
  Info->Area = T.Area.get();
  Info->AreaUID = AreaUID;
  Info->Name = T.Area->Name;
  Info->Regions.AddInt(Capital);
  GetRegionDefs()->Get(Capital)->TradeArea = Info.get();
  T.Eco->Add(std::move(Info));
  for (const auto& M : *Merchs) T.Eco->SetPrice(M->UID, M->Price);
  T.W->WorldEcoModule = T.Eco.get();
  for (int32_t I = 0; I < FactionCount; ++I) {
    auto F = std::make_unique<TFaction>();
    F->UID = I + 1;
    F->Name = "Trader " + std::to_string(I + 1);
    F->Owner = T.W->Factions.get();
    F->AILevel = 2;
    F->CapitalRegion = Capital;
    T.W->Factions->Add(std::move(F));
  }
  T.W->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, T.W.get());
  return T;
}

void AddEntry(TFaction* F, TEcoResources& L, int32_t Merch, int32_t Amount, int32_t Price) {
  auto E = std::make_unique<TEcoResourceInfos>();
  E->MerchUID = Merch;
  E->Amount = Amount;
  E->AreaUID = AreaUID;
  E->FactionUID = F->UID;
  E->Faction = F;
  E->Price = Price;
  L.Add(std::move(E));
}

// Offers sale and as many purchase entries over the factions and merchandises, with their
// production and the buyers' capital; the prices of the sales are returned for the sort.
std::vector<int32_t> FillOffers(TWorld& W, int32_t Offers, uint32_t Seed) {
  std::mt19937 Rng(Seed);
  std::vector<int32_t> Prices;
  for (const auto& F : *W.Factions) {
    F->SoldResources.Clear();
    F->BoughtResources.Clear();
    F->Production.Clear();
    F->Resources.Clear();
    F->SetCapitalStock(1000000);
    F->Events.Clear();
  }
  for (int32_t I = 0; I < Offers; ++I) {
    TFaction* Seller = W.Factions->Get(static_cast<int32_t>(Rng() % FactionCount));
    TFaction* Buyer = W.Factions->Get(static_cast<int32_t>(Rng() % FactionCount));
    const int32_t M = AssetTagCount + static_cast<int32_t>(Rng() % MerchCount);
    const int32_t Amount = 5 + static_cast<int32_t>(Rng() % 60), Price = 5 + static_cast<int32_t>(Rng() % 20);
    AddEntry(Seller, Seller->SoldResources, M, Amount, Price);
    if (TEcoResourceInfos* P = Seller->Production.Find(M, AreaUID, -1)) P->Amount += Amount;
    else AddEntry(Seller, Seller->Production, M, Amount, Price);
    AddEntry(Buyer, Buyer->BoughtResources, M, 5 + static_cast<int32_t>(Rng() % 60), Price + 2);
    Prices.push_back(Price);
  }
  return Prices;
}

// A digest of what the phases leave (the factions' stocks, trade lists and events), so that two
// builds of the phases can be shown to give the same results on the same offers.
uint64_t Digest(TWorld& W, uint64_t H) {
  auto Mix = [&H](const std::string& S) {
    for (unsigned char C : S) H = (H ^ C) * 1099511628211ull;
    H = (H ^ 0xff) * 1099511628211ull;
  };
  for (const auto& F : *W.Factions) {
    Mix(F->Resources.Serialize());
    Mix(F->SoldResources.ToText());
    Mix(F->BoughtResources.ToText());
    Mix(F->Production.ToText());
    Mix(std::to_string(F->GetMoney()));
    for (const auto& E : F->Events)
      Mix(std::to_string(E->SubType) + " " + std::to_string(E->OtherFactionUID) + " " + std::to_string(E->Value1) +
          " " + std::to_string(E->Value2) + " " + std::to_string(E->Value3) + " " + std::to_string(E->Value4));
  }
  return H;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  bench::TScratch Scratch("economy");
  InitLogFiles();
  LogBatch = 1000;
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  SetLogFileName(1, Scratch.Folder() + "\\hostlog.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  rulEconomyMode = rulCommerceMode = rulSocialMode = 2;
  const std::string Folder = Scratch.Folder() + "\\w";
  movebench::GenerateModule(Folder, 200);
  movebench::LoadModule(Folder);
  auto Merchs = MakeMerchandises(Scratch.Folder() + "\\nomerch");
  TTradeWorld T = MakeTradeWorld(Merchs.get());
  qortest::TWorldGame Game(*T.W);
  THost Host(Game);
  T.W->Host.Resolving = true;
  std::printf("four trade phases against a sort of the sale offers: %d factions, %d merchandises, %d rounds\n",
              FactionCount, MerchCount, Rounds);
  const int Only = bench::OnlyFromArgs(argc, argv);
  const std::vector<int32_t> Counts = Only > 0 ? std::vector<int32_t>{Only} : std::vector<int32_t>{400, 1600, 6400};
  std::map<int32_t, std::vector<double>> Phases, Sort, PhasesWall, SortWall, PerOffer;
  std::map<int32_t, uint64_t> Digests;
  for (int Round = 0; Round < Rounds; ++Round)
    for (int32_t N : Counts) {
      bench::TTiming PhaseT, SortT;
      auto RunPhases = [&] {
        FillOffers(*T.W, N, 17u + static_cast<uint32_t>(Round));
        PhaseT = bench::Time([&] {
          bool Ok = Host.CheckResourcesTransactions() && Host.CheckNational_Colonial_Markets() &&
                    Host.CheckTransportFees() && Host.CheckOthersTaxes();
          bench::Check(Ok, "a trade phase failed");
        });
        auto [It, New] = Digests.try_emplace(N, 14695981039346656037ull);
        It->second = Digest(*T.W, It->second);
      };
      auto RunSort = [&] {
        std::vector<int32_t> Prices = FillOffers(*T.W, N, 17u + static_cast<uint32_t>(Round));
        std::vector<TEcoResourceInfos*> Offers;
        for (const auto& F : *T.W->Factions)
          for (const auto& E : F->SoldResources) Offers.push_back(E.get());
        SortT = bench::Time([&] {
          std::sort(Offers.begin(), Offers.end(),
                    [](const TEcoResourceInfos* A, const TEcoResourceInfos* B) { return A->Price < B->Price; });
          bench::DoNotOptimize(Offers);
        });
      };
      if (Round % 2 == 0) {
        RunPhases();
        RunSort();
      } else {
        RunSort();
        RunPhases();
      }
      Phases[N].push_back(PhaseT.Cpu);
      Sort[N].push_back(SortT.Cpu);
      PhasesWall[N].push_back(PhaseT.Wall);
      SortWall[N].push_back(SortT.Wall);
      PerOffer[N].push_back(PhaseT.Cpu * 1000 / N);
    }
  for (int32_t N : Counts) {
    std::vector<double> Ratios;
    for (size_t I = 0; I < Phases[N].size(); ++I) Ratios.push_back(Sort[N][I] > 0 ? Phases[N][I] / Sort[N][I] : 0);
    std::printf("%5d offers: phases cpu %9.3f ms (wall %9.3f)  sort cpu %8.4f ms (wall %8.4f)  cpu ratio median %.1f "
                "min %.1f max %.1f  rounds %zu  load %s\n",
                N, bench::Median(Phases[N]), bench::Median(PhasesWall[N]), bench::Median(Sort[N]),
                bench::Median(SortWall[N]), bench::Median(Ratios),
                *std::min_element(Ratios.begin(), Ratios.end()), *std::max_element(Ratios.begin(), Ratios.end()),
                Ratios.size(), bench::LoadAverage().c_str());
    std::printf("%5d offers: digest of the results %016llx\n", N, static_cast<unsigned long long>(Digests[N]));
  }
  for (int32_t N : {1600, 6400}) {
    if (Only > 0) break;
    std::vector<double> Ratios;
    for (size_t I = 0; I < PerOffer[N].size(); ++I) Ratios.push_back(PerOffer[N][I] / PerOffer[400][I]);
    std::printf("cost per offer %d / 400: median %.2f min %.2f max %.2f (n log n allows %.2f)\n", N,
                bench::Median(Ratios), *std::min_element(Ratios.begin(), Ratios.end()),
                *std::max_element(Ratios.begin(), Ratios.end()), std::log2(N) / std::log2(400.0));
  }
  T.W->Host.Resolving = false;
  GetRegionDefs()->Get(Capital)->TradeArea = nullptr;
  T.W.reset();
  GameWorld = nullptr;
  return 0;
}
