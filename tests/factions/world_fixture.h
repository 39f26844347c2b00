// A small world of definitions for the nested faction records: ten regions in a ring, three
// structure definitions, models and unit definitions, with the globals the records read
// pointed at them and put back afterwards; and a builder of a whole world of three factions
// (six stacks, ten units, thirty elements, structures and messages).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "faction_fixture.h"

#include "core/UFileParser.h"
#include "database/UMap.h"
#include "database/UModuleData.h"
#include "database/UModel.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/support/DefBuilders.h"

namespace factiontest {

// Unit definitions of the fixture.
constexpr int32_t udBrigade = 0;   // 3 elements
constexpr int32_t udDivision = 1;  // 6
constexpr int32_t udHQ = 2;        // 2
constexpr int32_t udSquadron = 3;  // 2, naval
constexpr int32_t udLeader = 4;    // 1

class TWorldTest : public TFactionTest {
protected:
  void SetUp() override {
    TFactionTest::SetUp();
    OldWorld = GameWorld;
    OldSimple = rulSimpleLoyalty;
    rulSimpleLoyalty = false;
    ModuleData().SetModels(std::make_unique<TModels>());
    ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
    AddModel("Line Infantry", 0, 10, 60);
    AddModel("Field Guns", 0, 4, 40);
    TModel* L = AddModel("General Smith", 0, 1, 10);
    L->LeaderRank = 1;
    L->LandLeader = true;
    AddModel("Frigate", 2, 3, 50);
    AddModel("Hussars", 0, 6, 50);
    AddDef("Brigade", {{0, 2}, {1, 1}});
    AddDef("Division", {{0, 2}, {1, 2}, {4, 2}});
    AddDef("HQ", {{2, 1}, {0, 1}});
    AddDef("Squadron", {{3, 2}});
    AddDef("Lone Leader", {{2, 1}});
    ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
    const std::pair<int32_t, const char*> Strucs[] = {{skCity, "City"}, {skFort, "Fort"}, {skDepot, "Depot"}};
    for (int32_t I = 0; I < 3; ++I) {
      TStrucDefStruc R;
      R.UID = I;
      R.Kind = Strucs[I].first;
      R.Name = Strucs[I].second;
      StrucDefs->Add(std::make_unique<TStrucDef>(R));
    }
    ModuleData().SetRegionDefs(std::make_unique<TMap>());
    for (int32_t I = 0; I < 10; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "Region " + std::to_string(I);
      R->Links.AddLink((I + 1) % 10);
      R->Links.AddLink((I + 9) % 10);
      RegionDefs->Add(std::move(R));
    }
    World = NewWorld();
  }
  void TearDown() override {
    World.reset();
    GameWorld = OldWorld;
    ModuleData().SetModels(nullptr);
    ModuleData().SetUnitDefs(nullptr);
    ModuleData().SetStrucDefs(nullptr);
    ModuleData().SetRegionDefs(nullptr);
    rulSimpleLoyalty = OldSimple;
    TFactionTest::TearDown();
  }

  // An empty world of the fixture's map; the running game's world from then on.
  static std::unique_ptr<TWorld> NewWorld() {
    auto W = std::make_unique<TWorld>();
    W->Factions->World = W.get();
    W->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, W.get());
    GameWorld = W.get();
    return W;
  }

  static TModel* AddModel(const std::string& Name, int32_t Kind, int32_t Hits, int32_t Cohesion) {
    return qortest::AddModel(Name, Kind, Hits, Cohesion);
  }
  static void AddDef(const std::string& Name, std::initializer_list<std::pair<int32_t, int32_t>> Composition) {
    qortest::AddDef(Name, Composition);
  }

  // A stack of F in region RegionUID with units of the definitions.
  static TGroup* AddStack(TFaction* F, int32_t RegionUID, const std::string& Name, std::initializer_list<int32_t> Defs) {
    TGroup* G = F->CreateGroup(F->Regions.Fetch(RegionUID, true), -2, Name, -1, 0, false, 0, 1);
    int32_t N = 0;
    for (int32_t D : Defs) {
      TUnit* U = G->CreateUnit(D, -2, Name + " unit " + std::to_string(++N), 4);
      if (U) U->FillFromUnitDef(-1, -1, -1, 0);
    }
    // As a stack raised in the game is, once its units are filled: its units in order.
    G->Update(updMove);
    return G;
  }
  static void AddStructure(TFaction* F, int32_t RegionUID, int32_t Def, const std::string& Name) {
    TRegion* V = F->Regions.Fetch(RegionUID, true);
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, F->UID, R);
    R.Name = Name;
    auto S = std::make_unique<TStructure>(V->RegionStructures.get(), R, false);
    V->RegionStructures->AddStruc(S, false);
  }
  static void AddMessage(TFaction* F, int32_t ToUID, int32_t SubType, const std::string& Name) {
    TGameEventStruc R;
    R.FactionUID = ToUID;
    R.SubType = SubType;
    R.RegionUID = 2;
    R.Strings[2] = Name;
    F->Events.Add(std::make_unique<TGameEvent>(R));
  }

  // Three factions: six stacks, ten units, thirty elements, four structures, a view held by
  // control alone, six messages (one addressed to another faction) and relations.
  void BuildWorld() {
    TFaction* A = AddFaction(0);
    TFaction* B = AddFaction(1);
    TFaction* C = AddFaction(2);
    C->AILevel = 1;
    AddStack(A, 0, "Army of the North", {udBrigade, udDivision, udHQ});
    AddStack(A, 1, "Northern Fleet", {udSquadron});
    AddStack(B, 3, "Army of the South", {udBrigade, udBrigade});
    AddStack(B, 4, "Southern Guard", {udLeader});
    AddStack(C, 6, "Rebel Band", {udBrigade, udDivision});
    AddStack(C, 7, "Rebel Leader", {udLeader});
    AddStructure(A, 0, 0, "Northport");
    AddStructure(A, 0, 1, "Old Fort");
    AddStructure(B, 3, 0, "Southtown");
    AddStructure(C, 6, 2, "Hidden Depot");
    A->Regions.Fetch(2, true)->Control = 50;
    AddMessage(A, A->UID, 72, "North gains");
    AddMessage(A, B->UID, 73, "Addressed south");
    AddMessage(B, B->UID, 37, "Merged");
    AddMessage(B, B->UID, 58, "Blocked");
    AddMessage(C, C->UID, 57, "Unfixed");
    AddMessage(C, C->UID, 60, "Fleet lost");
    A->AlterRelationship("BBB", -40, false);
    A->AlterRelationship("CCC", 30, false);
  }

  // The records of every faction of W, one after the other.
  static std::string WriteWorld(TWorld& W) {
    TStringList L;
    for (const auto& F : *W.Factions) EXPECT_TRUE(F->Serialize(L));
    return L.Text();
  }
  // A new world read from the records of the text (each "{Faction}" block).
  static std::unique_ptr<TWorld> ReadWorld(const std::string& Text) {
    auto W = NewWorld();
    TStringList All, Block;
    All.SetText(Text);
    for (int32_t B = 0; TFileParser::ReadNextRecord(All, "{Faction}", "{/Faction}", B, &Block, false); ++B) {
      W->Factions->Add(TFaction::CreateByUID(W->Factions.get(), TFaction::PeekUID(Block)));
      EXPECT_TRUE(W->Factions->Last()->UnSerialize(Block));
    }
    return W;
  }

  TWorld* OldWorld = nullptr;
  bool OldSimple = false;
};

}  // namespace factiontest
