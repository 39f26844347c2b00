// Folder layout and module selection: the module folder, every folder and file path the
// subsystems use, the game-file extensions, and the folders the program writes into.
// Paths are texts with "\" between folders; set once at start-up, then read-only.
#pragma once

#include <cstdint>
#include <string>

// Base values.
extern std::string ExePath;        // executable's folder, trailing "\"
extern std::string ExeFolderName;  // name of the executable's folder
extern std::string UserFolder;     // documents folder + "\" + ExeFolderName + "\"
extern bool UserFolderMode;        // "UserPath.ini" lies beside the executable
extern std::string ModuleFolder;   // module folder relative to ExePath, one trailing "\"

// Under the module folder beside the executable.
extern std::string GameDataFolder, TerrainsFolder, DoodadsFolder, AbilitiesFolder, StructuresFolder,
    FactionsFolder, MerchandisesFolder, EthnicsFolder, ReligionsFolder, FacModsFolder,
    FacAttribsFolder, ResearchFolder, RulersFolder, DiplomacyFolder, ModelsFolder, UnitsFolder,
    RegionsFolder, ParticlesFolder, AIFolder, AreasFile, AreasExtInfosFile, WeathersFolder,
    TradeFolder, GraphicsFolder, GraphicsEventsFolder, SoundsFolder, MusicsFolder, FrontEndFolder,
    FontsFolder, AliasesFolder, IncludesFolder, EventsFolder, ScriptsFolder, ScriptIniFile,
    ScriptBatchFile, ScensFolder, MPSavesFolder, SavesName, BackupSuffix;

// Under the module folder of the user folder in user-folder mode, else beside the executable.
extern std::string SavesFolder, LogsFolder, AILogsFolder, SettingsFolder, LocalStringsMask,
    ReportFolder, ScriptReportFile, ScriptPreParseFile, ScriptPostParseFile, ResReportPrefix,
    DiplReportPrefix, DICondReportPrefix, DIReportPrefix;

// Game-file extensions, without the dot.
extern std::string ExtBitmap, ExtHost, ExtScenario, ExtTurn, ExtOrders, ExtScript, ExtReplay;

// False when the write probe of CreateFolders failed: the executable's (or user) folder
// cannot be written, and the Logs and Saves folders lie under the temporary folder.
extern bool BaseFolderWritable;
// The folder of the temporary folder private to the user that CreateFolders took for a folder
// it could not make where it belongs ('' when it took none).
extern std::string FallbackFolder;
// True for the whole run of the background-hosting pass (no window is ever shown).
extern bool BackgroundHosting;

// The shell's special folder number of the user's documents.
constexpr int32_t CSIDL_PERSONAL = 5;

// The main window's rule: exactly two parameters, the first "modpath" (any case), select
// the second as the module folder (with one trailing "\"). Runs before InitPaths. A module
// folder, from here, a "MOD" parameter or "ModPath.ini", is one plain folder name: any other
// text (separators, "." or "..") is refused with a warning and "MXB" taken instead.
void SetModuleFolderFromParams();

// The whole layout: InitUserFolders, every path, CreateFolders, the extensions.
void InitPaths();
// The extensions of the files the program names (game files, images, scripts, replays); InitPaths
// sets them too.
void SetFileExtensions();
// Base values and the module folder.
void InitUserFolders();
// Creates the Logs, Saves and report folders, falling back to a folder of the temporary
// folder private to the user ("QOR-<user id>", refused when another user could write it).
void CreateFolders();
// The path of a special folder ('' when there is none); only the documents folder exists here.
std::string GetSpecialFolder(int32_t CSIDL);
