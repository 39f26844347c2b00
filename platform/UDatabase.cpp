/*
 * Wraps one client library connection and runs prepared statements on it. Connect stores the
 * settings and Open applies them to a handle, so Reconnect can repeat the work without being given
 * them again. Execute then prepares, binds the values, runs the statement and copies the answer
 * row by row into plain strings. Failures come back as false, with number and message left in
 * FErrno and FError, which a later success does not clear.
 */
#include "platform/UDatabase.h"

#include <mysql.h>

#include <memory>

namespace Plat {

namespace {

MYSQL* H(void* P) { return static_cast<MYSQL*>(P); }

// Closes a statement however the reading ends.
struct TStmtCloser {
  void operator()(MYSQL_STMT* S) const {
    if (S) mysql_stmt_close(S);
  }
};
struct TResCloser {
  void operator()(MYSQL_RES* R) const {
    if (R) mysql_free_result(R);
  }
};

}  // namespace

// The first Open uses this handle; later ones make their own once Close or a failed attempt has
// set it to null.
TDbConnection::TDbConnection() : FHandle(mysql_init(nullptr)) {}

TDbConnection::~TDbConnection() { Close(); }

void TDbConnection::SetError(uint32_t Errno, const std::string& Text) {
  FErrno = Errno;
  FError = Text;
}

void TDbConnection::TakeError() {
  if (FHandle)
    SetError(mysql_errno(H(FHandle)), mysql_error(H(FHandle)));
  else
    SetError(0, "no connection handle");
}

bool TDbConnection::Connect(const TDbSettings& Settings) {
  FSettings = Settings;
  return Open();
}

bool TDbConnection::Open() {
  // A handle carries one session, so an open one is given up before the options are set for the
  // next.
  if (FConnected) Close();
  if (!FHandle) FHandle = mysql_init(nullptr);
  if (!FHandle) {
    SetError(0, "the client library gave no connection handle");
    return false;
  }
  MYSQL* M = H(FHandle);
  // Zero or a negative setting becomes 1 second, since the cast to unsigned would turn -1 into a
  // huge timeout.
  const unsigned int Timeout = static_cast<unsigned int>(FSettings.TimeoutSec < 1 ? 1 : FSettings.TimeoutSec);
  mysql_optionsv(M, MYSQL_OPT_CONNECT_TIMEOUT, &Timeout);
  mysql_optionsv(M, MYSQL_OPT_READ_TIMEOUT, &Timeout);
  mysql_optionsv(M, MYSQL_OPT_WRITE_TIMEOUT, &Timeout);
  // A server may not ask for the client's local files.
  const unsigned int NoLocalFiles = 0;
  mysql_optionsv(M, MYSQL_OPT_LOCAL_INFILE, &NoLocalFiles);
  // TLS is required and the server must prove who it is: no fall-back to a clear session
  // and no unchecked certificate.
  const my_bool On = 1;
  mysql_optionsv(M, MYSQL_OPT_SSL_ENFORCE, &On);
  mysql_optionsv(M, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &On);
  if (!FSettings.CAFile.empty()) mysql_optionsv(M, MYSQL_OPT_SSL_CA, FSettings.CAFile.c_str());
  unsigned long Flags = CLIENT_SSL;
  if (FSettings.Compress) Flags |= CLIENT_COMPRESS;
  // The library takes a null pointer as "not given" and uses its default. The pointers lead into
  // FSettings, which stays unchanged during the call.
  auto Opt = [](const std::string& S) { return S.empty() ? nullptr : S.c_str(); };
  if (!mysql_real_connect(M, Opt(FSettings.Host), FSettings.User.c_str(), FSettings.Password.c_str(),
                          Opt(FSettings.Database), FSettings.Port, Opt(FSettings.Socket), Flags)) {
    // Must come before mysql_close, because the error number and text are read from the handle.
    TakeError();
    // A failed handle is spent: the next attempt starts from a fresh one.
    mysql_close(M);
    FHandle = nullptr;
    return false;
  }
  FConnected = true;
  return true;
}

void TDbConnection::Close() {
  if (FHandle) mysql_close(H(FHandle));
  FHandle = nullptr;
  FConnected = false;
}

bool TDbConnection::Reconnect() {
  // Open closes only a connected handle; closing here also drops one that never connected.
  // FSettings survives it.
  Close();
  return Open();
}

bool TDbConnection::Ping() {
  if (!FConnected || !FHandle) {
    SetError(0, "not connected");
    return false;
  }
  if (mysql_ping(H(FHandle)) != 0) {
    TakeError();
    return false;
  }
  return true;
}

// The id belongs to the session, not to this object, so it differs after a Reconnect.
uint64_t TDbConnection::SessionId() const {
  return FConnected && FHandle ? mysql_thread_id(H(FHandle)) : 0;
}

bool TDbConnection::Execute(const std::string& Sql, const std::vector<std::string>& Params,
                            std::vector<TDbRow>& Rows, const TDbLimits& Limits, size_t StopAfterRows) {
  Rows.clear();
  if (!FConnected || !FHandle) {
    SetError(0, "not connected");
    return false;
  }
  // Declared before Meta, so that on every return the result metadata is freed first and the
  // statement closed after it.
  std::unique_ptr<MYSQL_STMT, TStmtCloser> St(mysql_stmt_init(H(FHandle)));
  if (!St) {
    TakeError();
    return false;
  }
  // Copies the statement's error while St is still alive and returns false, so that callers can
  // return its result directly.
  auto StmtFails = [&] {
    SetError(mysql_stmt_errno(St.get()), mysql_stmt_error(St.get()));
    return false;
  };
  if (mysql_stmt_prepare(St.get(), Sql.data(), Sql.size()) != 0) return StmtFails();
  // The library reads one bind entry per mark in the statement, so with fewer values it would read
  // past the end of In.
  if (mysql_stmt_param_count(St.get()) != Params.size()) {
    SetError(0, "the statement takes " + std::to_string(mysql_stmt_param_count(St.get())) +
                    " values, " + std::to_string(Params.size()) + " given");
    return false;
  }
  std::vector<MYSQL_BIND> In(Params.size());
  // Each bind keeps a pointer to its length, so this vector gets its full size at once and must
  // not grow before the statement has run.
  std::vector<unsigned long> InLen(Params.size());
  for (size_t I = 0; I < Params.size(); ++I) {
    InLen[I] = Params[I].size();
    In[I].buffer_type = MYSQL_TYPE_STRING;
    // The cast only satisfies the field's type: a parameter's buffer is read, not written.
    In[I].buffer = const_cast<char*>(Params[I].data());
    In[I].buffer_length = Params[I].size();
    In[I].length = &InLen[I];
  }
  if (!In.empty() && mysql_stmt_bind_param(St.get(), In.data()) != 0) return StmtFails();
  if (mysql_stmt_execute(St.get()) != 0) return StmtFails();

  std::unique_ptr<MYSQL_RES, TResCloser> Meta(mysql_stmt_result_metadata(St.get()));
  // No metadata means either a statement without a result, which is a success with no rows, or a
  // failure; the error number tells them apart.
  if (!Meta) return mysql_stmt_errno(St.get()) == 0 ? true : StmtFails();
  const unsigned int Cols = mysql_num_fields(Meta.get());
  // Each value's length and NULL mark come first; its bytes are then fetched into a buffer of
  // that length, so that no value is cut and none costs more than it holds.
  std::vector<MYSQL_BIND> Out(Cols);
  std::vector<unsigned long> Len(Cols);
  std::vector<my_bool> IsNull(Cols), Err(Cols);
  for (unsigned int C = 0; C < Cols; ++C) {
    Out[C].buffer_type = MYSQL_TYPE_STRING;
    Out[C].buffer = nullptr;
    Out[C].buffer_length = 0;
    Out[C].length = &Len[C];
    Out[C].is_null = &IsNull[C];
    Out[C].error = &Err[C];
  }
  if (Cols > 0 && mysql_stmt_bind_result(St.get(), Out.data()) != 0) return StmtFails();
  for (;;) {
    const int R = mysql_stmt_fetch(St.get());
    if (R == MYSQL_NO_DATA) break;
    // Only 1 is an error. The fetch may also report truncated data, which is expected here because
    // the bound buffers have length 0.
    if (R == 1) return StmtFails();
    // Tested before the row is added: with MaxRows 1000, the 1000th row is kept and the 1001st
    // fails the statement. A StopAfterRows above 0 switches this limit off.
    if (StopAfterRows == 0 && Rows.size() >= Limits.MaxRows) {
      Rows.clear();
      SetError(0, "the answer holds more than " + std::to_string(Limits.MaxRows) + " rows");
      return false;
    }
    TDbRow Row(Cols);
    for (unsigned int C = 0; C < Cols; ++C) {
      // A fresh TDbValue is already marked Null, so there is nothing to set.
      if (IsNull[C]) continue;
      // Checked before the text is sized, so an oversized value costs no memory.
      if (Len[C] > Limits.MaxValueBytes) {
        Rows.clear();
        SetError(0, "a value of " + std::to_string(Len[C]) + " bytes is longer than " +
                        std::to_string(Limits.MaxValueBytes));
        return false;
      }
      Row[C].Null = false;
      Row[C].Text.assign(Len[C], '\0');
      // An empty string is already complete, and differs from NULL by the flag cleared above.
      if (Len[C] == 0) continue;
      MYSQL_BIND One{};
      unsigned long Got = 0;
      One.buffer_type = MYSQL_TYPE_STRING;
      One.buffer = Row[C].Text.data();
      One.buffer_length = Len[C];
      One.length = &Got;
      if (mysql_stmt_fetch_column(St.get(), &One, C, 0) != 0) return StmtFails();
    }
    Rows.push_back(std::move(Row));
    // Leaves without fetching the remaining rows; closing the statement discards them.
    if (StopAfterRows > 0 && Rows.size() >= StopAfterRows) break;
  }
  return true;
}

}  // namespace Plat
