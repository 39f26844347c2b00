/*
 * Builds a large game world in a scratch folder and fills it with stacks, structures and fleets
 * for benchmarks. MakeBigWorld first edits the copied module on disk (map, factions and, on
 * request, areas) and only then runs the program's start-up and loads it, so a change to the files
 * belongs before the load. The functions that add forces work on the live simulation and read the
 * global definition lists, which must be loaded by then. MakeBigAIWorld chains these steps, and
 * PrepareAIBenchWorld puts the hosted game, the host and the engine on top. The start-up changes
 * process-wide state, such as the current folder and the log file names.
 */
#include "bench/gen/bigworld.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "bench/BenchHarness.h"
#include "bench/gen/worldgen.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/UStrucDef.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the CR LF line ends as they are. A file that cannot be opened gives an empty
// string, which AppendAreasEverywhere takes as a failure.
std::string ReadAll(const fs::path& F) {
  std::ifstream I(F, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(I), std::istreambuf_iterator<char>());
}

// Twenty faction definitions: the module's four, each five times under new UIDs and tags.
bool WriteFactions(const fs::path& Folder) {
  std::vector<std::string> Sources;
  for (const auto& E : fs::directory_iterator(Folder)) Sources.push_back(E.path().string());
  // A directory iterator gives its entries in no set order; sorting ties each K to the same source
  // text on every run.
  std::sort(Sources.begin(), Sources.end());
  // The K % 4 below relies on exactly four sources. The check comes before the first removal, so a
  // refused folder keeps its files.
  if (Sources.size() != 4) return false;
  std::vector<std::string> Texts;
  for (const std::string& S : Sources) Texts.push_back(ReadAll(S));
  // The texts are all in memory by now, so the originals can go; left in place, they would stand
  // beside the twenty new definitions.
  for (const std::string& S : Sources) fs::remove(S);
  for (int32_t K = 0; K < 20; ++K) {
    std::string T = Texts[static_cast<size_t>(K % 4)];
    const std::string Tag = "F" + std::string(K < 10 ? "0" : "") + std::to_string(K);
    // $1 puts back the line break the pattern consumed, and the match stops before CR or LF, so
    // the line keeps its own end. For K = 6 the third source text gets UID 6 and tag F06.
    T = std::regex_replace(T, std::regex("(^|\n)UID *=[^\r\n]*"), "$1UID = " + std::to_string(K));
    T = std::regex_replace(T, std::regex("(^|\n)FactionTag *=[^\r\n]*"), "$1FactionTag = " + Tag);
    T = std::regex_replace(T, std::regex("(^|\n)FactionFileID *=[^\r\n]*"), "$1FactionFileID = " + Tag);
    // Adding 10 gives every file name a two-digit prefix, 10_F00.fac to 29_F19.fac, so that name
    // order is also UID order.
    std::ofstream(Folder / (std::to_string(K + 10) + "_" + Tag + ".fac"), std::ios::binary) << T;
  }
  return true;
}


// The module's areas cover the sample map only: the generated regions beyond it would belong to
// no Mid Area and no theater, so that every theater look-up on them (a stack's sight, the
// computer player's evaluation) would end in an error line. Each region no Mid Area of the
// module holds goes into Mid Areas of 5 x 5 cells, and those into theaters of 4 x 4 Mid Areas,
// appended after the module's own areas.
bool AppendAreasEverywhere(const fs::path& AreasIni, int32_t Cols, int32_t Rows) {
  std::string Text = ReadAll(AreasIni);
  if (Text.empty()) return false;
  // One flag for each region of the generated grid, where region number = row * Cols + column.
  std::vector<char> Held(static_cast<size_t>(Cols * Rows), 0);
  int32_t NextUID = 0;
  // The module's areas: their UIDs, and the regions of those of level 0.
  for (size_t At = Text.find("{Area}"); At != std::string::npos; At = Text.find("{Area}", At + 1)) {
    // A block without its closing tag runs to the end of the text.
    const size_t End = Text.find("{/Area}", At);
    const std::string Block = Text.substr(At, End == std::string::npos ? std::string::npos : End - At);
    std::smatch M;
    // UIDs are taken from areas of every level, before the level test below skips a block, so that
    // the new UIDs start above the highest one in use.
    if (std::regex_search(Block, M, std::regex("UID *= *([0-9]+)"))) NextUID = std::max(NextUID, std::stoi(M[1]) + 1);
    if (!std::regex_search(Block, std::regex("Hierarchy *= *0\\b"))) continue;
    if (!std::regex_search(Block, M, std::regex("ListParams *= *([0-9|]+)"))) continue;
    std::string List = M[1];
    // Walks the numbers between the bars: "3|7|" marks regions 3 and 7, then P reaches the end of
    // the list. Empty entries are passed over.
    for (size_t P = 0; P < List.size();) {
      const size_t Q = List.find('|', P);
      const std::string N = List.substr(P, Q == std::string::npos ? std::string::npos : Q - P);
      // The module may name regions beyond a smaller generated grid; those have no flag and are
      // skipped.
      if (!N.empty() && std::stoi(N) < Cols * Rows) Held[static_cast<size_t>(std::stoi(N))] = 1;
      if (Q == std::string::npos) break;
      P = Q + 1;
    }
  }
  constexpr int32_t Cell = 5, Group = 4;
  // Rounds up, so that a remainder gets a block of its own: 52 columns give (52 + 4) / 5 = 11
  // blocks, the last one 2 columns wide.
  const int32_t MidCols = (Cols + Cell - 1) / Cell, MidRows = (Rows + Cell - 1) / Cell;
  // Block number to the UID of its new Mid Area; -1 stays where the block got none.
  std::vector<int32_t> MidUID(static_cast<size_t>(MidCols * MidRows), -1);
  std::string Out;
  for (int32_t MR = 0; MR < MidRows; ++MR)
    for (int32_t MC = 0; MC < MidCols; ++MC) {
      std::string List;
      for (int32_t R = MR * Cell; R < std::min(Rows, (MR + 1) * Cell); ++R)
        for (int32_t C = MC * Cell; C < std::min(Cols, (MC + 1) * Cell); ++C)
          if (!Held[static_cast<size_t>(R * Cols + C)]) List += std::to_string(R * Cols + C) + "|";
      // A block whose regions are all held already gets no area and uses up no UID.
      if (List.empty()) continue;
      const int32_t UID = NextUID++;
      MidUID[static_cast<size_t>(MR * MidCols + MC)] = UID;
      Out += "{Area}\r\nUID = " + std::to_string(UID) + "\r\nName = Mid Area " + std::to_string(UID) +
             "\r\nHierarchy = 0\r\nListParams = " + List + "\r\n{/Area}\r\n\r\n";
    }
  // The theaters come second because they list the UIDs handed out above. With 11 rows of Mid
  // Areas TR runs from 0 to 2, the last theater row covering Mid Area rows 8 to 10.
  for (int32_t TR = 0; TR * Group < MidRows; ++TR)
    for (int32_t TC = 0; TC * Group < MidCols; ++TC) {
      // A theater lists Mid Area UIDs, not regions, each entry led by the byte A7. Only Mid Areas
      // made here are entered, as MidUID knows nothing of the module's own.
      std::string List;
      for (int32_t MR = TR * Group; MR < std::min(MidRows, (TR + 1) * Group); ++MR)
        for (int32_t MC = TC * Group; MC < std::min(MidCols, (TC + 1) * Group); ++MC)
          if (const int32_t U = MidUID[static_cast<size_t>(MR * MidCols + MC)]; U != -1)
            List += "\xA7" + std::to_string(U) + "|";
      if (List.empty()) continue;
      const int32_t UID = NextUID++;
      Out += "{Area}\r\nUID = " + std::to_string(UID) + "\r\nName = Theater " + std::to_string(UID) +
             "\r\nHierarchy = 1\r\nListParams = " + List + "\r\n{/Area}\r\n\r\n";
    }
  // The leading line break keeps the first new block off the module's last line, should that line
  // have no end of its own.
  std::ofstream(AreasIni, std::ios::binary | std::ios::app) << "\r\n" << Out;
  return true;
}

}  // namespace

// Runs the steps in a fixed order: copy the module, rewrite its files, enter the folder, start up,
// load, create the simulation, add the factions. File system calls without an error code throw, so
// such a failure leaves by exception and not through Error.
TGameSim* MakeBigWorld(const std::string& Folder, std::string& Error, int32_t Regions, bool AreasEverywhere) {
  // Reports before the module's log files exist go to the scratch folder.
  for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, Folder + "\\early" + std::to_string(C) + ".txt");
  const fs::path Bin = fs::path(Plat::ToNative(Folder)) / "bin";
  fs::create_directories(Bin);
  // Without an overwrite option the copy throws on a file that already exists, so the scratch
  // folder must not hold an earlier copy of the module.
  fs::copy(fs::path(QOR_SOURCE_DIR) / "data" / "MXB", Bin / "MXB", fs::copy_options::recursive);
  fs::remove_all(Bin / "MXB" / "Saves");
  TWorldGenParams P = LargeWorldParams(Regions);
  P.WriteTerrains = false;
  P.WriteDoodads = false;
  if (!GenerateWorld((Bin / "MXB").string(), P, Error) || !WriteFactions(Bin / "MXB" / "GameData" / "Factions")) {
    Error = "world generation failed: " + Error;
    return nullptr;
  }
  // Works on the grid size the generator was given, since region numbers follow from the column
  // count.
  if (AreasEverywhere && !AppendAreasEverywhere(Bin / "MXB" / "GameData" / "Areas.ini", P.Cols, P.Rows)) {
    Error = "the areas could not be written";
    return nullptr;
  }
  // The program runs from its own folder.
  fs::current_path(Bin);
  Plat::SetExecutableFolder(Plat::FromNative(Bin.string()));
  DebugLevel = 3;
  TerminateOnCritical = false;
  // The handler does nothing, so a halt request that reaches it does not end the benchmark by
  // itself.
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
  // The tags must be spelled just as WriteFactions wrote them, with a leading zero below 10.
  for (int32_t K = 0; K < 20; ++K)
    G.AddFactionByTag("F" + std::string(K < 10 ? "0" : "") + std::to_string(K));
  // The single additions are not checked, so the count stands for all of them. The message also
  // gives the number of loaded definitions, or -1 without a list, which tells a failed load from a
  // failed addition.
  if (G.Factions->Count() != 20) {
    Error = std::to_string(G.Factions->Count()) + " factions instead of 20 (" +
            std::to_string(FactionDefs ? FactionDefs->Count() : -1) + " definitions); see " + LogFileName(0);
    return nullptr;
  }
  G.CurrentFaction = G.Factions->Get(0);
  // The simulation's own value and the global one are set alike; 12 turns of 30 days make a year
  // of 360 days.
  G.TurnsPerYear = 12;
  TurnsPerYear = 12;
  DaysPerTurn = 30;
  G.IsLoaded = true;
  G.DataType = dtHostFile;
  return &G;
}

// The request list is not emptied first, so this is meant to be called once for each host. The
// simulation must already hold its factions, as their UIDs are copied here.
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

// Goes through the map by index, so the list is in rising order and the same for the same map. It
// is empty when no map is loaded, which callers use as their check.
std::vector<int32_t> BigWorldLand() {
  std::vector<int32_t> Land;
  const TRegionDefs* Map = GetRegionDefs();
  for (int32_t R = 0; Map && R < Map->Count(); ++R)
    if (Map->IsLand(R)) Land.push_back(R);
  return Land;
}

// Returns positions in ListUnitDefs, not UIDs; CreateUnit is given these positions. A definition
// without a first model is left out.
std::vector<int32_t> BigWorldLineDefs() {
  std::vector<int32_t> R;
  for (int32_t I = 0; ListUnitDefs && I < ListUnitDefs->Count(); ++I) {
    const TUnitDef* D = ListUnitDefs->Get(I);
    const TModel* M = D ? D->GetFirstModel() : nullptr;
    if (D && M && !M->IsLeader() && D->GetModelKind() == 0 && D->GetBuildCategory() == 0) R.push_back(I);
  }
  return R;
}

// Made is added to and not reset, so several calls with the same object sum up. On an empty land
// or definition list it fails before creating anything.
bool AddBigWorldStacks(TGameSim& G, int32_t StacksPerFaction, int32_t UnitsPerStack, TBigWorldStacks& Made,
                       std::string& Error,
                       const std::function<void(TFaction& F, TGroup& Stack, int32_t Region, int32_t S)>& Each) {
  const std::vector<int32_t> Land = BigWorldLand();
  const std::vector<int32_t> Defs = BigWorldLineDefs();
  if (Land.empty() || Defs.empty()) {
    Error = "no land region or no unit definition";
    return false;
  }
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    TFaction* F = G.Factions->Get(K);
    for (int32_t S = 0; S < StacksPerFaction; ++S) {
      // The factors scatter the stacks without a random source. With 1,000 land regions, stack 3
      // of faction 12 gets Land[(1164 + 39) % 1000] = Land[203]. Two stacks may share a region.
      const int32_t Region = Land[static_cast<size_t>(K * 97 + S * 13) % Land.size()];
      TGroup* Grp = F->CreateGroup(F->Regions.Fetch(Region, true), uidNew, "Stack", -1, 0, false, 0, 1);
      for (int32_t U = 0; U < UnitsPerStack; ++U) {
        // The starting definition moves on with each stack: with 10 definitions, stack 3 of four
        // units takes entries 3, 4, 5 and 6.
        TUnit* Unit = Grp->CreateUnit(Defs[static_cast<size_t>(S + U) % Defs.size()], uidNew, "Unit", updNone);
        if (Unit && Unit->FillFromUnitDef(-1, 100, 100, 0)) ++Made.Units;
      }
      // Runs after the last unit has joined and before Each, so the callback sees an updated
      // stack.
      Grp->Update(updMove);
      ++Made.Stacks;
      if (Each) Each(*F, *Grp, Region, S);
    }
  }
  return true;
}

bool AddBigWorldStructure(TFaction& F, int32_t Region, int32_t StrucDef, int32_t Level) {
  TRegion* View = F.Regions.Fetch(Region, true);
  if (!View || !View->RegionStructures) return false;
  TStructureStruc R;
  UStructures::MakeStructureStruc(StrucDef, F.UID, R);
  R.Level = Level;
  auto S = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
  // S is passed as the pointer object itself, not moved; a structure that AddStruc does not take
  // out of it is freed on return.
  return View->RegionStructures->AddStruc(S, false);
}

// Like BigWorldLineDefs, but for model kind 2 and without a condition on the build category.
std::vector<int32_t> BigWorldNavalDefs() {
  std::vector<int32_t> R;
  for (int32_t I = 0; ListUnitDefs && I < ListUnitDefs->Count(); ++I) {
    const TUnitDef* D = ListUnitDefs->Get(I);
    const TModel* M = D ? D->GetFirstModel() : nullptr;
    if (D && M && !M->IsLeader() && D->GetModelKind() == 2) R.push_back(I);
  }
  return R;
}

// Places all harbours first, because the fleets look up their home in the table built there. A
// refusal halfway returns false and leaves the structures already placed in the world.
bool AddBigWorldNavies(TGameSim& G, int32_t HarboursPerFaction, int32_t Fleets, int32_t ShipsPerFleet,
                       TBigWorldNavies& Made, std::string& Error) {
  const TRegionDefs* Map = GetRegionDefs();
  const std::vector<int32_t> Ships = BigWorldNavalDefs();
  int32_t Harbour = -1, Fort = -1;
  // The first harbour and the first fort definition win; later ones are ignored.
  for (int32_t I = 0; StrucDefs && I < StrucDefs->Count(); ++I) {
    const TStrucDef* D = StrucDefs->Get(I);
    if (D && D->IsHarbor && Harbour == -1) Harbour = I;
    if (D && D->IsFort && Fort == -1) Fort = I;
  }
  // Coastal land with a sea a ship can enter.
  std::vector<int32_t> Coast;
  TIntList Water;
  // Map is not tested for null here: without a map BigWorldLand is empty and the loop body does
  // not run.
  for (const int32_t R : BigWorldLand()) {
    if (!Map->IsCoastal(R)) continue;
    Map->GetAdjWaterRegionsList(R, &Water, false);
    if (Water.Count() > 0) Coast.push_back(R);
  }
  const int32_t Factions = G.Factions->Count();
  const int32_t Wanted = Factions * HarboursPerFaction;
  // Refusing Wanted <= 0 also keeps the divisions by Wanted and by HarboursPerFaction below from
  // dividing by zero.
  if (Ships.empty() || Harbour == -1 || Fort == -1 || Wanted <= 0 || static_cast<int32_t>(Coast.size()) < Wanted) {
    Error = "no ship or harbour definition, or too short a coast (" + std::to_string(Coast.size()) +
            " coastal regions for " + std::to_string(Wanted) + " harbours)";
    return false;
  }
  // Harbour H of faction K at an even spacing along the coast list, the factions interleaved so
  // that each one's harbours lie apart.
  std::vector<std::vector<int32_t>> Harbours(static_cast<size_t>(Factions));
  for (int32_t H = 0; H < HarboursPerFaction; ++H)
    for (int32_t K = 0; K < Factions; ++K) {
      // With 20 factions, 2 harbours each and 100 coastal regions, faction 3 has slots 3 and 23,
      // which give Coast[7] and Coast[57]. As the coast has at least Wanted entries, no two slots
      // share a region.
      const int64_t Slot = static_cast<int64_t>(H) * Factions + K;
      const int32_t R = Coast[static_cast<size_t>(Slot * static_cast<int64_t>(Coast.size()) / Wanted)];
      TFaction& F = *G.Factions->Get(K);
      if (!AddBigWorldStructure(F, R, Harbour, 2) || !AddBigWorldStructure(F, R, Fort, 1)) {
        Error = "the harbour of region " + std::to_string(R) + " was refused";
        return false;
      }
      F.Regions.Fetch(R, true)->SetControl(100);
      Harbours[static_cast<size_t>(K)].push_back(R);
      ++Made.Harbours;
    }
  for (int32_t S = 0; S < Fleets; ++S) {
    // K is the owner and N the fleet's number within that faction: with 20 factions, fleet 47 is
    // number 2 of faction 7.
    const int32_t K = S % Factions, N = S / Factions;
    TFaction& F = *G.Factions->Get(K);
    const int32_t Home = Harbours[static_cast<size_t>(K)][static_cast<size_t>(N % HarboursPerFaction)];
    Map->GetAdjWaterRegionsList(Home, &Water, false);
    // The sea changes only after each harbour has had a fleet: with 2 harbours, fleets 0 and 1
    // take the first sea of each, and fleet 2 the second sea of harbour 0, if it has one. Coast
    // took only regions with such a sea, so the count is not zero.
    const int32_t Sea = Water.GetInt((N / HarboursPerFaction) % Water.Count());
    TGroup* Fleet = F.CreateGroup(F.Regions.Fetch(Sea, true), uidNew, "Fleet", -1, 0, false, 0, 1);
    for (int32_t U = 0; U < ShipsPerFleet; ++U) {
      TUnit* Ship = Fleet->CreateUnit(Ships[static_cast<size_t>(S + U) % Ships.size()], uidNew, "Ship", updNone);
      if (Ship && Ship->FillFromUnitDef(-1, 100, 100, 0)) ++Made.Ships;
    }
    Fleet->Update(updMove);
    ++Made.Fleets;
  }
  return true;
}

TGameSim* MakeBigAIWorld(const std::string& Folder, std::string& Error, int32_t Regions, bool AreasEverywhere,
                         int32_t StacksPerFaction, int32_t UnitsPerStack, int32_t Fleets) {
  TGameSim* World = MakeBigWorld(Folder, Error, Regions, AreasEverywhere);
  if (!World) return nullptr;
  TGameSim& G = *World;
  FullDebug = false;
  for (const auto& F : *G.Factions) F->AILevel = 2;
  TBigWorldStacks Made;
  if (!AddBigWorldStacks(G, StacksPerFaction, UnitsPerStack, Made, Error)) return nullptr;
  TBigWorldNavies Navies;
  if (Fleets > 0 && !AddBigWorldNavies(G, 2, Fleets, 3, Navies, Error)) return nullptr;
  // Comes after the stacks and navies, because structures placed later would not be in the
  // computed commons.
  G.CalcRegionCommons(16);
  // Fetch is called only to create the missing views; 20 factions and 2,000 regions make 40,000 of
  // them.
  for (const auto& F : *G.Factions)
    for (int32_t R = 0; R < RegionDefs->Count(); ++R) F->Regions.Fetch(R, true);
  Plat::ForceFolders(AILogsFolder);
  const std::string Saves = SavesFolder + "\\Big";
  Plat::ForceFolders(Saves);
  G.GameFileName = Saves + "\\Big.hst";
  return World;
}

// A value that is no number reads as 0 and so becomes 500. Default is returned as given, without
// that lower limit.
int32_t BigWorldRegionsArg(int argc, char** argv, int32_t Default) {
  const char* V = bench::ArgValue(argc, argv, "--regions");
  return V ? std::max(500, std::atoi(V)) : Default;
}

// Defined here and not in the header, where the owned types are only declared: deleting them
// through unique_ptr needs their full definitions.
TAIBenchWorld::TAIBenchWorld() = default;
TAIBenchWorld::~TAIBenchWorld() = default;

bool PrepareAIBenchWorld(TAIBenchWorld& Out, const std::string& Folder, std::string& Error, int32_t Regions,
                         bool AreasEverywhere, int32_t StacksPerFaction, int32_t UnitsPerStack, int32_t Fleets) {
  Out.Regions = Regions;
  Out.Game = MakeBigAIWorld(Folder, Error, Regions, AreasEverywhere, StacksPerFaction, UnitsPerStack, Fleets);
  if (!Out.Game) return false;
  // Each object is built on the one before it, so this order is fixed. When the world fails, none
  // of the three is created.
  Out.Hosted = std::make_unique<THostedGameSim>(*Out.Game);
  Out.Host = std::make_unique<THost>(*Out.Hosted);
  Out.Engine = std::make_unique<TAIEngine>(*Out.Host);
  return true;
}
