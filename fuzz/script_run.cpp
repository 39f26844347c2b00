// Arbitrary bytes as the scenario's event file, run as the end of a turn runs it on the
// sample module's game at turn 1, with the module's include and alias files. The report is
// framed, nothing is written but the report and its dumps, and nothing may crash, hang or
// leak. The game is read again from its file every few hundred runs, so that the messages
// and event states the runs add do not pile up.
#include <cstdint>
#include <set>
#include <string>

#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "fuzz/ScriptFuzz.h"
#include "platform/UStringList.h"
#include "regions/URegionCommon.h"
#include "tools/USampleGame.h"

namespace {

const std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
std::string GameText;

void Setup() {
  scriptfuzz::Setup("script_run");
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

// Creations take reserved or fresh UIDs: no two stacks, units or elements of the game may
// share one, whatever the script did.
void CheckUniqueUIDs() {
  std::set<int32_t> Seen;
  for (int32_t F = 0; F < GameSim->Factions->Count(); ++F)
    for (const auto& G : GameSim->Factions->Get(F)->Groups) {
      if (!Seen.insert(G->UID).second) scriptfuzz::Fail("two objects share the UID " + std::to_string(G->UID));
      for (const auto& U : *G) {
        if (!Seen.insert(U->UID).second) scriptfuzz::Fail("two objects share the UID " + std::to_string(U->UID));
        for (const auto& X : *U)
          if (!Seen.insert(X->UID).second) scriptfuzz::Fail("two objects share the UID " + std::to_string(X->UID));
      }
    }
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
  // Whatever the population commands did: no class below 0, every share list reads back.
  for (int32_t R = 0; R < GameSim->RegionCmns->Count(); ++R) {
    TRegionCmn& C = *GameSim->RegionCmns->Get(R);
    for (int32_t K = 0; K < TRegionCmn::PopClassCount; ++K)
      if (C.PopClass(K) < 0) scriptfuzz::Fail("a class count below 0 in region " + std::to_string(R));
    for (const TDoubleList* L : {&C.EthnicPerc, &C.ReligionPerc}) {
      TDoubleList Back;
      Back.UnSerialize(L->Serialize(), true);
      if (Back.Serialize() != L->Serialize()) scriptfuzz::Fail("a share list that does not read back in region " + std::to_string(R));
    }
  }
  CheckUniqueUIDs();
  return 0;
}
