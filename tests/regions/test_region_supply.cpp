// A faction's view as a place of supply: the harbour and its blockade (naval strength and
// coastal batteries), connection and supply sources, the supply levels and their use, the
// free stocks, the region's production for its faction, its commerce ships, and the output
// percentage of its production sites.
#include <gtest/gtest.h>

#include <memory>

#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "rules_fixture.h"
#include "tests/support/DefBuilders.h"

namespace {

using namespace regiontest;

// Models and unit definitions: 0 a frigate, 1 a coastal battery (range 6), 2 musketeers
// using 3 supply a turn.
constexpr int32_t udFrigate = 0, udBattery = 1, udMusketeers = 2;

class RegionSupplyTest : public TRegionRulesTest {
protected:
  void SetUp() override {
    TRegionRulesTest::SetUp();
    // Ships sail the seas.
    for (int32_t M : {7, 9}) TerrainDefs->Get(3)->MoveCost[0][M] = 1;
    ModuleData().SetModels(std::make_unique<TModels>());
    ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
    TModel* Frigate = qortest::AddModel("Frigate", 2, 3, 50);
    Frigate->Family = 93;
    Frigate->IsSupport = false;
    TModel* Battery = qortest::AddModel("Battery", 0, 4, 50);
    Battery->Family = 63;
    Battery->Range = 6;
    Battery->IsSupport = false;
    TModel* Musketeers = qortest::AddModel("Musketeers", 0, 10, 50);
    Musketeers->Family = 23;
    Musketeers->SupplyUsage = 3;
    qortest::AddDef("Frigate", {{0, 1}});
    qortest::AddDef("Battery", {{1, 1}});
    qortest::AddDef("Musketeers", {{2, 1}});
    Simple = std::make_unique<TSettingGuard<bool>>(rulSimpleLoyalty, true);
    BuildCoast();
    ClearLog();
  }
  void TearDown() override {
    Simple.reset();
    World.reset();
    ModuleData().SetUnitDefs(nullptr);
    ModuleData().SetModels(nullptr);
    TRegionRulesTest::TearDown();
  }

  // The fixture's map as a map with its neighbour queries: 0 a port with the seas 1 and 4
  // off its coast; 2 the cape across sea 1; 3 inland.
  void BuildCoast() {
    BuildMap({{"Port", 0, 0, {1, 3, 4}}, {"Sea A", 0, 3, {0, 2}}, {"Cape", 0, 0, {1}},
              {"Inland", 0, 0, {0}}, {"Sea B", 0, 3, {0}}});
    auto Map = std::make_unique<TRegionDefs>();
    for (int32_t I = 0; I < RegionDefs->Count(); ++I) {
      const TRegionDef* From = RegionDefs->Get(I);
      auto R = std::make_unique<TRegionDef>();
      R->UID = From->UID;
      R->Name = From->Name;
      R->Kind = From->Kind;
      R->SetTerrainType(From->GetTerrainType());
      for (const auto& L : From->Links) R->Links.AddLink(L->RegionUID);
      Map->Add(std::move(R));
    }
    World->RegionCmns.reset();
    ModuleData().SetRegionDefs(std::move(Map));
    World->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, World.get());
    F = Faction(0);
    SetSide(Faction(0), 0);
    SetSide(Faction(1), 1);
  }

  // A stack of the faction in the region holding N units of the definition.
  TGroup* Forces(TFaction* Owner, int32_t Region, int32_t Def, int32_t N, int32_t Entrench = 0) {
    TGroupStruc S;
    InitGroupStruc(S);
    S.StartGameSpace = S.EndGameSpace = 0;
    S.StartSubSpace = S.EndSubSpace = Region;
    S.FactionUID = Owner->UID;
    auto G = std::make_unique<TGroup>(Owner, S);
    TGroup* Raw = G.get();
    Owner->Groups.Add(std::move(G));
    for (int32_t I = 0; I < N; ++I) Raw->CreateUnit(Def, -2, "Unit", 0)->FillFromUnitDef(-1, -1, -1, 0);
    Raw->Entrenchment = Entrench;
    Owner->Regions.Fetch(Region, true)->RegionGroups.push_back(Raw);
    Cmns().Update(Region, 16);
    return Raw;
  }
  TRegion* View(int32_t Region, TFaction* Owner = nullptr) {
    return (Owner ? Owner : F)->Regions.Fetch(Region, true);
  }

  std::unique_ptr<TSettingGuard<bool>> Simple;
  TFaction* F = nullptr;
};

TEST_F(RegionSupplyTest, HarbourBlockadeByShipsAndBatteries) {
  // Sea B is blockaded for good in every case, so that sea A decides.
  struct TCase {
    const char* Name;
    int32_t EnemyShips;
    bool EnemyBattery, FriendlyBattery;
    bool Operating;
  };
  const TCase Cases[] = {
      {"11 ships do not blockade", 11, false, false, true},
      {"12 ships blockade", 12, false, false, false},
      {"an enemy battery on the cape: 6 suffice", 6, true, false, false},
      {"5 with the battery do not", 5, true, false, true},
      {"a friendly battery as well: 12 again", 11, true, true, true},
      {"12 with both batteries", 12, true, true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    BuildCoast();
    Build(sdHarbor, F, 0, 2);
    TRegion* Port = View(0);
    Forces(Faction(1), 4, udFrigate, 40);
    Forces(Faction(1), 1, udFrigate, C.EnemyShips);
    if (C.EnemyBattery) Forces(Faction(1), 2, udBattery, 1, 5);
    if (C.FriendlyBattery) Forces(F, 2, udBattery, 1, 5);
    Port->CalcOperatingHarbor();
    EXPECT_EQ(Port->HarborOperating, C.Operating);
    EXPECT_EQ(Port->IsHarborBlockaded(), !C.Operating);
    EXPECT_FALSE(Port->NoWaterAccess);
  }
  // Batteries that are not dug in do not fire.
  BuildCoast();
  Forces(Faction(1), 2, udBattery, 1, 0);
  EXPECT_FALSE(View(1)->HasAdjEnemyFort());
  // The naval strength still missing to blockade sea A: 12 with no ship and no battery; the
  // faction's own battery on the cape weighs as 6 of its ships, and its ships count too.
  EXPECT_EQ(View(1)->GetSUToBlockade(), 12);
  Forces(F, 2, udBattery, 1, 5);
  EXPECT_EQ(View(1)->GetSUToBlockade(), 6);
  Forces(F, 1, udFrigate, 2);
  EXPECT_EQ(View(1)->GetSUToBlockade(), 4);
}

TEST_F(RegionSupplyTest, HarbourWithoutWaterAndWithSeveralSeas) {
  // An inland harbour has no water access and never operates.
  Build(sdHarbor, F, 3, 2);
  View(3)->CalcOperatingHarbor();
  EXPECT_TRUE(View(3)->NoWaterAccess);
  EXPECT_FALSE(View(3)->HarborOperating);
  EXPECT_TRUE(View(3)->IsHarborBlockaded());
  // One sea free of the enemy keeps the harbour of the port operating.
  Build(sdHarbor, F, 0, 2);
  Forces(Faction(1), 1, udFrigate, 20);
  View(0)->CalcOperatingHarbor();
  EXPECT_TRUE(View(0)->HarborOperating);
  Forces(Faction(1), 4, udFrigate, 20);
  View(0)->CalcOperatingHarbor();
  EXPECT_FALSE(View(0)->HarborOperating);
  // A view without structures or without a usable harbour keeps both flags off.
  View(2)->HarborOperating = true;
  View(2)->CalcOperatingHarbor();
  EXPECT_FALSE(View(2)->HarborOperating);
  EXPECT_FALSE(View(2)->NoWaterAccess);
}

TEST_F(RegionSupplyTest, SourcesConnectionAndTheBestLinkedSource) {
  TStructure* City = Build(sdCity, F, 0, 2);
  EXPECT_FALSE(View(0)->IsSupplySource(true));
  City->SetLevel(3);
  EXPECT_TRUE(View(0)->IsSupplySource(true));
  View(0)->Besieged = true;
  EXPECT_FALSE(View(0)->IsSupplySource(true));
  EXPECT_TRUE(View(0)->IsSupplySource(false));
  View(0)->Besieged = false;
  // An enemy's city is no source for the faction.
  Build(sdCity, Faction(1), 2, 5);
  EXPECT_FALSE(View(2)->IsSupplySource(true));
  // A harbour of level 2 is a source while it operates.
  Build(sdHarbor, F, 3, 2);
  EXPECT_FALSE(View(3)->IsSupplySource(true));
  View(3)->HarborOperating = true;
  EXPECT_TRUE(View(3)->IsSupplySource(true));

  // Inland (3) is linked to the port only: with the port's network at level 0 it is near a
  // source but has no best one.
  View(3)->HarborOperating = false;
  Cmns().Get(0)->TransportLvl = 0;
  EXPECT_TRUE(View(3)->IsNearSupplySource(true));
  EXPECT_EQ(View(3)->GetBestSupplySource(true), nullptr);
  Cmns().Get(0)->TransportLvl = 2;
  EXPECT_EQ(View(3)->GetBestSupplySource(true), View(0));

  // Connection (the city drawn in the city scape): a city held with allied control 24, not besieged, behind a blockaded
  // harbour is not connected; with 25 it is.
  StrucDefs->Get(sdCity)->InCityScape = true;
  View(0)->SetControl(24);
  Cmns().Update(0, 16);
  EXPECT_FALSE(View(0)->IsConnected());
  View(0)->HarborOperating = true;
  EXPECT_TRUE(View(0)->IsConnected());
  View(0)->HarborOperating = false;
  View(0)->SetControl(25);
  Cmns().Update(0, 16);
  EXPECT_TRUE(View(0)->IsConnected());
  View(0)->Besieged = true;
  EXPECT_FALSE(View(0)->IsConnected());
  StrucDefs->Get(sdCity)->InCityScape = false;
}

TEST_F(RegionSupplyTest, SupplyLevelsAndTheirUse) {
  struct TCase {
    int32_t Struc, Civ, Amount;
    bool FromStructures;
    int32_t StrucAfter, CivAfter;
  };
  const TCase Cases[] = {{5, 3, 4, true, 1, 3}, {5, 3, 6, false, 2, 0}, {2, 3, 3, false, 2, 0},
                         {2, 1, 7, false, 0, 0}};
  for (const TCase& C : Cases) {
    TRegion* V = View(0);
    V->SupplyLevelStruc = C.Struc;
    V->SupplyLevelCiv = C.Civ;
    EXPECT_EQ(V->UseSupplyLevel(C.Amount), C.FromStructures);
    EXPECT_EQ(V->SupplyLevelStruc, C.StrucAfter);
    EXPECT_EQ(V->SupplyLevelCiv, C.CivAfter);
  }
  // The countryside: terrain supply 10 at full control, by civilisation level.
  TerrainDefs->Get(0)->Supply[0] = 10;
  TRegion* V = View(0);
  V->SetControl(100);
  Cmns().Get(0)->SetCivLevel(1);
  EXPECT_EQ(V->GetSupplyLevel(), 10);
  Cmns().Get(0)->TransportLvl = 5;  // a major road adds 3
  Cmns().Get(0)->SetCivLevel(2);
  EXPECT_EQ(V->GetSupplyLevel(), 26);
  Cmns().Get(0)->TransportLvl = 0;
  Cmns().Get(0)->CivLevel = 5;  // unknown: reported, no civilisation factor
  ClearLog();
  EXPECT_EQ(V->GetSupplyLevel(), 10);
  EXPECT_EQ(CountLines({"[Error    ]", "TRegion.GetSupplyLevel", "Unknown civilization level for region"}), 1);
  {
    TSettingGuard<bool> Off(CountrySideSupply, false);
    EXPECT_EQ(V->GetSupplyLevel(), 0);
  }
  // Structures: supply capacity times level, halved (by default) while besieged.
  Cmns().Get(0)->SetCivLevel(1);
  StrucDefs->Get(sdDepot)->Supply = 4;
  Build(sdDepot, F, 0, 3);
  V->CalcSupplyLevels();
  EXPECT_EQ(V->SupplyLevelStruc, 12);
  EXPECT_EQ(V->SupplyLevelCiv, 10);
  V->Besieged = true;
  EXPECT_EQ(V->GetStrucSupplyLevel(true), 6);
  StrucDefs->Get(sdDepot)->Supply = 0;
  // With "rulSupply" 0 the view holds no supply.
  TSettingGuard<int32_t> None(rulSupply, 0);
  EXPECT_EQ(V->GetSupply(), 0);
}

TEST_F(RegionSupplyTest, FreeStockWeighsNeedsAndWants) {
  StrucDefs->Get(sdDepot)->SupplyWant = 2;
  TStructure* Depot = Build(sdDepot, F, 0, 1);
  Depot->UpdateActive(true);
  Cmns().Get(0)->SetSupplyStock(20);
  Forces(F, 0, udMusketeers, 1);  // a need of 3 weighs 6
  TRegion* V = View(0);
  EXPECT_EQ(V->GetSupplyNeed(0), 3);
  EXPECT_EQ(V->GetFreeStock(0), 20 - 6 - 2);  // a want of 2 weighs R(1.5) = 2
  Depot->SetLevel(3);                          // a want of 6 weighs R(4.5) = 4
  EXPECT_EQ(V->GetFreeStock(0), 20 - 6 - 4);
  EXPECT_EQ(V->GetFreeStock(1), 0);
  EXPECT_FALSE(V->HasNoFreeStock());
  Cmns().Get(0)->SetSupplyStock(5);
  EXPECT_EQ(V->GetFreeStock(0), -5);
  EXPECT_TRUE(V->HasNoFreeStock());
  EXPECT_TRUE(V->HasStock(false));
  EXPECT_FALSE(View(3)->HasStock(false));  // no structure of its own
  StrucDefs->Get(sdDepot)->SupplyWant = 0;
}

TEST_F(RegionSupplyTest, ProductionBelongsToTheOwnerAndIsScaled) {
  StrucDefs->Get(sdDepot)->SupplyProd = 4;
  Build(sdDepot, F, 0, 2);
  TRegionCmn* C = Cmns().Get(0);
  C->SetMoneyProd(100);
  C->SetWSUProd(40);
  TRegion* V = View(0);
  C->SetLoyalty(50);  // the shared loyalty of side 0: loyalty factor 100
  TAssetVector A{};
  // Not the owner: nothing.
  C->Owner = Faction(1);
  V->GetAssetsProduction(A);
  EXPECT_EQ(A, TAssetVector{});
  C->Owner = F;
  V->GetAssetsProduction(A);
  EXPECT_EQ(A[astMoney], 100);
  EXPECT_EQ(A[astWSU], 40);
  V->GetStrucProduction(A);
  EXPECT_EQ(A[astSupply], 8);
  // Computer levels: 1 takes 75 %, 4 doubles; 0 and 2 have no multiplier.
  const int32_t Levels[][2] = {{0, 100}, {1, 75}, {2, 100}, {3, 150}, {4, 200}};
  for (const auto& L : Levels) {
    F->AILevel = L[0];
    V->GetAssetsProduction(A);
    EXPECT_EQ(A[astMoney], L[1]) << "level " << L[0];
  }
  F->AILevel = 0;
  // A harbour that does not operate halves the trade income (by default).
  Build(sdHarbor, F, 0, 1);
  V->GetAssetsProduction(A);
  EXPECT_EQ(A[astMoney], 50);
  // Besieged with an operating harbour: only the harbour's output counts.
  StrucDefs->Get(sdHarbor)->SupplyProd = 3;
  V->HarborOperating = true;
  V->Besieged = true;
  V->GetStrucProduction(A);
  EXPECT_EQ(A[astSupply], 3);
  // A closed region produces nothing.
  C->BlockState = 2;
  V->GetAssetsProduction(A);
  EXPECT_EQ(A, TAssetVector{});
  V->GetStrucProduction(A);
  EXPECT_EQ(A, TAssetVector{});
  StrucDefs->Get(sdHarbor)->SupplyProd = 0;
  StrucDefs->Get(sdDepot)->SupplyProd = 0;
}

TEST_F(RegionSupplyTest, OffMapCommerceRegions) {
  TRegion* Sea = View(1);
  EXPECT_FALSE(Sea->IsOMBIncomeRegion());
  F->NavalPlanList.Add(1, 5);  // text line 14
  EXPECT_TRUE(Sea->IsOMBIncomeRegion());
  EXPECT_FALSE(Sea->IsOMBWarfareRegion());
  // The strongest enemy's regions count too.
  F->StrongestEnemy = Faction(1);
  Faction(1)->WatchedSeaRegions.Add(1, 0);  // text line 15
  EXPECT_TRUE(Sea->IsOMBWarfareRegion());
  F->StrongestEnemy = nullptr;
  // Under the second commerce mode, membership of a trade area decides.
  {
    TSettingGuard<int32_t> Mode(rulCommerceMode, 2);
    EXPECT_FALSE(Sea->IsOMBIncomeRegion());
    RegionDefs->Get(1)->IsTradeRegion = true;
    EXPECT_TRUE(Sea->IsOMBIncomeRegion());
    EXPECT_TRUE(Sea->IsOMBWarfareRegion());
    RegionDefs->Get(1)->IsTradeRegion = false;
  }
  // Transport capacity of the fleets there, only in an income region when asked.
  F->NavalPlanList.Clear();
  EXPECT_EQ(Sea->GetFleetsTransportCapacity(true), 0);
  EXPECT_EQ(Sea->GetCommerceCapacity(true), 0);
}

TEST_F(RegionSupplyTest, CommerceShipsOfTheNavalStacks) {
  TRegion* Sea = View(1);
  Fleet(F, 1, "*CommerceShip* 3");
  Fleet(F, 1, "*Escort*");
  Force(F, 1, 0, [](TModel& M) { M.Attributes = "*CommerceShip*"; });  // not naval: no ships
  EXPECT_EQ(Sea->GetCommerceShipsNb(false), 3);
  // Off the income regions they count only when asked for every region.
  EXPECT_EQ(Sea->GetCommerceShipsNb(true), 0);
  F->NavalPlanList.Add(1, 5);
  EXPECT_EQ(Sea->GetCommerceShipsNb(true), 3);
  TSettingGuard<int32_t> SimpleSupply(rulSupply, 1);
  EXPECT_EQ(Sea->GetCommerceCapacity(true), 3);
}

TEST_F(RegionSupplyTest, TheSimpleRulesSupplyFigureIsComputedWhenWritten) {
  TSettingGuard<int32_t> SimpleSupply(rulSupply, 1);
  StrucDefs->Get(sdDepot)->Supply = 10;
  Build(sdDepot, F, 0, 2);
  TRegion* V = View(0);
  ASSERT_EQ(V->SupplyLevelStruc, -1);
  const int32_t Expected = V->GetStrucSupplyLevel(false) + V->GetSupplyLevel();
  V->SupplyLevelStruc = V->SupplyLevelCiv = -1;
  EXPECT_EQ(V->GetSupply(), Expected);
  EXPECT_EQ(V->SupplyLevelStruc, 20);
  TStringList Record;
  ASSERT_TRUE(V->Serialize(&Record));
  EXPECT_NE(Record.Text().find("Supply           = " + std::to_string(Expected)), std::string::npos);
  StrucDefs->Get(sdDepot)->Supply = 0;
}

TEST_F(RegionSupplyTest, OutputPercentOfAProductionSite) {
  TStrucDef* Mill = StrucDefs->Get(sdMill);
  Mill->PopClasses[1] = 10;  // peasants
  Mill->PopClasses[2] = 10;  // workers
  TStructure* City = Build(sdCity, F, 0, 3);
  TStructure* Site = Build(sdMill, F, 0, 1);
  TRegionCmn* C = Cmns().Get(0);
  ASSERT_EQ(C->Owner, F);
  C->SetLoyalty(50);  // side 0's loyalty factor: 50 + 50
  // Half the peasants; the spare workers stand in for the rest at half the rate.
  C->SetPopPeasants(5);
  C->SetPopWorkers(20);
  const TStructure::TWorkforce W = Site->GetWorkforce();
  EXPECT_EQ(W.P1, 5);
  EXPECT_EQ(W.P2, 5);
  EXPECT_EQ(W.P3, 0);
  EXPECT_EQ(W.W1, 10);
  EXPECT_EQ(Site->GetWorkforceEfficiency(), 75);  // (50 x 5 + 100 x 5) / 10
  // Without the spare workers the serviles help, shared by the sites needing staff.
  C->SetPopWorkers(10);
  C->SetPopServiles(4);
  EXPECT_EQ(Site->GetWorkforce().P3, 4);
  C->SetPopWorkers(20);
  C->SetPopServiles(0);
  // The city is a supply source: twice the region's transport value (railway: 50).
  C->TransportLvl = 3;
  EXPECT_EQ(Site->GetTransportFactor(), 100);
  EXPECT_EQ(Site->GetRulerFactor(), 100);
  EXPECT_EQ(Site->GetProdPercent(), 75);
  C->TransportLvl = 0;  // no network: 2 x 15
  EXPECT_EQ(Site->GetTransportFactor(), 30);
  EXPECT_EQ(Site->GetProdPercent(), 22);  // 22.5, halves to even
  // Away from any supply source nothing is carried off.
  City->SetLevel(1);
  EXPECT_EQ(Site->GetTransportFactor(), 0);
  EXPECT_EQ(Site->GetProdPercent(), 0);
  Mill->PopClasses = {};
}

}  // namespace
