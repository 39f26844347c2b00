// What the script fuzz targets share: a scratch folder of the process holding the Events,
// Includes and script-report folders the engine reads and writes, and the log; the sample
// module's game the run targets play on; the checks that a run framed its report and wrote
// nothing but its report and dumps.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "scripting/UScriptEngine.h"
#include "tools/USampleGame.h"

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

// The text of the shipped game, kept so that it can be read again.
inline std::string& GameText() {
  static std::string Text;
  return Text;
}

// The sample module, its aliases and its shipped game, read once. Prepare (if any) runs once
// the module is loaded, before the game is read. With the include, the module's include
// file is where the game's events look for it.
inline void LoadSampleGame(bool WithInclude, void (*Prepare)() = nullptr) {
  const std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
  MakeScriptEngine = &TScriptEngine::Make;
  std::string Why;
  if (!LoadModuleForGame(Module, Why)) Fail("the sample module: " + Why);
  std::atexit([] { FreeModuleForGame(); });
  TFileParser::MakeAliases(Module + "Aliases", TFileParser::AliasIndicator);
  if (WithInclude) fs::copy_file(Module + "Includes/MXB_Sample.inc", Base() / "Includes" / "MXB_Sample.inc");
  if (Prepare) Prepare();
  TStringList Game;
  if (!Game.LoadFromFile(Module + "Saves/MXB_Sample.hst") || !GameSim->UnSerialize(Game))
    Fail("the sample game could not be read");
  GameText() = Game.Text();
}

inline void ReadGameAgain() {
  TStringList Game;
  Game.SetText(GameText());
  if (!GameSim->UnSerialize(Game)) Fail("the sample game could not be read again");
}

// The start of a run on the sample game: the reporter's state and the log renewed, and the
// game read again every few hundred runs, so that the messages and event states the runs
// add do not pile up.
inline void StartGameRun() {
  static uint32_t Runs = 0;
  ResetReporterState();
  TrimLog();
  if (++Runs % 256 == 0) ReadGameAgain();
}

// The bytes as the scenario's event file, run on the game's engine as the end of a turn
// runs it; the report checked. Answers the engine.
inline TScriptEngine& RunAsEventFile(const uint8_t* Data, size_t Size) {
  Write(Base() / "Events" / "Fuzz.sct", std::string(reinterpret_cast<const char*>(Data), Size));
  TScriptEngine& E = *static_cast<TScriptEngine*>(GameSim->ScriptEngine.get());
  if (!E.LoadFromFile(EventsFolder + "\\Fuzz.sct")) Fail("the event file could not be read");
  E.Parse(ScriptReportFile);
  Check(E, {"Events/Fuzz.sct", "Includes/MXB_Sample.inc"});
  return E;
}

}  // namespace scriptfuzz
