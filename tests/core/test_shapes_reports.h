// Test helper: catches the reports made while a test runs. With the reporter's switches at
// their start values every error and critical report shows its values in a message box;
// the recorder stands in for the window, keeps those texts and declines every question, and
// the halt handler keeps the test process alive.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "platform/UDialogs.h"

namespace shapestest {

class TReportRecorder : public Plat::TDialogAnswerer {
public:
  int32_t Answer(const Plat::TDialogRequest& Request) override {
    if (Request.Type == Plat::mtConfirmation) return Plat::mrNo;
    Reports.push_back(Request.Text);
    return Plat::mrOk;
  }
  std::vector<std::string> Reports;  // " value1 value2 ..." per report
};

class TReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetReporterState();
    Plat::SetDialogAnswerer(&Recorder);
    Application.SetHaltHandler([](int32_t) {});
  }
  void TearDown() override {
    Plat::SetDialogAnswerer(nullptr);
    Application.Reset();
    ResetReporterState();
  }
  // The reports so far, then forgotten.
  std::vector<std::string> TakeReports() {
    std::vector<std::string> R = std::move(Recorder.Reports);
    Recorder.Reports.clear();
    ErrorCount = 0;
    return R;
  }
  // The values of a report as the recorder sees them.
  static std::string Values(std::initializer_list<std::string> V) {
    std::string R;
    for (const std::string& S : V) R += " " + S;
    return R;
  }
  TReportRecorder Recorder;
};

}  // namespace shapestest
