#include "host/UHostEconomyDraw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <stdexcept>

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

void TCopiesTrees::Clear() {
  FTrees.clear();
  FSums.clear();
  FCopies.clear();
}

void TCopiesTrees::Reserve(size_t Trees, size_t Slots) {
  FTrees.reserve(Trees);
  FSums.reserve(Slots + Trees);
  FCopies.reserve(Slots);
}

int32_t TCopiesTrees::Add(size_t Slots) {
  TTree T;
  T.Sums = FSums.size();
  T.Copies = FCopies.size();
  T.Slots = Slots;
  while (T.TopBit * 2 <= Slots) T.TopBit *= 2;
  FSums.resize(FSums.size() + Slots + 1, 0);
  FCopies.resize(FCopies.size() + Slots, 0);
  FTrees.push_back(T);
  return Count() - 1;
}

int32_t TCopiesTrees::Add(const std::vector<int32_t>& Copies) {
  const int32_t T = Add(Copies.size());
  Build(FTrees.back(), Copies);
  return T;
}

void TCopiesTrees::Assign(int32_t T, const std::vector<int32_t>& Copies) {
  TTree& Tr = FTrees[static_cast<size_t>(T)];
  if (Copies.size() != Tr.Slots) throw std::logic_error("copies for another tree's slots");
  std::fill_n(FSums.begin() + static_cast<std::ptrdiff_t>(Tr.Sums), Tr.Slots + 1, 0);
  Build(Tr, Copies);
}

void TCopiesTrees::Build(TTree& Tr, const std::vector<int32_t>& Copies) {
  const size_t N = Tr.Slots;
  std::copy(Copies.begin(), Copies.end(), FCopies.begin() + static_cast<std::ptrdiff_t>(Tr.Copies));
  Tr.Total = 0;
  // Each node takes its own slot, then adds itself into its parent: every node ends with the
  // sum of its range, as the Sets would leave it.
  int64_t* const S = FSums.data() + Tr.Sums;
  for (size_t I = 1; I <= N; ++I) {
    const int64_t C = Copies[I - 1];
    Tr.Total += C;
    S[I] += C;
    const size_t Parent = I + (I & (~I + 1));
    if (Parent <= N) S[Parent] += S[I];
  }
}

void TCopiesTrees::Set(int32_t T, size_t Slot, int32_t Copies) {
  TTree& Tr = FTrees[static_cast<size_t>(T)];
  int32_t& Own = FCopies[Tr.Copies + Slot];
  const int64_t Delta = static_cast<int64_t>(Copies) - Own;
  if (Delta == 0) return;
  Own = Copies;
  Tr.Total += Delta;
  int64_t* const S = FSums.data() + Tr.Sums;
  for (size_t I = Slot + 1; I <= Tr.Slots; I += I & (~I + 1)) S[I] += Delta;
}

int32_t TCopiesTrees::Draw(int32_t T) const {
  const TTree& Tr = Tree(T);
  if (Tr.Total == 0) return -1;
  int64_t R = DrawBelow(Tr.Total);
  // The first slot whose running sum exceeds R: descend to the last position whose sum is
  // R or less; the slot after it.
  const int64_t* const S = FSums.data() + Tr.Sums;
  size_t Pos = 0;
  for (size_t Step = Tr.TopBit; Step != 0; Step /= 2)
    if (Pos + Step <= Tr.Slots && S[Pos + Step] <= R) {
      Pos += Step;
      R -= S[Pos];
    }
  return Pos < Tr.Slots ? static_cast<int32_t>(Pos) : -1;
}
