// The theater tables the docking and naval superiority picks of one fleet operations pass share:
// each theater's own harbours, element count and water regions stay those the plain readings
// give while the pass splits and merges stacks, each theater keeps its own, and the tables are
// lent for that pass alone.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "ai/UAIDetach.h"
#include "ai/UAIDocking.h"
#include "ai/UAIHelpers.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "tests/ai/fleets_fixture.h"

namespace {

class DockingTablesTest : public aitest::TCoastalTheaterTest {
protected:
  void ExpectPlain(aidock::TTables& Tables, const TArea& T) {
    TIntList Plain;
    aidock::OwnHarbourRegions(*Cal, T, Plain);
    const TIntList& Kept = Tables.Harbours(T);
    ASSERT_EQ(Kept.Count(), Plain.Count()) << T.UID;
    for (int32_t I = 0; I < Plain.Count(); ++I) EXPECT_EQ(Kept.GetInt(I), Plain.GetInt(I)) << T.UID;
    EXPECT_EQ(Tables.Elements(T), aidock::TheaterElements(*GameSim, *Cal, T)) << T.UID;
    // The water regions by the map, in the theater's order.
    const TRegionDefs* Map = GetRegionDefs();
    std::vector<int32_t> Seas;
    for (int32_t I = 0; I < T.Count(); ++I)
      if (!Map->IsLand(T.GetInt(I))) Seas.push_back(T.GetInt(I));
    EXPECT_EQ(Tables.Waters(T), Seas) << T.UID;
  }
  // Another of the faction's theaters, with a land region of the port's theater it lacks (A)
  // and a region of its own the port's theater lacks (B).
  TArea* Other(int32_t& A, int32_t& B) {
    const TRegionDefs* Map = GetRegionDefs();
    for (int32_t I = 0; I < Cal->AITheaters.Count(); ++I) {
      TArea* T = Cal->AITheaters.Get(I);
      if (T == Theater) continue;
      A = B = -1;
      for (int32_t J = 0; J < Theater->Count() && A < 0; ++J)
        if (Map->IsLand(Theater->GetInt(J)) && !T->HasRegion(Theater->GetInt(J))) A = Theater->GetInt(J);
      for (int32_t J = 0; J < T->Count() && B < 0; ++J)
        if (!Theater->HasRegion(T->GetInt(J))) B = T->GetInt(J);
      if (A >= 0 && B >= 0) return T;
    }
    return nullptr;
  }
};

TEST_F(DockingTablesTest, EachTheaterReadsAsPlainWhileStacksSplitAndMerge) {
  const int32_t Line = aitest::LineUnitDef(*Cal);
  ASSERT_GE(Line, 0);
  int32_t Inland = -1, Far = -1;
  TArea* O = Other(Inland, Far);
  ASSERT_TRUE(O);
  // The theaters differ: land units where the other theater does not reach, a harbour of the
  // other's own.
  TGroup* Land = aitest::MakeStack(*Cal, Inland, Line, 3, "Land");
  TGroup* Fleet = Stack(CoastHarbour, {Frigates, Frigates, Transports});
  ASSERT_TRUE(Land && Fleet);
  Cal->Regions.Fetch(Far, true)->AIOwnHarbor = 2;
  Port->AIOwnHarbor = 3;

  aidock::TTables Tables(*GameSim, *Cal);
  ExpectPlain(Tables, *Theater);
  ExpectPlain(Tables, *O);
  ASSERT_GT(Tables.Elements(*Theater), Tables.Elements(*O));
  ASSERT_FALSE(Tables.Harbours(*Theater).Contains(Far, false));
  ASSERT_TRUE(Tables.Harbours(*O).Contains(Far, false));
  // The port's theater reaches the sea.
  ASSERT_FALSE(Tables.Waters(*Theater).empty());

  // What the pass does: ships sent off on their own, land units split off and put back.
  ASSERT_TRUE(aidetach::DetachUnit(*Cal, *Fleet, *Fleet->Get(0), 2, 1));
  TGroup* Part = aitest::MakeStack(*Cal, Inland, Line, 0, "Part");
  ASSERT_TRUE(Part);
  ASSERT_TRUE(Part->AddUnit(Land->Get(0), updMove));
  ExpectPlain(Tables, *Theater);
  ASSERT_TRUE(Land->AddGroup(Part, true, false));
  ExpectPlain(Tables, *Theater);
  ExpectPlain(Tables, *O);
  // Every theater of the faction, each asked first for a different one of the three readings.
  for (int32_t I = 0; I < Cal->AITheaters.Count(); ++I) {
    aidock::TTables Fresh(*GameSim, *Cal);
    const TArea& T = *Cal->AITheaters.Get(I);
    if (I % 3 == 1) Fresh.Elements(T);
    else if (I % 3 == 2) Fresh.Waters(T);
    ExpectPlain(Fresh, T);
    ExpectPlain(Tables, T);
  }
}

// The share of calling elements the docking picks ask, read through tables that count a theater's
// elements only as far as each question needs: every answer is the plain one's, asked with limits
// up and down on the same tables, whole theaters and partly counted ones, before and after stacks
// split and merge in their regions, for shares that round halves both ways.
TEST_F(DockingTablesTest, CallingSharesAnswerAsTheWholeCount) {
  const int32_t Line = aitest::LineUnitDef(*Cal);
  ASSERT_GE(Line, 0);
  // Line units spread over the land regions of the port's theater, a few to each.
  const TRegionDefs* Map = GetRegionDefs();
  std::vector<TGroup*> Made;
  for (int32_t J = 0, K = 0; J < Theater->Count(); ++J) {
    const int32_t R = Theater->GetInt(J);
    if (!Map->IsLand(R)) continue;
    TGroup* G = aitest::MakeStack(*Cal, R, Line, 1 + K++ % 3, "Spread");
    ASSERT_TRUE(G);
    Made.push_back(G);
  }
  ASSERT_GE(Made.size(), 3u);
  std::mt19937 Rng(11);
  for (int32_t Round = 0; Round < 3; ++Round) {
    aidock::TTables Tables(*GameSim, *Cal);
    for (int32_t I = 0; I < Cal->AITheaters.Count(); ++I) {
      const TArea& T = *Cal->AITheaters.Get(I);
      const int32_t Whole = aidock::TheaterElements(*GameSim, *Cal, T);
      if (&T == Theater) ASSERT_GE(Whole, 12);
      // Shares at random and on each side of the theater's own, asked in a random order.
      std::vector<std::pair<int32_t, int32_t>> Asks;
      for (const int32_t Pct : {10, 20, 25, 50, 100, 3}) {
        const int32_t Own = aihelp::RoundInt(Whole * Pct / 100.0);
        for (int32_t D = -2; D <= 2; ++D)
          if (Own + D >= 0) Asks.push_back({Pct, Own + D});
        for (int32_t K = 0; K < 8; ++K)
          Asks.push_back({Pct, static_cast<int32_t>(Rng() % static_cast<uint32_t>(Own + 4))});
      }
      std::shuffle(Asks.begin(), Asks.end(), Rng);
      for (const auto& [Pct, Calling] : Asks) {
        ASSERT_EQ(aidock::CallingShare(Tables, T, Calling, Pct), Calling >= aihelp::RoundInt(Whole * Pct / 100.0))
            << "theater " << T.UID << " of " << Whole << ", " << Calling << " calling, " << Pct << "%, round " << Round;
      }
      // The same tables count the rest when asked for the whole.
      EXPECT_EQ(Tables.Elements(T), Whole) << T.UID;
    }
    // Stacks split and merged within their regions between passes and while tables live.
    aidock::TTables Live(*GameSim, *Cal);
    // Partly counted before the stacks change.
    const int32_t Before = aidock::TheaterElements(*GameSim, *Cal, *Theater);
    ASSERT_EQ(aidock::CallingShare(Live, *Theater, 0, 20), aihelp::RoundInt(Before * 20 / 100.0) <= 0);
    for (TGroup* G : Made) {
      if (G->Count() < 2) continue;
      TGroup* Part = aitest::MakeStack(*Cal, G->StartSubSpace, Line, 0, "Part");
      ASSERT_TRUE(Part && Part->AddUnit(G->Get(0), updMove));
      if (Rng() % 2) ASSERT_TRUE(G->AddGroup(Part, true, false));
    }
    const int32_t Whole = aidock::TheaterElements(*GameSim, *Cal, *Theater);
    for (int32_t Calling = 0; Calling <= Whole / 5 + 2; ++Calling)
      ASSERT_EQ(aidock::CallingShare(Live, *Theater, Calling, 20), Calling >= aihelp::RoundInt(Whole * 20 / 100.0)) << Calling;
    ASSERT_EQ(Whole, Before);
    // While every fetch is checked the theater is counted whole at once, as the plain walk counts.
    const bool WasFullDebug = FullDebug;
    FullDebug = true;
    aidock::TTables Checked(*GameSim, *Cal);
    for (int32_t Calling = Whole / 5 + 2; Calling >= 0; --Calling)
      EXPECT_EQ(aidock::CallingShare(Checked, *Theater, Calling, 20), Calling >= aihelp::RoundInt(Whole * 20 / 100.0))
          << "checked fetches, " << Calling;
    FullDebug = WasFullDebug;
  }
}

TEST_F(DockingTablesTest, AreLentForOneFleetOperationsPass) {
  ASSERT_TRUE(Stack(CoastHarbour, {Frigates}));
  // Every return of the pass takes them back: one that ran, and one silent without naval power.
  EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
  EXPECT_EQ(Engine->DockingTables, nullptr);
  Theater->CoreOwnPowNav = 0;
  EXPECT_TRUE(Engine->AssignFleetsOperations(*Cal, *Theater));
  EXPECT_EQ(Engine->DockingTables, nullptr);
}

// The naval superiority draw scales its values as numbers; they must come out as the integer
// lists scale theirs: a greatest value of nought or below counts as one, the quotient is
// truncated toward zero, a product past 32 bits wraps as the list's does.
TEST(DockingScale, ScalesAsTheIntegerListsDo) {
  std::vector<std::vector<int32_t>> Cases = {
      {},
      {0},
      {0, 0, 0},
      {7},
      {3, 5, 9, 0},
      {-4, -9, -1},
      {-7, 3, 2},
      {1, 99, 100, 101},
      {INT32_MAX, 1, INT32_MAX / 3},
      {INT32_MIN, -1, 0},
      {INT32_MIN, 5},
  };
  uint32_t Seed = 12345;
  auto Next = [&Seed] {
    Seed = Seed * 1103515245u + 12345u;
    return Seed >> 8;
  };
  for (int32_t K = 0; K < 300; ++K) {
    std::vector<int32_t> V(1 + Next() % 12);
    const int32_t Span = K % 3 == 0 ? 1000 : K % 3 == 1 ? 20 : INT32_MAX;
    for (int32_t& X : V) X = static_cast<int32_t>(static_cast<int64_t>(Next() % 2000001) * Span / 1000000 - Span);
    Cases.push_back(V);
  }
  for (const int32_t Scale : {100, 1, 0, -50, 70000}) {
    for (const std::vector<int32_t>& Case : Cases) {
      TIntList Plain;
      for (const int32_t X : Case) Plain.AddInt(X);
      Plain.ScaleToMax(Scale);
      std::vector<int32_t> Kept = Case;
      ScaleToMax(Kept, Scale);
      ASSERT_EQ(static_cast<int32_t>(Kept.size()), Plain.Count());
      for (int32_t I = 0; I < Plain.Count(); ++I)
        ASSERT_EQ(Kept[static_cast<size_t>(I)], Plain.GetInt(I)) << "scale " << Scale << " at " << I;
    }
  }
}

}  // namespace
