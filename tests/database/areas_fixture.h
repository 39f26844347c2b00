// Helpers of the area, map-query and economy tests: the sample module's terrains, areas and
// map in the globals, or a small hand-made map, and a weather stand-in for the running game.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "tests/database/map_fixture.h"
#include "tests/support/TestEnv.h"

namespace areatest {

// The weather of a running game, region by region (fair where not set).
class TTestWorld : public TWorldServices {
public:
  std::map<int32_t, int32_t> Weather;
  const std::vector<int32_t>& TerrainOverrides(int32_t) const override { return FNone; }
  int32_t GetWeather(int32_t RegionUID) const override {
    auto It = Weather.find(RegionUID);
    return It == Weather.end() ? 0 : It->second;
  }

private:
  std::vector<int32_t> FNone;
};

// The map's settings (no scaling, plain terrains) and the sample module's folders.
class TAreaTest : public maptest::TMapSettingsTest {
protected:
  void SetUp() override {
    maptest::TMapSettingsTest::SetUp();
    OldGameData = GameDataFolder;
    OldAreas = AreasFile;
    OldExt = AreasExtInfosFile;
    OldTrade = TradeFolder;
    GameDataFolder = Sample("GameData");
    AreasFile = GameDataFolder + "\\Areas.ini";
    AreasExtInfosFile = GameDataFolder + "\\AreasExtInfos.ini";
    TradeFolder = GameDataFolder;
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(GameDataFolder + "\\Terrains"));
  }
  void TearDown() override {
    WorldServices = nullptr;
    ModuleData().SetRegionDefs(nullptr);
    FreeAreasAndTheaters();
    ModuleData().SetTerrainDefs(nullptr);
    GameDataFolder = OldGameData;
    AreasFile = OldAreas;
    AreasExtInfosFile = OldExt;
    TradeFolder = OldTrade;
    maptest::TMapSettingsTest::TearDown();
  }

  // The start-up order: areas and theaters, then the map.
  TRegionDefs& LoadSample() {
    LoadAreasAndTheaters();
    ModuleData().SetRegionDefs(std::make_unique<TRegionDefs>(GameDataFolder + "\\Regions",
                                               GameDataFolder + "\\Map.ini"));
    return *GetRegionDefs();
  }

  // An empty map in the global, for hand-made regions.
  TRegionDefs& EmptyMap() {
    ModuleData().SetRegionDefs(std::make_unique<TRegionDefs>());
    return *GetRegionDefs();
  }
  // Appends region UID (= its position) with a terrain, centre and two-way links.
  TRegionDef* AddRegion(int32_t Terrain, int32_t XC = 0, int32_t YC = 0, int32_t Kind = 0) {
    TRegionDefs& M = *GetRegionDefs();
    auto R = std::make_unique<TRegionDef>();
    R->UID = M.Count();
    R->Name = "R" + std::to_string(R->UID);
    R->TerrainType = Terrain;
    R->XC = XC;
    R->YC = YC;
    R->Kind = Kind;
    TRegionDef* P = R.get();
    M.Add(std::move(R));
    return P;
  }
  void Link(int32_t A, int32_t B, int32_t Crossing = -1) {
    TRegionDefs& M = *GetRegionDefs();
    M.Get(A)->Links.AddLink(B);
    M.Get(A)->Links.FindByUID(B)->Crossing = Crossing;
    M.Get(B)->Links.AddLink(A);
    M.Get(B)->Links.FindByUID(A)->Crossing = Crossing;
  }

  // Areas from the texts of an area file and an extended file written into the test folder.
  void LoadAreas(const std::string& AreasText, const std::string& ExtText) {
    // Fresh names each time: the parser caches the last file it read.
    std::string N = std::to_string(++FileSerial);
    Write("Areas" + N + ".ini", AreasText);
    if (!ExtText.empty()) Write("AreasExtInfos" + N + ".ini", ExtText);
    ModuleData().SetAreas(std::make_unique<TAreas>(P("Areas" + N + ".ini"), P("AreasExtInfos" + N + ".ini")));
    ModuleData().SetTheaters(std::make_unique<TTheaters>());
    Theaters->Fill(*Areas);
  }

private:
  std::string OldGameData, OldAreas, OldExt, OldTrade;
  int32_t FileSerial = 0;
};

// One "{Area}" record of the area file.
inline std::string AreaRecord(const std::string& UID, const std::string& Name,
                              const std::string& Hierarchy, const std::string& List) {
  return "{Area}\r\nUID = " + UID + "\r\nName = " + Name + "\r\nHierarchy = " + Hierarchy +
         "\r\nListParams = " + List + "\r\n{/Area}\r\n";
}

}  // namespace areatest
