// Terrain definitions: the file's keys and sections, move and day costs, modifiers, the
// battleground terrains and the reports of the loader.
#include "database/UTerrainDef.h"
#include "map_fixture.h"

namespace {

const char* const PlainTags[5] = {"Clear", "Mud", "Snow", "Frozen", "Blizzard"};

class TerrainTest : public maptest::TMapTest {
protected:
  // A terrain file with a head and one section per weather (plain tags); Sections[w] is
  // the body of weather w, or nullptr for no section.
  void Ter(const std::string& Rel, const std::string& Head,
           std::vector<const char*> Sections = {"Ranger = 2", "Ranger = 4", "Ranger = 3",
                                                "Ranger = 3", "Ranger = 6"},
           const char* const* Tags = PlainTags) {
    std::string S = Head;
    for (size_t W = 0; W < Sections.size(); ++W) {
      if (!Sections[W]) continue;
      S += std::string("{") + Tags[W] + "}\r\n" + Sections[W] + "\r\n{/" + Tags[W] + "}\r\n";
    }
    Write("ter/" + Rel, S);
  }
  // Terrains 0 .. N-1 with the battlegrounds (beach 1, fort 2) unless told otherwise.
  void Plain(int32_t N, int32_t From = 0) {
    for (int32_t I = From; I < N; ++I) {
      std::string Flags = I == 1 ? "IsBeach = 1\r\n" : (I == 2 ? "IsFort = 1\r\n" : "");
      Ter("t" + std::to_string(I) + ".ter", "UID = " + std::to_string(I) + "\r\n" + Flags);
    }
  }
};

TEST_F(TerrainTest, SectionKeysCostsAndDefaults) {
  Plain(24);
  Ter("t0.ter", "UID = 0\r\nName = Plain\r\nKind = 0\r\nWeatherHierarchy = 2\r\n",
      {"  LitFoot = 0\r\n  Wheeled = x\r\n  ATKFire2 = 50\r\n  DefFire6 = 150\r\n"
       "  Harshness = 2\r\n  ImageName = clear.png\r\n  WeatherName = Fair plain",
       "  Ranger = -999", "Ranger = 5", "Ranger = 5", "Ranger = 5"});
  TTerrainDefs L(P("ter"));
  ASSERT_EQ(L.TerrainCount, 24);
  TTerrainDef* T = L.Get(0);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->Name, "Plain");
  EXPECT_EQ(T->WeatherHierarchy, 2);
  // Fair weather: a cost of 0 reads as one day, a missing key is impassable, a bad value is
  // MinInt and so one day too, slot 12 has no key and reads 0.
  EXPECT_EQ(T->GetDayCost(0, 1), 1);
  EXPECT_EQ(T->GetDayCost(0, 0), ImpassableCost);
  EXPECT_EQ(T->MoveCost[0][6], INT32_MIN);
  EXPECT_EQ(T->GetDayCost(0, 6), 1);
  EXPECT_EQ(T->MoveCost[0][12], 0);
  EXPECT_EQ(T->GetDayCost(0, 12), 1);
  // Mud: -999 is impassable like every missing key; slot 12 stays 0.
  EXPECT_EQ(T->MoveCost[1][0], ImpassableCost);
  for (int32_t S = 1; S < 12; ++S) EXPECT_EQ(T->MoveCost[1][S], ImpassableCost) << S;
  EXPECT_EQ(T->GetDayCost(1, 0), ImpassableCost);
  EXPECT_EQ(T->GetDayCost(1, 12), 1);
  EXPECT_EQ(T->GetDayCost(2, 0), 5);
  // Weather -1 reads nothing; a bad move type is a critical report.
  EXPECT_EQ(T->GetDayCost(-1, 1), ImpassableCost);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  EXPECT_EQ(T->GetDayCost(0, 13), ImpassableCost);
  EXPECT_EQ(CountLines({"[Critical ]", "TTerrainDef.GetDayCost", "Erroneous MoveType: 13"}), 1);
  // Defaults and the fatigue level that follows the harshness.
  EXPECT_EQ(T->GetMaxRange(0), 99);
  EXPECT_EQ(T->GetSupply(0), 3);
  EXPECT_EQ(T->GetCombatUnitsQuota(0), 230);
  EXPECT_EQ(T->GetSupportUnitsQuota(0), 120);
  EXPECT_EQ(T->GetCombatUnitsOffCost(0), 100);
  EXPECT_EQ(T->GetHarshness(0), 2);
  EXPECT_EQ(T->GetFatigueLevel(0), 2);
  EXPECT_EQ(T->GetFatigueLevel(1), 0);
  EXPECT_EQ(T->GetImageName(0), "clear.png");
  EXPECT_EQ(T->GetImageName(7), "clear.png");
  EXPECT_EQ(L.GetWeatherName(0, 0), "Fair plain");
  // Fire modifiers applied several times, halves to even; protection by a factor.
  EXPECT_EQ(T->GetATKFire(0, 2, 3), 12);
  EXPECT_EQ(T->GetATKFire(0, 2, 1), 50);
  EXPECT_EQ(T->GetATKFire(0, 2, 0), 50);
  EXPECT_EQ(T->GetDEFFire(0, 6, 2), 225);
  EXPECT_EQ(T->GetATKFire(0, 0, 2), 100);
  EXPECT_EQ(T->GetATKProt(0, 0, 5), 0);
}

TEST_F(TerrainTest, SubTypeOutsideRangeIsClampedAndReportedOnlyUnderFullDebug) {
  Plain(24);
  Ter("t3.ter", "UID = 3\r\n", {"ATKFire6 = 110\r\nATKFire0 = 90", "Ranger = 1", "Ranger = 1",
                                  "Ranger = 1", "Ranger = 1"});
  TTerrainDefs L(P("ter"));
  TTerrainDef* T = L.Get(3);
  EXPECT_EQ(T->GetATKFire(0, 9, 2), 121);
  EXPECT_EQ(T->GetATKFire(0, -4, 1), 90);
  // Large modifiers stop at the integer range.
  T->ATKFire[0][1] = 1000;
  EXPECT_EQ(T->GetATKFire(0, 1, 10), INT32_MAX);
  T->DEFProt[0][1] = 2000000000;
  EXPECT_EQ(T->GetDEFProt(0, 1, 2), INT32_MAX);
  EXPECT_EQ(T->GetDEFProt(0, 1, -2), INT32_MIN);
  EXPECT_EQ(T->GetDEFProt(0, 1, 1), 2000000000);
  EXPECT_EQ(CountLines({"Erroneous ModelSubType:"}), 0);
  FullDebug = true;
  EXPECT_EQ(T->GetATKFire(0, 9, 1), 110);
  EXPECT_EQ(CountLines({"[Error    ]", "TTerrainDef.GetATKFire", "Erroneous ModelSubType: 9"}), 1)
      << AllLog();
}

TEST_F(TerrainTest, BattlegroundsFlagsAndSkippedFiles) {
  Plain(25);
  Ter("t4.ter", "UID = 4\r\nIsBeach = 1\r\nIsFort = true\r\n");
  Ter("t9.ter", "UID = 9\r\nIsBeach = 1\r\nIsCrossing = 1\r\n");
  Ter("bad.ter", "UID = nine\r\n");
  TTerrainDefs L(P("ter"));
  EXPECT_EQ(L.TerrainCount, 25);
  ASSERT_NE(L.BeachTerrain, nullptr);
  EXPECT_EQ(L.BeachTerrain->UID, 9);
  EXPECT_FALSE(L.Get(4)->IsFort);
  EXPECT_TRUE(L.Get(9)->IsCrossing);
  EXPECT_EQ(L.FortTerrain, L.Get(2));
  EXPECT_EQ(L.CityTerrain, L.Get(23));
  EXPECT_EQ(CountLines({"[Critical ]", "TTerrainDefs.Create", "Terrain UID is not a numeric in file",
                        "bad.ter"}),
            1)
      << AllLog();
  EXPECT_EQ(Criticals(), 1);
  EXPECT_EQ(CountLines({"(Reporting)", "TTerrainDefs.Create",
                        "25  Terrains definitions loaded, out of  26  terrains files."}),
            1);
}

TEST_F(TerrainTest, TooFewTerrainsForTheCityBattleground) {
  Plain(23);
  Write("ter/t1.ter", "UID = 1\r\n");  // no beach, no section at all
  TTerrainDefs L(P("ter"));
  EXPECT_EQ(L.CityTerrain, nullptr);
  EXPECT_EQ(L.BeachTerrain, nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TTerrainDefs.Get", "Terrain UID 23 too high"}), 1) << AllLog();
  // The city and beach reports, no fort report (the log cuts the long single value).
  EXPECT_EQ(CountLines({"[Critical ]", "TTerrainDefs.Create: You must"}), 2);
  EXPECT_EQ(Criticals(), 3);
  // The terrain without sections is loaded, with one error per weather.
  EXPECT_EQ(L.Get(1)->UID, 1);
  EXPECT_EQ(CountLines({"[Error    ]", "Missing weather", "t1.ter"}), 5);
  EXPECT_EQ(L.Get(1)->GetDayCost(2, 0), 1);
  EXPECT_EQ(L.Get(-2), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "Terrain UID -2 too low"}), 1);
}

// The section tags follow "weaAdvancedTerrains".
TEST_F(TerrainTest, WeatherSectionTags) {
  const char* const Advanced[5] = {"Fair", "Mud", "Snow", "HarshWeather", "VHarshWeather"};
  for (bool On : {false, true}) {
    std::string Sub = On ? "on/" : "off/";
    Ter(Sub + "a.ter", "UID = 0\r\n", {"Ranger = 1", "Ranger = 2", "Ranger = 3", "Ranger = 4", "Ranger = 5"},
        Advanced);
    Ter(Sub + "p.ter", "UID = 1\r\n", {"Ranger = 1", "Ranger = 2", "Ranger = 3", "Ranger = 4", "Ranger = 5"},
        PlainTags);
    // A fresh run: the built-in tags, then the settings start-up's tag step, which runs
    // before any definition is loaded.
    for (int32_t W = 0; W < 5; ++W) {
      WeatherOpenTags[W] = std::string("{") + Advanced[W] + "}";
      WeatherCloseTags[W] = std::string("{/") + Advanced[W] + "}";
    }
    weaAdvancedTerrains = On;
    USettings::SetWeatherTags();
    for (int32_t W = 0; W < 5; ++W) {
      EXPECT_EQ(WeatherOpenTags[W], std::string("{") + (On ? Advanced : PlainTags)[W] + "}");
      EXPECT_EQ(WeatherCloseTags[W], std::string("{/") + (On ? Advanced : PlainTags)[W] + "}");
    }
    TTerrainDefs L(P("ter/" + Sub));
    TTerrainDef* Adv = L.Get(0);
    TTerrainDef* Pl = L.Get(1);
    for (int32_t W = 0; W < 5; ++W) {
      bool Shared = W == 1 || W == 2;  // mud and snow have the same tags in both modes
      EXPECT_EQ(Adv->GetDayCost(W, 0), (On || Shared) ? W + 1 : 1) << Sub << W;
      EXPECT_EQ(Pl->GetDayCost(W, 0), (!On || Shared) ? W + 1 : 1) << Sub << W;
    }
  }
  EXPECT_EQ(CountLines({"Missing weather", "a.ter"}), 3);
  EXPECT_EQ(CountLines({"Missing weather", "p.ter"}), 3);
}

TEST_F(TerrainTest, WeatherCategoryByUIDOrByText) {
  Plain(33);
  Ter("t9.ter", "UID = 9\r\nWeatherCategory = HighRock\r\n");
  TTerrainDefs L(P("ter"));
  const std::pair<int32_t, const char*> Fixed[] = {
      {1, "NoFreezeOcean"}, {2, "FreezeOcean"}, {3, "FreezeShallow"}, {4, "NoFreezeShallow"},
      {8, "Wilderness"},    {9, "Mountain"},    {11, "Alpine"},       {30, "Alpine"},
      {12, "Marsh"},        {13, "CoastalWaters"}, {14, "Hills"},   {15, "Wooded Hills"},
      {16, "Swamp"},        {32, "Moors"},      {0, "Other"},       {23, "Other"}};
  for (auto& [UID, Name] : Fixed) EXPECT_EQ(L.Get(UID)->GetWeatherCategory(), Name) << UID;
  weaAdvancedTerrains = true;
  EXPECT_EQ(L.Get(9)->GetWeatherCategory(), "HighRock");
  EXPECT_EQ(L.Get(1)->GetWeatherCategory(), "");
}

TEST_F(TerrainTest, AliasesInTerrainFiles) {
  Plain(24);
  TFileParser::AddAlias("SLOW", "9");
  Ter("t5.ter", "UID = 5\r\n", {"Ranger = $Slow", "Ranger = 1", "Ranger = 1", "Ranger = 1", "Ranger = 1"});
  TTerrainDefs L(P("ter"));
  EXPECT_EQ(L.Get(5)->GetDayCost(0, 0), 9);
}

}  // namespace
