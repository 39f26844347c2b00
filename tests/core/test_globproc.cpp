/*
 * Exercises the UID counters, the search in UID lists, the comparison functions and the helpers
 * for integer and string arrays. The counters are global, so their tests run in a fixture that
 * saves them, starts from a reset game counter and puts the old values back. Within those tests
 * each call may move a counter, so the order of the checks matters. The remaining tests work on
 * local lists and capture the log where a report is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobProc.h"
#include "core/ZuProcUtils.h"
#include "glob_log_capture.h"

namespace {

// Restores the UID counters whatever a test does to them.
class GlobProcUIDs : public ::testing::Test {
protected:
  // The values are saved before the reset, or TearDown would restore the reset ones.
  // SystemUIDCounter is saved but not reset; a test that needs it sets it.
  void SetUp() override {
    FGame = cuUID;
    FSystem = SystemUIDCounter;
    FFreeze = FreezeGameUIDs;
    ResetGameUIDs();
    FreezeGameUIDs = false;
  }
  void TearDown() override {
    cuUID = FGame;
    SystemUIDCounter = FSystem;
    FreezeGameUIDs = FFreeze;
  }
  int32_t FGame = 0, FSystem = 0;
  bool FFreeze = false;
};

std::vector<int32_t> ListValues(const TIntList& L) {
  std::vector<int32_t> R;
  for (int32_t I = 0; I < L.Count(); ++I) R.push_back(L.GetInt(I));
  return R;
}

}  // namespace

TEST_F(GlobProcUIDs, GameUIDsRiseAboveStoredOnes) {
  EXPECT_EQ(cuUID, 1000001);
  // -2 requests a new UID: the call answers the counter and then moves it on by one.
  EXPECT_EQ(MakeGameUID(-2), 1000001);
  EXPECT_EQ(MakeGameUID(-2), 1000002);
  // Loading a save whose largest stored UID is 1,000,500.
  EXPECT_EQ(MakeGameUID(1000500), 1000500);
  EXPECT_EQ(MakeGameUID(1000017), 1000017);  // below the counter: nothing changes
  // The stored 1000500 lifted the counter to one above itself, so a new UID cannot repeat a loaded
  // one.
  EXPECT_EQ(cuUID, 1000501);
  EXPECT_EQ(MakeGameUID(-2), 1000501);
  EXPECT_EQ(MakeGameUID(-1), -1);
  EXPECT_EQ(MakeGameUID(-7), -7);
  EXPECT_EQ(MakeGameUID(3), 3);  // definitions' UIDs pass through
  EXPECT_EQ(cuUID, 1000502);

  // While frozen, -2 comes back unchanged and even a high stored UID leaves the counter where it
  // was.
  FreezeGameUIDs = true;
  EXPECT_EQ(MakeGameUID(-2), -2);
  EXPECT_EQ(MakeGameUID(2000000), 2000000);
  EXPECT_EQ(cuUID, 1000502);
  FreezeGameUIDs = false;

  ResetGameUIDs();
  EXPECT_EQ(MakeGameUID(-2), 1000001);
}

TEST_F(GlobProcUIDs, CounterLimitsWarn) {
  TLogCapture Capture;
  // Starts 1002 below the 32-bit maximum: the first UID is still silent, the next one warns.
  cuUID = 2147482645;
  MakeGameUID(-2);
  EXPECT_TRUE(Capture.Lines().empty());
  EXPECT_EQ(MakeGameUID(-2), 2147482646);
  ASSERT_EQ(Capture.Lines().size(), 1u);
  EXPECT_NE(Capture.Lines()[0].find("[Warning  ]  UGlobProc"), std::string::npos);
  EXPECT_NE(Capture.Lines()[0].find(" Make Game UID will stall within minutes!"),
            std::string::npos);
  // The top of the range does not overflow.
  EXPECT_EQ(MakeGameUID(2147483647), 2147483647);
  // One above the maximum would wrap to a negative number, so the counter stays at the top.
  // Neither call there adds a report, as the count of 1 below shows.
  EXPECT_EQ(MakeGameUID(-2), 2147483647);

  SystemUIDCounter = 998998;
  EXPECT_EQ(MakeSystemUID(-2), 998998);
  EXPECT_EQ(Capture.Lines().size(), 1u);
  EXPECT_EQ(MakeSystemUID(-2), 998999);
  ASSERT_EQ(Capture.Lines().size(), 2u);
  EXPECT_NE(Capture.Lines()[1].find(" Make System UID is coming within higher limit!"),
            std::string::npos);
  // Only the step to 998999 reported; going on past it adds no second line.
  EXPECT_EQ(MakeSystemUID(-2), 999000);  // no stop
  EXPECT_EQ(MakeSystemUID(12), 12);
  EXPECT_EQ(MakeSystemUID(-1), -1);
  EXPECT_EQ(Capture.Lines().size(), 2u);
}

TEST(GlobProc, FastFind) {
  TUIDObjectList L;
  EXPECT_EQ(FastFind(L, 3), -1);
  // Added in ascending UID order. The searches cover both ends, the middle, a gap, and values
  // below and above the range.
  for (int32_t U : {3, 7, 9}) {
    auto O = std::make_unique<TUIDObject>();
    O->UID = U;
    L.Add(std::move(O));
  }
  EXPECT_EQ(FastFind(L, 7), 1);
  EXPECT_EQ(FastFind(L, 3), 0);
  EXPECT_EQ(FastFind(L, 9), 2);
  EXPECT_EQ(FastFind(L, 8), -1);
  EXPECT_EQ(FastFind(L, -5), -1);
  EXPECT_EQ(FastFind(L, 100), -1);

  // Every UID of a longer list, and every gap.
  TObjectList<TUIDObject> Big;
  for (int32_t I = 0; I < 1000; ++I) {
    auto O = std::make_unique<TUIDObject>();
    O->UID = I * 2;
    Big.Add(std::move(O));
  }
  // Even UIDs 0 to 1998 sit at half their value; odd ones fall in the gaps, and 1999 lies past the
  // end.
  for (int32_t I = 0; I < 1000; ++I) {
    ASSERT_EQ(FastFind(Big, I * 2), I);
    ASSERT_EQ(FastFind(Big, I * 2 + 1), -1);
  }
}

TEST(GlobProc, Comparers) {
  // Two pairs share First = 2, so the results also show that ties are settled by Second in the
  // same direction.
  std::vector<TIntObject> P{{1, 5}, {2, 1}, {2, 3}};
  auto Sorted = [&](int32_t (*Cmp)(const TIntObject*, const TIntObject*)) {
    std::vector<TIntObject> S = P;
    // std::sort needs a strict order: equal items must not count as less, hence "< 0".
    std::sort(S.begin(), S.end(),
              [Cmp](const TIntObject& A, const TIntObject& B) { return Cmp(&A, &B) < 0; });
    std::vector<std::pair<int32_t, int32_t>> R;
    for (const TIntObject& O : S) R.emplace_back(O.First, O.Second);
    return R;
  };
  using V = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(Sorted(ComparePairDesc), (V{{2, 3}, {2, 1}, {1, 5}}));
  EXPECT_EQ(Sorted(ComparePairAsc), (V{{1, 5}, {2, 1}, {2, 3}}));
  EXPECT_EQ(Sorted(ComparePairBySecondAsc), (V{{2, 1}, {2, 3}, {1, 5}}));
  EXPECT_EQ(Sorted(ComparePairBySecondDesc), (V{{1, 5}, {2, 3}, {2, 1}}));

  TIntObject A(MinInt, 0), B(MaxInt, 0);  // no overflow in the comparison
  // Subtracting would wrap around 32 bits and give the wrong sign.
  EXPECT_EQ(ComparePairAsc(&A, &B), -1);
  EXPECT_EQ(ComparePairAsc(&B, &A), 1);
  EXPECT_EQ(ComparePairAsc(&A, &A), 0);

  TObjectList<TUIDObject> L;
  for (int32_t U : {9, -3, 4}) {
    auto O = std::make_unique<TUIDObject>();
    O->UID = U;
    L.Add(std::move(O));
  }
  L.Sort(CompareUID);
  EXPECT_EQ(L.Get(0)->UID, -3);
  EXPECT_EQ(L.Get(2)->UID, 9);
}

TEST(GlobProc, TextToIntLists) {
  // Default replaces a field that cannot be read. MinInt also makes the answer false, though the
  // list is still filled: "3|5|x|" gives 3, 5, MinInt.
  struct Case {
    std::string S;
    int32_t Default;
    std::vector<int32_t> Want;
    bool Ok;
  } Cases[] = {
      {"3|5|x|", 0, {3, 5, 0}, true},
      {"3|5|x|", MinInt, {3, 5, MinInt}, false},
      {"1||2|", 0, {1, 2, 0}, true},  // three fields counted, two found by the merged read
      {" 4 |$10", MinInt, {4, 16}, true},
      {"", 0, {}, true},
  };
  for (const Case& C : Cases) {
    TIntList L;
    L.AddInt(77);  // appended to, not cleared
    EXPECT_EQ(TextToIntList(C.S, L, C.Default, '|'), C.Ok) << C.S;
    std::vector<int32_t> Want{77};
    Want.insert(Want.end(), C.Want.begin(), C.Want.end());
    EXPECT_EQ(ListValues(L), Want) << C.S;
  }
  TIntegerList U;
  U.Unique = true;
  // The unreadable x becomes the default 4, which the unique list refuses as a duplicate, and the
  // answer is still true.
  EXPECT_TRUE(TextToIntegerList("4,4,x,5", U, 4, ','));
  EXPECT_EQ(U.Items, (std::vector<int32_t>{4, 5}));
}

TEST(GlobProc, FirstFreeIntAndStringArrays) {
  TIntList L;
  EXPECT_EQ(FirstFreeInt(L), 1);
  for (int32_t V : {1, 2, 4}) L.AddInt(V);
  EXPECT_EQ(FirstFreeInt(L), 3);
  // The list becomes 1, 2, 3 without a gap, so the answer is one past its end.
  L.SetInt(2, 3);
  EXPECT_EQ(FirstFreeInt(L), 4);
  TIntList M;
  for (int32_t V : {5, 9}) M.AddInt(V);
  EXPECT_EQ(FirstFreeInt(M), 1);

  TStringArray A;
  AppendString(A, "x");
  EXPECT_EQ(A, (TStringArray{"x"}));
  // True appends to the last string, false replaces it.
  WriteLast(A, "y", true);
  EXPECT_EQ(A, (TStringArray{"xy"}));
  GrowStringArray(A, 2);
  EXPECT_EQ(A, (TStringArray{"xy", "", ""}));
  WriteLast(A, "z", false);
  EXPECT_EQ(A.back(), "z");
  EXPECT_EQ(IfThen(false, 1, 2), 2);

  TLogCapture Capture;
  TStringArray E;
  // An empty array has no last entry: the text is dropped and reported, and the array does not
  // grow.
  WriteLast(E, "lost", false);
  EXPECT_TRUE(E.empty());
  ASSERT_EQ(Capture.Lines().size(), 1u);
  EXPECT_NE(Capture.Lines()[0].find("[Error    ]  UGlobProc.WriteLast"), std::string::npos);
  EXPECT_NE(Capture.Lines()[0].find(" Not enough memory allocated while trying to write lost"),
            std::string::npos);
}
