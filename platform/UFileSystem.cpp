#include "platform/UFileSystem.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Plat {

namespace {

char Up(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

// One element of a parsed mask.
struct TMaskToken {
  enum TKind { Literal, AnyOne, AnyRun, Set } Kind = Literal;
  char Ch = 0;                       // upper-cased literal
  std::array<bool, 256> In{};        // for Set: characters (upper-cased) it accepts
};

bool ParseMask(const std::string& Mask, std::vector<TMaskToken>& Tokens) {
  for (size_t I = 0; I < Mask.size(); ++I) {
    TMaskToken T;
    char C = Mask[I];
    if (C == '*') {
      if (!Tokens.empty() && Tokens.back().Kind == TMaskToken::AnyRun) continue;
      T.Kind = TMaskToken::AnyRun;
    } else if (C == '?') {
      T.Kind = TMaskToken::AnyOne;
    } else if (C == '[') {
      T.Kind = TMaskToken::Set;
      size_t J = I + 1;
      bool Negate = false;
      if (J < Mask.size() && Mask[J] == '!') {
        Negate = true;
        ++J;
      }
      bool Closed = false;
      std::array<bool, 256> In{};
      while (J < Mask.size()) {
        char A = Mask[J];
        if (A == ']') {
          Closed = true;
          break;
        }
        if (J + 2 < Mask.size() && Mask[J + 1] == '-' && Mask[J + 2] != ']') {
          unsigned char Lo = static_cast<unsigned char>(Up(A));
          unsigned char Hi = static_cast<unsigned char>(Up(Mask[J + 2]));
          for (unsigned V = Lo; V <= Hi; ++V) In[V] = true;
          J += 3;
        } else {
          In[static_cast<unsigned char>(Up(A))] = true;
          ++J;
        }
      }
      if (!Closed) return false;
      for (size_t V = 0; V < 256; ++V) T.In[V] = Negate ? !In[V] : In[V];
      I = J;
    } else {
      T.Ch = Up(C);
    }
    Tokens.push_back(T);
  }
  return true;
}

bool TokenMatches(const TMaskToken& T, char C) {
  char U = Up(C);
  switch (T.Kind) {
    case TMaskToken::Literal: return T.Ch == U;
    case TMaskToken::AnyOne: return true;
    case TMaskToken::Set: return T.In[static_cast<unsigned char>(U)];
    case TMaskToken::AnyRun: return false;
  }
  return false;
}

// The entry of Folder whose name equals Name without regard to case, in listing order.
bool FindCaseless(const fs::path& Folder, const std::string& Name, std::string& Found) {
  std::error_code Ec;
  fs::directory_iterator It(Folder, Ec), End;
  if (Ec) return false;
  bool Any = false;
  for (; It != End; It.increment(Ec)) {
    if (Ec) break;
    std::string N = It->path().filename().string();
    if (SameName(N, Name) && (!Any || NameLess(N, Found))) {
      Found = N;
      Any = true;
    }
  }
  return Any;
}

// Lets go of descriptors that AppendFile keeps for the entry at P (below).
void ForgetAppendTargets(const fs::path& P);

bool Exists(const fs::path& P) {
  std::error_code Ec;
  return fs::exists(fs::symlink_status(P, Ec));
}

uint64_t ReadLimit = DefaultReadSizeLimit;
TReadRefusedHook ReadRefused = nullptr;

void TellRefusal(const std::string& Path, const std::string& Why) {
  if (ReadRefused) ReadRefused(Path, Why);
}

std::string LimitText() { return "larger than the limit of " + std::to_string(ReadLimit) + " bytes"; }

// The open descriptor of a regular file and its status; -1 otherwise. A folder or a missing
// file is an ordinary "cannot be read" and leaves Why empty.
int OpenRegular(const std::string& Path, struct stat& St, std::string& Why) {
  Why.clear();
  if (Path.empty()) return -1;
  // Without O_NONBLOCK opening a pipe would wait for a writer that never comes.
  const int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // A path that names a file as written needs no resolution: the system walked its parts.
  // The system would cut it at a NUL byte, and Resolve refuses such a path.
  const std::string Native = ToNative(Path);
  if (Native.find('\0') != std::string::npos) return -1;
  int Fd = ::open(Native.c_str(), OpenFlags);
  if (Fd < 0) {
    fs::path P = Resolve(Path);
    if (P.empty()) return -1;
    Fd = ::open(P.c_str(), OpenFlags);
  }
  if (Fd < 0) return -1;
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    if (!S_ISDIR(St.st_mode)) Why = "not a regular file";
    ::close(Fd);
    return -1;
  }
  // O_NONBLOCK stays: it changes nothing on a regular file, and clearing it would cost two
  // more system calls for every file read.
  return Fd;
}

bool WriteAllTo(int Fd, const char* Data, size_t Size) {
  while (Size > 0) {
    ssize_t N = ::write(Fd, Data, Size);
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Data += N;
    Size -= static_cast<size_t>(N);
  }
  return true;
}

// Deletes the files below the open folder Fd (closed here); Depth bounds the nesting.
void EmptyOpenFolder(int Fd, int Depth) {
  DIR* D = ::fdopendir(Fd);
  if (!D) {
    ::close(Fd);
    return;
  }
  std::vector<std::string> Names;
  while (struct dirent* E = ::readdir(D)) {
    if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0) Names.emplace_back(E->d_name);
  }
  int Dir = ::dirfd(D);
  for (const std::string& N : Names) {
    struct stat St{};
    if (::fstatat(Dir, N.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(St.st_mode)) {
      if (Depth <= 0) continue;
      // Opened without following: a folder swapped for a link meanwhile is not entered.
      int Sub = ::openat(Dir, N.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (Sub >= 0) EmptyOpenFolder(Sub, Depth - 1);
      continue;
    }
    if (S_ISLNK(St.st_mode)) {
      struct stat Target{};
      if (::fstatat(Dir, N.c_str(), &Target, 0) == 0 && S_ISDIR(Target.st_mode)) continue;
    }
    ::unlinkat(Dir, N.c_str(), 0);  // removes a link itself, never what it leads to
  }
  ::closedir(D);
}

}  // namespace

uint64_t ReadSizeLimit() { return ReadLimit; }
void SetReadSizeLimit(uint64_t Bytes) { ReadLimit = Bytes ? Bytes : DefaultReadSizeLimit; }
void SetReadRefusedHook(TReadRefusedHook Hook) { ReadRefused = Hook; }

int OpenRegularFile(const std::string& Path, std::string& Why, int64_t* Size) {
  struct stat St{};
  int Fd = OpenRegular(Path, St, Why);
  if (Fd < 0 && Why.empty()) Why = "cannot be opened";
  if (Fd >= 0 && Size) *Size = static_cast<int64_t>(St.st_size);
  return Fd;
}

std::string ToNative(const std::string& Path) {
  std::string R = Path;
  std::replace(R.begin(), R.end(), '\\', '/');
  return R;
}

std::string FromNative(const std::string& Path) {
  std::string R = Path;
  std::replace(R.begin(), R.end(), '/', '\\');
  return R;
}

bool NameLess(const std::string& A, const std::string& B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    unsigned char X = static_cast<unsigned char>(Up(A[I]));
    unsigned char Y = static_cast<unsigned char>(Up(B[I]));
    if (X != Y) return X < Y;
  }
  if (A.size() != B.size()) return A.size() < B.size();
  return A < B;
}

bool SameName(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (Up(A[I]) != Up(B[I])) return false;
  return true;
}

bool MatchesMask(const std::string& Name, const std::string& Mask) {
  if (Mask == "*.*") return true;
  std::vector<TMaskToken> Tokens;
  if (!ParseMask(Mask, Tokens)) return false;
  // Greedy match with backtracking to the last "*": every other token takes one character.
  size_t N = 0, T = 0, StarT = std::string::npos, StarN = 0;
  while (N < Name.size()) {
    if (T < Tokens.size() && Tokens[T].Kind == TMaskToken::AnyRun) {
      StarT = T++;
      StarN = N;
    } else if (T < Tokens.size() && TokenMatches(Tokens[T], Name[N])) {
      ++T;
      ++N;
    } else if (StarT != std::string::npos) {
      T = StarT + 1;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (T < Tokens.size() && Tokens[T].Kind == TMaskToken::AnyRun) ++T;
  return T == Tokens.size();
}

fs::path Resolve(const std::string& Path) {
  std::string Native = ToNative(Path);
  fs::path Result;
  // The system would cut the name at a NUL byte and act on another file or folder than the
  // one named; such a path names nothing.
  if (Native.find('\0') != std::string::npos) return Result;
  size_t Pos = 0;
  if (!Native.empty() && Native[0] == '/') {
    Result = "/";
    Pos = 1;
  }
  // Once a part matches nothing, the rest cannot exist either. A path that names an entry as
  // written needs no search at all: every part of it exists as written (the system walked
  // them), so one look replaces one per part.
  bool Searching = !Exists(fs::path(Native));
  while (Pos <= Native.size()) {
    size_t Next = Native.find('/', Pos);
    if (Next == std::string::npos) Next = Native.size();
    std::string Part = Native.substr(Pos, Next - Pos);
    Pos = Next + 1;
    if (Part.empty()) continue;
    if (Part == "." || Part == ".." || !Searching) {
      Result /= Part;
      continue;
    }
    fs::path Candidate = Result.empty() ? fs::path(Part) : Result / Part;
    if (Exists(Candidate)) {
      Result = Candidate;
      continue;
    }
    std::string Found;
    if (FindCaseless(Result.empty() ? fs::path(".") : Result, Part, Found)) {
      Result = Result.empty() ? fs::path(Found) : Result / Found;
    } else {
      Searching = false;
      Result = Candidate;
    }
  }
  return Result;
}

bool ListFolder(const std::string& Folder, std::vector<TFolderEntry>& Entries) {
  Entries.clear();
  fs::path P = Resolve(Folder.empty() ? std::string(".") : Folder);
  // One status read per entry, relative to the open folder: module folders hold thousands
  // of definition files, and each is listed again whenever a cache is checked.
  const int Fd = ::open(P.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return false;
  DIR* D = ::fdopendir(Fd);
  if (!D) {
    ::close(Fd);
    return false;
  }
  while (const dirent* Ent = ::readdir(D)) {
    const char* N = Ent->d_name;
    if (std::strcmp(N, ".") == 0 || std::strcmp(N, "..") == 0) continue;
    TFolderEntry E;
    E.Name = N;
    struct stat L {};
    if (::fstatat(::dirfd(D), N, &L, AT_SYMLINK_NOFOLLOW) == 0) {
      E.IsLink = S_ISLNK(L.st_mode);
      struct stat T {};
      const bool Target = !E.IsLink || ::fstatat(::dirfd(D), N, &T, 0) == 0;
      if (!E.IsLink) T = L;
      E.IsFolder = Target && S_ISDIR(T.st_mode);
      E.ReadOnly = (L.st_mode & S_IWUSR) == 0 && !E.IsLink;
      if (Target && S_ISREG(T.st_mode)) {
        E.IsFile = true;
        E.Size = static_cast<int64_t>(T.st_size);
        E.ModifiedNs = static_cast<int64_t>(T.st_mtim.tv_sec) * 1000000000 + T.st_mtim.tv_nsec;
      }
    }
    Entries.push_back(std::move(E));
  }
  ::closedir(D);
  std::sort(Entries.begin(), Entries.end(),
            [](const TFolderEntry& A, const TFolderEntry& B) { return NameLess(A.Name, B.Name); });
  return true;
}

bool FileExists(const std::string& Path) {
  if (Path.empty()) return false;
  std::error_code Ec;
  fs::path P = Resolve(Path);
  return fs::exists(fs::symlink_status(P, Ec)) && !fs::is_directory(fs::status(P, Ec));
}

bool FolderExists(const std::string& Path) {
  if (Path.empty()) return false;
  std::error_code Ec;
  return fs::is_directory(Resolve(Path), Ec);
}

bool PathExists(const std::string& Path) { return !Path.empty() && Exists(Resolve(Path)); }

bool ForceFolders(const std::string& Path) {
  if (Path.empty()) return false;
  std::error_code Ec;
  fs::path P = Resolve(Path);
  fs::create_directories(P, Ec);
  return fs::is_directory(P, Ec);
}

bool CreateNewFile(const std::string& Path) {
  if (Path.empty()) return false;
  fs::path P = Resolve(Path);
  if (P.empty()) return false;
  int Fd = ::open(P.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (Fd < 0) return false;
  return ::close(Fd) == 0;
}

bool DeleteFile(const std::string& Path) {
  if (Path.empty()) return false;
  fs::path P = Resolve(Path);
  std::error_code Ec;
  if (fs::is_directory(fs::symlink_status(P, Ec))) return false;
  ForgetAppendTargets(P);
  return fs::remove(P, Ec) && !Ec;
}

bool RemoveFolder(const std::string& Path) {
  if (Path.empty()) return false;
  fs::path P = Resolve(Path);
  std::error_code Ec;
  if (!fs::is_directory(fs::symlink_status(P, Ec))) return false;
  ForgetAppendTargets(P);
  return fs::remove(P, Ec) && !Ec;
}

bool MakeWritable(const std::string& Path) {
  fs::path P = Resolve(Path);
  std::error_code Ec;
  fs::file_status S = fs::symlink_status(P, Ec);
  if (Ec || fs::is_symlink(S)) return false;
  fs::perms Add = fs::perms::owner_read | fs::perms::owner_write;
  if (fs::is_directory(S)) Add |= fs::perms::owner_exec;
  fs::permissions(P, Add, fs::perm_options::add, Ec);
  return !Ec;
}

bool MovePath(const std::string& OldPath, const std::string& NewPath) {
  if (OldPath.empty() || NewPath.empty()) return false;
  fs::path From = Resolve(OldPath), To = Resolve(NewPath);
  if (!Exists(From) || Exists(To)) return false;
  ForgetAppendTargets(From);
  std::error_code Ec;
  fs::rename(From, To, Ec);
  if (!Ec) return true;
  if (Ec != std::errc::cross_device_link) return false;
  fs::copy(From, To, fs::copy_options::recursive | fs::copy_options::copy_symlinks, Ec);
  if (Ec) {
    fs::remove_all(To, Ec);
    return false;
  }
  fs::remove_all(From, Ec);
  return !Ec;
}

bool CopyFile(const std::string& Source, const std::string& Dest, bool Overwrite) {
  if (Source.empty() || Dest.empty()) return false;
  if (Overwrite) {
    // Replaced through a new file beside it: an existing Dest that is a link is replaced
    // itself, never written through.
    std::string Bytes;
    return ReadFile(Source, Bytes) && WriteFileReplacing(Dest, Bytes);
  }
  std::error_code Ec;
  fs::copy_file(Resolve(Source), Resolve(Dest), fs::copy_options::none, Ec);
  return !Ec;
}

bool ReadFile(const std::string& Path, std::string& Content) {
  Content.clear();
  struct stat St{};
  std::string Why;
  int Fd = OpenRegular(Path, St, Why);
  if (Fd < 0) {
    if (!Why.empty()) TellRefusal(Path, Why);
    return false;
  }
  const uint64_t Limit = ReadLimit;
  if (static_cast<uint64_t>(St.st_size) > Limit) {
    ::close(Fd);
    TellRefusal(Path, LimitText());
    return false;
  }
  // Read straight into the result. The size told is no promise (a file still growing,
  // files of /proc that tell 0): the limit holds for what is read.
  size_t Used = 0;
  Content.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(St.st_size), Limit)) + 1);
  bool Ok = true;
  for (;;) {
    if (Used == Content.size()) {
      if (Used > Limit) break;
      Content.resize(static_cast<size_t>(std::min<uint64_t>(uint64_t{Used} * 2 + 65536, Limit + 1)));
    }
    ssize_t N = ::read(Fd, Content.data() + Used, Content.size() - Used);
    if (N < 0) {
      if (errno == EINTR) continue;
      Ok = false;
      break;
    }
    if (N == 0) break;
    Used += static_cast<size_t>(N);
  }
  ::close(Fd);
  if (Ok && Used > Limit) {
    Content.clear();
    Content.shrink_to_fit();
    TellRefusal(Path, LimitText());
    return false;
  }
  Content.resize(Ok ? Used : 0);
  return Ok;
}

bool ReadLines(const std::string& Path, std::vector<std::string>& Lines) {
  Lines.clear();
  std::string Content;
  if (!ReadFile(Path, Content)) return false;
  // A line ends at CR LF, LF or a lone CR; a break at the very end opens no further line.
  size_t Pos = 0;
  while (Pos < Content.size()) {
    size_t End = Content.find_first_of("\r\n", Pos);
    if (End == std::string::npos) End = Content.size();
    Lines.push_back(Content.substr(Pos, End - Pos));
    Pos = End + 1;
    if (End + 1 < Content.size() && Content[End] == '\r' && Content[End + 1] == '\n') ++Pos;
  }
  return true;
}

namespace {

// Log channels append one line at a time. The descriptors of the last few files appended to
// stay open, so that a line costs one status read of the name and the write instead of the
// name's resolution, an open and a close. Before each write the name must still lead to the
// very file that is open (the same device and inode, a regular file with the same mode and
// owner): a name deleted, renamed, replaced by another file or by a link, or a folder removed
// meanwhile leads elsewhere, and the append then takes the full way as if nothing were kept.
struct TAppendTarget {
  std::string Path;       // as given by the caller
  std::string Resolved;   // what the name resolved to when it was opened
  bool AsWritten = false; // Resolved names the file as given: no resolution is needed to check
  int Fd = -1;
  struct stat St{};
  uint64_t LastUse = 0;
};

constexpr size_t AppendTargetCount = 8;

class TAppendTargets {
public:
  // Appends through the kept descriptor of Path when the name still leads to its file.
  // Done is false when there is no such descriptor (nothing was written).
  bool TryKept(const std::string& Path, const std::string& Bytes, bool& Done) {
    Done = false;
    TAppendTarget* T = Find(Path);
    if (!T) return false;
    struct stat St{};
    bool Same;
    if (T->AsWritten) {
      // The native form of the name is the one kept: the same name gives the same form.
      Same = LeadsTo(T->Resolved, *T, St);
    } else {
      // The name needs its case resolved: only an answer that is still the one kept counts.
      const fs::path P = Resolve(Path);
      Same = P.native() == T->Resolved && LeadsTo(T->Resolved, *T, St);
    }
    if (!Same) {
      Close(*T);
      return false;
    }
    Done = true;
    T->LastUse = ++Clock;
    if (WriteAllTo(T->Fd, Bytes.data(), Bytes.size())) return true;
    Close(*T);
    return false;
  }

  // Keeps Fd (open on the regular file St) for later appends to Path.
  void Keep(const std::string& Path, const std::string& Native, const fs::path& Resolved, int Fd,
            const struct stat& St) {
    TAppendTarget* Slot = nullptr;
    for (TAppendTarget& T : Targets)
      if (T.Fd < 0 && !Slot) Slot = &T;
    if (!Slot) {
      Slot = &Targets[0];
      for (TAppendTarget& T : Targets)
        if (T.LastUse < Slot->LastUse) Slot = &T;
      Close(*Slot);
    }
    Slot->Path = Path;
    Slot->Resolved = Resolved.native();
    Slot->AsWritten = Slot->Resolved == Native;
    Slot->Fd = Fd;
    Slot->St = St;
    Slot->LastUse = ++Clock;
  }

  void CloseFor(const std::string& Path) {
    for (TAppendTarget& T : Targets)
      if (T.Fd >= 0 && T.Path == Path) Close(T);
  }

  // Closes the descriptors of the file that P names (of every kept file when P is a folder,
  // which may hold any of them, or cannot be told).
  void CloseAt(const fs::path& P) {
    if (!Any()) return;
    struct stat St{};
    if (P.empty() || ::lstat(P.c_str(), &St) != 0 || S_ISDIR(St.st_mode)) {
      CloseAll();
      return;
    }
    for (TAppendTarget& T : Targets)
      if (T.Fd >= 0 && ((T.St.st_dev == St.st_dev && T.St.st_ino == St.st_ino) || T.Resolved == P.native())) Close(T);
  }

  void CloseAll() {
    for (TAppendTarget& T : Targets)
      if (T.Fd >= 0) Close(T);
  }

private:
  TAppendTarget* Find(const std::string& Path) {
    for (TAppendTarget& T : Targets)
      if (T.Fd >= 0 && T.Path == Path) return &T;
    return nullptr;
  }

  bool Any() const {
    for (const TAppendTarget& T : Targets)
      if (T.Fd >= 0) return true;
    return false;
  }

  // The name itself (not followed) is the open file, still a regular file of the same mode
  // and owner: a change of rights takes the full open, which may refuse it.
  static bool LeadsTo(const std::string& Name, const TAppendTarget& T, struct stat& St) {
    return ::lstat(Name.c_str(), &St) == 0 && S_ISREG(St.st_mode) && St.st_dev == T.St.st_dev &&
           St.st_ino == T.St.st_ino && St.st_nlink > 0 && St.st_mode == T.St.st_mode &&
           St.st_uid == T.St.st_uid && St.st_gid == T.St.st_gid;
  }

  static void Close(TAppendTarget& T) {
    ::close(T.Fd);
    T = TAppendTarget();
  }

  std::array<TAppendTarget, AppendTargetCount> Targets;
  uint64_t Clock = 0;
};

std::mutex AppendLock;

// Never destroyed, so that a line written while the program ends finds it still there; the
// descriptors are closed at exit, and a later append opens its file anew.
TAppendTargets& AppendTargets() {
  static TAppendTargets& Kept = *[] {
    auto* K = new TAppendTargets();
    std::atexit([] { CloseAppendFiles(); });
    return K;
  }();
  return Kept;
}

// Any change of the entry at P through this layer lets go of descriptors kept for it.
void ForgetAppendTargets(const fs::path& P) {
  std::lock_guard<std::mutex> Lock(AppendLock);
  AppendTargets().CloseAt(P);
}

}  // namespace

bool AppendFile(const std::string& Path, const std::string& Bytes) {
  if (Path.empty()) return false;
  std::lock_guard<std::mutex> Lock(AppendLock);
  TAppendTargets& Kept = AppendTargets();
  bool Done = false;
  const bool Ok = Kept.TryKept(Path, Bytes, Done);
  if (Done) return Ok;
  const std::string Native = ToNative(Path);
  fs::path P = Resolve(Path);
  if (P.empty()) return false;
  int Fd = ::open(P.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (Fd < 0) return false;
  struct stat St{};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || !WriteAllTo(Fd, Bytes.data(), Bytes.size())) {
    ::close(Fd);
    return false;
  }
  Kept.Keep(Path, Native, P, Fd, St);
  return true;
}

void CloseAppendFile(const std::string& Path) {
  std::lock_guard<std::mutex> Lock(AppendLock);
  AppendTargets().CloseFor(Path);
}

void CloseAppendFiles() {
  std::lock_guard<std::mutex> Lock(AppendLock);
  AppendTargets().CloseAll();
}

bool IsLink(const std::string& Path) {
  if (Path.empty()) return false;
  fs::path P = Resolve(Path);
  struct stat St{};
  return !P.empty() && ::lstat(P.c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

bool IsWithinFolder(const std::string& Path, const std::string& Folder) {
  if (Path.empty() || Folder.empty()) return false;
  std::error_code Ec;
  const fs::path F = fs::canonical(Resolve(Folder), Ec);
  if (Ec) return false;
  const fs::path P = fs::canonical(Resolve(Path), Ec);
  if (Ec) return false;
  auto FI = F.begin();
  auto PI = P.begin();
  for (; FI != F.end(); ++FI, ++PI)
    if (PI == P.end() || *FI != *PI) return false;
  return true;
}

bool DeleteFilesBelow(const std::string& Folder) {
  if (Folder.empty()) return false;
  std::string Trimmed = Folder;
  while (Trimmed.size() > 1 && (Trimmed.back() == '\\' || Trimmed.back() == '/')) Trimmed.pop_back();
  fs::path P = Resolve(Trimmed);
  if (P.empty()) return false;
  int Fd = ::open(P.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) return false;
  ForgetAppendTargets(P);
  EmptyOpenFolder(Fd, 64);
  return true;
}

bool WriteFileReplacing(const std::string& Path, const std::string& Bytes) {
  if (Path.empty()) return false;
  fs::path Target = Resolve(Path);
  if (Target.empty()) return false;
  // A fresh name beside the target: an existing "<file>.~tmp" (a stale one, or a planted
  // link) is neither reused nor written through.
  fs::path Tmp;
  int Fd = -1;
  for (int N = 0; N < 100 && Fd < 0; ++N) {
    Tmp = Target;
    Tmp += N == 0 ? std::string(".~tmp") : ".~tmp" + std::to_string(N);
    Fd = ::open(Tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0 && errno != EEXIST) return false;
  }
  if (Fd < 0) return false;
  bool Ok = WriteAllTo(Fd, Bytes.data(), Bytes.size());
  if (::close(Fd) != 0) Ok = false;
  if (Ok) {
    ForgetAppendTargets(Target);
    Ok = ::rename(Tmp.c_str(), Target.c_str()) == 0;
  }
  if (!Ok) ::unlink(Tmp.c_str());
  return Ok;
}

bool WriteNewFile(const std::string& Path, const std::string& Bytes) {
  if (Path.empty()) return false;
  const fs::path P = Resolve(Path);
  if (P.empty()) return false;
  ForgetAppendTargets(P);
  struct stat St{};
  if (::lstat(P.c_str(), &St) == 0 && (S_ISDIR(St.st_mode) || ::unlink(P.c_str()) != 0)) return false;
  const int Fd = ::open(P.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (Fd < 0) return false;
  bool Ok = WriteAllTo(Fd, Bytes.data(), Bytes.size());
  if (::close(Fd) != 0) Ok = false;
  if (!Ok) ::unlink(P.c_str());
  return Ok;
}

std::string PrivateTempFolder(const std::string& Name, std::string& Why) {
  Why.clear();
  const uid_t Me = ::geteuid();
  const std::string Native = ToNative(TempFolder()) + "/" + Name + "-" + std::to_string(Me);
  if (::mkdir(Native.c_str(), 0700) != 0 && errno != EEXIST) {
    Why = std::strerror(errno);
    return std::string();
  }
  struct stat St{};
  if (::lstat(Native.c_str(), &St) != 0)
    Why = std::strerror(errno);
  else if (S_ISLNK(St.st_mode))
    Why = "it is a link";
  else if (!S_ISDIR(St.st_mode))
    Why = "it is no folder";
  else if (St.st_uid != Me)
    Why = "it belongs to another user";
  else if (St.st_mode & (S_IWGRP | S_IWOTH))
    Why = "other users may write into it";
  return Why.empty() ? FromNative(Native) : std::string();
}

namespace {

std::string TrashRoot() {
  const char* Data = std::getenv("XDG_DATA_HOME");
  if (Data && *Data == '/') return std::string(Data) + "/Trash";
  const char* Home = std::getenv("HOME");
  if (Home && *Home) return std::string(Home) + "/.local/share/Trash";
  return std::string();
}

std::string UrlEncodePath(const std::string& S) {
  static const char* Hex = "0123456789ABCDEF";
  std::string R;
  for (unsigned char C : S) {
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
        C == '/' || C == '-' || C == '_' || C == '.' || C == '~') {
      R += static_cast<char>(C);
    } else {
      R += '%';
      R += Hex[C >> 4];
      R += Hex[C & 15];
    }
  }
  return R;
}

}  // namespace

bool MoveToTrash(const std::string& Path) {
  if (Path.empty()) return false;
  std::error_code Ec;
  fs::path Src = fs::absolute(Resolve(Path), Ec);
  if (Ec || !Exists(Src)) return false;
  std::string Root = TrashRoot();
  if (Root.empty()) return false;
  fs::path Files = fs::path(Root) / "files", Info = fs::path(Root) / "info";
  fs::create_directories(Files, Ec);
  fs::create_directories(Info, Ec);
  if (!fs::is_directory(Files) || !fs::is_directory(Info)) return false;

  // A free name in the trash, claimed by creating its info file exclusively.
  std::string Base = Src.filename().string();
  std::string Stem = Src.stem().string(), Ext = Src.extension().string();
  std::string Name;
  fs::path InfoFile;
  int Fd = -1;
  for (int N = 1; N < 10000 && Fd < 0; ++N) {
    Name = N == 1 ? Base : Stem + "." + std::to_string(N) + Ext;
    if (Exists(Files / Name)) continue;
    InfoFile = Info / (Name + ".trashinfo");
    Fd = ::open(InfoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (Fd < 0 && errno != EEXIST) return false;
  }
  if (Fd < 0) return false;
  std::time_t Now = std::time(nullptr);
  std::tm Tm{};
  localtime_r(&Now, &Tm);
  char Date[32];
  std::strftime(Date, sizeof Date, "%Y-%m-%dT%H:%M:%S", &Tm);
  std::string Text = "[Trash Info]\nPath=" + UrlEncodePath(Src.string()) + "\nDeletionDate=" + Date + "\n";
  bool Written = ::write(Fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
  ::close(Fd);
  if (Written && MovePath(FromNative(Src.string()), FromNative((Files / Name).string()))) return true;
  fs::remove(InfoFile, Ec);
  return false;
}

std::string TempFolder() {
  const char* T = std::getenv("TMPDIR");
  std::string R = (T && *T) ? T : "/tmp";
  while (R.size() > 1 && R.back() == '/') R.pop_back();
  return FromNative(R);
}

std::string CurrentFolder() {
  std::error_code Ec;
  return FromNative(fs::current_path(Ec).string());
}

std::string AbsolutePath(const std::string& Path) {
  std::error_code Ec;
  return FromNative(fs::absolute(fs::path(ToNative(Path)), Ec).lexically_normal().string());
}

}  // namespace Plat
