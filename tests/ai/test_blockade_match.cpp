// Harbour blockade through the whole step: Calmaria's fleets against Borvia's harbour at
// Portvell, each water region beside it needing 4 ships; which fleets are sent, and where.
#include <algorithm>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "forces/UAIAgenda.h"
#include "regions/URegionCommon.h"
#include "tests/ai/fleets_fixture.h"

namespace {

using aitest::TFleetsTest;

constexpr int32_t Portvell = 32;
constexpr int32_t BlockadeKind = 26, MatchSuperiorityKind = 5;

class BlockadeMatchTest : public TFleetsTest {
protected:
  void SetUp() override {
    TFleetsTest::SetUp();
    Saved = {bloMinSUToBlockade, bloAdjFriendlyFort, bloAdjEnemyFort};
    bloMinSUToBlockade = 4;
    bloAdjFriendlyFort = bloAdjEnemyFort = 0;
    ASSERT_GT(GameSim->RegionCmns->GetEnemyHarborLevel(Cal->UID, Portvell), 0);
    // Only the test's fleets sail.
    for (int32_t I = Cal->Groups.Count() - 1; I >= 0; --I) {
      TGroup* G = Cal->Groups.Get(I);
      if (G->GetKind() == 2) {
        ASSERT_TRUE(Cal->KillGroup(G, false));
      }
    }
    ASSERT_TRUE(Engine->InitAndDumpData(*Cal));
    GetRegionDefs()->GetAdjWaterRegionsList(Portvell, &Waters, false);
    ASSERT_GT(Waters.Count(), 0);
    // A water region near the harbour but beside none of its waters' draws: the second search's.
    TIntList Near;
    GetRegionDefs()->GetRegionsInRange(Portvell, Near, 3, true, nullptr);
    for (int32_t I = 0; I < Near.Count() && Base < 0; ++I) {
      const int32_t R = Near.GetInt(I);
      if (GetRegionDefs()->IsWater(R) && !Waters.Contains(R, false)) Base = R;
    }
    ASSERT_GE(Base, 0);
    Harbour.UID = 990;
    Harbour.AddInt(Portvell);
  }
  void TearDown() override {
    bloMinSUToBlockade = Saved[0];
    bloAdjFriendlyFort = Saved[1];
    bloAdjEnemyFort = Saved[2];
    TFleetsTest::TearDown();
  }
  // A fleet of Ships frigates in the region, free for a blockade (a naval superiority agenda)
  // unless Idle is false.
  TGroup* Fleet(int32_t Region, int32_t Ships, bool Idle = true) {
    TGroup* G = Stack(Region, std::vector<int32_t>(static_cast<size_t>(Ships), Frigates), 100,
                      "Squadron " + std::to_string(Ships));
    EXPECT_EQ(G->CountCombatUnits(), Ships);
    if (Idle) {
      TAIADesc D;
      TAIAgenda::InitDescriptor(D);
      D.OwnerUID = G->UID;
      D.Kind = MatchSuperiorityKind;
      D.BaseValue = 10;
      D.Fitness = 50;
      D.Priority = 10;
      D.TargetRegion = Region;
      G->Agendas.AddFromDesc(D);
    }
    return G;
  }
  static std::vector<const TAIAgenda*> Blockades(const TGroup& G) {
    std::vector<const TAIAgenda*> R;
    for (int32_t I = 0; I < G.Agendas.Count(); ++I)
      if (G.Agendas.Get(I)->Kind == BlockadeKind) R.push_back(G.Agendas.Get(I));
    return R;
  }
  int32_t Draws() const { return std::min(5, Waters.Count()); }

  std::vector<int32_t> Saved;
  TIntList Waters;
  int32_t Base = -1;
  TArea Harbour;
};

TEST_F(BlockadeMatchTest, OnlyAFleetMatchingTheNeedByMoreThanHalfIsSent) {
  for (int32_t I = 0; I < Waters.Count(); ++I)
    ASSERT_EQ(Cal->Regions.Fetch(Waters.GetInt(I), true)->GetSUToBlockade(), 4) << Waters.GetInt(I);
  struct TCase {
    int32_t Ships;
    bool Sent;
  };
  // 2 of 4 and 8 for 4 match at 50 %: refused; 3 at 75 %, 4 at 100 %: sent.
  for (const TCase& C : {TCase{2, false}, TCase{3, true}, TCase{4, true}, TCase{8, false}}) {
    SCOPED_TRACE(C.Ships);
    TGroup* G = Fleet(Base, C.Ships);
    Engine->BlockadeHarbors(*Cal, Harbour);
    const auto B = Blockades(*G);
    EXPECT_EQ(static_cast<int32_t>(B.size()), C.Sent ? Draws() : 0) << AILogText();
    for (const TAIAgenda* A : B) {
      EXPECT_TRUE(Waters.Contains(A->TargetRegion, false)) << A->TargetRegion;
      EXPECT_EQ(A->Priority, 50);
      EXPECT_EQ(A->BeginTurn, GameSim->TurnNumber);
      EXPECT_EQ(A->EndTurn, GameSim->TurnNumber + 2);
    }
    ASSERT_TRUE(Cal->KillGroup(G, false));
  }
}

TEST_F(BlockadeMatchTest, AmongSeveralFleetsOnlyTheMatchingFreeOneIsChosen) {
  TGroup* Two = Fleet(Base, 2);
  TGroup* Three = Fleet(Base, 3);
  TGroup* Eight = Fleet(Base, 8);
  TGroup* Busy = Fleet(Base, 4, false);  // the best match, but without a superiority or docking agenda
  Engine->BlockadeHarbors(*Cal, Harbour);
  EXPECT_TRUE(Blockades(*Two).empty());
  EXPECT_TRUE(Blockades(*Eight).empty());
  EXPECT_TRUE(Blockades(*Busy).empty());
  // One blockade of each drawn water region, all by the fleet of three.
  const auto B = Blockades(*Three);
  ASSERT_EQ(static_cast<int32_t>(B.size()), Draws()) << AILogText();
  std::vector<int32_t> Targets;
  for (const TAIAgenda* A : B) Targets.push_back(A->TargetRegion);
  std::sort(Targets.begin(), Targets.end());
  EXPECT_EQ(std::unique(Targets.begin(), Targets.end()), Targets.end());
  EXPECT_EQ(Count(AILogText(), "will blockade"), Draws());
}

TEST_F(BlockadeMatchTest, AFleetInTheWaterIsFoundFirstAndAnotherMakesUpTheRest) {
  const int32_t Water = Waters.GetInt(0);
  TGroup* There = Fleet(Water, 3);
  TGroup* Far = Fleet(Base, 1);
  // The fleet already there counts: raise the bar so that the region still needs 4.
  bloMinSUToBlockade = 8 - Cal->Regions.Fetch(Water, true)->GetSUToBlockade();
  ASSERT_EQ(Cal->Regions.Fetch(Water, true)->GetSUToBlockade(), 4);
  Engine->BlockadeHarbors(*Cal, Harbour);
  auto On = [&](const TGroup& G) -> const TAIAgenda* {
    for (const TAIAgenda* A : Blockades(G))
      if (A->TargetRegion == Water) return A;
    return nullptr;
  };
  // First search (in the region): 3 of 4 at 75 %, priority 100. Second: 1 still needed, the
  // fleet of one matches it fully (the fleet of three only at 33 %).
  const TAIAgenda* Local = On(*There);
  ASSERT_TRUE(Local) << AILogText();
  EXPECT_EQ(Local->Priority, 100);
  const TAIAgenda* Added = On(*Far);
  ASSERT_TRUE(Added) << AILogText();
  EXPECT_EQ(Added->Priority, 50);
}

}  // namespace
