// Map queries on the sample world (answers worked out by hand from its region files: a 9 x 7
// grid, region UID = row x 9 + column, the strait in column 4) and on small hand-made maps
// for the rounding and crossing cases the sample does not hold.
#include "areas_fixture.h"

#include <random>

#include "core/UGlobProcColors.h"
#include "core/USettings.h"
#include "database/UModuleData.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

class MapQueriesTest : public areatest::TAreaTest {};

std::string Text(const TIntList& L) { return L.Serialize(); }

TEST_F(MapQueriesTest, LandWaterAndTerrain) {
  TRegionDefs& M = LoadSample();
  EXPECT_TRUE(M.IsLand(2));     // tundra
  EXPECT_TRUE(M.IsWater(13));   // coastal waters
  EXPECT_TRUE(M.IsOcean(9));    // ocean
  EXPECT_TRUE(M.IsOcean(1));    // northern ocean
  EXPECT_FALSE(M.IsOcean(13));
  EXPECT_FALSE(M.IsRiver(28));
  EXPECT_EQ(M.GetTerrainName(29), "Marsh");
  EXPECT_TRUE(M.IsNavigable(1, 0));
  EXPECT_FALSE(M.IsNavigable(1, 3));  // the northern ocean freezes
  EXPECT_TRUE(M.IsNotNavigable(1, 3));
  EXPECT_TRUE(M.IsNotNavigable(28, 0));
  EXPECT_EQ(M.GetHideBonus(23, 0), 2);  // forest
  EXPECT_EQ(M.GetTerrainColor(9, false), colOcean);
  EXPECT_EQ(M.GetTerrainColor(29, false), colMarsh);
  EXPECT_EQ(M.GetTerrainColor(2, false), colPlain);  // tundra has no colour of its own
  uint8_t R, G, B, A;
  SplitColor(M.GetTerrainColor(9, true), R, G, B, A);
  EXPECT_EQ(A, 90);
  TColor Plain = M.GetTerrainColor(9, false);
  uint8_t R2, G2, B2, A2;
  SplitColor(Plain, R2, G2, B2, A2);
  EXPECT_EQ(std::vector<int>({R, G, B}), std::vector<int>({R2, G2, B2}));
  MapBackgroundImage = "MapBack.png";
  EXPECT_EQ(M.GetTerrainTexture(5), "MapBack.png");
  MapBackgroundImage.clear();
}

// A running game's terrain overrides, region by region (none where not set).
class TOverridesWorld : public TWorldServices {
public:
  std::map<int32_t, std::vector<int32_t>> Overrides;
  const std::vector<int32_t>& TerrainOverrides(int32_t RegionUID) const override {
    auto It = Overrides.find(RegionUID);
    return It == Overrides.end() ? FNone : It->second;
  }
  int32_t GetWeather(int32_t) const override { return 0; }

private:
  std::vector<int32_t> FNone;
};

// Land or water answers as the region's terrain definition does, reports included: regions
// and terrains in range or not, outside a game and in one whose overrides change terrains
// (the last one other than -1 counts), over random maps.
TEST_F(MapQueriesTest, LandAsTheTerrainDefinitionSaysIt) {
  TRegionDefs& M = EmptyMap();
  const int32_t Terrains = TerrainDefs->Count();
  ASSERT_GT(Terrains, 3);
  std::mt19937 Rng(20261215);
  auto AnyTerrain = [&] { return std::uniform_int_distribution<int32_t>(-2, Terrains + 1)(Rng); };
  for (int32_t R = 0; R < 60; ++R) AddRegion(R < Terrains ? R : AnyTerrain());
  TOverridesWorld Game;
  for (int32_t R = 0; R < M.Count(); R += 2) {
    std::vector<int32_t>& O = Game.Overrides[R];
    for (int32_t K = std::uniform_int_distribution<int32_t>(0, 3)(Rng); K > 0; --K)
      O.push_back(Rng() % 3 == 0 ? -1 : AnyTerrain());
  }
  // The reports without their clock: from the label on.
  auto Told = [this] {
    std::vector<std::string> R = Reports();
    for (std::string& L : R) L = L.substr(std::min(L.find('['), L.find('(')));
    return R;
  };
  int32_t Land = 0, Water = 0, Reported = 0;
  for (TWorldServices* Services : {static_cast<TWorldServices*>(nullptr), static_cast<TWorldServices*>(&Game)}) {
    WorldServices = Services;
    for (int32_t R = -3; R < M.Count() + 3; ++R) {
      ClearLog();
      const TTerrainDef* T = M.GetTerrainDef(R);
      const bool Want = T && T->Kind == 0;
      const std::vector<std::string> WantReports = Told();
      ClearLog();
      EXPECT_EQ(M.IsLand(R), Want) << R << (Services ? " in a game" : "");
      EXPECT_EQ(Told(), WantReports) << R;
      (Want ? Land : Water) += 1;
      Reported += WantReports.empty() ? 0 : 1;
    }
  }
  WorldServices = nullptr;
  // The random maps held both answers, and reports.
  EXPECT_GT(Land, 20);
  EXPECT_GT(Water, 20);
  EXPECT_GT(Reported, 12);
}

TEST_F(MapQueriesTest, Neighbours) {
  TRegionDefs& M = LoadSample();
  areatest::TTestWorld World;
  WorldServices = &World;
  TIntList L;
  // Highcrag: the tundra north, a pass east, a mountain south, a river west.
  M.GetAdjLandRegionsList(11, &L, false);
  EXPECT_EQ(Text(L), "2|12|20|10|");
  EXPECT_EQ(M.CountAdjLandRegions(11, false), 4);
  // Stormspine: the strait's coastal waters east, and the jump over the strait to Eaglemount.
  M.GetAdjWaterRegionsList(12, &L, false);
  EXPECT_EQ(Text(L), "13|");
  M.GetAdjLandRegionsList(12, &L, false);
  EXPECT_EQ(Text(L), "3|21|11|14|");
  // Middlesound in the strait: coastal waters north and south.
  M.GetAdjWaterRegionsList(22, &L, true);
  EXPECT_EQ(Text(L), "13|31|");
  // Ravenwild: northern ocean north and west, which freezes in harsh weather.
  M.GetAdjWaterRegionsList(10, &L, false);
  EXPECT_EQ(Text(L), "1|9|");
  World.Weather[1] = 3;
  M.GetAdjWaterRegionsList(10, &L, false);
  EXPECT_EQ(Text(L), "9|");
  int32_t O, C, S;
  M.CountAdjWaterByKind(22, O, C, S);
  EXPECT_EQ(std::vector<int32_t>({O, C, S}), std::vector<int32_t>({0, 2, 0}));
  M.CountAdjWaterByKind(18, O, C, S);
  EXPECT_EQ(std::vector<int32_t>({O, C, S}), std::vector<int32_t>({1, 1, 0}));
  M.CountAdjWaterByKind(39, O, C, S);
  EXPECT_EQ(std::vector<int32_t>({O, C, S}), std::vector<int32_t>({0, 0, 1}));
  EXPECT_FALSE(M.IsCoastal(29));
  EXPECT_TRUE(M.IsCoastal(28));
  EXPECT_EQ(M.GetAdjWaterTerrainType(28), 13);
  EXPECT_EQ(M.GetAdjWaterTerrainType(29), -1);
  M.GetCommonRegion(28, 38, &L);
  EXPECT_EQ(Text(L), "29|37|");
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(MapQueriesTest, CrossingsAndLinks) {
  TRegionDefs& M = LoadSample();
  struct TCase {
    int32_t A, B, Crossing;
    bool Linked, No21, No26;
  } Cases[] = {
      {10, 11, 17, true, true, true},   // river
      {37, 38, 20, true, true, true},   // ford
      {32, 33, 19, true, true, true},   // bridge
      {23, 24, 18, true, true, true},   // great river
      {11, 12, 21, true, false, true},  // mountain pass
      {30, 32, 26, true, true, false},  // over the strait
      {28, 19, -1, true, true, true},   // plain border
      {28, 30, -1, false, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.A) + "-" + std::to_string(C.B));
    EXPECT_EQ(M.GetCrossingType(C.A, C.B), C.Crossing);
    EXPECT_EQ(M.GetCrossingType(C.B, C.A), C.Crossing);
    EXPECT_EQ(M.RegionAreLinked(C.A, C.B, false, false), C.Linked);
    EXPECT_EQ(M.RegionAreLinked(C.A, C.B, true, false), C.No21);
    EXPECT_EQ(M.RegionAreLinked(C.A, C.B, false, true), C.No26);
  }
  EXPECT_EQ(M.GetTransLink(30, 32), 1);
  EXPECT_EQ(M.GetTransLink(28, 29), 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  EXPECT_FALSE(M.RegionAreLinked(-1, 5, false, false));
  EXPECT_EQ(CountLines({"TRegionDefs.RegionAreLinked", "Undefined regions: start", "-1", "end:"}), 1);
  EXPECT_EQ(M.GetCrossing(5, -1), nullptr);
  EXPECT_EQ(CountLines({"TRegionDefs.GetCrossing", "Undefined regions: start"}), 1);
  EXPECT_FALSE(M.IsLand(500));
  EXPECT_EQ(CountLines({"TMap.Get", "500"}), 1);
}

TEST_F(MapQueriesTest, RegionsInRange) {
  TRegionDefs& M = LoadSample();
  TIntList L;
  M.GetRegionsInRange(28, L, 0, true, nullptr);
  EXPECT_EQ(Text(L), "28|");
  M.GetRegionsInRange(28, L, 1, true, nullptr);
  EXPECT_EQ(Text(L), "19|27|28|29|37|");
  TIntList Excl;
  Excl.AddInt(29);
  M.GetRegionsInRange(28, L, 2, true, &Excl);
  // Texts order: "10" before "18"; Cliffhold (30) lies behind the excluded Mirewater only.
  EXPECT_EQ(Text(L), "10|18|19|20|27|28|36|37|38|46|");
  // Without clearing, the old entries stay and count as starting points.
  TIntList Keep;
  Keep.AddInt(60);
  M.GetRegionsInRange(28, Keep, 0, false, nullptr);
  EXPECT_EQ(Text(Keep), "28|60|");
}

TEST_F(MapQueriesTest, TravelEstimates) {
  TRegionDefs& M = LoadSample();
  struct TCase {
    int32_t A, B, Turns;
  } Cases[] = {
      {28, 28, 0},
      {28, 29, 1},  // land, 248.5 apart: 1.29
      {28, 30, 2},  // land, 476.2: 2.48
      {36, 45, 0},  // water, 208: 0.54
      {13, 40, 1},  // water, 613.2: 1.60
      {30, 31, 1},  // mixed, 244.0: 0.85 rounds to 1
      {28, 31, 3},  // mixed, 720.2: 2.5006 rounds up
      {37, 40, 2},  // mixed, 712.1: 2.47
      {36, 28, 1},  // mixed, 336.6: 1.17
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(M.GetTravelEstimate(C.A, C.B), C.Turns) << C.A << "-" << C.B;
}

TEST_F(MapQueriesTest, TravelRoundingOnHandMadeMap) {
  EmptyMap();
  AddRegion(0, 0, 0);     // 0 land
  AddRegion(0, 191, 0);   // 1 land
  AddRegion(1, 100, 0);   // 2 water
  AddRegion(1, 432, 0);   // 3 water
  AddRegion(1, 720, 0);   // 4 water
  AddRegion(1, 0, 1);     // 5 water, 1 from region 0
  TRegionDefs& M = *GetRegionDefs();
  EXPECT_EQ(M.GetTravelEstimate(0, 1), 0);
  EXPECT_EQ(M.GetTravelEstimate(0, 2), 1);
  EXPECT_EQ(M.GetTravelEstimate(0, 3), 2);  // 1.5 to the even 2
  EXPECT_EQ(M.GetTravelEstimate(0, 4), 2);  // 2.5 to the even 2
  EXPECT_EQ(M.GetTravelEstimate(0, 5), 1);  // a mixed pair takes at least a turn
}

TEST_F(MapQueriesTest, ImpassableCrossingAndBadCrossings) {
  EmptyMap();
  for (int32_t I = 0; I < 4; ++I) AddRegion(0);
  AddRegion(1);
  // Crossing 30 is no crossing terrain; a MedFoot cost of 3000 needs a hand-made terrain.
  TerrainDefs->Get(19)->MoveCost[0][2] = ImpassableCost;
  Link(0, 1, 19);
  Link(0, 2, 30);
  Link(0, 3, 99);
  Link(0, 4, -5);
  TRegionDefs& M = *GetRegionDefs();
  TIntList L;
  M.GetAdjLandRegionsList(0, &L, false);
  EXPECT_EQ(L.Serialize(), "2|3|");
  M.GetAdjLandRegionsList(0, &L, true);
  EXPECT_EQ(L.Serialize(), "1|2|3|");
  EXPECT_EQ(M.GetCrossingType(0, 2), -1);
  EXPECT_EQ(M.GetCrossingType(0, 3), -1);
  EXPECT_EQ(CountLines({"TRegionDefs.GetCrossing", "Undefined terrain type", "99", "between regions",
                        "please check the region files for erroneous terrain type"}),
            2);  // by the land list, then here
  EXPECT_EQ(M.GetCrossing(0, 4), nullptr);
  M.GetAdjLandRegionsList(0, nullptr, false);
  EXPECT_EQ(CountLines({"TRegionDefs.GetAdjLandRegionsList", "Entry list not initialized"}), 1);
  M.GetAdjWaterRegionsList(0, nullptr, false);
  EXPECT_EQ(CountLines({"TRegionDefs.GetAdjWaterRegionsList", "Entry list not initialized"}), 1);
  M.GetCommonRegion(0, 7, &L);
  EXPECT_EQ(CountLines({"TRegionDefs.GetCommonRegion", "Unknown region", "7"}), 1);
  M.GetCommonRegion(0, 1, nullptr);
  EXPECT_EQ(CountLines({"TRegionDefs.GetCommonRegion", "Uninitialized data"}), 1);
  // Before the terrains exist a crossing names no terrain.
  ModuleData().SetTerrainDefs(nullptr);
  EXPECT_EQ(M.GetCrossing(0, 4), nullptr);
  EXPECT_EQ(M.GetCrossing(0, 1), nullptr);
}

// The crossing of a pair read the plain way: the region by the map's look-up, its first link
// to the other, then the terrain of the link's crossing.
TTerrainDef* PlainCrossing(const TRegionDefs& M, int32_t A, int32_t B) {
  if (A == -1 || B == -1) {
    Log({"TRegionDefs.GetCrossing", "Undefined regions: start", A, "end:", B}, sevCritical);
    return nullptr;
  }
  const TRegionDef* RA = M.Get(A);
  if (!RA) return nullptr;
  const TRegionLink* L = RA->Links.FindByUID(B);
  if (!L) return nullptr;
  const int32_t C = L->Crossing;
  const int32_t Last = TerrainDefs ? TerrainDefs->Count() - 1 : -1;
  if (C > Last) {
    Log({"TRegionDefs.GetCrossing", "Undefined terrain type", C, "between regions", A, "and", B,
         "please check the region files for erroneous terrain type"},
        sevCritical);
    return nullptr;
  }
  if (C == -1 || !TerrainDefs) return nullptr;
  TTerrainDef* T = TerrainDefs->Get(C);
  return T && T->IsCrossing ? T : nullptr;
}

TEST_F(MapQueriesTest, CrossingMatchesPlainReadingOnRandomMaps) {
  std::mt19937 Rng(20261215);
  int32_t Found = 0;  // pairs with a crossing terrain
  for (int32_t Round = 0; Round < 6; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    EmptyMap();
    const int32_t N = 12;
    for (int32_t I = 0; I < N; ++I) AddRegion(static_cast<int32_t>(Rng() % 20));
    TRegionDefs& M = *GetRegionDefs();
    const int32_t Terrains = TerrainDefs->Count();
    // Every kind of crossing value: none, below -1, crossing terrains and others, past the list.
    std::uniform_int_distribution<int32_t> Crossing(-3, Terrains + 2);
    for (int32_t I = 0; I < 3 * N; ++I) {
      const int32_t A = static_cast<int32_t>(Rng() % N), B = static_cast<int32_t>(Rng() % N);
      // Links may repeat a neighbour: the first one counts.
      M.Get(A)->Links.AddLink(B);
      M.Get(A)->Links.Last()->Crossing = Rng() % 3 == 0 ? -1 : Crossing(Rng);
    }
    if (Round == 5) ModuleData().SetTerrainDefs(nullptr);
    // Every pair, regions outside the map and -1 among them: the same terrains, and the same
    // reports as many times.
    std::vector<const TTerrainDef*> Plain;
    const int32_t Before = Criticals();
    for (int32_t A = -2; A <= N; ++A)
      for (int32_t B = -1; B <= N; ++B) {
        Plain.push_back(PlainCrossing(M, A, B));
        Found += Plain.back() ? 1 : 0;
      }
    const int32_t PlainReports = Criticals() - Before;
    size_t I = 0;
    for (int32_t A = -2; A <= N; ++A)
      for (int32_t B = -1; B <= N; ++B) EXPECT_EQ(M.GetCrossing(A, B), Plain[I++]) << A << "-" << B;
    EXPECT_GT(PlainReports, 0);
    EXPECT_EQ(Criticals() - Before - PlainReports, PlainReports);
  }
  EXPECT_GT(Found, 0);
}

TEST_F(MapQueriesTest, NamePrefixAndAccents) {
  TRegionDefs& M = LoadSample();
  TMixedDoubleList L;
  M.FindRegionsByNamePrefix("gREY", L);
  EXPECT_EQ(L.Keys.Serialize(), "1|20|");
  M.FindRegionsByNamePrefix("Greydeepest", L);  // longer than every name: nothing more
  EXPECT_EQ(L.Count(), 2);
  TMixedDoubleList All;
  M.FindRegionsByNamePrefix("", All);
  EXPECT_EQ(All.Count(), 63);
  EXPECT_EQ(All.Values[62], "Sunscar");

  int32_t OldLanguage = Language;
  Language = 4;
  TRegionDefs& E = EmptyMap();
  AddRegion(0)->Name = "Br\xE9sil";
  E.AttachAreas(nullptr);
  EXPECT_EQ(E.Get(0)->Name, "Bresil");
  Language = OldLanguage;
}

}  // namespace
