#include "battle/UPositionBag.h"

#include <algorithm>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"

void TPositionBag::Reset(int32_t Count) {
  FCopies.assign(static_cast<size_t>(std::max(0, Count)), 0);
  FTree.assign(FCopies.size() + 1, 0);
  FTotal = 0;
  FFilled = 0;
  FTopBit = 1;
  while (FTopBit * 2 <= Count) FTopBit *= 2;
}

void TPositionBag::Assign(const std::vector<int32_t>& Copies) {
  Reset(static_cast<int32_t>(Copies.size()));
  const size_t N = Copies.size();
  for (size_t I = 0; I < N; ++I) {
    const int32_t C = std::max(0, Copies[I]);
    FCopies[I] = C;
    FTotal += C;
    if (C > 0) ++FFilled;
    FTree[I + 1] += C;
    const size_t Parent = (I + 1) + ((I + 1) & (~(I + 1) + 1));
    if (Parent <= N) FTree[Parent] += FTree[I + 1];
  }
}

void TPositionBag::Set(int32_t Position, int32_t Copies) {
  if (Position < 0 || Position >= Count()) return;
  Copies = std::max(0, Copies);
  const int32_t Old = FCopies[static_cast<size_t>(Position)];
  if (Old == Copies) return;
  FCopies[static_cast<size_t>(Position)] = Copies;
  FFilled += (Copies > 0 ? 1 : 0) - (Old > 0 ? 1 : 0);
  const int64_t Delta = static_cast<int64_t>(Copies) - Old;
  FTotal += Delta;
  const size_t N = FCopies.size();
  for (size_t I = static_cast<size_t>(Position) + 1; I <= N; I += I & (~I + 1)) FTree[I] += Delta;
}

int32_t TPositionBag::PositionOf(int64_t Entry) const {
  if (Entry < 0 || Entry >= FTotal) return -1;
  // Descend the tree: the largest prefix whose sum stays at or below Entry.
  size_t At = 0;
  const size_t N = FCopies.size();
  for (size_t Step = static_cast<size_t>(FTopBit); Step > 0; Step >>= 1) {
    const size_t Next = At + Step;
    if (Next <= N && FTree[Next] <= Entry) {
      At = Next;
      Entry -= FTree[Next];
    }
  }
  return static_cast<int32_t>(At);  // 0-based position of the next element
}

int32_t TPositionBag::Draw(bool RemoveAll) {
  if (FTotal <= 0) return -1;
  // A bag's count is a 32-bit number: at most 256 copies for each of the positions.
  const int32_t P = PositionOf(Random(static_cast<int32_t>(FTotal)));
  if (RemoveAll) Set(P, 0);
  return P;
}

void TPositionBag::FillRandomBag(TRandomBag& Bag) const {
  Bag.Clear();
  for (int32_t I = 0; I < Count(); ++I)
    if (FCopies[static_cast<size_t>(I)] > 0) Bag.Add(I, FCopies[static_cast<size_t>(I)], true);
}
