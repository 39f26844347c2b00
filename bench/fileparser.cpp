// The text data-file reader on a generated file of about 100 MB of "Key = Value" lines and
// records (a fifth of them naming aliases): loading it through PreLoad with alias expansion,
// beside a plain read of the same bytes in the same run, and one GetValue scan over every
// line. Prints the speed of the load as a fraction of the plain read's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/gen/fileparser_gen.h"
#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "core/ZuProcFiles.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

constexpr uint64_t TargetBytes = 100ull * 1024 * 1024;

TFileParserBenchData Data;
std::map<std::string, double> MeanMs;

// Times the body of each iteration (after an untimed Setup) and keeps the mean under Name.
template <class S, class F>
void Timed(benchmark::State& State, const std::string& Name, S Setup, F Body) {
  double TotalMs = 0;
  int64_t Runs = 0;
  for (auto _ : State) {
    State.PauseTiming();
    Setup();
    State.ResumeTiming();
    auto T0 = std::chrono::steady_clock::now();
    Body();
    TotalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    ++Runs;
  }
  State.SetBytesProcessed(static_cast<int64_t>(Data.Bytes) * Runs);
  if (Runs > 0) MeanMs[Name] = TotalMs / static_cast<double>(Runs);
}

template <class F>
void Timed(benchmark::State& State, const std::string& Name, F Body) {
  Timed(State, Name, [] {}, Body);
}

// The plain read: the file's bytes into one buffer of its size.
void BM_PlainRead(benchmark::State& State) {
  std::string Native = Plat::Resolve(Data.DataFile).string();
  Timed(State, "read", [&] {
    std::FILE* F = std::fopen(Native.c_str(), "rb");
    if (!F) std::abort();
    std::fseek(F, 0, SEEK_END);
    long Size = std::ftell(F);
    std::fseek(F, 0, SEEK_SET);
    std::string Buf(static_cast<size_t>(Size), '\0');
    size_t Got = std::fread(Buf.data(), 1, Buf.size(), F);
    std::fclose(F);
    benchmark::DoNotOptimize(Got);
    benchmark::DoNotOptimize(Buf.data());
  });
}
BENCHMARK(BM_PlainRead)->Iterations(5)->Unit(benchmark::kMillisecond);

// The platform's whole-file read, which PreLoad uses.
void BM_PlatReadFile(benchmark::State& State) {
  std::string Buf;
  Timed(State, "platread", [&] {
    if (!Plat::ReadFile(Data.DataFile, Buf)) std::abort();
    benchmark::DoNotOptimize(Buf.data());
  });
}
BENCHMARK(BM_PlatReadFile)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PreLoad(benchmark::State& State) {
  TFileParser::ForceReload = true;
  Timed(State, "load", [&] {
    if (!TFileParser::PreLoad(Data.DataFile)) std::abort();
    benchmark::DoNotOptimize(TFileParser::GetLines().Count());
  });
  TFileParser::ForceReload = false;
  State.counters["lines"] = static_cast<double>(TFileParser::GetLines().Count());
  State.counters["alias_lines"] = static_cast<double>(Data.AliasLines);
}
BENCHMARK(BM_PreLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same load into an emptied cache: every line string is allocated anew.
void BM_PreLoadIntoEmptyCache(benchmark::State& State) {
  TFileParser::ForceReload = true;
  Timed(State, "coldload", [] { TFileParser::GetLines().Clear(); }, [&] {
    if (!TFileParser::PreLoad(Data.DataFile)) std::abort();
    benchmark::DoNotOptimize(TFileParser::GetLines().Count());
  });
  TFileParser::ForceReload = false;
}
BENCHMARK(BM_PreLoadIntoEmptyCache)->Iterations(3)->Unit(benchmark::kMillisecond);

// One lookup of a key that only the last line holds: every line is scanned.
void BM_GetValueScan(benchmark::State& State) {
  TFileParser::PreLoad(Data.DataFile);
  std::string V;
  Timed(State, "scan", [&] {
    V = TFileParser::GetValue(Data.DataFile, Data.LastKey, "", true);
    benchmark::DoNotOptimize(V.data());
  });
  if (V != "end") State.SkipWithError("the last key was not found");
}
BENCHMARK(BM_GetValueScan)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string Folder =
      Plat::TempFolder() + "\\qor_bench_fileparser_" + std::to_string(::getpid());
  SetLogFileName(0, Folder + "\\log.txt");
  if (!GenerateFileParserData(Folder, TargetBytes, 20240611u, Data)) {
    std::fprintf(stderr, "cannot write the generated files in %s\n", Folder.c_str());
    DeleteFolderTree(Folder);
    return 1;
  }
  TFileParser::MakeAliases(Data.AliasFolder, TFileParser::AliasIndicator);
  std::printf("generated %.1f MB, %lld lines, %lld naming aliases, %d aliases\n",
              static_cast<double>(Data.Bytes) / 1048576.0, static_cast<long long>(Data.Lines),
              static_cast<long long>(Data.AliasLines), TFileParser::AliasCount());

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (MeanMs["load"] > 0 && MeanMs["coldload"] > 0)
    std::printf("PreLoad with alias expansion runs at %.2f of the plain read's speed, %.2f "
                "into an emptied cache (read %.1f ms, load %.1f ms, load into an emptied "
                "cache %.1f ms, GetValue scan %.1f ms)\n",
                MeanMs["read"] / MeanMs["load"], MeanMs["read"] / MeanMs["coldload"],
                MeanMs["read"], MeanMs["load"], MeanMs["coldload"], MeanMs["scan"]);
  TFileParser::GetLines().Clear();
  DeleteFolderTree(Folder);
  return 0;
}
