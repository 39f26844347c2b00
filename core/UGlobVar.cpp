#include "core/UGlobVar.h"

#include <vector>

#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"

std::string ExePath, ExeFolderName, UserFolder, ModuleFolder;
bool UserFolderMode = false;

std::string GameDataFolder, TerrainsFolder, DoodadsFolder, AbilitiesFolder, StructuresFolder,
    FactionsFolder, MerchandisesFolder, EthnicsFolder, ReligionsFolder, FacModsFolder,
    FacAttribsFolder, ResearchFolder, RulersFolder, DiplomacyFolder, ModelsFolder, UnitsFolder,
    RegionsFolder, ParticlesFolder, AIFolder, AreasFile, AreasExtInfosFile, WeathersFolder,
    TradeFolder, GraphicsFolder, GraphicsEventsFolder, SoundsFolder, MusicsFolder, FrontEndFolder,
    FontsFolder, AliasesFolder, IncludesFolder, EventsFolder, ScriptsFolder, ScriptIniFile,
    ScriptBatchFile, ScensFolder, MPSavesFolder, SavesName, BackupSuffix;

std::string SavesFolder, LogsFolder, AILogsFolder, SettingsFolder, LocalStringsMask, ReportFolder,
    ScriptReportFile, ScriptPreParseFile, ScriptPostParseFile, ResReportPrefix, DiplReportPrefix,
    DICondReportPrefix, DIReportPrefix;

std::string ExtBitmap, ExtHost, ExtScenario, ExtTurn, ExtOrders, ExtScript, ExtReplay;

bool BaseFolderWritable = true;
bool BackgroundHosting = false;

namespace {

// The fallback for a folder that cannot be written where it belongs.
std::string FallbackFolder(const std::string& Name) { return Plat::TempFolder() + "\\QOR\\" + Name; }

void SetLogsFolder(const std::string& Folder) {
  LogsFolder = Folder;
  AILogsFolder = LogsFolder + "\\AI\\";
}

void SetReportFolder(const std::string& Folder) {
  ReportFolder = Folder;
  ScriptReportFile = ReportFolder + "\\ScriptReport.txt";
  ScriptPreParseFile = ReportFolder + "\\ScriptPreParse.txt";
  ScriptPostParseFile = ReportFolder + "\\ScriptPostParse.txt";
  ResReportPrefix = ReportFolder + "\\ResSctReport";
  DiplReportPrefix = ReportFolder + "\\DiplSctReport";
  DICondReportPrefix = ReportFolder + "\\DICondReport";
  DIReportPrefix = ReportFolder + "\\DISctReport";
}

// Creates Folder with its parents; when that fails, Fallback instead (failures ignored).
void ForceOrFallback(std::string& Folder, const std::string& Fallback) {
  if (Plat::ForceFolders(Folder)) return;
  Folder = Fallback;
  Plat::ForceFolders(Folder);
}

}  // namespace

std::string GetSpecialFolder(int32_t CSIDL) {
  if (CSIDL == CSIDL_PERSONAL) return Plat::DocumentsFolder();
  return std::string();
}

void SetModuleFolderFromParams() {
  if (Application.ParamCount() != 2 || !SameText(Application.ParamStr(1), "modpath")) return;
  std::string Folder = Application.ParamStr(2);
  IncludeTrailingBackslash(Folder);
  ModuleFolder = Folder;
}

void InitUserFolders() {
  std::string Exe = Plat::ExecutableFolder();
  ExcludeTrailingBackslashes(Exe);
  size_t Last = Exe.rfind('\\');
  ExeFolderName = Last == std::string::npos ? Exe : Exe.substr(Last + 1);
  ExePath = Exe + "\\";

  std::string Docs = GetSpecialFolder(CSIDL_PERSONAL);
  ExcludeTrailingBackslashes(Docs);
  // Without a documents folder the user folder is the executable's own.
  UserFolder = Docs.empty() ? ExePath : Docs + "\\" + ExeFolderName + "\\";
  UserFolderMode = Plat::FileExists(ExePath + "UserPath.ini");

  if (!ModuleFolder.empty()) return;
  std::string P = Application.ParamStr(1);
  if (UpperCase(P).find("MOD") != std::string::npos) {
    if (P.find(' ') != std::string::npos)
      ModuleFolder = GetWord(P, 2, ' ', true) + "\\";
    else
      ModuleFolder = (P.size() > 4 ? P.substr(4, 255) : std::string()) + "\\";
    return;
  }
  std::vector<std::string> Lines;
  std::string Ini = (UserFolderMode ? UserFolder : ExePath) + "ModPath.ini";
  if (Plat::ReadLines(Ini, Lines) && !Lines.empty()) {
    ModuleFolder = Lines[0] + "\\";
    return;
  }
  ModuleFolder = "MXB\\";
}

void CreateFolders() {
  // 1. Write probe of the folder the program writes into.
  std::string ProbeFolder = UserFolderMode ? UserFolder : ExePath;
  if (UserFolderMode) Plat::ForceFolders(UserFolder);
  std::string Probe = ProbeFolder + "!";
  BaseFolderWritable = Plat::CreateEmptyFile(Probe) && Plat::FileExists(Probe);
  if (!BaseFolderWritable) {
    SetLogsFolder(FallbackFolder("Logs"));
    SavesFolder = FallbackFolder("Saves");
  }
  if (Plat::FileExists(Probe)) Plat::DeleteFile(Probe);

  // 2 to 4. The folders written into, each with its fallback.
  std::string Folder = LogsFolder;
  ForceOrFallback(Folder, FallbackFolder("Logs"));
  if (Folder != LogsFolder) SetLogsFolder(Folder);
  ForceOrFallback(SavesFolder, FallbackFolder("Saves"));
  Folder = ReportFolder;
  ForceOrFallback(Folder, FallbackFolder("Scripts"));
  if (Folder != ReportFolder) SetReportFolder(Folder);

  // 5.
  if (!Plat::FolderExists(LogsFolder) || !Plat::FolderExists(SavesFolder)) {
    Log({"Unable to create log&save directories, location:", SavesFolder}, sevCritical);
    Application.Terminate();
  }
}

void InitPaths() {
  InitUserFolders();
  const std::string Base = ExePath + ModuleFolder;
  const std::string Out = (UserFolderMode ? UserFolder : ExePath) + ModuleFolder;

  GameDataFolder = Base + "GameData";
  TerrainsFolder = Base + "GameData\\Terrains";
  DoodadsFolder = Base + "GameData\\Doodads";
  AbilitiesFolder = Base + "GameData\\Abilities";
  StructuresFolder = Base + "GameData\\Structures";
  FactionsFolder = Base + "GameData\\Factions";
  MerchandisesFolder = Base + "GameData\\Merchandises";
  EthnicsFolder = Base + "GameData\\Ethnics";
  ReligionsFolder = Base + "GameData\\Religions";
  FacModsFolder = Base + "GameData\\FacMods";
  FacAttribsFolder = Base + "GameData\\FacAttribs";
  ResearchFolder = Base + "GameData\\Research";
  RulersFolder = Base + "GameData\\Rulers";
  DiplomacyFolder = Base + "GameData\\Diplomacy";
  ModelsFolder = Base + "GameData\\Models";
  UnitsFolder = Base + "GameData\\Units";
  RegionsFolder = Base + "GameData\\Regions";
  ParticlesFolder = Base + "GameData\\Particles";
  AIFolder = Base + "GameData\\AI";
  AreasFile = GameDataFolder + "\\Areas.ini";
  AreasExtInfosFile = GameDataFolder + "\\AreasExtInfos.ini";
  WeathersFolder = GameDataFolder + "\\Weathers";
  TradeFolder = GameDataFolder;
  GraphicsFolder = Base + "Graphics";
  GraphicsEventsFolder = GraphicsFolder + "\\Events";
  SoundsFolder = Base + "Sounds";
  MusicsFolder = Base + "Sounds";
  FrontEndFolder = Base + "FrontEnd";
  FontsFolder = Base + "Fonts";
  AliasesFolder = Base + "Aliases";
  IncludesFolder = Base + "Includes";
  EventsFolder = Base + "Events";
  ScriptsFolder = Base + "Scripts";
  ScriptIniFile = ScriptsFolder + "\\Script.ini";
  ScriptBatchFile = ScriptsFolder + "\\scriptbatch.ini";
  ScensFolder = Base + "Scens";
  MPSavesFolder = Base + "MPSaves";
  SavesName = "Saves";
  BackupSuffix = "\\Backup";

  SavesFolder = Out + "Saves";
  SetLogsFolder(Out + "Logs");
  SettingsFolder = Out + "Settings";
  LocalStringsMask = Out + "Settings\\LocalStrings*.csv";
  SetReportFolder(Out + "Scripts");

  CreateFolders();

  ExtBitmap = "bmp";
  ExtHost = "hst";
  ExtScenario = "scn";
  ExtTurn = "trn";
  ExtOrders = "ord";
  ExtScript = "sct";
  ExtReplay = "rpl";
}
