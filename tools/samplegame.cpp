// qor_samplegame <module folder> <game file>: builds the sample module's sample game and saves
// it as a host file (the shipped one: data/MXB/ and data/MXB/Saves/MXB_Sample.hst).
#include <cstdio>
#include <string>

#include "core/UProfiler.h"
#include "tools/USampleGame.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <module folder> <game file>\n", argv[0]);
    return 2;
  }
  for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, "/dev/stderr");
  TerminateOnCritical = false;
  std::string Module = argv[1];
  if (!Module.empty() && Module.back() != '/' && Module.back() != '\\') Module += '/';
  std::string Why;
  if (!MakeSampleGame(Module, argv[2], Why)) {
    std::fprintf(stderr, "qor_samplegame: %s\n", Why.c_str());
    return 1;
  }
  return 0;
}
