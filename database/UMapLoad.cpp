/*
 * Fills ModuleData with the terrain and doodad definitions, each built from its own folder, and at
 * the end clears the regions, then the doodads, then the terrains.
 */
#include "database/UMapLoad.h"

#include "core/UGlobVar.h"
#include "database/UDoodad.h"
#include "database/UMap.h"
#include "database/UModuleData.h"
#include "database/UTerrainDef.h"

void LoadTerrainDefinitions() { ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(TerrainsFolder)); }

void LoadDoodadDefinitions() { ModuleData().SetDoodadDefs(std::make_unique<TDoodadDefs>(DoodadsFolder)); }

void FreeMapData() {
  ModuleData().SetRegionDefs(nullptr);
  ModuleData().SetDoodadDefs(nullptr);
  ModuleData().SetTerrainDefs(nullptr);
}
