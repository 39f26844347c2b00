// Arbitrary bytes as a game file, on the sample module with its definitions (loaded once; each
// read replaces the game): read from memory, or (the first byte 1 or 2) written to a file that
// is loaded plain or as a zip archive (the bytes wrapped in an archive of the game files'
// password). The disk costs more than a read of a small game: two first bytes of 256 take it,
// so that most runs stay in memory, and the folder lies in the system's memory file system
// where it has one. A file that reads is written again and must read again.
// Nothing may crash or leak, and nothing but the game file may stay in its folder, nor appear
// beside it (but the log).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "control/UGameFile.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "fuzz/FuzzLog.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "platform/UZipArchive.h"
#include "tools/USampleGame.h"

namespace {

namespace fs = std::filesystem;

fs::path Base;  // holds only the work folder
fs::path Work;  // the game file's folder

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "fuzz_gamefile: %s\n", What.c_str());
  std::abort();
}

void Setup() {
  std::string Tmpl = (fuzzlog::TempBase() / "qor_fuzz_gamefile_XXXXXX").string();
  if (!::mkdtemp(Tmpl.data())) Fail("cannot make the work folder");
  Base = Tmpl;
  Work = Base / "work";
  fs::create_directories(Work);
  for (int32_t I = 0; I < LogChannelCount; ++I) SetLogFileName(I, (Base / "log.txt").string());
  Application.SetHaltHandler([](int32_t) {});
  DebugLevel = 3;  // no message box for every refused file
  TerminateOnCritical = false;
  // Larger files say nothing more than smaller ones; keep the runs fast.
  GameFileSizeLimit = 1u << 20;
  ZipExtractLimit = 1u << 20;
  // The whole sample module with its game: factions, stacks, units and elements read back.
  std::string Why;
  if (!LoadModuleForGame(std::string(QOR_SOURCE_DIR) + "/data/MXB/", Why)) Fail("the sample module: " + Why);
  std::atexit([] {
    FreeModuleForGame();
    std::error_code Ec;
    fs::remove_all(Base, Ec);
  });
}

void CheckFolder() {
  for (const fs::directory_entry& E : fs::directory_iterator(Base))
    if (E.path() != Work && E.path().filename() != "log.txt") Fail("unexpected entry beside the game file's folder: " + E.path().string());
  for (const fs::directory_entry& E : fs::directory_iterator(Work))
    if (E.path().filename() != "Game.hst") Fail("unexpected file in the game file's folder: " + E.path().string());
}

// A game that was read is written and must read again.
void WriteAndReadAgain() {
  TStringList Again;
  if (!GameSim->Serialize(Again, nullptr)) Fail("a game that was read could not be written");
  if (!GameSim->UnSerialize(Again)) Fail("a game that was written could not be read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  ResetReporterState();
  // The reports of a long run would fill the disk: the log starts again now and then.
  FlushChannel(0);
  std::error_code Ec;
  if (fs::file_size(Base / "log.txt", Ec) > (16u << 20)) fs::remove(Base / "log.txt", Ec);
  if (Size == 0) return 0;
  const uint8_t Mode = Data[0] <= 2 ? Data[0] : 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);

  if (Mode == 0) {
    TStringList L;
    L.SetText(Bytes);
    if (GameSim->UnSerialize(L)) WriteAndReadAgain();
    return 0;
  }
  const fs::path File = Work / "Game.hst";
  const std::string Name = Plat::FromNative(File.string());
  fs::remove(File);
  if (Mode == 1) {
    if (std::FILE* F = std::fopen(File.c_str(), "wb")) {
      if (!Bytes.empty()) std::fwrite(Bytes.data(), 1, Bytes.size(), F);
      std::fclose(F);
    } else {
      Fail("cannot write the game file");
    }
  } else {
    // The bytes as the member of an archive, written through the game's own writer.
    TStringList L;
    L.SetText(Bytes);
    if (!SaveGameText(Name, L, true)) Fail("cannot zip the game file");
  }
  if (GameSim->LoadFromFile(Name)) WriteAndReadAgain();
  CheckFolder();
  return 0;
}
