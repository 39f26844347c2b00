// The running game simulation as the turn host sees it.
#pragma once

#include "host/UHost.h"

class TGameSim;

// Adapts a TGameSim to the THostedGame interface. The forward declaration above is enough here
// because only a reference is stored.
class THostedGameSim : public THostedGame {
public:
  explicit THostedGameSim(TGameSim& Game) : FGame(Game) {}

  TWorld& World() override;
  bool IsLoaded() const override;
  int32_t GetDataType() const override;
  void SetDataType(int32_t DataType) override;
  std::string GetGameFileName() const override;
  void SetGameFileName(const std::string& FileName) override;
  bool IsOnlineGame() const override;
  bool Serialize(TTextWriter& W, TFaction* Faction) override;
  bool UnSerialize(TStringList& List) override;
  void Flush() override;
  void CalcRegionCommons(uint8_t Flags) override;
  std::string FileIDOf(const TFaction& Faction) const override;
  bool IsInactive(const TFaction& Faction) const override;
  void SetStoredSeed(int32_t Seed) override;
  TScriptRunner* GetScriptEngine() override;
  std::string GetScenarioName() const override;
  std::string GetStartScenarioFile() const override;

private:
  // Borrowed, so the game must outlive this object. A reference cannot be pointed elsewhere:
  // hosting another game takes a new THostedGameSim.
  TGameSim& FGame;
};
