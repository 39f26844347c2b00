// The host's bombardment of the day and the automatic naval interception before the battles,
// on the row of regions of the forces fixtures (regions 12 and 13 at sea where a test says
// so) with a battle engine of the test's own.
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "regions/UStructures.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"

namespace {

using namespace forcestest;

constexpr int32_t sdHarbor = 3;
constexpr int32_t SubBombarding = 81, SubBombarded = 82;
constexpr int32_t NavalMove = 7;
constexpr int32_t MoveAllWater = 9;  // the move type the map asks of a navigable region

// Fights nothing: notes the regions the battle phase asked for.
class TNotedBattles : public THostBattles {
public:
  std::vector<int32_t> Regions;
  // Where the fleets stood while the battles were fought.
  std::function<void()> During;
  bool CheckBattles(int32_t RegionUID, int32_t, std::vector<TFaction*>& Factions) override {
    Regions.push_back(RegionUID);
    if (During) During();
    Factions.clear();
    return true;
  }
};

class HostBombardTest : public TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    World->Relations.AddColumn(North->UID, RelationUnset);
    World->Relations.AddColumn(South->UID, RelationUnset);
    World->Relations.SetValueByKeys(-50, North->UID, South->UID);
    North->UpdateRelationLists();
    South->UpdateRelationLists();
    AddStrucDef(sdHarbor, skHarbor, "Harbor");
    Line = AddTroopDef("Line", 3, 2);
    Walls = AddTroopDef("Garrison", 3, 30);  // strong enough to outlast a day of shelling
    TModel* Ship = AddModel("Ship of the line", 2, 4, 50);
    Ship->Range = 8;  // reaches "bmbRange"
    Ship->OffFire = Ship->DefFire = 40;
    Ship->ROF = 2;
    Ship->TQ = 5;
    Ship->IsSupport = false;
    Ship->MoveType = NavalMove;  // sails the fixture's sea, which no land move type enters
    for (int32_t W = 0; W < WeatherCount; ++W) {
      TerrainDefs->Get(tSea)->MoveCost[W][NavalMove] = 1;
      TerrainDefs->Get(tSea)->MoveCost[W][MoveAllWater] = 1;  // the sea is navigable
    }
    for (int32_t T = 0; T < TerrainDefs->Count(); ++T) {  // every terrain lets weapons fire in full
      for (auto& Row : TerrainDefs->Get(T)->ATKFire) std::fill(std::begin(Row), std::end(Row), 100);
      for (auto& Row : TerrainDefs->Get(T)->DefFire) std::fill(std::begin(Row), std::end(Row), 100);
    }
    AddDef("Squadron", {{Ship->UID, 2}});
    Fleet = ListUnitDefs->Count() - 1;
    OldIntercept = rulAutoInterceptNav;
    OldExt = rulExtFortFiring;
    OldFoW = FoWActivated;
    FoWActivated = false;
    rulExtFortFiring = false;
    HostLog = std::make_unique<hosttest::THostLogFile>(P("log1.txt"));
    Game = std::make_unique<hosttest::TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    auto E = std::make_unique<TNotedBattles>();
    Engine = E.get();
    Host->BattleEngine = std::move(E);
    ClearLog();
  }
  void TearDown() override {
    rulAutoInterceptNav = OldIntercept;
    rulExtFortFiring = OldExt;
    FoWActivated = OldFoW;
    Host.reset();
    Game.reset();
    HostLog.reset();
    TOrdersTest::TearDown();
  }
  TGroup* Stack(TFaction* F, int32_t R, int32_t Def, int32_t Posture) {
    TGroup* G = StackIn(F, R, {Def});
    G->Posture = Posture;
    World->RegionCmns->Update(R, 16);
    return G;
  }
  static int32_t CountOf(TFaction* F, int32_t SubType) {
    int32_t N = 0;
    for (int32_t I = 0; I < F->Events.Count(); ++I) N += F->Events.Get(I)->SubType == SubType ? 1 : 0;
    return N;
  }
  static const TGameEvent* LastOf(TFaction* F, int32_t SubType) {
    for (int32_t I = F->Events.Count() - 1; I >= 0; --I)
      if (F->Events.Get(I)->SubType == SubType) return F->Events.Get(I);
    return nullptr;
  }
  static int32_t HitsOf(TGroup* G) {
    int32_t N = 0;
    for (int32_t I = 0; I < G->Count(); ++I) N += G->Get(I)->GetTotalHits(false);
    return N;
  }
  // A North fleet on the bombardment order at sea (13) beside South's harbour town (12),
  // whose garrison stands inside the structure.
  void Harbour() {
    Build(South, 12, sdHarbor, 2);
    Garrison = Stack(South, 12, Walls, 1);
    Garrison->InCS = 1;
    Bombarder = Stack(North, 13, Fleet, 1);
    ASSERT_TRUE(Bombarder->SetSpecOrder(12, true, false) || Bombarder->HasSpecOrder(12));
    Bombarder->SetSpecOrder(12, true, false);
    ASSERT_TRUE(Bombarder->HasSpecOrder(12));
    ASSERT_EQ(Bombarder->GetKind(), 2);
    ASSERT_FALSE(Bombarder->IsNavalInHarbor());
    ASSERT_TRUE(Bombarder->CanEnterRegion(13, false));
    ASSERT_GE(Bombarder->GetMaxRange(), bmbRange);
    ASSERT_GT(World->RegionCmns->GetEnemyHarborLevel(North->UID, 12), 0);
    ASSERT_TRUE(Garrison->IsSeenBy(North, Garrison->GetWeather()));
  }
  std::unique_ptr<hosttest::THostLogFile> HostLog;
  std::unique_ptr<hosttest::TWorldGame> Game;
  std::unique_ptr<THost> Host;
  TNotedBattles* Engine = nullptr;
  int32_t Line = -1, Walls = -1, Fleet = -1;
  TGroup* Garrison = nullptr;
  TGroup* Bombarder = nullptr;
  bool OldIntercept = false, OldExt = false, OldFoW = false;
};

// A harbour garrison is shelled only while North attacks or defends in its region; with
// nothing of North there it is no target (and the fire rule for forts is off).
TEST_F(HostBombardTest, AHarbourGarrisonOnlyWhileTheBombardingSideFightsThere) {
  Harbour();
  struct TCase {
    int32_t Posture;  // of North's land stack in region 12; -1 none
    bool Shelled;
  };
  for (const TCase& C : {TCase{-1, false}, TCase{0, true}, TCase{1, true}}) {
    TGroup* Land = C.Posture >= 0 ? Stack(North, 12, Line, C.Posture) : nullptr;
    Bombarder->HasBombarded = 0;
    const int32_t Before = CountOf(North, SubBombarding);
    ASSERT_TRUE(Host->CheckBombardment());
    EXPECT_EQ(CountOf(North, SubBombarding) - Before, C.Shelled ? 1 : 0) << C.Posture;
    // A fleet that found no target keeps its mark clear for a later day.
    EXPECT_EQ(Bombarder->HasBombarded != 0, C.Shelled) << C.Posture;
    if (Land) {
      North->Regions.Fetch(12, true)->DetachGroup(Land, false);
      World->RegionCmns->Update(12, 16);
    }
  }
  EXPECT_EQ(HostLog->Count("Starting CheckBombardment"), 3);
  EXPECT_EQ(HostLog->Count("Ending CheckBombardment"), 3);
}

TEST_F(HostBombardTest, AFleetFiresOnceABombardmentTurnAndTakesNoFireFromAGarrisonWithoutGuns) {
  Harbour();
  Stack(North, 12, Line, 0);
  const int32_t FleetHits = HitsOf(Bombarder);
  ASSERT_TRUE(Host->CheckBombardment());
  ASSERT_EQ(CountOf(North, SubBombarding), 1);
  ASSERT_EQ(CountOf(South, SubBombarded), 1);
  const TGameEvent* M = LastOf(North, SubBombarding);
  EXPECT_EQ(M->RegionUID, 12);
  EXPECT_EQ(M->Value3, 0);  // the garrison has no counter-fire value: no hits on the fleet
  EXPECT_EQ(HitsOf(Bombarder), FleetHits);
  EXPECT_EQ(LastOf(South, SubBombarded)->Value3, 0);
  EXPECT_NE(Bombarder->HasBombarded, 0);
  // The next day of the same bombardment turn the fleet holds its fire.
  ASSERT_TRUE(Host->CheckBombardment());
  EXPECT_EQ(CountOf(North, SubBombarding), 1);
  EXPECT_EQ(CountOf(South, SubBombarded), 1);
}

TEST_F(HostBombardTest, ABlockedNeighbourIsNeverTargeted) {
  Harbour();
  Stack(North, 12, Line, 0);
  World->RegionCmns->Get(12)->BlockState = 1;
  ASSERT_TRUE(Host->CheckBombardment());
  EXPECT_EQ(CountOf(North, SubBombarding), 0);
  EXPECT_EQ(CountOf(South, SubBombarded), 0);
  EXPECT_EQ(Bombarder->HasBombarded, 0);
}

// ---- automatic naval interception ----

class HostInterceptTest : public HostBombardTest {
protected:
  void SetUp() override {
    HostBombardTest::SetUp();
    SetTerrain(12, tSea);  // two seas side by side: 12 and 13
    rulAutoInterceptNav = true;
  }
  TGroup* Patrol(TFaction* F, int32_t R) {
    TGroup* G = Stack(F, R, Fleet, 1);
    G->SetSpecOrder(32, true, false);
    EXPECT_TRUE(G->HasSpecOrder(32));
    EXPECT_TRUE(G->IsActivated());
    EXPECT_GT(G->CountCombatUnits(), 0);
    EXPECT_TRUE(G->CanUseSpecOrder(32));
    EXPECT_TRUE(GetRegionDefs()->IsNavigable(R, 0));
    return G;
  }
};

TEST_F(HostInterceptTest, APatrolWithAnEnemyInItsOwnSeaFightsThere) {
  TGroup* I = Patrol(North, 13);
  Stack(South, 13, Fleet, 1);
  Stack(South, 12, Fleet, 1);  // another enemy next door it does not go after
  ASSERT_TRUE(Host->CheckBattle());
  EXPECT_EQ(I->StartSubSpace, 13);
  EXPECT_EQ(Engine->Regions, (std::vector<int32_t>{13}));
  EXPECT_TRUE(Host->FInterceptOrigins.empty());
}

TEST_F(HostInterceptTest, TheInterceptorFightsNextDoorAndComesHomeAsItWas) {
  TGroup* I = Patrol(North, 13);
  TGroup* T = Patrol(South, 12);  // a patrolling target is met for sure
  T->HideCache = 0;  // a fleet in plain sight: North's nil detection sees it
  ASSERT_TRUE(T->IsSeenBy(North, T->GetWeather()));
  ASSERT_FALSE(North->IsCrossingBlocked(13, 12));
  I->InCS = 1;
  I->Entrenchment = 2;
  I->Posture = 1;
  I->Editing = 1;
  I->Path.Clear();
  I->Path.AddInt(13);
  I->Path.AddInt(12);
  I->Path.AddInt(11);
  I->SetEndSubSpace(11);
  I->SetEndPosX(40);
  I->SetEndPosY(50);
  I->Editing = 0;
  const int32_t Dest = I->EndSubSpace;
  int32_t FoughtAt = -1;
  Engine->During = [&] { FoughtAt = I->StartSubSpace; };
  ASSERT_TRUE(Host->CheckBattle());
  EXPECT_EQ(Engine->Regions, (std::vector<int32_t>{12}));
  EXPECT_EQ(FoughtAt, 12);
  // Home again: outside any structure, entrenchment 0, its posture, path and destination,
  // and no longer patrolling.
  EXPECT_EQ(I->StartSubSpace, 13);
  EXPECT_EQ(I->InCS, 0);
  EXPECT_EQ(I->Entrenchment, 0);
  EXPECT_EQ(I->Posture, 1);
  ASSERT_EQ(I->Path.Count(), 3);
  EXPECT_EQ(I->Path.GetInt(2), 11);
  EXPECT_EQ(I->EndSubSpace, Dest);
  EXPECT_EQ(I->EndPosX, 40);
  EXPECT_EQ(I->EndPosY, 50);
  EXPECT_FALSE(I->HasSpecOrder(32));
  bool AtHome = false;
  for (TGroup* G : World->RegionCmns->Get(13)->Groups) AtHome = AtHome || G == I;
  EXPECT_TRUE(AtHome);
  for (TGroup* G : World->RegionCmns->Get(12)->Groups) EXPECT_NE(G, I);
  EXPECT_TRUE(Host->FInterceptOrigins.empty());
}

}  // namespace
