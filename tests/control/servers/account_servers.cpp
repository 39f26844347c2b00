/*
 * Runs the programs the account tests talk to and ends them again. Start checks that they are
 * installed, makes a scratch folder, certificates and a database data folder, launches the
 * database and FTP servers as children, opens a listener that stays silent and polls until both
 * servers answer. A failed step puts its reason in Missing and returns false, leaving what was
 * already made in the members. Stop clears those members away, so it serves a failed start as well
 * as the end of the program. AccountServers ties both to the life of one static object.
 */
#include "account_servers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../support/TestEnv.h"
#include "platform/UDatabase.h"

namespace qortest {

namespace fs = std::filesystem;

namespace {

// Full paths, because execv does not search PATH.
const char* const MariadbServer = "/usr/sbin/mariadbd";
const char* const InstallDb = "/usr/bin/mariadb-install-db";
const char* const OpenSsl = "/usr/bin/openssl";
// Debian's own interpreter, whose packages hold the FTP server.
const char* const Python = "/usr/bin/python3";

// Starts Argv with its output in LogFile; the child dies with the test program.
pid_t Spawn(const std::vector<std::string>& Argv, const fs::path& LogFile) {
  // execv wants an array of char pointers closed by a null one. The pointers lead into Argv's
  // strings, and the array is filled before the fork so that the child has nothing left to
  // allocate.
  std::vector<char*> A;
  for (const std::string& S : Argv) A.push_back(const_cast<char*>(S.c_str()));
  A.push_back(nullptr);
  // Taken before the fork for the check in the child: if the parent died before prctl took effect,
  // no death signal would ever come, but getppid no longer gives this number and the child leaves
  // with 127.
  const pid_t Parent = ::getpid();
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != Parent) ::_exit(127);
    // Appending lets several programs write to one log in turn. O_CLOEXEC closes this descriptor
    // at exec while its copies on 1 and 2 stay open.
    const int Fd = ::open(LogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (Fd >= 0) {
      ::dup2(Fd, 1);
      ::dup2(Fd, 2);
    }
    // An empty standard input, so that no program can wait for someone to type.
    const int Null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (Null >= 0) ::dup2(Null, 0);
    ::execv(A[0], A.data());
    ::_exit(127);
  }
  // Only the parent gets here, since the child ends in execv or _exit. The value is -1 when the
  // fork failed.
  return Pid;
}

// Runs a program to its end and gives its exit code. The answer is -1 when the fork failed or a
// signal ended the program, and 127 also when it could not be executed.
int Run(const std::vector<std::string>& Argv, const fs::path& LogFile) {
  const pid_t Pid = Spawn(Argv, LogFile);
  if (Pid < 0) return -1;
  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// Stops a child with SIGTERM, and SIGKILL after 20 s.
void StopChild(pid_t& Pid) {
  // A pid of -1 stands for not started or already stopped, which makes a second call harmless.
  // Passed on to kill, 0 or -1 would address a whole group of processes instead of one child.
  if (Pid <= 0) return;
  ::kill(Pid, SIGTERM);
  for (int I = 0; I < 200; ++I) {
    int Status = 0;
    // WNOHANG returns 0 while the child still runs. Getting its pid back means that it has ended
    // and has been reaped.
    if (::waitpid(Pid, &Status, WNOHANG) == Pid) {
      Pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(Pid, SIGKILL);
  ::waitpid(Pid, nullptr, 0);
  Pid = -1;
}

// The address is bound with port 0, which makes the kernel choose an unused port, and getsockname
// reads the choice back. The socket is closed before returning so that a server can bind the port
// itself. 0 means failure.
int FreePort() {
  const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t L = sizeof(A);
  int Port = 0;
  if (::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof(A)) == 0 &&
      ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &L) == 0)
    Port = ntohs(A.sin_port);
  ::close(S);
  return Port;
}

// Two digits a byte, the high half first: the byte 0xA7 becomes "a7", and RandomHex(12) gives 24
// characters. With nothing but hex digits, the result can stand between quotes in init.sql without
// escaping.
std::string RandomHex(size_t Bytes) {
  std::ifstream R("/dev/urandom", std::ios::binary);
  std::string Out;
  static const char* D = "0123456789abcdef";
  for (size_t I = 0; I < Bytes; ++I) {
    const unsigned char C = static_cast<unsigned char>(R.get());
    Out += D[C >> 4];
    Out += D[C & 15];
  }
  return Out;
}

// The greeting of a TCP server on 127.0.0.1, within a second.
bool Greets(int Port, const std::string& Prefix) {
  const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_port = htons(static_cast<uint16_t>(Port));
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool Ok = false;
  if (::connect(S, reinterpret_cast<sockaddr*>(&A), sizeof(A)) == 0) {
    pollfd P{S, POLLIN, 0};
    char Buf[64] = {};
    // One byte less than the zeroed buffer is read, so the text stays terminated. rfind from
    // position 0 matches the prefix at the start only.
    if (::poll(&P, 1, 1000) > 0 && ::recv(S, Buf, sizeof(Buf) - 1, 0) > 0) Ok = std::string(Buf).rfind(Prefix, 0) == 0;
  }
  ::close(S);
  return Ok;
}

bool Executable(const char* Path) { return ::access(Path, X_OK) == 0; }

// The end of a log, for a failure message (the scratch folder goes with the servers).
std::string Tail(const fs::path& F) {
  // The notes of refused connections while waiting for the server say nothing.
  std::string S;
  for (const std::string& L : SplitLines(ReadBytes(F) + "\r\n"))
    if (L.find("Aborted connection") == std::string::npos && L.find("Access denied") == std::string::npos)
      S += L + "\n";
  // The last 3000 bytes are kept: a text of 5000 starts at byte 2000.
  return S.size() > 3000 ? S.substr(S.size() - 3000) : S;
}

}  // namespace

bool TAccountServers::Start() {
  if (!Executable(MariadbServer) || !Executable(InstallDb)) {
    Missing = "the database server is missing (" + std::string(MariadbServer) +
              "): install the Debian package mariadb-server (make deps)";
    return false;
  }
  if (!Executable(OpenSsl)) {
    Missing = "openssl is missing: install the Debian package openssl (make deps)";
    return false;
  }
  Dir = MakeTempDir();
  if (Dir.empty()) {
    Missing = "no scratch folder";
    return false;
  }
  const fs::path Log = Dir / "setup.log";
  // Importing the module shows whether it is installed for this very interpreter, because a failed
  // import ends Python with a non-zero code.
  if (!Executable(Python) || Run({Python, "-c", "import pyftpdlib"}, Log) != 0) {
    Missing = "the FTP server is missing: install the Debian package python3-pyftpdlib (make deps)";
    return false;
  }

  // A test authority, the servers' certificate signed by it, and an unrelated authority.
  auto Ssl = [&](std::vector<std::string> Args) {
    Args.insert(Args.begin(), OpenSsl);
    return Run(Args, Log) == 0;
  };
  const std::string D = Dir.string() + "/";
  std::ofstream(Dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  const std::vector<std::string> Ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  // Puts the options for a new unencrypted elliptic-curve key between the two halves. With "req
  // -x509" the result is a self-signed authority, with plain "req" a request still to be signed.
  auto Req = [&](std::vector<std::string> Head, const std::vector<std::string>& Tail) {
    Head.insert(Head.end(), Ec.begin(), Ec.end());
    Head.insert(Head.end(), Tail.begin(), Tail.end());
    return Ssl(Head);
  };
  CAFile = D + "ca.pem";
  OtherCAFile = D + "other.pem";
  // The chain stops at the first failure, and its order counts: signing server.csr needs both the
  // authority's key and the request.
  if (!Req({"req", "-x509"}, {"-keyout", D + "ca.key", "-out", CAFile, "-days", "3", "-subj", "/CN=Qor Test Authority"}) ||
      !Req({"req"}, {"-keyout", D + "server.key", "-out", D + "server.csr", "-subj", "/CN=localhost"}) ||
      !Ssl({"x509", "-req", "-in", D + "server.csr", "-CA", CAFile, "-CAkey", D + "ca.key", "-CAcreateserial",
            "-out", D + "server.pem", "-days", "3", "-extfile", D + "ext.cnf"}) ||
      !Req({"req", "-x509"}, {"-keyout", D + "other.key", "-out", OtherCAFile, "-days", "3", "-subj", "/CN=Other Authority"})) {
    Missing = "the test certificates could not be made:\n" + Tail(Log);
    return false;
  }

  // The data folder, and the tables and accounts the server makes as it starts.
  const bool Root = ::geteuid() == 0;
  // --no-defaults keeps the machine's own option files out and has to be the first option.
  std::vector<std::string> Install = {InstallDb, "--no-defaults", "--datadir=" + D + "data", "--skip-test-db",
                                      "--auth-root-authentication-method=socket", "--innodb-log-file-size=4M"};
  // The server refuses to run as root unless told so by name, and the data folder must belong to
  // the same user.
  if (Root) Install.push_back("--user=root");
  if (Run(Install, Log) != 0) {
    Missing = "mariadb-install-db failed:\n" + Tail(Log);
    return false;
  }
  SqlPassword = RandomHex(12);
  AdminPassword = RandomHex(12);
  {
    // One statement a line: the server reads its start-up file line by line.
    std::ofstream I(Dir / "init.sql");
    // The accounts each serve a login case: 8 is closed, 9 has its digest in upper case, 10 is
    // mostly NULL, 11 holds a word in a number column, 12 has a name of 1 MB, and the last has no
    // id. Account 13 gets K1 to K10000 from a sequence table, 58,893 characters with separators,
    // well under the raised group_concat limit. The game's account may only read and must use TLS.
    I << "CREATE DATABASE netprod;\n"
         "USE netprod;\n"
         "CREATE TABLE netprod.qor_user_list (user_id INT NULL, user_active VARCHAR(8), user_email VARCHAR(255), "
         "user_password VARCHAR(64), user_regdate VARCHAR(40), user_lastvisit VARCHAR(40), user_timezone VARCHAR(40), "
         "user_lang VARCHAR(40), user_birthdate VARCHAR(40), user_realname LONGTEXT, user_pseudo VARCHAR(64), "
         "user_playedgames VARCHAR(40), user_wingames VARCHAR(40), user_losedgames VARCHAR(40), user_country VARCHAR(64), "
         "user_level VARCHAR(40), user_key_list LONGTEXT, user_last_connection DATETIME);\n"
         "CREATE TABLE netprod.qor_ord_list (userkey VARCHAR(255), ord_turn INT);\n"
         "INSERT INTO netprod.qor_user_list VALUES (7, '1', 'alice@example.org', MD5('correct horse'), '45000.5', "
         "'45001.25', '-5', '2', '29000.75', 'Alice Liddell', 'alice', '12', '7', '5', 'England', '3', "
         "'K-ALICE|K-ALICE-2||K-3|', '2026-01-01 10:00:00');\n"
         "INSERT INTO netprod.qor_user_list VALUES (8, '0', 'bob@example.org', MD5('bobpass'), '1', '1', '0', '1', '1', "
         "'Bob', 'bob', '0', '0', '0', 'France', '1', 'K-BOB', NULL);\n"
         "INSERT INTO netprod.qor_user_list VALUES (9, '1', 'carol@example.org', UPPER(MD5('carolpass')), '1', '1', '0', "
         "'1', '1', 'Carol', 'carol', '0', '0', '0', 'Spain', '1', 'K-CAROL', NULL);\n"
         "INSERT INTO netprod.qor_user_list (user_id, user_active, user_email, user_password) VALUES (10, '1', "
         "'nulls@example.org', MD5('nullpass'));\n"
         "INSERT INTO netprod.qor_user_list VALUES (11, '1', 'words@example.org', MD5('wordpass'), '1', '1', '0', 'two', "
         "'1', 'W', 'w', '0', '0', '0', 'Italy', '1', 'K-W', NULL);\n"
         "INSERT INTO netprod.qor_user_list VALUES (12, '1', 'big@example.org', MD5('bigpass'), '1', '1', '0', '1', '1', "
         "REPEAT('x', 1048576), 'big', '0', '0', '0', 'Prussia', '1', 'K-BIG', NULL);\n"
         "SET SESSION group_concat_max_len = 4194304;\n"
         "INSERT INTO netprod.qor_user_list SELECT 13, '1', 'keys@example.org', MD5('keypass'), '1', '1', '0', '1', '1', "
         "'Keys', 'keys', '0', '0', '0', 'Austria', '1', GROUP_CONCAT(CONCAT('K', seq) ORDER BY seq SEPARATOR '|'), NULL "
         "FROM seq_1_to_10000;\n"
         "INSERT INTO netprod.qor_user_list (user_id, user_active, user_email, user_password) VALUES (NULL, '1', "
         "'noid@example.org', MD5('noidpass'));\n"
         "INSERT INTO netprod.qor_ord_list VALUES ('K-ALICE', 3), ('K-CAROL', 3);\n"
         "CREATE USER '" << SqlUser << "'@'127.0.0.1' IDENTIFIED BY '" << SqlPassword << "' REQUIRE SSL;\n"
         "GRANT SELECT ON netprod.* TO '" << SqlUser << "'@'127.0.0.1';\n"
         "CREATE USER '" << AdminUser << "'@'127.0.0.1' IDENTIFIED BY '" << AdminPassword << "';\n"
         "GRANT ALL PRIVILEGES ON *.* TO '" << AdminUser << "'@'127.0.0.1';\n";
  }
  SqlPort = FreePort();
  // --skip-name-resolve makes the server match accounts by address, as init.sql creates them for
  // 127.0.0.1.
  std::vector<std::string> Server = {MariadbServer, "--no-defaults", "--datadir=" + D + "data",
                                     "--socket=" + D + "mysqld.sock", "--port=" + std::to_string(SqlPort),
                                     "--bind-address=127.0.0.1", "--pid-file=" + D + "mysqld.pid",
                                     "--log-error=" + D + "server.log", "--init-file=" + D + "init.sql",
                                     "--ssl-ca=" + CAFile, "--ssl-cert=" + D + "server.pem",
                                     "--ssl-key=" + D + "server.key", "--innodb-log-file-size=4M",
                                     "--skip-log-bin", "--skip-name-resolve", "--tmpdir=" + D,
                                     "--max-allowed-packet=16M"};
  if (Root) Server.push_back("--user=root");
  SqlPid = Spawn(Server, Log);

  FtpRoot = Dir / "ftproot";
  fs::create_directories(FtpRoot);
  FtpPassword = RandomHex(8);
  FtpPort = FreePort();
  FtpServerLog = Dir / "ftpserver.log";
  FtpPid = Spawn({Python, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(FtpPort), "-d",
                  FtpRoot.string(), "-u", FtpUser, "-P", FtpPassword},
                 FtpServerLog);

  // A listener that takes connections and never says a word.
  SilentSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t L = sizeof(A);
  // No accept follows: the kernel completes connections for a listening socket by itself, so a
  // client connects and then waits in vain for a greeting.
  if (::bind(SilentSocket, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0 || ::listen(SilentSocket, 8) != 0 ||
      ::getsockname(SilentSocket, reinterpret_cast<sockaddr*>(&A), &L) != 0) {
    Missing = "no silent listener";
    return false;
  }
  SilentPort = ntohs(A.sin_port);

  // Both servers answer within a minute, or the start failed.
  bool SqlUp = false, FtpUp = false;
  std::string SqlError;
  // Each server is asked until it has answered once. 600 pauses of 100 ms make the minute.
  for (int I = 0; I < 600 && !(SqlUp && FtpUp); ++I) {
    if (!FtpUp) FtpUp = Greets(FtpPort, "220");
    if (!SqlUp) {
      Plat::TDbConnection C;
      Plat::TDbSettings S;
      S.Host = "127.0.0.1";
      S.Port = static_cast<uint32_t>(SqlPort);
      // init.sql creates this account last, so its login also shows that the tables are filled.
      S.User = AdminUser;
      S.Password = AdminPassword;
      S.CAFile = CAFile;
      S.TimeoutSec = 2;
      SqlUp = C.Connect(S);
      SqlError = C.LastError();
    }
    if (!(SqlUp && FtpUp)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!SqlUp) Missing = "the database server did not start: " + SqlError + "\n" + Tail(Dir / "setup.log") + Tail(Dir / "server.log");
  else if (!FtpUp) Missing = "the FTP server did not start:\n" + Tail(FtpServerLog);
  // Missing is still empty here unless one of the two lines above has set it.
  return Missing.empty();
}

// The servers are stopped before their folder is removed, since they write into it. Each member is
// reset once dealt with, so a further call finds nothing to do. Missing is kept, because the tests
// print it after a failed start.
void TAccountServers::Stop() {
  StopChild(SqlPid);
  StopChild(FtpPid);
  if (SilentSocket >= 0) ::close(SilentSocket);
  SilentSocket = -1;
  if (!Dir.empty()) {
    // With an error code, remove_all reports a failure instead of throwing, which matters in a
    // destructor at program end.
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
    Dir.clear();
  }
}

// The static is built on the first call and destroyed at program exit. A failed start is cleaned
// up at once and not tried again: later calls return the same object with Missing set.
TAccountServers& AccountServers() {
  struct THolder {
    TAccountServers S;
    THolder() {
      if (!S.Start()) S.Stop();
    }
    ~THolder() { S.Stop(); }
  };
  static THolder H;
  return H.S;
}

}  // namespace qortest
