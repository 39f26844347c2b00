#include "core/UApplication.h"

#include <cstdlib>

#include "core/UProfiler.h"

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
