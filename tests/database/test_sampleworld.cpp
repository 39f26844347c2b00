// The shipped sample module as a world to play on: one land joined across the strait, one
// body of sea under the lanes, nothing routed through the regions outside the map, faction
// homes where the factions' texts put them, orders of battle that fit their factions, a clean
// start-up, and a generator that writes the shipped map again byte for byte.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "areas_fixture.h"
#include "bench/gen/worldgen.h"
#include "core/UApplication.h"
#include "core/UGlobProcColors.h"
#include "database/UAbiDef.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/UPathFinder.h"
#include "database/UUnitDef.h"

namespace {

namespace fs = std::filesystem;
using qortest::ReadBytes;

constexpr int32_t StraitCrossing = 26;  // the crossing terrain over the strait
constexpr int32_t MoveCoastal = 10;     // the move type of coastal ships
constexpr int32_t WestTheater = 6, EastTheater = 7;

class SampleWorldTest : public areatest::TAreaTest {
protected:
  void SetUp() override {
    areatest::TAreaTest::SetUp();
    OldCached = sysCachedModels;
    sysCachedModels = false;  // no cache file may be written into the module
  }
  void TearDown() override {
    ModuleData().SetUnitDefs(nullptr);
    ModuleData().SetModels(nullptr);
    ModuleData().SetAbiDefs(nullptr);
    sysCachedModels = OldCached;
    areatest::TAreaTest::TearDown();
  }

  // The start-up order of the database: areas and map, abilities, models, unit definitions,
  // factions.
  TRegionDefs& LoadAll() {
    TRegionDefs& M = LoadSample();
    ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(GameData("Abilities")));
    ModuleData().SetModels(std::make_unique<TModels>(GameData("Models")));
    ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>(GameData("Units")));
    Factions = std::make_unique<TFactionDefs>(GameData("Factions"));
    return M;
  }

  static bool Playable(const TRegionDefs& M, int32_t R) { return M.Get(R)->Kind != 1; }
  static std::set<int32_t> Regions(const TRegionDefs& M, bool Land) {
    std::set<int32_t> S;
    for (auto& R : M)
      if (R->Kind != 1 && M.IsLand(R->UID) == Land) S.insert(R->UID);
    return S;
  }
  // Every region reached from Start through the neighbours Next gives.
  template <typename TNext>
  static std::set<int32_t> Reach(int32_t Start, TNext Next) {
    std::set<int32_t> Seen{Start};
    std::vector<int32_t> Todo{Start};
    while (!Todo.empty()) {
      int32_t R = Todo.back();
      Todo.pop_back();
      for (int32_t N : Next(R))
        if (Seen.insert(N).second) Todo.push_back(N);
    }
    return Seen;
  }
  static std::vector<int32_t> Items(const TIntList& L) {
    std::vector<int32_t> V;
    for (int32_t I = 0; I < L.Count(); ++I) V.push_back(L.GetInt(I));
    return V;
  }

  std::unique_ptr<TFactionDefs> Factions;

private:
  bool OldCached = true;
};

TEST_F(SampleWorldTest, LoadsWithoutAWarning) {
  LoadAll();
  EXPECT_EQ(Models->Count(), 36);
  EXPECT_EQ(ListUnitDefs->Count(), 50);
  EXPECT_EQ(Factions->Count(), 4);
  EXPECT_EQ(CountLines({"[Warning  ]"}), 0) << AllLog();
  EXPECT_EQ(CountLines({"[Error    ]"}), 0) << AllLog();
  EXPECT_EQ(Criticals(), 0) << AllLog();
  EXPECT_FALSE(Application.Terminated());
}

// Every land region reaches every other on foot, and only the strait crossings join the two
// land masses: without them each theater keeps its own land.
TEST_F(SampleWorldTest, LandIsOneWorldJoinedOnlyAcrossTheStrait) {
  TRegionDefs& M = LoadSample();
  const std::set<int32_t> Land = Regions(M, true);
  EXPECT_EQ(Land.size(), 42u);
  auto ByLand = [&](bool Strait) {
    return [&M, Strait](int32_t R) {
      TIntList L;
      M.GetAdjLandRegionsList(R, &L, false);
      std::vector<int32_t> V;
      for (int32_t N : Items(L))
        if (Strait || M.GetCrossingType(R, N) != StraitCrossing) V.push_back(N);
      return V;
    };
  };
  EXPECT_EQ(Reach(*Land.begin(), ByLand(true)), Land);
  for (int32_t Theater : {WestTheater, EastTheater}) {
    std::set<int32_t> Own;
    for (int32_t R : Land)
      if (M.Get(R)->GrandArea == Theater) Own.insert(R);
    ASSERT_FALSE(Own.empty());
    EXPECT_EQ(Reach(*Own.begin(), ByLand(false)), Own) << "theater " << Theater;
  }
  // Each strait crossing joins the two theaters.
  int32_t Crossings = 0;
  for (int32_t R : Land)
    for (auto& L : M.Get(R)->Links)
      if (L->Crossing == StraitCrossing) {
        ++Crossings;
        EXPECT_NE(M.Get(R)->GrandArea, M.Get(L->RegionUID)->GrandArea) << R << "-" << L->RegionUID;
      }
  EXPECT_EQ(Crossings, 6);  // three crossings, seen from both banks
}

// One body of water for every ship, also for the coastal ships that keep out of the open
// ocean; every coast touches it, and the lanes run over it, on waters a coastal trader can
// sail, from their origin to their destination.
TEST_F(SampleWorldTest, SeasAreOneBodyUnderTheLanes) {
  TRegionDefs& M = LoadSample();
  const std::set<int32_t> Sea = Regions(M, false);
  EXPECT_EQ(Sea.size(), 18u);
  for (bool UseOcean : {false, true}) {
    auto ByWater = [&M, UseOcean](int32_t R) {
      TIntList L;
      M.GetAdjWaterRegionsList(R, &L, UseOcean);
      return Items(L);
    };
    EXPECT_EQ(Reach(*Sea.begin(), ByWater), Sea) << "ocean " << UseOcean;
  }
  std::set<int32_t> Shallow;
  for (int32_t R : Sea)
    if (M.GetTerrainDef(R)->GetDayCost(0, MoveCoastal) < ImpassableCost) Shallow.insert(R);
  EXPECT_EQ(Shallow.size(), 15u);  // all but the open ocean of the northwest
  auto ByShallow = [&M, &Shallow](int32_t R) {
    std::vector<int32_t> V;
    for (auto& L : M.Get(R)->Links)
      if (Shallow.count(L->RegionUID)) V.push_back(L->RegionUID);
    return V;
  };
  EXPECT_EQ(Reach(*Shallow.begin(), ByShallow), Shallow);
  int32_t Coasts = 0;
  for (int32_t R : Regions(M, true)) {
    if (!M.IsCoastal(R)) continue;
    ++Coasts;
    TIntList L;
    M.GetAdjWaterRegionsList(R, &L, false);
    for (int32_t W : Items(L)) EXPECT_TRUE(Sea.count(W)) << R << " touches " << W;
  }
  EXPECT_GT(Coasts, 15);

  ASSERT_EQ(M.SeaLanes.Count(), 2);
  for (int32_t Lane = 0; Lane < M.SeaLanes.Count(); ++Lane) {
    SCOPED_TRACE(M.SeaLaneNames[static_cast<size_t>(Lane)]);
    const TListCoo& Pts = *M.SeaLanes.Get(Lane);
    ASSERT_GE(Pts.Count(), 2);
    // Sampled along every leg, the lane stays on waters a coastal ship can enter, and each
    // step goes to the same region or a water neighbour.
    std::vector<int32_t> Route;
    for (int32_t I = 0; I + 1 < Pts.Count(); ++I) {
      const TCoo& A = *Pts.Get(I);
      const TCoo& B = *Pts.Get(I + 1);
      for (int32_t S = 0; S <= 20; ++S) {
        int32_t R = M.RegionAtPoint(A.X + (B.X - A.X) * S / 20, A.Y + (B.Y - A.Y) * S / 20);
        ASSERT_TRUE(Shallow.count(R)) << "leg " << I << " step " << S << " over " << R;
        if (!Route.empty() && Route.back() != R) {
          TIntList L;
          M.GetAdjWaterRegionsList(Route.back(), &L, false);
          EXPECT_TRUE(L.Contains(R, false)) << Route.back() << " to " << R;
        }
        if (Route.empty() || Route.back() != R) Route.push_back(R);
      }
    }
    EXPECT_EQ(Route.front(), M.GetSeaLaneOrigin(Lane));
    EXPECT_EQ(Route.back(), M.GetSeaLaneDestination(Lane));
  }
}

// Regions outside the map have no link into it, so no foot path between two playable
// regions passes through one; every such path is found.
TEST_F(SampleWorldTest, NoPathRunsThroughTheRegionsOutsideTheMap) {
  TRegionDefs& M = LoadSample();
  int32_t Outside = 0;
  for (auto& R : M) {
    if (R->Kind != 1) continue;
    ++Outside;
    for (auto& L : R->Links) EXPECT_FALSE(Playable(M, L->RegionUID)) << R->UID << "-" << L->RegionUID;
  }
  EXPECT_EQ(Outside, 3);

  // As a faction builds it: one node per region, its links, medium foot in fair weather.
  TPathFinder PF(12.0f / 220, ImpassableCost, false);
  for (auto& R : M) {
    auto Node = std::make_unique<TPathNode>(&PF);
    Node->UID = R->UID;
    Node->X = R->XC;
    Node->Y = R->YC;
    PF.Add(Node, true);
  }
  for (auto& R : M)
    for (auto& L : R->Links) PF.FindNode(R->UID)->AddNeighborByUID(L->RegionUID, true);
  PF.OnGetCost = [&M](TPathNode* From, TPathNode* To) {
    int32_t C = M.GetTerrainDef(To->UID)->GetDayCost(0, 2);
    if (C >= ImpassableCost) return ImpassableCost;
    if (const TTerrainDef* X = M.GetCrossing(From->UID, To->UID)) C += X->GetDayCost(0, 2);
    return std::min(C, ImpassableCost);
  };
  const std::set<int32_t> Land = Regions(M, true);
  int32_t Paths = 0;
  TIntList Path;
  for (int32_t A : Land)
    for (int32_t B : Land) {
      if (A == B) continue;
      ASSERT_TRUE(PF.Find(A, B, Path, true, false)) << A << "->" << B;
      ++Paths;
      for (int32_t R : Items(Path)) ASSERT_TRUE(Land.count(R)) << A << "->" << B << " via " << R;
    }
  EXPECT_EQ(Paths, 42 * 41);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// The faction texts place Ardenia in the west, Borvia in the east and Calmaria on the
// southwestern coast; the words of each GHQ entry say the rest.
TEST_F(SampleWorldTest, HeadquartersStandWhereTheFactionsSayTheyLive) {
  TRegionDefs& M = LoadSample();
  TFactionDefs L(GameData("Factions"));
  const std::map<std::string, int32_t> Theater = {
      {"ARD", WestTheater}, {"BOR", EastTheater}, {"CAL", WestTheater}};
  int32_t GHQs = 0;
  for (int32_t F = 0; F < L.Count(); ++F) {
    const TFactionDef* D = L.Get(F);
    std::map<std::string, int32_t> ByWord;
    for (int32_t I = 0; I < D->GetGHQCount(); ++I) {
      std::string Tag, Name, Extra;
      int32_t R = -1;
      D->GetGHQ(I, Tag, Name, Extra, R);
      SCOPED_TRACE(D->FactionTag + " " + Name);
      ASSERT_TRUE(R >= 0 && R < M.Count());
      ASSERT_TRUE(Theater.count(D->FactionTag));
      EXPECT_TRUE(Playable(M, R));
      EXPECT_TRUE(M.IsLand(R));
      EXPECT_EQ(M.Get(R)->GrandArea, Theater.at(D->FactionTag)) << R;
      const std::string MidArea = Areas->Get(M.Get(R)->MidArea)->Name;
      if (Extra == "North" || Extra == "South") {
        EXPECT_EQ(MidArea.find(Extra), 0u) << MidArea;
      }
      if (Extra == "East") {
        EXPECT_EQ(M.Get(R)->GrandArea, EastTheater);
      }
      if (Extra == "Coast") {
        EXPECT_TRUE(M.IsCoastal(R)) << R;
      }
      if (D->FactionTag == "CAL") {
        EXPECT_EQ(MidArea, "Southwest Lowlands");
      }
      ByWord[Extra] = R;
      ++GHQs;
    }
    if (ByWord.count("North") && ByWord.count("South")) {
      EXPECT_LT(M.Get(ByWord["North"])->YC, M.Get(ByWord["South"])->YC) << D->FactionTag;
    }
  }
  EXPECT_EQ(GHQs, 5);
}

// Each faction has a headquarters of its own, its units wear its colour, and its naval
// leaders are ships' commanders whose units sail and lead fleets.
TEST_F(SampleWorldTest, OrdersOfBattleFitTheirFactions) {
  LoadAll();
  ASSERT_EQ(Factions->Count(), 4);
  for (int32_t F = 0; F < Factions->Count(); ++F) {
    const TFactionDef* D = Factions->Get(F);
    SCOPED_TRACE(D->FactionTag);
    uint8_t R, G, B, A, R2, G2, B2, A2;
    SplitColor(D->Color, R, G, B, A);
    SplitColor(D->MinimapColor, R2, G2, B2, A2);
    EXPECT_EQ(std::vector<int>({R, G, B}), std::vector<int>({R2, G2, B2}));
    int32_t Units = 0, HQs = 0;
    for (int32_t I = 0; I < ListUnitDefs->Count(); ++I) {
      TUnitDef* U = ListUnitDefs->Get(I);
      if (U->NationTag != D->FactionTag) continue;
      ++Units;
      EXPECT_EQ(U->Color, D->Color) << U->Name;
      if (U->HasFamily(11) || U->HasFamily(12)) ++HQs;
    }
    EXPECT_GT(Units, 5);
    EXPECT_GE(HQs, 1);
  }

  int32_t Naval = 0;
  for (int32_t I = 0; I < Models->Count(); ++I) {
    TModel* Mo = Models->Get(I);
    if (!Mo->IsLeader()) continue;
    SCOPED_TRACE(Mo->Name);
    TUnitDef* Own = ListUnitDefs->FindSingleModelDef(Mo->UID);
    // Clear (land) and Ocean: a leader moves where his forces do.
    const int32_t Home = Mo->NavalLeader ? 1 : 0, Away = Mo->NavalLeader ? 0 : 1;
    EXPECT_LT(Mo->GetDayCost(Home, 0), ImpassableCost);
    EXPECT_EQ(Mo->GetDayCost(Away, 0), ImpassableCost);
    if (Mo->NavalLeader) {
      ++Naval;
      EXPECT_FALSE(Mo->LandLeader);
      EXPECT_EQ(Mo->Domain, domNaval);
      EXPECT_EQ(Mo->Kind, 2);
      EXPECT_GE(Mo->Family, 92);
      EXPECT_LE(Mo->Family, 100);
      ASSERT_NE(Own, nullptr);
      EXPECT_EQ(Own->GetModelKind(), 2);  // a fleet unit
    } else {
      EXPECT_TRUE(Mo->LandLeader);
      EXPECT_EQ(Mo->Family, 0);
      EXPECT_EQ(Mo->Kind, 0);
    }
    if (Own) {
      EXPECT_TRUE(Own->HasFamily(Mo->Family)) << Own->Name;
    }
  }
  EXPECT_EQ(Naval, 2);
}

// A model file without template states its protection: left out, it would silently be 1.
TEST_F(SampleWorldTest, EveryModelStatesItsProtection) {
  int32_t Files = 0;
  for (const auto& E : fs::directory_iterator(GameData("Models"))) {
    if (E.path().extension() != ".mdl") continue;
    ++Files;
    std::string Text = ReadBytes(E.path());
    bool Template = Text.find("\nTemplateUID") != std::string::npos;
    bool Stated = Text.find("\nProtection =") != std::string::npos;
    EXPECT_TRUE(Template || Stated) << E.path().filename();
  }
  EXPECT_EQ(Files, 36);
}

// The map files of the module are the generator's output: writing the sample world again
// gives the same files, byte for byte, and no other region file.
TEST_F(SampleWorldTest, GeneratorWritesTheShippedMapAgain) {
  std::string Error;
  ASSERT_TRUE(GenerateWorld(P("Gen"), SampleWorldParams(), Error)) << Error;
  const fs::path Shipped = fs::path(Sample(""));
  int32_t Compared = 0;
  for (const char* Sub : {"GameData/Regions", "GameData/Terrains", "GameData/Doodads",
                          "Graphics/Doodads"}) {
    std::set<std::string> Made, Have;
    for (const auto& E : fs::directory_iterator(Dir / "Gen" / Sub)) Made.insert(E.path().filename().string());
    for (const auto& E : fs::directory_iterator(Shipped / Sub)) {
      std::string Ext = E.path().extension().string();
      if (Ext == ".rgn" || Ext == ".ter" || Ext == ".dod" || Ext == ".bmp")
        Have.insert(E.path().filename().string());
    }
    EXPECT_EQ(Made, Have) << Sub;
    for (const std::string& N : Made) {
      EXPECT_EQ(ReadBytes(Dir / "Gen" / Sub / N), ReadBytes(Shipped / Sub / N)) << Sub << "/" << N;
      ++Compared;
    }
  }
  EXPECT_EQ(ReadBytes(Dir / "Gen" / "GameData" / "Map.ini"), ReadBytes(Shipped / "GameData" / "Map.ini"));
  EXPECT_EQ(Compared, 63 + 33 + 7 + 8);
}

}  // namespace
