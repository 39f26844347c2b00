// The one walk over a record that finds its nested blocks answers as the readers' separate
// walks with ReadNextBlock did, for every kind of line, with the tag lines unknown, known
// from a walk of their own, or known from a walk of the block around them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "forces/URecordBlocks.h"
#include "platform/ULineSpan.h"
#include "platform/UStringList.h"

namespace {

struct TAsked {
  std::vector<std::pair<std::string, std::string>> Kinds;
  std::string Cut;
};

// The blocks of one kind as a reader's loop of ReadNextBlock found them.
std::vector<std::pair<int32_t, int32_t>> Reference(TLineSpan L, const std::string& Start, const std::string& End) {
  std::vector<std::pair<int32_t, int32_t>> R;
  TLineSpan Block;
  for (int32_t B = 0; ReadNextBlock(L, Start, End, B, Block); ++B)
    R.emplace_back(static_cast<int32_t>(Block.begin() - L.begin()), Block.Count());
  return R;
}

int32_t ReferenceCut(TLineSpan L, const std::string& Tag) {
  for (int32_t I = 1; I < L.Count() - 1; ++I)
    if (ViewBeginsWithTag(L[I], Tag)) return I;
  return -1;
}

std::vector<std::pair<int32_t, int32_t>> Spans(TLineSpan L, const TBlockList& Blocks) {
  std::vector<std::pair<int32_t, int32_t>> R;
  for (const TLineSpan& B : Blocks) R.emplace_back(static_cast<int32_t>(B.begin() - L.begin()), B.Count());
  return R;
}

// Checks one walk against the separate walks; Known as the reader is handed it.
void Check(TLineSpan L, const TAsked& A, const TTagLines* Known, const char* How) {
  SCOPED_TRACE(How);
  std::vector<TBlockKind> Kinds;
  for (const auto& [S, E] : A.Kinds) Kinds.push_back({S, E, {}});
  int32_t Cut = -2;
  std::vector<TTagLine> Found;
  CollectBlocks(L, Kinds.data(), static_cast<int32_t>(Kinds.size()), A.Cut, Cut, Known, &Found);
  const int32_t WantCut = A.Cut.empty() ? -1 : ReferenceCut(L, A.Cut);
  ASSERT_EQ(Cut, WantCut);
  if (!A.Cut.empty()) {
    EXPECT_EQ(FindCutLine(L, A.Cut, Known), WantCut);
  }
  if (Cut >= 0) return;  // the reader stops there
  for (size_t K = 0; K < Kinds.size(); ++K)
    EXPECT_EQ(Spans(L, Kinds[K].Blocks), Reference(L, A.Kinds[K].first, A.Kinds[K].second)) << "kind " << K;
  // The tag lines found are those of the lines' own first bytes, each with its tag.
  std::vector<std::pair<int32_t, int32_t>> Want, Got;
  for (int32_t I = 0; I < L.Count(); ++I) {
    const std::string_view S = L[I];
    size_t B = 0;
    while (B < S.size() && static_cast<unsigned char>(S[B]) <= ' ') ++B;
    if (B < S.size() && S[B] == '{') Want.emplace_back(I, RecordTagOfLine(S, B));
  }
  for (const TTagLine& T : Found) Got.emplace_back(T.Line, T.Tag);
  EXPECT_EQ(Got, Want);
}

// Every way a reader may be handed its lines: unknown tag lines, its own found by a walk, and
// those of a block around it (two lines before and after, as a faction holds a stack).
void CheckAllWays(const std::vector<std::string>& Lines, const TAsked& A) {
  TStringList List;
  for (const std::string& S : Lines) List.Add(S);
  const TLineViews Views(List);
  const TLineSpan L = Views.Span();
  Check(L, A, nullptr, "unknown");
  std::vector<TBlockKind> None;
  int32_t NoCut = -1;
  std::vector<TTagLine> Own;
  CollectBlocks(L, None.data(), 0, std::string_view(), NoCut, nullptr, &Own);
  const TTagLines OwnTags(Own.data(), static_cast<int32_t>(Own.size()), 0);
  Check(L, A, &OwnTags, "own tag lines");

  TStringList Outer;
  Outer.Add("{Faction}");
  Outer.Add("  {Unit}");
  for (const std::string& S : Lines) Outer.Add(S);
  Outer.Add("{/Unit}");
  Outer.Add("{/Faction}");
  const TLineViews OuterViews(Outer);
  const TLineSpan O = OuterViews.Span();
  std::vector<TTagLine> Around;
  CollectBlocks(O, None.data(), 0, std::string_view(), NoCut, nullptr, &Around);
  const TTagLines AroundTags(Around.data(), static_cast<int32_t>(Around.size()), 0);
  const TLineSpan Inner = O.Sub(2, L.Count());
  const TTagLines InnerTags = BlockTagLines(O, AroundTags, Inner);
  Check(Inner, A, &InnerTags, "tag lines of the block around");
}

const std::vector<TAsked>& AskedKinds() {
  static const std::vector<TAsked> A = {
      {{{"{Region}", "{/Region}"}, {"{Group}", "{/Group}"}, {"{Event}", "{/Event}"}}, ""},
      {{{"{Unit}", "{/Unit}"}}, "{Group}"},
      {{{"{SubUnit}", "{/SubUnit}"}}, "{Unit}"},
      {{}, "{SubUnit}"},
      // Tags of no nested record, another case, a blank at the end, five kinds at once.
      {{{"{unit}", "{/UNIT}"}, {"{Faction}", "{/Faction}"}}, "{group}"},
      {{{"{Unit} ", "{/Unit}"}}, "{Group} "},
      {{{"{Region}", "{/Region}"},
        {"{Group}", "{/Group}"},
        {"{Unit}", "{/Unit}"},
        {"{SubUnit}", "{/SubUnit}"},
        {"{Event}", "{/Event}"}},
       ""},
  };
  return A;
}

TEST(RecordBlocks, EdgeCasesAnswerAsTheSeparateWalks) {
  const std::vector<std::vector<std::string>> Cases = {
      {},
      {"{Unit}"},
      {"{Unit}", "{/Unit}"},
      {"{Group}", "1", "  {Unit}", "  2", "    {SubUnit}", "    3", "    {/SubUnit}", "  {/Unit}", "{/Group}"},
      // A missing end tag: the blocks before it count, it does not.
      {"{Unit}", "1", "{/Unit}", "{Unit}", "2", "{SubUnit}", "{/SubUnit}"},
      // A start inside an open block is no block of its own; an end without a start is nothing.
      {"{/Unit}", "{Unit}", "{Unit}", "{/Unit}", "{/Unit}"},
      // Case, blanks and control bytes before the tag, text after it, prefixes.
      {"  {unit}  ", "\t{UNIT}x", "\x01{/Unit}\x01", "{Uni", " { Unit}", "{Unit} trailing", "{/unit}"},
      // Cut records at the first, inner and last lines.
      {"{Group}", "{Group}", "{Unit}", "{/Unit}", "{/Group}"},
      {"{Unit}", "x", "{SubUnit}", "{Unit}", "{/SubUnit}", "{/Unit}"},
      {"{SubUnit}", "1", "{SubUnit}"},
      // Overlapping kinds: each finds its own blocks.
      {"{Region}", "{Group}", "{/Region}", "{Event}", "{/Group}", "{/Event}", "{Faction}", "{/Faction}"},
      {"", "  ", "\t", "NULL", "{", "{}", "{/}", "{Event}{/Event}", "{Region}{/Region}"},
  };
  for (size_t C = 0; C < Cases.size(); ++C)
    for (size_t K = 0; K < AskedKinds().size(); ++K) {
      SCOPED_TRACE("case " + std::to_string(C) + ", kinds " + std::to_string(K));
      CheckAllWays(Cases[C], AskedKinds()[K]);
    }
}

TEST(RecordBlocks, RandomLinesAnswerAsTheSeparateWalks) {
  const std::vector<std::string> Words = {
      "{Region}",   "{/Region}",  "{Group}",    "{/Group}", "{Unit}",   "{/Unit}",     "{SubUnit}",
      "{/SubUnit}", "{Event}",    "{/Event}",   "  {unit}", "\t{GROUP}x", "{Uni",     " { Unit}",
      "12",         "-3",         "NULL",       "",         "   ",      "\x01{SubUnit}", "{Faction}",
      "{/unit}  ",  "{SubUnit} x", "{/Faction}", "Name",    "{",        "{/Group}{Group}"};
  std::mt19937 Rng(20261213);
  for (int32_t Round = 0; Round < 600; ++Round) {
    const int32_t N = static_cast<int32_t>(Rng() % 40);
    std::vector<std::string> Lines;
    for (int32_t I = 0; I < N; ++I) Lines.push_back(Words[Rng() % Words.size()]);
    const TAsked& A = AskedKinds()[Rng() % AskedKinds().size()];
    SCOPED_TRACE("round " + std::to_string(Round));
    CheckAllWays(Lines, A);
    if (HasFailure()) break;
  }
}

// Records of more blocks than a list keeps in its own room, and a list read again for fewer or
// more blocks than it held (a reader's kinds reused from record to record).
TEST(RecordBlocks, ManyBlocksAnswerAsTheSeparateWalks) {
  const auto Unit = [](int32_t Elements, int32_t Groups) {
    std::vector<std::string> L = {"{Unit}", "1"};
    for (int32_t E = 0; E < Elements; ++E) {
      L.insert(L.end(), {"  {SubUnit}", "  " + std::to_string(E), "  {/SubUnit}"});
      if (E < Groups) L.insert(L.end(), {"{Group}", "{/Group}", "{Event}", "{/Event}"});
    }
    L.push_back("{/Unit}");
    return L;
  };
  for (int32_t N : {0, 1, 7, 8, 9, 16, 17, 40})
    for (size_t K = 0; K < AskedKinds().size(); ++K) {
      SCOPED_TRACE("blocks " + std::to_string(N) + ", kinds " + std::to_string(K));
      CheckAllWays(Unit(N, N / 2), AskedKinds()[K]);
    }
  TBlockKind Kind{"{SubUnit}", "{/SubUnit}", {}};
  for (int32_t N : {20, 3, 0, 8, 9, 12, 1, 30}) {
    SCOPED_TRACE("read again for " + std::to_string(N));
    TStringList List;
    for (const std::string& S : Unit(N, 0)) List.Add(S);
    const TLineViews Views(List);
    int32_t Cut = -2;
    CollectBlocks(Views.Span(), &Kind, 1, "{Unit}", Cut);
    EXPECT_EQ(Cut, -1);
    EXPECT_EQ(Spans(Views.Span(), Kind.Blocks), Reference(Views.Span(), "{SubUnit}", "{/SubUnit}"));
    EXPECT_EQ(Kind.Blocks.size(), static_cast<size_t>(N));
  }
}

TEST(RecordBlocks, TagNumbersTellTheNestedTagsApart) {
  EXPECT_GE(RecordTagNumber("{Unit}"), 0);
  EXPECT_NE(RecordTagNumber("{Unit}"), RecordTagNumber("{/Unit}"));
  EXPECT_EQ(RecordTagNumber("{unit}"), -1);
  EXPECT_EQ(RecordTagNumber("{Faction}"), -1);
  EXPECT_EQ(RecordTagOfLine("  {unit}x", 2), RecordTagNumber("{Unit}"));
  EXPECT_EQ(RecordTagOfLine("{EventState}", 0), -1);
  EXPECT_EQ(RecordTagOfLine("{/SubUnit}", 0), RecordTagNumber("{/SubUnit}"));
  EXPECT_EQ(RecordTagOfLine("12", 0), -1);
}

// The tag of a line is the first nested tag it begins with (any case, from its byte B), each
// tried in turn: tags whole, cut short, with bytes after them, mixed case, other braces, bytes
// one bit from the tag's (the bit of a letter's case on a brace or a slash, the high bit). A
// text is a tag's number only when it is that tag exactly.
TEST(RecordBlocks, TagOfALineIsTheFirstTagItBeginsWith) {
  const char* const Tags[] = {"{Region}", "{/Region}", "{Group}", "{/Group}", "{Unit}",
                              "{/Unit}", "{SubUnit}", "{/SubUnit}", "{Event}", "{/Event}"};
  const auto Plain = [&Tags](std::string_view Line, size_t B) {
    if (B >= Line.size() || Line[B] != '{') return -1;
    for (int32_t K = 0; K < 10; ++K)
      if (ViewBeginsWithTag(Line.substr(B), Tags[K])) return RecordTagNumber(Tags[K]);
    return -1;
  };
  std::vector<std::string> Lines = {"", "{", "{/", "{/}", "{}", "{x}", "{EventState}", "{Events}", "{/Eventx",
                                    "{Subunit}", "{SUBUNIT}", "{sub", "{/sUbUnIt}zz", "{Faction}", "{/Faction}",
                                    "{Regio}", "{Group }", "{ Unit}", "{/ Unit}", "{U", "{S}", "{R", "{G}",
                                    "{Unit]", "{UNIT}", "{/SubUnit]", "{/Region\xfd", "{\x0fUnit}", "{/\xd5nit}",
                                    "{Eve\x0et}", "{Group}\x80", "{SubUni\x54}", "{/Un"};
  for (const char* T : Tags) {
    const std::string S = T;
    for (size_t N = 0; N <= S.size(); ++N) Lines.push_back(S.substr(0, N));
    Lines.push_back(S + "tail");
  }
  std::mt19937 Rng(99);
  const char Bytes[] = {'{', '}', '/', 'R', 'e', 'g', 'i', 'o', 'n', 'U', 'u', 'S', 's', 'b', 't', 'E', 'v', 'G', 'r', 'p', ' '};
  for (int32_t I = 0; I < 4000; ++I) {
    std::string S = Tags[Rng() % 10];
    for (char& C : S)
      if (Rng() % 6 == 0) C = Bytes[Rng() % sizeof Bytes];
      else if (Rng() % 3 == 0 && C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
      else if (Rng() % 5 == 0) C = static_cast<char>(C ^ (Rng() % 2 ? 0x20 : 0x80));
    S.resize(Rng() % (S.size() + 2), 'x');
    Lines.push_back(S);
  }
  for (const std::string& L : Lines) {
    for (size_t B : {size_t{0}, size_t{2}}) {
      const std::string Line = B ? "  " + L : L;
      EXPECT_EQ(RecordTagOfLine(Line, B), Plain(Line, B)) << "'" << Line << "' from " << B;
    }
    int32_t Exact = -1;
    for (int32_t K = 0; K < 10; ++K)
      if (L == Tags[K]) Exact = K;
    EXPECT_EQ(RecordTagNumber(L), Exact < 0 ? -1 : Plain(Tags[Exact], 0)) << "'" << L << "'";
  }
}

}  // namespace
