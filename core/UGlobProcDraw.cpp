/*
 * Recognises and builds text commands marked by ampersand tags, shortens texts to a pixel width,
 * and computes screen points from coordinate lists and along lines. Widths and sizes come from the
 * font that FontOf finds; without a font they count as 0, so a text with a positive width limit
 * comes back whole. The point routines are independent of the fonts and commands.
 */
#include "core/UGlobProcDraw.h"

#include <cmath>

#include "core/UCoords.h"
#include "core/UFontMetrics.h"
#include "core/URounding.h"
#include "core/ZuProcUtils.h"

namespace {

// Finds the tag anywhere in the text, whereas IsCommand looks at the first character alone.
bool Contains(const std::string& S, const char* Tag) { return S.find(Tag) != std::string::npos; }

TFontMetrics* FontOf(const std::string& FontID) {
  // A FontID that is no integer falls back to font 0. Callers test the returned pointer for null.
  int32_t Index = IsInteger(FontID) ? StrToIntSafe(FontID, true, 0) : 0;
  return GetFont(Index);
}

// Removes the last letter before the closing "." (T always ends with it).
void ShortenOnce(std::string& T) {
  // Drops the letter and the dot together, then puts the dot back: "Hell." becomes "Hel.", and
  // "H." becomes ".".
  T.erase(T.size() >= 2 ? T.size() - 2 : 0);
  T += '.';
}

}  // namespace

bool IsCommand(const std::string& S) { return !S.empty() && S[0] == '&'; }
bool IsTextCommand(const std::string& S) { return Contains(S, "&Text&"); }
bool IsMapViewCommand(const std::string& S) { return Contains(S, "&CmdMapView&"); }
bool IsTextureCommand(const std::string& S) { return Contains(S, "&Texture&"); }
bool IsRectangleCommand(const std::string& S) { return Contains(S, "&Rectangle&"); }
bool IsSlavesBatchCommand(const std::string& S) { return Contains(S, "&SlavesBatch&"); }
bool IsCooListCommand(const std::string& S) { return Contains(S, "&CooList&"); }
bool IsSegmentListCommand(const std::string& S) { return Contains(S, "&SegmentList&"); }

std::string MakeMapViewCommand(int32_t A, int32_t B, int32_t C, int32_t D) {
  return "&CmdMapView&|" + IntToText(A) + "|" + IntToText(B) + "|" + IntToText(C) + "|" +
         IntToText(D);
}

void ReadMapViewCommand(const std::string& S, std::array<int32_t, 4>& V) {
  // Field 1 is the tag, so the numbers start at field 2: "&CmdMapView&|3|4|5|6" fills V with 3, 4,
  // 5, 6.
  for (int32_t I = 0; I < 4; ++I) V[static_cast<size_t>(I)] = GetIntWord(S, I + 2, '|', 0, true);
}

bool IsMapLayer(int32_t Z) { return Z < MapLayerLimit; }

int32_t GetTextWidth(const std::string& Text, const std::string& FontID) {
  TFontMetrics* Font = FontOf(FontID);
  return Font ? Font->TextWidth(Text) : 0;
}

int32_t GetFontSize(const std::string& FontID) {
  TFontMetrics* Font = FontOf(FontID);
  return Font ? Font->PointSize() : 0;
}

std::string FitTextToWidth(const std::string& Text, const std::string& FontID, int32_t MaxWidth) {
  TFontMetrics* Font = FontOf(FontID);
  auto Width = [&](const std::string& S) { return Font ? Font->TextWidth(S) : 0; };
  // The limit is exclusive: a text exactly MaxWidth wide is shortened too.
  if (Width(Text) < MaxWidth) return Text;
  // The added dot gives ShortenOnce its closing "."; as the loop shortens before it measures, the
  // first form tried for "Hello" is "Hell.".
  std::string T = Text + ".";
  do {
    // "." alone is the shortest form; when even that is too wide nothing fits.
    if (T.size() <= 1) return std::string();
    ShortenOnce(T);
  } while (Width(T) >= MaxWidth);
  return T;
}

std::string FitTextToWidthEx(const std::string& Text, const std::string& FontID,
                             int32_t MaxWidth) {
  TFontMetrics* Font = FontOf(FontID);
  auto Width = [&](const std::string& S) { return Font ? Font->TextWidth(S) : 0; };
  // Here a MaxWidth of 0 means no limit, while FitTextToWidth returns an empty text for it.
  if (MaxWidth == 0 || Width(Text) < MaxWidth) return Text;
  std::string T = Text + ".";
  do {
    if (T.size() <= 1) return std::string();
    // A shortened form exactly MaxWidth wide is accepted here, though the uncut text above must be
    // narrower.
    ShortenOnce(T);
  } while (Width(T) > MaxWidth);
  return T;
}

void CooListToPoints(const TListCoo& List, int32_t DX, int32_t DY, int32_t CenterX,
                     int32_t CenterY, int32_t Inset, int32_t Percent, TPointArray& Points) {
  Points.clear();
  Points.reserve(static_cast<size_t>(List.Count()));
  for (const auto& C : List) {
    // 64-bit intermediates; the result wraps to 32 bits like the screen arithmetic it feeds.
    int64_t X = int64_t{DX} + C->X;
    int64_t Y = int64_t{DY} + C->Y;
    if (Percent != 100) {
      X = X * Percent / 100;
      Y = Y * Percent / 100;
    }
    // Applied after scaling, so the inset keeps its size at any Percent; the side is chosen from
    // the unscaled coordinate, and a point level with the centre is not moved on that axis. With
    // DX 10, X 30, Percent 50, Inset 2 and CenterX 50, the result is 20 + 2 = 22.
    if (Inset != 0) {
      if (C->X < CenterX)
        X += Inset;
      else if (C->X > CenterX)
        X -= Inset;
      if (C->Y < CenterY)
        Y += Inset;
      else if (C->Y > CenterY)
        Y -= Inset;
    }
    Points.push_back(TPoint{static_cast<int32_t>(X), static_cast<int32_t>(Y)});
  }
}

void PointOnLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Step, int32_t Steps,
                 int32_t& X, int32_t& Y) {
  // Avoids dividing by zero below; the start point is the answer.
  if (Steps == 0) {
    X = X1;
    Y = Y1;
    return;
  }
  // A vertical line has no finite slope, so Y alone is interpolated. The difference is taken in 64
  // bits, as it may not fit in 32.
  if (X1 == X2) {
    X = X1;
    Y = (Y1 == Y2) ? Y1 : RoundHalfEven(static_cast<double>((int64_t{Y2} - Y1) * Step) / Steps + Y1);
    return;
  }
  if (Y1 == Y2) {
    // No slope to invert: the point moves along X alone.
    Y = Y1;
    X = RoundHalfEven(static_cast<double>((int64_t{X2} - X1) * Step) / Steps + X1);
    return;
  }
  double Slope = static_cast<double>(int64_t{Y2} - Y1) / static_cast<double>(int64_t{X2} - X1);
  Y = RoundHalfEven(static_cast<double>((int64_t{Y2} - Y1) * Step) / Steps + Y1);
  // X is derived from the Y already rounded, so it fits the line at that whole Y. From (0,0) to
  // (10,3), step 1 of 2 rounds Y from 1.5 to 2, and X becomes 2 / 0.3 = 6.67, so 7 and not the
  // midpoint 5.
  X = RoundHalfEven((static_cast<double>(Y) - Y1) / Slope + X1);
}
