// The computer player's pass of a hosted turn: the AI levels of the turn, who is played, the
// stop at a failed faction, the progress value, the AI log and dump folder, and the host's
// step that runs it.
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/UFileSystem.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;
namespace fs = std::filesystem;

// An engine whose per-faction sequence a test decides.
class TTestEngine : public TAIEngine {
public:
  using TAIEngine::TAIEngine;
  std::function<bool(int32_t FactionUID)> OnProcess;
  std::vector<int32_t> Processed;
  bool Process(int32_t FactionUID) override {
    Processed.push_back(FactionUID);
    if (OnProcess) return OnProcess(FactionUID);
    return TAIEngine::Process(FactionUID);
  }
};

class TCountingView : public TAIProgressView {
public:
  int32_t Frames = 0, Captions = 0, LastValue = -2;
  void ShowProgress(int32_t Value) override { LastValue = Value; }
  void SetProgressCaption(const std::string&, const std::string&, bool) override { ++Captions; }
  void RenderFrame() override { ++Frames; }
};

class EngineTest : public TAITest {};

TEST_F(EngineTest, LevelsOfTheTurnAndWhoIsPlayed) {
  TFaction* Ard = Faction("ARD");
  TFaction* Bor = Faction("BOR");
  TFaction* Cal = Faction("CAL");
  TFaction* Drv = Faction("DRV");
  ASSERT_TRUE(Ard && Bor && Cal && Drv);
  GameSim->GameFileName = (GameDir / "MXB_Sample.hst").string();
  DiffLevel = 2;
  // Ardenia's own orders of this turn; Borvia's file holds Calmaria's record (refused: its
  // stored level stands); Calmaria sent nothing; Drevnia is hidden.
  WriteOrders(*Ard, *Ard);
  WriteOrders(*Bor, *Cal);
  Bor->AILevel = 3;
  Drv->IntLine[16] = 1;
  TCountingView View;
  TTestEngine E(*Host);
  E.ProgressView = &View;
  ASSERT_TRUE(E.Execute());
  EXPECT_EQ(Ard->AILevel, 0);
  EXPECT_EQ(Bor->AILevel, 3);
  EXPECT_EQ(Cal->AILevel, 2);
  EXPECT_EQ(Drv->AILevel, 2) << "a hidden faction gets its level too";
  EXPECT_EQ(E.Processed, (std::vector<int32_t>{Ard->UID, Bor->UID, Cal->UID}));
  EXPECT_EQ(Host->AIFactionsComputed, 2);
  EXPECT_EQ(View.Captions, 2) << "no caption for the human faction";
  EXPECT_FALSE(E.AIRunning);
  const std::string L = AILogText();
  EXPECT_EQ(Count(L, "Processing "), 4) << L;
  EXPECT_EQ(Count(L, "*** Starting Process on"), 3) << L;
  EXPECT_EQ(Count(L, "Process done in "), 3) << L;
  EXPECT_EQ(Count(L, "orders file not taken"), 1) << L;
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(EngineTest, AllAIAndTheSwitchOff) {
  GameSim->GameFileName = (GameDir / "MXB_Sample.hst").string();
  TFaction* Ard = Faction("ARD");
  WriteOrders(*Ard, *Ard);
  DiffLevel = 3;
  AllAI = true;
  {
    TTestEngine E(*Host);
    ASSERT_TRUE(E.Execute());
    for (int32_t I = 0; I < GameSim->Factions->Count(); ++I) EXPECT_EQ(GameSim->Factions->Get(I)->AILevel, 3);
    EXPECT_EQ(E.Processed.size(), 4u);
  }
  // The files the computer players wrote are their factions' orders of the turn from then on;
  // without them a faction's level is "DiffLevel" again.
  for (const char* ID : {"BOR", "Calmaria", "DRV"}) fs::remove(GameDir / (std::string("MXB_Sample~") + ID + ".ord"));
  AllAI = false;
  AIActivated = false;
  TTestEngine E(*Host);
  ASSERT_TRUE(E.Execute());
  EXPECT_TRUE(E.Processed.empty());
  EXPECT_EQ(Ard->AILevel, 0);
  EXPECT_EQ(Faction("BOR")->AILevel, 3);
  const std::string L = AILogText();
  EXPECT_EQ(Count(L, "Processing "), 4);
  EXPECT_EQ(Count(L, "Process done in "), 0);
}

TEST_F(EngineTest, InactiveFactionsOfKindThreeAreNotPlayed) {
  TFaction* Bor = Faction("BOR");
  TFaction* Cal = Faction("CAL");
  Bor->IntLine[ilInactive] = 1;
  Bor->SetFactionKind(3);
  Cal->IntLine[ilInactive] = 1;
  Cal->SetFactionKind(1);
  TTestEngine E(*Host);
  ASSERT_TRUE(E.Execute());
  EXPECT_EQ(E.Processed, (std::vector<int32_t>{Faction("ARD")->UID, Cal->UID, Faction("DRV")->UID}));
}

TEST_F(EngineTest, AFailedFactionStopsThePassAndAnExceptionOnlyItsFaction) {
  TTestEngine E(*Host);
  const int32_t Third = GameSim->Factions->Get(2)->UID;
  E.OnProcess = [Third](int32_t UID) { return UID != Third; };
  EXPECT_FALSE(E.Execute());
  EXPECT_EQ(E.Processed.size(), 3u);
  EXPECT_EQ(Count(AILogText(), "Processing "), 3) << "the fourth faction gets no line";

  // An exception in the second faction: reported with its name, the others still played.
  TTestEngine X(*Host);
  const TFaction* Second = GameSim->Factions->Get(1);
  X.OnProcess = [&](int32_t UID) -> bool {
    if (UID == Second->UID) throw std::runtime_error("broken plan");
    return true;
  };
  EXPECT_FALSE(X.Execute());
  EXPECT_EQ(X.Processed.size(), 4u);
  EXPECT_EQ(CountLines({"[Error    ]", "TAIEngine.Execute", "broken plan", Second->GetName()}), 1) << AllLog();
  EXPECT_EQ(Criticals(), 0);
  EXPECT_FALSE(X.AIRunning);
}

TEST_F(EngineTest, ProgressStepsToItsMaximumAndDrawsUnlessDormant) {
  TCountingView View;
  TAIEngine E(*Host);
  E.ProgressView = &View;
  for (const auto& [From, To] : std::vector<std::pair<int32_t, int32_t>>{{14, 15}, {15, 15}, {20, 15}}) {
    E.ProgressValue = From;
    E.StepProgress(1, 15);
    EXPECT_EQ(E.ProgressValue, To) << From;
  }
  EXPECT_EQ(View.Frames, 3);
  EXPECT_EQ(View.LastValue, 15);
  EXPECT_FALSE(Host->Busy);
  E.Dormant = true;
  E.SetProgress(40);
  EXPECT_EQ(View.Frames, 3);
  EXPECT_EQ(View.LastValue, 40);
}

TEST_F(EngineTest, ThePassEmptiesTheAILogAndOnlyTheAIsDumps) {
  TAIEngine::AILog({"from an earlier pass"});
  FlushChannel(AILogChannel);
  const fs::path AI = Dir / "Logs" / "AI";
  for (const char* F : {"!ARD_DataDump.txt", "!ARD_North_Evaluation.txt", "ARD_Agendas.csv", "ARD_Attack.txt",
                        "Notes.txt", "keep.csv"})
    qortest::WriteBytes(AI / F, "x");
  // A link named like a dump is removed; what it leads to stays.
  qortest::WriteBytes(Dir / "Outside" / "!X_DataDump.txt", "precious");
  fs::create_symlink(Dir / "Outside" / "!X_DataDump.txt", AI / "!Y_DataDump.txt");
  TAIEngine E(*Host);
  ASSERT_TRUE(E.Execute());
  EXPECT_EQ(Count(AILogText(), "from an earlier pass"), 0);
  EXPECT_EQ(Count(AILogText(), "Processing "), 4);
  // What is left: the files that are not the AI's, and the dumps of this pass.
  std::vector<std::string> Left;
  for (const auto& F : fs::directory_iterator(AI)) {
    const std::string Name = F.path().filename().string();
    if (Name == "Notes.txt" || Name == "keep.csv") Left.push_back(Name);
    else EXPECT_TRUE(!fs::is_symlink(F.path()) && Read("Logs/AI/" + Name) != "x") << Name;
  }
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<std::string>{"Notes.txt", "keep.csv"}));
  EXPECT_FALSE(fs::exists(AI / "ARD_Attack.txt"));
  EXPECT_FALSE(fs::exists(AI / "!ARD_North_Evaluation.txt"));
  EXPECT_EQ(Read("Outside/!X_DataDump.txt"), "precious");
  // A missing folder is made; one that is a link is left alone.
  fs::remove_all(AI);
  TAIEngine::PrepareDumpFolder(AI.string());
  EXPECT_TRUE(fs::is_directory(AI));
  fs::remove_all(AI);
  fs::create_symlink(Dir / "Outside", AI);
  TAIEngine::PrepareDumpFolder(AI.string());
  EXPECT_EQ(Read("Outside/!X_DataDump.txt"), "precious");
}

TEST_F(EngineTest, TheHostRunsThePassBetweenItsLinesAndHostsOnAfterAFailure) {
  struct TFailingAI : THostAI {
    bool Execute() override { return false; }
  };
  const THostAIMaker Old = MakeAIEngine;
  MakeAIEngine = [](THost&) -> std::unique_ptr<THostAI> { return std::make_unique<TFailingAI>(); };
  THost H(*Hosted);
  MakeAIEngine = Old;
  // Ardenia's turn file is the loaded game: the host file beside it is hosted with the AI.
  GameSim->GameFileName = (GameDir / "MXB_Sample~ARD.trn").string();
  GameSim->DataType = dtTurnFile;
  ASSERT_TRUE(H.ProcessTurn()) << AllLog();
  EXPECT_EQ(CountLines({"[Error    ]", "THost.LoadHostFile", "One or more error while generating AI files. Check the logs"}),
            1)
      << AllLog();
  const std::string L = HostLogText();
  EXPECT_LT(L.find("Host: Starting AIs."), L.find("Host: AI files done."));
  // The real engine plays the computer factions of the turn.
  MakeAIEngine = &TAIEngine::Make;
  THost Real(*Hosted);
  MakeAIEngine = Old;
  GameSim->GameFileName = (GameDir / "MXB_Sample~ARD.trn").string();
  GameSim->DataType = dtTurnFile;
  ASSERT_TRUE(Real.ProcessTurn()) << AllLog();
  EXPECT_EQ(Count(AILogText(), "Processing "), 4);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
