// Loading the map (region files and sea lanes) of generated worlds of 2,000 and 8,000
// regions; prints the ratio of the two load times, which stays near 4 while the load grows
// linearly.
//
// "bench_maploading --write-sample <module folder>" writes the shipped sample world instead
// (see scripts/gen-sample-world.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/gen/worldgen.h"
#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "database/UMap.h"
#include "platform/UFileSystem.h"

namespace {

std::map<int64_t, double> MeanMs;

std::string World(int32_t Regions) {
  static std::map<int32_t, std::string> Made;
  auto It = Made.find(Regions);
  if (It != Made.end()) return It->second;
  std::string Folder = Plat::TempFolder() + "\\qor_bench_world_" + std::to_string(Regions);
  std::string Error;
  if (!GenerateWorld(Folder, LargeWorldParams(Regions), Error)) {
    std::fprintf(stderr, "world generation failed: %s\n", Error.c_str());
    std::exit(1);
  }
  Made[Regions] = Folder;
  return Folder;
}

void BM_MapLoad(benchmark::State& State) {
  std::string Folder = World(static_cast<int32_t>(State.range(0)));
  int64_t Count = 0;
  double TotalMs = 0;
  int64_t Runs = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    TMap M(Folder + "\\GameData\\Regions", Folder + "\\GameData\\Map.ini");
    Count = M.Count();
    benchmark::DoNotOptimize(Count);
    TotalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    ++Runs;
  }
  State.counters["regions"] = static_cast<double>(Count);
  if (Runs > 0) MeanMs[State.range(0)] = TotalMs / static_cast<double>(Runs);
}
BENCHMARK(BM_MapLoad)->Arg(2000)->Arg(8000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-sample") == 0) {
    std::string Error;
    if (!GenerateWorld(argv[2], SampleWorldParams(), Error)) {
      std::fprintf(stderr, "%s\n", Error.c_str());
      return 1;
    }
    return 0;
  }
  // Reports of the loader go to a file of the temporary folder; nothing may stop the run.
  SetLogFileName(0, Plat::TempFolder() + "\\qor_bench_maploading_log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (MeanMs.count(2000) && MeanMs.count(8000) && MeanMs[2000] > 0)
    std::printf("map load: 2000 regions %.1f ms, 8000 regions %.1f ms, ratio %.2f (linear: 4)\n",
                MeanMs[2000], MeanMs[8000], MeanMs[8000] / MeanMs[2000]);
  return 0;
}
