// Unit supply, damage, leader escape and attrition.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/USettings.h"
#include "tests/forces/orders_fixture.h"

namespace forcestest {
namespace {

class UnitSupplyTest : public TOrdersTest {
protected:
  static int32_t RoundHalfEvenOf(int32_t Sum, int32_t N) {
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(Sum) / N));
  }
  // A unit of N elements of a new model with these supply usage and store; stocks set after.
  TUnit* SupplyUnit(int32_t N, int32_t Usage, int32_t Store, std::initializer_list<int32_t> Stocks) {
    TModel* M = AddModel("Wagon", 0, 4, 50);
    M->SupplyUsage = M->AmmoUsage = Usage;
    M->SupplyStore = M->AmmoStore = Store;
    AddDef("Wagons", {{M->UID, N}});
    TGroup* G = StackOf(Faction, {ListUnitDefs->Count() - 1}, 2);
    TUnit* U = G->Get(0);
    size_t I = 0;
    for (int32_t S : Stocks) {
      U->Get(static_cast<int32_t>(I))->Supply = S;
      U->Get(static_cast<int32_t>(I))->Ammo = S;
      ++I;
    }
    return U;
  }
  static std::vector<int32_t> Stocks(const TUnit* U, int32_t Type = 0) {
    std::vector<int32_t> R;
    for (const auto& E : *U) R.push_back(Type == 0 ? E->Supply : Type == 1 ? E->Ammo : E->Power);
    return R;
  }
};

TEST_F(UnitSupplyTest, BalancingCoversUsagesThenStoresAndLeavesTheRestToTheLast) {
  struct TCase {
    int32_t Usage, Store;
    std::initializer_list<int32_t> Before;
    std::vector<int32_t> After;
  };
  const TCase Cases[] = {
      {4, 10, {10, 0}, {4, 6}},        // the pool of 6 covers the usage of 4, then 2 more
      {2, 10, {10, 10}, {10, 10}},     // nothing short: every store filled again
      {0, 5, {20, 0}, {5, 15}},        // a rest beyond every store goes to the last element
      {4, 10, {5, 1, 1}, {4, 1, 2}},   // 1 to share: nobody's whole need fits, the last takes it
  };
  for (const TCase& C : Cases) {
    TUnit* U = SupplyUnit(static_cast<int32_t>(C.Before.size()), C.Usage, C.Store, C.Before);
    U->BalanceSupplies();
    EXPECT_EQ(Stocks(U, 0), C.After);
    EXPECT_EQ(Stocks(U, 1), C.After);  // every type is balanced
  }
}

TEST_F(UnitSupplyTest, FillDrainTakeAndConsume) {
  TUnit* U = SupplyUnit(3, 0, 10, {0, 0, 0});
  U->FillSupplies(0, 5);
  EXPECT_EQ(Stocks(U), (std::vector<int32_t>{2, 2, 1}));
  U->FillSupplies(0, 100);
  EXPECT_EQ(Stocks(U), (std::vector<int32_t>{10, 10, 10}));
  EXPECT_TRUE(U->IsFullySupplied(0, false));
  U->DrainSupplies(0, 4);
  EXPECT_EQ(Stocks(U), (std::vector<int32_t>{8, 9, 9}));
  EXPECT_EQ(U->GetSupFreeStorage(0), 4);

  // Taking one unit takes exactly one, from the first stocked element.
  TUnit* T = SupplyUnit(3, 2, 3, {3, 3, 3});
  EXPECT_TRUE(T->TakeSupplies(0, 1));
  EXPECT_EQ(Stocks(T), (std::vector<int32_t>{2, 3, 3}));
  // More than the excess over the usages: refused, nothing taken.
  TUnit* Short = SupplyUnit(2, 3, 10, {4, 4});
  EXPECT_EQ(Short->GetSupExcess(0, true), 2);
  EXPECT_FALSE(Short->TakeSupplies(0, 3));
  EXPECT_EQ(Short->GetTotalCurrentSupplies(0), 8);

  // A turn's use: balanced first; an element that runs short stops at 0.
  TUnit* C = SupplyUnit(2, 3, 10, {5, 1});
  EXPECT_TRUE(C->ConsumeSupplies(0));
  EXPECT_EQ(Stocks(C), (std::vector<int32_t>{0, 0}));
  TUnit* D = SupplyUnit(2, 3, 10, {4, 1});
  EXPECT_FALSE(D->ConsumeSupplies(0));
  EXPECT_EQ(Stocks(D), (std::vector<int32_t>{0, 0}));
  EXPECT_TRUE(D->NeedsSupply());
}

TEST_F(UnitSupplyTest, SumsAndUnknownTypes) {
  TUnit* U = SupplyUnit(2, 3, 10, {5, 2});
  EXPECT_EQ(U->GetTotalCurrentSupplies(0), 7);
  EXPECT_EQ(U->GetTotalSuppliesStorage(0), 20);
  EXPECT_EQ(U->GetTotalSupUsage(0), 6);
  EXPECT_EQ(U->GetSupplyPercent(0), 35);
  EXPECT_EQ(U->GetSupplyPercent(2), 99);  // no power storage
  EXPECT_TRUE(U->HasSupplyExcess());
  ClearLog();
  EXPECT_EQ(U->GetTotalCurrentSupplies(7), 0);
  EXPECT_TRUE(U->IsFullySupplied(-1, false));
  EXPECT_TRUE(LogLineHas({"TUnit.GetTotalCurrentSupplies", "Unknown supply type", "7"}));
  EXPECT_TRUE(LogLineHas({"TUnit.IsFullySupplied", "Unknown supply type", "-1"}));
}

TEST_F(UnitSupplyTest, DamageKeepsASingleLeaderWithTroopsAndRecordsTheLoss) {
  TModel* Gen = AddLeaderModel("General Ames", 2, 2, 3);
  TModel* Inf = AddModel("Rifles", 0, 4, 50);
  Inf->VPValue = 1;
  AddDef("Led Rifles", {{Gen->UID, 1}, {Inf->UID, 2}});
  TGroup* G = StackOf(Faction, {ListUnitDefs->Count() - 1}, 4);
  TUnit* U = G->Get(0);
  ASSERT_EQ(U->Count(), 3);
  TSubUnit* Leader = nullptr;
  std::vector<TSubUnit*> Troops;
  for (const auto& E : *U) (E->IsLeader() ? Leader : Troops.emplace_back()) = E.get();
  ASSERT_TRUE(Leader && Troops.size() == 2);
  TSubUnit* Lost = Troops[0];
  Leader->Hits = 0;
  Lost->Hits = 0;
  Faction->LossCause = 0;
  std::vector<TSubUnit*> Refs{Lost, Troops[1], Lost};
  EXPECT_EQ(U->CheckDamages(Refs, true), 0);
  EXPECT_EQ(U->Count(), 2);
  EXPECT_EQ(Leader->Hits, 1);
  EXPECT_EQ(Refs[0], nullptr);
  EXPECT_EQ(Refs[2], nullptr);
  EXPECT_NE(Refs[1], nullptr);
  ASSERT_EQ(Faction->PendingLosses.Count(), 1);
  TLoss* L = Faction->PendingLosses.Get(0);
  EXPECT_EQ(L->GroupUID, G->UID);
  EXPECT_EQ(L->SubSpace, 4);
  EXPECT_EQ(L->Kind, 0);
  EXPECT_EQ(L->Losses, 1);
  EXPECT_EQ(L->MinorLosses, 0);
  EXPECT_EQ(L->Names2.Count(), 1);  // a land element's name
}

TEST_F(UnitSupplyTest, LossesGatherPerStackRegionAndCause) {
  TGroup* G = StackOf(Faction, {0, 0}, 4);
  auto Strike = [&](int32_t UnitIndex) {
    TUnit* U = G->Get(UnitIndex);
    U->Get(U->Count() - 1)->Hits = 0;
    return U->CheckDamagesSilent(false);
  };
  Faction->LossCause = 3;
  EXPECT_EQ(Strike(0), 0);
  EXPECT_EQ(Strike(1), 0);
  ASSERT_EQ(Faction->PendingLosses.Count(), 1);
  EXPECT_EQ(Faction->PendingLosses.Get(0)->Losses, 2);
  EXPECT_EQ(Faction->PendingLosses.Get(0)->MinorLosses, 2);  // no victory points
  Place(G, 5);  // another region: a new record
  Strike(0);
  Faction->LossCause = 1;  // another cause: a new record
  Strike(1);
  ASSERT_EQ(Faction->PendingLosses.Count(), 3);
  EXPECT_EQ(Faction->PendingLosses.Get(1)->SubSpace, 5);
  EXPECT_EQ(Faction->PendingLosses.Get(2)->Kind, 1);
  Faction->LossCause = 6;  // no cause: nothing is recorded
  Strike(0);
  EXPECT_EQ(Faction->PendingLosses.Count(), 3);
}

TEST_F(UnitSupplyTest, DamageResultsForEmptiedUnitsAndLoneLeaders) {
  TGroup* G = StackOf(Faction, {0, 3}, 4);
  TUnit* Troops = G->Get(1)->IsLeaderOnly() ? G->Get(0) : G->Get(1);
  TUnit* Lone = G->Get(1)->IsLeaderOnly() ? G->Get(1) : G->Get(0);
  for (const auto& E : *Troops) E->Hits = 0;
  EXPECT_EQ(Troops->CheckDamagesSilent(false), 1);
  Lone->Get(0)->Hits = 0;
  EXPECT_EQ(Lone->CheckDamagesSilent(false), 2);
  EXPECT_EQ(Lone->Count(), 1);  // a struck leader stays in its unit
}

TEST_F(UnitSupplyTest, RandomHitsStopAtTheFloor) {
  TGroup* G = StackOf(Faction, {0}, 4);  // two of 10 hits and a gun of 4
  TUnit* U = G->Get(0);
  EXPECT_EQ(U->InflictRandomHits(100, 50), 0);
  int32_t Total = 0;
  for (const auto& E : *U) {
    EXPECT_EQ(E->Hits, E->GetModel()->Hits / 2);
    Total += E->Hits;
  }
  EXPECT_EQ(Total, 12);
  EXPECT_EQ(U->InflictRandomHits(100, 0), 1);  // down to nothing
}

TEST_F(UnitSupplyTest, StruckLeaderEscapesToAFriendlyCityOrIsLost) {
  // A rank-3 leader always escapes; its refuge is a friendly city within 3 regions, else
  // one with victory points within 6, never its own region or a besieged one.
  TModel* Marshal = AddLeaderModel("Marshal Roe", 3, 5, 2);
  const int32_t Def = AddSingleDef("Marshal", Marshal->UID);
  struct TCase {
    std::vector<int32_t> Cities;  // North's cities
    int32_t VPRegion;             // a region given victory points (-1 none)
    int32_t Expected;             // the refuge, -1 lost
  };
  const TCase Cases[] = {
      {{7}, -1, 7},     // two regions away
      {{5}, -1, -1},    // its own region is no refuge
      {{10}, -1, -1},   // five away, no victory points
      {{10}, 10, 10},   // five away with victory points
      {{12}, 12, -1},   // seven away
  };
  for (const TCase& C : Cases) {
    // A fresh start: no stacks, views or messages of the case before.
    World->RegionCmns.reset();
    North->Groups.Clear();
    North->Regions.Clear();
    North->Events.Clear();
    World->RegionCmns = std::make_unique<TRegionCmns>(*GetRegionDefs(), World.get());
    for (int32_t R : C.Cities) Build(North, R, sdCity);
    if (C.VPRegion >= 0) World->RegionCmns->Fetch(C.VPRegion)->VP = 5;
    TGroup* G = StackIn(North, 5, {Def});
    TUnit* U = G->Get(0);
    U->Get(0)->Hits = 0;
    const int32_t R = U->CheckLeaderEscape();
    if (C.Expected < 0) {
      EXPECT_EQ(R, 1);
            EXPECT_GE(North->Events.Last()->SubType, 50);
      EXPECT_LE(North->Events.Last()->SubType, 55);
    } else {
      EXPECT_EQ(R, 2);
      ASSERT_NE(U->GetGroup(), G);
      EXPECT_EQ(U->GetGroup()->StartSubSpace, C.Expected);
      EXPECT_EQ(U->Get(0)->Hits, 1);
      EXPECT_GE(U->FixType, 1);
      EXPECT_LE(U->FixType, 6);
      EXPECT_EQ(North->Events.Last()->SubType, 64);  // the leader-recovered message
      EXPECT_EQ(North->Events.Last()->RegionUID, C.Expected);
    }
  }
}

TEST_F(UnitSupplyTest, EscapeChanceAndEvacuationWithoutRegion) {
  TModel* R2 = AddLeaderModel("Colonel Bly", 2, 4, 1);
  TModel* R3 = AddLeaderModel("Marshal Cole", 3, 1, 1);
  TGroup* G = StackOf(Faction, {AddSingleDef("C", R2->UID), AddSingleDef("M", R3->UID), 0}, 4);
  ASSERT_EQ(G->Count(), 3);
  for (const auto& U : *G) {
    const TModel* M = U->Get(0)->GetModel();
    // Rank 2: 95; rank 3 of seniority 1: 100 + 2, at most 100; no leader first: 0.
    EXPECT_EQ(U->GetEscapeChance(), M == R2 ? 95 : M == R3 ? 100 : 0) << M->Name;
  }
  ClearLog();
  EXPECT_FALSE(G->Get(0)->Evacuate(nullptr));
  EXPECT_TRUE(LogLineHas({"TUnit.Evacuate", "no region defined when evacuating unit"}));
}

TEST_F(UnitSupplyTest, OutOfSupplyAttrition) {
  TModel* M = AddModel("Foot", 0, 10, 60);
  M->SupHitPen = 10;
  TModel* Hardy = AddModel("Hardy", 0, 10, 60);
  AddDef("Mixed", {{M->UID, 1}, {Hardy->UID, 1}});
  TGroup* G = StackOf(Faction, {ListUnitDefs->Count() - 1}, 4);
  TUnit* U = G->Get(0);
  TSubUnit* Foot = U->Get(0)->GetModel() == M ? U->Get(0) : U->Get(1);
  TSubUnit* Other = Foot == U->Get(0) ? U->Get(1) : U->Get(0);
  Foot->NoSupplyTurns = 2;
  const int32_t Cohesion = Foot->GetCohesion();
  U->ApplyAttrition(Faction->Regions.Fetch(4, true));
  EXPECT_EQ(Foot->Hits, 8);  // (10 + 2 x 5) % of 10
  EXPECT_EQ(Foot->GetCohesion(), Cohesion - 10);
  EXPECT_EQ(Foot->NoSupplyTurns, 3);
  EXPECT_EQ(Other->Hits, 9);  // no penalty still costs a hit
  // In harsh weather the penalty grows by 25.
  SetTerrain(4, tHarsh);
  U->ApplyAttrition(Faction->Regions.Fetch(4, true));
  EXPECT_EQ(Foot->Hits, 8 - 5);  // (10 + 15 + 25) % of 10
}

TEST_F(UnitSupplyTest, RegionAttritionFollowsTheHardAttritionOption) {
  const int32_t OldHard = HardAttrition;
  TModel* M = AddModel("Marchers", 0, 10, 60);
  M->BaseCohLoss = 100;
  M->BaseAttrition = 0;
  AddDef("Marchers", {{M->UID, 1}});
  TGroup* G = StackOf(Faction, {ListUnitDefs->Count() - 1}, 4);
  TUnit* U = G->Get(0);
  TRegion* View = Faction->Regions.Fetch(4, true);
  const int32_t Cohesion = U->Get(0)->GetCohesion();
  HardAttrition = 0;
  EXPECT_EQ(U->ApplyRegionAttrition(View), 0);
  HardAttrition = 1;
  North->AILevel = 2;  // with 1 only human factions suffer it
  EXPECT_EQ(U->ApplyRegionAttrition(View), 0);
  North->AILevel = 0;
  EXPECT_EQ(U->ApplyRegionAttrition(View), 1);
  EXPECT_EQ(U->Get(0)->GetCohesion(), std::max(1, Cohesion - 30));  // 1 x 30 days
  HardAttrition = OldHard;
}

}  // namespace
}  // namespace forcestest

namespace forcestest {
namespace {

TEST_F(UnitSupplyTest, AverageProtectionByTerrainStructureAndEntrenchment) {
  TModel* Foot = AddModel("Foot", 0, 4, 50);
  Foot->SubType = 0;
  TModel* Guns = AddModel("Guns", 0, 4, 50);
  Guns->SubType = 4;
  AddDef("Battery", {{Foot->UID, 1}, {Guns->UID, 1}});
  TGroup* G = StackIn(North, 4, {ListUnitDefs->Count() - 1});
  TUnit* U = G->Get(0);
  int32_t Base = 0;
  for (const auto& E : *U) Base += E->GetProtection();
  TTerrainDef* Plain = TerrainDefs->Get(tPlain);
  Plain->ATKProt[0][0] = Plain->ATKProt[0][4] = 2;
  Plain->DEFProt[0][0] = Plain->DEFProt[0][4] = 4;
  G->Entrenchment = 3;
  G->Posture = 0;  // attacking: the attacker's modifier, no entrenchment
  EXPECT_EQ(U->GetAvgProtection(), RoundHalfEvenOf(Base + 4, 2));
  G->Posture = 1;  // defending: the defender's modifier and entrenchment (1 for non-artillery)
  EXPECT_EQ(U->GetAvgProtection(), RoundHalfEvenOf(Base + 8 + 1 + 3, 2));
  // Inside a completed fort of level 2, the fort's battleground counts twice.
  TTerrainDef* FortGround = TerrainDefs->Get(tOpen);
  FortGround->DEFProt[0][0] = FortGround->DEFProt[0][4] = 5;
  TerrainDefs->FortTerrain = FortGround;
  Build(North, 4, sdFort, 2);
  G->InCS = 1;
  EXPECT_EQ(U->GetAvgProtection(), RoundHalfEvenOf(Base + 20 + 1 + 3, 2));
  TerrainDefs->FortTerrain = nullptr;
}

}  // namespace
}  // namespace forcestest
