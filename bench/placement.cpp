// The turn host's placement of purchased forces: 2,000 purchases (100 for each of the 20
// factions) placed through the host's region pick ("OwnedCities;NotEnemy;Squared", the
// placement's own rule) on the generated world of 2,000 regions, each faction holding a city in
// every second land region of a Mid Area of its own.
// Beside them, in the same rounds, a plain loop over the same areas' region commons: the
// faction's cities, their squared levels scaled to 100 for the largest, one weighted draw.
// Aim: the host's pick within 3 times the plain loop.
//
// The printed region sums are a digest of every draw: both sides start from fixed seeds.
//
// "bench_placement --rounds N" sets the number of rounds (7 by default).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProcCalendar.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "scripting/UScriptEngine.h"

namespace {

constexpr int32_t PurchasesPerFaction = 100;
constexpr int32_t CityDef = 2;  // the module's city
constexpr int32_t FirstGeneratedArea = 10;  // after the sample module's own areas

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  bench::TScratch Scratch("placement");
  MakeScriptEngine = &TScriptEngine::Make;
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error, 2000, true);
  if (!World || !World->ScriptEngine) {
    std::fprintf(stderr, "%s\n", World ? "no script engine" : Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  const int32_t FactionCount = G.Factions->Count();
  // One Mid Area of the generated land for each faction, in list order.
  std::vector<int32_t> Own;
  for (int32_t A = 0; Areas && A < Areas->Count() && static_cast<int32_t>(Own.size()) < FactionCount; ++A) {
    const TArea* Area = Areas->Get(A);
    int32_t Land = 0;
    for (int32_t I = 0; I < Area->Count(); ++I) Land += GetRegionDefs()->IsLand(Area->GetInt(I)) ? 1 : 0;
    if (Area->Hierarchy == 0 && Area->UID >= FirstGeneratedArea && Land >= 6) Own.push_back(A);
  }
  if (static_cast<int32_t>(Own.size()) < FactionCount) {
    std::fprintf(stderr, "too few areas with land\n");
    return 1;
  }
  int32_t Cities = 0;
  for (int32_t K = 0; K < FactionCount; ++K) {
    TFaction& F = *G.Factions->Get(K);
    const TArea& A = *Areas->Get(Own[static_cast<size_t>(K)]);
    for (int32_t I = 0, N = 0; I < A.Count(); ++I)
      if (GetRegionDefs()->IsLand(A.GetInt(I)) && N++ % 2 == 0)
        Cities += AddBigWorldStructure(F, A.GetInt(I), CityDef, 1 + I % 5) ? 1 : 0;
  }
  G.CalcRegionCommons(16);
  TRegionCmns& Cmns = *G.RegionCmns;
  TScriptRunner& Entry = *G.ScriptEngine;
  const TRegionPickRule Placement{false, 51};

  // The world's making seeds the shared generator from the clock; the host's draws start from
  // a fixed seed, so that the region sums printed at the end are the same from run to run.
  RandSeed = 20240611;
  int64_t HostSum = 0, PlainSum = 0;
  int32_t HostNone = 0, PlainNone = 0;
  auto HostSide = [&] {
    for (int32_t K = 0; K < FactionCount; ++K) {
      TFaction& F = *G.Factions->Get(K);
      for (int32_t P = 0; P < PurchasesPerFaction; ++P) {
        TRegion* R = Entry.SelectRegionInArea(F, Own[static_cast<size_t>(K)], "OwnedCities;NotEnemy;Squared", Placement);
        if (R) HostSum += R->UID;
        else ++HostNone;
      }
    }
  };
  // The plain loop: the same candidates and weights, one draw over their running sums.
  std::mt19937 Rng(20240611);
  std::vector<int32_t> Regions;
  std::vector<int64_t> Weights;
  auto PlainSide = [&] {
    for (int32_t K = 0; K < FactionCount; ++K) {
      TFaction& F = *G.Factions->Get(K);
      const TArea& A = *Areas->Get(Own[static_cast<size_t>(K)]);
      for (int32_t P = 0; P < PurchasesPerFaction; ++P) {
        Regions.clear();
        Weights.clear();
        int64_t Max = 0;
        for (int32_t I = 0; I < A.Count(); ++I) {
          const int32_t R = A.GetInt(I);
          const TRegionCmn* C = Cmns.Get(R);
          if (!C || C->BlockState != 0 || Cmns.GetCityOwner(R, nullptr) != &F) continue;
          const int64_t L = Cmns.GetCityLevel(R);
          Regions.push_back(R);
          Weights.push_back(L * L);
          Max = std::max(Max, L * L);
        }
        int64_t Total = 0;
        for (int64_t& W : Weights) Total += W = Max > 0 ? W * 100 / Max : 0;
        if (Total <= 0) {
          ++PlainNone;
          continue;
        }
        int64_t Pick = std::uniform_int_distribution<int64_t>(0, Total - 1)(Rng);
        size_t I = 0;
        while (Pick >= Weights[I]) Pick -= Weights[I++];
        PlainSum += Regions[I];
      }
    }
  };
  const bench::TComparison C = bench::Compare(Rounds, HostSide, PlainSide);
  std::printf("placement of %d purchases, 2,000 regions, %d factions, %d cities\n", FactionCount * PurchasesPerFaction,
              FactionCount, Cities);
  bench::Print("host's region pick / plain loop", "host", "plain", C, true);
  std::printf("  (nothing placed: host %d, plain %d; region sums %lld and %lld)\n", HostNone, PlainNone,
              static_cast<long long>(HostSum), static_cast<long long>(PlainSum));
  Application.RunProgramEndSteps();
  return 0;
}
