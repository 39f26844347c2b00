// One report line built value by value, for writers of many lines (the battle log).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A value that is a whole path of the file system (in the program's form, it begins with its
// separator): a line writes it as the platform writes paths.
inline bool IsLogPathValue(std::string_view Value) {
  return Value.size() > 1 && Value[0] == '\\' && Value[1] != '\\';
}

// The values of one line, appended one by one as a report writes them (the same text a
// TLogValue of each makes), with no value made apart first: for a writer of many lines, which
// clears and refills one line instead of building a list of values for each.
class TLogLine {
public:
  void Clear() {
    FFirst.clear();
    FRest.clear();
    FCount = 0;
  }
  // Inline: a battle action adds a dozen values. A value that reads as a path (a reader sees
  // it in the platform's form) takes the out-of-line way.
  TLogLine& Add(std::string_view Text) {
    if (FCount++ == 0) {
      FFirst.assign(Text);
    } else if (IsLogPathValue(Text)) {
      AddPath(Text);
    } else {
      FRest += ' ';
      FRest.append(Text);
    }
    return *this;
  }
  TLogLine& Add(const std::string& Text) { return Add(std::string_view(Text)); }
  TLogLine& Add(const char* Text) { return Add(std::string_view(Text ? Text : "")); }
  TLogLine& Add(char C) { return Add(std::string_view(&C, 1)); }
  TLogLine& Add(bool B) { return Add(std::string_view(B ? "True" : "False")); }
  TLogLine& Add(int V) { return AddInteger(V); }
  TLogLine& Add(long V) { return AddInteger(V); }
  TLogLine& Add(long long V) { return AddInteger(V); }
  TLogLine& Add(unsigned V) { return AddUnsigned(V); }
  TLogLine& Add(unsigned long V) { return AddUnsigned(V); }
  TLogLine& Add(unsigned long long V) { return AddUnsigned(V); }
  TLogLine& Add(double V);
  TLogLine& Add(float V) { return Add(static_cast<double>(V)); }
  // The first value as given (empty without values), and the others as the line writes them,
  // each after a blank.
  const std::string& First() const { return FFirst; }
  const std::string& Rest() const { return FRest; }
  int32_t Count() const { return FCount; }

private:
  void AddPath(std::string_view Text);
  TLogLine& AddInteger(long long V);
  TLogLine& AddUnsigned(unsigned long long V);
  std::string FFirst, FRest;
  int32_t FCount = 0;
};

// Log(Values, sevReport, PadFirst, ForceFlush, Channel) of the line's values.
void LogReport(const TLogLine& Line, bool PadFirst, bool ForceFlush, int32_t Channel);
