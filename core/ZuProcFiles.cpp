/*
 * Finds, deletes, moves and copies files through the platform layer, takes paths apart as text,
 * and reports memory and system facts. FindFiles answers its hits as one text with CR LF between
 * the paths, which DeleteFiles and DeleteFolder split again with SplitLines. The functions that
 * empty a folder first ask IsFolderSafeToEmpty and answer false, with nothing touched, when it
 * refuses.
 */
#include "core/ZuProcFiles.h"

#include <charconv>
#include <vector>

#include "platform/UFileSystem.h"
#include "platform/USystem.h"

TGraphicsInfo GraphicsInfo;

namespace {

const char* const CRLF = "\r\n";

size_t LastSep(const std::string& S) { return S.find_last_of("\\/"); }

void AddResult(std::string& Result, const std::string& Path) {
  if (!Result.empty()) Result += CRLF;
  Result += Path;
}

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> R;
  size_t Pos = 0;
  // Empty text gives no line at all, so a search without hits leaves the callers' loops nothing to
  // do.
  while (Pos < Text.size()) {
    size_t E = Text.find(CRLF, Pos);
    if (E == std::string::npos) E = Text.size();
    R.push_back(Text.substr(Pos, E - Pos));
    Pos = E + 2;
  }
  return R;
}

}  // namespace

// Trailing separators are cut before the tests, so "C:\" is caught as the bare drive "C:" and "\"
// as the empty text. The last test resolves the path, which also refuses a relative path that
// leads to the root.
bool IsFolderSafeToEmpty(const std::string& Path) {
  std::string P = Path;
  while (!P.empty() && (P.back() == '\\' || P.back() == '/')) P.pop_back();
  if (P.empty()) return false;
  if (P.size() == 2 && P[1] == ':') return false;
  return Plat::AbsolutePath(P) != "\\";
}

std::string FindFiles(const std::string& Mask, bool Recursive) {
  size_t Sep = LastSep(Mask);
  std::string Folder = Sep == std::string::npos ? std::string() : Mask.substr(0, Sep + 1);
  std::string NamePart = Sep == std::string::npos ? Mask : Mask.substr(Sep + 1);
  std::vector<Plat::TFolderEntry> Entries;
  // The current folder is listed as "." but Folder stays empty, so its hits come back as bare
  // names. A folder that cannot be listed gives the same empty text as one without hits.
  if (!Plat::ListFolder(Folder.empty() ? std::string(".") : Folder, Entries)) return std::string();
  std::string Result;
  for (const Plat::TFolderEntry& E : Entries) {
    if (E.IsFolder) {
      // Links to folders are not followed: a link back up the tree would never end.
      if (Recursive && !E.IsLink && E.Name != "." && E.Name != "..") {
        // The name part goes down unchanged: "Data\*.txt" continues as "Data\Maps\*.txt". Folders
        // themselves are never hits.
        std::string Sub = FindFiles(Folder + E.Name + "\\" + NamePart, true);
        if (!Sub.empty()) AddResult(Result, Sub);
      }
      continue;
    }
    if (Plat::MatchesMask(E.Name, NamePart)) AddResult(Result, Folder + E.Name);
  }
  return Result;
}

bool DeleteFiles(const std::string& Mask) {
  // The folder part must name a folder that may be emptied: never the root, never a mask
  // without folder (the current folder, wherever that is).
  size_t Sep = LastSep(Mask);
  if (Sep == std::string::npos || !IsFolderSafeToEmpty(Mask.substr(0, Sep + 1))) return false;
  // The answers of the single deletions are not collected: true means that the folder was
  // accepted, not that every file is gone.
  for (const std::string& F : SplitLines(FindFiles(Mask, false))) Plat::DeleteFile(F);
  return true;
}

bool DeleteFolder(const std::string& Path) {
  if (!IsFolderSafeToEmpty(Path)) return false;
  // Only files directly in the folder are taken, and they go to the trash; DeleteFolderTree calls
  // DeleteFile instead and enters subfolders.
  for (const std::string& F : SplitLines(FindFiles(Path + "\\*.*", false))) RecycleFile(F);
  Plat::RemoveFolder(Path);
  return true;
}

bool DeleteFolderTree(const std::string& Path) {
  if (!IsFolderSafeToEmpty(Path)) return false;
  // The folder itself may be a link: remove the link, never what it points to.
  std::vector<Plat::TFolderEntry> Probe;
  std::string Trimmed = Path;
  ExcludeTrailingBackslashes(Trimmed);
  size_t Sep = LastSep(Trimmed);
  // The link mark is read from the parent's listing: for "Saves\Old\" this searches "Saves\" for
  // the entry "Old".
  std::string Parent = Sep == std::string::npos ? std::string(".") : Trimmed.substr(0, Sep + 1);
  std::string Name = Sep == std::string::npos ? Trimmed : Trimmed.substr(Sep + 1);
  if (Plat::ListFolder(Parent, Probe)) {
    for (const Plat::TFolderEntry& E : Probe) {
      if (E.IsLink && Plat::SameName(E.Name, Name)) {
        Plat::DeleteFile(Trimmed);
        return true;
      }
    }
  }
  Plat::MakeWritable(Path);
  std::vector<Plat::TFolderEntry> Entries;
  Plat::ListFolder(Path, Entries);
  for (const Plat::TFolderEntry& E : Entries) {
    if (E.Name.empty() || E.Name == "." || E.Name == "..") continue;
    std::string Full = Path + "\\" + E.Name;
    // A link to a folder takes the else branch and is deleted as an entry, so the recursion does
    // not follow it.
    if (E.IsFolder && !E.IsLink) {
      DeleteFolderTree(Full);
    } else {
      if (E.ReadOnly) Plat::MakeWritable(Full);
      Plat::DeleteFile(Full);
    }
  }
  Plat::RemoveFolder(Path);
  return true;
}

bool RecycleFile(const std::string& FileName) {
  if (!Plat::FileExists(FileName)) return false;
  return Plat::MoveToTrash(FileName);
}

bool MoveFileTo(const std::string& FileName, const std::string& Folder) {
  size_t Sep = LastSep(FileName);
  std::string Name = Sep == std::string::npos ? FileName : FileName.substr(Sep + 1);
  return Plat::MovePath(FileName, Folder + "\\" + Name);
}

bool CopyFileTo(const std::string& Source, const std::string& Dest, bool Overwrite) {
  return Plat::CopyFile(Source, Dest, Overwrite);
}

void RenameFolder(const std::string& OldPath, const std::string& NewPath) {
  std::string Parent = NewPath;
  ExcludeTrailingBackslashes(Parent);
  size_t Sep = LastSep(Parent);
  // The target's parent has to exist before the move: for "Saves\A\New" the folder "Saves\A" is
  // created first. With Sep 0 the parent is the root, which needs no creating.
  if (Sep != std::string::npos && Sep > 0) Plat::ForceFolders(Parent.substr(0, Sep));
  Plat::MovePath(OldPath, NewPath);
}

bool IsPlainRelativeName(const std::string& Name) {
  if (Name.empty()) return true;
  for (char C : Name)
    if (static_cast<unsigned char>(C) < 0x20) return false;
  if (Name[0] == '\\' || Name[0] == '/') return false;
  if (Name.size() >= 2 && Name[1] == ':') return false;
  size_t B = 0;
  while (B <= Name.size()) {
    size_t E = Name.find_first_of("\\/", B);
    if (E == std::string::npos) E = Name.size();
    size_t PB = B, PE = E;
    while (PB < PE && static_cast<unsigned char>(Name[PB]) <= 0x20) ++PB;
    while (PE > PB && static_cast<unsigned char>(Name[PE - 1]) <= 0x20) --PE;
    // Blanks around the part are already trimmed, so " .. " counts as "..". A part of two or more
    // dots and nothing else is refused wherever it stands in the name; "." and "..a" pass.
    if (PE - PB >= 2 && Name.find_first_not_of('.', PB) >= PE) return false;
    B = E + 1;
  }
  return true;
}

std::string ExtractFileNameNoExt(const std::string& Path) {
  size_t Sep = Path.find_last_of("\\:");
  std::string Name = Sep == std::string::npos ? Path : Path.substr(Sep + 1);
  size_t Dot = Name.rfind('.');
  return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}

std::string TextBeforeLastDot(const std::string& S) {
  size_t Dot = S.rfind('.');
  return Dot == std::string::npos ? S : S.substr(0, Dot);
}

std::string LastFolderName(const std::string& Path) {
  size_t Sep = Path.find_last_of("\\:");
  std::string Folder = Sep == std::string::npos ? std::string() : Path.substr(0, Sep + 1);
  if (Folder.size() <= 1) return std::string();
  ExcludeTrailingBackslashes(Folder);
  size_t Last = Folder.rfind('\\');
  // For "C:\Games\Maps\x.txt" Folder is now "C:\Games\Maps" and the answer is "\Maps", backslash
  // included; for "C:\x.txt" it is "C:".
  return Last == std::string::npos ? Folder : Folder.substr(Last);
}

void ExcludeTrailingBackslashes(std::string& S) {
  while (!S.empty() && S.back() == '\\') S.pop_back();
}

void IncludeTrailingBackslash(std::string& S) {
  // Cutting first leaves exactly one backslash at the end, however many there were; an empty text
  // becomes "\".
  ExcludeTrailingBackslashes(S);
  S += '\\';
}

int64_t GetMemoryUsage() { return Plat::ProcessMemory(); }

void GetMemoryStatus(TMemoryStatus& Status) {
  Plat::TMemoryStatus M;
  Plat::MemoryStatus(M);
  Status.dwMemoryLoad = M.MemoryLoad;
  Status.ullTotalPhys = M.TotalPhys;
  Status.ullAvailPhys = M.AvailPhys;
  Status.ullTotalPageFile = M.TotalPageFile;
  Status.ullAvailPageFile = M.AvailPageFile;
  Status.ullTotalVirtual = M.TotalVirtual;
  Status.ullAvailVirtual = M.AvailVirtual;
}

std::string BytesToMbText(uint32_t Bytes) {
  char Buf[64];
  // to_chars ignores the locale, so the decimal sign is a point. 1572864 bytes give "1.50", padded
  // on the left to 18 characters before " Mb" is added.
  auto R = std::to_chars(Buf, Buf + sizeof Buf, static_cast<double>(Bytes) / 1048576.0,
                         std::chars_format::fixed, 2);
  std::string Num(Buf, R.ptr);
  if (Num.size() < 18) Num.insert(0, 18 - Num.size(), ' ');
  return Num + " Mb";
}

std::string GetWindowsVersion() { return Plat::OsName() + " (version " + Plat::OsVersion() + ")"; }

bool SetDisplayMode(int32_t Width, int32_t Height, bool Permanent, int32_t Bits, int32_t Frequency) {
  // Display modes belong to the window, which does not exist yet: the mode test fails.
  return false;
}
