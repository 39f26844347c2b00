// Reports of a fuzz target go to a file of a private folder: the log writes regular files
// only (a device such as /dev/null is refused, and a refused log ends the run). The file is
// emptied every few thousand runs so that it stays small; the folder goes at exit. The private
// folders of the targets lie in memory where the system keeps a memory file system.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/UProfiler.h"

namespace fuzzlog {

// Where the targets make their private folders: /dev/shm when the system has it (a run then
// never waits on the disk), else the temporary folder.
inline std::filesystem::path TempBase() {
  std::error_code Ec;
  const std::filesystem::path Shm = "/dev/shm";
  if (std::filesystem::is_directory(std::filesystem::symlink_status(Shm, Ec)) && ::access(Shm.c_str(), W_OK | X_OK) == 0)
    return Shm;
  return std::filesystem::temp_directory_path();
}

inline std::filesystem::path& File() {
  static std::filesystem::path F;
  return F;
}

// Every channel into "<TempBase>/qor_fuzz_<Target>_XXXXXX/log.txt".
inline void ToPrivateFolder(const std::string& Target) {
  std::string Tmpl = (TempBase() / ("qor_fuzz_" + Target + "_XXXXXX")).string();
  if (!::mkdtemp(Tmpl.data())) std::abort();
  File() = std::filesystem::path(Tmpl) / "log.txt";
  std::atexit([] {
    std::error_code Ec;
    std::filesystem::remove_all(File().parent_path(), Ec);
  });
  for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, File().string());
}

// Called once a run: the log starts again once it holds more than Bytes.
inline void TrimAbove(uintmax_t Bytes) {
  for (int32_t C = 0; C < LogChannelCount; ++C) FlushChannel(C);
  std::error_code Ec;
  if (std::filesystem::file_size(File(), Ec) > Bytes) std::filesystem::remove(File(), Ec);
}

// Called once a run.
inline void Trim() {
  static uint32_t Runs = 0;
  if (++Runs % 4096 == 0) {
    std::error_code Ec;
    std::filesystem::remove(File(), Ec);
  }
}

}  // namespace fuzzlog
