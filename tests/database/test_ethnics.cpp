// Ethnic groups and religions: the sample module, colours and texts, the reports of bad UIDs
// and broken sequences, and the range-tested Get.
#include <gtest/gtest.h>

#include <string>

#include "core/UGlobProcColors.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UEthnics.h"
#include "tests/database/defs_fixture.h"

namespace {

// Loads ethnic groups and religions from folders and checks fields, defaults, reports and the
// behaviour of Get. Both lists follow the same pattern: read the files, sort by UID, report each
// kind of discrepancy and close with a summary. UIDs are expected to equal the positions in the
// list, counted from zero. A list that breaks this rule is reported but still loaded.
class EthnicsTest : public defstest::TDefsTest {};

TEST_F(EthnicsTest, SampleModule) {
  TEthnics E(GameData("Ethnics"));
  TReligions R(GameData("Religions"));
  ASSERT_EQ(E.Count(), 5);
  ASSERT_EQ(R.Count(), 4);
  EXPECT_EQ(E.Description, "Ethnics Definitions");
  EXPECT_EQ(R.Description, "Religions Definitions");
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TEthnics.LoadFromFile", " 5  Ethnics loaded, from ", " 5  Ethnics files."}));
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TReligions.LoadFromFile", " 4  Religions loaded, from ", " 4  Religions files."}));
  EXPECT_EQ(CountInLog("[Critical ]"), 0) << LogText();
  EXPECT_EQ(CountInLog("[Error    ]"), 0) << LogText();
  // This is the numbering rule that lets a UID serve as an index.
  for (int32_t I = 0; I < E.Count(); ++I) EXPECT_EQ(E.Get(I)->UID, I);
  EXPECT_EQ(E.Get(0)->Name, "Ardenian");
  EXPECT_EQ(E.Get(0)->Color, MakeRGBA(60, 90, 210, 255));
  EXPECT_EQ(E.Get(0)->Attributes, "*Maritime*");
  EXPECT_EQ(E.Get(0)->Text, "Coastal folk of the western shore.");
  EXPECT_EQ(static_cast<TUIDObject*>(E.Get(0))->Text, "");  // the base text stays empty
  EXPECT_EQ(R.Get(2)->Name, "Old Faith");
  EXPECT_EQ(R.Get(2)->ImageMedium, "Rel_OldFaith_M.png");
  EXPECT_EQ(R.Get(2)->Kind, 0);
}

TEST_F(EthnicsTest, DefaultsAreQuiet) {
  Write("Rel", "a.rel", "UID = 0\nText = Only a text\n");
  TReligions R(Folder("Rel"));
  ASSERT_EQ(R.Count(), 1);
  // A file without a colour or a name is accepted without an error: the colour is 0 and the name
  // stays empty.
  EXPECT_EQ(R.Get(0)->Color, 0u);
  EXPECT_EQ(R.Get(0)->Name, "");
  EXPECT_EQ(R.Get(0)->Text, "Only a text");
  EXPECT_EQ(CountInLog("[Error    ]") + CountInLog("[Critical ]"), 0) << LogText();
}

TEST_F(EthnicsTest, SequenceGapIsReportedAtItsPosition) {
  // The UIDs 0, 1 and 3 fit their positions up to position 2, which holds UID 3. The report
  // therefore names index 2, the position, and not the UID.
  for (int32_t U : {0, 1, 3})
    Write("Eth", "e" + std::to_string(U) + ".eth", "UID = " + std::to_string(U) + "\nName = E\n");
  TEthnics E(Folder("Eth"));
  EXPECT_EQ(E.Count(), 3);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TEthnics.LoadFromFile", "Index: 2 Ethnics definitions structure has some "
                          "discrepancies, make sure that 1 - the UID are numbered in sequence, 2 - Start from zero"}));
}

TEST_F(EthnicsTest, NonNumericUIDIsKeptAsMinInt) {
  Write("Rel", "a.rel", "UID = 0\nName = A\n");
  Write("Rel", "sub/b.rel", "UID = one\nName = B\n");
  TReligions R(Folder("Rel"));
  ASSERT_EQ(R.Count(), 2);
  EXPECT_EQ(R.Get(0)->UID, MinInt);  // sorted first
  EXPECT_EQ(R.Get(0)->Name, "B");
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TReligions.LoadFromFile", "Incorrect Value for database object in file", "b.rel"}));
  // MinInt sorts ahead of 0, so the failed UID also breaks the sequence at index 0 and draws a
  // second, critical line.
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TReligions.LoadFromFile", "Index: 0 Religions definitions structure"}));
  // Under "FullDebug" the failed value is an error.
  FullDebug = true;
  // The folder is loaded again because the flag decides the level while the files are read.
  TReligions R2(Folder("Rel"));
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TReligions.LoadFromFile", "Incorrect Value for database object in file"}));
}

TEST_F(EthnicsTest, RangeTestedGetAnswersTheFirstItem) {
  for (int32_t U : {0, 1, 2})
    Write("Rel", "r" + std::to_string(U) + ".rel", "UID = " + std::to_string(U) + "\nName = R" + std::to_string(U) + "\n");
  TReligions R(Folder("Rel"));
  // Index 5 is past the last index 2. The call is reported and answers the first item, so the
  // result alone does not show the mistake.
  EXPECT_EQ(R.Get(5), R.Get(0));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TReligions.Get", "Religion Index out of range (Index/MaxIndex): 5 2"}));
  // A folder that does not exist gives an empty list and a summary with zeros.
  TEthnics E(Folder("none"));
  EXPECT_EQ(E.Count(), 0);
  EXPECT_TRUE(LogLineHas({"TEthnics.LoadFromFile", " 0  Ethnics loaded, from ", " 0  Ethnics files."}));
  // An empty list has no first item to answer, so the result is nullptr, and the highest index in
  // the report is -1.
  EXPECT_EQ(E.Get(-1), nullptr);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TEthnics.Get", "Ethnics Index out of range (Index/MaxIndex): -1 -1"}));
}

}  // namespace
