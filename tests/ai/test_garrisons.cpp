// The computer player's hold on its ground: the Garrison agenda and what it books in the region,
// fixed and static units split off and locked, the capital's garrison, and the promotion order.
// Groups are made on the sample world, in one of Borvia's land regions.
#include <algorithm>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::AddAgenda;
using aitest::CapitalLandRegion;
using aitest::MakeUnitStack;
using aitest::SetStacksAside;
using aitest::TAITest;
using aitest::UnitsOf;

// Sample unit definitions of Borvia: a leader of rank 2, an infantry corps, a supply train.
using aitest::DefArmeling;
using aitest::DefInfantry;
using aitest::DefSupply;

// Each test starts with an engine of its own and Borvia's stacks put through SetStacksAside, then
// makes the groups it needs. The supply train's move ratios sit in the models, not in the groups,
// so they are saved before a test and written back after it.
class GarrisonTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Home = CapitalLandRegion(*Bor);
    // A negative region stands for none found; the fatal check skips the test body, which would
    // otherwise place groups in it.
    ASSERT_GE(Home, 0);
    Engine = std::make_unique<TAIEngine>(*Host);
    SetStacksAside(*Bor);
    SavedRatios.clear();
    for (int32_t M : ModelsOf(DefSupply)) SavedRatios.push_back({M, Models->Get(M)->MoveRatio});
  }
  // The ratios are put back and the engine, built on *Host, is dropped before the base class takes
  // its world down.
  void TearDown() override {
    for (auto [M, R] : SavedRatios) Models->Get(M)->MoveRatio = R;
    Engine.reset();
    TAITest::TearDown();
  }
  // The keys of a definition's ModelTypes are model UIDs, ready for Models->Get.
  static std::vector<int32_t> ModelsOf(int32_t Def) {
    std::vector<int32_t> R;
    const TUnitDef* D = ListUnitDefs->Get(Def);
    for (int32_t I = 0; I < D->ModelTypes.Count(); ++I) R.push_back(D->ModelTypes.Keys.GetInt(I));
    return R;
  }
  // A new land group of Borvia in Region holding one unit of each definition.
  TGroup* Stack(std::initializer_list<int32_t> Defs, int32_t Region = -1) {
    return MakeUnitStack(*Bor, Region < 0 ? Home : Region, UnitsOf(Defs));
  }
  // A lock is an agenda of kind 16 with a priority of exactly 1000, aimed at the region the group
  // stands in. The same kind at 1001, or aimed at another region, does not count.
  static bool IsLocked(const TGroup& G) {
    for (const auto& A : G.Agendas)
      if (A->Kind == 16 && A->Priority == 1000 && A->TargetRegion == G.StartSubSpace) return true;
    return false;
  }
  // Changes every model of the supply train, whichever one a new unit gets. The tests call it
  // before they make their stacks; TearDown undoes it.
  void SetSupplyMoveRatio(int32_t R) {
    for (int32_t M : ModelsOf(DefSupply)) Models->Get(M)->MoveRatio = R;
  }
  // Borvia's own entry for the region, where the tests set threat, value and need and read back
  // what the engine booked.
  TRegion* View(int32_t R) { return Bor->Regions.Fetch(R, true); }
  // The first fleet of the sample with units, and its faction.
  TGroup* AnyFleet(TFaction*& Owner) const {
    // Empty naval groups are passed over, as the tests need a fleet with power or a first unit.
    // Owner is written only when a fleet is found.
    for (int32_t I = 0; I < GameSim->Factions->Count(); ++I)
      for (const auto& P : GameSim->Factions->Get(I)->Groups)
        if (P->GetKind() == 2 && P->Count() > 0) {
          Owner = GameSim->Factions->Get(I);
          return P.get();
        }
    return nullptr;
  }

  TFaction* Bor = nullptr;
  int32_t Home = -1;
  std::unique_ptr<TAIEngine> Engine;
  // Pairs of model UID and the move ratio it had before the test.
  std::vector<std::pair<int32_t, int32_t>> SavedRatios;
};

TEST_F(GarrisonTest, TheGarrisonAgendaBooksTheRegionByPriorityAndKind) {
  TGroup* G = Stack({DefInfantry});
  const int32_t P = G->GetPower();
  // With a power above 2, P / 2 is at least 1, so the second case really has a need to bring down
  // to 0.
  ASSERT_GT(P, 2);
  // With P = 30: a value of 180 would fall to 120, but the drop of 60 is held to 30, leaving 150;
  // 90 falls to 60, a drop of exactly 30; 30 falls to 20, well within the limit.
  struct TCase {
    int32_t Priority, Value, Need;
    int32_t ExpectedValue, ExpectedNeed, ExpectedGarrison;
  };
  // The value falls to 100 / 150 of itself, by no more than the power; the need by the power,
  // never below 0; only a land group of priority 200 or more is booked as the garrison.
  for (const TCase& C : {TCase{199, 6 * P, 3 * P, 5 * P, 2 * P, 0}, TCase{200, 3 * P, P / 2, 2 * P, 0, P},
                         TCase{1000, P, P, P * 100 / 150, 0, P}}) {
    SCOPED_TRACE(C.Priority);
    TRegion* R = View(Home);
    // The booking changes these fields in place, so each case sets them anew.
    R->AISelfVal = C.Value;
    R->AINeed = C.Need;
    R->AIGarrison = 0;
    // Without this the agendas of earlier cases would pile up and the count of 1 below would fail.
    G->Agendas.Clear();
    Engine->AddGarrisonAgenda(*Bor, nullptr, *G, nullptr, C.Priority);
    EXPECT_EQ(R->AISelfVal, C.ExpectedValue);
    EXPECT_EQ(R->AINeed, C.ExpectedNeed);
    EXPECT_EQ(R->AIGarrison, C.ExpectedGarrison);
    ASSERT_EQ(G->Agendas.Count(), 1);
    const TAIAgenda* A = G->Agendas.Items(0);
    EXPECT_EQ(A->Kind, 16);
    EXPECT_EQ(A->Priority, C.Priority);
    EXPECT_EQ(A->BaseValue, 100);
    EXPECT_EQ(A->Fitness, 100);
    EXPECT_EQ(A->TargetRegion, Home);
    // Begin and end are both the current turn, so the agenda covers this turn alone.
    EXPECT_EQ(A->BeginTurn, GameSim->TurnNumber);
    EXPECT_EQ(A->EndTurn, GameSim->TurnNumber);
  }
}

TEST_F(GarrisonTest, ANavalGroupLowersValueAndNeedButIsNoGarrison) {
  TFaction* Owner = nullptr;
  TGroup* Fleet = AnyFleet(Owner);
  ASSERT_TRUE(Fleet) << "the sample has a fleet";
  ASSERT_GT(Fleet->GetPower(), 0);
  // The fleet may belong to any faction, so the region comes from the group itself and not from
  // View, which reads Borvia's.
  TRegion* R = Fleet->pStartRegion();
  ASSERT_TRUE(R);
  const int32_t P = Fleet->GetPower();
  // A value of 6 * P would lose 2 * P by the ratio; the limit of one power leaves 5 * P. The
  // priority of 1000 is high enough for a garrison, so only the group's kind can keep AIGarrison
  // at 0.
  R->AISelfVal = 6 * P;
  R->AINeed = 2 * P;
  R->AIGarrison = 0;
  Engine->AddGarrisonAgenda(*Owner, nullptr, *Fleet, nullptr, 1000);
  EXPECT_EQ(R->AISelfVal, 5 * P);
  EXPECT_EQ(R->AINeed, P);
  EXPECT_EQ(R->AIGarrison, 0);
}

// Three groups go through a single call: one wholly fixed, one mixed and moving, one empty. The
// group total and log counts then show that just one new group was made.
TEST_F(GarrisonTest, FixedUnitsAreLockedWholeOrSplitOffFromTheMovableOnes) {
  // A group whose only unit is fixed is locked whole, its other agendas dropped.
  TGroup* Alone = Stack({DefInfantry});
  Alone->Get(0)->FixType = 1;
  AddAgenda(*Alone, 2, 50);
  // One movable unit stays; its two fixed ones form one locked group.
  TGroup* Mixed = Stack({DefInfantry, DefSupply, DefInfantry});
  Mixed->Get(1)->FixType = 1;
  // A FixType of 2 counts as fixed just like 1, and both units end up in the same new group.
  Mixed->Get(2)->FixType = 2;
  AddAgenda(*Mixed, 2, 50);
  // A moving group holding a fixed unit is stopped.
  int32_t Next = -1;
  // The last land neighbour found becomes the destination; any would do, as it only has to make
  // the group a moving one.
  for (const auto& L : GetRegionDefs()->Get(Home)->Links)
    if (GetRegionDefs()->IsLand(L->RegionUID)) Next = L->RegionUID;
  ASSERT_GE(Next, 0);
  Mixed->EndSubSpace = Next;
  ASSERT_TRUE(Mixed->IsMoving());
  TGroup* Empty = Stack({});
  // Counted after all three stacks exist. New groups are appended, so the one split off is found
  // at index Before.
  const int32_t Before = Bor->Groups.Count();
  ASSERT_TRUE(Engine->LockFixedGroups(*Bor));

  EXPECT_TRUE(IsLocked(*Alone));
  EXPECT_EQ(Alone->Agendas.Count(), 1);
  EXPECT_EQ(Alone->Count(), 1);
  EXPECT_FALSE(Mixed->IsMoving());
  ASSERT_EQ(Mixed->Count(), 1);
  EXPECT_FALSE(Mixed->Get(0)->IsFixed());
  EXPECT_FALSE(IsLocked(*Mixed));
  EXPECT_EQ(Mixed->Agendas.Count(), 1) << "the source keeps its agendas";
  EXPECT_FALSE(IsLocked(*Empty));
  ASSERT_EQ(Bor->Groups.Count(), Before + 1);
  TGroup* New = Bor->Groups.Get(Before);
  EXPECT_EQ(New->Count(), 2);
  EXPECT_TRUE(New->AreAllUnitsFixed());
  EXPECT_TRUE(IsLocked(*New));
  EXPECT_EQ(New->StartSubSpace, Home);
  // One message belongs to the group locked whole, the other to the group split off.
  EXPECT_EQ(Count(AILogText(), "is fixed (garrisoning)"), 1);
  EXPECT_EQ(Count(AILogText(), "created in region and fixed (garrisoning)"), 1);
  EXPECT_EQ(Count(AILogText(), "Ended LockFixedGroups"), 1);
}

TEST_F(GarrisonTest, StaticUnitsAtFifteenAreLockedAtSixteenNot) {
  for (int32_t Ratio : {15, 16}) {
    SCOPED_TRACE(Ratio);
    // Set before the stack is made, so its supply train has the ratio under test.
    SetSupplyMoveRatio(Ratio);
    TGroup* G = Stack({DefInfantry, DefSupply});
    const int32_t Before = Bor->Groups.Count();
    ASSERT_TRUE(Engine->SplitStaticUnits(*Bor));
    const bool Split = Ratio <= 15;
    EXPECT_EQ(G->Count(), Split ? 1 : 2);
    ASSERT_EQ(Bor->Groups.Count(), Before + (Split ? 1 : 0));
    if (Split) {
      EXPECT_TRUE(IsLocked(*Bor->Groups.Get(Before)));
    }
    // The stack goes before the next round. A split-off group stays behind locked, which is why
    // Before is counted again each time.
    Bor->KillGroup(G, false);
  }
}

TEST_F(GarrisonTest, SplittingStaticUnitsKeepsOneUnitSkipsLocksAndIsIdempotent) {
  SetSupplyMoveRatio(10);
  // All static, none fixed: the walk stops at one unit, which stays behind unlocked.
  TGroup* AllStatic = Stack({DefSupply, DefSupply, DefSupply});
  // Locked exactly at 1000: passed over; above 1000: split like any other.
  TGroup* Locked = Stack({DefInfantry, DefSupply});
  AddAgenda(*Locked, 16, 1000);
  TGroup* Above = Stack({DefInfantry, DefSupply});
  AddAgenda(*Above, 16, 1001);
  const int32_t Before = Bor->Groups.Count();
  ASSERT_TRUE(Engine->SplitStaticUnits(*Bor));
  EXPECT_EQ(AllStatic->Count(), 1);
  EXPECT_FALSE(IsLocked(*AllStatic));
  EXPECT_EQ(Locked->Count(), 2);
  EXPECT_EQ(Above->Count(), 1);
  ASSERT_GE(Bor->Groups.Count(), Before + 2);
  // The first new group holds the two trains taken from AllStatic, the earliest of the stacks made
  // here.
  EXPECT_EQ(Bor->Groups.Get(Before)->Count(), 2);
  EXPECT_TRUE(IsLocked(*Bor->Groups.Get(Before)));
  // Tied to the growth of the list rather than to 2, so each new group must have its own message.
  EXPECT_EQ(Count(AILogText(), "created in region and locked (garrisoning)"), Bor->Groups.Count() - Before);

  // A second pass finds every static unit already locked or alone.
  std::vector<std::pair<int32_t, int32_t>> Shape;
  // Unit and agenda counts in list order; a group added by the second pass would also show, as the
  // lengths would differ.
  for (const auto& G : Bor->Groups) Shape.push_back({G->Count(), G->Agendas.Count()});
  ASSERT_TRUE(Engine->SplitStaticUnits(*Bor));
  std::vector<std::pair<int32_t, int32_t>> Again;
  for (const auto& G : Bor->Groups) Again.push_back({G->Count(), G->Agendas.Count()});
  EXPECT_EQ(Again, Shape);
}

TEST_F(GarrisonTest, StaticSplittingIgnoresNavalGroupsThatFixedLockingSplits) {
  TFaction* Owner = nullptr;
  TGroup* Fleet = AnyFleet(Owner);
  ASSERT_TRUE(Fleet) << "the sample has a fleet";
  // Clears fixed units throughout the owner's groups, so that Extra is the only one and exactly
  // one new group can come of it.
  for (const auto& G : Owner->Groups) G->UnfixAllUnits();
  TUnit* Extra = Fleet->CreateUnit(Fleet->Get(0)->GetUnitDef()->UID, -2, "Hulk", 4);
  ASSERT_TRUE(Extra);
  Extra->FillFromUnitDef(-1, -1, -1, 0);
  Fleet->Update(updMove);
  // Taken with Extra already aboard, so losing it leaves Units - 1.
  const int32_t Units = Fleet->Count(), Before = Owner->Groups.Count();
  Extra->FixType = 1;
  // Static splitting passes over a naval group, fixed unit or not.
  ASSERT_TRUE(Engine->SplitStaticUnits(*Owner));
  EXPECT_EQ(Fleet->Count(), Units);
  ASSERT_TRUE(Engine->LockFixedGroups(*Owner));
  EXPECT_EQ(Fleet->Count(), Units - 1);
  ASSERT_EQ(Owner->Groups.Count(), Before + 1);
  EXPECT_EQ(Owner->Groups.Get(Before)->GetKind(), 2);
  EXPECT_TRUE(IsLocked(*Owner->Groups.Get(Before)));
}

// Adds an area whose core holds the capital region and has land power of its own, the state in
// which DefendCapitalRegion takes groups. Each test then sets the threat and checks which stacks
// were locked.
class CapitalTest : public GarrisonTest {
protected:
  void SetUp() override {
    GarrisonTest::SetUp();
    T.UID = 900;
    T.Kind = 0;
    T.CoreRegions.AddInt(Home);
    T.CoreOwnPowLand = 100;
    T.CoreFreePowLand = 0;
    T.LandCoreRatio = 1.0;
    // Only the groups made here stand in the capital.
    TRegion* R = View(Home);
    // A group with a headquarters index is not taken for the garrison, so the index of 0 keeps the
    // sample's own stacks out of the choice.
    for (TGroup* G : std::vector<TGroup*>(R->RegionGroups)) G->GHQIndex = 0;
    R->AIGarrison = 0;
    R->Besieged = false;
  }
  TArea T;
};

// The threat is set to the power of one stack. The first takes the garrison from 0 to P, which
// already covers it, so the equal second stack stays free.
TEST_F(CapitalTest, AGroupWhosePowerEqualsTheNeedIsTakenAndTheNeedIsThenMet) {
  TGroup* First = Stack({DefInfantry});
  TGroup* Second = Stack({DefInfantry});
  const int32_t P = First->GetPower();
  ASSERT_GT(P, 0);
  View(Home)->AIThreat = P;
  ASSERT_TRUE(Engine->DefendCapitalRegion(*Bor, T));
  EXPECT_TRUE(IsLocked(*First));
  EXPECT_FALSE(IsLocked(*Second));
  EXPECT_EQ(View(Home)->AIGarrison, P);
  EXPECT_EQ(Count(AILogText(), "will garrison capital"), 1);
  EXPECT_EQ(Count(AILogText(), "Ended DefendCapitalRegion"), 1);
}

TEST_F(CapitalTest, HeadquartersLeaderStacksAndSupportStacksAreNeverTaken) {
  TGroup* LeaderOnly = Stack({DefArmeling});
  TGroup* Led = Stack({DefArmeling, DefInfantry});
  TGroup* SupportEven = Stack({DefInfantry, DefSupply});
  TGroup* GHQ = Stack({DefInfantry});
  GHQ->GHQIndex = 3;
  TGroup* Plain = Stack({DefInfantry, DefInfantry});
  // Far more than these stacks can cover, so none is left out because the need was met. Plain
  // being locked shows that the search did run.
  View(Home)->AIThreat = 1000000;
  ASSERT_TRUE(Engine->DefendCapitalRegion(*Bor, T));
  for (TGroup* G : {LeaderOnly, Led, SupportEven, GHQ}) EXPECT_FALSE(IsLocked(*G)) << G->GetDebugInfo();
  EXPECT_TRUE(IsLocked(*Plain));
}

TEST_F(CapitalTest, NothingForABesiegedCapitalOrOneOutsideTheCoreOrWithoutOwnPower) {
  TGroup* G = Stack({DefInfantry});
  // Ten times the stack's power, so that only the case's own condition can keep it unlocked.
  View(Home)->AIThreat = 10 * G->GetPower();
  struct TCase {
    const char* Name;
    bool Besieged, InCore;
    int32_t CorePower;
    bool Logged;
  };
  for (const TCase& C : {TCase{"besieged", true, true, 100, true}, TCase{"outside the core", false, false, 100, true},
                         TCase{"no own core power", false, true, 0, false}}) {
    SCOPED_TRACE(C.Name);
    // The log grows from case to case, so the difference is checked. A besieged or non-core
    // capital is turned down after the entry is logged, a core without own power before it.
    const int32_t Entered = Count(AILogText(), "Entering DefendCapitalRegion (_DCR_)");
    View(Home)->Besieged = C.Besieged;
    T.CoreRegions.Clear();
    if (C.InCore) T.CoreRegions.AddInt(Home);
    T.CoreOwnPowLand = C.CorePower;
    ASSERT_TRUE(Engine->DefendCapitalRegion(*Bor, T));
    EXPECT_FALSE(IsLocked(*G));
    EXPECT_EQ(Count(AILogText(), "Entering DefendCapitalRegion (_DCR_)") - Entered, C.Logged ? 1 : 0);
  }
}

// An order is given while the leader's rating sum exceeds the upgrade's by at most 3, or when
// there is no upgrade model to compare with. A leader who cannot be promoted gets none.
TEST_F(GarrisonTest, LeadersArePromotedWhileTheUpgradeIsWorthIt) {
  TGroup* G = Stack({DefArmeling, DefInfantry});
  TSubUnit* L = G->GetLeader();
  ASSERT_TRUE(L);
  L->PromoteFlag = 1;
  L->SeniorityOffset = -20;
  TModel* Own = L->GetModel();
  TModel* Upg = Models->Get(ListUnitDefs->Get(17)->ModelTypes.Keys.GetInt(0));
  // Models and the promotion rule are shared data; the values are written back by index after the
  // last case.
  const int32_t Saved[] = {Own->TechUpg, Own->TrainUpg, Own->GenPromotable, Upg->Strategic, Upg->Offensive, Upg->Defensive};
  const bool Generic = rulGenericPromotions;
  struct TCase {
    const char* Name;
    int32_t Margin;  // the leader's sum less the upgrade's; INT32_MIN: no upgrade model
    bool CanBePromoted, Ordered;
  };
  for (const TCase& C : {TCase{"by 3", 3, true, true}, TCase{"by 4", 4, true, false}, TCase{"below", -2, true, true},
                         TCase{"no upgrade model", INT32_MIN, true, true},
                         TCase{"not promotable", INT32_MIN, false, false}}) {
    SCOPED_TRACE(C.Name);
    // Takes back the order of the case before, which would otherwise pass for a new one.
    G->SetSpecOrder(26, false, false);
    Own->TechUpg = -1;
    Own->TrainUpg = -1;
    // Without an upgrade model only the generic rule can make the leader promotable, so it is on
    // for that case alone.
    rulGenericPromotions = C.CanBePromoted && C.Margin == INT32_MIN;
    Own->GenPromotable = rulGenericPromotions ? 9 : 0;
    if (C.Margin != INT32_MIN) {
      Own->TrainUpg = Upg->UID;
      Upg->Offensive = Upg->Defensive = 0;
      // With the other two ratings at 0, Strategic alone makes up the upgrade's sum. For a
      // leader's sum of 12, a margin of 3 gives 9 and a margin of -2 gives 14.
      Upg->Strategic = L->GetRatingSum() - C.Margin;
    }
    // Confirms the set-up first: in the case of 4 the leader could be promoted, so a missing order
    // comes from the comparison.
    ASSERT_EQ(L->CanBePromoted(), C.CanBePromoted);
    ASSERT_TRUE(Engine->PromoteLeaders(*Bor));
    EXPECT_EQ(G->HasSpecOrder(26), C.Ordered);
  }
  Own->TechUpg = Saved[0];
  Own->TrainUpg = Saved[1];
  Own->GenPromotable = Saved[2];
  Upg->Strategic = Saved[3];
  Upg->Offensive = Saved[4];
  Upg->Defensive = Saved[5];
  rulGenericPromotions = Generic;
}

}  // namespace
