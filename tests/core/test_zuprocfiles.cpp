// File search, deletion, recycling, moving and copying, path texts and system queries.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/ZuProcFiles.h"
#include "platform/UFileSystem.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

std::string ProgPath(const fs::path& P) { return Plat::FromNative(P.string()); }

using qortest::WriteBytes;

// The answer of Plat::ReadFile is not looked at, so a failed read shows only when the caller
// compares the text.
std::string ReadText(const fs::path& P) {
  std::string S;
  Plat::ReadFile(P.string(), S);
  return S;
}

// The shared base gives the private folder; the trash lies inside it.
class ZuProcFilesTest : public qortest::TQorTest {
protected:
  // The base SetUp runs first because Root is taken from its Dir. XDG_DATA_HOME then points below
  // Root, so recycled files land in Root/xdg/Trash and not in the trash of the user who runs the
  // tests.
  void SetUp() override {
    qortest::TQorTest::SetUp();
    Root = Dir;
    const char* Old = std::getenv("XDG_DATA_HOME");
    HadData = Old != nullptr;
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below.
    if (HadData) SavedData = Old;
    setenv("XDG_DATA_HOME", (Root / "xdg").c_str(), 1);
  }
  void TearDown() override {
    if (HadData)
      setenv("XDG_DATA_HOME", SavedData.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::error_code Ec;
    // Owner rights are added again before the base TearDown, since entries of a folder without
    // write right cannot be removed. Each folder gets its rights before the iterator steps into
    // it. Links are skipped because fs::permissions would follow them and change the target.
    for (auto It = fs::recursive_directory_iterator(Root, Ec); !Ec && It != fs::recursive_directory_iterator();
         It.increment(Ec))
      if (!It->is_symlink()) fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Ec);
    qortest::TQorTest::TearDown();
  }
  fs::path Root;

private:
  // Tells an unset variable from an empty one, so that TearDown removes it instead of setting it
  // to an empty text.
  bool HadData = false;
  std::string SavedData;
};

// The data folder of the search examples: a.ter, b.TER, c.terx, sub\d.ter, empty\.
void MakeData(const fs::path& Data) {
  // The files are created out of name order (b before a), so a search that answered in creation
  // order would fail.
  WriteBytes(Data / "b.TER", "b");
  WriteBytes(Data / "a.ter", "a");
  WriteBytes(Data / "c.terx", "c");
  WriteBytes(Data / "sub" / "d.ter", "d");
  WriteBytes(Data / "sub" / "e.txt", "e");
  fs::create_directories(Data / "empty");
  WriteBytes(Data / "z.ter", "z");
}

TEST_F(ZuProcFilesTest, FindFilesInListingOrder) {
  MakeData(Root / "Data");
  const std::string D = ProgPath(Root / "Data") + "\\";
  // Letter case counts neither in matching nor in the order, and CR LF stands between the results
  // but not after the last. The mask must cover the whole name, so c.terx is left out.
  EXPECT_EQ(FindFiles(D + "*.ter", false), D + "a.ter\r\n" + D + "b.TER\r\n" + D + "z.ter");
  // Recursive: the subfolder's results at its place in the listing; the empty one adds nothing.
  EXPECT_EQ(FindFiles(D + "*.ter", true),
            D + "a.ter\r\n" + D + "b.TER\r\n" + D + "sub\\d.ter\r\n" + D + "z.ter");
  EXPECT_EQ(FindFiles(D + "*.*", false), D + "a.ter\r\n" + D + "b.TER\r\n" + D + "c.terx\r\n" + D + "z.ter");
  // The negated set refuses a and b as first letter, c.terx fails on its ending, and z.ter
  // remains.
  EXPECT_EQ(FindFiles(D + "[!a-b]*.TER", false), D + "z.ter");
  // Here "?" needs exactly one character: a.ter has nothing left for the last one.
  EXPECT_EQ(FindFiles(D + "?.ter?", false), D + "c.terx");
  EXPECT_EQ(FindFiles(D + "*.txt", false), "");
  EXPECT_EQ(FindFiles(D + "sub", false), "");  // folders are never matched
  // The mask's folder resolves whatever the case of its letters.
  EXPECT_EQ(FindFiles(ProgPath(Root / "DATA" / "SUB") + "\\*.TER", false), ProgPath(Root / "DATA" / "SUB") + "\\d.ter");
  EXPECT_EQ(FindFiles(ProgPath(Root / "Nowhere") + "\\*.*", true), "");
}

TEST_F(ZuProcFilesTest, FindFilesWithoutFolderPartGivesBareNames) {
  MakeData(Root / "Data");
  // The current folder belongs to the whole process, so it is put back before the results are
  // checked and before TearDown deals with the test's folder.
  std::string Old = fs::current_path().string();
  fs::current_path(Root / "Data");
  std::string Found = FindFiles("*.ter", false);
  std::string Deep = FindFiles("*.ter", true);
  fs::current_path(Old);
  EXPECT_EQ(Found, "a.ter\r\nb.TER\r\nz.ter");
  EXPECT_EQ(Deep, "a.ter\r\nb.TER\r\nsub\\d.ter\r\nz.ter");
}

TEST_F(ZuProcFilesTest, FindFilesDoesNotFollowFolderLinks) {
  MakeData(Root / "Data");
  // The link points to its own parent. A search that followed it would find d.ter again below
  // loop\sub, and again at each further level.
  fs::create_directory_symlink(Root / "Data", Root / "Data" / "loop");
  const std::string D = ProgPath(Root / "Data") + "\\";
  EXPECT_EQ(FindFiles(D + "d.ter", true), D + "sub\\d.ter");
}

TEST_F(ZuProcFilesTest, DeleteFiles) {
  MakeData(Root / "Data");
  // The mask takes both spellings of the extension but stays in its own folder, so sub\d.ter
  // survives.
  EXPECT_TRUE(DeleteFiles(ProgPath(Root / "Data") + "\\*.TER"));
  EXPECT_FALSE(fs::exists(Root / "Data" / "a.ter"));
  EXPECT_FALSE(fs::exists(Root / "Data" / "b.TER"));
  EXPECT_TRUE(fs::exists(Root / "Data" / "c.terx"));
  EXPECT_TRUE(fs::exists(Root / "Data" / "sub" / "d.ter"));
}

TEST_F(ZuProcFilesTest, DeleteFolderTreeRemovesEverythingInside) {
  const fs::path T = Root / "Tree";
  WriteBytes(T / "plain.txt", "p");
  WriteBytes(T / ".hidden", "h");
  WriteBytes(T / "ro.txt", "r");
  fs::permissions(T / "ro.txt", fs::perms::owner_read);
  WriteBytes(T / "Sub" / "Deep" / "x.bin", "x");
  // Without write right on Sub an ordinary user cannot remove Deep from it, so the deletion has to
  // change the rights first.
  fs::permissions(T / "Sub", fs::perms::owner_read | fs::perms::owner_exec);  // a read-only folder
  // A link to a folder outside: the link goes, what it points to stays.
  WriteBytes(Root / "Outside" / "keep.txt", "k");
  fs::create_directory_symlink(Root / "Outside", T / "link");
  EXPECT_TRUE(DeleteFolderTree(ProgPath(T)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(T)));
  EXPECT_TRUE(fs::exists(Root / "Outside" / "keep.txt"));
}

TEST_F(ZuProcFilesTest, DeleteFolderTreeOfALinkRemovesOnlyTheLink) {
  WriteBytes(Root / "Outside" / "keep.txt", "k");
  fs::create_directory_symlink(Root / "Outside", Root / "link");
  EXPECT_TRUE(DeleteFolderTree(ProgPath(Root / "link")));
  // symlink_status looks at the link itself, where a plain exists would follow it to Outside.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root / "link")));
  EXPECT_TRUE(fs::exists(Root / "Outside" / "keep.txt"));
}

TEST(ZuProcFilesSafety, EmptyOrRootPathsAreRefused) {
  // Only the predicate meets the root itself: a fault here must not reach the disk.
  const std::pair<const char*, bool> Cases[] = {
      {"", false},     {"\\", false},  {"/", false},       {"\\\\", false}, {"c:", false},
      {"C:\\", false}, {"/..", false}, {"/tmp/..", false}, {"/tmp", true},     {"Logs", true},
  };
  // "/tmp/.." is refused although it names a folder, because it climbs back to the root; a plain
  // relative name such as "Logs" is accepted.
  for (const auto& [Path, Safe] : Cases) EXPECT_EQ(IsFolderSafeToEmpty(Path), Safe) << Path;
  // The operations refuse what the predicate refuses.
  EXPECT_FALSE(DeleteFolderTree(""));
  EXPECT_FALSE(DeleteFolder(""));
  EXPECT_FALSE(DeleteFolderTree("c:"));
  // The folder part of each mask is either missing or a root. FindFiles accepts a bare mask and
  // searches the current folder, but DeleteFiles must refuse it.
  for (const char* Mask : {"\\*.*", "/*", "c:\\*.*", "*.*", "", "\\\\x.txt"})
    EXPECT_FALSE(DeleteFiles(Mask)) << Mask;
}

TEST_F(ZuProcFilesTest, DeleteFolderRecyclesFilesAndKeepsSubfolders) {
  const fs::path F = Root / "Backup1";
  WriteBytes(F / "a.ord", "a");
  WriteBytes(F / "b.ord", "b");
  WriteBytes(F / "Sub" / "c.ord", "c");
  // The answer is true even though the folder stays: only the files directly inside are recycled,
  // and Sub with its content keeps the folder alive.
  EXPECT_TRUE(DeleteFolder(ProgPath(F)));
  EXPECT_FALSE(fs::exists(F / "a.ord"));
  EXPECT_TRUE(fs::exists(F / "Sub" / "c.ord"));
  EXPECT_TRUE(fs::is_directory(F));
  // The files went to the trash, with the record of where they came from.
  const fs::path Trash = Root / "xdg" / "Trash";
  EXPECT_EQ(ReadText(Trash / "files" / "a.ord"), "a");
  EXPECT_NE(ReadText(Trash / "info" / "a.ord.trashinfo").find("Path=" + (F / "a.ord").string()), std::string::npos);
  // Without subfolders the folder goes too.
  fs::remove_all(F / "Sub");
  // The first a.ord still lies in the trash, so the new one gets the number 2 before its
  // extension.
  WriteBytes(F / "a.ord", "again");
  EXPECT_TRUE(DeleteFolder(ProgPath(F)));
  EXPECT_FALSE(fs::exists(F));
  EXPECT_EQ(ReadText(Trash / "files" / "a.2.ord"), "again");  // a second file of the same name
}

TEST_F(ZuProcFilesTest, RecycleMoveCopyAndRename) {
  EXPECT_FALSE(RecycleFile(ProgPath(Root / "missing.txt")));
  WriteBytes(Root / "A" / "f.txt", "one");
  fs::create_directories(Root / "B");
  // The folders on disk are "A" and "B", so both paths must be resolved without regard to case.
  // The target is a folder, and the file keeps its name inside it.
  EXPECT_TRUE(MoveFileTo(ProgPath(Root / "a" / "f.txt"), ProgPath(Root / "b")));
  EXPECT_EQ(ReadText(Root / "B" / "f.txt"), "one");
  WriteBytes(Root / "A" / "f.txt", "two");
  // The refused move must also leave its source in place, because the copies below read "two" from
  // it.
  EXPECT_FALSE(MoveFileTo(ProgPath(Root / "A" / "f.txt"), ProgPath(Root / "B")));  // destination exists
  EXPECT_EQ(ReadText(Root / "B" / "f.txt"), "one");

  // The last argument allows overwriting: with false the existing "one" stays, with true it
  // becomes "two".
  EXPECT_FALSE(CopyFileTo(ProgPath(Root / "A" / "f.txt"), ProgPath(Root / "B" / "f.txt"), false));
  EXPECT_EQ(ReadText(Root / "B" / "f.txt"), "one");
  EXPECT_TRUE(CopyFileTo(ProgPath(Root / "A" / "f.txt"), ProgPath(Root / "B" / "f.txt"), true));
  EXPECT_EQ(ReadText(Root / "B" / "f.txt"), "two");

  // New and Deep do not exist yet, so the rename has to create the missing parents.
  RenameFolder(ProgPath(Root / "B"), ProgPath(Root / "New" / "Deep" / "Backup2"));
  EXPECT_EQ(ReadText(Root / "New" / "Deep" / "Backup2" / "f.txt"), "two");
  EXPECT_FALSE(fs::exists(Root / "B"));
}

TEST(ZuProcFilesTexts, PathTexts) {
  struct TCase {
    const char* Path;
    const char* NoExt;
    const char* BeforeDot;
    const char* LastFolder;
  };
  // BeforeDot cuts at the last dot of the whole text, even one in a folder name: "C:\x.y\file"
  // gives "C:\x", while NoExt looks at the file name alone and gives "file". LastFolder keeps the
  // backslash before the folder, if there is one: "\Saves" from a full path, "Saves" from a
  // relative one.
  const TCase Cases[] = {
      {"C:\\a\\b.c.txt", "b.c", "C:\\a\\b.c", "\\a"},
      {"C:\\Game\\Saves\\a.hst", "a", "C:\\Game\\Saves\\a", "\\Saves"},
      {"C:\\x.y\\file", "file", "C:\\x", "\\x.y"},
      {"Saves\\a.hst", "a", "Saves\\a", "Saves"},
      {"Saves\\\\a.hst", "a", "Saves\\\\a", "Saves"},
      {"\\a.hst", "a", "\\a", ""},
      {"a.hst", "a", "a", ""},
      {"noext", "noext", "noext", ""},
      {"", "", "", ""},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(ExtractFileNameNoExt(C.Path), C.NoExt) << C.Path;
    EXPECT_EQ(TextBeforeLastDot(C.Path), C.BeforeDot) << C.Path;
    EXPECT_EQ(LastFolderName(C.Path), C.LastFolder) << C.Path;
  }
  const std::pair<const char*, const char*> Trailing[] = {
      {"C:\\a\\\\", "C:\\a\\"}, {"C:\\a", "C:\\a\\"}, {"", "\\"}, {"\\\\\\", "\\"}};
  for (const auto& [In, Want] : Trailing) {
    std::string S = In;
    // A run of trailing backslashes shrinks to one, and an empty text becomes a single backslash.
    // Excluding takes them all away, so the text can end up empty, which must be tested before
    // back().
    IncludeTrailingBackslash(S);
    EXPECT_EQ(S, Want);
    ExcludeTrailingBackslashes(S);
    EXPECT_TRUE(S.empty() || S.back() != '\\');
  }
}

TEST(ZuProcFilesTexts, BytesToMbText) {
  // The number is right-aligned in 18 characters, with " Mb" after it: 1572864 / 1048576 = 1.50
  // takes 4, leaving 14 blanks. 4294967295 bytes are just under 4096 and round up to it.
  EXPECT_EQ(BytesToMbText(1572864), std::string(14, ' ') + "1.50 Mb");
  EXPECT_EQ(BytesToMbText(0), std::string(14, ' ') + "0.00 Mb");
  EXPECT_EQ(BytesToMbText(4294967295u), std::string(11, ' ') + "4096.00 Mb");
  const char* Old = std::setlocale(LC_ALL, nullptr);
  std::string Keep = Old ? Old : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    // The German locale writes a decimal comma, which must not show here. The text is taken before
    // the old locale returns, and the check is skipped where that locale is not installed.
    std::string Text = BytesToMbText(1572864);
    std::setlocale(LC_ALL, Keep.c_str());
    EXPECT_EQ(Text, std::string(14, ' ') + "1.50 Mb");
  }
}

TEST(ZuProcFilesSystem, Queries) {
  // The values depend on the machine, so only bounds and relations between them are checked.
  EXPECT_GT(GetMemoryUsage(), 0);
  TMemoryStatus S;
  GetMemoryStatus(S);
  EXPECT_GT(S.ullTotalPhys, 0u);
  EXPECT_LE(S.ullAvailPhys, S.ullTotalPhys);
  EXPECT_LE(S.dwMemoryLoad, 100u);
  EXPECT_GE(S.ullTotalPageFile, S.ullTotalPhys);
  std::string V = GetWindowsVersion();
  EXPECT_NE(V.find(" (version "), std::string::npos);
  EXPECT_EQ(V.back(), ')');
  EXPECT_FALSE(SetDisplayMode(1024, 768, false, -1, -1));
}

}  // namespace
