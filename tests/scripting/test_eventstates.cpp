// The {EventState} record: written and read back, and the records that are not quite
// right, each still a state.
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

// Exercises TEventState at two levels. Two tests pass lists of text lines straight through
// Serialize and UnSerialize; the third sends states through a whole game text with
// gamefiletest::Text and ReadGame, where a faction argument yields the turn file.
class EventStates : public TScriptTest {};

TEST_F(EventStates, AStateWrittenAndReadBackKeepsItsValues) {
  TEventState S;
  S.Name = "Royal proclamation two";
  S.Occurences = 3;
  S.MaxOccurs = 5;
  TStringList L;
  ASSERT_TRUE(S.Serialize(L));
  const std::vector<std::string> Want = {"{EventState}", "Name=Royal proclamation two", "Occurences=3", "MaxOccurs=5",
                                         "{/EventState}"};
  EXPECT_EQ(L.Lines(), Want);
  TEventState R;
  ASSERT_TRUE(R.UnSerialize(L));
  EXPECT_EQ(R.Name, S.Name);
  EXPECT_EQ(R.Occurences, 3);
  EXPECT_EQ(R.MaxOccurs, 5);
}

// Key case and surrounding blanks don't matter, but key order does: with MaxOccurs ahead of
// Occurences the record still reads, yet both numbers stay 0. A wrong tag or a list of fewer than
// two lines fails the read and leaves even Name empty.
TEST_F(EventStates, RecordsThatAreNotQuiteRight) {
  struct TCase {
    std::vector<std::string> Lines;
    bool Read;
    const char* Name;
    int32_t Occurences, MaxOccurs;
    // Null means that the log isn't checked for that case.
    const char* Log;
  };
  const TCase Cases[] = {
      {{"{EventState}", "Name=A", "occurences  =  7 ", "MaxOccurs=9", "{/EventState}"}, true, "A", 7, 9, nullptr},
      {{"{EventState}", "Name=A", "MaxOccurs=9", "Occurences=7", "{/EventState}"}, true, "A", 0, 0, nullptr},
      {{"{Event}", "Name=A", "Occurences=7", "MaxOccurs=9", "{/EventState}"}, false, "", 0, 0,
       "Wrong start tag, found:"},
      {{"{EventState}", "Name=A", "Occurences=7", "MaxOccurs=9", "{/Event}"}, false, "", 0, 0, "Wrong end tag, found:"},
      {{"{EventState}"}, false, "", 0, 0, "Too few entries"},
      {{}, false, "", 0, 0, "Too few entries"},
      {{"{EventState}", "{/EventState}"}, true, "", 0, 0, nullptr},
      {{"{EventState}", "Name=B", "{/EventState}"}, true, "B", 0, 0, nullptr},
      {{"{EventState}", "Name=B", "Occurences=x", "{/EventState}"}, true, "B", 0, 0, nullptr},
      {{"  {EventState} ", "Name = C d ", "Occurences=2", "MaxOccurs=-999", " {/EventState}"}, true, "C d", 2, -999,
       nullptr},
  };
  for (const TCase& C : Cases) {
    // Without this, a warning left by an earlier case could satisfy the check below.
    ClearLog();
    TStringList L;
    for (const std::string& S : C.Lines) L.Add(S);
    TEventState S;
    EXPECT_EQ(S.UnSerialize(L), C.Read) << L.Text();
    EXPECT_EQ(S.Name, C.Name) << L.Text();
    EXPECT_EQ(S.Occurences, C.Occurences) << L.Text();
    EXPECT_EQ(S.MaxOccurs, C.MaxOccurs) << L.Text();
    if (C.Log) {
      EXPECT_TRUE(LogLineHas({"[Warning  ]", "TEventState.UnSerialize", C.Log})) << L.Text();
    }
  }
}

TEST_F(EventStates, AGameFileCarriesThemAndATurnFileEmptiesTheList) {
  TGameSim& G = SampleGame();
  TEventState* S = nullptr;
  {
    auto N = std::make_unique<TEventState>();
    N->Name = "Kept";
    N->Occurences = 2;
    N->MaxOccurs = 4;
    // Taken before the move, since N is null afterwards.
    S = N.get();
    G.EventStates->Add(std::move(N));
  }
  // The lookup ignores outer blanks but not letter case.
  EXPECT_EQ(G.EventStates->FindByName(" Kept "), S);
  EXPECT_EQ(G.EventStates->FindByName("kept"), nullptr);
  // A record of three lines among the host file's.
  std::string Host = gamefiletest::Text(G);
  // The last closing tag is sought so that the extra record lands inside the game's own block.
  const size_t End = Host.rfind("{/Gamesim}");
  Host.insert(End, "  {EventState}\r\n    Name=Short\r\n  {/EventState}\r\n");
  ASSERT_TRUE(gamefiletest::ReadGame(G, Host));
  // Two, not three: reading replaces the list already in G instead of adding to it.
  ASSERT_EQ(G.EventStates->Count(), 2);
  EXPECT_EQ(G.EventStates->Get(0)->Occurences, 2);
  EXPECT_EQ(G.EventStates->Get(1)->Name, "Short");
  const std::string Turn = gamefiletest::Text(G, G.Factions->Get(0));
  EXPECT_EQ(Turn.find("{EventState}"), std::string::npos);
  ASSERT_TRUE(gamefiletest::ReadGame(G, Turn));
  // The turn text holds no states, so "Kept" and "Short" are both gone.
  EXPECT_EQ(G.EventStates->Count(), 0);
}

}  // namespace
