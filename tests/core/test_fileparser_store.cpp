// The reader's line store: edge inputs loaded through every public reader, read once from the
// store as loaded and once from the string list (which the lookups read after a caller asked
// for it, and which holds the lines as a plain split gives them). Both must give the same
// answers, line numbers, records, trimmed lines and written files.
#include "test_fileparser_util.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/UFileParser.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

using fptest::LinesOf;
using fptest::ReadBytes;
using fptest::TFileParserTest;

namespace {

// The plain split: a line ends at CR LF, LF or a lone CR, and a break at the very end opens no
// further line; with Expand, each line holding "$" is expanded on its own.
std::vector<std::string> PlainStoreSplit(const std::string& Bytes, bool Expand) {
  std::vector<std::string> Lines;
  size_t P = 0;
  while (P < Bytes.size()) {
    size_t E = P;
    while (E < Bytes.size() && Bytes[E] != '\r' && Bytes[E] != '\n') ++E;
    Lines.push_back(Bytes.substr(P, E - P));
    if (E < Bytes.size() && Bytes[E] == '\r' && E + 1 < Bytes.size() && Bytes[E + 1] == '\n') ++E;
    P = E + 1;
  }
  if (Expand)
    for (std::string& L : Lines)
      if (L.find('$') != std::string::npos) TFileParser::ExpandLineAliases(L, "$");
  return Lines;
}

// A line of N bytes (N >= 8) with a key, naming an alias when Alias.
std::string LineOf(size_t N, bool Alias) {
  std::string L = Alias ? "Model = $U1|" : "Model = v";
  L.resize(N, 'x');
  return L;
}

struct TInput {
  const char* What;
  std::string Bytes;
};

std::vector<TInput> EdgeInputs() {
  std::vector<TInput> In = {
      {"empty file", ""},
      {"one break", "\r\n"},
      {"no final break", "A = 1\r\nB = 2"},
      {"lone CRs", "A = 1\rB = 2\r\rC = 3\r"},
      {"LF then CR", "A = 1\n\rB = 2\n\r"},
      {"mixed ends and empty lines", "A = 1\r\nB = 2\nC = 3\rD = 4\r\n\r\n\n\r\r\r\nE = 5"},
      {"CR before CR LF", "A = 1\r\r\nB = 2\r\r\r\n"},
      {"blanks and tabs", "  A   =   1  \r\n\tB\t=\t2\t\r\n   \r\n=\r\nA= =\t= 3\r\n"},
      {"alias lines", "Model = $U1|2|\r\nType = $u2\r\n  $U1 = x\r\n= $U1\r\n$U3\r\nA = $\r\n"
                      "B = $U1 $U2;$Unknown|z\r\nModel = $U1|2|\r\nType = $u2\r\n"},
      {"nested and self-referring aliases",
       "A = $Nest\r\nB = $Self\r\nC = $Self\r\nA = $Nest\r\nD = x $Eq\r\n$Eq\r\n"},
      {"records", "{U}\r\nA = 1\r\n{/U}\r\n  {u}\r\nA = $U1\r\n  {/u} \r\n{U}\r\nA = 3\r\n"},
      {"NUL bytes", std::string("A\0 = 1\r\nB = \0$U1\r\n\0\r\nC = 2\0\r\n\0", 29)},
      {"high bytes", "A = \xff\xfe\r\nB\xe9 = 2\r\n\x80$U1\r\n"},
  };
  // Breaks on each side of the 64-byte blocks the search reads at a time (and of the 16- and
  // 32-byte halves it reads them in): a CR LF pair cut by a block's end, lines ending just
  // before and just after it.
  for (size_t Cut : {15u, 16u, 31u, 32u, 33u, 62u, 63u, 64u, 65u, 95u, 96u, 127u, 128u}) {
    std::string B;
    for (int K = 0; K < 6; ++K) {
      B += LineOf(Cut - (K % 3), K % 2 == 1);
      B += (K % 3 == 0) ? "\r\n" : (K % 3 == 1) ? "\r" : "\n";
    }
    In.push_back({"lines around a block's end", B});
  }
  std::string Long = "Long = " + std::string(200000, 'y') + " $U1 " + std::string(1000, 'z');
  In.push_back({"very long lines", Long + "\r\n" + std::string(70000, '=') + "\rA = 1\r\n" + Long});
  return In;
}

// Every public reader of the cached file, in one fixed order; the answers as text. The file is
// loaded anew, and read from the store as loaded or (WithList) from the string list.
std::vector<std::string> ReadAll(const std::string& F, bool WithList) {
  TFileParser::ForceReload = true;
  TFileParser::PreLoad(F);
  TFileParser::ForceReload = false;
  if (WithList) TFileParser::GetLines();
  std::vector<std::string> R;
  R.push_back("lines " + std::to_string(TFileParser::LineCount()));
  for (const char* Key : {"A", "b", "C ", "Model", "Type", "Long", "U1", "", "$U1", "X", "{u}"}) {
    R.push_back(std::string("exists ") + Key + " " + (TFileParser::KeyExists(F, Key) ? "1" : "0"));
    for (bool Strip : {false, true}) {
      int32_t Line = 99;
      const std::string V = TFileParser::GetValueAndLine(F, Key, Line, "def", Strip);
      R.push_back(std::string("value ") + Key + " [" + V + "] " + std::to_string(Line) + " " +
                  std::to_string(TFileParser::LastLine()));
    }
  }
  for (int32_t Index = 0; Index < 3; ++Index) {
    TStringList Dest;
    const bool Ok = TFileParser::ReadRecordFromFile(F, "{U}", "{/U}", Index, &Dest);
    std::string S = "record " + std::to_string(Index) + (Ok ? " ok" : " no");
    for (const std::string& L : LinesOf(Dest)) S += " [" + L + "]";
    R.push_back(S);
  }
  // Lines that the lookups trimmed are stored back trimmed.
  for (const std::string& L : LinesOf(TFileParser::GetLines())) R.push_back("line [" + L + "]");
  return R;
}

class TFileParserStoreTest : public TFileParserTest {
protected:
  void SetUp() override {
    TFileParserTest::SetUp();
    TFileParser::AddAlias("U1", "V1");
    TFileParser::AddAlias("U2", "v|2 ");
    TFileParser::AddAlias("Nest", "$U1 and $U2");
    TFileParser::AddAlias("Self", "$Self|");
    TFileParser::AddAlias("Eq", "K = $U1");
  }
  void TearDown() override {
    TFileParser::LoadThreads = 0;
    TFileParserTest::TearDown();
  }
};

}  // namespace

TEST_F(TFileParserStoreTest, EdgeInputsReadTheSameFromTheStoreAndFromTheList) {
  int N = 0;
  for (bool Blanks : {true, false}) {
    TFileParser::AliasBlanksAllowed = Blanks;
    for (const TInput& C : EdgeInputs()) {
      SCOPED_TRACE(std::string(C.What) + (Blanks ? "" : ", blanks end names"));
      const std::string F = File("edge" + std::to_string(N++) + ".txt", C.Bytes);
      // As loaded, before any lookup trimmed a line.
      ASSERT_TRUE(TFileParser::PreLoad(F));
      EXPECT_EQ(TFileParser::LineCount(), static_cast<int32_t>(PlainStoreSplit(C.Bytes, true).size()));
      EXPECT_EQ(LinesOf(TFileParser::GetLines()), PlainStoreSplit(C.Bytes, true));
      TStringList Split;
      for (bool Expand : {false, true}) {
        TFileParser::SplitText(C.Bytes, Split, Expand);
        EXPECT_EQ(LinesOf(Split), PlainStoreSplit(C.Bytes, Expand));
      }
      EXPECT_EQ(ReadAll(F, false), ReadAll(F, true));
    }
  }
}

TEST_F(TFileParserStoreTest, WritingAValueGivesTheSameFileFromTheStoreAndFromTheList) {
  int N = 0;
  for (const TInput& C : EdgeInputs()) {
    SCOPED_TRACE(C.What);
    std::string Written[2];
    int32_t Lines[2];
    for (int WithList = 0; WithList < 2; ++WithList) {
      const std::string F = File("write" + std::to_string(N++) + ".txt", C.Bytes);
      ASSERT_TRUE(TFileParser::PreLoad(F));
      if (WithList) TFileParser::GetLines();
      // A lookup first trims some lines; the write then replaces one line or adds one.
      TFileParser::GetValue(F, "Model", "", false);
      Lines[WithList] = TFileParser::WriteValue(F, C.Bytes.size() % 2 ? "A" : "New", "9", true);
      Written[WithList] = ReadBytes(F);
    }
    EXPECT_EQ(Lines[0], Lines[1]);
    EXPECT_EQ(Written[0], Written[1]);
  }
}

TEST_F(TFileParserStoreTest, ChangesMadeThroughTheListAreWhatTheLookupsRead) {
  const std::string F = File("changed.txt", "A = 1\r\nB = $U1\r\n");
  ASSERT_TRUE(TFileParser::PreLoad(F));
  TStringList& Lines = TFileParser::GetLines();
  Lines.SetStrings(0, "A = changed");
  Lines.Add("C = added");
  EXPECT_FALSE(TFileParser::PreLoad(F));  // still the cached file
  EXPECT_EQ(TFileParser::GetValue(F, "A", "", false), "changed");
  EXPECT_EQ(TFileParser::GetValue(F, "C", "", false), "added");
  EXPECT_EQ(TFileParser::LineCount(), 3);
  // A reload reads the file again, into the store.
  TFileParser::ForceReload = true;
  EXPECT_TRUE(TFileParser::PreLoad(F));
  TFileParser::ForceReload = false;
  EXPECT_EQ(TFileParser::GetValue(F, "A", "", false), "1");
  EXPECT_EQ(TFileParser::GetValue(F, "B", "", false), "V1");
  EXPECT_EQ(TFileParser::LineCount(), 2);
  // The cache's own list as a record's destination is emptied first, as it always was.
  EXPECT_FALSE(TFileParser::ReadRecordFromFile(F, "A", "B", 0, &TFileParser::GetLines()));
  EXPECT_EQ(TFileParser::LineCount(), 0);
}

TEST_F(TFileParserStoreTest, LargeFilesSplitByThreadsReadTheSameAsByOne) {
  // Past 8 MB the file is split into one segment per thread; lookups cross the segments.
  std::string Bytes;
  int K = 0;
  const std::vector<TInput> Inputs = EdgeInputs();
  while (Bytes.size() < (9u << 20)) {
    // Self-referring aliases are left out: each such line is reported.
    for (const TInput& C : Inputs)
      if (C.Bytes.size() < 1000 && C.Bytes.find("$Self") == std::string::npos)
        Bytes += C.Bytes + "\r\nKey" + std::to_string(K++) + " = $U1\n";
  }
  Bytes += "Last = $U2";
  const std::string F = File("large.txt", Bytes);
  const std::vector<std::string> Plain = PlainStoreSplit(Bytes, true);
  std::vector<std::vector<std::string>> Answers;
  for (int32_t Threads : {1, 3, 8}) {
    TFileParser::LoadThreads = Threads;
    TFileParser::ForceReload = true;
    ASSERT_TRUE(TFileParser::PreLoad(F));
    TFileParser::ForceReload = false;
    if (Threads == 8) {
      // Compared line by line: a difference names its line instead of printing millions.
      const std::vector<std::string> Got = LinesOf(TFileParser::GetLines());
      ASSERT_EQ(Got.size(), Plain.size());
      size_t I = 0;
      while (I < Got.size() && Got[I] == Plain[I]) ++I;
      ASSERT_EQ(I, Got.size()) << "[" << Got[I] << "] [" << Plain[I] << "]";
      // The lookups below read the store again.
      TFileParser::ForceReload = true;
      ASSERT_TRUE(TFileParser::PreLoad(F));
      TFileParser::ForceReload = false;
    }
    std::vector<std::string> A;
    const std::string Keys[] = {"Last", "Key0", "Key" + std::to_string(K / 2),
                                "Key" + std::to_string(K - 1), "Missing"};
    for (const std::string& Key : Keys) {
      int32_t Line = 0;
      const std::string V = TFileParser::GetValueAndLine(F, Key, Line, "def", true);
      A.push_back(V + " " + std::to_string(Line));
      A.push_back(TFileParser::KeyExists(F, Key) ? "1" : "0");
    }
    TStringList Dest;
    A.push_back(TFileParser::ReadRecordFromFile(F, "{U}", "{/U}", 1000, &Dest) ? "ok" : "no");
    for (const std::string& L : LinesOf(Dest)) A.push_back(L);
    A.push_back(std::to_string(TFileParser::LineCount()));
    Answers.push_back(A);
  }
  EXPECT_EQ(Answers[0], Answers[1]);
  EXPECT_EQ(Answers[0], Answers[2]);
  EXPECT_EQ(Answers[0][0], "v|2 " + std::to_string(std::stoi(Answers[0].back()) - 1));
}

TEST_F(TFileParserStoreTest, AFileReadInPiecesSplitsAsAWhole) {
  // One thread scans a file piece by piece as it is read (a piece is 4 MB): a CR LF pair cut
  // by a piece's end, an alias line across one, a lone CR as a piece's last byte.
  const size_t Piece = size_t{4} << 20;
  std::string Bytes = "A = $U1 ";
  Bytes.resize(Piece - 1, 'x');
  Bytes += "\r\nB = $U2 ";
  Bytes.resize(2 * Piece + 40, 'y');
  Bytes += "\nC = 1";
  Bytes.resize(3 * Piece - 1, 'z');
  Bytes += "\r$U1\rD = $U1|2";
  const std::string F = File("pieces.txt", Bytes);
  TFileParser::LoadThreads = 1;
  ASSERT_TRUE(TFileParser::PreLoad(F));
  EXPECT_EQ(TFileParser::GetValue(F, "D", "", false), "V1|2");
  const std::vector<std::string> Got = LinesOf(TFileParser::GetLines());
  EXPECT_TRUE(Got == PlainStoreSplit(Bytes, true));
  EXPECT_EQ(Got.size(), 5u);
}

TEST_F(TFileParserStoreTest, ExpansionsKeptFromFileToFileFollowTheAliasesAndTheBlankRule) {
  const std::string Bytes = "A = $U1\r\nB = $U1 x\r\n";
  const std::string F = File("again.txt", Bytes), G = File("other.txt", Bytes);
  EXPECT_EQ(TFileParser::GetValue(F, "A", "", false), "V1");
  EXPECT_EQ(TFileParser::GetValue(F, "B", "", false), "U1 X");  // an unknown name
  // The same lines in another file, with the aliases changed in between.
  TFileParser::ClearAliases();
  TFileParser::AddAlias("U1", "W1");
  EXPECT_EQ(TFileParser::GetValue(G, "A", "", false), "W1");
  // Blanks now end a name: "U1 x" is no longer one name.
  TFileParser::AddAlias("U1 x", "whole");
  TFileParser::ForceReload = true;
  EXPECT_EQ(TFileParser::GetValue(G, "B", "", false), "whole");
  TFileParser::AliasBlanksAllowed = false;
  EXPECT_EQ(TFileParser::GetValue(G, "B", "", false), "W1 x");
  TFileParser::ForceReload = false;
}

TEST_F(TFileParserStoreTest, FilesAreOpenedAsThePlatformOpensThem) {
  const std::string F = File("Named.txt", "A = 1\r\n");
  // Another case of the name, and the written form of the path, name the same file.
  EXPECT_EQ(TFileParser::GetValue(P("NAMED.TXT"), "A", "def", false), "1");
  std::string Written = F;
  std::replace(Written.begin(), Written.end(), '/', '\\');
  EXPECT_EQ(TFileParser::GetValue(Written, "A", "def", false), "1");
  // A link to a file reads the file; a pipe is no file and is never waited on; a name cut by
  // a NUL names nothing.
  std::filesystem::create_symlink(F, Dir / "link.txt");
  EXPECT_EQ(TFileParser::GetValue(P("link.txt"), "A", "def", false), "1");
  ASSERT_EQ(::mkfifo(P("pipe.txt").c_str(), 0600), 0);
  EXPECT_FALSE(TFileParser::PreLoad(P("pipe.txt")));
  EXPECT_NE(LogText().find("Error on loading file:  " + P("pipe.txt")), std::string::npos);
  EXPECT_FALSE(TFileParser::PreLoad(F + std::string(1, '\0') + "x"));
  EXPECT_EQ(TFileParser::LineCount(), 0);
  // Over the size limit: refused as before.
  Plat::SetReadSizeLimit(4);
  EXPECT_FALSE(TFileParser::PreLoad(F));
  Plat::SetReadSizeLimit(0);
  EXPECT_TRUE(TFileParser::PreLoad(F));
}

TEST_F(TFileParserStoreTest, CachedLinesOutliveTheRememberedExpansionsTheyPointInto) {
  // The cached file's lines that were expanded from remembered texts point into them (texts
  // remembered during this load, or before it); when the aliases change and other text is
  // expanded, the remembered texts start afresh, but the cached lines stay as they were loaded.
  const std::string Bytes = "A = $U1\r\nB = $U2|x\r\nA = $U1\r\nC = $Nest\r\nB = $U2|x\r\n";
  const std::string F = File("held.txt", Bytes), G = File("held2.txt", Bytes);
  for (int Loads : {1, 2}) {
    TFileParser::ClearAliases();
    TFileParser::AddAlias("U1", "V1");
    TFileParser::AddAlias("U2", "v|2 ");
    TFileParser::AddAlias("Nest", "$U1 and $U2");
    TFileParser::ForceReload = true;
    ASSERT_TRUE(TFileParser::PreLoad(F));
    if (Loads == 2) {
      ASSERT_TRUE(TFileParser::PreLoad(G));  // every line a remembered one
    }
    TFileParser::ForceReload = false;
    const std::vector<std::string> Want = PlainStoreSplit(Bytes, true);
    TFileParser::ClearAliases();
    TFileParser::AddAlias("U1", std::string(3000, 'w'));
    TStringList Other;
    std::string Text;
    for (int K = 0; K < 2000; ++K) Text += "L" + std::to_string(K) + " = $U1\r\n";
    TFileParser::SplitText(Text, Other, true);
    ASSERT_EQ(Other.Count(), 2000);
    EXPECT_EQ(Other[1999], "L1999" + std::string(10, ' ') + "  = " + std::string(3000, 'w'));
    ASSERT_EQ(TFileParser::LineCount(), static_cast<int32_t>(Want.size()));
    for (int32_t I = 0; I < TFileParser::LineCount(); ++I)
      EXPECT_EQ(TFileParser::CachedLine(I), Want[static_cast<size_t>(I)]) << Loads << " " << I;
    EXPECT_TRUE(LinesOf(TFileParser::GetLines()) == Want);
  }
}

TEST_F(TFileParserStoreTest, ALastLineWithoutABreakAfterAnAliasLineAndLongTextIsKept) {
  // The text is searched a chunk of 64 KB at a time, and the alias lines of a chunk are
  // expanded after it: a last line without a break, after an alias line and longer than a
  // chunk, still begins after that line's end, as the search found it.
  for (size_t Long : {1000u, 70000u, 140000u, 300000u}) {
    for (const char* Before :
         {"A = $U1\r\n", "A = $U1\n", "B = 1\r\nA = $U1\r", "A = $U1\r\nB = $U2\r\n"}) {
      const std::string Bytes = std::string(Before) + std::string(Long, 'x');
      const std::vector<std::string> Want = PlainStoreSplit(Bytes, true);
      TStringList Split;
      TFileParser::SplitText(Bytes, Split, true);
      EXPECT_TRUE(LinesOf(Split) == Want) << Long << " " << Before;
      const std::string F = File("last.txt", Bytes);
      TFileParser::ForceReload = true;
      ASSERT_TRUE(TFileParser::PreLoad(F));
      TFileParser::ForceReload = false;
      ASSERT_EQ(TFileParser::LineCount(), static_cast<int32_t>(Want.size()))
          << Long << " " << Before;
      EXPECT_EQ(TFileParser::CachedLine(TFileParser::LineCount() - 1), Want.back());
    }
  }
}
