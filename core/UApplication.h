// The one application object: the command line, the request to terminate, the immediate
// halt and the program-end steps; and the program's start-up sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The program's exit codes: 0 only when its job was done.
constexpr int32_t ExitDone = 0;
constexpr int32_t ExitLogFileFailed = 1;     // a log file could not be written
constexpr int32_t ExitNoSavedGame = 2;       // the saved game to host is not in the Saves folder
constexpr int32_t ExitGameNotLoaded = 3;     // the saved game exists but could not be loaded
constexpr int32_t ExitCriticalReport = 4;    // a critical report (or too many errors) ended the run
constexpr int32_t ExitUnattendedAnswer = 5;  // headless, a question's default answer ended the run
constexpr int32_t ExitLoadFailed = 6;        // the module's definitions failed to load
constexpr int32_t ExitNoModuleFolder = 7;    // the module folder does not exist
constexpr int32_t ExitStartupFailed = 8;     // the folder layout or another start-up step failed
constexpr int32_t ExitHostingFailed = 9;     // the game was loaded but its turn was not hosted
constexpr int32_t ExitGameLocked = 10;       // another hosting pass of the same game is running
constexpr int32_t ExitUsage = 64;            // the command line asks for nothing the program can do

class TApplication {
public:
  using THaltHandler = std::function<void(int32_t ExitCode)>;

  // Sets up the process before anything of the program runs: the allocator keeps what a
  // phase frees for the next.
  TApplication();

  // The command-line parameters after the program's name.
  void SetParams(std::vector<std::string> Params) { FParams = std::move(Params); }
  int32_t ParamCount() const { return static_cast<int32_t>(FParams.size()); }
  // Parameter I counted from 1; '' outside 1 .. ParamCount.
  std::string ParamStr(int32_t I) const;

  // Asks the program to end: the call returns, and the program ends when control next
  // reaches the event loop (or the hosting pass checks Terminated).
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // Why the run ends: the first cause set stays; ExitDone while none is known.
  void SetExitCode(int32_t Code) {
    if (FExitCode == ExitDone) FExitCode = Code;
  }
  int32_t ExitCode() const { return FExitCode; }

  // Ends the program at once: the program-end steps run, then the halt handler (by default
  // the process exits with ExitCode). A replaced handler may return; Halted then tells.
  void Halt(int32_t ExitCode);
  bool Halted() const { return FHalted; }
  int32_t HaltCode() const { return FHaltCode; }
  void SetHaltHandler(THaltHandler Handler) { FHaltHandler = std::move(Handler); }
  const THaltHandler& HaltHandler() const { return FHaltHandler; }

  // The program-end steps: the objects registered with AddProgramEndStep are freed, the
  // highest Level first (the game simulation before the definitions it stands on), then the
  // log channels end. They run once per run, also on Halt.
  void RunProgramEndSteps();
  using TEndStep = void (*)();
  // Registers Step once (a step already registered keeps its first level).
  void AddProgramEndStep(int32_t Level, TEndStep Step);

  // Back to the state at program start (tests): no request, no halt, default handler.
  void Reset();

private:
  std::vector<std::string> FParams;
  bool FTerminated = false;
  bool FHalted = false;
  int32_t FHaltCode = 0;
  int32_t FExitCode = ExitDone;
  bool FEnded = false;
  std::vector<std::pair<int32_t, TEndStep>> FEndSteps;
  THaltHandler FHaltHandler;
};

extern TApplication Application;
