// The game file's split that drops the records' indentation while it splits: each line as the
// plain split gives it, less two leading blanks, the marked lines exactly those a record finder
// must look at, and the indentation put back as the text holds it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/ULineSpan.h"

namespace {

// The lines with the plain split, the unindented split and its marks, by their definitions.
void ExpectSplitAlike(const std::string& T) {
  SCOPED_TRACE(::testing::PrintToString(T));
  TLineViews Plain;
  Plain.SplitText(T);
  TLineViews Cut;
  std::vector<int32_t> Marks = {99};  // emptied first
  Cut.SplitUnindented(T, Marks);
  ASSERT_EQ(Cut.Count(), Plain.Count());
  std::vector<int32_t> Expected;
  for (int32_t I = 0; I < Plain.Count(); ++I) {
    const std::string_view L = Plain.Span()[I];
    const bool Indented = L.size() >= 2 && L[0] == ' ' && L[1] == ' ';
    EXPECT_EQ(Cut.Span()[I], Indented ? L.substr(2) : L) << I;
    // Its own text: a view into T, not a copy.
    EXPECT_EQ(Cut.Span()[I].data(), L.data() + (Indented ? 2 : 0)) << I;
    size_t B = 0;
    while (B < L.size() && static_cast<unsigned char>(L[B]) <= ' ') ++B;
    const bool Blank = L.find_first_not_of(" \t") == std::string_view::npos;
    if ((B < L.size() && L[B] == '{') || Blank) Expected.push_back(I);
  }
  EXPECT_EQ(Marks, Expected);
  for (int32_t I = 0; I < Cut.Count(); ++I) {
    Cut.RestoreIndent(I);
    EXPECT_EQ(Cut.Span()[I], Plain.Span()[I]) << I;
  }
  // A line that kept its text stays as it is.
  for (int32_t I = 0; I < Plain.Count(); ++I) {
    Plain.RestoreIndent(I);
    Cut.RestoreIndent(I);
    EXPECT_EQ(Cut.Span()[I], Plain.Span()[I]) << I;
  }
}

}  // namespace

TEST(LineSplit, UnindentedAsThePlainSplitLessTwoBlanks) {
  const std::vector<std::string> Cases = {
      "",
      "\n",
      "  ",
      " ",
      "\t",
      "  \t",
      "  {Unit}",
      "   {Unit}\r\n",
      "\t{Unit}\r\n  \t{SubUnit}\r\n",
      " \x01{Faction}\n",
      "  \x01 x\r",
      "{Gamesim}\r\n  1\r\n    {/Group}\r\n\r\n  \r\n\t\t\r\n  x{\r\n",
      "  a\r\r\n  b\n\r  c",
      "  \r\n  \r\n",
      std::string("  \0{", 4) + "\n  " + std::string(1, '\0'),
      "    {Group}\r\n      1\r\n      {Unit}\r\n        {SubUnit}\r\n        {/SubUnit}\r\n      {/Unit}\r\n    {/Group}",
  };
  for (const std::string& T : Cases) ExpectSplitAlike(T);
  // Every break after every indentation of up to 20 blanks and tabs, across the 16-byte steps
  // the splitter takes.
  const char* Breaks[] = {"\n", "\r", "\r\n"};
  for (int32_t Len = 0; Len < 20; ++Len)
    for (const char* B : Breaks) {
      std::string T;
      for (int32_t K = 0; K < 6; ++K) {
        std::string Indent(static_cast<size_t>(Len + K % 3), ' ');
        if (K == 4 && !Indent.empty()) Indent[0] = '\t';
        T += Indent + (K % 2 == 0 ? "{Tag}" : "v") + B;
      }
      ExpectSplitAlike(T);
      ExpectSplitAlike(T.substr(0, T.size() - 1));
    }
  // A pseudo-random mix of blanks, tabs, braces, letters and breaks (fixed seed).
  uint32_t Seed = 4711;
  for (int32_t N = 0; N < 60; ++N) {
    std::string T;
    for (int32_t I = 0; I < 200; ++I) {
      Seed = Seed * 1103515245u + 12345u;
      const char Pick[] = {' ', ' ', ' ', '\t', '{', 'a', '\r', '\n', '\x01', ' '};
      T += Pick[(Seed >> 16) % 10];
    }
    ExpectSplitAlike(T);
  }
}
