// Folders of the executable and of the user, system queries, clocks and message boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/UDialogs.h"
#include "platform/UFileSystem.h"
#include "platform/USystem.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class TEnvVar {
public:
  // A null Value unsets the variable. The old value is copied because the pointer from getenv may
  // not survive the change made below.
  TEnvVar(const char* Name, const char* Value) : FName(Name) {
    const char* Old = std::getenv(Name);
    FHad = Old != nullptr;
    if (FHad) FOld = Old;
    if (Value)
      setenv(Name, Value, 1);
    else
      unsetenv(Name);
  }
  // Objects in one scope are undone in reverse order, so two on the same variable unwind
  // correctly: the later one restores the value the earlier one set.
  ~TEnvVar() {
    if (FHad)
      setenv(FName.c_str(), FOld.c_str(), 1);
    else
      unsetenv(FName.c_str());
  }

private:
  std::string FName, FOld;
  // Tells a variable that was unset from one set to an empty text, so the former is unset again.
  bool FHad = false;
};

TEST(PlatformSystem, ExecutableFolder) {
  std::string Real = Plat::ExecutableFolder();
  EXPECT_TRUE(Plat::FolderExists(Real));
  EXPECT_NE(Real.back(), '\\');
  EXPECT_EQ(Plat::ToNative(Real), fs::canonical("/proc/self/exe").parent_path().string());
  // The trailing backslash is dropped, and the set folder replaces the real one until an empty
  // text brings that back.
  Plat::SetExecutableFolder("\\opt\\game\\bin\\");
  EXPECT_EQ(Plat::ExecutableFolder(), "\\opt\\game\\bin");
  Plat::SetExecutableFolder("");
  EXPECT_EQ(Plat::ExecutableFolder(), Real);
}

TEST(PlatformSystem, DocumentsFolder) {
  std::string T = (fs::temp_directory_path() / "qor_docs_XXXXXX").string();
  // Replaces the X's in T itself, so T holds the real folder name afterwards.
  ASSERT_NE(::mkdtemp(T.data()), nullptr);
  const fs::path Home = T;
  {
    // Walks up the order of precedence: Documents under HOME as the fallback, then the entry in
    // user-dirs.dirs with $HOME expanded, then the environment variable, and finally the folder
    // set by the program. Each step leaves the weaker sources in place, so the result shows which
    // one wins.
    TEnvVar H("HOME", Home.c_str()), D("XDG_DOCUMENTS_DIR", nullptr),
        C("XDG_CONFIG_HOME", (Home / "cfg").c_str());
    EXPECT_EQ(Plat::DocumentsFolder(), Plat::FromNative((Home / "Documents").string()));
    fs::create_directories(Home / "cfg");
    std::ofstream(Home / "cfg" / "user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(Plat::DocumentsFolder(), Plat::FromNative((Home / "Dokumente").string()));
    TEnvVar D2("XDG_DOCUMENTS_DIR", "/srv/docs/");
    EXPECT_EQ(Plat::DocumentsFolder(), "\\srv\\docs");
    Plat::SetDocumentsFolder("\\fake\\docs");
    EXPECT_EQ(Plat::DocumentsFolder(), "\\fake\\docs");
    // Clears the override, which belongs to the process and would otherwise reach later tests.
    Plat::SetDocumentsFolder("");
  }
  fs::remove_all(Home);
}

TEST(PlatformSystem, WhoWhereAndHowMuch) {
  EXPECT_FALSE(Plat::UserName().empty());
  EXPECT_FALSE(Plat::ComputerName().empty());
  EXPECT_GT(Plat::ProcessMemory(), 0);
  Plat::TMemoryStatus M;
  ASSERT_TRUE(Plat::MemoryStatus(M));
  EXPECT_GT(M.TotalPhys, 0u);
  EXPECT_LE(M.AvailPhys, M.TotalPhys);
  EXPECT_LE(M.AvailVirtual, M.TotalVirtual);
  EXPECT_FALSE(Plat::OsName().empty());
  EXPECT_FALSE(Plat::OsVersion().empty());
}

TEST(PlatformSystem, Clocks) {
  int64_t A = Plat::PerformanceCounter();
  Plat::SleepMs(2);
  int64_t B = Plat::PerformanceCounter();
  // Frequency is ticks per second, so a thousandth of it is one millisecond. The sleep of 2 ms
  // leaves room for rounding.
  EXPECT_GE(B - A, Plat::PerformanceFrequency() / 1000);
  uint32_t T = Plat::TickCount();
  Plat::SleepMs(5);
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFE to 3 gives 5. The
  // bound is 4 for a sleep of 5 because whole milliseconds can lose a fraction at either end.
  EXPECT_GE(static_cast<uint32_t>(Plat::TickCount() - T), 4u);

  Plat::SetTickSource([] { return 0xFFFFFFFFu; });
  Plat::SetCounterSource([] { return int64_t(42); });
  EXPECT_EQ(Plat::TickCount(), 0xFFFFFFFFu);
  EXPECT_EQ(Plat::PerformanceCounter(), 42);
  // An empty function puts the real clock back; the check against B shows the counter is running
  // from its own source again.
  Plat::SetTickSource({});
  Plat::SetCounterSource({});
  EXPECT_GE(Plat::PerformanceCounter(), B);
}

TEST(PlatformSystem, FastCounterKeepsThePerformanceCountersPace) {
  // The cheap counter's ticks are the performance counter's: over a sleep both advance alike
  // (a few parts in a thousand). Each cheap reading is bracketed by two of the performance
  // counter, so a thread descheduled between readings widens the bracket instead of failing.
  const int64_t Slack = Plat::PerformanceFrequency() / 5000;
  for (int Round = 0; Round < 3; ++Round) {
    const int64_t Pa = Plat::PerformanceCounter();
    const int64_t F0 = Plat::FastCounter();
    const int64_t Pb = Plat::PerformanceCounter();
    Plat::SleepMs(30);
    const int64_t Pc = Plat::PerformanceCounter();
    const int64_t F1 = Plat::FastCounter();
    const int64_t Pd = Plat::PerformanceCounter();
    // Inner runs between the two readings nearest the sleep and Outer between the outermost ones,
    // so F should lie between them. For an Outer of 30 ms, the upper bound is 30 + 0.15 + 0.2 =
    // 30.35 ms.
    const int64_t F = F1 - F0, Inner = Pc - Pb, Outer = Pd - Pa;
    EXPECT_GE(F, Plat::PerformanceFrequency() * 29 / 1000);
    EXPECT_LE(F, Outer + Outer / 200 + Slack);
    EXPECT_GE(F, Inner - Inner / 200 - Slack);
  }
  // Never backwards, on one thread.
  int64_t Last = Plat::FastCounter();
  for (int I = 0; I < 100000; ++I) {
    const int64_t Now = Plat::FastCounter();
    ASSERT_GE(Now, Last);
    Last = Now;
  }
  // A replaced counter is read as it is.
  Plat::SetCounterSource([] { return int64_t(42); });
  EXPECT_EQ(Plat::FastCounter(), 42);
  Plat::SetCounterSource({});
  EXPECT_GT(Plat::FastCounter(), 42);
}

// ---- Message boxes ------------------------------------------------------------------------

#if defined(__GLIBC__)
// A phase's big blocks come from the heap, and their room stays with the process once they
// are freed, for the next phase to take without faulting its pages in again.
TEST(PlatformSystem, KeepFreedHeapKeepsBigBlocksRoom) {
  if (!Plat::KeepFreedHeap()) GTEST_SKIP() << "the allocator is not the system's";
  constexpr size_t Big = size_t(8) << 20;
  const struct mallinfo2 Before = mallinfo2();
  // The volatile pointer keeps the compiler from dropping the allocation and its matching free as
  // unused.
  char* volatile P = static_cast<char*>(std::malloc(Big));
  ASSERT_NE(P, nullptr);
  // Writes one byte per 4096 so that the pages are really taken, not merely reserved.
  for (size_t I = 0; I < Big; I += 4096) P[I] = 1;
  const struct mallinfo2 Held = mallinfo2();
  // hblks counts blocks mapped on their own and arena the bytes of the ordinary heap. An unchanged
  // hblks with an arena grown by at least 8 MiB shows that the block came from the heap.
  EXPECT_EQ(Held.hblks, Before.hblks) << "a block of 8 MiB was mapped apart";
  EXPECT_GE(Held.arena, Before.arena + Big);
  std::free(P);
  const struct mallinfo2 After = mallinfo2();
  EXPECT_EQ(After.arena, Held.arena) << "the freed room went back to the system";
  // fordblks is the free room inside the heap, which must now include the block just released.
  EXPECT_GE(After.fordblks, Big);
  EXPECT_TRUE(Plat::KeepFreedHeap()) << "a second call";
}
#endif

TEST(PlatformDialogs, DefaultAnswers) {
  using namespace Plat;
  // The answer goes to a button that is present: Yes before No, OK or No before Cancel, Abort
  // before Retry and Ignore. With Help alone, or no buttons, it falls back to Cancel.
  const std::pair<TMsgDlgButtons, int32_t> Cases[] = {
      {mbOK, mrOk},
      {mbYes | mbNo | mbCancel, mrYes},
      {mbYes | mbNo | mbIgnore, mrYes},
      {mbOK | mbCancel, mrOk},
      {mbNo | mbCancel, mrNo},
      {mbAbort | mbRetry | mbIgnore, mrAbort},
      {mbHelp, mrCancel},
      {0, mrCancel},
  };
  for (const auto& [Buttons, Answer] : Cases) EXPECT_EQ(DefaultAnswer(Buttons), Answer) << Buttons;
}

// Lives outside the tests because the sink is a plain function without a context argument; a test
// must clear it before use.
std::vector<std::pair<std::string, int32_t>> Sunk;
void Sink(const Plat::TDialogRequest& R, int32_t Answer) { Sunk.emplace_back(R.Caption + "|" + R.Text, Answer); }

TEST(PlatformDialogs, HeadlessBoxesGoToTheSinkWithTheirDefault) {
  Plat::TDialogAnswerer* Saved = Plat::DialogAnswerer();
  // With no answerer set, a box goes to the sink together with its default answer.
  Plat::SetDialogAnswerer(nullptr);
  Plat::SetHeadlessDialogSink(&Sink);
  Sunk.clear();
  EXPECT_EQ(Plat::ShowMessage("Hello"), Plat::mrOk);
  EXPECT_EQ(Plat::MessageDlg("Stop?", "Confirm", Plat::mtConfirmation, Plat::mbYes | Plat::mbNo), Plat::mrYes);
  // Both settings are put back before the checks, since a failing ASSERT leaves the test at once
  // and would skip the restoring.
  Plat::SetHeadlessDialogSink(nullptr);
  Plat::SetDialogAnswerer(Saved);
  ASSERT_EQ(Sunk.size(), 2u);
  EXPECT_EQ(Sunk[0], std::make_pair(std::string("|Hello"), Plat::mrOk));
  EXPECT_EQ(Sunk[1], std::make_pair(std::string("Confirm|Stop?"), Plat::mrYes));
}

TEST(PlatformDialogs, ScriptedAnswers) {
  Plat::TDialogAnswerer* Saved = Plat::DialogAnswerer();
  Plat::TScriptedAnswerer A;
  // Answers are used up in the order pushed. The third box finds none left and gets its default,
  // OK.
  A.Push(Plat::mrNo);
  A.Push(Plat::mrIgnore);
  Plat::SetDialogAnswerer(&A);
  EXPECT_EQ(Plat::MessageDlg("1", "", Plat::mtConfirmation, Plat::mbYes | Plat::mbNo), Plat::mrNo);
  EXPECT_EQ(Plat::MessageDlg("2", "", Plat::mtConfirmation, Plat::mbYes | Plat::mbIgnore), Plat::mrIgnore);
  EXPECT_EQ(Plat::MessageDlg("3", "", Plat::mtWarning, Plat::mbOK | Plat::mbCancel), Plat::mrOk);  // script used up
  // A is a local object, so the earlier answerer must be back in place before A is destroyed.
  Plat::SetDialogAnswerer(Saved);
  // Requests records the boxes answered by default as well as the scripted ones.
  ASSERT_EQ(A.Requests.size(), 3u);
  EXPECT_EQ(A.Requests[2].Text, "3");
  EXPECT_EQ(A.Requests[2].Type, Plat::mtWarning);
  EXPECT_EQ(A.Requests[2].DefaultAnswer, Plat::mrOk);
}

}  // namespace
