// The built program hosting the sample game pass after pass: thirty turns in a row, plain and
// zipped, each hosted twice from the same files with the same result while orders files are
// dropped into the folder; a turn without the current faction's turn file; one pass of a game
// at a time; and the hostile game folders and files that a pass refuses or survives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/UGlobVar.h"
#include "host/UHostFiles.h"
#include "platform/UStringList.h"
#include "tests/app/scratch_install.h"
#include "tests/support/TestEnv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class HostingPassTest : public ::testing::Test {
protected:
  void SetUp() override {
    Root = qortest::MakeTempDir();
    ASSERT_FALSE(Root.empty());
    Bin = apptest::InstallProgram(Root);
    Saves = Bin / "MXB" / "Saves";
    GameDir = Saves / "Sample";
    Shipped = fs::path(QOR_SOURCE_DIR) / "data" / "MXB" / "Saves" / "MXB_Sample.hst";
    fs::create_directories(GameDir);
    fs::copy_file(Shipped, GameDir / "MXB_Sample.hst");
    // These passes host turn after turn with no player's orders: from the second turn a
    // human faction's missing orders file would stop each pass, so the check is off.
    SetOption("AIActivated", "0");
  }
  void TearDown() override {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }

  // Starts "qor host <Game>" in the scratch folder; FileLimit (bytes, 0 none) limits the
  // size of the files it may write.
  pid_t Start(const std::string& Game, rlim_t FileLimit = 0) const {
    const std::string Prog = (Bin / "qor").string(), Cwd = Bin.string();
    // The pass's error output is kept, so that a failing pass says why: its file is made
    // before the pass starts (the pass only redirects to it) and named after the pass's number.
    const std::string ErrFile = (Root / ("pass-" + std::to_string(++Passes) + ".err")).string();
    const int ErrFd = ::open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const char* Argv[] = {Prog.c_str(), "host", Game.c_str(), nullptr};
    pid_t Pid = -1;
    if (FileLimit == 0) {
      // Spawned, not forked: a fork of this sanitized process copies the page tables of its
      // hundreds of megabytes, and every page it writes afterwards faults once more.
      posix_spawn_file_actions_t Actions;
      posix_spawn_file_actions_init(&Actions);
      posix_spawn_file_actions_addchdir_np(&Actions, Cwd.c_str());
      posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
      if (ErrFd >= 0)
        posix_spawn_file_actions_adddup2(&Actions, ErrFd, 2);
      else
        posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
      if (posix_spawn(&Pid, Prog.c_str(), &Actions, nullptr, const_cast<char* const*>(Argv), environ) != 0) Pid = -1;
      posix_spawn_file_actions_destroy(&Actions);
    } else {
      // The limit is set in the child alone: this process's own files must stay unlimited.
      Pid = ::fork();
      if (Pid == 0) {
        if (::chdir(Cwd.c_str()) != 0) ::_exit(126);
        const int Null = ::open("/dev/null", O_WRONLY);
        ::dup2(Null, 1);
        ::dup2(ErrFd >= 0 ? ErrFd : Null, 2);
        const rlimit L{FileLimit, FileLimit};
        ::setrlimit(RLIMIT_FSIZE, &L);
        ::execve(Prog.c_str(), const_cast<char* const*>(Argv), environ);
        ::_exit(127);
      }
    }
    if (ErrFd >= 0) ::close(ErrFd);
    if (Pid > 0) ErrFiles[Pid] = ErrFile;
    return Pid;
  }
  // What the pass wrote on its error output ("" when nothing was kept).
  std::string ErrorsOf(pid_t Pid) const {
    const auto It = ErrFiles.find(Pid);
    return It == ErrFiles.end() ? std::string() : qortest::ReadBytes(It->second);
  }
  static int Wait(pid_t Pid) {
    int Status = 0;
    if (Pid <= 0 || ::waitpid(Pid, &Status, 0) != Pid) return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  int Host(const std::string& Game = "Sample/MXB_Sample.hst", rlim_t FileLimit = 0) const {
    return Wait(Start(Game, FileLimit));
  }

  // Every entry below Folder: a folder as "/", a game file of the folder itself by its text
  // (zipped files unzipped: an archive records when it was made), a file of Backup1 by its
  // bytes (copies of files both folders shared), the older backups (the same files, moved) by
  // name.
  static std::map<std::string, std::string> Snapshot(const fs::path& Folder) {
    std::map<std::string, std::string> M;
    for (auto It = fs::recursive_directory_iterator(Folder); It != fs::recursive_directory_iterator(); ++It) {
      const std::string Rel = fs::relative(It->path(), Folder).string();
      if (It->is_directory()) {
        M[Rel + "/"] = "";
        continue;
      }
      if (It.depth() > 0 && Rel.rfind("Backup1/", 0) != 0) {
        M[Rel] = "(older backup)";
        continue;
      }
      std::string Bytes = qortest::ReadBytes(It->path());
      TStringList L;
      if (It.depth() == 0 && Bytes.rfind("PK", 0) == 0 && ReadGameText(It->path().string(), L))
        Bytes = "unzipped:" + L.Text();
      M[Rel] = Bytes;
    }
    return M;
  }
  static int32_t Backups(const fs::path& Folder) {
    int32_t N = 0;
    for (const auto& E : fs::directory_iterator(Folder)) N += E.path().filename().string().rfind("Backup", 0) == 0;
    return N;
  }
  // The turn the game's host file holds (its header line 2).
  static int32_t HostedTurn(const fs::path& Folder) {
    TStringList L;
    if (!ReadGameText((Folder / "MXB_Sample.hst").string(), L) || L.Count() < 3) return -1;
    return std::stoi(L[2]);
  }
  std::string Log(const char* Name) const { return qortest::ReadBytes(Bin / "MXB" / "Logs" / Name); }
  static int32_t Count(const std::string& Text, const std::string& Needle) {
    int32_t N = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1)) ++N;
    return N;
  }
  void SetOption(const std::string& Key, const std::string& Value) const {
    const fs::path Opt = Bin / "MXB" / "Settings" / "General.opt";
    std::string Text = qortest::ReadBytes(Opt);
    const size_t At = Text.find("\n" + Key + " ");
    ASSERT_NE(At, std::string::npos) << Key;
    const size_t End = Text.find('\n', At + 1);
    Text.replace(At + 1, End - At - 1, Key + " = " + Value + "\r");
    qortest::WriteBytes(Opt, Text);
  }

  // Thirty turns in a row from the sample game. Each turn is hosted twice from the same
  // files at once (the game folder and a twin of it, hard-linked: the host replaces files,
  // never writes through them) while a writer drops orders files into the game folder; both
  // passes exit 0, the dropped files are all in the game folder or its Backup1, whole, and
  // once they are taken out the two folders are the same.
  void ThirtyTurns() {
    const fs::path Twin = Saves / "Twin";
    const auto Start0 = std::chrono::steady_clock::now();
    int32_t Dropped = 0;
    std::chrono::steady_clock::duration InPasses{}, InSnapshots{};
    for (int32_t Turn = 1; Turn <= 30; ++Turn) {
      SCOPED_TRACE("turn " + std::to_string(Turn));
      std::error_code Ec;
      fs::remove_all(Twin, Ec);
      fs::copy(GameDir, Twin, fs::copy_options::recursive | fs::copy_options::create_hard_links);
      std::atomic<bool> Stop{false};
      std::vector<std::string> Names;
      std::thread Writer([&] {
        for (int32_t K = 0; !Stop; ++K) {
          const std::string Name = "Drop-" + std::to_string(Turn) + "-" + std::to_string(K) + ".ord";
          std::ofstream(GameDir / Name, std::ios::binary) << "dropped " << Name;
          Names.push_back(Name);
          ::usleep(10000);
        }
      });
      const auto PassStart = std::chrono::steady_clock::now();
      const pid_t A = Start("Sample/MXB_Sample.hst"), B = Start("Twin/MXB_Sample.hst");
      const int CodeA = Wait(A), CodeB = Wait(B);
      InPasses += std::chrono::steady_clock::now() - PassStart;
      Stop = true;
      Writer.join();
      ASSERT_EQ(CodeA, 0) << ErrorsOf(A) << Log("!Main log.txt");
      ASSERT_EQ(CodeB, 0) << ErrorsOf(B) << Log("!Main log.txt");
      ASSERT_GT(Names.size(), 0u);
      Dropped += static_cast<int32_t>(Names.size());
      for (const std::string& Name : Names) {
        const bool InFolder = fs::exists(GameDir / Name), InBackup = fs::exists(GameDir / "Backup1" / Name);
        ASSERT_NE(InFolder, InBackup) << Name << " lost or twice";
        const fs::path At = InFolder ? GameDir / Name : GameDir / "Backup1" / Name;
        EXPECT_EQ(qortest::ReadBytes(At), "dropped " + Name);
        fs::remove(At);
      }
      const auto SnapStart = std::chrono::steady_clock::now();
      EXPECT_EQ(Snapshot(GameDir), Snapshot(Twin));
      InSnapshots += std::chrono::steady_clock::now() - SnapStart;
      EXPECT_EQ(HostedTurn(GameDir), Turn + 1);
      EXPECT_TRUE(fs::exists(GameDir / "Backup1" / ("MXB_Sample - Turn" + std::to_string(Turn) + ".tag")));
      EXPECT_EQ(Backups(GameDir), std::min(Turn, 24));
    }
    std::cout << "30 turns hosted twice each, " << Dropped << " orders files dropped meanwhile, in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - Start0).count()
              << " s (" << std::chrono::duration_cast<std::chrono::seconds>(InPasses).count() << " s in the passes, " << std::chrono::duration_cast<std::chrono::seconds>(InSnapshots).count() << " s comparing)"
              << std::endl;
  }

  fs::path Root, Bin, Saves, GameDir, Shipped;
  mutable int32_t Passes = 0;
  mutable std::map<pid_t, std::string> ErrFiles;
};

TEST_F(HostingPassTest, ThirtyTurnsInARowPlain) {
  SetOption("UseZip", "0");
  ThirtyTurns();
  EXPECT_EQ(qortest::ReadBytes(GameDir / "MXB_Sample.hst").rfind("{Gamesim}", 0), 0u);
}

TEST_F(HostingPassTest, ThirtyTurnsInARowZipped) {
  SetOption("UseZip", "1");
  ThirtyTurns();
  EXPECT_EQ(qortest::ReadBytes(GameDir / "MXB_Sample.hst").rfind("PK", 0), 0u);
}

// A host file naming no current faction (line 1 = -1) is hosted turn after turn; the host log
// says that no turn file is read back.
TEST_F(HostingPassTest, AGameWithoutCurrentFactionIsHostedTurnAfterTurn) {
  TStringList L;
  ASSERT_TRUE(L.LoadFromFile((GameDir / "MXB_Sample.hst").string()));
  L.SetStrings(1, "-1");
  ASSERT_TRUE(L.SaveToFile((GameDir / "MXB_Sample.hst").string()));
  for (int32_t Turn = 1; Turn <= 3; ++Turn) {
    ASSERT_EQ(Host(), 0) << Turn << Log("!Main log.txt");
    EXPECT_EQ(HostedTurn(GameDir), Turn + 1);
  }
  EXPECT_EQ(Count(Log("!HostLog.txt"), "No turn file for the current faction"), 1);  // the last pass's log
  EXPECT_EQ(Count(Log("!Main log.txt"), "No current faction"), 0);
  EXPECT_EQ(Backups(GameDir), 3);
}

// A second pass of a game while one runs refuses with its own exit code and a clear message;
// a lock left by a killed pass never stops the next one; passes racing for one game never
// share their work: every exit is 0 or 10, and the folder holds exactly the turns hosted.
TEST_F(HostingPassTest, OnePassOfAGameAtATime) {
  const fs::path LockFile = Saves / ".Sample.lock";
  {
    const int Fd = ::open(LockFile.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::flock(Fd, LOCK_EX), 0);
    const std::string Before = qortest::ReadBytes(GameDir / "MXB_Sample.hst");
    EXPECT_EQ(Host(), 10);
    EXPECT_NE(Log("!Main log.txt").find("Another hosting pass of this game is running"), std::string::npos);
    EXPECT_EQ(qortest::ReadBytes(GameDir / "MXB_Sample.hst"), Before);
    EXPECT_FALSE(fs::exists(GameDir / "Backup1"));
    ::close(Fd);
  }
  // A pass killed while it holds the lock.
  const pid_t Killed = Start("Sample/MXB_Sample.hst");
  ::usleep(300000);
  ::kill(Killed, SIGKILL);
  Wait(Killed);
  std::error_code Ec;
  fs::remove_all(GameDir, Ec);
  fs::create_directories(GameDir);
  fs::copy_file(Shipped, GameDir / "MXB_Sample.hst");
  for (const char* Left : {".Sample.hosting", ".Sample.hosted", ".Sample.swap"}) fs::remove_all(Saves / Left, Ec);
  ASSERT_EQ(Host(), 0) << Log("!Main log.txt");
  // Races.
  int32_t Hosted = 1, Refused = 0;
  for (int32_t Race = 0; Race < 6; ++Race) {
    const pid_t A = Start("Sample/MXB_Sample.hst"), B = Start("Sample/MXB_Sample.hst");
    for (const int Code : {Wait(A), Wait(B)}) {
      ASSERT_TRUE(Code == 0 || Code == 10) << Code;
      (Code == 0 ? Hosted : Refused)++;
    }
    ASSERT_EQ(HostedTurn(GameDir), Hosted + 1) << Race;
    ASSERT_TRUE(fs::exists(GameDir / "Backup1" / "MXB_Sample.hst")) << Race;
    ASSERT_TRUE(fs::exists(GameDir / "Backup1" / ("MXB_Sample - Turn" + std::to_string(Hosted) + ".tag")));
  }
  EXPECT_EQ(Backups(GameDir), Hosted);
  std::cout << "12 racing passes: " << Hosted - 1 << " hosted, " << Refused << " refused" << std::endl;
  EXPECT_GT(Refused, 0);
}

// Hostile game folders and files: each refused with the reason, nothing outside the Saves
// folder touched, the game folder as it was.
TEST_F(HostingPassTest, HostileGameFoldersAndFiles) {
  // A folder on the way that links out of the Saves folder.
  const fs::path Outside = Root / "Outside";
  fs::create_directories(Outside / "G");
  fs::copy_file(Shipped, Outside / "G" / "MXB_Sample.hst");
  fs::create_directory_symlink(Outside, Saves / "sub");
  EXPECT_EQ(Host("sub/G/MXB_Sample.hst"), 2);
  EXPECT_NE(Log("!Main log.txt").find("A folder on the way to the saved game is a link"), std::string::npos);
  std::vector<std::string> Left;
  for (const auto& E : fs::recursive_directory_iterator(Outside)) Left.push_back(E.path().filename().string());
  EXPECT_EQ(Left, (std::vector<std::string>{"G", "MXB_Sample.hst"}));
  for (const auto& E : fs::directory_iterator(Root)) EXPECT_EQ(E.path().filename().string().rfind(".", 0), std::string::npos);

  // A turn that cannot be followed by another: refused at load, or not hosted; never wrapped.
  const std::string Pristine = qortest::ReadBytes(GameDir / "MXB_Sample.hst");
  for (const auto& [Turn, Code] : std::vector<std::pair<std::string, int>>{{"2147483647", 3}, {"2147483646", 9}, {"-5", 3}}) {
    SCOPED_TRACE(Turn);
    TStringList L;
    ASSERT_TRUE(L.LoadFromFile((GameDir / "MXB_Sample.hst").string()));
    L.SetStrings(2, Turn);
    ASSERT_TRUE(L.SaveToFile((GameDir / "MXB_Sample.hst").string()));
    const std::string Before = qortest::ReadBytes(GameDir / "MXB_Sample.hst");
    EXPECT_EQ(Host(), Code) << Log("!Main log.txt");
    EXPECT_EQ(qortest::ReadBytes(GameDir / "MXB_Sample.hst"), Before);
    EXPECT_FALSE(fs::exists(GameDir / "Backup1"));
  }
  qortest::WriteBytes(GameDir / "MXB_Sample.hst", Pristine);

  // Under a file-size limit the host does not die without a word: the failed write is told
  // (like a full disk), the folder as it was. The computer players' files are the first the
  // turn writes: each refused one is an error, and the fourth within ten seconds stops the run
  // with the unattended answer's code.
  const auto Before = Snapshot(GameDir);
  EXPECT_EQ(Host("Sample/MXB_Sample.hst", 64 << 10), 5);
  EXPECT_NE(Log("!Main log.txt").find("File too large"), std::string::npos) << Log("!Main log.txt");
  EXPECT_EQ(Snapshot(GameDir), Before);
  ASSERT_EQ(Host(), 0) << "without the limit";

  // Two factions of the module sharing a file identifier (without regard to case): the
  // module is refused, the report naming both.
  const fs::path Fac = Bin / "MXB" / "GameData" / "Factions" / "01_Borvia.fac";
  qortest::WriteBytes(Fac, qortest::ReadBytes(Fac) + "FactionFileID      = ard\r\n");
  EXPECT_EQ(Host(), 6);
  const std::string Main = Log("!Main log.txt");
  const size_t At = Main.find("Two factions share the file identifier");
  ASSERT_NE(At, std::string::npos) << Main;
  const std::string Line = Main.substr(At, Main.find('\n', At) - At);
  EXPECT_NE(Line.find("Ardenia"), std::string::npos) << Line;
  EXPECT_NE(Line.find("Borvia"), std::string::npos) << Line;
}

}  // namespace
