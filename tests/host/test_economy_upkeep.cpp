// The host's upkeep phases (daily cohesion and unit completion, paid entrenchment, yearly
// dismissal) and its off-map box phases (OMB income and raids).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "database/UAbiDef.h"
#include "core/USettings.h"
#include "database/UEcoModule.h"
#include "database/UEcoPriceCoeffs.h"
#include "database/UMerchandise.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/UMarketPrices.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UGlobGameplay.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/host/preturn_fixture.h"
#include "tests/support/MerchandisesGame.h"

namespace {

using namespace hosttest;

constexpr int32_t Sea = 13;

TEST(OMBHandling, ThePercentageFollowsTheOption) {
  const int32_t Old = OMBHandling;
  for (const auto& [Option, Percent] : std::vector<std::pair<int32_t, int32_t>>{{0, 100}, {1, 75}, {2, 66}, {3, 50}, {4, 100}}) {
    OMBHandling = Option;
    EXPECT_EQ(GetOMBHandlingPercent(), Percent) << Option;
  }
  OMBHandling = Old;
}

// ---- daily cohesion ---------------------------------------------------------------------------

class CohesionTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    OldCohesion = rulCohesion;
    rulCohesion = true;
  }
  void TearDown() override {
    rulCohesion = OldCohesion;
    TPreTurnTest::TearDown();
  }
  bool OldCohesion = true;
};

TEST_F(CohesionTest, RestingSuppliedElementsRecoverUpToTheirMaximumOnly) {
  TGroup* G = Army(North, 2, {Line});
  TSubUnit* E = G->Get(0)->Get(0);
  const int32_t Max = E->MaxCohesion();
  ASSERT_GT(E->GetCohesionRecovery(), 0.0);
  E->SetCohesion(Max - 1);
  for (int32_t Day = 0; Day < 5; ++Day) ASSERT_TRUE(Host->UpdateDailyCohesion());
  EXPECT_EQ(E->GetCohesion(), Max);
  EXPECT_EQ(Log->Count("Starting UpdateDailyCohesion"), 5);
}

TEST_F(CohesionTest, MovingUnsuppliedOrSwitchedOffGroupsRecoverNothingButStillComplete) {
  struct TCase {
    const char* Why;
    bool Moving, Unsupplied, RuleOff;
  };
  for (const TCase C : {TCase{"moving", true, false, false}, TCase{"unsupplied", false, true, false},
                        TCase{"rule off", false, false, true}}) {
    SCOPED_TRACE(C.Why);
    Disband(North);
    North->Events.Clear();
    rulCohesion = !C.RuleOff;
    TGroup* G = Army(North, 2, {Line, Line});
    G->Posture = 0;
    if (C.Moving) {
      G->Editing = 1;
      G->EndSubSpace = 3;
      G->Editing = 0;
    }
    TUnit* Resting = G->Get(0);
    TUnit* Building = G->Get(1);
    if (C.Unsupplied)
      for (const auto& U : *G) U->Supplied = 0;
    Resting->Get(0)->SetCohesion(1);
    // Under construction with its cohesion already at half its maximum: complete today.
    Building->SetUnderConstruction(true);
    for (const auto& E : *Building) E->SetCohesion(E->MaxCohesion());
    ASSERT_TRUE(Host->UpdateDailyCohesion());
    EXPECT_EQ(Resting->Get(0)->GetCohesion(), 1);
    EXPECT_FALSE(Building->IsUnderConstruction());
    EXPECT_EQ(Events(North, 117) + Events(North, 118), 1);
    EXPECT_EQ(G->Posture, 1);
  }
}

TEST_F(CohesionTest, AUnitBuiltIntoReplacementsLeavesAndItsEmptiedGroupDisappears) {
  ListUnitDefs->Get(Line)->Attributes = "*RPLWhenBuilt*";
  TGroup* G = Army(North, 2, {Line});
  TUnit* U = G->Get(0);
  const int32_t Elements = U->Count();
  U->SetUnderConstruction(true);
  for (const auto& E : *U) E->SetCohesion(E->MaxCohesion());
  const TModel* M = U->Get(0)->GetModel();
  ASSERT_TRUE(Host->UpdateDailyCohesion());
  EXPECT_EQ(North->Groups.Count(), 0);
  EXPECT_EQ(Events(North, 194), 1);
  int32_t Pool = 0;
  for (const auto& P : North->ReplacementPools)
    if (P.Name == M->NationTag) Pool = P.Values[static_cast<size_t>(M->Family)];
  EXPECT_EQ(Pool, Elements);
}

// The phase gives each element of a resting stack the cohesion its own readings of its maximum
// and recovery give, the draws taken in the same order, day after day: stacks of several
// units under cohesion abilities of the leader, the stack and the unit (raising the maximum
// and the recovery), two of them in one region (one general lending to the other stack), a
// unit out of supply, random experience, and cohesion close to the maximum.
TEST_F(CohesionTest, EachElementRecoversWhatItsOwnReadingsGive) {
  const std::vector<TGroup*> Stacks = {Army(North, 2, {Leader, Line, Line}), Army(North, 2, {Line, Line, Line}),
                                       Army(North, 4, {Line, Leader, Line})};
  TModel* General = Stacks[0]->Get(0)->Get(0)->GetModel();
  TModel* Troops = Stacks[0]->Get(1)->Get(0)->GetModel();
  ASSERT_NE(General, Troops);
  TAbiDef* Drill = AddAbility(17, 2, {{0, 6}, {2, 37}}, 1);
  TAbiDef* Ground = AddAbility(17, 1, {{0, 3}, {1, 120}, {2, 55}}, 2);
  TAbiDef* Command = AddAbility(17, 3, {{0, 4}, {2, 71}});
  Give(Troops, Drill, 1, 2);
  Give(Troops, Ground, 1, 3);
  Give(General, Command, 1);
  Give(General, Drill, 2);
  for (TGroup* G : Stacks) North->Regions.Fetch(G->StartSubSpace, true)->RegionGroups.push_back(G);
  Stacks[2]->Get(2)->Supplied = 0;
  std::mt19937 Random(5);
  std::vector<int32_t> Start;
  for (TGroup* G : Stacks) {
    G->Posture = 1;
    for (const auto& U : *G)
      for (const auto& E : *U) {
        E->ExpLevel = static_cast<int32_t>(Random() % 7);
        E->RebuildAbilities();
        E->SetCohesion(E->MaxCohesion() - 1 - static_cast<int32_t>(Random() % 8));
        Start.push_back(E->GetCohesion());
      }
  }
  const auto Cohesions = [&Stacks] {
    std::vector<int32_t> R;
    for (TGroup* G : Stacks)
      for (const auto& U : *G)
        for (const auto& E : *U) R.push_back(E->GetCohesion());
    return R;
  };
  constexpr int32_t Days = 3;
  // The plain readings, element by element in the phase's order (the stacks from the last).
  const uint32_t Seed = RandSeed;
  for (int32_t Day = 0; Day < Days; ++Day)
    for (auto G = Stacks.rbegin(); G != Stacks.rend(); ++G)
      for (const auto& U : **G) {
        if (!U->IsSupplied()) continue;
        for (const auto& E : *U) {
          const int32_t Max = E->MaxCohesion();
          if (E->GetCohesion() >= Max) continue;
          E->SetCohesion(std::min(Max, E->GetCohesion() + RandomRound(E->GetCohesionRecovery() / 100.0)));
        }
      }
  const std::vector<int32_t> Expected = Cohesions();
  const uint32_t Drawn = RandSeed;
  ASSERT_NE(Expected, Start);
  size_t I = 0;
  for (TGroup* G : Stacks)
    for (const auto& U : *G)
      for (const auto& E : *U) E->Cohesion = Start[I++];
  RandSeed = Seed;
  for (int32_t Day = 0; Day < Days; ++Day) ASSERT_TRUE(Host->UpdateDailyCohesion());
  EXPECT_EQ(Cohesions(), Expected);
  EXPECT_EQ(RandSeed, Drawn) << "as many draws";
}

// ---- entrenchment -------------------------------------------------------------------------------

class TrenchTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    Old = {rulNewTrench, treBaseTrenchCoeff, trePctDecayClear};
    rulNewTrench = true;
    treBaseTrenchCoeff = 0;  // no new points: the pools hold what the test puts there
    trePctDecayClear = 0;
    Three = AddTroopDef("Three", 3, 3);  // 12 hits: one copy in the draw
  }
  void TearDown() override {
    rulNewTrench = Old[0];
    treBaseTrenchCoeff = Old[1];
    trePctDecayClear = Old[2];
    TPreTurnTest::TearDown();
  }
  std::array<int32_t, 3> Old{};
  int32_t Three = -1;
};

TEST_F(TrenchTest, UpkeepAndPurchasesFollowTheTriangularCosts) {
  struct TCase {
    int32_t Level, Pool, Level2, Pool2;
  };
  // 12 hits: keeping level L costs 12 x L(L+1)/2; buying level L+1 costs 12 x ((L+1)(L+2)/2 + 1).
  for (const TCase C : {TCase{0, 23, 0, 23}, TCase{0, 24, 1, 0}, TCase{1, 12 + 48, 2, 0}, TCase{1, 12 + 47, 1, 47},
                        TCase{2, 36 + 84, 3, 0}, TCase{3, 72 + 132, 4, 0}, TCase{2, 35, 1, 35}}) {
    SCOPED_TRACE(testing::Message() << C.Level << " " << C.Pool);
    Disband(North);
    TGroup* G = Army(North, 2, {Three});
    ASSERT_EQ(G->GetTotalHits(false), 12);
    G->Entrenchment = C.Level;
    TRegion* V = North->Regions.Fetch(2, true);
    V->SetEntrenchPts(C.Pool);
    ASSERT_TRUE(Host->UpdateEntrenchments());
    EXPECT_EQ(G->Entrenchment, C.Level2);
    EXPECT_EQ(V->EntrenchPts, C.Pool2);
  }
}

TEST_F(TrenchTest, SmallGroupsEmptyPoolsAndTheStructureLimitHoldLevels) {
  TGroup* Small = Army(North, 2, {Line});  // 8 hits: no copy
  Small->Entrenchment = 3;
  North->Regions.Fetch(2, true)->SetEntrenchPts(1000);
  TGroup* Broke = Army(North, 4, {Three});
  Broke->Entrenchment = 3;  // both pools at 0: nobody drawn
  Build(North, 6, forcestest::sdFort);
  TGroup* Inside = Army(North, 6, {Three});
  Inside->InCS = 1;
  Inside->Entrenchment = 1;
  North->Regions.Fetch(6, true)->SetEntrenchPtsStruct(10000);
  ASSERT_TRUE(Host->UpdateEntrenchments());
  EXPECT_EQ(Small->Entrenchment, 3);
  EXPECT_EQ(North->Regions.Fetch(2, true)->EntrenchPts, 1000);
  EXPECT_EQ(Broke->Entrenchment, 3);
  EXPECT_EQ(Inside->Entrenchment, 1);
  EXPECT_EQ(North->Regions.Fetch(6, true)->EntrenchPtsStruct, 10000 - 12);
}

TEST_F(TrenchTest, OffTheRuleChangesNothingAndWritesNoLine) {
  rulNewTrench = false;
  TGroup* G = Army(North, 2, {Three});
  North->Regions.Fetch(2, true)->SetEntrenchPts(1000);
  ASSERT_TRUE(Host->UpdateEntrenchments());
  EXPECT_EQ(G->Entrenchment, 0);
  EXPECT_EQ(Log->Count("UpdateEntrenchments"), 0);
}

// ---- yearly dismissal ------------------------------------------------------------------------------

TEST_F(CohesionTest, DismissalRunsOnceAYearWithTheUnsuppliedChance) {
  World->WorldTurnsPerYear = 12;
  North->SetAutoRaise(Line, 5, 50);
  struct TCase {
    int32_t Turn, Die;
    bool Dismissed;
  };
  // 50 % unsupplied: 62.5, truncated to 62.
  for (const TCase C : {TCase{11, 1, false}, TCase{12, 62, true}, TCase{24, 63, false}}) {
    SCOPED_TRACE(C.Turn);
    Disband(North);
    North->Events.Clear();
    World->TurnNumber = C.Turn;
    TGroup* G = Army(North, 2, {Line});
    G->Get(0)->Supplied = 0;
    qortest::TRandomScript S;
    S.Dice({C.Die});
    ASSERT_TRUE(Host->CheckAutoDismiss());
    EXPECT_EQ(Events(North, 59), C.Dismissed ? 1 : 0);
    EXPECT_EQ(North->Groups.Count(), C.Dismissed ? 0 : 1);
  }
}

// ---- OMB income ---------------------------------------------------------------------------------

class OMBTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    Old = {OMBHandling, rulEngagementPts, omwMerchantEngagementPtsCoeff};
    OMBHandling = 0;
    rulEngagementPts = 1;
    TModel* M = AddModel("Merchantman", 2, 3, 50);
    M->Evasion = 5;
    M->Attributes = "*CommerceShip* 10";
    Merchant = AddSingle(M);
    TModel* R = AddModel("Raider", 2, 3, 50);
    R->Evasion = 5;
    R->Patrol = 0;
    RaiderModel = R;
    Raider = AddSingle(R);
  }
  void TearDown() override {
    OMBHandling = Old[0];
    rulEngagementPts = Old[1];
    omwMerchantEngagementPtsCoeff = Old[2];
    TPreTurnTest::TearDown();
  }
  static int32_t AddSingle(TModel* M) {
    AddDef(M->Name, {{M->UID, 1}});
    return ListUnitDefs->Count() - 1;
  }
  std::array<int32_t, 3> Old{};
  int32_t Merchant = -1, Raider = -1;
  TModel* RaiderModel = nullptr;
};

TEST_F(OMBTest, MerchantsPayEngagementPointsScaledByTheHandlingAndRaidsCanTakeItAll) {
  North->NavalPlanList.Add(Sea, 1);
  Army(North, Sea, {Merchant, Merchant});  // 20 commerce ships, steps of 1: 5 merchants
  omwMerchantEngagementPtsCoeff = 100;
  struct TCase {
    int32_t Handling, EP;
  };
  for (const TCase C : {TCase{0, 5}, TCase{3, 2}}) {  // 50 % of 5 rounds to even: 2
    SCOPED_TRACE(C.Handling);
    OMBHandling = C.Handling;
    North->SetEP(0);
    North->Events.Clear();
    ASSERT_TRUE(Host->CheckOMBIncome());
    EXPECT_EQ(North->GetEP(), C.EP);
    // Both stocks at 0: every share is 0, no income message.
    EXPECT_EQ(North->GetMoney(), 0);
    EXPECT_EQ(Events(North, 128) + Events(North, 127), 0);
  }
  // An enemy raider taking more than the 20 ships leaves nothing: no points, no message.
  OMBHandling = 0;
  RaiderModel->Patrol = 10;
  Army(South, Sea, {Raider});
  North->SetEP(0);
  North->Events.Clear();
  ASSERT_TRUE(Host->CheckOMBIncome());
  EXPECT_EQ(North->GetEP(), 0);
  EXPECT_EQ(North->Events.Count(), 0);
}

TEST_F(OMBTest, RaidersWithoutPatrolGiveNoFeedbackAndNoFault) {
  // Every raider has patrol 0: the raids' total is 0 while the handling still takes a share.
  North->NavalPlanList.Add(Sea, 1);
  North->SetMoney(100);
  Army(North, Sea, {Merchant, Merchant});
  TGroup* R = Army(South, Sea, {Raider});
  ASSERT_EQ(R->Get(0)->Get(0)->Patrol(), 0);
  OMBHandling = 1;
  South->Events.Clear();
  ASSERT_TRUE(Host->CheckOMBIncome());
  EXPECT_EQ(South->Events.Count(), 0);
  EXPECT_EQ(Log->Count("Exception"), 0);
}

TEST_F(OMBTest, BadOMBListsAreReportedAndSkipped) {
  North->NavalPlanList.Add(2, 1);     // a land region
  North->NavalPlanList.Add(999, 1);   // off the map
  North->WatchedSeaRegions.Add(-3, 1);
  ClearLog();
  ASSERT_TRUE(Host->CheckOMBIncome());
  EXPECT_EQ(CountInLog("Land region in the"), 1);
  EXPECT_EQ(CountInLog("Region out of range in the"), 2);
}

// ---- trade ----------------------------------------------------------------------------------------

using qortest::TMerchandisesGame;

// One trade area (UID 10) of region 2, the capital region of both factions; merchandise 40 is
// traded (no asset), its entries made here.
class TradeTest : public TPreTurnTest {
protected:
  // 45 tradable merchandises of price 10, the asset ones first as the module's list maps them.
  std::unique_ptr<TMerchandises> MerchandisesOf45() {
    auto L = std::make_unique<TMerchandises>(P("nomerchandises"));
    for (int32_t U = 0; U < 45; ++U) {
      auto M = std::make_unique<TMerchandise>();
      M->UID = U;
      M->Price = 10;
      M->CanTrade = true;
      L->Add(std::move(M));
    }
    for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = T;  // the list's loading cleared them
    return L;
  }
  // The matching of the books under Seed with Game as the module's world, every purchase
  // weighed again at each draw (as "FullDebug" asks) or drawn from the kept sums.
  bool MatchBooks(TEcoWorld* Game, uint32_t Seed, bool Walk) {
    const bool OldDebug = FullDebug;
    FullDebug = Walk;
    RandSeed = Seed;
    Eco->GameSim = Game;
    const bool Ok = Host->CheckResourcesTransactions();
    Eco->GameSim = nullptr;
    FullDebug = OldDebug;
    return Ok;
  }
  // Books 1 to Books, each matched by Run walking and drawing from the sums: the same text
  // both ways, and more than 200 trades over all of them.
  template <class TRun>
  void ExpectTheSumsTradeAsTheWalk(uint32_t Books, TRun&& Run) {
    int32_t Trades = 0;
    for (uint32_t Book = 1; Book <= Books; ++Book) {
      const std::string Walked = Run(Book, true);
      ASSERT_EQ(Run(Book, false), Walked) << "book " << Book;
      Trades += North->Events.Count() + South->Events.Count();
    }
    EXPECT_GT(Trades, 200);
  }
  void SetUp() override {
    TPreTurnTest::SetUp();
    Old = {rulEconomyMode, rulCommerceMode, rulSocialMode};
    rulEconomyMode = rulCommerceMode = 2;
    Area = std::make_unique<TArea>();
    Area->UID = 10;
    Area->Name = "Area10";
    Eco = std::make_unique<TEcoModule>(nullptr);
    auto T = std::make_unique<TTradeAreaInfo>(Eco.get());
    T->Area = Area.get();
    T->AreaUID = 10;
    T->Name = "Area10";
    T->Regions.AddInt(2);
    GetRegionDefs()->Get(2)->TradeArea = T.get();
    Eco->Add(std::move(T));
    World->WorldEcoModule = Eco.get();
    North->CapitalRegion = South->CapitalRegion = 2;
  }
  void TearDown() override {
    GetRegionDefs()->Get(2)->TradeArea = nullptr;
    World->WorldEcoModule = nullptr;
    World->WorldMerchandises = nullptr;  // a test's own list
    Eco.reset();
    rulEconomyMode = Old[0];
    rulCommerceMode = Old[1];
    rulSocialMode = Old[2];
    TPreTurnTest::TearDown();
  }
  static void Entry(TFaction* F, TEcoResources& L, int32_t Amount, int32_t Price) {
    auto E = std::make_unique<TEcoResourceInfos>();
    E->MerchUID = Merch;
    E->Amount = Amount;
    E->AreaUID = 10;
    E->FactionUID = F->UID;
    E->Faction = F;
    E->Price = Price;
    L.Add(std::move(E));
  }
  // A sale of merchandise M by Seller with its production entry beside it, and a purchase of M
  // by Buyer (Relative: at a relative price).
  static void OfferPair(TFaction* Seller, TFaction* Buyer, int32_t M, int32_t Amount, int32_t Price, int32_t Asked,
                        int32_t Bid, bool Relative) {
    for (TEcoResources* L : {&Seller->SoldResources, &Seller->Production}) {
      Entry(Seller, *L, Amount, Price);
      L->Get(L->Count() - 1)->MerchUID = M;
    }
    Entry(Buyer, Buyer->BoughtResources, Asked, Bid);
    TEcoResourceInfos* B = Buyer->BoughtResources.Get(Buyer->BoughtResources.Count() - 1);
    B->MerchUID = M;
    B->Relative = Relative;
  }
  // Both factions without trade entries, production, stocks or events.
  void ClearBooks() {
    for (TFaction* F : {North, South}) {
      F->SoldResources.Clear();
      F->BoughtResources.Clear();
      F->Production.Clear();
      F->Resources.Clear();
      F->Events.Clear();
    }
  }
  // The faction's messages, each " (subtype other value2 value3 value4)": what the runs of a
  // book compare.
  static std::string MessagesText(const TFaction* F) {
    std::string Out;
    for (const auto& E : F->Events)
      Out += " (" + std::to_string(E->SubType) + " " + std::to_string(E->OtherFactionUID) + " " +
             std::to_string(E->Value2) + " " + std::to_string(E->Value3) + " " + std::to_string(E->Value4) + ")";
    return Out;
  }
  static constexpr int32_t Merch = 40;
  std::array<int32_t, 3> Old{};
  std::unique_ptr<TArea> Area;
  std::unique_ptr<TEcoModule> Eco;
};

TEST_F(TradeTest, ABatchNoBuyerCanAffordLosesItsEntryAndTheOtherSellerGoesOn) {
  // North offers 20 (entry A) and 25 (entry B) at 10; South wants 25 at 10 with 240 of capital:
  // B's batch of 25 costs 250, A's of 20 costs 200.
  Entry(North, North->SoldResources, 20, 10);
  Entry(North, North->SoldResources, 25, 10);
  Entry(North, North->Production, 45, 10);
  Entry(South, South->BoughtResources, 25, 10);
  South->SetCapitalStock(240);
  North->SetCapitalStock(0);
  qortest::TRandomScript S;
  S.Script({0});  // the sellers' bag holds B's 105 copies first (its list is read from the last)
  ASSERT_TRUE(Host->CheckResourcesTransactions());
  ASSERT_FALSE(S.Draws.empty());
  EXPECT_EQ(S.Draws.front().first, 105 + 104);
  EXPECT_EQ(South->GetCapitalStock(), 40);
  EXPECT_EQ(North->GetCapitalStock(), 200);
  EXPECT_EQ(South->Resources.GetValue(Merch), 20);
  EXPECT_EQ(Events(South, 164) + Events(South, 165), 1) << "one purchase";
}

TEST_F(TradeTest, EachDrawWeighsOnlyTheOffersOfTheFirstOpenOffersMerchandise) {
  // North's sales in list order: A (40: 10 at 10), B (41: 10 at 10), C (40: 10 at 5); South
  // buys 20 of 40 and 10 of 41. A comes first: the sellers' bag holds A and C only (weights
  // 25 + 2 and 100 + 2), never B; then B alone, then C alone.
  auto Add = [](TFaction* F, TEcoResources& L, int32_t M, int32_t Amount, int32_t Price) {
    Entry(F, L, Amount, Price);
    L.Get(L.Count() - 1)->MerchUID = M;
  };
  Add(North, North->SoldResources, 40, 10, 10);
  Add(North, North->SoldResources, 41, 10, 10);
  Add(North, North->SoldResources, 40, 10, 5);
  Add(North, North->Production, 40, 20, 5);
  Add(North, North->Production, 41, 10, 10);
  Add(South, South->BoughtResources, 40, 20, 10);
  Add(South, South->BoughtResources, 41, 10, 10);
  South->SetCapitalStock(1000);
  North->SetCapitalStock(0);
  qortest::TRandomScript S;
  S.Script({0, 0, 0, 0, 0, 0});  // A first, then B, then C; each time South's one entry
  ASSERT_TRUE(Host->CheckResourcesTransactions());
  ASSERT_EQ(S.Draws.size(), 6u);
  EXPECT_EQ(S.Draws[0].first, 27 + 102);
  EXPECT_EQ(S.Draws[2].first, 102);
  EXPECT_EQ(S.Draws[4].first, 102);
  EXPECT_EQ(South->Resources.GetValue(40), 20);
  EXPECT_EQ(South->Resources.GetValue(41), 10);
  EXPECT_EQ(South->GetCapitalStock(), 700);
  EXPECT_EQ(North->GetCapitalStock(), 300);
  EXPECT_EQ(Events(North, 164), 3) << "three sales";
}

// The book groups the offers by merchandise whatever their UIDs: scattered and out of order
// (numbered through a table while they stay within a few thousand, by a sort when one is far
// above), each merchandise's sales meet only its own purchases, with the sellers' and the
// buyers' drawn trees as with the walk. Random books: every batch bought is one sold (the same
// buyer, seller, merchandise and quantity), no seller sells more of a merchandise than it
// offers and no buyer gets more than it asks for.
TEST_F(TradeTest, ScatteredMerchandisesTradeOnlyWithTheirOwnOffers) {
  constexpr std::array<std::array<int32_t, 4>, 2> UIDSets{{{1200, 7, 41, 3}, {1000000, 7, 41, 40}}};
  std::map<int32_t, int32_t> Traded;  // by merchandise, over the books
  for (uint32_t Book = 1; Book <= 60; ++Book)
    for (const bool Walk : {false, true}) {
      const std::array<int32_t, 4>& UIDs = UIDSets[Book % 2];
      SCOPED_TRACE(testing::Message() << "book " << Book << (Walk ? " walked" : ""));
      std::mt19937 Rng(Book);
      auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
      // Offered and asked, by faction and merchandise.
      std::map<std::pair<int32_t, int32_t>, int32_t> Offered, Asked;
      ClearBooks();
      for (TFaction* F : {North, South}) F->SetCapitalStock(Pick(4) == 0 ? Pick(200) : 100000);
      for (int32_t I = 0, N = 4 + Pick(50); I < N; ++I) {
        TFaction* Seller = Pick(2) ? North : South;
        TFaction* Buyer = Pick(2) ? North : South;
        const int32_t M = UIDs[static_cast<size_t>(Pick(4))], Amount = 1 + Pick(40), Price = 1 + Pick(4);
        for (TEcoResources* L : {&Seller->SoldResources, &Seller->Production}) {
          Entry(Seller, *L, Amount, Price);
          L->Get(L->Count() - 1)->MerchUID = M;
        }
        Offered[{Seller->UID, M}] += Amount;
        const int32_t Ask = 1 + Pick(40);
        Entry(Buyer, Buyer->BoughtResources, Ask, Price + Pick(3));
        Buyer->BoughtResources.Get(Buyer->BoughtResources.Count() - 1)->MerchUID = M;
        Buyer->BoughtResources.Get(Buyer->BoughtResources.Count() - 1)->Relative = Pick(4) == 0;
        Asked[{Buyer->UID, M}] += Ask;
      }
      const bool OldDebug = FullDebug;
      FullDebug = Walk;
      RandSeed = Book * 104729u;
      const bool Ok = Host->CheckResourcesTransactions();
      FullDebug = OldDebug;
      ASSERT_TRUE(Ok);
      std::multiset<std::tuple<int32_t, int32_t, int32_t, int32_t>> Bought, Sold;  // buyer, seller, merchandise, batch
      std::map<std::pair<int32_t, int32_t>, int32_t> Got, Gave;
      for (TFaction* F : {North, South})
        for (const auto& E : F->Events) {
          if (E->SubType == 165) {
            Bought.insert({F->UID, E->OtherFactionUID, E->Value3, E->Value4});
            Got[{F->UID, E->Value3}] += E->Value4;
          } else if (E->SubType == 164) {
            Sold.insert({E->OtherFactionUID, F->UID, E->Value3, E->Value4});
            Gave[{F->UID, E->Value3}] += E->Value4;
            Traded[E->Value3] += E->Value4;
          }
        }
      EXPECT_EQ(Bought, Sold);
      for (const auto& [Key, Q] : Gave) EXPECT_LE(Q, Offered[Key]) << "seller " << Key.first << " of " << Key.second;
      for (const auto& [Key, Q] : Got) EXPECT_LE(Q, Asked[Key]) << "buyer " << Key.first << " of " << Key.second;
    }
  for (const auto& UIDs : UIDSets)
    for (const int32_t M : UIDs) EXPECT_GT(Traded[M], 0) << M;
}

TEST_F(TradeTest, SellersWeighByPriceSquaredAndTradeSkillRoundedToEven) {
  struct TCase {
    int32_t Modifier, Copies;
  };
  // Prices 5 and 10: weights 100 + 5 and Round(100 x 1/4) + 5 = 30; the seller's skill is its
  // trade percentage / 100 rounded halves to even: 149 -> 1, 150 -> 2, 250 -> 2.
  for (const TCase C : {TCase{49, 135}, TCase{50, 270}, TCase{150, 270}}) {
    SCOPED_TRACE(C.Modifier);
    North->SoldResources.Clear();
    North->Production.Clear();
    South->BoughtResources.Clear();
    North->Modifiers = {{80, C.Modifier}};
    Entry(North, North->SoldResources, 25, 10);
    Entry(North, North->SoldResources, 25, 5);
    Entry(North, North->Production, 50, 5);
    Entry(South, South->BoughtResources, 1, 10);
    South->SetCapitalStock(0);  // nobody can pay: no trade, only the sellers' draws
    qortest::TRandomScript S;
    ASSERT_TRUE(Host->CheckResourcesTransactions());
    ASSERT_FALSE(S.Draws.empty());
    EXPECT_EQ(S.Draws.front().first, C.Copies);
  }
}

// The capital stocks decide who may buy each batch; a faction's stock changes when it buys and
// when it sells, and the next batches go by the changed stock.
TEST_F(TradeTest, EachBatchGoesByTheStocksTheTransactionsBeforeItLeft) {
  auto Add = [](TFaction* F, TEcoResources& L, int32_t M, int32_t Amount) {
    Entry(F, L, Amount, 10);
    L.Get(L.Count() - 1)->MerchUID = M;
  };
  // North's sales Y, W (41) and X (40), its list read from the last; then South's Z (40).
  // North wants 10 of 40 with nothing to pay, South 20 of 41 with 150.
  Add(North, North->SoldResources, 41, 10);
  Add(North, North->SoldResources, 41, 10);
  Add(North, North->SoldResources, 40, 10);
  Add(South, South->SoldResources, 40, 10);
  Add(North, North->Production, 40, 10);
  Add(North, North->Production, 41, 20);
  Add(South, South->Production, 40, 10);
  Add(North, North->BoughtResources, 40, 10);
  Add(South, South->BoughtResources, 41, 20);
  North->SetCapitalStock(0);
  South->SetCapitalStock(150);
  qortest::TRandomScript S;
  S.Script({0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(Host->CheckResourcesTransactions());
  // X: North cannot pay, X waits. W: South buys for 100, North earns it. Y: South has 50 left,
  // Y waits. Z: North pays with what W earned.
  EXPECT_EQ(South->Resources.GetValue(41), 10);
  EXPECT_EQ(North->Resources.GetValue(40), 10);
  EXPECT_EQ(North->GetCapitalStock(), 0);
  EXPECT_EQ(South->GetCapitalStock(), 150);
  EXPECT_EQ(Events(North, 164), 1);
  EXPECT_EQ(Events(South, 164), 1);
}

// A buyer's weight depends on the seller (their relation, the seller's transport tax) and on
// the entry's relative price: South's two entries, one relative, weigh differently for North's
// sale and for its own.
TEST_F(TradeTest, BuyersWeighByTheSellerAndTheirEntrysRelativePrice) {
  North->SetTaxRate(5, 100);  // keeps the weights below the bag's 256 copies
  South->SetTaxRate(5, 100);
  Entry(North, North->SoldResources, 10, 10);
  Entry(South, South->SoldResources, 10, 10);
  Entry(North, North->Production, 10, 10);
  Entry(South, South->Production, 10, 10);
  Entry(South, South->BoughtResources, 10, 10);
  Entry(South, South->BoughtResources, 10, 10);
  South->BoughtResources.Get(0)->Relative = true;
  South->SetCapitalStock(10000);
  qortest::TRandomScript S;
  S.Script({0, 0, 0, 0});
  ASSERT_TRUE(Host->CheckResourcesTransactions());
  // Sellers, buyers for North's sale (the relative entry is drawn and filled); the same for
  // South's sale, with the plain entry left. A weight is 100 + 100 (commerce) - 100 (tax)
  // + the relation / 2 (-50 between them, none with itself), and 100 more when relative.
  ASSERT_EQ(S.Draws.size(), 4u);
  EXPECT_EQ(S.Draws[1].first, 175 + 75);
  EXPECT_EQ(S.Draws[3].first, 100);
  // Each batch is paid at its entry's price, the relative one marked up by a quarter (12.5
  // halves to 12): North sells 10 for 120, South to itself 10 for 100.
  std::vector<std::pair<int32_t, int32_t>> Sold;  // seller, money
  for (TFaction* F : {North, South})
    for (const auto& E : F->Events)
      if (E->SubType == 164) Sold.emplace_back(F->UID, E->Value2);
  EXPECT_EQ(Sold, (std::vector<std::pair<int32_t, int32_t>>{{North->UID, 120}, {South->UID, 100}}));
}

// The draws run on running sums of copies, except with "FullDebug", where every draw weighs
// each open offer again: both must trade alike. Random books of two merchandises with stocks
// from none to plenty (a buyer that cannot pay sends the buyers' draw back to the walk), with
// relative prices and many ties, buyers of their own commerce and ships, sellers of any trade
// skill, traded both ways from the same seed.
TEST_F(TradeTest, TheRunningSumDrawsTradeAsTheWalkDoes) {
  TMerchandisesGame Game(nullptr);
  auto Run = [&](uint32_t Book, bool Walk) {
    std::mt19937 Rng(Book);
    auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    ClearBooks();
    for (TFaction* F : {North, South}) F->SetCapitalStock(Pick(3) == 0 ? 100000 : Pick(300));
    // Buyers of their own commerce and ships, which each weighing reads; sellers of a trade
    // skill from -2 to 3, whose weights reach the bag's 256 copies and fall to none.
    for (TFaction* F : {North, South}) {
      F->FacMods.FillKind(81, Pick(60) - 30);
      Game.Ships[F] = Pick(3) * Pick(9);
    }
    North->Modifiers = {{80, Pick(12) * 50 - 300}};
    South->Modifiers = {{80, Pick(12) * 50 - 300}};
    // Relations of any value, unset now and then, between them and with themselves: the sums'
    // weighing reads them from the matrix's cells, the walk through each faction.
    auto Relation = [&] { return Pick(5) == 0 ? RelationUnset : Pick(201) - 100; };
    for (const auto& [A, B] : {std::pair{North, South}, std::pair{North, North}, std::pair{South, South}})
      EXPECT_TRUE(World->Relations.SetValueByKeys(Relation(), A->UID, B->UID));
    const int32_t Offers = 5 + Pick(60);
    for (int32_t I = 0; I < Offers; ++I) {
      TFaction* Seller = Pick(2) ? North : South;
      TFaction* Buyer = Pick(2) ? North : South;
      // Now and then a sale large enough that its quantity's weight is held to its price's.
      const int32_t M = Merch + Pick(2), Amount = Pick(6) == 0 ? 100 + Pick(300) : 1 + Pick(40), Price = 1 + Pick(4);
      Entry(Seller, Seller->SoldResources, Amount, Price);
      Seller->SoldResources.Get(Seller->SoldResources.Count() - 1)->MerchUID = M;
      Entry(Seller, Seller->Production, Amount, Price);
      Seller->Production.Get(Seller->Production.Count() - 1)->MerchUID = M;
      Entry(Buyer, Buyer->BoughtResources, 1 + Pick(40), Price + Pick(3));
      Buyer->BoughtResources.Get(Buyer->BoughtResources.Count() - 1)->MerchUID = M;
      Buyer->BoughtResources.Get(Buyer->BoughtResources.Count() - 1)->Relative = Pick(4) == 0;
    }
    const bool Ok = MatchBooks(&Game, Book * 7919u, Walk);
    std::string Out = std::to_string(Ok) + " seed " + std::to_string(RandSeed);
    for (TFaction* F : {North, South}) {
      Out += "\n" + F->Resources.Serialize() + " stock " + std::to_string(F->GetCapitalStock()) + " production " +
             F->Production.ToText();
      Out += MessagesText(F);
    }
    return Out;
  };
  ExpectTheSumsTradeAsTheWalk(60, Run);
}

// The buyers' weights, and the copies the buyers' trees take of them, are read once per area
// and kept for its matching: a second area of three regions, where each buyer counts its ships
// three times and so weighs more, trades the same merchandises between the same factions after
// the first. The running-sum draws trade there as the walk does, which weighs every purchase
// again at each draw.
TEST_F(TradeTest, TheKeptWeightsAreEachAreasOwn) {
  TMerchandisesGame Game(nullptr);
  TArea Second;
  Second.UID = 11;
  Second.Name = "Area11";
  auto T = std::make_unique<TTradeAreaInfo>(Eco.get());
  T->Area = &Second;
  T->AreaUID = 11;
  T->Name = "Area11";
  for (int32_t R : {3, 4, 5}) T->Regions.AddInt(R);
  Eco->Add(std::move(T));
  auto Run = [&](uint32_t Book, bool Walk) {
    std::mt19937 Rng(Book);
    auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    ClearBooks();
    for (TFaction* F : {North, South}) {
      F->SetCapitalStock(100000);
      F->FacMods.FillKind(81, Pick(60) - 30);
      Game.Ships[F] = 1 + Pick(16);
    }
    for (int32_t I = 0, N = 10 + Pick(50); I < N; ++I) {
      TFaction* Seller = Pick(2) ? North : South;
      TFaction* Buyer = Pick(2) ? North : South;
      const int32_t M = Merch + Pick(2), Price = 1 + Pick(4), AreaUID = Pick(2) ? 10 : 11;
      OfferPair(Seller, Buyer, M, 1 + Pick(40), Price, 1 + Pick(40), Price + Pick(3), Pick(4) == 0);
      for (TEcoResources* L : {&Seller->SoldResources, &Seller->Production, &Buyer->BoughtResources})
        L->Get(L->Count() - 1)->AreaUID = AreaUID;
    }
    const bool Ok = MatchBooks(&Game, Book * 7919u, Walk);
    std::string Out = std::to_string(Ok) + " seed " + std::to_string(RandSeed);
    for (TFaction* F : {North, South})
      Out += "\n" + F->Resources.Serialize() + " stock " + std::to_string(F->GetCapitalStock()) + MessagesText(F);
    return Out;
  };
  ExpectTheSumsTradeAsTheWalk(40, Run);
}

// A seller's production entry of a merchandise is found once per merchandise and area and
// kept until it runs out; with "FullDebug" the list is searched at each transaction. Random
// production lists with entries of another area and of merchandises beyond the list of 45
// ahead of the ones sold, several entries of one merchandise (each taken in turn as the one
// before runs out, the next searched in the list), entries without a sale, sales without an
// entry and fewer purchases than sales: both ways leave the same stocks and events.
TEST_F(TradeTest, ProductionEntriesAreTheFirstTheListsSearchFinds) {
  auto List45 = MerchandisesOf45();
  World->WorldMerchandises = List45.get();
  auto Run = [&](uint32_t Book, bool Search) {
    std::mt19937 Rng(Book);
    auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    ClearBooks();
    // The production left in the area goes to the stocks at the phase's end: the stocks show
    // what each area's entries kept.
    for (TFaction* F : {North, South}) {
      F->SetCapitalStock(100000);
      F->TradeAreaStates.SetValue(10, 2, false, false);
    }
    auto Produce = [&](TFaction* F, int32_t M, int32_t Amount, int32_t AreaUID) {
      Entry(F, F->Production, Amount, 5);
      F->Production.Get(F->Production.Count() - 1)->MerchUID = M;
      F->Production.Get(F->Production.Count() - 1)->AreaUID = AreaUID;
    };
    for (TFaction* F : {North, South})
      for (int32_t E = Pick(8); E-- > 0;) {
        const int32_t Kind = Pick(4);
        const int32_t M = Kind == 0 ? 45 + Pick(3) : Merch + Pick(3);
        Produce(F, M, 1 + Pick(30), Kind == 1 ? 11 : 10);
      }
    const int32_t Offers = 5 + Pick(40);
    for (int32_t I = 0; I < Offers; ++I) {
      TFaction* Seller = Pick(2) ? North : South;
      TFaction* Buyer = Pick(2) ? North : South;
      const int32_t M = Merch + Pick(3), Amount = 1 + Pick(60), Price = 1 + Pick(4);
      Entry(Seller, Seller->SoldResources, Amount, Price);
      Seller->SoldResources.Get(Seller->SoldResources.Count() - 1)->MerchUID = M;
      if (Pick(6) > 0) Produce(Seller, M, 1 + Pick(40), 10);
      // Fewer and smaller purchases than sales: most lists keep some of their production,
      // which shows the entries each transaction took from.
      if (Pick(2)) continue;
      Entry(Buyer, Buyer->BoughtResources, 1 + Pick(20), Price + Pick(3));
      Buyer->BoughtResources.Get(Buyer->BoughtResources.Count() - 1)->MerchUID = M;
    }
    const bool OldDebug = FullDebug;
    FullDebug = Search;
    RandSeed = Book * 104729u;
    const bool Ok = Host->CheckResourcesTransactions();
    FullDebug = OldDebug;
    std::string Out = std::to_string(Ok) + " seed " + std::to_string(RandSeed);
    for (TFaction* F : {North, South}) {
      Out += "\n" + F->Resources.Serialize() + " production " + F->Production.ToText() + MessagesText(F);
    }
    return Out;
  };
  int32_t Trades = 0;
  for (uint32_t Book = 1; Book <= 80; ++Book) {
    const std::string Searched = Run(Book, true);
    ASSERT_EQ(Run(Book, false), Searched) << "book " << Book;
    Trades += Events(North, 165) + Events(South, 165);
  }
  EXPECT_GT(Trades, 200);
}

// The matching keeps the capital stocks and the goods bought as integers while an area trades
// and writes them to the stock lists at the area's end; with "FullDebug" each change goes to
// the faction's list at once. Random books over four factions and four merchandises (two
// plain, the capital's own and inflation, which the faction keeps in its own way), stock
// lists with entries before and after the traded ones, some below 1 (inflation stays so, any
// other leaves), stocks from none to plenty (a capital spent to nothing leaves the list and
// comes back at its end), now and then a list holding a text that is not a plain number,
// transport taxes; then the markets, the fees and the taxes. Both ways leave the same lists,
// in the same order, and the same events. The books run without a merchandise list and with
// one of 45 merchandises (the keys 45 and above beyond it), under which the ledger finds an
// entry by its merchandise's place rather than by a walk of the list.
TEST_F(TradeTest, TheStocksKeptAsIntegersEndAsTheFactionsOwnChangesLeaveThem) {
  rulSocialMode = 2;
  std::vector<TFaction*> Traders = {North, South};
  for (int32_t UID : {9, 10}) {
    TFaction* F = AddRuleFaction(UID, "Trader " + std::to_string(UID));
    F->Owner = World->Factions.get();
    World->Relations.AddColumn(UID, RelationUnset);
    Traders.push_back(F);
  }
  for (TFaction* F : Traders) F->CapitalRegion = 2;
  const int32_t Capital = AssetMerchandiseUID[atCapital], Inflation = AssetMerchandiseUID[atInflation];
  const int32_t Merchs[] = {Merch, Merch + 1, Merch, Merch + 1, Capital, Inflation};
  int32_t Moved = 0;
  auto Run = [&](uint32_t Book, bool Direct) {
    std::mt19937 Rng(Book);
    auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    const int32_t Odd = Pick(3) == 0 ? Pick(4) : -1;  // the faction whose list holds a text "040"
    for (size_t K = 0; K < Traders.size(); ++K) {
      TFaction* F = Traders[K];
      F->SoldResources.Clear();
      F->BoughtResources.Clear();
      F->Production.Clear();
      F->Resources.Clear();
      F->Events.Clear();
      F->History.ClearSeries();
      F->SetTransportTax(Pick(2) * Pick(60));
      for (int32_t E = Pick(6); E-- > 0;) F->Resources.Add(20 + Pick(30), Pick(5) - 1);
      if (static_cast<int32_t>(K) == Odd) {
        F->Resources.Keys.Add(std::string("040"));
        F->Resources.IntValues.AddInt(7);
      }
      if (Pick(4) > 0) F->SetCapitalStock(Pick(3) == 0 ? 100000 : Pick(2) ? Pick(300) : 6 * Pick(20));
      for (int32_t E = Pick(3); E-- > 0;) F->Resources.Add(Merchs[Pick(6)], Pick(3) ? 1 + Pick(30) : -Pick(60));
      F->SetMoney(1000);
    }
    const int32_t Offers = 5 + Pick(60);
    for (int32_t I = 0; I < Offers; ++I) {
      TFaction* Seller = Traders[static_cast<size_t>(Pick(4))];
      TFaction* Buyer = Traders[static_cast<size_t>(Pick(4))];
      const int32_t M = Merchs[Pick(6)], Amount = 1 + Pick(40), Price = 1 + Pick(4);
      const int32_t Asked = 1 + Pick(40), Bid = Price + Pick(3);
      OfferPair(Seller, Buyer, M, Amount, Price, Asked, Bid, Pick(4) == 0);
    }
    // Now and then a buyer holds just what its first purchase's batch costs.
    for (TFaction* F : Traders)
      if (F->BoughtResources.Count() > 0 && Pick(2) == 0) {
        const TEcoResourceInfos* E = F->BoughtResources.Get(0);
        F->SetCapitalStock(E->GetPrice() * std::min(E->Amount, 25));
      }
    std::vector<int32_t> At;
    for (TFaction* F : Traders) At.push_back(F->Resources.IndexOfKey(Capital));
    const bool OldDebug = FullDebug;
    FullDebug = Direct;
    RandSeed = Book * 7919u;
    bool Ok = Host->CheckResourcesTransactions();
    for (size_t K = 0; K < Traders.size(); ++K)
      Moved += At[K] >= 0 && Traders[K]->Resources.IndexOfKey(Capital) != At[K] ? 1 : 0;
    Ok = Ok && Host->CheckNational_Colonial_Markets() && Host->CheckTransportFees() && Host->CheckOthersTaxes();
    FullDebug = OldDebug;
    std::string Out = std::to_string(Ok) + " seed " + std::to_string(RandSeed);
    for (TFaction* F : Traders) {
      Out += "\n" + F->Resources.Serialize() + " sold " + F->SoldResources.ToText() + " bought " +
             F->BoughtResources.ToText() + " production " + F->Production.ToText() + " history " +
             F->History.Serialize();
      Out += MessagesText(F);
    }
    return Out;
  };
  auto List45 = MerchandisesOf45();
  for (TMerchandises* List : {static_cast<TMerchandises*>(nullptr), List45.get()}) {
    World->WorldMerchandises = List;
    int32_t Trades = 0;
    Moved = 0;
    for (uint32_t Book = 1; Book <= 80; ++Book) {
      const std::string Direct = Run(Book, true);
      ASSERT_EQ(Run(Book, false), Direct) << "book " << Book << (List ? " with" : " without") << " a merchandise list";
      for (TFaction* F : Traders) Trades += Events(F, 165);
    }
    EXPECT_GT(Trades, 1500);
    EXPECT_GT(Moved, 40) << "capitals spent to nothing (dropped from the list, some coming back at its end)";
  }
}

// The trade phase keeps its lists' room from one run to the next: a run after others, with more
// or fewer traders (some factions sitting out the economy), entries and merchandises, gives what
// the same run gives on a thread of its own, where nothing was kept.
TEST_F(TradeTest, ARunAfterOthersIsTheRunOnItsOwn) {
  rulSocialMode = 2;
  std::vector<TFaction*> All = {North, South};
  for (int32_t UID : {9, 10, 11}) {
    TFaction* F = AddRuleFaction(UID, "Trader " + std::to_string(UID));
    F->Owner = World->Factions.get();
    World->Relations.AddColumn(UID, RelationUnset);
    All.push_back(F);
  }
  std::vector<int32_t> Kinds;
  for (TFaction* F : All) {
    F->CapitalRegion = 2;
    Kinds.push_back(F->GetFactionKind());
  }
  auto Run = [&](uint32_t Book) {
    const int32_t Capital = AssetMerchandiseUID[atCapital];
    std::mt19937 Rng(Book);
    auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    std::vector<TFaction*> Traders;
    for (TFaction* F : All) {
      F->SetFactionKind(Pick(3) == 0 ? 3 : 0);
      if (F->GetFactionKind() != 3) Traders.push_back(F);
      F->SoldResources.Clear();
      F->BoughtResources.Clear();
      F->Production.Clear();
      F->Resources.Clear();
      F->Events.Clear();
      F->SetTransportTax(Pick(2) * Pick(60));
      for (int32_t E = Pick(8); E-- > 0;) F->Resources.Add(Merch + Pick(6), 1 + Pick(50));
      F->SetCapitalStock(Pick(4) == 0 ? Pick(300) : 100000);
    }
    const int32_t Offers = Traders.empty() ? 0 : Pick(2) ? 1 + Pick(8) : 20 + Pick(80);
    for (int32_t I = 0; I < Offers; ++I) {
      TFaction* Seller = Traders[static_cast<size_t>(Pick(static_cast<int32_t>(Traders.size())))];
      TFaction* Buyer = Traders[static_cast<size_t>(Pick(static_cast<int32_t>(Traders.size())))];
      const int32_t M = Pick(8) == 0 ? Capital : Merch + Pick(6), Amount = 1 + Pick(40), Price = 1 + Pick(4);
      const int32_t Asked = 1 + Pick(40), Bid = Price + Pick(3);
      OfferPair(Seller, Buyer, M, Amount, Price, Asked, Bid, Pick(4) == 0);
    }
    RandSeed = Book * 7919u;
    std::string Out = std::to_string(Host->CheckResourcesTransactions()) + " seed " + std::to_string(RandSeed);
    for (TFaction* F : All) {
      Out += "\n" + F->Resources.Serialize() + " sold " + F->SoldResources.ToText() + " bought " +
             F->BoughtResources.ToText() + " production " + F->Production.ToText();
      Out += MessagesText(F);
    }
    return Out;
  };
  auto List45 = MerchandisesOf45();
  int32_t Trades = 0;
  for (uint32_t Book = 1; Book <= 60; ++Book) {
    World->WorldMerchandises = Book % 3 == 0 ? nullptr : List45.get();
    const std::string After = Run(Book);
    for (TFaction* F : All) Trades += Events(F, 165);
    std::string Alone;
    std::thread([&] { Alone = Run(Book); }).join();
    ASSERT_EQ(After, Alone) << "book " << Book;
  }
  EXPECT_GT(Trades, 500);
  for (size_t K = 0; K < All.size(); ++K) All[K]->SetFactionKind(Kinds[K]);
}

// The trade phase moves the price coefficients over its copies of the entries held side by
// side: random areas' demand and supply (merchandises repeated, beyond the list, amounts of 0
// and below), one side or both empty, move them as the module's method does over the same
// entries in lists, call after call.
TEST_F(TradeTest, CoefficientsMovedOverTheCopiesAreTheListsOwn) {
  auto Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
  for (int32_t U = 0; U < 12; ++U) {
    auto M = std::make_unique<TMerchandise>();
    M->UID = U;
    M->Name = "M" + std::to_string(U);
    Merchs->Add(std::move(M));
  }
  TMerchandisesGame Game(Merchs.get());
  TEcoModule ByList(&Game), ByCopies(&Game);
  std::mt19937 Rng(23);
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  std::set<std::string> Seen;
  for (int32_t Round = 0; Round < 200; ++Round) {
    if (Round % 25 == 0) {
      ByList.ResetPriceCoeffs();
      ByCopies.ResetPriceCoeffs();
    }
    TEcoResources Lists[2];
    std::vector<TEcoResourceInfos> Copies[2];
    for (int32_t Side = 0; Side < 2; ++Side)
      for (int32_t I = Pick(4) == 0 ? 0 : Pick(30); I-- > 0;) {
        Entry(North, Lists[Side], Pick(6) == 0 ? -Pick(5) : Pick(120), 5);
        TEcoResourceInfos* E = Lists[Side].Get(Lists[Side].Count() - 1);
        E->MerchUID = Pick(10) == 0 ? 12 + Pick(3) : Pick(12);
        E->Area = Pick(2) ? Area.get() : nullptr;
        Copies[Side].emplace_back().Assign(*E);
      }
    ByList.AlterPriceCoeffs(Lists[0], Lists[1]);
    AlterPriceCoeffs(ByCopies, Copies[0], Copies[1]);
    ASSERT_EQ(ByCopies.PriceCoeffs.Serialize(), ByList.PriceCoeffs.Serialize()) << "round " << Round;
    Seen.insert(ByList.PriceCoeffs.Serialize());
  }
  EXPECT_GT(Seen.size(), 100u);
}

// The sold and bought lists take each merchandise's market price from one pass over the
// market's list instead of a search by text per merchandise: the first entry whose key is the
// merchandise's plain decimal text counts, else the merchandise's own price, else 0. Random
// price lists with repeated keys, keys beyond the merchandises and texts that are not plain
// numbers ("05", "+7", "007"), against the search; the lists of two factions refreshed through
// each one's table or through one table for both.
TEST_F(TradeTest, RefreshedPricesAreTheMarketsAsASearchOfItsListFindsThem) {
  auto Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
  for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = T;  // the list's loading cleared them
  for (int32_t U = 0; U < 45; ++U) {
    auto M = std::make_unique<TMerchandise>();
    M->UID = U;
    M->Price = 100 + U;
    Merchs->Add(std::move(M));
  }
  World->WorldMerchandises = Merchs.get();
  std::mt19937 Rng(5);
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  int32_t Listed = 0, Own = 0;
  for (int32_t Round = 0; Round < 40; ++Round) {
    Eco->Prices.Clear();
    for (int32_t I = Pick(60); I-- > 0;) {
      if (Pick(8) == 0) {
        Eco->Prices.Keys.Add(std::string(Pick(2) ? "+" : "0") + std::to_string(Pick(45)));
        Eco->Prices.IntValues.AddInt(Pick(50));
      } else {
        Eco->Prices.Add(Pick(10) == 0 ? 45 + Pick(5) : Pick(45), Pick(50));
      }
    }
    for (TFaction* F : {North, South})
      for (TEcoResources* L : {&F->SoldResources, &F->BoughtResources}) {
        L->Clear();
        for (int32_t I = Pick(30); I-- > 0;) {
          Entry(F, *L, 1 + Pick(9), 1);
          L->Get(L->Count() - 1)->MerchUID = Pick(10) == 0 ? Pick(50) - 2 : Pick(45);
        }
      }
    // Each faction's own table, or one for both as the trade phase reads them.
    if (Round % 2 == 0) {
      North->UpdateBoughtSoldLists(false, true, false);
      South->UpdateBoughtSoldLists(false, true, false);
    } else {
      TMarketPrices Shared;
      for (TFaction* F : {North, South}) UpdateBoughtSoldLists(*F, false, true, false, Shared);
    }
    for (TEcoResources* L : {&North->SoldResources, &North->BoughtResources, &South->SoldResources,
                             &South->BoughtResources})
      for (const auto& E : *L) {
        int32_t V = 0;
        const bool InList = Eco->Prices.TryGetValue(E->MerchUID, V);
        if (!InList) V = E->MerchUID >= 0 && E->MerchUID < 45 ? 100 + E->MerchUID : 0;
        ASSERT_EQ(E->Price, V) << "round " << Round << " merchandise " << E->MerchUID;
        ++(InList ? Listed : Own);
      }
  }
  EXPECT_GT(Listed, 200);
  EXPECT_GT(Own, 100);
  World->WorldMerchandises = nullptr;
}

// The trade phase refreshes every faction's sold and bought lists at the prices its
// coefficients leave: demand far above supply raises one merchandise's price, supply far above
// demand lowers another's, and the lists of seller and buyer both read the new prices.
TEST_F(TradeTest, ListsAreRefreshedAtThePricesTheCoefficientsLeave) {
  auto Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
  for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = T;  // the list's loading cleared them
  for (int32_t U = 0; U < Merch + 2; ++U) {
    auto M = std::make_unique<TMerchandise>();
    M->UID = U;
    M->Price = 20;
    Merchs->Add(std::move(M));
  }
  World->WorldMerchandises = Merchs.get();
  TMerchandisesGame Game(Merchs.get());
  Eco->GameSim = &Game;
  ClearBooks();
  for (const auto& [M, Offered, Asked] : {std::tuple{Merch, 5, 100}, std::tuple{Merch + 1, 100, 5}}) {
    for (TEcoResources* L : {&North->SoldResources, &North->Production}) {
      Entry(North, *L, Offered, 20);
      L->Get(L->Count() - 1)->MerchUID = M;
    }
    Entry(South, South->BoughtResources, Asked, 20);
    South->BoughtResources.Get(South->BoughtResources.Count() - 1)->MerchUID = M;
  }
  for (TFaction* F : {North, South}) F->SetCapitalStock(100000);
  const bool Ok = Host->CheckResourcesTransactions();
  Eco->GameSim = nullptr;
  ASSERT_TRUE(Ok);
  EXPECT_GT(Eco->GetPrice(Merch), 20);
  EXPECT_LT(Eco->GetPrice(Merch + 1), 20);
  int32_t Read = 0;
  for (TFaction* F : {North, South})
    for (TEcoResources* L : {&F->SoldResources, &F->BoughtResources})
      for (const auto& E : *L) {
        EXPECT_EQ(E->Price, Eco->GetPrice(E->MerchUID)) << F->UID << " merchandise " << E->MerchUID;
        ++Read;
      }
  EXPECT_EQ(Read, 4);
  World->WorldMerchandises = nullptr;
}

// The sold list trimmed to what the faction can offer in the area (its production there, and
// in its capital's area its stock too), each merchandise's production and stock read once:
// random lists against the trim read entry by entry, in the capital's area and another, with
// merchandises of the list and beyond it.
TEST_F(TradeTest, SoldEntriesAreTrimmedAsReadEntryByEntry) {
  auto Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
  for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = T;  // the list's loading cleared them
  for (int32_t U = 0; U < Merch + 3; ++U) {  // Merch + 3 and + 4 beyond it
    auto M = std::make_unique<TMerchandise>();
    M->UID = U;
    Merchs->Add(std::move(M));
  }
  World->WorldMerchandises = Merchs.get();
  std::mt19937 Rng(9);
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  int32_t Trimmed = 0, Dropped = 0;
  for (int32_t Round = 0; Round < 60; ++Round) {
    const int32_t AreaUID = Pick(2) ? 10 : 11;  // 10 is the capital's area
    North->SoldResources.Clear();
    North->Production.Clear();
    North->Resources.Clear();
    for (int32_t I = Pick(12); I-- > 0;) {
      Entry(North, North->Production, Pick(30), 1);
      North->Production.Get(North->Production.Count() - 1)->MerchUID = Merch + Pick(4);
      North->Production.Get(North->Production.Count() - 1)->AreaUID = Pick(3) ? AreaUID : 21 - AreaUID;
    }
    for (int32_t I = Pick(5); I-- > 0;) North->Resources.Add(Merch + Pick(5), Pick(20));
    // Now and then a key of a merchandise written in another form, which a search by the
    // merchandise does not find.
    if (Pick(3) == 0) {
      North->Resources.Keys.Add((Pick(2) ? "0" : "+") + std::to_string(Merch + Pick(5)));
      North->Resources.IntValues.AddInt(1 + Pick(20));
    }
    for (int32_t I = Pick(20); I-- > 0;) {
      Entry(North, North->SoldResources, Pick(60), 1);
      North->SoldResources.Get(North->SoldResources.Count() - 1)->MerchUID = Merch + Pick(5);
      North->SoldResources.Get(North->SoldResources.Count() - 1)->AreaUID = Pick(4) ? AreaUID : 21 - AreaUID;
    }
    // The trim read entry by entry, on copies, last entry first.
    std::vector<std::pair<int32_t, int32_t>> Kept;  // merchandise and amount, in list order
    for (int32_t I = North->SoldResources.Count() - 1; I >= 0; --I) {
      const TEcoResourceInfos* E = North->SoldResources.Get(I);
      if (E->AreaUID != AreaUID) {
        Kept.insert(Kept.begin(), {E->MerchUID, -E->Amount});  // another area's, untouched
        continue;
      }
      const int32_t Cap = North->GetProducedQty(E->MerchUID, AreaUID) +
                          (AreaUID == 10 ? North->Resources.GetValue(E->MerchUID) : 0);
      const int32_t A = std::min(E->Amount, Cap);
      if (A > 0) Kept.insert(Kept.begin(), {E->MerchUID, A});
      Trimmed += A > 0 && A < E->Amount ? 1 : 0;
      Dropped += A > 0 ? 0 : 1;
    }
    TEcoResourceRefs Refs;
    North->GetSoldResList(Refs, AreaUID, true, true, false);
    ASSERT_EQ(North->SoldResources.Count(), static_cast<int32_t>(Kept.size())) << "round " << Round;
    for (int32_t I = 0; I < North->SoldResources.Count(); ++I) {
      const TEcoResourceInfos* E = North->SoldResources.Get(I);
      const bool Here = E->AreaUID == AreaUID;
      EXPECT_EQ(E->MerchUID, Kept[static_cast<size_t>(I)].first) << "round " << Round << " entry " << I;
      EXPECT_EQ(Here ? E->Amount : -E->Amount, Kept[static_cast<size_t>(I)].second) << "round " << Round << " entry " << I;
    }
    size_t Here = 0;
    for (const auto& E : North->SoldResources) Here += E->AreaUID == AreaUID ? 1 : 0;
    ASSERT_EQ(Refs.size(), Here);
  }
  EXPECT_GT(Trimmed, 30);
  EXPECT_GT(Dropped, 30);
  World->WorldMerchandises = nullptr;
}

TEST_F(TradeTest, BadEntriesAreReportedAndSkipped) {
  Entry(South, South->BoughtResources, -5, 10);  // a negative offer
  Entry(South, South->BoughtResources, 5, 0);    // a price of 0
  auto E = std::make_unique<TEcoResourceInfos>();
  E->MerchUID = -7;  // no merchandise
  E->Amount = 5;
  E->AreaUID = 10;
  E->Price = 3;
  South->BoughtResources.Add(std::move(E));
  Entry(North, North->SoldResources, 10, 10);
  Entry(North, North->Production, 10, 10);
  South->SetCapitalStock(1000);
  ClearLog();
  ASSERT_TRUE(Host->CheckResourcesTransactions());
  EXPECT_EQ(CountInLog("Erroneous logic while fetching a resource to buy"), 1);
  EXPECT_EQ(CountInLog("Price of 0 or less"), 1);
  EXPECT_EQ(CountInLog("Unknown merchandise"), 1);
  EXPECT_EQ(South->GetCapitalStock(), 1000);
}

}  // namespace
