// The sample's condition-driven events when a turn of the shipped game is hosted: the report
// gives each condition's verdict, the factions' turn files carry the messages of the events
// that ran, the new host file counts their occurrences, and the event that cannot hold posts
// nothing. Hosting the same files again gives the same draws and messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "tests/scripting/script_fixture.h"

namespace {

namespace fs = std::filesystem;

class SampleConditions : public scripttest::TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    EventsFolder = scripttest::Module + "Events";
    IncludesFolder = scripttest::Module + "Includes";
  }
  // The shipped game and its orders in a fresh game folder, hosted for one turn; the files
  // the turn wrote, by name, and the event script's report.
  std::map<std::string, std::string> HostOneTurn(std::string& Report) {
    if (!Loaded) SampleGame();
    Loaded = true;
    TGameSim& G = *GameSim;
    const fs::path GameDir = Dir / "Saves" / "Sample";
    fs::remove_all(GameDir);
    fs::create_directories(GameDir);
    for (const auto& E : fs::directory_iterator(scripttest::Module + "Saves"))
      if (E.is_regular_file()) fs::copy_file(E.path(), GameDir / E.path().filename());
    EXPECT_TRUE(G.LoadFromFile((GameDir / "MXB_Sample.hst").string()));
    G.DataType = dtHostFile;
    {
      THostedGameSim Hosted(G);
      THost H(Hosted);
      bool Ok = H.LoadAndPreHost();
      for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
      EXPECT_TRUE(Ok && !H.Aborted) << AllLog();
    }
    Report.clear();
    const TScriptEngine& E = EngineOf(G);
    for (int32_t I = 0; I < E.Report.Count(); ++I) Report += E.Report[I] + "\n";
    std::map<std::string, std::string> Files;
    for (const auto& E : fs::directory_iterator(GameDir))
      if (E.is_regular_file()) Files[E.path().filename().string()] = qortest::ReadBytes(E.path());
    return Files;
  }
  bool Loaded = false;
  static int32_t Occurrences(const std::string& Text, const std::string& Needle) {
    int32_t N = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1)) ++N;
    return N;
  }
};

TEST_F(SampleConditions, AHostedTurnRunsTheConditionDrivenEvents) {
  std::string Report;
  const std::map<std::string, std::string> Files = HostOneTurn(Report);
  // Every condition reports its verdict.
  for (const char* Line : {"EvalMoney: Borvian Empire Money:", "EvalRgnStruc: Checking 24 Brenhills",
                           "CountUnits evaluated: Checking", "EvalRgnOwned: Checking 0 Rimedeep is owned False"})
    EXPECT_NE(Report.find(Line), std::string::npos) << Line << "\n" << Report;
  EXPECT_NE(Report.find("Count VP: Drevnian Confederation possess: "), std::string::npos) << Report;
  EXPECT_NE(Report.find("Count Controlled Areas: Drevnian Confederation controls entirely"), std::string::npos);
  // The one error of the turn is the harvest's intrinsic production, which the sample's simple
  // economy refuses.
  EXPECT_EQ(Report.rfind("Error(s) found: 1", 0), 0u) << Report;
  EXPECT_NE(Report.find("=> ChangeIntrProd command, Rule Advanced Economy is not active. Command ignored."),
            std::string::npos);

  // The news reaches every court; the claim of the open sea goes to nobody.
  int32_t TurnFiles = 0;
  for (const auto& [Name, Bytes] : Files) {
    if (Name.size() < 4 || Name.compare(Name.size() - 4, 4, ".trn") != 0) continue;
    ++TurnFiles;
    EXPECT_EQ(Occurrences(Bytes, "The courts of the four crowns trade rumours of war."), 1) << Name;
    EXPECT_EQ(Occurrences(Bytes, "The crown claims the western waters."), 0) << Name;
    const bool Borvia = Name.find("BOR") != std::string::npos;
    EXPECT_EQ(Occurrences(Bytes, "The council fears that our war chest draws Ardenia's eye to the border."), Borvia ? 1 : 0)
        << Name;
    EXPECT_EQ(Bytes.find("Unrest at the fort of Brenhills") != std::string::npos, Borvia) << Name;
  }
  EXPECT_EQ(TurnFiles, 4);

  // The new host file counts the occurrences.
  const std::string& Host = Files.at("MXB_Sample.hst");
  EXPECT_NE(Host.find("Name=Border tension\r\n  Occurences=1\r\n  MaxOccurs=3"), std::string::npos);
  EXPECT_NE(Host.find("Name=News from the capitals\r\n  Occurences=1\r\n  MaxOccurs=2"), std::string::npos);
  EXPECT_NE(Host.find("Name=Never\r\n  Occurences=0\r\n  MaxOccurs=1"), std::string::npos);
  EXPECT_NE(Host.find("Name=Count the clans\r\n"), std::string::npos);

  // The same files hosted again: the same draws, verdicts and messages.
  std::string Again;
  EXPECT_EQ(HostOneTurn(Again), Files);
  EXPECT_EQ(Occurrences(Again, "True"), Occurrences(Report, "True"));
}

}  // namespace
