#include "database/URegionDef.h"

#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/UTrigo.h"
#include "core/ZuProcUtils.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

TRegionDef::TRegionDef() {
  for (int32_t& O : DisplaySlotOwners) O = -1;
}

int32_t TRegionDef::GetTerrainType() const {
  return WorldServices ? CurrentTerrain(TerrainType, WorldServices->TerrainOverrides(UID)) : TerrainType;
}


TTerrainDef* TRegionDef::GetTerrainDef() const {
  // The list's Get reports a terrain UID outside it and answers nil.
  return TerrainDefs ? TerrainDefs->Get(GetTerrainType()) : nullptr;
}

int32_t TRegionDef::GetFacingAngle() const { return DirectionToAngle(SprFacing); }

std::string TRegionDef::RegionFilePath(const std::string& Folder) const {
  // The name comes from region data: with a separator in it "Folder\UID + Name" could name a
  // file elsewhere, so such a name gives no file.
  if (Name.find_first_of("\\/:") != std::string::npos) return "";
  if (Name == "." || Name == "..") return "";
  return Folder + "\\" + std::to_string(UID) + Name + ".rgn";
}

void TRegionDef::ReloadDisplayPoints() { ReloadDisplayPoints(RegionsFolder); }

void TRegionDef::ReloadDisplayPoints(const std::string& Folder) {
  std::string Path = RegionFilePath(Folder);
  if (Path.empty() || !Plat::FileExists(Path)) return;
  TStringList L;
  if (!L.LoadFromFile(Path)) return;
  int32_t N = 0;
  TryStrToInt(TFileParser::GetValueFromList(L, "DisplayNb", "0"), N, 0);
  std::string Joined;
  for (int32_t I = 0; I < N; ++I)
    Joined += TFileParser::GetValueFromList(L, "Coo" + std::to_string(I), "") + "&";
  TCoo::TextToList(Joined, &DisplayPoints, sysMapCoordinatesCoeff, true);
  L.SaveToFile(Path);
}
