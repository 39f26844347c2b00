// The editor's tools: scenarios built from the module's set-up scripts (through a script
// runner of the test that records what it was asked), and the edits of a region's display
// points, doodads and sprite facing written into its region file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "platform/UFileSystem.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/control/window_fixture.h"

namespace {

namespace fs = std::filesystem;

// A script runner that "builds" a scenario named after the script, and records what the game
// held when each script started.
class TTestRunner : public TScriptRunner {
public:
  // Must be set before the first Parse, which reads IsLoaded and writes GameFileName through it;
  // SetUp does so.
  TGameSim* Game = nullptr;
  std::vector<std::string> Loaded;
  std::vector<bool> LoadedWhenRun;  // a game was still loaded when the script started
  std::vector<std::string> Failing;  // names of the scripts that report errors
  // A missing file is refused without being recorded, so Loaded lists just the scripts that exist.
  // With no separator in the path, find_last_of gives npos, npos + 1 wraps to 0, and the whole
  // name is kept.
  bool LoadFromFile(const std::string& FileName) override {
    if (!Plat::FileExists(FileName)) return false;
    Loaded.push_back(FileName.substr(FileName.find_last_of("\\/") + 1));
    return true;
  }
  // Relies on a LoadFromFile that succeeded before it, since the script's name is taken from the
  // end of Loaded. The result is an error count: 2 for a script listed in Failing, otherwise 0.
  int32_t Parse(const std::string&) override {
    LoadedWhenRun.push_back(Game->IsLoaded);
    const std::string Name = Loaded.back();
    // Cuts the four characters of ".ini", so "One.ini" names the scenario "One.scn" in
    // ScensFolder. No file is written here; a scenario on disk therefore comes from the game's own
    // save.
    Game->GameFileName = ScensFolder + "\\" + Name.substr(0, Name.size() - 4) + ".scn";
    for (const std::string& F : Failing)
      if (F == Name) return 2;
    return 0;
  }
  void TriggerEvent(const std::string&, const std::string&, const std::vector<std::string>&,
                    const std::vector<std::string>&, const std::string&) override {}
  void WorldReplaced() override {}
  TRegion* SelectRegionInArea(TFaction&, int32_t, const std::string&, const TRegionPickRule&) override {
    return nullptr;
  }
};

class EditorTools : public gamefiletest::TGameFileTest {
protected:
  void SetUp() override {
    TGameFileTest::SetUp();
    // TearDown puts these globals back by index, so the order here and there must stay the same.
    Old = {ScriptsFolder, ScriptIniFile, ScriptBatchFile, ScensFolder, RegionsFolder};
    ScriptsFolder = P("Scripts");
    ScriptIniFile = P("Scripts/Script.ini");
    ScriptBatchFile = P("Scripts/scriptbatch.ini");
    ScensFolder = P("Scens");
    RegionsFolder = P("Regions");
    fs::create_directories(Dir / "Scripts");
    fs::create_directories(Dir / "Scens");
    G = CreateGameSim();
    auto R = std::make_unique<TTestRunner>();
    // The raw pointer is taken before the move below hands the runner to the game; it is valid
    // only while the game keeps that engine.
    Runner = R.get();
    Runner->Game = G;
    G->ScriptEngine = std::move(R);
    G->FrontEnd = &Win;
    EditorMode = true;
  }
  void TearDown() override {
    // Win is a member of the fixture, so the game drops its pointer before the base class tears
    // down.
    if (G) G->FrontEnd = nullptr;
    ScriptsFolder = Old[0];
    ScriptIniFile = Old[1];
    ScriptBatchFile = Old[2];
    ScensFolder = Old[3];
    RegionsFolder = Old[4];
    TGameFileTest::TearDown();
  }
  TGameSim* G = nullptr;
  TTestRunner* Runner = nullptr;
  windowtest::TTestWindow Win;
  std::vector<std::string> Old;
};

TEST_F(EditorTools, ABatchOfNoUsableScriptBuildsNothing) {
  Write("Scripts/Notes.txt", "x");
  Write("Scripts/Other.INI.bak", "x");
  Write("Outside.ini", "x");
  // Each entry fails in its own way: a missing file, a wrong extension, ".INI" that is not at the
  // end, a path climbing out of the folder, an absolute path, and a blank line.
  Write("Scripts/scriptbatch.ini", "Missing.ini\r\nNotes.txt\r\nOther.INI.bak\r\n..\\Outside.ini\r\n" + P("Outside.ini") +
                                       "\r\n\r\n");
  Write("Scripts/Script.ini", "x");  // the batch stands in for it
  EXPECT_FALSE(G->CheckScript());
  EXPECT_FALSE(G->ScriptChecked);
  EXPECT_TRUE(Runner->Loaded.empty());
  // Outside the editor nothing runs at all.
  fs::remove(Dir / "Scripts" / "scriptbatch.ini");
  // With the batch file gone, Script.ini could run, so the refusal below can only come from the
  // mode.
  EditorMode = false;
  EXPECT_FALSE(G->CheckScript());
  EXPECT_TRUE(Runner->Loaded.empty());
}

TEST_F(EditorTools, OneScriptLeavesItsScenarioLoadedAndUnsaved) {
  Write("Scripts/Script.ini", "x");
  EXPECT_TRUE(G->CheckScript());
  EXPECT_TRUE(G->ScriptChecked);
  EXPECT_TRUE(G->ScenarioCreated);
  EXPECT_TRUE(G->IsLoaded);
  EXPECT_EQ(G->DataType, dtScenario);
  // A single script's scenario stays in memory; only a batch saves what it builds.
  EXPECT_FALSE(fs::exists(Dir / "Scens" / "Script.scn"));
  ASSERT_FALSE(Win.Shown.empty());
  EXPECT_EQ(Win.Shown.back(), "strScriptFound");
  // Once per run.
  EXPECT_FALSE(G->CheckScript());
  EXPECT_EQ(Runner->Loaded.size(), 1u);
}

TEST_F(EditorTools, ABatchSavesEachScenarioFromAnEmptiedWorld) {
  Write("Scripts/One.ini", "x");
  Write("Scripts/Bad.ini", "x");
  Write("Scripts/Two.ini", "x");
  Write("Scripts/scriptbatch.ini", "One.ini\r\nBad.ini\r\nTwo.ini\r\n");
  // The failing script stands in the middle, to show that the batch goes on to Two.ini and still
  // returns true.
  Runner->Failing = {"Bad.ini"};
  EXPECT_TRUE(G->CheckScript());
  EXPECT_EQ(Runner->Loaded, (std::vector<std::string>{"One.ini", "Bad.ini", "Two.ini"}));
  // False for Bad.ini and Two.ini shows that the world left by the script before was emptied
  // first.
  EXPECT_EQ(Runner->LoadedWhenRun, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(fs::exists(Dir / "Scens" / "One.scn"));
  EXPECT_TRUE(fs::exists(Dir / "Scens" / "Two.scn"));
  EXPECT_FALSE(fs::exists(Dir / "Scens" / "Bad.scn"));
  EXPECT_EQ(CountInLog("Scenario creation can't be completed, Error(s) Found: 2"), 1);
}

// ---- region-file edits -------------------------------------------------------------------------

class RegionEdits : public EditorTools {
protected:
  void SetUp() override {
    EditorTools::SetUp();
    OldMap = RegionDefs;
    OldCoeff = sysMapCoordinatesCoeff;
    auto D = std::make_unique<TRegionDef>();
    D->UID = 0;
    // UID and name together give the region file's name, 0Vale.rgn, which the file written below
    // must match.
    D->Name = "Vale";
    D->DisplayPoints.AddXYZ(200, 300, 0);
    D->Doodads.Add(std::make_unique<TDoodad>(TDoodad::Unlinked, 3, 40, 50));
    // Map takes ownership in the next step; Def only observes the region.
    Def = D.get();
    Map.Add(std::move(D));
    RegionDefs = &Map;
    Write("Regions/0Vale.rgn", "UID = 0\r\nDisplayNb = 1\r\nCoo0 = 200|300|0\r\n");
    G->MouseRegionUID = 0;
  }
  void TearDown() override {
    // RegionDefs points at this fixture's own Map, so it must be set back before that member is
    // destroyed.
    RegionDefs = OldMap;
    sysMapCoordinatesCoeff = OldCoeff;
    EditorTools::TearDown();
  }
  std::string Value(const std::string& Key) {
    TStringList L;
    EXPECT_TRUE(L.LoadFromFile(P("Regions/0Vale.rgn")));
    // Reads the file anew on each call, so it shows what is on disk and not what Def holds; "none"
    // means the key is absent.
    return TFileParser::GetValueFromList(L, Key, "none");
  }
  TMap Map;
  TMap* OldMap = nullptr;
  TRegionDef* Def = nullptr;
  int32_t OldCoeff = 100;
};

TEST_F(RegionEdits, DisplayPointsMoveAndAreWrittenAtTheFileScale) {
  sysMapCoordinatesCoeff = 100;
  G->MoveRegionCoo(0, 0x66);
  EXPECT_EQ(Def->DisplayPoints.Get(0)->X, 205);
  EXPECT_EQ(Value("Coo0"), "205|300|0");
  struct TCase {
    int32_t Key, X, Y;
  };
  // The moves add up, each starting where the last ended: Y + 5, X - 5, Y - 5, then a key that
  // moves nothing.
  for (const TCase& C : {TCase{0x62, 205, 305}, TCase{0x64, 200, 305}, TCase{0x68, 200, 300}, TCase{0x41, 200, 300}}) {
    G->MoveRegionCoo(0, C.Key);
    EXPECT_EQ(Def->DisplayPoints.Get(0)->X, C.X) << C.Key;
    EXPECT_EQ(Def->DisplayPoints.Get(0)->Y, C.Y) << C.Key;
  }
  // Another scale: the file holds what reading multiplies back to the same point.
  sysMapCoordinatesCoeff = 40;
  G->MoveRegionCoo(0, 0x66);
  // The file holds point * 100 / coefficient: 205 * 100 / 40 = 512.5, written as 512, and 300
  // gives 750. Reading back, 512 * 40 / 100 = 204.8 rounds to 205, so the point survives the
  // rounding.
  EXPECT_EQ(Value("Coo0"), "512|750|0");  // 512.5 to the even neighbour
  Def->ReloadDisplayPoints(RegionsFolder);
  EXPECT_EQ(Def->DisplayPoints.Get(0)->X, 205);
  EXPECT_EQ(Def->DisplayPoints.Get(0)->Y, 300);
  // Another point index, or no region under the mouse: nothing.
  const std::string Before = Read("Regions/0Vale.rgn");
  // The region has one point, so index 3 is out of range; below, -1 stands for no region and 7 is
  // a UID the map lacks.
  G->MoveRegionCoo(3, 0x66);
  G->MouseRegionUID = -1;
  G->MoveRegionCoo(0, 0x66);
  G->MouseRegionUID = 7;
  G->MoveRegionCoo(0, 0x66);
  EXPECT_EQ(Read("Regions/0Vale.rgn"), Before);
  EXPECT_EQ(Def->DisplayPoints.Get(0)->X, 205);
}

TEST_F(RegionEdits, DoodadsAndFacing) {
  sysMapCoordinatesCoeff = 50;
  G->MoveRegionDoodad(0, 0x62);
  // Doodads are written unscaled: at coefficient 50 the Y of 55 stays 55, where a display point
  // would become 110. The file had no such line before, so the edit adds it.
  EXPECT_EQ(Value("Doodad0"), "3|40|55");
  G->SetRegionSprFacing(6);
  EXPECT_EQ(Def->SprFacing, 6);
  EXPECT_EQ(Value("SprFacing"), "6");
  EXPECT_EQ(Value("Coo0"), "200|300|0");  // the other lines stay
}

TEST_F(RegionEdits, AMissingOrReadOnlyRegionFileChangesOnlyMemory) {
  ::chmod((Dir / "Regions" / "0Vale.rgn").c_str(), 0444);
  const std::string Before = Read("Regions/0Vale.rgn");
  G->SetRegionSprFacing(2);
  // The edit in memory holds even though the file refuses it; the log tells of the unwritten file
  // once.
  EXPECT_EQ(Def->SprFacing, 2);
  EXPECT_EQ(Read("Regions/0Vale.rgn"), Before);
  EXPECT_EQ(CountInLog("The region file is not written"), 1);
  ::chmod((Dir / "Regions" / "0Vale.rgn").c_str(), 0644);
  // A region file that is a link out of the Regions folder is not written either.
  fs::remove(Dir / "Regions" / "0Vale.rgn");
  Write("Elsewhere.rgn", "SprFacing = 1\r\n");
  fs::create_symlink(Dir / "Elsewhere.rgn", Dir / "Regions" / "0Vale.rgn");
  G->SetRegionSprFacing(3);
  EXPECT_EQ(Read("Elsewhere.rgn"), "SprFacing = 1\r\n");
  EXPECT_TRUE(fs::is_symlink(Dir / "Regions" / "0Vale.rgn"));
  fs::remove(Dir / "Regions" / "0Vale.rgn");
  // With no file at all the point still moves from 200 to 205, and the edit does not create one.
  G->MoveRegionCoo(0, 0x66);
  EXPECT_EQ(Def->DisplayPoints.Get(0)->X, 205);
  EXPECT_FALSE(fs::exists(Dir / "Regions" / "0Vale.rgn"));
}

}  // namespace
