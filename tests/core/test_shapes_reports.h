// Test helper of the container and shape suites: the reports made while a test runs, as the
// main log holds them (label, padded first value, the other values), taken a batch at a time.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/UProfiler.h"
#include "tests/support/TestEnv.h"

namespace shapestest {

class TReportTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    FTaken = 0;
  }

  // The warnings, errors and critical reports logged since the last call, each from its
  // label on (the time of day left out).
  std::vector<std::string> TakeReports() {
    std::vector<std::string> Lines = LogLines();
    std::vector<std::string> R;
    for (size_t I = FTaken; I < Lines.size(); ++I) {
      const std::string& L = Lines[I];
      for (const char* Label : {"[Warning  ]", "[Error    ]", "[Critical ]"}) {
        size_t At = L.find(Label);
        if (At != std::string::npos) {
          R.push_back(L.substr(At));
          break;
        }
      }
    }
    FTaken = Lines.size();
    // Many reports in a row would otherwise ask whether to stop.
    ErrorCount = 0;
    return R;
  }

  // A report as the log writes it: the label and the first value padded to 50 characters,
  // then every further value after a blank.
  static std::string Report(const char* Label, std::initializer_list<std::string> V) {
    std::string R;
    bool First = true;
    for (const std::string& S : V) {
      if (First) {
        R = std::string(Label) + "  " + S;
        if (R.size() < 50) R.append(50 - R.size(), ' ');
        First = false;
      } else {
        R += " " + S;
      }
    }
    return R;
  }
  static std::string Error(std::initializer_list<std::string> V) {
    return Report("[Error    ]", V);
  }
  static std::string Critical(std::initializer_list<std::string> V) {
    return Report("[Critical ]", V);
  }

private:
  size_t FTaken = 0;
};

}  // namespace shapestest
