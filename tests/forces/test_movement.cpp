// Movement: element and unit step costs, the step-cost cache, stack paths and move classes,
// load days, links, and the daily movement on the fixture map A-B-C-D with its strait.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "database/UPathFinder.h"
#include "database/UStrucDef.h"
#include "database/UWorldLink.h"
#include "forces/UMovementRules.h"
#include "regions/UStructures.h"
#include "tests/forces/movement_fixture.h"

namespace forcestest {
namespace {

class MovementTest : public TMovementTest {};

// ---- element and unit costs -------------------------------------------------------------------

TEST_F(MovementTest, ElementStepCosts) {
  TGroup* G = StackAt(Faction, rA, {dFoot});
  TSubUnit* E = G->Get(0)->Get(0);
  E->SetUnitRef(G->Get(0));
  TModel* M = E->GetModel();
  struct TCase {
    const char* What;
    int32_t Ratio, MarshDays;
    bool Simple;
    int32_t Expected;
  };
  const TCase Cases[] = {
      {"plain", 100, 4, false, 4},
      {"half speed", 50, 4, false, 8},
      {"simple costs", 50, 4, true, 1},
      {"cannot move", 0, 4, false, ImpassableCost},
      {"impassable", 100, ImpassableCost, false, ImpassableCost},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    M->MoveRatio = C.Ratio;
    SetCosts(Terrain(2), C.MarshDays, ImpassableCost);
    sysSimplePFCost = C.Simple;
    EXPECT_EQ(E->GetMoveCost(rB, rA), C.Expected);
  }
}

TEST_F(MovementTest, LoneLeaderRoadsAndLanding) {
  SetCosts(Terrain(2), 5, ImpassableCost);
  TGroup* L = StackAt(Faction, rA, {3});  // a lone leader
  TSubUnit* Leader = L->Get(0)->Get(0);
  Leader->SetUnitRef(L->Get(0));
  EXPECT_EQ(Leader->GetDayCost(rB, 2, rA, true), 2);  // "terLeaderCostOther"

  TGroup* G = StackAt(Faction, rA, {dFoot});
  TSubUnit* E = G->Get(0)->Get(0);
  E->SetUnitRef(G->Get(0));
  SetCosts(Terrain(2), 6, ImpassableCost);
  SetCosts(Terrain(0), 2, ImpassableCost);
  TRegionCmn* B = World->RegionCmns->Get(rB);
  B->TransportLvl = 1;  // a track, the old rule: Min(6, 150 x 2 / 100)
  EXPECT_EQ(E->GetDayCost(rB, 2, rA, true), 3);
  B->TransportLvl = 2;  // a road, the new rule: Real 1.98 raised to 2, ClearPart 2
  terNewRoadCalc = 1;
  EXPECT_EQ(E->GetDayCost(rB, 2, rA, true), 2);

  // A land stack under river move leaving navigable water for land pays the landing delay.
  B->TransportLvl = 0;
  G->SetSpecOrder(21, true, false);
  EXPECT_EQ(E->GetDayCost(rC, 2, rS, true), 5);
  DaysPerTurn = 4;
  EXPECT_EQ(E->GetDayCost(rC, 2, rS, true), 3);
}

TEST_F(MovementTest, UnitUnderConstructionCannotMove) {
  TGroup* G = StackAt(Faction, rA, {dFoot});
  TSubUnit* E = G->Get(0)->Get(0);
  E->SetUnitRef(G->Get(0));
  E->UnderConstruction = 1;
  EXPECT_EQ(E->GetFinalMoveRatio(rB), 0);
  EXPECT_EQ(G->Get(0)->GetMoveCost(rA, rB, true), ImpassableCost);
  EXPECT_EQ(G->GetMinMoveRatio(), 0);
}

// The one-walk test of a stack against its definition: fixed if a unit is fixed, static if
// the threshold reaches the slowest ratio (0 while a unit is being built, 0 without elements).
TEST_F(MovementTest, FixedOrStaticAgreesWithTheSlowestRatioAndTheFixedUnits) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Defs;
    int32_t Fixed;     // index of a fixed unit, -1 for none
    int32_t Building;  // index of a unit under construction, -1 for none
    bool NoElements;   // the first unit's elements removed
  };
  const std::vector<TCase> Cases = {
      {"foot", {dFoot}, -1, -1, false},
      {"foot and guns", {dFoot, dGuns}, -1, -1, false},
      {"guns fixed", {dFoot, dGuns}, 1, -1, false},
      {"foot fixed, guns built", {dFoot, dGuns}, 0, 1, false},
      {"guns built", {dFoot, dGuns}, -1, 1, false},
      {"foot built", {dFoot, dGuns}, -1, 0, false},
      {"no elements", {dFoot}, -1, -1, true},
      {"no elements beside guns", {dGuns, dFoot}, -1, -1, true},
      {"no units", {}, -1, -1, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGroup* G = StackAt(Faction, rA, {});
    for (int32_t D : C.Defs) ASSERT_NE(NewUnit(G, D, "Unit"), nullptr);
    if (C.Fixed >= 0) G->Get(C.Fixed)->FixType = 1;
    if (C.Building >= 0) G->Get(C.Building)->Get(0)->UnderConstruction = 1;
    if (C.NoElements)
      while (G->Get(0)->Count() > 0) G->Get(0)->Delete(G->Get(0)->Count() - 1);
    bool AnyFixed = false;
    for (const auto& U : *G) AnyFixed = AnyFixed || U->IsFixed();
    for (int32_t Threshold : {-1, 0, 49, 50, 99, 100, 101}) {
      EXPECT_EQ(G->IsFixedOrStatic(true, Threshold), Threshold >= G->GetMinMoveRatio() || AnyFixed)
          << "threshold " << Threshold;
      EXPECT_EQ(G->IsFixedOrStatic(false, Threshold), AnyFixed) << "threshold " << Threshold;
    }
  }
}

// The same test over random stacks of several units of three elements each: elements of random
// paces (a static one and a negative one among them), units fixed and elements under
// construction anywhere, against the plain reading of every unit.
TEST_F(MovementTest, FixedOrStaticIsThePlainReadingOverRandomStacks) {
  std::vector<int32_t> Models = {MFoot, MGuns};
  for (const int32_t Ratio : {0, 30, -5}) {
    TModel* M = AddModel("Pace " + std::to_string(Ratio), 0, 5, 60);
    M->MoveRatio = Ratio;
    Models.push_back(M->UID);
  }
  AddDef("Three", {{MFoot, 3}});
  std::mt19937 Rng(156);
  int32_t Early = 0, Late = 0;
  for (int32_t Round = 0; Round < 300; ++Round) {
    SCOPED_TRACE(Round);
    TGroup* G = StackAt(Faction, rA, {});
    const int32_t Units = 1 + static_cast<int32_t>(Rng() % 4);
    for (int32_t I = 0; I < Units; ++I) ASSERT_NE(NewUnit(G, 10, "Unit"), nullptr);
    for (const auto& U : *G) {
      for (const auto& E : *U) {
        // The negative pace is rare, so that most stacks are settled by the others.
        E->ModelUID = Models[Rng() % (Round % 5 == 0 ? Models.size() : Models.size() - 1)];
        E->UnderConstruction = Rng() % 12 == 0 ? 1 : 0;
      }
      U->FixType = Rng() % 10 == 0 ? 1 : 0;
    }
    bool AnyFixed = false, Building = false;
    int32_t Min = MaxInt;
    for (const auto& U : *G) {
      AnyFixed = AnyFixed || U->IsFixed();
      for (const auto& E : *U) {
        Building = Building || E->UnderConstruction == 1;
        Min = std::min(Min, E->GetModel()->MoveRatio);
      }
    }
    const int32_t Slowest = Building || Min == MaxInt ? 0 : Min;
    for (const int32_t Threshold : {-6, -5, -1, 0, 29, 30, 50, 100}) {
      const bool Want = AnyFixed || Threshold >= Slowest;
      EXPECT_EQ(G->IsFixedOrStatic(true, Threshold), Want) << "threshold " << Threshold;
      EXPECT_EQ(G->IsFixedOrStatic(false, Threshold), AnyFixed) << "threshold " << Threshold;
      // Stacks settled by their first unit and stacks read to their last both come up.
      if (Want && !AnyFixed) (G->Get(0)->IsFixed() || Threshold >= G->Get(0)->GetMinMoveRatio() ? Early : Late)++;
    }
  }
  EXPECT_GE(Early, 100);
  EXPECT_GE(Late, 30);
}

// The patrol value a faction meets on entering a region: its enemies' field stacks (neither
// inside a structure, nor in posture 2, nor fixed or static), whoever stands beside them.
TEST_F(MovementTest, EnemyPatrolValueCountsTheEnemiesMovableFieldStacksOnly) {
  Models->Get(MFoot)->Patrol = 10;
  TFaction* Third = AddFaction(9, "West");  // neither side's enemy
  Third->Owner = World->Factions.get();
  Third->AILevel = 2;
  World->Relations.AddColumn(Third->UID, RelationUnset);
  TGroup* Own = StackAt(Faction, rB, {dFoot});
  TGroup* Neutral = StackAt(Third, rB, {dFoot});
  TGroup* Enemy = StackAt(Foreign, rB, {dFoot});
  TGroup* Fixed = StackAt(Foreign, rB, {dFoot});
  Fixed->Get(0)->FixType = 1;
  TGroup* Resting = StackAt(Foreign, rB, {dFoot});
  Resting->Posture = 2;
  TGroup* Built = StackAt(Foreign, rB, {dFoot});
  Built->Get(0)->Get(0)->UnderConstruction = 1;
  World->RegionCmns->Update(rB, 16);
  ASSERT_EQ(World->RegionCmns->Get(rB)->Groups.size(), 6u);
  TRegionCmns& Cmns = *World->RegionCmns;
  // No control of the region to add: the value is the stacks' own.
  const int32_t One = Enemy->GetPatrolValue();
  ASSERT_GT(One, 0);
  EXPECT_EQ(Cmns.GetEnemyPatrolValue(Faction->UID, rB), One);
  Fixed->Get(0)->FixType = 0;
  Resting->Posture = 0;
  EXPECT_EQ(Cmns.GetEnemyPatrolValue(Faction->UID, rB), One + Fixed->GetPatrolValue() +
                                                             Resting->GetPatrolValue());
  // The other side sees the faction's stack alone; the neutral sees nobody.
  EXPECT_EQ(Cmns.GetEnemyPatrolValue(Foreign->UID, rB), Own->GetPatrolValue());
  EXPECT_EQ(Cmns.GetEnemyPatrolValue(Third->UID, rB), 0);
  // A faction of no list is nobody's enemy.
  EXPECT_EQ(Cmns.GetEnemyPatrolValue(99, rB), 0);
  EXPECT_GT(Neutral->GetPatrolValue(), 0);
}

TEST_F(MovementTest, CrossingsAddTheirCost) {
  TGroup* G = StackAt(Faction, rC, {dFoot});
  // Entering D (clear, 1 day) across the strait crossing (2 days).
  EXPECT_EQ(G->Get(0)->GetMoveCost(rC, rD, true), 3);
  EXPECT_EQ(G->Get(0)->GetMoveCost(rC, rD, false), 1);
}

TEST_F(MovementTest, StepCostCacheKeysAndHosting) {
  EXPECT_EQ(TUnit::MoveCostKey(10, 2), 98314);
  EXPECT_EQ(TUnit::MoveCostKey(2, 10), 360450);
  TGroup* G = StackAt(Faction, 10, {dFoot});
  TUnit* U = G->Get(0);
  // Outside hosting nothing is kept.
  EXPECT_EQ(U->GetMoveCost(10, 2, true), 4);
  EXPECT_TRUE(U->MoveCostCache.empty());
  // While hosting each answer is kept under its key, and returned even after a change.
  World->Host.Resolving = true;
  EXPECT_EQ(U->GetMoveCost(10, 2, true), 4);
  EXPECT_EQ(U->GetMoveCost(2, 10, true), 1);
  EXPECT_EQ(U->MoveCostCache.size(), 2u);
  EXPECT_EQ(U->MoveCostCache.at(98314), 4);
  EXPECT_EQ(U->MoveCostCache.at(360450), 1);
  SetCosts(Terrain(2), 9, ImpassableCost);
  EXPECT_EQ(U->GetMoveCost(10, 2, true), 4);
  U->ClearMoveCostCache();
  EXPECT_EQ(U->GetMoveCost(10, 2, true), 9);
  // A special order change of the stack clears it too.
  World->Host.Resolving = false;
}

// The unit's table of step costs against a plain ordered map, over the keys of a day-1 search
// of a large map: enough entries to grow it several times, neighbouring keys that share their
// low bits, asks repeated with other answers (the first one stays), and a second turn after
// clearing it.
TEST(MoveCostCacheTest, KeepsWhatAPlainMapKeeps) {
  TMoveCostCache Cache;
  for (int32_t Turn = 0; Turn < 2; ++Turn) {
    std::map<int64_t, int32_t> Plain;
    uint32_t Seed = 12345 + Turn;
    const auto Next = [&Seed] { return Seed = Seed * 1103515245u + 12345u, Seed >> 8; };
    for (int32_t I = 0; I < 20000; ++I) {
      const int32_t Origin = static_cast<int32_t>(Next() % 8000);
      const int32_t Destination = I % 3 == 0 ? Origin + 1 : static_cast<int32_t>(Next() % 8000);
      const int64_t Key = TUnit::MoveCostKey(Origin, Destination);
      const int32_t Cost = static_cast<int32_t>(Next() % 30);
      const auto Found = Plain.find(Key);
      const int32_t* Kept = Cache.find(Key);
      ASSERT_EQ(Kept != nullptr, Found != Plain.end()) << Key;
      if (Kept) {
        ASSERT_EQ(*Kept, Found->second) << Key;
      }
      Plain.emplace(Key, Cost);
      Cache.emplace(Key, Cost);
    }
    ASSERT_EQ(Cache.size(), Plain.size());
    for (const auto& [Key, Cost] : Plain) ASSERT_EQ(Cache.at(Key), Cost) << Key;
    EXPECT_EQ(Cache.find(TUnit::MoveCostKey(9000, 9001)), nullptr);
    Cache.clear();
    EXPECT_TRUE(Cache.empty());
    EXPECT_EQ(Cache.find(Plain.begin()->first), nullptr);
  }
}

// Keys the table's 32-bit entries cannot hold (negative, the empty mark, beyond 32 bits, and
// keys that share their low 32 bits with a key the table holds) are kept apart from it, each
// under its own key.
TEST(MoveCostCacheTest, KeysBeyondThirtyTwoBitsStayApart) {
  const int64_t Wide = int64_t{1} << 32;
  const std::vector<int64_t> Keys = {0,          1,        98314,     0xFFFFFFFEll, 0xFFFFFFFFll,
                                     Wide,       Wide + 1, Wide + 98314, -1,       -Wide,
                                     INT64_MIN,  INT64_MAX, -Wide + 98314};
  TMoveCostCache Cache;
  std::map<int64_t, int32_t> Plain;
  for (int32_t Round = 0; Round < 3; ++Round)
    for (size_t I = 0; I < Keys.size(); ++I) {
      const int32_t Cost = static_cast<int32_t>(I * 10 + static_cast<size_t>(Round));
      Cache.emplace(Keys[I], Cost);
      Plain.emplace(Keys[I], Cost);
      for (const int64_t K : Keys) {
        const auto Found = Plain.find(K);
        const int32_t* Kept = Cache.find(K);
        ASSERT_EQ(Kept != nullptr, Found != Plain.end()) << K;
        if (Kept) ASSERT_EQ(*Kept, Found->second) << K;
      }
    }
  EXPECT_EQ(Cache.size(), Keys.size());
  Cache.clear();
  for (const int64_t K : Keys) EXPECT_EQ(Cache.find(K), nullptr) << K;
}

// A copy keeps what the table keeps and goes its own way after; a table moved from is empty
// and takes costs again. Blocks a table outgrew or left serve the next tables: none of them
// finds a step it never kept.
TEST(MoveCostCacheTest, CopiesMovesAndReusedBlocks) {
  const auto Fill = [](TMoveCostCache& C, int64_t From, int32_t N, int32_t Cost) {
    for (int32_t I = 0; I < N; ++I) C.emplace(From + I * 7, Cost + I);
  };
  {
    TMoveCostCache A;
    Fill(A, 1000, 600, 1);
    A.emplace(-5, 77);
    TMoveCostCache B(A);
    B.emplace(3, 9);
    EXPECT_EQ(A.find(3), nullptr);
    EXPECT_EQ(B.size(), A.size() + 1);
    for (int32_t I = 0; I < 600; ++I) ASSERT_EQ(B.at(1000 + I * 7), 1 + I);
    EXPECT_EQ(B.at(-5), 77);
    TMoveCostCache C;
    C = B;
    EXPECT_EQ(C.size(), B.size());
    TMoveCostCache D(std::move(C));
    EXPECT_TRUE(C.empty());
    EXPECT_EQ(C.find(1000), nullptr);
    C.emplace(1000, 5);
    EXPECT_EQ(C.at(1000), 5);
    EXPECT_EQ(D.at(1000), 1);
    EXPECT_EQ(D.at(3), 9);
    D = std::move(A);
    EXPECT_EQ(D.find(3), nullptr);
    EXPECT_EQ(D.at(-5), 77);
  }
  // The blocks the tables above left, of every size they grew through, now serve these.
  for (int32_t Round = 0; Round < 3; ++Round) {
    TMoveCostCache E;
    Fill(E, 20000 + Round, 700, 100);
    for (int32_t I = 0; I < 600; ++I) ASSERT_EQ(E.find(1000 + I * 7), nullptr) << I;
    for (int32_t I = 0; I < 700; ++I) ASSERT_EQ(E.at(20000 + Round + I * 7), 100 + I);
    EXPECT_EQ(E.size(), 700u);
  }
}

TEST_F(MovementTest, LandUnitInAFleetCostsOneDay) {
  TGroup* G = StackAt(Faction, rS, {dFrigates, dFoot});
  ASSERT_EQ(G->GetKind(), 2);
  TUnit* Land = G->Get(0)->GetKind() == 0 ? G->Get(0) : G->Get(1);
  EXPECT_EQ(Land->GetMoveCost(rS, rB, true), 1);
  // The fleet's step leaves its land units out.
  EXPECT_EQ(G->GetMoveCost(rO, true), 1);
}

TEST_F(MovementTest, TheSlowestElementSetsTheUnitsPace) {
  AddDef("Mixed", {{MFoot, 1}, {MGuns, 1}, {2, 1}});
  TGroup* G = StackAt(Faction, rA, {10});
  TUnit* U = G->Get(0);
  EXPECT_EQ(U->GetMoveSubUnit()->ModelUID, MGuns);
  EXPECT_EQ(U->GetMinMoveRatio(), 50);
  EXPECT_EQ(U->GetMoveType(), 3);
  EXPECT_EQ(U->GetMoveCost(rA, rB, true), 8);
  // A unit of lone leaders moves at its first element's pace.
  TGroup* L = StackAt(Faction, rA, {3});
  EXPECT_EQ(L->Get(0)->GetMoveSubUnit(), L->Get(0)->Get(0));
}

// The element that sets the pace, against the plain reading of every ratio asked afresh: the
// slowest element that is not a lone leader, the last support element among the slowest, the
// first element when all lead alone. Elements of random models (ratios with ties, support,
// lone leaders, leaders with troops) in random order, runs of one model among them, some with
// a rank offset that takes a lone leader's lead away; the slowest ratio beside it.
TEST_F(MovementTest, ThePaceElementIsThePlainReadingsOverRandomElements) {
  std::vector<int32_t> Models = {MFoot, MGuns};
  auto Add = [&](const char* Name, int32_t Class, int32_t Ratio, bool Support, int32_t Hits, bool Leads) {
    TModel* M = AddModel(Name, 0, Hits, 60);
    M->MoveType = Class;
    M->MoveRatio = Ratio;
    M->IsSupport = Support;
    if (Leads) {
      M->LeaderRank = 1;
      M->LandLeader = true;
    }
    Models.push_back(M->UID);
  };
  Add("Wagons", 4, 50, true, 5, false);
  Add("Pioneers", 5, 50, true, 5, false);
  Add("Lancers", 6, 30, false, 5, false);
  Add("Train", 2, 30, true, 5, false);
  Add("Staff", 1, 10, false, 1, true);      // a lone leader: never the pace
  Add("Guard HQ", 11, 30, true, 4, true);  // a leader with troops
  AddDef("Six", {{MFoot, 6}});
  TUnit* U = StackAt(Faction, rA, {10})->Get(0);
  ASSERT_EQ(U->Count(), 6);
  auto Plain = [](const TUnit& Unit) {
    TSubUnit* Best = nullptr;
    for (const auto& E : Unit) {
      if (E->IsLeaderOnly()) continue;
      if (!Best || E->GetModel()->MoveRatio < Best->GetModel()->MoveRatio ||
          (E->GetModel()->MoveRatio == Best->GetModel()->MoveRatio && E->GetModel()->IsSupport))
        Best = E.get();
    }
    return Best ? Best : Unit.Get(0);
  };
  std::mt19937 Rng(77);
  int32_t Leaders = 0, SupportTies = 0, Demoted = 0;
  for (int32_t Round = 0; Round < 400; ++Round) {
    // Early rounds draw from few models, so that equal ratios and all-leader units come up.
    const size_t Span = Round < 100 ? 3 + static_cast<size_t>(Round % 3) : Models.size();
    for (const auto& E : *U) E->ModelUID = Models[(Round % 7 == 0 ? 6 : 0) + Rng() % (Round % 7 == 0 ? 1 : Span)];
    if (Round % 11 == 0) U->Get(static_cast<int32_t>(Rng() % 6))->ModelUID = Models[7];
    // A run of one model: an element copies the model of the one before it.
    if (Round % 3 == 0) {
      const int32_t At = 1 + static_cast<int32_t>(Rng() % 5);
      U->Get(At)->ModelUID = U->Get(At - 1)->ModelUID;
    }
    for (const auto& E : *U) E->RankOffset = Round % 5 == 0 && Rng() % 2 == 0 ? -1 : 0;
    SCOPED_TRACE(Round);
    TSubUnit* Want = Plain(*U);
    ASSERT_EQ(U->GetMoveSubUnit(), Want);
    ASSERT_EQ(U->GetMoveType(), Want->GetModel()->MoveType);
    int32_t Slowest = 100;
    for (const auto& E : *U) Slowest = std::min(Slowest, E->GetModel()->MoveRatio);
    ASSERT_EQ(U->GetMinMoveRatio(), Slowest);
    Leaders += Want == U->Get(0) && U->Get(0)->IsLeaderOnly() ? 1 : 0;
    SupportTies += Want->IsSupport() && Want != U->Get(0) ? 1 : 0;
    Demoted += !Want->IsLeaderOnly() && Want->GetModel()->LeaderRank > 0 && Want->GetModel()->Hits == 1 ? 1 : 0;
  }
  EXPECT_GE(Leaders, 10);
  EXPECT_GE(SupportTies, 50);
  EXPECT_GE(Demoted, 3);  // a lone leader's model without its lead sets the pace
}

// A search keeps its steps' costs by region entered only when no element of the stack is
// carried in a class the terrains do not know; the stack's elements are read a model at a
// time, so elements of random models in runs over several units, with the unknown class
// anywhere, against the plain reading of every element.
TEST_F(MovementTest, TheStepsAreKeptByRegionOnlyWithoutACarriedElementOfUnknownClass) {
  TModel* Carried = AddModel("Carried", 0, 5, 60);
  Carried->MoveType = 4;
  Carried->MoveRatio = 100;
  Carried->Weight = -999;
  TModel* Lost = AddModel("Lost", 0, 5, 60);
  Lost->MoveType = MoveTypeCount;
  Lost->MoveRatio = 100;
  Lost->Weight = -999;
  const std::vector<int32_t> Models = {MFoot, MFoot, MGuns, Carried->UID, Lost->UID};
  AddDef("Four", {{MFoot, 4}});
  std::mt19937 Rng(5);
  int32_t Kept = 0, Refused = 0;
  for (int32_t Round = 0; Round < 200; ++Round) {
    SCOPED_TRACE(Round);
    TGroup* G = StackAt(Faction, 8, {});
    const int32_t Units = 1 + static_cast<int32_t>(Rng() % 3);
    for (int32_t I = 0; I < Units; ++I) ASSERT_NE(NewUnit(G, 10, "Unit"), nullptr);
    // Runs: most elements keep the model of the one before them. The first is foot, which
    // sets the pace with a class of its own that is known.
    int32_t Model = MFoot;
    bool First = true;
    for (const auto& U : *G)
      for (const auto& E : *U) {
        if (!First && Rng() % 3 == 0) Model = Models[Rng() % (Round % 4 == 0 ? 4 : Models.size())];
        E->ModelUID = Model;
        First = false;
      }
    bool Unknown = false;
    for (const auto& U : *G)
      for (const auto& E : *U) Unknown = Unknown || E->ModelUID == Lost->UID;
    TUnit& U = *G->Get(0);
    const TUnit::TPaceScope Pace(U);
    U.ClearMoveCostCache();
    U.GetMoveCost(8, 9, false);
    ASSERT_TRUE(U.PaceKit.Usable);
    EXPECT_EQ(U.PaceKit.CostMark != 0, !Unknown);
    (Unknown ? Refused : Kept)++;
  }
  EXPECT_GE(Kept, 40);
  EXPECT_GE(Refused, 40);
}

// A path search keeps the element that sets the pace for all its steps: every step then costs
// what it costs asked on its own, for units of one or several paces, leaders, ships, a land
// unit carried by its fleet and a unit without elements, with scopes nested over two units.
TEST_F(MovementTest, AStepCostsUnderAKeptPaceWhatItCostsAskedAlone) {
  AddDef("Mixed", {{MFoot, 1}, {MGuns, 1}, {2, 1}});
  AddDef("GunsFirst", {{MGuns, 1}, {MFoot, 1}});
  std::vector<TGroup*> Stacks = {StackAt(Faction, rA, {10, dFoot}), StackAt(Faction, rB, {dGuns, 11, 3}),
                                 StackAt(Foreign, rD, {dFoot, dGuns}), StackAt(Faction, rS, {dFrigates, dGunboats}),
                                 StackAt(Faction, rW, {dGunboats, dFoot}), StackAt(Faction, 9, {3})};
  TGroup* Empty = StackAt(Faction, 8, {dFoot});
  Empty->Get(0)->Clear();
  Stacks.push_back(Empty);
  SetCosts(Terrain(2), 4, ImpassableCost);
  auto Costs = [&](TGroup& G, TUnit& U, bool Kept, TUnit* Other) {
    std::vector<int32_t> R;
    for (int32_t A = 0; A < 12; ++A)
      for (int32_t B = 0; B < 12; ++B) {
        U.ClearMoveCostCache();
        G.MoveBlockReason = -7;
        if (Kept) {
          const TUnit::TPaceScope Outer(U);
          // A scope of another unit inside leaves this one's as it was.
          if (Other) {
            const TUnit::TPaceScope Inner(*Other);
          }
          R.push_back(U.GetMoveCost(A, B, (A + B) % 2 == 0));
        } else {
          R.push_back(U.GetMoveCost(A, B, (A + B) % 2 == 0));
        }
        R.push_back(G.MoveBlockReason);
      }
    return R;
  };
  int32_t Units = 0, Differing = 0;
  std::vector<int32_t> First;
  for (TGroup* G : Stacks)
    for (const auto& U : *G) {
      SCOPED_TRACE(U->GetName());
      const std::vector<int32_t> Plain = Costs(*G, *U, false, nullptr);
      EXPECT_EQ(Costs(*G, *U, true, nullptr), Plain);
      EXPECT_EQ(Costs(*G, *U, true, Stacks[0]->Get(0)), Plain);
      if (++Units == 1) First = Plain;
      else Differing += Plain != First ? 1 : 0;
    }
  EXPECT_GE(Units, 10);
  EXPECT_GE(Differing, 5);  // the units do not all cost the same
  // Once the scopes are gone the pace is the elements' again: without its slow guns the mixed
  // unit marches at the foot's pace.
  TUnit& Mixed = *Stacks[0]->Get(0);
  ASSERT_EQ(Mixed.GetMoveSubUnit()->ModelUID, MGuns);
  Mixed.Delete(1);
  EXPECT_EQ(Mixed.GetMoveCost(rA, rB, true), 4);
  // Planning with the kept pace finds the paths the slow element's costs give.
  TGroup* Slow = StackAt(Faction, rA, {10});
  ASSERT_TRUE(Slow->PathExists(rC, true, 0, false));
  EXPECT_EQ(Slow->GetPathCost(true, 0, nullptr), 16);
}

// The computer player's steps under one search's kit: a step into a land region may serve the
// others into it, so every step of the map, twice over, in both orders, costs what it costs
// asked alone, with the block reason it leaves: steps from land and from the sea (a landing,
// weighed against the defenders), across a crossing or not, into a feared region and into a
// closed one, and while hosting, where a step cost the host keeps is read as it is kept.
TEST_F(MovementTest, ComputerStepsUnderAKitCostWhatTheyCostAskedAlone) {
  SetCosts(Terrain(2), 4, ImpassableCost);
  TGroup* G = StackAt(Faction, rB, {dFoot});
  TUnit& U = *G->Get(0);
  TPathFinder* PF = Faction->GetPathFinder();
  ASSERT_NE(PF, nullptr);
  const int32_t Count = RegionDefs->Count();
  Faction->Regions.Fetch(9, true)->AIThreat = 1000000;                 // feared
  World->RegionCmns->Get(10)->BlockState = 1;                          // closed
  Faction->Regions.Fetch(rC, true)->AIOppPower = G->GetPower();        // a landing costs five times
  World->AIMove.Running = true;
  World->AIMove.CostRegion = 11;  // the goal, weighed as a passage is not
  auto Steps = [&](bool Kept, bool Descending) {
    std::optional<TUnit::TPaceScope> Pace;
    std::optional<moverules::TTerrainScope> Terrains;
    if (Kept) Pace.emplace(U), Terrains.emplace();
    std::vector<int32_t> R;
    for (int32_t Pass = 0; Pass < 2; ++Pass)
      for (int32_t I = 0; I < Count * Count; ++I) {
        const int32_t K = Descending ? Count * Count - 1 - I : I;
        const int32_t A = K / Count, B = K % Count;
        if (A == B) continue;
        if (!World->Host.Resolving) U.ClearMoveCostCache();
        G->MoveBlockReason = -7;
        R.push_back(U.GetNodeCost(PF->FindNode(A), PF->FindNode(B)));
        R.push_back(G->MoveBlockReason);
      }
    return R;
  };
  for (const bool Hosting : {false, true}) {
    World->Host.Resolving = Hosting;
    for (const bool Descending : {false, true}) {
      SCOPED_TRACE(std::string(Hosting ? "hosting" : "not hosting") + (Descending ? ", descending" : ""));
      // While hosting, the unit's cache starts with a step into A that the rules would cost
      // otherwise: it is read in both runs.
      auto Start = [&] {
        U.ClearMoveCostCache();
        if (Hosting) U.MoveCostCache.emplace(TUnit::MoveCostKey(rB, rA), 77);
      };
      Start();
      const std::vector<int32_t> Plain = Steps(false, Descending);
      Start();
      EXPECT_EQ(Steps(true, Descending), Plain);
    }
  }
  World->Host.Resolving = false;
  World->AIMove = {};
  // The table holds what it should: the landing, the feared and the closed region, the kept host cost.
  Faction->Regions.Fetch(rC, true)->AIOppPower = 0;
  U.ClearMoveCostCache();
  const int32_t Marsh = U.GetMoveCost(rB, rC, true);
  World->AIMove.Running = true;
  World->AIMove.CostRegion = 11;
  Faction->Regions.Fetch(rC, true)->AIOppPower = G->GetPower();
  {
    const TUnit::TPaceScope Pace(U);
    const moverules::TTerrainScope Terrains;
    EXPECT_EQ(U.GetNodeCost(PF->FindNode(rB), PF->FindNode(rC)), Marsh);
    EXPECT_EQ(U.GetNodeCost(PF->FindNode(rS), PF->FindNode(rC)), std::min(5 * Marsh, ImpassableCost));
    EXPECT_EQ(U.GetNodeCost(PF->FindNode(8), PF->FindNode(9)), ImpassableCost);
    G->MoveBlockReason = -7;
    EXPECT_EQ(U.GetNodeCost(PF->FindNode(9), PF->FindNode(10)), ImpassableCost);
    EXPECT_EQ(G->MoveBlockReason, 0);
    G->MoveBlockReason = -7;
    EXPECT_EQ(U.GetNodeCost(PF->FindNode(11), PF->FindNode(10)), ImpassableCost);
    EXPECT_EQ(G->MoveBlockReason, 0);
  }
  World->AIMove = {};
}

// A path search reads what its steps need of the unit, its pace element, stack and faction once,
// and keeps the element's cost by region entered where nothing else changes it: every step,
// asked once or again, then costs what it costs asked alone. Each case changes some costs
// against the plain foot of the first, so a value read wrong into the search, or a cost kept
// where it hangs on the region left as well, shows.
// Every step of the first twelve regions, twice over, the step-cost cache emptied before each,
// and the stack's block reason after it.
std::vector<int32_t> EveryStepTwice(TGroup& G, TUnit& U) {
  std::vector<int32_t> R;
  for (int32_t Pass = 0; Pass < 2; ++Pass)
    for (int32_t A = 0; A < 12; ++A)
      for (int32_t B = 0; B < 12; ++B) {
        U.ClearMoveCostCache();
        G.MoveBlockReason = -7;
        R.push_back(U.GetMoveCost(A, B, (A + B) % 2 == 0));
        R.push_back(G.MoveBlockReason);
      }
  return R;
}

TEST_F(MovementTest, StepsOfASearchCostWhatTheyCostAskedAlone) {
  TModel* Foot = Models->Get(MFoot);
  Foot->SupMovePen = 50;  // unsupplied human units
  // Roads and railways: a track in D, a road in R9, railways in A and B with a line A to B. The
  // land stacks stand in R8, whose common the stacks' making brings up to date.
  for (const int32_t R : {rA, rB}) SetControl(Faction, R, 30);
  World->RegionCmns->Get(rD)->TransportLvl = 1;
  World->RegionCmns->Get(9)->TransportLvl = 2;
  for (const int32_t R : {rA, rB}) World->RegionCmns->Get(R)->TransportLvl = 3;
  RegionDefs->Get(rA)->TransLinks.Add(rB, 1);
  SetCosts(Terrain(2), 4, ImpassableCost);
  ASSERT_TRUE(Faction->IsRailLink(rA, rB));
  struct TCase {
    const char* What;
    int32_t Region, Def;
    int32_t AILevel = 2;
    std::function<void(TGroup&, TUnit&, TSubUnit&)> Change = nullptr;
    int32_t Against = 0;  // the case whose costs this one's differ from
  };
  const auto Construction = [](TGroup&, TUnit& U, TSubUnit&) { U.SetUnderConstruction(true); };
  const TCase Cases[] = {
      {"computer foot", 8, dFoot},
      {"human foot, unsupplied", 8, dFoot, 0, [](TGroup&, TUnit& U, TSubUnit&) { U.Supplied = 0; }},
      {"human foot, supplied", 8, dFoot, 0, [](TGroup&, TUnit& U, TSubUnit&) { U.Supplied = 1; }, 1},
      {"lone leader", 8, 3},
      {"carried by rivers", 8, dFoot, 2, [](TGroup&, TUnit&, TSubUnit& E) { E.CarrierRiver = true; }},
      {"order 21", 8, dFoot, 2, [](TGroup& G, TUnit&, TSubUnit&) { G.SetSpecOrder(21, true, false); }},
      {"slow guns", 8, dGuns},
      {"guns carried by rail", 8, dGuns, 2, [](TGroup&, TUnit&, TSubUnit& E) { E.CarrierRail = true; }, 6},
      {"guns, order 20", 8, dGuns, 2, [](TGroup& G, TUnit&, TSubUnit&) { G.SetSpecOrder(20, true, false); }, 6},
      {"order 7", 8, dFoot, 2, [](TGroup& G, TUnit&, TSubUnit&) { G.SetSpecOrder(7, true, false); }},
      {"under construction", 8, dFoot, 2, Construction},
      {"supply carrier under construction", 8, dFoot, 2,
       [&](TGroup& G, TUnit& U, TSubUnit& E) { E.SupplyCarrier = true, Construction(G, U, E); }, 10},
      {"fleet", rS, dFrigates},
      {"human fleet", rS, dGunboats, 0, nullptr, 12},
  };
  // Every step of the map twice over; kept: all of them under one search's scopes.
  auto Costs = [&](TGroup& G, TUnit& U, bool Kept) {
    std::optional<TUnit::TPaceScope> Pace;
    std::optional<moverules::TTerrainScope> Terrains;
    if (Kept) Pace.emplace(U), Terrains.emplace();
    return EveryStepTwice(G, U);
  };
  std::vector<std::vector<int32_t>> Plains;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Faction->AILevel = C.AILevel;
    TGroup* G = StackAt(Faction, C.Region, {C.Def});
    TUnit& U = *G->Get(0);
    if (C.Change) C.Change(*G, U, *U.Get(0));
    const std::vector<int32_t> Plain = Costs(*G, U, false);
    EXPECT_EQ(Costs(*G, U, true), Plain);
    if (!Plains.empty()) {
      EXPECT_NE(Plain, Plains[static_cast<size_t>(C.Against)]);
    }
    Plains.push_back(Plain);
  }
  Faction->AILevel = 2;
}

// A search's kit keeps what a step costs by what the step reads of the region entered, its terrain,
// weather, roads and civilisation: over random maps where many regions share a terrain but differ
// in the rest (weather and road levels beyond the kept classes among them), every step under the
// kit costs what it costs asked alone. A class that left out one of them shows.
TEST_F(MovementTest, StepsKeptByRegionClassCostWhatTheyCostAskedAlone) {
  // The running game's weather, region by region (fair where not set).
  class TWeatherWorld : public TWorldServices {
  public:
    std::map<int32_t, int32_t> Weather;
    const std::vector<int32_t>& TerrainOverrides(int32_t) const override { return None; }
    int32_t GetWeather(int32_t Region) const override {
      const auto It = Weather.find(Region);
      return It == Weather.end() ? 0 : It->second;
    }

  private:
    std::vector<int32_t> None;
  } Game;
  TWorldServices* const WasServices = WorldServices;
  WorldServices = &Game;
  // Terrains 0, 2 and 5 cost otherwise in each weather; 17 is a crossing terrain.
  for (const int32_t T : {0, 2, 5})
    for (int32_t W = 1; W < WeatherCount; ++W)
      for (int32_t M = 0; M < MoveTypeCount; ++M)
        Terrain(T).MoveCost[W][M] = (M >= 7 && M <= 10) ? ImpassableCost : T + W % 4 + 1;
  Terrain(5).MoveCost[3][1] = ImpassableCost;  // frozen: no foot
  // A lone leader's caps where nobody lives and elsewhere differ.
  terLeaderCostOther = 5;
  terLeaderCostWild = 2;
  auto Costs = [&](TGroup& G, TUnit& U, bool Kept) {
    std::optional<TUnit::TPaceScope> Pace;
    std::optional<moverules::TTerrainScope> Terrains;
    if (Kept) Pace.emplace(U), Terrains.emplace();
    return EveryStepTwice(G, U);
  };
  std::mt19937 Rng(12);
  const int32_t LandRegions[] = {rA, rB, rC, rD, 8, 9, 10, 11};
  // Each region takes one of two classes of the round, a third of them with one thing changed.
  using TClass = std::array<int32_t, 4>;  // terrain, weather, road level, civilisation level
  auto Draw = [&](int32_t What) {
    switch (What) {
      case 0: return std::array<int32_t, 4>{0, 2, 5, 17}[Rng() % 4];
      case 1: return Rng() % 6 == 0 ? 9 : static_cast<int32_t>(Rng() % 4);
      case 2: return Rng() % 7 == 0 ? 5 : static_cast<int32_t>(Rng() % 3);
      default: return static_cast<int32_t>(Rng() % 2) * 2;
    }
  };
  int32_t Shared = 0, Near = 0;
  for (int32_t Round = 0; Round < 12; ++Round) {
    SCOPED_TRACE(Round);
    TClass Kinds[2];
    for (TClass& K : Kinds)
      for (int32_t I = 0; I < 4; ++I) K[static_cast<size_t>(I)] = Draw(I);
    std::map<TClass, int32_t> Met;
    std::map<int32_t, TClass> Of;
    auto SetCommons = [&] {
      for (const auto& [R, K] : Of) {
        World->RegionCmns->Get(R)->TransportLvl = K[2];
        World->RegionCmns->Get(R)->CivLevel = K[3];
      }
    };
    for (const int32_t R : LandRegions) {
      TClass K = Kinds[Rng() % 2];
      if (const int32_t What = static_cast<int32_t>(Rng() % 12); What < 4) {
        K[static_cast<size_t>(What)] = Draw(What);
        ++Near;
      }
      RegionDefs->Get(R)->SetTerrainType(K[0]);
      Game.Weather[R] = K[1];
      Of[R] = K;
      if (Met[K]++ > 0) ++Shared;
    }
    for (const int32_t Def : {dFoot, dGuns, 3}) {
      SCOPED_TRACE(Def);
      TGroup* G = StackAt(Faction, 9, {Def});
      // The stack's making brings the region's common up to date: the round's values again.
      SetCommons();
      if (Round % 3 == 1) G->SetSpecOrder(7, true, false);
      TUnit& U = *G->Get(0);
      EXPECT_EQ(Costs(*G, U, true), Costs(*G, U, false));
      Faction->KillGroup(G, false);
    }
  }
  EXPECT_GE(Near, 12);
  EXPECT_GE(Shared, 30);  // regions whose class the kit has met
  WorldServices = WasServices;
}

// A region whose terrain is outside the list is reported on every ask of its cost, in a search
// as alone.
TEST_F(MovementTest, AStepIntoAnUnknownTerrainIsReportedAtEveryAsk) {
  RegionDefs->Get(10)->SetTerrainType(25);
  TGroup* G = StackAt(Faction, 9, {dFoot});
  TUnit& U = *G->Get(0);
  auto Reports = [&](bool Kept) {
    ClearLog();
    std::vector<int32_t> Costs;
    {
      std::optional<TUnit::TPaceScope> Pace;
      std::optional<moverules::TTerrainScope> Terrains;
      if (Kept) Pace.emplace(U), Terrains.emplace();
      for (int32_t I = 0; I < 3; ++I)
        for (const int32_t From : {9, 11}) Costs.push_back(U.GetMoveCost(From, 10, false));
    }
    EXPECT_EQ(Costs, std::vector<int32_t>(6, Costs.front()));
    return CountInLog("too high");
  };
  const int32_t Plain = Reports(false);
  EXPECT_GE(Plain, 6);
  EXPECT_EQ(Reports(true), Plain);
}

// The terrain look-up of the step costs answers as the list's own over UIDs in range and out of
// it on both sides, and reports each UID out of range as often.
TEST_F(MovementTest, TheStepsTerrainLookUpAnswersAsTheList) {
  const int32_t Count = TerrainDefs->Count();
  for (int32_t UID = -3; UID <= Count + 2; ++UID) {
    ClearLog();
    const TTerrainDef* Listed = TerrainDefs->Get(UID);
    const int32_t ListReports = CountLines({"TTerrainDefs.Get"});
    ClearLog();
    EXPECT_EQ(moverules::TerrainDefAt(UID), Listed) << "terrain " << UID;
    EXPECT_EQ(CountLines({"TTerrainDefs.Get"}), ListReports) << "terrain " << UID;
    EXPECT_EQ(ListReports, UID >= 0 && UID < Count ? 0 : 1) << "terrain " << UID;
  }
  TTerrainDefs* List = TerrainDefs;
  TerrainDefs = nullptr;
  EXPECT_EQ(moverules::TerrainDefAt(0), nullptr);
  TerrainDefs = List;
}

// A supply carrier's search enters only the regions its faction's supply may be traced through:
// every other step is impassable to it, the rest cost what the step costs.
TEST_F(MovementTest, ASupplyCarriersSearchEntersOnlyTraceRegions) {
  TGroup* G = StackAt(Faction, rA, {dFoot});
  TUnit& U = *G->Get(0);
  U.Get(0)->SupplyCarrier = true;
  // Held land, unheld land and the faction's sea views.
  for (const int32_t R : {rA, rB, rC}) SetControl(Faction, R, 30);
  SetControl(Faction, rD, 0);
  Faction->Regions.Fetch(rS, true);
  Faction->CalcSupplyTraceRegions();
  TPathFinder* PF = Faction->GetPathFinder();
  ASSERT_NE(PF, nullptr);
  int32_t Barred = 0, Open = 0;
  for (int32_t A = 0; A < RegionDefs->Count(); ++A)
    for (int32_t B = 0; B < RegionDefs->Count(); ++B) {
      TPathNode* From = PF->FindNode(A);
      TPathNode* To = PF->FindNode(B);
      if (!From || !To || A == B) continue;
      const bool Trace = Faction->IsTraceRegion(B);
      U.ClearMoveCostCache();
      const int32_t Step = U.GetMoveCost(A, B, true);
      U.ClearMoveCostCache();
      EXPECT_EQ(U.GetNodeCost(From, To), Trace ? Step : moverules::Impassable) << A << " to " << B;
      ++(Trace ? Open : Barred);
    }
  EXPECT_GT(Barred, 0);
  EXPECT_GT(Open, 0);
}

// ---- paths and move classes -------------------------------------------------------------------

TEST_F(MovementTest, LandClassesAndPathPlanning) {
  EXPECT_EQ(TGroup::RankLandMoveClass(3), 5);
  EXPECT_EQ(TGroup::RankLandMoveClass(1), 1);
  TGroup* G = StackAt(Faction, rA, {dFoot, dGuns});
  EXPECT_EQ(G->GetMoveType(), 3);  // rank 5 beats rank 1
  ASSERT_TRUE(G->PathExists(rC, true, 0, false));
  EXPECT_EQ(PathOf(G), (std::vector<int32_t>{rA, rB, rC}));
  // A leg appended from the end of the path.
  ASSERT_TRUE(G->PathExists(rD, false, 0, false));
  EXPECT_EQ(PathOf(G), (std::vector<int32_t>{rA, rB, rC, rD}));
  // The stack's own region stops the move.
  G->Editing = 1;
  G->SetEndSubSpace(rD);
  G->Editing = 0;
  EXPECT_TRUE(G->PathExists(rA, true, 0, false));
  EXPECT_FALSE(G->IsMoving());
  EXPECT_EQ(G->EndSubSpace, rA);
  // No path into the sea.
  EXPECT_FALSE(G->PathExists(rW, true, 0, false));
  EXPECT_TRUE(G->Path.Count() == 0);
}

TEST_F(MovementTest, AMixedFleetTakesTheShallowWaterPath) {
  TGroup* Ocean = StackAt(Faction, rS, {dFrigates});
  ASSERT_TRUE(Ocean->PathExists(rX, true, 0, false));
  EXPECT_EQ(PathOf(Ocean), (std::vector<int32_t>{rS, rO, rX}));
  TGroup* Mixed = StackAt(Faction, rS, {dFrigates, dGunboats});
  ASSERT_TRUE(Mixed->PathExists(rX, true, 0, false));
  EXPECT_EQ(PathOf(Mixed), (std::vector<int32_t>{rS, rW, rX}));
}

// A land stack plans with the slowest unit of its move class, the first listed among equally
// slow ones (units of other classes and lone leaders left out), against the plain reading.
// Units of a lower ranked class slower than every unit of the stack's class stand before,
// between and after them.
TEST_F(MovementTest, AStackPlansWithItsFirstSlowestUnitOfItsClass) {
  const int32_t MSlowFoot = AddMoveModel("Slow Foot", 0, 1, 50);
  AddDef("Slow Foot", {{MSlowFoot, 1}});  // 10
  AddDef("Mixed Foot", {{MFoot, 1}, {MSlowFoot, 1}});  // 11
  const int32_t MCrawl = AddMoveModel("Crawlers", 0, 0, 25);
  AddDef("Crawlers", {{MCrawl, 1}});  // 12, class 0: ranked below foot
  const int32_t MSlowGuns = AddMoveModel("Slow Guns", 0, 3, 40);
  AddDef("Slow Guns", {{MSlowGuns, 1}});  // 13
  const std::vector<std::vector<int32_t>> Stacks = {
      {dFoot, 10, 10}, {10, dFoot, 10, 11}, {11, 10, dFoot}, {dFoot, dFoot}, {dGuns, 10, dGuns, dFoot}, {3, 10, 11},
      {12, dFoot, 10, 12, 10}, {dFoot, 12, 11, 10}, {10, 12, 12}, {12, dGuns, 10, 13, dGuns, 13}, {13, 12, dGuns, 10},
      {dGuns, 12, 13, 12, 13}};
  for (const auto& Defs : Stacks) {
    TGroup* G = StackAt(Faction, rA, {});
    for (const int32_t D : Defs) ASSERT_NE(NewUnit(G, D, "Army unit"), nullptr);
    G->Update(updMove);
    ASSERT_TRUE(G->PathExists(rC, true, 0, false));
    const int32_t Class = G->GetMoveType();
    TUnit* Want = nullptr;
    for (const auto& U : *G)
      if (U->Count() > 0 && !U->IsLeaderOnly() && U->GetMoveType() == Class &&
          (!Want || U->GetMinMoveRatio() < Want->GetMinMoveRatio()))
        Want = U.get();
    ASSERT_EQ(G->PathfinderUnits.size(), 1u);
    EXPECT_EQ(G->PathfinderUnits[0], Want) << Defs.size() << " units, class " << Class;
  }
}

// A fleet plans once per ship class and keeps the path of the best ranked class, whatever the
// order of the searches: gunboats (rank 0) are searched before sloops (class 9, rank 3), which
// would rather cross the ocean.
TEST_F(MovementTest, AFleetKeepsTheBestRankedClassesPathSearchedFirst) {
  const int32_t MSloop = AddMoveModel("Sloop", 2, 9, 100);
  AddDef("Sloops", {{MSloop, 1}});
  Terrain(3).MoveCost[0][9] = 3;
  TGroup* Sloops = StackAt(Faction, rS, {10});
  ASSERT_TRUE(Sloops->PathExists(rX, true, 0, false));
  EXPECT_EQ(PathOf(Sloops), (std::vector<int32_t>{rS, rO, rX}));
  for (const auto& Defs : {std::vector<int32_t>{dGunboats, 10}, std::vector<int32_t>{10, dGunboats}}) {
    TGroup* Mixed = StackAt(Faction, rS, {Defs[0], Defs[1]});
    ASSERT_TRUE(Mixed->PathExists(rX, true, 0, false));
    EXPECT_EQ(PathOf(Mixed), (std::vector<int32_t>{rS, rW, rX}));
  }
}

TEST_F(MovementTest, LoadDaysAndPathCosts) {
  TGroup* Army = StackAt(Faction, rC, {dFoot});
  TGroup* Fleet = StackAt(Faction, rS, {dFrigates});
  // The army is to board the fleet at sea: it cannot enter the water by itself.
  Army->Editing = 1;
  Army->SetEndSubSpace(rS);
  Army->Editing = 0;
  Army->Path.SetFromStr("2|4|");
  Army->MakeLinking(Fleet);
  EXPECT_EQ(Army->GetLinkState(), 6);
  EXPECT_EQ(Fleet->GetLinkState(), 4);
  // A unit of a stack waiting to board steps in the load days, wherever it goes; the fleet's
  // steps cost what they cost.
  for (int32_t To : {rS, rB, rD})
    EXPECT_EQ(Army->Get(0)->GetMoveCost(rC, To, true), moverules::LoadDays()) << To;
  EXPECT_NE(Fleet->Get(0)->GetMoveCost(rS, rW, true), moverules::LoadDays());
  EXPECT_EQ(Army->GetRgnToBeLoaded(false), rS);
  EXPECT_EQ(Army->GetPathCost(true, 0, nullptr), 5);
  DaysPerTurn = 3;
  EXPECT_EQ(Army->GetLoadDays(), 2);
  EXPECT_EQ(Army->GetPathCost(true, 0, nullptr), 2);
}

TEST_F(MovementTest, PathCostLessTheProgressMade) {
  SetCosts(Terrain(2), 3, ImpassableCost);
  TGroup* G = StackAt(Faction, rA, {dFoot});
  G->Path.SetFromStr("0|1|");
  G->Get(0)->MoveTarget = rB;
  G->Get(0)->MovePoints = 4;
  EXPECT_EQ(G->GetPathCost(true, 0, nullptr), 1);
  G->Path.SetFromStr("1|0|");
  EXPECT_EQ(G->GetPathCost(true, 0, nullptr), 0);
  EXPECT_TRUE(LogLineHas({"TGroup.GetPathCost", "The start region is not listed"}));
}

TEST_F(MovementTest, NextRegionPlansAgainWhenThePathDoesNotEndAtTheDestination) {
  TGroup* G = StackAt(Faction, rA, {dFoot});
  G->Editing = 1;
  G->SetEndSubSpace(rC);
  G->Editing = 0;
  G->Path.SetFromStr("0|1|");
  World->DailyStepReplanned = false;
  EXPECT_EQ(G->GetNextSubSpaceUID(), rB);
  EXPECT_TRUE(World->DailyStepReplanned);
  EXPECT_EQ(PathOf(G), (std::vector<int32_t>{rA, rB, rC}));
}

TEST_F(MovementTest, TheRefreshPlansAgainAPathThatNoLongerStartsHere) {
  TGroup* G = StackAt(Faction, rA, {dFoot});
  G->Editing = 1;
  G->SetEndSubSpace(rC);
  G->Editing = 0;
  // A path of another start (the stack was moved by other means) is planned again.
  G->Path.SetFromStr("1|2|");
  G->Update(updMove);
  EXPECT_EQ(PathOf(G), (std::vector<int32_t>{rA, rB, rC}));
  // Level 3 leaves it as it is.
  G->Path.SetFromStr("1|2|");
  G->Update(updMerge);
  EXPECT_EQ(PathOf(G), (std::vector<int32_t>{rB, rC}));
  // A moving stack without a path gets one; a path that cannot be planned cancels the move.
  G->Path.Clear();
  G->Update(updMove);
  EXPECT_EQ(PathOf(G), (std::vector<int32_t>{rA, rB, rC}));
  G->Editing = 1;
  G->SetEndSubSpace(rW);
  G->Editing = 0;
  G->Path.SetFromStr("0|3|4|5|");  // across the sea: impassable for foot
  G->Update(updMove);
  EXPECT_FALSE(G->IsMoving());
  EXPECT_EQ(G->EndSubSpace, rA);
}

// ---- daily movement ---------------------------------------------------------------------------

TEST_F(MovementTest, TheStackMovesAtThePaceOfItsSlowestUnit) {
  TGroup* G = StackAt(Faction, rA, {dFoot, dGuns});
  ASSERT_TRUE(G->PathExists(rC, true, 0, false));
  G->Editing = 1;
  G->SetEndSubSpace(rC);
  G->Editing = 0;
  TUnit* Fast = G->Get(0)->GetMoveSubUnit()->ModelUID == MFoot ? G->Get(0) : G->Get(1);
  TUnit* Slow = Fast == G->Get(0) ? G->Get(1) : G->Get(0);
  std::vector<int32_t> FastRun, SlowRun;
  World->Host.Resolving = true;
  int32_t ArrivedB = -1;
  for (int32_t Day = 1; Day <= 16; ++Day) {
    RunMovementDay(Day);
    if (G->StartSubSpace == rA) {
      FastRun.push_back(Fast->MovePoints);
      SlowRun.push_back(Slow->MovePoints);
    } else if (ArrivedB == -1) {
      ArrivedB = Day;
    }
  }
  World->Host.Resolving = false;
  EXPECT_EQ(FastRun, (std::vector<int32_t>{1, 1, 2, 2, 3, 3, 4}));
  EXPECT_EQ(SlowRun, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ArrivedB, 8);
  EXPECT_EQ(G->StartSubSpace, rC);  // the second step took 8 days as well
  EXPECT_FALSE(G->IsMoving());
  EXPECT_EQ(Fast->MovePoints, 0);
  EXPECT_EQ(Fast->StartSubSpace, rC);
}

TEST_F(MovementTest, ProgressKeptAsideWhenReaimed) {
  TGroup* G = StackAt(Faction, rA, {dFoot});
  G->Path.SetFromStr("0|1|");
  G->Editing = 1;
  G->SetEndSubSpace(rB);
  G->Editing = 0;
  G->GetMaxDaysSpent(rB, true);
  G->GetMaxDaysSpent(rB, true);
  EXPECT_EQ(G->Get(0)->MovePoints, 2);
  G->GetMaxDaysSpent(rD, true);
  EXPECT_EQ(G->Get(0)->MoveTarget, rD);
  EXPECT_EQ(G->Get(0)->MovePoints, 1);
  G->GetMaxDaysSpent(rB, false);
  EXPECT_EQ(G->Get(0)->MoveTarget, rB);
  EXPECT_EQ(G->Get(0)->MovePoints, 2);
}

TEST_F(MovementTest, BlockedByAFrontKeepsTheOrderOnDayOneAndLosesItOnDayTwo) {
  // The foreign pickets holding B patrol it and see the stack.
  TModel* Picket = Models->Get(MGuns);
  Picket->Patrol = 100;
  Picket->DetectLand = 5;
  TGroup* Pickets = StackAt(Foreign, rB, {dGuns}, "Pickets");
  TGroup* G = StackAt(Faction, rB, {dFoot});
  SetControl(Foreign, rB, 80);
  SetControl(Faction, rB, 20);
  ASSERT_TRUE(G->PathExists(rC, true, 0, false));
  G->Editing = 1;
  G->SetEndSubSpace(rC);
  G->Editing = 0;
  World->Host.Resolving = true;
  RunMovementDay(1);
  EXPECT_EQ(LastSubType(Faction), 58);
  EXPECT_TRUE(G->IsMoving());
  EXPECT_EQ(G->Posture, 0);
  RunMovementDay(2);
  EXPECT_EQ(CountEvents(Faction, 58), 2);
  EXPECT_FALSE(G->IsMoving());
  EXPECT_EQ(G->StartSubSpace, rB);
  // Unseen by the faction holding the front, the stack walks on.
  Picket->DetectLand = 0;
  Foreign->AILevel = 0;  // no computer player's bonus to its detection either
  Models->Get(MFoot)->HideValue = 5;  // above what holding the region lets it see
  Pickets->Update(updMove);
  G->Update(updMove);
  World->RegionCmns->Update(rB, 16);
  ASSERT_TRUE(G->PathExists(rC, true, 0, false));
  G->Editing = 1;
  G->SetEndSubSpace(rC);
  G->Editing = 0;
  for (int32_t Day = 3; Day <= 6; ++Day) RunMovementDay(Day);
  World->Host.Resolving = false;
  EXPECT_EQ(G->StartSubSpace, rC);
  EXPECT_EQ(CountEvents(Faction, 58), 2);
}

TEST_F(MovementTest, ALockedArmyAtSeaDrownsAndAFleetStays) {
  TGroup* Army = StackAt(Faction, rS, {dFoot, dGuns});
  TGroup* Fleet = StackAt(Faction, rB, {dGunboats});
  const int32_t ArmyUID = Army->UID;
  EXPECT_FALSE(Army->CheckLockedInstantMove());
  EXPECT_EQ(CountEvents(Faction, 63), 2);
  EXPECT_EQ(Faction->Events.Last()->RegionUID, rS);
  Faction->KillGroup(Army, false);
  EXPECT_EQ(Faction->GetGroupByUID(ArmyUID, true), nullptr);
  // A fleet with no water to go to stays with its units.
  EXPECT_TRUE(Fleet->CheckLockedInstantMove());
  EXPECT_EQ(Fleet->Count(), 1);
  EXPECT_EQ(Fleet->StartSubSpace, rB);
  // With some control of a coast in reach the army is put ashore there.
  TGroup* Second = StackAt(Faction, rS, {dFoot});
  SetControl(Faction, rD, 40);
  EXPECT_TRUE(Second->CheckLockedInstantMove());
  EXPECT_EQ(Second->StartSubSpace, rD);
  EXPECT_EQ(LastSubType(Faction), 62);
}

TEST_F(MovementTest, PathFinderLinksAndTheCutStrait) {
  TGroup* G = StackAt(Faction, rC, {dFoot});
  EXPECT_TRUE(Faction->PFLinkExists(rC, rD));
  EXPECT_TRUE(Faction->PFLinkExists(rC, rB));
  EXPECT_FALSE(Faction->PFLinkExists(rC, rA));
  EXPECT_FALSE(Faction->PFLinkExists(-1, rA));
  EXPECT_TRUE(LogLineHas({"TFaction.PFLinkExists"}));
  // Three hostile ships in the strait: a chance of 69 against the turn's draw
  // (turn x 3 x 4 x 5) mod 100 + 1.
  StackAt(Foreign, rS, {dGunboats, dGunboats, dGunboats});
  struct TCase {
    int32_t Turn;
    bool Blocked;  // draws 61, 21, 81
  };
  for (const TCase C : {TCase{1, true}, TCase{2, true}, TCase{3, false}}) {
    SCOPED_TRACE(C.Turn);
    World->TurnNumber = C.Turn;
    EXPECT_EQ(Faction->IsCrossingBlocked(rC, rD), C.Blocked);
    EXPECT_EQ(Faction->IsCrossingBlocked(rD, rC), C.Blocked);
    Faction->SetPFLinks();
    EXPECT_EQ(Faction->PFLinkExists(rC, rD), !C.Blocked);
  }
  // The bridge is no strait: never cut.
  EXPECT_FALSE(Faction->IsCrossingBlocked(rA, rD));
  // A move across a cut strait is stopped with the path-blocked message.
  World->TurnNumber = 1;
  G->Path.SetFromStr("2|3|");
  G->Editing = 1;
  G->SetEndSubSpace(rD);
  G->Editing = 0;
  World->Host.Resolving = true;
  RunMovementDay(1);
  World->Host.Resolving = false;
  EXPECT_EQ(LastSubType(Faction), 143);
  EXPECT_FALSE(G->IsMoving());
}

TEST_F(MovementTest, LinksMergesAndTargets) {
  TGroup* Fleet = StackAt(Faction, rS, {dFrigates});
  TGroup* Army = StackAt(Faction, rS, {dFoot});
  Army->Editing = 1;
  Army->SetEndSubSpace(rC);
  Army->Editing = 0;
  Army->MakeLinking(Fleet);
  EXPECT_EQ(Army->GetLinkState(), 5);
  EXPECT_EQ(Army->Get(0)->GetMoveCost(rS, rC, true), moverules::LoadDays());
  const int32_t ArmyUID = Army->UID;
  // The carried stack that can land merges into its fleet and is gone.
  EXPECT_TRUE(Army->ClearBothLinking(true));
  EXPECT_EQ(Faction->GetGroupByUID(ArmyUID, true), nullptr);
  EXPECT_EQ(Fleet->Count(), 2);
  EXPECT_EQ(Fleet->LinkedGroupUID, -1);
  // A link to a stack that no longer exists is dropped.
  Fleet->LinkedGroupUID = ArmyUID;
  EXPECT_EQ(Fleet->GetLinkedGroup(), nullptr);
  EXPECT_EQ(Fleet->LinkedGroupUID, -1);
  // Targets: own and allied stacks are refused.
  TGroup* Enemy = StackAt(Foreign, rS, {dFrigates});
  TGroup* Own = StackAt(Faction, rS, {dFrigates});
  Fleet->SetTarget(Own);
  EXPECT_EQ(Fleet->TargetGroupUID, -1);
  Fleet->SetTarget(Enemy);
  EXPECT_EQ(Fleet->TargetGroupUID, Enemy->UID);
  EXPECT_EQ(Fleet->TargetFactionUID, Foreign->UID);
  World->Relations.SetValueByKeys(50, Faction->UID, Foreign->UID);
  Fleet->ClearTarget();
  Fleet->SetTarget(Enemy);
  EXPECT_EQ(Fleet->TargetGroupUID, -1);
  EXPECT_EQ(Fleet->PrevTargetFactionUID, Foreign->UID);
}

TEST_F(MovementTest, OrdersFromAnOrdersFile) {
  TGroup* G = StackAt(Faction, rA, {dFoot});
  TGroup* Other = StackAt(Faction, rA, {dFoot});
  Other->SetName("Renamed");
  Other->Path.SetFromStr("0|1|");
  Other->Editing = 1;
  Other->SetEndSubSpace(rB);
  Other->Editing = 0;
  Other->WaitDelay = 2;
  G->Get(0)->FixType = 1;  // a fixed stack only takes the name
  G->MergeOrdersFrom(*Other);
  EXPECT_EQ(G->GetName(), "Renamed");
  EXPECT_EQ(G->Path.Count(), 0);
  EXPECT_EQ(G->WaitDelay, 0);
  G->Get(0)->FixType = 0;
  G->MergeOrdersFrom(*Other);
  EXPECT_EQ(PathOf(G), (std::vector<int32_t>{rA, rB}));
  EXPECT_EQ(G->EndSubSpace, rB);
  EXPECT_EQ(G->WaitDelay, 2);
}

TEST_F(MovementTest, PursuitToJoinAnOwnStack) {
  // The pursued stack marches from B to A, where its pursuer waits for it.
  TGroup* Target = StackAt(Faction, rB, {dFoot});
  ASSERT_TRUE(Target->PathExists(rA, true, 0, false));
  Target->Editing = 1;
  Target->SetEndSubSpace(rA);
  Target->Editing = 0;
  TGroup* Chaser = StackAt(Faction, rA, {dFoot});
  Chaser->InterceptFactionUID = Faction->UID;
  Chaser->InterceptUnitUID = Target->Get(0)->UID;
  const int32_t ChaserUID = Chaser->UID;
  World->Host.Resolving = true;
  RunMovementDay(1);
  EXPECT_FALSE(Chaser->IsMoving());  // its destination is the target's next region: here
  EXPECT_EQ(Chaser->InterceptUnitUID, Target->Get(0)->UID);
  for (int32_t Day = 2; Day <= 6; ++Day) RunMovementDay(Day);
  World->Host.Resolving = false;
  EXPECT_EQ(Target->StartSubSpace, rA);
  EXPECT_EQ(Faction->GetGroupByUID(ChaserUID, true), nullptr);
  EXPECT_EQ(Target->Count(), 2);
  EXPECT_EQ(CountEvents(Faction, 37), 1);
}

TEST_F(MovementTest, CounterPositionAndUndoOfTheLastLeg) {
  TGroup* G = StackAt(Faction, rA, {dFoot});
  ASSERT_TRUE(G->PathExists(rC, true, 0, false));
  G->Editing = 1;
  G->SetEndSubSpace(rC);
  G->Editing = 0;
  G->StartPosX = 0;
  G->StartPosY = 50;
  G->EndPosX = 200;
  G->EndPosY = 50;
  G->GetMaxDaysSpent(rB, true);
  G->GetMaxDaysSpent(rB, true);
  int32_t X = -1, Y = -1;
  G->GetMovingPos(rB, X, Y);  // outside hosting the counter stays where it starts
  EXPECT_EQ(X, 0);
  EXPECT_TRUE(LogLineHas({"TGroup.GetMovingPos", "Invalid call, no hosting is being done."}));
  World->Host.Resolving = true;
  G->GetMovingPos(rB, X, Y);  // half of the four days to B (centre 100, 50)
  World->Host.Resolving = false;
  EXPECT_EQ(X, 50);
  EXPECT_EQ(Y, 50);
  // Taking back the last leg ends the path in B; then the move itself.
  EXPECT_TRUE(G->CancelLastLeg());
  EXPECT_EQ(PathOf(G), (std::vector<int32_t>{rA, rB}));
  EXPECT_EQ(G->EndSubSpace, rB);
  EXPECT_EQ(G->StepCosts.Count(), 2);
  EXPECT_TRUE(G->CancelLastLeg());
  EXPECT_FALSE(G->IsMoving());
  EXPECT_FALSE(G->CancelLastLeg());
}

// The same world and the same seed give the same positions, run after run.
TEST_F(MovementTest, DailyMovementIsDeterministic) {
  auto Run = [this]() {
    World->Factions->Get(0)->Groups.Clear();
    World->Factions->Get(1)->Groups.Clear();
    for (const auto& F : *World->Factions) F->Regions.Clear();
    World->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, World.get());
    RandSeed = 77;
    const int32_t Starts[] = {rA, rB, rC, rD, 8, 11};
    const int32_t Ends[] = {rD, rD, rA, rB, 11, 8};
    for (int32_t I = 0; I < 6; ++I) {
      TGroup* G = StackAt(I % 2 ? Foreign : Faction, Starts[I], {dFoot, dGuns});
      EXPECT_TRUE(G->PathExists(Ends[I], true, 0, false));
      G->Editing = 1;
      G->SetEndSubSpace(Ends[I]);
      G->Editing = 0;
    }
    RunMovementDays(12);
    std::vector<std::pair<int32_t, int32_t>> Positions;
    for (const auto& F : *World->Factions)
      for (const auto& G : F->Groups) {
        Positions.emplace_back(G->StartSubSpace, G->GetMaxUnitProgress());
        for (const auto& U : *G) U->ClearMoveCostCache();
      }
    return Positions;
  };
  const auto First = Run();
  const auto Second = Run();
  EXPECT_EQ(First, Second);
  ASSERT_EQ(First.size(), 6u);
  EXPECT_NE(First[0].first, rA);  // something moved
}

// Every entry and departure refreshes its region's commons; after each day they equal the
// commons a whole-map rebuild makes from the factions' views: the same owner, stacks,
// structures, per-faction records in faction order (their cached detection and supply
// users read, so a record kept from an earlier day would show), and siege flags.
TEST_F(MovementTest, RegionCommonsAfterEachDayMatchAWholeMapRebuild) {
  struct TDefsGuard {
    ~TDefsGuard() { ModuleData().SetStrucDefs(nullptr); }
  } Guard;
  ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
  TStrucDefStruc Def;
  Def.UID = 0;
  Def.Kind = skCity;
  Def.Name = "City";
  Def.IsCity = true;
  Def.IsExclusive = true;
  StrucDefs->Add(std::make_unique<TStrucDef>(Def));
  // A city of the foreign side in D, on the way of two of the faction's stacks.
  TStructureStruc R;
  UStructures::MakeStructureStruc(0, Foreign->UID, R);
  R.Name = "Dova";
  auto City = std::make_unique<TStructure>(nullptr, R, false);
  TStructure* Raw = City.get();
  ASSERT_TRUE(Foreign->Regions.Fetch(rD, true)->AddStruc(City));
  Raw->LinkFaction();
  SetControl(Faction, rA, 60);
  SetControl(Foreign, rD, 70);
  SetControl(Foreign, 9, 40);
  RandSeed = 5;
  const int32_t Starts[] = {rA, rA, rB, rD, 8, 11, 9};
  const int32_t Ends[] = {rD, rC, rD, rA, 11, 8, 8};
  for (int32_t I = 0; I < 7; ++I) {
    TGroup* G = StackAt(I % 2 ? Foreign : Faction, Starts[I], {dFoot, dGuns});
    ASSERT_TRUE(G->PathExists(Ends[I], true, 0, false)) << I;
    G->Editing = 1;
    G->SetEndSubSpace(Ends[I]);
    G->Editing = 0;
  }
  World->RegionCmns->BaseUpdates();

  // The commons of every region as text, and each faction's siege flag there.
  auto Commons = [this]() {
    std::vector<std::string> Out;
    for (const auto& C : *World->RegionCmns) {
      std::string T = "region " + std::to_string(C->UID) + " owner " +
                      std::to_string(C->Owner ? C->Owner->UID : -1) + " stacks";
      for (const TGroup* G : C->Groups) T += " " + std::to_string(G->UID);
      T += " structures";
      for (const TStructure* S : *C->Structures) T += " " + std::to_string(S->UID);
      T += " records";
      for (const auto& I : C->Infos)
        T += " " + std::to_string(I->Faction ? I->Faction->UID : -1) + ":" +
             std::to_string(I->RegionUID) + ":" + std::to_string(I->InfoControl) + ":" +
             std::to_string(I->InfoLoyalty) + ":" + std::to_string(I->BorderStatus) + ":" +
             std::to_string(I->GetLandDetect()) + ":" + std::to_string(I->GetNavalDetect()) +
             ":" + std::to_string(I->GetGroupsValue()) +
             (I->Cmn == C.get() ? "" : " foreign record");
      T += " sieges";
      for (const auto& F : *World->Factions)
        if (const TRegion* V = F->Regions.Find(C->UID)) T += V->Besieged ? " 1" : " 0";
      Out.push_back(T);
    }
    return Out;
  };
  bool Moved = false, Met = false;
  World->Host.Resolving = true;
  for (int32_t Day = 1; Day <= 12; ++Day) {
    SCOPED_TRACE(Day);
    RunMovementDay(Day);
    const std::vector<std::string> Refreshed = Commons();
    World->RegionCmns->BaseUpdates();
    EXPECT_EQ(Refreshed, Commons());
    for (const auto& G : Faction->Groups) Moved = Moved || G->StartSubSpace != rA;
    for (const auto& G : Faction->Groups) Met = Met || G->StartSubSpace == rD;
  }
  World->Host.Resolving = false;
  EXPECT_TRUE(Moved);
  EXPECT_TRUE(Met);  // a stack of the faction stood at the foreign city
  EXPECT_EQ(World->RegionCmns->GetOwner(rD), Foreign);
}

// ---- terrain kept during a search --------------------------------------------------------------

// Inside a terrain scope the map's reads answer as outside it, in any order and again after
// the map changes between two scopes; a terrain outside the list is reported on every read as
// before. A unit's searches find the paths a search without kept terrain finds, for land and
// sea stacks, with and without the computer player's weighing, while the terrains change.
TEST_F(MovementTest, KeptTerrainAgreesWithThePlainReadings) {
  struct TRead {
    int32_t Terrain;
    bool Land;
    bool operator==(const TRead&) const = default;
  };
  const int32_t Count = RegionDefs->Count();
  const auto Read = [](int32_t R) { return TRead{moverules::TerrainOf(R), moverules::IsLand(R)}; };
  std::mt19937 Rng(11);
  const int32_t Terrains[] = {0, 2, 3, 4};
  for (int32_t Round = 0; Round < 6; ++Round) {
    SCOPED_TRACE(Round);
    std::vector<TRead> Plain;
    for (int32_t R = -2; R < Count + 2; ++R) Plain.push_back(Read(R));
    {
      const moverules::TTerrainScope Scope;
      // B's link to C gains and loses a crossing between scopes (below): B's other link first.
      EXPECT_EQ(moverules::CrossingOf(rB, rA), nullptr);
      EXPECT_EQ(moverules::CrossingOf(rB, rC), GetRegionDefs()->GetCrossing(rB, rC));
      for (int32_t I = 0; I < 3 * (Count + 4); ++I) {
        const int32_t R = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Count + 4)) - 2;
        // Land first or terrain first: either may fill the kept entry.
        const bool LandFirst = Rng() % 2 == 0;
        const bool Land = LandFirst ? moverules::IsLand(R) : false;
        const int32_t T = moverules::TerrainOf(R);
        const TRead Kept{T, LandFirst ? Land : moverules::IsLand(R)};
        EXPECT_EQ(Kept, Plain[static_cast<size_t>(R + 2)]) << "region " << R;
        // The crossing towards any region, a neighbour or not, the map's own answer.
        const int32_t To = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Count + 4)) - 2;
        if (R != -1 && To != -1) EXPECT_EQ(moverules::CrossingOf(R, To), GetRegionDefs()->GetCrossing(R, To)) << R << " to " << To;
      }
    }
    for (int32_t K = 0; K < 3; ++K)
      RegionDefs->Get(static_cast<int32_t>(Rng() % static_cast<uint32_t>(Count)))
          ->SetTerrainType(Terrains[Rng() % 4]);
    // B's link to C has a crossing in the odd rounds only.
    RegionDefs->Get(rB)->Links.FindByUID(rC)->Crossing = Round % 2 == 0 ? 17 : -1;
  }

  // A region whose terrain is outside the list: each read is reported, kept or not.
  RegionDefs->Get(rB)->SetTerrainType(25);
  ClearLog();
  for (int32_t I = 0; I < 3; ++I) EXPECT_FALSE(moverules::IsLand(rB));
  const int32_t PlainReports = CountLines({"TTerrainDefs.Get", "too high"});
  ClearLog();
  {
    const moverules::TTerrainScope Scope;
    for (int32_t I = 0; I < 3; ++I) EXPECT_FALSE(moverules::IsLand(rB));
  }
  EXPECT_EQ(PlainReports, 3);
  EXPECT_EQ(CountLines({"TTerrainDefs.Get", "too high"}), PlainReports);
}

TEST_F(MovementTest, SearchesWithKeptTerrainFindThePlainPaths) {
  RegionDefs->Get(rB)->SetTerrainType(0);
  TGroup* Land = StackAt(Faction, rA, {dFoot, dGuns});
  TGroup* Sea = StackAt(Faction, rS, {dFrigates});
  TPathFinder* PF = Faction->GetPathFinder();
  ASSERT_NE(PF, nullptr);
  const int32_t Count = RegionDefs->Count();
  std::mt19937 Rng(3);
  const int32_t Terrains[] = {0, 2, 3, 4};
  int32_t Found = 0, Steps = 0;
  for (int32_t Round = 0; Round < 8; ++Round) {
    SCOPED_TRACE(Round);
    // The computer player's rounds bar the land regions it fears from the searches.
    World->AIMove.Running = Round % 2 == 1;
    for (int32_t R : {rB, 9}) Faction->Regions.Fetch(R, true)->AIThreat = Round % 2 == 1 ? 1000000 : 0;
    for (TGroup* G : {Land, Sea}) {
      TUnit* U = G->Get(0);
      for (int32_t From = 0; From < Count; ++From)
        for (int32_t To = 0; To < Count; ++To) {
          if (From == To) continue;
          G->StartSubSpace = From;
          U->StartSubSpace = From;
          TIntList Kept, Plain;
          const bool KeptFound = U->PathExists(From, To, 0, &Kept);
          // The same search with every step read from the map.
          PF->OnGetCost = [U](TPathNode* A, TPathNode* B) { return U->GetNodeCost(A, B); };
          const bool PlainFound = PF->Find(From, To, Plain, true, false);
          PF->OnGetCost = nullptr;
          ASSERT_EQ(KeptFound, PlainFound) << From << " to " << To;
          ASSERT_EQ(Kept.Count(), Plain.Count()) << From << " to " << To;
          for (int32_t I = 0; I < Kept.Count(); ++I)
            ASSERT_EQ(Kept.GetInt(I), Plain.GetInt(I)) << From << " to " << To;
          // The feared land region B, weighed through the faction's view of it, is never entered.
          if (World->AIMove.Running && G == Land)
            for (int32_t I = 1; I < Kept.Count(); ++I) ASSERT_NE(Kept.GetInt(I), rB) << From << " to " << To;
          Found += KeptFound ? 1 : 0;
          Steps += Kept.Count();
        }
    }
    // B stays land, so that the fear of it bars every step into it.
    for (int32_t K = 0; K < 2; ++K)
      if (const int32_t R = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Count)); R != rB)
        RegionDefs->Get(R)->SetTerrainType(Terrains[Rng() % 4]);
  }
  World->AIMove.Running = false;
  EXPECT_GT(Found, 50);  // the table holds real paths, not only failures
  EXPECT_GT(Steps, 3 * Found);
}

}  // namespace
}  // namespace forcestest
