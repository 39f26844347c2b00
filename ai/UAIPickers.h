// The criteria of the computer player's region and group pickers. Region picker: selection bits (which regions are
// candidates and their first weight) and weighting bits (applied in a fixed order, each followed
// by a rescale to 100).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace aipick {

constexpr int32_t rpcAddAllLand = 0x0001, rpcAddAllWater = 0x0002, rpcSupply = 0x0004, rpcOwnHarbor = 0x0008,
                  rpcOppHarbor = 0x0010, rpcTravel = 0x0020, rpcThreat = 0x0040, rpcSafety = 0x0080,
                  rpcNeed = 0x0100, rpcSelfVal = 0x0200, rpcOwnerVal = 0x0400, rpcToWater = 0x0800,
                  rpcOwnPower = 0x1000, rpcAnyOwnHarbor = 0x2000, rpcAllyStruc = 0x4000, rpcEnemyStruc = 0x8000;

// The criteria of the group picker: one base weight (the first set of combat, artillery, supply,
// power, square-root power, GHQ power, flat), filters, and adjustments applied in order.
constexpr int32_t gpcRefTravel = 0x0001, gpcTravelToCenter = 0x0002, gpcCombat = 0x0004, gpcArtillery = 0x0008,
                  gpcPower = 0x0010, gpcThreatCover = 0x0020, gpcThreat = 0x0040, gpcFlat = 0x0080,
                  gpcSqrtPower = 0x0100, gpcActivated = 0x0200, gpcCommandPenalty = 0x0400, gpcLeaderFit = 0x0800,
                  gpcSupply = 0x1000, gpcGHQPower = 0x2000, gpcHQOnly = 0x4000, gpcPlainOnly = 0x8000;

// N div D for any 32-bit N, by one D (1 or more) asked many times: a multiplication by D's
// reciprocal rounded up to 64 bits gives the exact quotient for every such N and D, where a
// division each would wait on the divider.
class TDivideBy {
public:
  explicit TDivideBy(uint32_t D) : FOne(D <= 1), FReciprocal(D <= 1 ? 0 : UINT64_MAX / D + 1) {}
  uint32_t operator()(uint32_t N) const {
    return FOne ? N : static_cast<uint32_t>((static_cast<unsigned __int128>(FReciprocal) * N) >> 64);
  }

private:
  bool FOne;
  uint64_t FReciprocal;
};

// Candidates costed for travel: the best 6, or 8 while the AI may take more time.
int32_t TravelTrimSize();

// The Keep best entries of C by Better (a strict order: of two entries neither better, the two
// are alike in all it reads), best first; the rest drop out. One pass that compares most entries
// with the worst kept alone: the pickers keep a few of hundreds.
template <class T, class TBetter>
void KeepBest(std::vector<T>& C, size_t Keep, TBetter Better) {
  Keep = std::min(Keep, C.size());
  if (Keep == 0) {
    C.clear();
    return;
  }
  // Entry I into its place among the first End + 1 places; the entry at End is overwritten.
  auto Place = [&](size_t I, size_t End) {
    T X = C[I];
    size_t J = End;
    for (; J > 0 && Better(X, C[J - 1]); --J) C[J] = C[J - 1];
    C[J] = X;
  };
  for (size_t I = 1; I < Keep; ++I) Place(I, I);
  for (size_t I = Keep; I < C.size(); ++I)
    if (Better(C[I], C[Keep - 1])) Place(I, Keep - 1);
  C.resize(Keep);
}

}  // namespace aipick
