// Integers written in decimal, as std::to_chars writes them, for writers of many numbers (the
// game file's lines, a script report's lines): two digits at a time from a table.
#pragma once

#include <cstdint>
#include <cstring>

// "00" .. "99".
inline constexpr char DigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// Value in decimal at At (room for 11 characters); the end of the digits. The digits are
// counted first and then written two at a time from the back: the library's conversion, out
// of line, counts them in a loop of its own.
inline char* PutDecimal(char* At, int32_t Value) {
  uint32_t U = static_cast<uint32_t>(Value);
  if (Value < 0) {
    *At++ = '-';
    U = 0u - U;
  }
  if (U < 10) {
    *At = static_cast<char>('0' + U);
    return At + 1;
  }
  const int N = U < 100 ? 2 : U < 1000 ? 3 : U < 10000 ? 4 : U < 100000 ? 5 : U < 1000000 ? 6
              : U < 10000000 ? 7 : U < 100000000 ? 8 : U < 1000000000 ? 9 : 10;
  char* P = At + N;
  while (U >= 100) {
    const uint32_t Q = U / 100;
    P -= 2;
    std::memcpy(P, DigitPairs + 2 * (U - 100 * Q), 2);
    U = Q;
  }
  if (U >= 10) std::memcpy(P - 2, DigitPairs + 2 * U, 2);
  else P[-1] = static_cast<char>('0' + U);
  return At + N;
}
