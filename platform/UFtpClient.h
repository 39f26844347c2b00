// A small FTP client over POSIX sockets: it opens a control session, logs in and quits. It
// transfers no file. Every wait on the server is bounded by the settings' time limit, and
// each step is told to the owner through the events, as they happen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Plat {

struct TFtpSettings {
  std::string Host;
  std::string Port = "21";
  std::string User, Password, Account;
  // Seconds for connecting and for each answer of the server; below 1 means 1.
  int32_t TimeoutSec = 15;
};

// The requests the client makes.
constexpr int32_t ftpRqOpen = 1;  // connect and log in
constexpr int32_t ftpRqQuit = 2;

// The client's states.
constexpr int32_t ftpNotConnected = 0;
constexpr int32_t ftpConnecting = 1;
constexpr int32_t ftpReady = 2;
constexpr int32_t ftpWaitingAnswer = 3;

class TFtpClient {
public:
  TFtpClient() = default;
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  // Events. Error 0 is success; otherwise the system's error number for a socket failure
  // (ETIMEDOUT when the server kept silent) or the server's refusing status code.
  std::function<void(int32_t Request, int32_t Error)> OnRequestDone;
  std::function<void(int32_t Error)> OnSessionConnected;
  std::function<void(int32_t Error)> OnSessionClosed;
  std::function<void(int32_t State)> OnStateChange;

  // Connects and logs in; blocks until done. True when logged in.
  bool Open(const TFtpSettings& Settings);
  // Sends QUIT and closes the session; blocks until done.
  void Quit();
  bool Connected() const { return FSocket >= 0 && FLoggedIn; }

  int32_t State() const { return FState; }
  // The status code and whole text of the server's last answer.
  int32_t StatusCode() const { return FStatus; }
  const std::string& LastResponse() const { return FLastResponse; }
  // What went wrong with the last request ('' when nothing).
  const std::string& ErrorMessage() const { return FErrorMessage; }

private:
  int FSocket = -1;
  bool FLoggedIn = false;
  int32_t FState = ftpNotConnected;
  int32_t FStatus = 0;
  int32_t FTimeoutMs = 15000;
  std::string FLastResponse, FErrorMessage, FPending;

  void SetState(int32_t State);
  int32_t ConnectSocket(const TFtpSettings& S);
  // Reads one whole answer (all lines of a multi-line one); 0 or an error number.
  int32_t ReadAnswer();
  int32_t ReadLine(std::string& Line);
  int32_t SendLine(const std::string& Line);
  // Sends a command and reads its answer.
  int32_t Command(const std::string& Line);
  void CloseSocket();
  void Done(int32_t Request, int32_t Error);
};

}  // namespace Plat
