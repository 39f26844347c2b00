// The merge of the orders files on the generated world of 2,000 regions and 20 factions (250
// stacks of four units each per faction: 5,000 stacks, 20,000 units), every faction with an
// orders file that moves a tenth of its stacks to a neighbouring region. Each round reads the
// twenty files into request factions (the reading alone), then runs the five merge phases on
// them; the two are timed apart in the same round, the side timed first alternating. Aim: the
// five phases together within the time of the reading.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

constexpr int32_t StacksPerFaction = 250;
constexpr int32_t UnitsPerStack = 4;

}  // namespace

int main(int argc, char** argv) {
  bench::TScratch Scratch("orders");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  // The stacks, spread over the land regions.
  TBigWorldStacks Made;
  if (!AddBigWorldStacks(G, StacksPerFaction, UnitsPerStack, Made, Error)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  const std::vector<int32_t> Land = BigWorldLand();
  const int32_t Stacks = Made.Stacks, Units = Made.Units;
  // The orders: every tenth stack sets out for a neighbouring region.
  const std::string Folder = SavesFolder + "\\Big";
  Plat::ForceFolders(Folder);
  G.GameFileName = Folder + "\\Big.hst";
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    TFaction* F = G.Factions->Get(K);
    for (int32_t S = 0; S < F->Groups.Count(); S += 10) {
      TGroup* Grp = F->Groups.Get(S);
      const TRegionDef* D = RegionDefs->Get(Grp->StartSubSpace);
      for (int32_t R : Land)
        if (D->Links.FindByUID(R)) {
          Grp->Path.Clear();
          Grp->Path.AddInt(Grp->StartSubSpace);
          Grp->Path.AddInt(R);
          Grp->EndSubSpace = R;
          break;
        }
    }
    TStringList L;
    F->Serialize(L);
    if (!WriteGameText(Folder + "\\" + THost::GetOrdersFileName("Big", F->GetFileID()), L, false)) {
      std::fprintf(stderr, "an orders file could not be written\n");
      return 1;
    }
  }

  THostedGameSim Hosted(G);
  THost Host(Hosted);
  int32_t Elements = 0;
  for (const auto& F : *G.Factions)
    for (const auto& Grp : F->Groups)
      for (const auto& U : *Grp) Elements += U->Count();
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  std::vector<bench::TTiming> Read, Merge;
  std::vector<double> Ratios;
  for (int I = 0; I < Rounds; ++I) {
    bench::TTiming TR, TM;
    bool Ok = true;
    TR = bench::Time([&] { Host.ReadOrdersFiles(); });
    TM = bench::Time([&] {
      Ok = Host.CheckStructures() && Host.CheckRegions() && Host.CheckGroups() && Host.CheckUnits() &&
           Host.UpdatesBeforeGameLogic();
    });
    bench::Check(Ok, "a merge phase failed");
    int32_t After = 0;
    for (const auto& F : *G.Factions)
      for (const auto& Grp : F->Groups)
        for (const auto& U : *Grp) After += U->Count();
    bench::Check(After == Elements, "the merge lost or made elements");
    Read.push_back(TR);
    Merge.push_back(TM);
    Ratios.push_back(TR.Wall > 0 ? TM.Wall / TR.Wall : 0);
  }
  auto Med = [](const std::vector<bench::TTiming>& V, bool Wall) {
    std::vector<double> X;
    for (const bench::TTiming& T : V) X.push_back(Wall ? T.Wall : T.Cpu);
    return bench::Median(X);
  };
  std::printf("merge of 20 orders files, 2,000 regions, %d stacks, %d units, %d elements\n", Stacks, Units, Elements);
  std::printf("  reading into request factions %9.1f ms (cpu %.1f)\n", Med(Read, true), Med(Read, false));
  std::printf("  the five merge phases         %9.1f ms (cpu %.1f)\n", Med(Merge, true), Med(Merge, false));
  std::printf("  merge / reading: median %.3f min %.3f max %.3f  rounds %d  load %s\n", bench::Median(Ratios),
              *std::min_element(Ratios.begin(), Ratios.end()), *std::max_element(Ratios.begin(), Ratios.end()), Rounds,
              bench::LoadAverage().c_str());
  Application.RunProgramEndSteps();
  return 0;
}
