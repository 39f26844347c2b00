#include "host/UHostEconomyDraw.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"

namespace {

// One draw below the total, as the bag draws below its count.
int64_t DrawBelow(int64_t Total) { return Random(static_cast<int32_t>(std::min<int64_t>(Total, INT32_MAX))); }

}  // namespace

int32_t TradeCopies(double Weight) {
  const double N = std::isnan(Weight) ? 0 : std::nearbyint(Weight);
  if (N <= 0) return 0;
  return static_cast<int32_t>(std::min<double>(N, RandomBagMaxCopies));
}

void TWeightedDraw::Add(int32_t Value, double Weight) {
  const int32_t N = TradeCopies(Weight);
  if (N == 0) return;
  FTotal += N;
  FItems.push_back({Value, FTotal});
}

int32_t TWeightedDraw::Draw() const {
  if (FTotal == 0) return -1;
  const int64_t R = DrawBelow(FTotal);
  const auto It = std::upper_bound(FItems.begin(), FItems.end(), R,
                                   [](int64_t X, const std::pair<int32_t, int64_t>& E) { return X < E.second; });
  return It == FItems.end() ? -1 : It->first;
}

void TCopiesTree::Reset(size_t Slots) {
  FTree.assign(Slots + 1, 0);
  FCopies.assign(Slots, 0);
  FTotal = 0;
  FTopBit = 1;
  while (FTopBit * 2 <= Slots) FTopBit *= 2;
}

void TCopiesTree::Set(size_t Slot, int32_t Copies) {
  const int64_t Delta = static_cast<int64_t>(Copies) - FCopies[Slot];
  if (Delta == 0) return;
  FCopies[Slot] = Copies;
  FTotal += Delta;
  for (size_t I = Slot + 1; I < FTree.size(); I += I & (~I + 1)) FTree[I] += Delta;
}

void TCopiesTree::Assign(const std::vector<int32_t>& Copies) {
  const size_t N = Copies.size();
  FCopies.assign(Copies.begin(), Copies.end());
  FTree.assign(N + 1, 0);
  FTotal = 0;
  FTopBit = 1;
  while (FTopBit * 2 <= N) FTopBit *= 2;
  // Each node takes its own slot, then adds itself into its parent: every node ends with the
  // sum of its range, as the Sets would leave it.
  int64_t* const T = FTree.data();
  for (size_t I = 1; I <= N; ++I) {
    const int64_t C = Copies[I - 1];
    FTotal += C;
    T[I] += C;
    const size_t Parent = I + (I & (~I + 1));
    if (Parent <= N) T[Parent] += T[I];
  }
}

int32_t TCopiesTree::Draw() const {
  if (FTotal == 0) return -1;
  int64_t R = DrawBelow(FTotal);
  // The first slot whose running sum exceeds R: descend to the last position whose sum is
  // R or less; the slot after it.
  size_t Pos = 0;
  for (size_t Step = FTopBit; Step != 0; Step /= 2)
    if (Pos + Step < FTree.size() && FTree[Pos + Step] <= R) {
      Pos += Step;
      R -= FTree[Pos];
    }
  return Pos < FCopies.size() ? static_cast<int32_t>(Pos) : -1;
}
