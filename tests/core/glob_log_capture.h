// Points the main log channel at a fresh temporary file for the life of the object and
// answers the reporter's lines written to it since (message-box echoes left out).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "tests/support/TestEnv.h"

class TLogCapture {
public:
  TLogCapture() : FDir(qortest::MakeTempDir()) {
    FOldName = qortest::RedirectMainLog(FDir / "main.txt");
    Application.SetHaltHandler([](int32_t) {});
  }
  ~TLogCapture() {
    qortest::RestoreMainLog(FOldName);
    Application.Reset();
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  // Labelled lines ("(Reporting)", "[Warning  ]", "[Error    ]", "[Critical ]").
  std::vector<std::string> Lines() const {
    FlushChannel(0);
    return qortest::ReportLines(qortest::SplitLines(qortest::ReadBytes(FDir / "main.txt")));
  }

private:
  std::filesystem::path FDir;
  std::string FOldName;
};
