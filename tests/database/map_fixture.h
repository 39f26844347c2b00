// Fixtures of the map tests (definition lists, terrains, doodads, region files, sea lanes, the
// sample map, the weather, the areas and the map queries): the shared test base with the
// options that the map loaders read put to their defaults and back afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "core/UFileParser.h"
#include "core/USettings.h"
#include "tests/support/TestEnv.h"

namespace maptest {

// The map's settings: no scaling of the coordinates, plain terrains, the weather tags of the
// start-up.
class TMapSettingsTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    OldCoeff = sysMapCoordinatesCoeff;
    OldAdvanced = weaAdvancedTerrains;
    sysMapCoordinatesCoeff = 100;
    weaAdvancedTerrains = false;
    for (int32_t W = 0; W < 5; ++W) {
      OldOpenTags[W] = WeatherOpenTags[W];
      OldCloseTags[W] = WeatherCloseTags[W];
    }
    USettings::SetWeatherTags();
  }
  void TearDown() override {
    sysMapCoordinatesCoeff = OldCoeff;
    weaAdvancedTerrains = OldAdvanced;
    for (int32_t W = 0; W < 5; ++W) {
      WeatherOpenTags[W] = OldOpenTags[W];
      WeatherCloseTags[W] = OldCloseTags[W];
    }
    qortest::TQorTest::TearDown();  // also puts the parser's switches back
  }

private:
  bool OldAdvanced = false;
  int32_t OldCoeff = 100;
  std::string OldOpenTags[5], OldCloseTags[5];
};

class TMapTest : public TMapSettingsTest {
protected:
  void SetUp() override {
    TMapSettingsTest::SetUp();
    // Files of a test may be rewritten under the same name between two loads.
    TFileParser::ForceReload = true;
  }
};

}  // namespace maptest
