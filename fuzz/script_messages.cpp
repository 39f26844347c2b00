// Arbitrary bytes as the scenario's event file, run as the end of a turn runs it on the
// sample module's game, as the run target does; after each run every message of every
// faction's log must be written as its record and read back the same, whatever texts the
// script put into it.
#include <cstdint>
#include <string>

#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "factions/UGameEvent.h"
#include "core/UFileParser.h"
#include "fuzz/ScriptFuzz.h"
#include "platform/UStringList.h"
#include "tools/USampleGame.h"

namespace {

const std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
std::string GameText;

void Setup() {
  scriptfuzz::Setup("script_messages");
  MakeScriptEngine = &TScriptEngine::Make;
  std::string Why;
  if (!LoadModuleForGame(Module, Why)) scriptfuzz::Fail("the sample module: " + Why);
  std::atexit([] { FreeModuleForGame(); });
  TFileParser::MakeAliases(Module + "Aliases", TFileParser::AliasIndicator);
  scriptfuzz::fs::copy_file(Module + "Includes/MXB_Sample.inc", scriptfuzz::Base() / "Includes" / "MXB_Sample.inc");
  TStringList Game;
  if (!Game.LoadFromFile(Module + "Saves/MXB_Sample.hst") || !GameSim->UnSerialize(Game))
    scriptfuzz::Fail("the sample game could not be read");
  GameText = Game.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  static uint32_t Runs = 0;
  ResetReporterState();
  scriptfuzz::TrimLog();
  if (++Runs % 256 == 0) {
    TStringList Game;
    Game.SetText(GameText);
    if (!GameSim->UnSerialize(Game)) scriptfuzz::Fail("the sample game could not be read again");
  }
  scriptfuzz::Write(scriptfuzz::Base() / "Events" / "Fuzz.sct",
                    std::string(reinterpret_cast<const char*>(Data), Size));
  TScriptEngine& E = *static_cast<TScriptEngine*>(GameSim->ScriptEngine.get());
  if (!E.LoadFromFile(EventsFolder + "\\Fuzz.sct")) scriptfuzz::Fail("the event file could not be read");
  E.Parse(ScriptReportFile);
  scriptfuzz::Check(E, {"Events/Fuzz.sct", "Includes/MXB_Sample.inc"});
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
