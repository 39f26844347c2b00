// Helpers of the zip, message-dialog, crash-report and reporting-policy tests: running a tool without a shell, a dialog answerer that keeps every
// request, and the shared test base with that answerer installed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/UDialogs.h"
#include "platform/UFileSystem.h"
#include "tests/support/TestEnv.h"

extern char** environ;

namespace ZipTestUtil {

namespace fs = std::filesystem;

using qortest::ReadBytes;
using qortest::WriteBytes;

// Names of the entries of a folder, sorted.
inline std::vector<std::string> Entries(const fs::path& Folder) {
  std::vector<std::string> R;
  std::error_code Ec;
  for (const fs::directory_entry& E : fs::directory_iterator(Folder, Ec)) R.push_back(E.path().filename().string());
  std::sort(R.begin(), R.end());
  return R;
}

// Runs a program found on the PATH with these arguments (no shell), its output discarded;
// answers its exit code, -1 when it could not run.
inline int RunTool(const std::vector<std::string>& Args) {
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  int Rc = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) return -1;
  int Status = 0;
  if (::waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status)) return -1;
  return WEXITSTATUS(Status);
}

inline bool HaveTool(const std::string& Name) { return RunTool({Name, "-v"}) == 0 || RunTool({Name, "-h"}) == 0; }

// Answers from a script, then a fixed answer; keeps every request.
class TRecordingAnswerer : public Plat::TDialogAnswerer {
public:
  explicit TRecordingAnswerer(int32_t Otherwise) : FOtherwise(Otherwise) {}
  void Push(int32_t Answer) { FScript.push_back(Answer); }
  int32_t Answer(const Plat::TDialogRequest& Request) override {
    Requests.push_back(Request);
    if (FScript.empty()) return FOtherwise;
    int32_t A = FScript.front();
    FScript.pop_front();
    return A;
  }
  std::vector<Plat::TDialogRequest> Requests;

private:
  int32_t FOtherwise;
  std::deque<int32_t> FScript;
};

// Installs the answerer for the life of the object.
class TAnswererScope {
public:
  explicit TAnswererScope(Plat::TDialogAnswerer* A) : FOld(Plat::DialogAnswerer()) { Plat::SetDialogAnswerer(A); }
  ~TAnswererScope() { Plat::SetDialogAnswerer(FOld); }

private:
  Plat::TDialogAnswerer* FOld;
};

// The shared test base with a recording answerer in place of the user: scripted answers,
// then Otherwise.
class TAnsweredTest : public qortest::TQorTest {
protected:
  explicit TAnsweredTest(int32_t Otherwise) : Answers(Otherwise) {}
  void SetUp() override {
    qortest::TQorTest::SetUp();
    FOld = Plat::DialogAnswerer();
    Plat::SetDialogAnswerer(&Answers);
  }
  void TearDown() override {
    Plat::SetDialogAnswerer(FOld);
    qortest::TQorTest::TearDown();
  }
  // The test's folder in the program's form, with a trailing "\".
  std::string Prog() const { return Plat::FromNative(Dir.string()) + "\\"; }

  TRecordingAnswerer Answers;

private:
  Plat::TDialogAnswerer* FOld = nullptr;
};

}  // namespace ZipTestUtil
