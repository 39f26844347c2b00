// The owner of a region after its update, and the border records of the map export.
#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace {

using regiontest::TRegionRulesTest;

class RegionUpdateTest : public TRegionRulesTest {
protected:
  TFaction* North() const { return Faction(0); }
  TFaction* South() const { return Faction(1); }
  void SetControl(TFaction* F, int32_t Region, int32_t Control) {
    F->Regions.Fetch(Region, true)->SetControl(Control);
    Cmns().Update(Region, 16);
  }
  // The border statuses of the region, forced rebuilt.
  std::vector<int32_t> Borders(int32_t Region) {
    TRegionCmn* C = Cmns().Get(Region);
    C->CalcBorders(true);
    std::vector<int32_t> R;
    for (const auto& I : C->BorderInfos) {
      EXPECT_EQ(I->RegionUID, Region);
      R.push_back(I->BorderStatus);
    }
    return R;
  }
  static void SetBorderList(int32_t Region, std::initializer_list<int32_t> Entries) {
    TIntList& L = RegionDefs->Get(Region)->AdjacencyList;
    L.Clear();
    for (int32_t E : Entries) L.AddInt(E);
  }
};

TEST_F(RegionUpdateTest, TheOwnerIsTheStructuresOwnerElseTheHighestControlElseNone) {
  Cmns().Update(1, 16);
  EXPECT_EQ(Cmns().GetOwner(1), nullptr);  // no structure, nobody's control
  SetControl(North(), 1, 0);
  SetControl(South(), 1, 0);
  EXPECT_EQ(Cmns().GetOwner(1), nullptr);
  SetControl(South(), 1, 30);
  EXPECT_EQ(Cmns().GetOwner(1), South());
  SetControl(North(), 1, 30);  // equal control: the first record (faction-list order)
  EXPECT_EQ(Cmns().GetOwner(1), North());
  SetControl(South(), 1, 31);
  EXPECT_EQ(Cmns().GetOwner(1), South());
  // An exclusive structure outweighs control; a non-exclusive one does not.
  Build(regiontest::sdMill, North(), 1);
  EXPECT_EQ(Cmns().GetOwner(1), South());
  Build(regiontest::sdFort, North(), 1, 2);
  EXPECT_EQ(Cmns().GetOwner(1), North());
  // The whole-map pass computes the same owners.
  ASSERT_TRUE(Cmns().BaseUpdates());
  EXPECT_EQ(Cmns().GetOwner(1), North());
  EXPECT_EQ(Cmns().GetOwner(2), nullptr);
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

TEST_F(RegionUpdateTest, BorderStatuses) {
  // Brena (land): Alba then the sea, the sea, Corvo then a piece touching no region, that
  // piece.
  SetBorderList(1, {0, 4, 2, -1});
  EXPECT_EQ(Borders(1), (std::vector<int32_t>{1, 1, 0, 0}));
  // Owners decide between two land regions: same owner 2, different owners 3, with the
  // faction of this side (or of the other when this side has none).
  SetControl(North(), 2, 40);
  EXPECT_EQ(Borders(1)[2], 3);
  EXPECT_EQ(Cmns().Get(1)->BorderInfos.Get(2)->Faction, North());
  SetControl(North(), 1, 40);
  EXPECT_EQ(Borders(1)[2], 2);
  EXPECT_EQ(Cmns().Get(1)->BorderInfos.Get(2)->Faction, North());
  SetControl(South(), 1, 60);
  EXPECT_EQ(Borders(1)[2], 3);
  EXPECT_EQ(Cmns().Get(1)->BorderInfos.Get(2)->Faction, South());
  // The last entry looks at the first as its next: Corvo's piece towards Brena is followed
  // by the sea.
  SetBorderList(2, {4, 1});
  EXPECT_EQ(Borders(2), (std::vector<int32_t>{1, 1}));
  // The sea's own border pieces are all water sides.
  SetBorderList(4, {0, 1, -1});
  EXPECT_EQ(Borders(4), (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(RegionUpdateTest, BordersAreRebuiltOnlyWhenForcedOrEmptyAndNotWhileBusy) {
  SetBorderList(1, {0, 2});
  TRegionCmn* C = Cmns().Get(1);
  Cmns().Busy = true;
  C->CalcBorders(true);
  EXPECT_EQ(C->BorderInfos.Count(), 0);
  Cmns().Busy = false;
  C->CalcBorders(false);
  ASSERT_EQ(C->BorderInfos.Count(), 2);
  EXPECT_EQ(C->BorderInfos.Get(1)->BorderStatus, 0);
  // A change of owner shows only once the rebuild is forced.
  SetControl(North(), 1, 50);
  SetControl(North(), 2, 50);
  C->CalcBorders(false);
  EXPECT_EQ(C->BorderInfos.Get(1)->BorderStatus, 0);
  C->CalcBorders(true);
  EXPECT_EQ(C->BorderInfos.Get(1)->BorderStatus, 2);
  EXPECT_EQ(C->BorderInfos.Count(), 2);
}

}  // namespace
