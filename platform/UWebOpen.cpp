/*
 * Checks that a text is an https address and passes it to an opener, by default xdg-open started
 * as a child process. OpenWebAddress runs IsWebAddress first, so neither the default nor a
 * replacement opener receives a refused text.
 */
#include "platform/UWebOpen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace Plat {

namespace {

std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> F;
  return F;
}

std::string FindOnPath(const std::string& Program) {
  const char* P = std::getenv("PATH");
  if (!P) return "";
  std::string Path = P;
  size_t I = 0;
  while (I <= Path.size()) {
    size_t J = Path.find(':', I);
    if (J == std::string::npos) J = Path.size();
    const std::string Dir = Path.substr(I, J - I);
    // Empty and relative entries are passed over, so the current folder is not searched.
    if (!Dir.empty() && Dir[0] == '/') {
      const std::string Full = Dir + "/" + Program;
      struct stat St {};
      if (::stat(Full.c_str(), &St) == 0 && S_ISREG(St.st_mode) && ::access(Full.c_str(), X_OK) == 0) return Full;
    }
    I = J + 1;
  }
  return "";
}

bool DesktopOpen(const std::string& Url) {
  const std::string Prog = FindOnPath("xdg-open");
  if (Prog.empty()) return false;
  char* Argv[] = {const_cast<char*>(Prog.c_str()), const_cast<char*>(Url.c_str()), nullptr};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t Pid = 0;
  // A zero code says that the child was started, not that a page appeared.
  const int Rc = posix_spawn(&Pid, Prog.c_str(), &Actions, nullptr, Argv, environ);
  posix_spawn_file_actions_destroy(&Actions);
  return Rc == 0;
}

}  // namespace

bool IsWebAddress(const std::string& Url) {
  static const std::string Scheme = "https://";
  if (Url.size() <= Scheme.size()) return false;
  for (size_t I = 0; I < Scheme.size(); ++I) {
    char C = Url[I];
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    if (C != Scheme[I]) return false;
  }
  const char H = Url[Scheme.size()];
  if (H == '/' || H == '?' || H == '#') return false;
  for (unsigned char C : Url)
    if (C <= 0x20 || C == 0x7F) return false;
  return true;
}

bool OpenWebAddress(const std::string& Url) {
  if (!IsWebAddress(Url)) return false;
  if (Opener()) return Opener()(Url);
  return DesktopOpen(Url);
}

void SetWebOpener(std::function<bool(const std::string&)> Opener_) { Opener() = std::move(Opener_); }

}  // namespace Plat
