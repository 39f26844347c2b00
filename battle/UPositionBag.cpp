#include "battle/UPositionBag.h"

#include <algorithm>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"

namespace {
// N entries padded to whole nodes.
size_t Padded(size_t N, size_t Fan) { return (N + Fan - 1) / Fan * Fan; }
}  // namespace

void TPositionBag::Reset(int32_t Count) {
  FCount = std::max(0, Count);
  FCopies.assign(Padded(static_cast<size_t>(FCount), Fan), 0);
  FTotal = 0;
  FFilled = 0;
  BuildSums();
}

void TPositionBag::Assign(const std::vector<int32_t>& Copies) {
  FCount = static_cast<int32_t>(Copies.size());
  FCopies.assign(Padded(Copies.size(), Fan), 0);
  FTotal = 0;
  FFilled = 0;
  for (size_t I = 0; I < Copies.size(); ++I) {
    const int32_t C = std::max(0, Copies[I]);
    FCopies[I] = C;
    FTotal += C;
    if (C > 0) ++FFilled;
  }
  BuildSums();
}

void TPositionBag::BuildSums() {
  // Levels above the copies while the level below spans more than one node.
  size_t Below = FCopies.size();
  size_t Level = 0;
  for (; Below > Fan; ++Level) {
    const size_t Nodes = (Below + Fan - 1) / Fan;
    if (FSums.size() <= Level) FSums.emplace_back();
    std::vector<int64_t>& Sums = FSums[Level];
    Sums.assign(Padded(Nodes, Fan), 0);
    if (Level == 0)
      for (size_t I = 0; I < FCopies.size(); ++I) Sums[I / Fan] += FCopies[I];
    else
      for (size_t I = 0; I < Below; ++I) Sums[I / Fan] += FSums[Level - 1][I];
    Below = Sums.size();
  }
  FSums.resize(Level);
}

void TPositionBag::Set(int32_t Position, int32_t Copies) {
  if (Position < 0 || Position >= FCount) return;
  Copies = std::max(0, Copies);
  int32_t& Slot = FCopies[static_cast<size_t>(Position)];
  const int32_t Old = Slot;
  if (Old == Copies) return;
  Slot = Copies;
  FFilled += (Copies > 0 ? 1 : 0) - (Old > 0 ? 1 : 0);
  const int64_t Delta = static_cast<int64_t>(Copies) - Old;
  FTotal += Delta;
  size_t I = static_cast<size_t>(Position);
  for (std::vector<int64_t>& Sums : FSums) {
    I /= Fan;
    Sums[I] += Delta;
  }
}

int32_t TPositionBag::PositionOf(int64_t Entry) const {
  if (Entry < 0 || Entry >= FTotal) return -1;
  // Down from the top node: in each node the child whose run of copies holds Entry. Entry
  // stays below the node's sum, so the walk ends inside the node.
  size_t First = 0;
  for (size_t K = FSums.size(); K-- > 0;) {
    const int64_t* Node = FSums[K].data() + First;
    size_t J = 0;
    while (Entry >= Node[J]) Entry -= Node[J++];
    First = (First + J) * Fan;
  }
  const int32_t* Node = FCopies.data() + First;
  size_t J = 0;
  while (Entry >= Node[J]) Entry -= Node[J++];
  return static_cast<int32_t>(First + J);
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
  for (int32_t I = 0; I < FCount; ++I)
    if (FCopies[static_cast<size_t>(I)] > 0) Bag.Add(I, FCopies[static_cast<size_t>(I)], true);
}
