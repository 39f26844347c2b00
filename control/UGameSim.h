// The game simulation: the running game's world. For now it holds what the map and the
// economy read of a game: the merchandises, the region commons, the factions and the
// economy module. It answers the map's questions about the running game (terrain overrides,
// weather) and the economy's (factions, commerce ships).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/UEcoModule.h"
#include "database/UEcoWorldLink.h"
#include "database/UMerchandise.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

class TGameSim : public TWorld, public TEcoWorld, public TWorldServices {
public:
  // Creates the merchandises of MerchFolder, the region commons of the global map and then
  // the economy module.
  explicit TGameSim(const std::string& MerchFolder);
  TGameSim();
  ~TGameSim() override;
  TGameSim(const TGameSim&) = delete;
  TGameSim& operator=(const TGameSim&) = delete;

  std::unique_ptr<TMerchandises> Merchandises;
  std::unique_ptr<TEcoModule> EcoModule;
  // The region's weather this turn, set by the turn host once its weather model exists;
  // fair weather until then.
  std::function<int32_t(int32_t RegionUID)> WeatherOf;

  // Header line 23 of the game file: always written; read only while "rulCommerceMode" is 2.
  std::string PriceListLine() const;
  void ReadPriceListLine(const std::string& S);

  // ---- TEcoWorld ----
  // Also the world model's merchandises; its economy module below.
  TMerchandises* GetMerchandises() const override { return Merchandises.get(); }
  TEcoModule* GetEcoModule() const override { return EcoModule.get(); }
  int32_t FactionCount() const override { return Factions->Count(); }
  TFaction* GetFaction(int32_t Index) const override { return Factions->Get(Index); }
  TFaction* GetFactionByUID(int32_t UID, bool Report) const override {
    return Factions->GetFactionByUID(UID, Report);
  }
  int32_t GetFactionUID(const TFaction* F) const override { return F ? F->UID : -1; }
  int32_t GetFactionKind(const TFaction* F) const override { return F ? F->GetFactionKind() : 0; }
  TMerchandises* GetFactionMerchandises(const TFaction* F) const override;
  void GetSoldResList(TFaction* F, TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear,
                      bool Extra) override;
  bool HoldsTradeArea(const TFaction* F, const TArea* Area) const override {
    return F && F->HoldsTradeArea(Area);
  }
  void GetCommerceShipFactions(int32_t RegionUID, TFactionRefs& List, bool Clear) override;
  int32_t GetCommerceShipsNb(TFaction* F, int32_t RegionUID) override;

  // ---- TWorldServices ----
  const std::vector<int32_t>& TerrainOverrides(int32_t RegionUID) const override;
  int32_t GetWeather(int32_t RegionUID) const override { return WeatherOf ? WeatherOf(RegionUID) : 0; }

private:
  std::vector<int32_t> FNoOverrides;
};

// The one game simulation; nil while no game exists (at start-up, in the main menu).
extern std::unique_ptr<TGameSim> GameSim;

// Builds the game simulation and points the map's and the economy's links at it. Its freeing
// is a program-end step that runs before the module data's (it stands on the definitions).
TGameSim* CreateGameSim();
constexpr int32_t GameSimEndLevel = 6;
// Frees it and clears the links.
void FreeGameSim();
