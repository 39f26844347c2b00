// Angles, compass directions, bearings and the point-in-polygon test of the map.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/UTrigo.h"

TEST(Trigo, AngleToDirectionSectors) {
  struct Case {
    int32_t Angle, Direction;
  } Cases[] = {{0, 0},    {22, 0},   {23, 1},   {67, 1},   {68, 2},   {112, 2},
               {113, 3},  {157, 3},  {158, 4},  {202, 4},  {203, 5},  {247, 5},
               {248, 6},  {292, 6},  {293, 7},  {337, 7},  {338, 0},  {359, 0},
               {-10, 0},  {360, 0},  {400, 0},  {INT32_MIN, 0}};
  for (const Case& C : Cases) EXPECT_EQ(AngleToDirection(C.Angle), C.Direction) << C.Angle;
}

TEST(Trigo, DirectionToAngleAndBack) {
  for (int32_t D = 0; D <= 7; ++D) {
    EXPECT_EQ(DirectionToAngle(D), 45 * D);
    EXPECT_EQ(AngleToDirection(DirectionToAngle(D)), D);
  }
  EXPECT_EQ(DirectionToAngle(8), 0);
  EXPECT_EQ(DirectionToAngle(-1), 0);
}

TEST(Trigo, NormalizeAngle) {
  struct Case {
    float In, Out;
  } Cases[] = {{725.0f, 5.0f}, {-90.0f, 270.0f}, {360.0f, 0.0f},   {359.5f, 359.5f},
               {359.0f, 359.0f}, {0.0f, 0.0f},   {-720.0f, 0.0f}, {-0.5f, 359.5f},
               {719.5f, 359.5f}, {1080.25f, 0.25f}};
  for (const Case& C : Cases) {
    float A = C.In;
    NormalizeAngle(A);
    EXPECT_FLOAT_EQ(A, C.Out) << C.In;
  }
}

TEST(Trigo, NormalizeAngleEndsOnHugeAndInfiniteAngles) {
  float A = 1.0e30f;
  NormalizeAngle(A);
  EXPECT_GE(A, 0.0f);
  EXPECT_LT(A, 360.0f);
  A = -3.0e12f;
  NormalizeAngle(A);
  EXPECT_GE(A, 0.0f);
  EXPECT_LT(A, 360.0f);
  A = std::numeric_limits<float>::infinity();
  NormalizeAngle(A);
  EXPECT_EQ(A, 0.0f);
  A = 1000360.5f;  // just above the bound where the angle is first reduced
  NormalizeAngle(A);
  EXPECT_NEAR(A, 280.5f, 1e-3f);
}

TEST(Trigo, DegreesAndRadians) {
  EXPECT_NEAR(DegToRad(180.0f), 3.14159265f, 1e-6f);
  EXPECT_NEAR(RadToDeg(3.14159265f), 180.0f, 1e-4f);
  EXPECT_NEAR(RadToDeg(DegToRad(37.0f)), 37.0f, 1e-4f);
}

TEST(Trigo, MovePointUsesScreenAxes) {
  struct Case {
    float Angle, X, Y;
  } Cases[] = {{0, 10, 0}, {90, 0, -10}, {180, -10, 0}, {270, 0, 10}, {45, 7.0710678f, -7.0710678f}};
  for (const Case& C : Cases) {
    float X = 0, Y = 0;
    MovePoint(X, Y, 10.0f, C.Angle);
    EXPECT_NEAR(X, C.X, 1e-4f) << C.Angle;
    EXPECT_NEAR(Y, C.Y, 1e-4f) << C.Angle;
  }
  float X = 5, Y = 5;
  MovePoint(X, Y, 0.0f, 123.0f);
  EXPECT_FLOAT_EQ(X, 5);
  EXPECT_FLOAT_EQ(Y, 5);
}

TEST(Trigo, DistanceIsEuclidean) {
  EXPECT_DOUBLE_EQ(Distance(0, 0, 3, 4), 5.0);
  EXPECT_DOUBLE_EQ(Distance(3, 4, 0, 0), 5.0);
  EXPECT_DOUBLE_EQ(Distance(-1, -1, -1, -1), 0.0);
}

// Bearing (X1, Y1, X2, Y2): where point 1 lies as seen from point 2; y grows downward.
TEST(Trigo, BearingAroundTheCompass) {
  struct Case {
    int32_t X1, Y1, X2, Y2;
    float Bearing, Opposite;
  } Cases[] = {
      {0, 0, 0, 0, 0, 180},        // same point
      {0, 0, 10, 0, 180, 0},       // point 1 to the left
      {10, 0, 0, 0, 0, 180},       // point 1 to the right
      {0, 0, 0, 10, 90, 270},      // point 1 above
      {0, 10, 0, 0, 270, 90},      // point 1 below
      {10, 0, 0, 10, 45, 225},     // up and right
      {0, 0, 10, 10, 135, 315},    // up and left
      {0, 10, 10, 0, 225, 45},     // down and left
      {10, 10, 0, 0, 315, 135},    // down and right
      {20, 10, 10, 0, 315, 135},
      {17, -4, 5, 8, 45, 225},
  };
  for (const Case& C : Cases) {
    float B = Bearing(C.X1, C.Y1, C.X2, C.Y2);
    float O = OppositeBearing(C.X1, C.Y1, C.X2, C.Y2);
    EXPECT_NEAR(B, C.Bearing, 1e-3f) << C.X1 << "," << C.Y1 << " from " << C.X2 << "," << C.Y2;
    EXPECT_NEAR(O, C.Opposite, 1e-3f) << C.X1 << "," << C.Y1 << " from " << C.X2 << "," << C.Y2;
    EXPECT_GE(B, 0.0f);
    EXPECT_LT(B, 360.0f);
  }
  // A shallow angle keeps its exact value: arctan(1/2) in degrees below the horizon.
  EXPECT_NEAR(Bearing(10, 5, 0, 0), 360.0f - 26.565051f, 1e-3f);
  // Extreme coordinates do not overflow.
  float B = Bearing(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
  EXPECT_NEAR(B, 45.0f, 1e-3f);
}

TEST(Trigo, OppositeBearingFacesFromOneToTwo) {
  // A sprite at (0, 0) facing a target at (0, -10) (straight up) looks at 90 degrees.
  EXPECT_NEAR(OppositeBearing(0, 0, 0, -10), 90.0f, 1e-4f);
  EXPECT_EQ(AngleToDirection(static_cast<int32_t>(OppositeBearing(0, 0, 10, 10))), 7);
}

TEST(Trigo, PointInSquareWithEdgesAndCorners) {
  TPointArray Square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    TPoint P;
    bool Inside;
  } Cases[] = {
      {{5, 5}, true},   {{0, 5}, true},    {{10, 5}, false}, {{5, 10}, false},
      {{5, 0}, true},   {{0, 0}, true},    {{10, 0}, false}, {{0, 10}, false},
      {{10, 10}, false}, {{9, 9}, true},   {{-1, 5}, false}, {{5, -1}, false},
      {{11, 5}, false}, {{5, 11}, false},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(PointInPolygon(Square, 3, C.P), C.Inside) << C.P.X << "," << C.P.Y;
  // The same square listed the other way round gives the same answers.
  TPointArray Reversed = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
  for (const Case& C : Cases)
    EXPECT_EQ(PointInPolygon(Reversed, 3, C.P), C.Inside) << C.P.X << "," << C.P.Y;
}

TEST(Trigo, PointInConcaveAndTriangularPolygons) {
  // A U shape opening upward: the notch between the arms is outside.
  TPointArray U = {{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(PointInPolygon(U, 7, {1, 1}));
  EXPECT_TRUE(PointInPolygon(U, 7, {8, 1}));
  EXPECT_FALSE(PointInPolygon(U, 7, {5, 3}));
  EXPECT_TRUE(PointInPolygon(U, 7, {5, 8}));
  // A triangle with a slanted edge: the crossing is computed in reals.
  TPointArray Tri = {{0, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(PointInPolygon(Tri, 2, {2, 5}));
  EXPECT_FALSE(PointInPolygon(Tri, 2, {6, 5}));
  EXPECT_TRUE(PointInPolygon(Tri, 2, {4, 5}));   // left of the crossing at 5
  EXPECT_FALSE(PointInPolygon(Tri, 2, {5, 5}));  // on the slanted edge
}

TEST(Trigo, PointInPolygonDegenerateInput) {
  TPointArray Line = {{0, 0}, {10, 10}};
  EXPECT_FALSE(PointInPolygon(Line, 1, {5, 5}));
  TPointArray Empty;
  EXPECT_FALSE(PointInPolygon(Empty, 5, {0, 0}));
  // A High beyond the array is cut to its last point instead of reading past it.
  TPointArray Square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(PointInPolygon(Square, 100, {5, 5}));
  // Coordinates whose products exceed 32 bits.
  TPointArray Big = {{-2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
  EXPECT_TRUE(PointInPolygon(Big, 2, {0, 1}));   // the slanted edge crosses y = 1 at x = 1
  EXPECT_FALSE(PointInPolygon(Big, 2, {2, 1}));
}
