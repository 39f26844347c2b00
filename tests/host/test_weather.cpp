// The weather model's per-region codes, and the map's terrain and weather queries once a
// game links the region commons and the weather in.
#include "../database/map_fixture.h"
#include "database/UMap.h"
#include "database/UWorldLink.h"
#include "host/UWeather.h"
#include "platform/UStringList.h"
#include "regions/URegionCommon.h"

namespace {

// What the game simulation will provide: its region commons and its weather behind the
// map's interface.
class TGameLink : public TWorldServices {
public:
  TGameLink(const TRegionCmns& C, const TWeather& W) : FCmns(C), FWeather(W) {}
  const std::vector<int32_t>& TerrainOverrides(int32_t RegionUID) const override {
    return FCmns.Get(RegionUID)->DynTerrains;
  }
  int32_t GetWeather(int32_t RegionUID) const override { return FWeather.GetWeather(RegionUID); }

private:
  const TRegionCmns& FCmns;
  const TWeather& FWeather;
};

class WeatherTest : public maptest::TMapTest {
protected:
  void TearDown() override {
    WorldServices = nullptr;
    maptest::TMapTest::TearDown();
  }
};

TEST_F(WeatherTest, CodesPerRegion) {
  TWeather W(3);
  EXPECT_EQ(W.RegionCount(), 3);
  EXPECT_EQ(W.GetWeather(2), 0);
  W.SetWeather(1, 4);
  EXPECT_EQ(W.GetWeather(1), 4);
  W.SetWeather(3, 2);
  W.SetWeather(-1, 2);
  EXPECT_EQ(CountLines({"[Error    ]", "TWeather.SetWeather", "not a valid region UID: 3 weather ignored"}), 1)
      << AllLog();
  EXPECT_EQ(CountLines({"not a valid region UID: -1"}), 1);
  EXPECT_THROW(W.GetWeather(3), EStringListError);
}

TEST_F(WeatherTest, TerrainOverridesOfARunningGame) {
  TMap Map;
  for (int32_t I = 0; I < 3; ++I) {
    auto R = std::make_unique<TRegionDef>();
    R->UID = I;
    R->SetTerrainType(5);
    Map.Add(std::move(R));
  }
  TRegionCmns Cmns(Map);
  TWeather Weather(Map.Count());
  Cmns.Get(0)->DynTerrains = {-1, 12, -1};
  Cmns.Get(1)->DynTerrains = {-1, -1};
  // Outside a game the file's terrain stands.
  EXPECT_EQ(Map.Get(0)->GetTerrainType(), 5);
  TGameLink Link(Cmns, Weather);
  WorldServices = &Link;
  EXPECT_EQ(Map.Get(0)->GetTerrainType(), 12);
  EXPECT_EQ(Map.Get(1)->GetTerrainType(), 5);
  EXPECT_EQ(Map.Get(2)->GetTerrainType(), 5);
  EXPECT_EQ(Map.Get(0)->TerrainType, 5);  // the overrides never change the file's value
  Weather.SetWeather(2, 3);
  EXPECT_EQ(WorldServices->GetWeather(2), 3);
}

}  // namespace
