// A report line's values joined as AddReportLine joins them (a blank between two values),
// built in one string and handed over as a single value: the commands that write a line for
// each of thousands of objects build no list of values for each, and the report copies the
// text once, into the line it keeps. A builder held across the lines of a command keeps its
// storage from one line to the next.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/UProfiler.h"
#include "scripting/UScriptEngine.h"

namespace scriptreport {

class TLine {
public:
  TLine() : FText(128, ' ') {}
  TLine& operator<<(std::string_view Text) {
    Gap();
    Put(Text.data(), Text.size());
    return *this;
  }
  TLine& operator<<(const char* Text) { return *this << std::string_view(Text ? Text : ""); }
  TLine& operator<<(const std::string& Text) { return *this << std::string_view(Text); }
  // Written as a value of the report writes it (std::to_string).
  TLine& operator<<(int32_t Value) {
    Gap();
    Room(11);  // "-2147483648"
    const auto R = std::to_chars(FText.data() + FLen, FText.data() + FText.size(), Value);
    FLen = static_cast<size_t>(R.ptr - FText.data());
    return *this;
  }
  // A flag or a character would be written as a number here, unlike a value of the report.
  TLine& operator<<(bool) = delete;
  TLine& operator<<(char) = delete;
  // Adds the line to the engine's report; the builder then starts the next line.
  void AddTo(TScriptEngine& E) {
    E.AddReportJoined(std::string_view(FText.data(), FLen));
    FLen = 0;
    FAny = false;
  }

private:
  // Written in place: the library's appends cost several times the copy on lines of a few
  // short values.
  void Room(size_t N) {
    if (N > FText.size() - FLen) Grow(N);
  }
  void Grow(size_t N) { FText.resize(std::max(2 * FText.size(), FLen + N), ' '); }
  void Put(const char* Text, size_t N) {
    Room(N);
    if (N > 0) std::memcpy(FText.data() + FLen, Text, N);
    FLen += N;
  }
  void Gap() {
    if (FAny) {
      Room(1);
      FText[FLen++] = ' ';
    }
    FAny = true;
  }
  std::string FText;  // the line is its first FLen characters; the rest is room
  size_t FLen = 0;
  bool FAny = false;
};

}  // namespace scriptreport
