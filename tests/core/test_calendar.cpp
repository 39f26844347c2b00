/*
 * Checks the conversion of dates to turn numbers, the day-month-year texts, the percentage helpers
 * and the reports that depend on FullDebug. The date conversion reads global calendar settings, so
 * those tests run in a fixture that sets the first year, and they choose the turn length with
 * SetTurns before converting. The percentage tests set no globals and need no fixture.
 */
#include <gtest/gtest.h>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"

namespace {
// Sets the calendar of a loaded game and puts it back afterwards.
class Calendar : public ::testing::Test {
protected:
  // A year counts 360 days: 12 turns give 30 days each, 24 give 15, and 48 give 7, as 7.5 is cut
  // off. The lower bound of 4 keeps a zero PerYear from dividing by zero.
  void SetTurns(int32_t PerYear) {
    TurnsPerYear = PerYear;
    DaysPerTurn = 360 / std::max(4, PerYear);
  }
  void SetUp() override {
    SavedYear = YearFirstTurn;
    SavedDebug = FullDebug;
    YearFirstTurn = 1861;
  }
  void TearDown() override {
    YearFirstTurn = SavedYear;
    FullDebug = SavedDebug;
    // These two are cleared, not restored: the next test starts as if no game were read.
    TurnsPerYear = 0;
    DaysPerTurn = 0;
  }
  int32_t SavedYear = 0;
  bool SavedDebug = false;
};
}  // namespace

// Except with 48 turns, the expected turn is the days since January 1 over the days per turn,
// rounded, plus 1 and the turns of the years between. For 1862/01/01 at 12 turns that is 0 + 1 +
// 12 = 13. With 48, a month has four turns: 1862/02/10 is 48 + 4 + 2 = 54.
TEST_F(Calendar, DateToTurnForEachTurnsPerYear) {
  struct {
    int32_t PerYear;
    const char* Date;
    int32_t Turn;
  } Cases[] = {
      {12, "1861/04/15", 4},   // 104 / 30 = 3.47
      {12, "1861/01/16", 1},   // 15 / 30 = 0.5, ties to even
      {12, "1861/01/17", 2},
      {12, "1862/01/01", 13},
      {12, "1860/12/30", 1},   // 359 / 30 = 11.97, a year earlier
      {4, "1861/04/15", 2},    // 104 / 90 = 1.16
      {4, "1861/12/30", 5},    // 359 / 90 = 3.99
      {24, "1861/04/15", 8},   // 104 / 15 = 6.93
      {24, "1862/01/08", 25},  // 7 / 15 = 0.47
      {48, "1861/01/01", 1},   // weekly turns: days 1-7
      {48, "1861/01/08", 2},
      {48, "1861/01/15", 3},
      {48, "1861/04/28", 16},  // the 28th is the fourth turn of the month
      {48, "1861/04/22", 16},
      {48, "1862/02/10", 54},
      {12, "1861-04-15", 4},   // separators are not looked at
  };
  for (const auto& C : Cases) {
    SetTurns(C.PerYear);
    EXPECT_EQ(DateToTurn(C.Date), C.Turn) << C.PerYear << " " << C.Date;
  }
}

TEST_F(Calendar, WrongLengthGivesOneAndBadFieldsCountAsZero) {
  SetTurns(12);
  EXPECT_EQ(DateToTurn("1861/04/1"), 1);
  EXPECT_EQ(DateToTurn(""), 1);
  // Day and month that are no numbers count as 0: (0 - 30 - 1) / 30 = -1.03.
  EXPECT_EQ(DateToTurn("1861/xx/yy"), 0);
}

TEST_F(Calendar, NoGameReadYetDoesNotDivideByZero) {
  TurnsPerYear = 0;
  DaysPerTurn = 0;
  // With both settings at 0 the answer equals that of twelve turns of 30 days.
  EXPECT_EQ(DateToTurn("1861/04/15"), 4);
}

TEST_F(Calendar, DayMonthYearTexts) {
  EXPECT_EQ(DateDMYToYMD("15.04.1861"), "1861.04.15");
  EXPECT_EQ(DateDMYToYMD("5.4.1861"), "5.4.1861");
  EXPECT_TRUE(IsDMYDate("15.04.1861"));
  EXPECT_FALSE(IsDMYDate("1861/04/15"));
  EXPECT_FALSE(IsDMYDate("1.4.1861"));
  EXPECT_EQ(NormalizeDate("15.04.1861"), "1861.04.15");
  EXPECT_EQ(NormalizeDate("1861/04/15"), "1861/04/15");
  SetTurns(12);
  // NormalizeDate leaves dots in the text, which works here because DateToTurn does not look at
  // separators.
  EXPECT_EQ(DateToTurn(NormalizeDate("15.04.1861")), 4);
}

TEST(Percentages, Table) {
  EXPECT_EQ(AddPercent(250, 10), 275);
  EXPECT_EQ(AddPercent(5, 10), 6);    // 5.5, ties to even
  EXPECT_EQ(AddPercent(15, 10), 16);  // 16.5, ties to even
  EXPECT_EQ(AddPercent(100, -50), 50);
  // The gap to 100 is scaled, not the value: 80 lacks 20, half of that is 10, so the result is 90.
  EXPECT_EQ(ScaleDeficit(80, 50), 90);
  EXPECT_EQ(ScaleDeficit(80, 100), 80);
  EXPECT_EQ(ScaleDeficit(80, 0), 100);
  EXPECT_EQ(CompoundPercent(90, 2), 81);
  EXPECT_EQ(CompoundPercent(90, 0), 100);
  EXPECT_EQ(CompoundPercent(90, -3), 100);
  EXPECT_EQ(CompoundPercent(50, 3), 12);  // 12.5, ties to even
}

TEST(Percentages, PulseIsATriangleWave) {
  // The wave climbs to 100 at half the period and falls back. Position 19 of 20 is one tenth from
  // the end and gives 10; 25 wraps to 5 and gives 50.
  EXPECT_EQ(PulsePercent(0, 20), 0);
  EXPECT_EQ(PulsePercent(5, 20), 50);
  EXPECT_EQ(PulsePercent(10, 20), 100);
  EXPECT_EQ(PulsePercent(15, 20), 50);
  EXPECT_EQ(PulsePercent(19, 20), 10);
  EXPECT_EQ(PulsePercent(25, 20), 50);
  EXPECT_EQ(PulsePercent(3, 1), 0);  // too short a period answers 0 instead of dividing by 0
}

TEST(Percentages, CountSteps) {
  // Counts the steps that fit into the first number when the step grows by 1 after every second
  // one. 9 is used up exactly by five steps; 8 covers 1 + 1 + 2 + 2 = 6 but not the next 3, so it
  // gives 4.
  EXPECT_EQ(CountSteps(9, 2), 5);  // 1, 1, 2, 2, 3
  EXPECT_EQ(CountSteps(8, 2), 4);
  EXPECT_EQ(CountSteps(1, 1), 1);
  EXPECT_EQ(CountSteps(3, 1), 2);  // 1, 2
  EXPECT_EQ(CountSteps(0, 2), 0);
  EXPECT_EQ(CountSteps(5, 0), 0);
  EXPECT_EQ(CountSteps(-4, 2), 0);
}

#include "core/URandomBag.h"
#include "test_settings_util.h"

class FullDebugReports : public settest::TSettingsTest {};

TEST_F(FullDebugReports, OnlyWhileFullDebugIsOn) {
  TurnsPerYear = 12;
  DaysPerTurn = 30;
  TRandomBag Bag;
  FullDebug = false;
  EXPECT_EQ(DateToTurn("1861/4/15"), 1);
  EXPECT_EQ(DateDMYToYMD("1.4.1861"), "1.4.1861");
  Bag.Add(3, 300, false);
  EXPECT_TRUE(MainLog().empty());

  FullDebug = true;
  EXPECT_EQ(DateToTurn("1861/4/15"), 1);
  Bag.Add(3, 300, false);
  FullDebug = false;
  // Both adds are cut from 300 to 256, with FullDebug on or off; only the report depends on the
  // flag.
  EXPECT_EQ(Bag.Count(), 512);
  std::vector<std::string> Log = MainLog();
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[0], PadText("[Error    ]  UGlobProc.DateToTurn", 50, ' ') +
                        " wrong date length (expected 10) 1861/4/15");
  EXPECT_EQ(Log[1].rfind("[Error    ]  TRandomBag.Add: Too much occurences:", 0), 0u);
  EXPECT_NE(Log[1].find(" 300 max allowed: 256"), std::string::npos);
}
