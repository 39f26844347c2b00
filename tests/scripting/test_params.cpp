// The values commands read from their parameters: script variables, bind lists, named
// parameters and their words, unit kinds and factions by tag.
#include <random>

#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

// Adds nothing to the script fixture; it only groups these tests, each of which obtains its own
// engine from EmptyWorld or SampleGame.
class Params : public TScriptTest {};

TEST_F(Params, ScriptVariables) {
  struct TCase {
    const char* Text;
    int32_t Index;
  };
  // An Index of -1 marks a name that must be refused. Accepted indexes run from 0 to 99; the
  // prefix must match in case and start the text, while blanks around the number, missing
  // parentheses and trailing text are tolerated.
  const TCase Cases[] = {
      {"esvIntVar(99)", 99}, {"esvIntVar(100)", -1}, {" esvIntVar(5)", -1},  {"EsvIntVar(5)", -1},
      {"esvIntVar", -1},     {"esvIntVar(1)(2)", 1}, {"esvIntVar0", 0},      {"esvIntVar(99999999999)", -1},
      {"", -1},              {"esvIntVar( 7 )", 7},
  };
  TScriptEngine& E = EmptyWorld();
  for (const TCase& C : Cases) {
    EXPECT_EQ(TScriptEngine::IntVarIndex(C.Text), C.Index) << C.Text;
    EXPECT_EQ(TScriptEngine::IsIntVar(C.Text), C.Index != -1) << C.Text;
    // A refused name is offered 40 - 1 = 39 here, and the read below must still give MinInt, so
    // the write has to be dropped.
    E.SetIntVar(C.Text, 40 + C.Index);
    EXPECT_EQ(E.GetIntVar(C.Text), C.Index == -1 ? MinInt : 40 + C.Index) << C.Text;
  }
  // Variables survive runs.
  Run(E, {"NULL"});
  // 139 is 40 + 99, stored by the first case; no later accepted case writes index 99.
  EXPECT_EQ(E.GetIntVar("esvIntVar(99)"), 139);
}

TEST_F(Params, BindLists) {
  TScriptEngine& E = EmptyWorld();
  E.AddBindList("G", {"12"});
  E.AddBindList("G", {"15"});
  E.AddBindList("Word", {"abc"});
  E.AddBindList("Empty", {});
  // With a name bound twice, the first list answers. A value that is no number reads as 0, whereas
  // a missing name and an empty list both read as -1.
  EXPECT_EQ(E.GetBindValue("G"), 12);
  EXPECT_EQ(E.GetBindValue("g"), -1);
  EXPECT_EQ(E.GetBindValue("Word"), 0);
  EXPECT_EQ(E.GetBindValue("Empty"), -1);
  EXPECT_EQ(E.GetBindValue("None"), -1);

  // Names bound to names: each list's values, then the expansion of each name in order.
  E.AddBindList("Army", {"Corps1", "7", "Corps2"});
  E.AddBindList("Corps1", {"1", "Div"});
  E.AddBindList("Div", {"2"});
  E.AddBindList("Corps2", {"3"});
  // The seed value tells two outcomes apart: an unknown name leaves the vector as it was, a known
  // one replaces its contents.
  std::vector<std::string> V = {"untouched"};
  E.GetBindValues("None", V);
  EXPECT_EQ(V, std::vector<std::string>{"untouched"});
  E.GetBindValues("Army", V);
  // Expansion goes depth first: Army's own three values, then Corps1's "1" and "Div", then Div's
  // "2", and only then Corps2's "3".
  const std::vector<std::string> Want = {"Corps1", "7", "Corps2", "1", "Div", "2", "3"};
  EXPECT_EQ(V, Want);
  // Names that bind each other end: each is expanded once.
  E.AddBindList("Ping", {"Pong", "1"});
  E.AddBindList("Pong", {"Ping", "2"});
  E.GetBindValues("Ping", V);
  const std::vector<std::string> Loop = {"Pong", "1", "Ping", "2"};
  EXPECT_EQ(V, Loop);
}

TEST_F(Params, NamedParametersAndTheirWords) {
  TStringList P;
  for (const char* S : {"Models 2", "  domains 0 1  ", "OldModels 5"}) P.Add(S);
  // The name is searched anywhere in a parameter and the first hit wins, so "models" would also
  // match "OldModels 5" if that came earlier.
  EXPECT_EQ(TScriptEngine::FindParam("Domains", P), "domains 0 1");
  EXPECT_EQ(TScriptEngine::FindParam("models", P), "Models 2");
  EXPECT_EQ(TScriptEngine::FindParam("Families", P), "");

  // Against the plain reading (each parameter trimmed, upper-cased and searched) on random
  // parameters of few letters: mixed case, blanks and control bytes at the ends and inside,
  // bytes above 127 (never upper-cased), names longer than the parameters and empty ones.
  std::mt19937 R(20261218);
  const char Alphabet[] = {'a', 'A', 'b', 'B', 'z', 'Z', ' ', '\t', '\x01', '\xe9', '\xc9', '1', '_'};
  auto Text = [&](size_t Most) {
    std::string T(R() % (Most + 1), ' ');
    for (char& C : T) C = Alphabet[R() % std::size(Alphabet)];
    return T;
  };
  for (int32_t Round = 0; Round < 3000; ++Round) {
    TStringList Many;
    // Zero to three parameters, so the empty list is covered too.
    for (uint32_t I = R() % 4; I > 0; --I) Many.Add(Text(8));
    const std::string Name = Text(4);
    std::string Plain;
    // An empty name is found in any text, so it selects the first parameter.
    for (int32_t I = 0; I < Many.Count(); ++I)
      if (UpperCase(Trim(Many[I])).find(UpperCase(Name)) != std::string::npos) {
        Plain = Trim(Many[I]);
        break;
      }
    ASSERT_EQ(TScriptEngine::FindParam(Name, Many), Plain) << "[" << Name << "] in [" << Many.Text() << "]";
  }

  TScriptEngine& E = EmptyWorld();
  E.SplitParamWords("Models  12 14");
  EXPECT_EQ(E.Words[1], "12");
  EXPECT_EQ(E.Words[2], "14");
  EXPECT_EQ(E.Words[3], "");
  std::string Many = "List";
  for (int32_t I = 1; I <= 40; ++I) Many += " " + std::to_string(I);
  E.SplitParamWords("  " + Many);
  EXPECT_EQ(E.Words[1], "1");
  EXPECT_EQ(E.Words[32], "32");
  // Words left by the previous split must not show through: Words[1] held "1" until now.
  E.SplitParamWords("Alone");
  EXPECT_EQ(E.Words[1], "");
}

TEST_F(Params, UnitKinds) {
  struct TCase {
    const char* Text;
    int32_t Kind, Errors;
  };
  // "3" is stored as 3 yet counts as an error, so the returned count, not Kind, tells whether the
  // text was valid.
  const TCase Cases[] = {
      {"nav", 2, 0}, {"LAND", 0, 0}, {"1", 1, 0}, {"2", 2, 0}, {"3", 3, 1}, {"Air", -1, 1}, {"", -1, 1},
  };
  TScriptEngine& E = EmptyWorld();
  for (const TCase& C : Cases) {
    E.Report.Clear();
    // 99 is no expected result, which proves that Kind is written even when parsing fails.
    int32_t Kind = 99;
    EXPECT_EQ(E.ParseKind(C.Text, Kind), C.Errors) << C.Text;
    EXPECT_EQ(Kind, C.Kind) << C.Text;
    EXPECT_EQ(E.Report.Count(), C.Errors) << C.Text;
    if (C.Errors) {
      EXPECT_EQ(E.Report[0], std::string("Line 0:  => SetKind command, failed to recognize this kind:  ") + C.Text);
    }
  }
}

TEST_F(Params, FactionsByTheirTags) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  // Blanks around the tag and its case are ignored.
  TFaction* Ard = E.FindFactionByTag(" ard ");
  ASSERT_NE(Ard, nullptr);
  EXPECT_EQ(Ard->GetFactionDef()->FactionTag, "ARD");
  EXPECT_EQ(E.FindFactionByTag("DRV"), G.Factions->Get(3));
  EXPECT_EQ(E.FindFactionByTag("XYZ"), nullptr);
  EXPECT_EQ(E.FindFactionByTag(""), nullptr);
  // The two failed lookups above log no error, so a caller that needs the faction has to report
  // its absence itself.
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

}  // namespace
