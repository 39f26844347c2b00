// What the core needs of an interface font: the width of a text and the point size. The
// front end registers its loaded fonts here, in the order of its font list; until it does
// (headless runs, tests) a fixed-width stand-in answers for every index.
#pragma once

#include <cstdint>
#include <string>

class TFontMetrics {
public:
  virtual ~TFontMetrics() = default;
  // Width in pixels that the font's drawing surface measures for Text, unscaled.
  virtual int32_t MeasureText(const std::string& Text) const = 0;
  virtual int32_t PointSize() const = 0;
  // The measure times the option "TextLengthCoeff", divided by 100 (integer division).
  int32_t TextWidth(const std::string& Text) const;
};

// Every character the same width: the stand-in of headless runs.
class TFixedWidthFont : public TFontMetrics {
public:
  TFixedWidthFont(int32_t CharWidth, int32_t Size) : FCharWidth(CharWidth), FSize(Size) {}
  int32_t MeasureText(const std::string& Text) const override;
  int32_t PointSize() const override { return FSize; }

private:
  int32_t FCharWidth;
  int32_t FSize;
};

// The fonts the front end has loaded, by position; not owned here.
void RegisterFont(TFontMetrics* Font);
void ClearRegisteredFonts();
int32_t RegisteredFontCount();
// The font at Index. With no font registered, the fixed-width stand-in (8 pixels per
// character, 10 points). With fonts registered, an index outside them is a critical report
// of "TZuFonts.Get", "Object index", the index and "too high", and no font (nullptr).
TFontMetrics* GetFont(int32_t Index);
