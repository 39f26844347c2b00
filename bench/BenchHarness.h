// What every benchmark program here shares: two sides of a comparison run interleaved over
// several rounds in one process (so that a change of machine load hits both alike), the
// median of the per-round ratios with its minimum and maximum, process CPU time beside the
// wall time, the load average, and a scratch folder of this process removed at the end.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

inline double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_nsec) / 1e6;
}

// Keeps the compiler from dropping a value whose computation is measured, or from keeping
// memory writes in registers across the measured loop.
template <class T>
inline void DoNotOptimize(T&& Value) {
  asm volatile("" : : "g"(&Value) : "memory");
}
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

// "/proc/loadavg" as it reads (1, 5 and 15 minutes).
inline std::string LoadAverage() {
  std::ifstream F("/proc/loadavg");
  std::string A, B, C;
  F >> A >> B >> C;
  return A + " " + B + " " + C;
}

struct TTiming {
  double Wall = 0, Cpu = 0;
};

inline TTiming Time(const std::function<void()>& Work) {
  const double W0 = WallMs(), C0 = CpuMs();
  Work();
  return {WallMs() - W0, CpuMs() - C0};
}

inline double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const size_t N = V.size();
  return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

struct TComparison {
  std::vector<TTiming> A, B;
  std::vector<double> Ratios;  // A / B (wall), one per round
  double MedianRatio() const { return Median(Ratios); }
  double MinRatio() const { return Ratios.empty() ? 0 : *std::min_element(Ratios.begin(), Ratios.end()); }
  double MaxRatio() const { return Ratios.empty() ? 0 : *std::max_element(Ratios.begin(), Ratios.end()); }
  double MedianWall(bool OfA) const {
    std::vector<double> V;
    for (const TTiming& T : OfA ? A : B) V.push_back(T.Wall);
    return Median(V);
  }
  double MedianCpu(bool OfA) const {
    std::vector<double> V;
    for (const TTiming& T : OfA ? A : B) V.push_back(T.Cpu);
    return Median(V);
  }
};

// Rounds of A and B; the side that runs first alternates from round to round.
inline TComparison Compare(int Rounds, const std::function<void()>& A,
                           const std::function<void()>& B) {
  TComparison R;
  for (int I = 0; I < Rounds; ++I) {
    TTiming TA, TB;
    if (I % 2 == 0) {
      TA = Time(A);
      TB = Time(B);
    } else {
      TB = Time(B);
      TA = Time(A);
    }
    R.A.push_back(TA);
    R.B.push_back(TB);
    R.Ratios.push_back(TB.Wall > 0 ? TA.Wall / TB.Wall : 0);
  }
  return R;
}

// One line: the label, both medians (wall, and CPU when asked), the ratio's median, min and
// max over the rounds, and the load average.
inline void Print(const std::string& Label, const std::string& NameA, const std::string& NameB,
                  const TComparison& C, bool WithCpu = false) {
  std::printf("%-44s %s %9.2f ms", Label.c_str(), NameA.c_str(), C.MedianWall(true));
  if (WithCpu) std::printf(" (cpu %.2f)", C.MedianCpu(true));
  std::printf("  %s %9.2f ms", NameB.c_str(), C.MedianWall(false));
  if (WithCpu) std::printf(" (cpu %.2f)", C.MedianCpu(false));
  std::printf("  ratio median %.3f min %.3f max %.3f  rounds %zu  load %s\n", C.MedianRatio(),
              C.MinRatio(), C.MaxRatio(), C.Ratios.size(), LoadAverage().c_str());
  std::fflush(stdout);
}

// Both sides must give the same answers; a difference ends the program.
inline void Check(bool Same, const std::string& What) {
  if (Same) return;
  std::fprintf(stderr, "answers differ: %s\n", What.c_str());
  std::exit(2);
}

// A scratch folder of this process ("<system temp>/qor_bench_<name>_<pid>"), created fresh
// and removed with everything in it when the program ends (links inside are removed, never
// followed).
class TScratch {
public:
  explicit TScratch(const std::string& Name) {
    std::error_code Ec;
    FPath = std::filesystem::temp_directory_path(Ec) /
            ("qor_bench_" + Name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(FPath, Ec);
    if (!std::filesystem::create_directory(FPath, Ec)) {
      std::fprintf(stderr, "cannot create %s\n", FPath.c_str());
      std::exit(1);
    }
    // A run ended by exit() (a failed check) removes the folder too.
    Registered() = FPath;
    std::atexit([] {
      std::error_code E;
      if (!Registered().empty()) std::filesystem::remove_all(Registered(), E);
    });
  }
  ~TScratch() {
    std::error_code Ec;
    std::filesystem::remove_all(FPath, Ec);
    Registered().clear();
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  // The folder as the program's paths write it (backslashes).
  std::string Folder() const {
    std::string S = FPath.string();
    std::replace(S.begin(), S.end(), '/', '\\');
    return S;
  }
  const std::filesystem::path& Path() const { return FPath; }

private:
  static std::filesystem::path& Registered() {
    static std::filesystem::path P;
    return P;
  }
  std::filesystem::path FPath;
};

// The word after "Name" among the arguments; nullptr when Name is not given with one.
inline const char* ArgValue(int argc, char** argv, const char* Name) {
  for (int I = 1; I + 1 < argc; ++I)
    if (std::strcmp(argv[I], Name) == 0) return argv[I + 1];
  return nullptr;
}

inline int RoundsFromArgs(int argc, char** argv, int Default) {
  const char* V = ArgValue(argc, argv, "--rounds");
  return V ? std::max(1, std::atoi(V)) : Default;
}

// "--only N": run the size N alone (0: every size).
inline int OnlyFromArgs(int argc, char** argv) {
  const char* V = ArgValue(argc, argv, "--only");
  return V ? std::atoi(V) : 0;
}

}  // namespace bench
