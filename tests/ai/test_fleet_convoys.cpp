// Convoy transport in the fleet operations: a convoy box off Calmaria's home harbour wanted
// beyond doubt, and the fleets there that sail for it themselves, send a ship off, or stay.
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "forces/UAIAgenda.h"
#include "tests/ai/fleets_fixture.h"

namespace {

using aitest::TFleetsTest;

constexpr int32_t ConvoyKind = 30;
constexpr int32_t Ilvane = 29;  // Calmaria's admiral, a lone naval leader

// Narrows the convoy choice to one harbour, one box and the fleets a test stacks, so that what
// sails depends on the ships and on rulSupply alone.
class FleetConvoysTest : public TFleetsTest {
protected:
  void SetUp() override {
    TFleetsTest::SetUp();
    // rulSupply is a global that outlives the fixture, so it is read before the first assertion
    // here that could end SetUp early; TearDown runs even then and writes it back.
    SavedSupply = rulSupply;
    if (!Cal->Regions.Fetch(CoastHarbour, true)->GetHarbor()) {
      ASSERT_TRUE(AddStructure(CoastHarbour, Harbour, 2));
    }
    const int32_t Grand = GetRegionDefs()->Get(CoastHarbour)->GrandArea;
    for (int32_t I = 0; I < Cal->AITheaters.Count() && !Theater; ++I)
      if (Cal->AITheaters.Get(I)->UID == Grand) Theater = Cal->AITheaters.Get(I);
    ASSERT_TRUE(Theater) << Grand;
    if (!Theater->IsCoreRegion(CoastHarbour)) Theater->CoreRegions.AddInt(CoastHarbour);
    // Must stay above 0: AssignFleetsOperations does nothing for a theater without naval power in
    // its core.
    Theater->CoreOwnPowNav = 100;
    Theater->NavRatio = 2.0;
    Theater->StagingEnabled = false;
    Theater->NavalGatheringRegion = nullptr;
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
    // Proves the setup before any test relies on it: a box of value 1 gives a chance of 30, and
    // this one reaches the cap of 100. Only the chance matters here, so the region handed back is
    // ignored.
    ASSERT_EQ(Engine->PickConvoyTransportBox(*Cal, Dummy), 100);
  }
  void TearDown() override {
    rulSupply = SavedSupply;
    TFleetsTest::TearDown();
  }
  // Gives the first convoy agenda, or null when the group has none. The group keeps ownership, so
  // the pointer must not be used once the group is killed.
  static const TAIAgenda* Convoy(const TGroup& G) {
    for (int32_t I = 0; I < G.Agendas.Count(); ++I)
      if (G.Agendas.Get(I)->Kind == ConvoyKind) return G.Agendas.Get(I);
    return nullptr;
  }

  TArea* Theater = nullptr;
  int32_t Box = -1;
  int32_t SavedSupply = 0;
};

// Both cases stack two units, so the unit count cannot explain the different outcome: an admiral
// is no second ship to leave behind.
TEST_F(FleetConvoysTest, ATransportWithOnlyItsAdmiralSailsItselfTwoTransportsSendOneOff) {
  rulSupply = 2;
  struct TCase {
    std::vector<int32_t> Ships;
    bool SendsOne;
  };
  for (const TCase& C : {TCase{{Transports, Ilvane}, false}, TCase{{Transports, Transports}, true}}) {
    SCOPED_TRACE(C.SendsOne);
    TGroup* G = Stack(CoastHarbour, C.Ships);
    ASSERT_EQ(G->Count(), 2);
    // Taken after Stack, so a rise of one can only be the fleet split off.
    const int32_t Groups = Cal->Groups.Count();
    EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
    EXPECT_EQ(Cal->Groups.Count(), Groups + (C.SendsOne ? 1 : 0)) << AILogText();
    // Relies on a new group being appended to the end of the list.
    TGroup* Sailing = C.SendsOne ? Cal->Groups.Get(Cal->Groups.Count() - 1) : G;
    ASSERT_NE(Convoy(*Sailing), nullptr) << AILogText();
    EXPECT_EQ(Convoy(*Sailing)->TargetRegion, Box);
    EXPECT_EQ(Convoy(*Sailing)->Priority, 50);
    if (C.SendsOne) {
      EXPECT_EQ(Sailing->Count(), 1);
      EXPECT_EQ(G->Count(), 1);
      EXPECT_EQ(Convoy(*G), nullptr);
    }
    // Removes the split-off fleet as well as G, otherwise the second case would start with ships
    // left from the first.
    for (int32_t I = Cal->Groups.Count() - 1; I >= 0; --I) {
      TGroup* X = Cal->Groups.Get(I);
      if (X->GetKind() == 2) {
        ASSERT_TRUE(Cal->KillGroup(X, false));
      }
    }
  }
}

TEST_F(FleetConvoysTest, WithoutSupplyRulesOnlyCommerceShipsRunConvoys) {
  rulSupply = 1;
  // The merchant fleet made ocean-going, as convoys must be.
  for (int32_t I = 0; I < ListUnitDefs->Get(Merchants)->ModelTypes.Count(); ++I)
    Models->Get(ListUnitDefs->Get(Merchants)->ModelTypes.Keys.GetInt(I))->MoveType = 7;
  TGroup* Troopers = Stack(CoastHarbour, {Transports});
  TGroup* Traders = Stack(CoastHarbour, {Merchants});
  // These two checks rule out the merchants' own traits as a cause should no convoy follow.
  ASSERT_TRUE(Traders->IsOceanGoingOnly());
  ASSERT_GT(Traders->SumAttributeValue("*CommerceShip*"), 0);
  EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
  // The transports lie in the same harbour with the same box on offer, and under rulSupply 2 such
  // ships do sail, so the refusal comes from the rule.
  EXPECT_EQ(Convoy(*Troopers), nullptr) << AILogText();
  ASSERT_NE(Convoy(*Traders), nullptr) << AILogText();
  EXPECT_EQ(Convoy(*Traders)->TargetRegion, Box);
}

}  // namespace
