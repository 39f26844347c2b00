// The file picker's game-folder commands on game folders made for each test: restoring the
// previous turn, deleting a game folder, copying and renaming a game, and the hostile cases
// (links out of the folder, typed names that make paths, files outside a game folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <sys/stat.h>

#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/control/window_fixture.h"

namespace {

namespace fs = std::filesystem;
using qortest::ReadBytes;
using qortest::WriteBytes;

// Every file below a folder with its bytes, links as "-> target": a whole picture to compare.
std::map<std::string, std::string> Tree(const fs::path& Root) {
  std::map<std::string, std::string> R;
  std::error_code Ec;
  if (!fs::exists(fs::symlink_status(Root, Ec))) return R;
  for (auto It = fs::recursive_directory_iterator(Root, Ec); It != fs::recursive_directory_iterator(); ++It) {
    const fs::path Rel = fs::relative(It->path(), Root);
    // The test's own log files change with every report.
    if (Rel.string().rfind("log", 0) == 0) continue;
    if (It->is_symlink()) R[Rel.string()] = "-> " + fs::read_symlink(It->path()).string();
    else if (It->is_directory()) R[Rel.string() + "/"] = "";
    else R[Rel.string()] = ReadBytes(It->path());
  }
  return R;
}

class GameFolders : public gamefiletest::TGameFileTest {
protected:
  void SetUp() override {
    TGameFileTest::SetUp();
    const char* Old = std::getenv("XDG_DATA_HOME");
    HadData = Old != nullptr;
    if (Old) OldData = Old;
    setenv("XDG_DATA_HOME", (Dir / "xdg").c_str(), 1);
    OldSaves = SavesFolder;
    Saves = Dir / "Saves";
    fs::create_directories(Saves);
    SavesFolder = Saves.string();
    Outside = Dir / "Outside";
    WriteBytes(Outside / "keep.txt", "keep");
    G = CreateGameSim();
    G->Window = &Win;
    G->FrontEnd = &Win;
    G->DataType = dtTurnFile;
  }
  void TearDown() override {
    if (G) G->Window = nullptr, G->FrontEnd = nullptr;
    SavesFolder = OldSaves;
    if (HadData) setenv("XDG_DATA_HOME", OldData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    // Read-only entries left by a test must not stop the folder's removal.
    std::error_code Ec;
    for (auto It = fs::recursive_directory_iterator(Dir, Ec); It != fs::recursive_directory_iterator(); ++It)
      if (!It->is_symlink()) ::chmod(It->path().c_str(), 0755);
    TGameFileTest::TearDown();
  }
  // A game folder "<Game>" holding the game's files, and its backups with their markers.
  fs::path MakeGame(const std::string& Folder, const std::string& Game, int32_t Backups) {
    const fs::path F = Saves / Folder;
    WriteBytes(F / (Game + ".hst"), "host 5");
    WriteBytes(F / (Game + "~ARD.trn"), "turn 5");
    WriteBytes(F / (Game + "~ARD.ord"), "orders 5");
    WriteBytes(F / "Replay_ARD.rpl", "replay 5");
    for (int32_t N = 1; N <= Backups; ++N) {
      const fs::path B = F / ("Backup" + std::to_string(N));
      const std::string Turn = std::to_string(5 - N);
      WriteBytes(B / (Game + ".hst"), "host " + Turn);
      WriteBytes(B / (Game + "~ARD.trn"), "turn " + Turn);
      WriteBytes(B / (Game + " - Turn" + Turn + ".tag"), "");
    }
    return F;
  }
  void Pick(const fs::path& File) {
    G->FileEntryNames = {File.string()};
    G->FileEntryUIDs = {900001};
  }

  TGameSim* G = nullptr;
  windowtest::TTestWindow Win;
  fs::path Saves, Outside;
  std::string OldSaves, OldData;
  bool HadData = false;
};

TEST_F(GameFolders, RestoreBringsBackBackup1AndShiftsTheOthersDown) {
  // The game is named "Stage": its files hold "tag" in their names, and must come back all the same.
  const fs::path F = MakeGame("Stage", "Stage", 3);
  WriteBytes(F / "Backup1" / "Stagecoach.txt", "notes");
  Pick(F / "Stage~ARD.trn");
  EXPECT_TRUE(G->RestorePreviousTurn(0));
  EXPECT_EQ(ReadBytes(F / "Stage.hst"), "host 4");
  EXPECT_EQ(ReadBytes(F / "Stage~ARD.trn"), "turn 4");
  EXPECT_EQ(ReadBytes(F / "Stagecoach.txt"), "notes");
  EXPECT_EQ(ReadBytes(F / "Stage~ARD.ord"), "orders 5");  // not in the backup: kept
  EXPECT_FALSE(fs::exists(F / "Stage - Turn4.tag"));
  // The former Backup2 and Backup3.
  EXPECT_EQ(ReadBytes(F / "Backup1" / "Stage.hst"), "host 3");
  EXPECT_TRUE(fs::exists(F / "Backup1" / "Stage - Turn3.tag"));
  EXPECT_EQ(ReadBytes(F / "Backup2" / "Stage.hst"), "host 2");
  EXPECT_FALSE(fs::exists(F / "Backup3"));
  EXPECT_TRUE(G->FileListRefresh);
  EXPECT_EQ(G->PickedFileUID, MinInt);
  EXPECT_EQ(Win.StringEditCloses, 1);
}

TEST_F(GameFolders, RestoreWithoutBackup1ChangesNothing) {
  const fs::path F = MakeGame("G", "G", 0);
  WriteBytes(F / "Backup2" / "G.hst", "host 3");
  Pick(F / "G~ARD.trn");
  const auto Before = Tree(Saves);
  EXPECT_FALSE(G->RestorePreviousTurn(0));
  EXPECT_EQ(Tree(Saves), Before);
  EXPECT_EQ(Win.StringEditCloses, 1);  // the dialog closes all the same
}

TEST_F(GameFolders, RestoreStopsTheShiftAtAMissingBackup) {
  const fs::path F = MakeGame("G", "G", 3);
  fs::remove_all(F / "Backup2");
  Pick(F / "G~ARD.trn");
  EXPECT_TRUE(G->RestorePreviousTurn(0));
  EXPECT_EQ(ReadBytes(F / "G.hst"), "host 4");
  EXPECT_FALSE(fs::exists(F / "Backup1"));
  EXPECT_EQ(ReadBytes(F / "Backup3" / "G.hst"), "host 2");
}

TEST_F(GameFolders, LinksInAGameFolderAreNeverFollowed) {
  // Restore: a Backup1 that leads outside is no backup, and nothing is copied from it.
  {
    const fs::path F = MakeGame("A", "A", 0);
    fs::create_directory_symlink(Outside, F / "Backup1");
    Pick(F / "A~ARD.trn");
    const auto Before = Tree(Saves);
    EXPECT_FALSE(G->RestorePreviousTurn(0));
    EXPECT_EQ(Tree(Saves), Before);
  }
  // Restore: a link to an outside file inside Backup1 is not copied into the game.
  {
    const fs::path F = MakeGame("B", "B", 1);
    fs::create_symlink(Outside / "keep.txt", F / "Backup1" / "B.scn");
    Pick(F / "B~ARD.trn");
    EXPECT_TRUE(G->RestorePreviousTurn(0));
    EXPECT_FALSE(fs::exists(fs::symlink_status(F / "B.scn")));
  }
  // Delete: links to outside files and folders go as links; read-only files go too.
  {
    const fs::path F = MakeGame("C", "C", 2);
    fs::remove_all(F / "Backup2");
    fs::create_directory_symlink(Outside, F / "Backup2");
    fs::create_symlink(Outside / "keep.txt", F / "C.scn");
    fs::create_directory_symlink(Outside, F / "Elsewhere");
    ::chmod((F / "C.hst").c_str(), 0444);
    Pick(F / "C~ARD.trn");
    EXPECT_TRUE(G->DeleteGameFolder(0));
    EXPECT_FALSE(fs::exists(fs::symlink_status(F)));
  }
  EXPECT_EQ(ReadBytes(Outside / "keep.txt"), "keep");
  EXPECT_EQ(Tree(Outside).size(), 1u);
}

TEST_F(GameFolders, DeleteRemovesTheGameFolderWithItsBackups) {
  const fs::path F = MakeGame("G", "G", 2);
  const fs::path Other = MakeGame("H", "H", 1);
  const auto OtherBefore = Tree(Other);
  Pick(F / "G~ARD.trn");
  EXPECT_TRUE(G->DeleteGameFolder(0));
  EXPECT_FALSE(fs::exists(F));
  EXPECT_EQ(Tree(Other), OtherBefore);
  // The files went to the trash, from where they can be restored.
  EXPECT_TRUE(fs::exists(Dir / "xdg" / "Trash" / "files" / "G.hst"));
}

TEST_F(GameFolders, NothingOutsideAGameFolderOfSavesIsTouched) {
  const fs::path Game = MakeGame("G", "G", 2);
  WriteBytes(Saves / "Loose.hst", "loose");
  WriteBytes(Saves / "Backup1" / "Loose.hst", "old");
  WriteBytes(Dir / "Other" / "Backup1" / "X.hst", "x");
  WriteBytes(Saves / "MySaves" / "Backup1" / "Y.hst", "y");
  Win.EditText = "Copy";
  const auto Before = Tree(Dir);
  for (const fs::path& File : {Saves / "Loose.hst", Dir / "Other" / "X.hst", Saves / "MySaves" / "Y.hst"}) {
    Pick(File);
    EXPECT_FALSE(G->RestorePreviousTurn(0)) << File;
    EXPECT_FALSE(G->DeleteGameFolder(0)) << File;
    Win.EditText = "Copy";
    EXPECT_FALSE(G->CopyOrRenameGame(0)) << File;
  }
  // A scenario is no game folder either.
  Pick(Game / "G~ARD.trn");
  G->DataType = dtScenario;
  EXPECT_FALSE(G->DeleteGameFolder(0));
  EXPECT_FALSE(G->RestorePreviousTurn(0));
  // Nor is a game folder that is itself a link.
  G->DataType = dtTurnFile;
  fs::create_directory_symlink(Game, Saves / "Alias");
  Pick(Saves / "Alias" / "G~ARD.trn");
  EXPECT_FALSE(G->DeleteGameFolder(0));
  fs::remove(Saves / "Alias");
  EXPECT_EQ(Tree(Dir), Before);
}

TEST_F(GameFolders, CopyTheLoadedGameToATakenNameAddsANumber) {
  const fs::path F = MakeGame("Rep", "Rep", 1);
  fs::create_directories(Saves / "New");
  G->GameFileName = (F / "Rep~ARD.trn").string();
  Win.EditText = "New";
  EXPECT_TRUE(G->CopyOrRenameGame(-1));
  const fs::path T = Saves / "New0";
  // Only the game's own files take the new name ("Replay_" holds "Rep" and keeps its name).
  EXPECT_EQ(ReadBytes(T / "New.hst"), "host 5");
  EXPECT_EQ(ReadBytes(T / "New~ARD.trn"), "turn 5");
  EXPECT_EQ(ReadBytes(T / "New~ARD.ord"), "orders 5");
  EXPECT_EQ(ReadBytes(T / "Replay_ARD.rpl"), "replay 5");
  EXPECT_TRUE(fs::exists(T / "Backup1" / "New - Turn4.tag"));
  EXPECT_EQ(ReadBytes(T / "Backup1" / "New.hst"), "host 4");
  EXPECT_EQ(ReadBytes(F / "Rep.hst"), "host 5");  // the source stays
  EXPECT_EQ(Win.Shown.back(), "strSaveFinish");
  EXPECT_TRUE(Win.EditText.empty());
  Win.EditText = "New";
  EXPECT_TRUE(G->CopyOrRenameGame(-1));
  EXPECT_TRUE(fs::exists(Saves / "New1" / "New.hst"));
}

TEST_F(GameFolders, RenameChangesOnlyTheGameNamePartOfItsFiles) {
  const fs::path F = MakeGame("Rep", "Rep", 1);
  WriteBytes(F / "Reports.txt", "r");
  Pick(F / "Rep~ARD.trn");
  G->GameFileName = (F / "Rep~ARD.trn").string();
  Win.EditText = "Campaign";
  EXPECT_TRUE(G->CopyOrRenameGame(0));
  const fs::path T = Saves / "Campaign";
  EXPECT_FALSE(fs::exists(F));
  EXPECT_EQ(Tree(T), (std::map<std::string, std::string>{{"Backup1/", ""},
                                                         {"Backup1/Campaign - Turn4.tag", ""},
                                                         {"Backup1/Campaign.hst", "host 4"},
                                                         {"Backup1/Campaign~ARD.trn", "turn 4"},
                                                         {"Campaign.hst", "host 5"},
                                                         {"Campaign~ARD.ord", "orders 5"},
                                                         {"Campaign~ARD.trn", "turn 5"},
                                                         {"Replay_ARD.rpl", "replay 5"},
                                                         {"Reports.txt", "r"}}));
  EXPECT_EQ(fs::path(Plat::ToNative(G->GameFileName)), T / "Campaign~ARD.trn");
}

TEST_F(GameFolders, TheDialogsRunTheCommandsOnThePickedGame) {
  const fs::path F = MakeGame("G", "G", 2);
  Pick(F / "G~ARD.trn");
  G->PickedFileUID = 900001;
  // Restoring is confirmed in the yes/no dialog.
  Win.Kind = qstRestoreTurn;
  G->DispatchEvent(Win.YesUID);
  EXPECT_EQ(ReadBytes(F / "G.hst"), "host 4");
  EXPECT_FALSE(fs::exists(F / "Backup2"));
  // A new name is validated in the string-edit dialog.
  G->PickedFileUID = 900001;
  Win.Purpose = sepNameGame;
  Win.EditText = "Renamed";
  G->DispatchEvent(Win.ValidateUID);
  EXPECT_EQ(G->GameName, "Renamed");
  EXPECT_TRUE(fs::exists(Saves / "Renamed" / "Renamed.hst"));
  EXPECT_FALSE(fs::exists(F));
  // Deleting.
  G->FileEntryNames = {(Saves / "Renamed" / "Renamed~ARD.trn").string()};
  G->PickedFileUID = 900001;
  Win.Purpose = sepDeleteGame;
  G->DispatchEvent(Win.ValidateUID);
  EXPECT_FALSE(fs::exists(Saves / "Renamed"));
}

TEST_F(GameFolders, TypedNamesThatMakePathsAreRefused) {
  const fs::path F = MakeGame("G", "G", 1);
  G->GameFileName = (F / "G~ARD.trn").string();
  const std::string Cases[] = {"",       std::string(300, 'a'), "a/b",  "a\\b",  "..",     "../Outside",
                               "..\\x",  std::string("a\0b", 3), "a\nb", "a\rb", "C:evil", "."};
  const auto Before = Tree(Dir);
  for (const std::string& Name : Cases) {
    Win.EditText = Name;
    EXPECT_FALSE(G->CopyOrRenameGame(-1)) << Name;
    Pick(F / "G~ARD.trn");
    Win.EditText = Name;
    EXPECT_FALSE(G->CopyOrRenameGame(0)) << Name;
    EXPECT_EQ(Tree(Dir), Before) << Name;
    EXPECT_TRUE(Win.EditText.empty());
  }
}

}  // namespace
