// Fuzz target of the orders merge: arbitrary bytes as the orders file of one faction of a small
// world (three factions, six stacks, fifteen units), read and merged by the turn host's five
// merge phases. The first byte chooses the form: bit 0 zipped, bit 1 the bytes spliced into
// the faction's own valid record in place of one of its lines (the second byte picks it), else
// the bytes are the whole file. After each run no faction may hold more elements than before,
// nor any element it did not have, and the two other factions must be as they were.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "factions/UFaction.h"
#include "factions/UPlayerPassword.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "fuzz/FuzzDefs.h"
#include "fuzz/FuzzLog.h"
#include "host/UHost.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "platform/UZipArchive.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

namespace fs = std::filesystem;

fs::path Work;  // the game folder

// The game the host merges: a bare world of the fuzz definitions.
class TFuzzGame : public THostedGame {
public:
  TWorld W;
  std::string FileName;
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
  void CalcRegionCommons(uint8_t) override {}
  std::string FileIDOf(const TFaction& F) const override { return F.GetFileID(); }
  bool IsInactive(const TFaction&) const override { return false; }
  void SetStoredSeed(int32_t) override {}
};

TGroup* AddStack(TFaction* F, int32_t Region, std::initializer_list<int32_t> Defs) {
  TGroup* G = F->CreateGroup(F->Regions.Fetch(Region, true), uidNew, "Stack", -1, 0, false, 0, 1);
  for (int32_t D : Defs)
    if (TUnit* U = G->CreateUnit(D, uidNew, "Unit", updMove)) U->FillFromUnitDef(-1, -1, -1, 0);
  G->Update(updMove);
  return G;
}

void AddCity(TFaction* F, int32_t Region) {
  TRegion* V = F->Regions.Fetch(Region, true);
  TStructureStruc R;
  UStructures::MakeStructureStruc(0, F->UID, R);
  auto S = std::make_unique<TStructure>(V->RegionStructures.get(), R, false);
  V->RegionStructures->AddStruc(S, false);
}

// Every element of the faction with its state, sorted.
std::vector<std::string> Holdings(const TFaction& F) {
  std::vector<std::string> R;
  for (const auto& G : F.Groups)
    for (const auto& U : *G)
      for (const auto& E : *U)
        R.push_back(std::to_string(G->UID) + ":" + std::to_string(U->UID) + ":" + std::to_string(E->UID) + ":" +
                    std::to_string(E->Hits) + ":" + std::to_string(E->Experience) + ":" + std::to_string(E->Cohesion));
  std::sort(R.begin(), R.end());
  return R;
}

std::set<int32_t> ElementUIDs(const TFaction& F) {
  std::set<int32_t> S;
  for (const auto& G : F.Groups)
    for (const auto& U : *G)
      for (const auto& E : *U) S.insert(E->UID);
  return S;
}

void Setup() {
  Work = fs::temp_directory_path() / ("qor_fuzz_orders_" + std::to_string(::getpid()));
  fs::remove_all(Work);
  fs::create_directories(Work);
  fuzzlog::ToPrivateFolder("orders_log");
  TerminateOnCritical = false;
  DebugLevel = 3;
  Application.SetHaltHandler([](int32_t) {});
  PasswordHashOpsLimit = 1;
  PasswordHashMemLimit = 8192;
  ExtOrders = "ord";
  ZipExtractLimit = 1u << 20;
  BuildFuzzDefinitions();
  std::atexit([] {
    std::error_code Ec;
    fs::remove_all(Work, Ec);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  Application.Reset();
  Application.SetHaltHandler([](int32_t) {});
  ResetReporterState();
  TerminateOnCritical = false;
  DebugLevel = 3;
  fuzzlog::Trim();
  ResetGameUIDs();

  TFuzzGame Game;
  TWorld& W = Game.W;
  W.Factions->World = &W;
  W.RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, &W);
  GameWorld = &W;
  struct TClear {
    ~TClear() { GameWorld = nullptr; }
  } Clear;
  for (int32_t D = 0; D < 3; ++D) W.Factions->Add(std::make_unique<TFaction>(W.Factions.get(), D));
  TFaction* A = W.Factions->Get(0);
  TFaction* B = W.Factions->Get(1);
  TFaction* C = W.Factions->Get(2);
  AddStack(A, 0, {0, 1, 2});
  AddStack(B, 3, {0, 0, 2});
  AddStack(B, 3, {4, 1});
  AddStack(B, 4, {1, 3});
  AddStack(C, 6, {0, 1});
  AddStack(C, 7, {4, 0, 1});
  AddCity(B, 3);
  AddCity(A, 0);
  Game.FileName = (Work / "Game.hst").string();

  // The orders file of B.
  const uint8_t Mode = Size > 0 ? Data[0] : 0;
  std::string Text;
  if (Mode & 2) {
    TStringList Own;
    B->Serialize(Own);
    const std::string Bytes(reinterpret_cast<const char*>(Data) + std::min<size_t>(Size, 2), Size - std::min<size_t>(Size, 2));
    const int32_t At = Size > 1 ? Data[1] % Own.Count() : 0;
    Own.SetStrings(At, Bytes);
    Text = Own.Text();
  } else {
    Text.assign(reinterpret_cast<const char*>(Data) + std::min<size_t>(Size, 1), Size - std::min<size_t>(Size, 1));
  }
  const fs::path Orders = Work / "Game~BBB.ord";
  fs::remove(Orders);
  if (Mode & 1) {
    const fs::path Member = Work / "member.tmp";
    if (std::FILE* F = std::fopen(Member.c_str(), "wb")) {
      std::fwrite(Text.data(), 1, Text.size(), F);
      std::fclose(F);
    }
    std::string Why;
    Plat::ZipAddFiles(Orders.string(), {{Member.string(), "Game~BBB.tmp"}}, ZipPassword, nullptr, Why);
    fs::remove(Member);
  } else if (std::FILE* F = std::fopen(Orders.c_str(), "wb")) {
    std::fwrite(Text.data(), 1, Text.size(), F);
    std::fclose(F);
  }

  const std::vector<std::string> BeforeA = Holdings(*A), BeforeC = Holdings(*C);
  const std::set<int32_t> BeforeB = ElementUIDs(*B);
  {
    THost Host(Game);
    Host.ReadOrdersFiles();
    if (Host.CheckStructures() && Host.CheckRegions() && Host.CheckGroups() && Host.CheckUnits())
      Host.UpdatesBeforeGameLogic();
  }
  // No element of B that it did not have, none more; the others as they were.
  for (int32_t UID : ElementUIDs(*B))
    if (!BeforeB.count(UID)) std::abort();
  if (Holdings(*A) != BeforeA || Holdings(*C) != BeforeC) std::abort();
  return 0;
}
