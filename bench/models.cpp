// Loading 5,000 generated model files, once from the files and once from the model cache
// written by the file load; prints both times and their ratio. The fingerprint that a cached
// load checks first is timed alone too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/UModelCache.h"
#include "database/UModuleData.h"
#include "platform/UFileSystem.h"

namespace {

constexpr int32_t ModelCount = 5000;
constexpr int32_t AbilityCount = 20;

double FilesMs = 0;
double CacheMs = 0;

std::string Root() { return Plat::TempFolder() + "\\qor_bench_models"; }
std::string ModelsDir() { return Root() + "\\Models"; }

void WriteFile(const std::string& Path, const std::string& Body) {
  std::ofstream F(Plat::Resolve(Path), std::ios::binary | std::ios::trunc);
  F << Body;
}

// Abilities 0..19 and 5,000 models: every tenth one a national variant built on the model
// before it, the others complete files of some 60 keys with abilities and custom names.
void Generate() {
  Plat::ForceFolders(Root() + "\\Abilities");
  Plat::ForceFolders(ModelsDir());
  for (int32_t A = 0; A < AbilityCount; ++A)
    WriteFile(Root() + "\\Abilities\\a" + std::to_string(A) + ".abi",
              "UID = " + std::to_string(A) + "\nKind = " + std::to_string(A % 12) +
                  "\nName = Ability " + std::to_string(A) + "\nLevel = 2\nMaxUse = 1\n");
  const int32_t Families[] = {0, 22, 23, 32, 42, 52, 62, 64, 72, 75, 92, 93, 95, 112, 113};
  for (int32_t U = 0; U < ModelCount; ++U) {
    std::string B = "// generated model\nUID = " + std::to_string(U) + "\n";
    if (U % 10 == 9) {
      B += "TemplateUID = " + std::to_string(U - 1) + "\nName = Variant & Co " +
           std::to_string(U) + "\nNationTag = N" + std::to_string(U % 4) + "\nOffFire = " +
           std::to_string(3 + U % 5) + "\n";
    } else {
      int32_t F = Families[U % (sizeof Families / sizeof Families[0])];
      B += "Name = Model " + std::to_string(U) + "\nShortName = M" + std::to_string(U) +
           "\nText = A generated element | number " + std::to_string(U) + " & more\n";
      B += "Family = " + std::to_string(F) + "\n";
      const char* Ints[] = {"OffFire", "DefFire", "Initiative", "Range", "ROF", "Protection",
                            "TQ", "Assault", "Police", "Patrol", "Evasion", "Hits", "MenPerHit",
                            "GunsPerHit", "HorsesPerHit", "Cohesion", "CohMove", "AtrMove",
                            "DmgDone", "AsltDmgDone", "CohDone", "AsltCohDone", "Move Type",
                            "Move Ratio", "DetectLand", "DetectSea", "HideValue", "Weight",
                            "SupplyUsage", "AmmoUsage", "SupplyStore", "AmmoStore", "SupHitPen",
                            "SupMovePen", "SupCbtPen", "Money", "Steel", "Conscript", "Day",
                            "Supply", "Ammo"};
      int32_t K = 0;
      for (const char* Key : Ints) B += std::string(Key) + " = " + std::to_string(1 + (U + K++) % 9) + "\n";
      B += "IsSupport = " + std::to_string(U % 3 == 0) + "\nShareSupply = 1\n";
      if (F == 0) B += "LeaderRank = 2\nLandLeader = 1\nStrategic = 3\nOffensive = 2\nDefensive = 4\n";
      B += "ImageID = Img_" + std::to_string(U) + ".png\nPortrait = P_Img_" + std::to_string(U) +
           ".png\nAttributes = *Gen*\nColor = 10|20|30|255\n";
      B += "Ability0 = " + std::to_string(U % AbilityCount) + "\nAbility1 = " +
           std::to_string((U + 7) % AbilityCount) + " |3|1|2\n";
      B += "CustomNames = Bold|Brave|Swift\n";
    }
    WriteFile(ModelsDir() + "\\m" + std::to_string(U) + ".mdl", B);
  }
}

double LoadOnce(bool FromCache, int32_t& Count, bool& Cached) {
  // A fresh parser cache, as at a start of the program.
  TFileParser::ForceReload = true;
  TFileParser::PreLoad(ModelsDir() + "\\m0.mdl");
  TFileParser::ForceReload = false;
  sysCachedModels = FromCache;
  auto T0 = std::chrono::steady_clock::now();
  TModels M(ModelsDir());
  double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
  Count = M.Count();
  Cached = M.LoadedFromCache;
  return Ms;
}

void BM_ModelsFromFiles(benchmark::State& State) {
  double Total = 0;
  int64_t Runs = 0;
  int32_t Count = 0;
  bool Cached = false;
  for (auto _ : State) {
    Total += LoadOnce(false, Count, Cached);
    ++Runs;
  }
  State.counters["models"] = Count;
  FilesMs = Total / static_cast<double>(Runs);
}
BENCHMARK(BM_ModelsFromFiles)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ModelsFromCache(benchmark::State& State) {
  // The first start with the option on reads the files and writes the cache.
  Plat::DeleteFile(ModelCacheFileName(ModelsDir()));
  int32_t Count = 0;
  bool Cached = false;
  LoadOnce(true, Count, Cached);
  double Total = 0;
  int64_t Runs = 0;
  for (auto _ : State) {
    Total += LoadOnce(true, Count, Cached);
    ++Runs;
    if (!Cached) State.SkipWithError("the cache was not used");
  }
  State.counters["models"] = Count;
  CacheMs = Total / static_cast<double>(Runs);
}
BENCHMARK(BM_ModelsFromCache)->Iterations(3)->Unit(benchmark::kMillisecond);

// The staleness check alone: the fingerprint of the model files that every cached start
// computes before it trusts the cache.
void BM_ModelCacheFingerprint(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(ModelCacheFingerprint(ModelsDir()));
}
BENCHMARK(BM_ModelCacheFingerprint)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Reports of the loaders go to a file of the temporary folder; nothing may stop the run.
  SetLogFileName(0, Plat::TempFolder() + "\\qor_bench_models_log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  Generate();
  ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(Root() + "\\Abilities"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeAbiDefs();
  TFileParser::GetLines().Clear();
  DeleteFolderTree(Root());
  if (FilesMs > 0 && CacheMs > 0)
    std::printf("models: %d files %.1f ms, cache %.1f ms, ratio files/cache %.1f\n", ModelCount,
                FilesMs, CacheMs, FilesMs / CacheMs);
  return 0;
}
