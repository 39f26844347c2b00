// qor_samplegame <module folder> <game file>: builds the sample module's sample game and saves
// it as a host file (the shipped one: data/MXB and data/MXB/Saves/MXB_Sample.hst). Its log goes
// to a private temporary folder, kept and named when the game could not be written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "tools/USampleGame.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <module folder> <game file>\n", argv[0]);
    return 2;
  }
  std::string Tmpl = (std::filesystem::temp_directory_path() / "qor_samplegame_XXXXXX").string();
  if (!::mkdtemp(Tmpl.data())) {
    std::fprintf(stderr, "qor_samplegame: no temporary folder for the log\n");
    return 1;
  }
  const std::string Log = Tmpl + "/log.txt";
  for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, Log);
  TerminateOnCritical = false;
  DebugLevel = 3;
  Application.SetHaltHandler([](int32_t) {});
  std::string Module = argv[1];
  if (!Module.empty() && Module.back() != '/' && Module.back() != '\\') Module += '/';
  std::string Why;
  const bool Ok = MakeSampleGame(Module, argv[2], Why);
  for (int32_t C = 0; C < LogChannelCount; ++C) FlushChannel(C);
  if (!Ok) {
    std::fprintf(stderr, "qor_samplegame: %s (log: %s)\n", Why.c_str(), Log.c_str());
    return 1;
  }
  std::error_code Ec;
  std::filesystem::remove_all(Tmpl, Ec);
  return 0;
}
