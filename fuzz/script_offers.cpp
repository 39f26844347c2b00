// Arbitrary bytes as the condition event of a diplomatic option: every sample faction lists
// the items it may offer every other, which runs the event once per pair. Nothing may crash,
// hang or leak, each run's reports stay in the script-report folder, and the game written
// afterwards reads back.
#include <cstdint>
#include <memory>
#include <string>

#include "database/UDiplomacyDef.h"
#include "factions/UDiplomacy.h"
#include "factions/UFaction.h"
#include "fuzz/ScriptFuzz.h"

namespace {

// The options are read under the advanced rules, each with the fuzzed condition event.
void FuzzedOptions() {
  rulDiplomacyMode = 2;
  GameSim->DiplomacyDefs = std::make_unique<TDiplomacyDefList>(GameSim.get(), DiplomacyFolder);
  for (int32_t I = 0; I < GameSim->DiplomacyDefs->Count(); ++I) {
    TDiplomacyDef* D = GameSim->DiplomacyDefs->Get(I);
    D->TemplateFile = "Fuzz";
    D->ComplexConditions = "Cond";
  }
  DICondReportPrefix = ReportFolder + "\\DICondReport";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (scriptfuzz::Setup("script_offers"), scriptfuzz::LoadSampleGame(false, &FuzzedOptions), true);
  (void)Ready;
  ResetReporterState();
  scriptfuzz::TrimLog();
  scriptfuzz::ReadGameAgain();
  scriptfuzz::Write(scriptfuzz::Base() / "Events" / "Fuzz.sct",
                    "StartEvent = Cond|999|0|NULL|NULL|NULL|NULL\r\n" +
                        std::string(reinterpret_cast<const char*>(Data), Size) + "\r\nEndEvent\r\n");
  for (const auto& S : *GameSim->Factions)
    for (const auto& R : *GameSim->Factions) {
      if (S == R) continue;
      for (int32_t Family = 0; Family < 4; ++Family) {
        TDiploItemList List;
        S->GetDiploItemList(R.get(), Family, false, &List);
      }
    }
  // What the condition events did to the world is saved and read back whole.
  TStringList Out, Back;
  if (!GameSim->Serialize(Out, nullptr)) scriptfuzz::Fail("the game could not be written");
  Back.SetText(Out.Text());
  if (!GameSim->UnSerialize(Back)) scriptfuzz::Fail("the game written could not be read back");
  // Only the condition reports and the run's own reports may be written.
  for (const auto& D : scriptfuzz::fs::recursive_directory_iterator(scriptfuzz::Base())) {
    const auto Rel = scriptfuzz::fs::relative(D.path(), scriptfuzz::Base()).generic_string();
    if (Rel == "log.txt" || Rel == "Events" || Rel == "Includes" || Rel == "Reports" || Rel == "Events/Fuzz.sct")
      continue;
    if (Rel.rfind("Reports/", 0) == 0) continue;
    scriptfuzz::Fail("written outside the script-report folder: " + Rel);
  }
  return 0;
}
