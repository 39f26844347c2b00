// The start-up loads of the map data, each a step of the start-up sequence: the terrain
// definitions first, the doodad definitions after the media library (window only). The
// regions and the map follow the areas, abilities, structures and factions, as the map
// queries' list (URegionDefs: LoadRegionDefs).
#pragma once

#include <string>

// TerrainDefs from the module's Terrains folder.
void LoadTerrainDefinitions();
// DoodadDefs from the module's Doodads folder (not in the background-hosting pass).
void LoadDoodadDefinitions();
// Frees the map, the doodad and the terrain definitions (program end).
void FreeMapData();
