// A region definition: one map region as its region file describes it (UID, name, images,
// centre, terrain, outline and fill triangles, display points, neighbours and special links,
// doodads). Read-only after loading, apart from the fields other subsystems fill at start-up
// and the display-point tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/UCoords.h"
#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "core/UPointTypes.h"
#include "database/UDoodad.h"

class TTerrainDef;
class TArea;
class TTradeAreaInfo;

constexpr int32_t DisplaySlotCount = 9;

class TRegionDef : public TUIDObject {
public:
  TRegionDef();

  int32_t TerrainType = 0;  // the file's terrain; read through GetTerrainType
  std::string Bitmap, WinterBitmap;
  std::string FileName;
  int32_t X = 0, Y = 0;    // where the region's image lies (scaled)
  int32_t XC = 0, YC = 0;  // the centre (scaled)
  int32_t SprFacing = 0;   // 0 .. 7
  int32_t StraitBlock = 0;
  int32_t FixedSprite = 0;
  TListCoo DisplayPoints;
  TListCoo Polygon;
  TPointArray PolygonPoints;  // the outline as points, for the hit test
  TSegments Segments;         // the closed outline
  TIntList AdjacencyList;     // every "Adjacency" value as read, repeats and -1 included
  TTriangles Triangles;
  TRegionLinks Links;         // one per distinct neighbour, with its crossing (-1 none)
  TDoodads Doodads;
  int32_t PolyMinX = 0, PolyMinY = 0, PolyMaxX = 0, PolyMaxY = 0;
  int32_t PolyWidth = 0, PolyHeight = 0;
  int32_t BoundsMinX = 0, BoundsMinY = 0, BoundsMaxX = 0, BoundsMaxY = 0;
  int32_t GrandArea = -1, MidArea = -1;
  // Filled by the economy module.
  TTradeAreaInfo* TradeArea = nullptr;
  bool IsTradeRegion = false;
  std::vector<TTradeAreaInfo*> TradeAreaRefs;
  int32_t WeatherArea = 0;  // set by the weather model when it reads its weather areas
  TDoubleList TransLinks;
  int32_t DisplaySlotOwners[DisplaySlotCount];

  // The file's terrain outside a game; in a game the last override of the region common
  // other than -1, else the file's terrain.
  int32_t GetTerrainType() const;
  // The same rule on given values: the last override other than -1, else the file's terrain.
  static int32_t CurrentTerrain(int32_t FileTerrain, const std::vector<int32_t>& Overrides) {
    for (auto It = Overrides.rbegin(); It != Overrides.rend(); ++It)
      if (*It != -1) return *It;
    return FileTerrain;
  }
  // The terrain definition of GetTerrainType; nil (after the list's report) for a terrain
  // UID outside the list, or before the terrains are loaded.
  TTerrainDef* GetTerrainDef() const;
  void SetTerrainType(int32_t Value) { TerrainType = Value; }
  const std::string& GetBitmapName() const { return Bitmap; }
  const std::string& GetWinterBitmapName() const { return WinterBitmap; }
  // 45 x SprFacing for 1 .. 7, else 0.
  int32_t GetFacingAngle() const;

  // The region's own file: Folder, "\", the UID, the Name and ".rgn". Empty when the name
  // holds a path separator or a drive colon, so that the name cannot lead out of Folder.
  std::string RegionFilePath(const std::string& Folder) const;
  // Rereads the display points from the region's file in the Regions folder and saves the
  // file back; nothing when the file does not exist.
  void ReloadDisplayPoints();
  void ReloadDisplayPoints(const std::string& Folder);
};
