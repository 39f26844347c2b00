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

namespace hosttest {

// The test's world as the hosted game: the phases need nothing of the files.
class TWorldGame : public THostedGame {
public:
  explicit TWorldGame(TWorld& AWorld) : W(AWorld) {}
  TWorld& W;
  TWorld& World() override { return W; }
  bool IsLoaded() const override { return true; }
  int32_t GetDataType() const override { return hdtHostFile; }
  void SetDataType(int32_t) override {}
  std::string GetGameFileName() const override { return ""; }
  void SetGameFileName(const std::string&) override {}
  bool IsOnlineGame() const override { return false; }
  bool Serialize(TTextWriter&, TFaction*) override { return false; }
  bool UnSerialize(TStringList&) override { return false; }
  void Flush() override {}
  void CalcRegionCommons(uint8_t) override {}
  std::string FileIDOf(const TFaction&) const override { return "XXX"; }
  bool IsInactive(const TFaction&) const override { return false; }
  void SetStoredSeed(int32_t) override {}
};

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
