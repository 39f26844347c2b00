// What every line of a condition event's run asks, against a plain reading: whether a line's
// key is a keyword (the key upper-cased and trimmed, then looked up in the sorted table), the
// faction of a tag (every faction's tag upper-cased and compared), and a report line (its
// text joined piece by piece), over random and edge-case keys, tags and values.
#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "scripting/UScriptDefs.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

bool PlainIsKeyword(const std::string& Key) {
  std::vector<std::string> V;
  for (const char* K : ScriptKeywords) V.push_back(UpperCase(K));
  std::sort(V.begin(), V.end());
  return std::binary_search(V.begin(), V.end(), Trim(UpperCase(Key)));
}

TFaction* PlainFactionByTag(TGameSim& G, const std::string& Text) {
  const std::string Tag = UpperCase(Trim(Text));
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    const TFactionDef* D = F->GetFactionDef();
    if (D && UpperCase(D->FactionTag) == Tag) return F;
  }
  return nullptr;
}

std::string PlainReportLine(int32_t Line, const TLogValues& Values) {
  std::string Text = "Line " + std::to_string(Line) + ": ";
  for (const TLogValue& V : Values) Text += " " + V.Text();
  return Text;
}

// Letters of Word in random case, with blanks and control characters (or none) around it.
std::string Disguised(std::mt19937& Rng, const std::string& Word) {
  static const char Pad[] = {' ', '\t', '\r', '\n', '\x01', '\x1f'};
  std::string S;
  for (uint32_t K = Rng() % 3; K > 0; --K) S += Pad[Rng() % sizeof Pad];
  for (char C : Word) {
    if (Rng() % 2 == 0 && C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
    else if (Rng() % 2 == 0 && C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
    S += C;
  }
  for (uint32_t K = Rng() % 3; K > 0; --K) S += Pad[Rng() % sizeof Pad];
  return S;
}

// One change that (mostly) makes a keyword none: a letter changed, dropped or added, a blank
// or a byte above 127 inside it, a prefix or an extension.
std::string Mangled(std::mt19937& Rng, std::string S) {
  if (S.empty()) return S;
  const size_t At = Rng() % S.size();
  switch (Rng() % 7) {
    case 0: S[At] = static_cast<char>('A' + Rng() % 26); break;
    case 1: S.erase(At, 1); break;
    case 2: S.insert(At, 1, static_cast<char>('a' + Rng() % 26)); break;
    case 3: S.insert(At, 1, ' '); break;
    case 4: S[At] = static_cast<char>(0x80 + Rng() % 128); break;
    case 5: S.resize(At); break;
    default: S += std::string(1 + Rng() % 70, 'x'); break;
  }
  return S;
}

TEST(ConditionRunReading, KeywordsAsThePlainReading) {
  std::mt19937 Rng(7);
  std::vector<std::string> Keys = {"", " ", "\t\r\n", "NULL", "#", "x", std::string(63, 'A'), std::string(64, 'A'),
                                   std::string(65, 'A'), std::string(200, ' ') + "EndEvent" + std::string(200, '\t'),
                                   std::string("End\0Event", 9), "\xc3\xa9vent", "StartEvent=", "Start Event"};
  for (const char* K : ScriptKeywords) {
    Keys.push_back(K);
    for (int32_t N = 0; N < 4; ++N) {
      Keys.push_back(Disguised(Rng, K));
      Keys.push_back(Mangled(Rng, Disguised(Rng, K)));
    }
  }
  int32_t Yes = 0, No = 0;
  for (const std::string& K : Keys) {
    const bool Want = PlainIsKeyword(K);
    ASSERT_EQ(IsScriptKeyword(K), Want) << "key '" << K << "'";
    (Want ? Yes : No) += 1;
  }
  EXPECT_GT(Yes, 1000);
  EXPECT_GT(No, 1000);
}

class ConditionRunEngine : public TScriptTest {};

TEST_F(ConditionRunEngine, FactionsByTagAsThePlainReading) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  std::mt19937 Rng(11);
  std::vector<std::string> Texts = {"", " ", "NULL", "\\"};
  for (const auto& F : *G.Factions) {
    const std::string Tag = F->GetFactionDef()->FactionTag;
    Texts.push_back(Tag);
    for (int32_t N = 0; N < 6; ++N) {
      Texts.push_back(Disguised(Rng, Tag));
      Texts.push_back(Mangled(Rng, Tag));
    }
  }
  int32_t Found = 0;
  for (const std::string& T : Texts) {
    TFaction* Want = PlainFactionByTag(G, T);
    ASSERT_EQ(E.FindFactionByTag(T), Want) << "tag '" << T << "'";
    Found += Want ? 1 : 0;
  }
  EXPECT_GT(Found, 5 * G.Factions->Count());
}

TEST_F(ConditionRunEngine, ReportLinesAsThePlainReading) {
  TScriptEngine& E = EngineOf(SampleGame());
  const std::string Long(300, 'w');
  const std::vector<TLogValues> Values = {
      {},
      {""},
      {"", ""},
      {"Started processing event:", "Offer"},
      {"Event already referenced, current occurences", 3, "Max allowed:", 1000000000, "  <<Active>>"},
      {Long, -7, Long + Long, 2.5, 'c', true},
      {std::string("a\0b", 3), "=> fault"},
  };
  for (int32_t Line : {0, 9, 10, -1, 123456, INT_MAX, INT_MIN})
    for (const TLogValues& V : Values) {
      E.Report.Clear();
      E.CurLine = Line;
      E.AddReportLine(V);
      ASSERT_EQ(E.Report.Count(), 1);
      EXPECT_EQ(E.Report[0], PlainReportLine(Line, V)) << "line " << Line;
    }
  // The lines the event commands write from texts, numbers put in as a report value writes them.
  for (int32_t Line : {0, 10, INT_MIN})
    for (int32_t N : {0, -7, 1000000000, INT_MAX, INT_MIN}) {
      char A[12], B[12];
      const std::vector<std::pair<TLogValues, std::vector<std::string>>> Cases = {
          {{}, {}},
          {{""}, {""}},
          {{"Started processing event:", "Offer"}, {"Started processing event:", "Offer"}},
          {{"current occurences", N, "Max allowed:", N / 3 - 1, "  <<Active>>"},
           {"current occurences", std::string(TScriptEngine::NumberText(N, A)), "Max allowed:",
            std::string(TScriptEngine::NumberText(N / 3 - 1, B)), "  <<Active>>"}},
          {{Long, std::string("a\0b", 3), "=> fault"}, {Long, std::string("a\0b", 3), "=> fault"}},
      };
      for (const auto& [V, Texts] : Cases) {
        E.Report.Clear();
        E.CurLine = Line;
        switch (Texts.size()) {
          case 0: E.AddReportTexts({}); break;
          case 1: E.AddReportTexts({Texts[0]}); break;
          case 2: E.AddReportTexts({Texts[0], Texts[1]}); break;
          case 3: E.AddReportTexts({Texts[0], Texts[1], Texts[2]}); break;
          default: E.AddReportTexts({Texts[0], Texts[1], Texts[2], Texts[3], Texts[4]}); break;
        }
        ASSERT_EQ(E.Report.Count(), 1);
        EXPECT_EQ(E.Report[0], PlainReportLine(Line, V)) << "line " << Line << " number " << N;
      }
    }
}

}  // namespace
