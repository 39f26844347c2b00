// Integer lists hold decimal texts: reading them (GetInt, Contains, FirstFreeInt) must give
// what the general integer parse gives for every text a line may hold, and raise where it
// raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProc.h"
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

}  // namespace
