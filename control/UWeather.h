// The weather model: one weather code per map region for the current turn, drawn at the end of
// every turn (and when a scenario is set up) from the module's weather areas and pattern files,
// kept in the game file's "{Weather Patterns}" section, and turned into what the rest of the
// game asks of a region's weather: harshness, fatigue level, hiding, the growth seasons; and
// the weather particles drifting over the map.
//
// Codes: 0 fair, 1 mud, 2 snow, 3 harsh ("Frozen"), 4 very harsh ("Blizzard"), -1 none drawn
// (a region in no weather area while weather areas exist). They index the weather sections of
// the terrain definitions; every per-weather look-up reads -1 as fair.
//
// Data of the module's "Weathers" folder: "WeatherAreas.ini", one area UID per line ("$"
// aliases expanded); without it the weather areas are the Grand Areas. Every other "*.ini" of
// the folder and its subfolders is a pattern file whose every line is one pattern line
// "area internal name|month|weather category|weather name|weight". The five lines of one
// area, month and category give the weights, in per cent, of Fair, Mud, Snow, HarshWeather and
// VHarshWeather in that order; the fifth takes what lies above the first four.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGameSim;
class TParticleEngine;
class TRenderInfos;
class TStringList;
class TTerrainDef;
class TTextWriter;

constexpr int32_t WeatherNone = -1;
constexpr int32_t WeatherFair = 0;
constexpr int32_t WeatherVeryHarsh = 4;
// Which draw the game uses: the severity dice (on), or the weighted bags with spreading.
constexpr bool SeverityDiceWeather = true;

class TWeather {
public:
  // Reads the weather areas and pattern files of the "Weathers" folder (none while the folder
  // global is empty) and writes each listed region's weather area into its definition.
  // Every region's code starts at 0. ParticleCap: the cap of the weather particles.
  TWeather(TGameSim* Owner, int32_t ParticleCap);
  ~TWeather();
  TWeather(const TWeather&) = delete;
  TWeather& operator=(const TWeather&) = delete;

  // ---- the draw ----
  // The draw in use for the turn (SeverityDiceWeather).
  bool CalcTurnWeather(int32_t Turn);
  // Every region's code for the turn, one severity dice per weather area (one for all with
  // "weaUniqueDiceRoll"), each written to the host log. False after a report when the draw
  // failed; the codes are then those before it.
  bool CalcWeathers(int32_t Turn);
  // The other draw: per region a bag of the pattern's codes by weight, then the code spread
  // over the area's regions of the same category and raised on those of a higher hierarchy.
  bool CalcWeathersByBag(int32_t Turn);
  // Spreads the code of Region over the other regions of Area (nothing for Area -1).
  void SpreadAreaWeather(int32_t Area, int32_t Region);

  // ---- the codes ----
  int32_t RegionCount() const { return static_cast<int32_t>(FCodes.size()); }
  // The region's code, -1 .. 4; a region outside the map raises EStringListError.
  int32_t GetWeather(int32_t Region) const {
    if (Region < 0 || Region >= RegionCount()) OutsideTheMap(Region);
    return FCodes[static_cast<size_t>(Region)];
  }
  // A region outside the map, or a code outside -1 .. 4, is an error report and is ignored.
  void SetWeather(int32_t Region, int32_t Code);
  // All codes by region UID: what a load puts aside and back.
  const std::vector<int32_t>& Codes() const { return FCodes; }
  void RestoreCodes(const std::vector<int32_t>& Codes);

  // ---- the game file's section ----
  // Empties Lines and writes "{Weather Patterns}", one "<UID><region name> = <code>" line for
  // every region whose code is not 0, in UID order, and "{/Weather Patterns}".
  bool Serialize(TStringList& Lines) const;
  bool Serialize(TTextWriter& W) const;
  // Reads a section from its start tag to its end tag. A wrong frame is a warning and changes
  // nothing; otherwise every region not named is fair and the weather particles are freed.
  // False after an error when a line names a region beyond the map (the codes read so far
  // stay, the rest are 0).
  bool UnSerialize(const TStringList& Lines);

  // ---- tables ----
  // The month of the turn of the year (January .. December), by the game's turns per year.
  static std::string WeatherMonthName(int32_t TurnOfYear);
  // "Mud" 1, "Snow" 2, "Frozen" or "HarshWeather" 3, "Blizzard" or "VHarshWeather" 4 (exact
  // case); anything else, "Fair" included, 0.
  static int32_t WeatherCodeOfName(const std::string& Name);

  // ---- queries (UWeatherQueries.cpp) ----
  // The terrain's value under the weather code (-1 reads as fair).
  int32_t GetTerrainHarshness(int32_t Terrain, int32_t Code) const;
  int32_t GetTerrainFatigueLevel(int32_t Terrain, int32_t Code) const;
  // The value of the region's current terrain under its code.
  int32_t GetHarshness(int32_t Region) const;
  int32_t GetFatigueLevel(int32_t Region) const;
  int32_t GetHideBonus(int32_t Region) const;
  // Whether nothing grows on the turn: in the north the turns of the cold window (about half
  // the year: with 12 turns a year and turn 1 in January, September to February), in the
  // south the others (a region without a Grand Area counts as southern). Turns per year other
  // than 4, 12, 24 and 48 have no window: reported once, and no turn is a no-growth turn.
  bool IsNoGrowthTurn(int32_t Region, int32_t Turn) const;
  bool IsGrowthTurn(int32_t Region, int32_t Turn) const;
  // The late part of the cold window in the north, its early part in the south.
  bool IsSeasonEdgeTurn(int32_t Region, int32_t Turn) const;
  // Whether the turn falls in the region's winter: the first quarter of the year in the south
  // (and where no Grand Area is), the last quarter-and-more in the north; false for turns per
  // year other than 4, 12, 24 and 48.
  bool IsWinterTurn(int32_t Region, int32_t Turn) const;

  // ---- weather particles ----
  // One frame of the weather particles while a map mode is shown (MapMode): moved, re-tagged
  // with the weather under them every 15th frame, one freed when too many stand in view or the
  // engine is full, one started in the view when there is room.
  void UpdateParticles(const TRenderInfos& Frame, bool MapMode);
  TParticleEngine& Particles() const { return *FParticles; }

  // ---- what was read ----
  // Weather area UIDs in the order they were found.
  const std::vector<int32_t>& WeatherAreas() const { return FAreas; }
  int32_t PatternLineCount() const { return FPatternLines; }
  // The first five '|'-separated fields of a pattern line, empty fields skipped: field K + 1
  // as GetWord(Line, K + 1, '|', true) gives it ('' past the last), in one pass over the line.
  static void PatternFields(const std::string& Line, std::string (&Fields)[5]);

private:
  // One pattern line's weather: its text (name and weight as the file gives them), the code
  // of its name and its weight.
  struct TPatternValue {
    std::string Text;
    int32_t Code = 0;
    int32_t Weight = 0;
  };
  // One weather area as the draw needs it: its UID, name and upper-cased internal name; nil
  // area (Valid false) for a UID the area list does not hold.
  struct TWeatherArea {
    int32_t UID = 0;
    bool Valid = false;
    std::string Name, Key;
  };

  TGameSim* FOwner;
  std::vector<int32_t> FAreas;
  std::vector<TWeatherArea> FAreaInfo;
  // Upper-cased "area|month|category" -> the first five values of that key, in file order.
  struct TPatternIndex;
  std::unique_ptr<TPatternIndex> FPatterns;
  int32_t FPatternLines = 0;
  std::vector<int32_t> FCodes;  // index: region UID
  // Each region's terrain of the map file: module data, fixed once the map is loaded, kept in
  // one row so that a query does not visit the region's definition; the game's terrain
  // changes are read at every call.
  std::vector<int32_t> FFileTerrains;
  std::unique_ptr<TParticleEngine> FParticles;
  int32_t FParticleCap;
  mutable bool FReportedTurnsPerYear = false;

  // A draw for the turn: every region's code first 0 without weather areas, else -1, then
  // Body(Month, Tutorial) draws the areas. A failure is reported and puts the codes back.
  template <class TBody>
  bool Redraw(int32_t Turn, TBody Body);
  void LoadWeatherAreas(const std::string& Folder);
  void LoadPatterns(const std::string& Folder);
  // The values of the region's pattern for the area and upper-cased month; nil when none.
  const std::vector<TPatternValue>* FindPattern(const TWeatherArea& Area, const std::string& Month,
                                                int32_t Region, std::string& Key) const;
  [[noreturn]] static void OutsideTheMap(int32_t Region);
  bool IsSouthern(int32_t Region) const;
  // The region's current terrain type (the game's terrain changes honoured), and its
  // definition (nil after the terrain list's report).
  int32_t TerrainTypeOf(int32_t Region) const;
  const TTerrainDef* TerrainOf(int32_t Region) const;
};
