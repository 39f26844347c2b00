#include "core/USysInfo.h"

#include "platform/USystem.h"

namespace USysInfo {

std::string GetUserName() { return Plat::UserName(); }

std::string GetComputerName() { return Plat::ComputerName(); }

std::string GetVersionInfo(const std::string& FileName) {
  // The program's files carry no version resource on this platform.
  (void)FileName;
  return "";
}

}  // namespace USysInfo
