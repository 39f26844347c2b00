// The files of item runs kept between runs: an event file is read again whenever it changed,
// whatever the change, and a report written again whenever what stands at its name is not what
// the run writes, never through a link or another name of the file.
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/scripting/script_fixture.h"

namespace {

namespace fs = std::filesystem;
using scripttest::TScriptTest;

class ScriptFiles : public TScriptTest {
protected:
  // The event Ask, its second line an unknown keyword that the report names.
  static std::string Event(const std::string& Word) {
    return "StartEvent = Ask|1|0|NULL|NULL|NULL|NULL\r\nNote_" + Word + " = x\r\nEndEvent\r\n";
  }
  // The second line the item's run loaded; '' when it loaded nothing.
  std::string Run(const std::string& Report = "Item") {
    E->Script.Clear();
    E->TriggerEvent("Items", "Ask", {}, {}, Report);
    return E->Script.Count() > 1 ? E->Script[1] : std::string();
  }
  // Past the file system's clock tick: a change made now gets other times.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }
  TScriptEngine* E = nullptr;
};

TEST_F(ScriptFiles, AnEventFileIsReadAgainAfterEveryChange) {
  E = &EmptyWorld();
  Write("Events/Items.sct", Event("aaaa"));
  EXPECT_EQ(Run(), "Note_aaaa = x");
  // The same size, written again at once (within the clock's tick) and after it.
  Write("Events/Items.sct", Event("bbbb"));
  EXPECT_EQ(Run(), "Note_bbbb = x");
  Settle();
  EXPECT_EQ(Run(), "Note_bbbb = x");
  EXPECT_EQ(Run(), "Note_bbbb = x");
  Write("Events/Items.sct", Event("cccc"));
  EXPECT_EQ(Run(), "Note_cccc = x");
  Settle();
  EXPECT_EQ(Run(), "Note_cccc = x");
  // Replaced by a file of the same name in other letters.
  fs::remove(Dir / "Events" / "Items.sct");
  Write("Events/ITEMS.sct", Event("dddd"));
  EXPECT_EQ(Run(), "Note_dddd = x");
  Settle();
  EXPECT_EQ(Run(), "Note_dddd = x");
  // Replaced by a link leading out of the folder: refused; removed: not found.
  Write("Outside.sct", Event("eeee"));
  fs::remove(Dir / "Events" / "ITEMS.sct");
  fs::create_symlink(Dir / "Outside.sct", Dir / "Events" / "Items.sct");
  ClearLog();
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(LogLineHas({"TScriptEngine.TriggerEvent", "Event file outside the Events folder refused:", "Items"}))
      << AllLog();
  fs::remove(Dir / "Events" / "Items.sct");
  ClearLog();
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(LogLineHas({"TScriptEngine.TriggerEvent", "Cannot find event file:", "Items"})) << AllLog();
}

// A scope of script files looks at a file on disk once: what it found there stands until the
// outermost scope closes (the scope's contract), whatever happens to the file meanwhile; what it
// did not find is looked for on every run.
TEST_F(ScriptFiles, AScopeLooksAtAnEventFileOnceAndItsEndLooksAgain) {
  E = &EmptyWorld();
  Write("Events/Items.sct", Event("aaaa"));
  Settle();
  EXPECT_EQ(Run(), "Note_aaaa = x");
  {
    TScriptFilesScope Phase;
    EXPECT_EQ(Run(), "Note_aaaa = x");
    Write("Events/Items.sct", Event("bbbb"));
    EXPECT_EQ(Run(), "Note_aaaa = x");
    {
      TScriptFilesScope Listing;
      EXPECT_EQ(Run(), "Note_aaaa = x");
    }
    // The inner scope's end is not the phase's.
    EXPECT_EQ(Run(), "Note_aaaa = x");
  }
  EXPECT_EQ(Run(), "Note_bbbb = x");
  // Checked at the first run of each scope: a change made before it is seen.
  Settle();
  {
    TScriptFilesScope Phase;
    Write("Events/Items.sct", Event("cccc"));
    EXPECT_EQ(Run(), "Note_cccc = x");
    // Changed again within the clock's tick of the reading, to the same size: too fresh to be
    // told by its stamp once the scope has closed.
    Write("Events/Items.sct", Event("dddd"));
    EXPECT_EQ(Run(), "Note_cccc = x");
  }
  EXPECT_EQ(Run(), "Note_dddd = x");
  {
    TScriptFilesScope Phase;
    EXPECT_EQ(Run(), "Note_dddd = x");
    fs::remove(Dir / "Events" / "Items.sct");
    EXPECT_EQ(Run(), "Note_dddd = x");
  }
  // Removed before the first run of a scope: not found on every run, as outside a scope.
  {
    TScriptFilesScope Phase;
    for (int I = 0; I < 2; ++I) {
      ClearLog();
      EXPECT_EQ(Run(), "");
      EXPECT_TRUE(LogLineHas({"TScriptEngine.TriggerEvent", "Cannot find event file:", "Items"})) << AllLog();
    }
    Write("Events/Items.sct", Event("eeee"));
    EXPECT_EQ(Run(), "Note_eeee = x");
  }
  EXPECT_EQ(TScriptFilesScope::Current(), 0u);
  Write("Events/Items.sct", Event("ffff"));
  EXPECT_EQ(Run(), "Note_ffff = x");
}

TEST_F(ScriptFiles, AReportIsWrittenAgainWhenItsFileIsNotTheRunsOwn) {
  E = &EmptyWorld();
  Write("Events/Items.sct", Event("aaaa"));
  const fs::path Report = Dir / "Reports" / "Item.txt";
  ASSERT_EQ(Run(), "Note_aaaa = x");
  const std::string Bytes = ReportFile("Item.txt");
  ASSERT_NE(Bytes.find("Unknown keyword at line 1 Note_aaaa"), std::string::npos) << Bytes;
  // Changed beside the program at once, to the same size; after the tick; removed.
  const std::string Other(Bytes.size(), 'x');
  qortest::WriteBytes(Report, Other);
  Run();
  EXPECT_EQ(ReportFile("Item.txt"), Bytes);
  Settle();
  Run();
  qortest::WriteBytes(Report, Other);
  Run();
  EXPECT_EQ(ReportFile("Item.txt"), Bytes);
  fs::remove(Report);
  Run();
  EXPECT_EQ(ReportFile("Item.txt"), Bytes);
  // A link in its place is removed, never written through; so is another name of the file:
  // what lies outside keeps its bytes.
  Write("Outside.txt", "outside");
  fs::remove(Report);
  fs::create_symlink(Dir / "Outside.txt", Report);
  Run();
  EXPECT_FALSE(fs::is_symlink(Report));
  EXPECT_EQ(ReportFile("Item.txt"), Bytes);
  EXPECT_EQ(Read("Outside.txt"), "outside");
  Write("Events/Items.sct", Event("bbbb"));
  Run();
  fs::create_hard_link(Report, Dir / "Twin.txt");
  const std::string Twin = Read("Twin.txt");
  Write("Events/Items.sct", Event("cccc"));
  Run();
  EXPECT_NE(ReportFile("Item.txt").find("Note_cccc"), std::string::npos);
  EXPECT_EQ(Read("Twin.txt"), Twin);
  // The dumps of every run follow the run's script.
  EXPECT_NE(ReportFile("ScriptPreParse.txt").find("000001 Note_cccc = x"), std::string::npos);
  Write("Events/Items.sct", Event("dddd"));
  Run();
  EXPECT_NE(ReportFile("ScriptPreParse.txt").find("000001 Note_dddd = x"), std::string::npos);
  EXPECT_NE(ReportFile("ScriptPostParse.txt").find("000001 Note_dddd = x"), std::string::npos);
}

}  // namespace
