#include "core/UTrigo.h"

#include <cmath>
#include <numbers>

int32_t AngleToDirection(int32_t Angle) {
  if (Angle >= 23 && Angle <= 67) return 1;
  if (Angle >= 68 && Angle <= 112) return 2;
  if (Angle >= 113 && Angle <= 157) return 3;
  if (Angle >= 158 && Angle <= 202) return 4;
  if (Angle >= 203 && Angle <= 247) return 5;
  if (Angle >= 248 && Angle <= 292) return 6;
  if (Angle >= 293 && Angle <= 337) return 7;
  return 0;
}

int32_t DirectionToAngle(int32_t Direction) {
  if (Direction >= 1 && Direction <= 7) return 45 * Direction;
  return 0;
}

float DegToRad(float Degrees) {
  return static_cast<float>(static_cast<double>(Degrees) * 2.0 * std::numbers::pi / 360.0);
}

float RadToDeg(float Radians) {
  return static_cast<float>(static_cast<double>(Radians) * 360.0 / (2.0 * std::numbers::pi));
}

void NormalizeAngle(float& Angle) {
  // Stepping by 360 never ends on an infinite angle or on one so large that 360 is below its
  // precision; those are brought down first. fmod is exact, and below 2^24 every step by 360
  // is exact too, so the result is the one the steps alone would give.
  if (!std::isfinite(Angle)) {
    Angle = 0.0f;
    return;
  }
  if (std::fabs(Angle) > 1.0e6f) Angle = std::fmod(Angle, 360.0f);
  while (Angle > 359.0f) Angle -= 360.0f;
  while (Angle < 0.0f) Angle += 360.0f;
}

void MovePoint(float& X, float& Y, float Distance, float Angle) {
  double A = DegToRad(Angle);
  X = static_cast<float>(X + std::cos(A) * Distance);
  Y = static_cast<float>(Y - std::sin(A) * Distance);
}

double Distance(double X1, double Y1, double X2, double Y2) {
  double DX = X2 - X1;
  double DY = Y2 - Y1;
  return std::sqrt(DX * DX + DY * DY);
}

float Bearing(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (X1 == X2 && Y1 == Y2) return 0.0f;
  if (X1 == X2) return Y1 < Y2 ? 90.0f : 270.0f;
  if (Y1 == Y2) return X1 < X2 ? 180.0f : 0.0f;
  // Differences in 64 bits: the quotient of extreme coordinates must not overflow.
  double T = std::atan(static_cast<double>(int64_t{Y1} - Y2) / static_cast<double>(int64_t{X1} - X2));
  double A;
  if (X1 > X2 && Y1 < Y2)
    A = -T;
  else if (X1 < X2)
    A = std::numbers::pi - T;
  else
    A = 2.0 * std::numbers::pi - T;
  float Result = RadToDeg(static_cast<float>(A));
  NormalizeAngle(Result);
  return Result;
}

float OppositeBearing(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  float Result = Bearing(X1, Y1, X2, Y2) + 180.0f;
  NormalizeAngle(Result);
  return Result;
}

bool PointInPolygon(const TPoint* Points, int32_t High, TPoint P) {
  if (Points == nullptr || High < 2) return false;
  bool Inside = false;
  TPoint Prev = Points[High];
  for (int32_t I = 0; I <= High; ++I) {
    TPoint Cur = Points[I];
    if ((Cur.Y <= P.Y && P.Y < Prev.Y) || (Prev.Y <= P.Y && P.Y < Cur.Y)) {
      // The product in 64 bits: map coordinates never need more, and it cannot overflow.
      int64_t Num = (int64_t{Prev.X} - Cur.X) * (int64_t{P.Y} - Cur.Y);
      double CrossX = Cur.X + static_cast<double>(Num) / static_cast<double>(int64_t{Prev.Y} - Cur.Y);
      if (P.X < CrossX) Inside = !Inside;
    }
    Prev = Cur;
  }
  return Inside;
}

bool PointInPolygon(const TPointArray& Points, int32_t High, TPoint P) {
  int32_t Last = static_cast<int32_t>(Points.size()) - 1;
  if (High > Last) High = Last;
  return PointInPolygon(Points.data(), High, P);
}
