// The zip layer: what is added and what is skipped, archives that cannot be written, and a
// member that must not land on a file that is already there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/UFileSystem.h"
#include "platform/UZipArchive.h"

namespace {

namespace fs = std::filesystem;

class ZipArchiveTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string T = (fs::temp_directory_path() / "qor_ziparchive_XXXXXX").string();
    ASSERT_NE(::mkdtemp(T.data()), nullptr);
    Dir = T;
  }
  void TearDown() override {
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
  std::string P(const std::string& Name) const { return Plat::FromNative((Dir / Name).string()); }
  void Write(const std::string& Name, const std::string& Bytes) const {
    fs::create_directories((Dir / Name).parent_path());
    std::ofstream(Dir / Name, std::ios::binary) << Bytes;
  }
  std::string Read(const std::string& Name) const {
    std::ifstream F(Dir / Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
  }

  fs::path Dir;
};

TEST_F(ZipArchiveTest, AddsReadableFilesOnceAndLetsTheFilterRewriteOrLeaveOut) {
  Write("a.txt", "alpha");
  Write("b.txt", "beta");
  Write("secret.txt", "hidden");
  fs::create_directories(Dir / "folder");
  std::vector<Plat::TZipSource> Files = {
      {P("a.txt"), "a.txt"},        {P("missing.txt"), "missing.txt"}, {P("folder"), "folder"},
      {P("b.txt"), "a.txt"},        // same member name: the first wins
      {P("secret.txt"), "secret.txt"}, {P("b.txt"), "dir/b.txt"},
  };
  auto Filter = [](const std::string& Name, std::string& Content) {
    if (Name == "secret.txt") return false;
    if (Name == "dir/b.txt") Content = "BETA";
    return true;
  };
  std::string Error;
  std::vector<size_t> Added;
  EXPECT_EQ(Plat::ZipAddFiles(P("out.zip"), Files, "pw", Filter, Error, &Added), 2);
  EXPECT_EQ(Added, (std::vector<size_t>{0, 5}));

  Plat::TZipReader R;
  ASSERT_TRUE(R.Open(P("out.zip"), Error)) << Error;
  ASSERT_EQ(R.Members().size(), 2u);
  EXPECT_EQ(R.Members()[0].Name, "a.txt");
  EXPECT_EQ(R.Members()[1].Name, "dir/b.txt");
  EXPECT_TRUE(R.Members()[1].Encrypted);
  ASSERT_TRUE(R.ExtractTo(0, "pw", P("a.out"), 100, Error)) << Error;
  ASSERT_TRUE(R.ExtractTo(1, "pw", P("b.out"), 100, Error)) << Error;
  EXPECT_EQ(Read("a.out"), "alpha");
  EXPECT_EQ(Read("b.out"), "BETA");
}

TEST_F(ZipArchiveTest, ArchivesThatCannotBeWrittenAddNothing) {
  Write("a.txt", "alpha");
  std::string Error;
  EXPECT_EQ(Plat::ZipAddFiles(P("no/such/folder/out.zip"), {{P("a.txt"), "a.txt"}}, "", nullptr, Error), 0);
  EXPECT_FALSE(Error.empty());
  // A file that is no archive is left as it was.
  Write("notes.zip", "just text");
  EXPECT_EQ(Plat::ZipAddFiles(P("notes.zip"), {{P("a.txt"), "a.txt"}}, "", nullptr, Error), 0);
  EXPECT_EQ(Read("notes.zip"), "just text");
}

TEST_F(ZipArchiveTest, ExtractToNeverReplacesAFileAndLeavesNothingOnFailure) {
  Write("a.txt", std::string(1000, 'a'));
  std::string Error;
  ASSERT_EQ(Plat::ZipAddFiles(P("out.zip"), {{P("a.txt"), "a.txt"}}, "pw", nullptr, Error), 1);
  Plat::TZipReader R;
  ASSERT_TRUE(R.Open(P("out.zip"), Error));
  Write("taken.txt", "mine");
  EXPECT_FALSE(R.ExtractTo(0, "pw", P("taken.txt"), 5000, Error));
  EXPECT_EQ(Read("taken.txt"), "mine");
  EXPECT_FALSE(R.ExtractTo(0, "wrong", P("x.txt"), 5000, Error));
  EXPECT_FALSE(fs::exists(Dir / "x.txt"));
  EXPECT_FALSE(R.ExtractTo(0, "pw", P("y.txt"), 999, Error));
  EXPECT_FALSE(fs::exists(Dir / "y.txt"));
  EXPECT_FALSE(R.ExtractTo(1, "pw", P("z.txt"), 5000, Error));
  EXPECT_TRUE(R.ExtractTo(0, "pw", P("ok.txt"), 1000, Error)) << Error;
}

TEST_F(ZipArchiveTest, ReadFileHead) {
  Write("short", "PK");
  std::string Head;
  ASSERT_TRUE(Plat::ReadFileHead(P("short"), 14, Head));
  EXPECT_EQ(Head, "PK");
  EXPECT_FALSE(Plat::ReadFileHead(P("missing"), 14, Head));
  // A pipe is no file: answered at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo((Dir / "pipe").c_str(), 0600), 0);
  auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Plat::ReadFileHead(P("pipe"), 14, Head));
  Plat::TZipReader R;
  std::string Error;
  EXPECT_FALSE(R.Open(P("pipe"), Error));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
}

}  // namespace

namespace {

// A member's check byte of the password header comes from its modification time: the time
// written for the member and the time the encryption took must be one, or the member cannot
// be read back with the right password. A file written an hour (or a few minutes) before it is
// zipped shows a difference the moment of zipping would otherwise hide.
TEST_F(ZipArchiveTest, AnEncryptedMemberOfAnOlderFileReadsBackWithItsPassword) {
  for (const int Age : {0, 9 * 60, 3600, 86400 * 40}) {
    SCOPED_TRACE(Age);
    const std::string Name = "old" + std::to_string(Age) + ".txt";
    Write(Name, "the bytes of a saved game");
    const auto Then = fs::last_write_time(Dir / Name) - std::chrono::seconds(Age);
    fs::last_write_time(Dir / Name, Then);
    const std::string Zip = "old" + std::to_string(Age) + ".zip";
    std::string Why;
    ASSERT_EQ(Plat::ZipAddFiles(P(Zip), {{P(Name), Name}}, "pass word", nullptr, Why), 1) << Why;
    Plat::TZipReader R;
    ASSERT_TRUE(R.Open(P(Zip), Why)) << Why;
    ASSERT_EQ(R.Members().size(), 1u);
    ASSERT_TRUE(R.ExtractTo(0, "pass word", P(Name + ".back"), 1 << 20, Why)) << Why;
    EXPECT_EQ(Read(Name + ".back"), "the bytes of a saved game");
  }
}

}  // namespace
