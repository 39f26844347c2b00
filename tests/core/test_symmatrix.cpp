// Symmetric matrices: one integer or one integer list per unordered pair of keys, stored as
// a lower triangle, and their text forms.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/USymMatrix.h"
#include "core/ZuProcUtils.h"
#include "test_shapes_reports.h"

namespace {

// Checks a matrix that stores one cell per unordered key pair, so that row R holds R + 1 cells and
// both key orders reach the same one. The tests build matrices with AddColumn or Unserialize, then
// compare the whole content as text, because a changed cell count shows there as clearly as a
// wrong value. The bad-text tests expect the cells to be kept as read, with a shape report beside
// them. TakeReports empties the list it returns, so each test must collect the reports it provokes
// before it can claim that later steps are silent.
std::string Rows(const TIntSymMatrix& M) {
  std::string S;
  for (const auto& Row : M.Rows) S += "[" + Row->ToText(',') + "]";
  return S;
}

// Brackets enclose a row and parentheses a cell, so an empty list shows as "()" and a row without
// cells as "[]".
std::string Cells(const TIntListSymMatrix& M) {
  std::string S;
  for (const auto& Row : M.Rows) {
    S += "[";
    for (const auto& Cell : *Row) S += "(" + Cell->ToText(',') + ")";
    S += "]";
  }
  return S;
}

// Binary mode hands over the bytes unchanged, which the exact round trips need. A file that can't
// be opened gives an empty list, so callers assert the number of lines before looping over them.
std::vector<std::string> FixtureLines(const char* Name) {
  std::ifstream F(std::string(QOR_FIXTURES) + "/symmatrix/" + Name, std::ios::binary);
  std::vector<std::string> R;
  std::string Line;
  while (std::getline(F, Line))
    if (!Line.empty() && Line[0] != '#') R.push_back(Line);
  return R;
}

class SymMatrix : public shapestest::TReportTest {
protected:
  // A malformed text read from a file is an error (the file is refused), never critical.
  std::string Shape(const char* Location) { return Error({Location, "Invalid matrix shape."}); }
  // A matrix changed into a bad shape by the program itself stays critical.
  std::string BadShape(const char* Location) { return Critical({Location, "Invalid matrix shape."}); }
};

}  // namespace

TEST_F(SymMatrix, AddColumnFillsTheNewRow) {
  TIntSymMatrix M;
  EXPECT_FALSE(M.AllowDuplicates);
  EXPECT_TRUE(M.ReportDuplicates);
  M.AddColumn(10, 0);
  M.AddColumn(20, 5);
  // The third key gets a row of three cells, one for each key present including itself, and all
  // take the value 7. Earlier rows keep their length.
  M.AddColumn(30, 7);
  EXPECT_EQ(Rows(M), "[0,][5,5,][7,7,7,]");
  EXPECT_EQ(M.GetValueByKeys(30, 10, -1), 7);
  EXPECT_EQ(M.GetValueByKeys(10, 30, -1), 7);
  EXPECT_EQ(M.GetValueByKeys(20, 20, -1), 5);
  // One absent key is enough to get the caller's default back.
  EXPECT_EQ(M.GetValueByKeys(10, 99, -1), -1);
  EXPECT_EQ(M.GetValueByKeys(99, 99, -4), -4);
  EXPECT_TRUE(M.CheckShape());
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SymMatrix, BothOrdersNameOneCell) {
  TIntSymMatrix M;
  for (int32_t K : {10, 20, 30}) M.AddColumn(K, 0);
  EXPECT_TRUE(M.SetValueByKeys(3, 20, 10));
  EXPECT_EQ(M.GetValueByKeys(10, 20, -1), 3);
  // Writes through the other key order and must replace the 3: both orders lead to row 1, cell 0.
  EXPECT_TRUE(M.SetValueByKeys(4, 10, 20));
  EXPECT_EQ(M.GetValueByKeys(20, 10, -1), 4);
  EXPECT_EQ(Rows(M), "[0,][4,0,][0,0,0,]");
  EXPECT_FALSE(M.SetValueByKeys(9, 10, 40));  // absent key: nothing stored
  EXPECT_EQ(Rows(M), "[0,][4,0,][0,0,0,]");
  // The value comes first, then two positions, not keys. Row 0 has no cell 2, so the pair is
  // turned round and lands in row 2, cell 0.
  M.SetValue(-8, 0, 2);
  EXPECT_EQ(M.GetValue(2, 0), -8);
}

TEST_F(SymMatrix, DuplicateKeys) {
  TIntSymMatrix M;
  M.AddColumn(10, 1);
  // Refused, because AllowDuplicates is still false: the row of 1 stays alone and the value 2 is
  // dropped.
  M.AddColumn(10, 2);
  EXPECT_EQ(Rows(M), "[1,]");
  EXPECT_EQ(TakeReports(), std::vector<std::string>{Critical({"TIntSymMatrix.AddColumn", "Unexpected dublicate of UID."})});
  // Silences the report only; the duplicate key is still refused.
  M.ReportDuplicates = false;
  M.AddColumn(10, 2);
  EXPECT_EQ(Rows(M), "[1,]");
  EXPECT_TRUE(TakeReports().empty());
  M.AllowDuplicates = true;
  M.AddColumn(10, 2);
  EXPECT_EQ(Rows(M), "[1,][2,2,]");
  // Key 10 now stands at positions 0 and 1. The search stops at position 0, whose cell holds 1;
  // the cells of the second row hold 2.
  EXPECT_EQ(M.GetValueByKeys(10, 10, -1), 1);  // the first occurrence
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SymMatrix, PositionsOutsideTheMatrixAreReported) {
  TIntSymMatrix M;
  M.AddColumn(1, 5);
  // INT32_MIN is the answer for a position outside the matrix. Unlike an absent key, such a
  // position also leaves a report.
  EXPECT_EQ(M.GetValue(0, 3), INT32_MIN);
  EXPECT_EQ(M.GetValue(-1, 0), INT32_MIN);
  std::vector<std::string> R = TakeReports();
  ASSERT_EQ(R.size(), 2u);
  // rfind from position 0 tests for a prefix, so the exception's own wording after it may vary.
  for (const std::string& Line : R)
    EXPECT_EQ(Line.rfind(Critical({"TIntSymMatrix.GetValue", "Exception caught:"}), 0), 0u) << Line;
  M.SetValue(9, 4, 4);  // nothing stored, nothing raised
  EXPECT_EQ(Rows(M), "[5,]");
  EXPECT_EQ(TakeReports().size(), 1u);
  TIntListSymMatrix L;
  EXPECT_EQ(L.GetValue(0, 0), nullptr);
  R = TakeReports();
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].rfind(Critical({"TIntListSymMatrix.GetValue", "Exception caught:"}), 0), 0u) << R[0];
  EXPECT_EQ(L.GetValueByKeys(1, 2), nullptr);  // absent keys: silent
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SymMatrix, IntTextForm) {
  TIntSymMatrix M;
  EXPECT_EQ(M.Serialize(), "");
  for (int32_t K : {10, 20, 30}) M.AddColumn(K, 0);
  int32_t V = 1;
  for (int32_t R = 0; R < 3; ++R)
    for (int32_t C = 0; C <= R; ++C) M.SetValue(V++, R, C);
  // Each key and each cell is followed by "|", and the key list and each row by "&". Filling row
  // by row with 1 to 6 makes any swapped cell visible.
  EXPECT_EQ(M.Serialize(), "10|20|30|&1|&2|3|&4|5|6|&");
  TIntSymMatrix N;
  N.Unserialize(M.Serialize());
  EXPECT_EQ(N.Keys.ToText(','), "10,20,30,");
  EXPECT_EQ(Rows(N), Rows(M));
  EXPECT_EQ(N.Serialize(), M.Serialize());
  // Empty text clears a filled matrix instead of leaving the old content in place.
  N.Unserialize("");
  EXPECT_EQ(N.Keys.Count(), 0);
  EXPECT_EQ(N.Rows.Count(), 0);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SymMatrix, IntTextFormsFromFiles) {
  std::vector<std::string> Lines = FixtureLines("relations.txt");
  ASSERT_EQ(Lines.size(), 2u);
  for (const std::string& Text : Lines) {
    TIntSymMatrix M;
    M.Unserialize(Text);
    EXPECT_TRUE(M.CheckShape());
    // The text must come back byte for byte, so separators count as much as values.
    EXPECT_EQ(M.Serialize(), Text);
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SymMatrix, BadIntTextForms) {
  struct Case {
    const char* Text;
    const char* Keys;
    const char* Rows;
    bool ShapeReport;
  } Cases[] = {
      {"1|2|&5|&", "1,2,", "[5,]", true},         // two keys, one row: kept as read
      {"1|2|&5|&6|7|8|&", "1,2,", "[5,][6,7,8,]", true},
      {"1|&5|6|&", "1,", "[5,6,]", true},
      {"1|2|&", "1,2,", "", false},               // no row at all is well formed
      {"abc", "0,", "", false},                   // not a number: 0, quietly
      {"1|2|&5|&x|7|&", "1,2,", "[5,][0,7,]", false},
      {"&&&", "", "[][]", true},
      {"1|&&5|&", "1,", "[5,][]", true},          // an empty field shifts the rows read
  };
  for (const Case& C : Cases) {
    TIntSymMatrix M;
    // Gives the matrix old content, so that a key or row surviving Unserialize would show up in
    // the comparisons below.
    M.AddColumn(99, 1);
    // The return value is false exactly in the cases where a shape report is expected.
    EXPECT_EQ(M.Unserialize(C.Text), !C.ShapeReport) << C.Text;
    EXPECT_EQ(M.Keys.ToText(','), C.Keys) << C.Text;
    EXPECT_EQ(Rows(M), C.Rows) << C.Text;
    std::vector<std::string> R = TakeReports();
    if (C.ShapeReport)
      EXPECT_EQ(R, std::vector<std::string>{Shape("TIntSymMatrix.Unserialize")}) << C.Text;
    else
      EXPECT_TRUE(R.empty()) << C.Text;
    // A matrix read from bad text answers every lookup without reading past its rows.
    for (int32_t I = -1; I <= 3; ++I)
      for (int32_t J = -1; J <= 3; ++J) M.GetValue(I, J);
    // The lookups above include positions outside the matrix and so leave reports of their own.
    // They are dropped here; only the absence of a crash matters.
    TakeReports();
  }
}

TEST_F(SymMatrix, ListMatrixCells) {
  TIntListSymMatrix M;
  M.AddColumn(10);
  M.AddColumn(20);
  M.AddColumn(10);  // no duplicate test
  EXPECT_EQ(Cells(M), "[()][()()][()()()]");
  // The returned pointer leads to the matrix's own cell, so Add changes the matrix. Key 10 occurs
  // twice, and its first position is used: the 7 goes to row 1, cell 0, not to row 2.
  M.GetValueByKeys(20, 10)->Add(7);
  M.GetValue(1, 1)->Add(7);
  M.GetValue(1, 1)->Add(8);
  EXPECT_EQ(M.GetValue(0, 1)->ToText(','), "7,");
  EXPECT_EQ(Cells(M), "[()][(7,)(7,8,)][()()()]");
  EXPECT_EQ(M.GetValueByKeys(10, 30), nullptr);
  EXPECT_TRUE(M.CheckShape());
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SymMatrix, ListTextForm) {
  TIntListSymMatrix M;
  EXPECT_EQ(M.Serialize(), "");
  M.AddColumn(10);
  M.AddColumn(20);
  M.GetValue(1, 0)->Add(7);
  M.GetValue(1, 1)->Add(7);
  M.GetValue(1, 1)->Add(8);
  // The byte A7 ends the key list and each row, "&" ends a cell, and "|" ends a number. The
  // literal is split before the 7 because a hex escape would otherwise take that digit in as well.
  const std::string Text = "10|20|\xA7&\xA7" "7|&7|8|&\xA7";
  EXPECT_EQ(M.Serialize(), Text);
  TIntListSymMatrix N;
  N.Unserialize(Text);
  EXPECT_EQ(Cells(N), "[()][(7,)(7,8,)]");  // the empty cell stays an empty list
  EXPECT_EQ(N.Serialize(), Text);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SymMatrix, ListTextFormsFromFiles) {
  std::vector<std::string> Lines = FixtureLines("treaties.txt");
  ASSERT_EQ(Lines.size(), 3u);
  for (const std::string& Text : Lines) {
    TIntListSymMatrix M;
    M.Unserialize(Text);
    EXPECT_TRUE(M.CheckShape()) << Text;
    // The first comparison ties the output to the file's bytes; the second matrix below shows that
    // our own output can be read again.
    EXPECT_EQ(M.Serialize(), Text);
    TIntListSymMatrix N;
    N.Unserialize(M.Serialize());
    EXPECT_EQ(N.Serialize(), Text);
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SymMatrix, BadListTextForms) {
  struct Case {
    std::string Text;
    const char* Keys;
    const char* Cells;
    bool ShapeReport;
  } Cases[] = {
      {"10|20|\xA7&\xA7", "10,20,", "[()]", true},                // a row missing
      {"10|\xA7&&\xA7", "10,", "[()()]", true},                   // a cell too many
      {"10|\xA7\xA7", "10,", "[]", true},                         // a row of no cell
      {"10|\xA7" "7|x|8|&\xA7", "10,", "[(7,0,8,)]", false},     // not a number: 0
      {"10|\xA7" "7|&", "10,", "[(7,)]", false},                 // no closing separator
      {"\xA7", "", "", false},
  };
  for (const Case& C : Cases) {
    TIntListSymMatrix M;
    // Old content again: even the last case, a lone separator, must leave neither this key nor its
    // row behind.
    M.AddColumn(99);
    EXPECT_EQ(M.Unserialize(C.Text), !C.ShapeReport) << C.Text;
    EXPECT_EQ(M.Keys.ToText(','), C.Keys) << C.Text;
    EXPECT_EQ(Cells(M), C.Cells) << C.Text;
    std::vector<std::string> R = TakeReports();
    if (C.ShapeReport)
      EXPECT_EQ(R, std::vector<std::string>{Shape("TIntListSymMatrix.Unserialize")}) << C.Text;
    else
      EXPECT_TRUE(R.empty()) << C.Text;
    // Visits positions on both sides of the valid range, so that rows which are missing, too short
    // or too long are all asked for.
    for (int32_t I = -1; I <= 2; ++I)
      for (int32_t J = -1; J <= 2; ++J) M.GetValue(I, J);
    TakeReports();
  }
}

TEST_F(SymMatrix, AddColumnOnABadShapeReports) {
  TIntSymMatrix M;
  M.Unserialize("1|2|&5|&");
  // Drops the Error report of Unserialize. What remains to be seen is the Critical one, raised
  // because AddColumn finds two keys but only one row.
  TakeReports();
  M.AddColumn(3, 0);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{BadShape("TIntSymMatrix.AddColumn")});
  TIntListSymMatrix L;
  L.Unserialize("1|2|\xA7&\xA7");
  TakeReports();
  L.AddColumn(3);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{BadShape("TIntListSymMatrix.AddColumn")});
}
