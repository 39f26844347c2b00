/*
 * Ties a turn host to the game's TurnHost pointer for its lifetime.
 */
#include "host/UGameSimHost.h"

#include "control/UGameSim.h"
#include "host/UHostFiles.h"

TGameSimHost::TGameSimHost(TGameSim& Game) : FGame(Game), FHosted(Game), FHost(FHosted) { FGame.TurnHost = this; }

TGameSimHost::~TGameSimHost() {
  // A later host may have taken the pointer; it then stays.
  if (FGame.TurnHost == this) FGame.TurnHost = nullptr;
}

void TGameSimHost::StartNewGameFiles(const std::string& Name, const std::string& OnlineName, std::string& Folder) {
  ::StartNewGameFiles(FHost, Name, OnlineName, Folder);
}
