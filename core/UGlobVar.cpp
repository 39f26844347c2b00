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
std::string FallbackFolder;
bool BackgroundHosting = false;

namespace {

// The fallback for a folder that cannot be written where it belongs: inside a folder of
// the temporary folder that only this user may write, so that nobody else can plant links
// there. '' (no fallback) when that folder cannot be had safely. Asked for (and reported) at
// most once per layout.
class TFallback {
public:
  std::string Folder(const std::string& Name) {
    if (!FAsked) {
      FAsked = true;
      std::string Why;
      FRoot = Plat::PrivateTempFolder("QOR", Why);
      if (FRoot.empty())
        Log({"UGlobVar.CreateFolders", "Fallback folder refused in", Plat::TempFolder(), "-", Why},
            sevWarning, true, false, 0);
    }
    if (!FRoot.empty()) FallbackFolder = FRoot;
    return FRoot.empty() ? std::string() : FRoot + "\\" + Name;
  }

private:
  bool FAsked = false;
  std::string FRoot;
};

// A module folder is one folder beside the program (or in the user folder): a plain name,
// without separators and never "." or "..". Trailing separators are dropped. The default
// module stands in for any other text, with a warning.
std::string PlainModuleFolder(const std::string& Given, const char* Source) {
  std::string Name = Given;
  while (!Name.empty() && (Name.back() == '\\' || Name.back() == '/')) Name.pop_back();
  const bool Plain = Name.find_first_of(std::string("\\/\0", 3)) == std::string::npos && Name != "." &&
                     Name != "..";
  if (Plain) return Name + "\\";
  Log({"UGlobVar.InitUserFolders", "Module folder refused:", Given, "- from", Source,
       "- it must be one folder name; using MXB"},
      sevWarning, true, false, 0);
  return "MXB\\";
}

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

// Creates Folder with its parents; when that fails, the fallback Name instead (failures
// ignored).
void ForceOrFallback(std::string& Folder, TFallback& Fallback, const std::string& Name) {
  if (Plat::ForceFolders(Folder)) return;
  Folder = Fallback.Folder(Name);
  Plat::ForceFolders(Folder);
}

// The write probe: a new file created exclusively, never through a link nor over an existing
// file. When "!" is taken (a stale probe, or something planted), fresh names beside it.
bool ProbeWritable(const std::string& Folder) {
  for (int32_t N = 0; N < 100; ++N) {
    const std::string Probe = Folder + (N == 0 ? std::string("!") : "!" + std::to_string(N));
    // Another pass starting beside this one may hold the same probe for a moment: a name that
    // was taken and is gone again is tried anew before the folder is taken for unwritable.
    bool Taken = false;
    for (int32_t Try = 0; Try < 3 && !Taken; ++Try) {
      if (Plat::CreateNewFile(Probe)) {
        Plat::DeleteFile(Probe);
        return true;
      }
      Taken = Plat::PathExists(Probe);
    }
    if (!Taken) return false;
  }
  return false;
}

}  // namespace

std::string GetSpecialFolder(int32_t CSIDL) {
  if (CSIDL == CSIDL_PERSONAL) return Plat::DocumentsFolder();
  return std::string();
}

void SetModuleFolderFromParams() {
  if (Application.ParamCount() != 2 || !SameText(Application.ParamStr(1), "modpath")) return;
  ModuleFolder = PlainModuleFolder(Application.ParamStr(2), "modpath");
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
      ModuleFolder = PlainModuleFolder(GetWord(P, 2, ' ', true), "MOD");
    else
      ModuleFolder = PlainModuleFolder(P.size() > 4 ? P.substr(4, 255) : std::string(), "MOD");
    return;
  }
  std::vector<std::string> Lines;
  std::string Ini = (UserFolderMode ? UserFolder : ExePath) + "ModPath.ini";
  if (Plat::ReadLines(Ini, Lines) && !Lines.empty()) {
    ModuleFolder = PlainModuleFolder(Lines[0], "ModPath.ini");
    return;
  }
  ModuleFolder = "MXB\\";
}

void CreateFolders() {
  // 1. Write probe of the folder the program writes into.
  std::string ProbeFolder = UserFolderMode ? UserFolder : ExePath;
  if (UserFolderMode) Plat::ForceFolders(UserFolder);
  TFallback Fallback;
  FallbackFolder.clear();
  const std::string Wanted = SavesFolder;
  BaseFolderWritable = ProbeWritable(ProbeFolder);
  if (!BaseFolderWritable) {
    SetLogsFolder(Fallback.Folder("Logs"));
    SavesFolder = Fallback.Folder("Saves");
  }

  // 2 to 4. The folders written into, each with its fallback.
  std::string Folder = LogsFolder;
  ForceOrFallback(Folder, Fallback, "Logs");
  if (Folder != LogsFolder) SetLogsFolder(Folder);
  ForceOrFallback(SavesFolder, Fallback, "Saves");
  Folder = ReportFolder;
  ForceOrFallback(Folder, Fallback, "Scripts");
  if (Folder != ReportFolder) SetReportFolder(Folder);

  // 5.
  if (!Plat::FolderExists(LogsFolder) || !Plat::FolderExists(SavesFolder)) {
    Log({"Unable to create log&save directories, location:", Plat::ToNative(SavesFolder.empty() ? Wanted : SavesFolder)},
        sevCritical);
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
  SetFileExtensions();
}

void SetFileExtensions() {
  ExtBitmap = "bmp";
  ExtHost = "hst";
  ExtScenario = "scn";
  ExtTurn = "trn";
  ExtOrders = "ord";
  ExtScript = "sct";
  ExtReplay = "rpl";
}
