/*
 * Runs the control side of an FTP session over one non-blocking socket, making the caller wait in
 * poll whenever the socket is not ready. Open connects, reads the greeting and logs in; its
 * commands, like the one Quit sends, go through Command, which sends one line and then reads one
 * whole answer. Bytes received beyond a line's end stay in FPending for the next read, so answers
 * pair with commands purely by order. Failures travel up as nonzero numbers, and Done passes the
 * result on to the owner.
 */
#include "platform/UFtpClient.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Plat {

namespace {

using TClock = std::chrono::steady_clock;

constexpr size_t MaxLineBytes = 8192;
constexpr int32_t MaxAnswerLines = 1000;

// Never negative, because poll takes a negative timeout as waiting without end. Less than a whole
// millisecond left counts as 0, which WaitFor reports as timed out.
int32_t MsLeft(TClock::time_point Deadline) {
  const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
  return Left > 0 ? static_cast<int32_t>(Left) : 0;
}

// Waits for the socket to become readable or writable until the deadline; 0 or an error
// number.
int32_t WaitFor(int Fd, short Events, TClock::time_point Deadline) {
  // A signal can interrupt poll; the next round waits only for the time still left, so repeated
  // signals cannot stretch the deadline.
  for (;;) {
    const int32_t Ms = MsLeft(Deadline);
    if (Ms <= 0) return ETIMEDOUT;
    pollfd P{Fd, Events, 0};
    const int R = ::poll(&P, 1, Ms);
    // Errors and hang-ups also make poll return above 0, so the socket call that follows has to
    // find out the real outcome.
    if (R > 0) return 0;
    if (R == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

bool HasLineBreak(const std::string& S) { return S.find_first_of("\r\n") != std::string::npos; }

}  // namespace

TFtpClient::~TFtpClient() { CloseSocket(); }

void TFtpClient::SetState(int32_t State) {
  if (State == FState) return;
  FState = State;
  if (OnStateChange) OnStateChange(State);
}

// Leftover bytes go with the socket, since the next session would otherwise read them as its
// greeting. Calling this with no socket open is harmless.
void TFtpClient::CloseSocket() {
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
  FLoggedIn = false;
  FPending.clear();
}

void TFtpClient::Done(int32_t Request, int32_t Error) {
  if (Error == 0) FErrorMessage.clear();
  if (OnRequestDone) OnRequestDone(Request, Error);
}

int32_t TFtpClient::ConnectSocket(const TFtpSettings& S) {
  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  addrinfo* List = nullptr;
  const int G = ::getaddrinfo(S.Host.c_str(), S.Port.c_str(), &Hints, &List);
  if (G != 0) {
    FErrorMessage = std::string("host not found: ") + ::gai_strerror(G);
    return G == EAI_SYSTEM ? errno : EHOSTUNREACH;
  }
  // One deadline covers all addresses of the host: with a limit of 15 s, a first address that
  // takes 10 s leaves 5 s for the others together.
  const auto Deadline = TClock::now() + std::chrono::milliseconds(FTimeoutMs);
  int32_t Err = EHOSTUNREACH;
  for (addrinfo* A = List; A; A = A->ai_next) {
    const int Fd = ::socket(A->ai_family, A->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, A->ai_protocol);
    if (Fd < 0) {
      Err = errno;
      continue;
    }
    if (::connect(Fd, A->ai_addr, A->ai_addrlen) != 0) {
      Err = errno;
      // A non-blocking connect usually reports EINPROGRESS. The socket turns writable when the
      // attempt ends, whether it worked or not, and SO_ERROR then holds the result.
      if (Err == EINPROGRESS) {
        Err = WaitFor(Fd, POLLOUT, Deadline);
        if (Err == 0) {
          int SoErr = 0;
          socklen_t L = sizeof(SoErr);
          Err = ::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &SoErr, &L) != 0 ? errno : SoErr;
        }
      }
    } else {
      Err = 0;
    }
    // Leaving the loop here skips the close below: FSocket now owns the descriptor, while those of
    // failed attempts are closed at once.
    if (Err == 0) {
      FSocket = Fd;
      break;
    }
    ::close(Fd);
  }
  ::freeaddrinfo(List);
  if (Err != 0) FErrorMessage = std::string("connection failed: ") + std::strerror(Err);
  return Err;
}

int32_t TFtpClient::ReadLine(std::string& Line) {
  // The limit runs for the whole line, not for each recv, so a server sending single bytes cannot
  // keep the call waiting beyond it.
  const auto Deadline = TClock::now() + std::chrono::milliseconds(FTimeoutMs);
  for (;;) {
    const size_t Lf = FPending.find('\n');
    if (Lf != std::string::npos) {
      Line = FPending.substr(0, Lf);
      FPending.erase(0, Lf + 1);
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      return 0;
    }
    // Checked only while no line feed has been found, which bounds what a server can make the
    // buffer hold without ending a line.
    if (FPending.size() > MaxLineBytes) {
      FErrorMessage = "the server's answer line is too long";
      return EPROTO;
    }
    if (int32_t E = WaitFor(FSocket, POLLIN, Deadline)) {
      FErrorMessage = E == ETIMEDOUT ? "the server did not answer in time" : std::strerror(E);
      return E;
    }
    char Buf[1024];
    const ssize_t N = ::recv(FSocket, Buf, sizeof(Buf), 0);
    if (N == 0) {
      FErrorMessage = "the server closed the connection";
      return ECONNRESET;
    }
    if (N < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      FErrorMessage = std::strerror(errno);
      return errno;
    }
    FPending.append(Buf, static_cast<size_t>(N));
  }
}

// An answer is "ddd text", or "ddd-text" followed by lines up to one that begins with the
// same three digits and a blank.
int32_t TFtpClient::ReadAnswer() {
  SetState(ftpWaitingAnswer);
  std::string Line, All;
  int32_t Lines = 0;
  if (int32_t E = ReadLine(Line)) return E;
  auto IsCode = [](const std::string& L) {
    return L.size() >= 3 && std::isdigit(static_cast<unsigned char>(L[0])) &&
           std::isdigit(static_cast<unsigned char>(L[1])) && std::isdigit(static_cast<unsigned char>(L[2]));
  };
  if (!IsCode(Line)) {
    FErrorMessage = "the server's answer has no status code";
    return EPROTO;
  }
  const std::string Code = Line.substr(0, 3);
  All = Line;
  // For example, "220-Welcome" sets Code to "220"; a following "230 text" or "220-more" is just
  // added to the text, and "220 Ready" ends the answer. The bare line "220" ends it too.
  if (Line.size() > 3 && Line[3] == '-') {
    for (;;) {
      if (++Lines > MaxAnswerLines) {
        FErrorMessage = "the server's answer is too long";
        return EPROTO;
      }
      if (int32_t E = ReadLine(Line)) return E;
      All += "\n" + Line;
      if (Line.size() >= 4 && Line.compare(0, 3, Code) == 0 && Line[3] == ' ') break;
      if (Line.size() == 3 && Line == Code) break;
    }
  }
  // Three checked digits always convert, to 0 to 999. Status and text are stored only once the
  // answer is complete, so a failed read leaves those of the answer before.
  FStatus = std::stoi(Code);
  FLastResponse = All;
  SetState(ftpReady);
  return 0;
}

int32_t TFtpClient::SendLine(const std::string& Line) {
  const std::string Out = Line + "\r\n";
  const auto Deadline = TClock::now() + std::chrono::milliseconds(FTimeoutMs);
  size_t Sent = 0;
  while (Sent < Out.size()) {
    // MSG_NOSIGNAL turns a connection closed by the peer into an EPIPE error instead of a SIGPIPE
    // that could end the process. send may take only part of the line, hence the offset.
    const ssize_t N = ::send(FSocket, Out.data() + Sent, Out.size() - Sent, MSG_NOSIGNAL);
    if (N > 0) {
      Sent += static_cast<size_t>(N);
      continue;
    }
    if (N < 0 && (errno == EINTR)) continue;
    if (N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (int32_t E = WaitFor(FSocket, POLLOUT, Deadline)) return E;
      continue;
    }
    FErrorMessage = std::strerror(errno);
    return errno;
  }
  return 0;
}

int32_t TFtpClient::Command(const std::string& Line) {
  if (int32_t E = SendLine(Line)) return E;
  return ReadAnswer();
}

bool TFtpClient::Open(const TFtpSettings& S) {
  if (Connected()) return true;
  CloseSocket();
  // 0 or a negative limit becomes 1000 ms.
  FTimeoutMs = (S.TimeoutSec < 1 ? 1 : S.TimeoutSec) * 1000;
  FStatus = 0;
  FLastResponse.clear();
  FErrorMessage.clear();
  // A line break in a name or password would let it carry further commands.
  if (HasLineBreak(S.User) || HasLineBreak(S.Password) || HasLineBreak(S.Account)) {
    FErrorMessage = "a line break in the account settings";
    Done(ftpRqOpen, EINVAL);
    return false;
  }
  SetState(ftpConnecting);
  int32_t E = ConnectSocket(S);
  if (E != 0) {
    SetState(ftpNotConnected);
    if (OnSessionConnected) OnSessionConnected(E);
    Done(ftpRqOpen, E);
    return false;
  }
  if (OnSessionConnected) OnSessionConnected(0);
  // A status outside the expected ones is the error of the request.
  auto Expect = [&](int32_t Err, std::initializer_list<int32_t> Good) {
    if (Err != 0) return Err;
    for (int32_t G : Good)
      if (FStatus == G) return 0;
    FErrorMessage = "refused by the server";
    return FStatus > 0 ? FStatus : EPROTO;
  };
  E = Expect(ReadAnswer(), {220});
  if (E == 0) E = Expect(Command("USER " + S.User), {230, 331, 332});
  // Each step depends on the status the step before left in FStatus. A 230 to USER skips both PASS
  // and ACCT; 331 leads to PASS, and a 332 from either USER or PASS leads to ACCT.
  if (E == 0 && FStatus == 331) E = Expect(Command("PASS " + S.Password), {230, 202, 332});
  if (E == 0 && FStatus == 332) E = Expect(Command("ACCT " + S.Account), {230, 202});
  FLoggedIn = E == 0;
  // FLoggedIn is set before the event, so a handler that asks Connected gets the final answer.
  Done(ftpRqOpen, E);
  if (E != 0) {
    CloseSocket();
    SetState(ftpNotConnected);
    if (OnSessionClosed) OnSessionClosed(E);
    return false;
  }
  return true;
}

void TFtpClient::Quit() {
  if (FSocket < 0) return;
  int32_t E = Command("QUIT");
  // Any status but 221 is reported as the error, yet the session is closed all the same.
  if (E == 0 && FStatus != 221) E = FStatus;
  Done(ftpRqQuit, E);
  CloseSocket();
  SetState(ftpNotConnected);
  if (OnSessionClosed) OnSessionClosed(E);
}

}  // namespace Plat
