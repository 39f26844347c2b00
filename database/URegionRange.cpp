// The regions within a number of link steps of a region, with marks kept between searches.
#include "database/URegionRange.h"

#include <algorithm>

#include "database/URegionDef.h"
#include "database/URegionDefs.h"

namespace {

constexpr uint64_t Pow10[11] = {1,         10,         100,         1000,         10000,        100000,
                                1000000,   10000000,   100000000,   1000000000,   10000000000};

// A key that orders non-negative integers as their decimal texts compare: the digits padded
// with zeros to ten places, then the length (a text before the longer ones it begins).
uint64_t TextOrderKey(int32_t V) {
  uint32_t Digits = 1;
  while (Digits < 10 && static_cast<uint64_t>(V) >= Pow10[Digits]) ++Digits;
  return (static_cast<uint64_t>(V) * Pow10[10 - Digits]) << 4 | Digits;
}

int32_t FromTextOrderKey(uint64_t K) { return static_cast<int32_t>((K >> 4) / Pow10[10 - (K & 15)]); }

// The place of each of the numbers 0 .. N-1 among them in text order, for at least the N asked:
// two numbers compare as texts the same way however many there are, so a longer table serves.
const std::vector<uint32_t>& TextRanks(size_t N) {
  thread_local std::vector<uint32_t> Rank;
  if (Rank.size() < N) {
    std::vector<uint64_t> K(N);
    for (size_t I = 0; I < N; ++I) K[I] = TextOrderKey(static_cast<int32_t>(I));
    std::sort(K.begin(), K.end());
    Rank.assign(N, 0);
    for (size_t I = 0; I < N; ++I) Rank[static_cast<size_t>(FromTextOrderKey(K[I]))] = static_cast<uint32_t>(I);
  }
  return Rank;
}

}  // namespace

bool TRegionRange::Find(const TRegionDefs& Map, int32_t Region, int32_t Steps, std::vector<int32_t>& Out) {
  if (!Walk(Map, Region, Steps, Out)) return false;
  InTextOrder(Map, Out);
  return true;
}

bool TRegionRange::Walk(const TRegionDefs& Map, int32_t Region, int32_t Steps, std::vector<int32_t>& Out) {
  Out.clear();
  const int32_t N = Map.Count();
  if (Region < 0 || Region >= N) return false;
  if (Stamp.size() != static_cast<size_t>(N)) {
    Stamp.assign(static_cast<size_t>(N), 0);
    Now = 0;
  }
  if (++Now == 0) {
    std::fill(Stamp.begin(), Stamp.end(), 0);
    Now = 1;
  }
  // The marks and the mark of this search in locals: the list's growth would make the
  // compiler read them again at every link.
  uint32_t* const Marks = Stamp.data();
  const uint32_t Mark = Now;
  Marks[static_cast<size_t>(Region)] = Mark;
  Out.push_back(Region);
  // Breadth first, a step at a time from the regions the last step added.
  size_t Begin = 0;
  for (int32_t S = 0; S < Steps && Begin < Out.size(); ++S) {
    const size_t End = Out.size();
    for (size_t I = Begin; I < End; ++I) {
      // Every region walked lies in the map: the list's own look-up, without the map's report.
      const TRegionDef* R = Map.TObjectList<TRegionDef>::Get(Out[I]);
      if (!R) return false;
      for (const auto& L : R->Links) {
        const int32_t U = L->RegionUID;
        if (static_cast<uint32_t>(U) >= static_cast<uint32_t>(N)) return false;
        if (Marks[static_cast<size_t>(U)] == Mark) continue;
        Marks[static_cast<size_t>(U)] = Mark;
        Out.push_back(U);
      }
    }
    Begin = End;
  }
  return true;
}

void TRegionRange::InTextOrder(const TRegionDefs& Map, std::vector<int32_t>& Out) {
  if (Out.size() < 2) return;
  const int32_t N = Map.Count();
  // In text order: each region's place among all, the region itself in the low half.
  const std::vector<uint32_t>& Rank = TextRanks(static_cast<size_t>(N));
  Keys.clear();
  for (const int32_t U : Out) Keys.push_back(static_cast<uint64_t>(Rank[static_cast<size_t>(U)]) << 32 | static_cast<uint32_t>(U));
  std::sort(Keys.begin(), Keys.end());
  for (size_t I = 0; I < Keys.size(); ++I) Out[I] = static_cast<int32_t>(Keys[I] & 0xffffffffu);
}
