#include "bench/gen/bigworld.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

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
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "platform/UFileSystem.h"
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

TGameSim* MakeBigWorld(const std::string& Folder, std::string& Error, int32_t Regions) {
  // Reports before the module's log files exist go to the scratch folder.
  for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, Folder + "\\early" + std::to_string(C) + ".txt");
  const fs::path Bin = fs::path(Plat::ToNative(Folder)) / "bin";
  fs::create_directories(Bin);
  fs::copy(fs::path(QOR_SOURCE_DIR) / "data" / "MXB", Bin / "MXB", fs::copy_options::recursive);
  fs::remove_all(Bin / "MXB" / "Saves");
  TWorldGenParams P = LargeWorldParams(Regions);
  P.WriteTerrains = false;
  P.WriteDoodads = false;
  if (!GenerateWorld((Bin / "MXB").string(), P, Error) || !WriteFactions(Bin / "MXB" / "GameData" / "Factions")) {
    Error = "world generation failed: " + Error;
    return nullptr;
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
    Error = "the module could not be loaded";
    return nullptr;
  }
  TGameSim& G = *CreateGameSim();
  for (int32_t K = 0; K < 20; ++K)
    G.AddFactionByTag("F" + std::string(K < 10 ? "0" : "") + std::to_string(K));
  if (G.Factions->Count() != 20) {
    Error = std::to_string(G.Factions->Count()) + " factions instead of 20 (" +
            std::to_string(FactionDefs ? FactionDefs->Count() : -1) + " definitions); see " + LogFileName(0);
    return nullptr;
  }
  G.CurrentFaction = G.Factions->Get(0);
  G.TurnsPerYear = 12;
  TurnsPerYear = 12;
  DaysPerTurn = 30;
  G.IsLoaded = true;
  G.DataType = dtHostFile;
  return &G;
}

void PrepareBigHosting(TGameSim& G, THost& Host) {
  const std::string Folder = SavesFolder + "\\Big";
  Plat::ForceFolders(Folder);
  G.GameFileName = Folder + "\\Big.hst";
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    auto R = std::make_unique<TFaction>();
    R->UID = G.Factions->Get(K)->UID;
    Host.RequestFactions->Add(std::move(R));
  }
}
