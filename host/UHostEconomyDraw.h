// The weighted lotteries of the trade matching. Each is drawn as a bag of copies draws it
// (each weight made whole, halves to even, at most 256 copies, one draw of the shared
// generator over all copies, the copies in the order of the candidates) without laying the
// copies out: the same seed picks the same candidate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/URandomBag.h"

// The copies a weight puts in the bag: none for NaN or a weight that rounds to 0 or less.
int32_t TradeCopies(double Weight);

// A lottery filled candidate by candidate and drawn once.
class TWeightedDraw {
public:
  void Clear() { FItems.clear(), FTotal = 0; }
  void Add(int32_t Value, double Weight);
  // The same for a whole weight, without the rounding (a whole number rounds to itself).
  void AddWhole(int32_t Value, int32_t Weight) {
    if (Weight <= 0) return;
    FTotal += Weight < RandomBagMaxCopies ? Weight : RandomBagMaxCopies;
    FItems.push_back({Value, FTotal});
  }
  // The value of the drawn candidate; -1 when no candidate has a copy (no draw then).
  int32_t Draw() const;
  bool Empty() const { return FTotal == 0; }

private:
  std::vector<std::pair<int32_t, int64_t>> FItems;  // value and the copies up to it
  int64_t FTotal = 0;
};

// The same lottery over a fixed row of slots whose copies change one at a time between
// draws: a running-sum (Fenwick) tree over the copies draws and changes in log time. A slot
// of no copy is never drawn, as a candidate of no copy never enters the bag; the slots'
// order is the order of the candidates.
class TCopiesTree {
public:
  void Reset(size_t Slots);  // every slot without a copy
  void Set(size_t Slot, int32_t Copies);  // Copies is 0 .. 256
  // Every slot's copies at once (slot i takes Copies[i], 0 .. 256, as many slots as given):
  // the tree Reset and a Set per slot make, built in linear time.
  void Assign(const std::vector<int32_t>& Copies);
  int32_t Copies(size_t Slot) const { return FCopies[Slot]; }
  int64_t Total() const { return FTotal; }
  // The drawn slot; -1 when no slot has a copy (no draw then).
  int32_t Draw() const;

private:
  std::vector<int64_t> FTree;  // 1-based running sums
  std::vector<int32_t> FCopies;
  int64_t FTotal = 0;
  size_t FTopBit = 0;  // the highest power of two within the slot count
};
