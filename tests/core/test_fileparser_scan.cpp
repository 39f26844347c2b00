// The line search under the reader: every kind the processor has (plain, SSE2, AVX2) against
// a plain splitter, on texts cut at every break kind around the 16-, 32- and 64-byte edges the
// kinds read at a time, fed whole and in pieces of any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/ULineScan.h"
#include "platform/ULineSpan.h"

namespace {

using LineScan::TKind;

struct TSplit {
  std::vector<std::string> Lines;
  std::vector<size_t> Marked;  // the lines holding '$'
  bool operator==(const TSplit& O) const { return Lines == O.Lines && Marked == O.Marked; }
};

// A line ends at CR LF, LF or a lone CR; a break at the very end opens no further line.
TSplit PlainSplit(const std::string& T) {
  TSplit R;
  size_t P = 0;
  while (P < T.size()) {
    size_t E = P;
    while (E < T.size() && T[E] != '\r' && T[E] != '\n') ++E;
    if (T.substr(P, E - P).find('$') != std::string::npos) R.Marked.push_back(R.Lines.size());
    R.Lines.push_back(T.substr(P, E - P));
    if (E < T.size() && T[E] == '\r' && E + 1 < T.size() && T[E + 1] == '\n') ++E;
    P = E + 1;
  }
  return R;
}

// The text's lines as the search gives them; Pieces > 0 feeds the text in that many steps of
// random sizes.
TSplit Scan(TKind Kind, const std::string& T, int Pieces, std::mt19937& Rng) {
  LineScan::TPlaces Ends, Marked;
  std::vector<size_t> Seen;
  LineScan::TTextScan S(Kind, 0, true, '$', Ends, Marked);
  auto Chunk = [&] {
    for (size_t K = Seen.size(); K < Marked.Size(); ++K) Seen.push_back(static_cast<size_t>(Marked[K]));
  };
  uint64_t Avail = 0;
  for (int K = 0; K < Pieces && Avail < T.size(); ++K) {
    Avail = std::min<uint64_t>(T.size(), Avail + Rng() % 200);
    S.Feed(T.data(), Avail, Chunk);
  }
  S.Finish(T.data(), T.size(), Chunk);
  TSplit R;
  uint64_t B = 0;
  for (size_t I = 0; I < Ends.Size(); ++I) {
    R.Lines.push_back(T.substr(B, Ends[I] - B));
    B = LineScan::StartAfter(T.data(), Ends[I], T.size());
  }
  R.Marked = Seen;
  return R;
}

std::vector<TKind> Kinds() {
  std::vector<TKind> K;
  for (TKind Kind : {TKind::Plain, TKind::Sse2, TKind::Avx2})
    if (LineScan::Available(Kind)) K.push_back(Kind);
  return K;
}

std::vector<std::string> EdgeTexts() {
  std::vector<std::string> T = {"", "\r", "\n", "\r\n", "\n\r", "a", "$", "a\r\n", "$\r\n$",
                                "\r\r\n\n\r", std::string(64, '\n'), std::string(64, '\r'),
                                std::string(200, '$'), std::string(130, 'x') + "$"};
  // A CR LF pair cut by each edge of 16, 32 and 64 bytes; a marked line ending just before,
  // at and after it; a marked line running across it.
  for (size_t Edge : {16u, 32u, 48u, 64u, 96u, 128u, 192u}) {
    for (int Shift = -2; Shift <= 1; ++Shift) {
      const size_t At = static_cast<size_t>(static_cast<int>(Edge) + Shift);
      std::string S(At, 'x');
      S[At / 3] = '$';
      T.push_back(S + "\r\n" + S + "$\r\nz");
      T.push_back(S + "\r" + "\n\r" + S);
      T.push_back("$" + S + "\n" + S.substr(1) + "\r\n");
      std::string Across(Edge * 2, 'y');
      Across[Edge - 1] = '$';
      T.push_back(Across.substr(0, At) + "\r\n" + Across);
    }
  }
  // Every break in a block (the places written past the first few).
  std::string Dense;
  for (int K = 0; K < 300; ++K) Dense += (K % 3 == 0) ? "\r\n" : (K % 3 == 1) ? "$\n" : "\r";
  T.push_back(Dense);
  return T;
}

}  // namespace

TEST(FileParserScan, EveryKindSplitsEdgeTextsAsAPlainSplitter) {
  std::mt19937 Rng(7);
  ASSERT_TRUE(LineScan::Available(LineScan::Best()));
  for (TKind Kind : Kinds()) {
    for (const std::string& T : EdgeTexts()) {
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(Kind)) + ", text of " +
                   std::to_string(T.size()) + " bytes");
      const TSplit Want = PlainSplit(T);
      EXPECT_EQ(Scan(Kind, T, 0, Rng), Want);
      EXPECT_EQ(Scan(Kind, T, 50, Rng), Want);
    }
  }
}

TEST(FileParserScan, RandomTextsFedInPiecesSplitAlike) {
  std::mt19937 Rng(2024);
  const char Alphabet[] = {'a', 'b', '$', '\r', '\n', ' ', '=', '\0'};
  for (int Round = 0; Round < 400; ++Round) {
    std::string T(Rng() % 700, ' ');
    // Some texts are mostly breaks, some mostly text.
    const unsigned Breaks = 1 + Rng() % 6;
    for (char& C : T) C = Rng() % 8 < Breaks ? Alphabet[3 + Rng() % 2] : Alphabet[Rng() % 8];
    const TSplit Want = PlainSplit(T);
    for (TKind Kind : Kinds()) {
      SCOPED_TRACE("round " + std::to_string(Round) + ", kind " + std::to_string(static_cast<int>(Kind)));
      ASSERT_EQ(Scan(Kind, T, static_cast<int>(Rng() % 8), Rng), Want);
    }
  }
}

TEST(FileParserScan, PlacesGrowFromNothing) {
  // Arrays that start without room grow as the lines come, a block's worth at a time too.
  const std::string T = std::string(5000, '\n') + std::string(3000, '$') + "\r" + std::string(700, '\r');
  for (TKind Kind : Kinds()) {
    LineScan::TPlaces Ends, Marked;
    LineScan::ScanText(Kind, T.data(), 0, T.size(), true, '$', Ends, Marked, [] {});
    ASSERT_EQ(Ends.Size(), 5000u + 1u + 700u);
    ASSERT_EQ(Marked.Size(), 1u);
    EXPECT_EQ(Marked[0], 5000u);
    EXPECT_EQ(Ends[5000], 8000u);
  }
}

// The views of a whole text, split by every kind, are the lines the views' own splitter finds:
// edge texts, and random texts long enough to cross the scan's pieces of a few kilobytes,
// dense with breaks of every kind.
TEST(FileParserScan, TextSplitIntoViewsAsTheViewsSplitIt) {
  std::vector<std::string> Texts = {"", "a", "\r", "\n", "\r\n", "\n\r", "\r\r\n", "a\r", "a\r\n", "a\nb",
                                    "a\rb\r\nc\n", "\r\n\r\n\r", std::string(64, 'x') + "\r\n",
                                    std::string(63, 'x') + "\r\n", std::string(64, 'x') + "\r" + "\n" + "y"};
  std::mt19937 Rng(2024);
  const char Bytes[] = {'a', 'b', ' ', '\r', '\n', '\t', '\0', '{', '\xe9'};
  for (size_t Size : {size_t{1}, size_t{65}, size_t{1000}, size_t{70000}, size_t{200000}}) {
    std::string T(Size, 'a');
    for (char& C : T) C = Bytes[Rng() % sizeof Bytes];
    Texts.push_back(T);
  }
  {
    // Breaks on every edge of the pieces, a CR LF cut by one.
    std::string T(3 * 65536 + 7, 'z');
    for (size_t P = 63; P < T.size(); P += 64) T[P] = (P / 64) % 3 == 0 ? '\r' : '\n';
    for (size_t P = 65535; P + 1 < T.size(); P += 65536) T[P] = '\r', T[P + 1] = '\n';
    Texts.push_back(T);
  }
  for (const std::string& T : Texts)
    for (TKind Kind : {TKind::Plain, TKind::Sse2, TKind::Avx2}) {
      if (!LineScan::Available(Kind)) continue;
      TLineViews Want, Got;
      Want.SplitText(T);
      Got.Resize(3);  // views left from an earlier text are replaced
      LineScan::SplitText(Kind, T, Got);
      ASSERT_EQ(Got.Count(), Want.Count()) << "text of " << T.size() << " bytes, kind " << static_cast<int>(Kind);
      for (int32_t I = 0; I < Want.Count(); ++I) {
        ASSERT_EQ(Got.Data()[I].data(), Want.Data()[I].data()) << "line " << I << " of " << T.size() << " bytes";
        ASSERT_EQ(Got.Data()[I].size(), Want.Data()[I].size()) << "line " << I << " of " << T.size() << " bytes";
      }
    }
}


// Texts of lines far shorter than the split's first room for views assumes (empty lines, one
// byte lines, "{" lines), so that the room grows, once or many times and within a piece or
// across pieces, keeping the views set before: the split gives the views' own split. A split
// into views that held more lines before replaces them.
TEST(FileParserScan, TextsOfShortLinesGrowTheViewsAsTheViewsSplitThem) {
  std::vector<std::string> Texts;
  for (size_t N : {size_t{1}, size_t{7}, size_t{100}, size_t{5000}, size_t{70000}, size_t{300000}})
    for (const char* Line : {"\n", "\r\n", "{\r", "a\n{\n\n", "\r\r\n"}) {
      std::string T;
      for (size_t I = 0; I < N; ++I) T += Line;
      Texts.push_back(T);
      Texts.push_back(T + "{");
    }
  for (const std::string& T : Texts)
    for (TKind Kind : Kinds()) {
      SCOPED_TRACE("text of " + std::to_string(T.size()) + " bytes, kind " + std::to_string(static_cast<int>(Kind)));
      TLineViews Plain, Split;
      Plain.SplitText(T);
      const std::string Longer(4 * T.size() + 200, '\n');
      LineScan::SplitText(Kind, Longer, Split);
      LineScan::SplitText(Kind, T, Split);
      ASSERT_EQ(Split.Count(), Plain.Count());
      for (int32_t I = 0; I < Plain.Count(); ++I) {
        const std::string_view Want = Plain.Data()[I];
        ASSERT_EQ(Split.Data()[I].data(), Want.data()) << "line " << I;
        ASSERT_EQ(Split.Data()[I].size(), Want.size()) << "line " << I;
      }
    }
}

// The test of a short line for one byte, against a plain search: every length up to a few
// words (each branch: under four bytes, the two halves, whole words and the overlapping last
// one), the byte alone at every place, and random lines of bytes that differ from it in one
// bit (0x80 too: a word's high bits) or hold it at random. Each line is cut out of a larger
// buffer whose bytes around it are the byte searched for, so a read outside the line shows.
TEST(FileParserScan, ALineHoldsAByteAsAPlainSearchFindsIt) {
  std::mt19937 Rng(77);
  for (const char C : {'{', '\0', '\xfb', ' '}) {
    const std::vector<char> Near = {static_cast<char>(C ^ 1), static_cast<char>(C ^ 0x80), static_cast<char>(C ^ 0x40),
                                    static_cast<char>(C - 1), static_cast<char>(C + 1), ' ', '0'};
    for (size_t N = 0; N <= 40; ++N) {
      std::string Buffer(N + 16, C);
      char* const Line = Buffer.data() + 8;
      auto Check = [&] {
        const std::string_view S(Line, N);
        EXPECT_EQ(LineScan::HoldsByte(S, C), S.find(C) != std::string_view::npos)
            << "byte " << int(static_cast<unsigned char>(C)) << ", line \"" << std::string(S) << "\"";
      };
      for (size_t I = 0; I < N; ++I) Line[I] = Near[I % Near.size()];
      Check();
      for (size_t At = 0; At < N; ++At) {
        const char Was = Line[At];
        Line[At] = C;
        Check();
        Line[At] = Was;
      }
      for (int32_t R = 0; R < 50; ++R) {
        for (size_t I = 0; I < N; ++I) Line[I] = Rng() % 8 == 0 ? C : Near[Rng() % Near.size()];
        Check();
      }
    }
  }
}

// The ends of a text's lines held in four bytes each give back every end as it was added, one
// by one and walked from any line: on random rising ends added in batches of random sizes,
// under 4 GiB and with the high word rising by one and by several within a batch, at its first
// end, from one batch to the next, and at a batch's last end.
TEST(FileParserScan, LineEndsHeldInFourBytesGiveBackEveryEnd) {
  std::mt19937_64 Rng(41);
  const uint64_t G = uint64_t{1} << 32;
  for (int32_t Round = 0; Round < 200; ++Round) {
    std::vector<uint64_t> Plain;
    LineScan::TLineEnds Ends;
    uint64_t End = Rng() % 100;
    const int32_t Batches = 1 + static_cast<int32_t>(Rng() % 8);
    for (int32_t B = 0; B < Batches; ++B) {
      std::vector<uint64_t> Batch(Rng() % 12);
      for (uint64_t& E : Batch) {
        // Mostly short lines; now and then a step over one or several 4 GiB edges, or to just
        // below or onto one (every fourth round none: all its ends under 4 GiB).
        switch (Round % 4 == 0 ? 0 : Rng() % 8) {
          case 1: End += G; break;
          case 2: End += G * (2 + Rng() % 3); break;
          case 3: End = (End / G + 1) * G - 1; break;
          case 4: End = (End / G + 1) * G; break;
          default: End += 1 + Rng() % 90; break;
        }
        E = End;
      }
      Plain.insert(Plain.end(), Batch.begin(), Batch.end());
      Ends.Append(Batch.data(), Batch.size());
    }
    ASSERT_EQ(Ends.Size(), Plain.size());
    for (size_t I = 0; I < Plain.size(); ++I) ASSERT_EQ(Ends[I], Plain[I]) << "round " << Round << ", line " << I;
    for (size_t First = 0; First <= Plain.size(); ++First)
      for (size_t N = 0; First + N <= Plain.size(); ++N) {
        std::vector<uint64_t> Walked;
        Ends.Walk(First, N, [&](uint64_t E) { Walked.push_back(E); });
        ASSERT_EQ(Walked, std::vector<uint64_t>(Plain.begin() + First, Plain.begin() + First + N))
            << "round " << Round << ", lines " << First << " to " << First + N;
      }
  }
}
