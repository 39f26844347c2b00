// The host's income phases and its command and garrison phases: region assets and intrinsic
// production, automatic garrisons, allied stacks taken under command, the GHQ stack bonus and
// the political cost of appointments.
#include <gtest/gtest.h>

#include <cmath>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UMerchandise.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/host/preturn_fixture.h"

namespace {

using namespace hosttest;

// ---- income -------------------------------------------------------------------------------------

class IncomeTest : public TPreTurnTest {
protected:
  // Fills the list with merchandises 0 to mGrain, each at the position of its UID. Asset T is then
  // held by merchandise T, which lets a test read an asset and its merchandise by one number.
  void SetUp() override {
    TPreTurnTest::SetUp();
    Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
    for (int32_t I = 0; I <= mGrain; ++I) {
      auto M = std::make_unique<TMerchandise>();
      M->UID = I;
      M->Name = "M" + std::to_string(I);
      Merchs->Add(std::move(M));
    }
    // A new merchandise list forgets which merchandise holds each asset: given again.
    for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = T;
    World->WorldMerchandises = Merchs.get();
  }
  void TearDown() override {
    // The world's plain pointer goes first, then the list it points to, and only then the base
    // fixture, so that nothing is left pointing to a freed list.
    World->WorldMerchandises = nullptr;
    Merchs.reset();
    TPreTurnTest::TearDown();
  }
  // A city of North producing in region 2, North owning the region.
  TRegion* ProducingRegion() {
    Build(North, 2, forcestest::sdCity, 3, "Mill Town");
    Control(North, 2, 100);
    TRegion* V = North->Regions.Fetch(2, false);
    V->Loyalty = 100;
    TRegionCmn* C = World->RegionCmns->Fetch(2);
    C->Owner = North;
    C->MoneyProd = 40;
    C->WSUProd = 10;
    C->ConsProd = 6;
    return V;
  }
  // Lies above the UIDs 0 to AssetTagCount - 1 that hold assets, so producing it changes no money,
  // war supply or other asset of the faction.
  static constexpr int32_t mGrain = AssetTagCount + 1;
  std::unique_ptr<TMerchandises> Merchs;
};

TEST_F(IncomeTest, UnderModeOneTheStructuresCreditMoneyWarSupplyAndConscripts) {
  TRegion* V = ProducingRegion();
  TAssetVector A{};
  // The expected gains are asked of the region itself, so the test checks how the phase credits
  // them and not the production formula. The checks for more than 0 keep it from passing on a
  // region that makes nothing.
  V->GetAssetsProduction(A);
  ASSERT_GT(A[astMoney], 0);
  ASSERT_GT(A[astWSU], 0);
  North->SetMoney(5);
  North->SetWSU(5);
  North->SetConscript(5);
  const int32_t VP = North->GetVP();
  // Outside mode 1 the phase still returns true, but it credits nothing and does not even write
  // its starting line.
  for (int32_t Mode : {0, 2}) {
    rulEconomyMode = Mode;
    ASSERT_TRUE(Host->CheckExternalAssetsGeneration());
    EXPECT_EQ(North->GetMoney(), 5);
  }
  EXPECT_EQ(Log->Count("CheckExternalAssetsGeneration"), 0);
  rulEconomyMode = 1;
  ASSERT_TRUE(Host->CheckExternalAssetsGeneration());
  EXPECT_EQ(North->GetMoney(), 5 + A[astMoney]);
  EXPECT_EQ(North->GetWSU(), 5 + A[astWSU]);
  EXPECT_EQ(North->GetConscript(), 5 + A[astConscript]);
  EXPECT_EQ(North->GetVP(), VP);  // the other entries are not credited here
  EXPECT_EQ(Log->Count("Starting CheckExternalAssetsGeneration"), 1);
}

TEST_F(IncomeTest, IntrinsicProductionUnderModeTwoWithBaseFiveWithoutCapital) {
  Merchs->Get(mGrain)->IntrinsicProdCoeff = 200;
  struct TCase {
    int32_t Coeff, Modifier, Gain;
  };
  // Round(5 x 200 / 100 x m / 100) with m the modifier plus the coefficient: m 30 gives 3;
  // m 0 nothing; m -30 takes 3 away.
  for (const TCase C : {TCase{30, 0, 3}, TCase{40, -40, 0}, TCase{10, -40, -3}}) {
    SCOPED_TRACE(C.Coeff);
    // The coefficients and the stock are set back for each case, since a change or a gain left
    // from the case before would falsify the sum.
    North->IntrinsicProdCoeffs.Clear();
    North->ChangeIntrinsicProdCoeff(mGrain, C.Coeff);
    North->Modifiers[198] = C.Modifier;
    North->SetResource(mGrain, 10);
    // Mode 1 runs first and must leave the 10 alone, so the same state can serve the run under
    // mode 2. The third case then ends at 10 - 3 = 7.
    rulEconomyMode = 1;
    ASSERT_TRUE(Host->CheckIntrinsicProduction());
    EXPECT_EQ(North->GetResource(mGrain), 10);
    rulEconomyMode = 2;
    ASSERT_TRUE(Host->CheckIntrinsicProduction());
    EXPECT_EQ(North->GetResource(mGrain), 10 + C.Gain);
  }
}

// ---- garrisons ------------------------------------------------------------------------------------

class GarrisonTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    rulAutoGarrison = true;
    rulSupply = 2;
    // The highest level also sets the size a fort needs to count: 20 div 3 = 6, which is why the
    // fort of level 5 further down is too small.
    stcCityMaxLevel = 20;
    Militia = AddTroopDef("Militia", 3, 1);
    LineModel = Models->Get(ListUnitDefs->Get(Militia)->ModelTypes.Keys.GetInt(0));
    // The tag must be the one Pool() uses, because replacements are kept by nation and model
    // family.
    LineModel->NationTag = "NOR";
  }
  // Leaves exactly N replacements of the militia's family: the pools are emptied first, so calls
  // do not add up, and with 0 no pool exists at all.
  void Pool(int32_t N) {
    North->ReplacementPools.clear();
    if (N > 0) North->ChangeRemplNumber("NOR", LineModel->Family, true, N);
  }
  // A held region 2 with a North army standing in it.
  void Held() {
    Control(North, 2, 80);
    Army(North, 2, {Line});
  }
  // Finds North's first stack whose first unit has FixType 999, the mark of a permanent garrison
  // here, and gives null when there is none. Stacks without a unit are skipped.
  TGroup* Garrison() const {
    for (int32_t I = 0; I < North->Groups.Count(); ++I)
      if (North->Groups.Get(I)->Get(0) && North->Groups.Get(I)->Get(0)->FixType == 999) return North->Groups.Get(I);
    return nullptr;
  }
  int32_t Militia = -1;
  TModel* LineModel = nullptr;
};

TEST_F(GarrisonTest, AHeldCityGetsAPermanentGarrisonFromTheReplacements) {
  Build(North, 2, forcestest::sdCity, 8, "Harbour Town");
  Held();
  North->AddGarrisonInfo(0, -1, 20, Militia);
  Pool(5);
  qortest::TRandomScript S;
  S.Script({0});  // the one candidate region
  S.Dice({100});  // 100 <= 5 x 20
  ASSERT_TRUE(Host->CheckAutoGarrisons());
  TGroup* G = Garrison();
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->InCS, 1);
  EXPECT_EQ(G->Get(0)->UnitType, Militia);
  // The new unit is paid for with one replacement, 5 - 1 = 4. Four remain for the second run, so
  // it is the garrison already there that stops it, not a lack of men.
  EXPECT_EQ(North->GetRemplNumber("NOR", LineModel->Family, true), 4);
  EXPECT_EQ(Events(North, 28), 1);
  EXPECT_EQ(Log->Count("Created Unit:"), 1);
  // The region has its garrison now: none more.
  ASSERT_TRUE(Host->CheckAutoGarrisons());
  EXPECT_EQ(North->GetRemplNumber("NOR", LineModel->Family, true), 4);
}

TEST_F(GarrisonTest, NoReplacementsNoGarrison) {
  Build(North, 2, forcestest::sdCity, 8);
  Held();
  // The city, the army and a chance value of 100 are all in place, so only the empty pool can
  // prevent the garrison. The phase finds that out before it draws anything.
  North->AddGarrisonInfo(0, -1, 100, Militia);
  Pool(0);
  qortest::TRandomScript S;
  ASSERT_TRUE(Host->CheckAutoGarrisons());
  EXPECT_EQ(Garrison(), nullptr);
  EXPECT_TRUE(S.Draws.empty());
}

TEST_F(GarrisonTest, ASmallFortDoesNotCountAndTheDepotsKindChoosesTheEntry) {
  const int32_t Other = AddTroopDef("Fort Guard", 3, 1);
  Models->Get(ListUnitDefs->Get(Other)->ModelTypes.Keys.GetInt(0))->NationTag = "NOR";
  Build(North, 2, forcestest::sdFort, 5);  // below 20 div 3
  Build(North, 2, forcestest::sdDepot, 1);
  Held();
  // Both entries have the same chance value and differ in the kind of structure they ask for. If
  // the small fort counted, the Fort Guard could be chosen instead of the militia.
  North->AddGarrisonInfo(0, skFort, 100, Other);
  North->AddGarrisonInfo(0, skDepot, 100, Militia);
  Pool(3);
  qortest::TRandomScript S;
  S.Script({0});
  S.Dice({1});
  ASSERT_TRUE(Host->CheckAutoGarrisons());
  ASSERT_NE(Garrison(), nullptr);
  EXPECT_EQ(Garrison()->Get(0)->UnitType, Militia);
}

TEST_F(GarrisonTest, AGarrisonDefinitionWithoutModelIsReportedAndSkipped) {
  AddDef("Empty", {});
  // A definition just added is the last of the list, so its index is the count less one.
  const int32_t Empty = ListUnitDefs->Count() - 1;
  Build(North, 2, forcestest::sdCity, 8);
  Held();
  North->AddGarrisonInfo(0, -1, 100, Empty);
  Pool(5);
  ClearLog();
  ASSERT_TRUE(Host->CheckAutoGarrisons());
  EXPECT_EQ(Garrison(), nullptr);
  EXPECT_EQ(CountLines({"THost.CheckAutoGarrisons", "has no model!"}), 1);
}

// ---- allied stacks ----------------------------------------------------------------------------------

TEST_F(GarrisonTest, ALeaderWithTheAllyCommandAbilityTakesOnlyPassiveAlliedStacksOutside) {
  auto West = std::make_unique<forcestest::TRuleFaction>();
  West->UID = 9;
  West->Name = "West";
  West->Owner = World->Factions.get();
  // The plain pointer is taken before the move, which leaves West empty. The faction list owns the
  // faction from then on.
  forcestest::TRuleFaction* W = West.get();
  World->Factions->Add(std::move(West));
  World->Relations.AddColumn(W->UID, RelationUnset);
  World->Relations.SetValueByKeys(80, North->UID, W->UID);
  ASSERT_TRUE(North->IsAllyUID(W->UID));
  TModel* Marshal = AddLeaderModel("Marshal", 2, 1, 3);
  Give(Marshal, AddAbility(13, 3, {}), 1);
  TGroup* Lead = Army(North, 2, {AddSingleDef("Marshal", Marshal->UID), Line});
  // Makes sure that the leader of the whole stack has the ability, since the phase would otherwise
  // take nobody and the checks on the other two stacks would prove nothing.
  ASSERT_NE(Lead->GetLeader()->GetBestAbility(3, 13), nullptr);
  Build(W, 2, forcestest::sdCity, 3);
  TGroup* Passive = Army(W, 2, {Line});
  Passive->SetPosture(2);
  // The three stacks differ in one point each from what is wanted: this one is passive but inside
  // the city, Active stands outside but keeps its posture, and only Passive meets both conditions.
  TGroup* Inside = Army(W, 2, {Line});
  Inside->SetPosture(2);
  Inside->SetInCS(1);
  TGroup* Active = Army(W, 2, {Line});
  World->RegionCmns->Update(2, 16);
  const int32_t Before = Lead->Count();
  ASSERT_TRUE(Host->GetUnitsFromAllies());
  EXPECT_EQ(Lead->Count(), Before + 1);
  // The stack has left West's list with its one unit. Passive serves only as a key for the search
  // here and is not read through, as the stack may no longer exist.
  EXPECT_LT(W->Groups.IndexOf(Passive), 0);
  EXPECT_GE(W->Groups.IndexOf(Inside), 0);
  EXPECT_GE(W->Groups.IndexOf(Active), 0);
}

// ---- GHQ bonus ------------------------------------------------------------------------------------

TEST_F(GarrisonTest, AWeakGHQCommanderGivesMinusTwoPlusTheRollChain) {
  TModel* Chief = AddLeaderModel("Chief", 3, 1, 1);
  Chief->NationTag = "NOR";
  TGroup* GHQ = Army(North, 2, {AddSingleDef("Chief", Chief->UID, 0, "NOR"), Line});
  GHQ->Get(0)->GHQTag = "First Army";
  GHQ->Update(updMove);
  ASSERT_TRUE(GHQ->IsGHQ());
  TModel* CorpsLeader = AddLeaderModel("Corps General", 2, 1, 3);
  CorpsLeader->NationTag = "NOR";
  TGroup* Corps = Army(North, 2, {AddSingleDef("Corps General", CorpsLeader->UID, 0, "NOR"), Line});
  ASSERT_EQ(Corps->CreateHQStack(GHQ, false, false), 0);
  ASSERT_TRUE(Corps->IsHQ());
  TSubUnit* L = Corps->GetLeader();
  L->OffensiveBonus = 7;  // last turn's bonuses are gone
  // Up to four rolls may follow one another, and each success lowers the next chance by 2. The
  // limit is not reached here, as the second strategic roll already fails.
  ldrGHQBonusMaxIter = 4;
  ldrGHQBonusRollBaseStrat = 0;
  ldrGHQBonusRollModStrat = -2;
  qortest::TRandomScript S;
  // Strategic: 1 + 0 >= 1 holds, 1 - 2 >= 1 fails; offensive and defensive fail at once.
  S.Dice({1, 1, 6, 6});
  ASSERT_TRUE(Host->GrantGHQStackBonus());
  // The weak commander starts the bonus at -2 and the one successful roll adds 1, which gives -1.
  // The offensive bonus of 7 has to go back to 0 although its own roll fails.
  EXPECT_EQ(L->StrategicBonus, -2 + 1);
  EXPECT_EQ(L->OffensiveBonus, 0);
  EXPECT_EQ(L->DefensiveBonus, 0);
  EXPECT_EQ(Log->Count("GrantGHQStackBonus"), 3);  // the phase's two lines and the bonus line
}

// ---- political cost ---------------------------------------------------------------------------------

TEST_F(GarrisonTest, AnAppointmentOutsideAFormedGHQCostsMoraleAndPrestige) {
  TModel* Appointee = AddLeaderModel("Colonel", 2, 5, 3);
  Appointee->POLValue = 20;
  struct TCase {
    int32_t AILevel, POL;
  };
  // Human: 20 div 5 = 4; computer: a quarter of it, rounded.
  for (const TCase C : {TCase{0, 4}, TCase{2, 1}}) {
    SCOPED_TRACE(C.AILevel);
    // Stacks and events of the first case are removed, so that exactly one event 91 is found and
    // the leader's unit is not there twice.
    Disband(North);
    North->Events.Clear();
    North->AILevel = C.AILevel;
    North->SetMorale(100);
    North->SetVP(100);
    TGroup* Own = Army(North, 3, {AddSingleDef("Colonel", Appointee->UID)});
    TSubUnit* A = Own->Get(0)->Get(0);
    TGroup* Target = Army(North, 2, {Line});
    Target->Get(0)->AppointedLeader = A->UID;
    const int32_t Prestige = North->GetPrestigeCost(20);
    // nearbyint rounds halves to the even number in the default rounding mode, so a prestige cost
    // of 10 would become 2 for the computer, not 3.
    const int32_t Paid = C.AILevel == 0 ? Prestige : static_cast<int32_t>(std::nearbyint(Prestige / 4.0));
    qortest::TRandomScript S;
    S.Dice({2});
    ASSERT_TRUE(Host->PayPoliticalCost());
    EXPECT_EQ(North->GetMorale(), 100 - C.POL);
    EXPECT_EQ(North->GetVP(), 100 - Paid);
    ASSERT_EQ(Events(North, 91), 1);
    EXPECT_EQ(LastEvent(North, 91)->Value2, C.POL);
    EXPECT_EQ(A->SeniorityOffset, 2);
    // The paid appointment is cleared to -1, so that the next run of the phase does not charge for
    // it again.
    EXPECT_EQ(Target->Get(0)->AppointedLeader, -1);
  }
}

TEST_F(GarrisonTest, AnAppointmentNamingAnElementThatLeadsNothingIsLoggedAndLeft) {
  TGroup* Other = Army(North, 3, {Line});
  TGroup* Target = Army(North, 2, {Line});
  // The UID belongs to an existing element of an ordinary line unit, so the search can succeed and
  // the failure lies in its not being a leader. The phase then logs one line, charges nothing and
  // leaves the appointment standing.
  const int32_t NotALeader = Other->Get(0)->Get(0)->UID;
  Target->Get(0)->AppointedLeader = NotALeader;
  North->SetMorale(100);
  ASSERT_TRUE(Host->PayPoliticalCost());
  EXPECT_EQ(Target->Get(0)->AppointedLeader, NotALeader);
  EXPECT_EQ(North->GetMorale(), 100);
  EXPECT_EQ(Log->Count("Erroneous logic in Pay Political Cost"), 1);
}

}  // namespace
