#include "database/UMap.h"

#include <algorithm>
#include <cstdint>

#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/UTrigo.h"
#include "core/ZuProcUtils.h"
#include "database/UDefList.h"
#include "database/UWorldLink.h"
#include "platform/UFileSystem.h"

TMap* RegionDefs = nullptr;

namespace {

const char* const Loc = "TListRegionDefs.Create";

std::string Value(const std::string& File, const std::string& Key, const std::string& Default = "") {
  return TFileParser::GetValue(File, Key, Default, false);
}

// A required key: a critical report when empty.
std::string Required(const std::string& File, const std::string& Key,
                     const std::string& Message = "Failed to retrieve key") {
  std::string V = Value(File, Key);
  if (V.empty()) Log({Loc, Message, Key, "in file", File}, sevCritical);
  return V;
}

int32_t Scaled(int32_t V) { return ScaleCoordinate(V, sysMapCoordinatesCoeff); }
float ScaledReal(float V) { return V * static_cast<float>(sysMapCoordinatesCoeff) / 100.0f; }
int32_t Field(const std::string& S, int32_t N) { return GetIntWord(S, N, '|', 0, true); }
// Sums and differences of file coordinates, which may lie at the ends of the integer range,
// stop at that range instead of overflowing.
int32_t Clamped(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// The width (or height) of a doodad's image in the media library, the larger of its two
// images when it has an alternative one; 0 without library or definition.
int32_t ImageExtent(const TDoodadDef* D,
                    int32_t (TImageSizes::*Extent)(const std::string&) const) {
  if (!MediaImages || !D) return 0;
  int32_t V = (MediaImages->*Extent)(D->ImageID);
  if (!D->AltImageID.empty() && D->AltImageID != D->ImageID)
    V = std::max(V, (MediaImages->*Extent)(D->AltImageID));
  return V;
}

void LoadRegion(TRegionDef& R, const std::string& F, TStringList& SeenAdjacency) {
  // Identity.
  std::string UIDText = Required(F, "UID");
  R.UID = StrToIntSafe(UIDText, true, 0);
  std::string NameText = Required(F, "Name", "Failed to retrieve key ");
  R.Name = TFileParser::GetAlias("RegionName" + UIDText, true);
  if (R.Name.empty()) R.Name = NameText;
  R.FileName = Value(F, "FileName");
  if (R.FileName.empty()) R.FileName = NameText;

  // Position.
  std::string XT = Required(F, "x"), YT = Required(F, "y");
  std::string XCT = Required(F, "xc"), YCT = Required(F, "yc");
  R.X = Scaled(StrToIntSafe(XT, true, 0));
  R.Y = Scaled(StrToIntSafe(YT, true, 0));
  R.XC = Scaled(StrToIntSafe(XCT, true, 0));
  R.YC = Scaled(StrToIntSafe(YCT, true, 0));

  // Images.
  R.Bitmap = Required(F, "Bitmap");
  R.WinterBitmap = Value(F, "WinterBmp");
  if (R.WinterBitmap.empty()) {
    Log({Loc, "Failed to retrieve key", "WinterBmp", "in file, reverting to standard bitmap", F},
        sevReport);
    R.WinterBitmap = R.Bitmap;
  }

  // Terrain and small fields. No upper bound is applied to the terrain here: a UID past
  // the terrain list is answered by the terrain query with nil.
  R.SetTerrainType(StrToIntSafe(Value(F, "TerrainType", "0"), true, 0));
  if (R.TerrainType < 0) {
    R.SetTerrainType(0);
    Log({Loc, "Erroneous Terrain Type for region (UID/Name)", R.UID, R.Name, ", reverting to 0"},
        sevError);
  }
  TryStrToInt(Value(F, "SprFacing", "0"), R.SprFacing, MinInt);
  if (R.SprFacing < 0 || R.SprFacing > 7) {
    R.SprFacing = 0;
    Log({Loc, "Erroneous Sprite Facing for region (UID/Name)", R.UID, R.Name}, sevReport, true,
        false, 0);
  }
  TryStrToInt(Value(F, "StraitBlock"), R.StraitBlock, 0);
  R.Kind = StrToIntSafe(Value(F, "Kind", "0"), true, 0);
  TryStrToInt(Value(F, "FixedSprite"), R.FixedSprite, 0);

  // Display points, joined into one list text.
  int32_t N = 0;
  if (!TryStrToInt(Value(F, "DisplayNb"), N, MinInt)) {
    Log({Loc, "Display Nb is not a numeric in file", F}, sevCritical);
    N = 0;
  }
  std::string Joined;
  for (int32_t I = 0; I < N; ++I) {
    std::string C = Value(F, "Coo" + std::to_string(I));
    if (C.empty()) Log({Loc, "Undefined Coordinate #", I, "into file", F}, sevCritical);
    Joined += C + "&";
  }

  // Outline.
  TListCoo Outline;
  for (int32_t I = 0;; ++I) {
    std::string P = Value(F, "Poly" + std::to_string(I));
    if (P.empty()) break;
    Outline.AddXYZ(Scaled(Field(P, 1)), Scaled(Field(P, 2)), Scaled(Field(P, 3)));
  }

  if (!IsInteger(XT) || !IsInteger(YT) || !IsInteger(XCT) || !IsInteger(YCT) ||
      !IsInteger(UIDText))
    Log({Loc, "x, y, xc, yc or UID is not a numeric in file", F}, sevCritical);

  TCoo::TextToList(Joined, &R.DisplayPoints, sysMapCoordinatesCoeff, true);
  R.Polygon.Assign(Outline, true);
  R.Polygon.ToSegments(&R.Segments, true);
  R.Polygon.ToPoints(R.PolygonPoints);

  // Fill triangles.
  for (int32_t I = 0;; ++I) {
    std::string T = Value(F, "Triangle" + std::to_string(I));
    if (T.empty()) break;
    auto Tri = std::make_unique<TTriangle>();
    float* V[9] = {&Tri->X1, &Tri->Y1, &Tri->Z1, &Tri->X2, &Tri->Y2,
                   &Tri->Z2, &Tri->X3, &Tri->Y3, &Tri->Z3};
    for (int32_t K = 0; K < 9; ++K) *V[K] = ScaledReal(GetFloatWord(T, K + 1, '|'));
    R.Triangles.Add(std::move(Tri));
  }

  // Bounding box of the outline.
  R.PolyMinX = Scaled(StrToIntSafe(Value(F, "PolyMinX", "0"), true, 0));
  R.PolyMinY = Scaled(StrToIntSafe(Value(F, "PolyMinY", "0"), true, 0));
  R.PolyMaxX = Scaled(StrToIntSafe(Value(F, "PolyMaxX", "0"), true, 0));
  R.PolyMaxY = Scaled(StrToIntSafe(Value(F, "PolyMaxY", "0"), true, 0));
  R.PolyWidth = Clamped(int64_t{R.PolyMaxX} - R.PolyMinX);
  R.PolyHeight = Clamped(int64_t{R.PolyMaxY} - R.PolyMinY);

  // Neighbours: links unique by the value's text, in the order of first appearance; the
  // adjacency list keeps every value.
  SeenAdjacency.Clear();
  for (int32_t I = 0;; ++I) {
    std::string A = Value(F, "Adjacency" + std::to_string(I));
    if (A.empty()) break;
    if (A != "-1") {
      int32_t Before = SeenAdjacency.Count();
      SeenAdjacency.Add(A);
      if (SeenAdjacency.Count() > Before) R.Links.AddLink(StrToIntSafe(A, true, 0));
    }
    R.AdjacencyList.AddInt(StrToIntSafe(A, true, 0));
  }

  // Doodads. Without doodad definitions (the background-hosting pass builds none) the
  // doodads are placed without a definition and without a report each.
  for (int32_t I = 0;; ++I) {
    std::string D = Value(F, "Doodad" + std::to_string(I));
    if (D.empty()) break;
    int32_t Def = Field(D, 1), DX = Scaled(Field(D, 2)), DY = Scaled(Field(D, 3));
    if (DoodadDefs) {
      R.Doodads.Add(std::make_unique<TDoodad>(Def, DX, DY));
    } else {
      R.Doodads.Add(std::make_unique<TDoodad>(TDoodad::Unlinked, Def, DX, DY));
    }
  }

  // Bounds: the outline's box widened by the doodads' images.
  R.BoundsMinX = R.PolyMinX;
  R.BoundsMinY = R.PolyMinY;
  R.BoundsMaxX = R.PolyMaxX;
  R.BoundsMaxY = R.PolyMaxY;
  for (auto& D : R.Doodads) {
    int32_t W = ImageExtent(D->Definition, &TImageSizes::GetImageWidth);
    int32_t H = ImageExtent(D->Definition, &TImageSizes::GetImageHeight);
    R.BoundsMinX = std::min(R.BoundsMinX, D->X);
    R.BoundsMinY = std::min(R.BoundsMinY, D->Y);
    R.BoundsMaxX = std::max(R.BoundsMaxX, Clamped(int64_t{D->X} + W));
    R.BoundsMaxY = std::max(R.BoundsMaxY, Clamped(int64_t{D->Y} + H));
  }

  // Jump links name the crossing of an adjacency or add a link no adjacency gives.
  for (int32_t I = 0;; ++I) {
    std::string J = Value(F, "JumpLink" + std::to_string(I));
    if (J.empty()) break;
    int32_t U = Field(J, 1);
    TRegionLink* L = R.Links.FindByUID(U);
    if (!L) {
      R.Links.AddLink(U);
      L = R.Links.Last();
    }
    L->Crossing = Field(J, 2);
  }

  for (int32_t I = 0;; ++I) {
    std::string T = Value(F, "TransLink" + std::to_string(I));
    if (T.empty()) break;
    R.TransLinks.Add(Field(T, 1), Field(T, 2));
  }
}

}  // namespace

TMap::TMap(const std::string& RegionsFolder) : TMap(RegionsFolder, GameDataFolder + "\\Map.ini") {}

TMap::TMap(const std::string& RegionsFolder, const std::string& MapFile) {
  LoadRegions(RegionsFolder);
  LoadFromFile(MapFile);
}

void TMap::LoadRegions(const std::string& Folder) {
  std::vector<std::string> Files = FindDefFiles(Folder, "rgn", false);
  SetCapacity(Count() + static_cast<int32_t>(Files.size()));
  TStringList Seen;
  Seen.SetSorted(true);
  Seen.SetDuplicates(TDuplicates::dupIgnore);
  std::string Current;
  try {
    for (const std::string& F : Files) {
      Current = F;
      auto R = std::make_unique<TRegionDef>();
      TRegionDef& Ref = *R;
      Add(std::move(R));
      LoadRegion(Ref, F, Seen);
    }
  } catch (const std::exception& E) {
    ReportDefException(Loc, E.what(), Current, 0);
  }
  Log({"TListRegionDefs.Create ", static_cast<int32_t>(Files.size()), " Regions definitions loaded."},
      sevReport);
  Sort([](const TRegionDef* A, const TRegionDef* B) { return CompareUID(A, B); });
  if (!CheckSequence())
    Log({Loc, "Regions definitions have some discrepancies, make sure that 1 - the regions UID "
                   "are numbered in sequence, 2 - Start from zero"}, sevCritical);
}

void TMap::LoadFromFile(const std::string& FileName) {
  if (!Plat::FileExists(FileName)) {
    Log({"TMap.LoadFromFile", "File not found:", FileName}, sevError);
    return;
  }
  TStringList L;
  L.LoadFromFile(FileName);
  SeaLanes.Clear();
  SeaLaneKinds.Clear();
  SeaLaneNames.Clear();  // kept in step with the lanes
  TStringList Rec;
  for (int32_t R = 0;; ++R) {
    bool Found = TFileParser::ReadRecord(L, "{Qor_Lanes}", "{/Qor_Lanes}", R, &Rec, false);
    if (Rec.Count() == 0) break;  // no record number R
    if (!Found || Rec.Count() != 5) continue;
    SeaLaneKinds.AddInt(StrToIntSafe(Rec[1], true, 0));
    SeaLaneNames.Add(Rec[2]);
    auto Points = std::make_unique<TListCoo>();
    Points->ReadTriples(Rec[3], sysMapCoordinatesCoeff);
    SeaLanes.Add(std::move(Points));
  }
}

TRegionDef* TMap::Get(int32_t UID) const {
  if (UID < 0 || UID > Count() - 1) {
    Log({"TMap.Get", "RegionDef Index out of range (Index/MaxIndex):", UID, Count() - 1}, sevCritical);
    return nullptr;
  }
  return TObjectList<TRegionDef>::Get(UID);
}

bool TMap::CheckSequence() const {
  for (int32_t I = 0; I < Count(); ++I) {
    const TRegionDef* R = TObjectList<TRegionDef>::Get(I);
    if (!R || R->UID != I) return false;
  }
  return true;
}

void TMap::FillLaneCache(TIntList& Cache, bool LastPoint) const {
  // A lane without points has no region at its ends.
  for (auto& Lane : SeaLanes) {
    const TCoo* P = Lane->Count() == 0 ? nullptr : (LastPoint ? Lane->Last() : Lane->First());
    Cache.AddInt(P ? RegionAtPoint(P->X, P->Y) : -1);
  }
}

int32_t TMap::LaneEnd(TIntList& Cache, bool LastPoint, int32_t Lane, const char* Location) {
  if (Cache.Count() == 0) FillLaneCache(Cache, LastPoint);
  if (Lane > SeaLanes.Count() - 1 || Lane < 0) {
    Log({Location, "Index out of range:", Lane}, sevCritical);
    return -1;
  }
  return Cache.GetInt(Lane);
}

int32_t TMap::GetSeaLaneOrigin(int32_t Lane) {
  return LaneEnd(SeaLaneOrigins, false, Lane, "TMap.GetSeaLaneOrigin");
}

int32_t TMap::GetSeaLaneDestination(int32_t Lane) {
  return LaneEnd(SeaLaneDestinations, true, Lane, "TMap.GetSeaLaneDestination");
}

int32_t TMap::GetSeaLaneKind(const TListCoo* Points) const {
  for (int32_t I = 0; I < SeaLanes.Count(); ++I)
    if (SeaLanes.Get(I) == Points) return SeaLaneKinds.GetInt(I);
  return -1;
}

int32_t TMap::RegionAtPoint(int32_t X, int32_t Y) const {
  for (auto& R : *this) {
    if (X < R->PolyMinX || X > R->PolyMaxX || Y < R->PolyMinY || Y > R->PolyMaxY) continue;
    if (R->PolygonPoints.size() < 3) continue;
    if (PointInPolygon(R->PolygonPoints, static_cast<int32_t>(R->PolygonPoints.size()) - 1,
                       TPoint{X, Y}))
      return R->UID;
  }
  return -1;
}
