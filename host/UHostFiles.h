// The files of a game folder: reading and writing game files (plain or zipped), the folder of
// a new game, the rotating backups with their turn marker, and the staged folder through which
// a hosted turn reaches the game folder whole or not at all.
#pragma once

#include <cstdint>
#include <string>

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

// Creates the folder of a new game. Online: the folder OnlineName of the MPSaves folder, made
// empty; OnlineName must be one plain name and the folder must lie in the MPSaves folder. Else
// the Saves folder's folder named like the game (Name without folder and extension), or that
// name followed by the first number 0, 1, 2 ... whose folder does not exist yet. False, with
// Folder empty, when it could not be made.
bool MakeGameFolder(const std::string& Name, bool Online, const std::string& OnlineName, std::string& Folder);
// A new game's folder and its first files (a failed write is reported by the writer).
void StartNewGameFiles(THost& Host, const std::string& Name, const std::string& OnlineName, std::string& Folder);

// Moves Backup1 .. Backup23 of Folder one number up and drops Backup24, makes Backup1 the
// folder as it is (orders files moved, every other file copied) and writes the empty marker
// "<GameName> - Turn<Turn>.tag" into it. False when a step failed.
bool RotateBackups(const std::string& Folder, const std::string& GameName, int32_t Turn);

// The next state of a game folder, built beside it ("." + its name + ".hosting") from links
// to its files, then swapped with it in one step. Dropped unless committed.
class TGameFolderStage {
public:
  explicit TGameFolderStage(const std::string& Folder);
  ~TGameFolderStage();
  TGameFolderStage(const TGameFolderStage&) = delete;
  TGameFolderStage& operator=(const TGameFolderStage&) = delete;

  // Puts back what an interrupted run left, then builds the stage: every folder of the game
  // folder again, every file a link to the same file (never written through: the writers
  // replace files).
  bool Begin();
  // The stage's folder, program form.
  const std::string& Path() const { return FStage; }
  // Swaps the stage in; the old state is then removed.
  bool Commit();

private:
  std::string FFolder, FStage, FOld;
  bool FBegun = false, FCommitted = false;
};

// An interrupted swap of Folder put right: when only the old state is left beside it, it goes
// back; leftovers beside it are removed. True when Folder exists afterwards.
bool RecoverGameFolder(const std::string& Folder);
