// What the host's fuzz targets share: a game folder of the process, a bare world of the fuzz
// definitions with three factions that the host runs its phases on, their stacks, the
// settings a run starts from, and the orders file of the second faction in that folder.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>

#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "factions/UFaction.h"
#include "factions/UPlayerPassword.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "fuzz/FuzzDefs.h"
#include "fuzz/FuzzLog.h"
#include "host/UHost.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace hostfuzz {

namespace fs = std::filesystem;

inline fs::path& Work() {
  static fs::path W;
  return W;
}

// The game the host merges: a bare world of the fuzz definitions, three factions (A, B, C),
// installed as the program's world for the game's lifetime.
class TFuzzGame : public THostedGame {
public:
  TWorld W;
  std::string FileName;
  TFuzzGame() {
    W.Factions->World = &W;
    W.RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, &W);
    GameWorld = &W;
    for (int32_t D = 0; D < 3; ++D) W.Factions->Add(std::make_unique<TFaction>(W.Factions.get(), D));
    FileName = (Work() / "Game.hst").string();
  }
  ~TFuzzGame() override { GameWorld = nullptr; }
  TFaction* A() { return W.Factions->Get(0); }
  TFaction* B() { return W.Factions->Get(1); }
  TFaction* C() { return W.Factions->Get(2); }
  TWorld& World() override { return W; }
  bool IsLoaded() const override { return true; }
  int32_t GetDataType() const override { return hdtHostFile; }
  void SetDataType(int32_t) override {}
  std::string GetGameFileName() const override { return FileName; }
  void SetGameFileName(const std::string& F) override { FileName = F; }
  bool IsOnlineGame() const override { return false; }
  bool Serialize(TTextWriter&, TFaction*) override { return false; }
  bool UnSerialize(TStringList&) override { return false; }
  void Flush() override {}
  // As the game does: the region commons' stacks, structures and owners from the factions'
  // views (the merge frees stacks that the commons still list until then).
  void CalcRegionCommons(uint8_t Flags) override {
    if ((Flags & 16) != 0 || (Flags & 4) != 0) W.RegionCmns->BaseUpdates();
    if ((Flags & 16) != 0) W.RegionCmns->BlockadeUpdates();
  }
  std::string FileIDOf(const TFaction& F) const override { return F.GetFileID(); }
  bool IsInactive(const TFaction&) const override { return false; }
  void SetStoredSeed(int32_t) override {}
};

// A stack of the faction in the region with a unit of each definition, filled from it.
inline TGroup* AddStack(TFaction* F, int32_t Region, std::initializer_list<int32_t> Defs) {
  TGroup* G = F->CreateGroup(F->Regions.Fetch(Region, true), uidNew, "Stack", -1, 0, false, 0, 1);
  for (int32_t D : Defs)
    if (TUnit* U = G->CreateUnit(D, uidNew, "Unit", updMove)) U->FillFromUnitDef(-1, -1, -1, 0);
  G->Update(updMove);
  return G;
}

inline void Quiet() {
  Application.SetHaltHandler([](int32_t) {});
  TerminateOnCritical = false;
  DebugLevel = 3;
}

// Once a process: the game folder, the log in a private folder, passwords that hash fast,
// the fuzz definitions.
inline void Setup(const std::string& Target) {
  Work() = fs::temp_directory_path() / ("qor_fuzz_" + Target + "_" + std::to_string(::getpid()));
  fs::remove_all(Work());
  fs::create_directories(Work());
  fuzzlog::ToPrivateFolder(Target + "_log");
  Quiet();
  PasswordHashOpsLimit = 1;
  PasswordHashMemLimit = 8192;
  ExtOrders = "ord";
  BuildFuzzDefinitions();
  std::atexit([] {
    std::error_code Ec;
    fs::remove_all(Work(), Ec);
  });
}

// The start of a run: what an earlier run may have left in the program's state.
inline void StartRun() {
  Application.Reset();
  ResetReporterState();
  Quiet();
  ResetGameUIDs();
}

// B's orders file in the game folder.
inline fs::path OrdersPath() { return Work() / "Game~BBB.ord"; }

inline void WriteOrders(const std::string& Text) {
  const fs::path Orders = OrdersPath();
  fs::remove(Orders);
  if (std::FILE* F = std::fopen(Orders.c_str(), "wb")) {
    std::fwrite(Text.data(), 1, Text.size(), F);
    std::fclose(F);
  }
}

}  // namespace hostfuzz
