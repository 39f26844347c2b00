// Arbitrary bytes as a zipped game file (orders and turn files come from other players):
// GetArchiveType, then ExtractFromZip. Nothing may crash, and nothing but the archive and
// "*.tmp" files may appear in the archive's folder, nor anything beside that folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "fuzz/FuzzLog.h"
#include "platform/UFileSystem.h"

namespace {

namespace fs = std::filesystem;

fs::path Base;  // holds only the work folder
fs::path Work;  // the archive's folder

void Setup() {
  Base = fs::temp_directory_path() / ("qor_fuzz_zip_" + std::to_string(::getpid()));
  Work = Base / "work";
  fs::remove_all(Base);
  fs::create_directories(Work);
  // The reporter's questions take their default answers, and an answer that would end the
  // program does not end the fuzzer.
  fuzzlog::ToPrivateFolder("zip_log");
  Application.SetHaltHandler([](int32_t) {});
  // Members this large say nothing more than smaller ones; keep the runs fast.
  ZipExtractLimit = 1u << 20;
  std::atexit([] {
    std::error_code Ec;
    fs::remove_all(Base, Ec);
  });
}

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "fuzz_zip: %s\n", What.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  ResetReporterState();
  fuzzlog::Trim();

  const fs::path Archive = Work / "Game.trn";
  if (std::FILE* F = std::fopen(Archive.c_str(), "wb")) {
    if (Size) std::fwrite(Data, 1, Size, F);
    std::fclose(F);
  } else {
    Fail("cannot write the archive");
  }
  const std::string Name = Plat::FromNative(Archive.string());
  int32_t Type = GetArchiveType(Name);
  if (Type != atOther && Type != atZip && Type != atRar && Type != atAce) Fail("unexpected archive type");
  ExtractFromZip(Name, ZipPassword);

  for (const fs::directory_entry& E : fs::directory_iterator(Work)) {
    std::string N = E.path().filename().string();
    bool Tmp = N.size() >= 4 && Plat::SameName(N.substr(N.size() - 4), ".tmp");
    if (N != "Game.trn" && !Tmp) Fail("unexpected file in the archive's folder: " + N);
    if (Tmp && !E.is_regular_file()) Fail("extracted entry is not a plain file: " + N);
  }
  for (const fs::directory_entry& E : fs::directory_iterator(Base))
    if (E.path().filename() != "work") Fail("file written beside the archive's folder: " + E.path().string());
  for (const fs::directory_entry& E : fs::directory_iterator(Work)) fs::remove(E.path());
  return 0;
}
