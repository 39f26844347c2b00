// A second game read after the module was loaded again: the first game's trade areas were
// linked to the region definitions that reload freed, and letting them go must not touch them.
#include <gtest/gtest.h>

#include "database/URegionDefs.h"
#include "tests/scripting/sample_hosting_fixture.h"

namespace {

class ModuleReloadTest : public scripttest::TSampleHostingTest {};

TEST_F(ModuleReloadTest, AGameReadAfterTheModuleReloadsLeavesTheOldMapAlone) {
  const TRegionDefs* First = GetRegionDefs();
  ASSERT_NE(First, nullptr);
  SampleGame();
  ASSERT_NE(GetRegionDefs(), nullptr);
  Load();
  // The new map's regions know only the trade areas of the game that reads them now.
  int32_t Linked = 0;
  for (auto& R : *GetRegionDefs())
    for (const auto* T : R->TradeAreaRefs) Linked += T && T->Owner == GameSim->EcoModule.get() ? 1 : 0;
  int32_t All = 0;
  for (auto& R : *GetRegionDefs()) All += static_cast<int32_t>(R->TradeAreaRefs.size());
  EXPECT_EQ(Linked, All);
}

}  // namespace
