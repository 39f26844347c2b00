// The game's rounding against the library's rounding to the nearest in the default mode, held
// in 32 bits, not-a-number to 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/URounding.h"

namespace {

int32_t Reference(double X) {
  if (std::isnan(X)) return 0;
  const double R = std::nearbyint(X);
  if (R >= 2147483647.0) return INT32_MAX;
  if (R <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(R);
}

// Halves, the 32-bit and 2^51 bounds, the doubles' extremes, and random values of every
// magnitude from 2^-8 to 2^61.
TEST(Rounding, HalvesToEvenHeldIn32BitsAsTheLibraryRounds) {
  std::vector<double> Values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                                2147483646.5, 2147483647.0, 2147483647.5, 2147483648.0, -2147483647.5,
                                -2147483648.0, -2147483648.5, -2147483649.0, 0x1p51 - 0.5, 0x1p51, -0x1p51,
                                0x1p52 + 1, 1e300, -1e300, INFINITY, -INFINITY, NAN, -NAN,
                                std::nextafter(0x1p51, 0.0), -std::nextafter(0x1p51, 0.0), 4.9e-324, -4.9e-324};
  for (int32_t K = -3000; K <= 3000; ++K)
    for (const double F : {0.0, 0.25, 0.5, 0.75, 0.4999999999, 0.5000000001}) Values.push_back(K + F);
  uint64_t Seed = 5;
  auto Next = [&Seed] {
    Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
    return Seed >> 11;
  };
  for (int32_t I = 0; I < 20000; ++I) {
    const double Unit = static_cast<double>(Next()) / 0x1p53;  // 0 .. 1
    Values.push_back((I % 2 ? 1 : -1) * Unit * std::ldexp(1.0, static_cast<int>(Next() % 70) - 8));
  }
  for (const double V : Values) ASSERT_EQ(RoundHalfEven(V), Reference(V)) << V;
}

}  // namespace
