// The online multiplayer mode's account service: the account database client with its
// keep-alive, the file-server probe with its log "ftp.log", the logged-in account and the
// login. The login window and the multiplayer status window reach the account server only
// through this header; the database and network libraries stay inside platform/.
//
// Servers, accounts and passwords come from the settings ("mpSql..." and "mpFtp..."). Every
// statement is prepared with bound values, the database session runs over TLS with the
// server's certificate checked, and no password is logged, shown or stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/UDatabase.h"

class TThreadTimer;
namespace Plat {
class TFtpClient;
}

// The answer to "did orders of this key arrive?": a failed or missing link is no "no".
enum class TOrdersAnswer { NoOrders, Orders, Unknown };

// ---- the account database client -------------------------------------------------------------
class TQorSqlInterface {
public:
  // Connects with the settings; on success the keep-alive pings the server every 60 s.
  TQorSqlInterface();
  ~TQorSqlInterface();
  TQorSqlInterface(const TQorSqlInterface&) = delete;
  TQorSqlInterface& operator=(const TQorSqlInterface&) = delete;

  bool Connected = false;

  // Runs one prepared statement with Params bound to its "?" marks; the rows are kept until
  // FreeResult. With StopAfterRows above 0 only that many rows are read.
  bool Query(const std::string& Sql, const std::vector<std::string>& Params, size_t StopAfterRows = 0);
  void FreeResult() { FResult.clear(); }
  const std::vector<Plat::TDbRow>& Result() const { return FResult; }
  void LogError();
  // The timer event: pings the server; a failed ping is reported and the session opened
  // again once.
  void OnKeepAlive();
  // Whether qor_ord_list holds a row for the key.
  TOrdersAnswer HasOrders(const std::string& Key);
  // The server's id of the session (0 when none).
  uint64_t SessionId() const;
  const TThreadTimer* KeepAliveTimer() const { return FKeepAlive.get(); }

private:
  std::unique_ptr<Plat::TDbConnection> FConnection;
  std::unique_ptr<TThreadTimer> FKeepAlive;
  std::vector<Plat::TDbRow> FResult;
};

// ---- the logged-in account (one row of qor_user_list) ----------------------------------------
class TQorMultiPlayerUser {
public:
  int32_t user_id = 0;
  bool user_active = false;
  std::string user_email;
  std::string user_password;  // MD5 digest of the password, 32 lower-case hexadecimal digits
  double user_regdate = 0;
  double user_lastvisit = 0;
  double user_timezone = 0;
  int32_t user_lang = 0;
  double user_birthdate = 0;
  std::string user_realname;
  std::string user_pseudo;
  int32_t user_playedgames = 0;
  int32_t user_wingames = 0;
  int32_t user_losedgames = 0;
  std::string user_country;
  int32_t user_level = 0;
  std::vector<std::string> user_key_list;

  // Fills the record from the account row of Email (the last row when there are several).
  // A row that cannot be read is reported and leaves the record empty.
  void Load(const std::string& Email);
  // True when the MD5 digest of Text is the stored digest. A digest typed as the password is
  // only text like any other.
  bool CheckPassword(const std::string& Text) const;
  void Clear();
};

// ---- the file-server probe -------------------------------------------------------------------
// A text log of its own: every line is the date and time, ": " and the message.
class TLogMsg {
public:
  // Starts the file empty ("ftp.log" of the Logs folder; none without a Logs folder).
  TLogMsg();
  void Add(const std::string& Message);
  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
};

class TQorFtpInterface {
public:
  // Opens a session with the settings, logs in and closes it again at once; no file is
  // transferred. Connected tells whether the server let us in.
  TQorFtpInterface();
  ~TQorFtpInterface();
  TQorFtpInterface(const TQorFtpInterface&) = delete;
  TQorFtpInterface& operator=(const TQorFtpInterface&) = delete;

  bool Connect();
  void Disconnect();
  bool Connected = false;

private:
  std::unique_ptr<TLogMsg> FLog;
  std::unique_ptr<Plat::TFtpClient> FClient;
  std::string FStateText;
};

// ---- the windows that use the mode -----------------------------------------------------------
// The login window and the game states, as the login reaches them. The presentation sets
// MultiplayerWindows; without it (no window) messages go to the main log and nothing closes.
class TMultiplayerWindows {
public:
  virtual ~TMultiplayerWindows() = default;
  // The modal message box.
  virtual void ShowMessage(const std::string& Text) = 0;
  // Closes the login window (game state 30).
  virtual void CloseLoginWindow() = 0;
  // The login window's check box "GUIRegisterWin.cbRememberMe".
  virtual bool RememberMe() const = 0;
  // Leaves every active game state.
  virtual void LeaveActiveStates() = 0;
};
extern TMultiplayerWindows* MultiplayerWindows;

// The mode's objects: the clients live from the first login until CloseMultiplayerMode; the
// account record for the whole run.
extern std::unique_ptr<TQorSqlInterface> QorSqlInterface;
extern std::unique_ptr<TQorFtpInterface> QorFtpInterface;
extern TQorMultiPlayerUser QorMultiPlayerUser;

// The one answer to a refused login: it does not tell an unknown e-mail from a wrong password.
extern const char* const LoginRefusedText;

// Ends the mode: 0 reports an unknown error (critical), 2 the server's silence and 3 an
// invalid password (errors), 1 nothing; frees both clients and clears the account; unless
// Code is 1, leaves every active game state.
void CloseMultiplayerMode(int32_t Code);

// The login window's validation.
enum class TLoginResult { ServerUnreachable, Refused, LoggedIn };
// Logs Email in with the typed Password, which is wiped once checked. On success the login
// window closes and, with "remember me" checked, the e-mail alone is kept in "General.opt".
TLoginResult LoginMultiplayerUser(const std::string& Email, std::string& Password);

// The status window's question for one player key, on the mode's client; Unknown without a
// client, without touching the network.
TOrdersAnswer PlayerHasOrders(const std::string& Key);
