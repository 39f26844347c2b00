// Aliases, parse variables and include files of the text data-file reader.
#include "test_fileparser_util.h"

#include <ctime>
#include <functional>
#include <iterator>
#include <random>

#include "core/UFileParser.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "platform/UStringList.h"

using fptest::Fixtures;
using fptest::LinesOf;
using fptest::TFileParserTest;

namespace {

// Pads a key the way rewritten lines do: "Type" gets 11 blanks. Key may have at most 15
// characters, because the subtraction is unsigned and a longer key would ask for a gigantic
// string.
std::string AliasPad15(const std::string& Key) { return Key + std::string(15 - Key.size(), ' '); }

// Clears the list before filling it, so one list can serve several checks in a row. The pointer
// returned is the caller's own list, handed back so that the call can be dereferenced inside an
// argument.
TStringList* Fill(TStringList& L, const std::vector<std::string>& Lines) {
  L.Clear();
  for (const std::string& S : Lines) L.Add(S);
  return &L;
}

}  // namespace

// ---- Alias files ----------------------------------------------------------------------------

TEST_F(TFileParserTest, MakeAliasesReadsTheIniFilesOfTheFolder) {
  TFileParser::AddAlias("Old", "1");
  const std::string Folder = Fixtures() + "/Aliases";
  // Lines taken: 8 of a.ini (one of them refused for its inner "$"), 3 of b.ini.
  EXPECT_EQ(TFileParser::MakeAliases(Folder, "$"), 11);
  // Lines taken and aliases kept are different counts. The name with the inner "$" and the second
  // "Dup" are taken but not stored: 11 - 1 - 1 = 9.
  EXPECT_EQ(TFileParser::AliasCount(), 9);
  struct Case {
    std::string Name;
    std::string Value;  // with NoDefault false: the name itself when there is no such alias
  } Cases[] = {
      {"INFANTRY", "12"},          // comment cut
      {"$infantry", "12"},         // any case, indicator dropped
      {"Armour", "30"},            // blanks around the "="
      {"spaced name", "v w"},      // inner blanks kept
      {"OnlyComment", ""},         // a value that is only a comment
      {"12", "twelve"},            // numeric name: accepted, reported
      {"Dup", "first"},            // the first file of the listing wins
      {"Cavalry", "14"},           // LF line ends
      {"Nested", "$Infantry|$Armour|"},
      {"NoValue", "NoValue"},      // empty value: ignored
      {"NoEquals", "NoEquals"},    // no "="
      {"Plain", "Plain"},          // no "$" in front
      {"A$B", "A$B"},              // inner indicator: refused
      {"FromSubfolder", "FromSubfolder"},  // subfolders are not read
      {"NotIni", "NotIni"},        // only "*.ini"
      {"Old", "Old"},              // the list was cleared first
  };
  // Asking with the default on tells an alias with an empty value from one that is absent:
  // "OnlyComment" gives "", while "NoValue" gives back its own name.
  for (const Case& C : Cases) EXPECT_EQ(TFileParser::GetAlias(C.Name, false), C.Value) << C.Name;

  std::string Log = LogText();
  EXPECT_NE(Log.find("TFileParser.MakeAliases  11  Aliases loaded, out of  2 files "),
            std::string::npos);
  // The path of the file stands between the two halves of this message and depends on where the
  // fixtures lie, so the halves are searched separately.
  EXPECT_NE(Log.find("TFileParser.MakeAliases: Adding Alias: 12 is a numeric in file "),
            std::string::npos);
  EXPECT_NE(Log.find("a.ini this is deemed misleading, please change."), std::string::npos);
  EXPECT_NE(Log.find("[Warning  ]  => TFileParser.AddAlias: Alias has a"), std::string::npos);
}

// The list is emptied even when there is nothing to load, so a failed load does not leave the
// aliases of an earlier folder in use.
TEST_F(TFileParserTest, MakeAliasesOfAMissingFolderLoadsNothing) {
  TFileParser::AddAlias("Old", "1");
  EXPECT_EQ(TFileParser::MakeAliases(P("NoAliases"), "$"), 0);
  EXPECT_EQ(TFileParser::AliasCount(), 0);
  EXPECT_NE(LogText().find("TFileParser.MakeAliases  0  Aliases loaded, out of  0 files "),
            std::string::npos);
}

TEST_F(TFileParserTest, AddAliasKeepsTheFirstValueAndRefusesInnerIndicators) {
  TFileParser::AddAlias("$Dup", "first");
  TFileParser::AddAlias("dup", "second");
  EXPECT_EQ(TFileParser::GetAlias("DUP", true), "first");
  // The second value for "dup" is dropped without a word; the same drop is reported once
  // MultipleAliasCheck is 1. The stored value is the first one in both cases.
  EXPECT_EQ(LogText().find("Alias already in list"), std::string::npos);
  MultipleAliasCheck = 1;
  TFileParser::AddAlias("Aaa", "x");
  TFileParser::AddAlias("DUP", "third");
  EXPECT_NE(LogText().find("=> TFileParser.AddAlias : Alias already in list: DUP third at position 1"),
            std::string::npos);

  TFileParser::AddAlias("$a$b", "1");  // a leading indicator goes, a later one stays
  EXPECT_EQ(TFileParser::GetAlias("A$B", true), "1");
  // With no indicator in front, the inner one makes the whole name refused, unlike "$a$b" above.
  // The lookup passes true, so the missing alias shows as an empty string instead of its name.
  TFileParser::AddAlias("c$d", "1");
  EXPECT_EQ(TFileParser::GetAlias("C$D", true), "");
  EXPECT_NE(LogText().find("=> TFileParser.AddAlias: Alias has a"), std::string::npos);
  // Parse variables follow the same rule, and the count proves that the refused one was not stored
  // under some changed name.
  TFileParser::AddParseVar("e$f", "1");
  EXPECT_EQ(TFileParser::ParseVarCount(), 0);
  EXPECT_NE(LogText().find("=> TFileParser.AddParseVar: ParseVar"), std::string::npos);
}

// The two lookups differ when nothing is found and a default is wanted: an unknown alias loses its
// indicator ("$foo" gives "foo"), an unknown parse variable keeps it and comes back in capitals
// ("$FOO"). Stored values keep their case.
TEST_F(TFileParserTest, GetAliasAndGetParseVarDefaults) {
  TFileParser::AddAlias("Known", "Value Kept");
  TFileParser::AddParseVar("Lang", "French");
  EXPECT_EQ(TFileParser::GetAlias("$known", true), "Value Kept");
  EXPECT_EQ(TFileParser::GetAlias("$foo", false), "foo");
  EXPECT_EQ(TFileParser::GetAlias("$foo", true), "");
  EXPECT_EQ(TFileParser::GetParseVar("$lang", false), "French");
  EXPECT_EQ(TFileParser::GetParseVar("$foo", false), "$FOO");
  EXPECT_EQ(TFileParser::GetParseVar("foo", true), "");
}

TEST_F(TFileParserTest, ReadParseVar) {
  std::string F = File("strings.txt", "Language = French // not a comment here\r\nEmpty =\r\n");
  std::string G = File("other.txt", "Language = German\r\n");
  std::string Var = "set";
  // With false as the last argument, a variable that already holds text is left alone: the call
  // returns false and registers no parse variable, although the key is in the file.
  EXPECT_FALSE(TFileParser::ReadParseVar(F, "Language", Var, false));
  EXPECT_EQ(Var, "set");
  EXPECT_EQ(TFileParser::ParseVarCount(), 0);
  Var.clear();
  EXPECT_TRUE(TFileParser::ReadParseVar(F, "Language", Var, false));
  EXPECT_EQ(Var, "French // not a comment here");
  // True as the last argument lets the file replace a variable that is already set. The registered
  // parse variable does not follow: the first value stays, so Var is "German" while GetParseVar
  // still answers with the French text.
  EXPECT_TRUE(TFileParser::ReadParseVar(G, "Language", Var, true));
  EXPECT_EQ(Var, "German");
  EXPECT_EQ(TFileParser::GetParseVar("Language", true), "French // not a comment here");
  // A missing key returns false and leaves Var as it was, even when overwriting is allowed.
  EXPECT_FALSE(TFileParser::ReadParseVar(F, "Missing", Var, true));
  EXPECT_EQ(Var, "German");
  // A key that is present with nothing after the "=" counts as found, so it returns true and
  // empties Var.
  EXPECT_TRUE(TFileParser::ReadParseVar(F, "Empty", Var, true));
  EXPECT_EQ(Var, "");
}

// ---- Expansion ------------------------------------------------------------------------------

TEST_F(TFileParserTest, ExpandLineAliases) {
  TFileParser::AddAlias("A", "1");
  TFileParser::AddAlias("B", "2");
  TFileParser::AddAlias("Infantry", "12");
  // This name and "A;1" contain characters that can also end a name, which shows the terminator
  // rules at work. "$A B" gives 7 when blanks are allowed in names, but "1 B" when the blank ends
  // the name at "A".
  TFileParser::AddAlias("A B", "7");
  TFileParser::AddAlias("A;1", "9");
  // The value is expanded in turn and in any case: "$NESTED" becomes "$A|$b|", then "1|$b|", then
  // "1|2|".
  TFileParser::AddAlias("Nested", "$A|$b|");
  // A value with its own "=" must not move the end of the key: the first "=" of the line still
  // counts, giving "x=1" as the value of "Y".
  TFileParser::AddAlias("Eq", "x=$A");
  struct Case {
    bool BlanksAllowed;
    std::string Line;
    std::string Expected;
  } Cases[] = {
      {true, "Type = $infantry", AliasPad15("Type") + "  = 12"},
      {true, "Cost = $A|$B|", AliasPad15("Cost") + "  = 1|2|"},
      {true, "Cost = $Unknown|5|", AliasPad15("Cost") + "  = UNKNOWN|5|"},
      {true, "Name = $A B", AliasPad15("Name") + "  = 7"},
      {false, "Name = $A B", AliasPad15("Name") + "  = 1 B"},
      {false, "Name = $A B|x", AliasPad15("Name") + "  = 7|x"},  // "|" comes before the blank rule
      {true, "$A;x", "1;x"},
      {true, "$A;1|2", "9|2"},  // "|" takes precedence over ";"
      {true, "5$", "5"},
      {true, "X = a$|$", AliasPad15("X") + "  = a|"},
      {true, "X = $ a |z", AliasPad15("X") + "  = 1|z"},
      {true, "X = $NESTED", AliasPad15("X") + "  = 1|2|"},
      {true, "   Indented   =  $A   ", AliasPad15("Indented") + "  = 1"},
      {true, "= $A", "1"},
      {true, "$A", "1"},
      {true, "Y = $Eq", AliasPad15("Y") + "  = x=1"},
      {true, "$Key = 3", "$Key = 3"},  // the key is never searched
      {true, "Plain = text", "Plain = text"},
      {true, "", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    TFileParser::AliasBlanksAllowed = C.BlanksAllowed;
    std::string Line = C.Line;
    // The result must say whether the line changed. C++ does not fix which argument is evaluated
    // first, so Line may still hold the old text when the right side reads it; comparing
    // C.Expected as well gives the same answer in either order.
    EXPECT_EQ(TFileParser::ExpandLineAliases(Line, "$"), Line != C.Line || C.Expected != C.Line);
    EXPECT_EQ(Line, C.Expected);
  }
  TStringList L;
  // One changed line is enough for true. "P = 1" keeps its spacing because lines without an alias
  // are not rewritten, and a lone "$" has an empty name, which leaves an empty value.
  EXPECT_TRUE(TFileParser::ExpandAliases(*Fill(L, {"P = 1", "Q = $B", "R = $"}), "$"));
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"P = 1", AliasPad15("Q") + "  = 2", AliasPad15("R") + "  = "}));
  EXPECT_FALSE(TFileParser::ExpandAliases(*Fill(L, {"P = 1", "$Q = 1"}), "$"));
}

// These cycles add just a few characters a round, so 2000 characters is far below the cap on
// growth and the stop has to come from a limit on the rounds. The "$" still in the line shows that
// the expansion was cut off, not finished.
TEST_F(TFileParserTest, SelfReferringAliasesStop) {
  TFileParser::AddAlias("Self", "x$Self");
  TFileParser::AddAlias("Ping", "$Pong|");
  TFileParser::AddAlias("Pong", "$Ping");
  for (std::string Line : {std::string("V = $Self"), std::string("V = $Ping")}) {
    SCOPED_TRACE(Line);
    EXPECT_TRUE(TFileParser::ExpandLineAliases(Line, "$"));
    EXPECT_NE(Line.find('$'), std::string::npos);
    EXPECT_LT(Line.size(), 2000u);
  }
  // A long value that refers back to itself stops once the line has grown by 64 KiB.
  TFileParser::AddAlias("Grow", std::string(30000, 'x') + "|$Grow");
  std::string Line = "V = $Grow";
  EXPECT_TRUE(TFileParser::ExpandLineAliases(Line, "$"));
  // 9 is the length of "V = $Grow", 65536 the allowed growth, and 20 leaves room for the key
  // padded to 15 plus "  = ".
  EXPECT_LE(Line.size(), 9u + 65536u + 20u);
  // Two rounds fit under the cap and a third does not: 2 * 30001 characters, the 5 of "$Grow" and
  // the 19 of the key make 60026, while a third round would give 90027.
  EXPECT_GT(Line.size(), 60000u);
  EXPECT_NE(LogText().find("TFileParser.ExpandLineAliases"), std::string::npos);
}

TEST_F(TFileParserTest, LoadingExpandsAliasesAndWritingKeepsThemExpanded) {
  // The aliases must exist before the file is read, since its lines are expanded as they are
  // loaded.
  TFileParser::MakeAliases(Fixtures() + "/Aliases", "$");
  // The test works on a copy because WriteValue below rewrites the file.
  std::string F = File("Data.txt", fptest::ReadBytes(Fixtures() + "/Data.txt"));
  EXPECT_EQ(TFileParser::GetValue(F, "Type", "", false), "12");
  EXPECT_EQ(TFileParser::GetValue(F, "Cost", "", false), "30|UNKNOWN|");
  TStringList Rec;
  ASSERT_TRUE(TFileParser::ReadRecordFromFile(F, "{Unit}", "{/Unit}", 0, &Rec));
  // Expanded lines are rewritten in the standard form and lose their indentation.
  EXPECT_EQ(LinesOf(Rec), (std::vector<std::string>{"{Unit}", AliasPad15("Kind") + "  = 14", "{/Unit}"}));
  EXPECT_EQ(TFileParser::WriteValue(F, "Name", "Lyon", false), 0);
  // Setting one value writes all the loaded lines back, so the aliases in "Type", "Cost" and
  // "Kind" are replaced in the file by their expansions, although only "Name" was set.
  EXPECT_EQ(fptest::ReadBytes(F), AliasPad15("Name") + "  = Lyon\r\n" + AliasPad15("Type") + "  = 12\r\n" +
                                      AliasPad15("Cost") + "  = 30|UNKNOWN|\r\n{Unit}\r\n" +
                                      AliasPad15("Kind") + "  = 14\r\n{/Unit}\r\n");
}

// ---- Includes -------------------------------------------------------------------------------

TEST_F(TFileParserTest, ParseForIncludesSplicesFilesInPlace) {
  const std::string Inc = Fixtures() + "/Includes";
  const std::string Events = Fixtures() + "/Events";
  // Count is the number of files spliced in, nested ones included: a spliced line can itself name
  // a file, so "Outer.inc" gives 2. The empty strings in Result come from the line end that closes
  // an included file, which yields one more, empty line. A line whose file is not found stays,
  // without its outer blanks.
  struct Case {
    const char* What;
    std::vector<std::string> Lines;
    std::string Folder;
    bool Recursive;
    std::string Keyword;
    int32_t Count;
    std::vector<std::string> Result;
  } Cases[] = {
      {"one file", {"Start", "  Common.inc  ", "End"}, Inc, false, ".inc", 1,
       {"Start", "Common1 = 1", "Common2 = 2", "", "End"}},
      {"nested", {"Outer.inc"}, Inc, false, ".inc", 2,
       {"OuterStart = 1", "InnerLine = 1", "", "OuterEnd = 1", ""}},
      {"missing file stays", {"  Nothing.inc"}, Inc, false, ".inc", 0, {"Nothing.inc"}},
      {"keyword has its exact case", {"Common.INC"}, Inc, false, ".inc", 0, {"Common.INC"}},
      {"file names any case", {"common.INC"}, Inc, false, ".INC", 1, {"Common1 = 1", "Common2 = 2", ""}},
      {"two matches are none", {"Cycle?.inc"}, Inc, false, ".inc", 0, {"Cycle?.inc"}},
      {"subfolders when recursive", {"Deep.sct"}, Events, true, ".sct", 1, {"DeepEvent = 1", ""}},
      {"not without", {"Deep.sct"}, Events, false, ".sct", 0, {"Deep.sct"}},
      {"empty keyword", {"Common.inc"}, Inc, false, "", 0, {"Common.inc"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TStringList L;
    EXPECT_EQ(TFileParser::ParseForIncludes(*Fill(L, C.Lines), C.Folder, C.Recursive, C.Keyword),
              C.Count);
    EXPECT_EQ(LinesOf(L), C.Result);
  }
}

TEST_F(TFileParserTest, IncludeCycleStopsAtTheCap) {
  TStringList L;
  Fill(L, {"CycleA.inc"});
  EXPECT_EQ(TFileParser::ParseForIncludes(L, Fixtures() + "/Includes", false, ".inc"), 128);
  // An include takes away the line that names the file and puts three in its place, a gain of two:
  // 1 + 128 * 2 = 257 lines.
  EXPECT_EQ(L.Count(), 128 * 2 + 1);
  std::string Log = LogText();
  EXPECT_NE(Log.find("[Error    ]  TFileParser.ParseForIncludes"), std::string::npos);
  EXPECT_NE(Log.find("has reached the maximum number of includes allowed: 128 if you are sure "
                     "there are no cyclical references involved, then increase this variable: "
                     "incMaxNumber"),
            std::string::npos);
}

TEST_F(TFileParserTest, IncludesResolveOnlyInsideTheirFolder) {
  // This file really exists next to the include folder, so a count of 0 below means that the name
  // was refused, not that there was nothing to find.
  fptest::WriteBytes(Dir / "secret.inc", "Secret = 1\r\n");
  fptest::WriteBytes(Dir / "Includes" / "sub" / "Part.inc", "Part = 1\r\n");
  const std::string Folder = P("Includes");
  // The names try to leave by parent steps with either slash, with blanks around the dots, after
  // first entering "sub", by a full path, from the root and with a drive letter. The one with the
  // NUL gives its length, 17, because a string built from a bare literal would end at the NUL.
  const std::vector<std::string> Refused = {
      "..\\secret.inc", "../secret.inc", "sub\\..\\..\\secret.inc", "sub/ .. /../secret.inc",
      "...\\secret.inc", P("secret.inc"), "\\secret.inc", "C:\\secret.inc", "c:secret.inc",
      // A NUL would end the path early: "sub\<NUL>x" would search "sub" itself, for ever.
      std::string("sub\\.\0x.\\Part.inc", 17), "sub\\\tPart.inc"};
  for (const std::string& Name : Refused) {
    SCOPED_TRACE(Name);
    TStringList L;
    EXPECT_EQ(TFileParser::ParseForIncludes(*Fill(L, {Name}), Folder, true, ".inc"), 0);
    // A refused line stays in the list exactly as it was, control characters included.
    EXPECT_EQ(LinesOf(L), std::vector<std::string>{Name});
  }
  EXPECT_NE(LogText().find("[Warning  ]  TFileParser.ParseForIncludes"), std::string::npos);
  // A subfolder inside the folder is fine, and so is a name with dots inside.
  TStringList L;
  // The subfolder is reached without the recursive flag because the line names it. There is no
  // "a..b.inc", so that line stays and the count is 1.
  EXPECT_EQ(TFileParser::ParseForIncludes(*Fill(L, {"sub\\Part.inc", "a..b.inc"}), Folder, false, ".inc"), 1);
  EXPECT_EQ(LinesOf(L), (std::vector<std::string>{"Part = 1", "", "a..b.inc"}));
}

TEST_F(TFileParserTest, LargeFilesLoadTheSameAsSmallOnes) {
  // Past a few megabytes the file is split by several threads: the lines, their expansion and
  // the reports must not change.
  TFileParser::AddAlias("A", "1");
  // This alias refers to itself, so a line using it is stopped and reported, which gives the test
  // reports to count.
  TFileParser::AddAlias("Self", "$Self|");
  std::string Bytes;
  // A fixed seed and unsigned arithmetic, which wraps by definition, build the same file on every
  // run.
  uint32_t R = 12345;
  // Mixed line ends, two of them pairs, matter here: the place where the text is divided between
  // threads may fall inside a pair, which must still count as one line end.
  const char* const Ends[] = {"\r\n", "\n", "\r", "\n\r"};
  int32_t SelfLines = 0;
  while (Bytes.size() < (9u << 20)) {
    R = R * 1103515245u + 12345u;
    // The choice uses the higher bits because the low bits of this kind of generator repeat after
    // a short cycle.
    switch ((R >> 16) % 5) {
      case 0: Bytes += "Key" + std::to_string(R % 1000) + " = $a|$Unknown|"; break;
      case 1: Bytes += "  {Unit}"; break;
      case 2: Bytes += "Plain = value " + std::to_string(R); break;
      // Three looping lines keep the reports few enough to be written one by one; a larger number
      // is summed up in a single message, as the test with 200 stopped lines shows.
      case 3: if (SelfLines < 3) { Bytes += "Loop = $Self"; ++SelfLines; } break;
      default: Bytes += std::string(R % 40, 'x'); break;
    }
    Bytes += Ends[(R >> 8) % 4];
  }
  Bytes += "Last = $A";  // no final line end
  std::string F = File("large.txt", Bytes);
  ASSERT_TRUE(TFileParser::PreLoad(F));
  const std::vector<std::string> Loaded = LinesOf(TFileParser::GetLines());
  size_t Reports = 0;
  // The log has to be copied before ExpandAliases runs below, because that call meets the same
  // looping lines and would report them again.
  const std::string Log = LogText();
  for (size_t P = Log.find("[Error    ]  TFileParser.ExpandLineAliases"); P != std::string::npos;
       P = Log.find("[Error    ]  TFileParser.ExpandLineAliases", P + 1))
    ++Reports;
  // The reference result splits the same bytes with SetText and expands them afterwards, as two
  // separate steps, so a difference in either splitting or expansion shows up.
  TStringList Expected;
  Expected.SetText(Bytes);
  TFileParser::ExpandAliases(Expected, "$");
  EXPECT_EQ(Loaded, LinesOf(Expected));
  EXPECT_EQ(Reports, static_cast<size_t>(SelfLines));
  EXPECT_EQ(TFileParser::GetValue(F, "Last", "", false), "1");
}

// ---- Hostile input: every case must finish in milliseconds ----------------------------------

namespace {

// The processor time of the work (every thread of the process): a quadratic expansion takes
// minutes, and the wall clock would also count the time spent waiting for a processor.
double Seconds(const std::function<void()>& Work) {
  const std::clock_t T0 = std::clock();
  Work();
  return static_cast<double>(std::clock() - T0) / CLOCKS_PER_SEC;
}

// The expansion of the old rescanning form, step by step, for lines whose aliases have
// trimmed values without "=": the one-pass expansion must give the same text.
std::string StepwiseExpansion(std::string Line) {
  // A round replaces the first indicator of the value and starts over on the new text, which is
  // how aliases inside an inserted value get their turn. The guard ends the loop should an alias
  // refer to itself.
  for (int Guard = 0; Guard < 10000; ++Guard) {
    // The first "=" is looked up anew in every round. On a line without a key, an "=" brought in
    // by a value would be taken for the end of a key, hence the condition on the values.
    const size_t Eq = Line.find('=');
    size_t VB = Eq == std::string::npos ? 0 : Eq + 1, VE = Line.size();
    while (VB < VE && static_cast<unsigned char>(Line[VB]) <= 0x20) ++VB;
    while (VE > VB && static_cast<unsigned char>(Line[VE - 1]) <= 0x20) --VE;
    const size_t P = Line.find('$', VB);
    if (P == std::string::npos || P >= VE) break;
    auto Find = [&](char C) {
      size_t X = Line.find(C, P + 1);
      return (X == std::string::npos || X >= VE) ? std::string::npos : X;
    };
    // The order of these searches is the precedence, whatever comes first in the text: in "$A;1|2"
    // the "|" is found first, so the name is "A;1" and not "A". A blank is tried last, and only if
    // it may not be part of a name.
    size_t T = Find('|');
    if (T == std::string::npos) T = Find(';');
    if (T == std::string::npos && !TFileParser::AliasBlanksAllowed) T = Find(' ');
    if (T == std::string::npos) T = VE;
    std::string Name = Trim(Line.substr(P + 1, T - P - 1));
    for (char& C : Name) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    // A name holding the indicator is never an alias.
    std::string Value = Name.find('$') == std::string::npos ? TFileParser::GetAlias(Name, true) : "";
    // An unknown name stays as text in capitals, without its indicator, so the round still uses up
    // one "$". "$a$a" first becomes "A$A", then the second indicator is expanded and the result is
    // "A1".
    if (Value.empty()) Value = Name;
    size_t KB = 0, KE = Eq == std::string::npos ? 0 : Eq;
    while (KB < KE && static_cast<unsigned char>(Line[KB]) <= 0x20) ++KB;
    while (KE > KB && static_cast<unsigned char>(Line[KE - 1]) <= 0x20) --KE;
    std::string New;
    // A key under 15 characters is padded, a longer one is kept whole. With an empty key New stays
    // empty and the "=" disappears: "= $A" becomes "1".
    if (KE > KB) New = Line.substr(KB, KE - KB) + std::string(KE - KB < 15 ? 15 - (KE - KB) : 0, ' ') + "  = ";
    // Copying resumes at T, so the terminator itself stays in the line, and ends at VE, which
    // drops trailing blanks.
    Line = New + Line.substr(VB, P - VB) + Value + Line.substr(T, VE - T);
  }
  return Line;
}

}  // namespace

TEST_F(TFileParserTest, OnePassExpansionMatchesTheStepwiseOne) {
  TFileParser::AddAlias("A", "1");
  TFileParser::AddAlias("BB", "x|$A|y");
  TFileParser::AddAlias("C", "$BB;$A");
  TFileParser::AddAlias("D E", "de");
  TFileParser::AddAlias("F;G", "fg");
  const char* Parts[] = {"$A", "$bb", "$C", "$D E", "$F;G", "$", "$X", "|", ";", " ", "k",
                         "$a$a", "$$", " $ A ", "Z"};
  // The seed is fixed, so a failing line turns up again on the next run.
  std::mt19937 Rng(42);
  for (bool Blanks : {true, false}) {
    TFileParser::AliasBlanksAllowed = Blanks;
    for (int I = 0; I < 3000; ++I) {
      // About a third of the lines have no key; the others have one with or without blanks around
      // it, since the key decides how a line is rewritten.
      std::string Line = (Rng() % 3 == 0) ? "" : (Rng() % 2 ? "Key = " : "  Key2=");
      const int N = static_cast<int>(Rng() % 8);
      for (int K = 0; K < N; ++K) Line += Parts[Rng() % std::size(Parts)];
      SCOPED_TRACE("[" + Line + "]");
      std::string Got = Line;
      TFileParser::ExpandLineAliases(Got, "$");
      ASSERT_EQ(Got, StepwiseExpansion(Line));
    }
  }
}

TEST_F(TFileParserTest, HostileAliasesExpandInLinearTime) {
  // A 1 MB line of "$a|$a|...": one alias per three bytes.
  TFileParser::AddAlias("a", "xy");
  std::string Line = "V = ";
  while (Line.size() < (1u << 20)) Line += "$a|";
  std::string Got = Line;
  EXPECT_LT(Seconds([&] { TFileParser::ExpandLineAliases(Got, "$"); }), 3.0);
  EXPECT_EQ(Got.size(), Line.size() + 15);  // the key padded to 15 and "  = "; "xy" for "$a"
  EXPECT_EQ(Got.find('$'), std::string::npos);
  // One long name without an end, full of indicators: the text up to each stays.
  std::string Dollars = "V = " + std::string(200000, 'b');
  // Every second character becomes an indicator, 100000 in all with no terminator after them.
  // Searching or copying the rest of the line for each would take quadratic time.
  for (size_t I = 4; I < Dollars.size(); I += 2) Dollars[I] = '$';
  EXPECT_LT(Seconds([&] { TFileParser::ExpandLineAliases(Dollars, "$"); }), 3.0);
  // An alias whose value doubles at every level, used by many lines of a file: each line
  // stops at the cap on growth (rebuilt at every alias, as before, a line would be copied
  // hundreds of times), and the stopped lines are reported in a few lines.
  TFileParser::AddAlias("D0", std::string(200, 'x'));
  // Each level names the one below twice, so a full expansion of "$D30" would hold 2^30 copies of
  // the 200 characters, over 200 GB.
  for (int K = 1; K <= 30; ++K)
    TFileParser::AddAlias("D" + std::to_string(K),
                          "$D" + std::to_string(K - 1) + "|$D" + std::to_string(K - 1));
  std::string Text;
  for (int I = 0; I < 200; ++I) Text += "Key = $D30\r\n";
  TStringList Lines;
  ClearLog();
  EXPECT_LT(Seconds([&] { TFileParser::SplitText(Text, Lines, true); }), 3.0);
  ASSERT_EQ(Lines.Count(), 200);
  // 15 + 4 is the padded key with "  = ", then comes the permitted growth and a little slack. The
  // lower bound that follows makes sure that the line was expanded close to the cap and not simply
  // left alone.
  EXPECT_LE(Lines[0].size(), 15u + 4u + static_cast<size_t>(TFileParser::MaxAliasGrowth) + 20u);
  EXPECT_GT(Lines[0].size(), 40000u);
  EXPECT_EQ(Lines[199], Lines[0]);
  const std::string Log = LogText();
  size_t Reports = 0;
  for (size_t P = Log.find("TFileParser.ExpandLineAliases"); P != std::string::npos;
       P = Log.find("TFileParser.ExpandLineAliases", P + 1))
    ++Reports;
  // Ten stopped lines are reported singly and one message covers the other 190, which makes 11 for
  // the 200 lines.
  EXPECT_LE(Reports, 11u);
  EXPECT_NE(Log.find("Alias expansion stopped on 190 more lines"), std::string::npos) << Log;
}

TEST_F(TFileParserTest, AFileThatIncludesItselfTwiceStopsAtTheCaps) {
  // Few lines: the count of files stops it; long lines: the bytes.
  Write("Inc/Small.inc", "Line = 1\r\nSmall.inc\r\nSmall.inc\r\n");
  std::string Big;
  // A line has 2009 bytes: 7 for "Line = ", 2000 for the text and 2 for the line end. With the two
  // 9-byte include lines the file has 400 * 2009 + 18 = 803618 bytes. The expected count divides
  // the cap by this and rounds down, so a file that would pass the cap is not spliced in.
  for (int I = 0; I < 400; ++I) Big += "Line = " + std::string(2000, 'x') + "\r\n";
  Write("Inc/Big.inc", Big + "Big.inc\r\nBig.inc\r\n");
  struct Case {
    const char* File;
    int32_t Count;
    const char* Report;
  } Cases[] = {
      {"Small.inc", TFileParser::incMaxNumber, "has reached the maximum number of includes allowed"},
      {"Big.inc", TFileParser::incMaxBytes / (400 * 2009 + 18), "has reached the maximum size of included text allowed"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    // The log is cleared for each case so that the report of one cap cannot satisfy the check for
    // the other.
    ClearLog();
    TStringList L;
    L.Add(C.File);
    int32_t Count = 0;
    EXPECT_LT(Seconds([&] { Count = TFileParser::ParseForIncludes(L, P("Inc"), false, ".inc"); }), 5.0);
    EXPECT_EQ(Count, C.Count);
    EXPECT_NE(LogText().find(C.Report), std::string::npos);
  }
}
