// Integer lists hold decimal texts: reading them (GetInt, Contains, FirstFreeInt) must give
// what the general integer parse gives for every text a line may hold, and raise where it
// raises; writing and finding values (AddInt, IndexOfInt, CopyFrom) must give what the string
// list's own Add and IndexOf give for the values' texts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProc.h"
#include "core/UKeyedLists.h"
#include "core/ZuProcUtils.h"

namespace {

// The texts a line may hold: written by AddInt, or set by hand through the string list.
const std::vector<std::string> Texts = {"0",     "7",          "-7",          "-0",         "007",
                                        "123456789", "-123456789", "1234567890", "2147483647", "-2147483648",
                                        " 12",   "+12",        "$1F",         "0x10",       "2147483648",
                                        "",      "-",          "12a",         "1 2",        "--3"};

bool Parses(const std::string& S, int32_t& V) {
  try {
    V = StrToInt(S);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

TEST(IntListReads, EveryTextReadsAsTheGeneralParse) {
  for (const std::string& S : Texts) {
    SCOPED_TRACE("text '" + S + "'");
    TIntList L;
    L.Add(S);
    int32_t Want = 0;
    if (!Parses(S, Want)) {
      EXPECT_THROW(L.GetInt(0), EConvertError);
      EXPECT_THROW(L.Contains(Want, false), EConvertError);
      continue;
    }
    EXPECT_EQ(L.GetInt(0), Want);
    EXPECT_TRUE(L.Contains(Want, false));
    EXPECT_FALSE(L.Contains(Want ^ 1, false));
  }
}

TEST(IntListReads, ContainsStopsWhereAScanStops) {
  TIntList L;
  for (const char* S : {"3", "05", "9", "x"}) L.Add(S);
  EXPECT_TRUE(L.Contains(5, false));   // "05" reads as 5
  EXPECT_TRUE(L.Contains(9, true));    // found before the bad line
  EXPECT_FALSE(L.Contains(4, true));   // sorted: stops at 5, before the bad line
  EXPECT_THROW(L.Contains(4, false), EConvertError);
  EXPECT_THROW(L.GetInt(4), EStringListError);
}

TEST(IntListReads, FirstFreeIntAsTheScanGivesIt) {
  struct TCase {
    std::vector<std::string> Lines;
    int32_t Free;  // -1: raises
  };
  const std::vector<TCase> Cases = {
      {{}, 1},
      {{"1", "2", "3"}, 4},
      {{"3", "1", "1", "2"}, 4},     // duplicates: 4 lines, 1 to 3 used
      {{"2", "-1", "0", "7"}, 1},    // values outside 1 .. count never fill a place
      {{"1", "2", "4", "1000000"}, 3},
      {{"01", " 2", "+3"}, 4},       // texts read as 1, 2 and 3
      {{"1", "2", "x"}, -1},         // a text that is no integer raises
      {{"x", "1"}, -1},
  };
  for (const TCase& C : Cases) {
    TIntList L;
    std::string Trace;
    for (const std::string& S : C.Lines) {
      L.Add(S);
      Trace += "'" + S + "' ";
    }
    SCOPED_TRACE(Trace);
    if (C.Free == -1) EXPECT_THROW(FirstFreeInt(L), EConvertError);
    else EXPECT_EQ(FirstFreeInt(L), C.Free);
  }
}

// The values whose texts are the edge cases of writing and comparing them: signs, every length,
// the ends of 32 bits, and texts of one length that differ in a single digit.
std::vector<int32_t> EdgeValues() {
  std::vector<int32_t> R = {0, 1, -1, 9, 10, -10, 17, 27, 71, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (int64_t P = 10; P <= 1000000000; P *= 10)
    for (int64_t V : {P - 1, P, P + 1, -P + 1, -P, -P - 1}) R.push_back(static_cast<int32_t>(V));
  std::mt19937 Rng(77);
  for (int I = 0; I < 300; ++I) {
    // Spread over every length: a random value cut to a random number of digits.
    const int32_t V = static_cast<int32_t>(Rng());
    R.push_back(V % static_cast<int32_t>(std::pow(10.0, static_cast<double>(Rng() % 10))));
  }
  return R;
}

// Adding a value writes the text IntToText writes, where Add puts it, sorted or not.
TEST(IntListReads, AddIntWritesAsAddOfTheText) {
  const std::vector<int32_t> Values = EdgeValues();
  for (int Mode = 0; Mode < 3; ++Mode) {
    SCOPED_TRACE("mode " + std::to_string(Mode));
    TIntList L;
    TStringList Plain;
    if (Mode > 0) {
      L.SetSorted(true);
      Plain.SetSorted(true);
      const TDuplicates D = Mode == 1 ? TDuplicates::dupIgnore : TDuplicates::dupAccept;
      L.SetDuplicates(D);
      Plain.SetDuplicates(D);
    }
    for (size_t I = 0; I < Values.size(); ++I) {
      // Every value twice, so that the sorted lists meet their duplicates.
      const int32_t V = Values[I % 2 ? I : Values.size() - 1 - I];
      EXPECT_EQ(L.AddInt(V), Plain.Add(IntToText(V))) << V;
      EXPECT_EQ(L.AddInt(V), Plain.Add(IntToText(V))) << V;
    }
    EXPECT_EQ(L.Lines(), Plain.Lines());
  }
}

// Adding values at once writes what adding them one by one writes, sorted or not, after lines
// already there (the room made at once must not skip or repeat a line).
TEST(IntListReads, AddIntsWritesAsAddIntOneByOne) {
  std::vector<int32_t> Values = EdgeValues();
  const std::vector<int32_t> Reversed(Values.rbegin(), Values.rend());
  Values.insert(Values.end(), Reversed.begin(), Reversed.end());  // duplicates for the sorted lists
  for (int Mode = 0; Mode < 3; ++Mode) {
    SCOPED_TRACE("mode " + std::to_string(Mode));
    TIntList AtOnce, OneByOne;
    if (Mode > 0) {
      const TDuplicates D = Mode == 1 ? TDuplicates::dupIgnore : TDuplicates::dupAccept;
      for (TIntList* L : {&AtOnce, &OneByOne}) {
        L->SetSorted(true);
        L->SetDuplicates(D);
      }
    }
    for (TIntList* L : {&AtOnce, &OneByOne}) L->AddInt(5);
    AtOnce.AddInts(Values.data(), Values.size());
    for (const int32_t V : Values) OneByOne.AddInt(V);
    AtOnce.AddInts(Values.data(), 0);
    EXPECT_EQ(AtOnce.Lines(), OneByOne.Lines());
  }
  // A pair list's keys and values, each as its Add writes them.
  TDoubleList Pairs, Plain;
  Pairs.Add(1, 2);
  Plain.Add(1, 2);
  Pairs.AddPairs(Values.data(), Reversed.data(), Reversed.size());
  for (size_t I = 0; I < Reversed.size(); ++I) Plain.Add(Values[I], Reversed[I]);
  EXPECT_EQ(Pairs.Serialize(), Plain.Serialize());
  EXPECT_EQ(Pairs.Keys.Count(), Pairs.IntValues.Count());
}

// A look-up finds the first line whose text is the value's text: lines set by hand that read
// as the value but are other texts ("007", "-0", " 7", "+7") are not it.
TEST(IntListReads, IndexOfIntFindsAsIndexOfTheText) {
  const std::vector<int32_t> Values = EdgeValues();
  TIntList L;
  for (const char* S : {"007", "-0", " 7", "+7", "7 ", "", "-", "x7", "1e3", "2147483648"}) L.Add(S);
  for (size_t I = 0; I < Values.size(); I += 2) L.AddInt(Values[I]);
  L.AddInt(27);  // a duplicate after its first line
  std::vector<int32_t> Asked = Values;
  for (int32_t V : {7, 0, 1000, 3, -3, 72, 12}) Asked.push_back(V);
  for (int32_t V : Asked) EXPECT_EQ(L.IndexOfInt(V), L.IndexOf(IntToText(V))) << V;
  TIntList Empty;
  EXPECT_EQ(Empty.IndexOfInt(0), -1);
  // A sorted list answers as its search by halves does.
  TIntList Sorted;
  Sorted.SetSorted(true);
  for (int32_t V : Values) Sorted.AddInt(V);
  for (int32_t V : Asked) EXPECT_EQ(Sorted.IndexOfInt(V), Sorted.IndexOf(IntToText(V))) << V;
}

// A copy holds the source's texts (hand-set ones too) without their objects, as adding them one
// by one gives them, and a sorted copy places them as Add does.
TEST(IntListReads, CopyFromAddsAsAddOfEachLine) {
  TIntList Source;
  TStrObject Obj("x");
  for (const char* S : {"12", "007", "-3", "12", " 4", "x"}) Source.Add(S);
  Source.SetObjects(1, &Obj);
  for (bool Sorted : {false, true}) {
    SCOPED_TRACE(Sorted ? "sorted" : "unsorted");
    TIntList L, Plain;
    L.SetSorted(Sorted);
    Plain.SetSorted(Sorted);
    L.AddInt(99);  // emptied first
    L.CopyFrom(Source);
    for (int32_t I = 0; I < Source.Count(); ++I) Plain.Add(Source[I]);
    EXPECT_EQ(L.Lines(), Plain.Lines());
    for (int32_t I = 0; I < L.Count(); ++I) EXPECT_EQ(L.Objects(I), nullptr);
  }
  TIntList Self;
  Self.AddInt(5);
  Self.CopyFrom(Self);
  EXPECT_EQ(Self.Lines(), std::vector<std::string>{"5"});
}

}  // namespace
