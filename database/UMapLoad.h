// The start-up loads of the map data, each a step of the start-up sequence: the terrain
// definitions first, the doodad definitions after the media library (window only), the
// regions and the map after the areas, abilities, structures and factions.
#pragma once

#include <string>

// TerrainDefs from the module's Terrains folder.
void LoadTerrainDefinitions();
// DoodadDefs from the module's Doodads folder (not in the background-hosting pass).
void LoadDoodadDefinitions();
// RegionDefs from the module's Regions folder and the GameData folder's "Map.ini".
void LoadRegionsAndMap();
// Frees what the three loads built (program end).
void FreeMapData();
