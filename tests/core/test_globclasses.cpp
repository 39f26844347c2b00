/*
 * Checks UID objects, record holders and integer lists by driving small hand-made lists and
 * comparing contents, text forms, answers and exceptions. Helpers turn a TIntList into a vector
 * and back, so a whole list is compared at once. Tests that expect a report create a TLogCapture
 * before the call and then read its lines by index, so an additional report earlier in the same
 * test shifts the later checks. Steps within a test mostly build on the list left by the steps
 * before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/ZuProcUtils.h"
#include "glob_log_capture.h"

namespace {

// Reads through GetInt, so a line that is no number throws here instead of being compared.
std::vector<int32_t> Values(const TIntList& L) {
  std::vector<int32_t> R;
  for (int32_t I = 0; I < L.Count(); ++I) R.push_back(L.GetInt(I));
  return R;
}

// Needed inside EXPECT_EQ: the preprocessor splits a bare {1, 2} at its comma, while the
// parentheses of a call protect it.
std::vector<int32_t> ListOf(std::initializer_list<int32_t> V) { return V; }

TIntList Make(std::initializer_list<int32_t> V) {
  TIntList L;
  for (int32_t X : V) L.AddInt(X);
  return L;
}

// Adds nothing to its base; it only provides a descendant to delete through a TObject pointer.
class TTestDef : public TUIDObject {};

}  // namespace

TEST(GlobClasses, NewObjectHasNeutralFields) {
  TTestDef D;
  EXPECT_EQ(D.UID, 0);
  EXPECT_EQ(D.Kind, 0);
  EXPECT_EQ(D.Name, "");
  EXPECT_EQ(D.Text, "");
  EXPECT_EQ(D.Value, 0);
  // Descendants are freed whole through the base.
  std::unique_ptr<TObject> P = std::make_unique<TTestDef>();
  // Deleting through a TObject pointer is defined only while TObject has a virtual destructor.
  P.reset();
}

TEST(GlobClasses, RangeTestedGetReportsAndAnswersNilOrFirst) {
  TLogCapture Capture;
  TUIDObjectList L;
  // The highest index of an empty list is -1, hence "0 -1" in the report. The last argument asks
  // for the first item as a substitute, but with no item the answer is still null.
  EXPECT_EQ(GetRangeTested<TUIDObject>(L, 0, "TEthnics.Get",
                                       "Ethnics Index out of range (Index/MaxIndex):", true),
            nullptr);
  ASSERT_EQ(Capture.Lines().size(), 1u);
  EXPECT_NE(Capture.Lines()[0].find("[Critical ]  TEthnics.Get"), std::string::npos);
  EXPECT_NE(Capture.Lines()[0].find(" Ethnics Index out of range (Index/MaxIndex): 0 -1"),
            std::string::npos);

  for (int I = 0; I < 3; ++I) {
    auto O = std::make_unique<TUIDObject>();
    O->UID = I;
    L.Add(std::move(O));
  }
  EXPECT_EQ(GetRangeTested<TUIDObject>(L, 2, "T.Get", "Index out of range (Index/MaxIndex):",
                                       false)->UID, 2);
  EXPECT_EQ(Capture.Lines().size(), 1u);  // no report for a good index
  EXPECT_EQ(GetRangeTested<TUIDObject>(L, 3, "T.Get", "Index out of range (Index/MaxIndex):",
                                       false), nullptr);
  // The substitute does not silence the report: -1 answers item 0 and still adds the third line.
  TUIDObject* First =
      GetRangeTested<TUIDObject>(L, -1, "T.Get", "Index out of range (Index/MaxIndex):", true);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->UID, 0);
  ASSERT_EQ(Capture.Lines().size(), 3u);
  EXPECT_NE(Capture.Lines()[1].find("Index out of range (Index/MaxIndex): 3 2"),
            std::string::npos);
  EXPECT_NE(Capture.Lines()[2].find("Index out of range (Index/MaxIndex): -1 2"),
            std::string::npos);
  // The location is padded so that the message starts at a fixed column.
  std::string Line = Capture.Lines()[2];
  size_t P = Line.find("[Critical ]");
  ASSERT_NE(P, std::string::npos);
  EXPECT_EQ(Line.substr(P + 50, 2), " I");
}

TEST(GlobClasses, HoldersAndGenericRecords) {
  TListGen G;
  EXPECT_EQ(G.AddNew(0, 0, 0, 0), 0);
  EXPECT_TRUE(G.Get(0)->Strings.empty());
  EXPECT_TRUE(G.Get(0)->Pointers.empty());
  // The sizes come in the order strings, integers, 64-bit integers, pointers, and the new entries
  // start empty, zero or null.
  EXPECT_EQ(G.AddNew(2, 3, 1, 4), 1);
  TClassGen* R = G.Get(1);
  EXPECT_EQ(R->Strings, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(R->Integers, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(R->Int64s, (std::vector<int64_t>{0}));
  EXPECT_EQ(R->Pointers, (std::vector<void*>(4, nullptr)));
  EXPECT_EQ(G.Add(std::make_unique<TClassGen>(1, 0, 0, 0)), 2);

  TRegionLinks Links;
  Links.AddLink(5);
  Links.AddLink(7);
  Links.AddLink(5);
  // UID 5 was added twice and gave two separate records, so changing the third leaves the first at
  // its start value of -1.
  Links.Get(2)->Crossing = 21;
  EXPECT_EQ(Links.Get(0)->Crossing, -1);
  EXPECT_TRUE(Links.Get(0)->Notes.Empty());
  EXPECT_EQ(Links.FindByUID(5), Links.Get(0));  // the first of two
  EXPECT_EQ(Links.FindByUID(7), Links.Get(1));
  EXPECT_EQ(Links.FindByUID(9), nullptr);

  TStringList Aliases;  // string holders owned by a string list
  // Ownership makes the list free the object made by the raw new below; without it that object
  // would leak.
  Aliases.SetOwnsObjects(true);
  Aliases.AddObject("INFANTRY", new TStrObject("12"));
  EXPECT_EQ(static_cast<TStrObject*>(Aliases.Objects(0))->Value, "12");
}

TEST(IntList, TextForms) {
  TIntList L = Make({5, -1, 0});
  EXPECT_EQ(L.Serialize(), "5|-1|0|");
  EXPECT_EQ(L.ToText(';'), "5;-1;0;");
  // Into a text that held something: replaced, not appended to.
  std::string Into = "an older and longer text than the list's";
  L.ToText(Into, '|');
  EXPECT_EQ(Into, "5|-1|0|");
  TIntList().ToText(Into, '|');
  EXPECT_EQ(Into, "");
  TIntList Back;
  Back.ReadFrmStr(L.Serialize(), true);
  EXPECT_EQ(Values(Back), ListOf({5, -1, 0}));
  EXPECT_EQ(TIntList().Serialize(), "");

  // SetFromStr takes its count from the separators but reads the words with neighbouring
  // separators merged. "1||2" counts three fields and finds 1 and 2, so the missing value lands at
  // the end as 0, not in the middle. ReadFrmStr keeps only the words found.
  struct Case {
    std::string S;
    std::vector<int32_t> Read;  // ReadFrmStr
    std::vector<int32_t> Set;   // SetFromStr
  } Cases[] = {
      {"1||2", {1, 2}, {1, 2, 0}},
      {"1||2|", {1, 2}, {1, 2, 0}},
      {"3|x|4", {3, 0, 4}, {3, 0, 4}},
      {"", {}, {}},
      {"|", {}, {0}},
      {" 7|$A", {7, 0}, {7, 10}},  // the safe conversion takes digits and "-" only
  };
  TLogCapture Capture;
  for (const Case& C : Cases) {
    TIntList R, S;
    // The 99 must vanish: SetFromStr, and ReadFrmStr with true, replace the old contents.
    R.AddInt(99);
    R.ReadFrmStr(C.S, true);
    S.AddInt(99);
    S.SetFromStr(C.S);
    EXPECT_EQ(Values(R), C.Read) << C.S;
    EXPECT_EQ(Values(S), C.Set) << C.S;
  }
  EXPECT_TRUE(Capture.Lines().empty());

  // With false the old 8 stays and 3 is appended; 4 is never reached because "1-2" ends the read.
  TIntList Keep = Make({8});
  Keep.ReadFrmStr("3|1-2|4", false);  // stops at the bad number, with one warning
  EXPECT_EQ(Values(Keep), ListOf({8, 3}));
  ASSERT_EQ(Capture.Lines().size(), 1u);
  EXPECT_NE(Capture.Lines()[0].find("[Warning  ]  TIntList.ReadFrmStr"), std::string::npos);
  EXPECT_NE(Capture.Lines()[0].find(" Unable to convert 3|1-2|4 in a numeric"),
            std::string::npos);
}

TEST(IntList, Operations) {
  TIntList L = Make({1, 4, 7, 5});
  // Passing true promises ascending order, so a larger value ends the search. This list breaks the
  // promise, and the 5 behind the 7 is missed.
  EXPECT_FALSE(L.Contains(5, true));  // the scan stops at 7
  EXPECT_TRUE(L.Contains(5, false));
  EXPECT_TRUE(L.Contains(4, true));
  EXPECT_TRUE(L.RemoveInt(4));
  EXPECT_FALSE(L.RemoveInt(4));
  EXPECT_EQ(Values(L), ListOf({1, 7, 5}));
  L.SetInt(0, -3);
  EXPECT_EQ(L.GetInt(0), -3);
  // The line reads as AddInt writes it, at the ends of the range too.
  for (int32_t V : {0, 9, -10, 123456789, INT32_MAX, INT32_MIN}) {
    L.SetInt(1, V);
    EXPECT_EQ(L[1], IntToText(V));
    // Neighbours -3 and 5 are not among the tried values, so 1 is the only right position.
    EXPECT_EQ(L.IndexOfInt(V), 1);
  }
  L.SetInt(1, 7);
  // Index 3 first fails as out of range; once "bad" stands there, the same call fails on the
  // conversion instead.
  EXPECT_THROW(L.GetInt(3), EStringListError);
  L.Add("bad");
  EXPECT_THROW(L.GetInt(3), EConvertError);

  TIntList C = Make({9});
  C.CopyFrom(Make({2, 3}));
  EXPECT_EQ(Values(C), ListOf({2, 3}));

  TIntList S = Make({1, 2, 4});
  // Computes value * 100 / largest: 1 * 100 / 4 is 25.
  S.ScaleToMax(100);
  EXPECT_EQ(Values(S), ListOf({25, 50, 100}));
  TIntList Z = Make({0, 0});
  Z.ScaleToMax(100);
  EXPECT_EQ(Values(Z), ListOf({0, 0}));
  TIntList N = Make({-3, -6});  // the largest starts from 0, so it counts as 1
  N.ScaleToMax(10);
  EXPECT_EQ(Values(N), ListOf({-30, -60}));
  TIntList T = Make({-1, 3});  // truncation toward zero
  // -1 * 2 / 3 is cut to 0; rounding down would give -1.
  T.ScaleToMax(2);
  EXPECT_EQ(Values(T), ListOf({0, 2}));
}

TEST(IntList, SortWithKeepsPairsTogether) {
  // The pairs are (2,8), (1,9), (3,5) and (2,1). Equal keys are ordered by the other list in the
  // same direction: the two 2s come with 1, 8 ascending and 8, 1 descending.
  struct Case {
    bool Descending, ByOther;
    std::vector<int32_t> A, B;
  } Cases[] = {
      {false, false, {1, 2, 2, 3}, {9, 1, 8, 5}},
      {true, false, {3, 2, 2, 1}, {5, 8, 1, 9}},
      {false, true, {2, 3, 2, 1}, {1, 5, 8, 9}},
      {true, true, {1, 2, 3, 2}, {9, 8, 5, 1}},
  };
  for (const Case& C : Cases) {
    TIntList A = Make({2, 1, 3, 2});
    TIntList B = Make({8, 9, 5, 1});
    A.SortWith(B, C.Descending, C.ByOther);
    EXPECT_EQ(Values(A), C.A) << C.Descending << C.ByOther;
    EXPECT_EQ(Values(B), C.B) << C.Descending << C.ByOther;
  }
  TIntList A = Make({2, 1});
  TIntList B = Make({1});
  // Lists of different lengths cannot be paired, so the call leaves the order alone.
  A.SortWith(B, false, false);
  EXPECT_EQ(Values(A), ListOf({2, 1}));
  TIntList E1, E2;
  E1.SortWith(E2, false, false);
  EXPECT_EQ(E1.Count(), 0);
}

TEST(IntList, Array) {
  TIntListArray A(2);
  A.AddValue(0, 4);
  A.AddValue(1, 5);
  A.AddValue(2, 6);   // outside: nothing
  A.AddValue(-1, 6);
  EXPECT_EQ(A.GetValue(0, 0), 4);
  EXPECT_EQ(A.GetValue(1, 0), 5);
  // MinInt marks a missing list or position, so a stored MinInt could not be told apart from it.
  EXPECT_EQ(A.GetValue(1, 1), MinInt);
  EXPECT_EQ(A.GetValue(2, 0), MinInt);
  EXPECT_EQ(A.GetValue(0, -1), MinInt);
  A.ClearAll();
  EXPECT_EQ(A.Lists[0]->Count(), 0);
  EXPECT_EQ(A.Lists[1]->Count(), 0);
}

TEST(IntegerList, UniqueAndTextForms) {
  TIntegerList L;
  L.Unique = true;
  EXPECT_EQ(L.Add(3), 0);
  // The next successful Add answers 1 as well, so the answer alone does not tell a refusal from an
  // insertion.
  EXPECT_EQ(L.Add(3), 1);  // refused: answers the count
  EXPECT_EQ(L.Add(4), 1);
  EXPECT_EQ(L.Items, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(L.ToText(','), "3,4,");

  TIntegerList O;
  O.Unserialize("4;;5;3", true, ';');
  L.AddList(O);
  EXPECT_EQ(L.Items, (std::vector<int32_t>{3, 4, 5}));
  L.Unique = false;
  // Adding a list to itself must take the count before it grows, or the loop would not end.
  L.AddList(L);
  EXPECT_EQ(L.Items, (std::vector<int32_t>{3, 4, 5, 3, 4, 5}));
  O.Assign(L);
  EXPECT_EQ(O.Items, L.Items);

  EXPECT_TRUE(L.Remove(4));
  // Remove took only the first 4, leaving 3, 5, 3, 4, 5.
  EXPECT_EQ(L.IndexOf(4), 3);
  EXPECT_EQ(L.IndexOf(9), -1);
  EXPECT_EQ(L.Last(), 5);
  L.Put(0, 8);
  EXPECT_EQ(L.Get(0), 8);
  EXPECT_THROW(L.Get(5), EListError);
  EXPECT_THROW(L.Delete(-1), EListError);
  L.Clear();
  EXPECT_THROW(L.Last(), EListError);

  TLogCapture Capture;
  TIntegerList U;
  U.Unserialize("1|2-|3", false, '|');
  EXPECT_EQ(U.Items, (std::vector<int32_t>{1}));
  ASSERT_EQ(Capture.Lines().size(), 1u);
  EXPECT_NE(Capture.Lines()[0].find("TIntegerList.Unserialize"), std::string::npos);
  EXPECT_NE(Capture.Lines()[0].find("Unable to convert 1|2-|3 in a numeric"), std::string::npos);
}
