// The computer factions' purchases: replacements for their units' shortfalls (actor 5100) and
// new units by region or by pool ratios, on Borvia of the sample world. Every request names
// an actor of the faction's pool, so the merge of the orders keeps it.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/ULocalize.h"
#include "core/USettings.h"
#include "database/UMerchandise.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;

using aitest::DefInfantry;
constexpr int32_t DefSiegeModel = 19;

class PurchaseTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Saved = {rulProductionIndexes, rulRegionalBuild ? "1" : "0", std::to_string(rulEconomyMode)};
    rulProductionIndexes.clear();
    Engine = std::make_unique<TAIEngine>(*Host);
    // Borvia's own replacement cells: the siege guns of its corps are Borvian models too.
    Models->Get(DefSiegeModel)->NationTag = "BOR";
  }
  void TearDown() override {
    Engine.reset();
    rulProductionIndexes = Saved[0];
    rulRegionalBuild = Saved[1] == "1";
    rulEconomyMode = std::stoi(Saved[2]);
    TAITest::TearDown();
  }
  void Offer(int32_t Actor) {
    TActorPoolRec R;
    R.MaxUse = 1;
    R.Title = "Offer " + std::to_string(Actor);
    Bor->SetActorPool(Actor, R);
  }
  void Rich() {
    for (int32_t S : {astMoney, astWSU, astConscript, astSteel}) Bor->ChangeAssetStock(S, 5000000);
  }
  // The replacements requested of each (entry, family).
  std::map<std::pair<std::string, int32_t>, int32_t> Replacements() const {
    std::map<std::pair<std::string, int32_t>, int32_t> R;
    for (int32_t I = 0; I < Bor->ActorRequests.Count(); ++I) {
      if (Bor->ActorRequests.Keys.GetInt(I) != 5100) continue;
      TComplexActor A;
      TFaction::StrToComplexActor(Bor->ActorRequests.Values[I], A);
      R[{A.S1, std::stoi(A.S2)}] += A.Count;
    }
    return R;
  }
  // Every actor requested is one the faction's pool offers.
  void ExpectRequestsInPool() const {
    for (int32_t I = 0; I < Bor->ActorRequests.Count(); ++I) {
      TIntList Pools;
      Bor->GetActorPoolIndexes(Bor->ActorRequests.Keys.GetInt(I), Pools);
      EXPECT_GT(Pools.Count(), 0) << Bor->ActorRequests.Keys.GetInt(I);
    }
  }
  // Sets the turn the game started relative to the current one.
  void StartTurnAt(int32_t Delta) { GameSim->StartTurn = GameSim->TurnNumber + Delta; }

  TFaction* Bor = nullptr;
  std::unique_ptr<TAIEngine> Engine;
  std::vector<std::string> Saved;
};

TEST_F(PurchaseTest, ReplacementsFollowTheShareOfTheNeedsByTurnForOwnEntriesOnly) {
  Offer(5100);
  Rich();
  struct TCase {
    const char* Name;
    int32_t StartDelta;
  };
  for (const TCase& C : {TCase{"start turn", 0}, TCase{"turn before the start", 1}, TCase{"later turn", -3}}) {
    SCOPED_TRACE(C.Name);
    Bor->ActorRequests.Clear();
    StartTurnAt(C.StartDelta);
    // What each cell wants, transcribed from the needs table.
    Bor->CalcRemplNeeds();
    std::map<std::pair<std::string, int32_t>, int32_t> Want;
    bool Foreign = false;
    for (int32_t I = 0; I < Bor->CountRemplSlots(false); ++I) {
      std::string K;
      int32_t Fam = 0, N = 0;
      Bor->GetRemplEntry(I, K, Fam, N, false);
      if (K != "BOR") {
        Foreign = true;
        continue;
      }
      const int32_t H = Bor->GetRemplNumber(K, Fam, true);
      const int32_t P = C.StartDelta == 0 ? 4 : C.StartDelta == 1 ? 7 : (Fam == 23 || Fam == 42) ? 15 : 10;
      const int32_t Floor = C.StartDelta == 0 ? 0 : 1;
      const int32_t W = std::max(static_cast<int32_t>(std::nearbyint(N * P / 100.0)), Floor) - H;
      if (W > 0) Want[{K, Fam}] = W;
    }
    ASSERT_TRUE(Foreign) << "the sample's generic models give cells outside the native tags";
    if (C.StartDelta != 0) {
      ASSERT_FALSE(Want.empty());
    }
    ASSERT_TRUE(Engine->BuildReplacements(*Bor));
    EXPECT_EQ(Replacements(), Want);
    ExpectRequestsInPool();
  }
}

TEST_F(PurchaseTest, HeavyArtilleryWantsMoneyAboveLevelThree) {
  Offer(5100);
  Rich();
  StartTurnAt(-3);
  for (int32_t Level : {3, 4}) {
    SCOPED_TRACE(Level);
    Bor->ActorRequests.Clear();
    // Money at exactly the target gives level 3; at twice the target level 4.
    const int32_t C = GameSim->RegionCmns->GetCityLevelsSum(Bor->UID, true);
    ASSERT_GT(C, 0);
    const int32_t Target = static_cast<int32_t>(std::nearbyint(C * 1.2));
    Bor->ChangeAssetStock(astMoney, (Level == 3 ? Target : 2 * Target) - Bor->GetMoney());
    ASSERT_EQ(Engine->GetMoneyLevel(*Bor), Level);
    ASSERT_TRUE(Engine->BuildReplacements(*Bor));
    const auto R = Replacements();
    EXPECT_EQ(R.count({"BOR", 64}) > 0, Level > 3);
    EXPECT_FALSE(R.empty()) << "other families are bought at level 3";
  }
}

TEST_F(PurchaseTest, OffAProductionTurnOrWithoutTheReplacementActorNothingIsBought) {
  Offer(5100);
  Rich();
  StartTurnAt(-3);
  rulProductionIndexes = std::to_string((GetTurnInYear(GameSim->TurnNumber) + 1) % 12);
  ASSERT_TRUE(Engine->BuildReplacements(*Bor));
  ASSERT_TRUE(Engine->BuildNewUnits(*Bor));
  EXPECT_EQ(Bor->ActorRequests.Count(), 0);
  EXPECT_EQ(Count(AILogText(), "RPL Picked"), 0);
  EXPECT_EQ(Count(AILogText(), "Entering BuildReplacements (_RPL_)"), 1);
  EXPECT_EQ(Count(AILogText(), "Ended BuildReplacements"), 1);
  EXPECT_EQ(Count(AILogText(), "Ended BuildNewUnits, not a production turn"), 1);

  rulProductionIndexes.clear();
  Bor->ActorPools.Clear();
  ASSERT_TRUE(Engine->BuildReplacements(*Bor));
  EXPECT_EQ(Replacements().size(), 0u);
  EXPECT_EQ(Count(AILogText(), "No replacement (actor 5100) in the pool of"), 1);
}

TEST(RegionalPurchaseCount, FromTheVictoryPointGainAtWarOrPeace) {
  struct TCase {
    int32_t VPGain;
    bool AtWar;
    int64_t Avail, Have;
    int32_t Expected;
  };
  for (const TCase& C : {TCase{2, false, 10, 0, 5},     // Round(4 x 25 / 100) = 1, raised to 5
                         TCase{-2, false, 10, 0, 0},    // a count of 0 buys nothing
                         TCase{-2, true, 10, 0, 0},     //
                         TCase{3, true, 10, 10, 8},     // Round(15 x 1 / 2)
                         TCase{10, true, 1, 99, 5},     // a small share still buys 5
                         TCase{4, false, 0, 0, 5},      // no sums: the share is whole
                         TCase{-10, true, 5, 5, 0}})
    EXPECT_EQ(TAIEngine::RegionalPurchaseCount(C.VPGain, C.AtWar, C.Avail, C.Have), C.Expected)
        << C.VPGain << " " << C.AtWar << " " << C.Avail << "/" << C.Have;
}

TEST(PoolRatioCoefficient, BandsLevelsAndDanger) {
  struct TCase {
    int32_t Family, Ratio, Expected, OnMap, W, C;
    bool Danger;
    int32_t K;
  };
  for (const TCase& C : {TCase{52, 20, 10, 0, 0, 0, false, 200},     // none on the map: ten times
                         TCase{52, 40, 10, 0, 0, 0, false, 255},     // capped at 255
                         TCase{52, 100, 10, 2, 0, 0, false, 255},    // Q 0.2: five times, capped
                         TCase{52, 20, 10, 2, 0, 0, false, 100},     // Q 0.2
                         TCase{52, 20, 10, 5, 0, 0, false, 50},      // Q 0.5
                         TCase{52, 20, 10, 10, 0, 0, false, 20},     // Q 1
                         TCase{52, 20, 10, 15, 0, 0, false, 15},     // Q 1.5: 75 %
                         TCase{52, 20, 10, 24, 0, 0, false, 15},     // Q 2.4
                         TCase{52, 20, 10, 25, 0, 0, false, 8},      // Q 2.5: 40 %
                         TCase{52, 20, 0, 7, 0, 0, false, 20},       // nothing expected: the ratio
                         TCase{64, 20, 10, 10, 4, 0, false, 40},     // heavy at WSU level 4
                         TCase{64, 20, 10, 10, 3, 0, false, 20},     //
                         TCase{42, 20, 10, 10, 0, 4, false, 40},     // militia at conscript level 4
                         TCase{42, 20, 10, 10, 0, 0, true, 160},     // militia in danger
                         TCase{23, 20, 10, 10, 0, 0, true, 100},     // line infantry in danger
                         TCase{52, 0, 10, 0, 0, 0, false, 0}})
    EXPECT_EQ(TAIEngine::PoolRatioCoefficient(C.Family, C.Ratio, C.Expected, C.OnMap, C.W, C.C, C.Danger), C.K)
        << C.Family << " " << C.Ratio << " " << C.Expected << "/" << C.OnMap;
}

TEST_F(PurchaseTest, RegionalBuyingDrawsThePoolOnlyForOfferedDefinitions) {
  rulRegionalBuild = true;
  Rich();
  Bor->UnitPools.Clear();
  // An unlimited definition is never refused for lack of pool; one that the actor pool does
  // not offer is never asked for.
  Bor->AddUnitPool(DefInfantry, 999);
  Offer(DefInfantry);
  const int32_t NotOffered = 21;
  Bor->AddUnitPool(NotOffered, 50);
  StartTurnAt(-3);
  const int32_t Have = Bor->GetUnitTypeCount(DefInfantry, true);
  Bor->RecountUnitTypes();
  ASSERT_TRUE(Engine->BuildNewUnits(*Bor));
  const int32_t Bought = Bor->GetSimpleActorRequest(DefInfantry);
  EXPECT_GT(Bought, 0);
  EXPECT_EQ(Bor->GetSimpleActorRequest(NotOffered), 0);
  EXPECT_EQ(Count(AILogText(), "_BNU Buying Unit " + ListUnitDefs->Get(DefInfantry)->Name), Bought);
  EXPECT_EQ(Count(AILogText(), "Ended BuildNewUnits Bought: " + std::to_string(Bought)), 1);
  // The draws are bounded by the count.
  const int32_t N = TAIEngine::RegionalPurchaseCount(Bor->CalcVPGain(), Bor->IsAtWar(), Have + 50 - Bor->GetUnitTypeCount(NotOffered, false),
                                                     Have + Bor->GetUnitTypeCount(NotOffered, false));
  EXPECT_LE(Bought, N);
  ExpectRequestsInPool();
}

TEST_F(PurchaseTest, TheMilitaryBudgetPaysOnlyForWhatIsBought) {
  rulRegionalBuild = true;
  rulEconomyMode = 2;
  StartTurnAt(-3);
  Bor->UnitPools.Clear();
  Bor->AddUnitPool(DefInfantry, 999);
  Offer(DefInfantry);
  // A budget that covers any price, stocks that cover none.
  for (int32_t M = 0; M < GameSim->GetMerchandises()->Count(); ++M) Engine->MilitaryStocks.SetValue(M, 1000000, false, false);
  for (int32_t S : {astMoney, astWSU, astConscript, astSteel}) Bor->ChangeAssetStock(S, -Bor->GetAssetStock(S));
  const std::string Before = Engine->MilitaryStocks.Serialize();
  ASSERT_TRUE(Engine->BuildNewUnits(*Bor));
  EXPECT_EQ(Bor->GetSimpleActorRequest(DefInfantry), 0);
  EXPECT_EQ(Engine->MilitaryStocks.Serialize(), Before);
}

TEST_F(PurchaseTest, PoolRatioBuyingNeedsRatiosAndAsksOnlyWithinThePool) {
  rulRegionalBuild = false;
  StartTurnAt(-3);
  Bor->AIBuildList.Clear();
  ASSERT_TRUE(Engine->BuildNewUnits(*Bor));
  EXPECT_EQ(Count(AILogText(), "BuildNewUnits not possible, no Pool Ratios set (_BNU_)"), 1);
  EXPECT_EQ(Count(AILogText(), "Entering BuildNewUnits"), 0);

  Rich();
  const int32_t Family = ListUnitDefs->Get(DefInfantry)->GetFirstModel()->Family;
  Bor->AIBuildList.Add(Family, 100);
  Bor->AIBuildList.Add(150, 10000);  // no family: a line, left out
  Bor->UnitPools.Clear();
  Bor->AddUnitPool(DefInfantry, Bor->GetUnitTypeCount(DefInfantry, true) + 2);
  Offer(DefInfantry);
  // The infantry's build area counts as one of the faction's mid areas.
  Bor->MidAreas.Clear();
  Bor->MidAreas.AddInt(ListUnitDefs->Get(DefInfantry)->Area);
  ASSERT_TRUE(Engine->BuildNewUnits(*Bor));
  EXPECT_GE(Count(AILogText(), "_BNU Adjusted Coefficient for family"), 1);
  EXPECT_EQ(Count(AILogText(), "_BNU Pool ratio of 150 is 10000"), 1);
  EXPECT_GE(Bor->GetSimpleActorRequest(DefInfantry), 1);
  EXPECT_LE(Bor->GetSimpleActorRequest(DefInfantry), 2) << "never beyond the pool";
  EXPECT_EQ(Count(AILogText(), "_BNU Buying Unit"), Bor->GetSimpleActorRequest(DefInfantry));
  ExpectRequestsInPool();
}

}  // namespace
