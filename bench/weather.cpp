// The weather model on the generated world of 8,000 regions, cut into 20 weather areas of
// consecutive regions, with patterns for 12 months and 15 weather categories (18,000 lines in
// two files). Two comparisons, interleaved round by round:
// - a turn's draw (one severity dice per area, every region's pattern found and drawn)
//   beside reading the weather files (the model built anew: areas, patterns and their index);
//   the aim is a draw that costs no more than the reading;
// - a million harshness queries (the region's terrain, with the game's terrain changes, under
//   its weather) beside a million code reads from the model (an inlined array read) and
//   beside a million reads through the map's interface to the game, as the world model reads
//   them; the aim is at most three times a code read.
// "bench_weather --rounds N" sets the number of rounds (15 by default).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchHarness.h"
#include "bench/gen/worldgen.h"
#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/UApplication.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "platform/UFileSystem.h"

namespace {

constexpr int32_t RegionCount = 8000;
constexpr int32_t AreaCount = 20;
constexpr int32_t Queries = 1000000;

// The weather categories of the terrains by their UIDs, and one more that no terrain has.
const char* const Categories[15] = {"NoFreezeOcean", "FreezeOcean", "FreezeShallow", "NoFreezeShallow", "Wilderness",
                                    "Mountain",      "Alpine",      "Marsh",         "CoastalWaters",   "Hills",
                                    "Wooded Hills",  "Swamp",       "Moors",         "Other",           "Glacier"};
const char* const Months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
const char* const Weathers[5] = {"Fair", "Mud", "Snow", "HarshWeather", "VHarshWeather"};

void Write(const std::string& Path, const std::string& Text) {
  std::ofstream F(Plat::Resolve(Path), std::ios::binary);
  F << Text;
  if (!F) {
    std::fprintf(stderr, "cannot write %s\n", Path.c_str());
    std::exit(1);
  }
}

// The areas (20 of 400 consecutive regions), their internal names, the weather areas and the
// patterns: the first ten areas in one file, the others in a subfolder's.
void WriteWeatherModule(const std::string& Folder, int32_t Regions) {
  std::string AreasText, ExtText, WeatherAreas, Patterns[2];
  const int32_t Per = (Regions + AreaCount - 1) / AreaCount;
  for (int32_t A = 0; A < AreaCount; ++A) {
    std::string List;
    for (int32_t R = A * Per; R < std::min(Regions, (A + 1) * Per); ++R) List += std::to_string(R) + "|";
    AreasText += "{Area}\r\nUID = " + std::to_string(A) + "\r\nName = Area " + std::to_string(A) +
                 "\r\nHierarchy = 0\r\nListParams = " + List + "\r\n{/Area}\r\n";
    ExtText += "{Area}\r\nUID = " + std::to_string(A) + "\r\nInternalName = AREA_" + std::to_string(A) + "\r\n{/Area}\r\n";
    WeatherAreas += std::to_string(A) + "\r\n";
    for (int32_t M = 0; M < 12; ++M)
      for (int32_t C = 0; C < 15; ++C)
        for (int32_t W = 0; W < 5; ++W)
          Patterns[A < AreaCount / 2] += "AREA_" + std::to_string(A) + "|" + Months[M] + "|" + Categories[C] + "|" +
                                         Weathers[W] + "|" + std::to_string(W == 0 ? 40 : 15) + "\r\n";
  }
  Write(Folder + "\\Areas.ini", AreasText);
  Write(Folder + "\\AreasExtInfos.ini", ExtText);
  Plat::ForceFolders(Folder + "\\Weathers\\South");
  Write(Folder + "\\Weathers\\WeatherAreas.ini", WeatherAreas);
  Write(Folder + "\\Weathers\\North.ini", Patterns[1]);
  Write(Folder + "\\Weathers\\South\\South.ini", Patterns[0]);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 15);
  bench::TScratch Scratch("weather");
  const std::string Work = Scratch.Folder();
  for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, Work + "\\log.txt");
  TerminateOnCritical = false;
  DebugLevel = 3;
  Application.SetHaltHandler([](int32_t) {});
  weaAdvancedTerrains = false;
  USettings::SetWeatherTags();
  TurnsPerYear = 12;
  std::string Error;
  if (!GenerateWorld(Work + "\\World", LargeWorldParams(RegionCount), Error)) {
    std::fprintf(stderr, "world generation failed: %s\n", Error.c_str());
    return 1;
  }
  WriteWeatherModule(Work + "\\World\\GameData", RegionCount);
  ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(Work + "\\World\\GameData\\Terrains"));
  ModuleData().SetAreas(std::make_unique<TAreas>(Work + "\\World\\GameData\\Areas.ini", Work + "\\World\\GameData\\AreasExtInfos.ini"));
  ModuleData().SetRegionDefs(
      std::make_unique<TRegionDefs>(Work + "\\World\\GameData\\Regions", Work + "\\World\\GameData\\Map.ini"));
  WeathersFolder = Work + "\\World\\GameData\\Weathers";
  MerchandisesFolder = std::string(QOR_SOURCE_DIR) + "/data/MXB/GameData/Merchandises";
  // The areas attach no region to a Grand Area, which the map reports: the weather must not.
  ErrorCount = 0;
  TGameSim& G = *CreateGameSim();
  TWeather& W = *G.Weather;
  const int32_t Regions = W.RegionCount();
  std::printf("world: %d regions, %zu weather areas, %d pattern lines\n", Regions, W.WeatherAreas().size(),
              W.PatternLineCount());
  bench::Check(W.PatternLineCount() == AreaCount * 12 * 15 * 5, "the pattern lines written");
  bench::Check(ErrorCount == 0, "the weather loads without an error");

  int32_t Turn = 0;
  std::vector<int32_t> Codes;
  const bench::TComparison Draw = bench::Compare(
      Rounds,
      [&] {
        RandSeed = 1861;
        bench::Check(W.CalcWeathers(++Turn % 12 + 1), "the draw");
      },
      [&] { TWeather Read(&G, 1); });
  for (int32_t R = 0; R < Regions; ++R) bench::Check(W.GetWeather(R) >= 0, "every region drawn");
  bench::Print("draw of a turn / reading the weather files", "draw", "read", Draw);

  // A million reads of Read(region), the regions taken in turn.
  volatile int64_t Sink = 0;
  const auto Million = [&](auto Read) {
    return [&, Read] {
      int64_t Sum = 0;
      for (int32_t I = 0, R = 0; I < Queries; ++I, R = R + 1 == Regions ? 0 : R + 1) Sum += Read(R);
      Sink = Sink + Sum;
    };
  };
  const auto Harshness = Million([&W](int32_t R) { return W.GetHarshness(R); });
  bench::Print("1,000,000 GetHarshness / code reads", "harsh", "code",
               bench::Compare(Rounds, Harshness, Million([&W](int32_t R) { return W.GetWeather(R); })));
  // The code as the rest of the game reads it: through the map's interface to the game.
  const TWorldServices* Services = WorldServices;
  bench::Print("1,000,000 GetHarshness / the world's code reads", "harsh", "world",
               bench::Compare(Rounds, Harshness, Million([Services](int32_t R) { return Services->GetWeather(R); })));
  FreeGameSim();
  FreeModuleData();
  return 0;
}
