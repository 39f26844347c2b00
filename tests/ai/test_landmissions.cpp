// The computer player's land missions that reorganise stacks in place: worn-out units sent to
// recover, strong stacks spreading out, support reserves, land resupply and the merge of
// garrisons. Stacks are made on the sample world in a Borvian region near the capital that holds
// none of the sample's own stacks; a theater of that one core region stands for Borvia's.
#include <algorithm>
#include <vector>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::TAITest;

// Sample unit definitions: a generic brigadier; of Borvia a leader of rank 2, an infantry corps, a siege train
// (artillery) and a supply train.
using aitest::DefArmeling;
using aitest::DefBattery;
using aitest::DefBrigadier;
using aitest::DefInfantry;
using aitest::DefSupply;

// Each test works in one land region, Core, which no group in Borvia's view occupies when SetUp
// picks it, and on a theater T filled by hand. Tests make stacks in Core, set the figures the
// engine reads, run one step on T, then judge the agendas, the group list and the log.
class LandMissionTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Home = aitest::CapitalLandRegion(*Bor);
    ASSERT_GE(Home, 0);
    TIntList Near;
    GetRegionDefs()->GetRegionsInRange(Home, Near, 2, true, nullptr);
    // The loop ends as soon as Core is set, so the first free land region within two steps of the
    // capital is taken. If there is none, Core stays -1 and the assertion after the loop ends the
    // setup.
    for (int32_t I = 0; I < Near.Count() && Core < 0; ++I) {
      const int32_t R = Near.GetInt(I);
      if (GetRegionDefs()->IsLand(R) && Bor->Regions.Fetch(R, true)->RegionGroups.empty()) Core = R;
    }
    ASSERT_GE(Core, 0);
    // The engine is built on Host, which belongs to the base fixture, so it comes after the base
    // SetUp, and TearDown drops it before the base TearDown runs.
    Engine = std::make_unique<TAIEngine>(*Host);
    T.UID = 900;
    T.Name = "Test theater";
    T.Kind = 0;
    // The theater keeps its regions and its core regions in two separate lists. Core goes into
    // both; a test that widens the theater must choose whether the new region belongs to the core
    // as well.
    T.AddInt(Core);
    T.CoreRegions.AddInt(Core);
    T.CoreOwnPowLand = 100;
    T.LandRatio = 1.0;
    // The rules are globals that outlive the fixture. They are saved here and put back in
    // TearDown, so a test may change rulSupply without affecting the tests that run after it.
    SavedSupply = rulSupply;
    SavedCohesion = rulCohesion;
    rulCohesion = true;
  }
  void TearDown() override {
    rulSupply = SavedSupply;
    rulCohesion = SavedCohesion;
    Engine.reset();
    TAITest::TearDown();
  }
  // A new land stack of Borvia in the core region; each unit at the health and cohesion given
  // (percent) beside its definition.
  struct TUnitSpec {
    // The defaults describe a fresh unit, so {DefInfantry} is at 100 and 100, while {DefInfantry,
    // 20} is worn by its health alone and keeps full cohesion.
    int32_t Def, Hits = 100, Cohesion = 100;
  };
  // An empty list gives a stack without units, which a test then fills itself when the number or
  // health of the units comes from a table.
  TGroup* Stack(std::initializer_list<TUnitSpec> Units) {
    std::vector<aitest::TUnitSpec> Made;
    for (const TUnitSpec& S : Units) Made.push_back({S.Def, S.Hits, S.Cohesion});
    return aitest::MakeUnitStack(*Bor, Core, Made);
  }
  // This is Borvia's own view of the region, not the shared region data that SupplyStock changes.
  // The threat, local ratio and own value that the steps weigh are set through it.
  TRegion* View() { return Bor->Regions.Fetch(Core, true); }
  // The shared supply stock of a region: the recovery and refill regions are picked by it.
  void SupplyStock(int32_t Region, int32_t Amount) { GameSim->RegionCmns->Get(Region)->SupplyStock = Amount; }
  // New groups are told from old ones by their position in the faction's list: take Groups.Count()
  // before the step and pass it as First.
  std::vector<TGroup*> GroupsFrom(int32_t First) const {
    std::vector<TGroup*> R;
    for (int32_t I = First; I < Bor->Groups.Count(); ++I) R.push_back(Bor->Groups.Get(I));
    return R;
  }
  // Gives the first agenda of that kind, or null if there is none. The agenda still belongs to the
  // group, so the pointer must not be kept once the group's agendas are cleared or the group is
  // killed.
  static const TAIAgenda* AgendaOf(const TGroup& G, int32_t Kind) {
    for (const auto& A : G.Agendas)
      if (A->Kind == Kind) return A.get();
    return nullptr;
  }

  TFaction* Bor = nullptr;
  int32_t Home = -1, Core = -1;
  TArea T;
  std::unique_ptr<TAIEngine> Engine;
  int32_t SavedSupply = 0;
  bool SavedCohesion = true;
};

// ---- support needed ----

TEST_F(LandMissionTest, NeededSupplyGrowsByOneForEveryFourUnitsBeyondTheFirstTwo) {
  // From two units on, the expected values are 1 plus (units - 2) / 4 rounded, with halves to
  // even: 5 units give 1 + round(0.75) = 2, and 8 give 1 + round(1.5) = 3. A single unit needs
  // nothing.
  struct TCase {
    int32_t Units, Expected;
  };
  // Halves go to the even neighbour: 4 units give 1, 8 give 3.
  for (const TCase& C : {TCase{1, 0}, TCase{2, 1}, TCase{4, 1}, TCase{5, 2}, TCase{7, 2}, TCase{8, 3}}) {
    SCOPED_TRACE(C.Units);
    TGroup* G = Stack({});
    for (int32_t I = 0; I < C.Units; ++I) G->CreateUnit(DefInfantry, -2, "Unit", 4)->FillFromUnitDef(-1, -1, -1, 0);
    G->Update(updMove);
    EXPECT_EQ(Engine->GetNeededSupport(*G, 5), C.Expected);
  }
  // A lone leader does not count; another support type is refused.
  TGroup* Led = Stack({{DefArmeling}, {DefInfantry}});
  // Two ordinary units would need 1. The leader is left out of the count, so this stack is judged
  // as one unit and needs 0.
  EXPECT_EQ(Engine->GetNeededSupport(*Led, 5), 0);
  EXPECT_EQ(Engine->GetNeededSupport(*Led, 3), 0);
  // The channel is flushed first so that the refusal just logged is in the text searched.
  FlushChannel(0);
  EXPECT_NE(AllLog().find("Unsupported (!) support type"), std::string::npos);
}

// ---- damaged units ----

TEST_F(LandMissionTest, ModeratelyWornStacksLoseTheirWorstUnitsBadlyWornOnesRecoverWhole) {
  // Cohesion is 100 throughout, so health alone decides. {20, 20, 100} has a mean of 46, between
  // 30 and 75, so the two units below 30 leave. {25, 25} has a mean below 30 and goes whole. The
  // 35 in {35, 100} is below D only when D is 40.
  struct TCase {
    const char* Name;
    double LandRatio;
    std::vector<int32_t> Hits;
    int32_t Split;       // units in the new group; 0 none
    bool SourceRecovers;  // the stack itself gets the Recover agenda
  };
  // D = 30 at ratio 1.0, 40 at ratio 3.0; a stack of condition 75 or more is not looked at.
  for (const TCase& C : {TCase{"worst units split", 1.0, {20, 20, 100}, 2, false},
                         TCase{"none worn enough at ratio 1", 1.0, {35, 100}, 0, false},
                         TCase{"worn enough at ratio 3", 3.0, {35, 100}, 1, false},
                         TCase{"badly worn", 1.0, {25, 25}, 0, true},
                         TCase{"healthy", 1.0, {75, 75}, 0, false}}) {
    SCOPED_TRACE(C.Name);
    T.LandRatio = C.LandRatio;
    // The stock gives the worn units a region to recover in. Without a supplied region in reach no
    // Recover agenda is made, and the split cases could not be told apart by it.
    SupplyStock(Home, 1000);
    TGroup* G = Stack({});
    for (int32_t H : C.Hits) G->CreateUnit(DefInfantry, -2, "Unit", 4)->FillFromUnitDef(-1, H, 100, 0);
    G->Update(updMove);
    const int32_t Before = Bor->Groups.Count();
    ASSERT_TRUE(Engine->DetachDamagedUnits(*Bor, T));
    const auto New = GroupsFrom(Before);
    ASSERT_EQ(New.size(), C.Split ? 1u : 0u);
    if (C.Split) {
      // Units are moved, not copied: those in the new group and those left behind add up to the
      // original number.
      EXPECT_EQ(New[0]->Count(), C.Split);
      EXPECT_EQ(G->Count(), static_cast<int32_t>(C.Hits.size()) - C.Split);
      const TAIAgenda* A = AgendaOf(*New[0], 9);
      ASSERT_TRUE(A) << "the split-off units recover";
      EXPECT_EQ(A->Priority, 50);
      EXPECT_EQ(A->BaseValue, 100);
      // Fitness is the health the detached units lack, so two units at 20 percent give 80. It is
      // taken from the new group, not from the stack they left.
      EXPECT_EQ(A->Fitness, 100 - New[0]->GetAvgHealthPerc(false));
    }
    EXPECT_EQ(AgendaOf(*G, 9) != nullptr, C.SourceRecovers);
    // Both groups go before the next case. A worn stack left in Core would be examined again by
    // the next call and could add groups or agendas of its own.
    Bor->KillGroup(G, false);
    for (TGroup* N : New) Bor->KillGroup(N, false);
  }
}

TEST_F(LandMissionTest, AStackWhoseEveryUnitIsWornOutRecoversWholeInsteadOfLeavingOneBehind) {
  // Each unit is worn below D (one by its health, one by its cohesion) while the stack's mean
  // health and mean cohesion both stay above it: it is split, and the split would take every unit.
  SupplyStock(Home, 1000);
  TGroup* G = Stack({{DefInfantry, 20, 100}, {DefInfantry, 100, 20}});
  // Condition is the lower of the two means. Here both are (20 + 100) / 2 = 60, above D = 30 and
  // below 75, so the stack takes the splitting path, and the fitness expected further down is 100
  // - 60 = 40.
  const int32_t Condition = std::min(G->GetAvgHealthPerc(false), G->GetAvgCohesionPerc());
  ASSERT_GT(Condition, 30) << "the stack is only moderately worn";
  const int32_t Before = Bor->Groups.Count();
  ASSERT_TRUE(Engine->DetachDamagedUnits(*Bor, T));
  EXPECT_EQ(Bor->Groups.Count(), Before) << "no group is split off";
  EXPECT_EQ(G->Count(), 2);
  const TAIAgenda* A = AgendaOf(*G, 9);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->Fitness, 100 - Condition);
  // This log line marks the path on which the split would have emptied the stack and the whole
  // stack was sent to recover instead.
  EXPECT_EQ(Count(AILogText(), "_DDU_ Erroneous logic for group"), 1);
}

TEST_F(LandMissionTest, ARecoveryRegionIsTheStacksOwnWithFreeSupplyElseTheSuppliedOneNearby) {
  // The capital joins both lists so that a stack standing there is also within the theater the
  // step goes through.
  T.AddInt(Home);
  T.CoreRegions.AddInt(Home);
  struct TCase {
    const char* Name;
    int32_t Rule, Stock;
    bool InHome;
    int32_t Expected;  // -1: no agenda
  };
  // The first two cases share a target but reach it differently: the stack either stands in the
  // capital and stays, or stands in Core and is sent there. With the stock at 0 the stack gets no
  // agenda, yet the step still returns true.
  for (const TCase& C : {TCase{"free supply at hand", 2, 1000, true, Home},
                         TCase{"the supplied capital nearby", 2, 1000, false, Home},
                         TCase{"no supplied region within 7 steps", 2, 0, false, -1}}) {
    SCOPED_TRACE(C.Name);
    rulSupply = C.Rule;
    SupplyStock(Home, C.Stock);
    TGroup* G = Stack({{DefInfantry, 20}, {DefInfantry, 20}});
    if (C.InHome) Engine->StrategicMoveToRegion(*G, Home);
    ASSERT_EQ(G->StartSubSpace, C.InHome ? Home : Core);
    ASSERT_TRUE(Engine->DetachDamagedUnits(*Bor, T));
    const TAIAgenda* A = AgendaOf(*G, 9);
    ASSERT_EQ(A != nullptr, C.Expected >= 0);
    if (A) {
      EXPECT_EQ(A->TargetRegion, C.Expected);
    }
    Bor->KillGroup(G, false);
  }
}

// The two units at 20 percent are as worn as those that recover in the tests above. Neither an
// agenda nor the step's heading in the log appears, so the step reports success before looking at
// a single stack.
TEST_F(LandMissionTest, DamagedUnitsStepSkipsATheaterWithoutOwnPower) {
  T.CoreOwnPowLand = 0;
  TGroup* G = Stack({{DefInfantry, 20}, {DefInfantry, 20}});
  ASSERT_TRUE(Engine->DetachDamagedUnits(*Bor, T));
  EXPECT_TRUE(G->Agendas.Empty());
  EXPECT_EQ(Count(AILogText(), "Detach Damaged Units (_DDU_)"), 0);
}

// ---- splitting ----

TEST_F(LandMissionTest, AStrongStackWithoutGroundToHoldAroundIsNeverSplit) {
  TGroup* G = Stack({{DefInfantry}, {DefInfantry}, {DefInfantry}});
  // Every region around already holds a combat group of the faction: nothing to spread to.
  TIntList Around;
  GetRegionDefs()->GetRegionsInRange(Core, Around, 6, true, nullptr);
  std::vector<TGroup*> Fillers;
  for (int32_t I = 0; I < Around.Count(); ++I) {
    // Each region in range other than Core gets one infantry unit, so none is left without a
    // combat group. Core is skipped because it already holds the stack under test.
    TRegion* R = Bor->Regions.Fetch(Around.GetInt(I), true);
    if (R->UID == Core) continue;
    TGroup* F = Bor->CreateGroup(R, -2, "_genName", 0, 0, false, 0, 1);
    F->CreateUnit(DefInfantry, -2, "Filler", 4)->FillFromUnitDef(-1, -1, -1, 0);
    F->Update(updMove);
    Fillers.push_back(F);
  }
  // A threat of 0 rules out the other ground for refusing a split, the one the next test covers,
  // so only the lack of free ground can hold the stack together.
  View()->AIThreat = 0;
  const int32_t Before = Bor->Groups.Count();
  Engine->SplitGroups(*Bor, T);
  EXPECT_EQ(Bor->Groups.Count(), Before);
  EXPECT_EQ(G->Count(), 3);
  // The closing line shows that the step ran to its end and did not merely return early with
  // nothing changed.
  EXPECT_EQ(Count(AILogText(), "Ended SplitGroups"), 1);
}

TEST_F(LandMissionTest, AStackThatWouldFallBelowItsRegionsThreatIsNeverSplit) {
  TGroup* G = Stack({{DefInfantry}, {DefInfantry}, {DefInfantry}});
  // With P = 90 the threat becomes 90 - 30 + 1 = 61, while the stack without one average unit
  // would have 60. The stack is above the threat now but would be one point short after a split.
  const int32_t P = G->GetPower();
  // One average unit less leaves the stack below the threat.
  View()->AIThreat = P - P / 3 + 1;
  const int32_t Before = Bor->Groups.Count();
  Engine->SplitGroups(*Bor, T);
  EXPECT_EQ(Bor->Groups.Count(), Before);
  EXPECT_EQ(G->Count(), 3);
}

// ---- support reserves ----

TEST_F(LandMissionTest, SurplusArtilleryGoesIntoReserveOnlyWhereTheLocalBalanceIsFavourable) {
  for (const double Ratio : {1.0, 2.0}) {
    SCOPED_TRACE(Ratio);
    View()->AILocalRatio = Ratio;
    TGroup* G = Stack({{DefBattery}, {DefBattery}, {DefInfantry}});
    const int32_t Before = Bor->Groups.Count();
    Engine->SplitSupports(*Bor, T);
    // The surplus may leave as a new group, or the stack itself may become the reserve. Both are
    // collected, so the test does not depend on which way the step chose.
    std::vector<TGroup*> Reserves;
    for (TGroup* N : GroupsFrom(Before)) Reserves.push_back(N);
    if (AgendaOf(*G, 12)) Reserves.push_back(G);
    if (Ratio <= 1.0) {
      // A ratio of exactly 1.0 is not yet favourable. The list must be empty, which means no group
      // was split off and the stack got no reserve agenda either.
      EXPECT_TRUE(Reserves.empty());
    } else {
      ASSERT_FALSE(Reserves.empty()) << G->GetDebugInfo();
      for (TGroup* R : Reserves) {
        const TAIAgenda* A = AgendaOf(*R, 12);
        ASSERT_TRUE(A) << "an artillery reserve";
        EXPECT_EQ(A->Priority, 50);
        EXPECT_EQ(A->TargetRegion, Core);
        EXPECT_GE(R->CountUnitsOfSubTypes(TCodeSet().set(4), false), 1);
      }
    }
    Bor->KillGroup(G, false);
    for (TGroup* N : GroupsFrom(Before)) Bor->KillGroup(N, false);
  }
}

// The kind of the agenda follows from the units in the group: 12 for artillery, 13 for supply.
// With neither, an agenda is still added, but its kind stays 0 and a message is logged.
TEST_F(LandMissionTest, AReserveAgendaForAGroupWithoutSupportHasNoKind) {
  TGroup* G = Stack({{DefInfantry}});
  Engine->MakeReserveAgenda(*G);
  ASSERT_EQ(G->Agendas.Count(), 1);
  EXPECT_EQ(G->Agendas.Items(0)->Kind, 0);
  EXPECT_EQ(Count(AILogText(), "must be either an artillery or a supply"), 1);
  TGroup* S = Stack({{DefSupply}});
  Engine->MakeReserveAgenda(*S);
  EXPECT_TRUE(AgendaOf(*S, 13));
}

// ---- land resupply ----

TEST_F(LandMissionTest, WithoutTheSupplyRuleTheResupplyStepOnlyAnnouncesItself) {
  // The opening message is written before the rule is consulted and the closing one after the
  // work, so a switched-off rule leaves the first without the second.
  rulSupply = 0;
  TGroup* G = Stack({{DefInfantry, 50, 50}});
  Engine->CheckForLandResupply(*Bor, T);
  EXPECT_TRUE(G->Agendas.Empty());
  EXPECT_EQ(Count(AILogText(), "Start of AI Check for Land Resupply"), 1);
  EXPECT_EQ(Count(AILogText(), "Ended CheckForLandResupply"), 0);
}

TEST_F(LandMissionTest, AStackShortOfSupplyIsSentToRefillUnlessLockedOrWellOff) {
  rulSupply = 2;
  SupplyStock(Home, 1000);
  // Far more points of each of the three supply types are asked for than one infantry unit holds,
  // which brings the autonomy below the 1.5 asserted next for the first such stack.
  auto Starved = [&] {
    TGroup* G = Stack({{DefInfantry, 50, 50}});
    for (int32_t Type = 0; Type < 3; ++Type) G->TakeSupplyPoints(Type, 1000000, false);
    return G;
  };
  TGroup* Hungry = Starved();
  ASSERT_LT(Hungry->GetMinSupplyAutonomy(), 1.5);
  TGroup* Locked = Starved();
  // The two agendas lie on either side of the lock: priority 1000 keeps a stack where it is, while
  // 999 on the next stack still lets it be sent to refill.
  Engine->AddGarrisonAgenda(*Bor, &T, *Locked, nullptr, 1000);
  TGroup* Busy = Starved();
  Engine->AddRegionAgenda(*Busy, Core, 2, 100, 999, 100);
  Engine->CheckForLandResupply(*Bor, T);
  for (TGroup* G : {Hungry, Busy}) {
    const TAIAgenda* A = AgendaOf(*G, 3);
    ASSERT_TRUE(A) << G->GetDebugInfo();
    EXPECT_EQ(A->TargetRegion, Home) << "the supplied capital nearby";
    EXPECT_EQ(A->Priority, 200);
    EXPECT_EQ(A->BaseValue, 500);
    EXPECT_EQ(A->EndTurn, A->BeginTurn + 2);
  }
  EXPECT_FALSE(AgendaOf(*Locked, 3)) << "priority 1000 locks a stack in place";
  // One line each for the hungry and the busy stack. The locked one adds none.
  EXPECT_EQ(Count(AILogText(), "will resupply, in region"), 2);
  EXPECT_EQ(Count(AILogText(), "Ended CheckForLandResupply"), 1);
}

// ---- garrisons ----

TEST_F(LandMissionTest, GarrisonStacksOfARegionMergeIntoTheFirstWhichKeepsTheDeepestEntrenchment) {
  // Sets the entrenchment and then adds the garrison agenda that marks the stack for merging. A
  // stack without that agenda, like Idle below, is left alone in the same region.
  auto Garrison = [&](TGroup* G, int32_t Entrench) {
    G->SetEntrenchment(Entrench);
    Engine->AddGarrisonAgenda(*Bor, &T, *G, nullptr, 50);
    return G;
  };
  TGroup* Keeper = Garrison(Stack({{DefInfantry}}), 1);
  TGroup* Other = Garrison(Stack({{DefInfantry}, {DefInfantry}}), 3);
  TGroup* Idle = Stack({{DefInfantry}});
  // The merge removes this group, so its UID is read beforehand; the pointer may not be used
  // afterwards.
  const int32_t OtherUID = Other->UID;
  ASSERT_TRUE(Engine->GatherGarrisons(*Bor, T));
  EXPECT_EQ(Keeper->Count(), 3);
  EXPECT_EQ(Keeper->Entrenchment, 3);
  EXPECT_FALSE(Bor->GetGroupByUID(OtherUID, true));
  EXPECT_EQ(Idle->Count(), 1);
  EXPECT_EQ(Count(AILogText(), "having agregated 1 other(s) group(s)."), 1);
  EXPECT_EQ(Count(AILogText(), "Ended GatherGarrisons"), 1);
}

// ---- leaders ----

TEST_F(LandMissionTest, LeadersStepDoesNothingWithoutLeadersInTheCore) {
  TGroup* Staff = Stack({{DefBrigadier}, {DefBrigadier}, {DefBrigadier}});
  // A value other than 0 left in place shows that the step returned before it came to reset the
  // promises.
  Staff->ExtraCmdPoints = 7;
  T.CoreFamily0Count = 0;
  const int32_t Before = Bor->Groups.Count();
  ASSERT_TRUE(Engine->CheckLeaders(*Bor, T));
  EXPECT_EQ(Bor->Groups.Count(), Before);
  EXPECT_EQ(Staff->ExtraCmdPoints, 7);
  EXPECT_EQ(Count(AILogText(), "_CLD_"), 0);
}

TEST_F(LandMissionTest, AStaffOfLeadersIsSplitIntoLoneLeadersAndEveryPromiseIsReset) {
  TGroup* Staff = Stack({{DefBrigadier}, {DefBrigadier}, {DefBrigadier}});
  ASSERT_GE(Staff->Get(0)->GetLeader()->GetCommand(), ldrCommandMaximaRank1);
  // Every group of the faction, the sample's own included, starts with a stale promise of 7, so
  // one that the step failed to reset would show up in the loop below.
  for (const auto& G : Bor->Groups) G->ExtraCmdPoints = 7;
  T.CoreFamily0Count = 3;
  const int32_t StaffUID = Staff->UID;
  ASSERT_TRUE(Engine->CheckLeaders(*Bor, T));
  // Of three leaders one stays with the staff and two are split off, hence two lines.
  EXPECT_EQ(Count(AILogText(), "_CLD_ Leader (Split Segment I)"), 2);
  // Every promise left is one made in this pass, to a stack a leader marches to.
  for (const auto& G : Bor->Groups) {
    if (G->ExtraCmdPoints == 0) continue;
    bool Promised = false;
    for (const auto& L : Bor->Groups)
      for (const auto& A : L->Agendas) Promised = Promised || (A->Kind == 8 && A->TargetRegion == G->StartSubSpace);
    EXPECT_TRUE(Promised) << G->GetDebugInfo();
  }
  // The staff may no longer exist after the pass, so it is looked up by its UID instead of through
  // the old pointer.
  if (TGroup* S = Bor->GetGroupByUID(StaffUID, true)) {
    EXPECT_LE(S->Count(), 3);
  }
  EXPECT_EQ(Count(AILogText(), "Ended Check Leaders"), 1);
}

// ---- threatened stacks ----

TEST_F(LandMissionTest, AThreatenedStackJoinsAStrongerOneUnlessItIsWorthLessThanItsRegion) {
  TGroup* Weak = Stack({{DefInfantry}});
  TGroup* Strong = Stack({{DefInfantry}, {DefInfantry}, {DefInfantry}});
  const int32_t P = Weak->GetPower();
  ASSERT_GT(P, 1);
  struct TCase {
    const char* Name;
    int32_t Threat, SelfVal;
    bool Moves;
  };
  // With P = 100: a region worth 100 is not worth less than the stack, so it stays; a threat of
  // 100 is met by its power; only a threat of 1000 with a region worth 99 makes it move.
  for (const TCase& C : {TCase{"worth no more than its region", 10 * P, P, false},
                         TCase{"strong enough for the threat", P, 0, false},
                         TCase{"threatened", 10 * P, P - 1, true}}) {
    SCOPED_TRACE(C.Name);
    // Agendas from the case before would otherwise be taken for results of this one.
    Weak->Agendas.Clear();
    Strong->Agendas.Clear();
    View()->AIThreat = C.Threat;
    View()->AISelfVal = C.SelfVal;
    Engine->MergeThreathenedGroups(*Bor, T);
    const TAIAgenda* A = AgendaOf(*Weak, 8);
    ASSERT_EQ(A != nullptr, C.Moves);
    if (A) {
      EXPECT_EQ(A->Priority, 25);
      EXPECT_EQ(A->BaseValue, 500);
      EXPECT_EQ(A->BeginTurn, A->EndTurn);
      // It joins a stack of useful size nearby (the strong one, or a stronger one of the sample).
      const TUnit* U = Bor->GetUnitByUID(A->TargetUnitUID, true);
      TGroup* Target = U ? U->GetGroup() : nullptr;
      ASSERT_TRUE(Target);
      EXPECT_NE(Target, Weak);
      EXPECT_GE(Target->GetPower() * 100, P * 30);
      EXPECT_EQ(A->TargetRegion, Target->StartSubSpace);
    }
  }
}

// ---- support reception ----

TEST_F(LandMissionTest, AnArtilleryReserveJoinsADefendingStackAndUnsentReservesLoseTheirAgenda) {
  TGroup* Reserve = Stack({{DefBattery}});
  Engine->MakeReserveAgenda(*Reserve);
  TGroup* Idle = Stack({{DefBattery}});
  Engine->MakeReserveAgenda(*Idle);
  TGroup* Holder = Stack({{DefInfantry}, {DefInfantry}});
  Engine->AddRegionAgenda(*Holder, Core, 2, 100, 50, 100);
  View()->AILocalRatio = 1.0;
  ASSERT_TRUE(Engine->ReceiveSupports(*Bor, T, false));
  EXPECT_EQ(Count(AILogText(), "_RCA_ Artilleries found:  2 in core Area"), 1);
  int32_t Sent = 0;
  for (TGroup* G : {Reserve, Idle}) {
    // The reserve agenda goes whether or not the group was sent; a group that was sent carries a
    // join agenda of kind 8 in its place.
    EXPECT_FALSE(AgendaOf(*G, 12)) << "no reserve agenda is left";
    if (const TAIAgenda* A = AgendaOf(*G, 8)) {
      ++Sent;
      EXPECT_EQ(A->Priority, 50);
      EXPECT_EQ(A->EndTurn, A->BeginTurn + 2);
      EXPECT_NE(Holder->GetUnitByUID(A->TargetUnitUID, true), nullptr);
    }
  }
  // One receiver takes at most one reserve a pass, and there are six passes.
  EXPECT_EQ(Sent, 2);
}

// The last argument picks the kind of support: true handles supplies, false artillery as in the
// test above. A willing receiver stands ready, so only the missing reserves can leave the resupply
// count at 0.
TEST_F(LandMissionTest, WithoutReservesTheReceptionOnlyCounts) {
  TGroup* Holder = Stack({{DefInfantry}, {DefInfantry}});
  Engine->AddRegionAgenda(*Holder, Core, 2, 100, 50, 100);
  ASSERT_TRUE(Engine->ReceiveSupports(*Bor, T, true));
  const std::string Log = AILogText();
  EXPECT_EQ(Count(Log, "_RCS_ Supplies found:  0 in core Area"), 1);
  EXPECT_EQ(Count(Log, "Ended Receive Supplies"), 1);
  EXPECT_EQ(Count(Log, "_RCS_ Resupplying:"), 0);
}

// ---- gathering ----

TEST_F(LandMissionTest, IdleStacksSharingARegionMergeAndGatherTowardTheHeadquarters) {
  TGroup* A = Stack({{DefInfantry}});
  TGroup* B = Stack({{DefInfantry}, {DefInfantry}});
  const int32_t AUID = A->UID, BUID = B->UID;
  // Without a headquarters region nothing is gathered.
  ASSERT_TRUE(Engine->GatherUnits(*Bor, T));
  EXPECT_EQ(Count(AILogText(), "Evaluating Gather Units (_GTU_)"), 1);
  EXPECT_EQ(Count(AILogText(), "_GTU_ Gathering Region"), 0);
  EXPECT_TRUE(A->Agendas.Empty());

  // The capital is added to the theater but not to its core, so the headquarters lies outside the
  // core region where the two stacks stand.
  T.AddInt(Home);
  T.HQRegion = Bor->Regions.Fetch(Home, true);
  ASSERT_TRUE(Engine->GatherUnits(*Bor, T));
  EXPECT_EQ(Count(AILogText(), "_GTU_ Starting merge 2 at start"), 1);
  EXPECT_EQ(Count(AILogText(), "_GTU_ Finished merge 1 now"), 1);
  // Either stack may be the one that survives, so both UIDs are tried. Together with the check
  // that not both remain, exactly one group holds all three units.
  TGroup* Kept = Bor->GetGroupByUID(AUID, true);
  if (!Kept) Kept = Bor->GetGroupByUID(BUID, true);
  ASSERT_TRUE(Kept);
  EXPECT_EQ(Kept->Count(), 3);
  EXPECT_FALSE(Bor->GetGroupByUID(AUID, true) && Bor->GetGroupByUID(BUID, true));
  EXPECT_FALSE(Kept->Agendas.Empty()) << "the headquarters region is a march away";
}

}  // namespace
