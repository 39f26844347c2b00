// The end-of-turn phases of the leaders, national points, history, events, activations and
// resets (with the engagement points of the pre-turn) on the generated world of 2,000 regions
// and 20 factions, filled up to 5,000 stacks, beside the save of the new host file of the
// same world, in interleaved rounds of one run. Aim: all the phases together within the save
// (ratio at most 1).
//
// "bench_endturn --rounds N" sets the number of rounds (7 by default).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

constexpr int32_t Stacks = 5000;

int32_t CountStacks(TGameSim& G) {
  int32_t N = 0;
  for (int32_t F = 0; F < G.Factions->Count(); ++F) N += G.Factions->Get(F)->Groups.Count();
  return N;
}

// Stacks of one unit each, the land unit definitions in turn (leaders among them), spread
// over the land regions, the factions in turn, until the world holds Stacks of them.
bool FillStacks(TGameSim& G) {
  std::vector<int32_t> Defs;
  for (int32_t I = 0; ListUnitDefs && I < ListUnitDefs->Count(); ++I) {
    const TUnitDef* D = ListUnitDefs->Get(I);
    if (D->GetModelCount() > 0 && D->GetModelKind() == 0) Defs.push_back(D->UID);
  }
  std::vector<int32_t> Land;
  const TRegionDefs* Map = GetRegionDefs();
  for (int32_t R = 0; Map && R < Map->Count(); ++R)
    if (Map->IsLand(R)) Land.push_back(R);
  if (Defs.empty() || Land.empty()) return false;
  for (int32_t I = 0; CountStacks(G) < Stacks; ++I) {
    TFaction* F = G.Factions->Get(I % G.Factions->Count());
    const int32_t Region = Land[static_cast<size_t>(I * 7919) % Land.size()];
    if (!F->CreateUnitGroup(Region, Defs[static_cast<size_t>(I) % Defs.size()], false, false)) return false;
  }
  G.CalcRegionCommons(16);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int Rounds = 7;
  for (int I = 1; I + 1 < argc; ++I)
    if (std::strcmp(argv[I], "--rounds") == 0) Rounds = std::max(1, std::atoi(argv[I + 1]));
  bench::TScratch Scratch("endturn");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  if (!FillStacks(G)) {
    std::fprintf(stderr, "the stacks could not be made\n");
    return 1;
  }
  const std::string Folder = SavesFolder + "\\Big";
  const std::string HostFile = Folder + "\\Big.hst";
  Plat::ForceFolders(Folder);
  THostedGameSim Hosted(G);
  THost Host(Hosted);
  static bool (THost::*const Phases[])() = {
      &THost::CheckEngagementPtsGain, &THost::CalcGroupsActivations, &THost::CheckSeniority,
      &THost::DoFactionHistory,       &THost::CheckMortality,        &THost::CheckEvents,
      &THost::CheckDiplomatsGain,     &THost::GroupsResets};
  bool Ok = true;
  size_t Bytes = 0;
  auto Run = [&] {
    G.Host.Resolving = true;
    for (auto Phase : Phases) Ok = Ok && (Host.*Phase)();
    G.Host.Resolving = false;
  };
  auto Save = [&] {
    TStringList Lines;
    Ok = Ok && G.Serialize(Lines, nullptr) && WriteGameText(HostFile, Lines, false);
    Bytes = Lines.Text().size();
  };
  const bench::TComparison C = bench::Compare(Rounds, Run, Save);
  if (!Ok) {
    std::fprintf(stderr, "the phases or the save failed\n");
    return 1;
  }
  std::printf("end-of-turn phases, 2,000 regions, 20 factions, %d stacks, host file %.1f MB\n", CountStacks(G),
              static_cast<double>(Bytes) / 1e6);
  bench::Print("leaders, points, history, events, resets vs save", "phases", "save", C, true);
  Application.RunProgramEndSteps();
  return 0;
}
