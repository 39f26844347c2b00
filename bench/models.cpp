// Loading 5,000 generated model files from the files and from the model cache written by the
// file load, in interleaved rounds; both must give the same models. The staleness check that
// a cached load makes first is timed against a stat of every model file.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchHarness.h"
#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/UModelCache.h"
#include "platform/UFileSystem.h"

namespace {

constexpr int32_t ModelCount = 5000;
constexpr int32_t AbilityCount = 20;


std::string RootFolder;
std::string Root() { return RootFolder; }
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

// Loads the models as a start of the program does; answers a digest of what was loaded.
std::string LoadOnce(bool FromCache, bool& Cached) {
  // A fresh parser cache, as at a start of the program.
  TFileParser::ForceReload = true;
  TFileParser::PreLoad(ModelsDir() + "\\m0.mdl");
  TFileParser::ForceReload = false;
  sysCachedModels = FromCache;
  TModels M(ModelsDir());
  Cached = M.LoadedFromCache;
  std::string D = std::to_string(M.Count());
  for (int32_t I = 0; I < M.Count(); ++I) {
    const TModel* X = M.TObjectList<TModel>::Get(I);
    D += "|" + std::to_string(X->UID) + X->Name + std::to_string(X->Hits) +
         std::to_string(X->OffFire) + std::to_string(X->Abilities.Count()) +
         std::to_string(X->CustomNames.Count());
  }
  return D;
}

// The floor of a staleness check by names, sizes and times: one stat of every model file.
int64_t StatAll() {
  int64_t Sum = 0;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Plat::Resolve(ModelsDir())))
    if (E.is_regular_file()) Sum += static_cast<int64_t>(E.file_size());
  return Sum;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  bench::TScratch Scratch("models");
  RootFolder = Scratch.Folder();
  // Reports of the loaders go to a file of the scratch folder; nothing may stop the run.
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  Generate();
  // Files written in the last seconds count by their bytes too: date them back, as the
  // files of an installed module are.
  const auto Past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& E : std::filesystem::recursive_directory_iterator(Scratch.Path()))
    if (E.is_regular_file()) std::filesystem::last_write_time(E.path(), Past);
  ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(Root() + "\\Abilities"));
  std::printf("models: %d model files, from the files / from the cache, %d rounds\n", ModelCount,
              Rounds);
  // The first start with the option on reads the files and writes the cache.
  bool Cached = false;
  LoadOnce(true, Cached);
  std::string FromFiles, FromCache;
  bench::TComparison C = bench::Compare(
      Rounds, [&] { FromFiles = LoadOnce(false, Cached); },
      [&] {
        FromCache = LoadOnce(true, Cached);
        bench::Check(Cached, "the cache was not used");
      });
  bench::Check(FromFiles == FromCache, "models from the files and from the cache");
  bench::Print("5000 models: files / cache", "files", "cache", C);
  std::string Fingerprint;
  int64_t Bytes = 0;
  bench::TComparison F = bench::Compare(
      Rounds, [&] { Fingerprint = ModelCacheFingerprint(ModelsDir()); }, [&] { Bytes = StatAll(); });
  bench::Check(!Fingerprint.empty() && Bytes > 0, "staleness check");
  bench::Print("staleness check / stat of every file", "check", "stat", F);
  FreeAbiDefs();
  TFileParser::GetLines().Clear();
  return 0;
}
