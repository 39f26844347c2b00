#include "core/UProfiler.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/UGlobVar.h"
#include "core/ULogLine.h"
#include "core/ULinesWritten.h"
#include "platform/UDialogs.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"

// ---- Values -------------------------------------------------------------------------------

TLogValue::TLogValue(bool B) : FText(B ? "True" : "False") {}

// Fifteen significant digits, the shortest form, "." as decimal separator whatever the
// locale, and the exponent written as E-5 / E20.
TLogValue::TLogValue(double V) {
  if (std::isnan(V)) {
    FText = "NAN";
    return;
  }
  if (std::isinf(V)) {
    FText = V < 0 ? "-INF" : "INF";
    return;
  }
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::general, 15);
  std::string S(Buf, R.ptr);
  size_t E = S.find('e');
  if (E != std::string::npos) {
    std::string Mant = S.substr(0, E), Exp = S.substr(E + 1);
    bool Neg = !Exp.empty() && Exp[0] == '-';
    if (!Exp.empty() && (Exp[0] == '-' || Exp[0] == '+')) Exp.erase(0, 1);
    while (Exp.size() > 1 && Exp[0] == '0') Exp.erase(0, 1);
    S = Mant + "E" + (Neg ? "-" : "") + Exp;
  }
  FText = S;
}

namespace {
// A value after the first as the line writes it: a blank, then the text as a reader sees it.
void AppendRestValue(std::string& Out, std::string_view Text);
}  // namespace

void TLogLine::AddPath(std::string_view Text) { AppendRestValue(FRest, Text); }

TLogLine& TLogLine::AddInteger(long long V) {
  char Buf[24];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return Add(std::string_view(Buf, static_cast<size_t>(R.ptr - Buf)));
}

TLogLine& TLogLine::AddUnsigned(unsigned long long V) {
  char Buf[24];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return Add(std::string_view(Buf, static_cast<size_t>(R.ptr - Buf)));
}

TLogLine& TLogLine::Add(double V) { return Add(TLogValue(V).Text()); }

// ---- Channels -----------------------------------------------------------------------------

namespace {

struct TChannel {
  std::string FileName;
  bool HasBuffer = false;
  bool Started = false;  // a line was taken since FileName was set
  // The lines taken and not yet written, each with its line end, one after the other: a
  // batch of lines is written as it stands, and the room stays for the next batch instead of
  // a block being made for every line.
  std::string Pending;
  int32_t PendingLines = 0;
};

std::array<TChannel, LogChannelCount> Channels;
// Set while a failing log file is being reported, so that the report's own lines and the
// program-end steps do not try the file again.
bool InAccessError = false;
std::string FailedLogFile;

// A channel's file changes: the descriptor kept for the old one goes.
void NameChannelFile(TChannel& C, const std::string& FileName) {
  if (C.FileName != FileName && !C.FileName.empty()) Plat::CloseAppendFile(C.FileName);
  C.FileName = FileName;
  C.Started = false;
}

const char* const CRLF = "\r\n";

std::string LocalText(const std::string& Key) {
  return ReporterHooks.LocalText ? ReporterHooks.LocalText(Key) : std::string();
}

// The question's answer; Cancel (nothing done) when no one can be asked.
int32_t AskYesNoCancel(const std::string& Msg) {
  return ReporterHooks.AskYesNoCancel ? ReporterHooks.AskYesNoCancel(Msg) : Plat::mrCancel;
}

void EndRun(TReportEnd How) {
  if (ReporterHooks.EndRun)
    ReporterHooks.EndRun(How);
  else if (How == TReportEnd::LogFileFailed)
    std::exit(1);
}

bool ValidChannel(int32_t Channel) { return Channel >= 0 && Channel < LogChannelCount; }

// Inlined into the line's making: every line of a battle asks for it.
[[gnu::always_inline]] inline const std::string& TimeOfDay() {
  // Lines come many to the second (a battle writes thousands): the text is made once a second,
  // and each line appends it from here.
  thread_local std::time_t Made = -1;
  thread_local std::string Text;
  const std::time_t Now = std::time(nullptr);
  if (Now != Made) {
    std::tm Tm{};
    localtime_r(&Now, &Tm);
    char Buf[16];
    std::strftime(Buf, sizeof Buf, "%H:%M:%S", &Tm);
    Text = Buf;
    Made = Now;
  }
  return Text;
}

const char* SeverityLabel(int32_t Severity) {
  if (Severity <= sevReport) return "(Reporting)";
  if (Severity == sevWarning) return "[Warning  ]";
  if (Severity == sevError) return "[Error    ]";
  return "[Critical ]";
}

// A log file cannot be written: tell the user and stop at once.
void AccessError(const std::string& File) {
  if (InAccessError) return;
  InAccessError = true;
  FailedLogFile = File;
  Plat::ShowMessage(LocalText("strAccessErrorPart1") + CRLF + CRLF + CRLF + LocalText("strAccessErrorPart2"));
  EndRun(TReportEnd::LogFileFailed);
  InAccessError = false;
}

// A value that is a whole path of the file system is written as the platform writes paths;
// any other value as it is. Appended to Out without a copy of its own.
void AppendForReader(std::string& Out, std::string_view Value) {
  if (IsLogPathValue(Value))
    Out += Plat::ToNative(std::string(Value));
  else
    Out += Value;
}

void AppendRestValue(std::string& Out, std::string_view Text) {
  Out += ' ';
  AppendForReader(Out, Text);
}

std::string Flatten(const std::string& S) {
  std::string R;
  bool InBreak = false;
  for (char C : S) {
    if (C == '\r' || C == '\n') {
      if (!InBreak) R += ' ';
      InBreak = true;
    } else {
      R += C;
      InBreak = false;
    }
  }
  return R;
}

// Headless message boxes leave their text and the answer taken in the main log.
void HeadlessDialogToLog(const Plat::TDialogRequest& Request, int32_t Answer) {
  std::string Text = Flatten(Request.Caption.empty() ? Request.Text : Request.Caption + ": " + Request.Text);
  if (InAccessError || Channels[0].FileName.empty()) {
    // The hosting pass names the log that failed in its own line on standard error.
    if (!(InAccessError && BackgroundHosting))
      std::fprintf(stderr, "Message box: %s [%s]\n", Text.c_str(), Plat::AnswerName(Answer).c_str());
    return;
  }
  WriteLine({"Message box:", Text, "->", Plat::AnswerName(Answer)}, sevReport, false, true, 0);
}

[[maybe_unused]] const bool SinkInstalled = (Plat::SetHeadlessDialogSink(&HeadlessDialogToLog), true);

}  // namespace

std::string PadText(const std::string& S, int32_t Len, char Ch) {
  if (Len < 1) return std::string();
  size_t L = static_cast<size_t>(Len);
  if (S.size() < L) return S + std::string(L - S.size(), Ch);
  return S.substr(0, L);
}

std::string JoinValues(const TLogValues& Values) {
  std::string R;
  for (const TLogValue& V : Values) R += " " + V.Text();
  return R;
}

uint64_t LinesWritten = 0;

namespace {

// The values of a line after its first: from a list of values (those from From on), or
// already written as the line takes them (a TLogLine's).
struct TRest {
  const TLogValues* Values = nullptr;
  size_t From = 0;
  std::string_view Text;
  size_t Size() const {
    size_t N = Text.size();
    if (Values)
      for (size_t I = From; I < Values->size(); ++I) N += (*Values)[I].Text().size() + 1;
    return N;
  }
  void AppendTo(std::string& Out) const {
    if (Values)
      for (size_t I = From; I < Values->size(); ++I) AppendRestValue(Out, (*Values)[I].Text());
    Out += Text;
  }
};

// The text of one line (its end too with WithEnd) appended to Out: First (nil: no first value) and
// the rest; with a Label, the first value is the label, two blanks and First as a reader sees
// it (Log's labelled first value, written straight into the line rather than made apart
// first).
void AppendLineText(std::string& Out, const char* Label, const std::string* First, const TRest& Rest,
                    bool PadFirst, bool WithEnd = false) {
  // The common line (no padding, no path, the rest written already): the room is made once and
  // the pieces copied in, rather than the text grown piece by piece.
  if (!PadFirst && !Rest.Values && !(First && IsLogPathValue(*First))) {
    const std::string& Time = TimeOfDay();
    const size_t LabelSize = Label ? std::char_traits<char>::length(Label) : 0;
    const size_t FirstSize = First ? First->size() : 0;
    const size_t At = Out.size();
    Out.resize(At + Time.size() + 2 + (Label ? LabelSize + 2 : 0) + FirstSize + Rest.Text.size() +
               (WithEnd ? 2 : 0));
    char* P = Out.data() + At;
    const auto Put = [&P](const char* Text, size_t Size) {
      std::char_traits<char>::copy(P, Text, Size);
      P += Size;
    };
    Put(Time.data(), Time.size());
    Put("  ", 2);
    if (Label) {
      Put(Label, LabelSize);
      Put("  ", 2);
    }
    if (First) Put(First->data(), FirstSize);
    Put(Rest.Text.data(), Rest.Text.size());
    if (WithEnd) Put(CRLF, 2);
    return;
  }
  Out += TimeOfDay();
  Out += "  ";
  if (Label) {
    // The label never starts as a path does: only its value is written for a reader.
    const size_t At = Out.size();
    Out += Label;
    Out += "  ";
    if (First) AppendForReader(Out, *First);
    if (PadFirst) Out.resize(At + 50, ' ');
  } else if (First) {
    const size_t At = Out.size();
    AppendForReader(Out, *First);
    if (PadFirst) Out.resize(At + 50, ' ');
  } else if (PadFirst) {
    Out.append(50, ' ');
  }
  Rest.AppendTo(Out);
  if (WithEnd) Out += CRLF;
}

// A line of a channel without its buffer: before the channels exist the line still reaches
// the user; after their end it goes straight to the channel's file. The line is made in one
// piece, room for its line end included. Out of line: the buffered lines are the common ones.
[[gnu::noinline]] void WriteUnbufferedLine(TChannel& C, const char* Label, const std::string* First,
                                           const TRest& Rest, bool PadFirst) {
  size_t Size = 8 + 2 + 2 + (PadFirst ? 50 : 0);
  if (Label) Size += std::char_traits<char>::length(Label) + 2;
  if (First) Size += First->size() + 1;
  Size += Rest.Size();
  std::string Line;
  Line.reserve(Size);
  AppendLineText(Line, Label, First, Rest, PadFirst);
  C.Started = true;
  if (C.FileName.empty() || InAccessError) {
    std::fprintf(stderr, "%s\n", Line.c_str());
  } else {
    Line += CRLF;
    if (!Plat::AppendFile(C.FileName, Line)) AccessError(C.FileName);
  }
}

void WriteLineOf(const char* Label, const std::string* First, const TRest& Rest, int32_t Severity, bool PadFirst,
                 bool ForceFlush, int32_t Channel) {
  ++LinesWritten;
  if (!ValidChannel(Channel)) {
    WriteLine({"WriteLine", "Log channel out of range:", Channel, "- line written to channel 0"},
              sevWarning, false, true, 0);
    Channel = 0;
  }
  TChannel& C = Channels[static_cast<size_t>(Channel)];
  if (!C.HasBuffer) {
    WriteUnbufferedLine(C, Label, First, Rest, PadFirst);
    return;
  }
  // Taken into the channel's pending lines, then written with them when the batch is full, the
  // line is worse than a report or a flush is asked for (a line alone is written by itself).
  // Lines that cannot be written stay pending.
  AppendLineText(C.Pending, Label, First, Rest, PadFirst, true);
  ++C.PendingLines;
  C.Started = true;
  const int32_t Batch = LogBatch < 1 ? 1 : LogBatch;
  if (Severity > 0 || C.PendingLines >= Batch || ForceFlush) FlushChannel(Channel);
}

void WriteLineOf(const char* Label, const std::string* First, const TLogValues& Values, size_t From,
                 int32_t Severity, bool PadFirst, bool ForceFlush, int32_t Channel) {
  TRest Rest;
  // A line of one value has no rest to write: it is then made in one piece, as a line whose
  // rest is written already (the economy's tax lines and many others are one value).
  if (From < Values.size()) {
    Rest.Values = &Values;
    Rest.From = From;
  }
  WriteLineOf(Label, First, Rest, Severity, PadFirst, ForceFlush, Channel);
}

}  // namespace

void WriteLine(const TLogValues& Values, int32_t Severity, bool PadFirst, bool ForceFlush,
               int32_t Channel) {
  WriteLineOf(nullptr, Values.empty() ? nullptr : &Values[0].Text(), Values, 1, Severity, PadFirst, ForceFlush,
              Channel);
}

void FlushChannel(int32_t Channel) {
  if (!ValidChannel(Channel)) return;
  TChannel& C = Channels[static_cast<size_t>(Channel)];
  if (!C.HasBuffer || C.PendingLines == 0 || InAccessError) return;
  if (!Plat::AppendFile(C.FileName, C.Pending)) {
    AccessError(C.FileName);
    return;
  }
  C.Pending.clear();
  C.PendingLines = 0;
}

void DeleteLogFiles(int32_t Channel) {
  if (Channel == -1) {
    for (int32_t I = 0; I < LogChannelCount; ++I) DeleteLogFiles(I);
    return;
  }
  if (!ValidChannel(Channel)) {
    Log({"DeleteLogFiles", "Log channel out of range:", Channel}, sevWarning);
    return;
  }
  const std::string& Name = Channels[static_cast<size_t>(Channel)].FileName;
  if (Name.empty() || !Plat::PathExists(Name)) return;
  // Another program starting from the same folder may delete the same file first: only a
  // file that is still there has failed to go.
  if (!Plat::DeleteFile(Name) && Plat::PathExists(Name)) AccessError(Name);
}

void InitLogFiles() {
  const std::string Base = ReporterHooks.StartupLogFolder ? ReporterHooks.StartupLogFolder() : std::string();
  for (int32_t I = 0; I < LogChannelCount; ++I) {
    TChannel& C = Channels[static_cast<size_t>(I)];
    NameChannelFile(C, Base + "!Profiler" + std::to_string(I) + ".txt");
    C.Pending.clear();
    C.PendingLines = 0;
    C.HasBuffer = true;
  }
  DeleteLogFiles(-1);
}

void EndLog() {
  for (int32_t I = 0; I < LogChannelCount; ++I) {
    if (Channels[static_cast<size_t>(I)].HasBuffer && Channels[static_cast<size_t>(I)].PendingLines > 0)
      WriteLine({"--- End of Log --- "}, sevReport, true, true, I);
  }
  for (TChannel& C : Channels) {
    C.Pending.clear();
    C.Pending.shrink_to_fit();
    C.PendingLines = 0;
    C.HasBuffer = false;
  }
  Plat::CloseAppendFiles();
}

std::string FailedLogFileName() { return FailedLogFile; }

std::string LogFileName(int32_t Channel) {
  return ValidChannel(Channel) ? Channels[static_cast<size_t>(Channel)].FileName : std::string();
}

void SetLogFileName(int32_t Channel, const std::string& FileName) {
  if (!ValidChannel(Channel)) {
    Log({"SetLogFileName", "Log channel out of range:", Channel}, sevWarning);
    return;
  }
  NameChannelFile(Channels[static_cast<size_t>(Channel)], FileName);
}

bool LogFileStarted(int32_t Channel) {
  if (!ValidChannel(Channel)) return false;
  const std::string& Name = Channels[static_cast<size_t>(Channel)].FileName;
  for (const TChannel& C : Channels)
    if (C.Started && C.FileName == Name) return true;
  return false;
}

int32_t BufferedLineCount(int32_t Channel) {
  return ValidChannel(Channel) ? Channels[static_cast<size_t>(Channel)].PendingLines : 0;
}

// ---- Reporting policy ---------------------------------------------------------------------

int32_t LogBatch = 1;
TReporterHooks ReporterHooks;
int32_t DebugLevel = 1;
bool TerminateOnCritical = false;
int32_t ReportSeverityCap = sevCritical;
bool CrashOfferEnabled = true;
uint32_t LastCrashOffer = 0;
int32_t ErrorCount = 0;
uint32_t ErrorCountReset = 0;

void SetErrorReportSwitches(bool FullDebugOn) {
  DebugLevel = FullDebugOn ? 1 : 3;
  TerminateOnCritical = !FullDebugOn;
}

void ResetReporterState() {
  DebugLevel = 1;
  TerminateOnCritical = false;
  ReportSeverityCap = sevCritical;
  CrashOfferEnabled = true;
  LastCrashOffer = 0;
  ErrorCount = 0;
  ErrorCountReset = 0;
}

namespace {

// Step 4 of AfterReport for a critical report: the only one that names the file.
[[gnu::noinline]] void AfterCriticalReport(int32_t Channel) {
  const auto File = [Channel] { return Plat::ToNative(LogFileName(ValidChannel(Channel) ? Channel : 0)); };
  if (TerminateOnCritical) {
    Plat::ShowMessage(LocalText("strCriticalErrorPart1") + CRLF + CRLF + LocalText("strCriticalErrorPart2") +
                      CRLF + File() + CRLF + LocalText("strCriticalErrorPart3"));
    EndRun(TReportEnd::Critical);
  } else if (ErrorCount > 1) {
    std::string Msg = "FULLDEBUG:\\n\\r" + LocalText("strCriticalErrorFDBPart1") + CRLF +
                      LocalText("strCriticalErrorFDBPart2") + "\n\r" + File() + CRLF +
                      LocalText("strCriticalErrorFDBPart3") + "\n\r\n\r" + LocalText("strCriticalErrorFDBPart4");
    if (AskYesNoCancel(Msg) == Plat::mrYes) EndRun(TReportEnd::FullDebugAnswer);
  }
}

// Step 6 of AfterReport: too many errors at once, whether to stop is asked.
[[gnu::noinline]] void AskOnStalling() {
  std::string Msg = LocalText("strStallingErrorPart1") + CRLF + LocalText("strStallingErrorPart2");
  if (AskYesNoCancel(Msg) == Plat::mrYes)
    EndRun(TReportEnd::StallingAnswer);
  else
    ErrorCount = 0;
}

// What follows the line of a report of that severity (Log's steps 3 to 6). Inlined into the
// reports: every battle line passes here, and the rare steps are out of line.
[[gnu::always_inline]] inline void AfterReport(int32_t Severity, int32_t Channel) {
  // 3.
  if (Severity >= sevError) ++ErrorCount;

  // 4. Only a critical report names the file (every battle line passes here).
  if (Severity == sevCritical) AfterCriticalReport(Channel);

  // 5. The count covers at most the last ten seconds.
  uint32_t Now = Plat::TickCount();
  if (static_cast<uint32_t>(Now - ErrorCountReset) > 10000u) {
    ErrorCountReset = Now;
    ErrorCount = 0;
  }

  // 6. Too many errors at once: ask whether to stop.
  if (ErrorCount > 3) AskOnStalling();
}

}  // namespace

void Log(const TLogValues& Values, int32_t Severity, bool PadFirst, bool ForceFlush, int32_t Channel) {
  if (Severity > ReportSeverityCap) Severity = ReportSeverityCap;
  // 1. Error values in a message box while the switches say so.
  if (DebugLevel == 1 && Severity >= sevError) Plat::ShowMessage(JoinValues(Values));

  const char* const Label = SeverityLabel(Severity);
  WriteLineOf(Label, Values.empty() ? nullptr : &Values[0].Text(), Values, 1, Severity, PadFirst, ForceFlush,
              Channel);

  // 2. Only errors and worse are offered; the labelled values are made for them alone.
  if (Severity >= sevError && ReporterHooks.OfferCrashReport) {
    std::string First = Label;
    First += "  ";
    if (!Values.empty()) AppendForReader(First, Values[0].Text());
    TLogValues Labelled;
    Labelled.reserve(Values.empty() ? 1 : Values.size());
    Labelled.emplace_back(std::move(First));
    for (size_t I = 1; I < Values.size(); ++I) Labelled.push_back(Values[I]);
    ReporterHooks.OfferCrashReport(Labelled, Severity);
  }

  AfterReport(Severity, Channel);
}

void LogReport(const TLogLine& Line, bool PadFirst, bool ForceFlush, int32_t Channel) {
  const int32_t Severity = sevReport > ReportSeverityCap ? ReportSeverityCap : sevReport;
  TRest Rest;
  Rest.Text = Line.Rest();
  WriteLineOf(SeverityLabel(Severity), Line.Count() == 0 ? nullptr : &Line.First(), Rest, Severity, PadFirst,
              ForceFlush, Channel);
  AfterReport(Severity, Channel);
}

// ---- Timers -------------------------------------------------------------------------------

namespace {
std::array<int64_t, TimerCount> Timers{};
std::array<int64_t, TimerCount> TimerCounters{};
int64_t Frequency = 0;
int64_t Overhead = 0;

bool ValidSlot(int32_t Slot, const char* Place) {
  if (Slot >= 0 && Slot < TimerCount) return true;
  Log({Place, "Timer slot out of range:", Slot}, sevWarning);
  return false;
}
}  // namespace

void InitTimers() {
  Frequency = Plat::PerformanceFrequency();
  Timers[0] = Plat::PerformanceCounter();
  Overhead = Plat::PerformanceCounter() - Timers[0];
}

void StartTimer(int32_t Slot) {
  if (ValidSlot(Slot, "StartTimer")) Timers[static_cast<size_t>(Slot)] = Plat::PerformanceCounter();
}

int64_t StopTimer(int32_t Slot, const std::string& Text, bool DoLog) {
  int64_t Now = Plat::PerformanceCounter();
  if (!ValidSlot(Slot, "StopTimer")) return 0;
  const int64_t Result = ElapsedMicroseconds(Timers[static_cast<size_t>(Slot)], Now);
  if (DoLog) WriteLine({Text, std::to_string(Result) + ".0", "\xB5s"}, sevReport, false, false, 0);
  return Result;
}

int64_t ElapsedMicroseconds(int64_t StartTicks, int64_t StopTicks) {
  if (Frequency <= 0) Frequency = Plat::PerformanceFrequency();
  // Wide enough that readings far apart cannot overflow.
  __int128 Ticks = static_cast<__int128>(StopTicks) - StartTicks - Overhead;
  long double Us = static_cast<long double>(Ticks * 1000000) / static_cast<long double>(Frequency);
  Us = std::nearbyint(Us);
  int64_t Result;
  if (Us >= static_cast<long double>(std::numeric_limits<int64_t>::max()))
    Result = std::numeric_limits<int64_t>::max();
  else if (Us <= static_cast<long double>(std::numeric_limits<int64_t>::min()))
    Result = std::numeric_limits<int64_t>::min();
  else
    Result = static_cast<int64_t>(Us);
  return Result;
}

void ResetTimers(bool All, int32_t Slot) {
  if (All) {
    TimerCounters.fill(0);
    return;
  }
  if (ValidSlot(Slot, "ResetTimers")) TimerCounters[static_cast<size_t>(Slot)] = 0;
}
