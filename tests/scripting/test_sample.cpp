// The sample module's event file on the shipped sample game, run as the end of a turn runs
// it: the report, Ardenia's message in its turn file and the event states in the host file;
// a second turn finds the proclamation asleep.
#include "factions/UGameEvent.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::Module;
using scripttest::TScriptTest;

class SampleEvents : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    EventsFolder = Module + "Events";
    IncludesFolder = Module + "Includes";
  }
  int32_t RunSampleEvents(TGameSim& G) {
    EXPECT_TRUE(G.ScriptEngine->LoadFromFile(EventsFolder + "\\" + G.ScenarioName + "." + ExtScript));
    return G.ScriptEngine->Parse("ScriptReport.txt");
  }
};

TEST_F(SampleEvents, TheEndOfATurnRunsTheScenariosEvents) {
  TGameSim& G = SampleGame();
  // The sample starts in January 1861: the events dated February wait, the harvest with its
  // refused intrinsic production among them.
  EXPECT_EQ(RunSampleEvents(G), 0);
  const std::vector<std::string> Report = qortest::SplitLines(ReportFile());
  ASSERT_GE(Report.size(), 2u);
  EXPECT_EQ(Report[0], "No error in this script");
  int32_t Unknown = 0;
  for (const std::string& L : Report) Unknown += L.rfind("=> Unknown keyword at line", 0) == 0 ? 1 : 0;
  EXPECT_EQ(Unknown, 1);
  EXPECT_NE(ReportFile().find("=> Unknown keyword at line 24 Journal\r\n"), std::string::npos) << ReportFile();
  EXPECT_NE(ReportFile().find("Entering triggered actions for event Royal proclamation \xA4 Skarnholt"),
            std::string::npos);
  EXPECT_NE(ReportFile().find("Too many occurences for event Sealed orders further processing aborted."),
            std::string::npos);
  EXPECT_NE(ReportFile().find("Finished processing event: Chronicle of the war"), std::string::npos);
  // The Drevnian levy is sent home; Borvia musters in its capital's area (the capital and the
  // coastal town of Portvell) and lists two regions more.
  EXPECT_NE(ReportFile().find("Unit  Confederate Levy Brigade (InternalName: Confederate Levy Brigade) removed from play."),
            std::string::npos);
  EXPECT_NE(ReportFile().find("SelectFaction, selected:"), std::string::npos);
  EXPECT_NE(ReportFile().find("selected & Regions List has now  2 regions."), std::string::npos) << ReportFile();
  EXPECT_NE(ReportFile().find("for a total of 4"), std::string::npos);

  // Ardenia's turn file carries the proclamation, focused on Skarnholt; its title is the
  // message's template, whose placeholder no value fills.
  TFaction* Ard = EngineOf(G).FindFactionByTag("ARD");
  ASSERT_NE(Ard, nullptr);
  // (The news of the capitals follows it.)
  const TGameEvent* Found = nullptr;
  for (const auto& E : Ard->Events)
    if (E->Title().rfind("Royal proclamation", 0) == 0) Found = E.get();
  ASSERT_NE(Found, nullptr);
  const TGameEvent& M = *Found;
  EXPECT_EQ(M.SubType, 27);
  EXPECT_EQ(M.RegionUID, 2);
  EXPECT_EQ(M.GetText(&G), "Royal proclamation \xA4 Skarnholt");
  const std::string Turn = gamefiletest::Text(G, Ard);
  EXPECT_NE(Turn.find("The crown of Ardenia salutes the First Army"), std::string::npos);
  // The host file holds the three event states; a turn file none.
  const std::string Host = gamefiletest::Text(G);
  size_t States = 0;
  for (size_t At = Host.find("{EventState}"); At != std::string::npos; At = Host.find("{EventState}", At + 1)) ++States;
  // The five above and the dated events, reached though their dates are not yet come.
  EXPECT_EQ(States, 16u);
  EXPECT_EQ(Turn.find("{EventState}"), std::string::npos);
  EXPECT_NE(Host.find("Name=Royal proclamation \xA4 Skarnholt\r\n  Occurences=1\r\n  MaxOccurs=1"),
            std::string::npos);
  EXPECT_NE(Host.find("Name=Sealed orders\r\n  Occurences=0\r\n  MaxOccurs=0"), std::string::npos);
  EXPECT_NE(Host.find("Name=Chronicle of the war\r\n  Occurences=1\r\n  MaxOccurs=999"), std::string::npos);
  EXPECT_NE(Host.find("Name=Levy disbanded\r\n  Occurences=1\r\n  MaxOccurs=1"), std::string::npos);
  EXPECT_NE(Host.find("Name=Muster\r\n  Occurences=1\r\n  MaxOccurs=1"), std::string::npos);
  EXPECT_NE(Host.find("Name=Harvest\r\n  Occurences=0\r\n  MaxOccurs=1"), std::string::npos);
  EXPECT_NE(Host.find("Name=Hard winter\r\n  Occurences=0\r\n  MaxOccurs=1"), std::string::npos);
  // (The name stays in the actor pool's offers; the unit's own lines are gone.)
  EXPECT_EQ(Host.find("\r\n      Confederate Levy Brigade\r\n"), std::string::npos);
  // The frontier orders wait for February; the relief column for an attack on Ostmere.
  EXPECT_NE(Host.find("Name=Frontier orders\r\n  Occurences=0\r\n  MaxOccurs=1"), std::string::npos);
  EXPECT_NE(ReportFile().find("Too many occurences for event Relief column further processing aborted."),
            std::string::npos);
  EXPECT_NE(Host.find("Name=Relief column\r\n  Occurences=0\r\n  MaxOccurs=0"), std::string::npos);

  // The host file read back: the next turn finds the proclamation asleep and the chronicle
  // counting on.
  ASSERT_TRUE(gamefiletest::ReadGame(G, Host));
  EXPECT_EQ(RunSampleEvents(G), 0);
  EXPECT_EQ(CountIn(EngineOf(G), "Event already referenced, current occurences 1 Max allowed: 1   >>Sleeping<<"), 3)
      << ReportFile();
  EXPECT_EQ(G.EventStates->FindByName("Chronicle of the war")->Occurences, 2);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  EXPECT_EQ(Errors(), 0) << AllLog();
}

}  // namespace
