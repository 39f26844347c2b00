// The per-terrain caches of stacks and units start empty and grow to the terrain asked: every
// answer is the one a cache sized to the terrain list at creation (all "not computed") gives,
// in any order of asking, out of range too, and again after a refresh empties them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "tests/forces/movement_fixture.h"

namespace forcestest {
namespace {

using TerrainCaches = TMovementTest;

// The caches as the stack's and its units' creation used to size them.
void SizeCachesFully(TGroup& G) {
  const size_t Terrains = static_cast<size_t>(TerrainDefs->Count());
  G.CarryWeightByTerrain.assign(Terrains, INT32_MIN);
  G.LeaderTerrainBonus.assign(Terrains, INT32_MIN);
  G.GroupTerrainBonus.assign(Terrains, INT32_MIN);
  for (const auto& U : G) U->TerrainMoveBonus.assign(Terrains, INT32_MIN);
}

// Every cached answer of the stack and its units, terrains asked in the order given.
std::vector<int32_t> Answers(TGroup& G, const std::vector<int32_t>& Order) {
  std::vector<int32_t> R;
  for (const int32_t T : Order) {
    R.push_back(G.GetCarryWeight(T));
    R.push_back(G.GetLeaderTerrainBonus(T));
    R.push_back(G.GetGroupTerrainBonus(T));
    for (const auto& U : G) R.push_back(U->GetTerrainMoveBonus(T));
  }
  return R;
}

TEST_F(TerrainCaches, GrownOnAskingAnswerAsSizedAtCreation) {
  const int32_t Terrains = TerrainDefs->Count();
  std::vector<int32_t> Order;
  for (int32_t T = -1; T <= Terrains + 1; ++T) Order.push_back(T);
  std::mt19937 Rng(1993);
  const std::vector<std::vector<int32_t>> Stacks = {
      {dFoot}, {dFoot, dGuns}, {dFrigates, dGunboats}, {dFrigates, dFoot}, {}};
  for (int32_t Round = 0; Round < 20; ++Round) {
    SCOPED_TRACE(Round);
    const std::vector<int32_t>& Defs = Stacks[static_cast<size_t>(Round) % Stacks.size()];
    TGroup* Grown = StackAt(Faction, rA, {}, "Grown");
    TGroup* Sized = StackAt(Faction, rA, {}, "Sized");
    for (const int32_t D : Defs) {
      ASSERT_NE(NewUnit(Grown, D, "Unit"), nullptr);
      ASSERT_NE(NewUnit(Sized, D, "Unit"), nullptr);
    }
    Grown->Update(updMove);
    Sized->Update(updMove);
    SizeCachesFully(*Sized);
    // The fresh stack asks from empty caches, high and low terrains mixed.
    std::shuffle(Order.begin(), Order.end(), Rng);
    const std::vector<int32_t> Reversed(Order.rbegin(), Order.rend());
    EXPECT_EQ(Answers(*Grown, Order), Answers(*Sized, Order));
    // After a refresh (which marks every cached entry not computed), asked in another order.
    Grown->Update(updMove);
    Sized->Update(updMove);
    EXPECT_EQ(Answers(*Grown, Reversed), Answers(*Sized, Reversed));
  }
}

}  // namespace
}  // namespace forcestest
