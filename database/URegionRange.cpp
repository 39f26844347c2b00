// The regions within a number of link steps of a region, with marks kept between searches.
#include "database/URegionRange.h"

#include <algorithm>

#include "database/URegionDef.h"
#include "database/URegionDefs.h"

void TextRanksOf(size_t N, std::vector<uint32_t>& Rank) {
  Rank.assign(N, 0);
  // "0" first: no other number's text begins with it. The others in the order of their texts:
  // from each number to the one with a 0 appended while that stays below N, else to the next
  // number of as many digits or fewer, past the 9s and the end.
  uint64_t Cur = 1;
  for (size_t I = 1; I < N; ++I) {
    Rank[static_cast<size_t>(Cur)] = static_cast<uint32_t>(I);
    if (Cur * 10 < N) {
      Cur *= 10;
      continue;
    }
    while (Cur % 10 == 9 || Cur + 1 >= N) Cur /= 10;
    ++Cur;
  }
}

namespace {

// TextRanksOf for at least the N asked: two numbers compare as texts the same way however many
// there are, so a longer table serves.
const std::vector<uint32_t>& TextRanks(size_t N) {
  thread_local std::vector<uint32_t> Rank;
  if (Rank.size() < N) TextRanksOf(N, Rank);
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
  // A link's region: false outside the map, else listed when first met.
  auto Visit = [&](int32_t U) {
    if (static_cast<uint32_t>(U) >= static_cast<uint32_t>(N)) return false;
    if (Marks[static_cast<size_t>(U)] != Mark) {
      Marks[static_cast<size_t>(U)] = Mark;
      Out.push_back(U);
    }
    return true;
  };
  // Breadth first, a step at a time from the regions the last step added; Expand(I, End)
  // visits the links of Out[I], the step ending at End.
  auto Spread = [&](auto&& Expand) {
    size_t Begin = 0;
    for (int32_t S = 0; S < Steps && Begin < Out.size(); ++S) {
      const size_t End = Out.size();
      for (size_t I = Begin; I < End; ++I)
        if (!Expand(I, End)) return false;
      Begin = End;
    }
    return true;
  };
  if (HoldsLinks(Map)) {
    const uint32_t* const First = HeldFirst.data();
    const int32_t* const To = HeldTo.data();
    return Spread([&](size_t I, size_t) {
      const size_t R = static_cast<size_t>(Out[I]);
      for (uint32_t E = First[R]; E < First[R + 1]; ++E)
        if (!Visit(To[E])) return false;
      return true;
    });
  }
  // Every region walked lies in the map: the list's own look-up, without the map's report.
  auto Def = [&Map](int32_t U) { return Map.TObjectList<TRegionDef>::Get(U); };
  return Spread([&](size_t I, size_t End) {
    // A region's links lie three reads deep (its definition, the list, each link), each far
    // from the last: the regions ahead in the step are asked for them in stages, so that the
    // reads of several regions wait on memory together.
    if (I + 6 < End)
      if (const TRegionDef* A = Def(Out[I + 6])) __builtin_prefetch(&A->Links);
    if (I + 3 < End)
      if (const TRegionDef* A = Def(Out[I + 3]); A && A->Links.Count() > 0) __builtin_prefetch(&*A->Links.begin());
    if (I + 1 < End)
      if (const TRegionDef* A = Def(Out[I + 1]))
        for (const auto& L : A->Links) __builtin_prefetch(L.get());
    const TRegionDef* R = Def(Out[I]);
    if (!R) return false;
    for (const auto& L : R->Links)
      if (!Visit(L->RegionUID)) return false;
    return true;
  });
}

void TRegionRange::HoldLinks(const TRegionDefs& Map) {
  LetGoLinks();
  const int32_t N = Map.Count();
  HeldFirst.assign(1, 0);
  HeldFirst.reserve(static_cast<size_t>(std::max(0, N)) + 1);
  for (int32_t R = 0; R < N; ++R) {
    const TRegionDef* D = Map.TObjectList<TRegionDef>::Get(R);
    if (!D) {
      LetGoLinks();
      return;
    }
    for (const auto& L : D->Links) HeldTo.push_back(L->RegionUID);
    HeldFirst.push_back(static_cast<uint32_t>(HeldTo.size()));
  }
  Held = &Map;
}

void TRegionRange::LetGoLinks() {
  Held = nullptr;
  HeldFirst.clear();
  HeldTo.clear();
}

bool TRegionRange::HoldsLinks(const TRegionDefs& Map) const {
  return Held == &Map && HeldFirst.size() == static_cast<size_t>(Map.Count()) + 1;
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
