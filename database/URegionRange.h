// The regions within a number of link steps of a region, in the order of the map's own search
// (TRegionDefs::GetRegionsInRange: sorted by the UIDs' decimal texts), found with marks kept
// from one search to the next instead of a text list: for callers that ask it for many
// regions a pass (the supply senders, the computer player's pickers).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class TRegionDefs;

// The place of each of the numbers 0 .. N-1 among them in the order of their decimal texts
// (a text before the longer ones it begins).
void TextRanksOf(size_t N, std::vector<uint32_t>& Rank);

class TRegionRange {
public:
  // False, with Out unusable, when the start, a region walked or a link lies outside the map:
  // the map's own search reports those.
  bool Find(const TRegionDefs& Map, int32_t Region, int32_t Steps, std::vector<int32_t>& Out);
  // As Find, with only the regions Keep accepts left in Out, in the same order: a caller that
  // keeps few of them spares putting the others in order.
  template <typename TKeep>
  bool Find(const TRegionDefs& Map, int32_t Region, int32_t Steps, std::vector<int32_t>& Out, TKeep&& Keep) {
    if (!Walk(Map, Region, Steps, Out)) return false;
    Out.erase(std::remove_if(Out.begin(), Out.end(), [&Keep](int32_t R) { return !Keep(R); }), Out.end());
    InTextOrder(Map, Out);
    return true;
  }

  // The regions of Find in the order the walk reached them (the start, then step by step): for
  // a caller whose answer does not hang on their order, which spares putting them in order.
  bool Reach(const TRegionDefs& Map, int32_t Region, int32_t Steps, std::vector<int32_t>& Out) {
    return Walk(Map, Region, Steps, Out);
  }

  // Takes the map's links into two flat lists, read by the searches of that map that follow
  // instead of every region's definition, its list of links and each link, three reads apart
  // in memory per region: for a caller under which no link changes until it lets go or the
  // searcher ends. A map with a region missing is left to the walk over the definitions.
  void HoldLinks(const TRegionDefs& Map);
  void LetGoLinks();
  bool HoldsLinks(const TRegionDefs& Map) const;

private:
  // The regions in range in the order reached.
  bool Walk(const TRegionDefs& Map, int32_t Region, int32_t Steps, std::vector<int32_t>& Out);
  void InTextOrder(const TRegionDefs& Map, std::vector<int32_t>& Out);
  std::vector<uint32_t> Stamp;
  uint32_t Now = 0;
  std::vector<uint64_t> Keys;
  // The held links: those of region R are HeldTo[HeldFirst[R] .. HeldFirst[R + 1]), in the
  // order of its list, outside the map too (the walk refuses them as it reaches them).
  const TRegionDefs* Held = nullptr;
  std::vector<uint32_t> HeldFirst;
  std::vector<int32_t> HeldTo;
};
