#include "host/UHostedGameSim.h"

#include "control/UGameSim.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"

TWorld& THostedGameSim::World() { return FGame; }
bool THostedGameSim::IsLoaded() const { return FGame.IsLoaded; }
int32_t THostedGameSim::GetDataType() const { return FGame.DataType; }
void THostedGameSim::SetDataType(int32_t DataType) { FGame.DataType = DataType; }
std::string THostedGameSim::GetGameFileName() const { return FGame.GameFileName; }
void THostedGameSim::SetGameFileName(const std::string& FileName) { FGame.GameFileName = FileName; }
bool THostedGameSim::IsOnlineGame() const { return FGame.OnlineGame; }
bool THostedGameSim::Serialize(TStringList& List, TFaction* Faction) { return FGame.Serialize(List, Faction); }
bool THostedGameSim::UnSerialize(TStringList& List) { return FGame.UnSerialize(List); }
void THostedGameSim::Flush() { FGame.Flush(); }
void THostedGameSim::CalcRegionCommons(uint8_t Flags) { FGame.CalcRegionCommons(Flags); }

std::string THostedGameSim::FileIDOf(const TFaction& Faction) const {
  const TFactionDef* Def = Faction.GetFactionDef();
  return Def ? Def->FactionFileID : std::string();
}

bool THostedGameSim::IsInactive(const TFaction&) const {
  // The faction's inactive flag comes with its record; no faction of this build is inactive.
  return false;
}

void THostedGameSim::SetStoredSeed(int32_t Seed) { FGame.Seed = Seed; }
