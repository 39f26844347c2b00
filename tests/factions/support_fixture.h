// The world fixture with a map that knows its terrains: regions 0 to 9 in a ring as in the
// world fixture, terrains 0 to 28 (3, 4 and 13 water, 18 to 28 crossings), and helpers that
// set a region's terrain, a crossing between two regions, an area and the region commons.
#pragma once

#include <memory>
#include <string>

#include "world_fixture.h"

#include "core/UFileParser.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"

namespace factiontest {

class TSupportTest : public TWorldTest {
protected:
  void SetUp() override {
    TWorldTest::SetUp();
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    for (int32_t I = 0; I <= 28; ++I) {
      auto T = std::make_unique<TTerrainDef>();
      T->UID = I;
      T->Kind = (I == 3 || I == 4 || I == 13) ? 2 : 0;
      T->IsCrossing = I >= 18;
      TerrainDefs->Add(std::move(T));
    }
    // The same ring of regions, on a map that answers the land and crossing questions.
    World.reset();
    ModuleData().SetRegionDefs(std::make_unique<TRegionDefs>());
    for (int32_t I = 0; I < 10; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "Region " + std::to_string(I);
      R->Links.AddLink((I + 1) % 10);
      R->Links.AddLink((I + 9) % 10);
      RegionDefs->Add(std::move(R));
    }
    World = NewWorld();
    ModuleData().SetAreas(std::make_unique<TAreas>());
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetAreas(nullptr);
    ModuleData().SetTerrainDefs(nullptr);
    TWorldTest::TearDown();
  }

  static void SetTerrain(int32_t Region, int32_t Terrain) { RegionDefs->Get(Region)->SetTerrainType(Terrain); }
  // Links A and B both ways (when not yet linked) with the crossing terrain (-1 none).
  static void Link(int32_t A, int32_t B, int32_t Crossing) {
    for (auto [X, Y] : {std::pair{A, B}, std::pair{B, A}}) {
      TRegionDef* D = RegionDefs->Get(X);
      if (!D->Links.FindByUID(Y)) D->Links.AddLink(Y);
      for (int32_t I = 0; I < D->Links.Count(); ++I)
        if (D->Links.Get(I)->RegionUID == Y) D->Links.Get(I)->Crossing = Crossing;
    }
  }
  // Area UID (areas up to it are made empty) holding the regions.
  static void SetArea(int32_t UID, std::initializer_list<int32_t> Regions) {
    while (Areas->Count() <= UID) {
      auto A = std::make_unique<TArea>();
      A->UID = Areas->Count();
      Areas->Add(std::move(A));
    }
    for (int32_t R : Regions) Areas->Get(UID)->AddInt(R);
  }
  void Refresh() { World->RegionCmns->BaseUpdates(); }
};

}  // namespace factiontest
