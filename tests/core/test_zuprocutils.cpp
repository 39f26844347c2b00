/*
 * Checks the text helpers for delimited fields, searching, number and Roman numeral conversion,
 * padding and replacing, along with small choice and container helpers. Many tests walk a table of
 * inputs and wanted results and print the input when a check fails. Two field functions are also
 * compared with plain models built on GetWord and CountFields, over random texts from fixed seeds,
 * so a failure repeats; those models are only as good as the numbering table that pins GetWord
 * down. Fields count from 1: strict numbering counts empty fields, merged numbering skips them.
 * The process locale is the one shared state changed here, and its test restores it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "core/ZuProcUtils.h"
#include "platform/UStringList.h"

namespace {

std::vector<std::string> LinesOf(const TStringList& L) { return L.Lines(); }

// Every field 1 .. 5 of S in one numbering (missing fields as the empty text).
std::vector<std::string> Fields5(const std::string& S, bool SkipEmpty) {
  // R[N] is field N, so R[0] shows the number below the valid range, which must give the empty
  // text.
  std::vector<std::string> R;
  for (int32_t N = 0; N <= 5; ++N) R.push_back(GetWord(S, N, '|', SkipEmpty));
  return R;
}

}  // namespace

TEST(ZuProcFields, NumberingTable) {
  struct Case {
    std::string S;
    std::vector<std::string> Strict;  // fields 0 .. 5
    std::vector<std::string> Merged;
    // Follows the strict numbering, where a trailing delimiter closes the last field and opens no
    // new one: "1|2|3|" and "1|2|3" both have 3, "||x||y" has 5.
    int32_t Count;
  } Cases[] = {
      {"", {"", "", "", "", "", ""}, {"", "", "", "", "", ""}, 0},
      {"abc", {"", "abc", "", "", "", ""}, {"", "abc", "", "", "", ""}, 1},
      {"1|2|3|", {"", "1", "2", "3", "", ""}, {"", "1", "2", "3", "", ""}, 3},
      {"1|2|3", {"", "1", "2", "3", "", ""}, {"", "1", "2", "3", "", ""}, 3},
      {"1||3|", {"", "1", "", "3", "", ""}, {"", "1", "3", "", "", ""}, 3},
      {"|a", {"", "", "a", "", "", ""}, {"", "a", "", "", "", ""}, 2},
      {"|", {"", "", "", "", "", ""}, {"", "", "", "", "", ""}, 1},
      {"||", {"", "", "", "", "", ""}, {"", "", "", "", "", ""}, 2},
      {"a||b", {"", "a", "", "b", "", ""}, {"", "a", "b", "", "", ""}, 3},
      {"1|2|", {"", "1", "2", "", "", ""}, {"", "1", "2", "", "", ""}, 2},
      {"||x||y", {"", "", "", "x", "", "y"}, {"", "x", "y", "", "", ""}, 5},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Fields5(C.S, false), C.Strict) << "strict: " << C.S;
    EXPECT_EQ(Fields5(C.S, true), C.Merged) << "merged: " << C.S;
    EXPECT_EQ(CountFields(C.S, '|'), C.Count) << C.S;
  }
  // A negative number gives the empty text, like one past the last field.
  EXPECT_EQ(GetWord("a|b", -3, '|', false), "");
  EXPECT_EQ(GetWord("a b", 2, ' ', true), "b");
}

TEST(ZuProcFields, IntegerFieldReader) {
  struct Case {
    std::string S;
    int32_t N;
    bool SkipEmpty;
    int32_t Want;
  } Cases[] = {
      {"5| 7|x|", 2, true, 7},      // a leading blank is accepted
      {"5|7 |x|", 2, true, -1},     // a trailing one is not
      {"5|7|x|", 3, true, -1},
      {"$1F|", 1, true, 31},
      {"a||9", 2, false, -1},       // strict: field 2 is empty
      {"a||9", 2, true, 9},
      {"|-2147483648", 2, false, MinInt},
      {"2147483648", 1, true, -1},  // beyond 32 bits
      {"", 1, true, -1},
  };
  // The -1 is the fallback for a field that is missing, empty or not an integer.
  for (const Case& C : Cases)
    EXPECT_EQ(GetIntWord(C.S, C.N, '|', -1, C.SkipEmpty), C.Want) << C.S << " #" << C.N;
}

// The integer field is read where it stands: as GetWord's text read by the integer syntax, for
// random texts of digits, signs, blanks, hex marks and delimiters, every field and both numberings.
TEST(ZuProcFields, IntegerFieldReaderAsTheFieldsText) {
  // The bar stands in it twice, which makes delimiters, and with them empty fields, more frequent.
  const std::string Alphabet = "0123456789||- +$xXa";
  std::mt19937 Rng(41);
  for (int I = 0; I < 4000; ++I) {
    std::string S;
    for (size_t K = Rng() % 16; K > 0; --K) S += Alphabet[Rng() % Alphabet.size()];
    // The range runs from below the first field to numbers that many of the texts do not reach.
    for (int32_t N = -1; N <= 6; ++N)
      for (bool Skip : {false, true}) {
        const std::string W = GetWord(S, N, '|', Skip);
        // StrToInt throws on a text that is no integer, so IsInteger is asked first; -5 is the
        // fallback handed to GetIntWord too.
        const int32_t Want = IsInteger(W) ? StrToInt(W) : -5;
        ASSERT_EQ(GetIntWord(S, N, '|', -5, Skip), Want) << "'" << S << "' #" << N << (Skip ? " merged" : "");
      }
  }
}

// Some field of the tags within the text, as asking every strict field of the count for its
// text finds it: empty fields (doubled, leading, trailing delimiters) are never found.
TEST(ZuProcFields, AnyFieldInAsEveryFieldAsked) {
  // The plain model. The test for an empty field is needed because find reports an empty text as
  // found at position 0 of any text.
  auto Plain = [](const std::string& Tags, const std::string& Text) {
    for (int32_t I = 1; I <= CountFields(Tags, '|'); ++I) {
      const std::string F = GetWord(Tags, I, '|', false);
      if (!F.empty() && Text.find(F) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(AnyFieldIn("x||GER|", "the GER line"));
  EXPECT_FALSE(AnyFieldIn("||", "anything"));
  EXPECT_FALSE(AnyFieldIn("", ""));
  std::mt19937 Rng(55);
  for (int I = 0; I < 4000; ++I) {
    std::string Tags, Text;
    // The remainder 5 keeps the index off the literal's closing zero byte. The letter d occurs
    // only in Text, so it never matches a tag.
    for (size_t K = Rng() % 9; K > 0; --K) Tags += "ab||c"[Rng() % 5];
    for (size_t K = Rng() % 6; K > 0; --K) Text += "abcd"[Rng() % 4];
    ASSERT_EQ(AnyFieldIn(Tags, Text), Plain(Tags, Text)) << "'" << Tags << "' in '" << Text << "'";
  }
}

TEST(ZuProcFields, RealFieldReaderIgnoresLocale) {
  // A process locale with a comma decimal point must not change the reading.
  const char* Old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the text behind the pointer.
  std::string Saved = Old ? Old : "C";
  // French is tried only if German is not installed. With neither, the table still runs under the
  // locale in force.
  bool Switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr ||
                  std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
  struct Case {
    std::string S;
    int32_t N;
    float Want;
  } Cases[] = {
      {"1,5|2.25|", 1, 1.5f}, {"1,5|2.25|", 2, 2.25f}, {"x|", 1, 0.0f},
      {" -3.5e2 |", 1, -350.0f}, {"1.2.3", 1, 0.0f}, {"1,000.5", 1, 0.0f},
      {"||7", 1, 7.0f}, {"+.5", 1, 0.5f}, {"1e", 1, 0.0f}, {"1e999", 1, 0.0f},
      {"", 1, 0.0f}, {"12", 1, 12.0f},
  };
  // Comma and point both serve as decimal mark, but only one may occur: "1,5" is 1.5 and "1,000.5"
  // is 0. Malformed text such as "1e" and values beyond the range such as "1e999" also give 0. The
  // numbering is merged, so field 1 of "||7" is 7.
  for (const Case& C : Cases) {
    EXPECT_FLOAT_EQ(GetFloatWord(C.S, C.N, '|'), C.Want) << C.S << " #" << C.N;
    EXPECT_EQ(DecimalSeparator, '.');
  }
  if (Switched) std::setlocale(LC_ALL, Saved.c_str());
}

TEST(ZuProcFields, SplitToListMergesAndCanAppend) {
  TStringList L;
  L.Add("old");
  // The last argument clears the list first, which is why "old" is gone; with false the fields are
  // added behind those already there.
  SplitToList("a||b|", L, '|', true);
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"a", "b"}));
  SplitToList("|c", L, '|', false);
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"a", "b", "c"}));
  SplitToList("x", static_cast<TStringList*>(nullptr), '|', true);  // no list: nothing

  // Each character of the set is a delimiter by itself, so ", " and ";;" both leave an empty field
  // between them, which is dropped.
  SplitToListBySet("a, b;;c", L, ",; ", true);
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"a", "b", "c"}));

  // At most 16,383 fields are taken.
  std::string Many;
  // Seven fields more than the limit; the surplus is dropped without an error.
  for (int I = 0; I < 16390; ++I) Many += "v|";
  SplitToList(Many, L, '|', true);
  EXPECT_EQ(L.Count(), 16383);
}

TEST(ZuProcFields, SplitIntoRows) {
  TStringList L;
  SplitIntoRows("1|2|3|4|", 2, L, '|');
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"1|2|", "3|4|"}));
  // Four fields do not divide into rows of three, so the list ends up empty and no partial row is
  // given.
  SplitIntoRows("1|2|3|4|", 3, L, '|');
  EXPECT_EQ(L.Count(), 0);
  L.Add("kept");
  // A row size of 0 leaves the list untouched, whereas the empty text below clears it.
  SplitIntoRows("1|2|3|4|", 0, L, '|');
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"kept"}));
  SplitIntoRows("a;;b;c", 2, L, ';');  // strict fields, always "|" after each
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"a||", "b|c|"}));
  SplitIntoRows("", 1, L, '|');
  EXPECT_EQ(L.Count(), 0);
}

TEST(ZuProcFields, DeleteField) {
  struct Case {
    std::string S;
    int32_t N;
    std::string Want;
  } Cases[] = {
      {"a&b&c&d&", 2, "a&c&d&"}, {"a&b&c&d&", 5, "a&b&c&d&"}, {"x&", 1, ""},
      {"a&b", 2, "a&"},          {"a&&b&", 1, "b&"},          {"a&&b&", 2, "a&"},  // strict count, merged read: field 2 is "b"
      {"", 1, ""},
  };
  // A number past the last field changes nothing. After a deletion each remaining field is
  // followed by a delimiter, even where the text had none at its end, and empty fields vanish:
  // "a&&b&" without field 1 is "b&".
  for (const Case& C : Cases) {
    std::string S = C.S;
    DeleteField(S, C.N, '&');
    EXPECT_EQ(S, C.Want) << C.S << " #" << C.N;
  }
}

TEST(ZuProcFields, IndexOfFieldAndTextBetween) {
  // The last argument ignores case. The answer 0 means not found, and an empty text is never
  // found.
  EXPECT_EQ(IndexOfField("A|b|c", "B", '|', true), 2);
  EXPECT_EQ(IndexOfField("A|b|c", "B", '|', false), 0);
  EXPECT_EQ(IndexOfField("|x||y", "y", '|', false), 2);  // merged numbering
  EXPECT_EQ(IndexOfField("a|b", "", '|', false), 0);
  EXPECT_EQ(TextBetween("[T]x[T]y[T]", "[T]", 1), "x");
  EXPECT_EQ(TextBetween("[T]x[T]y[T]", "[T]", 2), "y");
  // Text N lies between marks N and N + 1; the third mark has none after it, so the result is
  // empty.
  EXPECT_EQ(TextBetween("[T]x[T]y[T]", "[T]", 3), "");
  EXPECT_EQ(TextBetween("[T][T]", "[T]", 1), "");
  EXPECT_EQ(TextBetween("aaa", "aa", 1), "");  // overlapping occurrences
}

TEST(ZuProcSearch, Positions) {
  // Positions count from 1. "aa" starts at 1, 2 and 3 in "aaaa", so there is no fourth occurrence
  // and the answer is 0.
  EXPECT_EQ(PosN("aa", "aaaa", 1), 1);
  EXPECT_EQ(PosN("aa", "aaaa", 3), 3);  // overlapping occurrences count
  EXPECT_EQ(PosN("aa", "aaaa", 4), 0);
  EXPECT_EQ(PosN("a", "abc", 0), 0);
  EXPECT_EQ(PosN("", "abc", 1), 0);
  // The search begins after the given position: from 2, itself a bar, the next is 4. Here a miss
  // is -1, not 0 as with PosN.
  EXPECT_EQ(NextCharPos("a|b|", '|', 2), 4);
  EXPECT_EQ(NextCharPos("a|b|", '|', 0), 2);
  EXPECT_EQ(NextCharPos("a|b|", '|', 4), -1);
  EXPECT_EQ(NextCharPos("a|b|", '|', 1), 2);
  EXPECT_EQ(LastCharPos("a|b|c", '|'), 4);
  EXPECT_EQ(LastCharPos("abc", '|'), -1);
  EXPECT_EQ(LastCharPos("", '|'), -1);
  EXPECT_EQ(CountChar("a|b||", '|'), 3);
  // The third argument ignores case and the fourth trims the result. If the mark does not occur,
  // the whole text is the answer, still trimmed on request.
  EXPECT_EQ(TextBefore(" Key = v", "=", false, true), "Key");
  EXPECT_EQ(TextBefore("abXcd", "x", true, false), "ab");
  EXPECT_EQ(TextBefore("abXcd", "x", false, false), "abXcd");
  EXPECT_EQ(TextBefore("\t ab \r", "=", false, true), "ab");
}

TEST(ZuProcNumbers, IsIntegerSyntax) {
  struct Case {
    std::string S;
    bool Ok;
    int32_t V;
  } Cases[] = {
      {"0", true, 0},
      {"  12", true, 12},
      {"12 ", false, 0},
      {"\t12", false, 0},
      {"+7", true, 7},
      {"-7", true, -7},
      {"- 7", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"-", false, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, MinInt},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"00000000000000000042", true, 42},
      {"$1F", true, 31},
      {"x1f", true, 31},
      {"X10", true, 16},
      {"0x10", true, 16},
      {"0X10", true, 16},
      {"$FFFFFFFF", true, -1},  // 32-bit pattern
      {"$80000000", true, MinInt},
      {"$100000000", false, 0},
      {"-$10", true, -16},
      {"$", false, 0},
      {"0x", false, 0},
      {"$G", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(IsInteger(C.S), C.Ok) << "'" << C.S << "'";
    // IsInteger and StrToInt must agree: what the first refuses, the second answers with an
    // exception. V counts only for accepted texts.
    if (C.Ok) {
      EXPECT_EQ(StrToInt(C.S), C.V) << C.S;
    } else {
      EXPECT_THROW(StrToInt(C.S), EConvertError) << C.S;
    }
  }
}

TEST(ZuProcNumbers, TolerantAndSafeConversions) {
  int32_t V = 0;
  // MinInt as default stands for no default: a bad text then gives false and leaves MinInt in V.
  // With another default, such as 5, the answer is true and V takes it. Tabs and line ends around
  // the number are dropped, which StrToInt itself does not accept.
  EXPECT_TRUE(TryStrToInt("  12 ", V, MinInt));
  EXPECT_EQ(V, 12);
  EXPECT_TRUE(TryStrToInt("abc", V, 5));
  EXPECT_EQ(V, 5);
  EXPECT_FALSE(TryStrToInt("abc", V, MinInt));
  EXPECT_EQ(V, MinInt);
  EXPECT_TRUE(TryStrToInt("\t$10\r\n", V, MinInt));
  EXPECT_EQ(V, 16);

  struct Case {
    std::string S;
    int32_t Quiet;   // result in quiet mode
    bool Throws;     // outside quiet mode
  } Cases[] = {
      {"", 7, false},     {"12a", 7, false}, {"1-2", 7, true},         {" -3 ", -3, false},
      {"+3", 7, false},   {"$10", 7, false}, {"-", 7, true},           {"   ", 7, true},
      {"99999999999", 7, true},              {"0042", 42, false},     {"--1", 7, true},
  };
  // Empty text or a foreign character ("12a", "+3", "$10") gives the default in both modes. Text
  // made only of digits, minus signs and blanks that still forms no 32-bit number, such as "1-2"
  // or "99999999999", throws outside quiet mode.
  for (const Case& C : Cases) {
    EXPECT_EQ(StrToIntSafe(C.S, true, 7), C.Quiet) << "'" << C.S << "'";
    if (C.Throws)
      EXPECT_THROW(StrToIntSafe(C.S, false, 7), EConvertError) << "'" << C.S << "'";
    else
      EXPECT_EQ(StrToIntSafe(C.S, false, 7), C.Quiet) << "'" << C.S << "'";
  }
}

TEST(ZuProcNumbers, SmallConversions) {
  bool B = true;
  // Only the exact text "1" is true; a leading blank or the word "true" gives false.
  ReadBool("0", B);
  EXPECT_FALSE(B);
  ReadBool("1", B);
  EXPECT_TRUE(B);
  ReadBool(" 1", B);
  EXPECT_FALSE(B);
  ReadBool("true", B);
  EXPECT_FALSE(B);

  int32_t A = 9, C = 9;
  ReadIntPair("3|-4|", A, C);
  EXPECT_EQ(A, 3);
  EXPECT_EQ(C, -4);
  // Empty fields are skipped, so 5 lands in the first variable; the missing second is set to 0 and
  // does not keep its earlier -4.
  ReadIntPair("||5", A, C);
  EXPECT_EQ(A, 5);
  EXPECT_EQ(C, 0);

  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToText(1234567), "1234567");

  EXPECT_EQ(FirstNumber("Corps 12b 7"), 12);
  EXPECT_EQ(FirstNumber("none"), -1);
  // The minus sign is not part of the number. No digits at all gives -1, but a number beyond 32
  // bits throws.
  EXPECT_EQ(FirstNumber("-12"), 12);
  EXPECT_EQ(FirstNumber(" 2147483647x"), 2147483647);
  EXPECT_THROW(FirstNumber("a 2147483648"), EConvertError);
}

TEST(ZuProcRoman, BothWays) {
  struct Case {
    int32_t N;
    std::string R;
  } Cases[] = {{1, "I"},       {4, "IV"},          {9, "IX"},         {14, "XIV"},
               {40, "XL"},     {90, "XC"},         {400, "CD"},       {444, "CDXLIV"},
               {900, "CM"},    {1994, "MCMXCIV"},  {3999, "MMMCMXCIX"}, {4000, "MMMM"},
               {888, "DCCCLXXXVIII"}};
  for (const Case& C : Cases) {
    EXPECT_EQ(IntToRoman(C.N), C.R) << C.N;
    EXPECT_EQ(RomanToInt(C.R), C.N) << C.R;
  }
  EXPECT_EQ(IntToRoman(0), "");
  EXPECT_EQ(IntToRoman(-5), "");
  EXPECT_EQ(RomanToInt("mcmxciv"), 1994);
  // A minus sign counts only in front: "-X" is -10 and "X-" is 0. A single foreign letter makes
  // the whole result 0.
  EXPECT_EQ(RomanToInt("-X"), -10);
  EXPECT_EQ(RomanToInt("XA"), 0);
  EXPECT_EQ(RomanToInt("IIII"), 4);
  // Loose spellings are accepted: a smaller numeral before a larger one is subtracted, so IC is
  // 100 - 1 = 99.
  EXPECT_EQ(RomanToInt("IC"), 99);
  EXPECT_EQ(RomanToInt(""), 0);
  EXPECT_EQ(RomanToInt("-"), 0);
  EXPECT_EQ(RomanToInt("X-"), 0);
  EXPECT_EQ(ExtractRoman("xiv Corps"), "XIV");
  // The numeral stops at the first letter that is not Roman, here the o, so an ordinary word can
  // yield one.
  EXPECT_EQ(ExtractRoman("Corps"), "C");
  EXPECT_EQ(ExtractRoman("1st"), "");
}

TEST(ZuProcText, PaddingAndCharacters) {
  EXPECT_EQ(PadRight("Key", 6, ' '), "Key   ");
  EXPECT_EQ(PadRight("LongerKey", 3, ' '), "LongerKey");
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  // A width of 0 or less gives an empty text, whereas a positive width never shortens a longer
  // one.
  EXPECT_EQ(PadLeft("7", 0, '0'), "");
  EXPECT_EQ(PadRight("abc", -1, ' '), "");

  std::string S = "a.b.c";
  ReplaceChar(S, '.', ',');
  EXPECT_EQ(S, "a,b,c");
  EXPECT_EQ(RemoveChar("a-b-c", "-"), "abc");
  // The second argument must be exactly one character; otherwise the text stays as it is.
  EXPECT_EQ(RemoveChar("a-b-c", "--"), "a-b-c");
  EXPECT_EQ(RemoveChar("a-b-c", ""), "a-b-c");

  EXPECT_EQ(ReplaceAll("a|b", "|", "\r\n"), "a\r\nb");
  // The result is searched again after each replacement: "aaa" becomes "aa" and then "a".
  EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "a");
  EXPECT_EQ(ReplaceAll("x_ON.png_ON.png", "_ON.png", ""), "x");
  EXPECT_EQ(ReplaceAll("a\r\nb\r\n", "\r\n", "|"), "a|b|");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("aba", "aba", "ab"), "ba");  // inserted before, then first found deleted
  EXPECT_EQ(ReplaceAll("a.b", ".", ".."), "a..b");  // would never end: replaced once

  // The bytes are in code page 1252. The capital E with acute (C9) is kept while its small form
  // (E9) becomes e, and the last of these checks lists further letters that stay.
  EXPECT_EQ(StripAccents("\xC9l\xE9phant \xE0 No\xEBl"), "\xC9lephant a Noel");
  EXPECT_EQ(StripAccents("\xE2\xE4\xE8\xEA\xEE\xEF\xF4\xF6\xF9\xFB\xFC\xE7"), "aaeeiioouuuc");
  EXPECT_EQ(StripAccents("\xC2\xC4\xCA\xCB\xCE\xCF\xD4\xD6\xDB\xDC"), "AAEEIIOOUU");
  EXPECT_EQ(StripAccents("\xC0\xC8\xC7\xE1\xED\xF3\xFA\xF1"), "\xC0\xC8\xC7\xE1\xED\xF3\xFA\xF1");

  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // 1252 no-break space is no blank here
  // Only the plain letters a to z are raised; the accented byte is left alone.
  EXPECT_EQ(UpperCase("ab\xE9"), "AB\xE9");
}

TEST(ZuProcChoices, ClampAndContainers) {
  // Reversed bounds are not swapped, which would give 5; the upper bound 1 wins.
  EXPECT_EQ(Clamp(5, 10, 1), 1);
  EXPECT_EQ(Clamp(-5, 0, 10), 0);
  EXPECT_EQ(Clamp(50, 0, 10), 10);
  int32_t V = 7;
  ClampVar(V, 0, 5);
  EXPECT_EQ(V, 5);
  EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
  EXPECT_EQ(IfThenInt(true, 1, 2), 1);
  EXPECT_EQ(IfThenFloat(false, 1.5, 2.5), 2.5);
  int X = 0;
  int* P = &X;
  // P points to a local variable, so the call must only set the pointer to null and not free what
  // it points to.
  ClearPointer(P);
  EXPECT_EQ(P, nullptr);

  TStringList L;
  L.Add("a");
  EXPECT_TRUE(CheckContainer(&L));
  EXPECT_TRUE(ResetContainer(&L));
  EXPECT_EQ(L.Count(), 0);
  EXPECT_TRUE(CheckContainer(&L));  // empty is still usable
  EXPECT_FALSE(ResetContainer(nullptr));
  EXPECT_FALSE(CheckContainer(nullptr));
}
