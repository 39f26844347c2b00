// What the two script fuzz targets share: a scratch folder of the process holding the Events,
// Includes and script-report folders the engine reads and writes, and the log; the checks
// that a run framed its report and wrote nothing but its report and dumps.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "platform/UFileSystem.h"
#include "scripting/UScriptEngine.h"

namespace scriptfuzz {

namespace fs = std::filesystem;

inline fs::path& Base() {
  static fs::path B;
  return B;
}

[[noreturn]] inline void Fail(const std::string& What) {
  std::fprintf(stderr, "script fuzz: %s\n", What.c_str());
  std::abort();
}

// The scratch folder and the folder globals of the engine; the step budget kept small so
// that an input that includes itself costs a fraction of a second.
inline void Setup(const std::string& Target) {
  Base() = fs::temp_directory_path() / ("qor_fuzz_" + Target + "_" + std::to_string(::getpid()));
  fs::remove_all(Base());
  for (const char* Sub : {"Events", "Includes", "Reports"}) fs::create_directories(Base() / Sub);
  for (int32_t I = 0; I < LogChannelCount; ++I) SetLogFileName(I, (Base() / "log.txt").string());
  Application.SetHaltHandler([](int32_t) {});
  DebugLevel = 3;
  TerminateOnCritical = false;
  EventsFolder = Plat::FromNative((Base() / "Events").string());
  IncludesFolder = Plat::FromNative((Base() / "Includes").string());
  ReportFolder = Plat::FromNative((Base() / "Reports").string());
  ScriptReportFile = ReportFolder + "\\ScriptReport.txt";
  ExtScript = "sct";
  ScriptStepBudget = 20000;
  std::atexit([] {
    std::error_code Ec;
    fs::remove_all(Base(), Ec);
  });
}

inline void Write(const fs::path& File, const std::string& Bytes) {
  std::ofstream F(File, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!F) Fail("cannot write " + File.string());
}

// The log starts again now and then, so that a long run does not fill the disk.
inline void TrimLog() {
  FlushChannel(0);
  std::error_code Ec;
  if (fs::file_size(Base() / "log.txt", Ec) > (16u << 20)) fs::remove(Base() / "log.txt", Ec);
}

// A run's report: framed at both ends. Only the inputs, the reports, the dumps and the log
// lie in the scratch folder; nothing else appeared in it.
inline void Check(const TScriptEngine& E, const std::set<std::string>& Inputs) {
  if (E.Report.Count() < 6) Fail("the report is not framed");
  const std::string& First = E.Report[0];
  if (First != "No error in this script" && First.rfind("Error(s) found: ", 0) != 0) Fail("no count at the top");
  if (E.Report[1] != "--------------START OF SCRIPT----------------") Fail("no start line");
  if (E.Report[E.Report.Count() - 1] != "--------------END OF SCRIPT----------------") Fail("no end line");
  if (E.Report[E.Report.Count() - 2].rfind("Warning(s) found: ", 0) != 0) Fail("no warning count");
  static const std::set<std::string> Reports = {"ScriptReport.txt", "ScriptPreParse.txt", "ScriptPostParse.txt"};
  for (const fs::directory_entry& D : fs::recursive_directory_iterator(Base())) {
    const fs::path Rel = fs::relative(D.path(), Base());
    const std::string Top = Rel.begin()->string();
    if (Rel == "log.txt" || Rel == "Events" || Rel == "Includes" || Rel == "Reports") continue;
    if (Top == "Reports" && Reports.count(Rel.filename().string())) continue;
    if (Inputs.count(Rel.generic_string())) continue;
    Fail("written outside the script-report folder: " + Rel.string());
  }
}

}  // namespace scriptfuzz
