// Scenario creation in the editor: the module's set-up scripts run through the game's script
// engine, each building one scenario.
#include <exception>
#include <string>
#include <vector>

#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

// The scripts to run: the ".ini" files of the Scripts folder that "scriptbatch.ini" lists
// and that exist, else "Script.ini" alone. Only plain names inside the folder count.
std::vector<std::string> SetupScripts() {
  std::vector<std::string> Result;
  if (Plat::FileExists(ScriptBatchFile)) {
    std::string Data;
    if (!Plat::ReadFile(ScriptBatchFile, Data)) return Result;
    TStringList Lines;
    Lines.SetText(Data);
    for (int32_t I = 0; I < Lines.Count(); ++I) {
      const std::string Name = Trim(Lines[I]);
      if (Name.empty() || !IsPlainRelativeName(Name) || Name.size() < 5 || !SameText(Name.substr(Name.size() - 4), ".ini")) continue;
      const std::string Path = ScriptsFolder + "\\" + Name;
      if (Plat::FileExists(Path) && Plat::IsWithinFolder(Path, ScriptsFolder)) Result.push_back(Path);
    }
    return Result;
  }
  if (Plat::FileExists(ScriptIniFile)) Result.push_back(ScriptIniFile);
  return Result;
}

}  // namespace

bool TGameSim::CheckScript() {
  if (!EditorMode || ScriptChecked || !ScriptEngine) return false;
  if (!Plat::FileExists(ScriptIniFile) && !Plat::FileExists(ScriptBatchFile)) return false;
  bool Result = false;
  try {
    const std::vector<std::string> Scripts = SetupScripts();
    for (size_t I = 0; I < Scripts.size(); ++I) {
      if (!ScriptEngine->LoadFromFile(Scripts[I])) continue;
      ScriptChecked = true;
      DataType = dtScenario;
      const int32_t Errors = ScriptEngine->Parse(ScriptReportFile);
      if (Errors > 0) {
        Log({"#LOC Scenario creation can't be completed, Error(s) Found: " + std::to_string(Errors), Scripts[I]},
            sevWarning, false, false, 0);
        if (FrontEnd) FrontEnd->ShowMessage("#LOC Scenario creation can't be completed, Error(s) Found: " + std::to_string(Errors));
        Flush();
        if (EventStates) EventStates->Clear();
      } else {
        // The first faction the faction list shows (a hidden one is left out, as the end of
        // the turn leaves it out).
        CurrentFaction = nullptr;
        for (int32_t F = 0; F < Factions->Count() && !CurrentFaction; ++F)
          if (Factions->Get(F)->IntLine[16] != 1) CurrentFaction = Factions->Get(F);
        Result = true;
        if (Weather) Weather->CalcTurnWeather(TurnNumber);
        if (RegionCmns) RegionCmns->ProduceStocks();
        FinalizeLoading();
        ScenarioCreated = true;
        Log({"Scenario built by script:", GameFileName}, sevReport);
        if (FrontEnd) {
          const std::string Found = LocalText("strScriptFound");
          FrontEnd->ShowStatus(FillPlaceholders(Found.empty() ? std::string("strScriptFound") : Found, {GameFileName}), 0);
        }
        if (Scripts.size() > 1) {
          if (GameFileName.empty() || !SaveToFile(GameFileName, nullptr))
            Log({"TGameSim.CheckScript", "The scenario could not be saved:", Scripts[I], GameFileName}, sevWarning,
                true, false, 0);
        }
      }
      if (I + 1 < Scripts.size()) {
        Flush();
        // Each scenario of a batch counts its own events from none.
        if (EventStates) EventStates->Clear();
      }
    }
  } catch (const std::exception& E) {
    Log({"TGameSim.CheckScript", "Exception caught:", E.what()}, sevCritical, true, false, 0);
  }
  return Result;
}
