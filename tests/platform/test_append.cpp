// Appending to files whose descriptors stay open between lines: whatever happens to the name
// between two appends, the files come out as an append that opens the file every time leaves
// them, and nothing is written through a link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/UFileSystem.h"

namespace {

namespace fs = std::filesystem;

std::string ProgName(const fs::path& P) { return Plat::FromNative(P.string()); }

std::string Content(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

void PutText(const fs::path& P, const std::string& Text) { std::ofstream(P, std::ios::binary) << Text; }

// Every entry below Root by its relative name: a file's bytes, a link's target, "<folder>".
std::map<std::string, std::string> Snapshot(const fs::path& Root) {
  std::map<std::string, std::string> R;
  for (auto It = fs::recursive_directory_iterator(Root); It != fs::recursive_directory_iterator(); ++It) {
    const std::string Name = It->path().lexically_relative(Root).string();
    if (It->is_symlink())
      R[Name] = "-> " + fs::read_symlink(It->path()).filename().string();
    else if (It->is_directory())
      R[Name] = "<folder>";
    else
      R[Name] = Content(It->path());
  }
  return R;
}

// Descriptors of this process open on files below Folder (deleted ones included).
int OpenBelow(const fs::path& Folder) {
  int N = 0;
  std::error_code Ec;
  for (const fs::directory_entry& E : fs::directory_iterator("/proc/self/fd", Ec)) {
    const std::string Target = fs::read_symlink(E.path(), Ec).string();
    if (!Ec && Target.rfind(Folder.string() + "/", 0) == 0) ++N;
  }
  return N;
}

class AppendTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string T = (fs::temp_directory_path() / "qor_append_XXXXXX").string();
    ASSERT_NE(::mkdtemp(T.data()), nullptr);
    Root = T;
    Plat::CloseAppendFiles();
  }
  void TearDown() override {
    Plat::CloseAppendFiles();
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
  fs::path Root;
};

// What happens to the log between the first and the following appends. Each runs in a
// folder "Run" holding "Logs/log.txt" (the name the appends use, given in LogName's case)
// beside a folder "Outside" with a file "secret.txt".
struct TScenario {
  const char* Name;
  const char* LogName;  // below Logs
  std::function<void(const fs::path& Run)> Meanwhile;
};

const TScenario Scenarios[] = {
    {"nothing happens", "log.txt", [](const fs::path&) {}},
    {"deleted", "log.txt", [](const fs::path& R) { fs::remove(R / "Logs" / "log.txt"); }},
    {"renamed away", "log.txt",
     [](const fs::path& R) { fs::rename(R / "Logs" / "log.txt", R / "Logs" / "log.old"); }},
    {"replaced by another file", "log.txt",
     [](const fs::path& R) {
       PutText(R / "Logs" / "new.txt", "other\n");
       fs::rename(R / "Logs" / "new.txt", R / "Logs" / "log.txt");
     }},
    {"replaced by a link to a file outside", "log.txt",
     [](const fs::path& R) {
       fs::rename(R / "Logs" / "log.txt", R / "Logs" / "log.old");
       fs::create_symlink(R / "Outside" / "secret.txt", R / "Logs" / "log.txt");
     }},
    {"replaced by a dangling link", "log.txt",
     [](const fs::path& R) {
       fs::remove(R / "Logs" / "log.txt");
       fs::create_symlink(R / "Outside" / "none.txt", R / "Logs" / "log.txt");
     }},
    {"replaced by a folder", "log.txt",
     [](const fs::path& R) {
       fs::remove(R / "Logs" / "log.txt");
       fs::create_directory(R / "Logs" / "log.txt");
     }},
    {"folder removed", "log.txt", [](const fs::path& R) { fs::remove_all(R / "Logs"); }},
    {"folder renamed and made again", "log.txt",
     [](const fs::path& R) {
       fs::rename(R / "Logs", R / "Logs.old");
       fs::create_directory(R / "Logs");
     }},
    {"folder replaced by a link to a folder outside", "log.txt",
     [](const fs::path& R) {
       fs::rename(R / "Logs", R / "Logs.old");
       fs::create_symlink(R / "Outside", R / "Logs");
     }},
    // A name found without regard to case: the exact name, once it exists, wins.
    {"name of another case: exact name appears", "LOG.txt",
     [](const fs::path& R) { PutText(R / "Logs" / "LOG.txt", "exact\n"); }},
    {"name of another case: file renamed to another case", "LOG.txt",
     [](const fs::path& R) { fs::rename(R / "Logs" / "log.txt", R / "Logs" / "Log.txt"); }},
};

TEST_F(AppendTest, KeptDescriptorsWriteWhatAFreshOpenWould) {
  for (const TScenario& S : Scenarios) {
    SCOPED_TRACE(S.Name);
    // Fresh: every descriptor closed before each append, the way of a writer that keeps none.
    std::map<std::string, std::string> Files[2];
    std::vector<bool> Results[2];
    for (int Kept = 0; Kept < 2; ++Kept) {
      const fs::path Run = Root / (std::string(Kept ? "kept" : "fresh") + std::to_string(&S - Scenarios));
      fs::create_directories(Run / "Logs");
      fs::create_directories(Run / "Outside");
      PutText(Run / "Outside" / "secret.txt", "secret\n");
      PutText(Run / "Logs" / "log.txt", "");
      const std::string Name = ProgName(Run / "Logs" / S.LogName);
      for (int Line = 1; Line <= 4; ++Line) {
        if (Line == 3) S.Meanwhile(Run);
        if (!Kept) Plat::CloseAppendFiles();
        Results[Kept].push_back(Plat::AppendFile(Name, "line " + std::to_string(Line) + "\r\n"));
      }
      Files[Kept] = Snapshot(Run);
      EXPECT_EQ(Content(Run / "Outside" / "secret.txt"), "secret\n");
    }
    EXPECT_EQ(Results[1], Results[0]);
    EXPECT_EQ(Files[1], Files[0]);
  }
}

TEST_F(AppendTest, ChangesThroughThisLayerLetTheDescriptorGo) {
  const fs::path Logs = Root / "Logs";
  fs::create_directories(Logs / "Sub");
  const std::string Log = ProgName(Logs / "log.txt");
  struct TCase {
    const char* Name;
    std::function<bool()> Change;
  };
  const TCase Cases[] = {
      {"deleted", [&] { return Plat::DeleteFile(Log); }},
      {"moved", [&] { return Plat::MovePath(Log, ProgName(Logs / "moved.txt")); }},
      {"replaced", [&] { return Plat::WriteFileReplacing(Log, "new"); }},
      {"written anew", [&] { return Plat::WriteNewFile(Log, "new"); }},
      {"copied over", [&] { return Plat::CopyFile(ProgName(Logs / "Sub" / "src.txt"), Log, true); }},
      {"folder emptied", [&] { return Plat::DeleteFilesBelow(ProgName(Logs)); }},
      {"closed by name", [&] {
         Plat::CloseAppendFile(Log);
         return true;
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    PutText(Logs / "Sub" / "src.txt", "src");
    ASSERT_TRUE(Plat::AppendFile(Log, "a\r\n"));
    ASSERT_TRUE(Plat::AppendFile(ProgName(Logs / "Sub" / "other.txt"), "b\r\n"));
    EXPECT_EQ(OpenBelow(Logs), 2);
    EXPECT_TRUE(C.Change());
    EXPECT_EQ(OpenBelow(Logs), std::string(C.Name) == "folder emptied" ? 0 : 1);
    Plat::CloseAppendFiles();
    EXPECT_EQ(OpenBelow(Logs), 0);
    std::error_code Ec;
    fs::remove(Logs / "log.txt", Ec);
    fs::remove(Logs / "moved.txt", Ec);
  }
}

TEST_F(AppendTest, FewDescriptorsStayOpenAndLinesKeepTheirOrder) {
  // Lines to many files in turn: each file gets its own lines in order, however often its
  // descriptor was let go for another file's.
  std::map<int, std::string> Expected;
  for (int Line = 0; Line < 200; ++Line) {
    const int File = (Line * 7) % 20;
    const std::string Text = std::to_string(Line) + "\r\n";
    ASSERT_TRUE(Plat::AppendFile(ProgName(Root / ("f" + std::to_string(File) + ".txt")), Text));
    Expected[File] += Text;
    EXPECT_LE(OpenBelow(Root), 8);
  }
  for (const auto& [File, Text] : Expected) EXPECT_EQ(Content(Root / ("f" + std::to_string(File) + ".txt")), Text);
}

}  // namespace
