// A unit's balance kept while a supply balance scope lives: every query and every change of
// stocks, elements or models gives what a fresh balance gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "forces/USupplyBalance.h"
#include "tests/forces/orders_fixture.h"

namespace forcestest {
namespace {

class SupplyMemoTest : public TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    TModel* Heavy = AddModel("Heavy", 0, 4, 50);
    Heavy->SupplyUsage = 3;
    Heavy->SupplyStore = 10;
    Heavy->AmmoUsage = 2;
    Heavy->AmmoStore = 7;
    TModel* Light = AddModel("Light", 0, 4, 50);
    Light->SupplyUsage = 1;
    Light->SupplyStore = 6;
    Light->AmmoUsage = 0;
    Light->AmmoStore = 3;
    HeavyModel = Heavy;
    HeavyUID = Heavy->UID;
    LightUID = Light->UID;
    AddDef("Column", {{HeavyUID, 2}, {LightUID, 1}});
    Def = ListUnitDefs->Count() - 1;
  }

  // One run of the steps on a new unit: after each step the stocks of every element and the
  // answers of the supply queries, in order.
  std::vector<int32_t> Run(const std::vector<std::function<void(TUnit&)>>& Steps) {
    TUnit* U = StackOf(Faction, {Def}, 2)->Get(0);
    int32_t Stock = 0;
    for (const auto& E : *U) E->Supply = E->Ammo = (Stock += 4);
    std::vector<int32_t> R;
    for (const auto& Step : Steps) {
      Step(*U);
      for (int32_t Type = 0; Type <= 1; ++Type) {
        R.push_back(U->GetSupFreeStorage(Type));
        R.push_back(U->GetSupExcess(Type, false));
        R.push_back(U->GetSupExcess(Type, true));
        R.push_back(U->IsFullySupplied(Type, true) ? 1 : 0);
      }
      for (const auto& E : *U) {
        R.push_back(E->Supply);
        R.push_back(E->Ammo);
      }
      R.push_back(-1);
    }
    return R;
  }

  // U's first element stocks 4 supplies and is balanced in a scope that ends; the heavy model's
  // usages then change outside any scope, and a new scope must read them again.
  void BalanceThenChangeUsages(TUnit* U) {
    for (const auto& E : *U) E->Supply = 4;
    {
      TSupplyBalanceScope Scope;
      U->BalanceSupplies();
    }
    HeavyModel->SupplyUsage = 4;
    HeavyModel->SupplyStore = 4;
  }

  TModel* HeavyModel = nullptr;
  int32_t HeavyUID = 0, LightUID = 0, Def = 0;
};

TEST_F(SupplyMemoTest, AKeptBalanceAnswersAsAFreshOneAfterEveryKindOfChange) {
  const std::vector<std::function<void(TUnit&)>> Steps = {
      [](TUnit& U) { U.BalanceSupplies(); },
      [](TUnit& U) { U.BalanceSupplies(); },  // balanced twice: nothing moves
      [](TUnit& U) { U.FillSupplies(0, 7); },
      [](TUnit& U) { U.DrainSupplies(1, 5); },
      [](TUnit& U) { EXPECT_TRUE(U.TakeSupplies(0, 2)); },
      [](TUnit& U) { U.Get(0)->Supply = 30; },  // written straight into an element
      [](TUnit& U) { U.Get(2)->Ammo = 0; },
      [&](TUnit& U) { U.CreateSubUnits(LightUID, 1, 100, 100, "Extra"); },
      [](TUnit& U) { U.Delete(0); },
      [&](TUnit& U) { U.Get(0)->ModelUID = LightUID; },  // a new model: new usages and stores
      [&](TUnit& U) { U.Get(1)->ModelUID = HeavyUID; },
      [](TUnit& U) { U.DrainSupplies(0, 100); },
  };
  const std::vector<int32_t> Fresh = Run(Steps);
  std::vector<int32_t> Kept;
  {
    TSupplyBalanceScope Scope;
    Kept = Run(Steps);
    // A scope inside another keeps the same memos.
    TSupplyBalanceScope Inner;
    EXPECT_EQ(Run(Steps), Fresh);
  }
  EXPECT_EQ(Kept, Fresh);
  // After the scope a unit balances afresh again.
  EXPECT_EQ(Run(Steps), Fresh);
}

// Sharing inside a stack takes each sharing element's excess by the usages a kept balance
// holds: after every kind of change it moves what it moves without kept balances.
TEST_F(SupplyMemoTest, SharingInAStackMovesWhatItMovesWithoutKeptBalances) {
  TModel* Light = Models->Get(LightUID);
  Light->ShareSupply = false;  // the light elements keep what they hold
  std::vector<int32_t>* Out = nullptr;  // the rows of the run going on
  auto Run = [&](const std::vector<std::function<void(TGroup&)>>& Steps) {
    TGroup* G = StackOf(Faction, {Def, Def}, 2);
    int32_t Stock = 0;
    for (int32_t I = 0; I < G->Count(); ++I)
      for (const auto& E : *G->Get(I)) {
        E->Supply = (Stock += 5) % 17;
        E->Ammo = Stock % 11;
      }
    std::vector<int32_t> R;
    Out = &R;
    for (const auto& Step : Steps) {
      Step(*G);
      for (int32_t I = 0; I < G->Count(); ++I)
        for (const auto& E : *G->Get(I)) {
          R.push_back(E->Supply);
          R.push_back(E->Ammo);
        }
      R.push_back(-1);
    }
    return R;
  };
  const std::vector<std::function<void(TGroup&)>> Steps = {
      [](TGroup&) {},
      [](TGroup& G) { G.ShareSupply(); },
      [](TGroup& G) { G.ShareSupply(); },  // shared twice: nothing moves
      [](TGroup& G) {
        G.Get(0)->Get(0)->Supply = 40;  // written straight into an element
        G.ShareSupply();
      },
      [&](TGroup& G) {
        G.Get(1)->Get(2)->ModelUID = HeavyUID;  // a light element becomes one that shares
        G.ShareSupply();
      },
      [&](TGroup& G) {
        G.Get(0)->Get(1)->ModelUID = LightUID;  // and a heavy one one that keeps
        G.ShareSupply();
      },
      [](TGroup& G) {
        G.Get(1)->DrainSupplies(0, 100);
        G.ShareSupply();
      },
      [&](TGroup& G) {
        // The excess taken straight after a change of model, with no balance between.
        G.Get(0)->Get(2)->ModelUID = HeavyUID;
        for (int32_t I = 0; I < G.Count(); ++I) Out->push_back(static_cast<int32_t>(GiveUnitExcess(*G.Get(I), 0)));
      },
  };
  const std::vector<int32_t> Fresh = Run(Steps);
  const size_t Row = static_cast<size_t>(2 * 3 * 2 + 1);  // two units of three elements, two stocks each
  ASSERT_NE(std::vector<int32_t>(Fresh.begin(), Fresh.begin() + static_cast<std::ptrdiff_t>(Row)),
            std::vector<int32_t>(Fresh.begin() + static_cast<std::ptrdiff_t>(Row),
                                 Fresh.begin() + static_cast<std::ptrdiff_t>(2 * Row)))
      << "the first sharing moves something";
  std::vector<int32_t> Kept;
  {
    TSupplyBalanceScope Scope;
    Kept = Run(Steps);
  }
  EXPECT_EQ(Kept, Fresh);
}

TEST_F(SupplyMemoTest, AMemoDoesNotOutliveItsScope) {
  TUnit* U = StackOf(Faction, {Def}, 2)->Get(0);
  // Outside any scope the usages may change: the next scope's balance reads them again.
  BalanceThenChangeUsages(U);
  {
    TSupplyBalanceScope Scope;
    U->BalanceSupplies();
    EXPECT_EQ(U->GetSupFreeStorage(0), 4 + 4 + 6 - 12);
    EXPECT_EQ(U->GetSupExcess(0, false), 12 - 9);
    EXPECT_EQ(U->Get(0)->Supply, 4);
  }
}

// A small scope after one that kept many units (whose map keeps its buckets) lets go of its
// units as well: the next scope reads the usages again.
TEST_F(SupplyMemoTest, ASmallScopeAfterALargeOneLetsGoOfItsMemos) {
  {
    TSupplyBalanceScope Scope;
    for (int32_t K = 0; K < 200; ++K) StackOf(Faction, {Def}, 2)->Get(0)->BalanceSupplies();
  }
  TUnit* U = StackOf(Faction, {Def}, 2)->Get(0);
  BalanceThenChangeUsages(U);
  {
    TSupplyBalanceScope Scope;
    EXPECT_EQ(U->GetSupFreeStorage(0), 4 + 4 + 6 - 12);
    EXPECT_EQ(U->GetSupExcess(0, false), 12 - 9);
  }
}

// Points added to a stack one at a time, each to the next unit with room and each unit
// balanced before it is asked, as the stack adds them: the stack's own adding (which keeps
// its units' balances) leaves every element's stocks and the points left as this does, from
// stocks scattered below and above the usages, for supply units only or every unit.
TEST_F(SupplyMemoTest, AddedPointsLandAsWithFreshBalancesAtEveryPoint) {
  std::mt19937 Rng(5);
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  TModel* Wagon = AddModel("Wagon", 0, 4, 50);
  Wagon->Family = 72;
  Wagon->SupplyUsage = 1;
  Wagon->SupplyStore = 12;
  Wagon->AmmoStore = 9;
  Wagon->PowerStore = 5;
  AddDef("Wagons", {{Wagon->UID, 2}, {LightUID, 1}});
  const int32_t Wagons = ListUnitDefs->Count() - 1;
  auto PlainAdd = [](TGroup& G, int32_t Type, int32_t Count, bool SupplyOnly) {
    int32_t Left = std::max(0, Count);
    bool Gave = Left > 0;
    while (Left > 0 && Gave) {
      Gave = false;
      for (int32_t I = 0; I < G.Count() && Left > 0; ++I) {
        TUnit* U = G.Get(I);
        if (SupplyOnly && !U->IsSupplyUnit()) continue;
        if (U->GetSupFreeStorage(Type) < 1) continue;
        U->FillSupplies(Type, 1);
        --Left;
        Gave = true;
      }
    }
    return Left;
  };
  auto Stocks = [](const TGroup& G) {
    std::vector<int32_t> R;
    for (int32_t I = 0; I < G.Count(); ++I)
      for (const auto& E : *G.Get(I)) R.insert(R.end(), {E->Supply, E->Ammo, E->Power});
    return R;
  };
  int32_t RanOut = 0, TookAll = 0;
  for (int32_t Round = 0; Round < 60; ++Round) {
    std::vector<int32_t> Units;
    for (int32_t K = 1 + Pick(4); K > 0; --K) Units.push_back(Pick(2) ? Wagons : Def);
    const std::array<TGroup*, 2> Pair{StackOf(Faction, {}, 2), StackOf(Faction, {}, 2)};
    for (TGroup* G : Pair)
      for (const int32_t D : Units) NewUnit(G, D, "Unit");
    const int32_t Seed = Pick(1000);
    for (TGroup* G : Pair)
      for (int32_t I = 0, S = Seed; I < G->Count(); ++I)
        for (const auto& E : *G->Get(I)) {
          S = (S * 37 + 11) % 101;
          E->Supply = S % 14;
          E->Ammo = S % 8;
          E->Power = S % 3;
        }
    const int32_t Type = Pick(3), Count = Pick(40) - 2;
    const bool SupplyOnly = Pick(3) != 0;
    const int32_t Plain = PlainAdd(*Pair[0], Type, Count, SupplyOnly);
    EXPECT_EQ(Pair[1]->AddSupplyPoints(Type, Count, SupplyOnly), Plain) << "round " << Round;
    EXPECT_EQ(Stocks(*Pair[1]), Stocks(*Pair[0])) << "round " << Round;
    RanOut += Plain > 0 ? 1 : 0;
    TookAll += Count > 0 && Plain == 0 ? 1 : 0;
  }
  // Some stacks took every point, some ran out of room.
  EXPECT_GT(RanOut, 3);
  EXPECT_GT(TookAll, 3);
}

// The modifier's walk of the abilities, as the stack gathers them: 100 and the first parameter
// of each ability found, not below 0.
int32_t WalkedUsageMod(TGroup& G) {
  std::vector<TAbiSubU*> List;
  G.GetAbilities(8, List, nullptr);
  int64_t Mod = 100;
  for (TAbiSubU* A : List)
    if (A && A->Definition) Mod += A->Definition->GetParam(0);
  return static_cast<int32_t>(std::max<int64_t>(0, Mod));
}

TEST_F(SupplyMemoTest, AStackUsageModifierAnswersAsTheWalkOfItsAbilities) {
  std::mt19937 Rng(11);
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  // Models holding nothing, the modifier's kind at the elements' scope (in two families, one
  // model with both), the kind at another scope, another kind; a leader with the kind at the
  // leader's scope.
  const std::array<TAbiDef*, 5> Abilities{AddAbility(8, 2, {{0, -25}}, 0), AddAbility(8, 2, {{0, 30}}, 1),
                                          AddAbility(8, 1, {{0, 40}}), AddAbility(7, 2, {{0, 50}}),
                                          AddAbility(8, 3, {{0, -15}})};
  std::vector<int32_t> Defs;
  for (int32_t K = 0; K < 6; ++K) {
    TModel* M = AddModel("Kind" + std::to_string(K), 0, 4, 50);
    M->SupplyUsage = 2;
    if (K >= 1 && K <= 4) Give(M, Abilities[static_cast<size_t>(K - 1)], 1 + Pick(3));
    if (K == 5) {
      Give(M, Abilities[0], 2);
      Give(M, Abilities[1], 1);
    }
    AddDef("Def" + std::to_string(K), {{M->UID, 1 + Pick(3)}});
    Defs.push_back(ListUnitDefs->Count() - 1);
  }
  TModel* Chief = AddLeaderModel("Chief", 1, 1, 2);
  Give(Chief, Abilities[4], 1);
  AddDef("Chief", {{Chief->UID, 1}});
  const int32_t ChiefDef = ListUnitDefs->Count() - 1;
  TModel* Plain = AddLeaderModel("Plain", 1, 1, 2);
  AddDef("Plain", {{Plain->UID, 1}});
  const int32_t PlainDef = ListUnitDefs->Count() - 1;
  int32_t Modified = 0, Stacks = 0;
  for (int32_t Round = 0; Round < 80; ++Round) {
    TGroup* G = StackOf(Faction, {}, Pick(14));
    for (int32_t K = 1 + Pick(2); K > 0; --K) NewUnit(G, Defs[static_cast<size_t>(Pick(6))], "Unit");
    if (Pick(3) == 0) NewUnit(G, Pick(2) ? ChiefDef : PlainDef, "Leader");
    G->Update(updMove);
    const int32_t Walked = WalkedUsageMod(*G);
    EXPECT_EQ(G->GetSupplyUsageMod(0), Walked) << "stack " << Round;
    Modified += Walked != 100 ? 1 : 0;
    ++Stacks;
  }
  EXPECT_GT(Modified, 10);
  EXPECT_LT(Modified, Stacks - 10);
}

TEST_F(SupplyMemoTest, AStackWithoutUsageAbilitiesReportsItsTerrainAsTheWalkDoes) {
  GetRegionDefs()->Get(3)->SetTerrainType(999);
  TGroup* G = StackOf(Faction, {Def}, 3);
  ClearLog();
  const int32_t Walked = WalkedUsageMod(*G);
  const int32_t WalkReports = CountInLog("too high");
  ASSERT_GT(WalkReports, 0);
  ClearLog();
  EXPECT_EQ(G->GetSupplyUsageMod(0), Walked);
  EXPECT_EQ(CountInLog("too high"), WalkReports);
}

TEST_F(SupplyMemoTest, AStackUsageModifierIsKeptOnlyWhileItsScopeLives) {
  // Heavy elements use 40 per cent less; a stack without them uses its plain amount.
  TAbiDef* Thrift = AddAbility(8, 2, {{0, -40}});
  Give(HeavyModel, Thrift, 1);
  TGroup* G = StackOf(Faction, {Def}, 2);
  TUnit* U = G->Get(0);
  ASSERT_EQ(G->GetSupplyUsageMod(0), 60);
  auto DropHeavy = [&] {
    while (U->Count() > 0 && U->Get(0)->ModelUID == HeavyUID) U->Delete(0);
  };
  {
    TSupplyUsageModScope Scope;
    EXPECT_EQ(G->GetSupplyUsageMod(0), 60);
    {
      TSupplyUsageModScope Inner;
    }
    DropHeavy();
    // The scope's promise is that nothing changes: the first reading stands to its end.
    EXPECT_EQ(G->GetSupplyUsageMod(1), 60);
  }
  EXPECT_EQ(G->GetSupplyUsageMod(0), 100);
  {
    TSupplyUsageModScope Scope;
    EXPECT_EQ(G->GetSupplyUsageMod(0), 100);
  }
}

}  // namespace
}  // namespace forcestest
