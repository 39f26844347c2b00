// The sample game hosted one turn with the program's script engine: the scenario's "Reforms"
// event gives Ardenia its breech-loading guns (whose effect event runs and leaves its report),
// sets Borvia's relation towards Drevnia, Drevnia's aggressivity in the eastern theater and
// Calmaria's automatic raise of citizen brigades; the new host file keeps them, the same way
// at every run.
#include <filesystem>
#include <string>

#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "scripting/UScriptEngine.h"
#include "tests/host/sample_host_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t BreechLoaders = 6;
constexpr int32_t EasternTheater = 7;
constexpr int32_t CitizenBrigade = 30;
const char* const ItemReport = "ResSctReport_ARD_Breech-loading Artillery.txt";

class ReformsSample : public hosttest::TSampleHostTest {
protected:
  void SetUp() override {
    TSampleHostTest::SetUp();
    OldMaker = MakeScriptEngine;
    OldFolders = {EventsFolder, IncludesFolder, ReportFolder, ResReportPrefix};
    MakeScriptEngine = &TScriptEngine::Make;
    // The game was made before the maker was installed.
    GameSim->ScriptEngine = MakeScriptEngine(*GameSim);
    EventsFolder = SampleModule() + "Events";
    IncludesFolder = SampleModule() + "Includes";
    fs::create_directories(Dir / "Reports");
    ReportFolder = (Dir / "Reports").string();
    ResReportPrefix = ReportFolder + "\\ResSctReport";
  }
  void TearDown() override {
    MakeScriptEngine = OldMaker;
    EventsFolder = OldFolders[0];
    IncludesFolder = OldFolders[1];
    ReportFolder = OldFolders[2];
    ResReportPrefix = OldFolders[3];
    TSampleHostTest::TearDown();
  }
  bool HostTurn() {
    Load();
    THostedGameSim Hosted(*GameSim);
    THost H(Hosted);
    bool Ok = H.LoadAndPreHost();
    for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
    FlushChannel(1);
    return Ok && !H.Aborted;
  }
  TFaction* Faction(const std::string& Tag) { return GameSim->Factions->GetFactionByFactionTag(Tag, false); }
  // What the new host file holds of the reforms, and the item's report.
  std::string Outcome() {
    EXPECT_TRUE(HostTurn()) << AllLog();
    EXPECT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
    TFaction* Ard = Faction("ARD");
    TFaction* Bor = Faction("BOR");
    TFaction* Drv = Faction("DRV");
    TFaction* Cal = Faction("CAL");
    if (!Ard || !Bor || !Drv || !Cal) return {};
    const TResearchItem* Item = Ard->Research.GetItemByUID(BreechLoaders);
    EXPECT_NE(Item, nullptr);
    EXPECT_EQ(Item ? Item->Progress : -1, 100);
    EXPECT_EQ(GameSim->Relations.GetValueByKeys(Bor->UID, Drv->UID, 0), -40);
    EXPECT_EQ(Drv->AIGuide.AggroCoeffs.GetValue(EasternTheater), 30);
    EXPECT_EQ(Cal->GetAutoRaiseMax(CitizenBrigade), 4);
    EXPECT_EQ(Cal->GetAutoRaiseDismiss(CitizenBrigade), 25);
    const std::string Report = Read("Reports/" + std::string(ItemReport));
    EXPECT_EQ(Report.rfind("No error in this script", 0), 0u) << Report;
    EXPECT_NE(Report.find("Breech loaders adopted"), std::string::npos) << Report;
    return Report + "|" + std::to_string(Ard->GetMorale());
  }
  TScriptEngineMaker OldMaker = nullptr;
  std::vector<std::string> OldFolders;
};

TEST_F(ReformsSample, HostingATurnRunsTheReforms) {
  const std::string First = Outcome();
  ASSERT_FALSE(First.empty());
  // The same files give the same reforms and the same item report.
  fs::remove_all(Dir / "Reports");
  fs::create_directories(Dir / "Reports");
  fs::copy_file(SampleHostFile(), GameDir / "MXB_Sample.hst", fs::copy_options::overwrite_existing);
  EXPECT_EQ(Outcome(), First);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
