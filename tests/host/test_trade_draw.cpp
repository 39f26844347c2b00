// The trade matching's lotteries: a running-sum tree draws the candidate the bag of copies
// draws, from the same seed, with the same draw of the shared generator, whatever other trees
// share its container.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "host/UHostEconomyDraw.h"

namespace {

// A weight as the matching may give one: ties, none, below none, halves, fractions, more
// than a bag holds, and NaN.
double RandomWeight(std::mt19937& Rng) {
  switch (Rng() % 8) {
    case 0: return 0;
    case 1: return -static_cast<double>(Rng() % 5);
    case 2: return 0.5 + static_cast<double>(Rng() % 4);  // halves go to the even neighbour
    case 3: return static_cast<double>(Rng() % 1000) / 7.0;
    case 4: return 256 + static_cast<double>(Rng() % 300);
    case 5: return Rng() % 50 == 0 ? std::nan("") : 3;
    default: return static_cast<double>(1 + Rng() % 4);  // many ties
  }
}

// The bag's pick over the slots' weights (slots of no copy left out, as the matching leaves
// closed offers out) and the seed after it.
std::pair<int32_t, uint32_t> BagDraw(const std::vector<double>& W, uint32_t Seed) {
  TWeightedDraw Bag;
  for (size_t I = 0; I < W.size(); ++I) Bag.Add(static_cast<int32_t>(I), W[I]);
  RandSeed = Seed;
  const int32_t Pick = Bag.Draw();
  return {Pick, RandSeed};
}

std::pair<int32_t, uint32_t> TreeDraw(const TCopiesTrees& L, int32_t T, uint32_t Seed) {
  RandSeed = Seed;
  const int32_t Pick = L.Draw(T);
  return {Pick, RandSeed};
}

}  // namespace

// Several lotteries live in one container of trees, as a book's do: each tree is drawn beside
// its own bag, trees of other sizes added and changed between its draws.
TEST(TradeDraw, TreePicksTheBagsCandidate) {
  std::mt19937 Rng(11);
  const uint32_t Saved = RandSeed;
  TCopiesTrees L;
  for (int32_t Run = 0; Run < 300; ++Run) {
    if (Run % 50 == 0) L.Clear();
    const size_t N = 1 + Rng() % (Run < 100 ? 9 : 200);
    std::vector<double> W(N);
    const int32_t Before = L.Add(Rng() % 5);  // neighbours on either side
    const int32_t T = L.Add(N);
    const int32_t After = L.Add(std::vector<int32_t>(Rng() % 7, 3));
    ASSERT_EQ(L.Slots(T), N);
    for (size_t I = 0; I < N; ++I) {
      W[I] = RandomWeight(Rng);
      L.Set(T, I, TradeCopies(W[I]));
    }
    // Draws at many seeds, then after changes to single slots (a seller's quantity changes,
    // an offer closes), as the matching makes them between draws.
    for (int32_t Change = 0; Change < 20; ++Change) {
      for (int32_t D = 0; D < 10; ++D) {
        const uint32_t Seed = static_cast<uint32_t>(Rng());
        ASSERT_EQ(TreeDraw(L, T, Seed), BagDraw(W, Seed)) << "run " << Run << " change " << Change;
      }
      const size_t Slot = Rng() % N;
      W[Slot] = Rng() % 3 == 0 ? 0 : RandomWeight(Rng);
      L.Set(T, Slot, TradeCopies(W[Slot]));
      if (L.Slots(Before) > 0) L.Set(Before, Rng() % L.Slots(Before), static_cast<int32_t>(Rng() % 257));
      if (L.Slots(After) > 0) L.Set(After, 0, static_cast<int32_t>(Rng() % 257));
    }
  }
  // No copy anywhere: no draw, the seed stays.
  TCopiesTrees Empty;
  const int32_t E = Empty.Add(3);
  Empty.Set(E, 1, 4);
  Empty.Set(E, 1, 0);
  EXPECT_EQ(TreeDraw(Empty, E, 99), std::make_pair(-1, 99u));
  EXPECT_EQ(TreeDraw(Empty, Empty.Add(0), 99), std::make_pair(-1, 99u));
  EXPECT_EQ(BagDraw({0, -1, std::nan("")}, 99), std::make_pair(-1, 99u));
  RandSeed = Saved;
}

// A tree given all its slots at once (added so, or assigned over a tree used before) holds
// what the slot-by-slot tree holds: the same draws from the same seeds, the same total, and the
// same after single changes.
TEST(TradeDraw, ATreeBuiltAtOnceDrawsAsOneBuiltSlotBySlot) {
  std::mt19937 Rng(23);
  const uint32_t Saved = RandSeed;
  TCopiesTrees L;
  for (int32_t Run = 0; Run < 200; ++Run) {
    const size_t N = Rng() % (Run < 50 ? 10 : 300);
    std::vector<int32_t> Copies(N);
    const int32_t BySlot = L.Add(N);
    for (size_t I = 0; I < N; ++I) {
      Copies[I] = Rng() % 3 == 0 ? 0 : static_cast<int32_t>(Rng() % 257);
      L.Set(BySlot, I, Copies[I]);
    }
    const int32_t Added = L.Add(Copies);
    // A tree used before: nothing of it stays.
    const int32_t Assigned = L.Add(N);
    for (size_t I = 0; I < N; ++I) L.Set(Assigned, I, static_cast<int32_t>(Rng() % 257));
    L.Assign(Assigned, Copies);
    for (int32_t Change = 0; Change < 5; ++Change) {
      for (const int32_t T : {Added, Assigned}) {
        ASSERT_EQ(L.Total(T), L.Total(BySlot)) << "run " << Run;
        for (int32_t D = 0; D < 10; ++D) {
          const uint32_t Seed = static_cast<uint32_t>(Rng());
          ASSERT_EQ(TreeDraw(L, T, Seed), TreeDraw(L, BySlot, Seed)) << "run " << Run << " change " << Change;
        }
      }
      if (N == 0) break;
      const size_t Slot = Rng() % N;
      const int32_t C = static_cast<int32_t>(Rng() % 257);
      for (const int32_t T : {BySlot, Added, Assigned}) L.Set(T, Slot, C);
      ASSERT_EQ(L.Copies(Added, Slot), C);
    }
  }
  RandSeed = Saved;
}

// A buyers' tree takes the purchases closed since its last draw all at once: the slots listed
// (in any order, some twice, some already without a copy, none or every one) end as Sets to 0
// of each leave them, in a container shared with other trees, which keep theirs.
TEST(TradeDraw, EmptyingListedSlotsLeavesWhatSetsToNoneLeave) {
  std::mt19937 Rng(31);
  const uint32_t Saved = RandSeed;
  TCopiesTrees L;
  for (int32_t Run = 0; Run < 200; ++Run) {
    // Short rows, rows of runs, and now and then a row long enough for the tree.
    const size_t N = 1 + Rng() % (Run < 50 ? 10 : Run % 10 == 9 ? 2 * TCopiesTrees::BlockedSlots : 300);
    const int32_t BySlot = L.Add(N), AtOnce = L.Add(N), Other = L.Add(N);
    for (size_t I = 0; I < N; ++I) {
      const int32_t C = Rng() % 4 == 0 ? 0 : static_cast<int32_t>(Rng() % 257);
      for (const int32_t T : {BySlot, AtOnce, Other}) L.Set(T, I, C);
    }
    const int64_t OtherTotal = L.Total(Other);
    for (int32_t Round = 0; Round < 4; ++Round) {
      std::vector<int32_t> Slots;
      const size_t K = Round == 3 ? N : Rng() % (N + 1);
      for (size_t I = 0; I < K; ++I) Slots.push_back(Round == 3 ? static_cast<int32_t>(I) : static_cast<int32_t>(Rng() % N));
      for (const int32_t S : Slots) L.Set(BySlot, static_cast<size_t>(S), 0);
      L.Empty(AtOnce, Slots);
      ASSERT_EQ(L.Total(AtOnce), L.Total(BySlot)) << "run " << Run << " round " << Round;
      for (size_t I = 0; I < N; ++I) ASSERT_EQ(L.Copies(AtOnce, I), L.Copies(BySlot, I)) << "slot " << I;
      for (int32_t D = 0; D < 10; ++D) {
        const uint32_t Seed = static_cast<uint32_t>(Rng());
        ASSERT_EQ(TreeDraw(L, AtOnce, Seed), TreeDraw(L, BySlot, Seed)) << "run " << Run << " round " << Round;
      }
      // Between the emptyings a slot may take copies again, as a seller's tree does.
      const size_t Slot = Rng() % N;
      const int32_t C = static_cast<int32_t>(Rng() % 257);
      for (const int32_t T : {BySlot, AtOnce}) L.Set(T, Slot, C);
    }
    ASSERT_EQ(L.Total(Other), OtherTotal);
    if (Run % 40 == 39) {
      L.Clear();
      // The room of the trees cleared is given again: a new tree holds none of their copies.
      const int32_t Fresh = L.Add(N);
      ASSERT_EQ(L.Total(Fresh), 0);
      for (size_t I = 0; I < N; ++I) ASSERT_EQ(L.Copies(Fresh, I), 0) << "slot " << I;
    }
  }
  RandSeed = Saved;
}

// Rows up to FlatSlots keep no running sums and draw by walking their copies; rows up to
// BlockedSlots keep a sum per run of RunSlots slots; longer rows keep the tree. On either side
// of each size, with a last run full or short, and across them within one container, each row
// draws the bag's candidate: copies only at the first or the last slot, runs of none, ties, a
// full bag, and the same after changes, emptyings and a new assignment.
TEST(TradeDraw, ShortAndLongRowsDrawTheBagsCandidate) {
  constexpr size_t F = TCopiesTrees::FlatSlots, B = TCopiesTrees::BlockedSlots;
  const uint32_t Saved = RandSeed;
  std::mt19937 Rng(47);
  TCopiesTrees L;
  for (const size_t N : {size_t{1}, size_t{2}, F - 1, F, F + 1, 2 * F + 3, 4 * F, B, B + 1, B + F + 5}) {
    for (int32_t Shape = 0; Shape < 6; ++Shape) {
      std::vector<int32_t> Copies(N, 0);
      for (size_t I = 0; I < N; ++I) switch (Shape) {
          case 0: Copies[I] = I == 0 ? 5 : 0; break;                                   // the first alone
          case 1: Copies[I] = I + 1 == N ? 1 : 0; break;                               // the last alone
          case 2: Copies[I] = Rng() % 3 == 0 ? 0 : 2; break;                           // ties between runs of none
          case 3: Copies[I] = RandomBagMaxCopies; break;                               // every slot full
          case 4: Copies[I] = static_cast<int32_t>(Rng() % 257); break;                // anything
          default: Copies[I] = Rng() % 2 == 0 ? 0 : static_cast<int32_t>(1 + Rng() % 3);  // small, sparse
        }
      const int32_t Pad = L.Add(std::vector<int32_t>(Rng() % (2 * F), 7));  // rows of the other kind around it
      const int32_t T = L.Add(Copies);
      L.Add(Rng() % (3 * F));
      auto Check = [&](const char* Step) {
        std::vector<double> W(Copies.begin(), Copies.end());
        int64_t Total = 0;
        for (const int32_t C : Copies) Total += C;
        ASSERT_EQ(L.Total(T), Total) << N << " " << Shape << " " << Step;
        for (int32_t D = 0; D < 40; ++D) {
          const uint32_t Seed = static_cast<uint32_t>(Rng());
          ASSERT_EQ(TreeDraw(L, T, Seed), BagDraw(W, Seed)) << N << " " << Shape << " " << Step;
        }
      };
      Check("built");
      const size_t Slot = Rng() % N;
      Copies[Slot] = static_cast<int32_t>(Rng() % 257);
      L.Set(T, Slot, Copies[Slot]);
      if (L.Slots(Pad) > 0) L.Set(Pad, 0, 1);
      Check("set");
      std::vector<int32_t> Closed;
      for (size_t I = 0; I < N; ++I)
        if (Rng() % 2 == 0) Closed.push_back(static_cast<int32_t>(I));
      for (const int32_t S : Closed) Copies[static_cast<size_t>(S)] = 0;
      L.Empty(T, Closed);
      Check("emptied");
      for (int32_t& C : Copies) C = static_cast<int32_t>(Rng() % 4);
      L.Assign(T, Copies);
      Check("assigned");
    }
  }
  RandSeed = Saved;
}

TEST(TradeDraw, CopiesOfAWeight) {
  struct Case {
    double Weight;
    int32_t Copies;
  } Cases[] = {{0, 0}, {-3, 0}, {0.4, 0}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {3, 3},
               {255.6, 256}, {256, 256}, {1e9, 256}, {std::nan(""), 0}};
  for (const Case& C : Cases) EXPECT_EQ(TradeCopies(C.Weight), C.Copies) << C.Weight;
  // A whole weight goes in as the same weight rounded would.
  const uint32_t Saved = RandSeed;
  for (int32_t W : {-5, 0, 1, 7, 255, 256, 257, 100000}) {
    TWeightedDraw A, B;
    for (int32_t V = 0; V < 3; ++V) {
      A.Add(V, static_cast<double>(W + V));
      B.AddWhole(V, W + V);
    }
    RandSeed = 5;
    const int32_t PickA = A.Draw();
    RandSeed = 5;
    EXPECT_EQ(B.Draw(), PickA) << W;
  }
  RandSeed = Saved;
}
