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
#include "platform/UDecimal.h"
#include "scripting/UScriptEngine.h"

namespace scriptreport {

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
  // Written as a value of the report writes it (std::to_string); the lines of a command write
  // tens of thousands of numbers.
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
