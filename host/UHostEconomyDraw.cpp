#include "host/UHostEconomyDraw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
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
  FCopiesUsed = 0;  // the room stays; a tree writes its slots as it is made
}

void TCopiesTrees::Reserve(size_t Trees, size_t Slots) {
  FTrees.reserve(Trees);
  FSums.reserve(Slots + Trees);
  if (FCopiesRoom < FCopiesUsed + Slots) GrowCopies(FCopiesUsed + Slots);
}

size_t TCopiesTrees::TakeCopies(size_t Slots) {
  const size_t At = FCopiesUsed;
  // Grown to twice its room at least, as a vector grows.
  if (FCopiesRoom < At + Slots) GrowCopies(std::max(At + Slots, 2 * FCopiesRoom));
  FCopiesUsed = At + Slots;
  return At;
}

void TCopiesTrees::GrowCopies(size_t Room) {
  // The room left unwritten: the rows write their slots as they are made (a reservation for
  // every tree an area may build would otherwise be written over with none at each area).
  auto Grown = std::make_unique_for_overwrite<int32_t[]>(Room);
  std::copy_n(FCopies.get(), FCopiesUsed, Grown.get());
  FCopies = std::move(Grown);
  FCopiesRoom = Room;
}

TCopiesTrees::TTree TCopiesTrees::Start(size_t Slots) const {
  TTree T;
  T.Sums = FSums.size();
  T.Copies = FCopiesUsed;
  T.Slots = Slots;
  T.Flat = Slots <= FlatSlots;
  T.Blocked = !T.Flat && Slots <= BlockedSlots;
  // Only a tree's descent reads it: a flat or blocked row keeps 1.
  if (!T.Flat && !T.Blocked)
    while (T.TopBit * 2 <= Slots) T.TopBit *= 2;
  return T;
}

int32_t TCopiesTrees::Add(size_t Slots) {
  const TTree T = Start(Slots);
  if (!T.Flat) FSums.resize(FSums.size() + SumsOf(T));  // sums of none
  // Its room may hold the copies of a tree cleared before.
  const size_t At = TakeCopies(Slots);  // before the room is read: taking may move it
  std::fill_n(FCopies.get() + At, Slots, 0);
  FTrees.push_back(T);
  return Count() - 1;
}

int32_t TCopiesTrees::Add(const std::vector<int32_t>& Copies) {
  return AddFrom(Copies.size(), [&Copies](size_t I) { return Copies[I]; });
}

void TCopiesTrees::Assign(int32_t T, const std::vector<int32_t>& Copies) {
  if (Copies.size() != Tree(T).Slots) throw std::logic_error("copies for another tree's slots");
  AssignFrom(T, [&Copies](size_t I) { return Copies[I]; });
}

void TCopiesTrees::Build(TTree& Tr) {
  const size_t N = Tr.Slots;
  const int32_t* const C = FCopies.get() + Tr.Copies;
  if (Tr.Flat) {
    int64_t Sum = 0, Odd = 0;
    size_t I = 0;
    for (; I + 1 < N; I += 2) Sum += C[I], Odd += C[I + 1];
    if (I < N) Sum += C[I];
    Tr.Total = Sum + Odd;
    return;
  }
  int64_t* const S = FSums.data() + Tr.Sums;
  if (Tr.Blocked) {
    int64_t Total = 0;
    for (size_t From = 0, B = 0; From < N; From += RunSlots, ++B) {
      const size_t To = std::min(From + RunSlots, N);
      int64_t Sum = 0;
      for (size_t I = From; I < To; ++I) Sum += C[I];
      S[B] = Sum;
      Total += Sum;
    }
    Tr.Total = Total;
    return;
  }
  // Every node first takes the running sum up to its slot, then (from the last down, so that
  // the sums before it still stand) gives back the running sum before its range: each node
  // ends with the sum of its range, as the Sets would leave it.
  int64_t Sum = 0;
  S[0] = 0;
  for (size_t I = 1; I <= N; ++I) S[I] = Sum += C[I - 1];
  Tr.Total = Sum;
  for (size_t I = N; I > 0; --I) S[I] -= S[I - (I & (~I + 1))];
}

void TCopiesTrees::Set(int32_t T, size_t Slot, int32_t Copies) { Put(FTrees[static_cast<size_t>(T)], Slot, Copies); }

void TCopiesTrees::Empty(int32_t T, std::span<const int32_t> Slots) {
  // The tree found once for all the slots.
  TTree& Tr = FTrees[static_cast<size_t>(T)];
  for (const int32_t Slot : Slots) Put(Tr, static_cast<size_t>(Slot), 0);
}

void TCopiesTrees::Put(TTree& Tr, size_t Slot, int32_t Copies) {
  int32_t& Own = FCopies[Tr.Copies + Slot];
  const int64_t Delta = static_cast<int64_t>(Copies) - Own;
  if (Delta == 0) return;
  Own = Copies;
  Tr.Total += Delta;
  if (Tr.Flat) return;
  int64_t* const S = FSums.data() + Tr.Sums;
  if (Tr.Blocked) {
    S[Slot / RunSlots] += Delta;
    return;
  }
  for (size_t I = Slot + 1; I <= Tr.Slots; I += I & (~I + 1)) S[I] += Delta;
}

int32_t TCopiesTrees::Draw(int32_t T) const {
  const TTree& Tr = Tree(T);
  if (Tr.Total == 0) return -1;
  int64_t R = DrawBelow(Tr.Total);
  if (Tr.Flat || Tr.Blocked) {
    // The same slot found by walking the copies: the first whose running sum exceeds R. Two
    // slots a step: the walk is most of a small row's draw. A blocked row first passes the
    // runs whose sums R reaches, then walks the copies of the run where R falls.
    const int32_t* C = FCopies.get() + Tr.Copies;
    size_t N = Tr.Slots, From = 0;
    if (Tr.Blocked) {
      const int64_t* const S = FSums.data() + Tr.Sums;
      const size_t Runs = SumsOf(Tr);
      size_t B = 0;
      while (B < Runs && R >= S[B]) R -= S[B++];
      if (B == Runs) return -1;
      From = B * RunSlots;
      C += From;
      N = std::min(RunSlots, N - From);
    }
    size_t I = 0;
    for (; I + 1 < N; I += 2) {
      if ((R -= C[I]) < 0) return static_cast<int32_t>(From + I);
      if ((R -= C[I + 1]) < 0) return static_cast<int32_t>(From + I + 1);
    }
    if (I < N && (R -= C[I]) < 0) return static_cast<int32_t>(From + I);
    return -1;
  }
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
