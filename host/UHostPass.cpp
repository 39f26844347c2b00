#include "host/UHostPass.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <ostream>
#include <string>

#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/UReporterHooks.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "database/UModuleData.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UGameSimHost.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

const char* const NoWindowText =
    "No window yet: only the background-hosting pass is available (qor host <saved game>).";
const char* const MissingGameText = "Saved Game does not exists...  Exiting.";

const char* const UsageText =
    "Usage: qor host <saved game>   host one turn of a saved game of the module's Saves folder\n"
    "       qor --help | -h         show this text\n"
    "       qor --version           show the version\n"
    "\n"
    "The module is the folder MXB beside the program, or the one named in ModPath.ini there.\n"
    "The saved game is named from the module's Saves folder: qor host MXB_Sample/MXB_Sample.hst\n"
    "Logs: <module>/Logs/!Main log.txt and !HostLog.txt beside the program (in the documents\n"
    "folder with UserPath.ini; QOR-<user id>/Logs in the temporary folder when the program's\n"
    "folder cannot be written). Every failure is also said in one line on standard error.\n"
    "\n"
    "Exit codes:\n"
    "   0  the game was hosted\n"
    "   1  a log file could not be written\n"
    "   2  no saved game of that name in the Saves folder\n"
    "   3  the saved game could not be loaded\n"
    "   5  a question's default answer ended the run (unattended)\n"
    "   6  the module's definitions failed to load\n"
    "   7  the module folder does not exist\n"
    "   8  the folders for logs and saves or another start-up step failed\n"
    "   9  the game was loaded but its turn was not hosted\n"
    "  10  another pass is hosting the same game\n"
    "  64  a command line that asks for nothing of the above (this text on standard error)\n";

// What failed and what it concerns, said once on standard error when the pass ends without
// its job done; the cause of an exit code nobody named at the point of failure (a halt).
struct TPassReport {
  std::ostream* Err = nullptr;
  std::string Subject;  // the file concerned: the module folder, then the saved game
};
TPassReport Report;

std::string ExitCause(int32_t Code) {
  switch (Code) {
    case ExitLogFileFailed: return "a log file could not be written";
    case ExitNoSavedGame: return "no saved game";
    case ExitGameNotLoaded: return "the saved game could not be loaded";
    case ExitCriticalReport: return "a critical report ended the run";
    case ExitUnattendedAnswer: return "a question's default answer ended the unattended run";
    case ExitLoadFailed: return "the module's definitions failed to load";
    case ExitNoModuleFolder: return "the module folder does not exist";
    case ExitStartupFailed: return "a start-up step failed";
    case ExitHostingFailed: return "the turn was not hosted";
    case ExitGameLocked: return "the game is being hosted by another pass";
    default: return "the run ended with exit code " + std::to_string(Code);
  }
}

// Where the main log lies, in the platform's form; '' before it holds a line.
std::string MainLogForUser() {
  const std::string File = LogFileName(0);
  if (File.empty() || !Plat::FileExists(File)) return std::string();
  return Plat::ToNative(File);
}

void Status(const TLogValues& Values) {
  TLogValues V{"BgHosting"};
  V.insert(V.end(), Values.begin(), Values.end());
  Log(V, sevReport);
}

void Step(const char* Text) { Status({Text}); }

void Stars() { Status({std::string(80, '*')}); }

void Banner() {
  Stars();
  Status({"*****                 Qor Background Hosting                               *****"});
  Stars();
}

// The definitions and the game world of the pass, each announced by its status line; the
// exit code when one of them failed, else ExitDone.
int32_t CreateDefinitions(const std::string& Module) {
  if (!LoadModule(Module, &Step)) return ExitLoadFailed;
  if (Application.Terminated()) return ExitDone;
  Status({"Creating GameSim"});
  // The game world reads the models and unit definitions when it is created.
  if (!LoadGameWorldDefinitions()) return ExitLoadFailed;
  CreateGameSim();
  return ExitDone;
}

// The saved game names a file of the Saves folder: names joined by "\\" or "/", none empty,
// "." or "..", and no drive.
bool IsPathInSaves(const std::string& Game) {
  std::string Part;
  for (size_t I = 0; I <= Game.size(); ++I) {
    const char C = I < Game.size() ? Game[I] : '\\';
    if (C == '\\' || C == '/') {
      if (Part.empty() || Part == "." || Part == "..") return false;
      Part.clear();
    } else if (C == ':' || static_cast<unsigned char>(C) < 32) {
      return false;
    } else {
      Part += C;
    }
  }
  return true;
}

// Says why the pass ends without its job done: in the log (once it has one) and in one line
// on standard error with the file concerned and the main log's place. Answers Code.
int32_t Fail(int32_t Code, const std::string& Why, const std::string& File, bool ToLog = true) {
  if (ToLog && !LogFileName(0).empty()) Status({Why, File});
  std::ostream& Err = Report.Err ? *Report.Err : std::cerr;
  Err << "qor: " << Why;
  std::string Shown = Plat::ToNative(File);
  while (Shown.size() > 1 && Shown.back() == '/') Shown.pop_back();
  if (!Shown.empty()) Err << " " << Shown;
  // A log that could not be written is the file named: no other log is to be read.
  if (Code == ExitLogFileFailed) {
    Err << std::endl;
    return Code;
  }
  const std::string Log = MainLogForUser();
  Err << (Log.empty() ? std::string(" (no log written)") : " (log: " + Log + ")") << std::endl;
  return Code;
}

// A saved game named with other letter cases than on disk: the names on disk, so that the
// lock, the backups and the new files take them, never a second set of names beside them.
// Parts that do not exist stay as given.
std::string NamesOnDisk(const std::string& Game) {
  const std::string Saves = Plat::Resolve(SavesFolder).string();
  const std::string Found = Plat::Resolve(SavesFolder + "\\" + Game).string();
  if (Found.size() <= Saves.size() + 1 || Found.compare(0, Saves.size(), Saves) != 0 || Found[Saves.size()] != '/')
    return Game;
  return Plat::FromNative(Found.substr(Saves.size() + 1));
}

// The game named on the command line, as the user reads it.
std::string GameForUser(const std::string& Game) { return SavesFolder + "\\" + Game; }

int32_t NotHosted(int32_t Code, const std::string& Why, const std::string& Game) {
  return Fail(Code, Why, GameForUser(Game));
}

// Loads the saved game, hosts its turn day by day and writes the new files; the exit code.
// The caller holds the game folder's lock.
int32_t HostSavedGame(const std::string& Game, std::ostream& Out) {
  const std::string FileName = SavesFolder + "\\" + Game;
  const size_t Sep = FileName.find_last_of("\\/");
  const std::string Folder = FileName.substr(0, Sep);
  Status({"Loading Game..."});
  // The kind of game file is told by its extension: a turn file hosts the host file beside it.
  const size_t Dot = FileName.rfind('.');
  const std::string Ext = Dot == std::string::npos || Dot < Sep ? std::string() : FileName.substr(Dot + 1);
  if (!SameText(Ext, ExtScenario) && !SameText(Ext, ExtHost) && !SameText(Ext, ExtTurn))
    return NotHosted(ExitGameNotLoaded, "Not a scenario, host or turn file:", Game);
  TGameSimHost Hosting(*GameSim);
  THost& Host = Hosting.Host();
  GameSim->BackgroundHosting = true;
  // Loaded as the player loads a game, then ended as the player ends his turn: his orders file
  // is written and the host resolves the turn.
  if (!GameSim->OnLoadGame_FilePicked(FileName))
    return NotHosted(ExitGameNotLoaded, "The saved game could not be loaded:", Game);
  Status({"Hosting Process..."});
  const int32_t Turn = GameSim->TurnNumber;
  const TEndTurnResult Ended = GameSim->EndTurn();
  if (Ended == TEndTurnResult::WaitingForOrders) {
    const TFaction* F = GameSim->Factions->GetFactionByUID(GameSim->WaitingForOrdersOf, false);
    return NotHosted(ExitHostingFailed, "Waiting for the orders of " + (F ? F->GetName() : std::string("?")) + ":", Game);
  }
  bool Ok = Ended == TEndTurnResult::Hosting;
  while (Ok && Host.Hosting && !Application.Terminated()) {
    Status({"Host MakeStep"});
    Ok = Host.MakeStep();
  }
  // Once the new files are in the game folder the turn is hosted, whatever came after. Before
  // that, a critical report or a question's unattended answer decides the exit code, even
  // when the days went on to the end.
  if (!Host.FilesCommitted) {
    if (Application.ExitCode() != ExitDone)
      return NotHosted(Application.ExitCode(), "The hosting pass was ended by a report or an unattended answer:", Game);
    if (!Ok || Host.Aborted || Host.Hosting) return NotHosted(ExitHostingFailed, "The turn was not hosted:", Game);
  }
  Status({"Turn hosted:", Turn, "- new turn:", GameSim->TurnNumber});
  Out << "Hosted turn " << Turn << " of " << Plat::ToNative(Game) << " in " << DaysPerTurn << " days; new host and turn files in "
      << Plat::ToNative(Folder) << std::endl;
  return ExitDone;
}

// The end of the pass: the game world, then the definitions, then the logs; the exit code.
int32_t EndPass(int32_t Code) {
  Application.RunProgramEndSteps();
  Report = TPassReport();
  return Code;
}

}  // namespace

int32_t RunHostPass(std::ostream& Out, std::ostream& Err) {
  BackgroundHosting = true;
  InstallReporterHooks();
  Report.Err = &Err;
  // A halt (a log file that cannot be written, an unattended answer) ends the process at once:
  // it is said on standard error first, as every other failure.
  // The log has ended by then (or cannot be written): the line goes to standard error only.
  Application.SetHaltHandler([Previous = Application.HaltHandler()](int32_t Code) {
    const std::string Failed = FailedLogFileName();
    if (Code != ExitDone)
      Fail(Code, ExitCause(Code) + ":", Code == ExitLogFileFailed && !Failed.empty() ? Failed : Report.Subject, false);
    if (Previous)
      Previous(Code);
    else
      std::exit(Code);
  });
  std::string Game = Application.ParamStr(2);
  // A module folder that does not exist is not made up: nothing is created in its place.
  InitUserFolders();
  const std::string Module = ExePath + ModuleFolder;
  Report.Subject = Module;
  if (!Plat::FolderExists(Module)) return EndPass(Fail(ExitNoModuleFolder, "The module folder does not exist:", Module));
  InitPaths();
  int32_t Failed = ExitDone;
  if (!Application.Terminated()) {
    InitTimers();
    InitLogFiles();
    try {
      TFileParser::Init();
      USettings::StartUp();
      Banner();
      Status({"Data to Host:", Game});
      Stars();
      // Logs and saves in the temporary folder are not where the user looks for them.
      if (!FallbackFolder.empty()) {
        const std::string Why = BaseFolderWritable ? "a folder beside the program cannot be made: it is made in"
                                                   : "the program's folder cannot be written: logs and saves go to";
        Status({Why, Plat::ToNative(FallbackFolder)});
        Err << "qor: " << Why << " " << Plat::ToNative(FallbackFolder) << std::endl;
      }
      Status({"Initializing..."});
      if (!Application.Terminated()) Failed = CreateDefinitions(Module);
    } catch (const std::exception& E) {
      // A start-up step that fails leaves nothing to host with.
      Application.SetExitCode(ExitStartupFailed);
      Log({"THost.HostPass", "Start-up failed:", E.what()}, sevCritical, true, true, 0);
      Application.Terminate();
    }
  }
  if (Failed != ExitDone) {
    Status({"The module could not be loaded.  Exiting."});
    return EndPass(Fail(Failed, "The module could not be loaded:", Module));
  }
  if (Application.Terminated()) {
    // The reporter set why (a critical report, an unattended answer); else a start-up step:
    // the folders for logs and saves could not be made.
    const int32_t Code = Application.ExitCode() != ExitDone ? Application.ExitCode() : ExitStartupFailed;
    const std::string Concerned = Code == ExitStartupFailed && (LogsFolder.empty() || SavesFolder.empty())
                                      ? (UserFolderMode ? UserFolder : ExePath) + ModuleFolder + "Logs"
                                      : Module;
    return EndPass(Fail(Code, "The hosting pass was ended before its job was done: " + ExitCause(Code) + ":", Concerned));
  }
  Report.Subject = GameForUser(Game);
  // No saved game to host: said on the log and standard error, with the reason when there is one.
  auto Missing = [&Game](const std::string& Why) {
    Status(Why.empty() ? TLogValues{MissingGameText} : TLogValues{MissingGameText, Why});
    return EndPass(Fail(ExitNoSavedGame, Why.empty() ? std::string("no saved game:") : "no saved game (" + Why + "):",
                        GameForUser(Game)));
  };
  if (!IsPathInSaves(Game)) return Missing("");
  // One pass at a time per game: a second one would build its next state in the same place.
  // The lock is taken before the saved game is looked for, since a pass swapping the game
  // folder's new state in may leave it missing for a moment; it lies beside the game folder,
  // so the folders on the way there are checked first (a link would lead it out).
  std::string Why;
  if (!CheckGameFolderParent(SavesFolder, Game, Why)) return Missing(Why);
  Game = NamesOnDisk(Game);
  std::string FileName = SavesFolder + "\\" + Game;
  const std::string Folder = FileName.substr(0, FileName.find_last_of("\\/"));
  // Nothing is made beside a game folder that does not exist (a mistyped name); a pass cut
  // between the two renames of a swap leaves only the folder's old state, which still counts.
  if (!Plat::FolderExists(Folder) && !Plat::FolderExists(GameFolderOldState(Folder))) return Missing("");
  TGameFolderLock Lock;
  if (Lock.Acquire(Folder, Why) != TGameFolderLock::glLocked) return EndPass(NotHosted(ExitGameLocked, Why, Game));
  // A pass killed while it swapped the new files in leaves the old state beside the folder.
  RecoverGameFolder(Folder);
  Game = NamesOnDisk(Game);
  FileName = SavesFolder + "\\" + Game;
  if (!Plat::FileExists(FileName)) return Missing("");
  // Every file the pass writes lies in the game folder: a link on the way would lead it out.
  if (!CheckGamePath(SavesFolder, Game, Why)) return Missing(Why);
  return EndPass(HostSavedGame(Game, Out));
}

int32_t QorMain(std::ostream& Out, std::ostream& Err) {
  // A write beyond the process's file-size limit fails (EFBIG, reported like a full disk)
  // instead of killing the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  InstallReporterHooks();
  const int32_t Count = Application.ParamCount();
  const std::string First = Application.ParamStr(1);
  if (Count == 0 || First == "--help" || First == "-h") {
    Out << UsageText;
    return ExitDone;
  }
  if (First == "--version") {
    Out << EngineVersion << std::endl;
    return ExitDone;
  }
  if (SameText(First, "host")) {
    if (Count == 2) return RunHostPass(Out, Err);
    Err << (Count == 1 ? "qor: host needs the saved game to host\n" : "qor: host takes one saved game\n") << UsageText;
    return ExitUsage;
  }
  // The window's commands: the module folder from the command line; there is no window yet.
  if ((Count == 2 && SameText(First, "modpath")) || UpperCase(First).find("MOD") != std::string::npos) {
    SetModuleFolderFromParams();
    Err << "qor: " << NoWindowText << std::endl;
    return ExitUsage;
  }
  Err << "qor: unknown command: " << First << "\n" << UsageText;
  return ExitUsage;
}
