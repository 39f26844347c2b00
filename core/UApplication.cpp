#include "core/UApplication.h"

#include <cstdlib>
#include <exception>
#include <ostream>

#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"

TApplication Application;

std::string TApplication::ParamStr(int32_t I) const {
  if (I < 1 || I > ParamCount()) return std::string();
  return FParams[static_cast<size_t>(I - 1)];
}

void TApplication::Halt(int32_t ExitCode) {
  FHalted = true;
  FHaltCode = ExitCode;
  RunProgramEndSteps();
  if (FHaltHandler)
    FHaltHandler(ExitCode);
  else
    std::exit(ExitCode);
}

void TApplication::RunProgramEndSteps() {
  if (FEnded) return;
  FEnded = true;
  EndLog();
}

void TApplication::Reset() {
  FTerminated = false;
  FHalted = false;
  FHaltCode = 0;
  FEnded = false;
  FHaltHandler = nullptr;
}

namespace {

const char* const NoWindowText =
    "No window yet: only the background-hosting pass is available (qor host <saved game>).";

// The background-hosting pass: the core start-up steps, then the saved game.
int32_t RunHostPass(std::ostream& Out) {
  InitPaths();
  if (!Application.Terminated()) {
    InitTimers();
    InitLogFiles();
    try {
      TFileParser::Init();
      USettings::StartUp();
    } catch (const std::exception& E) {
      // A start-up step that fails leaves nothing to host with.
      Log({"TApplication.HostPass", "Start-up failed:", E.what()}, sevCritical, true, true, 0);
      Application.Terminate();
    }
  }
  if (!Application.Terminated()) {
    // The definition lists and the game world come here; no game can be loaded yet, so the
    // named saved game is never there to host.
    const char* Missing = "Saved Game does not exists...  Exiting.";
    Log({Missing}, sevReport, false, true, 0);
    Out << Missing << std::endl;
  }
  Application.RunProgramEndSteps();
  return 0;
}

}  // namespace

int32_t QorMain(std::ostream& Out) {
  if (Application.ParamCount() == 2 && SameText(Application.ParamStr(1), "host")) return RunHostPass(Out);
  // The window's start-up takes the module folder from the command line first.
  SetModuleFolderFromParams();
  Out << NoWindowText << std::endl;
  return 0;
}
