// Localized strings: every text shown to the player comes from the module's strings files
// ("LocalStrings*.csv" in the Settings folder: rows of ";"-separated cells, the key first,
// then one column per language), and the localized formatting of values and names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/UGlobTypes.h"

class TStringList;

// ---- Texts of the key table ------------------------------------------------------------------
// The loaded text of a key (keys compared without regard to case); empty until a strings file
// supplies it, except for the error reporter's message texts, which are English until then.
std::string LocalText(const std::string& Key);
// Stores the text of a key.
void SetLocalText(const std::string& Key, const std::string& Text);
// Forgets every loaded text, tip, turn name and the version text (tests, a fresh start-up).
void ClearLocalTexts();
// The fixed key table, in loading order.
const std::vector<std::string>& LocalKeys();

// ---- Tips, turn names, files ------------------------------------------------------------------
constexpr int32_t InitialTipCount = 31;
// Tips shown while a turn is hosted ("strTip_0_0" ...); TipCount may be lowered by their user.
extern int32_t TipCount;
extern std::vector<std::string> Tips;
// Names of the turns of a year, entry i for the (i + 1)-th turn.
constexpr int32_t TurnNameCount = 48;
extern std::string TurnNames[TurnNameCount];
// Full path of the strings file being read; after loading, the last file read.
extern std::string CurrentLocalFile;
// The engine build's version text; set when at least one strings file was found.
extern std::string VersionText;
extern const char* const EngineVersion;

// The placeholder of message templates: the byte 0xA4 of Windows-1252.
extern const char* const PlaceholderMarker;

// Reads every strings file of the Settings folder: keys (the first file with a non-empty text
// wins), game terms as aliases (first definition wins), tips and turn names (last file wins).
void LoadLocalStrings();
// Loads the current strings file through the parser's cache and rewrites the cached lines in
// place: a line holding ";" becomes its key, "=" and the text of the selected language.
// Answers the cached lines.
TStringList& PrepareLocalFile();
// The text of a key, or of a game term; the key itself when nothing is known of it.
std::string GetLocalString(const std::string& Key);
// Each value in turn replaces the first Marker character still in the text; values beyond
// the markers are ignored, markers beyond the values stay.
std::string FillPlaceholders(const std::string& Template, const std::vector<std::string>& Values,
                             const std::string& Marker = PlaceholderMarker);

// ---- Formatting of values and names ------------------------------------------------------------
// The non-zero assets as "amount word" pairs joined by ", ".
std::string ResourcesToText(const TAssetVector& Assets);
std::string GetDaysLeftText(int32_t Days);
std::string GetUnitTypeName(int32_t UnitType);
std::string GetMoveTypeName(int32_t MoveType);
std::string GetPostureName(int32_t Posture);
std::string GetCivLevelName(int32_t Level);
std::string GetNetworkName(int32_t Network);
std::string GetFamilyName(int32_t FamilyCode);
std::string GetFilterName(int32_t Filter);
// Year of a turn: (Turn - 1) div turns per year + YearFirstTurn.
std::string GetYearText(int32_t Turn);
// Place of a turn in its year, from 0: abs(Turn - 1) mod turns per year.
int32_t GetTurnInYear(int32_t Turn);
// Whether purchases are made on the turn: every turn while "rulProductionIndexes" is blank,
// else the turns whose place in their year (from 0) it lists, blank-separated.
bool IsProductionTurnNumber(int32_t Turn);
std::string GetTurnName(int32_t Turn);
// Turn name and year (French and German: name first), with "," after the first part when
// Comma.
std::string GetTurnDateText(int32_t Turn, bool Comma);
// Fills the turn names for the current turns per year (4, 12, 24 or 48; any other number is
// first set to 12) from the current strings file.
void LoadTurnNames();
