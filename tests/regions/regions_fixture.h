// A small world built in code for the region tests: a map of a few regions (their kinds,
// links and terrains given), a handful of structure definitions, two factions and the
// region commons of the world, with the globals the region code reads pointed at them and
// put back afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobProc.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "platform/UStringList.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "tests/support/TestEnv.h"

namespace regiontest {

// Structure definitions of the fixture, by UID.
constexpr int32_t sdCity = 0;
constexpr int32_t sdFort = 1;      // max level 5, 30 days to build
constexpr int32_t sdDepot = 2;
constexpr int32_t sdHarbor = 3;
constexpr int32_t sdMill = 4;      // a production site that may stand twice
constexpr int32_t sdShrine = 5;    // various, with attributes
constexpr int32_t sdCount = 6;

struct TMapRegion {
  std::string Name;
  int32_t Kind = 0;        // 1: closed region
  int32_t Terrain = 0;     // terrain UID of the fixture's terrains
  std::vector<int32_t> Links;
};

// The lines of a text (CR LF or LF).
inline std::vector<std::string> LinesOf(const TStringList& L) { return L.Lines(); }

class TRegionsTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    OldWorld = GameWorld;
    OldSimple = rulSimpleLoyalty;
    OldLanguage = Language;
    OldSupply = rulSupply;
    OldCivDefault = civDefaultLevel;
    OldPowerH = bldStrucLevelPowerH;
    rulSimpleLoyalty = false;
    Language = 0;
    rulSupply = 2;
    civDefaultLevel = 2;
    bldStrucLevelPowerH = 70;
    ResetGameUIDs();
    BuildTerrains();
    BuildStrucDefs();
    // Five regions: 0 - 1 - 2 land, 3 closed, 4 water.
    BuildMap({{"Alba", 0, 0, {1, 4}},
              {"Brena", 0, 1, {0, 2, 4}},
              {"Corvo", 0, 2, {1}},
              {"Dunas", 1, 0, {}},
              {"Estuary", 0, 3, {0, 1}}});
    ClearLog();  // the terrain list of no files reports its missing battlegrounds
  }

  void TearDown() override {
    World.reset();
    GameWorld = OldWorld;
    ModuleData().SetRegionDefs(nullptr);
    ModuleData().SetStrucDefs(nullptr);
    ModuleData().SetTerrainDefs(nullptr);
    rulSimpleLoyalty = OldSimple;
    Language = OldLanguage;
    rulSupply = OldSupply;
    civDefaultLevel = OldCivDefault;
    bldStrucLevelPowerH = OldPowerH;
    ResetGameUIDs();
    qortest::TQorTest::TearDown();
  }

  // Terrains 0 plain (2 days), 1 hills (4 days), 2 forest (2 days), 3 sea (impassable by
  // land) for every move type in fair weather.
  void BuildTerrains() {
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    const int32_t Costs[] = {2, 4, 2, ImpassableCost};
    for (int32_t I = 0; I < 4; ++I) {
      auto T = std::make_unique<TTerrainDef>();
      T->UID = I;
      T->Kind = I == 3 ? 2 : 0;
      for (int32_t M = 0; M < MoveTypeCount; ++M) T->MoveCost[0][M] = Costs[I];
      TerrainDefs->Add(std::move(T));
    }
  }

  void BuildStrucDefs() {
    ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
    auto Def = [](int32_t UID, int32_t Kind, const std::string& Name) {
      TStrucDefStruc R;
      R.UID = UID;
      R.Kind = Kind;
      R.Name = Name;
      return R;
    };
    TStrucDefStruc City = Def(sdCity, skCity, "City");
    TStrucDefStruc Fort = Def(sdFort, skFort, "Fort");
    Fort.MaxLevel = 5;
    Fort.NoRazeLevel = 3;
    Fort.BuildCost[astDay] = 30;
    TStrucDefStruc Depot = Def(sdDepot, skDepot, "Depot");
    TStrucDefStruc Harbor = Def(sdHarbor, skHarbor, "Harbor");
    Harbor.BuildCost[astDay] = 20;
    TStrucDefStruc Mill = Def(sdMill, skProdSite, "Mill");
    Mill.IsExclusive = 0;
    Mill.CanDuplicate = 1;
    Mill.BuildWeightLand = 100;
    TStrucDefStruc Shrine = Def(sdShrine, skVarious, "Shrine");
    Shrine.IsExclusive = 0;
    Shrine.Attributes = "A 5|*ECC*|B";
    for (const TStrucDefStruc& R : {City, Fort, Depot, Harbor, Mill, Shrine})
      StrucDefs->Add(std::make_unique<TStrucDef>(R));
  }

  // The map of those regions, the world of two factions (UID 1 kind 0, UID 2 kind 1; the
  // first is the player's) and its region commons.
  void BuildMap(const std::vector<TMapRegion>& Regions) {
    World.reset();
    ModuleData().SetRegionDefs(std::make_unique<TRegionDefs>());
    for (size_t I = 0; I < Regions.size(); ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = static_cast<int32_t>(I);
      R->Name = Regions[I].Name;
      R->Kind = Regions[I].Kind;
      R->SetTerrainType(Regions[I].Terrain);
      for (int32_t L : Regions[I].Links) R->Links.AddLink(L);
      RegionDefs->Add(std::move(R));
    }
    World = std::make_unique<TWorld>();
    GameWorld = World.get();
    for (int32_t I = 1; I <= 2; ++I) {
      auto F = std::make_unique<TFaction>();
      F->UID = I;
      F->Name = I == 1 ? "Northmen" : "Southmen";
      F->SetFactionKind(I == 1 ? 0 : 1);
      F->Owner = World->Factions.get();  // relations look the other faction up in its list
      World->Factions->Add(std::move(F));
    }
    World->CurrentFaction = Faction(0);
    World->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, World.get());
  }

  TFaction* Faction(int32_t Index) const { return World->Factions->Get(Index); }
  TRegionCmns& Cmns() const { return *World->RegionCmns; }

  // A structure of the definition for the faction, completed, in no list yet.
  static std::unique_ptr<TStructure> MakeStruc(int32_t Def, int32_t FactionUID,
                                               const std::string& Name = "_genName") {
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, FactionUID, R);
    R.Name = Name;
    return std::make_unique<TStructure>(nullptr, R, false);
  }

  // A string list of the lines of Text (CR LF or LF).
  static std::unique_ptr<TStringList> Lines(const std::string& Text) {
    auto L = std::make_unique<TStringList>();
    L->SetText(Text);
    return L;
  }

  // The text of a fixture file of this folder.
  static std::string Fixture(const std::string& Name) {
    return qortest::ReadBytes(std::string(QOR_FIXTURES) + "/" + Name);
  }

  std::unique_ptr<TWorld> World;

private:
  TWorld* OldWorld = nullptr;
  bool OldSimple = false;
  int32_t OldLanguage = 0, OldSupply = 0, OldCivDefault = 2, OldPowerH = 70;
};

}  // namespace regiontest
