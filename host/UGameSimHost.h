// The turn host of the running game simulation: the host with the game it hosts, handed to the
// game simulation's commands (the end of the turn starts hosting through it) for as long as it
// lives.
#pragma once

#include <string>

#include "control/UGameCommands.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"

class TGameSim;

class TGameSimHost : public TTurnHostLink {
public:
  explicit TGameSimHost(TGameSim& Game);
  ~TGameSimHost() override;
  TGameSimHost(const TGameSimHost&) = delete;
  TGameSimHost& operator=(const TGameSimHost&) = delete;

  THost& Host() { return FHost; }

  bool LoadAndPreHost() override { return FHost.LoadAndPreHost(); }
  bool IsHosting() const override { return FHost.Hosting; }
  int32_t HostDay() const override { return FHost.Day; }
  void StartNewGameFiles(const std::string& Name, const std::string& OnlineName, std::string& Folder) override;

private:
  TGameSim& FGame;
  THostedGameSim FHosted;
  THost FHost;
};
