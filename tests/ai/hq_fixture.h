// The headquarters steps' tests: Borvia's own stacks removed from the sample world, new stacks
// raised in its capital region and around it, and the theater of the capital made the core that
// the steps walk.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace aitest {

// Borvia's unit definitions of the sample: its marshal (rank 3), general (rank 2), the army
// staff (GHQ element), the corps staff (headquarters), the guard cavalry; the generic brigadier
// (rank 1), an infantry corps and a supply train are the AI fixture's.
constexpr int32_t DefMarshal = 17, DefGeneral = 18, DefArmyHQ = 19, DefCorpsHQ = 1, DefCavalry = 21;

class THQTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Home = CapitalLandRegion(*Bor);
    ASSERT_GE(Home, 0);
    const TArea* Grand = Areas->GetGrandArea(Home);
    ASSERT_TRUE(Grand);
    Bor->AIInitTheaters();
    Theater = TAIEngine::GetTheater(*Bor, Grand->UID);
    ASSERT_TRUE(Theater);
    Theater->CoreRegions.Clear();
    for (int32_t I = 0; I < Theater->Count(); ++I)
      if (GetRegionDefs()->IsLand(Theater->GetInt(I))) Theater->CoreRegions.AddInt(Theater->GetInt(I));
    if (!Theater->CoreRegions.Contains(Home, false)) Theater->CoreRegions.AddInt(Home);
    Theater->CoreOwnPowLand = 1000;
    while (Bor->Groups.Count() > 0) {
      TGroup* G = Bor->Groups.Get(0);
      ASSERT_TRUE(Bor->KillGroup(G, false));
    }
    Engine = std::make_unique<TAIEngine>(*Host);
    Saved = {rulCommandChain, rulCombi ? 1 : 0, AIExtendTime ? 1 : 0, ldrOutOfChainCmdCoeff};
    rulCommandChain = 1;
    // GHQ slots are open only while stacks outside the chain command at a reduced rate.
    ldrOutOfChainCmdCoeff = 50;
    Bor->UpdateAvailableGHQs();
    rulCombi = false;
    AIExtendTime = false;
  }
  void TearDown() override {
    rulCommandChain = Saved[0];
    rulCombi = Saved[1] != 0;
    AIExtendTime = Saved[2] != 0;
    ldrOutOfChainCmdCoeff = Saved[3];
    Engine.reset();
    TAITest::TearDown();
  }
  // A new land stack of Borvia in Region (Home by default) with one unit of each definition.
  TGroup* Stack(std::initializer_list<int32_t> Defs, int32_t Region = -1) {
    return MakeUnitStack(*Bor, Region < 0 ? Home : Region, UnitsOf(Defs, 100, 100));
  }
  // A GHQ of Borvia: its marshal, the army staff and Line infantry corps.
  TGroup* Army(int32_t Line, int32_t Region = -1) {
    TGroup* G = Stack({DefMarshal, DefArmyHQ}, Region);
    for (int32_t I = 0; I < Line; ++I) G->CreateUnit(DefInfantry, -2, "Line " + std::to_string(I), 4)->FillFromUnitDef(-1, 100, 100, 0);
    G->Update(updMove);
    EXPECT_TRUE(G->CanFormGHQ(false));
    EXPECT_TRUE(G->CreateGHQStack(-1, false));
    EXPECT_TRUE(G->IsGHQ());
    return G;
  }
  // A land region Steps links away from Home; -1 when none.
  int32_t RegionAway(int32_t Steps) const {
    TIntList In;
    GetRegionDefs()->GetRegionsInRange(Home, In, Steps, true, nullptr);
    TIntList Near;
    GetRegionDefs()->GetRegionsInRange(Home, Near, Steps - 1, true, nullptr);
    for (int32_t I = 0; I < In.Count(); ++I) {
      const int32_t R = In.GetInt(I);
      if (GetRegionDefs()->IsLand(R) && !Near.Contains(R, false) && Theater->CoreRegions.Contains(R, false)) return R;
    }
    return -1;
  }
  static void AddAgenda(TGroup& G, int32_t Kind, int32_t Priority) { aitest::AddAgenda(G, Kind, Priority); }
  bool Alive(int32_t UID) const { return Bor->GetGroupByUID(UID, true) != nullptr; }

  TFaction* Bor = nullptr;
  int32_t Home = -1;
  TArea* Theater = nullptr;
  std::unique_ptr<TAIEngine> Engine;
  std::vector<int32_t> Saved;
};

}  // namespace aitest
