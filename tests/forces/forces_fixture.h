// Fixture of the forces suites: the shared test base with a small world (one faction of UID
// 7, and a second of UID 8 for foreign units), a handful of models and unit definitions built
// in code, and the game UID counter put back afterwards.
#pragma once

#include <memory>
#include <string>

#include "core/UGlobProc.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/UWorld.h"
#include "tests/support/DefBuilders.h"
#include "tests/support/TestEnv.h"

namespace forcestest {

// Models: 0 line infantry (10 hits, cohesion 60, progression 10), 1 field guns, 2 a land
// leader of one hit, 3 a frigate (naval), 4 hussars, 5 grenadiers (with custom names), 6 a
// scout plane (air).
// Unit definitions: 0 brigade (2 x model 0, 1 x model 1), 1 HQ (model 2, model 0), 2
// squadron (2 x model 3), 3 lone leader (model 2), 4 three entries of 2 (models 0, 1, 4),
// 5 air wing (model 6).
class TForcesTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    OldWorld = GameWorld;
    OldUID = cuUID;
    ModuleData().SetModels(std::make_unique<TModels>());
    ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
    AddModel("Line Infantry", 0, 10, 60, 10);
    AddModel("Field Guns", 0, 4, 40);
    TModel* L = AddModel("General Smith", 0, 1, 10);
    L->LeaderRank = 1;
    L->LandLeader = true;
    L->Strategic = 5;
    AddModel("Frigate", 2, 3, 50);
    AddModel("Hussars", 0, 6, 50);
    TModel* G = AddModel("Grenadiers", 0, 10, 70);
    G->CustomNames.Add(-1, "Old Guard");
    G->CustomNames.Add(-1, "Young Guard");
    AddModel("Scout Plane", 1, 2, 20);
    AddDef("Brigade", {{0, 2}, {1, 1}});
    AddDef("HQ", {{2, 1}, {0, 1}});
    AddDef("Squadron", {{3, 2}});
    AddDef("Lone Leader", {{2, 1}});
    AddDef("Division", {{0, 2}, {1, 2}, {4, 2}});
    AddDef("Air Wing", {{6, 1}});
    World = std::make_unique<TWorld>();
    GameWorld = World.get();
    Faction = AddFaction(7, "North");
    Foreign = AddFaction(8, "South");
    ResetGameUIDs();
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetUnitDefs(nullptr);
    ModuleData().SetModels(nullptr);
    GameWorld = OldWorld;
    cuUID = OldUID;
    qortest::TQorTest::TearDown();
  }

  static TModel* AddModel(const std::string& Name, int32_t Kind, int32_t Hits, int32_t Cohesion,
                          int32_t ProgRate = -1) {
    return qortest::AddModel(Name, Kind, Hits, Cohesion, ProgRate);
  }
  static void AddDef(const std::string& Name,
                     std::initializer_list<std::pair<int32_t, int32_t>> Composition) {
    qortest::AddDef(Name, Composition);
  }
  TFaction* AddFaction(int32_t UID, const std::string& Name) {
    auto F = std::make_unique<TFaction>();
    F->UID = UID;
    F->Name = Name;
    TFaction* R = F.get();
    World->Factions->Add(std::move(F));
    return R;
  }

  // A new stack of the faction in region 12, held by the faction.
  TGroup* NewStack(TFaction* Owner, const std::string& Name, int32_t Capacity = -1) {
    TGroupStruc S;
    InitGroupStruc(S);
    S.StartGameSpace = S.EndGameSpace = 0;
    S.StartSubSpace = S.EndSubSpace = 12;
    S.FactionUID = Owner->UID;
    S.Capacity = Capacity;
    S.Name = Name;
    auto G = std::make_unique<TGroup>(Owner, S);
    TGroup* R = G.get();
    Owner->Groups.Add(std::move(G));
    return R;
  }
  // A unit of the definition, filled from it, in the stack.
  static TUnit* NewUnit(TGroup* Stack, int32_t Def, const std::string& Name) {
    TUnit* U = Stack->CreateUnit(Def, -2, Name, 4);
    if (U) U->FillFromUnitDef(-1, -1, -1, 0);
    return U;
  }

  static TStringList LinesOf(const std::string& Text) {
    TStringList L;
    L.SetText(Text);
    return L;
  }
  static std::string Fixture(const std::string& Name) {
    return qortest::ReadBytes(std::string(QOR_FIXTURES) + "/" + Name);
  }
  // The record text of a stack as its writer gives it.
  static std::string Write(TGroup& G) {
    TStringList L;
    EXPECT_TRUE(G.Serialize(L));
    return L.Text();
  }
  std::unique_ptr<TGroup> Read(const std::string& Text, TFaction* Owner = nullptr) {
    return TGroup::CreateFromRecord(Owner ? Owner : Faction, LinesOf(Text));
  }

  std::unique_ptr<TWorld> World;
  TFaction* Faction = nullptr;
  TFaction* Foreign = nullptr;

private:
  TWorld* OldWorld = nullptr;
  int32_t OldUID = 0;
};

}  // namespace forcestest
