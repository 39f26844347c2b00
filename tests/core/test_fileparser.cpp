// The text data-file reader and writer: lookups, value cleaning, records, the written form of
// value lines, writing single keys, and what bad files do to it.
#include "test_fileparser_util.h"

#include <unistd.h>

#include <array>
#include <random>

#include "core/UFileParser.h"
#include "core/UKeyLine.h"
#include "core/ZuProcUtils.h"
#include "platform/UStringList.h"

using fptest::LinesOf;
using fptest::ReadBytes;
using fptest::TFileParserTest;

namespace {

std::string Pad15(const std::string& Key) { return Key + std::string(15 - Key.size(), ' '); }

}  // namespace

// ---- GetValue -------------------------------------------------------------------------------

TEST_F(TFileParserTest, GetValueFollowsTheKeyAndCleaningRules) {
  struct Case {
    const char* What;
    std::string Content;
    std::string Key;
    bool Strip;
    std::string Expected;
    int32_t Line;
  } Cases[] = {
      {"comment cut", "  Name   =   Paris // capital\r\n", "Name", true, "Paris", 0},
      {"comment kept", "  Name   =   Paris // capital\r\n", "Name", false, "Paris // capital", 0},
      {"double =", "Name==x\r\n", "Name", true, "x", 0},
      {"empty value", "Name =\r\n", "Name", false, "", 0},
      {"any mix of blanks, = and tabs", "Name = =\t= x\r\n", "Name", false, "x", 0},
      {"tabs around", "\tName\t=\tx\r\n", "Name", false, "x", 0},
      {"case", "name = a\r\n", "NAME", false, "a", 0},
      {"key trimmed", "Name = a\r\n", "  Name  ", false, "a", 0},
      {"longer key skipped", "CostMax = 9\r\nCost = 3\r\n", "Cost", false, "3", 1},
      {"first wins", "Cost = 1\r\nCost = 2\r\n", "Cost", false, "1", 0},
      {"= inside value", "Expr = a=b\r\n", "Expr", false, "a=b", 0},
      {"slashes of a value cut", "Url = a//b\r\n", "Url", true, "a", 0},
      {"commented line has another key", "// Name = x\r\nName = y\r\n", "Name", false, "y", 1},
      {"only a commented line", "// Name = x\r\n", "Name", false, "def", -1},
      {"no = on the line", "Name: x\r\n", "Name", false, "def", -1},
      {"prefix of the key only", "NameX = 1\r\n", "Name", false, "def", -1},
      {"empty key", "= x\r\nName = 1\r\n", "", false, "def", -1},
      {"key in the value only", "Other = Name\r\nName = v\r\n", "Name", false, "v", 1},
      {"trailing blanks", "Name = v  \t\r\n", "Name", false, "v", 0},
      {"line of the key alone", "Name\r\n", "Name", false, "def", -1},
  };
  int N = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    std::string F = File("get" + std::to_string(N++) + ".txt", C.Content);
    int32_t Line = 99;
    EXPECT_EQ(TFileParser::GetValueAndLine(F, C.Key, Line, "def", C.Strip), C.Expected);
    EXPECT_EQ(Line, C.Line);
    EXPECT_EQ(TFileParser::LastLine(), C.Line);
  }
}

TEST_F(TFileParserTest, LinesThatHoldTheKeyAndAnEqualSignAreStoredBackTrimmed) {
  std::string F = File("trim.txt", "  NameX = 1  \r\n  Name = 2  \r\n  Other = 3  \r\n  Name  \r\n");
  EXPECT_EQ(TFileParser::GetValue(F, "Name", "", false), "2");
  EXPECT_EQ(LinesOf(TFileParser::GetLines()),
            (std::vector<std::string>{"NameX = 1", "Name = 2", "  Other = 3  ", "  Name  "}));
}

// The key index answers every key as GetValue and KeyExists do (value, default, matched line,
// whether a line begins with it), whichever
// form the cache is in, over random files: names in other cases, with blanks, tabs and control
// bytes around them, names that hold other names, repeated names, lines without "=" or with an
// empty name, values of "=", blanks and tabs, the not-found marker as a value.
TEST_F(TFileParserTest, TheKeyIndexAnswersAsGetValue) {
  std::mt19937 Rng(20261215);
  auto Pick = [&](const std::vector<std::string>& V) { return V[Rng() % V.size()]; };
  const std::vector<std::string> Names = {"Name", "name", "NAME", "NameX", "XName", "Na", "N", "Cost", "cost max",
                                          "Cost Max", "a=b", "strTip_0_1", "\xe9t\xe9", "@@@NOTFOUND@@@"};
  const std::vector<std::string> Around = {"", " ", "  ", "\t", " \t ", "\x01", "\x1f "};
  const std::vector<std::string> Values = {"", "v", " v ", "= =\tx", "a=b", "@@@NOTFOUND@@@", "x // y", "\tz\t"};
  const std::vector<std::string> Keys = {"Name", "NAME", " name ", "NameX", "XName", "Na", "N", "Cost",
                                         "Cost Max", "cost  max", "a", "a=b", "strTip_0_1", "\xe9t\xe9",
                                         "\xc9T\xc9", "@@@NOTFOUND@@@", "", "  ", "Missing"};
  for (int Round = 0; Round < 60; ++Round) {
    std::string Text;
    const int Lines = 1 + static_cast<int>(Rng() % 25);
    for (int L = 0; L < Lines; ++L) {
      switch (Rng() % 6) {
        case 0:
          Text += Pick(Around) + Pick(Names) + Pick(Around) + "\r\n";  // no "="
          break;
        case 1:
          Text += Pick(Around) + "=" + Pick(Values) + "\r\n";  // empty name
          break;
        default:
          Text += Pick(Around) + Pick(Names) + Pick(Around) + "=" + Pick(Values) + Pick(Around) + "\r\n";
      }
    }
    const std::string F = File("keys" + std::to_string(Round) + ".txt", Text);
    const bool AsList = Round % 2 == 1;
    TFileParser::PreLoad(F);
    if (AsList) TFileParser::GetLines();
    const TFileParser::TKeyIndex Index(F);
    for (const std::string& K : Keys) {
      SCOPED_TRACE("round " + std::to_string(Round) + " key '" + K + "' text:\n" + Text);
      const std::string FromIndex = Index.GetValue(K, "def");
      const int32_t IndexLine = TFileParser::LastLine();
      EXPECT_EQ(FromIndex, TFileParser::GetValue(F, K, "def", false));
      EXPECT_EQ(IndexLine, TFileParser::LastLine());
      EXPECT_EQ(Index.KeyExists(K), TFileParser::KeyExists(F, K));
    }
    // The prefix test on every beginning of every line, and one character past it.
    std::vector<std::string> Prefixes;
    for (int32_t I = 0; I < TFileParser::LineCount(); ++I) {
      const std::string L(TFileParser::CachedLine(I));
      for (size_t N = 1; N <= L.size(); ++N) Prefixes.push_back(L.substr(0, N));
      Prefixes.push_back(L + "~");
    }
    for (const std::string& K : Prefixes) EXPECT_EQ(Index.KeyExists(K), TFileParser::KeyExists(F, K)) << K;
    // ReadParseVar through the index: the same answers and the same variables registered.
    for (const bool Overwrite : {false, true}) {
      for (const std::string& K : Keys) {
        std::string A = Round % 3 == 0 ? "kept" : "", B = A;
        TFileParser::ClearParseVars();
        const bool Plain = TFileParser::ReadParseVar(F, K, A, Overwrite);
        const std::string PlainVar = TFileParser::GetParseVar(K, true);
        TFileParser::ClearParseVars();
        EXPECT_EQ(TFileParser::ReadParseVar(Index, K, B, Overwrite), Plain) << K;
        EXPECT_EQ(B, A) << K;
        EXPECT_EQ(TFileParser::GetParseVar(K, true), PlainVar) << K;
      }
    }
  }
  TFileParser::ClearParseVars();
}

TEST_F(TFileParserTest, TheKeyIndexOfAFileNotCachedOrReloadedLooksUpEachKey) {
  const std::string F = File("idx.txt", "Name = 1\r\n");
  const std::string G = File("other.txt", "Name = 2\r\n");
  // A reload forced: every look-up reads the file as it is then.
  TFileParser::ForceReload = true;
  const TFileParser::TKeyIndex Reloading(F);
  File("idx.txt", "Name = 3\r\n");
  EXPECT_EQ(Reloading.GetValue("Name", "def"), "3");
  TFileParser::ForceReload = false;
  // A missing file finds nothing; an index answers from its own file when the cache has
  // moved on to another.
  const TFileParser::TKeyIndex Missing(P("none.txt"));
  EXPECT_EQ(Missing.GetValue("Name", "def"), "def");
  EXPECT_FALSE(Missing.KeyExists("Name"));
  const TFileParser::TKeyIndex Ok(F);
  TFileParser::PreLoad(G);
  EXPECT_EQ(Ok.GetValue("Name", "def"), "3");
  EXPECT_EQ(TFileParser::LastLine(), 0);
  EXPECT_EQ(Ok.GetValue("Other", "def"), "def");
  EXPECT_EQ(TFileParser::LastLine(), -1);
}

TEST_F(TFileParserTest, KeyExistsIsAPrefixTest) {
  std::string F = File("exists.txt", "  CostMax = 1\r\nname\r\n{Unit}\r\n");
  struct Case {
    std::string Key;
    bool Expected;
  } Cases[] = {{"Cost", true},  {"COSTMAX", true}, {"CostMaxi", false}, {"Name", true},
               {"{unit}", true}, {"", false},       {"Max", false},      {" Cost", false}};
  for (const Case& C : Cases) EXPECT_EQ(TFileParser::KeyExists(F, C.Key), C.Expected) << C.Key;
}

// ---- List and line readers ------------------------------------------------------------------

TEST_F(TFileParserTest, ListAndLineReadersCleanTheValueOnce) {
  struct Case {
    std::string Line;
    std::string Key;
    std::string Expected;
  } Cases[] = {
      {"Name == x", "Name", "x"},
      {"Name = = x", "Name", "= x"},
      {"Name =\tx", "Name", "\tx"},
      {"Name = a // c", "Name", "a // c"},
      {"  name =x  ", "NAME", "x"},
      {"Name =", "Name", ""},
      {"NameX = 1", "Name", "def"},
      {"Name x", "Name", "def"},
      {"= x", "", "def"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(TFileParser::GetValueFromLine(C.Key, C.Line, "def"), C.Expected);
    TStringList L;
    L.Add("Other = 1");
    L.Add(C.Line);
    EXPECT_EQ(TFileParser::GetValueFromList(L, C.Key, "def"), C.Expected);
  }
}

TEST_F(TFileParserTest, GetValueFromListStoresMatchingLinesBackTrimmed) {
  TStringList L;
  L.Add("  CostMax = 9  ");
  L.Add("  Cost = 3  ");
  L.Add("  Name = 1  ");
  EXPECT_EQ(TFileParser::GetValueFromList(L, "Cost", ""), "3");
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"CostMax = 9", "Cost = 3", "  Name = 1  "}));
}

// The list index answers every key as GetValueFromList does, over random lists: names in
// other cases, with blanks, tabs and control bytes around them, names that hold other names,
// repeated names, lines without "=" or with an empty name, values that begin with runs of
// blanks, tabs and "=". The plain reader's look-ups run one after another on the list it
// trims as it goes, and an index of the list so trimmed answers as the first: a caller may
// read sections copied from a list after its look-ups, trimmed or not.
TEST_F(TFileParserTest, TheListIndexAnswersAsGetValueFromList) {
  std::mt19937 Rng(20261216);
  auto Pick = [&](const std::vector<std::string>& V) { return V[Rng() % V.size()]; };
  const std::vector<std::string> Names = {"Name", "name", "NAME", "NameX", "XName", "Na", "N", "ATKFire1",
                                          "ATKFire10", "atkfire1", "cost max", "Cost Max", "a=b", "\xe9t\xe9"};
  const std::vector<std::string> Around = {"", " ", "  ", "\t", " \t ", "\x01", "\x1f "};
  const std::vector<std::string> Values = {"",     "v",      " v ",    "= =\tx", "  == v", "a=b",
                                           "x // y", "\tz\t", " =\t=", "12",     "=",      " "};
  const std::vector<std::string> Keys = {"Name",     "NAME",      " name ",   "NameX", "XName", "Na",
                                         "N",        "ATKFire1",  "ATKFIRE10", "ATKFire", "Cost Max",
                                         "cost  max", "a",        "a=b",      "\xe9t\xe9", "\xc9T\xc9",
                                         "",         "  ",        "Missing"};
  for (int Round = 0; Round < 80; ++Round) {
    TStringList L;
    const int Lines = static_cast<int>(Rng() % 25);
    for (int I = 0; I < Lines; ++I) {
      switch (Rng() % 6) {
        case 0:
          L.Add(Pick(Around) + Pick(Names) + Pick(Around));  // no "="
          break;
        case 1:
          L.Add(Pick(Around) + "=" + Pick(Values));  // empty name
          break;
        default:
          L.Add(Pick(Around) + Pick(Names) + Pick(Around) + "=" + Pick(Values) + Pick(Around));
      }
    }
    // A sorted list is read as it stands, without the write-back.
    if (Round % 5 == 4) L.SetSorted(true);
    const std::vector<std::string> Before = LinesOf(L);
    const TFileParser::TListIndex Index(L);
    EXPECT_EQ(LinesOf(L), Before) << "the index leaves the list alone";
    std::string Text;
    for (const std::string& S : Before) Text += "'" + S + "'\n";
    for (const std::string& K : Keys) {
      SCOPED_TRACE("round " + std::to_string(Round) + " key '" + K + "' lines:\n" + Text);
      EXPECT_EQ(Index.GetValue(K, "def"), TFileParser::GetValueFromList(L, K, "def"));
    }
    const TFileParser::TListIndex OfTrimmed(L);
    for (const std::string& K : Keys) EXPECT_EQ(OfTrimmed.GetValue(K, "def"), Index.GetValue(K, "def")) << K;
  }
}

TEST_F(TFileParserTest, IntAndStrFromLine) {
  EXPECT_EQ(TFileParser::GetIntFromLine("Cost", "Cost = 12"), 12);
  EXPECT_EQ(TFileParser::GetIntFromLine("Cost", "Cost = -3"), -3);
  EXPECT_EQ(TFileParser::GetIntFromLine("Cost", "Cost = 12a"), 0);
  EXPECT_EQ(TFileParser::GetIntFromLine("Cost", "Cost = 1-2"), 0);
  EXPECT_EQ(TFileParser::GetIntFromLine("Cost", "Other = 5"), 0);
  EXPECT_EQ(TFileParser::GetStrFromLine("Cost", "Other = 5"), "");
  EXPECT_EQ(TFileParser::GetStrFromLine("Cost", "cost = five"), "five");
}

// The integer of a line is the value text of the line read as an integer, whatever the
// line: keys in any case and with blanks, values at the limits, signs, hex, blanks inside.
TEST_F(TFileParserTest, IntFromLineIsTheIntegerOfTheValueText) {
  const auto Old = [](const std::string& Key, const std::string& Line) {
    return StrToIntSafe(TFileParser::GetValueFromLine(Key, Line, "0"), true, 0);
  };
  const std::pair<std::string, std::string> Cases[] = {
      {"UID", "UID = 1234"},          {"UID", "  uid=7  "},            {"Uid", "\tUID\t=\t-5\r"},
      {" UID ", "UID = 9"},           {"UID", "UID = 999999999"},      {"UID", "UID = -999999999"},
      {"UID", "UID = 1000000000"},    {"UID", "UID = 2147483647"},     {"UID", "UID = 2147483648"},
      {"UID", "UID = -2147483648"},   {"UID", "UID = -2147483649"},    {"UID", "UID = 0000000012"},
      {"UID", "UID = -0"},            {"UID", "UID = -"},              {"UID", "UID = --3"},
      {"UID", "UID = +3"},            {"UID", "UID = $1F"},            {"UID", "UID = 0x10"},
      {"UID", "UID = 1 2"},           {"UID", "UID = 12 "},            {"UID", "UID =\t 12"},
      {"UID", "UID == = 4"},          {"UID", "UID = = 4"},            {"UID", "UID ="},
      {"UID", "UID"},                 {"UID", "UIDX = 3"},             {"UID", "XUID = 3"},
      {"UID", "U ID = 3"},            {"", "= 3"},                     {"UID", "= 3"},
      {"UID", ""},                    {"UID", "UID = 3 // note"},      {"UID", "UID = \x01" "5"},
      {"UID", "UID = 5\x7f"},         {"UID", "UID = 1-2"},            {"Ä", "Ä = 3"},
      {"uid", "UID = 12a"},           {"UID", "UID = a=1"},            {"UID", "UID=\x80" "1"},
      {"UID", "UIX = 3"},             {"UIX", "UId = 3"},              {"Control", "Controm  = 3"},
      {"UID", "XID = 3"},             {"UID", "UiD=3"},                {"Control", "CONTROL   =3"},
  };
  for (const auto& [Key, Line] : Cases)
    EXPECT_EQ(TFileParser::GetIntFromLine(Key, Line), Old(Key, Line)) << "key '" << Key << "' line '" << Line << "'";
  std::mt19937 Rng(4711);
  const char Bytes[] = {' ', '\t', '=', '-', '+', '0', '1', '9', 'u', 'U', 'i', 'D', 'd', 'x', '$', '\r', '\x01', '\xe9'};
  const auto Random = [&](size_t Max) {
    std::string S(Rng() % (Max + 1), ' ');
    for (char& C : S) C = Bytes[Rng() % sizeof Bytes];
    return S;
  };
  const auto Digits = [&] {
    std::string S(1 + Rng() % 11, '0');
    for (char& C : S) C = static_cast<char>('0' + Rng() % 10);
    return S;
  };
  for (int32_t Round = 0; Round < 20000; ++Round) {
    // Keys the same as the line's but for one byte, or for the case of some letters.
    const std::string Key = Rng() % 4 ? std::string(std::array{"UiD", "UID", "uid", "UIX", "UId"}[Rng() % 5]) : Random(4);
    // Most lines the key, "=" and a number among noise; some noise only.
    const std::string Line = Rng() % 5 == 0 ? Random(14)
                                            : Random(2) + (Rng() % 2 ? "uid" : "UID") + Random(2) + "=" + Random(2) +
                                                  (Rng() % 3 == 0 ? "-" : "") + Digits() + Random(2);
    ASSERT_EQ(TFileParser::GetIntFromLine(Key, Line), Old(Key, Line)) << "key '" << Key << "' line '" << Line << "'";
  }
  // Keys padded to a column: runs of up to twenty spaces before the "=", one of them at times
  // another blank or byte (a tab, a CR, a letter, "="), around every eight-byte step.
  for (size_t Pad = 0; Pad <= 20; ++Pad)
    for (int32_t Round = 0; Round < 300; ++Round) {
      std::string Gap(Pad, ' ');
      if (Pad > 0 && Rng() % 2) Gap[Rng() % Pad] = "\t\rx=\x01"[Rng() % 5];
      const std::string Key = Rng() % 6 ? std::string("Control") : std::string("Contro");
      const std::string Line = Random(2) + (Rng() % 2 ? "control" : "Control") + Gap + "=" + Random(2) + Digits() +
                               Random(1);
      ASSERT_EQ(TFileParser::GetIntFromLine(Key, Line), Old(Key, Line)) << "key '" << Key << "' line '" << Line << "'";
    }
}

// A key line read in place, as a record reader hands it over: a view into the file's bytes,
// followed by more text (digits, "=", the next line) that must not be read with it.
TEST_F(TFileParserTest, KeyLineIntOnAViewReadsNothingBeyondIt) {
  const std::pair<std::string, std::string> Cases[] = {
      {"UID", "  UID              = 12"}, {"UID", "UID = "},        {"UID", "UID ="},     {"UID", "UID"},
      {"Control", "  Control          = -7"}, {"UID", "UID = 1"},   {"UID", "UID = -"},   {"UID", ""},
      {"UID", "UID = 123456789"},         {"UID", "UID = 12 "},     {"uid", "Uid=3"},    {"UID", "UI"},
  };
  const std::string Tails[] = {"", "5", "9\r\n", "0 = 4", "=1", " 7", "-", "\n  UID = 8"};
  for (const auto& [Key, Line] : Cases)
    for (const std::string& Tail : Tails) {
      const std::string Bytes = Line + Tail;
      const std::string KeyBytes = Key + Tail;
      EXPECT_EQ(KeyLineInt(std::string_view(KeyBytes).substr(0, Key.size()), std::string_view(Bytes).substr(0, Line.size())),
                TFileParser::GetIntFromLine(Key, Line))
          << "key '" << Key << "' line '" << Line << "' tail '" << Tail << "'";
    }
  std::mt19937 Rng(90210);
  const char Noise[] = {' ', '\t', '=', '-', '0', '5', '9', 'U', 'i', 'd', '\r', '\n'};
  for (int32_t Round = 0; Round < 5000; ++Round) {
    std::string Line = Rng() % 2 ? "  UID" : "uid";
    for (size_t N = Rng() % 8; N > 0; --N) Line += Noise[Rng() % sizeof Noise];
    std::string Tail;
    for (size_t N = 1 + Rng() % 4; N > 0; --N) Tail += Noise[Rng() % sizeof Noise];
    const std::string Bytes = Line + Tail;
    ASSERT_EQ(KeyLineInt("UID", std::string_view(Bytes).substr(0, Line.size())), TFileParser::GetIntFromLine("UID", Line))
        << "line '" << Line << "' tail '" << Tail << "'";
  }
}

TEST_F(TFileParserTest, KeyAndValueOfALine) {
  struct Case {
    std::string Line, Key, Value;
  } Cases[] = {
      {"  Name  =  Paris  ", "Name", "Paris"},
      {"a=b=c", "a", "b=c"},
      {"  no equal sign \t", "", "no equal sign"},
      {"= v", "", "v"},
      {"", "", ""},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(TFileParser::GetKeyOfLine(C.Line), C.Key) << C.Line;
    EXPECT_EQ(TFileParser::GetValueOfLine(C.Line), C.Value) << C.Line;
  }
}

// ---- Records --------------------------------------------------------------------------------

namespace {

void FillUnits(TStringList& L) {
  L.SetText(
      "Header = 1\r\n"
      "{Unit}\r\nName = A\r\n{/Unit}\r\n"
      "  {unit}  \r\nName = B\r\n  {Model}\r\n  {/Model}\r\n{/UNIT}\r\n"
      "{Unit}\r\nName = C\r\n{/Unit}\r\n");
}

}  // namespace

TEST_F(TFileParserTest, ReadRecordCopiesRecordNumberIndex) {
  TStringList L, Dest;
  FillUnits(L);
  struct Case {
    int32_t Index;
    bool Ok;
    std::vector<std::string> Lines;
  } Cases[] = {
      {0, true, {"{Unit}", "Name = A", "{/Unit}"}},
      {1, true, {"  {unit}  ", "Name = B", "  {Model}", "  {/Model}", "{/UNIT}"}},
      {2, true, {"{Unit}", "Name = C", "{/Unit}"}},
      {3, false, {}},
      {-1, false, {}},
  };
  for (const Case& C : Cases) {
    Dest.Add("stale");
    EXPECT_EQ(TFileParser::ReadRecord(L, "{Unit}", "{/Unit}", C.Index, &Dest, false), C.Ok)
        << C.Index;
    EXPECT_EQ(LinesOf(Dest), C.Lines) << C.Index;
  }
}

TEST_F(TFileParserTest, RecordWithoutEndTagRunsToTheEndOfTheList) {
  TStringList L, Dest;
  L.SetText("{Unit}\r\nName = A\r\n{Unit}\r\nName = B\r\n");
  // The first end tag closes the record; a record cannot hold one of its own tag.
  EXPECT_FALSE(TFileParser::ReadRecord(L, "{Unit}", "{/Unit}", 0, &Dest, false));
  EXPECT_EQ(LinesOf(Dest), (std::vector<std::string>{"{Unit}", "Name = A", "{Unit}", "Name = B"}));
}

TEST_F(TFileParserTest, ReadNextRecordWalksRecordAfterRecord) {
  TStringList L, Dest;
  FillUnits(L);
  std::vector<std::string> Names;
  int32_t Line = 0;
  while (TFileParser::ReadNextRecord(L, "{Unit}", "{/Unit}", Line, &Dest, false)) {
    Names.push_back(TFileParser::GetValueFromList(Dest, "Name", "?"));
    EXPECT_TRUE(Dest[Dest.Count() - 1].find("/") != std::string::npos);
    EXPECT_EQ(L[Line], Dest[Dest.Count() - 1]);  // Line rests on the end tag
    ++Line;
  }
  EXPECT_EQ(Names, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Line, L.Count());
  EXPECT_TRUE(Dest.Empty());

  Line = L.Count() + 5;  // already past the end: unchanged
  EXPECT_FALSE(TFileParser::ReadNextRecord(L, "{Unit}", "{/Unit}", Line, &Dest, false));
  EXPECT_EQ(Line, L.Count() + 5);

  TStringList Open;
  Open.SetText("x\r\n{Unit}\r\nName = A\r\n");
  Line = 0;
  EXPECT_FALSE(TFileParser::ReadNextRecord(Open, "{Unit}", "{/Unit}", Line, &Dest, false));
  EXPECT_EQ(Line, 3);
  EXPECT_EQ(LinesOf(Dest), (std::vector<std::string>{"{Unit}", "Name = A"}));
}

TEST_F(TFileParserTest, RecordIntoNoListIsACriticalReport) {
  TStringList L;
  FillUnits(L);
  int32_t Line = 0;
  EXPECT_FALSE(TFileParser::ReadRecord(L, "{Unit}", "{/Unit}", 0, nullptr, false));
  EXPECT_FALSE(TFileParser::ReadNextRecord(L, "{Unit}", "{/Unit}", Line, nullptr, false));
  EXPECT_EQ(Line, 0);
  // Also when the file could not be loaded.
  EXPECT_FALSE(TFileParser::ReadRecordFromFile(P("missing.txt"), "{Unit}", "{/Unit}", 0, nullptr));
  EXPECT_EQ(CountLines({"[Critical ]  TFileParser.ReadRecord", "Data list not initialized"}), 3);
  std::string Log = LogText();
  size_t First = Log.find("TFileParser.ReadRecord");
  ASSERT_NE(First, std::string::npos);
  EXPECT_NE(Log.find("TFileParser.ReadRecord", First + 1), std::string::npos);
  EXPECT_NE(Log.find("[Critical ]"), std::string::npos);
  EXPECT_NE(Log.find("Data list not initialized"), std::string::npos);
}

TEST_F(TFileParserTest, RecordFromFileAndClearCache) {
  std::string F = File("units.txt", "{Unit}\r\nName = A\r\n{/Unit}\r\n{Unit}\r\nName = B\r\n{/Unit}");
  TStringList Dest;
  EXPECT_TRUE(TFileParser::ReadRecordFromFile(F, "{Unit}", "{/Unit}", 1, &Dest));
  EXPECT_EQ(LinesOf(Dest), (std::vector<std::string>{"{Unit}", "Name = B", "{/Unit}"}));
  EXPECT_EQ(TFileParser::CachedFileName(), F);
  // ClearCache makes the next load read the file again.
  EXPECT_TRUE(TFileParser::ReadRecord(TFileParser::GetLines(), "{Unit}", "{/Unit}", 0, &Dest, true));
  EXPECT_EQ(TFileParser::CachedFileName(), "");
  EXPECT_TRUE(TFileParser::PreLoad(F));
  // The cache as its own destination ends empty, without harm.
  EXPECT_FALSE(TFileParser::ReadRecordFromFile(F, "{Unit}", "{/Unit}", 0, &TFileParser::GetLines()));
  EXPECT_EQ(TFileParser::GetLines().Count(), 0);
  EXPECT_FALSE(TFileParser::ReadRecordFromFile(P("missing.txt"), "{Unit}", "{/Unit}", 0, &Dest));
  EXPECT_TRUE(Dest.Empty());
}

// ---- Written form and WriteValue ------------------------------------------------------------

TEST_F(TFileParserTest, FormatLinePadsTheKeyTo15Characters) {
  EXPECT_EQ(TFileParser::FormatLine("Name", "Paris", false), "Name" + std::string(11, ' ') + "  = Paris");
  EXPECT_EQ(TFileParser::FormatLine("Name", "Paris", true), "  Name" + std::string(11, ' ') + "  = Paris");
  EXPECT_EQ(TFileParser::FormatLine("ABCDEFGHIJKLMNOPQRST", "1", false), "ABCDEFGHIJKLMNOPQRST  = 1");
  EXPECT_EQ(TFileParser::FormatLine("ABCDEFGHIJKLMNO", "", false), "ABCDEFGHIJKLMNO  = ");
  EXPECT_EQ(TFileParser::FormatLine("", "v", false), std::string(15, ' ') + "  = v");
  EXPECT_EQ(TFileParser::FormatIntLine("Cost", -2147483647 - 1, false), Pad15("Cost") + "  = -2147483648");
}

TEST_F(TFileParserTest, WriteValueReplacesOrAppendsAndSavesTheWholeCache) {
  // A new file: one line, answer 0, the cache untouched.
  std::string Other = File("other.txt", "X = 1\r\n");
  EXPECT_EQ(TFileParser::GetValue(Other, "X", "", false), "1");
  std::string F = P("new.opt");
  EXPECT_EQ(TFileParser::WriteValue(F, "Name", "Paris", false), 0);
  EXPECT_EQ(ReadBytes(F), Pad15("Name") + "  = Paris\r\n");
  EXPECT_EQ(TFileParser::CachedFileName(), Other);

  // An existing key is replaced in place; lines the lookup trimmed come out trimmed.
  File("opts.opt", "  Speed = 1  \r\nName = Paris\r\n  Other = x  \n");
  F = P("opts.opt");
  EXPECT_EQ(TFileParser::WriteValue(F, "Name", "Lyon", true), 1);
  EXPECT_EQ(ReadBytes(F), "  Speed = 1  \r\n  " + Pad15("Name") + "  = Lyon\r\n  Other = x  \r\n");
  // A missing key is appended; the answer is the new last line.
  EXPECT_EQ(TFileParser::WriteValue(F, "Zoom", "3", false), 3);
  EXPECT_EQ(TFileParser::GetValue(F, "Zoom", "", false), "3");
  EXPECT_EQ(ReadBytes(F),
            "  Speed = 1  \r\n  " + Pad15("Name") + "  = Lyon\r\n  Other = x  \r\n" + Pad15("Zoom") +
                "  = 3\r\n");
  // Nothing is left beside the file.
  int Files = 0;
  for (const auto& E : std::filesystem::directory_iterator(Dir))
    if (E.path().filename() != "log0.txt") ++Files;
  EXPECT_EQ(Files, 3);
}

TEST_F(TFileParserTest, WriteValueThatCannotLoadOrSaveReportsAndLeavesTheFile) {
  // A link to nothing exists but cannot be read.
  std::filesystem::create_symlink(Dir / "nowhere.txt", Dir / "dangling.opt");
  EXPECT_EQ(TFileParser::WriteValue(P("dangling.opt"), "Name", "x", false), -1);
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(Dir / "dangling.opt")));
  EXPECT_FALSE(std::filesystem::exists(Dir / "nowhere.txt"));
  EXPECT_NE(LogText().find("Error on loading file: "), std::string::npos);
  // A file in a folder that does not exist cannot be written.
  EXPECT_EQ(TFileParser::WriteValue(P("no/such/folder.opt"), "Name", "x", false), -1);
  EXPECT_NE(LogText().find("TFileParser.WriteValue"), std::string::npos);
}

// ---- Loading: the cache and bad files -------------------------------------------------------

TEST_F(TFileParserTest, PreLoadCachesByTheExactName) {
  std::string F = File("Cache.txt", "A = 1\r\n");
  EXPECT_TRUE(TFileParser::PreLoad(F));
  EXPECT_FALSE(TFileParser::PreLoad(F));
  // Another spelling of the same file is another cache entry.
  std::string Upper = P("CACHE.TXT");
  EXPECT_TRUE(TFileParser::PreLoad(Upper));
  EXPECT_EQ(TFileParser::GetValue(Upper, "A", "", false), "1");
  fptest::WriteBytes(Dir / "Cache.txt", "A = 2\r\n");
  EXPECT_EQ(TFileParser::GetValue(Upper, "A", "", false), "1");  // the cached lines
  TFileParser::ForceReload = true;
  EXPECT_EQ(TFileParser::GetValue(Upper, "A", "", false), "2");
  EXPECT_TRUE(TFileParser::PreLoad(Upper));
}

TEST_F(TFileParserTest, MissingFileIsReportedAndFindsNothing) {
  std::string Good = File("good.txt", "A = 1\r\n{Unit}\r\n{/Unit}\r\n");
  EXPECT_EQ(TFileParser::GetValue(Good, "A", "", false), "1");
  std::string Missing = P("missing.txt");
  EXPECT_FALSE(TFileParser::PreLoad(Missing));
  // The lines of the file cached before are not taken for the missing file's.
  TStringList Dest;
  EXPECT_EQ(TFileParser::GetValue(Missing, "A", "def", false), "def");
  EXPECT_EQ(TFileParser::LastLine(), -1);
  EXPECT_FALSE(TFileParser::KeyExists(Missing, "A"));
  EXPECT_FALSE(TFileParser::ReadRecordFromFile(Missing, "{Unit}", "{/Unit}", 0, &Dest));
  EXPECT_EQ(TFileParser::GetLines().Count(), 0);
  EXPECT_EQ(TFileParser::CachedFileName(), "");
  std::string Log = LogText();
  EXPECT_NE(Log.find("[Error    ]  TFileParser.PreLoad"), std::string::npos);
  EXPECT_NE(Log.find("File not found:  " + Missing), std::string::npos);
  // The next call tries again.
  fptest::WriteBytes(Missing, "A = 5\r\n");
  EXPECT_EQ(TFileParser::GetValue(Missing, "A", "def", false), "5");
  // A folder and the empty name are no files.
  EXPECT_FALSE(TFileParser::PreLoad(Dir.string()));
  EXPECT_FALSE(TFileParser::PreLoad(""));
  EXPECT_EQ(TFileParser::GetValue("", "A", "def", false), "def");
}

TEST_F(TFileParserTest, UnreadableFileIsReportedAsALoadingError) {
  std::filesystem::create_symlink(Dir / "nowhere.txt", Dir / "dangling.txt");
  EXPECT_FALSE(TFileParser::PreLoad(P("dangling.txt")));
  EXPECT_EQ(TFileParser::GetValue(P("dangling.txt"), "A", "def", false), "def");
  EXPECT_NE(LogText().find("Error on loading file:  " + P("dangling.txt")), std::string::npos);
}

TEST_F(TFileParserTest, LineEndsOfEveryKind) {
  struct Case {
    const char* What;
    std::string Bytes;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"empty", "", {}},
      {"CR LF", "A = 1\r\nB = 2\r\n", {"A = 1", "B = 2"}},
      {"LF", "A = 1\nB = 2\n", {"A = 1", "B = 2"}},
      {"lone CR", "A = 1\rB = 2\r", {"A = 1", "B = 2"}},
      {"no final line end", "A = 1\r\nB = 2", {"A = 1", "B = 2"}},
      {"mixed", "A = 1\rB = 2\nC = 3\r\n\r\nD = 4", {"A = 1", "B = 2", "C = 3", "", "D = 4"}},
      {"LF CR is two breaks", "A = 1\n\rB = 2", {"A = 1", "", "B = 2"}},
      {"only a break", "\r\n", {""}},
  };
  int N = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    std::string F = File("ends" + std::to_string(N++) + ".txt", C.Bytes);
    EXPECT_TRUE(TFileParser::PreLoad(F));
    EXPECT_EQ(LinesOf(TFileParser::GetLines()), C.Lines);
    if (C.Lines.size() > 1) {
      EXPECT_EQ(TFileParser::GetValue(F, "B", "def", false), "2");
    }
    EXPECT_EQ(TFileParser::GetValue(F, "Z", "def", false), "def");
  }
}

TEST_F(TFileParserTest, BinaryAndInvalidBytesAreKeptAsTheyAre) {
  std::string Bytes = std::string("\x00\x01\xff\xfe", 4) + "\r\n" +
                      "Name = \xc3\x28\xa0\xe9t\xe9\r\n" +  // invalid UTF-8, Windows-1252 letters
                      std::string("Nul = a\x00z\r\n", 11) + "\x80\x81\x8d\x8f\x90\x9d" +
                      std::string("\x00", 1);
  std::string F = File("binary.dat", Bytes);
  EXPECT_TRUE(TFileParser::PreLoad(F));
  EXPECT_EQ(TFileParser::GetLines().Count(), 4);
  EXPECT_EQ(TFileParser::GetValue(F, "Name", "", true), "\xc3\x28\xa0\xe9t\xe9");
  EXPECT_EQ(TFileParser::GetValue(F, "Nul", "", true), std::string("a\x00z", 3));
  EXPECT_EQ(TFileParser::GetValue(F, "\xe9t\xe9", "def", false), "def");
  TStringList Dest;
  EXPECT_FALSE(TFileParser::ReadRecordFromFile(F, "{Unit}", "{/Unit}", 0, &Dest));
  // And the whole file comes back byte for byte through the writer (CR LF line ends).
  EXPECT_EQ(TFileParser::WriteValue(F, "Extra", "1", false), 4);
  std::string Saved = ReadBytes(F);
  EXPECT_EQ(Saved.substr(0, 6), std::string("\x00\x01\xff\xfe\r\n", 6));
  EXPECT_NE(Saved.find(std::string("Nul = a\x00z\r\n", 11)), std::string::npos);
}

TEST_F(TFileParserTest, OneMegabyteLine) {
  std::string Big(1 << 20, 'v');
  std::string F = File("big.txt", "Before = 1\nHuge = " + Big + "\nAfter = 2");
  EXPECT_EQ(TFileParser::GetValue(F, "Huge", "", true), Big);
  EXPECT_EQ(TFileParser::GetValue(F, "After", "", true), "2");
  EXPECT_FALSE(TFileParser::KeyExists(F, "vv"));
  // A line of one megabyte without any line break, and a key of that size.
  std::string G = File("bigkey.txt", Big + " = x");
  EXPECT_EQ(TFileParser::GetValue(G, Big, "", true), "x");
}
