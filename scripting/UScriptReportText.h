// A report line's values joined as AddReportLine joins them (a blank between two values),
// built in one string after the line's start and copied whole into the report: the commands
// that write a line for each of thousands of objects build no list of values for each, and
// the text lands in the storage of a line the report cleared before. A builder held across
// the lines of a command keeps its room and the line's start written at its front.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/UProfiler.h"
#include "scripting/UScriptEngine.h"

namespace scriptreport {

// The digits of 0 .. 99, two by two.
inline constexpr char DigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// Value in decimal at At, as std::to_chars writes it; the end of the digits. The digits are
// counted first and then written two at a time from the back: the lines of a command write
// tens of thousands of numbers, and the library's conversion, out of line, counts them in a
// loop of its own.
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

class TLine {
public:
  // The lines go to E's report; each starts with E's line number when its first value comes.
  explicit TLine(TScriptEngine& E) : FEngine(E), FText(128, ' ') {}
  TLine& operator<<(std::string_view Text) {
    char* At = Next(Text.size());
    if (!Text.empty()) std::memcpy(At, Text.data(), Text.size());
    FLen += Text.size();
    return *this;
  }
  TLine& operator<<(const char* Text) { return *this << std::string_view(Text ? Text : ""); }
  TLine& operator<<(const std::string& Text) { return *this << std::string_view(Text); }
  // Written as a value of the report writes it (std::to_string).
  TLine& operator<<(int32_t Value) {
    char* At = Next(11);  // "-2147483648"
    FLen = static_cast<size_t>(PutDecimal(At, Value) - FText.data());
    return *this;
  }
  // A flag or a character would be written as a number here, unlike a value of the report.
  TLine& operator<<(bool) = delete;
  TLine& operator<<(char) = delete;
  // Adds the line to the engine's report; the builder then starts the next line, after the
  // values held when there are.
  void Add() {
    if (!FAny) Start();
    FEngine.AddReportBuilt(std::string_view(FText.data(), FLen));
    FLen = FHeld;
    FAny = FHeld > 0;
  }
  // The values written so far open every next line too, until Drop: lines that name the same
  // object write its name once. The engine's script line must not change meanwhile (the
  // line's start is held with them).
  void Hold() { FHeld = FAny ? FLen : 0; }
  // Forgets the held values and whatever the line holds.
  void Drop() {
    FHeld = FLen = 0;
    FAny = false;
  }

private:
  // Where a value of N characters goes, with room for it: after the line's start or after
  // the blank that follows the value before.
  char* Next(size_t N) {
    if (FAny) {
      Room(N + 1);
      FText[FLen++] = ' ';
    } else {
      Start();
      Room(N);
    }
    return FText.data() + FLen;
  }
  // The start stays at the front of the room from one line to the next (a line only writes
  // after it): it is written again when the script line has changed.
  void Start() {
    if (FStartLen == 0 || FStartFor != FEngine.CurLine) {
      Room(24);
      FStartLen = FEngine.PutReportLineStart(FText.data());
      FStartFor = FEngine.CurLine;
    }
    FLen = FStartLen;
    FAny = true;
  }
  // Written in place: the library's appends cost several times the copy on lines of a few
  // short values.
  void Room(size_t N) {
    if (N > FText.size() - FLen) [[unlikely]]
      Grow(N);
  }
  // Kept out of line: the room rarely grows, and the test alone stays small enough for every
  // value's write to be made in place in the command.
  [[gnu::noinline]] void Grow(size_t N) { FText.resize(std::max(2 * FText.size(), FLen + N), ' '); }
  TScriptEngine& FEngine;
  std::string FText;  // the line is its first FLen characters; the rest is room
  size_t FLen = 0;
  bool FAny = false;  // the line's start is written (and a value follows it)
  size_t FStartLen = 0;  // the length of the start at the front, 0 while none is written
  size_t FHeld = 0;  // the length of the held values with the start, 0 while none are held
  int32_t FStartFor = 0;  // the script line that start names
};

}  // namespace scriptreport
