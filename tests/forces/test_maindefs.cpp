// A stack's refresh computes its three main unit definitions in one pass over its units: the
// same definitions as the three computations of CalcMainUnitDef one after the other, the same
// kind as CalcKind, and the same reports and failures for definitions whose first model is out
// of the list or no number.
// Whether an element leads, asked of every element at every refresh, as its rank says.
#include <map>
#include <random>
#include <vector>

#include "tests/forces/forces_fixture.h"

namespace {

using forcestest::TForcesTest;

// Beside the fixture's definitions 0 to 5: 6 supply train (a land support model), 7 transport
// (a naval support model), 8 sloop (naval combat), 9 one whose first model is out of the list,
// 10 one whose first model is no number, 11 one of no model.
class MainDefs : public TForcesTest {
protected:
  void SetUp() override {
    TForcesTest::SetUp();
    AddModel("Wagon", 0, 2, 20)->IsSupport = true;
    AddModel("Transport", 2, 4, 40)->IsSupport = true;
    AddModel("Sloop", 2, 4, 40)->IsSupport = false;
    for (int32_t M : {0, 1, 3, 4, 5, 6}) Models->Get(M)->IsSupport = M == 1;
    AddDef("Train", {{7, 1}});
    AddDef("Transport", {{8, 1}});
    AddDef("Sloop", {{9, 1}});
    AddDef("Ghost", {{0, 1}});
    AddDef("Nameless", {{0, 1}});
    AddDef("Empty", {});
    ListUnitDefs->Get(9)->ModelTypes.Keys.SetInt(0, 99);
    ListUnitDefs->Get(10)->ModelTypes.Keys.SetStrings(0, "x");
  }
  TGroup* StackOf(const std::vector<int32_t>& Defs) {
    TGroup* G = NewStack(Faction, "Stack");
    G->UpdateLocked = 1;  // filled without refreshes
    for (int32_t D : Defs) {
      TUnit* U = NewUnit(G, D < 9 ? D : 0, "U");
      EXPECT_TRUE(U);
      if (U) U->UnitType = D;
    }
    G->UpdateLocked = 0;
    return G;
  }
};

}  // namespace

TEST_F(MainDefs, OnePassGivesWhatTheThreeComputationsGive) {
  std::vector<std::vector<int32_t>> Cases = {
      {0},           {6},          {6, 6, 0},    {0, 6, 6},       {2, 7, 7},       {7, 7, 2, 8},
      {7, 7},        {5, 0, 2},    {3, 6},       {1, 0, 0, 4, 4}, {8, 2},          {0, 4, 0, 4},
      {4, 0, 4, 0},  {6, 7, 5, 5}, {3},          {77, 0, 6},      {0, 77, 8, 2},   {5, 5, 7, 8, 8},
      {11},          {11, 5},      {11, 77},     {77},            {5, 11, 0},      {5, 2, 5},
  };
  std::vector<int32_t> Large;  // more units than a stack keeps its kinds for on the stack
  for (int32_t I = 0; I < 40; ++I) Large.push_back(I % 3 == 0 ? 4 : (I % 3 == 1 ? 0 : 6));
  Cases.push_back(Large);
  for (const auto& Defs : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Defs));
    TGroup* G = StackOf(Defs);
    // Stale marks that the refresh must replace: the kind and the units' subtypes.
    G->KindCache = 55;
    for (const auto& U : *G) U->SubTypeCache = 12345;
    G->Update(updRead);
    const int32_t Land = G->MainUnitDefLand, Naval = G->MainUnitDefNaval, Air = G->MainUnitDefAir;
    const int32_t Kind = G->KindCache;
    for (const auto& U : *G) EXPECT_NE(U->SubTypeCache, 12345);
    G->MainUnitDefLand = G->MainUnitDefNaval = G->MainUnitDefAir = 55;
    G->CalcMainUnitDef(0, true);
    G->CalcMainUnitDef(2, true);
    G->CalcMainUnitDef(1, false);
    EXPECT_EQ(Land, G->MainUnitDefLand);
    EXPECT_EQ(Naval, G->MainUnitDefNaval);
    EXPECT_EQ(Air, G->MainUnitDefAir);
    G->KindCache = 55;
    G->CalcKind();
    EXPECT_EQ(Kind, G->KindCache);
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// Large stacks (a field army) count their definitions by sorting them: each of the three
// main definitions is the one most of the kind's units have, of equal counts the lowest,
// counted here unit by unit. Random stacks with many equal counts, and ties made on purpose.
TEST_F(MainDefs, LargeStacksCountedUnitByUnit) {
  auto Counted = [](TGroup& G, int32_t Kind) {
    const bool Skip = Kind != 1 && G.CountCombatUnits(false) > 0;
    std::map<int32_t, int32_t> Units;
    for (const auto& U : G) {
      const TUnitDef* D = U->GetUnitDef();
      if (!D || D->GetModelKind() != Kind || (Skip && U->IsSupportOnly())) continue;
      ++Units[U->UnitType];
    }
    int32_t Best = 0, Type = -1;
    for (const auto& [T, N] : Units)
      if (N > Best) Best = N, Type = T;
    return Type;
  };
  std::vector<std::vector<int32_t>> Cases;
  std::vector<int32_t> Tie, LastWins;
  for (int32_t I = 0; I < 40; ++I) Tie.push_back(I < 20 ? 4 : 0);  // equal counts: the lowest
  for (int32_t I = 0; I < 39; ++I) LastWins.push_back(I < 13 ? 0 : (I < 26 ? 3 : 5));
  LastWins.push_back(5);  // the most numerous is the last in order
  Cases.push_back(Tie);
  Cases.push_back(LastWins);
  std::mt19937 Rng(20261215);
  for (int32_t C = 0; C < 24; ++C) {
    const int32_t N = std::uniform_int_distribution<int32_t>(33, 160)(Rng);
    const int32_t Spread = std::uniform_int_distribution<int32_t>(2, 9)(Rng);
    std::vector<int32_t> Defs;
    for (int32_t I = 0; I < N; ++I) Defs.push_back(std::uniform_int_distribution<int32_t>(9 - Spread, 8)(Rng));
    Cases.push_back(Defs);
  }
  for (const auto& Defs : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Defs));
    TGroup* G = StackOf(Defs);
    G->Update(updRead);
    EXPECT_EQ(G->MainUnitDefLand, Counted(*G, 0));
    EXPECT_EQ(G->MainUnitDefNaval, Counted(*G, 2));
    EXPECT_EQ(G->MainUnitDefAir, Counted(*G, 1));
    G->CalcMainUnitDef(0, true);
    G->CalcMainUnitDef(2, true);
    G->CalcMainUnitDef(1, false);
    EXPECT_EQ(G->MainUnitDefLand, Counted(*G, 0));
    EXPECT_EQ(G->MainUnitDefNaval, Counted(*G, 2));
    EXPECT_EQ(G->MainUnitDefAir, Counted(*G, 1));
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(MainDefs, BadFirstModelsReportedAsOften) {
  // The refresh's level-2 steps one after the other, as the refresh ran them before.
  auto Steps = [](TGroup& G) {
    try {
      G.CalcLeader();
      G.CalcMainUnitDef(0, true);
      G.CalcMainUnitDef(2, true);
      G.CalcMainUnitDef(1, false);
      G.CalcKind();
      G.CalcMaxRange();
      return std::string("done");
    } catch (const std::exception& E) {
      return std::string(E.what());
    }
  };
  const std::vector<std::vector<int32_t>> Cases = {{9}, {0, 9, 6}, {9, 9}, {10}, {0, 10}, {6, 9, 10}};
  for (const auto& Defs : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Defs));
    TGroup* G = StackOf(Defs);
    G->KindCache = -1;  // the leader's choice computes the kind first, both times
    ClearLog();
    G->Update(updRead);
    const int32_t RefreshReports = CountInLog("TListModels.Get");
    const bool RefreshFailed = LogHas("Exception caught");
    const int32_t RefreshKind = G->KindCache;
    G->KindCache = -1;
    ClearLog();
    const std::string Outcome = Steps(*G);
    EXPECT_EQ(RefreshReports, CountInLog("TListModels.Get"));
    EXPECT_EQ(RefreshFailed, Outcome != "done") << Outcome;
    if (!RefreshFailed) EXPECT_EQ(RefreshKind, G->KindCache);
    if (RefreshFailed) {
      // At the first of the three computations, as before.
      ClearLog();
      G->Update(updRead);
      EXPECT_TRUE(LogLineHas({"TGroup.Update", "DebugStep:", "130"})) << AllLog();
    }
  }
}

TEST_F(MainDefs, LeadersAsTheirRankSays) {
  TGroup* G = StackOf({0});
  TSubUnit* E = G->Get(0)->Get(0);
  TModel* M = Models->Get(E->ModelUID);
  for (int32_t Rank : {0, 1, 3})
    for (int32_t Offset : {-3, -1, 0, 2})
      for (int32_t Flags = 0; Flags < 4; ++Flags)
        for (int32_t Hits : {1, 2}) {
          SCOPED_TRACE(::testing::Message() << Rank << " " << Offset << " " << Flags << " " << Hits);
          M->LeaderRank = Rank;
          E->RankOffset = Offset;
          M->LandLeader = (Flags & 1) != 0;
          M->NavalLeader = (Flags & 2) != 0;
          M->Hits = Hits;
          const bool Leads = E->GetLeaderRank() > 0 && (M->LandLeader || M->NavalLeader);
          EXPECT_EQ(E->IsLeader(), Leads);
          EXPECT_EQ(E->IsLeaderOnly(), Leads && M->Hits == 1);
        }
}
