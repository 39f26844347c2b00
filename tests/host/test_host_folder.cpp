// The game folder while a turn is hosted: a turn is written whole or not at all (every check
// that can fail it runs before the new files reach the folder), nothing that arrives in the
// folder meanwhile is lost, the backups rotate in time linear in the files, links and special
// files of the folder are handled or named, one pass holds a game at a time, and the game's
// folder lies inside the Saves folder.
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <time.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host_fixture.h"

namespace {

using namespace hosttest;

class HostFolderTest : public HostTest {
protected:
  // Every regular file below the game folder by relative path (links and special files
  // listed by what they are), the dropped files' names apart.
  std::map<std::string, std::string> Kinds() const {
    std::map<std::string, std::string> M;
    for (auto It = fs::recursive_directory_iterator(GameDir); It != fs::recursive_directory_iterator(); ++It) {
      const fs::file_status S = It->symlink_status();
      const std::string Rel = fs::relative(It->path(), GameDir).string();
      if (fs::is_symlink(S))
        M[Rel] = "link";
      else if (fs::is_directory(S))
        M[Rel] = "folder";
      else if (fs::is_regular_file(S))
        M[Rel] = "file";
      else
        M[Rel] = "special";
    }
    return M;
  }
  int32_t BackupCount() const {
    int32_t N = 0;
    for (const auto& E : fs::directory_iterator(GameDir))
      if (E.path().filename().string().rfind("Backup", 0) == 0) ++N;
    return N;
  }
};

// ---- a turn reported as not hosted was not written ------------------------------------------

// The player's new turn file is read back from the staged files: when that fails, nothing has
// reached the game folder.
TEST_F(HostFolderTest, AReadBackThatFailsLeavesTheFolderAsItWas) {
  const auto Before = Snapshot(GameDir);
  Game.FailUnSerialize = true;  // a host file is hosted as loaded: only the read-back reads
  TTestHost H(Game);
  EXPECT_FALSE(HostTurn(H));
  EXPECT_FALSE(H.FilesCommitted);
  EXPECT_TRUE(LogLineHas({"Hosting aborted while performing", "MakeStep:PostHostProcess 30"})) << AllLog();
  EXPECT_EQ(Snapshot(GameDir), Before);
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosting"));
}

// A current faction that gets no turn file (inactive, a computer faction under
// "rulNoTurnFileForAI", or no current faction at all) does not stop the turn: it is hosted,
// the host log says so, and the next turns are hosted the same way.
TEST_F(HostFolderTest, ACurrentFactionWithoutTurnFileIsHosted) {
  struct TCase {
    const char* Name;
    std::function<void(TSmallGame&)> Set;
  };
  const std::vector<TCase> Cases = {
      {"inactive", [](TSmallGame& G) { G.Inactive = {1}; }},
      {"computer faction under rulNoTurnFileForAI",
       [](TSmallGame& G) {
         rulNoTurnFileForAI = true;
         G.W.CurrentFaction->AILevel = 2;
       }},
      {"no current faction", [](TSmallGame& G) { G.W.CurrentFaction = nullptr; }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove_all(GameDir);
    fs::create_directories(GameDir);
    Game.Populate();
    Game.Inactive.clear();
    rulNoTurnFileForAI = false;
    Game.DataType = hdtHostFile;
    Game.FileName = (GameDir / "Scen.hst").string();
    C.Set(Game);
    WriteHostFile();
    const int32_t Told = CountInHostLog("No turn file for the current faction");
    for (int32_t Turn = 1; Turn <= 3; ++Turn) {
      ClearLog();
      TTestHost H(Game);
      ASSERT_TRUE(HostTurn(H)) << Turn << AllLog();
      EXPECT_TRUE(H.FilesCommitted);
      EXPECT_EQ(Game.W.TurnNumber, Turn + 1);
      EXPECT_EQ(Game.DataType, hdtHostFile);
      EXPECT_EQ(Plat::Resolve(Game.FileName), GameDir / "Scen.hst");
      EXPECT_TRUE(fs::exists(GameDir / "Backup1" / ("Scen - Turn" + std::to_string(Turn) + ".tag"))) << Kinds().size();
      // The other factions' turn files as ever.
      EXPECT_EQ(fs::exists(GameDir / "Scen~AAA.trn"), Game.W.CurrentFaction == nullptr);
      EXPECT_EQ(fs::exists(GameDir / "Scen~CCC.trn"), !rulNoTurnFileForAI);
      EXPECT_EQ(CountInHostLog("No turn file for the current faction"), Told + Turn) << HostLogText();
      EXPECT_EQ(Errors(), 0) << AllLog();
    }
  }
}

// The turn number never wraps: the last turn a game file may hold is not hosted further.
TEST_F(HostFolderTest, TheTurnNumberNeverWraps) {
  const auto Before = Snapshot(GameDir);
  Game.W.TurnNumber = MaxHostedTurn;
  {
    TTestHost H(Game);
    EXPECT_FALSE(HostTurn(H));
    EXPECT_TRUE(LogLineHas({"THost.NextTurn", "The turn number cannot be raised any more:", "2147483646"}));
    EXPECT_EQ(Snapshot(GameDir), Before);
  }
  Game.Populate();
  Game.W.TurnNumber = MaxHostedTurn - 1;
  TTestHost H(Game);
  ASSERT_TRUE(HostTurn(H)) << AllLog();
  EXPECT_EQ(Game.W.TurnNumber, MaxHostedTurn);
}

// ---- nothing arriving during hosting is lost --------------------------------------------------

// A writer drops orders files into the game folder all along several hosted turns, each file
// written in two parts with a pause between: afterwards every file is in the game folder or in
// one backup, whole, and nowhere else.
TEST_F(HostFolderTest, NothingArrivingDuringHostingIsLost) {
  std::atomic<bool> Stop{false};
  std::atomic<int32_t> Dropped{0};
  const fs::path Folder = GameDir;
  std::thread Writer([&] {
    for (int32_t N = 0; !Stop; ++N) {
      const std::string Name = "drop-" + std::to_string(N) + ".ord";
      // Written by path each time, as an upload would: the folder may have been swapped.
      const int Fd = ::open((Folder / Name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (Fd < 0) {
        ADD_FAILURE() << "cannot create " << Name << ": " << std::strerror(errno);
        break;
      }
      const std::string Head = "drop " + std::to_string(N);
      EXPECT_EQ(::write(Fd, Head.data(), Head.size()), static_cast<ssize_t>(Head.size()));
      ::usleep(150);
      EXPECT_EQ(::write(Fd, " end", 4), 4);
      ::close(Fd);
      Dropped = N + 1;
      ::usleep(100);
    }
  });
  const int32_t Turns = 4;
  for (int32_t T = 0; T < Turns; ++T) {
    TTestHost H(Game);
    EXPECT_TRUE(HostTurn(H)) << T << AllLog();
  }
  Stop = true;
  Writer.join();
  ASSERT_GT(Dropped.load(), 100);
  std::map<std::string, std::vector<std::string>> Where;
  for (auto It = fs::recursive_directory_iterator(GameDir); It != fs::recursive_directory_iterator(); ++It) {
    const std::string Name = It->path().filename().string();
    if (Name.rfind("drop-", 0) != 0) continue;
    Where[Name].push_back(fs::relative(It->path(), GameDir).string());
    const std::string N = Name.substr(5, Name.size() - 9);
    EXPECT_EQ(qortest::ReadBytes(It->path()), "drop " + N + " end") << It->path();
  }
  int32_t InFolder = 0, InBackups = 0;
  for (int32_t N = 0; N < Dropped; ++N) {
    const std::string Name = "drop-" + std::to_string(N) + ".ord";
    ASSERT_EQ(Where[Name].size(), 1u) << Name << " lost or twice";
    (Where[Name][0] == Name ? InFolder : InBackups)++;
  }
  EXPECT_GT(InBackups, 0);
  EXPECT_EQ(Where.size(), static_cast<size_t>(Dropped.load()));
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosted"));
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosting"));
  std::cout << Dropped << " files dropped during " << Turns << " turns: " << InFolder << " in the game folder, "
            << InBackups << " in the backups" << std::endl;
}

// An entry that arrived under a name the new folder already holds is kept beside it.
TEST_F(HostFolderTest, AnArrivalWhoseNameIsTakenIsKeptBesideIt) {
  TGameFolderStage Stage(GameDir.string());
  ASSERT_TRUE(Stage.Begin());
  ASSERT_TRUE(WriteGameText(Stage.Path() + "\\notes.txt", "the host's", false));
  qortest::WriteBytes(GameDir / "notes.txt", "the player's");
  qortest::WriteBytes(GameDir / "late.ord", "late orders");
  ASSERT_TRUE(Stage.Commit());
  EXPECT_EQ(Stage.Arrived(), 2);
  EXPECT_EQ(qortest::ReadBytes(GameDir / "notes.txt"), "the host's");
  EXPECT_EQ(qortest::ReadBytes(GameDir / "notes.txt.arrived"), "the player's");
  EXPECT_EQ(qortest::ReadBytes(GameDir / "late.ord"), "late orders");
  // The files taken by the stage stay as they were.
  EXPECT_EQ(qortest::ReadBytes(GameDir / "Scen~AAA.ord"), "orders of AAA\r\n");
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosted"));
}

// A pass killed after the swap leaves the old state beside the folder (or at the stage's name,
// with the journal that says so): the next pass keeps what arrived in it.
TEST_F(HostFolderTest, TheNextPassKeepsWhatArrivedInALeftOldState) {
  for (const bool Journal : {false, true}) {
    SCOPED_TRACE(Journal ? "killed between the exchange and the rename" : "killed during the sweep");
    fs::remove_all(GameDir);
    fs::create_directories(GameDir);
    WriteHostFile();
    qortest::WriteBytes(GameDir / "Scen~AAA.ord", "orders of AAA\r\n");
    // The old state: the stage's files taken, one file arrived after.
    const fs::path Old = Dir / "Saves" / (Journal ? ".Scen.hosting" : ".Scen.hosted");
    fs::create_directories(Old / "Backup1");
    fs::create_hard_link(GameDir / "Scen~AAA.ord", Old / "Scen~AAA.ord");
    fs::copy_file(GameDir / "Scen.hst", Old / "Scen.hst");
    qortest::WriteBytes(Old / "late.ord", "late");
    // The new folder: the orders in Backup1 with a copy of the host file, a new host file.
    fs::create_directories(GameDir / "Backup1");
    fs::rename(GameDir / "Scen~AAA.ord", GameDir / "Backup1" / "Scen~AAA.ord");
    fs::copy_file(GameDir / "Scen.hst", GameDir / "Backup1" / "Scen.hst");
    qortest::WriteBytes(GameDir / "Scen.hst", "new host file");
    if (Journal) {
      struct stat St {};
      ASSERT_EQ(::stat(GameDir.c_str(), &St), 0);
      qortest::WriteBytes(Dir / "Saves" / ".Scen.swap", std::to_string(St.st_dev) + " " + std::to_string(St.st_ino) + "\n");
    }
    EXPECT_TRUE(RecoverGameFolder(GameDir.string()));
    EXPECT_EQ(qortest::ReadBytes(GameDir / "late.ord"), "late");
    EXPECT_EQ(qortest::ReadBytes(GameDir / "Scen.hst"), "new host file");
    EXPECT_FALSE(fs::exists(GameDir / "Scen~AAA.ord"));
    EXPECT_FALSE(fs::exists(GameDir / "Scen.hst.arrived"));
    EXPECT_FALSE(fs::exists(Old));
    EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.swap"));
  }
  // A journal naming another folder: the stage was never swapped in, and goes.
  fs::create_directories(Dir / "Saves" / ".Scen.hosting");
  qortest::WriteBytes(Dir / "Saves" / ".Scen.hosting" / "Scen.hst", "never swapped in");
  qortest::WriteBytes(Dir / "Saves" / ".Scen.swap", "1 2\n");
  const auto Before = Snapshot(GameDir);
  EXPECT_TRUE(RecoverGameFolder(GameDir.string()));
  EXPECT_EQ(Snapshot(GameDir), Before);
  EXPECT_FALSE(fs::exists(Dir / "Saves" / ".Scen.hosting"));
}

// ---- the backups --------------------------------------------------------------------------------

// The processor time of this thread (user and system), as the issue measured the rotation's.
std::chrono::nanoseconds ThreadCPU() {
  timespec T{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return std::chrono::seconds(T.tv_sec) + std::chrono::nanoseconds(T.tv_nsec);
}

// Rotation lists each folder once: 20,000 orders files are backed up, and rotated on the turn
// after, in a whole hosted turn each (staging, rotation, swap and all) of about a second of the
// thread's processor time under the sanitizers on an idle machine. The bound allows six: a busy
// machine slows the file system's own calls, which the thread's time counts, while a rotation
// that walked a folder once per file would take minutes.
TEST_F(HostFolderTest, RotationIsLinearInTheFiles) {
  const int32_t Files = 20000;
  for (int32_t N = 0; N < Files; ++N) {
    const int Fd = ::open((GameDir / ("Many~" + std::to_string(N) + ".ord")).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
  }
  for (int32_t Turn = 1; Turn <= 2; ++Turn) {
    const auto Start = std::chrono::steady_clock::now();
    const auto StartCPU = ThreadCPU();
    TTestHost H(Game);
    ASSERT_TRUE(HostTurn(H)) << AllLog();
    const auto TookCPU = ThreadCPU() - StartCPU;
    const auto Took = std::chrono::steady_clock::now() - Start;
    std::cout << "turn " << Turn << " with " << Files << " orders files: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(TookCPU).count() << " ms of processor time, "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Took).count() << " ms in all" << std::endl;
    EXPECT_LT(TookCPU, std::chrono::seconds(6)) << Turn;
  }
  int32_t InBackup2 = 0;
  for (const auto& E : fs::directory_iterator(GameDir / "Backup2")) InBackup2 += E.path().extension() == ".ord";
  EXPECT_EQ(InBackup2, Files + 2);
}

// Stray backups above 24 are removed, links among them without following them; a backup that
// is a dangling link moves along and never stops a turn.
TEST_F(HostFolderTest, NeverMoreThanTwentyFourBackupsAndLinksAmongThem) {
  fs::create_directories(Dir / "Elsewhere");
  qortest::WriteBytes(Dir / "Elsewhere" / "keep.txt", "keep");
  for (int32_t K = 2; K <= 24; ++K) fs::create_directories(GameDir / ("Backup" + std::to_string(K)));
  fs::create_directory_symlink(Dir / "Missing", GameDir / "Backup1");  // dangling
  fs::create_directories(GameDir / "Backup25");
  fs::create_directory_symlink(Dir / "Elsewhere", GameDir / "Backup26");
  fs::create_directories(GameDir / "Backup40");
  fs::create_directories(GameDir / "Backup007");  // not a backup's name
  for (int32_t Turn = 1; Turn <= 3; ++Turn) {
    TTestHost H(Game);
    ASSERT_TRUE(HostTurn(H)) << Turn << AllLog();
    EXPECT_EQ(BackupCount(), 25) << "24 backups and Backup007";
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(GameDir / "Backup1")));
  }
  EXPECT_TRUE(fs::is_symlink(GameDir / "Backup4"));  // the dangling link, moved along
  EXPECT_TRUE(LogLineHas({"THost.RotateBackups", "Not a folder, moved along as it is:", "Backup1"}) ||
              CountInHostLog("Not a folder, moved along as it is:") > 0);
  for (const char* Gone : {"Backup25", "Backup26", "Backup40"}) EXPECT_FALSE(fs::exists(fs::symlink_status(GameDir / Gone)));
  EXPECT_EQ(qortest::ReadBytes(Dir / "Elsewhere" / "keep.txt"), "keep");
  EXPECT_TRUE(fs::exists(GameDir / "Backup007"));
}

// Links and special files of the game folder: a link naming a file inside the folder is backed
// up as a copy of that file (an orders file that is such a link leaves the folder); a link out
// of the folder or to nothing, and a pipe named like an orders file, stay in the folder, not
// backed up, each named on the host log; none stops a turn.
TEST_F(HostFolderTest, LinksAndSpecialFilesOfTheGameFolder) {
  fs::create_directories(Dir / "Elsewhere");
  qortest::WriteBytes(Dir / "Elsewhere" / "secret.txt", "secret");
  qortest::WriteBytes(GameDir / "real-orders.txt", "orders of CCC\r\n");
  fs::create_symlink("real-orders.txt", GameDir / "Scen~CCC.ord");
  fs::create_symlink(Dir / "Elsewhere" / "secret.txt", GameDir / "Out.ord");
  fs::create_symlink("missing.txt", GameDir / "Dangling.ord");
  ASSERT_EQ(::mkfifo((GameDir / "Pipe.ord").c_str(), 0600), 0);
  // The game file itself a link to a file inside the folder.
  fs::rename(GameDir / "Scen.hst", GameDir / "Scen-real.hst");
  fs::create_symlink(GameDir / "Scen-real.hst", GameDir / "Scen.hst");
  const std::string HostBytes = qortest::ReadBytes(GameDir / "Scen-real.hst");
  for (int32_t Turn = 1; Turn <= 2; ++Turn) {
    TTestHost H(Game);
    ASSERT_TRUE(HostTurn(H)) << Turn << AllLog();
  }
  const fs::path B2 = GameDir / "Backup2";
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(B2 / "Scen.hst")));
  EXPECT_EQ(qortest::ReadBytes(B2 / "Scen.hst"), HostBytes);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(B2 / "Scen~CCC.ord")));
  EXPECT_EQ(qortest::ReadBytes(B2 / "Scen~CCC.ord"), "orders of CCC\r\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(GameDir / "Scen~CCC.ord")));
  for (const char* Kept : {"Out.ord", "Dangling.ord"}) {
    EXPECT_TRUE(fs::is_symlink(GameDir / Kept)) << Kept;
    EXPECT_FALSE(fs::exists(fs::symlink_status(B2 / Kept))) << Kept;
    EXPECT_EQ(CountInHostLog(Kept), 2) << Kept << HostLogText();  // once a turn
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(GameDir / "Pipe.ord")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(B2 / "Pipe.ord")));
  EXPECT_EQ(CountInHostLog("Pipe.ord"), 2) << HostLogText();
  EXPECT_EQ(qortest::ReadBytes(Dir / "Elsewhere" / "secret.txt"), "secret");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(GameDir / "Scen.hst")));
}

// ---- one pass per game, inside the Saves folder -------------------------------------------------

TEST_F(HostFolderTest, OnePassHoldsAGameAtATime) {
  std::string Why;
  TGameFolderLock First, Second;
  ASSERT_EQ(First.Acquire(GameDir.string(), Why), TGameFolderLock::glLocked) << Why;
  EXPECT_EQ(Second.Acquire(GameDir.string(), Why), TGameFolderLock::glHeld);
  EXPECT_NE(Why.find("Another hosting pass of this game is running"), std::string::npos) << Why;
  First.Release();
  EXPECT_EQ(Second.Acquire(GameDir.string(), Why), TGameFolderLock::glLocked) << Why;
  Second.Release();
  // A killed pass leaves nothing stuck.
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    TGameFolderLock L;
    std::string W;
    const char Got = L.Acquire(GameDir.string(), W) == TGameFolderLock::glLocked ? 'y' : 'n';
    if (::write(Pipe[1], &Got, 1) != 1) ::_exit(2);
    ::pause();
    ::_exit(0);
  }
  ::close(Pipe[1]);
  char Got = 0;
  ASSERT_EQ(::read(Pipe[0], &Got, 1), 1);
  ::close(Pipe[0]);
  EXPECT_EQ(Got, 'y');
  TGameFolderLock Probe;
  const bool Held = Probe.Acquire(GameDir.string(), Why) == TGameFolderLock::glHeld;
  EXPECT_TRUE(Held);
  ::kill(Child, SIGKILL);
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  EXPECT_EQ(First.Acquire(GameDir.string(), Why), TGameFolderLock::glLocked) << Why;
  First.Release();
  // A lock file planted as a link is not followed.
  fs::remove(Dir / "Saves" / ".Scen.lock");
  fs::create_symlink(Dir / "victim.txt", Dir / "Saves" / ".Scen.lock");
  EXPECT_EQ(First.Acquire(GameDir.string(), Why), TGameFolderLock::glFailed);
  EXPECT_FALSE(fs::exists(Dir / "victim.txt"));
}

TEST_F(HostFolderTest, TheGameFolderLiesInsideTheSavesFolder) {
  const fs::path Saves = Dir / "Saves";
  fs::create_directories(Dir / "Outside" / "G");
  qortest::WriteBytes(Dir / "Outside" / "G" / "G.hst", "x");
  fs::create_directory_symlink(Dir / "Outside", Saves / "sub");
  fs::create_directory_symlink(Dir / "Outside" / "G", Saves / "Linked");
  fs::create_symlink(Dir / "Outside" / "G" / "G.hst", GameDir / "Out.hst");
  qortest::WriteBytes(GameDir / "Inner.txt", "x");
  fs::create_symlink("Inner.txt", GameDir / "In.hst");
  qortest::WriteBytes(GameDir / "Out~AAA.trn", "x");  // its host file Out.hst links out
  qortest::WriteBytes(GameDir / "In~AAA.trn", "x");
  fs::create_directories(Saves / "Deep" / "G");
  qortest::WriteBytes(Saves / "Deep" / "G" / "G.hst", "x");
  struct TCase {
    const char* Game;
    bool Ok;
    const char* Why;
  };
  const TCase Cases[] = {
      {"Scen/Scen.hst", true, ""},
      {"Scen\\Scen.hst", true, ""},
      {"Deep/G/G.hst", true, ""},
      {"Scen/In.hst", true, ""},
      {"sub/G/G.hst", false, "A folder on the way to the saved game is a link"},
      {"Linked/G.hst", false, "A folder on the way to the saved game is a link"},
      {"Scen/Out.hst", false, "The saved game is a link to nothing or to a file outside its game folder"},
      {"Scen/Out~AAA.trn", false, "The saved game is a link to nothing or to a file outside its game folder"},
      {"Scen/In~AAA.trn", true, ""},
      {"Scen.hst/x.hst", false, "No such folder"},
  };
  for (const TCase& C : Cases) {
    std::string Why;
    EXPECT_EQ(CheckGamePath(Saves.string(), C.Game, Why), C.Ok) << C.Game;
    EXPECT_NE(Why.find(C.Why), std::string::npos) << C.Game << ": " << Why;
  }
}

// ---- the driver's steps ------------------------------------------------------------------------

// The OMB list: every faction's OMB income and warfare regions, each once, in the order found.
TEST_F(HostFolderTest, TheOMBListHoldsEveryFactionsTradeRegionsOnce) {
  Game.W.Factions->Get(0)->NavalPlanList.Add(40, 1);
  Game.W.Factions->Get(0)->WatchedSeaRegions.Add(41, 1);
  Game.W.Factions->Get(1)->NavalPlanList.Add(41, 2);
  Game.W.Factions->Get(2)->WatchedSeaRegions.Add(7, 2);
  TTestHost H(Game);
  ASSERT_TRUE(HostTurn(H)) << AllLog();
  EXPECT_EQ(H.OMBRegions, (std::vector<int32_t>{40, 41, 7}));
}

}  // namespace
