// The generator of synthetic worlds: writes the map files of a module (terrain and doodad
// definitions, doodad images, one region file per region and the map file with the sea
// lanes) from a few parameters. The same code writes the shipped sample world and the large
// worlds of the benchmarks; a given set of parameters always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TWorldGenParams {
  // The grid of cells, one region per cell. When Layout is given its rows and columns win.
  int32_t Cols = 8;
  int32_t Rows = 7;
  // One character per cell (see worldgen.cpp for the codes); empty: a procedural layout of
  // two land masses split by a strait, ringed by ocean, with a mountain chain.
  std::vector<std::string> Layout;
  // Region names by UID; missing ones are made from syllables.
  std::vector<std::string> Names;
  int32_t CellWidth = 240;   // map units at 100 per cent
  int32_t CellHeight = 200;
  uint32_t Seed = 20240611;
  bool WriteTerrains = true;     // GameData\Terrains
  bool WriteDoodads = true;      // GameData\Doodads and Graphics\Doodads
  // Each of a region's eight outline edges is cut into this many pieces (drawn per region
  // between the two bounds), points on the straight edge: real maps draw outlines in detail.
  int32_t OutlineSplitMin = 1;
  int32_t OutlineSplitMax = 1;
};

// Writes the world into ModuleFolder (program form, created when missing): GameData\Regions,
// GameData\Map.ini and, as asked, the terrain and doodad definitions. Region files already in
// GameData\Regions are removed first so that a smaller world leaves no stray region behind.
// False with Error set when a file cannot be written.
bool GenerateWorld(const std::string& ModuleFolder, const TWorldGenParams& Params,
                   std::string& Error);

// The parameters of the shipped sample world (data/MXB).
TWorldGenParams SampleWorldParams();

// A procedural world of about RegionCount regions, for the benchmarks.
TWorldGenParams LargeWorldParams(int32_t RegionCount);
