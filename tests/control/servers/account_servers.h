// Real servers for the account client's tests, started once per test program: a database
// server of its own (a fresh data folder, TLS with a certificate of a test authority, a
// database account with a password, the two account tables filled with a few accounts) and
// an FTP server on a free local port with an empty root. Both run as the user running the
// tests, listen on 127.0.0.1 only and are stopped, with their scratch folder removed, at the
// end of the program, also when a test fails. Where a needed program is missing every test
// fails with a message naming the Debian package.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qortest {

struct TAccountServers {
  std::string Missing;  // what is missing, '' when both servers run
  std::filesystem::path Dir;
  std::string CAFile, OtherCAFile;  // the servers' authority, and an unrelated one
  int32_t SqlPort = 0, FtpPort = 0, SilentPort = 0;
  std::string SqlUser = "qorgame", SqlPassword, AdminUser = "qoradmin", AdminPassword;
  std::string FtpUser = "qorftp", FtpPassword;
  std::filesystem::path FtpRoot, FtpServerLog;
  pid_t SqlPid = -1, FtpPid = -1;
  int SilentSocket = -1;  // a listener that never answers

  bool Start();
  void Stop();
};

// The running servers of this program (started by the first call).
TAccountServers& AccountServers();

}  // namespace qortest
