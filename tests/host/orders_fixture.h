// The sample module's game in a game folder of the test, its turn host, and orders files made
// from the factions' own records: each test edits a faction's record as a player's program (or
// a forger) would and writes it as that faction's orders file, then merges.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UGameSimHost.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "platform/UStringList.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace orderstest {

namespace fs = std::filesystem;

inline const std::string& Module() {
  static const std::string M = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
  return M;
}

class TOrdersTest : public gamefiletest::TSampleModuleTest {
protected:
  void SetUp() override {
    TSampleModuleTest::SetUp();
    FlushChannel(1);
    OldHostLog = LogFileName(1);
    SetLogFileName(1, (Dir / "host.txt").string());
    OldExt = {ExtHost, ExtScenario, ExtTurn, ExtOrders};
    ExtHost = "hst";
    ExtScenario = "scn";
    ExtTurn = "trn";
    ExtOrders = "ord";
    std::string Why;
    ASSERT_TRUE(LoadModuleForGame(Module(), Why)) << Why;
    ASSERT_TRUE(GameSim->LoadFromFile(Module() + "Saves/MXB_Sample.hst")) << AllLog();
    GameDir = Dir / "Saves" / "MXB_Sample";
    fs::create_directories(GameDir);
    G().GameFileName = (GameDir / "MXB_Sample.hst").string();
    G().DataType = dtHostFile;
    Host = std::make_unique<TGameSimHost>(*GameSim);
  }
  void TearDown() override {
    Host.reset();
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    ExtHost = OldExt[0];
    ExtScenario = OldExt[1];
    ExtTurn = OldExt[2];
    ExtOrders = OldExt[3];
    TSampleModuleTest::TearDown();
  }

  static TGameSim& G() { return *GameSim; }
  static TFaction* Fac(const std::string& Tag) {
    for (int32_t I = 0; I < G().Factions->Count(); ++I)
      if (G().Factions->Get(I)->GetFactionDef()->FactionTag == Tag) return G().Factions->Get(I);
    return nullptr;
  }
  static TGroup* GroupNamed(TFaction& F, const std::string& Name) {
    for (const auto& Grp : F.Groups)
      if (Grp->GetName() == Name) return Grp.get();
    return nullptr;
  }
  fs::path OrdersPath(TFaction& F) const { return GameDir / ("MXB_Sample~" + F.GetFileID() + ".ord"); }

  // F's record, edited by Edit on a copy of the faction (read in a list of its own), as
  // the text of an orders file.
  static std::string OrdersText(TFaction& F, const std::function<void(TFaction&)>& Edit) {
    TStringList L;
    EXPECT_TRUE(F.Serialize(L));
    TFactions Scratch(GameSim.get());
    Scratch.Add(TFaction::CreateByUID(&Scratch, F.UID));
    TFaction* C = Scratch.Last();
    C->GameSim = GameSim.get();
    EXPECT_TRUE(C->UnSerialize(L));
    if (Edit) Edit(*C);
    TStringList Out;
    EXPECT_TRUE(C->Serialize(Out));
    return Out.Text();
  }
  void WriteOrders(TFaction& F, const std::function<void(TFaction&)>& Edit) {
    qortest::WriteBytes(OrdersPath(F), OrdersText(F, Edit));
  }

  // Reads the orders files and runs the five merge phases; false when one failed.
  bool Merge() {
    THost& H = Host->Host();
    H.ReadOrdersFiles();
    return H.CheckStructures() && H.CheckRegions() && H.CheckGroups() && H.CheckUnits() && H.UpdatesBeforeGameLogic();
  }

  std::string HostLogText() const {
    FlushChannel(1);
    return qortest::ReadBytes(Dir / "host.txt");
  }
  bool HostLogHas(const std::string& Needle) const { return HostLogText().find(Needle) != std::string::npos; }
  int32_t HostLogCount(const std::string& Needle) const {
    const std::string L = HostLogText();
    int32_t N = 0;
    for (size_t At = L.find(Needle); At != std::string::npos; At = L.find(Needle, At + 1)) ++N;
    return N;
  }

  // Every stack, unit and element of a faction with the state the merge must keep: sorted
  // lines "stack:unit:element hits experience cohesion".
  static std::vector<std::string> Holdings(const TFaction& F) {
    std::vector<std::string> R;
    for (const auto& Grp : F.Groups)
      for (const auto& U : *Grp)
        for (const auto& E : *U)
          R.push_back(std::to_string(Grp->UID) + ":" + std::to_string(U->UID) + ":" + std::to_string(E->UID) + " " +
                      std::to_string(E->Hits) + " " + std::to_string(E->Experience) + " " + std::to_string(E->Cohesion));
    std::sort(R.begin(), R.end());
    return R;
  }
  static int32_t Elements(const TFaction& F) {
    int32_t N = 0;
    for (const auto& Grp : F.Groups)
      for (const auto& U : *Grp) N += U->Count();
    return N;
  }
  static std::set<int32_t> ElementUIDs(const TFaction& F) {
    std::set<int32_t> S;
    for (const auto& Grp : F.Groups)
      for (const auto& U : *Grp)
        for (const auto& E : *U) S.insert(E->UID);
    return S;
  }
  static int32_t Structures(const TFaction& F) {
    int32_t N = 0;
    for (const auto& V : F.Regions) N += V->RegionStructures->Count();
    return N;
  }
  // A land region next to Region.
  static int32_t LandNeighbour(int32_t Region) {
    const TRegionDef* D = RegionDefs->Get(Region);
    for (int32_t I = 0; I < RegionDefs->Count(); ++I)
      if (I != Region && D->Links.FindByUID(I) && GetRegionDefs()->IsLand(I)) return I;
    return -1;
  }

  fs::path GameDir;
  std::unique_ptr<TGameSimHost> Host;
  std::string OldHostLog;
  std::vector<std::string> OldExt;
};

}  // namespace orderstest
