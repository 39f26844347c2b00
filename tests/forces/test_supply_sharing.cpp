// A stack's supply and sea transport: sharing the stocks between its units, points moved one
// at a time, supply figures, what a fleet can carry, the link states of a fleet and the stack
// it carries, and how a stack entered its region.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "database/UTerrainDef.h"
#include "forces/USupplyBalance.h"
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

// The level is summed in one walk that takes a store over from the element before when both
// are of one model and faction: an element of that model in another faction (another store
// modifier) between them, or another model, reads its own. Checked against the elements' own
// stores and stocks for every type, and an unknown type reports as the units' sums do.
TEST_F(SupplyShareTest, SupplyLevelReadsEveryElementsOwnStore) {
  TModel* M = AddModel("Carriers", 0, 10, 50);
  M->Family = 23;
  M->SupplyStore = 40;
  M->AmmoStore = 20;
  M->PowerStore = 10;
  AddDef("Carriers", {{M->UID, 3}});
  const int32_t Carriers = ListUnitDefs->Count() - 1;
  const int32_t Troops = SupplyDef(5, 30);
  South->Modifiers = {{75, 50}, {76, -50}, {77, 100}};
  TGroup* G = NewStack(Faction, "Army");
  TUnit* Mixed = NewUnit(G, Carriers, "Mixed");
  NewUnit(G, Troops, "Troops");
  TUnit* Foreign = NewUnit(G, Carriers, "Foreign");
  ASSERT_EQ(Mixed->Count(), 3);
  ASSERT_EQ(Foreign->Count(), 3);
  Mixed->Get(1)->FactionUID = South->UID;
  for (const auto& E : *Foreign) E->FactionUID = South->UID;
  int32_t Stock = 3;
  for (const auto& U : *G)
    for (const auto& E : *U) {
      E->Supply = Stock;
      E->Ammo = Stock + 1;
      E->Power = Stock + 2;
      Stock += 2;
    }
  EXPECT_EQ(Mixed->Get(0)->GetSupplyStore(), 40);
  EXPECT_EQ(Mixed->Get(1)->GetSupplyStore(), 60);
  EXPECT_EQ(Mixed->Get(1)->GetAmmoStore(), 10);
  EXPECT_EQ(Mixed->Get(1)->GetPowerStore(), 20);
  EXPECT_EQ(Mixed->Get(2)->GetAmmoStore(), 20);
  for (int32_t Type = 0; Type <= 2; ++Type) {
    SCOPED_TRACE(Type);
    int32_t Storage = 0, Current = 0;
    for (const auto& U : *G)
      for (const auto& E : *U) {
        Storage += Type == 0 ? E->GetSupplyStore() : Type == 1 ? E->GetAmmoStore() : E->GetPowerStore();
        Current += Type == 0 ? E->Supply : Type == 1 ? E->Ammo : E->Power;
      }
    EXPECT_EQ(G->GetSupplyLevel(Type), SupplyLevelOf(Current, Storage));
    EXPECT_EQ(G->GetSupplyLevel(Type), SupplyLevelOf(G->GetTotalCurrentSupplies(Type), G->GetTotalSuppliesStorage(Type)));
  }
  // Stocks 63 of 350: a foreign element's store taken from the one before gives 19 %, the
  // element after it taking the foreign store 17 %.
  EXPECT_EQ(G->GetSupplyLevel(0), 18);
  ClearLog();
  EXPECT_EQ(G->GetSupplyLevel(3), 0);
  EXPECT_EQ(CountLines({"TUnit.GetTotalSuppliesStorage", "Unknown supply type"}), 3);
  // No storage: level 0 whatever the stocks.
  M->SupplyStore = 0;
  South->Modifiers = {};
  TGroup* Bare = NewStack(Faction, "Bare");
  NewUnit(Bare, Carriers, "Bare")->Get(0)->Supply = 50;
  EXPECT_EQ(Bare->GetSupplyLevel(0), 0);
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

// Random stacks of units of two or three elements of unlike usages and stores, so that each
// rebalancing shows where the points end; some stocks beyond storage.
class RandomStacksTest : public SupplyShareTest {
protected:
  void SetUp() override {
    SupplyShareTest::SetUp();
    auto Model = [](int32_t Usage, int32_t Store, int32_t Family) {
      TModel* M = AddModel("Wagons", 0, 4, 40);
      M->Family = Family;
      M->IsSupport = false;
      M->MoveType = 1;
      M->SupplyUsage = Usage;
      M->SupplyStore = Store;
      M->AmmoUsage = Store / 3;
      M->AmmoStore = Usage + 2;
      M->ShareSupply = Family != 23 || Usage > 3;
      return M->UID;
    };
    const int32_t A = Model(3, 9, 72), B = Model(1, 5, 72), C = Model(4, 6, 23), D = Model(0, 7, 95);
    const int32_t E = Model(2, 4, 23);
    auto Def = [](std::initializer_list<std::pair<int32_t, int32_t>> Elements) {
      AddDef("Mixed", Elements);
      return ListUnitDefs->Count() - 1;
    };
    Defs = {Def({{A, 2}, {B, 1}}), Def({{C, 1}, {B, 2}}), Def({{D, 1}, {A, 1}}), Def({{C, 3}}), Def({{E, 2}})};
  }
  int32_t Next(int32_t N) {
    Seed = Seed * 1103515245u + 12345u;
    return static_cast<int32_t>((Seed >> 16) % static_cast<uint32_t>(N));
  }
  // Draws a stack of Units units with their stocks; Make builds it, as often as asked.
  void Draw(int32_t Units) {
    Picked.clear();
    Fill.clear();
    for (int32_t I = 0; I < Units; ++I) Picked.push_back(Defs[static_cast<size_t>(Next(static_cast<int32_t>(Defs.size())))]);
    for (int32_t I = 0; I < 6 * Units; ++I) Fill.push_back(Next(10) == 0 ? 12 + Next(20) : Next(8));
  }
  TGroup* Make(const char* Name) {
    TGroup* G = NewStack(Faction, Name);
    size_t At = 0;
    for (const int32_t D : Picked) {
      TUnit* U = NewUnit(G, D, "Unit");
      for (const auto& E : *U) {
        E->Supply = Fill[At++ % Fill.size()];
        E->Ammo = Fill[At++ % Fill.size()];
      }
    }
    return G;
  }
  static std::vector<int32_t> Stocks(TGroup* G) {
    std::vector<int32_t> R;
    for (int32_t I = 0; I < G->Count(); ++I)
      for (const auto& E : *G->Get(I)) R.insert(R.end(), {E->Supply, E->Ammo});
    return R;
  }

  std::vector<int32_t> Defs, Picked, Fill;
  uint32_t Seed = 12345;
};

// Points moved from stack to stack, against the plain way of moving them: each one taken as
// TakeSupplyPoints (Type, 1, ..) takes it and given as AddSupplyPoints (Type, 1, false) gives
// it, back to the giver when the target is full; with kept balances and fresh ones.
TEST_F(RandomStacksTest, PointsTransferredAsOneByOne) {
  auto Plain = [](TGroup* From, TGroup* Target, int32_t Type, bool SupplyOnly, int32_t Count) {
    for (int32_t N = Count; N > 0; --N) {
      if (From->TakeSupplyPoints(Type, 1, SupplyOnly) > 0) return;
      if (Target->AddSupplyPoints(Type, 1, false) > 0) {
        if (From->AddSupplyPoints(Type, 1, false) > 0) {
          TSubUnit* E = From->Get(0)->Get(0);
          (Type == 0 ? E->Supply : E->Ammo) += 1;
        }
        return;
      }
    }
  };
  for (int32_t Round = 0; Round < 300; ++Round) {
    SCOPED_TRACE(Round);
    Draw(1 + Next(3));
    TGroup* From1 = Make("From");
    TGroup* From2 = Make("From");
    Draw(Next(4));
    TGroup* Target1 = Make("Target");
    TGroup* Target2 = Make("Target");
    const int32_t Type = Next(2), Count = 1 + Next(40);
    const bool SupplyOnly = Next(2) == 0;
    {
      std::optional<TSupplyBalanceScope> Kept;
      if (Round % 2) Kept.emplace();
      From1->TransferSupplyPoints(Target1, Type, SupplyOnly, Count);
      Plain(From2, Target2, Type, SupplyOnly, Count);
    }
    ASSERT_EQ(Stocks(From1), Stocks(From2));
    ASSERT_EQ(Stocks(Target1), Stocks(Target2));
  }
}

// The sharing within a stack against the plain way of it: deficits, then each round of free
// storage, passed over until a pass changes nothing.
TEST_F(RandomStacksTest, SharingAsPassesUntilNothingChanges) {
  auto Plain = [](TGroup* G) {
    G->ListAllSubUnits();
    for (int32_t I = 0; I < G->Count(); ++I) G->Get(I)->BalanceSupplies();
    for (int32_t Type = 0; Type < 3; ++Type) {
      auto Stock = [Type](TUnit* U) -> int32_t& {
        TSubUnit* E = U->Get(0);
        return Type == 0 ? E->Supply : Type == 1 ? E->Ammo : E->Power;
      };
      int64_t Pool = 0;
      for (int32_t I = 0; I < G->Count(); ++I) Pool += GiveUnitExcess(*G->Get(I), Type);
      bool Changed = true;
      while (Pool > 0 && Changed) {
        Changed = false;
        for (int32_t I = 0; I < G->Count() && Pool > 0; ++I) {
          TUnit* U = G->Get(I);
          const int64_t E = U->GetSupExcess(Type, true);
          if (E < 0 && Pool + E > 0) {
            Stock(U) -= static_cast<int32_t>(E);
            U->BalanceSupplies();
            Pool += E;
            Changed = true;
          }
        }
      }
      for (int32_t Round = 0; Round < 3 && Pool > 0; ++Round) {
        Changed = true;
        while (Pool > 0 && Changed) {
          Changed = false;
          for (int32_t I = 0; I < G->Count() && Pool > 0; ++I) {
            TUnit* U = G->Get(I);
            const int32_t Sub = U->GetSubTypeCached();
            if ((Round == 0 && (Sub == 5 || Sub == 6)) || (Round == 1 && U->GetKind() == 2)) continue;
            const int64_t Free = U->GetSupFreeStorage(Type);
            if (Free > 0) {
              const int64_t Given = std::min(Free, Pool);
              Stock(U) += static_cast<int32_t>(Given);
              U->BalanceSupplies();
              Pool -= Given;
              Changed = true;
            }
          }
        }
      }
      if (Pool > 0) Stock(G->Get(G->Count() - 1)) += static_cast<int32_t>(Pool);
    }
  };
  for (int32_t Round = 0; Round < 300; ++Round) {
    SCOPED_TRACE(Round);
    Draw(1 + Next(5));
    TGroup* G1 = Make("Army");
    TGroup* G2 = Make("Army");
    {
      std::optional<TSupplyBalanceScope> Kept;
      if (Round % 2) Kept.emplace();
      G1->ShareSupply();
      Plain(G2);
    }
    ASSERT_EQ(Stocks(G1), Stocks(G2));
  }
}

}  // namespace
