// Fuzz target of the extraction rules on valid archives: the fuzzer's bytes choose the
// members of a zip archive (names with folders, "..", absolute paths or odd bytes, folder
// entries, sizes, stored or deflated, encrypted with the game's password, another one or
// not at all), which is written with libzip and then extracted as a received game file.
// Nothing may crash; nothing but the archive and "*.tmp" files may appear in the archive's
// folder, nor anything beside it; an archive of one plain "*.tmp" member that may be read
// must come out as "<archive>.tmp" (its letters in any case) with the member's bytes.
#include <fuzzer/FuzzedDataProvider.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
  Base = fs::temp_directory_path() / ("qor_fuzz_zip_build_" + std::to_string(::getpid()));
  Work = Base / "work";
  fs::remove_all(Base);
  fs::create_directories(Work);
  fuzzlog::ToPrivateFolder("zip_build_log");
  Application.SetHaltHandler([](int32_t) {});
  ZipExtractLimit = 1u << 16;
  std::atexit([] {
    std::error_code Ec;
    fs::remove_all(Base, Ec);
  });
}

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "fuzz_zip_build: %s\n", What.c_str());
  std::abort();
}

struct TMember {
  std::string Name;
  std::string Bytes;
  bool Folder = false;
  bool Deflate = false;
  int Crypt = 0;  // 0 none, 1 the game's password, 2 another one
};

std::string MemberName(FuzzedDataProvider& In) {
  static const char* const Forms[] = {"%s.tmp", "sub/%s.tmp", "../%s.tmp", "/%s.tmp",
                                      "%s.txt", "a\\..\\%s.tmp", "%s", "./%s.tmp",
                                      "C:%s.tmp", "%s.TMP"};
  const char* Form = Forms[In.ConsumeIntegralInRange<size_t>(0, std::size(Forms) - 1)];
  std::string Stem;
  if (In.ConsumeBool()) {
    Stem = In.ConsumeRandomLengthString(16);
  } else {
    const size_t N = In.ConsumeIntegralInRange<size_t>(1, 12);
    for (size_t I = 0; I < N; ++I) Stem += static_cast<char>('a' + In.ConsumeIntegralInRange<int>(0, 25));
  }
  char Buf[128];
  std::snprintf(Buf, sizeof Buf, Form, Stem.c_str());
  return Buf;
}

bool PlainTmpName(const std::string& N) {
  if (N.size() < 5 || N.compare(N.size() - 4, 4, ".tmp") != 0) return false;
  for (size_t I = 0; I + 4 < N.size(); ++I)
    if (!(N[I] >= 'a' && N[I] <= 'z')) return false;
  return true;
}

bool WriteArchive(const fs::path& Path, const std::vector<TMember>& Members) {
  int Err = 0;
  zip_t* Z = zip_open(Path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Err);
  if (!Z) return false;
  std::vector<std::string> Names;
  for (const TMember& M : Members) {
    // libzip loses the password of a member that another of the same name replaces.
    bool Again = false;
    for (const std::string& N : Names) Again = Again || N == M.Name;
    if (Again) continue;
    Names.push_back(M.Name);
    if (M.Folder) {
      zip_dir_add(Z, M.Name.c_str(), ZIP_FL_ENC_RAW);
      continue;
    }
    zip_source_t* S = zip_source_buffer(Z, M.Bytes.data(), M.Bytes.size(), 0);
    if (!S) continue;
    const zip_int64_t I = zip_file_add(Z, M.Name.c_str(), S, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
    if (I < 0) {
      zip_source_free(S);
      continue;
    }
    zip_set_file_compression(Z, static_cast<zip_uint64_t>(I), M.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    if (M.Crypt)
      zip_file_set_encryption(Z, static_cast<zip_uint64_t>(I), ZIP_EM_TRAD_PKWARE,
                              M.Crypt == 1 ? ZipPassword.c_str() : "another");
  }
  return zip_close(Z) == 0 || (zip_discard(Z), false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  ResetReporterState();
  fuzzlog::Trim();
  FuzzedDataProvider In(Data, Size);
  std::vector<TMember> Members(In.ConsumeIntegralInRange<size_t>(0, 4));
  for (TMember& M : Members) {
    M.Name = MemberName(In);
    M.Folder = In.ConsumeIntegralInRange<int>(0, 9) == 0;
    M.Deflate = In.ConsumeBool();
    M.Crypt = In.ConsumeIntegralInRange<int>(0, 2);
    const size_t Len = In.ConsumeIntegralInRange<size_t>(0, 3000);
    if (In.ConsumeBool()) {
      M.Bytes = In.ConsumeBytesAsString(Len);
    } else {
      // Large and compressible: over the extraction limit at times.
      M.Bytes.assign(Len * In.ConsumeIntegralInRange<size_t>(1, 64), static_cast<char>(In.ConsumeIntegral<uint8_t>()));
    }
  }
  const fs::path Archive = Work / "Game.trn";
  if (!WriteArchive(Archive, Members)) return 0;  // libzip refused the archive itself
  const std::string Name = Plat::FromNative(Archive.string());
  if (GetArchiveType(Name) != atZip && !Members.empty()) Fail("a zip archive not taken for one");
  const bool Ok = ExtractFromZip(Name, ZipPassword);

  for (const fs::directory_entry& E : fs::directory_iterator(Work)) {
    std::string N = E.path().filename().string();
    bool Tmp = N.size() >= 4 && Plat::SameName(N.substr(N.size() - 4), ".tmp");
    if (N != "Game.trn" && !Tmp) Fail("unexpected file in the archive's folder: " + N);
    if (Tmp && !E.is_symlink() && !E.is_regular_file()) Fail("extracted entry is not a plain file: " + N);
  }
  for (const fs::directory_entry& E : fs::directory_iterator(Base))
    if (E.path().filename() != "work") Fail("file written beside the archive's folder: " + E.path().string());

  if (Members.size() == 1 && !Members[0].Folder && PlainTmpName(Members[0].Name) &&
      Members[0].Crypt != 2 && Members[0].Bytes.size() <= ZipExtractLimit) {
    if (!Ok) Fail("a plain member was not extracted: " + Members[0].Name);
    // The program's readers take a name whatever its case, so "game.tmp" is "Game.tmp".
    fs::path Out = Work / "Game.tmp";
    for (const fs::directory_entry& E : fs::directory_iterator(Work))
      if (Plat::SameName(E.path().filename().string(), "Game.tmp")) Out = E.path();
    std::ifstream F(Out, std::ios::binary);
    const std::string Got((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
    if (Got != Members[0].Bytes) Fail("the extracted bytes differ");
  }
  std::error_code Ec;
  for (const fs::directory_entry& E : fs::directory_iterator(Work)) fs::remove_all(E.path(), Ec);
  return 0;
}
