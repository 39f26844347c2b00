// The battle summary's text form and the battle log: what a report or a replay carries of a
// battle must read back as it was written.
#include <gtest/gtest.h>

#include <random>

#include "world_fixture.h"

#include "factions/UBattleSummary.h"

using namespace factiontest;

namespace {

const char FieldSep = '\xA4';

std::vector<std::string> SplitFields(const std::string& T) {
  std::vector<std::string> R(1);
  for (char C : T)
    if (C == FieldSep) R.emplace_back();
    else R.back() += C;
  return R;
}

TBattleSummary Filled() {
  TBattleSummary B;
  B.Pairs[0].Count(3);
  B.Pairs[0].Count(7);
  B.Pairs[0].Count(7);
  B.CountLost(4, true);
  B.CountGained(0, false);
  for (int32_t N = 7; N <= 82; ++N) B.SetField(N, N * 3 - 100);
  B.Own.LeaderText = "2|5|4|3|1|2|";
  B.Enemy.LeaderText = "2|1|1|1|1|0|";
  B.Reserved[3] = "Custom";
  return B;
}

}  // namespace

class BattleSummaryTest : public TWorldTest {};

TEST_F(BattleSummaryTest, RoundTripKeepsFieldsTextsAndPairs) {
  TBattleSummary A = Filled();
  const std::string T = A.Serialize();
  EXPECT_EQ(SplitFields(T).size(), 95u);
  TBattleSummary B;
  ASSERT_TRUE(B.UnSerialize(T));
  for (int32_t N = 7; N <= 82; ++N) EXPECT_EQ(B.GetField(N), A.GetField(N)) << "field " << N;
  EXPECT_EQ(B.Own.LeaderText, A.Own.LeaderText);
  EXPECT_EQ(B.Enemy.LeaderText, A.Enemy.LeaderText);
  EXPECT_EQ(B.Reserved, A.Reserved);
  // Written by key, descending.
  EXPECT_EQ(B.Pairs[0].Keys, (std::vector<int32_t>{7, 3}));
  EXPECT_EQ(B.Pairs[0].Counts, (std::vector<int32_t>{2, 1}));
  // The empty enemy pair list comes back as (0, 0); empty lists 3 .. 6 come back empty, and
  // a list whose first count is 0 too.
  EXPECT_EQ(B.Pairs[1].Keys, (std::vector<int32_t>{0}));
  EXPECT_EQ(B.Pairs[1].Counts, (std::vector<int32_t>{0}));
  EXPECT_EQ(B.Pairs[4].Keys, (std::vector<int32_t>{4}));
  EXPECT_TRUE(B.Pairs[2].Empty());
  EXPECT_EQ(B.Pairs[3].Keys, (std::vector<int32_t>{0}));  // key 0 counted once
  EXPECT_TRUE(B.Pairs[5].Empty());
  // From then on the text is stable: the (0, 0) pair reads back as itself.
  TBattleSummary C;
  ASSERT_TRUE(C.UnSerialize(B.Serialize()));
  EXPECT_EQ(C.Serialize(), B.Serialize());
}

TEST_F(BattleSummaryTest, T10IsAveragedOnAWrittenCopy) {
  TBattleSummary A;
  A.SetField(32, 25);
  A.LuckRolls = 2;
  const std::string T1 = A.Serialize();
  EXPECT_EQ(SplitFields(T1)[31], "12");  // 12.5 to the even neighbour
  EXPECT_EQ(A.Serialize(), T1);           // a second write divides nothing again
  EXPECT_EQ(A.GetField(32), 25);
  A.LuckRolls = 0;
  EXPECT_EQ(SplitFields(A.Serialize())[31], "25");
}

TEST_F(BattleSummaryTest, EmptyLeaderListsKeepTheLaterFieldsInPlace) {
  TBattleSummary A;
  A.Enemy.LeaderText = "2|1|1|1|1|0|";
  A.Reserved[0] = "First";
  TBattleSummary B;
  ASSERT_TRUE(B.UnSerialize(A.Serialize()));
  EXPECT_EQ(B.Own.LeaderText, "");
  EXPECT_EQ(B.Enemy.LeaderText, A.Enemy.LeaderText);
  EXPECT_EQ(B.Reserved[0], "First");
  // A text written without the filler (the empty field left out) still reads.
  std::string Old = A.Serialize();
  const std::string Filler = std::string(1, FieldSep) + "NULL" + FieldSep;
  const size_t P = Old.find(Filler);
  ASSERT_NE(P, std::string::npos);
  Old.replace(P, Filler.size(), std::string(2, FieldSep));
  TBattleSummary C;
  ASSERT_TRUE(C.UnSerialize(Old));
  EXPECT_EQ(C.Reserved[0], "First");
  EXPECT_EQ(C.Reserved[9], "PH10");
}

TEST_F(BattleSummaryTest, OddPairListIsRefusedAfterTheFirstIsRead) {
  const std::string T = std::string("5|2|") + FieldSep + "1|2|3|" + FieldSep + "1" + FieldSep;
  TBattleSummary B;
  EXPECT_FALSE(B.UnSerialize(T));
  EXPECT_EQ(B.Pairs[0].Keys, (std::vector<int32_t>{5}));
  EXPECT_TRUE(B.Pairs[1].Empty());
  EXPECT_EQ(B.GetField(13), -1);  // later fields keep their defaults
}

TEST_F(BattleSummaryTest, LeaderModelsMoveToTheLeaderLists) {
  TBattleSummary A;
  A.Pairs[0].Count(2);  // model 2 is a leader
  A.Pairs[0].Count(0);
  A.CountLost(2, false);
  TBattleSummary B;
  ASSERT_TRUE(B.UnSerialize(A.Serialize()));
  EXPECT_EQ(B.Pairs[0].Keys, (std::vector<int32_t>{0}));
  EXPECT_EQ(B.OwnLeaderModels, (std::vector<int32_t>{2}));
  EXPECT_EQ(B.LostLeaders, (std::vector<int32_t>{2}));
  EXPECT_TRUE(B.Pairs[5].Empty());
}

TEST_F(BattleSummaryTest, HostileTextsAreRefusedOrReadWithinBounds) {
  std::string Many = "#BtlLog#NULL#BtlLog#NULL#BtlLog#";
  for (int I = 0; I < 10000; ++I) Many += "1|0|U|G|NULL|0|1|1|1|1|1|1|0|0|0|0|-1|0|0|0|0|0|PH|PH|PH|PH|PH|PH|PH|PH|";
  Many += "#BtlLog#NULL#BtlLog#";
  const std::string Cases[] = {"", "|", std::string(200, FieldSep), "99999999999999|1|",
                               "x|y|" + std::string(1, FieldSep), "#BtlLog#", Many};
  for (const std::string& T : Cases) {
    TBattleSummary B;
    B.UnSerialize(T);  // refused or read; never beyond the text
  }
  TBattleSummary B;
  std::string T = Filled().Serialize();
  const size_t L = T.find("#BtlLog#");
  T.replace(L, T.find(FieldSep, L) - L, Many);
  ASSERT_TRUE(B.UnSerialize(T));
  EXPECT_EQ(B.DetailedLog.UnitInfos[0].size(), 10000u);
}

class BattleLogTest : public TWorldTest {
protected:
  TGroup* G = nullptr;
  TUnit* U = nullptr;
  void SetUp() override {
    TWorldTest::SetUp();
    TFaction* A = AddFaction(0);
    G = AddStack(A, 0, "Army", {udHQ, udBrigade});
    U = G->Get(1);
  }
};

TEST_F(BattleLogTest, OneEntryPerUnitRoundAndSide) {
  TBattleLog L;
  EXPECT_TRUE(L.AddUnit(U, 0, true));
  EXPECT_FALSE(L.AddUnit(U, 0, true));
  EXPECT_TRUE(L.AddUnit(U, 0, false));
  EXPECT_TRUE(L.AddUnit(U, 1, true));
  EXPECT_EQ(L.CountEntries(0, true), 1);
  EXPECT_EQ(L.GetEntry(0, 1, true)->Round, 1);
  EXPECT_EQ(L.GetEntry(1, 1, true), nullptr);
  const TBattleLogUnitInfo* E = L.FindEntry(U, 0, true);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->UnitName, U->GetName());
  EXPECT_EQ(E->GroupName, "Army");
  EXPECT_EQ(E->StartHits, U->GetTotalHits(false));
  EXPECT_EQ(L.SetUnitValue(U, 5, true, 1, 3), nullptr);  // no entry for round 5
  L.SetUnitValue(U, 0, true, 4, 3);
  L.SetUnitValue(U, 0, true, 4, 2);
  L.SetUnitValue(U, 0, true, 8, 1);
  EXPECT_EQ(E->Totals[0], 5);
  EXPECT_EQ(E->CombatFlags, 1u);
}

TEST_F(BattleLogTest, CombatFlagsFromTheAccumulators) {
  struct TCase {
    int32_t Index, Sum, Count;
    uint32_t Flags;
  } const Cases[] = {{1, 30, 3, 1u << 2}, {1, 33, 3, 1u << 1}, {1, 78, 3, 1u << 0}, {27, 50, 1, 0},
                     {27, 35, 1, 1u << 26}, {27, 65, 1, 1u << 27}, {20, 0, 1, 1u << 19}, {7, 1, 1, 1u << 6},
                     {2, 100, 1, 0}};
  for (const TCase& C : Cases) {
    TBattleLog L;
    L.AddUnit(U, 0, true);
    for (int32_t I = 0; I < C.Count; ++I) L.UpdateUnitCbtFlag(U, 0, true, C.Index, I == 0 ? C.Sum : 0);
    L.ComputeFlags(0);
    EXPECT_EQ(L.FindEntry(U, 0, true)->CombatFlags, C.Flags) << "index " << C.Index << " sum " << C.Sum;
  }
  TBattleLog L;
  L.AddUnit(U, 0, true);
  EXPECT_NE(L.UpdateUnitCbtFlag(U, 0, true, 33, 1), nullptr);  // reported, nothing changed
  EXPECT_EQ(L.FindEntry(U, 0, true)->Counts, (std::array<int32_t, 32>{}));
}

TEST_F(BattleLogTest, TextFormRoundTripsAndShortSectionsReadNothing) {
  TBattleLog Empty;
  EXPECT_EQ(Empty.Serialize(), "#BtlLog#NULL#BtlLog#NULL#BtlLog#NULL#BtlLog#NULL#BtlLog#");
  TBattleLog L;
  L.AddUnit(U, 0, true);
  L.AddUnit(U, 2, false);
  L.SetUnitValue(U, 2, false, 9, 4);
  const std::string T = L.Serialize();
  TBattleLog R;
  R.UnSerialize(T);
  ASSERT_EQ(R.UnitInfos[0].size(), 1u);
  ASSERT_EQ(R.UnitInfos[1].size(), 1u);
  EXPECT_EQ(R.UnitInfos[1][0].Total9, 4);
  EXPECT_EQ(R.UnitInfos[1][0].UnitName, U->GetName());
  EXPECT_EQ(R.Serialize(), T);
  std::string Short = "#BtlLog#NULL#BtlLog#NULL#BtlLog#";
  for (int I = 0; I < 29; ++I) Short += "1|";
  Short += "#BtlLog#NULL#BtlLog#";
  R.UnSerialize(Short);
  EXPECT_TRUE(R.UnitInfos[0].empty());
  R.UnSerialize(Empty.Serialize());
  EXPECT_TRUE(R.UnitInfos[0].empty() && R.UnitInfos[1].empty());
}

// The log finds a unit's entry of a round through its index of each side's entries: over random
// runs of adds, entries pushed and popped directly (a unit's round twice, rounds out of order),
// clears, copies and read-back texts, every look-up answers the first entry a walk of the side
// finds, or none when the walk finds none.
TEST_F(BattleLogTest, LookUpsAnswerTheFirstEntryAWalkFinds) {
  TFaction* B = AddFaction(1);
  TGroup* H = AddStack(B, 1, "Guard", {udBrigade, udHQ, udBrigade});
  std::vector<TUnit*> Units;
  for (TGroup* X : {G, H})
    for (const auto& V : *X) Units.push_back(V.get());
  std::mt19937 Rng(20261215u);
  const auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  const auto Walk = [](const TBattleLog& L, const TUnit* V, int32_t Round, bool First) -> const TBattleLogUnitInfo* {
    for (const TBattleLogUnitInfo& E : L.UnitInfos[First ? 0 : 1])
      if (E.UnitUID == V->UID && E.Round == Round) return &E;
    return nullptr;
  };
  int32_t Found = 0, Missed = 0, Doubled = 0;
  const auto Compare = [&](TBattleLog& L, const std::string& Step) {
    for (TUnit* V : Units)
      for (int32_t Round = -1; Round <= 4; ++Round)
        for (bool First : {true, false}) {
          const TBattleLogUnitInfo* W = Walk(L, V, Round, First);
          ASSERT_EQ(L.FindEntry(V, Round, First), W) << Step << " unit " << V->UID << " round " << Round;
          ASSERT_EQ(L.HasEntry(V, Round, First), W != nullptr) << Step;
          ASSERT_EQ(const_cast<const TBattleLogSide&>(L.UnitInfos[First ? 0 : 1]).Find(V->UID, Round), W) << Step;
          ASSERT_EQ(L.WalkForEntry(V, Round, First), W) << Step;
          (W ? Found : Missed) += 1;
          for (auto E = L.UnitInfos[First ? 0 : 1].end(); W && E-- != L.UnitInfos[First ? 0 : 1].begin();)
            if (E->UnitUID == V->UID && E->Round == Round) {
              if (&*E != W) ++Doubled;
              break;
            }
        }
    EXPECT_EQ(L.FindEntry(nullptr, 0, true), nullptr);
    EXPECT_FALSE(L.HasEntry(nullptr, 0, true));
  };
  for (int32_t Run = 0; Run < 40; ++Run) {
    TBattleLog L;
    for (int32_t Step = 0; Step < 60; ++Step) {
      const int32_t What = Pick(20);
      TUnit* V = Units[static_cast<size_t>(Pick(static_cast<int32_t>(Units.size())))];
      const int32_t Round = Pick(5);
      auto& Side = L.UnitInfos[static_cast<size_t>(Pick(2))];
      if (What < 8) {
        L.AddUnit(V, Round, Pick(2) == 0);
      } else if (What < 13) {
        // A read-back log may hold a unit's round twice: the first one answers.
        TBattleLogUnitInfo E;
        E.UnitUID = V->UID;
        E.Round = Round;
        E.Hits = Step;
        E.UnitName = "Pushed";  // an empty name does not read back
        E.GroupName = "Stack";
        Side.push_back(E);
      } else if (What < 15 && !Side.empty()) {
        Side.push_back(Side[static_cast<size_t>(Pick(static_cast<int32_t>(Side.size())))]);
      } else if (What < 18) {
        Side.pop_back();
      } else if (What == 18) {
        if (Pick(4) == 0) Side.clear();
      } else {
        TBattleLog Copy = L;
        L = Copy;
        if (Pick(2) == 0) {
          // Read back from its text: the same entries in the same order.
          TBattleLog Read;
          Read.UnSerialize(L.Serialize());
          ASSERT_EQ(Read.Serialize(), L.Serialize());
          Compare(Read, "read back");
          L = Read;
        }
      }
      Compare(L, "run " + std::to_string(Run) + " step " + std::to_string(Step));
    }
  }
  // The cases that matter came up.
  EXPECT_GT(Found, 5000);
  EXPECT_GT(Missed, 5000);
  EXPECT_GT(Doubled, 500);
}
