// Line views of a text and the record walker on them: they must split and cut exactly as the
// string list and the file parser's record readers do, whatever the text holds (the game file
// is read through them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UFileParser.h"
#include "core/ZuProcUtils.h"
#include "platform/UBigBuffer.h"
#include "platform/ULineSpan.h"
#include "platform/UStringList.h"

namespace {

std::vector<std::string> Of(const TStringList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.Count(); ++I) R.push_back(L[I]);
  return R;
}

std::vector<std::string> Of(TLineSpan S) {
  std::vector<std::string> R;
  for (std::string_view V : S) R.emplace_back(V);
  return R;
}

TStringList SpanLines(const std::vector<std::string>& Lines) {
  TStringList L;
  for (const std::string& S : Lines) L.Add(S);
  return L;
}

// Texts of every kind of line break, at every place of the 16-byte steps the splitter takes.
std::vector<std::string> SplitCases() {
  std::vector<std::string> R = {"",         "\n",       "\r",        "\r\n",       "\n\r",
                                "a",        "a\n",      "a\r",       "a\r\n",      "a\r\r\n",
                                "a\n\nb",   "a\r\rb",   "\r\n\r\n",  "a\r\nb\rc\nd", "\n\n\n",
                                "x\r",      "\r\nx",    "  {Unit}  \r\n  1\r\n", std::string(1, '\0') + "\n\0z"};
  // Every break pattern over lines of every length up to 40 around the steps.
  const char* Breaks[] = {"\n", "\r", "\r\n", "\n\r"};
  for (int32_t Len = 0; Len < 40; ++Len)
    for (const char* B : Breaks) {
      std::string T;
      for (int32_t K = 0; K < 5; ++K) T += std::string(static_cast<size_t>(Len + K), static_cast<char>('a' + K)) + B;
      R.push_back(T);
      R.push_back(T.substr(0, T.size() - 1));
    }
  // A pseudo-random mix of letters, CRs and LFs (fixed seed).
  uint32_t Seed = 12345;
  for (int32_t N = 0; N < 50; ++N) {
    std::string T;
    for (int32_t I = 0; I < 300; ++I) {
      Seed = Seed * 1103515245u + 12345u;
      const uint32_t V = (Seed >> 16) % 10;
      T += V == 0 ? '\r' : (V == 1 ? '\n' : static_cast<char>('a' + V));
    }
    R.push_back(T);
  }
  return R;
}

}  // namespace

TEST(LineViews, SplitAsTheStringListSplits) {
  for (const std::string& T : SplitCases()) {
    SCOPED_TRACE(::testing::PrintToString(T));
    TStringList L;
    L.SetText(T);
    TLineViews V;
    V.SplitText(T);
    EXPECT_EQ(Of(V.Span()), Of(L));
    // Splitting again replaces the views.
    V.SplitText("x\r\ny");
    EXPECT_EQ(Of(V.Span()), (std::vector<std::string>{"x", "y"}));
  }
}

TEST(LineViews, ViewsOfAListAndSpans) {
  TStringList L = SpanLines({"a", "b", "c", "d"});
  TLineViews V(L);
  const TLineSpan S = V.Span();
  ASSERT_EQ(S.Count(), 4);
  EXPECT_EQ(Of(S.Sub(1, 2)), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Of(S.First(1)), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(S.Sub(4, 0).Empty());
  // Out of range, as a string list answers.
  for (int32_t Bad : {-1, 4}) {
    std::string ListMsg, SpanMsg;
    try {
      (void)L[Bad];
    } catch (const EStringListError& E) {
      ListMsg = E.what();
    }
    try {
      (void)S[Bad];
    } catch (const EStringListError& E) {
      SpanMsg = E.what();
    }
    EXPECT_FALSE(SpanMsg.empty());
    EXPECT_EQ(SpanMsg, ListMsg);
  }
  TStringList Back;
  Back.Add("old");
  CopyLines(S.Sub(2, 2), Back);
  EXPECT_EQ(Of(Back), (std::vector<std::string>{"c", "d"}));
}

// Edge texts, and runs of blanks and control bytes of every length up to a few words before
// and after a byte on either side of 32 (and of 127 and 128: a word's high bits), each at every
// place of the run.
TEST(LineViews, TrimmingAsTrim) {
  for (const std::string& S : {std::string(), std::string("  "), std::string("\t a \x01"), std::string("a"),
                               std::string("\x1f\x20x y\r"), std::string("\x7f"), std::string("\xa0z\xa0")})
    EXPECT_EQ(std::string(TrimView(S)), Trim(S)) << ::testing::PrintToString(S);
  const char Blanks[] = {' ', '\t', '\0', '\x1f', '\x20', '\r'};
  const char Texts[] = {'!', 'a', '\x7f', '\x80', '\xa0', '\xff', '\x21', '{'};
  for (size_t N = 0; N <= 20; ++N)
    for (size_t At = 0; At <= N; ++At)
      for (const char T : Texts)
        for (const char Blank : Blanks) {
          std::string S(N, ' ');
          for (size_t I = 0; I < N; I += 3) S[I] = Blank;
          S.insert(S.begin() + static_cast<std::ptrdiff_t>(At), T);
          ASSERT_EQ(std::string(TrimView(S)), Trim(S)) << ::testing::PrintToString(S);
          // Cut out of a longer text of blanks: nothing outside the view is taken.
          const std::string Around = "  " + S + std::string(9, ' ');
          ASSERT_EQ(std::string(TrimView(std::string_view(Around).substr(2, S.size()))), Trim(S));
        }
}

// The walker cuts the blocks the file parser's record readers copy: the same answers, the
// same lines and the same line counter, for whole, cut and damaged records.
TEST(LineViews, BlocksAsTheRecordReadersCutThem) {
  const std::vector<std::vector<std::string>> Lists = {
      {},
      {"{Unit}", "1", "{/Unit}"},
      {"  {unit}  ", "  1", "  {/UNIT}x", "{Unit}", "2", "{/Unit}"},
      {"{Unit}", "1", "2"},                                      // no end tag
      {"{Unit}", "{Unit}", "1", "{/Unit}"},                      // a start inside
      {"x", "{/Unit}", "{Unit}", "{/Unit}", "{Unit}"},           // an end before any start
      {"\x01{Unit}", "\t{/Unit}\r", " { Unit}", "{/Unit}"},      // control characters trimmed
      {"{Unit}{/Unit}", "{/Unit}", "{Unit}", "{/Unit}"},         // a start line is no end line
      {"{Units}", "{/Units}", "{Unit", "{/Unit}"},               // prefixes
      {"{/Unit}", "{Unit}", "{Group}", "{/Group}", "{/Unit}", "", "{Unit}", " ", "{/Unit}", "{Unit}"},
  };
  const std::pair<const char*, const char*> Tags[] = {
      {"{Unit}", "{/Unit}"}, {"{unit}", "{/unit}"}, {"{Group}", "{/Group}"}, {"", "{/Unit}"},
      {"{Unit}", ""}, {"{Unit}", "{Unit}"}, {"{", "{/"}};
  for (size_t K = 0; K < Lists.size(); ++K)
    for (const auto& [Start, End] : Tags) {
      SCOPED_TRACE("list " + std::to_string(K) + " tags " + Start + " " + End);
      const TStringList L = SpanLines(Lists[K]);
      const TLineViews V(L);
      // Every starting line, from before the list to beyond it.
      for (int32_t From = -1; From <= L.Count() + 1; ++From) {
        int32_t A = From, B = From;
        TStringList Dest;
        TLineSpan Span;
        std::vector<std::string> Walked, Copied;
        for (int32_t Step = 0; Step < 20; ++Step) {
          const bool RA = TFileParser::ReadNextRecord(L, Start, End, A, &Dest, false);
          const bool RB = ReadNextBlock(V.Span(), Start, End, B, Span);
          ASSERT_EQ(RB, RA) << "from " << From << " step " << Step;
          ASSERT_EQ(B, A);
          ASSERT_EQ(Of(Span), Of(Dest));
          if (!RA) break;
          ++A;
          ++B;
        }
      }
      for (int32_t Index = -1; Index < 5; ++Index) {
        TStringList Dest;
        TLineSpan Span;
        EXPECT_EQ(ReadBlock(V.Span(), Start, End, Index, Span),
                  TFileParser::ReadRecord(L, Start, End, Index, &Dest, false))
            << Index;
        EXPECT_EQ(Of(Span), Of(Dest)) << Index;
      }
    }
}

TEST(BigBuffer, SmallAndLargeRoom) {
  Plat::TBigBuffer B;
  EXPECT_EQ(B.Data(), nullptr);
  for (size_t Size : {size_t(1), size_t(100), size_t(5) << 20, size_t(3) << 20, size_t(9) << 20}) {
    B.Allocate(Size);
    ASSERT_NE(B.Data(), nullptr);
    ASSERT_GE(B.Capacity(), Size);
    B.Data()[0] = 'a';
    B.Data()[Size - 1] = 'z';
    EXPECT_EQ(B.Data()[Size - 1], 'z');
  }
  Plat::TBigBuffer Moved(std::move(B));
  EXPECT_EQ(B.Data(), nullptr);
  EXPECT_GE(Moved.Capacity(), size_t(9) << 20);
  Moved.Release();
  EXPECT_EQ(Moved.Capacity(), 0u);
}

// Grown room keeps the bytes asked for, from the allocator's room into mapped room and on,
// and room that is large enough already is left as it is.
TEST(BigBuffer, GrowKeepsWhatItHeld) {
  Plat::TBigBuffer B;
  size_t Held = 0;
  for (size_t Size : {size_t(10), size_t(1000), size_t(3) << 20, size_t(5) << 20, size_t(17) << 20}) {
    const char* const Was = B.Data();
    const size_t Before = B.Capacity();
    B.Grow(Size, Held);
    ASSERT_GE(B.Capacity(), Size);
    if (Size <= Before) {
      EXPECT_EQ(B.Data(), Was);
    }
    for (size_t I = 0; I < Held; ++I)
      ASSERT_EQ(B.Data()[I], static_cast<char>(I * 7 + 1)) << "byte " << I << " of " << Held << ", grown to " << Size;
    for (size_t I = Held; I < Size; ++I) B.Data()[I] = static_cast<char>(I * 7 + 1);
    Held = Size;
  }
  // Fewer bytes kept than held: the rest is not asked for.
  B.Grow(B.Capacity() + 1, 5);
  for (size_t I = 0; I < 5; ++I) EXPECT_EQ(B.Data()[I], static_cast<char>(I * 7 + 1));
}
