// A stack's supply and sea transport: sharing the stocks between its units, points moved one
// at a time, supply figures, what a fleet can carry, the link states of a fleet and the stack
// it carries, and how a stack entered its region.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "core/UGlobProcCalendar.h"
#include "database/UTerrainDef.h"
#include "tests/forces/rules_fixture.h"

namespace {

using forcestest::TRulesTest;

// Terrains: 0 plain (land move type 1 in 2 days; no ship), 1 sea (ships in 1 day; no foot).
// Regions: 0 .. 12, all plain but 12, the sea where the stacks stand.
class SupplyShareTest : public TRulesTest {
protected:
  void SetUp() override {
    TRulesTest::SetUp();
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    for (int32_t I = 0; I < 2; ++I) {
      auto T = std::make_unique<TTerrainDef>();
      T->UID = I;
      T->Kind = I == 1 ? 2 : 0;
      for (int32_t M = 0; M < MoveTypeCount; ++M) T->MoveCost[0][M] = ImpassableCost;
      T->MoveCost[0][I == 0 ? 1 : 9] = I == 0 ? 2 : 1;
      TerrainDefs->Add(std::move(T));
    }
    auto Map = std::make_unique<TRegionDefs>();
    for (int32_t I = 0; I <= 12; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "Region " + std::to_string(I);
      R->SetTerrainType(I == 12 ? 1 : 0);
      if (I > 0) R->Links.AddLink(I - 1);
      if (I < 12) R->Links.AddLink(I + 1);
      Map->Add(std::move(R));
    }
    ModuleData().SetRegionDefs(std::move(Map));
    ClearLog();
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetRegionDefs(nullptr);
    ModuleData().SetTerrainDefs(nullptr);
    TRulesTest::TearDown();
  }

  // A land model of that supply usage and store, sharing its supply; its unit definition
  // has one element of it. Answers the definition's UID.
  static int32_t SupplyDef(int32_t Usage, int32_t Store, int32_t SubTypeFamily = 23) {
    TModel* M = AddModel("Troops", 0, 10, 50);
    M->Family = SubTypeFamily;
    M->IsSupport = false;
    M->SupplyUsage = Usage;
    M->SupplyStore = Store;
    M->ShareSupply = true;
    M->MoveType = 1;
    AddDef("Troops", {{M->UID, 1}});
    return ListUnitDefs->Count() - 1;
  }
  static TUnit* Unit(TGroup* G, int32_t Def, int32_t Supply) {
    TUnit* U = NewUnit(G, Def, "Unit");
    U->Get(0)->Supply = Supply;
    return U;
  }
};

TEST_F(SupplyShareTest, SharingCoversDeficitsThenFreeStorageAndLosesNothing) {
  struct TCase {
    const char* Name;
    int32_t StockA, UsageA, StoreA, StockB, UsageB, StoreB;
    int32_t AfterA, AfterB;
  };
  const TCase Cases[] = {
      // A gives up 20 above its need; B's deficit of 10 is covered (20 - 10 > 0), the rest
      // fills A, the first unit with free storage.
      {"the worked example", 30, 10, 30, 0, 10, 20, 20, 10},
      // A pool that only equals the deficit covers nothing there; it fills storage instead.
      {"a pool equal to the deficit", 20, 10, 30, 0, 10, 20, 20, 0},
      // What no storage takes lands in the last unit's first element, beyond its storage.
      {"a pool left after every round", 50, 0, 10, 5, 0, 5, 10, 45},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGroup* G = NewStack(Faction, "Army");
    TUnit* A = Unit(G, SupplyDef(C.UsageA, C.StoreA), C.StockA);
    TUnit* B = Unit(G, SupplyDef(C.UsageB, C.StoreB), C.StockB);
    G->ShareSupply();
    EXPECT_EQ(A->Get(0)->Supply, C.AfterA);
    EXPECT_EQ(B->Get(0)->Supply, C.AfterB);
    EXPECT_EQ(A->Get(0)->Supply + B->Get(0)->Supply, C.StockA + C.StockB);
  }
  // A unit without elements stops the sharing before anything is shared.
  TGroup* G = NewStack(Faction, "Broken");
  TUnit* A = Unit(G, SupplyDef(10, 30), 30);
  TUnit* Empty = G->CreateUnit(0, -2, "Hollow", 0);
  ASSERT_NE(Empty, nullptr);
  ASSERT_EQ(Empty->Count(), 0);
  Unit(G, SupplyDef(10, 20), 0);
  ClearLog();
  G->ShareSupply();
  EXPECT_EQ(A->Get(0)->Supply, 30);
  EXPECT_EQ(CountLines({"[Error    ]", "TGroup.ShareSupply", "has no sub units",
                        "no supply sharing done for group"}),
            1);
}

TEST_F(SupplyShareTest, FiguresAndPointsMovedOneByOne) {
  TGroup* G = NewStack(Faction, "Army");
  const int32_t Def = SupplyDef(5, 10);
  Unit(G, Def, 30);
  Unit(G, Def, 20);
  // Stock 50, usage 10: five days; no usage: 99.
  EXPECT_EQ(G->GetTotalCurrentSupplies(0), 50);
  EXPECT_EQ(G->GetSupplyUsage(0), 10);
  EXPECT_DOUBLE_EQ(G->GetSupplyDaysLeft(0), 5.0);
  EXPECT_DOUBLE_EQ(G->GetSupplyDaysLeft(1), 99.0);
  EXPECT_EQ(G->GetSupplyLevel(0), 100);  // capped
  EXPECT_EQ(G->CountSupplyUsers(), 2);
  G->Get(0)->Supplied = 0;
  G->Get(1)->Supplied = 0;
  EXPECT_EQ(G->GetSupplyStatus(), 2);
  G->Get(0)->Supplied = 1;
  EXPECT_EQ(G->GetSupplyStatus(), 1);
  G->Get(1)->Supplied = 1;
  EXPECT_EQ(G->GetSupplyStatus(), 0);

  // Two units of storage 10 each take 20 of 25 points; 5 are left over.
  TGroup* Target = NewStack(Faction, "Target");
  Unit(Target, Def, 0);
  Unit(Target, Def, 0);
  EXPECT_EQ(Target->AddSupplyPoints(0, 25, false), 5);
  EXPECT_EQ(Target->GetTotalCurrentSupplies(0), 20);
  EXPECT_EQ(Target->AddSupplyPoints(0, -3, false), 0);
  EXPECT_EQ(Target->TakeSupplyPoints(0, 30, false), 10);
  EXPECT_EQ(Target->GetTotalCurrentSupplies(0), 0);
  // A transfer to a stack that fills up hands the point back and stops; the giving stack
  // holds more than its storage, and still gets the point back rather than losing it.
  Target->AddSupplyPoints(0, 17, false);
  G->TransferSupplyPoints(Target, 0, false, 5);
  EXPECT_EQ(Target->GetTotalCurrentSupplies(0), 20);
  EXPECT_EQ(G->GetTotalCurrentSupplies(0), 47);
  // Supply units only: the stack has none, so nothing moves.
  G->TransferSupplyPoints(Target, 0, true, 5);
  EXPECT_EQ(G->GetTotalCurrentSupplies(0), 47);
}

TEST_F(SupplyShareTest, FleetCapacityAgainstTheWeightItMustCarry) {
  TAbiDef* Hold = AddAbility(2, 2, {{0, 12}});
  TModel* Ship = AddModel("Transport", 2, 3, 50);
  Ship->IsSupport = false;
  Ship->Family = 95;
  Ship->MoveType = 9;
  Ship->Weight = -999;  // a ship is never carried
  Give(Ship, Hold, 1);
  AddDef("Transport", {{Ship->UID, 1}});
  const int32_t ShipDef = ListUnitDefs->Count() - 1;
  auto Land = [&](int32_t Weight) {
    TModel* M = AddModel("Cargo", 0, 4, 40);
    M->IsSupport = false;
    M->MoveType = 1;
    M->Weight = Weight;
    AddDef("Cargo", {{M->UID, 1}});
    return ListUnitDefs->Count() - 1;
  };
  TGroup* Fleet = NewStack(Faction, "Fleet");
  NewUnit(Fleet, ShipDef, "Transport");
  NewUnit(Fleet, Land(5), "Guns");
  NewUnit(Fleet, Land(6), "Foot");
  Fleet->CalcKind();
  EXPECT_EQ(Fleet->GetTransportCapacity(), 12);
  EXPECT_EQ(Fleet->GetCarryWeight(1), 11);
  EXPECT_EQ(Fleet->GetCarryNeedHere(), 11);  // it stands at sea
  EXPECT_EQ(Fleet->GetFreeTransportCapacity(), 1);
  EXPECT_TRUE(Fleet->CanCarryOwnElements(1));
  EXPECT_TRUE(Fleet->CanCarryOver(12, nullptr, nullptr));
  // On land the ship itself, which weighs -999, cannot go: nothing carries it there.
  EXPECT_EQ(Fleet->GetCarryWeight(0), INT_MAX);
  // An element that cannot be carried and cannot enter the sea either.
  NewUnit(Fleet, Land(-999), "Wagons");
  Fleet->Update(3);
  EXPECT_EQ(Fleet->GetCarryWeight(1), INT_MAX);
  EXPECT_FALSE(Fleet->CanCarryOwnElements(1));
  EXPECT_FALSE(Fleet->CanCarryOver(12, nullptr, nullptr));
  EXPECT_EQ(Fleet->GetTotalWeight(), -999);
  EXPECT_TRUE(Fleet->IsMixedLandNaval());
  EXPECT_EQ(Fleet->GetCarrierDayCost(1, 0), 1);
  EXPECT_EQ(Fleet->GetMoveRatioByTransportation(), 100);
}

TEST_F(SupplyShareTest, LinkStatesLoadingAndAttackTargetStates) {
  TModel* Ship = AddModel("Frigate", 2, 3, 50);
  Ship->MoveType = 9;
  Ship->Weight = -999;
  AddDef("Frigate", {{Ship->UID, 1}});
  const int32_t ShipDef = ListUnitDefs->Count() - 1;
  const int32_t FootDef = SupplyDef(0, 0);
  TGroup* Fleet = NewStack(Faction, "Fleet");
  NewUnit(Fleet, ShipDef, "Frigate");
  TGroup* Army = NewStack(Faction, "Army");
  NewUnit(Army, FootDef, "Foot");
  Fleet->CalcKind();
  Army->CalcKind();
  EXPECT_EQ(Army->GetLinkState(), 1);
  Army->Editing = 1;
  Army->SetEndSubSpace(3);
  Army->Editing = 0;
  EXPECT_EQ(Army->GetLinkState(), 2);
  // Linked: the land stack is the carried one; it can land on its land destination.
  Army->LinkedGroupUID = Fleet->UID;
  Fleet->LinkedGroupUID = Army->UID;
  EXPECT_EQ(Army->GetLinkState(), 5);
  EXPECT_EQ(Fleet->GetLinkState(), 3);
  EXPECT_TRUE(Army->IsCarriedLandable());
  // With a destination at sea it is embarked.
  Army->Editing = 1;
  Army->SetEndSubSpace(12);
  Army->Editing = 0;
  EXPECT_EQ(Army->GetLinkState(), 6);
  EXPECT_EQ(Fleet->GetLinkState(), 4);
  EXPECT_EQ(Army->GetRgnToBeLoaded(true), Fleet->StartSubSpace);
  ClearLog();
  EXPECT_EQ(Army->GetRgnToBeUnloaded(true), -1);
  EXPECT_EQ(CountLines({"TGroup.GetRgnToBeUnloaded", "Should only be called for a group being unloaded"}), 1);
  // Unloading: the second entry of the path.
  Army->Editing = 1;
  Army->SetEndSubSpace(11);
  Army->Editing = 0;
  Army->Path.SetFromStr("12|11|");
  EXPECT_EQ(Army->GetRgnToBeUnloaded(true), 11);
  Army->Path.SetFromStr("12|");
  EXPECT_EQ(Army->GetRgnToBeUnloaded(false), -1);
  // A partner that no longer exists.
  Army->LinkedGroupUID = 999999;
  EXPECT_EQ(Army->GetLinkState(), 0);
  EXPECT_EQ(Army->GetRgnToBeLoaded(false), -1);

  // How the land stack entered region 11: from the sea it landed on a beach (its side's
  // control there is below "ctlNoBeachHead"); from region 10 by land an ordinary entry.
  Army->LinkedGroupUID = -1;
  Army->Editing = 1;
  Army->SetStartSubSpace(11);
  Army->Editing = 0;
  EXPECT_EQ(Army->GetAttackTargetState(), 0);  // no previous region
  Army->PrevSubSpace = 12;
  EXPECT_EQ(Army->GetAttackTargetState(), 8);
  Army->PrevSubSpace = 10;
  EXPECT_EQ(Army->GetAttackTargetState(), 1);
  EXPECT_EQ(Fleet->GetAttackTargetState(), 0);  // not a land stack
  EXPECT_EQ(Army->GetLoadDays(), std::min(DaysPerTurn - 1, 5));
}

}  // namespace
