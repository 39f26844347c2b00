// The editor's edits of the region under the mouse: its display points, its placed doodads and
// its sprite facing change in memory at once and in the region's own file when it exists.
#include <filesystem>
#include <string>
#include <system_error>

#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "platform/UFileSystem.h"

namespace {

constexpr int32_t EditStep = 5;

// The move of a numeric-keypad key: 2 down, 4 left, 6 right, 8 up; false for any other key.
bool KeyMove(int32_t Key, int32_t& DX, int32_t& DY) {
  DX = DY = 0;
  switch (Key) {
    case 0x62: DY = EditStep; return true;
    case 0x64: DX = -EditStep; return true;
    case 0x66: DX = EditStep; return true;
    case 0x68: DY = -EditStep; return true;
    default: return false;
  }
}

TRegionDef* MouseRegion(int32_t UID) {
  if (UID < 0 || !RegionDefs || UID >= RegionDefs->Count()) return nullptr;
  return RegionDefs->Get(UID);
}

// Writes the key into the region's file when the file exists: a file of the Regions folder
// (no link leading elsewhere) that its owner may write.
void WriteRegionKey(const TRegionDef& D, const std::string& Key, const std::string& Value) {
  const std::string Path = D.RegionFilePath(RegionsFolder);
  if (Path.empty() || !Plat::FileExists(Path)) return;
  std::error_code Ec;
  const auto Perm = std::filesystem::status(Plat::Resolve(Path), Ec).permissions();
  if (Plat::IsLink(Path) || !Plat::IsWithinFolder(Path, RegionsFolder) || Ec ||
      (Perm & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
    Log({"TGameSim.WriteRegionKey", "The region file is not written:", Path, Key, Value}, sevWarning, true, false, 0);
    return;
  }
  TFileParser::WriteValue(Path, Key, Value, false);
}

// A map coordinate as the region file stores it (reading multiplies by the coefficient / 100).
int32_t Unscaled(int32_t V) {
  const int32_t Coeff = sysMapCoordinatesCoeff > 0 ? sysMapCoordinatesCoeff : 100;
  return RoundHalfEven(static_cast<double>(V) * 100.0 / Coeff);
}

}  // namespace

// (After a move the map export places the region's counters on its display grid again.)
void TGameSim::MoveRegionCoo(int32_t Index, int32_t Key) {
  TRegionDef* D = MouseRegion(MouseRegionUID);
  if (!D || Index < 0 || Index >= D->DisplayPoints.Count()) return;
  int32_t DX = 0, DY = 0;
  TCoo* P = D->DisplayPoints.Get(Index);
  if (KeyMove(Key, DX, DY)) {
    P->X += DX;
    P->Y += DY;
  }
  WriteRegionKey(*D, "Coo" + std::to_string(Index),
                 std::to_string(Unscaled(P->X)) + "|" + std::to_string(Unscaled(P->Y)) + "|0");
}

void TGameSim::MoveRegionDoodad(int32_t Index, int32_t Key) {
  TRegionDef* D = MouseRegion(MouseRegionUID);
  if (!D || Index < 0 || Index >= D->Doodads.Count()) return;
  int32_t DX = 0, DY = 0;
  TDoodad* P = D->Doodads.Get(Index);
  if (KeyMove(Key, DX, DY)) {
    P->X += DX;
    P->Y += DY;
  }
  WriteRegionKey(*D, "Doodad" + std::to_string(Index),
                 std::to_string(P->DefinitionUID) + "|" + std::to_string(P->X) + "|" + std::to_string(P->Y));
}

void TGameSim::SetRegionSprFacing(int32_t Value) {
  TRegionDef* D = MouseRegion(MouseRegionUID);
  if (!D) return;
  D->SprFacing = Value;
  WriteRegionKey(*D, "SprFacing", std::to_string(Value));
}
