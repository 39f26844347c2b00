// The reporter and log writer of the whole program, the six log channels and the
// profiler timers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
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
  // The text written over, its room kept: a list of values reused line after line.
  void Assign(std::string_view S) { FText.assign(S); }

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
// errors and critical reports. The common form is Log(Values, Severity): the first value
// padded, no forced flush, the main log.
void Log(const TLogValues& Values, int32_t Severity, bool PadFirst = true, bool ForceFlush = false,
         int32_t Channel = 0);
// Formats one line and appends it to the channel, without label, counting or dialogs.
void WriteLine(const TLogValues& Values, int32_t Severity, bool PadFirst, bool ForceFlush,
               int32_t Channel);
void FlushChannel(int32_t Channel);
void DeleteLogFiles(int32_t Channel);
std::string JoinValues(const TLogValues& Values);
std::string PadText(const std::string& S, int32_t Len, char Ch);

// ---- Log channels --------------------------------------------------------------------------
constexpr int32_t LogChannelCount = 6;
// Start-up step: every channel gets its "!Profiler<N>.txt" file in the base folder (the user
// folder in user-folder mode, else the executable's) and an empty buffer; old files go.
void InitLogFiles();
// Program-end step: channels that still hold lines get the end line and are written out;
// then every buffer is freed.
void EndLog();
// The file a channel writes to ('' outside 0 .. 5); the settings start-up moves channels.
std::string LogFileName(int32_t Channel);
void SetLogFileName(int32_t Channel, const std::string& FileName);
// The log file that could not be written, which ended the run ('' while none failed).
std::string FailedLogFileName();
// Lines of the channel not yet written out. Before InitLogFiles a channel has no file and
// its lines go to standard error; after EndLog each line goes straight to its file.
int32_t BufferedLineCount(int32_t Channel);
// True once a line went to the channel's file in this run: some channel writing to that same
// file took a line since the file was named (by InitLogFiles or SetLogFileName).
bool LogFileStarted(int32_t Channel);

// ---- Reporting policy ----------------------------------------------------------------------
// Lines kept in a channel's buffer before it is written out (the option "LogBatch").
extern int32_t LogBatch;
extern int32_t DebugLevel;           // 1: error values are shown in a message box; else 3
extern bool TerminateOnCritical;     // a critical report ends the program
// Reports above this severity are written and counted at it: a reader of untrusted input
// lowers it so that nothing the input makes it report can end the run. sevCritical: no cap.
extern int32_t ReportSeverityCap;
// Lowers the cap to at most Cap while it lives.
class TReportSeverityCap {
public:
  explicit TReportSeverityCap(int32_t Cap) : FOld(ReportSeverityCap) {
    if (Cap < ReportSeverityCap) ReportSeverityCap = Cap;
  }
  ~TReportSeverityCap() { ReportSeverityCap = FOld; }
  TReportSeverityCap(const TReportSeverityCap&) = delete;
  TReportSeverityCap& operator=(const TReportSeverityCap&) = delete;

private:
  int32_t FOld;
};
extern bool CrashOfferEnabled;       // the crash-report offer is still allowed this run
extern uint32_t LastCrashOffer;      // tick count of the last offer
extern int32_t ErrorCount;           // errors and critical reports since ErrorCountReset
extern uint32_t ErrorCountReset;     // tick count of the last clearing of ErrorCount
// The error-report switches from the option "FullDebug": on, 1 and false; off, 3 and true.
void SetErrorReportSwitches(bool FullDebugOn);
// The reporter's state as at program start (tests).
void ResetReporterState();

// What follows a report (dialogs, the crash-report offer, ending the run) and where the
// start-up log files lie belong to the layers above the reporter: the start-up installs
// them here (core/UReporterHooks). Without a hook the reporter only writes its lines: no
// question is asked, nothing is localized, and a log file that cannot be written ends the
// process with exit code 1.
// How a report ends the run.
enum class TReportEnd : int32_t {
  Critical,         // a critical report while TerminateOnCritical is set: ask to terminate
  StallingAnswer,   // Yes to the question after too many errors at once: ask to terminate
  FullDebugAnswer,  // Yes to the "FULLDEBUG:" question: halt at once (exit code 0)
  LogFileFailed     // a log file cannot be written: halt at once (exit code 1)
};
struct TReporterHooks {
  // The localized text of a key; '' without the hook.
  std::string (*LocalText)(const std::string& Key) = nullptr;
  // Asks a question with the buttons Yes, No and Cancel; answers the modal result.
  int32_t (*AskYesNoCancel)(const std::string& Msg) = nullptr;
  // The crash-report offer for a report already labelled and written.
  void (*OfferCrashReport)(const TLogValues& LabelledValues, int32_t Severity) = nullptr;
  // Ends the run as How says.
  void (*EndRun)(TReportEnd How) = nullptr;
  // The folder of the start-up log files, with its trailing separator.
  std::string (*StartupLogFolder)() = nullptr;
};
extern TReporterHooks ReporterHooks;

// ---- Profiler timers -----------------------------------------------------------------------
constexpr int32_t TimerCount = 1000;
void InitTimers();
void StartTimer(int32_t Slot);
// Microseconds since StartTimer of the slot, less the measured overhead; with DoLog also
// written to the main log as Text, the figure with one decimal and "µs".
int64_t StopTimer(int32_t Slot, const std::string& Text, bool DoLog);
// The microseconds between two counter readings, less the measured overhead, as StopTimer
// reports them.
int64_t ElapsedMicroseconds(int64_t StartTicks, int64_t StopTicks);
void ResetTimers(bool All, int32_t Slot);
