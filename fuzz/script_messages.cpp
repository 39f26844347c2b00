// Arbitrary bytes as the scenario's event file, run as the end of a turn runs it on the
// sample module's game, as the run target does; after each run every message of every
// faction's log must be written as its record and read back the same, whatever texts the
// script put into it.
#include <cstdint>
#include <string>

#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "factions/UGameEvent.h"
#include "fuzz/ScriptFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (scriptfuzz::Setup("script_messages"), scriptfuzz::LoadSampleGame(true), true);
  (void)Ready;
  scriptfuzz::StartGameRun();
  scriptfuzz::RunAsEventFile(Data, Size);
  TStringList Lines;
  for (int32_t I = 0; I < GameSim->Factions->Count(); ++I)
    for (const auto& M : GameSim->Factions->Get(I)->Events) {
      if (!M->Serialize(Lines) || Lines.Count() != TGameEvent::RecordLines) scriptfuzz::Fail("a message record is bent");
      TGameEvent Back;
      if (!Back.UnSerialize(Lines) || Back.RegionUID != M->RegionUID || Back.SubType != M->SubType)
        scriptfuzz::Fail("a message record does not read back");
      // A text comes back trimmed; one that would read as a record tag is written empty.
      for (size_t K = 0; K < M->Strings.size(); ++K) {
        const std::string T = Trim(M->Strings[K]);
        if (Back.Strings[K] != (T.rfind('{', 0) == 0 ? std::string() : T)) scriptfuzz::Fail("a message text is bent");
      }
    }
  return 0;
}
