// Naval superiority and docking of a single fleet of Calmaria's home harbour: when the chance
// needs no roll, which waters are never chosen, and how long a docking lasts.
#include <string>
#include <vector>

#include "database/URegionDefs.h"
#include "forces/UAIAgenda.h"
#include "tests/ai/fleets_fixture.h"

namespace {

constexpr int32_t SuperiorityKind = 5, DockingKind = 21, PrepAmphibiousKind = 34;

class SuperiorityDockingTest : public aitest::TCoastalTheaterTest {
protected:
  void SetUp() override {
    TCoastalTheaterTest::SetUp();
    if (HasFatalFailure()) return;
    // One frigate weighs one combat unit.
    ListUnitDefs->Get(Frigates)->CmdCost = 1;
  }
  TGroup* Squadron(int32_t N) { return Stack(CoastHarbour, std::vector<int32_t>(static_cast<size_t>(N), Frigates)); }
  int32_t ChanceOf(TGroup& Fleet, const TArea& T) const {
    return TAIEngine::NavalSuperiorityChance(Fleet.CountCombatUnits(true), Fleet.CountSupportUnits(true), T.NavRatio);
  }
};

TEST_F(SuperiorityDockingTest, AChanceOf75NeedsNoRollOnlyWhileALandingIsPlanned) {
  // Chance = 10 x combat + Min(10 x combat, Round(10 x ratio)): at a ratio of 1.5, six frigates
  // give 75, five give 65.
  Theater->NavRatio = 1.5;
  struct TCase {
    int32_t Ships;
    bool Planned, Auto;
  };
  for (const TCase& C : {TCase{6, true, true}, TCase{5, true, false}, TCase{6, false, false}}) {
    SCOPED_TRACE(std::to_string(C.Ships) + (C.Planned ? " planned" : ""));
    Engine->StagingRegions.clear();
    if (C.Planned) Engine->StagingRegions.push_back(Port);
    TGroup* Fleet = Squadron(C.Ships);
    ASSERT_EQ(ChanceOf(*Fleet, *Theater), C.Ships == 6 ? 75 : 65);
    const size_t At = AILogText().size();
    Engine->AssignNavalSuperiority(*Cal, *Theater, *Fleet);
    const std::string Log = AILogText().substr(At);
    EXPECT_EQ(Log.find("Auto success as amphib is planned and Probability was") != std::string::npos, C.Auto) << Log;
    ASSERT_TRUE(Cal->KillGroup(Fleet, false));
  }
}

TEST_F(SuperiorityDockingTest, AWaterStrongerThanTheFleetIsNeverChosen) {
  TIntList Near;
  GetRegionDefs()->GetRegionsInRange(CoastHarbour, Near, 2, true, nullptr);
  std::vector<int32_t> Waters;
  for (int32_t I = 0; I < Near.Count() && Waters.size() < 2; ++I)
    if (GetRegionDefs()->IsWater(Near.GetInt(I))) Waters.push_back(Near.GetInt(I));
  ASSERT_EQ(Waters.size(), 2u);
  TArea Seas;
  Seas.UID = 991;
  for (const int32_t W : Waters) Seas.AddInt(W);
  Seas.NavRatio = 5.0;  // five frigates: chance 100, no roll can fail
  TGroup* Fleet = Squadron(5);
  ASSERT_GE(ChanceOf(*Fleet, Seas), 100);
  for (const int32_t W : Waters) Cal->Regions.Fetch(W, true)->AISelfNav = 100;
  Cal->Regions.Fetch(Waters[0], true)->AIOppPower = Fleet->GetPower() + 1;
  Cal->Regions.Fetch(Waters[1], true)->AIOppPower = 0;
  for (int32_t Run = 0; Run < 8; ++Run) {
    Fleet->Agendas.Clear();
    Engine->AssignNavalSuperiority(*Cal, Seas, *Fleet);
    const TAIAgenda* A = Fleet->Agendas.BestOfKind(SuperiorityKind);
    ASSERT_TRUE(A) << AILogText();
    EXPECT_EQ(A->TargetRegion, Waters[1]);
  }
}

TEST_F(SuperiorityDockingTest, ADockingToPrepareALandingLastsTenTurnsAnyOtherTwo) {
  const int32_t Turn = GameSim->TurnNumber;
  Theater->StagingEnabled = true;
  Theater->NavalGatheringRegion = Port;
  Port->AILocalRatio = 1.0;
  struct TCase {
    bool Carries;
    int32_t Kind, Turns;
  };
  // A fleet with room in its holds prepares the landing at the staging port; frigates just dock.
  for (const TCase& C : {TCase{true, PrepAmphibiousKind, 10}, TCase{false, DockingKind, 2}}) {
    SCOPED_TRACE(C.Carries);
    TGroup* Fleet = C.Carries ? Stack(CoastHarbour, {Transports}) : Squadron(1);
    ASSERT_EQ(Fleet->GetFreeTransportCapacity() > 0, C.Carries);
    Engine->AssignDocking(*Cal, *Theater, *Fleet);
    ASSERT_EQ(Fleet->Agendas.Count(), 1) << AILogText();
    const TAIAgenda* A = Fleet->Agendas.Get(0);
    EXPECT_EQ(A->Kind, C.Kind);
    EXPECT_EQ(A->TargetRegion, CoastHarbour);
    EXPECT_EQ(A->EndTurn, Turn + C.Turns);
    ASSERT_TRUE(Cal->KillGroup(Fleet, false));
  }
}

}  // namespace
