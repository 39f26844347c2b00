// The range search with kept marks against the map's own search on random maps: the same
// regions in the same order for every start and range, one-way and repeated links included,
// the same with only some regions kept, the same regions in the walk's own order, and a link
// outside the map left to the map's search; with the map's links held, the same answers, and
// none from the held lists once the links were let go or another map is searched.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/URegionRange.h"

namespace {

// Regions 0 .. N-1, each with links to a few near regions (a strip) and now and then a far one;
// some links one-way, some repeated.
std::unique_ptr<TRegionDefs> RandomMap(int32_t N, uint32_t Seed) {
  auto M = std::make_unique<TRegionDefs>();
  std::mt19937 Rng(Seed);
  for (int32_t I = 0; I < N; ++I) {
    auto R = std::make_unique<TRegionDef>();
    R->UID = I;
    M->Add(std::move(R));
  }
  auto Pick = [&](int32_t From) {
    const int32_t Near = From + static_cast<int32_t>(Rng() % 21) - 10;
    const int32_t Far = static_cast<int32_t>(Rng() % static_cast<uint32_t>(N));
    return Rng() % 8 == 0 ? Far : std::clamp(Near, 0, N - 1);
  };
  for (int32_t I = 0; I < N; ++I) {
    const int32_t Links = static_cast<int32_t>(Rng() % 6);
    for (int32_t K = 0; K < Links; ++K) {
      const int32_t To = Pick(I);
      M->Get(I)->Links.AddLink(To);
      if (Rng() % 4 != 0) M->Get(To)->Links.AddLink(I);
    }
  }
  return M;
}

std::vector<int32_t> MapSearch(const TRegionDefs& M, int32_t Region, int32_t Steps) {
  TIntList L;
  M.GetRegionsInRange(Region, L, Steps, true, nullptr);
  std::vector<int32_t> V;
  for (int32_t I = 0; I < L.Count(); ++I) V.push_back(L.GetInt(I));
  return V;
}

TEST(RegionRange, SameRegionsInTheSameOrderAsTheMapSearch) {
  // Sizes whose UIDs have one to five digits, so the text order differs from the numeric one;
  // one searcher for every map and every start: its marks must not leak, and maps grow and
  // shrink under it.
  TRegionRange Range;
  for (const auto& [N, Seed] :
       std::vector<std::pair<int32_t, uint32_t>>{{1, 1}, {12, 2}, {150, 3}, {1300, 4}, {12000, 5}, {150, 6}, {20000, 7}}) {
    const std::unique_ptr<TRegionDefs> M = RandomMap(N, Seed);
    std::mt19937 Rng(Seed * 7919);
    for (int32_t K = 0; K < 50; ++K) {
      const int32_t Region = static_cast<int32_t>(Rng() % static_cast<uint32_t>(N));
      const int32_t Steps = static_cast<int32_t>(Rng() % 8);
      SCOPED_TRACE("map " + std::to_string(N) + " region " + std::to_string(Region) + " steps " + std::to_string(Steps));
      std::vector<int32_t> Got{-7};
      ASSERT_TRUE(Range.Find(*M, Region, Steps, Got));
      ASSERT_EQ(Got, MapSearch(*M, Region, Steps));
      // In the walk's own order: the same regions, once each, the start first.
      std::vector<int32_t> Reached{-7};
      ASSERT_TRUE(Range.Reach(*M, Region, Steps, Reached));
      ASSERT_FALSE(Reached.empty());
      ASSERT_EQ(Reached.front(), Region);
      std::sort(Reached.begin(), Reached.end());
      std::sort(Got.begin(), Got.end());
      ASSERT_EQ(Reached, Got);
    }
  }
}

TEST(RegionRange, KeepsOnlyTheAcceptedRegionsInTheMapSearchOrder) {
  // The map's search with the regions Keep refuses struck out afterwards, for kept shares from
  // none to all, ranges from the start alone to past the map, and one searcher over all starts
  // and maps (the plain search and the kept one taking turns on it).
  TRegionRange Range;
  for (const auto& [N, Seed] : std::vector<std::pair<int32_t, uint32_t>>{{1, 11}, {40, 12}, {1300, 13}, {12000, 14}}) {
    const std::unique_ptr<TRegionDefs> M = RandomMap(N, Seed);
    std::mt19937 Rng(Seed * 104729);
    for (const uint32_t KeptInHundred : {0u, 3u, 30u, 90u, 100u}) {
      std::vector<char> Kept(static_cast<size_t>(N));
      for (char& K : Kept) K = Rng() % 100 < KeptInHundred;
      for (int32_t K = 0; K < 12; ++K) {
        const int32_t Region = static_cast<int32_t>(Rng() % static_cast<uint32_t>(N));
        const int32_t Steps = static_cast<int32_t>(Rng() % 7);
        SCOPED_TRACE("map " + std::to_string(N) + " kept " + std::to_string(KeptInHundred) + "% region " +
                     std::to_string(Region) + " steps " + std::to_string(Steps));
        const std::vector<int32_t> Plain = MapSearch(*M, Region, Steps);
        std::vector<int32_t> Want;
        for (const int32_t R : Plain)
          if (Kept[static_cast<size_t>(R)]) Want.push_back(R);
        std::vector<int32_t> Got{-7}, All;
        ASSERT_TRUE(Range.Find(*M, Region, Steps, Got, [&](int32_t R) { return Kept[static_cast<size_t>(R)] != 0; }));
        ASSERT_EQ(Got, Want);
        ASSERT_TRUE(Range.Find(*M, Region, Steps, All));
        ASSERT_EQ(All, Plain);
      }
    }
  }
}

TEST(RegionRange, RanksNumbersAsTheirTextsSort) {
  // Every count up to past a hundred, and counts about each power of ten beyond: the ends of
  // the walk (a last number ending in 9, a power of ten, one past it) are where it can slip.
  std::vector<size_t> Counts;
  for (size_t N = 0; N <= 121; ++N) Counts.push_back(N);
  for (const size_t P : {1000u, 10000u, 100000u})
    for (const size_t N : {P - 1, P, P + 1, P + 9, P + 10, P + 11}) Counts.push_back(N);
  Counts.push_back(23457);
  const size_t Most = *std::max_element(Counts.begin(), Counts.end());
  // All the numbers in the order of their texts; those below N keep that order among them.
  std::vector<std::string> Texts;
  for (size_t I = 0; I < Most; ++I) Texts.push_back(std::to_string(I));
  std::sort(Texts.begin(), Texts.end());
  std::vector<uint32_t> Order;
  for (const std::string& T : Texts) Order.push_back(static_cast<uint32_t>(std::stoul(T)));
  std::vector<uint32_t> Rank;
  for (const size_t N : Counts) {
    std::vector<uint32_t> Want(N);
    uint32_t Place = 0;
    for (const uint32_t V : Order)
      if (V < N) Want[V] = Place++;
    TextRanksOf(N, Rank);
    ASSERT_EQ(Rank, Want) << "numbers " << N;
  }
}

TEST(RegionRange, LeavesStartsAndLinksOutsideTheMapToTheMapSearch) {
  const std::unique_ptr<TRegionDefs> M = RandomMap(30, 9);
  M->Get(3)->Links.AddLink(30);
  TRegionRange Range;
  std::vector<int32_t> Got;
  EXPECT_FALSE(Range.Find(*M, 30, 2, Got));
  EXPECT_FALSE(Range.Find(*M, -1, 0, Got));
  EXPECT_FALSE(Range.Find(*M, 3, 1, Got));
  EXPECT_FALSE(Range.Reach(*M, 3, 1, Got));
  EXPECT_FALSE(Range.Reach(*M, 30, 0, Got));
  // Not reached within the range, the bad link does not matter.
  EXPECT_TRUE(Range.Find(*M, 3, 0, Got));
  EXPECT_EQ(Got, std::vector<int32_t>{3});
  // Kept or not, a bad link reached fails the search.
  const auto None = [](int32_t) { return false; };
  EXPECT_FALSE(Range.Find(*M, 3, 1, Got, None));
  EXPECT_FALSE(Range.Find(*M, 30, 0, Got, None));
  EXPECT_TRUE(Range.Find(*M, 3, 0, Got, None));
  EXPECT_TRUE(Got.empty());
}

TEST(RegionRange, HeldLinksGiveTheWalkOverTheDefinitions) {
  // One searcher holding each map's links, one walking the definitions: the same regions in
  // both orders for every start and range, kept or not, and the same failure, with the same
  // regions walked before it, at a link outside the map.
  for (const auto& [N, Seed] : std::vector<std::pair<int32_t, uint32_t>>{{1, 21}, {40, 22}, {1300, 23}, {12000, 24}}) {
    const std::unique_ptr<TRegionDefs> M = RandomMap(N, Seed);
    if (N > 30) M->Get(N / 2)->Links.AddLink(N + 5);
    TRegionRange Held, Plain;
    Held.HoldLinks(*M);
    ASSERT_TRUE(Held.HoldsLinks(*M));
    std::mt19937 Rng(Seed * 31);
    for (int32_t K = 0; K < 60; ++K) {
      const int32_t Region = K == 0 ? N / 2 : static_cast<int32_t>(Rng() % static_cast<uint32_t>(N));
      const int32_t Steps = static_cast<int32_t>(Rng() % 8);
      SCOPED_TRACE("map " + std::to_string(N) + " region " + std::to_string(Region) + " steps " + std::to_string(Steps));
      std::vector<int32_t> A{-7}, B{-8};
      ASSERT_EQ(Held.Reach(*M, Region, Steps, A), Plain.Reach(*M, Region, Steps, B));
      ASSERT_EQ(A, B);
      ASSERT_EQ(Held.Find(*M, Region, Steps, A), Plain.Find(*M, Region, Steps, B));
      ASSERT_EQ(A, B);
      const auto Odd = [](int32_t R) { return R % 2 != 0; };
      ASSERT_EQ(Held.Find(*M, Region, Steps, A, Odd), Plain.Find(*M, Region, Steps, B, Odd));
      ASSERT_EQ(A, B);
    }
  }
}

TEST(RegionRange, LinksLetGoOrAnotherMapAreWalkedAnew) {
  // Links added after the hold are seen once the searcher lets go; a second map of the same
  // size is walked over its own definitions while the first is held.
  const std::unique_ptr<TRegionDefs> M = RandomMap(300, 31), Other = RandomMap(300, 32);
  TRegionRange Range;
  Range.HoldLinks(*M);
  EXPECT_FALSE(Range.HoldsLinks(*Other));
  std::vector<int32_t> Got;
  ASSERT_TRUE(Range.Find(*Other, 5, 3, Got));
  EXPECT_EQ(Got, MapSearch(*Other, 5, 3));
  M->Get(7)->Links.AddLink(299);
  Range.LetGoLinks();
  EXPECT_FALSE(Range.HoldsLinks(*M));
  ASSERT_TRUE(Range.Find(*M, 7, 1, Got));
  EXPECT_EQ(Got, MapSearch(*M, 7, 1));
  EXPECT_NE(std::find(Got.begin(), Got.end(), 299), Got.end());
  // A map with a region missing is not held.
  TRegionDefs Gap;
  Gap.Add(std::make_unique<TRegionDef>());
  Gap.Add(std::unique_ptr<TRegionDef>());
  Range.HoldLinks(Gap);
  EXPECT_FALSE(Range.HoldsLinks(Gap));
}

}  // namespace
