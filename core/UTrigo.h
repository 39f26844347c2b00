// Plane geometry of the map in screen coordinates (x to the right, y downward): degrees and
// radians, compass directions, moving along an angle, distances and bearings, and the
// point-in-polygon test that finds the region under a map position.
//
// Angles are in degrees and grow counterclockwise as seen on the screen: 0 is right, 90 up
// (toward smaller y), 180 left, 270 down. A compass direction is 0 .. 7 in 45-degree steps
// counterclockwise from the right.
#pragma once

#include <cstdint>

#include "core/UPointTypes.h"

// 23 .. 67 -> 1, 68 .. 112 -> 2, ... 293 .. 337 -> 7; every other value -> 0.
int32_t AngleToDirection(int32_t Angle);
// 45 x Direction for 1 .. 7; 0 otherwise.
int32_t DirectionToAngle(int32_t Direction);
float DegToRad(float Degrees);
float RadToDeg(float Radians);
// Brings Angle into 0 .. 360: above 359 it steps down by 360, below 0 up by 360, so a value
// between 359 and 360 stays as it is.
void NormalizeAngle(float& Angle);
// Moves (X, Y) by Distance in the direction Angle; moving up decreases Y.
void MovePoint(float& X, float& Y, float Distance, float Angle);
double Distance(double X1, double Y1, double X2, double Y2);
// Direction in degrees, 0 .. below 360, in which point 1 lies as seen from point 2.
float Bearing(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Direction in which point 2 lies as seen from point 1 (Bearing + 180, normalized).
float OppositeBearing(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Even-odd test of P against the closed polygon Points[0 .. High]. Edges are half-open: on
// an axis-aligned rectangle the left and top edges are inside, the right and bottom outside.
// High beyond the array is cut to its last point.
bool PointInPolygon(const TPointArray& Points, int32_t High, TPoint P);
bool PointInPolygon(const TPoint* Points, int32_t High, TPoint P);
