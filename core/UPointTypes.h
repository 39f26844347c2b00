// Integer points and rectangles of screen and map space, as the drawing side passes them.
#pragma once

#include <cstdint>
#include <vector>

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint& Other) const = default;
};

using TPointArray = std::vector<TPoint>;

// Left and Top inside, Right and Bottom the far edges.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TRect& Other) const = default;
};

inline bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// The overlap of A and B; false (and an all-zero Dest) when they do not overlap.
inline bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
  TRect R;
  R.Left = A.Left > B.Left ? A.Left : B.Left;
  R.Top = A.Top > B.Top ? A.Top : B.Top;
  R.Right = A.Right < B.Right ? A.Right : B.Right;
  R.Bottom = A.Bottom < B.Bottom ? A.Bottom : B.Bottom;
  if (IsRectEmpty(R)) {
    Dest = TRect{};
    return false;
  }
  Dest = R;
  return true;
}
