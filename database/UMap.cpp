#include "database/UMap.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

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

// The "Key = Value" lines of one region file, read in one pass: every key a region asks for
// is then found without a scan of the file. The first line of a key holds, keys compare
// without regard to ASCII case, and a value is what the file parser's lookup gives. Keys and
// values stay in the parser's cache, which nothing reloads while a region is read.
class TRegionKeys {
public:
  explicit TRegionKeys(const std::string& File) : FFile(File) {
    TFileParser::PreLoad(File);
    if (TFileParser::CachedFileName() != File) return;  // reported by the parser
    TStringList& Lines = TFileParser::GetLines();
    size_t Slots = 16;
    while (Slots < static_cast<size_t>(Lines.Count()) * 2) Slots *= 2;
    FSlots.assign(Slots, TEntry{});
    for (int32_t I = 0; I < Lines.Count(); ++I) {
      const std::string& L = Lines.Strings(I);
      const size_t Eq = L.find('=');
      if (Eq == std::string::npos) continue;
      size_t B = 0, E = L.size();
      while (B < E && static_cast<unsigned char>(L[B]) <= 0x20) ++B;
      while (E > B && static_cast<unsigned char>(L[E - 1]) <= 0x20) --E;
      size_t KE = Eq;
      while (KE > B && static_cast<unsigned char>(L[KE - 1]) <= 0x20) --KE;
      if (KE <= B) continue;
      // The value: after the key, without the blanks, "=" and tabs that lead it.
      size_t V = KE;
      while (V < E && (L[V] == ' ' || L[V] == '=' || L[V] == '\t')) ++V;
      const std::string_view Key(L.data() + B, KE - B);
      TEntry& Slot = Find(Key);
      if (Slot.Key.data()) continue;  // the first line of a key holds
      Slot.Key = Key;
      Slot.Value = std::string_view(L.data() + V, E - V);
    }
  }
  const std::string& File() const { return FFile; }
  // Empty when the file has no such key.
  std::string_view View(std::string_view Key) const {
    if (FSlots.empty()) return {};
    return const_cast<TRegionKeys*>(this)->Find(Key).Value;
  }
  std::string Value(std::string_view Key, const std::string& Default = "") const {
    if (FSlots.empty()) return Default;
    const TEntry& E = const_cast<TRegionKeys*>(this)->Find(Key);
    return E.Key.data() ? std::string(E.Value) : Default;
  }
  int32_t Count() const { return static_cast<int32_t>(FSlots.size() / 2); }

private:
  struct TEntry {
    std::string_view Key, Value;
  };
  static char Up(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }
  // The slot of Key: the one holding it, else the empty one where it would go.
  TEntry& Find(std::string_view Key) {
    uint64_t H = 1469598103934665603ull;
    for (char C : Key) H = (H ^ static_cast<unsigned char>(Up(C))) * 1099511628211ull;
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = static_cast<size_t>(H) & Mask;; I = (I + 1) & Mask) {
      TEntry& S = FSlots[I];
      if (!S.Key.data()) return S;
      if (S.Key.size() != Key.size()) continue;
      size_t K = 0;
      while (K < Key.size() && Up(S.Key[K]) == Up(Key[K])) ++K;
      if (K == Key.size()) return S;
    }
  }
  std::string FFile;
  std::vector<TEntry> FSlots;
};

// The first Max fields of S between runs of "|" (empty fields skipped), as the word readers
// count them; missing fields are empty.
void SplitWords(std::string_view S, std::string* Out, int32_t Max) {
  int32_t K = 0;
  size_t I = 0;
  while (K < Max) {
    while (I < S.size() && S[I] == '|') ++I;
    if (I >= S.size()) break;
    const size_t Start = I;
    while (I < S.size() && S[I] != '|') ++I;
    Out[K++].assign(S.data() + Start, I - Start);
  }
  for (; K < Max; ++K) Out[K].clear();
}

// A required key: a critical report when empty.
std::string Required(const TRegionKeys& F, const std::string& Key,
                     const std::string& Message = "Failed to retrieve key") {
  std::string V = F.Value(Key);
  if (V.empty()) Log({Loc, Message, Key, "in file", F.File()}, sevCritical);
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

void LoadRegion(TRegionDef& R, const std::string& File, TStringList& SeenAdjacency) {
  const TRegionKeys Keys(File);
  const TRegionKeys& F = Keys;
  auto Value = [&Keys](std::string_view Key, const std::string& Default = "") {
    return Keys.Value(Key, Default);
  };
  // Identity.
  std::string UIDText = Required(F, "UID");
  R.UID = StrToIntSafe(UIDText, true, 0);
  std::string NameText = Required(F, "Name", "Failed to retrieve key ");
  R.Name = TFileParser::GetAlias("RegionName" + UIDText, true);
  if (R.Name.empty()) R.Name = NameText;
  R.FileName = Value("FileName");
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
  R.WinterBitmap = Value("WinterBmp");
  if (R.WinterBitmap.empty()) {
    Log({Loc, "Failed to retrieve key", "WinterBmp", "in file, reverting to standard bitmap", File},
        sevReport);
    R.WinterBitmap = R.Bitmap;
  }

  // Terrain and small fields. No upper bound is applied to the terrain here: a UID past
  // the terrain list is answered by the terrain query with nil.
  R.SetTerrainType(StrToIntSafe(Value("TerrainType", "0"), true, 0));
  if (R.TerrainType < 0) {
    R.SetTerrainType(0);
    Log({Loc, "Erroneous Terrain Type for region (UID/Name)", R.UID, R.Name, ", reverting to 0"},
        sevError);
  }
  TryStrToInt(Value("SprFacing", "0"), R.SprFacing, MinInt);
  if (R.SprFacing < 0 || R.SprFacing > 7) {
    R.SprFacing = 0;
    Log({Loc, "Erroneous Sprite Facing for region (UID/Name)", R.UID, R.Name}, sevReport);
  }
  TryStrToInt(Value("StraitBlock"), R.StraitBlock, 0);
  R.Kind = StrToIntSafe(Value("Kind", "0"), true, 0);
  TryStrToInt(Value("FixedSprite"), R.FixedSprite, 0);

  // Display points, joined into one list text.
  int32_t N = 0;
  if (!TryStrToInt(Value("DisplayNb"), N, MinInt)) {
    Log({Loc, "Display Nb is not a numeric in file", File}, sevCritical);
    N = 0;
  }
  // The file cannot hold more coordinates than it has lines.
  N = std::min(N, Keys.Count());
  std::string Joined;
  for (int32_t I = 0; I < N; ++I) {
    std::string C = Value("Coo" + std::to_string(I));
    if (C.empty()) Log({Loc, "Undefined Coordinate #", I, "into file", File}, sevCritical);
    Joined += C + "&";
  }

  // Outline.
  TListCoo Outline;
  std::string W[9];
  std::string KeyName;
  auto Numbered = [&KeyName](const char* Stem, int32_t I) -> const std::string& {
    KeyName = Stem;
    KeyName += std::to_string(I);
    return KeyName;
  };
  for (int32_t I = 0;; ++I) {
    const std::string_view P = Keys.View(Numbered("Poly", I));
    if (P.empty()) break;
    SplitWords(P, W, 3);
    Outline.AddXYZ(Scaled(Field(W[0], 1)), Scaled(Field(W[1], 1)), Scaled(Field(W[2], 1)));
  }

  if (!IsInteger(XT) || !IsInteger(YT) || !IsInteger(XCT) || !IsInteger(YCT) ||
      !IsInteger(UIDText))
    Log({Loc, "x, y, xc, yc or UID is not a numeric in file", File}, sevCritical);

  TCoo::TextToList(Joined, &R.DisplayPoints, sysMapCoordinatesCoeff, true);
  R.Polygon.Assign(Outline, true);
  R.Polygon.ToSegments(&R.Segments, true);
  R.Polygon.ToPoints(R.PolygonPoints);

  // Fill triangles.
  for (int32_t I = 0;; ++I) {
    const std::string_view T = Keys.View(Numbered("Triangle", I));
    if (T.empty()) break;
    SplitWords(T, W, 9);
    auto Tri = std::make_unique<TTriangle>();
    float* V[9] = {&Tri->X1, &Tri->Y1, &Tri->Z1, &Tri->X2, &Tri->Y2,
                   &Tri->Z2, &Tri->X3, &Tri->Y3, &Tri->Z3};
    for (int32_t K = 0; K < 9; ++K) *V[K] = ScaledReal(GetFloatWord(W[K], 1, '|'));
    R.Triangles.Add(std::move(Tri));
  }

  // Bounding box of the outline.
  R.PolyMinX = Scaled(StrToIntSafe(Value("PolyMinX", "0"), true, 0));
  R.PolyMinY = Scaled(StrToIntSafe(Value("PolyMinY", "0"), true, 0));
  R.PolyMaxX = Scaled(StrToIntSafe(Value("PolyMaxX", "0"), true, 0));
  R.PolyMaxY = Scaled(StrToIntSafe(Value("PolyMaxY", "0"), true, 0));
  R.PolyWidth = Clamped(int64_t{R.PolyMaxX} - R.PolyMinX);
  R.PolyHeight = Clamped(int64_t{R.PolyMaxY} - R.PolyMinY);

  // Neighbours: links unique by the value's text, in the order of first appearance; the
  // adjacency list keeps every value.
  SeenAdjacency.Clear();
  for (int32_t I = 0;; ++I) {
    std::string A = Value("Adjacency" + std::to_string(I));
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
    std::string D = Value("Doodad" + std::to_string(I));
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
    std::string J = Value("JumpLink" + std::to_string(I));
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
    std::string T = Value("TransLink" + std::to_string(I));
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
  std::vector<std::pair<TRegionDef*, std::string>> FileOf;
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
      FileOf.emplace_back(&Ref, F);
      LoadRegion(Ref, F, Seen);
    }
  } catch (const std::exception& E) {
    ReportDefException(Loc, E.what(), Current, 0);
  }
  // A link to the region itself or to a region the map does not hold leads nowhere.
  std::unordered_set<int32_t> UIDs;
  for (const auto& [R, F] : FileOf) UIDs.insert(R->UID);
  for (const auto& [R, F] : FileOf)
    for (const auto& L : R->Links) {
      if (L->RegionUID == R->UID)
        Log({Loc, "Region links to itself in file", F, "link to region", L->RegionUID},
            sevError);
      else if (UIDs.count(L->RegionUID) == 0)
        Log({Loc, "Region links to a region that does not exist in file", F, "link to region",
             L->RegionUID},
            sevError);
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
