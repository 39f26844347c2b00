// The object pool: room handed out never overlaps room still held (nor the slab's address at
// its end), is aligned, is taken again once freed, and slabs emptied go back to the allocator;
// other sizes, unpooled pools, alignments beyond the allocator's and objects too large for a
// slab go to the general allocator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/UObjectPool.h"

namespace {

struct THeld {
  unsigned char* P;
  unsigned char Mark;
};

// Each object held is filled with its own byte: a slot handed out twice, or slots that overlap,
// spoil a fill before it is checked.
void Fill(const THeld& H, size_t Size) { std::memset(H.P, H.Mark, Size); }

bool Intact(const THeld& H, size_t Size) {
  for (size_t I = 0; I < Size; ++I)
    if (H.P[I] != H.Mark) return false;
  return true;
}

TEST(ObjectPool, RandomMakingAndFreeingKeepsEveryObjectWholeAndGivesSlabsBack) {
  struct TShape {
    size_t Size, Align;
  };
  for (const TShape& Shape : {TShape{1, 1}, TShape{8, 8}, TShape{100, 4}, TShape{264, 8}, TShape{832, 16},
                              TShape{1728, 8}, TShape{20000, 16}}) {
    const size_t Size = Shape.Size;
    SCOPED_TRACE(Size);
    TObjectPool Pool(Size, Shape.Align, true);
    ASSERT_GT(Pool.SlotsPerSlab(), 0u);
    std::mt19937 Rng(static_cast<uint32_t>(Size));
    std::vector<THeld> Held;
    unsigned char Next = 1;
    // Phases that grow, churn and shrink the population over several slabs.
    const size_t Peak = Pool.SlotsPerSlab() * 3 + 7;
    for (int Phase = 0; Phase < 6; ++Phase) {
      const size_t Target = Phase % 2 == 0 ? Peak : Peak / 5;
      for (int Step = 0; Step < 4000; ++Step) {
        const bool Make = Held.size() < Target ? Rng() % 4 != 0 : Rng() % 4 == 0;
        if (Make) {
          auto* P = static_cast<unsigned char*>(Pool.Allocate(Size));
          ASSERT_EQ(reinterpret_cast<uintptr_t>(P) % Shape.Align, 0u);
          Held.push_back({P, Next});
          Fill(Held.back(), Size);
          Next = static_cast<unsigned char>(Next % 250 + 1);
        } else if (!Held.empty()) {
          const size_t K = Rng() % Held.size();
          ASSERT_TRUE(Intact(Held[K], Size));
          Pool.Free(Held[K].P, Size);
          Held[K] = Held.back();
          Held.pop_back();
        }
        ASSERT_EQ(Pool.LiveCount(), Held.size());
      }
      // Never more slabs than the objects need, beyond the one kept and the ones with room
      // that the freeing left.
      EXPECT_GE(Pool.SlabCount() * Pool.SlotsPerSlab(), Held.size());
    }
    for (const THeld& H : Held) {
      ASSERT_TRUE(Intact(H, Size));
      Pool.Free(H.P, Size);
    }
    EXPECT_EQ(Pool.LiveCount(), 0u);
    EXPECT_LE(Pool.SlabCount(), 1u);
  }
}

TEST(ObjectPool, FreedRoomIsTakenAgainAndEmptiedSlabsGoBackInEitherOrder) {
  for (const bool Reverse : {false, true}) {
    SCOPED_TRACE(Reverse);
    const size_t Size = 264;
    TObjectPool Pool(Size, 8, true);
    const size_t PerSlab = Pool.SlotsPerSlab();
    // A slot is the room of the allocator's chunk: the object and one address.
    EXPECT_EQ(PerSlab, (TObjectPool::SlabBytes - 64) / 272);
    std::vector<void*> P;
    for (size_t I = 0; I < PerSlab * 3; ++I) {
      P.push_back(Pool.Allocate(Size));
      EXPECT_EQ(Pool.SlabCount(), I / PerSlab + 1) << I;
    }
    // A full slab with one object freed gives that room to the next object.
    Pool.Free(P[5], Size);
    void* Again = Pool.Allocate(Size);
    EXPECT_EQ(Again, P[5]);
    P[5] = Again;
    if (Reverse) std::reverse(P.begin(), P.end());
    for (size_t I = 0; I < P.size(); ++I) {
      Pool.Free(P[I], Size);
      // The slabs still holding objects (freed in order, slab by slab), and emptied ones up to
      // as many (one at least).
      const size_t Left = P.size() - I - 1, Holding = (Left + PerSlab - 1) / PerSlab;
      EXPECT_EQ(Pool.SlabCount() - Pool.EmptyCount(), Holding) << I;
      EXPECT_GE(Pool.EmptyCount(), Holding == 0 ? 1u : 0u) << I;
      EXPECT_LE(Pool.EmptyCount(), std::max<size_t>(1, Holding)) << I;
    }
    // The slab kept serves the next object without a new one.
    void* Q = Pool.Allocate(Size);
    EXPECT_EQ(Pool.SlabCount(), 1u);
    Pool.Free(Q, Size);
  }
}

// A world read while the old one stands, then the old one freed, then the next read: the
// next world's objects take the old one's room without a slab more, and freeing everything
// leaves one slab.
TEST(ObjectPool, TheNextWorldTakesTheRoomOfTheWorldFreedBeforeIt) {
  const size_t Size = 832;
  TObjectPool Pool(Size, 8, true);
  const size_t Count = Pool.SlotsPerSlab() * 10 + 3;
  const auto Make = [&] {
    std::vector<void*> W;
    for (size_t I = 0; I < Count; ++I) W.push_back(Pool.Allocate(Size));
    return W;
  };
  const auto FreeAll = [&](std::vector<void*>& W) {
    for (void* P : W) Pool.Free(P, Size);
    W.clear();
  };
  std::vector<void*> Old = Make();
  for (int Round = 0; Round < 4; ++Round) {
    std::vector<void*> New = Make();
    const size_t Held = Pool.SlabCount();
    FreeAll(Old);
    EXPECT_EQ(Pool.SlabCount(), Held) << Round;
    Old = std::move(New);
    std::vector<void*> Next = Make();
    EXPECT_EQ(Pool.SlabCount(), Held) << Round;
    FreeAll(Next);
  }
  FreeAll(Old);
  EXPECT_EQ(Pool.SlabCount(), 1u);
  EXPECT_EQ(Pool.EmptyCount(), 1u);
}

TEST(ObjectPool, OtherSizesUnpooledPoolsAndHugeObjectsGoToTheAllocator) {
  struct TCase {
    size_t PoolSize, Align, Asked;
    bool Pooled;
  };
  for (const TCase& C : {TCase{264, 8, 272, true}, TCase{264, 8, 8, true}, TCase{264, 8, 264, false},
                         TCase{64, 32, 64, true}, TCase{TObjectPool::SlabBytes - 64, 8, TObjectPool::SlabBytes - 64, true}}) {
    SCOPED_TRACE(C.Asked);
    TObjectPool Pool(C.PoolSize, C.Align, C.Pooled);
    std::vector<void*> P;
    for (int I = 0; I < 50; ++I) {
      P.push_back(Pool.Allocate(C.Asked));
      std::memset(P.back(), 0x5A, C.Asked);
    }
    EXPECT_EQ(Pool.LiveCount(), 0u);
    EXPECT_EQ(Pool.SlabCount(), 0u);
    for (void* Q : P) Pool.Free(Q, C.Asked);
  }
  // Freeing nothing is nothing.
  TObjectPool Pool(64, 8, true);
  Pool.Free(nullptr, 64);
  EXPECT_EQ(Pool.SlabCount(), 0u);
}

}  // namespace
