/*
 * Builds a small game world on disk from a grid of one-letter cell codes: region, terrain and
 * doodad files, doodad bitmaps and a map file of sea lanes. GenerateWorld drives it: it takes the
 * grid from the parameters or has it made, numbers the cells, gives them outlines, collects the
 * special links, and then writes the files one kind after another. The order matters, because
 * outlines use the cell numbers and a region's text uses the finished outlines and links.
 * Variation comes from a hash of the seed and a few integers, so equal parameters give equal file
 * contents.
 */
#include "bench/gen/worldgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "platform/UFileSystem.h"

namespace {

// ---- Cell codes -------------------------------------------------------------------------
// '#' outside the playable map (kind 1, tundra), '%' outside (kind 1, badlands);
// water: 'O' ocean, 'N' northern ocean, 'n' northern shallows, 'S' shallows, 'c' coastal;
// land: 'p' clear, 'F' farmland, 'f' forest, 'h' hills, 'w' wooded hills, 'm' mountain,
// 'a' alpine, 'A' high alpine, 'x' marsh, 'z' swamp, 'd' desert, 'e' steppe, 'W' wilderness,
// 'M' moors, 't' tundra, 'u' urban, 'j' jungle, 'b' badlands.
int32_t TerrainOfCode(char C) {
  // The numbers must be UIDs of the Terrains table below. '#' and 't' both give 27, '%' and 'b'
  // both give 31, so the terrain number alone cannot tell an outside cell from a playable one; ask
  // IsOutside, which looks at the letter.
  switch (C) {
    case '#': return 27;
    case '%': return 31;
    case 'O': return 1;
    case 'N': return 2;
    case 'n': return 3;
    case 'S': return 4;
    case 'c': return 13;
    case 'p': return 0;
    case 'F': return 10;
    case 'f': return 5;
    case 'h': return 14;
    case 'w': return 15;
    case 'm': return 9;
    case 'a': return 11;
    case 'A': return 30;
    case 'x': return 12;
    case 'z': return 16;
    case 'd': return 6;
    case 'e': return 7;
    case 'W': return 8;
    case 'M': return 32;
    case 't': return 27;
    case 'u': return 28;
    case 'j': return 25;
    case 'b': return 31;
    // An unknown letter becomes Clear. IsLand agrees with that, since it accepts whatever is
    // neither outside nor water.
    default: return 0;
  }
}
bool IsOutside(char C) { return C == '#' || C == '%'; }
bool IsWater(char C) { return C == 'O' || C == 'N' || C == 'n' || C == 'S' || C == 'c'; }
bool IsLand(char C) { return !IsOutside(C) && !IsWater(C); }

// A small deterministic hash of a few integers (no dependence on the platform's random).
uint32_t Hash(uint32_t Seed, int32_t A, int32_t B, int32_t C = 0) {
  // Unsigned arithmetic wraps, so the result is the same on each platform. Changing a constant or
  // the order of the steps changes the outlines, made names and procedural grids of existing
  // seeds.
  uint32_t H = Seed ^ 0x9E3779B9u;
  // The casts let negative arguments in; they wrap to large unsigned values. A and B are a cell's
  // or corner's numbers in most calls, and the last argument given is a salt that separates one
  // use from another.
  for (uint32_t V : {static_cast<uint32_t>(A), static_cast<uint32_t>(B), static_cast<uint32_t>(C)}) {
    H ^= V + 0x7F4A7C15u + (H << 6) + (H >> 2);
    H *= 0x85EBCA6Bu;
    H ^= H >> 13;
  }
  return H;
}
// An integer in [-Range, Range].
int32_t Jitter(uint32_t Seed, int32_t A, int32_t B, int32_t C, int32_t Range) {
  // Small cells lead here: with a width below 6, CW / 6 is 0 and the point stays where it is.
  if (Range <= 0) return 0;
  // The remainder has 2 * Range + 1 values: for Range 3 it is 0 to 6, and taking off 3 gives -3 to
  // 3. The cast comes before the subtraction, so the result can go below zero.
  return static_cast<int32_t>(Hash(Seed, A, B, C) % static_cast<uint32_t>(2 * Range + 1)) - Range;
}

const char* const Syllables1[] = {"Ar", "Bel", "Cor", "Dun", "El", "Fen", "Gar", "Hal", "Ir",
                                  "Kel", "Lor", "Mar", "Nor", "Or", "Pel", "Quin", "Ros",
                                  "Sar", "Tal", "Ul", "Var", "Wen", "Yr", "Zan"};
const char* const Syllables2[] = {"a", "e", "i", "o", "u", "ae", "ia", "or", "en", "ar"};
const char* const Syllables3[] = {"dor", "mark", "holt", "mere", "wick", "fell", "gard", "moor",
                                  "vale", "stead", "ford", "reach", "wyn", "thal", "by", "ham"};

std::string MadeName(uint32_t Seed, int32_t UID) {
  // One hash is read as three digits of bases 24, 10 and 16, which must stay the sizes of the
  // three tables. H = 1000 gives 1000 % 24 = 16 "Ros", 41 % 10 = 1 "e" and 4 % 16 = 4 "wick":
  // "Rosewick". There are 3840 combinations, so large worlds repeat names; the UID in front keeps
  // the file names apart.
  uint32_t H = Hash(Seed, UID, 77);
  std::string S = Syllables1[H % 24];
  S += Syllables2[(H / 24) % 10];
  S += Syllables3[(H / 240) % 16];
  return S;
}

// ---- File writing -----------------------------------------------------------------------
class TText {
public:
  // Returns the object itself so that calls can be chained. The CR LF is put in by hand, and
  // WriteWhole opens its files as binary so that it is not translated again.
  TText& Line(const std::string& S) {
    FText += S;
    FText += "\r\n";
    return *this;
  }
  TText& Key(const std::string& K, const std::string& V) { return Line(K + " = " + V); }
  // Takes 64 bits so that int32_t values, flags and sizes come here by a plain integer conversion.
  TText& Key(const std::string& K, int64_t V) { return Key(K, std::to_string(V)); }
  const std::string& Str() const { return FText; }

private:
  std::string FText;
};

// Writes a whole file under a folder. The folder is resolved once and the file created by
// its exact name: resolving every new name on its own lists the growing folder each time,
// which makes a world of thousands of regions quadratic to write.
bool WriteWhole(const std::string& Folder, const std::string& Name, const std::string& Bytes,
                std::string& Error) {
  // Truncation replaces an existing file of the same name, so a second run over the same folder
  // does not append.
  std::ofstream Out(Plat::Resolve(Folder) / Name, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // A failed open also ends up here: the stream is then already in a failed state and the write
  // above does nothing.
  if (!Out) {
    Error = "cannot write " + Folder + "\\" + Name;
    return false;
  }
  return true;
}

std::string Triple(int32_t X, int32_t Y, int32_t Z) {
  return std::to_string(X) + "|" + std::to_string(Y) + "|" + std::to_string(Z);
}

// ---- Terrains ---------------------------------------------------------------------------
constexpr int32_t X = 3000;  // impassable
// How weather changes a terrain's movement costs; WeatherCost has the rules. prLand and prBattle
// have no case of their own there and share the default one. prRough also makes TerrainFile write
// a fatigue level.
enum TProfile { prLand, prRough, prDry, prWater, prFreezingWater, prRiver, prClosedPass,
                prStrait, prBattle };

// The Terrains rows fill this by position, so a new field or a changed order means changing each
// row.
struct TTerrainSpec {
  int32_t UID;
  const char* Name;
  int32_t Kind;          // 0 land, 1 water
  // The bits add up: Beach has 10, which is 2 for beach and 8 for open. TerrainFile writes each
  // bit as a key of its own.
  int32_t Flags;         // 1 crossing, 2 beach, 4 fort, 8 open, 16 wild
  const char* Category;  // weather category for the advanced weather mode
  int32_t Hierarchy;
  TProfile Profile;
  // Ranger, LitFoot, MedFoot, HvyFoot, MedHorse, HvyHorse, Wheeled, Ocean, Shallow, AllWater,
  // Coastal, LitHorse in fair weather; X for a move type that cannot enter.
  int32_t Cost[12];
  int32_t DefFire;  // defender's fire modifier in every sub-type (100 = none)
  int32_t Hide;
  // Value in fair weather; TerrainFile lowers it in harsh weather, down to 0 at the least.
  int32_t Supply;
};

// The UIDs are used as bare numbers elsewhere: TerrainOfCode returns them for cells, and
// GenerateWorld uses 17 to 21 and 26 as crossings on links. Renumbering a row means changing those
// places too.
const TTerrainSpec Terrains[] = {
    {0, "Clear", 0, 8, "Temperate", 1, prLand, {2, 3, 4, 5, 3, 4, 4, X, X, X, X, 2}, 100, 0, 3},
    {1, "Ocean", 1, 8, "Ocean", 0, prWater, {X, X, X, X, X, X, X, 1, 2, 1, X, X}, 100, 0, 0},
    {2, "Northern Ocean", 1, 8, "ColdOcean", 0, prFreezingWater, {X, X, X, X, X, X, X, 1, 2, 1, X, X}, 100, 0, 0},
    {3, "Northern Shallows", 1, 8, "ColdShallow", 0, prFreezingWater, {X, X, X, X, X, X, X, 2, 1, 1, 2, X}, 100, 0, 0},
    {4, "Shallows", 1, 8, "Shallow", 0, prWater, {X, X, X, X, X, X, X, 2, 1, 1, 2, X}, 100, 0, 0},
    {5, "Forest", 0, 16, "Temperate", 2, prLand, {3, 4, 6, 8, 6, 8, 8, X, X, X, X, 5}, 80, 2, 3},
    {6, "Desert", 0, 8, "Arid", 1, prDry, {3, 4, 5, 7, 4, 6, 6, X, X, X, X, 3}, 100, 0, 1},
    {7, "Steppe", 0, 8, "Continental", 1, prLand, {2, 3, 4, 5, 2, 3, 4, X, X, X, X, 2}, 100, 0, 2},
    {8, "Wilderness", 0, 16, "Wilderness", 2, prRough, {3, 5, 7, 9, 6, 8, 10, X, X, X, X, 5}, 90, 2, 1},
    {9, "Mountain", 0, 16, "Mountain", 3, prRough, {5, 8, 10, 14, 12, 16, 20, X, X, X, X, 10}, 70, 3, 2},
    {10, "Farmland", 0, 8, "Temperate", 1, prLand, {2, 3, 4, 5, 3, 4, 3, X, X, X, X, 2}, 100, 0, 4},
    {11, "Alpine", 0, 16, "Alpine", 4, prRough, {6, 9, 12, 16, 14, 18, 24, X, X, X, X, 12}, 70, 3, 1},
    {12, "Marsh", 0, 16, "Wetland", 2, prLand, {4, 6, 8, 10, 8, 10, 12, X, X, X, X, 7}, 90, 1, 2},
    {13, "Coastal Waters", 1, 8, "Coastal", 0, prWater, {X, X, X, X, X, X, X, 2, 1, 1, 1, X}, 100, 0, 0},
    {14, "Hills", 0, 0, "Hills", 2, prLand, {3, 4, 5, 7, 5, 6, 6, X, X, X, X, 4}, 85, 1, 3},
    {15, "Wooded Hills", 0, 16, "Hills", 2, prLand, {4, 5, 7, 9, 7, 9, 9, X, X, X, X, 6}, 75, 2, 2},
    {16, "Swamp", 0, 16, "Wetland", 2, prLand, {5, 7, 9, 12, 10, 12, 14, X, X, X, X, 9}, 85, 2, 1},
    {17, "River", 0, 1, "Crossing", 0, prRiver, {1, 2, 2, 3, 2, 3, 3, X, X, X, X, 2}, 100, 0, 3},
    {18, "Great River", 0, 1, "Crossing", 0, prRiver, {2, 3, 4, 5, 4, 5, 6, X, X, X, X, 3}, 100, 0, 3},
    {19, "Bridge", 0, 1, "Crossing", 0, prLand, {1, 1, 1, 1, 1, 1, 1, X, X, X, X, 1}, 100, 0, 3},
    {20, "Ford", 0, 1, "Crossing", 0, prRiver, {1, 1, 2, 2, 1, 2, 3, X, X, X, X, 1}, 100, 0, 3},
    {21, "Mountain Pass", 0, 1, "Crossing", 0, prClosedPass, {2, 3, 4, 6, 4, 6, 8, X, X, X, X, 3}, 100, 0, 2},
    {22, "Beach", 0, 10, "Temperate", 0, prBattle, {2, 3, 4, 5, 3, 4, 5, X, X, X, X, 2}, 100, 0, 3},
    {23, "City", 0, 0, "Temperate", 0, prBattle, {1, 2, 2, 3, 2, 3, 2, X, X, X, X, 2}, 70, 2, 5},
    {24, "Fortress", 0, 4, "Temperate", 0, prBattle, {2, 3, 4, 5, 4, 5, 4, X, X, X, X, 3}, 60, 1, 4},
    {25, "Jungle", 0, 16, "Tropical", 2, prLand, {4, 6, 8, 11, 9, 12, 14, X, X, X, X, 8}, 75, 3, 1},
    {26, "Strait", 0, 1, "Crossing", 0, prStrait, {4, 5, 6, 8, 6, 8, 10, X, X, X, X, 5}, 100, 0, 2},
    {27, "Tundra", 0, 16, "Polar", 3, prRough, {3, 4, 6, 8, 5, 7, 8, X, X, X, X, 4}, 100, 0, 1},
    {28, "Urban", 0, 0, "Temperate", 1, prLand, {1, 2, 2, 3, 2, 3, 2, X, X, X, X, 2}, 70, 2, 5},
    {29, "Canal", 0, 1, "Crossing", 0, prRiver, {1, 2, 2, 3, 2, 3, 3, X, X, X, X, 2}, 100, 0, 3},
    {30, "High Alpine", 0, 16, "Alpine", 5, prRough, {8, 12, 16, 20, 18, 24, X, X, X, X, X, 16}, 60, 3, 1},
    {31, "Badlands", 0, 16, "Arid", 2, prDry, {3, 5, 6, 8, 5, 7, 8, X, X, X, X, 4}, 90, 1, 1},
    {32, "Moors", 0, 8, "Moors", 2, prLand, {3, 4, 5, 6, 4, 5, 6, X, X, X, X, 3}, 95, 1, 2},
};

// Same order as TTerrainSpec::Cost. WeatherCost also names slots 5 (HvyHorse) and 6 (Wheeled) by
// number, so a reordering has to reach there as well.
const char* const MoveKeys[12] = {"Ranger", "LitFoot", "MedFoot", "HvyFoot", "MedHorse",
                                  "HvyHorse", "Wheeled", "Ocean", "Shallow", "AllWater",
                                  "Coastal", "LitHorse"};
// The index is the weather number W used throughout TerrainFile and WeatherCost: 0 clear, 1 mud, 2
// snow, 3 frozen, 4 blizzard.
const char* const SectionTags[5] = {"Clear", "Mud", "Snow", "Frozen", "Blizzard"};
// The trailing space belongs to the word, because the terrain name is glued straight on: "Muddy "
// + "Forest". Clear weather adds nothing.
const char* const WeatherWords[5] = {"", "Muddy ", "Snowy ", "Frozen ", "Blizzard-swept "};

// Cost of a move slot in a weather; X when the move type cannot enter.
int32_t WeatherCost(const TTerrainSpec& T, int32_t W, int32_t Slot) {
  int32_t Base = T.Cost[Slot];
  // Leaves before the percentage is applied, so a closed slot keeps exactly X in each weather.
  if (Base >= X) return X;
  // Percent of the fair cost by weather number; the cases below replace P or close the terrain
  // where a profile differs.
  static const int32_t Pct[5] = {100, 200, 150, 150, 300};
  int32_t P = Pct[W];
  switch (T.Profile) {
    // Mud and snow cost a dry terrain nothing extra; frozen ground and blizzard cost half as much
    // again.
    case prDry: P = W == 1 ? 100 : (W >= 3 ? 150 : 100); break;
    case prWater: P = W >= 3 ? 150 : 100; break;
    case prFreezingWater:
      if (W >= 3) return X;  // ice
      P = W == 2 ? 150 : 100;
      break;
    case prRough:
      // In a blizzard, rough country is closed to heavy horse and wheels, while the other move
      // types pay 300 percent.
      if (W == 4 && (Slot == 5 || Slot == 6)) return X;
      break;
    case prClosedPass:
      // Snow, frost and blizzard shut the pass for all move types; mud merely doubles the cost.
      if (W >= 2) return X;
      break;
    case prStrait:
      // Unlike a pass, a strait stays open in snow and frost and closes in a blizzard alone.
      if (W == 4) return X;
      break;
    case prRiver:
      if (W == 1) P = 250;
      break;
    default:
      if (W == 1 && Slot == 6) P = 300;  // wheels sink in mud
      break;
  }
  // Adding 50 rounds to the nearest whole number, halves upward: base 3 at 150 percent is (450 +
  // 50) / 100 = 5. The lower bound of 1 keeps a passable terrain from becoming free.
  return std::max<int32_t>(1, (Base * P + 50) / 100);
}

std::string TerrainFile(const TTerrainSpec& T) {
  TText F;
  F.Line("// Terrain definition of the sample module.");
  F.Key("UID", T.UID).Key("Name", T.Name).Key("Text", std::string(T.Name) + " terrain");
  F.Key("Kind", T.Kind);
  F.Key("IsCrossing", (T.Flags & 1) ? 1 : 0).Key("IsBeach", (T.Flags & 2) ? 1 : 0);
  F.Key("IsFort", (T.Flags & 4) ? 1 : 0).Key("IsOpenTerrain", (T.Flags & 8) ? 1 : 0);
  F.Key("IsWildTerrain", (T.Flags & 16) ? 1 : 0);
  F.Key("WeatherCategory", T.Category).Key("WeatherHierarchy", T.Hierarchy);
  // Subtracted from supply and, for land, written as the harshness, by weather number.
  static const int32_t Harsh[5] = {0, 0, 1, 1, 2};
  for (int32_t W = 0; W < 5; ++W) {
    F.Line("");
    F.Line(std::string("{") + SectionTags[W] + "}");
    // Three outcomes per move type: a cost, -999 where this weather closes a terrain that is open
    // in fair weather, or no line at all. For example, Mountain Pass has a Wheeled cost of 8 in
    // Clear, 16 in Mud, and -999 from Snow on.
    for (int32_t S = 0; S < 12; ++S) {
      int32_t C = WeatherCost(T, W, S);
      if (C < X) {
        F.Line("  " + std::string(MoveKeys[S]) + " = " + std::to_string(C));
      } else if (T.Cost[S] < X) {
        // Passable in fair weather: say plainly that this weather closes it.
        F.Line("  " + std::string(MoveKeys[S]) + " = -999");
      }
      // A move type that never enters is left out (a missing key is impassable).
    }
    // Written for the seven sub-types alike, and left out at 100, which stands for no modifier.
    if (T.DefFire != 100)
      for (int32_t I = 0; I < 7; ++I)
        F.Line("  DefFire" + std::to_string(I) + " = " + std::to_string(T.DefFire));
    // Crossings, beaches and forts have kind 0 as well, so they get the lowered attack fire too.
    if (T.Kind == 0 && W >= 2)
      for (int32_t I = 0; I < 7; ++I) F.Line("  ATKFire" + std::to_string(I) + " = 90");
    F.Line("  HideBonus = " + std::to_string(T.Hide));
    // Desert has supply 1, so a blizzard would give 1 - 2 = -1; the bound makes it 0.
    F.Line("  Supply = " + std::to_string(std::max(0, T.Supply - Harsh[W])));
    // Land runs 0, 0, 1, 1, 2 over the five weathers. Water ignores snow and runs 0, 0, 0, 1, 2.
    F.Line("  Harshness = " + std::to_string(T.Kind == 0 ? Harsh[W] : (W >= 3 ? W - 2 : 0)));
    if (T.Profile == prRough && W >= 2) F.Line("  FatigueLevel = 2");
    std::string Img = T.Name;
    // File names carry no spaces: "Northern Ocean" in snow becomes "TerNorthernOcean_Snow.png".
    // The weather name two lines below keeps them.
    Img.erase(std::remove(Img.begin(), Img.end(), ' '), Img.end());
    F.Line("  ImageName = Ter" + Img + "_" + SectionTags[W] + ".png");
    F.Line("  WeatherName = " + std::string(WeatherWords[W]) + T.Name);
    F.Line(std::string("{/") + SectionTags[W] + "}");
  }
  return F.Str();
}

// ---- Doodads ----------------------------------------------------------------------------
struct TDoodadSpec {
  int32_t UID;
  const char* Name;
  int32_t Z;
  const char* Image;
  // When set, GenerateWorld writes a second, winter bitmap under this name.
  const char* AltImage;  // nullptr: no key
  int32_t W, H;
  // Picks the drawing in DoodadArt. 6 has no case of its own there and is drawn by the default
  // one.
  int32_t Art;
};
const TDoodadSpec Doodads[] = {
    {0, "Pine Grove", 2, "DoodadPines.bmp", "DoodadPinesWinter.bmp", 40, 36, 0},
    {1, "Rocky Peak", 2, "DoodadPeak.bmp", nullptr, 48, 40, 1},
    {2, "Watchtower", 3, "DoodadTower.bmp", nullptr, 20, 44, 2},
    {3, "Windmill", 3, "DoodadWindmill.bmp", nullptr, 28, 36, 3},
    {4, "Lighthouse", 3, "DoodadLighthouse.bmp", nullptr, 16, 40, 4},
    {5, "Sea Serpent", 1, "DoodadSerpent.bmp", nullptr, 44, 20, 5},
    {6, "Shipwreck", 1, "DoodadWreck.bmp", nullptr, 36, 18, 6},
};

struct TRgb {
  uint8_t R, G, B;
};
// A tiny raster for the doodad art; magenta is the transparent key.
class TRaster {
public:
  // Pixels are kept row by row from the top. Starting out magenta means that whatever is not drawn
  // on stays transparent.
  TRaster(int32_t W, int32_t H) : FW(W), FH(H), FPix(static_cast<size_t>(W * H), {255, 0, 255}) {}
  void Set(int32_t X0, int32_t Y0, TRgb C) {
    // Points outside the raster are dropped, so the shapes built on Set need no clipping of their
    // own.
    if (X0 >= 0 && Y0 >= 0 && X0 < FW && Y0 < FH) FPix[static_cast<size_t>(Y0 * FW + X0)] = C;
  }
  void Rect(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TRgb C) {
    // Both corners are included; a rectangle whose end lies before its start draws nothing.
    for (int32_t Y = Y0; Y <= Y1; ++Y)
      for (int32_t X1_ = X0; X1_ <= X1; ++X1_) Set(X1_, Y, C);
  }
  // Upright triangle with its apex at (Cx, Top) and its base on Bottom.
  void Tri(int32_t Cx, int32_t Top, int32_t Bottom, int32_t HalfBase, TRgb C) {
    for (int32_t Y = Top; Y <= Bottom; ++Y) {
      // The half width grows evenly from 0 at the apex to HalfBase at the bottom: with Top 0,
      // Bottom 4 and HalfBase 8 the rows get 0, 2, 4, 6, 8. A one-row triangle takes the full
      // base, which also avoids dividing by zero.
      int32_t Half = Bottom == Top ? HalfBase : HalfBase * (Y - Top) / (Bottom - Top);
      Rect(Cx - Half, Y, Cx + Half, Y, C);
    }
  }
  void Ellipse(int32_t Cx, int32_t Cy, int32_t Rx, int32_t Ry, TRgb C) {
    for (int32_t Y = Cy - Ry; Y <= Cy + Ry; ++Y)
      for (int32_t X0 = Cx - Rx; X0 <= Cx + Rx; ++X0) {
        // Both radii must be above zero, since they divide here.
        double Dx = double(X0 - Cx) / Rx, Dy = double(Y - Cy) / Ry;
        if (Dx * Dx + Dy * Dy <= 1.0) Set(X0, Y, C);
      }
  }
  // An uncompressed 24-bit bitmap file.
  std::string ToBmp() const {
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels are 15 bytes, and (15 + 3) & ~3 =
    // 16.
    int32_t RowBytes = (FW * 3 + 3) & ~3;
    uint32_t DataSize = static_cast<uint32_t>(RowBytes * FH);
    std::string B;
    // Bytes go out low one first, one at a time, so the file does not depend on the machine's byte
    // order.
    auto U16 = [&B](uint32_t V) { B += char(V & 0xFF); B += char((V >> 8) & 0xFF); };
    auto U32 = [&](uint32_t V) { U16(V & 0xFFFF); U16(V >> 16); };
    B += "BM";
    // 54 is the 14-byte file header plus the 40-byte info header; the pixels start right behind
    // them.
    U32(54 + DataSize); U32(0); U32(54);
    U32(40); U32(static_cast<uint32_t>(FW)); U32(static_cast<uint32_t>(FH)); U16(1); U16(24);
    U32(0); U32(DataSize); U32(2835); U32(2835); U32(0); U32(0);
    // A positive height in the header means that the bottom row comes first, hence the loop from
    // the last row up.
    for (int32_t Y = FH - 1; Y >= 0; --Y) {
      for (int32_t X0 = 0; X0 < FW; ++X0) {
        const TRgb& P = FPix[static_cast<size_t>(Y * FW + X0)];
        // The format wants blue, green, red, the reverse of TRgb.
        B += char(P.B); B += char(P.G); B += char(P.R);
      }
      for (int32_t I = FW * 3; I < RowBytes; ++I) B += char(0);
    }
    return B;
  }

private:
  int32_t FW, FH;
  std::vector<TRgb> FPix;
};

std::string DoodadArt(const TDoodadSpec& D, bool Winter) {
  TRaster R(D.W, Winter ? D.H + 2 : D.H);
  // H has to equal the raster's height above. The winter picture is two pixels taller, and shapes
  // measured from H still stand on the bottom row.
  int32_t W = D.W, H = Winter ? D.H + 2 : D.H;
  const TRgb Green{34, 110, 44}, Brown{96, 64, 32}, Grey{120, 120, 128}, White{240, 240, 245},
      Stone{170, 160, 140}, Red{170, 40, 30}, Blue{40, 80, 140}, Yellow{240, 210, 80},
      Dark{50, 45, 40};
  switch (D.Art) {
    case 0:  // pines
      // Three trees at columns 7, 20 and 33 with tips at rows 2, 7 and 2. The trunk and the crown
      // share row H - 7, where the crown, drawn second, covers the trunk.
      for (int32_t I = 0; I < 3; ++I) {
        int32_t Cx = 7 + I * 13;
        R.Rect(Cx - 1, H - 7, Cx + 1, H - 1, Brown);
        R.Tri(Cx, 2 + (I % 2) * 5, H - 7, 6, Winter ? White : Green);
      }
      break;
    case 1:  // peak
      R.Tri(W / 2, 1, H - 1, W / 2 - 1, Grey);
      // Must follow the grey triangle it is painted over. For the 48 by 40 picture the cap ends at
      // row 13, 6 pixels to each side, where the mountain itself is 7 wide to each side.
      R.Tri(W / 2, 1, H / 3, W / 7, White);
      break;
    case 2:  // tower
      R.Rect(5, 8, W - 6, H - 1, Stone);
      R.Rect(3, 4, W - 4, 8, Stone);
      R.Tri(W / 2, 0, 4, W / 2 - 2, Red);
      R.Rect(W / 2 - 1, H - 8, W / 2 + 1, H - 1, Dark);
      break;
    case 3:  // windmill
      R.Rect(9, 14, W - 10, H - 1, Stone);
      R.Tri(W / 2, 10, 14, 6, Brown);
      // Four sails from the hub at row 12: the upper two climb one row per column, the lower two
      // fall one row every two columns.
      for (int32_t I = 0; I < 12; ++I) {
        R.Set(W / 2 - I, 12 - I, Brown); R.Set(W / 2 + I, 12 - I, Brown);
        R.Set(W / 2 - I, 12 + I / 2, Brown); R.Set(W / 2 + I, 12 + I / 2, Brown);
      }
      break;
    case 4:  // lighthouse
      // Bands of five rows by Y / 5: rows 8 and 9 are red, 10 to 14 white, 15 to 19 red, and so
      // on.
      for (int32_t Y = 8; Y < H; ++Y) R.Rect(3, Y, W - 4, Y, (Y / 5) % 2 ? Red : White);
      R.Rect(4, 3, W - 5, 7, Yellow);
      R.Tri(W / 2, 0, 3, W / 2 - 3, Dark);
      break;
    case 5:  // serpent
      // Four humps 10 pixels apart with a half width of 5, so neighbours touch; the offset of 3 up
      // or down makes the wave. The smaller ellipse after them is the head.
      for (int32_t I = 0; I < 4; ++I) R.Ellipse(6 + I * 10, H / 2 + (I % 2 ? 3 : -3), 5, 4, Green);
      R.Ellipse(W - 5, H / 2 - 5, 4, 3, Green);
      break;
    default:  // wreck
      R.Tri(W / 2, H / 2, H - 1, W / 2 - 2, Brown);
      R.Rect(W / 2 - 1, 1, W / 2, H / 2, Dark);
      R.Rect(W / 2 + 1, 3, W / 2 + 9, 8, White);
      // Drawn last so that the water covers the foot of the hull.
      R.Rect(0, H - 3, W - 1, H - 1, Blue);
      break;
  }
  return R.ToBmp();
}

// ---- Regions ----------------------------------------------------------------------------
struct TCell {
  char Code = 'p';
  // Row * Cols + column. GenerateWorld sets it before BuildGeometry, which hashes it.
  int32_t UID = 0;
  std::vector<std::pair<int32_t, int32_t>> Poly;  // outline, clockwise on the screen
  // Mean of the eight base points of the outline, used as the centre for display points, fill
  // triangles, doodads and sea lanes.
  int32_t XC = 0, YC = 0;
  int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

struct TWorld {
  int32_t Cols = 0, Rows = 0;
  std::vector<std::string> Grid;
  std::vector<TCell> Cells;
  // Row first, then column, with no range check; callers test the bounds themselves.
  TCell& At(int32_t R, int32_t C) { return Cells[static_cast<size_t>(R * Cols + C)]; }
};

std::vector<std::string> ProceduralLayout(int32_t Cols, int32_t Rows, uint32_t Seed) {
  std::vector<std::string> G(static_cast<size_t>(Rows), std::string(static_cast<size_t>(Cols), 'p'));
  // Repeated letters are weights: of the 19 letters 4 are 'p' and 3 'F', so clear ground comes up
  // about four times as often as swamp. The sizeof below takes off the terminating zero.
  const char Land[] = "ppppFFFffhhwxzdeWMu";
  // GenerateWorld looks for the strait in the same column, Cols / 2; the two must agree or the
  // strait crossings are lost.
  int32_t Strait = Cols / 2;
  for (int32_t R = 0; R < Rows; ++R)
    for (int32_t C = 0; C < Cols; ++C) {
      char& Ch = G[static_cast<size_t>(R)][static_cast<size_t>(C)];
      bool North = R < Rows / 4;
      uint32_t H = Hash(Seed, R, C, 5);
      // The first match wins: corners, outer ring, coastal ring, strait, mountains, then random
      // land. The mountain test is an equality of remainders: with 12 columns the half is 6, so
      // cells where C % 6 equals R % 6 get 'm' or 'a', unless an earlier test took them.
      if ((R == 0 || R == Rows - 1) && (C == 0 || C == Cols - 1)) Ch = R == 0 ? '#' : '%';
      else if (R == 0 || R == Rows - 1 || C == 0 || C == Cols - 1) Ch = North ? 'N' : 'O';
      else if (R == 1 || R == Rows - 2 || C == 1 || C == Cols - 2) Ch = North ? 'n' : 'c';
      else if (C == Strait) Ch = H % 3 == 0 ? 'S' : 'c';
      else if (std::abs((C % (Cols / 2 > 0 ? Cols / 2 : 1)) - R % (Cols / 2 > 0 ? Cols / 2 : 1)) <= 0)
        Ch = H % 4 == 0 ? 'a' : 'm';  // diagonal mountain chains
      else Ch = Land[H % (sizeof(Land) - 1)];
    }
  return G;
}

void BuildGeometry(TWorld& W, const TWorldGenParams& P) {
  // Needs the grid size and the UIDs in place. Corners and edge midpoints are worked out from
  // their own grid position rather than from a cell, so the cells around one get the very same
  // point and their outlines meet without gaps.
  int32_t CW = P.CellWidth, CH = P.CellHeight;
  // Corner (i, j), 0 <= i <= Cols, 0 <= j <= Rows; inner corners are jittered.
  auto Corner = [&](int32_t I, int32_t J) {
    int32_t X0 = I * CW, Y0 = J * CH;
    // Points on the map's border do not move off it, so the map stays exactly Cols * CellWidth by
    // Rows * CellHeight. The salts 1 to 4 here and below keep the four kinds of shift independent.
    if (I > 0 && I < W.Cols) X0 += Jitter(P.Seed, I, J, 1, CW / 6);
    if (J > 0 && J < W.Rows) Y0 += Jitter(P.Seed, I, J, 2, CH / 6);
    return std::make_pair(X0, Y0);
  };
  // Midpoint of a horizontal edge (i..i+1 at row line j) and of a vertical edge (column line
  // i, j..j+1); shared by the two cells beside the edge.
  auto HMid = [&](int32_t I, int32_t J) {
    auto A = Corner(I, J), B = Corner(I + 1, J);
    // A horizontal edge bends up or down at its middle, except on the top and bottom border, which
    // stay straight. VMid does the same sideways.
    int32_t Dy = (J > 0 && J < W.Rows) ? Jitter(P.Seed, I, J, 3, CH / 8) : 0;
    return std::make_pair((A.first + B.first) / 2, (A.second + B.second) / 2 + Dy);
  };
  auto VMid = [&](int32_t I, int32_t J) {
    auto A = Corner(I, J), B = Corner(I, J + 1);
    int32_t Dx = (I > 0 && I < W.Cols) ? Jitter(P.Seed, I, J, 4, CW / 8) : 0;
    return std::make_pair((A.first + B.first) / 2 + Dx, (A.second + B.second) / 2);
  };
  for (int32_t R = 0; R < W.Rows; ++R)
    for (int32_t C = 0; C < W.Cols; ++C) {
      TCell& Cell = W.At(R, C);
      // Clockwise from the upper left corner, with a midpoint after each corner. Corner takes the
      // column first, At the row first.
      Cell.Poly = {Corner(C, R),     HMid(C, R),     Corner(C + 1, R), VMid(C + 1, R),
                   Corner(C + 1, R + 1), HMid(C, R + 1), Corner(C, R + 1), VMid(C, R)};
      int64_t SX = 0, SY = 0;
      // Opposite extremes, so the first point sets all four bounds.
      Cell.MinX = Cell.MinY = INT32_MAX;
      Cell.MaxX = Cell.MaxY = INT32_MIN;
      for (auto& Pt : Cell.Poly) {
        SX += Pt.first; SY += Pt.second;
        Cell.MinX = std::min(Cell.MinX, Pt.first); Cell.MaxX = std::max(Cell.MaxX, Pt.first);
        Cell.MinY = std::min(Cell.MinY, Pt.second); Cell.MaxY = std::max(Cell.MaxY, Pt.second);
      }
      // Divides by 8 because Poly still has its eight base points; this has to happen before the
      // outline is split below. The bounds need no second look, as the added points lie between
      // the old ones.
      Cell.XC = static_cast<int32_t>(SX / 8);
      Cell.YC = static_cast<int32_t>(SY / 8);
      const int32_t Span = std::max(0, P.OutlineSplitMax - P.OutlineSplitMin);
      // Pieces per edge, chosen per cell: with a minimum of 2 and a maximum of 5, Span is 3 and
      // the remainder 0 to 3, giving 2 to 5. A maximum below the minimum makes Span 0 and the
      // minimum is used, raised to 1 if lower.
      const int32_t Split =
          std::max(1, P.OutlineSplitMin + (Span > 0 ? static_cast<int32_t>(
                                                          Hash(P.Seed, Cell.UID, 11) % (Span + 1))
                                                    : 0));
      if (Split > 1) {
        std::vector<std::pair<int32_t, int32_t>> Fine;
        for (size_t I = 0; I < Cell.Poly.size(); ++I) {
          const auto& A = Cell.Poly[I];
          const auto& B = Cell.Poly[(I + 1) % Cell.Poly.size()];
          // K = 0 gives the edge's own start; its end is left to the next edge, so no point is
          // doubled. Split 3 turns 8 points into 24. Neighbours may split a common edge
          // differently, but the base points stay common.
          for (int32_t K = 0; K < Split; ++K)
            Fine.emplace_back(A.first + (B.first - A.first) * K / Split,
                              A.second + (B.second - A.second) * K / Split);
        }
        Cell.Poly = std::move(Fine);
      }
    }
}

// Special links by region UID: (from, to) -> crossing. Stored both ways.
using TLinkMap = std::map<std::pair<int32_t, int32_t>, int32_t>;

std::string RegionFile(TWorld& W, int32_t R, int32_t C, const std::string& Name,
                       const TLinkMap& Jumps, const TLinkMap& Trans, const TWorldGenParams& P,
                       bool Sample) {
  TCell& Cell = W.At(R, C);
  TText F;
  // Builds the text of one region file. Codes, geometry and both link maps must be complete before
  // the call, since the text is taken straight from them.
  int32_t UID = Cell.UID;
  F.Key("UID", UID).Key("Name", Name);
  F.Key("x", Cell.MinX).Key("y", Cell.MinY).Key("xc", Cell.XC).Key("yc", Cell.YC);
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "Rgn%05d.png", UID);
  F.Key("Bitmap", Buf);
  std::snprintf(Buf, sizeof Buf, "Rgn%05d_W.png", UID);
  F.Key("WinterBmp", Buf);
  F.Key("TerrainType", TerrainOfCode(Cell.Code));
  F.Key("SprFacing", static_cast<int64_t>(Hash(P.Seed, UID, 9) % 8));
  // One cell at most can match: the middle of the strait's column, if it is water.
  bool StraitSea = IsWater(Cell.Code) && C == W.Cols / 2 && R == W.Rows / 2;
  F.Key("StraitBlock", StraitSea ? 1 : 0);
  // The terrain number does not show this, as tundra and badlands also occur inside the map.
  F.Key("Kind", IsOutside(Cell.Code) ? 1 : 0);
  F.Key("FixedSprite", Cell.Code == 'u' ? 1 : 0);
  // Display points: the centre and four around it, inside the cell.
  int32_t Dx = P.CellWidth / 5, Dy = P.CellHeight / 5;
  const int32_t Offs[5][2] = {{0, 0}, {-Dx, -Dy}, {Dx, -Dy}, {-Dx, Dy}, {Dx, Dy}};
  F.Key("DisplayNb", 5);
  for (int32_t I = 0; I < 5; ++I)
    F.Key("Coo" + std::to_string(I), Triple(Cell.XC + Offs[I][0], Cell.YC + Offs[I][1], 0));
  for (size_t I = 0; I < Cell.Poly.size(); ++I)
    F.Key("Poly" + std::to_string(I), Triple(Cell.Poly[I].first, Cell.Poly[I].second, 0));
  // Fill triangles: a fan from the centre.
  for (size_t I = 0; I < Cell.Poly.size(); ++I) {
    // One triangle per outline edge, nine numbers in all: centre, edge start, edge end. The
    // remainder in the next line joins the last point back to the first.
    auto& A = Cell.Poly[I];
    auto& B = Cell.Poly[(I + 1) % Cell.Poly.size()];
    F.Key("Triangle" + std::to_string(I),
          std::to_string(Cell.XC) + "|" + std::to_string(Cell.YC) + "|0|" + std::to_string(A.first) +
              "|" + std::to_string(A.second) + "|0|" + std::to_string(B.first) + "|" +
              std::to_string(B.second) + "|0");
  }
  F.Key("PolyMinX", Cell.MinX).Key("PolyMinY", Cell.MinY);
  F.Key("PolyMaxX", Cell.MaxX).Key("PolyMaxY", Cell.MaxY);
  // Neighbours: north, east, south, west.
  int32_t N = 0;
  const int32_t Dirs[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
  for (auto& D : Dirs) {
    int32_t R2 = R + D[0], C2 = C + D[1];
    if (R2 < 0 || C2 < 0 || R2 >= W.Rows || C2 >= W.Cols) continue;
    // A region outside the playable map borders the map only on the picture: no move, path
    // or supply line may run through it.
    if (IsOutside(Cell.Code) != IsOutside(W.At(R2, C2).Code)) continue;
    // N grows with written neighbours rather than with directions, so the numbering has no holes:
    // the upper left cell of a map, if both its neighbours are on its side, has east as 0 and
    // south as 1.
    F.Key("Adjacency" + std::to_string(N++), W.At(R2, C2).UID);
  }
  // In the sample world this is UID 31 (row 3, column 4). Its four neighbours take slots 0 to 3,
  // so slot 4 gets -1 and slot 5 repeats the northern neighbour, 22. Row R - 1 exists because
  // GenerateWorld demands at least three rows.
  if (Sample && UID == W.At(W.Rows / 2, W.Cols / 2).UID) {
    // The strait's sea region, as a map editor leaves it: an emptied slot and its first
    // neighbour listed once more.
    F.Key("Adjacency" + std::to_string(N++), -1);
    F.Key("Adjacency" + std::to_string(N++), W.At(R - 1, C).UID);
  }
  // Doodads.
  int32_t ND = 0;
  auto Place = [&](int32_t Def, int32_t X0, int32_t Y0) {
    F.Key("Doodad" + std::to_string(ND++), std::to_string(Def) + "|" + std::to_string(X0) + "|" +
                                               std::to_string(Y0));
  };
  uint32_t H = Hash(P.Seed, UID, 11);
  // The first number of Place is a UID of the Doodads table. Where H is tested the doodad appears
  // on a share of the cells: about half the farmland, a fifth of the coast.
  switch (Cell.Code) {
    case 'f': case 'w': case 'j': Place(0, Cell.XC - 20, Cell.YC - 50); break;
    case 'm': case 'a': case 'A':
      // Peaks near the eastern edge: their images reach past the outline's box.
      Place(1, Cell.MaxX - 30, Cell.MinY + 10);
      if (H % 2) Place(1, Cell.XC - 40, Cell.YC + 20);
      break;
    case 'u': Place(2, Cell.XC + 30, Cell.YC - 30); break;
    case 'F': if (H % 2) Place(3, Cell.XC - 50, Cell.YC + 15); break;
    case 'c': if (H % 5 == 0) Place(4, Cell.XC + 20, Cell.YC - 20); break;
    case 'O': if (H % 3 == 0) Place(5, Cell.XC - 22, Cell.YC + 25); break;
    case 'S': if (H % 3 == 0) Place(6, Cell.XC + 10, Cell.YC + 30); break;
    default: break;
  }
  int32_t NJ = 0;
  // The map is sorted by origin and then by target, so starting from the smallest possible target
  // finds the region's first link, and the loop ends where the origin changes.
  for (auto It = Jumps.lower_bound({UID, INT32_MIN}); It != Jumps.end() && It->first.first == UID;
       ++It)
    F.Key("JumpLink" + std::to_string(NJ++),
          std::to_string(It->first.second) + "|" + std::to_string(It->second));
  int32_t NT = 0;
  for (auto It = Trans.lower_bound({UID, INT32_MIN}); It != Trans.end() && It->first.first == UID;
       ++It)
    F.Key("TransLink" + std::to_string(NT++),
          std::to_string(It->first.second) + "|" + std::to_string(It->second));
  return F.Str();
}

}  // namespace

TWorldGenParams SampleWorldParams() {
  TWorldGenParams P;
  // The western waters run unbroken from the open ocean in the northwest down the coast and
  // along the south into the strait: every sea region is one body, the coast from the west
  // round into the strait is shallow enough for coastal ships, and the lanes stay on water.
  P.Layout = {
      "NNtMntWe#",
      "OWamcmAht",
      "chmwSfhpe",
      "cpxhcuffd",
      "SfpFSpzpb",
      "ceFpchjdb",
      "SScccpd%%",
  };
  // Indexed by UID, so the names follow the layout row by row, nine to a row. Inserting or
  // dropping one shifts the names of the regions after it.
  P.Names = {
      "Rimedeep",   "Greydeep",   "Skarnholt",  "Bleakmoor",   "Icesound",   "Varrowmark",
      "Thornwild",  "Kesselsteppe", "Palefrost",
      "Wolfdeep",   "Ravenwild",  "Highcrag",   "Stormspine",  "Narrowsea",  "Eaglemount",
      "Skypeak",    "Corrowhills", "Nyrdal",
      "Westcove",   "Amberdown",  "Greyspire",  "Oakbarrow",   "Middlesound", "Tallwood",
      "Brenhills",  "Ostmere",    "Dunsteppe",
      "Goldbay",    "Amberford",  "Mirewater",  "Cliffhold",   "Fangstrait", "Portvell",
      "Lindenwood", "Ashgrove",   "Sundrift",
      "Duskshoals", "Elmshade",   "Brightmead", "Ploughland",  "Southsound", "Calderon",
      "Reedmarsh",  "Greenvale",  "Redrock",
      "Gullbay",    "Horsesteppe", "Wheatmere", "Millbrook",   "Tidereach",  "Ashhills",
      "Vinetangle", "Dustplain",  "Scarlands",
      "Farsands",   "Bluewater",  "Shellcove",  "Harvestbay",  "Southreach", "Lowmeadow",
      "Sandmere",   "Emberwaste", "Sunscar",
  };
  return P;
}

TWorldGenParams LargeWorldParams(int32_t RegionCount) {
  TWorldGenParams P;
  // Aims at a map 5 wide to 4 high: 2000 regions give sqrt(2500) = 50 columns and 40 rows. Rows
  // are rounded up, so the world may come out larger than asked: 1000 gives 35 by 29, or 1015.
  // Each side is at least 6.
  int32_t Cols = std::max<int32_t>(6, static_cast<int32_t>(std::lround(std::sqrt(RegionCount * 1.25))));
  P.Cols = Cols;
  P.Rows = std::max<int32_t>(6, (RegionCount + Cols - 1) / Cols);
  P.WriteTerrains = true;
  P.WriteDoodads = true;
  return P;
}

bool GenerateWorld(const std::string& ModuleFolder, const TWorldGenParams& P, std::string& Error) {
  TWorld W;
  // A given layout wins over P.Cols and P.Rows; the size is then read back from the grid.
  W.Grid = P.Layout.empty() ? ProceduralLayout(P.Cols, P.Rows, P.Seed) : P.Layout;
  W.Rows = static_cast<int32_t>(W.Grid.size());
  W.Cols = W.Rows > 0 ? static_cast<int32_t>(W.Grid[0].size()) : 0;
  // Three each way guarantees a cell on both sides of the strait's column and a row above the
  // middle one.
  if (W.Rows < 3 || W.Cols < 3) {
    Error = "world too small";
    return false;
  }
  W.Cells.resize(static_cast<size_t>(W.Rows * W.Cols));
  for (int32_t R = 0; R < W.Rows; ++R)
    for (int32_t C = 0; C < W.Cols; ++C) {
      TCell& Cell = W.At(R, C);
      // The first row sets the width. A shorter row is filled up with ocean, and what is longer is
      // ignored.
      Cell.Code = C < static_cast<int32_t>(W.Grid[static_cast<size_t>(R)].size())
                      ? W.Grid[static_cast<size_t>(R)][static_cast<size_t>(C)] : 'O';
      Cell.UID = R * W.Cols + C;
    }
  BuildGeometry(W, P);

  const std::string GameData = ModuleFolder + "\\GameData";
  const std::string RegionsFolder = GameData + "\\Regions";
  if (!Plat::ForceFolders(RegionsFolder)) {
    Error = "cannot create " + RegionsFolder;
    return false;
  }
  // A smaller world must leave no stray region file behind.
  std::vector<Plat::TFolderEntry> Old;
  // File names hold the UID and the region's name, so even a world of equal size with other names
  // would not overwrite the old files.
  Plat::ListFolder(RegionsFolder, Old);
  for (auto& E : Old)
    if (!E.IsFolder && Plat::MatchesMask(E.Name, "*.rgn")) Plat::DeleteFile(RegionsFolder + "\\" + E.Name);

  // Special links: rivers and fords along land borders, a closed pass in the mountains, the
  // strait crossing and its transport link.
  TLinkMap Jumps, Trans;
  // Assignment replaces an existing link between the two, so a later rule below overrides an
  // earlier one.
  auto AddBoth = [](TLinkMap& M, int32_t A, int32_t B, int32_t V) {
    M[{A, B}] = V;
    M[{B, A}] = V;
  };
  int32_t Strait = W.Cols / 2, Mid = W.Rows / 2;
  for (int32_t R = 1; R < W.Rows - 1; ++R)
    for (int32_t C = 0; C + 1 < W.Cols; ++C) {
      TCell& A = W.At(R, C);
      TCell& B = W.At(R, C + 1);
      if (!IsLand(A.Code) || !IsLand(B.Code)) continue;
      // A river between columns 1 and 2 of the western land mass, a great river between the
      // two columns east of the strait + 2.
      if (C == 1 || (C > Strait && (C - Strait) % 7 == 1)) {
        // Column 1 carries the river, the columns further east the great river: with 50 columns
        // the strait is 25 and the great river lies after columns 26, 33, 40 and 47. The middle
        // row gets a bridge on the great river, and the row below it a ford on the western one.
        int32_t Crossing = C == 1 ? 17 : 18;
        if (R == Mid + 1 && C == 1) Crossing = 20;   // a ford
        if (R == Mid && C != 1) Crossing = 19;       // a bridge
        AddBoth(Jumps, A.UID, B.UID, Crossing);
      }
      // Comes after the rivers on purpose of order: between two mountain cells the pass, 21,
      // replaces a river link just added.
      if ((A.Code == 'm' || A.Code == 'a' || A.Code == 'A') &&
          (B.Code == 'm' || B.Code == 'a' || B.Code == 'A'))
        AddBoth(Jumps, A.UID, B.UID, 21);
    }
  // About three crossings spread over the height. The sample's 7 rows give a step of 2, hence rows
  // 1, 3 and 5, which link 12 with 14, 30 with 32 and 48 with 50.
  for (int32_t R = 1; R < W.Rows - 1; R += std::max(1, W.Rows / 3)) {
    if (Strait - 1 < 0 || Strait + 1 >= W.Cols) break;
    TCell& A = W.At(R, Strait - 1);
    TCell& B = W.At(R, Strait + 1);
    // Both shores must be land with water between them. The pair then gets a strait crossing, 26,
    // and a transport link of value 1.
    if (IsLand(A.Code) && IsLand(B.Code) && IsWater(W.At(R, Strait).Code)) {
      AddBoth(Jumps, A.UID, B.UID, 26);
      AddBoth(Trans, A.UID, B.UID, 1);
    }
  }

  // Any given layout counts as the sample here, which makes RegionFile add the two odd neighbour
  // slots to the middle region.
  bool Sample = !P.Layout.empty();
  for (int32_t R = 0; R < W.Rows; ++R)
    for (int32_t C = 0; C < W.Cols; ++C) {
      TCell& Cell = W.At(R, C);
      // Names from the list come first; UIDs beyond its end get a made one.
      std::string Name = Cell.UID < static_cast<int32_t>(P.Names.size())
                             ? P.Names[static_cast<size_t>(Cell.UID)]
                             : MadeName(P.Seed, Cell.UID);
      std::string Text = RegionFile(W, R, C, Name, Jumps, Trans, P, Sample);
      if (!WriteWhole(RegionsFolder, std::to_string(Cell.UID) + Name + ".rgn", Text, Error))
        return false;
    }

  // Sea lanes: one from the west coast round the south, one down the strait.
  auto LanePoints = [&](const std::vector<std::pair<int32_t, int32_t>>& Cells) {
    std::string S;
    for (auto& RC : Cells) {
      TCell& Cell = W.At(RC.first, RC.second);
      // Each point is followed by a bar, so the line also ends with one.
      S += Triple(Cell.XC, Cell.YC, 0) + "|";
    }
    return S;
  };
  std::vector<std::pair<int32_t, int32_t>> Outer, Down;
  // Down the western edge from row 2, then along the bottom row to the strait. The corner belongs
  // to the first loop, so the second begins at column 1 and the point is not doubled.
  for (int32_t R = 2; R < W.Rows; ++R) Outer.push_back({R, 0});
  for (int32_t C = 1; C <= Strait; ++C) Outer.push_back({W.Rows - 1, C});
  for (int32_t R = 0; R < W.Rows; ++R) Down.push_back({R, Strait});
  TText M;
  M.Line("// Map file: sea lanes (kind, name, points x|y|z ...).");
  M.Line("{Qor_Lanes}").Line("0").Line("Western Route").Line(LanePoints(Outer)).Line("{/Qor_Lanes}");
  M.Line("");
  M.Line("{Qor_Lanes}").Line("1").Line("Strait Run").Line(LanePoints(Down)).Line("{/Qor_Lanes}");
  if (!WriteWhole(GameData, "Map.ini", M.Str(), Error)) return false;

  if (P.WriteTerrains) {
    std::string Folder = GameData + "\\Terrains";
    Plat::ForceFolders(Folder);
    for (const TTerrainSpec& T : Terrains) {
      std::string N = T.Name;
      N.erase(std::remove(N.begin(), N.end(), ' '), N.end());
      char Buf[16];
      // Two digits, so that the files sort by UID: "01Ocean.ter" comes before "10Farmland.ter".
      std::snprintf(Buf, sizeof Buf, "%02d", T.UID);
      if (!WriteWhole(Folder, Buf + N + ".ter", TerrainFile(T), Error)) return false;
    }
  }
  if (P.WriteDoodads) {
    std::string Folder = GameData + "\\Doodads";
    std::string Art = ModuleFolder + "\\Graphics\\Doodads";
    Plat::ForceFolders(Folder);
    Plat::ForceFolders(Art);
    // The definition goes to GameData and the bitmaps to Graphics; the ImageID and AltImageID keys
    // hold exactly the file names the bitmaps are written under.
    for (const TDoodadSpec& D : Doodads) {
      TText F;
      F.Key("UID", D.UID).Key("Name", D.Name).Key("z", D.Z).Key("ImageID", D.Image);
      if (D.AltImage) F.Key("AltImageID", D.AltImage);
      std::string N = D.Name;
      N.erase(std::remove(N.begin(), N.end(), ' '), N.end());
      if (!WriteWhole(Folder, N + ".dod", F.Str(), Error)) return false;
      if (!WriteWhole(Art, D.Image, DoodadArt(D, false), Error)) return false;
      // The null test comes first, so a doodad without a winter image is neither drawn nor written
      // a second time.
      if (D.AltImage && !WriteWhole(Art, D.AltImage, DoodadArt(D, true), Error))
        return false;
    }
  }
  return true;
}
