// Path resolution without regard to case, masks, listing order and the file operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/UFileStamp.h"
#include "platform/UFileSystem.h"

namespace {

namespace fs = std::filesystem;

// Gives the program's spelling of a native path, with backslashes. The tests then add further
// parts such as "\\log.txt" to it as plain text.
std::string Prog(const fs::path& P) { return Plat::FromNative(P.string()); }

// Makes the parent folders first, since a stream does not create them. The stream is a temporary,
// so it is flushed and closed when the statement ends, and a Plat call on the next line finds the
// whole text on disk.
void WriteText(const fs::path& P, const std::string& Text) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Text;
}

// Gives each test an empty folder of its own below the temporary folder, so names that differ only
// in case can be set up without meeting files of another test.
class FileSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string T = (fs::temp_directory_path() / "qor_platfs_XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in T's own buffer, so Root may be set only after
    // it succeeded.
    ASSERT_NE(::mkdtemp(T.data()), nullptr);
    Root = T;
  }
  void TearDown() override {
    // With an error code the removal does not throw out of TearDown when something below Root
    // cannot be deleted.
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
  fs::path Root;
};

TEST(PlatformMasks, MatchesMask) {
  struct TCase {
    const char* Name;
    const char* Mask;
    bool Match;
  };
  // Case is ignored, also inside a set: "B.ter" fits "[a-c].ter". A set that is never closed
  // matches nothing here, and "*.*" takes "noext" although it has no dot. "abcbc" against "a*bc"
  // needs a second try: with the star empty, "bc" fits too early and leaves text over, so the star
  // must grow to take the first "bc".
  const TCase Cases[] = {
      {"a.ter", "*.ter", true},      {"a.TER", "*.ter", true},      {"a.terx", "*.ter", false},
      {"A.Ter", "*.TER", true},      {".ter", "*.ter", true},       {"ter", "*.ter", false},
      {"abc", "*", true},            {"", "*", true},               {"", "", true},
      {"a", "", false},              {"abc", "a?c", true},          {"ac", "a?c", false},
      {"abc", "???", true},          {"abcd", "???", false},        {"b.ter", "[a-c].ter", true},
      {"B.ter", "[a-c].ter", true},  {"d.ter", "[a-c].ter", false}, {"d.ter", "[!a-c].ter", true},
      {"a.ter", "[!a-c].ter", false}, {"x1", "x[0-9]", true},       {"xa", "x[0-9]", false},
      {"x-", "x[-]", true},          {"a.ter", "[a.ter", false},    {"aXbXc", "a*b*c", true},
      {"abcbc", "a*bc", true},       {"abcb", "a*bc", false},       {"LocalStrings_fr.csv", "LocalStrings*.csv", true},
      {"noext", "*.*", true},        {"a.b", "*.*", true},          {"a.b", "*.?", true},
      {"ab", "*?*?*", true},         {"a", "*?*?*", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Plat::MatchesMask(C.Name, C.Mask), C.Match) << C.Name << " " << C.Mask;
}

TEST(PlatformNames, ListingOrder) {
  std::vector<std::string> Names = {"b", "_x", "Z1", "a", "A", "C", ".hidden", "a1", "B"};
  // Letters compare without case, and case decides only between names otherwise equal, hence "A",
  // "a", "a1", "B". The underscore comes after "Z1", which is its place when letters are compared
  // as capitals; compared as small letters, "_x" would come before "Z1".
  std::sort(Names.begin(), Names.end(), Plat::NameLess);
  const std::vector<std::string> Want = {".hidden", "A", "a", "a1", "B", "b", "C", "Z1", "_x"};
  EXPECT_EQ(Names, Want);
  EXPECT_TRUE(Plat::SameName("LocalStrings.CSV", "localstrings.csv"));
  EXPECT_FALSE(Plat::SameName("a", "ab"));
}

TEST(PlatformNames, SeparatorsConvert) {
  // Both kinds of separator may be mixed in one path, and ToNative turns them all into slashes.
  EXPECT_EQ(Plat::ToNative("MXB\\GameData/Terrains"), "MXB/GameData/Terrains");
  EXPECT_EQ(Plat::FromNative("/home/x/bin"), "\\home\\x\\bin");
}

TEST_F(FileSystemTest, StoredPathsResolveWhateverTheirCase) {
  WriteText(Root / "Module" / "GameData" / "Terrains" / "Plains.TER", "p");
  const std::string R = Prog(Root);
  EXPECT_TRUE(Plat::FileExists(R + "\\MODULE\\gamedata\\TERRAINS\\plains.ter"));
  EXPECT_TRUE(Plat::FileExists(R + "/module/GameData\\terrains/PLAINS.ter"));
  // The path does resolve, but to a file, so the folder test must still say no.
  EXPECT_FALSE(Plat::FolderExists(R + "\\module\\gamedata\\terrains\\plains.ter"));
  // A separator at the end does not keep a folder from being found.
  EXPECT_TRUE(Plat::FolderExists(R + "\\MODULE\\GAMEDATA\\"));
  EXPECT_FALSE(Plat::FileExists(R + "\\module\\gamedata\\terrains\\hills.ter"));
  // Resolve hands back a native path with the case found on disk, not the case asked for.
  EXPECT_EQ(Plat::Resolve(R + "\\MODULE\\gamedata\\TERRAINS\\plains.ter"),
            Root / "Module" / "GameData" / "Terrains" / "Plains.TER");
  // Parts that exist take their real case; the rest stays as given, ready to be created.
  EXPECT_EQ(Plat::Resolve(R + "\\module\\New\\File.txt"), Root / "Module" / "New" / "File.txt");
  std::string Content;
  EXPECT_TRUE(Plat::ReadFile(R + "\\module\\GAMEDATA\\terrains\\plains.ter", Content));
  EXPECT_EQ(Content, "p");
}

TEST_F(FileSystemTest, ExactNameWinsOverOtherCases) {
  WriteText(Root / "data.txt", "lower");
  WriteText(Root / "DATA.txt", "upper");
  WriteText(Root / "Data.TXT", "mixed");
  std::string Content;
  Plat::ReadFile(Prog(Root / "Data.TXT"), Content);
  EXPECT_EQ(Content, "mixed");
  Plat::ReadFile(Prog(Root / "data.txt"), Content);
  EXPECT_EQ(Content, "lower");
  // No exact name: the first in listing order.
  Plat::ReadFile(Prog(Root / "data.TXT"), Content);
  // Listing order puts "DATA.txt" first: the three names are equal without case, and at the second
  // letter a capital sorts before a small one.
  EXPECT_EQ(Content, "upper");
}

TEST_F(FileSystemTest, ListFolderIsSortedAndComplete) {
  for (const char* N : {"b.txt", "A.txt", ".hidden", "c.TXT", "a.txt"}) WriteText(Root / "L" / N, N);
  fs::create_directories(Root / "L" / "Sub");
  std::vector<Plat::TFolderEntry> Entries;
  // The folder was made as "L" and is asked for as "l", so the listing looks up its own path
  // without regard to case too.
  ASSERT_TRUE(Plat::ListFolder(Prog(Root / "l"), Entries));
  std::vector<std::string> Names;
  for (const auto& E : Entries) Names.push_back(E.Name + (E.IsFolder ? "/" : ""));
  const std::vector<std::string> Want = {".hidden", "A.txt", "a.txt", "b.txt", "c.TXT", "Sub/"};
  EXPECT_EQ(Names, Want);
  EXPECT_FALSE(Plat::ListFolder(Prog(Root / "none"), Entries));
  // Entries still held the six entries of the listing before, so a failed call has to clear them
  // rather than leave old names for the caller.
  EXPECT_TRUE(Entries.empty());
  EXPECT_FALSE(Plat::ListFolder(Prog(Root / "L" / "a.txt"), Entries));
}

TEST_F(FileSystemTest, FileOperations) {
  const std::string R = Prog(Root);
  EXPECT_TRUE(Plat::ForceFolders(R + "\\One\\Two\\Three"));
  EXPECT_TRUE(fs::is_directory(Root / "One" / "Two" / "Three"));
  EXPECT_TRUE(Plat::ForceFolders(R + "\\ONE\\two"));  // exists already, other case
  // The existing "One" has to be recognised; a plain create on a file system that tells case apart
  // would put a second folder "ONE" beside it.
  EXPECT_FALSE(fs::exists(Root / "ONE"));

  EXPECT_TRUE(Plat::AppendFile(R + "\\log.txt", "a\r\n"));
  // The other case must reach the file made one line earlier. The joined bytes "a\r\nb\nc" then
  // read back as three lines, the last without a line end.
  EXPECT_TRUE(Plat::AppendFile(R + "\\LOG.txt", "b\nc"));
  std::vector<std::string> Lines;
  ASSERT_TRUE(Plat::ReadLines(R + "\\log.txt", Lines));
  EXPECT_EQ(Lines, (std::vector<std::string>{"a", "b", "c"}));
  // Every kind of line end, an empty line, no final break.
  EXPECT_TRUE(Plat::AppendFile(R + "\\ends.txt", "a\rb\r\n\nc\n\rd\r"));
  ASSERT_TRUE(Plat::ReadLines(R + "\\ends.txt", Lines));
  // The text splits as a (CR), b (CR LF), empty (LF), c (LF), empty (CR), d (CR). CR LF counts as
  // one break but LF CR as two, and the break at the very end does not add an empty line.
  EXPECT_EQ(Lines, (std::vector<std::string>{"a", "b", "", "c", "", "d"}));
  // Appending creates a missing file but not a missing folder.
  EXPECT_FALSE(Plat::AppendFile(R + "\\missing\\log.txt", "x"));
  EXPECT_FALSE(Plat::ReadLines(R + "\\missing.txt", Lines));
  EXPECT_FALSE(Plat::ReadLines(R + "\\One", Lines));

  EXPECT_TRUE(Plat::CreateNewFile(R + "\\empty"));
  EXPECT_EQ(fs::file_size(Root / "empty"), 0u);
  EXPECT_TRUE(Plat::MovePath(R + "\\EMPTY", R + "\\One\\moved"));
  EXPECT_FALSE(Plat::MovePath(R + "\\log.txt", R + "\\One\\moved"));  // destination exists
  EXPECT_TRUE(Plat::DeleteFile(R + "\\one\\MOVED"));
  EXPECT_FALSE(Plat::DeleteFile(R + "\\one\\moved"));
  EXPECT_FALSE(Plat::DeleteFile(R + "\\One"));  // a folder is no file
  // "One" still holds "Two", and a folder is removed only when empty, never with its contents.
  EXPECT_FALSE(Plat::RemoveFolder(R + "\\One"));  // not empty
  EXPECT_TRUE(Plat::RemoveFolder(R + "\\one\\two\\three"));
  EXPECT_FALSE(Plat::FileExists(""));
  EXPECT_FALSE(Plat::ForceFolders(""));
}

TEST_F(FileSystemTest, WhereAFileReallyLiesAndFilesWrittenAnew) {
  const std::string R = Prog(Root);
  WriteText(Root / "Data" / "Sub" / "in.txt", "in");
  WriteText(Root / "out.txt", "out");
  // One link leads out of "Data" and the other stays inside it, so the cases below can tell the
  // place of the link from the place of its target.
  fs::create_symlink(Root / "out.txt", Root / "Data" / "link.txt");
  fs::create_symlink(Root / "Data" / "Sub", Root / "Data" / "sublink");
  struct TCase {
    std::string Path;
    bool Within;
  };
  // What counts is where the path ends up once links and ".." are followed: "link.txt" lies in
  // "Data" by name but its target does not. A missing file is within nothing, while the folder
  // counts as within itself.
  const TCase Cases[] = {
      {R + "\\Data\\Sub\\in.txt", true}, {R + "\\data\\SUB\\IN.TXT", true},   {R + "\\Data\\sublink\\in.txt", true},
      {R + "\\Data\\link.txt", false},   {R + "\\Data\\..\\out.txt", false}, {R + "\\Data\\missing.txt", false},
      {R + "\\Data", true},              {"", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Plat::IsWithinFolder(C.Path, R + "\\Data"), C.Within) << C.Path;
  EXPECT_FALSE(Plat::IsWithinFolder(R + "\\Data\\Sub\\in.txt", ""));
  EXPECT_FALSE(Plat::IsWithinFolder(R + "\\DataX\\in.txt", R + "\\Data"));

  // Written anew: a file replaced, a link removed rather than followed, a folder refused.
  EXPECT_TRUE(Plat::WriteNewFile(R + "\\Data\\Sub\\IN.txt", "new"));
  std::string Content;
  ASSERT_TRUE(Plat::ReadFile(R + "\\Data\\Sub\\in.txt", Content));
  EXPECT_EQ(Content, "new");
  EXPECT_TRUE(Plat::WriteNewFile(R + "\\Data\\link.txt", "mine"));
  EXPECT_FALSE(fs::is_symlink(Root / "Data" / "link.txt"));
  // The link's former target keeps its text, which shows that "mine" went into a new file and not
  // through the link.
  ASSERT_TRUE(Plat::ReadFile(R + "\\out.txt", Content));
  EXPECT_EQ(Content, "out");
  EXPECT_FALSE(Plat::WriteNewFile(R + "\\Data\\Sub", "x"));
  EXPECT_TRUE(fs::is_directory(Root / "Data" / "Sub"));
  EXPECT_FALSE(Plat::WriteNewFile(R + "\\Missing\\x.txt", "x"));
  EXPECT_FALSE(Plat::WriteNewFile("", "x"));
}

TEST_F(FileSystemTest, PathsHoldingANulByteNameNothing) {
  // The system would see only the text before the NUL: another file, or the same folder
  // again and again in a recursive listing.
  WriteText(Root / "a" / "f.txt", "x");
  const std::string R = Prog(Root);
  // Built by count, because a literal "\0" turned into a string would stop at the NUL and come out
  // empty.
  const std::string Nul(1, '\0');
  std::vector<Plat::TFolderEntry> Entries;
  // Cut at the NUL, this would name the existing folder "a" and the listing would succeed.
  EXPECT_FALSE(Plat::ListFolder(R + "\\a" + Nul + "\\..", Entries));
  EXPECT_FALSE(Plat::FileExists(R + "\\a\\f.txt" + Nul + "x"));
  std::string Content;
  EXPECT_FALSE(Plat::ReadFile(R + "\\a\\f.txt" + Nul, Content));
  // Cut at the NUL, this would add "y" to "f.txt" instead of a ".bak" file.
  EXPECT_FALSE(Plat::AppendFile(R + "\\a\\f.txt" + Nul + ".bak", "y"));
  EXPECT_FALSE(Plat::DeleteFile(R + "\\a\\f.txt" + Nul));
  EXPECT_TRUE(fs::exists(Root / "a" / "f.txt"));
  // Without the NUL the same paths are found.
  EXPECT_TRUE(Plat::FileExists(R + "\\a\\f.txt"));
  EXPECT_TRUE(Plat::ReadFile(R + "\\a\\f.txt", Content));
}

TEST_F(FileSystemTest, TemporaryFolderFollowsTmpdir) {
  const char* Old = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  std::string Saved = Old ? Old : "";
  setenv("TMPDIR", (Root.string() + "/").c_str(), 1);
  std::string T = Plat::TempFolder();
  // A variable that was not set is removed again, not left as an empty one, so later tests see the
  // same environment.
  if (Old)
    setenv("TMPDIR", Saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  // The slash given at the end of TMPDIR must not appear in the result.
  EXPECT_EQ(T, Prog(Root));
}

TEST_F(FileSystemTest, RewritingInPlaceOnlyTheFileStamped) {
  WriteText(Root / "r.txt", "first");
  WriteText(Root / "out.txt", "out");
  const fs::path File = Root / "r.txt";
  Plat::TFileStamp Stamp, Again;
  ASSERT_TRUE(Plat::StampOf(File, Stamp));
  EXPECT_TRUE(Stamp.IsFile && !Stamp.IsFolder && Stamp.Size == 5 && Stamp.Links == 1);
  ASSERT_TRUE(Plat::StampOf(Root, Again));
  EXPECT_TRUE(Again.IsFolder && !Again.IsFile);
  EXPECT_FALSE(Plat::StampOf(Root / "missing.txt", Again));

  // The stamp says which file the caller looked at; the write goes ahead only while the path still
  // leads to that file, unchanged.
  EXPECT_TRUE(Plat::RewriteFile(File, Stamp, "second, longer"));
  std::string Content;
  ASSERT_TRUE(Plat::ReadFile(File.string(), Content));
  EXPECT_EQ(Content, "second, longer");
  ASSERT_TRUE(Plat::StampOf(File, Again));
  // The same inode shows the file was rewritten in place and not swapped for a new one. The stamp
  // differs all the same, as the size went from 5 to 14 bytes, so a further rewrite needs a new
  // stamp.
  EXPECT_EQ(Again.Inode, Stamp.Inode);
  EXPECT_FALSE(Again == Stamp);

  // Another file in its place, a link, a second name: nothing written.
  fs::remove(File);
  WriteText(File, "other");
  // Again describes the removed file. Even if the system gives its inode number to the new one,
  // the sizes differ, 14 against 5.
  EXPECT_FALSE(Plat::RewriteFile(File, Again, "x"));
  ASSERT_TRUE(Plat::ReadFile(File.string(), Content));
  EXPECT_EQ(Content, "other");
  ASSERT_TRUE(Plat::StampOf(File, Stamp));
  fs::create_hard_link(File, Root / "twin.txt");
  // Stamp was taken with one link and the file now has two; writing in place would change
  // "twin.txt" as well.
  EXPECT_FALSE(Plat::RewriteFile(File, Stamp, "x"));
  ASSERT_TRUE(Plat::ReadFile((Root / "twin.txt").string(), Content));
  EXPECT_EQ(Content, "other");
  fs::remove(File);
  fs::create_symlink(Root / "out.txt", File);
  Plat::TFileStamp Link;
  ASSERT_TRUE(Plat::StampOf(File, Link));
  // StampOf describes the link itself and does not follow it.
  EXPECT_FALSE(Link.IsFile);
  EXPECT_FALSE(Plat::RewriteFile(File, Link, "x"));
  ASSERT_TRUE(Plat::StampOf(Root / "out.txt", Stamp));
  // Here the stamp is that of the link's target, so a write that followed the link would find a
  // match. It must be refused because the path itself is a link.
  EXPECT_FALSE(Plat::RewriteFile(File, Stamp, "x"));
  ASSERT_TRUE(Plat::ReadFile((Root / "out.txt").string(), Content));
  EXPECT_EQ(Content, "out");
}

}  // namespace
