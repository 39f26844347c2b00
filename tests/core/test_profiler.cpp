// Log lines, channels and their files, the end of the log, the timers and the reporting
// policy (message boxes, error counting, the stalling and critical questions).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/ULogLine.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "platform/UDialogs.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"

namespace {

namespace fs = std::filesystem;

std::string ReadProfile(const fs::path& P) {
  std::string S;
  Plat::ReadFile(P.string(), S);
  return S;
}

std::vector<std::string> FileLines(const fs::path& P) {
  std::string All = ReadProfile(P);
  std::vector<std::string> R;
  size_t Pos = 0;
  while (Pos < All.size()) {
    size_t E = All.find("\r\n", Pos);
    if (E == std::string::npos) E = All.size();
    R.push_back(All.substr(Pos, E - Pos));
    Pos = E + 2;
  }
  return R;
}

// The line without its time of day, after checking the time's form.
std::string AfterTime(const std::string& Line) {
  EXPECT_TRUE(std::regex_search(Line, std::regex("^[0-9]{2}:[0-9]{2}:[0-9]{2} "))) << Line;
  return Line.size() >= 9 ? Line.substr(9) : std::string();
}

// Every channel writes into a fresh temporary executable folder; the clocks and the dialog
// answers are scripted. The log state other suites of this program see is put back.
class ProfilerTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string T = (fs::temp_directory_path() / "qor_profiler_XXXXXX").string();
    ASSERT_NE(::mkdtemp(T.data()), nullptr);
    Dir = T;
    for (int32_t I = 0; I < LogChannelCount; ++I) SavedNames[static_cast<size_t>(I)] = LogFileName(I);
    SavedExePath = ExePath;
    SavedUserFolderMode = UserFolderMode;
    SavedWritable = BaseFolderWritable;
    ExePath = Plat::FromNative(Dir.string()) + "\\";
    UserFolderMode = false;
    BaseFolderWritable = true;
    InitLogFiles();
    ResetReporterState();
    Application.Reset();
    Application.SetHaltHandler([this](int32_t Code) { HaltCodes.push_back(Code); });
    SavedAnswerer = Plat::DialogAnswerer();
    Plat::SetDialogAnswerer(&Answers);
    Plat::SetTickSource([this] { return Tick; });
  }

  void TearDown() override {
    EndLog();
    Plat::SetTickSource({});
    Plat::SetCounterSource({});
    Plat::SetDialogAnswerer(SavedAnswerer);
    ResetReporterState();
    Application.Reset();
    ClearLocalTexts();
    LogBatch = 1;
    ExePath = SavedExePath;
    UserFolderMode = SavedUserFolderMode;
    BaseFolderWritable = SavedWritable;
    bool HadChannels = !SavedNames[0].empty();
    if (HadChannels) {
      std::string Keep = ExePath;
      ExePath = Plat::FromNative(Dir.string()) + "\\";
      InitLogFiles();
      ExePath = Keep;
    }
    for (int32_t I = 0; I < LogChannelCount; ++I) SetLogFileName(I, SavedNames[static_cast<size_t>(I)]);
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }

  fs::path LogFile(int32_t Channel) const { return Dir / ("!Profiler" + std::to_string(Channel) + ".txt"); }

  fs::path Dir;
  uint32_t Tick = 100000;
  Plat::TScriptedAnswerer Answers;
  std::vector<int32_t> HaltCodes;

private:
  std::array<std::string, LogChannelCount> SavedNames;
  std::string SavedExePath;
  bool SavedUserFolderMode = false;
  bool SavedWritable = true;
  Plat::TDialogAnswerer* SavedAnswerer = nullptr;
};

// ---- Values and line format ------------------------------------------------------------

TEST(ProfilerValues, TextsOfValues) {
  struct TCase {
    TLogValue Value;
    const char* Text;
  };
  const TCase Cases[] = {
      {TLogValue(1.5), "1.5"},          {TLogValue(100.0), "100"},
      {TLogValue(0.1), "0.1"},          {TLogValue(-2.25), "-2.25"},
      {TLogValue(1e20), "1E20"},        {TLogValue(1.23e-5), "1.23E-5"},
      {TLogValue(1.0 / 3.0), "0.333333333333333"},
      {TLogValue(true), "True"},        {TLogValue(false), "False"},
      {TLogValue(-7), "-7"},            {TLogValue(int64_t(1) << 40), "1099511627776"},
      {TLogValue("abc"), "abc"},        {TLogValue(static_cast<const char*>(nullptr)), ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(C.Value.Text(), C.Text);
}

TEST(ProfilerValues, RealsUseAPointWhateverTheLocale) {
  const char* Old = std::setlocale(LC_ALL, nullptr);
  std::string Keep = Old ? Old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  std::string Text = TLogValue(1234.5).Text();
  std::setlocale(LC_ALL, Keep.c_str());
  EXPECT_EQ(Text, "1234.5");
}

TEST(ProfilerValues, PadTextAndJoinValues) {
  EXPECT_EQ(PadText("ab", 0, '.'), "");
  EXPECT_EQ(PadText("ab", -3, '.'), "");
  EXPECT_EQ(PadText("ab", 4, '.'), "ab..");
  EXPECT_EQ(PadText("abcdef", 3, '.'), "abc");
  EXPECT_EQ(PadText("abc", 3, '.'), "abc");
  EXPECT_EQ(JoinValues({"TA.B", 3, "x"}), " TA.B 3 x");
  EXPECT_EQ(JoinValues({}), "");
}

TEST_F(ProfilerTest, LineFormat) {
  const std::string Long(60, 'L');
  struct TCase {
    TLogValues Values;
    int32_t Severity;
    bool PadFirst;
    std::string Expected;  // the line after its time of day and one blank
  };
  const TCase Cases[] = {
      {{"TMap.Load", "Regions", 12}, sevReport, true,
       " " + PadText("(Reporting)  TMap.Load", 50, ' ') + " Regions 12"},
      {{"TMap.Load", "x"}, sevWarning, false, " [Warning  ]  TMap.Load x"},
      {{"TMap.Load"}, sevError, true, " " + PadText("[Error    ]  TMap.Load", 50, ' ')},
      {{Long, 1}, sevCritical, true, " " + ("[Critical ]  " + Long).substr(0, 50) + " 1"},
      {{"P", 2.5, true}, sevReport, false, " (Reporting)  P 2.5 True"},
      {{}, sevReport, false, " (Reporting)  "},
  };
  DebugLevel = 3;  // no message boxes
  for (const TCase& C : Cases) Log(C.Values, C.Severity, C.PadFirst, true, 2);
  std::vector<std::string> Lines = FileLines(LogFile(2));
  ASSERT_EQ(Lines.size(), std::size(Cases));
  for (size_t I = 0; I < Lines.size(); ++I) EXPECT_EQ(AfterTime(Lines[I]), Cases[I].Expected) << I;
  // Every line ends with CR LF.
  std::string All = ReadProfile(LogFile(2));
  EXPECT_EQ(All.substr(All.size() - 2), "\r\n");
}

// Lines of random values, labelled or not, padded or not, some of them paths of the program,
// one by one or in batches, from lists of values or from lines built value by value (the
// battle log's lines, made in one piece where nothing is padded and the first is no path):
// each line in the file as a plain reading of the format makes it.
TEST_F(ProfilerTest, RandomLinesReadAsThePlainFormatSays) {
  std::mt19937 Rng(20261215);
  const auto Pick = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
  const std::string Alphabet = "ab\\/ .x";
  const auto Value = [&] {
    std::string V;
    const int Len = Pick(4) == 0 ? 55 + Pick(10) : Pick(8);
    for (int I = 0; I < Len; ++I) V += Alphabet[static_cast<size_t>(Pick(static_cast<int>(Alphabet.size())))];
    return V;
  };
  // A value that begins with one backslash is a path: written with the platform's separator.
  const auto Reader = [](std::string V) {
    if (V.size() > 1 && V[0] == '\\' && V[1] != '\\') std::replace(V.begin(), V.end(), '\\', '/');
    return V;
  };
  DebugLevel = 3;
  std::vector<std::string> Expected;
  for (int N = 0; N < 400; ++N) {
    LogBatch = 1 + Pick(3);
    TLogValues Values;
    std::vector<std::string> Texts;
    for (int I = Pick(5); I > 0; --I) {
      Texts.push_back(Value());
      Values.emplace_back(Texts.back());
    }
    const bool Labelled = Pick(2) == 0, PadFirst = Pick(2) == 0, Force = Pick(4) == 0;
    const int32_t Severity = Pick(3) == 0 ? sevWarning : sevReport;
    std::string First = Texts.empty() ? std::string() : Reader(Texts[0]);
    if (Labelled) First = (Severity == sevWarning ? "[Warning  ]  " : "(Reporting)  ") + First;
    if (PadFirst) First = First.size() < 50 ? First + std::string(50 - First.size(), ' ') : First.substr(0, 50);
    std::string Line = " " + First;
    for (size_t I = 1; I < Texts.size(); ++I) Line += " " + Reader(Texts[I]);
    Expected.push_back(Line);
    if (Labelled && Severity == sevReport && Pick(2) == 0) {
      TLogLine Built;
      for (const std::string& T : Texts) Built.Add(T);
      LogReport(Built, PadFirst, Force, 4);
    } else if (Labelled) {
      Log(Values, Severity, PadFirst, Force, 4);
    } else {
      WriteLine(Values, Severity, PadFirst, Force, 4);
    }
  }
  FlushChannel(4);
  const std::vector<std::string> Lines = FileLines(LogFile(4));
  ASSERT_EQ(Lines.size(), Expected.size());
  for (size_t I = 0; I < Lines.size(); ++I) EXPECT_EQ(AfterTime(Lines[I]), Expected[I]) << I;
}

// Each line carries the time of day it was written at, also when the clock moves on to the
// next second between two lines.
TEST_F(ProfilerTest, LinesCarryTheTimeOfDayTheyWereWrittenAt) {
  const auto Text = [](std::time_t T) {
    std::tm Tm{};
    localtime_r(&T, &Tm);
    char Buf[16];
    std::strftime(Buf, sizeof Buf, "%H:%M:%S", &Tm);
    return std::string(Buf);
  };
  std::vector<std::pair<std::time_t, std::time_t>> Brackets;  // the clock before and after each line
  for (int32_t I = 0; I < 3; ++I) {
    const std::time_t Before = std::time(nullptr);
    WriteLine({"Line", I}, sevReport, false, true, 3);
    Brackets.emplace_back(Before, std::time(nullptr));
    // The next line in another second.
    while (std::time(nullptr) == Brackets.back().second) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::vector<std::string> Lines = FileLines(LogFile(3));
  ASSERT_EQ(Lines.size(), Brackets.size());
  for (size_t I = 0; I < Lines.size(); ++I) {
    const std::string Stamp = Lines[I].substr(0, 8);
    EXPECT_TRUE(Stamp == Text(Brackets[I].first) || Stamp == Text(Brackets[I].second)) << Lines[I];
  }
}

// A list of values written over line after line (longer, shorter and empty texts, a path)
// writes the lines that lists made afresh write.
TEST_F(ProfilerTest, ValuesWrittenOverWriteTheLinesOfFreshValues) {
  const std::string Long(70, 'w');
  const std::vector<std::vector<std::string>> Texts = {
      {"First", Long}, {"Second", "x"}, {"", ""}, {Long, "\\a\\b"}, {"Fifth", "y"}};
  TLogValues Reused{TLogValue(std::string()), TLogValue(std::string())};
  for (const auto& T : Texts) {
    Reused[0].Assign(T[0]);
    Reused[1].Assign(T[1]);
    Log(Reused, sevReport, false, true, 3);
    Log({T[0], T[1]}, sevReport, false, true, 4);
  }
  const std::vector<std::string> Over = FileLines(LogFile(3)), Fresh = FileLines(LogFile(4));
  ASSERT_EQ(Over.size(), Texts.size());
  ASSERT_EQ(Fresh.size(), Texts.size());
  for (size_t I = 0; I < Over.size(); ++I) EXPECT_EQ(AfterTime(Over[I]), AfterTime(Fresh[I])) << I;
}

TEST_F(ProfilerTest, WriteLineHasNoLabel) {
  WriteLine({"Raw", 1}, sevReport, false, true, 3);
  std::vector<std::string> Lines = FileLines(LogFile(3));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(AfterTime(Lines[0]), " Raw 1");
}

// ---- Channels and their files -------------------------------------------------------------

TEST_F(ProfilerTest, StartUpFilesLieInTheBaseFolderAndOldOnesGo) {
  for (int32_t I = 0; I < LogChannelCount; ++I)
    EXPECT_EQ(LogFileName(I), Plat::FromNative(Dir.string()) + "\\!Profiler" + std::to_string(I) + ".txt");
  WriteLine({"old"}, sevReport, false, true, 4);
  ASSERT_TRUE(fs::exists(LogFile(4)));
  InitLogFiles();
  EXPECT_FALSE(fs::exists(LogFile(4)));
}

TEST_F(ProfilerTest, BatchingWritesOutAtLogBatchLinesOrAtOnceForWarnings) {
  LogBatch = 3;
  struct TStep {
    int32_t Severity;
    bool ForceFlush;
    size_t LinesInFile;
    int32_t Buffered;
  };
  const TStep Steps[] = {
      {sevReport, false, 0, 1}, {sevReport, false, 0, 2}, {sevReport, false, 3, 0},  // batch full
      {sevReport, false, 3, 1}, {sevWarning, false, 5, 0},                           // warning
      {sevReport, false, 5, 1}, {sevReport, true, 7, 0},                             // forced
  };
  int N = 0;
  for (const TStep& S : Steps) {
    Log({"Step", ++N}, S.Severity, false, S.ForceFlush, 1);
    EXPECT_EQ(FileLines(LogFile(1)).size(), S.LinesInFile) << "step " << N;
    EXPECT_EQ(BufferedLineCount(1), S.Buffered) << "step " << N;
  }
  // Lines keep their order across write-outs.
  std::vector<std::string> Lines = FileLines(LogFile(1));
  for (size_t I = 0; I < Lines.size(); ++I)
    EXPECT_NE(Lines[I].find("Step " + std::to_string(I + 1)), std::string::npos);
}

TEST_F(ProfilerTest, DeleteLogFilesOfOneChannel) {
  WriteLine({"a"}, sevReport, false, true, 0);
  WriteLine({"b"}, sevReport, false, true, 1);
  DeleteLogFiles(1);
  EXPECT_TRUE(fs::exists(LogFile(0)));
  EXPECT_FALSE(fs::exists(LogFile(1)));
  DeleteLogFiles(1);  // a missing file is no failure
  EXPECT_TRUE(HaltCodes.empty());
}

TEST_F(ProfilerTest, EndLogOnlyForChannelsThatStillHoldLines) {
  LogBatch = 10;
  Log({"Pending"}, sevReport, false, false, 1);
  WriteLine({"Written"}, sevReport, false, true, 2);
  EndLog();
  std::vector<std::string> One = FileLines(LogFile(1));
  ASSERT_EQ(One.size(), 2u);
  EXPECT_EQ(AfterTime(One[1]), " " + PadText("--- End of Log --- ", 50, ' '));
  EXPECT_EQ(FileLines(LogFile(2)).size(), 1u);  // nothing pending: no end line
  EXPECT_FALSE(fs::exists(LogFile(0)));
  EXPECT_EQ(BufferedLineCount(1), 0);
  // After the end, lines still reach the channel's file.
  Log({"Late"}, sevReport, false, false, 2);
  EXPECT_EQ(FileLines(LogFile(2)).size(), 2u);
}

// Descriptors of this process open on the file (deleted or not).
int OpenOn(const fs::path& File) {
  int N = 0;
  std::error_code Ec;
  for (const fs::directory_entry& E : fs::directory_iterator("/proc/self/fd", Ec)) {
    const std::string Target = fs::read_symlink(E.path(), Ec).string();
    if (!Ec && (Target == File.string() || Target == File.string() + " (deleted)")) ++N;
  }
  return N;
}

TEST_F(ProfilerTest, LinesGoWhereTheNameLeadsWhateverHappensToTheFile) {
  Log({"One"}, sevReport, false, false, 1);
  // Rotated away by a reader: the next line starts a new file.
  fs::rename(LogFile(1), Dir / "rotated.txt");
  Log({"Two"}, sevReport, false, false, 1);
  ASSERT_EQ(FileLines(Dir / "rotated.txt").size(), 1u);
  ASSERT_EQ(FileLines(LogFile(1)).size(), 1u);
  EXPECT_NE(FileLines(LogFile(1))[0].find("Two"), std::string::npos);
  // Deleted: made anew.
  fs::remove(LogFile(1));
  Log({"Three"}, sevReport, false, false, 1);
  ASSERT_EQ(FileLines(LogFile(1)).size(), 1u);
  EXPECT_NE(FileLines(LogFile(1))[0].find("Three"), std::string::npos);
  // A link planted in its place is never written through: the log cannot be written.
  std::ofstream(Dir / "outside.txt", std::ios::binary) << "keep";
  fs::remove(LogFile(1));
  fs::create_symlink(Dir / "outside.txt", LogFile(1));
  Log({"Four"}, sevReport, false, false, 1);
  EXPECT_EQ(ReadProfile(Dir / "outside.txt"), "keep");
  EXPECT_EQ(HaltCodes.size(), 1u);
  EXPECT_EQ(FailedLogFileName(), LogFileName(1));
}

TEST_F(ProfilerTest, ChannelMovedToAnotherFileLetsTheOldOneGo) {
  Log({"Before"}, sevReport, false, false, 2);
  EXPECT_EQ(OpenOn(LogFile(2)), 1);
  const fs::path Moved = Dir / "moved.txt";
  SetLogFileName(2, Plat::FromNative(Moved.string()));
  EXPECT_EQ(OpenOn(LogFile(2)), 0);
  Log({"After"}, sevReport, false, false, 2);
  EXPECT_EQ(FileLines(LogFile(2)).size(), 1u);
  ASSERT_EQ(FileLines(Moved).size(), 1u);
  EXPECT_NE(FileLines(Moved)[0].find("After"), std::string::npos);
}

TEST_F(ProfilerTest, EndLogClosesTheFilesAndLateLinesStillArrive) {
  Log({"Early"}, sevReport, false, false, 3);
  EndLog();
  EXPECT_EQ(OpenOn(LogFile(3)), 0);
  fs::remove(LogFile(3));
  Log({"Late"}, sevReport, false, false, 3);
  ASSERT_EQ(FileLines(LogFile(3)).size(), 1u);
  EXPECT_NE(FileLines(LogFile(3))[0].find("Late"), std::string::npos);
}

TEST_F(ProfilerTest, ChannelOutOfRangeGoesToTheMainLog) {
  Log({"Odd"}, sevReport, false, true, 9);
  std::vector<std::string> Lines = FileLines(LogFile(0));
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_NE(Lines[0].find("Log channel out of range: 9"), std::string::npos);
  EXPECT_NE(Lines[1].find("(Reporting)  Odd"), std::string::npos);
}

TEST_F(ProfilerTest, UnwritableLogFileShowsTheAccessErrorAndHalts) {
  SetLocalText("strAccessErrorPart1", "Cannot write");
  SetLocalText("strAccessErrorPart2", "the log");
  SetLogFileName(3, Plat::FromNative((Dir / "missing" / "x.txt").string()));
  Log({"Lost"}, sevReport, false, true, 3);
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_EQ(Answers.Requests[0].Text, "Cannot write\r\n\r\n\r\nthe log");
  ASSERT_EQ(HaltCodes.size(), 1u);
  EXPECT_TRUE(Application.Halted());
}

// Lines a failed write-out leaves pending go out, in their order and byte for byte, with the
// next write-out that succeeds, when the run goes on after the report (its end is the hooks'
// to decide); the count of pending lines follows.
TEST_F(ProfilerTest, LinesAFailedWriteOutLeavesGoOutWithTheNextOne) {
  const TReporterHooks Installed = ReporterHooks;
  static int Ends;
  Ends = 0;
  ReporterHooks.EndRun = [](TReportEnd) { ++Ends; };
  const fs::path Folder = Dir / "later";
  SetLogFileName(3, Plat::FromNative((Folder / "x.txt").string()));
  LogBatch = 2;
  Log({"First", 1}, sevReport, false, false, 3);
  EXPECT_EQ(BufferedLineCount(3), 1);
  WriteLine({"Second", 2}, sevReport, true, false, 3);  // the batch is full: the write-out fails
  EXPECT_EQ(Ends, 1);
  EXPECT_EQ(BufferedLineCount(3), 2);
  Log({"Third"}, sevWarning, false, false, 3);  // fails again
  EXPECT_EQ(Ends, 2);
  EXPECT_EQ(BufferedLineCount(3), 3);
  fs::create_directory(Folder);
  Log({"Fourth", "\\a\\b"}, sevReport, false, true, 3);
  EXPECT_EQ(BufferedLineCount(3), 0);
  ReporterHooks = Installed;
  const std::vector<std::string> Lines = FileLines(Folder / "x.txt");
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(AfterTime(Lines[0]), " (Reporting)  First 1");
  EXPECT_EQ(AfterTime(Lines[1]), " " + PadText("Second", 50, ' ') + " 2");
  EXPECT_EQ(AfterTime(Lines[2]), " [Warning  ]  Third");
  EXPECT_EQ(AfterTime(Lines[3]), " (Reporting)  Fourth /a/b");
  // Nothing is left to write twice.
  Log({"Fifth"}, sevReport, false, true, 3);
  EXPECT_EQ(FileLines(Folder / "x.txt").size(), 5u);
}

// ---- Timers -------------------------------------------------------------------------------

TEST_F(ProfilerTest, TimersMeasureMicrosecondsLessTheOverhead) {
  int64_t Counter = 0;
  Plat::SetCounterSource([&Counter] { return Counter; });
  std::vector<int64_t> Readings = {1000, 1040};  // overhead: 40 ns
  size_t Next = 0;
  Plat::SetCounterSource([&] { return Next < Readings.size() ? Readings[Next++] : Counter; });
  InitTimers();
  struct TCase {
    int64_t Start, Stop, Us;
  };
  const TCase Cases[] = {
      {5000, 5040 + 1500000, 1500},  // 1.5 ms
      {0, 40 + 500, 0},              // 0.5 us: ties go to even
      {0, 40 + 1500, 2},             // 1.5 us
      {0, 40 + 2500, 2},             // 2.5 us
      {0, 40 + 2501, 3},
  };
  for (const TCase& C : Cases) {
    Counter = C.Start;
    StartTimer(7);
    Counter = C.Stop;
    EXPECT_EQ(StopTimer(7, "t", false), C.Us) << C.Stop;
  }
  Counter = 5040 + 1500000 + 2000;
  StartTimer(8);
  Counter += 3000000;
  EXPECT_EQ(StopTimer(8, "Loading terrains", true), 3000);
  std::vector<std::string> Lines = FileLines(LogFile(0));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(AfterTime(Lines[0]), " Loading terrains 3000.0 \xB5s");
}

TEST_F(ProfilerTest, StopTimerWithoutStartMeasuresFromZero) {
  int64_t Counter = 10;
  Plat::SetCounterSource([&Counter] { return Counter; });
  InitTimers();  // overhead 0: the counter stands still
  Counter = 7000000000;  // 7 s
  EXPECT_EQ(StopTimer(999, "", false), 7000000);
  // A reading far from zero does not overflow.
  Counter = INT64_C(9000000000000000000);
  EXPECT_EQ(StopTimer(998, "", false), INT64_C(9000000000000000));
}

TEST_F(ProfilerTest, TimerSlotOutOfRangeIsReportedAndAnswersZero) {
  StartTimer(1000);
  EXPECT_EQ(StopTimer(-1, "x", true), 0);
  ResetTimers(false, 5000);
  ResetTimers(true, 0);
  std::vector<std::string> Lines = FileLines(LogFile(0));
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_NE(Lines[0].find("StartTimer"), std::string::npos);
  EXPECT_NE(Lines[0].find("Timer slot out of range: 1000"), std::string::npos);
  EXPECT_NE(Lines[1].find("out of range: -1"), std::string::npos);
}

// ---- Reporting policy ---------------------------------------------------------------------

TEST_F(ProfilerTest, ErrorValuesShownWhileDebugLevelIsOne) {
  struct TCase {
    int32_t DebugLevel, Severity;
    bool Shown;
  };
  const TCase Cases[] = {
      {1, sevReport, false}, {1, sevWarning, false}, {1, sevError, true}, {1, sevCritical, true},
      {3, sevError, false},  {3, sevCritical, false},
  };
  for (const TCase& C : Cases) {
    Answers.Requests.clear();
    ResetReporterState();
    DebugLevel = C.DebugLevel;
    Log({"TUnit.Load", "bad value", 4}, C.Severity);
    bool Shown = !Answers.Requests.empty() && Answers.Requests[0].Text == " TUnit.Load bad value 4";
    EXPECT_EQ(Shown, C.Shown) << C.DebugLevel << " " << C.Severity;
  }
  EXPECT_TRUE(HaltCodes.empty());
  EXPECT_FALSE(Application.Terminated());
}

TEST_F(ProfilerTest, StallingQuestionAtTheFourthErrorBetweenClearings) {
  DebugLevel = 3;
  SetLocalText("strStallingErrorPart1", "Many errors.");
  SetLocalText("strStallingErrorPart2", "Stop?");
  Log({"E"}, sevError);  // long after the last clearing: counted, then cleared
  EXPECT_EQ(ErrorCount, 0);
  ++Tick;
  Answers.Push(Plat::mrNo);
  for (int I = 1; I <= 3; ++I) Log({"E"}, sevError);
  EXPECT_EQ(ErrorCount, 3);
  EXPECT_TRUE(Answers.Requests.empty());
  Log({"E"}, sevWarning);  // warnings are not counted
  Log({"E"}, sevError);
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_EQ(Answers.Requests[0].Text, "Many errors.\r\nStop?");
  EXPECT_EQ(Answers.Requests[0].Type, Plat::mtConfirmation);
  EXPECT_EQ(Answers.Requests[0].Buttons, Plat::mbYes | Plat::mbNo | Plat::mbCancel);
  EXPECT_EQ(ErrorCount, 0);  // No clears the count
  EXPECT_FALSE(Application.Terminated());
  // Only four more bring it back; Yes asks to terminate, and the call returns.
  Answers.Push(Plat::mrYes);
  for (int I = 1; I <= 3; ++I) Log({"E"}, sevError);
  EXPECT_EQ(Answers.Requests.size(), 1u);
  Log({"E"}, sevError);
  EXPECT_EQ(Answers.Requests.size(), 2u);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_TRUE(HaltCodes.empty());
}

TEST_F(ProfilerTest, CountClearedMoreThanTenSecondsAfterTheLastClearing) {
  DebugLevel = 3;
  Log({"E"}, sevError);  // clearing at Tick
  const uint32_t Start = Tick;
  for (int I = 0; I < 3; ++I) Log({"E"}, sevError);
  EXPECT_EQ(ErrorCount, 3);
  Tick = Start + 10000;  // exactly ten seconds: no clearing yet
  Log({"R"}, sevReport);
  EXPECT_EQ(ErrorCount, 3);
  Tick = Start + 10001;
  Log({"E"}, sevError);  // counted to 4, then cleared: no question
  EXPECT_EQ(ErrorCount, 0);
  EXPECT_TRUE(Answers.Requests.empty());
  EXPECT_EQ(ErrorCountReset, Start + 10001);
}

TEST_F(ProfilerTest, TickCountWrapsAround) {
  DebugLevel = 3;
  Tick = 0xFFFFFF00u;
  Log({"E"}, sevError);  // clears at 0xFFFFFF00
  Log({"E"}, sevError);
  Tick = 0x00000100u;  // 512 ms later, across the wrap
  Log({"E"}, sevError);
  EXPECT_EQ(ErrorCount, 2);
}

TEST_F(ProfilerTest, CriticalWithTerminateOnCriticalShowsTheTextAndAsksToTerminate) {
  SetErrorReportSwitches(false);
  EXPECT_EQ(DebugLevel, 3);
  EXPECT_TRUE(TerminateOnCritical);
  SetLocalText("strCriticalErrorPart1", "P1");
  SetLocalText("strCriticalErrorPart2", "P2");
  SetLocalText("strCriticalErrorPart3", "P3");
  Log({"TModels.Load", "broken"}, sevCritical, true, false, 3);
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_EQ(Answers.Requests[0].Text, "P1\r\n\r\nP2\r\n" + Plat::ToNative(LogFileName(3)) + "\r\nP3");
  EXPECT_EQ(Answers.Requests[0].Buttons, Plat::mbOK);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_FALSE(Application.Halted());
  // The line was written, and logging goes on until the event loop ends the program.
  Log({"After"}, sevReport, false, true, 3);
  EXPECT_EQ(FileLines(LogFile(3)).size(), 2u);
}

TEST_F(ProfilerTest, CriticalWithoutTerminateAsksFullDebugFromTheSecondOn) {
  SetErrorReportSwitches(true);
  EXPECT_EQ(DebugLevel, 1);
  EXPECT_FALSE(TerminateOnCritical);
  DebugLevel = 3;  // keep the value boxes out of the way
  for (const char* K : {"strCriticalErrorFDBPart1", "strCriticalErrorFDBPart2", "strCriticalErrorFDBPart3",
                        "strCriticalErrorFDBPart4"})
    SetLocalText(K, std::string(K).substr(std::string(K).size() - 5));
  Log({"E"}, sevError);  // clearing
  Log({"C1"}, sevCritical);
  EXPECT_TRUE(Answers.Requests.empty());  // the first critical report asks nothing
  Answers.Push(Plat::mrNo);
  Log({"C2"}, sevCritical);
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_EQ(Answers.Requests[0].Text, "FULLDEBUG:\\n\\rPart1\r\nPart2\n\r" + Plat::ToNative(LogFileName(0)) +
                                          "\r\nPart3\n\r\n\rPart4");
  EXPECT_TRUE(HaltCodes.empty());
  EXPECT_FALSE(Application.Terminated());
  // Yes stops at once; the program-end steps run first.
  LogBatch = 10;
  Log({"pending"}, sevReport, false, false, 1);
  Answers.Push(Plat::mrYes);
  Log({"C3"}, sevCritical);
  ASSERT_EQ(HaltCodes.size(), 1u);
  EXPECT_EQ(HaltCodes[0], 0);
  std::vector<std::string> One = FileLines(LogFile(1));
  ASSERT_EQ(One.size(), 2u);
  EXPECT_NE(One[1].find("--- End of Log --- "), std::string::npos);
}

TEST_F(ProfilerTest, HeadlessBoxesLogTheirTextAndTakeTheDefaultAnswer) {
  Plat::SetDialogAnswerer(nullptr);
  Log({"TArea.Load", "bad"}, sevError);  // DebugLevel 1: a box
  std::vector<std::string> Lines = FileLines(LogFile(0));
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(AfterTime(Lines[0]), " Message box:  TArea.Load bad -> OK");
  EXPECT_NE(Lines[1].find("[Error    ]  TArea.Load"), std::string::npos);
  // The stalling question headless takes its default, Yes.
  for (int I = 0; I < 4; ++I) Log({"E"}, sevWarning + 1);
  EXPECT_TRUE(Application.Terminated());
}

}  // namespace
