// Diplomatic option definitions: the rule that enables them, the sample module, defaults,
// costs, cost selection, required and excluded options, attributes and the reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "tests/database/defs_fixture.h"

namespace {

// Loads diplomatic option files through TDiplomacyDefList and checks both the definitions that
// result and the lines written to the log. Loading runs in the list's constructor and depends on
// the global rulDiplomacyMode, so a test sets the rule first and builds the list afterwards. The
// fixture's helpers build the text of a small valid file and load it from a new folder. Log counts
// cover everything a test has logged so far, so each further load in the same test can raise them.
class DiplomacyTest : public defstest::TDefsTest {
protected:
  // An option file with Extra lines first (the first line of a key wins).
  static std::string Dpl(int32_t UID, const std::string& Extra) {
    // Keys that Extra leaves out fall back to these lines. ResCostSelect is among them because a
    // file without it draws a report, which would disturb the tests that count log lines.
    return Extra + "UID = " + std::to_string(UID) +
           "\nKind = 1\nFamily = 0\nName = Option\nResCostSelect = MAX\n";
  }
  // Loads one file from a folder of its own (the parser keeps the last file read by name).
  std::unique_ptr<TDiplomacyDefList> One(const std::string& Body) {
    // The counter gives One1, One2 and so on, so a test can load several bodies although each file
    // is called a.dpl.
    std::string Sub = "One" + std::to_string(++Loads);
    Write(Sub, "a.dpl", Body);
    rulDiplomacyMode = 2;
    return std::make_unique<TDiplomacyDefList>(nullptr, Folder(Sub));
  }

private:
  int32_t Loads = 0;
};

TEST_F(DiplomacyTest, RuleBelowTwoLeavesTheListEmpty) {
  for (int32_t Mode : {0, 1}) {
    rulDiplomacyMode = Mode;
    TDiplomacyDefList L(nullptr, GameData("Diplomacy"));
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(L.GetByUID(0), nullptr);
  }
  // No summary line at all shows that loading was skipped, not that it ran and found nothing.
  EXPECT_EQ(CountInLog("TDiplomacyDefList.LoadFromFile"), 0);
}

TEST_F(DiplomacyTest, SampleModule) {
  rulDiplomacyMode = 2;
  TDiplomacyDefList L(nullptr, GameData("Diplomacy"));
  ASSERT_EQ(L.Count(), 5);
  EXPECT_EQ(L.Description, "Diplomatic Options Definitions");
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TDiplomacyDefList.LoadFromFile", " 5  Diplomatic Options loaded from ",
                          " 5  Diplomacy Definition files."}));
  // The sum of 1 is the summary itself, so the sample draws no other report and no critical line.
  EXPECT_EQ(CountInLog("(Reporting)") + CountInLog("[Critical ]"), 1) << LogText();
  TDiplomacyDef* A = L.GetByUID(1);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Conditions.Count(), 2);
  EXPECT_EQ(A->ResCostAbs.GetValue(0), 100);
  EXPECT_EQ(A->ResCostRel.GetValue(0), 50);
  EXPECT_EQ(A->MustHaveDI.Count(), 1);
  EXPECT_EQ(A->SupersedeDI, 0);
  EXPECT_EQ(A->AddDI, -1);
  TDiplomacyDef* U = L.Get(4);
  EXPECT_EQ(U->ResCostSelect, "REL");
  EXPECT_EQ(U->SuccessFormula, 0);
  // The hex escape ends at the space. Without that space the b of "bows" would be taken as another
  // hex digit.
  EXPECT_EQ(U->MessageSelfSucceed, "\xA4 bows to our ultimatum.");
  EXPECT_EQ(L.Get(0)->Attributes.Serialize(), "1|Treaty|0|Peace|");
  EXPECT_EQ(L.Get(0)->MustNotHaveDI.ToText('|'), "1|3|");
}

TEST_F(DiplomacyTest, MinimalFileAndDefaults) {
  auto L = One("UID = 0\nKind = 2\nFamily = 1\nName = Pact\n");
  TDiplomacyDef* D = L->Get(0);
  // A file without ResCostSelect ends up with MAX, and the fallback is reported, unlike the other
  // defaults below.
  EXPECT_EQ(D->ResCostSelect, "MAX");
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TDiplomacyDefList.LoadFromFile",
                          "ResCostSelect: Unknown parameter (allowed: MIN, MAX, ADD). Set to MAX now.", "a.dpl"}));
  EXPECT_EQ(CountInLog("(Reporting)"), 2);  // that report and the summary
  EXPECT_EQ(D->SuccessFormula, -1);
  EXPECT_EQ(D->SupersedeDI, -1);
  EXPECT_EQ(D->AddDI, -1);
  EXPECT_EQ(D->CrisisNoOfUses, -1);
  EXPECT_EQ(D->PrestigeCost, 0);
  EXPECT_EQ(D->DIDuration, 0);
  EXPECT_EQ(D->MinDiplomacy, 0);
  EXPECT_EQ(D->Kind, 2);
  // TDiplomacyDef has a Kind of its own that hides the one in TUIDObject. The file's value 2 goes
  // to the derived field, and code reading through a base pointer still sees 0.
  EXPECT_EQ(static_cast<TUIDObject*>(D)->Kind, 0);
  EXPECT_EQ(D->MustHaveDI.Count(), 0);
  EXPECT_EQ(D->ResCostAbs.Count(), 0);
}

TEST_F(DiplomacyTest, ValuesAndReports) {
  struct TCase {
    const char* Line;
    const char* Select;
  };
  // The value is matched without regard to case and stored in capitals: "add" becomes ADD and
  // "Abs" becomes ABS. "both" is unknown and becomes MAX.
  for (const TCase& C : {TCase{"ResCostSelect = add\n", "ADD"}, TCase{"ResCostSelect = Abs\n", "ABS"},
                         TCase{"ResCostSelect = both\n", "MAX"}}) {
    auto L = One(Dpl(0, C.Line));
    EXPECT_EQ(L->Get(0)->ResCostSelect, C.Select) << C.Line;
  }
  // Three loads give one report, the one for "both"; ABS is accepted quietly.
  EXPECT_EQ(CountInLog("ResCostSelect: Unknown parameter"), 1);

  // Spaces separate the groups within a value and bars separate the fields of a group. The keys
  // repeated here, such as Name and Kind, override those that Dpl appends.
  auto L = One(Dpl(0,
                   "ResCostAbs = 3|100 5|20\nResCostRel = 3|100|5|20 x|100 7|-4\nMustHaveDI = 4|-1|7\n"
                   "MustNotHaveDI = NULL\nAddDI = abc\nSupersedeDI = 2\nAttributes = Naval|2 Trade\n"
                   "Condition1 = A\nCondition2 = B\nCondition4 = D\nName = Xy\nSuccessFormula = f\n"
                   "Kind = k\nFamily = \nCIAdjust = z\n"));
  TDiplomacyDef* D = L->Get(0);
  EXPECT_EQ(D->ResCostAbs.Serialize(), "3|100|5|20|");
  // Of three groups one survives. "3|100|5|20" has four fields instead of two and is dropped
  // whole, "x|100" is dropped for its UID, and 7|-4 stays with its negative value.
  EXPECT_EQ(D->ResCostRel.Serialize(), "7|-4|");
  EXPECT_TRUE(LogLineHas({"TDiplomacyDefList.LoadFromFile",
                          "ResCostRel: Incorrect number of parameters, must be paired: Resource Value ", "3|100|5|20", "a.dpl"}));
  EXPECT_TRUE(LogLineHas({"TDiplomacyDefList.LoadFromFile", "ResCostRel: Incorrect Resource UID ", "x|100", "a.dpl"}));
  // The -1 is left out of the list, so 4|-1|7 keeps two entries.
  EXPECT_EQ(D->MustHaveDI.ToText('|'), "4|7|");
  // NULL does not mean an empty list here: it is a non-numeric entry, reported and kept as MinInt.
  EXPECT_EQ(D->MustNotHaveDI.ToText('|'), std::to_string(MinInt) + "|");
  EXPECT_EQ(CountInLog("MustNotHaveDI: non-numerical parameter found (Alias correct?). File"), 1);
  // Text in AddDI gives the default -1, whereas text in SuccessFormula or Kind gives MinInt.
  EXPECT_EQ(D->AddDI, -1);
  EXPECT_EQ(D->SupersedeDI, 2);
  // Attributes are written with the number first, and one without a number gets 0: "Trade" becomes
  // 0|Trade.
  EXPECT_EQ(D->Attributes.Serialize(), "2|Naval|0|Trade|");
  // Conditions are read by rising number until one is missing. Condition3 is absent, so Condition4
  // is not reached.
  EXPECT_EQ(D->Conditions.Count(), 2);
  // A name of two characters is reported as too short but is still stored.
  EXPECT_EQ(D->Name, "Xy");
  EXPECT_EQ(CountInLog("Incorrect entry for database object (Name): Length < 3"), 1);
  EXPECT_EQ(D->SuccessFormula, MinInt);
  EXPECT_EQ(CountInLog("Incorrect Value for database object (SuccessFormula) in file"), 1);
  EXPECT_EQ(D->Kind, MinInt);
  EXPECT_EQ(CountInLog("Incorrect Value for database object (Kind) in file"), 1);
  EXPECT_EQ(D->Family, MinInt);
  EXPECT_EQ(CountInLog("Incorrect Value for database object (Family) in file"), 1);
  EXPECT_EQ(D->CIAdjust, MinInt);  // quietly
}

TEST_F(DiplomacyTest, SequenceAndGet) {
  Write("D", "a.dpl", Dpl(1, ""));
  Write("D", "b.dpl", Dpl(2, ""));
  // The rule is a threshold, not a match with 2: a value of 7 loads the files too.
  rulDiplomacyMode = 7;
  TDiplomacyDefList L(nullptr, Folder("D"));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TDiplomacyDefList.LoadFromFile", "Index 0 Diplomacy definitions structure has some discrepancies"}));
  // UIDs 1 and 2 break the rule of counting from zero, which is reported, yet both definitions
  // stay in the list and can be found by UID.
  EXPECT_EQ(L.GetByUID(2), L.Get(1));
  // An index past the end logs a critical line and answers the first item, so a caller cannot
  // detect the mistake from a null result.
  EXPECT_EQ(L.Get(2), L.Get(0));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TDiplomacyDefList.Get", "Index out of range (Index/MaxIndex): 2 1"}));
  TDiplomacyDefList Empty;
  // With no first item to fall back on, the answer is nullptr.
  EXPECT_EQ(Empty.Get(0), nullptr);
}

}  // namespace
