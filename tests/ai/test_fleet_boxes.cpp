// The boxes of the fleet operations off Calmaria's home harbour, each wanted beyond doubt: a
// convoy box, and the fleets that sail for it themselves, send a ship off, or stay; a blockade
// box of the strongest enemy, and the fleets its budget still pays for.
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "forces/UAIAgenda.h"
#include "tests/ai/fleets_fixture.h"

namespace {

constexpr int32_t ConvoyKind = 30, BlockadePatrolKind = 29;
constexpr int32_t Ilvane = 29;  // Calmaria's admiral, a lone naval leader

class FleetBoxesTest : public aitest::TCoastalTheaterTest {
protected:
  void SetUp() override {
    SavedSupply = rulSupply;
    TCoastalTheaterTest::SetUp();
    if (HasFatalFailure()) return;
    Theater->NavRatio = 2.0;
    // Only the test's fleets sail, and one convoy box is wanted far beyond what sails there.
    for (int32_t I = Cal->Groups.Count() - 1; I >= 0; --I) {
      TGroup* G = Cal->Groups.Get(I);
      if (G->GetKind() == 2) {
        ASSERT_TRUE(Cal->KillGroup(G, false));
      }
    }
    TIntList Waters;
    GetRegionDefs()->GetAdjWaterRegionsList(CoastHarbour, &Waters, false);
    ASSERT_GT(Waters.Count(), 0);
    Box = Waters.GetInt(0);
    Cal->NavalPlanList.Clear();
    Cal->NavalPlanList.Add(Box, 1000000);
    TRegion* Dummy = nullptr;
    ASSERT_EQ(Engine->PickConvoyTransportBox(*Cal, Dummy), 100);
  }
  void TearDown() override {
    rulSupply = SavedSupply;
    TCoastalTheaterTest::TearDown();
  }
  static const TAIAgenda* OfKind(const TGroup& G, int32_t Kind) {
    for (int32_t I = 0; I < G.Agendas.Count(); ++I)
      if (G.Agendas.Get(I)->Kind == Kind) return G.Agendas.Get(I);
    return nullptr;
  }
  static const TAIAgenda* Convoy(const TGroup& G) { return OfKind(G, ConvoyKind); }

  int32_t Box = -1;
  int32_t SavedSupply = 0;
};

TEST_F(FleetBoxesTest, ATransportWithOnlyItsAdmiralSailsItselfTwoTransportsSendOneOff) {
  rulSupply = 2;
  struct TCase {
    std::vector<int32_t> Ships;
    bool SendsOne;
  };
  for (const TCase& C : {TCase{{Transports, Ilvane}, false}, TCase{{Transports, Transports}, true}}) {
    SCOPED_TRACE(C.SendsOne);
    TGroup* G = Stack(CoastHarbour, C.Ships);
    ASSERT_EQ(G->Count(), 2);
    const int32_t Groups = Cal->Groups.Count();
    EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
    EXPECT_EQ(Cal->Groups.Count(), Groups + (C.SendsOne ? 1 : 0)) << AILogText();
    TGroup* Sailing = C.SendsOne ? Cal->Groups.Get(Cal->Groups.Count() - 1) : G;
    ASSERT_NE(Convoy(*Sailing), nullptr) << AILogText();
    EXPECT_EQ(Convoy(*Sailing)->TargetRegion, Box);
    EXPECT_EQ(Convoy(*Sailing)->Priority, 50);
    if (C.SendsOne) {
      EXPECT_EQ(Sailing->Count(), 1);
      EXPECT_EQ(G->Count(), 1);
      EXPECT_EQ(Convoy(*G), nullptr);
    }
    for (int32_t I = Cal->Groups.Count() - 1; I >= 0; --I) {
      TGroup* X = Cal->Groups.Get(I);
      if (X->GetKind() == 2) {
        ASSERT_TRUE(Cal->KillGroup(X, false));
      }
    }
  }
}

TEST_F(FleetBoxesTest, WithoutSupplyRulesOnlyCommerceShipsRunConvoys) {
  rulSupply = 1;
  // The merchant fleet made ocean-going, as convoys must be.
  for (int32_t I = 0; I < ListUnitDefs->Get(Merchants)->ModelTypes.Count(); ++I)
    Models->Get(ListUnitDefs->Get(Merchants)->ModelTypes.Keys.GetInt(I))->MoveType = 7;
  TGroup* Troopers = Stack(CoastHarbour, {Transports});
  TGroup* Traders = Stack(CoastHarbour, {Merchants});
  ASSERT_TRUE(Traders->IsOceanGoingOnly());
  ASSERT_GT(Traders->SumAttributeValue("*CommerceShip*"), 0);
  EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
  EXPECT_EQ(Convoy(*Troopers), nullptr) << AILogText();
  ASSERT_NE(Convoy(*Traders), nullptr) << AILogText();
  EXPECT_EQ(Convoy(*Traders)->TargetRegion, Box);
}

TEST_F(FleetBoxesTest, ABlockaderIsSentOnlyWithinTheBudgetLeftByThoseSentBefore) {
  // No convoy box now: Borvia's box off the harbour is worth 4, a budget of 4 x 250 = 1000 power.
  Cal->NavalPlanList.Clear();
  Cal->WatchedSeaRegions.Clear();
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor);
  Bor->NavalPlanList.Clear();
  Bor->WatchedSeaRegions.Clear();
  Bor->WatchedSeaRegions.Add(Box, 4);
  Cal->StrongestEnemy = Bor;
  Theater->NavRatio = 100.0;  // the box is wanted beyond doubt while any of its value is left
  struct TCase {
    std::vector<int32_t> Powers;
    int32_t Sent;
  };
  // 600 fits, then 400 is left for a second 600; 1001 is above the budget at once.
  for (const TCase& C : {TCase{{600, 600}, 1}, TCase{{1001}, 0}, TCase{{400, 600}, 2}}) {
    SCOPED_TRACE(C.Powers.size() * 10000 + C.Powers.front());
    std::vector<TGroup*> Fleets;
    for (const int32_t P : C.Powers) {
      Fleets.push_back(Stack(CoastHarbour, {Frigates, Frigates}));
      Fleets.back()->PowerCache = P;
    }
    const size_t At = AILogText().size();
    EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
    const std::string Log = AILogText().substr(At);
    int32_t Sent = 0;
    for (const TGroup* G : Fleets)
      if (const TAIAgenda* A = OfKind(*G, BlockadePatrolKind)) {
        ++Sent;
        EXPECT_EQ(A->TargetRegion, Box);
      }
    EXPECT_EQ(Sent, C.Sent) << Log;
    for (int32_t I = Cal->Groups.Count() - 1; I >= 0; --I) {
      TGroup* X = Cal->Groups.Get(I);
      if (X->GetKind() == 2) {
        ASSERT_TRUE(Cal->KillGroup(X, false));
      }
    }
  }
}

}  // namespace
