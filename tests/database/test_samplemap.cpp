// The shipped sample module's map: it loads cleanly, in the start-up order, and holds what
// the later subsystems rely on (fixed terrain UIDs, two land masses across a strait, rivers
// as crossings, regions outside the map, doodads, two sea lanes).
#include <set>

#include "core/UGlobVar.h"
#include "database/UDoodad.h"
#include "database/UMap.h"
#include "database/UMapLoad.h"
#include "database/UModuleData.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "map_fixture.h"

namespace {

class SampleMapTest : public maptest::TMapTest {
protected:
  void SetUp() override {
    maptest::TMapTest::SetUp();
    OldTerrains = TerrainsFolder;
    OldDoodads = DoodadsFolder;
    OldRegions = RegionsFolder;
    OldGameData = GameDataFolder;
    std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB";
    GameDataFolder = Module + "\\GameData";
    TerrainsFolder = GameDataFolder + "\\Terrains";
    DoodadsFolder = GameDataFolder + "\\Doodads";
    RegionsFolder = GameDataFolder + "\\Regions";
    Graphics = Module + "\\Graphics";
  }
  void TearDown() override {
    FreeMapData();
    MediaImages = nullptr;
    TerrainsFolder = OldTerrains;
    DoodadsFolder = OldDoodads;
    RegionsFolder = OldRegions;
    GameDataFolder = OldGameData;
    maptest::TMapTest::TearDown();
  }
  // The map alone (regions and sea lanes), without the areas of the map queries.
  void LoadMap() { ModuleData().SetRegionDefs(std::make_unique<TMap>(RegionsFolder)); }
  std::string Graphics;

private:
  std::string OldTerrains, OldDoodads, OldRegions, OldGameData;
};

// The background-hosting pass: terrains, then regions and map, without doodad definitions
// or media library.
TEST_F(SampleMapTest, HostPassLoadsCleanly) {
  LoadTerrainDefinitions();
  LoadMap();
  EXPECT_EQ(CountLines({"(Reporting)", "TTerrainDefs.Create",
                        "33  Terrains definitions loaded, out of  33  terrains files."}),
            1)
      << AllLog();
  EXPECT_EQ(CountLines({"(Reporting)", "TListRegionDefs.Create", "63  Regions definitions loaded."}), 1);
  EXPECT_EQ(CountLines({"[Critical ]"}), 0) << AllLog();
  EXPECT_EQ(CountLines({"[Error    ]"}), 0) << AllLog();
  EXPECT_EQ(CountLines({"[Warning  ]"}), 0) << AllLog();
  // Nothing but the two summaries: no corrected value in the sample's files.
  EXPECT_EQ(CountLines({"TListRegionDefs.Create"}), 1) << AllLog();
  EXPECT_EQ(CountLines({"TTerrainDefs.Create"}), 1) << AllLog();
  ASSERT_TRUE(RegionDefs);
  EXPECT_TRUE(RegionDefs->CheckSequence());
  EXPECT_EQ(RegionDefs->SeaLanes.Count(), 2);
}

TEST_F(SampleMapTest, TerrainSet) {
  LoadTerrainDefinitions();
  TTerrainDefs& T = *TerrainDefs;
  ASSERT_EQ(T.TerrainCount, 33);
  // Sorted by UID: the terrain list makes no sequence check, yet every lookup takes the UID
  // as the position.
  for (int32_t I = 0; I < T.TerrainCount; ++I) EXPECT_EQ(T.Get(I)->UID, I);
  for (int32_t Water : {1, 2, 3, 4, 13}) EXPECT_NE(T.Get(Water)->Kind, 0) << Water;
  for (int32_t Crossing : {17, 18, 19, 20, 21, 26, 29}) EXPECT_TRUE(T.Get(Crossing)->IsCrossing) << Crossing;
  EXPECT_EQ(T.BeachTerrain, T.Get(22));
  EXPECT_EQ(T.FortTerrain, T.Get(24));
  EXPECT_EQ(T.CityTerrain, T.Get(23));
  // Move types by weather: 6 wheeled, 7 ocean, 10 coastal.
  EXPECT_EQ(T.Get(0)->GetDayCost(0, 6), 4);
  EXPECT_EQ(T.Get(0)->GetDayCost(1, 6), 12);
  EXPECT_EQ(T.Get(9)->GetDayCost(4, 6), ImpassableCost);
  EXPECT_EQ(T.Get(9)->GetDayCost(0, 7), ImpassableCost);
  EXPECT_EQ(T.Get(1)->GetDayCost(0, 0), ImpassableCost);
  EXPECT_EQ(T.Get(1)->GetDayCost(0, 7), 1);
  EXPECT_EQ(T.Get(2)->GetDayCost(3, 7), ImpassableCost);  // the northern ocean freezes
  EXPECT_EQ(T.Get(1)->GetDayCost(3, 7), 2);
  EXPECT_EQ(T.Get(21)->GetDayCost(2, 1), ImpassableCost);  // the pass closes in snow
  EXPECT_EQ(T.Get(13)->GetDayCost(0, 10), 1);
  EXPECT_EQ(T.Get(5)->GetDayCost(0, 12), 1);
  EXPECT_EQ(T.Get(9)->GetWeatherCategory(), "Mountain");
  EXPECT_EQ(T.Get(9)->GetFatigueLevel(2), 2);
  EXPECT_EQ(T.Get(9)->GetFatigueLevel(0), 0);
}

TEST_F(SampleMapTest, WorldShape) {
  LoadDoodadDefinitions();
  TFolderImageSizes Images(Graphics);
  MediaImages = &Images;
  LoadMap();
  EXPECT_EQ(CountLines({"(Reporting)", "TDoodadDefs.Create", "7  doodads definitions loaded, out of  7  files."}),
            1)
      << AllLog();
  EXPECT_EQ(CountLines({"[Critical ]"}), 0) << AllLog();
  TMap& M = *RegionDefs;
  int32_t Land = 0, Sea = 0, Outside = 0, Doodads = 0, Widened = 0;
  std::set<int32_t> Crossings;
  for (auto& R : M) {
    if (R->Kind == 1) ++Outside;
    else if (R->TerrainType == 1 || R->TerrainType == 2 || R->TerrainType == 3 ||
             R->TerrainType == 4 || R->TerrainType == 13) ++Sea;
    else ++Land;
    Doodads += R->Doodads.Count();
    for (auto& D : R->Doodads) EXPECT_NE(D->Definition, nullptr);
    if (R->BoundsMaxX > R->PolyMaxX || R->BoundsMaxY > R->PolyMaxY) ++Widened;
    // Every centre lies in its own outline, and every link is answered by the neighbour.
    EXPECT_EQ(M.RegionAtPoint(R->XC, R->YC), R->UID) << R->Name;
    for (auto& L : R->Links) {
      TRegionDef* Other = M.Get(L->RegionUID);
      ASSERT_NE(Other, nullptr);
      TRegionLink* Back = Other->Links.FindByUID(R->UID);
      ASSERT_NE(Back, nullptr) << R->UID << "-" << L->RegionUID;
      EXPECT_EQ(Back->Crossing, L->Crossing);
      if (L->Crossing >= 0) Crossings.insert(L->Crossing);
    }
  }
  EXPECT_EQ(Land, 42);
  EXPECT_EQ(Sea, 18);
  EXPECT_EQ(Outside, 3);
  EXPECT_GT(Doodads, 10);
  EXPECT_GT(Widened, 0);
  EXPECT_EQ(Crossings, (std::set<int32_t>{17, 18, 19, 20, 21, 26}));
  // The strait: its sea region blocks, a crossing and a transport link span it.
  TRegionDef* Strait = M.Get(31);
  EXPECT_EQ(Strait->Name, "Fangstrait");
  EXPECT_EQ(Strait->StraitBlock, 1);
  EXPECT_EQ(Strait->AdjacencyList.Serialize(), "22|32|40|30|-1|22|");
  EXPECT_EQ(Strait->Links.Count(), 4);
  EXPECT_EQ(M.Get(30)->Links.FindByUID(32)->Crossing, 26);
  EXPECT_EQ(M.Get(30)->TransLinks.GetValue(32), 1);
  // The lanes run from water to water.
  for (int32_t Lane = 0; Lane < 2; ++Lane) {
    for (int32_t End : {M.GetSeaLaneOrigin(Lane), M.GetSeaLaneDestination(Lane)}) {
      ASSERT_GE(End, 0);
      int32_t T = M.Get(End)->TerrainType;
      EXPECT_TRUE(T == 1 || T == 2 || T == 3 || T == 4 || T == 13) << End;
    }
  }
  EXPECT_EQ(M.SeaLaneNames[1], "Strait Run");
}

}  // namespace
