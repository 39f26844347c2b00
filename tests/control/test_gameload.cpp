// A game file read from its file finds its records on the lines its split marked (the blank
// ones and those whose first byte above a blank is "{"); a list of lines is read by the walk
// over every line. Lines that only such a split could get wrong (blank lines and stray lines
// between records, tabs and control bytes before tags, indentation of the header and the
// closing line, a record tag inside the header) give the same answer, reports and game either
// way.
#include <filesystem>

#include "core/ZuProcUtils.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace {

using gamefiletest::Lines;
using gamefiletest::Text;

const std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
const std::string Shipped = Module + "Saves/MXB_Sample.hst";

class GameLoad : public gamefiletest::TSampleModuleTest {};

TEST_F(GameLoad, MarkedLinesFindTheRecordsTheWalkFinds) {
  std::string Why;
  ASSERT_TRUE(LoadModuleForGame(Module, Why)) << Why;
  TGameSim& G = *GameSim;
  ASSERT_TRUE(G.LoadFromFile(Shipped)) << AllLog();
  const std::string Host = qortest::ReadBytes(Shipped);
  // The file with line Nth equal (trimmed) to Line changed: Edit gets the list and the index.
  auto Changed = [&Host](const std::string& Line, int32_t Nth, const std::function<void(TStringList&, int32_t)>& Edit) {
    TStringList L = Lines(Host);
    for (int32_t I = 0; I < L.Count(); ++I)
      if (Trim(L[I]) == Line && Nth-- == 0) {
        Edit(L, I);
        return L.Text();
      }
    ADD_FAILURE() << "no line " << Line;
    return std::string();
  };
  auto Insert = [&](const std::string& Before, int32_t Nth, const std::string& What) {
    return Changed(Before, Nth, [&What](TStringList& L, int32_t I) { L.Insert(I, What); });
  };
  auto Indent = [&](const std::string& Line, int32_t Nth, const std::string& By) {
    return Changed(Line, Nth, [&By](TStringList& L, int32_t I) { L.SetStrings(I, By + Trim(L[I])); });
  };
  TStringList HostLines = Lines(Host);
  auto Header = [&HostLines](int32_t Line, const std::string& Text) {
    TStringList L = Lines(HostLines.Text());
    L.SetStrings(Line, Text);
    return L.Text();
  };
  const std::string Cases[][2] = {
      {"a blank line between records", Insert("{Faction}", 1, "")},
      {"blanks and tabs between records", Insert("{Faction}", 2, " \t  ")},
      {"a stray line between records", Insert("{Faction}", 1, "  stray")},
      {"a stray control byte between records", Insert("{Faction}", 1, "  \x01")},
      {"a control byte before a record's tag", Indent("{Faction}", 1, " \x01")},
      {"a tab before a record's tag", Indent("{Faction}", 1, "\t")},
      {"a tab before a record's end", Indent("{/Faction}", 0, "\t  ")},
      {"a control byte before an end", Indent("{/Faction}", 0, "  \x02")},
      {"a control byte before an element's tag", Indent("{SubUnit}", 2, "      \x03")},
      {"a stack's tag without indentation", Indent("{Group}", 1, "")},
      {"an element's end one blank in", Indent("{/SubUnit}", 1, " ")},
      {"a blank line inside a stack", Insert("{Unit}", 1, "")},
      {"blanks inside an element", Insert("{/SubUnit}", 1, "        ")},
      {"a brace line inside a record", Insert("{/Unit}", 0, "      {Nothing}")},
      {"a record's start inside its own", Insert("{/Faction}", 0, "    {Faction}")},
      {"an indented header line", Header(4, "  " + HostLines[4])},
      {"a header line of blanks", Header(21, "    ")},
      {"a record tag in the header", Header(30, "  {Faction}")},
      {"an indented closing line", Changed("{/Gamesim}", 0, [](TStringList& L, int32_t I) { L.SetStrings(I, "    {/Gamesim}"); })},
      {"blank lines and tabs around", "  \r\n\t\r\n" + Host + "\r\n  \r\n"},
  };
  // The reports, without their times and the time the reading took.
  auto Said = [this] {
    std::string R;
    for (const std::string& L : Reports())
      if (L.find("loaded in") == std::string::npos) R += L.substr(L.find(']') + 1) + "\n";
    return R;
  };
  for (const auto& [Name, Bytes] : Cases) {
    SCOPED_TRACE(Name);
    ASSERT_FALSE(Bytes.empty());
    Write("Odd/MXB_Sample.hst", Bytes);
    ASSERT_TRUE(G.LoadFromFile(Shipped));
    ClearLog();
    const bool FromFile = G.LoadFromFile(P("Odd/MXB_Sample.hst"));
    const std::string FileReports = Said(), FileGame = Text(G);
    ASSERT_TRUE(G.LoadFromFile(Shipped));
    ClearLog();
    TStringList L = Lines(Bytes);
    const bool FromList = G.UnSerialize(L);
    EXPECT_EQ(FromList, FromFile);
    EXPECT_EQ(Said(), FileReports);
    EXPECT_EQ(Text(G), FileGame);
  }
  // The lines around the records are read as the file holds them: an indented scenario name
  // keeps its blanks, as a line list gives it.
  Write("Odd/MXB_Sample.hst", Header(4, "  " + HostLines[4]));
  ASSERT_TRUE(G.LoadFromFile(P("Odd/MXB_Sample.hst"))) << AllLog();
  EXPECT_EQ(G.ScenarioName, "  " + HostLines[4]);
}

}  // namespace
