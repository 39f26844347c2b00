#include "database/UMap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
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

// The numbered keys a region reads in sequence ("Poly0", "Poly1", ... until one is missing).
enum TStem { stCoo, stPoly, stTriangle, stAdjacency, stDoodad, stJumpLink, stTransLink, StemCount };
constexpr std::string_view StemNames[StemCount] = {"Coo",    "Poly",     "Triangle", "Adjacency",
                                                   "Doodad", "JumpLink", "TransLink"};

char Up(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }
bool Blank(char C) { return static_cast<unsigned char>(C) <= 0x20; }

// The "Key = Value" lines of one region file, read in one pass: every key a region asks for
// is then found without a scan of the file. The first line of a key holds, keys compare
// without regard to ASCII case, and a value is what the file parser's lookup gives: the
// file's lines as the parser splits them (CR LF, LF or a lone CR), aliases expanded. The
// numbered keys are kept by their number. One reader serves every file of a load, so that
// its buffers are reused from file to file.
class TRegionKeys {
public:
  // Reads File; a file that cannot be read has no keys (reported as the parser reports it).
  void Load(const std::string& File) {
    FFile = File;
    FLines.clear();
    for (int32_t S = 0; S < StemCount; ++S) FNumbered[S].clear();
    for (size_t I : FUsed) FSlots[I] = TEntry{};
    FUsed.clear();
    if (!ReadLines(File)) {
      FSlots.clear();
      return;
    }
    size_t Slots = 16;
    while (Slots < FLines.size() * 2) Slots *= 2;
    if (FSlots.size() != Slots) FSlots.assign(Slots, TEntry{});
    for (std::string_view L : FLines) AddLine(L);
  }
  const std::string& File() const { return FFile; }
  std::string Value(std::string_view Key, const std::string& Default = "") const {
    if (FSlots.empty()) return Default;
    const TEntry& E = FSlots[Find(Key)];
    return E.Key.data() ? std::string(E.Value) : Default;
  }
  // The value of the key Stem followed by N ("Poly" 12: "Poly12"); empty when missing.
  std::string_view Numbered(TStem Stem, int32_t N) const {
    const std::vector<TEntry>& V = FNumbered[Stem];
    return N >= 0 && static_cast<size_t>(N) < V.size() ? V[static_cast<size_t>(N)].Value
                                                        : std::string_view();
  }
  // The number of entries the reader has room for; never less than the file's lines.
  int32_t Count() const { return static_cast<int32_t>(FSlots.size() / 2); }

private:
  struct TEntry {
    std::string_view Key, Value;  // Key.data() is nil for a free entry
  };

  // The lines of File into FLines: views of the file's bytes, or of the expanded lines when
  // the file holds the alias indicator. False when it cannot be read.
  bool ReadLines(const std::string& File) {
    if (!TFileParser::ForceReload && TFileParser::CachedFileName() == File) {
      // The parser holds this very file already: its lines are what a lookup would read.
      for (int32_t I = 0, N = TFileParser::LineCount(); I < N; ++I)
        FLines.push_back(TFileParser::CachedLine(I));
      return true;
    }
    bool Read = false;
    try {
      Read = Plat::ReadFile(File, FBuffer);
      if (Read && std::memchr(FBuffer.data(), TFileParser::AliasIndicator[0], FBuffer.size())) {
        TFileParser::SplitText(FBuffer, FExpanded, true);
        for (int32_t I = 0; I < FExpanded.Count(); ++I) FLines.push_back(FExpanded.Strings(I));
        return true;
      }
    } catch (const std::exception&) {
      FLines.clear();
      Log({"TFileParser.PreLoad", "Error on loading file: ", File}, sevError);
      return false;
    }
    if (!Read) {
      if (!Plat::FileExists(File))
        Log({"TFileParser.PreLoad", "File not found: ", File}, sevError);
      else
        Log({"TFileParser.PreLoad", "Error on loading file: ", File}, sevError);
      return false;
    }
    // A line ends at CR LF, LF or a lone CR; a break at the very end opens no further line.
    const char* P = FBuffer.data();
    const char* const End = P + FBuffer.size();
    while (P < End) {
      auto Find = [](const char* From, const char* To, char C) {
        const void* At = std::memchr(From, C, static_cast<size_t>(To - From));
        return At ? static_cast<const char*>(At) : To;
      };
      const char* Q = Find(P, Find(P, End, '\n'), '\r');
      FLines.emplace_back(P, static_cast<size_t>(Q - P));
      if (Q == End) break;
      P = (*Q == '\r' && Q + 1 < End && Q[1] == '\n') ? Q + 2 : Q + 1;
    }
    return true;
  }

  void AddLine(std::string_view L) {
    const size_t Eq = L.find('=');
    if (Eq == std::string_view::npos) return;
    size_t B = 0, E = L.size();
    while (B < E && Blank(L[B])) ++B;
    while (E > B && Blank(L[E - 1])) --E;
    size_t KE = Eq;
    while (KE > B && Blank(L[KE - 1])) --KE;
    if (KE <= B) return;
    // The value: after the key, without the blanks, "=" and tabs that lead it.
    size_t V = KE;
    while (V < E && (L[V] == ' ' || L[V] == '=' || L[V] == '\t')) ++V;
    const std::string_view Key = L.substr(B, KE - B);
    const std::string_view Value = L.substr(V, E - V);
    TStem Stem;
    size_t N;
    if (NumberedKey(Key, Stem, N)) {
      // A number past the file's lines can never be asked for: every lower one comes first.
      if (N >= FLines.size()) return;
      std::vector<TEntry>& List = FNumbered[Stem];
      if (List.size() <= N) List.resize(N + 1);
      if (!List[N].Key.data()) List[N] = TEntry{Key, Value};
      return;
    }
    const size_t I = Find(Key);
    if (FSlots[I].Key.data()) return;  // the first line of a key holds
    FSlots[I] = TEntry{Key, Value};
    FUsed.push_back(I);
  }

  // A stem followed by a number written as the reader asks for it (no sign, no leading 0).
  static bool NumberedKey(std::string_view Key, TStem& Stem, size_t& N) {
    const char First = Up(Key[0]);
    for (int32_t S = 0; S < StemCount; ++S) {
      const std::string_view Name = StemNames[S];
      if (Name[0] != First || Key.size() <= Name.size() || Key.size() > Name.size() + 9) continue;
      size_t K = 1;
      while (K < Name.size() && Up(Key[K]) == Up(Name[K])) ++K;
      if (K < Name.size()) continue;
      if (Key[K] == '0' && Key.size() > K + 1) return false;
      size_t V = 0;
      for (; K < Key.size(); ++K) {
        if (Key[K] < '0' || Key[K] > '9') return false;
        V = V * 10 + static_cast<size_t>(Key[K] - '0');
      }
      Stem = static_cast<TStem>(S);
      N = V;
      return true;
    }
    return false;
  }

  // The slot of Key: the one holding it, else the free one where it would go.
  size_t Find(std::string_view Key) const {
    uint64_t H = 1469598103934665603ull;
    for (char C : Key) H = (H ^ static_cast<unsigned char>(Up(C))) * 1099511628211ull;
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = static_cast<size_t>(H) & Mask;; I = (I + 1) & Mask) {
      const TEntry& S = FSlots[I];
      if (!S.Key.data()) return I;
      if (S.Key.size() != Key.size()) continue;
      size_t K = 0;
      while (K < Key.size() && Up(S.Key[K]) == Up(Key[K])) ++K;
      if (K == Key.size()) return I;
    }
  }

  std::string FFile;
  std::string FBuffer;     // the file's bytes
  TStringList FExpanded;   // its lines with aliases expanded, for a file that uses them
  std::vector<std::string_view> FLines;
  std::vector<TEntry> FSlots;
  std::vector<size_t> FUsed;  // the slots filled from this file
  std::vector<TEntry> FNumbered[StemCount];
};

// The first Max fields of S between runs of "|" (empty fields skipped), as the word readers
// count them; missing fields are empty.
void SplitWords(std::string_view S, std::string_view* Out, int32_t Max) {
  int32_t K = 0;
  size_t I = 0;
  while (K < Max) {
    while (I < S.size() && S[I] == '|') ++I;
    if (I >= S.size()) break;
    const size_t Start = I;
    while (I < S.size() && S[I] != '|') ++I;
    Out[K++] = S.substr(Start, I - Start);
  }
  for (; K < Max; ++K) Out[K] = std::string_view();
}

// The plain decimal form of a field, which nearly every coordinate has: an optional "-" and
// up to nine digits. False for anything else, which the word readers convert.
bool PlainDecimal(std::string_view W, int32_t& Magnitude, bool& Negative) {
  Negative = !W.empty() && W[0] == '-';
  const size_t B = Negative ? 1 : 0;
  if (W.size() <= B || W.size() - B > 9) return false;
  int32_t V = 0;
  for (size_t K = B; K < W.size(); ++K) {
    if (W[K] < '0' || W[K] > '9') return false;
    V = V * 10 + (W[K] - '0');
  }
  Magnitude = V;
  return true;
}

// A field as an integer, as GetIntWord reads it (0 when it is none).
int32_t IntField(std::string_view W) {
  int32_t V;
  bool Negative;
  if (PlainDecimal(W, V, Negative)) return Negative ? -V : V;
  return GetIntWord(std::string(W), 1, '|', 0, true);
}

// A field as a real, as GetFloatWord reads it ("-0" too keeps its sign).
float RealField(std::string_view W) {
  int32_t V;
  bool Negative;
  if (PlainDecimal(W, V, Negative)) {
    const double D = V;
    return static_cast<float>(Negative ? -D : D);
  }
  return GetFloatWord(std::string(W), 1, '|');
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

void LoadRegion(TRegionDef& R, const std::string& File, TRegionKeys& Keys,
                TStringList& SeenAdjacency) {
  Keys.Load(File);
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
    const std::string_view C = Keys.Numbered(stCoo, I);
    if (C.empty()) Log({Loc, "Undefined Coordinate #", I, "into file", File}, sevCritical);
    Joined += C;
    Joined += '&';
  }

  // Outline.
  int32_t Points = 0;
  while (!Keys.Numbered(stPoly, Points).empty()) ++Points;
  R.Polygon.Clear();
  R.Polygon.SetCapacity(Points);
  std::string_view W[9];
  for (int32_t I = 0; I < Points; ++I) {
    SplitWords(Keys.Numbered(stPoly, I), W, 3);
    R.Polygon.AddXYZ(Scaled(IntField(W[0])), Scaled(IntField(W[1])), Scaled(IntField(W[2])));
  }

  if (!IsInteger(XT) || !IsInteger(YT) || !IsInteger(XCT) || !IsInteger(YCT) ||
      !IsInteger(UIDText))
    Log({Loc, "x, y, xc, yc or UID is not a numeric in file", File}, sevCritical);

  TCoo::TextToList(Joined, &R.DisplayPoints, sysMapCoordinatesCoeff, true);
  R.Polygon.ToSegments(&R.Segments, true);
  R.Polygon.ToPoints(R.PolygonPoints);

  // Fill triangles.
  int32_t Triangles = 0;
  while (!Keys.Numbered(stTriangle, Triangles).empty()) ++Triangles;
  R.Triangles.SetCapacity(R.Triangles.Count() + Triangles);
  for (int32_t I = 0; I < Triangles; ++I) {
    SplitWords(Keys.Numbered(stTriangle, I), W, 9);
    auto Tri = std::make_unique<TTriangle>();
    float* V[9] = {&Tri->X1, &Tri->Y1, &Tri->Z1, &Tri->X2, &Tri->Y2,
                   &Tri->Z2, &Tri->X3, &Tri->Y3, &Tri->Z3};
    for (int32_t K = 0; K < 9; ++K) *V[K] = ScaledReal(RealField(W[K]));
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
    const std::string A(Keys.Numbered(stAdjacency, I));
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
    const std::string D(Keys.Numbered(stDoodad, I));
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
    const std::string J(Keys.Numbered(stJumpLink, I));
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
    const std::string T(Keys.Numbered(stTransLink, I));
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
  TRegionKeys Keys;
  try {
    for (const std::string& F : Files) {
      Current = F;
      auto R = std::make_unique<TRegionDef>();
      TRegionDef& Ref = *R;
      Add(std::move(R));
      FileOf.emplace_back(&Ref, F);
      LoadRegion(Ref, F, Keys, Seen);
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
