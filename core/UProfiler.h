// The reporter and log writer of the whole program, the six log channels and the
// profiler timers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// One value of a report: texts and numbers, turned into text the way a variant would be.
class TLogValue {
public:
  TLogValue(const std::string& S) : FText(S) {}
  TLogValue(std::string&& S) : FText(std::move(S)) {}
  TLogValue(const char* S) : FText(S ? S : "") {}
  TLogValue(char C) : FText(1, C) {}
  TLogValue(bool B);
  TLogValue(int V) : FText(std::to_string(V)) {}
  TLogValue(long V) : FText(std::to_string(V)) {}
  TLogValue(long long V) : FText(std::to_string(V)) {}
  TLogValue(unsigned V) : FText(std::to_string(V)) {}
  TLogValue(unsigned long V) : FText(std::to_string(V)) {}
  TLogValue(unsigned long long V) : FText(std::to_string(V)) {}
  TLogValue(double V);
  TLogValue(float V) : TLogValue(static_cast<double>(V)) {}
  const std::string& Text() const { return FText; }

private:
  std::string FText;
};

using TLogValues = std::vector<TLogValue>;

// Severities.
constexpr int32_t sevReport = 0;
constexpr int32_t sevWarning = 1;
constexpr int32_t sevError = 2;
constexpr int32_t sevCritical = 3;

// Writes one labelled line to the channel and applies the reporting policy for warnings,
// errors and critical reports.
void Log(const TLogValues& Values, int32_t Severity, bool PadFirst, bool ForceFlush,
         int32_t Channel);
// Formats one line and appends it to the channel, without label, counting or dialogs.
void WriteLine(const TLogValues& Values, int32_t Severity, bool PadFirst, bool ForceFlush,
               int32_t Channel);
void FlushChannel(int32_t Channel);
void DeleteLogFiles(int32_t Channel);
std::string JoinValues(const TLogValues& Values);
std::string PadText(const std::string& S, int32_t Len, char Ch);
