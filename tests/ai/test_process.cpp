// One computer faction's turn: the header, the steps in their fixed order, who gets dumps and
// who an orders file, the orders file itself (plain, zipped, refused names, a folder that cannot
// be written) and the turn hosted with the computer players' own orders files.
#include <algorithm>
#include <unistd.h>

#include "core/USettings.h"
#include "database/UArea.h"
#include "platform/UFileSystem.h"
#include "platform/UZipArchive.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;
namespace fs = std::filesystem;

class ProcessTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    GameSim->GameFileName = (GameDir / "MXB_Sample.hst").string();
    Saved = {UseZip, rulNoOrderFileForAI, aiFlushOnCalc, aiAllDumps, FullDebug};
  }
  void TearDown() override {
    UseZip = Saved[0];
    rulNoOrderFileForAI = Saved[1];
    aiFlushOnCalc = Saved[2];
    aiAllDumps = Saved[3];
    FullDebug = Saved[4];
    TAITest::TearDown();
  }
  fs::path Orders(TFaction& F) const { return GameDir / ("MXB_Sample~" + F.GetFileID() + ".ord"); }
  fs::path Dump(const std::string& Tag) const { return Dir / "Logs" / "AI" / ("!" + Tag + "_DataDump.txt"); }
  // The AI log's lines holding Needle, each from the first value on.
  std::vector<std::string> Lines(const std::string& Needle) const {
    std::vector<std::string> R;
    const std::string L = AILogText();
    size_t Start = 0;
    while (Start < L.size()) {
      size_t End = L.find('\n', Start);
      if (End == std::string::npos) End = L.size();
      std::string Line = L.substr(Start, End - Start);
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      const size_t At = Line.find(Needle);
      if (At != std::string::npos) R.push_back(Line.substr(At));
      Start = End + 1;
    }
    return R;
  }
  std::vector<std::string> FilesIn(const fs::path& P) const {
    std::vector<std::string> R;
    for (const auto& E : fs::directory_iterator(P)) R.push_back(E.path().filename().string());
    std::sort(R.begin(), R.end());
    return R;
  }
  std::vector<bool> Saved;
};

// The opening lines of steps of the per-faction sequence, in the order the first theater runs
// them.
const char* const OrderedSteps[] = {
    "Evaluating ManageFleetsComposition (_MFC_)", "Evaluating CallFleet (_CLF_)",
    "Entering EnableStagingRegions (_ESR_)",      "Entering PoolToGHQStack (_PGS_)",
    "Entering ReconAndRaids (_RAR_)",             "Entering CheckBesiegedGroups (_CBG_)",
    "Entering CheckBesieging (_CBE_)",            "Entering Make Superior Group (_MSG_)",
    "Entering KeepPosition (_KPP_)",              "Evaluating CheckLocalOpportunities (_CLP_)",
    "Entering DistantGarrison (_DGA_)",           "Start of Main Attack-Defense Algorithm (_MAD_)"};

TEST_F(ProcessTest, AComputerFactionRunsTheStepsInOrderAndWritesItsOrdersFile) {
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor);
  Bor->AILevel = 2;
  TAIEngine E(*Host);
  ASSERT_TRUE(E.Process(Bor->UID)) << AllLog();
  // The header's twelve values.
  const auto Header = Lines("*** Starting Process on");
  ASSERT_EQ(Header.size(), 1u);
  EXPECT_EQ(Header[0], "*** Starting Process on " + Bor->GetName() + " AILevel 2 Kind: " +
                           std::to_string(Bor->GetFactionKind()) + " Dormant NO Turn: " +
                           std::to_string(GameSim->TurnNumber - GameSim->StartTurn) + " " + GameSim->GameFileName + " ***");
  EXPECT_FALSE(E.Dormant);
  ASSERT_GT(E.TheaterOrder.Count(), 0);
  EXPECT_EQ(Lines("Theater Prevalences").size(), static_cast<size_t>(E.TheaterOrder.Count()));
  // Every step is played, in its order.
  EXPECT_EQ(Lines("Pending step").size(), 0u);
  const std::string Log = AILogText();
  size_t Last = 0;
  for (const char* Step : OrderedSteps) {
    const size_t At = Log.find(Step, Last);
    ASSERT_NE(At, std::string::npos) << Step << " missing or out of order";
    Last = At;
  }
  EXPECT_EQ(Lines("Start of Main Attack-Defense Algorithm (_MAD_)").size(), 1u);
  EXPECT_EQ(Lines("Ended Main Attack-Defense Algorithm (_MAD_)").size(), 1u);
  EXPECT_EQ(Lines("############ Starting ApplyAgenda: ").size(), Bor->Groups.Count() > 0 ? 1u : 0u);
  EXPECT_EQ(Lines("All theaters prepared, AllOwnPowLand:").size(), Bor->Groups.Count() > 0 ? 1u : 0u);
  EXPECT_EQ(E.ProgressValue, -1);
  // The orders file is the faction's record of this turn, as the merge reads it.
  ASSERT_TRUE(fs::exists(Orders(*Bor)));
  std::string Why;
  EXPECT_TRUE(Host->AcceptsOrdersFile(*Bor, Why)) << Why;
  EXPECT_TRUE(fs::exists(Dump(Bor->GetFactionDef()->FactionTag)));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// The sample's Borvian army and Ostmere's weakened garrison: the garrison waits for relief and
// relief is sent; the army, sent as a master against an enemy stack, moves with its corps in step.
TEST_F(ProcessTest, TheSampleArmyMovesWithItsCorpsAndOstmereWaitsForHelp) {
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor);
  Bor->AILevel = 2;
  TAIEngine E(*Host);
  ASSERT_TRUE(E.Process(Bor->UID)) << AllLog();
  EXPECT_EQ(Lines("Entering PoolToGHQStack (_PGS_)").size(), Lines("Ended PoolToGHQStack").size());
  const auto Waiting = Lines("_CBG_");
  EXPECT_EQ(std::count_if(Waiting.begin(), Waiting.end(),
                          [](const std::string& L) {
                            return L.find("25 Ostmere") != std::string::npos &&
                                   L.find("Will wait for help") != std::string::npos;
                          }),
            1)
      << AILogText();
  EXPECT_FALSE(Lines("Sent as relief in region 25 Ostmere").empty()) << AILogText();
  TGroup* Army = nullptr;
  for (const auto& G : Bor->Groups)
    if (G->IsGHQ()) Army = G.get();
  ASSERT_TRUE(Army);
  const auto Master = Lines("_MSG_ - MASTER " + std::to_string(Army->UID) + " ");
  ASSERT_EQ(Master.size(), 1u) << AILogText();
  EXPECT_FALSE(Lines("Agenda: Intercept (Master)").empty());
  // The moving army carries the coordinated move, and its corps beside it the same path.
  ASSERT_TRUE(Army->IsMoving());
  EXPECT_TRUE(Army->HasSpecOrder(13));
  int32_t InStep = 0;
  for (const auto& G : Bor->Groups)
    if (G.get() != Army && G->GetParentGHQ() == Army && G->StartSubSpace == Army->StartSubSpace) {
      EXPECT_EQ(G->EndSubSpace, Army->EndSubSpace) << G->GetName();
      EXPECT_EQ(G->Path.Count(), Army->Path.Count()) << G->GetName();
      EXPECT_TRUE(G->HasSpecOrder(13)) << G->GetName();
      ++InStep;
    }
  EXPECT_GT(InStep, 0);
}

TEST_F(ProcessTest, WhoGetsDumpsAndWhoAnOrdersFile) {
  TFaction* Ard = Faction("ARD");
  TFaction* Cal = Faction("CAL");
  ASSERT_TRUE(Ard && Cal);
  const std::string ArdTag = Ard->GetFactionDef()->FactionTag;
  // A human faction: its header only, then with "aiAllDumps" its dumps too, never orders.
  Ard->AILevel = 0;
  aiAllDumps = false;
  {
    TAIEngine E(*Host);
    ASSERT_TRUE(E.Process(Ard->UID));
  }
  EXPECT_FALSE(fs::exists(Dump(ArdTag)));
  EXPECT_EQ(Lines("Entering InitAndDumpData").size(), 0u);
  aiAllDumps = true;
  {
    TAIEngine E(*Host);
    ASSERT_TRUE(E.Process(Ard->UID));
  }
  EXPECT_TRUE(fs::exists(Dump(ArdTag)));
  EXPECT_EQ(Lines("Pending step").size(), 0u);
  EXPECT_FALSE(fs::exists(Orders(*Ard)));

  // With "rulNoOrderFileForAI" a computer faction writes its file only under "aiFlushOnCalc".
  aiAllDumps = false;
  Cal->AILevel = 2;
  rulNoOrderFileForAI = true;
  aiFlushOnCalc = false;
  {
    TAIEngine E(*Host);
    ASSERT_TRUE(E.Process(Cal->UID));
  }
  EXPECT_FALSE(fs::exists(Orders(*Cal)));
  aiFlushOnCalc = true;
  {
    TAIEngine E(*Host);
    ASSERT_TRUE(E.Process(Cal->UID));
  }
  EXPECT_TRUE(fs::exists(Orders(*Cal)));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(ProcessTest, ADormantFactionSkipsTheMilitaryStepsAndStillWritesItsFile) {
  TFaction* Drv = Faction("DRV");
  ASSERT_TRUE(Drv);
  Drv->AILevel = 2;
  Drv->SetFactionKind(1);
  for (int32_t I = 0; I < GameSim->Factions->Count(); ++I) {
    TFaction* O = GameSim->Factions->Get(I);
    if (O == Drv) continue;
    Drv->AlterRelationship(O->GetFactionDef()->FactionTag, 0, false);
    O->AlterRelationship(Drv->GetFactionDef()->FactionTag, 0, false);
  }
  ASSERT_TRUE(Drv->IsAtPeace());
  TAIEngine E(*Host);
  ASSERT_TRUE(E.Process(Drv->UID)) << AllLog();
  EXPECT_TRUE(E.Dormant);
  // A dormant faction plays none of the military steps.
  for (const char* Step : OrderedSteps) EXPECT_EQ(AILogText().find(Step), std::string::npos) << Step;
  EXPECT_EQ(Lines("Theater Prevalences").size(), 0u);
  EXPECT_FALSE(fs::exists(Dump(Drv->GetFactionDef()->FactionTag)));
  EXPECT_TRUE(fs::exists(Orders(*Drv)));
}

TEST_F(ProcessTest, AZippedOrdersFileHoldsOneTmpMemberAndNothingIsLeftBeside) {
  TFaction* Bor = Faction("BOR");
  Bor->AILevel = 2;
  UseZip = true;
  // Old leftovers of an earlier write beside the file do not disturb the new one.
  qortest::WriteBytes(GameDir / "MXB_Sample~BOR.tmp", "stale");
  qortest::WriteBytes(GameDir / "MXB_Sample~BOR.zip", "stale");
  TAIEngine E(*Host);
  ASSERT_TRUE(E.Process(Bor->UID)) << AllLog();
  Plat::TZipReader Z;
  std::string Why;
  ASSERT_TRUE(Z.Open(Orders(*Bor).string(), Why)) << Why;
  ASSERT_EQ(Z.Members().size(), 1u);
  EXPECT_EQ(Z.Members()[0].Name, "MXB_Sample~BOR.tmp");
  EXPECT_TRUE(Host->AcceptsOrdersFile(*Bor, Why)) << Why;
  EXPECT_EQ(FilesIn(GameDir), (std::vector<std::string>{"MXB_Sample.hst", "MXB_Sample~BOR.ord", "MXB_Sample~BOR.tmp",
                                                        "MXB_Sample~BOR.zip"}))
      << "only the stale files that were there before";
  EXPECT_EQ(Read("Saves/Sample/MXB_Sample~BOR.tmp"), "stale");
}

TEST_F(ProcessTest, NamesFromModuleDataStayInsideTheirFolders) {
  TFaction* Bor = Faction("BOR");
  Bor->AILevel = 2;
  TFactionDef* Def = const_cast<TFactionDef*>(Bor->GetFactionDef());
  const std::string OldID = Def->FactionFileID, OldTag = Def->FactionTag;
  struct TRestore {
    TFactionDef* D;
    std::string ID, Tag;
    ~TRestore() {
      D->FactionFileID = ID;
      D->FactionTag = Tag;
    }
  } Restore{Def, OldID, OldTag};
  TReportSeverityCap Cap(sevError);
  for (const char* Bad : {"../x", "a/b", ""}) {
    Def->FactionFileID = Bad;
    Def->FactionTag = Bad;
    TAIEngine E(*Host);
    EXPECT_FALSE(E.Process(Bor->UID)) << Bad;
  }
  EXPECT_FALSE(fs::exists(GameDir.parent_path() / "x.ord"));
  EXPECT_FALSE(fs::exists(Dir / "Logs" / "x_DataDump.txt"));
  // The tag "a/b" is made plain; the empty tag writes no dump.
  EXPECT_TRUE(fs::exists(Dump("ab")));
  EXPECT_TRUE(fs::exists(Dump("..x")));
  EXPECT_GE(CountLines({"TAIEngine.Process - Main", "names no orders file"}), 3) << AllLog();
  EXPECT_GE(Count(AILogText(), "No file name can be made of"), 1);
}

TEST_F(ProcessTest, AnOrdersFileThatCannotBeWrittenFailsTheFactionAndLeavesNothing) {
  TFaction* Bor = Faction("BOR");
  Bor->AILevel = 2;
  TReportSeverityCap Cap(sevError);
  // A folder stands where the file should go: nothing can replace it, plain or zipped.
  fs::create_directories(Orders(*Bor) / "inside");
  for (bool Zip : {false, true}) {
    UseZip = Zip;
    TAIEngine E(*Host);
    EXPECT_FALSE(E.Process(Bor->UID)) << Zip;
    EXPECT_EQ(FilesIn(GameDir), (std::vector<std::string>{"MXB_Sample.hst", "MXB_Sample~BOR.ord"})) << Zip;
  }
  EXPECT_EQ(CountLines({"TAIEngine.Process - Main", "could not be written"}), 2) << AllLog();
  fs::remove_all(Orders(*Bor));
  if (::geteuid() == 0) return;  // the superuser writes into read-only folders
  fs::permissions(GameDir, fs::perms::owner_read | fs::perms::owner_exec);
  TAIEngine E(*Host);
  const bool Done = E.Process(Bor->UID);
  fs::permissions(GameDir, fs::perms::owner_all);
  EXPECT_FALSE(Done);
  EXPECT_EQ(FilesIn(GameDir), (std::vector<std::string>{"MXB_Sample.hst"}));
}

TEST_F(ProcessTest, TheHostedTurnTakesTheComputerPlayersOwnOrdersAndTwoRunsGiveTheSameFiles) {
  const THostAIMaker Old = MakeAIEngine;
  auto Run = [&](const fs::path& Keep) {
    MakeAIEngine = &TAIEngine::Make;
    THost H(*Hosted);
    MakeAIEngine = Old;
    ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
    GameSim->GameFileName = (GameDir / "MXB_Sample~ARD.trn").string();
    GameSim->DataType = dtTurnFile;
    ASSERT_TRUE(H.ProcessTurn()) << AllLog();
    // The merge takes every file the computer players wrote.
    H.ReadOrdersFiles();
    EXPECT_EQ(Count(HostLogText(), "Orders file refused"), 0) << HostLogText();
    EXPECT_EQ(Count(HostLogText(), "No orders file"), 0) << HostLogText();
    fs::create_directories(Keep);
    for (const char* Tag : {"BOR", "Calmaria", "DRV"}) {
      const fs::path P = GameDir / (std::string("MXB_Sample~") + Tag + ".ord");
      ASSERT_TRUE(fs::exists(P)) << Tag;
      fs::copy_file(P, Keep / P.filename());
      fs::remove(P);
    }
  };
  // Ardenia's player has sent his orders.
  WriteOrders(*Faction("ARD"), *Faction("ARD"));
  const std::string ArdOrders = Read("Saves/Sample/MXB_Sample~ARD.ord");
  Run(Dir / "run1");
  Run(Dir / "run2");
  for (const char* Tag : {"BOR", "Calmaria", "DRV"}) {
    const std::string Name = std::string("MXB_Sample~") + Tag + ".ord";
    EXPECT_EQ(Read("run1/" + Name), Read("run2/" + Name)) << Name;
  }
  EXPECT_EQ(Read("Saves/Sample/MXB_Sample~ARD.ord"), ArdOrders) << "the human's file is his alone";
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
