// The crash report: its subject and text, the archive of game files, option files (without
// their passwords), logs and script reports, one report per run, and the hand-over to the
// desktop's mail program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/UCrashReport.h"
#include "core/UGlobVar.h"
#include "core/ZuProcFiles.h"
#include "platform/UFileSystem.h"
#include "platform/UZipArchive.h"
#include "test_zip_util.h"

namespace {

using namespace ZipTestUtil;

// Keeps empty pieces, and the text after the last separator is a piece as well: "a|b|" gives "a",
// "b" and "". Text in which each part is terminated therefore yields one piece more than it has
// parts, which the callers drop or count in. Sep must not be empty, as find would then return Pos
// itself and the loop would not advance.
std::vector<std::string> SplitOn(const std::string& S, const std::string& Sep) {
  std::vector<std::string> R;
  size_t Pos = 0;
  for (;;) {
    size_t E = S.find(Sep, Pos);
    if (E == std::string::npos) {
      R.push_back(S.substr(Pos));
      return R;
    }
    R.push_back(S.substr(Pos, E - Pos));
    Pos = E + Sep.size();
  }
}

// Returns the names in the order of the archive's directory, so tests that compare the whole
// vector check the order too. A failed open is recorded with EXPECT because gtest's ASSERT macros
// can't be used in a function that returns a value.
std::vector<std::string> MemberNames(const std::string& Zip) {
  Plat::TZipReader R;
  std::string Error;
  EXPECT_TRUE(R.Open(Zip, Error)) << Error;
  std::vector<std::string> Names;
  for (const Plat::TZipMember& M : R.Members()) Names.push_back(M.Name);
  return Names;
}

// Finds the member by its exact name, unpacks it to Scratch and reads that file back. A name that
// is not there is recorded as a failure and gives an empty string, so the calling test goes on.
std::string MemberText(const std::string& Zip, const std::string& Name, const fs::path& Scratch) {
  Plat::TZipReader R;
  std::string Error;
  EXPECT_TRUE(R.Open(Zip, Error)) << Error;
  for (size_t I = 0; I < R.Members().size(); ++I)
    if (R.Members()[I].Name == Name) {
      // Clears what an earlier call left at this path, so the bytes read below can't be old ones.
      // A path that does not exist is no error for remove.
      fs::remove(Scratch);
      EXPECT_TRUE(R.ExtractTo(I, "", Plat::FromNative(Scratch.string()), 1 << 20, Error)) << Error;
      return ReadBytes(Scratch);
    }
  ADD_FAILURE() << "no member " << Name;
  return std::string();
}

// Sets an environment variable for the life of the object.
class TEnvScope {
public:
  // Name is kept as a pointer, not copied, so it must outlive the object; the tests pass string
  // literals.
  TEnvScope(const char* Name, const std::string& Value) : FName(Name) {
    const char* Old = std::getenv(Name);
    FHad = Old != nullptr;
    // The old value is copied before setenv runs, since getenv's pointer may no longer be valid
    // once the variable changes.
    if (Old) FOld = Old;
    ::setenv(Name, Value.c_str(), 1);
  }
  // A variable that was not set before is removed again instead of being left behind as an empty
  // one.
  ~TEnvScope() {
    if (FHad)
      ::setenv(FName, FOld.c_str(), 1);
    else
      ::unsetenv(FName);
  }

private:
  const char* FName;
  // Tells a variable that was set to empty text from one that was not set; FOld is empty in both
  // cases.
  bool FHad = false;
  std::string FOld;
};

// A program folder with a module "MXB\" (option files, logs, script reports) and a game
// folder with game files and backups; mails are recorded, not sent.
class CrashReportTest : public TAnsweredTest {
protected:
  CrashReportTest() : TAnsweredTest(Plat::mrOk) {}
  // Saves the globals that the report reads, builds the folder tree and installs the recording
  // mail sender. TearDown undoes this in reverse, with the base class last.
  void SetUp() override {
    TAnsweredTest::SetUp();
    SavedExePath = ExePath;
    SavedGraphics = GraphicsInfo;
    // ExePath and Exe name the same folder, the first in the program's backslash form and the
    // second as a native path. Files are written through Exe, while names in the report are
    // compared with ExePath.
    ExePath = Prog() + "Game\\";
    Exe = Dir / "Game";
    Save = Exe / "MXB" / "Saves" / "Campaign";
    GameFolder = Plat::FromNative(Save.string()) + "\\";
    // The lines differ in what must happen to them. Password keys in other cases, with a prefix or
    // without blanks around "=" lose their values; MultiplayerLogin and PasswordHint must keep
    // theirs, so a key that merely begins with "Password" is not enough.
    WriteBytes(Exe / "MXB" / "Settings" / "General.opt",
             "Language       = 1\r\nPassword       = hunter2 // mine\r\n  multiplayerpass=s3cret\r\n"
             "MultiplayerLogin = me@example.org\r\nPasswordHint = kept\r\nmpSqlPassword = dbpass1\r\n"
             "mpFtpPassword = ftppass1\r\n");
    WriteBytes(Exe / "MXB" / "Settings" / "Display.opt", "BrigthnessLevel = 3\n");
    WriteBytes(Exe / "MXB" / "Settings" / "Readme.txt", "not an option file");
    WriteBytes(Exe / "MXB" / "Logs" / "!Main log.txt", "main");
    WriteBytes(Exe / "MXB" / "Scripts" / "Report.txt", "script report");
    WriteBytes(Save / "Campaign.hst", "host");
    WriteBytes(Save / "France.trn", "turn");
    WriteBytes(Save / "France.ord", "orders");
    WriteBytes(Save / "Notes.txt", "not a game file");
    // There is no Backup2, so the search has to go on past the gap: Backup1 and Backup3 belong in
    // the archive, Backup4 does not.
    WriteBytes(Save / "Backup1" / "Old.ord", "b1");
    WriteBytes(Save / "Backup3" / "Older.trn", "b3");
    WriteBytes(Save / "Backup4" / "Oldest.trn", "b4");
    // The flag is global and blocks further reports, so one left set by an earlier test in the
    // same process would make SendCrashReport refuse here.
    CrashReportSent = false;
    // The lambda holds this, so TearDown has to replace the sender before the fixture is
    // destroyed. MailAnswer is read at each call, which lets a test change the answer between two
    // reports.
    SetMailSender([this](const MapiInfos& M) {
      Mails.push_back(M);
      return MailAnswer;
    });
  }
  void TearDown() override {
    SetMailSender({});
    CrashReportSent = false;
    ExePath = SavedExePath;
    GraphicsInfo = SavedGraphics;
    TAnsweredTest::TearDown();
  }

  std::string Archive() const { return ExePath + "QorCrashInfo.zip"; }

  fs::path Exe, Save;
  std::string GameFolder;
  std::vector<MapiInfos> Mails;
  bool MailAnswer = true;

private:
  std::string SavedExePath;
  TGraphicsInfo SavedGraphics;
};

TEST_F(CrashReportTest, SubjectTextAndAttachment) {
  GraphicsInfo = {"Card X", "drv.so", "1.2.3", 1572864};
  // Language 9 is outside the known names, hence "Unknown" in the language line below.
  ASSERT_TRUE(SendCrashReport(GameFolder, "Crash Report Qor engine 1.0", " [Error    ]  TUnit.Load bad", "MXB\\", 9));
  ASSERT_EQ(Mails.size(), 1u);
  const MapiInfos& M = Mails[0];
  EXPECT_EQ(M.Recipient, SupportAddress);
  // The match holds iterators into M.Subject, which stays alive in Mails; a temporary string would
  // not do here.
  std::smatch Ticket;
  ASSERT_TRUE(std::regex_match(M.Subject, Ticket, std::regex("Crash Report Qor engine 1\\.0 Ticket#([0-9]+)")))
      << M.Subject;
  int Number = std::stoi(Ticket[1].str());
  EXPECT_GE(Number, 1);
  EXPECT_LE(Number, 100000);
  EXPECT_EQ(M.Attachments, std::vector<std::string>{Archive()});

  // Every line ends with LF CR.
  ASSERT_GE(M.Body.size(), 2u);
  EXPECT_EQ(M.Body.substr(M.Body.size() - 2), "\n\r");
  // The final LF CR is cut off first, otherwise the split would give an empty 26th piece.
  std::vector<std::string> L = SplitOn(M.Body.substr(0, M.Body.size() - 2), "\n\r");
  // An ASSERT, because the checks below index up to L[24].
  ASSERT_EQ(L.size(), 25u);
  EXPECT_EQ(L[0], "*********************  Crash Report  *******************************************");
  EXPECT_EQ(L[1], "Error         :  [Error    ]  TUnit.Load bad");
  EXPECT_EQ(L[2], "Mod Path      : MXB\\");
  EXPECT_EQ(L[3], "Game Path     : " + ExePath);
  EXPECT_EQ(L[4], "Game Language : Unknown");
  EXPECT_EQ(L[5], "Game Save     : " + GameFolder);
  EXPECT_EQ(L[6], "************************  Report  **********************************************");
  // The label is 16 characters long. The time itself changes from run to run, so the next check
  // asks no more than that something follows the label.
  EXPECT_EQ(L[7].substr(0, 16), "Date / Time   : ");
  EXPECT_GT(L[7].size(), 16u);
  EXPECT_EQ(L[8], "System OS     : " + GetWindowsVersion());
  EXPECT_EQ(L[9], "**** Memory ****");
  EXPECT_TRUE(std::regex_match(L[10], std::regex("Memory Usage  :  *[0-9]+\\.[0-9]{2} Mb"))) << L[10];
  EXPECT_EQ(L[11], "Memory Status : ");
  const char* const Labels[] = {"       dwLength : ", "    dwTotalPhys : ", "    dwAvailPhys : ",
                                "dwTotalPageFile : ", "dwAvailPageFile : ", " dwTotalVirtual : ",
                                " dwAvailVirtual : "};
  const int At[] = {12, 14, 15, 16, 17, 18, 19};
  for (int I = 0; I < 7; ++I) {
    const std::string& Line = L[static_cast<size_t>(At[I])];
    EXPECT_EQ(Line.substr(0, 18), Labels[I]);
    EXPECT_TRUE(std::regex_match(Line.substr(18), std::regex(" *[0-9]+\\.[0-9]{2} Mb"))) << Line;
    // The label takes 18 characters, the number 18 and " Mb" 3, so 39 is the shortest line
    // allowed; a wider number would lengthen the line and still pass.
    EXPECT_GE(Line.size(), 18u + 18u + 3u) << Line;  // right-aligned in 18 characters
  }
  EXPECT_TRUE(std::regex_match(L[13], std::regex("   dwMemoryLoad : [0-9]{1,3}"))) << L[13];
  EXPECT_EQ(L[20], "**** Graphics Informations ****");
  EXPECT_EQ(L[21], "   Graphic Card : Card X");
  EXPECT_EQ(L[22], " Graphic Driver : drv.so");
  EXPECT_EQ(L[23], "GraphicDriverInf: 1.2.3");
  // 1572864 / 1048576 = 1.5, so the number is "1.50"; 14 blanks and these 4 characters fill the
  // 18-character column.
  EXPECT_EQ(L[24], "GraphicMemoryAv : " + std::string(14, ' ') + "1.50 Mb");
}

// The names are tied to the indexes 0 to 6; 7 and -1 are the first values outside on either side.
TEST_F(CrashReportTest, LanguageNames) {
  const char* const Names[] = {"English", "French", "Spanish", "German", "Russian", "Italian", "Polish"};
  for (int32_t I = 0; I < 7; ++I) EXPECT_EQ(LanguageName(I), Names[I]);
  EXPECT_EQ(LanguageName(7), "Unknown");
  EXPECT_EQ(LanguageName(9), "Unknown");
  EXPECT_EQ(LanguageName(-1), "Unknown");
}

TEST_F(CrashReportTest, ArchiveHoldsTheListedFilesWithoutPasswords) {
  // An old archive goes first.
  WriteBytes(Exe / "QorCrashInfo.zip", "old");
  ASSERT_TRUE(SendCrashReport(GameFolder, "S", "E", "MXB\\", 1));
  const std::string Rel = "MXB/Saves/Campaign/";
  // The order counts as well as the names: game files, backups, option files, logs, scripts. Names
  // are relative to the program folder and use forward slashes. Notes.txt, Readme.txt and Backup4
  // must be missing.
  EXPECT_EQ(MemberNames(Archive()),
            (std::vector<std::string>{Rel + "Campaign.hst", Rel + "France.trn", Rel + "France.ord",
                                      Rel + "Backup1/Old.ord", Rel + "Backup3/Older.trn", "MXB/Settings/Display.opt",
                                      "MXB/Settings/General.opt", "MXB/Logs/!Main log.txt", "MXB/Scripts/Report.txt"}));
  // The cut begins right after the "=" and takes a trailing comment along: "Password       =
  // hunter2 // mine" becomes "Password       =". Leading blanks, the padding before "=" and the CR
  // LF stay.
  std::string General = MemberText(Archive(), "MXB/Settings/General.opt", Dir / "General.out");
  EXPECT_EQ(General,
            "Language       = 1\r\nPassword       =\r\n  multiplayerpass=\r\n"
            "MultiplayerLogin = me@example.org\r\nPasswordHint = kept\r\nmpSqlPassword =\r\n"
            "mpFtpPassword =\r\n");
  EXPECT_EQ(General.find("hunter2"), std::string::npos);
  EXPECT_EQ(General.find("s3cret"), std::string::npos);
  // The option file itself is untouched.
  EXPECT_NE(ReadBytes(Exe / "MXB" / "Settings" / "General.opt").find("hunter2"), std::string::npos);
  // This file ends its line with a bare LF and has no password, so it must come back without its
  // line end turned into CR LF.
  EXPECT_EQ(MemberText(Archive(), "MXB/Settings/Display.opt", Dir / "Display.out"), "BrigthnessLevel = 3\n");
}

TEST_F(CrashReportTest, OneReportPerRun) {
  MailAnswer = false;  // even a mail that was not sent counts
  EXPECT_FALSE(SendCrashReport(GameFolder, "S", "E", "MXB\\", 0));
  EXPECT_TRUE(CrashReportSent);
  MailAnswer = true;
  EXPECT_FALSE(SendCrashReport(GameFolder, "S", "E", "MXB\\", 0));
  // Both calls answer false, so the count is what shows that the second one never reached the
  // sender, which would have said true by then.
  EXPECT_EQ(Mails.size(), 1u);
}

TEST_F(CrashReportTest, WithoutAGameFolderOnlyTheModuleFilesGo) {
  fs::remove_all(Exe / "MXB" / "Saves");
  // An empty game folder is not an error: the report still goes out, and the module's files keep
  // their usual order.
  ASSERT_TRUE(SendCrashReport("", "S", "E", "MXB\\", 0));
  EXPECT_EQ(MemberNames(Archive()),
            (std::vector<std::string>{"MXB/Settings/Display.opt", "MXB/Settings/General.opt", "MXB/Logs/!Main log.txt",
                                      "MXB/Scripts/Report.txt"}));
}

// The desktop's mail program gets its arguments as they are, without a shell between.
TEST_F(CrashReportTest, DesktopMailerGetsTheArgumentsWithoutAShell) {
  // Removes the recorder that SetUp installed, so that SendMapiMail starts the mail program found
  // through PATH.
  SetMailSender({});
  fs::path Bin = Dir / "bin";
  fs::path Out = Dir / "mailer.out";
  // The fake mailer writes each argument followed by a NUL byte. Line breaks could not serve as
  // separators because the body contains them, while a NUL can't occur inside an argument.
  WriteBytes(Bin / "xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$QOR_FAKE_MAIL_OUT\"\n");
  ::chmod((Bin / "xdg-email").c_str(), 0755);
  // The fake's folder comes first, ahead of an xdg-email that may be installed on the machine.
  TEnvScope Path("PATH", Bin.string() + ":/usr/bin:/bin");
  TEnvScope Display("DISPLAY", ":99");
  TEnvScope Target("QOR_FAKE_MAIL_OUT", Out.string());
  const std::string Pwned = (Dir / "pwned").string();
  MapiInfos M;
  // The blanks around the address must be gone in the arguments checked below.
  M.Recipient = " support@example.org ";
  // A shell would run the touch command inside $(...) and create the file, whose absence is
  // checked below; the subject must arrive with this text unchanged.
  M.Subject = "Crash Report $(touch " + Pwned + ")";
  // The byte E9 is "é" in the program's single-byte text. The mailer is called with --utf8, so it
  // must receive the two bytes C3 A9 instead.
  M.Body = "Error : caf\xE9\n\r";
  M.Attachments.push_back(Prog() + "Game\\QorCrashInfo.zip");
  ASSERT_TRUE(SendMapiMail(M));
  // Built with a count, because the literal "\0" would convert to an empty string and give SplitOn
  // no separator.
  std::vector<std::string> Args = SplitOn(ReadBytes(Out), std::string(1, '\0'));
  ASSERT_FALSE(Args.empty());
  Args.pop_back();  // after the last separator
  EXPECT_EQ(Args, (std::vector<std::string>{"--utf8", "--subject", M.Subject, "--body", "Error : caf\xC3\xA9\n\r",
                                            "--attach", (Dir / "Game" / "QorCrashInfo.zip").string(),
                                            "support@example.org"}));
  EXPECT_FALSE(fs::exists(Pwned));

  // Without a recipient the mail program asks for one.
  M.Recipient = "";
  ASSERT_TRUE(SendMapiMail(M));
  Args = SplitOn(ReadBytes(Out), std::string(1, '\0'));
  // Seven arguments are left without the recipient; the eighth piece is the empty one after the
  // last NUL, which is not popped this time.
  EXPECT_EQ(Args.size(), 8u);

  // A mail program that fails: False.
  WriteBytes(Bin / "xdg-email", "#!/bin/sh\nexit 3\n");
  EXPECT_FALSE(SendMapiMail(M));
}

TEST_F(CrashReportTest, WithoutAMailProgramTheArchivesPlaceIsShown) {
  SetMailSender({});
  // PATH names a folder that does not exist, so no mail program can be found.
  TEnvScope Path("PATH", (Dir / "nothing-here").string());
  // The answer is false, yet the archive must stay on disk, since the message points the user to
  // it.
  ASSERT_FALSE(SendCrashReport(GameFolder, "S", "E", "MXB\\", 0));
  EXPECT_TRUE(fs::exists(Exe / "QorCrashInfo.zip"));
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_NE(Answers.Requests[0].Text.find(Archive()), std::string::npos) << Answers.Requests[0].Text;
  // In the log the path is in the platform's form.
  EXPECT_NE(LogText().find("the crash report lies in " + Plat::ToNative(Archive())), std::string::npos);
}

}  // namespace
