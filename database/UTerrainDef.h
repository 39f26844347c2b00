// Terrain definitions: what a kind of ground or water does to movement, combat, supply and
// display in each of the five weathers. One global list, loaded at start-up from the module's
// terrain files and read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "database/UDefList.h"

constexpr int32_t WeatherCount = 5;     // 0 fair, 1 mud, 2 snow, 3 frozen, 4 blizzard
constexpr int32_t MoveTypeCount = 13;   // slots 0 .. 12; slot 12 has no key
constexpr int32_t SubTypeCount = 7;     // model sub-types 0 .. 6
constexpr int32_t ImpassableCost = 3000;

// The file keys of move-type slots 0 .. 11.
extern const char* const MoveTypeKeys[MoveTypeCount - 1];

class TTerrainDef : public TUIDObject {
public:
  TTerrainDef();

  bool IsCrossing = false, IsBeach = false, IsFort = false;
  bool FIsOpenTerrain = false, FIsWildTerrain = false;
  std::string WeatherCategory;
  int32_t WeatherHierarchy = 0;
  int32_t MoveCost[WeatherCount][MoveTypeCount] = {};
  int32_t ATKFire[WeatherCount][SubTypeCount] = {}, DefFire[WeatherCount][SubTypeCount] = {};
  int32_t ATKProt[WeatherCount][SubTypeCount] = {}, DEFProt[WeatherCount][SubTypeCount] = {};
  int32_t ATKTQ[WeatherCount][SubTypeCount] = {}, DEFTQ[WeatherCount][SubTypeCount] = {};
  int32_t HideBonus[WeatherCount] = {}, RangeMod[WeatherCount] = {}, MaxRange[WeatherCount] = {};
  int32_t Supply[WeatherCount] = {}, Harshness[WeatherCount] = {}, FatigueLevel[WeatherCount] = {};
  int32_t ExtraSupply[WeatherCount] = {};
  int32_t Combat_Units_Quota[WeatherCount] = {}, Support_Units_Quota[WeatherCount] = {};
  int32_t Combat_Units_OffCost[WeatherCount] = {}, Support_Units_OffCost[WeatherCount] = {};
  std::string ImageName[WeatherCount], WeatherName[WeatherCount];

  // Max(1, the move cost), ImpassableCost unchanged; weather -1 gives ImpassableCost; a move
  // type outside 0 .. 12 is a critical report and gives ImpassableCost.
  int32_t GetDayCost(int32_t Weather, int32_t MoveType) const;
  // The fire modifier applied Times times: v^Times / 100^(Times-1), rounded halves to even.
  int32_t GetATKFire(int32_t Weather, int32_t SubType, int32_t Times) const;
  int32_t GetDEFFire(int32_t Weather, int32_t SubType, int32_t Times) const;
  // Factor times the modifier.
  int32_t GetATKProt(int32_t Weather, int32_t SubType, int32_t Factor) const;
  int32_t GetDEFProt(int32_t Weather, int32_t SubType, int32_t Factor) const;
  int32_t GetATKTQ(int32_t Weather, int32_t SubType, int32_t Factor) const;
  int32_t GetDEFTQ(int32_t Weather, int32_t SubType, int32_t Factor) const;
  int32_t GetHideBonus(int32_t Weather) const;
  int32_t GetRangeMod(int32_t Weather) const;
  int32_t GetMaxRange(int32_t Weather) const;
  int32_t GetSupply(int32_t Weather) const;
  int32_t GetHarshness(int32_t Weather) const;
  int32_t GetFatigueLevel(int32_t Weather) const;
  int32_t GetCombatUnitsQuota(int32_t Weather) const;
  int32_t GetSupportUnitsQuota(int32_t Weather) const;
  int32_t GetCombatUnitsOffCost(int32_t Weather) const;
  int32_t GetSupportUnitsOffCost(int32_t Weather) const;
  std::string GetImageName(int32_t Weather) const;  // weather outside 0 .. 4 reads weather 0
  std::string GetWeatherName(int32_t Weather) const;
  bool IsOpenTerrain() const { return FIsOpenTerrain; }
  bool IsWildTerrain() const { return FIsWildTerrain; }
  int32_t GetWeatherHierarchy() const { return WeatherHierarchy; }
  // The WeatherCategory text while "weaAdvancedTerrains" is on, else a name fixed by UID.
  std::string GetWeatherCategory() const;
};

class TTerrainDefs : public TDefList<TTerrainDef> {
public:
  // Loads every terrain file of Folder and its subfolders.
  explicit TTerrainDefs(const std::string& Folder);

  int32_t TerrainCount = 0;
  TTerrainDef* BeachTerrain = nullptr;  // the last terrain flagged IsBeach, in UID order
  TTerrainDef* FortTerrain = nullptr;   // the last terrain flagged IsFort
  TTerrainDef* CityTerrain = nullptr;   // terrain 23, whatever its flags

  // The terrain at position UID; out of range a critical report ("too high" / "too low")
  // and nil.
  TTerrainDef* Get(int32_t UID) const;
  // The localized "strUnknown", or with a weather other than -1 the terrain's name of it.
  std::string GetWeatherName(int32_t UID, int32_t Weather) const;
  int32_t Add(std::unique_ptr<TTerrainDef> Terrain) { return TDefList<TTerrainDef>::Add(std::move(Terrain)); }
};

// The one list of the run; nil until the start-up loads it.
extern TTerrainDefs* TerrainDefs;  // non-owning: the module data holds the list
