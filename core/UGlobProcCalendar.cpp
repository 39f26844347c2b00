/*
 * Converts date texts to turn numbers, draws random numbers and works a few percentage and step
 * formulas. Random and PresentationRandom share the step in NextDraw but keep separate seeds, and
 * RandomHook sees the first alone; SeededRandom has its own seed and recurrence. Dice, RandomSign
 * and RandomRound all draw through Random, so adding, dropping or reordering a call changes the
 * shared draws that follow. DateToTurn depends on the calendar variables being set beforehand.
 */
#include "core/UGlobProcCalendar.h"

#include <algorithm>
#include <cmath>

#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "platform/USystem.h"

int32_t TurnsPerYear = 0;
int32_t DaysPerTurn = 0;
std::string CurrentGameFolder;

uint32_t RandSeed = 0;
int32_t SeededRandomSeed = 0;

namespace {
// Wrap-around 32-bit arithmetic on signed values, without signed overflow.
int32_t WrapMul(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) * static_cast<uint32_t>(B));
}
int32_t WrapAdd(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}
int32_t WrapSub(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}

void ReportDateLength(const std::string& Date) {
  if (FullDebug)
    Log({"UGlobProc.DateToTurn", "wrong date length (expected 10)", Date}, sevError, true, false,
        0);
}
}  // namespace

namespace {
// One step of a generator: the seed advances, the draw is the upper half of seed x N.
int32_t NextDraw(uint32_t& Seed, int32_t N) {
  Seed = Seed * 134775813u + 1u;
  // Taking the upper half scales the seed into the range without a division: a seed of 2^31,
  // halfway through its range, gives 3 for N = 6.
  uint64_t P = static_cast<uint64_t>(Seed) * static_cast<uint64_t>(static_cast<uint32_t>(N));
  return static_cast<int32_t>(static_cast<uint32_t>(P >> 32));
}
}  // namespace

TRandomHook RandomHook = nullptr;
uint32_t PresentationSeed = 0;

int32_t Random(int32_t N) {
  const int32_t Drawn = NextDraw(RandSeed, N);
  return RandomHook ? RandomHook(N, Drawn) : Drawn;
}

int32_t PresentationRandom(int32_t N) { return NextDraw(PresentationSeed, N); }

int32_t PresentationDice(int32_t N) { return WrapAdd(PresentationRandom(N), 1); }

void RandomizeFromClock() {
  RandSeed = static_cast<uint32_t>(static_cast<uint64_t>(Plat::PerformanceCounter()));
}

int32_t DateToTurn(const std::string& Date) {
  // The fixed substr positions below need all ten characters; substr throws when its start lies
  // past the end.
  if (Date.size() != 10) {
    ReportDateLength(Date);
    return 1;
  }
  int32_t D = StrToIntSafe(Date.substr(8, 2), true, 0);
  int32_t M = StrToIntSafe(Date.substr(5, 2), true, 0);
  int32_t Y = StrToIntSafe(Date.substr(0, 4), true, 0);
  int32_t T;
  // Four turns a month, the last taking every day from 22 on. 04/15 gives 14 / 7 + 1 + 12 = 15
  // within its year.
  if (DaysPerTurn == 7) {
    D = std::min(D, 22);
    T = (D - 1) / 7 + 1 + (M - 1) * 4;
  } else {
    // No game read yet: count in months rather than dividing by zero.
    int32_t Days = DaysPerTurn > 0 ? DaysPerTurn : 30;
    // Rounds to the nearest turn instead of cutting off. With 30 days a turn, 04/15 is 104 / 30 =
    // 3.47, so turn 4, while 04/20 is 109 / 30 = 3.63, so turn 5.
    T = RoundHalfEven(static_cast<double>(D + (M - 1) * 30 - 1) / Days) + 1;
  }
  return WrapAdd(T, WrapMul(WrapSub(Y, YearFirstTurn), TurnsPerYear));
}

std::string DateDMYToYMD(const std::string& S) {
  if (S.size() != 10) {
    ReportDateLength(S);
    return S;
  }
  // The two separators are carried over as they are, not replaced.
  return S.substr(6, 4) + S[2] + S.substr(3, 2) + S[5] + S.substr(0, 2);
}

bool IsDMYDate(const std::string& S) { return S.size() == 10 && S.find('.') != std::string::npos; }

std::string NormalizeDate(const std::string& S) { return IsDMYDate(S) ? DateDMYToYMD(S) : S; }

int32_t Dice(int32_t N) { return WrapAdd(Random(N), 1); }

int32_t RandomRound(double X) {
  double T = std::trunc(X);
  // F is the fraction in percent and takes the sign of X. For -2.3 it is about -30, made positive
  // below, and the result is -3 in about 30 of 100 draws, else -2.
  double F = (X - T) * 100.0;
  bool Negative = false;
  if (F < 0) {
    Negative = true;
    F = -F;
  }
  int32_t Whole = RoundHalfEven(T);
  // A whole X has F = 0, which R from 1 up exceeds, so X stays unchanged; the draw is still spent.
  int32_t R = Dice(100);
  if (R > F) return Whole;
  return Negative ? WrapSub(Whole, 1) : WrapAdd(Whole, 1);
}

int32_t RandomSign() { return Random(2) == 0 ? -1 : 1; }

int32_t SeededRandom(int32_t N) {
  // Comes before the test of N, so the seed advances even when the answer is 0.
  SeededRandomSeed = WrapAdd(WrapMul(SeededRandomSeed, 1664525), 1013904223);
  if (N < 1) return 0;
  // The upper 16 bits of the seed, scaled into 0 .. N - 1.
  uint64_t High = static_cast<uint32_t>(SeededRandomSeed) >> 16;
  return static_cast<int32_t>((High * static_cast<uint64_t>(N)) >> 16);
}

int32_t AddPercent(int32_t Value, int32_t Percent) {
  // The product wraps at 32 bits before the division. Value 25 with Percent -10 gives 2250, then
  // 22.5, rounded to the even 22.
  int32_t P = WrapMul(WrapAdd(Percent, 100), Value);
  return RoundHalfEven(static_cast<double>(P) / 100.0);
}

int32_t ScaleDeficit(int32_t Percent, int32_t Factor) {
  // The integer division drops the fraction: Percent 75 and Factor 50 give 1250 / 100 = 12, so 88.
  return WrapSub(100, WrapMul(Factor, WrapSub(100, Percent)) / 100);
}

int32_t CompoundPercent(int32_t Percent, int32_t Count) {
  if (Count <= 0) return 100;
  double X = 100.0;
  // X stays a double through the loop and is rounded once at the end: 90 percent three times is
  // 72.9, giving 73.
  for (int32_t I = 0; I < Count; ++I) X = Percent * X / 100.0;
  return RoundHalfEven(X);
}

int32_t PulsePercent(int32_t Position, int32_t Period) {
  int32_t H = Period / 2;
  if (H == 0) return 0;
  int32_t M = Position % std::max(1, Period);
  // H is the peak. For a Period of 10, position 2 gives 100 - 3 * 20 = 40, position 5 gives 100
  // and position 8 gives 40 again. A negative Position falls below 0 here and is clamped.
  double V = 100.0 - std::fabs(static_cast<double>(M) - H) * (100.0 / H);
  double T = std::trunc(V);
  if (T < 0) return 0;
  if (T > 100) return 100;
  return static_cast<int32_t>(T);
}

int32_t CountSteps(int32_t Amount, int32_t StepsPerIncrease) {
  if (Amount <= 0 || StepsPerIncrease <= 0) return 0;
  int32_t Cost = 1, InStep = 0, Count = 0;
  while (Amount > 0) {
    Amount -= Cost;
    // A step counts when it is paid in full. Amount 10 with 2 steps per increase pays 1, 1, 2, 2,
    // 3 and has 1 left, short of the next 3, so the answer is 5.
    if (Amount >= 0) ++Count;
    if (++InStep == StepsPerIncrease) {
      InStep = 0;
      ++Cost;
    }
  }
  return Count;
}
