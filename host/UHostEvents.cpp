// Two end-of-turn phases: the factions' history of their stocks, and the scenario's event
// script of the Events folder, run once per turn on the turn about to be played.
#include <exception>
#include <string>

#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "forces/USubUnit.h"
#include "host/UHost.h"
#include "platform/UFileSystem.h"
#include "regions/UWorld.h"

namespace {

// No file system takes a longer file name: a longer one names no script.
constexpr size_t MaxScriptNameLength = 255;

// The script of the Events folder that Name names: one plain file name, without folder,
// drive or parent part. '' when there is none; Why says why a name or a file was refused.
std::string EventScriptOf(const std::string& Name, std::string& Why) {
  if (Name.empty() || EventsFolder.empty()) return std::string();
  if (Name.size() > MaxScriptNameLength || Name.find_first_of("\\/:") != std::string::npos ||
      !IsPlainRelativeName(Name) || Name == "." || Name == "..") {
    Why = "Event script name refused, it must be one plain file name:";
    return std::string();
  }
  const std::string Path = EventsFolder + "\\" + Name + "." + ExtScript;
  if (!Plat::FileExists(Path)) return std::string();
  if (!Plat::IsWithinFolder(Path, EventsFolder)) {
    Why = "Event script outside the Events folder refused:";
    return std::string();
  }
  return Path;
}

// The leader randomization switch is on for the script's run only, whatever ends it.
class TRandomLeadersScope {
public:
  explicit TRandomLeadersScope(bool On) { RandomizeNewLeaders = On; }
  ~TRandomLeadersScope() { RandomizeNewLeaders = false; }
  TRandomLeadersScope(const TRandomLeadersScope&) = delete;
  TRandomLeadersScope& operator=(const TRandomLeadersScope&) = delete;
};

class TBusyCursorScope {
public:
  explicit TBusyCursorScope(THostedGame& AGame) : Game(AGame) { Game.PushBusyCursor(); }
  ~TBusyCursorScope() { Game.PopCursor(); }
  TBusyCursorScope(const TBusyCursorScope&) = delete;
  TBusyCursorScope& operator=(const TBusyCursorScope&) = delete;

private:
  THostedGame& Game;
};

}  // namespace

bool THost::DoFactionHistory() {
  try {
    HostLog({"Starting DoFactionHistory"});
    TWorld& W = Game.World();
    const TMerchandises* Merch = W.GetMerchandises();
    for (int32_t I = 0; W.Factions && Merch && I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      // A turn beyond the series' reach is told once, not once per stock.
      if (!F->History.HasSlotFor(W.TurnNumber)) {
        HostLog({"DoFactionHistory", F->GetName(), "keeps no history for turn", W.TurnNumber});
        continue;
      }
      for (int32_t M = 0; M < Merch->Count(); ++M) {
        const int32_t MerchUID = Merch->Get(M)->UID;
        const int32_t Stock = F->GetResource(MerchUID);
        if (Stock != 0) F->History.SetOverTurnsData(MerchUID, W.TurnNumber, Stock);
      }
    }
    HostLog({"Ending DoFactionHistory"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.DoFactionHistory", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckEvents() {
  try {
    TBusyCursorScope Cursor(Game);
    HostLog({"Starting CheckEvents"});
    // The scenario file's base name first, else the header's scenario name; each only as a
    // plain name inside the Events folder.
    std::string Path;
    const std::string ScenFile = Game.GetStartScenarioFile();
    const size_t Sep = ScenFile.find_last_of("\\/");
    const std::string ScenBase = TextBeforeLastDot(Sep == std::string::npos ? ScenFile : ScenFile.substr(Sep + 1));
    for (const std::string& Name : {ScenBase, Game.GetScenarioName()}) {
      std::string Refused;
      Path = EventScriptOf(Name, Refused);
      if (!Refused.empty()) {
        // A name of any length is reported by its start only.
        Log({"THost.CheckEvents", Refused, Name.substr(0, 100)}, sevWarning);
      }
      if (!Path.empty()) break;
    }
    {
      TRandomLeadersScope Randomize(RandomGenerals > 0);
      TScriptRunner* Engine = Game.GetScriptEngine();
      if (!Path.empty() && Engine && Engine->LoadFromFile(Path)) Engine->Parse(ScriptReportFile);
    }
    HostLog({"Ending CheckEvents"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckEvents", "Exception caught:", E.what()}, sevError);
    return false;
  }
}
