// The turn host's driver: the day loop, the phase tables, the abort labels, the backups and
// the new files reaching the game folder whole or not at all.
#include <csignal>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "host_fixture.h"

namespace {

using namespace hosttest;

TEST_F(HostTest, FileNamesAndTheirParts) {
  EXPECT_EQ(THost::GetHostFileName("C:\\Games\\Scen.scn"), "Scen.hst");
  EXPECT_EQ(THost::GetScenarioFileName("Scen"), "Scen.scn");
  EXPECT_EQ(THost::GetTurnFileName("Saves\\Scen\\Scen.hst", "ABC"), "Scen~ABC.trn");
  EXPECT_EQ(THost::GetOrdersFileName("Scen.hst", "ABC"), "Scen~ABC.ord");
  EXPECT_EQ(THost::GetGameBaseName("Saves\\Scen\\Scen~ABC.trn"), "Scen");
  EXPECT_EQ(THost::GetGameBaseName("Scen.hst"), "Scen.hst");
  EXPECT_EQ(THost::GetFactionIDOfFileName("Saves/Scen/Scen~ABC.ord"), "ABC");
  EXPECT_EQ(THost::GetFactionIDOfFileName("Scen.hst"), "");
  // The identifier runs to the extension, whatever its length.
  EXPECT_EQ(THost::GetFactionIDOfFileName("Saves\\MXB_Sample\\MXB_Sample~Calmaria.trn"), "Calmaria");
  EXPECT_EQ(THost::GetFactionIDOfFileName("MXB_Sample~Calmaria.ord"), "Calmaria");
  EXPECT_EQ(THost::GetFactionIDOfFileName("Scen~AB"), "AB");
  EXPECT_EQ(THost::GetFactionIDOfFileName("Scen.v2~A.B.trn"), "A.B");
  // Both forms give back what GetTurnFileName and GetOrdersFileName were given.
  for (const std::string ID : {"ABC", "Calmaria", "X"}) {
    EXPECT_EQ(THost::GetFactionIDOfFileName(THost::GetTurnFileName("Scen", ID)), ID);
    EXPECT_EQ(THost::GetFactionIDOfFileName(THost::GetOrdersFileName("Scen.hst", ID)), ID);
  }
}

TEST(HostTables, PhasesInTheirOrder) {
  ASSERT_EQ(THost::PreTurnPhases().size(), 41u);
  ASSERT_EQ(THost::DailyPhases().size(), 13u);
  // 21 end-of-turn phases and the driver's two steps: the loyalty commit and the next turn.
  ASSERT_EQ(THost::EndOfTurnPhases().size(), 23u);
  EXPECT_STREQ(THost::PreTurnPhases()[18].AbortLabel, "PreHostProcess: CheckIncomes");
  EXPECT_STREQ(THost::DailyPhases()[3].AbortLabel, "MakeStep:MoveGroups ");
  EXPECT_STREQ(THost::DailyPhases()[5].DebugLabel, "CheckBattles");
  EXPECT_STREQ(THost::EndOfTurnPhases()[4].Name, "CalcGroupsActivations");
  EXPECT_STREQ(THost::EndOfTurnPhases()[5].Name, "CommitLoyalty");
  EXPECT_NE(THost::EndOfTurnPhases()[5].Run, nullptr);
  EXPECT_STREQ(THost::EndOfTurnPhases()[8].Name, "CheckMortality");
  EXPECT_STREQ(THost::EndOfTurnPhases()[9].Name, "NextTurn");
  EXPECT_STREQ(THost::EndOfTurnPhases()[22].AbortLabel, "PostHostProcess: ResetGameObjects");
}

TEST_F(HostTest, ATurnOfThirtyDaysWritesTheNewFilesAndTheBackup) {
  TTestHost H(Game);
  int32_t Steps = 0;
  ASSERT_TRUE(HostTurn(H, &Steps)) << AllLog();
  EXPECT_EQ(Steps, 30);
  EXPECT_EQ(CountInHostLog("Starting MakeStep, day"), 30);
  EXPECT_EQ(CountInHostLog("Finished hosting"), 1);
  EXPECT_FALSE(H.Hosting);
  EXPECT_EQ(H.Day, 0);
  EXPECT_EQ(H.HostedTurn, 1);
  // 41 pre-turn phases, 13 a day, 23 rows at the end less the three switched off.
  EXPECT_EQ(H.Ran.size(), 41u + 30u * 13u + 20u);
  // The world goes on from the player's new turn file.
  EXPECT_EQ(Game.DataType, hdtTurnFile);
  EXPECT_EQ(Plat::Resolve(Game.FileName), GameDir / "Scen~AAA.trn");
  EXPECT_EQ(Game.W.TurnNumber, 2);
  EXPECT_EQ(Game.W.Factions->Count(), 1);
  // New host and turn files; the orders moved into Backup1 with the old host file and the marker.
  TStringList L;
  ASSERT_TRUE(ReadGameText((GameDir / "Scen.hst").string(), L));
  EXPECT_EQ(L[2], "2");
  for (const char* F : {"Scen~AAA.trn", "Scen~BBB.trn", "Scen~CCC.trn"}) EXPECT_TRUE(fs::exists(GameDir / F)) << F;
  EXPECT_FALSE(fs::exists(GameDir / "Scen~AAA.ord"));
  const fs::path B1 = GameDir / "Backup1";
  for (const char* F : {"Scen~AAA.ord", "Scen~BBB.ord", "Scen.hst", "Scen - Turn1.tag"})
    EXPECT_TRUE(fs::exists(B1 / F)) << F;
  ASSERT_TRUE(ReadGameText((B1 / "Scen.hst").string(), L));
  EXPECT_EQ(L[2], "1");
  EXPECT_EQ(fs::file_size(B1 / "Scen - Turn1.tag"), 0u);
  EXPECT_EQ(Errors(), 0) << AllLog();
  // Nothing is left beside the game folder.
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosting"));
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosted"));
}

TEST_F(HostTest, TheTurnFileHostsTheHostFileBesideIt) {
  {
    TTestHost First(Game);
    ASSERT_TRUE(HostTurn(First));
  }
  TTestHost H(Game);
  ASSERT_TRUE(HostTurn(H)) << AllLog();
  EXPECT_EQ(Game.W.TurnNumber, 3);
  EXPECT_TRUE(LogLineHas({"THost.ProcessTurn", "Starting hosting of turn", "2"}));
  EXPECT_TRUE(fs::exists(GameDir / "Backup2" / "Scen - Turn1.tag"));
  EXPECT_TRUE(fs::exists(GameDir / "Backup1" / "Scen - Turn2.tag"));
  // The orders were moved the first time: the second backup holds none.
  EXPECT_FALSE(fs::exists(GameDir / "Backup1" / "Scen~AAA.ord"));
}

TEST_F(HostTest, SwitchedOffPhasesDoNotRun) {
  rulNewTrench = true;
  rulDiplomacyMode = 2;
  TTestHost H(Game);
  ASSERT_TRUE(HostTurn(H));
  EXPECT_EQ(H.Ran.size(), 41u + 30u * 13u + 23u);
}

TEST_F(HostTest, DaysPerTurnFollowTheCalendar) {
  for (const auto& [Days, Expected] : std::vector<std::pair<int32_t, int32_t>>{{7, 7}, {90, 90}, {1, 1}}) {
    Game.Populate();
    Game.DataType = hdtHostFile;
    Game.FileName = (GameDir / "Scen.hst").string();
    DaysPerTurn = Days;
    TTestHost H(Game);
    int32_t Steps = 0;
    ASSERT_TRUE(HostTurn(H, &Steps)) << AllLog();
    EXPECT_EQ(Steps, Expected);
  }
}

TEST_F(HostTest, MakeStepOutsideHostingDoesNothing) {
  TTestHost H(Game);
  EXPECT_TRUE(H.MakeStep());
  EXPECT_TRUE(H.Ran.empty());
  H.Hosting = true;
  H.Day = -1;
  EXPECT_TRUE(H.MakeStep());
  EXPECT_TRUE(H.Ran.empty());
}

// A phase that fails stops the turn with its label; the game folder stays as it was.
TEST_F(HostTest, AFailingPhaseAbortsWithItsLabelAndWritesNothing) {
  struct TCase {
    const char* Phase;
    int32_t Day;
    const char* Label;
  };
  const std::vector<TCase> Cases = {
      {"MoveGroups", 5, "MakeStep:MoveGroups 5"},
      {"CheckSpecOrdersByStep", 30, "MakeStep:CheckSpecOrdersByStep 30"},
      {"CheckSiege", -1, "PreHostProcess: CheckSiege"},
      {"CheckVictory", -1, "PostHostProcess: CheckVictory"},
      {"GroupsResets", -1, "PostHostProcess: ResetGameObjects"},
  };
  const auto Before = Snapshot(GameDir);
  for (const TCase& C : Cases) {
    ClearLog();
    Game.Populate();
    Game.DataType = hdtHostFile;
    TTestHost H(Game);
    H.FailPhase = C.Phase;
    H.FailDay = C.Day;
    EXPECT_FALSE(HostTurn(H)) << C.Phase;
    EXPECT_TRUE(LogLineHas({"THost.AbortProcess", "Hosting aborted while performing", C.Label})) << AllLog();
    EXPECT_FALSE(H.Hosting);
    EXPECT_TRUE(H.Aborted);
    EXPECT_FALSE(Game.Loaded) << "the world is emptied";
    EXPECT_EQ(Snapshot(GameDir), Before) << C.Phase;
    // Later calls do nothing.
    const size_t Ran = H.Ran.size();
    EXPECT_TRUE(H.MakeStep());
    EXPECT_EQ(H.Ran.size(), Ran);
  }
}

TEST_F(HostTest, OnDayFiveTheLaterPhasesAndDaysDoNotRun) {
  TTestHost H(Game);
  H.FailPhase = "MoveGroups";
  H.FailDay = 5;
  int32_t Steps = 0;
  EXPECT_FALSE(HostTurn(H, &Steps));
  EXPECT_EQ(Steps, 5);
  EXPECT_EQ(H.Ran.back(), "MoveGroups");
  EXPECT_EQ(CountInHostLog("Finished hosting"), 0);
  EXPECT_EQ(H.Day, 5);
}

// Each failure of the files stops the turn as a failure, and the game folder stays as it was.
TEST_F(HostTest, FailedFilesAreFailuresAndLeaveTheFolder) {
  struct TCase {
    const char* What;
    int32_t FailOf, ThrowOf;
    const char* Logged;
  };
  const std::vector<TCase> Cases = {
      {"host file writer fails", 0, -1, "The game could not be written"},
      {"turn file writer fails", 2, -1, "The turn file could not be written"},
      {"writer raises", -1, 3, "Exception caught:"},
  };
  const auto Before = Snapshot(GameDir);
  for (const TCase& C : Cases) {
    ClearLog();
    Game.Populate();
    Game.DataType = hdtHostFile;
    Game.FailSerializeOf = C.FailOf;
    Game.ThrowSerializeOf = C.ThrowOf;
    TTestHost H(Game);
    EXPECT_FALSE(HostTurn(H)) << C.What;
    EXPECT_TRUE(LogHas(C.Logged)) << C.What << AllLog();
    EXPECT_TRUE(LogLineHas({"Hosting aborted while performing", "MakeStep:PostHostProcess 30"})) << C.What;
    EXPECT_EQ(Snapshot(GameDir), Before) << C.What;
    EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosting")) << C.What;
  }
  Game.FailSerializeOf = Game.ThrowSerializeOf = -1;
}

TEST_F(HostTest, AHostFileThatCannotBeReadIsNotHosted) {
  {
    TTestHost First(Game);
    ASSERT_TRUE(HostTurn(First));
  }
  const auto Before = Snapshot(GameDir);
  Game.FailUnSerialize = true;
  TTestHost H(Game);
  EXPECT_FALSE(HostTurn(H));
  EXPECT_TRUE(LogLineHas({"Hosting aborted while performing", "LoadHostFile"}));
  EXPECT_TRUE(H.Ran.empty());
  EXPECT_EQ(Snapshot(GameDir), Before);
}

TEST_F(HostTest, AMissingHostFileIsNotHosted) {
  {
    TTestHost First(Game);
    ASSERT_TRUE(HostTurn(First));
  }
  fs::remove(GameDir / "Scen.hst");
  TTestHost H(Game);
  EXPECT_FALSE(HostTurn(H));
  EXPECT_TRUE(LogLineHas({"Hosting aborted while performing", "LoadHostFile"}));
}

TEST_F(HostTest, NeverMoreThanTwentyFourBackups) {
  for (int32_t T = 1; T <= 26; ++T) {
    TTestHost H(Game);
    ASSERT_TRUE(HostTurn(H)) << T << AllLog();
  }
  int32_t Backups = 0;
  for (const auto& E : fs::directory_iterator(GameDir))
    if (E.is_directory()) ++Backups;
  EXPECT_EQ(Backups, 24);
  EXPECT_TRUE(fs::exists(GameDir / "Backup1" / "Scen - Turn26.tag"));
  EXPECT_TRUE(fs::exists(GameDir / "Backup24" / "Scen - Turn3.tag"));
  EXPECT_FALSE(fs::exists(GameDir / "Backup25"));
  // Each backup holds the folder's files, not the older backups.
  for (const auto& E : fs::directory_iterator(GameDir / "Backup24")) EXPECT_FALSE(E.is_directory());
}

TEST_F(HostTest, HostingTwiceFromTheSameFilesGivesTheSameFiles) {
  UseZip = true;
  WriteHostFile();
  const fs::path Copy = Dir / "Saves" / "Copy";
  fs::copy(GameDir, Copy, fs::copy_options::recursive);
  TTestHost H1(Game);
  ASSERT_TRUE(HostTurn(H1)) << AllLog();
  const auto First = Snapshot(GameDir);
  Game.Populate();
  Game.DataType = hdtHostFile;
  Game.FileName = (Copy / "Scen.hst").string();
  TTestHost H2(Game);
  ASSERT_TRUE(HostTurn(H2)) << AllLog();
  EXPECT_EQ(Snapshot(Copy), First);
  EXPECT_EQ(First.at("Scen.hst").rfind("unzipped:", 0), 0u) << "the host file is zipped";
}

TEST_F(HostTest, ZipAndTurnFileRules) {
  // An online game: zipped turn files, a plain host file; an inactive faction's old turn
  // file goes; a computer faction gets none under rulNoTurnFileForAI.
  Game.Online = true;
  Game.Inactive = {3};
  qortest::WriteBytes(GameDir / "Scen~CCC.trn", "old\r\n");
  TTestHost H(Game);
  ASSERT_TRUE(HostTurn(H)) << AllLog();
  EXPECT_EQ(qortest::ReadBytes(GameDir / "Scen~AAA.trn").rfind("PK", 0), 0u);
  EXPECT_EQ(qortest::ReadBytes(GameDir / "Scen.hst").rfind("{SmallGame}", 0), 0u);
  EXPECT_FALSE(fs::exists(GameDir / "Scen~CCC.trn"));
  Game.Online = false;
  Game.Inactive.clear();
  rulNoTurnFileForAI = true;
  TTestHost H2(Game);
  ASSERT_TRUE(HostTurn(H2)) << AllLog();
  EXPECT_TRUE(fs::exists(GameDir / "Scen~AAA.trn"));
  EXPECT_FALSE(fs::exists(GameDir / "Scen~BBB.trn"));
}

TEST_F(HostTest, AScenarioIsRewrittenInsteadOfNewFiles) {
  const fs::path Scn = Dir / "Scens" / "Scen.scn";
  fs::create_directories(Scn.parent_path());
  Game.DataType = hdtScenario;
  Game.FileName = Scn.string();
  TTestHost H(Game);
  ASSERT_TRUE(HostTurn(H)) << AllLog();
  EXPECT_FALSE(H.TurnFileMode);
  TStringList L;
  ASSERT_TRUE(ReadGameText(Scn.string(), L));
  EXPECT_EQ(L[2], "2");
  EXPECT_FALSE(fs::exists(Scn.parent_path() / "Backup1"));
  // A loaded game that is not a scenario is refused.
  Game.DataType = hdtHostFile;
  EXPECT_FALSE(H.GenerateNewScen());
  EXPECT_TRUE(LogLineHas({"THost.GenerateNewScen", "Not a scenario file"}));
}

TEST_F(HostTest, GenerateTurnFilesRefusesWhatItCannotHost) {
  TTestHost H(Game);
  Game.DataType = hdtTurnFile;
  EXPECT_FALSE(H.GenerateTurnFiles(GameDir.string()));
  EXPECT_TRUE(LogLineHas({"THost.GenerateTurnFiles", "This data type can't be used for hosting"}));
  Game.DataType = hdtHostFile;
  EXPECT_FALSE(H.GenerateTurnFiles((Dir / "none").string()));
  EXPECT_TRUE(LogLineHas({"THost.GenerateTurnFiles", "Game directory doesn't exists"}));
}

TEST_F(HostTest, AnUnloadedGameIsNotHosted) {
  Game.Loaded = false;
  TTestHost H(Game);
  EXPECT_FALSE(H.LoadAndPreHost());
  EXPECT_TRUE(LogLineHas({"THost.ProcessTurn", "GameSim has yet to be loaded."}));
}

// Killed at any moment while it hosts, the host leaves the game folder as before or as after;
// hosting again then gives what an uninterrupted run gives.
TEST_F(HostTest, KilledWhileHostingLeavesTheFolderWhole) {
  const fs::path Pristine = Dir / "Pristine";
  fs::copy(GameDir, Pristine, fs::copy_options::recursive);
  const auto Before = Snapshot(GameDir);
  // The uninterrupted run and how long it takes.
  const auto Start = std::chrono::steady_clock::now();
  {
    TTestHost H(Game);
    ASSERT_TRUE(HostTurn(H));
  }
  const auto Took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start).count();
  const auto After = Snapshot(GameDir);
  std::mt19937 Rng(20261212);
  int32_t SawBefore = 0, SawAfter = 0;
  for (int32_t Kill = 0; Kill < 20; ++Kill) {
    fs::remove_all(GameDir);
    fs::copy(Pristine, GameDir, fs::copy_options::recursive);
    Game.Populate();
    Game.DataType = hdtHostFile;
    Game.FileName = (GameDir / "Scen.hst").string();
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      TTestHost H(Game);
      ::_exit(HostTurn(H) ? 0 : 1);
    }
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int64_t>(0, Took * 3 / 2)(Rng)));
    ::kill(Child, SIGKILL);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    const auto Now = Snapshot(GameDir);
    ASSERT_TRUE(Now == Before || Now == After) << "kill " << Kill;
    (Now == Before ? SawBefore : SawAfter)++;
    if (Now == Before) {
      TTestHost H(Game);
      ASSERT_TRUE(HostTurn(H)) << AllLog();
      EXPECT_EQ(Snapshot(GameDir), After) << "kill " << Kill;
    } else {
      // Killed after the swap: what is left beside the folder goes before the next turn.
      EXPECT_TRUE(RecoverGameFolder(GameDir.string()));
      EXPECT_EQ(Snapshot(GameDir), After);
    }
    EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosting"));
  }
  EXPECT_GT(SawBefore, 0);
}

TEST_F(HostTest, LeftoversOfAnInterruptedSwapAreRightedBeforeHosting) {
  // The old state alone beside a missing folder goes back; a half-built stage goes.
  const auto Before = Snapshot(GameDir);
  fs::rename(GameDir, Dir / "Saves" / ".Scen.hosted");
  fs::create_directories(Dir / "Saves" / ".Scen.hosting" / "Backup1");
  EXPECT_TRUE(RecoverGameFolder(GameDir.string()));
  EXPECT_EQ(Snapshot(GameDir), Before);
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosting"));
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosted"));
}

class GameFolderTest : public HostTest {};

TEST_F(GameFolderTest, ANewGameTakesTheFirstFreeName) {
  const std::string OldSaves = SavesFolder;
  SavesFolder = (Dir / "Saves").string();
  fs::create_directories(Dir / "Saves" / "Scen0");
  std::string Folder;
  ASSERT_TRUE(MakeGameFolder("Scens\\Scen.scn", false, "", Folder));
  EXPECT_EQ(Plat::Resolve(Folder).filename(), "Scen1");
  Game.DataType = hdtScenario;
  Game.FileName = (Dir / "Scens" / "Scen.scn").string();
  TTestHost H(Game);
  std::string NewFolder;
  StartNewGameFiles(H, Game.FileName, "", NewFolder);
  EXPECT_EQ(Plat::Resolve(NewFolder).filename(), "Scen2");
  EXPECT_TRUE(fs::exists(Plat::Resolve(NewFolder) / "Scen.hst"));
  EXPECT_TRUE(fs::exists(Plat::Resolve(NewFolder) / "Scen~AAA.trn"));
  // A new game's seed is drawn: 10000 plus the generator's seed mod 2048.
  EXPECT_GT(Game.StoredSeed, 10000 - 2048);
  EXPECT_LT(Game.StoredSeed, 10000 + 2048);
  // Factions without a definition saying otherwise are major: played by people.
  EXPECT_EQ(Game.W.Factions->Get(1)->AILevel, 0);
  SavesFolder = OldSaves;
}

// The online folder's name comes from other players: one plain name inside MPSaves only.
TEST_F(GameFolderTest, AnOnlineFolderIsOnePlainNameInsideItsRoot) {
  const std::string OldMP = MPSavesFolder;
  MPSavesFolder = (Dir / "MPSaves").string();
  fs::create_directories(Dir / "MPSaves");
  fs::create_directories(Dir / "Precious");
  qortest::WriteBytes(Dir / "Precious" / "keep.txt", "keep");
  fs::create_directory_symlink(Dir / "Precious", Dir / "MPSaves" / "Linked");
  std::string Folder;
  for (const char* Bad : {"", ".", "..", "../Precious", "a/b", "a\\b", "..\\Precious", "Linked", "x\ny"}) {
    EXPECT_FALSE(MakeGameFolder("Scen", true, Bad, Folder)) << Bad;
    EXPECT_TRUE(Folder.empty());
  }
  EXPECT_EQ(qortest::ReadBytes(Dir / "Precious" / "keep.txt"), "keep");
  // A plain name: the folder is made empty, read-only entries included.
  qortest::WriteBytes(Dir / "MPSaves" / "Game7" / "sub" / "old.trn", "old");
  fs::permissions(Dir / "MPSaves" / "Game7" / "sub", fs::perms::owner_read | fs::perms::owner_exec);
  ASSERT_TRUE(MakeGameFolder("Scen", true, "Game7", Folder)) << AllLog();
  EXPECT_TRUE(fs::is_empty(Plat::Resolve(Folder)));
  MPSavesFolder = OldMP;
}

}  // namespace
