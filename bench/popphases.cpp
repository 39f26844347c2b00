// The seven population phases of the pre-turn (cities, growth, mobility and emigration,
// militancy, contentment and its effects, education, conversion) on the generated world of
// 8,000 regions and 20 factions in the full social mode, beside the loading of that world's
// host file, in the same run. Every land region holds a population of the six classes with
// its owner's ethnic group and faith, and every nation follows the sample module's "Civil
// Society" modifiers, so that each phase has work in every region.
//
// Printed: the seven phases together against one load of the host file (aim: at most 1),
// median of the per-round ratios with minimum and maximum, CPU beside wall time, and the load
// average. "bench_popphases --rounds N" sets the number of rounds (5 by default); "--regions N"
// the size of the world.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"

namespace {

constexpr int32_t fmCivilSociety = 8;

void Populate(TGameSim& G) {
  rulSocialMode = 2;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) G.Factions->Get(I)->AddScriptedFacMod(fmCivilSociety);
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t Town[6] = {5, 40, 25, 20, 8, 2}, Country[6] = {10, 70, 12, 5, 2, 1};
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    if (!Map || Map->IsWater(R)) continue;
    TRegionCmn* C = G.RegionCmns->Get(R);
    TFaction* Owner = G.RegionCmns->GetOwner(R);
    const TStructure* City = C->Structures ? C->Structures->GetCity() : nullptr;
    const int32_t* Mix = City ? Town : Country;
    const int32_t Total = City ? 4000 + 2500 * City->Level : 1500 + 37 * (R % 11);
    for (int32_t K = 0; K < 6; ++K) C->PopClass(K) = Total * Mix[K] / 100;
    C->GetPopTotal();
    C->SetDevelopment(80);
    C->PopEducation = 30;
    C->PopMilitancy = 30 + R % 20;
    C->PopContentment = 30 + R % 40;
    const int32_t Nation = Owner ? G.Factions->IndexOf(Owner) % 4 : 4;
    C->EthnicPerc.Clear();
    C->ReligionPerc.Clear();
    C->EthnicPerc.Add(Nation, 85);
    C->EthnicPerc.Add(Nation == 4 ? 0 : 4, 15);
    C->ReligionPerc.Add(Nation % 4, 90);
    C->ReligionPerc.Add(Nation % 4 == 3 ? 0 : 3, 10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int Rounds = 5, Regions = 8000;
  for (int I = 1; I + 1 < argc; ++I) {
    if (std::strcmp(argv[I], "--rounds") == 0) Rounds = std::atoi(argv[I + 1]);
    if (std::strcmp(argv[I], "--regions") == 0) Regions = std::atoi(argv[I + 1]);
  }
  bench::TScratch Scratch("popphases");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error, Regions);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  LogBatch = 1000;
  stcPopDynamicFreq = 3;
  for (int32_t R = 0; R <= 20; ++R)
    for (int32_t K = 0; K < 10; ++K) PopBehaviorMatrix[R][K] = (K == 2 ? 30 : 0) + (R < 8 && K >= 3 ? 8 - R : 0);
  CityPop = {0, 800, 2000, 4000, 7000, 11000, 16000, 22000, 30000, 40000, 52000};
  Populate(G);
  const std::string Folder = SavesFolder + "\\Big";
  const std::string HostFile = Folder + "\\Big.hst";
  Plat::ForceFolders(Folder);
  TStringList Lines;
  if (!G.Serialize(Lines, nullptr) || !WriteGameText(HostFile, Lines, false)) {
    std::fprintf(stderr, "the host file could not be written\n");
    return 1;
  }
  THostedGameSim Hosted(G);
  THost Host(Hosted);
  bool Ok = true;
  auto Load = [&] {
    TStringList In;
    Ok = Ok && ReadGameText(HostFile, In) && G.UnSerialize(In);
  };
  auto Phases = [&] {
    G.TurnNumber = 1;
    Ok = Ok && Host.CheckCityDynamic() && Host.CheckPopulationDynamic() && Host.CheckPopMilitantism() &&
         Host.CheckPopContentment() && Host.CheckPopContentmentEffects() && Host.CheckPopEducation() &&
         Host.CheckPopEthnicsAndReligions();
  };
  Load();
  const bench::TComparison C = bench::Compare(Rounds, Phases, Load);
  if (!Ok) {
    std::fprintf(stderr, "a phase or a load failed\n");
    return 1;
  }
  std::printf("population phases, %d regions, 20 factions, host file %.1f MB\n", Regions,
              static_cast<double>(Lines.Text().size()) / 1e6);
  bench::Print("seven phases against one load", "phases", "load", C, true);
  Application.RunProgramEndSteps();
  return 0;
}
