// The multiplayer account client against a real database server and a real FTP server
// (account_servers.h): the login's answers, the account record, bound statements, the
// orders question, lost connections and the keep-alive, the FTP probe and its log, and the
// end of the mode.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../support/TestEnv.h"
#include "account_servers.h"
#include "control/UQorMultiplayer.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/UThreadTimer.h"
#include "platform/UDatabase.h"
#include "platform/UDigest.h"

namespace {

using namespace qortest;
namespace fs = std::filesystem;

// Stands in for the game's windows: it keeps the messages and counts the calls, so a test can tell
// a closed login window from a mode that was left.
struct TWindows : TMultiplayerWindows {
  std::vector<std::string> Messages;
  int32_t Closed = 0, Left = 0;
  bool Remember = false;
  void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
  void CloseLoginWindow() override { ++Closed; }
  bool RememberMe() const override { return Remember; }
  void LeaveActiveStates() override { ++Left; }
};

// Points the client's global settings at the test servers and at a scratch folder for each test,
// and puts them back afterwards. The servers are shared by all tests, so a test must leave the
// tables as it found them.
class AccountTest : public TQorTest {
protected:
  // Starts the servers ahead of the first test. The result is checked in SetUp, where a failure
  // counts against each test.
  static void SetUpTestSuite() { AccountServers(); }

  void SetUp() override {
    TQorTest::SetUp();
    const TAccountServers& S = AccountServers();
    // On failure SetUp ends here with Saved still empty. The test body is then skipped, but
    // TearDown runs all the same.
    ASSERT_TRUE(S.Missing.empty()) << S.Missing;
    // TearDown restores these by position, so a new setting has to be added in both places, and to
    // the count checked there.
    Saved = {mpSqlHost, mpSqlSocket, mpSqlUser, mpSqlPassword, mpSqlDatabase, mpSqlCAFile,
             mpFtpHost, mpFtpPort, mpFtpUser, mpFtpPassword, LogsFolder, SettingsFolder,
             MultiplayerLogin, MultiplayerPass};
    SavedPort = mpSqlPort;
    SavedTimeout = mpNetTimeout;
    mpSqlHost = "127.0.0.1";
    mpSqlPort = S.SqlPort;
    mpSqlSocket.clear();
    mpSqlUser = S.SqlUser;
    mpSqlPassword = S.SqlPassword;
    mpSqlDatabase = "netprod";
    mpSqlCAFile = S.CAFile;
    mpFtpHost = "127.0.0.1";
    mpFtpPort = std::to_string(S.FtpPort);
    mpFtpUser = S.FtpUser;
    mpFtpPassword = S.FtpPassword;
    mpNetTimeout = 5;
    fs::create_directories(Dir / "Logs");
    fs::create_directories(Dir / "Settings");
    // The log folder is given with its closing backslash, the settings folder without one.
    LogsFolder = P("Logs") + "\\";
    SettingsFolder = P("Settings");
    MultiplayerLogin.clear();
    MultiplayerPass.clear();
    // The client now holds a pointer to a member of this test object, so TearDown has to clear it
    // before the object goes.
    MultiplayerWindows = &Windows;
  }

  void TearDown() override {
    // Ends whatever session the test left open while the window pointer and the test's settings
    // are still in place. Code 1 is the quiet end: no error report and no call to
    // LeaveActiveStates.
    CloseMultiplayerMode(1);
    MultiplayerWindows = nullptr;
    // Not 14 means that SetUp stopped before saving, and there is nothing to put back.
    if (Saved.size() == 14) {
      mpSqlHost = Saved[0], mpSqlSocket = Saved[1], mpSqlUser = Saved[2], mpSqlPassword = Saved[3];
      mpSqlDatabase = Saved[4], mpSqlCAFile = Saved[5], mpFtpHost = Saved[6], mpFtpPort = Saved[7];
      mpFtpUser = Saved[8], mpFtpPassword = Saved[9], LogsFolder = Saved[10], SettingsFolder = Saved[11];
      MultiplayerLogin = Saved[12], MultiplayerPass = Saved[13];
      mpSqlPort = SavedPort;
      mpNetTimeout = SavedTimeout;
    }
    TQorTest::TearDown();
  }

  // Password is a copy taken by value. The login empties the string it is given, which is checked
  // here on every call, while the caller's text stays usable for later comparisons.
  TLoginResult Login(const std::string& Email, std::string Password) {
    const TLoginResult R = LoginMultiplayerUser(Email, Password);
    EXPECT_TRUE(Password.empty()) << "the typed password outlives the check";
    return R;
  }

  // A session of the test's administrator account.
  std::unique_ptr<Plat::TDbConnection> Admin() const {
    const TAccountServers& S = AccountServers();
    auto C = std::make_unique<Plat::TDbConnection>();
    Plat::TDbSettings D;
    D.Host = "127.0.0.1";
    D.Port = static_cast<uint32_t>(S.SqlPort);
    D.User = S.AdminUser;
    D.Password = S.AdminPassword;
    D.CAFile = S.CAFile;
    D.TimeoutSec = 10;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(C->Connect(D)) << C->LastError();
    return C;
  }

  // The table name is joined into the text because a statement parameter can stand for a value,
  // not for a name. Anything but a single value gives "?", which matches no count.
  std::string CountRows(Plat::TDbConnection& C, const std::string& Table) const {
    std::vector<Plat::TDbRow> Rows;
    EXPECT_TRUE(C.Execute("SELECT COUNT(*) FROM netprod." + Table, {}, Rows)) << C.LastError();
    return Rows.size() == 1 && Rows[0].size() == 1 ? Rows[0][0].Text : "?";
  }

  std::string FtpLog() const { return Read("Logs/ftp.log"); }
  // The option file is absent in a fresh test folder, so its presence shows that a login stored
  // something.
  bool OptionFileWritten() const { return fs::exists(Dir / "Settings" / "General.opt"); }

  // Tests replace its contents by assignment, which keeps the address that MultiplayerWindows
  // holds.
  TWindows Windows;
  // The text settings in the order SetUp lists them; the two numbers are kept apart below.
  std::vector<std::string> Saved;
  int32_t SavedPort = 0, SavedTimeout = 0;
};

// Every refusal looks the same: one message, both clients freed, the window left open, the
// record empty and nothing stored; only the right password of an open account logs in.
TEST_F(AccountTest, LoginAnswersOnlyTheRightPasswordOfAnOpenAccount) {
  struct TCase {
    const char* Why;
    std::string Email, Password;
    bool LogsIn;
  };
  // The accounts without id, with a word for a number and with the 1 MB name are given their right
  // passwords, so their refusal comes from reading the record. The upper-case digest shows that
  // digests are compared with regard to case, and the typed digest that the stored value is no
  // substitute for the password.
  const std::vector<TCase> Cases = {
      {"right password", "alice@example.org", "correct horse", true},
      {"unknown e-mail", "nobody@example.org", "correct horse", false},
      {"wrong password", "alice@example.org", "correct horsE", false},
      {"closed account", "bob@example.org", "bobpass", false},
      {"stored digest in upper case", "carol@example.org", "carolpass", false},
      {"the stored digest typed as the password", "alice@example.org", Plat::Md5Hex("correct horse"), false},
      {"an account without id", "noid@example.org", "noidpass", false},
      {"a number column holding a word", "words@example.org", "wordpass", false},
      {"a text of 1 MB", "big@example.org", "bigpass", false},
      {"many keys", "keys@example.org", "keypass", true},
      {"NULL columns", "nulls@example.org", "nullpass", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Why);
    // Fresh counters, so that the numbers below belong to this case alone.
    Windows = TWindows();
    const TLoginResult R = Login(C.Email, C.Password);
    if (C.LogsIn) {
      EXPECT_EQ(R, TLoginResult::LoggedIn);
      EXPECT_EQ(Windows.Closed, 1);
      EXPECT_TRUE(Windows.Messages.empty());
      // Fatal, since the next lines go through both pointers.
      ASSERT_TRUE(QorSqlInterface && QorFtpInterface);
      EXPECT_TRUE(QorSqlInterface->Connected);
      EXPECT_TRUE(QorFtpInterface->Connected);
      EXPECT_EQ(QorMultiPlayerUser.user_email, C.Email);
    } else {
      EXPECT_EQ(R, TLoginResult::Refused);
      EXPECT_EQ(Windows.Closed, 0);
      // Comparing the whole list proves that there was exactly one message, with the same text
      // whatever the reason.
      EXPECT_EQ(Windows.Messages, std::vector<std::string>{LoginRefusedText});
      EXPECT_FALSE(QorSqlInterface);
      EXPECT_FALSE(QorFtpInterface);
      EXPECT_EQ(QorMultiPlayerUser.user_id, 0);
      EXPECT_TRUE(QorMultiPlayerUser.user_password.empty());
    }
    EXPECT_EQ(Windows.Left, 0);
    // Frees the clients and the record of a successful login, so that the next refusal is not
    // judged by what this case left behind.
    CloseMultiplayerMode(1);
  }
  // Remember is false in each case, so even the successful logins must write nothing.
  EXPECT_FALSE(OptionFileWritten());
  // Unreadable rows are reported by column.
  EXPECT_TRUE(LogLineHas({"[Error    ]", "Incorrect User email :", "words@example.org", "user_lang"})) << LogText();
  // These accounts are refused like a wrong password on screen; only the log tells which column
  // was at fault.
  EXPECT_TRUE(LogLineHas({"[Error    ]", "Incorrect User email :", "noid@example.org", "user_id"}));
  EXPECT_TRUE(LogLineHas({"[Error    ]", "longer than"}));
  // Neither the typed passwords nor the stored digests reach a log.
  for (const std::string& Secret : {std::string("correct horse"), Plat::Md5Hex("correct horse"),
                                    AccountServers().SqlPassword, AccountServers().FtpPassword})
    for (const std::string& Text : {LogText(), FtpLog()}) EXPECT_EQ(Text.find(Secret), std::string::npos) << Secret;
}

// The expected values are those init.sql inserts for account 7. Most columns are texts in the
// table, so this also checks their conversion: '1' becomes true, '-5' a number and '45000.5' a
// date value with its fraction. The table's eighteenth column, user_last_connection, has no check
// here.
TEST_F(AccountTest, TheRecordTakesTheFirstSeventeenColumnsInOrder) {
  ASSERT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::LoggedIn);
  const TQorMultiPlayerUser& U = QorMultiPlayerUser;
  EXPECT_EQ(U.user_id, 7);
  EXPECT_TRUE(U.user_active);
  EXPECT_EQ(U.user_email, "alice@example.org");
  EXPECT_EQ(U.user_password, Plat::Md5Hex("correct horse"));
  EXPECT_DOUBLE_EQ(U.user_regdate, 45000.5);
  EXPECT_DOUBLE_EQ(U.user_lastvisit, 45001.25);
  EXPECT_DOUBLE_EQ(U.user_timezone, -5);
  EXPECT_EQ(U.user_lang, 2);
  EXPECT_DOUBLE_EQ(U.user_birthdate, 29000.75);
  EXPECT_EQ(U.user_realname, "Alice Liddell");
  EXPECT_EQ(U.user_pseudo, "alice");
  EXPECT_EQ(U.user_playedgames, 12);
  EXPECT_EQ(U.user_wingames, 7);
  EXPECT_EQ(U.user_losedgames, 5);
  EXPECT_EQ(U.user_country, "England");
  EXPECT_EQ(U.user_level, 3);
  // The stored text is 'K-ALICE|K-ALICE-2||K-3|': the empty pieces between the double bars and
  // after the last one are dropped.
  EXPECT_EQ(U.user_key_list, (std::vector<std::string>{"K-ALICE", "K-ALICE-2", "K-3"}));
  CloseMultiplayerMode(1);

  ASSERT_EQ(Login("keys@example.org", "keypass"), TLoginResult::LoggedIn);
  // Fatal, because front and back need a list that is not empty. The first and last key together
  // with the count show that the long text arrived uncut.
  ASSERT_EQ(QorMultiPlayerUser.user_key_list.size(), 10000u);
  EXPECT_EQ(QorMultiPlayerUser.user_key_list.front(), "K1");
  EXPECT_EQ(QorMultiPlayerUser.user_key_list.back(), "K10000");
  CloseMultiplayerMode(1);

  // NULL columns read as empty texts and zeros.
  ASSERT_EQ(Login("nulls@example.org", "nullpass"), TLoginResult::LoggedIn);
  EXPECT_EQ(QorMultiPlayerUser.user_id, 10);
  EXPECT_EQ(QorMultiPlayerUser.user_lang, 0);
  EXPECT_TRUE(QorMultiPlayerUser.user_realname.empty());
  EXPECT_TRUE(QorMultiPlayerUser.user_key_list.empty());
}

// Quotes, comment marks, statement separators and NUL bytes are data: nothing matches and the
// tables stay whole.
TEST_F(AccountTest, HostileTextsReachTheServerAsData) {
  // The counts are taken over a session of its own, which does not depend on the logins under
  // test.
  auto A = Admin();
  const std::string Users = CountRows(*A, "qor_user_list"), Orders = CountRows(*A, "qor_ord_list");
  // Accounts 7 to 13 and the one without an id.
  EXPECT_EQ(Users, "8");
  const std::vector<std::string> Texts = {
      "x' OR '1'='1", "alice@example.org' -- ", "\" OR \"\"=\"", "alice@example.org\"; DROP TABLE qor_user_list; --",
      "'; DELETE FROM qor_ord_list; --", std::string("alice@example.org\0' OR 1=1 -- ", 31)};
  for (const std::string& T : Texts) {
    SCOPED_TRACE(T);
    // The password is Alice's real one, so a text that was cut short or taken as SQL could log in
    // and would show here.
    EXPECT_EQ(Login(T, "correct horse"), TLoginResult::Refused);
  }
  // The orders question needs a logged-in client; without one it would answer Unknown for each
  // text and prove nothing.
  ASSERT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::LoggedIn);
  for (const std::string& T : Texts) EXPECT_EQ(PlayerHasOrders(T), TOrdersAnswer::NoOrders) << T;
  // Starts with a key that does have orders, so reading the quote as SQL would turn the answer
  // into Orders.
  EXPECT_EQ(PlayerHasOrders("K-ALICE' OR '1'='1"), TOrdersAnswer::NoOrders);
  EXPECT_EQ(CountRows(*A, "qor_user_list"), Users);
  EXPECT_EQ(CountRows(*A, "qor_ord_list"), Orders);
}

// "Remember me" keeps the e-mail and blanks a digest an older version stored; unchecked,
// nothing is written.
TEST_F(AccountTest, RememberMeKeepsTheEmailOnly) {
  ASSERT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::LoggedIn);
  EXPECT_FALSE(OptionFileWritten());
  CloseMultiplayerMode(1);

  const std::string Digest = Plat::Md5Hex("correct horse");
  // The other option must survive the rewriting of the file, and the digest must vanish from it.
  Write("Settings/General.opt", "Language = 1\r\nMultiplayerPass  = " + Digest + "\r\n");
  Windows.Remember = true;
  ASSERT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::LoggedIn);
  const std::string Opt = Read("Settings/General.opt");
  EXPECT_NE(Opt.find("Language = 1"), std::string::npos) << Opt;
  EXPECT_NE(Opt.find("MultiplayerLogin = alice@example.org"), std::string::npos) << Opt;
  // Searching for the digest itself covers the whole file, whatever name it might be stored under.
  EXPECT_EQ(Opt.find(Digest), std::string::npos) << Opt;
  EXPECT_EQ(Opt.find("correct horse"), std::string::npos);
  EXPECT_EQ(MultiplayerLogin, "alice@example.org");
  EXPECT_TRUE(MultiplayerPass.empty());
}

// Follows one client through its link's life: none, alive, killed during a question, and reopened
// by the keep-alive. The steps build on each other, since each needs the state the one before
// left.
TEST_F(AccountTest, OrdersAreAnsweredOnlyOverALiveLink) {
  // No client: no answer, and no connection is tried.
  EXPECT_EQ(PlayerHasOrders("K-ALICE"), TOrdersAnswer::Unknown);
  EXPECT_FALSE(QorSqlInterface);
  // This line would be in the log if the question had tried to create a client.
  EXPECT_FALSE(LogHas("Initializing MySQL DLL"));

  ASSERT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::LoggedIn);
  EXPECT_EQ(PlayerHasOrders("K-ALICE"), TOrdersAnswer::Orders);
  EXPECT_EQ(PlayerHasOrders("K-NONE"), TOrdersAnswer::NoOrders);

  // The keep-alive timer pings every minute from the main thread's timer dispatch.
  const TThreadTimer* T = QorSqlInterface->KeepAliveTimer();
  ASSERT_TRUE(T);
  EXPECT_TRUE(T->Enabled());
  EXPECT_EQ(T->Interval(), 60000);
  // The dispatch takes the time as an argument, so the test hands it a later one instead of
  // waiting. Nothing is due at once; after 61 s the 60,000 ms interval has passed and one timer
  // fires.
  const auto Now = std::chrono::steady_clock::now();
  EXPECT_EQ(DispatchThreadTimers(Now), 0);
  EXPECT_EQ(DispatchThreadTimers(Now + std::chrono::seconds(61)), 1);
  // A ping to a live server must pass without a warning.
  EXPECT_EQ(Warnings(), 0) << LogText();

  // The server drops the session in the middle of a question (the table is locked so that
  // the question waits, then the session is killed): the answer is "unknown", not "no".
  auto A = Admin();
  std::vector<Plat::TDbRow> Rows;
  // A write lock makes other sessions wait even to read the table, so the client's question hangs
  // until the session is killed. The lock belongs to this session, which is why the same
  // connection has to release it.
  ASSERT_TRUE(A->Execute("LOCK TABLES netprod.qor_ord_list WRITE", {}, Rows)) << A->LastError();
  // Read before the thread starts, for the KILL statement and for the comparison at the end.
  const uint64_t Session = QorSqlInterface->SessionId();
  // The pause gives the question time to reach the server and block there. The kill comes before
  // the unlock; the other way round the question could be answered normally. The main thread does
  // not touch the administrator's connection until the join.
  std::thread Killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<Plat::TDbRow> R;
    A->Execute("KILL CONNECTION " + std::to_string(Session), {}, R);
    A->Execute("UNLOCK TABLES", {}, R);
  });
  EXPECT_EQ(PlayerHasOrders("K-ALICE"), TOrdersAnswer::Unknown);
  Killer.join();
  // "Error 20" fits both client codes for a lost link, 2006 and 2013.
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TQorSqlInterface", "Error 20"})) << LogText();
  // Asking again does not reopen the session by itself; that is left to the keep-alive.
  EXPECT_EQ(PlayerHasOrders("K-ALICE"), TOrdersAnswer::Unknown);

  // The next keep-alive reports the dead link and opens the session again once.
  ClearLog();
  // The last dispatch was given a time 61 s ahead. 125 s ahead is more than another interval
  // later, so the timer is due once more.
  EXPECT_EQ(DispatchThreadTimers(std::chrono::steady_clock::now() + std::chrono::seconds(125)), 1);
  EXPECT_TRUE(LogLineHas({"[Warning  ]", "TQorSqlInterface", "did not answer the keep-alive"})) << LogText();
  EXPECT_TRUE(LogLineHas({"TQorSqlInterface", "SQL Connection Done"}));
  EXPECT_TRUE(QorSqlInterface->Connected);
  // A different session number proves a new connection rather than the old one recovering.
  EXPECT_NE(QorSqlInterface->SessionId(), Session);
  EXPECT_EQ(PlayerHasOrders("K-ALICE"), TOrdersAnswer::Orders);
}

// Wrong database credentials and a server certificate of another authority (or of none the
// system knows) leave no session: the mode ends with code 2 before the file server is tried.
TEST_F(AccountTest, AnUntrustedOrRefusingDatabaseServerEndsTheModeWithCode2) {
  struct TCase {
    const char* Why;
    std::string User, Password, CAFile;
  };
  const TAccountServers& S = AccountServers();
  // Each case spoils one thing and leaves the others right, so the failure can come from that
  // alone.
  const std::vector<TCase> Cases = {
      {"wrong password", S.SqlUser, "not-the-password", S.CAFile},
      {"unknown account", "nobody", S.SqlPassword, S.CAFile},
      {"certificate of another authority", S.SqlUser, S.SqlPassword, S.OtherCAFile},
      {"no authority named: the system's", S.SqlUser, S.SqlPassword, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Why);
    ClearLog();
    Windows = TWindows();
    mpSqlUser = C.User;
    mpSqlPassword = C.Password;
    mpSqlCAFile = C.CAFile;
    // The player's e-mail and password are right, so the answer depends on the database link only.
    // It differs from Refused, which needs a server that answered.
    EXPECT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::ServerUnreachable);
    EXPECT_TRUE(LogLineHas({"[Error    ]", "TQorSqlInterface", "Error "})) << LogText();
    EXPECT_TRUE(LogLineHas({"[Error    ]", "#LOC-Multiplayer Mode", "No response from the server !"}));
    EXPECT_FALSE(QorSqlInterface);
    EXPECT_FALSE(QorFtpInterface);
    // The mode is left once, and the login window is not closed as it would be after a success.
    EXPECT_EQ(Windows.Left, 1);
    EXPECT_EQ(Windows.Closed, 0);
    // The FTP client writes this file when it is used, and the test's folder is fresh, so its
    // absence shows that the file server was not tried.
    EXPECT_FALSE(fs::exists(Dir / "Logs" / "ftp.log"));
    EXPECT_EQ(LogText().find(C.Password), std::string::npos);
  }
  EXPECT_FALSE(OptionFileWritten());
}

TEST_F(AccountTest, TheFtpProbeLogsInAndOutWithoutTransfers) {
  // An old line, to show further down that a login starts the log afresh instead of adding to it.
  Write("Logs/ftp.log", "a line of an earlier run\r\n");
  ASSERT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::LoggedIn);
  const std::vector<std::string> Lines = SplitLines(FtpLog());
  ASSERT_FALSE(Lines.empty());
  // Drops what stands before the first ": " in a line; a line without it is kept whole.
  auto Message = [](const std::string& L) {
    const size_t At = L.find(": ");
    return At == std::string::npos ? L : L.substr(At + 2);
  };
  std::vector<std::string> Messages;
  for (const std::string& L : Lines) Messages.push_back(Message(L));
  // The whole life of the probe in order: connect, log in (230 is FTP's reply for a user logged
  // in), log out (221 is its goodbye) and close.
  const std::vector<std::string> Expected = {
      "!! Client Created", "!! Client Init Done", "!! Session Connected, error = 0", "-> Request 1 Done.",
      "-> StatusCode = 230", "No error", "-> Request 2 Done.", "-> StatusCode = 221", "No error",
      "!! Session Closed, error = 0"};
  // The LastResponse lines quote the server's own wording, so they are left out of the comparison.
  std::vector<std::string> Seen;
  for (const std::string& M : Messages)
    if (M.rfind("-> LastResponse was : '", 0) != 0) Seen.push_back(M);
  EXPECT_EQ(Seen, Expected) << FtpLog();
  EXPECT_EQ(FtpLog().find("earlier run"), std::string::npos);
  EXPECT_EQ(FtpLog().find(AccountServers().FtpPassword), std::string::npos);
  // Nothing was listed, sent or fetched.
  EXPECT_TRUE(fs::is_empty(AccountServers().FtpRoot));
  // The server keeps one log for the whole program, so this covers the tests that ran before as
  // well. Any new test that transfers a file would break it.
  const std::string ServerLog = ReadBytes(AccountServers().FtpServerLog);
  for (const char* Cmd : {"RETR", "STOR", "LIST", "NLST", "PASV", "PORT"})
    EXPECT_EQ(ServerLog.find(Cmd), std::string::npos) << Cmd;
}

// A refused FTP login, a server that never answers and a closed port each end the mode with
// code 2, within the time limit.
TEST_F(AccountTest, AnFtpServerThatRefusesOrKeepsSilentEndsTheModeWithCode2) {
  const TAccountServers& S = AccountServers();
  struct TCase {
    const char* Why;
    std::string Port, Password, LogLine;
    int32_t Timeout;  // the server delays its refusal by a few seconds
  };
  // 530 is FTP's reply for a failed login; 110 and 111 are Linux's numbers for a timeout and a
  // refused connection. The silent listener accepts the connection and so runs into the timeout,
  // while nothing listens on port 1.
  const std::vector<TCase> Cases = {
      {"refused login", std::to_string(S.FtpPort), "wrong-password", "Error = 530", 10},
      {"silent server", std::to_string(S.SilentPort), S.FtpPassword, "Error = 110", 1},
      {"closed port", "1", S.FtpPassword, "!! Session Connected, error = 111", 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Why);
    // Set before the login, which reads the limit while connecting. TearDown puts the old value
    // back.
    mpNetTimeout = C.Timeout;
    ClearLog();
    Windows = TWindows();
    mpFtpPort = C.Port;
    mpFtpPassword = C.Password;
    // std::clock counts the program's processor time, not the time on the wall, so the bound below
    // concerns a client that spins while it waits.
    const std::clock_t Cpu = std::clock();
    EXPECT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::ServerUnreachable);
    EXPECT_LT(double(std::clock() - Cpu) / CLOCKS_PER_SEC, 20.0);
    EXPECT_TRUE(LogLineHas({"[Error    ]", "#LOC-Multiplayer Mode", "No response from the server !"})) << LogText();
    // The database link was already open when the FTP login failed, so it has to be freed as well.
    EXPECT_FALSE(QorSqlInterface);
    EXPECT_FALSE(QorFtpInterface);
    EXPECT_EQ(Windows.Left, 1);
    EXPECT_EQ(QorMultiPlayerUser.user_id, 0);
    EXPECT_NE(FtpLog().find(C.LogLine), std::string::npos) << FtpLog();
    EXPECT_EQ(FtpLog().find(C.Password), std::string::npos);
  }
  EXPECT_FALSE(OptionFileWritten());
}

TEST_F(AccountTest, CloseMultiplayerModeReportsByItsCode) {
  struct TCase {
    int32_t Code;
    const char* Label;  // '' reports nothing
    const char* Text;
    int32_t Left;
  };
  // Code 1 is the ordinary end and the one that neither reports nor leaves the active states.
  const std::vector<TCase> Cases = {
      {0, "[Critical ]", "An Unknown Error Occurs !", 1},
      {1, "", "", 0},
      {2, "[Error    ]", "No response from the server !\n\rPlease verify your internet connexion", 1},
      {3, "[Error    ]", "Invalid Password !", 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Code);
    Windows = TWindows();
    // Closing ends the session, so every code needs a login of its own to have something to clear.
    ASSERT_EQ(Login("alice@example.org", "correct horse"), TLoginResult::LoggedIn);
    // Cleared after the login, so that what is read below was written by the closing alone.
    ClearLog();
    CloseMultiplayerMode(C.Code);
    const std::string L = LogText();
    if (*C.Label) {
      EXPECT_TRUE(LogLineHas({C.Label, "#LOC-Multiplayer Mode"})) << L;
      EXPECT_NE(L.find(C.Text), std::string::npos) << L;
    } else {
      EXPECT_EQ(Reports().size(), 1u) << L;  // the client's own "Free MySQL DLL"
    }
    // Whatever the code, both clients are freed and the record is emptied.
    EXPECT_FALSE(QorSqlInterface);
    EXPECT_FALSE(QorFtpInterface);
    EXPECT_EQ(QorMultiPlayerUser.user_id, 0);
    EXPECT_TRUE(QorMultiPlayerUser.user_email.empty());
    EXPECT_TRUE(QorMultiPlayerUser.user_key_list.empty());
    EXPECT_EQ(Windows.Left, C.Left);
  }
}

}  // namespace
