// Fixture of the stack operations: the rules world with a row of 16 land regions (region 15
// is sea) on terrains whose weather levels a test sets, region commons, and models and unit
// definitions of known families and sub-types.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/UMerchandise.h"
#include "database/UTerrainDef.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/forces/rules_fixture.h"

namespace forcestest {

class TStackOpsTest : public TRulesTest {
protected:
  void SetUp() override {
    TRulesTest::SetUp();
    MakeMap(16);
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    for (int32_t I = 0; I < 2; ++I) {
      auto T = std::make_unique<TTerrainDef>();
      T->UID = I;
      T->Kind = I == 0 ? 0 : 2;
      // The sea: no land move type (0 to 6) enters it.
      if (I == 1)
        for (auto& Row : T->MoveCost)
          for (int32_t M = 0; M <= 6; ++M) Row[M] = ImpassableCost;
      TerrainDefs->Add(std::move(T));
    }
    for (int32_t R = 0; R < 16; ++R) RegionDefs->Get(R)->SetTerrainType(R == 15 ? 1 : 0);
    World->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, World.get());
    for (TRuleFaction* F : {North, South}) F->Owner = World->Factions.get();

    Inf = Model("Line", 0, 10, 23, 1);
    Art = Model("Guns", 0, 4, 62, 4);
    Cav = Model("Dragoons", 0, 6, 52, 2);
    Skirm = Model("Rifles", 0, 6, 33, 3);
    Sup = Model("Wagons", 0, 2, 72, 5);
    Models->Get(Sup)->IsSupport = true;
    Ship = Model("Frigate", 2, 3, 92, 0);
    Ldr = Model("General", 0, 1, 0, 0);
    Leader(Ldr, true, false);
    Ldr2 = Model("Colonel", 0, 1, 0, 0);
    Leader(Ldr2, true, false);
    Adm = Model("Admiral", 2, 1, 500, 0);
    Leader(Adm, false, true);
    HQE = Model("Staff", 0, 2, 12, 0);
    dInf = AddSingleDef("Line Regiment", Inf);
    dArt = AddSingleDef("Battery", Art);
    dCav = AddSingleDef("Dragoon Regiment", Cav);
    dSkirm = AddSingleDef("Rifle Company", Skirm);
    dSup = AddSingleDef("Train", Sup);
    dShip = AddSingleDef("Frigate", Ship);
    dLdr = AddSingleDef("General", Ldr);
    dLdr2 = AddSingleDef("Colonel", Ldr2);
    dAdm = AddSingleDef("Admiral", Adm);
    dHQE = AddSingleDef("Staff", HQE);
    SetControl(12, 100);
  }
  // The faction's control of the region, as the region's commons hold it for the allied
  // control the rules read.
  void SetControl(int32_t Region, int32_t Value) {
    North->Regions.Fetch(Region, true)->Control = Value;
    World->RegionCmns->Update(Region, 16);
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetTerrainDefs(nullptr);
    TRulesTest::TearDown();
  }

  // A land or naval combat model of that family and sub-type.
  static int32_t Model(const std::string& Name, int32_t Kind, int32_t Hits, int32_t Family,
                       int32_t SubType) {
    TModel* M = AddModel(Name, Kind, Hits, 50);
    M->Family = Family;
    M->SubType = SubType;
    M->IsSupport = false;
    return M->UID;
  }
  static void Leader(int32_t ModelUID, bool Land, bool Naval) {
    TModel* M = Models->Get(ModelUID);
    M->LeaderRank = 1;
    M->LandLeader = Land;
    M->NavalLeader = Naval;
  }
  // A definition of those (model, count) pairs; its UID.
  static int32_t Def(const std::string& Name,
                     std::initializer_list<std::pair<int32_t, int32_t>> Composition) {
    AddDef(Name, Composition);
    return ListUnitDefs->Count() - 1;
  }
  // A unit of the definition with Count of its elements (all with -1), named Name.
  static TUnit* Unit(TGroup* G, int32_t DefUID, const std::string& Name = "_genName",
                     int32_t Count = -1) {
    TUnit* U = G->CreateUnit(DefUID, -2, Name, updMove);
    if (U) U->FillFromUnitDef(Count, -1, -1, 0);
    return U;
  }
  // An empty stack of the faction in Region, known to its view there.
  TGroup* Stack(TFaction* Owner = nullptr, int32_t Region = 12) {
    TFaction* F = Owner ? Owner : North;
    TGroup* G = NewStack(F, "Stack");
    G->Editing = 1;
    G->StartSubSpace = G->EndSubSpace = Region;
    G->Editing = 0;
    F->Regions.Fetch(Region, true)->RegionGroups.push_back(G);
    return G;
  }
  // The unit of the stack holding an element of that model (nil when none).
  static TUnit* UnitWith(TGroup* G, int32_t ModelUID) {
    for (const auto& U : *G)
      for (const auto& E : *U)
        if (E->ModelUID == ModelUID) return U.get();
    return nullptr;
  }
  // The UIDs of the unit's elements in order.
  static std::vector<int32_t> UIDs(const TUnit* U) {
    std::vector<int32_t> R;
    for (const auto& E : *U) R.push_back(E->UID);
    return R;
  }

  int32_t Inf = 0, Art = 0, Cav = 0, Skirm = 0, Sup = 0, Ship = 0, Ldr = 0, Ldr2 = 0, Adm = 0,
          HQE = 0;
  int32_t dInf = 0, dArt = 0, dCav = 0, dSkirm = 0, dSup = 0, dShip = 0, dLdr = 0, dLdr2 = 0,
          dAdm = 0, dHQE = 0;
};

}  // namespace forcestest
