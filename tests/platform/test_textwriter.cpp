// The text writer of nested records: lines behind the current indentation with CR LF, as the
// string list's text form writes them; the same lines into a list; the text handed to a sink
// in pieces that add up to the whole.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/UStringList.h"
#include "platform/UTextWriter.h"

namespace {

// Writes the same small nested record into W: every kind of line at three depths.
void WriteSample(TTextWriter& W) {
  W.Line("{Outer}");
  W.Int(0);
  W.Int(INT32_MIN);
  W.Int(INT32_MAX);
  W.Nest();
  W.Line("{Inner}");
  W.KeyInt("Key", -42);
  W.Line("");
  W.Nest();
  W.Begin();
  W.Add("a");
  W.Add('|');
  W.AddInt(7);
  W.AddBlanks(3);
  W.Add("b");
  W.End();
  W.Unnest();
  W.Line("{/Inner}");
  W.Unnest();
  W.Line("{/Outer}");
}

const char* const SampleText =
    "{Outer}\r\n0\r\n-2147483648\r\n2147483647\r\n"
    "  {Inner}\r\n  Key=-42\r\n  \r\n    a|7   b\r\n  {/Inner}\r\n{/Outer}\r\n";

TEST(TextWriter, LinesBehindTheirIndentation) {
  TTextWriter W;
  WriteSample(W);
  EXPECT_EQ(W.Text(), SampleText);
  EXPECT_EQ(W.Indent(), 0u);
  // Deeper than the writer's stock of blanks.
  TTextWriter Deep;
  for (int I = 0; I < 30; ++I) Deep.Nest();
  Deep.Line("x");
  EXPECT_EQ(Deep.Text(), std::string(60, ' ') + "x\r\n");
  // Unnesting below the left margin stays at it.
  Deep.Clear();
  Deep.Unnest();
  Deep.Line("y");
  EXPECT_EQ(Deep.Text(), "y\r\n");
  EXPECT_EQ(Deep.TakeText(), "y\r\n");
  EXPECT_EQ(Deep.Text(), "");
}

// The list form gets the lines the text holds, each with its indentation; a line with a
// break inside stays one line, as a record's line added to a list did.
TEST(TextWriter, ListFormHoldsTheSameLines) {
  TStringList L;
  L.Add("before");
  TTextWriter W(L);
  WriteSample(W);
  W.Nest();
  W.Line("two\nparts");
  EXPECT_EQ(W.Text(), "");
  ASSERT_EQ(L.Count(), 12);
  EXPECT_EQ(L[0], "before");
  EXPECT_EQ(L[11], "  two\nparts");
  L.Delete(11);
  L.Delete(0);
  EXPECT_EQ(L.Text(), SampleText);
}

struct TSinkLog {
  std::vector<std::string> Pieces;
  int FailAt = -1;  // the piece refused, -1 none
};

bool Collect(void* Context, std::string_view Bytes) {
  TSinkLog& Log = *static_cast<TSinkLog*>(Context);
  if (static_cast<int>(Log.Pieces.size()) == Log.FailAt) return false;
  Log.Pieces.emplace_back(Bytes);
  return true;
}

// Pieces end at line ends once they reach the piece size; together they are the text.
TEST(TextWriter, SinkPiecesAddUpToTheText) {
  TSinkLog Log;
  TTextWriter W(Collect, &Log, 16);
  for (int I = 0; I < 3; ++I) WriteSample(W);
  EXPECT_TRUE(W.Flush());
  EXPECT_FALSE(W.Failed());
  std::string All;
  for (size_t I = 0; I < Log.Pieces.size(); ++I) {
    All += Log.Pieces[I];
    EXPECT_EQ(Log.Pieces[I].substr(Log.Pieces[I].size() - 2), "\r\n");
    if (I + 1 < Log.Pieces.size()) {
      EXPECT_GE(Log.Pieces[I].size(), 16u);
    }
  }
  EXPECT_GT(Log.Pieces.size(), 3u);
  EXPECT_EQ(All, std::string(SampleText) + SampleText + SampleText);
  const size_t Pieces = Log.Pieces.size();
  EXPECT_TRUE(W.Flush());  // nothing left: no empty piece
  EXPECT_EQ(Log.Pieces.size(), Pieces);

  // A refusing sink: the rest is dropped and the writer says so.
  TSinkLog Refusing;
  Refusing.FailAt = 1;
  TTextWriter R(Collect, &Refusing, 16);
  for (int I = 0; I < 3; ++I) WriteSample(R);
  EXPECT_FALSE(R.Flush());
  EXPECT_TRUE(R.Failed());
  EXPECT_EQ(Refusing.Pieces.size(), 1u);
}

// A whole line is the line written in pieces: every length of text around the blanks' and
// the room's steps, at every depth, into a text and to a sink of small pieces.
TEST(TextWriter, LineAsItsPieces) {
  const std::string Chars = "abcdefghijklmnopqrstuvwxyz0123456789{}|&% ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int Depth = 0; Depth <= 12; ++Depth) {
    TTextWriter Whole, Pieces;
    TSinkLog WholeLog, PiecesLog;
    TTextWriter WholeS(Collect, &WholeLog, 24), PiecesS(Collect, &PiecesLog, 24);
    TTextWriter* const Wholes[] = {&Whole, &WholeS};
    TTextWriter* const Pieced[] = {&Pieces, &PiecesS};
    for (int K = 0; K < 2; ++K)
      for (int D = 0; D < Depth; ++D) Wholes[K]->Nest(), Pieced[K]->Nest();
    for (size_t N = 0; N <= 40; ++N) {
      const std::string S = Chars.substr(N % 7, N);
      for (int K = 0; K < 2; ++K) {
        Wholes[K]->Line(S);
        Pieced[K]->Begin();
        Pieced[K]->Add(S);
        Pieced[K]->End();
      }
    }
    EXPECT_EQ(Whole.Text(), Pieces.Text()) << Depth;
    EXPECT_EQ(Whole.Text().size(), 41 * (2 * static_cast<size_t>(Depth) + 2) + 40 * 41 / 2) << Depth;
    EXPECT_TRUE(WholeS.Flush());
    EXPECT_TRUE(PiecesS.Flush());
    EXPECT_EQ(WholeLog.Pieces, PiecesLog.Pieces) << Depth;
  }
}

// A record's integer lines in one call are the lines Int writes one by one: at every depth
// (around the blanks and the one-digit lines written in one store, up to the deepest such
// line and past it), in the list form, and handed to a sink in the same pieces (a piece may
// fill up in the middle of the batch).
TEST(TextWriter, IntLinesAsIntOneByOne) {
  const int32_t Values[] = {0,  9, 10, -1,  -9, 99, 100, INT32_MIN, INT32_MAX, 12345, -2147483647, 7,
                            1,  5, 8,  -10, 11, 42, -5,  -99,       1000000,   9999999,
                            999999, 10000000, 1234567, 1000023, 9090909, -1000000};
  const size_t N = sizeof Values / sizeof Values[0];
  for (int Depth : {0, 1, 4, 5, 6, 7, 8, 9, 30}) {
    TTextWriter One, Batch;
    TStringList OneList, BatchList;
    TTextWriter OneL(OneList), BatchL(BatchList);
    TSinkLog OnePieces, BatchPieces;
    TTextWriter OneS(Collect, &OnePieces, 16), BatchS(Collect, &BatchPieces, 16);
    TTextWriter* const Ones[] = {&One, &OneL, &OneS};
    TTextWriter* const Batches[] = {&Batch, &BatchL, &BatchS};
    for (int D = 0; D < Depth; ++D)
      for (int K = 0; K < 3; ++K) Ones[K]->Nest(), Batches[K]->Nest();
    for (int Round = 0; Round < 3; ++Round)
      for (int K = 0; K < 3; ++K) {
        Ones[K]->Line("{R}");
        Batches[K]->Line("{R}");
        for (int32_t V : Values) Ones[K]->Int(V);
        Batches[K]->IntLines(Values, N);
      }
    Batch.IntLines(Values, 0);
    EXPECT_EQ(Batch.Text(), One.Text()) << Depth;
    EXPECT_EQ(BatchList.Text(), OneList.Text()) << Depth;
    EXPECT_EQ(BatchList.Count(), static_cast<int32_t>(3 * (N + 1))) << Depth;
    EXPECT_TRUE(OneS.Flush());
    EXPECT_TRUE(BatchS.Flush());
    EXPECT_EQ(BatchPieces.Pieces, OnePieces.Pieces) << Depth;
    EXPECT_GT(BatchPieces.Pieces.size(), 3u);
  }
}

}  // namespace
