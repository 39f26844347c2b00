// The weighted draw over positions against the random bag it stands for: the same copies in
// position order, the same entry for every random number, also after weights change.
#include <gtest/gtest.h>

#include <vector>

#include "battle/UPositionBag.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "tests/support/RandomScript.h"

namespace {

// Every entry of the bag rebuilt from the copies answers the same position.
void ExpectSameAsRebuiltBag(const TPositionBag& Kept) {
  TRandomBag Bag;
  for (int32_t I = 0; I < Kept.Count(); ++I) Bag.Add(I, Kept.Copies(I), false);
  ASSERT_EQ(Bag.Count(), Kept.Total());
  for (int32_t K = 0; K < Bag.Count(); ++K) ASSERT_EQ(Kept.PositionOf(K), Bag.Entries[static_cast<size_t>(K)]) << K;
  EXPECT_EQ(Kept.PositionOf(Kept.Total()), -1);
  EXPECT_EQ(Kept.PositionOf(-1), -1);
}

TEST(PositionBagTest, PicksTheEntryARebuiltBagPicks) {
  const uint32_t OldSeed = RandSeed;
  RandSeed = 99;
  // One node, two, three and four levels of sums, and the edges of a node.
  for (int32_t N : {1, 2, 3, 7, 8, 9, 15, 16, 17, 64, 100, 255, 256, 257, 4097}) {
    std::vector<int32_t> Copies(static_cast<size_t>(N));
    for (int32_t& C : Copies) C = Random(5) == 0 ? 0 : 9 + Random(217);
    TPositionBag Kept;
    Kept.Assign(Copies);
    ExpectSameAsRebuiltBag(Kept);
    // Changes one at a time, some to nothing: the running sums follow.
    for (int32_t Step = 0; Step < 3 * N; ++Step) {
      const int32_t P = Random(N);
      Kept.Set(P, Random(3) == 0 ? 0 : 1 + Random(256));
    }
    ExpectSameAsRebuiltBag(Kept);
  }
  RandSeed = OldSeed;
}

TEST(PositionBagTest, ScriptedDrawsMatchTheBag) {
  TPositionBag Kept;
  Kept.Assign({9, 0, 225, 16, 0, 1});
  EXPECT_EQ(Kept.Total(), 251);
  EXPECT_EQ(Kept.Filled(), 4);
  TRandomBag Bag;
  Kept.FillRandomBag(Bag);
  qortest::TRandomScript Script;
  // Both ends of every position's run of copies.
  for (int32_t K : {0, 8, 9, 233, 234, 249, 250}) {
    Script.Script({K, K});
    const int32_t FromBag = Bag.Draw(false, false);
    EXPECT_EQ(Kept.Draw(false), FromBag) << K;
  }
  // Drawing with removal empties that position, as the bag removes every copy.
  Script.Script({240, 240});
  EXPECT_EQ(Bag.Draw(true, true), 3);
  EXPECT_EQ(Kept.Draw(true), 3);
  EXPECT_EQ(Kept.Total(), Bag.Count());
  ExpectSameAsRebuiltBag(Kept);
  for (const auto& [N, Answer] : Script.Draws) EXPECT_TRUE(N == 251 || N == 235) << N;
  // An empty bag draws nothing.
  TPositionBag Empty;
  Empty.Reset(4);
  const size_t Before = Script.Draws.size();
  EXPECT_EQ(Empty.Draw(true), -1);
  EXPECT_EQ(Script.Draws.size(), Before);
}

}  // namespace
