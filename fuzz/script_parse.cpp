// Arbitrary bytes as an event file, an include file and an alias file (the bytes cut at the
// first two bytes 0x01), on a game simulation without map or factions: the aliases read, one
// named event of the file loaded and run, then the whole file. Every run frames its report
// and writes nothing but its report and dumps; nothing may crash, hang or leak.
#include <cstdint>
#include <memory>
#include <string>

#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "fuzz/ScriptFuzz.h"

namespace {

std::unique_ptr<TGameSim> World;

void Setup() {
  scriptfuzz::Setup("script_parse");
  // The alias file is read from a folder of its own, as the module's are.
  scriptfuzz::fs::create_directories(scriptfuzz::Base() / "Aliases");
  MerchandisesFolder = std::string(QOR_SOURCE_DIR) + "/data/MXB/GameData/Merchandises";
  World = std::make_unique<TGameSim>(MerchandisesFolder);
  std::atexit([] { World.reset(); });
}

// The title of the first StartEvent line, as the item callers name their events.
std::string FirstTitle(const std::string& Text) {
  const size_t At = Text.find("StartEvent");
  if (At == std::string::npos) return "Fuzz";
  const size_t Eq = Text.find('=', At);
  const size_t End = Text.find_first_of("|;\r\n", Eq == std::string::npos ? At : Eq + 1);
  if (Eq == std::string::npos || End == std::string::npos) return "Fuzz";
  return Text.substr(Eq + 1, End - Eq - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  ResetReporterState();
  scriptfuzz::TrimLog();
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  const size_t A = Bytes.find('\x01');
  const size_t B = A == std::string::npos ? A : Bytes.find('\x01', A + 1);
  const std::string Script = Bytes.substr(0, A);
  const std::string Include = A == std::string::npos ? "" : Bytes.substr(A + 1, B == std::string::npos ? B : B - A - 1);
  const std::string Aliases = B == std::string::npos ? "" : Bytes.substr(B + 1);
  const scriptfuzz::fs::path& Base = scriptfuzz::Base();
  scriptfuzz::Write(Base / "Events" / "Fuzz.sct", Script);
  scriptfuzz::Write(Base / "Includes" / "Fuzz.inc", Include);
  scriptfuzz::Write(Base / "Aliases" / "Fuzz.ini", Aliases);
  TFileParser::MakeAliases(Plat::FromNative((Base / "Aliases").string()), TFileParser::AliasIndicator);

  const std::set<std::string> Inputs = {"Events/Fuzz.sct", "Includes/Fuzz.inc", "Aliases", "Aliases/Fuzz.ini"};
  TScriptEngine E(World.get());
  if (E.LoadEventFromFile(FirstTitle(Script), EventsFolder + "\\Fuzz.sct") == 1) {
    E.Parse("ScriptReport.txt");
    scriptfuzz::Check(E, Inputs);
  }
  if (E.LoadFromFile(EventsFolder + "\\Fuzz.sct")) {
    E.Parse("ScriptReport.txt");
    scriptfuzz::Check(E, Inputs);
  }
  World->Flush();
  return 0;
}
