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

// Says why the turn was not hosted: on standard error and in the log.
int32_t NotHosted(int32_t Code, const std::string& Why, const std::string& Game) {
  Status({Why, Game});
  std::cerr << Why << " " << Game << std::endl;
  return Code;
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
  Out << "Hosted turn " << Turn << " of " << Game << " in " << DaysPerTurn << " days; new host and turn files in "
      << Plat::ToNative(Folder) << std::endl;
  return ExitDone;
}

// The end of the pass: the game world, then the definitions, then the logs; the exit code.
int32_t EndPass(int32_t Code) {
  Application.RunProgramEndSteps();
  return Code;
}

}  // namespace

int32_t RunHostPass(std::ostream& Out) {
  BackgroundHosting = true;
  InstallReporterHooks();
  const std::string Game = Application.ParamStr(2);
  // A module folder that does not exist is not made up: nothing is created in its place.
  InitUserFolders();
  const std::string Module = ExePath + ModuleFolder;
  if (!Plat::FolderExists(Module)) {
    Status({"The module folder does not exist:", Module});
    Out << "The module folder does not exist: " << Plat::ToNative(Module) << std::endl;
    return EndPass(ExitNoModuleFolder);
  }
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
    Out << "The module could not be loaded." << std::endl;
    return EndPass(Failed);
  }
  if (Application.Terminated()) {
    // The reporter set why (a critical report, an unattended answer); else a start-up step.
    const int32_t Code = Application.ExitCode() != ExitDone ? Application.ExitCode() : ExitStartupFailed;
    Out << "The hosting pass was ended before its job was done (exit code " << Code << ")." << std::endl;
    return EndPass(Code);
  }
  // No saved game to host: said on the log and the output, with the reason when there is one.
  auto Missing = [&Out](const std::string& Why) {
    Status(Why.empty() ? TLogValues{MissingGameText} : TLogValues{MissingGameText, Why});
    Out << MissingGameText << (Why.empty() ? "" : " ") << Why << std::endl;
    return EndPass(ExitNoSavedGame);
  };
  if (!IsPathInSaves(Game)) return Missing("");
  // One pass at a time per game: a second one would build its next state in the same place.
  // The lock is taken before the saved game is looked for, since a pass swapping the game
  // folder's new state in may leave it missing for a moment; it lies beside the game folder,
  // so the folders on the way there are checked first (a link would lead it out).
  std::string Why;
  if (!CheckGameFolderParent(SavesFolder, Game, Why)) return Missing(Why);
  const std::string FileName = SavesFolder + "\\" + Game;
  const std::string Folder = FileName.substr(0, FileName.find_last_of("\\/"));
  // Nothing is made beside a game folder that does not exist (a mistyped name); a pass cut
  // between the two renames of a swap leaves only the folder's old state, which still counts.
  if (!Plat::FolderExists(Folder) && !Plat::FolderExists(GameFolderOldState(Folder))) return Missing("");
  TGameFolderLock Lock;
  if (Lock.Acquire(Folder, Why) != TGameFolderLock::glLocked) return EndPass(NotHosted(ExitGameLocked, Why, Game));
  // A pass killed while it swapped the new files in leaves the old state beside the folder.
  RecoverGameFolder(Folder);
  if (!Plat::FileExists(FileName)) return Missing("");
  // Every file the pass writes lies in the game folder: a link on the way would lead it out.
  if (!CheckGamePath(SavesFolder, Game, Why)) return Missing(Why);
  return EndPass(HostSavedGame(Game, Out));
}

int32_t QorMain(std::ostream& Out) {
  // A write beyond the process's file-size limit fails (EFBIG, reported like a full disk)
  // instead of killing the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  InstallReporterHooks();
  if (Application.ParamCount() == 2 && SameText(Application.ParamStr(1), "host")) return RunHostPass(Out);
  // The window's start-up takes the module folder from the command line first.
  SetModuleFolderFromParams();
  Out << NoWindowText << std::endl;
  return 0;
}
