// The computer player's force evaluation and path cost: the fitness rules one by one, the
// travel decay, the comparison of travel times, and the two path caches on the sample world.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <random>
#include <set>
#include <vector>

#include "ai/UAIForceEval.h"
#include "ai/UAIPickers.h"
#include "core/USettings.h"
#include "database/UPathFinder.h"
#include "database/URegionDefs.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/fleets_fixture.h"

namespace {

using aitest::TAITest;
using namespace aiforce;

// A group too big for any size bound: more combat units than half of either command maximum.
TForceTerms Unbounded(int32_t Mode, int32_t P, int32_t N) {
  TForceTerms T;
  T.Mode = Mode;
  T.P = P;
  T.N = N;
  T.Q = N;
  T.Cap = N + 1;
  T.R1 = 4;
  T.R2 = 8;
  T.CU = 20;
  T.Balanced = true;
  return T;
}

TEST(ForceFitness, TheRulesOfTheBaseFitness) {
  struct TCase {
    const char* What;
    TForceTerms T;
    int32_t Expected;  // Trunc of the fitness
  };
  TForceTerms Defender = Unbounded(ModeDefend, 100, 100);
  Defender.InRegion = true;
  TForceTerms Bound40 = Unbounded(ModeDefend, 40, 100);
  Bound40.CU = 3;
  Bound40.HasValue = true;  // holding a valued region with a small balanced group: bound 65
  TForceTerms Bound20 = Bound40;
  Bound20.P = 20;
  TForceTerms Weak = Unbounded(ModeAttack, 50, 100);
  Weak.Contested = true;
  TForceTerms WeakFriendly = Weak;
  WeakFriendly.Contested = false;
  TForceTerms Terrain = Unbounded(ModeAttack, 50, 100);
  Terrain.Q = 200;  // a fire modifier of 50 doubles the need seen by the group
  TForceTerms BigAttack = Unbounded(ModeAttack, 200, 100);
  BigAttack.CU = 3;  // small, balanced and strong enough: bound 65 on a base of 59
  for (const TCase& C : std::vector<TCase>{{"P = 2N, no bound", Unbounded(ModeAttack, 200, 100), 59},
                                           {"defender in place, P = N", Defender, 135},
                                           {"bound 65 on 40", Bound40, 65},
                                           {"bound 65 on 20", Bound20, 40},
                                           {"outmatched in a contested region squares", Weak, 25},
                                           {"outmatched in a quiet friendly region", WeakFriendly, 50},
                                           {"terrain raises the need", Terrain, 25},
                                           {"bound on a strong small group", BigAttack, 65}})
    EXPECT_EQ(static_cast<int32_t>(std::trunc(BaseFitness(C.T))), C.Expected) << C.What;
  EXPECT_NEAR(BaseFitness(Unbounded(ModeAttack, 200, 100)), 100 * std::pow(0.5, 0.75), 1e-9);
  // The usable thresholds: 49 in attack and 29 in defence are not fit.
  EXPECT_EQ(MinFitness(ModeAttack), 50);
  EXPECT_EQ(MinFitness(ModeDefend), 30);
}

TEST(ForceFitness, SizeBoundsInTheirOrder) {
  struct TCase {
    int32_t Mode, P, N, CU, Cap;
    bool Balanced, HasValue, HasFort;
    int32_t Expected;
  };
  for (const TCase& C : std::vector<TCase>{{ModeAttack, 10, 10, 4, 99, true, false, false, 65},
                                           {ModeAttack, 10, 10, 6, 99, true, false, false, 50},
                                           {ModeAttack, 10, 10, 6, 99, false, false, false, 0},
                                           {ModeDefend, 5, 10, 3, 99, true, true, false, 65},
                                           {ModeDefend, 5, 10, 6, 99, false, false, true, 65},
                                           {ModeAttack, 10, 10, 20, 10, true, false, false, 65},
                                           {ModeAttack, 10, 10, 20, 99, true, true, false, 75},
                                           {ModeAttack, 5, 10, 20, 1, true, true, false, 0}}) {
    TForceTerms T = Unbounded(C.Mode, C.P, C.N);
    T.CU = C.CU;
    T.Cap = C.Cap;
    T.Balanced = C.Balanced;
    T.HasValue = C.HasValue;
    T.HasFort = C.HasFort;
    EXPECT_EQ(SizeBound(T), C.Expected) << C.Mode << " CU " << C.CU << " P " << C.P;
  }
}

TEST(ForceFitness, TravelDecayAndMoveTimeGap) {
  double V = 100;
  TravelDecay(45, 30, 30, V);
  EXPECT_NEAR(V, 100 * 0.70 * 0.85, 1e-9);
  V = 100;
  TravelDecay(60, 30, 30, V);
  EXPECT_NEAR(V, 49, 1e-9) << "two full turns compound";
  V = 100;
  TravelDecay(0, 30, 30, V);
  EXPECT_EQ(V, 100);
  struct TCase {
    int32_t A, B, Expected;
  };
  for (const TCase& C : std::vector<TCase>{{10, 15, 50}, {15, 10, 50}, {10, 10, 0}, {3000, 10, INT32_MAX},
                                           {10, 3000, INT32_MAX}, {0, 10, INT32_MAX}, {7, -1, INT32_MAX}})
    EXPECT_EQ(MoveTimeGap(C.A, C.B), C.Expected) << C.A << " " << C.B;
}

class ForceEvalTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    for (const auto& P : Bor->Groups)
      if (!G && P->GetKind() == 0 && P->Count() > 0 && P->GetPower() > 0) G = P.get();
    ASSERT_TRUE(G);
    const TRegionDefs* M = GetRegionDefs();
    for (const auto& L : M->Get(G->StartSubSpace)->Links) {
      if (M->IsLand(L->RegionUID) && G->CanEnterRegion(L->RegionUID, true) && Next < 0) Next = L->RegionUID;
      if (!M->IsLand(L->RegionUID) && Water < 0) Water = L->RegionUID;
    }
    ASSERT_GE(Next, 0);
    E = std::make_unique<TAIEngine>(*Host);
  }
  void TearDown() override {
    E.reset();
    TAITest::TearDown();
  }
  TFaction* Bor = nullptr;
  TGroup* G = nullptr;
  int32_t Next = -1, Water = -1;
  std::unique_ptr<TAIEngine> E;
};

TEST_F(ForceEvalTest, PathCostsAreCachedPerGroupAndForTheFactionAndLeaveTheGroupAsItWas) {
  const std::string PathBefore = G->Path.ToText('|');
  const int32_t EndBefore = G->EndSubSpace;
  EXPECT_EQ(E->GetPathCost(*G, G->StartSubSpace, false, false, true), 0);
  EXPECT_EQ(G->PathCosts.Count(), 0) << "the own region is not cached";
  EXPECT_EQ(E->PathCache.Count(), 0);

  const int32_t C = E->GetPathCost(*G, Next, false, false, true);
  EXPECT_GT(C, 0);
  EXPECT_LT(C, UnreachableDays);
  EXPECT_EQ(G->PathCosts.GetValue(Next), C);
  ASSERT_EQ(E->PathCache.Count(), 1);
  EXPECT_EQ(E->PathCache.Get(0)->Integers[0], G->StartSubSpace);
  EXPECT_EQ(E->PathCache.Get(0)->Integers[1], Next);
  EXPECT_EQ(E->PathCache.Get(0)->Integers[4], C);
  EXPECT_EQ(G->Path.ToText('|'), PathBefore);
  EXPECT_EQ(G->EndSubSpace, EndBefore);
  EXPECT_EQ(E->PathTargetRegion, -1);
  ASSERT_TRUE(GameWorld);
  EXPECT_EQ(GameWorld->AIMove.CostRegion, -1);

  // Served from the group's cache: no second search.
  EXPECT_EQ(E->GetPathCost(*G, Next, false, false, true), C);
  EXPECT_EQ(E->PathCache.Count(), 1);
  G->PathCosts.SetValue(Next, 77, false, false);
  EXPECT_EQ(E->GetPathCost(*G, Next, false, false, false), 77);
  // Refresh drops the group's entry; the faction's cache answers again.
  EXPECT_EQ(E->GetPathCost(*G, Next, true, false, true), C);
  // Kept, the planned path leads to the region.
  EXPECT_EQ(E->GetPathCost(*G, Next, true, true, false), C);
  EXPECT_EQ(G->Path.GetInt(G->Path.Count() - 1), Next);
  // Each search's record holds the path it found as the path's own text.
  ASSERT_EQ(E->PathCache.Count(), 2);
  for (int32_t I = 0; I < E->PathCache.Count(); ++I) EXPECT_EQ(E->PathCache.Get(I)->Strings[0], G->Path.ToText('|'));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(ForceEvalTest, TheFactionCacheServesWeakerGroupsEitherWayWithTheSameOrders) {
  const int32_t Here = G->StartSubSpace, Power = G->GetPower(), Kind = G->GetKind();
  const int32_t O21 = G->HasSpecOrder(21) ? 1 : 0, O20 = G->HasSpecOrder(20) ? 1 : 0;
  auto Record = [&](int32_t From, int32_t To, int32_t RecPower, int32_t Cost, int32_t R21, const std::string& Path) {
    const int32_t I = E->PathCache.AddNew(1, 8, 0, 0);
    E->PathCache.Get(I)->Integers = {From, To, Kind, RecPower, Cost, 1, R21, O20};
    E->PathCache.Get(I)->Strings[0] = Path;
  };
  const std::string Back = std::to_string(Next) + "|" + std::to_string(Here) + "|";
  Record(Next, Here, Power - 1, 5, O21, Back);        // found for a weaker group: no use
  Record(Next, Here, Power + 10, 6, 1 - O21, Back);   // other orders: no use
  Record(Next, Here, Power + 10, 7, O21, Back);       // serves, backward
  Record(Here, Next, Power + 10, 8, O21, Back);       // later: the first match wins
  EXPECT_EQ(E->GetPathCost(*G, Next, false, true, true), 7);
  EXPECT_EQ(G->Path.ToText('|'), std::to_string(Here) + "|" + std::to_string(Next) + "|") << "reversed";
  EXPECT_EQ(G->PathCosts.Count(), 0) << "a hit in the faction's cache is not copied to the group";
  // Emptied by the faction's next pass, the cache answers nothing from before.
  E->PathCache.Clear();
  Record(Here, Next, Power, 9, O21, Back);
  EXPECT_EQ(E->GetPathCost(*G, Next, false, false, true), 9);
}

// The faction's cache read against a plain scan of its records: the first record in insertion
// order that serves the group either way, or a search when none does. Records crowd a few pairs
// (long chains, matches late in them) among many filler pairs that grow the index past its
// first size; the cache is emptied midway, refilled elsewhere and refilled by a search.
TEST_F(ForceEvalTest, TheFactionCacheAnswersAsAPlainScanOfItsRecords) {
  const int32_t Here = G->StartSubSpace, Power = G->GetPower(), Kind = G->GetKind();
  const int32_t O21 = G->HasSpecOrder(21) ? 1 : 0, O20 = G->HasSpecOrder(20) ? 1 : 0;
  const TRegionDefs* M = GetRegionDefs();
  std::vector<int32_t> Near;
  for (const auto& L : M->Get(Here)->Links)
    for (const auto& L2 : M->Get(L->RegionUID)->Links)
      for (const int32_t R : {L->RegionUID, L2->RegionUID})
        if (R != Here && std::find(Near.begin(), Near.end(), R) == Near.end()) Near.push_back(R);
  ASSERT_GE(Near.size(), 3u);
  std::mt19937 Rng(77);
  auto Pick = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  int32_t NextCost = 100;
  auto Record = [&](int32_t From, int32_t To, int32_t K, int32_t P, int32_t R21, int32_t R20) {
    const int32_t I = E->PathCache.AddNew(1, 8, 0, 0);
    E->PathCache.Get(I)->Integers = {From, To, K, P, NextCost++, 1, R21, R20};
    E->PathCache.Get(I)->Strings[0] = std::to_string(From) + "|" + std::to_string(To) + "|";
  };
  // A record about Here and a near region, serving the group or off by one field.
  auto NearRecord = [&] {
    const int32_t R = Near[static_cast<size_t>(Pick(static_cast<int32_t>(Near.size())))];
    const bool Forward = Pick(2) == 0;
    const int32_t Off = Pick(6);
    Record(Forward ? Here : R, Forward ? R : Here, Off == 1 ? Kind + 1 : Kind, Off == 2 ? Power - 1 : Power + Pick(3),
           Off == 3 ? 1 - O21 : O21, Off == 4 ? 1 - O20 : O20);
  };
  auto Filler = [&] {
    const int32_t A = 10000 + Pick(3000), B = 10000 + Pick(3000);
    Record(A, B, Kind, Power + 10, O21, O20);
  };
  auto Plain = [&](int32_t To, bool& Backward) {
    for (int32_t I = 0; I < E->PathCache.Count(); ++I) {
      const auto& V = E->PathCache.Get(I)->Integers;
      if (V[2] != Kind || Power > V[3] || V[6] != O21 || V[7] != O20) continue;
      Backward = V[0] == To && V[1] == Here;
      if ((V[0] == Here && V[1] == To) || Backward) return I;
    }
    return -1;
  };
  int32_t Hits = 0, Misses = 0;
  auto AskAll = [&](const char* Stage) {
    for (const int32_t R : Near) {
      bool Backward = false;
      const int32_t I = Plain(R, Backward);
      const int32_t Count = E->PathCache.Count();
      const int64_t Searches = E->PathSearches;
      const int32_t Cost = E->GetPathCost(*G, R, true, true, true);
      if (I < 0) {
        ++Misses;
        EXPECT_EQ(E->PathSearches, Searches + 1) << Stage << " " << R;
        EXPECT_EQ(E->PathCache.Count(), Count + 1) << Stage << " " << R;
        continue;
      }
      ++Hits;
      const auto& V = E->PathCache.Get(I)->Integers;
      EXPECT_EQ(Cost, V[4]) << Stage << " " << R;
      EXPECT_EQ(E->PathSearches, Searches) << Stage << " " << R;
      TIntList Want;
      Want.SetFromStr(E->PathCache.Get(I)->Strings[0]);
      std::string Text;
      for (int32_t K = 0; K < Want.Count(); ++K) Text += std::to_string(Want.GetInt(Backward ? Want.Count() - 1 - K : K)) + "|";
      EXPECT_EQ(G->Path.ToText('|'), Text) << Stage << " " << R;
    }
  };
  for (int32_t Round = 0; Round < 4; ++Round) {
    for (int32_t K = 0; K < 400; ++K) Pick(8) == 0 ? NearRecord() : Filler();
    AskAll("grown");
  }
  E->PathCache.Clear();
  for (int32_t K = 0; K < 30; ++K) NearRecord();
  AskAll("refilled elsewhere");
  E->PathCache.Clear();
  AskAll("refilled by searches");
  for (int32_t K = 0; K < 600; ++K) Pick(4) == 0 ? NearRecord() : Filler();
  AskAll("then filled elsewhere");
  EXPECT_GT(Hits, 20);
  EXPECT_GT(Misses, 5);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(ForceEvalTest, TheEvaluationGivesNothingWhereNothingIsNeededOrPossible) {
  TRegion* Own = Bor->Regions.Fetch(G->StartSubSpace, true);
  ASSERT_TRUE(Own);
  const TFaction* Owner = GameSim->RegionCmns->GetOwner(G->StartSubSpace);
  if (!Owner || !Bor->IsAllyUID(Owner->UID)) GTEST_SKIP() << "the group does not stand in an allied region";
  Own->AINeed = -5;
  EXPECT_EQ(E->EvaluateForce(*Bor, nullptr, *Own, ModeDefend, *G, 0), 0) << "an allied region without need";
  EXPECT_EQ(Own->AINeed, 0) << "a negative need is set to 0";
  Own->AINeed = 50;
  EXPECT_EQ(E->EvaluateForce(*Bor, nullptr, *Own, ModeDefend, *G, -G->GetPowerWithChildHQs(G->GetGHQRadius(true))), 0)
      << "no power";
  EXPECT_EQ(E->EvaluateForce(*Bor, nullptr, *Own, 3, *G, 0), 0) << "no such mode";
  EXPECT_GT(E->EvaluateForce(*Bor, nullptr, *Own, ModeDefend, *G, 0), 0) << "needed where it stands";
  if (Water >= 0 && !G->CanEnterRegion(Water, true)) {
    TRegion* Sea = Bor->Regions.Fetch(Water, true);
    Sea->AINeed = 50;
    EXPECT_EQ(E->EvaluateForce(*Bor, nullptr, *Sea, ModeAttack, *G, 0), 0) << "a region it cannot enter";
  }
  EXPECT_EQ(E->PathTargetRegion, -1);
}

TEST_F(ForceEvalTest, AnUnreachableRegionIsNotFitAndMoveTimesCompareOnlyMovingGroups) {
  TRegion* To = Bor->Regions.Fetch(Next, true);
  To->AINeed = G->GetPower();
  G->PathCosts.SetValue(Next, UnreachableDays, false, false);
  EXPECT_EQ(E->EvaluateForce(*Bor, nullptr, *To, ModeAttack, *G, 0), 0);
  G->PathCosts.Clear();
  TGroup* Other = nullptr;
  for (const auto& P : Bor->Groups)
    if (P.get() != G && P->Count() > 0) Other = P.get();
  ASSERT_TRUE(Other);
  ASSERT_FALSE(G->IsMoving());
  ASSERT_FALSE(Other->IsMoving());
  EXPECT_EQ(E->CompareMoveTimes(*G, *Other), 0);
  ASSERT_TRUE(G->PathExists(Next, true, 0, false));
  G->Editing = 1;
  G->SetEndSubSpace(Next);
  G->Editing = 0;
  ASSERT_TRUE(G->IsMoving());
  EXPECT_EQ(E->CompareMoveTimes(*G, *Other), INT32_MAX) << "only one moves";
  EXPECT_EQ(E->CompareMoveTimes(*G, *G), 0) << "the same travel time";
}

class HeldSearchTest : public aitest::TFleetsTest {
protected:
  // A land stack of two line units at the capital and a fleet of two move classes; the
  // computer player running.
  void MakeLandAndFleet() {
    Line = aitest::LineUnitDef(*Cal), Home = aitest::CapitalLandRegion(*Cal);
    ASSERT_TRUE(Line >= 0 && Home >= 0);
    Land = aitest::MakeStack(*Cal, Home, Line, 2, "Land");
    Fleet = Stack(CoastHarbour, {Frigates, Merchants});
    ASSERT_TRUE(Land && Fleet && Fleet->GetKind() == 2);
    Engine->AIRunning = true;
  }
  int32_t Line = -1, Home = -1;
  TGroup* Land = nullptr;
  TGroup* Fleet = nullptr;
  // Regions threatened for the land stack (every third, bit 1) and for the fleet (every
  // tenth, bit 2); every region gets a view.
  void SetThreats(int32_t Threats, TGroup& Land, TGroup& Fleet) {
    for (int32_t R = 0; R < GetRegionDefs()->Count(); ++R) {
      TRegion* V = Cal->Regions.Fetch(R, true);
      V->AIThreat = (Threats & 1) && R % 3 == 0 ? Land.GetPower() + 1000 : 0;
      V->AIOwnPower = 0;
      V->AIOppPower = (Threats & 2) && R % 10 == 3 ? Fleet.GetPower() + 1000 : 0;
    }
  }
  // A search's cost to R and its route, as the engine's path cache keeps them.
  std::string CostLine(TGroup& G, int32_t R) {
    const int32_t Cost = Engine->GetPathCost(G, R, true, false, false);
    return std::to_string(R) + ": " + std::to_string(Cost) + " by " +
           Engine->PathCache.Get(Engine->PathCache.Count() - 1)->Strings[0];
  }
};

// The searches of a pick, under a hold on the faction's path finder, cost and route as the same
// searches each on fresh costs: a land stack's and a fleet's of two move classes (each search of
// the fleet runs for both its units in turn, and they reach different regions), one group's
// after the other's and alternating; without threats, and with threats that shut regions to
// each group but the one it goes to.
TEST_F(HeldSearchTest, HeldSearchesCostAndRouteAsFreshOnes) {
  const TRegionDefs* Map = GetRegionDefs();
  MakeLandAndFleet();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Cal->GetPathFinder());
  std::vector<std::pair<TGroup*, int32_t>> Asks;
  for (TGroup* G : {Land, Fleet})
    for (int32_t R = 0; R < Map->Count(); ++R) Asks.push_back({G, R});
  for (int32_t R = 1; R < Map->Count(); R += 3) Asks.push_back({R % 2 ? Land : Fleet, R});
  auto Run = [&](bool Held) {
    std::vector<std::string> Out;
    std::optional<TPathFinder::TCostHold> Hold;
    if (Held) Hold.emplace(Cal->PathFinder.get());
    for (const auto& [G, R] : Asks) {
      if (R == G->StartSubSpace) continue;
      Out.push_back(std::to_string(G->UID) + " to " + CostLine(*G, R));
    }
    return Out;
  };
  for (const int32_t Threats : {0, 1, 2, 3}) {
    SCOPED_TRACE(Threats);
    SetThreats(Threats, *Land, *Fleet);
    const std::vector<std::string> Held = Run(true), Fresh = Run(false);
    ASSERT_EQ(Held.size(), Fresh.size());
    for (size_t I = 0; I < Held.size(); ++I) EXPECT_EQ(Held[I], Fresh[I]);
    EXPECT_EQ(Fleet->PathfinderUnits.size(), 2u);
    // Both outcomes, and threatened goals reached.
    int32_t Reached = 0, Threatened = 0;
    for (const std::string& L : Fresh) {
      const int32_t R = std::stoi(L.substr(L.find(" to ") + 4));
      const bool Got = L.find(": 3000 ") == std::string::npos;
      Reached += Got ? 1 : 0;
      Threatened += Got && (((Threats & 1) && R % 3 == 0) || ((Threats & 2) && R % 10 == 3)) ? 1 : 0;
    }
    EXPECT_GT(Reached, 5);
    EXPECT_LT(Reached, static_cast<int32_t>(Fresh.size()));
    if (Threats != 0) EXPECT_GT(Threatened, 0);
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // A stack whose only unit has no elements: every step its searches ask for is reported, as
  // many times under the hold as without.
  TGroup* Empty = Cal->CreateGroup(Cal->Regions.Fetch(Home, true), -2, "Empty", 0, 0, false, 0, 1);
  ASSERT_TRUE(Empty && Empty->CreateUnit(Line, -2, "Bare", 4));
  ASSERT_EQ(Empty->Get(0)->Count(), 0);
  auto Reports = [&](bool Held) {
    ClearLog();
    std::optional<TPathFinder::TCostHold> Hold;
    if (Held) Hold.emplace(Cal->PathFinder.get());
    for (int32_t R = 0; R < Map->Count(); R += 5)
      if (R != Home) Engine->GetPathCost(*Empty, R, true, false, false);
    return Count(AllLog(), "no SU in unit");
  };
  const int32_t Fresh = Reports(false);
  EXPECT_GT(Fresh, 0);
  EXPECT_EQ(Reports(true), Fresh);
}

// A pick's searches from one stack continue one another where no goal's steps cost otherwise
// for being the goal: then they cost and route as the same searches each on fresh costs. The
// land stack's and the fleet's goals, with and without threats: a threatened goal is refused
// (its own search passes over the threat), as is a region of which the faction has no view.
TEST_F(HeldSearchTest, ContinuedSearchesCostAndRouteAsFreshOnes) {
  const TRegionDefs* Map = GetRegionDefs();
  MakeLandAndFleet();
  if (HasFatalFailure()) return;
  TPathFinder* Finder = Cal->GetPathFinder();
  ASSERT_TRUE(Finder);
  // Without a view the answer waits for a search, which would make the view.
  int32_t Unseen = -1;
  for (int32_t R = 0; R < Map->Count() && Unseen < 0; ++R)
    if (R != Home && !Cal->Regions.Fetch(R, false)) Unseen = R;
  if (Unseen >= 0) {
    EXPECT_FALSE(Land->GoalCostsAsPassage(Unseen, true, false));
    EXPECT_TRUE(Land->GoalCostsAsPassage(Unseen, false, false)) << "nothing differs while the player is not running";
  }
  auto Run = [&](TGroup* G, const std::vector<int32_t>& Goals, bool Continued, int32_t& Continuations) {
    std::vector<std::string> Out;
    std::optional<TPathFinder::TCostHold> Hold;
    std::optional<TPathFinder::TContinuation> Cont;
    if (Continued) Hold.emplace(Finder), Cont.emplace(Finder);
    for (const int32_t R : Goals) {
      Out.push_back(CostLine(*G, R));
      Continuations += Finder->LastContinued() ? 1 : 0;
    }
    return Out;
  };
  for (const int32_t Threats : {0, 1, 2, 3}) {
    SCOPED_TRACE(Threats);
    SetThreats(Threats, *Land, *Fleet);
    for (TGroup* G : {Land, Fleet}) {
      std::vector<int32_t> Goals;
      int32_t Refused = 0;
      for (int32_t R = 0; R < Map->Count(); ++R) {
        if (R == G->StartSubSpace) continue;
        const bool Plain = G->GoalCostsAsPassage(R, true, false);
        if (Plain) Goals.push_back(R);
        Refused += Plain ? 0 : 1;
        // Planned at sea, the fleet passes the opposing ships by.
        if (G == Fleet && !Map->IsLand(R)) EXPECT_TRUE(G->GoalCostsAsPassage(R, true, true));
      }
      if (Threats == 0) EXPECT_EQ(Refused, 0);
      if ((G == Land && (Threats & 1)) || (G == Fleet && (Threats & 2))) EXPECT_GT(Refused, 0);
      // Near and far goals, in the map's order and back.
      std::vector<int32_t> Back(Goals.rbegin(), Goals.rend());
      Goals.insert(Goals.end(), Back.begin(), Back.end());
      int32_t Continuations = 0, None = 0;
      const std::vector<std::string> Fresh = Run(G, Goals, false, None);
      const std::vector<std::string> Cont = Run(G, Goals, true, Continuations);
      EXPECT_EQ(None, 0);
      // The fleet's two move classes plan in turn, each search under the other's key: none
      // continues.
      if (G == Land) EXPECT_GT(Continuations, static_cast<int32_t>(Goals.size()) / 2);
      ASSERT_EQ(Cont.size(), Fresh.size());
      for (size_t I = 0; I < Cont.size(); ++I) EXPECT_EQ(Cont[I], Fresh[I]);
    }
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A region pick's travel costs its best candidates from the stack's region, the searches
// continuing one another unless a candidate is threatened (its own search passes over the
// threat): each candidate costs and routes as a fresh search of its own. Picks over random
// lists of land regions of random need, without threats and with every third region
// threatened.
TEST_F(HeldSearchTest, PickTravelCostsAsFreshSearchesAmidThreats) {
  MakeLandAndFleet();
  if (HasFatalFailure()) return;
  const TRegionDefs* Map = GetRegionDefs();
  std::mt19937 Random(5);
  for (const int32_t Threats : {0, 1}) {
    SCOPED_TRACE(Threats);
    SetThreats(Threats, *Land, *Fleet);
    int32_t Mixed = 0;
    for (int32_t Pick = 0; Pick < 20; ++Pick) {
      SCOPED_TRACE(Pick);
      TIntList L;
      for (int32_t R = 0; R < Map->Count(); ++R)
        if (R != Home && Map->IsLand(R) && Random() % 2 == 0) {
          L.AddInt(R);
          Cal->Regions.Fetch(R, true)->AINeed = static_cast<int32_t>(Random() % 50);
        }
      Land->PathCosts.Clear();
      Engine->PathCache.Clear();
      Engine->PickRegion(*Cal, L, Land, aipick::rpcAddAllLand | aipick::rpcNeed | aipick::rpcTravel, nullptr);
      std::multiset<std::string> Routes;
      for (int32_t I = 0; I < Engine->PathCache.Count(); ++I) Routes.insert(Engine->PathCache.Get(I)->Strings[0]);
      std::vector<std::pair<int32_t, int32_t>> Costs;
      for (int32_t I = 0; I < Land->PathCosts.Count(); ++I)
        Costs.push_back({Land->PathCosts.Keys.GetInt(I), Land->PathCosts.IntValues.GetInt(I)});
      ASSERT_GT(Costs.size(), 1u);
      int32_t Shut = 0;
      std::multiset<std::string> Fresh;
      Land->PathCosts.Clear();
      Engine->PathCache.Clear();
      for (const auto& [R, Cost] : Costs) {
        Shut += Land->GoalCostsAsPassage(R, true, false) ? 0 : 1;
        EXPECT_EQ(Engine->GetPathCost(*Land, R, true, false, false), Cost) << R;
        Fresh.insert(Engine->PathCache.Get(Engine->PathCache.Count() - 1)->Strings[0]);
      }
      EXPECT_EQ(Routes, Fresh);
      Mixed += Shut > 0 && Shut < static_cast<int32_t>(Costs.size()) ? 1 : 0;
    }
    // Threatened and plain candidates costed in one pick.
    if (Threats != 0) EXPECT_GT(Mixed, 3);
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// What a stack keeps of its searches under a hold on the faction's path finder lasts as long as
// the hold: under the next one a step whose region changed meanwhile costs afresh, a path whose
// units' pace changed meanwhile (the faction's level moves every element's ratio) costs afresh,
// and a stack whose planning unit left it meanwhile plans with the units it has (the one that
// left is freed, which the sanitizer would catch being read).
TEST_F(HeldSearchTest, WhatAStackKeepsUnderAHoldEndsWithIt) {
  MakeLandAndFleet();
  if (HasFatalFailure()) return;
  TPathFinder* Finder = Cal->GetPathFinder();
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t MainMap = GameWorld->MainMapUID;
  int32_t Next = -1;
  for (int32_t I = 0; I < Map->Get(Home)->Links.Count() && Next < 0; ++I)
    if (Map->IsLand(Map->Get(Home)->Links.Get(I)->RegionUID)) Next = Map->Get(Home)->Links.Get(I)->RegionUID;
  ASSERT_GE(Next, 0);
  TRegionCmn* Cmn = GameWorld->RegionCmns->Get(Next);
  ASSERT_TRUE(Cmn);
  Cmn->TransportLvl = 0;
  int32_t Before;
  {
    const TPathFinder::TCostHold Hold(Finder);
    Before = Land->GetStepCost(MainMap, Home, Next);
    EXPECT_EQ(Land->GetStepCost(MainMap, Home, Next), Before);
  }
  Cmn->TransportLvl = 3;
  const int32_t Fresh = Land->GetStepCost(MainMap, Home, Next);
  ASSERT_NE(Fresh, Before) << "a road changes the step";
  {
    const TPathFinder::TCostHold Hold(Finder);
    EXPECT_EQ(Land->GetStepCost(MainMap, Home, Next), Fresh);
  }
  Cmn->TransportLvl = 0;

  // A goal some steps away.
  int32_t Far = -1;
  for (int32_t R = 0; R < Map->Count() && Far < 0; ++R)
    if (R != Home && Map->IsLand(R) && Land->PathExists(R, true, 0, false) && Land->Path.Count() > 3) Far = R;
  ASSERT_GE(Far, 0);
  {
    const TPathFinder::TCostHold Hold(Finder);
    ASSERT_TRUE(Land->PathExists(Far, true, 0, false));
  }
  const bool WasRunning = GameWorld->AIMove.Running;
  GameWorld->AIMove.Running = true;
  const int32_t Level = Cal->AILevel;
  std::vector<int32_t> Paths;  // under a hold each time, each level after the first changed
  for (const int32_t L : {1, 4, 1}) {
    Cal->AILevel = L;
    const TPathFinder::TCostHold Hold(Finder);
    Paths.push_back(Engine->GetPathCost(*Land, Far, true, false, false));
    // Searched twice under one hold: the second takes what the first read.
    EXPECT_EQ(Engine->GetPathCost(*Land, Far, true, false, false), Paths.back());
  }
  Cal->AILevel = 4;
  EXPECT_EQ(Engine->GetPathCost(*Land, Far, true, false, false), Paths[1]);
  EXPECT_NE(Paths[0], Paths[1]) << "the level moves the pace";
  EXPECT_EQ(Paths[2], Paths[0]);
  Cal->AILevel = Level;
  GameWorld->AIMove.Running = WasRunning;
  ASSERT_EQ(Land->Count(), 2);
  ASSERT_FALSE(Land->PathfinderUnits.empty());
  Land->RemoveAndFreeUnit(Land->PathfinderUnits[0]);
  ASSERT_EQ(Land->Count(), 1);
  bool Reached;
  std::string Route;
  {
    const TPathFinder::TCostHold Hold(Finder);
    Reached = Land->PathExists(Far, true, 0, false);
    Route = Land->Path.ToText('|');
    ASSERT_EQ(Land->PathfinderUnits.size(), 1u);
    EXPECT_EQ(Land->PathfinderUnits[0], Land->Get(0));
  }
  EXPECT_EQ(Land->PathExists(Far, true, 0, false), Reached);
  EXPECT_EQ(Land->Path.ToText('|'), Route);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A stack's path cost against the plain sum of its step costs, each unit asked for each step on
// its own: the faction's stacks, a land stack beside a unit whose slowest element is not its
// first, and a fleet of two kinds of units, along random walks over the map's links, whole or
// in part, with the computer player's rules on and off.
TEST_F(HeldSearchTest, PathCostsAreThePlainSumOfStepCosts) {
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t Line = aitest::LineUnitDef(*Cal), Home = aitest::CapitalLandRegion(*Cal);
  ASSERT_TRUE(Line >= 0 && Home >= 0);
  const int32_t Corps = DefOf("Imperial Infantry Corps");
  ASSERT_GE(Corps, 0);
  ASSERT_TRUE(aitest::MakeStack(*Cal, Home, Line, 3, "Land"));
  ASSERT_TRUE(aitest::MakeUnitStack(*Cal, Home, {{Line}, {Corps}}));
  ASSERT_TRUE(Stack(CoastHarbour, {Frigates, Merchants, Frigates}));
  auto Plain = [&](TGroup& G, int32_t Steps, const TIntList& P) {
    int32_t Sum = 0;
    for (int32_t I = 1; I <= Steps && I < P.Count(); ++I) {
      Sum += G.GetStepCost(GameWorld->MainMapUID, P.GetInt(I - 1), P.GetInt(I));
      if (I == 1) {
        bool AllAimed = G.Count() > 0;
        for (const auto& U : G)
          if (U->MoveTarget != P.GetInt(1)) AllAimed = false;
        if (AllAimed) Sum -= G.GetMaxUnitProgress();
        Sum = std::max(1, Sum);
      }
    }
    return Sum;
  };
  std::mt19937 Rng(17);
  int32_t Paths = 0, Passable = 0;
  for (const bool Running : {false, true}) {
    GameWorld->AIMove.Running = Running;
    for (const auto& G : Cal->Groups) {
      if (G->Count() == 0 || G->LinkedGroupUID != -1) continue;
      for (int32_t K = 0; K < 12; ++K) {
        TIntList P;
        P.AddInt(G->StartSubSpace);
        for (int32_t Len = static_cast<int32_t>(Rng() % 8) + 1; P.Count() <= Len;) {
          const auto& Links = Map->Get(P.GetInt(P.Count() - 1))->Links;
          if (Links.Count() == 0) break;
          P.AddInt(Links.Get(static_cast<int32_t>(Rng() % static_cast<uint32_t>(Links.Count())))->RegionUID);
        }
        // Some units aimed at the first step.
        if (K % 3 == 0 && P.Count() > 1)
          for (const auto& U : *G) U->MoveTarget = P.GetInt(1);
        const int32_t Steps = K % 2 ? P.Count() - 1 : static_cast<int32_t>(Rng() % static_cast<uint32_t>(P.Count()));
        const int32_t Cost = G->GetPathCost(K % 2 == 1, Steps, &P);
        ASSERT_EQ(Cost, Plain(*G, Steps, P)) << G->UID << " along " << P.ToText('|') << " steps " << Steps;
        ++Paths;
        Passable += Steps >= 2 && Cost < 3000 ? 1 : 0;
      }
    }
  }
  GameWorld->AIMove.Running = false;
  EXPECT_GT(Paths, 100);
  EXPECT_GT(Passable, 10);
}

}  // namespace
