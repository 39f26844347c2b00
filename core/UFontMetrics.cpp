/*
 * Keeps one program-wide list of borrowed font pointers, which GetFont reads by position, and
 * scales measured text widths by a percentage option.
 */
#include "core/UFontMetrics.h"

#include <vector>

#include "core/UProfiler.h"
#include "core/USettings.h"

namespace {
// Built on the first call, so a font may register even during static initialization.
std::vector<TFontMetrics*>& Fonts() {
  static std::vector<TFontMetrics*> List;
  return List;
}
}  // namespace

int32_t TFontMetrics::TextWidth(const std::string& Text) const {
  // Multiplied in 64 bits before dividing: a measure of 55 at coefficient 110 gives 6050 / 100 =
  // 60.
  int64_t W = int64_t{MeasureText(Text)} * TextLengthCoeff / 100;
  return static_cast<int32_t>(W);
}

int32_t TFixedWidthFont::MeasureText(const std::string& Text) const {
  int64_t W = static_cast<int64_t>(Text.size()) * FCharWidth;
  return W > INT32_MAX ? INT32_MAX : static_cast<int32_t>(W);
}

void RegisterFont(TFontMetrics* Font) { Fonts().push_back(Font); }

// Must run before a registered font is destroyed, as GetFont would still hand out its pointer.
void ClearRegisteredFonts() { Fonts().clear(); }

int32_t RegisteredFontCount() { return static_cast<int32_t>(Fonts().size()); }

TFontMetrics* GetFont(int32_t Index) {
  // Static, so the returned pointer stays valid after the call.
  static TFixedWidthFont StandIn(8, 10);
  if (Fonts().empty()) return &StandIn;
  if (Index < 0 || Index >= RegisteredFontCount()) {
    Log({"TZuFonts.Get", "Object index", Index, "too high"}, sevCritical);
    return nullptr;
  }
  return Fonts()[static_cast<size_t>(Index)];
}
