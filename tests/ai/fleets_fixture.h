// Fleets, harbours and theater settings made for the computer player's fleet and landing
// tests on the sample game: Calmaria's ships, a harbour wherever a test wants one, and the
// theater a region belongs to for the faction's pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"
#include "tests/support/DefBuilders.h"

namespace aitest {

class TFleetsTest : public TAITest {
protected:
  // Structure definitions of the sample module.
  static constexpr int32_t Harbour = 0, City = 2, Depot = 3;
  // Calmaria's home harbour (coastal water only beside it) and a region beside a shallows
  // that counts as river water; Calmaria's ships by move type.
  static constexpr int32_t CoastHarbour = 30, RiverHarbour = 21;

  void SetUp() override {
    TAITest::SetUp();
    Cal = Faction("CAL");
    ASSERT_TRUE(Cal);
    Frigates = DefOf("Republican Frigates");      // AllWater
    Merchants = DefOf("Republican Merchant Fleet");  // CoastalWater
    ASSERT_TRUE(Frigates >= 0 && Merchants >= 0);
    Transports = AddTransportDef();

    Engine = std::make_unique<TAIEngine>(*Host);
    // The faction's theaters as its pass sets them up.
    ASSERT_TRUE(Cal->AIInitTheaters());
    ASSERT_GT(Cal->AITheaters.Count(), 0);
    ASSERT_TRUE(AddStructure(RiverHarbour, Harbour, 1));
  }
  void TearDown() override {
    Engine.reset();
    TAITest::TearDown();
  }
  static int32_t DefOf(const std::string& Name) {
    for (int32_t I = 0; I < ListUnitDefs->Count(); ++I)
      if (ListUnitDefs->Get(I)->Name == Name) return I;
    return -1;
  }
  // An ocean-going troop ship whose hold (a stack ability of kind 2) carries 10,000: the
  // sample module's ships carry nothing.
  static int32_t AddTransportDef() {
    auto Hold = std::make_unique<TAbiDef>();
    Hold->UID = AbiDefs->Count();
    Hold->Kind = 2;
    Hold->Appliance = 2;
    Hold->Name = "Hold";
    Hold->Params[0] = 10000;
    TAbiDef* HoldDef = Hold.get();
    AbiDefs->Add(std::move(Hold));
    TModel* Ship = qortest::AddModel("Troop Ship", 2, 3, 50);
    Ship->Family = 95;
    Ship->MoveType = 7;
    Ship->Weight = -999;
    auto Give = std::make_unique<TAbiModel>();
    Give->UID = HoldDef->UID;
    Give->Definition = HoldDef;
    Give->Level = 1;
    Ship->Abilities.Add(std::move(Give));
    qortest::AddDef("Troop Ship", {{Ship->UID, 1}});
    return ListUnitDefs->Count() - 1;
  }
  bool AddStructure(int32_t Region, int32_t Def, int32_t Level) {
    TRegion* V = Cal->Regions.Fetch(Region, true);
    if (!V || !V->RegionStructures) return false;
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, Cal->UID, R);
    R.Level = Level;
    auto S = std::make_unique<TStructure>(V->RegionStructures.get(), R, false);
    return V->RegionStructures->AddStruc(S, true);
  }
  // A stack of Calmaria in the region with one unit per definition, at that hits percentage.
  TGroup* Stack(int32_t Region, const std::vector<int32_t>& Defs, int32_t HitsPerc = 100, const std::string& Name = "T") {
    TGroup* G = Cal->CreateGroup(Cal->Regions.Fetch(Region, true), -2, Name, -1, 0, false, 0, 1);
    for (const int32_t D : Defs) {
      TUnit* U = G->CreateUnit(D, -2, Name, 4);
      if (U) U->FillFromUnitDef(-1, HitsPerc, 100, 0);
    }
    G->Update(updMove);
    return G;
  }
  // The faction's first land theater, holding Region in its core.
  TArea* TheaterHolding(int32_t Region) {
    for (int32_t I = 0; I < Cal->AITheaters.Count(); ++I) {
      TArea* T = Cal->AITheaters.Get(I);
      if (!T->IsLand()) continue;
      if (!T->IsCoreRegion(Region)) T->CoreRegions.AddInt(Region);
      return T;
    }
    return nullptr;
  }
  int32_t Lines(const std::string& Needle) const { return Count(AILogText(), Needle); }
  std::vector<TGroup*> FleetsIn(int32_t Region) const {
    std::vector<TGroup*> R;
    for (TGroup* G : Cal->Regions.Fetch(Region, true)->RegionGroups)
      if (G->GetKind() == 2) R.push_back(G);
    return R;
  }

  TFaction* Cal = nullptr;
  int32_t Frigates = -1, Merchants = -1, Transports = -1;
  std::unique_ptr<TAIEngine> Engine;
};

}  // namespace aitest
