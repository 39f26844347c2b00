// The files of a game folder: reading and writing game files (plain or zipped), the folder of
// a new game, the rotating backups with their turn marker, and the staged folder through which
// a hosted turn reaches the game folder whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class THost;
class TStringList;

// Most backup folders a game folder keeps.
constexpr int32_t MaxBackups = 24;

// Reads a game file's lines, unzipping it first when it is an archive (the extracted ".tmp"
// file is deleted afterwards); false when it cannot be read.
bool ReadGameText(const std::string& FileName, TStringList& Lines);
// Writes the lines to FileName, zipped or plain, through new files beside it renamed over it:
// FileName is either the old file or the whole new one.
bool WriteGameText(const std::string& FileName, const TStringList& Lines, bool Zipped);
// The same with the file's whole text.
bool WriteGameText(const std::string& FileName, const std::string& Text, bool Zipped);
// How long the last new host file waited before it was written, in milliseconds: the host's
// fixed wait after its text, less the time the turn files took meanwhile.
double LastHostFileWaitMs();

// Creates the folder of a new game. Online: the folder OnlineName of the MPSaves folder, made
// empty; OnlineName must be one plain name and the folder must lie in the MPSaves folder. Else
// the Saves folder's folder named like the game (Name without folder and extension), or that
// name followed by the first number 0, 1, 2 ... whose folder does not exist yet. False, with
// Folder empty, when it could not be made.
bool MakeGameFolder(const std::string& Name, bool Online, const std::string& OnlineName, std::string& Folder);
// A new game's folder and its first files (a failed write is reported by the writer).
void StartNewGameFiles(THost& Host, const std::string& Name, const std::string& OnlineName, std::string& Folder);

// Moves Backup1 .. Backup23 of Folder one number up and drops Backup24 and any backup
// numbered above 24 (links are never followed), makes Backup1 the folder as it is (orders
// files moved, every other file copied) and writes the empty marker
// "<GameName> - Turn<Turn>.tag" into it. Each folder is listed once. A link of the folder is
// backed up as a copy of the regular file it names inside LinksFolder (the real game folder
// when Folder is its stage; Folder itself when empty), an orders file that is such a link
// leaves the folder; any other link and any file that is not a regular one (a pipe named
// *.ord) stays in the folder, not backed up, with a host-log line naming it. A backup that
// is no folder (a dangling link) moves along like one. False, with the reason on the main
// log, when a step failed.
bool RotateBackups(const std::string& Folder, const std::string& GameName, int32_t Turn,
                   const std::string& LinksFolder = std::string());

// The game folder of a saved game named from the Saves folder (Game: names joined by "\" or
// "/"): every folder on the way must be a real folder, no link, and the game folder's real
// path must lie inside the Saves folder's; the saved game itself (and, for a turn file, the
// host file it is hosted from), when it is a link, must name a regular file inside the game
// folder. False with the reason in Why.
bool CheckGamePath(const std::string& Saves, const std::string& Game, std::string& Why);
// The folders on the way to the game folder's parent (where its lock lies): each a real folder,
// no link. False with the reason in Why.
bool CheckGameFolderParent(const std::string& Saves, const std::string& Game, std::string& Why);

// The lock of one game folder, held for a whole hosting pass: the file "." + the folder's
// name + ".lock" beside it, locked exclusively (the system releases it when the process
// ends, even when it is killed). A second pass of the same game finds it held.
class TGameFolderLock {
public:
  enum TResult { glLocked, glHeld, glFailed };
  TGameFolderLock() = default;
  ~TGameFolderLock();
  TGameFolderLock(const TGameFolderLock&) = delete;
  TGameFolderLock& operator=(const TGameFolderLock&) = delete;
  // glHeld when another pass holds it; glFailed (Why says why) when it cannot be taken.
  TResult Acquire(const std::string& Folder, std::string& Why);
  void Release();

private:
  int FFd = -1;
};

// The next state of a game folder, built beside it ("." + its name + ".hosting") from links
// to its files, then swapped with it in one step. Dropped unless committed. What arrives in
// the game folder between Begin and the swap is neither lost nor hosted: after the swap it is
// moved into the new game folder (an orders file then waits for the next turn).
class TGameFolderStage {
public:
  explicit TGameFolderStage(const std::string& Folder);
  ~TGameFolderStage();
  TGameFolderStage(const TGameFolderStage&) = delete;
  TGameFolderStage& operator=(const TGameFolderStage&) = delete;

  // Puts back what an interrupted run left, then builds the stage: every folder of the game
  // folder again, every file a link to the same file (never written through: the writers
  // replace files), every link copied as a link.
  bool Begin();
  // The stage's folder, program form.
  const std::string& Path() const { return FStage; }
  // Swaps the stage in; then what arrived meanwhile joins the new game folder and the old
  // state is removed.
  bool Commit();
  // Entries of the game folder itself that arrived after Begin and were kept by Commit.
  int32_t Arrived() const { return FArrived; }

  // What Begin found of each entry of the game folder itself, by name.
  struct TSeen {
    uint64_t Dev = 0, Ino = 0;
    int64_t Size = 0, ModifiedNs = 0;
    bool Folder = false;
  };

private:
  std::string FFolder, FStage, FOld, FJournal;
  bool FBegun = false, FCommitted = false;
  int32_t FArrived = 0;
  std::unordered_map<std::string, TSeen> FSeen;
};

// Where a swap of Folder leaves the folder's old state beside it.
std::string GameFolderOldState(const std::string& Folder);

// An interrupted swap of Folder put right: when only the old state is left beside it, it goes
// back; an old state left beside the new folder gives what arrived during its pass to the
// folder; a stage never swapped in is removed. True when Folder exists afterwards.
bool RecoverGameFolder(const std::string& Folder);
