// Arbitrary bytes as a replay file (replays come from other players' hosts): the reader must
// refuse or read them without reading beyond them. The first byte chooses the form, the rest
// is the file: with it odd the bytes are first zipped as a one-member archive and loaded from
// the file, as a zipped replay is; else they are read as the plain file's content.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "control/UReplay.h"
#include "core/UApplication.h"
#include "core/UQorZip.h"
#include "fuzz/FuzzLog.h"
#include "platform/UFileSystem.h"

namespace {

namespace fs = std::filesystem;
fs::path Work;

void Setup() {
  Work = fs::temp_directory_path() / ("qor_fuzz_replay_" + std::to_string(::getpid()));
  fs::remove_all(Work);
  fs::create_directories(Work);
  fuzzlog::ToPrivateFolder("replay_log");
  Application.SetHaltHandler([](int32_t) {});
  std::atexit([] {
    std::error_code Ec;
    fs::remove_all(Work, Ec);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  if (Size == 0) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  TReplay R;
  if (Data[0] & 1) {
    const std::string Tmp = (Work / "Replay_FZZ.tmp").string();
    const std::string Rpl = (Work / "Replay_FZZ.rpl").string();
    Plat::DeleteFile(Rpl);
    Plat::WriteFileReplacing(Tmp, Bytes);
    if (ZipFile(Tmp, Rpl, ZipPassword, false)) R.Load(Rpl);
    Plat::DeleteFile(Tmp);
  } else {
    R.FromBytes(Bytes, false, "TReplay.Load", "fuzz");
    R.FromBytes(Bytes, true, "TReplay.LoadInfos", "fuzz");
  }
  fuzzlog::Trim();
  return 0;
}
