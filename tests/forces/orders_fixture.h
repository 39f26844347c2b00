// Fixture of the unit supply, damage and special-order rules: the rules world on a row of
// regions with terrains (0 plain, 1 plain in harsh weather, 2 open plain, 3 sea), the region
// commons, a fort and a depot definition, and helpers for models, stacks and structures.
#pragma once

#include <memory>
#include <string>

#include "core/UGlobProcCalendar.h"
#include "database/URegionDef.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/forces/rules_fixture.h"

namespace forcestest {

constexpr int32_t tPlain = 0, tHarsh = 1, tOpen = 2, tSea = 3;
constexpr int32_t sdCity = 0, sdFort = 1, sdDepot = 2;

class TOrdersTest : public TRulesTest {
protected:
  void SetUp() override {
    TRulesTest::SetUp();
    OldDays = DaysPerTurn;
    OldEditor = EditorMode;
    DaysPerTurn = 30;
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    for (int32_t I = 0; I < 4; ++I) {
      auto T = std::make_unique<TTerrainDef>();
      T->UID = I;
      T->Kind = I == tSea ? 2 : 0;
      for (int32_t M = 0; M < MoveTypeCount; ++M) T->MoveCost[0][M] = I == tSea ? ImpassableCost : 2;
      if (I == tHarsh) T->Harshness[0] = T->FatigueLevel[0] = 1;
      T->FIsOpenTerrain = I == tOpen;
      TerrainDefs->Add(std::move(T));
    }
    MakeMap(14);
    SetTerrain(13, tSea);
    World->RegionCmns = std::make_unique<TRegionCmns>(*GetRegionDefs(), World.get());
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)})
      F->Owner = World->Factions.get();
    ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
    AddStrucDef(sdCity, skCity, "City");
    AddStrucDef(sdFort, skFort, "Fort");
    AddStrucDef(sdDepot, skDepot, "Depot");
    ClearLog();  // the terrain list of no files reports its missing battlegrounds
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetStrucDefs(nullptr);
    ModuleData().SetTerrainDefs(nullptr);
    DaysPerTurn = OldDays;
    EditorMode = OldEditor;
    TRulesTest::TearDown();
  }

  static void SetTerrain(int32_t Region, int32_t Terrain) {
    GetRegionDefs()->Get(Region)->SetTerrainType(Terrain);
  }
  static TStrucDef* AddStrucDef(int32_t UID, int32_t Kind, const std::string& Name) {
    TStrucDefStruc R;
    R.UID = UID;
    R.Kind = Kind;
    R.Name = Name;
    R.IsFort = Kind == skFort;
    R.IsDepot = Kind == skDepot;
    R.IsCity = Kind == skCity;
    StrucDefs->Add(std::make_unique<TStrucDef>(R));
    return StrucDefs->Get(UID);
  }
  // Sets requirement K of a definition.
  static void Require(int32_t Def, int32_t K, int32_t SubType, int32_t Amount) {
    StrucDefs->Get(Def)->BuilderSubType[static_cast<size_t>(K)] = SubType;
    StrucDefs->Get(Def)->BuilderAmount[static_cast<size_t>(K)] = Amount;
  }
  // A structure of the definition for the faction in its view of the region.
  TStructure* Build(TFaction* Owner, int32_t Region, int32_t Def, int32_t Level = 1,
                    const std::string& Name = "_genName") {
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, Owner->UID, R);
    R.Name = Name;
    auto S = std::make_unique<TStructure>(nullptr, R, false);
    S->Level = Level;
    TStructure* Raw = S.get();
    TRegion* View = Owner->Regions.Fetch(Region, true);
    EXPECT_TRUE(View->AddStruc(S));
    Raw->LinkFaction();
    World->RegionCmns->Update(Region, 16);
    return Raw;
  }
  // A model of that sub-type and family (hits 4), and a unit definition of Count of it.
  static int32_t AddTroopDef(const std::string& Name, int32_t SubType, int32_t Count,
                             int32_t Family = 23) {
    TModel* M = AddModel(Name, 0, 4, 50);
    M->SubType = SubType;
    M->Family = Family;
    M->IsSupport = Family == 72;
    AddDef(Name, {{M->UID, Count}});
    return ListUnitDefs->Count() - 1;
  }
  // Moves the stack (its place changes only under Editing).
  static void Place(TGroup* G, int32_t Region) {
    G->Editing = 1;
    G->StartSubSpace = G->EndSubSpace = Region;
    G->Editing = 0;
  }
  TGroup* StackIn(TFaction* Owner, int32_t Region, std::initializer_list<int32_t> Defs) {
    TGroup* G = StackOf(Owner, Defs, Region);
    Owner->Regions.Fetch(Region, true)->AttachGroup(G, false);
    return G;
  }

private:
  int32_t OldDays = 30;
  bool OldEditor = false;
};

}  // namespace forcestest
