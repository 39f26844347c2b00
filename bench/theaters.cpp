// The theater set-up of the computer player (the faction's AI theaters, the region views'
// power and local ratios) for the 20 factions of the generated world (2,000 regions; "--regions
// N" for another size, to see that it grows no worse than linearly), beside one plain pass
// over the same region views and the groups standing in them that sums their power. Both
// sides run interleaved in the same rounds. Aim: within 5 times the plain pass.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

namespace {

constexpr int32_t StacksPerFaction = 250;
constexpr int32_t UnitsPerStack = 4;

// A digest of what the set-up leaves behind: every faction's AI theaters (regions, figures,
// overlaps) and every region view's power and local ratio.
struct TDigest {
  uint64_t H = 1469598103934665603ull;
  void Add(int64_t V) {
    for (int I = 0; I < 8; ++I) {
      H ^= static_cast<uint64_t>(V >> (8 * I)) & 0xFF;
      H *= 1099511628211ull;
    }
  }
  void Add(double V) {
    int64_t B = 0;
    std::memcpy(&B, &V, sizeof B);
    Add(B);
  }
  void Add(const std::string& S) {
    for (const char C : S) Add(static_cast<int64_t>(C));
  }
};

uint64_t SetupDigest(TGameSim& G) {
  TDigest D;
  for (const auto& F : *G.Factions) {
    for (const auto& T : F->AITheaters) {
      D.Add(static_cast<int64_t>(T->UID));
      D.Add(T->RegionText);
      D.Add(T->CoreRegions.ToText('|'));
      for (const int32_t V : {T->OwnPowLand, T->OppPowLand, T->OwnPowNav, T->OppPowNav, T->CoreOwnPowLand,
                              T->CoreFreePowLand, T->CoreOppPowLand, T->CoreOwnPowNav, T->CoreOppPowNav,
                              T->CoreFamily0Count, T->CoreSubTypeCountA, T->CoreSubTypeCountB, T->TransportPoints,
                              T->CoreUnitPower, T->CoreOwnValue, T->CoreAllValue})
        D.Add(static_cast<int64_t>(V));
      for (const double V : {T->LandRatio, T->LandCoreRatio, T->NavRatio, T->NavCoreRatio}) D.Add(V);
      for (const TArea* O : T->OverlappingAreas) D.Add(static_cast<int64_t>(O->UID));
    }
    for (const auto& V : F->Regions) {
      D.Add(static_cast<int64_t>(V->UID));
      D.Add(static_cast<int64_t>(V->AIOwnPower));
      D.Add(static_cast<int64_t>(V->AIOppPower));
      D.Add(V->AILocalRatio);
    }
  }
  return D.H;
}

}  // namespace

int main(int argc, char** argv) {
  bench::TScratch Scratch("theaters");
  std::string Error;
  const char* RegionsArg = bench::ArgValue(argc, argv, "--regions");
  const int32_t Regions = RegionsArg ? std::max(500, std::atoi(RegionsArg)) : 2000;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error, Regions, true);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  TBigWorldStacks Made;
  if (!AddBigWorldStacks(G, StacksPerFaction, UnitsPerStack, Made, Error)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  G.CalcRegionCommons(16);
  // Every faction holds a view of every region before the rounds, as after a first set-up.
  for (const auto& F : *G.Factions)
    for (int32_t R = 0; R < RegionDefs->Count(); ++R) F->Regions.Fetch(R, true);
  TRegionCmns& Cmns = *G.RegionCmns;
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  std::vector<double> SetupMs, PlainMs, Ratios, SetupCpu, PlainCpu, CpuRatios;
  int64_t Sum = 0;
  int32_t TheaterCount = 0;
  for (int I = 0; I < Rounds; ++I) {
    auto Setup = [&] {
      TheaterCount = 0;
      for (const auto& F : *G.Factions) {
        for (const auto& A : *Areas) A->ResetAIValues();
        bench::Check(F->AIInitTheaters(), "the set-up failed");
        TheaterCount += F->AITheaters.Count();
      }
    };
    // The plain pass: every faction's views, the groups in each, their power summed. The
    // set-up weighs each unit by its fixation, so it cannot take its theaters' power from the
    // groups' cached power: the plain pass works out the power of every unit too, once for
    // all factions, and adds it to the groups' cached power for each view.
    auto Plain = [&] {
      std::unordered_map<const TGroup*, int64_t> UnitPower;
      for (const auto& F : *G.Factions)
        for (const auto& Grp : F->Groups) {
          int64_t P = 0;
          for (const auto& U : *Grp) P += U->GetPower();
          UnitPower.emplace(Grp.get(), P);
        }
      for (const auto& F : *G.Factions) {
        int64_t Own = 0, Other = 0;
        for (const auto& V : F->Regions)
          for (TGroup* Grp : Cmns.Get(V->UID)->Groups) {
            const auto It = UnitPower.find(Grp);
            (Grp->Faction == F.get() ? Own : Other) += Grp->GetPower() + (It == UnitPower.end() ? 0 : It->second);
          }
        Sum += Own + Other;
      }
    };
    bench::TTiming TS, TP;
    if (I % 2) {
      TP = bench::Time(Plain);
      TS = bench::Time(Setup);
    } else {
      TS = bench::Time(Setup);
      TP = bench::Time(Plain);
    }
    SetupMs.push_back(TS.Wall);
    SetupCpu.push_back(TS.Cpu);
    PlainMs.push_back(TP.Wall);
    PlainCpu.push_back(TP.Cpu);
    Ratios.push_back(TP.Wall > 0 ? TS.Wall / TP.Wall : 0);
    CpuRatios.push_back(TP.Cpu > 0 ? TS.Cpu / TP.Cpu : 0);
  }
  std::printf("theater set-up, %d regions, 20 factions, %d theaters a round (checksum %lld, set-up digest %016llx)\n",
              Regions, TheaterCount, static_cast<long long>(Sum), static_cast<unsigned long long>(SetupDigest(G)));
  std::printf("  set-up / plain power pass: %.2f ms (cpu %.2f) against %.2f ms (cpu %.2f); ratio median %.3f min %.3f"
              " max %.3f; cpu ratio median %.3f min %.3f max %.3f  rounds %d  load %s\n",
              bench::Median(SetupMs), bench::Median(SetupCpu), bench::Median(PlainMs), bench::Median(PlainCpu),
              bench::Median(Ratios), *std::min_element(Ratios.begin(), Ratios.end()),
              *std::max_element(Ratios.begin(), Ratios.end()), bench::Median(CpuRatios),
              *std::min_element(CpuRatios.begin(), CpuRatios.end()), *std::max_element(CpuRatios.begin(), CpuRatios.end()),
              Rounds, bench::LoadAverage().c_str());
  Application.RunProgramEndSteps();
  return 0;
}
