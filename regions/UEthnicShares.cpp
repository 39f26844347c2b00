// The ethnic and religion shares of a region: the main and second groups, the shares, a draw
// weighted by share, and a change of one share with the others rescaled.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "regions/URegionCommon.h"

// ---- ethnic and religion shares ----

namespace {

// The UID of the highest share other than Skip; the first on ties; -1 when none.
int32_t HighestShare(const TDoubleList* L, int32_t Skip) {
  // A null list, which is what an unknown region yields, gives the same -1 as an empty one.
  if (!L) return -1;
  int32_t Best = -1, BestShare = INT32_MIN;
  for (int32_t I = 0; I < L->Count(); ++I) {
    const int32_t K = L->Keys.GetInt(I);
    // A Skip of -1 means that nothing is skipped.
    if (K == Skip && Skip != -1) continue;
    const int32_t V = L->IntValues.GetInt(I);
    // The Best == -1 test lets the first entry in whatever its share, even INT32_MIN. The strict
    // comparison keeps the earlier of two equals: shares 40, 40, 20 give the first entry.
    if (Best == -1 || V > BestShare) {
      Best = K;
      BestShare = V;
    }
  }
  return Best;
}

// Summed in 64 bits and held within 32: shares read from a file may be anything.
int32_t SharesTotal(const TDoubleList* L) {
  int64_t Sum = 0;
  if (L)
    for (int32_t I = 0; I < L->Count(); ++I) Sum += L->IntValues.GetInt(I);
  // A sum of 3,000,000,000 comes back as 2,147,483,647 instead of wrapping to a negative number.
  return static_cast<int32_t>(std::clamp<int64_t>(Sum, INT32_MIN, INT32_MAX));
}

// Puts each group in a bag with its share as the weight and draws one. A null list returns
// INT32_MIN, not the -1 of HighestShare, so callers must test for the right value.
int32_t RandomShare(const TDoubleList* L, bool ExcludeMain) {
  if (!L) return INT32_MIN;
  const int32_t Main = ExcludeMain ? HighestShare(L, -1) : -1;
  TRandomBag Bag;
  for (int32_t I = 0; I < L->Count(); ++I) {
    const int32_t K = L->Keys.GetInt(I);
    // On a tie for the highest share only the first group is left out; the other stays in the
    // draw.
    if (ExcludeMain && K == Main) continue;
    Bag.Add(K, L->IntValues.GetInt(I), false);
  }
  return Bag.Draw(false, false);
}

void ChangeShare(TDoubleList* L, int32_t UID, int32_t Amount) {
  if (!L || Amount == 0) return;
  // Widened before adding, so a large Amount cannot overflow before the clamp below.
  const int64_t Sum = static_cast<int64_t>(L->GetValue(UID)) + Amount;
  L->SetValue(UID, static_cast<int32_t>(std::clamp<int64_t>(Sum, INT32_MIN, INT32_MAX)), false, true);
  // Taken after the change, so T already includes the new value of UID.
  const int32_t T = SharesTotal(L);
  // Keeps the division below away from zero and from a negative total, which would flip signs. The
  // new value of UID stays stored.
  if (T <= 0) return;
  for (int32_t I = 0; I < L->Count(); ++I) {
    if (L->Keys.GetInt(I) == UID) continue;
    // With T at 120, a share of 60 is scaled to 50. The 100.0 keeps the arithmetic in double, so
    // nothing is truncated before RandomRound.
    L->IntValues.SetInt(I, RandomRound(L->IntValues.GetInt(I) * 100.0 / T));
  }
}

}  // namespace

namespace {
// Points into the region's own record, so ChangeShare edits it in place.
TDoubleList* Ethnics(const TRegionCmns& L, int32_t RegionUID) {
  TRegionCmn* C = L.Fetch(RegionUID);
  return C ? &C->EthnicPerc : nullptr;
}
TDoubleList* Religions(const TRegionCmns& L, int32_t RegionUID) {
  TRegionCmn* C = L.Fetch(RegionUID);
  return C ? &C->ReligionPerc : nullptr;
}
}  // namespace

int32_t TRegionCmns::GetMainEthnic(int32_t RegionUID) const {
  return HighestShare(Ethnics(*this, RegionUID), -1);
}

int32_t TRegionCmns::GetMainReligion(int32_t RegionUID) const {
  return HighestShare(Religions(*this, RegionUID), -1);
}

int32_t TRegionCmns::GetSecondEthnic(int32_t RegionUID) const {
  const TDoubleList* L = Ethnics(*this, RegionUID);
  const int32_t Main = HighestShare(L, -1);
  // Without this test a Main of -1 would be passed on as "skip nothing".
  return Main == -1 ? -1 : HighestShare(L, Main);
}

int32_t TRegionCmns::GetEthnicShare(int32_t RegionUID, int32_t UID) const {
  const TDoubleList* L = Ethnics(*this, RegionUID);
  // An unknown region reads as a share of 0.
  return L ? L->GetValue(UID) : 0;
}

int32_t TRegionCmns::GetReligionShare(int32_t RegionUID, int32_t UID) const {
  const TDoubleList* L = Religions(*this, RegionUID);
  return L ? L->GetValue(UID) : 0;
}

int32_t TRegionCmns::GetEthnicSharesTotal(int32_t RegionUID) const {
  return SharesTotal(Ethnics(*this, RegionUID));
}

int32_t TRegionCmns::GetReligionSharesTotal(int32_t RegionUID) const {
  return SharesTotal(Religions(*this, RegionUID));
}

int32_t TRegionCmns::GetRandomEthnic(int32_t RegionUID, bool ExcludeMain) const {
  return RandomShare(Ethnics(*this, RegionUID), ExcludeMain);
}

int32_t TRegionCmns::GetRandomReligion(int32_t RegionUID, bool ExcludeMain) const {
  return RandomShare(Religions(*this, RegionUID), ExcludeMain);
}

void TRegionCmns::ChangeEthnicShare(int32_t RegionUID, int32_t UID, int32_t Amount) {
  // For an unknown region the list is null and ChangeShare does nothing.
  ChangeShare(Ethnics(*this, RegionUID), UID, Amount);
}

void TRegionCmns::ChangeReligionShare(int32_t RegionUID, int32_t UID, int32_t Amount) {
  ChangeShare(Religions(*this, RegionUID), UID, Amount);
}
// ---- end of ethnic and religion shares ----
