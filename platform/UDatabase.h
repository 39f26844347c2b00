// A small client of a MariaDB/MySQL server over the MariaDB C client library. Only this
// module sees the library: callers speak in texts and rows. Every statement is prepared and
// its values are bound, never pasted into the statement text, and every connection asks for
// TLS and checks the server's certificate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Plat {

struct TDbSettings {
  std::string Host;        // name or address; '' with Socket for a local server
  uint32_t Port = 0;       // 0: the library's default
  std::string Socket;      // unix socket; '' none
  std::string User, Password, Database;
  // The authority the server's certificate must chain to (a PEM file); '' the system's.
  std::string CAFile;
  bool Compress = true;
  // Seconds for connecting and for each read or write; below 1 means 1.
  int32_t TimeoutSec = 15;
};

// One value of a row: SQL NULL, or its bytes as text.
struct TDbValue {
  bool Null = true;
  std::string Text;
};
using TDbRow = std::vector<TDbValue>;

// Bounds of one statement's answer: a longer value or more rows fail the statement.
struct TDbLimits {
  size_t MaxRows = 1000;
  size_t MaxValueBytes = size_t(512) << 10;
};

class TDbConnection {
public:
  TDbConnection();
  ~TDbConnection();
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;

  // False when the client library could not give a handle.
  bool Initialized() const { return FHandle != nullptr; }
  // Opens the session; false with the library's error kept.
  bool Connect(const TDbSettings& Settings);
  bool Connected() const { return FConnected; }
  void Close();
  // Closes and opens the session again with the last settings.
  bool Reconnect();
  // True while the server answers on the open session.
  bool Ping();

  // Runs one statement whose "?" marks take Params in order, as texts. Rows receives the
  // answer's rows (none for a statement without a result). With StopAfterRows above 0 only
  // that many rows are read and the rest is dropped; otherwise more than Limits.MaxRows rows
  // fail the statement, as does any value longer than Limits.MaxValueBytes.
  bool Execute(const std::string& Sql, const std::vector<std::string>& Params,
               std::vector<TDbRow>& Rows, const TDbLimits& Limits = TDbLimits(),
               size_t StopAfterRows = 0);

  // The last error: the library's number (0 for a limit of ours) and message.
  uint32_t LastErrno() const { return FErrno; }
  const std::string& LastError() const { return FError; }
  // The server's id of this session (0 when none).
  uint64_t SessionId() const;

private:
  void* FHandle = nullptr;  // the library's connection handle
  bool FConnected = false;
  TDbSettings FSettings;
  uint32_t FErrno = 0;
  std::string FError;

  bool Open();
  void TakeError();
  void SetError(uint32_t Errno, const std::string& Text);
};

}  // namespace Plat
