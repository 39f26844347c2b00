// The faction's theater look-ups by region answer from an index of its AI theaters: for random
// theaters, and after each kind of change to them, every answer is the one of the walk over the
// theaters' region lists.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support_fixture.h"

#include "database/UArea.h"
#include "factions/UFactionTheaters.h"

using namespace factiontest;

namespace {

// The answers of the list walks: the first theater in list order holding the region in its core.
TArea* WalkCoreTheater(const TFaction& F, int32_t R) {
  for (const auto& T : F.AITheaters)
    if (T->IsCoreRegion(R)) return T.get();
  return nullptr;
}

// The regions of a list's lines as a plain reading gives them, in their order.
std::vector<int32_t> Plain(const TIntList& L) {
  std::vector<int32_t> V;
  for (int32_t I = 0; I < L.Count(); ++I) V.push_back(L.GetInt(I));
  return V;
}

void ExpectAsWalk(const TFaction& F, int32_t Low, int32_t High, const std::string& When) {
  SCOPED_TRACE(When);
  // The lines the index keeps converted, theater by theater, are those of a plain reading.
  const TTheaterIndex& Index = F.TheaterIndex();
  for (int32_t P = 0; P < F.AITheaters.Count(); ++P) {
    const TArea& T = *F.AITheaters.Get(P);
    ASSERT_EQ(Index.PositionOf(T), P);
    ASSERT_TRUE(Index.Lines(P, false) && Index.Lines(P, true));
    ASSERT_EQ(*Index.Lines(P, false), Plain(T)) << "theater " << T.UID;
    ASSERT_EQ(*Index.Lines(P, true), Plain(T.CoreRegions)) << "theater " << T.UID;
  }
  EXPECT_EQ(Index.Lines(F.AITheaters.Count(), false), nullptr);
  EXPECT_EQ(Index.Lines(-1, true), nullptr);
  for (int32_t R = Low; R <= High; ++R) {
    ASSERT_EQ(F.GetTheaterOfRegion(R), WalkCoreTheater(F, R)) << "region " << R;
    for (const auto& T : F.AITheaters) {
      ASSERT_EQ(F.TheaterHasRegion(*T, R), T->HasRegion(R)) << "region " << R << " theater " << T->UID;
      ASSERT_EQ(F.TheaterHasCoreRegion(*T, R), T->IsCoreRegion(R)) << "region " << R << " theater " << T->UID;
    }
  }
}

class TheaterIndex_ : public TSupportTest {
protected:
  void SetUp() override {
    TSupportTest::SetUp();
    F = AddFaction(0);
  }
  // A theater of Regions random regions of 0 .. Span - 1 (repeats kept), a few of them its core.
  std::unique_ptr<TArea> RandomTheater(int32_t UID, int32_t Regions, int32_t Span) {
    auto T = std::make_unique<TArea>();
    T->UID = UID;
    for (int32_t I = 0; I < Regions; ++I) {
      const int32_t R = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Span));
      T->AddInt(R);
      if (Rng() % 3 == 0) T->CoreRegions.AddInt(R);
    }
    return T;
  }
  TFaction* F = nullptr;
  std::mt19937 Rng{20261214};
};

TEST_F(TheaterIndex_, RandomTheatersAnswerAsTheWalkThroughEveryChange) {
  constexpr int32_t Span = 80;
  for (int32_t Round = 0; Round < 20; ++Round) {
    const std::string At = "round " + std::to_string(Round);
    F->AITheaters.Clear();
    const int32_t N = 1 + static_cast<int32_t>(Rng() % 6);
    for (int32_t I = 0; I < N; ++I) F->AITheaters.Add(RandomTheater(I, 5 + static_cast<int32_t>(Rng() % 30), Span));
    ExpectAsWalk(*F, -2, Span + 1, At + ", set up");

    TArea& T = *F->AITheaters.Get(static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)));
    T.CoreRegions.AddInt(static_cast<int32_t>(Rng() % Span));
    ExpectAsWalk(*F, -2, Span + 1, At + ", a core region added");
    T.AddInt(Span + 5);
    ExpectAsWalk(*F, -2, Span + 6, At + ", a region added beyond the others");
    if (T.CoreRegions.Count() > 0) T.CoreRegions.Delete(0);
    ExpectAsWalk(*F, -2, Span + 6, At + ", a core region removed");
    // The same number of regions, one of them another: the writer says so.
    T.CoreRegions.AddInt(static_cast<int32_t>(Rng() % Span));
    ExpectAsWalk(*F, -2, Span + 6, At + ", before the rewrite");
    T.CoreRegions.SetInt(T.CoreRegions.Count() - 1, static_cast<int32_t>(Rng() % Span));
    F->TheatersChanged();
    ExpectAsWalk(*F, -2, Span + 6, At + ", a core region rewritten");

    F->AITheaters.Add(RandomTheater(N, 20, Span));
    ExpectAsWalk(*F, -2, Span + 6, At + ", a theater added");
    if (F->AITheaters.Count() > 1) {
      F->AITheaters.Insert(0, F->AITheaters.Extract(F->AITheaters.Count() - 1));
      F->AITheaters.Delete(F->AITheaters.Count() - 1);
      ExpectAsWalk(*F, -2, Span + 6, At + ", the last theater put first and another removed");
    }
  }
  F->AITheaters.Clear();
  ExpectAsWalk(*F, -2, Span + 6, "no theaters");
}

TEST_F(TheaterIndex_, OddRegionNumbersAndOutsideTheatersAnswerAsTheWalk) {
  // Negative numbers, and numbers too far apart for tables.
  for (const int32_t Far : {100, 1 << 23}) {
    F->AITheaters.Clear();
    auto A = std::make_unique<TArea>();
    for (const int32_t R : {-1, 3, Far}) {
      A->AddInt(R);
      A->CoreRegions.AddInt(R);
    }
    auto B = std::make_unique<TArea>();
    for (const int32_t R : {-7, 3, 4}) B->AddInt(R);
    B->CoreRegions.AddInt(4);
    B->CoreRegions.AddInt(-7);
    F->AITheaters.Add(std::move(A));
    F->AITheaters.Add(std::move(B));
    ExpectAsWalk(*F, -8, 6, "far region " + std::to_string(Far));
    EXPECT_EQ(F->GetTheaterOfRegion(Far), F->AITheaters.Get(0));
    EXPECT_EQ(F->GetTheaterOfRegion(Far + 1), nullptr);
    // A place outside the index holds nothing, from the tables as from the walk.
    const TTheaterIndex& Index = F->TheaterIndex();
    for (const int32_t P : {-1, 2, 1 << 20})
      for (const int32_t R : {-7, 3, 4, Far}) {
        EXPECT_FALSE(Index.Holds(P, R)) << "place " << P << " region " << R;
        EXPECT_FALSE(Index.HoldsInCore(P, R)) << "place " << P << " region " << R;
      }
  }
  // A theater that is not one of the faction's is asked of its own lists.
  TArea Other;
  Other.AddInt(9);
  Other.CoreRegions.AddInt(9);
  EXPECT_TRUE(F->TheaterHasRegion(Other, 9));
  EXPECT_TRUE(F->TheaterHasCoreRegion(Other, 9));
  EXPECT_FALSE(F->TheaterHasRegion(Other, 3));
}

}  // namespace
