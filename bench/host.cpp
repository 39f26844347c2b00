// One hosted turn of a generated world of 500, 2,000 and 8,000 regions and 20 factions (the sample module's
// definitions, its map replaced by the generator's, its four factions copied five times), with
// the phases built so far. Prints the time of each group: loading the host file, the pre-turn
// phases, the days but the last, and the last day with the end of the turn (backups, the new
// host and turn files swapped into the game folder, the player's turn file read back). The
// figures are the baseline later phases are measured against; the host file's fixed wait
// before it is written is printed apart from the work of the end of the turn. Then the host
// file's load per MB beside the game file's (the same world, the game's own loader: the
// strongest reader of the same records there is), and the pre-turn military, income and
// command phases, timed beside the load of the same world in interleaved rounds.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

namespace {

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

// The host file's load per MB beside the game file's (the same world saved as a game file and
// read by the game's own loader), CPU time, rounds interleaved and alternating.
bool LoadBesideGameFile(TGameSim& G, const std::string& HostFile, double HostBytes) {
  const std::string GameFile = HostFile.substr(0, HostFile.size() - 4) + ".sav";
  const bool Zip = UseZip;
  UseZip = false;
  const bool Saved = G.SaveToFile(GameFile, nullptr);
  UseZip = Zip;
  double GameBytes = 0;
  {
    std::error_code Ec;
    GameBytes = static_cast<double>(std::filesystem::file_size(Plat::Resolve(GameFile), Ec));
    if (Ec) GameBytes = 0;
  }
  if (!Saved || GameBytes <= 0) {
    std::fprintf(stderr, "the game file could not be written\n");
    return false;
  }
  bool Ok = true;
  const bench::TComparison C = bench::Compare(
      7,
      [&] {
        TStringList In;
        Ok = Ok && ReadGameText(HostFile, In) && G.UnSerialize(In);
      },
      [&] { Ok = Ok && G.LoadFromFile(GameFile); });
  if (!Ok) {
    std::fprintf(stderr, "a load failed\n");
    return false;
  }
  std::vector<double> PerMb;
  for (size_t R = 0; R < C.A.size(); ++R)
    PerMb.push_back((C.A[R].Cpu / (HostBytes / 1e6)) / (C.B[R].Cpu / (GameBytes / 1e6)));
  std::sort(PerMb.begin(), PerMb.end());
  std::printf("  load per MB (CPU): host file %.1f ms, game file %.1f ms (%.1f MB); ratio median %.2f min %.2f max %.2f\n",
              C.MedianCpu(true) / (HostBytes / 1e6), C.MedianCpu(false) / (GameBytes / 1e6), GameBytes / 1e6,
              bench::Median(PerMb), PerMb.front(), PerMb.back());
  return true;
}

int HostOneSize(int32_t Regions) {
  bench::TScratch Scratch("host");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error, Regions);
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
  bench::TTiming Load, Pre, Days, Last;
  TStringList In;
  bool Ok = true;
  Load = bench::Time([&] { Ok = ReadGameText(HostFile, In) && G.UnSerialize(In); });
  if (!Ok) {
    std::fprintf(stderr, "the host file could not be read\n");
    return 1;
  }
  G.DataType = hdtHostFile;
  G.GameFileName = HostFile;
  Pre = bench::Time([&] { Ok = Host.LoadAndPreHost(); });
  Days = bench::Time([&] {
    while (Ok && Host.Hosting && Host.Day < DaysPerTurn - 1) Ok = Host.MakeStep();
  });
  Last = bench::Time([&] {
    if (Ok) Ok = Host.MakeStep();
  });
  if (!Ok || Host.Aborted || Host.Hosting) {
    std::fprintf(stderr, "the turn was not hosted\n");
    return 1;
  }
  const double Wait = LastHostFileWaitMs();
  std::printf("one hosted turn, %d regions, 20 factions, host file %.2f MB (load %s)\n", Regions, Bytes / 1e6,
              bench::LoadAverage().c_str());
  std::printf("  first load of the host file  %9.1f ms (cpu %.1f)\n", Load.Wall, Load.Cpu);
  std::printf("  pre-turn phases              %9.1f ms (cpu %.1f)\n", Pre.Wall, Pre.Cpu);
  std::printf("  days 1 to %d                 %9.1f ms (cpu %.1f)\n", DaysPerTurn - 1, Days.Wall, Days.Cpu);
  std::printf("  day %d and the end of turn    %9.1f ms (cpu %.1f; backups, 21 files written, turn file read)\n",
              DaysPerTurn, Last.Wall, Last.Cpu);
  std::printf("    of which the host file's fixed wait %.1f ms (200 ms from its text, less the turn files' time);"
              " the work %.1f ms\n",
              Wait, Last.Wall - Wait);
  if (!LoadBesideGameFile(G, HostFile, Bytes)) return 1;
  if (!MilitaryPhasesBesideLoad(G, Host, HostFile)) return 1;
  Application.RunProgramEndSteps();
  return 0;
}

}  // namespace

// "bench_host --regions N": one size; without it, 500, 2,000 and 8,000 regions, each in a
// process of its own (the module and the world are process-wide).
int main(int argc, char** argv) {
  if (const char* R = bench::ArgValue(argc, argv, "--regions")) return HostOneSize(std::atoi(R));
  for (const char* Size : {"500", "2000", "8000"}) {
    const std::string Cmd = "/proc/self/exe --regions " + std::string(Size);
    std::fflush(stdout);
    const pid_t Child = ::fork();
    if (Child < 0) return 1;
    if (Child == 0) {
      char Self[] = "/proc/self/exe";
      char Flag[] = "--regions";
      std::string Value(Size);
      char* Args[] = {Self, Flag, Value.data(), nullptr};
      ::execv(Self, Args);
      std::_Exit(127);
    }
    int Status = 0;
    if (::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
      std::fprintf(stderr, "bench_host: %s failed\n", Cmd.c_str());
      return 1;
    }
  }
  return 0;
}
