// Research definitions and research modifiers: the rule that enables them, the sample module,
// dates, condition lists, boost costs, the relation, attribute and list modifiers with their
// reports, and the look-ups.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UResearchDef.h"
#include "tests/database/defs_fixture.h"

namespace {

// Loads research files into TResearchDefs and checks two things: the values parsed from each key,
// and the lines the loader writes to the log. Most tests pass a body from Res to One, which writes
// it to a fresh folder and loads it; others load the sample module or a folder of several files.
// Log counts add up over a whole test, so an expected count may include reports from an earlier
// load in the same test. The attribute getters write to a different log, on channel 1, which SetUp
// redirects for each test and HostLogText reads back.
class ResearchTest : public defstest::TDefsTest {
protected:
  void SetUp() override {
    TDefsTest::SetUp();
    // The attribute getters report on the host log.
    FlushChannel(1);
    // The old name is kept so that TearDown can restore it. The flush comes before the switch so
    // that lines still waiting on the channel do not end up in this test's file.
    OldHostLog = LogFileName(1);
    SetLogFileName(1, P("log1.txt"));
  }
  void TearDown() override {
    // Undoes SetUp in reverse: pending lines go out while the channel still points at the test's
    // file, then the old name returns before the base class cleans up.
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    TDefsTest::TearDown();
  }

  // The seven relation keys, which every complete research file holds.
  static std::string Relations() {
    // A missing relation key gives a report of its own, so a body without these lines would add
    // seven reports and upset tests that count log lines.
    return "ModByFriendlyFaction = 1|2\nModByCooperativeFaction = 1|2\nModByFriendlyMonopol = 1|0\n"
           "ModByHostileFactionOnly = 1|2\nModByHostileMonopol = 1|0\nModByNeutralMonopol = 1|0\n"
           "ModByNeutralFaction = 1|2\n";
  }
  // A complete research file of that UID with Extra keys (placed first, so they win).
  static std::string Res(int32_t UID, const std::string& Extra) {
    return Extra + "UID = " + std::to_string(UID) + "\nKind = 1\nName = Item " +
           std::to_string(UID) + "\n" + Relations();
  }
  // Loads the single file Body and answers the list (rule on).
  // Each call writes into a folder of its own: the parser keeps the last file read by name.
  std::unique_ptr<TResearchDefs> One(const std::string& Body) {
    std::string Sub = "One" + std::to_string(++OneCount);
    Write(Sub, "a.res", Body);
    // The rule must be on before the constructor runs, because the constructor does the loading
    // and leaves the list empty when the rule is off.
    rulResearches = true;
    return std::make_unique<TResearchDefs>(nullptr, Folder(Sub));
  }
  std::string HostLogText() {
    // Without the flush, a line just reported might not be in the file yet, and the checks for an
    // empty log would prove nothing.
    FlushChannel(1);
    return Read("log1.txt");
  }

private:
  int32_t OneCount = 0;
  std::string OldHostLog;
};

TEST_F(ResearchTest, RuleOffLeavesTheListEmpty) {
  rulResearches = false;
  TResearchDefs L(nullptr, GameData("Research"));
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Description, "");
  EXPECT_EQ(L.GetByUID(0), nullptr);
  EXPECT_EQ(L.Last(), nullptr);
  EXPECT_EQ(CountInLog("TResearchDefs.LoadFromFile"), 0);
  // An empty list has no entry to fall back on, so Get answers null. The report shows the index
  // asked for and Count() - 1, here 0 and -1.
  EXPECT_EQ(L.Get(0), nullptr);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TResearchDefs.Get", "Research Index out of range (Index/MaxIndex): 0 -1"}));
}

TEST_F(ResearchTest, SampleModule) {
  rulResearches = true;
  TResearchDefs L(nullptr, GameData("Research"));
  ASSERT_EQ(L.Count(), 7);
  EXPECT_EQ(L.Description, "Research Definitions");
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TResearchDefs.LoadFromFile", " 7  Research loaded from ", " 7  Research files."}));
  // The three counts are summed so that the summary line checked above must be the sole report;
  // one complaint about a sample file would make it 2.
  EXPECT_EQ(CountInLog("[Critical ]") + CountInLog("[Error    ]") + CountInLog("(Reporting)"), 1) << LogText();
  // In a well-formed module each UID equals its position, so both look-ups must give the same
  // object.
  for (int32_t I = 0; I < 7; ++I) EXPECT_EQ(L.GetByUID(I), L.Get(I));
  EXPECT_EQ(L.Last()->UID, 6);

  TResearchDef* S = L.Get(0);
  EXPECT_EQ(S->Name, "Steam Engines");
  EXPECT_EQ(S->Kind, 1);
  // TResearchDef has a Kind of its own that hides the one in TUIDObject. The cast reads the base
  // member, which stays 0 while the derived one holds 1.
  EXPECT_EQ(static_cast<TUIDObject*>(S)->Kind, 0);
  EXPECT_EQ(S->Category, rcIndustry);
  EXPECT_EQ(S->MinDate, "1840/01/01");
  EXPECT_EQ(S->MaxDate, "9999/00/00");
  EXPECT_TRUE(S->Progressive);
  EXPECT_EQ(S->BoostCost[astMoney], 50);
  EXPECT_EQ(S->BoostCost[astCapital], 20);
  EXPECT_EQ(S->ModByFriendlyFaction.Amount, 20);
  EXPECT_EQ(S->ModByFriendlyFaction.Limit, 60);
  EXPECT_EQ(S->ModByFacAttribute.getModFatTech(3), 150);
  EXPECT_EQ(S->ModByEducation, 20);
  EXPECT_EQ(S->ModByStrucLevel.Count(), 1);
  EXPECT_EQ(S->FacModAdd.Serialize(), "3|");

  TResearchDef* B = L.Get(6);
  EXPECT_EQ(B->RIMustMaster.Serialize(), "2|");
  EXPECT_EQ(B->RIMustNotKnow.Count(), 0);
  EXPECT_GE(B->FactionTagMustBe.IndexOf("ard"), 0);
  EXPECT_EQ(L.Get(4)->AutoGiveDate, "1870/01/01");
  EXPECT_FALSE(L.Get(4)->Progressive);
  EXPECT_EQ(L.Get(5)->FacModRem.Serialize(), "6|");
}

// The values of the research keys other than the modifiers.
TEST_F(ResearchTest, KeysAndTheirReports) {
  // Each line carries a faulty or unusual value, to show what is stored as well as what is
  // reported. Keys absent here, such as MaxDate, keep their defaults.
  auto L = One(Res(0,
                   "MinDate = 1850/1/1\nAutoGiveDate = 18700101\nFactionKindMustBe = 2|x\n"
                   "FactionKindMustNotBe = 1||3\nRIMustMaster = -1|3|-1\nFactionTagMustBe = GER|AUS\n"
                   "FactionTagMustNotBe = A||B\nProgressive = 2\nMaxPerc = abc\n"
                   "BoostCost = money 100|Oil 5|Gold 5|Money\nFacModAdd = NULL\nFacModRem = 4|y\n"));
  TResearchDef* D = L->Get(0);
  ASSERT_NE(D, nullptr);
  // A date of the wrong length is stored as an empty string, not as the default 0000/00/00:
  // 1850/1/1 has 8 characters where 10 are expected.
  EXPECT_EQ(D->MinDate, "");
  EXPECT_EQ(D->MaxDate, "9999/00/00");
  EXPECT_EQ(D->AutoGiveDate, "");
  EXPECT_TRUE(LogLineHas({"TResearchDefs.LoadFromFile", "MinDate: Wrong date length (expected 10) 1850/1/1", "a.res"}));
  EXPECT_TRUE(LogLineHas({"TResearchDefs.LoadFromFile", "AutoGiveDate: Wrong date length (expected 10) 18700101"}));
  ASSERT_EQ(D->FactionKindMustBe.Count(), 2);
  // A part that is not a number still takes its place in the list, as MinInt, so the count stays
  // 2.
  EXPECT_EQ(D->FactionKindMustBe.GetInt(1), MinInt);
  // The empty middle part of 1||3 comes out last, after the filled parts, and as MinInt because it
  // is not a number.
  EXPECT_EQ(D->FactionKindMustNotBe.Serialize(), "1|3|" + std::to_string(MinInt) + "|");
  EXPECT_EQ(CountInLog("FactionKindMustBe: non-numerical parameter found (Alias correct?). File"), 1);
  EXPECT_EQ(CountInLog("FactionKindMustNotBe: non-numerical parameter found (Alias correct?). File"), 1);
  // Entries of -1 are dropped from this list, so -1|3|-1 leaves just 3.
  EXPECT_EQ(D->RIMustMaster.Serialize(), "3|");
  EXPECT_EQ(D->FactionTagMustBe.Count(), 2);
  EXPECT_EQ(D->FactionTagMustBe.IndexOf("ger"), 0);
  EXPECT_EQ(D->FactionTagMustNotBe.Count(), 3);
  // As with the numeric list, the empty part of A||B ends up behind A and B.
  EXPECT_EQ(D->FactionTagMustNotBe.Strings(2), "");
  EXPECT_TRUE(D->Progressive);
  EXPECT_EQ(D->MaxPerc, MinInt);
  EXPECT_EQ(D->BoostCost[astMoney], 100);
  EXPECT_EQ(D->BoostCost[astOil], 5);
  int32_t Sum = 0;
  for (int32_t V : D->BoostCost.Items) Sum += V;
  // 105 is 100 for money plus 5 for Oil. It shows that the unknown asset Gold added nothing to
  // another slot, and that the lone Money at the end did not disturb the 100 already read.
  EXPECT_EQ(Sum, 105);
  EXPECT_TRUE(LogLineHas({"BoostCost: Incorrect number of parameters, must be paired: Asset Value ", "Money", "a.res"}));
  EXPECT_EQ(CountInLog("BoostCost: Incorrect number"), 1);
  EXPECT_EQ(D->FacModAdd.Serialize(), std::to_string(MinInt) + "|");
  EXPECT_EQ(CountInLog("FacModAdd: non-numerical parameter found"), 1);
  EXPECT_EQ(CountInLog("FacModRem: non-numerical parameter found"), 1);
  // Every report of the loader is a plain report while "FullDebug" is off.
  EXPECT_EQ(CountInLog("[Error    ]"), 0);
}

TEST_F(ResearchTest, DefaultsAndRequiredKeys) {
  auto L = One("UID = 0\nName = Ab\n" + Relations());
  TResearchDef* D = L->Get(0);
  EXPECT_EQ(D->Kind, MinInt);
  EXPECT_TRUE(LogLineHas({"TResearchDefs.LoadFromFile", "Incorrect Value for database object (Kind) in file", "a.res"}));
  EXPECT_TRUE(LogLineHas({"TResearchDefs.LoadFromFile", "Incorrect entry for database object (Name): Length < 3"}));
  // The short name is reported but still stored.
  EXPECT_EQ(D->Name, "Ab");
  // A missing date gets this default and no empty string, which is how an absent key differs from
  // a malformed one.
  EXPECT_EQ(D->MinDate, "0000/00/00");
  EXPECT_EQ(D->AutoGiveDate, "0000/00/00");
  EXPECT_EQ(D->MaxPerc, 100);
  EXPECT_FALSE(D->Progressive);
  EXPECT_EQ(D->FactionKindMustBe.Count(), 0);
  EXPECT_EQ(D->ModByEducation, 0);
  // Set before the second load because this switch decides whether loader reports are written as
  // errors; the first load ran without it.
  FullDebug = true;
  auto L2 = One("UID = 0\nKind = 1\nName = Abc\nProgressive = yes\n" + Relations());
  EXPECT_FALSE(L2->Get(0)->Progressive);
  EXPECT_EQ(CountInLog("[Error    ]"), 0);  // a fully valid file under "FullDebug"
}

TEST_F(ResearchTest, RelationModifiers) {
  // Without any "ModBy" key: one report per relation key, nothing else.
  auto L = One("UID = 0\nKind = 1\nName = Abc\n");
  for (const char* K : {"ModByFriendlyFaction", "ModByCooperativeFaction", "ModByFriendlyMonopol",
                        "ModByHostileFactionOnly", "ModByHostileMonopol", "ModByNeutralMonopol",
                        "ModByNeutralFaction"})
    EXPECT_EQ(CountInLog(std::string("Incorrect number of parameters (") + K + ") in file"), 1) << K;
  EXPECT_EQ(CountInLog("(Reporting)"), 8);  // seven reports and the summary

  struct TCase {
    const char* Value;
    int32_t Amount, Limit;
    bool Reported;
  };
  // The value must split into exactly two parts. One or three parts are reported and leave both
  // fields 0, while a trailing bar is accepted. A part that is not a number becomes 0 by itself,
  // so a|60 still sets the limit to 60.
  const TCase Cases[] = {{"15|60", 15, 60, false}, {"15", 0, 0, true}, {"a|60", 0, 60, false},
                         {"15|60|", 15, 60, false}, {"1|2|3", 0, 0, true}};
  for (const TCase& C : Cases) {
    auto M = One(Res(0, std::string("ModByFriendlyFaction = ") + C.Value + "\n"));
    EXPECT_EQ(M->Get(0)->ModByFriendlyFaction.Amount, C.Amount) << C.Value;
    EXPECT_EQ(M->Get(0)->ModByFriendlyFaction.Limit, C.Limit) << C.Value;
  }
  // One report comes from the first load, which had no relation keys, and two from the cases 15
  // and 1|2|3.
  EXPECT_EQ(CountInLog("Incorrect number of parameters (ModByFriendlyFaction) in file"), 3);
}

TEST_F(ResearchTest, AttributeModifiers) {
  // The first number picks the attribute and the rest are amounts by level. Code 10 fills the four
  // levels of Tech. Code 20 is Trade, which has three levels, so its four amounts are refused as a
  // whole and Trade stays at 0. Numbering skips 9, which ends the reading before key 10.
  auto L = One(Res(0,
                   "ModByFacAttribute1 = 10|0|5|10|20\nModByFacAttribute2 = 40|1|2|3|4\n"
                   "ModByFacAttribute3 = 20|1|2|3|4\nModByFacAttribute4 = 99|1|2|3|4\n"
                   "ModByFacAttribute5 = x|1\nModByFacAttribute6 = 70|1|z|3\n"
                   "ModByFacAttribute7 = 100|1|1|1|1\nModByFacAttribute8 = 100|9|9|9|9\n"
                   "ModByFacAttribute10 = 110|5|5|5|5\n"));
  const TResearchFacAttMod& M = L->Get(0)->ModByFacAttribute;
  EXPECT_EQ(M.Tech, (std::array<int32_t, 4>{0, 5, 10, 20}));
  EXPECT_EQ(M.Trade, (std::array<int32_t, 3>{0, 0, 0}));  // the key of Trade is reported
  EXPECT_EQ(M.getModFatSocial(2), 3);
  EXPECT_EQ(M.getModFatReligion(2), 0);
  EXPECT_EQ(M.Military, (std::array<int32_t, 3>{1, 0, 3}));  // the bad level keeps its amount
  EXPECT_EQ(M.getModFatNationIdent(0), 9);                   // a later key overwrites
  EXPECT_EQ(M.getModFatBureaucracy(0), 0);                   // after the gap: not read
  EXPECT_TRUE(LogLineHas({"TResearchDefs.LoadFromFile", "Incorrect number of parameters for ModByFacAttribute (fatTrade) in file"}));
  EXPECT_EQ(CountInLog("Incorrect number of parameters for ModByFacAttribute"), 1);
  EXPECT_EQ(CountInLog("ModByFacAttribute contains non-numerical parameter in file"), 1);
}

TEST_F(ResearchTest, AttributeGetters) {
  TResearchFacAttMod M;
  M.setModFatTrade(2, 7);
  M.setModFatOrganization(3, 4);
  EXPECT_EQ(M.getModFatTrade(2), 7);
  EXPECT_EQ(M.getModFatOrganization(3), 4);
  // Code 120 reaches the same cell as the Organization setter above, so codes and named accessors
  // must stay in step.
  EXPECT_EQ(M.GetByCode(120, 3), 4);
  EXPECT_EQ(TResearchFacAttMod::LevelCount(90), 3);
  // 15 is not an attribute code, and such a code has no levels.
  EXPECT_EQ(TResearchFacAttMod::LevelCount(15), 0);
  FullDebug = false;
  // Trade has levels 0 to 2, so 3 is out of range and answers 0; with FullDebug off nothing is
  // logged.
  EXPECT_EQ(M.getModFatTrade(3), 0);
  EXPECT_EQ(HostLogText(), "");
  FullDebug = true;
  // A negative level also answers 0 but stays silent even under FullDebug, unlike a level that is
  // too high. This check must come before the reported one, since it expects an empty log.
  EXPECT_EQ(M.getModFatTech(-1), 0);
  EXPECT_EQ(HostLogText(), "");
  EXPECT_EQ(M.getModFatTrade(3), 0);
  EXPECT_NE(HostLogText().find("[Error    ]  TResearchFacAttMod.getModFatTrade: Index out of bounds, 3"),
            std::string::npos)
      << HostLogText();
}

TEST_F(ResearchTest, ListModifiers) {
  auto L = One(Res(0,
                   "ModBySocialClass1 = 3|20\nModBySocialClass2 = 3|5\nModBySocialClass3 = x|1\n"
                   "ModBySocialClass4 = 1\nModBySocialClass5 = 2|2\n"
                   "ModByEthnic2 = 1|1\n"
                   "ModByReligion1 = 1|20\n"
                   "ModByStrucLevel1 = Fort|10|20|30\nModByStrucLevel2 = Fort|10|y|30\nModByStrucLevel3 = Fort|1\n"
                   "ModByMaxStruc1 = Fort|25\nModByMaxStruc2 = Fort|x\n"
                   "ModBySUFamilyNb1 = 4|6\nModBySUAttrNb1 = *Naval*|5\nModBySUAttribCbt1 = *Inf*|7\n"
                   "ModBySUFamilyCbt1 = 10|15\nModByEducation = lots\n"));
  TResearchDef* D = L->Get(0);
  ASSERT_EQ(D->ModBySocialClass.Count(), 3);  // repeated UIDs give two entries
  EXPECT_EQ(D->ModBySocialClass.Keys.Serialize(), "3|3|2|");
  EXPECT_EQ(D->ModBySocialClass.IntValues.Serialize(), "20|5|2|");
  EXPECT_EQ(CountInLog("ModBySocialClass: non-numerical parameter in file"), 1);
  // The report quotes a fixed pattern naming key 1, although the faulty line is number 4.
  EXPECT_EQ(CountInLog("ModBySocialClass: Incorrect number of parameters (ModBySocialClass1 = SocialClassUID|x)"), 1);
  EXPECT_EQ(D->ModByEthnic.Count(), 0);  // no "ModByEthnic1": none read
  EXPECT_EQ(D->ModByReligion.GetValue(1), 20);
  ASSERT_EQ(D->ModByStrucLevel.Count(), 1);
  EXPECT_EQ(D->ModByStrucLevel.Texts.Strings(0), "Fort");
  EXPECT_EQ(D->ModByStrucLevel.Ints3.GetInt(0), 30);
  EXPECT_EQ(CountInLog("ModByStrucLevel: non-numerical parameter in file"), 1);
  EXPECT_EQ(CountInLog("ModByStrucLevel: Incorrect number of parameters"), 1);
  ASSERT_EQ(D->ModByMaxStruc.Count(), 1);
  // The pair is stored the other way round from the file: for Fort|25 the number is the key and
  // the structure attribute the value.
  EXPECT_EQ(D->ModByMaxStruc.Keys.GetInt(0), 25);
  EXPECT_EQ(D->ModByMaxStruc.Values.Strings(0), "Fort");
  EXPECT_EQ(CountInLog("ModByMaxStruc: non-numerical for x: ModByMaxStruc1 = StructureAttribute|x"), 1);
  EXPECT_EQ(D->ModBySUFamilyNb.GetValue(4), 6);
  EXPECT_EQ(D->ModBySUAttrNb.Values.Strings(0), "*Naval*");
  EXPECT_EQ(D->ModBySUAttribCbt.Keys.GetInt(0), 7);
  EXPECT_EQ(D->ModBySUFamilyCbt.GetValue(10), 15);
  // A value that is not a number gives MinInt, whereas a missing key gives 0.
  EXPECT_EQ(D->ModByEducation, MinInt);
}

TEST_F(ResearchTest, LookUpsAndSequence) {
  for (int32_t U : {2, 0, 1})
    Write("R", "r" + std::to_string(U) + ".res", Res(U, ""));
  // The seven replaced characters are the whole of UID = 0, so this file has no usable UID. It
  // lies in a subfolder, which the loader reads too.
  Write("R", "sub/bad.res", Res(0, "").replace(0, 7, "UID = ?"));
  rulResearches = true;
  TResearchDefs L(nullptr, Folder("R"));
  ASSERT_EQ(L.Count(), 4);
  // The first line wins: the bad file's "UID = ?" line comes before its valid one.
  EXPECT_EQ(L.Get(0)->UID, MinInt);
  EXPECT_TRUE(LogLineHas({"TResearchDefs.LoadFromFile", "Incorrect Value for database object (UID) in file", "bad.res"}));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TResearchDefs.LoadFromFile", "Index 0 Research definitions structure has some discrepancies"}));
  // The entry without a usable UID holds position 0, which puts UID 2 at position 3.
  EXPECT_EQ(L.GetByUID(2), L.Get(3));  // not at its position: searched
  EXPECT_EQ(L.GetByUID(4), nullptr);
  EXPECT_EQ(L.GetByUID(-1), nullptr);
  // Get falls back on the first entry for an index past the end, while GetByUID answers null for
  // an unknown UID.
  EXPECT_EQ(L.Get(9), L.Get(0));
}

}  // namespace
