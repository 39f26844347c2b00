// A world handed to the turn host as its hosted game when nothing of the game files is needed
// (tests and benches of the host's phases): the file members do nothing and every faction's
// file identifier is "XXX".
#pragma once

#include <cstdint>
#include <string>

#include "host/UHost.h"
#include "regions/UWorld.h"

namespace qortest {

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

}  // namespace qortest
