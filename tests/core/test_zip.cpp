// Zip archives of game files: zipping one file or a list, extracting the one member to the
// archive's name, telling archive kinds apart, archives from and for Info-ZIP, and archives
// that are damaged, hostile or meant for someone else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "platform/UStringList.h"
#include "platform/UZipArchive.h"
#include "test_zip_util.h"

namespace {

using namespace ZipTestUtil;

// Runs the archive functions on real files in a work folder and judges them by what is left on
// disk and in the log. A typical test writes a source, packs it with ZipFile or ZipFiles, reads
// the member list back through MembersOf, and extracts into the archive's own folder with
// ExtractFromZip. Complete folder listings are compared, so that a stray or missing file shows as
// well as wrong bytes. Reports pile up during a test, so checks on one step must count from a
// remembered position. ZipExtractLimit is shared by all tests and is set again after each one.
const std::string GameText = "{Gamesim}\r\nTurn=3\r\n{/Gamesim}\r\n";
const fs::path Fixtures = fs::path(QOR_FIXTURES) / "zip";

// A failed open is recorded as a test failure but doesn't stop the test, so callers assert the
// member count before they index the result.
std::vector<Plat::TZipMember> MembersOf(const fs::path& Zip) {
  Plat::TZipReader R;
  std::string Error;
  EXPECT_TRUE(R.Open(Plat::FromNative(Zip.string()), Error)) << Error;
  return R.Members();
}

class ZipTest : public TAnsweredTest {
protected:
  // The reporter's questions are answered No. The work folder lies inside the test's folder,
  // so that a file written beside the archive's folder shows.
  ZipTest() : TAnsweredTest(Plat::mrNo) {}
  void SetUp() override {
    TAnsweredTest::SetUp();
    Work = Dir / "work";
    fs::create_directories(Work);
  }
  void TearDown() override {
    // Sets the limit to 1 GiB after each test, even a failed one. Without this, the few thousand
    // bytes set by the limit test would carry over to later tests in the same process.
    ZipExtractLimit = uint64_t{1} << 30;
    TAnsweredTest::TearDown();
  }

  // Turns a name within the work folder into the path form that the archive functions take. The
  // name may use backslashes and wildcards, as in "a\\*.ord".
  std::string P(const std::string& Name) const { return Plat::FromNative((Work / Name).string()); }

  // Reports from report number From on that hold Text (and Also).
  int ReportsWith(const std::string& Text, const std::string& Also = "", size_t From = 0) const {
    // Counts lines, not occurrences. An empty Also is found in every line, so it adds no
    // condition.
    int N = 0;
    std::vector<std::string> Lines = Reports();
    for (size_t I = From; I < Lines.size(); ++I)
      if (Lines[I].find(Text) != std::string::npos && Lines[I].find(Also) != std::string::npos) ++N;
    return N;
  }

  // What lies beside the work folder, the test's own log aside.
  std::vector<std::string> Beside() const {
    std::vector<std::string> R = Entries(Dir);
    R.erase(std::remove(R.begin(), R.end(), "log0.txt"), R.end());
    return R;
  }

  fs::path Work;
};

TEST_F(ZipTest, PasswordIsASettingOfSixtyThreeLettersAndDigits) {
  EXPECT_EQ(ZipPassword.size(), 63u);
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (char C : ZipPassword) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(C))) << C;
}

TEST_F(ZipTest, ZipFileEncryptsWithAPasswordAndMovesUnlessKept) {
  struct TCase {
    std::string Password;
    bool KeepSource;
  };
  // The empty password stands for no encryption. Both password states are run with the source kept
  // and with it moved.
  const TCase Cases[] = {{"", false}, {"", true}, {ZipPassword, false}, {"secret", true}};
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Password + (C.KeepSource ? " keep" : " move"));
    fs::path Src = Work / ("src" + std::to_string(N)) / "Game.tmp";
    // N is raised only here, after the source path has used it: the first case has src0 and
    // Game0.trn but writes out1.tmp. The names never meet between cases.
    fs::path Zip = Work / ("Game" + std::to_string(N++) + ".trn");
    WriteBytes(Src, GameText);
    ASSERT_TRUE(ZipFile(Plat::FromNative(Src.string()), Plat::FromNative(Zip.string()), C.Password, C.KeepSource));
    // Moving means that the source is gone once it has been packed.
    EXPECT_EQ(fs::exists(Src), C.KeepSource);
    std::vector<Plat::TZipMember> M = MembersOf(Zip);
    ASSERT_EQ(M.size(), 1u);
    EXPECT_EQ(M[0].Name, "Game.tmp");  // without its folder
    EXPECT_EQ(M[0].Encrypted, !C.Password.empty());
    EXPECT_EQ(GetArchiveType(Plat::FromNative(Zip.string())), atZip);
    // Back through the reader with the same password.
    Plat::TZipReader R;
    std::string Error;
    ASSERT_TRUE(R.Open(Plat::FromNative(Zip.string()), Error));
    fs::path Out = Work / ("out" + std::to_string(N) + ".tmp");
    ASSERT_TRUE(R.ExtractTo(0, C.Password, Plat::FromNative(Out.string()), 1000, Error)) << Error;
    EXPECT_EQ(ReadBytes(Out), GameText);
  }
}

TEST_F(ZipTest, ZipFileOfAMissingFileAddsNothing) {
  EXPECT_FALSE(ZipFile(P("Missing.tmp"), P("Game.trn"), ZipPassword, false));
  // A failed call must not leave an empty archive behind.
  EXPECT_FALSE(fs::exists(Work / "Game.trn"));
}

TEST_F(ZipTest, ZipFileReplacesTheMemberOfTheSameName) {
  WriteBytes(Work / "Game.tmp", "first");
  ASSERT_TRUE(ZipFile(P("Game.tmp"), P("Game.trn"), "", false));
  // The first call moved the source into the archive, so it has to be written anew. The second
  // call moves it again, which leaves the name free for the extraction below.
  WriteBytes(Work / "Game.tmp", GameText);
  ASSERT_TRUE(ZipFile(P("Game.tmp"), P("Game.trn"), "", false));
  // One member, not two: adding under an existing name replaces the old content, and the
  // extraction below shows that the newer text won.
  ASSERT_EQ(MembersOf(Work / "Game.trn").size(), 1u);
  ASSERT_TRUE(ExtractFromZip(P("Game.trn"), ""));
  EXPECT_EQ(ReadBytes(Work / "Game.tmp"), GameText);
}

TEST_F(ZipTest, ArchivesWeWriteOpenWithInfoZip) {
  if (!HaveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  WriteBytes(Work / "Game.tmp", GameText);
  ASSERT_TRUE(ZipFile(P("Game.tmp"), P("Game.trn"), ZipPassword, false));
  const std::string Zip = (Work / "Game.trn").string();
  fs::path Out = Work / "out";
  // The wrong password gets a folder of its own, so that whatever the tool leaves there can't mix
  // with the good output.
  EXPECT_NE(RunTool({"unzip", "-qq", "-P", "wrong", Zip, "-d", (Work / "bad").string()}), 0);
  ASSERT_EQ(RunTool({"unzip", "-qq", "-P", ZipPassword, Zip, "-d", Out.string()}), 0);
  EXPECT_EQ(ReadBytes(Out / "Game.tmp"), GameText);
  EXPECT_EQ(RunTool({"unzip", "-qq", "-t", "-P", ZipPassword, Zip}), 0);

  // A list of files, encrypted with a player's password, and the crash report's form with
  // folders and no password.
  WriteBytes(Work / "a" / "One.ord", "one");
  WriteBytes(Work / "a" / "Two.ord", "two");
  TStringList Orders;
  Orders.Add(P("a\\*.ord"));
  // Without folders, only file names are stored, so both orders come out directly in the target
  // folder.
  ASSERT_TRUE(ZipFiles(Orders, P("Orders.zip"), "player pass", false));
  ASSERT_EQ(RunTool({"unzip", "-qq", "-P", "player pass", (Work / "Orders.zip").string(), "-d",
                     (Work / "orders").string()}),
            0);
  EXPECT_EQ(ReadBytes(Work / "orders" / "One.ord"), "one");
  EXPECT_EQ(ReadBytes(Work / "orders" / "Two.ord"), "two");
  WriteBytes(Work / "MXB" / "Logs" / "!Main log.txt", "log");
  TStringList Logs;
  // This pattern is relative and is resolved from the archive's folder. With folders kept, the
  // same relative path becomes the member's name.
  Logs.Add("MXB\\Logs\\*.*");
  ASSERT_TRUE(ZipFiles(Logs, P("QorCrashInfo.zip"), "", true));
  ASSERT_EQ(RunTool({"unzip", "-qq", (Work / "QorCrashInfo.zip").string(), "-d", (Work / "crash").string()}), 0);
  EXPECT_EQ(ReadBytes(Work / "crash" / "MXB" / "Logs" / "!Main log.txt"), "log");
}

TEST_F(ZipTest, ArchivesInfoZipWritesOpenWithOurs) {
  // A stored one, made with "zip -P" and the game files' password; member 'Other.tmp'.
  fs::copy_file(Fixtures / "infozip_encrypted.trn", Work / "Game.trn");
  EXPECT_TRUE(ExtractFromZip(P("Game.trn"), ZipPassword));
  EXPECT_EQ(ReadBytes(Work / "Game.tmp"), GameText);
  // The absence of Other.tmp shows that the member was renamed to the archive's name, not copied.
  EXPECT_EQ(Entries(Work), (std::vector<std::string>{"Game.tmp", "Game.trn"}));

  // And one made now, deflated and encrypted.
  if (!HaveTool("zip")) GTEST_SKIP() << "zip is not installed";
  // Uses a fresh folder because the first half left Game.tmp beside its archive, and a second
  // ".tmp" file there would make the extraction fail.
  fs::create_directories(Work / "live");
  std::string Big;
  // Builds 2000 similar lines, from Line0=0 to Line1999=13993, which gives the compressor
  // something to shrink.
  for (int I = 0; I < 2000; ++I) Big += "Line" + std::to_string(I) + "=" + std::to_string(I * 7) + "\r\n";
  WriteBytes(Work / "src" / "Turn.tmp", Big);
  ASSERT_EQ(RunTool({"zip", "-q", "-j", "-P", ZipPassword, (Work / "live" / "Turn.ord").string(),
                     (Work / "src" / "Turn.tmp").string()}),
            0);
  EXPECT_TRUE(ExtractFromZip(P("live\\Turn.ord"), ZipPassword));
  EXPECT_EQ(ReadBytes(Work / "live" / "Turn.tmp"), Big);
  EXPECT_EQ(ReportsWith("UQorZip"), 0);
}

TEST_F(ZipTest, ExtractBringsTheMemberToTheArchiveName) {
  // 'Game.trn' holding 'Other.tmp' leaves 'Game.tmp'; a member already so named stays.
  WriteBytes(Work / "src" / "Other.tmp", GameText);
  // The source is kept because a second archive is made from it further down.
  ASSERT_TRUE(ZipFile(P("src\\Other.tmp"), P("Game.trn"), ZipPassword, true));
  EXPECT_TRUE(ExtractFromZip(P("Game.trn"), ZipPassword));
  EXPECT_EQ(Entries(Work), (std::vector<std::string>{"Game.tmp", "Game.trn", "src"}));
  EXPECT_EQ(ReadBytes(Work / "Game.tmp"), GameText);
  // Clears the way for the next extraction: a leftover Game.tmp would be a second candidate beside
  // Other.tmp.
  fs::remove(Work / "Game.tmp");
  ASSERT_TRUE(ZipFile(P("src\\Other.tmp"), P("Other.hst"), "", true));
  EXPECT_TRUE(ExtractFromZip(P("Other.hst"), ""));
  EXPECT_TRUE(fs::exists(Work / "Other.tmp"));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ZipTest, ExtractIgnoresTheStoredFoldersOfTheMember) {
  WriteBytes(Work / "src" / "deep" / "Game.tmp", GameText);
  TStringList Files;
  Files.Add("src\\deep\\Game.tmp");
  ASSERT_TRUE(ZipFiles(Files, P("Game.trn"), "", true));
  ASSERT_EQ(MembersOf(Work / "Game.trn")[0].Name, "src/deep/Game.tmp");
  // Packing with folders left the source in place. With it removed, the listing below proves that
  // extraction didn't create the folders again.
  fs::remove_all(Work / "src");
  EXPECT_TRUE(ExtractFromZip(P("Game.trn"), ""));
  EXPECT_EQ(Entries(Work), (std::vector<std::string>{"Game.tmp", "Game.trn"}));
}

// Damaged, hostile or foreign archives: a warning that says why, the critical report of the
// missing member, a False answer, and nothing written but what lay there before.
TEST_F(ZipTest, BadArchivesAreReportedAndAnswerFalse) {
  struct TCase {
    const char* Name;
    std::string Fixture;   // copied as 'Game.trn'
    std::string Bytes;     // else these bytes
    std::string Password;
    const char* Warning;
  };
  // Each case names a stored archive or gives raw bytes; the bytes are used only if the fixture
  // name is empty. The last field is a part of the expected warning.
  const TCase Cases[] = {
      {"two members", "two_members.trn", "", "", "files instead of one"},
      {"wrong password", "infozip_encrypted.trn", "", "not the password", "Unable to extract"},
      {"no password", "infozip_encrypted.trn", "", "", "Unable to extract"},
      {"truncated", "truncated.trn", "", ZipPassword, "Unable to open the archive"},
      {"text", "", "Turn=3\r\n", ZipPassword, "Unable to open the archive"},
      {"empty", "", std::string(), ZipPassword, "Unable to open the archive"},
      {"zip signature only", "", std::string("PK\x03\x04", 4), ZipPassword, "Unable to open the archive"},
      {"dot dot", "dotdot.trn", "", "", "Member refused: ../Evil.tmp"},
      {"absolute", "absolute.trn", "", "", "Member refused: /tmp/Evil.tmp"},
      {"not a tmp member", "not_tmp.trn", "", "", "Member refused: Game.hst"},
      {"strong encryption flag", "strong_encryption_flag.trn", "", ZipPassword, "Unable to extract"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Every case uses the name Game.trn and compares the whole folder, so nothing may remain from
    // the case before.
    fs::remove_all(Work);
    fs::create_directories(Work);
    if (!C.Fixture.empty())
      fs::copy_file(Fixtures / C.Fixture, Work / "Game.trn");
    else
      WriteBytes(Work / "Game.trn", C.Bytes);
    // This path lies outside the test's folders and might exist already. Comparing before and
    // after shows whether this extraction created it.
    bool EvilBefore = fs::exists("/tmp/Evil.tmp");
    // Earlier cases have left their reports in the log, so the counts below start here.
    size_t From = Reports().size();
    EXPECT_FALSE(ExtractFromZip(P("Game.trn"), C.Password));
    EXPECT_EQ(Entries(Work), (std::vector<std::string>{"Game.trn"}));
    EXPECT_EQ(Beside(), (std::vector<std::string>{"work"}));
    EXPECT_EQ(fs::exists("/tmp/Evil.tmp"), EvilBefore);
    EXPECT_EQ(ReportsWith("[Warning  ]  UQorZip.ExtractFromZip", C.Warning, From), 1);
    EXPECT_EQ(ReportsWith("[Critical ]  UQorZip.ExtractFromZip", "None or more than one extracted file", From), 1);
    // One warning and one critical report, and nothing else: a third line of any kind fails the
    // case.
    EXPECT_EQ(Reports().size(), From + 2);
  }
}

TEST_F(ZipTest, MembersAboveTheLimitAreRefused) {
  WriteBytes(Work / "src" / "Game.tmp", std::string(5000, 'x'));
  ASSERT_TRUE(ZipFile(P("src\\Game.tmp"), P("Game.trn"), ZipPassword, false));
  // One byte below the content's 5000, so the member is refused. With the limit at exactly 5000 it
  // passes: the limit itself is still allowed.
  ZipExtractLimit = 4999;
  EXPECT_FALSE(ExtractFromZip(P("Game.trn"), ZipPassword));
  // The folder src remains although its file was moved into the archive.
  EXPECT_EQ(Entries(Work), (std::vector<std::string>{"Game.trn", "src"}));
  ZipExtractLimit = 5000;
  EXPECT_TRUE(ExtractFromZip(P("Game.trn"), ZipPassword));
}

TEST_F(ZipTest, StaleTmpFilesBesideTheArchive) {
  WriteBytes(Work / "src" / "Game.tmp", GameText);
  ASSERT_TRUE(ZipFile(P("src\\Game.tmp"), P("Game.trn"), ZipPassword, true));

  // Another ".tmp" beside: the member comes out, but two candidates remain; none is renamed.
  WriteBytes(Work / "Old.tmp", "stale");
  // Answers False although the member was written: with Old.tmp and Game.tmp present, the result
  // can't be told from the leftover.
  EXPECT_FALSE(ExtractFromZip(P("Game.trn"), ZipPassword));
  EXPECT_EQ(ReportsWith("None or more than one extracted file"), 1);
  EXPECT_EQ(ReadBytes(Work / "Old.tmp"), "stale");
  EXPECT_EQ(ReadBytes(Work / "Game.tmp"), GameText);

  // A stale file of the member's own name is not overwritten.
  fs::remove(Work / "Old.tmp");
  WriteBytes(Work / "Game.tmp", "stale");
  EXPECT_FALSE(ExtractFromZip(P("Game.trn"), ZipPassword));
  EXPECT_EQ(ReadBytes(Work / "Game.tmp"), "stale");
  EXPECT_EQ(ReportsWith("Unable to extract Game.tmp"), 1);

  // Nor is one whose name differs only by case.
  fs::remove(Work / "Game.tmp");
  WriteBytes(Work / "GAME.TMP", "stale");
  EXPECT_FALSE(ExtractFromZip(P("Game.trn"), ZipPassword));
  EXPECT_EQ(ReadBytes(Work / "GAME.TMP"), "stale");
  // The listing would show a second file if the extraction had created Game.tmp beside GAME.TMP on
  // a file system that tells case apart.
  EXPECT_EQ(Entries(Work), (std::vector<std::string>{"GAME.TMP", "Game.trn", "src"}));
}

TEST_F(ZipTest, ExtractDoesNotFollowALinkInTheArchivesFolder) {
  WriteBytes(Work / "src" / "Game.tmp", GameText);
  ASSERT_TRUE(ZipFile(P("src\\Game.tmp"), P("Game.trn"), "", true));
  // The link's target doesn't exist. Writing through the link would create it in the folder above,
  // which is what the last check looks for.
  fs::create_symlink(Dir / "outside.txt", Work / "Game.tmp");
  EXPECT_FALSE(ExtractFromZip(P("Game.trn"), ""));
  EXPECT_FALSE(fs::exists(Dir / "outside.txt"));
}

TEST_F(ZipTest, ZipFilesWithFoldersKeepsThemRelativeToTheArchive) {
  WriteBytes(Work / "MXB" / "Logs" / "!Main log.txt", "log");
  WriteBytes(Work / "MXB" / "Logs" / "!AILog.txt", "ai");
  // Lies one level below the searched folder and must not appear in the archive: a pattern covers
  // its own folder only.
  WriteBytes(Work / "MXB" / "Logs" / "sub" / "deep.txt", "not searched");
  WriteBytes(Work / "MXB" / "Settings" / "General.opt", "Language = 1\r\n");
  WriteBytes(Work / "MXB" / "Settings" / "Notes.txt", "not an option file");
  WriteBytes(Dir / "elsewhere" / "x.hst", "outside the root");
  TStringList Files;
  Files.Add("MXB\\Logs\\*.*");
  Files.Add(P("MXB\\Settings\\*.opt"));  // absolute, inside the root
  Files.Add("MXB\\Scripts\\*.*");        // nothing there
  Files.Add(Plat::FromNative((Dir / "elsewhere").string()) + "\\*.hst");
  ASSERT_TRUE(ZipFiles(Files, P("QorCrashInfo.zip"), "ignored with folders", true));
  std::vector<std::string> Names;
  for (const Plat::TZipMember& M : MembersOf(Work / "QorCrashInfo.zip")) {
    Names.push_back(M.Name);
    EXPECT_FALSE(M.Encrypted) << M.Name;
  }
  // A file outside the archive's folder is stored under its full path without the leading slash,
  // so /x/elsewhere/x.hst would become x/elsewhere/x.hst.
  std::string Outside = (Dir / "elsewhere" / "x.hst").string().substr(1);
  // Members follow the order of the list, and the two logs found by one pattern come in name
  // order. The pattern that matches nothing is passed over without failing the call.
  EXPECT_EQ(Names, (std::vector<std::string>{"MXB/Logs/!AILog.txt", "MXB/Logs/!Main log.txt",
                                             "MXB/Settings/General.opt", Outside}));
  EXPECT_TRUE(fs::exists(Work / "MXB" / "Logs" / "!Main log.txt"));  // nothing moved

  TStringList None;
  None.Add("MXB\\Nothing\\*.*");
  // When no pattern in the list finds a file, the answer is False.
  EXPECT_FALSE(ZipFiles(None, P("Empty.zip"), "", true));
}

TEST_F(ZipTest, ZipFilesWithoutFoldersMovesAndEncrypts) {
  WriteBytes(Work / "a" / "One.tmp", "1");
  WriteBytes(Work / "b" / "Two.tmp", "2");
  TStringList Files;
  Files.Add(P("a\\*.tmp"));
  Files.Add(P("b\\Two.tmp"));
  // The list mixes a pattern with a plain name from another folder. Both sources are moved, and
  // the password applies because no folders are kept.
  ASSERT_TRUE(ZipFiles(Files, P("Both.zip"), "pw", false));
  std::vector<Plat::TZipMember> M = MembersOf(Work / "Both.zip");
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0].Name, "One.tmp");
  EXPECT_EQ(M[1].Name, "Two.tmp");
  EXPECT_TRUE(M[0].Encrypted && M[1].Encrypted);
  EXPECT_FALSE(fs::exists(Work / "a" / "One.tmp"));
  EXPECT_FALSE(fs::exists(Work / "b" / "Two.tmp"));
}

TEST_F(ZipTest, ArchiveTypeByTheFirstBytes) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    int32_t Type;
  };
  // The sum of the first four bytes decides for zip: P, K, 3, 4 give 80 + 75 + 7 = 162, and Q, J,
  // 3, 4 give 81 + 74 + 7 = 162. The ACE samples begin with zero bytes, so their lengths are
  // given; otherwise the strings would end at once.
  const TCase Cases[] = {
      {"zip", std::string("PK\x03\x04rest", 8), atZip},
      {"same sum", std::string("QJ\x03\x04", 4), atZip},  // only the sum counts
      {"rar", "Rar!\x1a\x07\x00", atRar},
      {"ace", std::string("\0\0\0\0\0\0\0**ACE**\0", 15), atAce},
      {"ace too short", std::string("\0\0\0\0\0\0\0**ACE*", 13), atOther},
      {"text", "Turn=3\r\nDay=1\r\n", atOther},
      {"three bytes", "PK\x03", atOther},
      {"empty", "", atOther},
  };
  for (const TCase& C : Cases) {
    WriteBytes(Work / C.Name, C.Bytes);
    EXPECT_EQ(GetArchiveType(P(C.Name)), C.Type) << C.Name;
  }
  EXPECT_EQ(GetArchiveType(P("missing")), atMissing);
  fs::create_directories(Work / "folder");
  // A folder is answered like a file that isn't there.
  EXPECT_EQ(GetArchiveType(P("folder")), atMissing);
  // Encryption doesn't hide the type, since only the leading bytes are looked at, and the ".trn"
  // ending plays no part.
  EXPECT_EQ(GetArchiveType(Plat::FromNative((Fixtures / "infozip_encrypted.trn").string())), atZip);
}

}  // namespace
