// The population lines of the region record: written only for a region that holds any,
// read back whole, bad counts held within their bounds, and blocks without them read as
// before.
#include <gtest/gtest.h>

#include <climits>

#include "core/USettings.h"
#include "rules_fixture.h"

namespace {

using namespace regiontest;

// Takes region records through text and back. Write serializes a region into a string list and
// returns its text; Read parses such text into a region that may already hold values. One test
// compares the texts of two regions, the other edits written lines before reading them back.
class PopulationRecordTest : public TRegionRulesTest {
protected:
  static std::string Write(const TRegionCmn& C) {
    TStringList L;
    EXPECT_TRUE(C.Serialize(&L));
    return L.Text();
  }
  bool Read(TRegionCmn& C, const std::string& Text) {
    TStringList L;
    L.SetText(Text);
    return C.UnSerialize(&L);
  }
};

TEST_F(PopulationRecordTest, ARegionWithoutPopulationIsWrittenAsBeforeAndOneWithItReadsBackWhole) {
  TRegionCmn* A = Cmns().Get(0);
  // Taken before any population is set, so it can later serve as the block without population
  // lines.
  const std::string Plain = Write(*A);
  EXPECT_EQ(Plain.find("PopClasses"), std::string::npos);
  A->SetDevelopment(70);
  // The classes get 100 to 600, which add up to the 2100 set as the total.
  for (int32_t K = 0; K < TRegionCmn::PopClassCount; ++K) A->PopClass(K) = 100 * (K + 1);
  A->PopTotal = 2100;
  A->PopEducation = 30;
  A->PopMilitancy = 40;
  A->PopContentment = 55;
  A->PopBehavior = -2;
  A->ReligionPerc.Add(3, 80);
  A->ReligionPerc.Add(4, 20);
  A->EthnicPerc.Add(1, 100);
  const std::string Text = Write(*A);
  EXPECT_NE(Text.find("PopClasses=100|200|300|400|500|600"), std::string::npos);
  EXPECT_NE(Text.find("PopMood=30|40|55|-2"), std::string::npos);
  TRegionCmn* B = Cmns().Get(1);
  // B takes number 0 before it reads A's record, so the two written texts can be compared whole.
  B->UID = 0;
  ASSERT_TRUE(Read(*B, Text));
  EXPECT_EQ(Write(*B), Text);
  EXPECT_EQ(B->PopAristos, 600);
  EXPECT_EQ(B->Development, 70);
  EXPECT_EQ(B->ReligionPerc.GetValue(3), 80);
  // A block of the fixed lines alone keeps what the region holds.
  ASSERT_TRUE(Read(*B, Plain));
  EXPECT_EQ(B->PopAristos, 600);
}

TEST_F(PopulationRecordTest, NegativeOrOversizedCountsAreHeldAndReported) {
  TRegionCmn* A = Cmns().Get(0);
  // One non-zero class is enough to get the population lines written; without it there would be
  // nothing to edit.
  A->PopServiles = 1;
  std::string Text = Write(*A);
  const size_t At = Text.find("PopClasses=");
  ASSERT_NE(At, std::string::npos);
  // Stops before the line break, so the replacement leaves the line ending intact.
  const size_t End = Text.find_first_of("\r\n", At);
  // Below zero becomes 0, the non-number x reads 0, and 2147483648, one above INT32_MAX, is held
  // at INT32_MAX.
  Text.replace(At, End - At, "PopClasses=-5|99999999999|12|x|7|2147483648");
  const size_t M = Text.find("PopMood=");
  Text.replace(M, Text.find_first_of("\r\n", M) - M, "PopMood=150|-3|50|12");
  // Only corrections made by the read below may count.
  ClearLog();
  ASSERT_TRUE(Read(*A, Text));
  EXPECT_EQ(A->PopServiles, 0);
  EXPECT_EQ(A->PopPeasants, INT32_MAX);
  EXPECT_EQ(A->PopWorkers, 12);
  EXPECT_EQ(A->PopMiddle, 0);
  EXPECT_EQ(A->PopUpper, 7);
  EXPECT_EQ(A->PopAristos, INT32_MAX);
  EXPECT_EQ(A->PopEducation, 100);
  EXPECT_EQ(A->PopMilitancy, 0);
  // Behavior has its own upper bound: 12 comes back as 7, while education's 150 comes back as 100.
  EXPECT_EQ(A->PopBehavior, 7);
  EXPECT_GE(CountInLog("Corrected to"), 5);
}

}  // namespace
