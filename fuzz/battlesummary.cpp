// Arbitrary bytes as a battle summary text with its battle log (the texts travel in other
// players' turn files and replays): read, written again, and the written text read back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UApplication.h"
#include "factions/UBattleSummary.h"
#include "fuzz/FuzzLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (fuzzlog::ToPrivateFolder("summary_log"), Application.SetHaltHandler([](int32_t) {}), true);
  (void)Ready;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  TBattleSummary B;
  if (B.UnSerialize(Text)) {
    const std::string Again = B.Serialize();
    TBattleSummary C;
    if (!C.UnSerialize(Again)) std::abort();  // what we write, we read
  }
  fuzzlog::Trim();
  return 0;
}
