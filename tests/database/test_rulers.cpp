// Ruler definitions: the rule that enables them, the sample module, clamped ratings, dates,
// attributes, national policies and their reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/URulerDef.h"
#include "tests/database/defs_fixture.h"

namespace {

// Loads ruler files into TRulerDefList and checks the stored values together with the loader's
// reports. Rul supplies a complete body so that a test can vary one key, and One writes it to a
// new folder, sets the diplomacy rule and loads it. Tests about missing keys write their body by
// hand, because Rul would fill the gaps. Log counts run on through a test, across all its loads.
class RulersTest : public defstest::TDefsTest {
protected:
  // A complete ruler file with Extra lines first (the first line of a key wins).
  static std::string Rul(int32_t UID, const std::string& Extra) {
    return Extra + "UID = " + std::to_string(UID) +
           "\nName = Ruler\nImperialism = 5\nDiplomacy = 5\nAdministration = 5\n"
           "StartDate = 1850/01/01\nEndDate = 1860/01/01\nAbsEndDate = 1870/01/01\nSeniority = 1\n";
  }
  // Loads one file from a folder of its own (the parser keeps the last file read by name).
  std::unique_ptr<TRulerDefList> One(const std::string& Body) {
    std::string Sub = "One" + std::to_string(++Loads);
    Write(Sub, "a.rul", Body);
    // 2 is the lowest mode that loads rulers. It must be set before the constructor, which reads
    // the files.
    rulDiplomacyMode = 2;
    return std::make_unique<TRulerDefList>(nullptr, Folder(Sub));
  }

private:
  int32_t Loads = 0;
};

TEST_F(RulersTest, RuleBelowTwoLeavesTheListEmpty) {
  for (int32_t Mode : {0, 1}) {
    rulDiplomacyMode = Mode;
    TRulerDefList L(nullptr, GameData("Rulers"));
    EXPECT_EQ(L.Count(), 0);
    EXPECT_FALSE(L.ContainsUID(0));
    EXPECT_EQ(L.Description, "");
  }
  // Checked after the loop, so it covers both modes: neither writes even a summary line.
  EXPECT_EQ(CountInLog("TRulerDefList.LoadFromFile"), 0);
}

TEST_F(RulersTest, SampleModule) {
  rulDiplomacyMode = 2;
  TRulerDefList L(nullptr, GameData("Rulers"));
  ASSERT_EQ(L.Count(), 5);
  EXPECT_EQ(L.Description, "Ruler Definitions");
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TRulerDefList.LoadFromFile", " 5  Rulers loaded from ", " 5  Ruler Definition files in ", "ms"}));
  EXPECT_EQ(CountInLog("(Reporting)") + CountInLog("[Critical ]"), 1) << LogText();
  TRulerDef* A = L.Get(0);
  EXPECT_EQ(A->Name, "King Aldric III");
  EXPECT_EQ(A->Government, "Constitutional Monarchy");
  EXPECT_EQ(A->Administration, 7);
  // Each attribute is stored as its number followed by its name, and one without a number gets 0.
  EXPECT_EQ(A->Attributes.Serialize(), "2|Naval|0|Cautious|");
  EXPECT_EQ(A->PowerProjection, 3);
  EXPECT_EQ(A->Kind, 0);
  TRulerDef* M = L.Get(1);
  EXPECT_EQ(M->FactionOrganization, -1);
  EXPECT_EQ(M->Bureaucracy, -1);
  EXPECT_TRUE(L.ContainsUID(4));
  EXPECT_FALSE(L.ContainsUID(5));
}

TEST_F(RulersTest, RatingsAreClamped) {
  struct TCase {
    const char* Line;
    int32_t Imperialism;
  };
  // Ratings are kept within 1 to 9: 12 becomes 9, while 0 and -3 become 1. Text that is not a
  // number also ends at 1.
  for (const TCase& C : {TCase{"Imperialism = 12\n", 9}, TCase{"Imperialism = 0\n", 1},
                         TCase{"Imperialism = -3\n", 1}, TCase{"Imperialism = x\n", 1}}) {
    auto L = One(Rul(0, C.Line));
    EXPECT_EQ(L->Get(0)->Imperialism, C.Imperialism) << C.Line;
  }
  // Just the x case is reported; numbers outside the range are corrected silently.
  EXPECT_EQ(CountInLog("Incorrect Value for database object (Imperialism) in file"), 1);
  auto L = One("UID = 0\nName = R\nDiplomacy = 5\nAdministration = 5\nStartDate = 1850/01/01\n"
               "EndDate = 1860/01/01\nAbsEndDate = 1870/01/01\nSeniority = 1\n");
  EXPECT_EQ(L->Get(0)->Imperialism, 1);
  // The missing key adds the second report and, like x, gives the lowest rating.
  EXPECT_EQ(CountInLog("Incorrect Value for database object (Imperialism) in file"), 2);

  // This chance is kept within 0 to 100. The empty line stands for a missing key, which gives 0
  // just as abc does.
  for (const auto& [Line, Value] : std::vector<std::pair<std::string, int32_t>>{
           {"RemChanceEndDate = 150\n", 100}, {"RemChanceEndDate = -5\n", 0},
           {"RemChanceEndDate = abc\n", 0}, {"", 0}, {"RemChanceEndDate = 40\n", 40}}) {
    auto R = One(Rul(0, Line));
    EXPECT_EQ(R->Get(0)->RemChanceEndDate, Value) << Line;
  }
}

TEST_F(RulersTest, DatesAttributesAndPolicies) {
  // Written out in full, since the missing EndDate, AbsEndDate and Seniority are part of the test.
  auto L = One("UID = 0\nName = R\nImperialism = 5\nDiplomacy = 5\nAdministration = 5\n"
               "StartDate = 1936/1/1\nAttributes = Brave 3|Cruel|Wise 2 extra\nEconomicModel = x\n"
               "GovernmentType = 2\n");
  TRulerDef* D = L->Get(0);
  // Unlike in the research loader, a date of the wrong length is reported but kept as written.
  EXPECT_EQ(D->StartDate, "1936/1/1");
  EXPECT_EQ(D->EndDate, "");
  EXPECT_EQ(D->AbsEndDate, "");
  EXPECT_EQ(CountInLog("Incorrect entry for database object (StartDate): Length <> 10 (yyyy/mm/dd)"), 1);
  EXPECT_EQ(CountInLog("Incorrect entry for database object (EndDate): Length <> 10 (yyyy/mm/dd)"), 1);
  EXPECT_EQ(CountInLog("Incorrect entry for database object (AbsEndDate): Length <> 10 (yyyy/mm/dd)"), 1);
  // An attribute must be a name alone or a name and a number. Wise 2 extra has three words, so its
  // 2 is not taken and it gets 0.
  EXPECT_EQ(D->Attributes.Serialize(), "3|Brave|0|Cruel|0|Wise|");
  EXPECT_EQ(D->EconomicModel, MinInt);
  // The report calls this value Economy, though the key in the file is EconomicModel.
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TRulerDefList.LoadFromFile", "Incorrect Value for database object (Economy) in file", "a.rul"}));
  EXPECT_EQ(D->GovernmentType, 2);
  // A missing TradeAttitude gives -1, whereas a missing Seniority gives MinInt and a report.
  EXPECT_EQ(D->TradeAttitude, -1);
  EXPECT_EQ(D->Seniority, MinInt);
  EXPECT_EQ(CountInLog("Incorrect Value for database object (Seniority) in file"), 1);
}

TEST_F(RulersTest, SequenceAndGet) {
  Write("R", "a.rul", Rul(0, ""));
  // Both files claim UID 0. Both are kept, but the second sits at index 1, so its UID does not
  // match its position.
  Write("R", "b.rul", Rul(0, ""));
  rulDiplomacyMode = 5;
  TRulerDefList L(nullptr, Folder("R"));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRulerDefList.LoadFromFile", "Index 1 Ruler definitions structure has some discrepancies"}));
  // With two entries the highest index is 1, so 2 is reported and answered with the first entry.
  EXPECT_EQ(L.Get(2), L.Get(0));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRulerDefList.Get", "Index out of range (Index/MaxIndex): 2 1"}));
}

}  // namespace
