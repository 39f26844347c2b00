/*
 * Ends the program in order: the registered steps run by level, then the log closes, and a halt
 * finally calls its handler or exits the process.
 */
#include "core/UApplication.h"

#include <algorithm>
#include <cstdlib>

#include "core/UProfiler.h"
#include "platform/USystem.h"

TApplication Application;

TApplication::TApplication() { Plat::KeepFreedHeap(); }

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
  // Set before the steps run, so a step that calls Halt does not start them a second time.
  FEnded = true;
  // Stable, so steps of equal level run in the order they were registered.
  std::stable_sort(FEndSteps.begin(), FEndSteps.end(),
                   [](const auto& A, const auto& B) { return A.first > B.first; });
  for (const auto& S : FEndSteps) S.second();
  EndLog();
}

void TApplication::AddProgramEndStep(int32_t Level, TEndStep Step) {
  for (const auto& S : FEndSteps)
    if (S.second == Step) return;
  FEndSteps.emplace_back(Level, Step);
}

// The parameters and registered steps stay; clearing FEnded lets the steps run again.
void TApplication::Reset() {
  FTerminated = false;
  FHalted = false;
  FHaltCode = 0;
  FExitCode = ExitDone;
  FEnded = false;
  FHaltHandler = nullptr;
}
