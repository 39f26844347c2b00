// The whole-map rebuild of the region commons keeps each region's per-faction records and
// makes them anew where they stand: nothing of an earlier pass may show through.
#include <gtest/gtest.h>

#include "regions_fixture.h"

namespace {

using regiontest::TRegionsTest;

class CommonsRebuildTest : public TRegionsTest {};

TEST_F(CommonsRebuildTest, RecordsMadeAnewInPlaceCarryNothingOver) {
  TFaction* North = Faction(0);
  TFaction* South = Faction(1);
  TRegion* SouthView = South->Regions.Fetch(1, true);
  SouthView->SetControl(30);
  ASSERT_TRUE(Cmns().BaseUpdates());
  TRegionCmn& C = *Cmns().Get(1);
  ASSERT_EQ(C.Infos.Count(), 2);
  // Caches and border marks as the queries and passes leave them.
  for (const auto& I : C.Infos) {
    I->LandDetect = 7;
    I->NavalDetect = 8;
    I->GroupsValue = 9;
    I->BorderStatus = 3;
  }
  SouthView->SetControl(55);
  North->Regions.Fetch(1, true)->SetControl(20);
  ASSERT_TRUE(Cmns().BaseUpdates());
  ASSERT_EQ(C.Infos.Count(), 2);
  EXPECT_EQ(C.Infos.Get(0)->Faction, North);
  EXPECT_EQ(C.Infos.Get(1)->Faction, South);
  EXPECT_EQ(C.Infos.Get(0)->InfoControl, 20);
  EXPECT_EQ(C.Infos.Get(1)->InfoControl, 55);
  for (const auto& I : C.Infos) {
    EXPECT_EQ(I->RegionUID, 1);
    EXPECT_EQ(I->Cmn, &C);
    EXPECT_EQ(I->LandDetect, -1);
    EXPECT_EQ(I->NavalDetect, -1);
    EXPECT_EQ(I->GroupsValue, -1);
    EXPECT_EQ(I->BorderStatus, 0);
  }
  EXPECT_EQ(C.Owner, South);
  // A faction that no longer sees the region loses its record; the owner follows.
  South->Regions.Remove(SouthView);
  ASSERT_TRUE(Cmns().BaseUpdates());
  ASSERT_EQ(C.Infos.Count(), 1);
  EXPECT_EQ(C.Infos.Get(0)->Faction, North);
  EXPECT_EQ(Cmns().GetRegionInfos(1, South), nullptr);
  EXPECT_EQ(C.Owner, North);
  // And gets a fresh one when it sees it again.
  South->Regions.Fetch(1, true)->SetControl(5);
  ASSERT_TRUE(Cmns().BaseUpdates());
  ASSERT_EQ(C.Infos.Count(), 2);
  EXPECT_EQ(C.Infos.Get(1)->Faction, South);
  EXPECT_EQ(C.Infos.Get(1)->InfoControl, 5);
  EXPECT_EQ(C.Infos.Get(1)->LandDetect, -1);
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

}  // namespace
