// The host's daily movement and path-finder links on the movement
// map of the forces tests: arrivals on the day the costs give, waypoints and arrival events,
// the stacks that stay, plans made again on day 1, entering a city, and the bad paths.
#include "database/UStrucDef.h"
#include "regions/UStructures.h"
#include "tests/forces/movement_fixture.h"
#include "tests/host/mapphases_fixture.h"

namespace {

using namespace forcestest;

class MapMoveTest : public TMovementTest {
protected:
  void SetUp() override {
    TMovementTest::SetUp();
    HostLog = std::make_unique<hosttest::THostLogFile>(P("log1.txt"));
    Game = std::make_unique<hosttest::TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
  }
  void TearDown() override {
    Host.reset();
    Game.reset();
    HostLog.reset();
    TMovementTest::TearDown();
  }
  // One day of the host's map phases that move stacks: the links, then the march.
  void Day(int32_t D) {
    Host->Day = D;
    World->Host.Day = D;
    World->Host.Resolving = true;
    ASSERT_TRUE(Host->RebuildPathfindersNodes());
    ASSERT_TRUE(Host->MoveGroups());
    World->Host.Resolving = false;
  }
  TGroup* Moving(int32_t From, int32_t To, std::initializer_list<int32_t> Defs = {dFoot}) {
    TGroup* G = StackAt(Faction, From, Defs);
    EXPECT_TRUE(G->PathExists(To, true, 0, false));
    G->Editing = 1;
    G->SetEndSubSpace(To);
    G->Editing = 0;
    return G;
  }

  std::unique_ptr<hosttest::THostLogFile> HostLog;
  std::unique_ptr<hosttest::TWorldGame> Game;
  std::unique_ptr<THost> Host;
};

TEST_F(MapMoveTest, AStackArrivesOnTheDayItsCostsGiveWithWaypointsLoggedAndOneArrivalEvent) {
  // A to B is marsh (4 days for foot), B to C marsh again.
  TGroup* G = Moving(rA, rC);
  int32_t AtB = -1, AtC = -1;
  for (int32_t D = 1; D <= 12; ++D) {
    Day(D);
    if (G->StartSubSpace == rB && AtB == -1) {
      AtB = D;
      EXPECT_EQ(CountEvents(Faction, 10), 0) << "no arrival event at a waypoint";
    }
    if (G->StartSubSpace == rC && AtC == -1) AtC = D;
  }
  EXPECT_EQ(AtB, 4);
  EXPECT_EQ(AtC, 8);
  EXPECT_EQ(CountEvents(Faction, 10), 1);
  EXPECT_EQ(HostLog->Count("has reached its waypoint:"), 2);
  EXPECT_EQ(HostLog->Count("Starting MoveGroups"), 12);
  // The regions' commons follow the stack.
  const auto& Here = World->RegionCmns->Fetch(rC)->Groups;
  EXPECT_NE(std::find(Here.begin(), Here.end(), G), Here.end());
  EXPECT_TRUE(World->RegionCmns->Fetch(rA)->Groups.empty());
}

TEST_F(MapMoveTest, AWaitDelayAFinishedOrderOrAFixedUnitKeepsTheStackStillThatDay) {
  TGroup* Waiting = Moving(rD, rA);
  TGroup* Finished = Moving(rD, rA);
  TGroup* Fixed = Moving(rD, rA);
  TGroup* Free = Moving(rD, rA);
  Waiting->WaitDelay = 1;
  Finished->SkipMoveDay = 1;
  Fixed->SetUnitsFixType(1);
  // D to A crosses the bridge: 1 + 3 days.
  for (int32_t D = 1; D <= 4; ++D) Day(D);
  EXPECT_EQ(Free->StartSubSpace, rA);
  EXPECT_EQ(Waiting->StartSubSpace, rD);
  EXPECT_EQ(Fixed->StartSubSpace, rD);
  EXPECT_EQ(Finished->StartSubSpace, rD);
  EXPECT_EQ(Finished->SkipMoveDay, 0) << "the mark holds one day only";
  Day(5);
  EXPECT_EQ(Finished->StartSubSpace, rA) << "it moved from day 2 on";
  EXPECT_EQ(Waiting->StartSubSpace, rD) << "the phase does not count the delay down";
  EXPECT_EQ(Fixed->StartSubSpace, rD);
}

TEST_F(MapMoveTest, AStandingPursuerSetsOutWhileAFixedPursuerAndAStandingStackStay) {
  TGroup* Target = StackAt(Faction, rB, {dFoot});
  const int32_t TargetUnit = Target->Get(0)->UID;
  TGroup* Chaser = StackAt(Faction, rA, {dFoot});
  TGroup* Fixed = StackAt(Faction, rA, {dFoot});
  TGroup* Still = StackAt(Faction, rA, {dFoot});
  for (TGroup* G : {Chaser, Fixed}) {
    G->InterceptFactionUID = Faction->UID;
    G->InterceptUnitUID = TargetUnit;
  }
  Fixed->SetUnitsFixType(1);
  const int32_t ChaserUID = Chaser->UID;
  Day(1);
  EXPECT_TRUE(Chaser->IsMoving()) << "its target stands elsewhere: it marches there";
  EXPECT_EQ(Chaser->EndSubSpace, rB);
  // A to B is marsh: 4 days for foot.
  for (int32_t D = 2; D <= 4; ++D) Day(D);
  EXPECT_EQ(Chaser->StartSubSpace, rB);
  EXPECT_EQ(Faction->GetGroupByUID(ChaserUID, true), Chaser);
  EXPECT_EQ(Fixed->StartSubSpace, rA);
  EXPECT_FALSE(Fixed->IsMoving());
  EXPECT_EQ(Fixed->InterceptUnitUID, TargetUnit) << "a fixed pursuer keeps its target";
  EXPECT_EQ(Still->StartSubSpace, rA);
  EXPECT_FALSE(Still->IsMoving());
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(MapMoveTest, OnDayOneAnUnreachableDestinationDoesNothing) {
  TGroup* G = Moving(rA, rB);
  // The destination becomes unreachable: only the sea leads there now.
  G->Editing = 1;
  G->SetEndSubSpace(rW);
  G->Editing = 0;
  G->Path.SetFromStr("0|1|2|4|5|");
  Day(1);
  EXPECT_EQ(G->StartSubSpace, rA);
  for (const auto& U : *G) EXPECT_EQ(U->MovePoints, 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(MapMoveTest, ALandStackWithOrderOneBesideAnEmptyCityEntersIt) {
  ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
  TStrucDefStruc R;
  R.UID = 0;
  R.Kind = 2;
  R.Name = "City";
  R.IsCity = 1;
  R.InCityScape = 1;
  StrucDefs->Add(std::make_unique<TStrucDef>(R));
  TStructureStruc S;
  UStructures::MakeStructureStruc(0, Faction->UID, S);
  auto City = std::make_unique<TStructure>(nullptr, S, false);
  ASSERT_TRUE(Faction->Regions.Fetch(rA, true)->AddStruc(City));
  TGroup* G = StackAt(Faction, rA, {dFoot});
  G->SetSpecOrder(1, true, false);
  G->Entrenchment = 2;
  G->Posture = 0;
  Day(1);
  EXPECT_EQ(G->InCS, 1);
  EXPECT_EQ(G->Entrenchment, 0);
  EXPECT_EQ(G->Posture, 1);
  // With an enemy in the region it stays outside.
  Models->Get(MFoot)->IsSupport = false;  // a line unit: support-only units do not count
  TGroup* H = StackAt(Faction, rA, {dFoot});
  H->SetSpecOrder(1, true, false);
  StackAt(Foreign, rA, {dFoot});
  Day(2);
  EXPECT_EQ(H->InCS, 0);
  ModuleData().SetStrucDefs(nullptr);
}

TEST_F(MapMoveTest, APathThatLeavesTheMapIsDroppedWithAHostLogLine) {
  TGroup* G = Moving(rA, rB);
  G->Path.SetFromStr("0|99|");
  G->Editing = 1;
  G->EndSubSpace = 99;
  G->Editing = 0;
  Day(2);
  EXPECT_EQ(G->StartSubSpace, rA);
  EXPECT_GE(HostLog->Count("Group"), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(MapMoveTest, ACutLinkDropsThePathOnTheDayItFails) {
  // The bridge from D to A is cut after the orders: the faction's links no longer hold it.
  TGroup* G = Moving(rD, rA);
  G->Path.SetFromStr("3|0|");
  Host->Day = 2;
  World->Host.Day = 2;
  World->Host.Resolving = true;
  for (const auto& F : *World->Factions) F->SetPFLinks();
  Faction->ClearPFLinks();
  ASSERT_TRUE(Host->MoveGroups());
  World->Host.Resolving = false;
  EXPECT_EQ(G->StartSubSpace, rD);
  EXPECT_FALSE(G->IsMoving());
  EXPECT_EQ(HostLog->Count("Path dropped"), 1) << HostLog->Text();
}

TEST_F(MapMoveTest, LinksAreRebuiltByKindAndDay) {
  // A major faction without stacks never rebuilds; a faction of kind 2 on days 3, 6, 9 ...
  Faction->SetFactionKind(0);
  Foreign->SetFactionKind(2);
  Foreign->GetPathFinder();
  Faction->GetPathFinder();
  std::vector<int32_t> Days;
  bool MajorRebuilt = false;
  for (int32_t D = 1; D <= 9; ++D) {
    // A rebuild without stacks clears the links: the state leaves the mark.
    Foreign->PFLinkState = Faction->PFLinkState = 7;
    Host->Day = D;
    ASSERT_TRUE(Host->RebuildPathfindersNodes());
    if (Foreign->PFLinkState != 7) Days.push_back(D);
    if (Faction->PFLinkState != 7) MajorRebuilt = true;
  }
  EXPECT_EQ(Days, (std::vector<int32_t>{3, 6, 9}));
  EXPECT_FALSE(MajorRebuilt);
}

}  // namespace
