// A scratch installation of the built program for tests that run it: the program (hard-linked,
// else copied) and a copy of the sample module beside it, in Root/bin.
#pragma once

#include <filesystem>
#include <system_error>

namespace apptest {

inline std::filesystem::path InstallProgram(const std::filesystem::path& Root) {
  namespace fs = std::filesystem;
  const fs::path Bin = Root / "bin";
  fs::create_directories(Bin);
  std::error_code Ec;
  fs::create_hard_link(QOR_PROGRAM, Bin / "qor", Ec);
  if (Ec) fs::copy_file(QOR_PROGRAM, Bin / "qor");
  fs::copy(fs::path(QOR_SOURCE_DIR) / "data" / "MXB", Bin / "MXB", fs::copy_options::recursive);
  return Bin;
}

}  // namespace apptest
