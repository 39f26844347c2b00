// The purchases of the game-actor phase at the costs the faction really pays: replacements
// bought up to what is missing, rail points while the money lasts, loyalty programmes by level
// and loyalty, and economic programmes whose gains follow their chances.
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UGameEvent.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/host/game_actors_fixture.h"
#include "tests/support/DefBuilders.h"

namespace hosttest {
namespace {

class ActorPurchases : public GameActors {
protected:
  // A definition of Count elements of a model of North's nation (family 23) costing Money.
  static int32_t NativeDef(const std::string& Name, int32_t Count, int32_t Money, int32_t SubType = 3) {
    TModel* M = qortest::AddModel(Name, 0, 4, 50);
    M->SubType = SubType;
    M->Family = 23;
    M->NationTag = "NOR";
    M->Cost[astMoney] = Money;
    qortest::AddDef(Name, {{M->UID, Count}});
    return ListUnitDefs->Count() - 1;
  }
};

TEST_F(ActorPurchases, ReplacementsAreBoughtUpToWhatIsMissingAtTheirCost) {
  NorthDef()->NativeTag = "NOR";
  const int32_t Def = NativeDef("Fusiliers", 2, 100);
  // Four units of two elements: the needs are 8.
  Army(North, 1, {Def, Def, Def, Def});
  struct TCase {
    int32_t Money, Wanted, Available;
    int32_t Bought, Left;  // Left: the request's count after the turn, 0 when it is gone
  };
  for (const TCase& C : {TCase{100000, 5, 6, 2, 3},  // two are missing: bought, three wait
                         TCase{150, 5, 6, 1, 0},     // one affordable: bought, the request goes
                         TCase{100000, 5, 8, 0, 0},  // nothing missing: cancelled unpaid
                         TCase{100000, 1, 0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << "money " << C.Money << " wanted " << C.Wanted << " available " << C.Available);
    North->ActorRequests.Clear();
    North->SetMoney(C.Money);
    North->SetRemplNumber("NOR", 23, true, C.Available);
    Ask(North, 5100, C.Wanted, 0, "NOR", "23");
    ASSERT_TRUE(Run());
    EXPECT_EQ(North->GetRemplNumber("NOR", 23, false), 8);
    EXPECT_EQ(North->GetRemplNumber("NOR", 23, true), C.Available + C.Bought);
    EXPECT_EQ(North->GetMoney(), C.Money - 100 * C.Bought);
    TComplexActor Left;
    North->GetComplexActor(5100, "NOR", "23", Left);
    EXPECT_EQ(Left.Count, C.Left);
    EXPECT_EQ(North->ActorRequests.Count(), C.Left > 0 ? 1 : 0);
  }
}

TEST_F(ActorPurchases, RailPointsAreBoughtWhileTheMoneyLastsAndTheRestIsDropped) {
  const int32_t Rail = NativeDef("Railway crews", 1, 400);
  const int32_t Wagons = NativeDef("Wagons", 1, 0, 5);
  North->SetTransportAssetsUnitDef(Rail, Rail, Wagons);
  North->SetMoney(1000);
  North->ChangeSimpleActorRequest(5015, 4);
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetRail(), 20) << "two of the four purchases are affordable";
  EXPECT_EQ(North->GetMoney(), 200);
  EXPECT_EQ(North->ActorRequests.Count(), 0);
}

TEST_F(ActorPurchases, LoyaltyProgrammesMoveLoyaltyByTheirLevelAndPayVPEveryTurn) {
  rulSimpleLoyalty = false;  // the settings are reset after every test
  World->LoyaltyRule = true;
  Build(North, 1, forcestest::sdCity, 1);
  Control(North, 1, 100);
  World->RegionCmns->Get(1)->VP = 4;
  struct TCase {
    int32_t Level, Loyalty, Pending, VPPaid;
  };
  for (const TCase& C : {TCase{1, 50, 50, 4}, TCase{2, 71, 69, 8}, TCase{1, 71, 71, 4}, TCase{2, 29, 31, 8},
                         TCase{1, 14, 15, 4}, TCase{1, 86, 85, 4}, TCase{2, 70, 70, 8}}) {
    SCOPED_TRACE(testing::Message() << "level " << C.Level << " loyalty " << C.Loyalty);
    North->ActorRequests.Clear();
    North->SetVP(100);
    TRegion* V = North->Regions.Fetch(1, true);
    V->Loyalty = V->PendingLoyalty = C.Loyalty;
    Ask(North, 5101, C.Level, 0, "0");
    ASSERT_TRUE(Run());
    EXPECT_EQ(V->PendingLoyalty, C.Pending);
    EXPECT_EQ(V->Loyalty, C.Loyalty) << "the change waits for the end of the turn";
    EXPECT_EQ(North->GetVP(), 100 - C.VPPaid);
    EXPECT_EQ(Request(North, 5101, "0").Count, C.Level) << "the programme stays";
  }
}

TEST_F(ActorPurchases, EconomicsGainsFollowTheirChancesOncePerCity) {
  Build(North, 1, forcestest::sdCity, 8);
  Build(North, 2, forcestest::sdCity, 2);
  Control(North, 1, 100);
  Control(North, 2, 100);
  // Five stock steps of supply: the factor 77 %.
  World->RegionCmns->Get(1)->SupplyStock = 2500;
  TRegionCmn& A = *World->RegionCmns->Get(1);
  TRegionCmn& B = *World->RegionCmns->Get(2);
  const int32_t Before[] = {A.SupplyProd, A.AmmoProd, A.WSUProd, B.SupplyProd, B.AmmoProd, B.WSUProd};
  // Level 3: seven draws over two cities; each city counts once.
  PickLog.Answers = {1, 2, 1, 2, 1, 2, 1};
  qortest::TRandomScript Dice;
  // City of level 8: supply chance round(24 x 77 / 100) = 18, ammo 16, war supply 6 (1,000
  // war supply: seven steps).
  // City of level 2: supply at its floor 15, ammo at its floor 10, war supply at its floor 5.
  Dice.Dice({18, 1, 16, 5, 7, /**/ 16, 10, 1, 5, 3});
  Ask(North, 5102, 3, 0, "0");
  ASSERT_TRUE(Run());
  EXPECT_EQ(PickLog.Words.size(), 7u);
  // Ten city levels at level 3: money 33 and war supply 45, each to the power 0.8.
  EXPECT_EQ(North->GetMoney(), 100000 - 16);
  EXPECT_EQ(North->GetWSU(), 1000 - 21);
  EXPECT_EQ(A.SupplyProd - Before[0], 25);
  EXPECT_EQ(A.AmmoProd - Before[1], 6);
  EXPECT_EQ(A.WSUProd - Before[2], 0);
  EXPECT_EQ(B.SupplyProd - Before[3], 0);
  EXPECT_EQ(B.AmmoProd - Before[4], 10);
  EXPECT_EQ(B.WSUProd - Before[5], 4);
  EXPECT_EQ(Events(North, 113), 1) << "supply and ammunition";
  EXPECT_EQ(Events(North, 115), 1) << "ammunition and war supply";
  // The rolls that decided it: three chance rolls a city, and each success's size.
  std::vector<int32_t> Sizes;
  for (const auto& [N, Answer] : Dice.Draws) Sizes.push_back(N);
  EXPECT_EQ(Sizes, (std::vector<int32_t>{100, 12, 100, 5, 100, 100, 100, 5, 100, 3}));
  EXPECT_EQ(Request(North, 5102, "0").Count, 3) << "the programme stays";

  // One roll above the chance gives nothing: 19 against 18.
  PickLog.Answers = {1};
  Dice.Dice({19, 17, 7});
  const int32_t Supply = A.SupplyProd, Ammo = A.AmmoProd;
  North->ActorRequests.Clear();
  Ask(North, 5102, 1, 0, "0");
  ASSERT_TRUE(Run());
  EXPECT_EQ(A.SupplyProd, Supply);
  EXPECT_EQ(A.AmmoProd, Ammo);
  EXPECT_EQ(Events(North, 113) + Events(North, 115), 2) << "no new message";
}

TEST_F(ActorPurchases, AnEconomicsProgrammeWithNoCityToDrawIsCancelledUnpaid) {
  Build(North, 1, forcestest::sdCity, 2);
  Control(North, 1, 100);
  PickLog.Answers = {-1};
  Ask(North, 5102, 2, 0, "0");
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetMoney(), 100000) << "cancelled before paying";
  EXPECT_EQ(North->GetWSU(), 1000);
  EXPECT_EQ(North->ActorRequests.Count(), 0);
}

}  // namespace
}  // namespace hosttest
