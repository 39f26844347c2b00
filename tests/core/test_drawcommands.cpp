// Drawing-command tags, the map-view command, text fitting with the interface fonts, screen
// points of coordinate lists and points along a line.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/UCoords.h"
#include "core/UFontMetrics.h"
#include "core/UGlobProcDraw.h"
#include "core/USettings.h"
#include "test_shapes_reports.h"

namespace {

// A font whose letters are all CharWidth wide and that remembers every text it measured.
class TRecordingFont : public TFontMetrics {
public:
  TRecordingFont(int32_t CharWidth, int32_t Size) : FCharWidth(CharWidth), FSize(Size) {}
  int32_t MeasureText(const std::string& Text) const override {
    // Records the text before returning its width, so a test can see which forms were tried and in
    // what order.
    Measured.push_back(Text);
    return static_cast<int32_t>(Text.size()) * FCharWidth;
  }
  int32_t PointSize() const override { return FSize; }
  // Mutable because MeasureText is const in the interface and still has to add to the list.
  mutable std::vector<std::string> Measured;

private:
  int32_t FCharWidth;
  int32_t FSize;
};

// The font list and TextLengthCoeff are global, so they are reset before each test and put back
// after it.
class DrawCommands : public shapestest::TReportTest {
protected:
  void SetUp() override {
    TReportTest::SetUp();
    OldCoeff = TextLengthCoeff;
    // At 100 a measured width passes through unchanged, so the tests can count in plain pixels per
    // character.
    TextLengthCoeff = 100;
    ClearRegisteredFonts();
  }
  void TearDown() override {
    // The registered fonts are locals of the test body and are already destroyed at this point.
    // Their pointers have to be dropped before another test looks up a font.
    ClearRegisteredFonts();
    TextLengthCoeff = OldCoeff;
    TReportTest::TearDown();
  }
  int32_t OldCoeff = 100;
};

}  // namespace

// A text counts as a command as soon as its first character is "&", so "&" alone and "&text&" are
// commands of no known kind. The kind tests want their tag at the very start, as "abc&Text&"
// shows.
TEST(DrawCommandTags, CommandsAndKinds) {
  struct Case {
    const char* Text;
    bool Command, Text_, MapView, Texture, Rectangle, Slaves, CooList, SegList;
  } Cases[] = {
      {"&Text&Hello", true, true, false, false, false, false, false, false},
      {"abc&Text&", false, true, false, false, false, false, false, false},
      {"&CmdMapView&|1|2|3|4", true, false, true, false, false, false, false, false},
      {"&Texture&", true, false, false, true, false, false, false, false},
      {"&Rectangle&", true, false, false, false, true, false, false, false},
      {"&SlavesBatch&", true, false, false, false, false, true, false, false},
      {"&CooList&1|2|0|&", true, false, false, false, false, false, true, false},
      {"&SegmentList&", true, false, false, false, false, false, false, true},
      {"&text&", true, false, false, false, false, false, false, false},  // exact case
      {"&", true, false, false, false, false, false, false, false},
      {"", false, false, false, false, false, false, false, false},
      {"Plain text", false, false, false, false, false, false, false, false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(IsCommand(C.Text), C.Command) << C.Text;
    EXPECT_EQ(IsTextCommand(C.Text), C.Text_) << C.Text;
    EXPECT_EQ(IsMapViewCommand(C.Text), C.MapView) << C.Text;
    EXPECT_EQ(IsTextureCommand(C.Text), C.Texture) << C.Text;
    EXPECT_EQ(IsRectangleCommand(C.Text), C.Rectangle) << C.Text;
    EXPECT_EQ(IsSlavesBatchCommand(C.Text), C.Slaves) << C.Text;
    EXPECT_EQ(IsCooListCommand(C.Text), C.CooList) << C.Text;
    EXPECT_EQ(IsSegmentListCommand(C.Text), C.SegList) << C.Text;
  }
}

TEST(DrawCommandTags, MapViewCommandRoundTrip) {
  EXPECT_EQ(MakeMapViewCommand(1, 2, 3, 4), "&CmdMapView&|1|2|3|4");
  struct Case {
    const char* Text;
    std::array<int32_t, 4> V;
  } Cases[] = {
      {"&CmdMapView&|1|2|3|4", {1, 2, 3, 4}},
      {"&CmdMapView&|-5|0|2147483647|-2147483648", {-5, 0, INT32_MAX, INT32_MIN}},
      {"&CmdMapView&|1|x", {1, 0, 0, 0}},  // missing and bad fields read as 0
      {"&CmdMapView&", {0, 0, 0, 0}},
      {"&CmdMapView&||7||8|", {7, 8, 0, 0}},  // runs of "|" merged
  };
  for (const Case& C : Cases) {
    // Filled with 9 so that a field the reader leaves untouched shows up; missing fields must be
    // set to 0.
    std::array<int32_t, 4> V{9, 9, 9, 9};
    ReadMapViewCommand(C.Text, V);
    EXPECT_EQ(V, C.V) << C.Text;
  }
  std::array<int32_t, 4> V{};
  ReadMapViewCommand(MakeMapViewCommand(-1, 2, -3, 4), V);
  EXPECT_EQ(V, (std::array<int32_t, 4>{-1, 2, -3, 4}));
}

// The border lies between 87 and 88, with no lower limit: negative numbers count as map layers.
TEST(DrawCommandTags, MapLayers) {
  EXPECT_TRUE(IsMapLayer(87));
  EXPECT_FALSE(IsMapLayer(88));
  EXPECT_TRUE(IsMapLayer(-5));
  EXPECT_FALSE(IsMapLayer(200));
}

TEST_F(DrawCommands, ShortenedFormsAreTriedLetterByLetter) {
  TRecordingFont Font(10, 12);
  RegisterFont(&Font);
  // At 10 pixels a letter, "Infantry" and "Infantr." are both 80 wide, "Infant." is 70 and
  // "Infan." is 60, the first width below 61. The dot takes the place of a letter, so the first
  // shortened form saves nothing in this font.
  EXPECT_EQ(FitTextToWidth("Infantry", "0", 61), "Infan.");
  // Has to come before the next call, which would add its own measurement to the list.
  EXPECT_EQ(Font.Measured, (std::vector<std::string>{"Infantry", "Infantr.", "Infant.", "Infan."}));
  EXPECT_EQ(FitTextToWidth("Infantry", "0", 81), "Infantry");
}

// Both functions keep the whole text if it is narrower than MaxWidth. They differ on shortened
// forms: FitTextToWidth wants them narrower too, while FitTextToWidthEx also takes one exactly as
// wide. At 56, "Infant." measures 56, so the first goes on to "Infan." (48) and the second stops
// there.
TEST_F(DrawCommands, FitBounds) {
  // The stand-in font: 8 pixels per character. "Infantry" is 64 wide.
  struct Case {
    const char* Text;
    int32_t MaxWidth;
    const char* Fit;
    const char* FitEx;
  } Cases[] = {
      {"Infantry", 65, "Infantry", "Infantry"},
      {"Infantry", 64, "Infant.", "Infantr."},  // exactly as wide: shortened by both
      {"Infantry", 57, "Infant.", "Infant."},
      {"Infantry", 56, "Infan.", "Infant."},
      {"Infantry", 0, "", "Infantry"},          // MaxWidth 0: Ex leaves the text
      {"Infantry", 8, "", "."},                 // "." alone is 8 wide
      {"Infantry", 9, ".", "."},
      {"Infantry", 3, "", ""},                  // not even "." fits
      {"Infantry", -4, "", ""},
      {"", 1, "", ""},
      {"", 0, "", ""},
      {"A", 8, "", "."},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(FitTextToWidth(C.Text, "0", C.MaxWidth), C.Fit) << C.Text << " " << C.MaxWidth;
    EXPECT_EQ(FitTextToWidthEx(C.Text, "0", C.MaxWidth), C.FitEx) << C.Text << " " << C.MaxWidth;
  }
}

TEST_F(DrawCommands, WidthFollowsTextLengthCoeff) {
  EXPECT_EQ(GetTextWidth("Corps", "0"), 40);
  // The coefficient is applied at each measurement, so a change takes effect at once: 5 letters x
  // 8 = 40, and 40 x 150 / 100 = 60.
  TextLengthCoeff = 150;
  EXPECT_EQ(GetTextWidth("Corps", "0"), 60);
  TextLengthCoeff = 33;
  EXPECT_EQ(GetTextWidth("Corps", "0"), 13);  // 40 x 33 / 100, integer division
  // 64 x 33 / 100 = 21 is not below 21; "Infant." measures 56 x 33 / 100 = 18.
  EXPECT_EQ(FitTextToWidth("Infantry", "0", 21), "Infant.");
}

TEST_F(DrawCommands, FontIdentifiers) {
  TRecordingFont Small(5, 8);
  TRecordingFont Large(20, 24);
  // The order of registration gives the number: Small becomes font 0 and Large font 1. "abcd" is
  // therefore 4 x 5 = 20 or 4 x 20 = 80 wide.
  RegisterFont(&Small);
  RegisterFont(&Large);
  struct Case {
    const char* FontID;
    int32_t Width, Size;
  } Cases[] = {
      {"0", 20, 8}, {"1", 80, 24}, {" 1", 80, 24}, {"", 20, 8},
      {"Arial", 20, 8},  // not an integer: font 0
      {"$1", 20, 8},     // an integer text that the safe conversion does not take: 0
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(GetTextWidth("abcd", C.FontID), C.Width) << C.FontID;
    EXPECT_EQ(GetFontSize(C.FontID), C.Size) << C.FontID;
  }
  // Falling back to font 0 for an identifier that is not a number is silent, unlike a number
  // beyond the list, which the next test covers.
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DrawCommands, FontBeyondTheListIsReported) {
  TRecordingFont Only(5, 8);
  RegisterFont(&Only);
  EXPECT_EQ(GetTextWidth("abcd", "2"), 0);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{Critical({"TZuFonts.Get", "Object index", "2", "too high"})});
  EXPECT_EQ(GetFontSize("7"), 0);
  // The missing font gives width 0, which is below 10, so the text comes back whole after a single
  // measurement.
  EXPECT_EQ(FitTextToWidth("abc", "5", 10), "abc");  // no font measures nothing
  // One report from GetFontSize and one from FitTextToWidth; the earlier one was already taken out
  // by the first TakeReports.
  EXPECT_EQ(TakeReports().size(), 2u);
}

// The order is shift, scale, inset. In the third row (10, 20) becomes (12, 24), then (6, 12), then
// (7, 13). The side of the centre is judged by the original coordinate: 30 lies beyond 20, so 16
// goes down to 15 although 16 itself is below 20. A negative inset moves points away from the
// centre.
TEST(DrawPoints, CooListToPoints) {
  TListCoo L;
  L.AddXYZ(10, 20, 0);
  L.AddXYZ(30, 40, 0);
  L.AddXYZ(20, 30, 5);  // on the centre: the inset leaves it
  L.AddXYZ(-3, -3, 0);
  struct Case {
    int32_t DX, DY, CX, CY, Inset, Percent;
    TPointArray Points;
  } Cases[] = {
      {0, 0, 0, 0, 0, 100, {{10, 20}, {30, 40}, {20, 30}, {-3, -3}}},
      {2, 4, 0, 0, 0, 100, {{12, 24}, {32, 44}, {22, 34}, {-1, 1}}},
      // Halved after the shift (toward zero), then the inset toward (20, 30).
      {2, 4, 20, 30, 1, 50, {{7, 13}, {15, 21}, {11, 17}, {1, 1}}},
      {0, 0, 20, 30, 0, 50, {{5, 10}, {15, 20}, {10, 15}, {-1, -1}}},
      {0, 0, 20, 30, -2, 100, {{8, 18}, {32, 42}, {20, 30}, {-5, -5}}},
  };
  for (const Case& C : Cases) {
    // Starts with a foreign point to show that the result replaces the array's content and is not
    // appended to it.
    TPointArray P = {{99, 99}};
    CooListToPoints(L, C.DX, C.DY, C.CX, C.CY, C.Inset, C.Percent, P);
    EXPECT_EQ(P, C.Points) << C.DX << " " << C.Percent << " " << C.Inset;
  }
  TListCoo Empty;
  TPointArray P = {{1, 1}};
  CooListToPoints(Empty, 0, 0, 0, 0, 0, 100, P);
  EXPECT_TRUE(P.empty());
}

// Halves go to the even neighbour: 2.5 gives 2 and 7.5 gives 8. Unless the line is horizontal, y
// is rounded first and x is then taken from that y, so on (0,0)-(10,5) the middle is y = 2 and x =
// 2 x 10 / 5 = 4. A horizontal line has no height to divide by and goes along x.
TEST(DrawPoints, PointOnLine) {
  struct Case {
    int32_t X1, Y1, X2, Y2, Step, Steps, X, Y;
  } Cases[] = {
      {0, 0, 0, 10, 1, 4, 0, 2},     // vertical: 2.5 rounds to 2
      {0, 0, 0, 10, 3, 4, 0, 8},     // 7.5 rounds to 8
      {5, 5, 5, 5, 1, 2, 5, 5},      // one point
      {0, 0, 10, 20, 1, 2, 5, 10},
      {0, 0, 10, 5, 1, 2, 4, 2},     // y 2.5 -> 2, then x from y on the line: 4
      {10, 10, 0, 0, 1, 4, 8, 8},    // 7.5 -> 8
      {0, 0, 10, 20, 0, 5, 0, 0},
      {0, 0, 10, 20, 5, 5, 10, 20},
      {0, 5, 10, 5, 1, 4, 2, 5},     // horizontal: along x alone (2.5 -> 2)
      {0, 5, 10, 5, 3, 4, 8, 5},
      {3, 4, 10, 20, 1, 0, 3, 4},    // no steps: the start
  };
  for (const Case& C : Cases) {
    // Values that no row expects, so a case that returned without setting the outputs, such as
    // zero steps, would fail.
    int32_t X = -99, Y = -99;
    PointOnLine(C.X1, C.Y1, C.X2, C.Y2, C.Step, C.Steps, X, Y);
    EXPECT_EQ(X, C.X) << C.X1 << "," << C.Y1 << "-" << C.X2 << "," << C.Y2 << " " << C.Step << "/" << C.Steps;
    EXPECT_EQ(Y, C.Y) << C.X1 << "," << C.Y1 << "-" << C.X2 << "," << C.Y2 << " " << C.Step << "/" << C.Steps;
  }
}
