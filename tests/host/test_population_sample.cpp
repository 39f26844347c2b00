// The population phases on the shipped sample game: its turn, in the full social mode and on a
// turn of the phases' frequency, moves people between classes, changes militancy,
// contentment and education and grows the capital's city, says so in the host log, and the
// new host file holds the changes.
#include <filesystem>

#include "control/UGameSim.h"
#include "factions/UFaction.h"
#include "core/USettings.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/host/sample_host_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string PopulationModule = std::string(QOR_SOURCE_DIR) + "/data/MXB/";

class PopulationSampleTest : public hosttest::TSampleHostTest {
protected:
  void SetUp() override {
    TSampleHostTest::SetUp();
    for (const auto& E : fs::directory_iterator(PopulationModule + "Saves"))
      if (E.path().extension() == ".ord") fs::copy_file(E.path(), GameDir / E.path().filename());
  }
};

TEST_F(PopulationSampleTest, TheShippedTurnMovesThePeopleAndTheNewHostFileHoldsIt) {
  Load();
  ASSERT_EQ(rulSocialMode, 2);
  // The human seat's capital, whose people call for a larger city.
  TFaction* Ardenia = GameSim->Factions->GetFactionByFactionTag("ARD", false);
  ASSERT_NE(Ardenia, nullptr);
  ASSERT_GT(Ardenia->Capitals.Count(), 0);
  const int32_t Home = Ardenia->Capitals.Keys.GetInt(0);
  TRegionCmn* Capital = GameSim->RegionCmns->Get(Home);
  const int32_t Education = Capital->PopEducation;
  const int32_t Level = GameSim->RegionCmns->GetCityLevel(Home);
  ASSERT_GT(Level, 0);
  const int32_t Total = Capital->GetPopTotal();
  THostedGameSim Hosted(*GameSim);
  THost H(Hosted);
  bool Ok = H.LoadAndPreHost();
  for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
  ASSERT_TRUE(Ok && !H.Aborted) << AllLog();
  FlushChannel(1);
  const std::string Log1 = qortest::ReadBytes(Dir / "log1.txt");
  auto Count = [&](const std::string& Needle) {
    int32_t N = 0;
    for (size_t At = Log1.find(Needle); At != std::string::npos; At = Log1.find(Needle, At + 1)) ++N;
    return N;
  };
  for (const char* Phase : {"CheckCityDynamic", "CheckPopulationDynamic", "CheckPopMilitantism", "CheckPopContentment",
                            "CheckPopContentmentEffects", "CheckPopEducation", "CheckPopEthnicsAndReligions"})
    EXPECT_GE(Count(std::string("Starting ") + Phase), 1) << Phase;
  EXPECT_GE(Count("Population Variation in region"), 1);
  EXPECT_GE(Count("Social Class change in"), 1);
  EXPECT_GE(Count("has gained a level and is now level"), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // The new host file: the capital's city one level larger, its people more and better taught.
  ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
  TRegionCmn* After = GameSim->RegionCmns->Get(Home);
  EXPECT_EQ(GameSim->RegionCmns->GetCityLevel(Home), Level + 1);
  EXPECT_GT(After->PopEducation, Education);
  EXPECT_NE(After->GetPopTotal(), Total);
}

}  // namespace
