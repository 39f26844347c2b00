// The one owner of the loaded module's definitions. Every list is created in the order of the
// start-up (terrains, areas and theaters, abilities, structures, factions, doodads, regions
// and the map, then the models and unit definitions of the game world) and freed in the
// reverse order. The global names of the lists (TerrainDefs, Areas, RegionDefs ...) are
// non-owning pointers into it, cleared before their list is freed. The game simulation stands
// on these lists and is freed before them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TTerrainDefs;
class TAreas;
class TTheaters;
class TAbiDefs;
class TStrucDefs;
class TFactionDefs;
class TDoodadDefs;
class TMap;
class TModels;
class TListUnitDefs;

class TModuleData {
public:
  TModuleData();
  ~TModuleData();
  TModuleData(const TModuleData&) = delete;
  TModuleData& operator=(const TModuleData&) = delete;

  // Each setter frees the list it replaces and points the list's global name at the new
  // one (nil for an empty pointer).
  TTerrainDefs* SetTerrainDefs(std::unique_ptr<TTerrainDefs> List);
  TAreas* SetAreas(std::unique_ptr<TAreas> List);
  TTheaters* SetTheaters(std::unique_ptr<TTheaters> List);
  TAbiDefs* SetAbiDefs(std::unique_ptr<TAbiDefs> List);
  TStrucDefs* SetStrucDefs(std::unique_ptr<TStrucDefs> List);
  TFactionDefs* SetFactionDefs(std::unique_ptr<TFactionDefs> List);
  TDoodadDefs* SetDoodadDefs(std::unique_ptr<TDoodadDefs> List);
  TMap* SetRegionDefs(std::unique_ptr<TMap> List);
  TModels* SetModels(std::unique_ptr<TModels> List);
  TListUnitDefs* SetUnitDefs(std::unique_ptr<TListUnitDefs> List);

  // Frees every list, the last of the start-up first.
  void Free();

private:
  // In the start-up order; Free and the destructor go from the bottom up.
  std::unique_ptr<TTerrainDefs> FTerrainDefs;
  std::unique_ptr<TAreas> FAreas;
  std::unique_ptr<TTheaters> FTheaters;
  std::unique_ptr<TAbiDefs> FAbiDefs;
  std::unique_ptr<TStrucDefs> FStrucDefs;
  std::unique_ptr<TFactionDefs> FFactionDefs;
  std::unique_ptr<TDoodadDefs> FDoodadDefs;
  std::unique_ptr<TMap> FRegionDefs;
  std::unique_ptr<TModels> FModels;
  std::unique_ptr<TListUnitDefs> FUnitDefs;
};

// The module data of the running program, created at its first use; its freeing is a
// program-end step (after the game simulation's).
TModuleData& ModuleData();
// Frees the module data and every list in it.
void FreeModuleData();
// The level of that program-end step: below the game simulation's.
constexpr int32_t ModuleDataEndLevel = 2;

// The definitions of the background-hosting pass from the module folder laid out by the start-up:
// terrains, areas and theaters, abilities, structures, factions, region definitions and map,
// each announced by Step (the pass's status line, may be nil). False when Folder does not
// exist or a list could not be built; the lists built so far stay.
bool LoadModule(const std::string& Folder, void (*Step)(const char* Text));
// The definitions the game world reads when it is created: the models, then the unit
// definitions. False when a list failed its sequence check or could not be built.
bool LoadGameWorldDefinitions();
