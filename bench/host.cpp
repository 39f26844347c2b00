// One hosted turn of a generated world of 2,000 regions and 20 factions (the sample module's
// definitions, its map replaced by the generator's, its four factions copied five times), with
// the phases built so far. Prints the time of each group: loading the host file, the pre-turn
// phases, the days but the last, and the last day with the end of the turn (backups, the new
// host and turn files swapped into the game folder, the player's turn file read back). The
// figures are the baseline later phases are measured against. Then the pre-turn military,
// income and command phases, timed beside the load of the same world in interleaved rounds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UModuleData.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "platform/USystem.h"

namespace fs = std::filesystem;

// The pre-turn military, income and command phases and the end-of-turn unfixation, timed
// round by round beside the load of the same world's host file: each round reads the host file
// into the world (the load side) and runs the phases on the world read (the phase side; in
// every other round the phases run first, on the world the round before read and worked on).
bool MilitaryPhasesBesideLoad(TGameSim& G, THost& Host, const std::string& HostFile) {
  static bool (THost::*const Phases[])() = {
      &THost::CheckLeaderPromotion,    &THost::CheckSpecOrders,    &THost::CheckActivation,
      &THost::CheckSiege,              &THost::CheckExternalAssetsGeneration,
      &THost::CheckIntrinsicProduction, &THost::CheckAutoGarrisons, &THost::GetUnitsFromAllies,
      &THost::GrantGHQStackBonus,      &THost::PayPoliticalCost,   &THost::CheckUnFixation};
  bool Ok = true;
  auto Load = [&] {
    TStringList In;
    Ok = Ok && ReadGameText(HostFile, In) && G.UnSerialize(In);
    G.DataType = hdtHostFile;
    // The phases run as the host runs them: while a turn is being resolved.
    G.Host.Resolving = true;
  };
  auto Run = [&] {
    for (auto Phase : Phases) Ok = Ok && (Host.*Phase)();
  };
  Load();
  constexpr int Rounds = 7;
  const bench::TComparison C = bench::Compare(Rounds, Run, Load);
  G.Host.Resolving = false;
  if (!Ok) {
    std::fprintf(stderr, "the military phases or the load failed\n");
    return false;
  }
  bench::Print("military, income and command phases vs load", "phases", "load", C, true);
  return true;
}

int main() {
  bench::TScratch Scratch("host");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  const std::string Folder = SavesFolder + "\\Big";
  const std::string HostFile = Folder + "\\Big.hst";
  Plat::ForceFolders(Folder);
  TStringList Lines;
  if (!G.Serialize(Lines, nullptr) || !WriteGameText(HostFile, Lines, false)) {
    std::fprintf(stderr, "the host file could not be written\n");
    return 1;
  }
  const double Bytes = static_cast<double>(Lines.Text().size());

  THostedGameSim Hosted(G);
  THost Host(Hosted);
  double T0 = bench::WallMs();
  TStringList In;
  if (!ReadGameText(HostFile, In) || !G.UnSerialize(In)) {
    std::fprintf(stderr, "the host file could not be read\n");
    return 1;
  }
  G.DataType = hdtHostFile;
  G.GameFileName = HostFile;
  const double Load = bench::WallMs() - T0;
  T0 = bench::WallMs();
  bool Ok = Host.LoadAndPreHost();
  const double Pre = bench::WallMs() - T0;
  T0 = bench::WallMs();
  while (Ok && Host.Hosting && Host.Day < DaysPerTurn - 1) Ok = Host.MakeStep();
  const double Days = bench::WallMs() - T0;
  T0 = bench::WallMs();
  if (Ok) Ok = Host.MakeStep();
  const double Last = bench::WallMs() - T0;
  if (!Ok || Host.Aborted || Host.Hosting) {
    std::fprintf(stderr, "the turn was not hosted\n");
    return 1;
  }
  std::printf("one hosted turn, 2,000 regions, 20 factions, host file %.1f MB (%s)\n", Bytes / 1e6,
              bench::LoadAverage().c_str());
  std::printf("  load the host file          %9.1f ms\n", Load);
  std::printf("  pre-turn phases             %9.1f ms\n", Pre);
  std::printf("  days 1 to %d                %9.1f ms\n", DaysPerTurn - 1, Days);
  std::printf("  day %d and the end of turn   %9.1f ms (backups, 21 files written, turn file read)\n",
              DaysPerTurn, Last);
  if (!MilitaryPhasesBesideLoad(G, Host, HostFile)) return 1;
  Application.RunProgramEndSteps();
  return 0;
}
