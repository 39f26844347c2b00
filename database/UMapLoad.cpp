#include "database/UMapLoad.h"

#include "core/UGlobVar.h"
#include "database/UDoodad.h"
#include "database/UMap.h"
#include "database/UTerrainDef.h"

void LoadTerrainDefinitions() { TerrainDefs = std::make_unique<TTerrainDefs>(TerrainsFolder); }

void LoadDoodadDefinitions() { DoodadDefs = std::make_unique<TDoodadDefs>(DoodadsFolder); }

void FreeMapData() {
  RegionDefs.reset();
  DoodadDefs.reset();
  TerrainDefs.reset();
}
