/*
 * Exercises the string list and the owning object list through their public calls: splitting and
 * joining text, searching, sorting, name=value lines, object ownership and file input and output.
 * Expected results are mostly whole line vectors, so a misplaced or lost line shows up along with
 * a wrong one. Ownership is checked with a small object that adds to an external counter when
 * destroyed, and the tests compare that counter after each step that may free something. File
 * tests work in a folder of their own under the system's temporary directory and remove it at the
 * end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/UObjectList.h"
#include "platform/UStringList.h"

namespace {

std::vector<std::string> LinesOf(const TStringList& L) { return L.Lines(); }

// Counts its own destructions, to see what an owning list frees.
struct TCounted : TObject {
  explicit TCounted(int* C) : Count(C) {}
  ~TCounted() override { ++*Count; }
  // Borrowed from the test, so the counter must outlive the objects, including those a list frees
  // in its destructor.
  int* Count;
};

// The process id keeps simultaneous runs apart, and the tag separates tests within one run.
// Leftovers under the same name are removed first, so the folder starts empty.
std::filesystem::path MakeTempFolder(const std::string& Tag) {
  std::filesystem::path P = std::filesystem::temp_directory_path() /
                            ("qor_sl_" + Tag + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(P);
  std::filesystem::create_directories(P);
  return P;
}

}  // namespace

TEST(StringList, TextSplitsAtEveryLineBreakKind) {
  struct Case {
    std::string In;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two breaks
      {"x\r", {"x"}},
  };
  // A break ends a line and does not open another one: "a\r\n" is one line, while "a\r\n\r\n" is
  // "a" and an empty line. CR LF counts as one break, but LF CR as two.
  for (const Case& C : Cases) {
    TStringList L;
    L.SetText(C.In);
    EXPECT_EQ(LinesOf(L), C.Lines) << "input: " << C.In;
  }
}

TEST(StringList, TextPutsCrLfAfterEveryLine) {
  TStringList L;
  EXPECT_EQ(L.Text(), "");
  L.Add("a");
  L.Add("");
  L.Add("b");
  EXPECT_EQ(L.Text(), "a\r\n\r\nb\r\n");
  TStringList Back;
  Back.SetText(L.Text());
  EXPECT_EQ(LinesOf(Back), LinesOf(L));
}

// A nested record's lines move into the enclosing one behind their indentation, the text form
// comes in pieces that join to the whole, and moved-in texts are the texts given.
TEST(StringList, NestedLinesAndTextInPieces) {
  TStringList Inner, Outer;
  Inner.Add("{Unit}");
  Inner.Add(std::string(40, 'x'));  // beyond the short-text size
  Inner.Add("");
  Outer.Add("{Group}");
  // The lines are moved, not copied, which leaves Inner empty. An empty line gets its indentation
  // too and becomes two blanks.
  Outer.AddIndented(Inner, 2);
  EXPECT_EQ(Inner.Count(), 0);
  Inner.Add("7");  // the emptied list takes the next record
  Outer.AddIndented(Inner, 4);
  Outer.Add(std::string("{/Group}"));
  EXPECT_EQ(LinesOf(Outer), (std::vector<std::string>{"{Group}", "  {Unit}", "  " + std::string(40, 'x'), "  ",
                                                      "    7", "{/Group}"}));
  const std::string Whole = Outer.Text();
  // Limits 0 and 1 are smaller than any line, 9 is exactly "{Group}" with its CR LF, and 1000
  // exceeds the whole 84 bytes. Next carries the position from one call to the next, and Guard
  // ends the loop should a call fail to advance it.
  for (size_t Limit : {size_t{0}, size_t{1}, size_t{9}, size_t{1000}}) {
    std::string Joined, Piece;
    int32_t Next = 0;
    for (int Guard = 0; Next < Outer.Count() && Guard < 100; ++Guard) {
      Piece.clear();
      Outer.AppendText(Piece, Next, Limit);
      Joined += Piece;
    }
    EXPECT_EQ(Joined, Whole) << Limit;
  }
  // Into a sorted list the lines go to their places; an owning source frees its objects.
  int Freed = 0;
  TStringList Sorted, Owning;
  Sorted.SetSorted(true);
  Sorted.Add("b");
  Owning.SetOwnsObjects(true);
  Owning.AddObject("c", new TCounted(&Freed));
  Owning.AddObject("a", nullptr);
  // The lines arrive as "c", "a" but land around "b". The objects don't travel with them: the one
  // at "c" is freed, so Freed becomes 1 and index 2 holds null.
  Sorted.AddIndented(Owning, 0);
  EXPECT_EQ(LinesOf(Sorted), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Owning.Count(), 0);
  EXPECT_EQ(Freed, 1);
  EXPECT_EQ(Sorted.Objects(2), nullptr);
}

TEST(StringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
  TStringList L;
  L.Add("Alpha");
  L.Add("beta");
  L.Add("\xC9t\xE9");  // accented capitals fold too
  EXPECT_EQ(L.IndexOf("ALPHA"), 0);
  EXPECT_EQ(L.IndexOf("Beta"), 1);
  EXPECT_EQ(L.IndexOf("\xE9T\xC9"), 2);
  EXPECT_EQ(L.IndexOf("gamma"), -1);
  L.SetCaseSensitive(true);
  EXPECT_EQ(L.IndexOf("ALPHA"), -1);
  EXPECT_EQ(L.IndexOf("Alpha"), 0);
}

TEST(StringList, SortedListsKeepOrderAndHandleDuplicates) {
  TStringList L;
  L.SetSorted(true);
  // Add returns the place where the line landed. "Alpha" pushes "delta" to 1, then "charlie" takes
  // 1, and "bravo" takes 1 in turn, pushing "charlie" to 2.
  EXPECT_EQ(L.Add("delta"), 0);
  EXPECT_EQ(L.Add("Alpha"), 0);
  EXPECT_EQ(L.Add("charlie"), 1);
  EXPECT_EQ(L.Add("bravo"), 1);
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
  // Default: a duplicate (compared without case) is ignored and its index returned.
  EXPECT_EQ(L.Add("BRAVO"), 1);
  EXPECT_EQ(L.Count(), 4);
  int32_t I = -1;
  EXPECT_TRUE(L.Find("CHARLIE", I));
  EXPECT_EQ(I, 2);
  // On a miss, Find still sets the index to the insertion point: "c" is a prefix of "charlie" and
  // goes before it, while "zulu" goes past the end, at Count.
  EXPECT_FALSE(L.Find("c", I));
  EXPECT_EQ(I, 2);  // where "c" would go
  EXPECT_FALSE(L.Find("zulu", I));
  EXPECT_EQ(I, 4);

  L.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(L.Add("alpha"), EStringListError);
  EXPECT_EQ(L.Count(), 4);

  L.SetDuplicates(TDuplicates::dupAccept);
  L.AddObject("bravo", nullptr);
  EXPECT_EQ(L.Count(), 5);
  EXPECT_EQ(L.IndexOf("Bravo"), 1);  // the first of equal lines

  // Writing at a chosen position could break the order, so a sorted list refuses both calls even
  // where the text would fit.
  EXPECT_THROW(L.Insert(0, "x"), EStringListError);
  EXPECT_THROW(L.SetStrings(0, "x"), EStringListError);
}

TEST(StringList, SortIsCaseInsensitiveAndStable) {
  TStringList L;
  for (const char* S : {"b", "B", "a", "_x", "A", "10", "9"}) L.Add(S);
  // Digits compare as characters, which puts "10" before "9". Equal letters keep the order in
  // which they were added, hence "a", "A" and "b", "B".
  L.Sort();
  // Letters compared upper-cased, so "_" (after "Z") sorts after the letters.
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"10", "9", "a", "A", "b", "B", "_x"}));
}

TEST(StringList, NamesAndValues) {
  TStringList L;
  L.SetText("Key=1\r\nOther = x\r\nplain\r\nkey=2\r\nEmpty=\r\n");
  EXPECT_EQ(L.Names(0), "Key");
  // Blanks around "=" belong to the name and the value, so the lookup needs "Other " with its
  // blank. A line without "=" has an empty name and cannot be found by name.
  EXPECT_EQ(L.Names(1), "Other ");
  EXPECT_EQ(L.Names(2), "");
  EXPECT_EQ(L.ValueFromIndex(1), " x");
  EXPECT_EQ(L.IndexOfName("KEY"), 0);
  EXPECT_EQ(L.Values("key"), "1");
  EXPECT_EQ(L.Values("plain"), "");
  EXPECT_EQ(L.IndexOfName("plain"), -1);
  EXPECT_EQ(L.IndexOfName("Empty"), 4);
  // The first line whose name matches is rewritten whole, so it also takes on the spelling of the
  // name passed in.
  L.SetValues("KEY", "9");
  EXPECT_EQ(L[0], "KEY=9");
  L.SetValues("New", "v");
  EXPECT_EQ(L[L.Count() - 1], "New=v");
  // Setting an empty value removes the name, whereas "Empty=" read in as text is still found.
  L.SetValues("Other ", "");
  EXPECT_EQ(L.IndexOfName("Other "), -1);
}

TEST(StringList, BadIndexThrows) {
  TStringList L;
  L.Add("a");
  EXPECT_THROW(L.Strings(1), EStringListError);
  EXPECT_THROW(L.Strings(-1), EStringListError);
  EXPECT_THROW(L.Delete(1), EStringListError);
  EXPECT_THROW(L.Objects(5), EStringListError);
  EXPECT_THROW(L.Insert(2, "x"), EStringListError);
  // An index equal to Count is valid for Insert and appends; one past it throws.
  L.Insert(1, "b");
  EXPECT_EQ(L[1], "b");
}

TEST(StringList, OwnedObjectsAreFreedOnceOnDeleteClearAndDestruction) {
  int Freed = 0;
  {
    TStringList L;
    L.SetOwnsObjects(true);
    L.AddObject("a", new TCounted(&Freed));
    L.AddObject("b", new TCounted(&Freed));
    L.AddObject("c", new TCounted(&Freed));
    L.AddObject("d", nullptr);
    L.Delete(0);
    EXPECT_EQ(Freed, 1);
    // Extracting takes the object out but leaves line "b" in place, so the following Delete(0)
    // removes that line and frees nothing. The caller then owns Kept.
    TObject* Kept = L.ExtractObject(0);
    L.Delete(0);
    EXPECT_EQ(Freed, 1);  // extracted: not freed by the list
    delete Kept;
    EXPECT_EQ(Freed, 2);
  }
  EXPECT_EQ(Freed, 3);  // "c" freed with the list
  {
    TStringList L;  // not owning: the caller frees
    // Declared after L, so it is destroyed before the list; L is cleared by then and holds no
    // pointer to it.
    auto Obj = std::make_unique<TCounted>(&Freed);
    L.AddObject("x", Obj.get());
    L.Clear();
    EXPECT_EQ(Freed, 3);
  }
  EXPECT_EQ(Freed, 4);
}

TEST(StringList, LoadAndSaveKeepBytes) {
  std::filesystem::path Dir = MakeTempFolder("io");
  std::string Bytes = "\xE9t\xE9\r\nx\ty\r\n\r\nlast";
  {
    // The inner scope closes the stream, so the bytes are on file before the list loads them.
    std::ofstream F(Dir / "In.txt", std::ios::binary);
    F << Bytes;
  }
  TStringList L;
  ASSERT_TRUE(L.LoadFromFile((Dir / "in.TXT").string()));  // case-insensitive name
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"\xE9t\xE9", "x\ty", "", "last"}));
  ASSERT_TRUE(L.SaveToFile((Dir / "Out.txt").string()));
  std::ifstream F(Dir / "Out.txt", std::ios::binary);
  std::string Got((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  // Saving ends the last line with CR LF even though the input had none there.
  EXPECT_EQ(Got, Bytes + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(Dir / "Out.txt.~tmp"));

  TStringList Keep;
  Keep.Add("kept");
  // A failed load leaves the existing lines untouched.
  EXPECT_FALSE(Keep.LoadFromFile((Dir / "missing.txt").string()));
  EXPECT_FALSE(Keep.LoadFromFile(Dir.string()));  // a folder
  EXPECT_EQ(Keep.Count(), 1);
  EXPECT_FALSE(Keep.SaveToFile((Dir / "no" / "such" / "f.txt").string()));
  std::filesystem::remove_all(Dir);
}

TEST(StringList, CustomSortAndAssign) {
  TStringList L;
  for (const char* S : {"3", "10", "2"}) L.Add(S);
  // The comparison gets the list and two indices, not texts. Comparing as numbers puts "10" last,
  // where a text sort would put it first.
  L.CustomSort([](const TStringList& Lst, int32_t A, int32_t B) -> int32_t {
    return std::stoi(Lst[A]) - std::stoi(Lst[B]);
  });
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"2", "3", "10"}));
  TStringList C;
  C.Add("old");
  C.Assign(L);
  EXPECT_EQ(LinesOf(C), LinesOf(L));
}

TEST(ObjectList, OwnsAndSorts) {
  int Freed = 0;
  {
    TObjectList<TCounted> L;
    EXPECT_EQ(L.Add(std::make_unique<TCounted>(&Freed)), 0);
    EXPECT_EQ(L.Add(new TCounted(&Freed)), 1);
    EXPECT_EQ(L.Add(std::make_unique<TCounted>(&Freed)), 2);
    TCounted* Second = L.Get(1);
    EXPECT_EQ(L.IndexOf(Second), 1);
    // Extract hands ownership to Out and closes the gap, leaving two objects. Delete(0) frees the
    // first; at the end of the block Out frees the second and the list the third, which makes 3.
    std::unique_ptr<TCounted> Out = L.Extract(1);
    EXPECT_EQ(Out.get(), Second);
    EXPECT_EQ(L.Count(), 2);
    L.Delete(0);
    EXPECT_EQ(Freed, 1);
    EXPECT_THROW(L.Get(1), EListError);
    EXPECT_THROW(L.Get(-1), EListError);
  }
  EXPECT_EQ(Freed, 3);

  struct TV {
    int K, Tag;
  };
  TObjectList<TV> L;
  for (auto [K, T] : {std::pair{3, 0}, {1, 1}, {3, 2}, {2, 3}}) L.Add(new TV{K, T});
  L.Sort([](const TV* A, const TV* B) { return A->K - B->K; });
  std::vector<int> Tags;
  for (auto& P : L) Tags.push_back(P->Tag);
  // The keys sort to 1, 2, 3, 3, and the two 3s keep their order of adding, tags 0 then 2.
  EXPECT_EQ(Tags, (std::vector<int>{1, 3, 0, 2}));  // stable for equal keys
}
