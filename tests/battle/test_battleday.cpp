// One battle day on a land region with two hostile stacks: the log of the day and its
// rounds, the ranges walked down to the assault, the rate of fire, the attacker draw and the
// elements it never picks, the naval range rule, the stacks split before the battle, and
// failures that end the day.
#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "battleday_fixture.h"
#include "core/URandomBag.h"
#include "database/UModel.h"
#include "regions/URegionCommon.h"
#include "tests/support/RandomScript.h"

namespace battletest {
namespace {

class BattleDayTest : public TBattleDayTest {
protected:
  // North attacks South's brigade in the region.
  void TwoStacks() {
    A = Place(North, {0}, Region, 0);
    B = Place(South, {0}, Region, 1);
  }
  TGroup* A = nullptr;
  TGroup* B = nullptr;
};

TEST_F(BattleDayTest, ADayOfSixRoundsWithItsLog) {
  TwoStacks();
  TStandInEngine Engine(*World);
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  EXPECT_EQ(BattleCount("Battle in 2 R2 Day: 1 Round: "), 6);
  EXPECT_EQ(BattleCount("Battle in 2 R2 Day: 1 Round: 0"), 1);
  EXPECT_EQ(BattleCount("<<<-----START----->>>"), 1);
  EXPECT_EQ(BattleCount("Starting CheckBattles, a battle occurs in region R2 at day 1"), 1);
  for (int32_t R = 1; R <= 5; ++R) EXPECT_EQ(BattleCount("Round # " + std::to_string(R) + " starting"), 1) << R;
  for (int32_t R = 0; R <= 5; ++R) EXPECT_EQ(BattleCount("Round " + std::to_string(R) + " ended"), 1) << R;
  EXPECT_EQ(BattleCount("Round # 6"), 0);
  EXPECT_EQ(HostCount("A battle occurs in region R2 at day 1"), 1);
  std::set<TFaction*> Sides(InBattle.begin(), InBattle.end());
  EXPECT_EQ(Sides, (std::set<TFaction*>{North, South}));
  // Every element fought every round: the stand-in action only counts shots.
  EXPECT_FALSE(Engine.Acts.empty());
  std::set<int32_t> Rounds;
  for (const TAct& Act : Engine.Acts) Rounds.insert(Act.Round);
  EXPECT_EQ(Rounds, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(BattleDayTest, NoRoundOrAnEmptyFieldStillClosesTheDay) {
  TwoStacks();
  cbtNbRoundsPerDay = 0;
  TStandInEngine Engine(*World);
  std::vector<TFaction*> InBattle = {North};
  EXPECT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  EXPECT_TRUE(InBattle.empty());
  EXPECT_EQ(BattleCount("Battle in"), 0);
  EXPECT_FALSE(Engine.CombatOccurred);

  // A stack alone engages nobody: the pool is empty and the day ends after round 0's start.
  cbtNbRoundsPerDay = 6;
  ClearBattleLog();
  TStandInEngine Alone(*World);
  EXPECT_TRUE(Alone.CheckBattles(3, 1, InBattle));
  Place(North, {0}, 4, 0);
  EXPECT_TRUE(Alone.CheckBattles(4, 2, InBattle));
  EXPECT_EQ(BattleCount("Battle in 4 R4 Day: 2 Round: 0"), 1);
  EXPECT_EQ(BattleCount("Round: 1"), 0);
  EXPECT_EQ(BattleCount("<<<-----START----->>>"), 0);
  EXPECT_TRUE(Alone.Acts.empty());
}

// Infantry of range 3 and rate of fire 2 on terrain that shortens every range by 1; the guns
// keep range 1, which the terrain brings to the assault only.
TEST_F(BattleDayTest, RangesRateOfFireAndLaterRounds) {
  Models->Get(0)->Range = 3;
  Models->Get(0)->ROF = 2;
  for (int32_t W = 0; W < WeatherCount; ++W) Plains().RangeMod[W] = -1;
  TwoStacks();
  TStandInEngine Engine(*World);
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  // Element -> round -> the ranges it acted at, in order.
  std::map<TSubUnit*, std::map<int32_t, std::vector<int32_t>>> Ranges;
  for (const TAct& Act : Engine.Acts) Ranges[Act.Element][Act.Round].push_back(Act.Range);
  ASSERT_EQ(Ranges.size(), 6u);
  for (const auto& [E, ByRound] : Ranges) {
    const bool Infantry = E->ModelUID == 0;
    ASSERT_EQ(ByRound.size(), 6u) << E->GetName();
    for (const auto& [Round, List] : ByRound) {
      std::vector<int32_t> Expected;
      if (Infantry) Expected = Round == 0 ? std::vector<int32_t>{2, 2, 0} : std::vector<int32_t>{1, 1, 0};
      else Expected = {0};
      EXPECT_EQ(List, Expected) << E->GetName() << " round " << Round;
    }
  }
  EXPECT_EQ(BattleCount("Battle is now at range 3"), 0);
  EXPECT_EQ(BattleCount("Round: 0 Battle is now at range 2"), 1);
  EXPECT_EQ(BattleCount("Round: 1 Battle is now at range 2"), 0);
  EXPECT_EQ(BattleCount("Round: 1 Battle is now at range 1"), 1);
}

TEST_F(BattleDayTest, OneEngagedGroupLeftPassesTheRanges) {
  TwoStacks();
  TStandInEngine Engine(*World);
  Engine.OnEngaged = [](std::vector<TGroup*>& Groups) {
    if (Groups.size() > 1) Groups.resize(1);
  };
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  EXPECT_TRUE(Engine.Acts.empty());
  // Range 1 down to 0, then the end: one change of range per round.
  EXPECT_EQ(BattleCount("Changing range"), 6);
  for (int32_t R = 0; R <= 5; ++R) EXPECT_EQ(BattleCount("Round " + std::to_string(R) + " ended"), 1) << R;
}

// Initiatives 3 and 15 put 9 and 225 copies in the attacker draw; every entry's copies are
// its initiative squared while it may act.
TEST_F(BattleDayTest, TheAttackerDrawWeighsInitiativeSquared) {
  Models->Get(0)->Initiative = 3;
  Models->Get(1)->Initiative = 15;
  TwoStacks();
  TStandInEngine Engine(*World);
  std::set<int32_t> Seen;
  int32_t Checked = 0;
  Engine.OnAction = [&](TStandInEngine& E, int32_t, int32_t) {
    if (E.Round() == 0) return;  // no surprise after the first round
    TRandomBag Bag;
    E.FillAttackerBag(Bag);
    std::map<int32_t, int32_t> Copies;
    for (int32_t V : Bag.Entries) ++Copies[V];
    for (const auto& [I, N] : Copies) {
      const int32_t Ini = E.RoundInfos()[static_cast<size_t>(I)].RoundInitiative;
      EXPECT_EQ(N, Ini * Ini);
      Seen.insert(N);
      ++Checked;
    }
  };
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  EXPECT_GT(Checked, 0);
  EXPECT_EQ(Seen, (std::set<int32_t>{9, 225}));
}

// Elements the draw never picks, beside infantry that does act.
TEST_F(BattleDayTest, ElementsNeverDrawn) {
  TModel* Support = AddModel("Supply Train", 0, 4, 40);
  Support->IsSupport = true;
  TModel* Air = AddModel("Balloon", 0, 4, 40);
  Air->IsSupport = false;
  Air->TargetType = 2;
  TModel* Stuck = AddModel("Barge", 0, 4, 40);
  Stuck->IsSupport = false;
  Stuck->MoveType = 5;
  Plains().MoveCost[0][5] = ImpassableCost;
  const int32_t SupportDef = AddSingleDef("Train", Support->UID);
  const int32_t AirDef = AddSingleDef("Balloons", Air->UID);
  const int32_t StuckDef = AddSingleDef("Barges", Stuck->UID);
  A = Place(North, {0, 3, SupportDef, AirDef, StuckDef}, Region, 0);
  B = Place(South, {0}, Region, 1);
  TStandInEngine Engine(*World);
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  std::set<int32_t> Acting;
  for (const TAct& Act : Engine.Acts) {
    const TModel* M = Act.Element->GetModel();
    Acting.insert(M->UID);
    EXPECT_FALSE(M == Support && Act.Range == 0) << "a support element assaulted";
  }
  EXPECT_TRUE(Acting.count(0));
  EXPECT_TRUE(Acting.count(Support->UID)) << "the train fires at range 1";
  EXPECT_FALSE(Acting.count(2)) << "the lone leader";
  EXPECT_FALSE(Acting.count(Air->UID)) << "air target in a land region";
  EXPECT_FALSE(Acting.count(Stuck->UID)) << "terrain it cannot cross";
}

// With the cohesion rule an element that routs stops acting, and so does every element of
// a unit that is mostly routing; the entries are weighed again as soon as it happens.
TEST_F(BattleDayTest, RoutingElementsAndTheirUnitStopActing) {
  TwoStacks();
  TStandInEngine Engine(*World);
  TUnit* Routed = nullptr;
  size_t MarkedAt = 0;
  Engine.OnAction = [&](TStandInEngine& E, int32_t Index, int32_t) {
    if (Routed) return;
    TSubUnit* Actor = E.RoundSubList()[static_cast<size_t>(Index)];
    Routed = Actor->GetUnit();
    Actor->BattleMark = 1;  // one of three elements: the unit holds
    Routed->Get(Actor == Routed->Get(0) ? 1 : 0)->BattleMark = 1;  // two of three: mostly routing
    E.RefreshUnitEntries(Routed);
    MarkedAt = E.Acts.size();
  };
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  ASSERT_NE(Routed, nullptr);
  for (size_t I = MarkedAt; I < Engine.Acts.size(); ++I)
    EXPECT_NE(Engine.Acts[I].Element->GetUnit(), Routed) << "action " << I;
  EXPECT_GT(Engine.Acts.size(), MarkedAt);
}

// The engine keeps the draw's copies per entry; a bag rebuilt for every action, as the rule
// reads, must give the same day: the same actors in the same order and the same log.
TEST_F(BattleDayTest, KeptWeightsGiveTheDayOfABagRebuiltForEveryAction) {
  Models->Get(0)->Range = 2;
  Models->Get(0)->ROF = 2;
  Models->Get(0)->Initiative = 4;
  Models->Get(1)->Initiative = 11;
  Models->Get(4)->Initiative = 7;
  struct TRun {
    std::vector<std::pair<int32_t, int32_t>> Acts;  // element UID, range
    std::vector<std::string> Log;
    std::vector<std::pair<int32_t, int32_t>> Draws;
  };
  auto Fight = [&](bool Rebuild) {
    RandSeed = 4711;
    ResetGameUIDs();
    ClearBattleLog();
    TGroup* N1 = Place(North, {0, 4}, Region, 0);
    TGroup* N2 = Place(North, {0}, Region, 0);
    TGroup* S1 = Place(South, {4, 0}, Region, 1);
    TStandInEngine Engine(*World);
    Engine.RebuildAttackerBag = Rebuild;
    int32_t Count = 0;
    // Every seventh action routs the actor's unit: weights change in the middle of a range.
    Engine.OnAction = [&](TStandInEngine& E, int32_t Index, int32_t) {
      if (++Count % 7 != 0) return;
      TUnit* U = E.RoundSubList()[static_cast<size_t>(Index)]->GetUnit();
      for (int32_t I = 0; I < U->Count(); ++I) U->Get(I)->BattleMark = 1;
      E.RefreshUnitEntries(U);
    };
    qortest::TRandomScript Script;
    std::vector<TFaction*> InBattle;
    EXPECT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
    TRun Run;
    for (const TAct& Act : Engine.Acts) Run.Acts.emplace_back(Act.Element->UID, Act.Range);
    Run.Log = BattleLines();
    Run.Draws = Script.Draws;
    for (TGroup* G : {N1, N2, S1}) {
      TFaction* F = G->GetFaction();
      EXPECT_TRUE(F->KillGroup(G, false));
    }
    return Run;
  };
  const TRun Kept = Fight(false);
  const TRun Again = Fight(false);
  const TRun Rebuilt = Fight(true);
  EXPECT_GT(Kept.Acts.size(), 20u);
  EXPECT_EQ(Kept.Acts, Rebuilt.Acts);
  EXPECT_EQ(Kept.Draws, Rebuilt.Draws);
  EXPECT_EQ(Kept.Log, Rebuilt.Log);
  EXPECT_EQ(Kept.Acts, Again.Acts);
  EXPECT_EQ(Kept.Log, Again.Log);
}

// Two fleets out of ammunition in a navigable region: nobody fires, and range 1 asks the best
// manoeuvring fleet's commander whether they close in.
TEST_F(BattleDayTest, NavalRangeRule) {
  auto Sea = std::make_unique<TTerrainDef>();
  Sea->UID = 1;
  Sea->Name = "Sea";
  Sea->Kind = 1;
  for (int32_t W = 0; W < WeatherCount; ++W) {
    for (int32_t M = 0; M < MoveTypeCount; ++M) Sea->MoveCost[W][M] = 1;
    Sea->MaxRange[W] = 99;
    Sea->Combat_Units_Quota[W] = 230;
    Sea->Support_Units_Quota[W] = 120;
    Sea->Combat_Units_OffCost[W] = Sea->Support_Units_OffCost[W] = 100;
  }
  TerrainDefs->Add(std::move(Sea));
  constexpr int32_t Bay = 3;
  GetRegionDefs()->Get(Bay)->TerrainType = 1;
  ASSERT_TRUE(GetRegionDefs()->IsNavigable(Bay, 0));
  Models->Get(3)->Range = 2;
  Models->Get(3)->AmmoUsage = 5;
  cbtNbRoundsPerDay = 1;
  auto Fight = [&](std::initializer_list<int32_t> NorthDefs, std::initializer_list<int32_t> SouthDefs) {
    ClearBattleLog();
    TGroup* N = Place(North, NorthDefs, Bay, 0);
    TGroup* S = Place(South, SouthDefs, Bay, 1);
    for (TGroup* G : {N, S})
      for (TSubUnit* E : Elements(G)) E->Ammo = 0;
    TStandInEngine Engine(*World);
    // Both fleets fight, whatever targets they took.
    Engine.OnEngaged = [&](std::vector<TGroup*>& Groups) { Groups = Cmns().Get(Bay)->Groups; };
    std::vector<TFaction*> InBattle;
    EXPECT_TRUE(Engine.CheckBattles(Bay, 1, InBattle));
    std::vector<TAct> Acts = Engine.Acts;
    for (TGroup* G : {N, S}) G->GetFaction()->KillGroup(G, false);
    return Acts;
  };
  // No commander: the range stays once, then the round ends without an assault.
  std::vector<TAct> Acts = Fight({2}, {2});
  EXPECT_EQ(BattleCount("Naval Battle, range remained same"), 1);
  EXPECT_EQ(BattleCount("Round: 0 Battle is now at range 1"), 2);
  EXPECT_EQ(BattleCount("Prepare to grapple!"), 0);
  EXPECT_EQ(BattleCount("Battle is now at range 0"), 0);
  EXPECT_TRUE(Acts.empty());
  // Admirals of offensive 7 (the highest rating) pass the die of 10 seven times in ten: the
  // fleets then grapple and fight at range 0 only; else the range stays once as before.
  TModel* Admiral = AddLeaderModel("Admiral", 1, 1, 3, false, true);
  Admiral->Offensive = 7;
  AddDef("Flagship", {{Admiral->UID, 1}, {3, 2}});
  const int32_t Flagship = ListUnitDefs->Count() - 1;
  int32_t Grappled = 0;
  for (uint32_t Seed = 1; Seed <= 8; ++Seed) {
    RandSeed = Seed;
    Acts = Fight({Flagship}, {Flagship});
    const int32_t Grapple = BattleCount("Prepare to grapple!");
    EXPECT_EQ(Grapple + BattleCount("Naval Battle, range remained same"), 1) << Seed;
    EXPECT_EQ(Grapple == 1, !Acts.empty()) << Seed;
    for (const TAct& Act : Acts) EXPECT_EQ(Act.Range, 0);
    Grappled += Grapple;
  }
  EXPECT_GT(Grappled, 0);
}

TEST_F(BattleDayTest, MixedStackIsSplitBeforeTheFirstRound) {
  TGroup* Mixed = Place(North, {0, 2}, Region, 0);
  Place(South, {0}, Region, 1);
  ASSERT_TRUE(Mixed->IsMixedLandNaval());
  cbtNbRoundsPerDay = 0;
  TStandInEngine Engine(*World);
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  int32_t NorthStacks = 0;
  for (TGroup* G : Cmns().Get(Region)->Groups) NorthStacks += G->FactionUID == North->UID ? 1 : 0;
  EXPECT_EQ(NorthStacks, 2);
  EXPECT_FALSE(Mixed->IsMixedLandNaval());
}

TEST_F(BattleDayTest, FailuresAreReportedAndTheDayCloses) {
  TwoStacks();
  TStandInEngine Engine(*World);
  Engine.OnRetreats = [](int32_t Round) {
    if (Round == 2) throw std::runtime_error("retreat table broken");
  };
  std::vector<TFaction*> InBattle;
  EXPECT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  EXPECT_EQ(MainCount("Exception caught: retreat table broken Region 2"), 1);
  EXPECT_EQ(MainCount("DebugStep:"), 1);
  EXPECT_EQ(InBattle.size(), 2u) << "the closing steps ran: the list is handed over";
  EXPECT_EQ(BattleCount("Round 1 ended"), 1);
  EXPECT_EQ(BattleCount("Round 2 ended"), 0);
  // The surprise of the day was cleared by the closing steps.
  EXPECT_EQ(A->Surprise, 0);

  // A region the world does not hold cannot start a day.
  TStandInEngine Other(*World);
  InBattle = {North};
  EXPECT_FALSE(Other.CheckBattles(999, 1, InBattle));
  EXPECT_TRUE(InBattle.empty());
  EXPECT_EQ(MainCount("Region not found Region 999"), 1);
}

// The day's end shares each stack's supplies among its units: held to a plain sharing of the
// same stocks, with and without an ability that cuts a stack's usage, and on a terrain outside
// the list (whose reports each reading of the usage makes).
TEST_F(BattleDayTest, TheDayEndSharesSuppliesAsAPlainSharing) {
  TAbiDef* Thrift = AddAbility(8, 2, {{0, -40}});
  TModel* Heavy = AddModel("Heavy", 0, 4, 50);
  Heavy->SupplyUsage = 3;
  Heavy->SupplyStore = 10;
  Heavy->AmmoUsage = 2;
  Heavy->AmmoStore = 7;
  TModel* Thrifty = AddModel("Thrifty", 0, 4, 50);
  Thrifty->SupplyUsage = 4;
  Thrifty->SupplyStore = 12;
  Thrifty->AmmoUsage = 1;
  Thrifty->AmmoStore = 5;
  Give(Thrifty, Thrift, 1);
  TModel* Light = AddModel("Light", 0, 4, 50);
  Light->SupplyUsage = 1;
  Light->SupplyStore = 6;
  Light->AmmoStore = 3;
  for (TModel* M : {Heavy, Thrifty, Light}) M->IsSupport = false;
  AddDef("Column", {{Heavy->UID, 2}, {Light->UID, 1}});
  const int32_t Column = ListUnitDefs->Count() - 1;
  AddDef("Thrifty column", {{Thrifty->UID, 1}, {Light->UID, 2}});
  const int32_t ThriftyColumn = ListUnitDefs->Count() - 1;

  struct TCase {
    const char* Name;
    int32_t Region;
    bool Thrift, BadTerrain;
  };
  const TCase Cases[] = {
      {"plain usage", 2, false, false},
      {"usage cut by an ability", 3, true, false},
      {"terrain outside the list", 4, true, true},
  };
  std::mt19937 Rng(7);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int32_t Lead = C.Thrift ? ThriftyColumn : Column;
    Place(North, {Lead, Column, Column, Lead}, C.Region, 0);
    Place(South, {Column, Column, Lead}, C.Region, 1);
    const std::vector<TGroup*> Groups = Cmns().Get(C.Region)->Groups;
    ASSERT_EQ(Groups.size(), 2u);
    for (TGroup* G : Groups)
      for (TSubUnit* E : Elements(G)) {
        E->Supply = static_cast<int32_t>(Rng() % 14);
        E->Ammo = static_cast<int32_t>(Rng() % 9);
      }

    // The stocks the day's end starts its sharing from, taken after the results.
    struct TSharingEngine : TStandInEngine {
      using TStandInEngine::TStandInEngine;
      std::vector<TGroup*> Groups;
      std::vector<std::array<int32_t, 3>> Before;
      bool BadTerrain = false;
      void GiveBattleResults(int32_t Region) override {
        for (TGroup* G : Groups)
          for (TSubUnit* E : Elements(G)) Before.push_back({E->Supply, E->Ammo, E->Power});
        if (BadTerrain) GetRegionDefs()->Get(Region)->SetTerrainType(999);
      }
    } Engine(*World);
    Engine.Groups = Groups;
    Engine.BadTerrain = C.BadTerrain;
    Engine.OnAction = [](TStandInEngine& E, int32_t, int32_t) { E.CombatOccurred = true; };
    std::vector<TFaction*> InBattle;
    const int32_t ReportsBefore = MainCount("too high");
    ASSERT_TRUE(Engine.CheckBattles(C.Region, 1, InBattle));
    const int32_t DayReports = MainCount("too high") - ReportsBefore;
    ASSERT_FALSE(Engine.Before.empty());

    std::vector<std::array<int32_t, 3>> Shared;
    size_t I = 0;
    for (TGroup* G : Groups)
      for (TSubUnit* E : Elements(G)) {
        Shared.push_back({E->Supply, E->Ammo, E->Power});
        E->Supply = Engine.Before[I][0];
        E->Ammo = Engine.Before[I][1];
        E->Power = Engine.Before[I][2];
        ++I;
      }
    ASSERT_EQ(I, Engine.Before.size());
    EXPECT_NE(Shared, Engine.Before) << "the sharing moved nothing";
    if (C.Thrift && !C.BadTerrain) { EXPECT_EQ(Groups[0]->GetSupplyUsageMod(0), 60); }
    for (TGroup* G : Groups) {
      G->Update(4);
      G->ShareSupply();
    }
    std::vector<std::array<int32_t, 3>> Plain;
    for (TGroup* G : Groups)
      for (TSubUnit* E : Elements(G)) Plain.push_back({E->Supply, E->Ammo, E->Power});
    EXPECT_EQ(Shared, Plain);
    EXPECT_EQ(DayReports > 0, C.BadTerrain);
    if (C.BadTerrain) { EXPECT_EQ(MainCount("too high") - ReportsBefore - DayReports, DayReports); }
  }
}

// A stack looks for a hidden enemy with its own kind's detection: a land stack's sea
// detection, however keen, finds nobody, its land detection does; and its sea detection,
// left unasked, still reads the units' best.
TEST_F(BattleDayTest, ALandStackLooksForHiddenEnemiesWithItsLandDetection) {
  struct TCase {
    int32_t Land, Sea;
    bool Seen;
  };
  Models->Get(1)->HideValue = 50;
  for (const TCase& C : {TCase{0, 99, false}, TCase{99, 0, true}, TCase{99, 99, true}, TCase{0, 0, false}}) {
    Models->Get(0)->DetectLand = C.Land;
    Models->Get(0)->DetectSea = C.Sea;
    TGroup* N = Place(North, {0}, Region, 0);
    TGroup* S = Place(South, {1}, Region, 1);
    Cmns().GiveGroupsTargets(Region, 0, 1, 0, true);
    EXPECT_EQ(N->TargetGroupUID == S->UID, C.Seen) << C.Land << " " << C.Sea;
    int32_t Sea = 0;
    for (const auto& U : *N) Sea = std::max(Sea, U->GetDetectSea());
    EXPECT_EQ(N->GetDetectSea(), Sea) << C.Land << " " << C.Sea;
    for (TGroup* G : {N, S}) G->GetFaction()->KillGroup(G, false);
  }
}

}  // namespace
}  // namespace battletest
