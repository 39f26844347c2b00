// The region commons: one per region definition, by UID, with their terrain overrides.
#include <gtest/gtest.h>

#include "database/UMap.h"
#include "platform/UObjectList.h"
#include "regions/URegionCommon.h"

namespace {

TEST(RegionCommons, OnePerRegionInUIDOrder) {
  TMap Map;
  for (int32_t I = 0; I < 3; ++I) {
    auto R = std::make_unique<TRegionDef>();
    R->UID = I;
    R->Name = "R" + std::to_string(I);
    Map.Add(std::move(R));
  }
  TRegionCmns C(Map);
  ASSERT_EQ(C.Count(), 3);
  EXPECT_EQ(C.Get(2)->UID, 2);
  EXPECT_EQ(C.Get(2)->Name, "R2");
  EXPECT_TRUE(C.Get(0)->DynTerrains.empty());
  // The plain list access: a UID outside the list raises the list's index error.
  EXPECT_THROW(C.Get(3), EListError);
  EXPECT_THROW(C.Get(-1), EListError);
}

}  // namespace
