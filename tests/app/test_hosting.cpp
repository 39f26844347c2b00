// The built program hosts the shipped sample game: one turn, the new host file, every
// faction's turn file and the backup; the same files every time; and, killed at any moment,
// a game folder that is either as before or as after.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/UGlobVar.h"
#include "core/UQorZip.h"
#include "host/UHostFiles.h"
#include "platform/UStringList.h"
#include "tests/app/scratch_install.h"
#include "tests/support/TestEnv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const GameArg = "Sample/MXB_Sample.hst";

class HostingTest : public ::testing::Test {
protected:
  void SetUp() override {
    Root = qortest::MakeTempDir();
    ASSERT_FALSE(Root.empty());
    Bin = apptest::InstallProgram(Root);
    GameDir = Bin / "MXB" / "Saves" / "Sample";
    Shipped = fs::path(QOR_SOURCE_DIR) / "data" / "MXB" / "Saves" / "MXB_Sample.hst";
    ResetGame();
  }
  void TearDown() override {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }

  // The game folder holds the shipped game alone.
  void ResetGame() {
    std::error_code Ec;
    fs::remove_all(GameDir, Ec);
    fs::remove_all(GameDir.parent_path() / ".Sample.hosting", Ec);
    fs::remove_all(GameDir.parent_path() / ".Sample.hosted", Ec);
    fs::create_directories(GameDir);
    fs::copy_file(Shipped, GameDir / "MXB_Sample.hst");
  }

  pid_t Start(const char* Game = GameArg) const {
    const std::string Prog = (Bin / "qor").string();
    char* Argv[] = {const_cast<char*>(Prog.c_str()), const_cast<char*>("host"), const_cast<char*>(Game), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string Cwd = Bin.string();
    posix_spawn_file_actions_addchdir_np(&Actions, Cwd.c_str());
    pid_t Pid = -1;
    if (posix_spawn(&Pid, Prog.c_str(), &Actions, nullptr, Argv, environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    return Pid;
  }

  // Runs the pass to its end; its exit code (-1 when it did not exit).
  int Host(const char* Game = GameArg) const {
    const pid_t Pid = Start(Game);
    if (Pid < 0) return -1;
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }

  // Every file of the game folder with its text (zipped files unzipped).
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> M;
    for (const auto& E : fs::recursive_directory_iterator(GameDir)) {
      const std::string Rel = fs::relative(E.path(), GameDir).string();
      if (E.is_directory()) {
        M[Rel + "/"] = "";
        continue;
      }
      std::string Bytes = qortest::ReadBytes(E.path());
      TStringList L;
      if (Bytes.rfind("PK", 0) == 0 && ReadGameText(E.path().string(), L)) Bytes = "unzipped:" + L.Text();
      M[Rel] = Bytes;
    }
    return M;
  }

  int32_t Count(const std::string& Text, const std::string& Needle) const {
    int32_t N = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1)) ++N;
    return N;
  }
  std::string Logs(const char* Name) const { return qortest::ReadBytes(Bin / "MXB" / "Logs" / Name); }

  fs::path Root, Bin, GameDir, Shipped;
};

TEST_F(HostingTest, TheSampleGameIsHostedOneTurn) {
  ASSERT_TRUE(fs::exists(Shipped));
  ASSERT_EQ(Host(), 0) << Logs("!Main log.txt");
  const std::string Main = Logs("!Main log.txt"), HostLog = Logs("!HostLog.txt");
  EXPECT_EQ(Count(Main, "Host MakeStep"), 30) << Main;
  EXPECT_EQ(Count(HostLog, "Finished hosting"), 1) << HostLog;
  EXPECT_EQ(Count(Main, "Hosting aborted"), 0);
  // The new host file, a turn file per faction, and Backup1 with the hosted turn's marker.
  EXPECT_TRUE(fs::exists(GameDir / "MXB_Sample.hst"));
  int32_t TurnFiles = 0;
  for (const auto& E : fs::directory_iterator(GameDir))
    if (E.path().extension() == ".trn") ++TurnFiles;
  EXPECT_EQ(TurnFiles, 4);
  EXPECT_TRUE(fs::exists(GameDir / "Backup1" / "MXB_Sample - Turn1.tag"));
  EXPECT_EQ(qortest::ReadBytes(GameDir / "Backup1" / "MXB_Sample.hst"), qortest::ReadBytes(Shipped));
  EXPECT_NE(qortest::ReadBytes(GameDir / "MXB_Sample.hst"), qortest::ReadBytes(Shipped));
}

// Hosting the host file saves no orders of its own: the orders file that the player of the
// host file's current faction sent stays as he sent it (here one the merge refuses).
TEST_F(HostingTest, HostingTheHostFileKeepsThePlayersOrdersFile) {
  const std::string Sent = "{Faction}\nsent by the player\n";
  qortest::WriteBytes(GameDir / "MXB_Sample~ARD.ord", Sent);
  ASSERT_EQ(Host(), 0) << Logs("!Main log.txt");
  EXPECT_EQ(qortest::ReadBytes(GameDir / "Backup1" / "MXB_Sample~ARD.ord"), Sent);
  EXPECT_NE(Logs("!HostLog.txt").find("Orders file without orders"), std::string::npos);
}

// A turn file whose host file is missing loads and its turn ends (its player's orders file is
// written), but another machine hosts it: exit code 9, the reason in the log, and the game
// folder as it was but for the orders file.
TEST_F(HostingTest, ATurnThatIsNotHostedExitsNine) {
  fs::copy_file(Shipped, GameDir / "Other~ARD.trn");
  auto Before = Snapshot();
  EXPECT_EQ(Host("Sample/Other~ARD.trn"), 9);
  const std::string Main = Logs("!Main log.txt");
  EXPECT_NE(Main.find("The turn was not hosted:"), std::string::npos) << Main;
  auto After = Snapshot();
  EXPECT_EQ(After.count("Other~ARD.ord"), 1u);
  After.erase("Other~ARD.ord");
  EXPECT_EQ(After, Before);
}

// From the second turn a human faction's missing orders file stops the headless pass: nothing
// is hosted, the faction is named, exit code 9. The sample game's one human seat is Ardenia
// (the other nations are played by the computer), so the turn ended here is Borvia's.
TEST_F(HostingTest, MissingHumanOrdersFromTheSecondTurnExitNine) {
  ASSERT_EQ(Host(), 0) << Logs("!Main log.txt");
  const auto Before = Snapshot();
  EXPECT_EQ(Host("Sample/MXB_Sample~BOR.trn"), 9);
  const std::string Main = Logs("!Main log.txt");
  EXPECT_NE(Main.find("Waiting for the orders of Kingdom of Ardenia"), std::string::npos) << Main;
  auto After = Snapshot();
  After.erase("MXB_Sample~BOR.ord");
  EXPECT_EQ(After, Before);
}

TEST_F(HostingTest, HostingTwiceGivesTheSameFilesAndKillsLeaveTheFolderWhole) {
  const auto Before = Snapshot();
  const auto T0 = std::chrono::steady_clock::now();
  ASSERT_EQ(Host(), 0);
  const auto Took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - T0).count();
  const auto After = Snapshot();
  ResetGame();
  ASSERT_EQ(Host(), 0);
  EXPECT_EQ(Snapshot(), After) << "hosting twice from the same files";

  // Killed at 20 moments of a run: before or after, never between; the rerun gives After.
  std::mt19937 Rng(1861);
  int32_t SawAfter = 0;
  for (int32_t Kill = 0; Kill < 20; ++Kill) {
    ResetGame();
    const pid_t Pid = Start();
    ASSERT_GT(Pid, 0);
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int64_t>(0, Took)(Rng)));
    ::kill(Pid, SIGKILL);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    const auto Now = Snapshot();
    ASSERT_TRUE(Now == Before || Now == After) << "kill " << Kill;
    if (Now == After) {
      ++SawAfter;
      continue;
    }
    ASSERT_EQ(Host(), 0) << "kill " << Kill;
    EXPECT_EQ(Snapshot(), After) << "kill " << Kill;
  }
  std::cout << "killed runs that had finished: " << SawAfter << " of 20" << std::endl;
}

}  // namespace
