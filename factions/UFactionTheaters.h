// The faction's theater look-ups by region, answered from tables of its AI theaters' region
// lists: which theater (the first in list order) holds a region in its core, and whether one
// theater holds a region at all or in its core. The lists keep their regions as decimal texts,
// so searching them theater by theater costs a conversion per region.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

class TArea;
class TAreas;
class TFaction;
class TIntList;
class TMap;
class TRegionCmns;

// The counts of the faction's elements in the regions, read in one walk of their stacks:
// LeaderRanks as GetNumOfSubUnitsFamiliesInArea gives it weighted for family 0 alone, CountA
// and CountB as GetNumOfSubUnitsSubTypesInArea gives them for SubTypesA and SubTypesB, fixed
// units left out. False, nothing counted, for a list the separate queries must answer (a region
// without commons, which they report).
bool CoreElementCounts(const TRegionCmns& Cmns, int32_t FactionUID, const std::vector<int32_t>& Regions,
                       const std::bitset<256>& SubTypesA, const std::bitset<256>& SubTypesB, int32_t& LeaderRanks,
                       int32_t& CountA, int32_t& CountB);

// The values of a land region of the commons' map, as TRegionCmns::GetRegionValue gives them
// for the faction alone (Own) and for all factions (All), read together: the caller knows the
// region is land, which GetRegionValue asks of the map's terrain for each value.
void LandRegionValues(const TRegionCmns& Cmns, const TFaction* Faction, int32_t RegionUID,
                      const std::vector<char>* ObjectiveMarks, int32_t& Own, int32_t& All);

class TTheaterIndex {
public:
  // Makes the tables answer for Theaters: rebuilt when the theaters, their order or the size of
  // one of their region lists differ from those indexed, or after Invalidate.
  void Refresh(const TAreas& Theaters);
  // Forgets the tables: the next Refresh rebuilds them.
  void Invalidate() { FValid = false; }
  // Rebuilds the tables at once, reading the regions of the theater at place P from Regions[P]
  // where Known[P] is nonzero (its lines' regions, in their order) instead of its lines, and
  // its core regions from Cores[P] (its core lines' regions) where Cores holds P.
  void Build(const TAreas& Theaters, const std::vector<std::vector<int32_t>>& Regions,
             const std::vector<char>& Known, const std::vector<std::vector<int32_t>>& Cores);

  TArea* CoreTheater(int32_t Region) const;
  // The place of T among the theaters indexed; -1 when it is not one of them.
  int32_t PositionOf(const TArea& T) const;
  bool Holds(int32_t Position, int32_t Region) const { return Bit(FHolds, Position, Region); }
  bool HoldsInCore(int32_t Position, int32_t Region) const { return Bit(FCore, Position, Region); }
  // Whether the theaters at places A and B share a region (among all their regions).
  bool Overlap(int32_t A, int32_t B) const;
  // The regions of the lines of the theater at place P (of its core lines with Core), in their
  // order, as the index read them; nil when P is not a place of the index.
  const std::vector<int32_t>* Lines(int32_t Position, bool Core) const;

private:
  struct TStamp {
    TArea* Theater;
    int32_t Regions, Core;
  };
  bool Current(const TAreas& Theaters) const;
  void Build(const TAreas& Theaters);
  // Most steps ask this per region: the table's answer is read inline, the walk of the lists
  // (and a place out of range) left to WalkBit.
  bool Bit(const std::vector<uint64_t>& Rows, int32_t Position, int32_t Region) const {
    if (FWalk || Position < 0 || static_cast<size_t>(Position) >= FStamps.size()) return WalkBit(Rows, Position, Region);
    if (!InTable(Region)) return false;
    const size_t S = Slot(Region);
    return (Rows[static_cast<size_t>(Position) * FWords + S / 64] >> (S % 64)) & 1;
  }
  bool WalkBit(const std::vector<uint64_t>& Rows, int32_t Position, int32_t Region) const;
  size_t Slot(int32_t Region) const { return static_cast<size_t>(static_cast<int64_t>(Region) - FLow); }
  bool InTable(int32_t Region) const { return Region >= FLow && Region <= FHigh; }

  bool FValid = false;
  bool FWalk = false;  // regions too far apart for tables: the lists are searched
  std::vector<TStamp> FStamps;
  int32_t FLow = 0, FHigh = -1;        // the regions the tables cover
  size_t FWords = 0;                   // words of one theater's row of bits
  std::vector<int32_t> FCoreOf;        // by region: the place + 1 of its core theater, 0 none
  std::vector<uint64_t> FHolds, FCore;  // one row of bits per theater
  std::vector<std::vector<int32_t>> FLines, FCoreLines;  // by place: the regions of its lines
};

// The links of every region of a map as tables of region numbers, read once from the map's link
// objects (spread over memory) for the walks of a set-up: links leading out of the map are left
// out, and the regions having one are marked.
struct TLinkTable {
  explicit TLinkTable(const TMap& Map);
  int32_t Count = 0;               // regions of the map
  std::vector<int32_t> Start, To;  // the links of region U: To[Start[U]] .. To[Start[U + 1] - 1]
  std::vector<char> LeavesMap;     // by region: one of its links leads out of the map
};

// The widening of a theater by links worked on region numbers: the regions of its lines plus
// every region within Steps links of them (no link entering an excluded region), in the order
// of their decimal texts, as TArea::Expand lists them. Expand keeps the list sorted as texts
// while it grows, which costs a text comparison and a shift of the lines per region added.
// Only lines in AddInt's form naming distinct regions of the map are read so; the caller
// expands any other list itself.
class TTheaterWidener {
public:
  explicit TTheaterWidener(const TLinkTable& Links);
  // Reads the lines of List; false when one is not a region of the map in AddInt's form or
  // names a region a line before it names.
  bool Read(const TIntList& List);
  // The regions of the lines read, in their order.
  const std::vector<int32_t>& Lines() const { return FLines; }
  // Once after each Read: the lines read widened into Into; false when a link on the way
  // leads out of the map. Excluded is by region, nonzero for a region no link enters.
  bool Widen(int32_t Steps, const std::vector<char>& Excluded, std::vector<int32_t>& Into);

private:
  bool Seen(int32_t Region) const { return FSeen[static_cast<size_t>(Region)] == FStamp; }
  void See(int32_t Region) { FSeen[static_cast<size_t>(Region)] = FStamp; }

  const TLinkTable& FLinks;
  int32_t FCount = 0;                 // regions of the map
  std::vector<uint32_t> FSeen;        // by region: the stamp of the last read that reached it
  uint32_t FStamp = 0;
  std::vector<int32_t> FLines, FFrontier, FNext;
  std::vector<uint64_t> FKeys;
};
