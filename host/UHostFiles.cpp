#include "host/UHostFiles.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "platform/UZipArchive.h"
#include "regions/UWorld.h"

namespace fs = std::filesystem;

namespace {

// The name part of a path (after its last separator).
std::string NameOf(const std::string& FileName) {
  const size_t At = FileName.find_last_of("\\/");
  return At == std::string::npos ? FileName : FileName.substr(At + 1);
}

// The name part without its extension.
std::string StemOf(const std::string& FileName) {
  const std::string N = NameOf(FileName);
  const size_t Dot = N.rfind('.');
  return Dot == std::string::npos ? N : N.substr(0, Dot);
}

std::string FolderOf(const std::string& FileName) {
  const size_t At = FileName.find_last_of("\\/");
  return At == std::string::npos ? std::string() : FileName.substr(0, At);
}

// FileName with its extension replaced (Ext with its dot).
std::string WithExt(const std::string& FileName, const std::string& Ext) {
  const size_t Sep = FileName.find_last_of("\\/");
  const size_t Dot = FileName.rfind('.');
  if (Dot == std::string::npos || (Sep != std::string::npos && Dot < Sep)) return FileName + Ext;
  return FileName.substr(0, Dot) + Ext;
}

bool RenameOver(const std::string& From, const std::string& To) {
  std::error_code Ec;
  fs::rename(Plat::Resolve(From), Plat::Resolve(To), Ec);
  return !Ec;
}

// A fresh name in the user's private temporary folder; '' when there is none.
std::string PrivateTempName() {
  static int32_t Counter = 0;
  std::string Why;
  const std::string Dir = Plat::PrivateTempFolder("qor-host", Why);
  if (Dir.empty()) return {};
  for (int32_t Tries = 0; Tries < 1000; ++Tries) {
    const std::string Name =
        Dir + "\\game-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter) + ".tmp";
    if (!Plat::PathExists(Name)) return Name;
  }
  return {};
}

// One entry of a folder as listed once: its name, its inode number and what it is (links
// not followed; the listing's own type when the file system gives one).
struct TEntry {
  std::string Name;
  ino_t Ino = 0;
  mode_t Mode = 0;  // only the type bits
};

mode_t ModeOfType(unsigned char Type) {
  switch (Type) {
    case DT_REG: return S_IFREG;
    case DT_DIR: return S_IFDIR;
    case DT_LNK: return S_IFLNK;
    case DT_FIFO: return S_IFIFO;
    case DT_SOCK: return S_IFSOCK;
    case DT_CHR: return S_IFCHR;
    case DT_BLK: return S_IFBLK;
    default: return 0;
  }
}

// Every entry of the open folder Fd (which stays open).
bool ListAt(int Fd, std::vector<TEntry>& Entries) {
  Entries.clear();
  const int Own = ::dup(Fd);
  if (Own < 0) return false;
  DIR* D = ::fdopendir(Own);
  if (!D) {
    ::close(Own);
    return false;
  }
  ::rewinddir(D);
  while (const dirent* Ent = ::readdir(D)) {
    const char* N = Ent->d_name;
    if (std::strcmp(N, ".") == 0 || std::strcmp(N, "..") == 0) continue;
    mode_t Mode = ModeOfType(Ent->d_type);
    if (Mode == 0) {
      struct stat St {};
      if (::fstatat(Fd, N, &St, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
      Mode = St.st_mode & S_IFMT;
    }
    Entries.push_back({N, Ent->d_ino, Mode});
  }
  ::closedir(D);
  return true;
}

int OpenFolderAt(int At, const char* Name) {
  return ::openat(At, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the entry Name of the folder At, a whole tree without following links; true when
// nothing is left.
bool RemoveAt(int At, const std::string& Name, mode_t Mode) {
  if (!S_ISDIR(Mode)) return ::unlinkat(At, Name.c_str(), 0) == 0 || errno == ENOENT;
  int Fd = OpenFolderAt(At, Name.c_str());
  if (Fd < 0 && errno == EACCES) {
    // A read-only folder could not be emptied: give the owner the right first.
    ::fchmodat(At, Name.c_str(), 0700, AT_SYMLINK_NOFOLLOW);  // never through a link
    Fd = OpenFolderAt(At, Name.c_str());
  }
  if (Fd < 0) return errno == ENOENT;
  struct stat St {};
  if (::fstat(Fd, &St) == 0 && (St.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(Fd, St.st_mode | S_IRWXU);
  std::vector<TEntry> Entries;
  bool Ok = ListAt(Fd, Entries);
  for (const TEntry& E : Entries) Ok = RemoveAt(Fd, E.Name, E.Mode) && Ok;
  ::close(Fd);
  return (::unlinkat(At, Name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) && Ok;
}

bool RemoveNative(const fs::path& P) {
  struct stat St {};
  if (::lstat(P.c_str(), &St) != 0) return errno == ENOENT;
  const fs::path Parent = P.parent_path().empty() ? fs::path(".") : P.parent_path();
  const int At = OpenFolderAt(AT_FDCWD, Parent.c_str());
  if (At < 0) return false;
  const bool Ok = RemoveAt(At, P.filename().string(), St.st_mode & S_IFMT);
  ::close(At);
  return Ok;
}

bool RemoveTree(const std::string& Path) { return RemoveNative(Plat::Resolve(Path)); }

int64_t ModifiedNs(const struct stat& St) {
  return static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
}

TGameFolderStage::TSeen SeenOf(const struct stat& St) {
  TGameFolderStage::TSeen S;
  S.Dev = St.st_dev;
  S.Ino = St.st_ino;
  S.Size = St.st_size;
  S.ModifiedNs = ModifiedNs(St);
  S.Folder = S_ISDIR(St.st_mode);
  return S;
}

// Copies a regular file of the folder From into the folder To under the same name.
bool CopyAt(int From, int To, const std::string& Name) {
  const int In = ::openat(From, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (In < 0) return false;
  const int Out = ::openat(To, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (Out < 0) {
    ::close(In);
    return false;
  }
  char Buf[1 << 15];
  bool Ok = true;
  for (;;) {
    const ssize_t N = ::read(In, Buf, sizeof Buf);
    if (N == 0) break;
    if (N < 0) {
      if (errno == EINTR) continue;
      Ok = false;
      break;
    }
    for (ssize_t Done = 0; Done < N;) {
      const ssize_t W = ::write(Out, Buf + Done, static_cast<size_t>(N - Done));
      if (W < 0 && errno == EINTR) continue;
      if (W <= 0) {
        Ok = false;
        break;
      }
      Done += W;
    }
    if (!Ok) break;
  }
  const int Err = errno;
  ::close(In);
  if (::close(Out) != 0) Ok = false;
  if (!Ok) {
    ::unlinkat(To, Name.c_str(), 0);
    errno = Err;
  }
  return Ok;
}

// Copies the open folder From into the new folder ToName of the folder At: folders made
// again, files of every other kind linked (regular files copied where links cannot be made),
// symbolic links copied as links. Seen, when given, receives what each entry of From itself
// was when it was taken.
bool LinkTreeAt(int From, int At, const char* ToName,
                std::unordered_map<std::string, TGameFolderStage::TSeen>* Seen) {
  if (::mkdirat(At, ToName, 0777) != 0) return false;
  const int To = OpenFolderAt(At, ToName);
  if (To < 0) return false;
  std::vector<TEntry> Entries;
  bool Ok = ListAt(From, Entries);
  for (size_t I = 0; Ok && I < Entries.size(); ++I) {
    const TEntry& E = Entries[I];
    const char* N = E.Name.c_str();
    struct stat St {};
    bool Taken = true;
    if (S_ISDIR(E.Mode)) {
      const int Sub = OpenFolderAt(From, N);
      if (Sub < 0) {
        Taken = false;
        Ok = errno == ENOENT;  // gone meanwhile
      } else {
        Ok = LinkTreeAt(Sub, To, N, nullptr);
        if (Seen) ::fstat(Sub, &St);
        ::close(Sub);
      }
    } else if (S_ISLNK(E.Mode)) {
      char Target[4096];
      const ssize_t Len = ::readlinkat(From, N, Target, sizeof Target - 1);
      if (Len < 0) {
        Taken = false;
        Ok = errno == ENOENT;
      } else {
        Target[Len] = 0;
        Ok = ::symlinkat(Target, To, N) == 0;
        if (Seen) ::fstatat(From, N, &St, AT_SYMLINK_NOFOLLOW);
      }
    } else if (::linkat(From, N, To, N, 0) == 0) {
      // The linked file as it was taken.
      if (Seen) ::fstatat(To, N, &St, AT_SYMLINK_NOFOLLOW);
    } else if (errno == ENOENT) {
      Taken = false;  // gone meanwhile
    } else if (S_ISREG(E.Mode)) {
      if (Seen) ::fstatat(From, N, &St, AT_SYMLINK_NOFOLLOW);
      Ok = CopyAt(From, To, E.Name);
    } else {
      Taken = false;  // a special file that cannot be linked stays in the old state
    }
    if (Ok && Taken && Seen) (*Seen)[E.Name] = SeenOf(St);
  }
  ::close(To);
  return Ok;
}

bool LinkTree(const fs::path& From, const fs::path& To,
              std::unordered_map<std::string, TGameFolderStage::TSeen>* Seen) {
  const int F = OpenFolderAt(AT_FDCWD, From.c_str());
  if (F < 0) return false;
  const fs::path Parent = To.parent_path().empty() ? fs::path(".") : To.parent_path();
  const int At = OpenFolderAt(AT_FDCWD, Parent.c_str());
  if (At < 0) {
    ::close(F);
    return false;
  }
  const bool Ok = LinkTreeAt(F, At, To.filename().c_str(), Seen);
  ::close(At);
  ::close(F);
  return Ok;
}

// OnlineName as one plain folder name: no separator, no drive, no "." or "..", no control
// character. The name comes from the game's record, which other players send.
bool IsPlainName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == ".." || Name.size() > 255) return false;
  for (const char C : Name)
    if (C == '\\' || C == '/' || C == ':' || static_cast<unsigned char>(C) < 32) return false;
  return true;
}

// True when Path lies directly inside Root (both resolved, links included).
bool LiesInside(const std::string& Path, const std::string& Root) {
  std::error_code Ec;
  const fs::path R = fs::weakly_canonical(Plat::Resolve(Root), Ec);
  if (Ec) return false;
  const fs::path P = fs::weakly_canonical(Plat::Resolve(Path).parent_path(), Ec);
  return !Ec && P == R;
}

}  // namespace

// ---- names --------------------------------------------------------------------------------------

std::string THost::GetScenarioFileName(const std::string& Name) { return StemOf(Name) + "." + ExtScenario; }
std::string THost::GetHostFileName(const std::string& Name) { return StemOf(Name) + "." + ExtHost; }
std::string THost::GetTurnFileName(const std::string& Name, const std::string& FileID) {
  return StemOf(Name) + "~" + FileID + "." + ExtTurn;
}
std::string THost::GetOrdersFileName(const std::string& Name, const std::string& FileID) {
  return StemOf(Name) + "~" + FileID + "." + ExtOrders;
}
std::string THost::GetGameBaseName(const std::string& FileName) {
  const std::string N = NameOf(FileName);
  const size_t At = N.rfind('~');
  return At == std::string::npos ? N : N.substr(0, At);
}
std::string THost::GetFactionIDOfFileName(const std::string& FileName) {
  const std::string N = NameOf(FileName);
  const size_t At = N.rfind('~');
  if (At == std::string::npos) return std::string();
  // The identifier runs to the extension, whatever its length ("Calmaria" as well as "ABC").
  const size_t Dot = N.rfind('.');
  return Dot == std::string::npos || Dot < At ? N.substr(At + 1) : N.substr(At + 1, Dot - At - 1);
}

// ---- game files -----------------------------------------------------------------------------------

bool ReadGameText(const std::string& FileName, TStringList& Lines) {
  Lines.Clear();
  if (GetArchiveType(FileName) != atZip) return Plat::FileExists(FileName) && Lines.LoadFromFile(FileName);
  // The member goes to the private temporary folder, never into the game folder.
  std::string Why;
  Plat::TZipReader Reader;
  if (!Reader.Open(FileName, Why)) {
    Log({"THost.ReadGameText", "Not a readable archive:", FileName, Why}, sevWarning);
    return false;
  }
  std::vector<size_t> Files;
  for (size_t I = 0; I < Reader.Members().size(); ++I)
    if (!Reader.Members()[I].IsFolder) Files.push_back(I);
  if (Files.size() != 1) {
    Log({"THost.ReadGameText", "The archive must hold one game file:", FileName}, sevWarning);
    return false;
  }
  const std::string Tmp = PrivateTempName();
  if (Tmp.empty()) return false;
  const uint64_t Limit = std::min<uint64_t>(Plat::ReadSizeLimit(), ZipExtractLimit);
  bool Ok = Reader.ExtractTo(Files[0], ZipPassword, Tmp, Limit, Why) && Lines.LoadFromFile(Tmp);
  Plat::DeleteFile(Tmp);
  if (!Ok) Log({"THost.ReadGameText", "Unable to extract", FileName, Why}, sevWarning);
  return Ok;
}

bool WriteGameText(const std::string& FileName, const TStringList& Lines, bool Zipped) {
  return WriteGameText(FileName, Lines.Text(), Zipped);
}

bool WriteGameText(const std::string& FileName, const std::string& Text, bool Zipped) {
  if (!Zipped) return Plat::WriteFileReplacing(FileName, Text);
  // The text in the private temporary folder, zipped beside the file as the one member
  // "<name>.tmp", then the archive renamed over the file. No file of the folder is touched
  // before that rename.
  const std::string Tmp = PrivateTempName();
  const std::string Zip = FileName + ".~zip";
  if (Tmp.empty() || !Plat::CreateNewFile(Tmp) || !Plat::WriteFileReplacing(Tmp, Text)) {
    if (!Tmp.empty()) Plat::DeleteFile(Tmp);
    return false;
  }
  if (Plat::PathExists(Zip)) Plat::DeleteFile(Zip);
  std::string Why;
  const int32_t Added = Plat::ZipAddFiles(Zip, {{Tmp, NameOf(WithExt(FileName, ".tmp"))}}, ZipPassword, nullptr, Why);
  Plat::DeleteFile(Tmp);
  if (Added != 1 || !RenameOver(Zip, FileName)) {
    Plat::DeleteFile(Zip);
    Log({"THost.WriteGameText", "Unable to zip", FileName, Why}, sevWarning);
    return false;
  }
  return true;
}

// ---- folders ----------------------------------------------------------------------------------------

bool MakeGameFolder(const std::string& Name, bool Online, const std::string& OnlineName, std::string& Folder) {
  Folder.clear();
  if (Online) {
    if (!IsPlainName(OnlineName)) {
      Log({"MakeGameFolder", "Not a plain folder name:", OnlineName}, sevError);
      return false;
    }
    const std::string F = MPSavesFolder + "\\" + OnlineName;
    if (!LiesInside(F, MPSavesFolder) || Plat::IsLink(F)) {
      Log({"MakeGameFolder", "The folder does not lie in the MPSaves folder:", F}, sevError);
      return false;
    }
    if (Plat::PathExists(F) && !RemoveTree(F)) {
      Log({"MakeGameFolder", "Unable to empty", F}, sevError);
      return false;
    }
    if (!Plat::ForceFolders(F)) return false;
    Folder = F;
    return true;
  }
  const std::string Game = StemOf(Name);
  if (!IsPlainName(Game)) return false;
  std::string F = SavesFolder + "\\" + Game;
  for (int32_t N = 0; Plat::PathExists(F); ++N) F = SavesFolder + "\\" + Game + std::to_string(N);
  if (!Plat::ForceFolders(F)) return false;
  Folder = F;
  return true;
}

void StartNewGameFiles(THost& Host, const std::string& Name, const std::string& OnlineName, std::string& Folder) {
  if (!MakeGameFolder(Name, Host.Game.IsOnlineGame(), OnlineName, Folder)) return;
  Host.GenerateTurnFiles(Folder);
}

namespace {

// The number of a backup folder's name ("Backup" and a number without leading zero, the
// letters in any case); 0 for any other name.
int32_t BackupNumber(const std::string& Name) {
  std::string Prefix = BackupSuffix;
  while (!Prefix.empty() && (Prefix[0] == '\\' || Prefix[0] == '/')) Prefix.erase(0, 1);
  if (Prefix.empty() || Name.size() <= Prefix.size() || Name.size() > Prefix.size() + 9 ||
      !Plat::SameName(Name.substr(0, Prefix.size()), Prefix))
    return 0;
  const std::string Digits = Name.substr(Prefix.size());
  if (Digits[0] == '0') return 0;
  int32_t N = 0;
  for (const char C : Digits) {
    if (C < '0' || C > '9') return 0;
    N = N * 10 + (C - '0');
  }
  return N;
}

std::string BackupLeaf(int32_t K) {
  std::string Prefix = BackupSuffix;
  while (!Prefix.empty() && (Prefix[0] == '\\' || Prefix[0] == '/')) Prefix.erase(0, 1);
  return Prefix + std::to_string(K);
}

bool IsOrdersName(const std::string& Name) {
  const size_t Dot = Name.rfind('.');
  return Dot != std::string::npos && Plat::SameName(Name.substr(Dot + 1), ExtOrders);
}

void FileFailure(const char* What, const fs::path& P, int Err) {
  Log({"THost.RotateBackups", What, Plat::FromNative(P.string()), std::strerror(Err)}, sevError);
}

// The regular file a link of Folder names inside Root (its real path below Root's); empty
// when it names nothing, no regular file or something outside.
fs::path LinkTargetInside(const fs::path& Link, const fs::path& Root) {
  std::error_code Ec;
  const fs::path R = fs::canonical(Root, Ec);
  if (Ec) return {};
  const fs::path T = fs::canonical(Link, Ec);
  if (Ec || !fs::is_regular_file(fs::status(T, Ec)) || Ec) return {};
  const std::string Rs = R.string() + "/";
  return T.string().compare(0, Rs.size(), Rs) == 0 ? T : fs::path();
}

}  // namespace

bool RotateBackups(const std::string& Folder, const std::string& GameName, int32_t Turn,
                   const std::string& LinksFolder) {
  const fs::path F = Plat::Resolve(Folder);
  const fs::path Links = LinksFolder.empty() ? F : Plat::Resolve(LinksFolder);
  const int Fd = OpenFolderAt(AT_FDCWD, F.c_str());
  std::vector<TEntry> Entries;
  if (Fd < 0 || !ListAt(Fd, Entries)) {
    FileFailure("Unable to list", F, errno);
    if (Fd >= 0) ::close(Fd);
    return false;
  }
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } Closer{Fd};
  // The backups by number, whatever they are (a dangling link named Backup1 moves along too).
  std::unordered_map<int32_t, const TEntry*> Backups;
  for (const TEntry& E : Entries)
    if (const int32_t K = BackupNumber(E.Name); K > 0) Backups.emplace(K, &E);
  int32_t N = 0;
  while (N < MaxBackups && Backups.count(N + 1)) ++N;
  for (int32_t K = N; K >= 1; --K) {
    const TEntry& E = *Backups.at(K);
    if (!S_ISDIR(E.Mode)) HostLog({"THost.RotateBackups", "Not a folder, moved along as it is:", E.Name});
    if (K == MaxBackups) {
      if (!RemoveAt(Fd, E.Name, E.Mode)) {
        FileFailure("Unable to remove", F / E.Name, errno);
        return false;
      }
    } else if (::renameat2(Fd, E.Name.c_str(), Fd, BackupLeaf(K + 1).c_str(), RENAME_NOREPLACE) != 0) {
      FileFailure("Unable to move", F / E.Name, errno);
      return false;
    }
  }
  // Never more than the newest 24: any backup numbered above them goes (links not followed).
  for (const auto& [K, E] : Backups)
    if (K > MaxBackups) {
      HostLog({"THost.RotateBackups", "Backup beyond the 24 kept, removed:", E->Name});
      if (!RemoveAt(Fd, E->Name, E->Mode)) {
        FileFailure("Unable to remove", F / E->Name, errno);
        return false;
      }
    }
  const std::string B1Name = BackupLeaf(1);
  const fs::path B1 = F / B1Name;
  if (::mkdirat(Fd, B1Name.c_str(), 0777) != 0) {
    FileFailure("Unable to create", B1, errno);
    return false;
  }
  const int B1Fd = OpenFolderAt(Fd, B1Name.c_str());
  if (B1Fd < 0) {
    FileFailure("Unable to open", B1, errno);
    return false;
  }
  TClose B1Closer{B1Fd};
  for (const TEntry& E : Entries) {
    if (BackupNumber(E.Name) > 0 || S_ISDIR(E.Mode)) continue;
    const char* Name = E.Name.c_str();
    const bool Orders = IsOrdersName(E.Name);
    if (S_ISREG(E.Mode)) {
      if (Orders) {
        if (::renameat(Fd, Name, B1Fd, Name) != 0) {
          FileFailure("Unable to move", F / E.Name, errno);
          return false;
        }
      } else if (!CopyAt(Fd, B1Fd, E.Name)) {
        FileFailure("Unable to copy", F / E.Name, errno);
        return false;
      }
    } else if (S_ISLNK(E.Mode)) {
      // Backed up as a copy of what it names inside the game folder; an orders file that is
      // such a link leaves the folder like any orders file.
      const fs::path Target = LinkTargetInside(Links / E.Name, Links);
      if (Target.empty()) {
        HostLog({"THost.RotateBackups", "Not backed up, left in the game folder: a link to nothing or to a file "
                 "outside the game folder:", E.Name});
        continue;
      }
      std::error_code Ec;
      if (!fs::copy_file(Target, B1 / E.Name, fs::copy_options::none, Ec)) {
        FileFailure("Unable to copy", Target, Ec.value());
        return false;
      }
      if (Orders && ::unlinkat(Fd, Name, 0) != 0) {
        FileFailure("Unable to move", F / E.Name, errno);
        return false;
      }
    } else {
      HostLog({"THost.RotateBackups", "Not backed up, left in the game folder: not a regular file:", E.Name});
    }
  }
  const std::string Tag = GameName + " - Turn" + std::to_string(Turn) + ".tag";
  ::unlinkat(B1Fd, Tag.c_str(), 0);  // a file of that name copied from the folder gives way to the marker
  const int TagFd = ::openat(B1Fd, Tag.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (TagFd < 0) {
    FileFailure("Unable to create", B1 / Tag, errno);
    return false;
  }
  ::close(TagFd);
  return true;
}

// ---- the staged game folder -------------------------------------------------------------------------

namespace {

std::string BesideBase(const std::string& Folder) {
  const std::string Parent = FolderOf(Folder), Name = NameOf(Folder);
  return (Parent.empty() ? std::string() : Parent + "\\") + "." + Name;
}

bool SameContent(const fs::path& A, const fs::path& B) {
  std::error_code Ec;
  const auto SizeA = fs::file_size(A, Ec);
  if (Ec) return false;
  const auto SizeB = fs::file_size(B, Ec);
  if (Ec || SizeA != SizeB) return false;
  std::ifstream FA(A, std::ios::binary), FB(B, std::ios::binary);
  std::vector<char> BufA(1 << 16), BufB(1 << 16);
  while (FA && FB) {
    FA.read(BufA.data(), static_cast<std::streamsize>(BufA.size()));
    FB.read(BufB.data(), static_cast<std::streamsize>(BufB.size()));
    if (FA.gcount() != FB.gcount() ||
        !std::equal(BufA.begin(), BufA.begin() + FA.gcount(), BufB.begin()))
      return false;
  }
  return FA.eof() && FB.eof();
}

struct TInodeHash {
  size_t operator()(const std::pair<uint64_t, uint64_t>& P) const { return std::hash<uint64_t>()(P.first * 31 + P.second); }
};
using TInodes = std::unordered_set<std::pair<uint64_t, uint64_t>, TInodeHash>;

// The inodes of the folder's entries that are no folders (the listing's numbers: the folder
// and its entries lie on one file system).
void AddInodes(const fs::path& Folder, TInodes& Into) {
  const int Fd = OpenFolderAt(AT_FDCWD, Folder.c_str());
  if (Fd < 0) return;
  struct stat Self {};
  std::vector<TEntry> Entries;
  if (::fstat(Fd, &Self) == 0 && ListAt(Fd, Entries))
    for (const TEntry& E : Entries)
      if (!S_ISDIR(E.Mode)) Into.insert({Self.st_dev, E.Ino});
  ::close(Fd);
}

// The old state of a game folder, left beside it after the swap: every entry the stage took
// (or whose content the new folder keeps) goes; every entry that arrived after the stage was
// taken joins the new folder, under its own name when that is free, else with ".arrived"
// (and a number) added. Seen: what the stage took of each entry (nil after an interrupted
// run: an entry whose bytes equal those backed up in Backup1 was taken then, and the old
// state's folders are its backups). Lists the old state again until nothing arrives any
// more, then removes it. Answers how many entries arrived.
int32_t SweepOldState(const fs::path& Old, const fs::path& New,
                      const std::unordered_map<std::string, TGameFolderStage::TSeen>* Seen) {
  TInodes Kept;
  AddInodes(New, Kept);
  const fs::path B1 = New / BackupLeaf(1);
  AddInodes(B1, Kept);
  const int OldFd = OpenFolderAt(AT_FDCWD, Old.c_str());
  const int NewFd = OpenFolderAt(AT_FDCWD, New.c_str());
  struct stat OldSelf {};
  int32_t Arrived = 0;
  if (OldFd < 0 || NewFd < 0 || ::fstat(OldFd, &OldSelf) != 0) {
    if (OldFd >= 0) ::close(OldFd);
    if (NewFd >= 0) ::close(NewFd);
    return 0;
  }
  bool Stuck = false;
  for (int32_t Round = 0; Round < 100 && !Stuck; ++Round) {
    std::vector<TEntry> Entries;
    if (!ListAt(OldFd, Entries)) break;
    for (const TEntry& E : Entries) {
      const char* N = E.Name.c_str();
      bool Gone = false;
      if (S_ISDIR(E.Mode)) {
        struct stat St {};
        const auto It = Seen ? Seen->find(E.Name) : decltype(Seen->end()){};
        Gone = !Seen || (It != Seen->end() && It->second.Folder && ::fstatat(OldFd, N, &St, AT_SYMLINK_NOFOLLOW) == 0 &&
                         It->second.Ino == St.st_ino && It->second.Dev == St.st_dev);
        if (Gone) RemoveAt(OldFd, E.Name, E.Mode);
      } else if (Kept.count({OldSelf.st_dev, E.Ino}) > 0) {
        Gone = true;  // its content lives on in the new folder
      } else {
        struct stat St {};
        if (::fstatat(OldFd, N, &St, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (Kept.count({St.st_dev, St.st_ino}) > 0) {
          Gone = true;  // (a listing whose numbers are not the files' own)
        } else if (Seen) {
          const auto It = Seen->find(E.Name);
          Gone = It != Seen->end() && !It->second.Folder && It->second.Ino == St.st_ino &&
                 It->second.Dev == St.st_dev && It->second.Size == St.st_size &&
                 It->second.ModifiedNs == ModifiedNs(St);
        } else {
          Gone = S_ISREG(St.st_mode) && SameContent(Old / E.Name, B1 / E.Name);
        }
      }
      if (Gone) {
        if (!S_ISDIR(E.Mode)) ::unlinkat(OldFd, N, 0);
        continue;
      }
      // Arrived while the turn was hosted: it waits in the game folder.
      std::string Name = E.Name;
      bool Moved = ::renameat2(OldFd, N, NewFd, Name.c_str(), RENAME_NOREPLACE) == 0;
      for (int32_t K = 1; !Moved && errno == EEXIST && K < 1000; ++K) {
        Name = E.Name + ".arrived" + (K > 1 ? std::to_string(K) : std::string());
        Moved = ::renameat2(OldFd, N, NewFd, Name.c_str(), RENAME_NOREPLACE) == 0;
      }
      if (Moved) {
        ++Arrived;
        if (Name != E.Name)
          HostLog({"THost.CommitGameFolder", "Arrived while the turn was hosted; its name was taken, kept as:", Name});
      } else if (errno != ENOENT) {
        Log({"THost.CommitGameFolder", "Unable to keep a file that arrived while the turn was hosted:",
             Plat::FromNative((Old / E.Name).string()), std::strerror(errno)},
            sevError);
        Stuck = true;  // the old state stays beside the folder: the next pass keeps what it holds
        break;
      }
    }
    if (Stuck) break;
    if (::rmdir(Old.c_str()) == 0 || errno == ENOENT) break;
    if (errno != ENOTEMPTY && errno != EEXIST) break;
  }
  ::close(OldFd);
  ::close(NewFd);
  if (Arrived > 0)
    HostLog({"THost.CommitGameFolder", Arrived, "file(s) arrived while the turn was hosted: kept in the game folder"});
  return Arrived;
}

std::string InodeText(const fs::path& P) {
  struct stat St {};
  if (::lstat(P.c_str(), &St) != 0) return {};
  return std::to_string(St.st_dev) + " " + std::to_string(St.st_ino);
}

}  // namespace

std::string GameFolderOldState(const std::string& Folder) { return BesideBase(Folder) + ".hosted"; }

TGameFolderStage::TGameFolderStage(const std::string& Folder) : FFolder(Folder) {
  const std::string Base = BesideBase(Folder);
  FStage = Base + ".hosting";
  FOld = GameFolderOldState(Folder);
  FJournal = Base + ".swap";
}

TGameFolderStage::~TGameFolderStage() {
  if (FBegun && !FCommitted) RemoveTree(FStage);
}

bool RecoverGameFolder(const std::string& Folder) {
  const std::string Base = BesideBase(Folder);
  const fs::path F = Plat::Resolve(Folder), Stage = Plat::Resolve(Base + ".hosting"),
                 Old = Plat::Resolve(Base + ".hosted"), Journal = Plat::Resolve(Base + ".swap");
  std::error_code Ec;
  // The journal names the stage that was being swapped in: when the game folder is that
  // folder now, the swap was done and what lies at the stage's name is the old state.
  std::string Named;
  if (fs::exists(fs::symlink_status(Journal, Ec)) && Plat::ReadFile(Plat::FromNative(Journal.string()), Named)) {
    while (!Named.empty() && (Named.back() == '\n' || Named.back() == '\r')) Named.pop_back();
    if (!Named.empty() && Named == InodeText(F) && !fs::exists(fs::symlink_status(Old, Ec)))
      fs::rename(Stage, Old, Ec);
  }
  ::unlink(Journal.c_str());
  // The old state alone beside a missing folder: a swap by two renames was cut between them.
  if (!fs::exists(fs::symlink_status(F, Ec)) && fs::is_directory(fs::symlink_status(Old, Ec)))
    fs::rename(Old, F, Ec);
  // The old state beside the new folder: what arrived during its pass joins the folder.
  if (fs::is_directory(fs::symlink_status(Old, Ec)) && fs::is_directory(fs::symlink_status(F, Ec)))
    SweepOldState(Old, F, nullptr);
  RemoveNative(Stage);
  if (fs::exists(fs::symlink_status(Old, Ec)) && !fs::exists(fs::symlink_status(F, Ec))) return false;
  return fs::is_directory(fs::symlink_status(F, Ec)) && !fs::is_symlink(fs::symlink_status(F, Ec));
}

bool TGameFolderStage::Begin() {
  if (!RecoverGameFolder(FFolder) || Plat::IsLink(FFolder)) return false;
  FBegun = true;
  FSeen.clear();
  if (!LinkTree(Plat::Resolve(FFolder), Plat::Resolve(FStage), &FSeen)) {
    Log({"THost.StageGameFolder", "Unable to prepare the next state of", FFolder, std::strerror(errno)}, sevError);
    return false;
  }
  return true;
}

bool TGameFolderStage::Commit() {
  if (!FBegun || FCommitted) return false;
  const fs::path Stage = Plat::Resolve(FStage), Folder = Plat::Resolve(FFolder), Old = Plat::Resolve(FOld),
                 Journal = Plat::Resolve(FJournal);
  // One step: the folder is either the old state or the new one. The journal tells a pass
  // killed right after the step which of the two folders is the old state.
  const bool Journaled = Plat::WriteFileReplacing(Plat::FromNative(Journal.string()), InodeText(Stage) + "\n");
  if (::renameat2(AT_FDCWD, Stage.c_str(), AT_FDCWD, Folder.c_str(), RENAME_EXCHANGE) == 0) {
    FCommitted = true;
    std::error_code Ec;
    fs::rename(Stage, Old, Ec);  // now the old state
    if (Journaled) ::unlink(Journal.c_str());
    FArrived = SweepOldState(Ec ? Stage : Old, Folder, &FSeen);
    return true;
  }
  if (Journaled) ::unlink(Journal.c_str());
  // A file system without the exchange: two renames, put right by RecoverGameFolder when cut.
  if (!Plat::MovePath(FFolder, FOld)) return false;
  if (!Plat::MovePath(FStage, FFolder)) {
    Plat::MovePath(FOld, FFolder);
    return false;
  }
  FCommitted = true;
  FArrived = SweepOldState(Old, Folder, &FSeen);
  return true;
}

// ---- the game folder's path and lock ----------------------------------------------------------------

namespace {

// The names of a saved game named from the Saves folder.
std::vector<std::string> GameNameParts(const std::string& Game) {
  std::vector<std::string> Parts;
  std::string Part;
  for (size_t I = 0; I <= Game.size(); ++I) {
    const char C = I < Game.size() ? Game[I] : '\\';
    if (C == '\\' || C == '/') {
      if (!Part.empty()) Parts.push_back(Part);
      Part.clear();
    } else {
      Part += C;
    }
  }
  return Parts;
}

// The first Count folders of Parts below Saves, each a real folder and no link; Path ends as
// the last of them.
bool CheckFoldersOnTheWay(const std::string& Saves, const std::vector<std::string>& Parts, size_t Count,
                          std::string& Path, std::string& Why) {
  Path = Saves;
  for (size_t I = 0; I < Count; ++I) {
    Path += "\\" + Parts[I];
    struct stat St {};
    const fs::path N = Plat::Resolve(Path);
    if (::lstat(N.c_str(), &St) != 0) {
      Why = "No such folder: " + Path;
      return false;
    }
    if (S_ISLNK(St.st_mode)) {
      Why = "A folder on the way to the saved game is a link (the game folder must lie inside the Saves folder): " +
            Path;
      return false;
    }
    if (!S_ISDIR(St.st_mode)) {
      Why = "Not a folder: " + Path;
      return false;
    }
  }
  return true;
}

}  // namespace

bool CheckGameFolderParent(const std::string& Saves, const std::string& Game, std::string& Why) {
  Why.clear();
  const std::vector<std::string> Parts = GameNameParts(Game);
  std::string Path;
  return CheckFoldersOnTheWay(Saves, Parts, Parts.size() < 2 ? 0 : Parts.size() - 2, Path, Why);
}

bool CheckGamePath(const std::string& Saves, const std::string& Game, std::string& Why) {
  Why.clear();
  const std::vector<std::string> Parts = GameNameParts(Game);
  if (Parts.empty()) {
    Why = "No saved game named";
    return false;
  }
  std::error_code Ec;
  const fs::path RealSaves = fs::canonical(Plat::Resolve(Saves), Ec);
  if (Ec) {
    Why = "The Saves folder cannot be read: " + Ec.message();
    return false;
  }
  std::string Path;
  if (!CheckFoldersOnTheWay(Saves, Parts, Parts.size() - 1, Path, Why)) return false;
  const fs::path RealFolder = fs::canonical(Plat::Resolve(Path), Ec);
  const std::string Inside = RealSaves.string() + "/";
  if (Ec || (RealFolder != RealSaves && RealFolder.string().compare(0, Inside.size(), Inside) != 0)) {
    Why = "The game folder does not lie inside the Saves folder: " + Path;
    return false;
  }
  // The saved game, and the host file a turn file is hosted from.
  std::vector<std::string> Files{Parts.back()};
  const size_t Dot = Parts.back().rfind('.');
  if (Dot != std::string::npos && Plat::SameName(Parts.back().substr(Dot + 1), ExtTurn))
    Files.push_back(THost::GetHostFileName(THost::GetGameBaseName(Parts.back())));
  for (const std::string& Name : Files) {
    const fs::path File = Plat::Resolve(Path + "\\" + Name);
    if (fs::is_symlink(fs::symlink_status(File, Ec)) && LinkTargetInside(File, RealFolder).empty()) {
      Why = "The saved game is a link to nothing or to a file outside its game folder: " + Path + "\\" + Name;
      return false;
    }
  }
  return true;
}

TGameFolderLock::~TGameFolderLock() { Release(); }

void TGameFolderLock::Release() {
  if (FFd >= 0) ::close(FFd);  // closing the file releases the lock
  FFd = -1;
}

TGameFolderLock::TResult TGameFolderLock::Acquire(const std::string& Folder, std::string& Why) {
  Release();
  Why.clear();
  const fs::path Lock = Plat::Resolve(BesideBase(Folder) + ".lock");
  const int Fd = ::open(Lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (Fd < 0) {
    Why = std::string("The lock file of the game folder cannot be opened: ") + Plat::FromNative(Lock.string()) + ": " +
          std::strerror(errno);
    return glFailed;
  }
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    Why = "The lock file of the game folder is not a regular file: " + Plat::FromNative(Lock.string());
    return glFailed;
  }
  if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    const int Err = errno;
    ::close(Fd);
    if (Err == EWOULDBLOCK) {
      Why = "Another hosting pass of this game is running (it holds " + Plat::FromNative(Lock.string()) + ")";
      return glHeld;
    }
    Why = std::string("The game folder cannot be locked: ") + std::strerror(Err);
    return glFailed;
  }
  FFd = Fd;
  return glLocked;
}

// ---- the host's files ---------------------------------------------------------------------------------

namespace {

void Wait(int32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// The wait between the host file's text and its writing.
constexpr int32_t HostFileWaitMs = 200;

// How long the last turn's files waited for it (what is left of it after the turn files).
std::chrono::steady_clock::duration LastHostFileWait{};

// One file written, once more after a second when the first write failed; the second failure
// tells the player the file is locked, with the system's reason (a full disk, a file larger
// than the process may write).
bool WriteWithRetry(const std::string& FileName, const std::string& Text, bool Zipped, bool RetryZipped) {
  errno = 0;
  if (WriteGameText(FileName, Text, Zipped)) return true;
  Log({"THost.GenerateTurnFiles", "Unable to write", FileName, std::strerror(errno), "- once more in a second"},
      sevWarning);
  Wait(1000);
  errno = 0;
  if (WriteGameText(FileName, Text, RetryZipped)) return true;
  const std::string Locked = LocalText("strSaveLocked");
  Log({"THost.GenerateTurnFiles", Locked.empty() ? std::string("Unable to write") : Locked + ":", FileName,
       std::strerror(errno)},
      sevError);
  return false;
}

}  // namespace

bool THost::GenerateTurnFiles(const std::string& Folder) {
  if (!Plat::FolderExists(Folder)) {
    Log({"THost.GenerateTurnFiles", "Game directory doesn't exists", Folder}, sevCritical);
    return false;
  }
  const int32_t DataType = Game.GetDataType();
  if (DataType != hdtScenario && DataType != hdtHostFile) {
    Log({"THost.GenerateTurnFiles", "This data type can't be used for hosting, DataType:", DataType}, sevCritical);
    return false;
  }
  bool Ok = true;
  try {
    const std::string GameName = StemOf(Game.GetGameFileName());
    TWorld& W = Game.World();
    if (DataType == hdtScenario) {
      // A scenario's first turn: the players are the major factions; the game's seed is drawn.
      for (int32_t I = 0; I < W.Factions->Count(); ++I) {
        TFaction* F = W.Factions->Get(I);
        const TFactionDef* Def = F->GetFactionDef();
        F->AILevel = (!Def || Def->IsMajor) ? 0 : DiffLevel;
      }
      RandomizeFromClock();
      Game.SetStoredSeed(static_cast<int32_t>(RandSeed) % 2048 + 10000);
      // Every element starts with the bonus of its cohesion modifiers. (Simple supply, the
      // generals and the first weather come with their rules.)
      for (int32_t I = 0; I < W.Factions->Count(); ++I) {
        TFaction* F = W.Factions->Get(I);
        for (int32_t G = 0; G < F->Groups.Count(); ++G) {
          TGroup* Group = F->Groups.Get(G);
          Group->ListAllSubUnits();
          for (TSubUnit* SU : Group->AllSubUnits) {
            const TModel* M = SU->GetModel();
            SU->SetCohesion(SU->GetCohesion() + SU->MaxCohesion() - (M ? M->Cohesion : 0));
          }
        }
      }
    }
    if (!AIActivated)
      for (int32_t I = 0; I < W.Factions->Count(); ++I) W.Factions->Get(I)->AILevel = 0;
    CurrentGameFolder = Folder + "\\";

    // The host file's text first; the 200 ms the host waits before writing it are spent on
    // the turn files, which go to the folder meanwhile (the host file is written last).
    TTextWriter Text;
    WritingHostFile = true;
    Publish();
    bool Serialized = false;
    try {
      Serialized = Game.Serialize(Text, nullptr);
    } catch (...) {
      WritingHostFile = false;
      Publish();
      throw;
    }
    WritingHostFile = false;
    Publish();
    const auto HostFileReady = std::chrono::steady_clock::now() + std::chrono::milliseconds(HostFileWaitMs);
    const bool ZipGame = UseZip && !EditorMode;
    if (!Serialized) {
      Log({"THost.GenerateTurnFiles", "The game could not be written"}, sevError);
      return false;
    }
    const std::string HostText = Text.TakeText();

    // A failed file fails the turn: the rest would be dropped with it, so the writing stops.
    for (int32_t I = 0; I < W.Factions->Count() && Ok; ++I) {
      TFaction* F = W.Factions->Get(I);
      WriteFactionUID = F->UID;
      Publish();
      const std::string Name = Folder + "\\" + GetTurnFileName(GameName, Game.FileIDOf(*F));
      if (!GetsTurnFile(*F)) {
        if (Plat::FileExists(Name)) Plat::DeleteFile(Name);
      } else {
        Text.Clear();
        if (!Game.Serialize(Text, F)) {
          Log({"THost.GenerateTurnFiles", "The turn file could not be written:", Name}, sevError);
          Ok = false;
        } else {
          Ok = WriteWithRetry(Name, Text.TakeText(), ZipGame || Game.IsOnlineGame(), ZipGame);
        }
      }
      WriteFactionUID = -1;
      Publish();
    }
    if (Ok) {
      const auto WaitStart = std::chrono::steady_clock::now();
      std::this_thread::sleep_until(HostFileReady);
      LastHostFileWait = std::chrono::steady_clock::now() - WaitStart;
      Ok = WriteWithRetry(Folder + "\\" + GetHostFileName(GameName), HostText, ZipGame, false);
    }
  } catch (const std::exception& E) {
    WriteFactionUID = -1;
    Publish();
    Log({"THost.GenerateTurnFiles", "Exception caught:", E.what()}, sevCritical);
    return false;
  }
  return Ok;
}

bool THost::GetsTurnFile(const TFaction& Faction) const {
  return !Game.IsInactive(Faction) && !(rulNoTurnFileForAI && Faction.AILevel != 0 && !Game.IsOnlineGame());
}

bool THost::GenerateNewScen() {
  if (Game.GetDataType() != hdtScenario) {
    Log({"THost.GenerateNewScen", "Not a scenario file"}, sevError);
    return false;
  }
  try {
    TTextWriter Text;
    if (!Game.Serialize(Text, nullptr) || !WriteGameText(Game.GetGameFileName(), Text.TakeText(), false)) {
      Log({"THost.GenerateNewScen", "Unable to write", Game.GetGameFileName()}, sevError);
      return false;
    }
    return true;
  } catch (const std::exception& E) {
    Log({"THost.GenerateNewScen", "Exception caught:", E.what()}, sevCritical);
    return false;
  }
}

bool THost::WriteNewGameFiles(const std::string& Folder, std::string& TurnFile) {
  TurnFile.clear();
  TGameFolderStage Stage(Folder);
  if (!Stage.Begin()) return false;
  const int32_t Hosted = Game.World().TurnNumber - 1;
  if (!RotateBackups(Stage.Path(), StemOf(Game.GetGameFileName()), Hosted, Folder)) {
    Log({"THost.PostHostProcess", "Unable to rotate the backups of", Folder}, sevError);
    return false;
  }
  if (Game.IsOnlineGame()) Log({"THost.PostHostProcess", "#LOC Creating Game Data..."}, sevReport);
  const bool Written = GenerateTurnFiles(Stage.Path());
  CurrentGameFolder = Folder + "\\";
  if (!Written) return false;
  // The last check of the turn, on the staged files: the player's new turn file is read back
  // into the world before anything reaches the game folder.
  const TFaction* Player = Game.World().CurrentFaction;
  if (Player && GetsTurnFile(*Player)) {
    const std::string Name = GetTurnFileName(Game.GetGameFileName(), Game.FileIDOf(*Player));
    if (!ReadGameFile(Stage.Path() + "\\" + Name)) return false;
    Game.SetDataType(hdtTurnFile);
    TurnFile = Name;
  }
  // The replays join the new files in the staged folder, so that they reach the game folder
  // with them: a pass killed after the swap leaves no turn without its replays.
  SaveReplays(Stage.Path());
  if (!Stage.Commit()) {
    Log({"THost.PostHostProcess", "Unable to replace the game folder", Folder, std::strerror(errno)}, sevError);
    return false;
  }
  FilesCommitted = true;
  return true;
}

double LastHostFileWaitMs() { return std::chrono::duration<double, std::milli>(LastHostFileWait).count(); }
