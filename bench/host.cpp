// One hosted turn of a generated world of 2,000 regions and 20 factions (the sample module's
// definitions, its map replaced by the generator's, its four factions copied five times), with
// the phases built so far. Prints the time of each group: loading the host file, the pre-turn
// phases, the days but the last, and the last day with the end of the turn (backups, the new
// host and turn files swapped into the game folder, the player's turn file read back). The
// figures are the baseline later phases are measured against.
#include <cstdio>
#include <string>

#include "bench/BenchHarness.h"
#include "bench/gen/bighostworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProcCalendar.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "platform/UStringList.h"

int main() {
  bench::TScratch Scratch("host");
  std::string HostFile;
  double Bytes = 0;
  TGameSim* World = MakeBigHostWorld(Scratch.Folder(), std::string(QOR_SOURCE_DIR) + "/data/MXB", HostFile, Bytes);
  if (!World) return 1;
  TGameSim& G = *World;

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
  Application.RunProgramEndSteps();
  return 0;
}
