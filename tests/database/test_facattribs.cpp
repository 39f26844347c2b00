// Faction attributes and faction modifiers: the sample module, modifier lists and pairs,
// scopes, the owner check and the reports of bad values.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFacAttrib.h"
#include "tests/database/defs_fixture.h"

namespace {

// Loads attribute and modifier definitions, some from the sample module and some from small files
// written by the test, then checks the resulting list and the log. A list given a folder in its
// constructor is full once constructed, while a list made without one needs LoadFromFile first.
// Bad input mostly shows up as a log line plus a fallback value, so the tests check both sides.
// The log gathers everything a test causes, which is why exact counts are taken right after the
// step they concern.
class FacAttribsTest : public defstest::TDefsTest {};

TEST_F(FacAttribsTest, SampleModule) {
  TFacAttribDefs A(nullptr, GameData("FacAttribs"));
  TFactionMods M;
  M.LoadFromFile(GameData("FacMods"));
  ASSERT_EQ(A.Count(), 14);
  ASSERT_EQ(M.Count(), 9);
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TFacAttribDefs.LoadFromFile", " 14  Faction Atttributes loaded from ",
                          " 14  Attributes Definition files."}));
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TFactionMods.LoadFromFile", " 9  Faction Modifiers loaded, from ", " 9  files."}));
  EXPECT_EQ(CountInLog("[Critical ]") + CountInLog("[Error    ]"), 0) << LogText();
  EXPECT_EQ(A.Description, "Faction Attributes Definitions");
  EXPECT_EQ(M.Description, "Faction modifiers Definitions");

  // The look-up goes by the pair of kind and subtype and gives nullptr when no definition has that
  // pair, without falling back to another entry as Get does.
  TFacAttribDef* T = A.GetByKindAndSubType(fatTech, 3);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->UID, 3);
  EXPECT_EQ(T->Modifiers.Serialize(), "1|3|2|");
  EXPECT_EQ(A.GetByKindAndSubType(fatTech, 4), nullptr);
  EXPECT_EQ(A.GetByKindAndSubType(fatSocial, 0), nullptr);
  // Every modifier an attribute names exists.
  for (int32_t I = 0; I < A.Count(); ++I)
    for (int32_t J = 0; J < A.Get(I)->Modifiers.Count(); ++J)
      EXPECT_LT(A.Get(I)->Modifiers.GetInt(J), M.Count());

  TFactionMod* V = M.Get(2);
  EXPECT_EQ(V->Scope.Serialize(), "1|2|");
  // GetValue takes the modifier's key, here 165, and not a position in the list.
  EXPECT_EQ(V->Modifiers.GetValue(165), 5);
  EXPECT_EQ(M.Get(5)->Modifiers.Count(), 2);
  EXPECT_EQ(M.Get(5)->Attributes, "*Social*");
}

TEST_F(FacAttribsTest, AttributeModifiersStopAtTheFirstGap) {
  TFileParser::AddAlias("KNOWN", "4");
  // Modifier1 is absent, so reading ends there and Modifier2 = 7 is not taken: the list is "3|".
  Write("A", "a.att", "UID = 0\nKind = 10\nSubType = 0\nName = Abc\nModifier0 = 3\nModifier2 = 7\n");
  // Here Modifier1 is present but its alias is unknown. The key does not count as a gap: its value
  // is dropped with an error and reading goes on, which gives "4|5|".
  Write("A", "b.att", "UID = 1\nKind = 20\nSubType = 1\nName = Ab\nModifier0 = $KNOWN\nModifier1 = $UNKNOWN\nModifier2 = 5\n");
  Write("A", "c.att", "UID = 2\nKind = x\nName = Abcd\n");
  TFacAttribDefs L(nullptr, Folder("A"));
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.Get(0)->Modifiers.Serialize(), "3|");
  EXPECT_EQ(L.Get(1)->Modifiers.Serialize(), "4|5|");
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TFacAttribDefs.LoadFromFile", "Alias not parsed correctly UNKNOWN", "b.att 60"}));
  EXPECT_EQ(CountInLog("Alias not parsed correctly"), 1);
  // Names of two characters are reported and kept, of three are not reported.
  EXPECT_EQ(L.Get(1)->Name, "Ab");
  EXPECT_EQ(CountInLog("Incorrect entry for database object (Name): Length < 3"), 1);
  // An unreadable Kind and an absent SubType both become MinInt, and the definition stays in the
  // list.
  EXPECT_EQ(L.Get(2)->Kind, MinInt);
  EXPECT_EQ(L.Get(2)->SubType, MinInt);
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TFacAttribDefs.LoadFromFile", "Incorrect Value for database object (Kind) in file", "c.att"}));
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TFacAttribDefs.LoadFromFile", "Incorrect Value for database object (SubType) in file", "c.att"}));
}

TEST_F(FacAttribsTest, AttributeSequenceAndGet) {
  Write("A", "a.att", "UID = 1\nKind = 10\nSubType = 0\nName = Abc\n");
  // The bad UID is reported but the file still gives an entry. The entry at index 0 then does not
  // have UID 0, which is what the sequence check names as "Index 0".
  Write("A", "b.att", "UID = x\nKind = 10\nSubType = 1\nName = Abc\n");
  TFacAttribDefs L(nullptr, Folder("A"));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TFacAttribDefs.LoadFromFile", "Incorrect Value for database object (UID) in file", "b.att"}));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TFacAttribDefs.LoadFromFile", "Index 0 Faction Attributes definitions structure has some discrepancies"}));
  // Index 2 in a list of two is past the maximum index 1. Get logs a critical line and returns the
  // first entry, so callers get a usable pointer from a list that is not empty.
  EXPECT_EQ(L.Get(2), L.Get(0));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TFacAttribDefs.Get", "Index out of range (Index/MaxIndex): 2 1"}));
}

// The stepped form shared by the attribute, research, ruler and diplomacy lists: an exception
// while a file is read ends the loop with a critical report naming the file and the step
// reached; the summary, the sort and the sequence check follow.
TEST_F(FacAttribsTest, SteppedLoadReportsAnExceptionThenSummarises) {
  Write("S", "a.att", "UID = 0\n");
  Write("S", "b.att", "UID = 0\n");
  TDefList<TFacAttribDef> L;
  TSteppedLoadTexts T;
  T.Location = "TTest.LoadFromFile";
  T.SummaryPrefix = "TTest.LoadFromFile ";
  T.SummaryMiddle = " loaded from ";
  T.SummaryClosing = " files.";
  T.SequenceMessage = "Test definitions structure has some discrepancies";
  LoadSteppedDefinitions<TFacAttribDef>(
      L, Folder("S"), "att", T,
      [](TFacAttribDef&, const std::string&, int32_t& Step) {
        // Step is passed by reference, so the value set before the throw is the one the report
        // prints after the file name, as ".att 42".
        Step = 42;
        throw std::runtime_error("boom");
      },
      [] { return TLogValues{"extra"}; });
  ASSERT_EQ(L.Count(), 1);  // created and added before its keys were read
  EXPECT_EQ(L.Get(0)->UID, 0);
  EXPECT_EQ(CountLines({"[Critical ]", "TTest.LoadFromFile", "Exception caught: boom DebugStep:",
                        ".att 42"}),
            1)
      << LogText();
  // The summary says 0 loaded of 2 files although the list holds one entry: the file that threw is
  // not counted, and the second file is not reached. The callback's "extra" is added to the same
  // line.
  EXPECT_EQ(CountLines({"(Reporting)", "TTest.LoadFromFile", " 0  loaded from ", " 2  files.", "extra"}), 1)
      << LogText();
  // The single entry has UID 0 at index 0, so the sequence check that still runs after the
  // exception finds nothing to report.
  EXPECT_EQ(CountInLog("discrepancies"), 0);
  // The report comes first, then the summary.
  EXPECT_LT(LogText().find("Exception caught:"), LogText().find(" loaded from "));
}

TEST_F(FacAttribsTest, FactionModifierScopesAndPairs) {
  // One file covers three kinds of pair: a good one, a key without a value, and a key out of
  // range. The scope 60 is reported but kept beside the good scope 1.
  Write("M", "a.fmd", "UID = 0\nName = A\nScope = 1|60\nModifier0 = 12|-5\nModifier1 = 12\nModifier2 = 300|1\n");
  Write("M", "b.fmd", "UID = 1\nName = B\nScope =\nModifier1 = 3|3\n");
  TFactionMods L;
  L.LoadFromFile(Folder("M"));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Get(0)->Scope.Serialize(), "1|60|");
  EXPECT_EQ(CountInLog("Incorrect Value for Scope in file"), 1);
  const TDoubleList& P = L.Get(0)->Modifiers;
  ASSERT_EQ(P.Count(), 3);
  EXPECT_EQ(P.Keys.GetInt(0), 12);
  EXPECT_EQ(P.IntValues.GetInt(0), -5);
  EXPECT_EQ(P.Keys.GetInt(1), 12);
  // A pair without a value is stored with MinInt, which keeps Keys and IntValues the same length.
  EXPECT_EQ(P.IntValues.GetInt(1), MinInt);
  EXPECT_EQ(P.Keys.GetInt(2), 300);  // kept, reported; the factions ignore it
  // Two reports: one for the pair without a value, one for the key 300.
  EXPECT_EQ(CountInLog("Incorrect Value for database object in file"), 2);
  EXPECT_EQ(L.Get(1)->Scope.Count(), 0);
  EXPECT_EQ(L.Get(1)->Modifiers.Count(), 0);  // no "Modifier0"
}

TEST_F(FacAttribsTest, FactionModifiersWithoutAGameSimulation) {
  Write("M", "a.fmd", "UID = 0\nName = A\nModifier0 = 80|10\n");
  TFactionMods L(nullptr, Folder("M"));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TFactionMods.Create", "Owner is not a Gamesim"}));
  ASSERT_EQ(L.Count(), 1);  // loaded all the same
  EXPECT_EQ(L.Get(0)->Modifiers.GetValue(80), 10);
  EXPECT_EQ(L.Get(1), L.Get(0));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TFactionMods.Get", "TFactionMods Index out of range (Index/MaxIndex): 1 0"}));
}

}  // namespace
