// The record-line rules on line views (what the readers of a game file use) answer as their
// string forms do, for every kind of line a record may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "forces/URecordText.h"
#include "forces/URecordView.h"
#include "platform/ULineSpan.h"

TEST(RecordViews, IntegersAndTextsAsTheStringForms) {
  const std::string Lines[] = {"",          "0",           "-0",          "7",           "-7",
                               "123456789", "-123456789",  "1234567890",  "-2147483648", "2147483647",
                               "2147483648", "99999999999", "0012",       "-",           "--5",
                               "5-",        "1-2",         "+5",          "x",           "12a",
                               "NULL",      "%4EULL",      "a%7Bb",       "%25",         "%zz",
                               "name",      "two words",   "\xe9t\xe9",   "tab\tin",     "del\x7f",
                               "{Unit}",    "a|b&c"};
  for (const std::string& S : Lines) {
    SCOPED_TRACE(::testing::PrintToString(S));
    EXPECT_EQ(IsRecordIntegerView(S), IsRecordInteger(S));
    if (IsRecordInteger(S)) {
      EXPECT_EQ(RecordIntegerView(S), RecordInteger(S));
    }
    int32_t Value = 12345;
    EXPECT_EQ(ReadRecordIntegerView(S, Value), IsRecordInteger(S));
    EXPECT_EQ(Value, IsRecordInteger(S) ? RecordInteger(S) : 12345);
    EXPECT_EQ(RecordTextFromView(S), RecordTextFromLine(S));
    // Into a field that holds a text already: nothing of it stays.
    for (const char* Was : {"", "old", "a field's text longer than the small string's room"}) {
      std::string Field = Was;
      AssignRecordTextFromView(Field, S);
      EXPECT_EQ(Field, RecordTextFromLine(S)) << Was;
    }
  }
}

TEST(RecordViews, TagTestAsTheStringForm) {
  const std::string Lines[] = {"{Unit}", "  {unit}  ", "\t{UNIT}x", "{Uni", "", "  ", "{/Unit}",
                               "\x01{Unit}\x01", " { Unit}", "{Unit} ", "{\xc9}"};
  const std::string Tags[] = {"{Unit}", "{unit}", "{Unit} ", "{", "{\xe9}", "{\xc9}"};
  for (const std::string& L : Lines)
    for (const std::string& T : Tags)
      EXPECT_EQ(ViewBeginsWithTag(L, T), LineBeginsWithTag(L, T)) << ::testing::PrintToString(L) << " " << T;
}

// An integer line read as it stands is the line trimmed and read: any indentation (blanks,
// tabs, control bytes, in runs that end within or beyond eight bytes), any value.
TEST(RecordViews, IntegerLineAsTheTrimmedView) {
  const auto Trimmed = [](std::string_view L, int32_t& V) { return ReadRecordIntegerView(TrimView(L), V); };
  const std::string Values[] = {"0", "-0", "7", "-7", "123456789", "-123456789", "1234567890", "-2147483648",
                                "2147483647", "2147483648", "0012", "-", "--5", "5-", "1-2", "+5", "12a", "",
                                "NULL", "{Unit}", "1 2", "9\x01", "12345678", "-12345678", "-1234567890",
                                "00000000012", "x5", "a-5", "5x5", "- 5", "-\t5"};
  const std::string Around[] = {"", " ", "  ", "   ", "    ", "     ", "      ", "       ", "        ", "         ",
                                "            ", "                ",
                                "\t", "   \t    ", "\x01", "\r", "       x", " \xa0", "x   ", " x  ",
                                "        x   "};
  for (const std::string& V : Values)
    for (const std::string& Before : Around)
      for (const std::string& After : Around) {
        const std::string L = Before + V + After;
        int32_t A = 777, B = 777;
        EXPECT_EQ(ReadRecordIntegerLine(L, A), Trimmed(L, B)) << ::testing::PrintToString(L);
        EXPECT_EQ(A, B) << ::testing::PrintToString(L);
      }
  // Indentation of every length up to a few words with one other byte at each of its places
  // (the words read at once overlap: each place must still be looked at).
  for (size_t N = 0; N <= 26; ++N)
    for (size_t At = 0; At < N; ++At)
      for (const char Other : {'x', '\t', '\xa0', '\0', '!'}) {
        std::string Indent(N, ' ');
        Indent[At] = Other;
        for (const std::string& V : {std::string("5"), std::string("-12"), std::string("123456789")}) {
          const std::string L = Indent + V;
          int32_t A = 777, B = 777;
          ASSERT_EQ(ReadRecordIntegerLine(L, A), Trimmed(L, B)) << ::testing::PrintToString(L);
          ASSERT_EQ(A, B) << ::testing::PrintToString(L);
        }
      }
  std::mt19937 Rng(17);
  const char Bytes[] = {' ', ' ', ' ', '\t', '-', '0', '5', '9', 'x', '\x7f', '\xe9', '\0'};
  for (int32_t I = 0; I < 50000; ++I) {
    std::string L(Rng() % 24, ' ');
    for (char& C : L) C = Bytes[Rng() % sizeof Bytes];
    if (Rng() % 2) L = std::string(Rng() % 12, ' ') + std::to_string(static_cast<int32_t>(Rng())).substr(0, 1 + Rng() % 11);
    int32_t A = 777, B = 777;
    ASSERT_EQ(ReadRecordIntegerLine(L, A), Trimmed(L, B)) << ::testing::PrintToString(L);
    ASSERT_EQ(A, B) << ::testing::PrintToString(L);
  }
}

// The integer lines of a record read in one loop: as many as are integer lines from the
// first on, each value as the line read alone, whatever lines follow.
TEST(RecordViews, IntegerLinesAsEachLineAlone) {
  const auto Alone = [](std::string_view L, int32_t& V) { return ReadRecordIntegerView(TrimView(L), V); };
  const std::string Kinds[] = {"      0",  "      7",     "      -12",   "      1000023", "0",        "-0",
                               "  123456789", "1234567890", "-2147483648", " 2147483648",   "0012",     "\t5",
                               "      --5", "      5-",    "      x",     "",              "      ",  "   {SubUnit}",
                               "Name",     "5 ",          " \x01" "8",   "99999999999",   "       -"};
  std::mt19937 Rng(41);
  for (int32_t Round = 0; Round < 20000; ++Round) {
    std::vector<std::string> Text(1 + Rng() % 30);
    // Mostly common lines, now and then any kind.
    for (std::string& L : Text)
      L = Rng() % 4 ? std::string(Rng() % 9, ' ') + std::to_string(static_cast<int32_t>(Rng()) % 100000)
                    : Kinds[Rng() % std::size(Kinds)];
    std::vector<std::string_view> Views(Text.begin(), Text.end());
    const int32_t Count = static_cast<int32_t>(Rng() % (Views.size() + 1));
    std::vector<int32_t> Values(Views.size(), 555);
    const int32_t Read = ReadRecordIntegerLines(Views.data(), Count, Values.data());
    int32_t Expected = 0;
    for (; Expected < Count; ++Expected) {
      int32_t V = 555;
      if (!Alone(Views[static_cast<size_t>(Expected)], V)) break;
      ASSERT_EQ(Values[static_cast<size_t>(Expected)], V) << ::testing::PrintToString(Text[static_cast<size_t>(Expected)]);
    }
    ASSERT_EQ(Read, Expected);
  }
}

// The test of a text taken as it is: every byte value at every place of texts of every length
// up to a few words (the words read at once overlap), among plain bytes.
TEST(RecordViews, PlainTextAsEachByteTested) {
  const auto Plain = [](std::string_view T) {
    for (char C : T)
      if (C == '%' || static_cast<unsigned char>(C) < ' ' || C == 127) return false;
    return true;
  };
  for (size_t N = 0; N <= 26; ++N)
    for (size_t At = 0; At < std::max<size_t>(N, 1); ++At)
      for (int32_t B = 0; B < 256; ++B) {
        std::string T(N, 'a');
        for (size_t I = 0; I < N; ++I) T[I] = static_cast<char>(' ' + (I * 7) % 95);
        for (char& C : T)
          if (C == '%') C = '$';
        if (N > 0) T[At] = static_cast<char>(B);
        ASSERT_EQ(PlainRecordText(T), Plain(T)) << ::testing::PrintToString(T);
      }
  std::mt19937 Rng(7);
  for (int32_t I = 0; I < 50000; ++I) {
    std::string T(Rng() % 40, ' ');
    for (char& C : T) C = static_cast<char>(Rng() % 8 ? 32 + Rng() % 96 : Rng() % 256);
    ASSERT_EQ(PlainRecordText(T), Plain(T)) << ::testing::PrintToString(T);
    const std::string Trimmed(TrimView(T));
    ASSERT_EQ(RecordTextFromView(Trimmed), RecordTextFromLine(Trimmed)) << ::testing::PrintToString(T);
  }
}
