// Arbitrary bytes as weather data on the sample map (63 regions). The first byte chooses: the
// weather section of a game file read through the game-file reader, written and read again;
// or, split at the first zero byte, a "WeatherAreas.ini" and a pattern file of a subfolder,
// read by a new weather model whose two draws then run for a year of turns. The codes must
// stay within -1 .. 4, and a section read must write itself again byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "fuzz/FuzzLog.h"
#include "platform/UStringList.h"
#include "tools/USampleGame.h"

namespace {

namespace fs = std::filesystem;

fs::path Base;       // the private folder of the log and the weather files
std::string Before;  // the empty sample game's text up to its weather section
std::string After;   // and from the end of that section on

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "fuzz_weather: %s\n", What.c_str());
  std::abort();
}

void Setup() {
  fuzzlog::ToPrivateFolder("weather");
  Base = fuzzlog::File().parent_path();
  fs::create_directories(Base / "Weathers" / "More");
  Application.SetHaltHandler([](int32_t) {});
  DebugLevel = 3;
  TerminateOnCritical = false;
  std::string Why;
  if (!LoadModuleForGame(std::string(QOR_SOURCE_DIR) + "/data/MXB/", Why)) Fail("the sample module: " + Why);
  std::atexit([] { FreeModuleForGame(); });
  // A game of the sample map without factions: its file is short, its weather section known.
  GameSim->DataType = dtHostFile;
  TStringList L;
  if (!GameSim->Serialize(L, nullptr)) Fail("the empty game could not be written");
  const std::string Text = L.Text();
  const size_t Open = Text.find("  {Weather Patterns}\r\n"), Close = Text.find("  {/Weather Patterns}\r\n");
  if (Open == std::string::npos || Close == std::string::npos) Fail("no weather section");
  Before = Text.substr(0, Open + 22);
  After = Text.substr(Close);
  WeathersFolder = (Base / "Weathers").string();
  LogBatch = 4096;  // the draws' host-log lines written in blocks, not one by one
}

void CheckCodes(const TWeather& W) {
  for (int32_t C : W.Codes())
    if (C < -1 || C > 4) Fail("a weather code outside -1 .. 4: " + std::to_string(C));
}

// A section that was read writes itself, and that reads back to the same codes and text.
void WriteAndReadAgain(TWeather& W) {
  TStringList First, Second;
  if (!W.Serialize(First)) Fail("the section could not be written");
  const std::vector<int32_t> Codes = W.Codes();
  if (!W.UnSerialize(First)) Fail("a written section could not be read");
  if (W.Codes() != Codes) Fail("a written section read back to other codes");
  if (!W.Serialize(Second) || Second.Text() != First.Text()) Fail("a section read back wrote other lines");
}

void WriteFile(const fs::path& P, const std::string& Bytes) {
  std::FILE* F = std::fopen(P.c_str(), "wb");
  if (!F) Fail("cannot write " + P.string());
  if (!Bytes.empty()) std::fwrite(Bytes.data(), 1, Bytes.size(), F);
  std::fclose(F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  ResetReporterState();
  // A year of draws over many areas writes many host-log lines.
  fuzzlog::TrimAbove(16u << 20);
  if (Size == 0) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  TWeather& Game = *GameSim->Weather;
  if (Data[0] % 2 == 0) {
    TStringList L;
    L.SetText(Before + Bytes + After);
    GameSim->UnSerialize(L);
    CheckCodes(Game);
    WriteAndReadAgain(Game);
    return 0;
  }
  const size_t Zero = Bytes.find('\0');
  WriteFile(Base / "Weathers" / "WeatherAreas.ini", Bytes.substr(0, Zero));
  WriteFile(Base / "Weathers" / "More" / "Patterns.ini", Zero == std::string::npos ? std::string() : Bytes.substr(Zero + 1));
  TWeather W(GameSim.get(), 1);
  for (int32_t Turn = 1; Turn <= 12; ++Turn) {
    W.CalcWeathers(Turn);
    CheckCodes(W);
    W.CalcWeathersByBag(Turn);
    CheckCodes(W);
  }
  WriteAndReadAgain(W);
  return 0;
}
