// A weighted lottery over the positions of a list, kept as copies per position in a tree of
// running sums sixteen wide: changing one position's weight and drawing both cost O(log n),
// and a draw reads about one cache line per level (four levels for 5,000 positions).
//
// A draw answers exactly what a TRandomBag would answer when it is filled with the same
// copies in position order and drawn with the same random number: the bag lists the copies
// of position 0 first, then those of position 1, and so on, and picks its entry
// Random(Count); here the entry Random(Total) is found by its running sum. The battle rebuilt
// such a bag for every action; keeping the weights per position saves that rebuild.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TRandomBag;

class TPositionBag {
public:
  // Positions 0 .. Count - 1, every one without copies.
  void Reset(int32_t Count);
  // The positions' copies at once (Copies[i] for position i), in O(n).
  void Assign(const std::vector<int32_t>& Copies);
  int32_t Count() const { return FCount; }
  int32_t Copies(int32_t Position) const { return FCopies[static_cast<size_t>(Position)]; }
  // Sets the copies of one position (0 or more).
  void Set(int32_t Position, int32_t Copies);
  int64_t Total() const { return FTotal; }
  // Positions holding at least one copy.
  int32_t Filled() const { return FFilled; }
  // The position that holds copy Entry (0 .. Total - 1) when the copies are listed in
  // position order.
  int32_t PositionOf(int64_t Entry) const;
  // One draw with the shared generator, Random(Total); the position drawn loses all its
  // copies when RemoveAll. -1 for an empty bag (no draw then).
  int32_t Draw(bool RemoveAll);
  // The same copies as a random bag, in position order (the reference the draws match).
  void FillRandomBag(TRandomBag& Bag) const;

private:
  static constexpr size_t Fan = 16;
  // The copies per position, padded with empty positions to a whole number of nodes.
  std::vector<int32_t> FCopies;
  // FSums[0][i] is the sum of FCopies[16 i .. 16 i + 15], FSums[k][i] the sum of
  // FSums[k - 1][16 i .. 16 i + 15]; the last level holds at most one node. Each level is
  // padded like the copies.
  std::vector<std::vector<int64_t>> FSums;
  int32_t FCount = 0;
  int64_t FTotal = 0;
  int32_t FFilled = 0;
  void BuildSums();
};
