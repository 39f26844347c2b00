// Who runs the program on which machine, and the version lines of a file.
#pragma once

#include <string>

namespace USysInfo {
// Name of the user running the program; '' when the system cannot tell.
std::string GetUserName();
// The computer's name; '' when the system cannot tell.
std::string GetComputerName();
// The version lines of a file ("Key : Value" each followed by CR LF) from its version
// resource; '' for a file without one.
std::string GetVersionInfo(const std::string& FileName);
}  // namespace USysInfo
