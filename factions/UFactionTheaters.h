// The faction's theater look-ups by region, answered from tables of its AI theaters' region
// lists: which theater (the first in list order) holds a region in its core, and whether one
// theater holds a region at all or in its core. The lists keep their regions as decimal texts,
// so searching them theater by theater costs a conversion per region.
#pragma once

#include <cstdint>
#include <vector>

class TArea;
class TAreas;

class TTheaterIndex {
public:
  // Makes the tables answer for Theaters: rebuilt when the theaters, their order or the size of
  // one of their region lists differ from those indexed, or after Invalidate.
  void Refresh(const TAreas& Theaters);
  // Forgets the tables: the next Refresh rebuilds them.
  void Invalidate() { FValid = false; }

  TArea* CoreTheater(int32_t Region) const;
  // The place of T among the theaters indexed; -1 when it is not one of them.
  int32_t PositionOf(const TArea& T) const;
  bool Holds(int32_t Position, int32_t Region) const { return Bit(FHolds, Position, Region); }
  bool HoldsInCore(int32_t Position, int32_t Region) const { return Bit(FCore, Position, Region); }
  // Whether the theaters at places A and B share a region (among all their regions).
  bool Overlap(int32_t A, int32_t B) const;

private:
  struct TStamp {
    TArea* Theater;
    int32_t Regions, Core;
  };
  bool Current(const TAreas& Theaters) const;
  void Build(const TAreas& Theaters);
  bool Bit(const std::vector<uint64_t>& Rows, int32_t Position, int32_t Region) const;
  size_t Slot(int32_t Region) const { return static_cast<size_t>(static_cast<int64_t>(Region) - FLow); }
  bool InTable(int32_t Region) const { return Region >= FLow && Region <= FHigh; }

  bool FValid = false;
  bool FWalk = false;  // regions too far apart for tables: the lists are searched
  std::vector<TStamp> FStamps;
  int32_t FLow = 0, FHigh = -1;        // the regions the tables cover
  size_t FWords = 0;                   // words of one theater's row of bits
  std::vector<int32_t> FCoreOf;        // by region: the place + 1 of its core theater, 0 none
  std::vector<uint64_t> FHolds, FCore;  // one row of bits per theater
};
