/*
 * Pins the game's random draws and the weighted bags built on them. Each draw steps a shared seed
 * as seed * 134775813 + 1 modulo 2^32 and scales the result to the range, so a test that wants
 * exact values sets RandSeed first. SeedGiving computes that step ahead of time to find a seed
 * whose next draw is the one wanted, which makes a bag pick or a rounding direction certain.
 * SeededRandom and the presentation's generator run on seeds of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "tests/support/TestEnv.h"

namespace {
// A seed whose next draw below N answers Wanted.
uint32_t SeedGiving(int32_t N, int32_t Wanted) {
  // Wanted must lie in 0 .. N - 1, or the loop never ends. Within it a seed is always found: the
  // factor is odd, so S reaches every 32-bit Next.
  for (uint32_t S = 0;; ++S) {
    uint32_t Next = S * 134775813u + 1u;
    if (static_cast<int32_t>((static_cast<uint64_t>(Next) * static_cast<uint32_t>(N)) >> 32) ==
        Wanted)
      return S;
  }
}
}  // namespace

TEST(RandomGenerator, GoldenSequence) {
  RandSeed = 12345;
  // First step: 12345 * 134775813 + 1 leaves 1655067934 modulo 2^32; times 100 and shifted right
  // by 32 that is 38.
  const int32_t Draws[] = {38, 28, 7, 55, 63, 34, 43, 7};
  const uint32_t Seeds[] = {1655067934u, 1242767767u, 342459380u, 2377737157u,
                            2721613530u, 1467157059u, 1889648464u, 340655249u};
  for (int32_t I = 0; I < 8; ++I) {
    EXPECT_EQ(Random(100), Draws[I]) << I;
    EXPECT_EQ(RandSeed, Seeds[I]) << I;
  }
  RandSeed = 0;
  // Seed 0 steps to 1, which scales to 0 in a range of 6, and Dice adds 1.
  const int32_t Dice6[] = {1, 1, 6, 2, 2};
  for (int32_t D : Dice6) EXPECT_EQ(Dice(6), D);
}

TEST(RandomGenerator, RangesAndEdges) {
  RandSeed = 777;
  for (int32_t I = 0; I < 2000; ++I) {
    int32_t D = Dice(6);
    ASSERT_GE(D, 1);
    ASSERT_LE(D, 6);
    ASSERT_EQ(Dice(1), 1);
    int32_t S = RandomSign();
    ASSERT_TRUE(S == -1 || S == 1);
  }
  EXPECT_EQ(Dice(0), 1);
  // The largest range and the highest seed stay within unsigned arithmetic.
  RandSeed = 0xFFFFFFFFu;
  // The next seed is 4160191484, above INT32_MAX: taken as signed it would make the draw negative.
  int32_t R = Random(INT32_MAX);
  EXPECT_GE(R, 0);
}

TEST(RandomGenerator, RandomRound) {
  RandSeed = 1;
  int32_t Up = 0;
  for (int32_t I = 0; I < 4000; ++I) {
    int32_t V = RandomRound(2.3);
    ASSERT_TRUE(V == 2 || V == 3);
    Up += V == 3;
  }
  // 2.3 goes up when Dice(100) is at most 30, so about 1200 times in 4000. The margin is more than
  // five standard deviations.
  EXPECT_NEAR(Up / 4000.0, 0.30, 0.04);
  int32_t Down = 0;
  for (int32_t I = 0; I < 4000; ++I) {
    int32_t V = RandomRound(-2.5);
    ASSERT_TRUE(V == -2 || V == -3);
    Down += V == -3;
  }
  EXPECT_NEAR(Down / 4000.0, 0.5, 0.04);
  // A whole number comes back unchanged and still uses one draw.
  RandSeed = 99;
  EXPECT_EQ(RandomRound(4.0), 4);
  EXPECT_EQ(RandSeed, 99u * 134775813u + 1u);
  // Dice(100) = 50 against a fraction of 50: the draw is not above it, so it rounds up.
  RandSeed = SeedGiving(100, 49);
  EXPECT_EQ(RandomRound(2.5), 3);
  RandSeed = SeedGiving(100, 50);
  EXPECT_EQ(RandomRound(2.5), 2);
  RandSeed = SeedGiving(100, 49);
  // The sign is left out of the choice: the draw that takes 2.5 up takes -2.5 away from zero.
  EXPECT_EQ(RandomRound(-2.5), -3);
}

TEST(RandomGenerator, SeededRandomIsReproducibleAndInRange) {
  int32_t First[20];
  SeededRandomSeed = 4242;
  for (int32_t& V : First) V = SeededRandom(37);
  SeededRandomSeed = 4242;
  bool Varied = false;
  for (int32_t V : First) {
    EXPECT_EQ(SeededRandom(37), V);
    EXPECT_GE(V, 0);
    EXPECT_LT(V, 37);
    Varied = Varied || V != First[0];
  }
  EXPECT_TRUE(Varied);  // small ranges get real draws, not always 0
  EXPECT_EQ(SeededRandom(0), 0);
  SeededRandomSeed = -1;
  EXPECT_GE(SeededRandom(1000), 0);
}

TEST(RandomBag, AddWeights) {
  struct {
    double Weight;
    bool Unlimited;
    int32_t Copies;
  } Cases[] = {{2.5, false, 2}, {1.5, false, 2}, {0.5, false, 0}, {0.4, false, 0},
               {-3, false, 0},  {1000, false, 256}, {1000, true, 1000}, {256.4, false, 256},
               {NAN, false, 0}};
  // Weights are rounded with halves to even, so 1.5 and 2.5 both give 2 copies and 0.5 gives none.
  // More than 256 copies need Unlimited.
  for (const auto& C : Cases) {
    TRandomBag Bag;
    Bag.Add(7, C.Weight, C.Unlimited);
    EXPECT_EQ(Bag.Count(), C.Copies) << C.Weight;
  }
  TRandomBag Bag;
  Bag.Add(1, 3, false);
  Bag.Add(2, 2, false);
  EXPECT_EQ(Bag.Count(), 5);
  EXPECT_EQ(Bag.Entries, (std::vector<int32_t>{1, 1, 1, 2, 2}));
}

TEST(RandomBag, DrawPicksTheDrawnPosition) {
  TRandomBag Bag;
  Bag.Add(5, 2, false);
  Bag.Add(9, 1, false);
  const int32_t Expected[] = {5, 5, 9};
  for (int32_t I = 0; I < 3; ++I) {
    RandSeed = SeedGiving(3, I);
    EXPECT_EQ(Bag.Draw(false, false), Expected[I]);
  }
  EXPECT_EQ(Bag.Count(), 3);
}

TEST(RandomBag, DrawWithRemovalDeletesTheFirstCopy) {
  TRandomBag Bag;
  Bag.Add(5, 1, false);
  Bag.Add(9, 1, false);
  Bag.Add(5, 1, false);
  RandSeed = SeedGiving(3, 2);
  EXPECT_EQ(Bag.Draw(true, false), 5);
  // The draw hit the last 5, yet the 5 in front goes. Removing the drawn position would leave 5, 9
  // instead.
  EXPECT_EQ(Bag.Entries, (std::vector<int32_t>{9, 5}));

  TRandomBag All;
  All.Add(5, 1, false);
  All.Add(9, 1, false);
  All.Add(5, 1, false);
  RandSeed = SeedGiving(3, 2);
  EXPECT_EQ(All.Draw(true, true), 5);
  EXPECT_EQ(All.Entries, (std::vector<int32_t>{9}));
  All.Remove(42, true);
  EXPECT_EQ(All.Count(), 1);
}

TEST(RandomBag, EmptyBagDrawsNothing) {
  TRandomBag Bag;
  RandSeed = 5;
  EXPECT_EQ(Bag.Draw(true, true), MinInt);
  // An unchanged seed shows that an empty bag costs no draw, so later draws do not shift.
  EXPECT_EQ(RandSeed, 5u);
  TRandomPntBag Pnt;
  EXPECT_EQ(Pnt.Draw(false, false), nullptr);
  EXPECT_EQ(RandSeed, 5u);
}

TEST(RandomBag, PointerBag) {
  int A = 0, B = 0;
  TRandomPntBag Bag;
  Bag.Add(&A, 2, false);
  Bag.Add(&B, 1, false);
  Bag.Add(&A, 1000, false);
  // 2 + 1 + 256, the last Add being capped.
  EXPECT_EQ(Bag.Count(), 259);
  RandSeed = SeedGiving(259, 2);
  EXPECT_EQ(Bag.Draw(true, true), &B);
  EXPECT_EQ(Bag.Count(), 258);
}

class RandomBagFiles : public qortest::TQorTest {};

TEST_F(RandomBagFiles, SaveToListAndDumpFile) {
  TRandomBag Bag;
  Bag.Add(3, 2, false);
  Bag.Add(-4, 1, false);
  TStringList List;
  List.Add("old");
  Bag.SaveToList(List);
  // Three entries and no "old": the list is replaced, not appended to.
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List[0], "3");
  EXPECT_EQ(List[2], "-4");

  Bag.DumpFile = P("dump.txt");
  // With DumpFile set, each Add and Remove rewrites the whole file, one entry a line.
  Bag.Remove(3, false);
  EXPECT_EQ(Read("dump.txt"), "3\r\n-4\r\n");
  Write("dump.txt", "");
  Bag.Remove(42, false);  // nothing removed: the bag is written all the same
  EXPECT_EQ(Read("dump.txt"), "3\r\n-4\r\n");
  Bag.Add(8, 1, false);
  EXPECT_EQ(Read("dump.txt"), "3\r\n-4\r\n8\r\n");
}

// The hook sees every draw with the value drawn and answers in its place; the seed moves on
// as without it. The presentation's generator draws the same way on its own seed.
TEST(RandomGenerator, HookAndPresentationGenerator) {
  // Static, so that the hook's lambda can reach it without a capture.
  static std::vector<std::pair<int32_t, int32_t>> Seen;
  Seen.clear();
  RandSeed = 12345;
  const int32_t First = Random(100);
  RandSeed = 12345;
  RandomHook = [](int32_t N, int32_t Drawn) {
    Seen.emplace_back(N, Drawn);
    return N - 1;
  };
  EXPECT_EQ(Dice(6), 6);
  // The hook must go before the replay below, which needs the plain draw.
  RandomHook = nullptr;
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].first, 6);
  RandSeed = 12345;
  // The hook was given the draw from 0, before Dice added its 1.
  EXPECT_EQ(Random(6), Seen[0].second);
  RandSeed = 12345;
  PresentationSeed = 12345;
  EXPECT_EQ(PresentationRandom(100), First);
  EXPECT_EQ(RandSeed, 12345u);  // untouched by the presentation's draws
  for (int32_t I = 0; I < 100; ++I) {
    const int32_t D = PresentationDice(30);
    ASSERT_TRUE(D >= 1 && D <= 30);
  }
}
