/*
 * Answers questions about the machine and the running process on Linux: folders, user, memory,
 * system name and time, taken from the environment, C library calls and files under /proc and
 * /etc. The folder functions look at an override first, and the clocks at a replaceable source;
 * both are kept in statics that the setters fill. FastCounter turns processor cycles into the same
 * nanoseconds PerformanceCounter gives and falls back on it when the cycle counter can't be used.
 * The scale for this is measured once, from a pair of readings taken at program start.
 */
#include "platform/USystem.h"

#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif
// Under the address sanitizer the allocator is the sanitizer's own.
#if defined(__SANITIZE_ADDRESS__)
#define QOR_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_HEAP_SANITIZED 1
#endif
#endif
#include <pwd.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/UFileSystem.h"

namespace Plat {

namespace {

// Built at its first use, as are the three holders below, so a call made during another file's
// static initialisation finds it constructed.
std::string& ExeFolderOverride() {
  static std::string S;
  return S;
}

std::string& DocumentsOverride() {
  static std::string S;
  return S;
}

std::function<int64_t()>& CounterSource() {
  static std::function<int64_t()> F;
  return F;
}

std::function<uint32_t()>& TickSource() {
  static std::function<uint32_t()> F;
  return F;
}

// The last character is kept whatever it is, so the root survives: "/a//" becomes "/a", and "//"
// becomes "/".
std::string StripTrailingSeps(std::string S) {
  while (S.size() > 1 && (S.back() == '\\' || S.back() == '/')) S.pop_back();
  return S;
}

std::string HomeFolder() {
  const char* H = std::getenv("HOME");
  // An empty HOME counts as unset, and the password database is asked instead.
  if (H && *H) return H;
  if (passwd* Pw = getpwuid(getuid()); Pw && Pw->pw_dir && *Pw->pw_dir) return Pw->pw_dir;
  return std::string();
}

// The documents entry of the XDG user-dirs file, with $HOME expanded; '' when absent.
std::string UserDirsDocuments(const std::string& Home) {
  const char* Cfg = std::getenv("XDG_CONFIG_HOME");
  std::string File = (Cfg && *Cfg) ? std::string(Cfg) + "/user-dirs.dirs" : Home + "/.config/user-dirs.dirs";
  std::vector<std::string> Lines;
  if (!ReadLines(FromNative(File), Lines)) return std::string();
  const std::string Key = "XDG_DOCUMENTS_DIR=";
  for (const std::string& L : Lines) {
    if (L.compare(0, Key.size(), Key) != 0) continue;
    std::string V = L.substr(Key.size());
    if (V.size() >= 2 && V.front() == '"' && V.back() == '"') V = V.substr(1, V.size() - 2);
    // With the home folder /home/u, "$HOME/Docs" becomes "/home/u/Docs".
    if (V.compare(0, 5, "$HOME") == 0) V = Home + V.substr(5);
    // The first entry decides. A value that is not an absolute path gives '', and DocumentsFolder
    // then uses its default.
    return V.empty() || V.front() != '/' ? std::string() : V;
  }
  return std::string();
}

int64_t PageSize() {
  long P = sysconf(_SC_PAGESIZE);
  return P > 0 ? P : 4096;
}

// Fields of /proc/self/statm in pages: total program size and resident set.
bool ReadStatm(int64_t& Size, int64_t& Resident) {
  std::string Text;
  if (!ReadFile("/proc/self/statm", Text)) return false;
  long long S = 0, R = 0;
  // Both numbers must be read before either output is written, so a failure leaves the caller's
  // values alone.
  if (std::sscanf(Text.c_str(), "%lld %lld", &S, &R) != 2) return false;
  Size = S;
  Resident = R;
  return true;
}

}  // namespace

std::string ExecutableFolder() {
  if (!ExeFolderOverride().empty()) return ExeFolderOverride();
  char Buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
  if (N <= 0) return FromNative(StripTrailingSeps(CurrentFolder()));
  std::string Exe(Buf, static_cast<size_t>(N));
  size_t Slash = Exe.rfind('/');
  std::string Folder = Slash == std::string::npos ? std::string(".") : Exe.substr(0, Slash);
  // A program lying directly in the root has its only slash at 0, which leaves an empty folder
  // name.
  if (Folder.empty()) Folder = "/";
  return FromNative(Folder);
}

// Trailing separators are dropped and the rest is returned as given. An empty folder switches the
// override off.
void SetExecutableFolder(const std::string& Folder) { ExeFolderOverride() = StripTrailingSeps(Folder); }

// The first answer wins: the override, an absolute XDG_DOCUMENTS_DIR, the user-dirs entry, then
// Documents in the home folder. Without a home folder the result is empty.
std::string DocumentsFolder() {
  if (!DocumentsOverride().empty()) return DocumentsOverride();
  const char* Env = std::getenv("XDG_DOCUMENTS_DIR");
  if (Env && *Env == '/') return FromNative(StripTrailingSeps(Env));
  std::string Home = HomeFolder();
  if (Home.empty()) return std::string();
  std::string Dirs = UserDirsDocuments(Home);
  if (!Dirs.empty()) return FromNative(StripTrailingSeps(Dirs));
  return FromNative(StripTrailingSeps(Home) + "/Documents");
}

void SetDocumentsFolder(const std::string& Folder) { DocumentsOverride() = StripTrailingSeps(Folder); }

std::string UserName() {
  // Asks for the effective user, whose rights the process runs with; USER is the fallback when
  // there is no entry.
  if (passwd* Pw = getpwuid(geteuid()); Pw && Pw->pw_name) return Pw->pw_name;
  const char* U = std::getenv("USER");
  return U ? U : "";
}

std::string ComputerName() {
  // Zeroed and passed one byte short, so the name ends in a zero even if it fills the buffer.
  char Buf[256] = {};
  if (gethostname(Buf, sizeof Buf - 1) != 0) return std::string();
  return Buf;
}

int64_t ProcessMemory() {
  int64_t Size = 0, Resident = 0;
  if (!ReadStatm(Size, Resident)) return -1;
  // The resident set is counted in pages: 2560 pages of 4096 bytes are 10485760 bytes. An
  // unreadable statm gives -1, which can't be taken for a size.
  return Resident * PageSize();
}

bool MemoryStatus(TMemoryStatus& Status) {
  Status = TMemoryStatus();
  struct sysinfo Si {};
  if (sysinfo(&Si) != 0) return false;
  // sysinfo counts memory in units of mem_unit bytes; a unit of 0 is taken as single bytes.
  uint64_t Unit = Si.mem_unit ? Si.mem_unit : 1;
  Status.TotalPhys = static_cast<uint64_t>(Si.totalram) * Unit;
  Status.AvailPhys = static_cast<uint64_t>(Si.freeram + Si.bufferram) * Unit;
  // Available memory counts the page cache too, as the kernel estimates it.
  std::vector<std::string> Lines;
  if (ReadLines("/proc/meminfo", Lines)) {
    for (const std::string& L : Lines) {
      unsigned long long Kb = 0;
      if (std::sscanf(L.c_str(), "MemAvailable: %llu kB", &Kb) == 1) Status.AvailPhys = Kb * 1024ull;
    }
  }
  Status.TotalPageFile = Status.TotalPhys + static_cast<uint64_t>(Si.totalswap) * Unit;
  Status.AvailPageFile = Status.AvailPhys + static_cast<uint64_t>(Si.freeswap) * Unit;
  // With 16 GiB in all and 4 GiB available, 400 / 16 = 25 and the load is 75. The division drops
  // the fraction of the available share, so the load is rounded up.
  if (Status.TotalPhys > 0)
    Status.MemoryLoad = static_cast<uint32_t>(100 - (Status.AvailPhys * 100) / Status.TotalPhys);
  rlimit Rl{};
  uint64_t Space = 1ull << 47;  // user address space of a 64-bit process
  // A limit set on the process's address space replaces the general bound when it is lower.
  if (getrlimit(RLIMIT_AS, &Rl) == 0 && Rl.rlim_cur != RLIM_INFINITY && Rl.rlim_cur < Space)
    Space = Rl.rlim_cur;
  Status.TotalVirtual = Space;
  int64_t Size = 0, Resident = 0;
  uint64_t Used = ReadStatm(Size, Resident) ? static_cast<uint64_t>(Size * PageSize()) : 0;
  Status.AvailVirtual = Used < Space ? Space - Used : 0;
  return true;
}

std::string OsName() {
  std::vector<std::string> Lines;
  if (ReadLines("/etc/os-release", Lines)) {
    for (const std::string& L : Lines) {
      if (L.compare(0, 12, "PRETTY_NAME=") != 0) continue;
      std::string V = L.substr(12);
      // Quotes are removed only as a matching pair, and the length test keeps a lone quote from
      // counting as both ends.
      if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front())
        V = V.substr(1, V.size() - 2);
      return V;
    }
  }
  utsname U{};
  return uname(&U) == 0 ? std::string(U.sysname) : std::string();
}

std::string OsVersion() {
  utsname U{};
  // This is the kernel's release, not the version of the distribution OsName reports.
  return uname(&U) == 0 ? std::string(U.release) : std::string();
}

int64_t PerformanceCounter() {
  if (CounterSource()) return CounterSource()();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The counter is in nanoseconds, so a replaced source has to count in them too for times worked
// out with this to hold.
int64_t PerformanceFrequency() { return 1000000000; }

// ---- The cheaper counter: the time-stamp counter scaled to the steady clock's nanoseconds ----

namespace {

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#if defined(__x86_64__)
bool CyclesUsable() {
  // The invariant time-stamp counter: a constant rate in every power state.
  unsigned A = 0, B = 0, C = 0, D = 0;
  // The first query gives the highest extended leaf; leaf 0x80000007, whose bit 8 of EDX marks the
  // invariant counter, is asked for only if it exists.
  if (!__get_cpuid(0x80000000u, &A, &B, &C, &D) || A < 0x80000007u) return false;
  if (!__get_cpuid(0x80000007u, &A, &B, &C, &D)) return false;
  return (D & (1u << 8)) != 0;
}

struct TCyclePair {
  uint64_t Cycles;
  int64_t Ns;
};

// A reading of both clocks taken close together: of a few tries, the one with the least time
// between its two cycle readings, the cycles taken halfway.
TCyclePair ReadPair() {
  TCyclePair Best{0, 0};
  uint64_t BestGap = UINT64_MAX;
  for (int I = 0; I < 5; ++I) {
    const uint64_t C0 = __rdtsc();
    const int64_t Ns = SteadyNs();
    const uint64_t C1 = __rdtsc();
    // A second reading below the first is passed over, because the unsigned difference would wrap
    // to a huge gap.
    if (C1 >= C0 && C1 - C0 < BestGap) {
      BestGap = C1 - C0;
      // Readings of 1000 and 1060 give 1030, at most 30 cycles away from the moment the steady
      // clock was read.
      Best = {C0 + (C1 - C0) / 2, Ns};
    }
  }
  return Best;
}

// Taken when the program starts, so that the scale is usually measured over a long span
// without waiting.
const TCyclePair ProgramStartPair = ReadPair();

struct TCycleScale {
  bool Usable = false;
  uint64_t Cycles0 = 0;
  int64_t Ns0 = 0;
  // At 4 GHz a cycle lasts 0.25 ns, stored as 1073741824; 12000 cycles times that, shifted right
  // by 32, are 3000 ns.
  uint64_t NsPerCycle32 = 0;  // nanoseconds per cycle, times 2^32
};

TCycleScale MeasureScale() {
  TCycleScale S;
  if (!CyclesUsable()) return S;
  constexpr int64_t SpanNs = 2000000;  // 2 ms: a reading error of 50 ns is 25 parts per million
  TCyclePair A = ProgramStartPair;
  if (A.Cycles == 0) A = ReadPair();
  // Spins until the span since the program's start is long enough; a first call later than 2 ms
  // after it doesn't wait.
  while (SteadyNs() - A.Ns < SpanNs) {
  }
  const TCyclePair B = ReadPair();
  // Returning here leaves Usable false, which sends FastCounter to the steady clock.
  if (B.Cycles <= A.Cycles || B.Ns <= A.Ns) return S;
  const long double PerCycle =
      static_cast<long double>(B.Ns - A.Ns) / static_cast<long double>(B.Cycles - A.Cycles);
  // 50 MHz to 20 GHz; anything else is no clock to trust.
  if (!(PerCycle > 0.05L && PerCycle < 20.0L)) return S;
  S.NsPerCycle32 = static_cast<uint64_t>(PerCycle * 4294967296.0L);
  S.Cycles0 = B.Cycles;
  S.Ns0 = B.Ns;
  S.Usable = true;
  return S;
}

const TCycleScale& CycleScale() {
  static const TCycleScale S = MeasureScale();
  return S;
}
#endif

}  // namespace

int64_t FastCounter() {
#if defined(__x86_64__)
  const TCycleScale& S = CycleScale();
  if (S.Usable && !CounterSource()) {
    // The product needs 128 bits: at 4 GHz it would outgrow 64 bits after about 4.3 seconds.
    const uint64_t C = __rdtsc();
    // Readings before the scale was measured (another core a little behind) count back.
    if (C >= S.Cycles0)
      return S.Ns0 + static_cast<int64_t>((static_cast<unsigned __int128>(C - S.Cycles0) *
                                           S.NsPerCycle32) >> 32);
    return S.Ns0 - static_cast<int64_t>((static_cast<unsigned __int128>(S.Cycles0 - C) *
                                         S.NsPerCycle32) >> 32);
  }
#endif
  return PerformanceCounter();
}

uint32_t TickCount() {
  if (TickSource()) return TickSource()();
  auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  // Keeps the low 32 bits, so the count wraps after about 49.7 days. Unsigned differences stay
  // right across the wrap: 5 - 4294967290 gives 11.
  return static_cast<uint32_t>(static_cast<uint64_t>(Ms));
}

// An empty function brings the real clock back, here and in SetTickSource.
void SetCounterSource(std::function<int64_t()> Source) { CounterSource() = std::move(Source); }
void SetTickSource(std::function<uint32_t()> Source) { TickSource() = std::move(Source); }

void SleepMs(uint32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

bool KeepFreedHeap() {
#if defined(__GLIBC__) && !defined(QOR_HEAP_SANITIZED)
  // Setting either fixes both limits, no longer adapted to what is freed.
  constexpr int MapFrom = 32 << 20, TrimFrom = 64 << 20;
  // Requests below 32 MiB are then served from the heap instead of their own mappings, and free
  // memory at its top is given back only beyond 64 MiB. mallopt answers 1 on success, and true
  // means both limits were taken.
  return mallopt(M_MMAP_THRESHOLD, MapFrom) == 1 && mallopt(M_TRIM_THRESHOLD, TrimFrom) == 1;
#else
  return false;
#endif
}

}  // namespace Plat
