// One hosted turn of a generated world of 2,000 regions and 20 factions (the sample module's
// definitions, its map replaced by the generator's, its four factions copied five times), with
// the phases built so far. Prints the time of each group: loading the host file, the pre-turn
// phases, the days but the last, and the last day with the end of the turn (backups, the new
// host and turn files swapped into the game folder, the player's turn file read back). The
// figures are the baseline later phases are measured against.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "bench/BenchHarness.h"
#include "bench/gen/worldgen.h"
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

std::string ReadAll(const fs::path& F) {
  std::ifstream I(F, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(I), std::istreambuf_iterator<char>());
}

// Twenty faction definitions: the module's four, each five times under new UIDs and tags.
bool WriteFactions(const fs::path& Folder) {
  std::vector<std::string> Sources;
  for (const auto& E : fs::directory_iterator(Folder)) Sources.push_back(E.path().string());
  std::sort(Sources.begin(), Sources.end());
  if (Sources.size() != 4) return false;
  std::vector<std::string> Texts;
  for (const std::string& S : Sources) Texts.push_back(ReadAll(S));
  for (const std::string& S : Sources) fs::remove(S);
  for (int32_t K = 0; K < 20; ++K) {
    std::string T = Texts[static_cast<size_t>(K % 4)];
    const std::string Tag = "F" + std::string(K < 10 ? "0" : "") + std::to_string(K);
    T = std::regex_replace(T, std::regex("(^|\n)UID *=[^\r\n]*"), "$1UID = " + std::to_string(K));
    T = std::regex_replace(T, std::regex("(^|\n)FactionTag *=[^\r\n]*"), "$1FactionTag = " + Tag);
    T = std::regex_replace(T, std::regex("(^|\n)FactionFileID *=[^\r\n]*"), "$1FactionFileID = " + Tag);
    std::ofstream(Folder / (std::to_string(K + 10) + "_" + Tag + ".fac"), std::ios::binary) << T;
  }
  return true;
}

}  // namespace

int main() {
  bench::TScratch Scratch("host");
  // Reports before the module's log files exist go to the scratch folder.
  for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, Scratch.Folder() + "\\early" + std::to_string(C) + ".txt");
  const fs::path Bin = fs::path(Plat::ToNative(Scratch.Folder())) / "bin";
  fs::create_directories(Bin);
  fs::copy(fs::path(QOR_SOURCE_DIR) / "data" / "MXB", Bin / "MXB", fs::copy_options::recursive);
  fs::remove_all(Bin / "MXB" / "Saves");
  TWorldGenParams P = LargeWorldParams(2000);
  P.WriteTerrains = false;
  P.WriteDoodads = false;
  std::string Error;
  if (!GenerateWorld((Bin / "MXB").string(), P, Error) || !WriteFactions(Bin / "MXB" / "GameData" / "Factions")) {
    std::fprintf(stderr, "world generation failed: %s\n", Error.c_str());
    return 1;
  }
  // The program runs from its own folder.
  fs::current_path(Bin);
  Plat::SetExecutableFolder(Plat::FromNative(Bin.string()));
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  BackgroundHosting = true;
  ModuleFolder.clear();
  InitUserFolders();
  InitPaths();
  InitLogFiles();
  TFileParser::Init();
  USettings::StartUp();
  UseZip = false;
  if (!LoadModule(ExePath + ModuleFolder, nullptr) || !LoadGameWorldDefinitions()) {
    std::fprintf(stderr, "the module could not be loaded\n");
    return 1;
  }
  TGameSim& G = *CreateGameSim();
  for (int32_t K = 0; K < 20; ++K)
    G.AddFactionByTag("F" + std::string(K < 10 ? "0" : "") + std::to_string(K));
  if (G.Factions->Count() != 20) {
    std::fprintf(stderr, "%d factions instead of 20 (%d definitions); see %s\n", G.Factions->Count(),
                 FactionDefs ? FactionDefs->Count() : -1, LogFileName(0).c_str());
    return 1;
  }
  G.CurrentFaction = G.Factions->Get(0);
  G.TurnsPerYear = 12;
  TurnsPerYear = 12;
  DaysPerTurn = 30;
  G.IsLoaded = true;
  G.DataType = hdtHostFile;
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
  Application.RunProgramEndSteps();
  return 0;
}
