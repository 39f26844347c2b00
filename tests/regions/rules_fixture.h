// Helpers of the region-rule tests: settings set for one test and put back, the sides of the
// fixture's factions, and stacks placed in a region as its common sees them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/UGlobProcCalendar.h"
#include "database/UModuleData.h"
#include "forces/UGroup.h"
#include "tests/support/DefBuilders.h"
#include "regions_fixture.h"

namespace regiontest {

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

class TRegionRulesTest : public TRegionsTest {
protected:
  void SetUp() override {
    TRegionsTest::SetUp();
    OldSeed = RandSeed;
    RandSeed = 12345;
  }
  void TearDown() override {
    RandSeed = OldSeed;
    TRegionsTest::TearDown();
    if (OwnForces) {
      ModuleData().SetUnitDefs(nullptr);
      ModuleData().SetModels(nullptr);
    }
  }

  static void SetSide(TFaction* F, int32_t Side) { F->IntLine[ilSide] = Side; }

  // A structure of the definition for the faction in its view of the region (made when
  // missing), at the level; the region common is rebuilt.
  TStructure* Build(int32_t Def, TFaction* F, int32_t Region, int32_t Level = 1) {
    TRegion* V = F->Regions.Fetch(Region, true);
    auto S = MakeStruc(Def, F->UID);
    S->SetLevel(Level);
    TStructure* Raw = S.get();
    V->RegionStructures->AddStruc(S, true);
    return Raw;
  }

  // A land stack of the faction standing in the region (inside the structure when InCS).
  TGroup* Stack(TFaction* F, int32_t Region, bool InCS = false) {
    TGroupStruc S;
    InitGroupStruc(S);
    S.StartGameSpace = S.EndGameSpace = 0;
    S.StartSubSpace = S.EndSubSpace = Region;
    S.FactionUID = F->UID;
    auto G = std::make_unique<TGroup>(F, S);
    TGroup* R = G.get();
    F->Groups.Add(std::move(G));
    R->KindCache = 0;  // land, without building units of land models
    R->InCS = InCS ? 1 : 0;
    F->Regions.Fetch(Region, true)->RegionGroups.push_back(R);
    Cmns().Update(Region, 16);
    return R;
  }

  // A stack of the faction in the region holding one unit of one element of a new combat
  // model of that kind (0 land, 2 naval), shaped by Shape (the module's model and
  // unit-definition lists are made for the test).
  TGroup* Force(TFaction* F, int32_t Region, int32_t Kind,
                const std::function<void(TModel&)>& Shape = nullptr) {
    if (!Models) {
      ModuleData().SetModels(std::make_unique<TModels>());
      ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
      OwnForces = true;
    }
    TModel* M = qortest::AddModel("Model " + std::to_string(Models->Count()), Kind, 3, 50);
    M->IsSupport = false;
    if (Shape) Shape(*M);
    qortest::AddDef(M->Name, {{M->UID, 1}});
    TGroup* G = Stack(F, Region);
    G->KindCache = -1;
    TUnit* U = G->CreateUnit(ListUnitDefs->Count() - 1, -2, M->Name, updMove);
    if (U) U->FillFromUnitDef(-1, -1, -1, 0);
    G->Update(updMove);
    return G;
  }
  // A fleet of one ship whose model has those attributes.
  TGroup* Fleet(TFaction* F, int32_t Region, const std::string& Attributes) {
    return Force(F, Region, 2, [&Attributes](TModel& M) { M.Attributes = Attributes; });
  }

private:
  uint32_t OldSeed = 0;
  bool OwnForces = false;
};

}  // namespace regiontest
