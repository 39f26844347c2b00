// The frame record's view geometry and scrolling, the loss list, the battle bonus record and
// the small tables shared between subsystems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "test_shapes_reports.h"

namespace {

// Overrides the start values of a new record, so a case states its whole view in one line.
TRenderInfos SharedView(int32_t W, int32_t H, int32_t Zoom, int32_t SX, int32_t SY) {
  TRenderInfos R(W, H);
  R.Zoom = Zoom;
  R.ScrollX = SX;
  R.ScrollY = SY;
  return R;
}

class SharedRecords : public shapestest::TReportTest {
protected:
  void SetUp() override {
    TReportTest::SetUp();
    // ScrollIncrease is a global setting that ScrollSteps changes, so it is kept here and put back
    // in TearDown.
    OldIncrease = ScrollIncrease;
  }
  void TearDown() override {
    ScrollIncrease = OldIncrease;
    TReportTest::TearDown();
  }
  int32_t OldIncrease = 2;
};

}  // namespace

TEST_F(SharedRecords, FrameRecordAtCreation) {
  TRenderInfos R(1024, 768);
  EXPECT_EQ(R.ViewWidth, 1024);
  EXPECT_EQ(R.ViewHeight, 768);
  EXPECT_EQ(R.Zoom, 100);
  EXPECT_EQ(R.ScrollX, -1000);
  EXPECT_EQ(R.ScrollY, -1000);
  EXPECT_EQ(R.TargetFPS, 25);
  EXPECT_EQ(R.HoverUID, -1);
  EXPECT_EQ(R.HoverUID2, -1);
  EXPECT_FALSE(R.ScrollEnabled);
  EXPECT_EQ(R.ScrollSpeed, 0);
  EXPECT_EQ(R.FrameCount, 0);
}

TEST_F(SharedRecords, ViewRect) {
  // The view starts at the negated scroll and its size is pixels * 100 / Zoom. For 800 x 600 at
  // 200 with scroll -1000 that is 1000 to 1000 + 400 across and 1000 to 1000 + 300 down. At zoom
  // 50 the size doubles to 1600 x 1200, but the scroll of 100 is not scaled, so the left edge is
  // -100.
  struct Case {
    int32_t W, H, Zoom, SX, SY;
    TRect Rect;
  } Cases[] = {
      {800, 600, 200, -1000, -1000, {1000, 1000, 1400, 1300}},
      {800, 600, 100, 0, 0, {0, 0, 800, 600}},
      {800, 600, 50, 100, -50, {-100, 50, 1500, 1250}},
      {801, 601, 300, 0, 0, {0, 0, 267, 200}},  // 267.0 and 200.33: truncated
      {100, 100, 0, 0, 0, {0, 0, 100, 100}},    // no zoom: taken as 100, no division by 0
  };
  for (const Case& C : Cases) {
    TRect Rect;
    SharedView(C.W, C.H, C.Zoom, C.SX, C.SY).GetViewRect(Rect);
    EXPECT_EQ(Rect, C.Rect) << C.W << "x" << C.H << " at " << C.Zoom;
  }
}

TEST_F(SharedRecords, PointsAndRectanglesAgainstTheView) {
  // Points and rectangles treat edges differently: the point (1400, 1300) is still in view, while
  // a rectangle starting at x = 1400 is out because it shares no area with it. A rectangle that
  // encloses the view counts as visible although none of its corners lie inside.
  TRenderInfos R = SharedView(800, 600, 200, -1000, -1000);  // (1000, 1000) - (1400, 1300)
  struct PCase {
    int32_t X, Y;
    bool Out;
  } Points[] = {
      {1200, 1100, false}, {1000, 1000, false}, {1400, 1300, false},  // edges inside
      {1400, 1150, false}, {1401, 1150, true},  {999, 1150, true},
      {1200, 1301, true},  {1200, 999, true},
  };
  for (const PCase& C : Points) EXPECT_EQ(R.IsPointOutOfView(C.X, C.Y), C.Out) << C.X << "," << C.Y;
  struct RCase {
    int32_t L, T, Rt, B;
    bool Out;
  } Rects[] = {
      {1100, 1100, 1200, 1200, false}, {0, 0, 5000, 5000, false},
      {900, 900, 1001, 1001, false},   {900, 900, 1000, 1000, true},  // touching only
      {1400, 1000, 1500, 1100, true},  {1500, 1500, 1600, 1600, true},
      {1200, 1200, 1200, 1250, true},  // no width: no overlap
  };
  for (const RCase& C : Rects)
    EXPECT_EQ(R.IsRectOutOfView(C.L, C.T, C.Rt, C.B), C.Out) << C.L << "," << C.T << "," << C.Rt << "," << C.B;
}

TEST_F(SharedRecords, ScrollSteps) {
  ScrollIncrease = 2;
  TRenderInfos R(800, 600);
  // The calls build on each other, so their order matters. The speed grows from 0 by 2, is raised
  // to the minimum of 8, then becomes 10 and stays there while held.
  EXPECT_EQ(R.NextScrollStep(8, false), 8);  // the minimum wins
  EXPECT_EQ(R.ScrollSpeed, 8);
  EXPECT_EQ(R.NextScrollStep(8, false), 10);
  EXPECT_EQ(R.NextScrollStep(8, true), 10);  // held: no growth
  EXPECT_EQ(R.ScrollSpeed, 10);
  R.Zoom = 200;
  // The speed is kept in pixels and only the returned step is scaled by the zoom: 10 + 2 = 12, and
  // 12 * 100 / 200 = 6. The speed itself remains 12 for the following calls.
  EXPECT_EQ(R.NextScrollStep(0, false), 6);  // 12 pixels are 6 map units
  R.Zoom = 300;
  EXPECT_EQ(R.NextScrollStep(0, true), 4);   // 1200 / 300
  R.Zoom = 70;
  EXPECT_EQ(R.NextScrollStep(0, true), 17);  // 1200 / 70 = 17.1, truncated
  ScrollIncrease = 5;
  R.Zoom = 100;
  // Growth resumes from the stored 12, not from the last returned step: 12 + 5 = 17, well above
  // the minimum of 3.
  EXPECT_EQ(R.NextScrollStep(3, false), 17);
}

TEST_F(SharedRecords, ResetFrame) {
  TRenderInfos R(800, 600);
  // Every value is moved off its reset state first, so the checks can tell what ResetFrame clears
  // from what it keeps.
  R.ViewChanged = R.ZoomChanged = R.ViewFlag3 = true;
  R.WheelDelta = 120;
  R.HoverUID = 5;
  R.HoverUID2 = 6;
  R.ScrollSpeed = 9;
  R.FrameCount = 3;
  R.ResetFrame();
  EXPECT_FALSE(R.ViewChanged || R.ZoomChanged || R.ViewFlag3);
  EXPECT_EQ(R.WheelDelta, 0);
  EXPECT_EQ(R.HoverUID, -1);
  EXPECT_EQ(R.HoverUID2, -1);
  EXPECT_EQ(R.ScrollSpeed, 9);  // not a frame value
  EXPECT_EQ(R.FrameCount, 3);
}

TEST_F(SharedRecords, LossRecordsAndList) {
  TLossList L;
  // An empty list has no first item to fall back on, so the result is null. The reported highest
  // index is the count less one, here -1.
  EXPECT_EQ(L.Get(0), nullptr);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{Critical(
                               {"TLossList.Get", "TLossList Index out of range (Index/MaxIndex):", "0", "-1"})});
  // The list takes ownership of the records; the pointers from Get are borrowed and must not be
  // deleted.
  L.Add(std::make_unique<TLoss>(1000001, "1st Army", 2, 7, 3));
  L.Add(std::make_unique<TLoss>(1000002, "2nd Army", 0, 0, 5));
  TLoss* A = L.Get(0);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GroupText, "1st Army");
  EXPECT_EQ(A->SubSpace, 2);
  EXPECT_EQ(A->Extra, 7);
  EXPECT_EQ(A->Losses, 0);
  EXPECT_EQ(A->MinorLosses, 0);
  EXPECT_EQ(A->Names1.Count() + A->Names4.Count(), 0);
  // The last constructor argument, 3, selects the kind. Comparing all six answers at once shows
  // that exactly one is true.
  bool Kinds[] = {A->IsKind0(), A->IsKind1(), A->IsKind2(), A->IsKind3(), A->IsKind4(), A->IsKind5()};
  EXPECT_EQ(std::vector<bool>(std::begin(Kinds), std::end(Kinds)),
            (std::vector<bool>{false, false, false, true, false, false}));
  EXPECT_TRUE(L.Get(1)->IsKind5());
  EXPECT_EQ(L.Get(2), A);   // out of range: the first item after the report
  EXPECT_EQ(L.Get(-1), A);
  // TakeReports returns only what was logged since its last call, so the report from the empty
  // list does not appear again.
  EXPECT_EQ(TakeReports(),
            (std::vector<std::string>{
                Critical({"TLossList.Get", "TLossList Index out of range (Index/MaxIndex):", "2", "1"}),
                Critical({"TLossList.Get", "TLossList Index out of range (Index/MaxIndex):", "-1", "1"})}));
}

TEST_F(SharedRecords, BattleBonusEffect) {
  TBattleBonusAbiDesc D;
  EXPECT_FALSE(D.HasEffect());
  EXPECT_EQ(D.SourceUID, -1);
  EXPECT_EQ(D.Ability, nullptr);
  D.SourceUID = 12;  // plays no part in the effect
  EXPECT_FALSE(D.HasEffect());
  // Pointers to members let one loop test each field alone. A field missing from HasEffect or
  // Reset would fail in its own pass.
  int32_t TBattleBonusAbiDesc::*Fields[] = {
      &TBattleBonusAbiDesc::Factor1, &TBattleBonusAbiDesc::Factor2, &TBattleBonusAbiDesc::Bonus1,
      &TBattleBonusAbiDesc::Bonus2,  &TBattleBonusAbiDesc::Bonus3,  &TBattleBonusAbiDesc::Bonus4,
      &TBattleBonusAbiDesc::Factor3, &TBattleBonusAbiDesc::Factor4, &TBattleBonusAbiDesc::Factor5,
      &TBattleBonusAbiDesc::Bonus5,  &TBattleBonusAbiDesc::Bonus6};
  for (auto F : Fields) {
    TBattleBonusAbiDesc E;
    // Adding 1 moves the field off its start value without the test having to know what that value
    // is.
    E.*F += 1;
    EXPECT_TRUE(E.HasEffect());
    E.Reset();
    EXPECT_FALSE(E.HasEffect());
    EXPECT_EQ(E.SourceUID, -1);
  }
}

TEST_F(SharedRecords, SmallTables) {
  TRempls R;
  EXPECT_TRUE(R.IsEmpty());
  // The last slot and then the first are filled alone, so a scan that misses either end fails. The
  // -3 shows that any value other than 0 counts, not just positive ones.
  R.Slots[RemplsCount - 1] = 1;
  EXPECT_FALSE(R.IsEmpty());
  R.Slots[RemplsCount - 1] = 0;
  R.Slots[0] = -3;
  EXPECT_FALSE(R.IsEmpty());
  TCICAbiMods M;
  EXPECT_EQ(M.Key, -1);
  for (int32_t V : M.Values) EXPECT_EQ(V, 0);
  EXPECT_EQ(static_cast<int32_t>(M.Values.size()), 40);
  TVPInfos V;
  EXPECT_EQ(V.FactionUID, -1);
}
