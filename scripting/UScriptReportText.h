// A report line's values joined as AddReportLine joins them (a blank between two values),
// built in one string and handed over as a single value: the commands that write a line for
// each of thousands of objects build no list of values for each, and the report copies the
// text once, into the line it keeps. A builder held across the lines of a command keeps its
// storage from one line to the next.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/UProfiler.h"
#include "scripting/UScriptEngine.h"

namespace scriptreport {

class TLine {
public:
  TLine() { FText.reserve(96); }
  TLine& operator<<(std::string_view Text) {
    Gap();
    FText += Text;
    return *this;
  }
  TLine& operator<<(const char* Text) { return *this << std::string_view(Text ? Text : ""); }
  TLine& operator<<(const std::string& Text) { return *this << std::string_view(Text); }
  // Written as a value of the report writes it (std::to_string).
  TLine& operator<<(int32_t Value) {
    Gap();
    char Digits[16];
    const auto R = std::to_chars(Digits, Digits + sizeof Digits, Value);
    FText.append(Digits, R.ptr);
    return *this;
  }
  // A flag or a character would be written as a number here, unlike a value of the report.
  TLine& operator<<(bool) = delete;
  TLine& operator<<(char) = delete;
  // Adds the line to the engine's report; the builder then starts the next line.
  void AddTo(TScriptEngine& E) {
    E.AddReportJoined(FText);
    FText.clear();
    FAny = false;
  }

private:
  void Gap() {
    if (FAny) FText += ' ';
    FAny = true;
  }
  std::string FText;
  bool FAny = false;
};

}  // namespace scriptreport
