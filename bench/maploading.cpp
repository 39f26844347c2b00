// Loading the map (region files and sea lanes) of generated worlds of 2,000, 8,000 and
// 32,000 regions whose outlines have 56 to 200 points, against the floor of an awk pass that
// splits every line of the same files at "=". Interleaved rounds; both sides count the same
// outline points. Prints the time per region and per megabyte, which stay flat while the
// load grows linearly.
//
// "bench_maploading --write-sample <module folder>" writes the shipped sample world instead
// (see scripts/gen-sample-world.sh). "--rounds N" sets the number of rounds.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchHarness.h"
#include "bench/gen/worldgen.h"
#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "database/UMap.h"

namespace {

// Outline points of every region, through the loader.
int64_t LoadMap(const std::string& Folder, int32_t& Regions) {
  TMap M(Folder + "\\GameData\\Regions", Folder + "\\GameData\\Map.ini");
  Regions = M.Count();
  int64_t Points = 0;
  for (const auto& R : M) Points += static_cast<int64_t>(R->PolygonPoints.size());
  return Points;
}

// The same count from an awk pass that splits every line at "=".
int64_t AwkPoints(const std::filesystem::path& Regions) {
  const std::string Cmd = "cd '" + Regions.string() +
                          "' && awk -F= '{k=$1; gsub(/[ \\t\\r]/, \"\", k); if (k ~ "
                          "/^Poly[0-9]+$/) n++} END {print n+0}' *.rgn";
  FILE* P = popen(Cmd.c_str(), "r");
  if (!P) return -1;
  long long N = -1;
  if (std::fscanf(P, "%lld", &N) != 1) N = -1;
  pclose(P);
  return N;
}

int64_t FolderBytes(const std::filesystem::path& Folder) {
  int64_t Sum = 0;
  for (const auto& E : std::filesystem::directory_iterator(Folder))
    if (E.is_regular_file()) Sum += static_cast<int64_t>(E.file_size());
  return Sum;
}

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
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  bench::TScratch Scratch("maploading");
  // Reports of the loader go to a file of the scratch folder; nothing may stop the run.
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  std::printf("map load: ours / awk split of the same region files, %d rounds\n", Rounds);
  const int Only = bench::OnlyFromArgs(argc, argv);
  for (int32_t Size : {2000, 8000, 32000}) {
    if (Only != 0 && Only != Size) continue;
    const std::string Name = "w" + std::to_string(Size);
    const std::string Folder = Scratch.Folder() + "\\" + Name;
    TWorldGenParams P = LargeWorldParams(Size);
    P.OutlineSplitMin = 7;  // 56 to 200 outline points
    P.OutlineSplitMax = 25;
    std::string Error;
    if (!GenerateWorld(Folder, P, Error)) {
      std::fprintf(stderr, "world generation failed: %s\n", Error.c_str());
      return 1;
    }
    const std::filesystem::path RegionsPath = Scratch.Path() / Name / "GameData" / "Regions";
    int32_t Regions = 0;
    int64_t Ours = 0, Awk = 0;
    bench::TComparison C = bench::Compare(
        Rounds, [&] { Ours = LoadMap(Folder, Regions); }, [&] { Awk = AwkPoints(RegionsPath); });
    bench::Check(Ours == Awk && Ours > 0, "outline points: ours " + std::to_string(Ours) +
                                              ", awk " + std::to_string(Awk));
    const double MB = static_cast<double>(FolderBytes(RegionsPath)) / 1e6;
    bench::Print(std::to_string(Regions) + " regions, " + std::to_string(Ours) + " points, " +
                     std::to_string(static_cast<int>(MB)) + " MB",
                 "ours", "awk", C);
    const double Ms = C.MedianWall(true);
    std::printf("%-44s ours %.1f us per region, %.1f ms per MB\n", "", Ms * 1000 / Regions,
                Ms / MB);
  }
  return 0;
}
