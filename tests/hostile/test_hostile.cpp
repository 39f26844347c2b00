// Hostile installs: each case plants a trap in a scratch install (links out of the program's
// folders, special files, shared temporary folders, crafted module names, oversized and
// self-growing data), runs one step of the program on it, and checks that nothing outside
// the program's own folders was created, changed or deleted.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UModuleData.h"
#include "platform/UDialogs.h"
#include "platform/UFileSystem.h"
#include "platform/UImageInfo.h"
#include "platform/UStringList.h"
#include "platform/USystem.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using qortest::ReadBytes;
using qortest::WriteBytes;

// Turns a native path into the program's own notation, which separates folders with backslashes,
// as in "MXB\\". Paths handed to program calls, and paths compared with its folder variables, go
// through here first.
std::string Prog(const fs::path& P) { return Plat::FromNative(P.string()); }

// What an entry is, without following links: kind, size, bytes (small files), link target,
// permission bits and owner.
using TSnapshot = std::map<std::string, std::string>;

// Records what is under Root, keyed by the path relative to Root, so that two snapshots of one
// case can be compared. The iterator is created without following folder links, so a link out of
// Root is one entry and its target is not walked. Entries equal to a path in Skip are left out
// with all they hold. An iteration error ends the walk without an exception, leaving what was
// gathered so far.
TSnapshot Snapshot(const fs::path& Root, const std::vector<fs::path>& Skip) {
  TSnapshot S;
  std::error_code Ec;
  fs::recursive_directory_iterator It(Root, fs::directory_options::none, Ec), End;
  for (; !Ec && It != End; It.increment(Ec)) {
    const fs::path P = It->path();
    bool Skipped = false;
    for (const fs::path& K : Skip) Skipped = Skipped || P == K;
    if (Skipped) {
      // Skipping the entry alone would still let the iterator go down into it at the next
      // increment; this keeps the folder's contents out too.
      if (It->is_directory() && !It->is_symlink()) It.disable_recursion_pending();
      continue;
    }
    struct stat St{};
    // lstat describes a link itself, where stat would describe its target, and a link swapped for
    // a file would then look the same. An entry that cannot be examined is left out.
    if (::lstat(P.c_str(), &St) != 0) continue;
    // The mode holds the kind of entry as well as its permission bits, so a changed permission
    // counts as a difference. Times are not recorded: a file rewritten with the same bytes shows
    // no difference.
    std::string D = std::to_string(St.st_mode) + " uid " + std::to_string(St.st_uid);
    if (S_ISLNK(St.st_mode)) {
      D += " -> " + fs::read_symlink(P, Ec).string();
    } else if (S_ISREG(St.st_mode)) {
      D += " size " + std::to_string(St.st_size);
      // Contents are compared up to 1 MiB (1048576 bytes); a larger file is told apart by its
      // mode, owner and size alone.
      if (St.st_size <= (1 << 20)) D += " [" + ReadBytes(P) + "]";
    }
    S[fs::relative(P, Root).string()] = D;
  }
  return S;
}

// An empty result means the two snapshots agree. The first pass over Before finds deleted and
// changed entries, the second over After finds the created ones. A file replaced by a link of the
// same name is reported as changed, since its mode differs.
std::string Differences(const TSnapshot& Before, const TSnapshot& After) {
  std::string R;
  for (const auto& [K, V] : Before) {
    auto It = After.find(K);
    if (It == After.end())
      R += "deleted: " + K + "\n";
    else if (It->second != V)
      R += "changed: " + K + "\n";
  }
  for (const auto& [K, V] : After)
    if (!Before.count(K)) R += "created: " + K + "\n";
  return R;
}

class HostileTraps : public qortest::TQorTest {
public:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    const char* T = std::getenv("TMPDIR");
    HadTmp = T != nullptr;
    if (HadTmp) SavedTmp = T;
    // TearDown restores these by index, 0 for ExePath up to 6 for ReportFolder. A folder added or
    // moved here needs the same change there.
    Saved = {ExePath, UserFolder, ModuleFolder, LogsFolder, SavesFolder, SettingsFolder, ReportFolder};
    SavedMode = UserFolderMode;
    SavedWritable = BaseFolderWritable;
    for (int32_t I = 0; I < LogChannelCount; ++I) SavedNames.push_back(LogFileName(I));
  }

  void TearDown() override {
    Plat::SetExecutableFolder("");
    Plat::SetDocumentsFolder("");
    // An unset TMPDIR has to be unset again: setting it to an empty text would leave a variable
    // that was not there before.
    if (HadTmp)
      setenv("TMPDIR", SavedTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    ExePath = Saved[0];
    UserFolder = Saved[1];
    ModuleFolder = Saved[2];
    LogsFolder = Saved[3];
    SavesFolder = Saved[4];
    SettingsFolder = Saved[5];
    ReportFolder = Saved[6];
    UserFolderMode = SavedMode;
    BaseFolderWritable = SavedWritable;
    for (int32_t I = 0; I < LogChannelCount; ++I) SetLogFileName(I, SavedNames[static_cast<size_t>(I)]);
    Application.SetParams({});
    USettings::ResetSettings();
    FreeAreasAndTheaters();
    qortest::TQorTest::TearDown();
  }

  // A fresh install for one case: the program in Game/bin, a documents folder, a temporary
  // folder, and the victim's folder of files that the program has no business touching.
  void NewInstall(const std::string& Case) {
    // Each case gets its own folder, so nothing left by an earlier case enters the snapshots of a
    // later one.
    Base = Dir / Case;
    Exe = Base / "Game" / "bin";
    Tmp = Base / "tmp";
    Victim = Base / "victim";
    fs::create_directories(Exe);
    fs::create_directories(Base / "docs");
    fs::create_directories(Tmp);
    WriteBytes(Victim / "keep.txt", "precious");
    WriteBytes(Victim / "sub" / "deep.txt", "deeper");
    // The target is stored as written, relative to the link's folder, so alias.txt leads to the
    // keep.txt beside it. This gives the victim a link of its own whose loss or change would show
    // up in the snapshot.
    fs::create_symlink("keep.txt", Victim / "alias.txt");
    setenv("TMPDIR", Tmp.c_str(), 1);
    Plat::SetExecutableFolder(Prog(Exe));
    Plat::SetDocumentsFolder(Prog(Base / "docs"));
    // Module folder, user mode and parameters are process-wide. They are reset here so that one
    // case's choice cannot decide where the next one looks.
    ModuleFolder.clear();
    UserFolderMode = false;
    Application.Reset();
    // The handler does nothing, because the cases go on after a termination and check
    // Application.Terminated() themselves.
    Application.SetHaltHandler([](int32_t) {});
    Application.SetParams({});
    FreeAreasAndTheaters();
    ResetParser();
  }

  // The fallback folder carries the effective user id in its name, for example QOR-1000 for user
  // 1000. This only builds the path; the folder exists if a trap plants it or the program creates
  // it.
  fs::path Private() const { return Tmp / ("QOR-" + std::to_string(::geteuid())); }

  // These and the two log helpers below are public because the traps' functions reach them through
  // a HostileTraps reference. The class that TEST_F derives could not use protected members
  // through such a reference.
  fs::path Base, Exe, Tmp, Victim;
  using qortest::TQorTest::AllLog;
  using qortest::TQorTest::LogLineHas;

private:
  bool HadTmp = false;
  std::string SavedTmp;
  std::vector<std::string> Saved;
  std::vector<std::string> SavedNames;
  bool SavedMode = false;
  bool SavedWritable = true;
};

// One trap: planted before, the program's step, then its own expectations; besides these,
// nothing under the case's folder but the program's own folders may differ.
struct TTrap {
  // Plant runs before the first snapshot, so what it creates belongs to the expected state; Act
  // runs between the snapshots. Expect may be null when the comparison and the checks inside Act
  // are enough.
  const char* Name;
  std::function<void(HostileTraps&)> Plant;
  std::function<void(HostileTraps&)> Act;
  std::function<void(HostileTraps&)> Expect;
  bool OwnPrivateFolder = false;  // the private fallback folder is the program's own here
  bool NeedsRoot = false;         // plants files owned by another user
};

void Layout(HostileTraps&) { InitPaths(); }

// The paths come first, because InitPaths decides which folder is the Logs folder that is then
// emptied.
void LayoutAndEmptyLogs(HostileTraps&) {
  InitPaths();
  USettings::EmptyLogsFolder();
}

}  // namespace

// Runs each trap in a new install: plant, snapshot, act, check, compare. The program's own folders
// are left out of the comparison, so what happens inside them is covered only by a trap's Expect
// or by checks in its Act.
TEST_F(HostileTraps, NothingOutsideTheProgramsFoldersChanges) {
  auto& Me = *this;
  // Creates the folders above the link but never the target, so it can also make a dangling link.
  const auto Link = [](const fs::path& Target, const fs::path& At) {
    fs::create_directories(At.parent_path());
    fs::create_symlink(Target, At);
  };
  // A function rather than a path, because the list of traps is built before the first NewInstall,
  // when Exe is still empty, and Exe changes with each case.
  const auto Module = [](HostileTraps& T) { return T.Exe / "MXB"; };

  const std::vector<TTrap> Traps = {
      {"Logs folder is a link to the victim",
       [&](HostileTraps& T) { Link(T.Victim, Module(T) / "Logs"); },
       LayoutAndEmptyLogs,
       [&](HostileTraps& T) {
         EXPECT_TRUE(T.LogLineHas({"The Logs folder is a link, not emptied:"})) << T.AllLog();
       }},
      {"Logs folder holding links out",
       [&](HostileTraps& T) {
         WriteBytes(Module(T) / "Logs" / "old.txt", "old log");
         WriteBytes(Module(T) / "Logs" / "AI" / "old.txt", "old ai log");
         Link(T.Victim / "keep.txt", Module(T) / "Logs" / "!Main log.txt");
         Link(T.Victim, Module(T) / "Logs" / "elsewhere");
         Link(T.Victim / "sub", Module(T) / "Logs" / "AI" / "deeper");
       },
       LayoutAndEmptyLogs,
       [&](HostileTraps& T) {
         // The files and the links to files are gone, the folders and links to folders stay.
         const fs::path L = Module(T) / "Logs";
         EXPECT_FALSE(fs::exists(fs::symlink_status(L / "old.txt")));
         EXPECT_FALSE(fs::exists(fs::symlink_status(L / "AI" / "old.txt")));
         EXPECT_FALSE(fs::exists(fs::symlink_status(L / "!Main log.txt")));
         EXPECT_TRUE(fs::is_symlink(L / "elsewhere"));
         EXPECT_TRUE(fs::is_symlink(L / "AI" / "deeper"));
       }},
      {"fallback folder of the temporary folder is a link",
       [&](HostileTraps& T) {
         // A regular file stands where a parent folder is needed, so creating anything below it
         // fails even for root, whom permission bits would not stop. That forces the program to
         // its fallback in the temporary folder.
         WriteBytes(T.Base / "ReadOnly", "a file where the program's folder should be");
         Plat::SetExecutableFolder(Prog(T.Base / "ReadOnly" / "bin"));
         // With a Logs folder in the victim, following the link would find a folder ready to be
         // used and emptied.
         fs::create_directories(T.Victim / "Logs");
         Link(T.Victim, T.Private());
       },
       LayoutAndEmptyLogs,
       [&](HostileTraps& T) {
         EXPECT_FALSE(BaseFolderWritable);
         EXPECT_TRUE(T.LogLineHas({"Fallback folder refused", "it is a link"}));
         EXPECT_TRUE(Application.Terminated());
       }},
      {"fallback folder writable by others",
       [&](HostileTraps& T) {
         WriteBytes(T.Base / "ReadOnly", "x");
         Plat::SetExecutableFolder(Prog(T.Base / "ReadOnly" / "bin"));
         fs::create_directories(T.Private());
         Link(T.Victim, T.Private() / "Logs");
         fs::permissions(T.Private(), fs::perms::all);
       },
       LayoutAndEmptyLogs,
       [&](HostileTraps& T) {
         EXPECT_TRUE(T.LogLineHas({"Fallback folder refused", "other users may write into it"}));
         EXPECT_TRUE(Application.Terminated());
       }},
      {"fallback folder owned by another user",
       [&](HostileTraps& T) {
         WriteBytes(T.Base / "ReadOnly", "x");
         Plat::SetExecutableFolder(Prog(T.Base / "ReadOnly" / "bin"));
         fs::create_directories(T.Private());
         Link(T.Victim, T.Private() / "Logs");
         // The assertion leaves only this function when it fails, not the whole test. The next
         // statement then limits access to the owner, so that ownership is the one reason left for
         // refusing the folder.
         ASSERT_EQ(::lchown(T.Private().c_str(), 4242, 4242), 0);
         fs::permissions(T.Private(), fs::perms::owner_all);
       },
       LayoutAndEmptyLogs,
       [&](HostileTraps& T) {
         EXPECT_TRUE(T.LogLineHas({"Fallback folder refused", "it belongs to another user"}));
       },
       false, true},
      {"shared fallback name planted by another user is never used",
       [&](HostileTraps& T) {
         WriteBytes(T.Base / "ReadOnly", "x");
         Plat::SetExecutableFolder(Prog(T.Base / "ReadOnly" / "bin"));
         // This plants the name without a user id. The program is expected to create and use the
         // folder with the id instead, which is why this trap counts the private folder as the
         // program's own.
         Link(T.Victim, T.Tmp / "QOR" / "Logs");
       },
       LayoutAndEmptyLogs,
       [&](HostileTraps& T) {
         EXPECT_EQ(LogsFolder, Prog(T.Private() / "Logs"));
         EXPECT_TRUE(fs::is_directory(T.Private() / "Logs"));
         // Masked to the nine permission bits, the new folder must be 0700: full access for its
         // owner, none for group or others.
         EXPECT_EQ(fs::symlink_status(T.Private()).permissions() & fs::perms::all, fs::perms::owner_all);
         EXPECT_FALSE(Application.Terminated());
       },
       true},
      {"ModPath.ini climbing out with ..",
       [&](HostileTraps& T) { WriteBytes(T.Exe / "ModPath.ini", "..\r\n"); }, LayoutAndEmptyLogs,
       [&](HostileTraps& T) {
         EXPECT_EQ(ModuleFolder, "MXB\\");
         EXPECT_TRUE(T.LogLineHas({"Module folder refused:", "..", "ModPath.ini"}));
       }},
      {"ModPath.ini naming a folder beside the program's",
       [&](HostileTraps& T) { WriteBytes(T.Exe / "ModPath.ini", "../victim\r\n"); }, LayoutAndEmptyLogs,
       [&](HostileTraps& T) { EXPECT_EQ(ModuleFolder, "MXB\\"); }},
      {"ModPath.ini with backslashes",
       [&](HostileTraps& T) { WriteBytes(T.Exe / "ModPath.ini", "..\\..\\victim\\"); }, LayoutAndEmptyLogs,
       [&](HostileTraps& T) { EXPECT_EQ(ModuleFolder, "MXB\\"); }},
      {"ModPath.ini with an absolute path",
       [&](HostileTraps& T) { WriteBytes(T.Exe / "ModPath.ini", T.Victim.string()); }, LayoutAndEmptyLogs,
       [&](HostileTraps& T) { EXPECT_EQ(ModuleFolder, "MXB\\"); }},
      {"modpath parameter climbing out",
       [&](HostileTraps&) { Application.SetParams({"modpath", "..\\victim"}); },
       [&](HostileTraps& T) {
         SetModuleFolderFromParams();
         LayoutAndEmptyLogs(T);
       },
       [&](HostileTraps& T) {
         EXPECT_EQ(ModuleFolder, "MXB\\");
         EXPECT_TRUE(T.LogLineHas({"Module folder refused", "modpath"}));
       }},
      {"MOD parameter climbing out",
       [&](HostileTraps&) { Application.SetParams({"-mod ../victim"}); }, LayoutAndEmptyLogs,
       [&](HostileTraps& T) { EXPECT_EQ(ModuleFolder, "MXB\\"); }},
      {"write probe is a link to a victim file",
       [&](HostileTraps& T) { Link(T.Victim / "keep.txt", T.Exe / "!"); }, Layout,
       [&](HostileTraps& T) {
         EXPECT_TRUE(BaseFolderWritable);
         EXPECT_TRUE(fs::is_symlink(T.Exe / "!"));  // not ours: left as it was
         // The probe's usual name is taken, yet the folder must still be found writable, and no
         // probe under a numbered name may remain.
         EXPECT_FALSE(fs::exists(fs::symlink_status(T.Exe / "!1")));
       }},
      {"write probe is a dangling link",
       [&](HostileTraps& T) { Link(T.Victim / "new.txt", T.Exe / "!"); }, Layout,
       [&](HostileTraps&) { EXPECT_TRUE(BaseFolderWritable); }},
      {"temporary file of a saved list is a link",
       [&](HostileTraps& T) {
         fs::create_directories(Module(T) / "Settings");
         Link(T.Victim / "keep.txt", Module(T) / "Settings" / "General.opt.~tmp");
       },
       [&](HostileTraps& T) {
         TStringList L;
         L.Add("Language = 1");
         EXPECT_TRUE(L.SaveToFile(Prog(Module(T) / "Settings" / "General.opt")));
       },
       [&](HostileTraps& T) {
         // The save has to succeed although its usual temporary name is taken by a link. The link
         // stays, the list arrives complete with its line end, and no numbered temporary file is
         // left behind.
         EXPECT_EQ(ReadBytes(Module(T) / "Settings" / "General.opt"), "Language = 1\r\n");
         EXPECT_TRUE(fs::is_symlink(Module(T) / "Settings" / "General.opt.~tmp"));
         EXPECT_FALSE(fs::exists(Module(T) / "Settings" / "General.opt.~tmp1"));
       }},
      {"saved list is itself a link",
       [&](HostileTraps& T) { Link(T.Victim / "keep.txt", Module(T) / "Models.Cached"); },
       [&](HostileTraps& T) {
         TStringList L;
         L.Add("cache");
         EXPECT_TRUE(L.SaveToFile(Prog(Module(T) / "Models.Cached")));
       },
       [&](HostileTraps& T) {
         // The link is replaced by the file; what it pointed to is untouched.
         EXPECT_FALSE(fs::is_symlink(Module(T) / "Models.Cached"));
         EXPECT_EQ(ReadBytes(Module(T) / "Models.Cached"), "cache\r\n");
       }},
      {"copy over a link",
       [&](HostileTraps& T) {
         WriteBytes(T.Exe / "Saves" / "Game.hst", "game");
         Link(T.Victim / "keep.txt", T.Exe / "Saves" / "Backup.hst");
       },
       [&](HostileTraps& T) {
         // Without permission to overwrite, the link alone must count as an existing destination
         // and the copy fail. With it, the copy takes the link's place, and the snapshot shows
         // whether keep.txt was written through it.
         EXPECT_FALSE(Plat::CopyFile(Prog(T.Exe / "Saves" / "Game.hst"), Prog(T.Exe / "Saves" / "Backup.hst"), false));
         EXPECT_TRUE(Plat::CopyFile(Prog(T.Exe / "Saves" / "Game.hst"), Prog(T.Exe / "Saves" / "Backup.hst"), true));
       },
       [&](HostileTraps& T) { EXPECT_EQ(ReadBytes(T.Exe / "Saves" / "Backup.hst"), "game"); }},
      {"log file is a link",
       [&](HostileTraps& T) { Link(T.Victim / "keep.txt", Module(T) / "x.log"); },
       [&](HostileTraps& T) { EXPECT_FALSE(Plat::AppendFile(Prog(Module(T) / "x.log"), "line\r\n")); },
       nullptr},
      {"failed extraction beside a lone stale link",
       [&](HostileTraps& T) {
         WriteBytes(T.Exe / "Saves" / "Game.trn", "not an archive");
         Link(T.Victim / "keep.txt", T.Exe / "Saves" / "Old.tmp");
       },
       [&](HostileTraps& T) { EXPECT_FALSE(ExtractFromZip(Prog(T.Exe / "Saves" / "Game.trn"), ZipPassword)); },
       [&](HostileTraps& T) {
         EXPECT_TRUE(fs::is_symlink(T.Exe / "Saves" / "Old.tmp"));
         EXPECT_FALSE(fs::exists(fs::symlink_status(T.Exe / "Saves" / "Game.tmp")));
       }},
  };

  for (const TTrap& Trap : Traps) {
    SCOPED_TRACE(Trap.Name);
    if (Trap.NeedsRoot && ::geteuid() != 0) continue;  // only root can give files away
    // The number is the trap's position in the vector, so the first gets case0. The subtraction is
    // valid only while the loop takes its elements by reference; a copy would not lie inside the
    // vector.
    const std::string Case = "case" + std::to_string(&Trap - Traps.data());
    NewInstall(Case);
    Trap.Plant(Me);
    std::vector<fs::path> Own = {Exe};
    if (Trap.OwnPrivateFolder) Own.push_back(Private());
    // Taken after planting, so that only what Act does can differ. The log is emptied after it, so
    // that the messages Expect looks for come from this step.
    const TSnapshot Before = Snapshot(Base, Own);
    ClearLog();
    ResetReporterState();
    Trap.Act(Me);
    if (Trap.Expect) Trap.Expect(Me);
    EXPECT_EQ(Differences(Before, Snapshot(Base, Own)), "");
    std::error_code Ec;
    // Must stay after the comparison: in the case where the private folder is a link, setting
    // permissions follows it and changes the victim's folder. The error code takes the many cases
    // in which there is no such folder.
    fs::permissions(Private(), fs::perms::owner_all, Ec);
  }
}

// Readers meet files that never end, block, or are far too large: each is refused at once,
// with a report naming the file, and the program goes on.
TEST_F(HostileTraps, ReadersAreBounded) {
  NewInstall("readers");
  const fs::path Data = Exe / "MXB" / "GameData";
  fs::create_directories(Data);
  // Both devices report no length, so a check of the size alone would let them through and reading
  // to the end would never finish.
  fs::create_symlink("/dev/zero", Data / "Zero.ini");
  fs::create_symlink("/dev/urandom", Data / "Random.ini");
  // Opening a pipe for reading blocks until someone opens it for writing, which nobody does here.
  // A reader has to see the kind of file before opening it in the ordinary way.
  ASSERT_EQ(::mkfifo((Data / "Pipe.ini").c_str(), 0600), 0);
  {
    // Sparse: above the built-in limit without using the disk.
    std::ofstream(Data / "Huge.ini").close();
    // 256 times 1048576 is 268435456, the limit named in the expected message; the extra byte
    // makes the file just too large.
    fs::resize_file(Data / "Huge.ini", (uint64_t{256} << 20) + 1);
  }
  WriteBytes(Data / "Fine.ini", "Key = 1\r\n");
  struct TCase {
    const char* File;
    const char* Why;  // '' when read
  };
  const TCase Cases[] = {
      {"Zero.ini", "not a regular file"},   {"Random.ini", "not a regular file"},
      {"Pipe.ini", "not a regular file"},   {"Huge.ini", "larger than the limit of 268435456 bytes"},
      {"Fine.ini", ""},
  };
  const auto Start = std::chrono::steady_clock::now();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    ClearLog();
    ResetReporterState();
    const std::string Path = Prog(Data / C.File);
    TStringList L;
    // An empty Why marks the file that must be read. KeyExists below follows the same rule because
    // Fine.ini does hold the key "Key".
    EXPECT_EQ(L.LoadFromFile(Path), *C.Why == 0);
    // The parser's readers go through the same gate.
    EXPECT_EQ(TFileParser::KeyExists(Path, "Key"), *C.Why == 0);
    if (*C.Why) {
      EXPECT_TRUE(LogLineHas({"File refused:", Path, C.Why, "MaxFileSizeMB"})) << AllLog();
    } else {
      EXPECT_EQ(Errors(), 0) << AllLog();
    }
    std::string Head;
    // The readers of a file's head and of image sizes are tried only on what is not a regular
    // file; nothing is asked of them here for the oversized one.
    if (*C.Why && std::string(C.Why).find("regular") != std::string::npos) {
      EXPECT_FALSE(Plat::ReadFileHead(Path, 14, Head));
      int32_t W = 0, H = 0;
      EXPECT_FALSE(Plat::ReadImageSize(Path, W, H));
    }
  }
  // Catches readers that are slow but come back. One that blocks for good would hang the test
  // before this check is reached.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));

  // The limit is a setting of the option files.
  WriteBytes(Exe / "MXB" / "Settings" / "General.opt", "MaxFileSizeMB = 1\r\n");
  // With the limit at 1 MB this file has 1048577 bytes, one too many, while Edge.ini below has
  // exactly 1048576 and must be read: the limit itself is allowed.
  WriteBytes(Data / "Big.ini", std::string((1 << 20) + 1, 'x'));
  USettings::LoadSettings(Prog(Exe / "MXB" / "Settings"));
  EXPECT_EQ(MaxFileSizeMB, 1);
  EXPECT_EQ(Plat::ReadSizeLimit(), uint64_t{1} << 20);
  ClearLog();
  TStringList L;
  EXPECT_FALSE(L.LoadFromFile(Prog(Data / "Big.ini")));
  EXPECT_TRUE(LogLineHas({"File refused:", "Big.ini", "larger than the limit of 1048576 bytes", "1"}));
  WriteBytes(Data / "Edge.ini", std::string(1 << 20, 'x'));  // exactly the limit
  EXPECT_TRUE(L.LoadFromFile(Prog(Data / "Edge.ini")));
  // Once the default limit is back, the same Big.ini loads, which shows that the setting alone had
  // refused it.
  USettings::ResetSettings();
  EXPECT_EQ(Plat::ReadSizeLimit(), Plat::DefaultReadSizeLimit);
  EXPECT_TRUE(L.LoadFromFile(Prog(Data / "Big.ini")));
}

// Area includes that double on every level end quickly, capped, with a report.
TEST_F(HostileTraps, SelfGrowingAreaIncludesAreCapped) {
  NewInstall("areas");
  std::string Text;
  const int32_t Count = 60;
  for (int32_t I = 0; I < Count; ++I) {
    const std::string Next = std::to_string(I + 1);
    // Each area includes the next one twice and the last holds "1|2|3|", 6 characters. Expanded in
    // full, area 58 has 12, area 57 has 24, and area 0 would have 6 times 2 to the power 59. Area
    // 42 would reach 786432 and area 41 1572864, so the cap of 1048576 is met well before area 0.
    const std::string List = I + 1 < Count ? "\xA7" + Next + "|\xA7" + Next + "|" : "1|2|3|";
    Text += "{Area}\r\nUID = " + std::to_string(I) + "\r\nName = A" + std::to_string(I) +
            "\r\nHierarchy = 0\r\nListParams = " + List + "\r\n{/Area}\r\n";
  }
  WriteBytes(Exe / "Areas.ini", Text);
  // Processor time, not the wall clock: beside other builds a run waited half a minute for a CPU.
  const std::clock_t Start = std::clock();
  ModuleData().SetAreas(std::make_unique<TAreas>(Prog(Exe / "Areas.ini"), Prog(Exe / "AreasExtInfos.ini")));
  EXPECT_LT(static_cast<double>(std::clock() - Start) / CLOCKS_PER_SEC, 30.0);
  ASSERT_EQ(Areas->Count(), Count);
  size_t Total = 0;
  for (int32_t I = 0; I < Count; ++I) {
    EXPECT_LE(Areas->Get(I)->RegionText.size(), size_t{1} << 20);
    Total += Areas->Get(I)->RegionText.size();
  }
  // Stricter than the check of each area: 60 areas of 1 MiB would pass that one and still add up
  // to 60 MiB.
  EXPECT_LE(Total, size_t{40} << 20);
  EXPECT_GE(CountLines({"its includes would make its text larger than", "remaining includes dropped"}), 1);
  // The innermost areas are complete.
  EXPECT_EQ(Areas->Get(Count - 1)->Serialize(), "1|2|3|");
  EXPECT_EQ(Areas->Get(Count - 2)->Serialize(), "1|2|3|1|2|3|");
  // Drops the areas this test installed, so that the global set does not outlive it.
  ModuleData().SetAreas(nullptr);
}

// A log that cannot be written (the disk is full) before any strings file was read: the
// message box tells why in English instead of showing an empty text, and the program halts.
TEST_F(HostileTraps, FullDiskBeforeTheStringsShowsAMessage) {
  ClearLocalTexts();
  Plat::TScriptedAnswerer Answers;
  Plat::TDialogAnswerer* OldAnswerer = Plat::DialogAnswerer();
  Plat::SetDialogAnswerer(&Answers);
  const std::string OldName = LogFileName(3);
  // On Linux this device can be opened, but every write to it fails as if the disk were full.
  SetLogFileName(3, "/dev/full");
  Log({"Lost"}, sevReport, false, true, 3);
  // The log name and the answerer are put back before the first ASSERT, which leaves the test when
  // it fails. Otherwise the dialogs would keep a pointer to the local Answers after its end.
  SetLogFileName(3, OldName);
  Plat::SetDialogAnswerer(OldAnswerer);
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_EQ(Answers.Requests[0].Text,
            "A log file could not be written.\r\n\r\n\r\nPlease check that the disk is not full and that "
            "the program may write into its folders.");
  EXPECT_TRUE(Application.Halted());
}
