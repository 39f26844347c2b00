// Keyed lists: integer and text pairs, rows of integers by text key, and the small holders;
// above all their one-line text forms.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/UKeyedLists.h"
#include "core/ZuProcUtils.h"
#include "test_shapes_reports.h"

namespace {

// Reads both columns through GetInt, so a line shows as its number and not its text ("007" would
// show as 7), and a line that is no integer raises here instead of showing up in the result.
std::string Pairs(const TDoubleList& L) {
  std::string S;
  for (int32_t I = 0; I < L.Count(); ++I)
    S += "(" + std::to_string(L.Keys.GetInt(I)) + "," + std::to_string(L.IntValues.GetInt(I)) + ")";
  return S;
}

// Shows keys and values as the raw texts they are stored as, so an empty value can be told apart:
// a last pair with key 4 and no value reads "(4,)".
std::string Pairs(const TMixedDoubleList& L) {
  std::string S;
  for (int32_t I = 0; I < L.Count(); ++I) S += "(" + L.Keys[I] + "," + L.Values[I] + ")";
  return S;
}

// The brackets make empty lines visible: a list of two empty lines gives "[][]", an empty list
// gives "".
std::string Lines(const TStringList& L) {
  std::string S;
  for (const std::string& Line : L.Lines()) S += "[" + Line + "]";
  return S;
}

// Adds the pairs in the order given and keeps equal keys, which the look-up and sort tests rely
// on.
TDoubleList MakeDouble(std::initializer_list<std::pair<int32_t, int32_t>> P) {
  TDoubleList L;
  for (const auto& [K, V] : P) L.Add(K, V);
  return L;
}

class KeyedLists : public shapestest::TReportTest {};

}  // namespace

// ---- TDoubleList -----------------------------------------------------------------------------

TEST_F(KeyedLists, DoubleListReading) {
  const std::string Min = std::to_string(INT32_MIN);
  // Verbose decides what a bad text does: when true it is reported once and reading stops, when
  // false the bad field becomes MinInt and nothing is reported. For "1||2|3|" the quiet reading
  // counts four fields, thus two pairs, but then takes 1, 2 and 3 without the empty one, so the
  // fourth value is missing and the result is (1,2)(3,MinInt).
  struct Case {
    const char* Text;
    bool Verbose;
    std::string Pairs;
    int32_t Reports;
  } Cases[] = {
      {"NULL", true, "", 0},
      {"", true, "", 0},
      {"   ", true, "", 0},
      {"0", true, "", 0},
      {" NULL ", true, "", 0},
      {"3|10|7|-2|", true, "(3,10)(7,-2)", 0},
      {"3|10|7|-2", true, "(3,10)(7,-2)", 0},
      {"1|5|2", false, "(1,5)(2," + Min + ")", 0},  // an odd count ends with MinInt
      {"1|5|2", true, "", 1},                       // not paired: nothing read
      {"1|2|3|4|5", true, "", 1},                   // not even the complete pairs
      {"5", false, "", 0},                          // fewer than two fields
      {"1|x|2|3|", false, "(1," + Min + ")(2,3)", 0},
      {"1|x|2|3|", true, "", 1},
      {"1|2|x|3|", true, "(1,2)", 1},               // complete pairs before stay
      {"1|2|3|4 |", true, "(1,2)", 1},              // a trailing blank is no integer
      {"1|2| 3|4|", true, "(1,2)(3,4)", 0},         // a leading blank is
      {"1|99999999999|", false, "(1," + Min + ")", 0},
      {"1||2|3|", false, "(1,2)(3," + Min + ")", 0},  // counted strict, read merged
      {"1||2|3|", true, "(1,2)", 1},
      {"$10|-0|", true, "(16,0)", 0},
  };
  for (const Case& C : Cases) {
    TDoubleList L;
    L.Add(99, 99);  // cleared first
    L.UnSerialize(C.Text, C.Verbose);
    EXPECT_EQ(Pairs(L), C.Pairs) << "'" << C.Text << "' verbose " << C.Verbose;
    // TakeReports also empties the store of reports; otherwise the cases expecting 0 after one
    // that reports would fail. It has to be called once per case for the counts to stay separate.
    EXPECT_EQ(static_cast<int32_t>(TakeReports().size()), C.Reports) << "'" << C.Text << "'";
  }
}

TEST_F(KeyedLists, DoubleListReportTexts) {
  TDoubleList L;
  // Both counts in this report are 0 because an odd number of fields leaves the list empty, not
  // because the text had no fields.
  L.UnSerialize("1|5|2", true);
  L.UnSerialize("1|2|x|3|", true);
  EXPECT_EQ(TakeReports(),
            (std::vector<std::string>{
                Error({"TDoubleList.UnSerialize", "lists are not paired, Keys count", "0",
                        "Values count", "0"}),
                Error({"TDoubleList.UnSerialize", "Invalid string", "1|2|x|3|"})}));
}

TEST_F(KeyedLists, DoubleListWritingAndRoundTrip) {
  EXPECT_EQ(TDoubleList().Serialize(), "NULL");
  EXPECT_EQ(MakeDouble({{3, 10}, {7, -2}}).Serialize(), "3|10|7|-2|");
  // Whatever the reader made of a text, writing, reading and writing again agree.
  for (const char* Text : {"3|10|7|-2|", "1|5|2", "1|x|2|3|", "NULL", "", "5|5|5|5|",
                           "-2147483648|2147483647|"}) {
    // The first reading is quiet, so it repairs what it can: "1|5|2" becomes (1,5)(2,MinInt) and
    // is written as "1|5|2|-2147483648|". The second reading is verbose, so a written text that
    // the strict rules refuse would leave a report and fail the check after the loop.
    TDoubleList A;
    A.UnSerialize(Text, false);
    std::string Once = A.Serialize();
    TDoubleList B;
    B.UnSerialize(Once, true);
    EXPECT_EQ(B.Serialize(), Once) << Text;
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(KeyedLists, DoubleListLookups) {
  TDoubleList L = MakeDouble({{4, 2}, {9, 7}, {4, 11}});
  EXPECT_EQ(L.GetValue(4), 2);  // the first match
  EXPECT_EQ(L.GetValue(5), 0);
  int32_t V = -1;
  EXPECT_TRUE(L.TryGetValue(9, V));
  EXPECT_EQ(V, 7);
  // V still holds 7 from the call before, so the 0 expected next proves that a failed look-up
  // overwrites it. The return value is what tells an absent key from a stored 0, which GetValue
  // cannot do.
  EXPECT_FALSE(L.TryGetValue(5, V));
  EXPECT_EQ(V, 0);
  EXPECT_TRUE(L.ContainsKey(9));
  EXPECT_EQ(L.IndexOfKey(4), 0);
  EXPECT_EQ(L.IndexOfKey(5), -1);
  L.AddToValue(4, 5);
  L.AddToValue(5, 5);  // absent: nothing
  EXPECT_EQ(Pairs(L), "(4,7)(9,7)(4,11)");
  // 7 + 2147483647 = 2147483654, which less 2^32 is -2147483642, that is INT32_MIN + 6.
  L.AddToValue(9, INT32_MAX);  // wraps around in 32 bits
  EXPECT_EQ(L.GetValue(9), INT32_MIN + 6);
}

// The key search reads the keys' texts without building the key's text or folding case: it
// must find the very line the text search finds, whatever the lines hold (texts no integer
// writes, a sorted list, keys renamed and moved in place) and after every change.
TEST_F(KeyedLists, KeySearchFindsTheTextSearchsLine) {
  // The fixed seed lets a failing run be repeated with the same build.
  std::mt19937 Rng(7);
  const std::vector<std::string> Odd = {"007", "+5", " 5", "5 ", "-0", "", "x", "12a", "1e1", "-", "05", "2147483648"};
  // Gives 0 to N - 1. N must be above 0, since the remainder by 0 is undefined; this is why the
  // steps below test Count() first or pass Count() + 1.
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  // Seven times in eight a value from -5 to 19, so that keys often repeat and look-ups often hit;
  // otherwise a value from the whole 32-bit range, for long texts.
  auto Value = [&] { return Pick(8) == 0 ? static_cast<int32_t>(Rng()) : Pick(25) - 5; };
  for (int32_t Run = 0; Run < 40; ++Run) {
    TDoubleList L;
    for (int32_t Step = 0; Step < 200; ++Step) {
      // A change the list refuses (by position on a sorted list, a sort reading a key that is
      // no integer) throws; the lines it leaves are searched all the same.
      try {
      switch (Pick(9)) {
        case 0: L.Add(Value(), Step); break;
        // New values of -2 to 2 lie around the limit of 1 below which SetValue may drop the pair,
        // so both outcomes come up often.
        case 1: L.SetValue(Value(), Pick(5) - 2, Pick(2) == 0, Pick(2) == 0); break;
        // The pick may equal Count(), one past the last pair, which Delete must ignore.
        case 2: L.Delete(Pick(L.Count() + 1)); break;
        case 3: if (L.Count() > 0) L.Keys.SetInt(Pick(L.Count()), Value()); break;
        case 4: if (L.Count() > 0) L.Keys.SetStrings(Pick(L.Count()), Odd[static_cast<size_t>(Pick(static_cast<int32_t>(Odd.size())))]); break;
        // Moves keys without their values. That is enough here, as the checks below look at the
        // key column alone.
        case 5: if (L.Count() > 1) L.Keys.Exchange(Pick(L.Count()), Pick(L.Count())); break;
        case 6: if (Pick(10) == 0) L.Sort(Pick(2) == 0, Pick(2) == 0); break;
        // A sorted key list makes later changes by position fail, and makes IndexOf search in
        // another way, so both states must be met within a run.
        case 7: if (Pick(20) == 0) L.Keys.SetSorted(!L.Keys.Sorted()); break;
        default: L.AddToValue(Value(), 1); break;
      }
      } catch (const std::exception&) {
      }
      // Besides two random keys, asks for fixed ones: both signs, zero and the ends of 32 bits.
      // INT32_MIN matters most, as its positive counterpart does not fit in 32 bits.
      for (int32_t K : {Value(), Value(), -1, 0, 5, INT32_MIN, INT32_MAX})
        ASSERT_EQ(L.Keys.IndexOfInt(K), L.Keys.IndexOf(IntToText(K)))
            << "key " << K << " in " << L.Keys.ToText(',') << " sorted " << L.Keys.Sorted();
    }
  }
  // By hand: the first of equal lines, no match for other spellings of the number.
  TIntList K;
  for (const char* T : {"12", "007", "-3", "7", "12", "-0"}) K.Add(T);
  EXPECT_EQ(K.IndexOfInt(12), 0);
  EXPECT_EQ(K.IndexOfInt(7), 3);
  EXPECT_EQ(K.IndexOfInt(-3), 2);
  EXPECT_EQ(K.IndexOfInt(0), -1);
  EXPECT_EQ(K.IndexOfInt(INT32_MIN), -1);
  K.AddInt(INT32_MIN);
  EXPECT_EQ(K.IndexOfInt(INT32_MIN), 6);
  // Takes away, unchecked, whatever the random changes may have reported; this test is about
  // positions only.
  TakeReports();
}

TEST_F(KeyedLists, DoubleListDeletes) {
  TDoubleList L = MakeDouble({{1, 1}, {2, 2}, {3, 3}});
  // Positions just outside either end, -1 and the count itself, leave the list as it was.
  L.Delete(-1);
  L.Delete(3);
  EXPECT_EQ(Pairs(L), "(1,1)(2,2)(3,3)");
  L.Delete(1);
  EXPECT_EQ(Pairs(L), "(1,1)(3,3)");
  L.DeleteLast();
  L.DeleteLast();
  L.DeleteLast();  // empty: nothing
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Serialize(), "NULL");
}

TEST_F(KeyedLists, DoubleListSetValue) {
  struct Case {
    // The array behind each braced list lives as long as Cases, because it is initialised as part
    // of it. A Case copied to outlive Cases would hold a dangling Start.
    std::initializer_list<std::pair<int32_t, int32_t>> Start;
    int32_t Key, Value;
    // Accumulate adds Value to the one present instead of replacing it; Drop removes the pair when
    // the result is below 1. So 2 - 1 = 1 stays, while a plain 0 goes.
    bool Accumulate, Drop;
    const char* After;
  } Cases[] = {
      {{{4, 2}}, 4, -3, true, true, ""},         // 2 - 3 = -1: the pair goes
      {{{4, 2}}, 4, -1, true, true, "(4,1)"},
      {{{4, 2}}, 4, -3, true, false, "(4,-1)"},
      {{{4, 2}}, 4, 0, false, true, ""},
      {{{4, 2}}, 4, 5, false, true, "(4,5)"},
      {{{4, 2}}, 4, -5, false, false, "(4,-5)"},
      {{}, 9, 0, false, true, ""},               // absent and below 1: nothing added
      {{}, 9, 0, false, false, "(9,0)"},
      {{}, 9, 3, true, true, "(9,3)"},
      {{{4, 2}, {4, 8}}, 4, 1, true, false, "(4,3)(4,8)"},  // the first pair only
  };
  for (const Case& C : Cases) {
    TDoubleList L = MakeDouble(C.Start);
    L.SetValue(C.Key, C.Value, C.Accumulate, C.Drop);
    EXPECT_EQ(Pairs(L), C.After) << C.Key << " " << C.Value << " " << C.Accumulate << C.Drop;
  }
}

TEST_F(KeyedLists, DoubleListSort) {
  struct Case {
    bool Descending, ByValue;
    const char* After;
  } Cases[] = {
      {false, false, "(1,5)(2,3)(2,9)(4,3)"},
      {true, false, "(4,3)(2,9)(2,3)(1,5)"},
      {false, true, "(2,3)(4,3)(1,5)(2,9)"},
      {true, true, "(2,9)(1,5)(4,3)(2,3)"},
  };
  for (const Case& C : Cases) {
    // The start order puts (2,9) before (2,3) and (4,3) before (2,3), so the ascending cases fail
    // if ties keep their order of arrival. Ties are settled by the other column, and descending
    // turns that round as well.
    TDoubleList L = MakeDouble({{4, 3}, {2, 9}, {1, 5}, {2, 3}});
    L.Sort(C.Descending, C.ByValue);
    EXPECT_EQ(Pairs(L), C.After) << C.Descending << C.ByValue;
  }
}

TEST_F(KeyedLists, DoubleListAssignAndElements) {
  TDoubleList A = MakeDouble({{1, 2}, {3, 4}});
  TDoubleList B = MakeDouble({{9, 9}});
  B.Assign(A, false);
  EXPECT_EQ(Pairs(B), "(9,9)(1,2)(3,4)");
  B.Assign(A, true);
  EXPECT_EQ(Pairs(B), "(1,2)(3,4)");
  // Appending a list to itself must double it once: the number of pairs to copy has to be fixed
  // before the first is added, or the loop would chase its own growing end.
  B.Assign(B, false);
  EXPECT_EQ(Pairs(B), "(1,2)(3,4)(1,2)(3,4)");

  TDoubleList E;
  // Four calls leave three pairs and one report: the two calls with "12|x" add one pair between
  // them. The last argument is passed on into the report, to tell where the bad text came from.
  E.AddEltFromString("12|-7", true, "Faction 3");
  E.AddEltFromString("12|x", true, "Faction 3");
  E.AddEltFromString("12|x", false, "Faction 3");
  E.AddEltFromString("", false, "");
  EXPECT_EQ(Pairs(E), "(12,-7)(12," + std::to_string(INT32_MIN) + ")(" +
                          std::to_string(INT32_MIN) + "," + std::to_string(INT32_MIN) + ")");
  EXPECT_EQ(TakeReports(), std::vector<std::string>{Error(
                               {"TDoubleList.AddEltFromString", "Invalid string", "12|x", "Faction 3"})});
}

// ---- TMixedDoubleList ------------------------------------------------------------------------

TEST_F(KeyedLists, MixedListTextForms) {
  // Only keys have to be integers here, values are free texts. Unlike TDoubleList, an empty list
  // is written as "" and not as "NULL", so Written is given apart from Text.
  struct Case {
    const char* Text;
    bool Verbose;
    const char* Pairs;
    const char* Written;
    int32_t Reports;
  } Cases[] = {
      {"NULL", true, "", "", 0},
      {"", true, "", "", 0},
      {"3|Paris|7|Berlin|", true, "(3,Paris)(7,Berlin)", "3|Paris|7|Berlin|", 0},
      {"3|a|4", false, "(3,a)(4,)", "3|a|4||", 0},  // the odd count: an empty last value
      {"3|a|4", true, "", "", 1},
      {" NULL", false, "", "", 0},                  // not trimmed: one field, nothing read
      {"3|a|x|b|5|c|", true, "(3,a)", "3|a|", 1},   // a bad key stops the reading
      {"3|a|x|b|", false, "(3,a)(-2147483648,b)", "3|a|-2147483648|b|", 0},
      {"3|12|", true, "(3,12)", "3|12|", 0},
  };
  for (const Case& C : Cases) {
    TMixedDoubleList L;
    // This pair must vanish even when the text is refused, as the verbose "3|a|4" case shows by
    // expecting an empty list.
    L.Add(1, "old");
    L.UnSerialize(C.Text, C.Verbose);
    EXPECT_EQ(Pairs(L), C.Pairs) << "'" << C.Text << "'";
    EXPECT_EQ(L.Serialize(), C.Written) << "'" << C.Text << "'";
    EXPECT_EQ(static_cast<int32_t>(TakeReports().size()), C.Reports) << "'" << C.Text << "'";
  }
}

TEST_F(KeyedLists, MixedListReportTexts) {
  TMixedDoubleList L;
  // The index in the report counts fields from 1: in "3|a|x|b|" the bad key x is field 3.
  L.UnSerialize("3|a|x|b|", true);
  L.UnSerialize("3|a|4", true);
  EXPECT_EQ(TakeReports(),
            (std::vector<std::string>{
                Error({"TMixedDoubleList.UnSerialize", "Invalid string", "This value", "x",
                        "should be a string but is not", "Index of this value", "3", "In string: ",
                        "3|a|x|b|"}),
                Error({"TMixedDoubleList.UnSerialize", "lists are not paired, Keys count", "0",
                        "Values count", "0"})}));
}

TEST_F(KeyedLists, MixedListValues) {
  TMixedDoubleList L;
  L.Add(5, "12");
  L.Add(6, "abc");
  L.Add(5, "-3");
  EXPECT_EQ(L.GetIntValueAt(0), 12);
  EXPECT_EQ(L.GetIntValueAt(1), 0);  // no integer: 0
  EXPECT_EQ(L.GetIntValueAt(3), 0);
  EXPECT_EQ(L.GetIntValueAt(-1), 0);
  L.IncValueAt(0, 5);
  // A value that is no integer counts as 0, so "abc" becomes 2.
  L.IncValueAt(1, 2);
  L.IncValueAt(7, 2);  // outside: nothing
  EXPECT_EQ(Pairs(L), "(5,17)(6,2)(5,-3)");
  EXPECT_EQ(L.IndexOfKey(5), 0);
  EXPECT_FALSE(L.ContainsKey(7));
  // Delete takes a position, not a key: 5 is beyond the three pairs and changes nothing, although
  // a key 5 exists.
  L.Delete(5);
  L.Delete(0);
  EXPECT_EQ(Pairs(L), "(6,2)(5,-3)");
  TMixedDoubleList M;
  M.Assign(L, true);
  M.Assign(L, false);
  EXPECT_EQ(Pairs(M), "(6,2)(5,-3)(6,2)(5,-3)");
  M.Clear();
  EXPECT_EQ(M.Count(), 0);
  EXPECT_EQ(M.Values.Count(), 0);
}

// ---- TQORStringList --------------------------------------------------------------------------

TEST_F(KeyedLists, QORStringListAddIntValues) {
  TQORStringList L;
  L.AddIntValues("A", {1, 2}, false);
  // The second call adds place by place to the line found, 1 + 1 and 2 + 2, instead of adding a
  // second line for "A".
  L.AddIntValues("A", {1, 2}, false);
  EXPECT_EQ(Lines(L), "[A|2|4|]");

  TQORStringList M;
  M.Add("A|1|");
  M.Add("B|1|");
  M.AddIntValues("A", {1}, false);
  EXPECT_EQ(Lines(M), "[B|1|][A|2|]");  // an updated key moves to the end
  // 2 - 5 = -3, so with the last argument true the line is removed.
  M.AddIntValues("A", {-5}, true);
  EXPECT_EQ(Lines(M), "[B|1|]");
  M.AddIntValues("C", {-5}, true);  // a new key is added whatever its first value
  EXPECT_EQ(Lines(M), "[B|1|][C|-5|]");

  // Old values beyond the new ones are lost; missing old values count as 0.
  TQORStringList N;
  N.Add("K|1|2|3|");
  // The result has as many values as the call passes: 1 + 10 = 11, and the old 2 and 3 go. The
  // next call adds 1 to 11 and to two missing values, giving 12, 1 and 1.
  N.AddIntValues("K", {10}, false);
  EXPECT_EQ(Lines(N), "[K|11|]");
  N.AddIntValues("K", {1, 1, 1}, false);
  EXPECT_EQ(Lines(N), "[K|12|1|1|]");
  N.AddIntValues("k", {4}, false);  // keys are case-sensitive
  EXPECT_EQ(Lines(N), "[K|12|1|1|][k|4|]");
}

TEST_F(KeyedLists, QORStringListQueries) {
  TQORStringList L;
  L.Add("K|12|0|");
  L.Add("G|x|");
  L.Add("K|99|");
  EXPECT_EQ(L.GetIndexOfKey("K"), 0);
  EXPECT_EQ(L.GetIndexOfKey("g"), -1);
  EXPECT_EQ(L.GetIntValue("G", 0, -1), 0);   // the line exists, the field is no integer
  EXPECT_EQ(L.GetIntValue("H", 0, -1), -1);  // no such line: the default
  EXPECT_EQ(L.GetIntValue("K", 1, -1), 0);
  EXPECT_EQ(L.GetIntValue("K", 0, -1), 12);
  EXPECT_EQ(L.GetIntValue("K", 5, -1), 0);
  EXPECT_EQ(L.GetStrValue("K", 0, "d"), "12");
  EXPECT_EQ(L.GetStrValue("K", 2, "d"), "");
  EXPECT_EQ(L.GetStrValue("Z", 0, "d"), "d");
  // GetStrValues leaves off the closing separator that GetValuesByIndex keeps two lines below;
  // callers cannot swap one for the other.
  EXPECT_EQ(L.GetStrValues("K"), "12|0");
  EXPECT_EQ(L.GetStrValues("Z"), "");
  EXPECT_EQ(L.GetValuesByIndex(0), "12|0|");
  EXPECT_EQ(L.GetValuesByIndex(3), "");
  EXPECT_EQ(L.GetKeyFromIndex(1), "G");
  EXPECT_EQ(L.GetKeyFromIndex(L.Count()), "");
  EXPECT_EQ(L.GetKeyFromIndex(-1), "");
  TQORStringList Bare;
  Bare.Add("K");  // a key without values
  EXPECT_EQ(Bare.GetStrValues("K"), "");
  EXPECT_EQ(Bare.GetValuesByIndex(0), "");
  // The line exists, so the missing field gives 0 and not the default 7. The default is for a
  // missing line only.
  EXPECT_EQ(Bare.GetIntValue("K", 0, 7), 0);
  // A line whose key is empty: its values start after the first separator.
  TQORStringList NoKey;
  NoKey.AddIntValues("", {5, 6}, false);
  EXPECT_EQ(Lines(NoKey), "[|5|6|]");
  EXPECT_EQ(NoKey.GetValuesByIndex(0), "5|6|");
}

TEST_F(KeyedLists, QORStringListTextForms) {
  struct Case {
    const char* Text;
    const char* Lines;
    const char* Written;
  } Cases[] = {
      {"K|12|0|&G|5|&", "[K|12|0|][G|5|]", "K|12|0|&G|5|&"},
      {"", "", ""},
      {"&", "", ""},                             // one character: empty
      {"K|1|&&G|2|&", "[K|1|][G|2|][]", "K|1|&G|2|&&"},  // a field beyond the non-empty ones
      {"K|1|", "[K|1|]", "K|1|&"},
      {"&&", "[][]", "&&"},
  };
  for (const Case& C : Cases) {
    TQORStringList L;
    L.Add("old|1|");
    L.Unserialize(C.Text);
    EXPECT_EQ(Lines(L), C.Lines) << C.Text;
    EXPECT_EQ(L.Serialize(), C.Written) << C.Text;
  }
}

// ---- The fixture of stored text forms --------------------------------------------------------

TEST_F(KeyedLists, StoredTextFormsRoundTrip) {
  // Opened as binary so that line ends are not translated: a stray carriage return would stay in
  // Text and make the comparison fail.
  std::ifstream F(std::string(QOR_FIXTURES) + "/keyedlists/forms.txt", std::ios::binary);
  ASSERT_TRUE(F.good());
  std::string Line;
  int32_t Checked = 0;
  while (std::getline(F, Line)) {
    if (Line.empty() || Line[0] == '#') continue;
    // A line is a kind, a tab and the stored text. Without a tab, find gives npos: Kind becomes
    // the whole line, and npos + 1 wraps to 0, so Text does too. Such a line normally ends the
    // test at the check for "qor".
    std::string Kind = Line.substr(0, Line.find('\t'));
    std::string Text = Line.substr(Line.find('\t') + 1);
    std::string Once, Twice;
    if (Kind == "double") {
      TDoubleList A, B;
      A.UnSerialize(Text, true);
      Once = A.Serialize();
      B.UnSerialize(Once, true);
      Twice = B.Serialize();
    } else if (Kind == "mixed") {
      TMixedDoubleList A, B;
      A.UnSerialize(Text, true);
      Once = A.Serialize();
      B.UnSerialize(Once, true);
      Twice = B.Serialize();
    } else {
      ASSERT_EQ(Kind, "qor");
      TQORStringList A, B;
      A.Unserialize(Text);
      Once = A.Serialize();
      B.Unserialize(Once);
      Twice = B.Serialize();
    }
    // The stored text must already be in the form the writer gives; one that is merely readable,
    // such as a pair list without its closing separator, fails here.
    EXPECT_EQ(Once, Text) << Kind;
    EXPECT_EQ(Twice, Text) << Kind;
    ++Checked;
  }
  // Guards against a fixture that is read only in part or not at all. Adding or removing a form in
  // the file means changing this number.
  EXPECT_EQ(Checked, 10);
  EXPECT_TRUE(TakeReports().empty());
}

// ---- Holders ---------------------------------------------------------------------------------

TEST(KeyedHolders, SupplyInfos) {
  TSupplyInfos L;
  EXPECT_EQ(L.Find(7, false), nullptr);
  EXPECT_EQ(L.Count(), 0);
  TSupplyInfo* A = L.Find(7, true);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Key, 7);
  EXPECT_EQ(A->Value, -1);
  EXPECT_EQ(A->List.Count(), 0);
  EXPECT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Find(7, true), A);  // found, not added again
  // AddNew does not look for the key first, so a second entry with key 7 appears; Find with true
  // is the call that avoids duplicates.
  TSupplyInfo* B = L.AddNew(7);
  EXPECT_EQ(L.Count(), 2);
  // Compares addresses, so it also shows that an entry stays where it was when the list grows;
  // pointers from Find can be kept across an add.
  EXPECT_EQ(L.Find(7, false), A);  // the first match
  EXPECT_EQ(L.Get(1), B);
  auto C = std::make_unique<TSupplyInfo>();
  EXPECT_EQ(C->Key, -1);
  // The list takes over ownership, leaving C empty, and returns the new entry's position.
  EXPECT_EQ(L.Add(std::move(C)), 2);
}

TEST(KeyedHolders, ParallelLists) {
  TStr3IntList L;
  // One Add puts one line in each column, so the same position in Texts, Ints1, Ints2 and Ints3
  // belongs to one entry.
  L.Add("a", 1, 2, 3);
  L.Add("b", -1, -2, -3);
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Texts[1], "b");
  EXPECT_EQ(L.Ints3.GetInt(1), -3);
  EXPECT_EQ(L.Ints1.Count(), 2);
  TStringLists S;
  S.Add("1", "2", "3", "4");
  S.Add("5", "6", "7", "8");
  EXPECT_EQ(S.Texts4[1], "8");
  EXPECT_EQ(S.Texts2.Count(), 2);
  S.Clear();
  // Counts are not negative, so the sum is 0 only if all four columns were emptied.
  EXPECT_EQ(S.Texts1.Count() + S.Texts2.Count() + S.Texts3.Count() + S.Texts4.Count(), 0);
}
