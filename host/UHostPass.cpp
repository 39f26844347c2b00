#include "host/UHostPass.h"

#include <exception>
#include <ostream>
#include <string>

#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UMapLoad.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "platform/UFileSystem.h"

namespace {

const char* const NoWindowText =
    "No window yet: only the background-hosting pass is available (qor host <saved game>).";
const char* const MissingGameText = "Saved Game does not exists...  Exiting.";

void Status(const TLogValues& Values) {
  TLogValues V{"BgHosting"};
  V.insert(V.end(), Values.begin(), Values.end());
  Log(V, sevReport, true, false, 0);
}

void Stars() { Status({std::string(80, '*')}); }

void Banner() {
  Stars();
  Status({"*****                 Qor Background Hosting                               *****"});
  Stars();
}

// The definition lists of the hosting pass, each announced by its status line. The game
// simulation comes last, once the game control exists.
void CreateDefinitions() {
  Status({"Creating TerrainDefs"});
  LoadTerrainDefinitions();
  Status({"Creating Areas"});
  Status({"Creating Theaters"});
  LoadAreasAndTheaters();
  Status({"Creating AbiDefs"});
  LoadAbiDefs();
  Status({"Creating StrucDefs"});
  LoadStrucDefs();
  Status({"Creating FactionDefs"});
  LoadFactionDefs();
  Status({"Creating RegionDefs"});
  LoadRegionDefs();
}

void FreeDefinitions() {
  FreeMapData();
  FreeFactionDefs();
  FreeStrucDefs();
  FreeAbiDefs();
  FreeAreasAndTheaters();
}

}  // namespace

int32_t RunHostPass(std::ostream& Out) {
  BackgroundHosting = true;
  const std::string Game = Application.ParamStr(2);
  InitPaths();
  if (!Application.Terminated()) {
    InitTimers();
    InitLogFiles();
    try {
      TFileParser::Init();
      USettings::StartUp();
      Banner();
      Status({"Data to Host:", Game});
      Stars();
      Status({"Initializing..."});
      if (!Application.Terminated()) CreateDefinitions();
    } catch (const std::exception& E) {
      // A start-up step that fails leaves nothing to host with.
      Log({"THost.HostPass", "Start-up failed:", E.what()}, sevCritical, true, true, 0);
      Application.Terminate();
    }
  }
  if (!Application.Terminated()) {
    if (!Plat::FileExists(SavesFolder + "\\" + Game)) {
      Status({MissingGameText});
      Out << MissingGameText << std::endl;
    } else {
      // Reading game files comes with the game control; until then a saved game that exists
      // cannot be hosted.
      Log({"BgHosting", "Loading a saved game is not available yet:", Game}, sevWarning, true, false, 0);
      Out << "Loading a saved game is not available yet: " << Game << std::endl;
    }
  }
  FreeDefinitions();
  Application.RunProgramEndSteps();
  return 0;
}

int32_t QorMain(std::ostream& Out) {
  if (Application.ParamCount() == 2 && SameText(Application.ParamStr(1), "host")) return RunHostPass(Out);
  // The window's start-up takes the module folder from the command line first.
  SetModuleFolderFromParams();
  Out << NoWindowText << std::endl;
  return 0;
}
