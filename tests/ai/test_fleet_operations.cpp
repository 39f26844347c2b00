// The fleet operations of a theater, the docking harbour of a fleet and its naval superiority
// chance, on Calmaria's ships of the sample world.
#include <random>
#include <set>
#include <vector>

#include "ai/UAIDocking.h"
#include "ai/UAIPickers.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "forces/UAIAgenda.h"
#include "tests/ai/fleets_fixture.h"

namespace {

std::set<int32_t> KindsOf(const TGroup& G) {
  std::set<int32_t> K;
  for (int32_t I = 0; I < G.Agendas.Count(); ++I) K.insert(G.Agendas.Get(I)->Kind);
  return K;
}

TEST(NavalSuperiority, ChanceFromWeightedCombatAndSupportUnits) {
  // As many support as combat units: never above 0.
  for (int32_t N = 0; N <= 6; ++N) EXPECT_LE(TAIEngine::NavalSuperiorityChance(N, N, 3.0), 0) << N;
  EXPECT_EQ(TAIEngine::NavalSuperiorityChance(5, 0, 2.0), 70);
  EXPECT_EQ(TAIEngine::NavalSuperiorityChance(8, 0, 1.0), 90);
  EXPECT_EQ(TAIEngine::NavalSuperiorityChance(1, 0, 4.0), 20);  // Min(S, R(10 x ratio))
}

class FleetOperationsTest : public aitest::TCoastalTheaterTest {
protected:
  void SetUp() override {
    TCoastalTheaterTest::SetUp();
    if (HasFatalFailure()) return;
    Port->GetHarbor()->Level = 2;
  }
};

TEST_F(FleetOperationsTest, NoNavalPowerInTheCoreIsSilent) {
  TGroup* Fleet = Stack(CoastHarbour, {Frigates});
  Theater->CoreOwnPowNav = 0;
  EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
  EXPECT_EQ(Lines("AssignFleetsOperations"), 0);
  EXPECT_EQ(Fleet->Agendas.Count(), 0);
}

TEST_F(FleetOperationsTest, AnAmphibiousFleetOnlyRefitsOrRepairs) {
  TGroup* Fleet = Stack(CoastHarbour, {Frigates, Transports});
  Engine->AddFleetAgenda(*Fleet, 35, *Cal->Regions.Fetch(CoastHarbour, true), 100, 100);
  EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
  EXPECT_EQ(Lines("Start of AssignFleetsOperations (_AFO_)"), 1);
  EXPECT_EQ(Lines("Ended AssignFleetsOperations"), 1);
  for (int32_t K : KindsOf(*Fleet)) EXPECT_TRUE(K == 35 || K == 3) << K;
}

TEST_F(FleetOperationsTest, TheFleetsOfTheCoreAreVisitedWithoutFailure) {
  Stack(CoastHarbour, {Frigates});
  Stack(CoastHarbour, {Merchants, Merchants});
  Stack(CoastHarbour, {Transports, Frigates, Frigates});
  EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
  EXPECT_EQ(Lines("Ended AssignFleetsOperations"), 1);
  EXPECT_EQ(Count(HostLogText(), "Exception caught:"), 0) << HostLogText();
}

TEST_F(FleetOperationsTest, TheStagingPortDocksAFleetWithinReach) {
  const int32_t Turn = GameSim->TurnNumber;
  TGroup* Fleet = Stack(CoastHarbour, {Frigates});
  Theater->StagingEnabled = true;
  Theater->NavalGatheringRegion = Port;
  // Staging near and a local ratio below 2.0: the fleet does not gather where it is, but the
  // staging port within path cost 60 takes it.
  Port->AILocalRatio = 1.0;
  EXPECT_EQ(Engine->PickDockingRegion(*Fleet, false, true), Port);
  Engine->AssignDocking(*Cal, *Theater, *Fleet);
  // Without free transport capacity it is a plain docking of two turns, no Prep. Amphibious.
  ASSERT_EQ(Fleet->Agendas.Count(), 1) << AILogText();
  const TAIAgenda* Dock = Fleet->Agendas.Get(0);
  EXPECT_TRUE(Dock->Kind == 21 || Dock->Kind == 22) << Dock->Kind;
  EXPECT_EQ(Dock->TargetRegion, CoastHarbour);
  EXPECT_EQ(Dock->EndTurn, Turn + 2);
  // A fleet with a Transport agenda gets no docking agenda.
  Fleet->Agendas.Clear();
  Engine->AddFleetAgenda(*Fleet, 4, *Port, 50, 100);
  Engine->AssignDocking(*Cal, *Theater, *Fleet);
  EXPECT_EQ(Fleet->Agendas.Count(), 1);
}

TEST_F(FleetOperationsTest, ADamagedFleetIsMendedOnlyInAHarbourOfLevelThree) {
  TStructure* H = Port->GetHarbor();
  ASSERT_TRUE(H && H->GetStrucDef());
  TStrucDef* Def = const_cast<TStrucDef*>(H->GetStrucDef());
  const int32_t OldMin = Def->RplMinLevel;
  Def->RplMinLevel = 1;
  TGroup* Fleet = Stack(CoastHarbour, {Frigates}, 40);
  ASSERT_LT(Fleet->GetAvgHealthPerc(false), 50);
  ASSERT_GE(Fleet->GetMinSupplyAutonomy(), 2.0);
  EXPECT_NE(Engine->PickDockingRegion(*Fleet, true, false), Port);
  H->Level = 3;
  EXPECT_EQ(Engine->PickDockingRegion(*Fleet, true, false), Port);
  Def->RplMinLevel = OldMin;
}

TEST_F(FleetOperationsTest, ARefitWhereTheFleetLiesWeighsItsSupplyOnlyWhenItRunsShort) {
  const int32_t SavedSupply = rulSupply;
  rulSupply = 2;
  TRegionCmn* C = GameSim->RegionCmns->Fetch(CoastHarbour);
  ASSERT_TRUE(C);
  // A harbour with no stock to spare: fit for a sound fleet only.
  const int32_t SavedStock = C->SupplyStock;
  C->SupplyStock = -1000000;
  TGroup* Fleet = Stack(CoastHarbour, {Frigates, Frigates});
  ASSERT_GE(Fleet->GetMinSupplyAutonomy(), 2.0);
  ASSERT_GE(Fleet->GetAvgHealthPerc(false), 50);
  EXPECT_EQ(Engine->PickDockingRegion(*Fleet, true, false), Port);
  for (int32_t Type = 0; Type < 3; ++Type) Fleet->TakeSupplyPoints(Type, 1000000, false);
  ASSERT_LT(Fleet->GetMinSupplyAutonomy(), 2.0);
  EXPECT_NE(Engine->PickDockingRegion(*Fleet, true, false), Port);
  C->SupplyStock = SavedStock;
  rulSupply = SavedSupply;
}

// A fleet neither repairing nor gathering, with no staging port near, docks in the first harbour a
// pick gives among the neighbour theaters' own harbours, as the plain reading finds it: each
// neighbour asked three times with no region tried.
TEST_F(FleetOperationsTest, AFleetWithNoStagingNearDocksWhereTheNeighbourPicksLead) {
  TGroup* Fleet = Stack(CoastHarbour, {Frigates});
  TArea* Th = Fleet->GetAITheater();
  ASSERT_TRUE(Th);
  for (int32_t I = 0; I < Cal->AITheaters.Count(); ++I) Cal->AITheaters.Get(I)->StagingEnabled = false;
  Th->StagingEnabled = false;
  const TRegionDefs* Map = GetRegionDefs();
  // The land regions of the neighbours, each with a harbour, in the neighbours' order.
  std::vector<TArea*> Neighbours;
  std::vector<int32_t> Coast;
  for (TArea* N : Th->NeighbourAreas) {
    if (!N || N == Th) continue;
    Neighbours.push_back(N);
    for (int32_t I = 0; I < N->Count(); ++I) {
      const int32_t R = N->GetInt(I);
      if (!Map->IsLand(R) || R == CoastHarbour || Cal->Regions.Fetch(R, true) == nullptr) continue;
      if (!Cal->Regions.Fetch(R, true)->GetHarbor()) ASSERT_TRUE(AddStructure(R, Harbour, 2)) << R;
      Coast.push_back(R);
    }
  }
  ASSERT_GE(Neighbours.size(), 2u);
  ASSERT_FALSE(Coast.empty());
  auto Plain = [&]() -> TRegion* {
    const TIntList Tried;
    for (TArea* N : Neighbours) {
      TIntList Own;
      aidock::OwnHarbourRegions(*Cal, *N, Own);
      for (int32_t K = 0; K < 3; ++K)
        if (TRegion* R = Engine->PickRegion(*Cal, Own, Fleet, aipick::rpcOwnHarbor + aipick::rpcTravel, &Tried)) return R;
    }
    return nullptr;
  };
  std::mt19937 Rng(81);
  int32_t Found = 0, Empty = 0;
  for (int32_t Trial = 0; Trial < 24; ++Trial) {
    // No harbour of its own, one, a few or all, by random weights; some trials only the last
    // neighbour's.
    for (const int32_t R : Coast) {
      TRegion* V = Cal->Regions.Fetch(R, true);
      const bool Last = Neighbours.back()->HasRegion(R);
      const bool Own = Trial % 6 == 0 ? false : Trial % 6 == 1 ? Last : Rng() % 3 == 0;
      V->AIOwnHarbor = Own ? 1 + static_cast<int32_t>(Rng() % 5) : 0;
    }
    Fleet->PathCosts.Clear();
    TRegion* Expected = Plain();
    TRegion* Got = Engine->PickDockingRegion(*Fleet, false, false);
    EXPECT_EQ(Got, Expected) << "trial " << Trial << " got " << (Got ? Got->UID : -1) << " expected "
                             << (Expected ? Expected->UID : -1);
    (Expected ? Found : Empty) += 1;
  }
  // Both endings were seen.
  EXPECT_GT(Found, 0);
  EXPECT_GT(Empty, 0);
}

}  // namespace
