/*
 * Turns pixel sizes and scroll speeds into map units, tests rectangles and points against the
 * visible map area, and clears per-frame state. Both visibility tests start from GetViewRect,
 * which works from the current scroll, view size and zoom at each call, so a change to them takes
 * effect at the next test.
 */
#include "core/USharedRecords.h"

#include "core/UGlobClasses.h"
#include "core/USettings.h"

namespace {
// V x 100 / Zoom, the product in integers, the division in reals, truncated toward zero.
int32_t ToMapUnits(int32_t V, int32_t Zoom) {
  double R = static_cast<double>(int64_t{V} * 100) / Zoom;
  // Converting a double outside the int32_t range is undefined in C++, so extreme results stop at
  // the limits.
  if (R >= 2147483647.0) return INT32_MAX;
  if (R <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(R);
}
}  // namespace

void TRenderInfos::GetViewRect(TRect& Rect) const {
  int32_t Z = EffectiveZoom();
  // At Zoom 50 a view 800 wide with ScrollX -1000 gets Left 1000 and Right 1600 + 1000 = 2600.
  Rect.Left = -ScrollX;
  Rect.Top = -ScrollY;
  Rect.Right = static_cast<int32_t>(int64_t{ToMapUnits(ViewWidth, Z)} - ScrollX);
  Rect.Bottom = static_cast<int32_t>(int64_t{ToMapUnits(ViewHeight, Z)} - ScrollY);
}

bool TRenderInfos::IsRectOutOfView(int32_t Left, int32_t Top, int32_t Right,
                                   int32_t Bottom) const {
  TRect View;
  GetViewRect(View);
  TRect Overlap;
  return !IntersectRect(Overlap, TRect{Left, Top, Right, Bottom}, View);
}

bool TRenderInfos::IsPointOutOfView(int32_t X, int32_t Y) const {
  TRect View;
  GetViewRect(View);
  return X < View.Left || X > View.Right || Y < View.Top || Y > View.Bottom;
}

int32_t TRenderInfos::NextScrollStep(int32_t Minimum, bool Hold) {
  if (!Hold) {
    // The sum is taken in 64 bits so that it cannot wrap before the cap at INT32_MAX.
    int64_t Grown = int64_t{ScrollSpeed} + ScrollIncrease;
    if (Grown < Minimum) Grown = Minimum;
    ScrollSpeed = static_cast<int32_t>(Grown > INT32_MAX ? INT32_MAX : Grown);
  }
  return ToMapUnits(ScrollSpeed, EffectiveZoom());
}

void TRenderInfos::ResetFrame() {
  ViewChanged = false;
  ZoomChanged = false;
  ViewFlag3 = false;
  WheelDelta = 0;
  HoverUID = -1;
  HoverUID2 = -1;
}

TLoss* TLossList::Get(int32_t Index) const {
  return GetRangeTested<TLoss>(*this, Index, "TLossList.Get",
                               "TLossList Index out of range (Index/MaxIndex):", true);
}

void TBattleBonusAbiDesc::Reset() { *this = TBattleBonusAbiDesc(); }

bool TBattleBonusAbiDesc::HasEffect() const {
  return Factor1 != 100 || Factor2 != 100 || Factor3 != 100 || Factor4 != 100 ||
         Factor5 != 100 || Bonus1 != 0 || Bonus2 != 0 || Bonus3 != 0 || Bonus4 != 0 ||
         Bonus5 != 0 || Bonus6 != 0;
}

bool TRempls::IsEmpty() const {
  for (int32_t V : Slots)
    if (V != 0) return false;
  return true;
}
