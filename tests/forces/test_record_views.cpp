// The record-line rules on line views (what the readers of a game file use) answer as their
// string forms do, for every kind of line a record may hold.
#include <gtest/gtest.h>

#include <string>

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
