// The loading frame of definition lists, on a small family of its own.
#include <climits>

#include "database/UDefList.h"
#include "map_fixture.h"

namespace {

// Exercises the shared loading frame of definition lists with a minimal family that has only a
// name and a size. TTestDefs describes the family in a TDefLoadSpec and passes LoadDefinitions a
// callback that reads the family's own fields, while the frame deals with the UID, the sorting,
// the sequence check and the summary. DefListTest writes ".tst" files first, then loads them and
// compares the list, the returned counts and the log.
class TTestDef : public TUIDObject {
public:
  int32_t Size = 0;
};

class TTestDefs : public TDefList<TTestDef> {
public:
  TDefLoadResult Load(const std::string& Folder, TBadUID Policy = TBadUID::KeepMinInt) {
    TDefLoadSpec S;
    S.Folder = Folder;
    S.Ext = "tst";
    S.Location = "TTestDefs.LoadFromFile";
    S.UIDMessage = "Incorrect Value for database object in file";
    // Decides what becomes of a file whose UID is no number: kept with the lowest integer, kept
    // with -1, or skipped.
    S.BadUID = Policy;
    // The three summary pieces enclose the loaded and the found count. They bring their own
    // blanks, which is why the logged line shows double ones.
    S.SummaryPrefix = "TTestDefs.LoadFromFile ";
    S.SummaryMiddle = " Tests loaded, from ";
    S.SummaryClosing = " Tests files.";
    S.SequenceMessage =
        "Tests definitions structure has some discrepancies, make sure that 1 - the UID are "
        "numbered in sequence, 2 - Start from zero";
    // The callback sets no UID; that is read by the frame under the policy above.
    return LoadDefinitions<TTestDef>(*this, S, [](TTestDef& D, const std::string& F) {
      D.Name = ReadDefText(F, "Name");
      ReadDefInt(F, "Size", D.Size, "TTestDefs.LoadFromFile",
                 "Incorrect Value for database object in file", "0");
    });
  }
  TTestDef* Get(int32_t Index) const {
    // The last argument makes an index out of range answer the first item instead of null. An
    // empty list has no first item and still gives null.
    return GetChecked(Index, "TTestDefs.Get", "Tests Index out of range (Index/MaxIndex):", true);
  }
};

class DefListTest : public maptest::TMapTest {
protected:
  // The name is always "N" followed by the UID text, so a test can tell which file an item came
  // from.
  void Def(const std::string& Rel, const std::string& UID, const std::string& Extra = "") {
    Write("defs/" + Rel, "UID = " + UID + "\r\nName = N" + UID + "\r\n" + Extra);
  }
  std::vector<int32_t> UIDs(const TTestDefs& L) const {
    std::vector<int32_t> R;
    for (auto& D : L) R.push_back(D->UID);
    return R;
  }
};

TEST_F(DefListTest, MissingFolderGivesEmptyListAndZeroSummary) {
  TTestDefs L;
  TDefLoadResult R = L.Load(P("nowhere"));
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(R.Found, 0);
  // -1 means that no position is wrong, which also holds for an empty list.
  EXPECT_EQ(R.FirstGap, -1);
  EXPECT_EQ(CountLines({"(Reporting)", "TTestDefs.LoadFromFile", " 0  Tests loaded, from  0  Tests files."}), 1)
      << AllLog();
  EXPECT_EQ(Criticals(), 0);
}

TEST_F(DefListTest, FolderNotSetYetFindsNoFiles) {
  // Before the folder layout exists the family folders are empty texts; the search must not
  // start from the root of the file system.
  EXPECT_TRUE(FindDefFiles("", "ter", true).empty());
  TTestDefs L;
  EXPECT_EQ(L.Load("").Found, 0);
}

// Sequence check: UIDs as found, the order after sorting and the first wrong position.
TEST_F(DefListTest, SortsByUIDAndReportsTheFirstWrongPosition) {
  struct TCase {
    std::vector<std::string> UIDs;
    std::vector<int32_t> Sorted;
    // First position whose UID differs from it, or -1. In 0, 1, 1, 2 position 2 holds 1, so the
    // gap is 2; position 3 is wrong as well but is not reported.
    int32_t Gap;
  };
  const TCase Cases[] = {
      {{"2", "0", "1"}, {0, 1, 2}, -1},
      {{"0", "1", "1", "2"}, {0, 1, 1, 2}, 2},
      {{"1", "2"}, {1, 2}, 0},
      {{"0", "1", "3"}, {0, 1, 3}, 2},
  };
  int32_t Case = 0;
  for (const TCase& C : Cases) {
    // Each set gets a folder of its own, so that a load does not pick up the files of the set
    // before.
    std::string Sub = "set" + std::to_string(Case++) + "/";
    char Letter = 'a';
    for (const std::string& U : C.UIDs) Def(Sub + std::string(1, Letter++) + ".tst", U);
    TTestDefs L;
    TDefLoadResult R = L.Load(P("defs/" + Sub));
    EXPECT_EQ(UIDs(L), C.Sorted) << Sub;
    EXPECT_EQ(R.FirstGap, C.Gap) << Sub;
    // Duplicates are neither dropped nor left out of the count.
    EXPECT_EQ(R.Loaded, static_cast<int32_t>(C.UIDs.size()));
  }
  // One critical line per failing set, naming the position.
  EXPECT_EQ(CountLines({"[Critical ]", "TTestDefs.LoadFromFile", "Index: 2 Tests definitions "
                                                                 "structure has some discrepancies"}),
            2)
      << AllLog();
  EXPECT_EQ(CountLines({"[Critical ]", "Index: 0 Tests definitions"}), 1) << AllLog();
  // Two sets fail at position 2 and one at position 0; the first set is in sequence and adds no
  // line.
  EXPECT_EQ(Criticals(), 3);
}

TEST_F(DefListTest, NonNumericUIDIsReportedKeptAsMinIntAndFailsTheCheck) {
  Def("a.tst", "0");
  Def("b.tst", "one");
  TTestDefs L;
  TDefLoadResult R = L.Load(P("defs"));
  ASSERT_EQ(L.Count(), 2);
  // The lowest integer sorts before 0, so the bad file takes position 0 and the sequence check
  // fails there.
  EXPECT_EQ(L.Get(0)->UID, INT32_MIN);
  // This is the name written in the file, "N" followed by "one", so the other fields are read even
  // when the UID is bad.
  EXPECT_EQ(L.Get(0)->Name, "None");
  EXPECT_EQ(R.FirstGap, 0);
  // Reporting severity while FullDebug is off, with the location, the message and the path.
  EXPECT_EQ(CountLines({"(Reporting)", "TTestDefs.LoadFromFile",
                        "Incorrect Value for database object in file", "b.tst"}),
            1)
      << AllLog();
  EXPECT_EQ(CountLines({"[Critical ]", "Index: 0"}), 1);
}

TEST_F(DefListTest, FailedValueIsAnErrorWhileFullDebugIsOn) {
  FullDebug = true;
  Def("a.tst", "0", "Size = big\r\n");
  TTestDefs L;
  L.Load(P("defs"));
  // The failed value replaces the initial 0 rather than leaving it.
  EXPECT_EQ(L.Get(0)->Size, INT32_MIN);
  EXPECT_EQ(CountLines({"[Error    ]", "Incorrect Value for database object in file", "a.tst"}), 1)
      << AllLog();
}

TEST_F(DefListTest, SubfoldersAndAliasesAreRead) {
  // The file below writes $BigSize, so this also shows that the case of an alias does not matter.
  TFileParser::AddAlias("BIGSIZE", "40");
  Def("a.tst", "0", "Size = $BigSize\r\n");
  Def("deep/er/b.tst", "1", "Size = 7\r\n");
  Write("defs/c.txt", "UID = 5\r\n");  // another extension: not a definition
  TTestDefs L;
  L.Load(P("defs"));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Get(0)->Size, 40);
  EXPECT_EQ(L.Get(1)->Size, 7);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(DefListTest, UIDPoliciesOfTheFamilies) {
  Def("a.tst", "0");
  Def("b.tst", "x");
  {
    TTestDefs L;
    TDefLoadResult R = L.Load(P("defs"), TBadUID::SkipFile);
    EXPECT_EQ(L.Count(), 1);
    EXPECT_EQ(R.Loaded, 1);
    // With the bad file gone, the remaining UID 0 stands at position 0 and the sequence is whole.
    EXPECT_EQ(R.FirstGap, -1);
  }
  {
    TTestDefs L;
    TDefLoadResult R = L.Load(P("defs"), TBadUID::KeepMinusOne);
    ASSERT_EQ(L.Count(), 2);
    // The item with the bad UID is in the list but not in Loaded, so Count is 2 and Loaded is 1.
    EXPECT_EQ(R.Loaded, 1);
    EXPECT_EQ(L.Get(0)->UID, -1);
  }
  // One line from each of the two loads. Both policies report a bad UID as critical, while
  // KeepMinInt above only gave a reporting line.
  EXPECT_EQ(CountLines({"[Critical ]", "Incorrect Value for database object in file", "b.tst"}), 2)
      << AllLog();
}

TEST_F(DefListTest, RangeTestedGet) {
  TTestDefs L;
  EXPECT_EQ(L.Get(0), nullptr);  // empty: nil after the report
  Def("a.tst", "0");
  Def("b.tst", "1");
  L.Load(P("defs"));
  EXPECT_EQ(L.Get(1)->UID, 1);
  EXPECT_EQ(L.Get(5), L.Get(0));  // this family answers the first item
  // With false as the last argument the same list answers null instead of its first item.
  EXPECT_EQ(L.GetChecked(-1, "TTestDefs.Get", "Tests Index out of range (Index/MaxIndex):", false),
            nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TTestDefs.Get", "Tests Index out of range (Index/MaxIndex): 5 1"}), 1)
      << AllLog();
  // The report gives the index and then the highest valid one, which is -1 for the empty list.
  EXPECT_EQ(CountLines({"[Critical ]", "Index out of range (Index/MaxIndex): 0 -1"}), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "Index out of range (Index/MaxIndex): -1 1"}), 1);
}

}  // namespace
