// Fixture of the visibility and region-query tests of stacks: terrains with hide values, a
// map of five regions in one theater and one outside any, a region-commons world of two
// factions at war, and models and unit definitions of led columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "forces/USubUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/forces/rules_fixture.h"

namespace forcestest {

// Holds a setting at a value for the scope, then puts the old value back.
template <typename T>
class TSettingGuard {
public:
  TSettingGuard(T& ARef, T Value) : Ref(ARef), Old(ARef) { Ref = Value; }
  ~TSettingGuard() { Ref = Old; }
  TSettingGuard(const TSettingGuard&) = delete;
  TSettingGuard& operator=(const TSettingGuard&) = delete;

private:
  T& Ref;
  T Old;
};

// Terrains: 0 plain (hide 1 in fair weather, 3 in mud), 1 sea. Regions 0 - 1 - 2 - 3 plain in
// a row, 4 sea next to 0, 5 plain outside any theater; one theater of regions 0 .. 4.
class TVisibilityTest : public TRulesTest {
protected:
  void SetUp() override {
    TRulesTest::SetUp();
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    for (int32_t I = 0; I < 2; ++I) {
      auto T = std::make_unique<TTerrainDef>();
      T->UID = I;
      T->Kind = I == 0 ? 0 : 2;
      T->HideBonus[0] = I == 0 ? 1 : 0;
      T->HideBonus[1] = I == 0 ? 3 : 0;
      TerrainDefs->Add(std::move(T));
    }
    auto Map = std::make_unique<TRegionDefs>();
    for (int32_t I = 0; I < 6; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "R" + std::to_string(I);
      R->SetTerrainType(I == 4 ? 1 : 0);
      R->GrandArea = I == 5 ? -1 : 0;
      Map->Add(std::move(R));
    }
    auto Link = [&Map](int32_t A, int32_t B) {
      Map->Get(A)->Links.AddLink(B);
      Map->Get(B)->Links.AddLink(A);
    };
    Link(0, 1);
    Link(1, 2);
    Link(2, 3);
    Link(0, 4);
    Link(3, 5);
    TRegionDefs* M = Map.get();
    ModuleData().SetRegionDefs(std::move(Map));
    ModuleData().SetAreas(std::make_unique<TAreas>());
    auto Area = std::make_unique<TArea>();
    Area->UID = 0;
    Area->Hierarchy = 1;
    for (int32_t I = 0; I < 5; ++I) Area->AddInt(I);
    Areas->Add(std::move(Area));
    ModuleData().SetTheaters(std::make_unique<TTheaters>());
    Theaters->Fill(*Areas);
    World->RegionCmns = std::make_unique<TRegionCmns>(*M, World.get());
    World->Factions->World = World.get();
    for (const auto& F : *World->Factions) F->Owner = World->Factions.get();
    World->Relations.AddColumn(North->UID, RelationUnset);
    World->Relations.AddColumn(South->UID, RelationUnset);
    World->Relations.SetValueByKeys(-50, North->UID, South->UID);
    ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
    TStrucDefStruc City;
    City.UID = 0;
    City.Kind = skCity;
    City.Name = "City";
    StrucDefs->Add(std::make_unique<TStrucDef>(City));
    // Models: 7 a leader hiding well, 8 and 9 troops of hide 2 and 3, all of sub-type 1.
    TModel* L = AddLeaderModel("Colonel", 1, 5, 2);
    L->HideValue = 9;
    L->Evasion = 9;
    L->SubType = 1;
    for (int32_t H : {2, 3}) {
      TModel* T = AddModel("Troops " + std::to_string(H), 0, 10, 60);
      T->HideValue = H;
      T->Evasion = H;
      T->SubType = 1;
    }
    DefHQ2 = AddPairDef("Column 2", L->UID, 8);
    DefHQ3 = AddPairDef("Column 3", L->UID, 9);
    ClearLog();
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetStrucDefs(nullptr);
    ModuleData().SetTheaters(nullptr);
    ModuleData().SetTerrainDefs(nullptr);
    TRulesTest::TearDown();
  }

  // A unit definition of one leader and one troop element, command cost 1.
  static int32_t AddPairDef(const std::string& Name, int32_t Leader, int32_t Troop) {
    AddDef(Name, {{Leader, 1}, {Troop, 1}});
    TUnitDef* D = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
    D->CmdCost = 1;
    return D->UID;
  }
  // The stack placed in its faction's view of the region, the common rebuilt.
  TGroup* Placed(TFaction* Owner, std::initializer_list<int32_t> Defs, int32_t Region) {
    TGroup* G = StackOf(Owner, Defs, Region);
    Owner->Regions.Fetch(Region, true)->AttachGroup(G, true);
    return G;
  }
  static void Stale(TGroup* G) { G->ResetCachedValues(); }
  // South's scout of land detection 4 in region 2: South's detection in region 1 is 3.
  void WatchRegionOne() {
    TModel* Eye = AddModel("Watchers", 0, 5, 100);
    Eye->DetectLand = 4;
    const int32_t Def = ListUnitDefs->Count();
    AddDef("Watchers", {{Eye->UID, 1}});
    Placed(South, {Def}, 2);
    World->RegionCmns->Update(1, 16);
  }

  // Unit definitions of one element of each sub-type, then of a leader (of sub-type 5) and an
  // element of each sub-type, two by sub-type, and last of the leader alone.
  static std::vector<int32_t> DefsOfEverySubType() {
    std::vector<int32_t> Defs;
    TModel* Leader = AddLeaderModel("Major", 1, 3, 1);
    Leader->SubType = 5;
    for (int32_t S = 0; S <= 6; ++S) {
      TModel* M = AddModel("Kind " + std::to_string(S), 0, 6, 50);
      M->SubType = S;
      Defs.push_back(AddSingleDef("Single " + std::to_string(S), M->UID));
      Defs.push_back(AddPairDef("Led " + std::to_string(S), Leader->UID, M->UID));
    }
    Defs.push_back(AddSingleDef("Lone leader", Leader->UID));
    return Defs;
  }

  int32_t DefHQ2 = -1, DefHQ3 = -1;
};

}  // namespace forcestest
