// The one application object: the command line, the request to terminate, the immediate
// halt and the program-end steps; and the program's start-up sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TApplication {
public:
  using THaltHandler = std::function<void(int32_t ExitCode)>;

  // The command-line parameters after the program's name.
  void SetParams(std::vector<std::string> Params) { FParams = std::move(Params); }
  int32_t ParamCount() const { return static_cast<int32_t>(FParams.size()); }
  // Parameter I counted from 1; '' outside 1 .. ParamCount.
  std::string ParamStr(int32_t I) const;

  // Asks the program to end: the call returns, and the program ends when control next
  // reaches the event loop (or the hosting pass checks Terminated).
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // Ends the program at once: the program-end steps run, then the halt handler (by default
  // the process exits with ExitCode). A replaced handler may return; Halted then tells.
  void Halt(int32_t ExitCode);
  bool Halted() const { return FHalted; }
  int32_t HaltCode() const { return FHaltCode; }
  void SetHaltHandler(THaltHandler Handler) { FHaltHandler = std::move(Handler); }

  // The program-end steps (the log channels' end); they run once per run.
  void RunProgramEndSteps();

  // Back to the state at program start (tests): no request, no halt, default handler.
  void Reset();

private:
  std::vector<std::string> FParams;
  bool FTerminated = false;
  bool FHalted = false;
  int32_t FHaltCode = 0;
  bool FEnded = false;
  THaltHandler FHaltHandler;
};

extern TApplication Application;
