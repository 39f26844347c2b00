// Fixtures of the host's daily map phases: the forces fixtures' worlds (the movement map, the
// row of regions with structures) hosted through a host over the test's world, and the host
// log read back.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/UProfiler.h"
#include "host/UHost.h"
#include "regions/UWorld.h"
#include "tests/support/WorldGame.h"

namespace hosttest {

using qortest::TWorldGame;

// The host log (channel 1) sent to a file of the test for its lifetime.
class THostLogFile {
public:
  explicit THostLogFile(const std::string& Path) : FPath(Path) {
    FlushChannel(1);
    FOld = LogFileName(1);
    SetLogFileName(1, Path);
  }
  ~THostLogFile() {
    FlushChannel(1);
    SetLogFileName(1, FOld);
  }
  std::string Text() const {
    FlushChannel(1);
    std::ifstream F(FPath, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
  }
  int32_t Count(const std::string& Needle) const {
    const std::string L = Text();
    int32_t N = 0;
    for (size_t At = L.find(Needle); At != std::string::npos; At = L.find(Needle, At + 1)) ++N;
    return N;
  }

private:
  std::string FPath, FOld;
};

}  // namespace hosttest
