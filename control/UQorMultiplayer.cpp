/*
 * Logs a player in against an account database and a file server, and keeps the resulting account
 * record for the rest of the program. LoginMultiplayerUser drives it: it creates the database
 * client, then the file-server client, whose constructor tests the link and hangs up again, then
 * loads the account row and compares password digests. The clients and the record are globals
 * shared with PlayerHasOrders and CloseMultiplayerMode, which frees both clients and empties the
 * record, so a later login starts with new connections. Failures come back as flags, result codes
 * and log lines. After a successful login the database client stays open, with a timer pinging the
 * server.
 */
#include "control/UQorMultiplayer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "control/UGameCommands.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/UThreadTimer.h"
#include "platform/UDigest.h"
#include "platform/UFileSystem.h"
#include "platform/UFtpClient.h"

// Not owned here, and may be null: each use in this code tests it first.
TMultiplayerWindows* MultiplayerWindows = nullptr;
std::unique_ptr<TQorSqlInterface> QorSqlInterface;
std::unique_ptr<TQorFtpInterface> QorFtpInterface;
TQorMultiPlayerUser QorMultiPlayerUser;
const char* const LoginRefusedText = "Unknown email or incorrect password !";

namespace {

constexpr int32_t KeepAliveMs = 60000;
// Must match the entries of Names and the highest column index used in ReadUserRow, 16, plus one.
constexpr int32_t UserColumnsRead = 17;

Plat::TDbSettings AccountDbSettings() {
  Plat::TDbSettings S;
  S.Host = mpSqlHost;
  // A port outside 1 to 65535 becomes 0 before the cast; -1 cast directly to uint32_t would turn
  // into 4294967295.
  S.Port = mpSqlPort > 0 && mpSqlPort <= 65535 ? static_cast<uint32_t>(mpSqlPort) : 0;
  S.Socket = mpSqlSocket;
  S.User = mpSqlUser;
  S.Password = mpSqlPassword;
  S.Database = mpSqlDatabase;
  S.CAFile = mpSqlCAFile;
  S.Compress = true;
  S.TimeoutSec = mpNetTimeout;
  return S;
}

void ShowMessage(const std::string& Text) {
  if (MultiplayerWindows)
    MultiplayerWindows->ShowMessage(Text);
  else
    Log({"#LOC-Multiplayer Mode", Text}, sevReport);
}

// Whole-text conversions: anything else than one number (blanks around it aside) fails.
bool ReadInt(const std::string& S, int32_t& V) {
  // strtoll reports overflow through errno alone and does not reset it on success, so an older
  // error has to be cleared first.
  errno = 0;
  char* End = nullptr;
  const long long L = std::strtoll(S.c_str(), &End, 10);
  // No digits leave End at the start, which catches empty text. The number is read as 64 bits and
  // then held to the 32-bit range, so "2147483648" fails here and is not wrapped.
  if (End == S.c_str() || errno != 0 || L < INT32_MIN || L > INT32_MAX) return false;
  while (*End == ' ') ++End;
  // Comparing with the real size also rejects text after an embedded zero byte, where strtoll
  // stops. "12 " passes as 12, "12a" fails.
  if (End != S.c_str() + S.size()) return false;
  V = static_cast<int32_t>(L);
  return true;
}

bool ReadReal(const std::string& S, double& V) {
  errno = 0;
  char* End = nullptr;
  const double D = std::strtod(S.c_str(), &End);
  // strtod accepts "inf" and "nan" as numbers, so they are refused separately.
  if (End == S.c_str() || errno != 0 || !std::isfinite(D)) return false;
  while (*End == ' ') ++End;
  if (End != S.c_str() + S.size()) return false;
  V = D;
  return true;
}

// 32 characters of "0"-"9" and "a"-"f" as 16 bytes; false for any other text.
bool ReadDigest(const std::string& S, Plat::TMd5& D) {
  if (S.size() != 32) return false;
  // Gives 0 to 15, or -1 for any other character, capital "A" to "F" included.
  auto Nibble = [](char C) { return C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1; };
  for (size_t I = 0; I < 16; ++I) {
    const int Hi = Nibble(S[2 * I]), Lo = Nibble(S[2 * I + 1]);
    if (Hi < 0 || Lo < 0) return false;
    // The first character of a pair is the high half: "3f" gives 3 * 16 + 15 = 63. On failure the
    // bytes already converted stay in D, so a caller must not use D after false.
    D[I] = static_cast<uint8_t>(Hi * 16 + Lo);
  }
  return true;
}

// One account row into U; the name of the first column that cannot be read, '' when none.
std::string ReadUserRow(const Plat::TDbRow& Row, TQorMultiPlayerUser& U) {
  // The query selects "*", so columns are taken by position; this order has to follow the table's.
  // The names serve as the error answer.
  static const char* const Names[UserColumnsRead] = {
      "user_id", "user_active", "user_email", "user_password", "user_regdate", "user_lastvisit",
      "user_timezone", "user_lang", "user_birthdate", "user_realname", "user_pseudo",
      "user_playedgames", "user_wingames", "user_losedgames", "user_country", "user_level",
      "user_key_list"};
  // Checked before any index is used. A longer row is accepted and its further columns are
  // ignored.
  if (Row.size() < static_cast<size_t>(UserColumnsRead)) return "the row has " + std::to_string(Row.size()) + " columns";
  // A NULL text is empty and a NULL number 0; an account without an id is no account.
  if (Row[0].Null) return Names[0];
  // For NULL the target is left untouched, not set to 0, so U must come in freshly constructed, as
  // Load does.
  auto Int = [&](int32_t C, int32_t& V) { return Row[C].Null || ReadInt(Row[C].Text, V); };
  auto Real = [&](int32_t C, double& V) { return Row[C].Null || ReadReal(Row[C].Text, V); };
  auto Text = [&](int32_t C) { return Row[C].Null ? std::string() : Row[C].Text; };
  if (!Int(0, U.user_id)) return Names[0];
  // Anything but the exact text "1", NULL included, counts as inactive.
  U.user_active = !Row[1].Null && Row[1].Text == "1";
  U.user_email = Text(2);
  U.user_password = Text(3);
  if (!Real(4, U.user_regdate)) return Names[4];
  if (!Real(5, U.user_lastvisit)) return Names[5];
  if (!Real(6, U.user_timezone)) return Names[6];
  if (!Int(7, U.user_lang)) return Names[7];
  if (!Real(8, U.user_birthdate)) return Names[8];
  U.user_realname = Text(9);
  U.user_pseudo = Text(10);
  if (!Int(11, U.user_playedgames)) return Names[11];
  if (!Int(12, U.user_wingames)) return Names[12];
  if (!Int(13, U.user_losedgames)) return Names[13];
  U.user_country = Text(14);
  if (!Int(15, U.user_level)) return Names[15];
  U.user_key_list.clear();
  const std::string Keys = Text(16);
  // Entries between the bars; runs of bars and bars at the ends leave no empty entry.
  size_t Start = 0;
  // With "|a||b|" the bars at 0 and 3 add nothing, and "a" and "b" are kept. The last pass has
  // Start equal to the size, finds no bar and ends the loop; empty text takes that same single
  // pass.
  while (Start <= Keys.size()) {
    size_t Bar = Keys.find('|', Start);
    if (Bar == std::string::npos) Bar = Keys.size();
    if (Bar > Start) U.user_key_list.push_back(Keys.substr(Start, Bar - Start));
    Start = Bar + 1;
  }
  return std::string();
}

std::string NowText() {
  const std::time_t T = std::time(nullptr);
  std::tm Tm{};
  localtime_r(&T, &Tm);
  char Buf[128];
  // strftime returns 0 when the text does not fit, which yields an empty string.
  const size_t N = std::strftime(Buf, sizeof Buf, "%x %X", &Tm);
  return std::string(Buf, N);
}

// A server's answer on one log line.
std::string OneLine(std::string S) {
  for (char& C : S)
    if (C == '\r' || C == '\n') C = ' ';
  return S;
}

}  // namespace

// ---- TQorSqlInterface ------------------------------------------------------------------------

TQorSqlInterface::TQorSqlInterface() {
  Connected = false;
  Log({"TQorSqlInterface", "Initializing MySQL DLL"}, sevReport);
  FConnection = std::make_unique<Plat::TDbConnection>();
  if (!FConnection->Initialized()) {
    Log({"TQorSqlInterface", "failed ro initialize libmysql.dll"}, sevCritical);
    return;
  }
  Log({"TQorSqlInterface", "libmysql.dll loaded"}, sevReport);
  if (FConnection->Connect(AccountDbSettings())) {
    Log({"TQorSqlInterface", "SQL Connection Done"}, sevReport);
    Connected = true;
    // The timer exists only after a successful connection, so a failed first connection is not
    // retried from here; the caller sees it in Connected.
    FKeepAlive = std::make_unique<TThreadTimer>(KeepAliveMs, [this] { OnKeepAlive(); });
    FKeepAlive->SetEnabled(true);
  } else {
    LogError();
  }
}

TQorSqlInterface::~TQorSqlInterface() {
  Log({"TQorSqlInterface", "Free MySQL DLL"}, sevReport);
  // The timer's callback uses FConnection through this object, so the timer is stopped and freed
  // before the connection.
  if (FKeepAlive) FKeepAlive->SetEnabled(false);
  FKeepAlive.reset();
  FConnection.reset();
}

void TQorSqlInterface::LogError() {
  Log({"TQorSqlInterface", "Error " + std::to_string(FConnection ? FConnection->LastErrno() : 0) + " : " +
                               (FConnection ? FConnection->LastError() : std::string("no client"))},
      sevError);
}

bool TQorSqlInterface::Query(const std::string& Sql, const std::vector<std::string>& Params, size_t StopAfterRows) {
  // There is one result buffer per client: a new query drops the rows of the previous one, so they
  // must be used or copied before that.
  FResult.clear();
  if (!FConnection || !FConnection->Execute(Sql, Params, FResult, Plat::TDbLimits(), StopAfterRows)) {
    LogError();
    return false;
  }
  return true;
}

void TQorSqlInterface::OnKeepAlive() {
  if (!FConnection) return;
  if (FConnection->Ping()) return;
  Log({"TQorSqlInterface", "The account server did not answer the keep-alive:",
       "Error " + std::to_string(FConnection->LastErrno()) + " : " + FConnection->LastError()},
      sevWarning);
  // One attempt per tick. The timer stays enabled after a failure, so the next tick pings again
  // and can restore Connected.
  Connected = FConnection->Reconnect();
  if (Connected)
    Log({"TQorSqlInterface", "SQL Connection Done"}, sevReport);
  else
    LogError();
}

TOrdersAnswer TQorSqlInterface::HasOrders(const std::string& Key) {
  if (!Connected) return TOrdersAnswer::Unknown;
  // One row is enough to answer the question, so reading stops there. A failed query gives
  // Unknown, so that an error is not taken for "no orders".
  if (!Query("SELECT * FROM qor_ord_list WHERE userkey=?", {Key}, 1)) return TOrdersAnswer::Unknown;
  // Read before FreeResult, which empties the rows.
  const bool Any = !FResult.empty();
  FreeResult();
  return Any ? TOrdersAnswer::Orders : TOrdersAnswer::NoOrders;
}

uint64_t TQorSqlInterface::SessionId() const { return FConnection ? FConnection->SessionId() : 0; }

TOrdersAnswer PlayerHasOrders(const std::string& Key) {
  return QorSqlInterface ? QorSqlInterface->HasOrders(Key) : TOrdersAnswer::Unknown;
}

// ---- TQorMultiPlayerUser ---------------------------------------------------------------------

void TQorMultiPlayerUser::Clear() {
  // Wiped before the assignment, which by itself does not promise to overwrite the old characters.
  Plat::WipeText(user_password);
  *this = TQorMultiPlayerUser();
}

// Without a client, or when the query fails or finds no row, the record keeps its former content;
// the login therefore clears it beforehand.
void TQorMultiPlayerUser::Load(const std::string& Email) {
  if (!QorSqlInterface) return;
  if (!QorSqlInterface->Query("SELECT * FROM qor_user_list WHERE user_email=?", {Email})) return;
  for (const Plat::TDbRow& Row : QorSqlInterface->Result()) {
    // A new record per row keeps values of an earlier row out of NULL columns and a half-read row
    // out of the global record.
    TQorMultiPlayerUser U;
    const std::string Bad = ReadUserRow(Row, U);
    if (!Bad.empty()) {
      Log({"TQorMultiPlayerUser", "Incorrect User email :", Email, "unreadable:", Bad}, sevError);
      Clear();
      break;
    }
    *this = std::move(U);
  }
  QorSqlInterface->FreeResult();
}

bool TQorMultiPlayerUser::CheckPassword(const std::string& Text) const {
  Plat::TMd5 Stored{};
  // An empty record has no 32-character digest, so it matches no password, not even an empty one.
  if (!ReadDigest(user_password, Stored)) return false;
  const Plat::TMd5 Typed = Plat::Md5(Text);
  return Plat::SameBytes(Typed.data(), Stored.data(), Stored.size());
}

// ---- TLogMsg and TQorFtpInterface ------------------------------------------------------------

TLogMsg::TLogMsg() {
  // Must come first, since back() on an empty string is undefined. FFileName then stays empty,
  // which turns Add into a no-op.
  if (LogsFolder.empty()) return;
  const std::string Folder = LogsFolder.back() == '\\' || LogsFolder.back() == '/' ? LogsFolder : LogsFolder + "\\";
  FFileName = Folder + "ftp.log";
  // Whatever stands at the name goes, never followed; the log starts as a new file.
  if (!Plat::WriteNewFile(FFileName, std::string()))
    Log({"TLogMsg", "The log file could not be written:", FFileName}, sevWarning);
}

void TLogMsg::Add(const std::string& Message) {
  if (FFileName.empty()) return;
  Plat::AppendFile(FFileName, NowText() + ": " + Message + "\r\n");
}

TQorFtpInterface::TQorFtpInterface() {
  FLog = std::make_unique<TLogMsg>();
  FClient = std::make_unique<Plat::TFtpClient>();
  FLog->Add("!! Client Created");
  // The callbacks capture this and write to FLog, so the log is created before them, and they are
  // set before Connect so that the test session is logged too.
  FClient->OnRequestDone = [this](int32_t Request, int32_t Error) {
    FLog->Add("-> Request " + std::to_string(Request) + " Done.");
    FLog->Add("-> StatusCode = " + std::to_string(FClient->StatusCode()));
    FLog->Add("-> LastResponse was : '" + OneLine(FClient->LastResponse()) + "'");
    if (Error != 0)
      FLog->Add("Error = " + std::to_string(Error) + " (" + FClient->ErrorMessage() + ")");
    else
      FLog->Add("No error");
  };
  FClient->OnSessionConnected = [this](int32_t Error) {
    FLog->Add("!! Session Connected, error = " + std::to_string(Error));
  };
  FClient->OnSessionClosed = [this](int32_t Error) {
    FLog->Add("!! Session Closed, error = " + std::to_string(Error));
  };
  FClient->OnStateChange = [this](int32_t State) { FStateText = std::to_string(State); };
  FLog->Add("!! Client Init Done");
  // Keeps the outcome of the test: it stays true after Disconnect, and means that the server
  // accepted the login, not that a session is open now.
  Connected = Connect();
  if (Connected) Disconnect();
}

// Defined here because the header only forward-declares the FTP client, and unique_ptr needs the
// complete type to delete it.
TQorFtpInterface::~TQorFtpInterface() = default;

bool TQorFtpInterface::Connect() {
  if (FClient->Connected()) return true;
  Plat::TFtpSettings S;
  S.Host = mpFtpHost;
  S.Port = mpFtpPort;
  S.User = mpFtpUser;
  S.Password = mpFtpPassword;
  S.TimeoutSec = mpNetTimeout;
  const bool Ok = FClient->Open(S);
  // Clears this function's copy of the password, whether or not the session opened; the setting
  // itself is kept.
  Plat::WipeText(S.Password);
  return Ok;
}

void TQorFtpInterface::Disconnect() {
  if (FClient->Connected()) FClient->Quit();
}

// ---- the mode --------------------------------------------------------------------------------

void CloseMultiplayerMode(int32_t Code) {
  // Code 1 and unlisted codes log nothing, but unlisted codes still leave the active states below.
  switch (Code) {
    case 0:
      Log({"#LOC-Multiplayer Mode", "An Unknown Error Occurs !"}, sevCritical);
      break;
    case 2:
      Log({"#LOC-Multiplayer Mode", "No response from the server !\n\rPlease verify your internet connexion"},
          sevError);
      break;
    case 3:
      Log({"#LOC-Multiplayer Mode", "Invalid Password !"}, sevError);
      break;
    default:
      break;
  }
  // Destroys the clients, so no pointer or reference to them, or to their result rows, may be used
  // after this call.
  QorSqlInterface.reset();
  QorFtpInterface.reset();
  QorMultiPlayerUser.Clear();
  // Code 1 is the refused login: the game states stay as they are, so the login window is not
  // closed by this call.
  if (Code != 1 && MultiplayerWindows) MultiplayerWindows->LeaveActiveStates();
}

TLoginResult LoginMultiplayerUser(const std::string& Email, std::string& Password) {
  // The typed password lives only until it is checked, whatever the outcome.
  struct TWipe {
    // A reference to the caller's string, so its destructor wipes that string itself on every
    // return path below.
    std::string& S;
    ~TWipe() { Plat::WipeText(S); }
  } Wipe{Password};
  QorMultiPlayerUser.Clear();
  // A client left from an earlier login is reused. One that failed to connect is freed by
  // CloseMultiplayerMode, so the next try builds a new one.
  if (!QorSqlInterface) QorSqlInterface = std::make_unique<TQorSqlInterface>();
  if (!QorSqlInterface->Connected) {
    CloseMultiplayerMode(2);
    return TLoginResult::ServerUnreachable;
  }
  if (!QorFtpInterface) QorFtpInterface = std::make_unique<TQorFtpInterface>();
  if (!QorFtpInterface->Connected) {
    CloseMultiplayerMode(2);
    return TLoginResult::ServerUnreachable;
  }
  QorMultiPlayerUser.Load(Email);
  // An unknown e-mail, a closed account and a wrong password get the same answer and the
  // same end, so that the answer tells nobody which e-mails have accounts.
  const bool Known = QorMultiPlayerUser.user_id != 0 && QorMultiPlayerUser.user_active;
  // Evaluated even when the account is unknown; the empty record then simply gives false.
  const bool Right = QorMultiPlayerUser.CheckPassword(Password);
  if (!Known || !Right) {
    // Emptied before the message is shown, so the loaded account is not held while a modal box
    // waits for the player.
    QorMultiPlayerUser.Clear();
    ShowMessage(LoginRefusedText);
    CloseMultiplayerMode(1);
    return TLoginResult::Refused;
  }
  if (MultiplayerWindows) {
    // RememberMe is asked after this call, so an implementation must still be able to answer for
    // the check box once the window is closed.
    MultiplayerWindows->CloseLoginWindow();
    // A line break would smuggle further keys into the option file.
    if (MultiplayerWindows->RememberMe() && Email.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
      // The e-mail alone: a stored digest would log in anywhere; an old one is blanked.
      MultiplayerLogin = Email;
      MultiplayerPass.clear();
      WriteOptionLine("General.opt", "MultiplayerLogin", MultiplayerLogin);
      WriteOptionLine("General.opt", "MultiplayerPass", "");
    }
  }
  return TLoginResult::LoggedIn;
}
