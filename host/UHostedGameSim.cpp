/*
 * Passes the turn host's calls on to one TGameSim held by reference. Nothing is cached here, so an
 * answer shows the game as it is at the moment of the call, and a change is seen at once by other
 * users of that game. FileIDOf and IsInactive ask the faction passed in instead and do not touch
 * the game.
 */
#include "host/UHostedGameSim.h"

#include "control/UGameSim.h"
#include "factions/UFaction.h"

TWorld& THostedGameSim::World() { return FGame; }
bool THostedGameSim::IsLoaded() const { return FGame.IsLoaded; }
int32_t THostedGameSim::GetDataType() const { return FGame.DataType; }
void THostedGameSim::SetDataType(int32_t DataType) { FGame.DataType = DataType; }
std::string THostedGameSim::GetGameFileName() const { return FGame.GameFileName; }
void THostedGameSim::SetGameFileName(const std::string& FileName) { FGame.GameFileName = FileName; }
bool THostedGameSim::IsOnlineGame() const { return FGame.OnlineGame; }
bool THostedGameSim::Serialize(TTextWriter& W, TFaction* Faction) { return FGame.Serialize(W, Faction); }
bool THostedGameSim::UnSerialize(TStringList& List) { return FGame.UnSerialize(List); }
void THostedGameSim::Flush() { FGame.Flush(); }
void THostedGameSim::CalcRegionCommons(uint8_t Flags) { FGame.CalcRegionCommons(Flags); }

std::string THostedGameSim::FileIDOf(const TFaction& Faction) const { return Faction.GetFileID(); }

bool THostedGameSim::IsInactive(const TFaction& Faction) const { return Faction.IsInactive(); }

void THostedGameSim::SetStoredSeed(int32_t Seed) { FGame.Seed = Seed; }

// The game's smart pointer keeps ownership: the caller must not delete the result and has to
// expect null when no engine is held.
TScriptRunner* THostedGameSim::GetScriptEngine() { return FGame.ScriptEngine.get(); }

std::string THostedGameSim::GetScenarioName() const { return FGame.ScenarioName; }

// A scenario loaded as the game is the file the game starts from; a host or turn file keeps
// no trace of the scenario it began with.
std::string THostedGameSim::GetStartScenarioFile() const {
  return FGame.DataType == dtScenario ? FGame.GameFileName : std::string();
}
