// The reporting policy around the reporter: the crash-report offer (its conditions, its
// timing, the question and its three answers), the switches from "FullDebug" before and after
// the main window sets them, and the headless run in which every question takes its default.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/UApplication.h"
#include "core/UCrashReport.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "platform/USystem.h"
#include "test_zip_util.h"

namespace {

using namespace ZipTestUtil;

// A game folder and a known module; every question is answered No unless scripted; mails are
// recorded; the tick count is the test's. The reporter starts as at program start.
class ReportPolicyTest : public TAnsweredTest {
protected:
  ReportPolicyTest() : TAnsweredTest(Plat::mrNo) {}
  void SetUp() override {
    TAnsweredTest::SetUp();
    ResetReporterState();
    SavedExePath = ExePath;
    SavedModule = ModuleFolder;
    SavedGameFolder = CurrentGameFolder;
    SavedSendByMail = SendByMail;
    SavedLanguage = Language;
    SavedVersion = VersionText;
    ExePath = Prog();
    ModuleFolder = "MXB\\";
    CurrentGameFolder = Prog() + "MXB\\Saves\\One\\";
    Write("MXB/Saves/One/One.hst", "host");
    SendByMail = true;
    Language = 3;
    ClearLocalTexts();
    SetLocalText("strMailSend", "Send a report?");
    SetLocalText("strDlgConfirmationCaption", "Confirm");
    VersionText = "Qor engine 1.0";
    CrashReportSent = false;
    SetMailSender([this](const MapiInfos& M) {
      Mails.push_back(M);
      return true;
    });
    Plat::SetTickSource([this] { return Tick; });
  }
  void TearDown() override {
    Plat::SetTickSource({});
    SetMailSender({});
    CrashReportSent = false;
    ClearLocalTexts();
    ExePath = SavedExePath;
    ModuleFolder = SavedModule;
    CurrentGameFolder = SavedGameFolder;
    SendByMail = SavedSendByMail;
    Language = SavedLanguage;
    VersionText = SavedVersion;
    TAnsweredTest::TearDown();
  }

  // Offers asked so far.
  size_t Offers() const {
    size_t N = 0;
    for (const Plat::TDialogRequest& R : Answers.Requests) N += R.Text == "Send a report?";
    return N;
  }

  uint32_t Tick = 500000;
  std::vector<MapiInfos> Mails;

private:
  std::string SavedExePath, SavedModule, SavedGameFolder, SavedVersion;
  bool SavedSendByMail = false;
  int32_t SavedLanguage = 0;
};

const TLogValues Labelled = {"[Error    ]  TUnit.Load", "bad value", 4};

TEST_F(ReportPolicyTest, OfferConditions) {
  struct TCase {
    const char* Name;
    int32_t Severity;
    bool SendByMail;
    const char* Module;
    bool Enabled;
    bool Offered;
  };
  const TCase Cases[] = {
      {"error", sevError, true, "MXB\\", true, true},
      {"critical", sevCritical, true, "KTW\\", true, true},
      {"every listed module", sevError, true, "xxx\\", true, true},
      {"warning", sevWarning, true, "MXB\\", true, false},
      {"report", sevReport, true, "MXB\\", true, false},
      {"SendByMail off", sevError, false, "MXB\\", true, false},
      {"case differs", sevError, true, "mxb\\", true, false},
      {"no backslash", sevError, true, "MXB", true, false},
      {"other module", sevError, true, "Mine\\", true, false},
      {"after Ignore", sevError, true, "MXB\\", false, false},
  };
  for (const TCase& C : Cases) {
    ResetReporterState();
    Answers.Requests.clear();
    SendByMail = C.SendByMail;
    ModuleFolder = C.Module;
    CrashOfferEnabled = C.Enabled;
    OfferCrashReport(Labelled, C.Severity);
    EXPECT_EQ(Offers(), C.Offered ? 1u : 0u) << C.Name;
    EXPECT_EQ(LastCrashOffer, C.Offered ? Tick : 0u) << C.Name;
  }
  for (const char* M : {"PLZ\\", "SNQ\\", "HWF\\"}) {
    ResetReporterState();
    ModuleFolder = M;
    SendByMail = true;
    OfferCrashReport(Labelled, sevError);
  }
  EXPECT_EQ(Offers(), 3u);
  EXPECT_TRUE(Mails.empty());  // every answer was No
}

TEST_F(ReportPolicyTest, OfferIsAConfirmationWithYesNoIgnore) {
  OfferCrashReport(Labelled, sevError);
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_EQ(Answers.Requests[0].Caption, "Confirm");
  EXPECT_EQ(Answers.Requests[0].Type, Plat::mtConfirmation);
  EXPECT_EQ(Answers.Requests[0].Buttons, Plat::mbYes | Plat::mbNo | Plat::mbIgnore);
}

TEST_F(ReportPolicyTest, OfferAtMostEveryTenSecondsAndNeverAfterIgnore) {
  OfferCrashReport(Labelled, sevError);  // No
  EXPECT_EQ(Offers(), 1u);
  Tick += 10000;
  OfferCrashReport(Labelled, sevError);
  EXPECT_EQ(Offers(), 1u);
  Tick += 1;
  Answers.Push(Plat::mrIgnore);
  OfferCrashReport(Labelled, sevCritical);
  EXPECT_EQ(Offers(), 2u);
  EXPECT_FALSE(CrashOfferEnabled);
  Tick += 60000;
  OfferCrashReport(Labelled, sevError);
  EXPECT_EQ(Offers(), 2u);
  EXPECT_TRUE(Mails.empty());
}

TEST_F(ReportPolicyTest, OfferTimingAcrossTheTickWrap) {
  Tick = 0xFFFFF000u;
  OfferCrashReport(Labelled, sevError);
  Tick = 0x00001000u;  // 8192 ms later
  OfferCrashReport(Labelled, sevError);
  EXPECT_EQ(Offers(), 1u);
  Tick = 0x00002000u;  // 12288 ms later
  OfferCrashReport(Labelled, sevError);
  EXPECT_EQ(Offers(), 2u);
}

TEST_F(ReportPolicyTest, ErrorsReportedThroughLogMakeTheOffer) {
  DebugLevel = 3;  // no value boxes: the offer is the only question
  Answers.Push(Plat::mrNo);
  Log({"TUnit.Load", "bad value", 4}, sevError);
  EXPECT_EQ(Offers(), 1u);
  Log({"TUnit.Load", "fine"}, sevReport);  // reports make no offer
  Tick += 10001;
  Answers.Push(Plat::mrIgnore);
  Log({"TUnit.Load", "bad value", 5}, sevCritical);
  EXPECT_EQ(Offers(), 2u);
  EXPECT_FALSE(CrashOfferEnabled);
  EXPECT_TRUE(Mails.empty());
}

TEST_F(ReportPolicyTest, YesSendsOneReportOfTheLabelledValues) {
  Answers.Push(Plat::mrYes);
  OfferCrashReport(Labelled, sevError);
  ASSERT_EQ(Mails.size(), 1u);
  EXPECT_EQ(Mails[0].Subject.rfind("Crash Report Qor engine 1.0 Ticket#", 0), 0u) << Mails[0].Subject;
  EXPECT_NE(Mails[0].Body.find("Error         :  [Error    ]  TUnit.Load bad value 4\n\r"), std::string::npos);
  EXPECT_NE(Mails[0].Body.find("Mod Path      : MXB\\\n\r"), std::string::npos);
  EXPECT_NE(Mails[0].Body.find("Game Language : German\n\r"), std::string::npos);
  EXPECT_NE(Mails[0].Body.find("Game Save     : " + CurrentGameFolder + "\n\r"), std::string::npos);
  EXPECT_TRUE(CrashOfferEnabled);  // Yes does not stop the offers
  // A later Yes is asked, but no second report is made in the run.
  Tick += 10001;
  Answers.Push(Plat::mrYes);
  OfferCrashReport(Labelled, sevError);
  EXPECT_EQ(Offers(), 2u);
  EXPECT_EQ(Mails.size(), 1u);
}

TEST_F(ReportPolicyTest, SwitchesBeforeAndAfterTheMainWindowSetsThem) {
  SendByMail = false;  // only the switches' boxes and questions here
  // At start (and in the hosting pass, which never sets them): value boxes, no end.
  EXPECT_EQ(DebugLevel, 1);
  EXPECT_FALSE(TerminateOnCritical);
  Log({"TArea.Load", "broken"}, sevCritical);
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_EQ(Answers.Requests[0].Text, " TArea.Load broken");
  EXPECT_FALSE(Application.Terminated());

  struct TCase {
    bool FullDebug;
    int32_t DebugLevel;
    bool Terminate;
    size_t Boxes;  // for one critical report with nothing counted before
  };
  for (const TCase& C : {TCase{true, 1, false, 1}, TCase{false, 3, true, 1}}) {
    ResetReporterState();
    Application.Reset();
    Application.SetHaltHandler([](int32_t) {});
    Answers.Requests.clear();
    SetErrorReportSwitches(C.FullDebug);
    EXPECT_EQ(DebugLevel, C.DebugLevel);
    EXPECT_EQ(TerminateOnCritical, C.Terminate);
    Log({"TArea.Load", "broken"}, sevCritical);
    EXPECT_EQ(Answers.Requests.size(), C.Boxes) << C.FullDebug;
    EXPECT_EQ(Application.Terminated(), C.Terminate) << C.FullDebug;
  }

  // A caller may switch the end on by itself right before its report, whatever FullDebug says.
  ResetReporterState();
  Application.Reset();
  Application.SetHaltHandler([](int32_t) {});
  SetErrorReportSwitches(true);
  TerminateOnCritical = true;
  Log({"TUnitDefs.Load", "Error(s) while checking datas, the application will now terminate."}, sevCritical, true,
      false, 0);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_FALSE(Application.Halted());
}

// Headless (the "host" pass) nobody answers: every box and question is logged with the
// default answer and the reporter returns at once, whatever comes.
TEST_F(ReportPolicyTest, HeadlessEveryQuestionTakesItsDefaultAtOnce) {
  TAnswererScope Headless(nullptr);
  std::vector<int32_t> Halts;
  Application.SetHaltHandler([&Halts](int32_t Code) { Halts.push_back(Code); });
  SendByMail = false;
  Log({"TRegion.Load", "bad"}, sevError);  // a value box; the count is cleared
  Log({"THost.Step", "broken"}, sevCritical);  // counted once: no question
  EXPECT_TRUE(Halts.empty());
  Log({"THost.Step", "broken"}, sevCritical);  // "FULLDEBUG:", default Yes
  ASSERT_EQ(Halts.size(), 1u);
  // Nobody chose to stop: the exit status and the log say that the default answer did.
  EXPECT_EQ(Halts[0], ExitUnattendedAnswer);
  for (int I = 0; I < 4; ++I) Log({"TFaction.Load", "bad"}, sevError);  // stalling: Yes
  EXPECT_TRUE(Application.Terminated());
  EXPECT_EQ(Application.ExitCode(), ExitUnattendedAnswer);
  // Every question answered by default (the stalling one each time the count is still high)
  // is followed by its note.
  EXPECT_EQ(CountInLog("Unattended run: the default answer of the question above ends the run"),
            CountInLog("-> Yes"));
  EXPECT_GE(CountInLog("-> Yes"), 2);

  // The crash-report offer too: its default is Yes, and the report is made (mail recorded).
  SendByMail = true;
  OfferCrashReport({"[Error    ]  TRegion.Load", "bad"}, sevError);
  EXPECT_EQ(Mails.size(), 1u);
  std::string All = LogText();
  EXPECT_NE(All.find("Message box:  TRegion.Load bad -> OK"), std::string::npos) << All;
  EXPECT_NE(All.find("FULLDEBUG:"), std::string::npos);
  EXPECT_NE(All.find("-> Yes"), std::string::npos);
  EXPECT_NE(All.find("Message box: Confirm: Send a report? -> Yes"), std::string::npos) << All;
}

// The reporter decides nothing itself: what follows a report is the installed hooks'. Each
// trigger reaches the hook as its own kind of end; without hooks only the lines are written.
TEST_F(ReportPolicyTest, WhatFollowsAReportIsTheHooksDecision) {
  const TReporterHooks Installed = ReporterHooks;
  static std::vector<TReportEnd> Ends;
  Ends.clear();
  ReporterHooks = TReporterHooks{};
  ReporterHooks.AskYesNoCancel = [](const std::string&) { return static_cast<int32_t>(Plat::mrYes); };
  ReporterHooks.EndRun = [](TReportEnd How) { Ends.push_back(How); };
  SendByMail = false;
  TerminateOnCritical = true;
  Log({"A", "critical"}, sevCritical);
  TerminateOnCritical = false;
  ResetReporterState();
  DebugLevel = 3;
  ErrorCountReset = Tick;  // the errors below fall in one ten-second window
  Log({"B", "critical"}, sevCritical);
  Log({"C", "critical"}, sevCritical);  // the second: "FULLDEBUG:" question, Yes
  ResetReporterState();
  DebugLevel = 3;
  ErrorCountReset = Tick;
  for (int I = 0; I < 4; ++I) Log({"D", "error"}, sevError);  // the fourth: stalling question, Yes
  const std::vector<TReportEnd> Want = {TReportEnd::Critical, TReportEnd::FullDebugAnswer,
                                        TReportEnd::StallingAnswer};
  EXPECT_EQ(Ends, Want);

  // No hook at all: the lines are written, nobody is asked, nothing ends.
  ReporterHooks = TReporterHooks{};
  ResetReporterState();
  DebugLevel = 3;
  ErrorCountReset = Tick;
  TerminateOnCritical = true;
  Log({"E", "critical"}, sevCritical);
  Log({"E", "critical"}, sevCritical);
  for (int I = 0; I < 4; ++I) Log({"F", "error"}, sevError);
  EXPECT_FALSE(Application.Terminated());
  EXPECT_FALSE(Application.Halted());
  EXPECT_EQ(CountInLog("[Critical ]  E"), 2);
  ReporterHooks = Installed;
  ResetReporterState();
}

// The offer hook is asked for errors and critical reports alone, with the labelled values; the
// line of every report is written whether the hook is asked or not.
TEST_F(ReportPolicyTest, TheOfferHookSeesErrorsAloneWithTheLabelledValues) {
  const TReporterHooks Installed = ReporterHooks;
  static std::vector<std::pair<std::vector<std::string>, int32_t>> Seen;
  Seen.clear();
  ReporterHooks.OfferCrashReport = [](const TLogValues& V, int32_t Severity) {
    std::vector<std::string> Texts;
    for (const TLogValue& X : V) Texts.push_back(X.Text());
    Seen.emplace_back(Texts, Severity);
  };
  DebugLevel = 3;
  Log({"R.One", "report", 1}, sevReport);
  Log({"W.Two", "warning"}, sevWarning);
  Log({"E.Three", "error", 3}, sevError);
  Log({}, sevError);
  Log({"C.Four"}, sevCritical);
  ReporterHooks = Installed;
  ResetReporterState();
  using TSeen = std::vector<std::pair<std::vector<std::string>, int32_t>>;
  const TSeen Want = {{{"[Error    ]  E.Three", "error", "3"}, sevError},
                      {{"[Error    ]  "}, sevError},
                      {{"[Critical ]  C.Four"}, sevCritical}};
  EXPECT_EQ(Seen, Want);
  // The first value is padded to 50 characters, as a report's is by default.
  const std::vector<std::vector<std::string>> Lines = {{"(Reporting)  R.One ", " report 1"},
                                                       {"[Warning  ]  W.Two ", " warning"},
                                                       {"[Error    ]  E.Three ", " error 3"},
                                                       {"[Critical ]  C.Four"}};
  for (const auto& Pieces : Lines) EXPECT_EQ(CountLines(Pieces), 1) << Pieces[0] << "\n" << LogText();
}

}  // namespace
