// The FTP client's dialogue against a scripted server on a loopback socket: multi-line
// answers, the login's steps, answers it must refuse, and names that would carry commands.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/UFtpClient.h"

namespace {

// Accepts one connection, sends Greeting, then answers each command line with the next
// answer of Answers; records the commands received.
class TScriptedServer {
public:
  // Port 0 from the zeroed address lets the system choose a free port, which getsockname then
  // reports. The socket already listens before the thread starts, so a client may connect as soon
  // as the constructor returns.
  TScriptedServer(std::string Greeting, std::vector<std::string> Answers)
      : FGreeting(std::move(Greeting)), FAnswers(std::move(Answers)) {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t L = sizeof(A);
    ::bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof(A));
    ::listen(FListen, 1);
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &L);
    Port = ntohs(A.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  // Shutting the listening socket down wakes an accept still waiting when no client came;
  // otherwise the join would hang. With a client connected, the thread ends only when that side
  // closes, so the tests declare the client after the server and it is destroyed first. The socket
  // is closed after the join, when the thread no longer uses it.
  ~TScriptedServer() {
    ::shutdown(FListen, SHUT_RDWR);
    FThread.join();
    ::close(FListen);
  }
  int Port = 0;
  std::vector<std::string> Commands;

private:
  void Serve() {
    const int C = ::accept(FListen, nullptr, nullptr);
    if (C < 0) return;
    ::send(C, FGreeting.data(), FGreeting.size(), MSG_NOSIGNAL);
    std::string Buf;
    size_t Next = 0;
    char Chunk[256];
    for (;;) {
      const ssize_t N = ::recv(C, Chunk, sizeof(Chunk), 0);
      if (N <= 0) break;
      Buf.append(Chunk, static_cast<size_t>(N));
      // One recv may bring part of a command or several at once, so whole lines are cut from Buf
      // and an unfinished one waits there for more bytes.
      for (size_t End; (End = Buf.find("\r\n")) != std::string::npos;) {
        Commands.push_back(Buf.substr(0, End));
        Buf.erase(0, End + 2);
        // Once the answers run out, commands are still recorded but get no reply; the timeout case
        // relies on this silence.
        if (Next < FAnswers.size()) {
          const std::string& A = FAnswers[Next++];
          ::send(C, A.data(), A.size(), MSG_NOSIGNAL);
        }
      }
    }
    ::close(C);
  }
  int FListen = -1;
  std::string FGreeting;
  std::vector<std::string> FAnswers;
  std::thread FThread;
};

Plat::TFtpSettings Settings(int Port) {
  Plat::TFtpSettings S;
  S.Host = "127.0.0.1";
  S.Port = std::to_string(Port);
  S.User = "player";
  S.Password = "secret";
  S.Account = "acct";
  S.TimeoutSec = 2;
  return S;
}

TEST(FtpClient, LogsInThroughMultiLineAnswersAndQuits) {
  std::vector<std::string> Events;
  {
    // An answer whose code is followed by a hyphen goes on until a line with the same code and a
    // space. The line " please" has no code and still belongs to the 332 answer. The four answers
    // serve the user name, the password, the account and the quit.
    TScriptedServer Server("220-Welcome\r\n220-to the server\r\n220 ready\r\n",
                           {"331 password\r\n", "332-account\r\n please\r\n332 now\r\n", "230 in\r\n", "221 bye\r\n"});
    Plat::TFtpClient C;
    C.OnSessionConnected = [&](int32_t E) { Events.push_back("connected " + std::to_string(E)); };
    C.OnRequestDone = [&](int32_t R, int32_t E) {
      Events.push_back("done " + std::to_string(R) + " " + std::to_string(E) + " " + std::to_string(C.StatusCode()));
    };
    C.OnSessionClosed = [&](int32_t E) { Events.push_back("closed " + std::to_string(E)); };
    ASSERT_TRUE(C.Open(Settings(Server.Port)));
    EXPECT_TRUE(C.Connected());
    C.Quit();
    EXPECT_FALSE(C.Connected());
    EXPECT_EQ(C.LastResponse(), "221 bye");
  }
  // Request 1 is the whole login, reported once with the final 230 and not for the steps 331 and
  // 332; request 2 is the quit. The check stands after the block, so a second "closed" from the
  // client's destruction would show up too.
  EXPECT_EQ(Events, (std::vector<std::string>{"connected 0", "done 1 0 230", "done 2 0 221", "closed 0"}));
}

TEST(FtpClient, RefusesWhatTheServerOrTheSettingsGetWrong) {
  struct TCase {
    const char* Why;
    std::string Greeting;
    std::vector<std::string> Answers;
    std::string User;
    int32_t Error;
  };
  // A refusal by the server is reported as its own status code, anything else as an errno value.
  // The endless line never gets a line end, so the client has to give up on its length. The user
  // name with a line break would send DELE as a second command, hence EINVAL.
  const std::vector<TCase> Cases = {
      {"login refused", "220 ok\r\n", {"331 pw\r\n", "530 no\r\n"}, "player", 530},
      {"service not ready", "421 busy\r\n", {}, "player", 421},
      {"no status code", "hello\r\n", {}, "player", EPROTO},
      {"endless line", "220 " + std::string(20000, 'x'), {}, "player", EPROTO},
      {"silent after the greeting", "220 ok\r\n", {}, "player", ETIMEDOUT},
      {"a line break in the name", "220 ok\r\n", {}, "player\r\nDELE x", EINVAL},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Why);
    // No case expects -1, so a callback that never ran makes the comparison fail.
    int32_t Error = -1;
    {
      TScriptedServer Server(C.Greeting, C.Answers);
      Plat::TFtpClient Client;
      Client.OnRequestDone = [&](int32_t, int32_t E) { Error = E; };
      Plat::TFtpSettings S = Settings(Server.Port);
      S.User = C.User;
      // The silent case waits for the full timeout, so it is kept at one second.
      S.TimeoutSec = 1;
      EXPECT_FALSE(Client.Open(S));
      EXPECT_FALSE(Client.Connected());
    }
    EXPECT_EQ(Error, C.Error);
  }
}

}  // namespace
