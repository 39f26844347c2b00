// The file picker's game-folder commands: delete a game folder, restore the previous turn from
// the newest backup, copy or rename a game. Only a game folder directly inside the Saves folder
// is touched, links met inside it are never followed, and a typed name is one plain name.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "control/UGameSim.h"
#include "control/UGameSimWindow.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"

namespace {

namespace fs = std::filesystem;

// Backups kept by the host: Backup1 (the newest) to Backup24.
constexpr int32_t BackupCount = 24;
// Longer names would leave no room for the numbers and extensions added to them.
constexpr size_t MaxGameNameLength = 200;

std::string Trimmed(std::string S) {
  ExcludeTrailingBackslashes(S);
  while (!S.empty() && S.back() == '/') S.pop_back();
  return S;
}

std::string ParentOf(const std::string& Path) {
  const size_t At = Path.find_last_of("\\/");
  return At == std::string::npos ? std::string() : Path.substr(0, At);
}

std::string NameOf(const std::string& Path) {
  const size_t At = Path.find_last_of("\\/");
  return At == std::string::npos ? Path : Path.substr(At + 1);
}

bool SameFolder(const std::string& A, const std::string& B) {
  std::error_code E1, E2;
  const fs::path PA = fs::canonical(Plat::Resolve(A), E1), PB = fs::canonical(Plat::Resolve(B), E2);
  return !E1 && !E2 && PA == PB;
}

// The game's name: the file name without extension and without "~" and the faction's
// identifier.
std::string GameNameOf(const std::string& FileName) {
  std::string N = NameOf(FileName);
  const size_t Tilde = N.rfind('~');
  if (Tilde != std::string::npos) return N.substr(0, Tilde);
  const size_t Dot = N.rfind('.');
  return Dot == std::string::npos || Dot == 0 ? N : N.substr(0, Dot);
}

// The marker the host leaves in each backup: "<game> - Turn<n>.tag".
bool IsTurnMarker(const std::string& Name) { return Plat::MatchesMask(Name, "* - Turn*.tag"); }

// A name typed for a game: one plain folder name.
bool IsPlainGameName(const std::string& N) {
  if (N.empty() || N.size() > MaxGameNameLength || N == "." || N.find("..") != std::string::npos) return false;
  if (N.front() == ' ' || N.back() == ' ' || N.back() == '.') return false;
  for (unsigned char C : N)
    if (C < 0x20 || C == 0x7F || C == '\\' || C == '/' || C == ':' || C == '*' || C == '?' || C == '"' || C == '<' ||
        C == '>' || C == '|')
      return false;
  return true;
}

// The same file name for the new game name: only the game-name part of the files the game
// names (host file or scenario "<game>.<ext>", turn and orders files "<game>~<id>.<ext>", the
// turn marker "<game> - Turn<n>.tag"); every other name stays as it is.
std::string RenamedFile(const std::string& Name, const std::string& Old, const std::string& New) {
  if (Old.empty() || Name.size() <= Old.size() || !SameText(Name.substr(0, Old.size()), Old)) return Name;
  const std::string Rest = Name.substr(Old.size());
  const bool Named = Rest[0] == '~' || (Rest[0] == '.' && Rest.find('.', 1) == std::string::npos) ||
                     (IsTurnMarker(Name) && Rest.rfind(" - Turn", 0) == 0);
  return Named ? New + Rest : Name;
}

// Moves every file below Folder to the trash and removes the folders; links are removed as
// links, never followed.
void RecycleTree(const std::string& Folder) {
  std::vector<Plat::TFolderEntry> Entries;
  if (Plat::IsLink(Folder) || !Plat::ListFolder(Folder, Entries)) return;
  for (const Plat::TFolderEntry& E : Entries) {
    const std::string Full = Folder + "\\" + E.Name;
    if (E.IsLink) Plat::DeleteFile(Full);
    else if (E.IsFolder) RecycleTree(Full);
    else RecycleFile(Full);
  }
  Plat::RemoveFolder(Folder);
}

// Removes a backup folder; one that is a link goes as a link.
void RemoveBackup(const std::string& Path) {
  if (Plat::IsLink(Path)) Plat::DeleteFile(Path);
  else RecycleTree(Path);
}

// Copies the regular files and folders below From into To (created), without overwriting,
// the game's file names renamed.
bool CopyGameTree(const std::string& From, const std::string& To, const std::string& Old, const std::string& New) {
  std::vector<Plat::TFolderEntry> Entries;
  if (!Plat::ListFolder(From, Entries) || !Plat::ForceFolders(To)) return false;
  bool Ok = true;
  for (const Plat::TFolderEntry& E : Entries) {
    if (E.IsLink) continue;
    const std::string Src = From + "\\" + E.Name;
    if (E.IsFolder) Ok = CopyGameTree(Src, To + "\\" + E.Name, Old, New) && Ok;
    else if (E.IsFile) Ok = Plat::CopyFile(Src, To + "\\" + RenamedFile(E.Name, Old, New), false) && Ok;
  }
  return Ok;
}

// Renames the game's files below Folder in place; links and other names stay.
void RenameGameFiles(const std::string& Folder, const std::string& Old, const std::string& New) {
  std::vector<Plat::TFolderEntry> Entries;
  if (!Plat::ListFolder(Folder, Entries)) return;
  for (const Plat::TFolderEntry& E : Entries) {
    if (E.IsLink) continue;
    const std::string Full = Folder + "\\" + E.Name;
    if (E.IsFolder) {
      RenameGameFiles(Full, Old, New);
      continue;
    }
    const std::string To = RenamedFile(E.Name, Old, New);
    if (To != E.Name) Plat::MovePath(Full, Folder + "\\" + To);
  }
}

}  // namespace

namespace {

// The game folder of a picker entry (or of the loaded game), when the commands may touch it:
// a folder, not a link, directly inside the Saves folder, not named like it, and the loaded
// game is no scenario. '' otherwise.
std::string QualifiedFolder(const TGameSim& G, const std::string& File) {
  if (File.empty() || G.DataType == dtScenario || SavesFolder.empty()) return "";
  const std::string F = Trimmed(ParentOf(File));
  if (F.empty() || Plat::IsLink(F) || !Plat::FolderExists(F)) return "";
  if (UpperCase(NameOf(F)).find("SAVES") != std::string::npos) return "";
  if (!SameFolder(ParentOf(F), SavesFolder)) return "";
  return F;
}

std::string EntryFile(const TGameSim& G, int32_t EntryIndex) {
  if (EntryIndex < 0 || EntryIndex >= static_cast<int32_t>(G.FileEntryNames.size())) return "";
  return G.FileEntryNames[static_cast<size_t>(EntryIndex)];
}

// What every command does last: the picker reads its folder again, nothing is picked, the
// string-edit dialog closes.
void AfterFolderCommand(TGameSim& G) {
  G.FileListRefresh = true;
  G.PickedFileUID = MinInt;
  if (G.Window) G.Window->CloseStringEdit();
}

void Show(TGameSim& G, const std::string& Key, int32_t Ms) {
  std::string Text = LocalText(Key);
  if (Text.empty()) Text = Key;
  if (G.FrontEnd) G.FrontEnd->ShowStatus(Text, Ms);
}

}  // namespace

bool TGameSim::DeleteGameFolder(int32_t EntryIndex) {
  if (FrontEnd && FrontEnd->IsActive(stMultiplayerMenu)) return false;
  const std::string F = QualifiedFolder(*this, EntryFile(*this, EntryIndex));
  if (!F.empty()) {
    for (int32_t N = 1; N <= BackupCount; ++N) {
      const std::string B = F + "\\Backup" + std::to_string(N);
      if (Plat::PathExists(B)) RemoveBackup(B);
    }
    RecycleTree(F);
    Log({"TGameSim.DeleteGameFolder", F}, sevReport);
  }
  AfterFolderCommand(*this);
  return !F.empty();
}

bool TGameSim::RestorePreviousTurn(int32_t EntryIndex) {
  const std::string F = QualifiedFolder(*this, EntryFile(*this, EntryIndex));
  const std::string B1 = F + "\\Backup1";
  // A Backup1 that is a link is no backup of this game.
  const bool Ok = !F.empty() && !Plat::IsLink(B1) && Plat::FolderExists(B1);
  if (Ok) {
    std::vector<Plat::TFolderEntry> Entries;
    Plat::ListFolder(B1, Entries);
    for (const Plat::TFolderEntry& E : Entries) {
      if (E.IsLink || !E.IsFile || IsTurnMarker(E.Name)) continue;
      const std::string Dest = F + "\\" + E.Name;
      if (!Plat::CopyFile(B1 + "\\" + E.Name, Dest, true))
        Log({"TGameSim.RestorePreviousTurn", "Could not restore", Dest}, sevWarning, true, false, 0);
    }
    RemoveBackup(B1);
    for (int32_t N = 2; N <= BackupCount; ++N) {
      const std::string B = F + "\\Backup" + std::to_string(N);
      if (!Plat::PathExists(B)) break;
      RenameFolder(B, F + "\\Backup" + std::to_string(N - 1));
    }
    Log({"TGameSim.RestorePreviousTurn", F}, sevReport);
  }
  AfterFolderCommand(*this);
  return Ok;
}

bool TGameSim::CopyOrRenameGame(int32_t EntryIndex) {
  const std::string S = EntryIndex == -1 ? GameFileName : EntryFile(*this, EntryIndex);
  const std::string F = QualifiedFolder(*this, S);
  const std::string N = Window ? Window->StringEditText() : std::string();
  bool Done = false;
  if (!F.empty() && !N.empty()) {
    if (!IsPlainGameName(N)) {
      Log({"TGameSim.CopyOrRenameGame", "Not a plain game name, refused:", N}, sevWarning, true, false, 0);
      Show(*this, "#LOC Please choose another name for the game.", 5000);
    } else {
      const std::string O = GameNameOf(S);
      std::string T = ParentOf(F) + "\\" + N;
      if (Plat::PathExists(T)) {
        int32_t K = 0;
        while (Plat::PathExists(T + std::to_string(K))) ++K;
        T += std::to_string(K);
      }
      if (EntryIndex == -1) {
        Done = CopyGameTree(F, T, O, N);
        if (!Done) Log({"TGameSim.CopyOrRenameGame", "Not every file could be copied to", T}, sevWarning, true, false, 0);
      } else {
        RenameGameFiles(F, O, N);
        // The loaded game follows its folder when it is the renamed one.
        const bool Loaded = SameFolder(ParentOf(GameFileName), F);
        Done = Plat::MovePath(F, T);
        if (Loaded) GameFileName = T + "\\" + RenamedFile(NameOf(GameFileName), O, N);
      }
      if (Done) Show(*this, "strSaveFinish", 5000);
    }
  }
  if (Window) Window->ClearStringEditText();
  if (Window) Window->CloseStringEdit();
  return Done;
}
